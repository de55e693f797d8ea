// Scene playback of a loaded scene event: the scene clock and the cut it
// selects, the camera from the cut's camera motion, the two event lights, and
// the three display passes of the eventExec task that draw scene 0 (shown
// throughout) and the current cut: entities by draw kind, projected shades
// rendered from above into the 16 shade slots, planar reflections, animated
// textures, the step sequence and the colour overlays.
//
// The scene is the one the loader left (event_load.h): records are host order
// and pointers native after conversion.
#pragma once
#include <cstdint>

#include "platform/layout.h"
#include "port/vx_angle.h"
#include "port/vx_math.h"
#include "port/vx_view.h"

struct Task;
struct VxObject;
struct VxMotion;
struct VxMatrix;

// ---- Records of the converted scene (layouts as in event_load.h) ----
// The scene file's own layout in both flavours: its pointers are 32-bit words
// (the image is converted in place and loaded below 4 GiB).
struct EventSceneFile {                 // the scene file header
    Ref32<uint8_t> scenes;              // 0x00 scene records, last + 1 of them
    Ref32<void> texlist;                // 0x04
    int32_t lastScene;                  // 0x08 last scene index n
    Ref32<void> textureSizes;           // 0x0C
    Ref32<uint8_t> reflections;         // 0x10 {count, 32 opacities, ptr corners}
    Ref32<void> afterImages;            // 0x14
    Ref32<Ref32<VxObject>> upgrades;    // 0x18 93 tree pointers, three groups of 31
    Ref32<Ref32<VxObject>> deformable;  // 0x1C
    Ref32<void> attachments;            // 0x20
    Ref32<uint8_t> animatedTextures;    // 0x24 {ptr models, ptr pairs, s32 pair count}
    uint32_t shadeSwitch;               // 0x28
};
static_assert(sizeof(EventSceneFile) == 44, "scene header is 44 bytes");

struct EventStepSequence {
    Ref32<VxObject> object;
    Ref32<Ref32<VxMotion>> pairs;  // two motions per step
    uint32_t count;
    uint32_t loop;
};
static_assert(sizeof(EventStepSequence) == 16, "step sequence is 16 bytes");

struct EventEntity {
    Ref32<VxObject> object;       // 0x00 chunk-model tree
    Ref32<VxMotion> motion;       // 0x04
    Ref32<VxMotion> shapeMotion;  // 0x08
    Ref32<VxObject> meshObject;   // 0x0C used when object is null
    Ref32<VxObject> shadeObject;  // 0x10
    Ref32<void> keyAnimation;     // 0x14
    float position[3];            // 0x18 reference position
    uint32_t drawFlags;           // 0x24
    int32_t layer;                // 0x28
};
static_assert(sizeof(EventEntity) == 44, "entity is 44 bytes");

struct EventScene {
    Ref32<EventEntity> entities;
    int32_t entityCount;
    Ref32<Ref32<VxMotion>> cameras;
    int32_t cameraCount;
    Ref32<Ref32<VxMotion>> locators;
    int32_t locatorCount;
    Ref32<EventStepSequence> steps;
    int32_t length;
};
static_assert(sizeof(EventScene) == 32, "scene record is 32 bytes");

// ---- Scene clock (frames) ----
// SceneFrame is the event frame the colour tints key on (CurrentEventFrame).
extern float& SceneFrame;
extern float PrevSceneFrame;
extern float SceneSpeed;       // scene frames per logic step (0.5)
extern int32_t SceneCut;       // current cut 1..n
extern float SceneLocalFrame;  // SceneFrame - start of the cut, never below 0
extern int32_t SceneCameraIndex;

// Step sequence state of the current cut.
struct EventStepState {
    int32_t index;  // -1 finished
    float clock;
    int32_t playing;  // 0 waiting for the A button, 1 playing
    int32_t cut;
};
extern EventStepState SceneStepState;

// The event mode's state word (0 load ... 4 end, 7 save); the scene sets 4 at
// the end of scene 0 and idles while it is 2 or 7.
extern int32_t EventState;

// The event view record (what a camera motion leaves unset falls back on it)
// and the event camera record (the sound listener of the event).
extern CameraDefaults EventView;
struct EventCameraRecord {
    float eye[3];
    int32_t pitch;
    int32_t yaw;
    float look[3];
    float target[3];
    float one;
};
extern EventCameraRecord EventCamera;

// The scene the playback runs (the loader's scene when null is given).
void SetPlaybackScene(EventSceneFile* header);
EventSceneFile* PlaybackScene();
EventScene* PlaybackSceneRecord(int32_t index);  // null past the last
// The last scene index n of the playback scene (0 to 63; 0 without a scene).
int32_t PlaybackLastScene();
// The root position of a motion at a frame (false without a motion or a
// position track).
bool GetLocatorPosition(const VxMotion* motion, float frame, VxVector* out);

// Event view defaults: eye at the origin looking down -z, field of view 0x2AAA.
void ResetEventView();
void ResetSceneClock();
// Cut selection at the current SceneFrame (also advances the step sequence).
void SelectSceneCut();
// The logic step of the eventExec task.
void eventExec(Task* task);
// Display passes: pre-display (shades), display (scene), third pass (overlays).
void EventScenePreDisplay(Task* task);
void EventSceneDisplay(Task* task);
void EventSceneLateDisplay(Task* task);
// Camera from the cut's camera motion at the local frame; fills EventCamera.
void SetEventSceneCamera();
// The two event lights from light tracks 0 and 1 of the timeline.
void SetEventSceneLights();

// 0 not drawn, 1 static, 2 motion, 3 motion + shape motion, 4 static unfogged,
// 6 / 7 as 2 / 3 with light flags, 9 hidden.
int32_t GetEntityDrawKind(const EventEntity* entity);
void SetEntityLightFlags(const EventEntity* entity);
// mode 0 normal, 1 shade.
void DrawSceneEntities(EventScene* scene, int32_t layer, int32_t mode);
void DrawSceneReflections(EventScene* scene);
void DrawEventColourOverlays();
// Shades cast this frame (at most 15).
int32_t EventShadeCount();

void CreateEventDeformers();
void UpdateEventDeformers();
// Puts the tree's own nodes back and frees both deformers.
void FreeEventDeformers();
void ApplyUpgradeVisibility();
void EventEndCleanup();

// The 16 render-texture slots the shades use.
constexpr int32_t kMovieTextureSlots = 16;
constexpr int32_t kEventShadeLimit = 15;
void CreateMovieTextureSlots();
void ReleaseMovieTextureSlots();
// Status of the current movie: 4 when there is none.
int32_t GetMovieStatus();
