// The karate ring's onlookers and its camera. The judge stands at the ring
// side, follows the fighters during the bout and points at the winner; four
// drummers behind the ring beat a slow rhythm through the menus, speed up when
// a course is confirmed and roll while the fighters are introduced. Both only
// read the flow's record (karate_main.h) and never change it. The camera task
// films the area: a user layer on camera 0 copies its eye and target every
// frame, and the task moves those two points along a fixed script that
// follows the flow (a long view in the menus, a sweep in, a close-up of each
// fighter, a framing of both during the bout, the result view, a slow move for
// a won course).
//
// The judge's and the drummers' models and motions are stage data
// (src/kernel/stage_data.h); without a model the plain built-in shape draws,
// said once in the debug output.
#pragma once
#include <cstdint>

#include "platform/layout.h"
#include "port/vx_math.h"
#include "port/vx_motionctl.h"

struct Task;
struct VxObject;
struct VxMotion;
struct CameraBlock;
struct CameraLayer;

// ---- The judge ----
// States (the ObjectWork action byte).
enum KarateJudgeState : uint8_t {
    kKarateJudgeReady = 0,
    kKarateJudgeWaitSign = 1,  // until the opponent-number sign
    kKarateJudgeWaitBout = 2,  // until the bout
    kKarateJudgeOpening = 3,   // 120 frames of the opening gesture
    kKarateJudgeFollow = 4,    // the bout: follows the fighters' midpoint
    kKarateJudgePoint = 5,     // points at the knock-out's winner
    kKarateJudgeDone = 6,      // until the screen has faded out
};

// In the judge's user slot (a tagged block).
struct KarateJudgeWork {
    float targetX;      // the fighters' midpoint x
    float swayX;        // the smoothed x
    int32_t swayPhase;  // 65,536 a turn
};
KORVALE_ASSERT_LAYOUT32(sizeof(KarateJudgeWork) == 12, "KarateJudgeWork is 12 bytes");

// Standing places; the judge uses place 0.
extern const VxVector KarateJudgePlaces[2];

// The judge's motion rows over its four motions A to D (0 to 3): motion, loop
// mode, blend frames, start, end, speed; no row has a next row.
struct KarateJudgeMotionRow {
    int32_t motion;
    uint16_t loopMode;
    int32_t blendFrames;
    float start, end, speed;
};
constexpr int kKarateJudgeMotionRows = 7;
extern const KarateJudgeMotionRow KarateJudgeMotions[kKarateJudgeMotionRows];
constexpr int32_t kKarateJudgeMotions = 4;
// The motion frame a draw on time holds (row 1).
constexpr float kKarateJudgeDrawFrame = 10.9f;

// In the judge's auxiliary slot (a tagged block): its motion controller, the
// table it plays (the rows above with the data's motions) and its model (null:
// the plain shape).
struct KarateJudgeMotion {
    MotionControl control;
    MotionTableEntry table[kKarateJudgeMotionRows];
    VxObject* model;
};

// The judge as a child of the karate main task, at place 0 facing angle 0;
// null (the task freed at its next step) when it cannot be made.
Task* CreateKarateJudge(Task* parent);
void KarateJudgeExec(Task* task);
void KarateJudgeDisplay(Task* task);
KarateJudgeWork* KarateJudgeWorkOf(Task* task);
KarateJudgeMotion* KarateJudgeMotionOf(Task* task);

// ---- The drummers ----
// States (the ObjectWork next-action byte).
enum KarateDrummerState : uint8_t {
    kKarateDrummerReady = 0,
    kKarateDrummerMenus = 1,    // the slow beat
    kKarateDrummerSpeedUp = 2,  // a course was confirmed
    kKarateDrummerWaitIntro = 3,
    kKarateDrummerRoll = 4,  // the roll while the fighters are introduced
    kKarateDrummerRested = 5,
};
// The drummer's kind (the ObjectWork byte after the kind byte).
constexpr uint8_t kKarateDrummerOneMotion = 1;
constexpr uint8_t kKarateDrummerTwoMotions = 2;

struct KarateDrummerSlot {
    float x, y, z;
    int32_t yAngle;
    uint8_t hasMotionB;
};
constexpr int kKarateDrummers = 4;
extern const KarateDrummerSlot KarateDrummerSlots[kKarateDrummers];

// In the drummer's user slot (a tagged block): its model tree (null: the
// plain shape) and motions A and B as found, the current one, the beat.
struct KarateDrummerWork {
    VxObject* model;
    VxMotion* motions[2];
    int32_t motion;  // 0 motion A, 1 motion B
    float beatFrame;
    float beatSpeed;
};

constexpr float kKarateBeatMenus = 0.14f;
constexpr float kKarateBeatFast = 0.3f;
constexpr float kKarateBeatWrap = 10.0f;
constexpr float kKarateRollEnd = 49.0f;
// The roll's drum: effect 3, played by the one-motion drummers while the
// beat frame lies strictly between 29 and 30 and again between 31 and 32.
constexpr int32_t kKarateDrumEffect = 3;
constexpr int32_t kKarateDrumFrames = 120;

// The level-3 manager "KarateDrummerMgrExec" and its four drummers; null when
// the manager cannot be made.
Task* CreateKarateDrummerMgr();
Task* CreateKarateDrummer(Task* manager, int32_t index);
void KarateDrummerExec(Task* task);
void KarateDrummerDisplay(Task* task);
void KarateDrummerDisplay4(Task* task);
KarateDrummerWork* KarateDrummerWorkOf(Task* task);

// ---- The camera ----
enum KarateCameraState : uint8_t {
    kKarateCameraStart = 0,
    kKarateCameraMenus = 1,
    kKarateCameraAppear = 2,  // waits for the bout display's frame
    kKarateCameraIntro = 3,   // the sweep in and the two close-ups
    kKarateCameraWaitBout = 4,
    kKarateCameraBoutStart = 6,
    kKarateCameraFraming = 7,
    kKarateCameraResult = 8,
    kKarateCameraCourseWon = 9,
    kKarateCameraCourseWonSlow = 10,
};

// In the camera task's user slot (a tagged block, zeroed).
struct KarateCameraWork {
    int16_t layer;  // the camera layer the karate mode was pushed on
    float targetSpeed;
    VxVector eye, eyeGoal, target, targetGoal, eyeStep, targetStep;
};
KORVALE_ASSERT_LAYOUT32(sizeof(KarateCameraWork) == 80, "KarateCameraWork is 80 bytes");

// The script's eye and target pairs, world units.
struct KarateCameraPoint {
    VxVector eye, target;
};
enum KarateCameraPointIndex : int32_t {
    kKarateViewMenus = 0,
    kKarateViewAppear = 1,
    kKarateViewBoutStart = 2,
    kKarateViewResult = 3,
    kKarateViewLeftFighter = 4,
    kKarateViewRightFighter = 5,
    kKarateViewCourseWon1 = 6,
    kKarateViewCourseWon2 = 7,
};
extern const KarateCameraPoint KarateCameraPoints[8];

// The bout framing's limits.
constexpr float kKarateFramingHeight = 13.0f;
constexpr float kKarateFramingTargetHeight = 11.0f;
constexpr float kKarateFramingMaxDistance = 35.0f;
constexpr float kKarateFramingMinZ = 10.0f;
constexpr float kKarateFramingMaxX = 20.0f;

// The level-2 task "KarateCameraExec"; null when it cannot be made.
Task* CreateKarateCamera();
void KarateCameraExec(Task* task);
// The user-mode function: the layer's eye and target into the camera's work,
// with distance 15 and no angles.
void KarateCameraUserFunction(CameraBlock* block, CameraLayer* layer);
// Pushes the user mode above camera 0's top (its adjust cleared first) and
// gives the new layer the two points.
void KarateCameraPush(VxVector* target, VxVector* eye);
// Adjust 0 and the release of camera 0's top layer.
void KarateCameraRelease();
// Cuts to the result view; called by the flow's result state.
void KarateCameraResultView(Task* task);
KarateCameraWork* KarateCameraWorkOf(Task* task);
