// The guard robots' energy gun and bombs: the ball's growth to its largest,
// the shot that lands on a near target, the explosion's growth and hold with
// its torus and pillar, the charge hum's pitch and capped volume, the busy
// flag that only the live cursor's explosion clears, the firing, the work
// slots the destructors clear, and the 3D cursor's motion used only when it
// lies whole in the data module (pixels).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "platform/crt.h"
#include "port/qtx_datadll.h"
#include "port/vx_math.h"
#include "port/vx_motion.h"
#include "src/boss/sentinark/grobo_energy.h"
#include "src/boss/sentinark/sentinark_data.h"
#include "src/kernel/memory.h"
#include "src/kernel/task.h"
#include "src/kernel/world_freeze.h"
#include "src/land/c_colli.h"
#include "src/player/player.h"
#include "src/sound/sound.h"
#include "tests/support/model_scene.h"
#include "tests/support/plain_sound_table.h"
#include "tests/support/resource_tree.h"
#include "tools/fixture/pe_writer.h"
#include "tools/fixture/sample_sentinark_parts.h"

namespace {

class GroboEnergyTest : public ::testing::Test {
protected:
    void SetUp() override {
        InstallAllocatorTable();
        FreeAllTasks();
        SweepDeferredFree(1);
        CollisionResetAll();
        ObjectFreezeFlag = 0;
        savedPlayer_ = PlayerObjectWorks[0];
        player_ = ObjectWork{};
        player_.pos = {0.0f, 0.0f, 100.0f};
        PlayerObjectWorks[0] = &player_;
        crt::srand(3);
        sound_.Start({0});
        robot_ = CreateTaskWithWorks(kTaskWorkObject, 2, &EmptyFunction, "robot");
        ASSERT_NE(robot_, nullptr);
    }
    void TearDown() override {
        FreeAllTasks();
        SweepDeferredFree(1);
        sound_.Stop();
        PlayerObjectWorks[0] = savedPlayer_;
        GroboActive3DCursor = nullptr;
    }
    static bool OnLevel(int level, const Task* task) {
        Task* head = TaskLevelHeads[level];
        for (Task* t = head; t != nullptr;) {
            if (t == task) return true;
            t = t->next;
            if (t == head) break;
        }
        return false;
    }
    static int Named(int level, const char* name) {
        int n = 0;
        Task* head = TaskLevelHeads[level];
        for (Task* t = head; t != nullptr;) {
            if (t->name != nullptr && std::strcmp(t->name, name) == 0 && t->exec != &FreeTask) ++n;
            t = t->next;
            if (t == head) break;
        }
        return n;
    }
    static std::vector<SoundChannel*> Channels(uint32_t owner, int32_t effect) {
        std::vector<SoundChannel*> out;
        for (SoundChannel& c : SoundChannels)
            if ((c.state & kChannelUsed) != 0 && c.owner == owner && c.effect == effect) out.push_back(&c);
        return out;
    }

    soundtest::PlainSoundTables sound_;
    ObjectWork player_{};
    ObjectWork* savedPlayer_ = nullptr;
    Task* robot_ = nullptr;
    VxVector muzzle_ = {0.0f, 30.0f, 0.0f};
    VxAngle3 angles_ = {0, 0, 0};
};

TEST_F(GroboEnergyTest, AnUnfiredBallStopsAtThreeAfter295Frames) {
    Task* gun = CreateGroboEGun(robot_, &muzzle_, &angles_);
    ASSERT_NE(gun, nullptr);
    Task* ball = GroboEGunOf(gun)->ball;
    ASSERT_NE(ball, nullptr);
    EXPECT_FLOAT_EQ(ball->objectWork->scale.x, 0.05f);
    // The growth in single precision: 0.05 + 0.01 a frame, the offset moving
    // by (-0.012, -0.005) on each frame that stays at or below 3.0.
    volatile float scale = 0.05f, ox = -8.0f, oy = -6.0f;
    int growing = 0;
    for (;;) {
        const float next = scale + 0.01f;
        if (next > 3.0f) break;
        scale = next;
        ox = ox + -0.012f;
        oy = oy + -0.005f;
        ++growing;
    }
    ASSERT_EQ(growing, 295);
    for (int f = 0; f < 295; ++f) ExecAllTaskLevels();
    EXPECT_LT(ball->objectWork->scale.x, 3.0f);
    EXPECT_FLOAT_EQ(GroboEBallOf(ball)->offset.x, ox);
    EXPECT_FLOAT_EQ(GroboEBallOf(ball)->offset.y, oy);
    ExecAllTaskLevels();
    EXPECT_EQ(ball->objectWork->scale.x, 3.0f);
    for (int f = 0; f < 100; ++f) ExecAllTaskLevels();
    EXPECT_EQ(ball->objectWork->scale.x, 3.0f);
    EXPECT_FLOAT_EQ(GroboEBallOf(ball)->offset.x, ox);
    EXPECT_FLOAT_EQ(GroboEBallOf(ball)->offset.y, oy);
    // The ball stands at the muzzle plus the offset turned a quarter about y
    // (the robot's angles all 0): (-8, -6, 0) turns to (0, -6, 8) or (0, -6, -8).
    EXPECT_NEAR(ball->objectWork->pos.y, 30.0f + oy, 1e-3);
    EXPECT_NEAR(std::fabs(ball->objectWork->pos.z), std::fabs(ox), 1e-3);
    EXPECT_NEAR(ball->objectWork->pos.x, 0.0f, 1e-3);
}

struct ShotCase {
    const char* what;
    VxVector target;
    VxVector firstStep;  // expected displacement of the first frame
};

TEST_F(GroboEnergyTest, AShotWithinTenLandsTheNextFrameAFartherOneStepsTen) {
    const ShotCase cases[] = {
        {"6 away", {0.0f, 30.0f, 6.0f}, {0.0f, 0.0f, 6.0f}},
        {"just within 10", {6.0f, 22.0f, 0.0f}, {6.0f, -8.0f, 0.0f}},
        // Facing +z (yaw 0) at launch, blend 0 on the first frame: 10 along +z.
        {"100 to the side", {100.0f, 30.0f, 0.0f}, {0.0f, 0.0f, 10.0f}},
    };
    for (const ShotCase& c : cases) {
        SCOPED_TRACE(c.what);
        FreeAllTasks();
        robot_ = CreateTaskWithWorks(kTaskWorkObject, 2, &EmptyFunction, "robot");
        Task* gun = CreateGroboEGun(robot_, &muzzle_, &angles_);
        ASSERT_NE(gun, nullptr);
        VxVector target = c.target;
        int32_t busy = 0;
        const VxVector start = {0.0f, 30.0f, 0.0f};
        Task* shot = CreateGroboEShot(gun, &start, &target, &busy);
        ASSERT_NE(shot, nullptr);
        ExecAllTaskLevels();
        EXPECT_NEAR(shot->objectWork->pos.x, start.x + c.firstStep.x, 1e-4);
        EXPECT_NEAR(shot->objectWork->pos.y, start.y + c.firstStep.y, 1e-4);
        EXPECT_NEAR(shot->objectWork->pos.z, start.z + c.firstStep.z, 1e-4);
        ExecAllTaskLevels();
        if (c.firstStep.x == c.target.x - start.x && c.firstStep.z == c.target.z - start.z) {
            // On the target it stays there.
            EXPECT_NEAR(shot->objectWork->pos.x, target.x, 1e-4);
            EXPECT_NEAR(shot->objectWork->pos.z, target.z, 1e-4);
        }
    }
}

TEST_F(GroboEnergyTest, TheExplosionGrowsInEightFramesHoldsThirtyAndItsRingAndPillarLast29) {
    int32_t busy = 1;
    const VxVector at = {0.0f, 0.0f, 0.0f};
    Task* bomb = CreateBossGroboEBomb(&at, &busy, nullptr, 0);
    ASSERT_NE(bomb, nullptr);
    for (int f = 1; f <= 7; ++f) ExecAllTaskLevels();
    EXPECT_LT(bomb->objectWork->scale.x, 0.8f);
    EXPECT_EQ(Named(3, "BossGroboETorusExec"), 0);
    ExecAllTaskLevels();
    EXPECT_EQ(bomb->objectWork->scale.x, 0.8f);
    EXPECT_EQ(Named(3, "BossGroboETorusExec"), 1);
    EXPECT_EQ(Named(3, "BossGroboEHasiraExec"), 1);
    for (int f = 9; f <= 38; ++f) {
        ExecAllTaskLevels();
        EXPECT_EQ(bomb->objectWork->scale.y, 1.0f) << "frame " << f;
    }
    ExecAllTaskLevels();
    EXPECT_LT(bomb->objectWork->scale.y, 1.0f);
    // The alpha falls by 0.1 a frame from 1.0 and the explosion goes once it
    // is below -1.0.
    int more = 0;
    while (OnLevel(3, bomb) && more < 100) {
        ExecAllTaskLevels();
        ++more;
    }
    EXPECT_FALSE(OnLevel(3, bomb));
    EXPECT_GE(more, 19);
    EXPECT_LE(more, 22);
    // Without a live cursor the busy flag is left as it was.
    EXPECT_EQ(busy, 1);

    // The torus and the pillar on their own: alpha 1.0 - 0.07 n goes below
    // -1.0 on the 29th frame.
    FreeAllTasks();
    Task* torus = CreateBossGroboETorus(&at, 0.8f);
    Task* pillar = CreateBossGroboEHasira(&at, 0.8f);
    ASSERT_NE(torus, nullptr);
    ASSERT_NE(pillar, nullptr);
    for (int f = 1; f <= 28; ++f) ExecAllTaskLevels();
    EXPECT_NE(torus->exec, &FreeTask);
    EXPECT_NE(pillar->exec, &FreeTask);
    EXPECT_NEAR(pillar->objectWork->scale.z, 0.8f + 28 * 0.08f, 1e-3);
    ExecAllTaskLevels();
    EXPECT_EQ(torus->exec, &FreeTask);
    EXPECT_EQ(pillar->exec, &FreeTask);
}

TEST_F(GroboEnergyTest, TheHumsPitchStopsAt0x800AndItsWrittenVolumeAt127) {
    Task* ball = CreateTaskWithWorks(kTaskWorkObject, 2, &EmptyFunction, "ball");
    Task* hum = CreateGroboEBallHum(ball);
    ASSERT_NE(hum, nullptr);
    const uint32_t key = SoundOwnerKey(hum);
    std::vector<SoundChannel*> a = Channels(key, 12), b = Channels(key + 1, 12);
    ASSERT_EQ(a.size(), 1u);
    ASSERT_EQ(b.size(), 1u);
    EXPECT_EQ(a[0]->pitch, -64);
    EXPECT_EQ(b[0]->pitch, 64);
    EXPECT_EQ(a[0]->volumeOffset, -20);
    for (int frame = 1; frame <= 800; ++frame) {
        ExecAllTaskLevels();
        const int steps = frame / 40;
        if (frame % 40 == 0 && steps <= 8) {
            EXPECT_EQ(a[0]->pitch, 0x100 * steps) << "frame " << frame;
            EXPECT_EQ(b[0]->pitch, 0x100 * steps) << "frame " << frame;
            EXPECT_EQ(a[0]->mode & 0x300, 0x200);
        }
        if (frame % 40 == 0) {
            // -20 + 10 a step, written at most 127: never wrapped below 0.
            const int expected = std::min(-20 + 10 * std::min(steps, 15), 127);
            EXPECT_EQ(a[0]->volumeOffset, expected) << "frame " << frame;
            EXPECT_EQ(b[0]->volumeOffset, expected) << "frame " << frame;
        }
    }
    EXPECT_EQ(a[0]->pitch, 0x800);
    EXPECT_EQ(a[0]->volumeOffset, 127);
    FreeTask(hum);
    EXPECT_TRUE(Channels(key, 12).empty());
    EXPECT_TRUE(Channels(key + 1, 12).empty());
}

TEST_F(GroboEnergyTest, FiringSetsTheBusyFlagAndSendsTheBallAway) {
    Task* gun = CreateGroboEGun(robot_, &muzzle_, &angles_);
    ASSERT_NE(gun, nullptr);
    for (int f = 0; f < 300; ++f) ExecAllTaskLevels();
    Task* ball = GroboEGunOf(gun)->ball;
    ASSERT_NE(ball, nullptr);
    int32_t busy = 0;
    VxVector target = {0.0f, 0.0f, 80.0f};
    FireGroboEGun(gun, &busy, &target);
    EXPECT_EQ(busy, 1);
    EXPECT_EQ(GroboEGunOf(gun)->ball, nullptr);
    EXPECT_EQ(ball->objectWork->action, kGroboEBallFired);
    EXPECT_EQ(ball->objectWork->spare, 60);
    const std::vector<SoundChannel*> fired = Channels(0, 13);
    ASSERT_FALSE(fired.empty());
    EXPECT_EQ(fired[0]->volumeOffset, 120);
    EXPECT_EQ(fired[0]->mode & 0x30, 0x20);
    // The fired ball shrinks by 0.1 a frame from 3.0 and goes below 1.0 in
    // about 20 frames.
    ASSERT_EQ(ball->objectWork->scale.x, 3.0f);
    const float scale = 3.0f;
    int frames = 0;
    while (ball->exec != &FreeTask && frames < 100) {
        ExecAllTaskLevels();
        ++frames;
    }
    EXPECT_NEAR(frames, std::ceil((scale - 1.0f) / 0.1f), 1.0);
    // A fresh charge makes a new ball.
    ChargeGroboEGun(gun);
    EXPECT_NE(GroboEGunOf(gun)->ball, nullptr);
}

enum class CursorFate { Lives, Freed, FreedAndReplaced };

struct BusyCase {
    const char* what;
    CursorFate fate;
    int32_t expectedFlag;  // the flag word the explosion was given, at its end
};

TEST_F(GroboEnergyTest, OnlyTheLiveCursorsExplosionClearsItsBusyFlag) {
    const BusyCase cases[] = {
        {"the cursor lives on", CursorFate::Lives, 0},
        {"the cursor was freed", CursorFate::Freed, 1},
        {"a new cursor took its place", CursorFate::FreedAndReplaced, 1},
    };
    for (const BusyCase& c : cases) {
        SCOPED_TRACE(c.what);
        FreeAllTasks();
        GroboActive3DCursor = nullptr;
        robot_ = CreateTaskWithWorks(kTaskWorkObject, 2, &EmptyFunction, "robot");
        Task* cursor = CreateGrobo3DCursor(robot_, &player_.pos, 2.0f);
        ASSERT_NE(cursor, nullptr);
        EXPECT_EQ(GroboActive3DCursor, cursor);
        Task* gun = CreateGroboEGun(robot_, &muzzle_, &angles_);
        ASSERT_NE(gun, nullptr);
        // The flag: the cursor's hold word while it lives; a word of the
        // test's own where the cursor goes (its memory is gone then).
        int32_t own = 0;
        int32_t* flag = c.fate == CursorFate::Lives ? &Grobo3DCursorOf(cursor)->hold : &own;
        FireGroboEGun(gun, flag, &player_.pos);
        ASSERT_EQ(*flag, 1);
        // The shot keeps the cursor it was fired for.
        Task* shot = nullptr;
        for (Task* t = gun->child; t != nullptr;) {
            if (GroboEShotOf(t) != nullptr && t->objectWork != nullptr && t->objectWork->kind == 6) shot = t;
            t = t->next;
            if (t == gun->child) break;
        }
        ASSERT_NE(shot, nullptr);
        const VxVector at = shot->objectWork->pos;
        Task* bomb = CreateBossGroboEBomb(&at, GroboEShotOf(shot)->busyFlag, GroboEShotOf(shot)->cursor,
                                          GroboEShotOf(shot)->cursorSerial);
        ASSERT_NE(bomb, nullptr);
        Task* replacement = nullptr;
        if (c.fate != CursorFate::Lives) {
            FreeTask(cursor);
            EXPECT_EQ(GroboActive3DCursor, nullptr);
        }
        if (c.fate == CursorFate::FreedAndReplaced) {
            replacement = CreateGrobo3DCursor(robot_, &player_.pos, 2.0f);
            ASSERT_NE(replacement, nullptr);
            Grobo3DCursorOf(replacement)->hold = 1;
        }
        int frames = 0;
        while (OnLevel(3, bomb) && frames < 200) {
            ExecAllTaskLevels();
            ++frames;
        }
        ASSERT_FALSE(OnLevel(3, bomb));
        EXPECT_EQ(*flag, c.expectedFlag);
        if (replacement != nullptr) EXPECT_EQ(Grobo3DCursorOf(replacement)->hold, 1) << "the new cursor's hold";
    }
}

TEST_F(GroboEnergyTest, TheCursorFollowsAtItsSpeedHidesAndItsDestructorClearsItsSlot) {
    player_.pos = {0.0f, 0.0f, 0.0f};
    Task* cursor = CreateGrobo3DCursor(robot_, &player_.pos, 2.0f);
    ASSERT_NE(cursor, nullptr);
    player_.pos = {50.0f, 0.0f, 0.0f};
    ExecAllTaskLevels();  // it heads for where the player was a frame ago
    EXPECT_NEAR(cursor->objectWork->pos.x, 0.0f, 1e-4);
    for (int f = 0; f < 5; ++f) ExecAllTaskLevels();
    EXPECT_NEAR(cursor->objectWork->pos.x, 10.0f, 1e-3);
    EXPECT_EQ(HideGrobo3DCursor(cursor), 1);
    EXPECT_NE(cursor->objectWork->flags & 0x200, 0);
    Grobo3DCursorOf(cursor)->hold = 1;
    EXPECT_EQ(HideGrobo3DCursor(cursor), 0);
    ASSERT_NE(cursor->velocityWork, nullptr);
    cursor->destructor(cursor);
    EXPECT_EQ(cursor->velocityWork, nullptr);
    EXPECT_EQ(GroboActive3DCursor, nullptr);
    FreeTask(cursor);  // no second free of the record
}

TEST_F(GroboEnergyTest, FrozenTheHumsTimerRunsButItsPitchHoldsAndTheBallStands) {
    Task* gun = CreateGroboEGun(robot_, &muzzle_, &angles_);
    ASSERT_NE(gun, nullptr);
    Task* ball = GroboEGunOf(gun)->ball;
    ASSERT_NE(ball, nullptr);
    Task* hum = GroboEBallOf(ball)->hum;
    ASSERT_NE(hum, nullptr);
    const uint32_t key = SoundOwnerKey(hum);
    for (int f = 0; f < 30; ++f) ExecAllTaskLevels();
    ObjectFreezeFlag = 1;
    const float scale = ball->objectWork->scale.x;
    // Ten frames to the step while frozen: the timer restarts, nothing else.
    for (int f = 0; f < 20; ++f) ExecAllTaskLevels();
    EXPECT_EQ(ball->objectWork->scale.x, scale);
    EXPECT_EQ(GroboHumOf(hum)->pitch, 0);
    EXPECT_EQ(Channels(key, 12)[0]->pitch, -64);
    EXPECT_EQ(GroboHumOf(hum)->timer, 30);
    ObjectFreezeFlag = 0;
    // The next step comes 40 frames after the frozen one.
    for (int f = 0; f < 29; ++f) ExecAllTaskLevels();
    EXPECT_EQ(GroboHumOf(hum)->pitch, 0);
    ExecAllTaskLevels();
    EXPECT_EQ(GroboHumOf(hum)->pitch, 0x100);
    EXPECT_EQ(Channels(key, 12)[0]->pitch, 0x100);
}

// The 3D cursor's motion is data-module content read at every draw: a motion
// whose node records or key arrays lie outside the module is not used, and
// the cursor is drawn still, its model's colour at the centre of the screen;
// the sample tree's own motion is drawn as usual.
enum class CursorMotionFault { None, KeysOutside, NodeDataOutside };

class GroboCursorMotionTest : public modeltest::ModelScene {
protected:
    void SetUp() override {
        ModelScene::SetUp();
        if (HasFatalFailure()) return;
        InstallAllocatorTable();
        FreeAllTasks();
        SweepDeferredFree(1);
        ObjectFreezeFlag = 0;
        std::memset(SentinarkDataOverride, 0, sizeof SentinarkDataOverride);
    }
    void TearDown() override {
        FreeAllTasks();
        SweepDeferredFree(1);
        ReleaseDataModule();
        GroboActive3DCursor = nullptr;
        ModelScene::TearDown();
    }
    // The sample tree's parts, the cursor's motion replaced by one with the
    // fault: one node, one position track of two keys.
    void WriteModule(CursorMotionFault fault) {
        fixture::PeDataModuleBuilder b;
        b.Export("sample_tree_version", b.AddWords({1}));
        fixture::AddSentinarkPartsData(b);
        if (fault != CursorMotionFault::None) {
            const std::string name = SentinarkFinds().Name(SentinarkData::Cursor3DMotion);
            ASSERT_TRUE(b.Unexport(name));
            const uint32_t keys = b.AddWords({0, 0, 0, 0, 2, 0, 0, 0});
            // An address no module is loaded at: written as it stands, not relocated.
            constexpr uint32_t kOutside = 0x10u;
            const bool keysOut = fault == CursorMotionFault::KeysOutside;
            const uint32_t nodeData = b.AddWords({keysOut ? kOutside : 0, 2});
            if (!keysOut) b.SetPointer(nodeData, keys);
            const bool nodesOut = fault == CursorMotionFault::NodeDataOutside;
            const uint32_t motion = b.AddWords({nodesOut ? kOutside : 0, 3u, kVxMotionPosition | 1u << 16});
            if (!nodesOut) b.SetPointer(motion, nodeData);
            b.Export(name, motion);
        }
        testtree::ResourceTree tree;
        tree.Write("resource/gd_PC/DLL/Win32/Data_DLL.dll", b.Build());
        ASSERT_EQ(LoadDataModule(), 1);
    }
};

TEST_F(GroboCursorMotionTest, AMotionOutsideTheModuleIsNotUsedAndTheCursorDrawsStill) {
    const uint32_t want = fixture::kSentinarkCursor3DColour;
    for (CursorMotionFault fault :
         {CursorMotionFault::None, CursorMotionFault::KeysOutside, CursorMotionFault::NodeDataOutside}) {
        SCOPED_TRACE(static_cast<int>(fault));
        WriteModule(fault);
        if (HasFatalFailure()) return;
        Task* robot = CreateTaskWithWorks(kTaskWorkObject, 2, &EmptyFunction, "robot");
        ASSERT_NE(robot, nullptr);
        VxVector target = {0.0f, 0.0f, -100.0f};
        Task* cursor = CreateGrobo3DCursor(robot, &target, 2.0f);
        ASSERT_NE(cursor, nullptr);
        cursor->objectWork->pos = target;
        ClearFrame();
        DisplayGrobo3DCursor(cursor);
        const uint32_t p = Pixel(Frame(), 320, 240);
        for (int shift : {16, 8, 0})
            EXPECT_NEAR(int((p >> shift) & 0xFF), int((want >> shift) & 0xFF), 16) << std::hex << p;
        FreeAllTasks();
        SweepDeferredFree(1);
        ReleaseDataModule();
    }
}

}  // namespace
