#include "src/frontend/mcwarn.h"

#include <cstdio>
#include <cstring>

#include "port/shell_state.h"
#include "port/byte_order.h"
#include "port/pad.h"
#include "port/vx_view.h"
#include "src/sound/adx.h"
#include "src/frontend/card.h"
#include "src/kernel/fade.h"
#include "src/kernel/file_ctl.h"
#include "src/kernel/memory.h"
#include "src/kernel/mode.h"
#include "src/player/player.h"
#include "src/player/player_input.h"
#include "src/player/score.h"
#include "src/kernel/sequence.h"
#include "src/sound/sound.h"
#include "src/kernel/stage_session.h"
#include "src/kernel/task.h"

int32_t MCWarnStep = 0;
int32_t MCWarnResult = 0;
Task* MCWarnWindow = nullptr;
uint8_t MCWarnCatchUpCounter = 0;
Task* MCWarnTextTask = nullptr;
uint8_t MCWarnProgressiveSelected = 0;
Task* MCWarnQuestionTask = nullptr;

ModeDescriptor MCWarnMode = {
    {'M', 'C', 'W', 'A', 'R', 'N', ' ', ' '}, ModeKindTitle, MCWarnInit, MCWarnFree, MCWarnExec};

void MCWarnProlog() { SetCurrentMode(&MCWarnMode); }

namespace {

constexpr const char* kSlotLetter = "A";
constexpr const char* kTextSource = "..\\..\\src\\mcwarnlib\\mcwarntask";

// The `ManTxt` task's record: the expanded file, its size and its language.
struct WarningFile {
    uint8_t* data;
    uint32_t size;
    int32_t language;
};

char gShownWarningText[kWarningTextBufferSize] = "";
int32_t gShownEntry = -1;

const char* const kWarningFileNames[6] = {"mcwarn_j.prs", "mcwarn_e.prs", "mcwarn_f.prs",
                                          "mcwarn_s.prs", "mcwarn_g.prs", "mcwarn_i.prs"};

const char* WarningFileName(int32_t language) {
    return kWarningFileNames[(language >= 0 && language < 6) ? language : 0];
}

WarningFile* TextTaskFile() {
    return MCWarnTextTask ? reinterpret_cast<WarningFile*>(MCWarnTextTask->userWork) : nullptr;
}

bool LoadWarningFile(int32_t language, WarningFile* into) {
    size_t size = 0;
    void* block = LoadPrsFileAlloc(WarningFileName(language), &size);
    if (block == nullptr) return false;
    into->data = static_cast<uint8_t*>(block);
    into->size = uint32_t(size);
    into->language = language;
    return true;
}

void ManTxtDestructor(Task* task) {
    auto* file = reinterpret_cast<WarningFile*>(task->userWork);
    if (file != nullptr) {
        FreeFileAlloc(file->data);
        FreeTagged(file, kTextSource, 90);
        task->userWork = nullptr;
    }
    if (MCWarnTextTask == task) MCWarnTextTask = nullptr;
}

void ManTxt(Task* task) {
    auto* file = reinterpret_cast<WarningFile*>(task->userWork);
    if (file == nullptr || file->language == TextLanguage) return;
    WarningFile fresh{};
    if (!LoadWarningFile(TextLanguage, &fresh)) return;
    FreeFileAlloc(file->data);
    *file = fresh;
}

// Entry of the file for each warning code 2-28.
int32_t EntryForCode(int32_t code) {
    switch (code) {
        case 2: return 3;
        case 3: return 1;
        case 4: return 2;
        case 5: return 3;
        case 6: return 5;
        case 7: return 4;
        default: return code - 2;
    }
}

// ---- Windows

constexpr uint32_t kWindowText = 0xE0B8C0C0, kWindowBacking = 0xFF503010, kWindowBox = 0xA0B46C28;

// A window's record, kept in its ObjectWork slot.
struct WindowWork {
    int8_t state;
    int8_t shownCode;
    uint16_t counter;
    uint32_t colours[3];  // text, backing, box
};
static_assert(sizeof(WindowWork) <= sizeof(ObjectWork), "the window record fits its work slot");

WindowWork* Window(Task* task) { return reinterpret_cast<WindowWork*>(task->objectWork); }
TextSurface* WindowSurface(Task* task) { return reinterpret_cast<TextSurface*>(task->spare[1]); }

void SetAlpha(uint32_t& colour, int32_t alpha) { colour = (colour & 0x00FFFFFFu) | (uint32_t(alpha) << 24); }
int32_t Alpha(uint32_t colour) { return int32_t(colour >> 24); }

void FreeMCWarnWindowText(Task* task) {
    TextSurface* surface = WindowSurface(task);
    if (surface != nullptr) {
        FreeTextSurface(surface);
        task->spare[1] = 0;
    }
}

void MakeWindowSurface(Task* task, const char* text, bool visible) {
    std::snprintf(gShownWarningText, sizeof gShownWarningText, "%s", text);
    TextSurface* surface = CreateTextSurface(gShownWarningText, TextLanguage, -1, -1);
    task->spare[1] = reinterpret_cast<uintptr_t>(surface);
    WindowWork* w = Window(task);
    w->colours[0] = kWindowText;
    w->colours[1] = kWindowBacking;
    w->colours[2] = kWindowBox;
    if (!visible)
        for (uint32_t& c : w->colours) SetAlpha(c, 0);
    CentreWarningSurface(surface, 240, w->colours[0], w->colours[1], w->colours[2]);
}

// One fade-in step: true once the 60 steps are done.
bool WindowFadeIn(WindowWork* w) {
    if (w->counter++ >= 60) {
        w->counter = 0;
        return true;
    }
    const int32_t caps[3] = {0xE0, 0xFF, 0xA0};
    for (int i = 0; i < 3; ++i) {
        int32_t a = Alpha(w->colours[i]) + 4;
        SetAlpha(w->colours[i], a > caps[i] ? caps[i] : a);
    }
    return false;
}

// One fade-out step: true when the text had faded out at the step.
bool WindowFadeOut(WindowWork* w) {
    if (Alpha(w->colours[0]) == 0) return true;
    for (uint32_t& c : w->colours) {
        int32_t a = Alpha(c) - 4;
        SetAlpha(c, a < 0 ? 0 : a);
    }
    return false;
}

bool Pad01Pressed(uint32_t mask) {
    return (MenuInput[0].pressedWithDirections & mask) != 0 || (MenuInput[1].pressedWithDirections & mask) != 0;
}

void DisplayMCWarnNoCardExecutor(Task* task) {
    WindowWork* w = Window(task);
    switch (w->state) {
        case 0:
            if (WindowFadeIn(w)) w->state = 1;
            break;
        case 1:
            if (++w->counter >= 1200) {
                w->state = 2;
                w->counter = 0;
            } else if (w->counter > 180 && Pad01Pressed(0x306FE)) {
                w->state = 2;
                w->counter = 0;
            }
            break;
        case 2:
            if (WindowFadeOut(w)) {
                w->state = 3;
                KillTaskNextStep(task);
            }
            break;
        default: break;
    }
}

// The surface in the window's colours of this step (they fade).
void DrawWindowSurface(Task* task) {
    TextSurface* surface = WindowSurface(task);
    if (surface == nullptr) return;
    const WindowWork* w = Window(task);
    surface->textColor = w->colours[0];
    surface->backingColor = w->colours[1];
    surface->boxColor = w->colours[2];
    DrawTextSurfaceBox(surface);
}

void DrawMultiWindow(Task* task) {
    int8_t state = Window(task)->state;
    if (state >= 1 && state <= 3) DrawWindowSurface(task);
}

Task* CreateWindowTask(TaskCallback exec, const char* name) {
    CreateMCWarnTextTask();
    Task* task = CreateTask(0, exec, name);
    if (task == nullptr) return nullptr;
    task->objectWork = AllocObjectWork();
    if (task->objectWork == nullptr) {
        FreeTask(task);
        return nullptr;
    }
    task->destructor = FreeMCWarnWindowText;
    return task;
}

// A single-text window: the code's text formatted with its argument.
Task* CreateSingleWindow(const char* name, int32_t entryCode, bool useNumber, bool visible) {
    Task* task = CreateWindowTask(DisplayMCWarnNoCardExecutor, name);
    if (task == nullptr) return nullptr;
    task->display5 = DrawWindowSurface;
    char text[kWarningTextBufferSize];
    FormatWarningText(text, sizeof text, GetMCWarnText(entryCode), useNumber ? nullptr : kSlotLetter, useNumber, 3);
    gShownEntry = EntryForCode(entryCode);
    MakeWindowSurface(task, text, visible);
    return task;
}

void BuildMCWarnMultiText(Task* task) {
    FreeMCWarnWindowText(task);
    int32_t code = Window(task)->shownCode;
    char text[kWarningTextBufferSize];
    if (code == 2 || code == 5) FormatWarningText(text, sizeof text, GetMCWarnText(code), kSlotLetter, false, 0);
    else if (code == 6) FormatWarningText(text, sizeof text, GetMCWarnText(code), nullptr, true, 3);
    else std::snprintf(text, sizeof text, "%s", GetMCWarnText(code));
    gShownEntry = EntryForCode(code);
    MakeWindowSurface(task, text, false);
}

void DisplayMCWarnMultiExecutor(Task* task) {
    WindowWork* w = Window(task);
    switch (w->state) {
        case 0:
            w->shownCode = CardWarningLevel;
            if (w->shownCode != 2 && w->shownCode != 5 && w->shownCode != 6 && w->shownCode != 7)
                KillTaskNextStep(task);
            BuildMCWarnMultiText(task);
            w->state = 1;
            break;
        case 1:
            if (WindowFadeIn(w)) w->state = 2;
            break;
        case 2:
            if (CardWarningLevel == 0) {
                w->state = 3;
                w->counter = 0;
            } else if (ConnectedPads[0] != -1) {
                if (w->shownCode != 0 && w->shownCode != 4 && (GetPadState(0)->pressed & 0xE) != 0) w->state = 3;
                else if (CardWarningLevel != w->shownCode) w->state = 4;
            }
            break;
        case 3:
            if (WindowFadeOut(w)) {
                w->state = 5;
                KillTaskNextStep(task);
            }
            break;
        case 4:
            FreeMCWarnWindowText(task);
            w->state = 0;
            break;
        default: break;
    }
}

// ---- Executors

MCWarnExecutorWork* Executor(Task* task) { return reinterpret_cast<MCWarnExecutorWork*>(task->objectWork); }
static_assert(sizeof(MCWarnExecutorWork) <= sizeof(ObjectWork), "the executor record fits its work slot");

void CommonSetUp() {
    FadeColour = 0xFF000000u;
    PlayerInputEnabled = 1;
}

Task* CreateExecutorTask(TaskCallback exec, const char* name) {
    CommonSetUp();
    Task* task = CreateTask(0, exec, name);
    if (task == nullptr) return nullptr;
    task->objectWork = AllocObjectWork();
    if (task->objectWork == nullptr) {
        FreeTask(task);
        return nullptr;
    }
    Executor(task)->voice = -1;
    return task;
}

bool WindowFinished() { return MCWarnWindow != nullptr && MCWarnWindow->exec == FreeTask; }

// The executors of a window: fade in, wait for the window to end (the no-card
// kind plays its voice on the 121st waiting step), fade out, report done.
void RunWindowExecutor(Task* task, bool withVoice) {
    MCWarnExecutorWork* e = Executor(task);
    switch (e->state) {
        case 0:
            if (ScreenFadeIn()) e->state = 1;
            break;
        case 1:
            if (withVoice && e->counter++ == 120 && e->voice >= 0) PlayVoice(2, e->voice);
            if (WindowFinished()) {
                e->state = 2;
                PlayerInputEnabled = 0;
            }
            break;
        case 2:
            if (ScreenFadeOut()) {
                e->state = 3;
                MCWarnResult = 1;
            }
            break;
        default: break;
    }
}

void MCWarnNoCardExecutor(Task* task) { RunWindowExecutor(task, true); }
void MCWarnMultiExecutor(Task* task) { RunWindowExecutor(task, false); }

constexpr int32_t kNoCardVoices[10] = {1061, 1062, 1055, 1051, 1054, 1058, 1057, 1056, 1059, 1052};
constexpr int32_t kNoCapacityVoices[10] = {1073, 1074, 1067, 1063, 1066, 1070, 1069, 1068, 1071, 1064};

Task* CreateSingleExecutor(const char* windowName, int32_t entryCode, bool useNumber, bool visible,
                           const int32_t* voices) {
    Task* task = CreateExecutorTask(MCWarnNoCardExecutor, "MCWarnNoCardExecutor");
    if (task != nullptr) {
        task->display = EmptyFunction;
        if (voices != nullptr) Executor(task)->voice = voices[ChooseMCWarnVoice()];
    }
    MCWarnWindow = CreateSingleWindow(windowName, entryCode, useNumber, visible);
    return task;
}

// ---- Progressive question and format offer

constexpr uint32_t kChosenBox = 0xFF008080, kOtherBox = 0xFF000000;
constexpr uint32_t kQuestionText = 0xFFB8C0C0, kQuestionBacking = 0xFF503010, kQuestionBox = 0xFFB46C28;

struct QuestionTexts {
    TextSurface* surfaces[4];  // question, first answer, second answer, result
    uint32_t answerBoxes[2];
};
QuestionTexts gQuestion{};

VxRenderMode ProgressiveRenderMode() {
    VxRenderMode mode = vxDefaultRenderMode;
    mode.tvMode = 2;
    mode.bufferMode = 0;
    const uint8_t filter[7] = {0, 0, 21, 22, 21, 0, 0};
    std::memcpy(mode.copyFilter, filter, sizeof filter);
    return mode;
}

void ChooseAnswer(uint8_t choice, MCWarnExecutorWork* e) {
    e->choice = choice;
    gQuestion.answerBoxes[0] = choice == 0 ? kChosenBox : kOtherBox;
    gQuestion.answerBoxes[1] = choice == 0 ? kOtherBox : kChosenBox;
}

void MCWarnProgressiveExecutor(Task* task) {
    MCWarnExecutorWork* e = Executor(task);
    const uint32_t pressed = MenuInput[0].pressedWithDirections;
    switch (e->state) {
        case 0:
            if (MenuInput[0].heldWithDirections & 0x2) {
                e->state = 1;
            } else {
                MCWarnResult = -1;
                task->display = nullptr;
            }
            break;
        case 1:
            if (ScreenFadeIn()) e->state = 2;
            break;
        case 2:
            if (pressed & 0x10) {
                ChooseAnswer(0, e);
                PlaySoundEffect(0x8000, 0, 0, 0);
            } else if (pressed & 0x20) {
                ChooseAnswer(1, e);
                PlaySoundEffect(0x8000, 0, 0, 0);
            }
            if (pressed & 0x2) {
                e->choice = 1;
                e->state = 8;
                PlayerInputEnabled = 0;
            } else if (pressed & 0xC) {
                e->state = e->choice == 0 ? 3 : 8;
                PlayerInputEnabled = 0;
                PlaySoundEffect(0x8001, 0, 0, 0);
            }
            break;
        case 3:
            if (ScreenFadeOut()) {
                e->state = 4;
                e->counter = 0;
            }
            break;
        case 4:
            if (e->counter++ >= 4) {
                e->state = 5;
                e->counter = 0;
                vxRenderMode = ProgressiveRenderMode();
                MCWarnProgressiveSelected = 1;
            }
            break;
        case 5:
            if (e->counter++ >= 200) e->state = 6;
            break;
        case 6:
            if (ScreenFadeIn()) {
                e->state = 7;
                PlayerInputEnabled = 1;
            }
            break;
        case 7:
            if (e->counter++ >= 240 || (GetPadState(0)->pressed & 0xE) != 0) e->state = 8;
            break;
        case 8:
            if (ScreenFadeOut()) {
                e->state = 9;
                MCWarnResult = e->choice == 0 ? 1 : -1;
            }
            break;
        default: break;
    }
}

void DrawMCWarnProgressive(Task* task) {
    MCWarnExecutorWork* e = Executor(task);
    const bool resultOnly = e->state == 6 || e->state == 7 || (e->state == 8 && e->choice == 0);
    if (resultOnly) {
        if (gQuestion.surfaces[3]) DrawTextSurfaceBox(gQuestion.surfaces[3]);
        return;
    }
    for (int i = 0; i < 3; ++i) {
        TextSurface* s = gQuestion.surfaces[i];
        if (s == nullptr) continue;
        if (i > 0) s->boxColor = gQuestion.answerBoxes[i - 1];
        DrawTextSurfaceBox(s);
    }
}

void FreeQuestionTexts() {
    if (MCWarnTextTask != nullptr) KillTaskNextStep(MCWarnTextTask);
    for (TextSurface*& s : gQuestion.surfaces) {
        if (s != nullptr) FreeTextSurface(s);
        s = nullptr;
    }
}

TextSurface* QuestionSurface(int32_t code) { return CreateTextSurface(GetMCWarnText(code), TextLanguage, -1, -1); }

Task* CreateMCWarnProgressiveExecutor() {
    Task* task = CreateExecutorTask(MCWarnProgressiveExecutor, "MCWarnProgressiveExecutor");
    CreateMCWarnTextTask();
    // Entries 8 to 11: the question, the two answers below it, the result.
    static const int32_t kCentreLines[4] = {240, 352, 384, 240};
    for (int i = 0; i < 4; ++i) {
        gQuestion.surfaces[i] = QuestionSurface(10 + i);
        CentreWarningSurface(gQuestion.surfaces[i], kCentreLines[i], kQuestionText, kQuestionBacking, kQuestionBox);
    }
    if (task != nullptr) {
        task->display = DrawMCWarnProgressive;
        ChooseAnswer(0, Executor(task));
    }
    MCWarnQuestionTask = task;
    return task;
}

void MCWarnFormatExecutor(Task* task) {
    MCWarnExecutorWork* e = Executor(task);
    if (e->state == 0) {
        // The offer needs a mounted slot 0; no card operation mounts one, so the
        // offer goes straight to its fade-out.
        PlayerInputEnabled = 0;
        e->state = 1;
    }
    if (e->state == 1 && ScreenFadeOut()) {
        e->state = 2;
        MCWarnResult = 1;
    }
}

Task* CreateMCWarnFormatExecutor() {
    Task* task = CreateExecutorTask(MCWarnFormatExecutor, "MCWarnFormatExecutor");
    CreateMCWarnTextTask();
    CardUnmountSlot(0);
    CardUnmountSlot(1);
    return task;
}

void CreateExecutorForStep(int32_t step) {
    const int32_t code = CardWarningLevel;
    switch (step) {
        case 0: CreateSingleExecutor("DisplayMCWarnNoCardExecutor", 2, false, false, kNoCardVoices); break;
        case 3: CreateSingleExecutor("DisplayMCWarnNoFileNumCapacityExecutor", 14, false, true, nullptr); break;
        case 6:
            CreateSingleExecutor("DisplayMCWarnNoCapacityExecutor", code, code == 3, true,
                                 (code == 3 || (code >= 24 && code <= 27)) ? kNoCapacityVoices : nullptr);
            break;
        case 9: CreateSingleExecutor("DisplayMCWarnWrongSectorSizeExecutor", 18, false, true, nullptr); break;
        case 12: CreateMCWarnFormatExecutor(); break;
        case 15: {
            Task* task = CreateExecutorTask(MCWarnMultiExecutor, "MCWarnMultiExecutor");
            if (task != nullptr) task->display = EmptyFunction;
            MCWarnWindow = CreateWindowTask(DisplayMCWarnMultiExecutor, "DisplayMCWarnMultiExecutor");
            if (MCWarnWindow != nullptr) MCWarnWindow->display5 = DrawMultiWindow;
            break;
        }
        case 18: CreateMCWarnProgressiveExecutor(); break;
        default: break;
    }
}

void RunOneLogicStep() {
    UpdatePlayerInput();
    ExecAllTaskLevels();
}

int32_t WaitStep(bool freeQuestionTexts) {
    RunOneLogicStep();
    if (FrameRateMode == 2) {
        if (++MCWarnCatchUpCounter == 2) {
            ConvertControllersToPads();
            RunOneLogicStep();
        }
        if (MCWarnCatchUpCounter >= 5) MCWarnCatchUpCounter = 0;
    }
    DisplayAllTasks();
    if (PollReturnToTitleRequest() != 0) {
        if (freeQuestionTexts) FreeQuestionTexts();
        MCWarnResult = -2;
        MCWarnWindow = nullptr;
        return -2;
    }
    if (MCWarnResult != 0) {
        if (freeQuestionTexts) FreeQuestionTexts();
        ++MCWarnStep;
        MCWarnWindow = nullptr;
        return MCWarnResult;
    }
    return 0;
}

}  // namespace

const char* WarningFileText(const uint8_t* file, size_t size, int32_t entry) {
    if (file == nullptr || entry < 0 || entry >= kWarningTextEntries || size < size_t(entry) * 4 + 4)
        return kTextLoadError;
    const int32_t offset = int32_t(byte_order::ReadBe32(file + entry * 4));
    if (offset < 0 || size_t(offset) >= size) return kTextLoadError;
    const char* text = reinterpret_cast<const char*>(file + offset);
    if (std::memchr(text, 0, size - size_t(offset)) == nullptr) return kTextLoadError;
    return text;
}

void FormatWarningText(char* out, size_t capacity, const char* text, const char* letter, bool useNumber,
                       int32_t number) {
    if (capacity == 0) return;
    size_t n = 0;
    auto put = [&](const char* s) {
        for (; *s != '\0' && n + 1 < capacity; ++s) out[n++] = *s;
    };
    bool letterDone = letter == nullptr, numberDone = !useNumber;
    for (const char* p = text; *p != '\0' && n + 1 < capacity; ++p) {
        if (p[0] == '%' && p[1] == 's' && !letterDone) {
            put(letter);
            letterDone = true;
            ++p;
        } else if (p[0] == '%' && p[1] == 'd' && !numberDone) {
            char digits[16];
            std::snprintf(digits, sizeof digits, "%d", number);
            put(digits);
            numberDone = true;
            ++p;
        } else {
            out[n++] = *p;
        }
    }
    out[n] = '\0';
}

void CreateMCWarnTextTask() {
    if (MCWarnTextTask != nullptr) return;
    Task* task = CreateTask(0, ManTxt, "ManTxt");
    if (task == nullptr) return;
    task->destructor = ManTxtDestructor;
    MCWarnTextTask = task;
    auto* file = static_cast<WarningFile*>(CallocTagged(1, sizeof(WarningFile), kTextSource, 60));
    if (file == nullptr || !LoadWarningFile(TextLanguage, file)) {
        if (file != nullptr) FreeTagged(file, kTextSource, 74);
        KillTaskNextStep(task);
        return;
    }
    task->userWork = reinterpret_cast<TaskUserWork*>(file);
}

const char* GetMCWarnText(int32_t code) {
    const WarningFile* file = TextTaskFile();
    if (file == nullptr || file->data == nullptr || code < 2 || code > 28) return kTextLoadError;
    return WarningFileText(file->data, file->size, EntryForCode(code));
}

int32_t ChooseMCWarnVoice() {
    bool c[4];
    const int ids[4] = {0, 6, 12, 18};
    for (int i = 0; i < 4; ++i) {
        const PadState* pad = GetPadState(ids[i]);
        c[i] = pad != nullptr && pad->connection != nullptr && (pad->connection->connection & 1) != 0;
    }
    const bool english = VoiceLanguage == 1;
    struct Row {
        bool p[4];
        int8_t english, japanese;
    };
    static const Row rows[] = {
        {{1, 1, 1, 1}, 7, 7}, {{0, 1, 1, 1}, 6, 9}, {{1, 0, 1, 1}, 6, 6}, {{1, 1, 0, 1}, 3, 8}, {{1, 1, 1, 0}, 3, 3},
        {{1, 0, 0, 1}, 1, 4}, {{0, 0, 1, 1}, 1, 1}, {{0, 1, 1, 0}, 1, 2}, {{1, 1, 0, 0}, 0, 5},
    };
    for (const Row& row : rows) {
        bool match = true;
        for (int i = 0; i < 4; ++i)
            if (row.p[i] && !c[i]) match = false;
        if (match) return english ? row.english : row.japanese;
    }
    return 0;
}

const char* MCWarnShownText() { return gShownWarningText; }
int32_t MCWarnShownEntry() { return gShownEntry; }

void MCWarnInit() {
    LogicSteps = 1;
    LogicStepIndex = 0;
    SessionLogicSteps = 0;
    MCWarnResult = 0;
    StartScreenModeTasks();
    LoadPlayerSoundBanks();
    PoseEffectActive = 0;
    gShownWarningText[0] = '\0';
    gShownEntry = -1;
    MCWarnProgressiveSelected = 0;
    MCWarnQuestionTask = nullptr;
    switch (CardWarningLevel) {
        case 2: MCWarnStep = 0; break;
        case 3:
        case 24:
        case 25:
        case 26:
        case 27:
        case 28: MCWarnStep = 6; break;
        case 5:
        case 6:
        case 7: MCWarnStep = 15; break;
        case 10: MCWarnStep = 18; break;
        case 14: MCWarnStep = 3; break;
        case 17: MCWarnStep = 12; break;
        case 18:
        case 19: MCWarnStep = 9; break;
        default:
            MCWarnStep = 21;
            MCWarnResult = 1;
            return;
    }
    MCWarnWindow = nullptr;
    if (CardIndicatorTask == nullptr) StartCardIndicator();
}

void MCWarnFree() {
    FreeAllTasks();
    if (AdxTask != nullptr) FreeTask(AdxTask);
    CardShutdown();
    MCWarnWindow = nullptr;
    MCWarnQuestionTask = nullptr;
}

int32_t MCWarnExec() {
    switch (MCWarnStep) {
        case 0:
        case 3:
        case 6:
        case 9:
        case 12:
        case 15:
        case 18:
            CreateExecutorForStep(MCWarnStep);
            MCWarnCatchUpCounter = 0;
            ++MCWarnStep;
            return MCWarnResult;
        case 1:
        case 4:
        case 7:
        case 10:
        case 16: return WaitStep(false);
        case 13:
        case 19: return WaitStep(true);
        case 2:
        case 5:
        case 8:
        case 11:
        case 14:
        case 17:
        case 20: MCWarnResult = 1; return 1;
        default: return MCWarnResult;
    }
}

void CentreWarningSurface(TextSurface* surface, int32_t centreY, uint32_t text, uint32_t backing, uint32_t box) {
    if (surface == nullptr) return;
    // A text wider or taller than the screen starts at its edge.
    const int32_t x = 320 - surface->width / 2, y = centreY - surface->height / 2;
    surface->x = uint16_t(x < 0 ? 0 : x);
    surface->y = surface->boxY = uint16_t(y < 0 ? 0 : y);
    surface->textColor = text;
    surface->backingColor = backing;
    surface->boxColor = box;
}
