// The vine launch flight "ObjectVantuJump" (see launch_flight.h).
#include "src/stg03/launch_flight.h"

#include <cmath>
#include <cstring>

#include "platform/crt.h"
#include "port/vx_angle.h"
#include "port/vx_motion.h"
#include "src/camera/camera.h"
#include "src/kernel/memory.h"
#include "src/kernel/sequence.h"
#include "src/kernel/task.h"
#include "src/kernel/world_freeze.h"
#include "src/player/key_anim.h"
#include "src/player/player.h"
#include "src/player/player_flags.h"
#include "src/player/player_service.h"
#include "src/player/playersub.h"
#include "src/stg03/vine_geometry.h"

VxVector VantuJumpArcPoint[2] = {};
float VantuJumpProgress[2] = {};

namespace {

constexpr uint8_t kVantuJumpActionHang = 9, kVantuJumpActionRelease = 15;
constexpr int16_t kVantuJumpLandingCountdown = 2;
constexpr float kVantuJumpCameraReach = 50.0f;
constexpr float kVantuJumpSpinLimits[2] = {3.6f, 36.0f};

// The flown player's gravity (the arc and the flight use the same one, so
// either player lands on the point); the first row's when he has none.
float VantuJumpGravity(int32_t player) {
    const PlayerWork* w = player >= 0 && player < kPlayerSlotCount ? PlayerWorks[player] : nullptr;
    if (w != nullptr && w->physics.gravity > 0.0f) return w->physics.gravity;
    return PlayerPhysicsTable[0].gravity;
}

uint32_t& VantuJumpFlags(Task* task) { return TaskSpareWord32(task, 0); }

float VantuJumpMotionFrames(const PlayerWork* pw) {
    const PlayerMotionControl& c = pw->motion;
    if (c.rows == nullptr || c.current < 0) return 0.0f;
    const int16_t slot = c.rows[c.current].motionSlot;
    if (slot < 0 || slot >= kCharacterMotionCount) return 0.0f;
    const VxMotion* motion = CharacterMotionTable[slot].motion;
    return motion != nullptr ? static_cast<float>(motion->frameCount) : 0.0f;
}

// The player's motion frame follows the spin: at most one frame a step, the
// shorter way round the loop, wrapped into 0 .. N - 1.
void VantuJumpFollowSpin(PlayerWork* pw, int32_t spinAngle) {
    const float n = VantuJumpMotionFrames(pw);
    if (n < 1.0f || pw->motion.state == 2) return;
    const float span = n - 1.0f;
    float want = static_cast<float>(spinAngle & 0xFFFF) / 65535.0f * span;
    const float frame = pw->motion.frame;
    if (want - frame > span / 2.0f) want -= span;
    else if (frame - want > span / 2.0f) want += span;
    float step = want - frame;
    if (step > 1.0f) step = 1.0f;
    if (step < -1.0f) step = -1.0f;
    float f = frame + step;
    if (n > 0.0f) {
        while (f < 0.0f) f += n;
        while (f >= n) f -= n;
    }
    pw->motion.frame = f;
}

void VantuJumpCamera(CameraBlock* block, CameraLayer*) {
    int32_t camera = 0;
    for (int32_t i = 0; i < kCameraCount; ++i)
        if (&CameraBlocks[i] == block) camera = i;
    const int32_t p = camera & 1;
    const VxVector at = VantuJumpArcPoint[p];
    float ox = block->state.eye.x - at.x, oz = block->state.eye.z - at.z;
    const float h = std::sqrt(ox * ox + oz * oz);
    if (h > kVantuJumpCameraReach) {
        ox *= kVantuJumpCameraReach / h;
        oz *= kVantuJumpCameraReach / h;
    }
    CameraWork& w = CameraWorkRecord;
    std::memset(&w, 0, sizeof w);
    w.eye = {at.x + ox, at.y - 30.0f * vxCos(VineDegrees(VantuJumpProgress[p] * 180.0f)), at.z + oz};
    w.target = at;
    w.resolveKind = 0;
}

}  // namespace

VantuJumpWork* VantuJumpWorkOf(const Task* task) {
    return task != nullptr ? reinterpret_cast<VantuJumpWork*>(task->velocityWork) : nullptr;
}

VantuJumpArc ComputeVantuJumpArc(const VxVector& start, const VxVector& landing, float g) {
    VantuJumpArc a = {};
    const float dx = landing.x - start.x, dz = landing.z - start.z;
    const float top = std::fmax(start.y, landing.y) + 0.3f * std::sqrt(dx * dx + dz * dz) + 20.0f;
    if (!(g > 0.0f)) return a;
    a.rise = std::sqrt(std::fmax(0.0f, std::fabs(2.0f * (top - start.y) / g)));
    a.fall = std::sqrt(std::fmax(0.0f, std::fabs(2.0f * (top - landing.y) / g)));
    a.total = a.rise + a.fall;
    if (a.total > 0.0f) {
        a.vx = dx / a.total;
        a.vz = dz / a.total;
    }
    a.vy = a.rise * g;
    return a;
}

Task* CreateVantuJump(const VxVector* position, int32_t player) {
    if (position == nullptr) return nullptr;
    Task* task = CreateTask(2, &VantuJumpLoad, "ObjectVantuJump");
    if (task == nullptr) return nullptr;
    ObjectWork* o = task->objectWork != nullptr ? task->objectWork : AllocObjectWork();
    if (o == nullptr) {
        FreeTask(task);
        return nullptr;
    }
    task->objectWork = o;
    o->pos = *position;
    o->scale = kVantuJumpLanding;
    o->spare = uint16_t(player);
    o->ang.y = Atan2Angle(kVantuJumpLanding.x - position->x, kVantuJumpLanding.z - position->z);
    VantuJumpFlags(task) = TimeStopMask != 0 ? (kVantuJumpFlagCreated | kVantuJumpFlagTimeStop) : kVantuJumpFlagCreated;
    return task;
}

void VantuJumpLoad(Task* task) {
    if (task == nullptr || task->objectWork == nullptr || StageEnded == 1) return;
    ObjectWork* o = task->objectWork;
    auto* w = static_cast<VantuJumpWork*>(CallocTagged(1, sizeof(VantuJumpWork), __FILE__, __LINE__));
    if (w == nullptr) return;  // tried again next frame
    task->velocityWork = reinterpret_cast<PlayerVelocityWork*>(w);
    task->exec = &VantuJumpExec;
    task->destructor = &VantuJumpDestructor;
    w->spinAngle = 0;
    w->player = o->spare;
    const VantuJumpArc arc = ComputeVantuJumpArc(o->pos, o->scale, VantuJumpGravity(w->player));
    w->vx = arc.vx;
    w->vy = arc.vy;
    w->vz = arc.vz;
    w->pitch = Atan2Angle(arc.vy, arc.vx);
    w->riseFrames = crt::FloatToInt(arc.rise);
    w->fallFrames = crt::FloatToInt(arc.fall);
    w->totalFrames = crt::FloatToInt(arc.total);
    w->heading = Atan2Angle(o->scale.x - o->pos.x, o->scale.z - o->pos.z);
    const int16_t off = int16_t(uint16_t(w->heading - o->ang.y));
    if (off > 0x4000 || off < -0x4000) o->ang.y += 0x8000;
    w->cameraLayer = -1;
    o->action = kVantuJumpFlying;
    const bool first = (VantuJumpFlags(task) & kVantuJumpFlagCreated) != 0;
    RequestPlayerAction(w->player, kVantuJumpActionHang, first ? kVantuJumpMotionStart : kVantuJumpMotionStartOther);
    if (w->player >= 0 && w->player < kPlayerSlotCount && PlayerWorks[w->player] != nullptr)
        PlayerWorks[w->player]->motion.frame = 0.0f;
    o->nextAction = 0;
}

void VantuJumpExec(Task* task) {
    VantuJumpWork* w = VantuJumpWorkOf(task);
    if (w == nullptr || task->objectWork == nullptr) return;
    ObjectWork* o = task->objectWork;
    const int32_t p = w->player;
    ObjectWork* po = p >= 0 && p < 2 ? PlayerObjectWorks[p] : nullptr;
    PlayerWork* pw = p >= 0 && p < 2 ? PlayerWorks[p] : nullptr;
    if (StageEnded == 1 || o->action == 0 || po == nullptr || pw == nullptr || po->action == kVantuJumpActionRelease ||
        (pw->status & kPlayerStatusMissed) != 0) {
        task->exec = &FreeTask;
        return;
    }
    uint32_t& flags = VantuJumpFlags(task);
    if ((flags & kVantuJumpFlagTimeStop) != 0) {
        if (TimeStopMask == 0) flags &= ~kVantuJumpFlagTimeStop;
    } else if (TimeStopMask != 0) {
        return;
    }
    if (w->cameraLayer < 0 && p < kCameraCount) {
        const int32_t top = CameraBlocks[p].top;
        const int32_t layer = top + 1 > kVantuJumpLowestLayer ? top + 1 : kVantuJumpLowestLayer;
        if (CameraSetUserMode(p, layer, &VantuJumpCamera) != nullptr) w->cameraLayer = layer;
    }
    const float g = VantuJumpGravity(p);
    const float t = static_cast<float>(w->framesFlown);
    if (w->framesFlown > w->totalFrames) {
        RequestPlayerAction(p, kVantuJumpActionRelease, 0);
        SetPlayerVelocity(p, w->vx, w->vy - g * t, w->vz);
        pw->noControlTimer = kVantuJumpLandingCountdown;
        o->action = 0;
        return;
    }
    const VxVector arc = {o->pos.x + w->vx * t, o->pos.y + w->vy * t - g * t * t / 2.0f, o->pos.z + w->vz * t};
    VantuJumpArcPoint[p] = arc;
    VantuJumpProgress[p] = w->totalFrames > 0 ? t / static_cast<float>(w->totalFrames) : 1.0f;
    const uint8_t phase = o->nextAction;
    VxMatrix m;
    vxIdentityMatrix(&m);
    vxTranslate(&m, arc.x, arc.y, arc.z);
    if (int16_t(w->heading) != -0x4000) vxRotateY(&m, w->heading + 0x4000);
    VxVector offset = {0.0f, 0.0f, 0.0f};
    if (phase < 2) {
        if ((w->spinAngle & 0xFFFF) != 0x8000) vxRotateZ(&m, 0x8000 - w->spinAngle);
        offset.y = -5.0f;
    }
    int32_t ax = 0, ay = 0, az = 0;
    MatrixToAnglesZXY(&m, &ax, &ay, &az);
    po->ang.x = ax;
    po->ang.y = 0x8000 - ay;
    po->ang.z = az;
    VxVector at;
    vxTransformPoint(&m, &at, &offset);
    SetPlayerPosition(p, at.x, at.y, at.z);
    if (phase < 2) {
        const float s = std::fmin(std::fabs(w->spinSpeed) + 0.8f, kVantuJumpSpinLimits[phase]);
        w->spinSpeed += (s - w->spinSpeed) * 0.3f;
        const int32_t step = VineDegrees(s);
        w->spinAngle += (flags & kVantuJumpFlagCreated) != 0 ? -step : step;
        VantuJumpFollowSpin(pw, w->spinAngle);
    }
    if (w->framesFlown >= w->totalFrames / 3 && phase == 0) {
        o->nextAction = 1;
        const bool first = (flags & kVantuJumpFlagCreated) != 0;
        RequestPlayerAction(p, kVantuJumpActionHang, first ? kVantuJumpMotionMid : kVantuJumpMotionMidOther);
    } else if (w->framesFlown >= w->totalFrames * 2 / 3 && phase == 1) {
        o->nextAction = 2;
        RequestPlayerAction(p, kVantuJumpActionHang, kVantuJumpMotionEnd);
    }
    ++w->framesFlown;
}

void VantuJumpDestructor(Task* task) {
    VantuJumpWork* w = VantuJumpWorkOf(task);
    if (w == nullptr) return;
    if (task->objectWork != nullptr && task->objectWork->action == kVantuJumpFlying)
        RequestPlayerAction(w->player, kVantuJumpActionRelease, 0);
    if (w->cameraLayer >= 0 && w->player >= 0 && w->player < kCameraCount)
        CameraReleaseLayer(w->cameraLayer, w->player);
    w->cameraLayer = -1;
    FreeTagged(w, __FILE__, __LINE__);
    task->velocityWork = nullptr;
}
