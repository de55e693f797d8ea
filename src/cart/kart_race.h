// The race: the rivals' driving and the autopilot, the race manager
// ("startGoalExec") with progress, laps, ranks, the finish and its record, the
// two-player retry prompt, and the start gate with the race start.
#pragma once
#include <cstdint>

struct Task;
struct KartWork;

// ---- Rivals (kart_rival.cpp)
// The course type's rival tuning, at the mode's first exec.
void SetRivalTuning(int32_t courseType, const uint8_t* memoryCourse);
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
Task* CreateRaceManager();
void startGoalExec(Task* task);
void RankKarts(float* scores, int32_t count, int32_t* order);
int32_t CrossedNodeLine(int32_t node, Task* kart);
void cartResultExec(Task* task);

// ---- The start gate (kart_gate.cpp)
// The countdown's end: the start task that releases the karts.
void StartKartRace();
