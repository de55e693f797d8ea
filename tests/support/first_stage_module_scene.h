// The sample-tree scene of the module tests of the first stages (the frame's
// FirstStages order; later stages' module tests take the scene too): the
// step log cleared, the game's debug output caught into
// `stagetest::DebugLines` and the common object hooks emptied around each
// test, the play flags a test sets put back after it; the names the frame
// says its steps under, and the checks every such module test makes.
#pragma once
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/win_debug.h"
#include "port/qtx_datadll.h"
#include "port/vx_view.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/mode.h"
#include "src/kernel/sequence.h"
#include "src/object/objects.h"
#include "src/stagecommon/stage_skeleton.h"
#include "tests/support/debug_lines.h"
#include "tests/support/sample_scene.h"
#include "tests/support/stage_exit.h"
#include "tools/fixture/pe_writer.h"
#include "tools/fixture/stage_files_writer.h"

namespace stagetest {

// The frame's names of the init's steps 1 to 18 (index 0 unused; no
// two-player music starter) and of the free's steps 1 to 10.
inline const char* const kFirstStagesInitSteps[19] = {
    "",      "Land",        "Texture lists", "Placement",     "Cameras",      "Particles", "Lights",        "Music",
    "Paths", "Background",  "Death zones",   "Stage motions", "Object hooks", "Fog",       "Object lights", "Messages",
    "Smoke", "Stage hooks", "Sound bank",
};
inline const char* const kFirstStagesFreeSteps[10] = {
    "Hint-box texts", "Messages",  "Fog",  "Object hooks", "Particles",
    "Texture lists",  "Placement", "Land", "Players",      "Stage motions",
};

// The step log holds "<kind> <first>" to "<kind> <last>" in order, and the
// debug output said each step n as "<n> <names[n - first]>" after
// "<logName> <kind>: " (kind "init" or "free").
inline void ExpectStepLinesInOrder(const char* logName, const char* kind, const char* const* names, int first,
                                   int last) {
    std::vector<std::string> wantLog, wantLines;
    for (int n = first; n <= last; ++n) {
        wantLog.push_back(std::string(kind) + " " + std::to_string(n));
        wantLines.push_back(std::to_string(n) + " " + names[n - first]);
    }
    EXPECT_EQ(StageStepLog(), wantLog);
    EXPECT_EQ(DebugLinesAfter(std::string(logName) + " " + kind + ": "), wantLines);
}

// The step log holds "init 1" to "init 18" (or "free <firstFree>" to
// "free 10": a stage without hint-box texts starts at 2) in order, and the
// debug output said each under its name after "<logName> init: "
// ("... free: ").
inline void ExpectStepsSaidInOrder(const char* logName, bool init, int firstFree = 1) {
    if (init) ExpectStepLinesInOrder(logName, "init", kFirstStagesInitSteps + 1, 1, 18);
    else ExpectStepLinesInOrder(logName, "free", kFirstStagesFreeSteps + (firstFree - 1), firstFree, 10);
}

// Each "... stands in" line of the debug output said once (and, when
// `someSaid`, at least one said).
inline void ExpectPlainShapesSaidOnce(bool someSaid) {
    std::map<std::string, int> plain;
    for (const std::string& line : DebugLines)
        if (line.find("stands in") != std::string::npos) ++plain[line];
    if (someSaid) {
        EXPECT_FALSE(plain.empty());
    }
    for (const auto& [line, times] : plain) EXPECT_EQ(times, 1) << line;
}

class FirstStageModuleScene : public sampletest::SampleTreeScene {
protected:
    void SetUp() override {
        SampleTreeScene::SetUp();
        if (HasFatalFailure()) return;
        StageStepLog().clear();
        DebugLines.clear();
        win::SetDebugOutputSink(&CaptureDebugLine, nullptr);
        for (CommonObjectHook& hook : CommonObjectHooks) hook = nullptr;
    }
    void TearDown() override {
        win::SetDebugOutputSink(nullptr, nullptr);
        for (CommonObjectHook& hook : CommonObjectHooks) hook = nullptr;
        TwoPlayerMode = 0;
        DemoMode = 0;
        MissionNumber = 0;
        SequenceState = 0;
        CurrentViewportIndex = 0;
        SampleTreeScene::TearDown();
    }

    static void EndStage() {
        LeaveStage();
        TwoPlayerMode = 0;
    }
    // The message system's own tables, which a stage's messages need.
    void WriteMessageSystemTables() {
        const std::vector<std::optional<std::string>> common = {std::string("common")};
        for (const char* folder : {"Message", "MessageK"})
            for (char letter : std::string("jefsgi"))
                tree_->Write(std::string("resource/gd_PC/") + folder + "/mhsys" + letter + ".prs",
                             fixture::MessageTableFile(common));
    }
    // The tree's data module written again from one stage's writer alone:
    // `write(builder, folder, nullptr, leave)` as the fixture's stage writers
    // take it (call it in ASSERT_NO_FATAL_FAILURE).
    template <class Writer, class Leave>
    void RewriteDataModuleWith(Writer write, const Leave& leave) {
        fixture::PeDataModuleBuilder b;
        b.Export("sample_tree_version", b.AddWords({1}));
        ASSERT_TRUE(write(b, tree_->Root() + "/resource/gd_PC", nullptr, leave));
        ReleaseDataModule();
        tree_->Write("resource/gd_PC/DLL/Win32/Data_DLL.dll", b.Build());
        ASSERT_EQ(LoadDataModule(), 1);
    }
    // With the data module written again by `write` without what `leave`
    // leaves out (so `symbol` is not in it), stage `stage`'s mode `modeName`
    // is refused: no mode row, no step run, and "<modeName>: <symbol> is not
    // in the data module: the stage is refused" said once.
    template <class Writer, class Leave>
    void ExpectModeRefusedWithout(Writer write, const Leave& leave, int16_t stage, const char* modeName,
                                  const char* symbol) {
        ASSERT_NO_FATAL_FAILURE(RewriteDataModuleWith(write, leave));
        ASSERT_EQ(QTX_GetDataDllSymbol(symbol), nullptr);
        StageStepLog().clear();
        DebugLines.clear();
        CurrentStage = stage;
        EXPECT_FALSE(LoadModeByName(modeName, 0));
        EXPECT_EQ(CurrentModeRow, nullptr);
        EXPECT_TRUE(StageStepLog().empty());
        EXPECT_EQ(Said(std::string(modeName) + ": " + symbol + " is not in the data module: the stage is refused\n"),
                  1);
    }
};

}  // namespace stagetest
