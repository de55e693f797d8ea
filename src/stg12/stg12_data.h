// Stage 12's static tables (the 86-row object list) and the names its module
// and objects look their own stage data up by in the data module (through
// FindStageData of src/kernel/stage_data.h). The sample tree and users' trees
// export the data under these names. The stage's music, bank code and motion
// list use the common names of StageModuleData; its effect table the common
// StageTable::SoundEffects; its death zones the name below.
//
// The look-ups here are checked: a record is taken only when it lies whole in
// the data module; each miss is said once for each data module loaded, and
// the object then draws a plain shape in place of its model (or runs without
// the table). A find is kept until another data module is loaded.
//
// The objects' owners add their items to Stg12Data (and their names to the
// name table of stg12_data.cpp, in the same order) one at a time.
#pragma once
#include <cstdint>

#include "port/vx_math.h"
#include "src/stagecommon/stage_rows.h"

struct VxChunkModel;
struct VxMeshModel;
struct VxObject;
struct VxTexlist;

enum class Stg12Data : uint8_t {
    // The module: the sky (a VxObject tree whose models are chunk models) and
    // its texture list; the sea (a VxObject node whose model is the water's
    // chunk model: a vertex chunk of h x h vertices and a strip chunk), its
    // texture list and its offset from the camera's ground point (a
    // VxVector).
    Sky,
    SkyTexlist,
    Sea,
    SeaTexlist,
    SeaOffset,
    // The stage's model arrays: groups of texture lists (each group ended by
    // null, the groups ended by null) that take the textures of the object
    // table's and the background table's archives by name.
    ModelArrays,
    // The names of the textures of the object archive "objtex_stg12" and of
    // the background archive "bgtex12", in the archives' order (each a
    // VxTexlist of named entries): the archives load into them, so the model
    // arrays' lists can take their textures by name.
    ObjectTextureNames,
    BackgroundTextureNames,
    // Items of the objects follow (each owner adds its own below).
    // The yard fixtures (src/stg12/yard_fixtures.h): each lamp's fixture and
    // lamp (nodes over mesh models) and texture list; the shutters' models
    // (nodes over mesh models), texture lists and five-piece tables (a
    // little-endian count word, then CrashPiece rows over chunk models); the
    // wall's node over a chunk model and its texture list; the sign's board
    // and light (nodes over mesh models; the light node's position is where
    // the light sits on the board) and texture list.
    LightFixture,
    LightLamp,
    LightTexlist,
    LightWFixture,
    LightWLamp,
    LightWTexlist,
    Shutter,
    ShutterTexlist,
    ShutterPieces,
    ShutterSmall,
    ShutterSmallTexlist,
    ShutterSmallPieces,
    Wall,
    WallTexlist,
    SignBoard,
    SignLight,
    SignTexlist,
    // The target figures (src/stg12/target_figures.h): each look's tree (a
    // root node and one chain of parts, nodes over mesh models) and texture
    // list, and FIG_ENE's land template (a LandTemplate).
    FigQyTree,
    FigQyTexlist,
    FigEneNear,
    FigEneNearTexlist,
    FigEneFar,
    FigEneFarTexlist,
    FigEneLand,
    FigQy2Tree,
    FigQy2Texlist,
    // The shuttles (src/stagecommon/shuttles.h): the truck's collision object
    // (a node over a land collision model), chassis, cab, wrecked cab and
    // wheel set (nodes over mesh models), lamp (a node over a mesh model: its
    // position is where the lamp sits on the body), texture lists and
    // four-piece table (a little-endian count word, then CrashPiece rows over
    // chunk models); CONTA's and CONTC's collision objects, base and
    // container models, texture lists and twelve-piece tables; CONTB's
    // collision object, model and texture list.
    TruckSolid,
    TruckChassis,
    TruckCab,
    TruckWreckedCab,
    TruckLamp,
    TruckWheels,
    TruckTexlist,
    TruckWreckedTexlist,
    TruckPieces,
    ContASolid,
    ContABase,
    ContABox,
    ContATexlist,
    ContAPieces,
    ContCSolid,
    ContCBase,
    ContCBox,
    ContCTexlist,
    ContCPieces,
    ContBSolid,
    ContBModel,
    ContBTexlist,
    // Stage 15 (src/stg12/stg15.h): its sky (a VxObject tree of chunk models)
    // and texture list; its water (a node over the water's chunk model of
    // 11 x 11 vertices), texture list and offset from the camera's ground
    // point (a VxVector); its model arrays (groups of texture lists; the
    // first group's first fifteen lists go into the module's own group, whose
    // sixteenth entry is the land's list); and the names of the textures of
    // its archives "objtex_stg15p" and "bgtex15".
    Stage15Sky,
    Stage15SkyTexlist,
    Stage15Sea,
    Stage15SeaTexlist,
    Stage15SeaOffset,
    Stage15ModelArrays,
    Stage15ObjectTextureNames,
    Stage15BackgroundTextureNames,
    Count,
};
constexpr int kStg12DataCount = int(Stg12Data::Count);
// The data-module name of an item, e.g. "korvaleStg12Sky".
const char* Stg12DataName(Stg12Data data);
// The stage's death-zone list.
constexpr const char* kStg12DeathZonesName = "korvaleDeathZones0012";

// Checked look-ups by item (null on a miss, said once per data module): a
// node lying in the module (its model not checked), a node whose model is a
// mesh model lying in the module, its mesh model, a node whose model is a
// chunk model lying in the module, and a texture list of at least `least`
// textures.
VxObject* Stg12Node(Stg12Data data);
VxObject* Stg12MeshNode(Stg12Data data);
VxMeshModel* Stg12Mesh(Stg12Data data);
VxObject* Stg12ChunkNode(Stg12Data data);
VxTexlist* Stg12Texlist(Stg12Data data, uint32_t least = 0);
// Any other record of the item lying whole in the module (`bytes` of it), or
// null (said once).
void* Stg12Record(Stg12Data data, uint32_t bytes);
// A counted table of the item: a little-endian count word, then `count`
// records of `rowBytes` each, taken only when the count is at most
// `capacity` and all the counted records lie in the module; the first row
// (null on a miss, said once) and the count.
const void* Stg12CountedTable(Stg12Data data, uint32_t rowBytes, uint32_t capacity, uint32_t* count);
// Records the program supplies in place of the data module's (tests; null:
// the data module's), taken as they are.
extern const void* Stg12DataOverride[kStg12DataCount];
// Says `line` unless it was said since the data module was last loaded.
void Stg12SayOnce(const char* line);
// The shuttles' look-ups over the stage's items (the module hands them to
// ShuttleStageLooks of src/stagecommon/shuttles.h while the stage runs).
struct ShuttleLooks;
const ShuttleLooks* Stg12ShuttleLooks();

// One row of the object list (src/stagecommon/stage_rows.h).
using Stg12RowSpec = StageRowSpec;
constexpr int kStg12ObjectRows = 86;
extern const Stg12RowSpec kStg12Rows[kStg12ObjectRows];
// Rows the sample tree and the tests name.
constexpr uint16_t kStg12RowRing = 0, kStg12RowGoal = 14, kStg12RowFigQy = 63, kStg12RowFigEne = 64, kStg12RowShut = 65,
                   kStg12RowStopper = 66, kStg12RowSignal = 67, kStg12RowRader = 68, kStg12RowShuts = 69,
                   kStg12RowContA = 70, kStg12RowContB = 71, kStg12RowContC = 72, kStg12RowTruck = 73,
                   kStg12RowWall = 74, kStg12RowLight = 75, kStg12RowDummy = 76, kStg12RowSign = 77,
                   kStg12RowRaders = 78, kStg12RowSignl = 79, kStg12RowLightW = 80, kStg12RowFigQy2 = 84,
                   kStg12RowGLightSw = 85;
