// The calls the player code makes into the folders above it: the cameras, the
// common objects (rings, barriers, the stage lights), the walkers, the enemies,
// the mini events and the characters' loaders. The player stands below them and includes none of their
// headers: it calls through this table, which the top of the game fills
// (src/world_hooks.cpp, where every folder is in sight). An empty slot does what
// the game would do without that part: no camera runs, no ring flies, no
// barrier is made.
// A test may put its own functions into a slot and restore it afterwards.
#pragma once
#include <cstdint>

#include "port/vx_math.h"

struct CameraLayer;
struct CameraMotionRequest;
struct Task;

constexpr int32_t kPlayerCharacterLoaders = 8;

struct PlayerHooks {
    // ---- The cameras (src/camera/camera.h)
    // The angles and the eye of the camera a player's stick is read against;
    // false, with angles 0 and the eye at the origin, while no camera runs.
    bool (*cameraAngles)(int32_t player, int32_t* angleX, int32_t* angleY);
    bool (*cameraEye)(int32_t player, VxVector* eye);
    // The cameras for the players in view (1 or 2, 4 for quarter screens).
    void (*startCamera)(int32_t count);
    void (*resetCameraLayers)(int32_t camera);
    int32_t (*cameraTopLayer)(int32_t camera);
    CameraLayer* (*setCameraMode)(int32_t camera, int32_t layer, int32_t mode);
    CameraLayer* (*pushCameraMode)(int32_t camera, int32_t mode);
    int32_t (*setCameraAdjust)(int32_t layer, int32_t camera, int32_t adjust);
    void (*releaseCameraLayer)(int32_t layer, int32_t camera);
    int32_t (*startCameraMotion)(int32_t camera, const CameraMotionRequest* request);
    // Ends a camera's shake at once (no offset left).
    void (*stopCameraShake)(int32_t camera);
    // One full-screen viewport whatever the camera count (on while a
    // two-player pose holds the screen).
    void (*setCameraSingleViewport)(uint8_t on);

    // ---- The common objects (src/object/)
    // A hit player's rings: the ring-loss hook a stage set in the common
    // objects' table (false when none is set), and the rings flying out.
    bool (*stageRingLoss)(int32_t player);
    void (*scatterRings)(int32_t player);
    // The barrier and invincibility effects of the power-ups (null when not made).
    Task* (*startTBarrier)(int32_t player);
    Task* (*startNBarrier)(int32_t player);
    Task* (*startMuteki)(int32_t player);

    // ---- The stage lights (src/object/stage_lights.h): a player's light back to
    // the stage's default slot.
    void (*resetPlayerLight)(int32_t player);

    // ---- The walkers (src/figure/walker/): a walker's health gauge back to full.
    void (*resetWalkerGauge)(int32_t player);

    // ---- The enemies (src/enemy/): the enemy group counts cleared.
    void (*clearEnemyGroupCounts)();

    // ---- The mini events (src/event/): the frame the running scene shows.
    int32_t (*miniEventFrame)();

    // ---- The characters (src/figure/): the loaders by character id (0 hero,
    // 1 rival, 2 fox, 3 scientist, 4 digger, 5 bat, 6 fox walker, 7 scientist
    // walker; see src/player/playerload.h). Each returns the task, or null.
    Task* (*loadCharacter[kPlayerCharacterLoaders])(int32_t player);
};

extern PlayerHooks PlayerCalls;

// The camera calls as the player code makes them: without a camera slot the
// answers are those of a stage without cameras (angles 0, the eye at the
// origin, top layer 0) and a request does nothing.
namespace cameras {

inline bool AnglesForPlayer(int32_t player, int32_t* angleX, int32_t* angleY) {
    if (PlayerCalls.cameraAngles != nullptr) return PlayerCalls.cameraAngles(player, angleX, angleY);
    if (angleX != nullptr) *angleX = 0;
    if (angleY != nullptr) *angleY = 0;
    return false;
}
inline bool EyeForPlayer(int32_t player, VxVector* eye) {
    if (PlayerCalls.cameraEye != nullptr) return PlayerCalls.cameraEye(player, eye);
    if (eye != nullptr) *eye = {0.0f, 0.0f, 0.0f};
    return false;
}
inline void Start(int32_t count) {
    if (PlayerCalls.startCamera != nullptr) PlayerCalls.startCamera(count);
}
inline void ResetLayers(int32_t camera) {
    if (PlayerCalls.resetCameraLayers != nullptr) PlayerCalls.resetCameraLayers(camera);
}
inline int32_t TopLayer(int32_t camera) {
    return PlayerCalls.cameraTopLayer != nullptr ? PlayerCalls.cameraTopLayer(camera) : 0;
}
inline void SetMode(int32_t camera, int32_t layer, int32_t mode) {
    if (PlayerCalls.setCameraMode != nullptr) PlayerCalls.setCameraMode(camera, layer, mode);
}
inline void PushMode(int32_t camera, int32_t mode) {
    if (PlayerCalls.pushCameraMode != nullptr) PlayerCalls.pushCameraMode(camera, mode);
}
inline void SetAdjust(int32_t layer, int32_t camera, int32_t adjust) {
    if (PlayerCalls.setCameraAdjust != nullptr) PlayerCalls.setCameraAdjust(layer, camera, adjust);
}
inline void ReleaseLayer(int32_t layer, int32_t camera) {
    if (PlayerCalls.releaseCameraLayer != nullptr) PlayerCalls.releaseCameraLayer(layer, camera);
}
inline void StartMotion(int32_t camera, const CameraMotionRequest* request) {
    if (PlayerCalls.startCameraMotion != nullptr) PlayerCalls.startCameraMotion(camera, request);
}
inline void StopShake(int32_t camera) {
    if (PlayerCalls.stopCameraShake != nullptr) PlayerCalls.stopCameraShake(camera);
}
inline void SetSingleViewport(bool on) {
    if (PlayerCalls.setCameraSingleViewport != nullptr) PlayerCalls.setCameraSingleViewport(on ? 1 : 0);
}

}  // namespace cameras
