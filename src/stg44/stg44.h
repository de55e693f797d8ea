// Stage 44 ("STG44   "): the treasure hunt in space. The hunter walks round
// planetoids and tubes whose gravity fields pull toward them, among lorries
// and boxes on looped paths, fire mines, fireballs and breakables.
//
// Both stage 44 and its two-player form, stage 50 (stg50.h), run the shared
// stage frame in the modules' order with the tables below; what they add:
// - the land: stage 44's into the sorted queue of 128 lit by the point
//   lights; stage 50's to the land manager's point-light form beside its own
//   depth-sort queue of 128;
// - the "_uv" land: the data module's 16-byte rows "uvcinfo_stg44" /
//   "uvcinfo_stg50" with their counts, taken once when the stage starts and
//   used only when every row, node, source and written vertex chunk lies in
//   the data module (otherwise no land is animated, said once). A row with a
//   source scrolls its model's texture coordinates by (speed x a) & 0x1FF
//   with a = (8 F) & 0xFFFF (16-bit products), a row without one glows from
//   dark grey to white by 0.5 + 0.5 sin(512 F);
// - the fog: three records (neutral, A from "stgNN_fogA.bin", B from
//   "stgNN_fogB.bin"; a missing file leaves that record neutral), blended
//   every frame from the neutral record toward A when the current view looks
//   up (sin of its x angle above 0) and toward B otherwise, by |sin|;
// - the exec every logic step: the mover manager "ObjSetManExec" made when
//   missing, the depth drone (stage effect 12) while player 0 is below height
//   500, and the players' gravity from the fields;
// - the hunt: the hunt's hint keys and piece paths pointed at the stage's own
//   (stage data), the hint texts "eh00NN"; all restored at the free;
// - the sky around the viewer, fog off: star field, haze dome and three
//   planets (stage 44), the sky only in stage 50.
#pragma once
#include <cstdint>

#include "src/kernel/mode.h"
#include "src/kernel/task.h"
#include "src/object/ef_fog.h"
#include "src/stagecommon/uv_rows.h"

struct ObjectList;
struct StageFrame;
struct LandTable;
struct SeTable;
struct VxTexlist;
struct VxObject;

extern ModeDescriptor Stg44Mode;
void Stg44Select();
void InitStage44();
void FreeStage44();
int32_t Stage44Exec();

constexpr int kStg44ObjectRows = 93;
constexpr int32_t kStg44SortQueue = 128;
constexpr int16_t kStg44MotionId = 86;
constexpr int16_t kStg44MotionNodes = 62;
constexpr int kStg44SeRows = 13;
constexpr float kStg44DroneHeight = 500.0f;
constexpr int32_t kStg44DroneEffect = 12, kStg44DroneFrames = 30, kStg44DroneVolume = 127;
constexpr float kStg44DroneY = 160.0f;
constexpr int kStg44HuntLists = 8;

const ObjectList* Stg44ObjectList();
// Fills the 93 rows of stage 44's list or stage 50's.
struct ObjectListRow;
void BuildSpaceHuntRows(ObjectListRow* rows, int32_t stage);
const StageFrame& Stg44Frame();
const SeTable* Stg44SeTable();

// ---- What stages 44 and 50 share ----

// The running stage's values (44 or 50).
struct SpaceHuntStage {
    int32_t stage;
    const char* logName;
    const char* uvRows;
    const char* uvCount;
    const char* uvLand;  // null: no animated land
    const char* fogA;
    const char* fogB;
    const char* hintTexts;
    TaskCallback moverExec;
    void (*bindUvList)();  // the "_uv" archive's list bound before the tables load
};
extern const SpaceHuntStage kStg44Values;
extern const SpaceHuntStage* SpaceHuntNow;

// The fog records: neutral, A and B.
struct SpaceHuntFog {
    FogData neutral, a, b;
};
extern SpaceHuntFog SpaceHuntFogNow;

// What the stage took from the data module when it started.
struct SpaceHuntData {
    LandTable* landUv;
    UvcInfoRecord* uvc;
    int32_t uvcCount;
    VxObject* sky[5];  // star field, haze dome, planets A, B, C
    VxTexlist* skyList;
};
extern SpaceHuntData SpaceHuntDataNow;
extern Task* SpaceHuntBgTask;
extern Task* SpaceHuntMoverTask;

// The scroll offset of a speed at stage frame f: (speed x ((8 f) & 0xFFFF))
// kept to 16 bits, & 0x1FF.
int32_t SpaceHuntUvOffset(int16_t speed, uint32_t frame);
// The glow colour at stage frame f.
uint32_t SpaceHuntGlowColour(uint32_t frame);
// The stage's frame steps, used by both modules' frames.
void SpaceHuntStart(const SpaceHuntStage& values);
void SpaceHuntAfterInitStep(int step);
void SpaceHuntOwnFree();
// A stage's paths, as its path list names them (none: an empty list).
void SpaceHuntStartPaths(int32_t stage);
int32_t SpaceHuntExec();
// "BgExec" and its displays (the exec: fog blend, UV rows, missed players).
void SpaceHuntBgExec(Task* task);
void Stage44BgDisplay(Task* task);
void Stage44SkyDisplay(Task* task);
void SpaceHuntBgDestructor(Task* task);
// The fog blend for a view's x angle.
void SpaceHuntBlendFog(int32_t viewAngleX);
