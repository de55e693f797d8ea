// The small dock fixtures with moving or blinking parts that stages 10 and 12
// (and their two-player variants 57 and 15) place: car stoppers with a
// warning lamp (solid ground near their centre), signal posts, turning radar
// dishes, and stage 12's destructible kinds: a signal post a hit knocks over,
// a small radar that breaks, and a searchlight tower whose head turns toward
// the nearest player and which breaks in two places (head and pole).
//
// Each stage keeps its own copy of the objects (their own constants); the
// models, node templates, lamp offsets and piece tables are stage data looked
// up by the names DockSignalDataName gives for the stage.
#pragma once
#include <cstdint>

#include "platform/layout.h"
#include "port/vx_math.h"
#include "port/vx_object.h"
#include "src/kernel/task.h"

struct CrashPiece;
struct LandTemplate;

// ---- Load functions (the object list's first execs)

void StopperLoad(Task* task);           // "STOPPER", stages 10, 57, 12 and 15
void DockSignalLoad(Task* task);        // "SIGNAL" and "SIGNAL_F", stages 10 and 57
void YardSignalLoad(Task* task);        // "SIGNAL", stages 12 and 15 (knocked over)
void DockRadarLoad(Task* task);         // "RADER", stages 10 and 57 (spins by its y angle)
void YardRadarLoad(Task* task);         // "RADER", stages 12 and 15 (spins by 144)
void YardSmallRadarLoad(Task* task);    // "RADERS", stages 12 and 15 (breaks)
void SearchlightTowerLoad(Task* task);  // "SIGNL", stages 12 and 15 (head and pole break)

// ---- Stage data (per stage: stages 10 and 57 take stage 10's, 12 and 15
// stage 12's)
//
// The stopper's land template (a LandTemplate: a node over a land collision
// model, then one word), its body and lamp (nodes over mesh models; the
// lamp node's position is where the lamp sits on the body); the signal's post
// and lamp; the radar's base and head (the head node's position is where it
// sits on the base); the small radar's base, head and broken model and its
// three-piece table (a little-endian count word, then CrashPiece rows); the
// tower's pole and head (the head node's position is its pivot); and each
// kind's texture list.
enum class DockSignalData : uint8_t {
    StopperLand,
    StopperBody,
    StopperLamp,
    StopperTexlist,
    SignalPost,
    SignalLamp,
    SignalTexlist,
    RadarBase,
    RadarHead,
    RadarTexlist,
    SmallRadarBase,
    SmallRadarHead,
    SmallRadarBroken,
    SmallRadarTexlist,
    SmallRadarPieces,
    TowerPole,
    TowerHead,
    TowerTexlist,
    Count,
};
constexpr int kDockSignalDataCount = int(DockSignalData::Count);
// The data-module name of an item for a stage, e.g. "korvaleDock12StopperLand";
// null for a stage without these fixtures.
const char* DockSignalDataName(DockSignalData data, int32_t stage);
// Records the program supplies in place of the data module's (tests; null:
// the data module's), taken as they are, whatever the stage.
extern const void* DockSignalDataOverride[kDockSignalDataCount];
// A piece table the program supplies.
struct DockSignalPieceTable {
    int32_t count;
    const CrashPiece* rows;
};

// ---- Constants

constexpr int32_t kDockSignalClass = 4;
constexpr int32_t kDockSignalScore = 20;
// Stoppers: solid while a player is within the model radius + 15 of the
// centre; the lamp dim while the stage frame mod 48 is at most 20.
constexpr float kStopperNearMargin = 15.0f;
constexpr uint32_t kDockLampDim = 0xFF808080u, kDockLampLit = 0xFFFFFFFFu;
// The stopper's land node: the template's node and word, and its world centre
// (68 bytes in the 32-bit flavour).
struct StopperNode {
    VxObject object;
    uint32_t word;
    VxVector worldCentre;
};
KORVALE_ASSERT_LAYOUT32(sizeof(StopperNode) == 68, "StopperNode is 68 bytes");
StopperNode* StopperNodeOf(const Task* task);
// The stopper's set-up after its range test, over another land template and
// display (stage 10's fuel tank and slider block use it with theirs): exec
// StopperExec, the display, destructor StopperDestructor, and with a template
// the node as the stopper makes it (low two flag bits cleared, the placement's
// position and yaw, entered in the dynamic list by its model's radius + 15,
// its world centre). Without a template the object is not solid.
void LoadStopperNode(Task* task, const LandTemplate* templ, TaskCallback display);
// The lamp tints by stage frame.
uint32_t StopperLampTint(uint32_t frame);  // dim while frame mod 48 <= 20
uint32_t SignalLampTint(uint32_t frame);   // lit while frame mod 40 < 20

// Stage 12's signal: the fall fraction f (aux-work slot) and speed v
// (user-work slot); smoke while the counter is below 60.
constexpr int32_t kYardSignalSmokeFrames = 60;
float DockFallFraction(const Task* task);
float DockFallSpeed(const Task* task);
// One frame of a knocked-over post: v = v x 0.99 + 0.008, f += v, bouncing
// at 1 (v = -0.7 |v|) and 0 (v = 0.7 |v|).
void StepDockFall(float* f, float* v);

// Radars: the spin per frame (stage 10: the placement's y angle).
constexpr int32_t kYardRadarSpin = 144, kYardSmallRadarSpin = 256;
constexpr int32_t kYardRadarEffect = 6, kYardSmallRadarEffect = 7, kYardSignalEffect = 3, kTowerBreakEffect = 5;
// The small radar's breakable part stands this far above its position; its
// counter runs to 100, and past 4 nothing is drawn.
constexpr float kSmallRadarPartHeight = 30.0f;
constexpr float kSmallRadarNoFloor = -100000.0f;
// The tower: the head's pivot in the tower's axes, its sight and turn.
constexpr VxVector kTowerHeadPivot = {-60.254f, 50.75f, -0.2f};
constexpr float kTowerSight = 300.0f;
constexpr int32_t kTowerTurnStep = 160;
// The tower's saved byte: bit 0 head destroyed, bit 1 pole fallen.
constexpr uint8_t kTowerHeadGone = 1, kTowerPoleDown = 2;

void StopperExec(Task* task);
void StopperDisplay(Task* task);
void StopperDestructor(Task* task);
void DockSignalDisplay(Task* task);
void YardSignalExec(Task* task);
void YardSignalDisplay(Task* task);
void YardSignalDestructor(Task* task);
void DockRadarExec(Task* task);
void YardRadarExec(Task* task);
void DockRadarDisplay(Task* task);
void YardSmallRadarExec(Task* task);
void YardSmallRadarDisplay(Task* task);
void YardSmallRadarDestructor(Task* task);
void SearchlightTowerExec(Task* task);
void SearchlightTowerDisplay(Task* task);
void SearchlightTowerDestructor(Task* task);
// The tower's head pivot in the world.
VxVector SearchlightTowerPivot(const ObjectWork* o);
