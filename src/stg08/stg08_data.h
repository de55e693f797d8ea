// Stage 8's static tables (the 85-row object list, the effect table, the two
// default lights) and the names its module and its small objects look their
// own stage data up by in the data module (through FindStageData of
// src/kernel/stage_data.h). The sample tree and users' trees export the data
// under these names. The stage's music, bank code, motion list, hint key
// table, piece paths and piece look use the common names of StageModuleData
// and StageTable; its death zones and paths the names below.
//
// The look-ups here are checked: a record is taken only when it lies whole in
// the data module; each miss is said once for each data module loaded, and
// the object then draws a plain box in place of its model (or nothing, for a
// glow). A find is kept until another data module is loaded, so that the
// displays that look their models up every frame pay for it once.
#pragma once
#include <cstdint>

#include "src/stagecommon/stage_rows.h"

struct SeEntry;
struct StageLight;
struct VxMeshModel;
struct VxObject;
struct VxTexlist;

enum class Stg08Data : uint8_t {
    // The stage's model arrays: groups of texture lists (each group ended by
    // null, the groups ended by null) that take the object texture table's
    // textures by name; and the names of "objtex_stg08"'s textures in the
    // archive's order (a VxTexlist of named entries the archive loads into).
    ModelArrays,
    ObjectTextureNames,
    // The ceiling light: its lamp and glow (nodes over mesh models) and their
    // list of two textures.
    LightLamp,
    LightGlow,
    LightTexlist,
    // The fan (a node over a mesh model) and its list.
    FanModel,
    FanTexlist,
    // The floor panel (a node over a mesh model) and its three lists, one per
    // colour choice.
    PanelModel,
    PanelTexlist0,
    PanelTexlist1,
    PanelTexlist2,
    // The pickable object (a node over a mesh model) and its list.
    PickModel,
    PickTexlist,
    Count,
};
constexpr int kStg08DataCount = int(Stg08Data::Count);
// The data-module name of an item, e.g. "korvaleStg08LightLamp".
const char* Stg08DataName(Stg08Data data);
// The stage's death-zone list and path list (under the stage-data rows the
// module names).
constexpr const char* kStg08DeathZonesName = "korvaleDeathZones0008";
constexpr const char* kStg08PathsName = "korvalePaths0008";

// Checked look-ups by item (null on a miss, said once per data module): a
// node whose model is a mesh model lying in the module, its mesh model, and a
// texture list of at least `least` textures.
VxObject* Stg08MeshNode(Stg08Data data);
VxMeshModel* Stg08Mesh(Stg08Data data);
VxTexlist* Stg08Texlist(Stg08Data data, uint32_t least = 0);
// The same by any data-module name of stage 8's objects (their owners' names).
VxObject* Stg08MeshNodeNamed(const char* name);
VxTexlist* Stg08TexlistNamed(const char* name, uint32_t least = 0);
// Records the program supplies in place of the data module's (tests; null:
// the data module's), taken as they are: a model item holds a VxObject, a
// list item a VxTexlist.
extern const void* Stg08DataOverride[kStg08DataCount];
// Says `line` unless it was said since the data module was last loaded.
void Stg08SayOnce(const char* line);

// One row of the object list (src/stagecommon/stage_rows.h).
using Stg08RowSpec = StageRowSpec;
constexpr int kStg08ObjectRows = 85;
extern const Stg08RowSpec kStg08Rows[kStg08ObjectRows];
// Rows the sample tree and the tests name.
constexpr uint16_t kStg08RowRing = 0, kStg08RowSwitch = 9, kStg08RowGoal = 14, kStg08RowPanel = 60, kStg08RowLaser = 61,
                   kStg08RowTank = 62, kStg08RowCrate = 63, kStg08RowCashBox = 64, kStg08RowFan = 65,
                   kStg08RowWind = 66, kStg08RowRedLamp = 67, kStg08RowLight = 68, kStg08RowContainer = 69,
                   kStg08RowPick = 70, kStg08RowFogZone = 71, kStg08RowMoney = 72, kStg08RowFurniture = 77,
                   kStg08RowWind2 = 78, kStg08RowPlatform = 84;

// The effect table: 0x00 cue 0 of slot 5, 0x01-0x03 cues 1-3 of slot 5, 0x04
// cue 51 of slot 5, 0x05 cue 0 of slot 6, 0x06 cue 1 of slot 6 (all at the
// default range).
constexpr int kStg08SeRowCount = 7;
extern const SeEntry kStg08SeRows[kStg08SeRowCount];

// Light A (slots 0, 2, 3) and light B (slot 1).
extern const StageLight kStg08DefaultLights[2];

// The piece paths the treasure hunt takes from the stage data.
constexpr int kStg08PiecePaths = 8;
