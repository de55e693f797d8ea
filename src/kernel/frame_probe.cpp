// Frame load probes.
#include "src/kernel/frame_probe.h"

int32_t ProbeTickCounter = 0;
uint32_t ProbeClockRate = 0;
int32_t ProbeFrameMark = 0;
int32_t ProbeLevel6Mark = 0;
float FrameStartLoad = 0.0f;
float Level6Load = 0.0f;

float ProbeLoadOf(uint32_t ticks) {
    const float ticksPerFrame = static_cast<float>(ProbeClockRate / 4u) / 60.0f;
    return static_cast<float>(ticks) / ticksPerFrame * 1000.0f;
}

namespace {
int32_t Now() { return static_cast<int32_t>(0u - static_cast<uint32_t>(ProbeTickCounter)); }
}  // namespace

float ProbeFrameStart() {
    ProbeFrameMark = Now();
    FrameStartLoad = ProbeLoadOf(static_cast<uint32_t>(ProbeFrameMark));
    return FrameStartLoad;
}

float ProbeSinceLastMark() {
    const int32_t now = Now();
    const uint32_t elapsed = static_cast<uint32_t>(now) - static_cast<uint32_t>(ProbeFrameMark);
    ProbeFrameMark = now;
    return ProbeLoadOf(elapsed);
}

float ProbeLevel6Start() {
    Level6Load = ProbeLoadOf(static_cast<uint32_t>(ProbeLevel6Mark));
    return Level6Load;
}
