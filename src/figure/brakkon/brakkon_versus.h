// The digger family's sunglasses and its three two-player specials. Each is a
// small task in the style of the hero family's specials (vantu_versus.h),
// whose overlay and countdown it shares:
// - the sunglasses (request 82): 30 frames, then 8 frames of turning them on;
//   from then on the wearer's bit in `SunglassesMask` is set and its half of
//   the screen is tinted, until the jump button or the stage's end;
// - the earthquake (level 1, request 83): 60 frames after the start the
//   victim's camera shakes and, when it stands on the ground, it is knocked
//   down;
// - the earthflame (level 2, request 84): a hit on the 25th frame that
//   remaps the victim's stick directions, cut off when the task ends;
// - the power flash (level 3, request 85): the victim's input is taken away
//   for the flash's duration, which the victim's mashing shortens.
#pragma once
#include <cstdint>

#include "src/kernel/task.h"

struct ObjectWork;
struct PlayerWork;
struct PlayerVelocityWork;

// The manager work records (in the task's user work, zeroed).
struct BrakkonSunglassesWork {
    uint8_t player;
    uint8_t pad;
    uint16_t counter;
};
static_assert(sizeof(BrakkonSunglassesWork) == 4, "the sunglasses' work is 4 bytes");
struct BrakkonEarthquakeWork {
    uint8_t victim;
    uint8_t attackerKind;
    uint16_t counter;
};
static_assert(sizeof(BrakkonEarthquakeWork) == 4, "the earthquake's work is 4 bytes");
struct BrakkonEarthflameWork {
    uint8_t attacker;
    uint8_t victim;
    uint16_t counter;
};
static_assert(sizeof(BrakkonEarthflameWork) == 4, "the earthflame's work is 4 bytes");
struct BrakkonPowerFlashWork {
    uint8_t victim;
    uint8_t attackerKind;
    uint16_t counter;  // 20 frames of lead-in before the input goes
    uint16_t duration;
};
static_assert(sizeof(BrakkonPowerFlashWork) == 6, "the power flash's work is 6 bytes");

// The running power flash of attacking player 0 and 1, null when none.
extern Task* PowerFlashTasks[2];

// Before a forced (class 3) voice: stops each of the two voice streams unless
// it is busy with a voice of priority class 0 to 2. The family's forced
// voices and the stage duel's voices both clear the streams so.
void ClearDuelVoiceStreams();

// Once a frame before the request ring is read: turns the highest earned
// special level into request 85, 84 or 83. 1 when it pushed a request, or
// when level 3 waits for this player's running power flash; else 0.
int32_t CheckBrakkon2PSpecialAttack(PlayerWork* work, ObjectWork* object);

void StartBrakkonSunglasses(PlayerWork* work, ObjectWork* object);
void StartBrakkon2PEarthquake(ObjectWork* object, PlayerVelocityWork* velocity, PlayerWork* work);
void StartBrakkon2PEarthflame(ObjectWork* object, PlayerWork* work);
void StartBrakkon2PPowerFlash(ObjectWork* object, PlayerWork* work);

// Task callbacks.
void BrakkonSunglassesMan(Task* task);
void DrawBrakkonSunglasses(Task* task);
void EndBrakkonSunglasses(Task* task);
void Brakkon2PEarthquakeMan(Task* task);
void EndBrakkon2PEarthquake(Task* task);
void Brakkon2PEarthflameMan(Task* task);
void EndBrakkon2PEarthflame(Task* task);
void Brakkon2PPowerFlashMan(Task* task);
void DrawBrakkon2PPowerFlash(Task* task);
void EndBrakkon2PPowerFlash(Task* task);
