// Towers of stacked parts that break part by part, the parts above dropping
// onto what is left below: "DAI" (stages 21 and 23, one to eight blocks on a
// base, two targets a block; both struck break a block to a stump) and
// "HASHIRA" (stage 23, up to 60 segments: solid ones to stand on and
// breakable ones with three targets that blow apart). What is broken is kept
// in the placement's saved byte: two bits per DAI block (blocks 0-3), one
// bit per HASHIRA segment (segments 0-7); the parts past those always come
// back intact.
//
// Stage 34's "BLOCK" object is another object (src/stg34).
#pragma once
#include <cstdint>

#include "port/vx_math.h"
#include "src/kernel/task.h"
#include "src/stagecommon/stage_data_finds.h"

struct VxChunkModel;

namespace desert {

constexpr uint32_t kTowerPartsTag = 0x89abcdefu;
constexpr int32_t kTowerMaxBlocks = 8;
constexpr int32_t kColumnMaxSegments = 60;
constexpr float kBlockBrokenHeight = 15.0f;
constexpr float kSegmentHeight = 50.0f;
constexpr uint32_t kBlockBrokenTint = 0xFFA0A0A0u;
constexpr uint32_t kBlockDamagedTint = 0xFFF0C0C0u;
constexpr uint32_t kBlockHotTint = 0xFFE08080u;

// What a stage's DAI measures.
struct BlockTowerSizes {
    float height;       // H of an intact block
    float targetLow;    // target A's height
    float targetHigh;   // target B's height
    float bodyCentre;   // the intact cylinder's centre and half height
    float smokeHeight;  // the smoke of a damaged block
    float breakHeight;  // the break particle's height
};
// Stage 21's (70 high) and stage 23's (45 high; stage 48 the same).
const BlockTowerSizes& BlockTowerSizesOf(int32_t stage);

// The tower's part array (the tower task's user-work slot): the tag, the
// part count, then one task a part.
struct TowerParts {
    uint32_t tag;
    int32_t count;
    Task* parts[1];
};
// The part array of a tower task (null without one) and part i (null out
// of range or freed).
TowerParts* TowerPartsOf(Task* tower);
Task* TowerPart(Task* tower, int32_t index);

// DAI: block count from scale z ((|scale z| as an integer) & 7, plus 1).
int32_t BlockTowerCount(float scaleZ);
void ObjectBlockTower(Task* task);
void ObjectBlockTowerExec(Task* task);
void ObjectBlockTowerDisplay(Task* task);
void ObjectBlockTowerDestroy(Task* task);
void ObjectBlock(Task* task);
void ObjectBlockExec(Task* task);
void ObjectBlockDisplay(Task* task);
void ObjectBlockTarget(Task* task);
void ObjectBlockTargetExec(Task* task);
// A block's or segment's top: its y plus its height (intact or broken).
float TowerPartTop(Task* part);
// Whether a part is broken (the word after the ObjectWork flags).
bool TowerPartBroken(const Task* part);

// HASHIRA: the kind of segment i of the packed counts (0 breakable, 1 solid,
// -1 past the column), and the count of segments.
int32_t SegmentColumnCount(int32_t packed);
int32_t SegmentKindAt(int32_t packed, int32_t index);
void ObjectSegmentColumn(Task* task);
void ObjectSegmentColumnExec(Task* task);
void ObjectSegment(Task* task);
void ObjectSegmentExec(Task* task);
void ObjectSegmentDisplay(Task* task);

// A breakable segment's three charges: small targets with a blinking lamp and
// a red glow that follow the segment (the pillar) at their offset. A charge
// struck by a player's attack (hit sources 0-1) or touched by an object of
// kind 7 detonates: a bomb blast of radius 100, an explosion of kind 6, effect
// 0x100C, bit (index) set in the pillar's next-action byte; then it fades in
// its material colour (A 0.5 + f, R 1, G f, B f, f = 1 - d / 20 for the
// frames d since) and is freed once d has passed 50. A touch whose partner is
// missing sets nothing off. Its glow (a 30 x 30 pixel additive square at the
// glow point) is not drawn deeper than 400 in view.
//
// Task records: the ObjectWork (position = the pillar's + the offset; Y angle
// the quarter-turn; X angle's low byte the index; the spare byte `character`
// the fade counter, 0 intact); the offset in the user-work slot; an
// EnemyWork. Models: "korvaleStg23Charge" + "Model", "Texlist", "LampModel",
// "LampTexlist", "GlowTexlist"; a missing model draws a plain box.
constexpr float kPillarChargeRadius = 7.0f;
constexpr float kPillarChargeBlastRadius = 100.0f;
constexpr int32_t kPillarChargeExplosionKind = 6;
constexpr int32_t kPillarChargeSound = 0x100C;
constexpr uint8_t kPillarChargeFadeFrames = 50;
constexpr float kPillarChargeGlowDepth = 400.0f;
constexpr float kPillarChargeGlowPixels = 30.0f;
// The glow point in the charge's frame.
constexpr VxVector kPillarChargeGlowPoint = {0.0f, 10.0f, 5.0f};
Task* CreatePillarCharge(const VxVector& offset, Task* pillar, int32_t angleY, int32_t index);
void PillarChargeExec(Task* task);
void PillarChargeDisplay(Task* task);
void PillarChargeGlowDisplay(Task* task);
// The charges' stage data finds (stage 23's prefix; stage 48 reads the same).
enum class PillarChargeData : uint16_t { Model, Texlist, LampModel, LampTexlist, GlowTexlist, Count };
::StageDataFinds& PillarChargeFinds();
extern const void* PillarChargeDataOverride[int(PillarChargeData::Count)];

// The segment's opaque blast: made by the stage (it lives above this
// folder); without one a segment breaks without it.
using SegmentBlastMaker = Task* (*)(const VxVector& point, float startSize, float endSize, int32_t frames);
extern SegmentBlastMaker SegmentBlast;

// Copies a coloured-vertex chunk (two header words, four words a vertex:
// position and ARGB colour) into `out` with every colour multiplied by
// `colour` channel by channel, the end marker after it. The chunk's size
// field plus 4 must be at most 0x300 words and the chunk must end with the
// marker: otherwise nothing is written and 0 is returned (the caller draws
// the chunk untinted). Returns the words written.
constexpr uint32_t kMultipliedChunkWords = 0x300;
uint32_t MultiplyChunkVertexColours(const int32_t* chunk, int32_t* out, uint32_t colour);
// Draws the model with its first chunk multiplied as above (untinted when
// the chunk fails the check).
void DrawChunkModelMultiplied(VxChunkModel* model, uint32_t colour);

}  // namespace desert
