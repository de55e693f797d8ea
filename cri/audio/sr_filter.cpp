#include "cri/audio/sr_filter.h"

#include <cmath>
#include <cstring>

#include "cri/base/cri_error.h"
#include "platform/crt.h"

criSrComplex* criSrComplex_Add(criSrComplex* out, const criSrComplex* a, const criSrComplex* b) {
    const criSrComplex r{a->re + b->re, a->im + b->im};
    *out = r;
    return out;
}

criSrComplex* criSrComplex_Mul(criSrComplex* out, const criSrComplex* a, const criSrComplex* b) {
    const criSrComplex r{a->re * b->re - a->im * b->im, a->re * b->im + a->im * b->re};
    *out = r;
    return out;
}

criSrComplex* criSrComplex_Div(criSrComplex* out, const criSrComplex* a, const criSrComplex* b) {
    const double m = b->re * b->re + b->im * b->im;
    const criSrComplex r{(b->re * a->re + b->im * a->im) / m, (b->re * a->im - b->im * a->re) / m};
    *out = r;
    return out;
}

criSrComplex* criSrComplex_Scale(criSrComplex* out, const criSrComplex* a, double x) {
    const criSrComplex r{a->re * x, a->im * x};
    *out = r;
    return out;
}

// ---- band-pass design ----

namespace {
constexpr double kPi = static_cast<double>(3.1415927f);
constexpr double kTwoPi = static_cast<double>(6.2831855f);

// Polynomial coefficients of the product of (z - root), highest power first.
void Expand(const criSrComplex* roots, uint32_t count, double* coefficients) {
    criSrComplex c[9] = {};
    c[0] = {1.0, 0.0};
    for (uint32_t r = 0; r < count; ++r) {
        for (uint32_t j = r + 1; j > 0; --j) {
            criSrComplex t;
            criSrComplex_Mul(&t, &c[j - 1], &roots[r]);
            criSrComplex_Scale(&t, &t, -1.0);
            criSrComplex_Add(&c[j], &c[j], &t);
        }
    }
    for (uint32_t j = 0; j <= count; ++j) coefficients[j] = c[j].re;
}
}  // namespace

int32_t criSrDfIir_DesignBandPass(CriSrDfIir* section, float rate, float low, float high) {
    const double fs = rate;
    double f1 = low;
    double f2 = high;
    if (f1 < 1.0) f1 = 1.0;
    if (f2 > fs / 2.0) f2 = fs / 2.0 - 1.0;
    if (f1 == f2) {
        section->designWord = 0;
        section->gain = 1.0f;
        section->na = 3;
        section->nb = 3;
        for (int i = 0; i < 8; ++i) section->a[i] = section->b[i] = 0.0f;
        section->b[0] = 1.0f;
        return 1;
    }
    // Edges out of order (or not numbers) would give poles outside the unit circle.
    if (!(f1 < f2) || !(fs > 0.0)) return 0;

    const double e1 = std::tan(kPi * f1 / fs) / (kPi / fs);
    const double e2 = std::tan(kPi * f2 / fs) / (kPi / fs);
    const double w1 = kTwoPi * e1;
    const double w2 = kTwoPi * e2;
    const double centre = std::sqrt(w1 * w2);
    const double band = w2 - w1;

    // Analog prototype: gain B, one zero at 0, two poles.
    criSrComplex poles[8];
    criSrComplex zeros[8];
    uint32_t numPoles = 2;
    uint32_t numZeros = 1;
    zeros[0] = {0.0, 0.0};
    const double disc = band * band - 4.0 * centre * centre;
    if (disc > 0.0) {
        const double r = std::sqrt(disc);
        poles[0] = {(r - band) / 2.0, 0.0};
        poles[1] = {(-r - band) / 2.0, 0.0};
    } else {
        const double r = std::sqrt(-disc);
        poles[0] = {-band / 2.0, r / 2.0};
        poles[1] = {-band / 2.0, -r / 2.0};
    }

    // Bilinear transform.
    const double t = 1.0 / fs;
    const criSrComplex two{2.0, 0.0};
    criSrComplex gain{band, 0.0};
    for (uint32_t i = 0; i < numPoles; ++i) {
        criSrComplex tp, num, den, q;
        criSrComplex_Scale(&tp, &poles[i], t);
        criSrComplex_Add(&num, &two, &tp);
        criSrComplex_Scale(&tp, &tp, -1.0);
        criSrComplex_Add(&den, &two, &tp);
        criSrComplex_Div(&poles[i], &num, &den);
        const criSrComplex tt{t, 0.0};
        criSrComplex_Div(&q, &tt, &den);
        criSrComplex_Mul(&gain, &gain, &q);
    }
    for (uint32_t i = 0; i < numZeros; ++i) {
        criSrComplex tz, num, den, q;
        criSrComplex_Scale(&tz, &zeros[i], t);
        criSrComplex_Add(&num, &two, &tz);
        criSrComplex_Scale(&tz, &tz, -1.0);
        criSrComplex_Add(&den, &two, &tz);
        criSrComplex_Div(&zeros[i], &num, &den);
        const criSrComplex tt{t, 0.0};
        criSrComplex_Div(&q, &den, &tt);
        criSrComplex_Mul(&gain, &gain, &q);
    }
    while (numZeros < numPoles) zeros[numZeros++] = {-1.0, 0.0};
    while (numPoles < numZeros) poles[numPoles++] = {-1.0, 0.0};
    if (numPoles > 7 || numZeros > 7) return 0;

    double a[9];
    double b[9];
    Expand(poles, numPoles, a);
    Expand(zeros, numZeros, b);
    section->designWord = 0;
    section->gain = static_cast<float>(gain.re);
    section->na = numPoles + 1;
    section->nb = numZeros + 1;
    for (uint32_t i = 0; i < 8; ++i) {
        section->a[i] = i < section->na ? static_cast<float>(a[i]) : 0.0f;
        section->b[i] = i < section->nb ? static_cast<float>(b[i]) : 0.0f;
    }
    return 1;
}

void criSrDfIir_CopyCoefficients(CriSrDfIir* section, const CriSrDfIir* from) {
    section->gain = from->gain;
    section->na = from->na;
    section->nb = from->nb;
    std::memcpy(section->a, from->a, sizeof section->a);
    std::memcpy(section->b, from->b, sizeof section->b);
}

// ---- delay lines ----

CriSrDfDelay::~CriSrDfDelay() { FreeBuffer(); }

void CriSrDfDelay::FreeBuffer() {
    if (buffer != nullptr && heap != nullptr) criHeapIf_Free(heap, buffer);
    buffer = nullptr;
    length = 0;
    mask = 0;
    write = 0;
}

int32_t CriSrDfDelay::SetDelay(CriHeap h, int32_t kind, uint32_t d) {
    FreeBuffer();
    // Sized in 64 bits: a delay of 2^31 samples or more must not wrap to length 0.
    uint64_t len = 1;
    while (len < static_cast<uint64_t>(d) + 1u) len <<= 1;
    if (len < minLength) len = minLength;
    const uint64_t bytes = len * sizeof(float);
    delay = d;
    void* p = nullptr;
    if (h != nullptr && bytes <= static_cast<uint64_t>(INT32_MAX)) {
        p = criHeapIf_Alloc(h, static_cast<int32_t>(bytes), "CriSrDfDelay::dlybuf", 4, kind);
    }
    if (p == nullptr) {
        criErr_NotifyCode(kCriErrLevelError, "E06083059", kCriErrFailedToAllocateMemory);
        return 0;
    }
    heap = h;
    buffer = static_cast<float*>(p);
    length = static_cast<uint32_t>(len);
    mask = length - 1u;
    std::memset(buffer, 0, static_cast<size_t>(bytes));
    write = 0;
    return 1;
}

bool criSrDf_SamplesFromTime(float samples, uint32_t* out) {
    // A line of 2^28 samples or more would need 2^31 bytes or more: more than any
    // heap of the engine holds.
    const int32_t n = samples >= 0.0f ? crt::FloatToInt(samples) : -1;
    if (n < 0 || n >= (1 << 28)) {
        criErr_NotifyCode(kCriErrLevelError, "E06083059", kCriErrInvalidParameter);
        return false;
    }
    *out = static_cast<uint32_t>(n);
    return true;
}
