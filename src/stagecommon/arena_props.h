// The props of the walking-guard arena (the Tundrel arena's object list, rows
// 44 "SB_S", 47 "ROBJ" and 51 "SIGNBOARDS"): the arena's own copies, not
// stage 17's kinds of the same names.
//
// SB_S: a small sign, X-angle bit 0 picking its second texture list.
// SIGNBOARDS: a sign board whose first texture shows one of three pictures,
// (X angle's low byte mod 3) + 5. Both only keep to their range.
// ROBJ: a table of ten model objects (scale x the entry, clamped to 0..9):
// plain, stretched (scale y and z), swinging when hit, or bursting into
// debris (and eight papers) with 20 points; in this table only entries 4 and
// 5 have collision shapes, and they break through a paired breakable part
// that names the player the debris flies toward (bit 1: player 1; player 0
// when player 1 is gone). A burst prop with a broken model keeps it; one
// without vanishes the frame after the hit and stays gone (its placement
// slot's active and loaded bits cleared). A breakable prop the camera stands
// within its radius + 10 of is drawn see-through (vertex colours times
// 0x60FFFFFF).
//
// ObjectWork use by ROBJ: the next-action byte is the prop's state (from the
// slot's saved byte, back into it by the destructor): burst kinds bit 0 hit,
// bit 1 the named player, 0x40 debris done, 0x80 broken model shown; the
// swinging kind 0 still, then 1 to 60 once hit. The word after the flags
// counts the frames after a hit (burst kinds) or advances every 6 frames
// (swinging kind, the action byte counting the 6). The swinging kind keeps
// its swing position and speed as two floats in the aux- and user-work slots
// (no record; the destructor clears the slots); a precomputed matrix (entry
// flag 2) lives in the task's second spare word.
//
// Stage data (models, texture lists, the breakable entries' broken models and
// debris pieces, entries 4 and 5's shapes, the papers, the signs) is looked up
// under "korvaleArenaProps" + the item's name; a missing model draws as a
// plain box, said once.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/layout.h"
#include "port/vx_math.h"
#include "src/kernel/task.h"
#include "src/stagecommon/stage_data_finds.h"
#include "src/stagecommon/stage_execs.h"

struct CrashPiece;
struct VxObject;
struct VxTexlist;

constexpr uint32_t kRobjEntries = 10;

// The items of the props' stage data. Per ROBJ entry i: ArenaRobjItem(kind, i).
enum class ArenaPropsData : uint16_t {
    RobjNode,                                           // entries 0-9: the prop's node
    RobjTexlist = RobjNode + kRobjEntries,              // entries 0-9: its texture list
    RobjBrokenNode = RobjTexlist + kRobjEntries,        // entries with a break record
    RobjBrokenTexlist = RobjBrokenNode + kRobjEntries,  // entries with a break record
    RobjPieces = RobjBrokenTexlist + kRobjEntries,      // counted CrashPiece table
    RobjShapes = RobjPieces + kRobjEntries,             // counted CollisionShape table (4, 5)
    PaperNode = RobjShapes + kRobjEntries,
    PaperTexlist,
    SbSNode,
    SbSTexlist0,
    SbSTexlist1,
    SignboardsNode,
    SignboardsTexlist,
    Count,
};
constexpr int kArenaPropsDataCount = int(ArenaPropsData::Count);
constexpr ArenaPropsData ArenaRobjItem(ArenaPropsData first, uint32_t entry) {
    return ArenaPropsData(uint16_t(first) + entry);
}
StageItemFinds<ArenaPropsData>& ArenaPropsFinds();
// Records that stand in for the finds where not null (tests), taken as they are.
extern const void* ArenaPropsDataOverride[kArenaPropsDataCount];

// A break record (in memory, built from the stage data): the broken model's
// texture list and node (null: the prop vanishes once broken), the debris
// pieces and their count.
struct RobjBreakRecord {
    VxTexlist* texlist;
    VxObject* brokenNode;
    const CrashPiece* pieces;
    uint32_t pieceCount;
};
KORVALE_ASSERT_LAYOUT32(sizeof(RobjBreakRecord) == 16, "RobjBreakRecord is four words");
KORVALE_ASSERT_LAYOUT32(offsetof(RobjBreakRecord, pieceCount) == 12, "RobjBreakRecord: the count after the pieces");
// The precomputed placement matrix (entry flag 2) in the task's second spare
// word: one matrix of the library, three rows of four floats.
using RobjPlacementMatrix = VxMatrix;
KORVALE_ASSERT_LAYOUT32(sizeof(RobjPlacementMatrix) == 48, "the precomputed matrix is 12 floats");

// ModelObjectEntry::flags of this family.
constexpr uint32_t kRobjKeepMatrix = 0x2;
constexpr uint32_t kRobjWholeTree = 0x4;
constexpr uint32_t kRobjPapers = 0x8;
constexpr uint32_t kRobjNotDrawn = 0x8000;

// The state bits of the burst kinds (next-action byte).
constexpr uint8_t kRobjHit = 0x01;
constexpr uint8_t kRobjTowardPlayer1 = 0x02;
constexpr uint8_t kRobjDebrisDone = 0x40;
constexpr uint8_t kRobjBrokenShown = 0x80;
// The swinging kind smokes while its count is below this.
constexpr uint8_t kRobjSwingSmokeCount = 60;
constexpr int32_t kRobjScore = 20;
constexpr int32_t kRobjPaperCount = 8;
// The see-through tint and the margin round the model's radius.
constexpr uint32_t kRobjSeeThroughTint = 0x60FFFFFFu;
constexpr float kRobjSeeThroughMargin = 10.0f;
constexpr uint32_t kRobjSeeThroughMaterialFlag = 0x800;

// The table (rows refreshed from the stage data by each load; without data,
// rows with no model).
const ModelObjectTable* RobjTable();
void RefreshRobjTable();

// The loads, execs, displays and destructor.
void LoadObjectSbS(Task* task);
void ObjectSbSDisplay(Task* task);
void LoadObjectSignboards(Task* task);
void ObjectSignboardsDisplay(Task* task);
void LoadObjectRobj(Task* task);
void ObjectRobjDestroy(Task* task);
void RobjSwingExec(Task* task, ObjectWork* object, const ModelObjectEntry* entry);
void RobjBurstExec(Task* task, ObjectWork* object, const ModelObjectEntry* entry);
void RobjAimedBurstExec(Task* task, ObjectWork* object, const ModelObjectEntry* entry);
void RobjSwingDisplay(Task* task);
void RobjPlainDisplay(Task* task);
void RobjStretchedDisplay(Task* task);
void RobjBreakableDisplay(Task* task);

// The swinging kind's position (0..1) and speed (the aux and user slots).
float RobjSwingPosition(const Task* task);
float RobjSwingSpeed(const Task* task);
