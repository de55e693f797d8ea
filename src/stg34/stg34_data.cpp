#include "src/stg34/stg34_data.h"

#include "src/stg34/o_goal_door.h"
#include "src/stg34/o_shutter.h"
#include "src/stg34/o_time_switch.h"

// The last stage's clear switch and goal door (src/stg34/o_goal_door.h).

const char* GoalDataName(GoalData data) {
    switch (data) {
        case GoalData::SwitchBase: return "korvaleClearSwitchBase";
        case GoalData::SwitchButton: return "korvaleClearSwitchButton";
        case GoalData::SwitchLand: return "korvaleClearSwitchLand";
        case GoalData::SwitchTexlist: return "korvaleClearSwitchTexlist";
        case GoalData::Door: return "korvaleGoalDoor";
        case GoalData::DoorMotion: return "korvaleGoalDoorMotion";
        case GoalData::DoorTexlist: return "korvaleGoalDoorTexlist";
    }
    return nullptr;
}

// The last story stage's shutter: panels, frame and glow strip.
const char* ShutterModelName(ShutterModel model) {
    switch (model) {
        case ShutterModel::PanelA: return "korvaleStg34ShutterPanelA";
        case ShutterModel::PanelB: return "korvaleStg34ShutterPanelB";
        case ShutterModel::Frame: return "korvaleStg34ShutterFrame";
        case ShutterModel::Glow: return "korvaleStg34ShutterGlow";
    }
    return nullptr;
}

// The time switch "CC SWITCH" of stages 34 to 38: its models.

const char* TimeSwitchDataName(TimeSwitchData data) {
    switch (data) {
        case TimeSwitchData::Base: return "korvaleStg34TimeSwitchBase";
        case TimeSwitchData::Stick: return "korvaleStg34TimeSwitchStick";
        case TimeSwitchData::Ball: return "korvaleStg34TimeSwitchBall";
        case TimeSwitchData::RingA: return "korvaleStg34TimeSwitchRingA";
        case TimeSwitchData::RingB: return "korvaleStg34TimeSwitchRingB";
        case TimeSwitchData::Halo: return "korvaleStg34TimeSwitchHalo";
        case TimeSwitchData::HaloShape: return "korvaleStg34TimeSwitchHaloShape";
    }
    return nullptr;
}

namespace {
struct LaserDataEntry {
    LaserData data;
    const char* name;
};
constexpr LaserDataEntry kLaserData[] = {
    {LaserData::EmitterA, "korvaleLaserEmitterA"},
    {LaserData::EmitterB, "korvaleLaserEmitterB"},
    {LaserData::Beam, "korvaleLaserBeam"},
    {LaserData::LaserTexlist, "korvaleLaserTexlist"},
    {LaserData::ElepilPillar, "korvaleElepilPillar"},
    {LaserData::ElepilGlow, "korvaleElepilGlow"},
    {LaserData::ElepilTexlist, "korvaleElepilTexlist"},
    {LaserData::ElepilGlowTexlist, "korvaleElepilGlowTexlist"},
    {LaserData::Elepil2Pillar, "korvaleElepil2Pillar"},
    {LaserData::Elepil2Texlist, "korvaleElepil2Texlist"},
};
}  // namespace

const char* LaserDataName(LaserData data) {
    for (const LaserDataEntry& e : kLaserData)
        if (e.data == data) return e.name;
    return nullptr;
}

namespace {
struct Stg34PlatformEntry {
    Stg34PlatformData data;
    const char* name;
};
constexpr Stg34PlatformEntry kStg34PlatformData[] = {
    {Stg34PlatformData::StepModel, "korvaleStg34StepModel"},
    {Stg34PlatformData::StepCollision, "korvaleStg34StepCollision"},
    {Stg34PlatformData::StepTexlist, "korvaleStg34StepTexlist"},
    {Stg34PlatformData::StepBModel, "korvaleStg34StepBModel"},
    {Stg34PlatformData::StepBCollision, "korvaleStg34StepBCollision"},
    {Stg34PlatformData::StepBTexlist, "korvaleStg34StepBTexlist"},
    {Stg34PlatformData::BlockModel, "korvaleStg34BlockModel"},
    {Stg34PlatformData::BlockCollision, "korvaleStg34BlockCollision"},
    {Stg34PlatformData::BlockTexlist, "korvaleStg34BlockTexlist"},
    {Stg34PlatformData::BlockSocketFrame, "korvaleStg34BlockSocketFrame"},
    {Stg34PlatformData::BlockSocketSurface, "korvaleStg34BlockSocketSurface"},
    {Stg34PlatformData::BlockSocketTexlist, "korvaleStg34BlockSocketTexlist"},
    {Stg34PlatformData::BlockGlow, "korvaleStg34BlockGlow"},
    {Stg34PlatformData::BlockFloorMarker, "korvaleStg34BlockFloorMarker"},
};
}  // namespace

const char* Stg34PlatformDataName(Stg34PlatformData data) {
    for (const Stg34PlatformEntry& e : kStg34PlatformData)
        if (e.data == data) return e.name;
    return nullptr;
}

const char* Stg34BottomMusicDataName() { return "korvaleStg34BottomMusic"; }
