// Stage 14's roadside models over family tables of the test's own: the ROBJ
// model chosen by angle X (model 8 solid and undrawn, by pixels), the ARROW's
// standable child of model 0 with its angle X cleared, the chasing lamps of
// two arrows in step by pixels, and the pole's animation counter (frozen,
// wrapping) that scrolls its panel; the lamps' fade levels and the pole
// panel's scrolling rows by pixels; the plain stand-ins of missing toll gate,
// fork marker and panel models; and the sample tree's roadside items found and
// drawn through the stage's look-ups.
#include <gtest/gtest.h>

#include <cstdint>
#include <list>
#include <memory>
#include <vector>

#include "platform/win_debug.h"
#include "port/qtx_datadll.h"
#include "port/vx_object.h"
#include "port/vx_texlist.h"
#include "src/kernel/task.h"
#include "src/kernel/vx_sortqueue.h"
#include "src/kernel/world_freeze.h"
#include "src/land/c_colli.h"
#include "src/land/land.h"
#include "src/land/landcoll.h"
#include "src/object/comobj.h"
#include "src/object/set.h"
#include "src/stg13/stg14_data.h"
#include "src/stg13/stg14_road_block.h"
#include "src/stg13/stg14_roadside.h"
#include "src/stg13/stg17_data.h"
#include "tests/support/debug_lines.h"
#include "tests/support/low_object.h"
#include "tests/support/model_scene.h"
#include "tests/support/placed_object_scene.h"
#include "tests/support/resource_tree.h"
#include "tests/support/scenery_scene.h"
#include "tools/fixture/pe_writer.h"
#include "tools/fixture/sample_stage14_roadside.h"

namespace {

// A family table as the stage data holds it: the count word, then the rows.
struct Roadside14Family {
    uint32_t count;
    RoadModelRow rows[10];
};

const CollisionShape kRoadside14Shape = {0, kShapeSphere, 0x77, 0, 0, {0.0f, 5.0f, 0.0f}, 5.0f, 0.0f, 0.0f, 0, 0, 0};

class Roadside14Test : public placedtest::PlacedObjectScene {
protected:
    Roadside14Test() : PlacedObjectScene(0, "TestPlayer") {}
    void SetUpWorld() override {
        LandInitBuffers();
        InitLandPolygonCache();
        for (auto& o : Stg14DataOverride) o = nullptr;
        savedFreeze_ = ObjectFreezeFlag;
        savedFrame_ = StageFrameCounter;
    }
    void TearDownWorld() override {
        for (auto& o : Stg14DataOverride) o = nullptr;
        ObjectFreezeFlag = savedFreeze_;
        StageFrameCounter = savedFrame_;
        LandFreeBuffers();
        InitLandPolygonCache();
    }
    // A node over a white quad x0..x1, y0..y1 (view units at the origin).
    VxObject* WhiteNode(float x0, float x1, float y0, float y1, float px = 0.0f) {
        quads_.push_back(std::make_unique<modeltest::ColourMeshQuad>(x0, x1, y0, y1, 255, 255, 255));
        nodes_.push_back(std::make_unique<lowtest::LowObject<VxObject>>());
        VxObject& n = **nodes_.back();
        n.model = &quads_.back()->model;
        n.pos[0] = px;
        n.scl[0] = n.scl[1] = n.scl[2] = 1.0f;
        return &n;
    }
    // A placed object whose slot keeps it loaded, loaded.
    Task* LoadKept(TaskCallback load, VxVector pos, VxAngle3 ang) {
        Task* t = Place(load, "ROADSIDE", pos, ang);
        SetObjectSlot& slot = slots_.emplace_back();
        slot.flags = kSetSlotKeepLoaded | kSetSlotLoaded | kSetSlotActive;
        slot.task = t;
        t->setEntry = &slot;
        t->exec(t);
        return t;
    }
    uint32_t Grey(const std::vector<uint8_t>& frame, float x, float y) {
        int px = 0, py = 0;
        Project(x, y, &px, &py);
        return Pixel(frame, px, py) & 0xFFu;
    }

    std::vector<std::unique_ptr<modeltest::ColourMeshQuad>> quads_;
    std::vector<std::unique_ptr<lowtest::LowObject<VxObject>>> nodes_;
    std::list<SetObjectSlot> slots_;
    uint8_t savedFreeze_ = 0;
    uint32_t savedFrame_ = 0;
};

// ROBJ: angle X 8, 18 and 28 select model 8, which has a shape and no tree:
// a solid that draws nothing; 0, 10 and 20 select model 0 and draw it.
TEST_F(Roadside14Test, RobjAngleXChoosesTheModelAndModelEightIsSolidButUndrawn) {
    lowtest::LowObject<Roadside14Family> family;
    family->count = 10;
    family->rows[0].tree = WhiteNode(-1.0f, 1.0f, -1.0f, 1.0f);
    family->rows[8].shapes = const_cast<CollisionShape*>(&kRoadside14Shape);
    family->rows[8].shapeCount = 1;
    Stg14DataOverride[int(Stg14Data::RoadFamilyObjects)] = family.get();
    struct Case {
        int32_t angleX;
        bool drawn, solid;
    };
    const Case cases[] = {{8, false, true}, {18, false, true}, {28, false, true},
                          {0, true, false}, {10, true, false}, {20, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.angleX);
        Task* t = LoadKept(&ObjectRObj14, {0.0f, 0.0f, 0.0f}, {c.angleX, 0, 0});
        ASSERT_EQ(t->exec, &RoadFamilyExec);
        EXPECT_EQ(t->objectWork->nextAction, 10);  // the family's model count
        EXPECT_EQ(t->objectWork->collision != nullptr, c.solid);
        const std::vector<uint8_t> frame = Shoot(t);
        EXPECT_EQ(LitAt(frame, 0.0f, 0.0f), c.drawn);
        FreeTask(t);
    }
}

// ARROW: an even angle X gives model 0 with a standable child whose angle X
// is 0 (cleared before the child copies the arrow's angles); an odd one
// model 1 and no child.
TEST_F(Roadside14Test, EvenAngleArrowGetsAStandableChildWithAngleXCleared) {
    scenerytest::SolidSquare square(10.0f, 1.0f, 15.0f);
    lowtest::LowObject<LandTemplate> land;
    land->object = square.node;
    land->object.flags = 3;
    Stg14DataOverride[int(Stg14Data::ArrowLand)] = land.get();
    struct Case {
        int32_t angleX;
        bool child;
    };
    const Case cases[] = {{2, true}, {0x1234, true}, {3, false}, {0x0101, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.angleX);
        Task* t = LoadKept(&ObjectArrow14, {0.0f, 0.0f, 0.0f}, {c.angleX, 0x2000, 0x0100});
        ASSERT_EQ(t->child != nullptr, c.child);
        if (c.child) {
            EXPECT_EQ(t->objectWork->ang.x, 0);
            EXPECT_EQ(t->child->objectWork->ang.x, 0);
            EXPECT_EQ(t->child->objectWork->ang.y, 0x2000);
            EXPECT_EQ(t->child->objectWork->ang.z, 0x0100);
        } else {
            EXPECT_EQ(t->objectWork->ang.x, c.angleX);
        }
        FreeTask(t);
    }
}

// The chasing lamps: the three lamps' brightness at frames of the 90-frame
// cycle, the same for two arrows placed apart.
TEST_F(Roadside14Test, ChasingLampsOfAllArrowsAgreeWithTheFrameCounter) {
    lowtest::LowObject<Roadside14Family> family;
    family->count = 2;
    VxObject* root = WhiteNode(0.0f, 0.0f, 0.0f, 0.0f);  // an empty root model
    VxObject* lamps[3] = {WhiteNode(-0.3f, 0.3f, -0.3f, 0.3f, -1.5f), WhiteNode(-0.3f, 0.3f, -0.3f, 0.3f, 0.0f),
                          WhiteNode(-0.3f, 0.3f, -0.3f, 0.3f, 1.5f)};
    root->child = lamps[0];
    lamps[0]->sibling = lamps[1];
    lamps[1]->sibling = lamps[2];
    family->rows[0].tree = root;
    Stg14DataOverride[int(Stg14Data::RoadFamilyArrows)] = family.get();
    Task* a = LoadKept(&ObjectArrow14, {0.0f, 0.0f, 0.0f}, {0, 0, 0});
    Task* b = LoadKept(&ObjectArrow14, {0.0f, 0.0f, 0.0f}, {4, 0, 0});
    // Lamp levels from the cycle: lit lamp 2 - phase / 30 fading in over 8
    // frames while the one after it fades out.
    struct Case {
        uint32_t frame;
        float level[3];
    };
    const Case cases[] = {
        {0, {1.0f, 0.0f, 0.0f}},  {4, {0.5f, 0.0f, 0.5f}},      {8, {0.0f, 0.0f, 1.0f}},  {15, {0.0f, 0.0f, 1.0f}},
        {34, {0.0f, 0.5f, 0.5f}}, {38, {0.0f, 1.0f, 0.0f}},     {50, {0.0f, 1.0f, 0.0f}}, {62, {0.25f, 0.75f, 0.0f}},
        {75, {1.0f, 0.0f, 0.0f}}, {90 + 4, {0.5f, 0.0f, 0.5f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frame);
        StageFrameCounter = c.frame;
        const std::vector<uint8_t> fa = Shoot(a);
        const std::vector<uint8_t> fb = Shoot(b);
        for (int i = 0; i < 3; ++i) {
            const float x = -1.5f + 1.5f * float(i);
            EXPECT_EQ(Grey(fa, x, 0.0f) != 0, c.level[i] > 0.001f) << "lamp " << i;
            EXPECT_EQ(Grey(fa, x, 0.0f), Grey(fb, x, 0.0f)) << "lamp " << i;
        }
    }
}

// The pole's counter: one step every 6 frames, none while the objects are
// frozen, modulo 256.
TEST_F(Roadside14Test, PoleCounterStepsEverySixFramesAndHoldsWhileFrozen) {
    Task* t = LoadKept(&ObjectPole14, {0.0f, 0.0f, 0.0f}, {0, 0, 0});
    ASSERT_EQ(t->exec, &RoadFamilyExec);
    auto run = [&](int frames) {
        for (int i = 0; i < frames; ++i) t->exec(t);
    };
    run(5);
    EXPECT_EQ(t->objectWork->spare, 0);
    run(1);
    EXPECT_EQ(t->objectWork->spare, 1);
    run(30);
    EXPECT_EQ(t->objectWork->spare, 6);
    ObjectFreezeFlag = 1;
    run(60);
    EXPECT_EQ(t->objectWork->spare, 6);
    ObjectFreezeFlag = 0;
    run(6);
    EXPECT_EQ(t->objectWork->spare, 7);
    t->objectWork->spare = 255;
    run(6);
    EXPECT_EQ(t->objectWork->spare, 0);
    EXPECT_FLOAT_EQ(PolePanelV(16), 0.5f);
    EXPECT_FLOAT_EQ(PolePanelV(6), 6.0f / 32.0f);
}

// ---- Fade levels, the panel's rows, stand-ins and the sample tree's items

// The arrows' lamps at their fade levels: a white lamp tinted by the level
// (the tint takes the stage sort queue's scratch, as in play) is grey at
// 255 x level in every channel.
TEST_F(Roadside14Test, ChasingLampsShowTheirFadeLevelsAsGrey) {
    AllocSortQueue(16);
    lowtest::LowObject<Roadside14Family> family;
    family->count = 2;
    VxObject* root = WhiteNode(0.0f, 0.0f, 0.0f, 0.0f);
    VxObject* lamps[3] = {WhiteNode(-0.3f, 0.3f, -0.3f, 0.3f, -1.5f), WhiteNode(-0.3f, 0.3f, -0.3f, 0.3f, 0.0f),
                          WhiteNode(-0.3f, 0.3f, -0.3f, 0.3f, 1.5f)};
    root->child = lamps[0];
    lamps[0]->sibling = lamps[1];
    lamps[1]->sibling = lamps[2];
    family->rows[0].tree = root;
    Stg14DataOverride[int(Stg14Data::RoadFamilyArrows)] = family.get();
    Task* a = LoadKept(&ObjectArrow14, {0.0f, 0.0f, 0.0f}, {0, 0, 0});
    // Levels f / 8 fading in and (8 - f) / 8 fading out, f = phase mod 30.
    struct Case {
        uint32_t frame;
        float level[3];
    };
    const Case cases[] = {{2, {0.75f, 0.0f, 0.25f}},
                          {4, {0.5f, 0.0f, 0.5f}},
                          {36, {0.0f, 0.75f, 0.25f}},
                          {66, {0.75f, 0.25f, 0.0f}},
                          {50, {0.0f, 1.0f, 0.0f}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frame);
        StageFrameCounter = c.frame;
        const std::vector<uint8_t> frame = Shoot(a);
        for (int i = 0; i < 3; ++i) {
            int px = 0, py = 0;
            Project(-1.5f + 1.5f * float(i), 0.0f, &px, &py);
            const uint32_t p = Pixel(frame, px, py);
            const int expected = int(255.0f * c.level[i] + 0.5f);
            EXPECT_NEAR(int(p >> 16 & 0xFF), expected, 4) << "lamp " << i;
            EXPECT_NEAR(int(p >> 8 & 0xFF), expected, 4) << "lamp " << i;
            EXPECT_NEAR(int(p & 0xFF), expected, 4) << "lamp " << i;
        }
    }
    FreeTask(a);
    FreeSortQueue();
}

// The pole's panel drawn from texture 3 of a real texture list: eight
// stripes of distinct colours down the texture. V runs from counter / 32 at
// the quad's top to one more at its bottom, so four counter steps (24
// frames) move the picture up by one stripe, quad B showing the texture half
// a turn on; frozen frames move nothing.
TEST_F(Roadside14Test, PolePanelScrollsItsTextureRowsWithTheCounter) {
    static VxTexTableEntry table[kVxTextureTableSize];
    static VxTexInfo pool[kVxTextureTableSize];
    vxInitTextureTable(table);
    vxInitTextureInfoPool(pool);
    constexpr int kStripes = 8, kStripeRows = 4, kWidth = 4;
    uint32_t stripe[kStripes];
    for (int i = 0; i < kStripes; ++i)
        stripe[i] =
            0xFF000000u | uint32_t((i & 1) ? 240 : 20) << 16 | uint32_t(30 * i) << 8 | uint32_t((i & 2) ? 230 : 40);
    static uint32_t pixels[kStripes * kStripeRows * kWidth];
    for (int y = 0; y < kStripes * kStripeRows; ++y)
        for (int x = 0; x < kWidth; ++x) pixels[y * kWidth + x] = stripe[y / kStripeRows];
    static uint32_t grey[16];
    for (uint32_t& g : grey) g = 0xFF404040u;
    lowtest::LowObject<VxRawTexture> raws[4];
    lowtest::LowVector<VxTexName> names(4);
    for (int i = 0; i < 4; ++i) {
        *raws[i] = i == 3 ? VxRawTexture{pixels, 6, {0, 0}, kWidth, kStripes * kStripeRows}
                          : VxRawTexture{grey, 6, {0, 0}, 4, 4};
        names[size_t(i)] = VxTexName{raws[i].get(), kVxTexAttrRaw, {}};
        names[size_t(i)].globalIndex = 1900 + i;
    }
    lowtest::LowObject<VxTexlist> list;
    *list = VxTexlist{names.data(), 4};
    vxLoadTexlist(list.get());

    lowtest::LowObject<Roadside14Family> family;
    family->count = 1;
    VxObject* root = WhiteNode(0.0f, 0.0f, 0.0f, 0.0f);
    root->child = WhiteNode(0.0f, 0.0f, 0.0f, 0.0f);
    family->rows[0].tree = root;
    family->rows[0].texlist = list.get();
    Stg14DataOverride[int(Stg14Data::RoadFamilyPoles)] = family.get();
    // The panel's quads (pole frame): x 14.641949..46.753178 (A) and
    // -36.585518..-4.474290 (B), y 64.404922 (bottom) to 87.053627 (top),
    // z 1.7; the pole stands 100 away, quad A's middle in front of the camera.
    constexpr float kTop = 87.053627f, kBottom = 64.404922f, kZ = 1.7f, kAway = -95.0f;
    const float ax = (14.641949f + 46.753178f) / 2.0f, bx = (-36.585518f + -4.474290f) / 2.0f;
    const float cy = (kTop + kBottom) / 2.0f;
    Task* t = LoadKept(&ObjectPole14, {-ax, -cy, kAway}, {0, 0, 0});
    auto shoot = [&]() { return Shoot(t); };
    // The colour at the fraction f down quad x's height.
    auto at = [&](const std::vector<uint8_t>& frame, float x, float f) {
        const float depth = 5.0f - (kAway + kZ);
        const float vx = (x - ax) * 5.0f / depth;
        const float vy = (kTop - f * (kTop - kBottom) - cy) * 5.0f / depth;
        int px = 0, py = 0;
        Project(vx, vy, &px, &py);
        return Pixel(frame, px, py);
    };
    auto expectRows = [&](const std::vector<uint8_t>& frame, int counter) {
        for (int quad = 0; quad < 2; ++quad) {
            for (int r = 0; r < kStripes; ++r) {
                // Stripe centres of V = counter / 32 (+ 0.5 for quad B) + f.
                const int row = (r + counter / 4 + (quad == 1 ? kStripes / 2 : 0)) % kStripes;
                const float f = (float(r) + 0.5f) / float(kStripes);
                const uint32_t p = at(frame, quad == 0 ? ax : bx, f);
                EXPECT_TRUE(modeltest::Near(p & 0xFFFFFFu, stripe[row] & 0xFFFFFFu, 12))
                    << "counter " << counter << " quad " << quad << " stripe " << r << ": " << std::hex << p << " not "
                    << stripe[row];
            }
        }
    };
    expectRows(shoot(), 0);
    for (int i = 0; i < 24; ++i) t->exec(t);
    ASSERT_EQ(t->objectWork->spare, 4);
    expectRows(shoot(), 4);
    ObjectFreezeFlag = 1;
    for (int i = 0; i < 60; ++i) t->exec(t);
    expectRows(shoot(), 4);
    ObjectFreezeFlag = 0;
    for (int i = 0; i < 48; ++i) t->exec(t);
    expectRows(shoot(), 12);
    FreeTask(t);
    vxReleaseTexlist(list.get());
}

// A fixture over a data module of the test's own, loaded from a throw-away
// resource tree, with the debug output caught.
class Roadside14DataTest : public Roadside14Test {
protected:
    void SetUpWorld() override {
        Roadside14Test::SetUpWorld();
        // Made once the scene is up: the tree becomes the file layer's base,
        // and the scene's shaders must be read from the base they were
        // written to.
        tree_ = std::make_unique<testtree::ResourceTree>();
        for (auto& o : Stg17DataOverride) o = nullptr;
        stagetest::DebugLines.clear();
        win::SetDebugOutputSink(&stagetest::CaptureDebugLine, nullptr);
    }
    void TearDownWorld() override {
        win::SetDebugOutputSink(nullptr, nullptr);
        for (auto& o : Stg17DataOverride) o = nullptr;
        ReleaseDataModule();
        tree_.reset();
        Roadside14Test::TearDownWorld();
    }
    void LoadModule(const fixture::PeDataModuleBuilder& b) {
        tree_->WriteData("DLL/Win32/Data_DLL.dll", b.Build());
        ASSERT_EQ(LoadDataModule(), 1);
    }
    uint32_t At(const std::vector<uint8_t>& frame, float x, float y) {
        int px = 0, py = 0;
        Project(x, y, &px, &py);
        return Pixel(frame, px, py) & 0xFFFFFFu;
    }
    static uint32_t Rgb(const uint8_t c[3]) { return uint32_t(c[0]) << 16 | uint32_t(c[1]) << 8 | c[2]; }

    std::unique_ptr<testtree::ResourceTree> tree_;
};

// With no model for the toll gate, the fork marker or either stage's panel
// (the toll gate with and without its land entry), each draws a plain box
// where it stands, and each missing model is said once however many load.
TEST_F(Roadside14DataTest, MissingGateForkAndPanelModelsDrawAPlainBoxSaidOnce) {
    fixture::PeDataModuleBuilder b;
    b.Export("korvaleUnrelated", b.AddWords({1}));
    LoadModule(b);
    scenerytest::SolidSquare square(10.0f, 1.0f, 15.0f);
    lowtest::LowObject<LandTemplate> land;
    land->object = square.node;
    land->object.flags = 3;
    struct Case {
        TaskCallback load;
        bool landEntry;
        const char* said;  // the miss said once
    };
    const Case cases[] = {
        {&ObjectForked14, false, "korvaleStg14Forked is missing"},
        {&ObjectPanel14, false, "korvaleStg14Panel is missing"},
        {&ObjectPanel17, false, "korvaleStg17Panel is missing"},
        {&ObjectTollGate14, true, "korvaleStg14TollGate is missing"},
        {&ObjectTollGate14, false, "korvaleStg14TollGateLand is missing"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.said);
        Stg14DataOverride[int(Stg14Data::TollGateLand)] = c.landEntry ? land.get() : nullptr;
        for (int copy = 0; copy < 2; ++copy) {
            // 100 away: a world y of 20 shows as 1 at the probes' depth.
            Task* t = LoadKept(c.load, {0.0f, 0.0f, -95.0f}, {0, 0, 0});
            ASSERT_NE(t->display, nullptr);
            const std::vector<uint8_t> frame = Shoot(t);
            EXPECT_TRUE(LitAt(frame, 0.0f, 0.3f)) << "copy " << copy;
            EXPECT_FALSE(LitAt(frame, 0.0f, -0.5f)) << "nothing below its foot";
            FreeTask(t);
        }
        EXPECT_EQ(stagetest::SaidContaining(c.said), 1);
    }
}

// The sample tree's roadside items, written by the fixture builder into a
// data module of their own: the stage's look-ups take every item (nothing is
// said missing) and each object draws its own model's colour where it stands:
// ROBJ model 3 (angle X 3, 13) taller than model 0, whose lamps leave its
// middle above the box empty; model 8 solid and undrawn; the pole, the arrow,
// the road and rail blocks, the toll gate, the fork marker and both panels.
TEST_F(Roadside14DataTest, SampleTreeItemsAreFoundAndDrawnThroughTheLookUps) {
    using namespace fixture;
    PeDataModuleBuilder b;
    AddStage14RoadsideData(b, {"sign", "pole"});
    AddStage17RoadsidePanelData(b, {"sign"});
    LoadModule(b);
    scenerytest::SolidSquare square(10.0f, 1.0f, 15.0f);
    // The probes are view points at depth 5 (a world y of 10 seen 100 away
    // is 0.5 there).
    struct Case {
        const char* what;
        TaskCallback load;
        int32_t angleX;
        float scale, x, y;
        uint32_t colour;  // 0: nothing drawn there
    };
    const uint32_t robj = Rgb(kStage14RobjColour);
    const Case cases[] = {
        {"ROBJ model 0 box", &ObjectRObj14, 0, 0.05f, 0.0f, 0.5f, robj},
        {"ROBJ model 0 above", &ObjectRObj14, 0, 0.05f, 0.0f, 1.5f, 0},
        {"ROBJ model 3", &ObjectRObj14, 3, 0.05f, 0.0f, 1.5f, robj},
        {"ROBJ model 3 again", &ObjectRObj14, 13, 0.05f, 0.0f, 1.5f, robj},
        {"ROBJ model 8", &ObjectRObj14, 8, 0.05f, 0.0f, 0.5f, 0},
        {"POLE", &ObjectPole14, 0, 0.05f, 0.0f, 0.5f, Rgb(kStage14PoleColour)},
        {"ARROW", &ObjectArrow14, 1, 0.05f, -1.2f, 1.2f, Rgb(kStage14ArrowColour)},
        {"RBLK", &ObjectRBlk14, 0, 0.05f, 0.0f, 0.3f, Rgb(kStage14BlockColour)},
        {"RBR", &ObjectRbr14, 0, 0.05f, 0.0f, 0.3f, Rgb(kStage14RailBlockColour)},
        {"TOLLGATE post", &ObjectTollGate14, 0, 0.02f, -1.5f, 0.5f, Rgb(kStage14TollGateColour)},
        {"TOLLGATE beam", &ObjectTollGate14, 0, 0.02f, 0.0f, 1.4f, Rgb(kStage14TollGateColour)},
        {"FORKED", &ObjectForked14, 0, 0.05f, 0.0f, 0.5f, Rgb(kStage14ForkedColour)},
        {"PANEL", &ObjectPanel14, 0, 0.05f, 0.0f, 0.5f, Rgb(kStage14PanelColour)},
        {"PANEL of stage 17", &ObjectPanel17, 0, 0.05f, 0.0f, 0.5f, Rgb(kStage14PanelColour)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Drawn far enough away to look `scale` times as large as at the origin.
        Task* t = LoadKept(c.load, {0.0f, 0.0f, 5.0f - 5.0f / c.scale}, {c.angleX, 0, 0});
        ASSERT_NE(t->display, nullptr);
        const uint32_t p = At(Shoot(t), c.x, c.y);
        if (c.colour == 0) EXPECT_EQ(p, 0u) << std::hex << p;
        else EXPECT_TRUE(modeltest::Near(p, c.colour, 24)) << std::hex << p << " not " << c.colour;
        FreeTask(t);
    }
    // Model 8 is solid; the even arrow stands on the module's land template.
    Task* solid = LoadKept(&ObjectRObj14, {0.0f, 0.0f, 0.0f}, {8, 0, 0});
    EXPECT_NE(solid->objectWork->collision, nullptr);
    FreeTask(solid);
    Task* arrow = LoadKept(&ObjectArrow14, {0.0f, 0.0f, 0.0f}, {0, 0, 0});
    EXPECT_NE(arrow->child, nullptr);
    FreeTask(arrow);
    EXPECT_EQ(stagetest::SaidContaining("stage 14:"), 0);
    EXPECT_EQ(stagetest::SaidContaining("stage 17:"), 0);
    for (const std::string& line : stagetest::DebugLines) ADD_FAILURE() << line;
}

}  // namespace
