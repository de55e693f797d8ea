// A draw the chamber objects of the later stages share: a chunk model in one
// constant colour over its own shading (the sandglasses' see-through and
// dimmed looks).
#pragma once
#include <cstdint>

struct VxChunkModel;

// Draws the model with the constant-colour override set to (alpha, red, green,
// blue), the material flags' bits 0x220 cleared and 0x10 set; afterwards the
// previous material flags and blend words are back and the override is zero.
void DrawChunkModelColored(VxChunkModel* model, float alpha, float red, float green, float blue);

// The see-through draw of the timed doors: the current matrix scaled
// uniformly by `scale` (the model's bounding radius multiplied alike for the
// draw and given back after); a model whose first vertex chunk has coloured
// vertices (type 35) is drawn as a copy with its colours multiplied by
// 0x65FFFFFF (alpha 101 of 255), its vertices transformed on the CPU; any
// other model is drawn plainly. The caller sets the blend for it.
void DrawChunkModelScaledGhost(VxChunkModel* model, float scale);
