#include "src/front_end_table.h"

const HudLayoutTable kHudLayout = {
    16.0f,  // labelX
    96.0f,  // numberX
    24.0f, 48.0f, 72.0f, 432.0f,
    0.8f,
    0xFFFFD040u, 0xFFFFFFFFu, 0xFFFFE040u, 0xFF3060FFu,
    {"SCORE", "TIME", "RINGS"},
    "texlist_hud_digit",
    "HUD_DIGIT",
};
