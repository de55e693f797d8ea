// Small setters that rewrite a chunk model's polygon list in place: the body
// colour of a creature's coloured nodes (and the texture swap of a model's
// texture chunks, beside it).
#pragma once
#include <cstdint>

struct Task;

// The 28 body colours (ARGB) by colour number.
constexpr int32_t kBodyColourCount = 28;
extern const uint32_t kBodyColours[kBodyColourCount];
// Stores the index in the creature's record and writes its colour into the
// diffuse colour of the first chunk (a material chunk) of the polygon list of
// each coloured body node (1, 3, 6, 8, 10, 13, 16, 19, 22, 23 to 26, 30, 31).
// An index outside 0-27 sets nothing.
void AL_SetBodyColor(Task* task, int32_t index);
// When the creature's body colour byte is non-zero: AL_SetBodyColor with it.
void AL_ApplyBodyColour(Task* task);

// A texture-swappable model: a chunk model followed directly by four slots
// that keep the first four texture numbers a swap replaced (negative while
// free; the data holds -1).
struct VxChunkModel;
constexpr int32_t kChunkTextureSlots = 4;
// Points every texture chunk of the model's polygon list at the texture
// number: the data word becomes (old AND 0xC000) OR (number AND 0x1FFF), so
// each chunk keeps its two top flag bits and loses bit 13. While fewer than
// four slots are filled, a chunk's old number goes to the next slot when that
// slot is free. The model is a texture-swappable one. The walk ends at the end
// word, at a chunk of types 32 to 63 and at the end of the data module image
// when the list lies in it. Nothing without a model or polygon list.
void AL_SetChunkTexture(VxChunkModel* model, int32_t texture);
