// Stage 25's wall map (row 84 "MAP", also stage 59's): a solid board on a
// wall showing the map picture under two shimmering overlays, with a
// pulsing marker at a point of the board.
//
// Placement: position; angle Y the board's facing; parameters x and y the
// marker's place in the board's own x and y; trunc(|parameter z|) mod 3 the
// board variant. The map's state, six 16-bit values in the task's user-work
// slot, is each overlay's mode (0 scrolling, 1 resting), timer and texture
// offset in v. A scrolling overlay moves 2 a frame, wrapped to its low 8 bits
// with the sign kept; it rests 15-29 frames after 40-119 of scrolling.
#pragma once
#include <cstdint>

#include "platform/layout.h"
#include "src/kernel/task.h"

struct KeyAnimation;
struct VxObject;
struct VxTexlist;

struct WallMapState {
    int16_t modeA, timerA, offsetA;
    int16_t modeB, timerB, offsetB;
};
static_assert(sizeof(WallMapState) == 12, "WallMapState is six 16-bit values");

// One overlay as the stage data holds it (12 bytes): the chunk model's node,
// its texture list and the record of its unshifted texture coordinates.
struct WallMapOverlayRow {
    Ref32<VxObject> node;
    Ref32<VxTexlist> texlist;
    Ref32<const KeyAnimation> unshifted;
};
KORVALE_ASSERT_LAYOUT32(sizeof(WallMapOverlayRow) == 12, "WallMapOverlayRow is 12 bytes");

constexpr int32_t kWallMapVariants = 3, kWallMapOverlays = 2;
constexpr int16_t kWallMapScrolling = 0, kWallMapResting = 1;
constexpr uint32_t kWallMapDrawBits = 0x2400u;
// The plain shapes' colours (ARGB) for missing models.
constexpr uint32_t kWallMapBoardPlainColour = 0xFF705030u;
constexpr uint32_t kWallMapPicturePlainColour = 0xFFC0B080u;
constexpr uint32_t kWallMapOverlayPlainColour = 0x40406080u;

// The row's load function.
void LoadObjectWallMap(Task* task);  // "MAP"

namespace stg25 {
void ObjectWallMapExec(Task* task);
void ObjectWallMapDisplay(Task* task);
// The map's state, or null.
WallMapState* WallMapStateOf(Task* task);
// The marker's pulse level b (0..255) at a stage frame, and its colour
// (b, b, b, b).
int32_t WallMapPulse(uint32_t stageFrame);
uint32_t WallMapMarkerColour(uint32_t stageFrame);
// A scrolling overlay's next offset: + 2, wrapped to the low 8 bits with the
// sign kept.
int16_t NextWallMapOffset(int16_t offset);
}  // namespace stg25
