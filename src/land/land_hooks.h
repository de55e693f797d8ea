// The calls the land code (the collision system, the land's active lists and
// the stage paths) makes into the folders above it. The land stands below the
// players and includes none of their headers: it calls through this table,
// which the top of the game fills (src/world_hooks.cpp, where every folder is in
// sight). An empty slot does what the game would do without that part: no task
// is a player's, no path task watches the players.
// A test may put its own functions into a slot and restore it afterwards.
#pragma once
#include <cstdint>

#include "port/vx_math.h"
#include "src/kernel/task.h"

struct LandHooks {
    // ---- The players (src/player/player.h). The slots are filled together: a
    // player number from playerOfTask means the others answer for it.
    // Player 0's or 1's object work, or null.
    ObjectWork* (*playerObject)(int32_t player);
    // The number of the player whose task this is (a player with its record),
    // else -1.
    int32_t (*playerOfTask)(const Task* task);
    // The player's position of the frame before (its history entry one back),
    // written to out; out is left as it is while no history exists.
    void (*previousPlayerPosition)(int32_t player, VxVector* out);
    // Writes the newest entry of the player's position history.
    void (*rewritePlayerPosition)(int32_t player, const VxVector* position);
    // The player's speed in its own frame.
    VxVector (*playerLocalSpeed)(int32_t player);
    // The push the collision pass leaves for the player's next move.
    VxVector* (*playerPush)(int32_t player);

    // ---- The path tasks that watch the players (src/player/player_path.h):
    // the routines the stage-data table's path controls name.
    TaskCallback railPathInit;
    TaskCallback railPathInitInverted;
    TaskCallback pathTrigger;
    TaskCallback pathTriggerAction1;
    TaskCallback flowPath;
};

extern LandHooks LandCalls;
