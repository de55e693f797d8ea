// Quorravel, the flying guard robot of stage 62: a hovering gunship that
// strafes the box arena with its machine gun, lands to launch volleys of
// twelve missiles and fires energy bombs at a chasing 3D cursor. It is hurt
// only through its cockpit target and takes five hits.
#pragma once
#include <cstdint>

#include "platform/layout.h"
#include "port/vx_math.h"
#include "src/boss/sentinark/grobo_robot.h"

struct GroboGun;
struct Task;

// The robot's extra work (zeroed; allocated with AllocBossExtraWork).
struct QuorravelWork {
    GroboGun* machineGun;
    GroboGun* energyTurret;
    Task* missiles[12];
    Task* cursor3D;
    Task* gunCursor;
    Task* pit;
    Task* energyGun;
    VxAngle3 pitAngles;
    VxVector pitPosition;
    float lastDistance;
    GroboSilhouetteLight8 light;
    void* silhouette;  // the render target's texture (null without a render device)
    VxMatrix projection;
};
KORVALE_ASSERT_LAYOUT32(sizeof(QuorravelWork) == 4 * 2 + 4 * 12 + 4 * 4 + 12 + 12 + 4 + 32 + 4 + 48,
                        "QuorravelWork keeps its 32-bit layout");

// Flags of the robot's ObjectWork beyond the shared ones.
constexpr uint16_t kQuorravelClosePushed = 0x1000;
constexpr uint16_t kQuorravelSkipFire = 0x4000;
// The set entry's position is raised by this much.
constexpr float kQuorravelRaise = 50.0f;

enum : uint8_t {
    kQuorravelIntro = 1,
    kQuorravelChoose = 2,
    kQuorravelStrafe = 3,
    kQuorravelTurnBack = 4,
    kQuorravelApproach = 5,
    kQuorravelHover = 6,
    kQuorravelVolley = 8,
    kQuorravelEnergyGun = 9,
    kQuorravelHurt = 10,
    kQuorravelDefeat = 11,
};

extern Task* BossQuorravelTask;

// 1 when the robot was made, 0 when an allocation failed (the task then
// frees itself).
int32_t CreateBossQuorravel(const VxVector* setPosition);
void ResetBossQuorravel(Task* task);
void BossQuorravelExec(Task* task);
void DisplayBossQuorravel(Task* task);
void PreDisplayBossQuorravel(Task* task);
void FreeBossQuorravel(Task* task);
void SteerBossQuorravel(Task* task, float gain);

QuorravelWork* QuorravelWorkOf(Task* task);
