#include "src/event/event_load.h"

#include <cstdio>
#include <cstring>

#include "platform/layout.h"
#include "port/qtx_file.h"
#include "port/shell_state.h"
#include "port/vx_swap.h"
#include "port/vx_texlist.h"
#include "src/event/event_convert.h"
#include "src/event/event_effects.h"
#include "src/event/event_movie.h"
#include "src/kernel/file_ctl.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/memory.h"
#include "src/kernel/mode.h"
#include "src/kernel/save_record.h"
#include "src/sound/sound.h"
#include "src/event/event_mode.h"
#include "src/kernel/texture.h"
#include "src/kernel/tint.h"
#include "src/object/common_textures.h"

int32_t EventQueuePos = 0;
int32_t EventLoaderState = 0;
int32_t EventStartDelay = 0;

namespace {

constexpr const char* kSourceName = "..\\..\\src\\event\\event_load";
constexpr size_t kViewCounterEvents = StoryFlagCount;  // one byte per event 0-609
constexpr uint8_t kViewCounterCap = 200;
constexpr size_t kUnlock3493 = 0x3493;
constexpr size_t kUnlock3494 = 0x3494;

struct ConsoleBlock {
    alignas(32) uint8_t scene[kEventSceneBufferSize];
    uint8_t caption[kEventCaptionBufferSize];
};
static_assert(sizeof(ConsoleBlock) == kEventSceneBufferSize + kEventCaptionBufferSize, "one contiguous block");

ConsoleBlock gBlock;
alignas(32) uint8_t gTimeline[kEventTimelineBufferSize];

struct LoadedEvent {
    uint8_t* scene = nullptr;
    uint32_t sceneLength = 0;
    uint8_t* motions = nullptr;
    uint32_t captionLength = 0;
    void* texlistBlock = nullptr;
    VxTexlist* texlist = nullptr;
    bool texturesLoaded = false;
    bool commonEffects = false;  // the common effect textures are this event's
    int32_t language = -1;
} gLoaded;

uint8_t* FileBuffer() { return ModuleBuffer(); }

enum class Read { kMissing, kDone, kOverrun };

// Reads a PRS file through the file buffer and expands it into [dst, dst + cap).
Read ExpandFile(const char* name, uint8_t* dst, size_t cap, uint32_t* length) {
    int32_t size = 0;
    if (QTX_GetFileSize(name, &size) != 0 || size <= 0) return Read::kMissing;
    if (size_t(size) > kEventFileBufferSize) return Read::kOverrun;
    int32_t read = 0;
    const int32_t expanded = LoadPrsFileTo(name, dst, cap, FileBuffer(), kEventFileBufferSize, &read);
    if (expanded < 0) return read == 0 ? Read::kMissing : Read::kOverrun;
    *length = uint32_t(expanded);
    return Read::kDone;
}

// Reads an uncompressed file into [dst, dst + cap).
Read ReadFile(const char* name, uint8_t* dst, size_t cap, uint32_t* length) {
    int32_t size = 0;
    if (QTX_GetFileSize(name, &size) != 0 || size <= 0) return Read::kMissing;
    int32_t read = 0;
    if (ReadFileToBuffer(name, &read, dst, cap) != 0)
        return read == 0 && size_t(size) <= cap ? Read::kMissing : Read::kOverrun;
    *length = uint32_t(read);
    return Read::kDone;
}

void ApplySubstitutions() {
    // Only the four queue entries; the position is 4 while the last one loads.
    if (EventQueuePos < 0 || EventQueuePos >= 4) return;
    int32_t& entry = EventQueue[EventQueuePos];
    if (entry == 429 && SaveGameData[kUnlock3494] != 0) entry = 430;
    if (entry == 532 && SaveGameData[kUnlock3493] != 0) entry = 430;
    if (entry == 360) entry = 361;
}

void CountViewing(int32_t event) {
    if (event < 0 || size_t(event) >= kViewCounterEvents) return;
    if (StoryFlags[event] < kViewCounterCap) ++StoryFlags[event];
}

// The voice-language timeline (in the scene buffer) merged into the text one:
// text cues lose their voices (a cue that carried only a voice is emptied),
// then every voice cue goes to the first empty text cue (cue 0 when none).
void MergeVoices(const uint8_t* voiceTimeline) {
    constexpr uint32_t kSound = 0x800, kCount = 512, kSize = 72;
    auto s16 = [](const uint8_t* p) {
        int16_t v;
        std::memcpy(&v, p, 2);
        return v;
    };
    auto s32 = [](const uint8_t* p) {
        int32_t v;
        std::memcpy(&v, p, 4);
        return v;
    };
    for (uint32_t i = 0; i < kCount; ++i) {
        uint8_t* cue = gTimeline + kSound + i * kSize;
        if (s16(cue + 6) < 0) continue;
        const int16_t none = -1;
        std::memcpy(cue + 6, &none, 2);
        if (int8_t(cue[4]) < 0 && int8_t(cue[5]) < 0 && cue[8] == 0 && cue[24] == 0) std::memset(cue, 0, 4);
    }
    for (uint32_t i = 0; i < kCount; ++i) {
        const uint8_t* voice = voiceTimeline + kSound + i * kSize;
        if (s16(voice + 6) < 0) continue;
        uint32_t target = 0;
        for (uint32_t j = 0; j < kCount; ++j) {
            if (s32(gTimeline + kSound + j * kSize) == 0) {
                target = j;
                break;
            }
        }
        uint8_t* cue = gTimeline + kSound + target * kSize;
        std::memcpy(cue + 6, voice + 6, 2);
        std::memcpy(cue, voice, 4);
    }
}

// The texture-list file expanded into its block: offsets from the block start
// become addresses; every offset and count is checked against the file.
VxTexlist* ConvertTexlistFile(uint8_t* block, uint32_t length) {
    auto be = [&](uint32_t at) { return __builtin_bswap32(*reinterpret_cast<uint32_t*>(block + at)); };
    if (length < 4) return nullptr;
    const uint32_t header = be(0);
    if (header % 4 != 0 || uint64_t(header) + 8 > length) return nullptr;
    const uint32_t entries = be(header);
    const uint32_t count = be(header + 4);
    if (entries % 4 != 0 || uint64_t(entries) + uint64_t(count) * 12 > length) return nullptr;
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t name = be(entries + 12 * i);
        if (name >= length || std::memchr(block + name, 0, length - name) == nullptr) return nullptr;
    }
    auto* list = reinterpret_cast<VxTexlist*>(block + header);
    auto* names = reinterpret_cast<VxTexName*>(block + entries);
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t name = be(entries + 12 * i);
        names[i].name = block + name;
    }
    list->textures = names;
    list->count = count;
    *reinterpret_cast<uint32_t*>(block) = Ref32<VxTexlist>(list).word();
    return list;
}

int32_t Fail() {
    ReleaseEventLoad();
    QTX_ChangeDataDir("..");
    EventLoaderState = 0;
    return -2;
}

int32_t LoadSceneEvent(int32_t event) {
    char name[32];
    uint32_t length = 0;
    // 1. Captions of the event's range in the text language.
    const int language = TextLanguage;
    const char range = event < 100 ? 'H' : (event < 200 ? 'D' : 'L');
    std::snprintf(name, sizeof name, "evmes%c%1d.prs", range, language);
    gLoaded.captionLength = 0;
    switch (ExpandFile(name, gBlock.caption, kEventCaptionBufferSize, &length)) {
        case Read::kOverrun: return Fail();
        case Read::kDone: gLoaded.captionLength = length; break;
        case Read::kMissing: break;
    }
    // 3. Timelines: the default, then the text language's on top.
    bool timelineRead = false;
    std::snprintf(name, sizeof name, "e%04d_0.prs", event);
    for (int pass = 0; pass < 2; ++pass) {
        switch (ExpandFile(name, gTimeline, kEventTimelineBufferSize, &length)) {
            case Read::kOverrun: return Fail();
            case Read::kDone:
                // A short first file leaves no bytes of an earlier event behind it.
                if (!timelineRead && length < kEventTimelineBytes)
                    std::memset(gTimeline + length, 0, kEventTimelineBytes - length);
                timelineRead = true;
                break;
            case Read::kMissing: break;
        }
        if (language == 0) std::snprintf(name, sizeof name, "e%04d_j.prs", event);
        else std::snprintf(name, sizeof name, "e%04d_%1d.prs", event, language);
    }
    // A timeline left from an earlier event is converted already.
    if (timelineRead) SwapEventTimeline(gTimeline);
    // 4. Voices of another language.
    if (VoiceLanguage != language) {
        if (VoiceLanguage == 0) std::snprintf(name, sizeof name, "e%04d_j.prs", event);
        else std::snprintf(name, sizeof name, "e%04d_%1d.prs", event, int(VoiceLanguage));
        switch (ExpandFile(name, gBlock.scene, kEventSceneBufferSize, &length)) {
            case Read::kOverrun: return Fail();
            case Read::kDone:
                if (length < kEventTimelineBytes) std::memset(gBlock.scene + length, 0, kEventTimelineBytes - length);
                SwapEventTimeline(gBlock.scene);
                MergeVoices(gBlock.scene);
                break;
            case Read::kMissing: break;
        }
    }
    // 5. The texture-list block.
    gLoaded.texlistBlock = AllocTagged(kEventTexlistBlockSize, kSourceName, 0);
    if (gLoaded.texlistBlock == nullptr) gLoaded.texlistBlock = AllocTagged(kEventTexlistBlockSize, kSourceName, 0);
    if (gLoaded.texlistBlock == nullptr) return Fail();
    // 6. The texture list and its textures.
    std::snprintf(name, sizeof name, "e%04dtexlist.prs", event);
    auto* listBlock = static_cast<uint8_t*>(gLoaded.texlistBlock);
    switch (ExpandFile(name, listBlock, kEventTexlistBlockSize, &length)) {
        case Read::kOverrun: return Fail();
        case Read::kDone:
            gLoaded.texlist = ConvertTexlistFile(listBlock, length);
            if (gLoaded.texlist == nullptr) return Fail();
            std::snprintf(name, sizeof name, "e%04dtexture.prs", event);
            gLoaded.texturesLoaded = LoadTexlistFileFrom(gLoaded.texlist, name, FileBuffer(), kEventFileBufferSize) > 0;
            break;
        case Read::kMissing: break;
    }
    // 7. The scene, then the motion file at the next 32-byte boundary.
    std::snprintf(name, sizeof name, "e%04d.prs", event);
    switch (ExpandFile(name, gBlock.scene, kEventSceneBufferSize, &length)) {
        case Read::kOverrun: return Fail();
        case Read::kDone: gLoaded.sceneLength = length; break;
        case Read::kMissing: gLoaded.sceneLength = 0; break;
    }
    uint32_t motionLength = 0;
    const size_t motionAt = (size_t(gLoaded.sceneLength) + 31) & ~size_t(31);
    std::snprintf(name, sizeof name, "e%04dmotion.bin", event);
    if (motionAt < kEventSceneBufferSize) {
        switch (ReadFile(name, gBlock.scene + motionAt, kEventSceneBufferSize - motionAt, &motionLength)) {
            case Read::kOverrun: return Fail();
            case Read::kDone: break;
            case Read::kMissing: motionLength = 0; break;
        }
    } else if (QTX_GetFileSize(name, nullptr) == 0) {
        return Fail();
    }
    // 8. The scene: the image is the expanded scene file.
    if (gLoaded.sceneLength != 0) {
        ConsoleImage image{gBlock.scene, kEventSceneConsole, gLoaded.sceneLength};
        vxBeginSwapPass();
        const bool converted = SwapEventScene(image, gBlock.scene);
        vxEndSwapPass();
        if (!converted) return Fail();
        gLoaded.scene = gBlock.scene;
        // The texture list of the texture-list file replaces the scene's own.
        *reinterpret_cast<uint32_t*>(gBlock.scene + 4) = Ref32<VxTexlist>(gLoaded.texlist).word();
    }
    // 9, 10. Motions, and the scenes' motion numbers.
    EventMotionFile motions{gBlock.scene + motionAt, motionLength};
    if (motionLength != 0) {
        vxBeginSwapPass();
        const bool converted = ConvertEventMotionFile(motions);
        vxEndSwapPass();
        if (!converted) return Fail();
        gLoaded.motions = motions.data;
    }
    if (gLoaded.scene != nullptr) {
        int32_t last = 0;
        std::memcpy(&last, gLoaded.scene + 8, 4);
        auto* scenes = reinterpret_cast<uint8_t*>(uintptr_t(*reinterpret_cast<uint32_t*>(gLoaded.scene)));
        if (!ResolveEventMotionNumbers(motions, scenes, last)) return Fail();
    }
    // 11. The event effect textures, from the event folder; then the common
    // effect textures (the particles' and the lens flare's), from the data folder.
    LoadEventEffectTexlist();
    QTX_ChangeDataDir("..");
    gLoaded.commonEffects = LoadCommonEffectTextures() == 1;
    // 12. The sound bank.
    QTX_ChangeDataDir("EVENT");
    std::snprintf(name, sizeof name, "e%04d.mlt", event);
    LoadEventSoundBank(name);
    QTX_ChangeDataDir("..");
    // 13.
    gLoaded.language = language;
    EventLoaderState = 0;
    return event;
}

}  // namespace

int32_t LoadEvent() {
    QTX_ChangeDataDir("EVENT");
    ApplySubstitutions();
    switch (EventLoaderState) {
        case 0:
            CurrentEvent = (EventQueuePos >= 0 && EventQueuePos < 4) ? EventQueue[EventQueuePos] : -1;
            ++EventQueuePos;
            EventLoaderState = 2;
            QTX_ChangeDataDir("..");
            return -1;
        case 2: {
            const int32_t event = CurrentEvent;
            CountViewing(event);
            if (event >= 400) {
                MovieOverlayFlag = (StoryNumber == 1 && event == 409) ? 1 : 0;
                char name[32];
                std::snprintf(name, sizeof name, "e%04d_m.sfd", event);
                PlayMovieBlocking(name, 0, 17);
                EventLoaderState = 0;
                QTX_ChangeDataDir("..");
                return event;
            }
            if (++EventStartDelay > 2) EventLoaderState = 3;
            QTX_ChangeDataDir("..");
            return -1;
        }
        case 3:
            ReleaseEventLoad();
            if (CurrentEvent < 0) {
                EventLoaderState = 0;
                QTX_ChangeDataDir("..");
                return -2;
            }
            return LoadSceneEvent(CurrentEvent);
        default: QTX_ChangeDataDir(".."); return -1;
    }
}

void ReleaseEventLoad() {
    ReleaseEventEffectTexlist();
    if (gLoaded.commonEffects) ReleaseCommonEffectTextures();
    if (gLoaded.texturesLoaded && gLoaded.texlist != nullptr) vxReleaseTexlist(gLoaded.texlist);
    if (gLoaded.texlistBlock != nullptr) FreeTagged(gLoaded.texlistBlock, kSourceName, 0);
    gLoaded = LoadedEvent{};
}

uint8_t* EventConsoleBlock() { return gBlock.scene; }
uint8_t* EventTimelineBuffer() { return gTimeline; }
uint8_t* EventSceneHeader() { return gLoaded.scene; }
uint32_t EventSceneLength() { return gLoaded.sceneLength; }
uint8_t* EventMotionFileData() { return gLoaded.motions; }
uint32_t EventCaptionLength() { return gLoaded.captionLength; }
VxTexlist* EventTexlist() { return gLoaded.texlist; }
int32_t EventTimelineLanguage() { return gLoaded.language; }
