// The path scheme of the path flyers: see enemy_path_scheme.h.
#include "src/enemy/enemy.h"
#include "src/enemy/enemy_path_scheme.h"

#include <cmath>

#include "platform/crt.h"
#include "port/vx_angle.h"
#include "src/enemy/enemy_route.h"
#include "src/kernel/memory.h"
#include "src/kernel/world_freeze.h"
#include "src/land/pathctrl.h"
#include "src/object/enemy_work.h"
#include "src/object/set.h"
#include "src/player/player.h"
#include "src/player/player_service.h"

namespace {

const char kPathSchemeSource[] = "enemy_path_scheme";

// ---- Paths ----

// The paths are drawn as flights (src/enemy/enemy_route.h).
constexpr int kMaxPathPoints = 112;
// Every path ends with a short spur: the flyers leave the path on reaching
// its last segment, so the spur lets them ride to within 2 units of the end
// (where the slow-down of the stopping flyers shows).
constexpr float kEndSpur = 2.0f;

struct PathTable {
    PathPoint points[2][kPathSchemePathCount][kMaxPathPoints];
    PathRecord records[2][kPathSchemePathCount];
};

struct PathShape {
    const FlightLeg* legs;
    int count;
};

// E PATHGLOOM's paths: sweeping passes, loops and climbs.
const FlightLeg kGloom0[] = {{300, 0, -0.1f}, {400, 0, 0}};
const FlightLeg kGloom1[] = {{200, 0, 0}, {150, 180, 0}, {300, 0, 0}};
const FlightLeg kGloom2[] = {{250, 0, 0}, {150, -180, 0}, {300, 0, 0}};
const FlightLeg kGloom3[] = {{100, 0, 0}, {120, 90, 0}, {120, -180, 0}, {120, 90, 0}, {200, 0, 0}};
const FlightLeg kGloom4[] = {{100, 0, 0}, {100, 360, 0.15f}, {200, 0, 0}};
const FlightLeg kGloom5[] = {{150, 0, -0.5f}, {250, 0, 0}, {150, 0, 0.4f}, {200, 0, 0}};
const FlightLeg kGloom6[] = {{100, 60, 0}, {100, -120, 0}, {100, 120, 0}, {100, -60, 0}, {200, 0, 0}};
const FlightLeg kGloom7[] = {{100, 0, 0}, {200, -360, 0}, {300, 0, 0}};
const FlightLeg kGloom8[] = {{100, 0, 0}, {400, 90, 0.05f}, {300, 0, 0}};
const FlightLeg kGloom9[] = {{250, 0, 0}, {100, -90, 0}, {250, 0, 0}, {100, -90, 0}, {250, 0, 0}};
const FlightLeg kGloom10[] = {{100, 0, 0}, {120, 360, 0}, {120, -360, 0}, {200, 0, 0}};
const FlightLeg kGloom11[] = {{200, 0, 0.4f}, {150, 270, 0}, {300, 0, 0}};

// E PATHGHOST's paths: slower drifts, gentle sways and rises.
const FlightLeg kGhost0[] = {{400, 0, 0}};
const FlightLeg kGhost1[] = {{150, 0, 0.2f}, {100, 180, 0}, {200, 0, -0.1f}};
const FlightLeg kGhost2[] = {{150, 0, 0.2f}, {120, -180, 0}, {200, 0, -0.1f}};
const FlightLeg kGhost3[] = {{80, 45, 0}, {80, -90, 0}, {80, 90, 0}, {80, -45, 0}, {150, 0, 0}};
const FlightLeg kGhost4[] = {{80, 0, 0}, {80, 360, 0.1f}, {150, 0, 0}};
const FlightLeg kGhost5[] = {{100, 0, 0.6f}, {200, 0, 0}, {100, 0, -0.6f}, {150, 0, 0}};
const FlightLeg kGhost6[] = {{100, 90, 0}, {100, -180, 0}, {100, 90, 0}};
const FlightLeg kGhost7[] = {{80, 0, 0}, {150, -270, 0.1f}, {200, 0, 0}};
const FlightLeg kGhost8[] = {{300, 0, 0.3f}, {200, 0, 0}};
const FlightLeg kGhost9[] = {{150, 0, 0}, {80, 90, 0}, {150, 0, 0}, {80, 90, 0}, {150, 0, 0}};
const FlightLeg kGhost10[] = {{60, 0, 0}, {90, 180, 0}, {90, -180, 0}, {150, 0, 0}};
const FlightLeg kGhost11[] = {{100, 0, -0.3f}, {120, -180, 0}, {250, 0, 0.2f}};

#define PATH_SHAPE(a) \
    { a, int(sizeof(a) / sizeof(a[0])) }
const PathShape kSchemeShapes[2][kPathSchemePathCount] = {
    {PATH_SHAPE(kGloom0), PATH_SHAPE(kGloom1), PATH_SHAPE(kGloom2), PATH_SHAPE(kGloom3), PATH_SHAPE(kGloom4),
     PATH_SHAPE(kGloom5), PATH_SHAPE(kGloom6), PATH_SHAPE(kGloom7), PATH_SHAPE(kGloom8), PATH_SHAPE(kGloom9),
     PATH_SHAPE(kGloom10), PATH_SHAPE(kGloom11)},
    {PATH_SHAPE(kGhost0), PATH_SHAPE(kGhost1), PATH_SHAPE(kGhost2), PATH_SHAPE(kGhost3), PATH_SHAPE(kGhost4),
     PATH_SHAPE(kGhost5), PATH_SHAPE(kGhost6), PATH_SHAPE(kGhost7), PATH_SHAPE(kGhost8), PATH_SHAPE(kGhost9),
     PATH_SHAPE(kGhost10), PATH_SHAPE(kGhost11)},
};
#undef PATH_SHAPE

PathTable* SchemePaths() {
    static PathTable* table = [] {
        static PathTable t;
        for (int s = 0; s < 2; ++s) {
            for (int n = 0; n < kPathSchemePathCount; ++n) {
                BuildFlightRoute(kSchemeShapes[s][n].legs, kSchemeShapes[s][n].count, kEndSpur, t.points[s][n],
                                 kMaxPathPoints, &t.records[s][n]);
            }
        }
        return &t;
    }();
    return table;
}

// |fraction| of a placement value; 0 for a value that is not finite.
float SchemeFraction(float v) { return std::isfinite(v) ? std::fabs(v - std::trunc(v)) : 0.0f; }

// The point turned about y by the angle (as vxRotateY turns it).
VxVector SchemeTurnY(const VxVector& p, int32_t angle) {
    const float s = vxSin(angle & 0xFFFF), c = vxCos(angle & 0xFFFF);
    return {p.x * c + p.z * s, p.y, p.z * c - p.x * s};
}

// The player nearest to the point when it is 0 or 1 with records, else -1.
int32_t SchemeNearestPlayer(const VxVector* point) {
    const int32_t p = GetNearestPlayer(point);
    if (p != 0 && p != 1) return -1;
    return PlayerObjectWorks[p] != nullptr ? p : -1;
}

bool ToNearestPlayer(const ObjectWork* o, VxVector* out) {
    const int32_t p = SchemeNearestPlayer(&o->pos);
    if (p < 0) return false;
    const VxVector& at = PlayerObjectWorks[p]->pos;
    *out = {at.x - o->pos.x, at.y - o->pos.y, at.z - o->pos.z};
    return true;
}

// The angle moved toward 0 by the step, snapping when within it.
int32_t AngleTowardZero(int32_t angle, int32_t step) {
    const int32_t a = SignedAngle16(angle);
    if (a > step) return (a - step) & 0xFFFF;
    if (a < -step) return (a + step) & 0xFFFF;
    return 0;
}

// The bob angle wraps as a 32-bit word.
int32_t NextBob(int32_t angle) { return int32_t(uint32_t(angle) + 0x400u); }

}  // namespace

const PathRecord* PathSchemeOverrides[2][kPathSchemePathCount] = {};

const PathRecord* PathSchemeBuiltInPath(int32_t set, int32_t n) {
    if (set != kPathSetGhost) set = kPathSetGloom;
    if (n < 0 || n >= kPathSchemePathCount) n = 0;
    return &SchemePaths()->records[set][n];
}

const PathRecord* PathSchemePath(int32_t set, int32_t n) {
    if (set != kPathSetGhost) set = kPathSetGloom;
    if (n < 0 || n >= kPathSchemePathCount) n = 0;
    const PathRecord* path = PathSchemeOverrides[set][n];
    return path != nullptr ? path : PathSchemeBuiltInPath(set, n);
}

PathSchemeWork* PathSchemeWorkOf(Task* task) { return TaskUserWorkAs<PathSchemeWork>(task); }

float PathSchemeLengthTo(const PathRecord* path, int32_t n) {
    if (path == nullptr || n < 0 || n >= path->count) return 0.0f;
    float length = 0.0f;
    return GetPathLengthTo(path, n, &length) != 0 ? length : 0.0f;
}

int32_t ReadPathSchemePlacement(Task* task, ObjectWork* o, EnemyWork* e, int32_t set) {
    if (task == nullptr || o == nullptr || e == nullptr || task->userWork != nullptr) return 0;
    auto* record = static_cast<PathSchemeWork*>(CallocTagged(1, sizeof(PathSchemeWork), kPathSchemeSource, 1));
    if (record == nullptr) return 0;
    task->userWork = reinterpret_cast<TaskUserWork*>(record);
    const uint32_t x = uint32_t(o->ang.x) & 0xFFFF;
    o->character = uint8_t(x >> 4);
    int32_t path = int32_t(x >> 12);
    if (path >= kPathSchemePathCount) path = 0;
    e->counter = uint8_t(path);
    record->path = PathSchemePath(set, path);
    e->work1 = o->ang.y & 0xFF00;
    e->homeOffset = o->scale;
    e->float1 = SchemeFraction(o->scale.x) * 400.0f + 10.0f;
    // The start point is rounded (|f| x 100 lies in [0, 100)).
    e->float0 = PathSchemeLengthTo(record->path, crt::FloatToInt(SchemeFraction(o->scale.y) * 100.0f + 0.5f));
    e->float2 = SchemeFraction(o->scale.z) * 10.0f;
    e->turnStep = 0x400;
    o->ang.x = 0;
    o->ang.z = 0;
    e->home = o->pos;
    e->previousPosition = o->pos;
    return 1;
}

int32_t PathSchemeFacingAlong(const ObjectWork* o, const VxVector& v) {
    const float sz = vxSin(-o->ang.z & 0xFFFF), cz = vxCos(-o->ang.z & 0xFFFF);
    const VxVector a = {v.x * cz - v.y * sz, v.x * sz + v.y * cz, v.z};
    const float sx = vxSin(-o->ang.x & 0xFFFF), cx = vxCos(-o->ang.x & 0xFFFF);
    const VxVector b = {a.x, a.y * cx - a.z * sx, a.y * sx + a.z * cx};
    if (b.x == 0.0f && b.z == 0.0f) return o->ang.y & 0xFFFF;
    return crt::FloatToInt(-std::atan2(b.z, b.x) * kRadiansToAngleF) & 0xFFFF;
}

int32_t PathSchemeWait(Task* task, PathSchemeFacing facing) {
    ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    const EnemyWork* e = GetEnemyWork(task);
    if (o == nullptr || e == nullptr) return 0;
    const VxVector trigger = {e->home.x + e->homeOffset.x, e->home.y + e->homeOffset.y, e->home.z + e->homeOffset.z};
    for (int32_t p = 0; p < 2; ++p) {
        const ObjectWork* player = PlayerObjectWorks[p];
        if (player == nullptr) continue;
        if (!(vxDistance(&player->pos, &trigger) < e->float1)) continue;
        o->action = kPathSchemeOnPath;
        if (task->setEntry != nullptr)
            task->setEntry->flags = uint16_t(task->setEntry->flags & ~(kSetSlotActive | kSetSlotLoaded));
        PathSchemeStep(task, facing);
        return 1;
    }
    return 0;
}

void PathSchemeStep(Task* task, PathSchemeFacing facing) {
    ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    EnemyWork* e = GetEnemyWork(task);
    const PathSchemeWork* record = PathSchemeWorkOf(task);
    if (o == nullptr || e == nullptr || record == nullptr || WorldFrozen()) return;
    const PathRecord* path = record->path;
    if (o->action == kPathSchemeOnPath) {
        const float total = path != nullptr ? path->totalLength : 0.0f;
        float step = e->float2;
        if ((o->character & kPathSchemeStopAtEnd) != 0 && e->float0 > total - 50.0f) {
            step = (total - e->float0) * e->float2 * 0.2f;
            if (step < 0.3f) step = 0.3f;
        }
        e->float0 += step;
        int32_t segment = 0;
        PathState state{};
        state.distance = e->float0;
        if (FindPathSegment(path, e->float0, &segment) != 0 && segment < path->count - 2 &&
            CalcPathPosition(path, &state) != 0) {
            VxVector point = state.position;
            if ((o->character & kPathSchemeMirror) != 0) point.x = -point.x;
            const VxVector turned = SchemeTurnY(point, e->work1);
            o->pos = {e->home.x + turned.x, e->home.y + turned.y, e->home.z + turned.z};
            o->pos.y += 3.0f * vxSin(e->work3 & 0xFFFF);
            e->work3 = NextBob(e->work3);
            e->velocity = {o->pos.x - e->previousPosition.x, o->pos.y - e->previousPosition.y,
                           o->pos.z - e->previousPosition.z};
            if (e->counter == kPathSchemeUntiltedPath) {
                o->ang.x = 0;
                o->ang.z = 0;
            } else {
                const VxVector up = SchemeTurnY(state.up, e->work1);
                const float uz = up.z > 1.0f ? 1.0f : (up.z < -1.0f ? -1.0f : up.z);
                o->ang.x = crt::FloatToInt(std::asin(uz) * kRadiansToAngleF) & 0xFFFF;
                o->ang.z = crt::FloatToInt(-std::atan2(up.x, up.y) * kRadiansToAngleF) & 0xFFFF;
            }
            VxVector look = e->velocity;
            if (facing == kPathFaceNearestPlayer) ToNearestPlayer(o, &look);
            o->ang.y = PathSchemeFacingAlong(o, look);
            return;
        }
        o->action = (o->character & kPathSchemeStopAtEnd) != 0 ? kPathSchemeFloat : kPathSchemeStraight;
    }
    if (o->action == kPathSchemeStraight) {
        o->pos.x += e->velocity.x;
        o->pos.y += e->velocity.y;
        o->pos.z += e->velocity.z;
    }
}

void PathGloomDrift(Task* task) {
    ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    EnemyWork* e = GetEnemyWork(task);
    if (o == nullptr || e == nullptr || WorldFrozen()) return;
    o->pos.y += vxCos(e->work3 & 0xFFFF) * 0.2f;
    e->work3 = NextBob(e->work3);
    o->ang.x = AngleTowardZero(o->ang.x, 0x100);
    o->ang.z = AngleTowardZero(o->ang.z, 0x100);
    VxVector look{};
    if (ToNearestPlayer(o, &look)) o->ang.y = PathSchemeFacingAlong(o, look);
}
