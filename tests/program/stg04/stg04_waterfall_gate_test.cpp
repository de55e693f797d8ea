// Stage 4's waterfall "TAKI" and stone gate "SLGATE". The waterfall: the
// water's V offset (int(scale x) x the stage frame counter) wrapped to
// 0..511, 0 for scale x 0; the offset the water model is drawn with, frame by
// frame, and the fixed model drawn as it is; by pixels, a texture of a red
// and a green half scrolling under a still quad. The gate: the dynamic
// entry's attribute by the collision model's radius; its land copy at the
// placement, turned about y only, its low two flag bits cleared; solid (flag
// 0x100, the land finding it) only while a player is within radius + 5 of its
// turned centre; with an empty land pool (or no collision object) drawn, by
// its pixels, but never solid; its destructor giving the node back and
// clearing the slot.
#include <gtest/gtest.h>

#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "port/vx_dlist.h"
#include "port/vx_mesh.h"
#include "port/vx_object.h"
#include "port/vx_texlist.h"
#include "src/kernel/task.h"
#include "src/kernel/texture.h"
#include "src/kernel/vx_sortqueue.h"
#include "src/kernel/world_freeze.h"
#include "src/land/land.h"
#include "src/object/set.h"
#include "src/stagecommon/stage_helpers.h"
#include "src/stg03/stg04_data.h"
#include "src/stg03/stg04_fixtures.h"
#include "tests/support/effect_scene.h"
#include "tests/support/low_object.h"
#include "tests/support/model_scene.h"
#include "tests/support/scenery_scene.h"
#include "tools/fixture/model_writer.h"
#include "tools/fixture/resource_writer.h"
#include "tools/fixture/texture_writer.h"

namespace {

// ---- Waterfall ----

// The offset for whole, fractional and negative speeds over frames, against
// (speed x frame) mod 512 worked out in 64 bits.
TEST(Stg04Waterfall, VOffsetIsTheSpeedTimesTheFrameWrappedAt512) {
    const float speeds[] = {0.0f, 3.0f, 3.9f, 1.0f, -2.0f, 7.0f};
    const uint32_t frames[] = {0, 1, 2, 100, 170, 171, 341, 512, 21846, 65535, 65536, 0xFFFFFFFFu};
    for (float s : speeds) {
        const int64_t whole = int64_t(s);
        for (uint32_t f : frames) {
            const int64_t expected = ((whole * int64_t(f)) % 512 + 512) % 512;
            EXPECT_EQ(WaterfallVOffset(s, f), expected) << s << " " << f;
        }
    }
    // Still water: 0 whatever the frame; speed 3 moves 3 a frame and wraps.
    for (uint32_t f = 0; f < 600; ++f) {
        ASSERT_EQ(WaterfallVOffset(0.0f, f), 0);
        ASSERT_EQ(WaterfallVOffset(3.0f, f + 1) - WaterfallVOffset(3.0f, f), (f + 1) * 3 % 512 < 3 ? 3 - 512 : 3);
    }
}

// A mesh model of four texture coordinate pairs (no mesh drawn) on a node.
// Low: the models' 32-bit references point into these.
struct Stg04UvRecords {
    struct Parts {
        int16_t uv[4] = {10, 20, 30, 40};
        VxMeshAttr attrs[2] = {};
        VxMesh mesh{};
        VxMeshModel model{};
    };
    lowtest::LowObject<Parts> parts;
    lowtest::LowObject<VxObject> node;
    int16_t (&uv)[4] = parts->uv;
    VxMeshModel& model = parts->model;
    Stg04UvRecords() {
        Parts& p = *parts;
        p.attrs[0].attr = kVxMeshAttrTex0;
        p.attrs[0].compSize = 4;
        p.attrs[0].arraySize = sizeof p.uv;
        p.attrs[0].data = p.uv;
        p.attrs[1].attr = kVxMeshAttrEnd;
        p.model.attrs = p.attrs;
        p.model.opaque = &p.mesh;
        p.model.opaqueCount = 1;
        p.model.center[2] = -10.0f;
        p.model.r = 1.0f;
        node->model = &p.model;
        node->scl[0] = node->scl[1] = node->scl[2] = 1.0f;
    }
};

struct Stg04SeenDraw {
    const VxMeshModel* model;
    int16_t uv[4];
};
std::vector<Stg04SeenDraw> gStg04Seen;

class Stg04WaterfallTest : public scenerytest::SceneryScene {
protected:
    void SetUp() override {
        SceneryScene::SetUp();
        if (HasFatalFailure()) return;
        for (auto& o : Stg04DataOverride) o = nullptr;
        savedFrame_ = StageFrameCounter;
        savedDraw_ = SortQueueModelDraw;
        gStg04Seen.clear();
        SortQueueModelDraw = [](VxMeshModel* m) {
            Stg04SeenDraw d{m, {}};
            const auto* uv = static_cast<const int16_t*>(m->attrs[0].data);
            for (int i = 0; i < 4; ++i) d.uv[i] = uv[i];
            gStg04Seen.push_back(d);
            return 0;
        };
    }
    void TearDown() override {
        FreeEverything();
        SortQueueModelDraw = savedDraw_;
        StageFrameCounter = savedFrame_;
        for (auto& o : Stg04DataOverride) o = nullptr;
        SceneryScene::TearDown();
    }
    uint32_t savedFrame_ = 0;
    int (*savedDraw_)(VxMeshModel*) = nullptr;
};

// The loader takes the range-only exec and the empty destructor; each frame
// the water is drawn with (0, offset) added to its coordinates (and put back
// after), the fixed model as it is; out of range the waterfall goes.
TEST_F(Stg04WaterfallTest, WaterIsDrawnWithTheFramesOffset) {
    Stg04UvRecords water, fixed;
    Stg04DataOverride[int(Stg04Data::WaterfallWater)] = water.node.get();
    Stg04DataOverride[int(Stg04Data::WaterfallFixed)] = fixed.node.get();
    ASSERT_NE(CreateEpTask(8, nullptr), nullptr);
    Task* t = Place(&LoadWaterfall, {0, 0, 0});
    Step();
    ASSERT_EQ(t->display, &WaterfallDisplay);
    EXPECT_EQ(t->exec, CheckRangeOutExec);
    EXPECT_EQ(t->destructor, &EmptyFunction);
    struct Case {
        float speed;
        uint32_t frame;
        int16_t dv;
    } const cases[] = {{0.0f, 0, 0},   {0.0f, 77, 0},    {3.0f, 0, 0},       {3.0f, 1, 3},
                       {3.0f, 2, 6},   {3.0f, 170, 510}, {3.0f, 171, 1},     {3.0f, 512, 0},
                       {3.5f, 10, 30}, {-2.0f, 1, 510},  {1.0f, 0x10001u, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.speed << " " << c.frame);
        t->objectWork->scale.x = c.speed;
        StageFrameCounter = c.frame;
        gStg04Seen.clear();
        t->display(t);
        ASSERT_EQ(gStg04Seen.size(), 2u);
        EXPECT_EQ(gStg04Seen[0].model, &water.model);
        EXPECT_EQ(gStg04Seen[0].uv[0], 10);
        EXPECT_EQ(gStg04Seen[0].uv[1], 20 + c.dv);
        EXPECT_EQ(gStg04Seen[0].uv[3], 40 + c.dv);
        EXPECT_EQ(gStg04Seen[1].model, &fixed.model);
        EXPECT_EQ(gStg04Seen[1].uv[1], 20);
        EXPECT_EQ(water.uv[1], 20);  // the model's own array is put back
    }
    SetPlayer(0, 0, {500.0f, 0.0f, 0.0f});
    Step();
    EXPECT_EQ(t->exec, &FreeTask);
}

// ---- Stone gate ----

TEST(Stg04Gate, AttributeByRadius) {
    struct Case {
        float radius;
        uint32_t attribute;
    } const cases[] = {{40.0f, 0x00800001u}, {20.1f, 0x00800001u}, {20.0f, 0x20800001u}, {10.1f, 0x20800001u},
                       {10.0f, 0x40800001u}, {3.1f, 0x40800001u},  {3.0f, 0x60800001u},  {0.0f, 0x60800001u}};
    for (const Case& c : cases) EXPECT_EQ(StoneGateAttribute(c.radius), c.attribute) << c.radius;
}

class Stg04GateTest : public scenerytest::SceneryScene {
protected:
    void SetUp() override {
        SceneryScene::SetUp();
        if (HasFatalFailure()) return;
        for (auto& o : Stg04DataOverride) o = nullptr;
    }
    void TearDown() override {
        FreeEverything();
        for (auto& o : Stg04DataOverride) o = nullptr;
        SceneryScene::TearDown();
    }
    static const LandObjectNode* NodeOf(const Task* t) {
        return reinterpret_cast<const LandObjectNode*>(t->velocityWork);
    }
    static int FreePoolNodes() {
        int n = 0;
        for (int i = 0; i < kLandObjectPoolSize; ++i) n += LandObjectUsed[i] == 0 ? 1 : 0;
        return n;
    }
};

// The copy stands at the placement turned about y alone, the low two flag
// bits cleared, entered with the attribute of its radius (12: 0x20800001).
TEST_F(Stg04GateTest, LandCopyAtThePlacement) {
    scenerytest::SolidSquare solid(10, 0, 12.0f);
    solid.node.flags = 0x17;
    Stg04DataOverride[int(Stg04Data::GateSolid)] = &solid.node;
    const int free = FreePoolNodes();
    Task* t = Place(&LoadStoneGate, {10, 20, 30}, {0x1000, 0x2000, 0x3000});
    Step();
    ASSERT_EQ(t->exec, &GateExec);
    ASSERT_EQ(t->display, &GateDisplay);
    const LandObjectNode* n = NodeOf(t);
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(FreePoolNodes(), free - 1);
    EXPECT_EQ(n->node.pos[0], 10.0f);
    EXPECT_EQ(n->node.pos[1], 20.0f);
    EXPECT_EQ(n->node.pos[2], 30.0f);
    EXPECT_EQ(n->node.ang[0], 0);
    EXPECT_EQ(n->node.ang[1], 0x2000);
    EXPECT_EQ(n->node.ang[2], 0);
    EXPECT_EQ(n->node.flags, 0x14u);
    EXPECT_EQ(n->node.model, solid.node.model);
    EXPECT_EQ(AttributeOf(t), 0x20800001u);
}

// Radius 12, centre (5, 0, 0) of a gate at (100, 0, 0) turned half round:
// (95, 0, 0) in the world, solid within 17 of it, for either player.
TEST_F(Stg04GateTest, SolidOnlyWithAPlayerWithinRadiusPlusFive) {
    scenerytest::SolidSquare solid(10, 0, 12.0f, {5.0f, 0.0f, 0.0f});
    Stg04DataOverride[int(Stg04Data::GateSolid)] = &solid.node;
    Task* t = Place(&LoadStoneGate, {100, 0, 0}, {0, 0x8000, 0});
    Step();
    const LandObjectNode* n = NodeOf(t);
    ASSERT_NE(n, nullptr);
    MakePlayer(1);
    struct Case {
        VxVector p0, p1;
        bool solid;
    } const cases[] = {
        {{95.0f, 0.0f, 0.0f}, {0.0f, 5000.0f, 0.0f}, true},
        {{78.2f, 0.0f, 0.0f}, {0.0f, 5000.0f, 0.0f}, true},   // 16.8
        {{77.8f, 0.0f, 0.0f}, {0.0f, 5000.0f, 0.0f}, false},  // 17.2
        {{95.0f, 16.9f, 0.0f}, {0.0f, 5000.0f, 0.0f}, true},  // straight above
        {{95.0f, 0.0f, -17.1f}, {0.0f, 5000.0f, 0.0f}, false},
        {{112.0f, 0.0f, 0.0f}, {0.0f, 5000.0f, 0.0f}, false},  // 17: near the unturned centre only
        {{0.0f, 5000.0f, 0.0f}, {95.0f, 0.0f, 10.0f}, true},   // player 1
        {{0.0f, 5000.0f, 0.0f}, {95.0f, 0.0f, 20.0f}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.p0.x << "," << c.p0.y << "," << c.p0.z << " / " << c.p1.x << "," << c.p1.y
                                        << "," << c.p1.z);
        SetPlayer(0, 0, c.p0, 0);
        SetPlayer(0, 0, c.p1, 1);
        Step();
        EXPECT_EQ((t->objectWork->flags & 0x100) != 0, c.solid);
        EXPECT_EQ(FindDynamicCollisionOwner(&n->node), c.solid ? t : nullptr);
    }
}

// With the pool empty (or no collision object in the data) the gate loads
// and runs but enters nothing and is never solid; with a node its
// destructor takes the entry out, gives the node back and clears the slot.
TEST_F(Stg04GateTest, EmptyPoolOrNoSolidNeverSolidAndDestructorGivesTheNodeBack) {
    scenerytest::SolidSquare solid(10, 0, 12.0f);
    Task* bare = Place(&LoadStoneGate, {0, 0, 0});
    Step();
    EXPECT_EQ(bare->velocityWork, nullptr);
    EXPECT_EQ(EntryOf(bare), nullptr);
    Stg04DataOverride[int(Stg04Data::GateSolid)] = &solid.node;
    std::vector<LandObjectNode*> taken;
    while (LandObjectNode* n = AllocLandObject()) taken.push_back(n);
    ASSERT_EQ(int(taken.size()), kLandObjectPoolSize);
    const int entries = LandDynamicCount;
    Task* t = Place(&LoadStoneGate, {0, 0, 0});
    Step();
    ASSERT_EQ(t->exec, &GateExec);
    EXPECT_NE(t->display, nullptr);
    EXPECT_EQ(t->velocityWork, nullptr);
    EXPECT_EQ(EntryOf(t), nullptr);
    EXPECT_EQ(LandDynamicCount, entries);
    for (int f = 0; f < 3; ++f) Step();
    EXPECT_EQ(t->objectWork->flags & 0x100, 0);
    EXPECT_EQ(bare->objectWork->flags & 0x100, 0);
    FreeTask(t);
    FreeTask(bare);
    SweepDeferredFree(1);
    for (LandObjectNode* n : taken) FreeLandObject(n);
    ASSERT_EQ(FreePoolNodes(), kLandObjectPoolSize);
    // With a node to be had.
    t = Place(&LoadStoneGate, {0, 0, 0});
    Step();
    const LandObjectNode* n = NodeOf(t);
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(FreePoolNodes(), kLandObjectPoolSize - 1);
    EXPECT_EQ(LandDynamicCount, entries + 1);
    GateDestructor(t);
    EXPECT_EQ(t->velocityWork, nullptr);
    EXPECT_EQ(EntryOf(t), nullptr);
    EXPECT_EQ(FreePoolNodes(), kLandObjectPoolSize);
    EXPECT_EQ(LandDynamicCount, entries);
    t->destructor = nullptr;
    // Out of range a gate goes, and its node with it.
    Task* far = Place(&LoadStoneGate, {0, 0, 0});
    Step();
    ASSERT_NE(NodeOf(far), nullptr);
    SetPlayer(0, 0, {0.0f, 0.0f, 500.0f});
    Step();
    Step();
    EXPECT_FALSE(TaskAlive(far));
    EXPECT_EQ(FreePoolNodes(), kLandObjectPoolSize);
}

// ---- Pictures ----

// A still quad (half size 0.4 at z = 0) in white, textured with texture 0 of
// the current list repeated in V; its four coordinates all at (u, v) in
// 256ths.
struct Stg04TexturedMeshQuad {
    struct Parts {
        float positions[12];
        uint8_t colours[4];
        int16_t uv[8];
        VxMeshAttr attrs[4];
        VxMesh mesh;
        VxMeshModel model;
    };
    lowtest::LowObject<Parts> parts;
    lowtest::LowVector<VxMeshParam> params;
    lowtest::LowVector<uint8_t> dlist;
    lowtest::LowObject<VxObject> node;
    Stg04TexturedMeshQuad(int16_t u, int16_t v) {
        Parts& p = *parts;
        const float w = 0.4f;
        const float corners[12] = {-w, w, 0, -w, -w, 0, w, w, 0, w, -w, 0};
        std::copy(corners, corners + 12, p.positions);
        p.colours[0] = p.colours[1] = p.colours[2] = p.colours[3] = 255;
        for (int i = 0; i < 4; ++i) {
            p.uv[2 * i] = u;
            p.uv[2 * i + 1] = v;
        }
        auto param = [](uint8_t type, uint32_t data) {
            VxMeshParam m{};
            m.type = type;
            m.data = data;
            return m;
        };
        // Positions as three floats, colour 0 as four bytes, coordinates 0 as
        // two 16-bit values of 8 fraction bits; one unlit channel with one
        // coordinate set; texture 0 repeated both ways on stage 0.
        params = {param(0, (1u << 16) | (1u << 12) | (4u << 8)),
                  param(0, (3u << 16) | (1u << 12) | (10u << 8)),
                  param(0, (5u << 16) | (1u << 12) | (3u << 8) | 8u),
                  param(1, (2u << 2) | (3u << 6) | (3u << 10)),
                  param(2, 1u | 0x100u | 0x800u | (1u << 4)),
                  param(8, (1u << 16) | (1u << 18)),
                  param(9, 0),
                  param(10, (4u << 4) | 10u)};
        p.attrs[0] = {kVxMeshAttrPosition, 12, sizeof p.positions, 0, p.positions, 0};
        p.attrs[1] = {kVxMeshAttrColor0, 4, sizeof p.colours, 0, p.colours, 0};
        p.attrs[2] = {kVxMeshAttrTex0, 4, sizeof p.uv, 0, p.uv, 0};
        p.attrs[3].attr = kVxMeshAttrEnd;
        dlist = lowtest::ToLow(
            fixture::DisplayList({1, 2, 2}).Strip({{0, 0, 0}, {1, 0, 1}, {2, 0, 2}, {3, 0, 3}}).Finish());
        p.mesh = {params.data(), uint32_t(params.size()), dlist.data(), uint32_t(dlist.size())};
        p.model.attrs = p.attrs;
        p.model.opaque = &p.mesh;
        p.model.opaqueCount = 1;
        p.model.r = 0.6f;
        node->model = &p.model;
        node->scl[0] = node->scl[1] = node->scl[2] = 1.0f;
    }
};

class Stg04FixturesDrawTest : public effecttest::EffectDrawScene {
protected:
    void SetUp() override {
        EffectDrawScene::SetUp();
        if (HasFatalFailure()) return;
        vxClearDisplayListCache();
        VxMeshPassMask = 3;
        VxMeshTranslucentVertexColor = 0;
        for (auto& o : Stg04DataOverride) o = nullptr;
        savedFrame_ = StageFrameCounter;
        savedViewer_ = PlayerObjectWorks[0];
        PlayerObjectWorks[0] = &viewer_;
    }
    void TearDown() override {
        FreeAllTasks();
        SweepDeferredFree(1);
        if (stripesLoaded_) vxReleaseTexlist(&stripes_);
        PlayerObjectWorks[0] = savedViewer_;
        StageFrameCounter = savedFrame_;
        for (auto& o : Stg04DataOverride) o = nullptr;
        EffectDrawScene::TearDown();
    }
    uint32_t At(const std::vector<uint8_t>& frame, float x, float y) const {
        int px = 0, py = 0;
        Project(x, y, &px, &py);
        return Pixel(frame, px, py) & 0x00FFFFFFu;
    }
    // One 4 x 4 texture whose top two rows are red and bottom two green, as
    // the list `stripes_`.
    void LoadStripes() {
        tree_ = std::make_unique<testtree::ResourceTree>();
        std::vector<uint32_t> pixels(16, 0xFFFF0000u);
        for (int i = 8; i < 16; ++i) pixels[size_t(i)] = 0xFF00FF00u;
        fixture::PackTexture info;
        info.name = "stg04_stripes";
        info.globalIndex = 93400;
        info.words = {0, 0, 0, 4, 4, 64, 0};
        tree_->WriteData(
            "prs/stg04_stripes.pak",
            fixture::TexturePack("stg04_stripes", {info}, {{"stg04_stripes.dds", fixture::DdsArgb8(4, 4, pixels)}}));
        const std::string name = "stg04_stripes";
        nameBytes_.assign(name.begin(), name.end());
        nameBytes_.push_back('\0');
        names_.clear();
        names_.push_back(VxTexName{nameBytes_.data(), 0, {}});
        stripes_ = {names_.data(), 1};
        ASSERT_EQ(LoadTexlistFile("stg04_stripes", &stripes_), 1);
        stripesLoaded_ = true;
    }
    // A placed object whose slot keeps it loaded, run through its load.
    Task* Load(TaskCallback load, VxVector pos) {
        Task* t = CreateTaskWithWorks(kTaskWorkObject, 2, load, "stage 4 object");
        t->objectWork->pos = pos;
        SetObjectSlot& slot = slots_.emplace_back();
        slot.flags = kSetSlotKeepLoaded | kSetSlotLoaded | kSetSlotActive;
        slot.task = t;
        t->setEntry = &slot;
        t->exec(t);
        return t;
    }
    lowtest::LowObject<VxTexlist> stripesRecord_;
    VxTexlist& stripes_ = *stripesRecord_;
    lowtest::LowVector<char> nameBytes_;
    lowtest::LowVector<VxTexName> names_;
    bool stripesLoaded_ = false;
    ObjectWork viewer_{};
    ObjectWork* savedViewer_ = nullptr;
    uint32_t savedFrame_ = 0;
    std::list<SetObjectSlot> slots_;
};

// The water's coordinates sit at v = 64 (a quarter down: red). Speed 3 at
// frame 43 moves them 129 down (v 0.75: green); at frame 85, 255 (v 1.25,
// repeated: red again); at 171, 1 (513 wrapped: red); speed 0 stays red.
TEST_F(Stg04FixturesDrawTest, WaterfallTextureRunsDown) {
    LoadStripes();
    if (HasFatalFailure()) return;
    ASSERT_NE(CreateEpTask(8, nullptr), nullptr);
    Stg04TexturedMeshQuad water(128, 64);
    Stg04DataOverride[int(Stg04Data::WaterfallWater)] = water.node.get();
    Stg04DataOverride[int(Stg04Data::WaterfallTexlist)] = &stripes_;
    Task* t = Load(&LoadWaterfall, {0, 0, 0});
    struct Case {
        float speed;
        uint32_t frame;
        uint32_t colour;
    } const cases[] = {{3.0f, 0, 0xFF0000u},   {3.0f, 43, 0x00FF00u},  {3.0f, 85, 0xFF0000u},
                       {3.0f, 171, 0xFF0000u}, {3.0f, 214, 0x00FF00u}, {0.0f, 43, 0xFF0000u}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.speed << " " << c.frame);
        t->objectWork->scale.x = c.speed;
        StageFrameCounter = c.frame;
        ClearFrame();
        t->display(t);
        const auto frame = Frame();
        EXPECT_TRUE(modeltest::Near(At(frame, 0.0f, 0.0f), c.colour, 16)) << std::hex << At(frame, 0.0f, 0.0f);
        EXPECT_EQ(At(frame, 0.6f, 0.0f), 0u);
    }
}

// With the land pool empty the gate still draws its model where it stands.
TEST_F(Stg04FixturesDrawTest, GateWithAnEmptyPoolIsDrawn) {
    LandInitBuffers();
    scenerytest::SolidSquare solid(30, 0, 12.0f);
    Stg04DataOverride[int(Stg04Data::GateSolid)] = &solid.node;
    modeltest::ColourMeshQuad blue(-0.2f, 0.2f, -0.2f, 0.2f, 0, 0, 255);
    lowtest::LowObject<VxObject> node;
    node->model = &blue.model;
    node->scl[0] = node->scl[1] = node->scl[2] = 1.0f;
    Stg04DataOverride[int(Stg04Data::GateModel)] = node.get();
    std::vector<LandObjectNode*> taken;
    while (LandObjectNode* n = AllocLandObject()) taken.push_back(n);
    Task* t = Load(&LoadStoneGate, {0.3f, 0.0f, 0.0f});
    EXPECT_EQ(t->velocityWork, nullptr);
    ClearFrame();
    t->display(t);
    const auto frame = Frame();
    EXPECT_TRUE(modeltest::Near(At(frame, 0.3f, 0.0f), 0x0000FFu, 8)) << std::hex << At(frame, 0.3f, 0.0f);
    EXPECT_EQ(At(frame, -0.3f, 0.0f), 0u);
    FreeTask(t);
    SweepDeferredFree(1);
    for (LandObjectNode* n : taken) FreeLandObject(n);
    LandFreeBuffers();
}

}  // namespace
