// What the going-out menu draws besides its widgets: the scrolling tiles of
// the background, the goodbye window (a framed window with the farewell
// text) and the parameter window (the creature that came through the
// going-out machine, live, with its name and five parameters). All follow the
// menu record (odekake_menu.h) and free themselves once it is gone.
#pragma once
#include <cstdint>

#include "platform/layout.h"
#include "src/pomu/al_msgwin.h"

struct Task;
struct PomuData;

// ---- Background tiles ----
// Five rows of five tiles; each row is a ring through the neighbour links.
constexpr int32_t kOdekakeTileRows = 5;
constexpr int32_t kOdekakeTileColumns = 5;
constexpr float kOdekakeTileSize = 230.0f;
constexpr float kOdekakeTileWrap = 1150.0f;  // five tiles
constexpr float kOdekakeTileStepX = -0.4f;
constexpr float kOdekakeTileStepY = 0.5f;
constexpr float kOdekakeTileDepth = -299.0f;

struct OdekakeTile {
    float x, y;   // the tile's right edge and top edge on the 640 x 480 screen
    float alpha;  // of the front picture
    Task* left;   // the neighbours of its row
    Task* right;
};
KORVALE_ASSERT_LAYOUT32(sizeof(OdekakeTile) == 20, "a background tile is 20 bytes");

// Makes the 25 tiles (level 3, "BGExecutor"); tiles that cannot be made are
// left out of their ring.
void AL_CreateOdekakeBG();
void BGExecutor(Task* task);
void BGExecutorDisplay(Task* task);
void BGExecutorDestructor(Task* task);
OdekakeTile* OdekakeTileOf(Task* task);
// The window size the tiles wrap by (tests; 0: the render window's).
extern int32_t OdekakeTileWindowOverride[2];

// ---- The goodbye window ----
enum OdekakeWindowState : uint8_t {
    kOdkWinWait = 0,
    kOdkWinGrow = 1,
    kOdkWinWiden = 2,
    kOdkWinFadeIn = 3,
    kOdkWinIdle = 4,
    kOdkWinClose = 6,
    kOdkWinFadeOut = 7,
    kOdkWinNarrow = 8,
    kOdkWinShrink = 9,
    kOdkWinEnd = 10,
};
constexpr int32_t kOdekakeWindowHeight = 9;     // body rows of 24 pixels
constexpr int32_t kOdekakeWindowWidth = 204;    // pixels
constexpr int32_t kOdekakeWindowDelay = 20;     // frames
constexpr int32_t kOdekakeGoodbyeMessage = 39;  // of the warning file
constexpr int32_t kOdekakePulseStep = 1280;

struct SayounaraWindowWork {
    uint8_t state;
    uint8_t height;
    uint16_t counter;
    int32_t x, y;
    float alpha;
    int32_t width;
    int32_t pulseAngle;
    int32_t delay;
    int32_t pulseMark;
    AL_MsgWin window;
};
KORVALE_ASSERT_LAYOUT32(sizeof(SayounaraWindowWork) == 80, "the goodbye window's work is 80 bytes");

// Nothing (null) while a goodbye window exists.
Task* SayounaraWindowExecutor(int32_t x, int32_t y);
void SayounaraWindowExec(Task* task);
void SayounaraWindowDisplay(Task* task);
void SayounaraWindowDestructor(Task* task);
extern Task* SayounaraWindowTask;
SayounaraWindowWork* SayounaraWindowOf(Task* task);

// ---- The parameter window ----
struct OdekakeParamWindowWork {
    uint8_t state;
    uint8_t choice;   // highlighted while the menu's cursor + 1 equals it
    uint8_t noModel;  // 1: never makes the live creature
    uint8_t height;
    uint16_t counter;
    uint16_t pad6;
    int32_t x, y;
    float alpha;
    int32_t width;
    int32_t delay;
    Task* pomu;      // the live creature (made on a private copy of the sent record), or null
    PomuData* data;  // the live creature's record, null without one
};
KORVALE_ASSERT_LAYOUT32(sizeof(OdekakeParamWindowWork) == 36, "the parameter window's work is 36 bytes");

// Nothing (null) while a parameter window exists.
Task* PomuParamWindowExecutor(int32_t x, int32_t y);
void OdekakeParamWindowExec(Task* task);
void OdekakeParamWindowDisplay(Task* task);
void OdekakeParamWindowDestructor(Task* task);
extern Task* OdekakeParamWindowTask;
OdekakeParamWindowWork* OdekakeParamWindowOf(Task* task);
