// The fortress wall ("WALL": stage 28's row 66, stage 54's row 65): a wall
// piece in two widths with a blinking lamp, drawn see-through (draw flag
// 0x800, blend factor 255, colours x 0x65FFFFFF) while it stands between the
// camera and the current screen's player.
//
// Placement: position, angle y; the design d = trunc(|parameter z|) mod 2
// (through the float-to-int helper and an unsigned remainder) gives the width
// factor W (0.8 or 1.0625), the model, its texture list and the lamp model.
// The wall has one box (centre (0, 32.5, -15), sizes 37.5 W, 17.5, 5) and a
// land node from the stage's template (scale (W, 1, 1), attribute
// 0x20000001); without a node from the pool it does without it (no write, no
// nearness test) and is still drawn and registered.
//
// Models (stage data under the stage's prefix, "korvaleStg28Wall..."): a
// missing model draws as a plain shape, said once.
#pragma once
#include <cstdint>

#include "src/kernel/task.h"
#include "src/stagecommon/stage_data_finds.h"

enum class FortressWallStage : uint8_t { Stage28 = 0, Stage54 = 1 };
constexpr int kFortressWallStages = 2;

enum class FortressWallData : uint16_t {
    Model0,  // + design: node of a chunk model
    Model1,
    Texlist0,  // + design
    Texlist1,
    Lamp0,  // + design: node of a chunk model
    Lamp1,
    Template,  // node of a land collision model
    Count,
};
constexpr int kFortressWallDataCount = int(FortressWallData::Count);

StageItemFinds<FortressWallData>& FortressWallFinds(FortressWallStage stage);
// Records the program supplies in place of the data module's (tests; null:
// the data module's), taken as they are.
extern const void* FortressWallDataOverride[kFortressWallStages][kFortressWallDataCount];

constexpr int32_t kFortressWallDesigns = 2;
constexpr float kFortressWallWidth[kFortressWallDesigns] = {0.8f, 1.0625f};
constexpr float kFortressWallNearRange = 113.4f;
constexpr uint32_t kFortressWallSeeThroughTint = 0x65FFFFFFu;
constexpr uint32_t kFortressWallLandAttribute = 0x20000001u;

// The design of a placement's parameter z (0 or 1).
int32_t FortressWallDesign(float parameterZ);
// The lamp's colour for a frame counter: alpha c x 0.25 x 255 for c <= 4,
// else (59 - c) / 54 x 255, truncated, over white (c = frames mod 60).
uint32_t FortressWallLampColour(uint32_t frames);

// Stage 28's load (stage 54's module binds LoadFortressWall54).
void LoadFortressWall28(Task* task);
void LoadFortressWall54(Task* task);
void FortressWallExec(Task* task);
void FortressWallDisplay(Task* task);
// 1 when the wall stands between the current screen's player and the camera.
int32_t FortressWallBlocksView(Task* task);
