// The breakable props of the desert stages (stage 21's sands, stage 23's
// compound; stage 48 places stage 23's): pots (TSUBO, both), boxes (HAKO,
// the sands), blocks and walls that take three blasts (BLOCK, WALL, the
// compound) and a spinning mast with a target (STAFF, the compound).
//
// A blast is a collision partner whose ObjectWork kind byte is 6 (the
// explosion effect charges and bombs make): the prop's collision was touched
// this frame and its last partner is such an explosion. What is broken stays
// broken across reloads: a pot's placement is cleared (it never returns),
// a box or a mast keeps saved byte 1, a block or a wall keeps its state.
//
// Task records: the ObjectWork (action = the state, next action = a
// requested state, 255 none; character = the stage); the first spare word
// the cool-down counter of a block or wall, the mast's breaking frame; the
// wall's land node in the user-work slot (freed and the slot cleared by its
// destructor); the mast's target child.
#pragma once
#include <cstdint>

#include "src/kernel/task.h"

struct VxObject;

namespace desertprops {

// The stages whose props these are: the sands (stage 21) and the compound
// (stage 23, whose objects stage 48 places).
enum class DesertStage : uint8_t { Sands = 0, Compound = 1 };
constexpr int kDesertStages = 2;

constexpr uint8_t kNoRequest = 0xFF;
// BLOCK and WALL states.
constexpr uint8_t kPropIntact = 0, kPropCracked = 1, kPropBroken = 2, kPropGone = 3;
// HAKO states.
constexpr uint8_t kBoxIntact = 0, kBoxBroken = 1;
// STAFF states.
constexpr uint8_t kStaffSpinning = 0, kStaffBreaking = 1;
// The cool-downs of blocks and walls between blasts, in frames.
constexpr uint32_t kBlockCoolDown = 30, kWallCoolDown = 10;
// The ObjectWork kind byte of a blast.
constexpr uint8_t kBlastKind = 6;
// The draw-control bits round the lit props' models.
constexpr uint32_t kPropDrawBits = 0x2400u;

// True when the task's collision was touched this frame by a blast.
bool BlastReached(const Task* task);

// Loaders (rows TSUBO of each stage, HAKO, BLOCK, WALL, STAFF).
void ObjectTsuboSands(Task* task);
void ObjectTsuboCompound(Task* task);
void ObjectHako(Task* task);
void ObjectBlock(Task* task);
void ObjectWall(Task* task);
void ObjectStaff(Task* task);

void TsuboExec(Task* task);
void TsuboDisplay(Task* task);
void HakoExec(Task* task);
void HakoDisplay(Task* task);
void BlockWallExec(Task* task);
void BlockWallDisplay(Task* task);
// The wall's destructor: its land node leaves the dynamic list and is freed.
void WallDestructor(Task* task);
// A wall's solid: a land node copied from the template at the placement
// (scale 1, angles (0, yaw, 0)), in the user-work slot; nothing without a
// template, with a solid already there or without a free land node.
void AddWallSolidFrom(Task* task, const VxObject* templ);
void StaffExec(Task* task);
void StaffDisplay(Task* task);

}  // namespace desertprops
