// Stage 22's names of the stage data its placed kinds draw and collide with:
// the boxes and containers, the poison barrier, the shutter, the signal
// crates, the rail, the piston machine and the small kinds. They are looked
// up in the data module under the prefix "korvaleStg22" through the finds
// below; the sample tree and users' trees export the data under them.
//
// The look-ups are checked (src/stagecommon/stage_data_finds.h): a record is
// taken only when it lies whole in the data module; each miss is said once
// for each data module loaded, and the object then draws a plain shape in
// place of its model (or runs without the table).
#pragma once
#include <cstdint>

#include "src/stagecommon/stage_data_finds.h"

// Each owner adds its items at the end of its own group, and their names at
// the same place of the name table in stg22_kinds_data.cpp.
enum class Stg22KindData : uint16_t {
    // The gravity boxes and containers.
    BoxModel,
    BoxTexlist,
    WoodModel,
    WoodTexlist,
    IronModel,
    IronTexlist,
    WoodPieces,
    IronPieces,
    // The poison barrier, the shutter and the signal crates.
    PoisonSheet,
    PoisonTexlist,
    PoisonFrame,
    PoisonSpinner,
    PoisonPieces,
    ShutterTexlist,
    ShutterFrame,
    ShutterPanelRight,
    ShutterPanelLeft,
    ShutterPanelInner,
    ShutterBlinkLamp,
    ShutterRedLamp,
    ShutterGreenLamp,
    CrateModel,
    CrateTexlist,
    CratePieces,
    // The rail, the piston machine, KAZ3 and the small kinds.
    RailModel,
    KindsTexlist,
    RailEndA,
    RailEndB,
    MechaBase,
    MechaPiston0,
    MechaPiston1,
    MechaPiston2,
    MechaPiston3,
    MechaPiston4,
    MechaPiston5,
    Kaz3Node,
    ArrowBase,
    ArrowFace,
    PicModel,
    PicTexlist,
    LightAModel,
    LightATexlist0,
    LightATexlist1,
    LightATexlist2,
    LightBcdeModel0,
    LightBcdeModel1,
    LightBcdeModel2,
    LightBcdeTexlist0,
    LightBcdeTexlist1,
    LightBcdeTexlist2,
    LightBcdeChain0Node0,
    LightBcdeChain0Node1,
    LightBcdeChain0Node2,
    LightBcdeChain0Node3,
    LightBcdeChain1Node0,
    LightBcdeChain1Node1,
    LightBcdeChain2Node0,
    LightBcdeChain2Node1,
    LightBcdeChain3Node0,
    LightBcdeChain3Node1,
    LightBcdeChain3Node2,
    LightBcdeChain3Node3,
    CapsuleModel,
    Count,
};
constexpr int kStg22KindDataCount = int(Stg22KindData::Count);

StageItemFinds<Stg22KindData>& Stg22KindFinds();
// Records the program supplies in place of the data module's (tests; null:
// the data module's), taken as they are.
extern const void* Stg22KindOverride[kStg22KindDataCount];
