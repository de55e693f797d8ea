// The fox pilot on foot, loaded from generated fox files on generated land:
// what his loader makes and that his destructor leaves nothing; the jump, the
// hovering flight (held, released, landing, its sound), the crash into a wall,
// the escape from being held, the death request; the tail attack with its
// shapes at the tail tips; and the kinds, steps and phases handed to the two
// tail deformers.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "platform/crt.h"
#include "src/sound/adx.h"
#include "src/land/c_colli.h"
#include "src/figure/ferrin/ferrin.h"
#include "src/kernel/game_flow.h"
#include "src/land/land.h"
#include "src/player/player_actions.h"
#include "src/player/player_input.h"
#include "src/player/player_move.h"
#include "src/player/player_physics.h"
#include "src/player/playerload.h"
#include "src/player/playersub.h"
#include "src/sound/sound.h"
#include "support/land_scene.h"
#include "tools/fixture/prs_compress.h"
#include "tools/fixture/sample_ferrin.h"

namespace {

using namespace landtest;

// A floor at y = 0 over x -200..700, z -100..100, and at x = 700 a wall that
// stops runners (0x400000) facing -x.
constexpr float kFerrinWallX = 700.0f;
fixture::LandTableSpec Scene() { return RunToWallScene(kFerrinWallX, 460); }

// The character sound tables 2 and 3: 16 rows each.
const SeEntry kFerrinCharacterRows[16] = {
    {5, 10, 0, 0, 1, 10000},  {5, 10, 0, 0, 2, 10000},  {5, 10, 0, 0, 3, 10000},  {5, 10, 0, 0, 4, 10000},
    {5, 10, 0, 0, 5, 10000},  {5, 10, 0, 0, 6, 10000},  {5, 10, 0, 0, 7, 10000},  {5, 10, 0, 0, 8, 10000},
    {5, 10, 0, 0, 9, 10000},  {5, 10, 0, 0, 10, 10000}, {5, 10, 0, 0, 11, 10000}, {5, 10, 0, 0, 12, 10000},
    {5, 10, 0, 0, 13, 10000}, {5, 10, 0, 0, 14, 10000}, {5, 10, 0, 0, 15, 10000}, {5, 10, 0, 0, 16, 10000}};
const SeTable kFerrinCharacterTable{16, kFerrinCharacterRows};

int FerrinCountTasks(int level, const char* name) {
    int n = 0;
    Task* const head = TaskLevelHeads[level];
    Task* t = head;
    if (t == nullptr) return 0;
    do {
        if (t->name != nullptr && std::string(t->name) == name) ++n;
        t = t->next;
    } while (t != head && t != nullptr);
    return n;
}

class FerrinTest : public LandTestBase {
protected:
    void SetUp() override {
        LandTestBase::SetUp();
        CurrentStage = 10;
        TwoPlayerMode = 0;
        std::memset(AnalogInput, 0, sizeof AnalogInput);
        std::memset(ControlRecords, 0, sizeof ControlRecords);
        std::memset(ActionButtons, 0, sizeof ActionButtons);
        std::memset(StickPushed, 0, sizeof StickPushed);
        PlayerInputEnabled = 1;
        PlayerControlEnabled[0] = 1;
        InitSound();
        SoundEffectTables[2] = SoundEffectTables[3] = &kFerrinCharacterTable;
        SoundListeners[0] = VxVector{0, 0, 0};
        ResetSoundCallRecord();
        SetLastVoiceRequested(-1);
        tree_.WriteData("prs/FERRINTEX.pak", fixture::FerrinSampleTexturePak());
        tree_.WriteData("FERRINMDL.PRS", PrsCompress(fixture::FerrinSampleModelList()));
        tree_.WriteData("FERRINMTN.PRS", PrsCompress(fixture::FerrinSampleMotionList()));
    }
    void TearDown() override {
        FreeAllTasks();
        SweepDeferredFree(1);
        CurrentStage = 0;
        PlayerControlEnabled[0] = 0;
        std::memset(AnalogInput, 0, sizeof AnalogInput);
        std::memset(ControlRecords, 0, sizeof ControlRecords);
        std::memset(ActionButtons, 0, sizeof ActionButtons);
        std::memset(StickPushed, 0, sizeof StickPushed);
        StopAllSoundEffects();
        SoundEffectTables[2] = SoundEffectTables[3] = nullptr;
        ExitSound();
        LandTestBase::TearDown();
    }
    bool Load() {
        task_ = LoadFerrin(0);
        if (task_ == nullptr) return false;
        o_ = task_->objectWork;
        f_ = reinterpret_cast<FerrinWork*>(task_->userWork);
        p_ = &f_->player;
        return true;
    }
    void Step() {
        LandCollectNear(o_->pos.x, o_->pos.y, o_->pos.z, 200.0f);
        task_->exec(task_);
    }
    void Decide() { FerrinActionStep(o_, task_->velocityWork, p_, f_); }
    void Press(bool jumpPressed, bool jumpHeld) {
        ActionButtons[0].aPressed = jumpPressed ? 1 : 0;
        ActionButtons[0].aHeld = jumpHeld ? 1 : 0;
        ControlRecords[0].pressed = jumpPressed ? input_bits::kA : 0;
        ControlRecords[0].held = jumpHeld ? input_bits::kA : 0;
    }
    void Stand(VxVector at = {0.0f, 0.0f, 0.0f}) {
        o_->pos = at;
        o_->action = 0;
        o_->flags = kPlayerFlagOnGround;
        o_->nextAction = 0;
        p_->requestCount = 0;
        p_->offeredAction = 0;
        p_->localSpeed = {0.0f, 0.0f, 0.0f};
        p_->motion.requested = 0;
    }
    void Request(uint8_t code) {
        o_->flags = uint16_t(o_->flags | kPlayerFlagActionRequest);
        o_->nextAction = code;
    }
    Task* Carry(uint8_t kind) {
        Task* task = CreateTaskWithWorks(kTaskWorkObject | kTaskWorkVelocity, 2, EmptyFunction, "Carried");
        if (task == nullptr) return nullptr;
        CollisionShape shape{};
        shape.form = kShapeSphere;
        shape.a = 1.0f;
        CollisionInit(task, &shape, 1, 4);
        task->objectWork->kind = kind;
        task->objectWork->flags = 0x8000;
        p_->carriedObject = task;
        o_->flags = uint16_t(o_->flags | kPlayerFlagCarrying);
        return task;
    }
    static int ChannelsPlaying(int32_t effect) {
        int n = 0;
        for (const SoundChannel& c : SoundChannels)
            if (c.state != 0 && c.effect == effect) ++n;
        return n;
    }

    Task* task_ = nullptr;
    ObjectWork* o_ = nullptr;
    FerrinWork* f_ = nullptr;
    PlayerWork* p_ = nullptr;
};

// One level-1 "FerrinTheFox" task with four class-0 shapes (shape 0 of the
// body radius 3.5), two tail deformers of kind 6 made from model 222 with the
// morph targets 228 and 229; after FreeAllTasks nothing of his stays held.
TEST_F(FerrinTest, LoadMakesTheFoxAndFreeingLeavesNothing) {
    SweepDeferredFree(1);
    const size_t before = GameBlocksHeld();
    ASSERT_TRUE(Load());
    EXPECT_EQ(FerrinCountTasks(1, "FerrinTheFox"), 1);
    EXPECT_EQ(PlayerTasks[0], task_);
    EXPECT_EQ(p_->characterId, 2);
    EXPECT_EQ(p_->kind, 2);
    EXPECT_EQ(o_->character, 2);
    EXPECT_NE(f_->texlist, nullptr);
    EXPECT_NE(f_->modelList, nullptr);
    EXPECT_NE(f_->motionList, nullptr);
    const CollisionRecord* record = o_->collision;
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->collisionClass, 0);
    ASSERT_EQ(record->shapeCount, 4);
    EXPECT_FLOAT_EQ(record->shapes[0].a, 3.5f);
    EXPECT_EQ(record->shapes[0].form, kShapePlayerBody);
    EXPECT_EQ(record->shapes[3].form, kShapeCylinder);
    const int32_t phases[2] = {0x3000, 0xD000};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const VertexDeformer* d = f_->tailParts[i];
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->kind, 6);
        EXPECT_FLOAT_EQ(d->factor, 0.4f);
        EXPECT_EQ(d->phase, phases[i]);
        EXPECT_EQ(d->phaseStep, 0x700);
        EXPECT_EQ(d->source, CharacterModelTable[222].object);
        EXPECT_EQ(d->shapeA, CharacterModelTable[228].object);
        EXPECT_EQ(d->shapeB, CharacterModelTable[229].object);
        ASSERT_NE(d->copy, nullptr);
        EXPECT_EQ(d->copy->flags & 0x2u, 0u);
    }
    EXPECT_NE(f_->tailParts[0]->copy, f_->tailParts[1]->copy);
    FreeAllTasks();
    SweepDeferredFree(1);
    EXPECT_EQ(PlayerTasks[0], nullptr);
    EXPECT_EQ(FerrinCountTasks(1, "FerrinTheFox"), 0);
    EXPECT_EQ(GameBlocksHeld(), before);
}

// A jump leaves at the jump speed 1.66 with voice 1627; a second press in the
// air starts the flight (59, motion 90) at upward speed 0 with voice 1629 and
// the held flight sound.
TEST_F(FerrinTest, JumpThenASecondPressStartsTheFlight) {
    ASSERT_NE(StartScene(Scene()), nullptr);
    ASSERT_TRUE(Load());
    Stand();
    Step();
    // The jump check alone sets the jump speed.
    Press(true, true);
    Decide();
    EXPECT_EQ(o_->action, 6);
    EXPECT_EQ(p_->motion.requested, 65);
    EXPECT_FLOAT_EQ(p_->localSpeed.y, 1.66f);
    EXPECT_EQ(LastVoiceRequested(), 1627);
    // The whole step: the jump, then one air step (gravity 0.08, vertical
    // drag -0.01 of the speed) from the ground.
    Stand();
    SetLastVoiceRequested(-1);
    Step();
    EXPECT_EQ(o_->action, 6);
    EXPECT_EQ(LastVoiceRequested(), 1627);
    const float v1 = 1.66f - 0.08f - 0.01f * 1.66f;
    EXPECT_NEAR(p_->localSpeed.y, v1, 1e-4f);
    EXPECT_NEAR(o_->pos.y, v1, 1e-4f);
    Press(false, true);
    for (int i = 0; i < 6; ++i) Step();
    ASSERT_EQ(o_->action, 6);
    ASSERT_GT(o_->pos.y, 1.0f);
    EXPECT_EQ(ChannelsPlaying(kFerrinFlightSound), 0);
    Press(true, true);
    Step();
    EXPECT_EQ(o_->action, 59);
    EXPECT_EQ(LastVoiceRequested(), 1629);
    EXPECT_FLOAT_EQ(p_->localSpeed.y, 0.0f);
    EXPECT_EQ(ChannelsPlaying(kFerrinFlightSound), 1);
}

// From high up: holding jump keeps the upward speed at 0 and the height; once
// released he sinks by the gravity 0.08, the pull back to -2.0 (0.1 of the
// excess) and the vertical drag -0.01, no faster than the speed where these
// balance; landing ends the flight in the standing motion 1 and stops the
// sound, which was started once.
TEST_F(FerrinTest, HeldFlightHoldsAndReleasedFlightSinksGently) {
    ASSERT_NE(StartScene(Scene()), nullptr);
    ASSERT_TRUE(Load());
    Stand({0.0f, 300.0f, 0.0f});
    o_->ang = {0, 0, 0};
    o_->flags = 0;
    o_->action = 10;
    p_->motion.requested = 15;
    Press(true, true);
    Step();
    ASSERT_EQ(o_->action, 59);
    Press(false, true);
    const float held = o_->pos.y;
    for (int i = 0; i < 20; ++i) {
        Step();
        ASSERT_EQ(o_->action, 59);
        EXPECT_FLOAT_EQ(p_->localSpeed.y, 0.0f) << i;
        EXPECT_NEAR(o_->pos.y, held, 1e-3f) << i;
        // The spinning tail parts' cylinder: 2 behind the heading (Y angle 0:
        // facing +x) and 8.25 up; the body narrowed to 2.25.
        const CollisionShape* shapes = o_->collision->shapes;
        EXPECT_EQ(shapes[3].flags & kShapeDisabled, 0u);
        EXPECT_NEAR(shapes[3].centre.x, o_->pos.x - 2.0f, 1e-4f);
        EXPECT_NEAR(shapes[3].centre.y, o_->pos.y + 8.25f, 1e-4f);
        EXPECT_NEAR(shapes[3].centre.z, o_->pos.z, 1e-4f);
        EXPECT_FLOAT_EQ(shapes[0].a, 2.25f);
    }
    Press(false, false);
    // The reference: v' = v - 0.08 + 0.1 (-2 - v) below -2, - 0.01 v.
    float v = 0.0f, slowest = 0.0f;
    const float balance = -0.28f / 0.11f;
    int steps = 0;
    while (o_->action == 59 && steps < 1000) {
        const float h = o_->pos.y;
        float a = -0.08f;
        if (v < -2.0f) a += (-2.0f - v) * 0.1f;
        a += -0.01f * v;
        Step();
        ++steps;
        if (h > 60.0f) {
            v += a;
            ASSERT_NEAR(p_->localSpeed.y, v, 1e-3f) << "step " << steps;
        }
        slowest = std::fmin(slowest, p_->localSpeed.y);
        if (o_->action == 59) {
            EXPECT_EQ(ChannelsPlaying(kFerrinFlightSound), 1);
        }
    }
    EXPECT_LT(slowest, -2.0f);
    EXPECT_GE(slowest, balance - 1e-3f);
    EXPECT_NE(o_->action, 59);
    EXPECT_TRUE(o_->action == 12 || o_->action == 1 || (o_->action == 0 && p_->motion.requested == 1))
        << int(o_->action) << " " << p_->motion.requested;
    EXPECT_EQ(ChannelsPlaying(kFerrinFlightSound), 0);
    EXPECT_EQ(SoundCallCount("HoldSoundEffectAt"), 1);
    EXPECT_NE(o_->collision->shapes[3].flags & kShapeDisabled, 0u);
    EXPECT_FLOAT_EQ(o_->collision->shapes[0].a, 4.0f);
}

// Running head-on into the wall that stops runners at 5 (at or above 3.7):
// action 16 with motion 24, voice 1675, six "CrashStar" tasks, the speeds
// turned back at -0.3 times; at 2 he is only stopped.
TEST_F(FerrinTest, CrashIntoAWallTurnsTheSpeedBack) {
    ASSERT_NE(StartScene(Scene()), nullptr);
    struct Case {
        float speed;
        bool crash;
    };
    for (const Case c : {Case{5.0f, true}, Case{2.0f, false}}) {
        SCOPED_TRACE(c.speed);
        ASSERT_TRUE(Load());
        Stand({kFerrinWallX - 6.0f, 0.0f, 0.0f});
        o_->ang = {0, 0, 0};  // facing +x
        o_->action = 1;
        AnalogInput[0] = {0, 1.0f};
        p_->localSpeed.x = c.speed;
        SetLastVoiceRequested(-1);
        Step();
        if (c.crash) {
            EXPECT_EQ(o_->action, 16);
            EXPECT_EQ(p_->motion.requested, 24);
            EXPECT_EQ(LastVoiceRequested(), 1675);
            EXPECT_EQ(FerrinCountTasks(3, "CrashStar"), 6);
            EXPECT_NEAR(p_->localSpeed.x, -0.3f * c.speed, 0.3f * 0.1f);
            EXPECT_LT(p_->localSpeed.x, 0.0f);
        } else {
            EXPECT_NE(o_->action, 16);
            EXPECT_EQ(FerrinCountTasks(3, "CrashStar"), 0);
            EXPECT_NE(LastVoiceRequested(), 1675);
        }
        FreeAllTasks();
        SweepDeferredFree(1);
        AnalogInput[0] = {};
    }
}

// Held by request 22 (action 38, motion 55, escape timer 180): each flick or
// press takes 20 off, so the ninth frees him and the eighth does not.
TEST_F(FerrinTest, HeldFastHeEscapesOnTheNinthPress) {
    ASSERT_TRUE(Load());
    Stand();
    Request(22);
    Decide();
    EXPECT_EQ(o_->action, 38);
    EXPECT_EQ(p_->motion.requested, 55);
    EXPECT_EQ(f_->escapeTimer, 180);
    o_->flags = uint16_t(o_->flags & ~kPlayerFlagActionRequest);
    o_->nextAction = 0;
    Decide();
    EXPECT_EQ(f_->escapeTimer, 180);
    for (int press = 1; press <= 9; ++press) {
        SCOPED_TRACE(press);
        // Alternately a stick flick and a button of the escape mask.
        if (press % 2 != 0) StickPushed[0] = 1;
        else ControlRecords[0].pressed = 0x10000u;
        Decide();
        StickPushed[0] = 0;
        ControlRecords[0].pressed = 0;
        EXPECT_EQ(f_->escapeTimer, 180 - 20 * press);
        EXPECT_EQ(o_->action, press < 9 ? 38 : 0);
    }
}

// The death request (37): action 57 with motion 59; on foot voice 1677, while
// carrying the object is dropped and no voice plays.
TEST_F(FerrinTest, DeathRequestDropsTheCarriedObjectSilently) {
    ASSERT_TRUE(Load());
    for (bool carrying : {false, true}) {
        SCOPED_TRACE(carrying);
        Stand();
        o_->action = carrying ? 21 : 0;
        Task* carried = carrying ? Carry(10) : nullptr;
        SetLastVoiceRequested(-1);
        Request(37);
        Decide();
        EXPECT_EQ(o_->action, 57);
        EXPECT_EQ(p_->motion.requested, 59);
        EXPECT_EQ(LastVoiceRequested(), carrying ? -1 : 1677);
        EXPECT_EQ(p_->carriedObject, nullptr);
        EXPECT_EQ(o_->flags & kPlayerFlagCarrying, 0);
        if (carried != nullptr) {
            EXPECT_EQ(carried->objectWork->flags & 0x8000, 0);
        }
    }
}

// Requests with flags of their own: 17 during the attack at more than the run
// speed runs on (action 1, motion 8) keeping 0x2000; 30 takes the flight pose
// (61, 93) clearing 0x100, setting 0x400 and keeping 0x2000; 29 starts the
// flight at upward speed 0; 26 takes the offered object (its 0x8000 set, the
// fox's 0x2508 cleared, 0x800 set); 24 is the crash (16, 24) with six stars.
TEST_F(FerrinTest, RequestsSetTheirActionsAndFlags) {
    ASSERT_TRUE(Load());
    struct Case {
        uint8_t request, from;
        float speed;
        uint8_t action;
        int16_t motion;
        uint16_t setBits, clearBits;
        int32_t voice;
    };
    const Case cases[] = {
        {17, 60, 1.5f, 1, 8, 0x2000, 0x0500, -1},    {30, 0, 0.0f, 61, 93, 0x2400, 0x0100, -1},
        {29, 6, 0.0f, 59, 90, 0x0000, 0x2500, 1629}, {26, 0, 0.0f, 21, 35, 0x0800, 0x2508, -1},
        {24, 1, 0.0f, 16, 24, 0x0000, 0x2500, 1675},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.request));
        Stand();
        o_->action = c.from;
        p_->localSpeed = {c.speed, 1.0f, 0.0f};
        o_->flags = uint16_t(kPlayerFlagOnGround | 0x2508);
        Task* offered = nullptr;
        if (c.request == 26) {
            offered = CreateTaskWithWorks(kTaskWorkObject, 2, EmptyFunction, "Offered");
            ASSERT_NE(offered, nullptr);
            p_->eventObject = offered;
        }
        SetLastVoiceRequested(-1);
        Request(c.request);
        EXPECT_EQ(FerrinRequestedAction(o_, task_->velocityWork, p_, f_), 1);
        EXPECT_EQ(o_->action, c.action);
        EXPECT_EQ(p_->motion.requested, c.motion);
        EXPECT_EQ(o_->flags & c.setBits, c.setBits) << std::hex << o_->flags;
        EXPECT_EQ(o_->flags & c.clearBits, 0) << std::hex << o_->flags;
        EXPECT_EQ(LastVoiceRequested(), c.voice);
        if (c.request == 29) {
            EXPECT_EQ(p_->localSpeed.y, 0.0f);
        }
        if (c.request == 24) {
            EXPECT_EQ(FerrinCountTasks(3, "CrashStar"), 6);
        }
        if (offered != nullptr) {
            EXPECT_EQ(p_->carriedObject, offered);
            EXPECT_EQ(p_->eventObject, nullptr);
            EXPECT_NE(offered->objectWork->flags & 0x8000, 0);
            p_->carriedObject = nullptr;
            FreeTask(offered);
        }
    }
    // Outside 1-37 or without the request flag nothing happens.
    Stand();
    Request(38);
    EXPECT_EQ(FerrinRequestedAction(o_, task_->velocityWork, p_, f_), 0);
    o_->flags = kPlayerFlagOnGround;
    o_->nextAction = 24;
    EXPECT_EQ(FerrinRequestedAction(o_, task_->velocityWork, p_, f_), 0);
    EXPECT_EQ(o_->action, 0);
}

// The tail attack chosen from the ring (60): action 60 with motion 94, shapes
// 1 and 2 enabled at the tail tips, (0, 3, +-6) turned by the share of the
// motion run (frame / 24 of a turn, heading 0x8000: no body turn); it ends in
// action 0 in the step the motion hands back row 0.
TEST_F(FerrinTest, TailAttackPutsShapesAtTheTipsAndEndsWithTheMotion) {
    ASSERT_NE(StartScene(Scene()), nullptr);
    ASSERT_TRUE(Load());
    Stand({10.0f, 0.0f, 5.0f});
    o_->ang = {0, 0x8000, 0};
    Step();
    p_->offeredAction = 60;
    ActionButtons[0].actionPressed = 1;
    Step();
    ActionButtons[0].actionPressed = 0;
    ASSERT_EQ(o_->action, 60);
    EXPECT_EQ(LastVoiceRequested(), 1733);
    int steps = 0;
    bool sawShapes = false;
    while (o_->action == 60 && steps < 200) {
        const CollisionShape* s = o_->collision->shapes;
        EXPECT_EQ(s[1].flags & kShapeDisabled, 0u);
        EXPECT_EQ(s[2].flags & kShapeDisabled, 0u);
        EXPECT_NE(s[3].flags & kShapeDisabled, 0u);
        const double turn = double(p_->motion.frame) / 24.0 * 2.0 * 3.14159265358979;
        const VxVector& a = s[1].centre;
        const VxVector& b = s[2].centre;
        EXPECT_NEAR(a.y, o_->pos.y + 3.0f, 1e-3f);
        EXPECT_NEAR(b.y, o_->pos.y + 3.0f, 1e-3f);
        EXPECT_NEAR(a.z - o_->pos.z, 6.0 * std::cos(turn), 2e-3);
        EXPECT_NEAR(std::fabs(a.x - o_->pos.x), std::fabs(6.0 * std::sin(turn)), 2e-3);
        EXPECT_NEAR(a.x - o_->pos.x, -(b.x - o_->pos.x), 1e-3f);
        EXPECT_NEAR(a.z - o_->pos.z, -(b.z - o_->pos.z), 1e-3f);
        sawShapes = true;
        const int16_t requested = p_->motion.requested;
        Step();
        ++steps;
        if (o_->action != 60) {
            EXPECT_EQ(o_->action, 0);
            EXPECT_EQ(p_->motion.requested, 0);
        } else {
            EXPECT_EQ(requested, 94);
        }
    }
    EXPECT_TRUE(sawShapes);
    // Frame step 0.5 over 24 frames: the motion runs at least 46 steps.
    EXPECT_GE(steps, 46);
    EXPECT_LT(steps, 200);
    const CollisionShape* s = o_->collision->shapes;
    EXPECT_NE(s[1].flags & kShapeDisabled, 0u);
    EXPECT_NE(s[2].flags & kShapeDisabled, 0u);
}

// The contextual check: standing with nothing selected the placeholder 3 runs
// nothing; running, the ring's first entry 60 starts the attack except on
// stage 90.
TEST_F(FerrinTest, TailAttackIsNotTheDefaultOnTheGardenStage) {
    ASSERT_TRUE(Load());
    struct Case {
        int16_t stage;
        uint8_t action;
        int8_t selected;
        bool attack;
    };
    const Case cases[] = {{10, 0, 0, false}, {10, 0, 60, true}, {10, 1, 0, true}, {90, 1, 0, false}, {90, 0, 60, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.stage << " " << int(c.action) << " " << int(c.selected));
        CurrentStage = c.stage;
        Stand();
        o_->action = c.action;
        p_->offeredAction = c.selected;
        AnalogInput[0] = {0, c.action == 1 ? 1.0f : 0.0f};
        ActionButtons[0].actionPressed = 1;
        Decide();
        ActionButtons[0].actionPressed = 0;
        EXPECT_EQ(o_->action == 60, c.attack);
        if (c.attack) {
            EXPECT_EQ(p_->motion.requested, 94);
        }
    }
    AnalogInput[0] = {};
}

// The tail kinds: faster than the run speed 1.39 in action 1 both spin (8);
// the attack sweeps (9); slowing down both settle (12) and go back to 6 only in
// the first update that starts with the spin angle at 0.
TEST_F(FerrinTest, TailPairSpinsSettlesAndReturnsOnlyAtSpinAngleZero) {
    ASSERT_TRUE(Load());
    Stand();
    VertexDeformer* const* t = f_->tailParts;
    o_->action = 1;
    p_->localSpeed.x = 1.39f;
    FerrinTailUpdate(o_, p_, f_);
    EXPECT_NE(t[0]->kind, 8);
    p_->localSpeed.x = 1.4f;
    for (int i = 0; i < 5; ++i) FerrinTailUpdate(o_, p_, f_);
    EXPECT_EQ(t[0]->kind, 8);
    EXPECT_EQ(t[1]->kind, 8);
    // Five spin updates: the step rises 0x80 a frame and adds up.
    EXPECT_EQ(f_->tailSpinStep, 5 * 0x80);
    EXPECT_EQ(f_->tailSpinAngle, (1 + 2 + 3 + 4 + 5) * 0x80);
    o_->action = 60;
    FerrinTailUpdate(o_, p_, f_);
    EXPECT_EQ(t[0]->kind, 9);
    EXPECT_EQ(t[1]->kind, 9);
    EXPECT_EQ(f_->tailSpinStep, 5 * 0x80);
    o_->action = 1;
    p_->localSpeed.x = 1.0f;
    int updates = 0;
    bool returned = false;
    while (updates < 64 && !returned) {
        const int32_t angleBefore = f_->tailSpinAngle;
        const bool wasSettling = t[1]->kind == 12;
        FerrinTailUpdate(o_, p_, f_);
        ++updates;
        if (updates == 1) {
            EXPECT_EQ(t[0]->kind, 12);
            EXPECT_EQ(t[1]->kind, 12);
            EXPECT_EQ(t[0]->motion[0], 0.0f);
            continue;
        }
        if (wasSettling && angleBefore == 0) {
            EXPECT_EQ(t[0]->kind, 6);
            EXPECT_EQ(t[1]->kind, 6);
            EXPECT_EQ(t[0]->phaseStep, 0);
            returned = true;
        } else {
            ASSERT_EQ(t[0]->kind, 12) << updates;
            ASSERT_EQ(t[1]->kind, 12) << updates;
        }
    }
    EXPECT_TRUE(returned);
    EXPECT_GT(updates, 2);
}

// Standing still the phase steps are drawn as 448 + r x 128 / 32768; the
// second tail's step is cut to 0.98 of itself (truncated) while the phases lie
// within 0x6000, and each phase advances by its step.
TEST_F(FerrinTest, StandingTheSecondTailSlowsWhileThePhasesAreClose) {
    ASSERT_TRUE(Load());
    Stand();
    VertexDeformer* const* t = f_->tailParts;
    FerrinTailUpdate(o_, p_, f_);  // the pair takes the ground kind
    struct Case {
        int32_t phase0, phase1;
        bool cut;
    };
    const Case cases[] = {{0x1000, 0x2000, true}, {0x0000, 0x9000, false}, {0xF000, 0x4000, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.phase0 << " " << c.phase1);
        t[0]->phase = c.phase0;
        t[1]->phase = c.phase1;
        crt::srand(77);
        const int32_t r0 = crt::rand(), r1 = crt::rand();
        crt::srand(77);
        FerrinTailUpdate(o_, p_, f_);
        const int32_t step0 = 448 + r0 * 128 / 32768;
        int32_t step1 = 448 + r1 * 128 / 32768;
        const int32_t moved0 = c.phase0 + step0;
        const int32_t apart = int16_t(moved0 - c.phase1);
        ASSERT_EQ(std::abs(apart) < 0x6000, c.cut);
        if (c.cut) step1 = int32_t(float(step1) * 0.98f);
        EXPECT_EQ(t[0]->phaseStep, step0);
        EXPECT_EQ(t[1]->phaseStep, step1);
        EXPECT_EQ(t[0]->phase, moved0);
        EXPECT_EQ(t[1]->phase, c.phase1 + step1);
        EXPECT_NEAR(t[1]->motion[1], -0.08f * std::sin(float(c.phase1 + step1) * 2.0f * 3.1415927f / 65536.0f), 1e-3f);
        EXPECT_EQ(t[0]->kind, 7);
    }
}

}  // namespace
