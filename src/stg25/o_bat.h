// Stage 25's bat flocks (row 71 "BAT", also stage 59's): one task owns a few
// bats that hang at a roost line until a player walks below them, then take
// off, circle round the flock's centre and fly back when no player is near.
// They only decorate (no collision) and squeak now and then.
//
// Placement: the position is the flight area's centre; angle X's low byte
// the roost line's half length t, its high byte (x 256, plus a quarter turn)
// the line's direction; angle Y's low byte the number of bats, its high byte
// (x 256) the flight area's tilt T; angle Z mod 1000 the flight radius C;
// the parameters the roost point. The bats fly T / 8192 x C x 0.0333 units a
// frame.
//
// The bats are a doubly linked list of BatRecords whose head the flock task
// keeps in its user-work slot; the destructor frees them all and clears the
// slot.
#pragma once
#include <cstdint>

#include "platform/layout.h"
#include "port/vx_math.h"
#include "src/kernel/task.h"

// The bat states.
constexpr int32_t kBatPerched = 0;
constexpr int32_t kBatTakingOff = 1;
constexpr int32_t kBatCircling = 2;
constexpr int32_t kBatReturning = 3;
constexpr int32_t kBatNoRequest = -1;

// The flight tuning.
constexpr float kBatWakeDistance = 50.0f;    // |dx| + |dz| to the roost, nearer wakes
constexpr int32_t kBatWakeOdds = 30;         // 1 in 30 a frame
constexpr int32_t kBatCirclingFrames = 420;  // before a bat may return
constexpr float kBatStayDistance = 100.0f;   // a player this near keeps the bats flying
constexpr int32_t kBatReturnOdds = 120;      // 1 in 120 a frame
constexpr float kBatRoostDrop = 2.0f;        // the bat hangs this far below its roost point
constexpr float kBatSqueakChance = 0.00075f;
constexpr float kBatSqueakDistance = 150.0f;
constexpr int32_t kBatSqueakEffect = 0x0008;
constexpr int32_t kBatSqueakVolume = 35;
constexpr int32_t kBatRadiusWrap = 1000;
constexpr int32_t kBatFlyFrames = 5;  // flying frames 0 to 4
constexpr int32_t kBatHangFrame = 5;  // the hanging model
constexpr uint32_t kBatPlainColour = 0xFF302030u;

struct BatRecord {
    int32_t state;
    int32_t requested;  // kBatNoRequest: none
    int32_t flapPhase;
    VxVector position;
    int32_t pitch, yaw, roll;
    float scale;
    int32_t rollSpeed;
    int32_t wobbleRate;
    int32_t turnRate[2];
    int32_t turn[3];
    int32_t wobble;
    int32_t framesCircling;
    VxVector roost;
    VxVector circleStart;
    BatRecord* previous;
    BatRecord* next;
    Task* flock;
};
KORVALE_ASSERT_LAYOUT32(sizeof(BatRecord) == 112, "BatRecord is 112 bytes");

// The row's load function.
void LoadObjectBatFlock(Task* task);

namespace stg25 {
void BatFlockExec(Task* task);
void BatFlockDisplay(Task* task);
void BatFlockDestroy(Task* task);
// A new bat at the head of the flock's list; null (no bat) when no record
// could be had.
BatRecord* AddBat(Task* flock);
// 1 (the exec then FreeTask) when both the flight area and the roost are
// out of every screen camera's range, else 0.
int32_t BatFlockRangeOut(Task* flock);
void UpdateBat(BatRecord* bat);
void DrawBat(BatRecord* bat);
// The flock's first bat (the list's head), null when empty.
BatRecord* FirstBat(const Task* flock);
// The flying speed, the radius and the tilt the flock's placement gives.
float BatFlockSpeed(const Task* flock);
float BatFlockRadius(const Task* flock);
int32_t BatFlockTilt(const Task* flock);
// The model frame shown for a flying bat at a stage frame: 0 1 2 3 4 3 2 1.
int32_t BatFlyFrame(int32_t flapPhase, uint32_t stageFrame);
}  // namespace stg25
