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
// The material flags every board draw leaves cleared.
constexpr uint32_t kBoardDrawFlags = 0x2400u;
// The plain board (no look in the data): half sizes and colour.
constexpr float kPlainHalfWidth = 6.0f, kPlainHalfHeight = 1.0f, kPlainHalfLength = 16.0f;
constexpr uint32_t kPlainColour = 0xFFE0A020u;

const BoardLook* gLooks[kBoardLookCount] = {};
bool gLooksTaken = false;

// A look from the data: the record, its tree (a sound node tree), its
// texture list and every motion record inside the module's image.
bool LookSound(const BoardLook* look) {
    if (!InsideDataModule(look, sizeof(BoardLook))) return false;
    size_t size = 0;
    const uint8_t* base = DataModuleImage(&size);
    if (look->tree == nullptr || !InsideDataModule(look->tree, sizeof(VxObject)) ||
        LandCheckNodeTree(look->tree, base, size, false) == 0)
        return false;
    if (look->texlist != nullptr && !InsideDataModule(look->texlist, sizeof(VxTexlist))) return false;
    for (const VxMotion* m : look->motions) {
        if (m == nullptr) continue;
        if (!InsideDataModule(m, sizeof(VxMotion)) || m->frameCount == 0 || !InsideDataModule(m->nodeData, 8))
            return false;
    }
    return true;
}

bool TwoPlayerPlay() { return TwoPlayerMode != 0; }

// The rider's character kind (-1 without one).
int32_t RiderKind(int32_t player) {
    const PlayerWork* w = player >= 0 && player < kPlayerSlotCount ? PlayerWorks[player] : nullptr;
    return w != nullptr ? w->kind : -1;
}

int32_t BoardPlayer(const Task* task) { return task->objectWork->nextAction & 1; }

// Draws the board at the current matrix in the pose its state calls for.
void DrawBoardPose(const Task* task) {
    const int32_t p = BoardPlayer(task);
    const BoardLook* look = BoardLookFor(TwoPlayerPlay(), RiderKind(p));
    if (look == nullptr) {
        DrawCarBox(kPlainHalfWidth, kPlainHalfHeight, kPlainHalfLength, kPlainColour, 0xFFFFFFFFu);
        return;
    }
    if (look->texlist != nullptr) vxSetTexlist(look->texlist);
    const PlayerWork* work = PlayerWorks[p];
    const auto motionOf = [look](int32_t number) -> const VxMotion* {
        if (number < kBoardMotionFirst || number > kBoardMotionLast) return nullptr;
        return look->motions[number - kBoardMotionFirst];
    };
    if (task->objectWork->action == 1 && work != nullptr) {
        const PlayerMotionControl& c = work->motion;
        const VxMotion* current = motionOf(c.current);
        if (c.state == 2) {
            // Blending: the motion left at its frame and the one entered at
            // its start frame, in the rider's ratio.
            const VxMotion* previous = motionOf(c.previous);
            if (previous != nullptr && current != nullptr) {
                const VxMotionBlend blend{previous, current, c.previousFrame, c.blendStartFrame};
                vxDrawMotionBlendPalette(&blend, look->tree, c.frame);
                return;
            }
            if (current == nullptr) current = previous;
            if (current != nullptr) {
                vxDrawMotionPalette(current, look->tree, c.blendStartFrame);
                return;
            }
        } else if (current != nullptr) {
            vxDrawMotionPalette(current, look->tree, c.frame);
            return;
        }
    }
    vxDrawMeshObject(look->tree);
}

// Pushes the board's matrix: its own pose (while ridden the rider's position
// and angles, half a turn about Y, kept by BoardFollowExec).
bool PushBoardMatrix(const Task* task) {
    const ObjectWork* o = task->objectWork;
    if (vxPushMatrix() == 0) return false;
    VxMatrix* m = vxCurrentMatrix();
    // The order a rider's model is turned in (Z, X, then Y).
    vxTranslate(m, o->pos.x, o->pos.y, o->pos.z);
    vxRotateZ(m, o->ang.z);
    vxRotateX(m, o->ang.x);
    vxRotateY(m, o->ang.y);
    return true;
}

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
    for (int i = 0; i < kBoardLookCount; ++i) {
        const char* name = Stg13BoardDataName(static_cast<Stg13BoardData>(i));
        const auto* look = name != nullptr ? static_cast<const BoardLook*>(FindStageData(name)) : nullptr;
        gLooks[i] = look != nullptr && LookSound(look) ? look : nullptr;
        if (look != nullptr && gLooks[i] == nullptr)
            SayOnce(said[i], "stage 13: a board look of the stage data is unsound; a plain board is drawn\n");
    }
    gLooksTaken = true;
}

BoardLookKind BoardLookKindFor(bool twoPlayer, int32_t characterKind) {
    if (!twoPlayer) return BoardLookKind::Default;
    switch (characterKind) {
        case 1: return BoardLookKind::Kind1;
        case 8: return BoardLookKind::Kind8;
        case 12: return BoardLookKind::Kind12;
        default: return BoardLookKind::Other;
    }
}

const BoardLook* BoardLookFor(bool twoPlayer, int32_t characterKind) {
    if (!gLooksTaken) Stg13TakeBoardLooks();
    const BoardLook* look = gLooks[static_cast<int>(BoardLookKindFor(twoPlayer, characterKind))];
    return look != nullptr ? look : gLooks[0];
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

void ObjectBoardDisplay(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if (PlayerObjectWorks[BoardPlayer(task)] == nullptr) return;
    if (!PushBoardMatrix(task)) return;
    DrawBoardPose(task);
    vxPopMatrix();
    VxDrawFlags &= ~kBoardDrawFlags;
}

void ObjectBoardPreDisplay(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if (PlayerObjectWorks[BoardPlayer(task)] == nullptr) return;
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
