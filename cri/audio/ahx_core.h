// The AHX stream decoder: an ADX-style header followed by MPEG audio Layer II frames
// (single channel, the lower sampling frequencies), read through a bit reader over
// an input stream joint and written 96 samples per step into an output joint as
// 32-bit floats (full scale 1.0). Both joints have the stream library's interface.
#pragma once
#include <cstdint>

#include "cri/adx/sj.h"

struct AhxsjdObject;
using AHXSJD = AhxsjdObject*;

enum : uint8_t {
    kAhxsjdStopped = 0,
    kAhxsjdWaitingHeader = 1,
    kAhxsjdDecoding = 2,
    kAhxsjdFinished = 3,
};

constexpr int32_t kAhxsjdSamplesPerStep = 96;
constexpr int32_t kAhxsjdMaxStreamHeader = 508;  // longest header length field accepted

const char* AHXSJD_Init();
void AHXSJD_Finish();
// Needs AHXSJD_GetWorkSize() bytes of work area; null when it does not fit.
AHXSJD AHXSJD_Create(SJ input, int32_t numOutputs, SJ* outputs, void* work, int32_t workSize);
int32_t AHXSJD_GetWorkSize();
void AHXSJD_Destroy(AHXSJD handle);
void AHXSJD_Start(AHXSJD handle);
void AHXSJD_Stop(AHXSJD handle);
void AHXSJD_ExecServer(AHXSJD handle);
uint8_t AHXSJD_GetStat(AHXSJD handle);
// Only 32-bit float samples are written; any other width is refused (returns -1).
int32_t AHXSJD_SetOutputBits(AHXSJD handle, int32_t bits);
// Samples written plus samples written before the last loop.
int32_t AHXSJD_GetDecodedSamples(AHXSJD handle);
// Tells the decoder no more input will come, so a last frame shorter than a whole
// frame's bytes is decoded with what there is.
void AHXSJD_SetInputEnded(AHXSJD handle, int32_t ended);
// The stream header's sample rate and total (0 before it is read).
int32_t AHXSJD_GetSampleRate(AHXSJD handle);
int32_t AHXSJD_GetTotalSamples(AHXSJD handle);

// The matrixing step: 32 subband samples to the 64 values of the synthesis ring.
void AHXSJD_Matrix(const float* subband, const float* matrix, float* out);
