// The space stages' names of their own stage data (stage 30 and stage 40).
// Both stages run the same kinds over the same items, each looking them up
// in the data module under its own prefix ("korvaleStg30", "korvaleStg40")
// through its finds below; the sample tree and users' trees export the data
// under them. Stage 30's backdrop keeps its older names (stg30_data.h); the
// stages' music, bank code, motion list, paths and death zones use the
// common names of StageModuleData and StagePathNames.
//
// The look-ups are checked (src/stagecommon/stage_data_finds.h): a record is
// taken only when it lies whole in the data module; each miss is said once
// for each data module loaded, and the object then draws a plain shape in
// place of its model (or runs without the table).
#pragma once
#include <cstdint>

#include "src/stagecommon/stage_data_finds.h"

// Each owner adds its items at the end of its own group, and their names at
// the same place of the name table in space_data.cpp.
enum class SpaceData : uint16_t {
    // Stage 40's module: its backdrop and planets, the wind ring and the
    // tunnel sound.
    BackdropA,
    BackdropB,
    PlanetC,
    PlanetD,
    BackdropListA,
    BackdropListB,
    PlanetListC,
    PlanetListD,
    WindRing,
    WindSwirl,
    WindRingList,
    // Grind rails and the stage rocket.
    RailG,
    RailGList,
    RailGB,
    RailGBList,
    RailR0,
    RailR1,
    RailR2,
    RailR0List,
    RailR1List,
    RailR2List,
    RailGSolid,
    RailGBSolid,
    // Burst debris and meteors.
    Burst0,
    Burst1,
    Burst2,
    Burst3,
    BurstList0,
    BurstList1,
    BurstList2,
    BurstList3,
    Meteor0,
    Meteor1,
    Meteor2,
    Meteor3,
    MeteorList0,
    MeteorList1,
    MeteorList2,
    MeteorList3,
    Streak,
    StreakList,
    // Gravity cylinders.
    CylinderBody0,
    CylinderRing0,
    CylinderRotor0,
    CylinderTexlist0,
    CylinderBody1,
    CylinderRing1,
    CylinderRotor1,
    CylinderTexlist1,
    CylinderBodyLand,
    CylinderParts,
    CylinderPartsTexlist,
    SparkSource,
    SparkSourceTexlist,
    SparkBeam,
    SparkBeamTexlist,
    SparkArc1,
    SparkArc1Texlist,
    SparkArc2,
    SparkArc2Texlist,
    SparkArc3,
    SparkArc3Texlist,
    // The fuse fireball, deck platforms, signs, lamps and pick-ups.
    FireBall,
    FireBallList,
    FireFragmentLarge,
    FireFragmentLargeList,
    FireFragmentSmall,
    FireFragmentSmallList,
    DeckTemplate,
    DeckShow,
    DeckLamp,
    DeckList,
    DeckSide0,
    DeckSide1,
    DeckSide2,
    DeckSide3,
    DeckSideShow0,
    DeckSideShow1,
    DeckSideShow2,
    DeckSideShow3,
    SignTrick,
    SignTrickList,
    SignEndE,
    SignEndEListA,
    SignEndEListB,
    SignShipBoard,
    SignShipLamp,
    SignShipScreen,
    SignShipList,
    SignEndA,
    SignEndB,
    SignEndListA,
    SignEndListB,
    LightBar,
    LightBarLamps,
    LightBarList,
    ArrowA,
    ArrowB,
    ArrowListA,
    ArrowListB,
    PickUp,
    PickUpList,
    Count,
};
constexpr int kSpaceDataCount = int(SpaceData::Count);

// The stages' finds (Name, Node, MeshNode, ChunkNode, Mesh, Texlist, Record,
// CountedTable by item): stage 30's and stage 40's.
StageItemFinds<SpaceData>& Stg30Finds();
StageItemFinds<SpaceData>& Stg40Finds();
// Records the program supplies in place of the data module's (tests; null:
// the data module's), taken as they are, one array per stage.
extern const void* Stg30SpaceOverride[kSpaceDataCount];
extern const void* Stg40SpaceOverride[kSpaceDataCount];
