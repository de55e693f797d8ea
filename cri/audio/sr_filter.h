// The renderer's filter kit: complex numbers for the designs, circular delay lines
// (plain, comb, all-pass, comb with a filter in its loop), the biquad section and
// its band-pass design.
//
// Per-sample work is single precision; only the design runs in double precision.
#pragma once
#include <cstdint>

#include "cri/base/cri_heap.h"

struct criSrComplex {
    double re;
    double im;
};
criSrComplex* criSrComplex_Add(criSrComplex* out, const criSrComplex* a, const criSrComplex* b);
criSrComplex* criSrComplex_Mul(criSrComplex* out, const criSrComplex* a, const criSrComplex* b);
// a / b as ((b.re a.re + b.im a.im) / |b|^2, (b.re a.im - b.im a.re) / |b|^2).
criSrComplex* criSrComplex_Div(criSrComplex* out, const criSrComplex* a, const criSrComplex* b);
criSrComplex* criSrComplex_Scale(criSrComplex* out, const criSrComplex* a, double x);

// A biquad section (up to 8 coefficients of each kind; this system uses 3).
class CriSrDfIir {
public:
    CriSrDfIir() = default;
    virtual ~CriSrDfIir() = default;

    // One sample: y = ((b0 x + b2 x2) + b1 x1) - a2 y2 - a1 y1, histories keep y,
    // the output is y * gain.
    float Process(float x) {
        const float t0 = b[0] * x;
        const float t1 = t0 + b[2] * this->x[1];
        const float t2 = t1 + b[1] * this->x[0];
        const float t3 = t2 - a[2] * y[1];
        const float out = t3 - a[1] * y[0];
        this->x[1] = this->x[0];
        this->x[0] = x;
        y[1] = y[0];
        y[0] = out;
        return out * gain;
    }

    uint32_t designWord = 0;
    float gain = 0.0f;
    uint32_t na = 0;
    float a[8] = {};
    float y[8] = {};
    uint32_t nb = 0;
    float b[8] = {};
    float x[8] = {};
};
static_assert(sizeof(void*) != 4 || sizeof(CriSrDfIir) == 148);

// Designs a band-pass from low to high hertz at the sampling rate (bilinear
// transform of B s / (s^2 + B s + W^2)). Returns 1, or 0 with the section
// untouched when the edges are out of order (an unstable section).
int32_t criSrDfIir_DesignBandPass(CriSrDfIir* section, float rate, float low, float high);
void criSrDfIir_CopyCoefficients(CriSrDfIir* section, const CriSrDfIir* from);

// A circular delay line of a power-of-two length.
class CriSrDfDelay {
public:
    CriSrDfDelay() = default;
    virtual ~CriSrDfDelay();
    CriSrDfDelay(const CriSrDfDelay&) = delete;
    CriSrDfDelay& operator=(const CriSrDfDelay&) = delete;

    // Sets the delay in samples: a new zeroed buffer of the smallest power of two
    // not below delay + 1 (and the minimum length), from the heap with the given
    // allocation kind. Failure reports "E06083059" and leaves no buffer.
    int32_t SetDelay(CriHeap heap, int32_t kind, uint32_t delay);
    void FreeBuffer();

    // The value stored `delay` samples ago (one sample ago for 0), then the write
    // position moves on; Store puts the new value there.
    float Read() {
        const float d = buffer[(write - delay + 1u) & mask];
        write = (write + 1u) & mask;
        return d;
    }
    void Store(float v) { buffer[write] = v; }

    float* buffer = nullptr;
    uint32_t length = 0;
    uint32_t delay = 0;
    uint32_t write = 0;
    uint32_t mask = 0;
    uint32_t minLength = 1;
    CriHeap heap = nullptr;
};

class CriSrDfCmf : public CriSrDfDelay {
public:
    float g = 0.0f;
};

class CriSrDfApf : public CriSrDfCmf {
public:
    void SetGain(float gain) {
        g = gain;
        k = 1.0f - gain * gain;
    }
    float Process(float x) {
        const float d = Read();
        Store(d * g + x);
        return d * k - x * g;
    }
    float k = 1.0f;
};

class CriSrDfRsf : public CriSrDfCmf {
public:
    float Process(float x) {
        const float d = Read();
        Store(filter.Process(d) * g + x);
        return d;
    }
    CriSrDfIir filter;
};

// Converts a sample count computed from a time to an integer: truncated toward
// zero, refused (false, "E06083059" reported) when negative, not finite or too
// large for a delay line.
bool criSrDf_SamplesFromTime(float samples, uint32_t* out);
