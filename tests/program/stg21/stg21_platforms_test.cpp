// The desert's and the compound's moving platforms, by frame-counter tables:
// ASHIBA's swing and bob and UGOKIDAI's bob against their laws worked out
// here in double precision (no sideways move with h or B 0, none at all with
// v or A 0, the low point 2A below the placed height), equal placements in
// step also across a reload, the riders' records equal to each frame's
// displacement through the reversals, UGOKIDAI's kind radii by the near
// flag; the turntable's rider move and turn, its hub and hum at turn rate 0
// and its crackle near player 0; the drum's roll by itself, its settling
// under a tilted rider only, its carry and the action it never carries.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <list>
#include <vector>

#include "src/kernel/game_flow.h"
#include "src/kernel/main_gc.h"
#include "src/kernel/memory.h"
#include "src/kernel/task.h"
#include "src/land/c_colli.h"
#include "src/land/land.h"
#include "src/land/land_ground.h"
#include "src/object/set.h"
#include "src/player/player.h"
#include "src/sound/sound.h"
#include "src/stagecommon/stage_execs.h"
#include "src/stagecommon/swing_platforms.h"
#include "src/stagecommon/turn_platforms.h"
#include "support/object_step_frame.h"
#include "tests/support/effect_scene.h"
#include "tests/support/model_scene.h"
#include "tests/support/stage_draw_scene.h"
#include "src/stagecommon/desert_platforms_data.h"
#include "port/vx_dlist.h"
#include "port/vx_mesh.h"
#include "tests/support/platform_riders.h"

namespace {

constexpr double kPlatformPi = 3.14159265358979323846;
double PlatformCos16(uint32_t a) { return std::cos(double(a & 0xFFFFu) * 2.0 * kPlatformPi / 65536.0); }
double PlatformSin16(uint32_t a) { return std::sin(double(a & 0xFFFFu) * 2.0 * kPlatformPi / 65536.0); }

struct PlatformLaw {
    int32_t angX, angY;
    float A, B;
};
struct PlatformPoint {
    double x, y, z;
};
// ASHIBA at frame F: t = cos(16 h F + 256 p) B, w = (cos(16 v F + 256 p) - 1) A.
PlatformPoint AshibaAt(const PlatformLaw& l, const VxVector& base, uint32_t f) {
    const uint32_t h = uint32_t(l.angX) & 0xFF, v = (uint32_t(l.angX) >> 8) & 0xFF;
    const uint32_t p = (uint32_t(l.angY) & 0xFF) * 256u, yaw = uint32_t(l.angY) & 0xFF00u;
    const double t = PlatformCos16(f * 16u * h + p) * l.B;
    const double w = (PlatformCos16(f * 16u * v + p) - 1.0) * l.A;
    return {base.x + PlatformSin16(yaw) * t, base.y + w, base.z + PlatformCos16(yaw) * t};
}
// UGOKIDAI: the whole X word the bob speed.
PlatformPoint UgokidaiAt(const PlatformLaw& l, const VxVector& base, uint32_t f) {
    const uint32_t p = (uint32_t(l.angY) & 0xFF) * 256u;
    return {base.x, base.y + (PlatformCos16(f * uint32_t(l.angX) + p) - 1.0) * l.A, base.z};
}

class DesertPlatformTest : public ::testing::Test, protected platformtest::PlatformRiders {
protected:
    void SetUp() override {
        frame_.Begin(kStart);
        LandInitBuffers();
        InitSound();
        SoundEffectTables[0] = &kTable;
        SoundListeners[0] = VxVector{0, 0, 0};
        savedStage_ = CurrentStage;
        CurrentStage = 21;
    }
    void TearDown() override {
        StopAllSoundEffects();
        SoundEffectTables[0] = nullptr;
        ExitSound();
        FreeAllTasks();
        SweepDeferredFree(1);
        LandFreeBuffers();
        CurrentStage = savedStage_;
        frame_.End();
    }
    static void Step() {
        ExecTaskLevel(2);
        SweepDeferredFree(0);
        ++GlobalFrameCounter;
    }
    // A platform row: object, aux and user work.
    Task* PlacePlatform(TaskCallback load, VxAngle3 ang, VxVector pos, VxVector scale) {
        return PlaceKept(load, kTaskWorkObject | kTaskWorkAux | kTaskWorkUser, ang, pos, scale);
    }

    static constexpr uint32_t kStart = 5000;
    static constexpr SeEntry kRows[9] = {{5, 10, 0, 0, 0, 0}, {5, 10, 0, 0, 1, 0}, {5, 10, 0, 0, 2, 0},
                                         {5, 10, 0, 0, 3, 0}, {5, 10, 0, 0, 4, 0}, {5, 10, 0, 0, 5, 0},
                                         {5, 10, 0, 0, 6, 0}, {5, 10, 0, 0, 7, 0}, {6, 10, 2, 0, 0, 0}};
    static constexpr SeTable kTable{9, kRows};
    int16_t savedStage_ = 0;
    sampletest::ObjectStepFrame frame_;
};

// ---- ASHIBA and UGOKIDAI ----

// Each case over 1,100 frames (a whole bob period of 1,024 frames): the position by the law, the riders' records
// equal to the frame's displacement (also on the frames the motion turns),
// the sideways and vertical extents the law allows.
TEST_F(DesertPlatformTest, AshibaFollowsItsLawAndHandsEachMoveToTheRiders) {
    struct Case {
        PlatformLaw law;
        bool sideways, bobs;
    } const cases[] = {
        {{0x0403, 0x4010, 30.0f, 50.0f}, true, true},   // h 3, v 4, facing 0x4000, phase 16
        {{0x0400, 0x0000, 30.0f, 50.0f}, false, true},  // h 0: no sideways
        {{0x0403, 0x2000, 30.0f, 0.0f}, false, true},   // B 0: no sideways
        {{0x0003, 0x8000, 30.0f, 50.0f}, true, false},  // v 0 at phase 0: the placed height
        {{0x0403, 0xC010, 0.0f, 50.0f}, true, false},   // A 0: the placed height
        {{0x0403, 0x0040, 30.0f, 50.0f}, true, true},   // phase 64: a quarter turn on
        {{0x0400, 0x4040, 30.0f, 50.0f}, false, true},  // h 0 at phase 64: no sideways offset
    };
    const VxVector base = {120.0f, 40.0f, -300.0f};
    MakePlayer(0, {5000, 0, 0});
    MakePlayer(1, {-5000, 0, 0});
    for (const Case& c : cases) {
        GlobalFrameCounter = kStart;
        Task* t = PlacePlatform(&desert::ObjectAshiba, {c.law.angX, c.law.angY, 0}, base, {0.0f, c.law.A, c.law.B});
        ASSERT_NE(t, nullptr);
        Step();  // the load at kStart
        PlatformPoint last = AshibaAt(c.law, base, kStart);
        ASSERT_NEAR(t->objectWork->pos.y, last.y, 1e-3);
        double lowY = 1e9, highY = -1e9, side = 0;
        const VxVector first = t->objectWork->pos;
        int reversals = 0;
        double lastDy = 0;
        for (int i = 1; i <= 1100; ++i) {
            const uint32_t f = GlobalFrameCounter;
            Step();
            const PlatformPoint p = AshibaAt(c.law, base, f);
            ASSERT_NEAR(t->objectWork->pos.x, p.x, 2e-3) << "frame " << f;
            ASSERT_NEAR(t->objectWork->pos.y, p.y, 2e-3) << "frame " << f;
            ASSERT_NEAR(t->objectWork->pos.z, p.z, 2e-3) << "frame " << f;
            for (int r = 0; r < 2; ++r) {
                const LandCarryRecord* rec = LandCarryOf(t, r);
                ASSERT_NE(rec, nullptr);
                ASSERT_NEAR(rec->positionChange.x, p.x - last.x, 3e-3) << "frame " << f;
                ASSERT_NEAR(rec->positionChange.y, p.y - last.y, 3e-3) << "frame " << f;
                ASSERT_NEAR(rec->positionChange.z, p.z - last.z, 3e-3) << "frame " << f;
                EXPECT_EQ(rec->angleChange.y, 0);
            }
            const double dy = p.y - last.y;
            if (i > 1 && dy * lastDy < 0) ++reversals;
            lastDy = dy;
            lowY = std::min(lowY, p.y);
            highY = std::max(highY, p.y);
            side = std::max(side, std::hypot(p.x - base.x, p.z - base.z));
            last = p;
        }
        if (c.sideways) {
            EXPECT_GT(side, 40.0);
        } else {
            // No sideways motion (an offset of cos(256 p) x B along the
            // facing stays where the phase puts it).
            EXPECT_EQ(t->objectWork->pos.x, first.x);
            EXPECT_EQ(t->objectWork->pos.z, first.z);
        }
        if (c.bobs) {
            // A period of 4096 / 4 = 1024 frames passes the low point (2A
            // below) and the top (the placed height), reversing at both.
            EXPECT_GE(reversals, 2);
            EXPECT_NEAR(lowY, base.y - 2.0 * c.law.A, 1e-2);
            EXPECT_NEAR(highY, base.y, 1e-2);
        } else {
            EXPECT_EQ(lowY, base.y);
            EXPECT_EQ(highY, base.y);
        }
        FreeTask(t);
        SweepDeferredFree(1);
    }
}

// At phase 0 the platform stands at its placed height at F = 0 and dips to
// exactly 2A below it half a period later.
TEST_F(DesertPlatformTest, PhaseZeroStartsAtThePlacedHeightAndDipsTwoABelow) {
    const VxVector base = {0.0f, 100.0f, 0.0f};
    MakePlayer(0, {5000, 0, 0});
    GlobalFrameCounter = 0;
    Task* a = PlacePlatform(&desert::ObjectAshiba, {0x0800, 0, 0}, base, {0.0f, 25.0f, 0.0f});  // v 8: 512 frames
    Task* u = PlacePlatform(&desert::ObjectUgokidai, {128, 0, 0}, {50.0f, 100.0f, 0.0f}, {0.0f, 25.0f, 0.0f});
    Step();
    EXPECT_FLOAT_EQ(a->objectWork->pos.y, 100.0f);
    EXPECT_FLOAT_EQ(u->objectWork->pos.y, 100.0f);
    while (GlobalFrameCounter <= 256) Step();
    EXPECT_NEAR(a->objectWork->pos.y, 50.0f, 1e-4);
    EXPECT_NEAR(u->objectWork->pos.y, 50.0f, 1e-4);
}

// UGOKIDAI bobs by the whole X word (high bits only wrap the angle), never
// sideways, and its riders take each frame's displacement.
TEST_F(DesertPlatformTest, UgokidaiBobsByItsWholeWordAndCarriesItsRiders) {
    CurrentStage = 23;
    struct Case {
        PlatformLaw law;
    } const cases[] = {
        {{300, 0x1234, 40.0f, 0.0f}}, {{0x10000 + 300, 0x1234, 40.0f, 0.0f}},  // the same bob as 300
        {{0, 0x0040, 40.0f, 0.0f}},                                            // v 0: still (at the phase's height)
        {{0, 0x0000, 40.0f, 0.0f}},                                            // v 0 at phase 0: the placed height
        {{500, 0x0040, 0.0f, 0.0f}},                                           // A 0: the placed height
    };
    const VxVector base = {-60.0f, 10.0f, 200.0f};
    MakePlayer(0, {5000, 0, 0});
    for (const Case& c : cases) {
        GlobalFrameCounter = kStart;
        Task* t = PlacePlatform(&desert::ObjectUgokidai, {c.law.angX, c.law.angY, 3}, base, {2.0f, c.law.A, 77.0f});
        Step();
        PlatformPoint last = UgokidaiAt(c.law, base, kStart);
        for (int i = 0; i < 200; ++i) {
            const uint32_t f = GlobalFrameCounter;
            Step();
            const PlatformPoint p = UgokidaiAt(c.law, base, f);
            ASSERT_EQ(t->objectWork->pos.x, base.x);
            ASSERT_EQ(t->objectWork->pos.z, base.z);
            ASSERT_NEAR(t->objectWork->pos.y, p.y, 2e-3) << f;
            ASSERT_NEAR(LandCarryOf(t, 0)->positionChange.y, p.y - last.y, 3e-3) << f;
            ASSERT_NEAR(LandCarryOf(t, 1)->positionChange.y, p.y - last.y, 3e-3) << f;
            last = p;
        }
        if (c.law.A == 0.0f || (c.law.angX == 0 && (c.law.angY & 0xFF) == 0)) {
            EXPECT_EQ(t->objectWork->pos.y, base.y);
        }
        FreeTask(t);
        SweepDeferredFree(1);
    }
}

// Two equal platforms placed apart move alike; one freed and placed again
// later resumes where the other is.
TEST_F(DesertPlatformTest, EqualPlacementsMoveInStepAlsoAfterAReload) {
    MakePlayer(0, {5000, 0, 0});
    const VxAngle3 ang = {0x0305, 0x6021, 2};
    const VxVector scale = {1.0f, 20.0f, 35.0f};
    const VxVector at0 = {0, 0, 0}, at1 = {400.0f, 30.0f, -90.0f};
    Task* a = PlacePlatform(&desert::ObjectAshiba, ang, at0, scale);
    Task* b = PlacePlatform(&desert::ObjectAshiba, ang, at1, scale);
    auto same = [&](Task* x, Task* y) {
        ASSERT_NEAR(x->objectWork->pos.x - at0.x, y->objectWork->pos.x - at1.x, 1e-3);
        ASSERT_NEAR(x->objectWork->pos.y - at0.y, y->objectWork->pos.y - at1.y, 1e-3);
        ASSERT_NEAR(x->objectWork->pos.z - at0.z, y->objectWork->pos.z - at1.z, 1e-3);
    };
    for (int i = 0; i < 90; ++i) {
        Step();
        same(a, b);
    }
    FreeTask(b);
    SweepDeferredFree(1);
    for (int i = 0; i < 37; ++i) Step();
    b = PlacePlatform(&desert::ObjectAshiba, ang, at1, scale);
    for (int i = 0; i < 60; ++i) {
        Step();
        same(a, b);
    }
}

// The near flag (0x100) of UGOKIDAI's kinds: radius + 15 with the radii 71,
// 71, 87, 71, 71, 87; ASHIBA's 86 whatever its kind.
TEST_F(DesertPlatformTest, NearFlagFollowsTheKindRadii) {
    CurrentStage = 23;
    const float radii[6] = {71, 71, 87, 71, 71, 87};
    MakePlayer(0, {5000, 0, 0});
    for (int kind = 0; kind < 12; ++kind) {
        const float r = radii[kind % 6] + 15.0f;
        Task* t = PlacePlatform(&desert::ObjectUgokidai, {0, 0, kind}, {0, 0, 0}, {0, 0, 0});
        Step();
        PlayerObjectWorks[0]->pos = {r - 0.5f, 0, 0};
        Step();
        EXPECT_NE(t->objectWork->flags & 0x100, 0) << kind;
        PlayerObjectWorks[0]->pos = {0, 0, r + 0.5f};
        Step();
        EXPECT_EQ(t->objectWork->flags & 0x100, 0) << kind;
        FreeTask(t);
        SweepDeferredFree(1);
    }
    CurrentStage = 21;
    Task* t = PlacePlatform(&desert::ObjectAshiba, {0, 0, 2}, {0, 0, 0}, {0, 0, 0});
    Step();
    PlayerObjectWorks[0]->pos = {85.5f, 0, 0};
    Step();
    EXPECT_NE(t->objectWork->flags & 0x100, 0);
    PlayerObjectWorks[0]->pos = {86.5f, 0, 0};
    Step();
    EXPECT_EQ(t->objectWork->flags & 0x100, 0);
}

// ---- The turntable ----

// A rider at the edge: each frame both records move by (x' - dx, 0, z' - dz)
// with (x', z') the offset turned by the step (x' = x cos a + z sin a, z' =
// z cos a - x sin a) and turn by -step; the table's angle is step x F +
// angle y (reversed by angle z bit 0); the second part follows it.
TEST_F(DesertPlatformTest, TurntableTurnsAndMovesItsRider) {
    struct Case {
        int32_t step, angY, angZ;
    } const cases[] = {{300, 0x1000, 0}, {300, 0x1000, 1}, {-1200, 0, 0}};
    const VxVector at = {100.0f, 20.0f, 50.0f};
    for (const Case& c : cases) {
        MakePlayer(0, {at.x + 120.0f, at.y + 5.0f, at.z - 40.0f});
        GlobalFrameCounter = kStart;
        Task* t = PlaceKept(&desert::ObjectTurntable, kTaskWorkObject | kTaskWorkAux, {c.step, c.angY, c.angZ}, at,
                            {1.0f, 1.0f, 1.0f});
        Step();
        ASSERT_NE(t->child, nullptr);
        Step();  // the part's load
        const int32_t step = (c.angZ & 1) ? -c.step : c.step;
        for (int i = 0; i < 40; ++i) {
            const uint32_t f = GlobalFrameCounter;
            Step();
            const uint32_t want = (uint32_t(step) * f + uint32_t(c.angY)) & 0xFFFFu;
            ASSERT_EQ(TaskSpareWord32(t, 1), want) << f;
            const double dx = PlayerObjectWorks[0]->pos.x - at.x, dz = PlayerObjectWorks[0]->pos.z - at.z;
            const double xr = dx * PlatformCos16(uint32_t(step)) + dz * PlatformSin16(uint32_t(step));
            const double zr = dz * PlatformCos16(uint32_t(step)) - dx * PlatformSin16(uint32_t(step));
            for (int r = 0; r < 2; ++r) {
                const LandCarryRecord* rec = LandCarryOf(t, r);
                ASSERT_NEAR(rec->positionChange.x, xr - dx, 1e-3);
                ASSERT_EQ(rec->positionChange.y, 0.0f);
                ASSERT_NEAR(rec->positionChange.z, zr - dz, 1e-3);
                ASSERT_EQ(rec->angleChange.y, -step);
                ASSERT_EQ(rec->angleChange.x, 0);
                ASSERT_EQ(rec->angleChange.z, 0);
            }
            // The rider is carried: the test moves it as the land would.
            PlayerObjectWorks[0]->pos.x = float(at.x + xr);
            PlayerObjectWorks[0]->pos.z = float(at.z + zr);
            // The part turns with the table (its node's Y angle).
            const auto* node = reinterpret_cast<const VxObject*>(t->child->userWork);
            ASSERT_NE(node, nullptr);
            ASSERT_EQ(uint32_t(node->ang[1]), want);
        }
        FreeTask(t);
        SweepDeferredFree(1);
        FreeTask(players_[0]);
        SweepDeferredFree(1);
        PlayerObjectWorks[0] = nullptr;
    }
}

// At turn rate 0 the table stands still, yet its hub keeps its hurting
// capsule registered and it hums every frame; the crackle plays only while
// player 0 is within 100 of the hub point (scale x + 1) x 10 above it.
TEST_F(DesertPlatformTest, StillTurntableHurtsAndHumsAndCracklesNearPlayerZero) {
    const VxVector at = {0.0f, 0.0f, 0.0f};
    MakePlayer(0, {500.0f, 0.0f, 0.0f});
    Task* t =
        PlaceKept(&desert::ObjectTurntable, kTaskWorkObject | kTaskWorkAux, {0, 0x2345, 0}, at, {1.0f, 1.0f, 1.0f});
    for (int i = 0; i < 30; ++i) Step();
    EXPECT_EQ(TaskSpareWord32(t, 1), 0x2345u);
    ASSERT_NE(t->objectWork->collision, nullptr);
    ASSERT_EQ(t->objectWork->collision->shapeCount, 1);
    const CollisionShape& hub = t->objectWork->collision->shapes[0];
    EXPECT_EQ(hub.form, kShapeCapsule);
    EXPECT_EQ(hub.flags & 0x400u, 0x400u);
    EXPECT_EQ(hub.strength, 0x22);
    EXPECT_EQ(hub.centre.y, 25.0f);
    EXPECT_EQ(CollisionGetClass(t), 4);
    EXPECT_EQ(ChannelsOf(1), 1);
    EXPECT_EQ(ChannelsOf(2), 0);
    // The hub point is at y 20; player 0 within 100 of it.
    PlayerObjectWorks[0]->pos = {0.0f, 20.0f, 99.0f};
    Step();
    EXPECT_EQ(ChannelsOf(1), 1);
    EXPECT_EQ(ChannelsOf(2), 1);
    EXPECT_EQ(TaskSpareWord32(t, 1), 0x2345u);
}

// ---- The rolling drum ----

class RollingDrumTest : public DesertPlatformTest {
protected:
    void SetUp() override {
        DesertPlatformTest::SetUp();
        CurrentStage = 23;
    }
    Task* PlaceDrum(int32_t speed, VxAngle3 law = {0, 0, 0}, VxVector scale = {0, 0, 0}) {
        return PlacePlatform(&desert::ObjectRollingDrum, {law.x, law.y, speed}, {0, 50.0f, 0}, scale);
    }
};

// Without a rider the roll grows by |sin(roll + s) - sin(roll)| x 4096 (at
// least 0.001 x 4096 while s is not 0) every frame and never stops; speed 0
// never rolls.
TEST_F(RollingDrumTest, RollsByItselfUnlessItsSpeedIsZero) {
    MakePlayer(0, {5000, 0, 0});
    Task* still = PlaceDrum(0);
    Task* slow = PlaceDrum(4);
    Task* fast = PlaceDrum(2000);
    Step();
    EXPECT_EQ(still->objectWork->kind, desert::kDrumKind);
    for (int i = 0; i < 300; ++i) {
        const uint16_t before = desert::DrumRoll(slow->objectWork);
        const uint16_t beforeFast = desert::DrumRoll(fast->objectWork);
        Step();
        ASSERT_EQ(desert::DrumRoll(still->objectWork), 0);
        const uint16_t d = uint16_t(desert::DrumRoll(slow->objectWork) - before);
        // At speed 4 the sine never changes by 0.001 in a frame: the least
        // step, (int)(0.001 x 4096) = 4, every frame.
        ASSERT_EQ(d, 4) << i;
        const double want =
            std::max(std::fabs(PlatformSin16(beforeFast + 2000u) - PlatformSin16(beforeFast)), 0.001) * 4096.0;
        const uint16_t df = uint16_t(desert::DrumRoll(fast->objectWork) - beforeFast);
        ASSERT_NEAR(double(df), want, 1.01) << i;
    }
}

// A player upright on a drum: tilted over 64, the roll settles toward the
// nearest quarter turn by (nearest - roll) x 32 / 33 a frame; tilted 64 or
// less (or past 4096: not upright) the drum of speed 0 keeps its roll.
TEST_F(RollingDrumTest, SettlesUnderATiltedRiderOnly) {
    MakePlayer(0, {0, 80.0f, 0});
    Task* t = PlaceDrum(0);
    Step();
    StandOn(0, t);
    struct Case {
        int32_t tiltX, tiltZ;
        bool settles;
    } const cases[] = {{0, 0, false}, {64, -64, false}, {65, 0, true}, {0, -300, true}, {5000, 0, false}};
    for (const Case& c : cases) {
        desert::DrumRoll(t->objectWork) = 0x3100;
        PlayerObjectWorks[0]->ang = {c.tiltX, 0, c.tiltZ};
        int32_t roll = 0x3100;
        for (int i = 0; i < 4; ++i) {
            Step();
            if (c.settles) {
                const int32_t nearest = (roll + 0x2000) & ~0x3FFF;
                roll = roll + int32_t(int16_t(uint16_t(nearest - roll))) * 32 / 33;
            }
            ASSERT_EQ(desert::DrumRoll(t->objectWork), uint16_t(roll)) << c.tiltX << " " << c.tiltZ;
        }
    }
    // Off the ground the drum of speed 0 still does not roll.
    StepOff(0, {0, 80.0f, 0});
    desert::DrumRoll(t->objectWork) = 0x3100;
    Step();
    EXPECT_EQ(desert::DrumRoll(t->objectWork), 0x3100);
}

// The carry of player 0: with the roll still and a bob, the point moves with
// the drum; with the roll turning, the point keeps its distance from the
// axis and its place along it; with action 51 the record is cleared.
TEST_F(RollingDrumTest, CarriesPlayerZeroButNotInActionFiftyOne) {
    MakePlayer(0, {0, 80.0f, 0});
    MakePlayer(1, {5000, 0, 0});
    Task* bob = PlaceDrum(0, {0x0200, 0x0010, 0}, {0, 10.0f, 0});  // v 2 bob, phase 16
    Step();
    for (int i = 0; i < 20; ++i) {
        const float y = bob->objectWork->pos.y;
        Step();
        const LandCarryRecord* r = LandCarryOf(bob, 0);
        ASSERT_NEAR(r->positionChange.y, bob->objectWork->pos.y - y, 1e-3);
        ASSERT_NEAR(r->positionChange.x, 0.0f, 1e-4);
        ASSERT_NEAR(r->positionChange.z, 0.0f, 1e-4);
        EXPECT_EQ(LandCarryOf(bob, 1)->positionChange.y, 0.0f);  // player 0 only
    }
    FreeTask(bob);
    SweepDeferredFree(1);
    Task* roll = PlaceDrum(1500);
    Step();
    const VxVector axis = roll->objectWork->pos;
    int turned = 0;
    for (int i = 0; i < 20; ++i) {
        const uint16_t before = desert::DrumRoll(roll->objectWork);
        Step();
        const LandCarryRecord* r = LandCarryOf(roll, 0);
        const VxVector p = PlayerObjectWorks[0]->pos;
        const VxVector w = {p.x + r->positionChange.x, p.y + r->positionChange.y, p.z + r->positionChange.z};
        ASSERT_NEAR(w.x, p.x, 1e-3);  // along the axis (yaw 0: the X axis)
        const double d0 = std::hypot(p.y - axis.y, p.z - axis.z), d1 = std::hypot(w.y - axis.y, w.z - axis.z);
        ASSERT_NEAR(d1, d0, 1e-2);
        const double turn = std::fabs(std::remainder(
            std::atan2(w.z - axis.z, w.y - axis.y) - std::atan2(p.z - axis.z, p.y - axis.y), 2.0 * kPlatformPi));
        const double want = double(uint16_t(desert::DrumRoll(roll->objectWork) - before)) * 2.0 * kPlatformPi / 65536.0;
        ASSERT_NEAR(turn, want, 1e-3);
        if (want > 0) ++turned;
        EXPECT_NEAR(std::abs(r->angleChange.x), int32_t(uint16_t(desert::DrumRoll(roll->objectWork) - before)), 2);
        PlayerObjectWorks[0]->pos = w;
    }
    EXPECT_GT(turned, 10);
    PlayerObjectWorks[0]->action = desert::kDrumUncarriedAction;
    Step();
    const LandCarryRecord* r = LandCarryOf(roll, 0);
    EXPECT_EQ(r->positionChange.x, 0.0f);
    EXPECT_EQ(r->positionChange.y, 0.0f);
    EXPECT_EQ(r->positionChange.z, 0.0f);
    EXPECT_EQ(r->angleChange.x, 0);
}

// ---- The platforms drawn, by pixels ----

class DesertPlatformDrawTest : public effecttest::EffectDrawScene {
protected:
    void SetUp() override {
        EffectDrawScene::SetUp();
        if (HasFatalFailure()) return;
        vxClearDisplayListCache();
        VxMeshPassMask = 3;
        VxMeshTranslucentVertexColor = 0;
        LandInitBuffers();
        savedStage_ = CurrentStage;
        savedFrame_ = GlobalFrameCounter;
        ClearOverrides();
    }
    void TearDown() override {
        ClearOverrides();
        FreeAllTasks();
        SweepDeferredFree(1);
        LandFreeBuffers();
        CurrentStage = savedStage_;
        GlobalFrameCounter = savedFrame_;
        EffectDrawScene::TearDown();
    }
    static void ClearOverrides() {
        for (auto& stage : desert::PlatformDataOverride)
            for (auto& o : stage) o = nullptr;
    }
    // The platform at the origin of the scene, loaded at frame `frame`.
    Task* Load(TaskCallback load, VxAngle3 ang, VxVector scale, uint32_t frame) {
        GlobalFrameCounter = frame;
        Task* t = CreateTaskWithWorks(kTaskWorkObject | kTaskWorkAux | kTaskWorkUser, 2, load, "platform");
        SetObjectSlot& slot = slots_.emplace_back();
        slot.flags = kSetSlotKeepLoaded | kSetSlotLoaded | kSetSlotActive;
        slot.unloadRangeSquared = 1.0e12f;
        t->setEntry = &slot;
        t->objectWork->ang = ang;
        t->objectWork->scale = scale;
        t->exec(t);
        return t;
    }
    std::vector<uint8_t> Drawn(Task* t) {
        vxClearDisplayListCache();
        ClearFrame();
        t->display(t);
        return Frame();
    }
    uint32_t At(const std::vector<uint8_t>& frame, float x, float y) const {
        int px = 0, py = 0;
        Project(x, y, &px, &py);
        return Pixel(frame, px, py) & 0x00FFFFFFu;
    }
    std::list<SetObjectSlot> slots_;
    int16_t savedStage_ = 0;
    uint32_t savedFrame_ = 0;
};

bool PlatformRed(uint32_t c) { return modeltest::Near(c, 0xFF0000u, 24); }
bool PlatformGreen(uint32_t c) { return modeltest::Near(c, 0x00FF00u, 24); }
bool PlatformBlack(uint32_t c) { return modeltest::Near(c, 0u, 8); }

// Half a bob period on (v 8 at phase 0: 256 frames), the platform (a green
// quad) stands 2A = 1 below its place, the shade (a red quad) stays at the
// placed height: ASHIBA's DrawGroundShadeScaled and UGOKIDAI's scaled draw.
TEST_F(DesertPlatformDrawTest, GroundShadeStaysAtThePlacedHeight) {
    stagetest::ColourQuadNode mesh(-0.3f, 0.3f, -0.15f, 0.15f, 0, 255, 0);
    modeltest::ColourQuad shade(255, 0, 0, 0.3f, 0.15f, 1.0f);
    lowtest::LowObject<VxObject> shadeNodeRecord;
    VxObject& shadeNode = *shadeNodeRecord;
    shadeNode.model = &shade.model;
    shadeNode.scl[0] = shadeNode.scl[1] = shadeNode.scl[2] = 1.0f;
    for (int s = 0; s < desert::kDesertStages; ++s) {
        desert::PlatformDataOverride[s][int(desert::PlatformData::KindMesh)] = &mesh.node;
        desert::PlatformDataOverride[s][int(desert::PlatformData::Shade)] = &shadeNode;
    }
    struct Case {
        int16_t stage;
        TaskCallback load;
        int32_t angX;
    } const cases[] = {{21, &desert::ObjectAshiba, 0x0800}, {23, &desert::ObjectUgokidai, 128}};
    for (const Case& c : cases) {
        CurrentStage = c.stage;
        Task* still = Load(c.load, {c.angX, 0, 0}, {0.0f, 0.5f, 0.0f}, 0);
        auto frame = Drawn(still);
        // At frame 0 both stand at the place: the green quad drawn over the red one.
        EXPECT_TRUE(PlatformGreen(At(frame, 0.0f, 0.0f))) << std::hex << At(frame, 0.0f, 0.0f);
        EXPECT_TRUE(PlatformBlack(At(frame, 0.0f, -1.0f))) << std::hex << At(frame, 0.0f, -1.0f);
        FreeTask(still);
        SweepDeferredFree(1);
        Task* low = Load(c.load, {c.angX, 0, 0}, {0.0f, 0.5f, 0.0f}, 256);
        ASSERT_NEAR(low->objectWork->pos.y, -1.0f, 1e-4);
        frame = Drawn(low);
        EXPECT_TRUE(PlatformRed(At(frame, 0.0f, 0.0f))) << c.stage << std::hex << " " << At(frame, 0.0f, 0.0f);
        EXPECT_TRUE(PlatformGreen(At(frame, 0.0f, -1.0f))) << c.stage << std::hex << " " << At(frame, 0.0f, -1.0f);
        FreeTask(low);
        SweepDeferredFree(1);
    }
}

// ASHIBA's angle z bit 8 turns the drawn model a quarter turn more (a quad
// off to +x seen edge-on), while its land node keeps the placed facing.
TEST_F(DesertPlatformDrawTest, QuarterTurnBitTurnsOnlyTheDrawnModel) {
    CurrentStage = 21;
    stagetest::ColourQuadNode mesh(0.2f, 0.8f, -0.2f, 0.2f, 0, 255, 0);
    desert::PlatformDataOverride[0][int(desert::PlatformData::KindMesh)] = &mesh.node;
    for (int bit : {0, 1}) {
        Task* t = Load(&desert::ObjectAshiba, {0, 0, bit ? 0x100 : 0}, {0.0f, 0.0f, 0.0f}, 0);
        const auto frame = Drawn(t);
        EXPECT_EQ(PlatformGreen(At(frame, 0.5f, 0.0f)), bit == 0) << bit << std::hex << " " << At(frame, 0.5f, 0.0f);
        const auto* node = reinterpret_cast<const VxObject*>(t->velocityWork);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->ang[1], 0);
        FreeTask(t);
        SweepDeferredFree(1);
    }
}

}  // namespace
