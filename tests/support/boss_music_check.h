// A boss arena's music: the arena's init names its track; with a mini event
// pending for the hero (stage 19 has one for character 0) the track is only
// stored, without it the start delay is armed. `init` and `release` are the
// arena's init and free; the track is checked by name.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "src/frontend/story.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/task.h"
#include "src/player/player.h"
#include "src/sound/adx.h"
#include "src/sound/sound.h"

namespace bossmusic {

inline void ExpectTrackOnlyStoredWithAMiniEvent(void (*init)(), void (*release)(), const std::string& track) {
    SoundOffFlag = 0;
    BgmEnabled = 1;
    for (bool pending : {false, true}) {
        SCOPED_TRACE(pending);
        CreateAdxTask();
        ASSERT_NE(GetAdxTaskWork(), nullptr);
        GetAdxTaskWork()->startDelay = 0;
        SetBgm("");
        StoryNumber = pending ? 1 : 0;
        MiniEventPending = pending ? 1 : 0;
        CurrentStage = 19;
        ObjectWork hero{};
        ObjectWork* saved = PlayerObjectWorks[0];
        PlayerObjectWorks[0] = &hero;
        ASSERT_EQ(IsMiniEventPending(), pending ? 1 : 0);
        init();
        EXPECT_EQ(CurrentBgmName(), track);
        ASSERT_NE(GetAdxTaskWork(), nullptr);
        EXPECT_EQ(GetAdxTaskWork()->startDelay, pending ? 0 : kBgmStartDelay);
        release();
        PlayerObjectWorks[0] = saved;
        FreeAllTasks();
        SweepDeferredFree(1);
    }
}

}  // namespace bossmusic
