#include "src/pomu/stg_entrance/entrance_windows.h"

#include <cstdio>
#include <cstring>

#include "port/shell_state.h"
#include "port/vx_math.h"
#include "port/vx_texlist.h"
#include "src/kernel/frontend_hooks.h"
#include "src/kernel/memory.h"
#include "src/kernel/sequence.h"
#include "src/kernel/task.h"
#include "src/kernel/text_surface.h"
#include "src/pomu/al_garden_save.h"
#include "src/player/player_input.h"
#include "src/pomu/al_creature.h"
#include "src/pomu/al_menu_draw.h"
#include "src/pomu/al_message.h"
#include "src/pomu/menu/pomu_select_windows.h"
#include "src/pomu/pomu_data.h"
#include "src/pomu/pomu_work.h"
#include "src/pomu/stg_entrance/entrance_course.h"
#include "src/pomu/stg_entrance/entrance_menu.h"
#include "src/pomu/stg_karate/karate_main.h"
#include "src/pomu/stg_race/race_master.h"
#include "src/pomu/stg_race/race_record.h"
#include "src/pomu/stg_race/race_results.h"

float MessageBarSpeed = kEntranceBarStandardSpeed;
int32_t EntranceMessageBarTextsMade = 0;
EntranceWindowLists EntranceMenuLists = {};

// Modes 0 to 5 in the title window's colours, then the exit row's grey.
const float kEntranceModeColours[7][3] = {
    {0.937f, 0.486f, 0.439f}, {0.745f, 0.376f, 1.0f}, {0.302f, 0.780f, 0.878f}, {0.502f, 0.502f, 0.627f},
    {1.0f, 0.851f, 0.302f},   {1.0f, 0.373f, 0.608f}, {0.706f, 0.706f, 0.706f},
};
const float kEntrancePanelColours[3][3] = {{0.745f, 0.376f, 1.0f}, {0.710f, 0.894f, 0.447f}, {0.973f, 0.788f, 0.227f}};

namespace {

constexpr const char* kEntWinSource = "Pomu/stg_entrance/al_ent_menu_window";
constexpr uint32_t kEntWinConfirm = 0x4;
// Menu depths (a larger depth is nearer): the backdrop behind everything,
// the bar, highlight frames behind their plates, plates, then the pictures
// and texts on them and the pointer in front.
constexpr float kEntWinDepthBackdrop = 0.0f;
constexpr float kEntWinDepthBar = 0.1f;
constexpr float kEntWinDepthFrame = 0.4f;
constexpr float kEntWinDepth = 0.5f;
constexpr float kEntWinDepthPicture = 0.6f;
constexpr float kEntWinDepthPointer = 0.7f;

void EntWinBusy() {
    if (EntranceMenu != nullptr) EntranceMenu->busy = 1;
}
int32_t EntWinRequest() { return EntranceMenu != nullptr ? EntranceMenu->transition : kEntranceRequestNone; }
int32_t EntWinLevel() { return EntranceMenu != nullptr ? EntranceMenu->level : 0; }

uint8_t EntWinAlphaByte(float a) {
    if (a <= 0.0f) return 0;
    if (a >= 1.0f) return 255;
    return uint8_t(a * 255.0f);
}
uint32_t EntWinColour(const float rgb[3], float alpha) {
    auto c = [](float v) { return uint32_t(v <= 0.0f ? 0 : v >= 1.0f ? 255 : int32_t(v * 255.0f)); };
    return uint32_t(EntWinAlphaByte(alpha)) << 24 | c(rgb[0]) << 16 | c(rgb[1]) << 8 | c(rgb[2]);
}

// The left and right edges of the 640 x 480 layout on a wider screen.
float EntWinMargin() {
    if (ScreenHeight <= 0.0f) return 0.0f;
    const float wide = ScreenWidth / ScreenHeight * 480.0f;
    return wide > 640.0f ? (wide - 640.0f) / 2.0f : 0.0f;
}

// A solid plate centred on (x, y).
void EntWinPlate(float x, float y, float w, float h, uint32_t colour, float depth = kEntWinDepth) {
    if ((colour >> 24) == 0) return;
    AL_DrawColorRect(colour, x - w / 2.0f, y - h / 2.0f, x + w / 2.0f, y + h / 2.0f, depth);
}

// Cell n of a grid of a list, centred on (x, y); nothing without the list or
// for a cell it does not hold.
void EntWinCell(VxTexlist* list, const EntranceSpriteGrid& grid, int32_t n, float x, float y, float w, float h,
                float alpha) {
    if (list == nullptr || alpha <= 0.0f) return;
    uint32_t texture = 0;
    float c[4];
    if (!AL_EntranceSpriteCell(grid, n, int32_t(list->count), &texture, c)) return;
    const AL_SpriteFrame frame = {1, w, h, c[0], c[1], c[2], c[3], list, texture};
    const uint32_t saved = AL_SpriteColor;
    AL_SpriteColor = uint32_t(EntWinAlphaByte(alpha)) << 24 | 0x00FFFFFFu;
    AL_DrawSprite(&frame, x, y, kEntWinDepthPicture, 1.0f, 1.0f, 0, 0);
    AL_SpriteColor = saved;
}
void EntWinLabel(int32_t n, float x, float y, float w, float h, float alpha) {
    EntWinCell(EntranceMenuLists.common, kEntranceLabelGrid, n, x, y, w, h, alpha);
}

// A time as minutes:seconds:hundredths in the menu digits (12 x 14, 14
// apart), the colons as small squares; dashes for a zero time. Drawn from x
// (left aligned) or ending at x.
void EntWinTime(int32_t minutes, int32_t seconds, int32_t frames, float x, float y, float alpha, bool rightAligned) {
    char text[16];
    AL_EntranceTimeText(minutes, seconds, frames, text, sizeof text);
    const size_t length = std::strlen(text);
    float at = rightAligned ? x - 14.0f * float(length) : x;
    const AL_SpriteFrame* digits = AL_MenuDigitFrames();
    const uint32_t white = uint32_t(EntWinAlphaByte(alpha)) << 24 | 0xFFFFFFu;
    for (size_t i = 0; i < length; ++i, at += 14.0f) {
        const char c = text[i];
        if (c >= '0' && c <= '9') {
            AL_SetSpriteColor(alpha, 1.0f, 1.0f, 1.0f);
            AL_DrawSprite(&digits[c - '0'], at, y, kEntWinDepthPicture, 1.0f, 1.0f, 2, 2);
        } else if (c == ':') {
            AL_DrawColorRect(white, at + 5.0f, y + 3.0f, at + 8.0f, y + 6.0f, kEntWinDepthPicture);
            AL_DrawColorRect(white, at + 5.0f, y + 9.0f, at + 8.0f, y + 12.0f, kEntWinDepthPicture);
        } else if (c == '-') {
            AL_DrawColorRect(white, at + 2.0f, y + 6.0f, at + 11.0f, y + 8.0f, kEntWinDepthPicture);
        }
    }
    AL_SpriteColor = 0xFFFFFFFFu;
}

Task* EntWinChild(Task* parent, TaskCallback exec, TaskCallback display, TaskCallback destructor, size_t workSize) {
    if (parent == nullptr) return nullptr;
    Task* task = CreateChildTask(kTaskWorkObject, exec, parent);
    if (task == nullptr) return nullptr;
    if (workSize > 0) {
        void* work = CallocTagged(1, uint32_t(workSize), kEntWinSource, __LINE__);
        if (work == nullptr) {
            FreeTask(task);
            return nullptr;
        }
        task->userWork = static_cast<TaskUserWork*>(work);
    }
    task->display3 = display;
    task->destructor = destructor != nullptr ? destructor : EmptyFunction;
    return task;
}

// Frees the task's own record (its destructor's last step).
void EntWinFreeWork(Task* task) {
    if (task != nullptr && task->userWork != nullptr) {
        FreeTagged(task->userWork, kEntWinSource, __LINE__);
        task->userWork = nullptr;
    }
}

void EntWinFreeModel(Task*& model) {
    if (model != nullptr) KillTaskNextStep(model);
    model = nullptr;
}

// ---- The message bar ----
EntranceMessageBarWork* EntBarOf(Task* task) {
    return task != nullptr ? reinterpret_cast<EntranceMessageBarWork*>(task->userWork) : nullptr;
}

void EntBarFreeText(EntranceMessageBarWork* bar) {
    if (bar->text != nullptr) FreeTextSurface(bar->text);
    bar->text = nullptr;
    bar->width = 0;
}

constexpr float kEntBarTop = 413.0f, kEntBarBottom = 445.0f, kEntBarTextY = 416.0f;

// ---- The title window and panel ----
enum : uint8_t {
    kEntTitleSetUp = 0,
    kEntTitleDelay = 1,
    kEntTitleSlide = 2,
    kEntTitleGrow = 3,
    kEntTitleFadeIn = 4,
    kEntTitleIdle = 5,
    kEntTitleClose = 6,
    kEntTitleFadeOut = 7,
    kEntTitleShrink = 8,
    kEntTitleSlideOut = 9,
    kEntTitleEnd = 10,
};

void EntTitleDestructor(Task* task) {
    if (EntranceMenu != nullptr) {
        if (EntranceMenu->titleWindowTask == task) EntranceMenu->titleWindowTask = nullptr;
        if (EntranceMenu->titlePanelTask == task) EntranceMenu->titlePanelTask = nullptr;
    }
    EntWinFreeWork(task);
}

Task* EntTitleCreate(Task* parent, int32_t panel, int32_t delay) {
    EntranceMenuRecord* m = EntranceMenu;
    if (m == nullptr) return nullptr;
    Task*& slot = panel != 0 ? m->titlePanelTask : m->titleWindowTask;
    if (slot != nullptr) return nullptr;
    Task* task =
        EntWinChild(parent, EntranceTitleExec, EntranceTitleDisplay, EntTitleDestructor, sizeof(EntranceTitleWork));
    if (task == nullptr) return nullptr;
    EntranceTitleWork* w = EntranceTitleOf(task);
    w->panel = uint8_t(panel);
    w->delay = uint16_t(delay < 0 ? 0 : delay);
    slot = task;
    return task;
}

bool EntTitleClosing(int32_t level, int32_t request) {
    return (request == kEntranceRequestForward && level == kEntranceLevelModes) ||
           (request == kEntranceRequestBack && level == kEntranceLevelPomu) || request == kEntranceRequestRaceStart;
}

// ---- The mode rows ----
void EntRowDestructor(Task* task) { EntWinFreeWork(task); }

// ---- The info panels ----
void EntPanelCreate(Task* parent, uint8_t kind, float x, float y, int32_t delay) {
    Task* task = EntWinChild(parent, EntranceInfoPanelExec, EntranceInfoPanelDisplay, EntranceInfoPanelDestructor,
                             sizeof(EntranceInfoPanelWork));
    if (task == nullptr) return;
    EntranceInfoPanelWork* w = EntranceInfoPanelOf(task);
    w->kind = kind;
    w->x = x;
    w->y = y;
    w->delay = delay;
}

bool EntPanelOnBackRow() { return EntranceMenu != nullptr && EntranceMenu->row == EntranceMenu->backRow; }

bool EntPanelCursorMoved() {
    const EntranceMenuRecord* m = EntranceMenu;
    return m != nullptr && (m->row != m->previousRow || m->column != m->previousColumn);
}

// The live models of the panels: in front of the camera at the screen point,
// or at the fixed preview point of the challenge pages.
constexpr float kEntPanelModelDepth = -31.0f;
constexpr float kEntPanelPreviewDepth = -31.0f;
Task* EntPanelModelAt(PomuData* data, const PomuStatusRecord* status, float sx, float sy, int32_t angle) {
    const VxVector screen{sx, sy, kEntPanelModelDepth};
    VxVector at{};
    AL_ScreenToWorld(&screen, &at);
    Task* t = CreatePomu(data, 0, status, &at, angle);
    if (PomuWork* work = PomuWorkOf(t)) work->flags &= ~(0x8u | 0x2u | 0x10u | 0x20u | 0x80000u);
    return t;
}
Task* EntPanelModelFixed(PomuData* data, float x, float y, float side, int32_t angle) {
    const VxVector at{(x - 320.0f + side) * 0.06f, 11.5f - (y - 222.0f) * 0.06f - 1.5f, kEntPanelPreviewDepth};
    Task* t = CreatePomu(data, 0, nullptr, &at, angle);
    if (PomuWork* work = PomuWorkOf(t)) work->flags &= ~(0x8u | 0x2u | 0x10u | 0x20u);
    return t;
}

// The highlighted group of a record panel (-1 none).
int32_t EntPanelGroup() {
    if (EntPanelOnBackRow()) return -1;
    return RaceGroup >= 0 && RaceGroup < kRaceRecordGroups ? RaceGroup : -1;
}

void EntPanelMakeModel(Task* task, EntranceInfoPanelWork* w) {
    EntranceMenuRecord* m = EntranceMenu;
    if (m == nullptr) return;
    switch (w->kind) {
        case kEntPanelChosen:
            if (m->chosenModel == nullptr && RaceSlotData[0] != nullptr)
                m->chosenModel = EntPanelModelAt(RaceSlotData[0], nullptr, w->x + 80.0f, w->y + 42.0f, -8192);
            break;
        case kEntPanelChosenChallenge:
            if (m->chosenModel == nullptr && RaceSlotData[0] != nullptr)
                m->chosenModel = EntPanelModelFixed(RaceSlotData[0], w->x, w->y, 75.0f, -8192);
            break;
        default: break;
    }
    (void)task;
}

// The group record panel's model: the record holder of the highlighted group.
void EntPanelRecordModel(EntranceInfoPanelWork* w) {
    EntranceMenuRecord* m = EntranceMenu;
    if (m == nullptr) return;
    EntWinFreeModel(m->previewModel);
    const int32_t group = EntPanelGroup();
    if (group < 0) return;
    const CourseRecord& record = AL_RaceRecord.raceBlock.records[group];
    if (record.set == 0) return;
    m->previewModel = EntPanelModelAt(nullptr, &record.summary.status, w->x - 80.0f, w->y + 42.0f, -2048);
}

// The rival panel: the rivals of the selection rebuilt, the row's featured
// rival built into a preview record of its own and shown.
PomuSlot g_entPanelRival = {};
void EntPanelRivalModel(EntranceInfoPanelWork* w) {
    AL_BuildRaceRivals();
    EntWinFreeModel(w->model);
    const RaceRivalRow* row = AL_RaceRivalRowOf(RaceMode, RaceGroup, RaceCourseIndex);
    if (!EntPanelOnBackRow() && row != nullptr && row->featured >= 0 && row->featured < kRaceRivalSlots) {
        const RaceRivalDescription* description = AL_RaceRivalDescription(row->rivals[row->featured]);
        if (description != nullptr) {
            AL_BuildRivalPomu(description, &g_entPanelRival);
            if (g_entPanelRival.data.kind > 1)
                w->model = EntPanelModelFixed(&g_entPanelRival.data, w->x, w->y, -75.0f, 2048);
        }
    }
    w->rebuilt = 1;
}

}  // namespace

bool AL_EntranceSpriteCell(const EntranceSpriteGrid& grid, int32_t n, int32_t textures, uint32_t* texture,
                           float corners[4]) {
    if (grid.columns <= 0 || grid.rows <= 0 || grid.perTexture <= 0 || n < 0 || n / grid.perTexture >= textures)
        return false;
    const int32_t cell = n % grid.perTexture;
    const int32_t column = cell % grid.columns, row = cell / grid.columns;
    if (row >= grid.rows) return false;
    *texture = uint32_t(n / grid.perTexture);
    corners[0] = float(column) / float(grid.columns);
    corners[1] = float(row) / float(grid.rows);
    corners[2] = float(column + 1) / float(grid.columns);
    corners[3] = float(row + 1) / float(grid.rows);
    return true;
}

// ---- The message bar ----

EntranceMessageBarWork* EntranceMessageBar() {
    return EntranceMenu != nullptr ? EntBarOf(EntranceMenu->messageBarTask) : nullptr;
}

Task* AL_CreateEntranceMessageBar(Task* parent) {
    EntranceMenuRecord* m = EntranceMenu;
    if (m == nullptr || m->messageBarTask != nullptr) return nullptr;
    Task* task = EntWinChild(parent, EntranceMessageBarExec, EntranceMessageBarDisplay, EntranceMessageBarDestructor,
                             sizeof(EntranceMessageBarWork));
    if (task == nullptr) return nullptr;
    EntranceMessageBarWork* bar = EntBarOf(task);
    bar->delay = kEntranceBarDelay;
    bar->current = -1;
    for (EntranceMessageGroup& g : bar->groups) g = EntranceMessageGroup{-1, 1};
    m->messageBarTask = task;
    SequenceControllerFlag = 0;
    return task;
}

void ShowMessageBar(int32_t n, int32_t count) {
    MessageBarSpeed = kEntranceBarStandardSpeed;
    EntranceMessageBarWork* bar = EntranceMessageBar();
    if (bar == nullptr) return;
    bar->groups[0] = EntranceMessageGroup{int8_t(n < 0 ? -1 : n > 127 ? 127 : n), uint8_t(count < 1 ? 1 : count)};
    bar->groupCount = 1;
    bar->current = int8_t(n < 0 ? -1 : 0);
    bar->newMessage = 1;
}

void QueueMessageBar(int32_t n) {
    EntranceMessageBarWork* bar = EntranceMessageBar();
    if (bar == nullptr || bar->groupCount >= 4) return;
    bar->groups[bar->groupCount++] = EntranceMessageGroup{int8_t(n < 0 ? -1 : n > 127 ? 127 : n), 1};
}

void EntranceMessageGroupText(int32_t g, char* out, int32_t capacity) {
    if (out == nullptr || capacity <= 0) return;
    out[0] = '\0';
    const EntranceMessageBarWork* bar = EntranceMessageBar();
    if (bar == nullptr || g < 0 || g >= 4 || bar->groups[g].first < 0) return;
    size_t used = 0;
    for (int32_t k = 0; k < bar->groups[g].count; ++k) {
        const char* s = AL_GetMessage(bar->groups[g].first + k);
        if (s == nullptr) continue;
        // Messages of one group are one line, two spaces apart.
        const char* gap = used > 0 ? "  " : "";
        const size_t need = std::strlen(gap) + std::strlen(s);
        if (used + need + 1 > size_t(capacity)) break;
        std::memcpy(out + used, gap, std::strlen(gap));
        std::memcpy(out + used + std::strlen(gap), s, std::strlen(s) + 1);
        used += need;
    }
}

void EntranceMessageBarExec(Task* task) {
    EntranceMessageBarWork* bar = EntBarOf(task);
    if (bar == nullptr) return;
    switch (bar->state) {
        case kEntBarWait:
            if (bar->delay > 0) --bar->delay;
            if (bar->delay == 0) bar->state = kEntBarFadeIn;
            break;
        case kEntBarFadeIn:
            bar->barAlpha = uint8_t(bar->barAlpha > 255 - 7 ? 255 : bar->barAlpha + 7);
            if (bar->barAlpha == 255) bar->state = kEntBarIdle;
            EntWinBusy();
            break;
        case kEntBarIdle:
            if (bar->current >= 0) bar->state = kEntBarTake;
            break;
        case kEntBarTake: {
            if (bar->current < 0) {
                EntBarFreeText(bar);
                bar->state = kEntBarIdle;
                break;
            }
            if (bar->newMessage == 0) bar->current = int8_t(bar->current + 1 >= bar->groupCount ? 0 : bar->current + 1);
            bar->newMessage = 0;
            EntBarFreeText(bar);
            char text[1024];
            EntranceMessageGroupText(bar->current, text, sizeof text);
            int32_t width = 0;
            bar->text = AL_CreateMessageText(&width, text, nullptr);
            if (bar->text != nullptr) ++EntranceMessageBarTextsMade;
            bar->width = width;
            bar->x = 640.0f + EntWinMargin();
            bar->textAlpha = 255;
            bar->hold = 10;
            bar->state = kEntBarScroll;
            break;
        }
        case kEntBarScroll:
            if (bar->newMessage != 0) {
                bar->state = kEntBarFadeText;
                break;
            }
            if (bar->hold > 0) --bar->hold;
            else if (bar->x < -float(bar->width) - 30.0f - EntWinMargin()) bar->state = kEntBarTake;
            break;
        case kEntBarFadeText:
            bar->textAlpha = int16_t(bar->textAlpha - 20);
            if (bar->textAlpha <= 0) {
                bar->textAlpha = 0;
                bar->state = kEntBarTake;
            }
            break;
        default: break;
    }
    bar->x -= MessageBarSpeed;
}

void EntranceMessageBarDisplay(Task* task) {
    const EntranceMessageBarWork* bar = EntBarOf(task);
    if (bar == nullptr) return;
    const float margin = EntWinMargin();
    if (bar->barAlpha > 0)
        AL_DrawColorRect(uint32_t(bar->barAlpha) << 24 | 0x101010u, -margin, kEntBarTop, 640.0f + margin, kEntBarBottom,
                         kEntWinDepthBar);
    if (bar->text != nullptr && bar->textAlpha > 0 && bar->state >= kEntBarScroll) {
        const uint32_t colour = uint32_t(bar->textAlpha > 255 ? 255 : bar->textAlpha) << 24 | 0x00FFFFFFu;
        DrawTextSurface(bar->text, &colour, bar->x, kEntBarTextY, bar->text->scaleX, bar->text->scaleY);
        // A text shorter than the screen comes round again behind itself.
        if (bar->width < 640)
            DrawTextSurface(bar->text, &colour, bar->x + 640.0f + 2.0f * margin + 30.0f, kEntBarTextY,
                            bar->text->scaleX, bar->text->scaleY);
    }
    if (FrontEndCalls.drawButtonGuide != nullptr)
        FrontEndCalls.drawButtonGuide(0, nullptr, 1, 1, MenuBackPromptHidden == 0 ? 1 : 0);
}

void EntranceMessageBarDestructor(Task* task) {
    if (EntranceMessageBarWork* bar = EntBarOf(task)) EntBarFreeText(bar);
    if (EntranceMenu != nullptr && EntranceMenu->messageBarTask == task) EntranceMenu->messageBarTask = nullptr;
    EntWinFreeWork(task);
    SequenceControllerFlag = 1;
}

// ---- The backdrop ----

Task* AL_CreateEntranceBackdrop(Task* parent) {
    EntranceMenuRecord* m = EntranceMenu;
    if (m == nullptr || m->backdropTask != nullptr) return nullptr;
    Task* task = EntWinChild(
        parent, EntranceBackdropExec, EntranceBackdropDisplay,
        [](Task* t) {
            if (EntranceMenu != nullptr && EntranceMenu->backdropTask == t) EntranceMenu->backdropTask = nullptr;
        },
        0);
    if (task != nullptr) m->backdropTask = task;
    return task;
}

void EntranceBackdropExec(Task* task) {
    ObjectWork* w = task != nullptr ? task->objectWork : nullptr;
    if (w == nullptr) return;
    if (w->action != 2 && EntWinRequest() == kEntranceRequestRaceStart) w->action = 2;
    switch (w->action) {
        case 0:
            w->character = uint8_t(w->character + 7 > 104 ? 104 : w->character + 7);
            if (w->character >= 104) w->action = 1;
            EntWinBusy();
            break;
        case 2:
            w->character = uint8_t(w->character > 8 ? w->character - 8 : 0);
            if (w->character < 8) KillTaskNextStep(task);
            break;
        default: break;
    }
}

void EntranceBackdropDisplay(Task* task) {
    const ObjectWork* w = task != nullptr ? task->objectWork : nullptr;
    if (w == nullptr || w->character == 0) return;
    const float m = EntWinMargin();
    const uint32_t colour = uint32_t(w->character) << 24;
    AL_DrawColorRect(colour, -m, 0.0f, 640.0f + m, 96.0f, kEntWinDepthBackdrop);
    AL_DrawColorRect(colour, -m, 100.0f, 640.0f + m, 405.0f, kEntWinDepthBackdrop);
}

// ---- The titles ----

void AL_EntranceTitleOf(int32_t level, int32_t mode, int32_t* picture, int32_t* label) {
    static constexpr int32_t kTitles[6][2] = {{3, 47}, {6, 48}, {8, 53}, {11, 49}, {12, 50}, {14, 51}};
    int32_t p = 0, l = 46;
    if (level != kEntranceLevelModes && mode >= 0 && mode <= 5) {
        p = kTitles[mode][0];
        l = kTitles[mode][1];
    }
    if (picture != nullptr) *picture = p;
    if (label != nullptr) *label = l;
}

EntranceTitleWork* EntranceTitleOf(Task* task) {
    return task != nullptr ? reinterpret_cast<EntranceTitleWork*>(task->userWork) : nullptr;
}

Task* AL_CreateEntranceTitleWindow(Task* parent) { return EntTitleCreate(parent, 0, 0); }
Task* AL_CreateEntranceTitlePanel(Task* parent, int32_t delay) { return EntTitleCreate(parent, 1, delay); }

void EntranceTitleExec(Task* task) {
    EntranceTitleWork* w = EntranceTitleOf(task);
    if (w == nullptr) return;
    const bool panel = w->panel != 0;
    if (w->state < kEntTitleClose && EntTitleClosing(EntWinLevel(), EntWinRequest())) w->state = kEntTitleClose;
    switch (w->state) {
        case kEntTitleSetUp:
            w->startOffset = panel ? -700.0f : 700.0f;
            w->offset = w->startOffset;
            w->scale = 0.75f;
            w->alpha = 0.0f;
            w->state = kEntTitleDelay;
            break;
        case kEntTitleDelay:
            if (w->delay > 0) --w->delay;
            if (w->delay == 0) w->state = kEntTitleSlide;
            break;
        case kEntTitleSlide:
            w->offset = panel ? w->offset * 0.95f + 2.0f : w->offset * 0.95f - 2.0f;
            if (panel ? w->offset >= 0.0f : w->offset <= 0.0f) {
                w->offset = 0.0f;
                w->state = kEntTitleGrow;
            }
            break;
        case kEntTitleGrow:
            w->scale += 0.015f;
            if (w->scale >= 1.0f) {
                w->scale = 1.0f;
                w->state = kEntTitleFadeIn;
            }
            break;
        case kEntTitleFadeIn:
            w->alpha += 0.04f;
            if (w->alpha >= 1.0f) {
                w->alpha = 1.0f;
                w->state = kEntTitleIdle;
            }
            break;
        case kEntTitleClose: w->state = kEntTitleFadeOut; break;
        case kEntTitleFadeOut:
            w->alpha -= 0.08f;
            if (w->alpha <= 0.0f) {
                w->alpha = 0.0f;
                w->state = kEntTitleShrink;
            }
            break;
        case kEntTitleShrink:
            w->scale -= 0.02f;
            if (w->scale <= 0.75f) {
                w->scale = 0.75f;
                w->state = kEntTitleSlideOut;
            }
            break;
        case kEntTitleSlideOut:
            w->offset += w->offset * 0.05f + (panel ? -5.0f : 5.0f);
            if (panel ? w->offset < w->startOffset : w->offset > w->startOffset) w->state = kEntTitleEnd;
            break;
        case kEntTitleEnd: KillTaskNextStep(task); return;
        default: break;
    }
    if (w->state != kEntTitleDelay && w->state != kEntTitleFadeIn && w->state != kEntTitleIdle) EntWinBusy();
}

void EntranceTitleDisplay(Task* task) {
    const EntranceTitleWork* w = EntranceTitleOf(task);
    if (w == nullptr || w->state <= kEntTitleDelay || w->state >= kEntTitleEnd) return;
    const int32_t level = EntWinLevel();
    if (w->panel == 0) {
        int32_t picture = 0, label = 0;
        AL_EntranceTitleOf(level, RaceMode, &picture, &label);
        const int32_t mode = level == kEntranceLevelModes ? 6 : (RaceMode >= 0 && RaceMode <= 5 ? RaceMode : 6);
        const float x = 200.0f + w->offset, y = 48.0f;
        EntWinPlate(x, y + 3.0f, 300.0f * w->scale, 52.0f * w->scale, EntWinColour(kEntranceModeColours[6], 0.6f),
                    kEntWinDepthFrame);
        EntWinPlate(x, y, 296.0f * w->scale, 48.0f * w->scale, EntWinColour(kEntranceModeColours[mode], 1.0f));
        EntWinCell(EntranceMenuLists.title, kEntranceTitleGrid, picture, x - 60.0f, y, 96.0f * w->scale,
                   32.0f * w->scale, w->alpha);
        EntWinLabel(label, x + 70.0f, y, 120.0f * w->scale, 24.0f * w->scale, w->alpha);
    } else {
        const int32_t l = level >= 0 && level <= 2 ? level : 0;
        const int32_t picture = l == kEntranceLevelPomu ? 1 : 2;
        const int32_t label = l == kEntranceLevelPomu ? 54 : 52;
        const float x = (l == kEntranceLevelCourse ? 345.0f : 584.0f) + w->offset, y = 48.0f;
        EntWinPlate(x, y, 96.0f * w->scale, 40.0f * w->scale, EntWinColour(kEntrancePanelColours[l], 1.0f));
        EntWinCell(EntranceMenuLists.title, kEntranceTitleGrid, picture, x, y - 4.0f, 64.0f * w->scale,
                   24.0f * w->scale, w->alpha);
        EntWinLabel(label, x, y + 12.0f, 80.0f * w->scale, 12.0f * w->scale, w->alpha);
    }
}

// ---- The mode list ----

float AL_EntranceRowY(int32_t row, bool exitRow) { return exitRow ? kEntranceRowExitY : 120.0f + 40.0f * float(row); }
float AL_EntranceRowTargetX(int32_t row) { return 376.0f + 16.0f * float(row); }

EntranceModeRowWork* EntranceModeRowOf(Task* task) {
    return task != nullptr ? reinterpret_cast<EntranceModeRowWork*>(task->userWork) : nullptr;
}

void AL_CreateEntranceModeList(Task* parent) {
    const EntranceMenuRecord* m = EntranceMenu;
    if (m == nullptr) return;
    for (int32_t row = 0; row <= m->exitRow; ++row) {
        Task* task = EntWinChild(parent, EntranceModeRowExec, EntranceModeRowDisplay, EntRowDestructor,
                                 sizeof(EntranceModeRowWork));
        if (task == nullptr) continue;
        EntranceModeRowWork* w = EntranceModeRowOf(task);
        w->row = row;
        w->mode = row == m->exitRow ? 7 : AL_EntranceModeOfRow(row);
        w->delay = 30 + 10 * row;
        w->y = AL_EntranceRowY(row, row == m->exitRow);
        w->targetX = AL_EntranceRowTargetX(row);
        w->pointerY = w->y;
    }
    ShowMessageBar(19);
    QueueMessageBar(GardenEntryKind == 1 ? 25 : 20);
}

void EntranceModeRowExec(Task* task) {
    EntranceModeRowWork* w = EntranceModeRowOf(task);
    EntranceMenuRecord* m = EntranceMenu;
    if (w == nullptr || m == nullptr) return;
    if (w->state <= kEntRowIdle && m->transition == kEntranceRequestForward) {
        if (m->row == w->row && w->mode != 7) RaceMode = int8_t(w->mode);
        w->state = kEntRowCloseWait;
        w->counter = 0;
    }
    const bool highlighted = m->row == w->row;
    switch (w->state) {
        case kEntRowSetUp:
            w->x = -kEntranceRowWidth;
            w->scale = 1.0f;
            w->state = kEntRowDelay;
            break;
        case kEntRowDelay:
            if (++w->counter >= w->delay) w->state = kEntRowSlideIn;
            break;
        case kEntRowSlideIn:
            w->x += 17.0f;
            if (w->x >= w->targetX) {
                w->x = w->targetX;
                w->counter = 0;
                w->state = kEntRowWobble;
            }
            break;
        case kEntRowWobble: {
            // A springy scale that dies out over 61 frames.
            const float left = float(61 - w->counter) / 61.0f;
            w->scale = 1.0f + 0.15f * left * vxSin(int32_t(w->counter) * 0x0C00);
            if (++w->counter >= 61) {
                w->scale = 1.0f;
                w->state = kEntRowWaitBar;
            }
            break;
        }
        case kEntRowWaitBar: {
            const EntranceMessageBarWork* bar = EntranceMessageBar();
            if (bar == nullptr || bar->state >= kEntBarScroll) w->state = kEntRowIdle;
            break;
        }
        case kEntRowIdle:
            if (!highlighted) {
                w->shown = 0;
            } else if (w->shown == 0) {
                w->shown = 1;
                if (w->mode != 7) {
                    ShowMessageBar(20 + w->mode);
                    QueueMessageBar(19);
                } else if (GardenEntryKind == 1) {
                    ShowMessageBar(19);
                } else {
                    ShowMessageBar(26);
                    QueueMessageBar(19);
                }
            }
            if (highlighted && (MenuHeld[0] & kEntWinConfirm) != 0) {
                const EntranceMessageBarWork* bar = EntranceMessageBar();
                if (bar != nullptr && bar->current >= 0) ShowMessageBar(-1);
            }
            break;
        case kEntRowCloseWait:
            if (int32_t(++w->counter) >= w->delay / 2 - 20) w->state = kEntRowSlideOut;
            break;
        case kEntRowSlideOut:
            w->x -= 17.0f;
            if (w->x < -kEntranceRowWidth) w->state = kEntRowFree;
            break;
        case kEntRowFree: KillTaskNextStep(task); return;
        default: break;
    }
    // The pointer follows the highlighted row on a spring and spins there.
    const float targetY = AL_EntranceRowY(m->row, m->row == m->exitRow);
    w->pointerVelocity = (w->pointerVelocity + (targetY - w->pointerY) * 0.37f) * 0.89f;
    w->pointerY += w->pointerVelocity;
    static constexpr int32_t kSpin[3] = {1536, 1024, 2048};
    for (int i = 0; i < 3; ++i) {
        int32_t& a = w->pointerAngles[i];
        if (highlighted) {
            a = (a + kSpin[i]) & 0xFFFF;
        } else if (a != 0) {
            a = a <= 2048 || a >= 0x10000 - 2048 ? 0 : (a < 0x8000 ? a - 2048 : a + 2048) & 0xFFFF;
        }
    }
    if (w->state != kEntRowIdle) EntWinBusy();
}

void EntranceModeRowDisplay(Task* task) {
    const EntranceModeRowWork* w = EntranceModeRowOf(task);
    const EntranceMenuRecord* m = EntranceMenu;
    if (w == nullptr || m == nullptr || w->state <= kEntRowDelay) return;
    const int32_t colour = w->mode >= 0 && w->mode <= 5 ? w->mode : 6;
    const float cx = w->x + kEntranceRowWidth / 2.0f;
    const bool highlighted = m->row == w->row;
    if (highlighted)
        EntWinPlate(cx, w->y, (kEntranceRowWidth + 8.0f) * w->scale, (kEntranceRowHeight + 8.0f) * w->scale,
                    EntWinColour(kEntrancePanelColours[2], 1.0f), kEntWinDepthFrame);
    EntWinPlate(cx, w->y, kEntranceRowWidth * w->scale, kEntranceRowHeight * w->scale,
                EntWinColour(kEntranceModeColours[colour], 1.0f));
    // The mode's name picture of the character list (the exit row's is 6).
    EntWinCell(EntranceMenuLists.characters, kEntranceCharGrid, colour, cx, w->y, 160.0f * w->scale, 24.0f * w->scale,
               1.0f);
    if (highlighted) EntWinPlate(w->x - 20.0f, w->pointerY, 16.0f, 16.0f, 0xFFFFFFFFu, kEntWinDepthPointer);
}

// ---- The info window ----

EntranceInfoPanelWork* EntranceInfoPanelOf(Task* task) {
    return task != nullptr ? reinterpret_cast<EntranceInfoPanelWork*>(task->userWork) : nullptr;
}

void AL_CreateEntranceInfoWindow(Task* parent) {
    EntPanelCreate(parent, kEntPanelFrame, 496.0f, 236.0f, 0);
    switch (RaceMode) {
        case kRaceModeBeginner:
        case kRaceModeJewel:
            EntPanelCreate(parent, kEntPanelChosen, 496.0f, 138.0f, 10);
            EntPanelCreate(parent, kEntPanelRecord, 496.0f, 215.0f, 14);
            EntPanelCreate(parent, kEntPanelCourse, 496.0f, 313.0f, 18);
            break;
        case kRaceModeChallenge:
        case kRaceModeDark:
        case kRaceModeHero:
            EntPanelCreate(parent, kEntPanelChosenChallenge, 496.0f, 138.0f, 10);
            EntPanelCreate(parent, kEntPanelRival, 496.0f, 215.0f, 14);
            EntPanelCreate(parent, kEntPanelCourse, 496.0f, 313.0f, 18);
            break;
        case kRaceModeMulti:
            EntPanelCreate(parent, kEntPanelRecord, 496.0f, 176.0f, 10);
            EntPanelCreate(parent, kEntPanelCourse, 496.0f, 276.0f, 14);
            break;
        default: break;
    }
}

void EntranceInfoPanelExec(Task* task) {
    EntranceInfoPanelWork* w = EntranceInfoPanelOf(task);
    EntranceMenuRecord* m = EntranceMenu;
    if (w == nullptr || m == nullptr) return;
    const int32_t request = m->transition;
    if (w->state <= kEntPanelIdle && (request == kEntranceRequestForward || request == kEntranceRequestBack)) {
        w->state = kEntPanelCloseWait;
        w->counter = 0;
        if (w->kind == kEntPanelChosen || w->kind == kEntPanelChosenChallenge) EntWinFreeModel(m->chosenModel);
        if (w->kind == kEntPanelRecord) EntWinFreeModel(m->previewModel);
        if (w->kind == kEntPanelRival) EntWinFreeModel(w->model);
    }
    switch (w->state) {
        case kEntPanelDelay:
            if (int32_t(w->counter) >= w->delay) w->state = kEntPanelFadeIn;
            else ++w->counter;
            break;
        case kEntPanelFadeIn:
            w->alpha += 0.1f;
            if (w->alpha >= 1.0f) {
                w->alpha = 1.0f;
                w->state = kEntPanelIdle;
                EntPanelMakeModel(task, w);
                if (w->kind == kEntPanelRecord) EntPanelRecordModel(w);
                if (w->kind == kEntPanelRival) RaceCourseIndex = 0;
            }
            break;
        case kEntPanelIdle:
            if (w->kind == kEntPanelRecord && EntPanelCursorMoved()) EntPanelRecordModel(w);
            if (w->kind == kEntPanelRival) {
                if (EntPanelCursorMoved()) {
                    RaceCourseIndex = int8_t(m->column + 4 * m->row);
                    EntWinFreeModel(w->model);
                    w->rebuilt = 0;
                }
                if (w->rebuilt == 0) EntPanelRivalModel(w);
            }
            break;
        case kEntPanelCloseWait:
            if (++w->counter >= 10) w->state = kEntPanelFadeOut;
            break;
        case kEntPanelFadeOut:
            w->alpha -= 0.1f;
            if (w->alpha <= 0.0f) {
                w->alpha = 0.0f;
                KillTaskNextStep(task);
                return;
            }
            break;
        default: break;
    }
    if (w->state != kEntPanelIdle) EntWinBusy();
}

void AL_EntranceTimeText(int32_t minutes, int32_t seconds, int32_t frames, char* out, int32_t capacity) {
    if (out == nullptr || capacity <= 0) return;
    if (minutes == 0 && seconds == 0 && frames == 0) {
        std::snprintf(out, size_t(capacity), "--:--:--");
        return;
    }
    std::snprintf(out, size_t(capacity), "%d:%02d:%02d", minutes, seconds, frames * 100 / 60);
}

void EntranceInfoPanelDisplay(Task* task) {
    const EntranceInfoPanelWork* w = EntranceInfoPanelOf(task);
    const EntranceMenuRecord* m = EntranceMenu;
    if (w == nullptr || m == nullptr || w->alpha <= 0.0f) return;
    const int32_t mode = RaceMode >= 0 && RaceMode <= 5 ? RaceMode : 6;
    switch (w->kind) {
        case kEntPanelFrame: {
            const float h = RaceMode == kRaceModeMulti ? 208.0f : 280.0f;
            EntWinPlate(w->x, w->y, 232.0f, h, EntWinColour(kEntranceModeColours[6], w->alpha * 0.5f),
                        kEntWinDepthFrame);
            break;
        }
        case kEntPanelChosen:
        case kEntPanelChosenChallenge:
        case kEntPanelRecord: {
            const int32_t label = w->kind == kEntPanelChosen ? 104 : w->kind == kEntPanelRecord ? 105 : 106;
            EntWinPlate(w->x, w->y, 220.0f, 70.0f, EntWinColour(kEntranceModeColours[mode], w->alpha));
            EntWinLabel(label, w->x - 60.0f, w->y - 26.0f, 80.0f, 14.0f, w->alpha);
            const uint32_t white = uint32_t(EntWinAlphaByte(w->alpha)) << 24 | 0xFFFFFFu;
            static constexpr uint8_t kUnnamed[5] = {0x0F, 0x0F, 0x0F, 0x0F, 0};
            if (w->kind == kEntPanelRecord) {
                const int32_t group = EntPanelGroup();
                if (m->busy != 0 || group < 0) break;
                const CourseRecord& r = AL_RaceRecord.raceBlock.records[group];
                if (r.set == 0) break;
                const uint8_t* name = r.summary.status.name[0] != 0 ? r.summary.status.name : kUnnamed;
                AL_DrawText(1, name, w->x + 90.0f, w->y - 33.0f, 22.0f, 22.0f, white, 0);
                EntWinTime(r.minutes, r.seconds, r.frames, w->x + 90.0f, w->y - 11.0f, w->alpha, true);
                break;
            }
            const PomuData* chosen = RaceSlotData[0];
            if (chosen == nullptr) break;
            AL_DrawText(-1, chosen->name[0] != 0 ? chosen->name : kUnnamed, w->x - 90.0f, w->y - 9.0f, 22.0f, 22.0f,
                        white, 0);
            // The creature's own best time on the highlighted group (the
            // course lists only).
            if (w->kind == kEntPanelChosen && !EntPanelOnBackRow()) {
                const RaceTime best = ALR_PomuBestTime(chosen, RaceGroup);
                EntWinTime(best.minutes, best.seconds, best.frames, w->x - 90.0f, w->y + 13.0f, w->alpha, false);
            }
            break;
        }
        case kEntPanelRival:
            EntWinPlate(w->x, w->y, 220.0f, 70.0f, EntWinColour(kEntranceModeColours[mode], w->alpha));
            EntWinLabel(107, w->x - 60.0f, w->y - 26.0f, 80.0f, 14.0f, w->alpha);
            break;
        case kEntPanelCourse: {
            EntWinPlate(w->x, w->y, 220.0f, 90.0f, EntWinColour(kEntranceModeColours[mode], w->alpha));
            const RaceCourse* course = EntPanelOnBackRow() ? nullptr : ALR_GetCourse();
            if (course != nullptr)
                EntWinCell(EntranceMenuLists.map, EntranceSpriteGrid{1, 1, 1}, course->kind, w->x, w->y, 80.0f, 80.0f,
                           w->alpha);
            break;
        }
        default: break;
    }
}

void EntranceInfoPanelDestructor(Task* task) {
    EntranceInfoPanelWork* w = EntranceInfoPanelOf(task);
    if (w != nullptr && w->model != nullptr) EntWinFreeModel(w->model);
    EntWinFreeWork(task);
}
