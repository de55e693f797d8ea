// The creature select menu's windows, each a task of its own that follows the
// menu record (pomu_select.h) every frame: the select window (a grid of eight
// live creature models of a page's tab, with the tab bar and the cursor), a
// player's entry port (the creature the player has chosen, live in a framed
// port) and the parameter window (the creature under the cursor, larger, with
// its name, kind and five parameters). They open in stages, set the menu's
// busy flag while they move and close after the menu's close request.
#pragma once
#include <cstdint>

#include "platform/layout.h"

struct Task;
struct PomuData;

// ---- The select window ----
constexpr int32_t kSelectWindowCells = 8;
enum PomuSelectWindowState : uint8_t {
    kSelectWindowWait = 0,
    kSelectWindowGrow = 1,
    kSelectWindowWiden = 2,
    kSelectWindowFadeIn = 3,
    kSelectWindowIdle = 4,
    kSelectWindowClose = 6,
    kSelectWindowFadeOut = 7,
    kSelectWindowNarrow = 8,
    kSelectWindowShrink = 9,
    kSelectWindowEnd = 10,
};
constexpr int32_t kSelectWindowHeight = 6;   // pieces
constexpr int32_t kSelectWindowWidth = 208;  // pixels
constexpr int32_t kSelectWindowDelay = 10;
struct PomuSelectWindowWork {
    uint8_t state;
    uint8_t height;
    uint16_t counter;
    int32_t x, y;
    float alpha;
    int32_t width;
    int32_t delay;
    int32_t page;  // 0 left, 1 right: the garden part whose creatures it shows
    Task* pomu[kSelectWindowCells];
    float tabMarkFade[2];  // left, right
    uint32_t unavailable;  // bit per cell: the creature is away
};
KORVALE_ASSERT_LAYOUT32(sizeof(PomuSelectWindowWork) == 72, "the select window's work is 72 bytes");

// The cell centres relative to the window's (x, y): cell r x 4 + c.
constexpr int32_t kSelectCellPitchX = 48, kSelectCellPitchY = 56;
constexpr int32_t SelectCellOffsetX(int32_t column) { return kSelectCellPitchX * column - 72; }
constexpr int32_t SelectCellOffsetY(int32_t row) { return kSelectCellPitchY * row - 28; }
// The live models are shown this far in front of the camera.
constexpr float kSelectModelDepth = -31.0f;
constexpr int32_t kSelectModelAngle = -910;

// Level 3 task with its exec, display (a second pass in the karate areas) and
// destructor; one at a time (the last made is the global). Null when it
// cannot be made.
Task* AL_CreatePomuSelectWindow(int32_t part, int32_t x, int32_t y);
void PomuSelectWindowExecutor(Task* task);
void PomuSelectWindowDisplay(Task* task);
// The cursor frame (in the first pass, or in the karate areas' second).
void PomuSelectWindowCursorDisplay(Task* task);
void PomuSelectWindowDestructor(Task* task);
extern Task* PomuSelectWindowTask;
PomuSelectWindowWork* PomuSelectWindowOf(Task* task);

// ---- The entry port ----
enum EntryPortState : uint8_t {
    kEntryPortDelay = 0,
    kEntryPortFadeIn = 1,
    kEntryPortIdle = 2,
    kEntryPortClosing = 3,
    kEntryPortFadeOut = 4,
    kEntryPortEnd = 5,
};
struct EntryPortWork {
    uint8_t state;
    uint8_t pad1;
    uint16_t counter;  // the delay, then the closing count
    int32_t player;
    int32_t x, y;
    float alpha;
    Task* pomu;
};
KORVALE_ASSERT_LAYOUT32(sizeof(EntryPortWork) == 24, "the entry port's work is 24 bytes");
Task* AL_CreateEntryPort(int32_t player, int32_t x, int32_t y);
void EntryPortExec(Task* task);
void EntryPortDisplay(Task* task);
void EntryPortDestructor(Task* task);
extern Task* EntryPortTasks[2];
EntryPortWork* EntryPortOf(Task* task);

// ---- The parameter window ----
constexpr int32_t kParamWindowHeight = 9;
constexpr int32_t kParamWindowWidth = 204;
struct PomuParamWindowWork {
    uint8_t state;  // as the select window's
    uint8_t height;
    uint16_t counter;
    int32_t x, y;
    float alpha;
    int32_t width;
    int32_t delay;
    int32_t shownColumn, shownRow, shownTab;  // -1: nothing shown yet
    Task* pomu;
    PomuData* data;
};
KORVALE_ASSERT_LAYOUT32(sizeof(PomuParamWindowWork) == 44, "the parameter window's work is 44 bytes");
constexpr float kParamModelDepth = -24.0f;
constexpr int32_t kParamModelAngle = -1820;
// Nothing when a parameter window exists.
Task* AL_CreatePomuParamWindow(int32_t x, int32_t y);
void AL_PomuParamWindowExecutor(Task* task);
void AL_PomuParamWindowDisplay(Task* task);
// The parameter window's picture centred on (x, y): the framed window of the
// width and opening pieces and, with `rows`, the record's name and five
// parameter rows (zeros without a record).
void AL_DrawPomuParamWindow(int32_t x, int32_t y, int32_t width, int32_t height, float alpha, const PomuData* data,
                            bool rows);
void AL_PomuParamWindowDestructor(Task* task);
extern Task* PomuParamWindowTask;
PomuParamWindowWork* PomuParamWindowOf(Task* task);

// A live model of a menu: a copy of the record at the screen point (x, y) at
// the depth, turned by the angle, with its collision, movement, activity and
// shade switched off. Null without a record or when it cannot be made.
Task* AL_CreateMenuPomu(PomuData* data, float x, float y, float depth, int32_t angleY);
// Whether the current area is one of the karate areas (10, 11).
bool AL_InKarateArea();
