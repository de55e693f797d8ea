// Stage 13's street furniture: props that stand (a building front, palms,
// sliding doors, bars, two fences with collision, a hedge block players stand
// on), lamps and sign boards, the music switch that moves the stage to its
// second theme, and the steering zones that turn board riders towards the road.
//
// Props keep their model in the velocity-work slot and its texture list in the
// aux-work slot, both borrowed from the stage data (ForgetBorrowedWorkSlots
// clears them). A prop whose model the data lacks draws a plain box of its own
// colour and says so once in the debug output.
#pragma once
#include <cstdint>

#include "port/vx_math.h"
#include "src/kernel/task.h"

struct VxChunkModel;

// ---- Loads of the object-list rows ----
void ObjectSblg(Task* task);
void ObjectPalm(Task* task);
void ObjectSlider(Task* task);
void ObjectBar(Task* task);
void ObjectFenceS(Task* task);
void ObjectFenceL(Task* task);
void ObjectGreenB(Task* task);
void ObjectLamp(Task* task);
void ObjectSignBoard(Task* task);
void ObjectAdxChg(Task* task);
void ObjectGuidance(Task* task);

// ---- Props ----
void PropDisplayYaw(Task* task);
void LampDisplay(Task* task);
void SignBoardDisplay(Task* task);
// The plain boxes drawn for props whose model is missing (ARGB).
constexpr uint32_t kStreetPlainColour = 0xFFB0A070u;

// The sign board's picture: texture 5 + (angle X low byte mod 5).
constexpr int32_t kSignBoardFirstTexture = 5;
constexpr int32_t kSignBoardPictures = 5;
int32_t SignBoardTexture(int32_t angleX);
// Writes the texture index into the model's first texture chunk (the low 14
// bits; the top two kept). A model inside the data module is walked only
// inside the module. 1 when written, 0 when the model has no such chunk.
int32_t SetFirstStripTexture(VxChunkModel* model, int32_t texture);

// ---- Music switch ("ADXCHG") ----
// Its action byte.
enum : uint8_t {
    kMusicSwitchWaiting = 0,
    kMusicSwitchFired = 1,
    kMusicSwitchReset = 2,
    kMusicSwitchStateNine = 3,
    kMusicSwitchPlaying = 4,
};
void MusicSwitchExec(Task* task);
void MusicSwitchDestructor(Task* task);
// The stage's music stream 1, 2 or 3 (the three section themes) from the
// stage data; a stream the data lacks falls back to the stage's music name.
const char* StreetMusicStream(int32_t stream);

// ---- Steering zone ("GUIDANCE") ----
constexpr int32_t kGuidanceTurnStep = 3072;
constexpr int32_t kGuidanceFacingWindow = 6144;
constexpr float kGuidanceSteerSpeed = 2.0f;
constexpr float kGuidancePushBelow = 1.2f;
constexpr float kGuidancePush = 0.1f;
void GuidanceExec(Task* task);
// Whether the point lies in the zone's box (its surface counts as inside).
bool GuidanceContains(const ObjectWork* zone, const VxVector* point);
