// The player input step: once per logic step the four pad records become the
// players' control records; a demo replaces (playback) or records players 0 and
// 1; each player's analog direction and magnitude, the action-button bytes and
// the menu direction bits with auto-repeat are derived. Also the player-control
// switches, the demo file writer and the return-to-title poll.
#pragma once
#include <cstdint>

#include "port/pad.h"

// Button bits of the control records (the pad masks).
namespace input_bits {
constexpr uint32_t kA = 0x4, kB = 0x2, kX = 0x400, kY = 0x200, kZ = 0x100, kStart = 0x8, kUp = 0x10, kDown = 0x20,
                   kLeft = 0x40, kRight = 0x80, kR = 0x10000, kL = 0x20000;
constexpr uint32_t kAction = 0x402;       // X or B
constexpr uint32_t kDirections = 0xF0;    // up, down, left, right
constexpr uint32_t kConnected = 0xF060E;  // support bits of a connected pad
}  // namespace input_bits

constexpr int kControlRecordCount = 8;

// A player's control record: a copy of a pad record. The first word of the
// spare block keeps the previous step's held mask.
using ControlRecord = PadState;
extern ControlRecord ControlRecords[kControlRecordCount];
uint32_t PreviousHeld(const ControlRecord& record);

// A pad only reaches a player while both switches are 1.
extern uint8_t PlayerInputEnabled;
extern uint8_t PlayerControlEnabled[kControlRecordCount];

struct AnalogValue {
    int32_t angle;    // 65,536 per turn
    float magnitude;  // 0.0 - 1.0
};
extern AnalogValue RawAnalogInput[kControlRecordCount];
extern AnalogValue AnalogInput[kControlRecordCount];  // effective
extern uint8_t StickPushed[kControlRecordCount];
extern float StickPushThreshold;  // 0.5 at start

struct ActionButtonBytes {
    uint8_t aHeld, aPressed, aNotHeld, aReleased;
    uint8_t actionHeld, actionPressed, actionNotHeld, actionReleased;
};
extern ActionButtonBytes ActionButtons[2];

// Menu input per pad: the masks with the stick's direction bits and the repeat
// counter, and the copies menus read (0 while PlayerInputEnabled is 0).
struct MenuInputState {
    uint32_t heldWithDirections;
    uint32_t pressedWithDirections;
    int32_t repeatCounter;
};
extern MenuInputState MenuInput[kPadPorts];
extern uint32_t MenuHeld[kPadPorts];
extern uint32_t MenuPressed[kPadPorts];
// Set to 1 for every player by each input update; a caller clears a player's
// byte to make the menus ignore the rest of the frame.
extern uint8_t PlayerInputReady[kPadPorts];

// The pad records used by this step (the empty record for an absent pad) and
// the pad numbers connected (-1 absent).
const PadState& StepPadRecord(int pad);
extern int32_t ConnectedPads[kPadPorts];
// 1 when the second pad shares the menus with the first.
extern uint8_t SecondPadSharesMenus;

// Demo playback past the last frame of the demo buffer sets the demo buffer's
// `DemoBufferExhausted` (src/kernel/file_ctl.h); recording past it stops recording.

// During demo playback (DemoMode 1): the menu presses of the demo's frame of
// a player (0 or 1) taken by the last input step, its pressed mask with the
// stick's new direction presses (a stick past 39 is a direction, as on the
// pads; no auto-repeat). 0 outside playback, for other players and past the
// demo's end. Menus that must follow a demo read it in place of the pads.
uint32_t DemoMenuPressed(int player);

void UpdatePlayerInput();
void UpdateMenuInput();
void UpdateAnalogInput();
void DemoInputStep();
void UpdateActionButtonBytes();
void UpdateStickDirectionBits(int pad);

void EnablePlayerControl(int32_t player);
void DisablePlayerControl(int32_t player);
int32_t IsSinglePadSession();

// Writes demo frames 0 to the current frame index (host order). 0, or -1 when
// the file cannot be opened or written.
int32_t WriteDemoFile(const char* path);

int32_t PollReturnToTitleRequest();
void QuitToTitle();

// Every value of this module back to its start value.
void ResetPlayerInput();
