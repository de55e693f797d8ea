// The versus position bar: how far each player has come from player 0's start
// toward the stage's goal, as two lives icons on a bar along the bottom of the
// screen (the leader drawn on top).
#include <cmath>

#include "port/vx_screen2d.h"
#include "port/vx_state.h"
#include "port/vx_texlist.h"
#include "src/figure/vantu/vantu_support.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/hud_state.h"
#include "src/player/player.h"
#include "src/kernel/screen_viewport.h"
#include "src/kernel/sequence.h"
#include "src/player/stage_clear.h"
#include "src/kernel/stage_session.h"
#include "src/kernel/task.h"

Task* PosBar2PTask = nullptr;

namespace {

struct PosBarWork {
    float progress[2];
    float total;       // player 0's start to the goal
    float reciprocal;  // 1 / total (0 when the start is the goal)
};
static_assert(sizeof(PosBarWork) <= sizeof(TaskUserWork), "the bar's work fits the user work");

PosBarWork* BarOf(Task* task) {
    return task != nullptr && task->userWork != nullptr ? reinterpret_cast<PosBarWork*>(task->userWork) : nullptr;
}

void PosBar2PMan(Task* task) {
    PosBarWork* bar = BarOf(task);
    if (bar == nullptr) return;
    VxVector goal;
    GetVersusGoalPosition(&goal);
    for (int p = 0; p < 2; ++p) {
        const ObjectWork* object = PlayerObjectWorks[p];
        if (object == nullptr) continue;
        bar->progress[p] = std::fmax(0.0f, bar->total - VecDistance(goal, object->pos)) * bar->reciprocal;
    }
}

void DrawQuad(float x0, float y0, float x1, float y1, float depth, uint32_t colour) {
    const VxScreenVertexColored v[4] = {
        {x0, y0, depth, colour}, {x1, y0, depth, colour}, {x0, y1, depth, colour}, {x1, y1, depth, colour}};
    vxDrawPolygon2D(0, 4, v);
}

// Texture 0 of the lives icon list of the player's character kind, 32 x 32
// at the player's place on the bar; nothing without a list.
void DrawIcon(int p, float progress) {
    const PlayerWork* work = PlayerWorks[p];
    if (work == nullptr || work->kind < 0 || work->kind >= kLivesIconKinds) return;
    VxTexlist* list = LivesIconTexlists[work->kind];
    if (list == nullptr || list->count == 0) return;
    vxSetTexlist(list);
    vxSetTextureNum(0);
    const float x0 = 144.0f + 320.0f * progress, x1 = 176.0f + 320.0f * progress;
    const float y0 = 404.0f, y1 = 436.0f, z = 0.9989f;
    const VxScreenVertexTextured v[4] = {{x0, y0, z, 0.0f, 0.0f, 0xFFFFFFFFu},
                                         {x1, y0, z, 1.0f, 0.0f, 0xFFFFFFFFu},
                                         {x0, y1, z, 0.0f, 1.0f, 0xFFFFFFFFu},
                                         {x1, y1, z, 1.0f, 1.0f, 0xFFFFFFFFu}};
    vxDrawTexturedQuad2D(v, 1);
}

void DrawPosBar2P(Task* task) {
    const PosBarWork* bar = BarOf(task);
    if (bar == nullptr || TimeStopOwner != 0 || StageEnded != 0 || HudVisible == 0) return;
    if (SequenceState != 16 && SequenceState != 17) return;
    const bool split = TwoPlayerMode != 0;
    if (split) {
        SaveScreenViewport();
        ResetScreenViewport();
    }
    DrawQuad(159.0f, 415.0f, 481.0f, 425.0f, 0.9987f, 0xFFC0C0C0u);
    DrawQuad(160.0f, 416.0f, 480.0f, 424.0f, 0.9988f, 0xFFC0C040u);
    // The player behind first: the leader (player 0 on a tie) ends on top.
    // The icons blend by their alpha and leave the depth alone, so the later
    // one covers the earlier at the same depth.
    const uint32_t material = vxRenderState != nullptr ? vxRenderState->materialB : 0;
    if (vxRenderState != nullptr) vxRenderState->materialB = (material & 0x03FFFFFFu) | 0x94000000u;
    const int behind = bar->progress[0] >= bar->progress[1] ? 1 : 0;
    DrawIcon(behind, bar->progress[behind]);
    DrawIcon(1 - behind, bar->progress[1 - behind]);
    if (vxRenderState != nullptr) vxRenderState->materialB = material;
    if (split) RestoreScreenViewport();
}

void EndPosBar2P(Task* task) {
    if (PosBar2PTask == task) PosBar2PTask = nullptr;
}

}  // namespace

void StartPosBar2P(int32_t) {
    if (PosBar2PTask != nullptr) return;
    Task* task = CreateTaskWithWorks(kTaskWorkUser, 0, &PosBar2PMan, "PosBar2PMan");
    if (task == nullptr) return;
    task->display3 = &DrawPosBar2P;
    task->destructor = &EndPosBar2P;
    PosBarWork* bar = BarOf(task);
    *bar = {};
    VxVector start{}, goal{};
    int32_t yaw = 0;
    GetStageStartPosition(0, &start, &yaw);
    GetVersusGoalPosition(&goal);
    bar->total = VecDistance(start, goal);
    bar->reciprocal = bar->total > 0.0f ? 1.0f / bar->total : 0.0f;
    PosBar2PTask = task;
}

float PosBar2PProgress(int32_t player) {
    const PosBarWork* bar = BarOf(PosBar2PTask);
    if (bar == nullptr || player < 0 || player > 1) return 0.0f;
    return bar->progress[player];
}
