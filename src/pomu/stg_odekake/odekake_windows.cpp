#include "src/pomu/stg_odekake/odekake_windows.h"

#include <cmath>

#include "port/shell_state.h"
#include "port/vx_angle.h"
#include "port/vx_state.h"
#include "src/kernel/frontend_hooks.h"
#include "src/kernel/memory.h"
#include "src/kernel/task.h"
#include "src/pomu/al_creature.h"
#include "src/pomu/al_font.h"
#include "src/pomu/al_handheld.h"
#include "src/pomu/al_menu_draw.h"
#include "src/pomu/al_warn.h"
#include "src/pomu/menu/menu_widgets.h"
#include "src/pomu/menu/pomu_select_windows.h"
#include "src/pomu/pomu_data.h"
#include "src/pomu/pomu_work.h"
#include "src/pomu/stg_odekake/odekake_area.h"
#include "src/pomu/stg_odekake/odekake_menu.h"

Task* SayounaraWindowTask = nullptr;
Task* OdekakeParamWindowTask = nullptr;
int32_t OdekakeTileWindowOverride[2] = {};

namespace {

constexpr const char* kOdkGoodbyeSource = "Pomu/stg_odekake/al_ode_sayounara_window";
constexpr const char* kOdkParamSource = "Pomu/stg_odekake/al_ode_pomuparam_window";

// The tiles' pictures: the region 0.1 to 209.9 of a 210 x 210 image.
constexpr float kOdkTileUvLow = 0.1f / 210.0f;
constexpr float kOdkTileUvHigh = 209.9f / 210.0f;

// The windows' drawing: body rows of 24 units between a top and a bottom row
// of 16; the text in front of the body.
constexpr float kOdkWindowRow = 24.0f;
constexpr float kOdkWindowEdge = 16.0f;
constexpr float kOdkWindowBodyDepth = -60.0f;
constexpr float kOdkWindowFrontDepth = -1.3f;
constexpr uint32_t kOdkWindowBody = 0xF0F0E6u;
constexpr uint32_t kOdkWindowFrame = 0xFF5A8CD2u;
constexpr uint32_t kOdkLabelPlate = 0x5A8CD2u;
constexpr uint32_t kOdkMarkColour = 0xF07846u;
constexpr int32_t kOdkParamChoice = 1;  // lit while the cursor is on row 0
constexpr uint32_t kOdkParamPomuFlagsOff = 0x8u | 0x2u | 0x10u;

uint32_t OdkWithAlpha(uint32_t rgb, float alpha) {
    const float a = alpha < 0.0f ? 0.0f : alpha > 1.0f ? 1.0f : alpha;
    return uint32_t(a * 255.0f) << 24 | (rgb & 0x00FFFFFFu);
}

float OdkWindowWidth() {
    return OdekakeTileWindowOverride[0] > 0 ? float(OdekakeTileWindowOverride[0]) : vxScreenWidth();
}
float OdkWindowHeight() {
    return OdekakeTileWindowOverride[1] > 0 ? float(OdekakeTileWindowOverride[1]) : vxScreenHeight();
}

// The opening and closing both windows share. A close request while the state
// is below 6 starts the closing from the size reached. `opened` runs once when
// the fade-in ends, `fadedOut` once when the fade-out ends; false once the
// task has ended.
template <class Window, class Opened, class FadedOut>
bool OdkWindowStep(Task* task, Window* w, const OdekakeMenu* menu, Opened opened, FadedOut fadedOut) {
    if (menu->closeRequest != 0 && w->state < kOdkWinClose) {
        w->state = kOdkWinClose;
        w->counter = 0;
    }
    ++w->counter;
    switch (w->state) {
        case kOdkWinWait:
            if (w->counter > w->delay) w->state = kOdkWinGrow;
            break;
        case kOdkWinGrow:
            if (++w->height >= kOdekakeWindowHeight) w->state = kOdkWinWiden;
            break;
        case kOdkWinWiden:
            w->width += 20;
            if (w->width >= kOdekakeWindowWidth) {
                w->width = kOdekakeWindowWidth;
                w->state = kOdkWinFadeIn;
            }
            break;
        case kOdkWinFadeIn:
            w->alpha += 0.05f;
            if (w->alpha >= 1.0f) {
                w->alpha = 1.0f;
                opened();
                w->state = kOdkWinIdle;
            }
            break;
        case kOdkWinClose:
            if (w->counter > 80 - w->delay) w->state = kOdkWinFadeOut;
            break;
        case kOdkWinFadeOut:
            w->alpha -= 0.08f;
            if (w->alpha <= 0.0f) {
                w->alpha = 0.0f;
                fadedOut();
                w->state = kOdkWinNarrow;
            }
            break;
        case kOdkWinNarrow:
            w->width -= 20;
            if (w->width <= 0) {
                w->width = 0;
                w->state = kOdkWinShrink;
            }
            break;
        case kOdkWinShrink:
            if (w->height > 0) --w->height;
            if (w->height == 0) w->state = kOdkWinEnd;
            break;
        case kOdkWinEnd: task->exec = FreeTask; return false;
        default: break;
    }
    return true;
}

template <class Window>
void OdkWindowBusy(const Window* w, OdekakeMenu* menu) {
    if (w->state < kOdkWinIdle || (w->state >= kOdkWinClose && w->state != kOdkWinEnd)) menu->busy = 1;
}

// A framed window of the width centred on (x, y): `rows` body rows between a
// top and a bottom row, the frame drawn by the menus' frame routine.
void OdkDrawFramedWindow(float x, float y, float width, int32_t rows, float alpha) {
    if (width <= 0.0f || rows <= 0) return;
    const float hw = width * 0.5f;
    const float hh = (float(rows) * kOdkWindowRow + 2.0f * kOdkWindowEdge) * 0.5f;
    AL_DrawColorRect(OdkWithAlpha(kOdkWindowBody, 0.6f + 0.4f * alpha), x - hw, y - hh, x + hw, y + hh,
                     kOdkWindowBodyDepth);
    SetSpriteColorPacked(kOdkWindowFrame);
    DrawWindowFrame(x - hw, y - hh, width, 2.0f * hh, kOdkWindowFrontDepth, 0.0f, nullptr);
    AL_SetSpriteColor(1.0f, 1.0f, 1.0f, 1.0f);
}

void OdkFreeLivePomu(OdekakeParamWindowWork* w) {
    // A model the task sweep already freed reads with no exec: only forgotten.
    if (w->pomu != nullptr && w->pomu->exec != nullptr) FreeTask(w->pomu);
    w->pomu = nullptr;
    w->data = nullptr;
}

// A window's task and its zeroed work record (tagged with `source`), placed at
// (x, y) with the windows' opening delay; null when either cannot be had.
template <class Window>
Task* OdkCreateWindow(TaskCallback exec, const char* name, TaskCallback display, TaskCallback destructor,
                      const char* source, int32_t x, int32_t y, Window*& w) {
    Task* task = CreateTaskWithWorks(kTaskWorkObject, 3, exec, name);
    if (task == nullptr) return nullptr;
    w = static_cast<Window*>(CallocTagged(1, sizeof(Window), source, 0));
    if (w == nullptr) {
        FreeTask(task);
        return nullptr;
    }
    task->userWork = reinterpret_cast<TaskUserWork*>(w);
    task->display = display;
    task->destructor = destructor;
    w->x = x;
    w->y = y;
    w->delay = kOdekakeWindowDelay;
    return task;
}

// The going-out menu a window steps by; null when the window has no work, or
// when the menu is gone (the window then frees itself).
OdekakeMenu* OdkWindowMenu(Task* task, const void* w) {
    if (w == nullptr) return nullptr;
    OdekakeMenu* menu = OdekakeMenuRecord;
    if (menu == nullptr) task->exec = FreeTask;
    return menu;
}

}  // namespace

// ---- Background tiles ----

OdekakeTile* OdekakeTileOf(Task* task) {
    return task != nullptr && task->auxWork != nullptr ? reinterpret_cast<OdekakeTile*>(task->auxWork) : nullptr;
}
static_assert(sizeof(OdekakeTile) <= sizeof(TaskAuxWork), "a tile fits the aux work");

void AL_CreateOdekakeBG() {
    for (int32_t i = 0; i < kOdekakeTileRows; ++i) {
        Task* row[kOdekakeTileColumns] = {};
        for (int32_t j = 0; j < kOdekakeTileColumns; ++j) {
            Task* t = CreateTaskWithWorks(kTaskWorkObject | kTaskWorkAux, 3, BGExecutor, "BGExecutor");
            if (t == nullptr) continue;
            t->display = BGExecutorDisplay;
            t->destructor = BGExecutorDestructor;
            OdekakeTile* tile = OdekakeTileOf(t);
            if (tile == nullptr) {
                t->destructor = nullptr;
                FreeTask(t);
                continue;
            }
            *tile =
                OdekakeTile{kOdekakeTileSize * float(j), 480.0f - kOdekakeTileSize * float(i), 1.0f, nullptr, nullptr};
            row[j] = t;
        }
        // The row's ring through the tiles that were made.
        Task* made[kOdekakeTileColumns] = {};
        int32_t n = 0;
        for (Task* t : row)
            if (t != nullptr) made[n++] = t;
        for (int32_t k = 0; k < n && n > 1; ++k) {
            OdekakeTileOf(made[k])->left = made[(k + n - 1) % n];
            OdekakeTileOf(made[k])->right = made[(k + 1) % n];
        }
    }
}

void BGExecutor(Task* task) {
    OdekakeTile* t = OdekakeTileOf(task);
    const OdekakeMenu* menu = OdekakeMenuRecord;
    if (menu == nullptr || t == nullptr) {
        if (task != nullptr) task->exec = FreeTask;
        return;
    }
    t->x += kOdekakeTileStepX;
    t->y += kOdekakeTileStepY;
    const float w = OdkWindowWidth(), h = OdkWindowHeight();
    const float leftEdge = -320.0f * ((w / 640.0f) / (h / 480.0f) - 1.0f);
    if (t->x < leftEdge) t->x += kOdekakeTileWrap;
    if (t->y > (h / 480.0f) * 480.0f) t->y -= kOdekakeTileWrap;
    if (menu->state == kOdekakeTopMenu) {
        t->alpha += 0.05f;
        if (t->alpha > 1.0f) t->alpha = 1.0f;
    } else {
        t->alpha -= 0.05f;
        if (t->alpha < 0.0f) t->alpha = 0.0f;
    }
}

void BGExecutorDisplay(Task* task) {
    const OdekakeTile* t = OdekakeTileOf(task);
    if (t == nullptr) return;
    float left = t->x - kOdekakeTileSize, top = t->y;
    if (const OdekakeTile* l = OdekakeTileOf(t->left); l != nullptr && l->x < t->x) {
        left = l->x;
        top = l->y;
    }
    VxTexlist* list = AL_OdekakeTexlist();
    AL_SpriteFrame back{1,
                        t->x - left,
                        kOdekakeTileSize,
                        kOdkTileUvLow,
                        kOdkTileUvLow,
                        kOdkTileUvHigh,
                        kOdkTileUvHigh,
                        list,
                        uint32_t(kOdekakeTexTileBack)};
    AL_SpriteFrame front = back;
    front.textureIndex = uint32_t(kOdekakeTexTileFront);
    AL_SetSpriteColor(1.0f, 1.0f, 1.0f, 1.0f);
    if (list != nullptr) AL_DrawSprite(&back, left, top, kOdekakeTileDepth, 1.0f, 1.0f, 2, 2);
    AL_SetSpriteColor(t->alpha, 1.0f, 1.0f, 1.0f);
    if (list != nullptr) AL_DrawSprite(&front, left, top, kOdekakeTileDepth, 1.0f, 1.0f, 2, 2);
    AL_SetSpriteColor(1.0f, 1.0f, 1.0f, 1.0f);
    if (FrontEndCalls.drawButtonGuide != nullptr) FrontEndCalls.drawButtonGuide(0, nullptr, 1, 1, 1);
}

void BGExecutorDestructor(Task* task) {
    OdekakeTile* t = OdekakeTileOf(task);
    if (t == nullptr) return;
    if (OdekakeTile* l = OdekakeTileOf(t->left); l != nullptr && l->right == task) l->right = nullptr;
    if (OdekakeTile* r = OdekakeTileOf(t->right); r != nullptr && r->left == task) r->left = nullptr;
    t->left = t->right = nullptr;
}

// ---- The goodbye window ----

SayounaraWindowWork* SayounaraWindowOf(Task* task) {
    return task != nullptr ? reinterpret_cast<SayounaraWindowWork*>(task->userWork) : nullptr;
}

Task* SayounaraWindowExecutor(int32_t x, int32_t y) {
    if (SayounaraWindowTask != nullptr) return nullptr;
    SayounaraWindowWork* w = nullptr;
    Task* task = OdkCreateWindow(SayounaraWindowExec, "SayounaraWindowExecutor", SayounaraWindowDisplay,
                                 SayounaraWindowDestructor, kOdkGoodbyeSource, x, y, w);
    if (task == nullptr) return nullptr;
    AL_MsgWinInit(&w->window);
    SayounaraWindowTask = task;
    return task;
}

void SayounaraWindowExec(Task* task) {
    SayounaraWindowWork* w = SayounaraWindowOf(task);
    OdekakeMenu* menu = OdkWindowMenu(task, w);
    if (menu == nullptr) return;
    const bool live = OdkWindowStep(
        task, w, menu,
        [w] {
            AL_MsgWin& m = w->window;
            const bool japanese = TextLanguage == 0;
            m.x = float(w->x + (japanese ? -96 : -106));
            m.y = float(w->y + (japanese ? 35 : 38));
            m.width = japanese ? 198.0f : 228.0f;
            m.height = japanese ? 88.0f : 90.0f;
            AL_MsgFontColors[0] = 0x000000FFu;
            AL_MsgWinShow(&m);
            if (const char* text = AL_MsgWarnMessage(kOdekakeGoodbyeMessage))
                AL_MsgWinPutMessageEx(japanese ? kAL_MsgWinCentre : 0u, &m, text, japanese ? 1 : 0, 0.0f, 0.0f, 1.0f,
                                      1.0f);
        },
        [] {});
    if (!live) return;
    if (w->state == kOdkWinIdle) AL_MsgWinUpdate(&w->window);
    if (menu->cursor != 0) {
        if (w->pulseAngle > 0)
            w->pulseAngle = w->pulseAngle > kOdekakePulseStep ? w->pulseAngle - kOdekakePulseStep : 0;
        else if (w->pulseAngle < 0)
            w->pulseAngle = w->pulseAngle < -kOdekakePulseStep ? w->pulseAngle + kOdekakePulseStep : 0;
    } else {
        w->pulseAngle += kOdekakePulseStep;
    }
    OdkWindowBusy(w, menu);
}

void SayounaraWindowDisplay(Task* task) {
    const SayounaraWindowWork* w = SayounaraWindowOf(task);
    if (w == nullptr || w->height == 0) return;
    const float x = float(w->x), y = float(w->y);
    OdkDrawFramedWindow(x, y, float(w->width), w->height, w->alpha);
    if (w->alpha <= 0.0f) return;
    const float hh = (float(w->height) * kOdkWindowRow + 2.0f * kOdkWindowEdge) * 0.5f;
    const float plate = float(w->width) * 0.5f;
    AL_DrawColorRect(OdkWithAlpha(kOdkLabelPlate, w->alpha), x - plate * 0.5f, y - hh - 20.0f, x + plate * 0.5f, y - hh,
                     kOdkWindowFrontDepth);
    const float s = 0.85f + 0.1f * std::sin(float(w->pulseAngle & 0xFFFF) * (6.2831853f / 65536.0f));
    const float half = 12.0f * s;
    AL_DrawColorRect(OdkWithAlpha(kOdkMarkColour, w->alpha), x - 156.0f - half, y - half, x - 156.0f + half, y + half,
                     kOdkWindowFrontDepth);
    if (w->state == kOdkWinIdle) AL_MsgWinDraw(&w->window);
}

void SayounaraWindowDestructor(Task* task) {
    SayounaraWindowWork* w = SayounaraWindowOf(task);
    if (w != nullptr) {
        AL_MsgWinRelease(&w->window);
        FreeTagged(w, kOdkGoodbyeSource, 0);
        task->userWork = nullptr;
    }
    if (SayounaraWindowTask == task) SayounaraWindowTask = nullptr;
}

// ---- The parameter window ----

OdekakeParamWindowWork* OdekakeParamWindowOf(Task* task) {
    return task != nullptr ? reinterpret_cast<OdekakeParamWindowWork*>(task->userWork) : nullptr;
}

Task* PomuParamWindowExecutor(int32_t x, int32_t y) {
    if (OdekakeParamWindowTask != nullptr) return nullptr;
    OdekakeParamWindowWork* w = nullptr;
    Task* task = OdkCreateWindow(OdekakeParamWindowExec, "PomuParamWindowExecutor", OdekakeParamWindowDisplay,
                                 OdekakeParamWindowDestructor, kOdkParamSource, x, y, w);
    if (task == nullptr) return nullptr;
    w->choice = kOdkParamChoice;
    OdekakeParamWindowTask = task;
    return task;
}

void OdekakeParamWindowExec(Task* task) {
    OdekakeParamWindowWork* w = OdekakeParamWindowOf(task);
    OdekakeMenu* menu = OdkWindowMenu(task, w);
    if (menu == nullptr) return;
    const bool live = OdkWindowStep(
        task, w, menu, [] {}, [w] { OdkFreeLivePomu(w); });
    if (!live) return;
    if (w->state >= kOdkWinFadeIn && w->state <= 5 && w->pomu == nullptr && w->noModel == 0) {
        if (PomuData* sent = AL_HandheldManagerGetSlots(); sent != nullptr) {
            const VxVector screen{float(w->x + 76), float(w->y - 56), kParamModelDepth};
            VxVector at{};
            AL_ScreenToWorld(&screen, &at);
            w->pomu = CreatePomu(sent, 1, nullptr, &at, kParamModelAngle);
            if (PomuWork* pw = PomuWorkOf(w->pomu)) {
                pw->flags &= ~kOdkParamPomuFlagsOff;
                w->data = pw->data;
            }
        }
    }
    OdkWindowBusy(w, menu);
}

void OdekakeParamWindowDisplay(Task* task) {
    const OdekakeParamWindowWork* w = OdekakeParamWindowOf(task);
    if (w == nullptr) return;
    const OdekakeMenu* menu = OdekakeMenuRecord;
    const bool lit = menu != nullptr && (w->state == kOdkWinIdle || w->state == 5) && menu->cursor + 1 == w->choice;
    const float alpha = lit ? w->alpha : w->alpha * 0.8f;
    AL_DrawPomuParamWindow(w->x, w->y, w->width, w->height, alpha, w->data, w->pomu != nullptr && w->data != nullptr);
}

void OdekakeParamWindowDestructor(Task* task) {
    OdekakeParamWindowWork* w = OdekakeParamWindowOf(task);
    if (w != nullptr) {
        OdkFreeLivePomu(w);
        FreeTagged(w, kOdkParamSource, 0);
        task->userWork = nullptr;
    }
    if (OdekakeParamWindowTask == task) OdekakeParamWindowTask = nullptr;
}
