// The names stage 4's module and its own objects (the torch, the waterfall,
// the stone gate, the rain...) look their stage data up by in the data module
// (through FindStageData of src/kernel/stage_data.h). The sample tree and
// users' trees export the data under these names. Stage 4 takes stage 3's
// vines, trees and platforms with their items of src/stg03/stg03_data.h.
//
// The look-ups are checked as stage 3's: a record is taken only when it lies
// whole in the data module; each miss is said once for each data module
// loaded, and the object then draws a plain built-in shape in place of its
// model or leaves the piece out. A find is kept until another data module is
// loaded.
//
// The objects' owners add their items at the end of Stg04Data (and their
// names at the end of the name table of stg04_data.cpp, in the same order).
#pragma once
#include <cstdint>

struct VxMeshModel;
struct VxObject;
struct VxTexlist;

enum class Stg04Data : uint8_t {
    // The torch "TAIMATU" (src/stg03/stg04_fixtures.h): its object tree (nodes
    // over mesh models, drawn whole), the tree's texture list, the flame's
    // sixteen-texture list (one texture a frame) and the light template its
    // flame lights the players near it with (a StageLight record).
    TorchTree,
    TorchTexlist,
    FlameTexlist,
    TorchLight,
    // The waterfall "TAKI" (src/stg03/stg04_fixtures.h): the scrolling water
    // and the fixed piece (nodes over mesh models) and their texture list.
    WaterfallWater,
    WaterfallFixed,
    WaterfallTexlist,
    // The stone gate "SLGATE": its collision object (a node over a land
    // collision model, whose bounds give the near test), its draw model (a
    // node over a mesh model) and its texture list.
    GateSolid,
    GateModel,
    GateTexlist,
    // The module (src/stg03/stg04.h): the object texture table's model arrays
    // (groups of texture lists, each group ended by null, the groups ended by
    // null), the names of "objtex_stg04"'s textures in the archive's order (a
    // VxTexlist of named entries), and the background table's model arrays
    // (the sky's models); the sky's dome and cloud layer (nodes over chunk
    // models), the mist (a node tree over chunk models), the mist's ten
    // textures (a texture list, one texture every two frames) and the sky's
    // texture list (missing: the "bgtex04" archive's list); the rain's
    // streak (a texture list, texture 0 drawn).
    ModelArrays,
    ObjectTextureNames,
    SkyModelArrays,
    SkyDome,
    SkyCloud,
    MistTree,
    MistTexlist,
    SkyTexlist,
    RainTexlist,
    Count,
};
constexpr int kStg04DataCount = int(Stg04Data::Count);
// The data-module name of an item, e.g. "korvaleStg04TorchTree".
const char* Stg04DataName(Stg04Data data);

// Checked look-ups by item (null on a miss, said once per data module): a
// node lying in the module (its model not checked), a node whose model is a
// mesh model lying in the module, its mesh model, and a texture list of at
// least `least` textures.
VxObject* Stg04Node(Stg04Data data);
VxObject* Stg04MeshNode(Stg04Data data);
// A node whose model is a chunk model lying in the module.
VxObject* Stg04ChunkNode(Stg04Data data);
VxMeshModel* Stg04Mesh(Stg04Data data);
VxTexlist* Stg04Texlist(Stg04Data data, uint32_t least = 0);
// Any other record of the item lying whole in the module (`bytes` of it), or
// null (said once).
void* Stg04Record(Stg04Data data, uint32_t bytes);
// Records the program supplies in place of the data module's (tests; null:
// the data module's), taken as they are.
extern const void* Stg04DataOverride[kStg04DataCount];
// Says `line` unless it was said since the data module was last loaded.
void Stg04SayOnce(const char* line);
