// The helpers the stage modules and their objects share: area codes, radius
// classes, wind boxes and lifts, routes, sines, offsets and projections; the
// stage tint and the players' poses at a stage's end; the shared execs (lamps,
// sirens, road props, the board, engine sound, start music) and the
// destructors that keep stage data safe.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "platform/crt.h"
#include "port/vx_chunk.h"
#include "port/vx_math.h"
#include "port/vx_motion.h"
#include "src/sound/adx.h"
#include "src/camera/camera.h"
#include "src/enemy/enemy.h"
#include "src/kernel/game_flow.h"
#include "src/land/land.h"
#include "src/kernel/main_gc.h"
#include "src/kernel/memory.h"
#include "src/land/pathctrl.h"
#include "src/player/player.h"
#include "src/player/playersub.h"
#include "src/object/set.h"
#include "src/sound/sound.h"
#include "src/kernel/stage_session.h"
#include "src/stagecommon/stage_execs.h"
#include "src/stagecommon/stage_helpers.h"
#include "src/stagecommon/stage_motions.h"
#include "src/kernel/task.h"
#include "support/game_dir.h"
#include "tools/fixture/model_writer.h"
#include "tests/support/low_object.h"
#include "tests/support/player_slots.h"

namespace {

constexpr double kTurn = 6.283185307179586;

// The sine of a 16-bit angle as the quarter-wave table defines it.
double ReferenceSin(uint32_t angle) { return std::sin(kTurn * static_cast<double>(angle & 0xFFFFu) / 65536.0); }

// ---- Area codes ----

class StageAreaTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved_[0] = CameraStates[0];
        saved_[1] = CameraStates[1];
        CameraStates[0] = &eyes_[0];
        CameraStates[1] = &eyes_[1];
        masks_[0] = LandVisibilityMask[0];
        masks_[1] = LandVisibilityMask[1];
    }
    void TearDown() override {
        CameraStates[0] = saved_[0];
        CameraStates[1] = saved_[1];
        LandVisibilityMask[0] = masks_[0];
        LandVisibilityMask[1] = masks_[1];
    }
    CameraState eyes_[2]{};
    CameraState* saved_[2]{};
    uint32_t masks_[2]{};
};

TEST_F(StageAreaTest, TheFirstTestThatHoldsGivesTheCode) {
    struct Case {
        float x, y, z;
        uint32_t area;
        float water;
    } const cases[] = {
        {700, 500, 100, 0x100000, 0},     // z < 460 and x > 610
        {600, 500, 100, 0x2, 0},          // z < 460
        {-300, 500, 800, 0x800, 245},     // x < -250
        {800, 500, 800, 0x1000, 245},     // x > 750
        {100, 500, 800, 0x200000, 180},   // x < 137 and z < 1100
        {200, 100, 1300, 0x200000, 180},  // y < 120
        {300, 200, 1300, 0x400, 180},     // outside the band 137 < x < 263
        {200, 200, 1500, 0x400, 180},     // z >= 1453
        {200, 200, 1150, 0x400000, 180},  // z < 1200
        {200, 150, 1300, 0x400000, 180},  // y < 190
        {200, 200, 1300, 0x400, 180},     // otherwise
        {137, 200, 1150, 0x400, 180},     // x = 137 lies outside the band
        {138, 200, 1150, 0x400000, 180},
    };
    for (const Case& c : cases) {
        eyes_[1].eye = VxVector{c.x, c.y, c.z};
        EXPECT_EQ(GetStageArea(1), c.area) << c.x << " " << c.y << " " << c.z;
        EXPECT_EQ(GetAreaWaterLevel(1), c.water) << c.x << " " << c.y << " " << c.z;
        LandVisibilityMask[1] = 0x12345678u;
        UpdateLandVisibilityMask(1);
        EXPECT_EQ(LandVisibilityMask[1], c.area);
    }
    // Viewport 0 reads its own camera.
    eyes_[0].eye = VxVector{0, 0, 0};
    EXPECT_EQ(GetStageArea(0), 0x2u);
    LandVisibilityMask[0] = 7;
    UpdateLandVisibilityMask(0);
    EXPECT_EQ(LandVisibilityMask[0], 0x2u);
    EXPECT_EQ(LandVisibilityMask[1], 0x400000u);  // the other viewport's mask stays
}

// ---- Radius classes, wind boxes and lifts ----

TEST(StageHelpers, LandRadiusClassesByThreshold) {
    struct Case {
        float radius;
        uint32_t bits;
    } const cases[] = {
        {0.0f, 0x60000000u},    {30.0f, 0x60000000u},  {30.01f, 0x40000000u}, {100.0f, 0x40000000u},
        {100.01f, 0x20000000u}, {200.0f, 0x20000000u}, {200.01f, 0u},         {5000.0f, 0u},
    };
    for (const Case& c : cases) EXPECT_EQ(GetLandRadiusClass(c.radius), c.bits) << c.radius;
}

// A zone at (100, 50, 0) turned a quarter turn: a point given in the zone's
// own frame (lx, ly, lz) lies at world offset (lz, ly, -lx) (the task Y-angle
// sense: x' = x cos a + z sin a, z' = z cos a - x sin a).
TEST(StageHelpers, WindBoxesTakeThePointIntoTheirFrame) {
    ObjectWork zone{};
    zone.pos = VxVector{100, 50, 0};
    zone.ang.y = 0x4000;
    zone.scale = VxVector{10, 5, 20};
    struct Case {
        float lx, ly, lz;
        uint8_t bounded;
        int32_t inside;
    } const cases[] = {
        {8, 4, 15, 1, 1},     {8, -4, 15, 1, 1},   {8, 6, 15, 1, 0},      {15, 0, 8, 1, 0},  // x beyond 10
        {-9, 0, -19, 1, 1},   {0, 0, 21, 1, 0},    {8, -10000, 15, 0, 1},                    // far below
        {8, -0.5f, 15, 0, 1}, {8, 0.5f, 15, 0, 0},                                           // above the origin
        {15, -1, 8, 0, 0},
    };
    for (const Case& c : cases) {
        zone.nextAction = c.bounded;
        const VxVector p{100 + c.lz, 50 + c.ly, -c.lx};
        EXPECT_EQ(IsInWindBox(&zone, &p), c.inside) << c.lx << " " << c.ly << " " << c.lz << " " << int(c.bounded);
    }
}

TEST(StageHelpers, WindLiftPulsesAndFallsWithHeight) {
    // The pulse factor is 1.0 at frame 0 (cos 0) and 0.5 at frame 32 (cos of
    // half a turn); the height factor 1.5 at the base, 0.5 at the top.
    EXPECT_NEAR(WindLiftAt(0, 100.0f, 100.0f, 400.0f), 1.5 * 0.175, 1e-6);
    EXPECT_NEAR(WindLiftAt(0, 500.0f, 100.0f, 400.0f), 0.5 * 0.175, 1e-6);
    EXPECT_NEAR(WindLiftAt(0, 300.0f, 100.0f, 400.0f), 1.0 * 0.175, 1e-6);
    EXPECT_NEAR(WindLiftAt(32, 100.0f, 100.0f, 400.0f), 0.5 * 1.5 * 0.175, 1e-6);
    EXPECT_NEAR(WindLiftAt(16, 100.0f, 100.0f, 400.0f), 0.75 * 1.5 * 0.175, 1e-6);
    // The task form: the column's placement height and scale Y, the player's height.
    ObjectWork column{}, player{};
    column.pos.y = 100.0f;
    column.scale.y = 400.0f;
    player.pos.y = 500.0f;
    Task task{};
    task.objectWork = &column;
    ObjectWork* saved = PlayerObjectWorks[1];
    PlayerObjectWorks[1] = &player;
    const uint32_t frame = GlobalFrameCounter;
    GlobalFrameCounter = 64;  // a whole turn: pulse 1.0
    EXPECT_NEAR(WindLiftSpeed(&task, 1), 0.5 * 0.175, 1e-6);
    GlobalFrameCounter = frame;
    PlayerObjectWorks[1] = saved;
    EXPECT_EQ(WindLiftSpeed(&task, 2), 0.0f);
}

// ---- Routes ----

struct Route {
    lowtest::LowVector<VxVector> points;  // low: the record's 32-bit reference points here
    PathRecord record{};
    explicit Route(std::vector<VxVector> p, int16_t kind = 0) : points(p.begin(), p.end()) {
        record.kind = kind;
        record.count = static_cast<int16_t>(points.size());
        record.points = points.data();
    }
};

TEST(StageHelpers, RoutesMoveSegmentBySegmentAndRunPastTheirEnds) {
    // Along x: 0, 10, 30 (segments of 10 and 20).
    Route route({{0, 0, 0}, {10, 0, 0}, {30, 0, 0}});
    struct Case {
        int32_t index;
        float fraction, distance;
        int32_t wantIndex;
        float wantFraction, wantX;
        int32_t passed;
    } const cases[] = {
        {0, 0.5f, 3.0f, 0, 0.8f, 8.0f, 0},         // within a segment
        {0, 0.5f, 10.0f, 1, 0.25f, 15.0f, 0},      // into the next segment
        {1, 0.5f, -15.0f, 0, 0.5f, 5.0f, 0},       // backward across a point
        {1, 0.5f, 10.0f, 1, 1.0f, 30.0f, 0},       // exactly to the end
        {1, 0.5f, 40.0f, 2, 0.3f, 60.0f, 1},       // 30 beyond the end: index 2, 0.3 of 100
        {1, 0.5f, 280.0f, 4, 0.7f, 300.0f, 1},     // 270 beyond: two whole indices and 0.7
        {0, 0.5f, -255.0f, -3, 0.5f, -250.0f, 1},  // 250 before the start
        {-2, 0.5f, 155.0f, 0, 0.5f, 5.0f, 0},      // from before the start back onto the route
        {3, 0.5f, -160.0f, 1, 0.5f, 20.0f, 0},     // from beyond the end back onto it
    };
    for (const Case& c : cases) {
        int32_t index = c.index;
        float fraction = c.fraction;
        VxVector out{-1, -1, -1};
        EXPECT_EQ(AdvanceOnRoute(&route.record, &index, &fraction, c.distance, &out), c.passed)
            << c.index << " " << c.fraction << " " << c.distance;
        EXPECT_EQ(index, c.wantIndex) << c.distance;
        EXPECT_NEAR(fraction, c.wantFraction, 1e-4) << c.distance;
        EXPECT_NEAR(out.x, c.wantX, 1e-3) << c.distance;
        EXPECT_EQ(out.y, 0.0f);
        EXPECT_EQ(out.z, 0.0f);
    }
    // The end extension follows the last segment's direction (here along -z).
    Route bent({{0, 0, 0}, {10, 0, 0}, {10, 0, -10}});
    int32_t index = 1;
    float fraction = 0.0f;
    VxVector out{};
    EXPECT_EQ(AdvanceOnRoute(&bent.record, &index, &fraction, 60.0f, &out), 1);
    EXPECT_NEAR(out.x, 10.0f, 1e-4);
    EXPECT_NEAR(out.z, -60.0f, 1e-3);
    // A distance that is no number or infinite moves nothing.
    for (float bad : {INFINITY, -INFINITY, NAN}) {
        index = 1;
        fraction = 0.5f;
        out = VxVector{7, 7, 7};
        EXPECT_EQ(AdvanceOnRoute(&route.record, &index, &fraction, bad, &out), 0);
        EXPECT_EQ(index, 1);
        EXPECT_EQ(fraction, 0.5f);
        EXPECT_EQ(out.x, 7.0f);
    }
}

TEST(StageHelpers, RoutesOfAnotherPointKindChangeNothing) {
    Route rails({{0, 0, 0}, {10, 0, 0}, {30, 0, 0}}, 1);
    int32_t index = 1;
    float fraction = 0.25f;
    VxVector out{7, 8, 9};
    EXPECT_EQ(AdvanceOnRoute(&rails.record, &index, &fraction, 500.0f, &out), 0);
    EXPECT_EQ(index, 1);
    EXPECT_EQ(fraction, 0.25f);
    EXPECT_EQ(out.x, 7.0f);
    EXPECT_EQ(out.y, 8.0f);
    EXPECT_EQ(out.z, 9.0f);
    Route single({{5, 5, 5}});
    EXPECT_EQ(AdvanceOnRoute(&single.record, &index, &fraction, 1.0f, &out), 0);
    EXPECT_EQ(out.x, 7.0f);
}

TEST(StageHelpers, TheRouteCentreIsTheMiddleOfItsBox) {
    Route route({{-10, 5, 100}, {30, -5, 40}, {0, 25, 60}});
    VxVector c{};
    GetRouteCentre(&route.record, &c);
    EXPECT_EQ(c.x, 10.0f);
    EXPECT_EQ(c.y, 10.0f);
    EXPECT_EQ(c.z, 70.0f);
}

// ---- Sines, offsets, projections ----

TEST(StageHelpers, SumsOfSinesMatchTheReferenceSine) {
    const SineRow three[3] = {{3, 2.5f}, {7, -1.25f}, {1000, 0.5f}};
    const SineRow four[4] = {{1, 1.0f}, {13, 0.75f}, {-5, 2.0f}, {4096, 0.125f}};
    for (int32_t t : {0, 1, 777, 0x2345, 0x12345, 65535, 70000, -100}) {
        const uint32_t low = static_cast<uint32_t>(t) & 0xFFFFu;
        double want3 = 0, want4 = 0;
        for (const SineRow& r : three) want3 += ReferenceSin(low * static_cast<uint32_t>(r.frequency)) * r.amplitude;
        for (const SineRow& r : four) want4 += ReferenceSin(low * static_cast<uint32_t>(r.frequency)) * r.amplitude;
        EXPECT_NEAR(SumOfSines(t, three), want3, 2e-5) << t;
        EXPECT_NEAR(SumFourSines(t, four), want4, 2e-5) << t;
    }
}

TEST(StageHelpers, OffsetsTurnInTheTaskSense) {
    float x = 5, z = 5;
    RotateOffsetY(0x4000, 1.0f, 0.0f, &x, &z);
    EXPECT_NEAR(x, 0.0f, 1e-6);
    EXPECT_NEAR(z, -1.0f, 1e-6);
    RotateOffsetY(0x2000, 2.0f, 4.0f, &x, &z);
    const double c = std::cos(kTurn / 8), s = std::sin(kTurn / 8);
    EXPECT_NEAR(x, 2 * c + 4 * s, 1e-5);
    EXPECT_NEAR(z, 4 * c - 2 * s, 1e-5);
    RotateOffsetY(static_cast<int16_t>(0x8000), 3.0f, -1.0f, &x, &z);
    EXPECT_NEAR(x, -3.0f, 1e-5);
    EXPECT_NEAR(z, 1.0f, 1e-5);
}

TEST(StageHelpers, ViewPointsProjectWithCameraZerosFieldOfView) {
    const int32_t saved = CameraBlocks[0].fieldOfView;
    CameraBlocks[0].fieldOfView = 0x4000;  // 90 degrees: k = 320 / tan 45 = 320
    VxVector p{1, 2, -4};
    float x = 0, y = 0;
    EXPECT_EQ(ProjectViewPointToScreen(&p, &x, &y), 1);
    EXPECT_NEAR(x, -80.0f, 1e-3);
    EXPECT_NEAR(y, 160.0f, 1e-3);
    CameraBlocks[0].fieldOfView = 0x2AAA;  // 60 degrees: k = 320 / tan 30
    p = VxVector{0.5f, -1, -2};
    EXPECT_EQ(ProjectViewPointToScreen(&p, &x, &y), 1);
    const double k = 320.0 / std::tan(kTurn * 0x1555 / 65536.0);
    EXPECT_NEAR(x, -k * 0.5 / 2, 0.05);
    EXPECT_NEAR(y, k * -1 / 2, 0.05);
    // Behind the camera: 0; a z of exactly 0 becomes 0.001 in the point.
    p = VxVector{1, 1, 3};
    EXPECT_EQ(ProjectViewPointToScreen(&p, &x, &y), 0);
    p = VxVector{1, 1, 0};
    EXPECT_EQ(ProjectViewPointToScreen(&p, &x, &y), 0);
    EXPECT_EQ(p.z, 0.001f);
    CameraBlocks[0].fieldOfView = saved;
}

TEST(StageHelpers, RandomDirectionsAndStreamSpecksStayInTheirBounds) {
    crt::srand(0xDEAD0CABu);
    bool shortSeen = false, longSeen = false;
    for (int i = 0; i < 500; ++i) {
        VxVector v{};
        ASSERT_EQ(MakeRandomDirectionVector(&v, 20.0f, 0), &v);
        const float r = vxVectorLength(&v);
        EXPECT_LE(r, 20.0f + 1e-3f);
        shortSeen |= r < 5.0f;
        MakeRandomDirectionVector(&v, 20.0f, 0x101);  // low byte set: 15 to 20
        const float q = vxVectorLength(&v);
        EXPECT_GE(q, 15.0f - 1e-3f);
        EXPECT_LE(q, 20.0f + 1e-3f);
        longSeen |= q > 19.0f;
    }
    EXPECT_TRUE(shortSeen);
    EXPECT_TRUE(longSeen);
    // A stream along +z (angle 0): the cross-section point (u, v) within
    // 0.8 R, moved back along the stream by the distance.
    for (int i = 0; i < 500; ++i) {
        VxVector s{};
        float d = 1;
        MakeStreamSpeck(&s, 0, 300.0f, 50.0f, &d);
        EXPECT_LE(d, 0.0f);
        EXPECT_GE(d, -300.0f);
        EXPECT_NEAR(s.z, d, 1e-3);
        EXPECT_LE(std::hypot(s.x, s.y), 40.0f + 1e-3f);
    }
    // Turned a quarter turn: the stream runs along +x.
    VxVector s{};
    float d = 0;
    MakeStreamSpeck(&s, 0x4000, 300.0f, 50.0f, &d);
    EXPECT_NEAR(s.x, d, 1e-3);
    EXPECT_LE(std::fabs(s.z), 40.0f + 1e-3f);
}

// A point in the ball: x, y and z each (2 rand / 32768 - 1) x radius, the
// triple drawn again while it lies outside; uniform in the ball.
TEST(StageHelpers, RandomPointInSphereDrawsTriplesUntilOneLiesInTheBall) {
    crt::srand(1234);
    // The same draws by hand: triples until one lies in the ball of 500.
    std::vector<VxVector> want;
    int rejected = 0;
    while (want.size() < 200) {
        VxVector p;
        p.x = (2.0f * float(crt::rand()) / 32768.0f - 1.0f) * 500.0f;
        p.y = (2.0f * float(crt::rand()) / 32768.0f - 1.0f) * 500.0f;
        p.z = (2.0f * float(crt::rand()) / 32768.0f - 1.0f) * 500.0f;
        if (p.x * p.x + p.y * p.y + p.z * p.z > 250000.0f) ++rejected;
        else want.push_back(p);
    }
    EXPECT_GT(rejected, 50);  // about 48 of every 100 triples fall outside
    crt::srand(1234);
    for (size_t i = 0; i < want.size(); ++i) {
        VxVector p{};
        ASSERT_EQ(RandomPointInSphere(&p, 500.0f), &p);
        EXPECT_EQ(p.x, want[i].x) << i;
        EXPECT_EQ(p.y, want[i].y) << i;
        EXPECT_EQ(p.z, want[i].z) << i;
    }
    // Spread through the ball: 7/8 of the points beyond half the radius.
    int outer = 0;
    for (int i = 0; i < 2000; ++i) {
        VxVector p{};
        RandomPointInSphere(&p, 10.0f);
        const float r2 = p.x * p.x + p.y * p.y + p.z * p.z;
        EXPECT_LE(r2, 100.0f);
        outer += r2 > 25.0f;
    }
    EXPECT_NEAR(outer, 1750, 80);
    // A ball of radius 0 gives its centre; no point, nothing.
    VxVector p{1.0f, 2.0f, 3.0f};
    RandomPointInSphere(&p, 0.0f);
    EXPECT_EQ(p.x * p.x + p.y * p.y + p.z * p.z, 0.0f);
    EXPECT_EQ(RandomPointInSphere(nullptr, 5.0f), nullptr);
}

TEST(StageHelpers, OnlyDiggersAndBatsBreakingPotsCount) {
    PlayerWork work{};
    ObjectWork object{};
    object.kind = 1;
    work.playerNumber = 0;
    Task player{};
    player.objectWork = &object;
    player.userWork = reinterpret_cast<TaskUserWork*>(&work);
    ObjectWork childObject{};
    Task child{};
    child.objectWork = &childObject;
    child.parent = &player;
    PlayerWork* savedWork = PlayerWorks[0];
    ObjectWork* savedObject = PlayerObjectWorks[0];
    PlayerWorks[0] = &work;
    PlayerObjectWorks[0] = &object;
    struct Case {
        int8_t character;
        uint8_t action;
        int32_t want;
    } const cases[] = {
        {4, 59, 1}, {5, 71, 1}, {15, 78, 1}, {16, 75, 1}, {4, 70, 0}, {5, 79, 0}, {0, 59, 0}, {1, 72, 0}, {6, 59, 0},
    };
    for (const Case& c : cases) {
        work.characterId = c.character;
        object.action = c.action;
        EXPECT_EQ(IsPlayerBreakingPot(&player), c.want) << int(c.character) << " " << int(c.action);
        EXPECT_EQ(IsPlayerBreakingPot(&child), c.want) << "child " << int(c.character);
    }
    object.kind = 9;  // not a player
    work.characterId = 4;
    object.action = 59;
    EXPECT_EQ(IsPlayerBreakingPot(&player), 0);
    EXPECT_EQ(IsPlayerBreakingPot(nullptr), 0);
    PlayerWorks[0] = savedWork;
    PlayerObjectWorks[0] = savedObject;
}

// ---- The stage tint ----

// The data's colour times the tint 0xFF802838, channel by channel: each
// product divided by 255 and truncated. Colours are stored R, G, B, A from
// the top byte down.
uint32_t ExpectedTint(uint32_t rgba) {
    const uint32_t tint[4] = {0x80, 0x28, 0x38, 0xFF};  // R, G, B, A
    uint32_t out = 0;
    for (int k = 0; k < 4; ++k) {
        const uint32_t c = (rgba >> (24 - 8 * k)) & 0xFF;
        out |= (c * tint[k] / 255) << (24 - 8 * k);
    }
    return out;
}

// The vertex list lies below 4 GiB (the model refers to it in 32 bits).
struct ColouredChunkModel {
    lowtest::LowVector<uint32_t> words;
    std::vector<uint32_t> colours;
    VxChunkModel model{};
    explicit ColouredChunkModel(uint32_t seed) {
        std::vector<fixture::ChunkVertex> v;
        for (uint32_t i = 0; i < 5; ++i) {
            v.push_back({{float(i), float(seed), 0}, {0, 0, 1}});
            colours.push_back(0x01020304u * (seed * 7 + i * 13 + 1) ^ (0x9E3779B9u * (i + seed)));
        }
        words = lowtest::ToLow(fixture::VertexChunkList().Colors(0, v, colours).Finish());
        model.vlist = reinterpret_cast<int32_t*>(words.data());
    }
    uint32_t Colour(int i) const { return words[2 + 4 * i + 3]; }
};

class StageTintTest : public ::testing::Test {
protected:
    void SetUp() override { ForgetStageModelTints(); }
    void TearDown() override { ForgetStageModelTints(); }
};

TEST_F(StageTintTest, SevenModelsGiveTheDataTimesTheTintOnEveryEntry) {
    std::vector<ColouredChunkModel> chunks;
    for (uint32_t s = 0; s < 7; ++s) chunks.emplace_back(s);
    chunks[6].colours[0] = chunks[6].words[5] = 0xFFFFFFFFu;  // white gives the tint itself
    chunks[6].colours[1] = chunks[6].words[9] = 0x00000000u;
    VxChunkModel* models[7];
    for (int i = 0; i < 7; ++i) models[i] = &chunks[i].model;
    for (int entry = 0; entry < 2; ++entry) {
        TintStageModels(models, 7);
        for (int m = 0; m < 7; ++m)
            for (int i = 0; i < 5; ++i)
                EXPECT_EQ(chunks[m].Colour(i), ExpectedTint(chunks[m].colours[i]))
                    << "entry " << entry << " model " << m << " vertex " << i << std::hex << " "
                    << chunks[m].colours[i];
    }
    EXPECT_EQ(chunks[6].Colour(0), 0x802838FFu);
    EXPECT_EQ(chunks[6].Colour(1), 0u);
    // Positions are untouched.
    float x;
    std::memcpy(&x, &chunks[3].words[2 + 4 * 2], 4);
    EXPECT_EQ(x, 2.0f);
}

TEST_F(StageTintTest, ReloadedDataIsTintedFromItsOwnColours) {
    ColouredChunkModel chunk(3);
    EXPECT_EQ(ApplyStageModelTint(&chunk.model), 1);
    EXPECT_EQ(ApplyStageModelTint(&chunk.model), 0);  // at most once
    // The data as loaded again: its own colours, tinted once more from them.
    for (int i = 0; i < 5; ++i) chunk.words[2 + 4 * i + 3] = chunk.colours[i];
    EXPECT_EQ(ApplyStageModelTint(&chunk.model), 1);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(chunk.Colour(i), ExpectedTint(chunk.colours[i]));
    // A model without a coloured-vertex chunk is left alone.
    lowtest::LowVector<uint32_t> normals = lowtest::ToLow(
        fixture::VertexChunkList().Normals(0, {{{1, 2, 3}, {0, 0, 1}}, {{4, 5, 6}, {0, 0, 1}}}).Finish());
    const lowtest::LowVector<uint32_t> before = normals;
    VxChunkModel plain{};
    plain.vlist = reinterpret_cast<int32_t*>(normals.data());
    EXPECT_EQ(ApplyStageModelTint(&plain), 0);
    EXPECT_EQ(normals, before);
    EXPECT_EQ(ApplyStageModelTint(nullptr), 0);
}

// ---- The players' poses ----

class StagePoseTest : public ::testing::Test {
protected:
    void SetUp() override {
        InstallAllocatorTable();
        for (int p = 0; p < 2; ++p) {
            saved_[p] = {PlayerWorks[p], PlayerObjectWorks[p], PlayerVelocityWorks[p]};
            PlayerWorks[p] = &work_[p];
            PlayerObjectWorks[p] = &object_[p];
            PlayerVelocityWorks[p] = &velocity_[p];
            work_[p].playerNumber = static_cast<int8_t>(p);
            work_[p].surfaceAttributes = 0x0100;  // standing on flat ground
            rows_[p][30].mode = 5;
            work_[p].motion.rows = rows_[p];
        }
        savedOwner_ = TimeStopOwner;
    }
    void TearDown() override {
        for (int p = 0; p < 2; ++p) {
            PlayerWorks[p] = saved_[p].work;
            PlayerObjectWorks[p] = saved_[p].object;
            PlayerVelocityWorks[p] = saved_[p].velocity;
        }
        TimeStopOwner = savedOwner_;
    }
    struct Saved {
        PlayerWork* work;
        ObjectWork* object;
        PlayerVelocityWork* velocity;
    } saved_[2]{};
    PlayerWork work_[2]{};
    ObjectWork object_[2]{};
    PlayerVelocityWork velocity_[2]{};
    PlayerMotionRow rows_[2][40]{};
    uint8_t savedOwner_ = 0;
};

TEST_F(StagePoseTest, BlendsEndAndPlayersStandUnlessPosingForTheTimeStop) {
    struct Case {
        uint8_t action1;
        uint8_t owner;
        uint8_t wantAction1;
    } const cases[] = {
        {54, 2, 54},  // player 1 holds the time-stop pose: kept
        {54, 1, 0},   // the owner byte names player 0
        {54, 0, 0},
        {12, 2, 0},
    };
    for (const Case& c : cases) {
        for (int p = 0; p < 2; ++p) {
            work_[p].motion.state = 2;  // blending
            work_[p].motion.current = 30;
            work_[p].motion.requested = 30;
            work_[p].motion.flags = 0;
            work_[p].holdTimer = 500;
        }
        object_[0].action = 20;
        object_[1].action = c.action1;
        TimeStopOwner = c.owner;
        ReleaseStagePlayerPoses();
        for (int p = 0; p < 2; ++p) {
            // The blend ended in the state of the current motion's row.
            EXPECT_EQ(work_[p].motion.state, 5) << p;
            EXPECT_EQ(work_[p].motion.flags & 4, 4) << p;
        }
        EXPECT_EQ(object_[0].action, 0);
        EXPECT_EQ(work_[0].motion.requested, 0);  // the standing motion
        EXPECT_LE(work_[0].holdTimer, 1);         // cleared (the stand motion counts one frame)
        EXPECT_EQ(object_[1].action, c.wantAction1) << int(c.action1) << " " << int(c.owner);
        if (c.wantAction1 == 54) {
            EXPECT_EQ(work_[1].motion.requested, 30);
            EXPECT_EQ(work_[1].holdTimer, 500);
        } else {
            EXPECT_EQ(work_[1].motion.requested, 0);
            EXPECT_LE(work_[1].holdTimer, 1);
        }
    }
    // A controller that is not blending keeps its state; a missing player is skipped.
    work_[0].motion.state = 3;
    PlayerWorks[1] = nullptr;
    object_[1].action = 20;
    ReleaseStagePlayerPoses();
    EXPECT_EQ(work_[0].motion.state, 3);
    EXPECT_EQ(object_[1].action, 20);
}

TEST_F(StagePoseTest, TheFullReleaseStandsThePlayersAndEmptiesOnlyTheStagesOwnMotionSlots) {
    // The motions lie below 4 GiB (the list and the table refer to them in 32 bits).
    lowtest::LowObject<VxMotion> ownRecord, otherRecord;
    VxMotion& own = *ownRecord;
    VxMotion& other = *otherRecord;
    const StageMotionList list[] = {{201, 62, &own}, {202, 62, &own}, {kStageMotionListEnd, 0, nullptr}};
    const CharacterMotionEntry saved201 = CharacterMotionTable[201], saved202 = CharacterMotionTable[202];
    CharacterMotionTable[201] = {201, 62, &own};
    CharacterMotionTable[202] = {202, 62, &other};  // another module's motion
    work_[0].motion.state = 2;
    work_[0].motion.current = 30;
    object_[0].action = 20;
    object_[1].action = 20;
    TimeStopOwner = 0;
    ReleaseStageMotionsAndPoses(list);
    EXPECT_EQ(object_[0].action, 0);
    EXPECT_EQ(work_[0].motion.state, 5);
    EXPECT_EQ(CharacterMotionTable[201].motion, nullptr);
    EXPECT_EQ(CharacterMotionTable[202].motion, &other);
    CharacterMotionTable[201] = saved201;
    CharacterMotionTable[202] = saved202;
}

// ---- Shared execs and destructors ----

class StageExecTest : public ::testing::Test {
protected:
    void SetUp() override {
        InstallAllocatorTable();
        FreeAllTasks();
        SweepDeferredFree(1);
        baseHeld_ = GameBlocksHeld();
        slots_.Take(false, false);
        PlayerObjectWorks[0] = &player_;  // at the origin: keeps objects near it loaded
        LandInitBuffers();
    }
    void TearDown() override {
        FreeAllTasks();
        LandFreeBuffers();
        slots_.Restore();
        SweepDeferredFree(1);
        EXPECT_EQ(GameBlocksHeld(), baseHeld_);
    }
    Task* Make(TaskCallback exec, uint32_t works = kTaskWorkObject) {
        Task* t = CreateTaskWithWorks(works, 2, exec, "OBJ");
        EXPECT_NE(t, nullptr);
        return t;
    }
    ObjectWork player_{};
    sampletest::PlayerSlotsAside slots_;
    size_t baseHeld_ = 0;
};

TEST_F(StageExecTest, FlickerFlipsAtZeroAndStepsTheBrightness) {
    Task* lamp = Make(&FlickerExec);
    ObjectWork* o = lamp->objectWork;
    // Lit with its counter at 0: brightens a step and flips at once.
    o->scale.z = 0.6f;
    FlickerExec(lamp);
    EXPECT_EQ(o->scale.z, 0.85f);
    EXPECT_EQ(o->action, 1);
    EXPECT_TRUE(o->spare == 1 || o->spare == 2) << o->spare;
    // Dark: down by 0.25, not below 0.
    o->spare = 5;
    o->scale.z = 0.3f;
    FlickerExec(lamp);
    EXPECT_FLOAT_EQ(o->scale.z, 0.05f);
    EXPECT_EQ(o->spare, 4);
    FlickerExec(lamp);
    EXPECT_EQ(o->scale.z, 0.0f);
    // Lit: up to 1.0 at most.
    o->action = 0;
    o->scale.z = 0.9f;
    FlickerExec(lamp);
    EXPECT_EQ(o->scale.z, 1.0f);
    EXPECT_EQ(o->action, 0);
}

TEST_F(StageExecTest, FlickerCountersOverManySeededFrames) {
    Task* lamp = Make(&FlickerExec);
    ObjectWork* o = lamp->objectWork;
    crt::srand(0xDEAD0CABu);
    int darkSeen[3] = {}, litLow = 1000, litHigh = 0, lits = 0;
    for (int frame = 0; frame < 10000; ++frame) {
        const uint8_t before = o->action;
        FlickerExec(lamp);
        if (o->action == before) continue;
        if (o->action == 1) {
            ASSERT_TRUE(o->spare == 1 || o->spare == 2) << o->spare;
            ++darkSeen[o->spare];
        } else {
            ASSERT_GE(o->spare, 1);
            ASSERT_LE(o->spare, 100);
            litLow = std::min<int>(litLow, o->spare);
            litHigh = std::max<int>(litHigh, o->spare);
            ++lits;
        }
    }
    EXPECT_GT(darkSeen[1], 0);
    EXPECT_GT(darkSeen[2], 0);
    EXPECT_GT(lits, 100);  // about 10,000 / 52 periods
    EXPECT_LE(litLow, 3);
    EXPECT_GE(litHigh, 98);
}

TEST_F(StageExecTest, SirensTurnByA1120StepAndWrap) {
    Task* siren = Make(&SirenExec);
    siren->objectWork->spare = 0;
    SirenExec(siren);
    EXPECT_EQ(siren->objectWork->spare, 1120);
    siren->objectWork->spare = 0xFFF0;
    SirenExec(siren);
    EXPECT_EQ(siren->objectWork->spare, (0xFFF0 + 1120) & 0xFFFF);
    // Out of range: unloaded, no turn.
    siren->objectWork->pos.x = 500.0f;
    siren->objectWork->spare = 7;
    SirenExec(siren);
    EXPECT_EQ(siren->exec, &FreeTask);
    EXPECT_EQ(siren->objectWork->spare, 7);
}

int gHits = 0;
const ModelObjectEntry* gHitRow = nullptr;
void CountHit(Task*, ObjectWork*, const ModelObjectEntry* row) {
    ++gHits;
    gHitRow = row;
}

TEST_F(StageExecTest, RoadPropsPickTheirRowByTheTruncatedScale) {
    ModelObjectEntry rows[3]{};
    rows[1].hit = &CountHit;
    rows[2].hit = &CountHit;
    ModelObjectTable table{rows, 3};
    Task* prop = Make(&ModelObjectExec);
    // The table lives in the stage data: the slot is borrowed.
    prop->velocityWork = reinterpret_cast<PlayerVelocityWork*>(&table);
    prop->destructor = &ForgetBorrowedWorkSlots;
    struct Case {
        float scale;
        int hits;
        const ModelObjectEntry* row;
    } const cases[] = {
        {1.7f, 1, &rows[1]}, {2.0f, 1, &rows[2]}, {0.0f, 0, &rows[0]}, {-0.5f, 0, &rows[0]},
        {3.0f, 0, nullptr},  {-1.0f, 0, nullptr}, {1e10f, 0, nullptr}, {NAN, 0, nullptr},
    };
    for (const Case& c : cases) {
        gHits = 0;
        gHitRow = nullptr;
        prop->objectWork->scale.x = c.scale;
        EXPECT_EQ(ModelObjectEntryOf(prop), c.row) << c.scale;
        ModelObjectExec(prop);
        EXPECT_EQ(gHits, c.hits) << c.scale;
        if (c.hits) {
            EXPECT_EQ(gHitRow, c.row);
        }
    }
    // The child form skips the range check.
    prop->objectWork->scale.x = 1.0f;
    prop->objectWork->pos.x = 1000.0f;
    gHits = 0;
    ModelObjectExecNoRange(prop);
    EXPECT_EQ(gHits, 1);
    EXPECT_NE(prop->exec, &FreeTask);
    ModelObjectExec(prop);
    EXPECT_EQ(prop->exec, &FreeTask);
    EXPECT_EQ(gHits, 1);
}

TEST_F(StageExecTest, TheBoardFollowsItsRiderThenRolls) {
    PlayerWork rider{};
    PlayerVelocityWork riderVelocity{};
    ObjectWork riderObject{};
    riderObject.pos = VxVector{12, 34, 56};
    riderObject.ang = VxAngle3{0x100, 0x3000, 0x200};
    PlayerVelocityOf(&riderVelocity)->velocity = VxVector{1.5f, -2.0f, 3.25f};
    PlayerObjectWorks[1] = &riderObject;
    PlayerWorks[1] = &rider;
    PlayerVelocityWorks[1] = &riderVelocity;
    Task* board = Make(&BoardFollowExec, kTaskWorkObject | kTaskWorkVelocity);
    board->objectWork->nextAction = 1;
    struct Case {
        int16_t motion;
        int16_t state;
        bool follows;
    } const cases[] = {{121, 3, true}, {144, 2, true}, {130, 5, true}, {120, 3, false}, {145, 3, false}};
    for (const Case& c : cases) {
        board->objectWork->pos = VxVector{0, 0, 0};
        board->objectWork->ang = VxAngle3{0, 0, 0};
        board->objectWork->action = 0;
        std::memset(board->velocityWork, 0, sizeof *board->velocityWork);
        rider.motion.current = c.motion;
        rider.motion.state = c.state;
        rider.motion.frame = 17.5f;
        BoardFollowExec(board);
        const float* v = reinterpret_cast<const float*>(board->velocityWork->data);
        if (c.follows) {
            EXPECT_EQ(board->objectWork->action, 1) << c.motion;
            EXPECT_EQ(board->objectWork->pos.y, 34.0f);
            EXPECT_EQ(board->objectWork->ang.x, 0x100);
            EXPECT_EQ(board->objectWork->ang.y, 0x8000 - 0x3000);
            EXPECT_EQ(board->objectWork->ang.z, 0x200);
            EXPECT_EQ(v[0], 1.5f);
            EXPECT_EQ(v[2], 3.25f);
            int32_t m;
            std::memcpy(&m, &v[6], 4);
            EXPECT_EQ(m, c.state > 2 ? c.motion : 0) << c.motion;
            EXPECT_EQ(v[7], c.state > 2 ? 17.5f : 0.0f);
        } else {
            EXPECT_EQ(board->objectWork->action, 0) << c.motion;  // stays still
            EXPECT_EQ(board->objectWork->pos.y, 0.0f);
        }
    }
    // Left by its rider: the board rolls on (action 2) under its own motion.
    rider.motion.current = 121;
    BoardFollowExec(board);
    rider.motion.current = 10;
    BoardFollowExec(board);
    EXPECT_EQ(board->objectWork->action, 2);
    // No rider: nothing happens.
    PlayerObjectWorks[1] = nullptr;
    board->objectWork->action = 1;
    BoardFollowExec(board);
    EXPECT_EQ(board->objectWork->action, 1);
    PlayerWorks[1] = nullptr;
    PlayerVelocityWorks[1] = nullptr;
}

TEST_F(StageExecTest, TurntableRidersTakeTheParentsPoseAndTurn) {
    Task* table = Make(nullptr);
    table->objectWork->pos = VxVector{1, 2, 3};
    table->objectWork->ang = VxAngle3{4, 5, 6};
    table->objectWork->scale = VxVector{7, 8, 9};
    table->objectWork->flags = 0x100;
    table->spare[1] = 0x2345;
    Task* rider = CreateChildTask(kTaskWorkObject, &FollowTurntable, table);
    ASSERT_NE(rider, nullptr);
    VxObject node{};
    rider->userWork = reinterpret_cast<TaskUserWork*>(&node);  // the land node (stage data here)
    rider->destructor = &ClearModelAndUserSlots;
    rider->objectWork->flags = 0x0001;
    FollowTurntable(rider);
    EXPECT_EQ(rider->objectWork->pos.z, 3.0f);
    EXPECT_EQ(rider->objectWork->ang.y, 5);
    EXPECT_EQ(rider->objectWork->scale.y, 8.0f);
    EXPECT_EQ(node.ang[1], 0x2345);
    EXPECT_EQ(rider->objectWork->flags, 0x0101);
    table->objectWork->flags = 0;
    FollowTurntable(rider);
    EXPECT_EQ(rider->objectWork->flags, 0x0001);
}

TEST_F(StageExecTest, DestructorsFreeNoStageData) {
    // Stage data the objects borrow: freeing any of it would be a fault.
    static uint8_t model[64], texlist[56], land[16];
    std::memset(model, 0x5A, sizeof model);
    const size_t held = GameBlocksHeld();
    Task* scenery = Make(nullptr);
    scenery->velocityWork = reinterpret_cast<PlayerVelocityWork*>(model);
    scenery->auxWork = reinterpret_cast<TaskAuxWork*>(texlist);
    scenery->destructor = &ForgetBorrowedWorkSlots;
    Task* placed = Make(nullptr);
    placed->velocityWork = reinterpret_cast<PlayerVelocityWork*>(model);
    placed->userWork = reinterpret_cast<TaskUserWork*>(land);
    placed->destructor = &ClearModelAndUserSlots;
    // An enemy-like target borrowing a texture list in its aux-work slot.
    Task* target = Make(nullptr);
    ASSERT_NE(AllocEnemyWork(target), nullptr);
    target->auxWork = reinterpret_cast<TaskAuxWork*>(texlist);
    target->destructor = &EnemyCommonDestructor;
    EnemyCommonDestructor(target);
    EXPECT_EQ(target->auxWork, nullptr);
    EXPECT_EQ(target->velocityWork, nullptr);  // its enemy record is freed
    FreeTask(scenery);
    FreeTask(placed);
    FreeTask(target);
    SweepDeferredFree(1);
    EXPECT_EQ(GameBlocksHeld(), held);  // the tasks' own blocks only
    EXPECT_EQ(model[0], 0x5A);
    EXPECT_EQ(model[63], 0x5A);
    // The slot-keeping destructors.
    SetObjectSlot slot{};
    Task* bomb = Make(nullptr);
    bomb->setEntry = &slot;
    bomb->objectWork->nextAction = 3;
    bomb->destructor = &SaveNextActionDestructor;
    FreeTask(bomb);
    EXPECT_EQ(slot.savedByte, 3);
    for (uint8_t action : {uint8_t(1), uint8_t(0)}) {
        slot.savedByte = 0;
        Task* camera = Make(nullptr);
        camera->setEntry = &slot;
        camera->objectWork->action = action;
        Task* lens = CreateChildTask(kTaskWorkObject, nullptr, camera);
        ASSERT_NE(lens, nullptr);
        CamDestructor(camera);
        EXPECT_EQ(camera->child, nullptr);  // the lens is freed
        EXPECT_EQ(slot.savedByte, action == 1 ? 1 : 0);
        FreeTask(camera);
    }
    // Without a placement slot nothing is stored.
    Task* loose = Make(nullptr);
    loose->objectWork->nextAction = 9;
    loose->destructor = &SaveNextActionDestructor;
    FreeTask(loose);
    // The range-only exec is the placement toolkit's, and its range is 410 without a slot.
    Task* placeholder = Make(CheckRangeOutExec);
    placeholder->objectWork->pos.x = 409.0f;
    placeholder->exec(placeholder);
    EXPECT_EQ(placeholder->exec, CheckRangeOutExec);
    placeholder->objectWork->pos.x = 411.0f;
    placeholder->exec(placeholder);
    EXPECT_EQ(placeholder->exec, &FreeTask);
}

TEST_F(StageExecTest, CrashPiecesStartOnTheCarFallAndFade) {
    VxObject node{};
    node.pos[0] = 1.0f;
    node.pos[1] = 2.0f;
    const CrashPart part{&node, nullptr};
    const VxVector offset{3, 0, 4};  // |offset| 5: a sphere of 3.5
    const VxVector car{10, 0, 0};
    const VxAngle3 angles{0, 0x4000, 0};
    const VxVector velocity{0.5f, 1.0f, 0};
    Task* piece = CreateCrashPiece(2, &part, &offset, &car, &angles, &velocity, 3);
    ASSERT_NE(piece, nullptr);
    EXPECT_EQ(piece->exec, &ObjectCrashObjExec);
    // The node's (1, 2, 0) turned a quarter turn about Y (x' = z, z' = -x).
    EXPECT_NEAR(piece->objectWork->pos.x, 10.0f, 1e-5);
    EXPECT_NEAR(piece->objectWork->pos.y, 2.0f, 1e-5);
    EXPECT_NEAR(piece->objectWork->pos.z, -1.0f, 1e-5);
    EXPECT_NE(piece->objectWork->collision, nullptr);
    const auto* w = reinterpret_cast<const CrashPieceWork*>(piece->velocityWork);
    for (int32_t s : w->spin) EXPECT_LE(std::abs(s), 547);  // 3 degrees
    // Gravity 0.1 a frame.
    piece->exec(piece);
    EXPECT_NEAR(piece->objectWork->pos.y, 2.0f + 0.9f, 1e-5);
    EXPECT_NEAR(piece->objectWork->pos.x, 10.5f, 1e-5);
    // Away from any floor the velocity decays by 0.995 a frame after the move.
    piece->exec(piece);
    EXPECT_NEAR(piece->objectWork->pos.y, 2.0f + 0.9f + (0.9f * 0.995f - 0.1f), 1e-5);
    EXPECT_EQ(CrashPieceAlpha(piece), 1.0f);
    // Life 3, then 15 frames of fade (down to a fifth), then gone.
    piece->exec(piece);
    for (int k = 1; k < 15; ++k) {
        EXPECT_NEAR(CrashPieceAlpha(piece), 1.0f - (k / 15.0f) * 0.8f, 1e-6) << k;
        EXPECT_EQ(piece->exec, &ObjectCrashObjExec);
        piece->exec(piece);
    }
    EXPECT_EQ(piece->exec, &ObjectCrashObjExec);
    piece->exec(piece);
    EXPECT_EQ(piece->exec, &FreeTask);
    EXPECT_EQ(CreateCrashPiece(0, nullptr, &offset, &car, &angles, &velocity, 3), nullptr);
}

// ---- Engine sound and start music ----

class StageSoundTest : public StageExecTest {
protected:
    void SetUp() override {
        StageExecTest::SetUp();
        EnterSampleGameDir();
        InitSound();
        SoundEffectTables[0] = &kTable;
        SoundListeners[0] = VxVector{0, 0, 0};
        savedCamera_ = CameraStates[0];
        CameraStates[0] = &camera_;
    }
    void TearDown() override {
        StopAllSoundEffects();
        SoundEffectTables[0] = nullptr;
        ExitSound();
        CameraStates[0] = savedCamera_;
        StageExecTest::TearDown();
    }
    static constexpr SeEntry kRows[8] = {{5, 10, 0, 0, 1, 0}, {5, 10, 0, 0, 2, 0}, {5, 10, 0, 0, 3, 0},
                                         {5, 10, 0, 0, 4, 0}, {5, 10, 0, 0, 5, 0}, {5, 10, 0, 0, 6, 0},
                                         {5, 10, 0, 0, 7, 0}, {5, 10, 0, 0, 8, 0}};
    static constexpr SeTable kTable{8, kRows};
    CameraState camera_{};
    CameraState* savedCamera_ = nullptr;
};

TEST_F(StageSoundTest, EnginePitchFollowsTheCamerasApproach) {
    Task* car = Make(&CarEngineSoundLoad);
    car->objectWork->nextAction = 1;  // a child: never range-unloaded
    car->objectWork->pos = VxVector{0, 0, 0};
    CarEngineSoundLoad(car);
    ASSERT_EQ(car->exec, &CarEngineSoundExec);
    const uint32_t owner = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(car->objectWork));
    auto pitch = [&]() -> int {
        int found = -100000, channels = 0;
        for (const SoundChannel& c : SoundChannels)
            if ((c.state & kChannelUsed) && c.owner == owner && c.effect == 7) {
                found = c.pitch;
                ++channels;
            }
        EXPECT_EQ(channels, 1);  // one channel kept alive
        return found;
    };
    struct Case {
        float step;  // camera movement along z per frame (the camera starts at z 1000)
        int want;
    } const cases[] = {
        {-6.5f, 16383}, {-20.0f, 16383}, {6.5f, -16383}, {30.0f, -16383}, {0.0f, 0}, {-3.25f, 8192}, {1.3f, -3276},
    };
    for (const Case& c : cases) {
        camera_.eye = VxVector{0, 0, 1000};
        car->exec(car);  // the distance of the frame before
        for (int f = 1; f <= 3; ++f) {
            camera_.eye.z = 1000 + c.step * f;
            car->exec(car);
            EXPECT_NEAR(pitch(), c.want, 2) << c.step << " frame " << f;
        }
    }
}

TEST_F(StageSoundTest, StartMusicWaitsForTheCountdown) {
    ObjectWork second{};
    PlayerObjectWorks[1] = &second;
    const int16_t savedState = SequenceState;
    const int32_t savedPhase = PoseEffect2PPhase, savedFrame = PoseEffect2PFrame;
    const char* savedName = stagecommon::BattleStreamName;
    stagecommon::BattleStreamName = "battle_stream";
    struct Case {
        int16_t state;
        uint8_t action0, action1;
        int32_t phase, frame;
        int stops, fades, requests;
    } const cases[] = {
        {16, 54, 54, -1, 0, 1, 0, 0}, {16, 54, 54, 0, 0, 1, 0, 0},  {16, 54, 54, 0, 11, 1, 0, 0},
        {16, 54, 54, 0, 12, 0, 1, 1}, {16, 54, 54, 0, 13, 0, 0, 0}, {16, 54, 54, 1, 0, 0, 0, 0},
        {16, 54, 0, 0, 12, 0, 0, 0},  {16, 2, 54, -1, 0, 0, 0, 0},  {9, 54, 54, 0, 12, 0, 0, 0},
        {13, 54, 54, -1, 0, 0, 0, 0}, {7, 54, 54, -1, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SequenceState = c.state;
        player_.action = c.action0;
        second.action = c.action1;
        PoseEffect2PPhase = c.phase;
        PoseEffect2PFrame = c.frame;
        ResetSoundCallRecord();
        stagecommon::BgmStart(nullptr);
        EXPECT_EQ(SoundCallCount("StopBgm"), c.stops) << c.state << " " << c.phase << " " << c.frame;
        EXPECT_EQ(SoundCallCount("FadeInBgm"), c.fades) << c.phase << " " << c.frame;
        EXPECT_EQ(SoundCallCount("RequestBgm"), c.requests) << c.phase << " " << c.frame;
    }
    SequenceState = savedState;
    PoseEffect2PPhase = savedPhase;
    PoseEffect2PFrame = savedFrame;
    stagecommon::BattleStreamName = savedName;
    player_.action = 0;
}

}  // namespace
