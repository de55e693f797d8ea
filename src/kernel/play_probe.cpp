#include "src/kernel/play_probe.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/win_debug.h"
#include "port/render/back_buffer_probe.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/probe_pictures.h"
#include "src/kernel/stage_session.h"

namespace {

constexpr int kMaxProbeSteps = 8;

// The steps to probe in each session, in the order given (none: no probe),
// read once.
struct ProbeSteps {
    uint32_t step[kMaxProbeSteps] = {};
    int count = 0;
};

const ProbeSteps& Steps() {
    static const ProbeSteps steps = [] {
        ProbeSteps s;
        s.count = ReadProbeList("KORVALE_PLAY_PROBE", s.step, kMaxProbeSteps, false);
        return s;
    }();
    return steps;
}

// The folder the probed frames are written to as pictures (empty: none).
const std::string& ImageFolder() {
    static const std::string folder = [] {
        const char* text = std::getenv("KORVALE_PLAY_PROBE_IMAGE");
        return std::string(text != nullptr ? text : "");
    }();
    return folder;
}

// The probed rectangle, in fractions of the screen: clear of the HUD's labels,
// digits and icons along the edges.
constexpr float kLeft = 0.15f, kTop = 0.25f, kRight = 0.85f, kBottom = 0.75f;

uint32_t g_lastStep = 0;  // the session's step count on the last frame
uint32_t g_drawnFrames = 0, g_undrawnFrames = 0;

bool ProbedFramesOnly() {
    static const bool only = [] {
        const char* text = std::getenv("KORVALE_PLAY_PROBE_ONLY");
        return text != nullptr && text[0] == '1' && text[1] == '\0';
    }();
    return only;
}

// The whole frame as a binary portable pixmap, "probe-S-N.ppm" in the folder.
void WriteProbeImage(uint32_t step) {
    const std::string& folder = ImageFolder();
    if (folder.empty()) return;
    std::vector<uint8_t> rgb;
    uint32_t w = 0, h = 0;
    char name[64];
    std::snprintf(name, sizeof name, "/probe-%d-%u.ppm", int(CurrentStage), unsigned(step));
    const std::string path = folder + name;
    const bool written =
        Ostrel::RenderCore::ReadBackBufferRgb(&rgb, &w, &h) && WriteProbePicture(path, rgb.data(), rgb.size(), w, h);
    if (!written) {
        char line[160];
        std::snprintf(line, sizeof line, "play probe: the frame could not be written to %s\n", path.c_str());
        win::OutputDebugString(line);
    }
}

void Probe(uint32_t step) {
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
    WriteProbeImage(step);
}

}  // namespace

void ProbePlayFrame() {
    const ProbeSteps& steps = Steps();
    if (steps.count == 0) return;
    // A new session counts its steps from 0; each listed step is probed on the
    // first frame the count reaches it.
    const uint32_t now = StageModeLoaded() ? SessionLogicSteps : 0;
    if (now == g_lastStep) return;
    g_lastStep = now;
    for (int i = 0; i < steps.count; ++i)
        if (steps.step[i] == now) Probe(now);
}

void PrepareProbedFrame() {
    if (!ProbedFramesOnly()) return;
    // The frame's logic moves the session's step count on by one, or starts a
    // new session from its first steps: a frame is drawn when a probed step
    // may be reached in it (with no step listed, none is).
    const uint32_t now = StageModeLoaded() ? SessionLogicSteps : 0;
    const ProbeSteps& steps = Steps();
    bool draw = false;
    for (int i = 0; i < steps.count; ++i)
        draw = draw || steps.step[i] <= 2 || (steps.step[i] >= now && steps.step[i] <= now + 2);
    ++(draw ? g_drawnFrames : g_undrawnFrames);
    Ostrel::RenderCore::SetRasterizingSkipped(!draw);
}

void ReportProbedFrames() {
    if (!ProbedFramesOnly()) return;
    char line[96];
    std::snprintf(line, sizeof line, "play probe: %u frames drawn, %u undrawn\n", unsigned(g_drawnFrames),
                  unsigned(g_undrawnFrames));
    win::OutputDebugString(line);
}
