// Stage 16's names of its own stage data.
// It looks its own stage data up in the data module by these names (through
// FindStageData of src/kernel/stage_data.h) under the prefix "korvaleStg16";
// the sample tree and users' trees export the data under them. The stage's
// music, bank code and motion list use the common names of StageModuleData;
// its effect table the common StageTable::SoundEffects.
//
// The look-ups are checked (src/stagecommon/stage_data_finds.h): a record is
// taken only when it lies whole in the data module; each miss is said once
// for each data module loaded, and the object then draws a plain shape in
// place of its model (or runs without the table).
#pragma once
#include <cstdint>

#include "src/stagecommon/stage_data_finds.h"

// Each owner adds its items at the end of its own group, and their names at
// the same place of the name table in stg16_data.cpp.
enum class Stg16Data : uint16_t {
    // The module: the sky, the two vortices of the wind column, the glow, the death zone.
    Sky,
    // The sky's texture list; the two vortices (nodes over chunk models),
    // their key animations (KeyAnimation), motions (VxMotion) and shape
    // motions (VxShapeMotion), lower then upper; the glow (a node over a chunk
    // model) and its texture list.
    SkyTexlist,
    LowerVortex,
    LowerVortexKeys,
    LowerVortexMotion,
    LowerVortexShape,
    UpperVortex,
    UpperVortexKeys,
    UpperVortexMotion,
    UpperVortexShape,
    Glow,
    GlowTexlist,
    // The wind columns and their flying rocks.
    // The flying rock (a node over a chunk model) and the fragments of size
    // classes 1 to 5 (nodes over chunk models).
    FlyingRockModel,
    FlyingFragment1,
    FlyingFragment2,
    FlyingFragment3,
    FlyingFragment4,
    FlyingFragment5,
    // The stone heads and their grooves; the warps.
    // The groove, the head (nodes over chunk models), the head's solid (a
    // node over a land collision model), the head's two collision shapes (a
    // CollisionShape each); the warp's two looks (nodes over chunk models)
    // and its cube (a CollisionShape).
    GrooveModel,
    HeadModel,
    HeadSolid,
    HeadShape0,
    HeadShape1,
    WarpModel0,
    WarpModel1,
    WarpCube,
    // The boxes and the floating rocks.
    // The box whole and broken (nodes over chunk models), its solid (a node
    // over a land collision model), its body (a CollisionShape) and its piece
    // table (a count word, then CrashPiece rows); the rock (a node over a
    // chunk model), its body (a CollisionShape), its piece table (a count
    // word, then RockPieceRow rows of box_rock.h) and its break volume (one
    // little-endian word).
    BoxModel,
    BoxBroken,
    BoxSolid,
    BoxShape,
    BoxPieces,
    RockModel,
    RockShape,
    RockPieces,
    RockVolume,
    // The scenery: fans, bones, flags, boards, poles and lens flares.
    // The fans' frames and blades of the two looks, the bone and its three
    // bodies (three CollisionShape records), the boards' three models, the
    // solid board's two models and its solid, the pole and its solid (nodes
    // over chunk models; the solids over land collision models); the flags'
    // animations: FLAG's and FLAGLOW's tables of 48 node references (two
    // animations of 24 frames, one after the other).
    FanFrame0,
    FanBlades0,
    FanFrame1,
    FanBlades1,
    Bone,
    BoneShapes,
    Board0,
    Board1,
    Board2,
    SolidBoard0,
    SolidBoard1,
    SolidBoardSolid,
    Pole,
    PoleSolid,
    FlagFrames,
    FlagLowFrames,
    Count,
};
constexpr int kStg16DataCount = int(Stg16Data::Count);

// The stage's finds (Name, Node, MeshNode, ChunkNode, Mesh, Texlist, Record,
// CountedTable by item).
StageItemFinds<Stg16Data>& Stg16Finds();
// Records the program supplies in place of the data module's (tests; null:
// the data module's), taken as they are.
extern const void* Stg16DataOverride[kStg16DataCount];
