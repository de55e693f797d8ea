// Stage 22's transport tubes. The stage manager makes one controller per tube
// as its child; a controller builds its exit hatch, its mouth (with the
// breakable cover) and the decorative rings along the tube, draws a player who
// reaches the tube's start through the tube along a fixed polyline,
// accelerating, and throws the player out through the hatch.
#pragma once
#include <cstdint>

#include "platform/layout.h"
#include "port/vx_math.h"
#include "src/kernel/task.h"
#include "src/stg22/stg22_data.h"

// A tube's polyline: kind 0, the point count, the total length and the points
// (mouth end first, hatch end last). 32-bit layout: 16 bytes.
struct TubePolyline {
    int16_t kind;
    int16_t count;
    float length;
    Ref32<const VxVector> points;
    uint32_t terminator;
};

// One tube, a table of the program's (32 bytes in the 32-bit layout).
struct TubeRecord {
    const TubePolyline* path;
    const void* path2;  // not read by the tube code
    float ringSpacing;  // 0: no rings
    int32_t mouthAngleY;
    int32_t hatchAngleY;
    VxVector mouthPosition;
};
static_assert(sizeof(TubePolyline) == 16, "TubePolyline is 16 bytes");
KORVALE_ASSERT_LAYOUT32(sizeof(TubeRecord) == 32, "TubeRecord is 32 bytes");

constexpr int kTubeCount = 3;
// The three tubes with their polylines from the stage data (null paths when the
// data lacks them: such a tube does nothing).
TubeRecord* Stage22TubeRecords();

// Point i of a polyline; points before 0 and from n on continue the first and
// last segments by 100 units a step and set *beyond.
VxVector PolylinePoint(const TubePolyline& line, int32_t index, bool* beyond);

// Moves (segment, fraction) forwards by distance; writes the point and, when
// asked, the segment's vector. Returns 1 when a point used lay beyond the line.
int32_t AdvanceAlongPolyline(const TubePolyline& line, int32_t* segment, float* fraction, float distance,
                             VxVector* point, VxVector* direction);

// Creates the three controllers as children of the stage manager.
void CreateTubeTransports(Task* manager);
void InitTubeTransport(Task* task);
void TubeTransportExec(Task* task);
// Starts a ride of player 0 when the controller is idle and re-armed.
int32_t StartTubeRide(Task* controller);

// The hinge angles of the hatch's two leaves for an opening angle.
void TubeHatchLeafAngles(int32_t opening, int32_t* first, int32_t* second);

void LoadTubeHatch(Task* task);
void TubeHatchExec(Task* task);
void TubeHatchDisplay(Task* task);
void ReleaseTubeHatch(Task* task);
void LoadTubeMouth(Task* task);
void TubeMouthExec(Task* task);
void TubeMouthDisplay(Task* task);
void ReleaseTubeMouth(Task* task);
void TubeRingExec(Task* task);
void TubeRingDisplay(Task* task);

// The controller's ride values.
constexpr uint8_t kTubeRideAction = 10;
constexpr uint8_t kTubeRideArgument = 11;
constexpr uint8_t kTubeThrowAction = 15;
constexpr uint8_t kTubeCoverBreakAction = 13;
constexpr int32_t kTubeRearmFrames = 50;
constexpr int32_t kTubeMaxRings = 500;
constexpr int32_t kTubeCoverPieces = 36;
constexpr int32_t kTubeMouthOpenFrames = 180;
