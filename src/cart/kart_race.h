// The race: the rivals' driving and the autopilot, the race manager
// ("startGoalExec") with progress, laps, ranks, the finish and its record, the
// two-player retry prompt, and the start gate with the race start.
#pragma once
#include <cstdint>

#include "src/kernel/sequence.h"

struct Task;
struct KartWork;
struct VxSpriteFrame;

// ---- Rivals (kart_rival.cpp)
// The rubber band's tuning: kept from course to course, each course type
// setting what it sets at the mode's first exec.
extern float KartRivalSpeedScale;  // 0.8 at start
extern float KartRivalRankFactor;  // 0.3 at start: speed per rank step
extern float KartRivalChaseBonus;  // 0.1 at start: extra speed when not leading
// The course type's rival tuning, at the mode's first exec. Type 5 reads the
// memory course record (at least 72 bytes; null: nothing is set).
void SetRivalTuning(int32_t courseType, const uint8_t* memoryCourse);
// A rival's speed cap for its slot, laps and rank under the current tuning.
float RivalSpeedCap(int32_t slot, int32_t laps, int32_t rank);
// State 7: a rival's (or the autopilot's) driving for this frame.
void DriveRivalKart(Task* kart);
// A rival's return to the path after a fall.
void ReturnRivalToPath(Task* kart);
// A player's kart handed to the autopilot at the finish.
void HandKartToAutopilot(Task* kart);

// ---- The race manager (kart_race.cpp)
struct KartRaceGlobals {
    int32_t frames;
    int8_t clock[3];  // minutes, seconds, centiseconds
    int8_t lapTimes[2][3][3];
    int32_t timeLimit;
    int32_t finished;
    int32_t storyGoal;
    int32_t endCounter;
    int32_t finishedFrames;
    Task* playerKarts[2];
    int32_t gateVoiceCounter;
    int32_t hudOff;
    int32_t prompt;
};
extern KartRaceGlobals KartRace;
constexpr int32_t kKartRaceFrameCap = 268435456;
constexpr int32_t kKartLaps = 3;
// The memory course's stored best time (minutes, seconds, centiseconds), kept
// with the record its supplier gives; null when there is none.
extern int8_t* KartMemoryBestTime;
// The retry prompt clears the sequence controller's flag (src/kernel/sequence.h)
// while it lives.
Task* CreateRaceManager();
void startGoalExec(Task* task);
// Sorts count scores ascending with the order array alongside (a shell sort
// over a temporary block of the memory manager); nothing for a count below 2
// or a failed allocation.
void RankKarts(float* scores, int32_t count, int32_t* order);
int32_t CrossedNodeLine(int32_t node, Task* kart);
// The rank score of a kart: ((laps + 10) x 1000 + progress) x 1000 plus how
// far it is (0-100) from its node towards the next.
float KartRankScore(Task* kart);
void cartResultExec(Task* task);
// The prompt's phase (0 banner, 1 question, 2 restarting) and selection are
// its ObjectWork's action and next-action bytes; its idle counter the spare
// word.
void DrawRetryPrompt(Task* task);
// The prompt's eight frames on texture 0 of "resultCart", centred.
extern const VxSpriteFrame ResultSprites[8];
void DrawResultSprite(float x, float y, float depth, int32_t frame, float scale);

// ---- The start gate (kart_gate.cpp)
// The load function of the object list's "GATE" row.
void LoadKartGate(Task* task);
void DrawStartGate(Task* task);
// The gate's display kinds: 0-2 the countdown 3, 2, 1, 3 go, 4 lap, 5 new
// lap, 6 final lap, 7 finished.
constexpr int32_t kKartGateHold = 600;
// The countdown's end: the start task that releases the karts.
void StartKartRace();
