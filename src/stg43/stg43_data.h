// Stage 43's names of its own stage data, shared with its two-player form,
// stage 53. Both stages run the same kinds over the same items, each looking
// them up in the data module under its own prefix ("korvaleStg43",
// "korvaleStg53") through its finds below; the sample tree and users' trees
// export the data under them. The stages' music, bank code, motion list,
// paths and death zones use the common names of StageModuleData and
// StagePathNames.
//
// The look-ups are checked (src/stagecommon/stage_data_finds.h): a record is
// taken only when it lies whole in the data module; each miss is said once
// for each data module loaded, and the object then draws a plain shape in
// place of its model (or runs without the table).
#pragma once
#include <cstdint>

#include "src/stagecommon/stage_data_finds.h"

// Each owner adds its items at the end of its own group, and their names at
// the same place of the name table in stg43_data.cpp.
enum class Stg43Data : uint16_t {
    // The modules (skies, planets) and the path carts with the final jump.
    SkyPlanetA,
    SkyPlanetB,
    SkyHazeDome,
    SkyStarField,
    SkyListPlanetA,
    SkyListPlanetB,
    SkyListHazeDome,
    SkyListStarField,
    CartTemplate,
    CartBar,
    CartLamp,
    CartList,
    // The drill chaser, targets, gates, signs, laser turrets and meteors.
    DrillBody,
    DrillHead,
    DrillBlade,
    DrillBladeNodes,
    DrillShape,
    DrillList,
    VulcanTemplate,
    VulcanBody,
    VulcanList,
    VulcanPieces,
    LockOnSmall,
    LockOnTwin,
    LockOnCore,
    LockOnList,
    LockOnShape,
    LockOnDebris,
    StageTemplate,
    StageBody,
    StageExtra,
    StageLandTemplate,
    StageList,
    GateTemplate,
    GateFrame,
    GateField,
    GateListA,
    GateListB,
    SignEnd,
    SignEndList,
    IndicatorA,
    IndicatorB,
    IndicatorList,
    ArrowA,
    ArrowB,
    ArrowList,
    TurretBase,
    TurretHead,
    TurretWreck,
    TurretList,
    TurretShape,
    TurretPieces,
    TurretFragment,
    Meteor,
    MeteorSmall,
    MeteorLarge,
    MeteorList,
    MeteorPieceA,
    MeteorPieceB,
    MeteorPieceC,
    Count,
};
constexpr int kStg43DataCount = int(Stg43Data::Count);

// The stages' finds: stage 43's and stage 53's.
StageItemFinds<Stg43Data>& Stg43Finds();
StageItemFinds<Stg43Data>& Stg53Finds();
// Records the program supplies in place of the data module's (tests; null:
// the data module's), taken as they are, one array per stage.
extern const void* Stg43DataOverride[kStg43DataCount];
extern const void* Stg53DataOverride[kStg43DataCount];

// A node reached from an item's find through a child or sibling link: taken
// as it is when the item is a program's record, else only when the node and
// its model lie whole in the data module (null otherwise).
const VxObject* Stg43LinkedNode(StageItemFinds<Stg43Data>& finds, Stg43Data item, const VxObject* linked);
// Whether a mesh object tree (its nodes, their mesh models, children and
// siblings, 32 levels and 1024 siblings at most) lies whole in the data module.
bool Stg43MeshTreeFits(const VxObject* node, int depth = 0);
