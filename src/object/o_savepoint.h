// The save point ("SAVEPOINT"): the restart point of a stage, a gate of two
// lamp posts. A player passing through it stores his restart point, sets the
// lamp heads spinning with his speed (the other way when he passes it
// backwards), sees for a few seconds the time at which he passed, and takes a
// bonus item by his ring count. A gate passed before stands lit when it loads
// again (its placement slot keeps flag 0x40, and flag 0x10 keeps the slot
// across restarts). In mission 3 there is no save point.
//
// Placement: position; angles X and Z orient the gate; of angle Y only the high
// byte (angle & 0xFF00) turns it, and its low byte is the gate's number in
// two-player races of the hero and the rival (else 0).
//
// ObjectWork: action byte = state (kSavePoint*), the byte after the kind byte
// (`character`) = the gate number given to SetRestartPoint.
#pragma once
#include <cstdint>

#include "port/vx_math.h"
#include "src/kernel/task.h"

struct CollisionShape;

enum : uint8_t {
    kSavePointStart = 0,
    kSavePointWaiting = 1,
    kSavePointSpinning = 2,
    kSavePointAtRest = 3,
};

// The gate's record (allocated zeroed; its pointer is the first word of the
// task's user work).
struct SavePointRecord {
    int32_t tilt;  // lamp tilt, yaw and roll (16-bit angles)
    int32_t yaw;
    int32_t roll;
    int32_t tiltSpeed;
    int32_t spinSpeed;  // angle units a frame
    Task* lamps[2];
    float lit;          // 1.0 once passed
    int32_t timers[2];  // per player: frames the passing time still shows
    int16_t minutes[2];
    int16_t seconds[2];
};

// The save point whose exec or display is running (the displays read the
// record through it); null outside them.
extern SavePointRecord* CurrentSavePoint;

// Collision (class 4): a box centred (0, 6, 1), sizes 12, 4, 0.5, class mask
// 0xB0, strength 0xE0.
extern const CollisionShape kSavePointShape;
constexpr int32_t kSavePointClass = 4;
// The lamp mounts in the gate's frame (left, right).
constexpr float kSavePointLampX = 15.0f;
constexpr float kSavePointLampY = 9.8f;
// What the passing time does: shown 300 frames, blinking during the first 120.
constexpr int32_t kSavePointTimeFrames = 300;
constexpr float kSavePointTimeY = 430.0f;
constexpr int32_t kSavePointSound = 0x1001;
// The stand-ins drawn where the data lacks the gate's or the heads' model: a
// post under each mount and a cube for each head, the head's colour going from
// unlit to lit with the lit value (also the tint of a head model).
constexpr uint32_t kSavePointPlainPostColour = 0xFF8C8C96u;
constexpr uint32_t kSavePointUnlitColour = 0xFF404040u;
constexpr uint32_t kSavePointLitColour = 0xFFFFFFFFu;
constexpr uint32_t kSavePointPlainHeadUnlit = 0xFF605018u;
constexpr uint32_t kSavePointPlainHeadLit = 0xFFFFE040u;

SavePointRecord* SavePointRecordOf(Task* task);

void SavePoint(Task* task);  // load function and exec
void DisplaySavePoint(Task* task);
void DisplaySavePointTime(Task* task);  // third display pass
void FreeSavePointRecord(Task* task);   // destructor

SavePointRecord* AllocSavePointRecord(Task* task);
// The lamp children's positions: the mounts in the gate's frame.
void PlaceSavePointLamps(Task* task);
void SavePointTouch(Task* task);
void SpinSavePointLamps(Task* task);
// The length of the player's world velocity, negative unless he faces the way
// the gate does.
float GetPassingSpeed(Task* gate, int32_t player);
// The passing time at screen point (x, y): minutes, then seconds 64 further.
void DrawSavePointTime(float x, float y, int32_t minutes, int32_t seconds);
// Whether the passing time shows at that value of the view's timer (it
// blinks while (300 - timer) / 10 is odd and below 12).
bool SavePointTimeShown(int32_t timer);
