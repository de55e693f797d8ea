#include "src/stg13/iron_bar.h"

#include <cmath>
#include <cstring>

#include "platform/crt.h"
#include "port/vx_angle.h"
#include "port/vx_chunk.h"
#include "port/vx_motion.h"
#include "port/vx_immediate.h"
#include "port/vx_object.h"
#include "port/vx_screen2d.h"
#include "port/vx_state.h"
#include "port/vx_view.h"
#include "src/land/c_colli.h"
#include "src/camera/camera.h"
#include "src/player/key_anim.h"
#include "src/kernel/memory.h"
#include "src/object/stage_lights.h"
#include "src/kernel/particlecore.h"
#include "src/player/player.h"
#include "src/player/player_input.h"
#include "src/player/player_service.h"
#include "src/player/playersub.h"
#include "src/kernel/sequence.h"
#include "src/object/set.h"
#include "src/sound/sound.h"
#include "src/kernel/stage_data.h"
#include "src/stagecommon/iron_bar_flight.h"
#include "src/stagecommon/traffic.h"
#include "src/kernel/vx_sortqueue.h"
#include "src/kernel/say_once.h"

const VxVector kIronBarFlightHand[3] = {{0.0f, -10.0f, 0.0f}, {0.0f, -6.0f, 0.0f}, {0.0f, -3.0f, 0.0f}};

namespace {

constexpr const char* kIronBarSource = "iron_bar";
constexpr int32_t kQuarterTurn = 0x4000;
constexpr int32_t kThirdOfATurn = 0x5555;
constexpr float kWindowLength = 21845.0f;
constexpr uint32_t kActionButton = 0x4;
constexpr float kSpinLimits[3] = {3.6f, 36.0f, 36.0f};

// Per stage (13, 14): the data taken at the bars' load.
struct StageBarData {
    VxObject* glow = nullptr;
    const StageLight* light = nullptr;
};
StageBarData gData[2];

int32_t StageSlot(int32_t stage) { return stage == 14 ? 1 : 0; }

// The first spare word of a bar's task holds its stage (13 or 14).
bool Stage14(const Task* task) { return task->spare[0] == 14; }

IronBar14Work* Work14Of(Task* task) { return reinterpret_cast<IronBar14Work*>(task->velocityWork); }

void TakeStageData(int32_t stage) {
    StageBarData& d = gData[StageSlot(stage)];
    d.glow = FindStageModelNode(IronBarDataName(IronBarData::GlowModel, stage));
    d.light = static_cast<const StageLight*>(FindStageData(IronBarDataName(IronBarData::LightRecord, stage)));
    static bool said[2] = {false, false};
    if (d.glow == nullptr) SayOnce(said[StageSlot(stage)], "iron bar: no glow model; the glow draws as a plain fan\n");
}

float Gravity() { return IronBarGravity(); }

bool Backwards(const Task* task) { return task->spare[1] != 0; }

float& SpinRate(IronBarWork* w) { return *reinterpret_cast<float*>(&w->spare[kIronBarSpinWord]); }

ObjectWork* RiderObject(const IronBarWork* w) { return PlayerObjectWorks[w->rider & 1]; }
PlayerWork* RiderWork(const IronBarWork* w) { return PlayerWorks[w->rider & 1]; }

// The bar's player in stage 14 (its 16-bit counter); -1 in stage 13.
int32_t OwnPlayer(const Task* task) { return Stage14(task) ? task->objectWork->spare & 1 : -1; }

// Lets the rider go: he is asked for action 15 with argument 0.
void LetGo(Task* task, IronBarWork* w) {
    ObjectWork* r = RiderObject(w);
    if (r != nullptr) {
        r->flags |= kPlayerFlagActionRequest;
        r->nextAction = kIronBarActionRelease;
    }
    if (PlayerWork* pw = RiderWork(w)) pw->actionArgument = 0;
    task->objectWork->action = kIronBarIdle;
    task->objectWork->character = kIronBarRegrabFrames;
}

bool MustLetGo(const IronBarWork* w) {
    const ObjectWork* r = RiderObject(w);
    const PlayerWork* pw = RiderWork(w);
    if (r == nullptr || pw == nullptr) return true;
    return StageEnded != 0 || r->action == kIronBarActionRelease || (pw->status & kPlayerStatusMissed) != 0;
}

void ReleaseCamera(IronBarWork* w) {
    if (w->cameraLayer >= 0) CameraReleaseLayer(w->cameraLayer, w->rider);
    w->cameraLayer = -1;
}

// The pose frame of a swinging rider: the bar, turned across it, along the
// grab offset, turned about the bar by the swing.
void PoseMatrix(const ObjectWork* o, const IronBarWork* w, int32_t heading, VxMatrix* m) {
    vxTranslationMatrix(m, o->pos.x, o->pos.y, o->pos.z);
    vxRotateY(m, heading + kQuarterTurn);
    vxTranslate(m, 0.0f, 0.0f, w->grabOffset);
    vxRotateZ(m, 0x8000 - w->swingAngle);
}

void WindowCheck(Task* task, IronBarWork* w) {
    int32_t offset = 0;
    w->spare[kIronBarWindowWord] = IronBarInWindow(w->launchAngle, w->swingAngle, Backwards(task), &offset) ? 1 : 0;
    if (w->spare[kIronBarWindowWord] != 0 && task->objectWork->character == 0)
        PlaySoundEffectOnce(kIronBarWindowEffect, SoundOwnerKey(task->objectWork), kIronBarWindowEffectFrames);
}

// The first player hit of the frame that may ride this bar (-1: none).
int32_t NextRider(Task* task) {
    const int32_t own = OwnPlayer(task);
    while (CollisionHit* hit = CollisionNextPlayerHit(task)) {
        const int32_t player = (PlayerTasks[1] != nullptr && hit->partner == PlayerTasks[1]) ? 1 : 0;
        if (own < 0 || own == player) return player;
    }
    return -1;
}

void Grab(Task* task, IronBarWork* w, int32_t player) {
    ObjectWork* o = task->objectWork;
    ObjectWork* r = PlayerObjectWorks[player];
    if (r == nullptr) return;
    w->rider = player;
    // The rider's body centre in the bar's frame.
    VxVector at = r->pos;
    if (r->collision != nullptr && r->collision->shapes != nullptr && r->collision->shapeCount > 0)
        CollisionShapeCenter(r, &r->collision->shapes[0], &at);
    VxMatrix m;
    vxIdentityMatrix(&m);
    vxRotateY(&m, -o->ang.y);
    VxVector d = {at.x - o->pos.x, at.y - o->pos.y, at.z - o->pos.z};
    VxVector local;
    vxMatrixTransform(&m, &local, &d, 1);
    w->grabOffset = local.x;
    w->swingAngle = crt::FloatToInt(std::atan2(local.y, local.z) * kRadiansToAngle2PlacesF);
    float speed = 0.0f;
    if (PlayerVelocityWorks[player] != nullptr) {
        const VxVector v = PlayerVelocityOf(PlayerVelocityWorks[player])->velocity;
        speed = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    }
    w->swingSpeed = IronBarSwingSpeed(speed);
    o->action = kIronBarSwinging;
    const uint32_t a = static_cast<uint32_t>(w->swingAngle) & 0xFFFFu;
    const bool backwards = a <= 0x4000u || (a >= 0x8000u && a <= 0xC000u);
    task->spare[1] = backwards ? 1 : 0;
    if (backwards) w->swingSpeed = -w->swingSpeed;
    RequestPlayerAction(player, kIronBarActionMotion, backwards ? kIronBarMotionSwingBack : kIronBarMotionSwing);
    PlaySoundEffect(kIronBarGrabEffect, 0, 0, 0);
    Vibrate(player, kIronBarVibrationValue, 0, kIronBarVibrationStrength);
}

// False when the bar left its range (the task is gone).
bool Idle(Task* task, IronBarWork* w) {
    ObjectWork* o = task->objectWork;
    if (!Stage14(task) || OwnPlayer(task) == 0) {
        if (CheckRangeOutDefault(task) != 0) return false;
    }
    const int32_t player = NextRider(task);
    if (player >= 0) {
        if (o->character == 0) Grab(task, w, player);
        o->character = kIronBarRegrabFrames;
    } else if (o->character != 0) {
        --o->character;
    }
    return true;
}

void Swing(Task* task, IronBarWork* w) {
    ObjectWork* o = task->objectWork;
    if (MustLetGo(w)) {
        LetGo(task, w);
        return;
    }
    if (o->character != 0) --o->character;
    ObjectWork* r = RiderObject(w);
    PlayerWork* pw = RiderWork(w);
    VxMatrix m;
    PoseMatrix(o, w, o->ang.y, &m);
    VxVector hand;
    vxMatrixTransform(&m, &hand, &kIronBarHandOffset, 0);
    IronBarRiderAngles(m, r);
    SetPlayerPosition(w->rider, hand.x, hand.y, hand.z);
    // Faster at the bottom of the swing.
    float c = vxCos(kQuarterTurn - w->swingAngle);
    if (Backwards(task)) c = -c;
    w->swingAngle += crt::FloatToInt((6.0f - c) * 0.2f * w->swingSpeed * kDegreesToAngle2PlacesF);
    pw->motion.frame = IronBarSwingFrame(w->swingAngle, IronBarMotionFrames(pw));
    WindowCheck(task, w);
    if ((ControlRecords[w->rider].pressed & kActionButton) == 0) return;
    if (w->spare[kIronBarWindowWord] == 0) {
        RequestPlayerAction(w->rider, kIronBarActionRelease, 0);
        o->action = kIronBarIdle;
        o->character = kIronBarRegrabFrames;
        return;
    }
    Vibrate(w->rider, kIronBarVibrationValue, 0, kIronBarVibrationStrength);
    o->action = kIronBarThrown;
    if (Stage14(task)) Work14Of(task)->flightFrames = 0;
    else o->spare = 0;
    RequestPlayerAction(w->rider, kIronBarActionMotion,
                        Backwards(task) ? kIronBarMotionThrowBack : kIronBarMotionThrow);
    pw->motion.frame = 0.0f;
    o->nextAction = 0;
    SpinRate(w) = std::fabs(w->swingSpeed);
    w->spare[kIronBarWindowWord] = 0;
}

void Thrown(Task* task, IronBarWork* w) {
    ObjectWork* o = task->objectWork;
    if (MustLetGo(w)) {
        LetGo(task, w);
        return;
    }
    ObjectWork* r = RiderObject(w);
    PlayerWork* pw = RiderWork(w);
    if (w->cameraLayer < 0) {
        const int32_t top = (w->rider >= 0 && w->rider < kCameraCount) ? CameraBlocks[w->rider].top : 0;
        const int32_t layer = top + 1 > 15 ? top + 1 : 15;
        if (CameraSetUserMode(w->rider, layer, &IronBarFlightCamera) != nullptr) w->cameraLayer = layer;
    }
    const int32_t t = IronBarFlightFrames(task);
    const float g = Gravity();
    const float tf = static_cast<float>(t);
    if (t > w->totalFrames) {
        RequestPlayerAction(w->rider, kIronBarActionRelease, 0);
        SetPlayerVelocity(w->rider, w->velocityX, w->velocityY - g * tf, w->velocityZ);
        pw->noControlTimer = kIronBarLandingCountdown;
        o->action = kIronBarIdle;
        return;
    }
    const VxVector flight = {o->pos.x + w->velocityX * tf, o->pos.y + w->velocityY * tf - g * tf * tf / 2.0f,
                             o->pos.z + w->velocityZ * tf};
    const float k = w->totalFrames > 0 ? tf / static_cast<float>(w->totalFrames) : 1.0f;
    // The grab offset along the bar (across the throw heading), scaled by the progress.
    const float across = w->grabOffset * k;
    const int32_t p = w->rider & 1;
    IronBarCameraTarget[p] = {flight.x + across * vxCos(w->throwHeading), flight.y,
                              flight.z - across * vxSin(w->throwHeading)};
    IronBarCameraProgress[p] = k;
    const int32_t stage = o->nextAction <= 2 ? o->nextAction : 2;
    VxMatrix m;
    vxTranslationMatrix(&m, 0.0f, 0.0f, 0.0f);
    vxRotateY(&m, w->throwHeading);
    VxVector hand;
    vxMatrixTransform(&m, &hand, &kIronBarFlightHand[stage], 1);
    // The spin eases toward its stage's limit, in the throw's sense.
    float& rate = SpinRate(w);
    float target = std::fabs(rate) + 0.8f;
    if (target > kSpinLimits[stage]) target = kSpinLimits[stage];
    rate += (target - rate) * 0.3f;
    w->swingAngle += crt::FloatToInt((Backwards(task) ? -rate : rate) * kDegreesToAngle2PlacesF);
    VxMatrix pose;
    PoseMatrix(o, w, w->throwHeading, &pose);
    IronBarRiderAngles(pose, r);
    const float frames = IronBarMotionFrames(pw);
    if (pw->motion.state != 2 && frames >= 1.0f) {
        const float want = IronBarSwingFrame(w->swingAngle, frames);
        float step = want - pw->motion.frame;
        const float span = frames - 1.0f;
        if (span > 0.0f) {
            if (step > span / 2) step -= span;
            if (step < -span / 2) step += span;
        }
        if (step > 1.0f) step = 1.0f;
        if (step < -1.0f) step = -1.0f;
        float f = pw->motion.frame + step;
        if (span > 0.0f) {
            if (f < 0.0f) f += span;
            if (f >= span) f -= span;
        }
        pw->motion.frame = f;
    }
    SetPlayerPosition(w->rider, flight.x + hand.x, flight.y + hand.y, flight.z + hand.z);
    const int32_t third = w->totalFrames / 3;
    if (t >= third && o->nextAction == 0) {
        o->nextAction = 1;
        RequestPlayerAction(w->rider, kIronBarActionMotion,
                            Backwards(task) ? kIronBarMotionFlightBack : kIronBarMotionFlight);
    } else if (t >= 2 * third && o->nextAction == 1) {
        o->nextAction = 2;
        RequestPlayerAction(w->rider, kIronBarActionMotion, kIronBarMotionFlightEnd);
    }
    if (Stage14(task)) ++Work14Of(task)->flightFrames;
    else o->spare = static_cast<uint16_t>(o->spare + 1);
}

void EndOfExec(Task* task, IronBarWork* w) {
    ObjectWork* o = task->objectWork;
    if (o->action != kIronBarThrown && w->cameraLayer >= 0) ReleaseCamera(w);
    const int32_t p = w->rider & 1;
    const bool lit = o->action == kIronBarSwinging && w->spare[kIronBarWindowWord] != 0;
    if (lit) SetPlayerLightIndex(p, kIronBarLightSlot);
    else if (StageLightIndexes.player[p] == kIronBarLightSlot) SetPlayerLightIndex(p, StageLightIndexes.defaultIndex);
    CollisionRegister(task);
}

void Exec(Task* task, int32_t stage) {
    ObjectWork* o = task->objectWork;
    IronBarWork* w = IronBarWorkOf(task);
    if (o == nullptr || w == nullptr) return;
    const StageLight* light = gData[StageSlot(stage)].light;
    if (light != nullptr) SetStageLightRecord(kIronBarLightSlot, light);
    if (o->action != kIronBarSwinging) w->spare[kIronBarWindowWord] = 0;
    switch (o->action) {
        case kIronBarIdle:
            if (!Idle(task, w)) return;
            break;
        case kIronBarSwinging: Swing(task, w); break;
        default: Thrown(task, w); break;
    }
    EndOfExec(task, w);
}

bool LoadIronBar(Task* task, int32_t stage) {
    ObjectWork* o = task->objectWork;
    if (o == nullptr) return false;
    const bool stage14 = stage == 14;
    if (!stage14 || (o->spare & 1) == 0) {
        if (CheckRangeOutDefault(task) != 0) return false;
    }
    const uint32_t size = stage14 ? sizeof(IronBar14Work) : sizeof(IronBarWork);
    auto* w = static_cast<IronBarWork*>(AllocTagged(size, kIronBarSource, __LINE__));
    if (w == nullptr) return false;  // tried again next frame
    std::memset(w, 0, size);
    task->velocityWork = reinterpret_cast<PlayerVelocityWork*>(w);
    task->spare[0] = static_cast<uint32_t>(stage);
    task->display = &ObjectIronBarDisplay;
    task->destructor = &ObjectIronBarDestroy;
    o->action = kIronBarIdle;
    const CollisionShape shape = {0,
                                  kShapeTiltedCylinder,
                                  0x70,
                                  0,
                                  0x800000u,
                                  {0.0f, 0.0f, 0.0f},
                                  3.0f + static_cast<float>(o->ang.z & 0xFF),
                                  static_cast<float>((o->ang.x & 0xFF) + 1),
                                  3.0f,
                                  0,
                                  0,
                                  0x4000};
    CollisionInit(task, &shape, 1, 4);
    CollisionCalcRadius(task);
    IronBarThrow t{};
    if (ComputeIronBarThrow(o->pos, o->scale, Gravity(), &t)) {
        w->throwHeading = t.heading;
        w->launchAngle = t.launchAngle;
        w->velocityX = t.velocityX;
        w->velocityY = t.velocityY;
        w->velocityZ = t.velocityZ;
        w->riseFrames = t.riseFrames;
        w->fallFrames = t.fallFrames;
        w->totalFrames = t.totalFrames;
    }
    // The bar always faces its throw.
    const int16_t off = static_cast<int16_t>(o->ang.y - w->throwHeading);
    if (off > kQuarterTurn || off < -kQuarterTurn) o->ang.y += 0x8000;
    w->cameraLayer = -1;
    w->rider = stage14 ? (o->spare & 1) : 0;
    TakeStageData(stage);
    return true;
}

// The plain fan that stands in for a missing glow model: a third of a turn
// about the bar, from 2 to 25 units out.
void DrawPlainGlow(uint32_t colour) {
    constexpr int kSteps = 8;
    VxColoredVertex3D v[2 * (kSteps + 1)];
    for (int i = 0; i <= kSteps; ++i) {
        const int32_t a = kThirdOfATurn * i / kSteps;
        const float c = vxCos(a), s = vxSin(a);
        v[2 * i] = {2.0f * c, 2.0f * s, 0.0f, colour};
        v[2 * i + 1] = {25.0f * c, 25.0f * s, 0.0f, colour};
    }
    vxBeginPolygon3D(1);
    vxSetBlendFactors(4, 5, 1);
    vxSetColoredVertexFormat();
    vxDrawColoredStrip3D(v, 2 * (kSteps + 1));
}

}  // namespace

IronBarWork* IronBarWorkOf(Task* task) {
    return task != nullptr ? reinterpret_cast<IronBarWork*>(task->velocityWork) : nullptr;
}

int32_t IronBarFlightFrames(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return 0;
    if (Stage14(task)) return Work14Of(task) != nullptr ? Work14Of(task)->flightFrames : 0;
    return task->objectWork->spare;
}

VxObject* IronBarGlowModel(int32_t stage) { return gData[StageSlot(stage)].glow; }
const StageLight* IronBarLightRecord(int32_t stage) { return gData[StageSlot(stage)].light; }

void ObjectIronBar(Task* task) {
    if (LoadIronBar(task, 13)) task->exec = &ObjectIronBarExec;
}

void ObjectIronBarExec(Task* task) { Exec(task, 13); }

void ObjectIronBar14(Task* task) {
    ObjectWork* o = task->objectWork;
    if (o == nullptr || StageEnded != 0) return;
    const bool clone = (o->spare & 1) != 0;
    if (!LoadIronBar(task, 14)) return;
    task->exec = &ObjectIronBar14Exec;
    if (clone || PlayerObjectWorks[1] == nullptr) return;
    // Player 1's bar: a child on the same placement.
    Task* child = CreateChildTask(kTaskWorkObject, &ObjectIronBar14, task);
    if (child == nullptr || child->objectWork == nullptr) return;
    child->objectWork->ang = o->ang;
    child->objectWork->pos = o->pos;
    child->objectWork->scale = o->scale;
    child->objectWork->spare = 1;
    ObjectIronBar14(child);
}

void ObjectIronBar14Exec(Task* task) {
    ObjectWork* o = task->objectWork;
    IronBarWork* w = IronBarWorkOf(task);
    if (o == nullptr || w == nullptr) return;
    if (StageEnded != 0) {
        task->exec = &FreeTask;
        return;
    }
    if (ObjectFreezeFlag != 0) {
        if (o->action == kIronBarIdle) return;
        w->spare[kIronBarFreezeWord] = 1;
    } else {
        w->spare[kIronBarFreezeWord] = 0;
    }
    Exec(task, 14);
}

void ObjectIronBarDisplay(Task* task) {
    const ObjectWork* o = task->objectWork;
    IronBarWork* w = IronBarWorkOf(task);
    if (o == nullptr || w == nullptr || o->action != kIronBarSwinging) return;
    int32_t offset = 0;
    if (!IronBarInWindow(w->launchAngle, w->swingAngle, Backwards(task), &offset)) return;
    const float b = 1.0f - static_cast<float>(offset) / kWindowLength;
    if (b < 0.0f) return;
    const uint32_t colour = LerpColor(kIronBarGlowColourA, kIronBarGlowColourB, b);
    const uint8_t fog = vxFogSettings.enable;
    if (vxFogSettings.lock == 0) {
        vxFogSettings.enable = 0;
        vxApplyFog();
    }
    if (vxPushMatrix() != 0) {
        VxMatrix* m = vxCurrentMatrix();
        vxTranslate(m, o->pos.x, o->pos.y, o->pos.z);
        vxRotateY(m, o->ang.y - kQuarterTurn);
        vxTranslate(m, 0.0f, 0.0f, -w->grabOffset);
        vxRotateZ(m, Backwards(task) ? w->launchAngle : w->launchAngle - kThirdOfATurn);
        VxObject* glow = IronBarGlowModel(Stage14(task) ? 14 : 13);
        if (glow != nullptr) {
            const uint32_t savedFlags = VxDrawFlags;
            float savedColour[4];
            std::memcpy(savedColour, VxColorOverride, sizeof savedColour);
            VxColorOverride[0] = static_cast<float>((colour >> 24) & 0xFF) / 255.0f;
            VxColorOverride[1] = static_cast<float>((colour >> 16) & 0xFF) / 255.0f;
            VxColorOverride[2] = static_cast<float>((colour >> 8) & 0xFF) / 255.0f;
            VxColorOverride[3] = static_cast<float>(colour & 0xFF) / 255.0f;
            VxDrawFlags = (VxDrawFlags | kVxDrawColorReplace) & ~static_cast<uint32_t>(kVxDrawColorAdd);
            epDrawObject(glow);
            VxDrawFlags = savedFlags;
            std::memcpy(VxColorOverride, savedColour, sizeof savedColour);
        } else {
            DrawPlainGlow(colour);
        }
        vxPopMatrix();
    }
    if (vxFogSettings.lock == 0) {
        vxFogSettings.enable = fog;
        vxApplyFog();
    }
}

void ObjectIronBarDestroy(Task* task) {
    ObjectWork* o = task->objectWork;
    IronBarWork* w = IronBarWorkOf(task);
    if (w == nullptr) return;
    if (o != nullptr && (o->action == kIronBarSwinging || o->action == kIronBarThrown)) LetGo(task, w);
    const int32_t p = w->rider & 1;
    if (StageLightIndexes.player[p] == kIronBarLightSlot) SetPlayerLightIndex(p, StageLightIndexes.defaultIndex);
    ReleaseCamera(w);
    FreeTagged(w, kIronBarSource, __LINE__);
    task->velocityWork = nullptr;
}
