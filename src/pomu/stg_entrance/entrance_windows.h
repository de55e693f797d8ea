// The entrance menu's windows: small child tasks of the menu manager that
// draw the choice around it. The message bar scrolls explanations along the
// bottom of the screen, the backdrop darkens the hall behind the menu, the
// title window and the title panel name the menu level, the mode list offers
// the open race modes and the exit row, and the info window shows the chosen
// creature, the record holder of the highlighted group or the featured rival
// of the highlighted challenge, and the course's map. They read the manager's
// record (entrance_menu.h), set its busy flag while they move and close on
// its transition request; each clears its field of the record when it ends.
#pragma once
#include <cstdint>

#include "platform/layout.h"

struct Task;
struct TextSurface;

// ---- The message bar ----
struct EntranceMessageGroup {
    int8_t first;  // the first message number (-1 none)
    uint8_t count;
};
struct EntranceMessageBarWork {
    uint8_t state;
    uint8_t barAlpha;
    uint16_t delay;
    int8_t current;      // the group shown (-1 none)
    uint8_t newMessage;  // set by the commands: the current group starts again
    uint8_t groupCount;  // 1 to 4
    uint8_t hold;
    EntranceMessageGroup groups[4];
    float x;  // the text's left edge
    int16_t textAlpha;
    uint16_t pad;
    TextSurface* text;  // the current text, made once per change
    int32_t width;      // its measured width
};
KORVALE_ASSERT_LAYOUT32(sizeof(EntranceMessageBarWork) == 32, "the message bar's work is 32 bytes");
enum EntranceMessageBarState : uint8_t {
    kEntBarWait = 0,
    kEntBarFadeIn = 1,
    kEntBarIdle = 2,
    kEntBarTake = 3,
    kEntBarScroll = 4,
    kEntBarFadeText = 5,
};
constexpr int32_t kEntranceBarDelay = 150;
constexpr float kEntranceBarStandardSpeed = 2.5f;
// Pixels a frame the bar's text moves left.
extern float MessageBarSpeed;
// The bar's button guide hides its back prompt while `MenuBackPromptHidden`
// (karate_main.h, shared with the karate menus) is set: the race start sets it.

// Only with a manager and no bar: the bar as the manager's child (delay 150,
// no group), in the record's field; clears `SequenceControllerFlag`.
Task* AL_CreateEntranceMessageBar(Task* parent);
// Message n with the count - 1 messages after it as the bar's only group
// (n negative empties the bar); the speed back to the standard 2.5.
void ShowMessageBar(int32_t n, int32_t count = 1);
// Appends the group (n, 1) while fewer than four are queued.
void QueueMessageBar(int32_t n);
EntranceMessageBarWork* EntranceMessageBar();  // null without a bar
// The joined text of the bar's group g as the bar shows it (empty for none).
// At most `capacity` bytes with the terminator.
void EntranceMessageGroupText(int32_t g, char* out, int32_t capacity);
void EntranceMessageBarExec(Task* task);
void EntranceMessageBarDisplay(Task* task);
void EntranceMessageBarDestructor(Task* task);
// How many text surfaces the bar has made (the text is made once per change).
extern int32_t EntranceMessageBarTextsMade;

// ---- The backdrop ----
// ObjectWork: action 0 fading in, 1 idle, 2 fading out; character the alpha.
Task* AL_CreateEntranceBackdrop(Task* parent);
void EntranceBackdropExec(Task* task);
void EntranceBackdropDisplay(Task* task);

// ---- The title window and the title panel ----
struct EntranceTitleWork {
    uint8_t state;
    uint8_t panel;  // 0 the window, 1 the panel
    uint16_t delay;
    float offset;  // the x offset from the rest place
    float scale;
    float alpha;
    float startOffset;  // +700 the window, -700 the panel
    int32_t picture, label;
};
KORVALE_ASSERT_LAYOUT32(sizeof(EntranceTitleWork) == 28, "a title's work is 28 bytes");
// The title of a menu level and race mode: picture of the title list and
// label of the common list.
void AL_EntranceTitleOf(int32_t level, int32_t mode, int32_t* picture, int32_t* label);
// Nothing while one lives (one title window and one title panel at a time).
Task* AL_CreateEntranceTitleWindow(Task* parent);
Task* AL_CreateEntranceTitlePanel(Task* parent, int32_t delay);
void EntranceTitleExec(Task* task);
void EntranceTitleDisplay(Task* task);
EntranceTitleWork* EntranceTitleOf(Task* task);
// The race modes' plate colours (red, green, blue 0 to 1), modes 0 to 5, then
// the exit row's.
extern const float kEntranceModeColours[7][3];
// The title panel's colours by menu level.
extern const float kEntrancePanelColours[3][3];

// ---- The mode list ----
struct EntranceModeRowWork {
    uint8_t state;
    uint8_t shown;  // the row's explanation was given for this highlight
    uint16_t counter;
    int32_t delay;  // 30 + 10 x row
    int32_t row;
    int32_t mode;  // 0 to 5, or 7 for the exit row
    float x, y, targetX, scale;
    float wobble;
    int32_t pointerAngles[3];
    float pointerY, pointerVelocity;
};
KORVALE_ASSERT_LAYOUT32(sizeof(EntranceModeRowWork) == 56, "a mode row's work is 56 bytes");
enum EntranceModeRowState : uint8_t {
    kEntRowSetUp = 0,
    kEntRowDelay = 1,
    kEntRowSlideIn = 2,
    kEntRowWobble = 3,
    kEntRowWaitBar = 4,
    kEntRowIdle = 5,
    kEntRowCloseWait = 6,
    kEntRowSlideOut = 7,
    kEntRowFree = 8,
};
constexpr float kEntranceRowExitY = 390.0f;
// The row's place: y 120 + 40 x row (the exit row at 390), target x 376 + 16 x
// row.
float AL_EntranceRowY(int32_t row, bool exitRow);
float AL_EntranceRowTargetX(int32_t row);
constexpr float kEntranceRowWidth = 220.0f, kEntranceRowHeight = 32.0f;
// One row per open mode and the exit row; the bar shows 19 then 25 (entry kind
// 1) or 20.
void AL_CreateEntranceModeList(Task* parent);
void EntranceModeRowExec(Task* task);
void EntranceModeRowDisplay(Task* task);
EntranceModeRowWork* EntranceModeRowOf(Task* task);

// ---- The info window ----
// The framed window at (496, 236), 280 high (208 for mode 5), and its panels.
void AL_CreateEntranceInfoWindow(Task* parent);
struct EntranceInfoPanelWork {
    uint8_t state;
    uint8_t kind;  // EntranceInfoPanelKind
    uint16_t counter;
    int32_t delay;
    float x, y;
    float alpha;
    int32_t rebuilt;  // the rival panel's rebuild flag
    Task* model;      // the rival panel's own model
};
KORVALE_ASSERT_LAYOUT32(sizeof(EntranceInfoPanelWork) == 28, "an info panel's work is 28 bytes");
enum EntranceInfoPanelKind : uint8_t {
    kEntPanelFrame = 0,
    kEntPanelChosen = 1,
    kEntPanelChosenChallenge = 2,
    kEntPanelRecord = 3,
    kEntPanelRival = 4,
    kEntPanelCourse = 5,
};
enum EntranceInfoPanelState : uint8_t {
    kEntPanelDelay = 0,
    kEntPanelFadeIn = 1,
    kEntPanelIdle = 2,
    kEntPanelCloseWait = 3,
    kEntPanelFadeOut = 4,
};
void EntranceInfoPanelExec(Task* task);
void EntranceInfoPanelDisplay(Task* task);
void EntranceInfoPanelDestructor(Task* task);
EntranceInfoPanelWork* EntranceInfoPanelOf(Task* task);
// Minutes, seconds and hundredths of a time in frames: hundredths = frames x
// 100 / 60 truncated.
void AL_EntranceTimeText(int32_t minutes, int32_t seconds, int32_t frames, char* out, int32_t capacity);

// The entrance's texture lists as the windows draw from them (null: not
// drawn): the common list, the title list and the character list of the
// language, the race map list.
struct EntranceWindowLists {
    struct VxTexlist* common;
    struct VxTexlist* title;
    struct VxTexlist* characters;
    struct VxTexlist* map;
};
extern EntranceWindowLists EntranceMenuLists;

// Where the windows' pictures lie in those lists: a picture is one cell of a
// grid laid over a texture (cells numbered along the rows).
// - common list, texture 0: the labels, 16 x 8 cells (labels 0 to 127);
// - title list: pictures 0 to 7 in texture 0, 8 to 15 in texture 1, 4 x 2 cells;
// - character list, texture 0: the mode names (modes 0 to 5, the exit row 6),
//   4 x 2 cells;
// - map list: the course kind's texture whole.
struct EntranceSpriteGrid {
    int32_t columns, rows;
    int32_t perTexture;  // cells of one texture
};
constexpr EntranceSpriteGrid kEntranceLabelGrid = {16, 8, 128};
constexpr EntranceSpriteGrid kEntranceTitleGrid = {4, 2, 8};
constexpr EntranceSpriteGrid kEntranceCharGrid = {4, 2, 8};
// The texture and the corners (left, top, right, bottom; 0 to 1) of cell n of
// a grid; false for a cell outside `textures` textures.
bool AL_EntranceSpriteCell(const EntranceSpriteGrid& grid, int32_t n, int32_t textures, uint32_t* texture,
                           float corners[4]);
