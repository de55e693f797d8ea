// The digger family's display passes: the shade rendered into the player's
// own target first (`BrakkonDisplayShade`), the posed body with its upgrade
// items, the bat's wing overlay and the carried object placed at the hands
// (`BrakkonDisplay`, declared with the family), and the bat alternative's
// glowing layer (`VelisseAltDisplayLayer`). While the body is drawn, a node
// callback records the seven body points and keeps the matrices the items are
// drawn at.
#pragma once
#include <cstdint>

#include "src/kernel/task.h"

struct BrakkonWork;
struct PlayerWork;

// Pre-display pass (every member).
void BrakkonDisplayShade(Task* task);
// Third pass (the bat's alternative only).
void VelisseAltDisplayLayer(Task* task);

// How far in front of the hands a carried object sits, by character kind:
// 1.2 for the digger and its alternative, 1.5 for the bat, 2.0 for the bat's
// alternative.
float BrakkonCarryDistance(int32_t kind);

// The texture slots the bat alternative's body model and layer show for an
// overlay cycle step (0-13): the body 2-8 in pairs of steps, the layer one
// texture ahead of it, wrapping within 2-8.
int32_t VelisseAltBodyTexture(int32_t cycle);
int32_t VelisseAltLayerTexture(int32_t cycle);

// Model slots of the bat alternative's animated body and its layer.
constexpr int32_t kVelisseAltBodySlot = 507;
constexpr int32_t kVelisseAltLayerSlot = 525;
// The bat's wing overlay tree.
constexpr int32_t kVelisseWingSlot = 190;
