#include "src/event/mini_event.h"

#include <cstdio>
#include <cstring>

#include "platform/layout.h"
#include "platform/low_memory.h"
#include "platform/win_debug.h"
#include "port/shell_state.h"
#include "port/byte_order.h"
#include "port/qtx_file.h"
#include "port/vx_swap.h"
#include "src/event/event_convert.h"
#include "src/event/event_load.h"
#include "src/camera/camera.h"
#include "src/event/event_timeline.h"
#include "src/kernel/fade.h"
#include "src/kernel/file_ctl.h"
#include "src/kernel/game_flow.h"
#include "src/player/score.h"
#include "src/kernel/sequence.h"
#include "src/sound/sound.h"
#include "src/kernel/task.h"

Task* MiniEventTask = nullptr;
uint8_t MiniEventFinished = 0;

namespace {

using byte_order::ReadBe16;
using byte_order::ReadBe32;

MiniEventState g_state;

constexpr size_t kSubtitleCues = 32;
constexpr size_t kTimelineOffset = 256;
constexpr size_t kTimelineCues = 64;
constexpr size_t kTimelineCueSize = 76;
constexpr int32_t kMusicField = 16;
constexpr int32_t kJingleField = 18;
constexpr uint32_t kOpaqueBlack = 0xff000000u;
constexpr size_t kSubtitleFileCapacity = 256 * 1024;

// A text field of a fixed width: up to its first NUL, never past the field;
// blank fields read as empty.
std::string Field(const uint8_t* p, int32_t width) {
    int32_t n = 0;
    while (n < width && p[n] != 0) ++n;
    std::string s(reinterpret_cast<const char*>(p), static_cast<size_t>(n));
    if (s.find_first_not_of(' ') == std::string::npos) s.clear();
    return s;
}

// The mini-event voice table: key event x 1000 + cue, the voice number being the
// row's position. Only its first and last rows are known here.

void EndMiniEvent() {
    if (MiniEventTask != nullptr) FreeTask(MiniEventTask);
}

void MiniEventDestructor(Task* task) {
    if (MiniEventTask == task) MiniEventTask = nullptr;
    StopAllVibration();
    EndMiniEventPlay();
    MiniEventFinished = 1;
}

void FireTimelineCue(const MiniEventTimelineCue& cue) {
    for (int8_t effect : cue.effect) {
        if (effect >= 0) PlaySoundEffect(effect, 0, 0, 0);
    }
    if (cue.voiceCue >= 0) PlayMiniEventVoice(cue.voiceCue);
    if (cue.music == "-") PlayBgm();
    else if (!cue.music.empty()) RequestBgm(cue.music.c_str());
    if (cue.fade == 1 || cue.fade == 2)
        win::OutputDebugString(cue.fade == 1 ? "Mini event fade in\n" : "Mini event fade out\n");
    if (cue.fade == 1) {
        FadeColour = kOpaqueBlack;
        g_state.fade = 1;
    } else if (cue.fade == 2) {
        g_state.fade = 2;
    }
    if (cue.vibration > 0) PlayVibrationCode(cue.vibration);
}

}  // namespace

const MiniEventState& CurrentMiniEvent() { return g_state; }

bool ParseMiniEventCues(const uint8_t* data, size_t size, MiniEventState* out) {
    if (data == nullptr || size > kMiniEventCueCapacity) return false;
    uint8_t buffer[kMiniEventCueCapacity] = {};
    std::memcpy(buffer, data, size);
    out->subtitles.clear();
    out->timeline.clear();
    for (size_t i = 0; i < kSubtitleCues; ++i) {
        const uint8_t* p = buffer + 8 * i;
        const int32_t frame = static_cast<int32_t>(ReadBe32(p));
        if (frame <= 0) continue;
        out->subtitles.push_back({frame, static_cast<int32_t>(ReadBe32(p + 4))});
    }
    for (size_t i = 0; i < kTimelineCues; ++i) {
        const uint8_t* p = buffer + kTimelineOffset + kTimelineCueSize * i;
        MiniEventTimelineCue cue;
        cue.frame = static_cast<int32_t>(ReadBe32(p));
        if (cue.frame <= 0) continue;
        cue.fade = static_cast<int8_t>(p[4]);
        cue.effect[0] = static_cast<int8_t>(p[5]);
        cue.effect[1] = static_cast<int8_t>(p[6]);
        cue.voiceCue = static_cast<int16_t>(ReadBe16(p + 8));
        cue.music = Field(p + 10, kMusicField);
        cue.jingle = Field(p + 26, kJingleField);
        cue.vibration = static_cast<int32_t>(ReadBe32(p + 44));
        out->timeline.push_back(cue);
    }
    return true;
}

// The subtitle texts come from the event caption file: its entries and rows
// are found and converted by the event caption search on a copy of the file
// (console pointers at the caption buffer's address, checked against it).
bool FindEventTexts(const uint8_t* file, size_t size, int32_t event, std::vector<std::string>* texts) {
    texts->clear();
    if (file == nullptr || size == 0 || size > kEventCaptionBufferSize) return false;
    // The conversion turns offsets into 32-bit references in place: the copy lies low.
    LowBytes copy(file, file + size);
    ConsoleImage image{copy.data(), kEventCaptionConsole, uint32_t(size)};
    vxBeginSwapPass();
    const uint8_t* entry = FindCaptionEntry(image, event);
    vxEndSwapPass();
    if (entry == nullptr || image.refused) return false;
    int32_t rows;
    std::memcpy(&rows, entry + 8, 4);
    uint32_t word;
    std::memcpy(&word, entry + 4, sizeof word);
    const uint8_t* rowList = Ref32<const uint8_t>::FromWord(word);
    for (int32_t i = 0; rowList != nullptr && i < rows; ++i) {
        std::memcpy(&word, rowList + 8 * i + 4, sizeof word);
        const char* text = Ref32<const char>::FromWord(word);
        texts->emplace_back(text != nullptr ? text : "");
    }
    return true;
}

bool LoadMiniEvent(int32_t n) {
    MiniEventState next;
    next.number = n;
    char name[32];
    QTX_ChangeDataDir("EVENT");
    bool ok = true;
    // The scene: expanded into the shared scene buffer, its offsets checked
    // against what was expanded.
    auto* scene = reinterpret_cast<uint8_t*>(DemoInputBuffer);
    static_assert(sizeof(DemoInputBuffer) == kMiniEventSceneCapacity, "the scene shares the demo buffer");
    std::snprintf(name, sizeof name, "me%04d.prs", static_cast<int>(n));
    const int32_t sceneSize = LoadPrsFileTo(name, scene, kMiniEventSceneCapacity);
    ok = sceneSize >= 44;
    if (ok) {
        const uint32_t size = static_cast<uint32_t>(sceneSize);
        next.castMask = ReadBe32(scene);
        const uint32_t header = ReadBe32(scene + 4);
        if ((next.castMask & ~0x1FFu) != 0 || header < 44 || header > size - 8) ok = false;
        for (int32_t slot = 0; ok && slot < kMiniEventCastSlots; ++slot) {
            if ((next.castMask & (1u << slot)) == 0) continue;
            const uint32_t cast = ReadBe32(scene + 8 + 4 * slot);
            if (cast < 44 || cast > size - 13 * 4) ok = false;
        }
        if (ok) {
            next.length = static_cast<int32_t>(ReadBe32(scene + header + 4));
            if (next.length <= 0) ok = false;
        }
    }
    // The subtitle texts in the text language (none when the file is missing).
    if (ok) {
        const char letter = n < 100 ? 'H' : (n < 200 ? 'D' : 'L');
        std::snprintf(name, sizeof name, "evmes%c%1d.prs", letter, static_cast<int>(TextLanguage));
        std::vector<uint8_t> texts(kSubtitleFileCapacity);
        const int32_t size = LoadPrsFileTo(name, texts.data(), texts.size());
        if (size > 0) FindEventTexts(texts.data(), static_cast<size_t>(size), n, &next.texts);
    }
    // The cue file: at most its buffer; a larger one is refused.
    if (ok) {
        std::snprintf(name, sizeof name, "me%04d_%1d.scr", static_cast<int>(n), static_cast<int>(TextLanguage));
        int32_t size = 0;
        if (QTX_GetFileSize(name, &size) == 0) {
            static uint8_t cues[kMiniEventCueCapacity];
            std::memset(cues, 0, sizeof cues);
            int32_t read = 0;
            if (ReadFileToBuffer(name, &read, cues, sizeof cues) != 0 ||
                !ParseMiniEventCues(cues, static_cast<size_t>(read), &next))
                ok = false;
        }
    }
    QTX_ChangeDataDir("..");
    DemoInputPresent = 0;  // the scene has overwritten the demo buffer
    if (!ok) return false;
    g_state = next;
    char line[64];
    std::snprintf(line, sizeof line, "Mini event %d: %d frames\n", static_cast<int>(n), static_cast<int>(next.length));
    win::OutputDebugString(line);
    return true;
}

int32_t StartMiniEvent() {
    if (g_state.number < 0) return -1;
    if (MiniEventTask != nullptr) FreeTask(MiniEventTask);
    MiniEventTask = CreateTaskWithWorks(kTaskWorkObject, 2, MiniEventExec, "miniEventExec");
    if (MiniEventTask == nullptr) return -1;
    MiniEventTask->destructor = MiniEventDestructor;
    MiniEventActive = 1;
    MiniEventFinished = 0;
    // Play holds while the scene plays (the duel controls stand still).
    PlayHoldFlag = 1;
    for (int32_t layer = 14; layer < kCameraLayerCount; ++layer) CameraReleaseLayer(layer, 0);
    // The scene's camera: step 1.0, the end callback, turned about the origin.
    CameraMotionRequest request{};
    request.frameStep = 1.0f;
    request.flags = kCameraMotionCallEnd | kCameraMotionRotateAboutOrigin;
    request.onEnd = EndMiniEvent;
    CameraStartMotion(0, &request);
    g_state.frame = 0;
    g_state.fade = 0;
    return 0;
}

void MiniEventExec(Task*) {
    const int32_t previous = g_state.frame;
    if (g_state.frame < g_state.length - 1) ++g_state.frame;
    const int32_t frame = g_state.frame;
    for (const MiniEventSubtitleCue& cue : g_state.subtitles) {
        if (cue.frame <= previous || cue.frame > frame) continue;
        const char* text = (cue.text >= 0 && static_cast<size_t>(cue.text) < g_state.texts.size())
                               ? g_state.texts[static_cast<size_t>(cue.text)].c_str()
                               : "";
        OpenMessageWindow(1, text, 0, TextLanguage);
        const std::string line = std::string("Mini event subtitle: ") + text + "\n";
        win::OutputDebugString(line.c_str());
    }
    for (const MiniEventTimelineCue& cue : g_state.timeline) {
        if (cue.frame > previous && cue.frame <= frame) FireTimelineCue(cue);
    }
    if (g_state.fade == 1 && ScreenFadeIn()) g_state.fade = 0;
    else if (g_state.fade == 2 && ScreenFadeOut()) g_state.fade = 0;
    // The scene's camera motion ends the mini event; the scene's camera track is
    // not read yet, so the scene's last frame stands for its end.
    if (previous == frame) EndMiniEvent();
}

void ResetMiniEventState() {
    if (MiniEventTask != nullptr) {
        MiniEventTask->destructor = nullptr;
        MiniEventTask = nullptr;
    }
    g_state = MiniEventState();
    MiniEventFinished = 0;
    EndMiniEventPlay();
}

void PlayMiniEventVoice(int32_t cue) {
    const int32_t voice = FindEventVoice(g_state.number * 1000 + cue);
    if (voice >= 0) PlayVoice(2, voice);
}

bool VibrationArguments(int32_t code, int32_t* args) {
    if (code <= 9999999) {
        args[0] = code % 100;
        args[1] = code % 10000 / 100;
        args[2] = code / 1000000;
        args[3] = code % 1000000 / 10000;
        return false;
    }
    code %= 10000000;
    args[0] = code / 1000000;
    args[1] = code % 1000000 / 10000;
    args[2] = code % 10000 / 100;
    args[3] = code % 100;
    return true;
}

void PlayVibrationCode(int32_t code) {
    if (code <= 0) return;
    int32_t a[4];
    if (VibrationArguments(code, a)) VibrateDecay(a[0], a[1], a[2], a[3]);
    else Vibrate(a[0], a[1], a[2], a[3]);
}
