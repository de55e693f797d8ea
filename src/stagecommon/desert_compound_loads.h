// The desert compound's own object loads, shared by the stages built on the
// compound's objects: asked before the common names (other stages' "TSUBO",
// "WALL", "BLOCK", "PILLAR" and "KAITEN" are other objects).
#pragma once
#include <cstdint>

struct StageObjectLoad;

namespace desert {

extern const StageObjectLoad kCompoundObjectLoads[];
extern const int32_t kCompoundObjectLoadCount;

}  // namespace desert
