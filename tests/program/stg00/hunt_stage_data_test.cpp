// The hunt stage's piece paths and piece look taken from the stage data: the
// sample tree's stage 0 records, a tree without them, and records that do not
// lie inside the data module.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/win_debug.h"
#include "port/vx_texlist.h"
#include "src/kernel/memory.h"
#include "src/kernel/mode.h"
#include "src/object/o_gemstone.h"
#include "src/stg00/stg00.h"
#include "src/kernel/task.h"
#include "tests/support/land_scene.h"
#include "tools/fixture/pe_writer.h"
#include "tools/fixture/sample_hunt.h"

namespace {

void Collect(const char* text, void* context) { static_cast<std::vector<std::string>*>(context)->push_back(text); }

int Lines(const std::vector<std::string>& lines, const std::string& text) {
    int n = 0;
    for (const std::string& l : lines) n += l == text;
    return n;
}

uint32_t FloatWord(float f) {
    uint32_t w;
    std::memcpy(&w, &f, sizeof w);
    return w;
}

// A word that is no loaded address: it lies outside any module image here.
constexpr uint32_t kOutside = 0x7FFF0000u;

class HuntStageDataTest : public landtest::LandTestBase {
protected:
    void SetUp() override {
        LandTestBase::SetUp();
        ReleaseHuntStageData();
        held_ = GameBlocksHeld();
        win::SetDebugOutputSink(&Collect, &said_);
    }
    void TearDown() override {
        ReleaseHuntStageData();
        win::SetDebugOutputSink(nullptr, nullptr);
        FreeAllTasks();
        SweepDeferredFree(1);  // freed blocks leave at the sweep
        EXPECT_EQ(GameBlocksHeld(), held_);
        LandTestBase::TearDown();
    }
    void Load(const fixture::PeDataModuleBuilder& b) {
        tree_.Write("resource/gd_PC/DLL/Win32/Data_DLL.dll", b.Build());
        ASSERT_EQ(LoadDataModule(), 1);
    }
    static void ExpectDefaultLook() {
        EXPECT_EQ(HuntPieceLooks.spinStep, 0x300);
        EXPECT_EQ(HuntPieceLooks.bobStep, 0);
        EXPECT_EQ(HuntPieceLooks.bobHeight, 0.0f);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(HuntPieceLooks.models[i], nullptr);
            EXPECT_EQ(HuntPieceLooks.glowModels[i], nullptr);
            EXPECT_EQ(HuntPieceLooks.texlists[i], nullptr);
        }
    }
    size_t held_ = 0;
    std::vector<std::string> said_;
};

TEST_F(HuntStageDataTest, TheSampleStageZeroRecordsGiveThePathsAndTheLook) {
    fixture::PeDataModuleBuilder b;
    fixture::WriteSampleHuntStageData(b);
    ASSERT_TRUE(fixture::WriteSampleHunt(tree_.Root() + "/resource/gd_PC"));
    Load(b);
    LoadHuntStageData(0);
    ASSERT_NE(HuntPiecePaths, nullptr);
    ASSERT_EQ(HuntPiecePaths->count, 2);
    const HuntPiecePath& square = HuntPiecePaths->paths[0];
    EXPECT_EQ(square.kind, 0);
    ASSERT_EQ(square.count, fixture::kSampleHuntSquarePoints);
    for (int i = 0; i < fixture::kSampleHuntSquarePoints; ++i) {
        EXPECT_EQ(square.points[i].x, fixture::kSampleHuntSquare[i][0]) << i;
        EXPECT_EQ(square.points[i].y, fixture::kSampleHuntSquare[i][1]) << i;
        EXPECT_EQ(square.points[i].z, fixture::kSampleHuntSquare[i][2]) << i;
    }
    EXPECT_EQ(HuntPiecePaths->paths[1].kind, 1);
    EXPECT_EQ(HuntPiecePaths->paths[1].count, 2);
    EXPECT_EQ(HuntPiecePaths->paths[1].points[1].x, 10.0f);
    // The look: the Part's hunt-stage spin and bob step, the sample's bob
    // height, the common model everywhere and look 0 textured from the hunt
    // archive (its 26 textures).
    EXPECT_EQ(HuntPieceLooks.spinStep, 0xC0);
    EXPECT_EQ(HuntPieceLooks.bobStep, 0x180);
    EXPECT_EQ(HuntPieceLooks.bobHeight, 1.5f);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(HuntPieceLooks.models[i], nullptr) << i;
        EXPECT_EQ(HuntPieceLooks.glowModels[i], nullptr) << i;
    }
    ASSERT_NE(HuntPieceLooks.texlists[0], nullptr);
    EXPECT_EQ(HuntPieceLooks.texlists[0]->count, uint32_t(fixture::kHuntTextureCount));
    EXPECT_EQ(HuntPieceLooks.texlists[1], nullptr);
    EXPECT_EQ(HuntPieceLooks.texlists[2], nullptr);
    EXPECT_TRUE(said_.empty());
    // The stage's free: the defaults again, the list's block returned (checked
    // at the end of the test).
    ReleaseHuntStageData();
    EXPECT_EQ(HuntPiecePaths, nullptr);
    ExpectDefaultLook();
}

TEST_F(HuntStageDataTest, StageZeroInitTakesThemAndItsFreeGivesThemBack) {
    fixture::PeDataModuleBuilder b;
    fixture::WriteSampleHuntStageData(b);
    Load(b);
    Stg00Prolog();
    CurrentMode->init();
    ASSERT_NE(HuntPiecePaths, nullptr);
    EXPECT_EQ(HuntPiecePaths->count, 2);
    EXPECT_EQ(HuntPieceLooks.spinStep, 0xC0);
    // No hunt archive in this tree: the look runs untextured and says so once.
    EXPECT_EQ(HuntPieceLooks.texlists[0], nullptr);
    EXPECT_EQ(Lines(said_, "hunt: texture pack KGAMETEX is missing\n"), 1);
    CurrentMode->free();
    EXPECT_EQ(HuntPiecePaths, nullptr);
    ExpectDefaultLook();
    FreeAllTasks();
    SweepDeferredFree(1);
}

TEST_F(HuntStageDataTest, WithoutTheRecordsTheStageRunsOnTheDefaultsAndSaysSoOnce) {
    fixture::PeDataModuleBuilder b;
    b.Export("other", b.AddWords({0}));
    Load(b);
    LoadHuntStageData(7);
    LoadHuntStageData(7);
    EXPECT_EQ(HuntPiecePaths, nullptr);
    ExpectDefaultLook();
    EXPECT_EQ(Lines(said_, "stage data korvaleHuntPiecePaths0007 is not in the data module\n"), 1);
    EXPECT_EQ(Lines(said_, "stage data korvaleHuntPieceLook0007 is not in the data module\n"), 1);
}

TEST_F(HuntStageDataTest, PathTablesReachingOutsideTheModuleAreRefusedAsAWhole) {
    fixture::PeDataModuleBuilder b;
    const uint32_t point = b.AddWords({FloatWord(1.0f), FloatWord(2.0f), FloatWord(3.0f)});
    auto table = [&b](int stage, uint32_t count, uint32_t rows) {
        const uint32_t t = b.AddWords({count, 0});
        b.SetPointer(t + 4, rows);
        b.Export("korvaleHuntPiecePaths000" + std::to_string(stage), t);
        return t;
    };
    // 1: the rows pointer is no address in the module.
    const uint32_t t1 = b.AddWords({2, kOutside});
    b.Export("korvaleHuntPiecePaths0001", t1);
    // 2: a count far above the table's capacity.
    const uint32_t rows2 = b.AddWords({1u << 16, 0});
    b.SetPointer(rows2 + 4, point);
    table(2, 0x7FFFFFFFu, rows2);
    // 3: a followable path of 30,000 points where one lies.
    const uint32_t rows3 = b.AddWords({30000u << 16, 0});
    b.SetPointer(rows3 + 4, point);
    table(3, 1, rows3);
    // 4: a path without points (count -1) keeps its stray pointer unread: the
    // table is taken, and the path is never followed.
    const uint32_t rows4 = b.AddWords({0xFFFFu << 16, kOutside, 1u << 16, 0});
    b.SetPointer(rows4 + 12, point);
    table(4, 2, rows4);
    Load(b);
    for (int stage = 1; stage <= 3; ++stage) {
        SCOPED_TRACE(stage);
        LoadHuntStageData(stage);
        EXPECT_EQ(HuntPiecePaths, nullptr);
        LoadHuntStageData(stage);
        const std::string line =
            "stage data korvaleHuntPiecePaths000" + std::to_string(stage) + " does not fit the data module\n";
        EXPECT_EQ(Lines(said_, line), 1);
    }
    LoadHuntStageData(4);
    ASSERT_NE(HuntPiecePaths, nullptr);
    EXPECT_EQ(HuntPiecePaths->count, 2);
    EXPECT_EQ(HuntPiecePaths->paths[1].points[0].z, 3.0f);
}

TEST_F(HuntStageDataTest, ALookWithStrayEntriesKeepsThoseLooksDefaultAndTakesTheRest) {
    fixture::PeDataModuleBuilder b;
    // Look 0's model and look 1's glow point nowhere, look 2 names a texture
    // pack outside the module: all three stay as the defaults; spin and bob
    // are taken.
    const uint32_t look = b.AddWords({kOutside, 0, 0, 0, kOutside, 0, 0, 0, kOutside, 0x40, FloatWord(2.5f), 0x100});
    b.Export("korvaleHuntPieceLook0009", look);
    Load(b);
    LoadHuntStageData(9);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(HuntPieceLooks.models[i], nullptr) << i;
        EXPECT_EQ(HuntPieceLooks.glowModels[i], nullptr) << i;
        EXPECT_EQ(HuntPieceLooks.texlists[i], nullptr) << i;
    }
    EXPECT_EQ(HuntPieceLooks.spinStep, 0x40);
    EXPECT_EQ(HuntPieceLooks.bobHeight, 2.5f);
    EXPECT_EQ(HuntPieceLooks.bobStep, 0x100);
    EXPECT_EQ(Lines(said_, "stage data korvaleHuntPieceLook0009 holds a model that is not sound\n"), 1);
    EXPECT_EQ(Lines(said_, "stage data korvaleHuntPieceLook0009 names a texture pack outside the data module\n"), 1);
}

}  // namespace
