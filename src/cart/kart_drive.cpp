// One kart: see kart_drive.h.
#include "src/cart/kart_drive.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "platform/crt.h"
#include "port/vx_angle.h"
#include "port/render/render_device.h"
#include "port/vx_state.h"
#include "src/cart/kart.h"
#include "src/cart/kart_mode.h"
#include "src/cart/kart_objects.h"
#include "src/cart/kart_race.h"
#include "src/cart/kart_story.h"
#include "src/figure/commoneffect/powder.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/kernel_hooks.h"
#include "src/kernel/memory.h"
#include "src/land/c_colli.h"
#include "src/land/land_ground.h"
#include "src/object/ef_particles.h"
#include "src/sound/adx.h"
#include "src/sound/sound.h"

KartHistory KartHistories[kKartPlayers];
int32_t KartBoostReady[2];
Task* LastCreatedKart;
KartWork KartSnapshot;
KartParams KartFrameParams;

namespace {

constexpr const char* kKartWorkTag = "Cart/ModeMain/cartCar";
constexpr float kProbeRadius = 6.0f;
constexpr int32_t kRing = 60;

// The kart's collision: one sphere of radius 10 round its position.
const CollisionShape kKartShape = {0, kShapeSphere, 0x77, 0, 0, {0.0f, 0.0f, 0.0f}, 10.0f, 0.0f, 0.0f, 0, 0, 0};

float Horizontal(const VxVector& v) { return std::sqrt(v.x * v.x + v.z * v.z); }
int32_t Truncate(float value) { return crt::FloatToInt(value); }
int32_t Low16(int32_t angle) { return angle & 0xFFFF; }
int32_t Signed16(int32_t angle) { return int16_t(uint16_t(angle & 0xFFFF)); }

// v turned by the angles (z, then x, then y, as objects turn).
VxVector Rotate(const VxAngle3& angles, const VxVector& v) {
    VxMatrix m;
    vxIdentityMatrix(&m);
    vxRotateZ(&m, angles.z);
    vxRotateX(&m, angles.x);
    vxRotateY(&m, angles.y);
    VxVector out;
    vxTransformVector(&v, &out, &m);
    return out;
}
// v turned back into the frame the angles describe.
VxVector Unrotate(const VxAngle3& angles, const VxVector& v) {
    VxMatrix m, inverse;
    vxIdentityMatrix(&m);
    vxRotateZ(&m, angles.z);
    vxRotateX(&m, angles.x);
    vxRotateY(&m, angles.y);
    vxInvertMatrixTo(&m, &inverse);
    VxVector out;
    vxTransformVector(&v, &out, &inverse);
    return out;
}
VxVector RotateYOnly(int32_t heading, const VxVector& v) { return Rotate(VxAngle3{0, heading, 0}, v); }

bool IsStoryCourse() { return KartMode.courseType == 0 || KartMode.courseType == 1; }

KartHistory* HistoryOf(const KartWork* w) {
    return (w->pad >= 0 && w->pad < kKartPlayers) ? &KartHistories[w->pad] : nullptr;
}

const PadState* PadOf(const KartWork* w) { return w->pad >= 0 ? KartPadOf(w) : nullptr; }
int32_t StickHalf(const KartWork* w) {
    const PadState* pad = PadOf(w);
    return pad != nullptr ? pad->stickX / 2 : 0;
}

// ---- Handlers shared by the states

void TakeSteeringSample(KartWork* w) {
    KartHistory* h = HistoryOf(w);
    if (h == nullptr) return;
    if (h->steerWrite < 0 || h->steerWrite >= kRing) h->steerWrite = 0;
    h->steer[h->steerWrite] = StickHalf(w);
    h->steerWrite = (h->steerWrite + 1) % kRing;
}

// Ten entries from the write index (the one about to be overwritten) back.
int32_t SteeringSum(const KartWork* w) {
    const KartHistory* h = HistoryOf(w);
    if (h == nullptr) return 0;
    int32_t sum = 0;
    int32_t at = h->steerWrite;
    for (int i = 0; i < 10; ++i) {
        sum += h->steer[((at % kRing) + kRing) % kRing];
        --at;
    }
    return sum;
}

void ReadInput(KartWork* w) {
    const PadState* pad = PadOf(w);
    w->throttle = pad != nullptr && (pad->held & 0x4) != 0 ? 1 : 0;
    w->brake = pad != nullptr && (pad->held & 0x402) != 0 ? 1 : 0;
    if (w->flightTime > 10) w->brake = 0;
}

void Boost(Task* task, KartWork* w) {
    if (w->pad < 0 || w->pad >= kKartPlayers) return;
    ObjectWork* o = task->objectWork;
    if (w->boostCharge >= 20) {
        KartBoostReady[w->pad] = 1;
        w->boostCharge = 0;
    }
    if (w->boostTimer > 0) {
        --w->boostTimer;
        KartFrameParams.accel *= 1.5f;
        KartFrameParams.topSpeed *= 1.5f;
        const VxVector below = {o->pos.x, o->pos.y - 8.0f, o->pos.z};
        CreatePowder(&below, 5, &w->velocity, w->slot);
    }
    const PadState* pad = PadOf(w);
    if (KartBoostReady[w->pad] && pad != nullptr && (pad->pressed & 0x200) != 0) {
        w->boostTimer = 120;
        KartBoostReady[w->pad] = 0;
        VxVector direction = w->velocity;
        vxNormalize(&direction);
        w->velocity = {direction.x * 20.0f, direction.y * 20.0f, direction.z * 20.0f};
        PlayKartSound(task, 1);
        VibrateDecay(w->pad, 4, 50, 120);
    }
}

// The throttle, brake or coast acceleration at speed v (F scales the first two).
float Acceleration(KartWork* w, float v, float f) {
    const KartParams& p = KartFrameParams;
    if (w->throttle) {
        --w->throttlePress;
        return p.accel * f * (p.topSpeed - v) / p.topSpeed;
    }
    w->throttlePress = 10;
    return w->brake ? p.brake * f : p.coast;
}

void MoveAlongHeading(ObjectWork* o, float distance) {
    const VxVector step = RotateYOnly(o->ang.y, VxVector{0.0f, 0.0f, -distance});
    o->pos.x += step.x;
    o->pos.y += step.y;
    o->pos.z += step.z;
}

void ApplyGravity(ObjectWork* o, const KartWork* w) {
    const float g = (w->velocity.y > 0.0f && w->ground) ? KartFrameParams.gravity * 0.25f : KartFrameParams.gravity;
    o->pos.y += w->velocity.y - g;
}

void NoseTilt(KartWork* w, bool capped) {
    if (w->ground) {
        w->tilt.x = int16_t(ApproachAngle(0, 364, w->tilt.x));
    } else {
        w->tilt.x += 91;
        if (capped && w->tilt.x > 8192) w->tilt.x = 8192;
    }
}

// The heading of the motion, when the kart moves enough to have one.
void FaceMotion(ObjectWork* o, const KartWork* w) {
    if (std::fabs(w->velocity.x) < 0.5f && std::fabs(w->velocity.z) < 0.5f) return;
    o->ang.y = Low16(-0x4000 - Truncate(std::atan2(w->velocity.z, w->velocity.x) * kAngleUnitsPerRadianF));
}

// The lean from how this frame's motion differs from the last half second's.
void Lean(const ObjectWork* o, KartWork* w) {
    const KartHistory* h = HistoryOf(w);
    if (h == nullptr) return;
    VxVector mean = {0.0f, 0.0f, 0.0f};
    for (int i = 1; i <= 30; ++i) {
        const VxVector& v = h->velocity[((h->historyWrite - i) % kRing + kRing) % kRing];
        mean.x += v.x;
        mean.y += v.y;
        mean.z += v.z;
    }
    mean = {mean.x / 30.0f, mean.y / 30.0f, mean.z / 30.0f};
    const VxVector& newest = h->velocity[((h->historyWrite - 1) % kRing + kRing) % kRing];
    const VxVector d = Unrotate(o->ang, VxVector{newest.x - mean.x, newest.y - mean.y, newest.z - mean.z});
    if (d.x < -2.5f) {
        w->lean.x = 640;
    } else if (d.x > 2.5f) {
        w->lean.x = -640;
    } else {
        w->lean.x = Truncate(d.z * -256.0f);
    }
    w->lean.z = Truncate(d.x * -512.0f);
}

// The slide of states 2 and 3: the motion turned into the frame the kart
// points in, its forward part grown by the drift grip, and turned back.
void SlideMotion(ObjectWork* o, KartWork* w) {
    const int32_t facing = o->ang.y + w->yawOffset;
    VxVector local = RotateYOnly(-facing, VxVector{w->velocity.x, 0.0f, w->velocity.z});
    float speed = vxVectorLength(&local);
    local.z *= KartFrameParams.driftGrip;
    if (!w->throttle) speed *= 0.99f;
    vxNormalize(&local);
    local.x *= speed;
    local.z *= speed;
    w->slide = local;
    const VxVector step = RotateYOnly(facing, local);
    o->pos.x += step.x;
    o->pos.y += step.y;
    o->pos.z += step.z;
}

// ---- The states' physics

void DrivePhysics(ObjectWork* o, KartWork* w) {
    const float f = KartMode.playerCount >= 2 ? float(w->rank - 1) * 0.2f + 1.0f : 1.0f;
    const float s = float(SteeringSum(w)) * 0.1f;
    w->yawOffset = 0;
    const float v = Horizontal(w->velocity);
    o->ang.y += Truncate(s * 0.007086614f * -kDegreesToAngleF);
    const float a = Acceleration(w, v, f);
    MoveAlongHeading(o, v + a);
    ApplyGravity(o, w);
    NoseTilt(w, true);
    Lean(o, w);
    if (v > KartFrameParams.driftSpeed && w->throttlePress > 0) {
        w->events |= kKartEventFastEnough;
        const int32_t half = StickHalf(w);
        if (w->throttle && std::abs(half) > 20) {
            w->state = kKartDriftEntry;
            w->yawOffset = 0;
            w->driftDirection = half;
            w->throttlePress = 0;
            w->driftFrames = 0;
        }
    }
}

void RecoverPhysics(ObjectWork* o, KartWork* w) {
    if (w->velocity.x != 0.0f || w->velocity.z != 0.0f)
        o->ang.y = -Truncate(std::atan2(w->velocity.z, w->velocity.x) * kAngleUnitsPerRadianF) - 0x4000;
    if (std::abs(w->yawOffset) > 545) {
        w->yawOffset /= 2;
        o->ang.y += w->yawOffset;
    } else {
        w->state = kKartDrive;
        w->yawOffset = 0;
    }
    o->ang.y += Truncate(float(StickHalf(w)) * 0.011811024f * -kDegreesToAngleF);
    const float v = Horizontal(w->velocity);
    MoveAlongHeading(o, v + Acceleration(w, v, 1.0f));
    NoseTilt(w, false);
    ApplyGravity(o, w);
}

void DriftEntryPhysics(ObjectWork* o, KartWork* w) {
    FaceMotion(o, w);
    w->yawOffset += w->driftDirection < 0 ? 364 : -364;
    if (++w->driftFrames >= 5) {
        w->state = kKartDrift;
        w->driftFrames = 0;
    }
    SlideMotion(o, w);
    ApplyGravity(o, w);
}

void DriftPhysics(ObjectWork* o, KartWork* w) {
    const int32_t before = o->ang.y;
    FaceMotion(o, w);
    w->yawOffset -= Signed16(o->ang.y - before);
    w->yawOffset -= Truncate(float(StickHalf(w)) * 0.015748031f * kDegreesToAngleF);
    SlideMotion(o, w);
    if (std::fabs(w->slide.x) < 1.0f) {
        if (++w->driftFrames >= 20) {
            w->state = kKartDrive;
            w->driftFrames = 0;
        }
    } else {
        w->driftFrames = 0;
    }
    const float length = vxVectorLength(&w->velocity);
    if (length == 0.0f || length < KartFrameParams.driftSpeed * 0.5f) {
        w->state = kKartDrive;
        w->driftFrames = 0;
    }
    NoseTilt(w, false);
    ApplyGravity(o, w);
}

void SpinPhysics(ObjectWork* o, KartWork* w) {
    w->yawOffset += w->spinRate;
    const int32_t before = w->spinRate;
    w->spinRate += before > 0 ? -18 : 18;
    if ((before > 0 && w->spinRate < 0) || (before <= 0 && w->spinRate > 0)) {
        w->state = kKartDrive;
        FaceMotion(o, w);
        w->yawOffset = 0;
    }
    MoveAlongHeading(o, Horizontal(w->velocity) * 0.98f);
    ApplyGravity(o, w);
}

// ---- Ground, move, crash and fall

void ProbeGround(Task* task, KartWork* w) {
    ObjectWork* o = task->objectWork;
    w->probe.start = w->start.pos;
    w->probe.end = o->pos;
    w->probe.zero = 0;
    w->probe.radius = kProbeRadius;
    LandSphereProbe probe = {w->probe.start, w->probe.end, 0u, w->probe.radius, o->pos, {0.0f, 1.0f, 0.0f}};
    w->ground = ProbeLandSphere(&probe);
    w->probe.corrected = probe.corrected;
    w->probe.normal = probe.normal;
    if (!w->ground) {
        ++w->flightTime;
        return;
    }
    if (w->flightTime > 30) {
        SpawnSmokePuff(&o->pos, &w->velocity, 3.0f);
        if (w->spawn.player) {
            PlaySoundEffect(26, 0, 0, 0);
            Vibrate(w->slot, 20, 0, 4);
        }
    }
    w->flightTime = 0;
}

// Returns true when the kart met a wall this frame.
bool Move(Task* task, KartWork* w) {
    ObjectWork* o = task->objectWork;
    o->pos = w->probe.corrected;
    w->velocity = {o->pos.x - w->start.pos.x, o->pos.y - w->start.pos.y, o->pos.z - w->start.pos.z};
    bool wall = false;
    const bool player = w->spawn.player != 0;
    if (w->ground && player && std::fabs(w->probe.normal.y) < 0.2f) {
        wall = true;
        w->pushVelocity.x = w->probe.normal.x * 3.0f;
        w->pushVelocity.z = w->probe.normal.z * 3.0f;
        w->velocity.y = 0.0f;
        o->pos = w->start.pos;
        PlaySoundEffect(18, 0, 0, 0);
        Vibrate(w->slot, 30, 0, 4);
        if (w->voiceCooldown == 0) {
            if (KartMode.courseType == 0) PlayVoice(2, 1671);
            if (KartMode.courseType == 1) PlayVoice(2, 1291);
            if (MissionNumber == 3) {
                w->state = kKartStopped;
                CreateKartTimeOverTask();
            }
            w->voiceCooldown = 180;
        }
    }
    if (w->ground) {
        int32_t ax = 0, az = 0;
        NormalToAngles(&w->probe.normal, &ax, &az);
        o->ang.x = ApproachAngle(ax, 182, o->ang.x);
        o->ang.z = ApproachAngle(az, 182, o->ang.z);
    }
    if (player) {
        o->pos.x += w->pushVelocity.x;
        o->pos.y += w->pushVelocity.y;
        o->pos.z += w->pushVelocity.z;
        w->pushVelocity.x *= 0.9f;
        w->pushVelocity.z *= 0.9f;
    }
    w->localVelocity = Unrotate(o->ang, w->velocity);
    if (KartHistory* h = player ? HistoryOf(w) : nullptr) {
        if (h->historyWrite < 0 || h->historyWrite >= kRing) h->historyWrite = 0;
        h->velocity[h->historyWrite] = w->velocity;
        h->angles[h->historyWrite] = o->ang;
        h->historyWrite = (h->historyWrite + 1) % kRing;
    }
    w->wheelAngle += Truncate(vxVectorLength(&w->velocity) * 20.0f * kDegreesToAngleF);
    return wall;
}

void CrashTest(KartWork* w) {
    if (Horizontal(KartSnapshot.velocity) - 2.5f <= Horizontal(w->velocity)) return;
    w->state = kKartSpin;
    w->spinRate = w->yawOffset <= 0 ? -1820 : 1820;
    PlaySoundEffect(15, 0, 0, 0);
    if (KartMode.courseType == 0) PlayVoice(2, 1693);
    if (KartMode.courseType == 1) PlayVoice(2, 1321);
}

void FallCheck(Task* task, KartWork* w) {
    ObjectWork* o = task->objectWork;
    if (w->ground) w->lastGround = o->pos;
    if (!(o->pos.y < KartCoursePath.fallHeight)) return;
    if (IsStoryCourse()) {
        if (w->fallTimer == 1) return;
        const int32_t lives = GameHooks.playerLives != nullptr ? GameHooks.playerLives(0) : 1;
        if (lives <= 0) {
            w->state = kKartStopped;
            PlayInterruptCode = 8;
            return;
        }
        PlayInterruptCode = 4;
        if (w->fallTimer == 0 && w->spawn.player) {
            o->pos = w->start.pos;
            o->ang = w->start.ang;
        }
        w->fallTimer = 1;
        return;
    }
    w->fallTimer = 181;
    if (!w->spawn.player) {
        ReturnRivalToPath(task);
        return;
    }
    const int32_t count = KartCoursePath.nodeCount;
    if (KartCoursePath.nodes == nullptr || count <= 0) {
        // No path to return to: back where the frame began.
        o->pos = w->start.pos;
    } else {
        if (w->progress >= count || w->progress < 0) w->progress = ((w->progress % count) + count) % count;
        w->progress -= 5;
        if (w->progress < 0) {
            w->progress = ((w->progress % count) + count) % count;
            --w->laps;
            w->lapBack = 2;
        }
        const KartPathNode& node = KartCoursePath.nodes[w->progress];
        o->pos = {node.lane[1][0], w->lastGround.y + 150.0f, node.lane[1][1]};
    }
    w->velocity.x /= 100.0f;
    w->velocity.z /= 100.0f;
    w->velocity.y = 0.0f;
    w->yawOffset = 0;
    w->tilt = {0, 0, 0};
    w->fallTimer = 0;
}

// The handlers a driving state runs around its own physics.
void RunDrivingState(Task* task, KartWork* w, void (*physics)(ObjectWork*, KartWork*), bool boost, bool crash) {
    ObjectWork* o = task->objectWork;
    ReadInput(w);
    if (boost) Boost(task, w);
    physics(o, w);
    KartEngineSound(task);
    ProbeGround(task, w);
    const bool wall = Move(task, w);
    // A wall hit sets the kart back and bounces it: it does not also spin.
    if (crash && !wall) CrashTest(w);
    FallCheck(task, w);
}

void RunState(Task* task, KartWork* w) {
    ObjectWork* o = task->objectWork;
    switch (w->state) {
        case kKartDrive: RunDrivingState(task, w, DrivePhysics, true, true); break;
        case kKartRecover: RunDrivingState(task, w, RecoverPhysics, true, true); break;
        case kKartDriftEntry:
            RunDrivingState(task, w, DriftEntryPhysics, true, true);
            w->events |= kKartEventDrifting;
            break;
        case kKartDrift:
            RunDrivingState(task, w, DriftPhysics, true, true);
            w->events |= kKartEventDrifting;
            break;
        case kKartSpin:
            RunDrivingState(task, w, SpinPhysics, false, false);
            w->events |= kKartEventSpinning;
            break;
        case kKartRival:
            DriveRivalKart(task);
            KartEngineSound(task);
            ProbeGround(task, w);
            Move(task, w);
            FallCheck(task, w);
            break;
        case kKartGoalPose:
            o->ang.x = 0;
            o->ang.z = 0;
            o->ang.y = -0x4000;
            o->pos.y += 7.0f;
            w->yawOffset = 0;
            w->boostTimer = 0;
            KartEngineSound(task);
            ProbeGround(task, w);
            Move(task, w);
            break;
        case kKartStoryIntro:
            RollStoryIntro(task);
            if (!KartMode.storyIntro) w->state = kKartDrive;
            KartEngineSound(task);
            ProbeGround(task, w);
            Move(task, w);
            break;
        default: break;
    }
}

}  // namespace

KartWork* KartWorkOf(Task* kart) { return kart != nullptr ? reinterpret_cast<KartWork*>(kart->userWork) : nullptr; }

Task* CreateKart(const KartSpawn* spawn) {
    if (spawn == nullptr) return nullptr;
    Task* task = CreateTaskWithWorks(kTaskWorkObject, 2, cartExecuter, "cartExecuter");
    if (task == nullptr) return nullptr;
    auto* w = static_cast<KartWork*>(CallocTagged(1, sizeof(KartWork), kKartWorkTag, __LINE__));
    if (w == nullptr) {
        FreeTask(task);
        return nullptr;
    }
    task->userWork = reinterpret_cast<TaskUserWork*>(w);
    task->display = DrawKart;
    task->preDisplay = DrawKartShade;
    task->display3 = EmptyFunction;
    task->destructor = FreeKart;
    w->spawn = *spawn;
    InitKart(task);
    if (CollisionInit(task, &kKartShape, 1, 3) != 1) {
        FreeTask(task);
        return nullptr;
    }
    w->shade = Ostrel::RenderCore::GetRenderDevice() != nullptr ? vxCreateTexture(128, 128, 2, 0) : nullptr;
    w->shadeFlags[0] = 1;
    w->shadeFlags[1] = 1;
    w->shadeLight = -1;
    LastCreatedKart = task;
    return task;
}

void InitKart(Task* kart) {
    KartWork* w = KartWorkOf(kart);
    if (w == nullptr || kart->objectWork == nullptr) return;
    ObjectWork* o = kart->objectWork;
    o->pos = w->spawn.position;
    o->ang = w->spawn.angles;
    const int32_t kind = (w->spawn.kind >= 0 && w->spawn.kind < kKartKinds) ? w->spawn.kind : 0;
    const KartModelRow& row = KartModelRows[kind];
    w->model = row.model.get();
    w->lowModel = row.lowModel.get();
    w->texlist = row.texlist.get();
    w->detailed = row.detailed;
    w->state = kKartDrive;
    w->yawOffset = 0;
    w->velocity = {0.0f, 0.0f, 0.0f};
    w->lean = {0, 0, 0};
    w->tilt = {0, 0, 0};
    w->progress = 0;
    w->laps = 0;
    w->bestLaps = 0;
    w->boostCharge = 0;
    w->boostTimer = 0;
    w->limousine = nullptr;
    w->lapBack = 0;
    w->voiceCooldown = 0;
    w->flightTime = 0;
    w->fallTimer = 0;
    w->throttlePress = 10;
    w->slot = w->spawn.slot;
    w->pad = w->spawn.player ? w->spawn.slot : -1;
    if (!w->spawn.player) {
        w->state = kKartRival;
        w->targetNode = w->spawn.slot + 1;
        w->previousNode = w->spawn.slot;
        w->targetLane = 1;
        w->previousLane = 1;
        w->speed = 0.0f;
        w->heading = o->ang.y - 0x4000;
    }
}

void FreeKart(Task* kart) {
    if (kart == nullptr) return;
    if (KartWork* w = KartWorkOf(kart)) {
        if (w->shade != nullptr) vxDeleteTexture(w->shade);
        w->shade = nullptr;
        FreeTaskWorkSlot(kart, &kart->userWork);
    }
    if (LastCreatedKart == kart) LastCreatedKart = nullptr;
}

void cartExecuter(Task* kart) {
    KartWork* w = KartWorkOf(kart);
    if (w == nullptr || kart->objectWork == nullptr) return;
    ObjectWork* o = kart->objectWork;
    w->start = *o;
    KartSnapshot = *w;
    w->events = 0;
    if (w->pad >= 0) TakeSteeringSample(w);
    if (KartMode.storyIntro) {
        w->state = kKartStoryIntro;
    } else if (KartMode.preStart) {
        KartFrameParams = KartParamRows[(w->spawn.kind >= 0 && w->spawn.kind < kKartKinds) ? w->spawn.kind : 0];
        ProbeGround(kart, w);
        Move(kart, w);
        FallCheck(kart, w);
        return;
    }
    KartFrameParams = KartParamRows[(w->spawn.kind >= 0 && w->spawn.kind < kKartKinds) ? w->spawn.kind : 0];
    const float length = vxVectorLength(&w->velocity);
    if (length != 0.0f && length > KartFrameParams.speedCap) {
        const float scale = KartFrameParams.speedCap / length;
        w->velocity = {w->velocity.x * scale, w->velocity.y * scale, w->velocity.z * scale};
        KartSnapshot.velocity = w->velocity;
    }
    if (w->state != kKartStopped) RunState(kart, w);
    if (w->voiceCooldown > 0) --w->voiceCooldown;
    if (w->invincibleTimer != 0 && --w->invincibleTimer == 0) w->invincible = 0;
    if (IsStoryCourse()) RunStoryRules(kart);
    if (KartRace.finished) {
        if (w->laps > 3) {
            w->laps = 3;
            w->bestLaps = 3;
        }
        if (w->spawn.player) HandKartToAutopilot(kart);
    } else if (KartRace.storyGoal) {
        w->state = kKartGoalPose;
    }
    CollisionRegister(kart);
}

void LaunchKart(Task* kart, const VxVector* velocity) {
    KartWork* w = KartWorkOf(kart);
    if (w == nullptr || velocity == nullptr || kart->objectWork == nullptr) return;
    if (w->spawn.player) {
        w->state = kKartDrive;
        w->yawOffset = 0;
        w->velocity = *velocity;
        FaceMotion(kart->objectWork, w);
        return;
    }
    w->speed = vxVectorLength(velocity);
    const int32_t toward = Truncate(std::atan2(velocity->z, velocity->x) * kAngleUnitsPerRadianF);
    w->heading = ApproachAngle(toward, 0x4000, w->heading);
}

void CollideKartWithCar(Task* kart, const VxVector* carPosition) {
    KartWork* w = KartWorkOf(kart);
    if (w == nullptr || carPosition == nullptr || kart->objectWork == nullptr) return;
    const ObjectWork* o = kart->objectWork;
    PlaySoundEffect(18, 0, 0, 0);
    w->pushVelocity.x = (o->pos.x - carPosition->x) * 0.1f;
    w->pushVelocity.z = (o->pos.z - carPosition->z) * 0.1f;
    w->velocity = {w->velocity.x * 0.8f, w->velocity.y * 0.8f, w->velocity.z * 0.8f};
    Vibrate(w->slot, 30, 0, 5);
    if (MissionNumber == 2 && w->spawn.player && IsStoryCourse()) {
        const int32_t lives = GameHooks.playerLives != nullptr ? GameHooks.playerLives(0) : 1;
        PlayInterruptCode = lives <= 0 ? 8 : 4;
    }
}

void GiveInvincibility(Task* kart) {
    KartWork* w = KartWorkOf(kart);
    if (w == nullptr) return;
    w->invincible = 1;
    w->invincibleTimer = 1260;
    PlayJingleThenBgm("invncibl.adx");
    StartKartMuteki(kart);
}

void ClearKartHistories() {
    std::memset(KartHistories, 0, sizeof(KartHistories));
    KartBoostReady[0] = KartBoostReady[1] = 0;
}
