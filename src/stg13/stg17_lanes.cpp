// Stage 17's shaking lanes: see stg17_lanes.h.
#include "src/stg13/stg17_lanes.h"

#include <cstddef>

#include "port/vx_object.h"
#include "src/kernel/stage_data.h"
#include "src/land/land.h"
#include "src/stg13/stg17_data.h"

namespace {

// The stage item of each lane item, in the order of ShakeLaneItem.
constexpr Stg17Data kStg17LaneItems[] = {
    Stg17Data::Lane,
    Stg17Data::LaneRocking,
    Stg17Data::LaneIntact,
    Stg17Data::LaneIntactChunk,
    Stg17Data::LaneIntactTexlist,
    Stg17Data::LaneCracked,
    Stg17Data::LaneCrackedChunk,
    Stg17Data::LaneCrackedTexlist,
    Stg17Data::LaneCrackTree,
};
static_assert(sizeof(kStg17LaneItems) / sizeof(kStg17LaneItems[0]) == kShakeLaneItemCount,
              "every lane item has its stage item");

Stg17Data Stg17LaneItem(ShakeLaneItem item) {
    return int(item) < kShakeLaneItemCount ? kStg17LaneItems[int(item)] : Stg17Data::Count;
}

// A template (a node whose tree and land collision model lie in the data
// module, or the test's own record) or the crack tree (a node whose tree lies
// in the module).
const VxObject* Stg17LaneNode(ShakeLaneItem item) {
    const Stg17Data data = Stg17LaneItem(item);
    if (data == Stg17Data::Count) return nullptr;
    VxObject* node = Stg17Finds().Node(data);
    if (node == nullptr) return nullptr;
    const bool solid = item == ShakeLaneItem::Template || item == ShakeLaneItem::RockingTemplate;
    if (solid && node->model == nullptr) return nullptr;
    if (Stg17Finds().Overridden(data) != nullptr) return node;
    size_t size = 0;
    const uint8_t* base = DataModuleImage(&size);
    if (LandCheckNodeTree(node, base, size, solid) == 0) {
        Stg17Finds().SayMissing(data, solid ? " is not a collision object: the lane is not solid\n"
                                            : " does not lie in the data module: no crack puffs\n");
        return nullptr;
    }
    return node;
}
VxMeshModel* Stg17LaneMesh(ShakeLaneItem item) {
    const Stg17Data data = Stg17LaneItem(item);
    return data != Stg17Data::Count ? Stg17Finds().Mesh(data) : nullptr;
}
VxChunkModel* Stg17LaneChunk(ShakeLaneItem item) {
    const Stg17Data data = Stg17LaneItem(item);
    if (data == Stg17Data::Count) return nullptr;
    VxObject* node = Stg17Finds().ChunkNode(data);
    return node != nullptr ? node->chunkModel() : nullptr;
}
VxTexlist* Stg17LaneTexlist(ShakeLaneItem item) {
    const Stg17Data data = Stg17LaneItem(item);
    return data != Stg17Data::Count ? Stg17Finds().Texlist(data) : nullptr;
}

const ShakeLaneLooks kStg17LaneLooks = {&kShakeLaneRules17, &Stg17LaneNode, &Stg17LaneMesh, &Stg17LaneChunk,
                                        &Stg17LaneTexlist};

}  // namespace

const ShakeLaneLooks* Stg17ShakeLaneLooks() { return &kStg17LaneLooks; }
