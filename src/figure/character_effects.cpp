#include "src/figure/character_effects.h"

#include "platform/crt.h"
#include "port/vx_immediate.h"
#include "port/vx_math.h"
#include "port/vx_screen2d.h"
#include "port/vx_state.h"
#include "port/vx_view.h"
#include "src/camera/camera.h"
#include "src/kernel/game_flow.h"
#include "src/player/player.h"
#include "src/player/player_flags.h"

namespace {

// The effect's own record in the task's user work.
struct EffectWork {
    int32_t player;
    int32_t frames;  // steps run
};
static_assert(sizeof(EffectWork) <= sizeof(TaskUserWork), "the effect record fits the user work");

EffectWork* WorkOf(Task* task) { return reinterpret_cast<EffectWork*>(task->userWork); }

PlayerWork* PlayerOf(const EffectWork* e) {
    return e->player >= 0 && e->player < kPlayerSlotCount ? PlayerWorks[e->player] : nullptr;
}

Task* StartEffect(int32_t player, TaskCallback exec, const char* name) {
    if (player < 0 || player >= kPlayerSlotCount) return nullptr;
    Task* task = CreateTaskWithWorks(kTaskWorkUser, 3, exec, name);
    if (task == nullptr) return nullptr;
    WorkOf(task)->player = player;
    return task;
}

void ConfuStarEffectExec(Task* task) {
    const PlayerWork* work = PlayerOf(WorkOf(task));
    if (work == nullptr || work->viewRemapTimer <= 0) FreeTask(task);
}

// The crash stars circle the player's head for half a second.
constexpr int32_t kCrashStarFrames = 30;
void CrashStarEffectExec(Task* task) {
    EffectWork* e = WorkOf(task);
    if (PlayerOf(e) == nullptr || ++e->frames >= kCrashStarFrames) FreeTask(task);
}

// ---- The character flash ----
// A glow square turned to the camera, drawn adding light: white, its alpha
// falling from full to nothing over the 60 steps. Its place is the object
// work's position: the point it was started at, or player 1's body, followed
// each step (the object work's kind byte 1).
constexpr int32_t kFlashPlayer = 1;
constexpr float kFlashHalf = 12.0f;

bool FlashPlayerOut() {
    const PlayerWork* w = PlayerWorks[kFlashPlayer];
    return w == nullptr || PlayerObjectWorks[kFlashPlayer] == nullptr || (w->status & kPlayerStatusMissed) != 0;
}

void FollowFlashPlayer(ObjectWork* o) {
    if (o->kind != 1) return;
    const ObjectWork* body = PlayerObjectWorks[kFlashPlayer];
    o->pos = body->pos;
    o->pos.y += PlayerWorks[kFlashPlayer]->physics.centreHeight;
}

void CharacterFlashExec(Task* task) {
    EffectWork* e = WorkOf(task);
    if (FlashPlayerOut() || ++e->frames >= kCharacterFlashFrames) {
        FreeTask(task);
        return;
    }
    FollowFlashPlayer(task->objectWork);
}

void CharacterFlashDisplay(Task* task) {
    const EffectWork* e = WorkOf(task);
    const ObjectWork* o = task->objectWork;
    if (e == nullptr || o == nullptr || vxPushMatrix() == 0) return;
    const float left = 1.0f - static_cast<float>(e->frames) / static_cast<float>(kCharacterFlashFrames);
    const uint32_t alpha = static_cast<uint32_t>(crt::FloatToInt(255.0f * (left > 0.0f ? left : 0.0f))) & 0xFFu;
    const uint32_t colour = alpha << 24 | 0xFFFFFFu;
    VxMatrix* m = vxCurrentMatrix();
    vxTranslate(m, o->pos.x, o->pos.y, o->pos.z);
    if (const ObjectWork* camera = CameraObjectWork) {
        vxRotateY(m, camera->ang.y);
        vxRotateX(m, camera->ang.x);
        vxRotateZ(m, camera->ang.z);
    }
    const VxFogOffScope fogOff;
    const float h = kFlashHalf;
    const VxColoredVertex3D quad[4] = {
        {-h, h, 0.0f, colour}, {-h, -h, 0.0f, colour}, {h, h, 0.0f, colour}, {h, -h, 0.0f, colour}};
    vxBeginPolygon3D(1);
    vxSetBlendFactors(4, 1, 1);  // source alpha, one: the glow adds light
    vxSetColoredVertexFormat();
    vxDrawColoredStrip3D(quad, 4);
    vxSetBlendFactors(4, 5, 1);
    vxPopMatrix();
}

}  // namespace

Task* StartCharacterFlash(const VxVector* point) {
    if (FlashPlayerOut()) return nullptr;
    Task* task = CreateTaskWithWorks(kTaskWorkObject | kTaskWorkUser, 3, CharacterFlashExec, "CharacterFlash");
    if (task == nullptr) return nullptr;
    WorkOf(task)->player = kFlashPlayer;
    ObjectWork* o = task->objectWork;
    if (point != nullptr) {
        o->pos = *point;
    } else {
        o->kind = 1;
        FollowFlashPlayer(o);
    }
    task->display = CharacterFlashDisplay;
    return task;
}

Task* ConfuStar(int32_t player) { return StartEffect(player, ConfuStarEffectExec, "ConfuStar"); }
Task* CrashStar(int32_t player) { return StartEffect(player, CrashStarEffectExec, "CrashStar"); }
