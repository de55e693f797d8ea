// The game's pad records. The game logic reads four pad ports in the console's
// layout; once a frame ConvertControllersToPads polls the controllers into a raw
// block (console bit layout) and rebuilds the four PadState records (game bit
// layout, with held, pressed and released masks) from it.
#pragma once
#include <cstdint>

// Raw button bits (console layout).
namespace raw_pad {
constexpr uint32_t kLeft = 0x0001, kRight = 0x0002, kDown = 0x0004, kUp = 0x0008, kZ = 0x0010, kR = 0x0020, kL = 0x0040,
                   kA = 0x0100, kB = 0x0200, kX = 0x0400, kY = 0x0800, kStart = 0x1000;
}

// Game button bits (the PadState masks).
namespace pad_bits {
constexpr uint32_t kB = 0x2, kA = 0x4, kStart = 0x8, kUp = 0x10, kDown = 0x20, kLeft = 0x40, kRight = 0x80, kZ = 0x100,
                   kY = 0x200, kX = 0x400, kR = 0x10000, kL = 0x20000;
constexpr uint32_t kSupportMask = 0x1F07FE;
constexpr uint32_t kConnectedWord = 0x101;
}  // namespace pad_bits

// One port's raw record (console layout). Its first word is the port's connection
// record, which receives 0x101 every frame.
struct RawPadRecord {
    int32_t connection;
    uint32_t buttons;
    int32_t stickX;  // -128..127, right positive
    int32_t stickY;  // up positive
    int32_t stick2X;
    int32_t stick2Y;
    int32_t lAnalog;  // 0..255 and more
    int32_t rAnalog;
};
static_assert(sizeof(RawPadRecord) == 32, "raw pad record is 32 bytes");

struct PadState {
    uint32_t reserved0;
    uint32_t support;  // 0x1F07FE
    uint32_t held;
    uint32_t notHeld;
    uint32_t pressed;
    uint32_t released;
    uint16_t rAnalog;
    uint16_t lAnalog;
    int16_t stickX;  // raw x 128 / 72
    int16_t stickY;  // -(raw y) x 128 / 72: down positive
    int16_t stick2X;
    int16_t stick2Y;
    uint32_t reserved1[3];
    RawPadRecord* connection;
};
#if defined(__i386__)
static_assert(sizeof(PadState) == 52, "PadState is 52 bytes");
#endif

constexpr int kPadPorts = 4;
extern PadState PadStates[kPadPorts];
extern RawPadRecord RawPads[kPadPorts];
extern RawPadRecord PreviousRawPads[kPadPorts];

// System start: links each PadState to its raw record and polls once.
void LinkPadStates();
// Fills the raw block from the controllers.
void PollControllers();
// Once per frame before the game step: previous block = raw block, poll, and
// rebuild the four PadState records.
void ConvertControllersToPads();
// Pad ids 6, 12 and 18 select ports 1, 2 and 3; every other id selects port 0.
PadState* GetPadState(int padId);
// Operation 0 or 2 stops, 1 starts the vibration of a player's pad.
void ControlPlayerVibration(int player, int operation, int32_t strength, int32_t secondStrength);
// With the "-r" switch, once at start-up: sets the players' input ways from the
// number of connected pads.
void AutoAssignPads();
// The input way of a player (0 keyboard, non-zero game pad). Players 0 and 1 come
// from the launch configuration; players 2 and 3 have no setting and get no pad,
// so their ports keep their last values.
int32_t PlayerUsesPad(int player);
// The players' input ways (0 keyboard, non-zero game pad), set from the launch
// configuration or by AutoAssignPads.
extern int32_t PlayerInputWay[2];
// The two-player set-up menu's swap value N (0 none; the menu sets 2 when the
// second player joins): the pads' vibration exchanges player indices 1 and N - 1.
extern int32_t PadSwapPlayer;
