// The frame an object test steps its objects in: an empty task list, both
// players' records set aside (the test makes its own), the frame counter at a
// chosen frame and the world unfrozen. `End` puts the players and the frame
// counter back and checks that every game block the test took came back.
#pragma once
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>

#include "src/kernel/main_gc.h"
#include "src/kernel/memory.h"
#include "src/kernel/task.h"
#include "src/kernel/world_freeze.h"
#include "support/player_slots.h"

namespace sampletest {

class ObjectStepFrame {
public:
    void Begin(uint32_t frame) {
        InstallAllocatorTable();
        FreeAllTasks();
        SweepDeferredFree(1);
        baseHeld_ = GameBlocksHeld();
        players_.Take(false, false, false);
        savedFrame_ = GlobalFrameCounter;
        GlobalFrameCounter = frame;
        WorldFreeze = 0;
    }
    // After the test has freed its tasks.
    void End() {
        players_.Restore();
        WorldFreeze = 0;
        GlobalFrameCounter = savedFrame_;
        SweepDeferredFree(1);
        EXPECT_EQ(GameBlocksHeld(), baseHeld_);
    }

private:
    PlayerSlotsAside players_;
    size_t baseHeld_ = 0;
    uint32_t savedFrame_ = 0;
};

}  // namespace sampletest
