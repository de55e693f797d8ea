// What stage 22 takes from the data module when it starts, each record checked
// to lie inside the module image: the three land tables (the main one, the
// animated set "_uv" and the flash set "_x") with their texture lists, the UV
// animation rows "uvcd_stg22" with their count "uvcdCount_stg22", and the
// stage data of ours (chase-light models and trees, the strip decoration, the
// space sky, the animated surfaces). A missing or unsound record is empty:
// nothing of it is drawn or animated, and its absence is said once in the
// debug output. Every write into these records (vertex colours, UVs, texture
// numbers) is absolute each frame.
#pragma once
#include <cstdint>

#include "platform/layout.h"
#include "port/vx_math.h"

struct LandTable;
struct VxTexlist;
struct VxObject;
struct VxChunkModel;

// One UV animation row: the model node, the key animation or UV record, and
// the mode (0 evaluates the key animation, else offsets the UVs).
struct Stage22UvRow {
    Ref32<VxObject> node;
    Ref32<const void> record;
    int32_t mode;
};
static_assert(sizeof(Stage22UvRow) == 12, "uvcd rows are 12 bytes");

constexpr int kStage22SurfaceCount = 22;
constexpr uint32_t kStage22UvRowCapacity = 1024;

struct Stage22Data {
    LandTable* land;
    LandTable* landUv;
    LandTable* landFlash;
    VxTexlist* texUv;
    VxTexlist* texFlash;
    Stage22UvRow* uvRows;
    int32_t uvCount;
    VxChunkModel* chaseModel[2];
    VxObject* chaseTree[2];
    VxObject* strip;
    VxObject* sky;
    VxObject* surfaces[kStage22SurfaceCount];
};
extern Stage22Data Stage22DataNow;

// Looks every record up afresh (the stage init); forgets them (its free).
void Stage22TakeData();
void Stage22ForgetData();

// Player 0's collision centre (the origin without player 0).
VxVector Stage22PlayerCentre();
// The land groups of the screen being drawn.
uint32_t Stage22ScreenGroups();

// The background table's companion lists the displays draw with.
enum class Stage22List { Strip, Surfaces, Sky, Marker };
VxTexlist* Stage22Texlist(Stage22List which);

// ---- Stage 22's stage data
//
// The two chase-light models of the land table (chunk models: an entry whose
// node holds one of them is drawn as that model's chase-light tree), the two
// chase-light trees (VxObject chains of four nodes linked by siblings), the
// strip decoration and the space sky (VxObject nodes), and the animated
// surfaces (a little-endian count word, then that many VxObject pointers; 22
// are read).
enum class Stg22Data {
    ChaseModelA,
    ChaseModelB,
    ChaseTreeA,
    ChaseTreeB,
    StripModel,
    SkyTree,
    Surfaces,
};
const char* Stg22DataName(Stg22Data data);
// ---- Stage 22's gravity switch and tubes
//
// Drawn models, each a VxObject node whose model is a chunk model: the switch's
// base, arrow and lever; the hatch frame and its two leaves, the mouth, its two
// lamps, the cover, the two cover pieces and the ring. Solids, each a VxObject
// node whose model is a land collision model: the switch's, the hatch's and
// the mouth's. The switch's and the tubes' texture lists (VxTexlist), and the
// three tube polylines (TubePolyline of src/stg22/tube.h, kind 0, points
// little-endian floats, mouth end first).
enum class Stg22GravityTubeData {
    SwitchBase,
    SwitchArrow,
    SwitchLever,
    SwitchTexlist,
    TubePath0,
    TubePath1,
    TubePath2,
    HatchFrame,
    HatchLeaf1,
    HatchLeaf2,
    Mouth,
    MouthLamp1,
    MouthLamp2,
    Cover,
    CoverPiece1,
    CoverPiece2,
    Ring,
    TubeTexlist,
    SwitchSolid,
    HatchSolid,
    MouthSolid,
};
const char* Stg22GravityTubeDataName(Stg22GravityTubeData data);
