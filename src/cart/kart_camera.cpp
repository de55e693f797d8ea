// The kart camera: a user camera function per player that flies in over the
// kart, runs the race countdown (its end creates the start task that releases
// the karts), chases the kart from behind and, on the story course, turns to
// the goal view. In a one-player game it also switches the ambient loop
// between the open road and the tunnels.
#include <cstring>

#include "port/vx_angle.h"
#include "src/camera/camera.h"
#include "src/cart/kart.h"
#include "src/cart/kart_course.h"
#include "src/cart/kart_mode.h"
#include "src/cart/kart_race.h"
#include "src/sound/sound.h"

namespace {

enum KartCameraPhase : int32_t {
    kKartCameraStart = 0,
    kKartCameraFlyIn = 1,
    kKartCameraCountdown = 2,
    kKartCameraChase = 3,
    kKartCameraFinished = 5,
    kKartCameraGoalView = 6,
};

// What the function keeps in its layer's work.
struct KartCameraWork {
    int32_t phase;
    int32_t following;  // the phase after the fly-in
    VxVector previous;  // the kart position of the previous frame (goal view)
};
static_assert(sizeof(KartCameraWork) <= sizeof(CameraLayer::work), "the camera work fits the layer");

constexpr int32_t kAmbientOwner = 28;
constexpr int32_t kAmbientOpenRoad = 28;
constexpr int32_t kAmbientTunnel = 29;
constexpr int32_t kAmbientVolume = -50;
constexpr float kTargetHeight = 10.0f;

int32_t CameraIndexOf(const CameraBlock* block) {
    for (int32_t i = 0; i < kCameraCount; ++i)
        if (&CameraBlocks[i] == block) return i;
    return -1;
}

bool TwoPlayers() { return KartMode.playerCount >= 2; }

// The heading of the player's kart five history entries back.
int32_t LaggedYaw(const KartWork* kart, int32_t fallback) {
    const int32_t player = kart->pad;
    if (player < 0 || player >= kKartPlayers) return fallback;
    const KartHistory& h = KartHistories[player];
    int32_t at = (h.historyWrite - 5) % 60;
    if (at < 0) at += 60;
    return h.angles[at].y;
}

float Lerp(float from, float to, float t) { return from + (to - from) * t; }

void GoalView(CameraWork& w, KartCameraWork& c, const KartWork* kart, const VxVector& k) {
    VxVector l = k;
    if (kart != nullptr && kart->limousine != nullptr && kart->limousine->objectWork != nullptr)
        l = kart->limousine->objectWork->pos;
    const float ty = (l.y + k.y) / 2.0f - k.y;
    const float tz = (l.z + k.z) / 2.0f - k.z;
    const VxVector target = {50.0f, ty, tz};
    const VxVector eye = {350.0f, ty + 300.0f, tz - 300.0f};
    const CameraState& s = CameraBlocks[CameraCurrent].state;
    const VxVector nowEye = {s.eye.x - c.previous.x, s.eye.y - c.previous.y, s.eye.z - c.previous.z};
    const VxVector nowTarget = {s.target.x - c.previous.x, s.target.y - c.previous.y, s.target.z - c.previous.z};
    constexpr float kStep = 0.002f;
    const VxVector e = {Lerp(nowEye.x, eye.x, kStep), Lerp(nowEye.y, eye.y, kStep), Lerp(nowEye.z, eye.z, kStep)};
    const VxVector t = {Lerp(nowTarget.x, target.x, kStep), Lerp(nowTarget.y, target.y, kStep),
                        Lerp(nowTarget.z, target.z, kStep)};
    w.resolveKind = 0;
    w.eye = {k.x + e.x, k.y + e.y, k.z + e.z};
    w.target = {k.x + t.x, k.y + t.y, k.z + t.z};
    c.previous = k;
}

void AmbientLoop() {
    Task* kart = KartMode.karts[0];
    const KartWork* w = KartWorkOf(kart);
    if (w == nullptr) return;
    const int32_t tunnel = IsInTunnel(w) != 0 ? 1 : 0;
    if (tunnel == KartMode.ambient) return;
    StopOwnerSoundEffects(kAmbientOwner);
    HoldSoundEffect(tunnel != 0 ? kAmbientTunnel : kAmbientOpenRoad, kAmbientOwner, kAmbientVolume);
    KartMode.ambient = tunnel;
}

}  // namespace

void KartCameraFunction(CameraBlock* block, CameraLayer* layer) {
    const int32_t camera = CameraIndexOf(block);
    if (camera < 0 || camera >= kKartSlots || layer == nullptr) return;
    Task* kartTask = KartMode.karts[camera];
    const KartWork* kart = KartWorkOf(kartTask);
    if (kartTask == nullptr || kartTask->objectWork == nullptr) return;
    auto& c = *reinterpret_cast<KartCameraWork*>(layer->work);
    CameraWork& w = CameraWorkRecord;
    const VxVector k = kartTask->objectWork->pos;
    const bool two = TwoPlayers();
    if (layer->timer == 0) c.phase = kKartCameraStart;
    if (KartRace.finished != 0) c.phase = kKartCameraFinished;
    if (c.phase == kKartCameraStart) {
        c.phase = kKartCameraFlyIn;
        const bool race = KartMode.courseType >= 2 && KartMode.courseType <= 5;
        c.following = race ? kKartCameraCountdown : kKartCameraChase;
        if (race) KartMode.countdown = 3;
        w.distance = 400.0f;
        w.angleX = -9102;
        KartMode.ambient = -1;
    }
    switch (c.phase) {
        case kKartCameraFlyIn: {
            w.resolveKind = 3;
            w.collision = 0;
            w.lookAround = 0;
            w.target = {k.x, k.y + kTargetHeight, k.z};
            w.angleY = kartTask->objectWork->ang.y;
            w.angleZ = 0;
            const float t = float(kKartCameraFlyInFrames - layer->timer);
            if (two) {
                w.angleX = int16_t(ApproachAngle(-910, 27, w.angleX));
                w.distance = t * t / 90000.0f * 800.0f + 80.0f;
            } else {
                w.angleX = int16_t(ApproachAngle(-1820, 24, w.angleX));
                w.distance = t * t / 90000.0f * 400.0f + 40.0f;
            }
            if (layer->timer >= kKartCameraFlyInFrames) c.phase = c.following;
            break;
        }
        case kKartCameraCountdown:
            // The camera holds its eye and target while the count runs.
            w.resolveKind = 0;
            if (layer->timer >= kKartCountdownFrames[2]) {
                KartMode.countdown = 0;
                c.phase = kKartCameraChase;
                StartKartRace();
            } else if (layer->timer >= kKartCountdownFrames[1]) {
                KartMode.countdown = 1;
            } else if (layer->timer >= kKartCountdownFrames[0]) {
                KartMode.countdown = 2;
            }
            break;
        case kKartCameraChase:
            w.resolveKind = 3;
            w.collision = 1;
            w.lookAround = 0;
            w.target = {k.x, k.y + kTargetHeight, k.z};
            w.angleZ = 0;
            w.angleX = two ? -910 : -1820;
            w.distance = two ? 80.0f : 40.0f;
            w.angleY = kart != nullptr ? LaggedYaw(kart, kartTask->objectWork->ang.y) : kartTask->objectWork->ang.y;
            if (KartRace.storyGoal != 0) {
                c.phase = kKartCameraGoalView;
                c.previous = k;
            }
            break;
        case kKartCameraFinished: w.resolveKind = 0; break;
        case kKartCameraGoalView: GoalView(w, c, kart, k); break;
        default: break;
    }
    if (!two) AmbientLoop();
}

void SetKartCamera(int32_t camera) {
    if (camera < 0 || camera >= kCameraCount) return;
    CameraBlock& b = CameraBlocks[camera];
    for (int32_t layer = 1; layer < kCameraLayerCount; ++layer) {
        b.modes[layer].number = 0;
        std::memset(b.modes[layer].work, 0, sizeof b.modes[layer].work);
    }
    b.top = 0;
    CameraPushUserMode(camera, KartCameraFunction);
    KartRace.finished = 0;
}

const VxVector* KartCurrentEye() {
    if (CameraCurrent < 0 || CameraCurrent >= kCameraCount || CameraStates[CameraCurrent] == nullptr) return nullptr;
    return &CameraStates[CameraCurrent]->eye;
}

float KartSquaredFromEye(const VxVector& p) {
    const VxVector* eye = KartCurrentEye();
    if (eye == nullptr) return -1.0f;
    const float dx = p.x - eye->x, dy = p.y - eye->y, dz = p.z - eye->z;
    return dx * dx + dy * dy + dz * dz;
}

bool KartNearAnyPlayerCamera(const VxVector& p, float reachSquared) {
    const int32_t players = KartMode.playerCount > 1 ? 2 : 1;
    for (int32_t i = 0; i < players; ++i) {
        VxVector eye;
        if (!CameraEyeForPlayer(i, &eye)) return true;
        const float dx = p.x - eye.x, dy = p.y - eye.y, dz = p.z - eye.z;
        if (dx * dx + dy * dy + dz * dz <= reachSquared) return true;
    }
    return false;
}
