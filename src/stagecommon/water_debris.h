// Water debris and streams: one mote-cloud technique with three users.
//
// - The drifting cloud ("MizugomiExec"): 1,270 motes within 100 of the
//   midpoint of player 0 and the camera; the motes keep their place in the
//   world while the centre follows the view and drift with a slowly turning
//   current; those that leave the sphere come back near its rim. Its mode
//   byte (the ObjectWork action) is 0 shown and drifting, 1 hidden and frozen.
// - "STREAM": a horizontal current along -(sin a, 0, cos a) (a = the Y angle)
//   of radius scale.x and length scale.y that pushes player 0 downstream and
//   carries motes along it.
// - "UPSTREAM": a rising column (scale.z = scale.x) or cone (base radius
//   scale.x, height scale.y, top radius scale.z) that lifts player 0 and
//   carries rising motes.
//
// Every cloud draws all its motes as one additive billboard array of colour
// 0xff809050 with the one-texture mote list (WaterMoteTexlist).
//
// The per-frame drift of a cloud (DebrisDriftSpeed, DriftMoteCloud) is also
// stage 7's floating debris; RandomPointInColumn, StreamInside / InsideStream,
// StreamStrength and FreeDebrisChild are also stage 18's currents.
#pragma once
#include <cstdint>

#include "platform/layout.h"
#include "port/vx_math.h"
#include "src/kernel/task.h"

struct VxTexlist;

constexpr int32_t kWaterCloudMotes = 1270;
constexpr float kWaterCloudRadius = 100.0f;
constexpr float kWaterCloudHalfSize = 0.075f;
constexpr float kWaterStreamHalfSize = 0.15f;
constexpr uint32_t kWaterMoteColour = 0xff809050u;
constexpr uint32_t kWaterMoteAdditive = 0x84000000u;
constexpr uint32_t kWaterMotePlain = 0x94000000u;
// The most motes a stream or upstream placement gets.
constexpr int32_t kWaterMotesMost = 4096;
// The mote texture's name in the one-texture list.
constexpr const char* kWaterMoteTexture = "miu32_mi001";

// The record of a cloud (in its task's velocity-work slot): the motes
// (relative to the task's position), their count, the slot that holds the
// task (cleared by the destructor while it still holds it), for stream
// debris one float per mote (its distance travelled along the stream, else
// null) and the half size of the motes.
struct MoteCloud {
    VxVector* motes;
    int32_t count;
    Task** owner;
    float* along;
    float halfSize;
};
KORVALE_ASSERT_LAYOUT32(sizeof(MoteCloud) == 20, "MoteCloud is 20 bytes");

// The mote list the clouds draw with (the stage sets it; null: the motes are
// drawn untextured).
extern VxTexlist* WaterMoteTexlist;

// The drift speed of the current at a frame: 0.06 sin(368 f) + 0.08 sin(176 f)
// + 0.3 sin(21 f), each product taken as a 16-bit angle.
float DebrisDriftSpeed(uint32_t frame);
// One frame of a cloud's motes: each moves by the centre's step `delta` (old
// centre - new centre) and the current of the frame (|DebrisDriftSpeed|
// straight up, turned about X by 2m and about Z by m, m = int(8 frame), its
// height halved); a mote then farther than `radius` from the centre comes
// back at a random direction, 95 to 100 % of the radius out.
void DriftMoteCloud(VxVector* motes, int32_t count, const VxVector& delta, uint32_t frame, float radius);

// The cloud: level 1 "MizugomiExec" when player 0 exists, centred at
// GetPlayerCameraMidpoint, shown; null when player 0 is missing or an
// allocation fails. `ownerSlot` (may be null) holds the task until it ends.
namespace water_debris {
Task* StartMizugomi(Task** ownerSlot);
void MizugomiExec(Task* task);
// The third-pass display of every cloud (shown only while its mode byte is 0).
void DebrisDisplay(Task* task);
// Frees the motes, the along-values and the record, and clears the owner slot
// while it still holds the task.
void DebrisDestructor(Task* task);
}  // namespace water_debris

// The record of a cloud task (null without one).
MoteCloud* MoteCloudOf(const Task* task);

// The mote counts of the placements, in double precision, held to 1..4,096
// (a broken or huge scale gives at most that many):
// stream: max(1, int(length / 10 x (radius / 10)^2 x 0.9));
// upstream: max(1, int(height / 10 x (topRadius / 10)^2 x 0.5)).
int32_t StreamMoteCount(float radius, float length);
int32_t UpstreamMoteCount(float topRadius, float height);

// A random point of a column of height h and radius r: y = h r1, horizontal
// radius 0.8 r r2 at the angle 65536 r3 (x = sin, z = cos); r1, r2, r3 drawn
// in that order.
void RandomPointInColumn(VxVector* out, float height, float radius);

// 1 when the point lies in the stream of the work: within scale x of the
// stream's height, its projection on the axis strictly between the ends and
// its distance from the axis below scale x; else 0 (also without a length).
int32_t StreamInside(const ObjectWork* stream, const VxVector* point);
// The same for player 0's position (0 without player 0).
int32_t InsideStream(const Task* stream);
// The stream's push strength at the frame for a player at horizontal distance
// `distance` from the stream's origin:
// ((cos(frame x 1024) + 1) x 0.125 + 0.75) x (1.5 - distance / length) x 0.3.
float StreamStrengthAt(uint32_t frame, float distance, float length);
// The same for player 0 at the current frame (0 without the player, the work
// or a length).
float StreamStrength(const ObjectWork* stream);

// A current's destructor: frees the child task held in the task's user-work
// slot (its debris) and clears the slot.
void FreeDebrisChild(Task* task);

// ---- "STREAM" and "UPSTREAM" ----
void ObjectStream(Task* task);
void StreamExec(Task* task);
void ObjectUpstream(Task* task);
void UpstreamExec(Task* task);
// The debris children (CreateChildTask with an ObjectWork at the parent's
// position, display3 DebrisDisplay); null when an allocation fails.
Task* CreateStreamDebris(int32_t count, Task* parent, Task** ownerSlot);
Task* CreateUpstreamDebris(int32_t count, Task* parent, Task** ownerSlot);
void StreamDebrisExec(Task* task);
void UpstreamDebrisExec(Task* task);
// The debris child of a current (null when none).
Task* CurrentDebrisOf(const Task* current);
// The upstream's strength for player 0 at the current frame:
// ((cos(1024 t) + 1) x 0.25 + 0.5) x (1.5 - (y - Y) / height) x 0.175.
float UpstreamStrengthAt(uint32_t frame, float rise, float height);
// 1 when the point lies in the upstream (column or cone), else 0.
int32_t InsideUpstream(const ObjectWork* upstream, const VxVector& point);

constexpr int32_t kUpstreamVibrateStrength = 6;
