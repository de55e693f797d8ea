// Stage 43 ("STG43   "): the walker's space stage with its two path carts,
// the drill chaser and the final jump; stage 53 ("STG53   ", stg53.h) is its
// two-player battle on the same geometry.
//
// The module runs the later stages' frame (StageFrameOrder::Module) with
// these choices: the land "objLandTable0043" with its sorted queue of 128
// and point lights by height, and the stage's visibility picture; the
// background table {"bgtex43", the land's list} over the sky's model list
// (its lists in the data), then the object table {"objtex_stg43",
// "efftex_common", "objtex_common", "landtx43_uv" into the data module's
// "texlist_landtx43_uv", the land's list}; the 77-row object list; the
// two built-in lights, then "stg43_light.bin"; the music's fade-in and the
// stage's music right after the lights (unless a mini event is pending); the
// stage's paths (the first two are the carts'); "BgExec"; the death zones;
// motion 86 (33 nodes) entered when its slot is empty; hook slots 0 and 2
// and the bomb-fire glow in slot 10, each when empty; the stored fog on;
// "mh0043" and the hint boxes "bh0043"; the fog task without a file, then
// "stg43_fogA.bin"; bank "se_ac_cw.mlt" with the stage's 19-row effect
// table; the broken-down smoke and the laser textures; the low-gravity
// debris (damping 0.99, gravity 0.03, 90 frames plus 0-30).
//
// The mode exec (StartCartManager) makes the cart manager "ObjSetManExec"
// whenever none runs.
//
// "BgExec" animates the "_uv" land through the data module's 20-byte rows
// "uvcinfo_stg43" ("uvcCount_stg43" of them), taken when the stage starts
// (again after a change of data module) and used only when every row, node,
// source and written vertex chunk lies inside the module: a scroll row moves
// its model's texture coordinates by (speed x a) & 0x1FF, a = (35 F) & 0xFFFF;
// a glow row colours its first vertex chunk LerpColor((16, 16, 16) -> white,
// 0.5 + 0.5 sin(512 F)). Its display draws the sky around the viewer with the
// fog off (planets A and B turning X F + 0x3000 / 2F + 0x3000 and Y 2F / 4F,
// the haze dome, the star field), then the "_uv" land table.
#pragma once
#include <cstdint>

#include "port/vx_math.h"
#include "src/kernel/mode.h"
#include "src/kernel/task.h"
#include "src/stagecommon/stage_data_finds.h"
#include "src/stagecommon/uv_rows.h"
#include "src/stg43/stg43_data.h"

struct ObjectList;
struct StageFrame;
struct SeTable;
struct LandTable;
struct LandVisibilityColour;
struct VxTexlist;
struct VxObject;

extern ModeDescriptor Stage43Mode;
void Stg43Select();
void InitStage43();
void FreeStage43();
// The mode's exec: the cart manager whenever none exists.
int32_t StartCartManager();

constexpr int kStage43ObjectRows = 77;
constexpr int kStage53ObjectRows = 78;
constexpr int32_t kStage43SortQueue = 128;
constexpr int16_t kStage43MotionId = 86;
constexpr int16_t kStage43MotionNodes = 33;
constexpr int kStage43SeRows = 19;
constexpr int kStage43VisibilityRows = 5;
extern const LandVisibilityColour kStage43VisibilityColours[kStage43VisibilityRows];
constexpr float kStage43VisibilityCell = 100.0f;
extern const VxVector kStage43VisibilityOrigin;

const ObjectList* Stage43ObjectList();
const ObjectList* Stage53ObjectList();
const StageFrame& Stage43Frame();
const SeTable* Stage43SeTable();

// The finds of the running stage (53's in stage 53, else 43's).
StageItemFinds<Stg43Data>& Stg43StageFinds();

// ---- "BgExec" and its displays ----

namespace stg43 {
void BgExec(Task* task);
void BgDestructor(Task* task);
}  // namespace stg43
void Stage43BgDisplay(Task* task);
void Stage43BgSkyDisplay(Task* task);
void DrawStage43Sky();
extern Task* Stage43BgTask;

// The sky's element angles at stage frame f (planet A, planet B).
struct SkyPlanetTurn {
    int32_t x, y;
};
SkyPlanetTurn Stage43PlanetTurn(int planet, uint32_t frame);
// A sky tree drawn with its list (nothing without a tree), and a planet drawn
// about its model's centre (see stg43.cpp), the draws of both stages' skies.
void Stage43DrawSkyTree(VxObject* tree, VxTexlist* list);
void Stage43DrawSkyPlanet(VxObject* node, VxTexlist* list, SkyPlanetTurn turn, bool scaleFirst);

// The scroll offset of a speed at stage frame f: (speed x a) & 0x1FF with
// a = (35 f) & 0xFFFF, the product taken in 16 bits.
int32_t Stage43UvOffset(int32_t speed, uint32_t frame);
// The glow rows' colour at stage frame f.
uint32_t Stage43GlowColour(uint32_t frame);
// One pass over rows checked when they were taken (a row without a node is
// skipped).
void Stage43AnimateRows(const UvcInfoRecord* rows, int32_t count, uint32_t frame);

// What the module takes from the data module when the stage starts (and again
// when the data module changes): the "_uv" land table, the UV rows and the
// sky.
struct Stage43Data {
    LandTable* landUv;
    VxTexlist* texUv;
    UvcInfoRecord* uvc;
    int32_t uvcCount;
    uint32_t generation;  // the data module's load the rows were taken from
    VxObject* planet[2];
    VxObject* haze;
    VxObject* stars;
    VxTexlist* planetList[2];
    VxTexlist* hazeList;
    VxTexlist* starList;
};
extern Stage43Data Stage43DataNow;
void Stage43TakeData();
void Stage43ForgetData();
// UV passes run (frames whose rows were rewritten) since the stage started.
extern int32_t Stage43UvPasses;
