#include "src/stagecommon/chamber_objects_data.h"

#include <cstdio>

const char* const kChamberObjItemNames[kChamberObjDataCount] = {
    // The sandglass: frame and glass models, the sand's shape motions, the stream, the shade decal.
    "SandglassFrame", "SandglassGlass", "SandglassTexlist", "SandglassSurface", "SandglassSurfaceMotion",
    "SandglassPiles", "SandglassPilesMotion", "SandglassTumble", "SandglassTumbleMotion", "SandglassStream",
    "SandglassShade",
    // The timed doors and the door lights.
    "DoorModels", "DoorSolids", "DoorLights",
    // The warp pads.
    "WarpPadMesh", "WarpPadTexlist", "WarpFlatPad", "WarpFlatTexlist"};

const void* ChamberObjDataOverride[kChamberStages][kChamberObjDataCount] = {};

namespace {

// The stage numbers of the list, and their prefixes and labels built from them.
constexpr int32_t kChamberStageNumbers[kChamberStages] = {28};

struct ChamberStageNames {
    char prefix[24];
    char label[40];
};

ChamberStageNames MakeChamberStageNames(int32_t number) {
    ChamberStageNames n{};
    std::snprintf(n.prefix, sizeof n.prefix, "korvaleStg%02dObj", int(number));
    std::snprintf(n.label, sizeof n.label, "stage %d's chamber objects", int(number));
    return n;
}

}  // namespace

StageItemFinds<ChamberObjData>& ChamberObjFinds(int32_t stageIndex) {
    static ChamberStageNames names[kChamberStages] = {MakeChamberStageNames(kChamberStageNumbers[0])};
    static StageItemFinds<ChamberObjData> finds[kChamberStages] = {
        {names[0].prefix, names[0].label, kChamberObjItemNames, kChamberObjDataCount, ChamberObjDataOverride[0]},
    };
    return finds[stageIndex >= 0 && stageIndex < kChamberStages ? stageIndex : 0];
}

StageDataFinds& ChamberObjFinds28() { return ChamberObjFinds(kChamberStage28); }
