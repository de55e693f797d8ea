// CAMV and CAMH, the wall-mounted security cameras of stages 24 and 27 (and
// of stage 55, which places stage 27's kinds). CAMV sways its head up and
// down, CAMH sideways, each with a blinking lamp. The head is a breakable
// part: a hit on it breaks the head off (20 points, one flying piece, the
// break sound of material kind 1) and leaves the mount; a broken camera is
// remembered in its placement slot's saved byte and comes back broken.
// Broken, a CAMV still blocks as its sphere; a CAMH no longer does.
//
// Placement: position (CAMV: the mount, its y the centre of the sway; CAMH:
// the centre of the sway); angle y the facing of the mount; angle x bit 0
// turns the head the other way; CAMV's scale x is its sway speed in degrees
// a frame (amplitude 20), CAMH's scale x the amplitude and angle z the speed
// in angle units a frame. The loader keeps the sway's centre in scale y (and
// CAMH's centre z in scale z); the word after the flags holds the head's
// facing.
//
// Models are the stage's own data, looked up per stage under
// "korvaleStg%02dCamera" + "VMount", "VHead", "VLamp", "HMount", "HHead",
// "HLamp" (mesh nodes; the head and lamp nodes' positions are their places
// in the mount's frame) and "Texlist". Stage 55 takes stage 27's data and
// values. A missing node draws a plain box (said once) and the head and lamp
// then stand at their compiled places.
#pragma once
#include <cstdint>

#include "port/vx_math.h"
#include "src/kernel/task.h"

struct CollisionShape;

enum class SecurityCameraItem : int32_t { VMount, VHead, VLamp, HMount, HHead, HLamp, Texlist, Count };
// The data-module name of a stage's camera item ("korvaleStg24CameraVHead").
const char* SecurityCameraItemName(int32_t stage, SecurityCameraItem item);
// Tests: records in place of the data module's for every stage, by item.
extern const void* SecurityCameraOverride[int(SecurityCameraItem::Count)];

// What differs between the stages' copies: whose data they draw, and whether
// the lamp is drawn with fog off.
struct SecurityCameraStage {
    int32_t dataStage;
    bool lampFogOff;
};
SecurityCameraStage SecurityCameraStageOf(int32_t stage);

// The compiled places of the heads in the mount's frame (the data's head
// nodes stand there) and of the lamps where a stage lacks its lamp node.
constexpr VxVector kCamVHeadPlace = {20.0f, 0.0f, 1.0f};
constexpr VxVector kCamHHeadPlace = {13.0f, -14.5f, 0.0f};
constexpr VxVector kCamVLampPlace = {26.0f, 4.0f, 1.0f};
constexpr VxVector kCamHLampPlace = {13.0f, -8.0f, 6.0f};

// The camera's sphere: form 0, radius 8.5 at the position, class mask 0x77
// (collision class 4).
extern const CollisionShape kCameraSphereShape;
constexpr int32_t kSecurityCameraScore = 20;
constexpr int32_t kSecurityCameraBreakKind = 1;  // PlayBreakSound's material kind
constexpr uint32_t kSecurityCameraPieceFlags = 0x8070;
constexpr float kCamVAmplitude = 20.0f;
constexpr float kCamHLampStep = 3.5f;

// The rows' load functions and the cameras' task functions.
void LoadObjectCamV(Task* task);  // "CAMV"
void ObjectCamVExec(Task* task);
void ObjectCamVDisplay(Task* task);
void LoadObjectCamH(Task* task);  // "CAMH"
void ObjectCamHExec(Task* task);
void ObjectCamHDisplay(Task* task);
// One destructor for both kinds and every stage: the stage helpers' camera
// destructor (children freed, a broken camera kept in the slot's saved byte).
void ObjectCameraDestroy(Task* task);

// The head's point in the world: the head's place turned by the mount's
// position and angle y.
VxVector SecurityCameraHeadPoint(const Task* task, bool horizontal);
// CAMV's sway: centre y + 20 sin(trunc(scale x x degrees-to-angle) x frame).
float CamVSwayY(float centreY, float degreesPerFrame, uint32_t frame);
// CAMH's lamp: its drop step (0, 1, 2, 3, 4, 3, 2, 1 over 160 frames) and its
// dimming while it changes step (1 - u / 3 for u < 3, 0 to 15, (u - 15) / 3
// for 16 and 17, 1 for 18 and 19, u = t mod 20).
int32_t CamHLampStep(uint32_t frame);
float CamHLampFade(uint32_t t);
