// A texture list of a full-screen picture mode with its sprite table: the list
// is loaded from the texture archive of its name, the sprites from the data
// module (see src/stage_data). Sprites are drawn on the 640 x 480 screen with
// all four colour components set to one value, which fades them.
#pragma once
#include <cstdint>

#include "port/vx_sprite.h"

struct VxTexlist;

struct ScreenSprites {
    VxTexlist* list = nullptr;
    VxSpriteFrame* frames = nullptr;  // rows in the data module, null when none
    uint32_t count = 0;
};

// Loads the list and finds its sprite table; with no table the screen shows no
// sprite of it (the lookup says so once).
void LoadScreenSprites(ScreenSprites* sprites, const char* name);
void ReleaseScreenSprites(ScreenSprites* sprites);
// Sets each sprite's centre to half its width and height (truncated): the
// sprite is then drawn centred on its point.
void CentreScreenSprites(ScreenSprites* sprites);
// Draws sprite n at (x, y) with every colour component `value` (0-1). Sprite
// numbers outside the table draw nothing; returns whether it drew.
bool DrawScreenSprite(const ScreenSprites& sprites, int32_t n, float x, float y, float value);
