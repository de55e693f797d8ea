// The breakable goal door "GOALDOOR": the hits it takes (only from kind-6
// objects, at most one in 15 frames), its three layers, the stage clear 120
// frames into its fallen state, the state kept in the placement slot across
// a reload, its pieces' tasks, and the layers seen in off-screen pictures.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "port/qtx_datadll.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/main_gc.h"
#include "src/kernel/memory.h"
#include "src/kernel/task.h"
#include "src/kernel/world_freeze.h"
#include "src/land/c_colli.h"
#include "src/object/set.h"
#include "src/player/stage_clear.h"
#include "src/stagecommon/object_list.h"
#include "src/stg34/break_door_data.h"
#include "src/stg34/o_break_door.h"
#include "tests/support/colour_chunk_square.h"
#include "tests/support/low_object.h"
#include "tests/support/sample_scene.h"
#include "tools/fixture/model_writer.h"

namespace {

std::vector<int> gBreakDoorClears;
int gBreakDoorFrame = 0;
void CountClear(int32_t player) {
    if (player == 0) gBreakDoorClears.push_back(gBreakDoorFrame);
}

const CollisionShape kShotBall = {0, kShapeSphere, 0x77, 0x01, 0, {0.0f, 0.0f, 0.0f}, 2.0f, 0, 0, 0, 0, 0};

class BreakDoorTest : public sampletest::SampleTreeScene {
protected:
    void SetUp() override {
        SampleTreeScene::SetUp();
        if (HasFatalFailure()) return;
        BalkanDoorClearRequest = &CountClear;
        gBreakDoorClears.clear();
        gBreakDoorFrame = 0;
        savedStage_ = CurrentStage;
        CurrentStage = 36;
        WorldFreeze = 0;
        for (const void*& o : BreakDoorDataOverride) o = nullptr;
    }
    void TearDown() override {
        FreeAllTasks();
        SweepDeferredFree(1);
        for (const void*& o : BreakDoorDataOverride) o = nullptr;
        BalkanDoorClearRequest = &StageClear;
        CurrentStage = savedStage_;
        SampleTreeScene::TearDown();
    }
    Task* PlaceDoor() {
        Task* t = CreateTaskWithWorks(kTaskWorkObject, 2, &ObjectBalkanDoor, "GOALDOOR");
        t->objectWork->pos = {0.0f, 0.0f, 0.0f};
        slot_.flags = kSetSlotKeepLoaded | kSetSlotLoaded | kSetSlotActive;
        t->setEntry = &slot_;
        Step(t, nullptr);  // the load
        return t;
    }
    // A shot of the given kind with its own collision.
    Task* MakeShot(uint8_t kind) {
        Task* s = CreateTaskWithWorks(kTaskWorkObject, 3, &EmptyFunction, "shot");
        s->objectWork->kind = kind;
        EXPECT_NE(CollisionInit(s, &kShotBall, 1, 1), 0);
        return s;
    }
    // One frame of the objects; `by` touches the door this frame (null: none).
    void Step(Task* door, Task* by) {
        if (door != nullptr && door->objectWork != nullptr && door->objectWork->collision != nullptr) {
            CollisionRecord* c = door->objectWork->collision;
            if (by != nullptr) {
                c->flags |= kCollisionTouched;
                c->lastPartner = by->objectWork->collision;
            } else {
                c->flags &= uint16_t(~kCollisionTouched);
                c->lastPartner = nullptr;
            }
        }
        ExecTaskLevel(2);
        SweepDeferredFree(0);
        ++gBreakDoorFrame;
        ++StageFrameCounter;
    }
    // Runs frames up to (not including) frame `until`, hitting on the listed frames.
    void RunHits(Task* door, Task* shot, const std::vector<int>& hits, int until) {
        size_t next = 0;
        for (int f = 0; f < until; ++f) {
            const bool hit = next < hits.size() && hits[next] == f;
            if (hit) ++next;
            Step(door, hit ? shot : nullptr);
        }
    }
    static int ChildCount(const Task* t) {
        int n = 0;
        if (t->child == nullptr) return 0;
        const Task* c = t->child;
        do {
            ++n;
            c = c->next;
        } while (c != t->child && n < 1000);
        return n;
    }

    SetObjectSlot slot_{};
    int16_t savedStage_ = 0;
};

std::vector<int> Every(int first, int gap, int count) {
    std::vector<int> v;
    for (int i = 0; i < count; ++i) v.push_back(first + i * gap);
    return v;
}

// The sections' object lists find the door by its row name.
TEST(BreakDoorNameTest, TheRowNameFindsTheDoor) {
    EXPECT_EQ(FindObjectLoadFunction("GOALDOOR"), &ObjectBalkanDoor);
    EXPECT_NE(FindObjectLoadFunction("GOAL DOOR"), &ObjectBalkanDoor);
}

TEST_F(BreakDoorTest, HitsCountOnlyFromProjectilesAndNotWithin15Frames) {
    struct Case {
        const char* name;
        uint8_t kind;
        std::vector<int> hits;
        uint8_t state;
        uint16_t count;
    } const cases[] = {
        {"one hit", 6, {0}, 0, 1},
        {"14 frames apart count once", 6, {0, 14}, 0, 1},
        {"15 frames apart count once", 6, {0, 15}, 0, 1},
        {"16 frames apart count twice", 6, {0, 16}, 0, 2},
        {"a hit every frame counts once in 16", 6, Every(0, 1, 40), 0, 3},
        {"an object of another kind does nothing", 0, {0, 20, 40, 60}, 0, 0},
        {"a player's kind does nothing", 1, {0, 20, 40, 60}, 0, 0},
        {"four hits break the first layer", 6, Every(0, 16, 4), 1, 0},
        {"eight hits break the second", 6, Every(0, 16, 8), 2, 0},
        {"a layer's hits start again", 6, Every(0, 16, 6), 1, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FreeAllTasks();
        SweepDeferredFree(1);
        slot_ = SetObjectSlot{};
        Task* door = PlaceDoor();
        Task* shot = MakeShot(c.kind);
        RunHits(door, shot, c.hits, c.hits.back() + 20);
        EXPECT_EQ(door->objectWork->action, c.state);
        EXPECT_EQ(door->objectWork->spare, c.count);
        EXPECT_EQ(slot_.savedByte, c.state);
        EXPECT_TRUE(gBreakDoorClears.empty());
    }
}

// Twelve hits: the door falls on the twelfth; 120 frames into its fallen
// state it asks for the clear, then every frame; it still blocks.
TEST_F(BreakDoorTest, TwelveHitsClearTheStage120FramesIntoTheFall) {
    Task* door = PlaceDoor();
    Task* shot = MakeShot(6);
    gBreakDoorFrame = 0;  // frame 0: the first hit
    const std::vector<int> hits = Every(0, 16, 12);
    const int last = hits.back();
    RunHits(door, shot, hits, last + 1);
    EXPECT_EQ(door->objectWork->nextAction, 3);
    // State 3 runs from the next frame: frame last + 1 is its first.
    RunHits(door, shot, {}, 119);
    EXPECT_EQ(door->objectWork->action, 3);
    EXPECT_TRUE(gBreakDoorClears.empty());
    Step(door, nullptr);
    ASSERT_EQ(gBreakDoorClears.size(), 1u);
    EXPECT_EQ(gBreakDoorClears[0], last + 120);
    Step(door, shot);  // a hit now changes nothing
    EXPECT_EQ(gBreakDoorClears.size(), 2u);
    EXPECT_EQ(door->objectWork->action, 3);
    EXPECT_NE(door->objectWork->collision, nullptr);
    EXPECT_EQ(slot_.savedByte, 3);
}

// The state survives the door's unloading; a door reloaded fallen has no
// collision and runs its fall again, the clear 120 frames after the load.
TEST_F(BreakDoorTest, AReloadKeepsTheStateReached) {
    Task* door = PlaceDoor();
    Task* shot = MakeShot(6);
    RunHits(door, shot, Every(0, 16, 8), 8 * 16);
    ASSERT_EQ(slot_.savedByte, 2);
    FreeTask(door);
    SweepDeferredFree(1);
    EXPECT_EQ(slot_.savedByte, 2);
    door = PlaceDoor();
    EXPECT_EQ(door->objectWork->action, 2);
    EXPECT_NE(door->objectWork->collision, nullptr);
    RunHits(door, shot, Every(0, 16, 4), 3 * 16 + 2);
    ASSERT_EQ(door->objectWork->action, 3);

    FreeAllTasks();
    SweepDeferredFree(1);
    ASSERT_EQ(slot_.savedByte, 3);
    gBreakDoorClears.clear();
    gBreakDoorFrame = 0;
    door = PlaceDoor();  // frame 0: the load
    EXPECT_EQ(door->objectWork->action, 3);
    EXPECT_EQ(door->objectWork->collision, nullptr);
    RunHits(door, nullptr, {}, 121);
    ASSERT_FALSE(gBreakDoorClears.empty());
    EXPECT_EQ(gBreakDoorClears[0], 120);
}

// A layer flies off as pieces in child tasks (without the data: the two
// rubble sets of ten); they die after their 60 frames and their tasks end.
// A debris task's destructor gives its piece array back and clears the slot.
TEST_F(BreakDoorTest, PiecesFlyInChildTasksThatEndWithTheirPieces) {
    ReleaseDataModule();
    Task* door = PlaceDoor();
    Task* shot = MakeShot(6);
    RunHits(door, shot, Every(0, 16, 4), 3 * 16 + 1);
    EXPECT_EQ(door->objectWork->nextAction, 1);
    ASSERT_EQ(ChildCount(door), 2);
    EXPECT_EQ(door->child->spare[0], 10u);
    RunHits(door, nullptr, {}, 58);
    EXPECT_EQ(ChildCount(door), 2);
    RunHits(door, nullptr, {}, 4);
    EXPECT_EQ(ChildCount(door), 0);

    SpawnDoorRubble(door, nullptr, nullptr);
    ASSERT_EQ(ChildCount(door), 1);
    Task* debris = door->child;
    ASSERT_NE(debris->userWork, nullptr);
    DoorDebrisDestroy(debris);
    EXPECT_EQ(debris->userWork, nullptr);
    FreeTask(debris);
    SweepDeferredFree(1);
}

// A tree whose sibling chain runs in a ring gives at most 32 pieces and its
// draw ends (the walks stop at 4,096 nodes).
TEST_F(BreakDoorTest, ARingOfSiblingsIsWalkedABoundedWay) {
    modeltest::ColourChunkSquare piece(5.0f, 0x00FF00u);
    lowtest::LowObject<VxObject> root;
    *root = VxObject{};
    root->child = &piece.node;
    piece.node.sibling = &piece.node;
    Task* door = PlaceDoor();
    SpawnDoorPieces(door, &*root, nullptr);
    ASSERT_EQ(ChildCount(door), 1);
    EXPECT_EQ(door->child->spare[0], 32u);
    DrawObjectChildrenTinted(&*root, -1);
    piece.node.sibling = nullptr;
}

// A door whose vertex chunk is larger than the tint's scratch copy is drawn
// plainly: the hit's red flash leaves it its own green (a copy that did not
// stop at the scratch's end would run past it).
TEST_F(BreakDoorTest, AChunkTooLargeForTheScratchIsDrawnPlainly) {
    ReleaseDataModule();
    constexpr float h = 25.0f;
    std::vector<fixture::ChunkVertex> v = {
        {{-h, h, 0}, {0, 0, 1}}, {{-h, -h, 0}, {0, 0, 1}}, {{h, h, 0}, {0, 0, 1}}, {{h, -h, 0}, {0, 0, 1}}};
    // Vertices no strip uses, enough to pass the scratch's 8,192 words.
    for (int i = 0; i < 3000; ++i) v.push_back({{0, 0, 0}, {0, 0, 1}});
    lowtest::LowVector<uint32_t> vwords =
        lowtest::ToLow(fixture::VertexChunkList().Colors(0, v, std::vector<uint32_t>(v.size(), 0x00FF00FFu)).Finish());
    ASSERT_GT(vwords.size(), 8192u);
    lowtest::LowVector<uint16_t> pwords =
        lowtest::ToLow(fixture::PolygonChunkList().Blend(4, 5).Strips(64, 0, {4}, {{0}, {1}, {2}, {3}}).Finish());
    lowtest::LowObject<VxChunkModel> model;
    lowtest::LowObject<VxObject> node;
    *model = VxChunkModel{};
    model->vlist = reinterpret_cast<int32_t*>(vwords.data());
    model->plist = reinterpret_cast<int16_t*>(pwords.data());
    model->r = 1.5f * h;
    *node = VxObject{};
    node->model = &*model;
    node->scl[0] = node->scl[1] = node->scl[2] = 1.0f;
    BreakDoorDataOverride[int(BreakDoorData::Intact)] = &*node;

    Task* door = PlaceDoor();
    Task* shot = MakeShot(6);
    Step(door, shot);  // the flash
    const VxVector eye{0.0f, 0.0f, 200.0f}, look{0.0f, 0.0f, -1.0f};
    const std::vector<uint8_t> flash = ShootFromTestCamera(eye, look, 0xFF000000u);
    const uint32_t c = PixelOfWorldPoint(flash, eye, look, {0, 0, 0});
    EXPECT_GT(int(c >> 8 & 0xFF), 200) << std::hex << c;
}

// The layers seen from in front (+z): the intact door (a green square of
// half 25), then the first damaged door (a blue square of half 30 in a tree)
// and the second (half 12), then nothing. A hit flashes the intact door red
// for four frames.
TEST_F(BreakDoorTest, TheLayersAreSeenOneAfterAnother) {
    ReleaseDataModule();
    modeltest::ColourChunkSquare intact(25.0f, 0x00FF00u);
    modeltest::ColourChunkSquare damaged1(30.0f, 0x0000FFu);
    modeltest::ColourChunkSquare damaged2(12.0f, 0x0000FFu);
    lowtest::LowObject<VxObject> tree1, tree2;
    *tree1 = VxObject{};
    *tree2 = VxObject{};
    tree1->child = &damaged1.node;
    tree2->child = &damaged2.node;
    BreakDoorDataOverride[int(BreakDoorData::Intact)] = &intact.node;
    BreakDoorDataOverride[int(BreakDoorData::Damaged1)] = &*tree1;
    BreakDoorDataOverride[int(BreakDoorData::Damaged2)] = &*tree2;

    Task* door = PlaceDoor();
    Task* shot = MakeShot(6);
    const VxVector eye{0.0f, 0.0f, 200.0f}, look{0.0f, 0.0f, -1.0f};
    auto pixel = [&](const std::vector<uint8_t>& f, float y) { return PixelOfWorldPoint(f, eye, look, {0, y, 0}); };
    auto green = [](uint32_t c) { return (c >> 8 & 0xFF) > 200 && (c >> 16 & 0xFF) < 60; };
    auto blue = [](uint32_t c) { return (c & 0xFF) > 60 && (c >> 8 & 0xFF) < 60; };
    auto empty = [](uint32_t c) { return (c & 0xFFFFFF) == 0; };

    const std::vector<uint8_t> whole = ShootFromTestCamera(eye, look, 0xFF000000u);
    EXPECT_TRUE(green(pixel(whole, 20.0f))) << std::hex << pixel(whole, 20.0f);
    EXPECT_TRUE(empty(pixel(whole, 28.0f))) << std::hex << pixel(whole, 28.0f);

    Step(door, shot);  // a hit: cooldown 15, the door drawn fully red-tinted
    const std::vector<uint8_t> flash = ShootFromTestCamera(eye, look, 0xFF000000u);
    const uint32_t flashed = pixel(flash, 0.0f);
    EXPECT_LT(int(flashed >> 8 & 0xFF), 100) << std::hex << flashed;
    EXPECT_GT(int(flashed >> 8 & 0xFF), 30) << std::hex << flashed;
    for (int i = 0; i < 4; ++i) Step(door, nullptr);  // cooldown 11: white again
    const std::vector<uint8_t> after = ShootFromTestCamera(eye, look, 0xFF000000u);
    EXPECT_TRUE(green(pixel(after, 0.0f))) << std::hex << pixel(after, 0.0f);

    RunHits(door, shot, Every(12, 16, 3), 12 + 2 * 16 + 2);
    ASSERT_EQ(door->objectWork->action, 1);
    RunHits(door, nullptr, {}, 62);  // the layer's pieces gone
    const std::vector<uint8_t> first = ShootFromTestCamera(eye, look, 0xFF000000u);
    EXPECT_TRUE(blue(pixel(first, 28.0f))) << std::hex << pixel(first, 28.0f);
    EXPECT_FALSE(green(pixel(first, 0.0f))) << std::hex << pixel(first, 0.0f);

    RunHits(door, shot, Every(0, 16, 4), 3 * 16 + 2);
    ASSERT_EQ(door->objectWork->action, 2);
    RunHits(door, nullptr, {}, 62);
    const std::vector<uint8_t> second = ShootFromTestCamera(eye, look, 0xFF000000u);
    EXPECT_TRUE(blue(pixel(second, 8.0f))) << std::hex << pixel(second, 8.0f);
    EXPECT_FALSE(blue(pixel(second, 20.0f))) << std::hex << pixel(second, 20.0f);

    RunHits(door, shot, Every(0, 16, 4), 3 * 16 + 2);
    ASSERT_EQ(door->objectWork->action, 3);
    // The pieces are gone after their 60 frames: the doorway is empty.
    RunHits(door, nullptr, {}, 62);
    const std::vector<uint8_t> gone = ShootFromTestCamera(eye, look, 0xFF000000u);
    sampletest::DumpPicturesWhenAsked("KORVALE_BREAK_DOOR_PICTURES", {&whole, &flash, &first, &second, &gone});
    EXPECT_FALSE(blue(pixel(gone, 8.0f))) << std::hex << pixel(gone, 8.0f);
    EXPECT_FALSE(green(pixel(gone, 8.0f))) << std::hex << pixel(gone, 8.0f);
}

}  // namespace
