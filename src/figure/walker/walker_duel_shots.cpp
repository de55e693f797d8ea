// The attacks of the walkers' two-player specials: see walker_duel_shots.h.
#include "src/figure/walker/walker_duel_shots.h"

#include <cmath>
#include <cstdio>

#include "platform/crt.h"
#include "platform/win_debug.h"
#include "port/vx_angle.h"
#include "port/vx_object.h"
#include "port/vx_texlist.h"
#include "port/vx_view.h"
#include "src/figure/walker/walker_work.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/memory.h"
#include "src/land/land_ground.h"
#include "src/land/landcoll.h"
#include "src/object/set.h"
#include "src/player/player.h"
#include "src/player/playersub.h"
#include "src/player/score.h"

const CollisionShape WalkerMissileShape = {9,    kShapeSphere, 0x07, 0xE1, 0x800400, {0.0f, 0.0f, 0.0f},
                                           2.0f, 0.0f,         0.0f, 0,    0,        0};
const CollisionShape WalkerBarrageShape = {9,    kShapeSphere, 0x07, 0xE1, 0x800400, {0.0f, 0.0f, 0.0f},
                                           2.0f, 0.0f,         0.0f, 0,    0,        0};
const CollisionShape WalkerBeamShape = {8,    kShapeCapsule,         0x70, 0xEF, 0x800600, {0.0f, 0.0f, 0.0f},
                                        5.0f, kWalkerBeamHalfLength, 0.0f, 0,    0,        0};

const WalkerArena WalkerDuelArena = {{0.0f, -50.0f, 0.0f}, 190.0f, {-16.0f, 16.0f}};

namespace {

constexpr const char* kWalkerSpecialAttackSource = "..\\..\\src\\figure\\gwalker\\walker_duel_shots";
constexpr int16_t kWalkerMissileSteerFrames = 15;
constexpr float kWalkerMissileWeight = 70.0f;
constexpr int16_t kWalkerBarrageSteerFrom = 40;
constexpr int16_t kWalkerBarrageStraightAfter = 120;
constexpr int32_t kWalkerBarrageStraightAngle = 0x11C7;
constexpr float kWalkerMissileQuadSize = 2.0f;  // 64 units: twice the sprite's 32
constexpr int32_t kWalkerBeamNodeTurn = 0xC000;
constexpr uint8_t kWalkerBeamKind = 6;
constexpr uint8_t kWalkerBeamFading = 1;

constexpr WalkerSpecialModels kWalkerFerrinAltSpecialModels = {459, {455, 456, 457}};
constexpr WalkerSpecialModels kWalkerGrimboltAltSpecialModels = {482, {478, 479, 480}};
constexpr WalkerSpecialModels kWalkerGrimboltSpecialModels = {292, {288, 289, 290}};
constexpr WalkerSpecialModels kWalkerFerrinSpecialModels = {326, {322, 323, 324}};

// A player of the duel that exists: 0 or 1 with its ObjectWork.
ObjectWork* WalkerDuelObject(int32_t player) {
    if (player < 0 || player > 1) return nullptr;
    return PlayerObjectWorks[player];
}

// The centre of the first collision shape of a duel player; false when the
// player or its shape is missing.
bool WalkerDuelTargetCentre(int32_t player, VxVector* out) {
    const ObjectWork* o = WalkerDuelObject(player);
    if (o == nullptr || o->collision == nullptr || o->collision->shapes == nullptr || o->collision->shapeCount == 0)
        return false;
    CollisionShapeCenter(o, &o->collision->shapes[0], out);
    return true;
}

// The target walker's correction vector (its gun up); zero for a target that
// is no walker.
VxVector WalkerCorrectionOf(int32_t player) {
    const WalkerWork* walker = player >= 0 && player <= 1 ? WalkerOfPlayer(player) : nullptr;
    return walker != nullptr ? walker->gunUp : VxVector{0.0f, 0.0f, 0.0f};
}

bool WalkerNormalise(VxVector* v) {
    const float length = VecLength(*v);
    if (!(length > 0.0f)) return false;
    *v = VecScale(*v, 1.0f / length);
    return true;
}

// The shot's collision: one shape, its record radius, no near list.
bool WalkerAttachShotCollision(Task* task, const CollisionShape* shape, int32_t collisionClass, float radius) {
    ObjectWork* o = task->objectWork;
    if (CollisionInit(task, shape, 1, collisionClass) == 0 || o->collision == nullptr) return false;
    o->collision->flags = uint16_t(o->collision->flags & ~kCollisionNearList);
    CollisionSetRadius(task, radius);
    return true;
}

// The wander direction: d turned about its horizontal perpendicular by
// `tilt`, then about d itself by `spin`.
VxVector WalkerWander(const VxVector& d, int32_t tilt, int32_t spin) {
    const VxVector tilted = WalkerTurnAbout(d, WalkerSideAxis(d), tilt);
    return WalkerTurnAbout(tilted, d, spin);
}

// A hit on the target player is said in the debug output: by reach, or by a
// contact whose partner is the target's own task.
void WalkerReportHit(const char* what, int32_t target) {
    char line[64];
    std::snprintf(line, sizeof line, "walker special: %s hits player %d\n", what, int(target));
    win::OutputDebugString(line);
}
void WalkerReportContact(const ObjectWork* o, const char* what, int32_t target) {
    const Task* player = target >= 0 && target <= 1 ? PlayerTasks[target] : nullptr;
    if (player == nullptr || o->collision == nullptr) return;
    for (const CollisionHit& hit : o->collision->hits) {
        if (hit.partnerShape != 0xFF && hit.partner == player) {
            WalkerReportHit(what, target);
            return;
        }
    }
}

// Reach: within 4.0 of the centre of the target's first shape, the target's
// hit flag set.
bool WalkerShotReached(const ObjectWork* o, int32_t target, const char* what) {
    VxVector centre{};
    if (!WalkerDuelTargetCentre(target, &centre)) return false;
    const VxVector d = VecSub(o->pos, centre);
    if (!(VecDot(d, d) <= kWalkerReachDistance * kWalkerReachDistance)) return false;
    ObjectWork* hit = WalkerDuelObject(target);
    hit->flags = uint16_t(hit->flags | kWalkerTargetHitFlag);
    WalkerReportHit(what, target);
    return true;
}

bool WalkerShotTouched(const ObjectWork* o) {
    return o->collision != nullptr && (o->collision->flags & kCollisionTouched) != 0;
}

// The registration after the quiet frames, then the frame count.
void WalkerShotCount(Task* task) {
    ObjectWork* o = task->objectWork;
    if (o->spare >= kWalkerSpecialQuietFrames) CollisionRegister(task);
    o->spare = uint16_t(o->spare + 1);
}

void WalkerExplodeShot(Task* task, int32_t owner) {
    SpawnWalkerExplosion(owner, &task->objectWork->pos);
    FreeTask(task);
}

// The barrage's common end conditions: no parent, the target gone, the stage
// ended or the fade-in of a stage start.
bool WalkerBarrageEnds(const Task* task, const WalkerFxWork* fx) {
    return task->parent == nullptr || fx == nullptr || WalkerDuelObject(fx->player) == nullptr || StageEnded != 0 ||
           SequenceState == 7;
}

}  // namespace

// ---------------------------------------------------------------------------
// Shared helpers

const WalkerSpecialModels& WalkerSpecialModelsOf(const WalkerWork* walker) {
    if (walker != nullptr) {
        if (walker->player.kind == kWalkerKindFerrinAlt) return kWalkerFerrinAltSpecialModels;
        if (walker->player.kind == kWalkerKindGrimboltAlt) return kWalkerGrimboltAltSpecialModels;
        if (walker->player.characterId == kWalkerIdGrimbolt) return kWalkerGrimboltSpecialModels;
    }
    return kWalkerFerrinSpecialModels;
}

VxVector WalkerSideAxis(const VxVector& d) {
    VxVector axis{d.z, 0.0f, -d.x};
    if (!WalkerNormalise(&axis)) axis = {1.0f, 0.0f, 0.0f};
    return axis;
}

VxVector WalkerTurnAbout(const VxVector& v, const VxVector& axis, int32_t angle) {
    const float c = vxCos(angle), s = vxSin(angle);
    const VxVector cross = VecCross(axis, v);
    const float along = VecDot(axis, v) * (1.0f - c);
    return {v.x * c + cross.x * s + axis.x * along, v.y * c + cross.y * s + axis.y * along,
            v.z * c + cross.z * s + axis.z * along};
}

Task* NewWalkerShotTask(Task* attacker, TaskCallback exec) {
    if (attacker == nullptr) return nullptr;
    Task* task = CreateChildTask(kTaskWorkObject, exec, attacker);
    if (task == nullptr) return nullptr;
    auto* fx = static_cast<WalkerFxWork*>(CallocTagged(1, sizeof(WalkerFxWork), kWalkerSpecialAttackSource, 150));
    if (task->objectWork == nullptr || fx == nullptr) {
        if (fx != nullptr) FreeTagged(fx, kWalkerSpecialAttackSource, 153);
        FreeTask(task);
        return nullptr;
    }
    task->userWork = reinterpret_cast<TaskUserWork*>(fx);
    return task;
}

int32_t WalkerBarrageOwner(const Task* shot) {
    const Task* parent = shot != nullptr ? shot->parent : nullptr;
    if (parent == nullptr || parent->objectWork == nullptr) return -1;
    int32_t player = -1;
    if (parent->parent == nullptr && parent->objectWork->kind == 5) {
        player = int8_t(parent->objectWork->nextAction);
    } else {
        const Task* owner = parent->parent != nullptr ? parent->parent : parent;
        const ObjectWork* o = owner->objectWork;
        if (o == nullptr || o->kind < 1 || o->kind > 4 || owner->userWork == nullptr) return -1;
        player = *reinterpret_cast<const int8_t*>(owner->userWork);
    }
    if (player < 0 || player > 1 || PlayerTasks[player] == nullptr) return -1;
    return player;
}

// ---------------------------------------------------------------------------
// Level 1: missiles

void LaunchWalkerMissiles(Task* attacker, int32_t target, const VxVector* direction, const VxVector* start) {
    if (attacker == nullptr || direction == nullptr || start == nullptr) return;
    for (int i = 0; i < kWalkerMissileCount; ++i) {
        Task* task = NewWalkerShotTask(attacker, WalkerMissileExec);
        if (task == nullptr) continue;
        ObjectWork* o = task->objectWork;
        o->pos = *start;
        o->nextAction = kWalkerMissileCount;
        o->character = uint8_t(i);
        WalkerFxOf(task)->player = int8_t(target);
        SetupWalkerMissile(task, direction);
    }
}

void SetupWalkerMissile(Task* task, const VxVector* direction) {
    ObjectWork* o = task->objectWork;
    WalkerFxWork* fx = WalkerFxOf(task);
    if (o == nullptr || fx == nullptr) return;
    if (!WalkerAttachShotCollision(task, &WalkerMissileShape, 1, kWalkerMissileRecordRadius)) {
        task->exec = FreeTask;
        return;
    }
    fx->velocity = *direction;
    const int32_t tilt = 6144 + crt::FloatToInt(4096.0f * crt::Rand01());
    const int32_t spin = int32_t(o->character) * (65536 / kWalkerMissileCount);
    o->scale = WalkerWander(*direction, tilt, spin);
    if (!WalkerDuelTargetCentre(fx->player, &fx->position)) fx->position = o->pos;
    fx->size = 3.5f + 3.0f * crt::Rand01();
    fx->frame = int16_t(16 + crt::FloatToInt(24.0f * crt::Rand01()));
    task->display3 = DisplayWalkerMissile;
}

void WalkerMissileExec(Task* task) {
    ObjectWork* o = task->objectWork;
    WalkerFxWork* fx = WalkerFxOf(task);
    if (o == nullptr || fx == nullptr || task->parent == nullptr || StageEnded != 0 || StageLogicFrames <= 1 ||
        WalkerDuelObject(fx->player) == nullptr) {
        FreeTask(task);
        return;
    }
    VxVector& current = fx->velocity;
    VxVector t = VecSub(fx->position, o->pos);
    if (WalkerNormalise(&t)) {
        if (VecDot(t, current) == -1.0f) t = VecAdd(t, VecScale(WalkerCorrectionOf(fx->player), 0.1f));
        if (fx->frame-- <= 0) {
            fx->frame = int16_t(16 + crt::FloatToInt(24.0f * crt::Rand01()));
            fx->size = 3.5f + 3.0f * crt::Rand01();
            const int32_t tilt = 4096 - crt::FloatToInt(8192.0f * crt::Rand01());
            const int32_t spin = 2048 - crt::FloatToInt(4096.0f * crt::Rand01());
            o->scale = WalkerWander(current, tilt, spin);
        }
        const float f = float(o->spare < kWalkerMissileSteerFrames ? o->spare : kWalkerMissileSteerFrames);
        VxVector next = VecAdd(VecScale(t, f), VecScale(VecAdd(o->scale, current), kWalkerMissileWeight - f));
        if (WalkerNormalise(&next)) current = next;
    }
    const VxVector from = o->pos;
    o->pos = VecAdd(o->pos, VecScale(current, fx->size));
    SpawnWalkerTrail(fx->player, &from, &o->pos);
    if (CheckRangeOut(task, kWalkerSpecialRange) != 0) return;
    if (WalkerShotTouched(o)) {
        WalkerReportContact(o, "a missile", fx->player);
        FreeTask(task);
        return;
    }
    if (WalkerShotReached(o, fx->player, "a missile")) {
        FreeTask(task);
        return;
    }
    WalkerShotCount(task);
}

void DisplayWalkerMissile(Task* task) {
    const ObjectWork* o = task->objectWork;
    if (o == nullptr) return;
    const bool first = WalkerSpriteRunFirst(task, DisplayWalkerMissile);
    if (first) BeginWalkerSpriteRun();
    const Task* parent = task->parent;
    VxTexlist* list = nullptr;
    for (int32_t p = 0; parent != nullptr && p < 2; ++p)
        if (PlayerTasks[p] == parent) list = WalkerEffectTexlist(p);
    const bool textured = BindWalkerTexture(list, kWalkTexShot);
    DrawWalkerSprite(&o->pos, kWalkerMissileQuadSize, 0, 0xFFFFFFFFu, textured);
    if (WalkerSpriteRunLast(task, DisplayWalkerMissile)) EndWalkerSpriteRun();
}

// ---------------------------------------------------------------------------
// Level 2: the barrage

void LaunchWalkerBarrage(Task* attacker, int32_t target) {
    const WalkerWork* walker = WalkerOf(attacker);
    if (attacker == nullptr || walker == nullptr) return;
    const int count =
        walker->player.kind == kWalkerKindGrimboltAlt ? kWalkerBarrageShotsGrimboltAlt : kWalkerBarrageShots;
    for (int i = count - 1; i >= 0; --i) {
        Task* task = NewWalkerShotTask(attacker, WalkerBarrageShotWait);
        if (task == nullptr) continue;
        ObjectWork* o = task->objectWork;
        o->nextAction = uint8_t(i);
        o->character = uint8_t(i);
        WalkerFxOf(task)->player = int8_t(target);
    }
}

void WalkerBarrageShotWait(Task* task) {
    ObjectWork* o = task->objectWork;
    WalkerFxWork* fx = WalkerFxOf(task);
    const int32_t owner = WalkerBarrageOwner(task);
    const WalkerWork* walker = owner >= 0 ? WalkerOfPlayer(owner) : nullptr;
    if (o == nullptr || WalkerBarrageEnds(task, fx) || walker == nullptr) {
        FreeTask(task);
        return;
    }
    if (o->character-- != 0) return;
    const int index = o->nextAction;
    o->pos = walker->launcherPoints[index % kWalkerLaunchers];
    fx->velocity = walker->launchDirection;
    if (!WalkerAttachShotCollision(task, &WalkerBarrageShape, 1, kWalkerMissileRecordRadius)) {
        FreeTask(task);
        return;
    }
    WalkerAimAngles(&fx->velocity, &o->ang.z, &o->ang.y);
    o->ang.x = 0;
    fx->size = 2.5f + 2.0f * crt::Rand01();
    fx->frame = int16_t(5 * index + 4);
    o->spare = 0;
    task->exec = CurrentStage == 29 ? WalkerBarrageShotExecArena : WalkerBarrageShotExec;
    task->display = DisplayWalkerBarrageShot;
}

namespace {

// One frame of a flying barrage shot; `arena` tests the duel's edge in place
// of the land.
void WalkerBarrageFly(Task* task, bool arena) {
    ObjectWork* o = task->objectWork;
    WalkerFxWork* fx = WalkerFxOf(task);
    const int32_t owner = WalkerBarrageOwner(task);
    if (o == nullptr || WalkerBarrageEnds(task, fx) || owner < 0) {
        FreeTask(task);
        return;
    }
    VxVector& current = fx->velocity;
    GetPlayerHistoryPosition(fx->player, 2, &fx->position);
    if (o->spare >= kWalkerBarrageSteerFrom) {
        VxVector t = VecSub(fx->position, o->pos);
        if (WalkerNormalise(&t)) {
            const float dot = VecDot(t, current);
            bool straight = false;
            if (dot != -1.0f) {
                straight = fx->frame < -kWalkerBarrageStraightAfter && dot < vxCos(kWalkerBarrageStraightAngle);
            } else {
                t = VecAdd(t, VecScale(WalkerCorrectionOf(fx->player), 0.1f));
            }
            if (!straight) {
                --fx->frame;
                if (fx->frame <= 0) {
                    VxVector next = VecAdd(VecScale(current, 8.5f), VecScale(t, 1.5f));
                    if (WalkerNormalise(&next)) current = next;
                }
            }
        }
    }
    const VxVector from = o->pos;
    o->pos = VecAdd(o->pos, VecScale(current, fx->size));
    if (arena) {
        const float dx = o->pos.x - WalkerDuelArena.centre.x, dz = o->pos.z - WalkerDuelArena.centre.z;
        if (dx * dx + dz * dz > WalkerDuelArena.radius * WalkerDuelArena.radius) {
            WalkerExplodeShot(task, owner);
            return;
        }
    } else {
        LandSurroundQuery q{};
        q.point = o->pos;
        FindSurroundingSurfaces(&q);
        const float at[6] = {o->pos.x, o->pos.x, o->pos.y, o->pos.y, o->pos.z, o->pos.z};
        for (int d = 0; d < 6; ++d) {
            if (q.hits[d].found != 0 && std::fabs(q.hits[d].value - at[d]) < kWalkerBarrageLandDistance) {
                WalkerExplodeShot(task, owner);
                return;
            }
        }
    }
    SpawnWalkerTrail(fx->player, &from, &o->pos);
    WalkerAimAngles(&current, &o->ang.z, &o->ang.y);
    if (CheckRangeOut(task, kWalkerSpecialRange) != 0) return;
    if (WalkerShotTouched(o)) {
        WalkerReportContact(o, "a barrage shot", fx->player);
        WalkerExplodeShot(task, owner);
        return;
    }
    if (WalkerShotReached(o, fx->player, "a barrage shot")) {
        FreeTask(task);
        return;
    }
    if (o->spare >= kWalkerBarrageLastFrame) {
        WalkerExplodeShot(task, owner);
        return;
    }
    WalkerShotCount(task);
}

}  // namespace

void WalkerBarrageShotExec(Task* task) { WalkerBarrageFly(task, false); }
void WalkerBarrageShotExecArena(Task* task) { WalkerBarrageFly(task, true); }

void DisplayWalkerBarrageShot(Task* task) {
    const ObjectWork* o = task->objectWork;
    const int32_t owner = WalkerBarrageOwner(task);
    const WalkerWork* walker = owner >= 0 ? WalkerOfPlayer(owner) : nullptr;
    if (o == nullptr || walker == nullptr) return;
    VxObject* model = CharacterModelAt(WalkerSpecialModelsOf(walker).barrage);
    if (model == nullptr || !vxPushMatrix()) return;
    VxMatrix* m = vxCurrentMatrix();
    vxTranslate(m, o->pos.x, o->pos.y, o->pos.z);
    vxRotateY(m, o->ang.y);
    vxRotateZ(m, o->ang.z);
    if (walker->texlist != nullptr) vxSetTexlist(walker->texlist);
    vxDrawChunkObject(model);
    vxPopMatrix();
}

// ---------------------------------------------------------------------------
// Level 3: the beam (start point in the record's target point, radius in the
// scale's x and the shape's a)

void SetupWalkerBeam(Task* task) {
    ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (o == nullptr || WalkerFxOf(task) == nullptr) return;
    if (!WalkerAttachShotCollision(task, &WalkerBeamShape, 3, kWalkerBeamRecordRadius)) {
        task->exec = FreeTask;
        return;
    }
    o->kind = kWalkerBeamKind;
    o->action = 0;
    o->scale = {WalkerBeamShape.a, 0.0f, 0.0f};
    task->destructor = nullptr;
}

void WalkerBeamExec(Task* task) {
    ObjectWork* o = task->objectWork;
    WalkerFxWork* fx = WalkerFxOf(task);
    const ObjectWork* attacker = fx != nullptr ? WalkerDuelObject(fx->player) : nullptr;
    if (o == nullptr || attacker == nullptr || StageEnded != 0 || SequenceState == 7 || o->collision == nullptr ||
        o->collision->shapes == nullptr) {
        FreeTask(task);
        return;
    }
    const WalkerWork* walker = WalkerOfPlayer(fx->player);
    float& radius = o->scale.x;
    if (o->action == 0 && attacker->action == 65 && walker != nullptr) {
        radius = std::fmin(radius + kWalkerBeamGrowth, kWalkerBeamRadius);
        const VxVector& d = WalkerPoint(walker, kWalkerBeamDirection);
        o->ang.y = crt::FloatToInt(std::atan2(d.x, d.z) * kRadiansToAngleF);
        o->ang.x = crt::FloatToInt(std::atan2(std::sqrt(d.x * d.x + d.z * d.z), d.y) * kRadiansToAngleF);
        o->ang.z = 0;
        fx->position = WalkerPoint(walker, kWalkerBeamMuzzle);
    } else {
        radius = std::fmax(radius - kWalkerBeamShrink, 0.0f);
        o->action = kWalkerBeamFading;
        if (!(radius > 0.0f)) {
            FreeTask(task);
            return;
        }
    }
    VxMatrix m;
    vxIdentityMatrix(&m);
    vxRotateY(&m, o->ang.y);
    vxRotateX(&m, o->ang.x);
    const VxVector along{0.0f, kWalkerBeamHalfLength + radius, 0.0f};
    VxVector offset{};
    vxMatrixTransform(&m, &offset, &along, 1);
    o->pos = VecAdd(fx->position, offset);
    o->collision->shapes[0].a = radius;
    if (o->action == 0) CollisionRegister(task);
    if (task->display3 == nullptr) task->display3 = DisplayWalkerBeam;
}

void DisplayWalkerBeam(Task* task) {
    const ObjectWork* o = task->objectWork;
    const WalkerFxWork* fx = WalkerFxOf(task);
    const WalkerWork* walker =
        fx != nullptr && fx->player >= 0 && fx->player <= 1 ? WalkerOfPlayer(fx->player) : nullptr;
    if (o == nullptr || walker == nullptr || !vxPushMatrix()) return;
    VxMatrix* m = vxCurrentMatrix();
    vxTranslate(m, fx->position.x, fx->position.y, fx->position.z);
    vxRotateY(m, o->ang.y);
    vxRotateX(m, o->ang.x);
    vxScale(m, 0.1f * o->scale.x, 1.0f, 0.1f * o->scale.x);
    vxRotateZ(m, kWalkerBeamNodeTurn);
    if (walker->texlist != nullptr) vxSetTexlist(walker->texlist);
    for (int16_t id : WalkerSpecialModelsOf(walker).beam)
        if (VxObject* node = CharacterModelAt(id)) vxDrawChunkObject(node);
    vxPopMatrix();
}
