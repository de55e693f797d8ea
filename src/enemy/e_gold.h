// E GOLD, the fleeting golden robot: hidden until it sees a player, it shows
// itself with E DOSK's appearing effect, hovers facing the player for its
// visible time, then spins away and is gone for good. Destroyed in time it
// scores 1000 (2000 by a spin attack).
//
// Placement: the x angle's low byte x 10 the visible frames; the z angle the
// bob speed and the x angle the bob phase (high bytes only); the y scale the
// bob height; the z scale r extends the sight range (r + 60).
// ObjectWork use: the word after the flags (`spare`) the timer word, flag
// 0x1000 a player in sight.
#pragma once
#include <cstdint>

#include "port/vx_object.h"
#include "src/enemy/enemy.h"
#include "src/kernel/task.h"

constexpr uint8_t kGoldLoad = 0;
constexpr uint8_t kGoldVisible = 1;
constexpr uint8_t kGoldHidden = 2;
constexpr uint8_t kGoldAppearing = 3;
constexpr uint8_t kGoldVanishing = 4;
constexpr uint8_t kGoldGone = 5;
constexpr uint8_t kGoldRemoved = 6;

constexpr uint16_t kGoldPlayerInSight = 0x1000;

// The load function of the row "E GOLD".
void EGold(Task* task);
void EGoldExec(Task* task);
void DisplayEGold(Task* task);

VxObject* GoldModelTree();
// The body's colour as drawn (pictures test it).
extern const uint8_t kGoldBodyColour[3];
extern EnemyTexHolder GoldTexHolder;  // "E_GOLDTEX"
