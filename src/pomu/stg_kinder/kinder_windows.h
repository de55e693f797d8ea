// The kindergarten rooms' menu pieces: framed screen windows, selectable
// buttons (framed windows that pulse once when a cursor byte moves onto them),
// text buttons (a button with a centred text plate) and tiled panels. Each is
// a child task of a room task and goes with it. All of them draw in the
// 640 x 480 screen space with the kindergarten screen sprite sheet, in the
// third display pass.
#pragma once
#include <cstdint>

#include "platform/layout.h"

struct Task;
struct VxSpriteFrame;
struct FramedWindowRecord;
struct AL_MsgWin;

// A window's or button's record, copied whole from a caller's template into a
// tagged block in the task's user work.
struct KinderWindowRecord {
    float x, y;
    float depth;
    uint32_t frameColor;  // packed 0xAARRGGBB
    float width, height;
    uint32_t flags;  // windows: kKinderWindowHasSprite, kKinderWindowSpriteMode; buttons: kKinderButtonBound
    // Windows: sprite row, sprite colour (packed), sprite scale and four more
    // sprite values. Buttons: the selected colour (packed) and the cursor byte.
    union {
        struct {
            int32_t row;
            uint32_t color;
            float scale;
            float values[4];
        } sprite;
        struct {
            uint32_t selectedColor;
            const int8_t* cursor;
        } button;
    };
    // The tiled mode's four corner positions (x, y each).
    float corners[8];
};

// The seven-word sprite block of a window (KinderCreateWindow copies it over
// the record's).
struct KinderWindowSprite {
    int32_t row;
    uint32_t color;
    float scale;
    float values[4];
};
static_assert(sizeof(KinderWindowSprite) == 28, "a window's sprite block is seven words");

// A record at (x, y) of the size, frame colour and flags; every other field
// zero.
KinderWindowRecord KinderRect(float x, float y, float depth, uint32_t frame, float width, float height, uint32_t flags);

constexpr uint32_t kKinderWindowHasSprite = 0x1;
constexpr uint32_t kKinderWindowSpriteMode = 0x2;
constexpr uint32_t kKinderButtonBound = 0x1;

// A button's selection: the packed selected colour and the signed cursor byte.
struct KinderSelection {
    uint32_t selectedColor;
    const int8_t* cursor;
};

// A button's state lives in its ObjectWork: the kind byte is its value, bit 0
// of the flags word means selected, ang.y is the pulse angle, scale.x the
// drawn scale (1.0 at rest) and scale.y the pulse amount.
constexpr uint16_t kKinderButtonSelected = 0x1;

// Creates a framed window (a child of the parent drawing FramedWindowDisplay);
// null when the parent is null or memory runs out.
Task* KinderCreateWindow(Task* parent, const KinderWindowRecord* templ, const KinderWindowSprite* sprite);
// Creates a button of a value; with a selection it follows the cursor byte
// (a null cursor never selects it). Null when the parent is null or memory runs out.
Task* KinderCreateButton(Task* parent, int32_t value, const KinderWindowRecord* templ,
                         const KinderSelection* selection);
// A button with a centred, cursor-bound literal text plate (grey, white while
// selected); returns the plate task (null when either cannot be made).
Task* KinderCreateTextButton(int32_t value, const KinderWindowRecord* rect, const KinderSelection* selection,
                             Task* parent, const char* text);
// A panel of kind 0, 1 or 2 filled with the kind's tile and framed.
Task* KinderCreatePanel(Task* parent, int32_t value, const KinderWindowRecord* templ);
// The record of a window, button or panel task (null for none).
KinderWindowRecord* KinderWindowOf(Task* task);

void KinderButtonExec(Task* task);
void KinderButtonDisplay(Task* task);
void KinderPanelDisplay(Task* task);

// The window record of a window task (the frame routines' layout).
FramedWindowRecord* KinderFramedWindowOf(Task* task);

// The kindergarten window sprite table over texture 0 of the screen list
// "al_stg_kinder_ad_tex" (texture coordinates in 1/256 of the texture, pivots
// at the top-left corner): 0-6 window decorations (32 x 32 at v 128-160, u 32
// apart), 7-10 the frame corners top-left, top-right, bottom-left,
// bottom-right (16 x 16 at v 160-176, u 0, 16, 32, 48), 11 the horizontal and
// 12 the vertical edge (u 64 and 80, same row), 13-15 the panel tiles of kinds
// 0-2 and 16 kind 2's ornament (64 x 64 at v 192-256, u 0, 64, 128, 192), 17
// the continue prompt (32 x 32 at u 96-128, v 160-192). Every row takes the
// sprite colour.
constexpr int32_t kKinderWindowFrameCount = 18;
constexpr int32_t kKinderPromptFrame = 17;
extern const VxSpriteFrame kKinderWindowFrames[kKinderWindowFrameCount];
inline constexpr const char* kKinderWindowSource = "Pomu/stg_kinder/alo_kinder_window";

// Frame 17 of the kindergarten window sprite table (the continue prompt) at
// (x, y), scale 1, with the frame's own attributes.
void KinderDrawSheetSprite(float x, float y, float depth);

// ---- Message windows ----
// A zeroed, initialised message window (a tagged block) at the place and size,
// not yet shown; null when memory runs out.
AL_MsgWin* KinderNewMessageWindow(float x, float y, float depth, float width, float height);
// Releases and frees a window made by KinderNewMessageWindow and clears the
// pointer (nothing for null).
void KinderFreeMessageWindow(AL_MsgWin*& window);
// The rooms' shown message window: a translucent black band across the
// whole screen behind it (y 368 to 438), then the window (when there is one).
void KinderDrawMessageBand(const AL_MsgWin* window);
