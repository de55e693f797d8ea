// Stage 30's "BgExec" task and its displays, and what they read.
//
// Each frame the task (in this order) animates the land table "_uv" through the
// data module's "uvcinfo_stg30" rows (texture scroll or a pulsing vertex
// colour), sets players on fire while their miss in a death zone runs, now and
// then sends a meteor streak past a camera, drops the large block at the tunnel
// entrance, fills the tube with bursts, rumble and vibration while player 0 is
// inside, and moves the fog from record A to record B over 30 frames and back.
// Its main display draws the backdrop (four layers around the camera) and the
// animated land table; its sorted display draws the backdrop again.
#pragma once
#include <cstdint>

#include "platform/layout.h"
#include "port/vx_math.h"
#include "src/object/ef_fog.h"
#include "src/stagecommon/uv_rows.h"
#include "src/kernel/task.h"

struct VxObject;
struct KeyAnimation;
struct LandTable;
struct VxTexlist;

namespace stg30 {
void BgExec(Task* task);
}  // namespace stg30
void Stage30BgDisplay(Task* task);
void Stage30BgSortedDisplay(Task* task);
void Stage30BgDestructor(Task* task);
void DrawStage30Sky();
extern Task* Stage30BgTask;

// The tunnel: its segment from P1 down to P2, and the area y < -21022,
// z < 11350.
extern const VxVector kStage30TunnelTop;     // P1
extern const VxVector kStage30TunnelBottom;  // P2
constexpr float kStage30TunnelAreaY = -21022.0f, kStage30TunnelAreaZ = 11350.0f;
constexpr float kStage30EntranceRadius = 400.0f, kStage30TubeRadius = 500.0f;
constexpr int32_t kStage30FogSteps = 30;
constexpr int32_t kStage30BurstCoolDown = 80;
constexpr int32_t kStage30MaxBursts = 15;
bool Stage30InTunnelArea(const VxVector& p);
// Inside the tube: nearer than 500 to the tube's line and its nearest point on
// the line nearer than the segment's length to both ends.
bool Stage30InTube(const VxVector& p);
// The nearest point of the tube's line.
VxVector Stage30TubePoint(const VxVector& p);
// Within 400 of P1 and below it: the large block's zone.
bool Stage30AtEntrance(const VxVector& p);

// The fog counter (0..30) and the burst cool-down of the task (0 without one).
int32_t Stage30FogCounter(const Task* task);
int32_t Stage30BurstCoolDown(const Task* task);

// The two fog records the init loads and the stage's no-fog record (zeroed,
// far distance 100000).
extern FogData Stage30FogA, Stage30FogB;
extern FogData NoFogData;
// The fog task's record as the stage fills it: data A, data B, the factor and
// the busy flag (written 0).
struct FogBlendRecord {
    FogData* a;
    FogData* b;
    float factor;
    int32_t busy;
};
extern FogBlendRecord FogBlend;
// The two status bytes with which the shell asks the stage for its neutral fog.
extern uint8_t FogRequestBytes[2];

// The burst debris (bursts.h) and the meteor streaks (meteors30.h) the task
// makes: the bursts' first exec, their set-up (true when the record could be
// made), the live bursts, and the streaks' first exec.
void ObjectBurst(Task* task);
void ObjectMeteoFall_stg30(Task* task);
bool SetUpBurst(Task* task);
int32_t CountLiveBursts();

// ---- The routines stage 40's "BgExec" and displays run with its values ----

// A meteor streak's values: its chance each frame, its task's exec and name.
struct SpaceStreakValues {
    float chance;
    TaskCallback exec;
    const char* taskName;
};
extern const SpaceStreakValues kStage30StreakValues;  // 0.05, "ObjectMeteoFall_stg30"
// Camera 0 there: draws r, and when r is below the chance and FreezeByte is
// clear, makes a streak task 3000 + 500 r out, 2500 up, turned about y round
// a camera's eye. True when a streak was made.
bool SpaceMeteorStreak(const SpaceStreakValues& values);
// Players 0 and 1 whose miss in a death zone runs give off fire.
void SpaceBurnPlayers();
// The common display pass skips this screen's levels 2 to 5.
bool SpaceScreenHidden();
// A backdrop tree of mesh models whose every node and model lies in the module.
bool SpaceMeshTreeFits(const VxObject* tree);
// A backdrop tree drawn with its list; a planet turned about its node's
// point (lowered by 2509.28, X then Y, scaled 2).
void SpaceDrawMeshTree(VxObject* tree, VxTexlist* list);
void SpaceDrawPlanet(VxObject* node, VxTexlist* list, int32_t turnX, int32_t turnY);

// What the module takes from the data module when the stage starts (each
// record checked to lie inside the module image) and forgets when it ends.
struct Stage30Data {
    LandTable* landUv;
    VxTexlist* texUv;
    UvcInfoRecord* uvc;
    int32_t uvcCount;
    VxObject* backdrop[2];
    VxObject* planetNode[2];
    VxTexlist* backdropList[2];
    VxTexlist* planetList[2];
};
extern Stage30Data Stage30DataNow;
void Stage30TakeData();
void Stage30ForgetData();
// The counts the last frames made: meteor streaks and bursts asked for.
struct Stage30Counts {
    int32_t meteors;
    int32_t entranceBlocks;
    int32_t tubeBursts;
    int32_t rumbles;
    int32_t vibrations;
};
extern Stage30Counts Stage30CountsNow;
