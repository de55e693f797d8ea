// The ghost boss: one large floating body that circles the round arena on a
// track of radius 200 about the arena centre, served by its eyes, tail parts,
// companion, fire attacks and cameras (bogy_fire.h, bogy_tail.h). Its state
// machine lives in bogy_states.cpp, its floor image in bogy_floor_image.cpp.
#pragma once

#include <cstdint>

#include "platform/layout.h"
#include "port/vx_math.h"
#include "src/object/topdown_target.h"

struct Task;
struct ObjectWork;
struct MoveWork;
struct BossWork;

// The boss's own record (the extra record of its BossWork), zero-filled at
// creation. An in-memory record: native layout, its 32-bit size asserted.
struct BogyWork {
    uint8_t lightMode;     // 0 or 1: which land group shows
    uint8_t movementMode;  // 0-5
    uint8_t pattern;       // 1-11 (2 at the start)
    uint8_t spare;
    uint8_t savedSubstate;  // sub-state to return to after a hit in states 10 and 11
    Task* companion;
    Task* sandTimer;  // key 0, run time 1380
    Task* glow;
    Task* attack;  // the current fire attack or effect; killed on every state change
    Task* tailA;
    Task* tailB;
    Task* camera;
    Task* eyeA;
    Task* eyeB;
    float lightLevel;  // diffuse of stage light 2
    VxVector viewpoints[8];
    TopDownProjectionTarget floorImage;
};
KORVALE_ASSERT_LAYOUT32(sizeof(BogyWork) == 228, "BogyWork keeps its 32-bit layout");

// ObjectWork flags of the boss.
constexpr uint16_t kBogyFlagRecoil = 0x0004;
constexpr uint16_t kBogyFlagSwing = 0x0200;
constexpr uint16_t kBogyFlagReversed = 0x0100;     // circling direction
constexpr uint16_t kBogyFlagTranslucent = 0x0400;  // drawn with the fade level
constexpr uint16_t kBogyFlagSteer = 0x0800;        // steer toward the target point
constexpr uint16_t kBogyFlagCompanionChecked = 0x2000;

// Boss states (the action byte).
enum BogyState : uint8_t {
    kBogyIntro = 0,
    kBogyDrift = 1,
    kBogyCircle = 2,
    kBogyFollow = 3,
    kBogyVolley = 4,
    kBogyWarp = 5,
    kBogySweep = 6,
    kBogyLunge = 7,
    kBogyShrink = 8,
    kBogyRegrow = 9,
    kBogyRoam = 10,
    kBogyKnocked = 11,
    kBogyDefeat = 12,
};

constexpr float kBogyCentreX = 200.0f;
constexpr float kBogyCentreY = -40.0f;
constexpr float kBogyCentreZ = 0.0f;
constexpr float kBogyTrackRadius = 200.0f;
constexpr int kBogyShapeCount = 11;
constexpr int32_t kBogySandRunTime = 1380;

// The boss's movement values kept in its MoveWork (the owner words).
struct BogyMoveFields {
    float& centreX;
    float& hover;  // hover height
    float& centreZ;
    int32_t& trackAngle;
    int32_t& wobbleX;  // in state 10 the scale-pulse phase
    int32_t& wobbleY;
    int32_t& wobbleZ;
    int32_t& counter;  // state 5
    int32_t& spin;
    float& scaleStepX;
    float& scaleStepY;
    float& scaleStepZ;
    float& fade;  // 0 opaque, -1 invisible
    float& maxSpeed;
    float& trackRadius;
    float& silhouetteFrame;  // 0 up to 15
    float& floorHeight;
    float& climbBase;  // -3.0 (the MoveWork default)
};
BogyMoveFields BogyMove(MoveWork* move);

// ---- creation, exec, display, destructor ----
Task* CreateBossBogy(const VxVector& position, int32_t yaw, const VxVector& arenaCentre);
void BossBogyExec(Task* task);
void BogyDisplay(Task* task);
void BogyFloorImageDisplay(Task* task);
void BogyDestroy(Task* task);

// ---- what the companion, tail parts, eyes and fire read ----
Task* GetBossBogyTask();
uint8_t GetBossBogyState();                        // 255 without a boss
uint8_t IsBossBogyReversed();                      // 1 reversed, 0 not, 255 without a boss
float GetBossBogyScale();                          // scale X (0 without a boss)
uint8_t GetBossBogyPatternClass(uint8_t pattern);  // 1, 2, 4, 6 or 255
void SetBogyLightMode(Task* task, int32_t mode);
void SetBogyState(Task* task, int32_t state);
// The boss's records (null without a boss or record).
BogyWork* GetBogyWork(Task* task);
BossWork* GetBogyBossWork(Task* task);
// The world positions the node hook stored at the last draw: 0 and 1 the eye
// nodes, 2 the bowl node, 3 the sweep node, 4 the node of shape 5, 5 one more.
constexpr int kBogyNodePointCount = 6;
const VxVector& BogyNodePoint(int index);

// ---- track geometry (about the arena centre (200, -40, 0)) ----
// The angle of (x - 200, z) in 65,536 a turn.
int32_t BogyAngleAboutCentre(const VxVector& point);
// That angle + 0x4000 (- 0x4000 while the boss's direction flag is set).
int32_t BogyTrackDirectionAt(const VxVector& point);
// The point projected onto the track (radius 200, height kept), turned by
// `k` in the circling direction (a negative k turns it back).
VxVector BogyTrackPointAhead(const VxVector& point, int32_t k);

// ---- the phase table (indexed by the health as an integer 0-4) ----
struct BogyPhaseRow {
    uint8_t circleSeconds;
    uint8_t bowlsPerVolley;
    uint8_t sweepSeconds;
    uint8_t roamStyle;
    float floorFactor;
    float wallFactor;
};
static_assert(sizeof(BogyPhaseRow) == 12, "a phase row is 12 bytes");
const BogyPhaseRow& BogyPhase(float health);
