#include "src/kernel/message_window.h"

#include <cstdint>

#include "src/kernel/task.h"
#include "src/kernel/text_surface.h"

Task* CurrentMessageWindow = nullptr;

const MessageWindowStyle kMessageWindowStyles[6] = {
    {360.0f, 0xFFFFFFFFu, 0xFF000000u, 0xC0203060u},  // 0 hints
    {390.0f, 0xFFFFFFFFu, 0xFF000000u, 0x00000000u},  // 1 subtitles, 30 lower, no box
    {240.0f, 0xFFFFFFFFu, 0xFF000000u, 0xC0203060u},  // 2 events and notices
    {200.0f, 0xFFE0E0E0u, 0xFF503010u, 0xC0B46C28u},  // 3 card and save
    {360.0f, 0xFFFFFFFFu, 0xFF000000u, 0xC0302010u},  // 4 pedestal
    {360.0f, 0xFFFFFFFFu, 0xFF000000u, 0xC0203060u},  // 5 remarks
};

namespace {

bool g_running = false;
MessageWindow g_windows[kMessageWindowCount] = {};

MessageWindow* FreeRecord() {
    for (MessageWindow& w : g_windows)
        if (w.task == nullptr) return &w;
    return nullptr;
}

// The window's slot and the current-window reference are cleared as it closes.
void Detach(MessageWindow* w) {
    if (w->slot != nullptr && *w->slot == w->task) *w->slot = nullptr;
    w->slot = nullptr;
    if (CurrentMessageWindow == w->task) CurrentMessageWindow = nullptr;
}

void WindowDestructor(Task* task) {
    MessageWindow* w = MessageWindowOf(task);
    if (w == nullptr) return;
    Detach(w);
    FreeTextSurface(w->surface);
    *w = MessageWindow{};
}

void WindowExec(Task* task) {
    MessageWindow* w = MessageWindowOf(task);
    if (w == nullptr || w->frames == 0) return;
    if (--w->frames > 0) return;
    Detach(w);
    KillTaskNextStep(task);
}

void DrawWindow(const MessageWindow& w) {
    TextSurface* s = w.surface;
    if (s == nullptr) return;
    s->x = uint16_t(320 - s->width / 2);
    s->y = s->boxY = uint16_t(kMessageWindowStyles[w.type].y + w.yOffset);
    // A window lies over the whole picture: no depth test against the land.
    DrawTextSurfaceBoxAtDepth(s, 0.0f);
}

void WindowDisplay(Task* task) {
    if (const MessageWindow* w = MessageWindowOf(task)) DrawWindow(*w);
}

Task* Open(int32_t type, const char* text, int32_t frames, int32_t language, int32_t variant) {
    if (!g_running) return nullptr;
    MessageWindow* w = FreeRecord();
    if (w == nullptr) return nullptr;
    if (type < 0 || type > 5) type = 0;
    // The pedestal's variant runs the same steps under its own task name.
    Task* task = CreateTask(0, WindowExec, variant == 1 ? "EfMsgWnd0Exec_LevelUpDai" : "MessageWindowExec");
    if (task == nullptr) return nullptr;
    *w = MessageWindow{type, frames < 0 ? 0 : frames, variant, task, nullptr, nullptr};
    task->spare[0] = uint32_t(w - g_windows) + 1;
    task->destructor = WindowDestructor;
    // Drawn in the fourth pass, after the land and the sorted translucent pass,
    // so that nothing of the stage covers the text.
    task->display4 = WindowDisplay;
    w->surface = CreateTextSurface(text, language, -1, -1);
    if (w->surface != nullptr) {
        const MessageWindowStyle& st = kMessageWindowStyles[type];
        w->surface->textColor = st.textColor;
        w->surface->backingColor = st.backingColor;
        w->surface->boxColor = st.boxColor;
    }
    return task;
}

}  // namespace

void StartMessageSystem() {
    CloseAllMessageWindows();
    g_running = true;
}

void StopMessageSystem() {
    CloseAllMessageWindows();
    g_running = false;
}

bool MessageSystemRunning() { return g_running; }

MessageWindow* MessageWindowOf(const Task* task) {
    if (task == nullptr || task->destructor != WindowDestructor) return nullptr;
    const uint32_t index = task->spare[0];
    if (index == 0 || index > uint32_t(kMessageWindowCount)) return nullptr;
    MessageWindow* w = &g_windows[index - 1];
    return w->task == task ? w : nullptr;
}

Task* OpenMessageWindow(int32_t type, const char* text, int32_t frames, int32_t language) {
    return Open(type, text, frames, language, 0);
}

Task* OpenMessageWindowEx(int32_t type, const char* text, int32_t frames, int32_t language, Task** slot,
                          int32_t variant) {
    if (CurrentMessageWindow != nullptr) CloseMessageWindow(CurrentMessageWindow);
    Task* task = Open(type, text, frames, language, variant);
    if (task == nullptr) return nullptr;
    MessageWindow* w = MessageWindowOf(task);
    w->slot = slot;
    if (slot != nullptr) *slot = task;
    CurrentMessageWindow = task;
    return task;
}

void CloseMessageWindow(Task* window) {
    if (MessageWindowOf(window) != nullptr) FreeTask(window);
}

void CloseAllMessageWindows() {
    for (MessageWindow& w : g_windows)
        if (w.task != nullptr) FreeTask(w.task);
    CurrentMessageWindow = nullptr;
}

int32_t OpenMessageWindowCount() {
    int32_t n = 0;
    for (const MessageWindow& w : g_windows)
        if (w.task != nullptr) ++n;
    return n;
}

void DrawMessageWindow() {
    for (const MessageWindow& w : g_windows)
        if (w.task != nullptr) DrawWindow(w);
}

Task* OpenMessageWindowHook(int32_t type, const char* text, int32_t frames, int32_t language) {
    return OpenMessageWindow(type, text, frames, language);
}
