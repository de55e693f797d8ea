// Frame load probes: how much of a 60 Hz frame has passed, in thousandths of a
// frame, from a tick counter and a clock rate. The frame driver resets the
// counter at every frame start; nothing in the game advances it or sets the
// rate, so the probes give not-a-number unless a caller feeds both.
#pragma once
#include <cstdint>

extern int32_t ProbeTickCounter;  // the probes take -counter as the time
extern uint32_t ProbeClockRate;   // bus clock; a quarter of it is the tick rate
extern int32_t ProbeFrameMark;    // written by the frame driver and two probes
extern int32_t ProbeLevel6Mark;   // never written: stays 0
extern float FrameStartLoad;      // read by the stage frame
extern float Level6Load;

// ticks / ((rate / 4) / 60) x 1000, ticks and rate unsigned, rate / 4 integral.
float ProbeLoadOf(uint32_t ticks);
float ProbeFrameStart();
float ProbeSinceLastMark();
float ProbeLevel6Start();
