// The turning iron balls and the dropping weight: the balls' arm, turn and
// roll from the scales, the pivot set onto the floor or bobbing round its base
// height, the dust every seventh frame and the balls drawn at the arm's end;
// the block's trigger box, its modes at the top (a grounded player drops it,
// a jumping one does not, a player merely in the box drops a rising block, the
// switch modes), the footprint held to 300, a player caught under the falling
// block put on top, the landing's sound, rumble and pause of 51 frames before
// it rises, the channel read from the low byte and held to 31, its solid from
// the data, its lamps in the pixels, and its shade: the block seen from above,
// given as a projected light on the ground under it (pixels).
#include "src/object/o_bunchin.h"
#include "src/object/o_ironball.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "port/vx_pointlight.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/memory.h"
#include "src/kernel/particlecore.h"
#include "src/object/ef_particles.h"
#include "src/kernel/sequence.h"
#include "src/kernel/task.h"
#include "src/kernel/world_freeze.h"
#include "src/land/c_colli.h"
#include "src/land/land.h"
#include "src/land/land_ground.h"
#include "src/object/o_switch.h"
#include "src/object/set.h"
#include "src/player/player.h"
#include "src/player/playerload.h"
#include "src/sound/sound.h"
#include "tests/support/flat_quad.h"
#include "tests/support/land_scene.h"
#include "tests/support/low_object.h"
#include "tests/support/model_scene.h"
#include "tests/support/plain_sound_table.h"
#include "tests/support/rumble_pad.h"
#include "tools/fixture/hazards_data.h"
#include "tools/fixture/model_writer.h"
#include "tools/fixture/pe_writer.h"

namespace {

// Effect table 1 (ids 0x1000-0x101F): every row exists.

int HazardPlaying(int32_t effect) {
    int n = 0;
    for (const SoundChannel& c : SoundChannels)
        if ((c.state & kChannelUsed) != 0 && c.effect == effect) ++n;
    return n;
}

class HazardSceneTest : public landtest::LandTestBase {
protected:
    void SetUp() override {
        LandTestBase::SetUp();
        sound_.Start({1});
        CurrentStage = 10;
        TwoPlayerMode = 0;
        DemoMode = 0;
        WorldFreeze = 0;
        StageEnded = 0;
        ClearSwitchChannelStates();
        CollisionResetAll();
        std::memset(&slot_, 0, sizeof slot_);
        slot_.flags = kSetSlotActive | kSetSlotLoaded | kSetSlotKeepLoaded;
        slot_.unloadRangeSquared = kSetUnloadRangeSquared;
    }
    void TearDown() override {
        FreeAllTasks();
        for (int p = 0; p < kPlayerSlotCount; ++p) ReleasePlayerWork(p);
        SweepDeferredFree(1);
        sound_.Stop();
        ClearSwitchChannelStates();
        WorldFreeze = 0;
        CurrentStage = 0;
        LandTestBase::TearDown();
    }
    void Floor() { ASSERT_NE(StartScene(landtest::GroundScene()), nullptr); }  // y = 0 over x, z -100..100
    ObjectWork* Player(int p, VxVector at) {
        if (LoadTestCharacter(p, 0, "TestPlayer") == nullptr) return nullptr;
        PlayerObjectWorks[p]->pos = at;
        return PlayerObjectWorks[p];
    }
    Task* Place(TaskCallback load, uint32_t works, VxVector at, VxAngle3 angles, VxVector scale) {
        Task* t = CreateTaskWithWorks(works, 2, load, "hazard");
        t->objectWork->pos = at;
        t->objectWork->ang = angles;
        t->objectWork->scale = scale;
        t->setEntry = &slot_;
        return t;
    }
    Task* Ball(VxVector at, int32_t angleY, int32_t options, VxVector scale) {
        return Place(&ObjectIronBall2, kTaskWorkObject, at, {0x1234, angleY, options}, scale);
    }
    Task* Block(VxVector scale, int32_t angleX = 0, int32_t angleZ = 0, VxVector at = {0.0f, 0.0f, 0.0f}) {
        return Place(&ObjectBunchin, kTaskWorkObject | kTaskWorkAux, at, {angleX, 0, angleZ}, scale);
    }
    // One logic step: the objects, then the collision pass with the players
    // registered.
    void Step() {
        ExecTaskLevel(2);
        for (int p = 0; p < 2; ++p)
            if (PlayerTasks[p] != nullptr) CollisionRegister(PlayerTasks[p]);
        CollisionPass();
        SweepDeferredFree(0);
    }

    SetObjectSlot slot_{};
    soundtest::PlainSoundTables sound_;
};

// ---- Iron balls ----

// Arm R = (scale X + 1) x 20; turn trunc((scale Y + 1) x 182.04445) a frame;
// roll trunc(-(R x 6.28 x w / 360) / 69.08 x 360 x 182.04445) a frame (the
// balls as wheels of circumference 69.08 rolling along their circle).
TEST_F(HazardSceneTest, IronBallArmTurnAndRollFollowTheScales) {
    struct Case {
        VxVector scale;
        float arm;
        int32_t turn, roll;
    } const cases[] = {
        {{0.0f, 0.0f, 0.0f}, 20.0f, 182, -330},
        {{1.0f, 2.0f, 0.0f}, 40.0f, 546, -1985},
        {{4.0f, 0.5f, 0.0f}, 100.0f, 273, -2482},
        {{9.0f, 9.0f, 0.0f}, 200.0f, 1820, -33098},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.scale.x << "," << c.scale.y);
        Task* t = Ball({0.0f, 50.0f, 0.0f}, 0x2345, 0xFF, c.scale);
        Step();  // the load
        const IronBallWork* w = IronBallWorkOf(t);
        ASSERT_NE(w, nullptr);
        ObjectWork* o = t->objectWork;
        EXPECT_EQ(o->ang.x, 0);
        EXPECT_EQ(o->ang.y, 0) << "the arm starts along x whatever the placement's angle";
        EXPECT_EQ(o->ang.z, 3) << "only the two option bits are kept";
        EXPECT_EQ(w->baseHeight, 50.0f);
        ASSERT_NE(o->collision, nullptr);
        const CollisionRecord* r = o->collision;
        EXPECT_EQ(r->collisionClass, 4);
        ASSERT_EQ(r->shapeCount, 4);
        EXPECT_EQ(r->shapes[0].a, 4.0f);
        EXPECT_EQ(r->shapes[0].centre.y, 10.0f);
        EXPECT_EQ(r->shapes[1].centre.x, c.arm);
        EXPECT_EQ(r->shapes[2].centre.x, -c.arm);
        EXPECT_EQ(r->shapes[1].a, 10.0f);
        EXPECT_EQ(r->shapes[1].strength, 0xE2);
        EXPECT_EQ(r->shapes[3].form, kShapeTiltedCylinder);
        EXPECT_EQ(r->shapes[3].b, c.arm);
        EXPECT_EQ(r->shapes[3].angleZ, 0x4000);
        EXPECT_EQ(r->shapes[3].strength, 0);
        EXPECT_GE(r->radius, c.arm + 10.0f) << "the radius follows the arm";
        for (int i = 1; i <= 3; ++i) {
            Step();
            EXPECT_EQ(o->ang.y, i * c.turn);
            EXPECT_EQ(w->roll, i * c.roll);
        }
        // The world frozen: no turn and no roll.
        WorldFreeze = 2;
        Step();
        EXPECT_EQ(o->ang.y, 3 * c.turn);
        EXPECT_EQ(w->roll, 3 * c.roll);
        WorldFreeze = 0;
        FreeTask(t);
        SweepDeferredFree(1);
    }
}

// Option bit 1: the pivot moves up and down by 0.1 a frame between base -
// scale Z and base + scale Z (up first) and is not set onto the floor; with
// scale Z 0 it turns round every frame and stays at the base height.
TEST_F(HazardSceneTest, IronBallPivotBobsRoundItsBaseHeight) {
    Floor();
    Task* flat = Ball({0.0f, 50.0f, 0.0f}, 0, 2, {0.0f, 0.0f, 0.0f});
    Step();  // the load
    const uint8_t expected[] = {2, 1, 2, 1, 2, 1};
    for (uint8_t action : expected) {
        Step();
        EXPECT_EQ(flat->objectWork->action, action);
        EXPECT_EQ(flat->objectWork->pos.y, 50.0f);
    }
    EXPECT_EQ(IronBallFloor(flat), 0.0f) << "the floor is still found for the marks";
    FreeTask(flat);
    Task* t = Ball({0.0f, 50.0f, 0.0f}, 0, 2, {0.0f, 0.0f, 0.35f});
    Step();
    // Up 0.1 a frame: past 50.35 on the fourth step, held there; then down.
    float y = 50.0f;
    for (int i = 0; i < 3; ++i) {
        Step();
        y += 0.1f;
        EXPECT_FLOAT_EQ(t->objectWork->pos.y, y);
        EXPECT_NE(t->objectWork->action, 2);
    }
    Step();
    EXPECT_EQ(t->objectWork->pos.y, 50.35f);
    EXPECT_EQ(t->objectWork->action, 2);
    Step();
    EXPECT_FLOAT_EQ(t->objectWork->pos.y, 50.25f);
}

// Without option bit 1 the pivot is set onto the floor found below it; with no
// floor it keeps its height and asks again 40 frames later.
TEST_F(HazardSceneTest, IronBallSitsOnTheFloorOrAsksAgainEvery40Frames) {
    Floor();
    Task* t = Ball({0.0f, 50.0f, 0.0f}, 0, 0, {0.0f, 0.0f, 0.0f});
    Step();  // the load
    Step();
    EXPECT_EQ(t->objectWork->pos.y, 0.0f);
    EXPECT_EQ(IronBallFloor(t), 0.0f);
    EXPECT_EQ(IronBallWorkOf(t)->baseHeight, 50.0f);
    // Off the land (x 300): no floor.
    Task* off = Ball({300.0f, 50.0f, 300.0f}, 0, 0, {0.0f, 0.0f, 0.0f});
    Step();
    Step();
    EXPECT_EQ(off->objectWork->pos.y, 50.0f);
    EXPECT_EQ(IronBallFloor(off), kIronBallNoFloor);
    EXPECT_EQ(off->objectWork->spare, 40);
    // The floor moved under it: found at the 40th frame after the miss.
    off->objectWork->pos.x = 20.0f;
    off->objectWork->pos.z = 20.0f;
    for (int i = 0; i < 39; ++i) Step();
    EXPECT_EQ(IronBallFloor(off), kIronBallNoFloor);
    EXPECT_EQ(off->objectWork->spare, 1);
    Step();
    EXPECT_EQ(IronBallFloor(off), 0.0f);
    EXPECT_EQ(off->objectWork->pos.y, 0.0f);
}

// Once on its floor, the ball raises dust on every seventh frame: a puff
// near each ball (one through the near kind), both at the pivot's height, R
// from the pivot on opposite sides, moving along the circle at the arc a
// ball covers in a frame, R x 6.28 x w / 360. Option bit 0: no dust.
TEST_F(HazardSceneTest, IronBallRaisesDustAtBothBallsEverySeventhFrame) {
    Floor();
    CreateParticleCoreTask();
    ASSERT_NE(ParticleCoreTaskPtr, nullptr);
    ExecTaskLevel(1);  // the particle pool
    Task* quiet = Ball({-50.0f, 0.0f, 0.0f}, 0, 1, {0.0f, 0.0f, 0.0f});
    Task* t = Ball({0.0f, 0.0f, 0.0f}, 0, 0, {1.0f, 2.0f, 0.0f});  // R 40, w 3
    auto count = [](int emitter) {
        int n = 0;
        for (ParticleNode* p = CommonEmitter(emitter)->particles; p != nullptr; p = p->next) ++n;
        return n;
    };
    Step();  // the loads
    Step();  // the floor found
    ASSERT_EQ(t->objectWork->spare, 0);
    for (int frame = 1; frame <= 14; ++frame) {
        Step();
        const int expected = frame < 7 ? 0 : frame < 14 ? 1 : 2;
        EXPECT_EQ(count(kEmitSmokePuff), expected) << frame;
        EXPECT_EQ(count(kEmitSmokePuffNear), expected) << frame;
    }
    const float arc = 40.0f * 6.28f * 3.0f / 360.0f;
    const ParticleNode* a = CommonEmitter(kEmitSmokePuff)->particles;
    const ParticleNode* b = CommonEmitter(kEmitSmokePuffNear)->particles;
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    for (const ParticleNode* p : {a, b}) {
        EXPECT_NEAR(p->position.y, 0.0f, 1e-4f);
        EXPECT_NEAR(std::hypot(p->position.x, p->position.z), 40.0f, 1e-3f);
        EXPECT_NEAR(std::hypot(p->velocity.x, p->velocity.z), arc, 1e-4f);
        EXPECT_NEAR(p->position.x * p->velocity.x + p->position.z * p->velocity.z, 0.0f, 1e-3f) << "along the circle";
    }
    EXPECT_NEAR(a->position.x, -b->position.x, 1e-3f);
    EXPECT_NEAR(a->position.z, -b->position.z, 1e-3f);
    EXPECT_NEAR(a->velocity.x, -b->velocity.x, 1e-4f);
    EXPECT_EQ(quiet->objectWork->character, 0) << "no dust counting with option bit 0";
}

// ---- The dropping weight ----

TEST(HazardBoxTest, PointInTurnedBoxIsStrictAndTurnsWithTheHeading) {
    const VxVector c{100.0f, 10.0f, -50.0f};
    struct Case {
        int32_t yaw;
        VxVector offset;
        int32_t inside;
    } const cases[] = {
        {0, {0.0f, 0.0f, 0.0f}, 1},          {0, {9.9f, 4.9f, 29.9f}, 1},       {0, {10.0f, 0.0f, 0.0f}, 0},
        {0, {0.0f, 5.0f, 0.0f}, 0},          {0, {0.0f, 0.0f, -30.0f}, 0},      {0, {20.0f, 0.0f, 0.0f}, 0},
        {0x4000, {20.0f, 0.0f, 0.0f}, 1},    {0x4000, {0.0f, 0.0f, 20.0f}, 0},  {0x4000, {-29.0f, 0.0f, 9.0f}, 1},
        {0x8000, {-9.0f, -4.0f, 29.0f}, 1},  {0x2000, {14.0f, 0.0f, 14.0f}, 1}, {0x2000, {14.0f, 0.0f, -14.0f}, 0},
        {-0x2000, {14.0f, 0.0f, -14.0f}, 1},
    };
    for (const Case& k : cases) {
        const VxVector p{c.x + k.offset.x, c.y + k.offset.y, c.z + k.offset.z};
        // Half sizes 10 across, 5 high, 30 deep.
        EXPECT_EQ(PointInTurnedBox(&c, k.yaw, &p, 10.0f, 5.0f, 30.0f), k.inside)
            << k.yaw << " " << k.offset.x << "," << k.offset.y << "," << k.offset.z;
    }
}

// The channel is angle Z's low byte; 32 and more read 31.
TEST(HazardBoxTest, BlockChannelIsTheLowByteHeldTo31) {
    const int32_t cases[][2] = {{0, 0}, {5, 5}, {31, 31}, {32, 31}, {40, 31}, {255, 31}, {0x1005, 5}, {0x1228, 31}};
    for (const auto& c : cases) EXPECT_EQ(BunchinChannel(c[0]), c[1]) << c[0];
}

// The load: hangs |scale Y| + 30 above its rest, the footprint's scales held
// to 0..300, the three shapes with the footprint's sizes, 1 and 2 off.
TEST_F(HazardSceneTest, BlockLoadHangsItAndHoldsTheFootprintTo300) {
    struct Case {
        VxVector scale;
        float sx, sz, h;
    } const cases[] = {
        {{0.0f, 0.0f, 0.0f}, 0.0f, 0.0f, 30.0f},
        {{500.0f, -20.0f, 2.0f}, 300.0f, 2.0f, 50.0f},
        {{-3.0f, 10.0f, 1000.0f}, 0.0f, 300.0f, 40.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.scale.x << "," << c.scale.y << "," << c.scale.z);
        Task* t = Block(c.scale, 0x7F03, 0x12FF);
        Step();  // the load
        const BunchinWork* w = BunchinWorkOf(t);
        ASSERT_NE(w, nullptr);
        ObjectWork* o = t->objectWork;
        EXPECT_EQ(w->h, c.h);
        EXPECT_EQ(o->scale.x, c.sx);
        EXPECT_EQ(o->scale.z, c.sz);
        EXPECT_EQ(o->ang.x, 0x103);
        EXPECT_EQ(o->ang.z, 0x10FF);
        EXPECT_EQ(o->nextAction, kBunchinTop);
        ASSERT_NE(o->collision, nullptr);
        const CollisionShape* s = o->collision->shapes;
        ASSERT_EQ(o->collision->shapeCount, 3);
        EXPECT_EQ(s[0].a, 6.0f);
        EXPECT_EQ(s[0].centre.y, c.h + 20.0f);
        for (int i = 1; i < 3; ++i) {
            EXPECT_EQ(s[i].form, kShapeBox);
            EXPECT_EQ(s[i].a, (c.sx + 1.0f) * 20.0f);
            EXPECT_EQ(s[i].b, 7.5f);
            EXPECT_EQ(s[i].c, (c.sz + 1.0f) * 20.0f);
            EXPECT_NE(s[i].flags & kShapeDisabled, 0u);
        }
        EXPECT_EQ(s[1].strength, 0xE3);
        EXPECT_EQ(s[1].classMask, 0x70);
        FreeTask(t);
        SweepDeferredFree(1);
    }
}

// Mode 1: a grounded player in the trigger box (the footprint + 20 round the
// rest position, 1000 up and down) drops the block, a jumping one does not;
// standing 30 below the rest level he gives the floor level -30. While it
// rises, a player merely inside the box drops it again at once.
TEST_F(HazardSceneTest, BlockModeOneDropsForAGroundedPlayerInItsBox) {
    ObjectWork* p = Player(0, {35.0f, 0.0f, 0.0f});  // scale 0: the box reaches 40
    ASSERT_NE(p, nullptr);
    Task* t = Block({0.0f, 0.0f, 0.0f}, 1);
    Step();                                             // the load
    p->flags = static_cast<uint16_t>(p->flags & ~0x3);  // in the air
    for (int i = 0; i < 5; ++i) Step();
    EXPECT_EQ(t->objectWork->nextAction, kBunchinTop) << "a jumping player does not drop it";
    p->pos = {45.0f, -30.0f, 0.0f};
    p->flags = static_cast<uint16_t>(p->flags | 0x1);
    Step();
    EXPECT_EQ(t->objectWork->nextAction, kBunchinTop) << "outside the box";
    p->pos = {35.0f, -30.0f, 39.0f};
    Step();
    EXPECT_EQ(t->objectWork->nextAction, kBunchinFalling);
    EXPECT_EQ(BunchinWorkOf(t)->floorLevel, -30.0f);
    // The player away: it lands, waits and rises; back in the box (in the
    // air) while it rises, it falls again at once.
    p->pos = {200.0f, 0.0f, 0.0f};
    int guard = 0;
    while (t->objectWork->nextAction != kBunchinRising && ++guard < 200) Step();
    ASSERT_EQ(t->objectWork->nextAction, kBunchinRising);
    Step();
    EXPECT_EQ(t->objectWork->nextAction, kBunchinRising);
    p->flags = static_cast<uint16_t>(p->flags & ~0x3);
    p->pos = {0.0f, 500.0f, 0.0f};
    Step();
    EXPECT_EQ(t->objectWork->nextAction, kBunchinFalling);
}

// From rest height 30 the fall runs h += v, v = v x 0.992 - 0.2 from v 0: h
// drops below 0 on the 19th falling frame. The landing: sound 0x1004 at the
// rest position, a rumble (20, 0 frames, strength 5) for a player within 1.5 x
// the diagonal (40, 40) of the rest position, shapes 1 and 2 off; the block
// rises on the 51st landed frame (mode 0).
TEST_F(HazardSceneTest, BlockLandsWithSoundAndRumbleAndRisesAfter51Frames) {
    sdltest::RumbleLog rumble;
    int index = -1;
    ASSERT_NO_FATAL_FAILURE(sdltest::AttachRumblePad(&rumble, &index));
    ObjectWork* near = Player(0, {80.0f, 0.0f, 0.0f});  // 1.5 x 56.57 = 84.9
    ASSERT_NE(near, nullptr);
    Task* t = Block({0.0f, 0.0f, 0.0f}, 0);
    Step();  // the load
    ResetSoundCallRecord();
    Step();
    ASSERT_EQ(t->objectWork->nextAction, kBunchinFalling) << "mode 0 drops at once";
    int falling = 0;
    while (t->objectWork->nextAction == kBunchinFalling && falling < 100) {
        EXPECT_EQ(HazardPlaying(kBunchinLandSound), 0);
        Step();
        ++falling;
        if (t->objectWork->nextAction != kBunchinFalling) break;
        EXPECT_EQ(t->objectWork->collision->shapes[1].flags & kShapeDisabled, 0u) << "on while falling";
        EXPECT_EQ(t->objectWork->collision->shapes[1].centre.y, BunchinWorkOf(t)->h + 7.5f);
        EXPECT_EQ(t->objectWork->collision->shapes[2].centre.y, -8.5f);
    }
    EXPECT_EQ(falling, 19);
    EXPECT_EQ(t->objectWork->nextAction, kBunchinLanded);
    EXPECT_EQ(BunchinWorkOf(t)->h, 0.0f);
    EXPECT_EQ(HazardPlaying(kBunchinLandSound), 1);
    EXPECT_EQ(SoundCallCount("Vibrate"), 1);
    EXPECT_EQ(rumble.low, static_cast<Uint16>(2 * (20 * 32767 / 59)));
    EXPECT_EQ(rumble.high, static_cast<Uint16>(2 * (5 * 32767 / 7)));
    EXPECT_EQ(VibrationFramesLeft(0), VibrationFrames(5));
    EXPECT_NE(t->objectWork->collision->shapes[1].flags & kShapeDisabled, 0u);
    EXPECT_NE(t->objectWork->collision->shapes[2].flags & kShapeDisabled, 0u);
    int landed = 0;
    while (t->objectWork->nextAction == kBunchinLanded && landed < 200) {
        Step();
        ++landed;
        EXPECT_GE(BunchinWorkOf(t)->h, 0.0f);
    }
    EXPECT_EQ(landed, 51);
    EXPECT_EQ(t->objectWork->nextAction, kBunchinRising);
    // Rising 0.5 a frame from 0 back to 30: past it on the 61st step, held
    // at 30; mode 0 drops again on the next.
    for (int i = 0; i < 60; ++i) Step();
    EXPECT_EQ(t->objectWork->nextAction, kBunchinRising);
    EXPECT_EQ(BunchinWorkOf(t)->h, 30.0f);
    Step();
    EXPECT_EQ(t->objectWork->nextAction, kBunchinTop);
    EXPECT_EQ(BunchinWorkOf(t)->h, 30.0f);
    Step();
    EXPECT_EQ(t->objectWork->nextAction, kBunchinFalling);
    sdltest::DetachRumblePad(index);
}

// A player 90 away (beyond 84.9) gets no rumble.
TEST_F(HazardSceneTest, BlockLandingRumblesOnlyNearPlayers) {
    ASSERT_NE(Player(0, {90.0f, 0.0f, 0.0f}), nullptr);
    Task* t = Block({0.0f, 0.0f, 0.0f}, 0);
    Step();
    ResetSoundCallRecord();
    for (int i = 0; i < 21; ++i) Step();
    ASSERT_EQ(t->objectWork->nextAction, kBunchinLanded);
    EXPECT_EQ(SoundCallCount("Vibrate"), 0);
}

// A player standing under the rest position while the block falls is put on
// top of it: his position and newest history entry at rest y + 20 + h of
// that frame. With angle X bit 8 he stays where he is.
TEST_F(HazardSceneTest, BlockFallingOnAPlayerPutsHimOnTop) {
    for (const int32_t angleX : {0, 0x100}) {
        SCOPED_TRACE(angleX);
        ObjectWork* p = Player(0, {5.0f, 0.0f, -5.0f});
        ASSERT_NE(p, nullptr);
        RecordPlayerHistory(0);  // the newest entry: where he stands
        Task* t = Block({0.0f, 0.0f, 0.0f}, angleX);
        Step();
        bool lifted = false;
        for (int i = 0; i < 40 && t->objectWork->nextAction != kBunchinLanded; ++i) {
            const float before = p->pos.y;
            Step();
            if (p->pos.y != before) {
                lifted = true;
                EXPECT_EQ(p->pos.y, 20.0f + BunchinWorkOf(t)->h);
                VxVector newest{};
                ASSERT_TRUE(GetPlayerHistoryPosition(0, 0, &newest));
                EXPECT_EQ(newest.y, p->pos.y);
                EXPECT_EQ(p->pos.x, 5.0f);
                EXPECT_EQ(p->pos.z, -5.0f);
            }
        }
        EXPECT_EQ(t->objectWork->nextAction, kBunchinLanded);
        if (angleX == 0) {
            EXPECT_TRUE(lifted);
            EXPECT_GE(p->pos.y, 20.0f) << "on top";
        } else {
            EXPECT_FALSE(lifted);
            EXPECT_EQ(p->pos.y, 0.0f);
        }
        FreeTask(t);
        ReleasePlayerWork(0);
        SweepDeferredFree(1);
        CollisionResetAll();
    }
}

// Modes 2 and 3 read the channel of angle Z's low byte held to 31: byte 40
// is channel 31. Mode 3 holds at the top while the channel is on and drops
// when it goes off; mode 2 with the channel on climbs back and holds.
TEST_F(HazardSceneTest, BlockSwitchModesReadChannel31ForByte40) {
    Task* hold = Block({0.0f, 0.0f, 0.0f}, 3, 40);
    Task* climb = Block({0.0f, 0.0f, 0.0f}, 2, 40, {300.0f, 0.0f, 0.0f});
    SwitchChannelStates[31] = kSwitchChannelOn;
    Step();  // the loads
    for (int i = 0; i < 5; ++i) Step();
    EXPECT_EQ(hold->objectWork->nextAction, kBunchinTop);
    EXPECT_EQ(climb->objectWork->nextAction, kBunchinRising);
    EXPECT_EQ(BunchinWorkOf(climb)->h, 30.0f) << "held at the top while the switch is on";
    SwitchChannelStates[31] = 0;
    SwitchChannelStates[40 & 31] = kSwitchChannelOn;  // channel 8: not the block's
    Step();
    EXPECT_EQ(hold->objectWork->nextAction, kBunchinFalling);
    // Mode 2 with the switch off rises to the top, then waits for a player.
    for (int i = 0; i < 3; ++i) Step();
    EXPECT_EQ(climb->objectWork->nextAction, kBunchinTop);
}

// Mode 2 after landing rises only while the switch is on, and only once the
// landing pause (51 frames) is over; a switch turned on while it is down does
// not cut the pause short.
TEST_F(HazardSceneTest, BlockModeTwoRisesAfterThePauseOnlyWithTheSwitchOn) {
    ObjectWork* p = Player(0, {0.0f, 0.0f, 30.0f});
    ASSERT_NE(p, nullptr);
    p->flags = static_cast<uint16_t>(p->flags | 0x1);
    Task* t = Block({0.0f, 0.0f, 0.0f}, 2, 3);
    Step();  // the load
    Step();
    ASSERT_EQ(t->objectWork->nextAction, kBunchinFalling) << "switch off: as mode 1";
    p->pos = {0.0f, 0.0f, 300.0f};
    int guard = 0;
    while (t->objectWork->nextAction == kBunchinFalling && ++guard < 100) Step();
    ASSERT_EQ(t->objectWork->nextAction, kBunchinLanded);
    for (int i = 0; i < 10; ++i) Step();
    SwitchChannelStates[3] = kSwitchChannelOn;
    for (int i = 10; i < 50; ++i) Step();
    EXPECT_EQ(t->objectWork->nextAction, kBunchinLanded) << "the pause runs on";
    Step();  // the 51st landed frame
    EXPECT_EQ(t->objectWork->nextAction, kBunchinRising);
    // Down again with the switch off: it stays down.
    SwitchChannelStates[3] = 0;
    p->pos = {0.0f, 0.0f, 30.0f};
    Step();
    ASSERT_EQ(t->objectWork->nextAction, kBunchinFalling);
    p->pos = {0.0f, 0.0f, 300.0f};
    guard = 0;
    while (t->objectWork->nextAction == kBunchinFalling && ++guard < 200) Step();
    for (int i = 0; i < 120; ++i) Step();
    EXPECT_EQ(t->objectWork->nextAction, kBunchinLanded);
}

// The solid's height change of each frame goes to the aux work's carry
// record (players standing on it take the motion).
TEST_F(HazardSceneTest, BlockHeightChangeGoesToTheCarryRecord) {
    Task* t = Block({0.0f, 0.0f, 0.0f}, 0);
    Step();
    Step();  // top -> falling
    const float h0 = BunchinWorkOf(t)->h;
    Step();
    Step();
    const float h1 = BunchinWorkOf(t)->h;
    Step();
    const float h2 = BunchinWorkOf(t)->h;
    EXPECT_LT(h1, h0);
    EXPECT_FLOAT_EQ(LandCarryOf(t, 0)->positionChange.y, h2 - h1);
}

// The solid from the data's land node (a prism 40 across, radius 30): posed
// at rest y + 20 + h with the heading and the footprint's scale, its dynamic
// attribute by S = (max(scale X, scale Z) + 1) x 30 + 10 (above 200:
// 0x8000001, 100: 0x28000001, 30: 0x48000001), collidable only while a player
// is near (flag 0x100), and gone with the block.
TEST_F(HazardSceneTest, BlockSolidComesFromTheDataAndFollowsTheBlock) {
    fixture::PeDataModuleBuilder b;
    fixture::AddBunchinStageData(b);
    tree_.Write("resource/gd_PC/DLL/Win32/Data_DLL.dll", b.Build());
    ASSERT_EQ(LoadDataModule(), 1);
    StartLandManager(nullptr);
    LandCollisionEnabled = 1;
    ObjectWork* p = Player(0, {900.0f, 0.0f, 900.0f});
    ASSERT_NE(p, nullptr);
    struct Case {
        VxVector scale;
        uint32_t attributes;
    } const cases[] = {
        {{0.0f, 0.0f, 0.0f}, 0x48000001u},
        {{3.0f, 5.0f, 1.0f}, 0x28000001u},
        {{2.0f, 0.0f, 9.0f}, 0x8000001u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attributes);
        Task* t = Place(&ObjectBunchin, kTaskWorkObject | kTaskWorkAux, {10.0f, 5.0f, -10.0f}, {0, 0x3000, 0}, c.scale);
        Step();  // the load
        BunchinWork* w = BunchinWorkOf(t);
        ASSERT_NE(w, nullptr);
        ASSERT_NE(w->solid.node.model, nullptr);
        EXPECT_NEAR(LandModelOf(&w->solid.node)->radius, 30.0f, 1e-4f);
        EXPECT_EQ(w->solid.node.pos[1], 5.0f + 20.0f + c.scale.y + 30.0f);
        EXPECT_EQ(w->solid.node.ang[1], 0x3000);
        EXPECT_EQ(w->solid.node.scl[0], c.scale.x + 1.0f);
        EXPECT_EQ(w->solid.node.scl[2], c.scale.z + 1.0f);
        bool listed = false;
        for (int32_t i = 0; i < LandDynamicCount; ++i)
            if (LandDynamicList[i].object == &w->solid.node) {
                listed = true;
                EXPECT_EQ(LandDynamicList[i].attributes, c.attributes);
            }
        EXPECT_TRUE(listed);
        Step();
        EXPECT_EQ(t->objectWork->flags & 0x100, 0);
        EXPECT_EQ(FindDynamicCollisionOwner(&w->solid.node), nullptr);
        p->pos = {10.0f, 5.0f + 20.0f + w->h, -10.0f};
        Step();
        EXPECT_NE(t->objectWork->flags & 0x100, 0);
        EXPECT_EQ(FindDynamicCollisionOwner(&w->solid.node), t);
        p->pos = {900.0f, 0.0f, 900.0f};
        const VxObject* node = &w->solid.node;
        FreeTask(t);
        SweepDeferredFree(1);
        for (int32_t i = 0; i < LandDynamicCount; ++i) EXPECT_NE(LandDynamicList[i].object, node);
    }
}

// ---- Drawing ----

class HazardDrawTest : public modeltest::ModelScene {
protected:
    void SetUp() override {
        ModelScene::SetUp();
        if (HasFatalFailure()) return;
        InstallAllocatorTable();
        FreeAllTasks();
        SweepDeferredFree(1);
        InitPlayerCommon();
        std::memset(&slot_, 0, sizeof slot_);
        slot_.flags = kSetSlotActive | kSetSlotLoaded | kSetSlotKeepLoaded;
        slot_.unloadRangeSquared = kSetUnloadRangeSquared;
    }
    void TearDown() override {
        for (VxChunkModel*& m : BunchinModelOverrides) m = nullptr;
        FreeAllTasks();
        FreePlayerCommon();
        SweepDeferredFree(1);
        ModelScene::TearDown();
    }
    Task* Block(VxVector scale) {
        Task* t = CreateTaskWithWorks(kTaskWorkObject | kTaskWorkAux, 2, &ObjectBunchin, "BUNCHIN");
        t->objectWork->pos = {0.0f, 0.0f, 0.0f};
        t->objectWork->scale = scale;
        t->setEntry = &slot_;
        ExecTaskLevel(2);
        return t;
    }
    // The floor: a quad drawn facing the camera (x, y from -2 to 2 at depth 5)
    // that stands for the level ground 1 below the rest position, its point
    // (x, y) at world (k x, -1, k y).
    std::vector<uint8_t> DrawFloor(Task* block, float k) {
        auto floor = modeltest::FlatQuad::Facing(-2.0f, 2.0f, -2.0f, 2.0f, 0.0f, 128, 128, 128);
        VxMatrix world{};
        world.m[0][0] = k;
        world.m[1][3] = -1.0f;
        world.m[2][1] = k;
        ResetPointLights();
        if (block != nullptr) BunchinShadePass(block);
        const VxVector centre{0.0f, -1.0f, 0.0f};
        EnableNearPointLights(&centre, 3.0f * k);
        SetPointLightMatrix(&world);
        ClearFrame();
        vxDrawChunkModel(&floor.model);
        DisablePointLights();
        return Frame();
    }
    int Brightness(const std::vector<uint8_t>& frame, float x, float y) {
        int px, py;
        Project(x, y, &px, &py);
        return static_cast<int>(Pixel(frame, px, py) & 0xFF);
    }
    SetObjectSlot slot_{};
};

// The projection mesh seen from above (half width D x 1.05, D the footprint
// scales' diagonal) falls on the ground under it: a mesh over the +x, -z
// quarter lights the ground under that quarter only; the light sits at the
// rest position with range D x 20.
TEST_F(HazardDrawTest, TheShadeFallsUnderTheProjectionMeshOnly) {
    auto mesh = modeltest::FlatQuad::Level(0.1f, 0.9f, -0.9f, -0.1f, 0.0f, 255, 255, 255);
    BunchinModelOverrides[kBunchinModelShade] = &mesh.model;
    Task* t = Block({0.0f, 0.0f, 0.0f});
    ASSERT_NE(BunchinWorkOf(t), nullptr);
    const auto plain = DrawFloor(nullptr, 1.0f);
    const int grey = Brightness(plain, 0.5f, -0.5f);
    EXPECT_NEAR(grey, 0x80, 4);
    const auto shaded = DrawFloor(t, 1.0f);
    ASSERT_EQ(PointLightCount, 1);
    EXPECT_EQ(PointLights[0].flags & 0xFF, 2u);
    EXPECT_FLOAT_EQ(PointLights[0].range, std::sqrt(2.0f) * 20.0f);
    EXPECT_EQ(PointLights[0].position.y, 0.0f);
    EXPECT_GT(Brightness(shaded, 0.5f, -0.5f), grey + 0x30);
    for (const auto& [x, y] : std::vector<std::pair<float, float>>{{-0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}})
        EXPECT_NEAR(Brightness(shaded, x, y), grey, 4) << x << " " << y;
    // Scale X 1 doubles the mesh across: its quarter now reaches x 1.8.
    FreeTask(t);
    Task* wide = Block({1.0f, 0.0f, 0.0f});
    const auto widened = DrawFloor(wide, 1.0f);
    EXPECT_FLOAT_EQ(PointLights[0].range, std::sqrt(5.0f) * 20.0f);
    EXPECT_GT(Brightness(widened, 1.4f, -0.5f), grey + 0x30);
    EXPECT_NEAR(Brightness(widened, -1.4f, -0.5f), grey, 4);
}

// Without the data's mesh the block's plain box fills the picture: the ground
// right under the block is lit, falling or landed.
TEST_F(HazardDrawTest, WithoutItsMeshTheBlockStillShadesTheGroundUnderIt) {
    Task* t = Block({0.0f, 0.0f, 0.0f});
    const int grey = Brightness(DrawFloor(nullptr, 1.0f), 0.0f, 0.0f);
    EXPECT_NEAR(grey, 0x80, 4);
    EXPECT_GT(Brightness(DrawFloor(t, 1.0f), 0.0f, 0.0f), grey + 0x30);
    BunchinWorkOf(t)->h = 0.0f;
    EXPECT_GT(Brightness(DrawFloor(t, 1.0f), 0.5f, 0.5f), grey + 0x30);
}

// A quad facing the camera in one vertex colour (a type-35 chunk), so that
// a tint shows in its pixels.
struct HazardVertexColourQuad {
    lowtest::LowVector<uint32_t> vwords;
    lowtest::LowVector<uint16_t> pwords;
    lowtest::LowObject<VxChunkModel> modelRecord;
    VxChunkModel& model = *modelRecord;
    HazardVertexColourQuad(float x0, float x1, float y0, float y1, uint32_t rgba) {
        const std::vector<fixture::ChunkVertex> v = {
            {{x0, y1, 0}, {0, 0, 1}}, {{x0, y0, 0}, {0, 0, 1}}, {{x1, y1, 0}, {0, 0, 1}}, {{x1, y0, 0}, {0, 0, 1}}};
        vwords = lowtest::ToLow(fixture::VertexChunkList().Colors(0, v, std::vector<uint32_t>(4, rgba)).Finish());
        pwords =
            lowtest::ToLow(fixture::PolygonChunkList().Blend(4, 5).Strips(64, 0, {4}, {{0}, {1}, {2}, {3}}).Finish());
        model.vlist = reinterpret_cast<int32_t*>(vwords.data());
        model.plist = reinterpret_cast<int16_t*>(pwords.data());
    }
};

// The iron ball draws its pivot at the position raised 10 and its first ball
// R along the arm: with scale X -0.9 (R 2) and -0.95 (R 1).
TEST_F(HazardDrawTest, IronBallDrawsItsBallAtTheArmsEnd) {
    modeltest::ColourQuad pivot(0, 255, 0, 0.2f, 0.2f);
    modeltest::ColourQuad ball(255, 0, 0, 0.2f, 0.2f);
    auto arm = modeltest::FlatQuad::Facing(0.0f, 1.0f, -0.02f, 0.02f, 0.0f, 0, 0, 255);
    IronBallModelOverrides[kIronBallPivot] = &pivot.model;
    IronBallModelOverrides[kIronBallBall] = &ball.model;
    IronBallModelOverrides[kIronBallArm] = &arm.model;
    constexpr uint32_t kRed = 0xFFFF0000u, kGreen = 0xFF00FF00u, kBlack = 0xFF000000u;
    auto colour = [&](const std::vector<uint8_t>& frame, float x, float y) {
        int px, py;
        Project(x, y, &px, &py);
        return Pixel(frame, px, py) | 0xFF000000u;
    };
    for (const auto& [scaleX, r] : std::vector<std::pair<float, float>>{{-0.9f, 2.0f}, {-0.95f, 1.0f}}) {
        SCOPED_TRACE(r);
        Task* t = CreateTaskWithWorks(kTaskWorkObject, 2, &ObjectIronBall2, "IRONBALL2");
        t->objectWork->pos = {0.0f, -10.0f, 0.0f};
        t->objectWork->ang = {0, 0, 2};  // bobbing: not set onto a floor
        t->objectWork->scale = {scaleX, 0.0f, 0.0f};
        t->setEntry = &slot_;
        ExecTaskLevel(2);
        ASSERT_NE(IronBallWorkOf(t), nullptr);
        ClearFrame();
        DisplayIronBall2(t);
        const auto frame = Frame();
        EXPECT_TRUE(modeltest::Near(colour(frame, 0.0f, 0.0f), kGreen, 6)) << std::hex << colour(frame, 0.0f, 0.0f);
        EXPECT_TRUE(modeltest::Near(colour(frame, r, 0.0f), kRed, 6)) << std::hex << colour(frame, r, 0.0f);
        EXPECT_TRUE(modeltest::Near(colour(frame, r == 2.0f ? 1.0f : 2.0f, 0.0f), kBlack, 6));
        FreeTask(t);
        SweepDeferredFree(1);
    }
    for (VxChunkModel*& m : IronBallModelOverrides) m = nullptr;
}

// The lamps: tinted while armed (mode 0 at stage frame 0: lamp A at
// LerpColor(0xFF101010, white, sin 0 x 0.5 + 0.5)); dark and steady in modes
// 2 and 3 with the switch on (0xFF101010 and 0xFF202020). The block draws at
// rest y + h + 20.
TEST_F(HazardDrawTest, BlockLampsBlinkWhileArmedAndAreDarkWhileTheSwitchHolds) {
    HazardVertexColourQuad lampA(-1.0f, -0.4f, -0.3f, 0.3f, 0xFFFFFFFFu);
    HazardVertexColourQuad lampB(0.4f, 1.0f, -0.3f, 0.3f, 0xFFFFFFFFu);
    modeltest::ColourQuad body(0, 0, 255, 0.1f, 0.1f);
    BunchinModelOverrides[kBunchinModelLampA] = &lampA.model;
    BunchinModelOverrides[kBunchinModelLampB] = &lampB.model;
    BunchinModelOverrides[kBunchinModelBlock] = &body.model;
    BunchinModelOverrides[kBunchinModelTop] = &body.model;
    const uint32_t savedFrame = StageFrameCounter;
    StageFrameCounter = 0;
    ClearSwitchChannelStates();
    auto grey = [&](const std::vector<uint8_t>& frame, float x) {
        int px, py;
        Project(x, 0.0f, &px, &py);
        return static_cast<int>(Pixel(frame, px, py) >> 8 & 0xFF);  // green
    };
    struct Case {
        int32_t mode;
        bool on;
        int a, b;  // -1: not pinned
    } const cases[] = {
        {0, false, 0x87, -1}, {1, true, 0x87, -1}, {2, false, 0x87, -1}, {2, true, 0x10, 0x20}, {3, true, 0x10, 0x20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.mode << " " << c.on);
        SwitchChannelStates[6] = c.on ? kSwitchChannelOn : 0;
        Task* t = CreateTaskWithWorks(kTaskWorkObject | kTaskWorkAux, 2, &ObjectBunchin, "BUNCHIN");
        t->objectWork->pos = {0.0f, -50.0f, 0.0f};  // hanging 30 up: drawn at y 0
        t->objectWork->ang = {c.mode, 0, 6};
        t->setEntry = &slot_;
        ExecTaskLevel(2);
        ASSERT_NE(BunchinWorkOf(t), nullptr);
        ClearFrame();
        DisplayBunchin(t);
        const auto frame = Frame();
        EXPECT_NEAR(grey(frame, -0.7f), c.a, 6);
        if (c.b >= 0) EXPECT_NEAR(grey(frame, 0.7f), c.b, 6);
        else EXPECT_GT(grey(frame, 0.7f), 0x20 - 6);
        EXPECT_NEAR(grey(frame, 0.0f), 0, 4) << "the blue body";
        FreeTask(t);
        SweepDeferredFree(1);
    }
    StageFrameCounter = savedFrame;
    ClearSwitchChannelStates();
}

}  // namespace
