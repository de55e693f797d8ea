#include "src/pomu/al_ground.h"

#include <cmath>
#include <cstdint>

#include "platform/crt.h"
#include "src/kernel/task.h"
#include "src/player/move_work.h"
#include "src/pomu/pomu_mode.h"
#include "src/pomu/pomu_work.h"
#include "src/pomu/stg_race/race_record.h"

namespace {

// The MoveWork flags the ground step clears before probing: 0x100, 0x200,
// on ground, against a wall, 0x1000 and facing the wall.
constexpr uint16_t kGroundKeptMoveFlags = 0xA0FF;
constexpr uint16_t kGroundHandlingOff = kMoveResting;
constexpr float kGroundWallBelow = 0.6f;  // a surface whose normal's y is lower is a wall

// The garden's water level: the three gardens have theirs; elsewhere the
// land probe's stands.
void GroundSetWaterLevel(MoveWork* move) {
    switch (AL_CurrentArea) {
        case kAreaNeutralGarden: move->waterHeight = -2.0f; break;
        case kAreaHeroGarden: move->waterHeight = -1.5f; break;
        case kAreaDarkGarden: move->waterHeight = -1.0f; break;
        default: break;
    }
}

VxVector GroundPoint(const AL_RaceEdgePoint& e) { return {e.x, e.y, e.z}; }
VxVector GroundSub(const VxVector& a, const VxVector& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
// The y component of a x b.
float GroundCrossY(const VxVector& a, const VxVector& b) { return a.z * b.x - a.x * b.z; }
VxVector GroundCross(const VxVector& a, const VxVector& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// p projected onto the line through a and b in the horizontal plane (x, z).
void GroundProjectOntoLine(const VxVector& a, const VxVector& b, const VxVector& p, float* x, float* z) {
    const float dx = b.x - a.x, dz = b.z - a.z;
    const float len2 = dx * dx + dz * dz;
    if (len2 == 0.0f) {
        *x = a.x;
        *z = a.z;
        return;
    }
    const float t = ((p.x - a.x) * dx + (p.z - a.z) * dz) / len2;
    *x = a.x + t * dx;
    *z = a.z + t * dz;
}

// The horizontal distance from p to the line through a and b.
float GroundLineDistance(const VxVector& a, const VxVector& b, const VxVector& p) {
    float x = 0.0f, z = 0.0f;
    GroundProjectOntoLine(a, b, p, &x, &z);
    const float dx = p.x - x, dz = p.z - z;
    return std::sqrt(dx * dx + dz * dz);
}

// An edge: outside when the side test says so; then the creature is put back
// onto the edge line when it collides with the course.
void GroundKeepInside(bool outside, const VxVector& a, const VxVector& b, VxVector* p, bool collide) {
    if (!outside) return;
    float x = 0.0f, z = 0.0f;
    GroundProjectOntoLine(a, b, *p, &x, &z);
    if (!collide) return;
    p->x = x;
    p->z = z;
}

// One ground triangle (a, b, c), wound like the course's first one: when the
// creature is over it and below its surface it is lifted onto it, its
// downward speed reversed and scaled by `bounce`.
void GroundLandOnTriangle(const VxVector& a, const VxVector& b, const VxVector& c, VxVector* p, MoveWork* move,
                          bool collide, float bounce) {
    if (GroundCrossY(GroundSub(a, *p), GroundSub(b, *p)) < 0.0f) return;
    if (GroundCrossY(GroundSub(b, *p), GroundSub(c, *p)) < 0.0f) return;
    const VxVector n = GroundCross(GroundSub(b, a), GroundSub(c, a));
    if (n.y == 0.0f) return;  // an upright triangle has no point below the creature
    const float gy = a.y - (n.x * (p->x - a.x) + n.z * (p->z - a.z)) / n.y;
    if (!collide || !(gy > p->y)) return;
    move->flags |= kMoveOnGround;
    if ((move->flags & kMoveBounce) == 0) {
        move->velocity.x *= move->groundFriction;
        move->velocity.z *= move->groundFriction;
    }
    move->flags &= uint16_t(~kMoveBounce);
    if (move->velocity.y < 0.0f) move->velocity.y *= bounce;
    p->y = gy;
    const float length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
    if (n.y / length < kGroundWallBelow) {
        move->flags &= uint16_t(~kMoveOnGround);
        move->flags |= kMoveTouchWall;
    }
}

}  // namespace

void AL_GroundStep(Task* task) {
    MoveWork* move = GetMoveWork(task);
    PomuWork* work = PomuWorkOf(task);
    if (move == nullptr || work == nullptr || (move->flags & kGroundHandlingOff) != 0) return;
    move->flags &= kGroundKeptMoveFlags;
    if (work->groundMode == kGroundLand) {
        MoveCheckLand(task);
    } else if (work->groundMode == kGroundRaceCourse) {
        if ((work->flags & kPomuFlagCourseLand) != 0) MoveCheckLand(task);
        AL_RaceCourseGround(task);
    }
    GroundSetWaterLevel(move);
}

void AL_ObjectGroundStep(Task* task) {
    MoveWork* move = GetMoveWork(task);
    if (move == nullptr || task->objectWork == nullptr || (move->flags & kGroundHandlingOff) != 0) return;
    move->flags &= kGroundKeptMoveFlags;
    task->objectWork->flags &= uint16_t(~1u);
    move->ownerFlags = 0;
    MoveQueryLand(task);
    MoveLandOnGround(task);
    MoveWallCollision(task);
    GroundSetWaterLevel(move);
}

int32_t AL_RaceCourseGround(Task* task) {
    PomuWork* work = PomuWorkOf(task);
    MoveWork* move = GetMoveWork(task);
    const AL_RaceCourseEdgeLists& course = AL_RaceCourseEdges;
    const int32_t n = course.count;
    if (work == nullptr || move == nullptr || course.left == nullptr || course.right == nullptr || n < 2) return 0;
    const AL_RaceEdgePoint* L = course.left;
    const AL_RaceEdgePoint* R = course.right;
    VxVector* p = &work->object.pos;
    const bool collide = (work->flags & kPomuFlagCourseCollide) != 0;

    // The search starts one segment back; segment k needs cross line k + 1.
    const int32_t old = int16_t(crt::FloatToInt(work->courseProgress));
    int32_t k = old > 0 ? old - 1 : 0;
    for (;; ++k) {
        if (k + 1 >= n) return 0;
        const VxVector l1 = GroundPoint(L[k + 1]);
        const VxVector u = GroundSub(GroundPoint(R[k + 1]), l1);
        const VxVector v = GroundSub(*p, l1);
        if (GroundCrossY(v, u) > 0.0f) break;
    }
    const VxVector l0 = GroundPoint(L[k]), l1 = GroundPoint(L[k + 1]);
    const VxVector r0 = GroundPoint(R[k]), r1 = GroundPoint(R[k + 1]);

    // Outside the left edge: on the other side of it from the course.
    GroundKeepInside(GroundCrossY(GroundSub(*p, l0), GroundSub(l1, l0)) < 0.0f, l0, l1, p, collide);
    GroundLandOnTriangle(l0, r1, l1, p, move, collide, -0.5f);
    GroundKeepInside(GroundCrossY(GroundSub(*p, r0), GroundSub(r1, r0)) > 0.0f, r0, r1, p, collide);
    // The second triangle, wound as the first (the diagonal and cross line k).
    GroundLandOnTriangle(r1, l0, r0, p, move, collide, -0.1f);

    if (k != old) work->flags |= kPomuFlagSegmentChanged;
    else work->flags &= ~kPomuFlagSegmentChanged;

    const float d0 = GroundLineDistance(l0, r0, *p);
    const float d1 = GroundLineDistance(l1, r1, *p);
    float f = d0 + d1 > 0.0f ? d0 / (d0 + d1) : 0.0f;
    if (f < 0.0f) f = 0.0f;
    if (f > 1.0f) f = 1.0f;
    work->courseProgress = float(k) + f;

    if ((work->flags & kPomuFlagCourseSteer) != 0) {
        int32_t j = (work->flags & kPomuFlagCourseNearLine) != 0 ? k + 1 : k + 2;
        if (j > n - 1) j = n - 1;
        const float w = work->lane;
        move->target = {(1.0f - w) * L[j].x + w * R[j].x, (1.0f - w) * L[j].y + w * R[j].y,
                        (1.0f - w) * L[j].z + w * R[j].z};
    }
    return 1;
}

int32_t AL_RaceNearestSegment(const VxVector* point) {
    const AL_RaceCourseEdgeLists& course = AL_RaceCourseEdges;
    if (point == nullptr || course.left == nullptr || course.right == nullptr || course.count < 2) return -1;
    float best = 1000000.0f;
    int32_t result = -1;
    for (int32_t i = 0; i <= course.count - 2; ++i) {
        const VxVector m{(course.left[i].x + course.right[i].x) * 0.5f, (course.left[i].y + course.right[i].y) * 0.5f,
                         (course.left[i].z + course.right[i].z) * 0.5f};
        const float d = vxDistance(point, &m);
        if (d < best) {
            best = d;
            result = i;
        }
    }
    return result;
}
