// The stage data of the desert props and set pieces (desert_props.h,
// desert_set_pieces.h), looked up in the data module under each stage's
// names: the prefix "korvaleStg" with the stage's two digits and "Props"
// (the sands' 21, the compound's 23; stage 48 uses the compound's), then
// the item's name. An item a stage does not place is simply never looked up.
//
// Models are nodes of chunk models (KOTEIDAI's heights: nodes of mesh
// models); the staff's breaking looks and the derrick arm are trees with
// their motions (the arm also with its shape motion). Piece tables are
// counted tables of CrashPiece rows; flag frames counted tables of
// FlagFrameRow (one model and one texture list a frame).
//
// The look-ups are checked (src/stagecommon/stage_data_finds.h); each miss
// is said once for each data module loaded, and the object then draws a
// plain shape in place of the model (or breaks without pieces, stands
// without its solid body).
#pragma once
#include <cstdint>

#include "port/vx_chunk.h"
#include "port/vx_texlist.h"
#include "src/object/crash3d.h"
#include "src/stagecommon/desert_props.h"
#include "src/stagecommon/stage_data_finds.h"

struct VxMotion;
struct VxObject;

namespace desertprops {

enum class DesertData : uint16_t {
    // Breakable props.
    TsuboModel0,  // + variant (the compound has two)
    TsuboModel1,
    TsuboTexlist,
    TsuboPieces0,  // + variant
    TsuboPieces1,
    HakoModel,
    HakoBrokenModel,
    HakoTexlist,
    HakoPieces,
    BlockModel0,  // + state 0-2
    BlockModel1,
    BlockModel2,
    BlockTexlist,
    BlockPieces0,  // the first table (cracked to broken), then the second (broken to gone)
    BlockPieces1,
    WallModel00,  // + 3 x variant + state 0-2
    WallModel01,
    WallModel02,
    WallModel10,
    WallModel11,
    WallModel12,
    WallLayer01,  // + 2 x variant + state - 1: the second layer of states 1 and 2
    WallLayer02,
    WallLayer11,
    WallLayer12,
    WallTexlist,
    WallLand,     // the land template
    WallPieces0,  // + variant
    WallPieces1,
    StaffMast0,  // + variant
    StaffMast1,
    StaffBreak0,  // + variant: the breaking look (a tree)
    StaffBreak1,
    StaffMotion0,  // + variant: its breaking motion
    StaffMotion1,
    StaffTexlist,
    StaffPieces0,  // + variant: three pieces
    StaffPieces1,
    // Set pieces.
    FenceModel0,  // + variant
    FenceModel1,
    FenceTexlist0,  // + variant
    FenceTexlist1,
    CornerModel,
    SetPieceTexlist,  // the corner's, stand's, columns', gate's, grave's, mat's
    HatadaiModel,
    Pillar2Model,
    Pillar3Model,
    Pillar4Model,
    Pillar4Land,
    GraveModel,
    ColumnModel,
    KoteidaiMesh0,  // + height 0-4 (10, 60, 110, 160, 210)
    KoteidaiMesh1,
    KoteidaiMesh2,
    KoteidaiMesh3,
    KoteidaiMesh4,
    KoteidaiTexlist,
    MatModel,
    WeedModel0,  // + variant
    WeedModel1,
    WeedTexlist0,  // + variant
    WeedTexlist1,
    FlagFrames0,     // 90 frames
    FlagFrames1,     // the compound's half-speed flag: 74 frames
    WallFlagFrames,  // 90 frames
    FlagPole,
    FlagPoleTexlist,
    FlagBracket0,  // + variant
    FlagBracket1,
    FlagBracketTexlist,
    OilArm,  // a tree
    OilMotion,
    OilShape,
    OilTexlist,
    Count,
};
constexpr int kDesertDataCount = int(DesertData::Count);
constexpr DesertData DesertDataAt(DesertData first, int32_t offset) { return DesertData(int32_t(first) + offset); }

// One frame of a flag's cloth.
struct FlagFrameRow {
    Ref32<VxTexlist> texlist;
    Ref32<VxChunkModel> model;
};
KORVALE_ASSERT_LAYOUT32(sizeof(FlagFrameRow) == 8, "FlagFrameRow is 8 bytes");

// The most rows a piece table or a flag's frame table may have.
constexpr uint32_t kDesertPieceCapacity = 64;
constexpr uint32_t kDesertFlagFrameCapacity = 128;

// The stage's finds.
StageItemFinds<DesertData>& DesertFinds(DesertStage stage);
// Records the program supplies in place of the data module's (tests; null:
// the data module's), taken as they are, by stage.
extern const void* DesertSandsOverride[kDesertDataCount];
extern const void* DesertCompoundOverride[kDesertDataCount];

// The first `count` rows of a piece table, each piece's model (and texture
// list) lying in the data module; null (said once) otherwise.
const CrashPiece* DesertPieces(DesertStage stage, DesertData item, int32_t count);
// The first `count` frames of a flag's table, each model and texture list
// lying in the data module; null (said once) otherwise.
const FlagFrameRow* DesertFlagFrames(DesertStage stage, DesertData item, uint32_t count);
// A land template, or null (said once).
const VxObject* DesertLandTemplate(DesertStage stage, DesertData item);
// A tree (every node, model and texture list reachable lies in the data
// module), or null (said once).
VxObject* DesertTree(DesertStage stage, DesertData item);
// A motion of that tree (its keys in the data module, a frame count of at
// least 1), or null (said once).
const VxMotion* DesertMotion(DesertStage stage, DesertData item, VxObject* tree);

}  // namespace desertprops
