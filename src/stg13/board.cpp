#include "src/stg13/board.h"

#include "port/vx_math.h"
#include "port/vx_motion.h"
#include "port/vx_object.h"
#include "port/vx_pointlight.h"
#include "port/vx_texlist.h"
#include "src/kernel/game_flow.h"
#include "src/land/land.h"
#include "src/kernel/memory.h"
#include "src/object/topdown_target.h"
#include "src/player/player.h"
#include "src/object/set.h"
#include "src/kernel/stage_data.h"
#include "src/stg13/stg13_data.h"
#include "src/stagecommon/stage_execs.h"
#include "src/stagecommon/traffic.h"
#include "src/kernel/vx_sortqueue.h"
#include "src/kernel/say_once.h"

namespace {

constexpr const char* kBoardSource = "board";

bool TwoPlayerPlay() { return TwoPlayerMode != 0; }

}  // namespace

// ---------------------------------------------------------------------------
// BOARDCOL

void ObjectBoardCol(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    task->objectWork->action = 0;
    task->exec = &ObjectBoardColExec;
    task->display = nullptr;
    task->destructor = nullptr;
    ObjectBoardColExec(task);
}

void ObjectBoardColExec(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if (CheckRangeOutDefault(task) != 0) return;
    ObjectWork* o = task->objectWork;
    const bool start = (o->ang.x & 1) != 0;
    const float radius = o->scale.x + 10.0f;
    for (int p = 0; p < 2; ++p) {
        const ObjectWork* player = PlayerObjectWorks[p];
        if (player == nullptr) continue;
        const uint8_t bit = uint8_t(1u << p);
        if ((o->action & bit) == 0 && vxDistance(&player->pos, &o->pos) < radius) {
            o->action = uint8_t(o->action | bit);
            RequestPlayerAction(p, start ? kBoardStartAction : kBoardStopAction, 0);
        }
    }
    if (!TwoPlayerPlay()) return;
    // Two-player play: a trigger re-arms for a player who rides (start) or
    // no longer rides (stop).
    for (int p = 0; p < 2; ++p) {
        const ObjectWork* player = PlayerObjectWorks[p];
        if (player == nullptr) continue;
        const bool riding = player->action >= kBoardRideActionFirst && player->action <= kBoardRideActionLast;
        if (riding == start) o->action = uint8_t(o->action & ~(1u << p));
    }
}

// ---------------------------------------------------------------------------
// BOARD looks

void Stg13TakeBoardLooks() {
    static bool said[kBoardLookCount] = {};
    const BoardLook* looks[kBoardLookCount] = {};
    for (int i = 0; i < kBoardLookCount; ++i) {
        const char* name = Stg13BoardDataName(static_cast<Stg13BoardData>(i));
        looks[i] = name != nullptr ? static_cast<const BoardLook*>(FindStageData(name)) : nullptr;
    }
    const uint32_t refused = TakeBoardLooks(looks, true);
    for (int i = 0; i < kBoardLookCount; ++i)
        if ((refused & (1u << i)) != 0)
            SayOnce(said[i], "stage 13: a board look of the stage data is unsound; a plain board is drawn\n");
}

// ---------------------------------------------------------------------------
// BOARD

TopDownProjectionTarget* BoardShadowTarget(const Task* task) {
    return task != nullptr ? reinterpret_cast<TopDownProjectionTarget*>(static_cast<uintptr_t>(task->spare[1]))
                           : nullptr;
}

void ObjectBoard(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    ObjectWork* o = task->objectWork;
    o->nextAction = uint8_t(o->ang.x & 1);
    auto* target =
        static_cast<TopDownProjectionTarget*>(CallocTagged(1, sizeof(TopDownProjectionTarget), kBoardSource, __LINE__));
    // Without the shadow record nothing is set up: the load runs again next frame.
    if (target == nullptr) return;
    InitTopDownProjectionTarget(kBoardShadowSize, target);
    task->spare[1] = reinterpret_cast<uintptr_t>(target);
    Stg13TakeBoardLooks();
    o->action = 0;
    task->exec = &BoardFollowExec;
    task->display = &ObjectBoardDisplay;
    task->preDisplay = &ObjectBoardPreDisplay;
    task->destructor = &ObjectBoardDestroy;
}

void ObjectBoardDisplay(Task* task) { BoardMainDisplay(task); }

void ObjectBoardPreDisplay(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if (PlayerObjectWorks[BoardRider(task)] == nullptr) return;
    TopDownProjectionTarget* target = BoardShadowTarget(task);
    if (target == nullptr) return;
    const VxVector centre = task->objectWork->pos;
    if (!BeginTopDownProjection(target, kBoardShadowHalfWidth, 1.0f, 0.0f, &centre)) return;
    if (PushBoardMatrix(task)) {
        DrawBoardPose(task);
        vxPopMatrix();
    }
    EndTopDownProjection();
    VxDrawFlags &= ~kBoardDrawFlags;
    AddPointLight(&centre, 2, kBoardShadowRange, &target->binding, nullptr, &target->projection);
}

void ObjectBoardDestroy(Task* task) {
    if (task == nullptr) return;
    TopDownProjectionTarget* target = BoardShadowTarget(task);
    if (target == nullptr) return;
    ReleaseTopDownProjectionTarget(target);
    FreeTagged(target, kBoardSource, __LINE__);
    task->spare[1] = 0;
}
