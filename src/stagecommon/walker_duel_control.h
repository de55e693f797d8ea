// The walkers' duel control: one level-0 task per walker duel stage plays the
// other walker (player 1) through its pad, after the pads are read and before
// the player tasks run, and owns the fight's frame around it: the intro with
// its caption and camera, the opponent's health gauge (half its health), the
// retry message, holding the opponent in the arena and the reset on restart.
// Two arenas: a box in the yard (stage 20) and a ring under the dome
// (stage 29), whose control also keeps the user's walker above the floor and
// uses the two-player special levels 2 and 3.
#pragma once
#include <cstdint>

#include "platform/layout.h"
#include "port/vx_math.h"
#include "src/kernel/task.h"

struct BossTitleDescriptor;
struct VxTexlist;

// ---- The per-stage record ----
enum class WalkerArena : uint8_t { Box, Ring };

struct WalkerDuelStage {
    WalkerArena arena;
    int16_t introTimer;        // the intro ends once count exceeds it
    int32_t introYawOffset;    // added to the opponent's Y angle for the intro camera
    float introStartDistance;  // the intro camera's distances
    float introEndDistance;
    int32_t introSweep;          // its yaw sweep
    int32_t introVoice[2];       // class 2 at count 120, by the opponent's id 6, 7
    int16_t introVoiceCooldown;  // the taunt cooldown set with the intro voice (0: none)
    int8_t firstFightState;      // entered after the intro
    VxVector reference;          // the arena reference point
    float fullHealth;            // the opponent's health after a reset
};
extern const WalkerDuelStage kWalkerDuelYard;  // stage 20
extern const WalkerDuelStage kWalkerDuelDome;  // stage 29

// The caption texture list a stage gives for the opponent's character id
// (6 fox pilot's walker, 7 scientist's walker): the control fills it from that
// id's archive with LoadTexlistFile and releases it with the task. Null: no
// caption.
using WalkerCaptionList = VxTexlist* (*)(int32_t characterId);

// Made by the stage init after both walkers are loaded (player 1 the
// opponent): "ControlFerrinWalker" at level 0. Null when no task can be had;
// without its work record the task frees itself on its first step. The dome's
// task has an empty display.
Task* CreateWalkerDuelControl(const WalkerDuelStage& stage, WalkerCaptionList captionList);

// ---- The control record (zeroed, in the task's user-work slot) ----
struct WalkerDuelControlWork {
    int8_t state;
    uint8_t messageFlag;    // 1 once this attempt's retry message was made
    int16_t count;          // steps since the last state change
    int16_t timer;          // the limit some states compare count with
    int16_t voiceCooldown;  // the yard: steps before another taunt may play
    float gaugeValue;       // player 1's health x 0.5, shown by the gauge
    VxVector cameraPoint;   // looked at by the intro camera (and the dome's fight camera)
};
KORVALE_ASSERT_LAYOUT32(sizeof(WalkerDuelControlWork) == 24, "WalkerDuelControlWork keeps its 32-bit layout");

WalkerDuelControlWork* WalkerDuelControlWorkOf(Task* task);
// The stage record the task was made with (null for another task).
const WalkerDuelStage* WalkerDuelStageOf(const Task* task);

// The yard's states.
enum WalkerYardState : int8_t {
    kYardWait = 0,
    kYardIntro = 1,
    kYardApproach = 2,
    kYardIdle3 = 3,
    kYardCircle = 4,
    kYardClose = 5,
    kYardStrafe = 6,
    kYardPause = 7,
    kYardReturnFire = 8,
    kYardOut = 9,
    kYardApproachAgain = 10,
};
// The dome's states.
enum WalkerDomeState : int8_t {
    kDomeWait = 0,
    kDomeIntro = 1,
    kDomeAim = 2,
    kDomePressOn = 3,
    kDomeIdle4 = 4,
    kDomeCircle = 5,
    kDomeFacingFire = 6,
    kDomeEvade = 7,
    kDomeWaiting = 8,
    kDomeReturnFire = 9,
    kDomeSpecial2 = 10,
    kDomeSpecial3 = 11,
    kDomeFarSide = 12,
    kDomeDefeated = 13,
    kDomeAimAgain = 14,
};

// ---- The arena values ----
constexpr float kYardBoxXMin = -175.0f, kYardBoxXMax = 205.0f;
constexpr float kYardBoxYMin = -340.0f, kYardBoxYMax = -70.0f;
constexpr float kYardBoxZMin = -320.0f, kYardBoxZMax = 280.0f;
constexpr float kDomeRingRadius = 130.0f;
constexpr float kDomeFloor = -50.0f;
constexpr int16_t kYardTauntCooldown = 480;
constexpr int32_t kWalkerSpecialTimer = 60;

// ---- The captions ----
// The archive of character id 6 or 7 ("TITLETEX_FERRIN", "TITLETEX_GRIMBOLT";
// null for other ids) and the compiled-in captions: the letters are the
// archive's textures under global numbers from the first index on, one after
// the other, each kWalkerCaptionGlyph square.
const char* WalkerCaptionArchive(int32_t characterId);
constexpr int32_t kWalkerCaptionLetters[2] = {6, 8};  // by id 6, 7
constexpr uint32_t kWalkerCaptionFirstIndex[2] = {96680, 96700};
constexpr int16_t kWalkerCaptionGlyph = 32;
constexpr int16_t kWalkerCaptionFrames = 480;
// The descriptor of id 6 or 7 (its texture list left null).
BossTitleDescriptor WalkerCaptionDescriptor(int32_t characterId);
// The destructor: releases the caption list the task loaded.
void ReleaseWalkerCaptionTexture(Task* task);

// ---- Steps, for the stages and for tests ----
void ControlFerrinWalkerYard(Task* task);
void ControlFerrinWalkerDome(Task* task);
// Player 1 moved into the yard's box when any coordinate is outside.
void KeepWalkerInArenaBox();
// Player 0 lifted to -50 when below it.
void KeepHeroAboveFloor();
// Player 1 put back at radius 130 along its horizontal offset from the dome's
// reference point (at height max(y, -50)) and its stick turned 0x4000 when it
// is 130 or more from the reference point; with no horizontal offset x and z
// stay.
void KeepWalkerInRing();
// Whether player 1 is locked on by the user's walker or player 0 holds action.
bool IsLockOnThreat();
// Random(a, b) = trunc(r (b - a) + a), r a fresh rand() / 32768.
int32_t WalkerRandom(int32_t a, int32_t b);
// The taunt of the yard's close-range change by the opponent's id and its
// variant byte (the costume byte: 62 and 61 select the first of each pair).
int32_t WalkerTauntVoice(int32_t characterId, int32_t variant);
