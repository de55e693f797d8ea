#include "src/event/event_mode.h"

#include <cstring>

#include <cstdarg>

#include "platform/win_debug.h"
#include "port/qtx_timer.h"
#include "port/vx_view.h"
#include <cstdio>
#include "port/shell_state.h"
#include "port/vx_screen2d.h"
#include "port/vx_chunk.h"
#include "port/vx_object.h"
#include "port/vx_swap.h"
#include "port/vx_texlist.h"
#include "src/sound/adx.h"
#include "src/event/event_convert.h"
#include "src/event/event_load.h"
#include "src/event/event_movie.h"
#include "src/event/event_scene.h"
#include "src/event/event_timeline.h"
#include "src/kernel/fade.h"
#include "src/kernel/frontend_hooks.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/hud_state.h"
#include "src/kernel/main_gc.h"
#include "src/kernel/message_window.h"
#include "src/kernel/mode.h"
#include "src/object/o_trail.h"
#include "src/object/stage_lights.h"
#include "src/object/objects.h"
#include "src/kernel/particlecore.h"
#include "src/player/player_input.h"
#include "src/kernel/save_record.h"
#include "src/kernel/sequence.h"
#include "src/sound/sound.h"
#include "src/kernel/stage_session.h"
#include "src/kernel/task.h"
#include "src/kernel/text_surface.h"
#include "src/kernel/texture.h"

int32_t EventQueue[4] = {-1, -1, -1, -1};
int32_t EventRestartRequest = 0;

const int16_t SideBarEventTable[kSideBarEventCount] = {21,  24,  25,  100, 101, 126, 128,
                                                       129, 203, 205, 206, 360, 361, 409};
const FollowUpMovie FollowUpMovieTable[2] = {{28, 428}, {208, 609}};

ModeDescriptor EventMode = {{'E', 'V', 'E', 'N', 'T', ' ', ' ', ' '}, ModeKindEvent, EventInit, EventFree, EventExec};

namespace {

constexpr int kEventTaskListSize = 16;
constexpr uint32_t kPlayTimeCap = 0x7FFFFF00u;
constexpr uint8_t kAllEmblems = 180;
constexpr double kSaveWaitMs = 1000.0;

struct EventTaskList {
    Task* tasks[kEventTaskListSize];
    int32_t count;
};
EventTaskList gTasks{};
Task* gExecTask = nullptr;

int32_t gCleanedUp = 0;
int32_t gFramePhase = 0;
uint8_t gSavedHudVisible = 0;
uint8_t gSavedScoreDisplay = 0;
uint32_t gSavedControlWord = 0;  // the graphics control word before the mode
double gSaveStart = 0.0;
bool gHasCaption = false;
bool gHasDeformers = false;
VxTexlist* gMovieTexlist = nullptr;

// The typed caption.
struct CaptionState {
    const char* text;
    int32_t x;
    int32_t shown;        // units shown
    int32_t subState;     // 0 start, 1 type, 2 hold, 3 gone
    int32_t returnState;  // where the hold goes on to
    int32_t countdown;
    char visible[kEventCaptionTextSize];
};
CaptionState gCaption{};
// The surface of the visible text, made again only when the text changes.
TextSurface* gCaptionSurface = nullptr;
char gSurfaceText[kEventCaptionTextSize];

void RecordTask(Task* task) {
    if (task != nullptr && gTasks.count < kEventTaskListSize) gTasks.tasks[gTasks.count++] = task;
}

double NowMs() { return GetElapsedMilliseconds(QTXFrameTimer::GetInstance()); }

void AdvanceStoryStep() { ++StoryStep; }

void ReleaseCaptionSurface() {
    if (gCaptionSurface != nullptr) FreeTextSurface(gCaptionSurface);
    gCaptionSurface = nullptr;
    gSurfaceText[0] = '\0';
}

void DrawCaption() {
    if (gCaption.visible[0] == '\0') return;
    if (gCaptionSurface == nullptr || std::strcmp(gSurfaceText, gCaption.visible) != 0) {
        ReleaseCaptionSurface();
        gCaptionSurface = CreateTextSurface(gCaption.visible, TextLanguage, -1, -1);
        if (gCaptionSurface == nullptr) return;
        std::memcpy(gSurfaceText, gCaption.visible, sizeof gSurfaceText);
    }
    const bool wide = ScreenHeight > 0.0f && ScreenWidth / ScreenHeight > 1.6f;
    if (wide) DrawTextSurface(gCaptionSurface, nullptr, float(gCaption.x), 201.6f, 1.2f, 1.2f);
    else DrawTextSurface(gCaptionSurface, nullptr, float(gCaption.x) + 40.0f, 208.0f, 1.0f, 1.0f);
}

void FillEventStageHooks() {
    StageHooks[0] = reinterpret_cast<StageHook>(&OpenMessageWindowHook);
    StageHooks[1] = reinterpret_cast<StageHook>(&AllocTrail);
    StageHooks[2] = reinterpret_cast<StageHook>(&DrawTrail);
    StageHooks[3] = reinterpret_cast<StageHook>(&FreeTrail);
    for (int i = 4; i <= 9; ++i) StageHooks[i] = nullptr;
    StageHooks[10] = reinterpret_cast<StageHook>(&MovieHookPause);
    StageHooks[11] = reinterpret_cast<StageHook>(&MovieHookStatus);
    StageHooks[12] = &MovieHookStop;
    StageHooks[13] = EmptyFunctionAs<StageHook>();
}

void CountPlayTime() {
    auto count = [](size_t offset) {
        uint32_t v;
        std::memcpy(&v, SaveGameData + offset, 4);
        if (v < kPlayTimeCap) ++v;
        std::memcpy(SaveGameData + offset, &v, 4);
    };
    if (SavedEmblemCount() < kAllEmblems) count(save_offset::kPlayTime);
    count(save_offset::kTotalPlayTime);
}

bool StartPressed() { return (PadStates[0].pressed & input_bits::kStart) != 0; }

bool EventCannotBeSkipped(int32_t event) { return event == 28 || event == 208 || event == 210 || event == 211; }

int32_t FollowUpMovieOf(int32_t event) {
    for (const FollowUpMovie& row : FollowUpMovieTable)
        if (row.event == event) return row.movie;
    return -1;
}

void PlayFollowUpMovie(int32_t movie) {
    char name[32];
    std::snprintf(name, sizeof name, "e%04d_m.sfd", movie);
    MovieOverlayFlag = 0;
    PlayMovieBlocking(name, 0, 0);
}

// The end-of-event decision: replay, the next queued event, or the end of the
// queue. Returns the mode's result.
int32_t EndOfEvent() {
    if (EventRestartRequest != 0) {
        EventState = 5;
        return 0;
    }
    if (EventQueuePos < 4 && EventQueue[EventQueuePos] >= 0) {
        EventState = 0;
        return 0;
    }
    switch (EventQueue[0]) {
        case 28:
        case 131:
            if (FrontEndCalls.updateEmblemsAndUnlocks != nullptr) FrontEndCalls.updateEmblemsAndUnlocks();
            AdvanceStoryStep();
            return 1;
        case 350:
        case 360:
        case 361: AdvanceStoryStep(); return 1;
        default:
            EventState = 7;
            gSaveStart = NowMs();
            return 0;
    }
}

void PlayLogicStep() {
    for (int32_t level = 0; level <= 5; ++level) ExecTaskLevel(level);
    StepEventTimeline();
    if (gHasDeformers) UpdateEventDeformers();
}

int32_t StateLoad() {
    vxEnableColorWrite();  // opaque depth, colour writes on
    DisplayPassCode = 2;
    EventInputByte = 1;
    const int32_t event = LoadEvent();
    if (event == -1) return 0;
    if (event >= 400 || event == -2) return EndOfEvent();
    // A scene event whose scene file is missing or empty has nothing to play:
    // it is over at once (its scene clock would never reach an end).
    if (EventSceneHeader() == nullptr) {
        EventSay("Event %d: no scene, nothing to play\n", int(event));
        EventEndCleanup();
        gCleanedUp = 1;
        return EndOfEvent();
    }
    gHasCaption = false;
    const uint8_t* entry = FindEventCaption();
    SetEventTimelineCaption(entry);
    gHasCaption = StartEventCaption(entry, EventTimelineBuffer());
    gHasDeformers = false;
    // Header word 0x1C: the pointer to the deformable tree's pointer.
    const uint8_t* header = EventSceneHeader();
    Ref32<Ref32<void>> deformable = nullptr;  // a 32-bit word of the converted header
    if (header != nullptr) std::memcpy(&deformable, header + 0x1C, sizeof deformable);
    if (deformable != nullptr && *deformable != nullptr) {
        CreateEventDeformers();
        gHasDeformers = true;
    }
    FadeColour = 0;
    EventState = 1;
    EventSay("Event %d: loaded%s%s\n", int(event), gHasCaption ? ", caption " : "", gHasCaption ? gCaption.text : "");
    return 0;
}

void StateStart() {
    gCleanedUp = 0;
    CreateParticleCoreTask();
    ResetSceneClock();
    ApplyUpgradeVisibility();
    CreateMovieTextureSlots();
    ResetEventTimeline();
    EventInputByte = 1;
    StopAllSoundEffects();
    gFramePhase = 0;
    EventState = gHasCaption ? 2 : 3;
}

void StateCaption() {
    if (StepEventCaption() != 0) {
        LogicSteps = 1;
        EventState = 3;
        return;
    }
    ExecAllTaskLevels();
    DisplayAllTasks();
}

void StatePlay() {
    PlayLogicStep();
    if (FrameRateMode == 2 && ++gFramePhase >= 5) {
        gFramePhase = 0;
        ExecAllTaskLevels();
        StepEventTimeline();
        if (gHasDeformers) UpdateEventDeformers();
    }
    DisplayAllTasks();
    DrawEventSideBars();
    if (EventState == 4) EventSay("Event %d: ended at scene frame %.1f\n", int(CurrentEvent), double(SceneFrame));
    if (EventRestartRequest != 0) {
        EventState = 4;
        PauseAllSound();
        return;
    }
    const int32_t event = CurrentEvent;
    if (EventState == 3 && event >= 0 && event < int32_t(StoryFlagCount) && StoryFlags[event] != 0 &&
        !EventCannotBeSkipped(event) && StartPressed()) {
        EventState = 4;
        EventSay("Event %d: skipped at scene frame %.1f\n", int(event), double(SceneFrame));
    }
}

int32_t StateEnd() {
    if (EventRestartRequest == 0) {
        EventEndCleanup();
        gHasDeformers = false;
    }
    StopAllSoundEffects();
    if (EventRestartRequest == 0) {
        const int32_t movie = FollowUpMovieOf(CurrentEvent);
        if (movie >= 0) PlayFollowUpMovie(movie);
        gCleanedUp = 1;
    }
    return EndOfEvent();
}

void StateRestart() {
    if (EventQueuePos > 0) --EventQueuePos;
    EventRestartRequest = 0;
    EventState = 0;
    const int32_t entry = EventQueue[EventQueuePos];
    if (entry >= 0 && entry < 400 && gCleanedUp == 0) {
        EventEndCleanup();
        gHasDeformers = false;
        gCleanedUp = 1;
    }
    ResumeGameSound();
    StopBgm();
}

int32_t StateSave() {
    if (ActiveSaveSlotByte != 0xFF && FrontEndCalls.setCardIndicatorMode != nullptr)
        FrontEndCalls.setCardIndicatorMode(1);
    if (NowMs() - gSaveStart <= kSaveWaitMs) return 0;
    PauseOwner = 0;
    // Without the save data there is nothing to write, as with no save file chosen.
    const int32_t saved = FrontEndCalls.saveGameProgress != nullptr ? FrontEndCalls.saveGameProgress() : 1;
    AdvanceStoryStep();
    EventSay("Event queue done: saved (%d), story %d step %d\n", int(saved), int(StoryNumber), int(StoryStep));
    return 1;
}

}  // namespace

void EventSay(const char* format, ...) {
    char line[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    win::OutputDebugString(line);
}

VxTexlist* EventMovieTexlist() { return gMovieTexlist; }

int32_t IsSideBarEvent(int32_t event) {
    for (int16_t e : SideBarEventTable)
        if (e == event) return 1;
    return 0;
}

float EventSideBarWidth(int32_t event, float windowWidth, float windowHeight) {
    if (windowWidth <= 0.0f || windowHeight <= 0.0f) return 0.0f;
    const float ratio = (windowWidth / 640.0f) / (windowHeight / 480.0f);
    if (!(ratio > 1.0f) || IsSideBarEvent(event) == 0) return 0.0f;
    return (ratio - 1.0f) * 640.0f * 0.5f;
}

void DrawEventSideBars() {
    const float w = EventSideBarWidth(CurrentEvent, ScreenWidth, ScreenHeight);
    if (w <= 0.0f) return;
    // Opaque (blend codes one, zero), untextured, unfogged, in front of all;
    // the screen's nearest depth stands for depth 0.
    constexpr uint32_t kBlack = 0xFF000000u;
    constexpr float kDepth = 1.0f;
    vxSetFog(0, vxFogSettings.start, vxFogSettings.end, vxFogSettings.color);
    if (vxRenderState != nullptr) vxRenderState->materialB = (vxRenderState->materialB & 0x03FFFFFFu) | 0x20000000u;
    const float top = 1.0f, bottom = 481.0f;
    const float lefts[2] = {-w, 641.0f};
    for (float left : lefts) {
        const VxScreenVertexColored v[4] = {{left, top, kDepth, kBlack},
                                            {left + w, top, kDepth, kBlack},
                                            {left, bottom, kDepth, kBlack},
                                            {left + w, bottom, kDepth, kBlack}};
        vxDrawPolygon2D(0, 4, v);
    }
    if (vxRenderState != nullptr) vxRenderState->materialB = (vxRenderState->materialB & 0x03FFFFFFu) | 0x94000000u;
    vxApplyFog();
}

int32_t BuildCaptionText(const char* text, int32_t units, char* out, int32_t outSize) {
    if (out == nullptr || outSize <= 0) return 0;
    int32_t used = 0, total = 0;
    const auto* p = reinterpret_cast<const uint8_t*>(text);
    while (p != nullptr && *p != 0) {
        const bool shown = total < units;
        if (*p == 0x07) {
            p += 1;
        } else if (*p == 0x0A) {
            if (shown && used + 1 < outSize) out[used++] = '\n';
            p += 1;
        } else {
            if (p[1] == 0) {  // a lead byte without its second byte ends the text
                ++total;
                break;
            }
            if (shown && used + 2 < outSize) {
                out[used++] = char(p[0]);
                out[used++] = char(p[1]);
            }
            p += 2;
        }
        ++total;
    }
    out[used] = '\0';
    return total;
}

const uint8_t* FindEventCaption() {
    if (EventCaptionLength() == 0 || EventConsoleBlock() == nullptr) return nullptr;
    ConsoleImage image{EventConsoleBlock() + kEventSceneBufferSize, kEventCaptionConsole, EventCaptionLength()};
    vxBeginSwapPass();
    const uint8_t* entry = FindCaptionEntry(image, CurrentEvent);
    vxEndSwapPass();
    return image.refused ? nullptr : entry;
}

bool StartEventCaption(const uint8_t* entry, const uint8_t* timeline) {
    gCaption = CaptionState{};
    if (entry == nullptr || timeline == nullptr) return false;
    int32_t rows;
    std::memcpy(&rows, entry + 8, 4);
    Ref32<uint8_t> rowList;  // the entry's words are 32-bit, pointers too
    std::memcpy(&rowList, entry + 4, sizeof rowList);
    if (rowList == nullptr || rows <= 0) return false;
    if (rows > int32_t(kTimelineCaptionCount)) rows = int32_t(kTimelineCaptionCount);
    for (int32_t i = 0; i < rows; ++i) {
        int32_t frame, x;
        std::memcpy(&frame, timeline + 8 * i, 4);
        std::memcpy(&x, timeline + 8 * i + 4, 4);
        if (frame != -1) continue;
        Ref32<const char> text;
        std::memcpy(&text, rowList + 8 * i + 4, sizeof text);
        if (text == nullptr) return false;
        gCaption.text = text;
        gCaption.x = x;
        return true;
    }
    return false;
}

int32_t StepEventCaption() {
    CaptionState& c = gCaption;
    if (c.text == nullptr) return 1;
    switch (c.subState) {
        case 0:
            c.shown = 0;
            c.countdown = 0;
            c.returnState = 1;
            c.subState = 1;
            [[fallthrough]];
        case 1: {
            ++c.shown;
            const int32_t units = BuildCaptionText(c.text, c.shown, c.visible, kEventCaptionTextSize);
            if (c.shown > units) {
                c.returnState = 3;
            } else {
                // The newest unit: walk to it.
                const auto* p = reinterpret_cast<const uint8_t*>(c.text);
                for (int32_t u = 1; u < c.shown; ++u) p += (*p == 0x07 || *p == 0x0A) ? 1 : 2;
                const bool twoByte = *p != 0x07 && *p != 0x0A && *p != 0;
                if (twoByte && !(p[0] == 0x81 && p[1] == 0x40)) PlaySoundEffect(kCaptionTypingSound, 0, 0, 0);
            }
            DrawCaption();
            c.countdown = 6;
            c.subState = 2;
            return 0;
        }
        case 2:
            if (c.countdown != 0) {
                --c.countdown;
            } else {
                c.subState = c.returnState;
            }
            DrawCaption();
            return 0;
        default: {
            if (c.visible[0] != '\0') {
                c.visible[0] = '\0';
                ReleaseCaptionSurface();
            }
            const int32_t was = c.countdown++;
            if (was > 5) {
                c.text = nullptr;
                return 1;
            }
            return 0;
        }
    }
}

const char* EventCaptionText() { return gCaption.visible; }
bool EventCaptionActive() { return gCaption.text != nullptr; }

void EventInit() {
    ResetEventView();
    StartScreenModeTasks();  // one step a frame, the lists emptied, the stream task
    EventRestartRequest = 0;
    gTasks = EventTaskList{};
    gMovieTexlist = CreateTexlistFromFile("forMovie");
    if (gMovieTexlist != nullptr) vxLoadTexlist(gMovieTexlist);
    // No stage lights: the event sets its own two.
    ClearStageLightTables();
    for (int32_t light = 0; light < kVxLightCount; ++light) VxActiveLightMask &= ~vxLightMaskBits[light];
    gExecTask = CreateTaskWithWorks(kTaskWorkObject, 1, eventExec, "eventExec");
    if (gExecTask != nullptr) {
        gExecTask->display = EventSceneDisplay;
        gExecTask->destructor = EmptyFunction;
        gExecTask->display3 = EventSceneLateDisplay;
        gExecTask->preDisplay = EventScenePreDisplay;
    }
    RecordTask(gExecTask);
    ResetEventMovieWork();
    FillEventStageHooks();
    EventState = 0;
    gSavedHudVisible = HudVisible;
    gSavedScoreDisplay = DisplaySwitches[1];
    HudVisible = 0;
    DisplaySwitches[1] = 0;
    SoundListeners[0] = VxVector{EventCamera.eye[0], EventCamera.eye[1], EventCamera.eye[2]};
    EventQueuePos = 0;
    // Models are not culled by their spheres during an event.
    gSavedControlWord = VxDrawFlags;
    VxDrawFlags &= ~uint32_t(kVxDrawCull);
    gCleanedUp = 1;
    gCaption = CaptionState{};
    // The save indicator, made when none exists.
    if (FrontEndCalls.startCardIndicator != nullptr) FrontEndCalls.startCardIndicator();
    FadeColour = 0;
}

int32_t EventExec() {
    CountPlayTime();
    UpdatePlayerInput();
    switch (EventState) {
        case 0: return StateLoad();
        case 1: StateStart(); return 0;
        case 2: StateCaption(); return 0;
        case 3: StatePlay(); return 0;
        case 4: return StateEnd();
        case 5: StateRestart(); return 0;
        case 7: return StateSave();
        default: return 0;
    }
}

void EventFree() {
    for (int32_t i = 0; i < gTasks.count; ++i)
        if (gTasks.tasks[i] != nullptr) FreeTask(gTasks.tasks[i]);
    gTasks = EventTaskList{};
    gExecTask = nullptr;
    // A scene the mode did not get to release (the mode freed mid-event).
    if (gCleanedUp == 0) {
        EventEndCleanup();
        gCleanedUp = 1;
    }
    ReleaseCaptionSurface();
    gCaption = CaptionState{};
    HudVisible = gSavedHudVisible;
    DisplaySwitches[1] = gSavedScoreDisplay;
    HudStatusByte = 1;
    SoundListeners[0] = VxVector{0.0f, 0.0f, 0.0f};
    if (AdxTask != nullptr && GetAdxTaskWork() != nullptr && GetAdxTaskWork()->musicHandle != 0) StopBgm();
    StopAllSoundEffects();
    SoundStatusByte = 0;
    FreeEventMovieWork();
    if (gMovieTexlist != nullptr) {
        vxReleaseTexlist(gMovieTexlist);
        FreeTexlistBlock(gMovieTexlist);
        gMovieTexlist = nullptr;
    }
    if (AdxTask != nullptr) FreeTask(AdxTask);
    VxDrawFlags = gSavedControlWord;
    if (FrontEndCalls.cardShutdown != nullptr) FrontEndCalls.cardShutdown();
    FreeAllTasks();
    ClearStageHooks();
    if (CurrentEvent == 350 || CurrentEvent == 360 || CurrentEvent == 361) {
        ShownEmblemCount = SavedEmblemCount();
        FadeColour = EventFadeColour;
    }
}
