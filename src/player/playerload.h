// The playable characters' loaders by character id and the kart racing values
// the stage session reads and sets. The hero and the rival (ids 0 and 1) load
// from src/figure/vantu, the digger and the bat (ids 4 and 5) from
// src/figure/brakkon, the fox (id 2) from src/figure/ferrin, the scientist
// (id 3) from src/figure/grimbolt and the two walkers (ids 6 and 7) from
// src/figure/walker; each folder declares its loaders, and the player reaches
// them through its hook table (PlayerCalls.loadCharacter,
// src/player/player_hooks.h). The test character (a level-1 task with an
// ObjectWork whose kind byte and exact-character byte are set, entered in the
// per-player tables) stays for tests of the common player code.
#pragma once
#include <cstdint>

#include "port/vx_math.h"

struct Task;

// Character ids: 0 hero, 1 rival, 2 fox, 3 scientist, 4 digger, 5 bat,
// 6 fox walker, 7 scientist walker. A loader returns the task, or null.
// The loader of a character id 0-7 (null for an empty slot of the hook
// table), or null for any other value.
using PlayerLoader = Task* (*)(int32_t player);
PlayerLoader PlayerLoaderFor(int32_t character);

// The test character for a character id, kept for the ids whose own
// character is not built yet (and for tests of the common player code).
Task* LoadTestCharacter(int32_t player, uint8_t character, const char* name);

// The test character's exec, which every loader installs until each
// character's own exec lands.
void TestCharacterExec(Task* task);

// Player 0's last position, the highest and lowest heights it reached, its
// rings, the first step that ran with the stage ended and its position at the
// step before, kept by the characters' execs from the first step of a run
// (for the exit report).
struct PlayerRunTrace {
    int32_t valid;
    VxVector last;
    float highest;
    uint32_t firstFrame, lastFrame;  // the stage logic frames of the first and the last step
    uint32_t steps;
    // The actions the player went through, each change once (the first
    // kPlayerRunTraceActions of them).
    uint8_t actions[24];
    uint32_t actionCount;
    float lowest;           // the lowest height it reached
    int32_t rings;          // its ring count at its last step
    int32_t cleared;        // non-zero once a step ran with the stage ended
    uint32_t clearedFrame;  // the stage logic frame of the first such step
    VxVector beforeEnd;     // its position at its last step before the stage ended
    int32_t score;          // the score at its last step
    int32_t techniques;     // technique scores shown by then
    float health;           // its health gauge at its last step (the walkers')
    // The gravity axis codes it ran under, each change once (the first
    // kPlayerRunTraceGravity of them; the last is the code at its last step).
    uint8_t gravity[8];
    uint32_t gravityCount;
};
constexpr uint32_t kPlayerRunTraceGravity = 8;
constexpr uint32_t kPlayerRunTraceActions = 24;
extern PlayerRunTrace PlayerZeroTrace;
// Player 1's trace in a two-player run: its last position, highest and lowest
// heights, rings, first and last stage frames, steps and actions (the rest of
// the record stays zero).
extern PlayerRunTrace PlayerOneTrace;
struct ObjectWork;
struct PlayerWork;
// The last step of every character's exec for the traces (players 0 and 1).
void RecordPlayerRunTrace(const ObjectWork* object, const PlayerWork* work);

// Kart racing.
extern int32_t KartCourseType;  // 0-3
extern uint8_t KartRacerByte;
extern uint8_t KartModeFlag;  // set by the stage session on stages 70 and 71
