// Stage 11's rocket launchers and blast shutters: see rockets.h.
#include "src/stg11/rockets.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "platform/crt.h"
#include "platform/win_debug.h"
#include "port/vx_angle.h"
#include "port/vx_math.h"
#include "port/vx_mesh.h"
#include "port/vx_object.h"
#include "port/vx_texlist.h"
#include "src/camera/camera.h"
#include "src/kernel/main_gc.h"
#include "src/kernel/memory.h"
#include "src/kernel/vx_sortqueue.h"
#include "src/kernel/world_freeze.h"
#include "src/land/c_colli.h"
#include "src/object/crash3d.h"
#include "src/object/ef_particles.h"
#include "src/object/ef_tint.h"
#include "src/object/o_break.h"
#include "src/object/o_container.h"
#include "src/object/o_switch.h"
#include "src/object/o_trail.h"
#include "src/object/set.h"
#include "src/player/player_input.h"
#include "src/player/player_service.h"
#include "src/player/score.h"
#include "src/sound/sound.h"
#include "src/stagecommon/scenery_data.h"
#include "src/stg11/stg11_data.h"

int32_t BlastShuttersTriggered = 0;
Task* ShutterShotOwner = nullptr;

// Centre, then half sizes: threshold, door, right post, left post, lintel
// (class mask 0x77).
const CollisionShape kBlastShutterShapes[kShutterShapeCount] = {
    {0, kShapeBox, 0x77, 0, 0, {0.0f, -7.0f, 0.0f}, 35.0f, 5.5f, 10.0f, 0, 0, 0},
    {0, kShapeBox, 0x77, 0, 0, {0.0f, 25.0f, 0.0f}, 35.0f, 33.0f, 5.0f, 0, 0, 0},
    {0, kShapeBox, 0x77, 0, 0, {37.0f, 25.0f, 0.0f}, 5.0f, 30.0f, 10.0f, 0, 0, 0},
    {0, kShapeBox, 0x77, 0, 0, {-37.0f, 25.0f, 0.0f}, 5.0f, 30.0f, 10.0f, 0, 0, 0},
    {0, kShapeBox, 0x77, 0, 0, {0.0f, 57.0f, 0.0f}, 35.0f, 7.5f, 10.0f, 0, 0, 0},
};

namespace {

constexpr const char* kRocketsSource = "src/stg11/rockets.cpp";
constexpr int32_t kShutterClass11 = 4;
constexpr int32_t kShutterCloseEffect = 8, kShutterHalfEffect = 9, kShutterSlideEffect = 0x0B;
constexpr int32_t kDoorBreakEffect = 0x1022, kDoorBreakEffect2 = 0x1011, kDoorBreakVolume = 60;
constexpr int32_t kLauncherArmEffect = 0x1005, kRocketThrustEffect = 0x1019;
constexpr uint32_t kDoorDebrisFlags = 0xF30, kRotorDebrisFlags = 0x8070;
constexpr float kStrokeLeast = 0.05f;
constexpr float kPlainHalf = 5.0f;

// The camera shot's fixed points: look-at from, look-at to, eye from, eye to.
struct ShotPoints {
    VxVector lookFrom, lookTo, eyeFrom, eyeTo;
};
static_assert(sizeof(ShotPoints) == 48, "ShotPoints is four points");
constexpr ShotPoints kShotPoints = {{5985.0f, -1391.0f, -1232.0f},
                                    {5362.0f, -1404.0f, -1232.0f},
                                    {6305.0f, -1460.0f, -1232.0f},
                                    {6305.0f, -1306.0f, -1232.0f}};

const CollisionShape kLauncherShapes[2] = {
    {0, kShapeBox, 0x77, 0, 0, {-10.0f, 30.0f, 25.0f}, 10.0f, 30.0f, 10.0f, 0, 0, 0},
    {0, kShapeBox, 0x77, 0, 0, {2.0f, 2.0f, 0.0f}, 15.0f, 2.0f, 10.0f, 0, 0, 0},
};
const CollisionShape kRocketBodyShape = {0,    kShapeCapsule, 0x77, 0xE2, 0x400, {4.7f, 0.4f, 0.0f},
                                         2.4f, 6.0f,          0.0f, 0,    0,     0x4000};

void RocketsTexlist(Stg11Data item) {
    if (VxTexlist* list = Stg11Finds().Texlist(item)) vxSetTexlist(list);
}

void MeshOrPlain(VxMeshModel* model) {
    if (model != nullptr) epDrawModel(model);
    else DrawSceneryPlainBox(kPlainHalf);
}

// ---- Blast shutters

BlastShutterWork* ShutterWork(Task* task) {
    return task != nullptr ? reinterpret_cast<BlastShutterWork*>(task->velocityWork) : nullptr;
}

int32_t ShutterChannel(const ObjectWork* o) { return o->ang.x & 0xFF; }
bool ShutterReversed(const ObjectWork* o) { return (o->ang.x & 0x100) != 0; }
// The sign the door offset is applied with: up and down +, sideways -;
// reversed the other way.
float DoorSign(const ObjectWork* o, bool vertical) {
    const float sign = vertical ? 1.0f : -1.0f;
    return ShutterReversed(o) ? -sign : sign;
}
bool IsVertical(const Task* task) { return task->exec == &BlastShutterExecV; }

void LoadBlastShutter(Task* task, TaskCallback exec) {
    ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (o == nullptr || CheckRangeOutDefault(task) != 0) return;
    auto* w =
        static_cast<BlastShutterWork*>(SceneryAttachWork(task, sizeof(BlastShutterWork), kRocketsSource, __LINE__));
    if (w == nullptr) {
        FreeTask(task);
        return;
    }
    task->exec = exec;
    task->display = &BlastShutterDisplay;
    task->destructor = &BlastShutterDestructor;
    w->doorOffset = kShutterDoorOpen;
    BlastShuttersTriggered = 0;
    CollisionInit(task, kBlastShutterShapes, kShutterShapeCount, kShutterClass11);
    uint8_t state = GetSetObjectSavedByte(task);
    if (state > kBlastDestroyed) state = kBlastOpen;
    o->action = state;
    if (state == kBlastSecondStroke) w->doorOffset = kShutterDoorHalf;
    else if (state >= kBlastClosed) w->doorOffset = 0.0f;
    const int32_t channel = ShutterChannel(o) | (state == kBlastClosed ? 0 : kReceiverWaiting);
    RegisterSignalReceiver(&w->arrived, channel);
}

void StartShutterShot(Task* task) {
    if (ShutterShotOwner != nullptr) return;
    Task* shot = CreateChildTask(kTaskWorkObject, &ShutterShotExec, task);
    if (shot == nullptr) return;
    shot->objectWork->nextAction = 0;
    ShutterShotOwner = task;
}

// The shutters' and launchers' events in the debug output.
void SayRocketsEvent(const char* name, const char* what) {
    char line[80];
    std::snprintf(line, sizeof line, "%s: %s\n", name, what);
    win::OutputDebugString(line);
}
const char* BlastShutterName(bool vertical) { return vertical ? "LSHELTV" : "LSHELTH"; }

// The door has come down: the receiver accepts rockets, dust along the base.
void ShutterSlammed(Task* task, ObjectWork* o, BlastShutterWork* w, bool vertical) {
    SayRocketsEvent(BlastShutterName(vertical), "closed");
    w->doorOffset = 0.0f;
    o->action = kBlastClosed;
    o->spare = 0;
    UnregisterSignalReceiver(&w->arrived);
    RegisterSignalReceiver(&w->arrived, ShutterChannel(o));
    VxVector centre = o->pos;
    VxAngle3 turn = {0, o->ang.y, 0};
    if (!vertical) {
        centre.y += 25.0f;
        turn.x = 0x4000;
    }
    SpawnSmokePuffRectOutlineNear(&centre, 30.0f, 5.0f, &turn, 6.0f, 1.0f, 0.5f);
    w->bounceSpeed += 0.5f;
    (void)task;
}

// The door breaks off as one piece.
void BreakDoor(ObjectWork* o, bool vertical, Stg11Data door, Stg11Data texlist) {
    if (VxMeshModel* model = Stg11Finds().Mesh(door)) {
        const float s = vxSin(o->ang.y), c = vxCos(o->ang.y);
        // (0, 1.5, -3) turned by the Y angle.
        const VxVector velocity = {-3.0f * s, 1.5f, -3.0f * c};
        const VxVector spin = {-9.0f, 0.0f, 0.0f};
        Crash3DSpawnPieceAngled(&o->pos, 0, o->ang.y, 0, o->pos.y, &velocity, &spin, model,
                                Stg11Finds().Texlist(texlist), kDoorDebrisFlags | kCrashMeshModel);
    }
    SayRocketsEvent(BlastShutterName(vertical), "destroyed");
    AddScore(kShutterScore11);
    PlaySoundEffectAt(&o->pos, kDoorBreakEffect, SoundOwnerKey(o), 0, kDoorBreakVolume);
    PlaySoundEffectAt(&o->pos, kDoorBreakEffect2, SoundOwnerKey(o), 0, kDoorBreakVolume);
}

void StepBlastShutter(Task* task, bool vertical) {
    ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    BlastShutterWork* w = ShutterWork(task);
    if (o == nullptr || w == nullptr || CheckRangeOutDefault(task) != 0) return;
    if (w->arrived != nullptr) {
        const float r = float(crt::rand()) / 32768.0f;
        float countdown = VecDistance(o->pos, *w->arrived) / 10.0f + r * 10.0f;
        if (countdown > 254.0f) countdown = 254.0f;
        o->character = uint8_t(crt::FloatToInt(countdown));
    }
    if (o->character != 0) {
        --o->character;
        if (o->character == 0) o->nextAction = 1;
    }
    const bool hit = o->nextAction != 0;
    const uint32_t owner = SoundOwnerKey(o);
    switch (o->action) {
        case kBlastOpen:
            if (hit || IsPlayerNearPoint(&o->pos, o->scale.z + 100.0f) != 0 || BlastShuttersTriggered != 0) {
                BlastShuttersTriggered = 1;
                o->action = kBlastFirstStroke;
                o->spare = 0;
                if (!hit) PlaySoundEffect(kShutterCloseEffect, owner, 0, 0);
                if (vertical) StartShutterShot(task);
            }
            break;
        case kBlastFirstStroke:
            w->doorOffset = hit ? 0.0f : w->doorOffset - (o->scale.x + kStrokeLeast);
            if (w->doorOffset <= kShutterDoorHalf) {
                w->doorOffset = kShutterDoorHalf;
                ++o->spare;
                if (o->spare > uint16_t(o->ang.z & 0xFFFF)) {
                    PlaySoundEffect(kShutterHalfEffect, owner, 0, 0);
                    o->action = kBlastSecondStroke;
                }
            }
            break;
        case kBlastSecondStroke:
            PlaySoundEffectTimed(kShutterSlideEffect, owner, 1, 0, 20);
            w->doorOffset = hit ? 0.0f : w->doorOffset - (o->scale.y + kStrokeLeast);
            if (w->doorOffset <= 0.0f) ShutterSlammed(task, o, w, vertical);
            break;
        case kBlastClosed:
            w->doorOffset += w->bounceSpeed;
            w->bounceSpeed = w->bounceSpeed * 0.96f - w->doorOffset * 0.4f;
            if (w->doorOffset < 0.0f) {
                w->doorOffset = 0.0f;
                w->bounceSpeed = std::fabs(w->bounceSpeed);
            }
            if (hit) {
                BreakDoor(o, vertical, vertical ? Stg11Data::BlastDoorV : Stg11Data::BlastDoorH,
                          vertical ? Stg11Data::BlastDoorVTexlist : Stg11Data::BlastDoorHTexlist);
                o->action = kBlastDestroyed;
            }
            break;
        default: break;
    }
    const float along = DoorSign(o, vertical) * w->doorOffset;
    VxVector centre = kBlastShutterShapes[kShutterDoorShape].centre;
    if (vertical) centre.y = 25.0f + along;
    else centre.x = along;
    CollisionSetShapeCenter(task, kShutterDoorShape, &centre);
    if (o->action != kBlastDestroyed) CollisionRegister(task);
}

// ---- The camera shot

void ShotFlags(int32_t player, uint8_t value) {
    if (player == 0 || player == 1) PlayerControlEnabled[player] = value;
    else PlayerControlEnabled[0] = PlayerControlEnabled[1] = value;
}
int32_t ShotPlayer(const Task* task) { return task->objectWork->nextAction; }
int32_t ShotCamera(const Task* task) {
    const int32_t p = ShotPlayer(task);
    return p >= 0 && p < kCameraCount ? p : 0;
}

void ShutterShotCountdown(Task* task) {
    ObjectWork* o = task->objectWork;
    if (o->spare > 0) --o->spare;
    if (o->spare == 0) FreeTask(task);
}

void ShutterShotDestructor(Task* task) {
    CameraReleaseLayer(int32_t(task->spare[0]), ShotCamera(task));
    ShotFlags(ShotPlayer(task), 1);
}

void ShutterShotCamera(CameraBlock*, CameraLayer* layer) {
    VxVector look, eye;
    ShutterShotPoints(layer != nullptr ? layer->timer : 0, &look, &eye);
    CameraWork& w = CameraWorkRecord;
    w.resolveKind = 0;
    w.collision = 1;
    w.lookAround = 0;
    w.eye = eye;
    w.target = look;
}

// ---- Rocket launchers

int32_t LauncherChannel(const ObjectWork* o) { return o->ang.z & 0x1F; }
int32_t LauncherKind(const ObjectWork* o) { return o->ang.x & 0xF; }
bool LauncherHanging(const ObjectWork* o) { return (o->ang.x & 0x10) != 0; }
float HangSign(const ObjectWork* o) { return LauncherHanging(o) ? -1.0f : 1.0f; }
Task* RocketBody(Task* task) { return task->child; }

void RocketHome(const ObjectWork* o, RocketLauncherWork* w) {
    w->rocket = o->pos;
    w->yaw = o->ang.y;
    w->pitch = 0;
    w->roll = 0;
}

// The receivers on the channel: how many, and whether one accepts (bit 31
// clear: a closed shutter).
int32_t ReceiversOn(int32_t channel, bool* accepting) {
    int32_t n = 0;
    if (accepting != nullptr) *accepting = false;
    for (const SignalReceiver& slot : SignalReceiverTable) {
        if (slot.variable == nullptr || (slot.channel & 0xFFFF) != (channel & 0xFFFF)) continue;
        ++n;
        if (accepting != nullptr && (slot.channel & kReceiverWaiting) == 0) *accepting = true;
    }
    return n;
}

// The rotor's point: base plus its offset turned by the facing.
VxVector RotorPoint(const ObjectWork* o) {
    const float s = vxSin(o->ang.y), c = vxCos(o->ang.y);
    return {o->pos.x + kRotorOffset.x * c + kRotorOffset.z * s, o->pos.y + kRotorOffset.y,
            o->pos.z + kRotorOffset.z * c - kRotorOffset.x * s};
}

// Roll wobble and height bob of the ready and aiming launcher.
void Wobble(ObjectWork* o, RocketLauncherWork* w) {
    const int32_t c = o->spare;
    w->roll = crt::FloatToInt(vxSin(c * 1024) * 10.0f * kDegreesToAngleF);
    w->rocket.y = o->pos.y + HangSign(o) * kRocketReadyLift + vxSin(c * 1536) * 0.3f;
    ++o->spare;
}

// The rocket's frame: translate to it, yaw, pitch.
void RocketFrame(const RocketLauncherWork* w, VxMatrix* m) {
    vxTranslationMatrix(m, w->rocket.x, w->rocket.y, w->rocket.z);
    vxRotateY(m, w->yaw);
    vxRotateZ(m, w->pitch);
}

VxVector ExhaustPoint(const RocketLauncherWork* w, VxVector* direction) {
    VxMatrix m;
    RocketFrame(w, &m);
    const VxVector point = {-0.2f, 0.0f, 0.0f};
    VxVector out;
    vxMatrixTransform(&m, &out, &point, 0);
    if (direction != nullptr) {
        const VxVector d = {-2.7f, 0.0f, 0.0f};
        vxMatrixTransform(&m, direction, &d, 1);
    }
    return out;
}

float RandSpread(float half) { return (crt::Rand01() * 2.0f - 1.0f) * half; }

// Turns `angle` toward `target` (16-bit angles) by at most the launcher's turn.
int32_t TurnToward(int32_t angle, int32_t target) {
    int32_t diff = int16_t(uint16_t(target - angle));
    if (diff > kLauncherMaxTurn) diff = kLauncherMaxTurn;
    if (diff < -kLauncherMaxTurn) diff = -kLauncherMaxTurn;
    return angle + diff;
}
bool SameAngle(int32_t a, int32_t b) { return uint16_t(a) == uint16_t(b); }

void AimingStep(Task* task, ObjectWork* o, RocketLauncherWork* w) {
    const VxVector d = VecSub(o->scale, w->rocket);
    const float h = std::sqrt(d.x * d.x + d.z * d.z);
    int32_t pitch = crt::FloatToInt(std::atan2(d.y, h) * kRadiansToAngle2PlacesF);
    int32_t yaw = -crt::FloatToInt(std::atan2(d.z, d.x) * kRadiansToAngle2PlacesF);
    if (LauncherHanging(o)) {
        pitch = -pitch;
        yaw = 0x8000 + crt::FloatToInt(std::atan2(d.z, d.x) * kRadiansToAngle2PlacesF);
    }
    if (!SameAngle(w->yaw, yaw)) w->yaw = TurnToward(w->yaw, yaw);
    else w->pitch = TurnToward(w->pitch, pitch);
    Wobble(o, w);
    VxVector direction;
    const VxVector exhaust = ExhaustPoint(w, &direction);
    const uint32_t owner = SoundOwnerKey(o);
    PlaySoundEffectTimedAt(owner, &exhaust, kRocketThrustEffect, 1, 0, 30);
    if (crt::Rand01() < 0.6f) {
        const VxVector v = {direction.x + RandSpread(0.4f), direction.y + RandSpread(0.4f),
                            direction.z + RandSpread(0.4f)};
        SpawnRocketThrustTrail(&exhaust, &v, 2.0f + crt::Rand01(), o->pos.y);
    }
    if (SameAngle(w->yaw, yaw) && SameAngle(w->pitch, pitch)) {
        w->ignition += kIgnitionStep;
        if (w->ignition >= 1.0f) {
            w->ignition = 1.0f;
            o->spare = 0;
            o->action = kLauncherFlight;
            SayRocketsEvent("RMISSILE", "fired");
        }
    }
    (void)task;
}

void FlightStep(ObjectWork* o, RocketLauncherWork* w) {
    const VxVector d = VecSub(o->scale, w->rocket);
    const float length = VecLength(d);
    VxVector step = {0.0f, 0.0f, 0.0f};
    if (length < kRocketSpeed) {
        w->rocket = o->scale;
        SendSignal(LauncherChannel(o), &w->rocket);
        o->action = kLauncherArrived;
        const VxVector blast = VecScale(d, 0.2f);
        SpawnExplosionParticle(&w->rocket, &blast, 15.0f);
    } else {
        step = VecScale(d, kRocketSpeed / length);
        w->rocket = VecAdd(w->rocket, step);
    }
    const VxVector exhaust = ExhaustPoint(w, nullptr);
    PlaySoundEffectTimedAt(SoundOwnerKey(o), &exhaust, kRocketThrustEffect, 1, 0, 30);
    if ((StageFrameCounter & 2) == 0 && length > kRocketSpeed * 2.0f) {
        const VxVector v = {step.x * 0.5f + RandSpread(0.15f), step.y * 0.5f + RandSpread(0.15f),
                            step.z * 0.5f + RandSpread(0.15f)};
        SpawnRocketThrust(&exhaust, &v, 2.0f + crt::Rand01() * 1.5f);
    }
}

void RotorFliesOff(ObjectWork* o, RocketLauncherWork* w) {
    VxMeshModel* rotor = Stg11Finds().Mesh(Stg11Data::Rotor);
    if (rotor == nullptr) return;
    const VxVector at = RotorPoint(o);
    const VxVector velocity = {0.0f, 0.8f, -0.3f};
    Crash3DSpawnPieceAngled(&at, 0, w->rotor + o->ang.y, 0, o->pos.y, &velocity, nullptr, rotor,
                            Stg11Finds().Texlist(Stg11Data::LauncherTexlist), kRotorDebrisFlags);
}

void StepLauncher(Task* task) {
    ObjectWork* o = task->objectWork;
    RocketLauncherWork* w = LauncherWork(task);
    if (o == nullptr || w == nullptr) return;
    if (o->action < kLauncherFlight && CheckRangeOutDefault(task) != 0) return;
    if (ObjectFreezeFlag != 0 && o->nextAction == 0) {
        CollisionRegister(task);
        return;
    }
    Task* body = RocketBody(task);
    const int32_t channel = LauncherChannel(o);
    const float sign = HangSign(o);
    switch (o->action) {
        case kLauncherWaiting: {
            RocketHome(o, w);
            w->rotor = 0;
            if (body != nullptr && body->objectWork != nullptr) body->objectWork->nextAction = 0;
            uint8_t next = kLauncherArmed;
            if (LauncherKind(o) % 3 == 2 && (SwitchChannelStates[channel] & 1) == 0) next = kLauncherWaiting;
            if (ReceiversOn(channel, nullptr) == 0) next = kLauncherWaiting;
            o->action = next;
            if (next == kLauncherArmed) {
                w->rocket.y = o->pos.y + sign * kRocketArmedLift;
                PlaySoundEffectAt(&o->pos, kLauncherArmEffect, SoundOwnerKey(o), 0, 0);
            }
            break;
        }
        case kLauncherArmed: {
            bool accepting = false;
            ReceiversOn(channel, &accepting);
            // A closed shutter on the channel arms it: it rises.
            if (accepting) {
                o->action = kLauncherRising;
                SayRocketsEvent("RMISSILE", "armed");
            }
            break;
        }
        case kLauncherRising: {
            w->rotor += 0x100;
            // The height follows the frames risen (first spare word), so
            // that the steps of 0.05 add up to the 9 units in 180 frames.
            uint32_t& risen = TaskSpareWord32(task, 0);
            ++risen;
            const float lift = kRocketArmedLift + kRocketRiseStep * float(risen);
            if (lift >= kRocketReadyLift) {
                risen = 0;
                w->rocket.y = o->pos.y + sign * kRocketReadyLift;
                o->action = kLauncherReady;
                if (body != nullptr && body->child == nullptr) {
                    const VxVector at = RotorPoint(o);
                    CreateBreakablePart(body, &at);
                }
            } else {
                w->rocket.y = o->pos.y + sign * lift;
            }
            break;
        }
        case kLauncherReady:
            w->rotor += 0x100;
            Wobble(o, w);
            if (body != nullptr && body->objectWork != nullptr && body->objectWork->nextAction != 0) {
                w->ignition = 0.0f;
                o->action = kLauncherAiming;
                if (LauncherHanging(o)) o->spare = 0;
                RotorFliesOff(o, w);
            }
            break;
        case kLauncherAiming: AimingStep(task, o, w); break;
        case kLauncherFlight: FlightStep(o, w); break;
        case kLauncherArrived:
            o->action = kLauncherSpent;
            RocketHome(o, w);
            w->ignition = 0.0f;
            o->nextAction = 0;
            for (SignalReceiver& slot : SignalReceiverTable)
                if (slot.variable != nullptr && *slot.variable == &w->rocket) *slot.variable = nullptr;
            break;
        default: break;
    }
    CollisionRegister(task);
}

void RocketBodyFollow(Task* task) {
    Task* launcher = task->parent;
    const RocketLauncherWork* w = LauncherWork(launcher);
    ObjectWork* o = task->objectWork;
    if (w == nullptr || o == nullptr) return;
    const ObjectWork* lo = launcher->objectWork;
    o->pos = w->rocket;
    o->ang = {0, w->yaw + (LauncherHanging(lo) ? 0x8000 : 0), w->pitch};
    uint32_t& frames = TaskSpareWord32(launcher, 1);
    if (o->collision != nullptr && o->collision->shapes != nullptr) {
        uint8_t& strength = o->collision->shapes[0].strength;
        if (lo->action == kLauncherFlight) {
            ++frames;
            if (frames > 16) strength = uint8_t((strength | 2) & ~1);
        } else {
            strength = uint8_t(strength & ~3);
            frames = 0;
        }
    }
    CollisionRegister(task);
}

}  // namespace

// ---- Blast shutters

void ObjectLShelTV(Task* task) { LoadBlastShutter(task, &BlastShutterExecV); }
void ObjectLShelTH(Task* task) { LoadBlastShutter(task, &BlastShutterExecH); }
void BlastShutterExecV(Task* task) { StepBlastShutter(task, true); }
void BlastShutterExecH(Task* task) { StepBlastShutter(task, false); }

void BlastShutterDisplay(Task* task) {
    const ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    const BlastShutterWork* w = ShutterWork(task);
    if (o == nullptr || w == nullptr || vxPushMatrix() == 0) return;
    const bool vertical = IsVertical(task);
    VxMatrix* m = vxCurrentMatrix();
    vxTranslate(m, o->pos.x, o->pos.y, o->pos.z);
    if (o->ang.y != 0) vxRotateY(m, o->ang.y);
    RocketsTexlist(Stg11Data::ShutterFrameTexlist);
    if (VxObject* frame = Stg11Finds().Node(Stg11Data::ShutterFrame)) epDrawObject(frame);
    const float along = DoorSign(o, vertical) * w->doorOffset;
    if (vertical) vxTranslate(m, 0.0f, along, 0.0f);
    else vxTranslate(m, along, 0.0f, 0.0f);
    if (o->action != kBlastDestroyed) {
        RocketsTexlist(vertical ? Stg11Data::BlastDoorVTexlist : Stg11Data::BlastDoorHTexlist);
        VxMeshModel* door = Stg11Finds().Mesh(vertical ? Stg11Data::BlastDoorV : Stg11Data::BlastDoorH);
        if (door != nullptr) epDrawModel(door);
        else {
            // The plain door: a slab 70 wide and 66 high on the threshold.
            vxTranslate(m, 0.0f, 25.0f, 0.0f);
            vxScale(m, 7.0f, 6.6f, 1.0f);
            DrawSceneryPlainBox(kPlainHalf);
        }
    }
    vxPopMatrix();
}

void BlastShutterDestructor(Task* task) {
    if (task == nullptr) return;
    if (ShutterShotOwner == task) ShutterShotOwner = nullptr;
    BlastShutterWork* w = ShutterWork(task);
    if (w != nullptr) UnregisterSignalReceiver(&w->arrived);
    if (task->setEntry != nullptr && task->objectWork != nullptr) task->setEntry->savedByte = task->objectWork->action;
    if (task->velocityWork != nullptr) FreeTaskWorkSlot(task, &task->velocityWork);
}

void ShutterShotPoints(int32_t frames, VxVector* lookAt, VxVector* eye) {
    const auto* data =
        static_cast<const ShotPoints*>(Stg11Finds().Record(Stg11Data::ShutterShotPoints, sizeof(ShotPoints)));
    const ShotPoints& p = data != nullptr ? *data : kShotPoints;
    const float t = float(frames) / 160.0f;
    const auto lerp = [t](const VxVector& a, const VxVector& b) {
        return VxVector{a.x * (1.0f - t) + b.x * t, a.y * (1.0f - t) + b.y * t, a.z * (1.0f - t) + b.z * t};
    };
    *lookAt = lerp(p.lookFrom, p.lookTo);
    *eye = lerp(p.eyeFrom, p.eyeTo);
}

void ShutterShotExec(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    const int32_t p = ShotPlayer(task);
    const int32_t flag = p == 0 || p == 1 ? p : 0;
    if (PlayerControlEnabled[flag] == 0) {
        FreeTask(task);
        return;
    }
    ShotFlags(p, 0);
    const int32_t camera = ShotCamera(task);
    const int32_t layer = CameraBlocks[camera].top + 1;
    if (CameraSetUserMode(camera, layer, &ShutterShotCamera) == nullptr) {
        // The player gets his control back: no shot runs to give it back.
        ShotFlags(p, 1);
        FreeTask(task);
        return;
    }
    CameraSetAdjust(layer, camera, 0);
    task->spare[0] = uintptr_t(layer);
    task->objectWork->spare = uint16_t(kShutterShotFrames);
    task->exec = &ShutterShotCountdown;
    task->destructor = &ShutterShotDestructor;
}

// ---- Rocket launchers

RocketLauncherWork* LauncherWork(Task* task) {
    return task != nullptr ? reinterpret_cast<RocketLauncherWork*>(task->velocityWork) : nullptr;
}

void ObjectRMissile(Task* task) {
    ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (o == nullptr || CheckRangeOutDefault(task) != 0) return;
    auto* w =
        static_cast<RocketLauncherWork*>(SceneryAttachWork(task, sizeof(RocketLauncherWork), kRocketsSource, __LINE__));
    if (w == nullptr) {
        FreeTask(task);
        return;
    }
    task->exec = &Launcher11Exec;
    task->display = &Launcher11Display;
    task->destructor = &Launcher11Destructor;
    o->action = kLauncherWaiting;
    task->spare[0] = 0;
    RocketHome(o, w);
    w->ignition = 0.0f;
    o->ang.x &= 0x1F;
    o->ang.z = (o->ang.z & 0x1F) + (LauncherHanging(o) ? 0x8000 : 0);
    CreateChildTask(kTaskWorkObject, &RocketBodyExec, task);
    if (GetSetObjectSavedByte(task) != 0) o->action = kLauncherSpent;
    CollisionInit(task, kLauncherShapes, 2, kShutterClass11);
}
void ObjectMissile11(Task* task) { ObjectRMissile(task); }

void Launcher11Exec(Task* task) {
    if (task != nullptr) StepLauncher(task);
}

void RocketBodyExec(Task* task) {
    if (task == nullptr || task->objectWork == nullptr || LauncherWork(task->parent) == nullptr) return;
    CollisionInit(task, &kRocketBodyShape, 1, kShutterClass11);
    task->exec = &RocketBodyFollow;
    task->destructor = &EmptyFunction;
    RocketBodyFollow(task);
}

void Launcher11Display(Task* task) {
    const ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    const RocketLauncherWork* w = LauncherWork(task);
    if (o == nullptr || w == nullptr || vxPushMatrix() == 0) return;
    const bool hanging = LauncherHanging(o);
    VxMatrix* m = vxCurrentMatrix();
    vxTranslate(m, o->pos.x, o->pos.y, o->pos.z);
    vxRotateY(m, o->ang.y);
    if (hanging) vxRotateZ(m, 0x8000);
    RocketsTexlist(Stg11Data::LauncherTexlist);
    const uint32_t saved = VxDrawFlags;
    VxDrawFlags |= 0x2400u;
    MeshOrPlain(Stg11Finds().Mesh(Stg11Data::LauncherBase));
    VxDrawFlags = saved;
    if (VxMeshModel* lamp = Stg11Finds().Mesh(Stg11Data::WarningLamp)) {
        RocketsTexlist(Stg11Data::WarningLampTexlist);
        if (o->action >= kLauncherRising) epDrawModelTinted(lamp, BlinkingGreyColour());
        else epDrawModel(lamp);
        RocketsTexlist(Stg11Data::LauncherTexlist);
    }
    const uint8_t s = o->action;
    if (s != kLauncherAiming && s != kLauncherSpent && s != kLauncherFlight && s != kLauncherArrived &&
        vxPushMatrix() != 0) {
        VxMatrix* r = vxCurrentMatrix();
        vxTranslate(r, kRotorOffset.x, kRotorOffset.y, kRotorOffset.z);
        vxRotateY(r, w->rotor);
        MeshOrPlain(Stg11Finds().Mesh(Stg11Data::Rotor));
        vxPopMatrix();
    }
    vxPopMatrix();
    if (s == kLauncherWaiting || s == kLauncherSpent || s == kLauncherArrived || vxPushMatrix() == 0) return;
    VxMatrix* k = vxCurrentMatrix();
    vxTranslate(k, w->rocket.x, w->rocket.y, w->rocket.z);
    vxRotateY(k, w->yaw);
    vxRotateZ(k, w->pitch);
    vxRotateX(k, w->roll);
    if (hanging) vxRotateZ(k, 0x8000);
    VxMeshModel* rocket = Stg11Finds().Mesh(Stg11Data::Rocket);
    if (rocket != nullptr) epDrawModel(rocket);
    else {
        // The plain rocket: a bar 12 long along its x axis.
        vxScale(k, 1.2f, 0.3f, 0.3f);
        DrawSceneryPlainBox(kPlainHalf);
    }
    vxPopMatrix();
}

void Launcher11Destructor(Task* task) {
    if (task == nullptr) return;
    if (task->objectWork != nullptr && task->objectWork->action == kLauncherSpent && task->setEntry != nullptr)
        task->setEntry->savedByte = 1;
    FreeTaskWhenChildless(task);
    if (task->velocityWork != nullptr) FreeTaskWorkSlot(task, &task->velocityWork);
}
