// Animated land rows: a table of rows, each naming a land node whose model's
// texture coordinates scroll at two speeds or whose first vertex chunk pulses
// in colour, rewritten every frame. Stage 30 brought the table ("uvcinfo_stg30");
// the space stages animate their land with the same rows.
#pragma once
#include <cstdint>

#include "platform/layout.h"

struct VxObject;
struct KeyAnimation;

// One row of "uvcinfo_stg30" (20 bytes): mode 0 scrolls the node's model's
// texture coordinates from the source record, any other mode pulses the
// vertex colours of its first vertex chunk.
struct UvcInfoRecord {
    uint32_t mode;
    Ref32<VxObject> node;
    Ref32<const KeyAnimation> source;
    int16_t vSpeed;
    uint16_t pad0;
    int16_t uSpeed;
    uint16_t pad1;
};
static_assert(sizeof(UvcInfoRecord) == 20, "UvcInfoRecord is 20 bytes");
// One row of "uvcinfo_stg40" (16 bytes): the 20-byte row without its mode
// word; a row without a source pulses the vertex colours, any other scrolls.
struct UvcInfoRecord16 {
    Ref32<VxObject> node;
    Ref32<const KeyAnimation> source;
    int16_t vSpeed;
    uint16_t pad0;
    int16_t uSpeed;
    uint16_t pad1;
};
static_assert(sizeof(UvcInfoRecord16) == 16, "UvcInfoRecord16 is 16 bytes");
// The most rows the table is taken with.
constexpr int32_t kStage30UvcCapacity = 4096;

// The scroll offset of a speed at stage frame f: with a = (35 f) mod 65536,
// the 16-bit product speed x a, then mod 512 (sign of the product kept).
int32_t Stage30UvOffset(int16_t speed, uint32_t frame);
// The frame's rewrite of rows that were checked when they were taken: mode 0
// rows scroll their model's texture coordinates, other rows write the pulse
// colour into every vertex of their model's first vertex chunk. Rows without
// a node are skipped.
void Stage30AnimateRows(const UvcInfoRecord* rows, int32_t count, uint32_t frame);
// Writes a colour (0xAARRGGBB) into every vertex of the model's first vertex
// chunk, as a pulse row does (rows of other stages' speed laws).
struct VxChunkModel;
void SetUvcRowColour(VxChunkModel* model, uint32_t argb);
// The pulse colour at stage frame f: LerpColor(0xFF101010, 0xFFFFFFFF,
// 0.5 + 0.5 sin(512 f)).
uint32_t Stage30PulseColour(uint32_t frame);
