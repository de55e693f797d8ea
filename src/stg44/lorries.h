// Stage 44's movers: two lorries (a cab pulling a trailer) and a pair of
// boxes that circle forever on looped paths through the level, each bringing
// one of the treasure hunt's pieces (on the trailer or on the second box).
// Players standing on a mover are carried along and turned with it through
// the ride record in the part's aux work. Stage 50 has lorry A only.
//
// The movers are children of the stage's object-set manager
// (`MoverManagerExec`, its exec; run it once right after creating the
// manager). A part's record hangs in its velocity-work slot; its aux work is
// the ride record of players 0 and 1 (LandCarryRecord, src/land/land_ground.h).
//
// The loop paths (kind 1, 20-byte points) are the running stage's stage data
// (`Stg44Data::LoopPaths`: three path records for stage 44, one for stage 50).
// Point indices wrap round the loop, so the last point passes to the first
// without a jump. A loop that is not of kind 1, has no points, or whose
// segments all have length 0 is not walked; a segment of length 0 counts as
// passed. The movers have no range check: they run for the whole stage.
#pragma once
#include <cstdint>

#include "platform/layout.h"
#include "port/vx_math.h"
#include "port/vx_object.h"
#include "src/kernel/task.h"
#include "src/object/topdown_target.h"

struct PathRecord;

namespace stg44 {

// ---- The loop walk

// False for a loop that is not walked (null, kind other than 1, no points, no
// point list, or no segment of positive length).
bool LoopPathWalked(const PathRecord* path);
// The loop's point at an index taken round the loop (any int32_t).
int32_t WrapLoopIndex(int32_t index, int32_t count);
// Walks the loop from (index, fraction) by the signed distance, segment by
// segment (segment i runs from point i to point i + 1, both taken round the
// loop); the stored index itself is never wrapped. Writes the position, the
// chord of the segment (end minus start; may be null) and the angles
// interpolated by their 16-bit difference (may be null). Always returns 0
// (a loop has no end); a loop that is not walked or a distance that is no
// number changes nothing.
int32_t AdvanceAlongLoopPath(const PathRecord* path, int32_t* index, float* fraction, float distance,
                             VxVector* position, VxVector* chord, int32_t* angleX, int32_t* angleZ);

// ---- The movers

constexpr float kLorrySpeed = 1.2f;
constexpr float kBoxSpeedGain = 0.03f, kBoxSpeedDrag = 0.98f;
constexpr float kBoxMinSpeed = 1.0f, kBoxMaxSpeed = 13.0f;
constexpr float kLorryCabStart = 80.0f, kBoxStart = 180.0f;  // distances along the loop
constexpr float kLorryChord = 30.0f, kBoxChord = 20.0f;      // the second sample ahead
constexpr float kMoverHearing = 400.0f;
constexpr float kLorryNear = 250.0f, kBoxNear = 100.0f;  // flag 0x100 within
constexpr int32_t kMoverRollEffect = 0, kLorryHornEffect = 1;
constexpr int32_t kLorryHornPeriod = 120;
constexpr int32_t kBoxShadeSize = 64;
constexpr float kBoxShadeHalfWidth = 2.0f, kBoxShadeHeight = 1.0f, kBoxShadeRange = 90.0f;
// The riding pieces' places in their carriers' frames.
constexpr VxVector kTrailerPieceSeat = {0.0f, 35.0f, -25.0f};
constexpr VxVector kBoxPieceSeat = {0.0f, 15.0f, 0.0f};

// Mover states (ObjectWork byte 0) and parts (byte 1).
enum : uint8_t { kMoverStart = 0, kMoverRunning = 1 };
enum : uint8_t { kMoverFront = 0, kMoverBack = 1 };

// A part's record (its velocity-work slot).
struct LorryWork {
    VxObject body;  // from the part's template; the dynamic collision node
    float fraction;
    int32_t index;
    float speed;
    uint32_t collided;  // 1 while the body is in the dynamic collision list
    uint32_t spare[7];
};
KORVALE_ASSERT_LAYOUT32(sizeof(LorryWork) == 96, "LorryWork is 96 bytes");

struct BoxWork {
    LorryWork head;
    uint32_t shadeReady;  // 1 once the shade target is set up
    TopDownProjectionTarget shade;
};
KORVALE_ASSERT_LAYOUT32(sizeof(BoxWork) == 184, "BoxWork is 184 bytes");

// The record of a part, or null.
LorryWork* LorryWorkOf(const Task* task);
// The loop path a mover follows (its task's last word), or null.
const PathRecord* MoverPathOf(const Task* task);
// The running stage's loop path i (stage 44: 0..2, stage 50: 0), or null
// when the stage data lacks it or it is not walked.
const PathRecord* StageLoopPath(int32_t i);

// Stage 44's manager exec: with no children it creates lorry A (loop 0,
// piece 3), lorry B (loop 1, piece 2) and the first box (loop 2, piece 1).
void MoverManagerExec(Task* task);
// Stage 50's: lorry A only (its loop 0, piece 3).
void Stage50MoverManagerExec(Task* task);

// Places a lorry part (second sample 30 ahead, pitched and banked with the
// loop) or a box part (20 ahead, level) by the distance; the direction of
// travel into `direction` when not null.
void PlaceLorryOnLoopPath(Task* mover, float distance, VxVector* direction);
void PlaceBoxOnLoopPath(Task* mover, float distance, VxVector* direction);

void ObjectLorry(Task* task);  // load: byte 1 part, byte 3 piece + 1, path in the last word
void LorryExec(Task* task);
void LorryDisplay(Task* task);
void LorryDestructor(Task* task);
void ObjectBox(Task* task);
void BoxExec(Task* task);
void BoxDisplay(Task* task);
void BoxShadePass(Task* task);
void BoxDestructor(Task* task);

// The roof lamps' fold: (F / 15) & 7 with 5, 6, 7 folded to 3, 2, 1.
int32_t FoldLorryLamp(int32_t e);

}  // namespace stg44
