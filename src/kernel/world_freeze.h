// The world's one freeze byte. A time switch's countdown writes 2 into it
// while it runs and 0 when it ends; the two-player time stop keeps a bit per
// frozen player in it. Objects, effects, particles and backgrounds that move
// or animate hold while it is non-zero, and the stage frame counter stands
// still. The other names the subsystems read it by are references to it.
#pragma once
#include <cstdint>

extern uint8_t WorldFreeze;
extern uint8_t& ParticleFreeze;
extern uint8_t& FrozenPlayersMask;
extern uint8_t& ObjectFreezeFlag;
extern uint8_t& TimeStopMask;
extern uint8_t& FreezeByte;

// Whether the world stands still (any of the names above non-zero).
inline bool WorldFrozen() { return WorldFreeze != 0; }

// The stage's frame counter: the global frame counter, which the frame loop
// advances once per logic step except while the world is frozen.
extern uint32_t& StageFrameCounter;
