// Stage 9's static tables (the 99-row object list, the fourteen-row effect
// table, the two default lights, the visibility map's colour table, corner
// and cell) and the names its module and objects look their own stage data
// up by in the data module (through FindStageData of src/kernel/stage_data.h).
// The sample tree and users' trees export the data under these names. The
// stage's music, demo music, bank code, motion list and picture name use the
// common names of StageModuleData; its death zones the name below.
//
// The look-ups here are checked: a record is taken only when it lies whole in
// the data module; each miss is said once for each data module loaded, and
// the object then draws a plain shape in place of its model. A find is kept
// until another data module is loaded, so that the displays that look their
// models up every frame pay for it once.
//
// The objects' owners add their items to Stg09Data (and their names to the
// name table of stg09_data.cpp, in the same order) one at a time.
#pragma once
#include <cstdint>

#include "port/vx_math.h"
#include "src/stagecommon/stage_rows.h"

struct LandVisibilityColour;
struct SeEntry;
struct StageLight;
struct VxMeshModel;
struct VxObject;
struct VxTexlist;

enum class Stg09Data : uint8_t {
    // The stage's model arrays: groups of texture lists (each group ended by
    // null, the groups ended by null) that take the object texture table's
    // textures by name; and the names of "objtex_stg09"'s textures in the
    // archive's order (a VxTexlist of named entries the archive loads into).
    ModelArrays,
    ObjectTextureNames,
    // The lamps (src/stg09/lamps.h). The tube and its light, the signal lamp's
    // body and lamp and the machine's body and lamp are nodes over mesh
    // models (a lamp node's position is where its lamp sits on the body); the
    // searchlight's base, head and beam and the warning light's base and light
    // are nodes over chunk models. Each object has a texture list of its own.
    FluoTube,
    FluoLight,
    FluoTexlist,
    SignaBody,
    SignaLamp,
    SignaTexlist,
    SearchlightBase,
    SearchlightHead,
    SearchlightBeam,
    SearchlightTexlist,
    SirenBase,
    SirenLight,
    SirenTexlist,
    MechaBody,
    MechaLamp,
    MechaTexlist,
    // The fixtures (src/stg09/fixtures.h): the fences, the floor panel (with
    // its land template, a LandTemplate) and the roller's frame and roller,
    // nodes over mesh models, each with a texture list of its own.
    FenceShort,
    FenceShortTexlist,
    FenceLong,
    FenceLongTexlist,
    PanelModel,
    PanelTexlist,
    PanelLand,
    RollFrame,
    Roller,
    RollTexlist,
    // The doors (src/stg09/cage.h): each cage's and the gate's frame and door,
    // nodes over mesh models, with a texture list of its own.
    CageBFrame,
    CageBDoor,
    CageBTexlist,
    CageCFrame,
    CageCDoor,
    CageCTexlist,
    CageFrame,
    CageDoor,
    CageTexlist,
    CageDFrame,
    CageDDoor,
    CageDTexlist,
    WallFrame,
    WallDoor,
    WallTexlist,
    // The platforms (src/stg09/elevator.h): the car, its railing and gate
    // (nodes over mesh models; the railing's and gate's node positions are
    // where they sit on the car), the lift's base and platform and the bridge
    // (nodes over mesh models); each platform's collision object (a node over
    // a land collision model) and texture list.
    ElevatorCar,
    ElevatorRailing,
    ElevatorGate,
    ElevatorSolid,
    ElevatorTexlist,
    LiftBase,
    LiftPlatform,
    LiftSolid,
    LiftTexlist,
    BridgeModel,
    BridgeSolid,
    BridgeTexlist,
    // The breakable objects (src/stg09/tank.h): the tank's base and upper
    // part, the camera's body and head and the crate (nodes over mesh
    // models), the camera's head node (its position is where the head sits
    // on the body), each object's texture list, and the tank's and the
    // crate's six-piece tables (a little-endian count word, then CrashPiece
    // rows over chunk models).
    TankBase,
    TankUpper,
    TankTexlist,
    TankPieces,
    CamBody,
    CamHeadNode,
    CamHead,
    CamTexlist,
    Crate,
    CrateTexlist,
    CratePieces,
    Count,
};
constexpr int kStg09DataCount = int(Stg09Data::Count);
// The data-module name of an item, e.g. "korvaleStg09ModelArrays".
const char* Stg09DataName(Stg09Data data);
// The stage's death-zone list (three zones, flags 0x3FFFF).
constexpr const char* kStg09DeathZonesName = "korvaleDeathZones0009";

// Checked look-ups by item (null on a miss, said once per data module): a
// node lying in the module (its model not checked), a node whose model is a
// mesh model lying in the module, its mesh model, and a texture list of at
// least `least` textures.
VxObject* Stg09Node(Stg09Data data);
VxObject* Stg09MeshNode(Stg09Data data);
VxMeshModel* Stg09Mesh(Stg09Data data);
VxTexlist* Stg09Texlist(Stg09Data data, uint32_t least = 0);
// Any other record of the item lying whole in the module (`bytes` of it), or
// null (said once).
void* Stg09Record(Stg09Data data, uint32_t bytes);
// Records the program supplies in place of the data module's (tests; null:
// the data module's), taken as they are.
extern const void* Stg09DataOverride[kStg09DataCount];
// Says `line` unless it was said since the data module was last loaded.
void Stg09SayOnce(const char* line);

// One row of the object list (src/stagecommon/stage_rows.h).
using Stg09RowSpec = StageRowSpec;
constexpr int kStg09ObjectRows = 99;
extern const Stg09RowSpec kStg09Rows[kStg09ObjectRows];
// Rows the sample tree and the tests name.
constexpr uint16_t kStg09RowRing = 0, kStg09RowSpringA = 3, kStg09RowGoal = 14, kStg09RowDosk = 56, kStg09RowOlb = 57,
                   kStg09RowUz = 58, kStg09RowVirla = 59, kStg09RowElevator = 60, kStg09RowFenceL = 61,
                   kStg09RowFenceS = 62, kStg09RowBridge = 63, kStg09RowSiren = 64, kStg09RowFluo = 65,
                   kStg09RowCam = 66, kStg09RowLift = 67, kStg09RowTank = 68, kStg09RowMecha = 69, kStg09RowSigna = 70,
                   kStg09RowPanel = 71, kStg09RowSearchlight = 72, kStg09RowCrate = 73, kStg09RowCageD = 74,
                   kStg09RowCage = 75, kStg09RowCageB = 76, kStg09RowCageC = 77, kStg09RowWall = 78, kStg09RowPela = 80,
                   kStg09RowRoll = 92, kStg09RowPath = 95, kStg09RowGold = 97, kStg09RowSe = 98;

// The effect table: ids 0x00-0x09 cues 0-9 of slot 5, 0x0A and 0x0B cues 51
// and 52 of slot 5, 0x0C and 0x0D cues 0 and 1 of slot 6.
constexpr int kStg09SeRowCount = 14;
extern const SeEntry kStg09SeRows[kStg09SeRowCount];

// Light A (slots 0, 2, 3) and light B (slot 1).
extern const StageLight kStg09DefaultLights[2];

// The visibility map: the picture's palette colours and the land-entry bits
// each makes visible, its corner and the units one pixel covers (x by z).
constexpr int kStg09VisibilityRows = 10;
extern const LandVisibilityColour kStg09VisibilityColours[kStg09VisibilityRows];
constexpr VxVector kStg09VisibilityOrigin = {-4900.1577f, 0.0f, 755.0f};
constexpr VxVector kStg09VisibilityCell = {10.03937f, 0.0f, 9.953704f};
