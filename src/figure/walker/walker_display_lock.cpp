// The lock cursors and homing shots of the walker's lock-on. See
// walker_display.h.
#include <cmath>

#include "port/vx_angle.h"
#include "port/vx_immediate.h"
#include "port/vx_screen2d.h"
#include "port/vx_sprite.h"
#include "port/vx_state.h"
#include "port/vx_texlist.h"
#include "port/vx_view.h"
#include "src/figure/walker/walker_display.h"
#include "src/figure/walker/walker_gun.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/hud_state.h"
#include "src/kernel/screen_viewport.h"
#include "src/kernel/stage_session.h"

bool WalkerDisplayShareRuns = true;

namespace {

constexpr float kCursorScale[8] = {1.0f, 3.0f, 2.0f, 1.7f, 1.4f, 1.2f, 1.1f, 1.0f};

// The cursor (WALKTEX 0, 32 x 32), the lock tag (WALKTEX 1, 26 x 26), and the
// ten digits of the HUD's digit list (26 x 26), each centred and mapping the
// whole texture.
constexpr VxSpriteFrame kCursorFrames[2] = {{32, 32, 16, 16, 0, 0, 256, 256, 0, 0},
                                            {26, 26, 13, 13, 0, 0, 256, 256, 1, 0}};
constexpr VxSpriteFrame kDigitFrames[10] = {
    {26, 26, 13, 13, 0, 0, 256, 256, 0, 0}, {26, 26, 13, 13, 0, 0, 256, 256, 1, 0},
    {26, 26, 13, 13, 0, 0, 256, 256, 2, 0}, {26, 26, 13, 13, 0, 0, 256, 256, 3, 0},
    {26, 26, 13, 13, 0, 0, 256, 256, 4, 0}, {26, 26, 13, 13, 0, 0, 256, 256, 5, 0},
    {26, 26, 13, 13, 0, 0, 256, 256, 6, 0}, {26, 26, 13, 13, 0, 0, 256, 256, 7, 0},
    {26, 26, 13, 13, 0, 0, 256, 256, 8, 0}, {26, 26, 13, 13, 0, 0, 256, 256, 9, 0}};

// The position of a marker among the valid markers of its list: how many come
// before it, and whether one comes after it.
void CountValidNeighbours(const WalkerLock* lock, int* before, bool* after) {
    *before = 0;
    *after = false;
    int budget = 4 * kWalkerMaxLocks;
    for (Task* t = lock->previous; t != nullptr && budget-- > 0;) {
        const WalkerLock* other = WalkerLockOf(t);
        if (other == nullptr) break;
        if (other->target != nullptr && IsWalkerLockTargetValid(other->target) != 0) ++*before;
        t = other->previous;
    }
    budget = 4 * kWalkerMaxLocks;
    for (Task* t = lock->next; t != nullptr && budget-- > 0;) {
        const WalkerLock* other = WalkerLockOf(t);
        if (other == nullptr) break;
        if (other->target != nullptr && IsWalkerLockTargetValid(other->target) != 0) {
            *after = true;
            break;
        }
        t = other->next;
    }
}

// Runs of one display among the tasks of a ring share one set-up: the first
// task of a run sets it, the last restores it. A task whose neighbour in the
// ring has children of its own (drawn in between) closes its run.
Task* RingHead(const Task* task) {
    if (task->parent != nullptr) return task->parent->child;
    for (Task* head : TaskLevelHeads)
        for (Task* t = head; t != nullptr;) {
            if (t == task) return head;
            t = t->next;
            if (t == head) break;
        }
    return nullptr;
}

bool StartsRun(Task* task, TaskCallback display) {
    if (!WalkerDisplayShareRuns || CurrentTaskCallback == nullptr) return true;
    const Task* prev = task->prev;
    return task == RingHead(task) || prev == nullptr || prev->display != display || prev->child != nullptr;
}

bool EndsRun(Task* task, TaskCallback display) {
    if (!WalkerDisplayShareRuns || CurrentTaskCallback == nullptr) return true;
    const Task* next = task->next;
    return task->child != nullptr || next == nullptr || next == RingHead(task) || next->display != display;
}

VxFogSettings g_shotFog{};

// A cursor sprite; a frame whose texture lies past the end of the list (a
// short "WALKTEX") is drawn as an untextured white square of the same place
// and size instead.
void DrawCursorSprite(int32_t frame, const VxSprite& sprite, float depth, int32_t flags) {
    const VxSpriteFrame& f = sprite.frames[frame];
    const VxTexlist* list = sprite.texlist;
    if (list != nullptr && f.textureNum >= 0 && uint32_t(f.textureNum) < list->count) {
        vxDrawSprite2D(frame, &sprite, depth, flags);
    } else {
        const float k = vxScreen.xfactor;
        const float x0 = sprite.x - k * f.centerX * sprite.scaleX,
                    x1 = sprite.x + k * (f.width - f.centerX) * sprite.scaleX;
        const float ky = vxScreen.yfactor;
        const float y0 = sprite.y - ky * f.centerY * sprite.scaleY,
                    y1 = sprite.y + ky * (f.height - f.centerY) * sprite.scaleY;
        // The sprite's depth d (at most -1) as a screen vertex depth: -1 / d.
        const float z = -1.0f / (depth < -1.0f ? depth : -1.0f);
        const VxScreenVertexColored v[4] = {
            {x0, y0, z, 0xFFFFFFFFu}, {x1, y0, z, 0xFFFFFFFFu}, {x0, y1, z, 0xFFFFFFFFu}, {x1, y1, z, 0xFFFFFFFFu}};
        vxDrawPolygon2D(1, 4, v);
    }
    ++WalkerDisplayStats.draws;
}

}  // namespace

float WalkerLockCursorScale(int32_t frame) { return kCursorScale[frame >= 0 && frame <= 7 ? frame : 7]; }

void DisplayWalkerLockCursor(Task* task) {
    WalkerLock* lock = WalkerLockOf(task);
    if (lock == nullptr || task->objectWork == nullptr || vxCurrentMatrix() == nullptr) return;
    if (HudVisible == 0 || WalkerTaskLeaving(task) || SessionLogicSteps < 5 || TimeStopOwner != 0) return;
    const WalkerWork* walker = WalkerOfPlayer(lock->player);
    if (walker == nullptr || walker->commonTexlist == nullptr) return;
    // Behind the camera nothing is drawn.
    VxVector view;
    vxTransformPoint(vxCurrentMatrix(), &view, &lock->targetPoint);
    if (view.z > 0.0f) return;
    float screen[2];
    vxProjectPoint(screen, &lock->targetPoint);
    const VxFogSettings fog = vxFogSettings;
    vxSetFog(0, fog.start, fog.end, fog.color);
    const bool split = TwoPlayerMode != 0;
    if (split) {
        SaveScreenViewport();
        ResetScreenViewport();
    }
    const float s = WalkerLockCursorScale(lock->cursorFrame);
    const float depth = view.z * 0.0001f - 3.0f;
    VxSprite sprite{screen[0], screen[1], 0.0f, s, s, 0, walker->commonTexlist, kCursorFrames};
    DrawCursorSprite(0, sprite, depth, 0x30);
    if (lock->target != nullptr && IsWalkerLockTargetValid(lock->target) != 0) {
        sprite.x = screen[0] + 32.0f;
        DrawCursorSprite(1, sprite, depth, 0x30);
        int before = 0;
        bool after = false;
        CountValidNeighbours(lock, &before, &after);
        const int number = before + 1;
        if (HudDigitTexlist != nullptr) {
            if (after) SetMaterialColorOffset(1.0f, 2.0f, 2.0f, 2.0f);
            else SetMaterialColorOffset(1.0f, 2.0f, 0.0f, 0.0f);
            VxSprite digits{screen[0] + 48.0f, screen[1], 0.0f, s, s, 0, HudDigitTexlist, kDigitFrames};
            if (number >= 10) {
                DrawCursorSprite((number / 10) % 10, digits, depth, 0x22);
                digits.x += 24.0f;
            }
            DrawCursorSprite(number % 10, digits, depth, 0x22);
            SetMaterialColorOffset(0.0f, 0.0f, 0.0f, 0.0f);
        }
    }
    if (split) RestoreScreenViewport();
    vxSetFog(fog.mode, fog.start, fog.end, fog.color);
}

void DisplayWalkerHomingShot(Task* task) {
    WalkerLock* lock = WalkerLockOf(task);
    const ObjectWork* object = task != nullptr ? task->objectWork : nullptr;
    if (lock == nullptr || object == nullptr || vxCurrentMatrix() == nullptr) return;
    const WalkerWork* walker = WalkerOfPlayer(lock->player);
    if (walker != nullptr && walker->commonTexlist != nullptr) {
        if (StartsRun(task, task->display)) {
            g_shotFog = vxFogSettings;
            vxSetFog(0, g_shotFog.start, g_shotFog.end, g_shotFog.color);
            ++WalkerDisplayStats.setups;
        }
        // The shot's texture: 3, or the upgraded shot (51 for the scientist's
        // family, 4 for the fox pilot's). An entry past the end of a short
        // list draws untextured.
        int32_t texture = 3;
        const uint32_t upgrades = walker->player.upgrades;
        if (walker->player.characterId == kWalkerIdFerrin) {
            if ((upgrades & kPlayerUpgradeFoxWalkerLaserBlaster) != 0) texture = 4;
        } else if ((upgrades & kPlayerUpgradeScientistWalkerPowerGun) != 0) {
            texture = 51;
        }
        // A square facing the camera: placed at the shot's point in view space.
        VxVector view;
        vxTransformPoint(vxCurrentMatrix(), &view, &object->pos);
        if (vxPushMatrix() != 0) {
            vxIdentityMatrix(nullptr);
            vxTranslate(vxCurrentMatrix(), view.x, view.y, view.z);
            vxSetTexlist(walker->commonTexlist);
            vxSetTextureNum(texture);
            const bool textured = vxRenderState->texture != nullptr;
            vxBeginPolygon3D(1);
            vxSetBlendFactors(4, 1, 1);
            if (textured) {
                vxSetTexturedVertexFormat();
                const VxTexturedVertex3D quad[4] = {{-16.0f, 16.0f, 0.0f, 0.0f, 0.0f, 0xFFFFFFFFu},
                                                    {-16.0f, -16.0f, 0.0f, 0.0f, 1.0f, 0xFFFFFFFFu},
                                                    {16.0f, 16.0f, 0.0f, 1.0f, 0.0f, 0xFFFFFFFFu},
                                                    {16.0f, -16.0f, 0.0f, 1.0f, 1.0f, 0xFFFFFFFFu}};
                vxDrawTexturedStrip3D(quad, 4);
            } else {
                const VxColoredVertex3D quad[4] = {{-16.0f, 16.0f, 0.0f, 0xFFFFFFFFu},
                                                   {-16.0f, -16.0f, 0.0f, 0xFFFFFFFFu},
                                                   {16.0f, 16.0f, 0.0f, 0xFFFFFFFFu},
                                                   {16.0f, -16.0f, 0.0f, 0xFFFFFFFFu}};
                vxDrawColoredStrip3D(quad, 4);
            }
            ++WalkerDisplayStats.draws;
            vxSetBlendFactors(4, 5, 1);
            vxPopMatrix();
        }
        if (EndsRun(task, task->display)) {
            vxSetFog(g_shotFog.mode, g_shotFog.start, g_shotFog.end, g_shotFog.color);
            ++WalkerDisplayStats.setups;
        }
    }
    DisplayWalkerLockCursor(task);
}
