#include "src/frontend/card.h"

#include <cstdio>
#include <cstring>
#include <deque>
#include <string>

#include "platform/win_debug.h"
#include "port/shell_state.h"
#include "port/qtx_file.h"
#include "port/qtx_timer.h"
#include "port/render/shader_set.h"
#include "port/vx_screen2d.h"
#include "port/vx_state.h"
#include "src/kernel/main_gc.h"
#include "src/kernel/memory.h"
#include "src/frontend/save_data.h"
#include "src/player/score.h"
#include "src/kernel/sequence.h"
#include "src/kernel/task.h"
#include "src/kernel/text_surface.h"

CardSlot CardSlots[2] = {};
Task* CardIndicatorTask = nullptr;

namespace {

constexpr const char* kCardFile = "..\\..\\src\\card";
// The folder every save file of the card layer lives in.
constexpr const char* kSaveFolder = "./resource/gd_PC/SAVEDATA";

bool ValidSlot(int32_t slot) { return slot == 0 || slot == 1; }

// The slot words made ready by `CardSetSlotsReady`.
int32_t g_slotsReady[2] = {0, 0};

// A write queued behind the waiting task. It owns its file image, its path and
// its slot, so a later write, a change of save number or a freed buffer of
// another write cannot change what it writes.
struct QueuedWrite {
    Task* task;
    uint8_t* image;
    std::string path;
    int32_t slot;
};
std::deque<QueuedWrite*> g_queued;  // oldest first

CardIndicatorDraw g_lastDraw{};

// Time (ms) the saving text was first shown, and whether it is shown.
bool g_textShown = false;
double g_shownAt = 0.0;

double NowMs() {
    QTXPerfCounter clock{};
    clock.frequency = 1000000000ull;
    clock.startCount = 0;
    return GetElapsedMilliseconds(&clock);
}

uint8_t* AllocImage() { return static_cast<uint8_t*>(CallocTagged(1, kSaveFileWorkSize, kCardFile, 120)); }
void FreeImage(uint8_t* image) {
    if (image != nullptr) FreeTagged(image, kCardFile, 121);
}

void FreeSlotWork(CardSlot& slot) {
    if (slot.work != nullptr) FreeImage(static_cast<uint8_t*>(slot.work));
    slot.work = nullptr;
}

// Comment and record into a fresh image; null when the checks fail or there is
// no memory (status 0xFF then).
uint8_t* PrepareImage(const uint8_t* data, const char* path, int32_t slot) {
    if (data == nullptr || path == nullptr || !ValidSlot(slot)) return nullptr;
    LastCardResult = 0;
    if (QTX_SaveFileExists(path) != 0 && QTX_CreateSaveFile(path) != 0) return nullptr;
    FreeSlotWork(CardSlots[slot]);
    uint8_t* image = AllocImage();
    if (image == nullptr) {
        SaveStatus = static_cast<int8_t>(0xFF);
        return nullptr;
    }
    BuildSaveFileImage(data, image);
    return image;
}

bool SlotHasQueuedWrite(int32_t slot) {
    for (const QueuedWrite* q : g_queued) {
        if (q->slot == slot) return true;
    }
    return false;
}

void RemoveQueued(QueuedWrite* q) {
    for (auto it = g_queued.begin(); it != g_queued.end(); ++it) {
        if (*it == q) {
            g_queued.erase(it);
            return;
        }
    }
}

// Writes a queued image to its own path and ends the operation.
void WriteQueued(QueuedWrite* q) {
    const int result = QTX_WriteSaveFile(q->path.c_str(), q->image, kSaveFileSize);
    FreeImage(q->image);
    q->image = nullptr;
    RemoveQueued(q);
    CardCloseOperation(q->slot, result != 0);
    if (result != 0) SaveStatus = static_cast<int8_t>(0xFF);
    ReportVersusAchievement();
}

QueuedWrite* QueuedOf(Task* task) {
    for (QueuedWrite* q : g_queued) {
        if (q->task == task) return q;
    }
    return nullptr;
}

// A waiting task freed before its 62nd run writes its save at once.
void WriteTaskDestructor(Task* task) {
    QueuedWrite* q = QueuedOf(task);
    if (q == nullptr) return;
    WriteQueued(q);
    delete q;
}

void WriteTaskWithWaiting(Task* task) {
    TaskUserWork* work = task->userWork;
    uint32_t frames;
    std::memcpy(&frames, work->data, 4);
    const uint32_t before = frames++;
    std::memcpy(work->data, &frames, 4);
    if (before <= 60) return;
    QueuedWrite* q = QueuedOf(task);
    task->destructor = nullptr;
    KillTaskNextStep(task);
    if (q == nullptr) return;
    WriteQueued(q);
    delete q;
}

void CardCloseOperationExec(Task* task) { KillTaskNextStep(task); }

// ---- The indicator ------------------------------------------------------------

constexpr float kTextScale = 0.7f;
constexpr uint32_t kSavingTextColour = 0xFFB0B0FFu;
constexpr uint32_t kSavingBackingColour = 0xFF204F60u;
constexpr uint32_t kLoadingTextColour = 0xFFE0E080u;
constexpr uint32_t kLoadingBackingColour = 0xFF604020u;
constexpr uint32_t kFailedTextColour = 0xFFAF4080u;
constexpr uint32_t kFailedBackingColour = 0xFF401050u;
constexpr int32_t kTextCharSpacing = 3;

// The indicator's three texts (saving, loading, failed) as text surfaces, made
// in the text language of the moment; only the saving text is drawn.
enum IndicatorText { kSavingText, kLoadingText, kFailedText, kIndicatorTextCount };
TextSurface* g_cardTexts[kIndicatorTextCount] = {};
int32_t g_textsLanguage = -1;

const char* IndicatorTextOf(int32_t which, int32_t language) {
    static const char* const kLoading[6] = {"\x83\x8d\x81\x5b\x83\x68\x92\x86\x82\xc5\x82\xb7",  // "loading"
                                            "NOW LOADING",
                                            "NOW LOADING",
                                            "NOW LOADING",
                                            "NOW LOADING",
                                            "NOW LOADING"};
    static const char* const kFailed[6] = {"\x8e\xb8\x94\x73\x82\xb5\x82\xdc\x82\xb5\x82\xbd",  // "failed"
                                           "-FAILED!-",
                                           "-FAILED!-",
                                           "-FAILED!-",
                                           "-FAILED!-",
                                           "-FAILED!-"};
    const int32_t l = language >= 0 && language < 6 ? language : 1;
    if (which == kLoadingText) return kLoading[l];
    if (which == kFailedText) return kFailed[l];
    return SavingText(l);
}

void FreeIndicatorTexts() {
    for (TextSurface*& t : g_cardTexts) {
        FreeTextSurface(t);
        t = nullptr;
    }
    g_textsLanguage = -1;
}

// Makes the three texts (again) in the current text language, with the
// indicator's spacing, scale and colours.
void MakeIndicatorTexts() {
    FreeIndicatorTexts();
    const uint32_t colours[kIndicatorTextCount][2] = {{kSavingTextColour, kSavingBackingColour},
                                                      {kLoadingTextColour, kLoadingBackingColour},
                                                      {kFailedTextColour, kFailedBackingColour}};
    for (int32_t i = 0; i < kIndicatorTextCount; ++i) {
        TextSurface* t = CreateTextSurface(IndicatorTextOf(i, TextLanguage), TextLanguage, kTextCharSpacing, -1);
        if (t == nullptr) continue;
        t->scaleX = t->scaleY = kTextScale;
        t->textColor = colours[i][0];
        t->backingColor = colours[i][1];
        g_cardTexts[i] = t;
    }
    g_textsLanguage = TextLanguage;
}

void CardIndicatorDisplay(Task*) {
    bool writing = false, reading = false;
    for (const CardSlot& s : CardSlots) {
        if (s.operation == 1 || s.operation == 3 || s.operation == 4) writing = true;
        if (s.operation == 2) reading = true;
    }
    g_lastDraw.text = nullptr;
    if (SaveStatus < 0) return;
    if (!writing && !reading) return;
    const char* text = SavingText(TextLanguage);
    if (SaveStatus == 1 && !g_textShown) {
        g_shownAt = NowMs();
        g_textShown = true;
        char line[96];
        std::snprintf(line, sizeof line, "Card indicator: \"%s\" right 608 top 48 at frame %u\n", text,
                      static_cast<unsigned>(DrawnFrameCount));
        win::OutputDebugString(line);
    } else if (g_textShown && NowMs() - g_shownAt >= 1000.0) {
        g_textShown = false;
        SaveStatus = 0;
        return;
    }
    if (!g_textShown) return;
    if (g_cardTexts[kSavingText] == nullptr || g_textsLanguage != TextLanguage) MakeIndicatorTexts();
    // The text right-aligned at x = 608, top y = 48, over a copy of it in the
    // backing colour 2 units right and down, both at the measured size x 0.7.
    if (const TextSurface* t = g_cardTexts[kSavingText]; t != nullptr && vxRenderDevice != nullptr) {
        uint16_t w = 0, h = 0;
        MeasureText(text, t, TextLanguage, &w, &h);
        const float width = static_cast<float>(w) * kTextScale;
        // Over everything on the screen, the text over its backing: the two
        // quads overlap at one depth, so the depth test is off while they draw.
        vxport::SetRenderState(Ostrel::RenderCore::kRsZEnable, 0);
        DrawTextSurface(t, &t->backingColor, 610.0f - width, 50.0f, kTextScale, kTextScale);
        DrawTextSurface(t, &t->textColor, 608.0f - width, 48.0f, kTextScale, kTextScale);
        vxport::SetRenderState(Ostrel::RenderCore::kRsZEnable, 1);
    }
    g_lastDraw.text = text;
    g_lastDraw.right = 608.0f;
    g_lastDraw.top = 48.0f;
    g_lastDraw.textColour = kSavingTextColour;
    g_lastDraw.backingColour = kSavingBackingColour;
    g_lastDraw.frame = DrawnFrameCount;
    ++g_lastDraw.drawCount;
}

void CardIndicatorDestructor(Task* task) {
    FreeIndicatorTexts();
    if (CardIndicatorTask == task) CardIndicatorTask = nullptr;
}

}  // namespace

const char* SavingText(int32_t language) {
    static const char* const kTexts[6] = {
        "\x82\x72\x82\x81\x82\x96\x82\x89\x82\x8e\x82\x87\x81\x63",  // full-width "Saving" and an ellipsis
        "Saving...",
        "Sauvegarde en cours...",
        "Guardando...",
        "Speichern...",
        "Salvataggio..."};
    return kTexts[language >= 0 && language < 6 ? language : 1];
}

void BuildSaveFileImage(const uint8_t* record, uint8_t* image) {
    std::memset(image, 0, kSaveFileWorkSize);
    const int32_t emblems = record[save_offset::kEmblemCount];
    char comment[64];
    std::memset(comment, ' ', sizeof comment);
    if (TextLanguage == 0) {
        // Title: full-width "KORVALE" and full-width spaces to 15 characters, then
        // one more full-width space; "emblem count:" at 32; the count at 48.
        static const char kTitle[] = "\x82\x6a\x82\x6e\x82\x71\x82\x75\x82\x60\x82\x6b\x82\x64";
        for (int i = 0; i < 16; ++i) {
            if (i < 7) std::memcpy(comment + 2 * i, kTitle + 2 * i, 2);
            else std::memcpy(comment + 2 * i, "\x81\x40", 2);
        }
        static const char kLabel[] = "\x83\x47\x83\x93\x83\x75\x83\x8c\x83\x80\x96\x87\x90\x94\x81\x46";
        std::memcpy(comment + 32, kLabel, 16);
        char count[16];
        const int n = std::snprintf(count, sizeof count, "%3d\x96\x87", emblems);
        std::memcpy(comment + 48, count, static_cast<size_t>(n) + 1);
    } else {
        std::memcpy(comment, "KORVALE", 7);
        std::memcpy(comment + 32, "EMBLEM:", 7);
        char count[24];
        const int n = std::snprintf(count, sizeof count, emblems <= 1 ? "%3d Emblem" : "%3d Emblems", emblems);
        std::memcpy(comment + 39, count, static_cast<size_t>(n) + 1);
    }
    std::memcpy(image, comment, sizeof comment);
    std::memcpy(image + kSaveRecordOffset, record, kSaveGameDataSize);
}

int32_t CardWriteSave(const uint8_t* data, const char* path, int32_t slot) {
    uint8_t* image = PrepareImage(data, path, slot);
    if (image == nullptr) return -1;
    CardSlot& s = CardSlots[slot];
    s.operation = 1;
    const int result = QTX_WriteSaveFile(path, image, kSaveFileSize);
    FreeImage(image);
    s.operation = 0;
    if (result != 0) {
        SaveStatus = static_cast<int8_t>(0xFF);
        return -1;
    }
    SaveStatus = 0;
    s.done = s.total = 0;
    return 0;
}

int32_t CardWriteSaveWithTask(const uint8_t* data, const char* path, int32_t slot) {
    uint8_t* image = PrepareImage(data, path, slot);
    if (image == nullptr) return -1;
    CardSlot& s = CardSlots[slot];
    Task* task = CreateTaskWithWorks(kTaskWorkUser, 0, WriteTaskWithWaiting, "WriteTaskWithWaiting");
    if (task == nullptr) {
        FreeImage(image);
        s.operation = 0;
        SaveStatus = static_cast<int8_t>(0xFF);
        return -1;
    }
    g_queued.push_back(new QueuedWrite{task, image, path, slot});
    task->destructor = WriteTaskDestructor;
    s.done = s.total = 0;
    SaveStatus = 1;
    s.operation = 4;
    return 0;
}

int32_t CardReadSave(int32_t slot, const char* path, uint8_t* destination) {
    if (path == nullptr || !ValidSlot(slot)) return -1;
    LastCardResult = 0;
    if (QTX_SaveFileExists(path) != 0) return -1;
    CardSlot& s = CardSlots[slot];
    FreeSlotWork(s);
    uint8_t* image = AllocImage();
    if (image == nullptr) {
        SaveStatus = static_cast<int8_t>(0xFE);
        return -1;
    }
    s.work = image;
    if (QTX_ReadSaveFile(path, image, kSaveFileSize) != 0) {
        SaveStatus = static_cast<int8_t>(0xFE);
        return -1;
    }
    s.done = s.total = 0;
    s.operation = 2;
    s.readDestination = destination;
    s.readSize = static_cast<int32_t>(kSaveGameDataSize);
    SaveStatus = 0;
    if (destination != nullptr) std::memcpy(destination, image + kSaveRecordOffset, kSaveGameDataSize);
    s.operation = 0;
    FreeSlotWork(s);
    return 0;
}

void CardCloseOperation(int32_t slot, int32_t failed) {
    if (!ValidSlot(slot)) return;
    CardSlot& s = CardSlots[slot];
    s.done = s.total = 0;
    FreeSlotWork(s);
    SaveStatus = failed ? static_cast<int8_t>(0xFF) : 0;
    if (!SlotHasQueuedWrite(slot)) s.operation = 0;
    Task* once = CreateTask(0, CardCloseOperationExec, "CardCloseOperationExec");
    (void)once;
}

void CardUnmountSlot(int32_t slot) {
    if (!ValidSlot(slot)) return;
    CardSlot& s = CardSlots[slot];
    s.done = s.total = 0;
    FreeSlotWork(s);
    if (slot == ActiveSaveSlot) {
        const uint8_t status = static_cast<uint8_t>(SaveStatus);
        if (status == 1 || status == 0xFF) SaveStatus = static_cast<int8_t>(0xFF);
        else if (status == 2 || status == 0xFE) SaveStatus = static_cast<int8_t>(0xFE);
        else if (status == 3 || status == 0xFD) SaveStatus = static_cast<int8_t>(0xFD);
        else SaveStatus = 0;
    }
    s.mounted = 0;
    s.operation = 0;
}

int32_t CardResetSlot(int32_t) { return -1; }

int32_t CardGetSlotStatus(int32_t* out, int32_t slot) {
    if (out == nullptr || !ValidSlot(slot)) return -1;
    out[0] = out[1] = 0;
    out[2] = CardSlots[slot].done;
    out[3] = CardSlots[slot].total;
    out[4] = CardSlots[slot].mounted;
    LastCardResult = 0;
    return 0;
}

int32_t CardSetSlotsReady() {
    const int32_t first = (g_slotsReady[0] != 1 || g_slotsReady[1] != 1) ? 1 : 0;
    g_slotsReady[0] = g_slotsReady[1] = 1;
    LastCardResult = 0;
    return first;
}

void RemoveStaleSaveWrites() { QTX_RemoveStaleSaveWrites(kSaveFolder); }

void FlushQueuedSaves() {
    while (!g_queued.empty()) {
        QueuedWrite* q = g_queued.front();
        Task* task = q->task;
        task->destructor = nullptr;
        WriteQueued(q);
        delete q;
        FreeTask(task);
    }
}

size_t QueuedSaveCount() { return g_queued.size(); }

void CardShutdown() {
    if (CardIndicatorTask != nullptr) FreeTask(CardIndicatorTask);
    CardIndicatorTask = nullptr;
    FlushQueuedSaves();
    for (CardSlot& s : CardSlots) {
        s.mounted = 0;
        FreeSlotWork(s);
    }
}

Task* StartCardIndicator() {
    if (CardIndicatorTask != nullptr) return CardIndicatorTask;
    CardIndicatorTask = CreateTask(0, CardIndicatorExec, "CardIndicatorExec");
    if (CardIndicatorTask != nullptr) CardIndicatorTask->destructor = CardIndicatorDestructor;
    return CardIndicatorTask;
}

// Whenever the display pass is empty (the first run, and after a change of
// mode) the texts are made again in the current language and the pass installed.
void CardIndicatorExec(Task* task) {
    if (task->display != nullptr) return;
    MakeIndicatorTexts();
    task->display = CardIndicatorDisplay;
}

void CardIndicatorSetMode(uint8_t mode) {
    if (CardIndicatorTask == nullptr) return;
    SaveStatus = static_cast<int8_t>(mode);
    CardIndicatorTask->display = nullptr;
    CardIndicatorDisplay(CardIndicatorTask);
    CardIndicatorTask->display = CardIndicatorDisplay;
}

const CardIndicatorDraw& LastCardIndicatorDraw() { return g_lastDraw; }

void ResetCardState() {
    for (CardSlot& s : CardSlots) {
        FreeSlotWork(s);
        s = CardSlot{};
    }
    for (QueuedWrite* q : g_queued) {
        FreeImage(q->image);
        if (q->task != nullptr) q->task->destructor = nullptr;
        delete q;
    }
    g_queued.clear();
    CardIndicatorTask = nullptr;
    FreeIndicatorTexts();
    g_slotsReady[0] = g_slotsReady[1] = 0;
    g_lastDraw = {};
    g_textShown = false;
    g_shownAt = 0.0;
}
