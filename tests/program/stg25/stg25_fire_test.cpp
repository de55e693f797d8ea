// Stage 25's copies of the fire kinds (also stage 59's): the rows that take
// them (and stage 59's MOUTH row without its flag and range), the crackle
// 0x0005 within 100 units with the MOUTH's played once by its loader, the
// TAIMATSU lighting both players whatever the hiding state with its diffuse
// scale of 100, and by pixels the colour of scale z and the flame's frame.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/crt.h"
#include "src/stagecommon/fire_kinds.h"
#include "src/stagecommon/fire_kinds_data.h"
#include "src/stagecommon/object_list.h"
#include "src/stg25/stg25.h"
#include "tests/support/fire_kinds_scene.h"
#include "tests/support/stage_draw_scene.h"

namespace {

TEST(Stage25FireRowsTest, BothStagesBindStage25sFireLoaders) {
    struct Row {
        int index;
        TaskCallback load;
    } const rows[] = {
        {62, &LoadObjectFirePotStage25}, {63, &LoadObjectMouthStage25},    {64, &LoadObjectTorchStage25},
        {65, &LoadObjectTorch2Stage25},  {72, &LoadObjectTaimatsuStage25},
    };
    for (bool stage59 : {false, true}) {
        SCOPED_TRACE(stage59);
        std::array<ObjectListRow, kStage25ObjectRows> list{};
        BuildStage25ObjectRows(list.data(), stage59);
        for (const Row& r : rows) EXPECT_EQ(list[size_t(r.index)].load, r.load) << r.index;
        // The MOUTH: flag 1 and a range of 500 on stage 25, neither on 59.
        EXPECT_EQ(list[63].flags, stage59 ? 0 : 1);
        EXPECT_FLOAT_EQ(list[63].rangeSquared, stage59 ? 0.0f : 250000.0f);
    }
}

using Stage25FireTest = firetest::FireScene;

// FIREPOT, TORCH and TORCH2 crackle with effect 0x0005 each frame the first
// player is within 100 of their sound points.
TEST_F(Stage25FireTest, TheFlamesCrackleWithEffectFive) {
    struct Case {
        TaskCallback load;
        float pointY;
    } const cases[] = {
        {&LoadObjectFirePotStage25, 8.0f}, {&LoadObjectTorchStage25, 60.0f}, {&LoadObjectTorch2Stage25, 8.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pointY);
        PlayerAt({0.0f, c.pointY, 100.5f});
        Task* t = Load(c.load, {0, 0, 0});
        ASSERT_NE(t, nullptr);
        ResetSoundCallRecord();
        t->exec(t);
        EXPECT_EQ(Calls("PlaySoundEffectTimedAt"), 0);
        PlayerAt({0.0f, c.pointY, 99.5f});
        t->exec(t);
        t->exec(t);
        EXPECT_EQ(SoundCallSequence(), (std::vector<std::string>{"PlaySoundEffectTimedAt", "PlaySoundEffectTimedAt"}));
        const SoundChannel* ch = Playing(SoundOwnerKey(t), 0x0005);
        ASSERT_NE(ch, nullptr);
        EXPECT_EQ(ch->volumeOffset, 20);
        EXPECT_EQ(Playing(SoundOwnerKey(t), 0x0000), nullptr);
        StopSoundEffectId(0x0005);
        FreeTask(t);
        SweepDeferredFree(1);
    }
}

// The MOUTH crackles once, from its loader, when the first player is then
// within 100 of the point 5t below it; its exec plays nothing.
TEST_F(Stage25FireTest, TheMouthCracklesOnceAtLoad) {
    PlayerAt({0.0f, -5.0f, 60.0f});
    ResetSoundCallRecord();
    Task* near = Load(&LoadObjectMouthStage25, {0, 0, 0});
    ASSERT_NE(near, nullptr);
    EXPECT_EQ(SoundCallSequence(), std::vector<std::string>{"PlaySoundEffectTimedAt"});
    EXPECT_NE(Playing(SoundOwnerKey(near), 0x0005), nullptr);
    for (int f = 0; f < 20; ++f) near->exec(near);
    EXPECT_EQ(Calls("PlaySoundEffectTimedAt"), 1);
    // Loaded with the player beyond 100: never heard.
    StopSoundEffectId(0x0005);
    PlayerAt({0.0f, -5.0f, 100.5f});
    ResetSoundCallRecord();
    Task* far = Load(&LoadObjectMouthStage25, {0, 0, 0});
    ASSERT_NE(far, nullptr);
    PlayerAt({0.0f, -5.0f, 10.0f});
    for (int f = 0; f < 5; ++f) far->exec(far);
    EXPECT_EQ(Calls("PlaySoundEffectTimedAt"), 0);
}

int32_t EveryoneHidden(int32_t) { return 1; }

// Stage 25's TAIMATSU has no hiding test: both players are lit, with the
// templates' diffuse scale 100.
TEST_F(Stage25FireTest, TaimatsuLightsBothPlayersAlways) {
    FireStage26HiddenQuery = &EveryoneHidden;
    Task* light = Load(&LoadObjectTaimatsuStage25, {0, 0, 0}, {150.0f, 0.0f, 1.0f});
    ASSERT_NE(light, nullptr);
    MakePlayer(1);
    PlayerAt({0.0f, 0.0f, 40.0f}, 0);
    PlayerAt({30.0f, 0.0f, 0.0f}, 1);
    for (int f = 0; f < 3; ++f) {
        ExecTaskLevel(1);
        light->exec(light);
        EXPECT_EQ(Lights()->count[0], 1);
        EXPECT_EQ(Lights()->count[1], 1);
    }
    for (int c = 0; c < kFireColours; ++c) EXPECT_FLOAT_EQ(FireTaimatsuLight(FireStage::Stage25, c).diffuse, 100.0f);
    // Stage 26's copy asks the query and lights nobody.
    Task* hidden = Load(&LoadObjectTaimatsu, {0, 0, 0}, {150.0f, 0.0f, 1.0f});
    ExecTaskLevel(1);
    hidden->exec(hidden);
    EXPECT_EQ(Lights()->count[0], 0);
    EXPECT_EQ(Lights()->count[1], 0);
}

// ---- By pixels

class Stage25FireDrawTest : public firetest::FireDrawScene {
protected:
    std::unique_ptr<stagetest::ColourQuadNode> quads_[3] = {
        std::make_unique<stagetest::ColourQuadNode>(-0.4f, 0.4f, 0.0f, 0.6f, 0x20, 0x20, 0xE0),
        std::make_unique<stagetest::ColourQuadNode>(-0.4f, 0.4f, 0.0f, 0.6f, 0x20, 0xE0, 0x20),
        std::make_unique<stagetest::ColourQuadNode>(-0.4f, 0.4f, 0.0f, 0.6f, 0xE0, 0x20, 0x20)};
};

// Scale z -1.0 and 4.0 give the green body on stage 25 too; the TORCH's head
// is a mesh model there.
TEST_F(Stage25FireDrawTest, TheBodyShowsTheColourOfScaleZ) {
    for (int c = 0; c < kFireColours; ++c) {
        FireDataOverride[int(FireStage::Stage25)][int(FireDataOf(FireData::FirePotBody, c))] = &quads_[c]->node;
        FireDataOverride[int(FireStage::Stage25)][int(FireDataOf(FireData::TorchHead, c))] = &quads_[c]->node;
    }
    const uint32_t green = 0x20E020u, red = 0xE02020u;
    for (TaskCallback load : {&LoadObjectFirePotStage25, &LoadObjectTorchStage25})
        for (float z : {-1.0f, 4.0f, 2.5f}) {
            Task* t = Loaded(load, {0, -0.3f, 0}, {0, 0, z});
            ASSERT_NE(t, nullptr);
            const uint32_t want = z == 2.5f ? red : green;
            EXPECT_TRUE(modeltest::Near(At(Draw(t->display, t), 0.0f, 0.0f), want, 24)) << z;
            FreeTask(t);
            SweepDeferredFree(1);
        }
}

// Stage 25's TORCH2 flame, turned to the camera: loaded at frame 15 it shows
// frame 0 after its first exec.
TEST_F(Stage25FireDrawTest, TheWallTorchFlameWrapsToFrameZero) {
    firetest::FlameSquare flame(0.3f);
    for (int c = 0; c < kFireColours; ++c)
        FireDataOverride[int(FireStage::Stage25)][int(FireDataOf(FireData::Torch2Flame, c))] = &flame.node;
    const uint32_t seed = firetest::SeedForFrame(15);
    ASSERT_NE(seed, 0u);
    crt::srand(seed);
    // The flame stands at (0, 6.8318, 5.1163) from the holder: the holder
    // placed so that the flame is at the view's centre.
    Task* t = Loaded(&LoadObjectTorch2Stage25, {0, -6.8318f - 0.3f, -5.1163f}, {0, 0, 0});
    ASSERT_NE(t, nullptr);
    EXPECT_TRUE(modeltest::Near(At(Draw(t->display3, t), 0.0f, 0.0f), firetest::kOtherFrameColour, 24));
    t->exec(t);
    EXPECT_TRUE(modeltest::Near(At(Draw(t->display3, t), 0.0f, 0.0f), firetest::kFrameZeroColour, 24));
}

}  // namespace
