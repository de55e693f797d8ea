// The space stages' deck platform: the nibbles of angle x choose the side
// pieces (piece i while bits 4i to 4i + 3 are not all 0: 0x0101 pieces 0 and
// 2, 0x1010 pieces 1 and 3), each a land child at the deck's position turned
// by its template's angle y plus the deck's; the deck's own node (radius
// 56.57 + 15: attribute 0x40000001) is in the dynamic list until the deck
// goes; the proximity flag follows a player within 80; the lamps pulse white
// to 0xFF101010 by (sin(768 f) + 1) / 2 and only the chosen pieces are drawn,
// by pixels; the sample tree's records pass the checks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "port/qtx_datadll.h"
#include "port/vx_object.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/task.h"
#include "src/kernel/world_freeze.h"
#include "src/land/land.h"
#include "src/object/comobj.h"
#include "src/kernel/stage_data.h"
#include "src/stagecommon/last_kit.h"
#include "src/stagecommon/stage_land.h"
#include "src/stg30/deck_platform.h"
#include "src/stg30/space_data.h"
#include "tests/support/low_object.h"
#include "tests/support/resource_tree.h"
#include "tests/support/scenery_scene.h"
#include "tests/support/stage_draw_scene.h"
#include "tools/fixture/pe_writer.h"
#include "tools/fixture/sample_stage40_kinds.h"

namespace {

void ClearDeckOverrides() {
    for (auto& o : Stg30SpaceOverride) o = nullptr;
}

// A land template over a collision model of the radius given, turned by
// angle y.
struct DeckTestTemplate {
    lowtest::LowObject<LandCollisionModel> model;
    lowtest::LowObject<LandTemplate> templ;
    DeckTestTemplate(float radius, int32_t angleY) {
        model->radius = radius;
        templ->object.model = &*model;
        templ->object.flags = 0x3u | 0x4u;
        templ->object.ang[1] = angleY;
        templ->object.scl[0] = templ->object.scl[1] = templ->object.scl[2] = 1.0f;
    }
};

class Stg30DeckTest : public scenerytest::SceneryScene {
protected:
    void SetUp() override {
        SceneryScene::SetUp();
        if (HasFatalFailure()) return;
        CurrentStage = 30;
        ClearDeckOverrides();
        Stg30SpaceOverride[int(SpaceData::DeckTemplate)] = &*deck_.templ;
        for (int i = 0; i < 4; ++i) Stg30SpaceOverride[int(SpaceData::DeckSide0) + i] = &*sides_[i].templ;
    }
    void TearDown() override {
        ClearDeckOverrides();
        SceneryScene::TearDown();
    }
    Task* Deck(VxVector at, int32_t angleX, int32_t angleY) {
        Task* t = Place(&stg30::LoadDeckPlatform, at, {angleX, angleY, 0x1234}, kTaskWorkObject | kTaskWorkVelocity);
        if (t != nullptr) t->exec(t);
        return t;
    }
    // The side pieces made, by the template their land record copies.
    std::vector<int> Pieces(Task* deck, std::vector<Task*>* children = nullptr) {
        std::vector<int> out;
        for (Task* c = deck->child; c != nullptr;) {
            const auto* record = reinterpret_cast<const LandObjectRecord*>(c->userWork);
            for (int i = 0; i < 4; ++i)
                if (record != nullptr && record->object.model.get() == &*sides_[i].model) {
                    out.push_back(i);
                    if (children != nullptr) children->push_back(c);
                }
            c = c->next;
            if (c == deck->child) break;
        }
        std::sort(out.begin(), out.end());
        return out;
    }
    DeckTestTemplate deck_{56.57f, 0x777};
    DeckTestTemplate sides_[4] = {{39.16f, 0x100}, {39.32f, 0x200}, {39.16f, 0x300}, {39.32f, 0x400}};
};

TEST_F(Stg30DeckTest, TheNibblesOfAngleXChooseTheSidePieces) {
    const struct {
        int32_t angleX;
        std::vector<int> pieces;
    } cases[] = {
        {0x0000, {}}, {0x0101, {0, 2}}, {0x1010, {1, 3}}, {0xF00F, {0, 3}}, {0x0F80, {1, 2}}, {0x1111, {0, 1, 2, 3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.angleX));
        const VxVector at = {100.0f, 20.0f, -50.0f};
        Task* t = Deck(at, c.angleX, 0x2000);
        ASSERT_NE(t, nullptr);
        ASSERT_EQ(t->exec, &ProximityFlagExec);
        std::vector<Task*> children;
        EXPECT_EQ(Pieces(t, &children), c.pieces);
        for (Task* child : children) {
            const auto* record = reinterpret_cast<const LandObjectRecord*>(child->userWork);
            int i = 0;
            while (record->object.model.get() != &*sides_[i].model) ++i;
            EXPECT_FLOAT_EQ(record->object.pos[0], at.x);
            EXPECT_FLOAT_EQ(record->object.pos[1], at.y);
            EXPECT_FLOAT_EQ(record->object.pos[2], at.z);
            EXPECT_EQ(uint16_t(record->object.ang[1]), uint16_t(0x100 * (i + 1) + 0x2000));
        }
        FreeTask(t);
        SweepDeferredFree(1);
    }
}

TEST_F(Stg30DeckTest, TheDeckIsSolidUntilItGoesAndFlagsANearPlayer) {
    const VxVector at = {0.0f, 0.0f, 0.0f};
    Task* t = Deck(at, 0, 0x2000);
    ASSERT_NE(t, nullptr);
    const VxObject* node = stg30::DeckNode(t);
    ASSERT_NE(node, nullptr);
    // The template's flags without bits 0 and 1, with 0x10; turned by angle y alone.
    EXPECT_EQ(node->flags, 0x14u);
    EXPECT_EQ(node->ang[0], 0);
    EXPECT_EQ(node->ang[1], 0x2000);
    EXPECT_EQ(node->ang[2], 0);
    EXPECT_EQ(node->child.get(), nullptr);
    EXPECT_EQ(AttributeOf(t), 0x40000001u);
    for (const auto& [z, near] : {std::pair{79.0f, true}, {81.0f, false}, {0.0f, true}, {200.0f, false}}) {
        players_[0]->objectWork->pos = {0.0f, 0.0f, z};
        t->exec(t);
        EXPECT_EQ((t->objectWork->flags & 0x100) != 0, near) << z;
    }
    FreeTask(t);
    SweepDeferredFree(1);
    EXPECT_EQ(EntryOf(t), nullptr);
}

TEST_F(Stg30DeckTest, TheAttributeFollowsTheRadiusClass) {
    for (const auto& [r, attribute] : {std::pair{186.0f, 0x00000001u},
                                       {185.0f, 0x20000001u},
                                       {86.0f, 0x20000001u},
                                       {85.0f, 0x40000001u},
                                       {16.0f, 0x40000001u},
                                       {15.0f, 0x60000001u}}) {
        EXPECT_EQ(stg30::DeckLandAttributes(r), attribute) << r;
    }
}

// The sample tree's records pass the checks on both stages: the deck stands
// on its template (radius about 56.6: attribute 0x40000001) with pieces 0 and
// 2 for 0x0101; the drawn models, lists and node trees are found, stage 30's
// LIGHTBAR and SIGNENDE models and SIGNTRICK under stage 30's names alone,
// the fireball and its fragments under stage 40's alone.
TEST_F(Stg30DeckTest, TheSampleRecordsPassTheChecks) {
    ClearDeckOverrides();
    fixture::PeDataModuleBuilder b;
    fixture::AddStage40KindsData(b);
    auto tree = std::make_unique<testtree::ResourceTree>();
    tree->Write("resource/gd_PC/DLL/Win32/Data_DLL.dll", b.Build());
    ASSERT_EQ(LoadDataModule(), 1);
    using D = SpaceData;
    for (int16_t stage : {30, 40}) {
        SCOPED_TRACE(stage);
        CurrentStage = stage;
        StageItemFinds<SpaceData>& finds = stage == 40 ? Stg40Finds() : Stg30Finds();
        Task* t = Deck({0.0f, 0.0f, 0.0f}, fixture::kSampleSpaceDeckPieces, 0);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(AttributeOf(t), 0x40000001u);
        int children = 0;
        for (Task* c = t->child; c != nullptr;) {
            ++children;
            c = c->next;
            if (c == t->child) break;
        }
        EXPECT_EQ(children, 2);
        for (D item : {D::DeckShow, D::DeckLamp, D::DeckSideShow0, D::DeckSideShow1, D::DeckSideShow2, D::DeckSideShow3,
                       D::SignShipBoard, D::SignShipLamp, D::SignShipScreen, D::PickUp})
            EXPECT_NE(finds.Mesh(item), nullptr) << finds.Name(item);
        for (D item : {D::SignEndA, D::SignEndB, D::ArrowA, D::ArrowB}) {
            const VxObject* root = finds.Node(item);
            ASSERT_NE(root, nullptr) << finds.Name(item);
            EXPECT_TRUE(SoundLandNode(root)) << finds.Name(item);
            EXPECT_NE(root->child.get(), nullptr) << finds.Name(item);
        }
        for (D item : {D::DeckList, D::SignShipList, D::SignEndListA, D::SignEndListB, D::ArrowListA, D::ArrowListB,
                       D::PickUpList})
            EXPECT_NE(finds.Texlist(item), nullptr) << finds.Name(item);
        const bool forty = stage == 40;
        EXPECT_EQ(finds.ChunkNode(D::FireBall) != nullptr, forty);
        EXPECT_EQ(finds.ChunkNode(D::FireFragmentLarge) != nullptr, forty);
        EXPECT_EQ(finds.ChunkNode(D::FireFragmentSmall) != nullptr, forty);
        EXPECT_EQ(finds.Mesh(D::LightBar) != nullptr, !forty);
        EXPECT_EQ(finds.Mesh(D::SignEndE) != nullptr, !forty);
        EXPECT_EQ(finds.Mesh(D::SignTrick) != nullptr, !forty);
        FreeTask(t);
        SweepDeferredFree(1);
    }
    const VxObject* lamp = Stg30Finds().Node(D::LightBarLamps);
    ASSERT_NE(lamp, nullptr);
    EXPECT_TRUE(SoundLandNode(lamp));
    int lamps = 0;
    for (; lamp != nullptr; lamp = lamp->sibling.get()) ++lamps;
    EXPECT_EQ(lamps, 7);
    FreeEverything();
    ReleaseDataModule();
    MakePlayer();
}

// ---- The lamps and the pieces, by pixels ----

class Stg30DeckDrawTest : public stagetest::StageDrawScene<Stg30SpaceOverride> {
protected:
    void SetUp() override {
        StageDrawScene::SetUp();
        if (HasFatalFailure()) return;
        savedStage_ = CurrentStage;
        savedFrame_ = StageFrameCounter;
        CurrentStage = 30;
        Stg30SpaceOverride[int(SpaceData::DeckShow)] = &deck_.node;
        Stg30SpaceOverride[int(SpaceData::DeckLamp)] = &lamp_.node;
        for (int i = 0; i < 4; ++i) Stg30SpaceOverride[int(SpaceData::DeckSideShow0) + i] = &shows_[i].node;
        task_ = CreateTaskWithWorks(kTaskWorkObject, 2, &EmptyFunction, "deck");
        ASSERT_NE(task_, nullptr);
    }
    void TearDown() override {
        FreeAllTasks();
        SweepDeferredFree(1);
        CurrentStage = savedStage_;
        StageFrameCounter = savedFrame_;
        StageDrawScene::TearDown();
    }
    int16_t savedStage_ = 0;
    uint32_t savedFrame_ = 0;
    Task* task_ = nullptr;
    // The deck low in the middle, the lamp above it, the four pieces in the
    // corners (in the deck's frame: it is not turned).
    stagetest::ColourQuadNode deck_{-0.5f, 0.5f, -1.0f, -0.6f, 200, 0, 0};
    stagetest::ColourQuadNode lamp_{-0.3f, 0.3f, 0.2f, 0.6f, 255, 255, 255};
    stagetest::ColourQuadNode shows_[4] = {{-1.8f, -1.2f, 1.0f, 1.6f, 0, 200, 0},
                                           {1.2f, 1.8f, 1.0f, 1.6f, 0, 0, 200},
                                           {-1.8f, -1.2f, -1.6f, -1.0f, 200, 200, 0},
                                           {1.2f, 1.8f, -1.6f, -1.0f, 0, 200, 200}};
};

// f 64: 768 x 64 = 0xC000, sin -1: white; f 21: 16,128 units (88.6
// degrees): (0.9997 + 1) / 2 of the way to 0x101010; f 0: half way.
TEST_F(Stg30DeckDrawTest, TheLampsPulseAndOnlyTheChosenPiecesShow) {
    task_->objectWork->ang.x = 0x0101;
    const struct { uint32_t frame, lamp; } cases[] = {{64, 0xFFFFFFu}, {21, 0x101010u}, {0, 0x888888u}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.frame);
        StageFrameCounter = c.frame;
        const std::vector<uint8_t> f = Draw(&stg30::DeckPlatformDisplay, task_);
        EXPECT_TRUE(modeltest::Near(At(f, 0.0f, 0.4f), c.lamp, 6)) << std::hex << At(f, 0.0f, 0.4f);
        EXPECT_TRUE(modeltest::Near(At(f, 0.0f, -0.8f), 0xC80000u, 6));
        EXPECT_TRUE(modeltest::Near(At(f, -1.5f, 1.3f), 0x00C800u, 6));   // piece 0
        EXPECT_TRUE(modeltest::Near(At(f, 1.5f, 1.3f), 0x000000u, 6));    // piece 1: off
        EXPECT_TRUE(modeltest::Near(At(f, -1.5f, -1.3f), 0xC8C800u, 6));  // piece 2
        EXPECT_TRUE(modeltest::Near(At(f, 1.5f, -1.3f), 0x000000u, 6));   // piece 3: off
    }
}

}  // namespace
