// Stage 8's money source and flying bills: a sheet thrown up rises, falls
// with a 0.99 drag and a pull of 0.03, bounces with 0.6 of its speed until it
// is slower than 0.15, then lies still and fades over 15 frames; a sheet in
// flight fades after its life (80 to 84 frames); the last sheet's removal
// frees "EfShPaper3DExec" and the next sheet makes it again; a sheet starts
// where its model placed at the point with its angles has its centre; the
// source throws from inside its box with its velocities, rustles (effect
// 0x06, its exec as owner) while in range, and out of range throws nothing,
// its rustle ending 10 frames later; the sheets drawn (pixels): plainly,
// fading with their alpha, and a spare sheet without the fade flag not at all.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <list>
#include <vector>

#include "port/vx_chunk.h"
#include "src/kernel/memory.h"
#include "src/kernel/task.h"
#include "src/object/set.h"
#include "src/sound/sound.h"
#include "src/stg08/money.h"
#include "src/stg08/props_data.h"
#include "tests/support/effect_scene.h"
#include "tests/support/level_tasks.h"
#include "tests/support/low_object.h"
#include "tests/support/model_scene.h"
#include "tests/support/plain_sound_table.h"
#include "tests/support/scenery_scene.h"
#include "tools/fixture/model_writer.h"

namespace {

// A flat square of one vertex colour (type 35, red-high) facing +z, with its
// bounding centre where the test puts it.
struct MoneySquare {
    lowtest::LowVector<uint32_t> vwords;
    lowtest::LowVector<uint16_t> pwords;
    lowtest::LowObject<VxChunkModel> modelRecord;
    VxChunkModel& model = *modelRecord;
    MoneySquare(float half, uint32_t rgba) {
        using fixture::ChunkVertex;
        const std::vector<ChunkVertex> v = {{{-half, half, 0}, {0, 0, 1}},
                                            {{-half, -half, 0}, {0, 0, 1}},
                                            {{half, half, 0}, {0, 0, 1}},
                                            {{half, -half, 0}, {0, 0, 1}}};
        vwords = lowtest::ToLow(fixture::VertexChunkList().Colors(0, v, std::vector<uint32_t>(4, rgba)).Finish());
        pwords =
            lowtest::ToLow(fixture::PolygonChunkList().Blend(4, 5).Strips(64, 0, {4}, {{0}, {1}, {2}, {3}}).Finish());
        model.vlist = reinterpret_cast<int32_t*>(vwords.data());
        model.plist = reinterpret_cast<int16_t*>(pwords.data());
        model.r = half * 1.5f;
    }
};

class MoneyTest : public scenerytest::SceneryScene {
protected:
    void SetUp() override {
        SceneryScene::SetUp();
        if (HasFatalFailure()) return;
        for (auto& o : Stg08PropDataOverride) o = nullptr;
        sound_.Start({0});
    }
    void TearDown() override {
        sound_.Stop();
        for (auto& o : Stg08PropDataOverride) o = nullptr;
        SceneryScene::TearDown();
    }
    // One frame of the sheets' manager (level 3), as the frame runs it.
    static void SheetFrame() {
        ExecTaskLevel(3);
        SweepDeferredFree(0);
    }
    static Task* Manager() { return stagetest::FindTask(3, "EfShPaper3DExec"); }
    static int RustlesPlaying() {
        int n = 0;
        for (const SoundChannel& c : SoundChannels)
            if ((c.state & kChannelUsed) != 0 && c.effect == kMoneyRustleEffect && c.owner == MoneyRustleOwner()) ++n;
        return n;
    }
    soundtest::PlainSoundTables sound_;
};

// A sheet thrown straight up from 10 above its floor: in flight y speed =
// y speed x 0.99 - 0.03; at the floor it bounces with -0.6 of its speed (its
// spins times 0.6) until the speed is below 0.15, then rests (spins 0) and
// fades by 1/15 a frame: 15 frames after it came to rest it is gone, and with
// it the manager task.
TEST_F(MoneyTest, BouncesThenFadesOverFifteenFrames) {
    const VxVector start = {0.0f, 10.0f, 0.0f};
    const VxVector velocity = {0.0f, 1.0f, 0.0f};
    const VxVector spins = {1.0f, 2.0f, 3.0f};
    ShPaperRecord* s = StartShPaper(&start, nullptr, 0.0f, &velocity, &spins, nullptr);
    ASSERT_NE(s, nullptr);
    ASSERT_NE(Manager(), nullptr);
    EXPECT_EQ(s->flags, 0x680);
    EXPECT_EQ(s->alpha, 1.0f);
    s->life = 1000;  // no fade by age in this test
    // The height frame by frame from the rules, until the rest.
    float y = 10.0f, vy = 1.0f;
    int bounces = 0, frame = 0;
    for (; frame < 2000; ++frame) {
        y += vy;
        bool rested = false;
        if (y <= 0.0f) {
            y = 0.0f;
            if (std::fabs(vy) < 0.15f) {
                vy = 0.0f;
                rested = true;
            } else {
                const float before = vy;
                vy *= -0.6f;
                ++bounces;
                SheetFrame();
                ASSERT_EQ(s->velocity.y, vy);
                ASSERT_EQ(s->velocity.y, -0.6f * before);
                ASSERT_EQ(s->position.y, 0.0f);
                continue;
            }
        } else {
            vy = vy * 0.99f - 0.03f;
        }
        SheetFrame();
        if (rested) break;
        ASSERT_EQ(s->position.y, y) << frame;
        ASSERT_EQ(s->velocity.y, vy) << frame;
        ASSERT_EQ(s->alpha, 1.0f) << frame;
    }
    ASSERT_GE(bounces, 2);
    // At rest: still, no spin, one fade step down.
    EXPECT_EQ(s->velocity.y, 0.0f);
    EXPECT_EQ(s->position.y, 0.0f);
    EXPECT_EQ(s->spin[0], 0.0f);
    EXPECT_NEAR(s->alpha, 14.0f / 15.0f, 1e-6f);
    for (int f = 2; f <= 14; ++f) {
        SheetFrame();
        ASSERT_NEAR(s->alpha, float(15 - f) / 15.0f, 1e-5f) << f;
        ASSERT_EQ(CountShPapers(), 1);
    }
    SheetFrame();  // the fifteenth: gone, and the manager with it
    EXPECT_EQ(CountShPapers(), 0);
    EXPECT_EQ(ShPaperList, nullptr);
    EXPECT_EQ(ShPaperManager, nullptr);
    EXPECT_EQ(Manager(), nullptr);
    // The next sheet makes the manager again.
    ASSERT_NE(StartShPaper(&start, nullptr, 0.0f, &velocity, nullptr, nullptr), nullptr);
    EXPECT_NE(Manager(), nullptr);
}

// A sheet in flight lives 80 to 84 frames (80 + int(5r)), then fades over 15.
TEST_F(MoneyTest, LifeThenFade) {
    const VxVector start = {0.0f, 0.0f, 0.0f};
    const VxVector velocity = {0.0f, 0.0f, 0.0f};
    std::vector<ShPaperRecord*> sheets;
    for (int i = 0; i < 20; ++i) sheets.push_back(StartShPaper(&start, nullptr, -1.0e9f, &velocity, nullptr, nullptr));
    std::vector<uint16_t> lives;
    for (ShPaperRecord* s : sheets) {
        ASSERT_NE(s, nullptr);
        EXPECT_GE(s->life, 80);
        EXPECT_LE(s->life, 84);
        lives.push_back(s->life);
    }
    // Sheet 0 stays opaque for its life, then fades.
    const int life = lives[0];
    for (int f = 1; f <= life; ++f) {
        SheetFrame();
        ASSERT_EQ(sheets[0]->alpha, 1.0f) << f;
    }
    SheetFrame();
    EXPECT_NEAR(sheets[0]->alpha, 14.0f / 15.0f, 1e-6f);
    // All are gone 15 frames after the longest life, the manager with them.
    for (int f = life + 2; f <= 84 + 15; ++f) SheetFrame();
    EXPECT_EQ(CountShPapers(), 0);
    EXPECT_EQ(Manager(), nullptr);
}

// A sheet starts where its model placed at the point with its angles has
// its centre: the centre (2, 0, 0) turned a quarter about y lies at -z.
TEST_F(MoneyTest, StartsAtTheTurnedModelCentre) {
    MoneySquare square(1.0f, 0xFF0000FFu);
    square.model.center[0] = 2.0f;
    const VxVector at = {10.0f, 20.0f, 30.0f};
    const VxVector velocity = {0.0f, 0.0f, 0.0f};
    const VxAngle3 angles = {0, 0x4000, 0};
    ShPaperRecord* s = StartShPaper(&at, &angles, 0.0f, &velocity, nullptr, &square.model);
    ASSERT_NE(s, nullptr);
    EXPECT_NEAR(s->position.x, 10.0f, 1e-5f);
    EXPECT_NEAR(s->position.y, 20.0f, 1e-5f);
    EXPECT_NEAR(s->position.z, 28.0f, 1e-5f);
    EXPECT_EQ(s->ang[1], 0x4000);
    // Random spins within their bounds (degrees a frame).
    EXPECT_LE(std::fabs(s->spin[0]), 0.05f * kDegreeUnits);
    EXPECT_LE(std::fabs(s->spin[1]), 0.03f * kDegreeUnits);
    EXPECT_LE(std::fabs(s->spin[2]), 0.025f * kDegreeUnits);
}

// The source throws with a chance of 0.3 a frame, from inside its box (in
// its own frame, turned by its Y angle) with velocity x and z within 0.5 and
// y from 2.5 to 3.3, the floor 10 under the point, whole-numbered spins of at
// most 18.2; it rustles every frame. Once every viewer is out of range it
// goes, throwing nothing more, and its rustle ends 10 frames later.
TEST_F(MoneyTest, SourceThrowsFromItsBoxAndRustles) {
    Task* t = Place(&MoneyLoad, {100.0f, 50.0f, 0.0f}, {0, 0x4000, 0});
    t->objectWork->scale = {20.0f, 5.0f, 2.0f};
    ExecTaskLevel(2);  // the load
    ASSERT_EQ(t->exec, &MoneyExec);
    int thrown = 0;
    constexpr int kFrames = 1000;
    for (int f = 0; f < kFrames; ++f) {
        ShPaperRecord* before = ShPaperList;
        ExecTaskLevel(2);
        UpdateSound();
        ASSERT_EQ(RustlesPlaying(), 1) << f;
        for (ShPaperRecord* s = ShPaperList; s != before; s = s->next) {
            ++thrown;
            // Turned a quarter: the box's x runs along -z, its z along x.
            ASSERT_LE(std::fabs(s->position.x - 100.0f), 2.0f + 1e-3f);
            ASSERT_LE(std::fabs(s->position.y - 50.0f), 5.0f + 1e-3f);
            ASSERT_LE(std::fabs(s->position.z), 20.0f + 1e-3f);
            ASSERT_EQ(s->floor, s->position.y - 10.0f);
            ASSERT_LE(std::fabs(s->velocity.x), 0.5f);
            ASSERT_LE(std::fabs(s->velocity.z), 0.5f);
            ASSERT_GE(s->velocity.y, 2.5f);
            ASSERT_LE(s->velocity.y, 3.3f);
            for (float spin : s->spin) {
                ASSERT_EQ(spin, std::trunc(spin));
                ASSERT_LE(std::fabs(spin), 18.0f);
            }
        }
        SheetFrame();
    }
    // About 300 throws of 1000 frames.
    EXPECT_GT(thrown, 240);
    EXPECT_LT(thrown, 360);
    // The viewers leave: the source goes at its next exec and throws nothing.
    SetPlayer(0, 0, {5000.0f, 0.0f, 0.0f});
    ExecTaskLevel(2);
    EXPECT_EQ(t->exec, &FreeTask);
    ShPaperRecord* head = ShPaperList;
    ExecTaskLevel(2);
    EXPECT_EQ(ShPaperList, head);
    // Its last renewal was followed by one update already: the tenth ends it.
    for (int f = 1; f <= 12; ++f) {
        UpdateSound();
        EXPECT_EQ(RustlesPlaying(), f < 9 ? 1 : 0) << f;
    }
}

// ---- Drawn ----

class MoneyDrawTest : public effecttest::EffectDrawScene {
protected:
    void TearDown() override {
        FreeAllTasks();
        SweepDeferredFree(1);
        EffectDrawScene::TearDown();
    }
    uint32_t Centre() {
        ClearFrame();
        if (ShPaperManager != nullptr) ShPaperManager->display(ShPaperManager);
        const auto frame = Frame();
        int px = 0, py = 0;
        Project(0.0f, 0.0f, &px, &py);
        return Pixel(frame, px, py) & 0x00FFFFFFu;
    }
};

// An opaque sheet in its vertex colour; a fading one with its alpha over the
// black behind it; a sheet with the spare pointer and without the fade flag
// not at all.
TEST_F(MoneyDrawTest, SheetsDrawnWithTheirAlpha) {
    MoneySquare square(0.5f, 0xFFFFFFFFu);  // white, blended
    const VxVector at = {0.0f, 0.0f, 0.0f};
    const VxVector still = {0.0f, 0.0f, 0.0f};
    const VxVector noSpin = {0.0f, 0.0f, 0.0f};
    ShPaperRecord* s = StartShPaper(&at, nullptr, -100.0f, &still, &noSpin, &square.model);
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(modeltest::Near(Centre(), 0xFFFFFFu, 8)) << std::hex << Centre();
    // Alpha 0.5 (127 of 255) over black: 255 x 127 / 255 in each channel.
    s->alpha = 0.5f;
    const uint32_t half = Centre();
    EXPECT_TRUE(modeltest::Near(half, 0x7F7F7Fu, 4)) << std::hex << half;
    s->alpha = 1.0f;
    s->flags = 0;
    int spare = 0;
    s->spare = &spare;
    EXPECT_TRUE(modeltest::Near(Centre(), 0u, 4)) << std::hex << Centre();
}

}  // namespace
