// The base of tests that drive a kindergarten room: the allocator and the
// object kernel's hooks in place, no tasks, no input and no demo, the text in
// language 1, the menu effects countable on the sound layer's channels
// (menu_effect_rows.h) and the rooms' shared record cleared; all undone after.
#pragma once
#include <gtest/gtest.h>

#include "src/kernel/game_flow.h"
#include "src/kernel/memory.h"
#include "src/kernel/task.h"
#include "src/player/player_input.h"
#include "src/pomu/stg_kinder/kinder_master.h"
#include "tests/support/menu_effect_rows.h"
#include "tests/support/object_kernel_hooks.h"

namespace soundtest {

class KinderRoomTest : public ::testing::Test {
protected:
    void SetUp() override {
        InstallAllocatorTable();
        hooks_.Install();
        FreeAllTasks();
        ResetPlayerInput();
        DemoMode = 0;
        TextLanguage = 1;
        sound_.Start();
        KinderGlobals = KinderGlobalsRecord{};
    }
    void TearDown() override {
        FreeAllTasks();
        sound_.Stop();
        SweepDeferredFree(1);
        hooks_.Restore();
        KinderGlobals = KinderGlobalsRecord{};
        ResetPlayerInput();
    }
    sampletest::ObjectKernelHooks hooks_;
    MenuEffectRows sound_;
};

}  // namespace soundtest
