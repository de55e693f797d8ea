// Stage 11's lock shutters and the shutter manager, driven frame by frame:
// the locks of a closed shutter appear on its counts 0, 6, 12 and 18 and
// slide in over 5 frames; a lock struck while it slides stays, one struck
// after is broken; the step that finds the fourth broken lock opens the
// shutter (20 points, voice 1910 + n mod 5 the first time that number
// opens); the alarm roles set the manager's bits 28-31 and the background
// task's alarm bit; the opening hint; an opened shutter reloads opened
// without locks or collision and sets its bits again; a lock's destructor
// clears the float it keeps in a work slot; the lamps and the door by pixels.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "port/qtx_datadll.h"
#include "port/vx_dlist.h"
#include "port/vx_math.h"
#include "port/vx_mesh.h"
#include "port/vx_object.h"
#include "src/kernel/main_gc.h"
#include "src/kernel/vx_sortqueue.h"
#include "src/land/c_colli.h"
#include "src/object/crash3d.h"
#include "src/object/set.h"
#include "src/player/score.h"
#include "src/sound/adx.h"
#include "src/sound/sound.h"
#include "src/stg11/lock_shutters.h"
#include "src/stg11/rockets.h"
#include "src/stg11/stg11.h"
#include "src/stg11/stg11_data.h"
#include "tests/support/effect_scene.h"
#include "tests/support/low_object.h"
#include "tests/support/model_scene.h"
#include "tests/support/plain_sound_table.h"
#include "tests/support/resource_tree.h"
#include "tests/support/scenery_scene.h"
#include "tests/support/stage_draw_scene.h"
#include "tools/fixture/pe_writer.h"
#include "tools/fixture/sample_stage11_shutters.h"

namespace {

class LockShuttersTest : public scenerytest::SceneryScene {
protected:
    void SetUp() override {
        SceneryScene::SetUp();
        if (HasFatalFailure()) return;
        for (auto& o : Stg11DataOverride) o = nullptr;
        ResetStageCounters();
        sound_.Start({0, 1}, 64);
        SetLastVoiceRequested(-1);
        bg_ = CreateTaskWithWorks(kTaskWorkObject, 1, &EmptyFunction, "BgExec");
        StageBgTask = bg_;
    }
    void TearDown() override {
        StageBgTask = nullptr;
        FreeEverything();
        sound_.Stop();
        SetLastVoiceRequested(-1);
        for (auto& o : Stg11DataOverride) o = nullptr;
        SceneryScene::TearDown();
    }
    // A lock shutter with id and role in its X angle, behind player 0 (at
    // the origin) unless placed elsewhere.
    Task* Loaded(TaskCallback load, int32_t angX, uint8_t saved = 0, VxVector at = {0.0f, 0.0f, 300.0f},
                 uint16_t slotFlags = 0) {
        Task* t = Place(load, at, {angX, 0, 0});
        t->setEntry->savedByte = saved;
        t->setEntry->flags |= slotFlags;
        t->exec(t);
        return t;
    }
    static std::vector<Task*> Locks(Task* shutter) {
        std::vector<Task*> locks;
        Task* c = shutter->child;
        for (int i = 0; c != nullptr && i < 16; ++i) {
            if (c->exec == &LockTargetInit || c->exec == &LockTargetExec ||
                (c->exec == &FreeTask && c->display == &LockTargetDisplay))
                locks.push_back(c);
            c = c->next;
            if (c == shutter->child) break;
        }
        return locks;
    }
    // Steps until the four locks have slid in.
    void LocksIn(Task* shutter) {
        for (int i = 0; i < 30; ++i) Step();
        ASSERT_EQ(Locks(shutter).size(), 4u);
    }
    // Whether player 0's collision record met the task on the last pass.
    bool PlayerTouched(const Task* t) const {
        const CollisionRecord* r = player_->objectWork->collision;
        for (const CollisionHit& h : r->hits)
            if (h.partnerShape != 0xFF && h.partner == t) return true;
        return false;
    }
    static void StrikeAll(Task* shutter) {
        for (Task* l : Locks(shutter)) l->objectWork->flags |= 0x0004;
    }

    soundtest::PlainSoundTables sound_;
    Task* bg_ = nullptr;
};

// Closed, the shutter makes lock i on its count 6 i (steps 1, 7, 13, 19 from
// the first closed frame) and no more; each lock starts 6.0 out and slides
// 1.2 a frame, in after 5 frames.
TEST_F(LockShuttersTest, LocksAppearOnCounts0_6_12_18AndSlideInFor5Frames) {
    Task* t = Loaded(&ObjectShelTV, 7, kLockClosed);
    std::vector<int> appeared;
    size_t had = 0;
    std::vector<float> slides;
    for (int step = 1; step <= 40; ++step) {
        Step();
        const std::vector<Task*> locks = Locks(t);
        if (locks.size() != had) appeared.push_back(step);
        had = locks.size();
        if (!locks.empty() && slides.size() < 7) slides.push_back(LockSlide(locks[0]));
    }
    EXPECT_EQ(appeared, (std::vector<int>{1, 7, 13, 19}));
    EXPECT_EQ(had, 4u);
    const float expected[] = {6.0f, 4.8f, 3.6f, 2.4f, 1.2f, 0.0f, 0.0f};
    ASSERT_EQ(slides.size(), 7u);
    for (int i = 0; i < 7; ++i) EXPECT_NEAR(slides[i], expected[i], 1e-4f) << i;
    // Each lock at its own index.
    const std::vector<Task*> locks = Locks(t);
    for (size_t i = 0; i < locks.size(); ++i) EXPECT_EQ(locks[i]->objectWork->character, i);
}

// A lock struck while it slides stays and breaks nothing; struck once in,
// it sets its bit in the shutter's next-action byte and goes.
TEST_F(LockShuttersTest, ALockHitWhileSlidingStays) {
    Task* t = Loaded(&ObjectShelTV, 7, kLockClosed);
    Step();
    Step();
    Task* lock = Locks(t).at(0);
    ASSERT_GT(LockSlide(lock), 0.0f);
    lock->objectWork->flags |= 0x0004;
    Step();
    EXPECT_EQ(t->objectWork->nextAction & 1, 0);
    EXPECT_EQ(lock->exec, &LockTargetExec);
    for (int i = 0; i < 5; ++i) Step();
    ASSERT_EQ(LockSlide(lock), 0.0f);
    lock->objectWork->flags |= 0x0004;
    Step();
    EXPECT_EQ(t->objectWork->nextAction & 0x0F, 1);
    EXPECT_EQ(lock->exec, &FreeTask);
}

// The step that finds all four locks broken opens the shutter: state 4, 20
// points, the opened mark, voice 1910 + n mod 5. A second shutter of the same
// number opens without the voice; another number speaks its own.
TEST_F(LockShuttersTest, TheFourthLockOpensTheShutterThatStepAndSpeaksItsNumberOnce) {
    struct Case {
        int32_t id;
        int32_t voice;
    };
    const Case cases[] = {{7, 1912}, {12, -1}, {4, 1914}};
    float z = 300.0f;
    for (const Case& c : cases) {
        Task* t = Loaded(&ObjectShelTH, c.id, kLockClosed, {0.0f, 0.0f, z});
        z += 50.0f;
        LocksIn(t);
        StrikeAll(t);
        Step();  // the locks break after the shutter has run
        EXPECT_EQ(t->objectWork->action, kLockClosed);
        EXPECT_EQ(t->objectWork->nextAction & 0x0F, 0x0F);
        const int32_t before = LiveCounters.score;
        SetLastVoiceRequested(-1);
        Step();
        EXPECT_EQ(t->objectWork->action, kLockOpened);
        EXPECT_EQ(LiveCounters.score - before, 20);
        EXPECT_EQ(t->objectWork->nextAction & 0x80, 0x80);
        EXPECT_EQ(LastVoiceRequested(), c.voice) << c.id;
        EXPECT_EQ(IsShutterFlagSet(c.id % 5 + 1), 1);
        // Opened, it neither collides nor keeps its locks' count going.
        for (int i = 0; i < 3; ++i) Step();
        EXPECT_TRUE(Locks(t).empty());
    }
}

// Roles 1 then 2 in one group: zone B on (bit 28, the background task's
// alarm bit) and then off for good (bit 29); zone A takes 30 and 31. A
// sideways shutter plays no role.
TEST_F(LockShuttersTest, AlarmRolesSetTheZoneBits) {
    struct Case {
        int32_t onId, offId;
        int onBit, offBit;
    };
    for (const Case& c : {Case{7, 12, 28, 29}, Case{1, 5, 30, 31}}) {
        Task* on = Loaded(&ObjectShelTV, c.onId | (1 << 12), kLockClosed, {0.0f, 0.0f, 300.0f});
        Task* off = Loaded(&ObjectShelTV, c.offId | (2 << 12), kLockClosed, {0.0f, 0.0f, 350.0f});
        Task* side = Loaded(&ObjectShelTH, 3 | (1 << 12), kLockClosed, {0.0f, 0.0f, 250.0f});
        on->objectWork->nextAction = 0x0F;
        side->objectWork->nextAction = 0x0F;
        Step();
        EXPECT_EQ(on->objectWork->action, kLockOpened);
        EXPECT_EQ(IsShutterFlagSet(c.onBit), 1);
        EXPECT_EQ(IsShutterFlagSet(c.offBit), 0);
        EXPECT_TRUE(ShutterAlarmOn());
        EXPECT_EQ(bg_->objectWork->nextAction & 1, 1);
        off->objectWork->nextAction = 0x0F;
        Step();
        EXPECT_EQ(IsShutterFlagSet(c.offBit), 1);
        EXPECT_FALSE(ShutterAlarmOn());
        EXPECT_EQ(bg_->objectWork->nextAction & 1, 0);
        // Only the numbers and the two zone bits are set.
        const uint32_t numbers = (1u << (c.onId % 5 + 1)) | (1u << (c.offId % 5 + 1)) | (1u << (3 % 5 + 1));
        EXPECT_EQ(ShutterFlags(), numbers | (1u << c.onBit) | (1u << c.offBit));
        StageBgTask = nullptr;
        bg_ = nullptr;
        ResetWorld();
        bg_ = CreateTaskWithWorks(kTaskWorkObject, 1, &EmptyFunction, "BgExec");
        StageBgTask = bg_;
    }
}

// The opening hint: a sideways shutter of number 1 (n mod 5 = 0) speaks 1909
// when it starts to close, once while the manager lives.
TEST_F(LockShuttersTest, TheFirstSidewaysShutterSpeaksTheHintOnce) {
    Loaded(&ObjectShelTH, 5, kLockOpen, {0.0f, 0.0f, 50.0f});
    Step();
    EXPECT_EQ(LastVoiceRequested(), 1909);
    EXPECT_EQ(IsShutterFlagSet(kShutterHintBit), 1);
    SetLastVoiceRequested(-1);
    Loaded(&ObjectShelTH, 10, kLockOpen, {0.0f, 0.0f, -50.0f});
    Step();
    EXPECT_EQ(LastVoiceRequested(), -1);
}

// Unloaded opened, the slot keeps state 4 and flag 0x0004; loaded again under
// a new manager it sets its number's and its role's bits, starts opened,
// makes no locks and does not collide (a closed shutter in its place does).
TEST_F(LockShuttersTest, AnOpenedShutterReloadsWithoutLocksOrCollision) {
    Task* t = Loaded(&ObjectShelTV, 8 | (1 << 12), kLockClosed, {0.0f, 0.0f, 300.0f});
    t->objectWork->nextAction = 0x0F;
    Step();
    ASSERT_EQ(t->objectWork->action, kLockOpened);
    SetObjectSlot* live = t->setEntry;
    FreeTask(t);
    SweepDeferredFree(1);
    const SetObjectSlot slot = *live;
    EXPECT_EQ(slot.savedByte, kLockOpened);
    EXPECT_EQ(slot.flags & kLockSlotOpened, kLockSlotOpened);
    // A new stage: the manager is gone with its flags.
    FreeTask(ShutManTaskPointer);
    SweepDeferredFree(1);
    EXPECT_EQ(ShutManTaskPointer, nullptr);
    Task* again = Loaded(&ObjectShelTV, 8 | (1 << 12), slot.savedByte, {0.0f, 2.0f, 0.0f}, kLockSlotOpened);
    EXPECT_EQ(again->objectWork->action, kLockOpened);
    EXPECT_EQ(ShutterFlags(), (1u << (8 % 5 + 1)) | (1u << kAlarmBOnBit));
    for (int i = 0; i < 25; ++i) Step();
    EXPECT_TRUE(Locks(again).empty());
    EXPECT_FALSE(PlayerTouched(again));
    FreeTask(again);
    SweepDeferredFree(1);
    Task* closed = Loaded(&ObjectShelTV, 8, kLockClosed, {0.0f, 2.0f, 0.0f});
    Step();
    EXPECT_TRUE(PlayerTouched(closed));
}

// The lock keeps its slide as a float in its aux-work slot: its destructor
// clears that slot (and frees its enemy record), so that the task's free
// never takes the float's bits (here those of 4.8) for a record.
TEST_F(LockShuttersTest, ALockDestructorClearsItsFloatSlot) {
    Task* t = Loaded(&ObjectShelTV, 7, kLockClosed);
    Step();
    Step();
    Task* lock = Locks(t).at(0);
    ASSERT_NEAR(LockSlide(lock), 4.8f, 1e-4f);
    ASSERT_NE(lock->velocityWork, nullptr);
    ASSERT_EQ(lock->destructor, &LockTargetDestructor);
    lock->destructor(lock);
    EXPECT_EQ(lock->auxWork, nullptr);
    EXPECT_EQ(lock->velocityWork, nullptr);
    lock->destructor = &EmptyFunction;
    FreeTask(t);
    SweepDeferredFree(1);
}

// The sample tree's records: every item of the shutters and launchers lies
// whole in the data module; the lock table passes the locks' check, so a
// lock sits at its node's point on the door; the shot's points are the
// record's.
TEST_F(LockShuttersTest, TheSampleRecordsPassTheObjectsChecks) {
    fixture::PeDataModuleBuilder b;
    fixture::AddStage11ShuttersData(b, {"obj11_a"});
    auto tree = std::make_unique<testtree::ResourceTree>();
    tree->Write("resource/gd_PC/DLL/Win32/Data_DLL.dll", b.Build());
    ASSERT_EQ(LoadDataModule(), 1);
    for (Stg11Data item : {Stg11Data::BlastDoorV, Stg11Data::BlastDoorH, Stg11Data::LockDoorV, Stg11Data::LockDoorH,
                           Stg11Data::LockDoorPart, Stg11Data::LockDebrisV, Stg11Data::LockDebrisH,
                           Stg11Data::LauncherBase, Stg11Data::WarningLamp, Stg11Data::Rotor, Stg11Data::Rocket})
        EXPECT_NE(Stg11Finds().Mesh(item), nullptr) << Stg11Finds().Name(item);
    for (Stg11Data item : {Stg11Data::ShutterFrameTexlist, Stg11Data::BlastDoorVTexlist, Stg11Data::BlastDoorHTexlist,
                           Stg11Data::LockDoorTexlist, Stg11Data::LockTexlist, Stg11Data::LauncherTexlist,
                           Stg11Data::WarningLampTexlist})
        EXPECT_NE(Stg11Finds().Texlist(item, 1), nullptr) << Stg11Finds().Name(item);
    const VxObject* frame = Stg11Finds().Node(Stg11Data::ShutterFrame);
    ASSERT_NE(frame, nullptr);
    int parts = 0;
    for (const VxObject* n = frame; n != nullptr && parts < 10; n = n->sibling.get()) ++parts;
    EXPECT_EQ(parts, 4);
    VxVector look, eye;
    ShutterShotPoints(0, &look, &eye);
    EXPECT_FLOAT_EQ(look.x, fixture::kStage11ShotShutter[0]);
    Task* t = Loaded(&ObjectShelTV, 7, kLockClosed, {0.0f, 0.0f, 300.0f});
    Step();
    Step();
    const std::vector<Task*> locks = Locks(t);
    ASSERT_EQ(locks.size(), 1u);
    const VxVector& at = locks[0]->objectWork->pos;
    EXPECT_NEAR(at.x, -fixture::kStage11LockX, 1e-3f);
    EXPECT_NEAR(at.y, fixture::kStage11LockHigh, 1e-3f);
    EXPECT_NEAR(at.z, 300.0f + fixture::kStage11LockZ, 1e-3f);
    FreeEverything();
    ReleaseDataModule();
}

// ---- Drawing

using LockShutterDrawTest = stagetest::StageDrawScene<Stg11DataOverride>;

// The lamps: white while closed, their lock unbroken and the frame counter
// mod 60 below 30; grey otherwise. The door is not drawn once opened.
TEST_F(LockShutterDrawTest, TheLampsBlinkForTheirUnbrokenLocks) {
    stagetest::ColourQuadNode door(-0.2f, 0.2f, 0.5f, 0.9f, 0, 0, 255);
    stagetest::ColourQuadNode lamps[4] = {{-0.1f, 0.1f, -0.1f, 0.1f, 255, 255, 255},
                                          {-0.1f, 0.1f, -0.1f, 0.1f, 255, 255, 255},
                                          {-0.1f, 0.1f, -0.1f, 0.1f, 255, 255, 255},
                                          {-0.1f, 0.1f, -0.1f, 0.1f, 255, 255, 255}};
    stagetest::ColourQuadNode lock(-0.05f, 0.05f, -0.05f, 0.05f, 255, 0, 0);
    struct Pairs {
        struct {
            Ref32<VxObject> lock, lamp;
        } rows[4];
    };
    lowtest::LowObject<Pairs> pairs;
    auto* table = &pairs->rows;
    for (int i = 0; i < 4; ++i) {
        lamps[i].node.pos[0] = -0.9f + 0.5f * float(i);
        lamps[i].node.pos[1] = -0.5f;
        (*table)[i].lock = &lock.node;
        (*table)[i].lamp = &lamps[i].node;
    }
    Stg11DataOverride[int(Stg11Data::LockDoorV)] = &door.node;
    Stg11DataOverride[int(Stg11Data::LockNodesV)] = pairs.get();
    Task* t = CreateTaskWithWorks(kTaskWorkObject, 2, &LockShutterExecV, "SHELTV");
    lowtest::LowObject<LockShutterWork> w;
    t->velocityWork = reinterpret_cast<PlayerVelocityWork*>(w.get());
    t->objectWork->action = kLockClosed;
    t->objectWork->nextAction = 0x02;  // lock 1 broken
    const uint32_t savedFrame = GlobalFrameCounter;
    GlobalFrameCounter = 65;  // 65 mod 60 = 5: the lit half
    auto frame = Draw(&LockShutterDisplay, t);
    EXPECT_TRUE(modeltest::Near(At(frame, 0.0f, 0.7f), 0x0000FFu, 8)) << std::hex << At(frame, 0.0f, 0.7f);
    EXPECT_TRUE(modeltest::Near(At(frame, -0.9f, -0.5f), 0xFFFFFFu, 8)) << std::hex << At(frame, -0.9f, -0.5f);
    EXPECT_TRUE(modeltest::Near(At(frame, -0.4f, -0.5f), 0x808080u, 8)) << std::hex << At(frame, -0.4f, -0.5f);
    EXPECT_TRUE(modeltest::Near(At(frame, 0.6f, -0.5f), 0xFFFFFFu, 8)) << std::hex << At(frame, 0.6f, -0.5f);
    GlobalFrameCounter = 95;  // 35: the dark half
    frame = Draw(&LockShutterDisplay, t);
    EXPECT_TRUE(modeltest::Near(At(frame, -0.9f, -0.5f), 0x808080u, 8)) << std::hex << At(frame, -0.9f, -0.5f);
    t->objectWork->action = kLockOpened;
    frame = Draw(&LockShutterDisplay, t);
    EXPECT_EQ(At(frame, 0.0f, 0.7f), 0u);
    EXPECT_EQ(At(frame, -0.9f, -0.5f), 0u);
    GlobalFrameCounter = savedFrame;
    t->velocityWork = nullptr;
}

// The fourth lock broken opens the shutter: its door flies off as one piece
// of debris, the lock door's debris mesh, drawn by the debris manager where
// the door hung (a mesh given as a chunk model would not draw).
TEST_F(LockShutterDrawTest, TheOpenedDoorFliesOffAsTheDebrisModel) {
    stagetest::ColourQuadNode debrisDoor(-0.2f, 0.2f, 0.5f, 0.9f, 0, 0, 255);
    Stg11DataOverride[int(Stg11Data::LockDebrisV)] = &debrisDoor.node;
    Task* t = CreateTaskWithWorks(kTaskWorkObject, 2, &LockShutterExecV, "SHELTV");
    lowtest::LowObject<LockShutterWork> w;
    t->velocityWork = reinterpret_cast<PlayerVelocityWork*>(w.get());
    t->objectWork->action = kLockClosed;
    // A placement slot kept loaded whatever the range: no player is near.
    SetObjectSlot slot{};
    slot.flags = kSetSlotKeepLoaded;
    t->setEntry = &slot;
    auto debris = [&]() {
        vxClearDisplayListCache();
        ClearFrame();
        if (CrashDebrisManager != nullptr) DrawCrashDebris(CrashDebrisManager);
        return Frame();
    };
    EXPECT_EQ(At(debris(), 0.0f, 0.7f), 0u) << "no debris before the opening";
    t->objectWork->nextAction = kLocksAllBroken;
    t->exec(t);
    ASSERT_EQ(t->objectWork->action, kLockOpened);
    const auto frame = debris();
    EXPECT_TRUE(modeltest::Near(At(frame, 0.0f, 0.7f), 0x0000FFu, 8)) << std::hex << At(frame, 0.0f, 0.7f);
    EXPECT_EQ(At(frame, 0.0f, 0.0f), 0u);
    t->velocityWork = nullptr;
    t->setEntry = nullptr;
}

}  // namespace
