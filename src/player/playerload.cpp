#include "src/player/playerload.h"

#include <cmath>

#include "port/vx_immediate.h"
#include "src/land/c_colli.h"
#include "src/kernel/hud_state.h"
#include "src/land/land.h"
#include "src/land/land_ground.h"
#include "src/kernel/memory.h"
#include "src/player/player.h"
#include "src/player/player_actions.h"
#include "src/player/player_hooks.h"
#include "src/player/player_input.h"
#include "src/player/player_move.h"
#include "src/player/player_physics.h"
#include "src/player/player_service.h"
#include "src/player/score.h"
#include "src/player/walker_record.h"
#include "src/kernel/sequence.h"
#include "src/kernel/task.h"

int32_t KartCourseType = 0;
uint8_t KartRacerByte = 0;
uint8_t KartModeFlag = 0;
PlayerRunTrace PlayerZeroTrace = {};
PlayerRunTrace PlayerOneTrace = {};

namespace {

// The test character is drawn as an upright magenta box (a colour the sample
// stage does not use), enlarged so it shows from the default view.
constexpr uint32_t kTestCharacterColour = 0xFFFF00FFu;

void TestCharacterDisplay(Task* task) {
    const ObjectWork* object = task->objectWork;
    const auto* work = reinterpret_cast<const PlayerWork*>(task->userWork);
    if (object == nullptr || work == nullptr || vxCurrentMatrix() == nullptr) return;
    const float r = work->physics.bodyRadius * 2.5f, h = work->physics.bodyHeight * 3.0f;
    const bool pushed = vxPushMatrix() != 0;
    vxTranslate(vxCurrentMatrix(), object->pos.x, object->pos.y, object->pos.z);
    vxRotateY(vxCurrentMatrix(), -object->ang.y);
    vxBeginPolygon3D(0);
    vxDrawColoredBox3D(-r, 0.0f, -r, r, h, r, kTestCharacterColour, false);
    if (pushed) vxPopMatrix();
}

const char kPlayerLoadSource[] = "..\\..\\src\\playerload";

void PlayerDestructor(Task* task) {
    const auto* work = reinterpret_cast<const PlayerWork*>(task->userWork);
    if (work != nullptr) ReleasePlayerWork(work->playerNumber);
}

}  // namespace

// The test character's frame: ground contact and the damage check, the ground
// or air model, a jump from the ground, the integration, the move and what
// follows it.
void TestCharacterExec(Task* task) {
    auto* work = reinterpret_cast<PlayerWork*>(task->userWork);
    ObjectWork* object = task->objectWork;
    PlayerVelocityWork* velocity = task->velocityWork;
    if (work == nullptr || object == nullptr || velocity == nullptr || work->sphereQuery == nullptr) return;
    UpdatePlayerGroundContact(task, object, velocity, work);
    if (PlayerImmunityTimer(object) > 0) --PlayerImmunityTimer(object);
    else CheckPlayerDamage(object, work);
    const ControlRecord& control = ControlRecords[work->playerNumber & 7];
    const bool canAct = (object->flags & kPlayerFlagNoControl) == 0;
    if ((object->flags & (kPlayerFlagOnGround | kPlayerFlagHeld)) != 0) {
        CalcPlayerGroundAccel(object, velocity, work);
        if (canAct && (control.pressed & input_bits::kA) != 0) {
            // The jump: up speed word 6, the hold counter from 0.
            work->localSpeed.y = work->physics.jumpSpeed;
            work->acceleration.y = 0.0f;
            work->jumpHold = 0;
            object->flags = uint16_t(object->flags & ~(kPlayerFlagOnGround | kPlayerFlagHeld));
        }
    } else {
        CalcPlayerAirAccel(work, object, velocity);
        if (work->localSpeed.y > 0.0f && CountPlayerJumpHold(work) == 1) work->acceleration.y += work->physics.jumpLift;
    }
    IntegratePlayerSpeed(object, work, velocity);
    PlayerCollideAndMove(object, velocity, work);
    UpdatePlayerSpeedFromVelocity(object, velocity, work);
    ProbePlayerFloorAndCeiling(object, work);
    if (object->collision != nullptr) {
        CollisionRegister(task);
        CollisionSetRadius(task, vxVectorLength(&work->localSpeed) + work->physics.bodyHeight);
    }
    ResetPlayerFrameState(velocity, object, work);
    RecordPlayerRunTrace(object, work);
}

namespace {

// Player 1's step: where it is and which actions it went through.
void RecordPlayerOneTrace(const ObjectWork* object) {
    PlayerRunTrace& t = PlayerOneTrace;
    t.highest = t.valid ? std::fmax(t.highest, object->pos.y) : object->pos.y;
    t.lowest = t.valid ? std::fmin(t.lowest, object->pos.y) : object->pos.y;
    t.rings = LiveCounters.rings[1];
    t.last = object->pos;
    if (t.valid == 0) t.firstFrame = StageLogicFrames;
    t.lastFrame = StageLogicFrames;
    ++t.steps;
    const uint32_t n = t.actionCount;
    if (n < kPlayerRunTraceActions && (n == 0 || t.actions[n - 1] != object->action))
        t.actions[t.actionCount++] = object->action;
    t.valid = 1;
}

}  // namespace

void RecordPlayerRunTrace(const ObjectWork* object, const PlayerWork* work) {
    if (object == nullptr || work == nullptr) return;
    if (work->playerNumber == 1) RecordPlayerOneTrace(object);
    if (work->playerNumber != 0) return;
    PlayerZeroTrace.highest = PlayerZeroTrace.valid ? std::fmax(PlayerZeroTrace.highest, object->pos.y) : object->pos.y;
    PlayerZeroTrace.lowest = PlayerZeroTrace.valid ? std::fmin(PlayerZeroTrace.lowest, object->pos.y) : object->pos.y;
    PlayerZeroTrace.rings = LiveCounters.rings[0];
    PlayerZeroTrace.score = LiveCounters.score;
    PlayerZeroTrace.techniques = TechniqueCount;
    PlayerZeroTrace.health = work->health;
    if (StageEnded == 0) {
        PlayerZeroTrace.beforeEnd = object->pos;
    } else if (PlayerZeroTrace.cleared == 0) {
        PlayerZeroTrace.cleared = 1;
        PlayerZeroTrace.clearedFrame = StageLogicFrames;
    }
    PlayerZeroTrace.last = object->pos;
    if (PlayerZeroTrace.valid == 0) PlayerZeroTrace.firstFrame = StageLogicFrames;
    PlayerZeroTrace.lastFrame = StageLogicFrames;
    ++PlayerZeroTrace.steps;
    const uint32_t n = PlayerZeroTrace.actionCount;
    if (n < kPlayerRunTraceActions && (n == 0 || PlayerZeroTrace.actions[n - 1] != object->action))
        PlayerZeroTrace.actions[PlayerZeroTrace.actionCount++] = object->action;
    const uint32_t g = PlayerZeroTrace.gravityCount;
    const auto code = static_cast<uint8_t>(Gravity.axisCode);
    if (g < kPlayerRunTraceGravity && (g == 0 || PlayerZeroTrace.gravity[g - 1] != code))
        PlayerZeroTrace.gravity[PlayerZeroTrace.gravityCount++] = code;
    PlayerZeroTrace.valid = 1;
}

// The character task with its ObjectWork, velocity work and a zeroed character
// record that holds PlayerWork; set up by InitPlayerWork.
Task* LoadTestCharacter(int32_t player, uint8_t character, const char* name) {
    if (player < 0 || player >= kPlayerSlotCount) return nullptr;
    Task* task = CreateTaskWithWorks(kTaskWorkObject | kTaskWorkVelocity, 1, TestCharacterExec, name);
    if (task == nullptr) return nullptr;
    // Room for the walkers' state byte after PlayerWork (zero: the common turn).
    auto* work = static_cast<PlayerWork*>(CallocTagged(1, sizeof(WalkerWork), kPlayerLoadSource, 40));
    if (work == nullptr) {
        FreeTask(task);
        return nullptr;
    }
    task->userWork = reinterpret_cast<TaskUserWork*>(work);
    work->playerNumber = int8_t(player);
    work->characterId = int8_t(character);
    work->kind = int8_t(character);
    task->objectWork->character = character;
    if (!InitPlayerWork(task, player)) {
        FreeTask(task);
        return nullptr;
    }
    task->destructor = PlayerDestructor;
    task->display = TestCharacterDisplay;
    // The body: one class-0 player-body shape of the physics block's radius
    // and height, pushing the other players away.
    CollisionShape body{};
    body.form = kShapePlayerBody;
    body.classMask = 0x01;  // pushes the other players
    body.a = work->physics.bodyRadius;
    body.b = work->physics.bodyHeight;
    CollisionInit(task, &body, 1, 0);
    task->objectWork->flags = uint16_t(task->objectWork->flags | kPlayerFlagOnGround);
    return task;
}

PlayerLoader PlayerLoaderFor(int32_t character) {
    if (character < 0 || character >= kPlayerCharacterLoaders) return nullptr;
    return PlayerCalls.loadCharacter[character];
}
