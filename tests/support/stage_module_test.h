// The land scene of the stage-module tests with the game's debug output
// caught into `stagetest::DebugLines` (cleared for each test) while a test runs.
#pragma once
#include <gtest/gtest.h>

#include <cstddef>
#include <string>

#include "platform/win_debug.h"
#include "src/kernel/memory.h"
#include "src/kernel/mode.h"
#include "tests/support/debug_lines.h"
#include "tests/support/land_scene.h"

namespace stagetest {

// A stage module's opening: the mode-table row `row` selects `mode` as the
// front end's "mode:" scripts do; the mode is named `name` (eight characters,
// blank padded) and is a play mode; then its init runs. `heldBefore`, when
// given, gets the game blocks held just before the init. A missing row or a
// wrong mode fails fatally (call it in ASSERT_NO_FATAL_FAILURE).
inline void SelectModeRowAndInit(const char* row, const ModeDescriptor& mode, const char* name,
                                 size_t* heldBefore = nullptr) {
    const ModeTableRow* r = ::FindModeRow(row);
    ASSERT_NE(r, nullptr) << row;
    CurrentMode = nullptr;
    r->prolog();
    ASSERT_EQ(CurrentMode, &mode);
    EXPECT_EQ(std::string(mode.name, 8), name);
    EXPECT_EQ(mode.kind, ModeKindPlay);
    if (heldBefore != nullptr) *heldBefore = GameBlocksHeld();
    CurrentMode->init();
}

class StageModuleTest : public landtest::LandTestBase {
protected:
    void SetUp() override {
        LandTestBase::SetUp();
        DebugLines.clear();
        win::SetDebugOutputSink(&CaptureDebugLine, nullptr);
    }
    void TearDown() override {
        win::SetDebugOutputSink(nullptr, nullptr);
        LandTestBase::TearDown();
    }
};

}  // namespace stagetest
