// The desert compound's own object loads, shared by the stages built on the
// compound's objects: asked before the common names (other stages' "TSUBO",
// "WALL", "BLOCK", "PILLAR" and "KAITEN" are other objects).
#pragma once
#include <cstdint>

struct StageObjectLoad;
class StageDataFinds;

namespace desert {

extern const StageObjectLoad kCompoundObjectLoads[];
extern const int32_t kCompoundObjectLoadCount;

// The compound's seven tinted models, under the compound's names: the items
// 0 to 6 of a stage's finds made with these names.
constexpr int32_t kCompoundTintCount = 7;
extern const char* const kCompoundTintNames[kCompoundTintCount];
// Tints the finds' chunk models of those items (TintStageModels); a missing
// one is left out.
void TintCompoundModels(StageDataFinds& finds);

}  // namespace desert
