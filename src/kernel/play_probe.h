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
// DIR/probe-S-N.ppm (a binary portable pixmap, top row first).
#pragma once

// Called once a frame by the frame driver, after the frame's drawing and
// before its present.
void ProbePlayFrame();
