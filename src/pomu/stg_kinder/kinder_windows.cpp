// The kindergarten's framed windows, pulsing buttons, text buttons and panels.
#include "src/pomu/stg_kinder/kinder_windows.h"

#include <cstring>

#include "port/vx_angle.h"
#include "port/vx_chunk.h"
#include "port/vx_sprite.h"
#include "port/vx_state.h"
#include "port/vx_texlist.h"
#include "src/kernel/memory.h"
#include "src/kernel/task.h"
#include "src/kernel/world_freeze.h"
#include "src/pomu/al_msgwin.h"
#include "src/pomu/menu/menu_widgets.h"
#include "src/pomu/stg_kinder/kinder_screen.h"
#include "src/pomu/stg_kinder/kinder_text.h"

// The window sprite table of texture 0 of the screen list (1/256 of the
// texture; pivots at the top-left corner).
const VxSpriteFrame kKinderWindowFrames[kKinderWindowFrameCount] = {
    // 0-6: the windows' decoration sprites, tinted by the window's sprite colour.
    {32, 32, 0, 0, 0, 128, 32, 160, 0, kFramedSpriteTinted},
    {32, 32, 0, 0, 32, 128, 64, 160, 0, kFramedSpriteTinted},
    {32, 32, 0, 0, 64, 128, 96, 160, 0, kFramedSpriteTinted},
    {32, 32, 0, 0, 96, 128, 128, 160, 0, kFramedSpriteTinted},
    {32, 32, 0, 0, 128, 128, 160, 160, 0, kFramedSpriteTinted},
    {32, 32, 0, 0, 160, 128, 192, 160, 0, kFramedSpriteTinted},
    {32, 32, 0, 0, 192, 128, 224, 160, 0, kFramedSpriteTinted},
    // 7-10: the corners (top-left, top-right, bottom-left, bottom-right).
    {16, 16, 0, 0, 0, 160, 16, 176, 0, kFramedSpriteTinted},
    {16, 16, 0, 0, 16, 160, 32, 176, 0, kFramedSpriteTinted},
    {16, 16, 0, 0, 32, 160, 48, 176, 0, kFramedSpriteTinted},
    {16, 16, 0, 0, 48, 160, 64, 176, 0, kFramedSpriteTinted},
    // 11: the horizontal edge, 12: the vertical edge.
    {16, 16, 0, 0, 64, 160, 80, 176, 0, kFramedSpriteTinted},
    {16, 16, 0, 0, 80, 160, 96, 176, 0, kFramedSpriteTinted},
    // 13-15: the panels' fill tiles (kinds 0, 1, 2); 16: kind 2's ornament.
    {64, 64, 0, 0, 0, 192, 64, 256, 0, kFramedSpriteTinted},
    {64, 64, 0, 0, 64, 192, 128, 256, 0, kFramedSpriteTinted},
    {64, 64, 0, 0, 128, 192, 192, 256, 0, kFramedSpriteTinted},
    {64, 64, 0, 0, 192, 192, 256, 256, 0, kFramedSpriteTinted},
    // 17: the continue prompt.
    {32, 32, 0, 0, 96, 160, 128, 192, 0, kFramedSpriteTinted},
};

namespace {

// The frame pieces of the kindergarten's windows in the frame routines'
// order: four corners, top and bottom edges, left and right edges.
WindowFrameSheet KinWinSheet(float scaleX, float scaleY) {
    WindowFrameSheet sheet{};
    sheet.texlist = &KinderScreenTexlist;
    sheet.frames = kKinderWindowFrames;
    sheet.frameCount = kKinderWindowFrameCount;
    const int32_t pieces[kWindowFramePieces] = {7, 8, 9, 10, 11, 11, 12, 12};
    std::memcpy(sheet.pieces, pieces, sizeof pieces);
    sheet.scaleX = scaleX;
    sheet.scaleY = scaleY;
    return sheet;
}

// The panels' tile and colour (alpha, red, green, blue of 255) by kind.
struct KinWinPanelKind {
    int32_t tile;
    float inset;
    uint8_t a, r, g, b;
};
constexpr KinWinPanelKind kKinWinPanelKinds[3] = {
    {13, 0.0f, 255, 255, 29, 167},
    {14, 0.0f, 255, 0, 80, 167},
    {15, 4.0f, 255, 152, 142, 0},
};

// A sprite of the table drawn at (x, y) with its own attributes, scaled.
void KinWinSprite(const VxSpriteFrame* frame, float x, float y, float depth, float scaleX, float scaleY,
                  int32_t extraFlags) {
    VxSprite s{};
    s.x = x;
    s.y = y;
    s.scaleX = scaleX;
    s.scaleY = scaleY;
    s.texlist = &KinderScreenTexlist;
    s.frames = frame;
    vxDrawSprite2D(0, &s, depth, frame->attributes | extraFlags);
}

void KinWinWindowDisplay(Task* task) {
    // The frame routines draw from their default sheet: for the kindergarten
    // it is the screen list's frame pieces while the window draws.
    const WindowFrameSheet saved = WindowFrameDefault;
    WindowFrameDefault = KinWinSheet(1.0f, 1.0f);
    FramedWindowDisplay(task);
    WindowFrameDefault = saved;
}

bool KinWinTextured() { return KinderScreenTexlist.textures.get() != nullptr && KinderScreenTexlist.count > 0; }

}  // namespace

FramedWindowRecord* KinderFramedWindowOf(Task* task) {
    return task != nullptr ? reinterpret_cast<FramedWindowRecord*>(task->userWork) : nullptr;
}

KinderWindowRecord* KinderWindowOf(Task* task) {
    return task != nullptr ? reinterpret_cast<KinderWindowRecord*>(task->userWork) : nullptr;
}

Task* KinderCreateWindow(Task* parent, const KinderWindowRecord* templ, const KinderWindowSprite* sprite) {
    if (parent == nullptr || templ == nullptr) return nullptr;
    Task* task = CreateChildTask(0, EmptyFunction, parent);
    if (task == nullptr) return nullptr;
    auto* record =
        static_cast<FramedWindowRecord*>(CallocTagged(1, sizeof(FramedWindowRecord), kKinderWindowSource, 1));
    if (record == nullptr) {
        FreeTask(task);
        return nullptr;
    }
    record->x = templ->x;
    record->y = templ->y;
    record->depth = templ->depth;
    record->frameColour = templ->frameColor;
    record->width = templ->width;
    record->height = templ->height;
    record->flags = templ->flags;
    const KinderWindowSprite block = sprite != nullptr
                                         ? *sprite
                                         : KinderWindowSprite{templ->sprite.row,
                                                              templ->sprite.color,
                                                              templ->sprite.scale,
                                                              {templ->sprite.values[0], templ->sprite.values[1],
                                                               templ->sprite.values[2], templ->sprite.values[3]}};
    record->spriteRow = block.row;
    record->spriteColour = block.color;
    record->spriteScale = block.scale;
    for (int32_t i = 0; i < 4; ++i) std::memcpy(&record->spriteWords[i], &block.values[i], 4);
    for (int32_t i = 0; i < 4; ++i) {
        record->corners[i][0] = templ->corners[2 * i];
        record->corners[i][1] = templ->corners[2 * i + 1];
    }
    task->userWork = reinterpret_cast<TaskUserWork*>(record);
    task->display3 = KinWinWindowDisplay;
    task->destructor = EmptyFunction;
    return task;
}

Task* KinderCreateButton(Task* parent, int32_t value, const KinderWindowRecord* templ,
                         const KinderSelection* selection) {
    if (parent == nullptr || templ == nullptr) return nullptr;
    Task* task = CreateChildTask(kTaskWorkObject, KinderButtonExec, parent);
    if (task == nullptr) return nullptr;
    auto* record =
        static_cast<KinderWindowRecord*>(CallocTagged(1, sizeof(KinderWindowRecord), kKinderWindowSource, 2));
    if (record == nullptr || task->objectWork == nullptr) {
        if (record != nullptr) FreeTagged(record, kKinderWindowSource, 3);
        FreeTask(task);
        return nullptr;
    }
    *record = *templ;
    task->userWork = reinterpret_cast<TaskUserWork*>(record);
    task->display3 = KinderButtonDisplay;
    task->destructor = EmptyFunction;
    ObjectWork* w = task->objectWork;
    w->kind = uint8_t(value);
    if (selection != nullptr) {
        record->button.selectedColor = selection->selectedColor;
        record->button.cursor = selection->cursor;
        if (selection->cursor == nullptr) record->flags &= ~kKinderButtonBound;
    }
    if ((record->flags & kKinderButtonBound) != 0 && record->button.cursor != nullptr &&
        int32_t(*record->button.cursor) == int32_t(int8_t(w->kind)))
        w->flags |= kKinderButtonSelected;
    w->scale.x = 1.0f;
    return task;
}

Task* KinderCreateTextButton(int32_t value, const KinderWindowRecord* rect, const KinderSelection* selection,
                             Task* parent, const char* text) {
    if (rect == nullptr) return nullptr;
    if (KinderCreateButton(parent, value, rect, selection) == nullptr) return nullptr;
    KinderPlateParams p{};
    p.flags = kPlateCursor | kPlateCentred | kPlateLiteral;
    p.cursorValue = uint8_t(value);
    p.normalColor = 0xFF595959u;
    p.selectedColor = 0xFFFFFFFFu;
    p.cursor = selection != nullptr ? selection->cursor : nullptr;
    p.x = rect->x + rect->width / 2.0f;
    p.y = rect->y + rect->height / 2.0f;
    p.depth = rect->depth + 0.02f;
    p.scale = 1.0f;
    p.maxWidth = rect->width;
    p.text = text;
    return KinderCreatePlate(parent, &p);
}

Task* KinderCreatePanel(Task* parent, int32_t value, const KinderWindowRecord* templ) {
    if (parent == nullptr || templ == nullptr) return nullptr;
    Task* task = CreateChildTask(kTaskWorkObject, EmptyFunction, parent);
    if (task == nullptr) return nullptr;
    auto* record =
        static_cast<KinderWindowRecord*>(CallocTagged(1, sizeof(KinderWindowRecord), kKinderWindowSource, 4));
    if (record == nullptr || task->objectWork == nullptr) {
        if (record != nullptr) FreeTagged(record, kKinderWindowSource, 5);
        FreeTask(task);
        return nullptr;
    }
    *record = *templ;
    task->userWork = reinterpret_cast<TaskUserWork*>(record);
    task->objectWork->kind = uint8_t(value);
    task->display3 = KinderPanelDisplay;
    task->destructor = EmptyFunction;
    return task;
}

void KinderButtonExec(Task* task) {
    ObjectWork* w = task->objectWork;
    const KinderWindowRecord* r = KinderWindowOf(task);
    if (w == nullptr || r == nullptr || WorldFrozen()) return;
    const bool bound = (r->flags & kKinderButtonBound) != 0 && r->button.cursor != nullptr;
    const bool onMe = bound && int32_t(*r->button.cursor) == int32_t(int8_t(w->kind));
    if ((w->flags & kKinderButtonSelected) == 0) {
        if (!onMe) return;
        w->flags |= kKinderButtonSelected;
        w->scale.y = 0.1f;
    }
    // Selected (also on the frame it was selected on): the pulse, then the
    // deselection when the cursor has moved away.
    if (w->scale.y > 0.0f) {
        w->ang.y += 0x2000;
        w->scale.x = 1.0f + vxSin(w->ang.y) * w->scale.y;
        w->scale.y *= 0.9f;
        if (w->scale.y < 0.01f) {
            w->ang.y = 0;
            w->scale.y = 0.0f;
            w->scale.x = 1.0f;
        }
    }
    if (bound && !onMe) {
        w->flags &= uint16_t(~kKinderButtonSelected);
        w->scale.x = 1.0f;
        w->ang.y = 0;
    }
}

void KinderButtonDisplay(Task* task) {
    const ObjectWork* w = task->objectWork;
    const KinderWindowRecord* r = KinderWindowOf(task);
    if (w == nullptr || r == nullptr) return;
    const WindowFrameSheet sheet = KinWinSheet(w->scale.x, w->scale.x);
    if ((w->flags & kKinderButtonSelected) != 0) {
        SetSpriteColorPacked(0xFFFFFFFFu);
        DrawWindowFrame(r->x, r->y, r->width, r->height, r->depth - 0.001f, 2.0f, &sheet);
        SetSpriteColorPacked(r->button.selectedColor);
    } else {
        SetSpriteColorPacked(r->frameColor);
    }
    DrawWindowFrame(r->x, r->y, r->width, r->height, r->depth, 0.0f, &sheet);
    ClearSpriteColor();
}

void KinderPanelDisplay(Task* task) {
    const ObjectWork* w = task->objectWork;
    const KinderWindowRecord* r = KinderWindowOf(task);
    if (w == nullptr || r == nullptr || !KinWinTextured()) return;
    const int32_t kind = w->kind <= 2 ? w->kind : 0;
    const KinWinPanelKind& k = kKinWinPanelKinds[kind];
    SetSpriteColorPacked(uint32_t(k.a) << 24 | uint32_t(k.r) << 16 | uint32_t(k.g) << 8 | k.b);
    // The fill: the tile across and down, the last row and column cut to the
    // rectangle by shortening the tile and its texture extent alike.
    const VxSpriteFrame& tile = kKinderWindowFrames[k.tile];
    const float step = float(tile.width) - 2.0f * k.inset;
    if (step > 0.0f) {
        for (float ty = 0.0f; ty < r->height; ty += step) {
            for (float tx = 0.0f; tx < r->width; tx += step) {
                VxSpriteFrame piece = tile;
                const float w0 = r->width - tx < step ? r->width - tx : step;
                const float h0 = r->height - ty < step ? r->height - ty : step;
                const int32_t inset = int32_t(k.inset);
                piece.uLeft = int16_t(tile.uLeft + inset * (tile.uRight - tile.uLeft) / tile.width);
                piece.vTop = int16_t(tile.vTop + inset * (tile.vBottom - tile.vTop) / tile.height);
                piece.width = int16_t(w0);
                piece.height = int16_t(h0);
                piece.uRight = int16_t(piece.uLeft + int32_t(w0) * (tile.uRight - tile.uLeft) / tile.width);
                piece.vBottom = int16_t(piece.vTop + int32_t(h0) * (tile.vBottom - tile.vTop) / tile.height);
                KinWinSprite(&piece, r->x + tx, r->y + ty, r->depth, 1.0f, 1.0f, kVxSpriteColorOverride);
            }
        }
    }
    // The border: corners 7 to 10 outside the rectangle's corners, edges 11
    // and 12 stretched between them.
    const float c = kWindowFrameCorner;
    const float x0 = r->x - c, y0 = r->y - c, x1 = r->x + r->width, y1 = r->y + r->height;
    const float depth = r->depth + 0.001f;
    KinWinSprite(&kKinderWindowFrames[7], x0, y0, depth, 1.0f, 1.0f, kVxSpriteColorOverride);
    KinWinSprite(&kKinderWindowFrames[8], x1, y0, depth, 1.0f, 1.0f, kVxSpriteColorOverride);
    KinWinSprite(&kKinderWindowFrames[9], x0, y1, depth, 1.0f, 1.0f, kVxSpriteColorOverride);
    KinWinSprite(&kKinderWindowFrames[10], x1, y1, depth, 1.0f, 1.0f, kVxSpriteColorOverride);
    const float sx = r->width / c, sy = r->height / c;
    KinWinSprite(&kKinderWindowFrames[11], r->x, y0, depth, sx, 1.0f, kVxSpriteColorOverride);
    KinWinSprite(&kKinderWindowFrames[11], r->x, y1, depth, sx, 1.0f, kVxSpriteColorOverride);
    KinWinSprite(&kKinderWindowFrames[12], x0, r->y, depth, 1.0f, sy, kVxSpriteColorOverride);
    KinWinSprite(&kKinderWindowFrames[12], x1, r->y, depth, 1.0f, sy, kVxSpriteColorOverride);
    if (kind == 2) KinWinSprite(&kKinderWindowFrames[16], r->x, r->y, depth, 1.0f, 1.0f, kVxSpriteColorOverride);
    ClearSpriteColor();
}

void KinderDrawSheetSprite(float x, float y, float depth) {
    if (!KinWinTextured()) return;
    const VxSpriteFrame& f = kKinderWindowFrames[kKinderPromptFrame];
    KinWinSprite(&f, x, y, depth, 1.0f, 1.0f, 0);
}

KinderWindowRecord KinderRect(float x, float y, float depth, uint32_t frame, float width, float height,
                              uint32_t flags) {
    KinderWindowRecord r{};
    r.x = x;
    r.y = y;
    r.depth = depth;
    r.frameColor = frame;
    r.width = width;
    r.height = height;
    r.flags = flags;
    return r;
}

// ---- Message windows ----

AL_MsgWin* KinderNewMessageWindow(float x, float y, float depth, float width, float height) {
    auto* window = static_cast<AL_MsgWin*>(CallocTagged(1, sizeof(AL_MsgWin), kKinderWindowSource, __LINE__));
    if (window == nullptr) return nullptr;
    AL_MsgWinInit(window);
    window->x = x;
    window->y = y;
    window->depth = depth;
    window->width = width;
    window->height = height;
    return window;
}

void KinderFreeMessageWindow(AL_MsgWin*& window) {
    if (window == nullptr) return;
    AL_MsgWinRelease(window);
    FreeTagged(window, kKinderWindowSource, __LINE__);
    window = nullptr;
}

void KinderDrawMessageBand(const AL_MsgWin* window) {
    vxSetBlendFactors(4, 5, 1);
    KinderBegin2DNoTexture();
    KinderDrawRect(0x00000080u, KinderScreenLeft(), KinderScreenRight(), 368.0f, 438.0f, -1.0f);
    if (window != nullptr) AL_MsgWinDraw(window);
}
