// Explosions and sparks on the screen: the layers drawn round the centre,
// an even kind's upper layers raised above its odd partner's, the fire
// texture on the layers (and plain grey layers without it), nothing left
// behind once the layers have faded, and a spark's dot in its colour.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "platform/crt.h"
#include "src/enemy/enemy.h"
#include "src/enemy/explosion/explosion.h"
#include "src/enemy/spark/spark.h"
#include "src/land/land.h"
#include "src/kernel/main_gc.h"
#include "src/kernel/memory.h"
#include "src/kernel/task.h"
#include "src/kernel/vx_line3d.h"
#include "tests/support/screen_scene.h"

namespace {

class ExplosionDrawTest : public screentest::ScreenScene {
protected:
    void SetUp() override {
        ScreenScene::SetUp();
        InstallAllocatorTable();
        FreeAllTasks();
        ResetGravity();
        saved = EffectBuffer;
        buffer.assign(kLineGroupCount, LineGroup{});
        EffectBuffer = buffer.data();
        CurrentViewportIndex = 0;
        ActiveViewportCount = 1;
        EnemyCalls.loadTexlist = [](const char*, VxTexlist*) -> int32_t { return 1; };
        EnemyCalls.releaseTexlist = [](VxTexlist*) -> int32_t { return 0; };
        // The fire texture is loaded once the device runs, as the game loads
        // it: red in its upper half, blue in its lower half.
        fire.emplace(kFireTexels, 0);
        savedList = ExplosionTexHolder.list;
        ExplosionTexHolder.list = fire->list();
    }
    void TearDown() override {
        FreeAllTasks();
        SweepDeferredFree(1);
        ExplosionTexHolder.list = savedList;
        fire.reset();
        ResetEnemyCalls();
        EffectBuffer = saved;
        ScreenScene::TearDown();
    }
    // The topmost and bottommost rows of column 320 that are lit.
    void LitRows(const std::vector<uint8_t>& frame, int* top, int* bottom) const {
        *top = -1;
        *bottom = -1;
        for (int y = 0; y < height; ++y) {
            if (screentest::NearColor(Pixel(frame, 320, y), 0xFF000000u, 24)) continue;
            if (*top < 0) *top = y;
            *bottom = y;
        }
    }
    // One explosion of the kind at (0, 0, -40) after the steps, drawn alone.
    std::vector<uint8_t> Draw(int32_t kind, int steps) {
        FreeAllTasks();
        const VxVector at = {0.0f, 0.0f, -40.0f};
        Task* t = CreateExplosion(&at, kind);
        EXPECT_NE(t, nullptr);
        if (t == nullptr) return {};
        for (int i = 0; i < steps; ++i) t->exec(t);
        ClearFrame();
        t->display(t);
        return Frame();
    }
    // The layers' texture coordinates run from v = 0 at the top of each
    // fireball to 1 at its bottom: the upper half of a fireball takes the
    // texture's top rows.
    static constexpr uint32_t kRed = 0xFFFF0000u, kBlue = 0xFF0000FFu;
    static constexpr uint32_t kFireTexels[16] = {kRed,  kRed,  kRed,  kRed,  kRed,  kRed,  kRed,  kRed,
                                                 kBlue, kBlue, kBlue, kBlue, kBlue, kBlue, kBlue, kBlue};
    // Rows half-way between the centre row and the topmost and bottommost lit
    // rows of column 320.
    void UpperAndLowerRows(const std::vector<uint8_t>& frame, int* upper, int* lower) const {
        int top = -1, bottom = -1;
        LitRows(frame, &top, &bottom);
        *upper = top < 0 ? -1 : (top + 240) / 2;
        *lower = bottom < 0 ? -1 : (bottom + 240) / 2;
    }
    std::optional<screentest::SolidTexlist> fire;
    VxTexlist* savedList = nullptr;
    void* saved = nullptr;
    std::vector<LineGroup> buffer;
};

TEST_F(ExplosionDrawTest, AnEvenKindShowsItsUpperLayersRaisedAboveTheOddKind) {
    // Kind 1 (Large, not raised) after 3 steps: lit at the centre, not in the corner.
    const std::vector<uint8_t> odd = Draw(1, 3);
    EXPECT_FALSE(screentest::NearColor(Pixel(odd, 320, 240), 0xFF000000u, 24)) << std::hex << Pixel(odd, 320, 240);
    EXPECT_TRUE(screentest::NearColor(Pixel(odd, 10, 10), 0xFF000000u, 8));
    int oddTop = 0, oddBottom = 0;
    LitRows(odd, &oddTop, &oddBottom);
    ASSERT_GE(oddTop, 0);
    // Centred: as far above the centre as below it (within a few pixels).
    EXPECT_NEAR(240 - oddTop, oddBottom - 240, 4);
    // Kind 0: layers 0 and 1 lie 10 units higher. The 60-degree field spans
    // the width, so the half height 240 covers 40 x tan 30° x 3/4 units:
    // 10 units are about 139 pixels. Layer 2 still reaches the same bottom.
    const std::vector<uint8_t> even = Draw(0, 3);
    int evenTop = 0, evenBottom = 0;
    LitRows(even, &evenTop, &evenBottom);
    ASSERT_GE(evenTop, 0);
    EXPECT_NEAR(oddTop - evenTop, 139, 6);
    EXPECT_LE(evenBottom, oddBottom);
    EXPECT_GE(evenBottom, 240);
}

TEST_F(ExplosionDrawTest, AFinishedExplosionShowsNothing) {
    // Kind 9 (Tiny) after 11 steps still shows (layer 2 at alpha 0.35);
    // after its last step every layer's alpha is at or below 0.
    const std::vector<uint8_t> late = Draw(9, 11);
    EXPECT_FALSE(screentest::NearColor(Pixel(late, 320, 240), 0xFF000000u, 24));
    const std::vector<uint8_t> gone = Draw(9, 46);
    for (int y = 0; y < height; y += 8)
        for (int x = 0; x < width; x += 8)
            ASSERT_TRUE(screentest::NearColor(Pixel(gone, x, y), 0xFF000000u, 8)) << x << "," << y;
}

TEST_F(ExplosionDrawTest, TheFireTextureShowsOnTheLayers) {
    // Kind 1 after 3 steps, centred: its upper part shows the texture's red
    // rows and its lower part the blue rows.
    const std::vector<uint8_t> frame = Draw(1, 3);
    int upper = 0, lower = 0;
    UpperAndLowerRows(frame, &upper, &lower);
    ASSERT_GE(upper, 0);
    ASSERT_LT(upper, 230);
    ASSERT_GT(lower, 250);
    const uint32_t top = Pixel(frame, 320, upper), low = Pixel(frame, 320, lower);
    auto r = [](uint32_t c) { return int(c >> 16 & 0xFF); };
    auto g = [](uint32_t c) { return int(c >> 8 & 0xFF); };
    auto b = [](uint32_t c) { return int(c & 0xFF); };
    EXPECT_GE(r(top), 0x40) << std::hex << top;
    EXPECT_LE(b(top), 8) << std::hex << top;
    EXPECT_LE(g(top), 8) << std::hex << top;
    EXPECT_GE(b(low), 0x40) << std::hex << low;
    EXPECT_LE(r(low), 8) << std::hex << low;
    EXPECT_LE(g(low), 8) << std::hex << low;
}

TEST_F(ExplosionDrawTest, ASparkShowsAsADotInItsColour) {
    crt::srand(1);
    const VxVector at = {0.0f, 0.0f, -30.0f};
    ASSERT_EQ(CreateSparks(1, &at, nullptr), 0);
    Task* s = TaskLevelHeads[3];
    SparkWork* w = reinterpret_cast<SparkWork*>(s->userWork);
    w->sparkPosition = at;
    w->sparkVelocity = {0.0f, 0.0f, 0.0f};
    ClearFrame();
    s->display(s);
    DisplayTaskList(TaskLevelHeads[5]);
    Display3TaskList(TaskLevelHeads[5]);
    const auto frame = Frame();
    // The dot is lit in the spark's hue: red over green over blue.
    const uint32_t dot = Pixel(frame, 320, 240);
    const uint32_t r = dot >> 16 & 0xFF, g = dot >> 8 & 0xFF, b = dot & 0xFF;
    EXPECT_GE(r, 0xE0u) << std::hex << dot;
    EXPECT_LT(g, r) << std::hex << dot;
    EXPECT_LT(b, g) << std::hex << dot;
    EXPECT_TRUE(screentest::NearColor(Pixel(frame, 100, 100), 0xFF000000u, 8));
}

}  // namespace

namespace {

TEST_F(ExplosionDrawTest, WithoutItsArchiveAnExplosionStillDrawsItsLayers) {
    // The tree has no "E_EXPTEX": the list stays unloaded and the layers are
    // drawn without their texture.
    ExplosionTexHolder.list = savedList;
    ResetEnemyCalls();
    const std::vector<uint8_t> frame = Draw(1, 3);
    EXPECT_FALSE(screentest::NearColor(Pixel(frame, 320, 240), 0xFF000000u, 24)) << std::hex << Pixel(frame, 320, 240);
    EXPECT_TRUE(screentest::NearColor(Pixel(frame, 10, 10), 0xFF000000u, 8));
    // Untextured, the layers are grey: no red above nor blue below, each
    // probe as much red as green as blue.
    int upper = 0, lower = 0;
    UpperAndLowerRows(frame, &upper, &lower);
    ASSERT_GE(upper, 0);
    for (const int y : {upper, lower}) {
        const uint32_t c = Pixel(frame, 320, y);
        EXPECT_FALSE(screentest::NearColor(c, 0xFF000000u, 24)) << y << ": " << std::hex << c;
        EXPECT_NEAR(int(c >> 16 & 0xFF), int(c & 0xFF), 3) << y << ": " << std::hex << c;
        EXPECT_NEAR(int(c >> 8 & 0xFF), int(c & 0xFF), 3) << y << ": " << std::hex << c;
    }
}

}  // namespace
