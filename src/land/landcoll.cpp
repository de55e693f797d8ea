// The land polygon cache and the land polygon tests: see landcoll.h.
#include "src/land/landcoll.h"

#include <cmath>
#include <initializer_list>

#include "platform/crt.h"
#include "port/byte_order.h"
#include "port/vx_angle.h"

namespace {

constexpr float kProbeReach = 220.0f;
constexpr int kMaxNodeDepth = 32;

LandPolygonCacheRecord gRecords[kLandCacheRecords];
LandPolygon gPolygons[kLandCachePolygons];
LandPolygonCacheRecord* gFreeRecords = nullptr;
int gFreeRecordCount = 0;
LandPolygon* gFreePolygons = nullptr;
int gFreePolygonCount = 0;
LandPolygonCacheRecord* gUsedHead = nullptr;
LandPolygon* gBucketHead[kLandZBuckets];
LandPolygon* gBucketTail[kLandZBuckets];

// The record being built.
LandPolygonCacheRecord* gBuilding = nullptr;
float gBucketBase = 0.0f;

// The z bucket of a centroid: 16-unit bands around the record's centre z,
// the outer ones clamped into the first and last bucket.
int ZBucket(float z, float base) {
    const int32_t offset = crt::FloatToInt(z - base);
    const int bucket = (offset == INT32_MIN ? -64 : (offset >> 4)) + 64;
    return bucket < 0 ? 0 : (bucket >= kLandZBuckets ? kLandZBuckets - 1 : bucket);
}

inline VxVector Sub(const VxVector& a, const VxVector& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline VxVector Add(const VxVector& a, const VxVector& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline VxVector Scale(const VxVector& a, float s) { return {a.x * s, a.y * s, a.z * s}; }
inline float Dot(const VxVector& a, const VxVector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline VxVector Cross(const VxVector& a, const VxVector& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline float LengthSq(const VxVector& a) { return Dot(a, a); }

inline VxVector TransformPoint(const VxMatrix& m, const VxVector& p) {
    return {m.m[0][0] * p.x + m.m[0][1] * p.y + m.m[0][2] * p.z + m.m[0][3],
            m.m[1][0] * p.x + m.m[1][1] * p.y + m.m[1][2] * p.z + m.m[1][3],
            m.m[2][0] * p.x + m.m[2][1] * p.y + m.m[2][2] * p.z + m.m[2][3]};
}
inline VxVector Rotate(const VxMatrix& m, const VxVector& p) {
    return {m.m[0][0] * p.x + m.m[0][1] * p.y + m.m[0][2] * p.z, m.m[1][0] * p.x + m.m[1][1] * p.y + m.m[1][2] * p.z,
            m.m[2][0] * p.x + m.m[2][1] * p.y + m.m[2][2] * p.z};
}
// The inverse of a rotation: its transpose.
inline VxVector RotateBack(const VxMatrix& m, const VxVector& p) {
    return {m.m[0][0] * p.x + m.m[1][0] * p.y + m.m[2][0] * p.z, m.m[0][1] * p.x + m.m[1][1] * p.y + m.m[2][1] * p.z,
            m.m[0][2] * p.x + m.m[1][2] * p.y + m.m[2][2] * p.z};
}

// Node matrix: translate, rotate Z, Y, X, scale, each applied after `m`.
void ApplyNode(VxMatrix* m, const VxObject* f) {
    vxTranslate(m, NodePos(f).x, NodePos(f).y, NodePos(f).z);
    vxRotateZ(m, NodeAng(f).z);
    vxRotateY(m, NodeAng(f).y);
    vxRotateX(m, NodeAng(f).x);
    vxScale(m, NodeScale(f).x, NodeScale(f).y, NodeScale(f).z);
}

uint32_t MaterialAttributes(const LandCollisionModel* model, int material) {
    if (model->materials == nullptr) return 0;
    const uint8_t* p = model->materials + size_t(material) * kLandMaterialSize + 0x10;
    return byte_order::ReadLe32(p);
}

// Runs fn(a, b, c, attributes) for every triangle of the model, vertices passed
// through vertexOf(index). Stops (returning false) when fn returns false.
template <class VertexFn, class TriangleFn>
bool ForEachTriangle(const LandCollisionModel* model, VertexFn vertexOf, TriangleFn fn) {
    if (model == nullptr || model->meshSets == nullptr || model->vertices == nullptr) return true;
    VxVector v[kLandStripMaxVertices];
    for (int s = 0; s < model->meshSetCount; ++s) {
        const LandMeshSet& set = model->meshSets[s];
        const int kind = set.kindMaterial >> 14;
        const uint32_t attributes = MaterialAttributes(model, set.kindMaterial & 0x3FFF);
        const uint16_t* p = set.indices;
        if (p == nullptr) continue;
        for (int prim = 0; prim < set.primitiveCount; ++prim) {
            int stored = kind == 0 ? 3 : 4;
            int flip = 0;
            if (kind >= 2) {
                stored = *p & 0x7FFF;
                flip = *p >> 15;
                ++p;
            }
            const int n = stored < kLandStripMaxVertices ? stored : kLandStripMaxVertices;
            for (int i = 0; i < n; ++i) v[i] = vertexOf(p[i]);
            p += stored;
            for (int k = 0; k + 2 < n; ++k) {
                const bool swap = ((k + flip) & 1) != 0;
                const VxVector& a = v[k];
                const VxVector& b = swap ? v[k + 2] : v[k + 1];
                const VxVector& c = swap ? v[k + 1] : v[k + 2];
                if (!fn(a, b, c, attributes)) return false;
            }
        }
    }
    return true;
}

LandPolygon* AllocPolygon() {
    if (gFreePolygonCount <= 1) return nullptr;
    LandPolygon* p = gFreePolygons;
    gFreePolygons = p->next;
    --gFreePolygonCount;
    return p;
}

// Adds one world triangle to the record being built.
bool AddPolygon(const VxVector& a, const VxVector& b, const VxVector& c, uint32_t attributes) {
    LandPolygon* poly = AllocPolygon();
    if (poly == nullptr) return false;
    poly->a = a;
    poly->b = b;
    poly->c = c;
    poly->attributes = attributes;
    poly->centroid = Scale(Add(Add(a, b), c), 0.33333f);
    float r = LengthSq(Sub(a, poly->centroid));
    const float rb = LengthSq(Sub(b, poly->centroid)), rc = LengthSq(Sub(c, poly->centroid));
    if (rb > r) r = rb;
    if (rc > r) r = rc;
    poly->radiusSq = r;
    const int bucket = ZBucket(poly->centroid.z, gBucketBase);
    poly->prev = nullptr;
    poly->next = gBucketHead[bucket];
    if (gBucketHead[bucket] != nullptr) gBucketHead[bucket]->prev = poly;
    else gBucketTail[bucket] = poly;
    gBucketHead[bucket] = poly;
    float extent = gBuilding->zExtent;
    for (float d : {std::fabs(b.z - a.z), std::fabs(c.z - b.z), std::fabs(a.z - c.z)})
        if (d > extent) extent = d;
    gBuilding->zExtent = extent;
    ++gBuilding->polygonCount;
    return true;
}

// Transforms one node's model by m. False when the polygon pool ran dry.
bool BuildLandPolygons(const LandCollisionModel* model, const VxMatrix& m) {
    return ForEachTriangle(
        model, [&](uint16_t i) { return TransformPoint(m, model->vertices[i]); },
        [](const VxVector& a, const VxVector& b, const VxVector& c, uint32_t attr) {
            return AddPolygon(a, b, c, attr);
        });
}

// Builds a node with its children; false when the polygon pool ran dry.
bool BuildLandEntryPolygons(const VxObject* node, const VxMatrix& parent, int depth) {
    if (depth >= kMaxNodeDepth) return true;
    const VxObject* f = node;
    VxMatrix m = parent;
    ApplyNode(&m, f);
    for (const VxObject* child = f->child; child != nullptr; child = child->sibling)
        if (!BuildLandEntryPolygons(child, m, depth + 1)) return false;
    return BuildLandPolygons(static_cast<const LandCollisionModel*>(f->model), m);
}

void ReleaseRecord(LandPolygonCacheRecord* r) {
    if (r->first != nullptr) {
        r->last->next = gFreePolygons;
        gFreePolygons = r->first;
        gFreePolygonCount += r->polygonCount;
    }
    *r->prevLink = r->next;
    if (r->next != nullptr) r->next->prevLink = r->prevLink;
    r->object = nullptr;
    r->first = r->last = nullptr;
    r->polygonCount = 0;
    r->next = gFreeRecords;
    gFreeRecords = r;
    ++gFreeRecordCount;
}

bool InNearList(const VxObject* object) {
    for (int i = 0; i < LandNearCount; ++i)
        if (LandNearList[i].object == object) return true;
    return false;
}

void BuildRecord(VxObject* object, uint32_t attributes) {
    LandPolygonCacheRecord* r = gFreeRecords;
    gFreeRecords = r->next;
    --gFreeRecordCount;
    r->next = gUsedHead;
    r->prevLink = &gUsedHead;
    if (gUsedHead != nullptr) gUsedHead->prevLink = &r->next;
    gUsedHead = r;
    for (int b = 0; b < kLandZBuckets; ++b) gBucketHead[b] = gBucketTail[b] = nullptr;
    const VxObject* f = object;
    VxMatrix m;
    vxIdentityMatrix(&m);
    ApplyNode(&m, f);
    const LandCollisionModel* model = LandModelOf(object);
    r->centre = model ? TransformPoint(m, model->centre) : NodePos(f);
    gBucketBase = r->centre.z;
    r->object = object;
    r->attributes = attributes;
    r->first = r->last = nullptr;
    r->firstHit = nullptr;
    r->hitCount = 0;
    r->zExtent = 0.0f;
    r->polygonCount = 0;
    gBuilding = r;
    VxMatrix identity;
    vxIdentityMatrix(&identity);
    BuildLandEntryPolygons(object, identity, 0);
    gBuilding = nullptr;
    LandPolygon* tail = nullptr;
    for (int b = 0; b < kLandZBuckets; ++b) {
        if (gBucketHead[b] == nullptr) continue;
        if (tail == nullptr) {
            r->first = gBucketHead[b];
        } else {
            tail->next = gBucketHead[b];
            gBucketHead[b]->prev = tail;
        }
        tail = gBucketTail[b];
    }
    if (tail != nullptr) tail->next = nullptr;
    r->last = tail;
}

// ---- Point tests ----

// Which coordinates a projection reads: the two in-plane axes and the solved one.
struct Axes {
    int u, w, s;
};
inline float Get(const VxVector& v, int axis) { return axis == 0 ? v.x : axis == 1 ? v.y : v.z; }

void SlopeHit(LandSurfaceHit* hit, const VxVector& n, float value, uint32_t attributes) {
    hit->found = 1;
    hit->attributes = attributes;
    hit->value = value;
    VxVector unit = n;
    const float len = std::sqrt(LengthSq(n));
    unit = len > 0.0f ? Scale(n, 1.0f / len) : VxVector{0.0f, 1.0f, 0.0f};
    hit->normal = unit;
    LandSlopeAngles(unit, &hit->angleX, &hit->angleZ);
}

// The projected point test: p inside (a, b, c) in the (u, w) plane, the plane
// not edge-on; the solved coordinate goes to `above` when at or beyond p, else
// to `below`.
void ProjectedTest(const VxVector& p, const VxVector& a, const VxVector& b, const VxVector& c, uint32_t attributes,
                   Axes ax, LandSurfaceHit* below, LandSurfaceHit* above) {
    const float pu = Get(p, ax.u), pw = Get(p, ax.w);
    const float au = Get(a, ax.u), aw = Get(a, ax.w), bu = Get(b, ax.u), bw = Get(b, ax.w);
    const float cu = Get(c, ax.u), cw = Get(c, ax.w);
    const float e1 = (pu - au) * (bw - aw) - (bu - au) * (pw - aw);
    const float e2 = (cw - bw) * (pu - bu) - (cu - bu) * (pw - bw);
    const float e3 = (pu - cu) * (aw - cw) - (pw - cw) * (au - cu);
    if (!(e1 * e2 >= 0.0f && e3 * e2 >= 0.0f && e1 * e3 >= 0.0f)) return;
    VxVector n;
    LandTriangleNormal(&a, &b, &c, &n);
    const float ns = Get(n, ax.s);
    if (ns * ns < 0.0001f) return;
    const float h = (Dot(n, a) - Get(n, ax.u) * pu - Get(n, ax.w) * pw) / ns;
    if (h >= Get(p, ax.s)) {
        if (!above->found || h < above->value) SlopeHit(above, n, h, attributes);
    } else {
        if (!below->found || h > below->value) SlopeHit(below, n, h, attributes);
    }
}

constexpr Axes kFloorAxes = {0, 2, 1};  // xz plane, solve y
constexpr Axes kDepthAxes = {0, 1, 2};  // xy plane, solve z
constexpr Axes kSideAxes = {1, 2, 0};   // yz plane, solve x

// The point of the triangle (a, b, c) nearest to p: inside the face, on an
// edge or at a vertex, by the region p projects into.
VxVector NearestTrianglePoint(const VxVector& p, const VxVector& a, const VxVector& b, const VxVector& c) {
    const VxVector ab = Sub(b, a), ac = Sub(c, a), ap = Sub(p, a);
    const float d1 = Dot(ab, ap), d2 = Dot(ac, ap);
    if (d1 <= 0.0f && d2 <= 0.0f) return a;
    const VxVector bp = Sub(p, b);
    const float d3 = Dot(ab, bp), d4 = Dot(ac, bp);
    if (d3 >= 0.0f && d4 <= d3) return b;
    const float vc = d1 * d4 - d3 * d2;
    if (vc <= 0.0f && d1 >= 0.0f && d3 <= 0.0f) return Add(a, Scale(ab, d1 / (d1 - d3)));
    const VxVector cp = Sub(p, c);
    const float d5 = Dot(ab, cp), d6 = Dot(ac, cp);
    if (d6 >= 0.0f && d5 <= d6) return c;
    const float vb = d5 * d2 - d1 * d6;
    if (vb <= 0.0f && d2 >= 0.0f && d6 <= 0.0f) return Add(a, Scale(ac, d2 / (d2 - d6)));
    const float va = d3 * d6 - d5 * d4;
    if (va <= 0.0f && d4 - d3 >= 0.0f && d5 - d6 >= 0.0f)
        return Add(b, Scale(Sub(c, b), (d4 - d3) / ((d4 - d3) + (d5 - d6))));
    const float sum = va + vb + vc;
    if (!(sum != 0.0f)) return a;  // degenerate: its first vertex stands for it
    return Add(a, Add(Scale(ab, vb / sum), Scale(ac, vc / sum)));
}

// Some part of the polygon lies within the probe reach of p, so a large floor
// answers wherever the point stands over it, however far its vertices lie.
// The bounding sphere rejects the far ones cheaply (a centre farther than
// sqrt(2 (reach^2 + r^2)) lies beyond reach + r); the nearest point of the
// triangle decides the rest.
inline bool WithinProbeReach(const LandPolygon& poly, const VxVector& p) {
    constexpr float kReachSq = kProbeReach * kProbeReach;
    if (LengthSq(Sub(poly.centroid, p)) > 2.0f * (kReachSq + poly.radiusSq)) return false;
    return LengthSq(Sub(NearestTrianglePoint(p, poly.a, poly.b, poly.c), p)) <= kReachSq;
}

// The frame rotation that carries the unit normal n onto +y.
void PolygonFrame(const VxVector& n, VxMatrix* r) {
    vxIdentityMatrix(r);
    const bool small = std::fabs(n.x) < 0.002f && std::fabs(n.z) < 0.002f;
    if (n.y > 0.99996f || (small && n.y > 0.0f)) return;
    if (n.y < -0.99996f || (small && n.y < 0.0f)) {
        vxRotateX(r, 0x8000);
        return;
    }
    vxRotateX(r, crt::FloatToInt(-std::acos(n.y) * kRadiansToAngleF));
    vxRotateY(r, crt::FloatToInt(std::atan2(n.x, n.z) * -kRadiansToAngleF));
}

// Inside test in the frame's xz plane (edge products >= 0), triangle (0, b, c).
inline float EdgeProduct(const VxVector& u, const VxVector& v, float px, float pz) {
    return (v.z - u.z) * (px - u.x) - (v.x - u.x) * (pz - u.z);
}
inline bool InsideFrameTriangle(const VxVector& b, const VxVector& c, float px, float pz) {
    const VxVector o = {0.0f, 0.0f, 0.0f};
    return EdgeProduct(o, b, px, pz) >= 0.0f && EdgeProduct(b, c, px, pz) >= 0.0f && EdgeProduct(c, o, px, pz) >= 0.0f;
}

}  // namespace

LandContact LandContacts[kLandContactMax];
LandContactTriangle LandContactTriangles[kLandContactMax];
int32_t LandContactCount = 0;
LandPolygon* LandHitList[kLandHitMax];
int32_t LandHitCount = 0;

void LandSlopeAngles(const VxVector& n, int32_t* angleX, int32_t* angleZ) {
    float s = n.z;
    if (s > 1.0f) s = 1.0f;
    if (s < -1.0f) s = -1.0f;
    *angleX = crt::FloatToInt(std::asin(s) * kRadiansToAngleF);
    *angleZ = crt::FloatToInt(-std::atan2(n.x, n.y) * kRadiansToAngleF);
}

// ---- Cache ----

void InitLandPolygonCache() {
    gFreeRecords = nullptr;
    for (int i = kLandCacheRecords - 1; i >= 0; --i) {
        gRecords[i] = {};
        gRecords[i].next = gFreeRecords;
        gFreeRecords = &gRecords[i];
    }
    gFreeRecordCount = kLandCacheRecords;
    gFreePolygons = nullptr;
    for (int i = kLandCachePolygons - 1; i >= 0; --i) {
        gPolygons[i].next = gFreePolygons;
        gPolygons[i].prev = nullptr;
        gFreePolygons = &gPolygons[i];
    }
    gFreePolygonCount = kLandCachePolygons;
    gUsedHead = nullptr;
    LandHitCount = 0;
}

LandPolygonCacheRecord* LandCacheUsedHead() { return gUsedHead; }
int LandCacheFreeRecords() { return gFreeRecordCount; }
int LandCacheFreePolygons() { return gFreePolygonCount; }

LandPolygonCacheRecord* FindLandCacheRecord(const VxObject* object) {
    for (LandPolygonCacheRecord* r = gUsedHead; r != nullptr; r = r->next)
        if (r->object == object) return r;
    return nullptr;
}

void LandForgetCachedObject(const VxObject* object) {
    if (LandPolygonCacheRecord* r = FindLandCacheRecord(object)) r->object = nullptr;
}

int UpdateLandPolygonCache() {
    if (gFreeRecordCount == 0 && gUsedHead == nullptr) InitLandPolygonCache();
    LandUpdateActiveLists();
    VxObject* build[kLandCacheRecords];
    uint32_t buildAttributes[kLandCacheRecords];
    int buildCount = 0;
    const int n = LandNearCount < kLandCacheRecords ? LandNearCount : kLandCacheRecords;
    bool full = false;
    for (int i = 0; i < n; ++i) {
        const LandNearEntry& e = LandNearList[i];
        if ((e.attributes & kLandMoving) == 0 && FindLandCacheRecord(e.object) != nullptr) continue;
        build[buildCount] = e.object;
        buildAttributes[buildCount] = e.attributes;
        if (++buildCount == kLandCacheRecords) {
            full = true;
            break;
        }
    }
    if (!full) {
        LandPolygonCacheRecord* r = gUsedHead;
        while (r != nullptr) {
            LandPolygonCacheRecord* next = r->next;
            bool stays = false;
            if (r->object != nullptr) {
                for (int i = 0; i < LandNearCount && !stays; ++i)
                    stays = LandNearList[i].object == r->object && (LandNearList[i].attributes & kLandMoving) == 0;
            }
            if (!stays) ReleaseRecord(r);
            r = next;
        }
    }
    for (int i = 0; i < buildCount; ++i) {
        if (gFreeRecordCount <= 1) break;
        if (build[i] == nullptr) continue;
        BuildRecord(build[i], buildAttributes[i]);
    }
    return 1;
}

int CollectNearbyLandPolygons(LandSphereQuery* q) {
    const float reach = std::sqrt(LengthSq(q->velocity)) + q->radius;
    LandCollectNear(q->centre.x, q->centre.y, q->centre.z, q->radius);
    LandHitCount = 0;
    const VxVector& c = q->centre;
    for (LandPolygonCacheRecord* r = gUsedHead; r != nullptr; r = r->next) {
        r->firstHit = nullptr;
        r->hitCount = 0;
        if (r->object == nullptr || r->first == nullptr || !InNearList(r->object)) continue;
        const float zlo = c.z - r->zExtent - reach, zhi = c.z + r->zExtent + reach;
        auto visit = [&](LandPolygon* p) {
            const VxVector d = Sub(p->centroid, c);
            const float bound = p->radiusSq + reach * reach;
            const float dx2 = d.x * d.x;
            if (dx2 > bound) return;
            const float dxy = dx2 + d.y * d.y;
            if (dxy > bound || dxy + d.z * d.z > bound) return;
            if (r->hitCount == 0) r->firstHit = &LandHitList[LandHitCount];
            LandHitList[LandHitCount++] = p;
            ++r->hitCount;
        };
        // The chain is ordered by bucket only (a bucket's polygons are in
        // no z order), so the window is walked by buckets: every polygon of
        // a bucket that overlaps [zlo, zhi] is tested.
        const int blo = ZBucket(zlo, r->centre.z), bhi = ZBucket(zhi, r->centre.z);
        LandPolygon* p;
        if (ZBucket(r->last->centroid.z, r->centre.z) <= bhi && ZBucket(r->first->centroid.z, r->centre.z) < blo) {
            for (p = r->last; p != nullptr && ZBucket(p->centroid.z, r->centre.z) >= blo; p = p->prev) {
                visit(p);
                if (LandHitCount >= kLandHitMax) return kLandHitMax;
            }
        } else {
            for (p = r->first; p != nullptr && ZBucket(p->centroid.z, r->centre.z) < blo; p = p->next) {}
            for (; p != nullptr && ZBucket(p->centroid.z, r->centre.z) <= bhi; p = p->next) {
                visit(p);
                if (LandHitCount >= kLandHitMax) return kLandHitMax;
            }
        }
    }
    return LandHitCount;
}

// ---- Tests ----

void LandTriangleNormal(const VxVector* a, const VxVector* b, const VxVector* c, VxVector* out) {
    *out = Cross(Sub(*b, *a), Sub(*c, *b));
}

int FindFloorAndCeilingInEntry(const VxObject* object, LandFloorQuery* q) {
    q->floor.found = 0;
    q->ceiling.found = 0;
    q->floor.value = q->point.y + kProbeReach;
    q->ceiling.value = q->point.y - kProbeReach;
    const LandPolygonCacheRecord* r = FindLandCacheRecord(object);
    if (r == nullptr || object == nullptr) return 0;
    for (const LandPolygon* p = r->first; p != nullptr; p = p->next) {
        if (!WithinProbeReach(*p, q->point)) continue;
        ProjectedTest(q->point, p->a, p->b, p->c, r->attributes, kFloorAxes, &q->floor, &q->ceiling);
    }
    return q->floor.found || q->ceiling.found;
}

int FindLandSurfacesAround(const VxObject* object, LandSurroundQuery* q) {
    const VxVector& p = q->point;
    const float sentinels[6] = {p.x + kProbeReach, p.x - kProbeReach, p.y + kProbeReach,
                                p.y - kProbeReach, p.z + kProbeReach, p.z - kProbeReach};
    for (int i = 0; i < 6; ++i) {
        q->hits[i].found = 0;
        q->hits[i].value = sentinels[i];
    }
    const LandPolygonCacheRecord* r = FindLandCacheRecord(object);
    if (r == nullptr || object == nullptr) return 0;
    for (const LandPolygon* poly = r->first; poly != nullptr; poly = poly->next) {
        if (!WithinProbeReach(*poly, p)) continue;
        ProjectedTest(p, poly->a, poly->b, poly->c, r->attributes, kDepthAxes, &q->hits[kLandMinusZ],
                      &q->hits[kLandPlusZ]);
        ProjectedTest(p, poly->a, poly->b, poly->c, r->attributes, kSideAxes, &q->hits[kLandMinusX],
                      &q->hits[kLandPlusX]);
        ProjectedTest(p, poly->a, poly->b, poly->c, r->attributes, kFloorAxes, &q->hits[kLandMinusY],
                      &q->hits[kLandPlusY]);
    }
    for (const LandSurfaceHit& h : q->hits)
        if (h.found) return 1;
    return 0;
}

int CollideSphereWithLandPolygons(const VxObject* object, LandSphereQuery* q, int vertexMode) {
    LandContactCount = 0;
    q->contactCount = 0;
    const LandPolygonCacheRecord* rec = FindLandCacheRecord(object);
    if (rec == nullptr || object == nullptr) return 0;
    const float r = q->radius;
    // A radius of 0 or less would never advance the sweep.
    if (!(r > 0.0f)) return 0;
    const VxVector& v = q->velocity;
    const float speed = std::sqrt(LengthSq(v));
    const float step = r * 0.5f;
    for (int h = 0; h < rec->hitCount && LandContactCount < kLandContactMax; ++h) {
        const LandPolygon* poly = rec->firstHit[h];
        const VxVector& a = poly->a;
        const VxVector zero = {0.0f, 0.0f, 0.0f};
        const VxVector ba = Sub(poly->b, a), ca = Sub(poly->c, a);
        VxVector n;
        LandTriangleNormal(&zero, &ba, &ca, &n);
        const float nlen = std::sqrt(LengthSq(n));
        n = nlen > 0.0f ? Scale(n, 1.0f / nlen) : VxVector{0.0f, 1.0f, 0.0f};
        VxMatrix R;
        PolygonFrame(n, &R);
        const VxVector b1 = Rotate(R, ba), c1 = Rotate(R, ca);
        const VxVector p = Rotate(R, Sub(q->centre, a));
        const VxVector w = Rotate(R, v);
        const float rs = ((poly->attributes & kLandDoubleSided) && p.y < 0.0f) ? -r : r;
        const float wlen = std::sqrt(LengthSq(w));
        const VxVector dir = wlen > 0.0f ? Scale(w, step / wlen) : zero;
        // Largest distance from the centroid to a vertex, for the vertex mode.
        const VxVector centroid = Scale(Add(b1, c1), 0.33333f);
        float spanSq = LengthSq(centroid);
        for (float d : {LengthSq(Sub(b1, centroid)), LengthSq(Sub(c1, centroid))})
            if (d > spanSq) spanSq = d;
        VxVector qpos = p;
        float t = 0.0f;
        bool contact = false;
        for (;;) {
            const bool last = !(speed > t);
            const VxVector at = last ? Add(p, w) : qpos;
            if (std::fabs(at.y) <= r) {
                if (vertexMode != 0) {
                    contact = LengthSq(at) < spanSq || LengthSq(Sub(at, b1)) < spanSq || LengthSq(Sub(at, c1)) < spanSq;
                } else {
                    contact = InsideFrameTriangle(b1, c1, at.x, at.z);
                }
            }
            if (contact || last) break;
            qpos = Add(qpos, dir);
            t += step;
        }
        if (!contact) continue;
        LandContact& k = LandContacts[LandContactCount];
        k.startDistance = p.y;
        k.endDistance = p.y + w.y;
        k.normal = n;
        k.orientedNormal = rs < 0.0f ? Scale(n, -1.0f) : n;
        const VxVector& o = k.orientedNormal;
        const bool smallXY = std::fabs(o.x) < 0.002f && std::fabs(o.y) < 0.002f;
        if (o.z > 0.99996f || (smallXY && o.z > 0.0f)) {
            k.angleX = 0x4000;
            k.angleZ = 0;
        } else if (o.z < -0.99996f || (smallXY && o.z < 0.0f)) {
            k.angleX = 0xC000;
            k.angleZ = 0;
        } else {
            LandSlopeAngles(o, &k.angleX, &k.angleZ);
        }
        k.contactPoint = Add(a, RotateBack(R, {p.x, 0.0f, p.z}));
        k.resolvedCentre = Add(a, RotateBack(R, {p.x, rs, p.z}));
        k.tangentialVelocity = RotateBack(R, {w.x, 0.0f, w.z});
        k.normalVelocity = RotateBack(R, {0.0f, w.y, 0.0f});
        LandContactTriangles[LandContactCount] = {poly->a, poly->b, poly->c};
        ++LandContactCount;
    }
    if (LandContactCount == 0) return 0;
    int chosen = 0;
    for (int i = 1; i < LandContactCount; ++i)
        if (LandContacts[i].endDistance < LandContacts[chosen].endDistance) chosen = i;
    const LandContact& c = LandContacts[chosen];
    q->contactCount = int16_t(LandContactCount);
    q->chosen = int16_t(chosen);
    q->angleX = c.angleX;
    q->angleZ = c.angleZ;
    q->normal = c.normal;
    q->orientedNormal = c.orientedNormal;
    q->tangentialVelocity = c.tangentialVelocity;
    q->normalVelocity = c.normalVelocity;
    if (LandContactCount == 1) {
        q->contactPoint = c.contactPoint;
        q->resolvedCentre = c.resolvedCentre;
    } else {
        VxVector cp = {0, 0, 0}, rc = {0, 0, 0};
        for (int i = 0; i < LandContactCount; ++i) {
            cp = Add(cp, LandContacts[i].contactPoint);
            rc = Add(rc, LandContacts[i].resolvedCentre);
        }
        const float inv = 1.0f / float(LandContactCount);
        q->contactPoint = Scale(cp, inv);
        q->resolvedCentre = Scale(rc, inv);
    }
    return 1;
}

int CastRayAtLand(LandRayQuery* q) {
    float D = q->maxDistance;
    if (!(D >= 0.01f && D <= 400.0f)) D = LandDefaultReach;
    q->maxDistance = D;
    q->found = 0;
    const float B = (D + kProbeReach) * (D + kProbeReach);
    const VxVector& o = q->origin;
    const VxVector& d = q->direction;
    LandCollectNear(o.x, o.y, o.z, D);
    for (int i = 0; i < LandNearCount; ++i) {
        const LandNearEntry& e = LandNearList[i];
        const LandPolygonCacheRecord* r = FindLandCacheRecord(e.object);
        if (r == nullptr || e.object == nullptr) continue;
        for (const LandPolygon* p = r->first; p != nullptr; p = p->next) {
            if (Dot(d, Sub(p->a, o)) < 0.0f && Dot(d, Sub(p->b, o)) < 0.0f && Dot(d, Sub(p->c, o)) < 0.0f) continue;
            VxVector n;
            LandTriangleNormal(&p->a, &p->b, &p->c, &n);
            if (!(p->attributes & kLandDoubleSided) && !(Dot(d, n) <= -0.01f)) continue;
            const float nlen = std::sqrt(LengthSq(n));
            if (!(nlen > 0.0f)) continue;
            n = Scale(n, 1.0f / nlen);
            const float planeDist = Dot(n, Sub(o, p->a));
            if (planeDist * planeDist > B) continue;
            VxMatrix R;
            PolygonFrame(n, &R);
            const VxVector o1 = Rotate(R, Sub(o, p->a));
            const VxVector d1 = Rotate(R, d);
            if (o1.y < 0.0f ? !(d1.y >= 0.01f) : !(d1.y <= -0.01f)) continue;
            const float x = o1.x - d1.x * o1.y / d1.y;
            const float z = o1.z - d1.z * o1.y / d1.y;
            if (!InsideFrameTriangle(Rotate(R, Sub(p->b, p->a)), Rotate(R, Sub(p->c, p->a)), x, z)) continue;
            const VxVector toHit = Sub(o1, {x, 0.0f, z});
            float dist = LengthSq(toHit);
            dist = dist < 0.025f ? 0.0f : std::sqrt(dist);
            if (dist > D || (q->found && !(dist < q->hitDistance))) continue;
            q->hitDistance = dist;
            q->hitPoint = Add(p->a, RotateBack(R, {x, 0.0f, z}));
            q->found = 1;
            q->attributes = e.attributes;
            LandSlopeAngles(n, &q->angleX, &q->angleZ);
            q->normal = n;
        }
    }
    return q->found ? 1 : 0;
}

int ProbeObjectFloorAndCeiling(LandFloorQuery* q, const VxObject* object) {
    q->floor.found = 0;
    q->ceiling.found = 0;
    if (object == nullptr) return 0;
    const VxObject* f = object;
    const LandCollisionModel* model = LandModelOf(object);
    VxMatrix m;
    vxIdentityMatrix(&m);
    if (!(f->flags & kVxNodeNoTranslate)) vxTranslate(&m, NodePos(f).x, NodePos(f).y, NodePos(f).z);
    if (!(f->flags & kVxNodeNoRotate)) {
        vxRotateZ(&m, NodeAng(f).z);
        vxRotateY(&m, NodeAng(f).y);
        vxRotateX(&m, NodeAng(f).x);
    }
    if (!(f->flags & kVxNodeNoScale)) vxScale(&m, NodeScale(f).x, NodeScale(f).y, NodeScale(f).z);
    const uint32_t mode = f->flags & 0x07;
    ForEachTriangle(
        model,
        [&](uint16_t i) {
            const VxVector& v = model->vertices[i];
            if (mode == 0x07) return v;
            if ((mode & 0x06) == 0x06) return Add(v, NodePos(f));
            return TransformPoint(m, v);
        },
        [&](const VxVector& a, const VxVector& b, const VxVector& c, uint32_t) {
            ProjectedTest(q->point, a, b, c, 0, kFloorAxes, &q->floor, &q->ceiling);
            return true;
        });
    return q->floor.found || q->ceiling.found;
}

float SegmentPointDistance(const VxVector* a, const VxVector* b, VxVector* nearest, const VxVector* p) {
    auto readZero = [](float sq) { return sq < 0.025f ? 0.0f : std::sqrt(sq); };
    if (Dot(Sub(*p, *a), Sub(*b, *a)) < 0.0f) {
        if (nearest) *nearest = *a;
        return readZero(LengthSq(Sub(*p, *a)));
    }
    if (Dot(Sub(*p, *b), Sub(*a, *b)) < 0.0f) {
        if (nearest) *nearest = *b;
        return readZero(LengthSq(Sub(*p, *b)));
    }
    const VxLine line = {*a, Sub(*b, *a)};
    return vxPointLineDistance(&line, nearest, p);
}
