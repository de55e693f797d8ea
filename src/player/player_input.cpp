#include "src/player/player_input.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "port/qtx_log.h"
#include "port/vx_angle.h"
#include "src/kernel/file_ctl.h"
#include "src/kernel/main_gc.h"
#include "src/kernel/stage_hooks.h"
#include "src/kernel/fade.h"
#include "src/player/player_hooks.h"
#include "src/player/score.h"
#include "src/kernel/sequence.h"
#include "src/kernel/stage_session.h"

ControlRecord ControlRecords[kControlRecordCount];
uint8_t PlayerInputEnabled = 0;
uint8_t PlayerControlEnabled[kControlRecordCount] = {};
AnalogValue RawAnalogInput[kControlRecordCount] = {};
AnalogValue AnalogInput[kControlRecordCount] = {};
uint8_t StickPushed[kControlRecordCount] = {};
float StickPushThreshold = 0.5f;
ActionButtonBytes ActionButtons[2] = {};
MenuInputState MenuInput[kPadPorts] = {};
uint32_t MenuHeld[kPadPorts] = {};
uint32_t MenuPressed[kPadPorts] = {};
uint8_t PlayerInputReady[kPadPorts] = {};
int32_t ConnectedPads[kPadPorts] = {-1, -1, -1, -1};
uint8_t SecondPadSharesMenus = 0;

namespace {

PadState EmptyRecord() {
    PadState r{};
    r.notHeld = 0xffffffffu;
    return r;
}

const PadState kEmptyPad = EmptyRecord();

// The demo frame's menu masks of players 0 and 1 (held with the stick's
// directions, and the new presses) from the last playback step.
uint32_t g_demoMenuHeld[2] = {};
uint32_t g_demoMenuPressed[2] = {};

uint32_t StickDirections(int32_t stickX, int32_t stickY) {
    using namespace input_bits;
    uint32_t directions = 0;
    if (stickY > 39) directions |= kDown;
    if (stickY < -39) directions |= kUp;
    if (stickX > 39) directions |= kRight;
    if (stickX < -39) directions |= kLeft;
    return directions;
}
const PadState* g_stepPads[kPadPorts] = {&kEmptyPad, &kEmptyPad, &kEmptyPad, &kEmptyPad};
float g_lastMagnitude[kControlRecordCount] = {};

// The pad-id of each pad number (ids 6, 12 and 18 select ports 1 to 3).
int PadId(int pad) { return pad * 6; }

void SetPreviousHeld(ControlRecord& record, uint32_t held) { record.reserved1[0] = held; }

void MakeEmpty(ControlRecord& record) {
    const uint32_t last = record.held;
    record = kEmptyPad;
    SetPreviousHeld(record, last);
}

void CopyPad(ControlRecord& record, const PadState& pad) {
    const uint32_t last = record.held;
    record = pad;
    SetPreviousHeld(record, last);
}

// Steps 1 and 2: which pads are connected, and the players' control records.
void ReadPads() {
    bool any = false;
    for (int pad = 0; pad < kPadPorts; ++pad) {
        const PadState* state = GetPadState(PadId(pad));
        if ((state->support & input_bits::kConnected) == input_bits::kConnected) {
            g_stepPads[pad] = state;
            ConnectedPads[pad] = pad;
            any = true;
        } else {
            g_stepPads[pad] = &kEmptyPad;
            ConnectedPads[pad] = -1;
        }
    }
    if (!any) g_stepPads[0] = &kEmptyPad;
    for (int player = 0; player < kControlRecordCount; ++player) {
        ControlRecord& record = ControlRecords[player];
        if (PlayerInputEnabled == 1 && player < 2 && PlayerControlEnabled[player] == 1)
            CopyPad(record, *g_stepPads[player]);
        else MakeEmpty(record);
    }
}

int32_t AnalogAngle(int32_t x, int32_t y) {
    if (x == 0) return y > 0 ? 0x4000 : 0xC000;
    if (y == 0) return x > 0 ? 0 : 0x8000;
    return static_cast<int32_t>(std::atan2(static_cast<double>(y), static_cast<double>(x)) * kRadiansToAngle);
}

}  // namespace

uint32_t PreviousHeld(const ControlRecord& record) { return record.reserved1[0]; }

const PadState& StepPadRecord(int pad) {
    if (pad < 0 || pad >= kPadPorts) return kEmptyPad;
    return *g_stepPads[pad];
}

void UpdateAnalogInput() {
    for (int player = 0; player < kControlRecordCount; ++player) {
        int32_t x = 0, y = 0;
        if (player < 2) {
            x = ControlRecords[player].stickX;
            y = ControlRecords[player].stickY;
        }
        int32_t angle = 0;
        float magnitude = 0.0f;
        if (!(x >= -14 && x <= 14 && y >= -14 && y <= 14)) {
            x = x > 14 ? x - 14 : (x < -14 ? x + 14 : 0);
            y = y > 14 ? y - 14 : (y < -14 ? y + 14 : 0);
            angle = AnalogAngle(x, y);
            // The stick turns relative to the player's camera.
            int32_t yaw = 0;
            if (cameras::AnglesForPlayer(player, nullptr, &yaw)) angle -= yaw;
            angle &= 0xFFFF;
            float r2 = static_cast<float>(x * x + y * y);
            if (!(r2 > 0.0f)) r2 = 0.0f;
            magnitude = r2 * std::sqrt(r2) / 125000.0f;
            if (magnitude > 1.0f) magnitude = 1.0f;
        }
        RawAnalogInput[player] = {angle, magnitude};
        if (PlayerInputEnabled == 1 && PlayerControlEnabled[player] == 1) AnalogInput[player] = {angle, magnitude};
        else AnalogInput[player] = {0, 0.0f};
        const float now = AnalogInput[player].magnitude;
        StickPushed[player] = (now >= StickPushThreshold && g_lastMagnitude[player] < StickPushThreshold) ? 1 : 0;
        g_lastMagnitude[player] = now;
    }
}

void DemoInputStep() {
    if (DemoMode != 1 && DemoMode != 2) return;
    const uint32_t index = StageLogicFrames;
    if (index >= DemoFrameCount) {
        // The buffer ends here: playback ends the demo, recording stops.
        DemoBufferExhausted = 1;
        g_demoMenuPressed[0] = g_demoMenuPressed[1] = 0;
        return;
    }
    DemoFrame& frame = DemoInputBuffer[index];
    if (DemoMode == 1) {
        for (int player = 0; player < 2; ++player) {
            const uint32_t directions = StickDirections(frame.stickX[player], frame.stickY[player]);
            g_demoMenuPressed[player] = frame.pressed[player] | (directions & ~g_demoMenuHeld[player]);
            g_demoMenuHeld[player] = frame.held[player] | directions;
            ControlRecord& record = ControlRecords[player];
            if (PlayerControlEnabled[player] == 1) {
                const uint32_t previous = PreviousHeld(record);
                record.held = frame.held[player];
                record.notHeld = ~frame.held[player];
                record.pressed = frame.pressed[player];
                record.released = frame.held[player] ^ previous;
                record.stickX = frame.stickX[player];
                record.stickY = frame.stickY[player];
            }
            record.rAnalog = 0;
            record.lAnalog = 0;
            record.stick2X = 0;
            record.stick2Y = 0;
            AnalogInput[player].angle = frame.analog[player].angle;
            AnalogInput[player].magnitude = frame.analog[player].magnitude;
            StickPushed[player] = frame.pushed[player];
        }
        return;
    }
    for (int player = 0; player < 2; ++player) {
        const ControlRecord& record = ControlRecords[player];
        frame.held[player] = record.held;
        frame.pressed[player] = record.pressed;
        frame.stickX[player] = record.stickX;
        frame.stickY[player] = record.stickY;
        frame.pushed[player] = StickPushed[player];
        frame.analog[player].angle = AnalogInput[player].angle;
        frame.analog[player].magnitude = AnalogInput[player].magnitude;
    }
}

uint32_t DemoMenuPressed(int player) {
    if (DemoMode != 1 || player < 0 || player > 1) return 0;
    return g_demoMenuPressed[player];
}

void UpdateActionButtonBytes() {
    using namespace input_bits;
    for (int player = 0; player < 2; ++player) {
        const ControlRecord& r = ControlRecords[player];
        ActionButtonBytes& b = ActionButtons[player];
        const uint8_t wasHeld = b.actionHeld;
        b.aHeld = (r.held & kA) ? 1 : 0;
        b.aPressed = (r.pressed & kA) ? 1 : 0;
        b.aNotHeld = (r.notHeld & kA) ? 1 : 0;
        b.aReleased = (r.released & kA) ? 1 : 0;
        b.actionHeld = (r.held & kAction) ? 1 : 0;
        b.actionPressed = ((r.pressed & kAction) && wasHeld != 1) ? 1 : 0;
        b.actionNotHeld = (r.notHeld & kAction) ? 1 : 0;
        b.actionReleased = (r.released & kAction) ? 1 : 0;
    }
}

void UpdateStickDirectionBits(int pad) {
    using namespace input_bits;
    if (pad < 0 || pad >= kPadPorts) return;
    const PadState& record = *g_stepPads[pad];
    MenuInputState& menu = MenuInput[pad];
    const uint32_t directions = StickDirections(record.stickX, record.stickY);
    const uint32_t newPresses = directions & ~menu.heldWithDirections;
    menu.heldWithDirections = record.held | directions;
    menu.pressedWithDirections = newPresses | record.pressed;
    const uint32_t newlyPressed = menu.pressedWithDirections & kDirections;
    const uint32_t heldDirections = menu.heldWithDirections & kDirections;
    if (newlyPressed == 0 && heldDirections != 0) {
        if (++menu.repeatCounter > 30) {
            menu.repeatCounter -= 6;
            menu.pressedWithDirections |= heldDirections;
        }
    } else {
        menu.repeatCounter = 0;
    }
    MenuHeld[pad] = PlayerInputEnabled == 1 ? menu.heldWithDirections : 0;
    MenuPressed[pad] = PlayerInputEnabled == 1 ? menu.pressedWithDirections : 0;
}

void UpdatePlayerInput() {
    ReadPads();
    UpdateAnalogInput();
    DemoInputStep();
    UpdateActionButtonBytes();
    for (int pad = 0; pad < kPadPorts; ++pad) UpdateStickDirectionBits(pad);
    std::memset(PlayerInputReady, 1, sizeof PlayerInputReady);
}

void UpdateMenuInput() {
    ReadPads();
    for (int pad = 0; pad < kPadPorts; ++pad) UpdateStickDirectionBits(pad);
    std::memset(PlayerInputReady, 1, sizeof PlayerInputReady);
}

void EnablePlayerControl(int32_t player) {
    if (player == 0 || player == 1) {
        PlayerControlEnabled[player] = 1;
    } else {
        PlayerControlEnabled[0] = 1;
        PlayerControlEnabled[1] = 1;
    }
}

void DisablePlayerControl(int32_t player) {
    if (player == 0 || player == 1) {
        PlayerControlEnabled[player] = 0;
    } else {
        PlayerControlEnabled[0] = 0;
        PlayerControlEnabled[1] = 0;
    }
}

int32_t IsSinglePadSession() { return (TwoPlayerMode == 0 && SecondPadSharesMenus == 0) ? 1 : 0; }

int32_t WriteDemoFile(const char* path) {
    std::FILE* file = path != nullptr ? std::fopen(path, "wb") : nullptr;
    if (file == nullptr) {
        QTX_DebugPrint("Open file %s error.", path != nullptr ? path : "");
        return -1;
    }
    // Frames 0 to the current index, never past the end of the buffer.
    size_t frames = static_cast<size_t>(StageLogicFrames) + 1;
    if (frames > DemoFrameCount) frames = DemoFrameCount;
    const size_t written = std::fwrite(DemoInputBuffer, sizeof(DemoFrame), frames, file);
    const bool closed = std::fclose(file) == 0;
    return (written == frames && closed) ? 0 : -1;
}

void QuitToTitle() {
    if (CurrentStage == 90) {
        using MayLeave = int32_t (*)();
        using Command = void (*)(int32_t);
        const bool mayLeave = StageHooks[6] == nullptr || reinterpret_cast<MayLeave>(StageHooks[6])() == 4;
        if (!mayLeave) {
            SequenceState = 29;
        } else {
            if (StageHooks[8] != nullptr) reinterpret_cast<Command>(StageHooks[8])(5);
            SequenceState = 12;
            PlayInterruptCode = 0;
            StageTransitionActive = 1;
            PlayerInputEnabled = 0;
            StageIntroActive = 1;
        }
    } else if (GameMainState == MainStatePlay && CurrentStage != 0) {
        EndStageSession();
        FadeColour = 0xff000000u;
        if (SequenceState > 1) SequenceState = 21;
    } else {
        FadeColour = 0xff000000u;
    }
    PreviousStage = CurrentStage;
    CurrentStage = 0;
    PendingCharacterEnabled = 0;
}

int32_t PollReturnToTitleRequest() {
    if (ReturnToTitleRequest != 1 || SaveStatus == 1) return 0;
    ReturnToTitleRequest = 0;
    QuitToTitle();
    return 1;
}

void ResetPlayerInput() {
    for (ControlRecord& r : ControlRecords) r = kEmptyPad;
    PlayerInputEnabled = 0;
    std::memset(PlayerControlEnabled, 0, sizeof PlayerControlEnabled);
    std::memset(RawAnalogInput, 0, sizeof RawAnalogInput);
    std::memset(AnalogInput, 0, sizeof AnalogInput);
    std::memset(StickPushed, 0, sizeof StickPushed);
    std::memset(g_lastMagnitude, 0, sizeof g_lastMagnitude);
    StickPushThreshold = 0.5f;
    std::memset(ActionButtons, 0, sizeof ActionButtons);
    std::memset(MenuInput, 0, sizeof MenuInput);
    std::memset(MenuHeld, 0, sizeof MenuHeld);
    std::memset(MenuPressed, 0, sizeof MenuPressed);
    std::memset(PlayerInputReady, 0, sizeof PlayerInputReady);
    for (int pad = 0; pad < kPadPorts; ++pad) {
        ConnectedPads[pad] = -1;
        g_stepPads[pad] = &kEmptyPad;
    }
    SecondPadSharesMenus = 0;
    std::memset(g_demoMenuHeld, 0, sizeof g_demoMenuHeld);
    std::memset(g_demoMenuPressed, 0, sizeof g_demoMenuPressed);
    DemoBufferExhausted = 0;
}
