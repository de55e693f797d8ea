// The second final boss's weak point: a glowing lump that opens at one of
// eight places of the active player's side of the body, pulses while open,
// takes a super form's strike (a rise, sink or homing dash), bursts and
// closes; and the particles of the weak point and of the boss's death.
#pragma once
#include <cstdint>

#include "platform/layout.h"
#include "port/vx_math.h"

struct Task;

// The weak point's record (in its task's velocity slot, memory only).
struct WeakPointWork {
    int8_t player;         // whose side (0 or 1)
    int8_t slot;           // which of that side's 8 places
    int8_t pendingPlayer;  // where to go after closing; -1 none
    int8_t pendingSlot;
    int32_t wobble[4];  // angles drawn each frame while open or struck
    float wobbleSpeed;
    VxVector position;  // the world point of the current place
    float openAmount;   // -1 closed .. 0 open; carries the pulse while open
};
KORVALE_ASSERT_LAYOUT32(sizeof(WeakPointWork) == 40, "the weak-point work is 40 bytes");

// The weak point's states (its ObjectWork action byte).
enum : uint8_t {
    kWeakPointNone = 0,
    kWeakPointAppearing = 1,
    kWeakPointOpen = 2,
    kWeakPointClosing = 3,
    kWeakPointHidden = 4,
    kWeakPointStruck = 5,
};
// Its ObjectWork flags.
constexpr uint16_t kWeakPointFlagStruck = 0x4;
constexpr uint16_t kWeakPointFlagNear = 0x100;

constexpr int kWeakPointSlots = 8;
constexpr float kWeakPointRadius = 23.0f;
constexpr int32_t kWeakPointStruckFrames = 90;

// A place: the boss's node frame it rides, its angles and its offset.
struct WeakPointPlace {
    int8_t frame;
    int32_t angleX, angleY, angleZ;
    VxVector offset;
};
extern const WeakPointPlace kWeakPointPlaces[2 * kWeakPointSlots];
// The cannon mount (0 left, 1 right) nearer each place.
extern const int8_t kWeakPointCannonSide[2][kWeakPointSlots];

// A new place among the 8, never `current` (-1: any of the 8).
int32_t ChooseWeakPointSlot(int32_t current);

Task* CreateWeakPoint(Task* boss, int32_t player);
void WeakPointExec(Task* task);
void DisplayWeakPoint(Task* task);
void ArmWeakPoint(Task* weak, int32_t player);
void DisarmWeakPoint(Task* weak);
void ResetWeakPoint(Task* weak);
// The boss-point camera's target from the live boss's weak point: (x, y,
// -z), the last -120 (player 0) or 100 (player 1) when |-z| < 100.
void WeakPointCameraTarget(VxVector* out, int32_t player);

// What the other parts read (null, 0 or -1 without a weak point).
WeakPointWork* WeakPointWorkOf(Task* weak);
// The live boss's weak point.
Task* LastBoss2WeakPoint();
// 1 when its struck flag is set.
int32_t IsWeakPointStruck(const Task* weak);
// 1 when a super form's attack can strike it now (its defence is 0).
int32_t IsWeakPointStrikable(const Task* weak);
// The cannon side of the weak point's current place (0 without one).
int32_t WeakPointCannonSideNow(const Task* weak);
// The world point of a place (player 0/1, slot 0-7) on the boss's frames.
void WeakPointPlacePoint(int32_t player, int32_t slot, VxVector* out);

// The particles.
Task* SpawnWeakPointSparkEmitter(Task* source, const VxVector* point);
Task* SpawnWeakPointBurst(Task* boss);
void SpawnBossExplosion(Task* boss);
Task* CreateWeakPointParticle(int32_t kind, const VxVector* point);
void WeakPointEmitterExec(Task* task);
void BL2WeakPtclExec(Task* task);
void DisplayBL2WeakPtcl(Task* task);
