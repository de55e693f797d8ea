// Road lamps with pulsing glows ("RLIGHT"), glowing light points with light
// trails ("GLIGHT" and the coloured "GLIGHT2"), and hidden sources of looping
// or random ambient sound ("SE_TOPPU", "SE_KAZE") along the roads of stages
// 14 and 17. The two stages' copies differ only where the loads' stage says.
#pragma once
#include <cstdint>

#include "platform/layout.h"
#include "src/object/o_trail.h"
#include "src/kernel/task.h"

// The stage-wide freeze of the objects (stage 14's lamps and its looping
// emitters hold while it is set) and the hold of play (stage 17's light
// trails are not drawn while it is set; defined by the in-game sequence with
// the mini event's state, src/kernel/sequence.h).
extern uint8_t& ObjectFreezeFlag;
extern uint8_t PlayHoldFlag;

// The light trails of one light, one per viewport.
struct LightTrailPair {
    Trail* trails[2];
};
KORVALE_ASSERT_LAYOUT32(sizeof(LightTrailPair) == 8, "LightTrailPair is two pointers");

// The light-trail style of "GLIGHT".
extern const TrailStyle kLightTrailStyle;

// Loads (object-list first execs). Stage 14's and stage 17's copies.
void ObjectRLight14(Task* task);
void ObjectRLight17(Task* task);
void ObjectGLight14(Task* task);
void ObjectGLight17(Task* task);
void ObjectGLight2(Task* task);
void ObjectSeToppu14(Task* task);
void ObjectSeToppu17(Task* task);
void ObjectSeKaze17(Task* task);
// The wind emitter of a stage with its effect: with probability 0.03 a frame,
// while player 0 stands inside its box (half sizes scale X, Y, Z turned by
// angle Y), the effect plays at player 0 moved by up to 265 in each axis.
void LoadWindEmitter(Task* task, int32_t effect);

// Execs and displays.
void RLightExec(Task* task);
void RLightDisplay(Task* task);
void GLight2Exec(Task* task);
void GLightDisplay(Task* task);
void GLightDestroy(Task* task);
void SeToppuExec(Task* task);
void SeKazeExec(Task* task);

// A lamp's glow colour at its pulse phase (65,536 a cycle).
uint32_t RoadLampGlowColour(uint16_t phase);
// "GLIGHT2"'s glow colour (alpha 255) and trail-head colour (alpha 0x50) for
// red, green and blue 0..1 (clamped).
uint32_t GLight2Colour(float red, float green, float blue, uint32_t alpha);
// The trail style of a "GLIGHT2": the light style with its colour at alpha
// 0x50 at the head and alpha 0 at the tail.
TrailStyle GLight2TrailStyle(const Task* task);

// The one owner key stage 14's looping emitters share.
uint32_t SharedToppuOwner();
