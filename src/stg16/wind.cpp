// Stage 16's columns of wind and their flying rocks: see wind.h.
#include "src/stg16/wind.h"

#include <algorithm>
#include <cmath>

#include "platform/crt.h"
#include "port/vx_angle.h"
#include "port/vx_immediate.h"
#include "port/vx_object.h"
#include "src/boss/common/scaled_draw.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/main_gc.h"
#include "src/kernel/memory.h"
#include "src/object/ef_particles.h"
#include "src/object/set.h"
#include "src/player/player.h"
#include "src/player/player_flags.h"
#include "src/player/player_input.h"
#include "src/player/player_service.h"
#include "src/sound/sound.h"
#include "src/stagecommon/last_kit.h"
#include "src/stagecommon/stage_helpers.h"
#include "src/stg16/scenery.h"
#include "src/stg16/stg16_data.h"

namespace {

constexpr const char* kWind16Source = "..\\..\\src\\stg16\\wind";

// The size-class tables (index = size class - 1).
constexpr float kFlyRockVelocityCap[5] = {3.0f, 3.5f, 4.0f, 4.5f, 5.0f};
constexpr float kFlyRockSpinFactor[5] = {1.25f, 1.5f, 2.0f, 2.25f, 2.5f};
constexpr float kFlyRockMassTerm[5] = {0.096f, 0.0405f, 0.012f, 0.0050625f, 0.002592f};
constexpr float kFlyRockLiftTerm[5] = {0.16f, 0.09f, 0.04f, 0.0225f, 0.0144f};
// The spin of an axis before its factors: X, Y, Z.
constexpr float kFlyRockSpinBase[3] = {640.0f, 128.0f, 96.0f};

// The split's points on the rock (in the rock's own units, before its scale)
// and the size classes of the fragments made there; in two-player play only
// the first three. The chip's one point makes a fragment of size 5.
struct FlyRockPiece {
    VxVector at;
    int32_t sizeClass;
};
constexpr FlyRockPiece kFlyRockSplit[kWindSplitPieces] = {
    {{0.0f, 4.0f, 0.0f}, 3},  {{4.0f, -1.0f, 1.0f}, 4},   {{-4.0f, -1.0f, -1.0f}, 4},
    {{1.0f, -2.0f, 4.0f}, 5}, {{-1.0f, -2.0f, -4.0f}, 5},
};
constexpr FlyRockPiece kFlyRockChip = {{0.0f, 0.0f, 4.5f}, 5};
// The pieces of a split or a chip spin as a size-3 rock does, their spin
// damped each step.
constexpr int32_t kFlyRockPieceSpinClass = 3;
constexpr float kFlyRockPieceSpinDamping = 0.98f;
constexpr float kFlyRockPieceRise = 0.1f;

// The steps of a rock.
constexpr float kFlyRockFade = 1.0f / 15.0f;
constexpr float kFlyRockDrag = 0.995f;
constexpr float kFlyRockGravity = 0.08f;
constexpr float kFlyRockLiftScale = 0.06f;
constexpr float kFlyRockLowest = 35.0f;
constexpr float kFlyRockSplitChance = 0.025f;
constexpr float kFlyRockChipChance = 0.0125f;
constexpr float kFlyRockDustChance = 0.1f;
constexpr float kFlyRockBirthRise = 0.02f;
// Where new rocks rise from: 40 below the base, within the top radius (5 in
// from it when it is above 5).
constexpr float kFlyRockBirthDepth = 40.0f;
constexpr float kFlyRockBirthInset = 5.0f;
constexpr float kFlyRockSpawnChance = 0.4f;
constexpr float kFlyRockSpawnChance2P = 0.15f;
// The plain box drawn in place of a missing model, and its colour.
constexpr float kFlyRockPlainHalf = 5.0f;
constexpr uint32_t kFlyRockPlainColour = 0xFF806040u;

// The column's tests and pushes.
constexpr float kWindEdgeMargin = 2.0f;
constexpr float kWindCylinderInset = 20.0f;
constexpr float kWindDriftFactor = 2.5f;
constexpr float kWindSlowWalkPush = 1.1f;
constexpr float kWindBrakeFactor = 0.9f;
constexpr float kWindRiseLimit = 3.0f;
constexpr float kWindPushLimit = 0.175f;
constexpr float kWindSoarSpeed = 2.0f;
constexpr float kWindSlowWalk = 0.3f;
constexpr int32_t kWindCounterMost = 127;
constexpr int32_t kWindCounterSoar = 30;
constexpr float kWindStillRise = 2.0f;
// The entry buzz: port 0, value 10, the default length, strength 6.
constexpr int32_t kWindEntryValue = 10, kWindEntryStrength = 6;
// The actions the column reads.
constexpr uint8_t kWindActionRising = 6, kWindActionWalk = 59, kWindActionHover = 78, kWindActionFloat = 10;
constexpr uint8_t kWindActionSoar = 8;

float Wind16Rand01() { return crt::Rand01(); }

int32_t Wind16SizeIndex(int32_t sizeClass) { return std::clamp(sizeClass, 1, 5) - 1; }

uintptr_t& Wind16ListSlot(Task* t) { return t->spare[0]; }
uintptr_t& Wind16FragmentSlot(Task* t) { return t->spare[1]; }

// The rock's pose: its place, turned Z, Y, X.
void FlyRockPose(const FlyingRock* r, VxMatrix* m) {
    vxIdentityMatrix(m);
    vxTranslate(m, r->pos.x, r->pos.y, r->pos.z);
    vxRotateZYX(r->angles.z, m, r->angles.y, r->angles.x);
}

void FlyRockUpdateMatrices(FlyingRock* r) {
    if (r->matrix == nullptr || r->previousMatrix == nullptr) return;
    if (r->matrixReady) *r->previousMatrix = *r->matrix;
    FlyRockPose(r, r->matrix);
    if (!r->matrixReady) *r->previousMatrix = *r->matrix;
    r->matrixReady = 1;
}

int32_t FlyRockSpinOf(int32_t sizeClass, int axis) {
    const float r = Wind16Rand01();
    return crt::FloatToInt((1.0f - r * 0.1f) * kFlyRockSpinFactor[Wind16SizeIndex(sizeClass)] * kFlyRockSpinBase[axis]);
}

int32_t Wind16RandomAngle() { return crt::rand() * 2; }

// A rock record with its two matrices, linked at the head of the column's
// list and counted; null without memory.
FlyingRock* FlyRockMake(Task* column, bool fragment) {
    auto* r = static_cast<FlyingRock*>(CallocTagged(1, sizeof(FlyingRock), kWind16Source, __LINE__));
    if (r == nullptr) return nullptr;
    r->matrix = static_cast<VxMatrix*>(AllocTagged(sizeof(VxMatrix), kWind16Source, __LINE__));
    r->previousMatrix = static_cast<VxMatrix*>(AllocTagged(sizeof(VxMatrix), kWind16Source, __LINE__));
    if (r->matrix == nullptr || r->previousMatrix == nullptr) {
        FreeTagged(r->matrix, kWind16Source, __LINE__);
        FreeTagged(r->previousMatrix, kWind16Source, __LINE__);
        FreeTagged(r, kWind16Source, __LINE__);
        return nullptr;
    }
    r->alpha = 1.0f;
    r->fragment = fragment ? 1 : 0;
    r->owner = column;
    auto* head = reinterpret_cast<FlyingRock*>(Wind16ListSlot(column));
    r->next = head;
    if (head != nullptr) head->previous = r;
    Wind16ListSlot(column) = reinterpret_cast<uintptr_t>(r);
    ++column->objectWork->spare;
    if (fragment) ++Wind16FragmentSlot(column);
    return r;
}

bool Wind16MayTakeFragments(const Task* column, int32_t n) {
    return WindFragmentCount(column) + n <= kWindFragmentCap && WindRockCount(column) + n <= kWindRockCap;
}

// A fragment at the rock's point: the point's place now, and its move from
// the previous pose to this one as its velocity.
void FlyRockPieceAt(FlyingRock* rock, const FlyRockPiece& piece) {
    Task* column = rock->owner;
    if (!Wind16MayTakeFragments(column, 1)) return;
    const VxVector local = {piece.at.x * rock->scale.x, piece.at.y * rock->scale.y, piece.at.z * rock->scale.z};
    VxVector now{}, before{};
    vxMatrixTransform(rock->matrix, &now, &local, 0);
    vxMatrixTransform(rock->previousMatrix, &before, &local, 0);
    FlyingRock* f = FlyRockMake(column, true);
    if (f == nullptr) return;
    f->sizeClass = piece.sizeClass;
    f->pos = now;
    f->velocity = {now.x - before.x, now.y - before.y, now.z - before.z};
    f->acceleration = {0.0f, kFlyRockPieceRise, 0.0f};
    f->angles = rock->angles;
    f->scale = rock->scale;
    f->spin = {FlyRockSpinOf(kFlyRockPieceSpinClass, 0), FlyRockSpinOf(kFlyRockPieceSpinClass, 1),
               FlyRockSpinOf(kFlyRockPieceSpinClass, 2)};
    FlyRockUpdateMatrices(f);
}

// A dust puff from a point near the rock, moving along the velocity.
void FlyRockDust(const FlyingRock* rock, const VxVector& velocity, float size) {
    const VxVector at = {rock->pos.x + (Wind16Rand01() - 0.5f) * 4.0f, rock->pos.y + (Wind16Rand01() - 0.5f) * 4.0f,
                         rock->pos.z + (Wind16Rand01() - 0.5f) * 4.0f};
    SpawnBrownDust(&at, &velocity, size);
}

VxObject* FlyRockNode(const FlyingRock* r) {
    if (!r->fragment) return Stg16Finds().ChunkNode(Stg16Data::FlyingRockModel);
    return Stg16Finds().ChunkNode(Stg16Data(int(Stg16Data::FlyingFragment1) + Wind16SizeIndex(r->sizeClass)));
}

bool Wind16AlwaysActive(const ObjectWork* o) { return (o->ang.x & kWindAlwaysActive) != 0; }

bool Wind16ConeMode(const ObjectWork* o, float height) {
    return o->scale.x != o->scale.z && (Wind16AlwaysActive(o) || height < kWindConeLimit);
}

float Wind16ApexHeight(const ObjectWork* o) {
    const float r0 = o->scale.x, r1 = o->scale.z, y = o->pos.y, h = o->scale.y;
    if (y + h > kWindConeLimit) return r0 * (kWindConeLimit - y) / (r0 - r1);
    return r0 * h / (r0 - r1);
}

bool Wind16Inside(const ObjectWork* o, const VxVector& p, bool cone) {
    const float y = o->pos.y;
    if (!(p.y >= y - kWindEdgeMargin && p.y <= y + o->scale.y + kWindEdgeMargin)) return false;
    const float dx = p.x - o->pos.x, dz = p.z - o->pos.z;
    const float d = std::sqrt(dx * dx + dz * dz);
    const float r0 = o->scale.x;
    if (cone) {
        const float top = y + Wind16ApexHeight(o);
        return d < r0 / top * (top - p.y);
    }
    return d < (Wind16AlwaysActive(o) ? r0 : r0 - kWindCylinderInset);
}

uint8_t& Wind16Counter(ObjectWork* o, int32_t player) { return player == 0 ? o->nextAction : o->character; }

float Wind16PreviousHeight(Task* task, int32_t player) {
    const WindHeights* h = WindHeightsOf(task);
    if (h == nullptr) return 0.0f;
    return player == 0 ? h->current0 : h->current1;
}

void Wind16Player(Task* task, int32_t player) {
    ObjectWork* o = task->objectWork;
    ObjectWork* p = PlayerObjectWorks[player];
    PlayerWork* pw = PlayerWorks[player];
    PlayerVelocityWork* vw = PlayerVelocityWorks[player];
    const uint16_t bit = uint16_t(1u << player);
    uint16_t mask = uint16_t(o->ang.z);
    uint8_t& c = Wind16Counter(o, player);
    if (p == nullptr || pw == nullptr || vw == nullptr) {
        o->ang.z = int32_t(mask & ~bit);
        c = 0;
        return;
    }
    const bool cone = Wind16ConeMode(o, p->pos.y);
    if (!Wind16Inside(o, p->pos, cone)) {
        o->ang.z = int32_t(mask & ~bit);
        c = 0;
        return;
    }
    if ((mask & bit) == 0) {
        Vibrate(0, kWindEntryValue, 0, kWindEntryStrength);
        mask = uint16_t(mask | bit);
        o->ang.z = mask;
    }
    PlayerVelocity* velocity = PlayerVelocityOf(vw);
    const float v = WindLiftSpeed(task, player);
    float driftX = 0.0f, driftZ = 0.0f;
    if (cone) {
        VxVector u = {o->pos.x - p->pos.x, o->pos.y + Wind16ApexHeight(o) - p->pos.y, o->pos.z - p->pos.z};
        vxNormalize(&u);
        if (u.y > 0.0f) {
            driftX = u.x / u.y * v * kWindDriftFactor;
            driftZ = u.z / u.y * v * kWindDriftFactor;
        }
    }
    if (p->action == kWindActionHover) SetPlayerVelocity(player, 0.0f, velocity->velocity.y * kWindBrakeFactor, 0.0f);
    const bool jump = player < 2 && ActionButtons[player].aPressed != 0;
    if (p->action == kWindActionRising || p->action == kWindActionHover ||
        (p->action == kWindActionWalk && pw->localSpeed.x < kWindSlowWalk)) {
        c = uint8_t(std::min<int32_t>(c + 1, kWindCounterMost));
    } else if (!jump) {
        c = 0;
    }
    if (velocity->velocity.y > kWindSoarSpeed || c >= kWindCounterSoar) {
        RequestObjectAction(p, kWindActionSoar);
        if (!jump) c = 0;
    }
    const bool soarPending = (p->flags & kPlayerFlagActionRequest) != 0 && p->nextAction == kWindActionSoar;
    if (p->action == kWindActionWalk && !soarPending) velocity->push = {0.0f, v * kWindSlowWalkPush, 0.0f};
    else velocity->push = {driftX, v, driftZ};
    if (p->action == kWindActionFloat && p->pos.y - Wind16PreviousHeight(task, player) < kWindStillRise) {
        bool start = true;
        if (player == 0) {
            const PlayerMotionControl& m = pw->motion;
            start = cone ? (m.frame > 0.0f && !(m.previousFrame > 0.0f)) : m.frame == 0.0f;
        }
        if (start) StartWindVibration(player);
    }
    velocity->velocity.y = std::min(velocity->velocity.y, kWindRiseLimit);
    velocity->push.y = std::min(velocity->push.y, kWindPushLimit);
    p->pos.y = std::min(p->pos.y, kWindHeightLimit);
}

void Wind16RecordHeights(Task* task) {
    WindHeights* h = WindHeightsOf(task);
    if (h == nullptr) return;
    if (const ObjectWork* p = PlayerObjectWorks[0]) {
        h->previous0 = h->current0;
        h->current0 = p->pos.y;
    }
    if (TwoPlayerMode == 0) return;
    if (const ObjectWork* p = PlayerObjectWorks[1]) {
        h->previous1 = h->current1;
        h->current1 = p->pos.y;
    }
}

void Wind16SpawnRocks(Task* task) {
    const ObjectWork* o = task->objectWork;
    if (Wind16AlwaysActive(o) || WindRockCount(task) - WindFragmentCount(task) >= kWindRockSpawnCap) return;
    bool spawn = Wind16Rand01() < kFlyRockSpawnChance;
    if (TwoPlayerMode != 0) spawn = Wind16Rand01() < kFlyRockSpawnChance2P;
    if (!spawn) return;
    const float r1 = o->scale.z;
    const float rho = r1 > kFlyRockBirthInset ? r1 - kFlyRockBirthInset : r1;
    const float distance = rho * vxCos(crt::rand() >> 1);
    const int32_t direction = Wind16RandomAngle();
    const VxVector at = {o->pos.x + distance * vxSin(direction), o->pos.y - kFlyRockBirthDepth,
                         o->pos.z + distance * vxCos(direction)};
    SpawnFlyingRock(&at, task);
}

}  // namespace

// ---- The state ----

FlyingRock* WindRockList(const Task* column) {
    return column != nullptr ? reinterpret_cast<FlyingRock*>(column->spare[0]) : nullptr;
}

int32_t WindRockCount(const Task* column) {
    return column != nullptr && column->objectWork != nullptr ? int32_t(column->objectWork->spare) : 0;
}

int32_t WindFragmentCount(const Task* column) { return column != nullptr ? int32_t(column->spare[1]) : 0; }

int32_t WindInsideMask(const Task* column) {
    return column != nullptr && column->objectWork != nullptr ? column->objectWork->ang.z & 3 : 0;
}

WindHeights* WindHeightsOf(Task* column) { return TaskUserWorkAs<WindHeights>(column); }

bool IsInsideWindColumn(const Task* column, const VxVector& point) {
    const ObjectWork* o = column != nullptr ? column->objectWork : nullptr;
    if (o == nullptr) return false;
    return Wind16Inside(o, point, Wind16ConeMode(o, point.y));
}

float WindConeApexHeight(const Task* column) {
    const ObjectWork* o = column != nullptr ? column->objectWork : nullptr;
    if (o == nullptr || o->scale.x == o->scale.z) return 0.0f;
    return Wind16ApexHeight(o);
}

// ---- The column ----

void ObjectWind16(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if (CheckRangeOutDefault(task) != 0) return;
    task->exec = &Wind16Exec;
    task->display = &Wind16Display;
    task->destructor = &Wind16Destructor;
    task->spare[0] = 0;
    task->spare[1] = 0;
    ObjectWork* o = task->objectWork;
    o->spare = 0;
    o->nextAction = 0;
    o->character = 0;
    o->ang.z = 0;
    if (WindHeights* h = WindHeightsOf(task)) {
        *h = WindHeights{};
        if (const ObjectWork* p = PlayerObjectWorks[0]) h->previous0 = h->current0 = p->pos.y;
        if (const ObjectWork* p = PlayerObjectWorks[1]; p != nullptr && TwoPlayerMode != 0)
            h->previous1 = h->current1 = p->pos.y;
    }
}

void Wind16Exec(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if (CheckRangeOutDefault(task) != 0) return;
    Wind16Player(task, 0);
    if (TwoPlayerMode != 0) Wind16Player(task, 1);
    Wind16SpawnRocks(task);
    for (FlyingRock* r = WindRockList(task); r != nullptr;) {
        FlyingRock* next = r->next;
        StepFlyingRock(r);
        r = next;
    }
    Wind16RecordHeights(task);
}

void Wind16Display(Task* task) {
    for (FlyingRock* r = WindRockList(task); r != nullptr; r = r->next) DrawFlyingRock(r);
}

void Wind16Destructor(Task* task) {
    if (task == nullptr) return;
    while (FlyingRock* r = WindRockList(task)) FreeFlyingRock(r);
    task->spare[0] = 0;
    task->spare[1] = 0;
    if (task->objectWork != nullptr) task->objectWork->spare = 0;
}

// ---- The vibration ----

Task* StartWindVibration(int32_t player) {
    return StartVibSlightTask(player, "VibSlightExec_stg16", kWindVibStrength, kWindVibValue, kWindVibPeriod,
                              kWindVibCount);
}

// ---- The rocks ----

FlyingRock* SpawnFlyingRock(const VxVector* point, Task* column) {
    if (point == nullptr || column == nullptr || column->objectWork == nullptr) return nullptr;
    if (WindRockCount(column) >= kWindRockCap || WindRockCount(column) - WindFragmentCount(column) >= kWindRockSpawnCap)
        return nullptr;
    FlyingRock* r = FlyRockMake(column, false);
    if (r == nullptr) return nullptr;
    const float roll = Wind16Rand01();
    float scale = 0.0f;
    if (roll < 0.4f) r->sizeClass = 5, scale = 0.25f;
    else if (roll < 0.7f) r->sizeClass = 4, scale = 0.675f;
    else if (roll < 0.85f) r->sizeClass = 3, scale = 0.875f;
    else if (roll < 0.9f) r->sizeClass = 2, scale = 0.925f;
    else r->sizeClass = 1, scale = roll < 0.95f ? 0.965f : 1.2f;
    r->scale.x = scale * (1.0f - Wind16Rand01() * 0.5f);
    r->scale.y = scale * (1.0f - Wind16Rand01() * 0.5f);
    r->scale.z = scale * (1.0f - Wind16Rand01() * 0.5f);
    r->pos = *point;
    r->velocity = {0.0f, kFlyRockBirthRise, 0.0f};
    r->angles = {Wind16RandomAngle(), Wind16RandomAngle(), Wind16RandomAngle()};
    r->spin = {FlyRockSpinOf(r->sizeClass, 0), FlyRockSpinOf(r->sizeClass, 1), FlyRockSpinOf(r->sizeClass, 2)};
    FlyRockUpdateMatrices(r);
    return r;
}

void FreeFlyingRock(FlyingRock* rock) {
    if (rock == nullptr) return;
    Task* column = rock->owner;
    if (rock->previous != nullptr) rock->previous->next = rock->next;
    else if (column != nullptr && WindRockList(column) == rock)
        column->spare[0] = reinterpret_cast<uintptr_t>(rock->next);
    if (rock->next != nullptr) rock->next->previous = rock->previous;
    if (column != nullptr) {
        if (column->objectWork != nullptr && column->objectWork->spare > 0) --column->objectWork->spare;
        if (rock->fragment && column->spare[1] > 0) --column->spare[1];
    }
    FreeTagged(rock->matrix, kWind16Source, __LINE__);
    FreeTagged(rock->previousMatrix, kWind16Source, __LINE__);
    FreeTagged(rock, kWind16Source, __LINE__);
}

void StepFlyingRock(FlyingRock* rock) {
    if (rock == nullptr || rock->owner == nullptr || rock->owner->objectWork == nullptr) return;
    Task* column = rock->owner;
    const ObjectWork* o = column->objectWork;
    if (rock->pos.y > o->pos.y + o->scale.y) {
        rock->alpha -= kFlyRockFade;
        if (rock->alpha < 0.0f) {
            FreeFlyingRock(rock);
            return;
        }
    }
    const int32_t k = Wind16SizeIndex(rock->sizeClass);
    const float cap = kFlyRockVelocityCap[k];
    rock->velocity.x = std::clamp((rock->velocity.x + rock->acceleration.x) * kFlyRockDrag, -cap, cap);
    rock->velocity.y = std::clamp((rock->velocity.y + rock->acceleration.y) * kFlyRockDrag, -cap, cap);
    rock->velocity.z = std::clamp((rock->velocity.z + rock->acceleration.z) * kFlyRockDrag, -cap, cap);
    rock->angles.x += rock->spin.x;
    rock->angles.y += rock->spin.y;
    rock->angles.z += rock->spin.z;
    if (rock->fragment) {
        rock->spin.x = crt::FloatToInt(float(rock->spin.x) * kFlyRockPieceSpinDamping);
        rock->spin.y = crt::FloatToInt(float(rock->spin.y) * kFlyRockPieceSpinDamping);
        rock->spin.z = crt::FloatToInt(float(rock->spin.z) * kFlyRockPieceSpinDamping);
    }
    rock->pos.x += rock->velocity.x;
    rock->pos.y += rock->velocity.y;
    rock->pos.z += rock->velocity.z;
    rock->acceleration = {0.0f, kFlyRockLiftTerm[k] * kFlyRockLiftScale / kFlyRockMassTerm[k] - kFlyRockGravity, 0.0f};
    FlyRockUpdateMatrices(rock);
    if (rock->fragment || !(rock->pos.y > kFlyRockLowest) || IsOnScreenForRocks(&rock->pos) == 0) return;
    // A split needs room for a one-player split's five pieces even when it makes three.
    if (rock->sizeClass == 1 && Wind16MayTakeFragments(column, kWindSplitPieces) &&
        Wind16Rand01() < kFlyRockSplitChance) {
        SplitFlyingRock(rock);
        return;
    }
    if (TwoPlayerMode != 0) return;
    if (rock->sizeClass <= 2 && Wind16MayTakeFragments(column, 1) && Wind16Rand01() < kFlyRockChipChance)
        ChipFlyingRock(rock);
    if (rock->sizeClass <= 3 && Wind16Rand01() < kFlyRockDustChance)
        FlyRockDust(rock, rock->velocity, (10.0f + 5.0f * Wind16Rand01()) * rock->scale.y);
}

void SplitFlyingRock(FlyingRock* rock) {
    if (rock == nullptr || rock->owner == nullptr || rock->owner->objectWork == nullptr) return;
    if (!rock->matrixReady) FlyRockUpdateMatrices(rock);
    const int32_t pieces = TwoPlayerMode != 0 ? kWindSplitPieces2P : kWindSplitPieces;
    for (int32_t i = 0; i < pieces; ++i) FlyRockPieceAt(rock, kFlyRockSplit[i]);
    // Two-player play raises no dust at all (nor chips): the split's puffs
    // are one-player play's only.
    if (TwoPlayerMode != 0) {
        FreeFlyingRock(rock);
        return;
    }
    const float largest = std::max({std::fabs(rock->scale.x), std::fabs(rock->scale.y), std::fabs(rock->scale.z)});
    for (int32_t i = 0; i < 4; ++i) FlyRockDust(rock, rock->velocity, 7.5f * largest * Wind16Rand01());
    FreeFlyingRock(rock);
}

void ChipFlyingRock(FlyingRock* rock) {
    if (rock == nullptr || rock->owner == nullptr || rock->owner->objectWork == nullptr) return;
    if (!rock->matrixReady) FlyRockUpdateMatrices(rock);
    FlyRockPieceAt(rock, kFlyRockChip);
}

void DrawFlyingRock(FlyingRock* rock) {
    if (rock == nullptr || !rock->matrixReady || rock->matrix == nullptr) return;
    if (vxPushMatrix() == 0) return;
    vxMultiplyMatrix(vxCurrentMatrix(), vxCurrentMatrix(), rock->matrix);
    VxObject* node = FlyRockNode(rock);
    VxChunkModel* model = node != nullptr ? node->chunkModel() : nullptr;
    const float alpha = std::clamp(rock->alpha, 0.0f, 1.0f);
    if (model != nullptr) {
        const int32_t tint =
            alpha < 1.0f ? int32_t((uint32_t(crt::FloatToInt(alpha * 255.0f)) << 24) | 0x00FFFFFFu) : kNoTint;
        DrawChunkModelScaledTinted(&rock->scale, tint, model);
    } else {
        vxScale(vxCurrentMatrix(), rock->scale.x, rock->scale.y, rock->scale.z);
        const uint32_t a = uint32_t(crt::FloatToInt(alpha * 255.0f)) & 0xFFu;
        vxDrawPlainBox3D(kFlyRockPlainHalf, kFlyRockPlainHalf, kFlyRockPlainHalf,
                         (kFlyRockPlainColour & 0x00FFFFFFu) | (a << 24));
    }
    vxPopMatrix();
}
