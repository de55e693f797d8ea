// Stage 27's background task "BgInit" and what it draws and animates: the
// data module's three land sets ("objLandTable0027_light", "_uv" and
// "_poison") with their texture lists, the lamp table "ligc_stg27" with its
// count "ligcCount_stg27", and the distant scene of the stage data. Every
// record is checked to lie inside the data module when the stage starts; a
// missing or unsound one is empty and said once in the debug output; lamp
// rows running past the data module are cut there, said once.
#pragma once
#include <cstdint>

#include "platform/layout.h"
#include "port/vx_math.h"
#include "src/kernel/task.h"

struct LandTable;
struct VxTexlist;
struct VxObject;

// One lamp row: the node whose model's first vertex chunk takes the pulse,
// and its phase in quarter turns.
struct Stage27LampRecord {
    Ref32<VxObject> node;
    int32_t phase;
};
static_assert(sizeof(Stage27LampRecord) == 8, "ligc rows are 8 bytes");
constexpr uint32_t kStage27LampCapacity = 4096;

struct Stage27BgData {
    LandTable* landLight;
    LandTable* landUv;
    LandTable* landPoison;
    VxTexlist* texLight;
    VxTexlist* texUv;
    VxTexlist* texPoison;
    Stage27LampRecord* lamps;
    int32_t lampCount;
    VxObject* distant;
};
extern Stage27BgData Stage27DataNow;

// Looks every record up afresh (the stage init); forgets them (its free).
void Stage27TakeData();
void Stage27ForgetData();
// The players' marker light state is forgotten (the stage's init and free).
void Stage27ForgetMarkers();

// The distant scene's texture list (its texture from "bgtex27").
VxTexlist* Stage27DistantTexlist();

// "bgtex27": the distant scene's texture, the "_light" and "_uv" textures and
// the thirteen poison textures, in this order.
constexpr int kStage27BackgroundTextures = 16;
constexpr int kStage27PoisonTextures = 13;
extern const char* const kStage27BackgroundTextureNames[kStage27BackgroundTextures];

// The land sets' entries are drawn while their view depth lies between
// -radius and this.
constexpr float kStage27LandSetFar = 2000.0f;

// Writes the colour (ARGB) into every vertex of the model's first vertex
// chunk when it is a coloured-vertex chunk lying in the data module; returns
// the vertices written.
int32_t Stage27SetNodeColour(const VxObject* node, uint32_t argb);
namespace stg27 {
// Light `slot` made a spot light of kind 2 with the cone, attenuation and
// colour, at a view-space point and direction, switched on and uploaded.
void PlaceSpot(int slot, float cone, const float atten[3], const VxVector& at, const VxVector& dir, float r, float g,
               float b);
// A player's headlight in light `slot`: a spot light pointing ahead and
// `drop` down, placed 10 above the player and 8 back along its direction,
// coloured (1, 1, 0.8).
void PlaceHeadlight(const ObjectWork* player, int slot, float cone, float drop);
}  // namespace stg27

// The glow colour of a "_uv" entry at a counter: LerpColor(0xff202020,
// white, 0.5 + 0.5 sin(600 c + the truncated 15 (|x| + |y| + |z|))).
uint32_t Stage27GlowColour(uint16_t counter, float x, float y, float z);
