// The land scene of the stage-module tests with the game's debug output
// caught into `stagetest::DebugLines` (cleared for each test) while a test runs.
#pragma once
#include "platform/win_debug.h"
#include "tests/support/debug_lines.h"
#include "tests/support/land_scene.h"

namespace stagetest {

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
