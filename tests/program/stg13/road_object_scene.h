// The scene of the road objects' logic tests (the hammers, the shaking
// lanes): the game allocator, no task left from an earlier test, no players
// (the test's own stand in), the land's buffers, the sample game folder and
// the sound layer with an effect table of eight rows (ids 0-7: cues 0-7 of
// cue-sheet slot 5, priority 10) and the listener at the origin; placement
// slots that outlive the test body. Each test's tear-down closes the scene
// in its own order from the pieces below and then checks that it holds no
// more game blocks than before.
#pragma once
#include <gtest/gtest.h>

#include <cstddef>
#include <list>

#include "port/vx_math.h"
#include "src/kernel/memory.h"
#include "src/kernel/task.h"
#include "src/land/land.h"
#include "src/object/set.h"
#include "src/player/player.h"
#include "src/sound/sound.h"
#include "support/game_dir.h"

namespace roadobjecttest {

class RoadObjectScene : public ::testing::Test {
protected:
    void SetUp() override {
        InstallAllocatorTable();
        FreeAllTasks();
        SweepDeferredFree(1);
        baseHeld_ = GameBlocksHeld();
        for (int p = 0; p < 2; ++p) {
            savedObjects_[p] = PlayerObjectWorks[p];
            PlayerObjectWorks[p] = nullptr;
        }
        LandInitBuffers();
        EnterSampleGameDir();
        InitSound();
        SoundEffectTables[0] = &kTable;
        SoundListeners[0] = VxVector{0, 0, 0};
    }
    // The sound layer closed (every effect stopped, the table taken back) and
    // every task freed.
    static void CloseSoundAndTasks() {
        StopAllSoundEffects();
        SoundEffectTables[0] = nullptr;
        ExitSound();
        FreeAllTasks();
    }
    // The players as they were before the test.
    void RestorePlayers() {
        for (int p = 0; p < 2; ++p) PlayerObjectWorks[p] = savedObjects_[p];
    }
    // The test holds no more game blocks than before it.
    void ExpectNoBlocksLeft() const { EXPECT_EQ(GameBlocksHeld(), baseHeld_); }

    // A placement slot that outlives the test body: objects' destructors still
    // write to their slots when the tear-down frees the tasks.
    SetObjectSlot& NewSlot() { return slots_.emplace_back(); }

    static constexpr SeEntry kRows[8] = {{5, 10, 0, 0, 0, 0}, {5, 10, 0, 0, 1, 0}, {5, 10, 0, 0, 2, 0},
                                         {5, 10, 0, 0, 3, 0}, {5, 10, 0, 0, 4, 0}, {5, 10, 0, 0, 5, 0},
                                         {5, 10, 0, 0, 6, 0}, {5, 10, 0, 0, 7, 0}};
    static constexpr SeTable kTable{8, kRows};

    size_t baseHeld_ = 0;
    ObjectWork* savedObjects_[2]{};
    std::list<SetObjectSlot> slots_;
};

}  // namespace roadobjecttest
