// The sections' unmanned gun and its homing orbs: with F = 100 and player 0
// in the zone the gun fires on exactly the frames whose game random number r
// has 100 r / 32768 below 30 (the generator written out from its rule);
// F above 100 is cut to 100 at load, F = 0 or below never fires, nor does a
// frozen gun (which still turns); a zone of scale z 400.25 is a circle of
// radius 400 (height not counted) centred 250 along the gun's -x axis; the
// gun turns at most 128 a frame; an orb ends after its 1,201st frame, or 181
// frames after player 0 leaves the zone, bursts when an attack hits it, keeps
// flying while the world is frozen, and its destructor gives back its trail
// and work and clears their slots. Drawn (pixels), the orb's core blinks
// past age 1,080: hidden while bit 0x2 of the age is set.
#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/crt.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/task.h"
#include "src/kernel/world_freeze.h"
#include "src/stagecommon/unmanned_gun.h"
#include "src/stg34/o_gun35.h"
#include "src/stg34/section_kit_data.h"
#include "tests/support/level_tasks.h"
#include "tests/support/scenery_scene.h"
#include "tests/support/stage_draw_scene.h"

namespace {

int32_t Gun35Signed16(int32_t a) { return int16_t(uint16_t(a & 0xFFFF)); }

// The game's generator from its rule: x = 214013 x + 2531011, (x >> 16) & 0x7FFF.
struct Gun35Lcg {
    uint32_t x;
    int Next() {
        x = x * 214013u + 2531011u;
        return int((x >> 16) & 0x7FFF);
    }
};

class Gun35Test : public scenerytest::SceneryScene {
protected:
    void SetUp() override {
        SceneryScene::SetUp();
        if (HasFatalFailure()) return;
        CurrentStage = 36;
        for (auto& o : SectionKitOverridesOf(36).gun) o = nullptr;
        StageFrameCounter = 0;
        WorldFreeze = 0;
    }
    void TearDown() override {
        WorldFreeze = 0;
        SceneryScene::TearDown();
    }
    Task* Gun(VxVector at, int32_t aim, VxVector scale) {
        Task* t = Place(&ObjectMujinGun, at, {0, aim, 0});
        t->objectWork->scale = scale;
        t->setEntry->unloadRangeSquared = 0.0f;  // never unloaded
        t->exec(t);
        return t;
    }
    static std::vector<Task*> Orbs() { return stagetest::Tasks(3, "DrrTamaExec"); }
    // One frame of the gun (level 2) alone; the orbs it made are counted and
    // freed at once (their own frames draw nothing from the generator, but
    // their bursts would).
    int GunFrame() {
        ++StageFrameCounter;
        ExecTaskLevel(2);
        const std::vector<Task*> made = Orbs();
        for (Task* t : made) FreeTask(t);
        SweepDeferredFree(0);
        return int(made.size());
    }
    // One frame of everything.
    void Frame() {
        ++StageFrameCounter;
        ExecTaskLevel(2);
        ExecTaskLevel(3);
        SweepDeferredFree(0);
    }
    static bool Alive(const Task* orb) {
        for (Task* t : Orbs())
            if (t == orb && t->exec == &DrrTamaExec) return true;
        return false;
    }
};

// F = 100 with player 0 in the zone: a shot on exactly the frames the seeded
// generator gives (one draw a frame), about 30 % of 10,000.
TEST_F(Gun35Test, FullRateFiresOnExactlyTheGeneratorsFrames) {
    SetPlayer(0, 0, {-250.0f, 0.0f, 100.0f});
    Task* gun = Gun({0.0f, 0.0f, 0.0f}, 0, {100.0f, 1.0f, 400.25f});
    ASSERT_EQ(gun->exec, &ObjectMujinGunExec);
    const uint32_t seed = 0x2468ACEu;
    crt::srand(seed);
    Gun35Lcg lcg{seed};
    int shots = 0, mismatches = 0;
    for (int f = 0; f < 10000; ++f) {
        const bool expected = 100.0 * lcg.Next() / 32768.0 < 30.0;
        const int made = GunFrame();
        if ((made == 1) != expected || made > 1) ++mismatches;
        shots += made;
    }
    EXPECT_EQ(mismatches, 0);
    EXPECT_GT(shots, 2850);
    EXPECT_LT(shots, 3150);
}

// The rate at load and the frozen world: F above 100 is cut to 100; F = 0 or
// below never fires (but turns); a frozen gun turns and does not fire.
TEST_F(Gun35Test, RatesAndTheFrozenWorld) {
    struct Case {
        const char* what;
        float rate;
        uint8_t freeze;
        float rateAfterLoad;
        bool fires;
    } const cases[] = {
        {"F 250 is cut to 100", 250.0f, 0, 100.0f, true},
        {"F 0 never fires", 0.0f, 0, 0.0f, false},
        {"a negative F never fires", -40.0f, 0, -40.0f, false},
        {"a frozen gun does not fire", 100.0f, 2, 100.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ResetWorld();
        SetPlayer(0, 0, {-250.0f, 0.0f, 300.0f});
        WorldFreeze = c.freeze;
        Task* gun = Gun({0.0f, 0.0f, 0.0f}, 0, {c.rate, 1.0f, 400.25f});
        EXPECT_EQ(gun->objectWork->scale.x, c.rateAfterLoad);
        const uint16_t aim = UnmannedGunAim(gun);
        int shots = 0;
        for (int f = 0; f < 600; ++f) shots += GunFrame();
        EXPECT_EQ(shots > 0, c.fires) << shots;
        EXPECT_NE(UnmannedGunAim(gun), aim) << "it turns";
        WorldFreeze = 0;
    }
}

// Scale z 400.25: radius 400 about the point 250 along the gun's -x axis
// (turned by its aim angle; a quarter turn takes -x to +z), height ignored.
// Inside, the gun turns towards player 0; outside it stands still.
TEST_F(Gun35Test, TheZoneIsRadius400At250AlongMinusX) {
    struct Case {
        int32_t aim;
        VxVector player;
        bool inside;
    } const cases[] = {
        {0, {-250.0f + 399.0f, 0.0f, 0.0f}, true},
        {0, {-250.0f + 401.0f, 0.0f, 0.0f}, false},
        {0, {-250.0f, 0.0f, -399.0f}, true},
        {0, {-250.0f, 9000.0f, 100.0f}, true},
        {0, {-250.0f - 401.0f, 0.0f, 0.0f}, false},
        {0x4000, {100.0f, 0.0f, 600.0f}, true},  // 364 from (0, 0, 250)
        {0x4000, {0.0f, 0.0f, 250.0f + 401.0f}, false},
        {0x4000, {0.0f, 0.0f, -250.0f}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.aim << " " << c.player.x << " " << c.player.y << " " << c.player.z);
        ResetWorld();
        SetPlayer(0, 0, c.player);
        Task* gun = Gun({0.0f, 0.0f, 0.0f}, c.aim, {0.0f, 1.0f, 400.25f});
        EXPECT_EQ(UnmannedGunZoneRadius(gun->objectWork), 400);
        const uint16_t aim = UnmannedGunAim(gun);
        GunFrame();
        // The player's bearing from the gun is never the gun's own aim here.
        EXPECT_EQ(UnmannedGunAim(gun) != aim, c.inside);
    }
}

// The turn: at most 128 a frame, 0.3 of the way otherwise; it settles on
// player 0 (its aim then points the gun's -x axis at him).
TEST_F(Gun35Test, TurnsAtMost128AFrame) {
    const VxVector player = {0.0f, 0.0f, 150.0f};
    SetPlayer(0, 0, player);
    Task* gun = Gun({0.0f, 0.0f, 0.0f}, 0, {0.0f, 1.0f, 500.0f});
    const int32_t target = int32_t(std::atan2(0.0 - player.x, 0.0 - player.z) * 32768.0 / 3.14159265358979) - 0x4000;
    int32_t last = UnmannedGunAim(gun);
    GunFrame();
    EXPECT_EQ(std::abs(Gun35Signed16(UnmannedGunAim(gun) - last)), 128);
    for (int f = 0; f < 300; ++f) {
        last = UnmannedGunAim(gun);
        GunFrame();
        const int32_t step = std::abs(Gun35Signed16(UnmannedGunAim(gun) - last));
        const int32_t left = std::abs(Gun35Signed16(target - last));
        EXPECT_EQ(step, std::min(128, int32_t(0.3f * float(left)))) << f;
    }
    EXPECT_LE(std::abs(Gun35Signed16(UnmannedGunAim(gun) - target)), 3);
}

// An orb's life: with player 0 in the zone it runs 1,201 frames (its age then
// 1,201) and ends on the next; with player 0 leaving the zone on some frame
// its age jumps to 1,020 there and it ends 182 frames later (181 more frames
// of flight). It flies while the world is frozen.
TEST_F(Gun35Test, AnOrbEndsAtAge1201Or181FramesAfterPlayerZeroLeaves) {
    const VxVector centre = {0.0f, 0.0f, 0.0f};
    SetPlayer(0, 0, {0.0f, 0.0f, 900.0f});  // in the zone, beyond the homing range
    const VxVector at = {0.0f, 0.0f, -300.0f}, velocity = {0.0f, 0.0f, 0.0f};
    Task* orb = SpawnDrrTama(&at, &velocity, &centre, 1000.0f);
    ASSERT_NE(orb, nullptr);
    WorldFreeze = 2;
    for (int f = 0; f < 10; ++f) Frame();
    EXPECT_LT(orb->objectWork->pos.y, at.y) << "falls while the world is frozen";
    WorldFreeze = 0;
    for (int f = 10; f < 1201; ++f) Frame();
    EXPECT_TRUE(Alive(orb));
    EXPECT_EQ(orb->objectWork->spare, 1201);
    Frame();
    EXPECT_FALSE(Alive(orb)) << "ends on its 1,202nd frame";

    ResetWorld();
    SetPlayer(0, 0, {0.0f, 0.0f, 900.0f});
    orb = SpawnDrrTama(&at, &velocity, &centre, 1000.0f);
    ASSERT_NE(orb, nullptr);
    for (int f = 0; f < 100; ++f) Frame();
    EXPECT_EQ(orb->objectWork->spare, 100);
    PlayerObjectWorks[0]->pos = {0.0f, 0.0f, 1001.0f};  // out of the zone
    Frame();
    EXPECT_EQ(orb->objectWork->spare, 1020);
    for (int f = 0; f < 181; ++f) Frame();
    EXPECT_TRUE(Alive(orb)) << "181 frames after leaving";
    Frame();
    EXPECT_FALSE(Alive(orb));
}

// An attack's hit (ObjectWork flag 0x4) bursts the orb on its next frame;
// the destructor gives back the trail and the work and clears their slots.
TEST_F(Gun35Test, AHitBurstsItAndTheDestructorClearsItsSlots) {
    const VxVector centre = {0.0f, 0.0f, 0.0f};
    SetPlayer(0, 0, {0.0f, 0.0f, 900.0f});
    const VxVector at = {0.0f, 0.0f, -300.0f}, velocity = {1.0f, 0.0f, 0.0f};
    Task* orb = SpawnDrrTama(&at, &velocity, &centre, 1000.0f);
    ASSERT_NE(orb, nullptr);
    Frame();
    orb->objectWork->flags |= kDrrTamaHitFlag;
    Frame();
    EXPECT_FALSE(Alive(orb));

    Task* other = SpawnDrrTama(&at, &velocity, &centre, 1000.0f);
    ASSERT_NE(other, nullptr);
    ASSERT_NE(DrrTamaWorkOf(other), nullptr);
    ASSERT_NE(DrrTamaTrailOf(other), nullptr);
    DrrTamaDestroy(other);
    EXPECT_EQ(other->userWork, nullptr);
    EXPECT_EQ(DrrTamaTrailOf(other), nullptr);
    FreeTask(other);
    SweepDeferredFree(1);
}

// The draw scene's own override array stays empty: the section's items are
// put in place through its overrides (none here: the core draws as its
// plain stand-in box).
const void* gGun35DrawItems[kSectionGunDataCount] = {};

class Gun35DrawTest : public stagetest::StageDrawScene<gGun35DrawItems> {
protected:
    static constexpr float kDepth = 50.0f;
    void SetUp() override {
        StageDrawScene::SetUp();
        savedStage_ = CurrentStage;
        CurrentStage = 36;
        for (auto& o : SectionKitOverridesOf(36).gun) o = nullptr;
    }
    void TearDown() override {
        CurrentStage = savedStage_;
        StageDrawScene::TearDown();
    }
    // Where the point (x, y) of the plane kDepth in front of the camera shows.
    uint32_t AtDepth(const std::vector<uint8_t>& frame, float x, float y) const {
        int px = 0, py = 0;
        Project(x * 5.0f / kDepth, y * 5.0f / kDepth, &px, &py);
        return Pixel(frame, px, py) & 0x00FFFFFFu;
    }
    int16_t savedStage_ = 0;
};

TEST_F(Gun35DrawTest, TheCoreBlinksInItsLastFrames) {
    const VxVector at = {0.0f, 0.0f, 5.0f - kDepth}, still = {0.0f, 0.0f, 0.0f};
    Task* orb = SpawnDrrTama(&at, &still, &at, 100.0f);
    ASSERT_NE(orb, nullptr);
    struct Case {
        uint16_t age;
        bool shown;
    } const cases[] = {{0, true},     {1079, true}, {1081, true},  {1082, false},
                       {1083, false}, {1084, true}, {1086, false}, {1200, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.age);
        orb->objectWork->spare = c.age;
        const std::vector<uint8_t> frame = Draw(&DrrTamaDisplay, orb);
        EXPECT_EQ(AtDepth(frame, 0.0f, 0.0f) != 0u, c.shown) << std::hex << AtDepth(frame, 0.0f, 0.0f);
        EXPECT_EQ(AtDepth(frame, 6.0f, 6.0f), 0u) << "nothing beside it";
    }
    FreeTask(orb);
}

}  // namespace
