// The super forms over their sample files: the loaders make the hero's
// (character 9, physics row 9) and the rival's (10, row 10) with their
// deformers and the hand-over's camera slots; flying with the stick follows
// the speed bands to the top speed and past it; a rise or sink brings the
// upward speed toward +-4.0 by 0.1 a frame (less the row's upward drag of
// 0.01 of it); the strengths are 2/1 rising, sinking or dashing, 3/3
// invincible, else 0/0; the homing dash starts within 200 of an unstruck
// weak point in any direction (along x too), flying at 10 toward it; port
// 0's pad drives player 1 while it is the active one; only the active one is
// drawn (both after a clear), seen by pixels; a hurt knocks it back until its
// immunity runs out. Expected values come
// from the rules of the characters, computed here in single precision.
#include <gtest/gtest.h>

#include <cmath>

#include "port/vx_deform.h"
#include "src/player/player_actions.h"
#include "src/player/player_service.h"
#include "tests/program/boss/last2/last2_super_scene.h"

namespace last2_super_test {

using last2_super_scene::Last2SuperScene;

class Last2SuperTest : public Last2SuperScene {};

TEST_F(Last2SuperTest, TheLoadersMakeBothSuperFormsOnTheirRows) {
    struct Case {
        int player;
        int8_t id;
        uint8_t deformerKind;
        int cameraSlots[2];
        int16_t motionBase;
    } const cases[] = {
        {0, 9, 0x12, {106, 108}, kSuperHeroMotionSlots},
        {1, 10, 0x13, {111, 115}, kSuperRivalMotionSlots},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.player);
        const PlayerWork* w = W(c.player);
        EXPECT_EQ(w->playerNumber, c.player);
        EXPECT_EQ(w->characterId, c.id);
        EXPECT_EQ(w->kind, c.id);
        EXPECT_EQ(O(c.player)->action, kSuperActionHover);
        EXPECT_EQ(w->status & kPlayerStatusInvincible, 0);
        // The flight bands and pushes of the rows.
        EXPECT_FLOAT_EQ(w->physics.walkSpeed, 0.46f);
        EXPECT_FLOAT_EQ(w->physics.jogSpeed, 1.39f);
        EXPECT_FLOAT_EQ(w->physics.runSpeed, 2.3f);
        EXPECT_FLOAT_EQ(w->physics.freeRunSpeed, 3.0f);
        EXPECT_FLOAT_EQ(w->physics.groundAcceleration, 0.05f);
        EXPECT_FLOAT_EQ(w->physics.groundSlowDown, -0.06f);
        EXPECT_FLOAT_EQ(w->physics.verticalDrag, -0.01f);
        const SuperFormWork* s = S(c.player);
        ASSERT_NE(s->deformer, nullptr);
        EXPECT_EQ(s->deformer->kind, c.deformerKind);
        EXPECT_FLOAT_EQ(s->deformer->factor, 0.4f);
        EXPECT_EQ(s->deformer->phaseStep, 0x400);
        EXPECT_NE(s->texlist, nullptr);
        EXPECT_NE(s->modelList, nullptr);
        EXPECT_NE(s->motionList, nullptr);
        for (int slot : c.cameraSlots) EXPECT_NE(CharacterMotionAt(slot), nullptr) << slot;
        // The motion of row 87 (the hover) is the list's own, of its frames.
        const PlayerMotionRow& hover = w->motion.rows[kSuperMotionHover];
        int k = 0;
        while (kSuperFormMotions[k] != kSuperMotionHover) ++k;
        EXPECT_EQ(hover.motionSlot, c.motionBase + k);
        ASSERT_NE(CharacterMotionAt(hover.motionSlot), nullptr);
        EXPECT_EQ(CharacterMotionAt(hover.motionSlot)->frameCount, fixture::SuperFormMotionFrames(k));
        EXPECT_EQ(PlayerTasks[c.player]->display, &DisplaySuperForm);
        EXPECT_EQ(PlayerTasks[c.player]->display4, &DisplaySuperFormAura);
        EXPECT_EQ(PlayerTasks[c.player]->destructor, &FreeSuperForm);
    }
    EXPECT_NE(SuperFormEffectHolder, nullptr);
    EXPECT_NE(SuperFormEffectTexlist, nullptr);
    // One manager for both loaders.
    int managers = 0;
    for (Task* t = TaskLevelHeads[0]; t != nullptr; t = t->next == TaskLevelHeads[0] ? nullptr : t->next)
        if (t->exec == &LastBoss2GamePlayersManagerExecutor) ++managers;
    EXPECT_EQ(managers, 1);
}

TEST_F(Last2SuperTest, RiseAndSinkApproachFourAtATenth) {
    struct Case {
        uint32_t button;
        uint8_t action;
        float sign;
    } const cases[] = {{input_bits::kA, kSuperActionRise, 1.0f}, {input_bits::kB, kSuperActionSink, -1.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        ObjectWork* o = O(0);
        PlayerWork* w = W(0);
        o->action = kSuperActionHover;
        o->flags = 0;
        w->localSpeed = {0.0f, 0.0f, 0.0f};
        // The entry sets the upward speed to 2.7 (at least / at most); each
        // frame it then steps 0.1 toward 4.0 and the upward drag takes 0.01
        // of the result.
        float u = 2.7f;
        Pad(c.button);
        for (int frame = 0; frame < 30; ++frame) {
            const float a = std::fmin(u + 0.1f, 4.0f);
            u = a + -0.01f * a;
            Step();
            ASSERT_EQ(o->action, c.action) << frame;
            EXPECT_NEAR(w->localSpeed.y, c.sign * u, 1e-4f) << frame;
        }
        // Held long enough the speed stands at 4.0 less its drag.
        EXPECT_NEAR(w->localSpeed.y, c.sign * 3.96f, 1e-4f);
        // Let go: back to the hover.
        ReleasePads();
        Step();
        EXPECT_EQ(o->action, kSuperActionHover);
        EXPECT_EQ(o->flags & kPlayerFlagAttacking, 0);
    }
}

TEST_F(Last2SuperTest, StrengthsFollowRisingDashingAndInvincibility) {
    ObjectWork* o = O(0);
    PlayerWork* w = W(0);
    const CollisionShape* shapes = o->collision->shapes;
    auto attack = [&] { return shapes[0].strength & 3; };
    auto defence = [&] { return (shapes[0].strength >> 2) & 3; };
    auto sphereOn = [&] { return (shapes[1].flags & 0x10u) == 0; };
    // Hovering: 0 / 0, no sphere.
    Step();
    EXPECT_EQ(attack(), 0);
    EXPECT_EQ(defence(), 0);
    EXPECT_FALSE(sphereOn());
    // Rising: 2 / 1 with the sphere and the body's flag 0x4000.
    Pad(input_bits::kA);
    Step();
    ASSERT_EQ(o->action, kSuperActionRise);
    EXPECT_EQ(attack(), 2);
    EXPECT_EQ(defence(), 1);
    EXPECT_TRUE(sphereOn());
    EXPECT_NE(shapes[0].flags & 0x4000u, 0u);
    // Invincible: 3 / 3 whatever it does.
    w->status = uint16_t(w->status | kPlayerStatusInvincible);
    Step();
    EXPECT_EQ(attack(), 3);
    EXPECT_EQ(defence(), 3);
    w->status = uint16_t(w->status & ~kPlayerStatusInvincible);
    ReleasePads();
    Step();
    EXPECT_EQ(o->action, kSuperActionHover);
    EXPECT_EQ(attack(), 0);
    EXPECT_EQ(defence(), 0);
    EXPECT_FALSE(sphereOn());
    // Dashing: 2 / 1 with the sphere.
    MakeWeakPoint({o->pos.x + 100.0f, o->pos.y, o->pos.z});
    o->action = kSuperActionFly;
    ASSERT_NE(HomingDashAtWeakPoint(o, w), 0);
    Pad(input_bits::kA, 100, 0);
    Step();
    EXPECT_EQ(o->action, kSuperActionDash);
    EXPECT_EQ(attack(), 2);
    EXPECT_EQ(defence(), 1);
    EXPECT_TRUE(sphereOn());
}

TEST_F(Last2SuperTest, TheHomingDashStartsTowardAnUnstruckWeakPointWithin200) {
    struct Case {
        VxVector offset;
        bool struck;
        bool starts;
    } const cases[] = {
        {{150.0f, 0.0f, 0.0f}, false, true},  // along x: no z component, started all the same
        {{0.0f, 0.0f, -199.0f}, false, true},    {{60.0f, 80.0f, 0.0f}, false, true},
        {{-120.0f, -50.0f, 90.0f}, false, true}, {{0.0f, 0.0f, 200.0f}, false, true},
        {{200.5f, 0.0f, 0.0f}, false, false},    {{0.0f, 0.0f, 0.0f}, false, false},  // on the weak point: no direction
        {{50.0f, 0.0f, 0.0f}, true, false},
    };
    ObjectWork* o = O(0);
    PlayerWork* w = W(0);
    // No boss: nothing.
    o->action = kSuperActionFly;
    EXPECT_EQ(HomingDashAtWeakPoint(o, w), 0);
    EXPECT_EQ(o->action, kSuperActionFly);
    const VxVector from = {10.0f, 20.0f, 30.0f};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.offset.x + 1000.0f * c.offset.y + 1.0e6f * c.offset.z);
        Task* weak = MakeWeakPoint({from.x + c.offset.x, from.y + c.offset.y, from.z + c.offset.z}, c.struck);
        o->pos = from;
        o->ang = {0, 0, 0};
        o->action = kSuperActionFly;
        o->flags = 0;
        w->localSpeed = {1.0f, 0.0f, 0.0f};
        const int32_t started = HomingDashAtWeakPoint(o, w);
        if (!c.starts) {
            EXPECT_EQ(started, 0);
            EXPECT_EQ(o->action, kSuperActionFly);
            EXPECT_EQ(w->localSpeed.x, 1.0f);
        } else {
            EXPECT_NE(started, 0);
            EXPECT_EQ(o->action, kSuperActionDash);
            EXPECT_EQ(w->motion.requested, kSuperMotionDash);
            EXPECT_NE(o->flags & kPlayerFlagAttacking, 0);
            // The world velocity is 10 along the way to the weak point.
            const float d = std::sqrt(c.offset.x * c.offset.x + c.offset.y * c.offset.y + c.offset.z * c.offset.z);
            VxVector v = w->localSpeed;
            VectorToObjectWorld(&v, o);
            EXPECT_NEAR(v.x, 10.0f * c.offset.x / d, 1e-3f);
            EXPECT_NEAR(v.y, 10.0f * c.offset.y / d, 1e-3f);
            EXPECT_NEAR(v.z, 10.0f * c.offset.z / d, 1e-3f);
            EXPECT_FALSE(std::isnan(v.x) || std::isnan(v.y) || std::isnan(v.z));
            // It faces along the way's horizontal part.
            VxVector f = {1.0f, 0.0f, 0.0f};
            VectorToObjectWorld(&f, o);
            const float h = std::sqrt(c.offset.x * c.offset.x + c.offset.z * c.offset.z);
            if (h > 0.0f) {
                EXPECT_NEAR(f.x, c.offset.x / h, 1e-3f);
                EXPECT_NEAR(f.z, c.offset.z / h, 1e-3f);
            }
        }
        FreeTask(weak);
        FreeTask(LastBoss2Task);
        LastBoss2Task = nullptr;
    }
}

TEST_F(Last2SuperTest, PortZeroDrivesPlayerOneWhileItIsActive) {
    // The hero active: the pad's A reaches the hero, the rival stays.
    Pad(input_bits::kA);
    Step();
    EXPECT_EQ(O(0)->action, kSuperActionRise);
    EXPECT_EQ(O(1)->action, kSuperActionHover);
    // The rival active with its control alone: the same pad lifts the rival.
    ReleasePads();
    Step();
    M().active = 1;
    DisablePlayerControl(0);
    EnablePlayerControl(1);
    Step();
    ASSERT_EQ(O(0)->action, kSuperActionHover);
    ASSERT_EQ(O(1)->action, kSuperActionHover);
    Pad(input_bits::kA);
    Step();
    EXPECT_EQ(ActionButtons[1].aHeld, 1);
    EXPECT_EQ(O(1)->action, kSuperActionRise);
    EXPECT_EQ(O(0)->action, kSuperActionHover);
    // The stick too: flying, then a sink with the action button.
    Pad(input_bits::kB, 0, 0);
    Step();
    EXPECT_EQ(O(1)->action, kSuperActionHover);
    Step();
    EXPECT_EQ(O(1)->action, kSuperActionSink);
    Pad(0, 100, 0);
    Step();
    EXPECT_EQ(O(1)->action, kSuperActionFlySink);
}

// Flying with the stick held fully ahead: below the top speed of 3.0 the push
// is 0.05 a frame in every band (the stick past 0.9); at and above it the
// push falls to 0.4 of that and the forward drag takes 1.7 x 0.008 of the
// excess, so the speed settles where 0.02 = 0.0136 (s - 3), at 4.47. Let go,
// it brakes by 0.06 a frame (the drag of 0.008 of the speed above 1.39)
// until the common integration stops it below 0.87 of 0.46.
TEST_F(Last2SuperTest, FlyingWithTheStickFollowsTheSpeedBands) {
    ObjectWork* o = O(0);
    PlayerWork* w = W(0);
    // Facing -x, the stick pushed to -x: no turn to make.
    o->ang = {0, 0x8000, 0};
    o->pos = {0.0f, 0.0f, 200.0f};
    Pad(0, -128, 0);
    float s = 0.0f;
    for (int frame = 0; frame < 700; ++frame) {
        float a = 0.0f;
        if (s > 3.0f) a += 1.7f * -0.008f * (s - 3.0f);
        s = s + (a + (s >= 3.0f ? 0.4f * 0.05f : 0.05f));
        Step();
        ASSERT_EQ(o->action, kSuperActionFly) << frame;
        ASSERT_NEAR(w->localSpeed.x, s, 2e-3f) << frame;
    }
    EXPECT_NEAR(w->localSpeed.x, 3.0f + 0.02f / 0.0136f, 0.01f);
    // It went along -x as far as the arena lets it: back to 1,499 from the
    // centre once beyond 1,500 (the manager's bounds).
    EXPECT_LT(o->pos.x, -1400.0f);
    EXPECT_LE(std::sqrt(o->pos.x * o->pos.x + o->pos.z * o->pos.z), 1500.0f + 5.0f);
    ReleasePads();
    for (int frame = 0; frame < 200 && w->localSpeed.x > 0.0f; ++frame) {
        float a = 0.0f;
        if (s > 1.39f) a += -0.008f * s;
        s = s + (a + -0.06f);
        if (s < 0.87f * 0.46f) s = 0.0f;
        Step();
        ASSERT_NEAR(w->localSpeed.x, s, 2e-3f) << frame;
    }
    EXPECT_EQ(w->localSpeed.x, 0.0f);
    Step();
    EXPECT_EQ(o->action, kSuperActionHover);
}

// A hurt (here a harmful surface under an unshielded character) knocks it
// back: action 15 with motion 21, 120 frames of immunity, the dash flag
// cleared, its forward speed backward; with the stick held it stays knocked
// back until the immunity has run out, then recovers (motion 99).
TEST_F(Last2SuperTest, AHurtKnocksTheCharacterBackUntilItsTimerRunsOut) {
    ObjectWork* o = O(0);
    PlayerWork* w = W(0);
    Pad(0, 100, 0);
    Steps(5);
    ASSERT_EQ(o->action, kSuperActionFly);
    o->flags = uint16_t(o->flags | kPlayerFlagAttacking);
    w->surfaceAttributes |= 0x400u;
    Step();
    EXPECT_EQ(o->action, kSuperActionKnockedBack);
    EXPECT_EQ(w->motion.requested, kSuperMotionHurt);
    EXPECT_EQ(PlayerImmunityTimer(o), 120);
    EXPECT_EQ(o->flags & kPlayerFlagAttacking, 0);
    EXPECT_LT(w->localSpeed.x, 0.0f);
    w->surfaceAttributes &= ~0x400u;
    // The hurt scattered its rings; given back, the drain does not lose it.
    EXPECT_EQ(LiveCounters.rings[0], 0);
    AddRings(0, 50);
    int knocked = 1;
    for (int frame = 0; frame < 200 && o->action == kSuperActionKnockedBack; ++frame) {
        Step();
        if (o->action == kSuperActionKnockedBack) ++knocked;
    }
    // The timer counts 120 down, one a frame; the frame it reaches 0 the
    // character recovers: 120 frames ended knocked back.
    EXPECT_EQ(knocked, 120);
    EXPECT_EQ(PlayerImmunityTimer(o), 0);
    EXPECT_EQ(w->motion.requested, kSuperMotionRecover);
}

// Drawn off-screen side by side 60 ahead of the camera: only the active
// super form shows (in its body colour, under the neutral light), both once
// the stage is cleared.
TEST_F(Last2SuperTest, OnlyTheActiveSuperFormIsDrawn) {
    constexpr float kDepth = 60.0f;
    O(0)->pos = {-12.0f, -7.0f, 5.0f - kDepth};
    O(1)->pos = {12.0f, -7.0f, 5.0f - kDepth};
    for (int p = 0; p < 2; ++p) O(p)->ang = {0, 0, 0};
    auto colourOf = [](const uint8_t(&c)[3]) { return uint32_t(c[0]) << 16 | uint32_t(c[1]) << 8 | c[2]; };
    const uint32_t hero = colourOf(fixture::kSuperHeroColour), rival = colourOf(fixture::kSuperRivalColour);
    struct Case {
        int active;
        uint8_t ended;
        bool heroShown, rivalShown;
    } const cases[] = {{0, 0, true, false}, {1, 0, false, true}, {0, 1, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.active + 10 * c.ended);
        M().active = int8_t(c.active);
        StageEnded = c.ended;
        ClearFrame();
        for (int p = 0; p < 2; ++p) DisplaySuperForm(PlayerTasks[p]);
        const std::vector<uint8_t> frame = Frame();
        // The middle of each body (7 above its feet).
        int px = 0, py = 0;
        Project(-12.0f * 5.0f / kDepth, 0.0f, &px, &py);
        const uint32_t left = Pixel(frame, px, py) & 0xFFFFFFu;
        Project(12.0f * 5.0f / kDepth, 0.0f, &px, &py);
        const uint32_t right = Pixel(frame, px, py) & 0xFFFFFFu;
        if (c.heroShown) EXPECT_TRUE(modeltest::Near(left, hero, 12)) << std::hex << left;
        else EXPECT_EQ(left, 0u) << std::hex << left;
        if (c.rivalShown) EXPECT_TRUE(modeltest::Near(right, rival, 12)) << std::hex << right;
        else EXPECT_EQ(right, 0u) << std::hex << right;
    }
    StageEnded = 0;
}

// From 4 minutes on the active character wears the time-warning glow at its
// body point (turned 0xD800 about Z), its white vertices turned to the grey level min(255, 128 +
// (f - 14,400) x 255 / 18,000): 128 at 4 minutes, 179 at 5, 255 from 8.
TEST_F(Last2SuperTest, TheGlowGreysUpAsTheTimeRunsOut) {
    struct Case {
        uint32_t frame;
        int32_t level;
    } const cases[] = {{14400, 128}, {18000, 179}, {21600, 230}, {32400, 255}, {40000, 255}};
    for (const Case& c : cases) EXPECT_EQ(SuperFormGlowLevel(c.frame), c.level) << c.frame;
    constexpr float kDepth = 40.0f;
    O(0)->pos = {0.0f, -7.0f, 5.0f - kDepth};
    O(0)->ang = {0, 0, 0};
    for (const Case& c : {cases[1], cases[3]}) {
        SCOPED_TRACE(c.frame);
        StageFrameCounter = c.frame;
        ClearFrame();
        // The body's draw records its body point (7 above the feet); the
        // glow covers the body there.
        DisplaySuperForm(PlayerTasks[0]);
        const VxVector& body = W(0)->draw.nodes[kPlayerBodyNode];
        EXPECT_NEAR(body.x, 0.0f, 1e-3f);
        EXPECT_NEAR(body.y, 0.0f, 1e-3f);
        EXPECT_NEAR(body.z, 5.0f - kDepth, 1e-3f);
        DisplaySuperFormAura(PlayerTasks[0]);
        const std::vector<uint8_t> frame = Frame();
        // 13 to the side of the body point, beyond the body: inside the
        // square only as it is turned 0xD800 (a turned square of half size
        // h reaches h / |sin 56.25 degrees| = 1.2 h along x).
        int px = 0, py = 0;
        Project(13.0f * 5.0f / kDepth, 0.0f, &px, &py);
        const uint32_t g = uint32_t(c.level);
        const uint32_t grey = g << 16 | g << 8 | g;
        const uint32_t seen = Pixel(frame, px, py) & 0xFFFFFFu;
        EXPECT_TRUE(modeltest::Near(seen, grey, 6)) << std::hex << seen;
    }
    // Before 4 minutes, or while dashing: no glow there.
    for (const bool dashing : {false, true}) {
        StageFrameCounter = dashing ? 18000 : 14396;
        O(0)->flags = uint16_t(dashing ? kPlayerFlagAttacking : 0);
        ClearFrame();
        DisplaySuperForm(PlayerTasks[0]);
        DisplaySuperFormAura(PlayerTasks[0]);
        const std::vector<uint8_t> frame = Frame();
        int px = 0, py = 0;
        Project(13.0f * 5.0f / kDepth, 0.0f, &px, &py);
        const uint32_t seen = Pixel(frame, px, py) & 0xFFFFFFu;
        EXPECT_FALSE(modeltest::Near(seen, 0xB3B3B3u, 6)) << std::hex << seen;
    }
    O(0)->flags = 0;
}

}  // namespace last2_super_test
