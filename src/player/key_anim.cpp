// Key animation and angle helpers: see key_anim.h.
#include "src/player/key_anim.h"

#include <cmath>

#include "platform/crt.h"
#include "port/vx_angle.h"
#include "port/vx_dlist.h"

namespace {

int32_t AngleOf(float y, float x) { return crt::FloatToInt(std::atan2(y, x) * kRadiansToAngleF); }

// An angle within an eighth of a turn of a quarter turn (either side).
bool NearQuarterTurn(int32_t angle) { return ((angle + 0x2000) & 0x4000) != 0; }

int32_t MinusHalfTurn(int32_t angle) { return int16_t(uint16_t(uint32_t(angle - 0x8000))); }

int16_t* StripWords(VxChunkModel* model) { return model ? model->plist : nullptr; }

int32_t KeyCountOf(const KeyAnimation* a) {
    if (a->keys) return a->keys[1];
    if (a->secondKeys) return a->secondKeys[1];
    return 0;
}

// Writes each pattern entry's value for the frame.
void ApplyPatterns(const KeyAnimation* a, int16_t* words, uint32_t frame) {
    const int16_t* p = a->patterns;
    const int32_t count = p[0];
    for (int32_t i = 0; i < count; ++i) {
        const int32_t index = p[1 + 3 * i];
        const uint32_t base = uint16_t(p[2 + 3 * i]);
        const uint32_t length = uint16_t(p[3 + 3 * i]);
        if (length == 0) continue;  // a zero-length range has no step to show
        uint32_t value;
        if ((a->mode & kKeyAnimPingPong) != 0) {
            const uint32_t f = frame % (2 * length);
            value = f < length ? base + f : base + 2 * length - f - 1;
        } else {
            value = base + frame % length;
        }
        if (words) words[index] = int16_t(uint16_t(value));
    }
}

// Sets every group's vertices to keys k and k + 1 blended by t.
void WriteKeys(const KeyAnimation* a, int16_t* words, int32_t k, float t) {
    const int16_t* p = a->keys;
    const int32_t groups = p[0];
    const int32_t keyCount = p[1];
    p += 2;
    for (int32_t g = 0; g < groups; ++g) {
        const int32_t first = p[0];
        const int32_t n = p[1];
        const int16_t* pairs = p + 2;
        const int16_t* k0 = pairs + 2 * k * n;
        const int16_t* k1 = pairs + 2 * (k + 1) * n;
        for (int32_t j = 0; j < n; ++j) {
            int16_t* entry = words + first + 3 * j;
            entry[1] = int16_t(crt::FloatToInt(float(k1[2 * j]) * t + float(k0[2 * j]) * (1.0f - t)));
            entry[2] = int16_t(crt::FloatToInt(float(k1[2 * j + 1]) * t + float(k0[2 * j + 1]) * (1.0f - t)));
        }
        p += 2 + 2 * keyCount * n;
    }
}

void InterpolateKeys(const KeyAnimation* a, int16_t* words, float f) {
    const int32_t keyCount = a->keys[1];
    if (keyCount < 2) {
        if (keyCount == 1) WriteKeys(a, words, 0, 0.0f);  // one key: nothing to blend toward
        return;
    }
    const float last = float(keyCount - 1);
    if (f < 0.0f) f = 0.0f;
    if (f > last) f = last;
    int32_t k;
    float t;
    if (!a->durations) {
        k = crt::FloatToInt(f);
        if (k > keyCount - 2) k = keyCount - 2;
        t = f - float(k);
    } else {
        float end = 0.0f;
        float position = -1.0f;
        for (int32_t i = 0; i < keyCount - 1; ++i) {
            end += a->durations[i];
            if (end > f) {
                position = float(i + 1) - (end - f) / a->durations[i];
                break;
            }
        }
        if (position < 0.0f) position = end;
        k = crt::FloatToInt(position);
        if (k >= keyCount - 1) {
            k = keyCount - 2;
            t = 1.0f;
        } else {
            t = position - float(k);
        }
    }
    WriteKeys(a, words, k, t);
}

}  // namespace

void OffsetModelUV(const KeyAnimation* a, VxChunkModel* model, int32_t u, int32_t v) {
    int16_t* words = StripWords(model);
    if (a && a->keys && words) {
        const int16_t* p = a->keys;
        const int32_t groups = p[0];
        const int32_t keyCount = p[1];
        p += 2;
        for (int32_t g = 0; g < groups; ++g) {
            const int32_t first = p[0];
            const int32_t n = p[1];
            const int16_t* pairs = p + 2;
            for (int32_t j = 0; j < n; ++j) {
                int16_t* entry = words + first + 3 * j;
                entry[1] = int16_t(uint16_t(uint32_t(pairs[2 * j] + u)));
                entry[2] = int16_t(uint16_t(uint32_t(pairs[2 * j + 1] + v)));
            }
            p += 2 + 2 * keyCount * n;
        }
    }
    if (model) vxAddToDrawnModelSet(model);
}

void EvalKeyAnimation(VxChunkModel* model, uint32_t time, const KeyAnimation* a) {
    if (!a) return;
    // A divisor of 0 would divide by zero: each time unit is then a frame.
    const uint32_t frame = a->divisor ? time / a->divisor : time;
    int16_t* words = StripWords(model);
    if (a->patterns) ApplyPatterns(a, words, frame);
    if (a->keys || a->secondKeys) {
        if ((a->mode & kKeyAnimScroll) != 0) {
            if (a->keys) {
                const uint32_t step = frame % 512;
                OffsetModelUV(a, model, int32_t(uint16_t((a->period >> 16) * step)),
                              int32_t(uint16_t(a->period * step)));
            }
        } else {
            const int32_t keyCount = KeyCountOf(a);
            float phase = 0.0f;  // a period of 0 holds the first key
            if (a->period != 0) {
                if ((a->mode & kKeyAnimPingPong) != 0) {
                    phase = float(frame % (2 * a->period)) / float(a->period);
                    if (phase > 1.0f) phase = 2.0f - phase;
                } else {
                    phase = float(frame % a->period) / float(a->period);
                }
            }
            float position;
            if ((a->mode & kKeyAnimWholeKeys) != 0) {
                int32_t k = crt::FloatToInt(phase * float(keyCount));
                if (k > keyCount - 1) k = keyCount - 1;
                position = float(k);
            } else {
                position = phase * float(keyCount - 1);
            }
            if (a->keys && words) InterpolateKeys(a, words, position);
        }
    }
    if (model) vxAddToDrawnModelSet(model);
}

// ---- Angles ----

void MatrixToAnglesZXY(const VxMatrix* matrix, int32_t* x, int32_t* y, int32_t* z) {
    const float* m = &matrix->m[0][0];
    const int32_t az = AngleOf(m[4], m[0]);
    const float s = vxSin(az), c = vxCos(az);
    int32_t ay;
    float factor;
    if (NearQuarterTurn(az)) {
        ay = AngleOf(-m[8] * s, m[4]);
        factor = s;
    } else {
        ay = AngleOf(-m[8] * c, m[0]);
        factor = c;
    }
    if (factor < 0.0f) ay = MinusHalfTurn(ay);
    *x = AngleOf(s * m[2] - c * m[6], c * m[5] - s * m[1]);
    *y = ay;
    *z = az;
}

void TopMatrixToAnglesZXY(int32_t* x, int32_t* y, int32_t* z) {
    const VxMatrix copy = *vxCurrentMatrix();
    MatrixToAnglesZXY(&copy, x, y, z);
}

void MatrixToAnglesYXZ(const VxMatrix* matrix, int32_t* x, int32_t* y, int32_t* z) {
    const float* m = &matrix->m[0][0];
    const int32_t az = AngleOf(-m[1], m[5]);
    const float s = vxSin(az), c = vxCos(az);
    int32_t ax;
    float factor;
    if (NearQuarterTurn(az)) {
        ax = AngleOf(m[9] * s, -m[1]);
        factor = s;
    } else {
        ax = AngleOf(m[9] * c, m[5]);
        factor = c;
    }
    if (factor < 0.0f) ax = MinusHalfTurn(ax);
    *x = ax;
    *y = AngleOf(c * m[2] + s * m[6], s * m[4] + c * m[0]);
    *z = az;
}

void TopMatrixToAnglesYXZ(int32_t* x, int32_t* y, int32_t* z) {
    const VxMatrix copy = *vxCurrentMatrix();
    MatrixToAnglesYXZ(&copy, x, y, z);
}

void MatrixToAnglesYZX(const VxMatrix* matrix, int32_t* x, int32_t* y, int32_t* z) {
    const float* m = &matrix->m[0][0];
    const int32_t ay = AngleOf(-m[8], m[0]);
    const float s = vxSin(ay), c = vxCos(ay);
    int32_t az;
    float factor;
    if (NearQuarterTurn(ay)) {
        az = AngleOf(m[4] * s, -m[8]);
        factor = s;
    } else {
        az = AngleOf(m[4] * c, m[0]);
        factor = c;
    }
    if (factor < 0.0f) az = MinusHalfTurn(az);
    *x = AngleOf(c * m[9] + s * m[1], c * m[10] + s * m[2]);
    *y = ay;
    *z = az;
}

void VectorToAnglesXY(int32_t* xAngle, float x, float y, float z, int32_t* yAngle) {
    const int32_t ay = AngleOf(x, z);
    const float s = vxSin(ay), c = vxCos(ay);
    int32_t ax;
    float factor;
    if (NearQuarterTurn(ay)) {
        ax = AngleOf(-y * s, x);
        factor = s;
    } else {
        ax = AngleOf(-y * c, z);
        factor = c;
    }
    if (factor < 0.0f) ax = MinusHalfTurn(ax);
    *xAngle = ax;
    *yAngle = ay;
}

void VectorToAnglesZY(int32_t* a, float x, float y, float z, int32_t* b) {
    const int32_t ab = AngleOf(-x, y);
    const float s = vxSin(ab), c = vxCos(ab);
    int32_t aa;
    float factor;
    if (NearQuarterTurn(ab)) {
        aa = AngleOf(z * s, -x);
        factor = s;
    } else {
        aa = AngleOf(z * c, y);
        factor = c;
    }
    if (factor < 0.0f) aa = MinusHalfTurn(aa);
    *a = aa;
    *b = ab;
}

int32_t AngleLerpWeighted(int32_t a, int32_t b, int32_t wa, int32_t wb) {
    const int32_t sum = wa + wb;
    if (sum == 0) return b;  // no weight on either side: stay at b
    const int32_t d = int16_t(uint16_t(uint32_t(a - b)));
    return b + int32_t(int64_t(d) * wa / sum);
}

float PointSegmentDistanceSq(const VxLine* segment, const VxVector* point) {
    const VxVector& s = segment->point;
    const VxVector& d = segment->dir;
    const VxVector r{point->x - s.x, point->y - s.y, point->z - s.z};
    const float m = d.x * r.x + d.y * r.y + d.z * r.z;
    const float len2 = d.x * d.x + d.y * d.y + d.z * d.z;
    VxVector q;
    if (m <= 0.0f) {
        q = r;
    } else if (m >= len2) {
        q = {r.x - d.x, r.y - d.y, r.z - d.z};
    } else {
        const float f = m / len2;
        q = {r.x - d.x * f, r.y - d.y * f, r.z - d.z * f};
    }
    return q.x * q.x + q.y * q.y + q.z * q.z;
}

float PointPlaneSignedDistance(const VxPlane* plane, const VxVector* point, VxVector* foot) {
    const VxVector& n = plane->normal;
    const float dot =
        n.x * (point->x - plane->point.x) + n.y * (point->y - plane->point.y) + n.z * (point->z - plane->point.z);
    const float len2 = n.x * n.x + n.y * n.y + n.z * n.z;
    if (len2 == 0.0f) {  // no normal: no plane to measure from
        if (foot) *foot = *point;
        return 0.0f;
    }
    if (foot) {
        const float f = dot / len2;
        *foot = {point->x - n.x * f, point->y - n.y * f, point->z - n.z * f};
    }
    return dot / std::sqrt(len2);
}
