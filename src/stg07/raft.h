// Stage 7's floating raft ("UKIASIBA"). It bobs on the water (its height
// through WaterHeightHook, which the water manager fills), dips and tilts
// toward a player who lands or stands on it, springs back, sends out a ripple
// with a splash sound at the first four turns of its bobbing after a landing,
// stays within the height band its placement gives (y +- scale y) and carries
// its riders through its moving collision: a copy of its collision template
// in the land's dynamic list and, in the task's aux work, one carry record a
// player (LandCarryRecord of src/land/land_ground.h: the angle change and the
// displacement this frame's motion gives a point at the player).
//
// The ObjectWork's fourth byte counts the splashes since the last landing (4
// at the load: quiet until somebody lands); the word after the flags holds the
// landing timers of players 0 (low byte) and 1 (high byte): 30 while the
// player stands on the raft, counting down once he has left, so that a player
// back within 30 frames has not landed anew. Angles x and z and the position's
// y follow the raft's float every frame. The spare words keep the drawn model
// and its texture list, looked up at the load.
#pragma once
#include <cstdint>

#include "platform/layout.h"
#include "port/vx_math.h"
#include "port/vx_object.h"
#include "src/kernel/task.h"

struct VxMeshModel;
struct VxTexlist;

// The record in the velocity-work slot.
struct RaftWork {
    VxObject copy;     // the collision template's copy: flags bits 0-2 cleared, 0x20 set
    float tiltX;       // lean along the local x axis
    float offset;      // height above the water surface (negative below)
    float tiltZ;       // lean along the local z axis
    float tiltSpeedX;  //
    float riseSpeed;   //
    float tiltSpeedZ;  //
    float top;         // highest allowed height: placement y + scale y
    float bottom;      // lowest allowed height: placement y - scale y
};
// 88 bytes with a 56-byte model object; the project's object is 52.
KORVALE_ASSERT_LAYOUT32(sizeof(RaftWork) == 84, "RaftWork is 84 bytes");

constexpr uint8_t kRaftSplashes = 4;       // splashes after a landing
constexpr uint8_t kRaftLandingTimer = 30;  // frames
constexpr float kRaftLandingWeight = 0.05f;
constexpr float kRaftStandingWeight = 0.002f;
constexpr float kRaftWeight = 0.07f;
constexpr float kRaftDamping = 0.95f;
constexpr float kRaftTiltSpring = 0.025f;
constexpr float kRaftLiftSpring = 0.025f;
// Below this horizontal distance from the raft's origin a rider gives no tilt
// push (the push's direction would be undefined).
constexpr float kRaftLeastPushDistance = 0.0001f;
constexpr int32_t kRaftSplashEffect = 0x03;
constexpr uint16_t kRaftNearFlag = 0x100;

void UkiasibaLoad(Task* task);  // "UKIASIBA"
void UkiasibaExec(Task* task);
void UkiasibaDisplay(Task* task);
void UkiasibaDestructor(Task* task);  // removes the dynamic entry, frees the record, clears the slot
// A ripple at (x of `at`, the water height, z of `at`) and the splash sound.
void UkiasibaSplash(const VxVector& at, float waterHeight);
// The raft's record (null without one) and a player's landing timer.
RaftWork* RaftWorkOf(const Task* task);
uint8_t RaftLandingTimer(const Task* task, int32_t player);

// `point` in an object's own frame: minus the origin, then turned back by the
// angles (the inverse of the objects' placement, which turns about z, y and x
// in that order).
VxVector TransformToObjectLocal(const VxVector& point, const VxAngle3& angles, const VxVector& origin);

// ---- Stage data ----
// The collision template (a VxObject node over a land collision model), the
// raft's drawn model (a VxObject node over a mesh model) and its texture
// list, under names of ours ("korvaleStg07RaftTemplate", ...).
enum class RaftData : uint8_t { Template, Model, Texlist };
constexpr int kRaftDataCount = 3;
const char* RaftDataName(RaftData data);
// Records the program supplies in place of the data module's (tests; null:
// the data module's), taken as they are.
extern const void* RaftDataOverride[kRaftDataCount];
// The look-ups: null (said once) when the data lacks the record or it is
// unsound.
VxObject* RaftTemplate();
VxMeshModel* RaftModel();
VxTexlist* RaftTexlist();
// The plain slab of a raft without its model (ARGB).
constexpr uint32_t kRaftPlainColour = 0xFF9A7040u;
