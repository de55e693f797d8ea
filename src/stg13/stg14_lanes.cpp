// Stage 14's shaking lanes: see stg14_lanes.h.
#include "src/stg13/stg14_lanes.h"

#include <cstddef>

#include "port/vx_object.h"
#include "src/kernel/stage_data.h"
#include "src/land/land.h"
#include "src/stg13/stg14_data.h"

namespace {

// The stage item of each lane item, in the order of ShakeLaneItem.
constexpr Stg14Data kStg14LaneItems[] = {
    Stg14Data::Lane,
    Stg14Data::Lane,
    Stg14Data::LaneIntact,
    Stg14Data::LaneIntactChunk,
    Stg14Data::LaneIntactTexlist,
    Stg14Data::LaneCracked,
    Stg14Data::LaneCrackedChunk,
    Stg14Data::LaneCrackedTexlist,
    Stg14Data::LaneCrackTree,
};
static_assert(sizeof(kStg14LaneItems) / sizeof(kStg14LaneItems[0]) == kShakeLaneItemCount,
              "every lane item has its stage item");

Stg14Data Stg14LaneItem(ShakeLaneItem item) {
    return int(item) < kShakeLaneItemCount ? kStg14LaneItems[int(item)] : Stg14Data::Count;
}

// A template (a node whose tree and land collision model lie in the data
// module, or the test's own record) or the crack tree (a node whose tree lies
// in the module).
const VxObject* Stg14LaneNode(ShakeLaneItem item) {
    const Stg14Data data = Stg14LaneItem(item);
    if (data == Stg14Data::Count) return nullptr;
    VxObject* node = Stg14Finds().Node(data);
    if (node == nullptr) return nullptr;
    const bool solid = item == ShakeLaneItem::Template || item == ShakeLaneItem::RockingTemplate;
    if (solid && node->model == nullptr) return nullptr;
    if (Stg14Finds().Overridden(data) != nullptr) return node;
    size_t size = 0;
    const uint8_t* base = DataModuleImage(&size);
    if (LandCheckNodeTree(node, base, size, solid) == 0) {
        Stg14Finds().SayMissing(data, solid ? " is not a collision object: the lane is not solid\n"
                                            : " does not lie in the data module: no crack puffs\n");
        return nullptr;
    }
    return node;
}
VxMeshModel* Stg14LaneMesh(ShakeLaneItem item) {
    const Stg14Data data = Stg14LaneItem(item);
    return data != Stg14Data::Count ? Stg14Finds().Mesh(data) : nullptr;
}
VxChunkModel* Stg14LaneChunk(ShakeLaneItem item) {
    const Stg14Data data = Stg14LaneItem(item);
    if (data == Stg14Data::Count) return nullptr;
    VxObject* node = Stg14Finds().ChunkNode(data);
    return node != nullptr ? node->chunkModel() : nullptr;
}
VxTexlist* Stg14LaneTexlist(ShakeLaneItem item) {
    const Stg14Data data = Stg14LaneItem(item);
    return data != Stg14Data::Count ? Stg14Finds().Texlist(data) : nullptr;
}

const ShakeLaneLooks kStg14LaneLooks = {&kShakeLaneRules14, &Stg14LaneNode, &Stg14LaneMesh, &Stg14LaneChunk,
                                        &Stg14LaneTexlist};

}  // namespace

const ShakeLaneLooks* Stg14ShakeLaneLooks() { return &kStg14LaneLooks; }
