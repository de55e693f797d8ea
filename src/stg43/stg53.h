// Stage 53 ("STG53   "): the two-player battle on stage 43's geometry. Its
// module runs the later stages' frame with: the music starter "BgmStart"
// first (the shared exec at the countdown's phase 0, step 14); the land
// "objLandTable0053" with its sorted queue of 128 and point lights by
// height; the object table {"objtex_stg43", "objtex_stg53", "efftex_common",
// "objtex_common"} over its first model list (the sky's lists, then the
// land's list "texlist_landtx53" as its last entry), then the background
// table {"bgtex53", the "objtex_stg53" list}; the 78-row object list ("MINIMAL", "E GLOMM" and "E PATH"
// only keep to their range; "ITEMBOXBAL GEN" added); "stg43_light.bin"; no
// music at init; "BgExec" without UV work; motion 86; the fog task with
// "stg53_fog.bin"; the object-light manager; "mh0053"; bank "se_ac_cw.mlt".
// Its displays draw stage 53's sky (haze dome, star field, planet B, planet
// A) and skip the viewport as the frame's display pass does.
#pragma once
#include <cstdint>

#include "src/kernel/mode.h"
#include "src/kernel/task.h"

struct StageFrame;

extern ModeDescriptor Stage53Mode;
void Stg53Select();
void InitStage53();
void FreeStage53();
int32_t Stage53Exec();
const StageFrame& Stage53Frame();
// The countdown's phase and step at which the battle music starts.
constexpr int32_t kStage53MusicPhase = 0, kStage53MusicStep = 14;

namespace stg53 {
void BgExec(Task* task);
}  // namespace stg53
void Stage53BgDisplay(Task* task);
void DrawStage53Sky();
