// Stage 28's iron swing bar ("IRONBAR", row 65): a horizontal bar between two
// posts. A player who touches it grabs it and swings about it; the release
// button (bit 0x4 of the pressed-buttons mask) pressed in the release window
// (the third of a turn before the release angle) throws him along the arc the
// load worked out to the placement's landing point, under the flight camera;
// pressed outside the window he drops. Inside the window he is lit by stage
// light 4 (a red record of the bar's own) and a coloured sector on the bar
// shows how near the release point is.
//
// Placement: position the bar's centre, angle y its turn (turned half a turn
// at load when it faces away from the throw), angle x the rod's stretch along
// its y axis in % (100: unchanged), angle z's low 4 bits n widen the bar's
// shape (3 + n), parameters the landing point.
//
// The throw, window, swing speed and flight camera are the shared ones
// (src/stagecommon/iron_bar_flight.h). The gravity of the throw is player 0's,
// the physics table's when he has none; from one not above 0 there is no
// throw (the bar can still be grabbed and let go).
//
// Models (stage data, src/stg28/stg28_data.h): base, rod, sector, posts; a
// missing model draws as a plain shape (the sector as a plain fan), said once.
#pragma once
#include <cstdint>

#include "platform/layout.h"
#include "port/vx_math.h"
#include "src/kernel/task.h"
#include "src/object/stage_lights.h"

namespace stg28 {

constexpr int kIronBarRow = 65;

// The bar's record in the task's velocity-work slot (zeroed at load).
struct IronBar28Work {
    float swingSpeed;      // w: degrees per frame, its sign the direction
    int32_t swingAngle;    // 16-bit angle about the bar's axis
    int32_t launchYaw;     // from the bar to the landing point
    int32_t releaseAngle;  // the throw's elevation
    float velocityX, velocityY, velocityZ;
    int32_t riseFrames, fallFrames, flightFrames;  // truncated
    float grabOffset;                              // along the bar
    int32_t cameraLayer;                           // -1: none held
    int32_t player;                                // 0 or 1
};
KORVALE_ASSERT_LAYOUT32(sizeof(IronBar28Work) == 52, "IronBar28Work is 52 bytes");

// States (the action byte).
constexpr uint8_t kBar28Idle = 0;
constexpr uint8_t kBar28Swinging = 1;
constexpr uint8_t kBar28Flying = 2;

constexpr int32_t kBar28Cooldown = 20;
constexpr int32_t kBar28GrabSound = 0x2004;
constexpr int32_t kBar28WindowSound = 14;
constexpr int32_t kBar28WindowSoundFrames = 20;
constexpr int32_t kBar28LightSlot = 4;
constexpr uint32_t kBar28ReleaseButton = 0x4;
constexpr int32_t kBar28LowestCameraLayer = 15;
constexpr uint32_t kBar28SectorColourA = 0x30800000u;
constexpr uint32_t kBar28SectorColourB = 0x70FF0000u;
// The release light copied into stage light 4 every frame.
inline constexpr StageLight kBar28ReleaseLight = {{0.0f, 1.0f, 0.0f}, 1.0f, 0.9f, {1.0f, 0.5f, 0.5f}};

void LoadIronBar28(Task* task);  // "IRONBAR"
void IronBar28Exec(Task* task);
void IronBar28Display(Task* task);
void IronBar28Destructor(Task* task);
// The posts child's exec: registers its two shapes.
void IronBar28PostsExec(Task* task);

IronBar28Work* IronBar28WorkOf(Task* task);
// Whether a swinging bar's swing lies in its release window (d = release -
// swing, unsigned 16-bit: 1..21844 for w > 0, 21847..43690 for w <= 0).
bool IronBar28InWindow(const IronBar28Work* w);
// The release sector's closeness e (0..1) for the bar's swing, or -1 outside
// the ranges the sector is drawn in.
float IronBar28SectorCloseness(const IronBar28Work* w);

}  // namespace stg28
