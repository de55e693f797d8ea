#include "src/pomu/al_msgwin.h"

#include <cstring>

#include "platform/crt.h"
#include "port/vx_screen2d.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/memory.h"
#include "src/player/player_input.h"
#include "src/sound/sound.h"

namespace {

constexpr const char* kMsgWinSource = "..\\..\\src\\Pomu\\al_msgwin";
// A wait's prompt blinks: shown while its counter is below 20 of 40.
constexpr int16_t kMsgWinBlinkPeriod = 40;
constexpr int16_t kMsgWinBlinkShown = 20;
constexpr float kMsgWinScrollStep = 2.0f;
constexpr float kMsgWinLineGap = 4.0f;
constexpr float kMsgWinGlyphHeight = 24.0f;
constexpr int32_t kMsgWinNoWrapWidth = 9999;

void MsgWinFreeHolder(AL_MsgTextHolder* holder) {
    if (holder == nullptr) return;
    AL_MsgFontFreeText(&holder->text);
    holder->guard = kAL_GuardFreed;
    FreeTagged(holder, kMsgWinSource, 0);
}

// Frees line 0 and moves the others up one record.
void MsgWinDropFirstLine(AL_MsgWin* w) {
    if (w->lineCount <= 0) return;
    MsgWinFreeHolder(w->lines[0].text);
    std::memmove(&w->lines[0], &w->lines[1], sizeof(AL_MsgWinLine) * size_t(w->lineCount - 1));
    --w->lineCount;
    w->lines[w->lineCount] = AL_MsgWinLine{};
}

// Removes the head item (its text, if any, is no longer the queue's).
void MsgWinDropHead(AL_MsgWin* w) {
    std::memmove(&w->items[0], &w->items[1], sizeof(AL_MsgWinItem) * size_t(w->itemCount - 1));
    --w->itemCount;
    std::memset(&w->items[w->itemCount], 0, sizeof(AL_MsgWinItem));
    w->counter = 0;
}

// The next free item record, or null when the queue is full.
AL_MsgWinItem* MsgWinNextItem(AL_MsgWin* w) {
    if (w == nullptr || w->items == nullptr || w->itemCount < 0 || w->itemCount >= kAL_MsgWinItems) return nullptr;
    AL_MsgWinItem* item = &w->items[w->itemCount++];
    std::memset(item, 0, sizeof *item);
    return item;
}

void MsgWinQueueWait(AL_MsgWin* w, uint32_t type) {
    if (AL_MsgWinItem* item = MsgWinNextItem(w)) {
        item->type = type;
        item->wait.pressed = kAL_MsgWinWaitButtons;
        item->wait.held = 0;
    }
}

void MsgWinClearLines(AL_MsgWin* w) {
    for (int32_t i = 0; i < w->lineCount; ++i) MsgWinFreeHolder(w->lines[i].text);
    std::memset(w->lines, 0, sizeof(AL_MsgWinLine) * kAL_MsgWinLines);
    w->lineCount = 0;
    w->scroll = 0.0f;
    w->contentHeight = 0.0f;
}

// Player 0's buttons for a wait; a demo being played stands for the pad.
bool MsgWinWaitEnds(const AL_MsgWinWaitItem& wait) {
    const PadState& pad = StepPadRecord(0);
    const uint32_t pressed = DemoMode == 1 ? DemoMenuPressed(0) : pad.pressed;
    const uint32_t held = DemoMode == 1 ? 0u : pad.held;
    return (pressed & wait.pressed) != 0 || (held & wait.held) != 0;
}

// One step of a text item; true when it is finished.
bool MsgWinStepText(AL_MsgWin* w, AL_MsgWinTextItem& item) {
    AL_MsgTextHolder* holder = item.text;
    // A text without glyphs would never finish: it goes at once.
    if (holder == nullptr || holder->text.count <= 0 || holder->text.glyphs == nullptr) {
        MsgWinFreeHolder(holder);
        item.text = nullptr;
        return true;
    }
    const AL_MsgText& text = holder->text;
    const int32_t n = w->counter < 0 ? 0 : (w->counter < text.count ? w->counter : text.count - 1);
    const float b = item.y + (float(text.glyphs[n].y) + kMsgWinGlyphHeight) * item.scaleY;
    if (w->contentHeight + b - w->scroll > w->height) {
        // Full: move the contents up; line 0 goes once it has passed the top.
        w->scroll += kMsgWinScrollStep;
        if (w->lineCount > 0 && w->scroll > w->lines[0].y + w->lines[0].height) MsgWinDropFirstLine(w);
        return false;
    }
    if (++w->counter < text.count) return false;
    // The whole text shows: it becomes the next line (a ninth frees the oldest).
    if (w->lineCount >= kAL_MsgWinLines) MsgWinDropFirstLine(w);
    AL_MsgWinLine& line = w->lines[w->lineCount++];
    line.text = holder;
    line.x = item.x;
    line.y = w->contentHeight + item.y;
    line.scaleX = item.scaleX;
    line.scaleY = item.scaleY;
    line.flags = item.flags;
    line.height = b;
    w->contentHeight += b + kMsgWinLineGap;
    item.text = nullptr;
    return true;
}

void MsgWinDrawPrompt(const AL_MsgWin* w, uint32_t type) {
    const float cx = w->x + w->width * 0.5f;
    const float by = w->y + w->height;
    const float depth = -1.0f / w->depth;
    const uint32_t c = w->promptColor;
    const uint32_t argb = (c >> 8) | (c << 24);
    if (type == kAL_MsgItemWait) {
        const VxScreenVertexColored v[3] = {
            {cx - 8.0f, by + 2.0f, depth, argb}, {cx + 8.0f, by + 2.0f, depth, argb}, {cx, by + 10.0f, depth, argb}};
        vxDrawPolygon2D(0, 3, v);
    } else {
        const VxScreenVertexColored v[4] = {{cx - 4.0f, by + 2.0f, depth, argb},
                                            {cx + 4.0f, by + 2.0f, depth, argb},
                                            {cx - 4.0f, by + 10.0f, depth, argb},
                                            {cx + 4.0f, by + 10.0f, depth, argb}};
        vxDrawPolygon2D(0, 4, v);
    }
}

}  // namespace

void AL_MsgWinInit(AL_MsgWin* window) {
    if (window == nullptr) return;
    *window = AL_MsgWin{};
    window->lines =
        static_cast<AL_MsgWinLine*>(CallocTagged(kAL_MsgWinLines, uint32_t(sizeof(AL_MsgWinLine)), kMsgWinSource, 0));
    window->items =
        static_cast<AL_MsgWinItem*>(CallocTagged(kAL_MsgWinItems, uint32_t(sizeof(AL_MsgWinItem)), kMsgWinSource, 0));
    if (window->lines == nullptr || window->items == nullptr) {
        // Half a window is no window: it keeps neither array.
        FreeTagged(window->lines, kMsgWinSource, 0);
        FreeTagged(window->items, kMsgWinSource, 0);
        window->lines = nullptr;
        window->items = nullptr;
    }
    window->promptColor = kAL_MsgWinPromptColor;
}

void AL_MsgWinRelease(AL_MsgWin* window) {
    if (window == nullptr) return;
    if (window->lines != nullptr) {
        for (int32_t i = 0; i < window->lineCount && i < kAL_MsgWinLines; ++i) MsgWinFreeHolder(window->lines[i].text);
        FreeTagged(window->lines, kMsgWinSource, 0);
    }
    if (window->items != nullptr) {
        for (int32_t i = 0; i < window->itemCount && i < kAL_MsgWinItems; ++i)
            if (window->items[i].type == kAL_MsgItemText) MsgWinFreeHolder(window->items[i].text.text);
        FreeTagged(window->items, kMsgWinSource, 0);
    }
    window->lines = nullptr;
    window->items = nullptr;
    window->lineCount = window->itemCount = 0;
}

void AL_MsgWinShow(AL_MsgWin* window) { AL_MsgWinQueue(window, kAL_MsgItemShow); }
void AL_MsgWinWaitButton(AL_MsgWin* window) { MsgWinQueueWait(window, kAL_MsgItemWait); }
void AL_MsgWinWaitButton2(AL_MsgWin* window) { MsgWinQueueWait(window, kAL_MsgItemWait2); }

bool AL_MsgWinQueue(AL_MsgWin* window, uint32_t type) {
    AL_MsgWinItem* item = MsgWinNextItem(window);
    if (item == nullptr) return false;
    item->type = type;
    return true;
}

AL_MsgWinItem* AL_MsgWinPutMessage(AL_MsgWin* window, const char* message, int32_t doubleByte) {
    return AL_MsgWinPutMessageEx(0, window, message, doubleByte, 0.0f, 0.0f, 1.0f, 1.0f);
}

AL_MsgWinItem* AL_MsgWinPutMessageEx(uint32_t options, AL_MsgWin* window, const char* message, int32_t doubleByte,
                                     float x, float y, float scaleX, float scaleY) {
    if (window == nullptr || message == nullptr || window->items == nullptr || window->itemCount < 0 ||
        window->itemCount >= kAL_MsgWinItems)
        return nullptr;
    auto* holder = static_cast<AL_MsgTextHolder*>(AllocTagged(uint32_t(sizeof(AL_MsgTextHolder)), kMsgWinSource, 0));
    if (holder == nullptr) return nullptr;
    holder->guard = kAL_GuardLive;
    holder->text = AL_MsgText{};
    // 1. The layout width.
    int32_t maxWidth = kMsgWinNoWrapWidth;
    if ((options & kAL_MsgWinNoWrap) == 0) maxWidth = crt::FloatToInt(window->width / scaleX);
    // 2. The layout and the x scale used.
    AL_MsgFontLayoutText(message, doubleByte, &holder->text, maxWidth);
    const float textWidth = float(holder->text.width);
    float s = scaleX;
    if ((options & kAL_MsgWinNoWrap) != 0 && textWidth > 0.0f) {
        const float fit = window->width / textWidth;
        if (fit < s) s = fit;
    }
    // 3. Proportions kept.
    if ((options & kAL_MsgWinKeepShape) != 0) scaleY = s;
    // 4. Centred or right-aligned.
    if ((options & kAL_MsgWinCentre) != 0) x += (window->width - s * textWidth) * 0.5f;
    else if ((options & kAL_MsgWinRight) != 0) x += window->width - s * textWidth;
    // 5. Queued.
    AL_MsgWinItem* item = MsgWinNextItem(window);
    item->type = kAL_MsgItemText;
    item->text.text = holder;
    item->text.x = x;
    item->text.y = y;
    item->text.scaleX = s;
    item->text.scaleY = scaleY;
    item->text.flags = options;
    return item;
}

int32_t AL_MsgWinUpdate(AL_MsgWin* window) {
    if (window == nullptr) return 0;
    if (window->items == nullptr || window->lines == nullptr || window->itemCount <= 0) {
        window->counter = 0;
        return 0;
    }
    AL_MsgWinItem& head = window->items[0];
    bool done = true;
    switch (head.type) {
        case kAL_MsgItemShow: window->shown = 1; break;
        case kAL_MsgItemHide: window->shown = 0; break;
        case kAL_MsgItemClear: MsgWinClearLines(window); break;
        case kAL_MsgItemWait:
        case kAL_MsgItemWait2:
            if (++window->counter >= kMsgWinBlinkPeriod) window->counter = 0;
            done = MsgWinWaitEnds(head.wait);
            if (done)
                PlaySoundEffect(head.type == kAL_MsgItemWait ? kAL_MsgWinWaitEffect : kAL_MsgWinWait2Effect, 0, 1, 0);
            break;
        case kAL_MsgItemText: done = MsgWinStepText(window, head.text); break;
        default: break;  // nothing (and unknown types) go at once
    }
    if (done) MsgWinDropHead(window);
    return window->itemCount > 0 ? 1 : 0;
}

void AL_MsgWinDraw(const AL_MsgWin* window) {
    if (window == nullptr || window->shown == 0 || window->lines == nullptr || window->items == nullptr) return;
    for (int32_t i = 0; i < window->lineCount && i < kAL_MsgWinLines; ++i) {
        const AL_MsgWinLine& line = window->lines[i];
        if (line.text == nullptr) continue;
        AL_MsgFontDrawTextPart(-1, &line.text->text, window->x + line.x, window->y, window->depth, window->height,
                               window->scroll - line.y, line.scaleX, line.scaleY);
    }
    if (window->itemCount <= 0) return;
    const AL_MsgWinItem& head = window->items[0];
    if (head.type == kAL_MsgItemText) {
        if (head.text.text == nullptr || window->counter <= 0) return;
        AL_MsgFontDrawTextPart(window->counter, &head.text.text->text, window->x + head.text.x, window->y,
                               window->depth, window->height, window->scroll - window->contentHeight - head.text.y,
                               head.text.scaleX, head.text.scaleY);
    } else if ((head.type == kAL_MsgItemWait || head.type == kAL_MsgItemWait2) && window->counter < kMsgWinBlinkShown) {
        MsgWinDrawPrompt(window, head.type);
    }
}
