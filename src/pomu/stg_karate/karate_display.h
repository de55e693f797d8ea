// Karate's bout display: the head-up display of a bout and its full-screen
// signs, each a child task of the karate main task with an ObjectWork. A top
// panel with the bout clock in a medallion at its centre, the two creatures'
// names, five progress markers in one-player play, a health gauge at the top
// and a spirit gauge at the bottom for each fighter, and the signs: the
// opponent number before the bout, the start sign, the knock-out or time-up
// sign, the result signs and the course-clear sign. The bout clock (a task
// without a display) ends the bout when time runs out.
//
// Nothing moves while the world is frozen (the displays still draw); every
// element frees itself on a frame on which the flow's `sceneRequest` is 7,
// the result and clear signs also on 8 and 9; the signs set `busy` to 1 on
// every frame they live. Positions are pixels of the 640 x 480 screen; the
// displays run in the third display pass and draw from the karate text
// texture list (karate_menu.h).
#pragma once
#include <cstdint>

#include "platform/layout.h"

struct Task;
struct VxSpriteFrame;

// ---- Sprite frames ----
constexpr int32_t kKarateHudFrames = 45;
extern const VxSpriteFrame KarateHudSprites[kKarateHudFrames];
extern const VxSpriteFrame KarateClockDigits[10];
// The gauges' strip: its global texture index by the text language.
constexpr int32_t kKarateGaugeTextureJ = 220042;
constexpr int32_t kKarateGaugeTextureE = 220047;
int32_t KarateGaugeTexture(int32_t language);

// ---- Records ----
// The work of a health or a spirit gauge (the task's aux slot).
struct KarateGaugeWork {
    int8_t side;   // 0 left, 1 right
    float* value;  // the fighter's health or spirit; null draws nothing
    float anchorX;
    float shown;
    float full;  // the value at creation (health), or 1,000 (spirit)
};
KORVALE_ASSERT_LAYOUT32(sizeof(KarateGaugeWork) == 20, "a gauge record is 20 bytes");

// The work of a sign (the task's aux slot; the ObjectWork's action byte is
// the state, the next byte the step).
struct KarateSignWork {
    uint8_t state;
    uint8_t step;
    int16_t counter;
    int32_t kind;  // or the number of the opponent sign
    int32_t frame;
    float x, y, depth;
    float scale, alpha;
    // The opponent-number sign's own.
    int32_t life;
    float width;
    float leftX, rightX;
    float speed;
    // The course-clear sign's y scale.
    float scaleY;
};

// ---- Creators (null without a parent or on failure) ----
// The creature's task: no plate (null) when its name's first byte is 0 or
// the task holds no record.
Task* CreateKarateNamePlate(Task* parent, Task* pomuTask, int32_t side);
Task* CreateKarateProgressMarkers(Task* parent);
// `value` points at the fighter's health (the value at creation is taken as
// full) or spirit (full 1,000); a null value makes a gauge that draws
// nothing.
Task* CreateKarateHealthGauge(Task* parent, int32_t side, float* value);
Task* CreateKarateSpiritGauge(Task* parent, int32_t side, float* value);
// Sets the flow's `secondsLeft` to 90.
Task* CreateKarateClock(Task* parent);
// The flow passes `fightIndex` (5 shows as 4).
Task* CreateKarateRoundSign(Task* parent, int32_t number);
Task* CreateKarateStartSign(Task* parent);
// Kind 0 win, 1 lose (both at the position), 2 draw (at (320, 200)).
constexpr int32_t kKarateSignWin = 0;
constexpr int32_t kKarateSignLose = 1;
constexpr int32_t kKarateSignDraw = 2;
Task* CreateKarateResultSign(Task* parent, int32_t kind, float x, float y, float scale);
Task* CreateKarateClearSign(Task* parent);
// The top panel, the clock display and the end sign (frame 29 knock-out or
// 31 time up, scale 1.2, alpha 0).
Task* CreateKarateHudPanel(Task* parent);
Task* CreateKarateClockDisplay(Task* parent);
constexpr int32_t kKarateEndKnockOut = 29;
constexpr int32_t kKarateEndTimeUp = 31;
Task* CreateKarateEndSign(Task* parent, int32_t frame);

// ---- Execs and displays ----
void KarateHudPanelExec(Task* task);
void KarateHudPanelDisplay(Task* task);
void KarateClockDisplayExec(Task* task);
void KarateClockDisplay(Task* task);
void KarateClockExec(Task* task);
void KarateNamePlateExec(Task* task);
void KarateNamePlateDisplay(Task* task);
void KarateProgressExec(Task* task);
void KarateProgressDisplay(Task* task);
void KarateGaugeExec(Task* task);
void KarateHealthGaugeDisplay(Task* task);
void KarateSpiritGaugeDisplay(Task* task);
void KarateRoundSignExec(Task* task);
void KarateRoundSignDisplay(Task* task);
void KarateStartSignExec(Task* task);
void KarateStartSignDisplay(Task* task);
void KarateEndSignExec(Task* task);
void KarateEndSignDisplay(Task* task);
void KarateResultSignExec(Task* task);
void KarateResultSignDisplay(Task* task);
void KarateClearSignExec(Task* task);
void KarateClearSignDisplay(Task* task);

// The clock's states and its digits' blink: the digits are left out while
// the bout runs with 5 seconds or fewer left and the frame counter mod 20 is
// below 10.
bool KarateClockDigitsHidden(uint8_t boutPhase, int32_t seconds, uint32_t frameCounter);
// The opponent-number sign's pieces for a text language and number (0 to 4;
// 5 as 4): their frames into `frames` (at most 3); the count. `width` gets
// the total width.
int32_t KarateRoundSignPieces(int32_t language, int32_t number, int32_t* frames, float* width);
