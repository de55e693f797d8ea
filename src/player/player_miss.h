// Death zones and the player miss: the watcher task that catches players 0
// and 1 in a stage's death zones, the common miss (action, voice, miss
// camera and the 121-frame wait) and what follows it: one-player play hands
// the turn back to the game sequence, versus play puts the player back at
// its start with no rings and a comeback special level, and a computer
// opponent's miss gives the stage to the other player.
#pragma once
#include <cstdint>

#include "platform/layout.h"
#include "port/vx_object.h"
#include "src/kernel/task.h"

// One entry of a death-zone list; the list ends with a null model.
struct DeathZoneEntry {
    uint32_t flags;  // bits 0-7 character mask, kDeathZone* bits
    Ref32<VxObject> model;
};
static_assert(sizeof(DeathZoneEntry) == 8, "DeathZoneEntry is two words");

constexpr uint32_t kDeathZoneCharacterMask = 0xFFu;
constexpr uint32_t kDeathZoneSink = 1u << 24;
constexpr uint32_t kDeathZoneWater = 1u << 25;
constexpr uint32_t kDeathZoneAnyPolygon = 1u << 26;  // any zone polygon below or above
constexpr uint32_t kDeathZoneAnyAbove = 1u << 27;    // any zone polygon above
constexpr uint32_t kDeathZoneMarker = 1u << 31;      // drawn only, never tested
// How far below a plain zone's surface a player is caught.
constexpr float kDeathZoneReach = 30.0f;
// Frames of the miss wait; its consequences come on the run after them.
constexpr int32_t kMissWaitFrames = 121;

// The running watcher and its list; the watcher's destructor clears both.
extern Task* CurrentDeathZoneTask;
extern const DeathZoneEntry* CurrentDeathZoneList;

// The watcher's user work: byte 1 the just-missed mask (bit n = player n),
// word 1 the list.
struct DeathZoneWatchWork {
    uint8_t spare0;
    uint8_t justMissed;
    uint8_t spare1[2];
    const DeathZoneEntry* list;
};
// A miss task's user work (also the sink and water misses).
struct PlayerMissWork {
    int8_t player;
    uint8_t pad;
    int16_t counter;
    float surfaceHeight;  // sink-hold children: the zone surface height
};

// A death-zone list taken from the data module: the entries whose records lie
// inside the module image (zones with sound collision models, markers with a
// model) are copied, at most kDeathZoneCapacity of them; a bad entry is skipped
// and said once in the debug output. Null when the symbol is null or no entry
// is usable. Lists outside the module are the program's own and kept as they are.
constexpr int kDeathZoneCapacity = 64;
const DeathZoneEntry* TakeDeathZoneList(const void* symbol);

// 1, or 0 when the task or its work cannot be made.
int32_t KillPlayerFallingDownStage(const DeathZoneEntry* list);
void KillPlayerFallingDownStageP(Task* task);
void KillPlayer(int32_t player);
void StartPlayerMissed(int32_t player);
void StartPlayerMissedEffects(int32_t player);
void StartPlayerMissedEffectsWithMotion(int32_t player);
void RevivePlayer(int32_t player);
void GrantMissComebackLevel(int32_t player);
void GamePlayerMissed(Task* task);
void StartPlayerSink(Task* watcher, int32_t player, float surfaceHeight);
void StartPlayerWaterMiss(Task* watcher, int32_t player);
// Puts a missed player of versus play back at its start: revived, no rings,
// the camera reset and a comeback level (shared with the drowning countdown).
void ReturnVersusPlayer(int32_t player);

// The position text of the usage-metrics event: "%.2f, %.2f, %.2f" with '.'
// as the decimal point whatever the locale.
void FormatMissPosition(char* out, uint32_t capacity, float x, float y, float z);
