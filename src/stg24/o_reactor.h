// Stage 24's reactor ("DORYOKURO"): a large engine with nine glowing balls on
// its face, a core, two side launchers and moving pistons. Its body and core
// are solid ground near a player. The launchers turn towards player 0 and
// throw homing energy balls; each face ball takes two hits (the first makes
// it smoke); once all nine are down the core breaks into eight pieces with
// score and vibration, the launchers stop and the balls they threw fade out.
//
// The stage manager makes a reactor with no placement at the stage's reactor
// point while a player is within 1500 of it; that one frees itself whenever
// no viewer is within 410 of it (destroyed balls come back with the next
// reactor). The energy balls are thrown by the unmanned gun as well
// (LaunchEnergyBallLeashed).
#pragma once
#include <cstdint>

#include "port/vx_math.h"
#include "src/kernel/task.h"

namespace stg24 {

// Row 72's load function and the stage manager's child.
void LoadObjectReactor(Task* task);
void ReactorExec(Task* task);
void ReactorDisplay(Task* task);
void ReactorDestroy(Task* task);

// The core: set up by the loader (0 when its node cannot be had; the core is
// then freed), broken apart once the ball mask is back at all ones.
int32_t SetupReactorCore(Task* core);
void ReactorCoreExec(Task* task);
void ReactorCoreDisplay(Task* task);
void ReactorCoreDestroy(Task* task);
void BreakReactorCore(Task* core);

// The nine face balls (destructor: the common enemy destructor) and the two
// launchers (destructor: the empty function).
void ReactorBallExec(Task* task);
void ReactorBallDisplay(Task* task);
void ReactorLauncherExec(Task* task);
void ReactorLauncherDisplay(Task* task);

// The pistons' shake at a frame counter: 0.25 sin(0x2800 t) + 0.35 sin(0x1A00 t)
// + 0.25 sin(0x1300 t), t the counter's low 16 bits.
float ReactorShake(uint32_t counter);

// The first live reactor and the first live core (null once the core breaks
// or is freed).
extern Task* DoryokuroTask;
extern Task* DoryokuroPartTask;

// The ball mask word of a reactor (its second spare word): bit j clear while
// face ball j lives; all ones once every ball is destroyed.
uint32_t& ReactorBallMask(Task* reactor);
constexpr uint32_t kReactorAllBallsDown = 0xFFFFFFFFu;
constexpr int32_t kReactorBalls = 9;
constexpr int32_t kReactorPieces = 8;
constexpr float kReactorViewerRange = 410.0f;

// ---- Energy balls ("DrrTamaExec", level 3)

// The energy ball's user work.
struct EnergyBallWork {
    float growth;
    VxVector launch;  // the leash centre
    float leash;      // the leash distance
};
KORVALE_ASSERT_LAYOUT32(sizeof(EnergyBallWork) == 20, "EnergyBallWork is five floats");

// The reactor's thrower: the leash centre is the position, the leash 600,
// the ball marked as the reactor's (it fades once the core is gone).
Task* LaunchEnergyBall(const VxVector* position, const VxVector* velocity);
// The gun's thrower: a leash of its own, no reactor mark.
Task* LaunchEnergyBallLeashed(const VxVector* position, const VxVector* velocity, const VxVector* leashCentre,
                              float leash);
void DrrTamaExec(Task* task);
void EnergyBallDisplay(Task* task);
void EnergyBallDestroy(Task* task);
EnergyBallWork* EnergyBallWorkOf(Task* ball);

constexpr float kEnergyBallReactorLeash = 600.0f;
constexpr int32_t kEnergyBallEffect = 0x16;
// Age past which a ball goes (it lives at most 1201 frames), and the age a
// ball jumps to when player 0 leaves its leash.
constexpr uint16_t kEnergyBallLastAge = 1200;
constexpr uint16_t kEnergyBallLeashAge = 1020;

}  // namespace stg24

// The reactor's signal to the last step's reactor timer: 1 while a reactor's
// core stands (DoryokuroPartTask set), 0 once it is broken or gone. The last
// step counts its own timer up (to 50) or down (to 0) by it each frame.
int32_t Stage24ReactorTimer();
