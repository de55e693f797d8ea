#include "src/kernel/event_probe.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/win_debug.h"
#include "port/qtx_movie.h"
#include "port/render/back_buffer_probe.h"
#include "port/vx_texlist.h"
#include "src/kernel/probe_pictures.h"

namespace {

constexpr int kMaxEventProbeFrames = 8;

struct EventProbeFrames {
    int32_t frame[kMaxEventProbeFrames] = {};
    int count = 0;
};

// The scene frames to probe (none: no probe), read once.
const EventProbeFrames& EventFramesToProbe() {
    static const EventProbeFrames frames = [] {
        EventProbeFrames f;
        uint32_t read[kMaxEventProbeFrames] = {};
        f.count = ReadProbeList("KORVALE_EVENT_PROBE", read, kMaxEventProbeFrames, true);
        for (int i = 0; i < f.count; ++i) f.frame[i] = int32_t(read[i]);
        return f;
    }();
    return frames;
}

const std::string& EventProbeFolder() {
    static const std::string folder = [] {
        const char* text = std::getenv("KORVALE_EVENT_PROBE_IMAGE");
        return std::string(text != nullptr ? text : "");
    }();
    return folder;
}

// The texture-list entry read at each probed frame (-1: none), read once.
int32_t EventProbeTextureEntry() {
    static const int32_t entry = [] {
        uint32_t read[1] = {};
        return ReadProbeList("KORVALE_EVENT_PROBE_TEXTURE", read, 1, true) == 1 ? int32_t(read[0]) : -1;
    }();
    return entry;
}

struct EventProbeNote {
    bool noted = false;
    int32_t event = -1;
    float frame = 0.0f;
    const VxTexlist* texlist = nullptr;
};
EventProbeNote g_eventNote;
// The event and scene clock of the last probed-for frame; a clock that goes
// back (a new event or a replay) starts the probes afresh.
int32_t g_eventProbed = -1;
float g_eventLastFrame = 0.0f;
bool g_eventDone[kMaxEventProbeFrames] = {};

void WriteEventProbeImage(const std::vector<uint8_t>& rgb, uint32_t w, uint32_t h, int32_t event, int32_t frame) {
    const std::string& folder = EventProbeFolder();
    if (folder.empty()) return;
    char name[64];
    std::snprintf(name, sizeof name, "/event-%d-%d.ppm", int(event), int(frame));
    const std::string path = folder + name;
    const bool written = WriteProbePicture(path, rgb.data(), rgb.size(), w, h);
    if (!written) {
        const std::string line = "event probe: the frame could not be written to " + path + "\n";
        win::OutputDebugString(line.c_str());
    }
}

// The device texture entry k of the list names, or null.
Ostrel::RenderCore::RenderTexture* EntryTexture(const VxTexlist* list, int32_t k) {
    if (list == nullptr || list->textures == nullptr || k < 0 || uint32_t(k) >= list->count) return nullptr;
    const VxTexTableEntry* record = vxBindableEntry(list->textures[k]);
    return record != nullptr && record->info != nullptr ? record->info->desc.texture : nullptr;
}

void ProbeEventSceneTexture(int32_t event, int32_t frame, const VxTexlist* list, int32_t k) {
    Ostrel::RenderCore::RenderTexture* texture = EntryTexture(list, k);
    std::vector<uint8_t> rgb;
    uint32_t w = 0, h = 0;
    char line[160];
    if (texture == nullptr || !Ostrel::RenderCore::ReadTextureRgb(texture, &rgb, &w, &h)) {
        std::snprintf(line, sizeof line, "event probe: event %d frame %d texture %d: none\n", int(event), int(frame),
                      int(k));
        win::OutputDebugString(line);
        return;
    }
    QTXMoviePlayer* player = MovieManagerExists() ? GetMovieManager()->current : nullptr;
    const bool movie = player != nullptr && player->GetTexture() == texture;
    std::snprintf(line, sizeof line, "event probe: event %d frame %d texture %d %ux%u movie=%d sum=%08x\n", int(event),
                  int(frame), int(k), unsigned(w), unsigned(h), movie ? 1 : 0,
                  unsigned(ProbeSum(rgb.data(), rgb.size())));
    win::OutputDebugString(line);
    const std::string& folder = EventProbeFolder();
    if (folder.empty()) return;
    char name[64];
    std::snprintf(name, sizeof name, "/event-%d-%d-texture.ppm", int(event), int(frame));
    if (!WriteProbePicture(folder + name, rgb.data(), rgb.size(), w, h)) {
        const std::string text = "event probe: the texture could not be written to " + folder + name + "\n";
        win::OutputDebugString(text.c_str());
    }
}

void ProbeEventSceneFrame(int32_t event, int32_t frame) {
    std::vector<uint8_t> rgb;
    uint32_t w = 0, h = 0;
    char line[128];
    if (!Ostrel::RenderCore::ReadBackBufferRgb(&rgb, &w, &h)) {
        std::snprintf(line, sizeof line, "event probe: event %d frame %d: the frame could not be read\n", int(event),
                      int(frame));
        win::OutputDebugString(line);
        return;
    }
    const uint32_t sum = ProbeSum(rgb.data(), rgb.size());
    std::snprintf(line, sizeof line, "event probe: event %d frame %d sum=%08x\n", int(event), int(frame),
                  unsigned(sum));
    win::OutputDebugString(line);
    WriteEventProbeImage(rgb, w, h, event, frame);
}

}  // namespace

void NoteEventSceneFrame(int32_t event, float sceneFrame) {
    if (EventFramesToProbe().count == 0) return;
    g_eventNote.noted = true;
    g_eventNote.event = event;
    g_eventNote.frame = sceneFrame;
}

void NoteEventSceneTexlist(const VxTexlist* list) {
    if (EventFramesToProbe().count == 0) return;
    g_eventNote.texlist = list;
}

void ProbeEventFrame() {
    const EventProbeNote note = g_eventNote;
    g_eventNote = EventProbeNote{};
    const EventProbeFrames& frames = EventFramesToProbe();
    if (!note.noted || frames.count == 0) return;
    if (note.event != g_eventProbed || note.frame < g_eventLastFrame) {
        g_eventProbed = note.event;
        for (bool& done : g_eventDone) done = false;
    }
    g_eventLastFrame = note.frame;
    for (int i = 0; i < frames.count; ++i) {
        if (g_eventDone[i] || note.frame < float(frames.frame[i])) continue;
        g_eventDone[i] = true;
        ProbeEventSceneFrame(note.event, frames.frame[i]);
        if (EventProbeTextureEntry() >= 0)
            ProbeEventSceneTexture(note.event, frames.frame[i], note.texlist, EventProbeTextureEntry());
    }
}
