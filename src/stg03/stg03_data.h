// Stage 3's static tables (the 89-row object list) and the names its module
// and objects (shared with stage 4) look their own stage data up by in the
// data module (through FindStageData of src/kernel/stage_data.h). The sample
// tree and users' trees export the data under these names. The stage's
// music, bank code, motion list and picture name use the common names of
// StageModuleData; its death zones the name below.
//
// The look-ups here are checked: a record is taken only when it lies whole in
// the data module; each miss is said once for each data module loaded, and
// the object then draws a plain built-in shape in place of its model (a box
// in place of a collision template). A find is kept until another data module
// is loaded, so that displays that look their models up every frame pay for
// it once.
//
// The objects' owners add their items to Stg03Data (and their names to the
// name table of stg03_data.cpp, in the same order) one at a time.
#pragma once
#include <cstdint>

#include "src/stagecommon/stage_row_spec.h"

struct VxMeshModel;
struct VxObject;
struct VxTexlist;

enum class Stg03Data : uint8_t {
    // The stage's model arrays: groups of texture lists (each group ended by
    // null, the groups ended by null) that take the object texture table's
    // textures by name; and the names of "objtex_stg03"'s textures in the
    // archive's order (a VxTexlist of named entries the archive loads into).
    ModelArrays,
    ObjectTextureNames,
    // The objects' items follow, one group per object file.
    // The trees, platforms, logs and cliff (src/stg03/jungle_trees.h,
    // jungle_platforms.h, cliff.h). Solids are nodes over land collision
    // models, models nodes over mesh models, cliff trees node trees whose
    // root and root's children are over mesh models. Tree kinds: stage 3's
    // A, B, C; stage 4's C, D, E (D and E take platform solids 0 and 1).
    // Stage 4's own platforms and log carry the prefix Stage4.
    TreeASolid,
    TreeAModel,
    TreeBSolid,
    TreeBModel,
    TreeCSolid,
    TreeCModel,
    TreeABTexlist,
    TreeCTexlist,
    Stage4TreeDModel,
    Stage4TreeEModel,
    Stage4TreeDETexlist,
    Platform0Solid,
    Platform0Model,
    Platform1Solid,
    Platform1Model,
    Platform2Solid,
    Platform2Model,
    PlatformTexlist,
    PlatformBoxTexlist,
    LogSolid,
    LogModel,
    LogTexlist,
    Stage4Platform0Solid,
    Stage4Platform0Model,
    Stage4Platform1Solid,
    Stage4Platform1Model,
    Stage4Platform2Solid,
    Stage4Platform2Model,
    Stage4LogSolid,
    Stage4LogModel,
    Stage4LogTexlist,
    CliffPiece0Solid,
    CliffPiece1Solid,
    CliffPiece2Solid,
    CliffPiece3Solid,
    CliffPiece4Solid,
    CliffPiece5Solid,
    CliffPiece0Tree,
    CliffPiece1Tree,
    CliffPiece2Tree,
    CliffPiece3Tree,
    CliffPiece4Tree,
    CliffPiece5Tree,
    CliffPiece0Texlist,
    CliffPiece1Texlist,
    CliffPiece2Texlist,
    CliffPiece3Texlist,
    CliffPiece4Texlist,
    CliffPiece5Texlist,
    // The vines (src/stg03/bungee_vine.h, vine_geometry.h): the piece hung
    // on every model node of the vine chains (a node over a chunk model; the
    // chains' shapes are built in code) and the vines' one-entry texture list
    // ("miu64_green006"); the fruit "PIC" (a node over a mesh model) and its
    // two-entry texture list. Stage 4 takes the same items.
    VinePiece,
    VineTexlist,
    FruitModel,
    FruitTexlist,
    // Stage 4's swinging vines (src/stg03/swinging_vines.h): each kind's base,
    // vine and end piece (nodes over chunk models) and its texture list.
    YokoTutaBase,
    YokoTutaVine,
    YokoTutaEnd,
    YokoTutaTexlist,
    TateTutaBase,
    TateTutaVine,
    TateTutaEnd,
    TateTutaTexlist,
    Count,
};
constexpr int kStg03DataCount = int(Stg03Data::Count);
// The data-module name of an item, e.g. "korvaleStg03ModelArrays".
const char* Stg03DataName(Stg03Data data);
// The stage's death-zone list.
constexpr const char* kStg03DeathZonesName = "korvaleDeathZones0003";
// The stage's path list.
constexpr const char* kStg03PathsName = "korvalePaths0003";

// Checked look-ups by item (null on a miss, said once per data module): a
// node lying in the module (its model not checked), a node whose model is a
// mesh model lying in the module, its mesh model, and a texture list of at
// least `least` textures.
VxObject* Stg03Node(Stg03Data data);
VxObject* Stg03MeshNode(Stg03Data data);
VxMeshModel* Stg03Mesh(Stg03Data data);
VxTexlist* Stg03Texlist(Stg03Data data, uint32_t least = 0);
// Any other record of the item lying whole in the module (`bytes` of it), or
// null (said once).
void* Stg03Record(Stg03Data data, uint32_t bytes);
// Records the program supplies in place of the data module's (tests; null:
// the data module's), taken as they are.
extern const void* Stg03DataOverride[kStg03DataCount];
// Says `line` unless it was said since the data module was last loaded.
void Stg03SayOnce(const char* line);

// One row of the object list (src/stagecommon/stage_row_spec.h).
using Stg03RowSpec = StageRowSpec;
constexpr int kStg03ObjectRows = 89;
extern const Stg03RowSpec kStg03Rows[kStg03ObjectRows];
// Rows the sample tree and the tests name.
constexpr uint16_t kStg03RowRing = 0, kStg03RowSpringA = 1, kStg03RowRolTuta = 9, kStg03RowRolTutaT = 13,
                   kStg03RowShoukou = 15, kStg03RowGake = 16, kStg03RowKarami = 17, kStg03RowToboku = 18,
                   kStg03RowBangieTuta = 19, kStg03RowJp = 20, kStg03RowJpFar = 21, kStg03RowJo = 22,
                   kStg03RowJoFar = 23, kStg03RowTestWood = 24, kStg03RowTobokuFar = 26, kStg03RowShoukouK = 27,
                   kStg03RowGoal = 31, kStg03RowPic = 78, kStg03RowBoxShoukou = 80, kStg03RowTest = 88;
