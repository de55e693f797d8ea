#include "src/event/event_scene.h"

#include "src/event/event_load.h"
#include "src/tint.h"

float& SceneFrame = CurrentEventFrame;
float PrevSceneFrame = 0.0f;
float SceneSpeed = 0.5f;
int32_t SceneCut = 1;
float SceneLocalFrame = 0.0f;
int32_t SceneCameraIndex = 0;
EventStepState SceneStepState = {0, 0.0f, 0, 0};
int32_t EventState = 0;
VxView EventView = {};
EventCameraRecord EventCamera = {};

void SetPlaybackScene(EventSceneFile*) {}
EventSceneFile* PlaybackScene() { return nullptr; }
EventScene* PlaybackSceneRecord(int32_t) { return nullptr; }
void ResetEventView() {}
void ResetSceneClock() {}
void SelectSceneCut() {}
void eventExec(Task*) {}
void EventScenePreDisplay(Task*) {}
void EventSceneDisplay(Task*) {}
void EventSceneLateDisplay(Task*) {}
void SetEventSceneCamera() {}
void SetEventSceneLights() {}
int32_t GetEntityDrawKind(const EventEntity*) { return 0; }
void SetEntityLightFlags(const EventEntity*) {}
void DrawSceneEntities(EventScene*, int32_t, int32_t) {}
void DrawSceneReflections(EventScene*) {}
void DrawEventColourOverlays() {}
int32_t EventShadeCount() { return 0; }
void CreateEventDeformers() {}
void UpdateEventDeformers() {}
void ApplyUpgradeVisibility() {}
void EventEndCleanup() {}
void CreateMovieTextureSlots() {}
void ReleaseMovieTextureSlots() {}
int32_t GetMovieStatus() { return 4; }
