// Vorlesk, the hovering guard robot of stage 61: it floats 10 above the box
// arena's floor, sweeps along x firing its machine gun, lands to fire salvos
// of 12 missiles, and once hurt hunts player 0 with a 3D cursor and its
// energy gun. It is hurt only through its cockpit target; four hits end the
// fight.
#pragma once
#include <cstdint>

#include "platform/layout.h"
#include "port/vx_math.h"
#include "src/boss/sentinark/grobo_robot.h"

struct GroboGun;
struct Task;

// The robot's extra work (zeroed; allocated with AllocBossExtraWork).
struct VorleskWork {
    GroboGun* machineGun;
    GroboGun* cannon;
    Task* missiles[12];
    Task* cursor3D;
    Task* gunCursor;
    Task* pit;
    Task* energyGun;
    float lastDistance;
    VxAngle3 pitAngles;
    VxVector pitPosition;
    GroboSilhouetteLight light;
    void* silhouette;  // the render target's texture (null without a render device)
    VxMatrix projection;
};
KORVALE_ASSERT_LAYOUT32(sizeof(VorleskWork) == 4 * 2 + 4 * 12 + 4 * 4 + 4 + 12 + 12 + 28 + 4 + 48,
                        "VorleskWork keeps its 32-bit layout");

// The states (the action byte).
enum : uint8_t {
    kVorleskIntro = 1,
    kVorleskTakeOff = 2,
    kVorleskSweep = 3,
    kVorleskTurnBack = 4,
    kVorleskLand = 5,
    kVorleskRise = 6,
    kVorleskFireMissiles = 8,
    kVorleskEnergyGun = 9,
    kVorleskStunned = 10,
    kVorleskDefeatGround = 12,
    kVorleskHit = 14,
    kVorleskDefeatAir = 15,
};

// The live robot (null when none).
extern Task* BossVorleskTask;

// The robot at `start` (null when the task cannot be made; without the extra
// work or a motion table the task frees itself at its first frame).
Task* CreateBossVorlesk(const VxVector* start);
void ResetBossVorlesk(Task* task);
void BossVorleskExec(Task* task);
void DisplayBossVorlesk(Task* task);
void PreDisplayBossVorlesk(Task* task);
void FreeBossVorlesk(Task* task);
void SteerBossVorlesk(Task* task, float gain);
void BurnBossVorleskJets(Task* task, const VxVector* scale);
void RegisterBossVorleskCollision(Task* task);
void PlaceBossVorleskPit(Task* task);
void RestoreBossVorleskShapes(Task* task);

void BossVorleskIntro(Task* task);
void BossVorleskTakeOff(Task* task);
void BossVorleskSweep(Task* task);
void BossVorleskTurnBack(Task* task);
void BossVorleskLand(Task* task);
void BossVorleskRise(Task* task);
void BossVorleskFireMissiles(Task* task);
void BossVorleskEnergyGun(Task* task);
void BossVorleskStunned(Task* task);
void BossVorleskDefeatGround(Task* task);
void BossVorleskHit(Task* task);
void BossVorleskDefeatAir(Task* task);

// The robot's extra work (null for null or a task that is not the robot).
VorleskWork* VorleskWorkOf(Task* task);
