#include "src/player/player_service.h"

#include <cmath>
#include <cstring>
#include <initializer_list>

#include "platform/crt.h"
#include "src/land/c_colli.h"
#include "port/vx_angle.h"
#include "port/vx_motion.h"
#include "port/qtx_log.h"
#include "port/vx_object.h"
#include "src/kernel/game_flow.h"
#include "src/land/land.h"
#include "src/player/player_actions.h"
#include "src/player/player_hooks.h"
#include "src/player/player_physics.h"
#include "src/player/playerload.h"
#include "src/player/playersub.h"
#include "src/kernel/sequence.h"

namespace {

// Radians to angle units, truncated toward zero; NaN and out-of-range values
// take the defined conversion.

// The restart request: next action 36 with the request flag.
bool RestartPending(const ObjectWork* object) {
    return object->nextAction == kPlayerRequestRestart && (object->flags & kPlayerFlagActionRequest) != 0;
}

// Angles from the arguments, Y and the target angle = 0x4000 - heading; world
// velocity from the local speed.
void PlaceLaunch(int32_t player, const VxAngle3* angles) {
    ObjectWork* object = PlayerObjectWorks[player];
    PlayerVelocity* velocity = PlayerVelocityOf(PlayerVelocityWorks[player]);
    object->ang.x = angles->x;
    object->ang.z = angles->z;
    object->ang.y = 0x4000 - angles->y;
    velocity->target.y = object->ang.y;
    velocity->velocity = PlayerWorks[player]->localSpeed;
    VectorToObjectWorld(&velocity->velocity, object);
}

bool HasRecords(int32_t player) {
    return ValidPlayerSlot(player) && PlayerObjectWorks[player] != nullptr && PlayerWorks[player] != nullptr &&
           PlayerVelocityWorks[player] != nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------
// Vector conversions

void VectorToObjectLocal(VxVector* vector, const ObjectWork* object) {
    VxMatrix m;
    vxIdentityMatrix(&m);
    vxRotateY(&m, object->ang.y);
    vxRotateX(&m, -object->ang.x);
    vxRotateZ(&m, -object->ang.z);
    VxVector out;
    vxTransformVector(vector, &out, &m);
    *vector = out;
}

void VectorToObjectWorld(VxVector* vector, const ObjectWork* object) {
    VxMatrix m;
    vxIdentityMatrix(&m);
    vxRotateZ(&m, object->ang.z);
    vxRotateX(&m, object->ang.x);
    vxRotateY(&m, -object->ang.y);
    VxVector out;
    vxTransformVector(vector, &out, &m);
    *vector = out;
}

void UpVectorAngles(const VxVector& up, int32_t* angleX, int32_t* angleZ) {
    *angleX = AngleFromRadians(std::asin(std::fmax(-1.0f, std::fmin(1.0f, up.z))));
    *angleZ = AngleFromRadians(-std::atan2(up.x, up.y));
}

void VectorToSurfaceLocal(VxVector* vector, const VxVector* up, int32_t angleY) {
    ObjectWork frame{};
    UpVectorAngles(*up, &frame.ang.x, &frame.ang.z);
    frame.ang.y = angleY;
    VectorToObjectLocal(vector, &frame);
}

void VectorToSurfaceWorld(VxVector* vector, const VxVector* up, int32_t angleY) {
    ObjectWork frame{};
    UpVectorAngles(*up, &frame.ang.x, &frame.ang.z);
    frame.ang.y = angleY;
    VectorToObjectWorld(vector, &frame);
}

void UpdatePlayerSpeedFromVelocity(ObjectWork* object, PlayerVelocityWork* velocityWork, PlayerWork* work) {
    PlayerVelocity* velocity = PlayerVelocityOf(velocityWork);
    const bool grounded = (object->flags & kPlayerFlagsGrounded) != 0;
    VxVector v = velocity->velocity;
    if ((work->surfaceAttributes & 0x100) != 0 && grounded) VectorToSurfaceLocal(&v, &work->surfaceUp, object->ang.y);
    else VectorToObjectLocal(&v, object);
    if (grounded) {
        v.y = 0.0f;
        if ((work->previousSurfaceAttributes & 0x000C) == 0) {
            if (std::fabs(v.x) < 0.01f) v.x = 0.0f;
            if (std::fabs(v.z) <= 0.9f * work->physics.groundAcceleration) v.z = 0.0f;
        }
    } else {
        if (v.x >= -0.001f && v.x <= 0.001f) v.x = 0.0f;
        if (v.z >= -0.001f && v.z <= 0.001f) v.z = 0.0f;
    }
    work->localSpeed = v;
    object->ang.x &= 0xFFFF;
    object->ang.y &= 0xFFFF;
    object->ang.z &= 0xFFFF;
    velocity->target.x &= 0xFFFF;
    velocity->target.y &= 0xFFFF;
    velocity->target.z &= 0xFFFF;
    work->slopeFactor = grounded ? -vxDotProduct(&work->surfaceUp, &Gravity.direction) : 1.0f;
    if (CurrentStage == 90) {
        const float g = work->physics.gravity;
        const float slope = work->slopeFactor;
        float t = 0.1f * g;
        if (std::sqrt(std::fmax(0.0f, 1.0f - slope * slope)) * g >= std::fabs(work->localSpeed.x) && slope > 0.77f)
            t = g * slope * 1.2f;
        if (std::fabs(work->localSpeed.x) < t) work->localSpeed.x = 0.0f;
    }
    if ((work->surfaceAttributes & 0x100) != 0) work->slopeFactor = 1.0f;
}

// ---------------------------------------------------------------------------
// Requests and launches

void RequestPlayerAction(int32_t player, uint8_t code, int32_t argument) {
    if (!ValidPlayerSlot(player) || PlayerObjectWorks[player] == nullptr) return;
    RequestObjectAction(PlayerObjectWorks[player], code);
    if (PlayerWorks[player] != nullptr) PlayerWorks[player]->actionArgument = argument;
}

void LaunchPlayer(int32_t player, float x, float y, float z) {
    if (!HasRecords(player) || RestartPending(PlayerObjectWorks[player])) return;
    RequestObjectAction(PlayerObjectWorks[player], 4);
    SetPlayerVelocity(player, x, y, z);
}

void LaunchPlayerUp(int32_t player, const VxAngle3* angles, float upSpeed, int16_t noControlFrames) {
    if (!HasRecords(player) || RestartPending(PlayerObjectWorks[player])) return;
    PlayerWork* work = PlayerWorks[player];
    work->noControlTimer = noControlFrames;
    RequestObjectAction(PlayerObjectWorks[player], 6);
    work->localSpeed = {0.0f, upSpeed, 0.0f};
    PlaceLaunch(player, angles);
}

void LaunchPlayerAlong(int32_t player, const VxVector* direction, float speed) {
    if (!HasRecords(player) || RestartPending(PlayerObjectWorks[player])) return;
    ObjectWork* object = PlayerObjectWorks[player];
    PlayerVelocity* velocity = PlayerVelocityOf(PlayerVelocityWorks[player]);
    RequestObjectAction(object, 7);
    object->ang.x = 0;
    object->ang.z = 0;
    object->ang.y = 0x4000 - AngleFromRadians(std::atan2(direction->x, direction->z));
    velocity->target.y = object->ang.y;
    velocity->velocity = {direction->x * speed, direction->y * speed, direction->z * speed};
    VxVector local = velocity->velocity;
    VectorToObjectLocal(&local, object);
    PlayerWorks[player]->localSpeed = local;
}

static void Knock(const VxVector* localSpeed, const VxAngle3* angles, int32_t player, int16_t frames, uint8_t code) {
    PlayerWorks[player]->noControlTimer = frames;
    RequestObjectAction(PlayerObjectWorks[player], code);
    PlayerWorks[player]->localSpeed = *localSpeed;
    PlaceLaunch(player, angles);
}

void KnockPlayerBack(const VxVector* localSpeed, const VxAngle3* angles, int32_t player, int16_t noControlFrames) {
    if (!HasRecords(player) || RestartPending(PlayerObjectWorks[player])) return;
    Knock(localSpeed, angles, player, noControlFrames, 3);
}

void KnockPlayerBackHard(const VxVector* localSpeed, const VxAngle3* angles, int32_t player) {
    if (!HasRecords(player)) return;
    Knock(localSpeed, angles, player, 30, 16);
}

void LaunchPlayerFacingAway(int32_t player, float x, float y, float z) {
    if (!HasRecords(player)) return;
    RequestPlayerAction(player, 24, 0);
    SetPlayerAnglesToVector(player, -x, 0.0f, -z);
    SetPlayerVelocity(player, x, y, z);
}

void HandObjectToPlayer(int32_t player, void* object) {
    if (!ValidPlayerSlot(player) || PlayerWorks[player] == nullptr || PlayerObjectWorks[player] == nullptr) return;
    if (PlayerWorks[player]->eventObject != nullptr) return;
    RequestObjectAction(PlayerObjectWorks[player], 26);
    PlayerWorks[player]->eventObject = object;
}

uint16_t DropPlayerCarriedObject(ObjectWork* object, PlayerWork* work) {
    if (object == nullptr) return 0;
    if ((object->flags & kPlayerFlagCarrying) == 0 || work == nullptr || work->carriedObject == nullptr)
        return object->flags;
    object->flags = uint16_t(object->flags & ~kPlayerFlagCarrying);
    Task* carriedTask = work->carriedObject;
    ObjectWork* carried = carriedTask->objectWork;
    if (carried != nullptr) {
        carried->flags = uint16_t(carried->flags & ~0x8000);
        const int32_t capability = GetCarryObjectClass(carried, work, object);
        if ((capability & 0x0200) != 0 && carriedTask->velocityWork != nullptr) {
            // Tossed forward and up: (1, 1, 0) in the player's body frame.
            VxVector toss{1.0f, 1.0f, 0.0f};
            VectorToObjectWorld(&toss, object);
            PlayerVelocityOf(carriedTask->velocityWork)->velocity = toss;
        }
        if ((capability & 0x0400) != 0) PlaceCarriedObjectInFront(work, carried, object);
    }
    work->carriedObject = nullptr;
    return object->flags;
}

uint16_t ReleasePlayerCarriedObject(int32_t player, ObjectWork* object) {
    if (!ValidPlayerSlot(player) || object == nullptr) return 0;
    return DropPlayerCarriedObject(object, PlayerWorks[player]);
}

// ---------------------------------------------------------------------------
// Velocity, push, position and angles

void SetPlayerVelocity(int32_t player, float x, float y, float z) {
    if (!HasRecords(player)) return;
    PlayerVelocity* velocity = PlayerVelocityOf(PlayerVelocityWorks[player]);
    velocity->velocity = {x, y, z};
    VxVector local = velocity->velocity;
    VectorToObjectLocal(&local, PlayerObjectWorks[player]);
    if (local.x >= -0.001f && local.x <= 0.001f) local.x = 0.0f;
    if (local.z >= -0.001f && local.z <= 0.001f) local.z = 0.0f;
    PlayerWorks[player]->localSpeed = local;
}

void SetPlayerSpeed(int32_t player, float x, float y, float z) {
    if (!HasRecords(player)) return;
    PlayerWorks[player]->localSpeed = {x, y, z};
    VxVector w = {x, y, z};
    VectorToObjectWorld(&w, PlayerObjectWorks[player]);
    PlayerVelocityOf(PlayerVelocityWorks[player])->velocity = w;
}

void SetPlayerPush(int32_t player, float x, float y, float z) {
    if (!ValidPlayerSlot(player) || PlayerVelocityWorks[player] == nullptr) return;
    PlayerVelocityOf(PlayerVelocityWorks[player])->push = {x, y, z};
}

void SetPlayerPushPerGravity(int32_t player, float x, float y, float z) {
    if (!ValidPlayerSlot(player) || PlayerWorks[player] == nullptr) return;
    const float g = PlayerWorks[player]->physics.gravity;
    SetPlayerPush(player, x / g, y / g, z / g);
}

void SetPlayerPosition(int32_t player, float x, float y, float z) {
    if (!ValidPlayerSlot(player) || PlayerObjectWorks[player] == nullptr) return;
    const VxVector p = {x, y, z};
    PlayerObjectWorks[player]->pos = p;
    SetPlayerHistoryPosition(player, &p, 0);
}

void SetPlayerAngles(int32_t player, int32_t x, int32_t heading, int32_t z) {
    if (!ValidPlayerSlot(player) || PlayerObjectWorks[player] == nullptr) return;
    ObjectWork* object = PlayerObjectWorks[player];
    object->ang.x = x;
    object->ang.y = 0x4000 - heading;
    object->ang.z = z;
    if (PlayerVelocityWorks[player] != nullptr) PlayerVelocityOf(PlayerVelocityWorks[player])->target.y = object->ang.y;
}

void SetPlayerAnglesToVector(int32_t player, float x, float y, float z) {
    if (!ValidPlayerSlot(player) || PlayerObjectWorks[player] == nullptr) return;
    ObjectWork* object = PlayerObjectWorks[player];
    const float length = std::sqrt(x * x + y * y + z * z);
    const float yaw = std::atan2(z, x);
    const float s = std::fabs(std::sin(yaw) * length);
    const float pitch = std::acos(-z / s);
    const float r = std::sqrt(x * x + y * y);
    const float roll = std::asin(y / r) - std::asin(s * std::sin(pitch) / r);
    // A zero s or r gives NaN angles: they take the defined conversion.
    object->ang.y = AngleFromRadians(yaw);
    object->ang.x = AngleFromRadians(pitch);
    object->ang.z = AngleFromRadians(roll);
    if (PlayerVelocityWorks[player] != nullptr) PlayerVelocityOf(PlayerVelocityWorks[player])->target.y = object->ang.y;
}

// ---------------------------------------------------------------------------
// Queries

int32_t IsPlayerNearPoint(const VxVector* point, float radius) {
    for (int32_t player = 0; player < 2; ++player) {
        const ObjectWork* object = PlayerObjectWorks[player];
        if (object == nullptr || object->collision == nullptr || object->collision->shapes == nullptr) continue;
        VxVector centre;
        CollisionShapeCenter(object, &object->collision->shapes[0], &centre);
        const VxVector d = {centre.x - point->x, centre.y - point->y, centre.z - point->z};
        if (std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z) < radius) return player + 1;
    }
    return 0;
}

int32_t GetNearestPlayer(const VxVector* point) {
    int32_t best = 0;
    float bestDistance = 10000000.0f;
    for (int32_t player = 0; player < kPlayerSlotCount; ++player) {
        const ObjectWork* object = PlayerObjectWorks[player];
        if (object == nullptr) continue;
        const float d = vxDistance(&object->pos, point);
        if (d < bestDistance) {
            bestDistance = d;
            best = player;
        }
    }
    return best;
}

int32_t GetPlayerCharacterId(int32_t player) {
    return ValidPlayerSlot(player) && PlayerWorks[player] != nullptr ? PlayerWorks[player]->characterId : -1;
}

int32_t GetPlayerCharacterOfTask(const Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return -1;
    if (task->parent == nullptr && task->objectWork->kind == 5) return task->objectWork->nextAction;
    const Task* owner = task->parent != nullptr ? task->parent : task;
    for (int32_t player = 0; player < kPlayerSlotCount; ++player)
        if (PlayerTasks[player] == owner) return GetPlayerCharacterId(player);
    return -1;
}

int32_t CountPlayers() {
    int32_t count = 0;
    for (Task* task : PlayerTasks) count += task != nullptr ? 1 : 0;
    return count;
}

int32_t FindOtherPlayerOfKind(int32_t player) {
    for (int32_t slot = 0; slot < kPlayerSlotCount; ++slot) {
        if (slot == player) continue;
        const ObjectWork* work = PlayerObjectWorks[slot];
        if (work != nullptr && (work->kind == 1 || work->kind == 3)) return slot;
    }
    return -1;
}

int32_t IsPlayerStandingOnTask(int32_t player, const Task* task) {
    if (!ValidPlayerSlot(player) || PlayerWorks[player] == nullptr || PlayerObjectWorks[player] == nullptr) return 0;
    return (PlayerObjectWorks[player]->flags & kPlayerFlagOnGround) != 0 && PlayerWorks[player]->objectUnder == task
               ? 1
               : 0;
}

// ---------------------------------------------------------------------------
// Events

void PlacePlayerCharacterForEvent(int32_t character, void* attachment) {
    int32_t player = -1;
    for (int32_t slot = 0; slot < kPlayerSlotCount && player < 0; ++slot)
        if (PlayerWorks[slot] != nullptr && PlayerWorks[slot]->characterId == character) player = slot;
    if (player < 0) {
        // The first empty slot: slots need not be contiguous, and a slot in use
        // keeps its character.
        for (int32_t slot = 0; slot < kPlayerSlotCount && player < 0; ++slot)
            if (PlayerTasks[slot] == nullptr && PlayerWorks[slot] == nullptr) player = slot;
        if (player < 0) return;
        const PlayerLoader loader = PlayerLoaderFor(character);
        if (loader == nullptr || loader(player) == nullptr || PlayerWorks[player] == nullptr) return;
        PlayerWorks[player]->status = uint16_t(PlayerWorks[player]->status | kPlayerStatusEvent);
    }
    if (!HasRecords(player)) return;
    PlayerWork* work = PlayerWorks[player];
    ObjectWork* object = PlayerObjectWorks[player];
    work->eventAttachment = attachment;
    object->action = kPlayerActionScriptedPose;
    work->localSpeed = {0.0f, 0.0f, 0.0f};
    PlayerVelocityOf(PlayerVelocityWorks[player])->velocity = {0.0f, 0.0f, 0.0f};
    object->flags = uint16_t(object->flags & ~kPlayerFlagsActionClear);
}

void ReleaseEventPlayerCharacter(int32_t character) {
    for (int32_t player = 0; player < kPlayerSlotCount; ++player) {
        PlayerWork* work = PlayerWorks[player];
        if (work == nullptr || work->characterId != character) continue;
        if ((work->status & kPlayerStatusEvent) != 0) {
            if (PlayerTasks[player] != nullptr) KillTaskNextStep(PlayerTasks[player]);
        } else {
            RequestPlayerAction(player, 15, 0);
        }
        work->eventAttachment = nullptr;
        return;
    }
}

// ---------------------------------------------------------------------------
// Enemies

void ClearEnemyIdCounts() {
    if (PlayerCalls.clearEnemyGroupCounts != nullptr) PlayerCalls.clearEnemyGroupCounts();
}

// ---------------------------------------------------------------------------
// Pushes, attacks, task control, follow targets, swap models

void PushPlayerToAction8(int32_t player, float x, float y, float z) {
    if (!HasRecords(player) || RestartPending(PlayerObjectWorks[player]) || StageEnded == 1) return;
    RequestObjectAction(PlayerObjectWorks[player], 8);
    PlayerVelocityOf(PlayerVelocityWorks[player])->push = {x, y, z};
}

namespace {

// The player a task answers for (GetPlayerNumberOfTask), with its records.
PlayerWork* AttackingPlayer(const Task* task, ObjectWork** object) {
    const int32_t player = GetPlayerNumberOfTask(task);
    if (!ValidPlayerSlot(player) || PlayerWorks[player] == nullptr || PlayerObjectWorks[player] == nullptr)
        return nullptr;
    *object = PlayerObjectWorks[player];
    return PlayerWorks[player];
}

bool IsHeroFamilySpin(int32_t character, int32_t action, int32_t first) {
    return (character == 0 || character == 1) && action >= first && action <= 68;
}

}  // namespace

int32_t IsObjectHitByPlayerAttack(Task* object, Task* hitter) {
    if (hitter == nullptr || hitter->objectWork == nullptr) return 0;
    if (hitter->objectWork->kind == 6) return 1;
    if (hitter->objectWork->collision == nullptr) return 0;
    ObjectWork* player = nullptr;
    PlayerWork* work = AttackingPlayer(hitter, &player);
    if (work == nullptr || object == nullptr || object->objectWork == nullptr) return 0;
    const CollisionRecord* record = object->objectWork->collision;
    const bool restsOnIt = record != nullptr && (record->flags & 0x0002) != 0;
    bool standing = false;
    if (restsOnIt) {
        if (work->objectUnder == object) {
            standing = true;
        } else {
            CollisionResetHitIterator();
            const CollisionHit* hit = CollisionNextRestingOnMeHit(object);
            standing = hit != nullptr && hit->partner == hitter;
        }
    }
    const int32_t c = work->characterId;
    const int32_t a = player->action;
    if ((c == 0 || c == 1) && a > 60 && a <= 68 && !restsOnIt) return 1;
    if (c == 0 && a == 69) return 1;
    if (c != 4 && c != 5) return 0;
    CollisionResetHitIterator();
    const bool firstHit = CollisionNextPlayerHitTask(object) == hitter;
    if ((standing && firstHit) || work->objectUnder == object) {
        const PlayerMotionControl& m = work->motion;
        if ((m.current == 94 || m.current == 99) && m.frame >= 3.0f) return 1;
        for (const int16_t motion : {m.requested, m.current, m.previous})
            if (motion == 115 || motion == 163) return 1;
        return 0;
    }
    return !standing && firstHit && a > 70 && a < 77 ? 1 : 0;
}

Task* AttackingPlayerHitTask(Task* object) {
    if (object == nullptr || CollisionWasHit(object) == 0) return nullptr;
    CollisionResetHitIterator();
    Task* by = CollisionNextPlayerHitTask(object);
    return by != nullptr && IsObjectHitByPlayerAttack(object, by) != 0 ? by : nullptr;
}

int32_t IsTaskInPlayerAttack(const Task* task) {
    if (task == nullptr || task->objectWork == nullptr || task->objectWork->collision == nullptr) return 0;
    ObjectWork* player = nullptr;
    PlayerWork* work = AttackingPlayer(task->objectWork->collision->owner, &player);
    if (work == nullptr) return 0;
    const int32_t c = work->characterId;
    const int32_t a = player->action;
    if (IsHeroFamilySpin(c, a, 60)) return 1;
    if ((c == 4 || c == 5) && a >= 71 && a <= 76) return 1;
    return (work->status & kPlayerStatusInvincible) != 0 ? 1 : 0;
}

int32_t IsTaskHitBySpinAttack(Task* task) {
    if (task == nullptr) return 0;
    CollisionResetHitIterator();
    const CollisionHit* hit = CollisionNextPlayerHit(task);
    if (hit == nullptr) return 0;
    ObjectWork* player = nullptr;
    PlayerWork* work = AttackingPlayer(hit->partner, &player);
    return work != nullptr && IsHeroFamilySpin(work->characterId, player->action, 61) ? 1 : 0;
}

namespace {
// Player 0's functions while it is suspended.
TaskCallback g_suspended[7] = {};
}  // namespace

Task* SuspendPlayer0Task() {
    Task* task = PlayerTasks[0];
    if (task == nullptr) return nullptr;
    TaskCallback* slots[7] = {&task->exec,     &task->display,  &task->display3,  &task->sortedDisplay,
                              &task->display4, &task->display5, &task->preDisplay};
    for (int i = 0; i < 7; ++i) {
        g_suspended[i] = *slots[i];
        *slots[i] = nullptr;
    }
    return task;
}

void ResumePlayer0Task() {
    Task* task = PlayerTasks[0];
    if (task == nullptr) return;
    TaskCallback* slots[7] = {&task->exec,     &task->display,  &task->display3,  &task->sortedDisplay,
                              &task->display4, &task->display5, &task->preDisplay};
    for (int i = 0; i < 7; ++i) *slots[i] = g_suspended[i];
}

void SetPlayerFollowTarget(PlayerWork* work, Task* target, const VxVector* offset, int32_t frames) {
    if (work == nullptr || target == nullptr) return;
    work->follow.mode = 1;
    work->follow.target = target;
    work->follow.offset = offset != nullptr ? *offset : VxVector{0.0f, 0.0f, 0.0f};
    work->follow.frames = frames;
}

namespace {

// The hand and accessory sub-models an event draws itself, by character id.
int SwapModelSlots(int32_t character, const int16_t** slots) {
    static const int16_t hero[] = {21, 22, 23, 24};
    static const int16_t rival[] = {86, 87, 88, 89};
    static const int16_t fox[] = {224, 225, 226, 227};
    static const int16_t digger[] = {156, 157, 158, 159};
    static const int16_t bat[] = {186, 187};
    switch (character) {
        case 0: *slots = hero; return 4;
        case 1: *slots = rival; return 4;
        case 2: *slots = fox; return 4;
        case 4: *slots = digger; return 4;
        case 5: *slots = bat; return 2;
        default: return 0;
    }
}

void MarkSwapModels(int32_t player, bool hidden) {
    if (!ValidPlayerSlot(player) || PlayerWorks[player] == nullptr) return;
    const int16_t* slots = nullptr;
    const int count = SwapModelSlots(PlayerWorks[player]->characterId, &slots);
    for (int i = 0; i < count; ++i) {
        VxObject* node = CharacterModelTable[slots[i]].object;
        if (node == nullptr || node->child == nullptr) continue;
        node->child->flags =
            hidden ? node->child->flags | kVxNodeNoDraw : node->child->flags & ~uint32_t(kVxNodeNoDraw);
    }
}

}  // namespace

void HidePlayerSwapModels(int32_t player) { MarkSwapModels(player, true); }
void ShowPlayerSwapModels(int32_t player) { MarkSwapModels(player, false); }

float MiniEventAttachFrame() {
    return PlayerCalls.miniEventFrame != nullptr ? float(PlayerCalls.miniEventFrame()) : 0.0f;
}

void DrawPlayerAttachModels(int32_t player) {
    if (!ValidPlayerSlot(player) || PlayerWorks[player] == nullptr) return;
    const PlayerWork* work = PlayerWorks[player];
    if (const auto* attachment = static_cast<const PlayerEventAttachment*>(work->eventAttachment)) {
        const float frame = MiniEventAttachFrame();
        const int count = work->characterId == 5 ? 2 : 4;
        for (int i = 0; i < count; ++i) {
            const PlayerAttachModel& m = attachment->models[i];
            if (m.tree == nullptr) continue;
            if (m.shape != nullptr) vxDrawShapeMotionHooked(m.motion, m.shape, m.tree, frame);
            else if (m.motion != nullptr) vxDrawMotion(m.motion, m.tree, frame);
            else vxDrawChunkObject(m.tree);
        }
    }
    ShowPlayerSwapModels(player);
}
