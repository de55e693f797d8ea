#include "src/land/spline.h"

#include <cmath>
#include <cstring>

#include "platform/crt.h"

float SplineWeights[2][kSplineTableRows][4];

namespace {

constexpr int kMaxFields = 64;

int32_t FieldSize(char c) {
    switch (c) {
        case 'A':
        case 'I':
        case 'L':
        case 'a':
        case 'i':
        case 'l':
        case 'F':
        case 'f': return 4;
        case 'S':
        case 's': return 2;
        case 'C':
        case 'c': return 1;
        default: return 0;
    }
}

float ReadField(const uint8_t* p, char c) {
    switch (c) {
        case 'F':
        case 'f': {
            float v;
            std::memcpy(&v, p, 4);
            return v;
        }
        case 'l': {
            uint32_t v;
            std::memcpy(&v, p, 4);
            return float(v);
        }
        case 'S': {
            int16_t v;
            std::memcpy(&v, p, 2);
            return float(v);
        }
        case 's': {
            uint16_t v;
            std::memcpy(&v, p, 2);
            return float(v);
        }
        case 'C': return float(int8_t(*p));
        case 'c': return float(*p);
        default: {
            int32_t v;
            std::memcpy(&v, p, 4);
            return float(v);
        }
    }
}

// Truncation toward zero in 64 bits for the narrow and unsigned fields (their
// own width then keeps the low bits); NaN and out-of-range give 0.
int64_t Truncate64(float v) {
    if (!(v == v) || v >= 9.2e18f || v <= -9.2e18f) return 0;
    return int64_t(v);
}

void WriteField(uint8_t* p, char c, float v) {
    switch (c) {
        case 'F':
        case 'f': std::memcpy(p, &v, 4); break;
        case 'l': {
            uint32_t u = uint32_t(Truncate64(v));
            std::memcpy(p, &u, 4);
            break;
        }
        case 'S':
        case 's': {
            uint16_t u = uint16_t(Truncate64(v));
            std::memcpy(p, &u, 2);
            break;
        }
        case 'C':
        case 'c': *p = uint8_t(Truncate64(v)); break;
        default: {
            int32_t i = crt::FloatToInt(v);
            std::memcpy(p, &i, 4);
            break;
        }
    }
}

}  // namespace

void InitSplineTables() {
    std::memset(SplineWeights, 0, sizeof SplineWeights);
    // t advances in float steps of 0.01, so row 50 is computed at 0.4999998 and
    // row 100 at 0.9999993; the step after row 100 (1.0099994) ends the loop.
    for (float t = 0.0f; t < 1.005f; t += 0.01f) {
        const int row = int(100.0f * t + 0.01f);
        if (row < 0 || row >= kSplineRows) break;
        float* k0 = SplineWeights[0][row];
        k0[0] = -t * (t - 1.0f) * (t - 2.0f) / 6.0f;
        k0[1] = (t - 2.0f) * (t - 1.0f) * (t + 1.0f) / 2.0f;
        k0[2] = -(t - 2.0f) * t * (t + 1.0f) / 2.0f;
        k0[3] = (t - 1.0f) * t * (t + 1.0f) / 6.0f;
        float* k1 = SplineWeights[1][row];
        const float u = 1.0f - t;
        k1[0] = u * u * u / 6.0f;
        k1[1] = t * t * t / 2.0f - t * t + 2.0f / 3.0f;
        k1[2] = -t * t * t / 2.0f + t * t / 2.0f + t / 2.0f + 1.0f / 6.0f;
        k1[3] = t * t * t / 6.0f;
    }
}

int32_t LayoutFromFormat(const char* format, int32_t* offsets) {
    int32_t offset = 0, largest = 1, count = 0;
    for (const char* p = format; *p != '\0'; ++p, ++count) {
        const int32_t size = FieldSize(*p);
        if (size == 0) return -1;
        offset = (offset + size - 1) / size * size;
        offsets[count] = offset;
        offset += size;
        if (size > largest) largest = size;
    }
    offsets[count] = (offset + largest - 1) / largest * largest;
    return count;
}

void EvaluateSpline(const SplineDescriptor* spline, float x) {
    if (spline == nullptr || spline->keyCount <= 0 || spline->keys == nullptr || spline->output == nullptr ||
        spline->format == nullptr || (spline->kind != 0 && spline->kind != 1))
        return;
    if (std::strlen(spline->format) >= size_t(kMaxFields)) return;
    int32_t offsets[kMaxFields + 1];
    const int32_t fields = LayoutFromFormat(spline->format, offsets);
    if (fields < 0) return;
    const int32_t stride = offsets[fields];
    const int32_t n = spline->keyCount;
    if (!std::isfinite(x)) x = 0.0f;
    float pos = std::fmod(x, float(n));
    if (pos < 0.0f) pos += float(n);
    int32_t i = int32_t(std::floor(pos));
    if (i >= n) i = n - 1;
    if (i < 0) i = 0;
    int32_t row = int32_t(std::floor((pos - float(i)) * 100.0f));
    if (row < 0) row = 0;
    if (row > kSplineRows - 1) row = kSplineRows - 1;
    const float* w = SplineWeights[spline->kind][row];
    const auto* keys = static_cast<const uint8_t*>(spline->keys);
    const uint8_t* p[4] = {keys + size_t((i + n - 1) % n) * size_t(stride), keys + size_t(i) * size_t(stride),
                           keys + size_t((i + 1) % n) * size_t(stride), keys + size_t((i + 2) % n) * size_t(stride)};
    auto* out = static_cast<uint8_t*>(spline->output);
    for (int32_t f = 0; f < fields; ++f) {
        const char c = spline->format[f];
        const int32_t o = offsets[f];
        float v = w[0] * ReadField(p[0] + o, c);
        v += w[1] * ReadField(p[1] + o, c);
        v += w[2] * ReadField(p[2] + o, c);
        v += w[3] * ReadField(p[3] + o, c);
        WriteField(out + o, c, v);
    }
}
