// The shaking lanes drawn: a slab that is fading out (a fallen slab reloaded
// with a fall distance of 0 fades by 1/70 a frame) is drawn by the opaque
// pass as its mesh model while it is whole, then by the sorted pass as the
// chunk-model twin with its vertex colours tinted by the fade's alpha and
// blended over what lies behind; without its models the plain box stands in,
// translucent by the same alpha. Each frame is drawn over a cleared frame of
// a known colour.
#include <gtest/gtest.h>

#include <cmath>
#include <list>
#include <ostream>
#include <vector>

#include "port/vx_chunk.h"
#include "port/vx_object.h"
#include "port/vx_state.h"
#include "src/kernel/memory.h"
#include "src/kernel/task.h"
#include "src/object/set.h"
#include "src/stagecommon/shaking_lanes.h"
#include "src/stg13/stg14_data.h"
#include "src/stg13/stg14_lanes.h"
#include "src/stg13/stg17_data.h"
#include "src/stg13/stg17_lanes.h"
#include "tests/support/colour_chunk_square.h"
#include "tests/support/low_object.h"
#include "tests/support/model_scene.h"
#include "tests/support/sample_scene.h"

namespace {
namespace lanedraw {

// The colours (R, G, B) of the background and of the test's models.
struct Rgb {
    int r, g, b;
};
constexpr Rgb kBackground = {0, 160, 0};
constexpr Rgb kCrackedMesh = {240, 240, 40};
constexpr Rgb kCrackedChunk = {240, 40, 40};
constexpr Rgb kIntact = {40, 40, 240};
// The plain box's colour (R, G, B of 0xFF707888).
constexpr Rgb kPlainBox = {0x70, 0x78, 0x88};

std::ostream& operator<<(std::ostream& os, const Rgb& c) {
    return os << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}

uint32_t Argb(const Rgb& c) { return 0xFF000000u | uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | uint32_t(c.b); }

// A chunk model: a square of half size 20 at z = 0 facing +z, its vertex
// colours all one colour (modeltest::ColourChunkSquare).
struct LaneChunkQuad : modeltest::ColourChunkSquare {
    explicit LaneChunkQuad(const Rgb& c)
        : ColourChunkSquare(20.0f, uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | uint32_t(c.b)) {}
};

// A mesh model: the same square in one unlit vertex colour.
struct LaneMeshQuad {
    modeltest::ColourMeshQuad quad;
    lowtest::LowObject<VxObject> nodeRecord;
    VxObject& node = *nodeRecord;
    explicit LaneMeshQuad(const Rgb& c) : quad(-20.0f, 20.0f, -20.0f, 20.0f, uint8_t(c.r), uint8_t(c.g), uint8_t(c.b)) {
        node.model = &quad.model;
        node.scl[0] = node.scl[1] = node.scl[2] = 1.0f;
    }
};

// A colour seen through a layer of `over` with alpha a (0 to 255): the
// source-alpha blend.
Rgb Blended(const Rgb& over, double a, const Rgb& under) {
    const double k = a / 255.0;
    return {int(std::lround(over.r * k + under.r * (1.0 - k))), int(std::lround(over.g * k + under.g * (1.0 - k))),
            int(std::lround(over.b * k + under.b * (1.0 - k)))};
}

// A stage whose data has none of the lane's models.
const VxObject* LaneDrawNoNode(ShakeLaneItem) { return nullptr; }
VxMeshModel* LaneDrawNoMesh(ShakeLaneItem) { return nullptr; }
VxChunkModel* LaneDrawNoChunk(ShakeLaneItem) { return nullptr; }
VxTexlist* LaneDrawNoTexlist(ShakeLaneItem) { return nullptr; }
const ShakeLaneLooks kBareStageLooks = {&kShakeLaneRules14, &LaneDrawNoNode, &LaneDrawNoMesh, &LaneDrawNoChunk,
                                        &LaneDrawNoTexlist};

}  // namespace lanedraw

using namespace lanedraw;

class ShakingLaneDrawTest : public sampletest::SampleTreeScene {
protected:
    void SetUp() override {
        SampleTreeScene::SetUp();
        if (HasFatalFailure()) return;
        VxMeshPassMask = 3;
        FreeAllTasks();
        SweepDeferredFree(1);
    }
    void TearDown() override {
        FreeAllTasks();
        SweepDeferredFree(1);
        slots_.clear();
        for (auto& o : Stg14DataOverride) o = nullptr;
        for (auto& o : Stg17DataOverride) o = nullptr;
        ShakeLaneStage(nullptr);
        SampleTreeScene::TearDown();
    }
    Task* Place(TaskCallback load, VxAngle3 ang, VxVector pos, VxVector scale, uint8_t saved) {
        Task* t = CreateTaskWithWorks(kTaskWorkObject | kTaskWorkAux, 2, load, "SLANE");
        if (t == nullptr) return nullptr;
        t->objectWork->ang = ang;
        t->objectWork->pos = pos;
        t->objectWork->scale = scale;
        SetObjectSlot& slot = slots_.emplace_back();
        slot.flags = kSetSlotKeepLoaded | kSetSlotLoaded | kSetSlotActive;
        slot.task = t;
        slot.unloadRangeSquared = 4000000.0f;
        slot.savedByte = saved;
        t->setEntry = &slot;
        return t;
    }
    // A trigger far off (no player: it never shakes) and a slab of fall
    // distance 0 that fell in an earlier life: it reloads fading, whole.
    Task* FadingLane() {
        Place(&ObjectShakeTrigger, {2, 0, 0}, {0, 0, -1500}, {90, 0, 0}, 0);
        Task* lane = Place(&ObjectShakeLane, {2, 0, 0}, {0, 0, 0}, {0, 0, 0}, 1);
        ExecTaskLevel(2);  // the loads
        return lane;
    }
    static void Step() {
        ExecTaskLevel(2);
        SweepDeferredFree(0);
    }
    // A frame of every task's passes over a frame cleared to the background.
    std::vector<uint8_t> Shoot(const VxVector& eye, const VxVector& look) {
        return ShootFromTestCamera(eye, look, Argb(kBackground));
    }
    Rgb At(const std::vector<uint8_t>& frame, const VxVector& eye, const VxVector& look, const VxVector& p) {
        const uint32_t c = PixelOfWorldPoint(frame, eye, look, p);
        return {int(c >> 16 & 0xFF), int(c >> 8 & 0xFF), int(c & 0xFF)};
    }
    static bool Near(const Rgb& a, const Rgb& b, int tolerance) {
        return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
    }

    std::list<SetObjectSlot> slots_;
};

// Stage 14 and 17 alike: whole (fade 1) the cracked mesh shows as it is and
// nothing else; fading, the cracked chunk twin shows with its colours tinted
// by alpha = fade x 255 (each channel x tint >> 8) and blended over the
// background, the mesh no longer drawn.
TEST_F(ShakingLaneDrawTest, FadingSlabBlendsItsChunkTwinByItsFade) {
    LaneMeshQuad crackedMesh(kCrackedMesh), intactMesh(kIntact);
    LaneChunkQuad crackedChunk(kCrackedChunk), intactChunk(kIntact);
    Stg14DataOverride[int(Stg14Data::LaneCracked)] = &crackedMesh.node;
    Stg14DataOverride[int(Stg14Data::LaneCrackedChunk)] = &crackedChunk.node;
    Stg14DataOverride[int(Stg14Data::LaneIntact)] = &intactMesh.node;
    Stg14DataOverride[int(Stg14Data::LaneIntactChunk)] = &intactChunk.node;
    Stg17DataOverride[int(Stg17Data::LaneCracked)] = &crackedMesh.node;
    Stg17DataOverride[int(Stg17Data::LaneCrackedChunk)] = &crackedChunk.node;
    Stg17DataOverride[int(Stg17Data::LaneIntact)] = &intactMesh.node;
    Stg17DataOverride[int(Stg17Data::LaneIntactChunk)] = &intactChunk.node;
    const VxVector eye = {0.0f, 0.0f, 150.0f}, look = {0.0f, 0.0f, -1.0f};
    for (const ShakeLaneLooks* (*looks)() : {&Stg14ShakeLaneLooks, &Stg17ShakeLaneLooks}) {
        SCOPED_TRACE(looks()->rules->stage);
        ShakeLaneStage(looks());
        Task* lane = FadingLane();
        ASSERT_NE(ShakeLaneWorkOf(lane), nullptr);
        ASSERT_EQ(lane->objectWork->action, kShakeLaneFading);
        int stepped = 0;
        for (int steps : {0, 35, 60, 69}) {
            SCOPED_TRACE(steps);
            for (; stepped < steps; ++stepped) Step();
            ASSERT_NE(ShakeLaneWorkOf(lane), nullptr);
            const double fade = 1.0 - steps / 70.0;
            const uint32_t flagsBefore = VxDrawFlags;
            const std::vector<uint8_t> frame = Shoot(eye, look);
            const Rgb centre = At(frame, eye, look, {0.0f, 0.0f, 0.0f});
            const Rgb corner = At(frame, eye, look, {15.0f, -15.0f, 0.0f});
            Rgb want = kCrackedMesh;
            if (steps != 0) {
                // The tint (alpha, 255, 255, 255) on each vertex colour.
                const Rgb tinted = {kCrackedChunk.r * 255 >> 8, kCrackedChunk.g * 255 >> 8, kCrackedChunk.b * 255 >> 8};
                const double alpha = std::floor(255.0 * std::floor(fade * 255.0) / 256.0);
                want = Blended(tinted, alpha, kBackground);
            }
            EXPECT_TRUE(Near(centre, want, 4)) << centre << " want " << want;
            EXPECT_TRUE(Near(corner, want, 4)) << corner << " want " << want;
            // Beside the slab the background stays.
            EXPECT_TRUE(Near(At(frame, eye, look, {30.0f, 0.0f, 0.0f}), kBackground, 2));
            // The sorted pass puts the render state back.
            EXPECT_EQ(VxForceBlend, 0);
            EXPECT_EQ(VxDrawFlags, flagsBefore);
        }
        FreeAllTasks();
        SweepDeferredFree(1);
        slots_.clear();
    }
}

// Without its models the slab is the plain box (96 wide and deep, its top 10
// above its bottom at the placement's height): opaque in its colour while
// whole, then blended over the background by alpha = fade x 255. Seen from
// above in front, its top covers the middle of the picture (its bottom is
// open: only the top lies between the eye and the background there).
TEST_F(ShakingLaneDrawTest, WithoutModelsThePlainBoxFadesTranslucent) {
    ShakeLaneStage(&kBareStageLooks);
    Task* lane = FadingLane();
    ASSERT_NE(ShakeLaneWorkOf(lane), nullptr);
    const VxVector eye = {0.0f, 150.0f, 150.0f}, look = {0.0f, -1.0f, -1.0f};
    int stepped = 0;
    for (int steps : {0, 35, 60}) {
        SCOPED_TRACE(steps);
        for (; stepped < steps; ++stepped) Step();
        ASSERT_NE(ShakeLaneWorkOf(lane), nullptr);
        const double fade = 1.0 - steps / 70.0;
        const std::vector<uint8_t> frame = Shoot(eye, look);
        // The box draws each face in both windings (culling is off, in the
        // game as here): its top is two layers of the alpha.
        const double alpha = std::floor(fade * 255.0);
        const Rgb want = Blended(kPlainBox, alpha, Blended(kPlainBox, alpha, kBackground));
        for (const VxVector& p : {VxVector{0.0f, 0.0f, 0.0f}, VxVector{20.0f, 0.0f, 20.0f}}) {
            const Rgb seen = At(frame, eye, look, p);
            EXPECT_TRUE(Near(seen, want, 4)) << seen << " want " << want << " at " << p.x << ", " << p.z;
        }
        EXPECT_TRUE(Near(At(frame, eye, look, {0.0f, 0.0f, -200.0f}), kBackground, 2));
    }
}

}  // namespace
