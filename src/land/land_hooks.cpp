// The land's table of calls into the folders above it. It starts empty: the
// root of src/ fills it when the program starts (src/game_tables.cpp).
#include "src/land/land_hooks.h"

LandHooks LandCalls = {};
