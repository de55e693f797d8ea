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
#include "src/kernel/main_gc.h"
#include "src/kernel/memory.h"
#include "src/frontend/save_data.h"
#include "src/player/score.h"
#include "src/kernel/sequence.h"
#include "src/kernel/task.h"

CardSlot CardSlots[2] = {};
Task* CardIndicatorTask = nullptr;

namespace {

constexpr const char* kCardFile = "..\\..\\src\\card";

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
// Text surfaces are not made yet: the indicator draws its backing box at the size
// of nominal 16 x 24 character cells and leaves the text out.
constexpr float kCellWidth = 16.0f;
constexpr float kCellHeight = 24.0f;

void DrawBox(float right, float top, float width, float height, float depth, uint32_t colour) {
    if (vxRenderDevice == nullptr) return;
    const float left = right - width;
    const float bottom = top + height;
    const VxScreenVertexColored quad[4] = {{left, top, depth, colour},
                                           {right, top, depth, colour},
                                           {left, bottom, depth, colour},
                                           {right, bottom, depth, colour}};
    vxDrawPolygon2D(0, 4, quad);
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
    const float width = static_cast<float>(std::strlen(text)) * kCellWidth * kTextScale;
    const float height = kCellHeight * kTextScale;
    DrawBox(610.0f, 50.0f, width, height, 0.9998f, kSavingBackingColour);
    g_lastDraw.text = text;
    g_lastDraw.right = 608.0f;
    g_lastDraw.top = 48.0f;
    g_lastDraw.textColour = kSavingTextColour;
    g_lastDraw.backingColour = kSavingBackingColour;
    g_lastDraw.frame = DrawnFrameCount;
    ++g_lastDraw.drawCount;
}

void CardIndicatorDestructor(Task* task) {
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

// The text surfaces would be made here on the first run; until text surfaces
// exist the display pass is installed with none.
void CardIndicatorExec(Task* task) {
    if (task->display == nullptr) task->display = CardIndicatorDisplay;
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
    g_slotsReady[0] = g_slotsReady[1] = 0;
    g_lastDraw = {};
    g_textShown = false;
    g_shownAt = 0.0;
}
