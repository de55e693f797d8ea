// Tundrel, the guard robot of stage 60, fought in the round arena of radius
// 120: built like Vorlesk, it starts standing, has only the machine gun,
// sweeps more often and fires 8 to 16 missiles by its health. It cannot be
// hurt until it has first risen above height 5.
#pragma once
#include <cstdint>

#include "platform/layout.h"
#include "port/vx_math.h"
#include "src/boss/sentinark/grobo_robot.h"

struct GroboGun;
struct Task;

// The robot's extra work (zeroed; allocated with AllocBossExtraWork).
struct TundrelWork {
    GroboGun* machineGun;
    Task* missiles[16];
    Task* gunCursor;
    Task* pit;
    float lastDistance;
    VxAngle3 pitAngles;
    VxVector pitPosition;
    GroboSilhouetteLight light;
    void* silhouette;  // the render target's texture (null without a render device)
    VxMatrix projection;
};
// The listed fields: 184 bytes in the 32-bit layout (our projection matrix
// is 12 floats, where a 4 x 4 one would make the record 200 bytes).
KORVALE_ASSERT_LAYOUT32(sizeof(TundrelWork) == 4 + 4 * 16 + 4 + 4 + 4 + 12 + 12 + 28 + 4 + 48,
                        "TundrelWork keeps its 32-bit layout");

// Flag 0x1000: not yet hittable (from the end of the introduction until the
// robot first rises above height 5).
constexpr uint16_t kTundrelNotHittable = 0x1000;

enum : uint8_t {
    kTundrelIntro = 1,
    kTundrelTakeOff = 2,
    kTundrelSweep = 3,
    kTundrelTurnBack = 4,
    kTundrelLand = 5,
    kTundrelRise = 6,
    kTundrelFireMissiles = 8,
    kTundrelStunned = 9,
    kTundrelDefeatGround = 10,
    kTundrelHit = 12,
    kTundrelDefeatAir = 13,
};

extern Task* BossTundrelTask;

Task* CreateBossTundrel(const VxVector* start);
void ResetBossTundrel(Task* task);
void BossTundrelExec(Task* task);
void DisplayBossTundrel(Task* task);
void PreDisplayBossTundrel(Task* task);
void FreeBossTundrel(Task* task);
void BurnBossTundrelJets(Task* task, const VxVector* scale);
void RegisterBossTundrelCollision(Task* task);
void PlaceBossTundrelPit(Task* task);
void RestoreBossTundrelShapes(Task* task);

void BossTundrelIntro(Task* task);
void BossTundrelTakeOff(Task* task);
void BossTundrelSweep(Task* task);
void BossTundrelTurnBack(Task* task);
void BossTundrelLand(Task* task);
void BossTundrelRise(Task* task);
void BossTundrelFireMissiles(Task* task);
void BossTundrelStunned(Task* task);
void BossTundrelDefeatGround(Task* task);
void BossTundrelHit(Task* task);
void BossTundrelDefeatAir(Task* task);

TundrelWork* TundrelWorkOf(Task* task);
