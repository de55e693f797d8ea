#include "src/stg43/stg43_data.h"

#include <iterator>

#include "port/vx_mesh.h"
#include "port/vx_object.h"
#include "src/kernel/stage_data.h"

namespace {

// The items' names after the stage's prefix, in the order of Stg43Data.
constexpr const char* kStg43ItemNames[] = {
    // The modules (skies, planets) and the path carts with the final jump.
    "SkyPlanetA",
    "SkyPlanetB",
    "SkyHazeDome",
    "SkyStarField",
    "SkyListPlanetA",
    "SkyListPlanetB",
    "SkyListHazeDome",
    "SkyListStarField",
    "CartTemplate",
    "CartBar",
    "CartLamp",
    "CartList",
    // The drill chaser, targets, gates, signs, laser turrets and meteors.
    "DrillBody",
    "DrillHead",
    "DrillBlade",
    "DrillBladeNodes",
    "DrillShape",
    "DrillList",
    "VulcanTemplate",
    "VulcanBody",
    "VulcanList",
    "VulcanPieces",
    "LockOnSmall",
    "LockOnTwin",
    "LockOnCore",
    "LockOnList",
    "LockOnShape",
    "LockOnDebris",
    "StageTemplate",
    "StageBody",
    "StageExtra",
    "StageLandTemplate",
    "StageList",
    "GateTemplate",
    "GateFrame",
    "GateField",
    "GateListA",
    "GateListB",
    "SignEnd",
    "SignEndList",
    "IndicatorA",
    "IndicatorB",
    "IndicatorList",
    "ArrowA",
    "ArrowB",
    "ArrowList",
    "TurretBase",
    "TurretHead",
    "TurretWreck",
    "TurretList",
    "TurretShape",
    "TurretPieces",
    "TurretFragment",
    "Meteor",
    "MeteorSmall",
    "MeteorLarge",
    "MeteorList",
    "MeteorPieceA",
    "MeteorPieceB",
    "MeteorPieceC",
};
static_assert(std::size(kStg43ItemNames) == kStg43DataCount, "every item has its name");

}  // namespace

const void* Stg43DataOverride[kStg43DataCount] = {};
const void* Stg53DataOverride[kStg43DataCount] = {};

StageItemFinds<Stg43Data>& Stg43Finds() {
    static StageItemFinds<Stg43Data> finds("korvaleStg43", "stage 43", kStg43ItemNames, kStg43DataCount,
                                           Stg43DataOverride);
    return finds;
}

StageItemFinds<Stg43Data>& Stg53Finds() {
    static StageItemFinds<Stg43Data> finds("korvaleStg53", "stage 53", kStg43ItemNames, kStg43DataCount,
                                           Stg53DataOverride);
    return finds;
}

const VxObject* Stg43LinkedNode(StageItemFinds<Stg43Data>& finds, Stg43Data item, const VxObject* linked) {
    if (linked == nullptr || finds.Overridden(item) != nullptr) return linked;
    if (!InsideDataModule(linked, sizeof *linked)) return nullptr;
    if (linked->model != nullptr && !InsideDataModule(linked->model, sizeof(VxMeshModel))) return nullptr;
    return linked;
}

bool Stg43MeshTreeFits(const VxObject* node, int depth) {
    for (int guard = 0; node != nullptr && guard < 1024; ++guard, node = node->sibling) {
        if (depth > 32 || !InsideDataModule(node, sizeof *node)) return false;
        if (node->model != nullptr && !InsideDataModule(node->model, sizeof(VxMeshModel))) return false;
        if (node->child != nullptr && !Stg43MeshTreeFits(node->child, depth + 1)) return false;
    }
    return node == nullptr;
}
