// The garden's message windows: a rectangle of the screen that shows garden
// texts. Texts are queued with show, hide, clear and wait-for-button items,
// revealed one glyph a frame, scrolled up two pixels a frame when the text area
// is full, and stay as lines until cleared. The warning windows and the garden
// menus drive their texts through it; the owner allocates the window, sets its
// place after AL_MsgWinInit and calls the update and the draw once a frame.
#pragma once
#include <cstdint>

#include "platform/layout.h"
#include "src/pomu/al_font.h"

// A laid-out text in its own block: the guard word and the glyph list.
struct AL_MsgTextHolder {
    uint32_t guard;  // kAL_GuardLive while the holder lives
    AL_MsgText text;
};
KORVALE_ASSERT_LAYOUT32(sizeof(AL_MsgTextHolder) == 16, "a text holder is 16 bytes");

// A finished text: it owns its holder.
struct AL_MsgWinLine {
    AL_MsgTextHolder* text;
    float x;
    float y;  // from the top of the contents
    float scaleX, scaleY;
    uint32_t flags;  // the options of the text item it came from
    float height;
};
KORVALE_ASSERT_LAYOUT32(sizeof(AL_MsgWinLine) == 28, "a window line is 28 bytes");

// Item types.
enum AL_MsgWinItemType : uint32_t {
    kAL_MsgItemNothing = 0,
    kAL_MsgItemShow = 1,
    kAL_MsgItemHide = 2,
    kAL_MsgItemClear = 3,
    kAL_MsgItemWait = 4,   // triangle prompt, effect 0x1007
    kAL_MsgItemWait2 = 5,  // square prompt, effect 0x102A
    kAL_MsgItemText = 6,
};

struct AL_MsgWinTextItem {
    AL_MsgTextHolder* text;  // owned until the text becomes a line
    float x, y;
    float scaleX, scaleY;
    uint32_t flags;
};
struct AL_MsgWinWaitItem {
    uint32_t pressed;  // player 0's pressed buttons that end the wait
    uint32_t held;     // player 0's held buttons that end the wait
};
struct AL_MsgWinItem {
    uint32_t type;  // AL_MsgWinItemType
    union {
        AL_MsgWinTextItem text;
        AL_MsgWinWaitItem wait;
    };
};
KORVALE_ASSERT_LAYOUT32(sizeof(AL_MsgWinItem) == 28, "a window item is 28 bytes");

constexpr int32_t kAL_MsgWinLines = 8;
constexpr int32_t kAL_MsgWinItems = 32;
// The buttons a wait takes: jump and action.
constexpr uint32_t kAL_MsgWinWaitButtons = 0x406;
constexpr int32_t kAL_MsgWinWaitEffect = 0x1007;
constexpr int32_t kAL_MsgWinWait2Effect = 0x102A;
constexpr uint32_t kAL_MsgWinPromptColor = 0xFFFFFFFFu;

// Options of AL_MsgWinPutMessageEx.
constexpr uint32_t kAL_MsgWinCentre = 0x1;     // centred across the window
constexpr uint32_t kAL_MsgWinRight = 0x2;      // right-aligned (without bit 0)
constexpr uint32_t kAL_MsgWinNoWrap = 0x4;     // one line, squeezed to the width when wider
constexpr uint32_t kAL_MsgWinKeepShape = 0x8;  // the y scale follows the x scale used

struct AL_MsgWin {
    AL_MsgWinLine* lines;  // kAL_MsgWinLines records
    AL_MsgWinItem* items;  // kAL_MsgWinItems records; the head is element 0
    int16_t lineCount;
    int16_t itemCount;
    float depth;  // passed to the font drawing (-1.0 in the warning windows)
    float x, y;   // top-left corner of the text area
    float width, height;
    float scroll;         // how far the contents have moved up
    float contentHeight;  // where the next line goes, from the top of the contents
    int16_t counter;      // glyphs revealed of the head text; blink counter of a wait
    uint8_t shown;        // 1 while drawn
    uint8_t spare;
    uint32_t promptColor;  // RGBA
};
// The warning system's block for a window is 52 bytes: the guard word and this.
KORVALE_ASSERT_LAYOUT32(sizeof(AL_MsgWin) == 48, "a message window is 48 bytes (52 with its guard word)");

// Allocates and clears both arrays; counts, scroll, content height, counter and
// shown 0, prompt colour white. Arrays that cannot be had stay null: the
// window then queues nothing and shows nothing.
void AL_MsgWinInit(AL_MsgWin* window);
// Frees every line's text, every queued text and both arrays.
void AL_MsgWinRelease(AL_MsgWin* window);
void AL_MsgWinShow(AL_MsgWin* window);         // queues a show item
void AL_MsgWinWaitButton(AL_MsgWin* window);   // queues a wait (type 4, buttons 0x406)
void AL_MsgWinWaitButton2(AL_MsgWin* window);  // queues a wait (type 5, buttons 0x406)
// Lays the message out to the window's width and queues it as a text item at
// (0, 0), scales 1. Returns the item, or null when the queue is full, the
// window has no arrays or the holder cannot be had.
AL_MsgWinItem* AL_MsgWinPutMessage(AL_MsgWin* window, const char* message, int32_t doubleByte);
// As AL_MsgWinPutMessage with the options (kAL_MsgWin*), place and scales.
AL_MsgWinItem* AL_MsgWinPutMessageEx(uint32_t options, AL_MsgWin* window, const char* message, int32_t doubleByte,
                                     float x, float y, float scaleX, float scaleY);
// Queues an item of a type without arguments (show, hide, clear); false when
// the queue is full.
bool AL_MsgWinQueue(AL_MsgWin* window, uint32_t type);
// One step of the head item; 1 while items remain, else 0.
int32_t AL_MsgWinUpdate(AL_MsgWin* window);
// Draws the lines and the head item while the window is shown.
void AL_MsgWinDraw(const AL_MsgWin* window);
