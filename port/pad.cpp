#include "port/pad.h"

#include <cstring>

#include "platform/crt.h"
#include "port/qtx_controller.h"

int32_t PlayerInputWay[2] = {0, 0};
int32_t PadSwapPlayer = 0;

PadState PadStates[kPadPorts];
RawPadRecord RawPads[kPadPorts];
RawPadRecord PreviousRawPads[kPadPorts];

namespace {

struct PortButton {
    int32_t id;
    uint32_t rawBit;
};
// Controller ids and the raw bits they set (the keyboard's second player adds 19).
constexpr PortButton kPortButtons[11] = {
    {3, raw_pad::kLeft}, {4, raw_pad::kRight}, {2, raw_pad::kDown},  {1, raw_pad::kUp},
    {5, raw_pad::kA},    {6, raw_pad::kB},     {7, raw_pad::kX},     {8, raw_pad::kY},
    {11, raw_pad::kL},   {12, raw_pad::kR},    {0, raw_pad::kStart},
};

// The controller button that a fresh press of Escape also presses (B).
constexpr int32_t kCancelButton = 6;

struct BitMap {
    uint32_t raw;
    uint32_t game;
};
constexpr BitMap kRawToGame[12] = {
    {raw_pad::kLeft, pad_bits::kLeft}, {raw_pad::kRight, pad_bits::kRight}, {raw_pad::kDown, pad_bits::kDown},
    {raw_pad::kUp, pad_bits::kUp},     {raw_pad::kL, pad_bits::kL},         {raw_pad::kR, pad_bits::kR},
    {raw_pad::kZ, pad_bits::kZ},       {raw_pad::kA, pad_bits::kA},         {raw_pad::kB, pad_bits::kB},
    {raw_pad::kX, pad_bits::kX},       {raw_pad::kY, pad_bits::kY},         {raw_pad::kStart, pad_bits::kStart},
};

uint32_t MapBits(uint32_t raw) {
    uint32_t game = 0;
    for (const BitMap& m : kRawToGame)
        if (raw & m.raw) game |= m.game;
    return game;
}

int32_t Scaled(float value, float scale) { return crt::FloatToInt(value * scale); }

void ReadPad(QTXController* c, RawPadRecord* r) {
    uint32_t buttons = 0;
    for (const PortButton& b : kPortButtons)
        if (c->IsButtonDown(b.id)) buttons |= b.rawBit;
    const int32_t stick2X = Scaled(c->GetAxis(15), 127.0f);
    if (stick2X < 0) buttons |= raw_pad::kL;
    if (stick2X > 0) buttons |= raw_pad::kR;
    r->buttons = buttons;
    r->stickX = Scaled(c->GetAxis(13), 127.0f);
    r->stickY = Scaled(c->GetAxis(14), 127.0f);
    r->stick2X = stick2X;
    r->stick2Y = Scaled(c->GetAxis(16), 127.0f);
    // Pushing the second stick sideways also presses L or R analogly.
    r->lAnalog = Scaled(c->GetAxis(11), 255.0f);
    if (r->lAnalog < -2 * stick2X) r->lAnalog = -2 * stick2X;
    r->rAnalog = Scaled(c->GetAxis(12), 255.0f);
    if (r->rAnalog < 2 * stick2X) r->rAnalog = 2 * stick2X;
}

void ReadKeyboard(QTXController* c, int port, RawPadRecord* r) {
    const int offset = port == 0 ? 0 : qtx_controller::kSecondKeyboardPlayer;
    uint32_t buttons = 0;
    for (const PortButton& b : kPortButtons)
        if (c->IsButtonDown(b.id + offset)) buttons |= b.rawBit;
    // Escape is the first keyboard player's cancel button: a fresh press of it
    // holds B for this read, so the menus go back as with B's own key.
    if (port == 0 && c->IsButtonPressed(kCancelButton)) buttons |= raw_pad::kB;
    r->buttons = buttons;
    r->stickX = (buttons & raw_pad::kRight) ? 127 : (buttons & raw_pad::kLeft) ? -128 : 0;
    r->stickY = (buttons & raw_pad::kUp) ? 127 : (buttons & raw_pad::kDown) ? -128 : 0;
    r->lAnalog = (buttons & raw_pad::kL) ? 255 : 0;
    r->rAnalog = (buttons & raw_pad::kR) ? 255 : 0;
}

}  // namespace

int32_t PlayerUsesPad(int player) {
    if (player == 0 || player == 1) return PlayerInputWay[player];
    return 0;
}

void LinkPadStates() {
    for (int p = 0; p < kPadPorts; ++p) PadStates[p].connection = &RawPads[p];
    PollControllers();
}

void PollControllers() {
    QTXControllerManager* manager = QTXControllerManager::GetInstance();
    manager->Update();
    int padCounter = 0;
    for (int p = 0; p < kPadPorts; ++p) {
        QTXController* c = FindConnectedController(manager, padCounter);
        if (c && c->IsConnected() && PlayerUsesPad(p) != 0) {
            ++padCounter;
            ReadPad(c, &RawPads[p]);
            continue;
        }
        if (p < 2) {
            if (QTXController* keyboard = FindKeyboardController(manager)) ReadKeyboard(keyboard, p, &RawPads[p]);
        }
        // Otherwise the port keeps its previous values.
    }
}

void ConvertControllersToPads() {
    std::memcpy(PreviousRawPads, RawPads, sizeof RawPads);
    PollControllers();
    for (int p = 0; p < kPadPorts; ++p) {
        const RawPadRecord& r = RawPads[p];
        const uint32_t cur = r.buttons & 0xFFFF;
        const uint32_t prev = PreviousRawPads[p].buttons & 0xFFFF;
        PadState& s = PadStates[p];
        s.support = pad_bits::kSupportMask;
        s.held = MapBits(cur);
        s.notHeld = ~s.held;
        s.pressed = MapBits((prev ^ cur) & cur);
        s.released = MapBits((prev ^ cur) & prev);
        s.rAnalog = static_cast<uint16_t>(r.rAnalog);
        s.lAnalog = static_cast<uint16_t>(r.lAnalog);
        s.stickX = static_cast<int16_t>(r.stickX * 128 / 72);
        s.stickY = static_cast<int16_t>(-r.stickY * 128 / 72);
        s.stick2X = static_cast<int16_t>(r.stick2X);
        s.stick2Y = static_cast<int16_t>(r.stick2Y);
        s.connection = &RawPads[p];
        s.connection->connection = pad_bits::kConnectedWord;
    }
}

PadState* GetPadState(int padId) {
    switch (padId) {
        case 6: return &PadStates[1];
        case 12: return &PadStates[2];
        case 18: return &PadStates[3];
        default: return &PadStates[0];
    }
}

void ControlPlayerVibration(int player, int operation, int32_t strength, int32_t secondStrength) {
    const int32_t swap = PadSwapPlayer;
    if (swap != 0) {
        if (player == 1) player = swap - 1;
        else if (player == swap - 1) player = 1;
    }
    QTXControllerManager* manager = QTXControllerManager::GetInstance();
    const int32_t preferred = manager->preferredSlot;
    if (preferred > 0 && preferred < qtx_controller::kSlots) {
        if (player == 0) player = preferred;
        else if (player == preferred) player = 0;
    }
    QTXController* c = FindConnectedController(manager, player);
    if (!c || PlayerUsesPad(player) == 0) return;
    if (operation == 0 || operation == 2) c->StopVibration();
    else if (operation == 1) c->StartVibration(strength, secondStrength);
}

void AutoAssignPads() {
    const int n = QTXControllerManager::GetInstance()->input->CountConnectedPads();
    if (n == 0) {
        PlayerInputWay[0] = PlayerInputWay[1] = 0;
    } else if (n == 1) {
        if (PlayerInputWay[0] != 0) PlayerInputWay[1] = 0;
        else if (PlayerInputWay[1] == 0) PlayerInputWay[0] = 1;
    } else {
        PlayerInputWay[0] = PlayerInputWay[1] = 1;
    }
}
