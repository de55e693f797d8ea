// E PATH, the route-flying attacker: see e_path.h.
#include "src/enemy/e_path.h"

#include <cmath>
#include <cstring>

#include "platform/crt.h"
#include "platform/win_debug.h"
#include "port/vx_angle.h"
#include "port/vx_chunk.h"
#include "port/vx_motion.h"
#include "port/vx_object.h"
#include "port/vx_texlist.h"
#include "src/enemy/e_dosk.h"
#include "src/enemy/enemy.h"
#include "src/enemy/enemy_bomb.h"
#include "src/enemy/enemy_bullet.h"
#include "src/enemy/enemy_debris.h"
#include "src/enemy/enemy_light.h"
#include "src/enemy/enemy_motion.h"
#include "src/enemy/enemy_route.h"
#include "src/enemy/enemy_sight.h"
#include "src/kernel/memory.h"
#include "src/kernel/world_freeze.h"
#include "src/land/c_colli.h"
#include "src/land/pathctrl.h"
#include "src/object/set.h"
#include "src/object/stage_lights.h"
#include "src/player/player.h"
#include "src/player/player_service.h"
#include "src/player/score.h"

namespace {

const char kEPathSource[] = "e_path";

// ---- Textures ----

VxTexName g_pathDoskNames[4] = {{"enemy_01", 0, {}}, {"gun01", 0, {}}, {"gun_logo001", 0, {}}, {"gun_num01", 0, {}}};
VxTexlist g_pathDoskList = {g_pathDoskNames, 4};
VxTexName g_pathVirlaNames[5] = {
    {"enemy2", 0, {}}, {"enemy_01", 0, {}}, {"gun01", 0, {}}, {"gun_logo001", 0, {}}, {"gun_num04", 0, {}}};
VxTexlist g_pathVirlaList = {g_pathVirlaNames, 5};

// ---- Routes ----

// The routes are drawn as flights (src/enemy/enemy_route.h).
constexpr int kMaxRoutePoints = 96;

struct RouteTable {
    PathPoint points[kEPathRouteCount][kMaxRoutePoints];
    PathRecord records[kEPathRouteCount];
};

struct RouteShape {
    const FlightLeg* legs;
    int count;
};

const FlightLeg kRoute0[] = {{300, 0, -0.1f}, {500, 0, 0}};
const FlightLeg kRoute1[] = {{200, 0, 0}, {200, 180, 0}, {300, 0, 0}};
const FlightLeg kRoute2[] = {{250, 0, 0}, {200, -180, 0}, {300, 0, 0}};
const FlightLeg kRoute3[] = {{100, 0, 0}, {150, 90, 0}, {150, -180, 0}, {150, 90, 0}, {200, 0, 0}};
const FlightLeg kRoute4[] = {{100, 0, 0}, {120, 360, 0.2f}, {120, 360, 0.2f}, {200, 0, 0}};
const FlightLeg kRoute5[] = {{150, 0, -0.6f}, {300, 0, 0}, {200, 0, 0.4f}, {200, 0, 0}};
const FlightLeg kRoute6[] = {{100, 60, 0}, {100, -120, 0}, {100, 120, 0}, {100, -60, 0}, {200, 0, 0}};
const FlightLeg kRoute7[] = {{100, 0, 0}, {250, -360, 0}, {300, 0, 0}};
const FlightLeg kRoute8[] = {{100, 0, 0}, {500, 90, 0.05f}, {400, 0, 0}};
const FlightLeg kRoute9[] = {{300, 0, 0}, {120, -90, 0}, {300, 0, 0}, {120, -90, 0}, {300, 0, 0}};
const FlightLeg kRoute10[] = {{100, 0, 0}, {150, 360, 0}, {150, -360, 0}, {200, 0, 0}};
const FlightLeg kRoute11[] = {{200, 0, 0.5f}, {180, 270, 0}, {400, 0, 0}};

const RouteShape kRouteShapes[kEPathRouteCount] = {
    {kRoute0, 2}, {kRoute1, 3}, {kRoute2, 3}, {kRoute3, 5}, {kRoute4, 4},  {kRoute5, 4},
    {kRoute6, 5}, {kRoute7, 3}, {kRoute8, 3}, {kRoute9, 5}, {kRoute10, 4}, {kRoute11, 3},
};

RouteTable* Routes() {
    static RouteTable* table = [] {
        static RouteTable t;
        for (int r = 0; r < kEPathRouteCount; ++r) {
            BuildFlightRoute(kRouteShapes[r].legs, kRouteShapes[r].count, 0.0f, t.points[r], kMaxRoutePoints,
                             &t.records[r]);
        }
        return &t;
    }();
    return table;
}

const PathRecord* RouteOf(int32_t n) {
    if (n < 0 || n >= kEPathRouteCount) n = 0;
    const PathRecord* route = EPathRoutes[n];
    return route != nullptr ? route : EPathBuiltInRoute(n);
}

// ---- Bodies ----

struct PathBodyModels {
    EnemyBlockModel blocks[4];
    VxObject nodes[4];
    VxChunkModel* pieces[5];
};

struct PathBodies {
    PathBodyModels bodies[3];
    VxMotion motions[5];
    EnemyMotionEntry table[5];
};

struct BlockSpec {
    VxVector centre, half;
    uint8_t r, g, b;
};

void BuildBody(PathBodyModels* m, const BlockSpec* specs, int count) {
    for (int i = 0; i < count; ++i) {
        const BlockSpec& s = specs[i];
        BuildEnemyBlockModel(&m->blocks[i], s.centre, s.half, s.r, s.g, s.b);
        InitEnemyModelNode(&m->nodes[i], &m->blocks[i].model);
        if (i > 0) m->nodes[i - 1].sibling = &m->nodes[i];
        m->pieces[i] = &m->blocks[i].model;
    }
    for (int i = count; i < 5; ++i) m->pieces[i] = nullptr;
}

PathBodies* PathModels() {
    static PathBodies* bodies = [] {
        static PathBodies b;
        const uint8_t* c0 = kEPathBodyColours[0];
        const uint8_t* c1 = kEPathBodyColours[1];
        const uint8_t* c2 = kEPathBodyColours[2];
        // Front is +x: the facing turns the model's +x along the flight.
        const BlockSpec robot[3] = {
            {{0, 0, 0}, {6, 3.5f, 6}, c0[0], c0[1], c0[2]},
            {{7, -6, 0}, {3, 3, 1.5f}, 60, 60, 60},         // the gun below the nose
            {{-3, 1.9f, 0}, {1.5f, 1, 16}, 240, 240, 240},  // the light bar
        };
        const BlockSpec bomber[3] = {
            {{0, 0, 0}, {6, 3.5f, 6}, c1[0], c1[1], c1[2]},
            {{-1.2f, -5.5f, 0}, {3, 2, 3}, 40, 40, 40},  // the bomb bay
            {{-3, 1.9f, 0}, {1.5f, 1, 16}, 240, 240, 240},
        };
        const BlockSpec craft[4] = {
            {{0, 13, 0}, {14, 7, 9}, c2[0], c2[1], c2[2]},
            {{-6, 12, 0}, {8, 2, 24}, 70, 70, 90},             // the wings
            {{-15, 23, 0}, {6, 1.5f, 20}, 70, 70, 90},         // the tail plane
            {{15.6f, 11.5f, 0}, {4, 1.5f, 1.5f}, 40, 40, 40},  // the gun
        };
        BuildBody(&b.bodies[kEPathSmallRobot], robot, 3);
        BuildBody(&b.bodies[kEPathSmallBomber], bomber, 3);
        BuildBody(&b.bodies[kEPathLargeCraft], craft, 4);
        const uint32_t frames[5] = {4, 5, 3, 4, 4};
        for (int i = 0; i < 5; ++i) b.motions[i] = {nullptr, frames[i], 0, 0};
        // Rows: 0 looping, 1 the small robot's firing (once, then row 0), 2
        // the bomber, 3 and 4 the large craft.
        b.table[0] = {&b.motions[0], 3, 0, 1.0f, 0.5f};
        b.table[1] = {&b.motions[1], 4, 0, 1.0f, 0.2f};
        b.table[2] = {&b.motions[2], 3, 2, 1.0f, 0.5f};
        b.table[3] = {&b.motions[3], 3, 3, 1.0f, 0.5f};
        b.table[4] = {&b.motions[4], 3, 4, 1.0f, 0.5f};
        return &b;
    }();
    return bodies;
}

EnemyTexHolder* PathHolderOfVariant(int32_t variant) {
    return variant >= 2 ? &EPathVirlaTexHolder : &EPathDoskTexHolder;
}

// ---- Collision ----

const CollisionShape kSmallShapes[1] = {
    {0, kShapeCylinder, 0x7, 0x21, 0x8400, {0.0f, 0.0f, 0.0f}, 6.0f, 6.0f, 0.0f, 0, 0, 0},
};
const CollisionShape kPathLargeShapes[5] = {
    {0, kShapeCylinder, 0x7, 0x21, 0x400, {0.0f, 13.0f, 0.0f}, 10.0f, 14.0f, 0.0f, 0, 0, 0},
    {0, kShapeSphere, 0x7, 0x21, 0x400, {-6.0f, 12.0f, 13.0f}, 9.0f, 0.0f, 0.0f, 0, 0, 0},
    {0, kShapeSphere, 0x7, 0x21, 0x400, {-6.0f, 12.0f, -13.0f}, 9.0f, 0.0f, 0.0f, 0, 0, 0},
    {0, kShapeSlopeBox, 0x7, 0x21, 0x400, {-15.0f, 23.0f, 19.0f}, 12.0f, 2.0f, 7.0f, 0, 0, 8192},
    {0, kShapeSlopeBox, 0x7, 0x21, 0x400, {-15.0f, 23.0f, -19.0f}, 12.0f, 2.0f, 7.0f, 0, 0, 57344},
};

// ---- Small helpers ----

int32_t PathVariant(const ObjectWork* o) { return o->character; }
uint8_t SpareByte(const ObjectWork* o) { return o->nextAction; }

// |fraction| of a placement value; 0 for a value that is not finite.
float PathFraction(float v) { return std::isfinite(v) ? std::fabs(v - std::trunc(v)) : 0.0f; }

// The point turned about y by the angle (as vxRotateY turns it).
VxVector PathTurnY(const VxVector& p, int32_t angle) {
    const float s = vxSin(angle & 0xFFFF), c = vxCos(angle & 0xFFFF);
    return {p.x * c + p.z * s, p.y, p.z * c - p.x * s};
}

// The live player nearest to the point, or -1.
int32_t PathNearestPlayer(const VxVector* point) {
    const int32_t p = GetNearestPlayer(point);
    if (p < 0 || p >= kPlayerSlotCount || PlayerObjectWorks[p] == nullptr) return -1;
    return p;
}

// The facing that looks along the heading in the banked frame: the heading
// turned back by the rotation about z, then about x, and its yaw. A zero
// heading keeps the facing.
int32_t FacingAlong(const ObjectWork* o, const VxVector& heading) {
    const float sz = vxSin(-o->ang.z & 0xFFFF), cz = vxCos(-o->ang.z & 0xFFFF);
    const VxVector a = {heading.x * cz - heading.y * sz, heading.x * sz + heading.y * cz, heading.z};
    const float sx = vxSin(-o->ang.x & 0xFFFF), cx = vxCos(-o->ang.x & 0xFFFF);
    const VxVector b = {a.x, a.y * cx - a.z * sx, a.y * sx + a.z * cx};
    if (b.x == 0.0f && b.z == 0.0f) return o->ang.y & 0xFFFF;
    return crt::FloatToInt(-std::atan2(b.z, b.x) * kRadiansToAngleF) & 0xFFFF;
}

// The heading of step 4: away from the flight (variant 3), along it (1, 2),
// or toward the nearest player (0; along the flight without one).
VxVector HeadingOf(const ObjectWork* o, const EnemyWork* e) {
    const int32_t variant = PathVariant(o);
    if (variant == 3) return {-e->velocity.x, -e->velocity.y, -e->velocity.z};
    if (variant == 0) {
        const int32_t p = PathNearestPlayer(&o->pos);
        if (p >= 0) {
            const VxVector& at = PlayerObjectWorks[p]->pos;
            return {at.x - o->pos.x, at.y - o->pos.y, at.z - o->pos.z};
        }
    }
    return e->velocity;
}

int32_t MoveAngleToZero(int32_t angle, int32_t step) {
    const int32_t a = SignedAngle16(angle);
    if (a > step) return (a - step) & 0xFFFF;
    if (a < -step) return (a + step) & 0xFFFF;
    return 0;
}

void PathHover(ObjectWork* o, EnemyWork* e) {
    if (WorldFrozen()) return;
    o->pos.y += vxCos(e->work3 & 0xFFFF) * 0.2f;
    e->work3 = int32_t(uint32_t(e->work3) + 1024u);
    o->ang.x = MoveAngleToZero(o->ang.x, 256);
    o->ang.z = MoveAngleToZero(o->ang.z, 256);
    VxVector heading = e->velocity;
    const int32_t p = PathNearestPlayer(&o->pos);
    if (p >= 0) {
        const VxVector& at = PlayerObjectWorks[p]->pos;
        heading = {at.x - o->pos.x, at.y - o->pos.y, at.z - o->pos.z};
    }
    const int32_t target = FacingAlong(o, heading);
    const int32_t diff = SignedAngle16(target - o->ang.y);
    const int32_t step = e->turnStep;
    const int32_t turn = diff > step ? step : (diff < -step ? -step : diff);
    o->ang.y = (o->ang.y + turn) & 0xFFFF;
}

// ---- Weapons and effects ----

void PathFire(Task* task, ObjectWork* o, float speed, const VxVector& from) {
    VxVector muzzle = from;
    LocalToWorldPoint3(o, &muzzle);
    VxVector velocity = {speed, 0.0f, 0.0f};
    AimShotAtPlayer(&muzzle, o, &velocity);
    EPathCalls.fireBullet(task, &velocity, (SpareByte(o) & kEPathNoGroundCheck) != 0 ? 0 : 1, &muzzle);
}

void Weapon(Task* task, ObjectWork* o, EnemyWork* e) {
    if (o->action != kEPathHover && !(e->float0 >= e->acceleration.x && e->float0 <= e->acceleration.y)) return;
    if (e->timer >= 1) {
        if (!WorldFrozen()) e->timer = int16_t(e->timer - 1);
        return;
    }
    switch (PathVariant(o)) {
        case 1: {
            VxVector at = {-1.2f, -8.1f, 0.0f};
            LocalToWorldPoint3(o, &at);
            EPathCalls.createBomb(task, &at, kBombContact, kBombDrop);
            e->timer = int16_t(e->work5 + 30);
            break;
        }
        case 2:
        case 3:
            PathFire(task, o, 5.5f, {15.6f, 11.5f, 0.0f});
            e->timer = int16_t(e->work5 + 15);
            break;
        default: {
            e->motion.requested = 1;
            const float frame = e->motion.frame;
            if (e->motion.current == 1 && e->motion.mode != 2 && frame >= 1.0f && frame < 1.2f) {
                PathFire(task, o, 3.2f, {7.5f, -9.2f, 0.0f});
                e->timer = int16_t(e->work5 + 6);
            }
            break;
        }
    }
}

void PathJets(ObjectWork* o, const EnemyWork* e) {
    const int32_t variant = PathVariant(o);
    const float speed =
        std::sqrt(e->velocity.x * e->velocity.x + e->velocity.y * e->velocity.y + e->velocity.z * e->velocity.z);
    const float x = variant == 2 ? -18.6f : 16.6f;
    VxVector velocity = {variant == 2 ? speed - 1.8f : 1.8f - speed, 0.0f, 0.0f};
    LocalToWorldVector3(o, &velocity);
    for (float z : {13.5f, -13.5f}) {
        VxVector at = {x, 13.2f, z};
        LocalToWorldPoint3(o, &at);
        EPathCalls.createJet(nullptr, &at, 0, &velocity);
    }
}

void Lights(Task* task, ObjectWork* o) {
    static const VxVector kSmall[2] = {{-3.0f, 1.9f, 17.8f}, {-3.0f, 1.9f, -17.8f}};
    static const VxVector kLarge[3] = {{-19.8f, 23.1f, 34.0f}, {-19.8f, 23.1f, -34.0f}, {-24.8f, 23.1f, 0.0f}};
    const bool large = PathVariant(o) >= 2;
    const VxVector* points = large ? kLarge : kSmall;
    const int count = large ? 3 : 2;
    for (int i = 0; i < count; ++i) {
        VxVector at = points[i];
        LocalToWorldPoint3(o, &at);
        EPathCalls.createLight(task, &at, 0);
    }
}

// The damage step: true when the enemy was destroyed.
bool PathDamage(Task* task, ObjectWork* o, EnemyWork* e) {
    if (EnemyCheckDamage(o, e) == 0) return false;
    const int32_t variant = PathVariant(o);
    const int32_t spin = EPathCalls.spinAttack(task);
    o->action = kEPathDestroyed;
    CollisionDisableShape(task, 0);
    o->spare = 0;
    e->home = o->pos;
    EPathCalls.spawnDebris(o, EPathDebrisPieces(EPathBodyOfVariant(variant)), PathHolderOfVariant(variant)->list);
    EPathCalls.countDestructed(spin != 0 ? 1000 : 500);
    EnemyDefeated(o, e);
    // A caught E PATH makes no ball.
    return true;
}

void AfterMoving(Task* task, ObjectWork* o, EnemyWork* e) {
    if (PathDamage(task, o, e)) return;
    if (!WorldFrozen()) o->spare = uint16_t(o->spare + 1);
    if (PathVariant(o) >= 2) PathJets(o, e);
    if ((o->spare & 0x10) != 0) Lights(task, o);
    Weapon(task, o, e);
}

// The range test outside the route: the row's own range, or 168,100.
int32_t RangeTest(Task* task) {
    const SetObjectSlot* slot = task->setEntry;
    if (slot != nullptr && slot->entry != nullptr && SetObjectList != nullptr && SetObjectList->rows != nullptr) {
        const uint32_t row = slot->entry->index & 0x7FFFu;
        if (row < SetObjectList->count && (SetObjectList->rows[row].flags & kSetRowOwnRange) != 0)
            return CheckRangeOut(task, SetObjectList->rows[row].rangeSquared);
    }
    return CheckRangeOut(task, kEnemyDefaultRange2);
}

void PathWait(Task* task, ObjectWork* o, EnemyWork* e) {
    const VxVector trigger = {e->home.x + e->homeOffset.x, e->home.y + e->homeOffset.y, e->home.z + e->homeOffset.z};
    for (int32_t p = 0; p < 2; ++p) {
        const ObjectWork* player = PlayerObjectWorks[p];
        if (player == nullptr) continue;
        if (vxDistance(&player->pos, &trigger) >= e->float1) continue;
        o->action = kEPathRoute;
        if (task->setEntry != nullptr)
            task->setEntry->flags = uint16_t(task->setEntry->flags & ~(kSetSlotActive | kSetSlotLoaded));
        EPathCalls.debugLine("E PATH: triggered\n");
        EPathFlightStep(task);
        return;
    }
}

// The distance along the route to point n, or 0 when the point does not exist.
float LengthToPoint(const PathRecord* route, int32_t n) {
    if (route == nullptr || n < 0 || n >= route->count) return 0.0f;
    float length = 0.0f;
    return GetPathLengthTo(route, n, &length) != 0 ? length : 0.0f;
}

void PathLoad(Task* task, ObjectWork* o) {
    EnemyWork* e = AllocEnemyWork(task);
    if (e == nullptr) return;
    auto* record = static_cast<EPathRouteWork*>(CallocTagged(1, sizeof(EPathRouteWork), kEPathSource, 415));
    if (record == nullptr) {
        task->exec = &FreeTask;
        return;
    }
    task->userWork = reinterpret_cast<TaskUserWork*>(record);
    const uint32_t x = uint32_t(o->ang.x) & 0xFFFF;
    int32_t variant = int32_t(x & 0xF);
    if (variant > 3) variant = 0;
    o->character = uint8_t(variant);
    o->nextAction = uint8_t(x >> 4);
    int32_t route = int32_t(x >> 12);
    if (route >= kEPathRouteCount) route = 0;
    e->counter = uint8_t(route);
    record->route = RouteOf(route);
    e->work1 = o->ang.y & 0xFF00;
    const uint32_t z = uint32_t(o->ang.z) & 0xFFFF;
    e->acceleration.x = LengthToPoint(record->route, int32_t(z >> 8));
    e->acceleration.y = LengthToPoint(record->route, int32_t(z & 0xFF));
    e->homeOffset = o->scale;
    e->float1 = PathFraction(o->scale.x) * 400.0f + 10.0f;
    e->float0 = LengthToPoint(record->route, crt::FloatToInt(PathFraction(o->scale.y) * 100.0f));
    e->work5 = int16_t(crt::FloatToInt(PathFraction(o->scale.z) * 100.0f));
    o->ang.x = 0;
    o->ang.z = 0;

    const bool large = variant >= 2;
    if (CollisionInit(task, large ? kPathLargeShapes : kSmallShapes, large ? 5 : 1, 3) == 0) {
        task->exec = &FreeTask;
        return;
    }
    CollisionSetRadius(task, large ? 45.0f : 12.0f);
    e->home = o->pos;
    e->previousPosition = o->pos;
    o->action = kEPathWaiting;
    static const int8_t kRows[4] = {0, 2, 3, 4};
    e->motion.table = EPathMotionTable();
    e->motion.object = EPathModelTree(EPathBodyOfVariant(variant));
    e->motion.requested = kRows[variant];
    if (variant == 1) {
        LoadEnemyBombTextures();
    } else {
        LoadEnemyBulletTextures();
    }
    UpdateEnemyMotion(&e->motion);
    e->turnStep = 0x400;
    e->flags |= kEnemyDeathBurst | kEnemyDropsDrive;
    task->display = &DisplayEPath;
    task->destructor = &EnemyDestructor;
    LoadEnemyJetTextures();
    LoadEnemyLightTextures();
    LoadEnemyTexHolder(PathHolderOfVariant(variant));
    task->exec = &EPathExec;
}

constexpr EPathOutsideCalls kRealEPathCalls = {
    &FireEnemyBullet,  &CreateEnemyBomb,      &CreateEnemyLight,      &CreateEnemyJet,
    &SpawnEnemyDebris, &CountDestructedEnemy, &IsTaskHitBySpinAttack, &win::OutputDebugString,
};

}  // namespace

const uint8_t kEPathBodyColours[3][3] = {{220, 80, 50}, {210, 200, 40}, {60, 190, 190}};

EnemyTexHolder EPathDoskTexHolder = {nullptr, "E_PATHDOSKTEX", &g_pathDoskList};
EnemyTexHolder EPathVirlaTexHolder = {nullptr, "E_PATHVIRLATEX", &g_pathVirlaList};

EPathOutsideCalls EPathCalls = kRealEPathCalls;
void ResetEPathCalls() { EPathCalls = kRealEPathCalls; }

const PathRecord* EPathRoutes[kEPathRouteCount] = {};

const PathRecord* EPathBuiltInRoute(int32_t n) {
    if (n < 0 || n >= kEPathRouteCount) n = 0;
    return &Routes()->records[n];
}

EPathRouteWork* EPathRouteOf(const Task* task) {
    if (task == nullptr) return nullptr;
    return reinterpret_cast<EPathRouteWork*>(task->userWork);
}

int32_t EPathBodyOfVariant(int32_t variant) {
    switch (variant) {
        case 1: return kEPathSmallBomber;
        case 2:
        case 3: return kEPathLargeCraft;
        default: return kEPathSmallRobot;
    }
}

VxObject* EPathModelTree(int32_t body) {
    if (body < 0 || body > 2) body = 0;
    return &PathModels()->bodies[body].nodes[0];
}

VxChunkModel* const* EPathDebrisPieces(int32_t body) {
    if (body < 0 || body > 2) body = 0;
    return PathModels()->bodies[body].pieces;
}

const EnemyMotionEntry* EPathMotionTable() { return PathModels()->table; }

void EPathFlightStep(Task* task) {
    ObjectWork* o = task->objectWork;
    EnemyWork* e = GetEnemyWork(task);
    const EPathRouteWork* record = EPathRouteOf(task);
    if (o == nullptr || e == nullptr || record == nullptr || WorldFrozen()) return;
    const PathRecord* route = record->route;
    const int32_t variant = PathVariant(o);
    if (o->action == kEPathRoute) {
        float speed = variant >= 2 ? 5.0f : 2.5f;
        const float length = route != nullptr ? route->totalLength : 0.0f;
        if ((SpareByte(o) & kEPathHoverAtEnd) != 0 && length - e->float0 <= 50.0f) {
            speed = (length - e->float0) * speed * 0.2f;
            if (speed < 0.3f) speed = 0.3f;
        }
        e->float0 += speed;
    }
    int32_t segment = 0;
    bool flying = false;
    if (o->action == kEPathRoute && FindPathSegment(route, e->float0, &segment) != 0 && segment < route->count - 3) {
        PathState state{};
        state.distance = e->float0;
        if (CalcPathPosition(route, &state) != 0) {
            flying = true;
            VxVector point = state.position;
            if ((SpareByte(o) & kEPathMirrored) != 0) point.x = -point.x;
            const VxVector turned = PathTurnY(point, e->work1);
            o->pos = {e->home.x + turned.x, e->home.y + turned.y, e->home.z + turned.z};
            e->velocity = {o->pos.x - e->previousPosition.x, o->pos.y - e->previousPosition.y,
                           o->pos.z - e->previousPosition.z};
            if (e->counter == kEPathUnbankedRoute || variant == 1) {
                o->ang.x = 0;
                o->ang.z = 0;
            } else {
                const VxVector up = PathTurnY(state.up, e->work1);
                const float uz = up.z > 1.0f ? 1.0f : (up.z < -1.0f ? -1.0f : up.z);
                o->ang.x = crt::FloatToInt(std::asin(uz) * kRadiansToAngleF) & 0xFFFF;
                o->ang.z = crt::FloatToInt(-std::atan2(up.x, up.y) * kRadiansToAngleF) & 0xFFFF;
            }
        }
    }
    o->ang.y = FacingAlong(o, HeadingOf(o, e));
    if (!flying && o->action == kEPathRoute)
        o->action = (SpareByte(o) & kEPathHoverAtEnd) != 0 ? kEPathHover : kEPathStraight;
    if (o->action == kEPathStraight) {
        o->pos.x += e->velocity.x;
        o->pos.y += e->velocity.y;
        o->pos.z += e->velocity.z;
    }
}

void EPath(Task* task) {
    if (task == nullptr) return;
    ObjectWork* o = task->objectWork;
    if (o == nullptr) {
        task->exec = &FreeTask;
        return;
    }
    PathLoad(task, o);
}

void EPathExec(Task* task) {
    ObjectWork* o = task->objectWork;
    EnemyWork* e = GetEnemyWork(task);
    if (o == nullptr || e == nullptr || EPathRouteOf(task) == nullptr) {
        task->exec = &FreeTask;
        return;
    }
    if (o->action != kEPathLoad && o->action != kEPathRoute && RangeTest(task) != 0) return;
    switch (o->action) {
        case kEPathLoad: PathLoad(task, o); return;
        case kEPathWaiting: PathWait(task, o, e); return;
        case kEPathRoute:
        case kEPathStraight:
            EPathFlightStep(task);
            AfterMoving(task, o, e);
            break;
        case kEPathHover:
            PathHover(o, e);
            AfterMoving(task, o, e);
            break;
        case kEPathDestroyed: o->action = kEPathGone; break;
        case kEPathGone: DestroySetObject(task); return;
        default: break;
    }
    if (!WorldFrozen()) {
        EnemySavePosition(e, o);
        UpdateEnemyMotion(&e->motion);
    }
    if (o->action != kEPathDestroyed) CollisionRegister(task);
}

void DisplayEPath(Task* task) {
    const ObjectWork* o = task->objectWork;
    const EnemyWork* e = GetEnemyWork(task);
    if (o == nullptr || e == nullptr) return;
    // Nothing while waiting unseen, nor once the body has burst.
    if (o->action <= kEPathWaiting || o->action >= kEPathDestroyed) return;
    SetStageLight(8);
    vxSetTexlist(PathHolderOfVariant(PathVariant(o))->list);
    if (vxPushMatrix() != 0) {
        vxTranslateTop(&o->pos);
        vxRotateZTop(o->ang.z & 0xFFFF, nullptr);
        vxRotateXTop(o->ang.x & 0xFFFF, nullptr);
        vxRotateYTop(o->ang.y & 0xFFFF, nullptr);
        DrawEnemyMotion(&e->motion);
        vxPopMatrix();
    }
    SetStageLight(StageLightIndexes.objectIndex);
}
