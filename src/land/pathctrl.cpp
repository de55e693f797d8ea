// Stage paths and the path tasks: see pathctrl.h.
#include "src/land/pathctrl.h"

#include <cmath>
#include <cstring>

#include "port/vx_angle.h"
#include "port/vx_immediate.h"
#include "src/camera/camera.h"
#include "src/kernel/game_flow.h"
#include "src/land/land.h"
#include "src/kernel/memory.h"
#include "src/player/player.h"
#include "src/player/player_input.h"
#include "src/player/player_path.h"
#include "src/player/player_physics.h"
#include "src/player/player_service.h"

static const char kPathSource[] = "..\\..\\src\\pathctrl";

Task* ManagePathTask = nullptr;
uint8_t PathRibbonDisplay = 0;
uint8_t StageHangingEnabled = 0;

namespace {

constexpr float kShortDistance = 0.15811388f;  // sqrt 0.025

const PathPoint* Format1(const PathRecord* path) { return static_cast<const PathPoint*>(path->points); }
const PathPointUp* Format2(const PathRecord* path) { return static_cast<const PathPointUp*>(path->points); }

bool Usable(const PathRecord* path) { return path != nullptr && path->points != nullptr && path->count > 0; }

// The stored length of segment i (point i to the next); 0 for format 0.
float StoredLength(const PathRecord* path, int32_t i) {
    switch (PathFormat(path)) {
        case 1: return Format1(path)[i].length;
        case 2: return Format2(path)[i].length;
        default: return 0.0f;
    }
}

// Segments walked: every point of a closed path starts one; an open path has
// one fewer, but at least the one of its first point.
int32_t SegmentCount(const PathRecord* path) {
    if (PathIsClosed(path)) return path->count;
    return path->count > 1 ? path->count - 1 : 1;
}

int32_t NextIndex(const PathRecord* path, int32_t i) {
    if (i + 1 < path->count) return i + 1;
    return PathIsClosed(path) ? 0 : path->count - 1;
}

int32_t PreviousIndex(const PathRecord* path, int32_t i) {
    if (i > 0) return i - 1;
    return PathIsClosed(path) ? path->count - 1 : 0;
}

int32_t HalfWay(int32_t a, int32_t b) { return a + (int16_t(b - a) >> 1); }

VxVector UpFromAngles(int32_t ax, int32_t ay) { return {-vxSin(ay) * vxCos(ax), vxCos(ay) * vxCos(ax), vxSin(ax)}; }

void SafeNormalize(VxVector* v) {
    const float length = std::sqrt(v->x * v->x + v->y * v->y + v->z * v->z);
    if (length > 0.0f) {
        v->x /= length;
        v->y /= length;
        v->z /= length;
    }
}

bool InBox(const PathWork* work, const VxVector& p) {
    return p.x <= work->boxMax.x && p.y <= work->boxMax.y && p.z <= work->boxMax.z && p.x >= work->boxMin.x &&
           p.y >= work->boxMin.y && p.z >= work->boxMin.z;
}

void WidenBox(PathWork* work, float margin) {
    work->boxMax.x += margin;
    work->boxMax.y += margin;
    work->boxMax.z += margin;
    work->boxMin.x -= margin;
    work->boxMin.y -= margin;
    work->boxMin.z -= margin;
}

bool PlayerPresent(int32_t player) { return PlayerObjectWorks[player] != nullptr; }

bool RestartRequested(const ObjectWork* object) { return object->nextAction == 36 || object->nextAction == 37; }

void ManagePathDestructor(Task* task) {
    if (ManagePathTask == task) {
        ManagePathTask = nullptr;
        StageHangingEnabled = 0;
    }
}

}  // namespace

int32_t PathFormat(const PathRecord* path) { return path != nullptr ? (uint16_t(path->kind) & 0x7FFF) : 0; }
bool PathIsClosed(const PathRecord* path) { return path != nullptr && (uint16_t(path->kind) & kPathClosedBit) != 0; }

// ---------------------------------------------------------------------------
// Tasks

Task* CreatePathTask(TaskCallback control) {
    Task* task = CreateTask(0, control, "exec");
    if (task == nullptr) return nullptr;
    auto* work = static_cast<PathWork*>(CallocTagged(1, sizeof(PathWork), kPathSource, 60));
    if (work == nullptr) {
        FreeTask(task);
        return nullptr;
    }
    task->userWork = reinterpret_cast<TaskUserWork*>(work);
    return task;
}

int32_t StartManagePath(const PathRecord* const* paths) {
    if (ManagePathTask == nullptr) {
        Task* manager = CreateTaskWithWorks(kTaskWorkObject, 0, &EmptyFunction, "ManagePath");
        if (manager == nullptr) return 0;
        manager->destructor = &ManagePathDestructor;
        ManagePathTask = manager;
        StageHangingEnabled = 0;
    }
    if (paths == nullptr) return 1;
    for (const PathRecord* const* entry = paths; *entry != nullptr; ++entry) {
        if ((*entry)->control == nullptr) continue;
        if ((*entry)->control == &RailPathInitInverted) StageHangingEnabled = 1;
        Task* task = CreatePathTask((*entry)->control);
        if (task != nullptr) PathWorkOf(task)->path = *entry;
    }
    return 1;
}

// ---------------------------------------------------------------------------
// Points and segments

void GetPathPoint(const PathRecord* path, int32_t index, VxVector* out) {
    if (!Usable(path) || out == nullptr) return;
    if (index < 0) index = 0;
    if (index >= path->count) index = path->count - 1;
    switch (PathFormat(path)) {
        case 1: *out = Format1(path)[index].position; break;
        case 2: *out = Format2(path)[index].position; break;
        default: *out = static_cast<const VxVector*>(path->points)[index]; break;
    }
}

void GetPathSegment(const PathRecord* path, int32_t index, void* out) {
    if (!Usable(path) || out == nullptr || index < 0 || index >= path->count) return;
    const int32_t next = NextIndex(path, index);
    switch (PathFormat(path)) {
        case 1: {
            const PathPoint* points = Format1(path);
            const PathPoint& previous = points[PreviousIndex(path, index)];
            const PathPoint& here = points[index];
            const PathPoint& after = points[next];
            auto* pair = static_cast<PathPoint*>(out);
            pair[0] = here;
            pair[1] = after;
            pair[0].angleX = int16_t(HalfWay(previous.angleX, here.angleX));
            pair[0].angleY = int16_t(HalfWay(previous.angleY, here.angleY));
            pair[1].angleX = int16_t(HalfWay(here.angleX, after.angleX));
            pair[1].angleY = int16_t(HalfWay(here.angleY, after.angleY));
            break;
        }
        case 2: {
            auto* pair = static_cast<PathPointUp*>(out);
            pair[0] = Format2(path)[index];
            pair[1] = Format2(path)[next];
            break;
        }
        default: {
            auto* pair = static_cast<VxVector*>(out);
            pair[0] = static_cast<const VxVector*>(path->points)[index];
            pair[1] = static_cast<const VxVector*>(path->points)[next];
            break;
        }
    }
}

int32_t CalcPathPosition(const PathRecord* path, PathState* state) {
    if (!Usable(path) || state == nullptr) return 0;
    const int32_t format = PathFormat(path);
    if (format != 1 && format != 2) return 0;
    const float total = path->totalLength;
    float distance = state->distance;
    if (PathIsClosed(path)) {
        if (!(total > 0.0f)) return 0;
        distance = distance - total * std::floor(distance / total);
        state->distance = distance;
    } else if (distance < 0.0f || distance > total) {
        return 0;
    }
    // The segment walk: a stored length of 0 counts as 1.
    const int32_t segments = SegmentCount(path);
    int32_t index = segments - 1;
    float before = 0.0f;
    float length = 1.0f;
    bool found = false;
    float sum = 0.0f;
    for (int32_t i = 0; i < segments; ++i) {
        float l = StoredLength(path, i);
        if (l == 0.0f) l = 1.0f;
        if (sum + l >= distance) {
            index = i;
            before = sum;
            length = l;
            found = true;
            break;
        }
        sum += l;
    }
    float t = 1.0f;
    if (found) t = (distance - before) / length;

    VxVector start, end;
    if (format == 1) {
        PathPoint pair[2];
        GetPathSegment(path, index, pair);
        start = pair[0].position;
        end = pair[1].position;
        state->startAngleX = pair[0].angleX;
        state->startAngleY = pair[0].angleY;
        state->angleX = state->startAngleX + int32_t(float(int16_t(pair[1].angleX - pair[0].angleX)) * t);
        state->angleY = state->startAngleY + int32_t(float(int16_t(pair[1].angleY - pair[0].angleY)) * t);
        state->startUp = UpFromAngles(state->startAngleX, state->startAngleY);
        state->up = UpFromAngles(state->angleX, state->angleY);
    } else {
        PathPointUp pair[2];
        GetPathSegment(path, index, pair);
        start = pair[0].position;
        end = pair[1].position;
        state->startUp = pair[0].up;
        state->up = {pair[0].up.x * (1.0f - t) + pair[1].up.x * t, pair[0].up.y * (1.0f - t) + pair[1].up.y * t,
                     pair[0].up.z * (1.0f - t) + pair[1].up.z * t};
        SafeNormalize(&state->up);
        auto angles = [](const VxVector& up, int32_t* ax, int32_t* ay) {
            const float z = up.z > 1.0f ? 1.0f : (up.z < -1.0f ? -1.0f : up.z);
            *ax = int32_t(std::asin(z) * kRadiansToAngleF);
            *ay = int32_t(-std::atan2(up.x, up.y) * kRadiansToAngleF);
        };
        angles(state->up, &state->angleX, &state->angleY);
        angles(state->startUp, &state->startAngleX, &state->startAngleY);
    }
    state->position = {start.x + (end.x - start.x) * t, start.y + (end.y - start.y) * t,
                       start.z + (end.z - start.z) * t};
    state->direction = {end.x - start.x, end.y - start.y, end.z - start.z};
    SafeNormalize(&state->direction);
    return 1;
}

int32_t FindPathSegment(const PathRecord* path, float distance, int32_t* outIndex) {
    if (!Usable(path) || PathFormat(path) == 0 || PathFormat(path) > 2) return 0;
    const int32_t segments = SegmentCount(path);
    float sum = 0.0f;
    for (int32_t i = 0; i < segments; ++i) {
        sum += StoredLength(path, i);
        if (sum >= distance) {
            if (outIndex != nullptr) *outIndex = i;
            return 1;
        }
    }
    return 0;
}

int32_t GetPathLengthTo(const PathRecord* path, int32_t n, float* outLength) {
    if (!Usable(path) || PathFormat(path) == 0 || PathFormat(path) > 2 || n > path->count || n < 0) return 0;
    float sum = 0.0f;
    for (int32_t i = 0; i < n; ++i) sum += StoredLength(path, i);
    if (outLength != nullptr) *outLength = sum;
    return 1;
}

float FindNearestPointOnPath(const PathRecord* path, const VxVector* point, VxVector* outNearest, float* outDistance) {
    if (!Usable(path) || point == nullptr) return 0.0f;
    const int32_t format = PathFormat(path);
    if (format != 1 && format != 2) return 0.0f;
    const int32_t n = path->count;
    const int32_t segments = PathIsClosed(path) ? n : n - 1;
    float best = 0.0f;
    VxVector bestPoint{};
    float bestAlong = 0.0f;
    bool have = false;
    float sum = 0.0f;
    if (segments <= 0) {
        GetPathPoint(path, 0, &bestPoint);
        best = vxDistance(point, &bestPoint);
        have = true;
    }
    for (int32_t i = 0; i < segments; ++i) {
        VxVector a, b;
        GetPathPoint(path, i, &a);
        GetPathPoint(path, (i + 1) % n, &b);
        const VxVector ab = {b.x - a.x, b.y - a.y, b.z - a.z};
        const VxVector ap = {point->x - a.x, point->y - a.y, point->z - a.z};
        const float lengthSq = ab.x * ab.x + ab.y * ab.y + ab.z * ab.z;
        VxVector nearest;
        const float projection = ab.x * ap.x + ab.y * ap.y + ab.z * ap.z;
        if (projection <= 0.0f || lengthSq == 0.0f) {
            nearest = a;
        } else if (projection >= lengthSq) {
            nearest = b;
        } else {
            const float s = projection / lengthSq;
            nearest = {a.x + ab.x * s, a.y + ab.y * s, a.z + ab.z * s};
        }
        float d = vxDistance(point, &nearest);
        if (d < kShortDistance) d = 0.0f;
        if (!have || sum == 0.0f || d < best) {
            have = true;
            best = d;
            bestPoint = nearest;
            float along = vxDistance(&a, &nearest);
            if (along < kShortDistance) along = 0.0f;
            bestAlong = sum + along;
        }
        sum += StoredLength(path, i);
    }
    if (outNearest != nullptr) *outNearest = bestPoint;
    if (outDistance != nullptr) *outDistance = bestAlong;
    return best;
}

void CalcPathBounds(PathWork* work) {
    if (work == nullptr || !Usable(work->path)) return;
    VxVector p;
    GetPathPoint(work->path, 0, &p);
    work->boxMax = p;
    work->boxMin = p;
    for (int32_t i = 1; i < work->path->count; ++i) {
        GetPathPoint(work->path, i, &p);
        work->boxMax = {std::fmax(work->boxMax.x, p.x), std::fmax(work->boxMax.y, p.y), std::fmax(work->boxMax.z, p.z)};
        work->boxMin = {std::fmin(work->boxMin.x, p.x), std::fmin(work->boxMin.y, p.y), std::fmin(work->boxMin.z, p.z)};
    }
}

int32_t IsPlayerNearPathPoint(int32_t player, const PathWork* work, float distance) {
    if (player < 0 || player > 1 || work == nullptr || !Usable(work->path) || !PlayerPresent(player)) return 0;
    const VxVector& pos = PlayerObjectWorks[player]->pos;
    if (!InBox(work, pos)) return 0;
    for (int32_t i = 0; i + 1 < work->path->count; ++i) {
        VxVector p;
        GetPathPoint(work->path, i, &p);
        if (vxDistance(&pos, &p) < distance) return 1;
    }
    return 0;
}

int32_t IsPlayerCloseToPath(int32_t player, const PathWork* work, float distance) {
    if (player < 0 || player > 1 || work == nullptr || !Usable(work->path) || !PlayerPresent(player)) return 0;
    const VxVector& pos = PlayerObjectWorks[player]->pos;
    if (!InBox(work, pos)) return 0;
    return FindNearestPointOnPath(work->path, &pos, nullptr, nullptr) <= distance ? 1 : 0;
}

int32_t GetPlayersOnPath(const PathRecord* path) {
    int32_t mask = 0;
    for (int32_t p = 0; p < 2; ++p) {
        const ObjectWork* object = PlayerObjectWorks[p];
        const PlayerWork* work = PlayerWorks[p];
        if (object == nullptr || work == nullptr) continue;
        if ((object->flags & kPlayerFlagAutoRun) != 0 && work->path == path) mask |= 1 << p;
    }
    return mask;
}

// ---------------------------------------------------------------------------
// Rails

static void RailFirstRun(Task* task, float directionY, uint8_t state) {
    PathWork* work = PathWorkOf(task);
    if (work == nullptr || !Usable(work->path)) {
        FreeTask(task);
        return;
    }
    work->timers[0] = work->timers[1] = 12;
    CalcPathBounds(work);
    WidenBox(work, 50.0f);
    work->direction = {0.0f, directionY, 0.0f};
    work->state = state;
    task->exec = &RailPathExec;
}

void RailPathInit(Task* task) { RailFirstRun(task, 1.0f, 1); }
void RailPathInitInverted(Task* task) { RailFirstRun(task, -1.0f, 2); }

static float RailReach(const PlayerWork* work) {
    if (work->noControlTimer != 0) return 6.5f;
    if (CurrentStage == 30 || CurrentStage == 40 || CurrentStage == 65) return 8.0f;
    if (CurrentStage == 6 && work->probes[0].floorHeight <= kNoFloor) return 8.0f;
    return 4.0f;
}

void RailPathExec(Task* task) {
    PathWork* work = PathWorkOf(task);
    if (work == nullptr || !Usable(work->path)) return;
    const PathRecord* path = work->path;
    work->state = vxDotProduct(&work->direction, &Gravity.direction) > 0.1f ? 2 : 1;
    for (int32_t p = 0; p < 2; ++p) {
        ObjectWork* object = PlayerObjectWorks[p];
        PlayerWork* player = PlayerWorks[p];
        if (object == nullptr || player == nullptr) continue;
        if (work->state == 1 && !(player->noControlTimer != 0 || player->localSpeed.y <= 0.0f)) continue;
        const uint8_t bit = uint8_t(1u << p);
        if ((work->playerMask & bit) != 0) {
            if ((object->flags & kPlayerFlagAutoRun) == 0) {
                work->timers[p] = 0;
                work->playerMask = uint8_t(work->playerMask & ~bit);
            }
            continue;
        }
        if (work->timers[p] < 12) ++work->timers[p];
        if (work->timers[p] <= 11 || RestartRequested(object) || !InBox(work, object->pos)) continue;
        float along = 0.0f;
        if (work->state == 1) {
            const float d = FindNearestPointOnPath(path, &object->pos, nullptr, &along);
            if (d > RailReach(player)) continue;
            if (along >= path->totalLength) along = path->totalLength - 0.01f;
            StartPlayerRailGrind(p, path, along);
        } else {
            const VxVector test = {object->pos.x - Gravity.direction.x * 9.0f,
                                   object->pos.y - Gravity.direction.y * 9.0f,
                                   object->pos.z - Gravity.direction.z * 9.0f};
            const float d = FindNearestPointOnPath(path, &test, nullptr, &along);
            if (d > 4.0f) continue;
            StartPlayerPathHang(p, path, along);
        }
        work->playerMask = uint8_t(work->playerMask | bit);
    }
}

// ---------------------------------------------------------------------------
// Triggers

static void PathTrigger(Task* task, bool runOnPath) {
    PathWork* work = PathWorkOf(task);
    if (work == nullptr || !Usable(work->path)) return;
    if (work->state == 0) {
        work->timers[0] = work->timers[1] = 60;
        work->playerMask = 0;
        CalcPathBounds(work);
        WidenBox(work, 40.0f);
        work->state = 1;
        return;
    }
    for (int32_t p = 0; p < 2; ++p) {
        ObjectWork* object = PlayerObjectWorks[p];
        PlayerWork* player = PlayerWorks[p];
        if (object == nullptr || player == nullptr) continue;
        const uint8_t bit = uint8_t(1u << p);
        if ((work->playerMask & bit) != 0) {
            if ((object->flags & kPlayerFlagAutoRun) == 0) {
                work->timers[p] = 0;
                work->playerMask = uint8_t(work->playerMask & ~bit);
            }
            continue;
        }
        if (work->timers[p] < 60) ++work->timers[p];
        if (work->timers[p] < 60) continue;
        if (runOnPath && RestartRequested(object)) continue;
        const bool steering = (object->flags & kPlayerFlagNoControl) == 0 && AnalogInput[p].magnitude != 0.0f;
        if (!steering && player->noControlTimer == 0) continue;
        if (!IsPlayerNearPathPoint(p, work, 40.0f)) continue;
        if (runOnPath) RunPlayerOnPath(p, work->path);
        else StartPlayerPathAutoRun(p, work->path);
        work->playerMask = uint8_t(work->playerMask | bit);
    }
}

void PathTriggerExec(Task* task) { PathTrigger(task, false); }
void PathTriggerAction1Exec(Task* task) { PathTrigger(task, true); }

// ---------------------------------------------------------------------------
// Currents

static bool InWater(const PlayerWork* player) { return (player->probes[0].aboveAttributes & 0x2002u) != 0; }

static void LeaveFlow(PathWork* work, int32_t p, ObjectWork* object) {
    work->playerMask = uint8_t(work->playerMask & ~(1u << p));
    work->timers[p] = 0;
    object->flags = uint16_t(object->flags & ~kPlayerFlagAutoRun);
}

static void CarryAlongFlow(PathWork* work, int32_t p, ObjectWork* object, PlayerWork* player) {
    const PathRecord* path = work->path;
    PathState state{};
    FindNearestPointOnPath(path, &object->pos, nullptr, &state.distance);
    if (state.distance <= 0.0f || state.distance >= path->totalLength || !CalcPathPosition(path, &state)) {
        LeaveFlow(work, p, object);
        return;
    }
    VxVector d = {state.position.x - object->pos.x, state.position.y - object->pos.y, state.position.z - object->pos.z};
    if (vxVectorLength(&d) > 1.0f) SafeNormalize(&d);
    else d = state.direction;
    const float speed = vxVectorLength(&player->localSpeed);
    const float c = 3.0f * std::fmin(4.0f, 1.0f / std::sqrt(speed * 0.5f + 0.01f));
    const VxVector pull = {(state.direction.x + d.x) * c, (state.direction.y + d.y) * c, (state.direction.z + d.z) * c};
    if (CurrentStage == 65) {
        SetPlayerVelocity(p, pull.x, pull.y, pull.z);
    } else if (CurrentStage == 34) {
        if (PlayerVelocityWorks[p] != nullptr)
            PlayerVelocityOf(PlayerVelocityWorks[p])->push = {state.direction.x * 0.05f, state.direction.y * 0.05f,
                                                              state.direction.z * 0.05f};
    } else {
        player->collisionPush.x += pull.x;
        player->collisionPush.y += pull.y;
        player->collisionPush.z += pull.z;
        if (player->noControlTimer <= 1) player->noControlTimer = 2;
    }
}

void FlowPathExec(Task* task) {
    PathWork* work = PathWorkOf(task);
    if (work == nullptr || !Usable(work->path)) return;
    if (work->state == 0) {
        work->timers[0] = work->timers[1] = 10;
        CalcPathBounds(work);
        WidenBox(work, 100.0f);
        work->state = 1;
    }
    const PathRecord* path = work->path;
    for (int32_t p = 0; p < 2; ++p) {
        ObjectWork* object = PlayerObjectWorks[p];
        PlayerWork* player = PlayerWorks[p];
        if (object == nullptr || player == nullptr) continue;
        const uint8_t bit = uint8_t(1u << p);
        if ((work->playerMask & bit) != 0) {
            if ((object->flags & kPlayerFlagAutoRun) == 0 || player->path != path) {
                work->playerMask = uint8_t(work->playerMask & ~bit);
                work->timers[p] = 0;
            } else if (InWater(player) && GetPlayersOnPath(path) != 0) {
                CarryAlongFlow(work, p, object, player);
            }
            continue;
        }
        if (work->timers[p] < 10) ++work->timers[p];
        if (work->timers[p] < 10) continue;
        if (RestartRequested(object) || FrozenPlayersMask != 0) continue;
        const auto* ridden = static_cast<const PathRecord*>(player->path);
        if ((object->flags & kPlayerFlagAutoRun) != 0 && ridden != nullptr && ridden->control == &FlowPathExec)
            continue;
        if (!InWater(player)) continue;
        if (!(player->jumpHold >= 5 || object->action != 6)) continue;
        if (player->characterId == 0 && (object->action == 69 || object->action == 70)) continue;
        if (!IsPlayerCloseToPath(p, work, 100.0f)) continue;
        object->flags = uint16_t(object->flags | kPlayerFlagActionRequest);
        object->nextAction = 35;
        player->path = const_cast<PathRecord*>(path);
        work->playerMask = uint8_t(work->playerMask | bit);
    }
}

// ---------------------------------------------------------------------------
// Debug ribbon

void DrawPathRibbon(Task* task) {
    PathWork* work = PathWorkOf(task);
    if (work == nullptr || !Usable(work->path) || PathFormat(work->path) != 1) return;
    const PathRecord* path = work->path;
    const PathPoint* points = Format1(path);
    VxVector eye{};
    CameraEyeForPlayer(0, &eye);
    const VxVector& first = points[0].position;
    const float dx = first.x - eye.x, dy = first.y - eye.y, dz = first.z - eye.z;
    if (dx * dx + dy * dy + dz * dz > 64000000.0f) return;
    ++work->displayCounter;
    const float w = 2.0f + 0.3f * float((work->displayCounter / 4) % 16);
    const uint32_t shade = uint32_t(work->displayCounter * 8) & 0xFFu;
    const uint32_t colour = 0xFF000000u | (shade << 16) | ((255u - shade) << 8) | 0x40u;
    for (int32_t i = 0; i + 1 < path->count; ++i) {
        const PathPoint& a = points[i];
        const PathPoint& b = points[i + 1];
        const VxVector up = UpFromAngles(a.angleX, a.angleY);
        const VxColoredVertex3D strip[3] = {
            {a.position.x, a.position.y, a.position.z, colour},
            {b.position.x, b.position.y, b.position.z, colour},
            {a.position.x + up.x * w, a.position.y + up.y * w, a.position.z + up.z * w, colour},
        };
        vxDrawColoredStrip3D(strip, 3);
    }
}
