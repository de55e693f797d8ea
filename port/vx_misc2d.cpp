#include "port/vx_misc2d.h"

#include <cmath>
#include <cstring>

#include "port/render/frame_end.h"
#include "port/render/render_device.h"
#include "port/render/shader_set.h"
#include "port/render/vertex_stream.h"
#include "port/vx_angle.h"
#include "port/vx_screen2d.h"
#include "port/vx_state.h"
#include "port/vx_swap.h"
#include "port/vx_texlist.h"

uint32_t vxScreenRectColor = 0xFFFFFFFFu;
VxPaletteBindingCache vxPaletteBindingCache = {-1, -1, {0, 0, 0}};
VxMatrix vxGardenSavedMatrix = {};

// ---------------------------------------------------------------- screen rectangles

void vxBeginScreenRect(int32_t textured) {
    // Screen space: a vertex (k x, k (H - y), k) with k = -1 / depth lands on
    // (x, y) of the viewport, x growing right and y growing down.
    float vp[6];
    vxGetViewport(vp);
    const float w = vp[2] > 0.0f ? vp[2] : 640.0f, h = vp[3] > 0.0f ? vp[3] : 480.0f;
    VxMatrix4x4 p{};
    p.m[0][0] = -2.0f / w;
    p.m[0][2] = 1.0f;
    p.m[1][1] = -2.0f / h;
    p.m[1][2] = 1.0f;
    p.m[2][2] = -0.5f;
    p.m[3][2] = -1.0f;
    vxLoadProjectionMatrix(&p);
    VxMatrix identity;
    vxIdentityMatrix(&identity);
    vxLoadPosMatrix(&identity, 0);
    vxport::SetTexCoordSource(0, 0);
    vxSetTexCoordGen(4, 0, kVxIdentityMatrixId);
    if (textured) vxPrepareTexturedDraw();
    else vxPrepareColoredDraw();
    vxSetShaderMode(0);
}

void vxDrawScreenRect(const VxScreenRect* rect, float depth) {
    if (!rect || depth == 0.0f) return;
    float vp[6];
    vxGetViewport(vp);
    const float h = vp[3] > 0.0f ? vp[3] : 480.0f;
    const float k = -1.0f / depth;
    const uint32_t c = (vxScreenRectColor >> 8) | (vxScreenRectColor << 24);
    struct Out {
        float x, y, z;
        uint32_t color;
        float u, v;
    } const v[4] = {
        {k * rect->left, k * (h - rect->top), k, c, rect->uLeft, rect->vTop},
        {k * rect->left, k * (h - rect->bottom), k, c, rect->uLeft, rect->vBottom},
        {k * rect->right, k * (h - rect->top), k, c, rect->uRight, rect->vTop},
        {k * rect->right, k * (h - rect->bottom), k, c, rect->uRight, rect->vBottom},
    };
    if (CurrentVertexDeclaration == StandardVertexDeclarations[2]) {
        struct Colored {
            float x, y, z;
            uint32_t color;
        } cv[4];
        for (int i = 0; i < 4; ++i) cv[i] = {v[i].x, v[i].y, v[i].z, v[i].color};
        vxWritePrimitive(kVxPrimStrip, cv, 4, static_cast<int32_t>(sizeof(Colored)));
    } else {
        vxWritePrimitive(kVxPrimStrip, v, 4, static_cast<int32_t>(sizeof(Out)));
    }
}

// ---------------------------------------------------------------- palette chunks

int32_t vxLoadPaletteChunk(VxPaletteRecord* palette, void* chunk, size_t chunkBytes, size_t capacity) {
    if (!palette || !chunk || chunkBytes < 16) return -1;
    auto* bytes = static_cast<uint8_t*>(chunk);
    if (std::memcmp(bytes, "GVPL", 4) != 0) return -1;
    uint32_t size = 0;
    std::memcpy(&size, bytes + 4, 4);
    // The entries run from byte 16 for size - 8 bytes; both must lie in the chunk.
    if (size < 8 || static_cast<uint64_t>(size) + 8 > chunkBytes) return -1;
    const size_t entryBytes = size - 8;
    if (entryBytes > capacity || (entryBytes > 0 && !palette->entries)) return -1;
    if (entryBytes) std::memcpy(palette->entries, bytes + 16, entryBytes);
    for (int i = 0; i < 4; ++i) {
        uint8_t* field = bytes + 8 + 2 * i;
        if (!vxWasSwapped(field)) {
            uint16_t v;
            std::memcpy(&v, field, 2);
            v = vxSwap16(v);
            std::memcpy(field, &v, 2);
        }
    }
    std::memcpy(&palette->format, bytes + 8, 2);
    std::memcpy(palette->fields, bytes + 10, 6);
    vxPaletteBindingCache = {-1, -1, {0, 0, 0}};
    return 1;
}

// ---------------------------------------------------------------- matrices

void vxSubtractFromSavedMatrix(const VxMatrix* matrix) {
    const VxMatrix* m = matrix ? matrix : vxCurrentMatrix();
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c) vxGardenSavedMatrix.m[r][c] -= m->m[r][c];
}

void vxClearTranslation(VxMatrix* matrix) {
    VxMatrix* m = matrix ? matrix : vxCurrentMatrix();
    m->m[0][3] = m->m[1][3] = m->m[2][3] = 0.0f;
}

void vxRotateYXZ(int32_t y, int32_t x, int32_t z) {
    if (y) vxRotateY(vxCurrentMatrix(), y);
    if (x) vxRotateX(vxCurrentMatrix(), x);
    if (z) vxRotateZ(vxCurrentMatrix(), z);
}

void vxMirrorAcrossPlane(const VxPlane* plane) {
    if (!plane) return;
    VxVector n = plane->normal;
    vxNormalize(&n);
    // Yaw about Y and pitch about X that turn +z onto the normal.
    const double yaw = std::atan2(static_cast<double>(n.x), static_cast<double>(n.z));
    const double horizontal = std::sqrt(static_cast<double>(n.x) * n.x + static_cast<double>(n.z) * n.z);
    const double pitch = std::atan2(-static_cast<double>(n.y), horizontal);
    const int32_t yawAngle = static_cast<int32_t>(yaw * kVxRadianToAngle);
    const int32_t pitchAngle = static_cast<int32_t>(pitch * kVxRadianToAngle);
    VxMatrix* m = vxCurrentMatrix();
    vxTranslate(m, plane->point.x, plane->point.y, plane->point.z);
    vxRotateY(m, yawAngle);
    vxRotateX(m, pitchAngle);
    vxScale(m, 1.0f, 1.0f, -1.0f);
    vxRotateX(m, -pitchAngle);
    vxRotateY(m, -yawAngle);
    vxTranslate(m, -plane->point.x, -plane->point.y, -plane->point.z);
}

namespace {

float AbsCosine(const VxVector& a, const VxVector& b) {
    const float la = vxVectorLength(&a), lb = vxVectorLength(&b);
    if (la == 0.0f || lb == 0.0f) return 0.0f;
    return std::fabs(vxDotProduct(&a, &b) / (la * lb));
}

}  // namespace

int32_t vxArePlanesParallel(const VxPlane* a, const VxPlane* b) {
    return a && b && AbsCosine(a->normal, b->normal) > 0.975f ? 1 : 0;
}

int32_t vxIsLineParallelToPlane(const VxLine* line, const VxPlane* plane) {
    return line && plane && AbsCosine(line->dir, plane->normal) < 0.025f ? 1 : 0;
}

// ---------------------------------------------------------------- capsule and box

namespace {

struct V3 {
    double x, y, z;
};
V3 Sub(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
V3 Add(V3 a, V3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
V3 Mul(V3 a, double k) { return {a.x * k, a.y * k, a.z * k}; }
double Dot(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
V3 Cross(V3 a, V3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
double Len2(V3 a) { return Dot(a, a); }
V3 Of(const VxVector& v) { return {v.x, v.y, v.z}; }

const int kFaces[6][4] = {{0, 1, 2, 3}, {4, 7, 6, 5}, {0, 3, 7, 4}, {2, 1, 5, 6}, {0, 4, 5, 1}, {3, 2, 6, 7}};

// Squared distance between segments p0-p1 and q0-q1.
double SegmentSegment2(V3 p0, V3 p1, V3 q0, V3 q1) {
    const V3 d1 = Sub(p1, p0), d2 = Sub(q1, q0), r = Sub(p0, q0);
    const double a = Len2(d1), e = Len2(d2), f = Dot(d2, r);
    double s = 0.0, t = 0.0;
    auto clamp01 = [](double v) { return v < 0.0 ? 0.0 : (v > 1.0 ? 1.0 : v); };
    if (a <= 1e-12 && e <= 1e-12) return Len2(r);
    if (a <= 1e-12) {
        t = clamp01(f / e);
    } else {
        const double c = Dot(d1, r);
        if (e <= 1e-12) {
            s = clamp01(-c / a);
        } else {
            const double b = Dot(d1, d2), denom = a * e - b * b;
            s = denom > 1e-12 ? clamp01((b * f - c * e) / denom) : 0.0;
            t = (b * s + f) / e;
            if (t < 0.0) {
                t = 0.0;
                s = clamp01(-c / a);
            } else if (t > 1.0) {
                t = 1.0;
                s = clamp01((b - c) / a);
            }
        }
    }
    return Len2(Sub(Add(p0, Mul(d1, s)), Add(q0, Mul(d2, t))));
}

// Outward plane of each face, taken from the box's centre.
struct Plane {
    V3 n;
    double d;  // n . x <= d inside
};

}  // namespace

int32_t CapsuleIntersectsBox(const VxCapsule* capsule, const VxVector corners[8]) {
    if (!capsule || !corners) return 0;
    const double r = capsule->radius;
    const V3 a = Of(capsule->a), b = Of(capsule->b);
    // Quick reject on the bounds.
    V3 lo = Of(corners[0]), hi = lo;
    for (int i = 1; i < 8; ++i) {
        const V3 c = Of(corners[i]);
        lo = {std::fmin(lo.x, c.x), std::fmin(lo.y, c.y), std::fmin(lo.z, c.z)};
        hi = {std::fmax(hi.x, c.x), std::fmax(hi.y, c.y), std::fmax(hi.z, c.z)};
    }
    const V3 clo{std::fmin(a.x, b.x) - r, std::fmin(a.y, b.y) - r, std::fmin(a.z, b.z) - r};
    const V3 chi{std::fmax(a.x, b.x) + r, std::fmax(a.y, b.y) + r, std::fmax(a.z, b.z) + r};
    if (chi.x < lo.x || clo.x > hi.x || chi.y < lo.y || clo.y > hi.y || chi.z < lo.z || clo.z > hi.z) return 0;

    V3 centre{0, 0, 0};
    for (int i = 0; i < 8; ++i) centre = Add(centre, Of(corners[i]));
    centre = Mul(centre, 1.0 / 8.0);
    Plane planes[6];
    for (int f = 0; f < 6; ++f) {
        const V3 p0 = Of(corners[kFaces[f][0]]), p1 = Of(corners[kFaces[f][1]]), p3 = Of(corners[kFaces[f][3]]);
        V3 n = Cross(Sub(p1, p0), Sub(p3, p0));
        const double len = std::sqrt(Len2(n));
        if (len > 0.0) n = Mul(n, 1.0 / len);
        if (Dot(n, Sub(centre, p0)) > 0.0) n = Mul(n, -1.0);
        planes[f] = {n, Dot(n, p0)};
    }
    // The axis clipped against the six planes: a piece left inside means overlap.
    double t0 = 0.0, t1 = 1.0;
    const V3 d = Sub(b, a);
    bool inside = true;
    for (const Plane& p : planes) {
        const double num = p.d - Dot(p.n, a), den = Dot(p.n, d);
        if (std::fabs(den) < 1e-12) {
            if (num < 0.0) inside = false;
            continue;
        }
        const double t = num / den;
        if (den > 0.0) {
            if (t < t1) t1 = t;
        } else if (t > t0) {
            t0 = t;
        }
    }
    if (inside && t0 <= t1) return 1;
    // Otherwise the nearest approach is between the axis and a box edge, or
    // between an end point and a face.
    const double r2 = r * r;
    for (const auto& face : kFaces)
        for (int e = 0; e < 4; ++e)
            if (SegmentSegment2(a, b, Of(corners[face[e]]), Of(corners[face[(e + 1) % 4]])) <= r2) return 1;
    for (const V3 p : {a, b})
        for (int f = 0; f < 6; ++f) {
            const double dist = Dot(planes[f].n, p) - planes[f].d;
            if (dist < 0.0 || dist > r) continue;
            // The foot of the point on the face plane must lie inside the face.
            const V3 foot = Sub(p, Mul(planes[f].n, dist));
            bool within = true;
            for (int g = 0; g < 6 && within; ++g)
                if (g != f && Dot(planes[g].n, foot) - planes[g].d > 1e-9) within = false;
            if (within) return 1;
        }
    return 0;
}
