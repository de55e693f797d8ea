#include "src/stg09/stg09_data.h"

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
    {"RING   ", "RING", 2, 0x0010, 0},
    {"RING_LINEAR", "RING_LINEAR", 2, 0x0020, 0},
    {"RING_CIRCLE", "RING_CIRCLE", 2, 0x0020, 0},
    {"SPRA   ", "SPRA", 2, 0, 0},
    {"SPRB   ", "SPRB", 2, 0, 0},
    {"3SPRING", "3SPRING", 2, 0, 0},
    {"BIGJUMP   ", "BIGJUMP", 6, 0, 0},
    {"KASOKU ", "KASOKU", 2, 0, 0},
    {"SAVEPOINT", "SAVEPOINT", 14, 0, 0},
    {"SWITCH   ", "SWITCH", 2, 0, 0},
    {"ITEMBOX   ", "ITEMBOX", 2, 0x0030, 0},
    {"ITEMBOXAIR   ", "ITEMBOXAIR", 2, 0x0030, 0},
    {"ITEMBOXBALLOON", "ITEMBOXBALLOON", 2, 0x0030, 0},
    {"LEVUPDAI", "LEVUPDAI", 2, 0, 0},
    {"GOALRING", "GOALRING", 2, 0, 0},
    {"GEMSTONE", "GEMSTONE", 2, 0x0004, 0},
    {"UDREEL", "UDREEL", 2, 0, 0},
    {"ORI", "ORI", 2, 0x0001, 810000},
    {"DYNAMITE", "DYNAMITE", 2, 0, 0},
    {"CONTWOOD", "CONTWOOD", 2, 0, 0},
    {"CONTIRON", "CONTIRON", 2, 0, 0},
    {"ROCKET   ", "ROCKET", 6, 0, 0},
    {"ROCKETMISSSILE", "ROCKETMISSSILE", 6, 0, 0},
    {"SCHBOX", "SCHBOX", 2, 0, 0},
    {"HINTBOX", "HINTBOX", 2, 0, 0},
    {"MSGER", "MSGER", 3, 0, 0},
    {"SSS", "SSS", 3, 0, 0},
    {"SOLIDBOX", "SOLIDBOX", 2, 0, 0},
    {"DMYOBJ", "DMYOBJ", 2, 0, 0},
    {"SOAP SW", "SOAP SW", 2, 0, 0},
    {"SKULL", "SKULL", 2, 0, 0},
    {"PSKULL", "PSKULL", 3, 0, 0},
    {"POMUPIPE", "POMUPIPE", 2, 0, 0},
    {"MINIMAL", "MINIMAL", 2, 0, 0},
    {"WSMMLS", "WSMMLS", 2, 0, 0},
    {"CONTPOMU", "CONTPOMU", 2, 0, 0},
    {"STOPLSD", "STOPLSD", 2, 0, 0},
    {"BRKDAI", "BRKDAI", 6, 0x0001, 810000},
    {"VAZEDID", "VAZEDID", 6, 0, 0},
    {"KDWARPHOLE", "KDWARPHOLE", 2, 0x0004, 0},
    {"KDDOOR", "KDDOOR", 6, 0, 0},
    {"KDITEMBOX", "KDITEMBOX", 2, 0x0030, 0},
    {"KDDRNGL", "KDDRNGL", 2, 0x0020, 0},
    {"KDDRNGC", "KDDRNGC", 2, 0x0020, 0},
    {"KDSPRING", "KDSPRING", 2, 0, 0},
    {"KDSPRINGB", "KDSPRINGB", 2, 0, 0},
    {"SPHERE", "SPHERE", 2, 0, 0},
    {"CCYL", "CCYL", 2, 0, 0},
    {"CCUBE", "CCUBE", 2, 0, 0},
    {"CWALL", "CWALL", 2, 0, 0},
    {"CCIRCLE", "CCIRCLE", 2, 0, 0},
    {"MODMOD ", "MODMOD", 2, 0, 0},
    {"EFFOBJ0", "EFFOBJ0", 2, 0, 0},
    {"EFLENSF0", "EFLENSF0", 2, 0x0002, 0},
    {"BUNCHIN", "BUNCHIN", 6, 0, 0},
    {"IRONBALL2", "IRONBALL2", 2, 0, 0},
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
