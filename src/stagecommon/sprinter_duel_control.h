// The sprinters' duel control: one level-0 task per duel stage plays the
// other sprinter (player 1) through its pad, after the pads are read and
// before the player tasks run, and owns the fight's frame around it: the
// opponent's health gauge, the caption and intro camera, handing control to
// the user, the retry message, holding the opponent in the arena, and on the
// course the speed matching, the comeback after a fall and the special
// attack. Two arenas: a ring about a reference point (stage 19) and a running
// course along +x (stage 42).
#pragma once
#include <cstdint>

#include "platform/layout.h"
#include "port/vx_math.h"
#include "src/kernel/task.h"

struct BossTitleDescriptor;
struct VxTexlist;

// ---- The per-stage record ----
enum class SprinterArena : uint8_t { Ring, Course };

struct SprinterDuelStage {
    SprinterArena arena;
    const char* taskName;
    float fullHealth;                       // the opponent's health at creation and reset
    int8_t outState;                        // the state that does nothing once a fighter is out
    int8_t fightState;                      // entered after the intro
    int16_t fightTimerLow, fightTimerHigh;  // its timer: Random(low, high)
    VxVector reference;                     // the arena's reference point (the retry message is 300 above it)
    int8_t retryNamedCharacter;             // player 0's character id that adds 3 to the message index
    int32_t introVoice[2];                  // by the opponent's character kind 0, 1
    uint8_t introVoiceClass;
    uint8_t introStopsVoices;  // the interruptible voices are stopped first
};
extern const SprinterDuelStage kSprinterDuelRing;    // stage 19
extern const SprinterDuelStage kSprinterDuelCourse;  // stage 42

// The caption texture list a stage gives for the opponent's character kind
// (0 hero, 1 rival): the control fills it from that kind's archive with
// LoadTexlistFile and releases it with the task. Null: no caption.
using SprinterCaptionList = VxTexlist* (*)(int32_t kind);

// Made by the stage init after both sprinters are loaded (player 1 the
// opponent): "ControlKazrel_stg19" or "ControlKazrel" at level 0. Null when no
// task can be had; without its work record the task frees itself on its
// first step.
Task* CreateSprinterDuelControl(const SprinterDuelStage& stage, SprinterCaptionList captionList);

// The duel stages' init's first step: the other sprinter (the rival against
// the hero, character 0, and the hero against the rival, 1; any other
// character meets nobody) is loaded into player slot 1, placed at its start
// as a rival whose miss clears the stage (kind byte 3), its pad is taken away
// and the stage's duel control is made. Returns the control task (null: no
// opponent, or no task could be had).
Task* LoadSprinterDuelOpponent(const SprinterDuelStage& stage, SprinterCaptionList captionList);
constexpr uint8_t kSprinterDuelRivalKind = 3;

// ---- The control record (zeroed, in the task's user-work slot) ----
struct DuelControlWork {
    int8_t state;
    uint8_t messageFlag;  // 1 once this attempt's retry message was made
    int16_t count;        // steps since the last state change
    int16_t timer;        // the limit some states compare count with
    VxVector introPoint;  // looked at by the intro camera
    VxVector pairPoint;   // the course only: the two-point camera's second point
};
KORVALE_ASSERT_LAYOUT32(sizeof(DuelControlWork) == 32, "DuelControlWork keeps its 32-bit layout");

DuelControlWork* DuelControlWorkOf(Task* task);
// The stage record the task was made with (null for another task).
const SprinterDuelStage* SprinterDuelStageOf(const Task* task);

// The ring's states.
enum SprinterRingState : int8_t {
    kRingWait = 0,
    kRingIntro = 1,
    kRingChase = 2,
    kRingJump = 3,
    kRingSecondJump = 4,
    kRingCircle = 5,
    kRingAttack = 6,
    kRingRecovery = 7,
    kRingChaseAgain = 8,
    kRingOut = 9,
};
// The course's states.
enum SprinterCourseState : int8_t {
    kCourseWait = 0,
    kCourseIntro = 1,
    kCourseChase = 2,
    kCourseJump = 3,
    kCourseSecondJump = 4,
    kCourseBeside = 5,
    kCourseLeap = 6,
    kCourseAttack = 7,
    kCourseAfterSpecial = 8,
    kCourseFallen = 9,
    kCourseSpecial = 10,
    kCourseHeld = 11,
    kCourseChaseAgain = 12,
    kCourseOut = 13,
};

// ---- The arena values ----
constexpr float kRingFloor = -45.0f;
constexpr float kRingRadius = 130.0f;     // at this distance or beyond the opponent is put back
constexpr float kRingPutBack = 129.0f;    // at this radius
constexpr float kCircleDistance = 35.0f;  // circling about the hero
constexpr float kCourseHalfWidth = 50.0f;
constexpr float kCourseComebackAhead = 450.0f;
constexpr float kCourseFallHeight = -50.0f;
constexpr float kCourseLagBehind = 150.0f;

// ---- The captions ----
// The archives of the opponent's kind 0 and 1 and the compiled-in captions:
// the letters are the archive's textures under global numbers from the first
// index on, one after the other, each kSprinterCaptionGlyph square.
const char* SprinterCaptionArchive(int32_t kind);
constexpr int32_t kSprinterCaptionLetters[2] = {5, 6};
constexpr uint32_t kSprinterCaptionFirstIndex[2] = {96640, 96660};
constexpr int16_t kSprinterCaptionGlyph = 32;
constexpr int16_t kSprinterCaptionFrames = 480;
// The descriptor of kind 0 or 1 (its texture list left null).
BossTitleDescriptor SprinterCaptionDescriptor(int32_t kind);
// The destructor: releases the caption list the task loaded.
void ReleaseDuelCaptionTexture(Task* task);

// ---- Steps, for the stage and for tests ----
void ControlKazrelStg19(Task* task);
void ControlKazrel(Task* task);
// The ring clamp of the end of each step (the opponent put back at 129 along
// its horizontal offset from the reference point; with no offset x and z stay).
void KeepOpponentInRing();
void KeepOpponentOnCourse();
void UpdatePairCameraPoint(DuelControlWork* work);
// The circling aim about the hero at this frame.
VxVector SprinterCircleAim(const VxVector& hero, uint32_t frame);
// Random(a, b) = trunc(r (b - a) + a), r a fresh rand() / 32768.
int32_t SprinterRandom(int32_t a, int32_t b);
// The course's brake factor by the opponent's health.
float CourseBrakeFactor(float health);
