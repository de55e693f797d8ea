// The story pursuit (stage 70, course types 0 and 1): the intro roll, the
// per-frame story rules of the kart's exec (the 100-ring goal, the end of the
// course, the time over), the check gates that extend the time limit with
// their voices and banner, the pursued vehicle and the time-over task.
#pragma once
#include <cstdint>

struct Task;
struct VxMotion;
struct VxObject;

// The intro frame counter: 0 at each run's start, the intro ends on its
// 122nd frame (once the counter has passed 120).
extern int32_t KartStoryIntroFrames;
constexpr int32_t kKartStoryIntroLast = 120;
// The time limit the race manager starts with, and how near the pursued
// vehicle must come.
constexpr int32_t kKartStoryTimeLimit = 3600;
constexpr float kKartPursuitStartLead = 2000.0f;
constexpr float kKartPursuitMostLead = 4000.0f;
constexpr float kKartPursuitCatch = 100.0f;
// The end loop of the course: past node (length - 20) the kart goes back to
// node (length - 25), 3,200 units back along x.
constexpr int32_t kKartStoryEndNode = 20;
constexpr int32_t kKartStoryLoopNode = 25;
constexpr float kKartStoryLoopBack = 3200.0f;
constexpr int32_t kKartTimeOverWait = 180;

// Starts the intro of a run: the flag set, the counter at 0 (the karts'
// spawn calls it in the story).
void StartStoryIntro();
// State 9's roll, once a frame while the intro runs: z - 10, no yaw offset
// nor boost, the counter up; past 120 the intro ends and the kart drives.
void RollStoryIntro(Task* kart);
// The story rules of a player's kart, once a frame after its state (course
// types 0 and 1).
void RunStoryRules(Task* kart);

// ---- Check gates ("GATE2")
// The row's load function.
void LoadCheckGate(Task* task);
void DrawCheckGate(Task* task);
// The gate voices: first voice and follow-up (-1 none); rows 0-2 course type
// 0, rows 3-5 type 1.
extern const int16_t KartGateVoices[6][2];
constexpr int32_t kKartGateVoiceWait = 240;
// The voice of the next gate passed: the row of the gate-voice counter (plus
// 3 on course type 1), the counter up. A gate beyond the third of its course
// has no row of its own and plays nothing.
void PlayGateVoice();
// "timeExtExec": the time-extension banner (phase in the action byte, its
// counter in the spare word, x and y in the position), drawn by the HUD's
// DrawTimeExtension.
Task* CreateTimeExtensionBanner();
void timeExtExec(Task* task);

// ---- The pursued vehicle ("CartLimousineExec")
// Created at the end of the course for the kart (kept in its limousine
// field): lane 2 of the kart's node, the kart's y (+ 100 on course type 1),
// 2,000 ahead along x. Null when it cannot be had.
Task* CreatePursuedVehicle(Task* kart);
void CartLimousineExec(Task* task);
void DrawPursuedVehicle(Task* task);
// The lead over the kart (its ObjectWork's scale x) and the motion frame
// (scale y) of a vehicle task.
float PursuedVehicleLead(const Task* vehicle);
// The frame after `frame` of a motion of `frames` frames, wrapped at its
// last; 0 for a motion without frames.
float NextPursuitFrame(float frame, uint32_t frames);
// The pursuit textures ("cartLim" on course type 0, "limferrin" on type 1),
// loaded at the mode's first exec and released at its free.
void LoadPursuitTextures();
void ReleasePursuitTextures();

// ---- The time over ("CartTimeOverExec")
// Plays the time-over voice when the time limit is at or below 0; 180 frames
// later asks for the restart (4) while player 0 has lives left, else the end
// of the play (8), every frame from then on.
Task* CreateKartTimeOverTask();
void CartTimeOverExec(Task* task);
