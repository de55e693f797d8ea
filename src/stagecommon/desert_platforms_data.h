// The stage data of the platforms and towers of the desert (stage 21) and
// the compound (stage 23; stage 48 is furnished with stage 23's), looked up
// in the data module under each stage's prefix ("korvaleStg21Platform",
// "korvaleStg23Platform") and the item's name: the six platform kinds (land
// template, mesh, texture list) and the ground shade, the turntable (table,
// part, glow and its flame list) and the drum; the tower blocks (body and
// light models of two variants, the base, the 7-piece break table) and the
// column segments (the solid one's land template, mesh and squash motion, the
// breakable one's chunk model, the 6-piece break table).
//
// The look-ups are checked (src/stagecommon/stage_data_finds.h); each miss
// is said once for each data module loaded, and the object then draws a
// plain shape in place of the model (or stands without its solid body).
#pragma once
#include <cstdint>

#include "src/stagecommon/stage_data_finds.h"

struct VxObject;
struct VxMotion;
struct CrashPiece;

namespace desert {

// The two furnishings: stage 21's and stage 23's (stage 48 takes 23's).
enum class DesertStage : uint8_t { Desert = 0, Compound = 1 };
constexpr int kDesertStages = 2;
DesertStage DesertStageOf(int32_t stage);
DesertStage CurrentDesertStage();

constexpr int kPlatformKindItems = 6;
constexpr int kBlockVariants = 2;
constexpr uint32_t kBlockPieceCount = 7;
constexpr uint32_t kSegmentPieceCount = 6;

enum class PlatformData : uint16_t {
    KindLand,                                     // + kind: land templates
    KindMesh = KindLand + kPlatformKindItems,     // + kind: mesh nodes
    KindTexlist = KindMesh + kPlatformKindItems,  // + kind
    ShadeTexlist = KindTexlist + kPlatformKindItems,
    Shade,  // chunk node
    TurntableLand,
    TurntableMesh,
    TurntableTexlist,
    TurntablePartLand,
    Glow,         // chunk node, first texture animated
    GlowTexlist,  // 16 flame textures
    DrumLand,
    DrumMesh,
    DrumTexlist,
    BlockBody,                                // + variant: chunk nodes
    BlockLight = BlockBody + kBlockVariants,  // + variant: chunk nodes (coloured vertices)
    BlockBase = BlockLight + kBlockVariants,  // chunk node
    BlockTexlist,
    BlockPieces,  // counted table of 7 CrashPiece rows
    SegmentLand,
    SegmentMesh,
    SegmentSquash,     // VxMotion of the solid segment's squash
    SegmentBreakable,  // chunk node
    SegmentTexlist,
    SegmentPieces,  // counted table of 6 CrashPiece rows
    Count,
};
constexpr int kPlatformDataCount = int(PlatformData::Count);
constexpr PlatformData PlatformDataOf(PlatformData first, int32_t index) { return PlatformData(int(first) + index); }

// The stage's finds.
StageItemFinds<PlatformData>& PlatformFinds(DesertStage stage);
// Records the program supplies in place of the data module's (tests; null:
// the data module's), taken as they are.
extern const void* PlatformDataOverride[kDesertStages][kPlatformDataCount];
// A land template (a node whose model is a land collision model lying in the
// data module, or an override), or null (said once).
const VxObject* PlatformLandTemplate(DesertStage stage, PlatformData item);
// A break-piece table of `count` rows, or null (said once).
const CrashPiece* PlatformPieces(DesertStage stage, PlatformData item, uint32_t count);
// The squash motion (its node data in the module), or null.
const VxMotion* PlatformMotion(DesertStage stage, PlatformData item);

}  // namespace desert
