// Stage 24's background task "BgExec" and what it draws: the data module's
// two land sets ("objLandTable0024_uv" and "objLandTable0024_Poison") with
// their texture lists, the land UV key animations ("uvcd_stg24" and its
// count) and the two sky parts of the stage data. Every record is checked to
// lie inside the data module when the stage starts; a missing or unsound one
// is empty (nothing of it is drawn or evaluated) and said once in the debug
// output.
#pragma once
#include <cstdint>

#include "platform/layout.h"
#include "port/vx_math.h"
#include "src/kernel/task.h"

struct LandTable;
struct VxTexlist;
struct VxObject;

// One land UV animation record: the node whose model is animated, the key
// animation, and a word the stage does not use.
struct Stage24UvRecord {
    Ref32<VxObject> node;
    Ref32<const void> animation;
    int32_t unused;
};
static_assert(sizeof(Stage24UvRecord) == 12, "uvcd records are 12 bytes");
constexpr uint32_t kStage24UvRecordCapacity = 1024;

struct Stage24Data {
    LandTable* landUv;
    LandTable* landPoison;
    VxTexlist* texUv;
    VxTexlist* texPoison;
    Stage24UvRecord* uvRecords;
    int32_t uvCount;
    VxObject* skyA;
    VxObject* skyB;
};
extern Stage24Data Stage24DataNow;

// Looks every record up afresh (the stage init); forgets them (its free).
void Stage24TakeData();
void Stage24ForgetData();

namespace stg24 {
void BgExec(Task* task);
}  // namespace stg24
void Stage24BgDisplay(Task* task);
void Stage24PoisonLandDisplay(Task* task);
void Stage24BgDestroy(Task* task);
extern Task* Stage24BgTask;
// The land sets' model draws since the count was last cleared.
extern uint32_t Stage24LandSetDraws;
// The sky's texture list (its textures from "bgtex24").
VxTexlist* Stage24SkyTexlist();

// "bgtex24": the two sky textures, the five "_uv" and the thirteen poison
// textures.
constexpr int kStage24BackgroundTextures = 20;
constexpr int kStage24UvTextures = 5, kStage24PoisonTextures = 13;
// Their names in the archive's order; the sky's lists and the data module's
// land lists take their textures by these.
extern const char* const kStage24BackgroundTextureNames[kStage24BackgroundTextures];

// The texture entry of the "_uv" set at a stage frame: h = (frame / 2) mod 9,
// h for h < 5, else 9 - h.
int32_t Stage24UvTexture(uint32_t frame);
// The poison set's: (frame / 2) mod 13.
int32_t Stage24PoisonTexture(uint32_t frame);

// The sky is not drawn while the camera lies within this x-z distance of the
// point (the reactor hall).
constexpr float kStage24NoSkyX = -11.0f, kStage24NoSkyZ = -9150.0f, kStage24NoSkyRadius = 180.0f;
// The land sets' entries are drawn while their view depth lies between
// -radius and this.
constexpr float kStage24LandSetFar = 2000.0f;
