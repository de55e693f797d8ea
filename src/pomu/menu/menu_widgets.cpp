#include "src/pomu/menu/menu_widgets.h"

#include <initializer_list>

#include "port/vx_angle.h"
#include "port/vx_math.h"
#include "port/vx_sprite.h"
#include "port/vx_texlist.h"
#include "src/kernel/task.h"
#include "src/pomu/al_menu_draw.h"

static_assert(sizeof(MenuWidgetWork) <= sizeof(ObjectWork), "a widget's work fits the object work");

MenuController* CaveMenuController = nullptr;
MenuController* OdekakeMenuController = nullptr;
VxTexlist* CaveMenuWidgetTexlist = nullptr;
VxTexlist* OdekakeMenuWidgetTexlist = nullptr;

// The default frame set: 16 x 16 pieces of texture 0 (texels of 256), pivot at
// their top-left corner.
const VxSpriteFrame kWindowFrameDefaultFrames[kWindowFramePieces] = {
    {16, 16, 0, 0, 0, 0, 16, 16, 0, 0},   {16, 16, 0, 0, 32, 0, 48, 16, 0, 0},  {16, 16, 0, 0, 0, 32, 16, 48, 0, 0},
    {16, 16, 0, 0, 32, 32, 48, 48, 0, 0}, {16, 16, 0, 0, 16, 0, 32, 16, 0, 0},  {16, 16, 0, 0, 16, 32, 32, 48, 0, 0},
    {16, 16, 0, 0, 0, 16, 16, 32, 0, 0},  {16, 16, 0, 0, 32, 16, 48, 32, 0, 0},
};
WindowFrameSheet WindowFrameDefault = {
    nullptr, kWindowFrameDefaultFrames, kWindowFramePieces, {0, 1, 2, 3, 4, 5, 6, 7}, 1.0f, 1.0f};

namespace {

// ---- Sprite pieces ----
// Every widget picture is a cell of a 4 x 4 grid over one texture of its list
// (64 texels of 256 a cell): the cave-menu list's texture 0, the going-out
// list's textures 0 (bars) and 1 (title, pictures, marks).
enum WdgCaveCell : int32_t {
    kWdgCaveBarLeft = 0,
    kWdgCaveBarMiddle = 1,
    kWdgCaveBarRight = 2,
    kWdgCaveOrnament = 3,
    kWdgCaveLitLeft = 4,
    kWdgCaveLitMiddle = 5,
    kWdgCaveLitRight = 6,
    kWdgCaveBackLabel = 7,
    kWdgCaveArrowHead = 8,
    kWdgCaveArrowBody = 9,
    kWdgCaveArrowPoint = 10,
    kWdgCaveLitArrow = 11,  // the lit head; the lit body and point follow
};
enum WdgOdekakeBarCell : int32_t {
    kWdgBarAvailable = 0,    // left, middle, right
    kWdgBarUnavailable = 3,  // left, middle, right
    kWdgBarLit = 6,
    kWdgBarChosen = 9,
    kWdgTitlePlate = 12,
    kWdgTitleBacking = 13,
    kWdgTitleEmblem = 14,
};
enum WdgOdekakeArtCell : int32_t {
    kWdgPictureRow0 = 0,  // available, unavailable
    kWdgPictureRow1 = 2,
    kWdgMarkAvailable = 4,
    kWdgMarkUnavailable = 5,
    kWdgTitleText0 = 6,
    kWdgTitleText1 = 7,
};
constexpr uint32_t kWdgOdekakeBarTexture = 0, kWdgOdekakeArtTexture = 1;
constexpr float kWdgCapWidth = 16.0f, kWdgBarHeight = 32.0f, kWdgWelcomeHeight = 40.0f;
constexpr float kWdgPieceDepth = 0.0f, kWdgLabelDepth = 1.0f;

AL_SpriteFrame WdgCell(VxTexlist* list, uint32_t texture, int32_t cell, float width, float height) {
    const float u = float(cell % 4) * 0.25f, v = float(cell / 4) * 0.25f;
    return {1, width, height, u, v, u + 0.25f, v + 0.25f, list, texture};
}

// One cell drawn at (x, y), anchored as AL_DrawSprite anchors it.
void WdgDrawCell(VxTexlist* list, uint32_t texture, int32_t cell, float width, float height, float x, float y,
                 float depth, float xScale, float yScale, int32_t xAnchor) {
    const AL_SpriteFrame frame = WdgCell(list, texture, cell, width, height);
    AL_DrawSprite(&frame, x, y, depth, xScale, yScale, xAnchor, 0);
}

void WdgOpaque() { AL_SetSpriteColor(1.0f, 1.0f, 1.0f, 1.0f); }
void WdgAlpha(float alpha) { AL_SetSpriteColor(alpha, 1.0f, 1.0f, 1.0f); }

// A bar of three pieces centred on x: the left cap ends at x - width / 2, the
// middle is stretched to the width, the right cap starts at x + width / 2.
void WdgBar(VxTexlist* list, uint32_t texture, int32_t firstCell, float x, float y, float width, float height) {
    if (width <= 0.0f) return;
    const AL_SpriteFrame left = WdgCell(list, texture, firstCell, kWdgCapWidth, height);
    const AL_SpriteFrame middle = WdgCell(list, texture, firstCell + 1, 1.0f, height);
    const AL_SpriteFrame right = WdgCell(list, texture, firstCell + 2, kWdgCapWidth, height);
    AL_DrawSprite(&left, x - width / 2.0f, y, kWdgPieceDepth, 1.0f, 1.0f, 1, 0);
    AL_DrawSprite(&middle, x, y, kWdgPieceDepth, width, 1.0f, 0, 0);
    AL_DrawSprite(&right, x + width / 2.0f, y, kWdgPieceDepth, 1.0f, 1.0f, 2, 0);
}

// ---- Creation ----

MenuWidgetWork* WdgCreate(const char* name, TaskCallback exec, TaskCallback display, float x, float y, int32_t delay) {
    Task* task = CreateTask(3, exec, name);
    if (task == nullptr) return nullptr;
    ObjectWork* work = AllocObjectWork();
    if (work == nullptr) {
        FreeTask(task);
        return nullptr;
    }
    task->objectWork = work;
    task->display = display;
    task->destructor = EmptyFunction;
    auto* w = reinterpret_cast<MenuWidgetWork*>(work);
    w->x = x;
    w->y = y;
    w->delay = delay;
    return w;
}

void WdgSetState(MenuWidgetWork* w, uint8_t state) {
    w->state = state;
    w->counter = 0;
}

// Moves `value` by `step` towards `end`; once it passes `end` (or, with
// `reaching`, gets to it) it is held at `end` and the step says so.
bool WdgApproach(float& value, float step, float end, bool reaching) {
    value += step;
    const bool past = step > 0.0f ? value > end : value < end;
    if (!past && !(reaching && value == end)) return false;
    value = end;
    return true;
}

// The states every widget of the state list shares around its own: the wait,
// the fade in, the close wait (`closeWait` frames) and fade out, the free.
bool WdgCommonState(Task* task, MenuWidgetWork* w, int32_t closeWait) {
    switch (w->state) {
        case kWidgetWait:
            if (w->counter > w->delay) WdgSetState(w, kWidgetGrow);
            return true;
        case kWidgetFadeIn:
            if (WdgApproach(w->alpha, 0.05f, 1.0f, false)) WdgSetState(w, kWidgetIdle);
            return true;
        case kWidgetCloseWait:
            if (int32_t(w->counter) > closeWait) WdgSetState(w, kWidgetFadeOut);
            return true;
        case kWidgetFadeOut:
            if (WdgApproach(w->alpha, -0.08f, 0.0f, false)) WdgSetState(w, kWidgetShrink);
            return true;
        case kWidgetFree: task->exec = FreeTask; return true;
        default: return false;
    }
}

// Idle and lit for the widgets with a choice index.
void WdgHighlight(MenuWidgetWork* w, const MenuController* c) {
    if (w->state == kWidgetIdle && *c->cursor == w->choice) WdgSetState(w, kWidgetLit);
    else if (w->state == kWidgetLit && *c->cursor != w->choice) WdgSetState(w, kWidgetIdle);
}

void WdgCaveAfter(MenuWidgetWork* w, const MenuController* c) {
    if (w->state != kWidgetIdle && w->state != kWidgetLit && w->state != kWidgetFree) *c->busy = 1;
    if (w->state < kWidgetCloseWait && *c->closeRequest != 0) WdgSetState(w, kWidgetCloseWait);
}

// The controller, or null after setting the exec to free the widget.
const MenuController* WdgController(Task* task, MenuController* controller) {
    if (controller == nullptr || controller->busy == nullptr || controller->closeRequest == nullptr ||
        controller->cursor == nullptr) {
        task->exec = FreeTask;
        return nullptr;
    }
    return controller;
}

// The widget's work and its controller, the frame counted; null when the
// widget has no work or no controller (it then frees itself).
MenuWidgetWork* WdgExecStart(Task* task, MenuController* controller, const MenuController*& c) {
    MenuWidgetWork* w = MenuWidgetOf(task);
    if (w == nullptr) return nullptr;
    c = WdgController(task, controller);
    if (c == nullptr) return nullptr;
    ++w->counter;
    return w;
}

// A width that grows by `step` to `full`, then the fade in.
void WdgGrow(MenuWidgetWork* w, float step, float full) {
    if (WdgApproach(w->width, step, full, false)) WdgSetState(w, kWidgetFadeIn);
}
void WdgShrink(MenuWidgetWork* w, float step) {
    if (WdgApproach(w->width, -step, 0.0f, false)) WdgSetState(w, kWidgetFree);
}

void WdgPulse(MenuWidgetWork* w, bool rising) {
    w->pulseAngle += kWidgetPulseStep;
    if (rising) {
        w->pulse += 0.05f;
        if (w->pulse > 1.0f) w->pulse = 1.0f;
    } else {
        w->pulse -= 0.05f;
        if (w->pulse < 0.0f) w->pulse = 0.0f;
    }
}

bool WdgDrawn(const MenuWidgetWork* w) { return w != nullptr && w->state != kWidgetWait && w->state != kWidgetFree; }

// The widget's work when it is drawn and has its list, the colour then
// opaque; else null.
const MenuWidgetWork* WdgDisplayStart(Task* task, const VxTexlist* list) {
    const MenuWidgetWork* w = MenuWidgetOf(task);
    if (!WdgDrawn(w) || list == nullptr) return nullptr;
    WdgOpaque();
    return w;
}

}  // namespace

MenuWidgetWork* MenuWidgetOf(Task* task) {
    return task != nullptr ? reinterpret_cast<MenuWidgetWork*>(task->objectWork) : nullptr;
}

MenuWidgetWork* WelcomeExecutor(float x, float y) {
    return WdgCreate("WelcomeExecutor", WelcomeExec, WelcomeDisplay, x, y, kCaveWidgetDelay);
}

MenuWidgetWork* BackButtonExecutor(float x, float y) {
    MenuWidgetWork* w = WdgCreate("BackButtonExecutor", BackButtonExec, BackButtonDisplay, x, y, kCaveWidgetDelay);
    if (w != nullptr) w->choice = kBackButtonChoice;
    return w;
}

MenuWidgetWork* CaveArrowExecutor(float x, float y, int32_t direction) {
    MenuWidgetWork* w = WdgCreate("CaveArrowExecutor", CaveArrowExec, CaveArrowDisplay, x, y, kCaveWidgetDelay);
    if (w != nullptr) {
        w->choice = direction;
        w->index = uint8_t(direction);
    }
    return w;
}

MenuWidgetWork* LargeTitleBarExecutor(float x, int32_t style, float y) {
    MenuWidgetWork* w = WdgCreate("LargeTitleBarExecutor", LargeTitleBarExec, LargeTitleBarDisplay, x, y, 0);
    if (w != nullptr) w->index = uint8_t(style);
    return w;
}

MenuWidgetWork* MainMenuBarExecutor(int32_t index, float x, int32_t delay, float y, const int32_t* available) {
    // The bar keeps its place as whole numbers.
    MenuWidgetWork* w = WdgCreate("MainMenuBarExecutor", MainMenuBarExec, MainMenuBarDisplay, float(int32_t(x)),
                                  float(int32_t(y)), delay);
    if (w != nullptr) {
        w->index = uint8_t(index);
        w->available = available;
    }
    return w;
}

// ---- The cave-menu widgets ----

void WelcomeExec(Task* task) {
    const MenuController* c = nullptr;
    MenuWidgetWork* w = WdgExecStart(task, CaveMenuController, c);
    if (w == nullptr) return;
    if (!WdgCommonState(task, w, 30)) {
        if (w->state == kWidgetGrow) WdgGrow(w, 32.0f, kWelcomeWidth);
        else if (w->state == kWidgetShrink) WdgShrink(w, 20.0f);
    }
    WdgCaveAfter(w, c);
}

void BackButtonExec(Task* task) {
    const MenuController* c = nullptr;
    MenuWidgetWork* w = WdgExecStart(task, CaveMenuController, c);
    if (w == nullptr) return;
    if (!WdgCommonState(task, w, 30)) {
        if (w->state == kWidgetGrow) WdgGrow(w, 16.0f, kBackButtonWidth);
        else if (w->state == kWidgetShrink) WdgShrink(w, 20.0f);
        else WdgHighlight(w, c);
    }
    WdgPulse(w, w->state == kWidgetLit);
    WdgCaveAfter(w, c);
}

void CaveArrowExec(Task* task) {
    const MenuController* c = nullptr;
    MenuWidgetWork* w = WdgExecStart(task, CaveMenuController, c);
    if (w == nullptr) return;
    if (!WdgCommonState(task, w, 30)) {
        if (w->state == kWidgetGrow) {
            if (++w->length >= kCaveArrowLength) WdgSetState(w, kWidgetFadeIn);
        } else if (w->state == kWidgetShrink) {
            if (w->length <= 1) {
                w->length = 0;
                WdgSetState(w, kWidgetFree);
            } else {
                --w->length;
            }
        } else {
            WdgHighlight(w, c);
        }
    }
    WdgCaveAfter(w, c);
}

void WelcomeDisplay(Task* task) {
    VxTexlist* list = CaveMenuWidgetTexlist;
    const MenuWidgetWork* w = WdgDisplayStart(task, list);
    if (w == nullptr) return;
    WdgBar(list, 0, kWdgCaveBarLeft, w->x, w->y, w->width, kWdgWelcomeHeight);
    WdgAlpha(w->alpha);
    const AL_SpriteFrame ornament = WdgCell(list, 0, kWdgCaveOrnament, 16.0f, 16.0f);
    for (float dx : {-196.0f, 196.0f, -207.0f, 207.0f})
        AL_DrawSprite(&ornament, w->x + dx, w->y, kWdgLabelDepth, 1.0f, 1.0f, 0, 0);
    WdgOpaque();
}

void BackButtonDisplay(Task* task) {
    VxTexlist* list = CaveMenuWidgetTexlist;
    const MenuWidgetWork* w = WdgDisplayStart(task, list);
    if (w == nullptr) return;
    WdgBar(list, 0, w->state == kWidgetLit ? kWdgCaveLitLeft : kWdgCaveBarLeft, w->x, w->y, w->width, kWdgBarHeight);
    WdgAlpha(w->alpha);
    const float s = 1.0f + 0.1f * w->pulse * vxSin(w->pulseAngle);
    WdgDrawCell(list, 0, kWdgCaveBackLabel, 64.0f, 24.0f, w->x, w->y, kWdgLabelDepth, s, s, 0);
    WdgOpaque();
}

void CaveArrowDisplay(Task* task) {
    VxTexlist* list = CaveMenuWidgetTexlist;
    const MenuWidgetWork* w = WdgDisplayStart(task, list);
    if (w == nullptr) return;
    const bool lit = w->state == kWidgetLit;
    const float side = w->choice == 1 ? -1.0f : 1.0f;
    const AL_SpriteFrame head = WdgCell(list, 0, lit ? kWdgCaveLitArrow : kWdgCaveArrowHead, 16.0f, 16.0f);
    const AL_SpriteFrame body = WdgCell(list, 0, lit ? kWdgCaveLitArrow + 1 : kWdgCaveArrowBody, 16.0f, 16.0f);
    AL_DrawSprite(&head, w->x, w->y, kWdgPieceDepth, 1.0f, 1.0f, 0, 0);
    for (int32_t i = 1; i <= w->length; ++i)
        AL_DrawSprite(&body, w->x + side * 16.0f * float(i), w->y, kWdgPieceDepth, 1.0f, 1.0f, 0, 0);
    WdgDrawCell(list, 0, lit ? kWdgCaveLitArrow + 2 : kWdgCaveArrowPoint, 16.0f, 16.0f,
                w->x + side * 16.0f * float(w->length + 1), w->y, kWdgPieceDepth, 1.0f, 1.0f, 0);
    WdgOpaque();
}

// ---- The going-out widgets ----

void LargeTitleBarExec(Task* task) {
    const MenuController* c = nullptr;
    MenuWidgetWork* w = WdgExecStart(task, OdekakeMenuController, c);
    if (w == nullptr) return;
    switch (w->state) {
        case 0:
            if (w->counter > w->delay) WdgSetState(w, 1);
            break;
        case 1:
            w->x += (88.0f - w->x) * 0.1f - 2.0f;
            if (w->x < 88.0f) WdgSetState(w, 2);
            break;
        case 2:
            if (WdgApproach(w->width, 0.1f, 1.0f, true)) WdgSetState(w, 3);
            break;
        case 3:
            if (WdgApproach(w->alpha, 0.05f, 1.0f, true)) WdgSetState(w, 4);
            break;
        case 7:
            if (w->counter > 5) WdgSetState(w, 8);
            break;
        case 8:
            if (WdgApproach(w->alpha, -0.08f, 0.0f, true)) WdgSetState(w, 9);
            break;
        case 9:
            if (WdgApproach(w->width, -0.1f, 0.0f, true)) WdgSetState(w, 10);
            break;
        case 10:
            w->x += 3.0f - (88.0f - w->x) * 0.08f;
            if (w->x > 650.0f) WdgSetState(w, 11);
            break;
        case 11: task->exec = FreeTask; break;
        default: break;
    }
    // The close request first: a settled title asked to close is busy in that
    // same frame, so its menu cannot take it for gone before it moves.
    if (w->state < 7 && *c->closeRequest != 0) WdgSetState(w, 7);
    if (w->state != 4 && w->state != 11) *c->busy = 1;
}

void LargeTitleBarDisplay(Task* task) {
    const MenuWidgetWork* w = MenuWidgetOf(task);
    VxTexlist* list = OdekakeMenuWidgetTexlist;
    if (w == nullptr || w->state == 0 || w->state == 11 || list == nullptr) return;
    const float scale = w->width;
    // The plate colour: the menu's own for style 0, the green-blue plate for style 1.
    if (w->index == 1) AL_SetSpriteColor(1.0f, 1.0f, 0.727f, 0.746f);
    else WdgOpaque();
    WdgDrawCell(list, kWdgOdekakeBarTexture, kWdgTitleBacking, 320.0f, 64.0f, w->x, w->y, kWdgPieceDepth, 0.744f,
                0.744f * scale, 2);
    WdgDrawCell(list, kWdgOdekakeBarTexture, kWdgTitlePlate, 320.0f, 64.0f, w->x, w->y, kWdgPieceDepth + 0.5f, 0.875f,
                0.875f * scale, 2);
    WdgAlpha(w->alpha);
    const float emblemScale = 0.8f + 0.2f * scale;
    WdgDrawCell(list, kWdgOdekakeBarTexture, kWdgTitleEmblem, 48.0f, 48.0f, w->x - 18.0f * scale, w->y, kWdgLabelDepth,
                emblemScale, emblemScale, 0);
    WdgDrawCell(list, kWdgOdekakeArtTexture, w->index == 1 ? kWdgTitleText1 : kWdgTitleText0, 192.0f, 32.0f,
                w->x + 24.0f, w->y, kWdgLabelDepth, 1.0f, scale, 2);
    WdgOpaque();
}

void MainMenuBarExec(Task* task) {
    const MenuController* c = nullptr;
    MenuWidgetWork* w = WdgExecStart(task, OdekakeMenuController, c);
    if (w == nullptr) return;
    // Bars close in the reverse order of their opening.
    if (!WdgCommonState(task, w, 80 - w->delay)) {
        switch (w->state) {
            case kWidgetGrow: WdgGrow(w, 20.0f, kMenuBarWidth); break;
            case kWidgetIdle:
            case kWidgetLit:
                if (*c->cursor == int32_t(w->index) && c->subState != nullptr &&
                    *c->subState == kMenuBarConfirmedSubState) {
                    w->selected = 1;
                    WdgSetState(w, kWidgetChosen);
                } else if (w->state == kWidgetIdle && *c->cursor == int32_t(w->index)) {
                    WdgSetState(w, kWidgetLit);
                } else if (w->state == kWidgetLit && *c->cursor != int32_t(w->index)) {
                    WdgSetState(w, kWidgetIdle);
                }
                break;
            case kWidgetShrink: WdgShrink(w, 20.0f); break;
            default: break;
        }
    }
    WdgPulse(w, w->state == kWidgetLit || w->selected != 0);
    // The close request first, as for the title bar.
    if (w->state < kWidgetCloseWait && *c->closeRequest != 0) WdgSetState(w, kWidgetCloseWait);
    if (w->state < kWidgetIdle || (w->state >= kWidgetChosen && w->state != kWidgetFree)) *c->busy = 1;
}

void MainMenuBarDisplay(Task* task) {
    VxTexlist* list = OdekakeMenuWidgetTexlist;
    const MenuWidgetWork* w = WdgDisplayStart(task, list);
    if (w == nullptr) return;
    const bool available = w->available != nullptr && *w->available != 0;
    int32_t bar = available ? kWdgBarAvailable : kWdgBarUnavailable;
    if (w->selected != 0 || w->state == kWidgetChosen) bar = kWdgBarChosen;
    else if (w->state == kWidgetLit) bar = kWdgBarLit;
    WdgBar(list, kWdgOdekakeBarTexture, bar, w->x, w->y, w->width, kWdgBarHeight);
    WdgAlpha(w->alpha);
    const int32_t picture = (w->index == 0 ? kWdgPictureRow0 : kWdgPictureRow1) + (available ? 0 : 1);
    WdgDrawCell(list, kWdgOdekakeArtTexture, picture, 96.0f, 24.0f, w->x - 44.0f, w->y - 5.0f, kWdgLabelDepth, 1.0f,
                1.0f, 2);
    const float factor = available ? 0.12f : 0.08f;
    const float s = 1.0f + w->pulse * vxSin(w->pulseAngle) * factor;
    WdgDrawCell(list, kWdgOdekakeArtTexture, available ? kWdgMarkAvailable : kWdgMarkUnavailable, 24.0f, 24.0f,
                w->x - 72.0f, w->y, kWdgLabelDepth, s, 2.0f - s, 0);
    WdgOpaque();
}

// ---- Window frames ----

void SetSpriteColorPacked(uint32_t argb) {
    SetMaterialColorOffset(float(argb >> 24 & 0xFFu) / 255.0f, float(argb >> 16 & 0xFFu) / 255.0f,
                           float(argb >> 8 & 0xFFu) / 255.0f, float(argb & 0xFFu) / 255.0f);
}

void ClearSpriteColor() { SetMaterialColorOffset(0.0f, 0.0f, 0.0f, 0.0f); }

namespace {

constexpr int32_t kWdgFrameFlags = kVxSpriteColorOverride | kVxSpriteTranslucent2D;

// One piece of a sheet's table stretched over (x0, y0) to (x1, y1).
void WdgFramePiece(const WindowFrameSheet& sheet, int32_t row, float x0, float y0, float x1, float y1, float depth,
                   int32_t flags) {
    if (row < 0 || row >= sheet.frameCount || x1 <= x0 || y1 <= y0) return;
    const VxSpriteFrame& f = sheet.frames[row];
    if (f.width <= 0 || f.height <= 0) return;
    const VxSprite sprite{x0 + float(f.centerX) * (x1 - x0) / float(f.width),
                          y0 + float(f.centerY) * (y1 - y0) / float(f.height),
                          0.0f,
                          (x1 - x0) / float(f.width),
                          (y1 - y0) / float(f.height),
                          0,
                          sheet.texlist,
                          sheet.frames};
    vxDrawSprite2D(row, &sprite, depth, flags);
}

}  // namespace

void DrawWindowFrame(float x, float y, float width, float height, float depth, float border,
                     const WindowFrameSheet* sheet) {
    const WindowFrameSheet& s = sheet != nullptr ? *sheet : WindowFrameDefault;
    if (s.texlist == nullptr || s.frames == nullptr) return;
    // The frame's outer edges, scaled about the rectangle's centre.
    const float cx = x + width / 2.0f, cy = y + height / 2.0f;
    const float halfW = (width / 2.0f + border) * s.scaleX, halfH = (height / 2.0f + border) * s.scaleY;
    const float cw = kWindowFrameCorner * s.scaleX, ch = kWindowFrameCorner * s.scaleY;
    const float l = cx - halfW, r = cx + halfW, t = cy - halfH, b = cy + halfH;
    const int32_t* p = s.pieces;
    WdgFramePiece(s, p[0], l, t, l + cw, t + ch, depth, kWdgFrameFlags);
    WdgFramePiece(s, p[1], r - cw, t, r, t + ch, depth, kWdgFrameFlags);
    WdgFramePiece(s, p[2], l, b - ch, l + cw, b, depth, kWdgFrameFlags);
    WdgFramePiece(s, p[3], r - cw, b - ch, r, b, depth, kWdgFrameFlags);
    WdgFramePiece(s, p[4], l + cw, t, r - cw, t + ch, depth, kWdgFrameFlags);
    WdgFramePiece(s, p[5], l + cw, b - ch, r - cw, b, depth, kWdgFrameFlags);
    WdgFramePiece(s, p[6], l, t + ch, l + cw, b - ch, depth, kWdgFrameFlags);
    WdgFramePiece(s, p[7], r - cw, t + ch, r, b - ch, depth, kWdgFrameFlags);
}

void FramedWindowDisplay(Task* task) {
    const auto* w = task != nullptr ? reinterpret_cast<const FramedWindowRecord*>(task->userWork) : nullptr;
    if (w == nullptr) return;
    SetSpriteColorPacked(w->frameColour);
    DrawWindowFrame(w->x, w->y, w->width, w->height, w->depth, 0.0f, nullptr);
    const WindowFrameSheet& s = WindowFrameDefault;
    if ((w->flags & kFramedWindowHasSprite) != 0 && s.texlist != nullptr && w->spriteRow >= 0 &&
        w->spriteRow < s.frameCount) {
        const VxSpriteFrame& f = s.frames[w->spriteRow];
        const bool tinted = (f.attributes & kFramedSpriteTinted) != 0;
        int32_t flags = kVxSpriteTranslucent2D;
        if (tinted) {
            SetSpriteColorPacked(w->spriteColour);
            flags |= kVxSpriteColorOverride;
        }
        const float scale = w->spriteScale;
        const float sw = float(f.width) * scale, sh = float(f.height) * scale;
        // Pivot-independent places: each copy's top-left corner.
        float at[4][2];
        int32_t mirror[4] = {0, kVxSpriteMirrorU, kVxSpriteMirrorV, kVxSpriteMirrorU | kVxSpriteMirrorV};
        if ((w->flags & kFramedWindowTiled) != 0) {
            for (int i = 0; i < 4; ++i) {
                at[i][0] = w->corners[i][0];
                at[i][1] = w->corners[i][1];
                mirror[i] = 0;
            }
        } else {
            const float right = w->x + w->width - sw, bottom = w->y + w->height - sh;
            const float places[4][2] = {{w->x, w->y}, {right, w->y}, {w->x, bottom}, {right, bottom}};
            for (int i = 0; i < 4; ++i) {
                at[i][0] = places[i][0];
                at[i][1] = places[i][1];
            }
        }
        for (int i = 0; i < 4; ++i) {
            const VxSprite sprite{at[i][0] + float(f.centerX) * scale,
                                  at[i][1] + float(f.centerY) * scale,
                                  0.0f,
                                  scale,
                                  scale,
                                  0,
                                  s.texlist,
                                  s.frames};
            vxDrawSprite2D(w->spriteRow, &sprite, w->depth, flags | mirror[i]);
        }
    }
    ClearSpriteColor();
}
