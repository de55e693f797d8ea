// The texture number of a chunk model's first texture chunk, which stages
// change to animate a surface (water, a vortex).
#pragma once
#include <cstdint>

struct VxChunkModel;

// The first texture chunk of the model takes the number (its top two bits
// kept); a model of the data module is walked only inside it, and a list
// that never ends is given up after a bounded walk.
void SetChunkFirstTexture(VxChunkModel* model, uint32_t number);
