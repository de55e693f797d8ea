#include "src/kernel/play_probe.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "platform/win_debug.h"
#include "port/render/back_buffer_probe.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/stage_session.h"

namespace {

// The step to probe (0: no probe), read once.
uint32_t ProbeStep() {
    static const uint32_t step = [] {
        const char* text = std::getenv("KORVALE_PLAY_PROBE");
        if (text == nullptr || text[0] == '\0') return 0u;
        char* end = nullptr;
        const unsigned long v = std::strtoul(text, &end, 10);
        return (*end == '\0' && v > 0 && v < 1000000ul) ? uint32_t(v) : 0u;
    }();
    return step;
}

// The probed rectangle, in fractions of the screen: clear of the HUD's labels,
// digits and icons along the edges.
constexpr float kLeft = 0.15f, kTop = 0.25f, kRight = 0.85f, kBottom = 0.75f;

bool g_probed = false;  // this session's step has been probed

}  // namespace

void ProbePlayFrame() {
    const uint32_t step = ProbeStep();
    if (step == 0) return;
    if (!StageModeLoaded() || SessionLogicSteps < step) {
        g_probed = false;  // a new session counts its steps from 0
        return;
    }
    if (g_probed || SessionLogicSteps != step) return;
    g_probed = true;
    Ostrel::RenderCore::BackBufferProbe probe;
    if (!Ostrel::RenderCore::ProbeBackBuffer(kLeft, kTop, kRight, kBottom, &probe)) {
        char line[96];
        std::snprintf(line, sizeof line, "play probe: stage %d step %u: the frame could not be read\n",
                      int(CurrentStage), unsigned(step));
        win::OutputDebugString(line);
        return;
    }
    const uint32_t w = uint32_t(kRight * float(probe.width)) - uint32_t(kLeft * float(probe.width));
    const uint32_t h = uint32_t(kBottom * float(probe.height)) - uint32_t(kTop * float(probe.height));
    char line[128];
    std::snprintf(line, sizeof line, "play probe: stage %d step %u sum=%08x lit=%u of %u\n", int(CurrentStage),
                  unsigned(step), unsigned(probe.sum), unsigned(probe.lit), unsigned(w * h));
    win::OutputDebugString(line);
}
