// FRSTAGE and FRSTAGE_FAR (stage 30's rows 69 and 73, stage 40's row 67): a
// solid square deck floating in space, with a row of pulsing lamps and up to
// four side pieces. Piece i (0 to 3) is there when bits 4i to 4i + 3 of the
// placement's angle x are not all 0 (0x0101: pieces 0 and 2; 0x1010: 1 and 3).
//
// Task record: the deck's land node, a VxObject in a zeroed tagged block kept
// in the velocity-work slot (copied from the stage's deck template: flags
// without bits 0 and 1 and with 0x10, no links, the placement's position,
// angles (0, angle y, 0)), in the dynamic collision list while it has a
// model; the side pieces are land children made from the four side templates.
// The exec is the shared proximity exec (flag 0x100 while a player is within
// 80). The models are the running stage's (src/stg30/space_data.h): the deck
// template (a LandTemplate whose model is the deck's collision mesh), the
// deck's display node (DeckShow), the lamp mesh,
// the four side templates and their four display nodes, the deck list.
#pragma once
#include <cstdint>

#include "src/kernel/task.h"

struct VxObject;

namespace stg30 {

constexpr int32_t kDeckSidePieces = 4;
constexpr int32_t kDeckLampStep = 768;  // angle units a frame
constexpr uint32_t kDeckLampDark = 0xFF101010u;
constexpr uint32_t kDeckDrawFlags = 0x2400;
constexpr float kDeckPlainHalf = 40.0f;  // the plain box of a deck without its model

// Whether side piece i is switched on by the placement's angle x.
bool DeckPieceOn(int32_t angleX, int32_t piece);
// The dynamic-collision attribute of a model of bounding radius r.
uint32_t DeckLandAttributes(float radius);
// The deck's land node, or null.
VxObject* DeckNode(Task* task);

void LoadDeckPlatform(Task* task);  // "FRSTAGE", "FRSTAGE_FAR"
void DeckPlatformDisplay(Task* task);
void DeckPlatformDestructor(Task* task);

}  // namespace stg30
