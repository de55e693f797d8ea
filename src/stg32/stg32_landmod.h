// Stage 32's land-model flip-book ("LandModChg") and the players' glowing
// footprints ("ObjectAsiatoExec"): the records and the task callbacks behind
// CreateLandModChg and CreateObjectAsiato (stg32_kinds.h).
//
// Flip-book: each land entry's group word (low 16 bits) reads as
// group << 8 | frame. Frame 0 entries are the group's instances; frames 0, 1,
// 2, ... give its models. The task draws every instance with the model of
// frame (StageFrameCounter mod F).
//
// Footprints: one task per player keeps a ring of the last 32 prints and
// draws them additively, oldest first, shimmering and fading with age.
#pragma once
#include <cstdint>

#include "platform/layout.h"
#include "port/vx_immediate.h"
#include "src/kernel/task.h"

struct LandTable;
struct LandEntry;
struct VxChunkModel;
struct VxTexlist;

// ---- Land-model flip-book ----

// One animated group: its frame models and copies of its frame-0 entries.
struct LandModGroup {
    uint32_t frameCount;
    VxChunkModel** frames;  // frameCount models, frame i at i
    uint32_t instanceCount;
    LandEntry* instances;  // copies, in table order
};
KORVALE_ASSERT_LAYOUT32(sizeof(LandModGroup) == 16, "LandModGroup is four words");

// The highest and lowest group number over all entries; both -1 for a null or
// empty table.
void GetLandModelGroupRange(const LandTable* table, int32_t* highest, int32_t* lowest);
// The task's filled group records and their number (null and 0 without them).
LandModGroup* LandModGroupsOf(const Task* task);
int32_t LandModGroupCountOf(const Task* task);
void LandModChgDisplay(Task* task);
// Frees every filled record's arrays and the record array; clears the
// user-work slot (it holds the table's texture list, not ours) and the record
// slot.
void LandModChgDestructor(Task* task);

// ---- Footprints ----

// One print: the foot side (0 foot B, 1 foot A) and its four strip vertices.
struct FootprintRecord {
    uint32_t side;
    VxTexturedVertex3D vertices[4];
};
static_assert(sizeof(FootprintRecord) == 100, "FootprintRecord is 100 bytes");

constexpr uint32_t kFootprintRingSize = 32;
// The print buffer: count (0..32), the ring start (0..31), the prints.
struct FootprintRing {
    uint32_t count;
    uint32_t start;
    FootprintRecord prints[kFootprintRingSize];
};
static_assert(sizeof(FootprintRing) == 8 + 32 * 100, "FootprintRing is 3,208 bytes");

// The task's print buffer (null without one).
FootprintRing* FootprintRingOf(const Task* task);
// Takes the ring's next slot: it grows while below 32 prints, then the oldest
// is overwritten and the start moves on.
FootprintRecord* TakeFootprintSlot(FootprintRing* ring);
void ObjectAsiatoExec(Task* task);
// Fills one print for the player's foot (side 0 foot B, 1 foot A); a
// character without footprint shapes (or no player) leaves it as it was.
void BuildFootprintQuad(int32_t player, FootprintRecord* print, int32_t side);
void ObjectAsiatoDisplay(Task* task);
// Frees the print buffer and clears its slot.
void ObjectAsiatoDestructor(Task* task);
// The colour of the print k places after the ring start in a ring of `count`
// prints, at stage frame f.
uint32_t FootprintColour(uint32_t frame, uint32_t k, uint32_t count);

// The footprint texture list: "miu64_footprint" and "miu64_footprintx", taken
// by name from "objtex_stg32" (the stage lists it among that archive's model
// lists), or from a loaded list here.
VxTexlist* FootprintTexlist();
void AssignFootprintTextures(const VxTexlist* loaded);
// Forgets the textures again (when their archive is released).
void ClearFootprintTextures();
