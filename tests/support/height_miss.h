// The height miss of a stage's exec, as the stage-module tests check it: a
// player below the stage's fall height misses (a miss task under the
// death-zone watcher); at the height he does not; nor when he already misses,
// nor while a miss runs.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "src/kernel/task.h"
#include "src/player/player.h"
#include "src/player/player_flags.h"
#include "src/player/player_miss.h"
#include "tests/support/level_tasks.h"

namespace stagetest {

// Player 0 stood at `edge` (no miss) and at `below` (under the fall height):
// already missing (no miss), with a miss of the test's own running (no other),
// and plain (one miss). `exec` is the stage's exec, run `steps` times a case
// with the watcher's children checked after each run (a later run while that
// miss runs starts no other). The last case's miss is left running. Call
// after some frames of play, in ASSERT_NO_FATAL_FAILURE.
inline void ExpectHeightMissCases(float edge, float below, int32_t (*exec)(), int steps = 1) {
    ASSERT_NE(CurrentDeathZoneTask, nullptr);
    ObjectWork* hero = PlayerObjectWorks[0];
    PlayerWork* work = PlayerWorks[0];
    ASSERT_NE(hero, nullptr);
    ASSERT_NE(work, nullptr);
    ASSERT_EQ(ChildCount(CurrentDeathZoneTask), 0);
    struct Case {
        float y;
        bool missing;
        bool missRunning;
        int children;  // besides a running miss
    } const cases[] = {
        {edge, false, false, 0},
        {below, true, false, 0},
        {below, false, true, 0},
        {below, false, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.y) + (c.missing ? " missing" : "") + (c.missRunning ? " running" : ""));
        hero->pos.y = c.y;
        const uint16_t status = work->status;
        if (c.missing) work->status = uint16_t(work->status | kPlayerStatusMissed);
        Task* running = c.missRunning ? CreateChildTask(0, &EmptyFunction, CurrentDeathZoneTask) : nullptr;
        for (int step = 0; step < steps; ++step) {
            exec();
            EXPECT_EQ(ChildCount(CurrentDeathZoneTask), c.children + (running != nullptr ? 1 : 0)) << step;
        }
        if (running != nullptr) {
            FreeTask(running);
            SweepDeferredFree(1);
        }
        work->status = status;
    }
}

}  // namespace stagetest
