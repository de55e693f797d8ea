#include "src/stg03/stg04_data.h"

#include "port/vx_object.h"
#include "src/stagecommon/stage_data_finds.h"

namespace {

// The items' names after "korvaleStg04", in the order of Stg04Data.
constexpr const char* kStg04ItemNames[] = {
    // The torch.
    "TorchTree",
    "TorchTexlist",
    "FlameTexlist",
    "TorchLight",
    // The waterfall.
    "WaterfallWater",
    "WaterfallFixed",
    "WaterfallTexlist",
    // The stone gate.
    "GateSolid",
    "GateModel",
    "GateTexlist",
    // The module: its model arrays and texture names, the sky, the mist and
    // the rain.
    "ModelArrays",
    "ObjectTextureNames",
    "SkyModelArrays",
    "SkyDome",
    "SkyCloud",
    "MistTree",
    "MistTexlist",
    "SkyTexlist",
    "RainTexlist",
};
// One name per item: an item added to Stg04Data needs its name here.
static_assert(sizeof(kStg04ItemNames) / sizeof(kStg04ItemNames[0]) == kStg04DataCount);

}  // namespace

const void* Stg04DataOverride[kStg04DataCount] = {};

namespace {

StageDataFinds& Stg04Finds() {
    static StageDataFinds finds("korvaleStg04", "stage 4", kStg04ItemNames, kStg04DataCount, Stg04DataOverride);
    return finds;
}

}  // namespace

void Stg04SayOnce(const char* line) { StageDataSayOnce(line); }

const char* Stg04DataName(Stg04Data data) { return Stg04Finds().Name(int(data)); }
VxObject* Stg04Node(Stg04Data data) { return Stg04Finds().Node(int(data)); }
VxObject* Stg04MeshNode(Stg04Data data) { return Stg04Finds().MeshNode(int(data)); }
VxObject* Stg04ChunkNode(Stg04Data data) { return Stg04Finds().ChunkNode(int(data)); }

VxMeshModel* Stg04Mesh(Stg04Data data) {
    VxObject* node = Stg04MeshNode(data);
    return node != nullptr ? node->meshModel() : nullptr;
}

VxTexlist* Stg04Texlist(Stg04Data data, uint32_t least) { return Stg04Finds().Texlist(int(data), least); }
void* Stg04Record(Stg04Data data, uint32_t bytes) { return Stg04Finds().Record(int(data), bytes); }
