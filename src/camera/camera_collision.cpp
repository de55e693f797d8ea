// Camera collision: the collision volumes of the area table push the eye out,
// then a sphere swept from last frame's eye to the new one stops in front of
// the land polygons. Also the camera's ray test against land and the inside
// test of a point on a segment and a triangle.
#include <cmath>
#include <utility>

#include "port/vx_angle.h"
#include "src/camera/camera.h"
#include "src/camera/camera_internal.h"

using namespace camera_detail;

CameraCollisionEntry* CameraCollisionBuffer = nullptr;
int32_t CameraCollisionCount = 0;

namespace {

constexpr float kSweepLimitSq = 90000.0f;  // movements over 300 are not swept
constexpr float kGatherRadius = 10.0f;

uint32_t g_entryAttributes[kCameraCollisionUse];

// Buffers the contacts of the land near the movement; with `facing` the ones
// whose plane the sphere starts behind are left out.
void Gather(CameraCollisionQuery* q, int vertexMode, bool facing) {
    CameraCollisionCount = 0;
    if (CameraCollisionBuffer == nullptr) return;
    LandSphereQuery s{};
    s.radius = kGatherRadius;
    s.centre = q->from;
    s.velocity = q->movement;
    CollectNearbyLandPolygons(&s);
    for (int i = 0; i < LandNearCount; ++i) {
        const LandNearEntry& e = LandNearList[i];
        if (e.object == nullptr || (e.attributes & q->ignoreMask) != 0) continue;
        s.centre = q->from;
        s.velocity = q->movement;
        if (!CollideSphereWithLandPolygons(e.object, &s, vertexMode)) continue;
        for (int c = 0; c < LandContactCount; ++c) {
            if (facing && LandContacts[c].startDistance < 0.0f) continue;
            CameraCollisionEntry& entry = CameraCollisionBuffer[CameraCollisionCount];
            entry.contact = LandContacts[c];
            entry.a = LandContactTriangles[c].a;
            entry.b = LandContactTriangles[c].b;
            entry.c = LandContactTriangles[c].c;
            g_entryAttributes[CameraCollisionCount] = e.attributes;
            if (++CameraCollisionCount >= kCameraCollisionUse) return;
        }
    }
}

bool Begin(CameraCollisionQuery* q) {
    q->result = q->to;
    CameraCollisionCount = 0;
    q->movement = Sub(q->to, q->from);
    q->lastPolygon = -1;
    return Dot(q->movement, q->movement) <= kSweepLimitSq;
}

int32_t Sweep(CameraCollisionQuery* q, bool facing) {
    if (!Begin(q)) return 0;
    Gather(q, 1, facing);
    const float radius = q->radius;
    VxVector to = q->to;
    int32_t steps = 0;
    for (int i = 0; i < 3; ++i) {
        const VxVector seg = Sub(to, q->from);
        const float len = Length(seg);
        const VxVector dir = len > 0.0f ? Scale(seg, 1.0f / len) : VxVector{0.0f, 0.0f, 0.0f};
        const VxVector extended[2] = {q->from, Add(to, Scale(dir, radius))};
        int32_t best = -1;
        float bestDist = 0.0f;
        for (int32_t j = 0; j < CameraCollisionCount; ++j) {
            if (j == q->lastPolygon) continue;
            const CameraCollisionEntry& e = CameraCollisionBuffer[j];
            const VxVector tri[3] = {e.a, e.b, e.c};
            const VxPlane plane{e.a, e.contact.normal};
            bool candidate = false;
            float dist = 0.0f;
            if (len > 0.0f) {
                const VxLine line{q->from, dir};
                VxVector at;
                if (vxLinePlaneIntersection(&at, &line, &plane) == 0.0f && CameraPointInTriangle(extended, tri, &at)) {
                    candidate = true;
                    dist = Length(Sub(at, q->from));
                }
            }
            if (!candidate) {
                const float d = Dot(Sub(to, e.a), e.contact.normal);
                if (std::fabs(d) < radius) {
                    const VxVector foot = Sub(to, Scale(e.contact.normal, d));
                    const VxVector twice[2] = {to, Add(to, Scale(Sub(foot, to), 2.0f))};
                    if (CameraPointInTriangle(twice, tri, &foot)) {
                        candidate = true;
                        dist = Length(Sub(foot, q->from));
                    }
                }
            }
            if (candidate && (best < 0 || dist < bestDist)) {
                best = j;
                bestDist = dist;
            }
        }
        if (best < 0) {
            q->lastPolygon = -1;
            return steps;
        }
        const CameraCollisionEntry& e = CameraCollisionBuffer[best];
        const VxVector& n = e.contact.normal;
        const VxVector moved = Add(e.a, Scale(n, radius));
        to = Sub(to, Scale(n, Dot(Sub(to, moved), n)));
        q->result = to;
        q->slides[i] = {n, e.contact.angleX, e.contact.angleZ};
        q->lastPolygon = best;
        ++steps;
    }
    return steps;
}

// The box frame of an area: rotations about z, x and y by its angles.
void AreaRotation(const CameraAreaEntry* area, VxMatrix* m) {
    vxIdentityMatrix(m);
    vxRotateZ(m, area->angleZ);
    vxRotateX(m, area->angleX);
    vxRotateY(m, area->angleY);
}

bool InsideVolume(const CameraAreaEntry* area, const VxVector& p) {
    if (area->shape == kCameraShapeSphere) {
        const VxVector d = Sub(p, area->centre);
        return Dot(d, d) < area->halfDepth;
    }
    if (area->shape == kCameraShapeBox) {
        VxVector local;
        CameraAreaToLocal(area, &p, &local);
        return std::fabs(local.x) <= area->halfWidth && std::fabs(local.y) <= area->halfHeight &&
               std::fabs(local.z) <= area->halfDepth;
    }
    return false;
}

void PushOutOfVolume(const CameraAreaEntry* area, VxVector* eye) {
    if (area->shape == kCameraShapeSphere) {
        const VxVector d = Sub(*eye, area->centre);
        const float len = Length(d);
        if (Dot(d, d) < area->halfDepth && len > 0.0f) *eye = Add(area->centre, Scale(d, area->halfWidth / len));
        return;
    }
    if (area->shape != kCameraShapeBox) return;
    VxVector l;
    CameraAreaToLocal(area, eye, &l);
    const float hw = area->halfWidth, hh = area->halfHeight, hd = area->halfDepth;
    if (!(std::fabs(l.x) <= hw && std::fabs(l.y) <= hh && std::fabs(l.z) <= hd)) return;
    const float px = hw - std::fabs(l.x), py = hh - std::fabs(l.y), pz = hd - std::fabs(l.z);
    auto face = [](float& c, float half) { c = c > 0.0f ? half : -half; };
    if (pz < px && pz < py) face(l.z, hd);
    else if (px > py) face(l.y, hh);
    else face(l.x, hw);
    CameraAreaToWorld(area, &l, eye);
}

// A COLLI_LR volume holding the eye while the player swings the camera: the
// eye slides along the line of sight to the volume's surface.
void SlideOutAlongSight(const CameraAreaEntry* area, const VxVector& target, VxVector* eye) {
    if (!InsideVolume(area, *eye)) return;
    if (area->shape == kCameraShapeSphere) {
        const VxVector d = Sub(*eye, target);
        const float len = Length(d);
        if (len <= 0.0f) return;
        const VxVector u = Scale(d, 1.0f / len);
        // |eye + u s - c| = r: s^2 + 2 b s + (|e - c|^2 - r^2) = 0.
        const VxVector ec = Sub(*eye, area->centre);
        const float b = Dot(u, ec), c = Dot(ec, ec) - area->halfDepth;
        const float disc = b * b - c;
        if (disc < 0.0f) return;
        const float root = std::sqrt(disc);
        const float forward = -b + root, backward = -b - root;
        const float s = std::fabs(forward) <= std::fabs(backward) ? forward : backward;
        *eye = Add(*eye, Scale(u, s));
        return;
    }
    VxVector lt, le;
    CameraAreaToLocal(area, &target, &lt);
    CameraAreaToLocal(area, eye, &le);
    const float half[3] = {area->halfWidth, area->halfHeight, area->halfDepth};
    const float t0[3] = {lt.x, lt.y, lt.z}, e0[3] = {le.x, le.y, le.z};
    bool found = false;
    float bestGap = 0.0f;
    VxVector best{};
    for (int axis = 0; axis < 3; ++axis) {
        const float span = e0[axis] - t0[axis];
        if (span == 0.0f) continue;
        const float plane = e0[axis] >= 0.0f ? half[axis] : -half[axis];
        const float s = (plane - t0[axis]) / span;
        const float p[3] = {t0[0] + (e0[0] - t0[0]) * s, t0[1] + (e0[1] - t0[1]) * s, t0[2] + (e0[2] - t0[2]) * s};
        bool within = true;
        for (int o = 0; o < 3; ++o)
            if (o != axis && std::fabs(p[o]) > half[o]) within = false;
        if (!within) continue;
        const float gap = std::fabs(1.0f - s);
        if (!found || gap < bestGap) {
            found = true;
            bestGap = gap;
            best = {p[0], p[1], p[2]};
        }
    }
    if (found) CameraAreaToWorld(area, &best, eye);
}

}  // namespace

void CameraAreaToLocal(const CameraAreaEntry* area, const VxVector* world, VxVector* local) {
    VxMatrix m, t;
    AreaRotation(area, &m);
    vxTransposeRotationTo(&t, &m);
    const VxVector d = Sub(*world, area->centre);
    vxTransformVector(&d, local, &t);
}

void CameraAreaToWorld(const CameraAreaEntry* area, const VxVector* local, VxVector* world) {
    VxMatrix m;
    AreaRotation(area, &m);
    VxVector d;
    vxTransformVector(local, &d, &m);
    *world = Add(area->centre, d);
}

bool CameraPointInBox(const CameraAreaEntry* area, const VxVector* p, VxVector* local) {
    VxVector l;
    CameraAreaToLocal(area, p, &l);
    if (local != nullptr) *local = l;
    return std::fabs(l.x) <= area->halfWidth && std::fabs(l.y) <= area->halfHeight && std::fabs(l.z) <= area->halfDepth;
}

int32_t CameraPointInTriangle(const VxVector segment[2], const VxVector triangle[3], const VxVector* point) {
    const VxVector mid = Scale(Add(segment[0], segment[1]), 0.5f);
    const float half = Length(Sub(segment[1], segment[0])) * 0.5f;
    if (Length(Sub(*point, mid)) > half) return 0;
    const VxVector& a = triangle[0];
    const VxVector& b = triangle[1];
    const VxVector& c = triangle[2];
    auto agree = [](float p, float q, float r) {
        return std::fabs(p - q) <= 0.2f && std::fabs(q - r) <= 0.2f && std::fabs(p - r) <= 0.2f;
    };
    // The two coordinates of the plane used: 0 x, 1 y, 2 z.
    int u = 0, v = 1;
    if (agree(a.x, b.x, c.x)) {
        u = 2, v = 1;
    } else if (agree(a.y, b.y, c.y)) {
        u = 0, v = 2;
    } else if (agree(a.z, b.z, c.z)) {
        u = 0, v = 1;
    } else {
        // Across the largest component of the normal.
        VxVector n;
        TriangleNormal(&a, &b, &c, &n);
        const float ax = std::fabs(n.x), ay = std::fabs(n.y), az = std::fabs(n.z);
        if (ax >= ay && ax >= az) u = 2, v = 1;
        else if (ay >= az) u = 0, v = 2;
        else u = 0, v = 1;
    }
    auto coord = [](const VxVector& p, int i) { return i == 0 ? p.x : (i == 1 ? p.y : p.z); };
    float pu[3] = {coord(a, u), coord(b, u), coord(c, u)};
    float pv[3] = {coord(a, v), coord(b, v), coord(c, v)};
    // Order the vertices by the first coordinate.
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2 - i; ++j)
            if (pu[j] > pu[j + 1]) {
                std::swap(pu[j], pu[j + 1]);
                std::swap(pv[j], pv[j + 1]);
            }
    const float x = coord(*point, u), y = coord(*point, v);
    if (x < pu[0] || x >= pu[2]) return 0;
    auto on = [&](int i, int j) { return pv[i] + (pv[j] - pv[i]) * (x - pu[i]) / (pu[j] - pu[i]); };
    const float longEdge = on(0, 2);
    const float shortEdge = x < pu[1] ? on(0, 1) : on(1, 2);
    const float lo = std::fmin(longEdge, shortEdge), hi = std::fmax(longEdge, shortEdge);
    return (y >= lo && y < hi) ? 1 : 0;
}

int32_t CameraSweepSphere(CameraCollisionQuery* query) { return Sweep(query, true); }
int32_t CameraProbeSphere(CameraCollisionQuery* query) { return Sweep(query, false); }

int32_t CameraRayTestLand(CameraCollisionQuery* q) {
    if (!Begin(q)) return 0;
    Gather(q, 0, true);
    const VxVector seg[2] = {q->from, q->to};
    const float len = Length(q->movement);
    if (len <= 0.0f) return 0;
    const VxLine line{q->from, Scale(q->movement, 1.0f / len)};
    float nearest = 10000.0f;
    int32_t hit = 0;
    for (int32_t j = 0; j < CameraCollisionCount; ++j) {
        const CameraCollisionEntry& e = CameraCollisionBuffer[j];
        const VxPlane plane{e.a, e.contact.normal};
        VxVector at;
        if (vxLinePlaneIntersection(&at, &line, &plane) != 0.0f) continue;
        const VxVector tri[3] = {e.a, e.b, e.c};
        if (!CameraPointInTriangle(seg, tri, &at)) continue;
        const float d = Length(Sub(at, q->from));
        if (d >= nearest) continue;
        nearest = d;
        hit = 1;
        q->result = at;
        q->hitNormal = e.contact.normal;
        q->hitAngleX = e.contact.angleX;
        q->hitAngleZ = e.contact.angleZ;
        q->hitAttributes = g_entryAttributes[j];
    }
    return hit;
}

void CameraCollide() {
    const int32_t n = CameraCurrent;
    if (n < 0 || n >= kCameraCount) return;
    CameraBlock& b = CameraBlocks[n];
    CameraWork& w = CameraWorkRecord;
    CameraColliLR[n] = 0;
    const int32_t segments[2] = {0, n + 1};
    for (int32_t s : segments) {
        if (s > 2) continue;
        int32_t count = 0;
        CameraAreaEntry* areas = CameraAreaSegment(s, &count);
        for (int32_t i = 0; i < count; ++i) {
            const CameraAreaEntry* area = &areas[i];
            if (area->kind == kCameraModeCollision) {
                PushOutOfVolume(area, &w.eye);
            } else if (area->kind == kCameraModeColliLR && InsideVolume(area, w.target)) {
                CameraColliLR[n] = 1;
                if (b.lookAroundActive == 0 && (PlayerControl(n).held & 0x30000u) != 0 && b.playerStill != 0)
                    SlideOutAlongSight(area, w.target, &w.eye);
            }
        }
    }
    CameraCollisionQuery& q = b.query;
    q.from = b.state.eye;
    q.to = w.eye;
    q.ignoreMask = 0x802002;
    q.radius = 3.0f;
    const int32_t steps = CameraSweepSphere(&q);
    w.resolveKind = 0;
    if (steps > 0) w.eye = q.result;
}
