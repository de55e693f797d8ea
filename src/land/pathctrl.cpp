// Stage paths and the path tasks: see pathctrl.h.
#include "src/land/pathctrl.h"

#include <cmath>
#include <cstring>

#include "port/vx_angle.h"
#include "src/land/land_hooks.h"
#include "src/kernel/memory.h"

static const char kPathSource[] = "..\\..\\src\\pathctrl";

Task* ManagePathTask = nullptr;
uint8_t PathRibbonDisplay = 0;
uint8_t StageHangingEnabled = 0;

namespace {

constexpr float kShortDistance = 0.15811388f;  // sqrt 0.025

const PathPointUp* Format2(const PathRecord* path) { return static_cast<const PathPointUp*>(path->points); }

// The stored length of segment i (point i to the next); 0 for format 0.
float StoredLength(const PathRecord* path, int32_t i) {
    switch (PathFormat(path)) {
        case 1: return PathPointsFormat1(path)[i].length;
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

void ManagePathDestructor(Task* task) {
    if (ManagePathTask == task) {
        ManagePathTask = nullptr;
        StageHangingEnabled = 0;
    }
}

}  // namespace

bool PathUsable(const PathRecord* path) { return path != nullptr && path->points != nullptr && path->count > 0; }

const PathPoint* PathPointsFormat1(const PathRecord* path) { return static_cast<const PathPoint*>(path->points); }

VxVector PathUpFromAngles(int32_t ax, int32_t ay) { return {-vxSin(ay) * vxCos(ax), vxCos(ay) * vxCos(ax), vxSin(ax)}; }

void PathSafeNormalize(VxVector* v) {
    const float length = std::sqrt(v->x * v->x + v->y * v->y + v->z * v->z);
    if (length > 0.0f) {
        v->x /= length;
        v->y /= length;
        v->z /= length;
    }
}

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
        // A hanging route (the inverted rail) turns the stage's hanging on.
        const TaskCallback inverted = LandCalls.railPathInitInverted;
        if (inverted != nullptr && (*entry)->control == inverted) StageHangingEnabled = 1;
        Task* task = CreatePathTask((*entry)->control);
        if (task != nullptr) PathWorkOf(task)->path = *entry;
    }
    return 1;
}

// ---------------------------------------------------------------------------
// Points and segments

void GetPathPoint(const PathRecord* path, int32_t index, VxVector* out) {
    if (!PathUsable(path) || out == nullptr) return;
    if (index < 0) index = 0;
    if (index >= path->count) index = path->count - 1;
    switch (PathFormat(path)) {
        case 1: *out = PathPointsFormat1(path)[index].position; break;
        case 2: *out = Format2(path)[index].position; break;
        default: *out = static_cast<const VxVector*>(path->points)[index]; break;
    }
}

void GetPathSegment(const PathRecord* path, int32_t index, void* out) {
    if (!PathUsable(path) || out == nullptr || index < 0 || index >= path->count) return;
    const int32_t next = NextIndex(path, index);
    switch (PathFormat(path)) {
        case 1: {
            const PathPoint* points = PathPointsFormat1(path);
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
    if (!PathUsable(path) || state == nullptr) return 0;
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
        state->startUp = PathUpFromAngles(state->startAngleX, state->startAngleY);
        state->up = PathUpFromAngles(state->angleX, state->angleY);
    } else {
        PathPointUp pair[2];
        GetPathSegment(path, index, pair);
        start = pair[0].position;
        end = pair[1].position;
        state->startUp = pair[0].up;
        state->up = {pair[0].up.x * (1.0f - t) + pair[1].up.x * t, pair[0].up.y * (1.0f - t) + pair[1].up.y * t,
                     pair[0].up.z * (1.0f - t) + pair[1].up.z * t};
        PathSafeNormalize(&state->up);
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
    PathSafeNormalize(&state->direction);
    return 1;
}

int32_t FindPathSegment(const PathRecord* path, float distance, int32_t* outIndex) {
    if (!PathUsable(path) || PathFormat(path) == 0 || PathFormat(path) > 2) return 0;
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
    if (!PathUsable(path) || PathFormat(path) == 0 || PathFormat(path) > 2 || n > path->count || n < 0) return 0;
    float sum = 0.0f;
    for (int32_t i = 0; i < n; ++i) sum += StoredLength(path, i);
    if (outLength != nullptr) *outLength = sum;
    return 1;
}

float FindNearestPointOnPath(const PathRecord* path, const VxVector* point, VxVector* outNearest, float* outDistance) {
    if (!PathUsable(path) || point == nullptr) return 0.0f;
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
    if (work == nullptr || !PathUsable(work->path)) return;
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
