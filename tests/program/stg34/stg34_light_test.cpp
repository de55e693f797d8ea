// The global light switch and the shutter of the last story stage, run as the
// frame runs them (level 1, level 2, the collision pass):
// - overlapping light volumes light a player with light 5 once, a frame after
//   the volume sees him; leaving (or the volume unloading) gives back the
//   stage's current default light; after a free of all task levels a new
//   volume makes a new manager;
// - the shutter's open and close sequences, its wall box, its switch ids past
//   the 32-byte switch table, and its sounds heard only near player 0.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "src/land/c_colli.h"
#include "src/enemy/enemy.h"
#include "src/kernel/memory.h"
#include "src/object/stage_lights.h"
#include "src/player/player.h"
#include "src/object/set.h"
#include "src/sound/sound.h"
#include "src/stg34/last_kit_objects.h"
#include "src/stagecommon/global_light_switch.h"
#include "src/stg34/o_shutter.h"
#include "src/kernel/task.h"
#include "tests/support/player_slots.h"

namespace {

// A character's body: its shape centre is absolute, kept 1 above the player's
// position, and it registers every frame.
void PlayerExec(Task* task) {
    ObjectWork* o = task->objectWork;
    o->collision->shapes[0].centre = {o->pos.x, o->pos.y + 1.0f, o->pos.z};
    CollisionRegister(task);
}

class LastKitTest : public ::testing::Test {
protected:
    void SetUp() override {
        InstallAllocatorTable();
        FreeAllTasks();
        SweepDeferredFree(1);
        baseHeld_ = GameBlocksHeld();
        slots_.Take(true, false);
        CollisionResetAll();
        ResetStageLightState();
        std::memset(SwitchChannelStates, 0, sizeof SwitchChannelStates);
        ClearEnemyGroupCounts();
        WorldFreeze = 0;
        InitSound();
        SoundEffectTables[0] = &kTable;
        SoundListeners[0] = VxVector{0, 0, 0};
        ResetSoundCallRecord();
    }
    void TearDown() override {
        StopAllSoundEffects();
        SoundEffectTables[0] = nullptr;
        ExitSound();
        FreeAllTasks();
        EXPECT_EQ(GlobalLightManagerTask, nullptr) << "the manager's destructor forgets it";
        CollisionResetAll();
        ResetStageLightState();
        std::memset(SwitchChannelStates, 0, sizeof SwitchChannelStates);
        WorldFreeze = 0;
        slots_.Restore();
        SweepDeferredFree(1);
        EXPECT_EQ(GameBlocksHeld(), baseHeld_);
    }

    // A player with a character's body shape that registers every frame
    // (class 0).
    Task* MakePlayer(int p, VxVector pos) {
        static const CollisionShape body = {0, kShapePlayerBody, 0x07, 0xE0, 0x420, {0, 1, 0}, 4, 4, 0.65f, 0, 0, 0};
        Task* t = CreateTaskWithWorks(kTaskWorkObject, 1, &PlayerExec, "player");
        if (t == nullptr) return nullptr;
        CollisionInit(t, &body, 1, 0);
        t->objectWork->pos = pos;
        PlayerObjectWorks[p] = t->objectWork;
        PlayerTasks[p] = t;
        return t;
    }
    // A placement's task as the placement manager makes it, kept loaded.
    Task* Place(TaskCallback load, uint32_t works, VxAngle3 ang, VxVector pos, VxVector scale, const char* name) {
        Task* t = CreateTaskWithWorks(works, 2, load, name);
        if (t == nullptr) return nullptr;
        t->objectWork->ang = ang;
        t->objectWork->pos = pos;
        t->objectWork->scale = scale;
        SetObjectSlot& slot = placements_.emplace_back();
        slot.flags = kSetSlotKeepLoaded | kSetSlotLoaded | kSetSlotActive;
        slot.task = t;
        slot.unloadRangeSquared = 1000000.0f;
        t->setEntry = &slot;
        return t;
    }
    Task* Volume(int32_t kind, VxVector pos, VxVector scale, int32_t angleZ = 0) {
        return Place(&ObjectGlobalLightSwitch, kTaskWorkObject, {0x1234, 0, angleZ | kind}, pos, scale, "G LIGHT SW");
    }
    Task* Shutter(int32_t kind, int32_t id, VxVector pos = {0, 0, 0}, int32_t facing = 0) {
        return Place(&ObjectShutter, kTaskWorkObject, {id, facing, kind}, pos, {0, 0, 0}, "SHUTTER");
    }
    // One logic step: players and managers, the objects, the collision pass.
    static void Frame() {
        ExecTaskLevel(1);
        ExecTaskLevel(2);
        CollisionPass();
        UpdateSound();
        SweepDeferredFree(0);
    }
    static int ManagerCount() {
        int n = 0;
        if (Task* head = TaskLevelHeads[1]) {
            Task* t = head;
            do {
                if (t->name != nullptr && std::strcmp(t->name, "ObjectGlobalLightManager") == 0) ++n;
                t = t->next;
            } while (t != nullptr && t != head);
        }
        return n;
    }
    static int Channels(int effect, const Task* owner) {
        int n = 0;
        for (const SoundChannel& c : SoundChannels)
            if ((c.state & kChannelUsed) && c.effect == effect &&
                c.owner == static_cast<uint32_t>(reinterpret_cast<uintptr_t>(owner)))
                ++n;
        return n;
    }

    static constexpr SeEntry kRows[8] = {{5, 10, 0, 0, 0, 0}, {5, 10, 0, 0, 1, 0}, {5, 10, 0, 0, 2, 0},
                                         {5, 10, 0, 0, 3, 0}, {5, 10, 0, 0, 4, 0}, {5, 10, 0, 0, 5, 0},
                                         {5, 10, 0, 0, 6, 0}, {5, 10, 0, 0, 7, 0}};
    static constexpr SeTable kTable{8, kRows};

    size_t baseHeld_ = 0;
    sampletest::PlayerSlotsAside slots_;
    std::vector<SetObjectSlot> placements_ = std::vector<SetObjectSlot>();

public:
    LastKitTest() { placements_.reserve(64); }
};

int8_t Light(int p) { return StageLightIndexes.player[p]; }

// ---- Global light switch ----

// Entering a sphere: its pass sees him in frame k, the volume reports it in
// frame k + 1 and the manager (a level earlier) lights him in frame k + 2.
// While he is inside a second, overlapping volume nothing is set again (the
// test overwrites the index to see that), and leaving both gives back the
// default light a frame after the volume stops reporting.
TEST_F(LastKitTest, OverlappingVolumesLightOnceAndOneFrameLate) {
    Task* player = MakePlayer(0, {0, 0, -500});
    ASSERT_NE(player, nullptr);
    ASSERT_NE(Volume(kGlobalLightSphere, {0, 0, 0}, {50, 0, 0}), nullptr);
    ASSERT_NE(Volume(kGlobalLightSphere, {60, 0, 0}, {50, 0, 0}), nullptr);
    for (int i = 0; i < 4; ++i) Frame();
    EXPECT_EQ(ManagerCount(), 1) << "one manager for both volumes";
    EXPECT_EQ(Light(0), 0);
    player->objectWork->pos = {-10, 0, 0};  // inside the first only
    Frame();                                // the pass sees him
    EXPECT_EQ(Light(0), 0);
    Frame();  // the volume reports him
    EXPECT_EQ(Light(0), 0) << "the manager ran before the report";
    Frame();
    EXPECT_EQ(Light(0), kGlobalLightSwitchLight);
    // A sentinel: a second change would overwrite it.
    SetPlayerLightIndex(0, 9);
    player->objectWork->pos = {30, 0, 0};  // inside both
    for (int i = 0; i < 5; ++i) Frame();
    player->objectWork->pos = {90, 0, 0};  // inside the second only
    for (int i = 0; i < 5; ++i) Frame();
    EXPECT_EQ(Light(0), 9) << "moving between overlapping volumes changes nothing";
    player->objectWork->pos = {200, 0, 0};
    Frame();
    Frame();
    EXPECT_EQ(Light(0), 9);
    Frame();
    EXPECT_EQ(Light(0), 0) << "leaving gives back the default light";
}

// Leaving goes back to the stage's default light as it stands then (not to
// light 0), and only the player inside changes.
TEST_F(LastKitTest, LeavingRestoresTheCurrentDefaultLightPerPlayer) {
    Task* p0 = MakePlayer(0, {0, 0, 0});
    Task* p1 = MakePlayer(1, {0, 0, -900});
    ASSERT_NE(p0, nullptr);
    ASSERT_NE(p1, nullptr);
    SetPlayerLightIndex(1, 1);
    ASSERT_NE(Volume(kGlobalLightSphere, {0, 0, 0}, {40, 0, 0}), nullptr);
    for (int i = 0; i < 5; ++i) Frame();
    EXPECT_EQ(Light(0), kGlobalLightSwitchLight);
    EXPECT_EQ(Light(1), 1);
    SetDefaultLightIndex(3);
    p0->objectWork->pos = {0, 0, -900};
    for (int i = 0; i < 5; ++i) Frame();
    EXPECT_EQ(Light(0), 3);
    EXPECT_EQ(Light(1), 1);
    // Player 1 in, then out.
    p1->objectWork->pos = {0, 0, 0};
    for (int i = 0; i < 5; ++i) Frame();
    EXPECT_EQ(Light(1), kGlobalLightSwitchLight);
    EXPECT_EQ(Light(0), 3);
}

// A player standing inside a volume that unloads gets the default light back
// one frame after the volume last reported him.
TEST_F(LastKitTest, AVolumeThatUnloadsUnderAPlayerGivesTheLightBack) {
    ASSERT_NE(MakePlayer(0, {0, 0, 0}), nullptr);
    Task* v = Volume(kGlobalLightSphere, {0, 0, 0}, {40, 0, 0});
    ASSERT_NE(v, nullptr);
    for (int i = 0; i < 5; ++i) Frame();
    ASSERT_EQ(Light(0), kGlobalLightSwitchLight);
    FreeTask(v);  // its last report was in the frame just run
    Frame();
    EXPECT_EQ(Light(0), kGlobalLightSwitchLight) << "the manager reads that report now";
    Frame();
    EXPECT_EQ(Light(0), 0);
}

// The manager's pointer follows its task: after all task levels are freed a
// new volume makes a new manager, which lights the player again.
TEST_F(LastKitTest, AfterAllLevelsAreFreedANewVolumeMakesANewManager) {
    ASSERT_NE(MakePlayer(0, {0, 0, 0}), nullptr);
    ASSERT_NE(Volume(kGlobalLightSphere, {0, 0, 0}, {40, 0, 0}), nullptr);
    Frame();
    ASSERT_NE(GlobalLightManagerTask, nullptr);
    FreeAllTasks();
    SweepDeferredFree(1);
    EXPECT_EQ(GlobalLightManagerTask, nullptr);
    ResetStageLightState();
    CollisionResetAll();
    ASSERT_NE(MakePlayer(0, {0, 0, 0}), nullptr);
    ASSERT_NE(Volume(kGlobalLightSphere, {0, 0, 0}, {40, 0, 0}), nullptr);
    for (int i = 0; i < 5; ++i) Frame();
    EXPECT_EQ(ManagerCount(), 1);
    EXPECT_NE(GlobalLightManagerTask, nullptr);
    EXPECT_EQ(Light(0), kGlobalLightSwitchLight);
}

// Without memory for the manager (or the shutter's work) the object waits in
// its load, with its placement untouched, and loads the next frame that has it.
TEST_F(LastKitTest, LoadsWaitForMemory) {
    ASSERT_NE(MakePlayer(0, {0, 0, 0}), nullptr);
    Task* v = Volume(kGlobalLightCube, {0, 0, 0}, {40, 40, 40}, 0x4500);
    Task* s = Shutter(2, 5);
    ASSERT_NE(v, nullptr);
    ASSERT_NE(s, nullptr);
    SetAllocationFailureAfter(0);
    Frame();
    SetAllocationFailureAfter(-1);
    EXPECT_EQ(v->exec, &ObjectGlobalLightSwitch);
    EXPECT_EQ(GlobalLightManagerTask, nullptr);
    EXPECT_EQ(v->objectWork->ang.z, 0x4500) << "the kind is still there to read";
    EXPECT_EQ(v->objectWork->ang.x, 0x1234);
    EXPECT_EQ(s->exec, &ObjectShutter);
    EXPECT_EQ(ShutterWorkOf(s), nullptr);
    Frame();
    EXPECT_EQ(v->exec, &ObjectGlobalLightSwitchExec);
    EXPECT_EQ(v->objectWork->collision->shapes[0].form, 4) << "still a cube";
    EXPECT_EQ(s->exec, &ObjectShutterExec);
    EXPECT_NE(ShutterWorkOf(s), nullptr);
    for (int i = 0; i < 4; ++i) Frame();
    EXPECT_EQ(Light(0), kGlobalLightSwitchLight);
}

// Every kind of volume lights a player standing at its middle and none 200
// units beside it.
TEST_F(LastKitTest, EachKindLightsAPlayerInside) {
    struct Case {
        int32_t kind;
        VxVector at;
        bool lit;
    } const cases[] = {
        {kGlobalLightCube, {0, 0, 0}, true},       {kGlobalLightCube, {200, 0, 0}, false},
        {kGlobalLightSphere, {0, 0, 0}, true},     {kGlobalLightSphere, {0, 0, 200}, false},
        {kGlobalLightCylinder, {0, 0, 0}, true},   {kGlobalLightCylinder, {200, 0, 0}, false},
        {kGlobalLightOutOfOrder, {0, 0, 0}, true}, {kGlobalLightOutOfOrder, {0, 0, 200}, false},
    };
    for (const Case& c : cases) {
        ASSERT_NE(MakePlayer(0, c.at), nullptr);
        ASSERT_NE(Volume(c.kind, {0, 0, 0}, {40, 40, 40}), nullptr);
        for (int i = 0; i < 5; ++i) Frame();
        EXPECT_EQ(Light(0), c.lit ? kGlobalLightSwitchLight : 0) << c.kind << " " << c.at.x << " " << c.at.z;
        FreeAllTasks();
        SweepDeferredFree(1);
        CollisionResetAll();
        ResetStageLightState();
    }
}

// The load takes the kind from angle z's low two bits, clears angle x and the
// low byte of angle z, and sizes the kind's template by the scale (the cube
// also turned by angle z); the templates' form, masks and flags are fixed.
TEST_F(LastKitTest, TheLoadShapesTheVolumeByKind) {
    struct Case {
        int32_t kind;
        uint8_t form, classMask;
        uint32_t flags;
    } const cases[] = {
        {0, 4, 0xf0, 0x382000u}, {1, 0, 0xf0, 0x382000u}, {2, 2, 0xf0, 0x382000u}, {3, 2, 0x70, 0x2400u}};
    for (const Case& c : cases) {
        Task* v = Volume(c.kind, {0, 0, 0}, {11, 22, 33}, 0x4500);
        ASSERT_NE(v, nullptr);
        v->exec(v);
        const ObjectWork* o = v->objectWork;
        ASSERT_NE(o->collision, nullptr) << c.kind;
        EXPECT_EQ(v->exec, &ObjectGlobalLightSwitchExec);
        EXPECT_EQ(o->ang.x, 0);
        EXPECT_EQ(o->ang.z, 0x4500);
        EXPECT_EQ(o->spare, c.kind);
        const CollisionShape& s = o->collision->shapes[0];
        EXPECT_EQ(o->collision->collisionClass, 4);
        EXPECT_EQ(s.form, c.form) << c.kind;
        EXPECT_EQ(s.classMask, c.classMask) << c.kind;
        EXPECT_EQ(s.flags, c.flags) << c.kind;
        EXPECT_EQ(s.a, 11.0f);
        EXPECT_EQ(s.b, 22.0f);
        EXPECT_EQ(s.c, 33.0f);
        EXPECT_EQ(s.angleZ, c.kind == 0 ? 0x4500 : 0) << c.kind;
        FreeTask(v);
    }
}

// Hits on another shape than the first, by another task or by a partner of
// another class do not count as the player's.
TEST_F(LastKitTest, CollisionHitByPlayerCountsOnlyThatPlayersHitsOnTheFirstShape) {
    Task* p0 = MakePlayer(0, {0, 0, 0});
    Task* p1 = MakePlayer(1, {0, 0, 0});
    Task* other = CreateTaskWithWorks(kTaskWorkObject, 2, &EmptyFunction, "other");
    static const CollisionShape ball = {0, kShapeSphere, 0x70, 0, 0, {0, 0, 0}, 5, 0, 0, 0, 0, 0};
    CollisionInit(other, &ball, 1, 3);
    CollisionRecord r{};
    r.hitCount = 1;
    r.hits[0] = {0, 0, 0, p0};
    EXPECT_EQ(CollisionHitByPlayer(&r, 0), 1);
    EXPECT_EQ(CollisionHitByPlayer(&r, 1), 0);
    r.hits[0] = {1, 0, 0, p0};
    EXPECT_EQ(CollisionHitByPlayer(&r, 0), 0) << "second shape";
    r.hits[0] = {0, 0, 0, other};
    PlayerTasks[1] = other;
    EXPECT_EQ(CollisionHitByPlayer(&r, 1), 0) << "not a player-class partner";
    PlayerTasks[1] = p1;
    r.hitCount = 2;
    r.hits[0] = {0, 0, 0, other};
    r.hits[1] = {0, 0, 0, p1};
    EXPECT_EQ(CollisionHitByPlayer(&r, 1), 1);
    EXPECT_EQ(CollisionHitByPlayer(nullptr, 0), 0);
    EXPECT_EQ(CollisionHitByPlayer(&r, 5), 0);
}

// ---- Shutter ----

int FramesOfFloatRamp(float step) {
    // Independent of the object: how many frames a float counter stepping by
    // `step` from 0 takes to pass 1.
    float v = 0.0f;
    int n = 0;
    while (!(v > 1.0f)) {
        v += step;
        ++n;
    }
    return n;
}

// Kind 3: stepping into the doorway unlocks for 16 frames, glows up for about
// 20 and slides for about 67; the end sound plays; stepping out fades the
// glow to 0 before the door slides back, settles for 21 frames and brings the
// wall box back.
TEST_F(LastKitTest, KindThreeOpensInStagesAndClosesGlowFirst) {
    Task* player = MakePlayer(0, {0, 0, -400});
    ASSERT_NE(player, nullptr);
    Task* s = Shutter(3, 0);
    ASSERT_NE(s, nullptr);
    Frame();
    Frame();
    ASSERT_EQ(s->exec, &ObjectShutterExec);
    EXPECT_EQ(s->objectWork->action, kShutterClosed);
    EXPECT_NE(ShutterWallBox(s), nullptr);
    player->objectWork->pos = {0, 0, -100};  // in front, within 500
    std::vector<int> frames(7, 0);
    int total = 0;
    while (s->objectWork->action != kShutterOpen && total < 400) {
        Frame();
        ++total;
        ++frames[s->objectWork->action];
    }
    ASSERT_EQ(s->objectWork->action, kShutterOpen);
    const int glowFrames = FramesOfFloatRamp(0.05f), openFrames = FramesOfFloatRamp(0.015f);
    EXPECT_NEAR(glowFrames, 20, 1);
    EXPECT_NEAR(openFrames, 67, 1);
    // The frame of the change counts for the new state; the last frame of each
    // stage shows the next one.
    EXPECT_EQ(total, 16 + glowFrames + openFrames);
    ShutterWork* w = ShutterWorkOf(s);
    EXPECT_EQ(w->open, 1.0f);
    EXPECT_EQ(w->glow, 1.0f);
    EXPECT_EQ(w->red, 0.0f);
    EXPECT_EQ(w->green, 1.0f);
    EXPECT_EQ(Channels(kShutterOpenEffect, s), 1);
    EXPECT_EQ(Channels(kShutterEndEffect, s), 1);
    Frame();
    EXPECT_EQ(ShutterWallBox(s), nullptr) << "the doorway is free while open";
    CollisionShape* panels = s->objectWork->collision->shapes;
    EXPECT_FLOAT_EQ(panels[0].centre.x, 20.0f + 95.0f);
    EXPECT_FLOAT_EQ(panels[1].centre.x, -55.0f - 30.5f);
    // Springs: the slats bounce up, never below 0.
    for (int i = 0; i < 30; ++i) {
        Frame();
        for (float slat : w->slat) EXPECT_GE(slat, 0.0f);
    }
    // Out: the glow goes first, the door slides only once it is out.
    player->objectWork->pos = {0, 0, -400};
    Frame();
    ASSERT_EQ(s->objectWork->action, kShutterClosing);
    float lastGlow = w->glow;
    int closing = 0;
    while (s->objectWork->action == kShutterClosing && closing < 400) {
        if (w->glow > 0.0f) EXPECT_EQ(w->open, 1.0f) << closing;
        EXPECT_LE(w->glow, lastGlow);
        lastGlow = w->glow;
        Frame();
        ++closing;
    }
    EXPECT_NEAR(closing, 20 + 67, 3);
    ASSERT_EQ(s->objectWork->action, kShutterSettling);
    EXPECT_EQ(w->open, 0.0f);
    EXPECT_EQ(w->glow, 0.0f);
    int settling = 0;
    while (s->objectWork->action == kShutterSettling && settling < 100) {
        Frame();
        ++settling;
        for (float slat : w->slat) EXPECT_LE(slat, 0.0f);
    }
    EXPECT_EQ(settling, 21);
    EXPECT_EQ(s->objectWork->action, kShutterClosed);
    Frame();
    EXPECT_NE(ShutterWallBox(s), nullptr);
}

// Kind 0 follows its switch: off while opening snaps it shut with the wall box
// back (200 x 120 x 5 at facing 0) in the same frame.
TEST_F(LastKitTest, KindZeroSnapsShutWhenItsSwitchGoesOff) {
    ASSERT_NE(MakePlayer(0, {0, 0, -2000}), nullptr);
    Task* s = Shutter(0, 7);
    ASSERT_NE(s, nullptr);
    for (int i = 0; i < 5; ++i) Frame();
    EXPECT_EQ(s->objectWork->action, kShutterClosed);
    SwitchChannelStates[7] = 0x2;  // once on, now off: stays shut
    for (int i = 0; i < 5; ++i) Frame();
    EXPECT_EQ(s->objectWork->action, kShutterClosed);
    SwitchChannelStates[7] = 0x3;
    int n = 0;
    while (s->objectWork->action != kShutterOpening && n < 200) {
        Frame();
        ++n;
    }
    ASSERT_EQ(s->objectWork->action, kShutterOpening);
    for (int i = 0; i < 10; ++i) Frame();
    EXPECT_GT(ShutterWorkOf(s)->open, 0.1f);
    EXPECT_EQ(ShutterWallBox(s), nullptr);
    SwitchChannelStates[7] = 0x2;
    Frame();
    EXPECT_EQ(s->objectWork->action, kShutterClosed);
    EXPECT_EQ(ShutterWorkOf(s)->open, 0.0f);
    EXPECT_EQ(ShutterWorkOf(s)->glow, 0.0f);
    Task* box = ShutterWallBox(s);
    ASSERT_NE(box, nullptr);
    EXPECT_FLOAT_EQ(box->objectWork->scale.x, 200.0f);
    EXPECT_FLOAT_EQ(box->objectWork->scale.y, 120.0f);
    EXPECT_FLOAT_EQ(box->objectWork->scale.z, 5.0f);
    // Far from player 0 nothing was heard.
    EXPECT_EQ(Channels(kShutterOpenEffect, s), 0);
}

// Switch ids are a byte, the switch table 32 bytes: ids 32-255 never open the
// shutter, even with every switch on; id 31 does.
TEST_F(LastKitTest, SwitchIdsPastTheTableNeverOpen) {
    ASSERT_NE(MakePlayer(0, {0, 0, -2000}), nullptr);
    std::memset(SwitchChannelStates, 0x3, sizeof SwitchChannelStates);
    const int32_t ids[] = {32, 33, 64, 200, 255};
    std::vector<Task*> shut;
    for (int32_t id : ids) shut.push_back(Shutter(0, id, {0, 0, float(id) * 10.0f}));
    Task* last = Shutter(0, 31, {0, 0, -100});
    for (int i = 0; i < 120; ++i) Frame();
    for (size_t i = 0; i < shut.size(); ++i) {
        EXPECT_EQ(shut[i]->objectWork->action, kShutterClosed) << ids[i];
        EXPECT_EQ(ShutterCondition(shut[i]), 0) << ids[i];
    }
    EXPECT_EQ(last->objectWork->action, kShutterOpen);
}

// While the world is frozen a shutter holds its state and slide, and goes on
// once it thaws.
TEST_F(LastKitTest, AFrozenWorldHoldsTheShutter) {
    ASSERT_NE(MakePlayer(0, {0, 0, -2000}), nullptr);
    Task* s = Shutter(0, 4);
    for (int i = 0; i < 3; ++i) Frame();
    SwitchChannelStates[4] = 1;
    int n = 0;
    while (s->objectWork->action != kShutterOpening && n < 100) {
        Frame();
        ++n;
    }
    for (int i = 0; i < 5; ++i) Frame();
    const float open = ShutterWorkOf(s)->open;
    ASSERT_GT(open, 0.0f);
    WorldFreeze = 2;
    for (int i = 0; i < 10; ++i) Frame();
    EXPECT_EQ(ShutterWorkOf(s)->open, open);
    EXPECT_EQ(s->objectWork->action, kShutterOpening);
    SwitchChannelStates[4] = 0;
    Frame();
    EXPECT_EQ(s->objectWork->action, kShutterOpening) << "not even the switch reaches it";
    WorldFreeze = 0;
    Frame();
    EXPECT_EQ(s->objectWork->action, kShutterClosed);
}

// Kind 1 waits until no enemy of its id is left.
TEST_F(LastKitTest, KindOneOpensWhenItsEnemiesAreGone) {
    ASSERT_NE(MakePlayer(0, {0, 0, -2000}), nullptr);
    EnemyGroupCounts[40] = 2;
    Task* s = Shutter(1, 40);
    for (int i = 0; i < 10; ++i) Frame();
    EXPECT_EQ(s->objectWork->action, kShutterClosed);
    EnemyGroupCounts[40] = 0;
    Frame();
    EXPECT_EQ(s->objectWork->action, kShutterUnlocking);
}

// The opening sound (6) and the end sound (7) play only while player 0 is
// within 500 of the shutter.
TEST_F(LastKitTest, SoundsOnlyWithin500OfPlayerZero) {
    struct Case {
        float distance;
        bool heard;
    } const cases[] = {{0.0f, true}, {499.0f, true}, {501.0f, false}, {3000.0f, false}};
    for (const Case& c : cases) {
        ASSERT_NE(MakePlayer(0, {0, c.distance, 0}), nullptr);
        std::memset(SwitchChannelStates, 0, sizeof SwitchChannelStates);
        Task* s = Shutter(0, 2);
        Frame();
        SwitchChannelStates[2] = 1;
        Frame();
        EXPECT_EQ(Channels(kShutterOpenEffect, s), c.heard ? 1 : 0) << c.distance;
        int n = 0;
        while (s->objectWork->action != kShutterOpen && n < 300) {
            Frame();
            ++n;
        }
        EXPECT_EQ(Channels(kShutterEndEffect, s), c.heard ? 1 : 0) << c.distance;
        FreeAllTasks();
        SweepDeferredFree(1);
        StopAllSoundEffects();
        CollisionResetAll();
    }
}

// Kind 3's doorway box in the shutter's frame: y -10..80, |x| < 100, z
// -150..80; a half turn of the facing mirrors it.
TEST_F(LastKitTest, KindThreeDoorwayIsInTheShuttersFrame) {
    Task* player = MakePlayer(0, {0, 0, 0});
    struct Case {
        int32_t facing;
        VxVector at;
        bool in;
    } const cases[] = {
        {0, {0, 0, -140}, true},       {0, {0, 0, -160}, false},     {0, {0, 0, 70}, true},
        {0, {0, 0, 90}, false},        {0, {99, 79, 0}, true},       {0, {101, 0, 0}, false},
        {0, {0, -11, 0}, false},       {0, {0, 81, 0}, false},       {0x8000, {0, 0, 140}, true},
        {0x8000, {0, 0, -140}, false}, {0x8000, {-99, 10, 0}, true},
    };
    for (const Case& c : cases) {
        Task* s = Shutter(3, 0, {1000, 50, 1000}, c.facing);
        player->objectWork->pos = {1000 + c.at.x, 50 + c.at.y, 1000 + c.at.z};
        EXPECT_EQ(ShutterCondition(s), c.in ? 1 : 0) << c.facing << " " << c.at.x << " " << c.at.y << " " << c.at.z;
        FreeTask(s);
    }
}

}  // namespace
