// Stage 59 ("STG25   " too), the two-player variant of stage 25: stage 25's
// module (src/stg25/stg25.h) with its own land "objLandTable0059" and land
// texture list "texlist_landtx59", its own lights (both scales 0.75 and 0.3)
// and "stg59_light.bin" without the override copy, two footstep children on
// "BgExec" (players 0 and 1), its own displays and fog record, and its own
// object list: stage 25's rows with MOUTH (63) and DOOR LIGHT (81) at flags 0
// and the default range, and RING in row 94.
#pragma once
#include <cstdint>

#include "src/kernel/mode.h"

struct ObjectList;
struct StageFrame;
struct StageLight;
struct HuntHintRow;

extern ModeDescriptor Stg59Mode;
void SelectStage59Mode();
void InitStage59();
void FreeStage59();
const ObjectList* Stage59ObjectList();
const StageFrame& Stage59Frame();
extern const StageLight kStage59DefaultLights[2];
// Stage 59's own hint table: the same rows as stage 25's.
extern const HuntHintRow Stage59HintTable[];
