// Stage 32's names of the stage data of its shutters, tanks, containers,
// breakables and small kinds, looked up under the prefix "korvaleStg32"
// (the meteors' and the module's own names are in stg32_data.h).
//
// The look-ups are checked (src/stagecommon/stage_data_finds.h): a record is
// taken only when it lies whole in the data module; each miss is said once
// for each data module loaded, and the object then draws a plain shape in
// place of its model (or runs without the table).
#pragma once
#include <cstdint>

#include "src/stagecommon/stage_data_finds.h"

// Each owner adds its items at the end of its own group, and their names at
// the same place of the name table in stg32_objects_data.cpp.
enum class Stg32Item : uint16_t {
    // The shutters and the small kinds.
    BigShutter,
    BigShutterSolid,
    BigShutterTexlist,
    MeteoShutClosed,
    MeteoShutOpen,
    MeteoShutLamp0,
    MeteoShutLamp1,
    MeteoShutTexlist,
    MeteoShutSolidClosed,
    MeteoShutSolidOpen,
    Bar,
    BarLand,
    BarTexlist,
    StageLook0,
    StageLook1,
    StageTexlist,
    StageLand0,
    StageLand1,
    BoringBase,
    BoringDrill,
    BoringTexlist,
    Bline,
    BlineTexlist,
    Fence,
    FenceLamp,
    FenceTexlist,
    DmarkLook0,
    DmarkLook1,
    DmarkLamp0,
    DmarkLamp1,
    DmarkSolid0,
    DmarkSolid1,
    DmarkTexlist,
    PoleBase,
    PoleHead,
    PoleLamp,
    PoleTexlist,
    Pic,
    PicTexlist0,
    PicTexlist1,
    PicTexlist2,
    // The tank, the containers and the breakables.
    Tank,
    TankList,
    TankBroken,
    TankBrokenList,
    TankPieces,
    AirContNode,
    AirCont,
    AirContLamp,
    AirContList,
    MdContBoxNode,
    MdContBox,
    MdContBoxLamp,
    MdContBoxList,
    MdContBoxPieces,
    MdContWood,
    MdContWoodList,
    Iron3,
    Iron3List,
    WoodDebris,
    IronDebris,
    Solid3,
    Solid3List,
    HazBomb,
    HazBombList,
    Count,
};
constexpr int kStg32ItemCount = int(Stg32Item::Count);

// The stage's finds (Name, Node, MeshNode, ChunkNode, Mesh, Texlist, Record,
// CountedTable by item).
StageItemFinds<Stg32Item>& Stg32Finds();
// Records the program supplies in place of the data module's (tests; null:
// the data module's), taken as they are.
extern const void* Stg32ItemOverride[kStg32ItemCount];
