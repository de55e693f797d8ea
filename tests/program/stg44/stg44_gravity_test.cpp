// Stage 44's gravity fields: a sphere pulls toward its centre, a capsule
// toward its axis segment, a downward zone gives plain gravity whatever the
// other fields ask; of overlapping spheres the one loaded last pulls; a point
// at a centre or on an axis gets nothing (no invalid vector); the angles
// written give the direction back through SetGravityAngles; a sharp turn
// rumbles the pad. The expected directions are worked out here from the
// fields' geometry.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "src/kernel/task.h"
#include "src/camera/camera.h"
#include "src/land/land.h"
#include "src/object/o_asioto.h"
#include "src/object/set.h"
#include "src/player/player.h"
#include "src/sound/sound.h"
#include "src/stagecommon/gravity_cylinder.h"
#include "src/stg44/gravity_fields.h"

namespace stg44_gravity_test {

struct V {
    double x, y, z;
};
V Unit(V v) {
    const double l = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return {v.x / l, v.y / l, v.z / l};
}

// A field as a placement gives it: its kind in angle x, its turn in angles y
// and z, its radius and half length in scale x and y.
struct Field {
    int32_t angleX, angleY, angleZ;
    VxVector at;
    float radius, half;
};

class Stg44GravityTest : public ::testing::Test {
protected:
    void SetUp() override {
        savedHead_ = ForceFieldHead;
        ForceFieldHead = nullptr;
        for (int i = 0; i < 2; ++i) savedPlayers_[i] = PlayerObjectWorks[i];
        PlayerObjectWorks[0] = PlayerObjectWorks[1] = nullptr;
        savedGravity_ = Gravity;
        ResetGravity();
        ResetSoundCallRecord();
    }
    void TearDown() override {
        for (auto& t : tasks_) stg44::GravitySwitchDestructor(&t->task);
        tasks_.clear();
        ForceFieldHead = savedHead_;
        for (int i = 0; i < 2; ++i) PlayerObjectWorks[i] = savedPlayers_[i];
        Gravity = savedGravity_;
    }
    // Loads a field (its load function puts it into the force-field list);
    // its placement is kept loaded, so that no viewer is needed in its range.
    Task* Load(const Field& f, bool keepLoaded = true) {
        auto t = std::make_unique<Held>();
        t->work.ang = {f.angleX, f.angleY, f.angleZ};
        t->work.pos = f.at;
        t->work.scale = {f.radius, f.half, 0.0f};
        t->task.objectWork = &t->work;
        t->slot.flags = keepLoaded ? kSetSlotKeepLoaded : 0;
        t->slot.unloadRangeSquared = 168100.0f;
        t->task.setEntry = &t->slot;
        stg44::ObjectGravitySwitch(&t->task);
        tasks_.push_back(std::move(t));
        return &tasks_.back()->task;
    }
    struct Held {
        Task task{};
        ObjectWork work{};
        SetObjectSlot slot{};
    };
    std::vector<std::unique_ptr<Held>> tasks_;
    Task* savedHead_ = nullptr;
    ObjectWork* savedPlayers_[2] = {};
    GravityState savedGravity_{};
};

void ExpectDirection(const VxVector& got, V want, const char* what) {
    SCOPED_TRACE(what);
    EXPECT_NEAR(got.x, want.x, 1e-4);
    EXPECT_NEAR(got.y, want.y, 1e-4);
    EXPECT_NEAR(got.z, want.z, 1e-4);
}

TEST_F(Stg44GravityTest, EachKindPullsAsItsGeometrySays) {
    // A capsule turned a quarter about z: its axis runs along -x (the y axis
    // turned by 90 degrees), half length 100, radius 100, centred at (0, 500, 0).
    struct Case {
        const char* what;
        std::vector<Field> fields;
        VxVector point;
        V want;
    };
    const Field sphere{0, 0, 0, {0.0f, 0.0f, 0.0f}, 200.0f, 0.0f};
    const Field zone{2, 0, 0, {50.0f, 0.0f, 0.0f}, 300.0f, 0.0f};
    const Field capsule{1, 0, 0x4000, {0.0f, 500.0f, 0.0f}, 100.0f, 100.0f};
    const Case cases[] = {
        {"in a sphere: toward its centre", {sphere}, {30.0f, 40.0f, 120.0f}, Unit({-30, -40, -120})},
        {"just inside the reach (radius + 10)", {sphere}, {209.0f, 0.0f, 0.0f}, {-1, 0, 0}},
        {"beyond the reach: plain gravity", {sphere}, {0.0f, 0.0f, -211.0f}, {0, -1, 0}},
        {"in a sphere below it", {sphere}, {0.0f, -150.0f, 0.0f}, {0, 1, 0}},
        {"a sphere and a zone loaded after it", {sphere, zone}, {60.0f, 20.0f, 10.0f}, {0, -1, 0}},
        {"a zone and a sphere loaded after it", {zone, sphere}, {60.0f, 20.0f, 10.0f}, {0, -1, 0}},
        {"beside the capsule's middle: toward the axis", {capsule}, {50.0f, 500.0f, 30.0f}, {0, 0, -1}},
        {"above the capsule: down to the axis", {capsule}, {-20.0f, 580.0f, 0.0f}, {0, -1, 0}},
        {"past the capsule's end: toward the end point", {capsule}, {150.0f, 500.0f, 30.0f}, Unit({-50, 0, -30})},
        {"angle x 3 is a sphere (mod 3)", {{3, 0, 0, {0, 0, 0}, 200.0f, 0.0f}}, {0, 0, 100.0f}, {0, 0, -1}},
        {"angle x 0x15 is a zone (low 4 bits 5, mod 3)",
         {sphere, {0x15, 0, 0, {0, 0, 0}, 200.0f, 0.0f}},
         {0, 0, 100.0f},
         {0, -1, 0}},
        {"angle x 0x14 is a capsule (low 4 bits 4, mod 3)",
         {{0x14, 0, 0x4000, {0, 0, 0}, 100.0f, 100.0f}},
         {50.0f, 0, 30.0f},
         {0, 0, -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const Field& f : c.fields) Load(f);
        ExpectDirection(stg44::GravityDirectionAt(c.point), c.want, c.what);
        TearDown();
        SetUp();
    }
}

// The load checks the placement's range: a field with no player (nor the
// camera) within it is not linked and pulls nothing, not even for a step; with
// player 0 inside the range it pulls from its load on.
TEST_F(Stg44GravityTest, AFieldLoadedOutOfRangeIsNotLinked) {
    ObjectWork* const camera = CameraObjectWork;
    CameraObjectWork = nullptr;
    const Field sphere{0, 0, 0, {0.0f, 0.0f, 0.0f}, 200.0f, 0.0f};
    const VxVector p = {30.0f, 40.0f, 120.0f};
    ObjectWork far{};
    far.pos = {0.0f, 0.0f, 1000.0f};  // beyond 410 (168,100 squared)
    PlayerObjectWorks[0] = &far;
    Task* out = Load(sphere, false);
    EXPECT_EQ(ForceFieldHead, nullptr);
    EXPECT_EQ(out->exec, &FreeTask) << "freed at its next step";
    ExpectDirection(stg44::GravityDirectionAt(p), {0, -1, 0}, "out of range");
    ObjectWork near{};
    near.pos = {0.0f, 0.0f, 300.0f};
    PlayerObjectWorks[0] = &near;
    Task* in = Load(sphere, false);
    EXPECT_EQ(ForceFieldHead, in);
    ExpectDirection(stg44::GravityDirectionAt(p), Unit({-30, -40, -120}), "in range");
    PlayerObjectWorks[0] = nullptr;
    CameraObjectWork = camera;
}

TEST_F(Stg44GravityTest, OfTwoSpheresOnlyTheOneLoadedLastPulls) {
    const Field first{0, 0, 0, {-100.0f, 0.0f, 0.0f}, 300.0f, 0.0f};
    const Field second{0, 0, 0, {100.0f, 0.0f, 0.0f}, 300.0f, 0.0f};
    const VxVector p = {0.0f, 60.0f, 0.0f};
    Load(first);
    Load(second);
    ExpectDirection(stg44::GravityDirectionAt(p), Unit({100, -60, 0}), "the second");
    TearDown();
    SetUp();
    Load(second);
    Load(first);
    ExpectDirection(stg44::GravityDirectionAt(p), Unit({-100, -60, 0}), "the first, loaded last");
}

TEST_F(Stg44GravityTest, APointAtACentreOrOnAnAxisGetsNothingAndNoInvalidVector) {
    struct Case {
        const char* what;
        Field field;
        VxVector point;
    };
    const Case cases[] = {
        {"a sphere's centre", {0, 0, 0, {10.0f, 20.0f, 30.0f}, 200.0f, 0.0f}, {10.0f, 20.0f, 30.0f}},
        {"a capsule's axis", {1, 0, 0x4000, {0.0f, 500.0f, 0.0f}, 100.0f, 100.0f}, {60.0f, 500.0f, 0.0f}},
        {"a capsule's centre", {1, 0, 0, {0.0f, 0.0f, 0.0f}, 100.0f, 100.0f}, {0.0f, 0.0f, 0.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Load(c.field);
        ForceFieldResult sum;
        SumForceFields(&sum, &c.point);
        EXPECT_EQ(sum.flags & 1u, 0u) << "the field adds nothing";
        EXPECT_TRUE(std::isfinite(sum.vector.x) && std::isfinite(sum.vector.y) && std::isfinite(sum.vector.z));
        ExpectDirection(stg44::GravityDirectionAt(c.point), {0, -1, 0}, c.what);
        TearDown();
        SetUp();
    }
}

// The update writes each player's direction and angles; the angles turned
// back through SetGravityAngles give the direction within 2e-4.
TEST_F(Stg44GravityTest, TheAnglesWrittenGiveTheDirectionBack) {
    Load({0, 0, 0, {0.0f, 0.0f, 0.0f}, 1000.0f, 0.0f});
    const VxVector points[] = {{300.0f, 200.0f, -100.0f},
                               {-10.0f, -400.0f, 250.0f},
                               {0.0f, 10.0f, 600.0f},
                               {700.0f, 0.0f, 5.0f},
                               {-5.0f, -50.0f, -700.0f}};
    for (const VxVector& p : points) {
        ObjectWork player{};
        player.pos = p;
        PlayerObjectWorks[0] = &player;
        stg44::UpdatePlayerGravity();
        const V want = Unit({-p.x, -p.y, -p.z});
        ExpectDirection(Gravity.direction, want, "written");
        const int32_t ax = Gravity.angleX, az = Gravity.angleZ;
        SetGravityAngles(ax, az);
        EXPECT_NEAR(Gravity.direction.x, want.x, 2e-4);
        EXPECT_NEAR(Gravity.direction.y, want.y, 2e-4);
        EXPECT_NEAR(Gravity.direction.z, want.z, 2e-4);
        PlayerObjectWorks[0] = nullptr;
    }
    // Player 1's set is the second.
    ObjectWork second{};
    second.pos = {0.0f, 0.0f, -300.0f};
    PlayerObjectWorks[1] = &second;
    stg44::UpdatePlayerGravity();
    ExpectDirection(PlayerGravityVector(1), {0, 0, 1}, "player 1");
}

// A turn whose dot product with the last direction is below 0.7 rumbles
// that player's pad (value 40, 1 frame, strength 1); a smaller one does not;
// stepping out of every field turns gravity straight down at once.
TEST_F(Stg44GravityTest, ASharpTurnRumblesThePad) {
    Load({0, 0, 0, {0.0f, 0.0f, 0.0f}, 500.0f, 0.0f});
    struct Step {
        const char* what;
        VxVector at;
        V want;
        bool rumbles;
    };
    // cos 45 degrees is 0.7071: above the limit; 46 degrees (0.6947) below.
    const double a45 = 45.0 * 3.14159265358979 / 180.0, a46 = 46.0 * 3.14159265358979 / 180.0;
    const Step steps[] = {
        {"above the centre: still straight down", {0.0f, 300.0f, 0.0f}, {0, -1, 0}, false},
        {"45 degrees off",
         {float(300 * std::sin(a45)), float(300 * std::cos(a45)), 0.0f},
         Unit({-std::sin(a45), -std::cos(a45), 0}),
         false},
        {"beside the centre (45 degrees more)", {300.0f, 0.0f, 0.0f}, {-1, 0, 0}, false},
        {"out of the field: straight down at once", {900.0f, 0.0f, 0.0f}, {0, -1, 0}, true},
        {"back in, 46 degrees off down",
         {float(300 * std::sin(a46)), float(300 * std::cos(a46)), 0.0f},
         Unit({-std::sin(a46), -std::cos(a46), 0}),
         true},
        {"below the centre: a half turn", {0.0f, -300.0f, 0.0f}, {0, 1, 0}, true},
    };
    ObjectWork player{};
    PlayerObjectWorks[0] = &player;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        ResetSoundCallRecord();
        player.pos = s.at;
        stg44::UpdatePlayerGravity();
        ExpectDirection(Gravity.direction, s.want, s.what);
        const std::vector<VibrateCall>& calls = VibrateCallRecord();
        if (s.rumbles) {
            ASSERT_EQ(calls.size(), 1u);
            EXPECT_EQ(calls[0], (VibrateCall{0, 40, 1, 1}));
        } else {
            EXPECT_TRUE(calls.empty());
        }
    }
}

}  // namespace stg44_gravity_test
