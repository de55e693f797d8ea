// Stage 12's yard fixtures, driven frame by frame: every loader's range test;
// the shutters' shapes and child box, their opening on the first frame their
// group has no dynamite left (also a group never placed), never with group 0,
// five pieces flying, 20 points for the large one only, the mark and the six
// frames before the placement is gone for good, the opened state kept in the
// slot and a shutter that comes back opened; the lamps' pulse (counter 512 a
// frame, tint from 0xFF606060 to white by |sin|) also by pixels; the wall as
// the common model object with its box; the signboards' range-and-collide
// exec and their board and blinking light by pixels; the sample tree's records
// of the fixtures and figures passing the objects' checks.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <tuple>
#include <vector>

#include "port/vx_dlist.h"
#include "port/vx_chunk.h"
#include "port/vx_math.h"
#include "port/vx_mesh.h"
#include "port/vx_object.h"
#include "src/kernel/main_gc.h"
#include "src/kernel/particlecore.h"
#include "src/kernel/stage_data.h"
#include "src/kernel/vx_sortqueue.h"
#include "src/land/c_colli.h"
#include "src/object/comobj.h"
#include "src/object/crash3d.h"
#include "src/object/o_dynamite.h"
#include "src/object/o_trail.h"
#include "src/object/set.h"
#include "src/player/score.h"
#include "src/stagecommon/stage_helpers.h"
#include "src/stagecommon/stage_services.h"
#include "src/stg12/stg12_data.h"
#include "src/stg12/yard_fixtures.h"
#include "tests/support/effect_scene.h"
#include "tests/support/low_object.h"
#include "tests/support/model_scene.h"
#include "tests/support/sample_scene.h"
#include "tests/support/scenery_scene.h"
#include "src/stg12/target_figures.h"

namespace {

// A counted piece table as the stage data holds it: the count word, then the
// rows.
struct YardPieceTable {
    uint32_t count;
    CrashPiece rows[5];
};

int YardDebrisCount() {
    int n = 0;
    for (const CrashDebris* d = CrashDebrisList(); d != nullptr; d = d->next) ++n;
    return n;
}

class YardFixturesTest : public scenerytest::SceneryScene {
protected:
    void SetUp() override {
        SceneryScene::SetUp();
        if (HasFatalFailure()) return;
        for (auto& o : Stg12DataOverride) o = nullptr;
        ResetStageCounters();
        ClearDynamiteTable();
        for (int i = 0; i < 5; ++i) {
            table_->rows[i].model = &pieceModel_.model;
            table_->rows[i].offset = {float(i) * 10.0f, 5.0f, 0.0f};
        }
        table_->count = 5;
        Stg12DataOverride[int(Stg12Data::ShutterPieces)] = table_.get();
        Stg12DataOverride[int(Stg12Data::ShutterSmallPieces)] = table_.get();
    }
    void TearDown() override {
        ClearDynamiteTable();
        for (auto& o : Stg12DataOverride) o = nullptr;
        SceneryScene::TearDown();
    }
    Task* Loaded(TaskCallback load, VxVector at = {10.0f, 0.0f, 0.0f}, VxAngle3 ang = {0, 0, 0}) {
        Task* t = Place(load, at, ang);
        if (t != nullptr) t->exec(t);
        return t;
    }
    // A charge of `group` standing in the dynamite table.
    void PlaceCharge(int row, int32_t group) {
        DynamiteTable[row].key = &keys_[row];
        DynamiteTable[row].group = group;
    }
    static void RemoveCharge(int row) { DynamiteTable[row] = DynamiteRow{}; }

    modeltest::ColourQuad pieceModel_{200, 200, 200};
    lowtest::LowObject<YardPieceTable> table_;
    SetFileEntry keys_[4]{};
};

// Out of range (player 0 beyond 410) each loader frees its task; in range it
// installs its routines.
TEST_F(YardFixturesTest, EachLoaderTestsItsRangeAndInstallsItsRoutines) {
    struct Case {
        TaskCallback load, exec, display;
    };
    const Case cases[] = {
        {&YardLightLoad, &PulsingLampExec, &YardLightDisplay},
        {&YardLightWideLoad, &PulsingLampExec, &YardLightWideDisplay},
        {&ShutterLoad, &ShutterExec, &ShutterDisplay},
        {&ShutterSmallLoad, &ShutterSmallExec, &ShutterDisplay},
        {&YardWallLoad, &ComObjExec, nullptr},
        {&YardSignLoad, &RangeCheckAndCollide, &YardSignDisplay},
    };
    for (const Case& c : cases) {
        Task* far = Loaded(c.load, {500.0f, 0.0f, 0.0f});
        EXPECT_EQ(far->exec, &FreeTask);
        Task* near = Loaded(c.load);
        EXPECT_EQ(near->exec, c.exec);
        if (c.display != nullptr) {
            EXPECT_EQ(near->display, c.display);
        }
        ResetWorld();
    }
}

// The shutters: one class-4 box as wide as the shutter (110 or 70), the
// child box (width, height, 1) turned by the yaw; the lamps and the sign
// have no collision.
TEST_F(YardFixturesTest, TheShuttersTakeTheirShapesAndChildBox) {
    for (const auto& [load, width] : {std::pair{&ShutterLoad, 110.0f}, std::pair{&ShutterSmallLoad, 70.0f}}) {
        Task* t = Loaded(load, {10.0f, 0.0f, 0.0f}, {0, 0x4000, 0});
        ASSERT_NE(t->objectWork->collision, nullptr);
        EXPECT_EQ(t->objectWork->collision->collisionClass, 4);
        const CollisionShape& s = t->objectWork->collision->shapes[0];
        EXPECT_EQ(s.form, kShapeBox);
        EXPECT_EQ(s.classMask, 0x77);
        EXPECT_FLOAT_EQ(s.a, width / 2.0f);
        ASSERT_NE(t->child, nullptr);
        // The box turned a quarter: its x and z extents exchange.
        EXPECT_NEAR(t->child->objectWork->scale.x, 1.0f, 1e-3f);
        EXPECT_NEAR(t->child->objectWork->scale.y, kShutterHeight, 1e-3f);
        EXPECT_NEAR(t->child->objectWork->scale.z, width, 1e-3f);
        ResetWorld();
    }
    for (TaskCallback load : {&YardLightLoad, &YardLightWideLoad, &YardSignLoad}) {
        Task* t = Loaded(load);
        EXPECT_EQ(t->objectWork->collision, nullptr);
    }
}

// A shutter of a group with charges left stays shut; on the first frame none
// is left it opens: five pieces, 20 points for SHUT only, the mark 0x80 set
// and byte 3 counting; after six frames its placement is gone for good and
// the slot remembers it opened.
TEST_F(YardFixturesTest, AShutterOpensWhenItsGroupsChargesAreGone) {
    struct Case {
        TaskCallback load;
        int32_t score;
    };
    for (const Case& c : {Case{&ShutterLoad, 20}, Case{&ShutterSmallLoad, 0}}) {
        ResetStageCounters();
        PlaceCharge(0, 7);
        PlaceCharge(1, 7);
        Task* t = Loaded(c.load, {10.0f, 0.0f, 0.0f}, {0x0307, 0, 0});  // group 7 (low byte)
        SetObjectSlot* slot = t->setEntry;
        Step();
        Step();
        EXPECT_EQ(t->objectWork->action, 0);
        RemoveCharge(0);
        Step();
        EXPECT_EQ(t->objectWork->action, 0);
        RemoveCharge(1);
        Step();
        EXPECT_EQ(t->objectWork->action, kShutterOpened);
        EXPECT_EQ(YardDebrisCount(), 5);
        EXPECT_EQ(LiveCounters.score, c.score);
        for (int frame = 1; frame <= 6; ++frame) {
            ASSERT_TRUE(TaskAlive(t)) << frame;
            Step();
            if (frame < 6) {
                EXPECT_EQ(t->objectWork->nextAction & 0x80, 0x80);
                EXPECT_EQ(t->objectWork->character, frame);
            }
        }
        // Its exec is now the free, which runs the next frame.
        EXPECT_EQ(t->exec, &FreeTask);
        EXPECT_EQ(slot->flags & (kSetSlotActive | kSetSlotLoaded), 0);
        Step();
        EXPECT_FALSE(TaskAlive(t));
        EXPECT_EQ(slot->savedByte, 1);
        EXPECT_EQ(LiveCounters.score, c.score);
        ResetWorld();
    }
}

// Group 0 never opens; a group that never had a charge placed opens at once.
TEST_F(YardFixturesTest, GroupZeroNeverOpensAndAnEmptyGroupOpensAtOnce) {
    Task* none = Loaded(&ShutterLoad, {10.0f, 0.0f, 0.0f}, {0x0100, 0, 0});
    for (int i = 0; i < 10; ++i) Step();
    EXPECT_EQ(none->objectWork->action, 0);
    EXPECT_EQ(LiveCounters.score, 0);
    Task* empty = Loaded(&ShutterLoad, {-10.0f, 0.0f, 0.0f}, {0x0042, 0, 0});
    Step();
    EXPECT_EQ(empty->objectWork->action, kShutterOpened);
    EXPECT_EQ(LiveCounters.score, 20);
}

// On the frame it leaves its range the large shutter has registered its box
// already (a player standing in it is pushed out in that step), the small one
// has not.
TEST_F(YardFixturesTest, OnlyTheLargeShutterRegistersBeforeItsRangeTest) {
    for (const auto& [load, pushed] : {std::pair{&ShutterLoad, true}, std::pair{&ShutterSmallLoad, false}}) {
        SCOPED_TRACE(pushed);
        Task* t = Loaded(load, {0.0f, 0.0f, 0.0f});
        const VxVector inside = {20.0f, 30.0f, 1.0f};
        SetPlayer(0, 0, inside);
        t->setEntry->unloadRangeSquared = 1.0f;  // the player, 20 away, is now out of it
        Step();
        EXPECT_EQ(t->exec, &FreeTask);
        const VxVector now = player_->objectWork->pos;
        const bool moved = now.x != inside.x || now.y != inside.y || now.z != inside.z;
        EXPECT_EQ(moved, pushed);
        ResetWorld();
    }
}

// A placement that remembers its shutter opened comes back opened: no
// pieces, no score, gone after six frames.
TEST_F(YardFixturesTest, AnOpenedShutterComesBackOpened) {
    Task* t = Place(&ShutterLoad, {10.0f, 0.0f, 0.0f}, {0x0005, 0, 0});
    t->setEntry->savedByte = 1;
    t->exec(t);
    EXPECT_EQ(t->objectWork->action, kShutterOpened);
    for (int i = 0; i < 6; ++i) Step();
    EXPECT_EQ(t->exec, &FreeTask);
    Step();
    EXPECT_FALSE(TaskAlive(t));
    EXPECT_EQ(YardDebrisCount(), 0);
    EXPECT_EQ(LiveCounters.score, 0);
}

// Without its piece table a shutter still opens and scores.
TEST_F(YardFixturesTest, AShutterWithoutPiecesStillOpens) {
    table_->count = 99;  // more than a shutter's five: refused
    Task* t = Loaded(&ShutterLoad, {10.0f, 0.0f, 0.0f}, {0x0009, 0, 0});
    Step();
    EXPECT_EQ(t->objectWork->action, kShutterOpened);
    EXPECT_EQ(YardDebrisCount(), 0);
    EXPECT_EQ(LiveCounters.score, 20);
}

// The lamps' counter grows by 512 a frame; the tint is
// LerpColor(0xFF606060, white, |sin|) of it.
TEST_F(YardFixturesTest, TheLampsPulse) {
    Task* t = Loaded(&YardLightLoad);
    for (int i = 0; i < 5; ++i) Step();
    EXPECT_EQ(t->objectWork->spare, 5 * 512);
    EXPECT_EQ(YardLightTint(0), 0xFF606060u);
    EXPECT_EQ(YardLightTint(0x4000), 0xFFFFFFFFu);
    EXPECT_EQ(YardLightTint(0xC000), 0xFFFFFFFFu);
    EXPECT_EQ(YardLightTint(0x8000), 0xFF606060u);
    // Half way up: 0x60 + (0xFF - 0x60) x sin(30 degrees) = 0xAF (rounded either way).
    const uint32_t mid = YardLightTint(0x1555) & 0xFFu;
    EXPECT_NEAR(double(mid), 0x60 + (0xFF - 0x60) * std::sin(3.14159265358979 * 0x1555 / 0x8000), 1.0);
}

// The wall: set-up byte 4, the chunk model and list in the borrowed slots,
// the box (0, 20, 0) 50 x 40 x 5 of class 4, and a destructor that forgets
// the slots.
TEST_F(YardFixturesTest, TheWallIsTheCommonModelObject) {
    Task* t = Loaded(&YardWallLoad);
    EXPECT_EQ(t->objectWork->action, 4);
    EXPECT_EQ(t->destructor, &ForgetBorrowedWorkSlots);
    ASSERT_NE(t->objectWork->collision, nullptr);
    EXPECT_EQ(t->objectWork->collision->collisionClass, 4);
    const CollisionShape& s = t->objectWork->collision->shapes[0];
    EXPECT_EQ(s.form, kShapeBox);
    EXPECT_EQ(s.classMask, 0x77);
    EXPECT_FLOAT_EQ(s.centre.y, 20.0f);
    EXPECT_FLOAT_EQ(s.a, 50.0f);
    EXPECT_FLOAT_EQ(s.b, 40.0f);
    EXPECT_FLOAT_EQ(s.c, 5.0f);
}

// ---- Drawing

class YardFixtureDrawTest : public effecttest::EffectDrawScene {
protected:
    void SetUp() override {
        EffectDrawScene::SetUp();
        if (HasFatalFailure()) return;
        vxClearDisplayListCache();
        VxMeshPassMask = 3;
        VxMeshTranslucentVertexColor = 0;
        ASSERT_NE(CreateEpTask(16, nullptr), nullptr);
        for (auto& o : Stg12DataOverride) o = nullptr;
    }
    void TearDown() override {
        for (auto& o : Stg12DataOverride) o = nullptr;
        EffectDrawScene::TearDown();
    }
    uint32_t At(const std::vector<uint8_t>& frame, float x, float y) const {
        int px = 0, py = 0;
        Project(x, y, &px, &py);
        return Pixel(frame, px, py) & 0x00FFFFFFu;
    }
    std::vector<uint8_t> Draw(TaskCallback display, Task* t) {
        vxClearDisplayListCache();
        ClearFrame();
        display(t);
        DrawSortQueue();
        return Frame();
    }
};

struct YardQuadNode {
    modeltest::ColourMeshQuad quad;
    lowtest::LowObject<VxObject> record;
    VxObject& node = *record;
    YardQuadNode(float x0, float x1, float y0, float y1, uint8_t r, uint8_t g, uint8_t b)
        : quad(x0, x1, y0, y1, r, g, b) {
        node.model = &quad.model;
        node.scl[0] = node.scl[1] = node.scl[2] = 1.0f;
    }
};

// The lamp: the fixture as it is, the lamp dim at counter 0 and white a
// quarter turn later.
TEST_F(YardFixtureDrawTest, TheLampIsTintedByItsCounter) {
    YardQuadNode fixture(-1.0f, -0.4f, -0.3f, 0.3f, 0, 0, 255);
    YardQuadNode lamp(0.4f, 1.0f, -0.3f, 0.3f, 255, 255, 255);
    Stg12DataOverride[int(Stg12Data::LightFixture)] = &fixture.node;
    Stg12DataOverride[int(Stg12Data::LightLamp)] = &lamp.node;
    Task* t = CreateTaskWithWorks(kTaskWorkObject, 2, &EmptyFunction, "LIGHT");
    t->objectWork->spare = 0;
    auto frame = Draw(&YardLightDisplay, t);
    EXPECT_TRUE(modeltest::Near(At(frame, -0.7f, 0.0f), 0x0000FFu, 8)) << std::hex << At(frame, -0.7f, 0.0f);
    EXPECT_TRUE(modeltest::Near(At(frame, 0.7f, 0.0f), 0x606060u, 8)) << std::hex << At(frame, 0.7f, 0.0f);
    t->objectWork->spare = 0x4000;
    frame = Draw(&YardLightDisplay, t);
    EXPECT_TRUE(modeltest::Near(At(frame, 0.7f, 0.0f), 0xFFFFFFu, 8)) << std::hex << At(frame, 0.7f, 0.0f);
}

// The sign: its board, and its light at the light node's offset in the
// blinking grey.
TEST_F(YardFixtureDrawTest, TheSignDrawsItsBoardAndBlinkingLight) {
    YardQuadNode board(-1.0f, -0.2f, -0.3f, 0.3f, 0, 255, 0);
    YardQuadNode light(-0.2f, 0.2f, -0.2f, 0.2f, 255, 255, 255);
    light.node.pos[0] = 0.8f;
    Stg12DataOverride[int(Stg12Data::SignBoard)] = &board.node;
    Stg12DataOverride[int(Stg12Data::SignLight)] = &light.node;
    Task* t = CreateTaskWithWorks(kTaskWorkObject, 2, &EmptyFunction, "SIGN");
    // Frame 20 of the blink's 80: the dark half, grey 0x80.
    const uint32_t savedFrame = GlobalFrameCounter;
    GlobalFrameCounter = 20;
    const auto frame = Draw(&YardSignDisplay, t);
    GlobalFrameCounter = savedFrame;
    const uint32_t grey = 0x808080u;
    EXPECT_TRUE(modeltest::Near(At(frame, -0.6f, 0.0f), 0x00FF00u, 8)) << std::hex << At(frame, -0.6f, 0.0f);
    EXPECT_TRUE(modeltest::Near(At(frame, 0.8f, 0.0f), grey, 8)) << std::hex << At(frame, 0.8f, 0.0f);
    EXPECT_EQ(At(frame, 0.0f, 0.0f), 0u);
}

// ---- The sample tree

class YardSampleTreeTest : public sampletest::SampleTreeScene {
protected:
    void SetUp() override {
        SampleTreeScene::SetUp();
        for (auto& o : Stg12DataOverride) o = nullptr;
    }
};

int YardTreeNodes(const VxObject* root) {
    int n = 0;
    for (const VxObject* node = root; node != nullptr && n < 100; node = node->child.get()) ++n;
    return n;
}

// The sample tree's data module holds every fixture's and figure's record
// under its name, lying whole in the module and passing the objects' own
// checks: mesh models, the wall's chunk model, the texture lists, the
// shutters' five-piece tables, the figures' trees of 6, 13, 5 and 7 nodes
// and FIG_ENE's land template.
TEST_F(YardSampleTreeTest, TheSampleTreeHoldsEveryFixtureAndFigure) {
    for (const Stg12Data d :
         {Stg12Data::LightFixture, Stg12Data::LightLamp, Stg12Data::LightWFixture, Stg12Data::LightWLamp,
          Stg12Data::Shutter, Stg12Data::ShutterSmall, Stg12Data::SignBoard, Stg12Data::SignLight})
        EXPECT_NE(Stg12Mesh(d), nullptr) << Stg12DataName(d);
    EXPECT_NE(Stg12ChunkNode(Stg12Data::Wall), nullptr);
    for (const Stg12Data d :
         {Stg12Data::LightTexlist, Stg12Data::LightWTexlist, Stg12Data::ShutterTexlist, Stg12Data::ShutterSmallTexlist,
          Stg12Data::WallTexlist, Stg12Data::SignTexlist, Stg12Data::FigQyTexlist, Stg12Data::FigEneNearTexlist,
          Stg12Data::FigEneFarTexlist, Stg12Data::FigQy2Texlist})
        EXPECT_NE(Stg12Texlist(d, 1), nullptr) << Stg12DataName(d);
    for (const Stg12Data d : {Stg12Data::ShutterPieces, Stg12Data::ShutterSmallPieces}) {
        uint32_t count = 0;
        const auto* rows = static_cast<const CrashPiece*>(Stg12CountedTable(d, sizeof(CrashPiece), 5, &count));
        ASSERT_NE(rows, nullptr) << Stg12DataName(d);
        EXPECT_EQ(count, 5u);
        for (uint32_t i = 0; i < count; ++i) EXPECT_TRUE(InsideDataModule(rows[i].model, sizeof(VxChunkModel)));
    }
    FigureKind row;
    for (const auto& [kind, nearNodes, farNodes] : {std::tuple{0, 6, 6}, std::tuple{1, 13, 5}, std::tuple{2, 7, 7}}) {
        SCOPED_TRACE(kind);
        ASSERT_TRUE(GetFigureKind(kind, &row));
        ASSERT_NE(row.nearTree, nullptr);
        ASSERT_NE(row.farTree, nullptr);
        EXPECT_TRUE(FigureTreeSound(row.nearTree, true));
        EXPECT_EQ(YardTreeNodes(row.nearTree), nearNodes);
        EXPECT_EQ(YardTreeNodes(row.farTree), farNodes);
        EXPECT_EQ(row.land != nullptr, kind == 1);
    }
}

}  // namespace
