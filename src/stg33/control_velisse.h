// The stage-33 duel's control task "ControlVelisse" (level 0): it drives the
// rival in player slot 1 through player 1's control input, keeps both fighters
// in the arena, blows the updraft, shows the rival's title and gauge and
// places the duel camera.
#pragma once
#include "src/task.h"

// Made by the stage init once player 1 (the rival) exists; null when no task
// can be had.
Task* CreateControlVelisse();
