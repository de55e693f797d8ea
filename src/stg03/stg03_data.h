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

#include "src/stagecommon/stage_rows.h"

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
    // The module's own (src/stg03/stg03.h, stg03_background.h,
    // light_motes.h): the sky (a node over a chunk model, drawn with
    // "bgtex03"), the main water (a node over a chunk model) and the water
    // group (a node whose child and the child's siblings are the pieces,
    // nodes over chunk models), both drawn with "texlist_landtx03_suimen";
    // the motes' texture list (texture 0 drawn); the visibility picture's
    // grid and colour table (a Stg03VisibilityData).
    SkyModel,
    WaterModel,
    WaterGroup,
    MoteTexlist,
    Visibility,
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
    // The plants (src/stg03/jungle_plants.h): each row's model (a node over a
    // mesh model) and texture list; stage 3's 18 rows, then stage 4's 16.
    Plant0Model,
    Plant1Model,
    Plant2Model,
    Plant3Model,
    Plant4Model,
    Plant5Model,
    Plant6Model,
    Plant7Model,
    Plant8Model,
    Plant9Model,
    Plant10Model,
    Plant11Model,
    Plant12Model,
    Plant13Model,
    Plant14Model,
    Plant15Model,
    Plant16Model,
    Plant17Model,
    Plant0Texlist,
    Plant1Texlist,
    Plant2Texlist,
    Plant3Texlist,
    Plant4Texlist,
    Plant5Texlist,
    Plant6Texlist,
    Plant7Texlist,
    Plant8Texlist,
    Plant9Texlist,
    Plant10Texlist,
    Plant11Texlist,
    Plant12Texlist,
    Plant13Texlist,
    Plant14Texlist,
    Plant15Texlist,
    Plant16Texlist,
    Plant17Texlist,
    Stage4Plant0Model,
    Stage4Plant1Model,
    Stage4Plant2Model,
    Stage4Plant3Model,
    Stage4Plant4Model,
    Stage4Plant5Model,
    Stage4Plant6Model,
    Stage4Plant7Model,
    Stage4Plant8Model,
    Stage4Plant9Model,
    Stage4Plant10Model,
    Stage4Plant11Model,
    Stage4Plant12Model,
    Stage4Plant13Model,
    Stage4Plant14Model,
    Stage4Plant15Model,
    Stage4Plant0Texlist,
    Stage4Plant1Texlist,
    Stage4Plant2Texlist,
    Stage4Plant3Texlist,
    Stage4Plant4Texlist,
    Stage4Plant5Texlist,
    Stage4Plant6Texlist,
    Stage4Plant7Texlist,
    Stage4Plant8Texlist,
    Stage4Plant9Texlist,
    Stage4Plant10Texlist,
    Stage4Plant11Texlist,
    Stage4Plant12Texlist,
    Stage4Plant13Texlist,
    Stage4Plant14Texlist,
    Stage4Plant15Texlist,
    // The flying creature of the flock and the dragonfly (src/stg03/flock.h,
    // dragonfly.h): the body (its node's position the body pivot), the two
    // wings (nodes over mesh models, drawn at their positions) and the list.
    CreatureBody,
    CreatureWing0,
    CreatureWing1,
    CreatureTexlist,
    // The signs, the fence and the static props (src/stg03/jungle_props.h):
    // the signs' and fence's nodes over mesh models, "TESTWOOD"'s node over a
    // chunk model and "TEST"'s node tree of chunk models, and their lists.
    SignModel,
    SignTexlist,
    Sign2Model,
    Sign2Texlist,
    FenceModel,
    FenceTexlist,
    TestWoodModel,
    TestWoodTexlist,
    TestTree,
    TestTexlist,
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

// One row of the object list (src/stagecommon/stage_rows.h).
using Stg03RowSpec = StageRowSpec;
constexpr int kStg03ObjectRows = 89;
extern const Stg03RowSpec kStg03Rows[kStg03ObjectRows];
// Rows the sample tree and the tests name.
constexpr uint16_t kStg03RowRing = 0, kStg03RowSpringA = 1, kStg03RowRolTuta = 9, kStg03RowRolTutaT = 13,
                   kStg03RowShoukou = 15, kStg03RowGake = 16, kStg03RowKarami = 17, kStg03RowToboku = 18,
                   kStg03RowBangieTuta = 19, kStg03RowJp = 20, kStg03RowJpFar = 21, kStg03RowJo = 22,
                   kStg03RowJoFar = 23, kStg03RowTestWood = 24, kStg03RowTobokuFar = 26, kStg03RowShoukouK = 27,
                   kStg03RowGoal = 31, kStg03RowPic = 78, kStg03RowBoxShoukou = 80, kStg03RowTest = 88;
