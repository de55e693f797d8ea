#include "src/pomu/menu/pomu_select_windows.h"

#include <cstring>

#include "src/kernel/frontend_hooks.h"
#include "src/kernel/memory.h"
#include "src/kernel/task.h"
#include "src/player/player_input.h"
#include "src/pomu/al_creature.h"
#include "src/pomu/al_menu_draw.h"
#include "src/pomu/menu/pomu_select.h"
#include "src/pomu/pomu_data.h"
#include "src/pomu/pomu_mode.h"
#include "src/pomu/pomu_standins.h"
#include "src/pomu/pomu_work.h"
#include "src/pomu/stg_entrance/activity_area.h"

Task* PomuSelectWindowTask = nullptr;
Task* EntryPortTasks[2] = {};
Task* PomuParamWindowTask = nullptr;

namespace {

constexpr const char* kSelectWindowSource = "Pomu/menu/al_menu_pomu_select";
constexpr const char* kParamWindowSource = "Pomu/menu/al_menu_pomuparam";

// The flags a menu's live model goes without: collision, movement, activity
// and its shade.
constexpr uint32_t kMenuPomuFlagsOff = kPomuFlagCollide | kPomuFlagMove | 0x10u | kPomuFlagShade;

// The drawing: the window body behind the models, the cell frames and the
// marks in front of them.
constexpr float kSelectBackDepth = -60.0f;
constexpr float kSelectFrontDepth = -1.3f;
constexpr int32_t kWindowPiece = 28;  // pixels of height per opening piece
constexpr uint32_t kWindowBodyColour = 0x203C78u;
constexpr uint32_t kWindowEdgeColour = 0xF0F0F0u;
constexpr uint32_t kCellFrameColour = 0x6E9BE6u;
constexpr uint32_t kCursorColour = 0xFFD200u;
constexpr uint32_t kUnavailableShade = 0x000000u;
constexpr uint32_t kTabMarkColour = 0xFF7F27u;
// The tab bar's picture of tabs 1 to 3 (the neutral, hero and dark gardens).
constexpr uint32_t kTabBarColours[3] = {0x3CB44Bu, 0xE6E6FAu, 0x7B2C9Eu};
constexpr uint32_t kEntryPortColours[2] = {0xE63C3Cu, 0x3C78E6u};
constexpr uint32_t kParamPlateColours[5] = {0x46AAF0u, 0xF0DC46u, 0xF07846u, 0xB45AF0u, 0x5AD25Au};

constexpr int32_t kCellHalf = 22;

uint32_t SelectWithAlpha(uint32_t rgb, float alpha) {
    const float a = alpha < 0.0f ? 0.0f : alpha > 1.0f ? 1.0f : alpha;
    return uint32_t(a * 255.0f) << 24 | (rgb & 0x00FFFFFFu);
}

// A frame of four bars of the thickness around (x0, y0)-(x1, y1).
void SelectDrawOutline(uint32_t colour, float x0, float y0, float x1, float y1, float t, float depth) {
    AL_DrawColorRect(colour, x0, y0, x1, y0 + t, depth);
    AL_DrawColorRect(colour, x0, y1 - t, x1, y1, depth);
    AL_DrawColorRect(colour, x0, y0 + t, x0 + t, y1 - t, depth);
    AL_DrawColorRect(colour, x1 - t, y0 + t, x1, y1 - t, depth);
}

// The framed window of the width and opening pieces, centred on (x, y): its
// body is the area's menu picture of the window kind when the area set its
// menu textures, else the plain body colour.
void SelectDrawWindow(int32_t x, int32_t y, int32_t width, int32_t pieces, float alpha, int32_t texture) {
    if (width <= 0 || pieces <= 0) return;
    const float hw = float(width) * 0.5f, hh = float(pieces * kWindowPiece) * 0.5f;
    const float a = alpha > 0.0f ? 0.6f + 0.4f * alpha : 0.6f;
    if (GardenMenuTextures.texlist != nullptr && texture >= 0) {
        const AL_SpriteFrame body{
            1, 2.0f * hw, 2.0f * hh, 0.0f, 0.0f, 1.0f, 1.0f, GardenMenuTextures.texlist, uint32_t(texture)};
        AL_SetSpriteColor(a, 1.0f, 1.0f, 1.0f);
        AL_DrawSprite(&body, float(x), float(y), kSelectBackDepth, 1.0f, 1.0f, 0, 0);
        AL_SetSpriteColor(1.0f, 1.0f, 1.0f, 1.0f);
    } else {
        AL_DrawColorRect(SelectWithAlpha(kWindowBodyColour, a), float(x) - hw, float(y) - hh, float(x) + hw,
                         float(y) + hh, kSelectBackDepth);
    }
    SelectDrawOutline(SelectWithAlpha(kWindowEdgeColour, a), float(x) - hw, float(y) - hh, float(x) + hw, float(y) + hh,
                      3.0f, kSelectFrontDepth);
}

int32_t SelectKarateLift() { return AL_InKarateArea() ? 32 : 0; }

// Frees a window's live model and forgets it. A model the task sweep already
// freed (all tasks freed at once, its level before the window's) reads with
// no exec and is only forgotten.
void SelectFreeModel(Task*& model) {
    if (model != nullptr && model->exec != nullptr) FreeTask(model);
    model = nullptr;
}

// Every live model of the select window freed; whether there was one.
bool SelectFreeModels(PomuSelectWindowWork* w) {
    bool any = false;
    for (Task*& t : w->pomu) {
        if (t == nullptr) continue;
        SelectFreeModel(t);
        any = true;
    }
    return any;
}

void SelectStepTabMarks(PomuSelectWindowWork* w) {
    const PomuSelectMenuRecord* menu = PomuSelectMenu;
    bool in[2] = {false, false};
    switch (menu != nullptr ? menu->type : -1) {
        case kPomuSelectTwoKarate:
            in[0] = AL_TestGardenFlag(kGardenFlagHeroOpen);
            in[1] = AL_TestGardenFlag(kGardenFlagDarkOpen);
            break;
        case kPomuSelectRace: in[1] = true; break;
        case kPomuSelectFourRace: in[0] = true; break;
        default: break;
    }
    for (int32_t i = 0; i < 2; ++i) {
        float& f = w->tabMarkFade[i];
        f += in[i] ? 0.1f : -0.1f;
        if (f < 0.0f) f = 0.0f;
        if (f > 1.0f) f = 1.0f;
    }
}

void SelectRebuild(PomuSelectWindowWork* w) {
    PomuSelectMenuRecord* menu = PomuSelectMenu;
    if (menu == nullptr) return;
    int32_t& changed = w->page == 0 ? menu->leftTabChanged : menu->rightTabChanged;
    if (changed == 0) return;
    // Models of the last tab go first; the new ones come on a frame of their own.
    if (SelectFreeModels(w)) return;
    w->unavailable = 0;
    const int32_t tab = w->page == 0 ? menu->leftTab : menu->rightTab;
    for (int32_t cell = 0; cell < kSelectWindowCells; ++cell) {
        PomuData* data = PomuSelectPageEntry(w->page, tab, cell / 4, cell % 4);
        if (data == nullptr) continue;
        const float sx = float(w->x + SelectCellOffsetX(cell % 4));
        const float sy = float(w->y + SelectCellOffsetY(cell / 4) + SelectKarateLift());
        w->pomu[cell] = AL_CreateMenuPomu(data, sx, sy, kSelectModelDepth, kSelectModelAngle);
        if (int8_t(data->birthMark) >= 0) w->unavailable |= 1u << cell;
    }
    changed = 0;
}

}  // namespace

bool AL_InKarateArea() { return AL_CurrentArea == kAreaKarate || AL_CurrentArea == kAreaKarateDirect; }

Task* AL_CreateMenuPomu(PomuData* data, float x, float y, float depth, int32_t angleY) {
    if (data == nullptr) return nullptr;
    const VxVector screen{x, y, depth};
    VxVector at{};
    AL_ScreenToWorld(&screen, &at);
    Task* task = CreatePomu(data, 1, nullptr, &at, angleY);
    if (PomuWork* work = PomuWorkOf(task)) work->flags &= ~kMenuPomuFlagsOff;
    return task;
}

// ---- The select window ----

PomuSelectWindowWork* PomuSelectWindowOf(Task* task) {
    return task != nullptr ? reinterpret_cast<PomuSelectWindowWork*>(task->userWork) : nullptr;
}

Task* AL_CreatePomuSelectWindow(int32_t part, int32_t x, int32_t y) {
    Task* task = CreateTaskWithWorks(kTaskWorkObject, 3, PomuSelectWindowExecutor, "PomuSelectWindowExecutor");
    if (task == nullptr) return nullptr;
    auto* w = static_cast<PomuSelectWindowWork*>(CallocTagged(1, sizeof(PomuSelectWindowWork), kSelectWindowSource, 0));
    if (w == nullptr) {
        FreeTask(task);
        return nullptr;
    }
    task->userWork = reinterpret_cast<TaskUserWork*>(w);
    task->display = PomuSelectWindowDisplay;
    if (AL_InKarateArea()) task->display3 = PomuSelectWindowCursorDisplay;
    task->destructor = PomuSelectWindowDestructor;
    w->page = part == 1 ? 1 : 0;
    w->x = x;
    w->y = y;
    w->delay = kSelectWindowDelay;
    PomuSelectWindowTask = task;
    return task;
}

namespace {

// The frame steps the select and parameter windows share: a close request
// starts the closing; the window waits its delay, grows, widens and fades in,
// runs `idle` while open, and after the close count fades out (then
// `fadedOut`), narrows and shrinks away. False once the task has ended.
template <class Window, class Idle, class FadedOut>
bool SelectWindowFrameStep(Task* task, Window* w, const PomuSelectMenuRecord* menu, int32_t fullHeight,
                           int32_t fullWidth, Idle idle, FadedOut fadedOut) {
    if (menu != nullptr && menu->closeRequest != 0 && w->state < kSelectWindowClose) {
        w->state = kSelectWindowClose;
        w->counter = 0;
    }
    ++w->counter;
    switch (w->state) {
        case kSelectWindowWait:
            if (w->counter > w->delay) w->state = kSelectWindowGrow;
            break;
        case kSelectWindowGrow:
            if (++w->height >= fullHeight) w->state = kSelectWindowWiden;
            break;
        case kSelectWindowWiden:
            w->width += 20;
            if (w->width >= fullWidth) {
                w->width = fullWidth;
                w->state = kSelectWindowFadeIn;
            }
            break;
        case kSelectWindowFadeIn:
            w->alpha += 0.05f;
            if (w->alpha >= 1.0f) {
                w->alpha = 1.0f;
                w->state = kSelectWindowIdle;
            }
            break;
        case kSelectWindowIdle: idle(); break;
        case kSelectWindowClose:
            if (w->counter > 80 - w->delay) w->state = kSelectWindowFadeOut;
            break;
        case kSelectWindowFadeOut:
            w->alpha -= 0.08f;
            if (w->alpha <= 0.0f) {
                w->alpha = 0.0f;
                fadedOut();
                w->state = kSelectWindowNarrow;
            }
            break;
        case kSelectWindowNarrow:
            w->width -= 20;
            if (w->width <= 0) {
                w->width = 0;
                w->state = kSelectWindowShrink;
            }
            break;
        case kSelectWindowShrink:
            if (w->height > 0) --w->height;
            if (w->height == 0) w->state = kSelectWindowEnd;
            break;
        case kSelectWindowEnd: task->exec = FreeTask; return false;
        default: break;
    }
    return true;
}

}  // namespace

void PomuSelectWindowExecutor(Task* task) {
    PomuSelectWindowWork* w = PomuSelectWindowOf(task);
    PomuSelectMenuRecord* menu = PomuSelectMenu;
    if (w == nullptr) return;
    const bool live = SelectWindowFrameStep(
        task, w, menu, kSelectWindowHeight, kSelectWindowWidth,
        [w] {
            PlayerInputReady[0] = 1;
            SelectRebuild(w);
        },
        [w] {
            SelectFreeModels(w);
            w->unavailable = 0;
        });
    if (!live) return;
    SelectStepTabMarks(w);
    if (menu != nullptr && w->state != kSelectWindowIdle && w->state != 5 && w->state != kSelectWindowEnd)
        menu->busy = 1;
}

void PomuSelectWindowDisplay(Task* task) {
    const PomuSelectWindowWork* w = PomuSelectWindowOf(task);
    const PomuSelectMenuRecord* menu = PomuSelectMenu;
    if (w == nullptr || w->height == 0) return;
    const int32_t lift = SelectKarateLift();
    SelectDrawWindow(w->x, w->y + lift, w->width, w->height, w->alpha, GardenMenuTextures.selectTexture);
    if (w->alpha <= 0.0f) return;
    // The tab bar with its marks.
    const int32_t tab = menu == nullptr ? 1 : w->page == 0 ? menu->leftTab : menu->rightTab;
    const float barY = float(w->y + lift + SelectCellOffsetY(0) - kCellHalf - 20);
    AL_DrawColorRect(SelectWithAlpha(kTabBarColours[tab >= 1 && tab <= 3 ? tab - 1 : 0], w->alpha), float(w->x) - 80.0f,
                     barY - 8.0f, float(w->x) + 80.0f, barY + 8.0f, kSelectFrontDepth);
    if (w->tabMarkFade[0] > 0.0f)
        AL_DrawColorRect(SelectWithAlpha(kTabMarkColour, w->tabMarkFade[0] * w->alpha), float(w->x - 91 - 32),
                         barY - 8.0f, float(w->x - 91), barY + 8.0f, kSelectFrontDepth);
    if (w->tabMarkFade[1] > 0.0f)
        AL_DrawColorRect(SelectWithAlpha(kTabMarkColour, w->tabMarkFade[1] * w->alpha), float(w->x + 91), barY - 8.0f,
                         float(w->x + 91 + 32), barY + 8.0f, kSelectFrontDepth);
    // The cells, the away ones shaded, and the cursor on this page's cell.
    for (int32_t cell = 0; cell < kSelectWindowCells; ++cell) {
        const float cx = float(w->x + SelectCellOffsetX(cell % 4));
        const float cy = float(w->y + lift + SelectCellOffsetY(cell / 4));
        const float x0 = cx - kCellHalf, y0 = cy - kCellHalf, x1 = cx + kCellHalf, y1 = cy + kCellHalf;
        SelectDrawOutline(SelectWithAlpha(kCellFrameColour, w->alpha), x0, y0, x1, y1, 2.0f, kSelectFrontDepth);
        if ((w->unavailable >> cell & 1u) != 0)
            AL_DrawColorRect(SelectWithAlpha(kUnavailableShade, 0.5f * w->alpha), x0, y0, x1, y1, -2.0f);
    }
    // In the karate areas the cursor comes in the later pass, over the bout's panels.
    if (!AL_InKarateArea()) PomuSelectWindowCursorDisplay(task);
    // Two players are shown the choose and back buttons.
    if (menu != nullptr && menu->type == kPomuSelectTwoKarate && FrontEndCalls.drawButtonGuide != nullptr)
        FrontEndCalls.drawButtonGuide(0, nullptr, 1, 1, 0);
}

void PomuSelectWindowCursorDisplay(Task* task) {
    const PomuSelectWindowWork* w = PomuSelectWindowOf(task);
    const PomuSelectMenuRecord* menu = PomuSelectMenu;
    if (w == nullptr || menu == nullptr || w->height == 0 || w->alpha <= 0.0f) return;
    if (menu->cursorShown == 0 || menu->row < 0 || menu->row >= kPomuSelectButtonRow) return;
    if ((menu->column >= 4 ? 1 : 0) != w->page) return;
    const float cx = float(w->x + SelectCellOffsetX(menu->column % 4));
    const float cy = float(w->y + SelectKarateLift() + SelectCellOffsetY(menu->row));
    SelectDrawOutline(SelectWithAlpha(kCursorColour, w->alpha), cx - kCellHalf - 3, cy - kCellHalf - 3,
                      cx + kCellHalf + 3, cy + kCellHalf + 3, 3.0f, kSelectFrontDepth + 0.1f);
}

void PomuSelectWindowDestructor(Task* task) {
    PomuSelectWindowWork* w = PomuSelectWindowOf(task);
    if (w != nullptr) {
        SelectFreeModels(w);
        FreeTagged(w, kSelectWindowSource, 0);
        task->userWork = nullptr;
    }
    if (PomuSelectWindowTask == task) PomuSelectWindowTask = nullptr;
}

// ---- The entry port ----

EntryPortWork* EntryPortOf(Task* task) {
    return task != nullptr ? reinterpret_cast<EntryPortWork*>(task->userWork) : nullptr;
}

Task* AL_CreateEntryPort(int32_t player, int32_t x, int32_t y) {
    if (player < 0 || player > 1) return nullptr;
    Task* task = CreateTaskWithWorks(kTaskWorkObject, 3, EntryPortExec, "EntryPortExec");
    if (task == nullptr) return nullptr;
    auto* w = static_cast<EntryPortWork*>(CallocTagged(1, sizeof(EntryPortWork), kSelectWindowSource, 1));
    if (w == nullptr) {
        FreeTask(task);
        return nullptr;
    }
    task->userWork = reinterpret_cast<TaskUserWork*>(w);
    task->display = EntryPortDisplay;
    task->destructor = EntryPortDestructor;
    w->player = player;
    w->x = x;
    w->y = y;
    w->counter = uint16_t(10 * (player + 1));
    EntryPortTasks[player] = task;
    return task;
}

void EntryPortExec(Task* task) {
    EntryPortWork* w = EntryPortOf(task);
    PomuSelectMenuRecord* menu = PomuSelectMenu;
    if (w == nullptr) return;
    if (menu != nullptr && menu->closeRequest != 0 && w->state < kEntryPortClosing) {
        w->state = kEntryPortClosing;
        w->counter = 80;
    }
    switch (w->state) {
        case kEntryPortDelay:
            if (w->counter > 0) --w->counter;
            if (w->counter == 0) w->state = kEntryPortFadeIn;
            break;
        case kEntryPortFadeIn:
            w->alpha += 0.1f;
            if (w->alpha >= 1.0f) {
                w->alpha = 1.0f;
                w->state = kEntryPortIdle;
            }
            break;
        case kEntryPortIdle: {
            if (menu == nullptr) break;
            PomuSelectPlayer& p = menu->players[w->player];
            if (p.changed == 0) break;
            SelectFreeModel(w->pomu);
            if (p.entry != nullptr)
                w->pomu = AL_CreateMenuPomu(p.entry, float(w->x + 38), float(w->y + 32 + SelectKarateLift()),
                                            kSelectModelDepth, kSelectModelAngle);
            p.changed = 0;
            break;
        }
        case kEntryPortClosing:
            if (w->counter > 0) --w->counter;
            if (w->counter <= 1) {
                SelectFreeModel(w->pomu);
                w->state = kEntryPortFadeOut;
            }
            break;
        case kEntryPortFadeOut:
            w->alpha -= 0.1f;
            if (w->alpha <= 0.0f) {
                w->alpha = 0.0f;
                w->state = kEntryPortEnd;
            }
            break;
        case kEntryPortEnd: task->exec = FreeTask; return;
        default: break;
    }
    if (menu != nullptr && w->state != kEntryPortIdle && w->state != kEntryPortEnd) menu->busy = 1;
}

void EntryPortDisplay(Task* task) {
    const EntryPortWork* w = EntryPortOf(task);
    if (w == nullptr || w->alpha <= 0.0f) return;
    const uint32_t colour = SelectWithAlpha(kEntryPortColours[w->player & 1], w->alpha);
    const float x = float(w->x), y = float(w->y + SelectKarateLift());
    const float reach = 54.0f * w->alpha;
    // The left and right pieces and the middle stretched between them.
    AL_DrawColorRect(colour, x - reach - 8.0f, y, x - reach, y + 64.0f, kSelectFrontDepth);
    AL_DrawColorRect(colour, x + reach, y, x + reach + 8.0f, y + 64.0f, kSelectFrontDepth);
    SelectDrawOutline(colour, x - reach, y, x + reach, y + 64.0f, 3.0f, kSelectFrontDepth);
    AL_DrawColorRect(SelectWithAlpha(kWindowBodyColour, 0.6f * w->alpha), x - reach, y, x + reach, y + 64.0f,
                     kSelectBackDepth);
    // The label.
    AL_DrawColorRect(colour, x - 42.0f * w->alpha, y - 12.0f, x - 42.0f * w->alpha + 24.0f, y - 2.0f,
                     kSelectFrontDepth);
}

void EntryPortDestructor(Task* task) {
    EntryPortWork* w = EntryPortOf(task);
    if (w != nullptr) {
        SelectFreeModel(w->pomu);
        if (EntryPortTasks[w->player & 1] == task) EntryPortTasks[w->player & 1] = nullptr;
        FreeTagged(w, kSelectWindowSource, 1);
        task->userWork = nullptr;
    }
}

// ---- The parameter window ----

PomuParamWindowWork* PomuParamWindowOf(Task* task) {
    return task != nullptr ? reinterpret_cast<PomuParamWindowWork*>(task->userWork) : nullptr;
}

Task* AL_CreatePomuParamWindow(int32_t x, int32_t y) {
    if (PomuParamWindowTask != nullptr) return nullptr;
    Task* task = CreateTaskWithWorks(kTaskWorkObject, 3, AL_PomuParamWindowExecutor, "AL_PomuParamWindowExecutor");
    if (task == nullptr) return nullptr;
    auto* w = static_cast<PomuParamWindowWork*>(CallocTagged(1, sizeof(PomuParamWindowWork), kParamWindowSource, 0));
    if (w == nullptr) {
        FreeTask(task);
        return nullptr;
    }
    task->userWork = reinterpret_cast<TaskUserWork*>(w);
    task->display = AL_PomuParamWindowDisplay;
    task->destructor = AL_PomuParamWindowDestructor;
    w->x = x;
    w->y = y;
    w->delay = kSelectWindowDelay;
    w->shownColumn = w->shownRow = w->shownTab = -1;
    PomuParamWindowTask = task;
    return task;
}

void AL_PomuParamWindowExecutor(Task* task) {
    PomuParamWindowWork* w = PomuParamWindowOf(task);
    PomuSelectMenuRecord* menu = PomuSelectMenu;
    if (w == nullptr) return;
    const bool live = SelectWindowFrameStep(
        task, w, menu, kParamWindowHeight, kParamWindowWidth, [] {},
        [w] {
            SelectFreeModel(w->pomu);
            w->data = nullptr;
        });
    if (!live) return;
    if (menu != nullptr && w->state >= kSelectWindowFadeIn && w->state <= 5 &&
        (menu->column != w->shownColumn || menu->row != w->shownRow || menu->leftTab != w->shownTab)) {
        SelectFreeModel(w->pomu);
        w->data = nullptr;
        w->shownColumn = menu->column;
        w->shownRow = menu->row;
        w->shownTab = menu->leftTab;
        if (menu->row < kPomuSelectButtonRow) {
            PomuData* data = PomuSelectCellEntry(menu->row, menu->column);
            if (data != nullptr) {
                w->pomu = AL_CreateMenuPomu(data, float(w->x + 76), float(w->y - (AL_InKarateArea() ? 20 : 56)),
                                            kParamModelDepth, kParamModelAngle);
                w->data = data;
            }
        }
    }
    if (menu != nullptr && w->state != kSelectWindowIdle && w->state != 5 && w->state != kSelectWindowEnd)
        menu->busy = 1;
}

void AL_PomuParamWindowDisplay(Task* task) {
    const PomuParamWindowWork* w = PomuParamWindowOf(task);
    if (w == nullptr) return;
    AL_DrawPomuParamWindow(w->x, w->y, w->width, w->height, w->alpha, w->data, true);
}

void AL_DrawPomuParamWindow(int32_t wx, int32_t wy, int32_t width, int32_t height, float alpha, const PomuData* d,
                            bool rows) {
    if (height == 0) return;
    SelectDrawWindow(wx, wy, width, height, alpha, GardenMenuTextures.parameterTexture);
    if (alpha <= 0.0f || !rows) return;
    const float x = float(wx), y = float(wy);
    if (d != nullptr) {
        uint8_t name[8];
        std::memcpy(name, d->name, 7);
        name[7] = 0;
        AL_DrawText(-1, name, x - 100.0f, y - 114.0f, 22.0f, 22.0f, SelectWithAlpha(0xFFFFFFu, alpha), 0);
    }
    const AL_SpriteFrame* digits = AL_MenuDigitFrames();
    for (int32_t i = 0; i < 5; ++i) {
        const float r = y - 50.0f + 33.0f * float(i);
        const int32_t level = d != nullptr ? d->statLevel[i] % 100 : 0;
        const int32_t points = d != nullptr ? d->statPoints[i] : 0;
        AL_DrawColorRect(SelectWithAlpha(kParamPlateColours[i], alpha), x - 96.0f, r, x - 50.0f, r + 14.0f,
                         kSelectFrontDepth);
        AL_SetSpriteColor(alpha, 1.0f, 1.0f, 1.0f);
        AL_DrawSprite(&digits[level / 10], x - 72.0f, r + 16.0f, kSelectFrontDepth, 1.0f, 1.0f, 2, 2);
        AL_DrawSprite(&digits[level % 10], x - 60.0f, r + 16.0f, kSelectFrontDepth, 1.0f, 1.0f, 2, 2);
        AL_SetSpriteColor(1.0f, 1.0f, 1.0f, 1.0f);
        AL_DrawNumber4(points, x + 50.0f, r, alpha);
        AL_DrawLevelGauge(points, x - 46.0f, r + 16.0f, 92.0f, 8.0f, alpha);
    }
}

void AL_PomuParamWindowDestructor(Task* task) {
    PomuParamWindowWork* w = PomuParamWindowOf(task);
    if (w != nullptr) {
        SelectFreeModel(w->pomu);
        FreeTagged(w, kParamWindowSource, 0);
        task->userWork = nullptr;
    }
    if (PomuParamWindowTask == task) PomuParamWindowTask = nullptr;
}
