// Stage 50 ("STG50   "): stage 44's two-player battle on its own land, with
// the same music, bank and background textures (stg44.h says what the two
// share). Its land goes to the land manager's point-light form with its own
// depth-sort queue of 128; its lights, hint texts, messages, hint boxes and
// fog files are its own ("stg50_..."); it registers no stage motions; its
// mover manager makes lorry A only; its background animates
// "uvcinfo_stg50" and its one display pass draws the sky.
#pragma once
#include <cstdint>

#include "src/kernel/mode.h"
#include "src/stg44/stg44.h"

extern ModeDescriptor Stg50Mode;
void Stg50Select();
void InitStage50();
void FreeStage50();
int32_t Stage50Exec();

constexpr int kStg50ObjectRows = 93;
constexpr int32_t kStg50SortQueue = 128;

extern const SpaceHuntStage kStg50Values;
const ObjectList* Stg50ObjectList();
const StageFrame& Stg50Frame();
