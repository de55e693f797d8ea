// Screen fade: one full-screen rectangle in FadeColour, whose alpha byte is the
// fade level (0 invisible, 255 fully covering). Game code sets the colour, then
// calls a stepper once a frame until it reports that the target is reached; the
// task kernel draws the rectangle between the third and the fourth display pass.
#pragma once
#include <cstdint>

// ARGB: bytes from low to high are blue, green, red, alpha.
extern uint32_t FadeColour;

// Amount moved per call: 5, or 6 with 50-frame pacing outside task callbacks.
int ScreenFadeStep();

// Return 1 when the target was already reached at the call, else 0 (after one step).
int ScreenFadeIn();                 // alpha toward 0
int ScreenFadeOut();                // alpha toward 255
int ScreenFadeToAlpha(int target);  // alpha toward target (0-255)
// Each byte toward its target; 1 when no byte had to move by a full step.
int ScreenFadeToColour(int alpha, int red, int green, int blue);

// The rectangle as it is handed to the 2D polygon drawing: four corners in the
// 640 x 480 screen (top-left, top-right, bottom-left, bottom-right), all in
// FadeColour, blended below alpha 255.
struct FadeQuad {
    float x[4];
    float y[4];
    uint32_t colour;
    bool blended;
};
// The quad for a window of width x height pixels: wider than 4:3 widens it on
// both sides by 320 x ((width / 640) / (height / 480) - 1) units.
FadeQuad MakeFadeQuad(uint32_t colour, float width, float height);

// Depth of the rectangle's four corners: 0.999, 1.0 while the garden runs.
constexpr float kScreenFadeDefaultDepth = 0.999f;
extern float ScreenFadeDepth;

// Draws the rectangle; nothing when the alpha is 0.
void DrawScreenFade();
