// KEY (row 67 of stage 28's list): a key a player picks up, carries and drops
// beside the keyhole of its number. Lying close enough above the keyhole it
// homes in by itself (state 1), snaps over the hole, sinks in (state 2) and
// stays seated (state 3); the keyhole and key door of that number then open
// the way (key_door.h). A loose key carried off and lost goes back to its
// place, unseen, when the first player comes back there (state 4).
//
// The number is the integer part of |parameter z| modulo 2 (through
// crt::FloatToInt and an unsigned remainder: a NaN or a huge parameter gives
// key 0). Task records: the ObjectWork, the KeyWork in the user-work slot, an
// ObjectMoveWork in the aux slot while the key is loose, and one child (a
// class-9 sphere of kind 6 that follows the key). The key never range-checks:
// it lives until the stage ends, and a new one starts loose at home.
#pragma once
#include <cstdint>

#include "platform/layout.h"
#include "src/kernel/task.h"

struct ObjectWork;

namespace stg28 {

// The key's states.
constexpr int32_t kKeyLoose = 0, kKeyHoming = 1, kKeySinking = 2, kKeySeated = 3, kKeyReturnHome = 4;
constexpr int32_t kKeyNoRequest = -1;
constexpr int32_t kKeyNumbers = 2;

// The key's record (user-work slot), fields in this order.
struct KeyWork {
    int32_t state;
    int32_t requestedState;  // -1: none
    int32_t timer;           // frames since the state was entered
    float vx, vy, vz;        // states 1 and 2
    float homeX, homeY, homeZ;
    float fade;          // 1.0
    uint32_t flagsCopy;  // the ObjectWork flags of the last frame (0x8000: held)
};
KORVALE_ASSERT_LAYOUT32(sizeof(KeyWork) == 44, "KeyWork is 44 bytes");

// The live key of each number (null: none); the keyholes read them.
extern Task* KeySlots[kKeyNumbers];

// The key (and keyhole, key door) number of a placement: |parameter z|'s
// integer part modulo 2.
int32_t KeyNumberOf(const ObjectWork* o);

// Rules of the key.
constexpr float kKeySeatReach = 23.3556f;  // horizontal distance below which it homes in
constexpr float kKeySeatHeight = 10.0f;    // the seat above the keyhole's y
constexpr float kKeySeatSlack = 2.0f;      // |y - (keyhole y + 10)| below this
constexpr float kKeySunkHeight = 7.1281f;  // the seated key above the keyhole's y
constexpr int32_t kKeyHomingFrames = 900;  // snaps when the timer exceeds this
constexpr int32_t kKeySinkingFrames = 180;
constexpr int32_t kKeyHomingTurn = 0x180;  // angle y a frame while homing
constexpr float kKeyPull = 0.02f, kKeyFall = 0.08f, kKeyDamping = 0.9f;
constexpr float kKeyGoHomeLeast = 150.0f;  // least distance from home to go back
constexpr float kKeyGoHomeSight = 300.0f;  // key or home this far from the eye counts as unseen
constexpr float kKeyHomeStep = 15.0f;      // the first player this near home sends it back
constexpr float kKeyNearSound = 100.0f;
// Sounds: near (6, 15 frames, -15), homing (8) and seated (9) at volume 125.
constexpr int32_t kKeyNearEffect = 6, kKeyHomingEffect = 8, kKeySeatedEffect = 9;
constexpr int32_t kKeyNearFrames = 15, kKeyNearVolume = -15, kKeyEffectVolume = 125;
// The move work's three parameters of the loose key (restitutions and friction).
constexpr float kKeyWallBounce = 0.5f, kKeyFloorBounce = 0.25f, kKeyFloorFriction = 0.5f;
constexpr uint32_t kKeyMoveFlags = 0x18u;

// The functions of the task.
void LoadKey(Task* task);  // "KEY"
void KeyExec(Task* task);
void KeyDisplay(Task* task);
void KeyDestructor(Task* task);
void KeyChildExec(Task* task);
KeyWork* GetKeyWork(Task* task);
const KeyWork* GetKeyWork(const Task* task);
// 1 when the key fits its keyhole: a keyhole of its number, the key loose,
// within 23.3556 of it horizontally and |y - (its y + 10)| < 2.
int32_t KeyIsSeatable(const Task* task);
// 1 when the loose key, at least 150 from home, may go back unseen: the key
// or home off screen, or either 300 or more from the eye.
int32_t KeyCanGoHome(const Task* task);
// The key's blink level at a stage frame: 0.4 + 0.6 f (f rising over 0-14
// of each 60, falling over 15-59).
float KeyBlinkLevel(uint32_t frame);

}  // namespace stg28
