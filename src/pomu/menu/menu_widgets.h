// The garden menus' animated widgets and the framed-window drawing routines.
//
// Widgets: a welcome bar, a back button and two selection arrows (the stadium's
// cave menu) and a large title bar and main menu bars (the going-out menu).
// Each is a level-3 task of its own that slides or grows in, fades in, idles,
// lights up while the menu's cursor equals its choice index, and on a close
// request fades and shrinks out and frees itself. Widgets never read the pads:
// they follow the owning menu's controller (busy flag, close request, cursor),
// reached through one global pointer per menu. A widget whose controller
// pointer is null frees itself on its next exec, so a menu that goes away first
// only has to clear its pointer.
//
// Frames: `DrawWindowFrame` draws the 16-unit corners and stretched edges of a
// framed window from a sprite sheet; `FramedWindowDisplay` draws a framed
// window record (frame colour, optional corner sprites) as a display-3 pass.
#pragma once
#include <cstdint>

#include "platform/layout.h"

struct Task;
struct VxTexlist;
struct VxSpriteFrame;
struct AL_MsgWin;

// ---- The menu controller ----
// Three words of the owning menu's record (its layout is the menu's own), and
// for the going-out menu its sub-state word, which the menu bars read to see a
// confirmed choice (sub-state 4). The menu clears the busy word before its
// widgets run; every widget still moving sets it to 1.
struct MenuController {
    int32_t* busy;
    int32_t* closeRequest;
    int32_t* cursor;
    const int32_t* subState;  // null: no sub-state (the cave menu)
};
// The cave menu's controller: the welcome bar, back button and arrows follow it.
extern MenuController* CaveMenuController;
// The going-out menu's controller: the title bar and menu bars follow it.
extern MenuController* OdekakeMenuController;
// The going-out menu's sub-state in which a choice has been confirmed.
constexpr int32_t kMenuBarConfirmedSubState = 4;

// ---- The widget work record ----
// In the task's object-work slot (AllocObjectWork); every widget uses this
// layout, the going-out windows too (with their message window last).
struct MenuWidgetWork {
    uint8_t state;
    uint8_t length;    // arrows and menu bars: the count of repeated pieces
    uint8_t index;     // the title bar: its style
    uint8_t selected;  // menu bars: the bar's choice was confirmed
    uint16_t counter;  // frames in the state; 0 at every state change
    uint16_t spare;
    float x, y;          // the creator's place (the menu bar's whole numbers)
    float alpha;         // 0 to 1
    float width;         // grows from 0; the title bar's scale 0 to 1
    int32_t pulseAngle;  // 65,536 a turn
    float pulse;         // 0 to 1
    int32_t delay;       // frames before opening
    union {
        int32_t choice;            // back button 2, arrows their direction
        const int32_t* available;  // menu bars: non-zero shows the bar available
    };
    AL_MsgWin* window;  // the going-out windows' message window
};
KORVALE_ASSERT_LAYOUT32(sizeof(MenuWidgetWork) == 44, "a widget's work is 44 bytes");

// The widget states the menus look at.
enum MenuWidgetState : uint8_t {
    kWidgetWait = 0,       // waiting for the start delay
    kWidgetGrow = 1,       // width (arrows: length) grows
    kWidgetFadeIn = 2,     // alpha rises
    kWidgetIdle = 3,       // settled, not lit
    kWidgetLit = 4,        // settled, the cursor is on it
    kWidgetChosen = 5,     // menu bars: the confirmed choice
    kWidgetCloseWait = 6,  // a close was asked: a short wait
    kWidgetFadeOut = 7,    // alpha falls
    kWidgetShrink = 8,     // width (arrows: length) falls
    kWidgetFree = 9,       // frees itself
};

// The cave-menu widgets' start delay and the back button's choice index.
constexpr int32_t kCaveWidgetDelay = 20;
constexpr int32_t kBackButtonChoice = 2;
constexpr float kWelcomeWidth = 432.0f, kBackButtonWidth = 112.0f, kMenuBarWidth = 184.0f;
constexpr int32_t kCaveArrowLength = 13;
// Per-frame pulse advance of the back button and the menu bars.
constexpr int32_t kWidgetPulseStep = 1792;

// The texture lists the widgets draw from, set by the areas that load them
// (null: the widget draws nothing): the stadium's cave-menu list and the
// going-out menu list.
extern VxTexlist* CaveMenuWidgetTexlist;
extern VxTexlist* OdekakeMenuWidgetTexlist;

// Creators (level-3 tasks named as the creator): the work record, or null when
// the task or its work cannot be had (nothing is left behind).
MenuWidgetWork* WelcomeExecutor(float x, float y);
MenuWidgetWork* BackButtonExecutor(float x, float y);
// Direction 0 points right of x, 1 left of x; it is also the arrow's choice index.
MenuWidgetWork* CaveArrowExecutor(float x, float y, int32_t direction);
// Style 0 the going-out title in the menu colour, 1 the green-blue plate.
MenuWidgetWork* LargeTitleBarExecutor(float x, int32_t style, float y);
// Index = the bar's choice; `available` names a word whose non-zero value shows
// the bar available (null: unavailable).
MenuWidgetWork* MainMenuBarExecutor(int32_t index, float x, int32_t delay, float y, const int32_t* available);

// The widget's work record (null without a task or work).
MenuWidgetWork* MenuWidgetOf(Task* task);

void WelcomeExec(Task* task);
void WelcomeDisplay(Task* task);
void BackButtonExec(Task* task);
void BackButtonDisplay(Task* task);
void CaveArrowExec(Task* task);
void CaveArrowDisplay(Task* task);
void LargeTitleBarExec(Task* task);
void LargeTitleBarDisplay(Task* task);
void MainMenuBarExec(Task* task);
void MainMenuBarDisplay(Task* task);

// ---- Window frames ----
// A sprite sheet of framed windows: a texture list, its sprite table and the
// rows of the eight frame pieces in the order top-left, top-right,
// bottom-left, bottom-right corner, top, bottom, left, right edge; and the
// frame's scale about the rectangle's centre (1, 1: none).
constexpr int32_t kWindowFramePieces = 8;
constexpr float kWindowFrameCorner = 16.0f;
struct WindowFrameSheet {
    VxTexlist* texlist;
    const VxSpriteFrame* frames;
    int32_t frameCount;
    int32_t pieces[kWindowFramePieces];
    float scaleX, scaleY;
};
// The default sheet: its texture list is null (nothing drawn) until the user of
// the frames sets it; its table is `kWindowFrameDefaultFrames` (texture 0 of
// the list, the pieces in the texture's top-left 48 x 48 texels of 256: the
// corners at (0, 0), (32, 0), (0, 32), (32, 32), the top edge at (16, 0), the
// bottom at (16, 32), the left at (0, 16), the right at (32, 16), each 16 x 16).
extern WindowFrameSheet WindowFrameDefault;
extern const VxSpriteFrame kWindowFrameDefaultFrames[kWindowFramePieces];

// The frame around (x, y, width, height) of the 640 x 480 screen (y downward),
// standing `border` units outside the rectangle: the four 16-unit corners and
// the four edges stretched between them, in the sprite colour (the caller sets
// it, e.g. with SetSpriteColorPacked), at the depth. `sheet` null: the default
// sheet. A sheet's scale other than 1 scales the frame about the rectangle's
// centre.
void DrawWindowFrame(float x, float y, float width, float height, float depth, float border,
                     const WindowFrameSheet* sheet);
// 0xAARRGGBB into alpha, red, green and blue 0 to 1: the sprite colour.
void SetSpriteColorPacked(uint32_t argb);
// The sprite colour cleared (all four 0).
void ClearSpriteColor();

// A framed window as its owner keeps it (its task's user-work slot holds a
// pointer to it): 32-bit words in this order.
constexpr uint32_t kFramedWindowHasSprite = 0x1;  // flags bit 0: draw the sprite
constexpr uint32_t kFramedWindowTiled = 0x2;      // flags bit 1: four copies at the stored corners
constexpr int16_t kFramedSpriteTinted = 0x20;     // a sprite row's attribute: drawn in the sprite colour
struct FramedWindowRecord {
    float x, y, depth;
    uint32_t frameColour;  // 0xAARRGGBB
    float width, height;
    uint32_t flags;
    // The sprite block (seven words).
    int32_t spriteRow;  // a row of the default sheet's table
    uint32_t spriteColour;
    float spriteScale;
    int32_t spriteWords[4];
    // The tiled mode's four corner positions (x, y each).
    float corners[4][2];
};
KORVALE_ASSERT_LAYOUT32(sizeof(FramedWindowRecord) == 88, "a framed window record is 88 bytes");
// A display-3 pass: the frame (default sheet) in the window's frame colour, then
// with the has-sprite flag its sprite: single mode at the window's top-left
// corner and mirrored copies at its other three corners; tiled mode four copies
// at the stored corner positions. The colour is cleared afterwards.
void FramedWindowDisplay(Task* task);
