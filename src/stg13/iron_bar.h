// Iron bars ("IRONBAR") of stages 13 and 14: a horizontal bar a player grabs by
// running into it. He swings round it; pressing the action button while the
// swing passes the launch window throws him along a ballistic arc to the
// landing point of the placement under a camera of the bar's own; pressed
// outside the window he just lets go. Inside the window he is lit by stage
// light 4 (the stage's bar lighting record) and a glow fan is drawn on the bar.
//
// Placement: position the bar's middle, angle Y its heading (the bar lies
// across it), angle X low byte the half length - 1, angle Z low byte the extra
// grab radius, scale the landing point.
//
// The throw, the window, the swing speed and the flight camera are the shared
// ones of src/stagecommon/iron_bar_flight.h.
//
// Stage 14 keeps a copy: one bar per player (the placed bar serves player 0, a
// clone child serves player 1), each reacting only to its own player.
#pragma once
#include <cstdint>

#include "port/vx_math.h"
#include "src/kernel/task.h"
#include "src/stagecommon/iron_bar_flight.h"

struct VxObject;
struct StageLight;

// The bar's record in the task's velocity-work slot. The three spare words
// keep the launch-window flag, the flight spin rate (a float) and, in stage
// 14, the in-use-during-freeze flag.
struct IronBarWork {
    uint32_t spare[3];
    float swingSpeed;      // degrees per frame, signed
    int32_t swingAngle;    // angle units
    int32_t throwHeading;  // yaw from the bar to the landing point
    int32_t launchAngle;   // elevation of the throw's initial velocity
    float velocityX, velocityY, velocityZ;
    int32_t riseFrames, fallFrames, totalFrames;
    float grabOffset;     // along the bar
    int32_t cameraLayer;  // -1: none held
    int32_t rider;        // 0 or 1
};
struct IronBar14Work {
    IronBarWork bar;
    int32_t flightFrames;
};
static_assert(sizeof(IronBarWork) == 64, "IronBarWork is 64 bytes");
static_assert(sizeof(IronBar14Work) == 68, "IronBar14Work is 68 bytes");

constexpr uint32_t kIronBarWindowWord = 0;
constexpr uint32_t kIronBarSpinWord = 1;
constexpr uint32_t kIronBarFreezeWord = 2;

// States (the action byte).
constexpr uint8_t kIronBarIdle = 0;
constexpr uint8_t kIronBarSwinging = 1;
constexpr uint8_t kIronBarThrown = 2;

constexpr int32_t kIronBarRegrabFrames = 20;
constexpr int32_t kIronBarGrabEffect = 0x2004;
constexpr int32_t kIronBarWindowEffect = 6;
constexpr int32_t kIronBarWindowEffectFrames = 20;
constexpr int32_t kIronBarVibrationValue = 15;
constexpr int32_t kIronBarVibrationStrength = 4;
constexpr int32_t kIronBarLightSlot = 4;
constexpr int32_t kIronBarLandingCountdown = 2;
constexpr uint32_t kIronBarGlowColourA = 0x30804000u;
constexpr uint32_t kIronBarGlowColourB = 0x70FF0000u;
// The player's actions and their arguments (the swing and flight motions).
constexpr uint8_t kIronBarActionMotion = 9;
constexpr uint8_t kIronBarActionRelease = 15;
constexpr int32_t kIronBarMotionSwing = 0xC0, kIronBarMotionSwingBack = 0xC1;
constexpr int32_t kIronBarMotionThrow = 0xC3, kIronBarMotionThrowBack = 0xC2;
constexpr int32_t kIronBarMotionFlight = 0xC5, kIronBarMotionFlightBack = 0xC4;
constexpr int32_t kIronBarMotionFlightEnd = 0xC6;
// The rider's hand below the bar while swinging, and the small hand offsets of
// the three flight pose stages (in the throw's frame).
constexpr VxVector kIronBarHandOffset = {0.0f, -10.0f, 0.0f};
extern const VxVector kIronBarFlightHand[3];

// Stage 13.
void ObjectIronBar(Task* task);
void ObjectIronBarExec(Task* task);
void ObjectIronBarDisplay(Task* task);
void ObjectIronBarDestroy(Task* task);
// Stage 14 (its module installs these in its own object list).
void ObjectIronBar14(Task* task);
void ObjectIronBar14Exec(Task* task);

IronBarWork* IronBarWorkOf(Task* task);
// The flight frame counter of a bar (either stage).
int32_t IronBarFlightFrames(Task* task);
// The glow model and the lighting record a stage's bars use (null: missing;
// the glow then draws as a plain built-in fan, and light 4 keeps what it has).
VxObject* IronBarGlowModel(int32_t stage);
const StageLight* IronBarLightRecord(int32_t stage);
