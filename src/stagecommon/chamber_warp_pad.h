// The warp pads of the chambers: stage 25's WARP, an upright lit pad run by
// the common warp exec (ObjectWarpExec), and WARP2, a pad lying flat with
// the flat pad's trigger (their rows and models are stage 25's:
// src/stg25/o_warp_pad.h); and stage 28's WARP (row 85), an invisible
// volume. Each sends player 0 to the placement's parameters through the
// shared warp sequence (src/stagecommon/warp_sequence.h).
//
// Placement of the pads: |angle X| mod 3 picks the size (60, 50, 40; kept in
// the kind byte, angle X then 0), angle Z the exit (the player's angle Y
// after the warp is 0x4000 minus it; moved to the 16-bit spare word, angle Z
// then 0), angle Y the pad's facing, parameters x, y, z the destination. f =
// size / 60 scales the pad and its collision box (class 4, sizes 10 f;
// WARP's centre 10 f below the position).
//
// The volume takes angle Z and the parameters as the pads do; its box is
// centred 10 below the position, 25 by 10 by 25; any player's touch starts
// the warp while it is idle. It draws nothing and hums (effect 0x000B at its
// place, 15 frames, priority 1, volume +40) while player 0 is within 120.
#pragma once
#include <cstdint>

#include "src/kernel/task.h"
#include "src/stagecommon/stage_data_finds.h"

// Stage 28's WARP row.
void LoadObjectWarpVolume(Task* task);

namespace chamber {

// Both pads' loaders: range check, functions, exit and size taken from the
// angles, the box scaled by f (its centre lowered by 10 f when `lowered`),
// counter 0. False when the pad did not load.
bool LoadWarpPad(Task* task, TaskCallback exec, TaskCallback display, bool lowered);
void ObjectWarp2Exec(Task* task);
// The flat pad drawn with the stage's models (the items of
// chamber_objects_data.h; the upright pad's lit draw is stage 25's own).
void DrawFlatWarpPad(Task* task, StageDataFinds& finds);
// f: the pad's size / 60.
float WarpPadScale(const ObjectWork* o);
constexpr float kWarpPadHalf = 10.0f;  // the box's half sizes at f = 1
constexpr uint32_t kWarpPadDrawBits = 0x2400u;
// The size for a placement's angle X: 60, 50 or 40 by |angle X| mod 3.
int32_t WarpPadSize(int16_t angleX);
// The plain shapes drawn in place of missing models (ARGB).
constexpr uint32_t kWarpPadPlainColour = 0xFF40A0E0u;
constexpr uint32_t kWarpFlatPadPlainColour = 0xFF40E0A0u;

// The volume's exec, and its hum.
void ObjectWarpVolumeExec(Task* task);
constexpr int32_t kWarpVolumeHumEffect = 0x000B;
constexpr int32_t kWarpVolumeHumFrames = 15, kWarpVolumeHumVolume = 40;
constexpr float kWarpVolumeHumRadius = 120.0f;

}  // namespace chamber
