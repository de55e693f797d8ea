// Stage 17's parked cars drawn over the sample tree's stage-17 data (the cars'
// model: a body with the beacon block on its roof and the beacon's two
// turning lights), the beacon glows taking the common glow picture (the gold
// "ring01"): the beacon on the car's roof, its lights' glows added onto what
// lies behind by how much each turning light faces the view; and a car the
// display could not draw has its shapes off (players pass through it) until
// it is drawn again.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ostream>
#include <vector>

#include "src/kernel/main_gc.h"
#include "src/kernel/memory.h"
#include "src/kernel/task.h"
#include "src/land/c_colli.h"
#include "src/object/common_textures.h"
#include "src/player/player.h"
#include "src/stagecommon/traffic.h"
#include "src/stg13/stg17_data.h"
#include "src/stg13/stg17_parked_cars.h"
#include "tests/support/player_slots.h"
#include "tests/support/sample_scene.h"
#include "tools/fixture/sample_stage17.h"

namespace {
namespace parkeddraw {

struct ParkedRgb {
    int r, g, b;
};
std::ostream& operator<<(std::ostream& os, const ParkedRgb& c) {
    return os << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}
// The cleared frame and the glow picture's colour (the sample tree's "ring01").
constexpr ParkedRgb kParkedBackground = {0, 0, 160};
constexpr ParkedRgb kParkedGold = {0xFF, 0xD0, 0x40};
// The car stands away from the origin, heading 0; a police car (kind 7).
constexpr VxVector kParkedAt = {200.0f, 0.0f, -100.0f};
constexpr float kParkedPoliceScaleY = 7.0f;
// The beacon block sits on the roof (its node at the body's height), its
// lights 1.5 above the node, 5 to either side, lit along the beacon's +z.
constexpr float kParkedLightY = fixture::kStage17CarHalf[1] + 1.5f;
constexpr float kParkedLightSide = 5.0f;
// The glow sprites' half size (10 x 8 about the light).
constexpr float kParkedGlowHalf[2] = {10.0f, 8.0f};

uint32_t ParkedArgb(const ParkedRgb& c) {
    return 0xFF000000u | uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | uint32_t(c.b);
}

// `over` added onto `under` with alpha a (0 to 255), each channel at most 255.
ParkedRgb Added(const ParkedRgb& over, int a, const ParkedRgb& under) {
    auto add = [&](int o, int u) {
        const int v = u + int(std::lround(o * a / 255.0));
        return v > 255 ? 255 : v;
    };
    return {add(over.r, under.r), add(over.g, under.g), add(over.b, under.b)};
}

bool ParkedNear(const ParkedRgb& a, const ParkedRgb& b, int tolerance) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

}  // namespace parkeddraw

using namespace parkeddraw;

class ParkedCarDrawTest : public sampletest::SampleTreeScene {
protected:
    void SetUp() override {
        SampleTreeScene::SetUp();
        if (HasFatalFailure()) return;
        FreeAllTasks();
        SweepDeferredFree(1);
        ForgetCarKindModels();  // taken again from this tree's data module
        ASSERT_EQ(LoadCommonEffectTextures(), 1);
        for (const void*& o : Stg17DataOverride) o = nullptr;
        Stg17DataOverride[int(Stg17Data::CarBeaconTexlist)] = &CommonEffectTexlist;
        Stg17TakeParkedCarData();
        savedCounter_ = GlobalFrameCounter;
        slots_.Take(false, false);
        player_.pos = kParkedAt;  // near the car: it stays loaded
        PlayerObjectWorks[0] = &player_;
    }
    void TearDown() override {
        FreeAllTasks();
        SweepDeferredFree(1);
        Stg17ForgetParkedCarData();
        ForgetCarKindModels();
        for (const void*& o : Stg17DataOverride) o = nullptr;
        ReleaseCommonEffectTextures();
        GlobalFrameCounter = savedCounter_;
        slots_.Restore();
        SampleTreeScene::TearDown();
    }
    Task* PoliceCar() {
        Task* t = CreateTaskWithWorks(kTaskWorkObject, 2, &ObjectCarKaz17, "CARKAZ");
        if (t == nullptr) return nullptr;
        t->objectWork->pos = kParkedAt;
        t->objectWork->scale.y = kParkedPoliceScaleY;
        ObjectCarKaz17(t);
        return t;
    }
    // Every task's passes over a frame cleared to the background, seen from
    // `eye` along `look`.
    std::vector<uint8_t> Shoot(const VxVector& eye, const VxVector& look) {
        return ShootFromTestCamera(eye, look, ParkedArgb(kParkedBackground));
    }
    ParkedRgb At(const std::vector<uint8_t>& frame, const VxVector& eye, const VxVector& look, const VxVector& p) {
        const uint32_t c = PixelOfWorldPoint(frame, eye, look, p);
        return {int(c >> 16 & 0xFF), int(c >> 8 & 0xFF), int(c & 0xFF)};
    }
    static bool ShapesOff(const Task* car) {
        const CollisionRecord* r = car->objectWork->collision;
        if (r == nullptr || r->shapeCount <= 0) return false;
        for (int32_t i = 0; i < r->shapeCount; ++i)
            if ((r->shapes[i].flags & kShapeDisabled) == 0) return false;
        return true;
    }
    static bool ShapesOn(const Task* car) {
        const CollisionRecord* r = car->objectWork->collision;
        if (r == nullptr || r->shapeCount <= 0) return false;
        for (int32_t i = 0; i < r->shapeCount; ++i)
            if ((r->shapes[i].flags & kShapeDisabled) != 0) return false;
        return true;
    }

    ObjectWork player_{};
    PlayerWork playerWork_{};
    sampletest::PlayerSlotsAside slots_;
    uint32_t savedCounter_ = 0;
};

// Seen from 120 in front of the car (+z), level with the lights, at frame
// counter k the beacon has turned k x 1280 about Y. At turn 0 both lights face
// the view: each light's glow (the gold picture, full strength) is added onto
// the background beside and above the beacon block, which shows red on the
// roof between them. At k = 26 (182.8 degrees) the lights have swapped sides:
// the first now faces away (no glow), the second is lit on both sides
// (|cos 182.8| = 0.9988, alpha 254); only its side glows. The fixed lights face
// the car's -z, away from this view: they add nothing. Turned half round, the
// car turns its beacon with it.
TEST_F(ParkedCarDrawTest, TheBeaconsLightsGlowByHowMuchTheyFaceTheView) {
    Task* car = PoliceCar();
    ASSERT_NE(car, nullptr);
    ASSERT_NE(CarKindOf(car), nullptr);
    ASSERT_NE(CarKindOf(car)->nearBody, nullptr) << "the sample tree holds the cars' model";
    ASSERT_NE(CarKindOf(car)->nearBody->child, nullptr) << "with its beacon";
    const VxVector eye{kParkedAt.x, kParkedLightY, kParkedAt.z + 120.0f}, look{0.0f, 0.0f, -1.0f};
    // Above the beacon block (its top 3 above the roof), within a glow's
    // height; 12 to either side: inside the glow of the light on that side only.
    const float probeY = kParkedLightY + 0.6f * kParkedGlowHalf[1];
    const float probeSide = kParkedLightSide + 0.7f * kParkedGlowHalf[0];
    const VxVector left{kParkedAt.x - probeSide, probeY, kParkedAt.z};
    const VxVector right{kParkedAt.x + probeSide, probeY, kParkedAt.z};
    // Far beside the car: the background alone.
    const VxVector aside{kParkedAt.x + 60.0f, probeY, kParkedAt.z};

    GlobalFrameCounter = 0;
    auto frame = Shoot(eye, look);
    const ParkedRgb lit = Added(kParkedGold, 255, kParkedBackground);
    for (const VxVector& p : {left, right}) {
        const ParkedRgb seen = At(frame, eye, look, p);
        EXPECT_TRUE(ParkedNear(seen, lit, 6)) << seen << " want " << lit << " at x " << p.x;
    }
    EXPECT_TRUE(ParkedNear(At(frame, eye, look, aside), kParkedBackground, 2));
    // The beacon block on the car's roof, in front of the glows.
    const ParkedRgb beacon = At(frame, eye, look, {kParkedAt.x, kParkedLightY, kParkedAt.z + 2.5f});
    EXPECT_GT(beacon.r, 150) << beacon;
    EXPECT_LT(beacon.g, 90) << beacon;

    GlobalFrameCounter = 26;
    frame = Shoot(eye, look);
    const ParkedRgb second = Added(kParkedGold, 254, kParkedBackground);
    const ParkedRgb seenLeft = At(frame, eye, look, left), seenRight = At(frame, eye, look, right);
    EXPECT_TRUE(ParkedNear(seenLeft, second, 6)) << seenLeft << " want " << second;
    EXPECT_TRUE(ParkedNear(seenRight, kParkedBackground, 2)) << seenRight;

    // The beacon turns on the car: a car turned half round (heading 0x8000)
    // adds its half turn to the beacon's, 182.8 + 180 degrees: both lights face
    // the view again (cos 2.8 degrees = 0.9988, alpha 254 each).
    car->objectWork->ang.y = 0x8000;
    frame = Shoot(eye, look);
    for (const VxVector& p : {left, right}) {
        const ParkedRgb seen = At(frame, eye, look, p);
        EXPECT_TRUE(ParkedNear(seen, second, 6)) << seen << " want " << second << " at x " << p.x;
    }
}

// The car's shapes follow the last display: a car drawn (120 ahead) has them on
// and pushes a player standing in its box out sideways; one the display could
// not draw (beyond 700 ahead, or behind the view by more than its radius) has
// them off and pushes nobody; drawn again, they are on again.
TEST_F(ParkedCarDrawTest, ACarUndrawnLastFrameHasItsShapesOff) {
    Task* car = PoliceCar();
    ASSERT_NE(car, nullptr);
    ASSERT_NE(car->objectWork->collision, nullptr);
    PlayerWorks[0] = &playerWork_;
    // 10 along the car and 3 to its side, well inside the box (half 15 x 30):
    // nearer its side, so pushed out along x.
    player_.pos = {kParkedAt.x + 3.0f, kParkedAt.y + 5.0f, kParkedAt.z + 10.0f};
    const VxVector look{0.0f, 0.0f, -1.0f};
    struct Case {
        const char* what;
        float eyeZ;  // from the car along +z, looking back along -z
        bool drawn;
    } const cases[] = {
        {"120 ahead", 120.0f, true},           {"800 ahead", 800.0f, false}, {"120 ahead again", 120.0f, true},
        {"60 behind the view", -60.0f, false}, {"300 ahead", 300.0f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const VxVector eye{kParkedAt.x, 20.0f, kParkedAt.z + c.eyeZ};
        const auto frame = Shoot(eye, look);
        if (c.eyeZ > 0.0f) {
            // The body's front face, or the background where it is not drawn.
            const ParkedRgb body = At(frame, eye, look, {kParkedAt.x, 7.0f, kParkedAt.z + fixture::kStage17CarHalf[2]});
            EXPECT_EQ(ParkedNear(body, kParkedBackground, 2), !c.drawn) << body;
        }
        playerWork_.collisionPush = {0.0f, 0.0f, 0.0f};
        car->exec(car);
        EXPECT_EQ(ShapesOn(car), c.drawn);
        EXPECT_EQ(ShapesOff(car), !c.drawn);
        if (c.drawn) {
            EXPECT_NEAR(playerWork_.collisionPush.x, 12.0f, 1e-4f);  // out to the side at x + 15
            EXPECT_EQ(playerWork_.collisionPush.z, 0.0f);
        } else {
            EXPECT_EQ(playerWork_.collisionPush.x, 0.0f);
        }
    }
    PlayerWorks[0] = nullptr;
}

}  // namespace
