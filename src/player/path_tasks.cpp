// The path tasks that watch the players: see player_path.h.
#include <cmath>

#include "port/vx_immediate.h"
#include "src/kernel/game_flow.h"
#include "src/land/pathctrl.h"
#include "src/player/player.h"
#include "src/player/player_hooks.h"
#include "src/player/player_input.h"
#include "src/player/player_path.h"
#include "src/player/player_physics.h"
#include "src/player/player_service.h"

namespace {

bool InBox(const PathWork* work, const VxVector& p) {
    return p.x <= work->boxMax.x && p.y <= work->boxMax.y && p.z <= work->boxMax.z && p.x >= work->boxMin.x &&
           p.y >= work->boxMin.y && p.z >= work->boxMin.z;
}

void WidenBox(PathWork* work, float margin) {
    work->boxMax.x += margin;
    work->boxMax.y += margin;
    work->boxMax.z += margin;
    work->boxMin.x -= margin;
    work->boxMin.y -= margin;
    work->boxMin.z -= margin;
}

bool PlayerPresent(int32_t player) { return PlayerObjectWorks[player] != nullptr; }

bool RestartRequested(const ObjectWork* object) { return object->nextAction == 36 || object->nextAction == 37; }

// A player this path holds stays held while he runs on it; when he leaves it
// the path lets him go and starts counting the frames until it may take him
// again. True while the path holds him (or has just let him go).
bool StillHeldByPath(PathWork* work, int32_t p, const ObjectWork* object) {
    const uint8_t bit = uint8_t(1u << p);
    if ((work->playerMask & bit) == 0) return false;
    if ((object->flags & kPlayerFlagAutoRun) == 0) {
        work->timers[p] = 0;
        work->playerMask = uint8_t(work->playerMask & ~bit);
    }
    return true;
}

}  // namespace

int32_t IsPlayerNearPathPoint(int32_t player, const PathWork* work, float distance) {
    if (player < 0 || player > 1 || work == nullptr || !PathUsable(work->path) || !PlayerPresent(player)) return 0;
    const VxVector& pos = PlayerObjectWorks[player]->pos;
    if (!InBox(work, pos)) return 0;
    for (int32_t i = 0; i + 1 < work->path->count; ++i) {
        VxVector p;
        GetPathPoint(work->path, i, &p);
        if (vxDistance(&pos, &p) < distance) return 1;
    }
    return 0;
}

int32_t IsPlayerCloseToPath(int32_t player, const PathWork* work, float distance) {
    if (player < 0 || player > 1 || work == nullptr || !PathUsable(work->path) || !PlayerPresent(player)) return 0;
    const VxVector& pos = PlayerObjectWorks[player]->pos;
    if (!InBox(work, pos)) return 0;
    return FindNearestPointOnPath(work->path, &pos, nullptr, nullptr) <= distance ? 1 : 0;
}

int32_t GetPlayersOnPath(const PathRecord* path) {
    int32_t mask = 0;
    for (int32_t p = 0; p < 2; ++p) {
        const ObjectWork* object = PlayerObjectWorks[p];
        const PlayerWork* work = PlayerWorks[p];
        if (object == nullptr || work == nullptr) continue;
        if ((object->flags & kPlayerFlagAutoRun) != 0 && work->path == path) mask |= 1 << p;
    }
    return mask;
}

// ---------------------------------------------------------------------------
// Rails

static void RailFirstRun(Task* task, float directionY, uint8_t state) {
    PathWork* work = PathWorkOf(task);
    if (work == nullptr || !PathUsable(work->path)) {
        FreeTask(task);
        return;
    }
    work->timers[0] = work->timers[1] = 12;
    CalcPathBounds(work);
    WidenBox(work, 50.0f);
    work->direction = {0.0f, directionY, 0.0f};
    work->state = state;
    task->exec = &RailPathExec;
}

void RailPathInit(Task* task) { RailFirstRun(task, 1.0f, 1); }
void RailPathInitInverted(Task* task) { RailFirstRun(task, -1.0f, 2); }

static float RailReach(const PlayerWork* work) {
    if (work->noControlTimer != 0) return 6.5f;
    if (CurrentStage == 30 || CurrentStage == 40 || CurrentStage == 65) return 8.0f;
    if (CurrentStage == 6 && work->probes[0].floorHeight <= kNoFloor) return 8.0f;
    return 4.0f;
}

void RailPathExec(Task* task) {
    PathWork* work = PathWorkOf(task);
    if (work == nullptr || !PathUsable(work->path)) return;
    const PathRecord* path = work->path;
    work->state = vxDotProduct(&work->direction, &Gravity.direction) > 0.1f ? 2 : 1;
    for (int32_t p = 0; p < 2; ++p) {
        ObjectWork* object = PlayerObjectWorks[p];
        PlayerWork* player = PlayerWorks[p];
        if (object == nullptr || player == nullptr) continue;
        if (work->state == 1 && !(player->noControlTimer != 0 || player->localSpeed.y <= 0.0f)) continue;
        if (StillHeldByPath(work, p, object)) continue;
        if (work->timers[p] < 12) ++work->timers[p];
        if (work->timers[p] <= 11 || RestartRequested(object) || !InBox(work, object->pos)) continue;
        float along = 0.0f;
        if (work->state == 1) {
            const float d = FindNearestPointOnPath(path, &object->pos, nullptr, &along);
            if (d > RailReach(player)) continue;
            if (along >= path->totalLength) along = path->totalLength - 0.01f;
            StartPlayerRailGrind(p, path, along);
        } else {
            const VxVector test = {object->pos.x - Gravity.direction.x * 9.0f,
                                   object->pos.y - Gravity.direction.y * 9.0f,
                                   object->pos.z - Gravity.direction.z * 9.0f};
            const float d = FindNearestPointOnPath(path, &test, nullptr, &along);
            if (d > 4.0f) continue;
            StartPlayerPathHang(p, path, along);
        }
        work->playerMask = uint8_t(work->playerMask | (1u << p));
    }
}

// ---------------------------------------------------------------------------
// Triggers

static void PathTrigger(Task* task, bool runOnPath) {
    PathWork* work = PathWorkOf(task);
    if (work == nullptr || !PathUsable(work->path)) return;
    if (work->state == 0) {
        work->timers[0] = work->timers[1] = 60;
        work->playerMask = 0;
        CalcPathBounds(work);
        WidenBox(work, 40.0f);
        work->state = 1;
        return;
    }
    for (int32_t p = 0; p < 2; ++p) {
        ObjectWork* object = PlayerObjectWorks[p];
        PlayerWork* player = PlayerWorks[p];
        if (object == nullptr || player == nullptr) continue;
        if (StillHeldByPath(work, p, object)) continue;
        if (work->timers[p] < 60) ++work->timers[p];
        if (work->timers[p] < 60) continue;
        if (runOnPath && RestartRequested(object)) continue;
        const bool steering = (object->flags & kPlayerFlagNoControl) == 0 && AnalogInput[p].magnitude != 0.0f;
        if (!steering && player->noControlTimer == 0) continue;
        if (!IsPlayerNearPathPoint(p, work, 40.0f)) continue;
        if (runOnPath) RunPlayerOnPath(p, work->path);
        else StartPlayerPathAutoRun(p, work->path);
        work->playerMask = uint8_t(work->playerMask | (1u << p));
    }
}

void PathTriggerExec(Task* task) { PathTrigger(task, false); }
void PathTriggerAction1Exec(Task* task) { PathTrigger(task, true); }

// ---------------------------------------------------------------------------
// Currents

static bool InWater(const PlayerWork* player) { return (player->probes[0].aboveAttributes & 0x2002u) != 0; }

static void LeaveFlow(PathWork* work, int32_t p, ObjectWork* object) {
    work->playerMask = uint8_t(work->playerMask & ~(1u << p));
    work->timers[p] = 0;
    object->flags = uint16_t(object->flags & ~kPlayerFlagAutoRun);
}

static void CarryAlongFlow(PathWork* work, int32_t p, ObjectWork* object, PlayerWork* player) {
    const PathRecord* path = work->path;
    PathState state{};
    FindNearestPointOnPath(path, &object->pos, nullptr, &state.distance);
    if (state.distance <= 0.0f || state.distance >= path->totalLength || !CalcPathPosition(path, &state)) {
        LeaveFlow(work, p, object);
        return;
    }
    VxVector d = {state.position.x - object->pos.x, state.position.y - object->pos.y, state.position.z - object->pos.z};
    if (vxVectorLength(&d) > 1.0f) PathSafeNormalize(&d);
    else d = state.direction;
    const float speed = vxVectorLength(&player->localSpeed);
    const float c = 3.0f * std::fmin(4.0f, 1.0f / std::sqrt(speed * 0.5f + 0.01f));
    const VxVector pull = {(state.direction.x + d.x) * c, (state.direction.y + d.y) * c, (state.direction.z + d.z) * c};
    if (CurrentStage == 65) {
        SetPlayerVelocity(p, pull.x, pull.y, pull.z);
    } else if (CurrentStage == 34) {
        if (PlayerVelocityWorks[p] != nullptr)
            PlayerVelocityOf(PlayerVelocityWorks[p])->push = {state.direction.x * 0.05f, state.direction.y * 0.05f,
                                                              state.direction.z * 0.05f};
    } else {
        player->collisionPush.x += pull.x;
        player->collisionPush.y += pull.y;
        player->collisionPush.z += pull.z;
        if (player->noControlTimer <= 1) player->noControlTimer = 2;
    }
}

void FlowPathExec(Task* task) {
    PathWork* work = PathWorkOf(task);
    if (work == nullptr || !PathUsable(work->path)) return;
    if (work->state == 0) {
        work->timers[0] = work->timers[1] = 10;
        CalcPathBounds(work);
        WidenBox(work, 100.0f);
        work->state = 1;
    }
    const PathRecord* path = work->path;
    for (int32_t p = 0; p < 2; ++p) {
        ObjectWork* object = PlayerObjectWorks[p];
        PlayerWork* player = PlayerWorks[p];
        if (object == nullptr || player == nullptr) continue;
        const uint8_t bit = uint8_t(1u << p);
        if ((work->playerMask & bit) != 0) {
            if ((object->flags & kPlayerFlagAutoRun) == 0 || player->path != path) {
                work->playerMask = uint8_t(work->playerMask & ~bit);
                work->timers[p] = 0;
            } else if (InWater(player) && GetPlayersOnPath(path) != 0) {
                CarryAlongFlow(work, p, object, player);
            }
            continue;
        }
        if (work->timers[p] < 10) ++work->timers[p];
        if (work->timers[p] < 10) continue;
        if (RestartRequested(object) || FrozenPlayersMask != 0) continue;
        const auto* ridden = static_cast<const PathRecord*>(player->path);
        if ((object->flags & kPlayerFlagAutoRun) != 0 && ridden != nullptr && ridden->control == &FlowPathExec)
            continue;
        if (!InWater(player)) continue;
        if (!(player->jumpHold >= 5 || object->action != 6)) continue;
        if (player->characterId == 0 && (object->action == 69 || object->action == 70)) continue;
        if (!IsPlayerCloseToPath(p, work, 100.0f)) continue;
        object->flags = uint16_t(object->flags | kPlayerFlagActionRequest);
        object->nextAction = 35;
        player->path = const_cast<PathRecord*>(path);
        work->playerMask = uint8_t(work->playerMask | (1u << p));
    }
}

// ---------------------------------------------------------------------------
// Debug ribbon

void DrawPathRibbon(Task* task) {
    PathWork* work = PathWorkOf(task);
    if (work == nullptr || !PathUsable(work->path) || PathFormat(work->path) != 1) return;
    const PathRecord* path = work->path;
    const PathPoint* points = PathPointsFormat1(path);
    VxVector eye{};
    cameras::EyeForPlayer(0, &eye);
    const VxVector& first = points[0].position;
    const float dx = first.x - eye.x, dy = first.y - eye.y, dz = first.z - eye.z;
    if (dx * dx + dy * dy + dz * dz > 64000000.0f) return;
    ++work->displayCounter;
    const float w = 2.0f + 0.3f * float((work->displayCounter / 4) % 16);
    const uint32_t shade = uint32_t(work->displayCounter * 8) & 0xFFu;
    const uint32_t colour = 0xFF000000u | (shade << 16) | ((255u - shade) << 8) | 0x40u;
    for (int32_t i = 0; i + 1 < path->count; ++i) {
        const PathPoint& a = points[i];
        const PathPoint& b = points[i + 1];
        const VxVector up = PathUpFromAngles(a.angleX, a.angleY);
        const VxColoredVertex3D strip[3] = {
            {a.position.x, a.position.y, a.position.z, colour},
            {b.position.x, b.position.y, b.position.z, colour},
            {a.position.x + up.x * w, a.position.y + up.y * w, a.position.z + up.z * w, colour},
        };
        vxDrawColoredStrip3D(strip, 3);
    }
}
