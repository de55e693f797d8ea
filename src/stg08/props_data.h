// The stage data of stage 8's containers, furniture, platforms, gas tanks,
// crates and flying bills: names of our own in the data module and the
// checked look-ups the objects use. Where the data lacks a record the object
// stands in with a plain box (or is not solid, or breaks without pieces); each
// miss is said once in the debug output for each data module loaded.
#pragma once
#include <cstdint>

struct VxObject;
struct VxMeshModel;
struct VxChunkModel;
struct VxTexlist;
struct CrashPiece;

enum class Stg08PropItem : uint8_t {
    // The sliding container: its collision object (a VxObject node over a
    // land collision model), its drawn model (a node over a mesh model of 9
    // meshes) and its texture list (9 textures).
    ContSolid,
    ContModel,
    ContTexlist,
    // The five furniture variants, each a collision object, a drawn model and
    // a texture list (variant 0: 8 textures, variants 1 to 4: 4).
    Dobjf0Solid,
    Dobjf0Model,
    Dobjf0Texlist,
    Dobjf1Solid,
    Dobjf1Model,
    Dobjf1Texlist,
    Dobjf2Solid,
    Dobjf2Model,
    Dobjf2Texlist,
    Dobjf3Solid,
    Dobjf3Model,
    Dobjf3Texlist,
    Dobjf4Solid,
    Dobjf4Model,
    Dobjf4Texlist,
    // The fixed platform: collision object, drawn model (6 meshes), list (6).
    StageSolid,
    StageModel,
    StageTexlist,
    // The gas tank: its body and the wobbling part (nodes over mesh models),
    // their texture list and the six-piece table (a little-endian count word,
    // then CrashPiece rows).
    TankBody,
    TankPart,
    TankTexlist,
    TankPieces,
    // The crate: model, texture list, six-piece table.
    BombeModel,
    BombeTexlist,
    BombePieces,
    // The bill: a node over a chunk model whose first vertex chunk is of type
    // 35 (a colour per vertex), and its texture list.
    BillModel,
    BillTexlist,
};
constexpr int kStg08PropItemCount = int(Stg08PropItem::BillTexlist) + 1;
// The furniture variants' first items: variant v's solid, model and list are
// kStg08DobjfFirst + 3v, + 3v + 1 and + 3v + 2.
constexpr int kStg08DobjfFirst = int(Stg08PropItem::Dobjf0Solid);
// The most pieces a piece table may hold.
constexpr uint32_t kStg08PieceCapacity = 64;

// The data-module name of an item, e.g. "korvaleStg08ContSolid"; null for a
// value outside the items.
const char* Stg08PropDataName(Stg08PropItem item);

// The look-ups: each returns null when the data lacks the record or it does
// not lie whole in the data module; the first miss of each item is said.
// A collision object whose tree and collision model lie in the module.
VxObject* Stg08PropSolid(Stg08PropItem item);
// A node whose model is a mesh model, and that model.
VxObject* Stg08PropMeshNode(Stg08PropItem item);
VxMeshModel* Stg08PropMesh(Stg08PropItem item);
// A node whose model is a chunk model, and that model.
VxChunkModel* Stg08PropChunk(Stg08PropItem item);
// A texture list of at least `least` textures.
VxTexlist* Stg08PropTexlist(Stg08PropItem item, uint32_t least = 0);
// The rows of a piece table, their count in *count (0 and null on a miss).
const CrashPiece* Stg08PropPieces(Stg08PropItem item, int32_t* count);

// Records the program supplies in place of the data module's, item by item
// (tests; null: the data module's), taken as they are: a collision object or
// model item holds a VxObject, a texture list a VxTexlist, a piece table a
// Stg08PieceTable.
struct Stg08PieceTable {
    int32_t count;
    const CrashPiece* rows;
};
extern const void* Stg08PropDataOverride[kStg08PropItemCount];
