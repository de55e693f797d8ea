// Stage 10's cloud layer: the start (16 bands and 80 puffs allocated once, at
// the camera's height and the given x and z, the owner's slot set; refusals
// without a camera or memory, nothing left behind); the camera height held at
// 2180 or above; the bands' set-up, fall, fades, wraps and turning; the
// puffs' set-up, fall, fades, their push out of the sphere round the centre,
// a puff on the axis respawned at the top and the wraps at the column's ends;
// the fade-in; a set action freezing the layer; the ends of the layer (its
// player gone, the owner freeing it through its slot, the layer freed first
// clearing the slot); and, drawn off-screen, the bands and puffs added to the
// picture: a band's tint and fade, its yaw and plain sheet, each puff's
// texture, the alpha it is skipped at, its roll of 6144 and its turn of -2i
// units a frame about the axis, and the plain quad of a puff without its
// texture list; the sample data's band, scroll and lists passing the layer's
// checks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/crt.h"
#include "platform/win_debug.h"
#include "port/qtx_datadll.h"
#include "port/render/vertex_stream.h"
#include "port/vx_angle.h"
#include "port/vx_chunk.h"
#include "port/vx_object.h"
#include "port/vx_texlist.h"
#include "port/vx_view.h"
#include "src/camera/camera.h"
#include "src/kernel/memory.h"
#include "src/kernel/particlecore.h"
#include "src/kernel/task.h"
#include "src/kernel/texture.h"
#include "src/kernel/world_freeze.h"
#include "src/player/player.h"
#include "src/stg10/cloud_layer.h"
#include "src/stg10/stg10_data.h"
#include "tests/support/ball_cloud_scene.h"
#include "tests/support/debug_lines.h"
#include "tests/support/effect_scene.h"
#include "tests/support/low_object.h"
#include "tests/support/model_scene.h"
#include "tests/support/resource_tree.h"
#include "tools/fixture/model_writer.h"
#include "tools/fixture/pe_writer.h"
#include "tools/fixture/sample_stage10_sky.h"

namespace {

Task gCloudCameraTask{};
CameraState gCloudCameras[2]{};
ObjectWork gCloudPlayers[2]{};
VxTexlist* gCloudUnusedList = nullptr;

// The generator's next numbers as the game reads them (crt::rand / 32768).
std::vector<float> CloudDraws(uint32_t seed, int count) {
    crt::srand(seed);
    std::vector<float> out;
    for (int i = 0; i < count; ++i) out.push_back(float(crt::rand()) / 32768.0f);
    crt::srand(seed);
    return out;
}

void CloudClearOverrides() {
    for (auto& o : Stg10DataOverride) o = nullptr;
}

class CloudLayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        world_.SetUp();
        CloudClearOverrides();
        world_.Cameras({100.0f, 3000.0f, -40.0f});
    }
    void TearDown() override {
        CloudClearOverrides();
        world_.TearDown();
    }
    Task* Start(VxVector at = {10.0f, 0.0f, 20.0f}) { return StartCloudLayer(at, &slot_); }
    static CloudLayerWork& Work(Task* t) { return *CloudLayerWorkOf(t); }

    cloudtest::PlayerCloudWorld world_{gCloudPlayers, gCloudCameras, gCloudCameraTask, gCloudUnusedList};
    Task* slot_ = nullptr;
};

// ---- The start

TEST_F(CloudLayerTest, TheStartMakesOneLevel1TaskAtTheCamerasHeight) {
    const size_t before = GameBlocksHeld();
    Task* t = Start();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(slot_, t);
    EXPECT_STREQ(t->name, "CloudExec");
    EXPECT_EQ(TaskLevelHeads[1], t);
    EXPECT_EQ(t->exec, &CloudExec);
    EXPECT_EQ(t->display3, &DrawCloudLayer);
    EXPECT_EQ(t->destructor, &CloudLayerDestructor);
    const ObjectWork* o = t->objectWork;
    EXPECT_EQ(o->pos.x, 10.0f);
    EXPECT_EQ(o->pos.y, 3000.0f) << "the eye's height";
    EXPECT_EQ(o->pos.z, 20.0f);
    EXPECT_EQ(o->character, 0) << "kept alive by player 0";
    EXPECT_EQ(o->spare, 0) << "faded out";
    const CloudLayerWork& w = Work(t);
    EXPECT_EQ(w.bandCount, 16);
    EXPECT_EQ(w.puffCount, 80);
    EXPECT_EQ(w.ownerSlot, &slot_);
    // The task, its ObjectWork, the record, the bands and the puffs.
    EXPECT_EQ(GameBlocksHeld(), before + 5);
}

TEST_F(CloudLayerTest, NoLayerWithoutACameraOrMemory) {
    const size_t before = GameBlocksHeld();
    cloudtest::PlayerCloudWorld::NoCameras();
    EXPECT_EQ(Start(), nullptr);
    EXPECT_EQ(slot_, nullptr);
    world_.Cameras({0.0f, 0.0f, 0.0f});
    // The task, its ObjectWork, the record, the bands, the puffs: each in turn.
    for (int32_t allowed = 0; allowed < 5; ++allowed) {
        SetAllocationFailureAfter(allowed);
        EXPECT_EQ(Start(), nullptr) << allowed;
        SetAllocationFailureAfter(-1);
        EXPECT_EQ(slot_, nullptr) << allowed;
        SweepDeferredFree(1);
        EXPECT_EQ(GameBlocksHeld(), before) << allowed;
    }
    EXPECT_EQ(TaskLevelHeads[1], nullptr);
    EXPECT_NE(StartCloudLayer({0.0f, 0.0f, 0.0f}, nullptr), nullptr) << "no slot is fine";
}

TEST_F(CloudLayerTest, AnEyeBelow2180HoldsTheLayerAt2180) {
    struct Case {
        float eye, height;
    };
    for (const Case c : {Case{5000.0f, 5000.0f}, Case{2180.0f, 2180.0f}, Case{2179.5f, 2180.0f}, Case{0.0f, 2180.0f},
                         Case{-700.0f, 2180.0f}}) {
        world_.Cameras({-30.0f, c.eye, 77.0f});
        VxVector p{};
        EXPECT_TRUE(FollowCameraHeight(&p));
        EXPECT_EQ(p.x, -30.0f);
        EXPECT_EQ(p.y, c.height) << c.eye;
        EXPECT_EQ(p.z, 77.0f);
        Task* t = Start();
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->objectWork->pos.y, c.height) << c.eye;
        // The exec follows the eye's height only.
        world_.Cameras({500.0f, c.eye - 100.0f, 500.0f});
        t->exec(t);
        EXPECT_EQ(t->objectWork->pos.x, 10.0f);
        EXPECT_EQ(t->objectWork->pos.y, std::max(c.eye - 100.0f, 2180.0f)) << c.eye;
        EXPECT_EQ(t->objectWork->pos.z, 20.0f);
        FreeTask(t);
        SweepDeferredFree(1);
    }
    cloudtest::PlayerCloudWorld::NoCameras();
    VxVector p{1.0f, 1.0f, 1.0f};
    EXPECT_FALSE(FollowCameraHeight(&p));
    EXPECT_EQ(p.y, 2180.0f);
}

// The bands are stacked 5000 / 17 apart from the column's foot; each draws
// its yaw, its turn, then its u and v offsets; the puffs follow, six draws
// each, anywhere in the column (radius 2500).
TEST_F(CloudLayerTest, TheBandsAndPuffsAreSetUpFromTheGenerator) {
    const uint32_t seed = 0x1234567u;
    const std::vector<float> u = CloudDraws(seed, 16 * 4 + 80 * 6);
    Task* t = Start();
    ASSERT_NE(t, nullptr);
    const CloudLayerWork& w = Work(t);
    for (int i = 0; i < 16; ++i) {
        const CloudBand& b = w.bands[i];
        const float* r = &u[size_t(i) * 4];
        EXPECT_NEAR(b.y, double(i + 1) * 5000.0 / 17.0 - 2500.0, 1e-2) << i;
        EXPECT_EQ(b.x, 0.0f);
        EXPECT_EQ(b.z, 0.0f);
        EXPECT_EQ(b.yaw, int32_t((r[0] - 0.5f) * 10.0f * kDegreesToAngleF)) << i;
        EXPECT_LE(std::abs(b.yaw), 910) << "within 5 degrees";
        EXPECT_EQ(b.yawSpeed, int32_t((r[1] - 0.5f) * 2.0f)) << i;
        EXPECT_EQ(b.u, int32_t((r[2] - 0.5f) * 512.0f)) << i;
        EXPECT_EQ(b.v, int32_t((r[3] - 0.5f) * 512.0f)) << i;
        EXPECT_EQ(b.colour, 0u);
    }
    for (int i = 0; i < 80; ++i) {
        const CloudPuff& p = w.puffs[i];
        const float* r = &u[64 + size_t(i) * 6];
        const double a = double(int32_t(r[0] * 360.0f * kDegreesToAngleF)) * kAngleToRadians;
        const double d = double(r[1]) * 2500.0;
        EXPECT_NEAR(p.x, std::sin(a) * d, 2.0) << i;
        EXPECT_NEAR(p.z, std::cos(a) * d, 2.0) << i;
        EXPECT_NEAR(p.y, 2500.0 * (double(r[2]) - 0.5) * 2.0, 1e-2) << i;
        EXPECT_EQ(p.colour, LerpColor(0x10FFB0FFu, 0x20D0FFB0u, r[3])) << i;
        EXPECT_NEAR(p.sizeA, double(r[4]) * 200.0 + 100.0, 1e-3) << i;
        EXPECT_NEAR(p.sizeB, double(r[5]) * 130.0 + 60.0, 1e-3) << i;
        EXPECT_EQ(p.fade, 0.0f);
    }
}

// ---- The exec

TEST_F(CloudLayerTest, TheBandsFallTenAFrameFadingAndWrappingAtTheEnds) {
    Task* t = Start();
    ASSERT_NE(t, nullptr);
    CloudLayerWork& w = Work(t);
    // Band alpha: trunc(f x 64) over white, f from the height after the fall.
    struct Case {
        float y, after;
        uint32_t colour;
    };
    const Case cases[] = {
        {0.0f, -10.0f, 0x40FFFFFFu},                                           // inside: full
        {2410.0f, 2400.0f, 0x20FFFFFFu},                                       // halfway through the top fade
        {-2310.0f, -2320.0f, 0x39FFFFFFu},                                     // 0.9 at the foot: 57
        {-2390.0f, -2400.0f, 0x20FFFFFFu}, {-2489.0f, -2499.0f, 0x00FFFFFFu},  // f = 0.005: alpha 0 over white
        {-2495.0f, 2500.0f, 0x00FFFFFFu},                                      // past the foot: to the top, unseen
        {2515.0f, -2500.0f, 0x00FFFFFFu},                                      // still above the top: to the foot
        {2500.0f, 2490.0f, 0x03FFFFFFu},                                       // f = 0.05: 3
    };
    for (int i = 0; i < 16; ++i) w.bands[i] = CloudBand{0, 0, 0, 100 * i, i % 3 - 1, 0, 0, 0};
    for (size_t i = 0; i < std::size(cases); ++i) w.bands[i].y = cases[i].y;
    t->exec(t);
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(w.bands[i].y, cases[i].after) << cases[i].y;
        EXPECT_EQ(w.bands[i].colour, cases[i].colour) << std::hex << w.bands[i].colour << " " << cases[i].y;
        EXPECT_EQ(w.bands[i].yaw, 100 * int32_t(i) + int32_t(i) % 3 - 1) << "turned by its speed";
    }
    EXPECT_EQ(CloudBandColour(0.0f), 0x00FFFFFFu);
    EXPECT_EQ(CloudBandColour(1.0f), 0x40FFFFFFu);
}

TEST_F(CloudLayerTest, TheFadeInClimbsByThreeTo255) {
    Task* t = Start();
    ASSERT_NE(t, nullptr);
    for (int f = 1; f <= 90; ++f) {
        t->exec(t);
        EXPECT_EQ(t->objectWork->spare, std::min(3 * f, 255)) << f;
    }
}

TEST_F(CloudLayerTest, APuffFallsFortyAFrameFadingNearTheEnds) {
    Task* t = Start();
    ASSERT_NE(t, nullptr);
    CloudLayerWork& w = Work(t);
    struct Case {
        float y, after, fade;
    };
    const Case cases[] = {{1000.0f, 960.0f, 1.0f},
                          {2440.0f, 2400.0f, 0.5f},
                          {-2380.0f, -2420.0f, 0.4f},
                          {2340.0f, 2300.0f, 1.0f},
                          {-2460.0f, -2500.0f, 0.0f}};
    for (int k = 0; k < w.puffCount; ++k)
        w.puffs[k] = CloudPuff{3000.0f, 0.0f, 0.0f, 0xFFFFFFFFu, 100.0f, 100.0f, 0.3f};
    for (size_t i = 0; i < std::size(cases); ++i) w.puffs[i].y = cases[i].y;
    t->exec(t);
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(w.puffs[i].y, cases[i].after) << cases[i].y;
        EXPECT_NEAR(w.puffs[i].fade, cases[i].fade, 1e-5) << cases[i].y;
        EXPECT_EQ(w.puffs[i].x, 3000.0f);
    }
}

// A puff that falls into the sphere of (a + b) / 2 + 100 round the centre is
// pushed out to its surface along the line from the centre, its fade kept.
TEST_F(CloudLayerTest, APuffInsideTheCentresSphereIsPushedOut) {
    Task* t = Start();
    ASSERT_NE(t, nullptr);
    CloudLayerWork& w = Work(t);
    for (int k = 0; k < w.puffCount; ++k)
        w.puffs[k] = CloudPuff{3000.0f, 0.0f, 0.0f, 0xFFFFFFFFu, 100.0f, 100.0f, 0.3f};
    w.puffs[0] = CloudPuff{50.0f, 40.0f, 0.0f, 0xFFFFFFFFu, 100.0f, 100.0f, 0.7f};   // r = 200
    w.puffs[1] = CloudPuff{30.0f, 80.0f, -40.0f, 0xFFFFFFFFu, 150.0f, 50.0f, 0.2f};  // (30, 40, -40)
    const uint32_t state = crt::RandState();
    t->exec(t);
    EXPECT_NEAR(w.puffs[0].x, 200.0f, 1e-3);
    EXPECT_NEAR(w.puffs[0].y, 0.0f, 1e-3);
    EXPECT_EQ(w.puffs[0].fade, 0.7f);
    const double k = 200.0 / std::sqrt(30.0 * 30.0 + 40.0 * 40.0 + 40.0 * 40.0);
    EXPECT_NEAR(w.puffs[1].x, 30.0 * k, 1e-3);
    EXPECT_NEAR(w.puffs[1].y, 40.0 * k, 1e-3);
    EXPECT_NEAR(w.puffs[1].z, -40.0 * k, 1e-3);
    EXPECT_EQ(w.puffs[1].fade, 0.2f);
    EXPECT_EQ(crt::RandState(), state) << "no puff was respawned";
}

// A puff on the axis at the centre's height: a new one at the top (radius
// 2500 - 20u, height radius - 5u), its colour, sizes and fade 0 drawn anew;
// the same respawn (then set to +-2499) for one that falls past an end.
TEST_F(CloudLayerTest, APuffOnTheAxisRespawnsAtTheTopAndOnesPastTheEndsWrap) {
    Task* t = Start();
    ASSERT_NE(t, nullptr);
    CloudLayerWork& w = Work(t);
    for (int k = 0; k < w.puffCount; ++k)
        w.puffs[k] = CloudPuff{3000.0f, 0.0f, 0.0f, 0xFFFFFFFFu, 100.0f, 100.0f, 0.3f};
    w.puffs[0] = CloudPuff{0.0f, 40.0f, 0.0f, 0xFFFFFFFFu, 100.0f, 100.0f, 0.7f};
    w.puffs[1] = CloudPuff{3000.0f, -2470.0f, 0.0f, 0xFFFFFFFFu, 100.0f, 100.0f, 0.9f};
    w.puffs[2] = CloudPuff{3000.0f, 2545.0f, 0.0f, 0xFFFFFFFFu, 100.0f, 100.0f, 0.9f};
    const std::vector<float> u = CloudDraws(0xC0FFEEu, 21);
    t->exec(t);
    for (int i = 0; i < 3; ++i) {
        const CloudPuff& p = w.puffs[i];
        const float* r = &u[size_t(i) * 7];
        const double radius = 2500.0 - double(r[0]) * 20.0;
        const double a = double(int32_t(r[1] * 360.0f * kDegreesToAngleF)) * kAngleToRadians;
        const double d = double(r[2]) * radius;
        EXPECT_NEAR(p.x, std::sin(a) * d, 2.0) << i;
        EXPECT_NEAR(p.z, std::cos(a) * d, 2.0) << i;
        const double top = radius - double(r[3]) * 5.0;
        EXPECT_NEAR(p.y, i == 0 ? top : (i == 1 ? 2499.0 : -2499.0), 1e-2) << i;
        EXPECT_GE(top, 2475.0);
        EXPECT_EQ(p.colour, LerpColor(0x10FFB0FFu, 0x20D0FFB0u, r[4])) << i;
        EXPECT_NEAR(p.sizeA, double(r[5]) * 200.0 + 100.0, 1e-3) << i;
        EXPECT_NEAR(p.sizeB, double(r[6]) * 130.0 + 60.0, 1e-3) << i;
        EXPECT_EQ(p.fade, 0.0f) << i;
    }
    EXPECT_EQ(w.puffs[3].y, -40.0f) << "the others only fall";
}

TEST_F(CloudLayerTest, NothingIsAllocatedAfterTheStart) {
    Task* t = Start();
    ASSERT_NE(t, nullptr);
    const size_t held = GameBlocksHeld();
    const CloudLayerWork& w = Work(t);
    const CloudBand* bands = w.bands;
    const CloudPuff* puffs = w.puffs;
    // With every allocation refused the layer still runs its frames.
    SetAllocationFailureAfter(0);
    for (int f = 0; f < 600; ++f) {
        StageFrameCounter = uint32_t(f);
        world_.Cameras({0.0f, 2180.0f + 12.0f * float(f), 0.0f});
        t->exec(t);
    }
    SetAllocationFailureAfter(-1);
    EXPECT_EQ(GameBlocksHeld(), held);
    EXPECT_EQ(w.bands, bands);
    EXPECT_EQ(w.puffs, puffs);
    EXPECT_EQ(w.bandCount, 16);
    EXPECT_EQ(w.puffCount, 80);
    EXPECT_EQ(slot_, t);
    for (int i = 0; i < 80; ++i) {
        EXPECT_LE(std::fabs(w.puffs[i].y), 2500.0f) << i;
        EXPECT_GE(w.puffs[i].fade, 0.0f);
        EXPECT_LE(w.puffs[i].fade, 1.0f);
    }
}

TEST_F(CloudLayerTest, ASetActionFreezesTheLayerButNotItsHeight) {
    Task* t = Start();
    ASSERT_NE(t, nullptr);
    const CloudLayerWork& w = Work(t);
    const std::vector<CloudBand> bands(w.bands, w.bands + 16);
    const std::vector<CloudPuff> puffs(w.puffs, w.puffs + 80);
    t->objectWork->action = 1;
    world_.Cameras({0.0f, 4000.0f, 0.0f});
    t->exec(t);
    EXPECT_EQ(t->objectWork->pos.y, 4000.0f);
    EXPECT_EQ(t->objectWork->spare, 0);
    EXPECT_EQ(std::memcmp(bands.data(), w.bands, sizeof(CloudBand) * 16), 0);
    EXPECT_EQ(std::memcmp(puffs.data(), w.puffs, sizeof(CloudPuff) * 80), 0);
}

// ---- The layer's end

TEST_F(CloudLayerTest, TheLayerGoesWithPlayer0) {
    const size_t before = GameBlocksHeld();
    Task* t = Start();
    ASSERT_NE(t, nullptr);
    t->exec(t);
    EXPECT_EQ(slot_, t) << "still there";
    PlayerObjectWorks[0] = nullptr;
    t->exec(t);
    SweepDeferredFree(1);
    EXPECT_EQ(slot_, nullptr);
    EXPECT_EQ(TaskLevelHeads[1], nullptr);
    EXPECT_EQ(GameBlocksHeld(), before);
}

// The owner (the missile) holds the layer in a slot of its own and frees it
// through that slot in its destructor.
Task* gCloudOwnersSlot = nullptr;
void CloudOwnerDestructor(Task*) {
    if (gCloudOwnersSlot != nullptr) FreeTask(gCloudOwnersSlot);
}

TEST_F(CloudLayerTest, FreeingTheOwnerFreesTheLayerAndTheLayerFreedFirstClearsTheSlot) {
    const size_t before = GameBlocksHeld();
    Task* owner = CreateTaskWithWorks(kTaskWorkObject, 2, &EmptyFunction, "QDMISSILE");
    ASSERT_NE(owner, nullptr);
    owner->destructor = &CloudOwnerDestructor;
    gCloudOwnersSlot = nullptr;
    ASSERT_NE(StartCloudLayer({0.0f, 0.0f, 0.0f}, &gCloudOwnersSlot), nullptr);
    FreeTask(owner);
    SweepDeferredFree(1);
    EXPECT_EQ(gCloudOwnersSlot, nullptr);
    EXPECT_EQ(TaskLevelHeads[1], nullptr) << "the layer went with its owner";
    EXPECT_EQ(GameBlocksHeld(), before);

    owner = CreateTaskWithWorks(kTaskWorkObject, 2, &EmptyFunction, "QDMISSILE");
    owner->destructor = &CloudOwnerDestructor;
    Task* layer = StartCloudLayer({0.0f, 0.0f, 0.0f}, &gCloudOwnersSlot);
    ASSERT_NE(layer, nullptr);
    FreeTask(layer);
    EXPECT_EQ(gCloudOwnersSlot, nullptr) << "the layer freed first";
    FreeTask(owner);  // finds the slot empty
    SweepDeferredFree(1);
    EXPECT_EQ(GameBlocksHeld(), before);
    // A slot that holds another task by now is left alone.
    Task* other = CreateTask(1, &EmptyFunction, "other");
    layer = StartCloudLayer({0.0f, 0.0f, 0.0f}, &gCloudOwnersSlot);
    gCloudOwnersSlot = other;
    FreeTask(layer);
    EXPECT_EQ(gCloudOwnersSlot, other);
    gCloudOwnersSlot = nullptr;
}

// ---- Drawing

constexpr int32_t kCloudTexBase = 97000;
constexpr uint32_t kCloudGreyLevel = 0x40;

// A quad facing the camera at z = 0, half size h, in one vertex colour (a
// type-35 chunk, R, G, B, A from the top byte down), over a node.
struct CloudTestBand {
    lowtest::LowVector<uint32_t> vwords;
    lowtest::LowVector<uint16_t> pwords;
    lowtest::LowObject<VxChunkModel> modelRecord;
    lowtest::LowObject<VxObject> nodeRecord;
    VxChunkModel& model = *modelRecord;
    VxObject& node = *nodeRecord;
    CloudTestBand(uint32_t rgba, float h) {
        const std::vector<fixture::ChunkVertex> v = {
            {{-h, h, 0}, {0, 0, 1}}, {{-h, -h, 0}, {0, 0, 1}}, {{h, h, 0}, {0, 0, 1}}, {{h, -h, 0}, {0, 0, 1}}};
        vwords = lowtest::ToLow(fixture::VertexChunkList().Colors(0, v, {rgba, rgba, rgba, rgba}).Finish());
        pwords = lowtest::ToLow(fixture::PolygonChunkList().Strips(64, 0, {4}, {{0}, {1}, {2}, {3}}).Finish());
        model.vlist = reinterpret_cast<int32_t*>(vwords.data());
        model.plist = reinterpret_cast<int16_t*>(pwords.data());
        model.r = 2.0f * h;
        node.model = &model;
        node.scl[0] = node.scl[1] = node.scl[2] = 1.0f;
    }
};

// Grey plus the colour (ARGB) weighted by its alpha, channel by channel.
uint32_t CloudAdded(uint32_t argb) {
    uint32_t want = 0xFF000000u;
    const uint32_t a = argb >> 24;
    for (int s = 0; s < 24; s += 8) want |= std::min(kCloudGreyLevel + ((argb >> s) & 0xFF) * a / 255u, 255u) << s;
    return want;
}

class CloudLayerDrawTest : public modeltest::ModelScene {
protected:
    void SetUp() override {
        ModelScene::SetUp();
        if (HasFatalFailure()) return;
        vxInitTextureTable(cloudtest::gCloudTextureTable);
        vxInitTextureInfoPool(cloudtest::gCloudTexturePool);
        vxLoadedTextureCount = 0;
        world_.SetUp();
        CloudClearOverrides();
        world_.Cameras({0.0f, 3000.0f, 0.0f});
        // The puffs' three textures: white, green, blue.
        tree_ = std::make_unique<testtree::ResourceTree>();
        effecttest::WriteSolidPack(*tree_, "cl_puffs",
                                   {{"cl_white", 0xFFFFFFFFu}, {"cl_green", 0xFF00C000u}, {"cl_blue", 0xFF0000C0u}},
                                   kCloudTexBase);
        const char* names[3] = {"cl_white", "cl_green", "cl_blue"};
        std::vector<char> bytes;
        for (const char* n : names) bytes.insert(bytes.end(), n, n + std::strlen(n) + 1);
        nameBytes_ = lowtest::ToLow(bytes);
        names_ = lowtest::ToLow(std::vector<VxTexName>{VxTexName{nameBytes_.data(), 0, {}},
                                                       VxTexName{nameBytes_.data() + 9, 0, {}},
                                                       VxTexName{nameBytes_.data() + 18, 0, {}}});
        *list_ = {names_.data(), 3};
        ASSERT_EQ(LoadTexlistFile("cl_puffs", list_.get()), 1);
        Stg10DataOverride[int(Stg10Data::CloudPuffTexlist)] = list_.get();
    }
    void TearDown() override {
        CloudClearOverrides();
        world_.TearDown();
        vxReleaseTexlist(list_.get());
        vxReleaseAllTextures();
        tree_.reset();
        ModelScene::TearDown();
    }
    // A layer at the origin, faded in, every band and puff out of sight.
    Task* Layer() {
        Task* t = StartCloudLayer({0.0f, 0.0f, 0.0f}, nullptr);
        if (t == nullptr) return nullptr;
        t->objectWork->pos = {0.0f, 0.0f, 0.0f};
        t->objectWork->spare = 255;
        CloudLayerWork& w = *CloudLayerWorkOf(t);
        for (int k = 0; k < w.bandCount; ++k) w.bands[k] = CloudBand{0.0f, 20000.0f, 0.0f, 0, 0, 0x40FFFFFFu, 0, 0};
        for (int k = 0; k < w.puffCount; ++k)
            w.puffs[k] = CloudPuff{0.0f, 20000.0f, 0.0f, 0xFFFFFFFFu, 1.0f, 1.0f, 0.0f};
        return t;
    }
    std::vector<uint8_t> Draw(Task* t) {
        device->Clear(Ostrel::RenderCore::kClearTarget | Ostrel::RenderCore::kClearDepth, cloudtest::kCloudGrey, 1.0f,
                      0);
        vxResetVertexStream();
        DrawCloudLayer(t);
        return Frame();
    }
    // The pixel where a point (x, y) at depth 5 lands.
    uint32_t At(const std::vector<uint8_t>& frame, float x, float y) const {
        int px = 0, py = 0;
        Project(x, y, &px, &py);
        return Pixel(frame, px, py);
    }

    cloudtest::PlayerCloudWorld world_{gCloudPlayers, gCloudCameras, gCloudCameraTask, gCloudUnusedList};
    std::unique_ptr<testtree::ResourceTree> tree_;
    lowtest::LowVector<char> nameBytes_;
    lowtest::LowVector<VxTexName> names_;
    lowtest::LowObject<VxTexlist> list_;
};

// A band's vertex colour times its tint, added: full (alpha 64), half faded,
// unseen, and untinted (-1: the model as it is, its own alpha 255).
TEST_F(CloudLayerDrawTest, ABandIsAddedInItsTint) {
    const uint32_t rgba = 0xC87828FFu;  // R 200, G 120, B 40, A 255
    CloudTestBand band(rgba, 1.0f);
    Stg10DataOverride[int(Stg10Data::CloudBand)] = &band.node;
    Task* t = Layer();
    ASSERT_NE(t, nullptr);
    CloudLayerWork& w = *CloudLayerWorkOf(t);
    // Each channel x the tint's >> 8, the alpha the same, then added.
    auto tinted = [](uint32_t tint) {
        const uint32_t a = (255u * (tint >> 24)) >> 8;
        const uint32_t r = (200u * 255u) >> 8, g = (120u * 255u) >> 8, b = (40u * 255u) >> 8;
        return (a << 24) | (r << 16) | (g << 8) | b;
    };
    struct Case {
        uint32_t colour, want;
    };
    for (const Case c :
         {Case{0x40FFFFFFu, CloudAdded(tinted(0x40FFFFFFu))}, Case{0x20FFFFFFu, CloudAdded(tinted(0x20FFFFFFu))},
          Case{0x00FFFFFFu, cloudtest::kCloudGrey}, Case{0xFFFFFFFFu, CloudAdded(0xFFC87828u)}}) {
        w.bands[5] = CloudBand{0.0f, 0.0f, 0.0f, 0, 0, c.colour, 0, 0};
        const uint32_t got = At(Draw(t), 0.0f, 0.0f);
        EXPECT_TRUE(modeltest::Near(got, c.want, 6)) << std::hex << got << " want " << c.want << " tint " << c.colour;
    }
    // Beside the band: the grey.
    w.bands[5].colour = 0x40FFFFFFu;
    EXPECT_TRUE(modeltest::Near(At(Draw(t), 1.6f, 0.0f), cloudtest::kCloudGrey, 2));
    // A quarter turn about y stands the quad edge-on.
    w.bands[5].yaw = 0x4000;
    EXPECT_TRUE(modeltest::Near(At(Draw(t), 0.5f, 0.5f), cloudtest::kCloudGrey, 2)) << "turned by its yaw";
    // Moved by its offset from the layer.
    w.bands[5] = CloudBand{1.5f, 0.0f, 0.0f, 0, 0, 0x40FFFFFFu, 0, 0};
    const std::vector<uint8_t> moved = Draw(t);
    EXPECT_TRUE(modeltest::Near(At(moved, 1.5f, 0.0f), CloudAdded(tinted(0x40FFFFFFu)), 6));
    EXPECT_TRUE(modeltest::Near(At(moved, 0.0f, 0.0f), cloudtest::kCloudGrey, 2));
    // A set action hides the layer.
    t->objectWork->action = 1;
    EXPECT_TRUE(modeltest::Near(At(Draw(t), 1.5f, 0.0f), cloudtest::kCloudGrey, 2));
}

// Without its model a band is a plain level sheet: here one 2 below the eye
// seen in the picture's lower half, added in its tint.
TEST_F(CloudLayerDrawTest, WithoutItsModelABandIsAPlainSheet) {
    Task* t = Layer();
    ASSERT_NE(t, nullptr);
    CloudLayerWork& w = *CloudLayerWorkOf(t);
    w.bands[0] = CloudBand{0.0f, -7.0f, 0.0f, 0, 0, 0x40FFFFFFu, 0, 0};
    const std::vector<uint8_t> frame = Draw(t);
    const uint32_t below = At(frame, 0.0f, -2.0f);
    EXPECT_GT(below & 0xFF, kCloudGreyLevel + 8) << std::hex << below;
    EXPECT_TRUE(modeltest::Near(At(frame, 0.0f, 1.0f), cloudtest::kCloudGrey, 2)) << "nothing above the eye";
}

// Puff i takes texture i mod 3 of its list, added at its alpha: fade x
// (fade-in / 255) x 255.
TEST_F(CloudLayerDrawTest, EachPuffTakesItsTextureInTurnAndIsAdded) {
    Task* t = Layer();
    ASSERT_NE(t, nullptr);
    CloudLayerWork& w = *CloudLayerWorkOf(t);
    struct Case {
        int puff;
        uint32_t texel;
    };
    for (const Case c : {Case{0, 0xFFFFFFFFu}, Case{1, 0xFF00C000u}, Case{2, 0xFF0000C0u}, Case{3, 0xFFFFFFFFu},
                         Case{79, 0xFF00C000u}}) {
        for (int k = 0; k < w.puffCount; ++k) w.puffs[k].fade = 0.0f;
        w.puffs[c.puff] = CloudPuff{0.0f, 0.0f, 0.0f, 0xFFFFFFFFu, 1.0f, 1.0f, 1.0f};
        const uint32_t got = At(Draw(t), 0.0f, 0.0f);
        EXPECT_TRUE(modeltest::Near(got, CloudAdded(c.texel), 4)) << std::hex << got << " puff " << std::dec << c.puff;
        w.puffs[c.puff].y = 20000.0f;
    }
    // The puff's own colour and the fade-in weigh the texel.
    w.puffs[0] = CloudPuff{0.0f, 0.0f, 0.0f, 0xFF80FF40u, 1.0f, 1.0f, 0.5f};
    t->objectWork->spare = 255;
    uint32_t got = At(Draw(t), 0.0f, 0.0f);
    EXPECT_TRUE(modeltest::Near(got, CloudAdded(0x7F80FF40u), 4)) << std::hex << got;
    t->objectWork->spare = 102;  // 0.4: alpha 0.5 x 0.4 x 255 = 51
    got = At(Draw(t), 0.0f, 0.0f);
    EXPECT_TRUE(modeltest::Near(got, CloudAdded(0x3380FF40u), 4)) << std::hex << got;
}

TEST_F(CloudLayerDrawTest, APuffOfAlpha5OrLessIsNotDrawn) {
    Task* t = Layer();
    ASSERT_NE(t, nullptr);
    CloudLayerWork& w = *CloudLayerWorkOf(t);
    struct Case {
        float alpha;
        bool shown;
    };
    for (const Case c : {Case{5.5f, false}, Case{5.0f, false}, Case{6.5f, true}, Case{20.5f, true}}) {
        w.puffs[0] = CloudPuff{0.0f, 0.0f, 0.0f, 0xFFFFFFFFu, 1.0f, 1.0f, c.alpha / 255.0f};
        const uint32_t got = At(Draw(t), 0.0f, 0.0f);
        const uint32_t want = c.shown ? CloudAdded((uint32_t(c.alpha) << 24) | 0xFFFFFFu) : cloudtest::kCloudGrey;
        EXPECT_TRUE(modeltest::Near(got, want, 1)) << std::hex << got << " alpha " << c.alpha;
    }
}

// Roll 6144 (33.75 degrees, counter-clockwise on the picture) for every puff
// of 80: a square puff of half size 1 covers the point 1.3 out at 78.75
// degrees (its corner's side) and misses the ones 1.3 out at 11.25 and 1.34
// out at 45 degrees, which the unturned square covers.
TEST_F(CloudLayerDrawTest, EveryPuffIsRolled6144) {
    Task* t = Layer();
    ASSERT_NE(t, nullptr);
    CloudLayerWork& w = *CloudLayerWorkOf(t);
    const double degree = 3.14159265358979 / 180.0;
    auto out = [&](const std::vector<uint8_t>& frame, double angle, double r) {
        return At(frame, float(r * std::cos(angle * degree)), float(r * std::sin(angle * degree)));
    };
    const uint32_t white = CloudAdded(0xFFFFFFFFu);
    for (const int i : {0, 3, 78}) {
        for (int k = 0; k < w.puffCount; ++k) w.puffs[k].fade = 0.0f;
        // Puffs before it drawn too (out of sight behind the camera).
        for (int k = 0; k < i; ++k) w.puffs[k] = CloudPuff{0.0f, 0.0f, 40.0f, 0xFFFFFFFFu, 1.0f, 1.0f, 1.0f};
        w.puffs[i] = CloudPuff{0.0f, 0.0f, 0.0f, 0xFFFFFFFFu, 1.0f, 1.0f, 1.0f};
        const std::vector<uint8_t> frame = Draw(t);
        // Puffs 0, 3 and 78 all take the white texture.
        const uint32_t grey = cloudtest::kCloudGrey;
        EXPECT_TRUE(modeltest::Near(out(frame, 0.0, 0.0), white, 4)) << i;
        EXPECT_TRUE(modeltest::Near(out(frame, 78.75, 1.3), white, 4)) << "the rolled corner " << i;
        EXPECT_TRUE(modeltest::Near(out(frame, -101.25, 1.3), white, 4)) << "the opposite corner " << i;
        EXPECT_TRUE(modeltest::Near(out(frame, 11.25, 1.3), grey, 2)) << i;
        EXPECT_TRUE(modeltest::Near(out(frame, 45.0, 1.34), grey, 2)) << i;
        w.puffs[i].y = 20000.0f;
    }
}

// Puff i turns about the layer's axis by -2 i units each frame: one 95 ahead
// of the layer's origin (100 in front of the camera) is seen ahead at frame
// counts where that makes whole turns, not at half turns, and a little to the
// right (+x) after a small negative turn.
TEST_F(CloudLayerDrawTest, PuffITurnsMinus2IUnitsAFrameAboutTheAxis) {
    Task* t = Layer();
    ASSERT_NE(t, nullptr);
    CloudLayerWork& w = *CloudLayerWorkOf(t);
    const uint32_t savedCounter = StageFrameCounter;
    struct Case {
        int puff;
        uint32_t frame;
        bool ahead;
    };
    const Case cases[] = {{0, 12345, true}, {1, 16384, false}, {2, 16384, true},
                          {2, 8192, false}, {4, 4096, false},  {4, 8192, true}};
    for (const Case& c : cases) {
        for (int k = 0; k < w.puffCount; ++k) w.puffs[k].fade = 0.0f;
        w.puffs[c.puff] = CloudPuff{0.0f, 0.0f, -95.0f, 0xFFFFFFFFu, 6.0f, 6.0f, 1.0f};
        StageFrameCounter = c.frame;
        const uint32_t got = At(Draw(t), 0.0f, 0.0f);
        EXPECT_EQ(modeltest::Near(got, cloudtest::kCloudGrey, 2), !c.ahead)
            << std::hex << got << std::dec << " puff " << c.puff << " frame " << c.frame;
        w.puffs[c.puff].y = 20000.0f;
    }
    // -2 x 1 x 1024 units (11.25 degrees the negative way): x' = z sin a is
    // +95 x 0.195 = 18.5, z' = -93.2, at depth 98.2 from the camera.
    w.puffs[1] = CloudPuff{0.0f, 0.0f, -95.0f, 0xFFFFFFFFu, 4.0f, 4.0f, 1.0f};
    StageFrameCounter = 1024;
    const std::vector<uint8_t> frame = Draw(t);
    const double a = -2048.0 * kAngleToRadians;
    const double x = -95.0 * std::sin(a), depth = 5.0 + 95.0 * std::cos(a);
    const float seen = float(x * 5.0 / depth);
    EXPECT_TRUE(modeltest::Near(At(frame, seen, 0.0f), CloudAdded(0xFF00C000u), 4))
        << std::hex << At(frame, seen, 0.0f);
    EXPECT_TRUE(modeltest::Near(At(frame, -seen, 0.0f), cloudtest::kCloudGrey, 2)) << "not to the left";
    StageFrameCounter = savedCounter;
}

// Without the puffs' texture list each puff is a plain quad in its colour,
// added at its alpha.
TEST_F(CloudLayerDrawTest, WithoutTheirTexturesThePuffsArePlainQuads) {
    Stg10DataOverride[int(Stg10Data::CloudPuffTexlist)] = nullptr;
    win::SetDebugOutputSink(&stagetest::CaptureDebugLine, nullptr);
    stagetest::DebugLines.clear();
    Task* t = Layer();
    ASSERT_NE(t, nullptr);
    CloudLayerWork& w = *CloudLayerWorkOf(t);
    w.puffs[1] = CloudPuff{0.0f, 0.0f, 0.0f, 0xFF40C0FFu, 1.0f, 1.0f, 0.75f};
    const std::vector<uint8_t> frame = Draw(t);
    win::SetDebugOutputSink(nullptr, nullptr);
    EXPECT_TRUE(modeltest::Near(At(frame, 0.0f, 0.0f), CloudAdded(0xBF40C0FFu), 4))
        << std::hex << At(frame, 0.0f, 0.0f);
    EXPECT_TRUE(modeltest::Near(At(frame, 1.6f, 0.0f), cloudtest::kCloudGrey, 2));
}

// ---- The sample data

class CloudLayerSampleTest : public CloudLayerDrawTest {
protected:
    void TearDown() override {
        FreeAllTasks();
        SweepDeferredFree(1);
        ReleaseDataModule();
        CloudLayerDrawTest::TearDown();
    }
    void LoadSky(const std::vector<std::string>& archive) {
        fixture::PeDataModuleBuilder b;
        fixture::AddStage10SkyData(b, archive);
        tree_->Write("resource/gd_PC/DLL/Win32/Data_DLL.dll", b.Build());
        ASSERT_EQ(LoadDataModule(), 1);
    }
};

// The sample band is a type-35 sheet the layer tints, its scroll names every
// strip vertex (each drawn band sets its coordinates to the first key plus
// its offsets), the lists are there: nothing is said missing or unfit, and a
// band 10 below the eye shows white at its tint's alpha in the lower half.
TEST_F(CloudLayerSampleTest, TheSampleBandScrollAndListsPassTheLayersChecks) {
    Stg10DataOverride[int(Stg10Data::CloudPuffTexlist)] = nullptr;
    ASSERT_NO_FATAL_FAILURE(LoadSky({"cl_white", "cl_green", "cl_blue"}));
    // The band's list takes its texture from the test's pack, as the stage's
    // model arrays give it the object archive's.
    VxTexlist* bandList = Stg10Texlist(Stg10Data::CloudBandTexlist);
    ASSERT_NE(bandList, nullptr);
    ASSERT_EQ(LoadTexlistFile("cl_puffs", bandList), 1);
    win::SetDebugOutputSink(&stagetest::CaptureDebugLine, nullptr);
    stagetest::DebugLines.clear();
    Task* t = Layer();
    ASSERT_NE(t, nullptr);
    CloudLayerWork& w = *CloudLayerWorkOf(t);
    // Every band is drawn with the same offsets: each sets the model's
    // coordinates before its draw.
    for (int k = 0; k < w.bandCount; ++k) w.bands[k].u = 100, w.bands[k].v = -50;
    w.bands[0].y = -10.0f;
    const std::vector<uint8_t> frame = Draw(t);
    win::SetDebugOutputSink(nullptr, nullptr);
    EXPECT_EQ(stagetest::SaidContaining("stage 10"), 0);
    VxObject* node = Stg10ChunkNode(Stg10Data::CloudBand);
    ASSERT_NE(node, nullptr);
    const VxChunkModel* model = node->chunkModel();
    EXPECT_EQ(model->vlist[0] & 0xFF, 35);
    EXPECT_NE(Stg10Texlist(Stg10Data::CloudPuffTexlist, 3), nullptr);
    EXPECT_NE(Stg10Texlist(Stg10Data::CloudBandTexlist), nullptr);
    // The first strip (after the texture chunk's two words and the strip
    // chunk's three): vertices of rows 0 and 1 by turns, column by column,
    // each (index, u, v) with u = 256 column + 100, v = 256 row - 50.
    const int16_t* words = model->plist.get();
    for (int j = 0; j < 10; ++j) {
        const int16_t* entry = words + 6 + 3 * j;
        const int column = j / 2, row = j % 2;
        EXPECT_EQ(entry[0], row * 5 + column) << j;
        EXPECT_EQ(entry[1], 256 * column + 100) << j;
        EXPECT_EQ(entry[2], 256 * row - 50) << j;
    }
    // Tinted white (254 and alpha 63) added over grey.
    const uint32_t below = At(frame, 0.0f, -2.0f);
    EXPECT_TRUE(modeltest::Near(below, CloudAdded(0x3FFEFEFEu), 8)) << std::hex << below;
    vxReleaseTexlist(bandList);
}

// With none of the layer's data the bands and puffs stand in plainly, each
// said once however many frames draw.
TEST_F(CloudLayerSampleTest, WithoutTheDataThePlainShapesAreSaidOnce) {
    Stg10DataOverride[int(Stg10Data::CloudPuffTexlist)] = nullptr;
    tree_->Write("resource/gd_PC/DLL/Win32/Data_DLL.dll", fixture::PeDataModuleBuilder().Build());
    ASSERT_EQ(LoadDataModule(), 1);
    win::SetDebugOutputSink(&stagetest::CaptureDebugLine, nullptr);
    stagetest::DebugLines.clear();
    Task* t = Layer();
    ASSERT_NE(t, nullptr);
    for (int i = 0; i < 3; ++i) Draw(t);
    win::SetDebugOutputSink(nullptr, nullptr);
    EXPECT_EQ(stagetest::SaidContaining("korvaleStg10CloudBand is missing: a plain shape stands in"), 1);
    EXPECT_EQ(stagetest::SaidContaining("the puffs draw as plain quads"), 1);
}

}  // namespace
