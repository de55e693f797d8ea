// The hero family's effect texture lists and the move effects that draw from
// them: the homing trail, the dash sparks and the two charge spirals.
//
// Each member's loader fills its list once from its effect archive ("V_EFFTEX"
// for the hero and, into a list of its own, the robot double; "KZ_EFFTEX" for
// the rival; "TAMSK_EFFTEX" for the pink sprinter). A small level-0 task
// "ManTex" holds a loaded list: it lives until every task is freed, and its
// destructor gives the textures back, so the next stage's load reads the file
// again.
//
// The effects are level-3 tasks "exec" with their record in the user slot.
// The trail and the afterimages take the member's own list; the sparks and the
// spirals take the list the owner's character id picks (the pink sprinter's
// for id 0, the robot double's otherwise, the rival's for the contracting
// spiral). A list picked by the id that was never loaded gives way to the
// member's own list; with that one unloaded too, nothing is drawn.
#pragma once
#include <cstdint>

#include "platform/layout.h"
#include "port/vx_texlist.h"
#include "src/figure/vantu/vantu_afterimage.h"
#include "src/kernel/task.h"

struct VxChunkModel;
struct VxObject;

// ---- Effect texture lists ----

void LoadVantuEffTex();   // the hero: "V_EFFTEX" into the hero list
void LoadKazrelEffTex();  // the rival: "KZ_EFFTEX" into the rival list
void LoadTamskEffTex();   // the pink sprinter: "TAMSK_EFFTEX" into its list
void LoadRdEffTex();      // the robot double: "V_EFFTEX" into its own list
// The task holding a list; null while the list is not loaded.
Task* VantuEffectHolder(VantuEffectList list);
// List entries by position.
constexpr int32_t kVantuEffBallA = 0;
constexpr int32_t kVantuEffDash01 = 2;  // dash01 to dash23: 2 to 24
constexpr int32_t kVantuEffChargeStrip = 25;
constexpr int32_t kVantuEffChargeHead = 26;
constexpr int32_t kVantuEffFire01 = 27;  // fire_vk01 to fire_vk08: 27 to 34
constexpr int32_t kVantuEffGlow = 35;
constexpr int32_t kVantuEffParticle = 36;
constexpr int32_t kVantuEffRing = 37;
constexpr int32_t kVantuEffFireSum = 38;

// The loaded list an effect of the player draws from: `picked` when it is
// loaded, else the member's own list (by kind and id) when that is loaded;
// null otherwise, and without the player.
VxTexlist* VantuLoadedEffectList(int32_t player, VantuEffectList picked);
// The list the character id picks for the sparks, the spirals and the aura:
// the pink sprinter's for id 0, else the robot double's (the rival's when
// `rivalList`).
VantuEffectList VantuListById(int32_t characterId, bool rivalList);

// ---- Homing trail ----

// The trail's record (user slot). The copies are the trail's own: its node,
// the model header and the vertex chunks it bends.
struct VantuTrailRecord {
    uint8_t state;  // 0 live, 2 finished
    int8_t owner;   // player number
    int16_t age;
    float start[3];       // where the move started
    VxObject* tree;       // the copied node
    VxTexlist texture;    // one entry of the member's list, count 1
    float scale;          // the length factor
    VxChunkModel* model;  // the copied model header
    int32_t* vertices;    // the copied vertex chunks
    const VxChunkModel* source;
};
KORVALE_ASSERT_LAYOUT32(sizeof(VantuTrailRecord) == 44, "trail record: eleven words");
constexpr uint8_t kVantuTrailFinished = 2;

// A trail for the player's current move; null without the player, its
// stretched-ball model or memory.
Task* CreateHomingTrail(int32_t player);
// The move the trail belongs to goes on: the roll (action 4) or the
// light-speed attack (action 60).
bool VantuTrailMoveGoesOn(const ObjectWork* object);
// The list entry the trail shows at an age (-1: none).
int32_t VantuTrailEntry(bool finished, int32_t age);

// ---- Dash sparks ----

struct VantuSparkRecord {
    int16_t frame;
    int8_t owner;
    uint8_t pad;
    float position[3];
    float velocity[3];
    float scale;
};
KORVALE_ASSERT_LAYOUT32(sizeof(VantuSparkRecord) == 32, "spark record: eight words");

Task* CreateDashSpark(int32_t player);

// ---- Charge spirals ----

constexpr int32_t kVantuStripVertices = 32;
struct VantuStripVertex {
    float x, y, z;
    float u, v;
    uint32_t argb;
};
static_assert(sizeof(VantuStripVertex) == 24, "strip vertex: six words");
struct VantuStripRecord {
    int8_t owner;
    uint8_t expanding;  // 0 the contracting kind, 1 the expanding kind
    int16_t count;      // vertices made (2 to 32)
    int32_t tilt;       // a
    int32_t spin;       // b
    int32_t spinStep;
    float radius;  // R
    float head[3];
    VantuStripVertex vertices[kVantuStripVertices];
};
KORVALE_ASSERT_LAYOUT32(sizeof(VantuStripRecord) == 32 + 24 * kVantuStripVertices, "strip record");

// The contracting spiral (with its attack sphere) and the expanding one; null
// without the player's records or memory.
Task* CreateChargeSpiral(int32_t player);
Task* CreateExpandingSpiral(int32_t player);
