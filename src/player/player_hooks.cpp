// The player's table of calls into the folders above it. It starts empty: the
// root of src/ fills it when the program starts (src/game_tables.cpp).
#include "src/player/player_hooks.h"

PlayerHooks PlayerCalls = {};
