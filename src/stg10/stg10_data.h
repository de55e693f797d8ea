// Stage 10's (and stage 57's) names it looks its own stage data up by in the
// data module (through FindStageData of src/kernel/stage_data.h). The sample
// tree and users' trees export the data under these names. The stage's music,
// bank code and motion list use the common names of StageModuleData; its
// effect table the common StageTable::SoundEffects; its death zones the names
// below.
//
// The look-ups here are checked: a record is taken only when it lies whole in
// the data module; each miss is said once for each data module loaded, and
// the object then draws a plain shape in place of its model (or runs without
// the table). A find is kept until another data module is loaded.
#pragma once
#include <cstdint>

#include "src/stagecommon/stage_rows.h"

struct VxChunkModel;
struct VxMeshModel;
struct VxObject;
struct VxTexlist;

enum class Stg10Data : uint8_t {
    // The module: the sky (a VxObject tree whose models are chunk models) and
    // its texture list; the sea (a VxObject node whose model is the water's
    // chunk model: a vertex chunk of h x h vertices and a strip chunk) and its
    // texture list.
    Sky,
    SkyTexlist,
    Sea,
    SeaTexlist,
    // The stage's model arrays: groups of texture lists (each group ended by
    // null, the groups ended by null) that take the textures of the object
    // table's and the background table's archives by name.
    ModelArrays,
    // The names of the textures of the object archive "objtex_stg10" and of
    // the background archive "bgtex10", in the archives' order (each a
    // VxTexlist of named entries).
    ObjectTextureNames,
    BackgroundTextureNames,
    // Stage 57's visibility map colours (its picture's colour table).
    VisibilityColours57,
    // The launch missile: the standing and the flying model (VxObject trees
    // of chunk models), their texture lists, the flying model's key animation
    // and the pad's piece table (a little-endian count word, then CrashPiece
    // rows over mesh models, in world coordinates).
    MissileStanding,
    MissileStandingTexlist,
    MissileFlying,
    MissileFlyingTexlist,
    MissileFlyingAnimation,
    MissilePadPieces,
    // The cloud layer: the band (a node over a chunk model), its texture list
    // and the puffs' texture list of three textures.
    CloudBand,
    CloudBandTexlist,
    CloudPuffTexlist,
    // The walkways: each one's land template (a LandTemplate), display model
    // (a node) and texture list.
    BridgeLongLand,
    BridgeLong,
    BridgeLongTexlist,
    BridgeShortLand,
    BridgeShort,
    BridgeShortTexlist,
    BridgeMiniLand,
    BridgeMini,
    BridgeMiniTexlist,
    BridgeSlopeLand,
    BridgeSlope,
    BridgeSlopeTexlist,
    // The scenery: COVER's model, texture list and land template; DAMMY's,
    // CBRI's, NET's and ISLAND's models and texture lists.
    Cover,
    CoverTexlist,
    CoverLand,
    Dammy,
    DammyTexlist,
    Cbri,
    CbriTexlist,
    Net,
    NetTexlist,
    Island,
    IslandTexlist,
    // The crate: its model, texture list and seven-piece table.
    Crate,
    CrateTexlist,
    CratePieces,
    // The fuel tank (body and lid) and the slider (block and lamp): models,
    // texture lists and land templates.
    Tank,
    TankLid,
    TankTexlist,
    TankLand,
    Slider,
    SliderLamp,
    SliderTexlist,
    SliderLand,
    // The pickable object's model and texture list.
    Pickable,
    PickableTexlist,
    // The board's looks (a little-endian count word, then look records).
    BoardLooks,
    // The gulls: the model tree, its wing-beat motion and its texture list.
    Gull,
    GullMotion,
    GullTexlist,
    // Items of the stage's other objects follow (each owner adds its own
    // below, and its name to stg10_data.cpp's table in the same order).
    // The cloud layer: the band model's texture scroll (a KeyAnimation whose
    // key table names the band's strip vertices and their first keys).
    CloudBandScroll,
    // The modules: the second track's name (a NUL-ended string; the first is
    // the stage's common music name); stage 57's visibility map grid (two
    // VxVectors: the cell size, then the origin); the shuttles of stage 10's
    // docks: the truck's collision object (a node over a land collision
    // model), body, lamp (a node over a mesh model whose position is where
    // the lamp sits on the body), wheel set and texture list, and each dock
    // container's collision object, model and texture list.
    SecondTrack,
    VisibilityGrid57,
    TruckSolid,
    TruckBody,
    TruckLamp,
    TruckWheels,
    TruckTexlist,
    QdContSolid,
    QdContModel,
    QdContTexlist,
    QdCont0Solid,
    QdCont0Model,
    QdCont0Texlist,
    QdContBSolid,
    QdContBModel,
    QdContBTexlist,
    Count,
};
constexpr int kStg10DataCount = int(Stg10Data::Count);
// The data-module name of an item, e.g. "korvaleStg10Sky".
const char* Stg10DataName(Stg10Data data);
// The stages' death-zone lists.
constexpr const char* kStg10DeathZonesName = "korvaleDeathZones0010";
constexpr const char* kStg57DeathZonesName = "korvaleDeathZones0057";

// Checked look-ups by item (null on a miss, said once per data module): a
// node lying in the module (its model not checked), a node whose model is a
// mesh model lying in the module, its mesh model, a node whose model is a
// chunk model lying in the module, and a texture list of at least `least`
// textures.
VxObject* Stg10Node(Stg10Data data);
VxObject* Stg10MeshNode(Stg10Data data);
VxMeshModel* Stg10Mesh(Stg10Data data);
VxObject* Stg10ChunkNode(Stg10Data data);
VxTexlist* Stg10Texlist(Stg10Data data, uint32_t least = 0);
// Any other record of the item lying whole in the module (`bytes` of it), or
// null (said once).
void* Stg10Record(Stg10Data data, uint32_t bytes);
// A counted table of the item: a little-endian count word, then `count`
// records of `rowBytes` each, taken only when the count is at most
// `capacity` and all the counted records lie in the module; the first row
// (null on a miss, said once) and the count.
const void* Stg10CountedTable(Stg10Data data, uint32_t rowBytes, uint32_t capacity, uint32_t* count);
// Records the program supplies in place of the data module's (tests; null:
// the data module's), taken as they are.
extern const void* Stg10DataOverride[kStg10DataCount];
// Says `line` unless it was said since the data module was last loaded.
void Stg10SayOnce(const char* line);

// The stage's two tracks (NUL-ended strings lying in the data module, null
// when missing): the first, under the stage's common music name, and the
// second (SecondTrack), which the missile's end state starts.
const char* Stg10FirstTrack();
const char* Stg10SecondTrack();
// The shuttles' look-ups over the stage's items (the modules of stages 10 and
// 57 hand them to ShuttleStageLooks of src/stagecommon/shuttles.h while the
// stage runs).
struct ShuttleLooks;
const ShuttleLooks* Stg10ShuttleLooks();

// The object lists of stages 10 and 57 (src/stagecommon/stage_rows.h): the
// same 93 rows, stage 57's with shorter ranges and two rows that only keep to
// their range.
constexpr int kStg10ObjectRows = 93;
extern const StageRowSpec kStg10Rows[kStg10ObjectRows];
extern const StageRowSpec kStg57Rows[kStg10ObjectRows];
// Rows the sample tree and the tests name.
constexpr uint16_t kStg10RowRing = 0, kStg10RowGoal = 14, kStg10RowMinimal = 33, kStg10RowModMod = 51,
                   kStg10RowEPath = 58, kStg10RowMissile = 62, kStg10RowQdCont = 63, kStg10RowQdContB = 64,
                   kStg10RowLightSw = 65, kStg10RowBridgeLong = 66, kStg10RowBridgeShort = 67, kStg10RowBridgeMini = 68,
                   kStg10RowBridgeSlope = 69, kStg10RowSlider = 70, kStg10RowCover = 71, kStg10RowRader = 72,
                   kStg10RowSignal = 73, kStg10RowCbri = 74, kStg10RowDammy = 75, kStg10RowBcol = 76,
                   kStg10RowQdCont0 = 77, kStg10RowBoab = 78, kStg10RowStopper = 79, kStg10RowPic = 80,
                   kStg10RowTruck = 81, kStg10RowNet = 82, kStg10RowKamome = 83, kStg10RowQdContF = 84,
                   kStg10RowSignalF = 85, kStg10RowQdCont0F = 86, kStg10RowIsland = 87, kStg10RowTank = 88,
                   kStg10RowLinkLink = 90, kStg10RowBoard = 91, kStg10RowGLightSw = 92;
