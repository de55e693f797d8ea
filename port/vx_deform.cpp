#include "port/vx_deform.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/crt.h"
#include "port/vx_angle.h"
#include "port/vx_chunk.h"
#include "src/kernel/memory.h"

namespace {

constexpr const char* kFile = "..\\..\\port\\vx_deform";
constexpr float kPi = 3.141592f;

// Table sine and cosine of a float angle: truncated, then taken modulo 65536.
float Sin(float a) { return vxSin(crt::FloatToInt(a)); }
float SinI(int32_t a) { return vxSin(a); }
float CosI(int32_t a) { return vxCos(a); }

uint32_t Word(const int32_t* list, uint32_t byteOffset) {
    uint32_t w;
    std::memcpy(&w, reinterpret_cast<const uint8_t*>(list) + byteOffset, 4);
    return w;
}

// Bytes of a vertex chunk list up to (not including) the end marker, and the
// summed vertex count.
uint32_t VertexListBytes(const int32_t* list, uint32_t* vertexCount) {
    uint32_t at = 0, count = 0;
    if (list != nullptr) {
        for (;;) {
            const uint32_t header = Word(list, at);
            if ((header & 0xFFu) == 0xFFu) break;
            count += Word(list, at + 4) >> 16;
            at += ((header >> 16) + 1) * 4;
        }
    }
    if (vertexCount) *vertexCount = count;
    return at;
}

VxChunkModel* ModelOf(const VxObject* node) { return node ? node->chunkModel() : nullptr; }

// The first chunk's vertices (24-byte stride, position first) of a node's model
// and how many of them lie inside its list.
float* FirstVertices(const VxObject* node, uint32_t* room) {
    *room = 0;
    VxChunkModel* model = ModelOf(node);
    if (model == nullptr || model->vlist == nullptr) return nullptr;
    const uint32_t bytes = VertexListBytes(model->vlist, nullptr);
    *room = bytes >= 8 ? (bytes - 8) / 24 : 0;
    return reinterpret_cast<float*>(reinterpret_cast<uint8_t*>(model->vlist.get()) + 8);
}

struct Arrays {
    float* src = nullptr;
    float* dst = nullptr;
    uint32_t count = 0;
    float radius = 0.0f;
};

// The source and copy vertex arrays and the number of vertices processed: the
// deformer's count, kept to what both lists hold.
Arrays Vertices(VertexDeformer* d) {
    Arrays a;
    uint32_t srcRoom = 0, dstRoom = 0;
    a.src = FirstVertices(d->source, &srcRoom);
    a.dst = FirstVertices(d->copy, &dstRoom);
    const uint32_t want = d->vertexCount > 0 ? uint32_t(d->vertexCount) : 0u;
    a.count = std::min({want, srcRoom, dstRoom});
    if (a.src == nullptr || a.dst == nullptr) a.count = 0;
    if (VxChunkModel* m = ModelOf(d->copy)) a.radius = m->r;
    return a;
}

float* At(float* v, uint32_t i) { return v + size_t(i) * 6; }

// ---- Kinds 0 to 4: wobble ----

void Wobble0(VertexDeformer* d) {
    Arrays a = Vertices(d);
    const int32_t p = d->phase;
    d->phase += d->phaseStep;
    const float R = a.radius;
    for (uint32_t i = 0; i < a.count; ++i) {
        const float* s = At(a.src, i);
        float* o = At(a.dst, i);
        const float k = d->factor + (1.0f - d->factor) * Sin(float(d->frequency) * (s[1] - R) + float(p));
        o[0] = s[0] * k;
        o[1] = R + (s[1] - R) * k;
        o[2] = s[2] * k;
    }
}

void Wobble(VertexDeformer* d, float limit, bool lowBodyRule, bool big) {
    Arrays a = Vertices(d);
    const int32_t p = d->phase;
    d->phase += crt::FloatToInt((float(crt::rand()) / 32768.0f + 3.0f) * float(d->phaseStep) / 4.0f);
    for (uint32_t i = 0; i < a.count; ++i) {
        const float* s = At(a.src, i);
        float* o = At(a.dst, i);
        const float angle = float(p) + float(d->frequency) * s[1];
        const float k = d->factor + (1.0f - d->factor) * Sin(angle);
        o[0] = s[0] * k;
        if (lowBodyRule && s[1] < limit) {
            const float swing = big ? 5.0f * Sin(float(d->frequency) * s[1] + float(p / 2)) : Sin(angle);
            o[1] = s[1];
            o[2] = s[0] > 0.0f ? s[2] + swing : s[2] - swing;
        } else {
            o[1] = s[1] * k;
            o[2] = s[2] * k;
        }
    }
}

// ---- Bends ----

struct BendGeometry {
    bool upper;
    float g, h, m, o;
};

BendGeometry Bend(float R, int32_t c) {
    const float dd = 1.0f;
    const float e = 2.0f * R;
    BendGeometry b;
    b.upper = c > 0x7FFF;
    b.g = float(b.upper ? c & 0x7FFF : c) * e / 32768.0f;
    b.h = dd * b.g * kPi / 2.0f + (1.0f - dd) * b.g;
    b.m = e - b.g;
    b.o = dd * b.m * kPi / 2.0f + (1.0f - dd) * b.m;
    return b;
}

// The bent offsets (w, u) of a vertex.
void BendVertex(const BendGeometry& b, float x, float y, float* w, float* u) {
    const float dd = 1.0f;
    *w = 0.0f;
    *u = y;
    if (y < 0.0f) return;
    if (y < b.h && b.h != 0.0f) {
        const int32_t B = crt::FloatToInt(y / b.h * 32768.0f);
        const int32_t half = int32_t(int16_t(uint16_t((B + 16384) / 2)));
        const float I = x * CosI(half);
        const float side = dd * SinI(B) * b.g / 2.0f;
        *w = (b.upper ? -side : side) - 2.0f * I * CosI(half);
        const float lift = (1.0f - CosI(B)) * b.g / 2.0f;
        *u = b.upper ? lift + 2.0f * I * SinI(half) : lift - 2.0f * I * SinI(half);
        return;
    }
    if (b.o == 0.0f) {
        *u = y - b.h + b.g;
        return;
    }
    const int32_t B = crt::FloatToInt((y - b.h) / b.o * 32768.0f);
    const int32_t half = int32_t(int16_t(uint16_t((B - 49152) / 2)));
    const float I = x * CosI(half);
    const float H = b.g - b.m * (CosI(-B) - 1.0f) / 2.0f;
    const float J = b.m * dd * SinI(-B) / 2.0f;
    if (b.upper) {
        *u = H - 2.0f * I * SinI(half);
        *w = -J - 2.0f * I * CosI(half);
    } else {
        *u = H + 2.0f * I * SinI(half);
        *w = J - 2.0f * I * CosI(half);
    }
}

void BendKind(VertexDeformer* d, bool smoothed) {
    Arrays a = Vertices(d);
    const int32_t c = (d->phase + d->frequency) & 0xFFFF;
    d->phase += smoothed ? 1 : d->phaseStep;
    const BendGeometry b = Bend(a.radius, c);
    for (uint32_t i = 0; i < a.count; ++i) {
        const float* s = At(a.src, i);
        float* o = At(a.dst, i);
        float w, u;
        BendVertex(b, s[0], s[1], &w, &u);
        if (smoothed) {
            o[0] = 0.1f * (0.8f * w + s[0]) + 0.9f * o[0];
            o[1] = 0.1f * (1.15f * u) + 0.9f * o[1];
            o[2] = 0.9f * o[2] + 0.1f * s[2];
        } else {
            o[0] = 0.8f * w + s[0];
            o[1] = 1.15f * u;
            o[2] = s[2];
        }
    }
}

void Bend5(VertexDeformer* d) {
    BendKind(d, false);
    static constexpr int32_t kSteps[8] = {768, 544, 704, 640, 320, 448, 576, 672};
    d->phaseStep = kSteps[(uint32_t(d->phase) >> 16) & 7u];
}

// ---- Blends toward another shape ----

void BlendToward(VertexDeformer* d, const float* target, uint32_t targetRoom, float keep) {
    Arrays a = Vertices(d);
    d->phase += 1;
    if (target == nullptr) return;
    const uint32_t n = std::min(a.count, targetRoom);
    for (uint32_t i = 0; i < n; ++i) {
        float* o = At(a.dst, i);
        const float* t = target + size_t(i) * 6;
        for (int k = 0; k < 3; ++k) o[k] = keep * o[k] + (1.0f - keep) * t[k];
    }
}

void BlendShape(VertexDeformer* d, const VxObject* shape, float keep) {
    uint32_t room = 0;
    const float* target = FirstVertices(shape, &room);
    BlendToward(d, target, room, keep);
}

// ---- Chain ----

void NormaliseVector(float* v) {
    const float len = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (len > 0.0f) {
        v[0] /= len;
        v[1] /= len;
        v[2] /= len;
    }
}

float TowardZero(float v, float step) {
    if (v > 0.0f) return v > step ? v - step : 0.0f;
    if (v < 0.0f) return v < -step ? v + step : 0.0f;
    return 0.0f;
}

void Chain(VertexDeformer* d, int mode) {
    auto& pt = d->chain;
    auto& vel = d->chainVelocity;
    const float* mv = d->motion;
    const float speed = std::sqrt(mv[0] * mv[0] + mv[1] * mv[1] + mv[2] * mv[2]);
    float largest = 0.0f;
    for (int i = 2; i < kDeformChainPoints; ++i) largest = std::max(largest, std::fabs(vel[i][0]));
    const bool settled = speed <= 0.001f && largest < 4.0f;

    for (int i = 1; i < kDeformChainPoints; ++i) {
        if (speed > 0.03f) {
            vel[i][0] = mv[1];
            vel[i][1] = mv[0];
            vel[i][2] = -mv[2];
        } else if (i == 1) {
            for (float& c : vel[1]) c = TowardZero(c, 0.035f);
        } else {
            const float step = 0.07f * std::pow(0.5f, float(i));
            vel[i][0] = ApproachValue(vel[i][0], pt[i - 1][0] - pt[i][0], step) +
                        float(i) * (std::fabs(pt[i][0]) > 12.0f ? 0.8f : 0.0001f) + 0.17f * vel[i - 1][0];
            vel[i][1] = TowardZero(vel[i][1], step);
            vel[i][2] = TowardZero(vel[i][2], step);
        }
        float q[3];
        if (speed > 0.03f) {
            for (int k = 0; k < 3; ++k) q[k] = pt[i][k] + vel[i][k];
        } else if (i == 1) {
            q[0] = 0.3f + 0.9f * pt[1][0];
            q[1] = 1.1f * pt[1][1];
            q[2] = 0.9f * pt[1][2];
        } else {
            q[0] = settled ? 0.012f * std::pow(float(i), 0.17f) + 0.96f * pt[i][0] : pt[i][0] + vel[i][0];
            q[1] = vel[i][1] + 1.1f * pt[i][1];
            q[2] = vel[i][2] + 0.9f * pt[i][2];
        }
        float s[3] = {q[0] - pt[i - 1][0], q[1] - pt[i - 1][1], q[2] - pt[i - 1][2]};
        NormaliseVector(s);
        const float rest = 1.0f;  // creation heights differ by one
        for (float& c : s) c *= rest;
        const float lowest = std::pow(0.94f, float(i)) * std::pow(0.94f, float(i));
        if (lowest > s[1]) s[1] = lowest;
        NormaliseVector(s);
        for (int k = 0; k < 3; ++k) pt[i][k] = pt[i - 1][k] + s[k];
        if ((mode & 2) && pt[i][0] > d->factor) pt[i][0] = d->factor;
    }

    Arrays a = Vertices(d);
    for (uint32_t i = 0; i < a.count; ++i) {
        const float* s = At(a.src, i);
        float* o = At(a.dst, i);
        // Heights are kept to the chain's span so no point past the last is read.
        const float t = std::min(std::max(0.0f, s[1]), float(kDeformChainPoints - 1));
        const int f = int(std::floor(t)), c = int(std::ceil(t));
        const float k = t - float(f);
        const float out[3] = {s[0] + k * pt[c][0] + (1.0f - k) * pt[f][0], k * pt[c][1] + (1.0f - k) * pt[f][1], s[2]};
        for (int j = 0; j < 3; ++j) o[j] = (mode & 1) ? 0.92f * o[j] + 0.08f * out[j] : out[j];
    }
}

// ---- Swelling ----

struct Box {
    float y0, y1, x0, x1, z0, z1;
    int result;  // 0 copied, 1 small, 2 large
    bool Holds(float x, float y, float z) const { return y > y0 && y < y1 && x > x0 && x < x1 && z > z0 && z < z1; }
};

void Swell(VertexDeformer* d) {
    const float f0 = d->factor;
    const int32_t oldPhase = d->phase;
    d->phase += 1152;
    d->factor *= std::fabs(d->factor) > 0.01f ? 0.92f : 0.9f;
    if (std::fabs(d->factor) < 0.0001f) d->factor = 0.0f;
    const float A = std::min(std::max(f0, -0.9f), 0.9f);
    const float S = SinI(oldPhase + d->frequency) * A;

    static constexpr Box kBoxes13[] = {{0.4f, 0.6f, 0.8f, 1.0f, -0.2f, 0.2f, 0},
                                       {0.3f, 0.7f, 0.7f, 1.0f, -0.6f, 0.6f, 1},
                                       {0.0f, 5.0f, -0.6f, 1.0f, -1.0f, 1.0f, 2}};
    static constexpr Box kBoxes14[] = {{0.24f, 5.0f, -0.5f, 0.6f, -1.5f, 1.5f, 2}};
    const Box* boxes = d->kind == 13 ? kBoxes13 : kBoxes14;
    const int boxCount = d->kind == 13 ? 3 : 1;

    VxChunkModel* sm = ModelOf(d->source);
    VxChunkModel* cm = ModelOf(d->copy);
    if (sm == nullptr || cm == nullptr || sm->vlist == nullptr || cm->vlist == nullptr) return;
    auto* src = reinterpret_cast<uint8_t*>(sm->vlist.get());
    auto* dst = reinterpret_cast<uint8_t*>(cm->vlist.get());
    uint32_t stride = 0;  // words; none until a chunk of a known type
    for (uint32_t at = 0;;) {
        const uint32_t header = Word(sm->vlist, at);
        const uint32_t type = header & 0xFFu;
        if (type == 0xFFu) break;
        const uint32_t length = ((header >> 16) + 1) * 4;
        if (type == 41) stride = 6;
        else if (type == 44) stride = 7;
        else if (type == 42) stride = 4;
        if (stride != 0 && length >= 8) {
            const uint32_t count = std::min(Word(sm->vlist, at + 4) >> 16, (length - 8) / (stride * 4));
            for (uint32_t v = 0; v < count; ++v) {
                const auto* s = reinterpret_cast<const float*>(src + at + 8 + v * stride * 4);
                auto* o = reinterpret_cast<float*>(dst + at + 8 + v * stride * 4);
                const float x = s[0], y = s[1], z = s[2];
                int result = -1;
                for (int b = 0; b < boxCount && result < 0; ++b)
                    if (boxes[b].Holds(x, y, z)) result = boxes[b].result;
                if (result == 1) {
                    o[0] = x + std::fabs(0.25f * S * y);
                    o[1] = y - 0.05f * std::fabs(S * y);
                    o[2] = z + std::fabs(0.1f * S) * z;
                } else if (result == 2) {
                    o[0] = x + std::fabs(0.5f * S * y);
                    o[1] = y - 0.1f * std::fabs(S * y);
                    o[2] = z + std::fabs(0.2f * S) * z;
                } else {
                    o[0] = x;
                    o[1] = y;
                    o[2] = z;
                }
            }
        }
        at += length;
    }
}

// ---- Jointed bend ----

struct Limb {
    bool axisIsY;     // u = y, v = x; otherwise u = x, v = y
    bool axisIsAbsZ;  // u = |z|, v = x (kind 19's first region)
    float outward;    // +1 or -1
    float joints[3];
};

// Bends (u, v) along a limb with root h and joint angles t[0..3].
void BendLimb(const Limb& limb, float h, const int32_t (&t)[4], float u, float v, float* uo, float* vo) {
    const float p[4] = {h, limb.joints[0], limb.joints[1], limb.joints[2]};
    int piece = 1;
    for (int j = 3; j >= 1; --j) {
        if ((u - p[j]) * limb.outward > 0.0f) {
            piece = j + 1;
            break;
        }
    }
    float uu = h, vv = v;
    for (int j = 1; j < piece; ++j) {
        const float L = p[j] - p[j - 1];
        uu += L * std::fabs(CosI(t[j - 1]));
        vv -= L * SinI(t[j - 1]);
    }
    const float rest = u - p[piece - 1];
    uu += rest * std::fabs(CosI(t[piece - 1]));
    vv -= rest * SinI(t[piece - 1]);
    *uo = uu;
    *vo = vv;
}

void Jointed(VertexDeformer* d) {
    const int kind = d->kind;
    int32_t t[4] = {0, 0, 0, 0};
    float w = 0.9f;
    if (kind == 16) {
        d->phase = crt::FloatToInt(float(d->phase) + 2048.0f + 2048.0f * float(crt::rand()) / 32768.0f);
        for (int k = 0; k < 4; ++k)
            t[k] = crt::DoubleToInt(std::atan(0.5 * double(SinI(d->phase - 4096 * k))) * kAngleUnitsPerRadian);
        d->frequency = 120;
    } else {
        struct Row {
            int32_t step;
            float decay, limit, m;
        };
        static constexpr Row kRows[] = {{1024, 0.99f, 1.4f, 1.0f / 1.5f},
                                        {0, 1, 0, 0},
                                        {2048, 0.98f, 1.8f, 1.0f / 1.5f},
                                        {1024, 0.99f, 1.0f, 1.0f / 2.5f},
                                        {1536, 0.97f, 1.0f, 0.5f}};
        const Row& r = kRows[kind - 15];
        const float f0 = d->factor;
        const int32_t oldPhase = d->phase;
        d->phase += r.step;
        d->factor *= r.decay;
        if (std::fabs(d->factor) < 0.001f) d->factor = 0.0f;
        const float A = std::min(std::max(f0, -r.limit), r.limit);
        const int32_t a = int32_t(int16_t(uint16_t(
            crt::DoubleToInt(std::atan(double(SinI(oldPhase)) * double(A) * double(r.m)) * kAngleUnitsPerRadian))));
        t[0] = a >> 2;
        t[1] = a >> 1;
        t[2] = t[3] = a;
        if (kind == 15) {
            if (d->frequency > 0) d->frequency -= 1;
        } else if (kind == 18 || kind == 19) {
            if (d->frequency > 0) {
                d->frequency -= 1;
                w = 0.9f;
            } else {
                d->frequency = 0;
                w = 0.1f;
            }
        }
    }

    Arrays a = Vertices(d);
    const float* src = a.src;
    uint32_t count = a.count;
    if (kind == 16) {
        uint32_t room = 0;
        src = FirstVertices(d->shapeA, &room);
        if (src == nullptr) return;
        count = std::min(count, room);
    }
    const float h = kind == 16 ? -2.0f : 0.0f;
    for (uint32_t i = 0; i < count; ++i) {
        const float* s = src + size_t(i) * 6;
        float* o = At(a.dst, i);
        const float x = s[0], y = s[1], z = s[2];
        const Limb* limb = nullptr;
        int region = 0;  // 1-based index of the region that holds the vertex
        switch (kind) {
            case 15: {
                static constexpr Limb l1{true, false, 1, {1.6f, 1.5f, 0.8f}}, l2{true, false, 1, {1.8f, 2.5f, 3.0f}};
                if (y >= 5.0f || y <= -1.0f) break;
                if (x > 0.0f && x < 2.2f && std::fabs(z) > 1.0f) limb = &l1, region = 2;
                else if (x > -5.0f && x < 1.5f) limb = &l2, region = 3;
                break;
            }
            case 16: {
                static constexpr Limb l1{true, false, 1, {1.6f, 1.5f, 0.0f}}, l2{true, false, 1, {0.0f, 2.5f, 3.0f}};
                if (y >= 5.0f) break;
                if (y > -1.0f && x > -0.1f && x < 2.2f && std::fabs(z) > 1.4f) limb = &l1, region = 2;
                else if (y > -2.0f && x > -5.0f && x < 0.0f) limb = &l2, region = 3;
                break;
            }
            case 17: {
                static constexpr Limb l{true, false, -1, {-1.4f, -1.9f, -2.9f}};
                if (y >= 0.8f || y <= -5.0f) break;
                if (x > -2.0f && x < 2.0f && std::fabs(z) > 1.58f) limb = &l, region = 2;
                else if (y < -1.9f) limb = &l, region = 3;
                break;
            }
            case 18: {
                static constexpr Limb l1{false, false, -1, {-1.6f, -2.2f, -2.8f}},
                    l2{false, false, -1, {-1.5f, -2.5f, -3.5f}};
                if (x < -1.0f && std::fabs(z) > 1.0f) limb = &l1, region = 1;
                else if (x < -0.1f) limb = &l2, region = 2;
                break;
            }
            case 19: {
                static constexpr Limb l1{false, true, 1, {1.6f, 2.3f, 3.0f}},
                    l2{false, false, -1, {-1.8f, -2.5f, -6.0f}};
                if (std::fabs(z) > 1.5f) limb = &l1, region = 1;
                else if (x < -1.0f) limb = &l2, region = 2;
                break;
            }
            default: break;
        }
        float T[3] = {x, y, z};
        if (limb != nullptr) {
            float uo, vo;
            if (limb->axisIsAbsZ) {
                BendLimb(*limb, h, t, std::fabs(z), x, &uo, &vo);
                T[0] = vo;
                T[2] = z < 0.0f ? -uo : uo;
            } else if (limb->axisIsY) {
                BendLimb(*limb, h, t, y, x, &uo, &vo);
                T[0] = vo;
                T[1] = uo;
            } else {
                BendLimb(*limb, h, t, x, y, &uo, &vo);
                T[0] = uo;
                T[1] = vo;
            }
        }
        switch (kind) {
            case 15:
                o[0] = 0.9f * o[0] + 0.1f * T[0];
                o[1] = 0.9f * o[1] + 0.1f * T[1];
                o[2] = z;
                break;
            case 16:
                if (limb != nullptr) {
                    o[0] = 0.9f * o[0] + 0.1f * T[0];
                    o[1] = 0.9f * o[1] + 0.1f * T[1];
                } else {
                    o[0] = x;
                    o[1] = y;
                }
                o[2] = z;
                break;
            case 17:
                o[0] = T[0];
                o[1] = T[1];
                o[2] = z;
                break;
            case 18:
                o[0] = w * o[0] + (1.0f - w) * T[0];
                o[1] = w * o[1] + (1.0f - w) * T[1];
                o[2] = z;
                break;
            case 19:
                o[0] = w * o[0] + (1.0f - w) * T[0];
                if (region == 1) {
                    o[1] = y;
                    o[2] = w * o[2] + (1.0f - w) * T[2];
                } else {
                    o[1] = w * o[1] + (1.0f - w) * T[1];
                    o[2] = z;
                }
                break;
            default: break;
        }
    }
}

}  // namespace

VertexDeformer* CreateVertexDeformer(VxObject* node) {
    VxChunkModel* model = ModelOf(node);
    if (model == nullptr) return nullptr;
    uint32_t count = 0;
    const uint32_t bytes = VertexListBytes(model->vlist, &count);
    auto* list = static_cast<uint8_t*>(AllocTagged(bytes + 4, kFile, __LINE__));
    auto* modelCopy = static_cast<VxChunkModel*>(AllocTagged(sizeof(VxChunkModel), kFile, __LINE__));
    auto* nodeCopy = static_cast<VxObjectQ*>(AllocTagged(sizeof(VxObjectQ), kFile, __LINE__));
    auto* d = static_cast<VertexDeformer*>(AllocTagged(sizeof(VertexDeformer), kFile, __LINE__));
    if (list == nullptr || modelCopy == nullptr || nodeCopy == nullptr || d == nullptr) {
        for (void* p : {static_cast<void*>(list), static_cast<void*>(modelCopy), static_cast<void*>(nodeCopy),
                        static_cast<void*>(d)})
            if (p != nullptr) FreeTagged(p, kFile, __LINE__);
        return nullptr;
    }
    std::memset(d, 0, sizeof *d);
    d->kind = 0;
    d->vertexCount = int16_t(count);
    d->factor = 0.9f;
    d->frequency = 4096;
    d->phase = 0;
    d->phaseStep = 1024;
    d->source = node;
    d->copy = &nodeCopy->node;
    for (int i = 0; i < kDeformChainPoints; ++i) d->chain[i][1] = float(i);

    // A node record is 52 bytes, 56 with the quaternion's w.
    std::memset(nodeCopy, 0, sizeof *nodeCopy);
    std::memcpy(nodeCopy, node, (node->flags & kVxNodeQuaternion) ? sizeof(VxObjectQ) : sizeof(VxObject));
    nodeCopy->node.model = modelCopy;
    *modelCopy = *model;
    modelCopy->vlist = reinterpret_cast<int32_t*>(list);
    if (bytes != 0) std::memcpy(list, model->vlist, bytes);
    const uint32_t end = 0xFFu;
    std::memcpy(list + bytes,
                model->vlist ? reinterpret_cast<const uint8_t*>(model->vlist.get()) + bytes
                             : reinterpret_cast<const uint8_t*>(&end),
                4);
    return d;
}

int32_t FreeVertexDeformer(int32_t value, VertexDeformer* d) {
    if (d == nullptr) return value;
    if (d->copy != nullptr) {
        if (VxChunkModel* m = ModelOf(d->copy)) {
            if (m->vlist != nullptr) FreeTagged(m->vlist, kFile, __LINE__);
            FreeTagged(m, kFile, __LINE__);
        }
        FreeTagged(d->copy, kFile, __LINE__);
    }
    FreeTagged(d, kFile, __LINE__);
    return value;
}

void UpdateVertexDeformer(VertexDeformer* d) {
    if (d == nullptr) return;
    switch (d->kind) {
        case 0: Wobble0(d); break;
        case 1:
        case 3: Wobble(d, 0.0f, false, false); break;
        case 2: Wobble(d, -3.0f, true, false); break;
        case 4: Wobble(d, -25.0f, true, true); break;
        case 5: Bend5(d); break;
        case 6: Chain(d, 0); break;
        case 7: Chain(d, 2); break;
        case 12: Chain(d, 1); break;
        case 8: BlendShape(d, d->shapeA, 0.9f); break;
        case 9: BlendShape(d, d->shapeB, 0.5f); break;
        case 10: {
            uint32_t room = 0;
            const float* src = FirstVertices(d->source, &room);
            BlendToward(d, src, room, 0.9f);
            BendKind(d, true);
            break;
        }
        case 11: BendKind(d, true); break;
        case 13:
        case 14: Swell(d); break;
        case 15:
        case 16:
        case 17:
        case 18:
        case 19: Jointed(d); break;
        default: break;
    }
}
