// Stage 28's iron swing bar: see iron_bar28.h.
#include "src/stg28/iron_bar28.h"

#include <bit>
#include <cmath>
#include <cstring>

#include "platform/crt.h"
#include "port/vx_angle.h"
#include "port/vx_chunk.h"
#include "port/vx_immediate.h"
#include "port/vx_motion.h"
#include "port/vx_object.h"
#include "port/vx_state.h"
#include "port/vx_texlist.h"
#include "port/vx_view.h"
#include "src/boss/common/scaled_draw.h"
#include "src/camera/camera.h"
#include "src/kernel/memory.h"
#include "src/kernel/particlecore.h"
#include "src/kernel/sequence.h"
#include "src/land/c_colli.h"
#include "src/object/ef_tint.h"
#include "src/object/plain_square.h"
#include "src/object/set.h"
#include "src/player/key_anim.h"
#include "src/player/player.h"
#include "src/player/player_input.h"
#include "src/player/player_service.h"
#include "src/player/playersub.h"
#include "src/sound/sound.h"
#include "src/stagecommon/iron_bar_flight.h"
#include "src/stagecommon/stage_data_finds.h"
#include "src/stg28/stg28_data.h"
#include "port/vx_screen2d.h"
#include "src/kernel/world_freeze.h"

namespace stg28 {
namespace {

constexpr const char* kBar28Source = "iron_bar28";
constexpr int32_t kBar28QuarterTurn = 0x4000;
constexpr int32_t kBar28WindowLength = 21845;
constexpr int32_t kBar28Class = 4;
constexpr uint8_t kBar28ActionMotion = 9;
constexpr uint8_t kBar28ActionRelease = 15;
constexpr int32_t kBar28MotionGrab = 0xC0;
constexpr int32_t kBar28MotionLaunch = 0xC2;
constexpr int32_t kBar28MotionFirstThird = 0xC4;
constexpr int32_t kBar28MotionSecondThird = 0xC6;
constexpr int16_t kBar28LandingMode = 2;
constexpr int32_t kBar28RodTurnPerFrame = 384;
constexpr float kBar28SpinLimit[2] = {3.6f, 36.0f};
constexpr VxVector kBar28SwingHand = {0.0f, -10.0f, 0.0f};
constexpr VxVector kBar28FlightHand[3] = {{0.0f, -5.0f, 0.0f}, {0.0f, -5.0f, 0.0f}, {0.0f, 0.0f, 0.0f}};
constexpr uint32_t kBar28PlainColour = 0xFF707880u;

constexpr CollisionShape kBar28Shape = {
    0, kShapeTiltedCylinder, 0x70, 0, 0x800000u, {0.0f, 0.0f, 0.0f}, 3.0f, 22.0f, 3.0f, 0, 0, kBar28QuarterTurn};
constexpr CollisionShape kBar28PostShapes[2] = {
    {0, kShapeTiltedCylinder, 0x77, 0, 0x800000u, {37.1f, 0.0f, 0.0f}, 10.0f, 7.2f, 0.0f, 0, 0, kBar28QuarterTurn},
    {0, kShapeTiltedCylinder, 0x77, 0, 0x800000u, {-37.1f, 0.0f, 0.0f}, 10.0f, 7.2f, 0.0f, 0, 0, kBar28QuarterTurn},
};

// The task's spare words: the swing direction flag, and the gravity the
// load's throw was computed with (its float bits; 0: no throw, the load found
// no gravity above 0). The flight follows that gravity's arc whatever the
// player's gravity is later.
bool Bar28Backwards(const Task* task) { return task->spare[0] != 0; }
bool Bar28CanThrow(const Task* task) { return task->spare[1] != 0; }
float Bar28ThrowGravity(const Task* task) { return std::bit_cast<float>(static_cast<uint32_t>(task->spare[1])); }

ObjectWork* Bar28Rider(const IronBar28Work* w) { return PlayerObjectWorks[w->player & 1]; }
PlayerWork* Bar28RiderWork(const IronBar28Work* w) { return PlayerWorks[w->player & 1]; }

// The rider's own gravity at the end of the flight; the physics table's when
// he has none.
float Bar28RiderGravity(const IronBar28Work* w) {
    const PlayerWork* pw = Bar28RiderWork(w);
    if (pw != nullptr && pw->physics.gravity > 0.0f) return pw->physics.gravity;
    return PlayerPhysicsTable[0].gravity;
}

void Bar28Release(Task* task, IronBar28Work* w) {
    RequestPlayerAction(w->player & 1, kBar28ActionRelease, 0);
    task->objectWork->action = kBar28Idle;
    task->objectWork->character = kBar28Cooldown;
}

void Bar28ReleaseCamera(IronBar28Work* w) {
    if (w->cameraLayer >= 0) CameraReleaseLayer(w->cameraLayer, w->player & 1);
    w->cameraLayer = -1;
}

void Bar28CountDown(ObjectWork* o) {
    if (o->character != 0) --o->character;
}

void Bar28Grab(Task* task, IronBar28Work* w, int32_t player) {
    ObjectWork* o = task->objectWork;
    ObjectWork* r = PlayerObjectWorks[player];
    if (r == nullptr) return;
    w->player = player;
    // The centre of the player's shape of his own number, in the bar's frame.
    VxVector at = r->pos;
    if (r->collision != nullptr && r->collision->shapes != nullptr && r->collision->shapeCount > player)
        CollisionShapeCenter(r, &r->collision->shapes[player], &at);
    VxMatrix m;
    vxIdentityMatrix(&m);
    vxRotateY(&m, -o->ang.y);
    const VxVector d = {at.x - o->pos.x, at.y - o->pos.y, at.z - o->pos.z};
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
    o->action = kBar28Swinging;
    const uint32_t a = static_cast<uint32_t>(w->swingAngle) & 0xFFFFu;
    const bool backwards = a <= 0x4000u || (a >= 0x8000u && a <= 0xC000u);
    task->spare[0] = backwards ? 1 : 0;
    if (backwards) w->swingSpeed = -w->swingSpeed;
    RequestPlayerAction(player, kBar28ActionMotion, kBar28MotionGrab | (backwards ? 1 : 0));
    PlaySoundEffect(kBar28GrabSound, 0, 0, 0);
}

// False when the bar left its range (the task is gone).
bool Bar28Idle(Task* task, IronBar28Work* w) {
    ObjectWork* o = task->objectWork;
    if (CheckRangeOutDefault(task) != 0) return false;
    CollisionHit* hit = CollisionNextPlayerHit(task);
    if (hit != nullptr && hit->partner != nullptr) {
        const int32_t player = (PlayerTasks[1] != nullptr && hit->partner == PlayerTasks[1]) ? 1 : 0;
        if (o->character == 0) Bar28Grab(task, w, player);
        o->character = kBar28Cooldown;
    } else {
        Bar28CountDown(o);
    }
    return true;
}

void Bar28Swing(Task* task, IronBar28Work* w) {
    ObjectWork* o = task->objectWork;
    ObjectWork* r = Bar28Rider(w);
    PlayerWork* pw = Bar28RiderWork(w);
    if (r == nullptr || pw == nullptr || r->action == kBar28ActionRelease) {
        Bar28Release(task, w);
        return;
    }
    Bar28CountDown(o);
    VxMatrix m;
    vxIdentityMatrix(&m);
    vxTranslate(&m, o->pos.x, o->pos.y, o->pos.z);
    if (o->ang.y != -kBar28QuarterTurn) vxRotateY(&m, o->ang.y + kBar28QuarterTurn);
    vxTranslate(&m, 0.0f, 0.0f, w->grabOffset);
    if (w->swingAngle != 0x8000) vxRotateZ(&m, 0x8000 - w->swingAngle);
    IronBarRiderAngles(m, r);
    VxVector hand;
    vxMatrixTransform(&m, &hand, &kBar28SwingHand, 0);
    SetPlayerPosition(w->player, hand.x, hand.y, hand.z);
    // Faster at the bottom of the swing.
    float c = vxCos(kBar28QuarterTurn - w->swingAngle);
    if (Bar28Backwards(task)) c = -c;
    w->swingAngle += crt::FloatToInt((6.0f - c) * 0.2f * w->swingSpeed * kDegreesToAngle5PlacesF);
    pw->motion.frame = IronBarSwingFrame(w->swingAngle, IronBarMotionFrames(pw));
    const bool inWindow = IronBar28InWindow(w);
    if (inWindow && o->character == 0)
        PlaySoundEffectOnce(kBar28WindowSound, SoundOwnerKey(o), kBar28WindowSoundFrames);
    if ((ControlRecords[w->player & 1].pressed & kBar28ReleaseButton) == 0) return;
    if (!inWindow || !Bar28CanThrow(task)) {
        Bar28Release(task, w);
        return;
    }
    o->action = kBar28Flying;
    o->spare = 0;
    RequestPlayerAction(w->player, kBar28ActionMotion, kBar28MotionLaunch | (Bar28Backwards(task) ? 0 : 1));
    pw->motion.frame = 0.0f;
    o->nextAction = 0;
}

// The rider's motion frame moves towards the swing's, one frame at most, the
// short way about the motion, wrapped into its length.
void Bar28FollowMotion(const IronBar28Work* w, PlayerWork* pw) {
    const float frames = IronBarMotionFrames(pw);
    if (pw->motion.state == 2 || frames < 1.0f) return;
    const float span = frames - 1.0f;
    float target = IronBarSwingFrame(w->swingAngle, frames);
    if (span > 0.0f) {
        if (target - pw->motion.frame > span / 2) target -= span;
        if (pw->motion.frame - target > span / 2) target += span;
    }
    float step = target - pw->motion.frame;
    if (step > 1.0f) step = 1.0f;
    if (step < -1.0f) step = -1.0f;
    float f = pw->motion.frame + step;
    if (span > 0.0f) {
        if (f < 0.0f) f += span;
        if (f >= span) f -= span;
    }
    pw->motion.frame = f;
}

void Bar28Fly(Task* task, IronBar28Work* w) {
    ObjectWork* o = task->objectWork;
    ObjectWork* r = Bar28Rider(w);
    PlayerWork* pw = Bar28RiderWork(w);
    if (r == nullptr || pw == nullptr || r->action == kBar28ActionRelease) {
        Bar28Release(task, w);
        return;
    }
    const int32_t p = w->player & 1;
    if (w->cameraLayer < 0) {
        const int32_t top = CameraBlocks[p].top;
        const int32_t layer = top + 1 > kBar28LowestCameraLayer ? top + 1 : kBar28LowestCameraLayer;
        if (CameraSetUserMode(p, layer, &IronBarFlightCamera) != nullptr) w->cameraLayer = layer;
    }
    const int32_t t = o->spare;
    const float tf = static_cast<float>(t);
    if (w->flightFrames < t) {
        RequestPlayerAction(p, kBar28ActionRelease, 0);
        SetPlayerVelocity(p, w->velocityX, w->velocityY - Bar28RiderGravity(w) * tf, w->velocityZ);
        pw->noControlTimer = kBar28LandingMode;
        o->action = kBar28Idle;
        return;
    }
    const float g = Bar28ThrowGravity(task);
    const float progress = w->flightFrames > 0 ? tf / static_cast<float>(w->flightFrames) : 1.0f;
    // The grab offset along the bar, turned by the bar's angle y.
    VxMatrix along;
    vxIdentityMatrix(&along);
    vxRotateY(&along, o->ang.y);
    const VxVector offset = {w->grabOffset * progress, 0.0f, 0.0f};
    VxVector turned;
    vxMatrixTransform(&along, &turned, &offset, 1);
    const VxVector at = {o->pos.x + w->velocityX * tf + turned.x,
                         o->pos.y + w->velocityY * tf - tf * (0.5f * g * tf) + turned.y,
                         o->pos.z + w->velocityZ * tf + turned.z};
    IronBarCameraTarget[p] = at;
    IronBarCameraProgress[p] = progress;
    const int32_t phase = o->nextAction <= 2 ? o->nextAction : 2;
    VxMatrix m;
    vxIdentityMatrix(&m);
    vxTranslate(&m, at.x, at.y, at.z);
    if (w->launchYaw != -kBar28QuarterTurn) vxRotateY(&m, w->launchYaw + kBar28QuarterTurn);
    if (phase < 2 && w->swingAngle != 0x8000) vxRotateZ(&m, 0x8000 - w->swingAngle);
    IronBarRiderAngles(m, r);
    VxVector hand;
    vxMatrixTransform(&m, &hand, &kBar28FlightHand[phase], 0);
    SetPlayerPosition(p, hand.x, hand.y, hand.z);
    if (phase < 2) {
        float spin = std::fabs(w->swingSpeed) + 0.8f;
        if (spin > kBar28SpinLimit[phase]) spin = kBar28SpinLimit[phase];
        w->swingSpeed += (spin - w->swingSpeed) * 0.3f;
        const int32_t step = crt::FloatToInt(spin * kDegreesToAngle5PlacesF);
        w->swingAngle += Bar28Backwards(task) ? -step : step;
        Bar28FollowMotion(w, pw);
    }
    const int32_t third = w->flightFrames / 3;
    if (o->nextAction == 1 && t >= 2 * third) {
        RequestPlayerAction(p, kBar28ActionMotion, kBar28MotionSecondThird);
        o->nextAction = 2;
    } else if (o->nextAction == 0 && t >= third) {
        o->nextAction = 1;
        RequestPlayerAction(p, kBar28ActionMotion, kBar28MotionFirstThird + (Bar28Backwards(task) ? 0 : 1));
    }
    o->spare = static_cast<uint16_t>(o->spare + 1);
}

VxChunkModel* Bar28Model(Stg28Data item) {
    VxObject* node = Stg28Finds().ChunkNode(item);
    return node != nullptr ? node->chunkModel() : nullptr;
}

void Bar28SetTexlist(Stg28Data item) {
    if (VxTexlist* list = Stg28Finds().Texlist(item)) vxSetTexlist(list);
}

VxChunkModel* Bar28PlainShape() {
    static PlainSquareModel shape(1.0f);
    return &shape.model;
}

// A plain bar of the given half length and thickness along x.
void Bar28DrawPlain(float halfLength, float thickness) {
    if (vxPushMatrix() == 0) return;
    vxScale(vxCurrentMatrix(), halfLength, thickness, 1.0f);
    DrawChunkModelTinted(kBar28PlainColour, Bar28PlainShape());
    vxPopMatrix();
}

// The plain fan standing in for a missing sector model: a third of a turn
// about the bar, from 2 to 25 units out.
void Bar28DrawPlainSector(uint32_t colour) {
    constexpr int kSteps = 8;
    VxColoredVertex3D v[2 * (kSteps + 1)];
    for (int i = 0; i <= kSteps; ++i) {
        const int32_t a = kBar28WindowLength * i / kSteps;
        const float c = vxCos(a), s = vxSin(a);
        v[2 * i] = {0.0f, 2.0f * s, 2.0f * c, colour};
        v[2 * i + 1] = {0.0f, 25.0f * s, 25.0f * c, colour};
    }
    vxBeginPolygon3D(1);
    vxSetBlendFactors(4, 5, 1);
    vxSetColoredVertexFormat();
    vxDrawColoredStrip3D(v, 2 * (kSteps + 1));
}

void Bar28SayMissing() {
    if (Bar28Model(Stg28Data::IronBarBase) == nullptr || Bar28Model(Stg28Data::IronBarRod) == nullptr ||
        Bar28Model(Stg28Data::IronBarSector) == nullptr)
        StageDataSayOnce("stage 28: an iron bar model is missing; plain shapes stand in\n");
}

}  // namespace

IronBar28Work* IronBar28WorkOf(Task* task) {
    return task != nullptr ? reinterpret_cast<IronBar28Work*>(task->velocityWork) : nullptr;
}

bool IronBar28InWindow(const IronBar28Work* w) {
    if (w == nullptr) return false;
    const uint32_t d = static_cast<uint32_t>(w->releaseAngle - w->swingAngle) & 0xFFFFu;
    if (w->swingSpeed > 0.0f) return d >= 1u && d <= 21844u;
    return d > 21846u && d <= 43690u;
}

float IronBar28SectorCloseness(const IronBar28Work* w) {
    if (w == nullptr) return -1.0f;
    const uint32_t d = static_cast<uint32_t>(w->releaseAngle - w->swingAngle) & 0xFFFFu;
    if (w->swingSpeed >= 0.0f) {
        if (d < 1u || d > 21844u) return -1.0f;
        return 1.0f - static_cast<float>(d) / static_cast<float>(kBar28WindowLength);
    }
    if (d < 21847u || d > 43690u) return -1.0f;
    const int16_t back = static_cast<int16_t>(static_cast<uint16_t>(d + 21845u));
    return 1.0f - static_cast<float>(-static_cast<int32_t>(back)) / static_cast<float>(kBar28WindowLength);
}

void IronBar28PostsExec(Task* task) {
    if (task != nullptr && task->objectWork != nullptr) CollisionRegister(task);
}

void IronBar28PostsDisplay(Task* task) {
    const ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    VxChunkModel* posts = Bar28Model(Stg28Data::IronBarPosts);
    if (o == nullptr || posts == nullptr || vxPushMatrix() == 0) return;
    VxMatrix* m = vxCurrentMatrix();
    vxTranslate(m, o->pos.x, o->pos.y, o->pos.z);
    vxRotateY(m, o->ang.y);
    Bar28SetTexlist(Stg28Data::IronBarPostsTexlist);
    vxDrawChunkModel(posts);
    vxPopMatrix();
}

void LoadIronBar28(Task* task) {
    ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (o == nullptr || CheckRangeOutDefault(task) != 0) return;
    // The posts child (made once: a retried load keeps the one it has).
    Task* posts = task->child;
    if (posts == nullptr) {
        posts = CreateChildTask(kTaskWorkObject, &IronBar28PostsExec, task);
        if (posts == nullptr || posts->objectWork == nullptr) return;
        posts->objectWork->pos = o->pos;
        posts->objectWork->ang = {0, o->ang.y, 0};
        posts->display = &IronBar28PostsDisplay;
        if (CollisionInit(posts, kBar28PostShapes, 2, kBar28Class) != 0) CollisionCalcRadius(posts);
    }
    auto* w = static_cast<IronBar28Work*>(AllocTagged(sizeof(IronBar28Work), kBar28Source, __LINE__));
    if (w == nullptr) return;  // tried again next frame
    std::memset(w, 0, sizeof *w);
    task->velocityWork = reinterpret_cast<PlayerVelocityWork*>(w);
    task->exec = &IronBar28Exec;
    task->display = &IronBar28Display;
    task->destructor = &IronBar28Destructor;
    o->ang.z &= 0xF;
    o->action = kBar28Idle;
    o->character = 0;
    if (CollisionInit(task, &kBar28Shape, 1, kBar28Class) != 0 && o->collision != nullptr &&
        o->collision->shapes != nullptr) {
        o->collision->shapes[0].a = 3.0f + static_cast<float>(o->ang.z);
        o->collision->shapes[0].b = 22.0f;
        CollisionCalcRadius(task);
    }
    IronBarThrow t{};
    task->spare[0] = 0;
    const float g = IronBarGravity();
    task->spare[1] = ComputeIronBarThrow(o->pos, o->scale, g, &t) ? std::bit_cast<uint32_t>(g) : 0u;
    if (Bar28CanThrow(task)) {
        w->launchYaw = t.heading;
        w->releaseAngle = t.launchAngle;
        w->velocityX = t.velocityX;
        w->velocityY = t.velocityY;
        w->velocityZ = t.velocityZ;
        w->riseFrames = t.riseFrames;
        w->fallFrames = t.fallFrames;
        w->flightFrames = t.totalFrames;
        const int16_t off = static_cast<int16_t>(o->ang.y - w->launchYaw);
        if (off > kBar28QuarterTurn || off < -kBar28QuarterTurn) o->ang.y += 0x8000;
    } else {
        StageDataSayOnce("stage 28: no gravity above 0 for the iron bar's throw; it only swings\n");
    }
    w->cameraLayer = -1;
    w->player = 0;
    Bar28SayMissing();
}

void IronBar28Exec(Task* task) {
    ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    IronBar28Work* w = IronBar28WorkOf(task);
    if (o == nullptr || w == nullptr) return;
    SetStageLightRecord(kBar28LightSlot, &kBar28ReleaseLight);
    switch (o->action) {
        case kBar28Idle:
            if (!Bar28Idle(task, w)) return;
            break;
        case kBar28Swinging: Bar28Swing(task, w); break;
        default: Bar28Fly(task, w); break;
    }
    if (o->action != kBar28Flying && w->cameraLayer >= 0) Bar28ReleaseCamera(w);
    const int32_t p = w->player & 1;
    if (o->action == kBar28Swinging && IronBar28InWindow(w)) SetPlayerLightIndex(p, kBar28LightSlot);
    else if (StageLightIndexes.player[p] == kBar28LightSlot) SetPlayerLightIndex(p, StageLightIndexes.defaultIndex);
    CollisionRegister(task);
}

void IronBar28Display(Task* task) {
    const ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    IronBar28Work* w = IronBar28WorkOf(task);
    if (o == nullptr || w == nullptr) return;
    if (vxPushMatrix() != 0) {
        VxMatrix* m = vxCurrentMatrix();
        vxTranslate(m, o->pos.x, o->pos.y, o->pos.z);
        vxRotateY(m, o->ang.y);
        if (VxChunkModel* base = Bar28Model(Stg28Data::IronBarBase)) {
            Bar28SetTexlist(Stg28Data::IronBarBaseTexlist);
            vxDrawChunkModel(base);
        } else {
            Bar28DrawPlain(40.0f, 4.0f);
        }
        if (vxPushMatrix() != 0) {
            const float stretch = static_cast<float>(o->ang.x) / 100.0f;
            VxChunkModel* rod = Bar28Model(Stg28Data::IronBarRod);
            vxScaleTop(1.0f, stretch, 1.0f);
            vxRotateX(vxCurrentMatrix(), static_cast<int32_t>(StageFrameCounter * kBar28RodTurnPerFrame));
            if (rod != nullptr) {
                ScopedRadiusScale radius(&rod->r, std::fabs(stretch) > 1.0f ? std::fabs(stretch) : 1.0f);
                Bar28SetTexlist(Stg28Data::IronBarRodTexlist);
                vxDrawChunkModel(rod);
            } else {
                Bar28DrawPlain(30.0f, 1.5f);
            }
            vxPopMatrix();
        }
        vxPopMatrix();
    }
    if (o->action != kBar28Swinging) return;
    const float e = IronBar28SectorCloseness(w);
    if (e < 0.0f) return;
    const uint32_t colour = LerpColor(kBar28SectorColourA, kBar28SectorColourB, e);
    const VxFogOffScope fogOff;
    if (vxPushMatrix() == 0) return;
    VxMatrix* m = vxCurrentMatrix();
    vxTranslate(m, o->pos.x, o->pos.y, o->pos.z);
    if (o->ang.y != kBar28QuarterTurn) vxRotateY(m, o->ang.y - kBar28QuarterTurn);
    vxTranslate(m, 0.0f, 0.0f, -w->grabOffset);
    vxRotateZ(m, w->swingSpeed >= 0.0f ? w->releaseAngle - kBar28WindowLength : w->releaseAngle);
    if (VxChunkModel* sector = Bar28Model(Stg28Data::IronBarSector)) DrawChunkModelColoured(colour, sector);
    else Bar28DrawPlainSector(colour);
    vxPopMatrix();
}

void IronBar28Destructor(Task* task) {
    ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    IronBar28Work* w = IronBar28WorkOf(task);
    if (w == nullptr) return;
    if (o != nullptr && (o->action == kBar28Swinging || o->action == kBar28Flying) && Bar28Rider(w) != nullptr)
        Bar28Release(task, w);
    const int32_t p = w->player & 1;
    if (StageLightIndexes.player[p] == kBar28LightSlot) SetPlayerLightIndex(p, StageLightIndexes.defaultIndex);
    Bar28ReleaseCamera(w);
    FreeTagged(w, kBar28Source, __LINE__);
    task->velocityWork = nullptr;
}

}  // namespace stg28
