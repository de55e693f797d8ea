// The egg and the cocoon seen in off-screen frames: the egg is drawn
// squash x appear scale wide and (2 - squash) x appear scale high (both 0.68
// times that in the going-out area), 2.2 lower while carried; the cocoon of
// the sample tree's "MayuObjectList" is drawn 1.4 x its size in its model's
// colour, and see-through by its fill below 1.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "port/qtx_datadll.h"
#include "src/kernel/task.h"
#include "src/object/stage_lights.h"
#include "src/player/player.h"
#include "src/pomu/al_egg.h"
#include "src/pomu/al_evolve.h"
#include "src/pomu/al_garden_save.h"
#include "src/pomu/al_util.h"
#include "src/pomu/al_world.h"
#include "src/pomu/pomu_mode.h"
#include "tests/support/colour_chunk_square.h"
#include "tests/support/sample_scene.h"

namespace {

class EggDrawTest : public sampletest::SampleTreeScene {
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
        for (const void*& o : AL_EggModelOverride) o = nullptr;
        AL_ResetCocoonModels();
    }
    void TearDown() override {
        for (const void*& o : AL_EggModelOverride) o = nullptr;
        FreeAllTasks();
        SweepDeferredFree(0);
        ALW_ClearAll();
        PlayerObjectWorks[0] = nullptr;
        AL_CurrentArea = AL_NextArea = AL_PreviousArea = kAreaNone;
        AL_ResetCocoonModels();
        ResetStageLightState();
        SampleTreeScene::TearDown();
    }
    // The lit span along a line of world points through `from` in the
    // direction (dx, dy), in world units.
    template <class Lit>
    float LitSpan(const std::vector<uint8_t>& frame, const VxVector& eye, const VxVector& look, VxVector from, float dx,
                  float dy, Lit lit) {
        float first = 1e9f, last = -1e9f;
        for (float t = -4.0f; t <= 4.0f; t += 0.01f)
            if (lit(PixelOfWorldPoint(frame, eye, look, {from.x + dx * t, from.y + dy * t, from.z}))) {
                first = std::fmin(first, t);
                last = std::fmax(last, t);
            }
        return last > first ? last - first : 0.0f;
    }
    ObjectWork player_{};
};

uint32_t EggChannel(uint32_t argb, int shift) { return (argb >> shift) & 0xFF; }
bool EggReddish(uint32_t argb) { return EggChannel(argb, 16) > 100 && EggChannel(argb, 8) < 80; }

TEST_F(EggDrawTest, TheEggIsDrawnByItsSquashAndAppearScale) {
    // The egg model: a red square 2 wide round its origin, facing the camera.
    modeltest::ColourChunkSquare square(1.0f, 0xFF2020u);
    AL_EggModelOverride[kEggModelPlain] = &square.node;
    const VxVector eye = {0.0f, 0.0f, 12.0f}, look = {0.0f, 0.0f, -1.0f};
    struct Row {
        const char* what;
        int32_t area;
        float squash, appear;
        bool carried;
        float width, height, centreY;  // by hand: 2 x (squash x appear), 2 x (2 - squash) x appear
    } rows[] = {
        {"round", kAreaNeutralGarden, 1.0f, 1.0f, false, 2.0f, 2.0f, 0.0f},
        {"squashed", kAreaNeutralGarden, 1.25f, 1.0f, false, 2.5f, 1.5f, 0.0f},
        {"half grown", kAreaNeutralGarden, 1.0f, 0.5f, false, 1.0f, 1.0f, 0.0f},
        {"going out", kAreaGoingOut, 1.0f, 1.0f, false, 1.36f, 1.36f, 0.0f},
        {"carried", kAreaNeutralGarden, 1.0f, 1.0f, true, 2.0f, 2.0f, -2.2f},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        AL_CurrentArea = AL_NextArea = row.area;
        const VxVector at = {0.0f, 0.0f, 0.0f};
        Task* egg = AL_CreateEgg(nullptr, nullptr, 0, &at, kEggFromSave);
        ASSERT_NE(egg, nullptr);
        egg->objectWork->ang.y = 0;
        PomuWorkOf(egg)->data->colourCode = 0;
        AL_EggRecord* rec = AL_EggRecordOf(egg);
        rec->squash = row.squash;
        rec->appearScale = row.appear;
        if (row.carried) egg->objectWork->flags |= kAlCarried;
        const std::vector<uint8_t> frame = ShootFromTestCamera(eye, look);
        const VxVector centre = {0.0f, row.centreY, 0.0f};
        EXPECT_NEAR(LitSpan(frame, eye, look, centre, 1.0f, 0.0f, EggReddish), row.width, 0.06f);
        EXPECT_NEAR(LitSpan(frame, eye, look, centre, 0.0f, 1.0f, EggReddish), row.height, 0.06f);
        FreeTask(egg);
        SweepDeferredFree(0);
    }
}

TEST_F(EggDrawTest, WithoutItsModelTheEggIsThePlainBuiltInShape) {
    // No data module: no egg model, and the plain white square 3 wide in its
    // place, raised to the egg's middle.
    ReleaseDataModule();
    const VxVector eye = {0.0f, 1.5f, 12.0f}, look = {0.0f, 0.0f, -1.0f};
    const VxVector at = {0.0f, 0.0f, 0.0f};
    Task* egg = AL_CreateEgg(nullptr, nullptr, 0, &at, kEggFromSave);
    ASSERT_NE(egg, nullptr);
    egg->objectWork->ang.y = 0;
    const uint32_t clear = 0xFF000000u;
    const std::vector<uint8_t> frame = ShootFromTestCamera(eye, look, clear);
    const auto white = [](uint32_t p) {
        return EggChannel(p, 16) > 200 && EggChannel(p, 8) > 200 && EggChannel(p, 0) > 200;
    };
    EXPECT_TRUE(white(PixelOfWorldPoint(frame, eye, look, {0.0f, 1.5f, 0.0f})));
    EXPECT_TRUE(white(PixelOfWorldPoint(frame, eye, look, {1.3f, 0.2f, 0.0f})));
    EXPECT_EQ(PixelOfWorldPoint(frame, eye, look, {0.0f, 3.3f, 0.0f}), clear);
    EXPECT_EQ(PixelOfWorldPoint(frame, eye, look, {1.8f, 1.5f, 0.0f}), clear);
}

TEST_F(EggDrawTest, TheCocoonIsDrawnInItsModelsColourAndSeeThroughByItsFill) {
    Task* holder = CreateTaskWithWorks(kTaskWorkObject, 2, EmptyFunction, "HOLDER");
    ASSERT_NE(holder, nullptr);
    holder->objectWork->pos = {0.0f, 0.0f, 0.0f};
    // Lit from straight above and seen from above: the top faces show their
    // colours.
    for (int slot = 0; slot < 4; ++slot) SetStageLightRecord(slot, &kNeutralStageLight);
    const VxVector eye = {0.0f, 25.0f, 25.0f}, look = {0.0f, -0.7071068f, -0.7071068f};
    // The sample tree's cocoons are blocks 5 wide standing on the ground:
    // evolution 0xFFF0A0, death 0x8080A0. Drawn 1.4 x their size: 7 high and
    // wide.
    struct Row {
        const char* what;
        uint8_t model;
        float size, fill;
        uint32_t rgb;
        float top;  // 5 x 1.4 x size
    } rows[] = {
        {"evolution, whole", kCocoonEvolution, 1.0f, 1.0f, 0xFFF0A0u, 7.0f},
        {"death, whole", kCocoonDeath, 1.0f, 1.0f, 0x8080A0u, 7.0f},
        {"evolution, half grown", kCocoonEvolution, 0.5f, 1.0f, 0xFFF0A0u, 3.5f},
    };
    const uint32_t clear = 0xFF000000u;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        AL_CreateCocoon(holder, row.model);
        Task* cocoon = AL_CocoonOf(holder);
        ASSERT_NE(cocoon, nullptr);
        cocoon->objectWork->action = 3;  // full, waiting
        cocoon->objectWork->scale = {row.size, row.fill, 0.0f};
        const std::vector<uint8_t> frame = ShootFromTestCamera(eye, look, clear);
        const float half = row.top / 2.0f;
        const uint32_t inside = PixelOfWorldPoint(frame, eye, look, {0.0f, row.top, 0.0f});
        const uint32_t above = PixelOfWorldPoint(frame, eye, look, {half + 1.0f, row.top, 0.0f});
        EXPECT_GT(EggChannel(inside, 16) + EggChannel(inside, 8) + EggChannel(inside, 0), 150u) << std::hex << inside;
        // Blue over red tells the two colours apart (0xA0 over 0xFF, 0xA0 over 0x80).
        if (row.model == kCocoonDeath) EXPECT_GT(EggChannel(inside, 0), EggChannel(inside, 16)) << std::hex << inside;
        else EXPECT_GT(EggChannel(inside, 16), EggChannel(inside, 0)) << std::hex << inside;
        EXPECT_EQ(above, clear) << std::hex << above;
        FreeTask(cocoon);
        SweepDeferredFree(0);
    }
    // A fill of 0.3: the colour over the black clear is about 0.3 as bright.
    AL_CreateCocoon(holder, kCocoonEvolution);
    Task* cocoon = AL_CocoonOf(holder);
    ASSERT_NE(cocoon, nullptr);
    cocoon->objectWork->action = 3;
    cocoon->objectWork->scale = {1.0f, 1.0f, 0.0f};
    const uint32_t whole = PixelOfWorldPoint(ShootFromTestCamera(eye, look, clear), eye, look, {0.0f, 7.0f, 0.0f});
    cocoon->objectWork->scale = {1.0f, 0.3f, 0.0f};
    const uint32_t faint = PixelOfWorldPoint(ShootFromTestCamera(eye, look, clear), eye, look, {0.0f, 7.0f, 0.0f});
    ASSERT_GT(EggChannel(whole, 16), 60u);
    const float ratio = float(EggChannel(faint, 16)) / float(EggChannel(whole, 16));
    EXPECT_NEAR(ratio, 0.3f, 0.08f) << std::hex << whole << " " << faint;
}

}  // namespace
