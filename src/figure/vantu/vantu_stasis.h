// The hero family's time-stop bursts, the robot double's jet puffs and the
// flame-ring aura.
//
// The time-stop burst follows its owner's motion while the hero, the rival or
// the robot double uses the two-player time stop: expanding ring models (row
// 29 for character id 0, 102 for id 1) and, on whole frames, the screen
// darkened to half. The stand-alone form is player 1's, 60 frames long, with
// a flickering glow, and may stand at a fixed point. The jet puffs fade behind
// the robot double's body; the aura is a scrolling shell drawn over a member
// with its flame-ring upgrade in the dash-kick actions.
#pragma once
#include <cstdint>

#include "platform/layout.h"
#include "port/vx_math.h"
#include "src/kernel/task.h"

struct VxObject;
struct VxTexlist;

// ---- Time stop ----

struct VantuStasisRecord {
    int8_t owner;
    uint8_t pad;
    int16_t life;     // 60 at the start
    float lastFrame;  // the last whole motion frame drawn
};
KORVALE_ASSERT_LAYOUT32(sizeof(VantuStasisRecord) == 8, "stasis record: two words");

struct VantuBurstRecord {
    uint8_t fixed;  // 1: stands at `point`
    int8_t owner;   // always player 1
    int16_t life;   // 60 at the start
    float point[3];
    VxObject* ring;
    uint8_t list;  // VantuEffectList
    uint8_t pad[3];
    float glowScale;
};
KORVALE_ASSERT_LAYOUT32(sizeof(VantuBurstRecord) == 28, "burst record: seven words");

constexpr int32_t kVantuStasisRingRows[2] = {29, 102};
// The darkening's colour: the screen is multiplied by it.
constexpr uint32_t kVantuStasisShade = 0xFF808080u;

// The burst that follows the attacker's motion: a level-0 task
// "VantuEffectStasisEffectExecutor"; null without the player or memory.
Task* StartStasisEffect(int32_t player);
// Player 1's stand-alone burst, fixed at the point when one is given; null
// when player 1 does not exist or memory is short.
Task* StartStasisBurst(const VxVector* point);
// The burst drawn for time t (frames since its start) at the current matrix's
// origin, as the character-following form draws it; nothing for t < 0 or
// t > 60. `ring` may be null.
void DrawVantuStasisBurst(float t, VxObject* ring, VxTexlist* list);

// ---- Jet puffs ----

// One puff behind the player's body: kind 0 or 1 (running), 3 (the boost;
// `scale` multiplies its size), any other kind a plain puff. A child of the
// player's task when it has one, else a level-3 task "RDJetExecutor".
Task* StartRDJet(int32_t player, int32_t kind, float scale);
// The puff's state in its ObjectWork.
inline float VantuJetAlpha(const ObjectWork* o) { return o->scale.x; }

// ---- Aura ----

// Draws the aura over the player at once (the family's third display pass).
void DrawVantuAura(int32_t player);
// The built-in aura shell (its model, with the scrolling key animation).
VxObject* VantuAuraObject();
// The aura's list entry.
constexpr int32_t kVantuAuraTexture = 38;
