// SJMEDIATOR: presents an engine stream joint (CriSj) through the stream library's
// twelve-slot interface, so that the stream library's decoders read and write the
// engine's joints.
#pragma once
#include <cstdint>

#include "cri/adx/sj.h"
#include "cri/base/cri_sj.h"

struct SjMediator {
    SjObject base;  // the interface table pointer comes first
    const uint8_t* identifier;
    CriSj* sj;
};

// The mediator's 16-byte identifier.
extern const uint8_t kSjMediatorIdentifier[16];

SjMediator* criSjMediator_Create(void* work, int32_t size);
void criSjMediator_SetSj(SjMediator* mediator, CriSj* sj);
// Work bytes a mediator needs (its size and 8 bytes of alignment slack).
constexpr int32_t kSjMediatorWorkSize = static_cast<int32_t>(sizeof(SjMediator)) + 8;
