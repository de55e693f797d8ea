// The power gauge: a bar in the upper right of the screen that fills when the
// fight starts, follows the boss's health down and collapses when it is gone.
#include <cstdint>

#include "src/boss/common/boss_common.h"
#include "platform/crt.h"
#include "port/shell_state.h"
#include "port/vx_angle.h"
#include "port/vx_sprite.h"
#include "port/vx_state.h"
#include "port/vx_texlist.h"
#include "port/vx_view.h"
#include "src/kernel/sequence.h"
#include "src/kernel/task.h"
#include "src/kernel/world_freeze.h"

namespace {

VxTexName g_gaugeNames[12] = {
    {"hyoji_hpbar", 0, {}},        {"hyoji_hpbar_f0", 0, {}},     {"hyoji_hpbar_f1", 0, {}},
    {"hyoji_hpbar_f2", 0, {}},     {"hyoji_hpbar_f3", 0, {}},     {"hyoji_hpbar_f4", 0, {}},
    {"hyoji_hpbar_enemy0", 0, {}}, {"hyoji_hpbar_enemy1", 0, {}}, {"hyoji_hpbar_enemy2", 0, {}},
    {"hyoji_hpbar_enemy3", 0, {}}, {"hyoji_hpbar_enemy4", 0, {}}, {"hyoji_hpbar_f5", 0, {}},
};

constexpr float kGrowStep = 0.8f;
constexpr float kDrainStep = 0.4f;
constexpr float kPixelsPerUnit = 32.0f;
constexpr float kAnchorY = 45.0f;
constexpr float kFrameDepth = -1.5f;
constexpr float kFillDepth = -1.49f;

// The watched health, in the gauge's user work.
struct GaugeSource {
    float* health;
    uint32_t spare[3];
};
static_assert(sizeof(GaugeSource) <= sizeof(TaskUserWork), "the gauge source fits the user work");

float* HealthOf(Task* task) {
    GaugeSource* source = TaskUserWorkAs<GaugeSource>(task);
    return source != nullptr ? source->health : nullptr;
}

// One piece of the gauge from the shared 16 x 16 frame.
void DrawPiece(VxSpriteFrame* frame, VxSprite* sprite, int16_t texture, float x, float y, float depth, int32_t flags) {
    frame->textureNum = texture;
    sprite->x = x;
    sprite->y = y;
    vxDrawSprite2D(0, sprite, depth, flags);
}

void DrawFrame(const ObjectWork* o, float x0, VxSpriteFrame* frame, VxSprite* sprite) {
    const int8_t state = static_cast<int8_t>(o->action);
    const float maximum = o->scale.x;
    if (state >= 0 && state <= 2) {
        // Bosses stay below 62.5 units; a larger maximum still gets a bounded
        // frame of at most 127 pieces.
        int32_t n = crt::FloatToInt(2.0f * maximum + 2.0f);
        if (n > 127) n = 127;
        for (int32_t i = 0; i < n; ++i) {
            int16_t texture = 3;
            if (i == 0) {
                texture = 5;
            } else if (i == 1) {
                texture = 4;
            } else if (i == n - 2) {
                texture = 2;
            } else if (i == n - 1) {
                texture = 1;
            }
            DrawPiece(frame, sprite, texture, x0 - 16.0f * static_cast<float>(i), kAnchorY, kFrameDepth, 0x20);
        }
        return;
    }
    if (state != 3) return;
    // The collapse: the frame shrinks from the left, its right end held at X0.
    const float length = o->pos.x + 32.0f;
    DrawPiece(frame, sprite, 5, x0, kAnchorY, kFrameDepth, 0x20);
    if (length < 48.0f) {
        const float w = length - 32.0f;
        const int16_t width = static_cast<int16_t>(crt::FloatToInt(w));
        frame->width = width;
        frame->centerX = static_cast<int16_t>(width / 2);
        DrawPiece(frame, sprite, 3, x0 - w, kAnchorY, kFrameDepth, 0x20);
        DrawPiece(frame, sprite, 1, x0 - 2.0f * w, kAnchorY, kFrameDepth, 0x20);
        frame->width = 16;
        frame->centerX = 8;
        return;
    }
    float remaining = length - 16.0f;
    float x = x0 - 16.0f;
    while (remaining > 32.0f) {
        DrawPiece(frame, sprite, 3, x, kAnchorY, kFrameDepth, 0x20);
        remaining -= 16.0f;
        x -= 16.0f;
    }
    const float shift = 32.0f - remaining;
    DrawPiece(frame, sprite, 3, x + shift, kAnchorY, kFrameDepth, 0x20);
    DrawPiece(frame, sprite, 1, x - 16.0f + shift, kAnchorY, kFrameDepth, 0x20);
}

void DrawFill(const ObjectWork* o, float x0, VxSpriteFrame* frame, VxSprite* sprite) {
    const int8_t state = static_cast<int8_t>(o->action);
    const float length = o->pos.x;
    if ((state != 1 && state != 2) || length < 0.0f) return;
    if (state == 2 && length <= 32.0f) {
        SetMaterialColorOffset(1.0f, 1.0f, 0.0f, 0.0f);
    } else {
        SetMaterialColorOffset(1.0f, 0.0f, 0.0f, 1.0f);
    }
    frame->height = 10;
    frame->centerX = 0;
    frame->centerY = 5;
    const float right = x0 - 8.0f;
    if (length <= 16.0f) {
        frame->width = static_cast<int16_t>(crt::FloatToInt(length));
        DrawPiece(frame, sprite, 0, right - length, kAnchorY, kFillDepth, 0x22);
    } else {
        frame->width = 16;
        for (float offset = 16.0f; offset < length; offset += 16.0f) {
            DrawPiece(frame, sprite, 0, right - offset, kAnchorY, kFillDepth, 0x22);
        }
        DrawPiece(frame, sprite, 0, right - length, kAnchorY, kFillDepth, 0x22);
    }
    SetMaterialColorOffset(0.0f, 0.0f, 0.0f, 0.0f);
}

}  // namespace

VxTexlist BossPowerGaugeTexlist = {g_gaugeNames, 12};

Task* CreateBossPowerGauge(Task* parent, float* health) {
    if (health == nullptr) return nullptr;
    const uint32_t works = kTaskWorkObject | kTaskWorkUser;
    Task* task = parent != nullptr ? CreateChildTask(works, BossPowerGuageExec, parent)
                                   : CreateTaskWithWorks(works, 3, BossPowerGuageExec, "BossPowerGuageExec");
    if (task == nullptr) return nullptr;
    ObjectWork* o = task->objectWork;
    o->action = 0;
    o->spare = 0;
    o->pos = {0.0f, kGrowStep, kDrainStep};
    o->scale = {*health, 0.0f, 0.0f};
    TaskUserWorkAs<GaugeSource>(task)->health = health;
    task->display3 = DisplayBossPowerGauge;
    task->destructor = EmptyFunction;
    return task;
}

void BossPowerGuageExec(Task* task) {
    if (ObjectFreezeFlag != 0 || MiniEventActive != 0) return;
    ObjectWork* o = task->objectWork;
    const float* health = HealthOf(task);
    if (o == nullptr || health == nullptr) return;
    const float full = kPixelsPerUnit * o->scale.x;
    switch (static_cast<int8_t>(o->action)) {
        case 0:
            if (o->spare >= 40) o->action = 1;
            ++o->spare;
            break;
        case 1:
            o->pos.x += o->pos.y;
            if (full <= o->pos.x) {
                o->pos.x = full;
                o->action = 2;
            }
            break;
        case 2: {
            // The bar only falls: a rising health is not shown.
            const float target = kPixelsPerUnit * *health;
            if (o->pos.x > target) {
                o->pos.x -= o->pos.z;
                if (o->pos.x < target) o->pos.x = target;
            }
            if (o->pos.x <= 0.0f) {
                o->action = 3;
                o->pos.x = full;
            }
            break;
        }
        case 3:
            o->pos.x -= 2.0f * o->pos.y;
            if (o->pos.x < 10.0f) task->exec = FreeTask;
            break;
        default: break;
    }
}

float BossPowerGaugeAnchorX() {
    float aspect = 1.0f;
    if (ScreenWidth > 0.0f && ScreenHeight > 0.0f) aspect = (ScreenWidth / 640.0f) / (ScreenHeight / 480.0f);
    return 582.0f + 292.0f * (aspect - 1.0f);
}

void DisplayBossPowerGauge(Task* task) {
    if (MiniEventActive != 0) return;
    const ObjectWork* o = task->objectWork;
    if (o == nullptr) return;
    const float x0 = BossPowerGaugeAnchorX();

    const uint8_t savedFog = vxFogSettings.enable;
    vxFogSettings.enable = 0;
    vxApplyFog();
    vxSetTexlist(&BossPowerGaugeTexlist);
    uint32_t savedBlend = 0;
    if (vxRenderState != nullptr) {
        savedBlend = vxRenderState->materialB;
        vxRenderState->materialB = (savedBlend & 0x03FFFFFFu) | 0x94000000u;  // source alpha, inverse
    }

    VxSpriteFrame frame{16, 16, 8, 8, 0, 0, 256, 256, 0, 0};
    VxSprite sprite{x0, kAnchorY, 0.0f, 1.0f, 1.0f, 0, &BossPowerGaugeTexlist, &frame};
    DrawFrame(o, x0, &frame, &sprite);
    // The label under the bar.
    static const int16_t kLabel[5] = {10, 9, 8, 7, 6};
    for (int32_t i = 0; i < 5; ++i) {
        DrawPiece(&frame, &sprite, kLabel[i], x0 - 16.0f * static_cast<float>(i), kAnchorY + 16.0f, kFrameDepth, 0x20);
    }
    DrawFill(o, x0, &frame, &sprite);

    if (vxRenderState != nullptr) vxRenderState->materialB = savedBlend;
    // The stored fog comes back as it was (a stage without fog keeps none).
    vxFogSettings.enable = savedFog;
    vxApplyFog();
}

int32_t BossPowerGaugeState(const Task* gauge) {
    if (gauge == nullptr || gauge->objectWork == nullptr) return -1;
    return static_cast<int8_t>(gauge->objectWork->action);
}

float BossPowerGaugeLength(const Task* gauge) {
    if (gauge == nullptr || gauge->objectWork == nullptr) return 0.0f;
    return gauge->objectWork->pos.x;
}
