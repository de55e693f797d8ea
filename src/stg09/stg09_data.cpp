#include "src/stg09/stg09_data.h"

#include "src/stagecommon/common_stage_rows.h"

#include <cstdio>
#include <map>
#include <string>

#include "platform/win_debug.h"
#include "port/qtx_datadll.h"
#include "port/vx_mesh.h"
#include "port/vx_object.h"
#include "port/vx_texlist.h"
#include "src/kernel/stage_data.h"
#include "src/stagecommon/stage_data_finds.h"
#include "src/land/land.h"
#include "src/object/stage_lights.h"
#include "src/sound/sound.h"

namespace {

// The items' names after "korvaleStg09", in the order of Stg09Data.
constexpr const char* kStg09ItemNames[kStg09DataCount] = {
    "ModelArrays",     "ObjectTextureNames",
    "FluoTube",        "FluoLight",
    "FluoTexlist",     "SignaBody",
    "SignaLamp",       "SignaTexlist",
    "SearchlightBase", "SearchlightHead",
    "SearchlightBeam", "SearchlightTexlist",
    "SirenBase",       "SirenLight",
    "SirenTexlist",    "MechaBody",
    "MechaLamp",       "MechaTexlist",
    "FenceShort",      "FenceShortTexlist",
    "FenceLong",       "FenceLongTexlist",
    "PanelModel",      "PanelTexlist",
    "PanelLand",       "RollFrame",
    "Roller",          "RollTexlist",
    "CageBFrame",      "CageBDoor",
    "CageBTexlist",    "CageCFrame",
    "CageCDoor",       "CageCTexlist",
    "CageFrame",       "CageDoor",
    "CageTexlist",     "CageDFrame",
    "CageDDoor",       "CageDTexlist",
    "WallFrame",       "WallDoor",
    "WallTexlist",     "ElevatorCar",
    "ElevatorRailing", "ElevatorGate",
    "ElevatorSolid",   "ElevatorTexlist",
    "LiftBase",        "LiftPlatform",
    "LiftSolid",       "LiftTexlist",
    "BridgeModel",     "BridgeSolid",
    "BridgeTexlist",   "TankBase",
    "TankUpper",       "TankTexlist",
    "TankPieces",      "CamBody",
    "CamHeadNode",     "CamHead",
    "CamTexlist",      "Crate",
    "CrateTexlist",    "CratePieces",
};

}  // namespace

const void* Stg09DataOverride[kStg09DataCount] = {};

namespace {

StageDataFinds& Stg09Finds() {
    static StageDataFinds finds("korvaleStg09", "stage 9", kStg09ItemNames, kStg09DataCount, Stg09DataOverride);
    return finds;
}

}  // namespace

void Stg09SayOnce(const char* line) { StageDataSayOnce(line); }

const char* Stg09DataName(Stg09Data data) { return Stg09Finds().Name(int(data)); }
VxObject* Stg09Node(Stg09Data data) { return Stg09Finds().Node(int(data)); }
VxObject* Stg09MeshNode(Stg09Data data) { return Stg09Finds().MeshNode(int(data)); }

VxMeshModel* Stg09Mesh(Stg09Data data) {
    VxObject* node = Stg09MeshNode(data);
    return node != nullptr ? node->meshModel() : nullptr;
}

VxTexlist* Stg09Texlist(Stg09Data data, uint32_t least) { return Stg09Finds().Texlist(int(data), least); }
void* Stg09Record(Stg09Data data, uint32_t bytes) { return Stg09Finds().Record(int(data), bytes); }

// The placement manager's rows: flags 0 and range 0 (the default range)
// unless the stage gives others.
const Stg09RowSpec kStg09Rows[kStg09ObjectRows] = {
    KORVALE_COMMON_STAGE_ROWS("MINIMAL"),
    {"E DOSK", "E DOSK", 2, 0x0005, 90000},
    {"E OLB", "E OLB", 2, 0x0004, 0},
    {"E UZ", "E UZ", 2, 0x0004, 0},
    {"E VIRLA", "E VIRLA", 2, 0x0004, 0},
    {"ELV", "ELV", 6, 0x0001, 810000},
    {"FENCEL", "FENCEL", 2, 0, 0},
    {"FENCES", "FENCES", 2, 0, 0},
    {"BRIDGE", "BRIDGE", 6, 0x0001, 360000},
    {"SIREN", "SIREN", 2, 0, 0},
    {"FLUO", "FLUO", 2, 0, 0},
    {"CAM", "CAM", 2, 0, 0},
    {"MLIFT", "MLIFT", 6, 0, 0},
    {"TANK", "TANK", 2, 0, 0},
    {"MECHA", "MECHA", 2, 0, 0},
    {"SIGNA", "SIGNA", 2, 0, 0},
    {"PANEL", "PANEL", 6, 0, 0},
    {"SEARCHLIGHT", "SEARCHLIGHT", 2, 0, 0},
    {"BOMBE", "BOMBE", 2, 0, 0},
    {"CAGED", "CAGED", 2, 0, 0},
    {"CAGE", "CAGE", 2, 0, 0},
    {"CAGEB", "CAGEB", 2, 0, 0},
    {"CAGEC", "CAGEC", 2, 0, 0},
    {"WALL", "WALL", 2, 0, 0},
    {"MSGER_F", "MSGER_F", 3, 0, 0},
    {"E PELA", "E PELA", 2, 0x0004, 0},
    {"E PELA_F", "E PELA_F", 2, 0x0005, 360000},
    {"E DOSK_F", "E DOSK_F", 2, 0x0005, 360000},
    {"E OLB_F", "E OLB_F", 2, 0x0005, 360000},
    {"E UZ_F", "E UZ_F", 2, 0x0005, 360000},
    {"E VIRLA_F", "E VIRLA_F", 2, 0x0005, 360000},
    {"E PELA_N", "E PELA_N", 2, 0x0005, 40000},
    {"E DOSK_N", "E DOSK_N", 2, 0x0005, 40000},
    {"E OLB_N", "E OLB_N", 2, 0x0005, 40000},
    {"E UZ_N", "E UZ_N", 2, 0x0005, 40000},
    {"E VIRLA_N", "E VIRLA_N", 2, 0x0005, 40000},
    {"STOPLOCKON", "STOPLOCKON", 2, 0x0001, 640000},
    {"ROLL", "ROLL", 2, 0, 0},
    {"LIGHT SW", "LIGHT SW", 2, 0, 0},
    {"MOX THE CAT", "MOX THE CAT", 2, 0x0004, 640000},
    {"E PATH", "E PATH", 2, 0x0005, 1000000},
    {"LINKLINK", "LINKLINK", 2, 0, 0},
    {"E GOLD", "E GOLD", 2, 0x0004, 0},
    {"SE", "SE", 2, 0, 0},
};

// {slot, ..., cue, ...}: ids 0x00-0x09 cues 0-9 of slot 5, 0x0A and 0x0B
// cues 51 and 52 of slot 5, 0x0C and 0x0D cues 0 and 1 of slot 6.
const SeEntry kStg09SeRows[kStg09SeRowCount] = {
    {5, 0, 0, 0, 0, 0},  {5, 0, 0, 0, 1, 0},  {5, 0, 0, 0, 2, 0}, {5, 0, 0, 0, 3, 0}, {5, 0, 0, 0, 4, 0},
    {5, 0, 0, 0, 5, 0},  {5, 0, 0, 0, 6, 0},  {5, 0, 0, 0, 7, 0}, {5, 0, 0, 0, 8, 0}, {5, 0, 0, 0, 9, 0},
    {5, 0, 0, 0, 51, 0}, {5, 0, 0, 0, 52, 0}, {6, 0, 0, 0, 0, 0}, {6, 0, 0, 0, 1, 0},
};

// {direction, diffuse, ambient, colour}.
const StageLight kStg09DefaultLights[2] = {
    {{0.3f, 0.1f, 1.0f}, 0.45f, 1.0f, {1.0f, 1.0f, 1.0f}},
    {{0.3f, 0.1f, 1.0f}, 0.43f, 0.5f, {1.0f, 1.0f, 1.0f}},
};

const LandVisibilityColour kStg09VisibilityColours[kStg09VisibilityRows] = {
    {0xFF000000u, 0xFFFFFFFFu}, {0xFF00FF00u, 0x22}, {0xFFFFFF00u, 0x6E}, {0xFFFFFFFFu, 0x44}, {0xFFFF0000u, 0x8C},
    {0xFF0000FFu, 0x08},        {0xFF00FFFFu, 0x18}, {0xFF006700u, 0x10}, {0xFF800000u, 0x30}, {0xFFFF00FFu, 0xC0},
};
