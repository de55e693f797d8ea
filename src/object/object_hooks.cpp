// The common objects' table of calls into the folders above it. It starts
// empty: the root of src/ fills it when the program starts (src/game_tables.cpp).
#include "src/object/object_hooks.h"

ObjectHooks ObjectCalls = {};
