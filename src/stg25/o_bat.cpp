// Stage 25's bat flocks: see o_bat.h.
#include "src/stg25/o_bat.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "platform/crt.h"
#include "port/vx_chunk.h"
#include "port/vx_math.h"
#include "port/vx_object.h"
#include "port/vx_texlist.h"
#include "src/boss/common/scaled_draw.h"
#include "src/camera/camera.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/memory.h"
#include "src/kernel/world_freeze.h"
#include "src/object/plain_box.h"
#include "src/object/set.h"
#include "src/player/key_anim.h"
#include "src/player/player.h"
#include "src/sound/sound.h"
#include "src/stg25/stg25_objects_data.h"

namespace stg25 {
namespace {

constexpr char kBatSource[] = "..\\..\\src\\stg25\\o_bat";
constexpr float kBatSpeedFactor = 0.0333f;
constexpr float kBatTiltUnit = 8192.0f;
constexpr int32_t kBatQuarterTurn = 0x4000;
constexpr int32_t kBatHalfTurn = 0x8000;
constexpr float kBatAngleRange = 65536.0f;
// A flock's list is at most 255 bats; the bound keeps a broken list finite.
constexpr int32_t kBatMostInList = 256;
constexpr float kBatPlainHalf = 1.5f;

void SetBatHead(Task* flock, BatRecord* head) { flock->userWork = reinterpret_cast<TaskUserWork*>(head); }

int32_t BatRandomAngle() { return crt::FloatToInt(crt::Rand01() * kBatAngleRange); }
// An integer in [low, low + span).
int32_t BatRandomIn(int32_t low, int32_t span) { return low + crt::FloatToInt(crt::Rand01() * float(span)); }

int32_t FlockHalfLength(const ObjectWork* o) { return int32_t(uint16_t(o->ang.x) & 0xFFu); }
int32_t FlockLineTurn(const ObjectWork* o) { return int32_t(uint16_t(o->ang.x) >> 8) * 256; }
int32_t FlockCount(const ObjectWork* o) { return int32_t(uint16_t(o->ang.y) & 0xFFu); }
int32_t FlockTilt(const ObjectWork* o) { return int32_t(uint16_t(o->ang.y) >> 8) * 256; }
float FlockRadius(const ObjectWork* o) { return float(int32_t(uint16_t(o->ang.z)) % kBatRadiusWrap); }
float FlockSpeed(const ObjectWork* o) { return float(FlockTilt(o)) / kBatTiltUnit * FlockRadius(o) * kBatSpeedFactor; }

// The up axis turned about X by ax, then about Y by ay, times the height.
VxVector TurnedUp(int32_t ax, int32_t ay, float height) {
    const float sx = vxSin(ax), cx = vxCos(ax), sy = vxSin(ay), cy = vxCos(ay);
    return {sx * sy * height, cx * height, sx * cy * height};
}

float WalkDistance(const VxVector& a, const VxVector& b) { return std::fabs(a.x - b.x) + std::fabs(a.z - b.z); }

// Whether player p exists and is nearer than `within` (|dx| + |dz|) to the point.
bool PlayerNearer(int32_t p, const VxVector& point, float within) {
    const ObjectWork* o = PlayerObjectWorks[p];
    return o != nullptr && WalkDistance(o->pos, point) < within;
}

// Whether player 0 (or player 1 in a two-player game) is nearer than `within`.
bool AnyPlayerNearer(const VxVector& point, float within) {
    if (PlayerNearer(0, point, within)) return true;
    return TwoPlayerMode != 0 && PlayerNearer(1, point, within);
}

VxVector RoostBelow(const BatRecord* bat) { return {bat->roost.x, bat->roost.y - kBatRoostDrop, bat->roost.z}; }

void AimAt(BatRecord* bat, const VxVector& to) {
    VectorToAnglesXY(&bat->pitch, to.x - bat->position.x, to.y - bat->position.y, to.z - bat->position.z, &bat->yaw);
}

// One frame toward the point at speed v: there when within v (true), else v
// nearer along the straight line the bat was aimed along.
bool FlyToward(BatRecord* bat, const VxVector& to, float v) {
    const VxVector d = {to.x - bat->position.x, to.y - bat->position.y, to.z - bat->position.z};
    const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    if (length <= v) {
        bat->position = to;
        return true;
    }
    if (length > 0.0f) {
        const float k = v / length;
        bat->position = {bat->position.x + d.x * k, bat->position.y + d.y * k, bat->position.z + d.z * k};
    }
    return false;
}

const ObjectWork* FlockOf(const BatRecord* bat) {
    return bat != nullptr && bat->flock != nullptr ? bat->flock->objectWork : nullptr;
}

void BatPerched(BatRecord* bat) {
    if (!AnyPlayerNearer(bat->roost, kBatWakeDistance)) return;
    if (crt::FloatToInt(crt::Rand01() * float(kBatWakeOdds)) != 0) return;
    bat->requested = kBatTakingOff;
    bat->position.y -= kBatRoostDrop;
    AimAt(bat, bat->circleStart);
}

void BatTakingOff(BatRecord* bat) {
    const ObjectWork* flock = FlockOf(bat);
    if (flock == nullptr) return;
    if (FlyToward(bat, bat->circleStart, FlockSpeed(flock))) {
        bat->framesCircling = 0;
        bat->requested = kBatCircling;
    }
}

void BatCircling(BatRecord* bat) {
    const ObjectWork* flock = FlockOf(bat);
    if (flock == nullptr) return;
    const float c = FlockRadius(flock);
    const int32_t tilt = FlockTilt(flock);
    bat->wobble += 256;
    const float wobble = vxCos(bat->wobble);
    bat->turn[0] += crt::FloatToInt(wobble * 32.0f) + bat->wobbleRate;
    bat->turn[1] += crt::FloatToInt(wobble * 64.0f) + bat->turnRate[0];
    bat->turn[2] = crt::FloatToInt((wobble * 64.0f + float(bat->turnRate[1])) * 0.25f) + bat->turn[2];
    const float height = c * 0.75f + vxSin(bat->turn[0]) * c * 0.25f;
    const int32_t ay = crt::FloatToInt(vxSin(bat->turn[2]) * kBatAngleRange);
    const int32_t ax = crt::FloatToInt(vxSin(bat->turn[1]) * float(tilt));
    const VxVector up = TurnedUp(ax, ay, height);
    const VxVector next = {flock->pos.x + up.x, flock->pos.y + up.y, flock->pos.z + up.z};
    const int32_t previousYaw = bat->yaw;
    AimAt(bat, next);
    bat->position = next;
    const int32_t d = int16_t(uint16_t(uint32_t(previousYaw - bat->yaw)));
    const float speed = float(bat->rollSpeed);
    bat->rollSpeed = crt::FloatToInt(speed - speed * 0.04f + float(16 * d - bat->roll) * 0.003f);
    bat->roll += bat->rollSpeed;
    ++bat->framesCircling;
    if (bat->framesCircling <= kBatCirclingFrames) return;
    const bool firstAway = !PlayerNearer(0, bat->roost, kBatStayDistance);
    const bool secondAway = TwoPlayerMode != 0 && !PlayerNearer(1, bat->position, kBatStayDistance);
    if (!firstAway && !secondAway) return;
    if (crt::FloatToInt(crt::Rand01() * float(kBatReturnOdds)) != 0) return;
    bat->requested = kBatReturning;
    AimAt(bat, RoostBelow(bat));
}

void BatReturning(BatRecord* bat) {
    const ObjectWork* flock = FlockOf(bat);
    if (flock == nullptr) return;
    if (FlyToward(bat, RoostBelow(bat), FlockSpeed(flock))) {
        bat->requested = kBatPerched;
        return;
    }
    const float roll = float(bat->roll), speed = float(bat->rollSpeed);
    bat->rollSpeed = crt::FloatToInt(speed - (roll * 0.003f + speed * 0.04f));
    bat->roll += bat->rollSpeed;
}

using BatStateStep = void (*)(BatRecord* bat);
constexpr BatStateStep kBatSteps[4] = {&BatPerched, &BatTakingOff, &BatCircling, &BatReturning};

bool SquealerNear(const VxVector& at) {
    for (int32_t p = 0; p < (TwoPlayerMode != 0 ? 2 : 1); ++p) {
        const ObjectWork* o = PlayerObjectWorks[p];
        if (o != nullptr && vxDistance(&o->pos, &at) <= kBatSqueakDistance) return true;
    }
    return false;
}

// The squared distance from the nearest screen camera to the point; false
// when no screen has a camera.
bool NearestCameraSquared(const VxVector& point, float* least) {
    bool any = false;
    for (int32_t s = 0; s < (TwoPlayerMode != 0 ? 2 : 1); ++s) {
        const CameraState* camera = CameraStates[s];
        if (camera == nullptr) continue;
        const float dx = camera->eye.x - point.x, dy = camera->eye.y - point.y, dz = camera->eye.z - point.z;
        const float d = dx * dx + dy * dy + dz * dz;
        if (!any || d < *least) *least = d;
        any = true;
    }
    return any;
}

VxObject* BatFrameNode(int32_t frame) {
    static constexpr Stg25ObjData kFrames[6] = {Stg25ObjData::BatFrame0, Stg25ObjData::BatFrame1,
                                                Stg25ObjData::BatFrame2, Stg25ObjData::BatFrame3,
                                                Stg25ObjData::BatFrame4, Stg25ObjData::BatFrame5};
    return frame >= 0 && frame < 6 ? Stg25ObjFinds().ChunkNode(kFrames[frame]) : nullptr;
}

void DrawBatModel(int32_t frame, float scale) {
    VxObject* node = BatFrameNode(frame);
    if (node != nullptr && node->model != nullptr) {
        DrawChunkModelUniformScaled(node->chunkModel(), scale);
        return;
    }
    const float half = kBatPlainHalf * scale;
    vxTranslate(vxCurrentMatrix(), 0.0f, -half, 0.0f);
    DrawCarBox(half * (frame == kBatHangFrame ? 0.5f : 1.5f), half, half * 0.5f, kBatPlainColour, 0xFFFFFFFFu);
}

}  // namespace

BatRecord* FirstBat(const Task* flock) {
    return flock != nullptr ? reinterpret_cast<BatRecord*>(flock->userWork) : nullptr;
}

float BatFlockSpeed(const Task* flock) {
    return flock != nullptr && flock->objectWork != nullptr ? FlockSpeed(flock->objectWork) : 0.0f;
}
float BatFlockRadius(const Task* flock) {
    return flock != nullptr && flock->objectWork != nullptr ? FlockRadius(flock->objectWork) : 0.0f;
}
int32_t BatFlockTilt(const Task* flock) {
    return flock != nullptr && flock->objectWork != nullptr ? FlockTilt(flock->objectWork) : 0;
}

int32_t BatFlyFrame(int32_t flapPhase, uint32_t stageFrame) {
    const int32_t f = int32_t((uint32_t(flapPhase) + stageFrame) % 8u);
    return f < kBatFlyFrames ? f : 8 - f;
}

BatRecord* AddBat(Task* flock) {
    if (flock == nullptr || flock->objectWork == nullptr) return nullptr;
    auto* bat = static_cast<BatRecord*>(AllocTagged(uint32_t(sizeof(BatRecord)), kBatSource, __LINE__));
    if (bat == nullptr) return nullptr;
    std::memset(bat, 0, sizeof *bat);
    const ObjectWork* o = flock->objectWork;
    bat->flock = flock;
    bat->next = FirstBat(flock);
    if (bat->next != nullptr) bat->next->previous = bat;
    SetBatHead(flock, bat);
    bat->state = kBatPerched;
    bat->requested = kBatNoRequest;
    bat->flapPhase = BatRandomAngle();
    bat->scale = 1.75f + crt::Rand01() * 0.25f;
    bat->wobbleRate = BatRandomIn(96, 32);
    for (int32_t& rate : bat->turnRate) {
        rate = BatRandomIn(192, 64);
        if ((rate & 1) != 0) rate = -rate;
    }
    const int32_t start = BatRandomAngle();
    bat->turn[0] = start * bat->wobbleRate;
    bat->turn[1] = start * bat->turnRate[0];
    bat->turn[2] = start * bat->turnRate[1];
    bat->wobble = BatRandomAngle();
    // The roost: along the roost line (its direction plus a quarter turn) by
    // up to the half length either side of the roost point.
    const int32_t line = FlockLineTurn(o) + kBatQuarterTurn;
    const float along = float(FlockHalfLength(o)) * (crt::Rand01() * 2.0f - 1.0f);
    bat->roost = {o->scale.x + vxCos(line) * along, o->scale.y, o->scale.z - vxSin(line) * along};
    bat->position = bat->roost;
    const int32_t tilt = FlockTilt(o);
    const int32_t ay = crt::FloatToInt(vxSin(BatRandomAngle()) * float(tilt));
    const int32_t ax = crt::FloatToInt(vxSin(BatRandomAngle()) * float(tilt));
    const float height = FlockRadius(o) * (0.75f + 0.25f * vxSin(BatRandomAngle()));
    const VxVector up = TurnedUp(ax, ay, height);
    bat->circleStart = {o->pos.x + up.x, o->pos.y + up.y, o->pos.z + up.z};
    return bat;
}

int32_t BatFlockRangeOut(Task* flock) {
    if (flock == nullptr || flock->objectWork == nullptr) return 0;
    if (flock->setEntry != nullptr && (flock->setEntry->flags & kSetSlotKeepLoaded) != 0) return 0;
    const ObjectWork* o = flock->objectWork;
    const float range = flock->setEntry != nullptr ? flock->setEntry->unloadRangeSquared : kSetUnloadRangeSquared;
    float a = 0.0f, b = 0.0f;
    // Without a screen camera there is nothing to measure from: the flock stays.
    if (!NearestCameraSquared(o->pos, &a) || !NearestCameraSquared(o->scale, &b)) return 0;
    const float c = FlockRadius(o), t = float(FlockHalfLength(o));
    if (c * c + range < a && t * t + range < b) {
        flock->exec = &FreeTask;
        return 1;
    }
    return 0;
}

void UpdateBat(BatRecord* bat) {
    if (bat == nullptr) return;
    if (bat->requested >= kBatPerched && bat->requested <= kBatReturning) bat->state = bat->requested;
    bat->requested = kBatNoRequest;
    if (bat->state < kBatPerched || bat->state > kBatReturning) bat->state = kBatPerched;
    kBatSteps[bat->state](bat);
    if (bat->state == kBatPerched) return;
    if (crt::Rand01() < kBatSqueakChance && SquealerNear(bat->position))
        PlaySoundEffectAt(&bat->position, kBatSqueakEffect, 0, 0, kBatSqueakVolume);
}

void DrawBat(BatRecord* bat) {
    const ObjectWork* flock = FlockOf(bat);
    if (flock == nullptr || vxPushMatrix() == 0) return;
    vxTranslate(vxCurrentMatrix(), bat->position.x, bat->position.y, bat->position.z);
    if (bat->state == kBatPerched) {
        vxRotateY(vxCurrentMatrix(), FlockLineTurn(flock));
        DrawBatModel(kBatHangFrame, bat->scale);
    } else {
        vxRotateY(vxCurrentMatrix(), bat->yaw);
        vxRotateX(vxCurrentMatrix(), bat->pitch);
        vxRotateZ(vxCurrentMatrix(), bat->roll);
        if (bat->state == kBatCircling) vxRotateY(vxCurrentMatrix(), kBatHalfTurn);
        DrawBatModel(BatFlyFrame(bat->flapPhase, StageFrameCounter), bat->scale);
    }
    vxPopMatrix();
}

void BatFlockExec(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if (BatFlockRangeOut(task) != 0) return;
    BatRecord* bat = FirstBat(task);
    for (int32_t i = 0; bat != nullptr && i < kBatMostInList; ++i, bat = bat->next) UpdateBat(bat);
}

void BatFlockDisplay(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if (VxTexlist* list = Stg25ObjFinds().Texlist(Stg25ObjData::BatTexlist)) vxSetTexlist(list);
    BatRecord* bat = FirstBat(task);
    for (int32_t i = 0; bat != nullptr && i < kBatMostInList; ++i, bat = bat->next) DrawBat(bat);
}

void BatFlockDestroy(Task* task) {
    if (task == nullptr) return;
    BatRecord* bat = FirstBat(task);
    for (int32_t i = 0; bat != nullptr && i < kBatMostInList; ++i) {
        BatRecord* next = bat->next;
        FreeTagged(bat, kBatSource, __LINE__);
        bat = next;
    }
    task->userWork = nullptr;
}

}  // namespace stg25

void LoadObjectBatFlock(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if (stg25::BatFlockRangeOut(task) != 0) return;
    // The user-work slot holds the bat list: a block the row gave it goes.
    FreeTaskWorkSlot(task, &task->userWork);
    task->exec = &stg25::BatFlockExec;
    task->display = &stg25::BatFlockDisplay;
    task->destructor = &stg25::BatFlockDestroy;
    const int32_t count = stg25::FlockCount(task->objectWork);
    for (int32_t i = 0; i < count; ++i) stg25::AddBat(task);
}
