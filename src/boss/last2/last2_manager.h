// The players' manager of the second final boss fight: one level-0 task that
// decides which super form is active, hands control over after every hit on
// the boss (and when the active character crosses into the other's half),
// drains the active character's rings once every 61 frames, loses the fight
// when they run out, and shows the timed messages of the fight's five minutes.
#pragma once
#include <cstdint>

#include "platform/layout.h"

struct Task;

// Manager states.
enum : int8_t {
    kPlayersManagerPlay = 0,
    kPlayersManagerHandOut = 1,
    kPlayersManagerHandIn = 2,
    kPlayersManagerSettle = 3,
    kPlayersManagerLost = 4,
};

struct PlayersManagerWork {
    int8_t active;        // 0 the hero's super form, 1 the rival's
    int8_t state;         // kPlayersManager*
    int8_t handOvers[2];  // per player: times handed out (at most 127)
    int8_t bossHit;       // 1 when the coming hand-over follows a hit on the boss
    int8_t hits;          // hits on the boss so far
    int8_t messageStep;   // 0..10 timed messages shown
    int8_t spare;
    int16_t stateTimer;     // frames in the state
    int16_t drainCounter;   // frames since the last ring drain
    int16_t ringGrant;      // rings of an incoming player
    int16_t voiceCooldown;  // frames until a manager line may play
};
static_assert(sizeof(PlayersManagerWork) == 16, "PlayersManagerWork fits the user work slot");

// The manager's record while it runs (null otherwise).
extern PlayersManagerWork* PlayersManager;

// Creates the level-0 task "LastBoss2GamePlayersManagerExecutor" when no
// manager exists; returns the task (null when one exists or nothing could be
// made).
Task* CreatePlayersManager();
void LastBoss2GamePlayersManagerExecutor(Task* task);

// Starts a hand-over to the other player (after a hit on the boss when the
// boss hit byte is set, see `ReportPlayersManagerBossHit`).
void StartPlayerHandOver();

// The three voice streams: a busy manager line (class 3) is stopped, any other
// busy stream gives -1; otherwise 0.
int32_t IsVoicePlaying();

// Queries and reports for the boss and its attacks; without a manager the
// queries answer player 0 and the play state.
int32_t PlayersManagerActivePlayer();
int32_t PlayersManagerState();
// The next hand-over follows a hit on the boss (its hit byte = 1).
void ReportPlayersManagerBossHit();
// No ring drains this frame (the boss's appearance, hit and defeat states).
void ResetPlayersManagerDrain();

// The stage message a timed message step (0..9) shows: 4, 14, 6, 8, 10, 12,
// 16, 18, 20, 22, one more while the rival is active; -1 for another step.
int32_t PlayersManagerMessageNumber(int32_t step, int32_t active);
// The stage frame each step waits for: 1,800 (0:30) to 17,400 (4:50).
uint32_t PlayersManagerMessageFrame(int32_t step);

// Ring drain, hand-over and message constants.
constexpr int32_t kPlayersManagerDrainFrames = 61;
constexpr int32_t kPlayersManagerAllGoneFrame = 18000;
constexpr float kPlayersManagerCrossing = 50.0f;
