// The small props of stages 5 and 6: the rows' models, pulses, rotation flags
// and shapes in each stage; a treasure hunter's strike on a stage-5 prop (the
// sway, the pad's shake, the effect and the cool-down), seen in the
// records, the sound channels, the pad's motors and the pixels; the pulses;
// grass that never enters a collision list; stage 6's turning order; props
// placed out of range that free themselves undrawn.
#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/crt.h"
#include "port/vx_math.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/memory.h"
#include "src/kernel/task.h"
#include "src/kernel/world_freeze.h"
#include "src/land/c_colli.h"
#include "src/object/set.h"
#include "src/player/player.h"
#include "src/player/playerload.h"
#include "src/sound/sound.h"
#include "src/stagecommon/props.h"
#include "src/stagecommon/static_model.h"
#include "tests/support/placed_object_scene.h"
#include "tests/support/rumble_pad.h"

namespace {

constexpr float kPrPi = 3.14159265358979f;
constexpr int32_t kPrEffect = 0x100A;  // the strike's effect (table 1, row 10)

// Plain rows for the effect table the strike's effect is in (cue-sheet slot 0,
// priority 10, cue 1), so that the effect takes a channel.
SeEntry gPrRows[32] = {};
SeTable gPrTable = {32, gPrRows};

class PropsTest : public placedtest::PlacedObjectScene {
protected:
    PropsTest() : PlacedObjectScene(4, "TestHunter") {}
    // Stage 5 in a one-player game, the sound ready with the plain effect
    // rows in table 1.
    void SetUpWorld() override {
        savedStage_ = CurrentStage;
        CurrentStage = 5;
        TwoPlayerMode = 0;
        DemoMode = 0;
        InitSound();
        for (SeEntry& e : gPrRows) e = SeEntry{0, 10, 0, 0, 1, 0};
        savedTable_ = SoundEffectTables[1];
        SoundEffectTables[1] = &gPrTable;
        SoundReady = 1;
        SoundOffFlag = 0;
        SoundPauseFlag = 0;
        ResetSoundCallRecord();
    }
    void TearDownWorld() override {
        StopAllSoundEffects();
        SoundEffectTables[1] = savedTable_;
        ExitSound();
        CurrentStage = savedStage_;
    }
    // The collision pass's report of a stronger shape hitting the prop: its
    // first hit names the partner, and the ObjectWork's hit flag is set.
    static void PrStrike(Task* prop, Task* partner) {
        CollisionRecord* r = prop->objectWork->collision;
        ASSERT_NE(r, nullptr);
        CollisionResetHits(prop);
        r->hits[0].ownShape = 0;
        r->hits[0].partnerShape = 0;
        r->hits[0].flags = 0;
        r->hits[0].partner = partner;
        r->hitCount = 1;
        prop->objectWork->flags = static_cast<uint16_t>(prop->objectWork->flags | 0x4);
    }
    static int PrPlaying(int32_t effect) {
        int n = 0;
        for (const SoundChannel& c : SoundChannels)
            if ((c.state & kChannelUsed) != 0 && c.effect == effect) ++n;
        return n;
    }

    int16_t savedStage_ = 0;
    const SeTable* savedTable_ = nullptr;
};

struct PrShape {
    uint8_t form;
    VxVector centre;
    float a, b, c;
    uint8_t strength;
    uint32_t flags;
    int32_t angleZ;
};

void PrExpectShapes(const CollisionRecord* r, int count, const PrShape* want) {
    if (count == 0) {
        EXPECT_EQ(r, nullptr);
        return;
    }
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->collisionClass, 4);
    ASSERT_EQ(r->shapeCount, count);
    for (int i = 0; i < count; ++i) {
        const CollisionShape& s = r->shapes[i];
        const PrShape& w = want[i];
        EXPECT_EQ(s.kind, 0) << i;
        EXPECT_EQ(s.form, w.form) << i;
        EXPECT_EQ(s.classMask, 0x77) << i;
        EXPECT_EQ(s.strength, w.strength) << i;
        EXPECT_EQ(s.flags, w.flags) << i;
        EXPECT_EQ(s.centre.x, w.centre.x) << i;
        EXPECT_EQ(s.centre.y, w.centre.y) << i;
        EXPECT_EQ(s.centre.z, w.centre.z) << i;
        EXPECT_EQ(s.a, w.a) << i;
        EXPECT_EQ(s.b, w.b) << i;
        EXPECT_EQ(s.c, w.c) << i;
        EXPECT_EQ(s.angleX, 0) << i;
        EXPECT_EQ(s.angleY, 0) << i;
        EXPECT_EQ(s.angleZ, w.angleZ) << i;
    }
}

// ---- The rows ----

TEST_F(PropsTest, StageFiveRowsTakeTheirModelPulseAndSharedShapes) {
    constexpr uint32_t kWall = 0x780000;
    struct Case {
        const char* row;
        TaskCallback load;
        int32_t model;
        uint8_t pulse;
        uint8_t rotation;
        int count;
        PrShape shapes[2];
    } const cases[] = {
        {"TIM",
         &PropLoadTim,
         0,
         0,
         0,
         2,
         {{kShapeCapsule, {-20, 13, 0}, 7, 19, 0, 0, 0, 0},
          {kShapeTiltedCylinder, {-9, 0, -1}, 7, 9, 0, 0, 0, 0x4000}}},
        {"KUSA", &PropLoadKusa, 1, 0, 3, 0, {}},
        {"KAKASI", &PropLoadKakasi, 2, 0, 0, 1, {{kShapeBox, {0, 7, 0}, 8, 7, 0, 0, kWall, 0}}},
        {"FENCES",
         &PropLoadFences,
         3,
         0,
         0,
         2,
         {{kShapeBox, {0, 9, 0}, 15, 9, 0.5f, 0, kWall, 0}, {kShapeTiltedCylinder, {0, 18, 0}, 3, 15, 1, 0, kWall, 0}}},
        {"FENCE",
         &PropLoadFence,
         4,
         0,
         0,
         2,
         {{kShapeBox, {0, 14, 0}, 17, 14, 0.5f, 0, kWall, 0},
          {kShapeTiltedCylinder, {0, 28, 0}, 3, 17, 1, 0, kWall, 0}}},
        {"WOODEAD", &PropLoadWoodead, 5, 2, 0, 1, {{kShapeCapsule, {2, 23, 0}, 10, 25, 0, 0, kWall, 0}}},
        {"PPK_SM", &PropLoadPpkSm, 6, 1, 0, 1, {{kShapeSphere, {0, 7, 0}, 7.5f, 0, 0, 0x24, 0x380400, 0}}},
        {"PPK_BG", &PropLoadPpkBg, 7, 1, 0, 1, {{kShapeSphere, {0, 6, 0}, 13, 0, 0, 0x20, 0x380400, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        Task* a = Load(c.load, c.row);
        Task* b = Load(c.load, c.row, {30, 0, 0});
        ASSERT_NE(a, nullptr);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(a->exec, &SwayPropExec);
        EXPECT_EQ(a->display, &SwayPropDisplay);
        EXPECT_EQ(a->destructor, &PropDestructor);
        EXPECT_EQ(PropModelIndex(a), c.model);
        EXPECT_EQ(a->objectWork->action, c.pulse);
        EXPECT_EQ(a->objectWork->nextAction, c.rotation);
        EXPECT_EQ(a->objectWork->character, 0);
        PrExpectShapes(a->objectWork->collision, c.count, c.shapes);
        if (c.count > 0) {
            // One static array serves every prop of the kind.
            EXPECT_EQ(a->objectWork->collision->shapes, b->objectWork->collision->shapes);
            EXPECT_EQ(a->objectWork->collision->flags & kCollisionOwnsShapes, 0);
        }
        FreeTask(a);
        FreeTask(b);
    }
}

TEST_F(PropsTest, StageSixRowsCopyTheirShapesAndUseTheSharedExec) {
    CurrentStage = 6;
    const PrShape tim[2] = {{kShapeCapsule, {-20, 13, 0}, 7, 19, 0, 0, 0, 0},
                            {kShapeTiltedCylinder, {-9, 0, -1}, 7, 9, 0, 0, 0, 0x4000}};
    struct Case {
        const char* row;
        TaskCallback load;
        uint8_t rotation;
        int count;
        PrShape shapes[2];
    } const cases[] = {
        {"RCROSS",
         &PropLoadRcross,
         3,
         2,
         {{kShapeCapsule, {0, 18, 0}, 9, 18, 0, 0, 0, 0},
          {kShapeCapsule, {16.5f, 4.5f, 0}, 6, 12.5f, 0, 0, 0, 0x4000}}},
        {"TIM", &PropLoadTim, 0, 2, {tim[0], tim[1]}},
        {"TIMF", &PropLoadTimF, 0, 2, {tim[0], tim[1]}},
        {"KUSA", &PropLoadKusa, 3, 0, {}},
        {"KAKASI", &PropLoadKakasi, 0, 1, {{kShapeCapsule, {0, 7, 0}, 8, 7, 0, 0, 0, 0}}},
        {"FENCE", &PropLoadFence, 0, 1, {{kShapeBox, {0, 10, 0}, 17, 12.5f, 1, 0, 0, 0}}},
        {"WOODEAD", &PropLoadWoodead, 0, 1, {{kShapeCapsule, {2, 23, 0}, 10, 25, 0, 0, 0, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        Task* a = Load(c.load, c.row);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->exec, &StaticModelExec);
        EXPECT_EQ(a->display, &PlainPropDisplay);
        EXPECT_EQ(a->destructor, &StaticModelDestructor);
        EXPECT_EQ(a->objectWork->action, 0);  // no pulse in stage 6
        EXPECT_EQ(a->objectWork->nextAction, c.rotation);
        PrExpectShapes(a->objectWork->collision, c.count, c.shapes);
        if (c.count > 0) {
            EXPECT_NE(a->objectWork->collision->flags & kCollisionOwnsShapes, 0);
        }
        FreeTask(a);
    }
}

// ---- Grass ----

// "KUSA" has no collision in either stage: a player standing in it is never
// touched, and a hit flag left on it changes nothing.
TEST_F(PropsTest, GrassNeverEntersACollisionList) {
    for (int16_t stage : {5, 6}) {
        SCOPED_TRACE(stage);
        CurrentStage = stage;
        Task* kusa = Load(&PropLoadKusa, "KUSA");
        Task* fence = Load(&PropLoadKakasi, "KAKASI", {200, 0, 0});
        ASSERT_NE(kusa, nullptr);
        ASSERT_NE(fence, nullptr);
        EXPECT_EQ(kusa->objectWork->collision, nullptr);
        kusa->objectWork->flags = static_cast<uint16_t>(kusa->objectWork->flags | 0x4);
        for (VxVector at : {VxVector{0, 3, 0}, VxVector{200, 3, 0}}) {
            PlayerObjectWorks[0]->pos = at;
            for (int frame = 0; frame < 5; ++frame) {
                ExecTaskLevel(2);
                CollisionRegister(player_);
                CollisionPass();
            }
            // The scarecrow beside it (the control) is felt; the grass is not.
            EXPECT_EQ(CollisionGetHitCount(player_) > 0, at.x > 100.0f) << at.x;
        }
        EXPECT_EQ(kusa->objectWork->collision, nullptr);
        EXPECT_EQ(PropSwayOffset(kusa), 0.0f);
        FreeTask(kusa);
        FreeTask(fence);
        SweepDeferredFree(0);
    }
}

// ---- The strike ----

// The first frame of a strike: the speed 0.07 is added to the offset, then the
// spring runs (speed x 0.96 - offset x 0.22).
TEST_F(PropsTest, OnlyATreasureHunterInActions71To76MakesAPropSway) {
    struct Case {
        int8_t character;
        uint8_t action;
        bool sways;
    } const cases[] = {
        {4, 71, true},  {5, 76, true},  {4, 74, true},  {5, 73, true},  {4, 70, false},
        {5, 77, false}, {0, 71, false}, {3, 72, false}, {6, 75, false},
    };
    const float offset = 0.07f;
    const float speed = 0.07f * 0.96f - offset * 0.22f;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "character " << int(c.character) << " action " << int(c.action));
        StopAllSoundEffects();
        ResetSoundCallRecord();
        PlayerWorks[0]->characterId = c.character;
        PlayerObjectWorks[0]->action = c.action;
        Task* prop = Load(&PropLoadPpkSm, "PPK_SM");
        ASSERT_NE(prop, nullptr);
        PrStrike(prop, player_);
        prop->exec(prop);
        EXPECT_EQ(prop->objectWork->flags & 0x4, 0);  // the flag is spent either way
        if (c.sways) {
            EXPECT_FLOAT_EQ(PropSwayOffset(prop), offset);
            EXPECT_FLOAT_EQ(PropSwaySpeed(prop), speed);
            EXPECT_EQ(prop->objectWork->character, 30);
        } else {
            EXPECT_EQ(PropSwayOffset(prop), 0.0f);
            EXPECT_EQ(PropSwaySpeed(prop), 0.0f);
            EXPECT_EQ(prop->objectWork->character, 0);
        }
        EXPECT_EQ(SoundCallCount("Vibrate"), c.sways ? 1 : 0);
        EXPECT_EQ(PrPlaying(kPrEffect), c.sways ? 1 : 0);
        FreeTask(prop);
    }
}

// Every strike renews the 30-frame cool-down; only a strike that finds it run
// out sways, shakes and sounds again.
TEST_F(PropsTest, StrikesWithinTheCoolDownOnlyRenewIt) {
    struct Case {
        std::vector<int> strikes;
        int reactions;
    } const cases[] = {
        {{0}, 1},         {{0, 30}, 1},     {{0, 31}, 2},         {{0, 10, 20, 35}, 1},
        {{0, 29, 59}, 1}, {{0, 29, 60}, 2}, {{0, 31, 62, 93}, 4}, {{5, 6, 7, 8}, 1},
    };
    PlayerWorks[0]->characterId = 5;
    PlayerObjectWorks[0]->action = 72;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.strikes));
        StopAllSoundEffects();
        ResetSoundCallRecord();
        Task* prop = Load(&PropLoadPpkBg, "PPK_BG");
        ASSERT_NE(prop, nullptr);
        int plays = 0;
        size_t next = 0;
        for (int frame = 0; frame <= c.strikes.back(); ++frame) {
            const bool strike = next < c.strikes.size() && c.strikes[next] == frame;
            if (strike) {
                ++next;
                PrStrike(prop, player_);
            }
            StopAllSoundEffects();
            prop->exec(prop);
            if (PrPlaying(kPrEffect) > 0) ++plays;
        }
        EXPECT_EQ(SoundCallCount("Vibrate"), c.reactions);
        EXPECT_EQ(plays, c.reactions);
        EXPECT_EQ(prop->objectWork->character, 30);  // the last strike renewed it
        FreeTask(prop);
    }
}

// The player number comes from the partner: a player's child counts as that
// player; an object of kind 5 names its own number, and one that is no player
// (here 7) is ignored.
TEST_F(PropsTest, StrikesCountOnlyForPlayersZeroAndOne) {
    Task* second = LoadTestCharacter(1, 5, "TestHunter2");
    ASSERT_NE(second, nullptr);
    PlayerObjectWorks[1]->pos = {0, 0, 0};
    PlayerObjectWorks[1]->action = 75;
    PlayerObjectWorks[0]->action = 0;  // player 0 stands idle
    static const CollisionShape kBody = {0, kShapeSphere, 0x70, 0, 0, {0, 0, 0}, 3, 0, 0, 0, 0, 0};
    Task* child = CreateChildTask(kTaskWorkObject, &EmptyFunction, second);
    ASSERT_NE(child, nullptr);
    CollisionInit(child, &kBody, 1, 0);
    Task* stranger = CreateTaskWithWorks(kTaskWorkObject, 2, &EmptyFunction, "stranger");
    ASSERT_NE(stranger, nullptr);
    stranger->objectWork->kind = 5;
    stranger->objectWork->nextAction = 7;
    CollisionInit(stranger, &kBody, 1, 0);
    struct Case {
        const char* what;
        Task* partner;
        bool sways;
    } const cases[] = {{"player 1's child", child, true}, {"an object naming player 7", stranger, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ResetSoundCallRecord();
        Task* prop = Load(&PropLoadWoodead, "WOODEAD");
        ASSERT_NE(prop, nullptr);
        PrStrike(prop, c.partner);
        prop->exec(prop);
        EXPECT_EQ(PropSwayOffset(prop) > 0.0f, c.sways);
        EXPECT_EQ(SoundCallCount("Vibrate"), c.sways ? 1 : 0);
        FreeTask(prop);
    }
    FreeTask(stranger);
}

// The sway after a strike: offset += speed, then speed = speed x 0.96 -
// offset x 0.22, frame by frame, the cool-down counting down meanwhile.
TEST_F(PropsTest, TheSwayIsADampedSpring) {
    PlayerObjectWorks[0]->action = 71;
    Task* prop = Load(&PropLoadKakasi, "KAKASI");
    ASSERT_NE(prop, nullptr);
    PrStrike(prop, player_);
    float speed = 0.07f, offset = 0.0f, highest = 0.0f;
    for (int frame = 0; frame < 120; ++frame) {
        prop->exec(prop);
        offset += speed;
        speed = speed * 0.96f - offset * 0.22f;
        highest = std::fmax(highest, offset);
        ASSERT_FLOAT_EQ(PropSwayOffset(prop), offset) << frame;
        ASSERT_FLOAT_EQ(PropSwaySpeed(prop), speed) << frame;
        EXPECT_EQ(prop->objectWork->character, frame < 30 ? 30 - frame : 0) << frame;
    }
    // It swings out, back and dies away.
    EXPECT_GT(highest, 0.1f);
    EXPECT_LT(std::fabs(PropSwayOffset(prop)), 0.02f);
    FreeTask(prop);
}

// The shake reaches the pad: value 50 on the low motor, strength 4 on the high
// one, in the pads' scale (59 and 7 full speed, doubled into SDL's range).
class PropsRumbleTest : public PropsTest {
protected:
    void SetUp() override {
        PropsTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(sdltest::AttachRumblePad(&rumble_, &index_));
        TwoPlayerMode = 0;
        SoundPauseFlag = 0;
    }
    void TearDown() override {
        sdltest::DetachRumblePad(index_);
        PropsTest::TearDown();
    }
    sdltest::RumbleLog rumble_;
    int index_ = -1;
};

TEST_F(PropsRumbleTest, AStrikeShakesTheHuntersPadWithValue50Strength4) {
    PlayerObjectWorks[0]->action = 73;
    Task* prop = Load(&PropLoadFence, "FENCE");
    ASSERT_NE(prop, nullptr);
    const int before = rumble_.calls;
    PrStrike(prop, player_);
    prop->exec(prop);
    EXPECT_EQ(rumble_.calls, before + 1);
    EXPECT_EQ(rumble_.low, static_cast<Uint16>(2 * (50 * 32767 / 59)));
    EXPECT_EQ(rumble_.high, static_cast<Uint16>(2 * (4 * 32767 / 7)));
    EXPECT_GT(VibrationFramesLeft(0), 0);
    // Struck again at once: no second shake.
    PrStrike(prop, player_);
    prop->exec(prop);
    EXPECT_EQ(rumble_.calls, before + 1);
    FreeTask(prop);
}

// ---- The pulses ----

TEST_F(PropsTest, PulsesScaleByTheirFormulasWithTheSway) {
    struct Case {
        uint8_t kind;
        uint32_t t;
        float w;
        bool applies;
        VxVector want;
    } const cases[] = {
        {0, 0, 0.1f, false, {1, 1, 1}},
        {1, 0, 0.1f, true, {1.1f, 0.95f, 1.1f}},
        {1, 64, 0.0f, true, {1.02f, 0.96f, 1.02f}},   // 64 x 768 = 0xC000: s = -1
        {1, 320, 0.0f, true, {1.02f, 0.96f, 1.02f}},  // three fruit periods (256 frames) later
        {2, 16, 0.0f, true, {0.95f, 1.05f, 1.0f}},    // 16 x 1024 = 0x4000: s = 1
        {2, 16, 0.1f, true, {1.05f, 1.0f, 1.1f}},
        {2, 80, 0.0f, true, {0.95f, 1.05f, 1.0f}},  // a tree period (64 frames) later
        {2, 48, -0.1f, true, {0.95f, 1.0f, 0.9f}},  // s = -1
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << int(c.kind) << " t " << c.t << " w " << c.w);
        VxVector v{};
        EXPECT_EQ(SwayPropPulseScale(c.kind, c.t, c.w, &v), c.applies);
        EXPECT_NEAR(v.x, c.want.x, 1e-4f);
        EXPECT_NEAR(v.y, c.want.y, 1e-4f);
        EXPECT_NEAR(v.z, c.want.z, 1e-4f);
    }
    // A fruit's period is 65,536 / 768 frames: about 85, not a whole number.
    for (uint32_t t = 0; t < 256; t += 7) {
        VxVector a{}, b{};
        SwayPropPulseScale(kPropPulseTree, t, 0.0f, &a);
        SwayPropPulseScale(kPropPulseTree, t + 64, 0.0f, &b);
        EXPECT_FLOAT_EQ(a.y, b.y) << t;
        const double s = std::sin(2.0 * kPrPi * double((t * 768u) % 65536u) / 65536.0);
        SwayPropPulseScale(kPropPulseFruit, t, 0.0f, &a);
        EXPECT_NEAR(a.y, 1.0 + 0.04 * s, 2e-4) << t;
    }
}

// Fruit and dead trees start at a random phase of 0..59 frames, so two placed
// together pulse out of step; the others keep phase 0.
TEST_F(PropsTest, PulsingPropsTakeARandomPhaseBelowSixty) {
    crt::srand(11);
    int lowest = 60, highest = -1;
    for (int i = 0; i < 300; ++i) {
        const bool tree = i % 2 == 0;
        Task* t = Load(tree ? &PropLoadWoodead : &PropLoadPpkSm, "pulse");
        ASSERT_NE(t, nullptr);
        lowest = std::min<int>(lowest, t->objectWork->spare);
        highest = std::max<int>(highest, t->objectWork->spare);
        FreeTask(t);
    }
    EXPECT_EQ(lowest, 0);
    EXPECT_EQ(highest, 59);
    Task* still = Load(&PropLoadKakasi, "KAKASI");
    ASSERT_NE(still, nullptr);
    EXPECT_EQ(still->objectWork->spare, 0);
    FreeTask(still);
}

// ---- Drawing ----

// A struck fruit prop (no model in the data: its plain box, 16 wide and 20
// tall, drawn at a tenth) grows by the sway: at phase and frame 0 its width
// is scaled by 1 + w. Its front face lies nearer the camera by its half depth
// (also scaled by 1 + w), which widens it on screen.
TEST_F(PropsTest, AStruckFruitPropIsDrawnWiderByItsSway) {
    PlayerObjectWorks[0]->action = 71;
    StageFrameCounter = 0;
    auto screenEdge = [](float w) {
        const float half = 0.8f * (1.0f + w);  // 8 x 0.1 x (1 + w), and as deep
        return half * 5.0f / (5.0f - half);
    };
    struct Case {
        bool struck;
        int frames;
    } const cases[] = {{false, 2}, {true, 2}, {true, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.struck ? "struck" : "not struck") << ", " << c.frames << " frames");
        Task* prop = Load(&PropLoadPpkSm, "PPK_SM");
        ASSERT_NE(prop, nullptr);
        prop->objectWork->spare = 0;
        if (c.struck) PrStrike(prop, player_);
        float speed = c.struck ? 0.07f : 0.0f, w = 0.0f;
        for (int i = 0; i < c.frames; ++i) {
            prop->exec(prop);
            w += speed;
            speed = speed * 0.96f - w * 0.22f;
        }
        ASSERT_FLOAT_EQ(PropSwayOffset(prop), w);
        vxPushMatrix();
        vxScale(vxCurrentMatrix(), 0.1f, 0.1f, 0.1f);
        const auto frame = Shoot(prop);
        vxPopMatrix();
        const float edge = screenEdge(w), unstruck = screenEdge(0.0f);
        EXPECT_TRUE(LitAt(frame, edge - 0.03f, 1.0f));
        EXPECT_FALSE(LitAt(frame, edge + 0.03f, 1.0f));
        EXPECT_EQ(LitAt(frame, unstruck + 0.04f, 1.0f), c.struck);
        FreeTask(prop);
    }
}

// Stage 6's props turn about Z, then X, then always Y (each turn applied to
// the model after the ones named after it): a bar along x turned an eighth
// about x and y tilts on screen. Without the full-rotation flag only Y turns
// it, leaving it level.
TEST_F(PropsTest, StageSixPropsTurnZThenXThenY) {
    CurrentStage = 6;
    struct Case {
        const char* row;
        TaskCallback load;
        VxAngle3 ang;
        bool level;  // lit at (0.55, 0), and not above or below
    } const cases[] = {
        {"KUSA", &PropLoadKusa, {0x2000, 0x2000, 0}, false},
        {"RCROSS", &PropLoadRcross, {0x2000, 0x2000, 0}, false},
        {"KAKASI", &PropLoadKakasi, {0x2000, 0x2000, 0}, true},
        {"KUSA", &PropLoadKusa, {0, 0, 0}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        modeltest::ColourMeshQuad bar(-1.0f, 1.0f, -0.1f, 0.1f, 255, 255, 255);
        Task* t = Load(c.load, c.row, {0, 0, 0}, c.ang);
        ASSERT_NE(t, nullptr);
        t->velocityWork = reinterpret_cast<PlayerVelocityWork*>(&bar.model);
        t->auxWork = nullptr;
        const auto frame = Shoot(t);
        EXPECT_EQ(LitAt(frame, 0.55f, 0.0f), c.level);
        if (c.level) {
            EXPECT_FALSE(LitAt(frame, 0.55f, 0.4f));
            EXPECT_FALSE(LitAt(frame, 0.55f, -0.4f));
        } else {
            EXPECT_NE(LitAt(frame, 0.55f, 0.4f), LitAt(frame, 0.55f, -0.4f));
        }
        FreeTask(t);
    }
}

// ---- Range ----

TEST_F(PropsTest, PropsPlacedOutOfRangeFreeThemselvesUndrawn) {
    struct Row {
        const char* name;
        TaskCallback load;
        int16_t stage;
    } const rows[] = {
        {"TIM", &PropLoadTim, 5},      {"KUSA", &PropLoadKusa, 5},       {"KAKASI", &PropLoadKakasi, 5},
        {"FENCE", &PropLoadFence, 5},  {"FENCES", &PropLoadFences, 5},   {"WOODEAD", &PropLoadWoodead, 5},
        {"PPK_SM", &PropLoadPpkSm, 5}, {"PPK_BG", &PropLoadPpkBg, 5},    {"TIM", &PropLoadTim, 6},
        {"TIMF", &PropLoadTimF, 6},    {"KUSA", &PropLoadKusa, 6},       {"KAKASI", &PropLoadKakasi, 6},
        {"FENCE", &PropLoadFence, 6},  {"WOODEAD", &PropLoadWoodead, 6}, {"RCROSS", &PropLoadRcross, 6},
    };
    for (const Row& r : rows) {
        for (float z : {405.0f, 415.0f}) {
            SCOPED_TRACE(testing::Message() << r.name << " in stage " << r.stage << " at " << z);
            CurrentStage = r.stage;
            PlayerObjectWorks[0]->pos = {0.0f, 0.0f, z};
            Task* t = Place(r.load, r.name);
            ASSERT_NE(t, nullptr);
            const TaskCallback display = t->display;
            ExecTaskLevel(2);
            const bool loads = z * z < 168100.0f;
            EXPECT_EQ(t->exec == &FreeTask, !loads);
            EXPECT_EQ(t->display == display, !loads);
            const auto frame = ShootSmall(t);
            EXPECT_EQ(LitAt(frame, 0.0f, 0.4f), loads);  // the plain box, when loaded
            ExecTaskLevel(2);
            if (loads) FreeTask(t);
            EXPECT_EQ(TaskLevelHeads[2], nullptr);
            SweepDeferredFree(0);
        }
    }
}

// The destructor clears the slots that hold plain values before the task's
// works are freed: the sway speed and offset, the model index, the list.
TEST_F(PropsTest, TheDestructorClearsTheBorrowedSlots) {
    PlayerObjectWorks[0]->action = 71;
    Task* prop = Load(&PropLoadPpkBg, "PPK_BG");
    ASSERT_NE(prop, nullptr);
    PrStrike(prop, player_);
    prop->exec(prop);
    ASSERT_NE(prop->userWork, nullptr);      // the speed's bits
    ASSERT_NE(prop->velocityWork, nullptr);  // model index 7
    PropDestructor(prop);
    EXPECT_EQ(prop->velocityWork, nullptr);
    EXPECT_EQ(prop->auxWork, nullptr);
    EXPECT_EQ(prop->userWork, nullptr);
    FreeTask(prop);
}

}  // namespace
