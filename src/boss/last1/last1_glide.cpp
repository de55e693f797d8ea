// The first final boss's glide paths: see last1_glide.h.
#include "src/boss/last1/last1_glide.h"

#include <cmath>
#include <cstring>

#include "platform/crt.h"
#include "port/vx_angle.h"
#include "port/vx_chunk.h"
#include "port/vx_math.h"
#include "port/vx_sprite.h"
#include "port/vx_texlist.h"
#include "port/vx_view.h"
#include "src/boss/last1/last1.h"
#include "src/boss/last1/last1_data.h"
#include "src/kernel/memory.h"
#include "src/kernel/sequence.h"
#include "src/kernel/stage_data.h"
#include "src/kernel/task.h"
#include "src/kernel/world_freeze.h"
#include "src/land/c_colli.h"
#include "src/land/land_hooks.h"
#include "src/land/path_data.h"
#include "src/player/player.h"
#include "src/player/player_flags.h"
#include "src/player/player_path.h"

Task* BL1GlideHead = nullptr;
const PathRecord* BL1GlidePathRecord = nullptr;

namespace {

constexpr const char* kGlideSource = "last1_glide";

// ---- The compiled paths (positions before the yaw turn)

struct GlideTableRow {
    int32_t count;
    float length;  // the record's length, as laid out for the stage
    const VxVector* positions;
};

constexpr VxVector kGlideBreathLeft[kBL1BreathPoints] = {
    {-195.71f, 28.91f, 207.67f}, {-214.21f, 26.54f, 198.64f}, {-231.77f, 25.79f, 184.55f}, {-244.73f, 28.87f, 169.37f},
    {-255.21f, 35.77f, 150.27f}, {-259.84f, 45.54f, 130.49f}, {-259.78f, 58.59f, 103.33f}, {-253.61f, 71.77f, 87.78f},
    {-243.13f, 85.07f, 68.49f},  {-227.17f, 94.44f, 53.44f},  {-208.32f, 100.44f, 43.36f}, {-190.10f, 104.87f, 36.45f},
    {-160.73f, 114.14f, 26.19f}, {-138.64f, 121.62f, 18.11f}, {-110.57f, 133.57f, 9.32f},  {-85.42f, 143.23f, 2.77f},
    {-63.34f, 152.47f, 0.31f},   {-48.74f, 157.53f, 0.31f},   {-63.34f, 152.47f, 0.31f},
};
constexpr VxVector kGlideBreathRight[kBL1BreathPoints] = {
    {-195.53f, 28.91f, -207.37f}, {-214.04f, 26.54f, -198.44f}, {-231.60f, 25.79f, -184.45f},
    {-244.46f, 28.87f, -169.27f}, {-254.94f, 35.77f, -150.27f}, {-259.58f, 45.54f, -130.49f},
    {-259.57f, 58.59f, -103.43f}, {-253.45f, 71.77f, -87.88f},  {-242.97f, 85.07f, -68.59f},
    {-227.06f, 94.44f, -53.64f},  {-208.20f, 100.44f, -43.56f}, {-190.08f, 104.87f, -36.65f},
    {-160.62f, 114.14f, -26.38f}, {-138.50f, 121.62f, -18.31f}, {-110.48f, 133.57f, -9.52f},
    {-85.37f, 143.23f, -2.97f},   {-63.34f, 152.47f, -0.51f},   {-48.74f, 157.53f, -0.51f},
    {-63.34f, 152.47f, -0.51f},
};
constexpr VxVector kGlideRoe[kBL1RoeSegments][kBL1RoePoints] = {
    {{-40.59f, 168.23f, 47.62f}, {-27.94f, 171.49f, 34.46f}, {-15.78f, 172.97f, 21.82f}, {-7.75f, 172.95f, 13.46f}},
    {{39.98f, 165.29f, 35.56f}, {27.83f, 168.57f, 22.92f}, {19.79f, 169.25f, 14.56f}, {27.83f, 168.57f, 22.92f}},
    {{-41.07f, 168.23f, -47.41f}, {-28.41f, 171.49f, -34.25f}, {-16.25f, 172.97f, -21.61f}, {-8.22f, 172.95f, -13.25f}},
    {{39.89f, 165.29f, -34.25f}, {27.73f, 168.57f, -21.61f}, {19.70f, 169.25f, -13.25f}, {27.73f, 168.57f, -21.61f}},
};
// The breath sets, then the roe set's four paths.
constexpr GlideTableRow kGlideTables[2 + kBL1RoeSegments] = {
    {kBL1BreathPoints, 423.57f, kGlideBreathLeft}, {kBL1BreathPoints, 423.02f, kGlideBreathRight},
    {kBL1RoePoints, 47.74f, kGlideRoe[0]},         {kBL1RoePoints, 41.08f, kGlideRoe[1]},
    {kBL1RoePoints, 47.74f, kGlideRoe[2]},         {kBL1RoePoints, 41.08f, kGlideRoe[3]},
};
constexpr int32_t kGlideTableCount = 2 + kBL1RoeSegments;

float GlidePointDistance(const VxVector& a, const VxVector& b) {
    const float x = b.x - a.x, y = b.y - a.y, z = b.z - a.z;
    return std::sqrt(x * x + y * y + z * z);
}

// A point's tilt angles from its edge direction: the up vector square to the
// edge in its upright plane, in the (x angle, y angle) form path points keep
// (up = (-sin ay cos ax, cos ay cos ax, sin ax)).
void GlideAnglesFromDirection(const VxVector& d, int16_t* angleX, int16_t* angleY) {
    VxVector up = {0.0f, 1.0f, 0.0f};
    const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    if (length > 0.0f) {
        const VxVector u = {d.x / length, d.y / length, d.z / length};
        const float along = u.y;
        VxVector square = {-along * u.x, 1.0f - along * u.y, -along * u.z};
        const float s = std::sqrt(square.x * square.x + square.y * square.y + square.z * square.z);
        if (s > 1e-6f) up = {square.x / s, square.y / s, square.z / s};
    }
    const float ax = std::asin(std::fmax(-1.0f, std::fmin(1.0f, up.z)));
    const float ay = std::atan2(-up.x, up.y);
    *angleX = int16_t(crt::FloatToInt(ax * kRadiansToAngleF));
    *angleY = int16_t(crt::FloatToInt(ay * kRadiansToAngleF));
}

// The static records of the sets (the points in the program image; lengths
// between the points worked out once).
struct GlideRecordSet {
    PathPoint points[kGlideTableCount][kBL1BreathPoints];
    PathRecord records[kGlideTableCount];
    const PathRecord* lists[3][kBL1RoeSegments + 1];
};

GlideRecordSet& GlideRecords() {
    static GlideRecordSet r = [] {
        GlideRecordSet g{};
        for (int32_t t = 0; t < kGlideTableCount; ++t) {
            const GlideTableRow& table = kGlideTables[t];
            for (int32_t i = 0; i < table.count; ++i) {
                PathPoint& p = g.points[t][i];
                p.position = table.positions[i];
                p.length = i + 1 < table.count ? GlidePointDistance(table.positions[i], table.positions[i + 1]) : 0.0f;
                const int32_t from = i + 1 < table.count ? i : i - 1;
                const VxVector d = {table.positions[from + 1].x - table.positions[from].x,
                                    table.positions[from + 1].y - table.positions[from].y,
                                    table.positions[from + 1].z - table.positions[from].z};
                GlideAnglesFromDirection(d, &p.angleX, &p.angleY);
            }
            g.records[t].kind = 1;
            g.records[t].count = int16_t(table.count);
            g.records[t].totalLength = table.length;
            g.records[t].points = static_cast<const void*>(g.points[t]);
            g.records[t].control = LandCalls.railPathInit;
        }
        g.lists[0][0] = &g.records[0];
        g.lists[1][0] = &g.records[1];
        for (int32_t i = 0; i < kBL1RoeSegments; ++i) g.lists[2][i] = &g.records[2 + i];
        return g;
    }();
    // The ride callback is the player's: taken again in case the hooks were
    // filled after the first call.
    for (PathRecord& record : r.records) record.control = LandCalls.railPathInit;
    return r;
}

bool GlideIsBreathRecord(const PathRecord* record) {
    const GlideRecordSet& r = GlideRecords();
    return record == &r.records[0] || record == &r.records[1];
}

bool GlideHalted() { return WorldFrozen() || PauseOwner != 0; }

BL1GlideLink* GlideLinkOf(Task* segment) {
    return segment != nullptr ? reinterpret_cast<BL1GlideLink*>(segment->velocityWork) : nullptr;
}

// ---- The breath's collider

const CollisionShape kGlideColliderShape = {
    0, kShapeSphere, 0x70, 0x2C, 0, {0.0f, 0.0f, 0.0f}, kBL1GlideColliderRadius, 0.0f, 0.0f, 0, 0, 0};

void GlideColliderExec(Task* task) {
    if (GlideHalted() || task->objectWork == nullptr || task->objectWork->collision == nullptr) return;
    CollisionRegister(task);
}

void StartGlideCollider(Task* head, const VxVector& at) {
    Task* child = CreateChildTask(kTaskWorkObject, &GlideColliderExec, head);
    if (child == nullptr) return;
    child->objectWork->pos = at;
    child->objectWork->scale = {1.0f, 1.0f, 1.0f};
    if (CollisionInit(child, &kGlideColliderShape, 1, 3) == 0) FreeTask(child);
}

// ---- The air-current particles

// The spawner's record (its velocity work).
struct GlideCurrentSpawner {
    float speed;
    const PathRecord* path;
    int32_t frames;
};
// A particle's record (its velocity work).
struct GlideCurrentParticle {
    float speed;
    float distance;  // along the current edge
    int32_t edge;
    int32_t edgeCount;
    int32_t spinX, spinY;  // angle steps a frame
    VxVector direction;    // of the current edge, unit
    VxVector start;        // the current edge's start
    const PathRecord* path;
};
static_assert(sizeof(GlideCurrentSpawner) <= sizeof(PlayerVelocityWork), "the spawner's record fits the slot");
static_assert(sizeof(GlideCurrentParticle) <= sizeof(PlayerVelocityWork), "the particle's record fits the slot");

constexpr VxSpriteFrame kGlideCurrentFrame[1] = {{64, 64, 32, 32, 0, 0, 256, 256, kBL1AirCurrentTexture, 0}};
constexpr uint32_t kGlideBlendMask = (7u << 29) | (7u << 26);
constexpr uint32_t kGlideAdditive = (4u << 29) | (1u << 26);  // source alpha, one

// The edge's start point and unit direction; false past the path's points.
bool GlideCurrentEdge(const PathRecord* path, int32_t edge, VxVector* start, VxVector* direction) {
    if (path == nullptr || edge < 0 || edge + 1 >= path->count) return false;
    const auto* points = static_cast<const PathPoint*>(path->points.get());
    *start = points[edge].position;
    const VxVector& end = points[edge + 1].position;
    VxVector d = {end.x - start->x, end.y - start->y, end.z - start->z};
    PathSafeNormalize(&d);
    *direction = d;
    return true;
}

float GlideEdgeLength(const PathRecord* path, int32_t edge) {
    return static_cast<const PathPoint*>(path->points.get())[edge].length;
}

void GlideCurrentParticleExec(Task* task) {
    auto* p = reinterpret_cast<GlideCurrentParticle*>(task->velocityWork);
    ObjectWork* o = task->objectWork;
    if (p == nullptr || o == nullptr || GlideHalted()) return;
    p->distance += p->speed;
    while (p->distance > GlideEdgeLength(p->path, p->edge)) {
        p->distance -= GlideEdgeLength(p->path, p->edge);
        ++p->edge;
        if (p->edge >= p->edgeCount - 1 || !GlideCurrentEdge(p->path, p->edge, &p->start, &p->direction)) {
            task->exec = &FreeTask;
            task->display = nullptr;
            return;
        }
    }
    o->pos = {p->start.x + p->direction.x * p->distance, p->start.y + p->direction.y * p->distance,
              p->start.z + p->direction.z * p->distance};
    o->ang.x += p->spinX;
    o->ang.y += p->spinY;
}

void DisplayGlideCurrentParticle(Task* task) {
    const ObjectWork* o = task->objectWork;
    VxTexlist* list = BL1EffectTexlist();
    if (o == nullptr || list == nullptr) return;
    const VxFogOffScope fogOff;
    VxRenderState* rs = vxRenderState;
    const uint32_t saved = rs != nullptr ? rs->materialB : 0;
    if (rs != nullptr) rs->materialB = (rs->materialB & ~kGlideBlendMask) | kGlideAdditive;
    for (float& c : VxColorOverride) c = 1.0f;
    const float s = 0.2f + 0.05f * vxSin(o->ang.x);
    const VxSprite sprite = {o->pos.x, o->pos.y - 2.0f, o->pos.z, s, s, 0, list, kGlideCurrentFrame};
    vxDrawSprite3D(0, &sprite, kVxSpriteColorOverride | kVxSpriteTranslucent);
    for (float& c : VxColorOverride) c = 0.0f;
    if (rs != nullptr) rs->materialB = saved;
}

void StartGlideCurrentParticle(Task* spawner, const GlideCurrentSpawner* s) {
    if (s->path == nullptr || s->path->count < 3) return;
    Task* t = CreateChildTask(kTaskWorkObject | kTaskWorkVelocity, &GlideCurrentParticleExec, spawner);
    if (t == nullptr) return;
    auto* p = reinterpret_cast<GlideCurrentParticle*>(t->velocityWork);
    p->speed = s->speed;
    p->distance = 0.0f;
    p->edge = 0;
    p->edgeCount = s->path->count - 1;
    p->spinX = p->spinY = 0x1000;
    p->path = s->path;
    GlideCurrentEdge(s->path, 0, &p->start, &p->direction);
    t->objectWork->pos = p->start;
    t->display = &DisplayGlideCurrentParticle;
}

void GlideCurrentSpawnerExec(Task* task) {
    auto* s = reinterpret_cast<GlideCurrentSpawner*>(task->velocityWork);
    if (s == nullptr || GlideHalted()) return;
    if (++s->frames < kBL1AirCurrentPeriod) return;
    s->frames = 0;
    StartGlideCurrentParticle(task, s);
}

// The segment's air current (the particles along its path copy).
void StartGlideAirCurrent(Task* segment, const PathRecord* path) {
    Task* t = CreateChildTask(kTaskWorkVelocity, &GlideCurrentSpawnerExec, segment);
    if (t == nullptr) return;
    auto* s = reinterpret_cast<GlideCurrentSpawner*>(t->velocityWork);
    s->speed = kBL1AirCurrentSpeed;
    s->path = path;
    s->frames = 0;
}

// ---- One segment

// The copy of a record and its points turned by yaw; null on a short memory
// or a record without usable format-1 points.
PathRecord* GlideCopyTurned(const PathRecord* source, int32_t yaw) {
    if (source == nullptr || PathFormat(source) != 1 || source->count < 2 || source->points == nullptr) return nullptr;
    const int32_t n = source->count;
    auto* record = static_cast<PathRecord*>(AllocTagged(sizeof(PathRecord), kGlideSource, __LINE__));
    auto* points = static_cast<PathPoint*>(CallocTagged(uint32_t(n), sizeof(PathPoint), kGlideSource, __LINE__));
    if (record == nullptr || points == nullptr) {
        FreeTagged(record, kGlideSource, __LINE__);
        FreeTagged(points, kGlideSource, __LINE__);
        return nullptr;
    }
    VxMatrix m;
    vxIdentityMatrix(&m);
    vxRotateY(&m, yaw);
    const auto* from = static_cast<const PathPoint*>(source->points.get());
    for (int32_t i = 0; i < n; ++i) {
        vxTransformPoint(&m, &points[i].position, &from[i].position);
        points[i].length = from[i].length;
    }
    for (int32_t i = 0; i < n; ++i) {
        const int32_t a = i + 1 < n ? i : i - 1;
        const VxVector d = {points[a + 1].position.x - points[a].position.x,
                            points[a + 1].position.y - points[a].position.y,
                            points[a + 1].position.z - points[a].position.z};
        GlideAnglesFromDirection(d, &points[i].angleX, &points[i].angleY);
    }
    *record = *source;
    record->points = static_cast<const void*>(points);
    return record;
}

void GlideFreeCopy(PathRecord* record) {
    if (record == nullptr) return;
    FreeTagged(const_cast<void*>(record->points.get()), kGlideSource, __LINE__);
    FreeTagged(record, kGlideSource, __LINE__);
}

Task* CreateGlideSegment(const PathRecord* source, int32_t yaw) {
    PathRecord* copy = GlideCopyTurned(source, yaw);
    if (copy == nullptr) return nullptr;
    TaskCallback control = source->control != nullptr ? TaskCallback(source->control) : LandCalls.railPathInit;
    if (control == nullptr) control = &EmptyFunction;
    Task* task = CreatePathTask(control);
    auto* link = static_cast<BL1GlideLink*>(CallocTagged(1, sizeof(BL1GlideLink), kGlideSource, __LINE__));
    if (task == nullptr || link == nullptr) {
        if (task != nullptr) FreeTask(task);
        FreeTagged(link, kGlideSource, __LINE__);
        GlideFreeCopy(copy);
        return nullptr;
    }
    task->name = "BL1GlideSegment";
    task->velocityWork = reinterpret_cast<PlayerVelocityWork*>(link);
    PathWorkOf(task)->path = copy;
    task->destructor = &FreeBL1GlideSegment;
    if (PathRibbonDisplay != 0) task->display = &DrawPathRibbon;
    StartGlideAirCurrent(task, copy);
    return task;
}

// The next segment's last exec: the ring walk of this frame may reach it right
// after its predecessor went, so it is freed on the following frame.
void GlideSegmentEnding(Task* segment) { segment->exec = &FreeTask; }

}  // namespace

const PathRecord* const* BL1GlideSetPaths(BL1GlideSet set, int32_t* count) {
    GlideRecordSet& r = GlideRecords();
    const int32_t index = set == BL1GlideSet::BreathLeft ? 0 : set == BL1GlideSet::BreathRight ? 1 : 2;
    if (count != nullptr) *count = index == 2 ? kBL1RoeSegments : 1;
    return r.lists[index];
}

Task* CreateBL1GlidePath(const PathRecord* const* paths, int32_t count, int32_t yaw) {
    if (BL1GlideHead != nullptr || paths == nullptr || count <= 0) return nullptr;
    const bool breath = GlideIsBreathRecord(paths[0]);
    Task* head = nullptr;
    Task* last = nullptr;
    for (int32_t i = 0; i < count; ++i) {
        Task* segment = CreateGlideSegment(paths[i], yaw);
        if (segment == nullptr) continue;  // a short memory skips the segment
        if (head == nullptr) {
            head = segment;
            BL1GlideHead = segment;
            BL1GlidePathRecord = PathWorkOf(segment)->path;
        } else {
            GlideLinkOf(last)->next = segment;
        }
        last = segment;
    }
    if (head != nullptr && breath) {
        const PathRecord* copy = PathWorkOf(head)->path;
        VxVector at;
        GetPathPoint(copy, 3, &at);
        StartGlideCollider(head, at);
    }
    return head;
}

Task* CreateBL1GlideSetPath(BL1GlideSet set, int32_t yaw) {
    int32_t count = 0;
    const PathRecord* const* paths = BL1GlideSetPaths(set, &count);
    return CreateBL1GlidePath(paths, count, yaw);
}

void EndBL1GlidePath(Task* head) {
    if (head != nullptr) head->exec = &FreeTask;
}

void FreeBL1GlideSegment(Task* segment) {
    BL1GlideLink* link = GlideLinkOf(segment);
    Task* next = link != nullptr ? link->next : nullptr;
    if (segment == BL1GlideHead) {
        if (next != nullptr) {
            // The rest of the path goes from the next frame on, one segment a
            // frame.
            link->next = nullptr;
            BL1GlideHead = next;
            next->exec = &GlideSegmentEnding;
        } else {
            if (PlayerObjectWorks[0] != nullptr)
                PlayerObjectWorks[0]->flags = uint16_t(PlayerObjectWorks[0]->flags & ~kPlayerFlagAutoRun);
            BL1GlideHead = nullptr;
            BL1GlidePathRecord = nullptr;
        }
    } else {
        // A segment freed out of the chain's order (a pass that frees every
        // task): the chain links past it, so that no segment reaches it later.
        for (Task* t = BL1GlideHead; t != nullptr;) {
            BL1GlideLink* l = GlideLinkOf(t);
            if (l == nullptr) break;
            if (l->next == segment) {
                l->next = next;
                break;
            }
            t = l->next;
        }
    }
    PathWork* work = PathWorkOf(segment);
    if (work != nullptr && work->path != nullptr) {
        GlideFreeCopy(const_cast<PathRecord*>(work->path));
        work->path = nullptr;
    }
    if (segment->velocityWork != nullptr) FreeTaskWorkSlot(segment, &segment->velocityWork);
}

int32_t BL1PlayerOnGlidePath() {
    const ObjectWork* o = PlayerObjectWorks[0];
    const PlayerWork* w = PlayerWorks[0];
    if (o == nullptr || w == nullptr || BL1GlidePathRecord == nullptr) return 0;
    return (o->flags & kPlayerFlagAutoRun) != 0 && w->path == BL1GlidePathRecord ? 1 : 0;
}

const PathRecord* const* BL1StagePathList() {
    // The arena's paths are ridden with the player's rail callback.
    static PathControl controls[kPathListCapacity];
    for (PathControl& c : controls) c = PathControl::Rail;
    const char* name = Last1Finds().Name(Last1Data::PathList);
    const void* symbol = name != nullptr ? FindStageData(name) : nullptr;
    if (symbol == nullptr) {
        Last1Finds().SayMissing(Last1Data::PathList, " is missing: the arena has no stage paths\n");
        return nullptr;
    }
    return TakePathList(symbol, controls, kPathListCapacity);
}
