// Frame probes of scripted runs. With KORVALE_PLAY_PROBE=N set to a step count,
// each stage session (a stage's start, a restart after a miss) has the frame
// drawn on its Nth logic step read back before it is shown, and the debug
// output gives the stage, the step and the probe of the middle of the screen
// (away from the HUD's corners and edges): "play probe: stage S step N
// sum=XXXXXXXX lit=L of P", the sum an FNV-1a over the pixels' red, green and
// blue bytes, L the pixels that are not black of the P probed. Two plays that
// show the same picture give the same line. KORVALE_PLAY_PROBE may list up to
// eight steps ("60,400"), each probed in every session. With
// KORVALE_PLAY_PROBE_IMAGE=DIR each probed frame is also written whole to
// DIR/probe-S-N.ppm (a binary portable pixmap, top row first). With
// KORVALE_PLAY_PROBE_ONLY=1 as well, only the frames a probe may look at are
// rasterised (the frames near a probed step, and every session's first
// steps; with no step listed, no frame); the others run all their drawing
// code but put nothing on the screen, and the end of the run says how many
// were drawn:
// "play probe: F frames drawn, U undrawn".
#pragma once

// Called once a frame by the frame driver, after the frame's drawing and
// before its present.
void ProbePlayFrame();
// Called once a frame by the frame driver before the frame's logic and
// drawing: chooses whether the frame is rasterised.
void PrepareProbedFrame();
// The line of drawn and undrawn frames, when KORVALE_PLAY_PROBE_ONLY is on.
void ReportProbedFrames();
