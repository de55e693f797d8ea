// Stage 28's names of its own stage data.
// It looks its own stage data up in the data module by these names (through
// FindStageData of src/kernel/stage_data.h) under the prefix "korvaleStg28";
// the sample tree and users' trees export the data under them. The stage's
// music, bank code and motion list use the common names of StageModuleData;
// its effect table the common StageTable::SoundEffects.
//
// The look-ups are checked (src/stagecommon/stage_data_finds.h): a record is
// taken only when it lies whole in the data module; each miss is said once
// for each data module loaded, and the object then draws a plain shape in
// place of its model (or runs without the table).
#pragma once
#include <cstdint>

#include "src/stagecommon/stage_data_finds.h"

// Each owner adds its items at the end of its own group, and their names at
// the same place of the name table in stg28_data.cpp.
enum class Stg28Data : uint16_t {
    // The module: the death zones, the distant background and the lamp.
    DeathZones,
    Background,  // node of a chunk model (the distant scene)
    Lamp,        // node of a chunk model (its first vertex chunk coloured)
    BackgroundTexlist,
    LampTexlist,
    // Keys, keyholes and key doors.
    KeyPartA0,  // node of a chunk model, + number (0, 1)
    KeyPartA1,
    KeyPartB0,  // + number
    KeyPartB1,
    KeyTexlist0,  // + number
    KeyTexlist1,
    KeyHome0,  // the home marker, + number
    KeyHome1,
    KeyHomeTexlist0,  // + number
    KeyHomeTexlist1,
    KeyholeA10,  // the base pair A1, A2, + number
    KeyholeA11,
    KeyholeA20,
    KeyholeA21,
    KeyholeB10,  // the sinking pair B1, B2, + number
    KeyholeB11,
    KeyholeB20,
    KeyholeB21,
    KeyholeTexlistA0,  // the first and second texture lists, + number
    KeyholeTexlistA1,
    KeyholeTexlistB0,
    KeyholeTexlistB1,
    KeyholeLight0,  // + light (0-2): node of a chunk model (its first vertex chunk coloured)
    KeyholeLight1,
    KeyholeLight2,
    KeyholeLightTexlist0,  // + light
    KeyholeLightTexlist1,
    KeyholeLightTexlist2,
    KeyholeTemplate,  // node of a land collision model
    KeyDoorFrame0,    // + number: node of a chunk model
    KeyDoorFrame1,
    KeyDoorFrameTexlist0,  // + number
    KeyDoorFrameTexlist1,
    KeyDoorLeaf0,  // + number: node of a chunk model (its first vertex chunk coloured)
    KeyDoorLeaf1,
    KeyDoorLeafTexlist0,  // + number
    KeyDoorLeafTexlist1,
    KeyDoorTemplate,  // node of a land collision model
    // The iron bar, walls, blocks, boards and the pyramid.
    IronBarBase,  // node of a chunk model
    IronBarBaseTexlist,
    IronBarRod,  // node of a chunk model (stretched along y)
    IronBarRodTexlist,
    IronBarSector,  // node of a chunk model (drawn in one colour)
    IronBarPosts,   // node of a chunk model
    IronBarPostsTexlist,
    Block,  // node of a chunk model
    BlockTexlist,
    BlockTemplate,  // node of a land collision model
    Board0,         // + design: node of a chunk model
    Board1,
    BoardTexlist0,  // + design
    BoardTexlist1,
    BoardGlow0,  // + design: node of a chunk model
    BoardGlow1,
    Pyramid,  // node of a chunk model
    PyramidTexlist,
    // Snake heads and rails, dishes and statues, chimneys, rings, awnings, torch cups, the neon sign, weeds, eyes,
    // webs, windmills, the ship and lights.
    SnakeHead,  // node of a chunk model; and the rest of the group (trees: nodes of chunk models)
    SnakeHeadTexlist,
    SnakeHeadTemplate,
    SnakeRail,
    SnakeRailTexlist,
    SnakeRailTemplate,
    SnakeDish,
    SnakeDishTexlist,
    SnakeDish2,
    SnakeDish2Texlist,
    SnakeStatue0,
    SnakeStatue1,
    SnakeStatueTexlist0,
    SnakeStatueTexlist1,
    SnakeStatueTemplate0,
    SnakeStatueTemplate1,
    FlameBillboard,
    RingHub,
    RingHubTexlist,
    RingHalf,
    RingHalfTexlist,
    RingSpoke,
    RingSpokeTexlist,
    Awning,
    AwningTexlist,
    AwningTemplate,
    AwningFlameLarge,
    AwningFlameSmall,
    TorchCup,
    TorchCupTexlist,
    TorchCupFlame,
    Weed0,
    Weed1,
    WeedTree0,
    WeedTree1,
    WeedMotion0,
    WeedMotion1,
    WeedShape0,
    WeedShape1,
    WeedTexlist0,
    WeedTexlist1,
    Eye,
    EyeTexlist,
    EyeGlow,
    EyeGlowTexlist,
    EyeTemplate,
    Web,
    WebTexlist,
    WindmillTower,
    WindmillTowerTexlist,
    WindmillBlades,
    WindmillBladesTexlist,
    WindmillTemplate,
    Ship0,
    Ship1,
    ShipMotion0,
    ShipMotion1,
    ShipTexlist0,
    ShipTexlist1,
    Count,
};
constexpr int kStg28DataCount = int(Stg28Data::Count);

// The stage's finds (Name, Node, MeshNode, ChunkNode, Mesh, Texlist, Record,
// CountedTable by item).
StageItemFinds<Stg28Data>& Stg28Finds();
// Records the program supplies in place of the data module's (tests; null:
// the data module's), taken as they are.
extern const void* Stg28DataOverride[kStg28DataCount];
