// Growing trees seen in off-screen frames: an empty plot draws nothing, a
// sprout its kind's sprout model, a young tree its copy blended between the
// kind's young and grown models by its growth, a grown tree the grown model
// and its ripe fruit, and the garden's own tree its garden's model.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "src/kernel/main_gc.h"
#include "src/kernel/task.h"
#include "src/player/player.h"
#include "src/pomu/al_garden_save.h"
#include "src/pomu/al_items.h"
#include "src/pomu/al_tree.h"
#include "src/pomu/al_world.h"
#include "src/pomu/pomu_mode.h"
#include "tests/support/colour_chunk_square.h"
#include "tests/support/sample_scene.h"

namespace {

uint32_t TreeDrawChannel(uint32_t argb, int shift) { return (argb >> shift) & 0xFF; }
bool TreeDrawRed(uint32_t argb) {
    return TreeDrawChannel(argb, 16) > 100 && TreeDrawChannel(argb, 8) < 80 && TreeDrawChannel(argb, 0) < 80;
}
bool TreeDrawGreen(uint32_t argb) {
    return TreeDrawChannel(argb, 8) > 100 && TreeDrawChannel(argb, 16) < 80 && TreeDrawChannel(argb, 0) < 80;
}
bool TreeDrawBlue(uint32_t argb) {
    return TreeDrawChannel(argb, 0) > 100 && TreeDrawChannel(argb, 16) < 80 && TreeDrawChannel(argb, 8) < 80;
}
bool TreeDrawDark(uint32_t argb) {
    return TreeDrawChannel(argb, 16) < 40 && TreeDrawChannel(argb, 8) < 40 && TreeDrawChannel(argb, 0) < 40;
}

class TreeDrawTest : public sampletest::SampleTreeScene {
protected:
    void SetUp() override {
        SampleTreeScene::SetUp();
        if (HasFatalFailure()) return;
        player_ = ObjectWork{};
        PlayerObjectWorks[0] = &player_;
        AL_CurrentArea = AL_NextArea = kAreaHeroGarden;
        ALW_ClearAll();
        std::memset(AL_GardenBuffer(0), 0, kGardenSaveSize);
        AL_GardenSelector = 0;
        for (int32_t category : {kAlwFruit, kAlwSeed, kAlwHat, kAlwAnimal}) AL_ClearItemList(category);
        for (const void*& o : GardenTreeModelOverride) o = nullptr;
        for (const void*& o : GardenItemModelOverride) o = nullptr;
        // Kind 2: young a red square 2 wide, grown a red square 6 wide (the
        // blend moves the corners), withered the same; the sprout a green
        // square; garden 2's own tree a blue square 4 wide.
        GardenTreeModelOverride[kTreeModelKindFirst + 3] = &young_.node;
        GardenTreeModelOverride[kTreeModelKindFirst + 4] = &grown_.node;
        GardenTreeModelOverride[kTreeModelKindFirst + 5] = &withered_.node;
        GardenTreeModelOverride[kTreeModelSproutFirst + 1] = &sprout_.node;
        GardenTreeModelOverride[kTreeModelGardenFirst + 1] = &garden_.node;
    }
    void TearDown() override {
        for (const void*& o : GardenTreeModelOverride) o = nullptr;
        for (const void*& o : GardenItemModelOverride) o = nullptr;
        FreeAllTasks();
        SweepDeferredFree(0);
        ALW_ClearAll();
        PlayerObjectWorks[0] = nullptr;
        AL_CurrentArea = AL_NextArea = AL_PreviousArea = kAreaNone;
        SampleTreeScene::TearDown();
    }
    // The lit span along the row at height y (depth 0) by the predicate.
    template <class Lit>
    float LitWidth(const std::vector<uint8_t>& frame, float y, Lit lit) {
        float first = 1e9f, last = -1e9f;
        for (float x = -6.0f; x <= 6.0f; x += 0.02f)
            if (lit(PixelOfWorldPoint(frame, kEye, kLook, {x, y, 0.0f}))) {
                first = std::fmin(first, x);
                last = std::fmax(last, x);
            }
        return last > first ? last - first : 0.0f;
    }
    // A tree at the origin: the plot point lies 1.1 above where it stands.
    Task* Tree(GardenTreeRecord* r) {
        const VxVector at = {0.0f, 1.1f, 0.0f};
        return ALO_CreateGrowTree(r, &at);
    }
    static constexpr VxVector kEye = {0.0f, 0.0f, 14.0f};
    static constexpr VxVector kLook = {0.0f, 0.0f, -1.0f};
    modeltest::ColourChunkSquare young_{1.0f, 0xFF2020u};
    modeltest::ColourChunkSquare grown_{3.0f, 0xFF2020u};
    modeltest::ColourChunkSquare withered_{3.0f, 0xFF2020u};
    modeltest::ColourChunkSquare sprout_{1.0f, 0x20FF20u};
    modeltest::ColourChunkSquare garden_{2.0f, 0x2020FFu};
    ObjectWork player_{};
};

TEST_F(TreeDrawTest, EachStageDrawsItsModelAtItsSize) {
    struct Case {
        const char* what;
        GardenTreeRecord record;
        bool (*lit)(uint32_t);
        float width;  // 0: nothing drawn
    } cases[] = {
        {"an empty plot", {0, 0, 0, 0, {0, 0, 0}, 0}, TreeDrawRed, 0.0f},
        {"a sprout of kind 2", {2, 1, 0, 0, {0, 0, 0}, 0}, TreeDrawGreen, 2.0f},
        {"a young tree at growth 0.5: half way from 2 to 6", {2, 2, 50, 90, {0, 0, 0}, 0}, TreeDrawRed, 4.0f},
        {"a young tree at growth 0.25", {2, 2, 25, 90, {0, 0, 0}, 0}, TreeDrawRed, 3.0f},
        {"a grown tree", {2, 3, 40, 90, {0, 0, 0}, 0}, TreeDrawRed, 6.0f},
        {"garden 2's own tree", {8, 5, 0, 90, {0, 0, 0}, 0}, TreeDrawBlue, 4.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GardenTreeRecord r = c.record;
        Task* t = Tree(&r);
        ASSERT_NE(t, nullptr);
        const std::vector<uint8_t> frame = ShootFromTestCamera(kEye, kLook);
        EXPECT_NEAR(LitWidth(frame, 0.0f, c.lit), c.width, 0.1f);
        if (c.width == 0.0f) EXPECT_TRUE(TreeDrawDark(PixelOfWorldPoint(frame, kEye, kLook, {0.0f, 0.0f, 0.0f})));
        FreeTask(t);
        SweepDeferredFree(0);
    }
}

TEST_F(TreeDrawTest, AGrownTreeShowsItsRipeFruitOnly) {
    // Fruit of kind 4 (tree kind 2 + 2): a green square 2 wide, drawn at the
    // slot's point scaled by the ripeness up to 1.
    modeltest::ColourChunkSquare fruit(1.0f, 0x20FF20u);
    GardenItemModelOverride[kItemModelFruitFirst + 4] = &fruit.node;
    struct Case {
        int8_t ripeness;  // the saved byte (x 0.01)
        float width;
    } cases[] = {{100, 2.0f}, {50, 1.0f}, {-10, 0.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.ripeness));
        GardenTreeRecord r = {2, 3, 40, 90, {uint8_t(c.ripeness), 0xF6, 0xF6}, 0};  // slots 1 and 2 at -0.1
        Task* t = Tree(&r);
        ASSERT_NE(t, nullptr);
        // Slot 0 hangs 21 up and 5 toward the camera: look at it straight on.
        const VxVector eye = {0.0f, 21.0f, 14.0f};
        const std::vector<uint8_t> frame = ShootFromTestCamera(eye, kLook);
        float first = 1e9f, last = -1e9f;
        for (float x = -3.0f; x <= 3.0f; x += 0.02f)
            if (TreeDrawGreen(PixelOfWorldPoint(frame, eye, kLook, {x, 21.0f, 5.0f}))) {
                first = std::fmin(first, x);
                last = std::fmax(last, x);
            }
        EXPECT_NEAR(last > first ? last - first : 0.0f, c.width, 0.1f);
        FreeTask(t);
        SweepDeferredFree(0);
    }
}

}  // namespace
