// The garden items seen in off-screen frames: a fruit is drawn at (0.3 x
// bites + 0.3) x 0.8 and raised by 0.55 x that size + 0.8, so a whole fruit
// is 2.5 times as wide as one with one bite left; a drive's trail has its
// kind's colour; a kind outside its table and a missing model draw the plain
// built-in shape; the restore makes real items from the saved lists.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "src/kernel/main_gc.h"
#include "src/kernel/task.h"
#include "src/player/player.h"
#include "src/pomu/al_garden_save.h"
#include "src/pomu/al_items.h"
#include "src/pomu/al_util.h"
#include "src/pomu/al_world.h"
#include "src/pomu/pomu_mode.h"
#include "tests/support/colour_chunk_square.h"
#include "tests/support/sample_scene.h"

namespace {

class GardenItemsDrawTest : public sampletest::SampleTreeScene {
protected:
    void SetUp() override {
        SampleTreeScene::SetUp();
        if (HasFatalFailure()) return;
        player_ = ObjectWork{};
        PlayerObjectWorks[0] = &player_;
        AL_CurrentArea = AL_NextArea = kAreaNeutralGarden;
        ALW_ClearAll();
        std::memset(AL_GardenBuffer(0), 0, kGardenSaveSize);
        AL_GardenSelector = 0;
        for (int32_t category : {kAlwFruit, kAlwSeed, kAlwHat, kAlwAnimal}) AL_ClearItemList(category);
        for (const void*& o : GardenItemModelOverride) o = nullptr;
    }
    void TearDown() override {
        for (const void*& o : GardenItemModelOverride) o = nullptr;
        FreeAllTasks();
        SweepDeferredFree(0);
        ALW_ClearAll();
        PlayerObjectWorks[0] = nullptr;
        AL_CurrentArea = AL_NextArea = AL_PreviousArea = kAreaNone;
        SampleTreeScene::TearDown();
    }
    // The lit span along a row of world points from x0 to x1 at height y
    // (depth 0), in world units, by the test's own predicate.
    template <class Lit>
    float LitWidth(const std::vector<uint8_t>& frame, const VxVector& eye, const VxVector& look, float y, Lit lit) {
        float first = 1e9f, last = -1e9f;
        for (float x = -4.0f; x <= 4.0f; x += 0.01f)
            if (lit(PixelOfWorldPoint(frame, eye, look, {x, y, 0.0f}))) {
                first = std::fmin(first, x);
                last = std::fmax(last, x);
            }
        return last > first ? last - first : 0.0f;
    }
    ObjectWork player_{};
};

uint32_t Channel(uint32_t argb, int shift) { return (argb >> shift) & 0xFF; }
bool Reddish(uint32_t argb) { return Channel(argb, 16) > 100 && Channel(argb, 8) < 80; }

TEST_F(GardenItemsDrawTest, AWholeFruitIsTwoAndAHalfTimesAsWideAsOneWithOneBiteLeft) {
    // The model: a red square 2 wide round its origin, facing the camera.
    modeltest::ColourChunkSquare square(1.0f, 0xFF2020u);
    GardenItemModelOverride[kItemModelFruitFirst + 3] = &square.node;
    const VxVector eye = {0.0f, 1.5f, 12.0f}, look = {0.0f, 0.0f, -1.0f};
    struct Row {
        int16_t bites;
        float size;  // (0.3 bites + 0.3) 0.8
    };
    const Row rows[] = {{4, 1.2f}, {1, 0.48f}, {2, 0.72f}};
    float widths[3] = {};
    for (int i = 0; i < 3; ++i) {
        const Row& row = rows[i];
        SCOPED_TRACE(row.bites);
        GardenItemEntry* e = AL_GetFreeItemEntry(kAlwFruit);
        ASSERT_NE(e, nullptr);
        *e = GardenItemEntry{3, 1, row.bites, 0, 0.0f, 0.0f, 0.0f};
        const VxVector at = {0.0f, 0.0f, 0.0f};
        Task* fruit = ALO_CreateFruit(3, &at, 0, nullptr, e);
        ASSERT_NE(fruit, nullptr);
        const std::vector<uint8_t> frame = ShootFromTestCamera(eye, look);
        const float centre = 0.55f * row.size + 0.8f;
        widths[i] = LitWidth(frame, eye, look, centre, Reddish);
        EXPECT_NEAR(widths[i], 2.0f * row.size, 0.06f);
        // Raised by 0.55 s + 0.8: lit just above the bottom edge, dark below it.
        EXPECT_TRUE(Reddish(PixelOfWorldPoint(frame, eye, look, {0.0f, centre - row.size + 0.04f, 0.0f})));
        EXPECT_FALSE(Reddish(PixelOfWorldPoint(frame, eye, look, {0.0f, centre - row.size - 0.04f, 0.0f})));
        FreeTask(fruit);
        SweepDeferredFree(0);
        AL_ClearItemEntry(e);
    }
    EXPECT_NEAR(widths[0] / widths[1], 2.5f, 0.15f);
}

TEST_F(GardenItemsDrawTest, HeadgearDrawsItsKindsModelAndSitsLowerWhileCarried) {
    modeltest::ColourChunkSquare red(1.0f, 0xFF2020u);
    GardenItemModelOverride[kItemModelHeadgearFirst + 4] = &red.node;  // kind 5
    const VxVector eye = {0.0f, 0.0f, 10.0f}, look = {0.0f, 0.0f, -1.0f};
    struct Row {
        bool carried;
        float bottom;  // the square's lower edge: -1.0, carried 0.35 lower
    };
    for (const Row& row : {Row{false, -1.0f}, Row{true, -1.35f}}) {
        SCOPED_TRACE(row.carried);
        const VxVector at = {0.0f, 0.0f, 0.0f};
        Task* hat = ALO_CreateObakeHead(5, &at, 0, nullptr, nullptr);
        ASSERT_NE(hat, nullptr);
        if (row.carried) hat->objectWork->flags |= kAlCarried;
        const std::vector<uint8_t> frame = ShootFromTestCamera(eye, look);
        EXPECT_TRUE(Reddish(PixelOfWorldPoint(frame, eye, look, {0.0f, row.bottom + 0.04f, 0.0f})));
        EXPECT_FALSE(Reddish(PixelOfWorldPoint(frame, eye, look, {0.0f, row.bottom - 0.04f, 0.0f})));
        FreeTask(hat);
        SweepDeferredFree(0);
    }
}

TEST_F(GardenItemsDrawTest, ADrivesTrailHasTheColourOfItsKind) {
    // The drive models stand far aside, so only the trail is in view.
    modeltest::ColourChunkSquare away(0.5f, 0xFFFFFFu, {500.0f, 0.0f, 0.0f});
    for (int k = 0; k < kDriveKinds; ++k) GardenItemModelOverride[kItemModelDriveFirst + k] = &away.node;
    const VxVector eye = {0.0f, 0.0f, 15.0f}, look = {0.0f, 0.0f, -1.0f};
    struct Row {
        int32_t kind;
        int strong, weak1, weak2;  // channel shifts: the trail's colour and the other two
    };
    // Kind 1: 0x33FF33 (green); kind 2: 0xFF3333 (red); kind 0: 0xFFFF00 (yellow: no blue).
    const Row rows[] = {{1, 8, 16, 0}, {2, 16, 8, 0}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.kind);
        const VxVector start = {-6.0f, 0.0f, 0.0f};
        Task* drive = ALO_CreateDrive(row.kind, &start, nullptr, nullptr);
        ASSERT_NE(drive, nullptr);
        std::vector<uint8_t> frame;
        // Eight frames along x from -6 to 4.5; the trail keeps the last eight.
        for (int f = 0; f < 8; ++f) {
            drive->objectWork->pos = {-6.0f + 1.5f * float(f), 0.0f, 0.0f};
            ++GlobalFrameCounter;
            frame = ShootFromTestCamera(eye, look);
        }
        // Just behind the head the ribbon is nearly 1.0 wide.
        const uint32_t p = PixelOfWorldPoint(frame, eye, look, {3.6f, 0.0f, 0.0f});
        EXPECT_GT(int(Channel(p, row.strong)), int(Channel(p, row.weak1)) + 12) << std::hex << p;
        EXPECT_GT(int(Channel(p, row.strong)), int(Channel(p, row.weak2)) + 12) << std::hex << p;
        // Ahead of the head nothing is drawn.
        EXPECT_LT(Channel(PixelOfWorldPoint(frame, eye, look, {6.0f, 0.0f, 0.0f}), row.strong), 8u);
        FreeTask(drive);
        SweepDeferredFree(0);
    }
}

TEST_F(GardenItemsDrawTest, AKindOutsideItsTableAndAMissingModelDrawThePlainShape) {
    // Fruit kind 3 has a green model of its own; kinds 24, -1 and 1000 are
    // outside the fruit table, and the headgear kind 0 outside its own.
    modeltest::ColourChunkSquare green(1.0f, 0x20FF20u);
    GardenItemModelOverride[kItemModelFruitFirst + 3] = &green.node;
    const VxVector eye = {0.0f, 1.5f, 12.0f}, look = {0.0f, 0.0f, -1.0f};
    auto white = [](uint32_t p) { return Channel(p, 16) > 150 && Channel(p, 8) > 150 && Channel(p, 0) > 150; };
    auto greenish = [](uint32_t p) { return Channel(p, 8) > 150 && Channel(p, 16) < 100; };
    struct Row {
        int32_t kind;
        bool plain;
    };
    const Row rows[] = {{3, false}, {24, true}, {-1, true}, {1000, true}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.kind);
        const VxVector at = {0.0f, 0.0f, 0.0f};
        Task* fruit = ALO_CreateFruit(row.kind, &at, 0, nullptr, nullptr);
        ASSERT_NE(fruit, nullptr);
        const std::vector<uint8_t> frame = ShootFromTestCamera(eye, look);
        const uint32_t p = PixelOfWorldPoint(frame, eye, look, {0.0f, 0.55f * 1.2f + 0.8f, 0.0f});
        EXPECT_EQ(white(p), row.plain) << std::hex << p;
        EXPECT_EQ(greenish(p), !row.plain) << std::hex << p;
        FreeTask(fruit);
        SweepDeferredFree(0);
    }
    // Headgear kind 0 and drive kind 9 are outside their tables as well (the
    // drive has no trail colour either).
    const VxVector at = {0.0f, 0.0f, 0.0f};
    Task* hat = ALO_CreateObakeHead(0, &at, 0, nullptr, nullptr);
    ASSERT_NE(hat, nullptr);
    std::vector<uint8_t> frame = ShootFromTestCamera(eye, look);
    EXPECT_TRUE(white(PixelOfWorldPoint(frame, eye, look, {0.0f, 0.0f, 0.0f})));
    FreeTask(hat);
    SweepDeferredFree(0);
    Task* drive = ALO_CreateDrive(9, &at, nullptr, nullptr);
    ASSERT_NE(drive, nullptr);
    for (int f = 0; f < 3; ++f) {
        ++GlobalFrameCounter;
        frame = ShootFromTestCamera(eye, look);
    }
    EXPECT_TRUE(white(PixelOfWorldPoint(frame, eye, look, {0.0f, 0.0f, 0.0f})));
}

TEST_F(GardenItemsDrawTest, TheSampleTreesModelsTellTheKindsApart) {
    // The fixture's fruit models are cubes of a colour per kind: two kinds
    // drawn side by side differ where a probe looks.
    const VxVector eye = {0.0f, 1.5f, 14.0f}, look = {0.0f, 0.0f, -1.0f};
    const VxVector left = {-3.0f, 0.0f, 0.0f}, right = {3.0f, 0.0f, 0.0f};
    Task* a = ALO_CreateFruit(0, &left, 0, nullptr, nullptr);
    Task* b = ALO_CreateFruit(5, &right, 0, nullptr, nullptr);
    ASSERT_TRUE(a && b);
    const std::vector<uint8_t> frame = ShootFromTestCamera(eye, look);
    const float y = 0.55f * 1.2f + 0.8f;
    const uint32_t pa = PixelOfWorldPoint(frame, eye, look, {-3.0f, y, 1.2f});
    const uint32_t pb = PixelOfWorldPoint(frame, eye, look, {3.0f, y, 1.2f});
    EXPECT_NE(pa & 0xFFFFFF, 0u);
    EXPECT_NE(pb & 0xFFFFFF, 0u);
    EXPECT_NE(pa & 0xF0F0F0, pb & 0xF0F0F0) << std::hex << pa << " " << pb;
}

TEST_F(GardenItemsDrawTest, TheRestoreMakesRealItemsFromTheSavedLists) {
    GardenRecord* g = AL_GetCurrentGarden();
    g->fruit[0] = GardenItemEntry{4, 1, 2, 0, 1.0f, 2.0f, 3.0f};
    g->seeds[0] = GardenItemEntry{2, 1, 0, 0, 4.0f, 2.0f, 3.0f};
    g->hats[0] = GardenItemEntry{17, 1, 0, 0, 5.0f, 2.0f, 3.0f};
    g->animals[0] = GardenItemEntry{24, 1, 0, 0, 6.0f, 2.0f, 3.0f};
    AL_RestoreCategoryItems(kAlwFruit);
    AL_RestoreCategoryItems(kAlwSeed);
    AL_RestoreCategoryItems(kAlwHat);
    AL_RestoreCategoryItems(kAlwAnimal);
    struct Row {
        int32_t category;
        TaskCallback exec;
        float x;
    };
    const Row rows[] = {{kAlwFruit, ALO_FruitExecutor, 1.0f},
                        {kAlwSeed, ALO_SeedExecutor, 4.0f},
                        {kAlwHat, ALO_ObakeHeadExecutor, 5.0f},
                        {kAlwAnimal, ALO_GlommDriveExecutor, 6.0f}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.category);
        ASSERT_EQ(ALW_Count(row.category), 1);
        Task* t = ALW_GetTask(row.category, 0);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->exec, row.exec);
        EXPECT_FLOAT_EQ(t->objectWork->pos.x, row.x);
    }
    EXPECT_EQ(AL_FruitBitesLeft(ALW_GetTask(kAlwFruit, 0)), 2);
    EXPECT_EQ(g->animals[0].kind, 24);
}

}  // namespace
