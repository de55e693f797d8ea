#include "src/pomu/stg_karate/karate_display.h"

#include <cstring>

#include "port/shell_state.h"
#include "port/vx_screen2d.h"
#include "port/vx_sprite.h"
#include "port/vx_texlist.h"
#include "src/kernel/main_gc.h"
#include "src/kernel/task.h"
#include "src/kernel/world_freeze.h"
#include "src/pomu/al_menu_draw.h"
#include "src/pomu/pomu_data.h"
#include "src/pomu/pomu_work.h"
#include "src/pomu/stg_karate/karate_main.h"
#include "src/pomu/stg_karate/karate_menu.h"

// Frames of the bout display: size, centre, texels (1/256 of the texture),
// texture, attributes. 1 to 3 mirror the texels of 6 to 4.
const VxSpriteFrame KarateHudSprites[kKarateHudFrames] = {
    {88, 88, 0, 0, 168, 0, 256, 88, 4, 0x20},     {12, 104, 0, 0, 60, 80, 72, 183, 4, 0x24},
    {244, 104, 0, 0, 52, 80, 60, 183, 4, 0x24},   {52, 104, 0, 0, 0, 80, 52, 183, 4, 0x24},
    {52, 104, 0, 0, 0, 80, 52, 183, 4, 0x20},     {244, 104, 0, 0, 52, 80, 60, 183, 4, 0x20},
    {12, 104, 0, 0, 60, 80, 72, 183, 4, 0x20},    {16, 24, 0, 0, 52, 232, 68, 256, 4, 0x20},
    {215, 24, 0, 0, 68, 232, 76, 256, 4, 0x20},   {16, 24, 0, 0, 76, 232, 92, 256, 4, 0x20},
    {9, 24, 0, 0, 0, 184, 9, 208, 4, 0x20},       {14, 24, 0, 0, 9, 184, 23, 208, 4, 0x20},
    {21, 24, 0, 0, 23, 184, 44, 208, 4, 0x20},    {64, 24, 0, 0, 44, 184, 52, 208, 4, 0x20},
    {21, 24, 0, 0, 52, 184, 73, 208, 4, 0x20},    {14, 24, 0, 0, 73, 184, 87, 208, 4, 0x20},
    {9, 24, 0, 0, 87, 184, 96, 208, 4, 0x20},     {235, 16, 0, 0, 82, 208, 86, 224, 4, 0x0},
    {72, 24, 0, 1, 0, 208, 71, 232, 4, 0x20},     {24, 24, 0, 0, 24, 232, 48, 256, 4, 0x20},
    {24, 24, 0, 0, 0, 232, 24, 256, 4, 0x20},     {80, 80, 0, 0, 152, 176, 232, 256, 2, 0x22},
    {80, 80, 0, 0, 8, 8, 88, 88, 3, 0x22},        {80, 80, 0, 0, 88, 8, 168, 88, 3, 0x22},
    {80, 80, 0, 0, 168, 8, 248, 88, 3, 0x22},     {144, 80, 0, 0, 96, 92, 240, 172, 4, 0x22},
    {80, 80, 0, 0, 168, 176, 248, 256, 3, 0x22},  {144, 80, 0, 0, 104, 100, 248, 180, 3, 0x22},
    {256, 96, 128, 48, 0, 0, 256, 96, 2, 0x22},   {256, 80, 168, 40, 0, 96, 256, 176, 2, 0x22},
    {80, 80, -88, 40, 0, 96, 80, 176, 3, 0x22},   {24, 80, 96, 40, 232, 176, 256, 256, 2, 0x22},
    {168, 80, 72, 40, 0, 176, 168, 256, 3, 0x22}, {80, 80, 0, 0, 8, 8, 88, 88, 3, 0x22},
    {80, 80, 0, 0, 88, 8, 168, 88, 3, 0x22},      {80, 80, 0, 0, 168, 8, 248, 88, 3, 0x22},
    {184, 80, 0, 0, 72, 92, 256, 172, 4, 0x22},   {80, 80, 0, 0, 168, 176, 248, 256, 3, 0x22},
    {144, 80, 0, 0, 104, 92, 248, 172, 3, 0x22},  {88, 80, 0, 0, 168, 176, 256, 256, 3, 0x22},
    {128, 80, 0, 0, 104, 96, 232, 176, 3, 0x22},  {152, 80, 76, 40, 0, 176, 152, 256, 2, 0x22},
    {152, 80, 76, 40, 0, 0, 152, 80, 4, 0x22},    {256, 64, 128, 32, 0, 0, 256, 128, 5, 0x20},
    {256, 64, 128, 32, 0, 128, 256, 256, 5, 0x20}};

const VxSpriteFrame KarateClockDigits[10] = {
    {28, 40, 0, 0, 104, 176, 132, 216, 4, 0x20}, {28, 40, 0, 0, 134, 176, 162, 216, 4, 0x20},
    {28, 40, 0, 0, 162, 176, 190, 216, 4, 0x20}, {28, 40, 0, 0, 191, 176, 219, 216, 4, 0x20},
    {28, 40, 0, 0, 219, 176, 247, 216, 4, 0x20}, {28, 40, 0, 0, 104, 216, 132, 256, 4, 0x20},
    {28, 40, 0, 0, 134, 216, 162, 256, 4, 0x20}, {28, 40, 0, 0, 163, 216, 191, 256, 4, 0x20},
    {28, 40, 0, 0, 191, 216, 219, 256, 4, 0x20}, {28, 40, 0, 0, 221, 216, 249, 256, 4, 0x20},
};

static_assert(sizeof(KarateGaugeWork) <= sizeof(TaskAuxWork), "a gauge record fits the aux work");
static_assert(sizeof(KarateSignWork) <= sizeof(TaskAuxWork), "a sign record fits the aux work");

namespace {

constexpr float kKarateHudSignDepth = -3.0f;
// The gauges' strips as screen depths: the health strip behind its frame
// (-3), the spirit strip in front of its opaque frame (-2.7) and behind the
// bottom strip (-2.4).
constexpr float kKarateHudHealthDepth = 1.0f / 3.5f;
constexpr float kKarateHudSpiritDepth = 1.0f / 2.6f;

void KarateHudSetBusy() {
    if (KarateMain != nullptr) KarateMain->busy = 1;
}

int8_t KarateHudScene() { return KarateMain != nullptr ? int8_t(KarateMain->sceneRequest) : int8_t(0); }

// The common rule of the execs: nothing while the world is frozen; freed on
// the white fade after a bout (and on the extra requests given). True when
// the exec is to do nothing more this frame.
bool KarateHudHold(Task* task, int8_t also = kKarateSceneFadedOut, int8_t also2 = kKarateSceneFadedOut) {
    if (WorldFrozen()) return true;
    const int8_t scene = KarateHudScene();
    if (scene == kKarateSceneFadedOut || scene == also || scene == also2) {
        KillTaskNextStep(task);
        return true;
    }
    return false;
}

Task* KarateHudChild(Task* parent, TaskCallback exec, TaskCallback display) {
    if (parent == nullptr) return nullptr;
    Task* task = CreateChildTask(kTaskWorkObject | kTaskWorkAux, exec, parent);
    if (task == nullptr) return nullptr;
    task->display3 = display;
    task->destructor = EmptyFunction;
    return task;
}

KarateSignWork* KarateHudSign(Task* task) {
    return task != nullptr ? reinterpret_cast<KarateSignWork*>(task->auxWork) : nullptr;
}

KarateGaugeWork* KarateHudGauge(Task* task) {
    return task != nullptr ? reinterpret_cast<KarateGaugeWork*>(task->auxWork) : nullptr;
}

void KarateHudDraw(int32_t frame, float x, float y, float depth, float scaleX = 1.0f, float scaleY = 1.0f,
                   float colour = 1.0f) {
    KarateDrawSprite(KarateHudSprites, kKarateHudFrames, frame, x, y, depth, scaleX, scaleY, colour);
}

// A textured strip of the gauge picture: the background (upper half of the
// picture) or the fill (lower half) from x0 to x1 between y0 and y1.
void KarateHudStrip(float x0, float x1, float y0, float y1, float depth, bool fill) {
    const int32_t texture = KarateGaugeTexture(TextLanguage);
    if (vxFindTextureDescriptor(texture) == nullptr || x0 == x1) return;
    const float v0 = fill ? 0.5f : 0.0f, v1 = fill ? 1.0f : 0.5f;
    const VxScreenVertexTextured v[4] = {{x0, y0, depth, 0.0f, v0, 0xFFFFFFFFu},
                                         {x1, y0, depth, 1.0f, v0, 0xFFFFFFFFu},
                                         {x0, y1, depth, 0.0f, v1, 0xFFFFFFFFu},
                                         {x1, y1, depth, 1.0f, v1, 0xFFFFFFFFu}};
    vxDrawTexturedPolygon2D(4, texture, v, 1);
}

// The ratio of a gauge, 0 to 1; negative when it draws nothing.
float KarateHudRatio(const KarateGaugeWork* g) {
    if (g == nullptr || g->value == nullptr || !(g->full > 0.0f)) return -1.0f;
    const float q = g->shown / g->full;
    return q < 0.0f ? 0.0f : q > 1.0f ? 1.0f : q;
}

// One half of a frame (the upper or the lower) at (x, y).
void KarateHudHalf(int32_t frame, float x, float y, bool lower, float colour) {
    if (frame < 0 || frame >= kKarateHudFrames) return;
    VxSpriteFrame half = KarateHudSprites[frame];
    const int16_t top = half.height / 2;
    const int16_t mid = int16_t(half.vTop + (half.vBottom - half.vTop) / 2);
    if (lower) {
        half.height = int16_t(half.height - top);
        half.vTop = mid;
    } else {
        half.height = top;
        half.vBottom = mid;
    }
    half.centerX = half.centerY = 0;
    KarateDrawSprite(&half, 1, 0, x, y, kKarateHudSignDepth, 1.0f, 1.0f, colour);
}

// Fades that reach their end despite single-precision steps.
constexpr float kKarateHudNear = 1e-4f;

}  // namespace

int32_t KarateGaugeTexture(int32_t language) { return language == 0 ? kKarateGaugeTextureJ : kKarateGaugeTextureE; }

bool KarateClockDigitsHidden(uint8_t boutPhase, int32_t seconds, uint32_t frameCounter) {
    return boutPhase == kKarateBoutRunning && seconds <= 5 && frameCounter % 20u < 10u;
}

int32_t KarateRoundSignPieces(int32_t language, int32_t number, int32_t* frames, float* width) {
    const int32_t n = number < 0 ? 0 : number > 4 ? 4 : number;
    int32_t list[3] = {};
    int32_t count = 0;
    if (language == 0) {
        if (n <= 2) {
            list[0] = 21;
            list[1] = 22 + n;
            list[2] = 25;
            count = 3;
        } else if (n == 3) {
            list[0] = 26;
            list[1] = 27;
            count = 2;
        } else {
            list[0] = 27;
            count = 1;
        }
    } else {
        if (n <= 2) {
            list[0] = 36;
            list[1] = 33 + n;
            count = 2;
        } else if (n == 3) {
            list[0] = 39;
            list[1] = 40;
            count = 2;
        } else {
            list[0] = 40;
            count = 1;
        }
    }
    float w = 0.0f;
    for (int32_t i = 0; i < count; ++i) {
        w += float(KarateHudSprites[list[i]].width);
        if (frames != nullptr) frames[i] = list[i];
    }
    if (width != nullptr) *width = w;
    return count;
}

// ---- The top panel ----
Task* CreateKarateHudPanel(Task* parent) { return KarateHudChild(parent, KarateHudPanelExec, KarateHudPanelDisplay); }

void KarateHudPanelExec(Task* task) { KarateHudHold(task); }

void KarateHudPanelDisplay(Task* task) {
    static const float kPanelX[6] = {12.0f, 24.0f, 268.0f, 320.0f, 372.0f, 616.0f};
    for (int32_t i = 0; i < 6; ++i) KarateHudDraw(1 + i, kPanelX[i], 24.0f, -4.5f, 1.0f, 0.9f);
}

// ---- The clock display ----
// ObjectWork: spare the seconds copied from the flow.
Task* CreateKarateClockDisplay(Task* parent) {
    Task* task = KarateHudChild(parent, KarateClockDisplayExec, KarateClockDisplay);
    if (task != nullptr && KarateMain != nullptr) task->objectWork->spare = KarateMain->secondsLeft;
    return task;
}

void KarateClockDisplayExec(Task* task) {
    if (KarateHudHold(task)) return;
    if (KarateMain != nullptr && task->objectWork != nullptr) task->objectWork->spare = KarateMain->secondsLeft;
}

void KarateClockDisplay(Task* task) {
    const ObjectWork* w = task != nullptr ? task->objectWork : nullptr;
    if (w == nullptr) return;
    KarateHudDraw(0, 276.0f, 29.0f, -4.4f);
    const int32_t seconds = w->spare;
    const uint8_t phase = KarateMain != nullptr ? KarateMain->boutPhase : 0;
    if (KarateClockDigitsHidden(phase, seconds, GlobalFrameCounter)) return;
    KarateDrawSprite(KarateClockDigits, 10, seconds / 10 % 10, 296.0f, 65.0f, -3.4f, 1.0f, 1.0f, 1.0f);
    KarateDrawSprite(KarateClockDigits, 10, seconds % 10, 317.0f, 65.0f, -3.4f, 1.0f, 1.0f, 1.0f);
}

// ---- The bout clock ----
// ObjectWork: action the state, spare the frame count.
Task* CreateKarateClock(Task* parent) {
    if (parent == nullptr) return nullptr;
    Task* task = CreateChildTask(kTaskWorkObject, KarateClockExec, parent);
    if (task == nullptr) return nullptr;
    task->destructor = EmptyFunction;
    if (KarateMain != nullptr) KarateMain->secondsLeft = 90;
    return task;
}

void KarateClockExec(Task* task) {
    ObjectWork* w = task != nullptr ? task->objectWork : nullptr;
    KarateMainWork* m = KarateMain;
    if (w == nullptr || m == nullptr || WorldFrozen()) return;
    switch (w->action) {
        case 0: w->action = 1; break;
        case 1:
            if (m->sceneRequest == kKarateSceneBoutStarts) w->action = 2;
            break;
        case 2:
            if (m->boutPhase == kKarateBoutKnockOut) {
                w->action = 3;
                break;
            }
            if (++w->spare < 60) break;
            w->spare = 0;
            if (m->secondsLeft > 0) --m->secondsLeft;
            if (m->secondsLeft == 0 && m->boutPhase == kKarateBoutRunning) {
                m->busy = kKarateBusyTimeUp;
                w->action = 3;
            }
            break;
        default: break;
    }
}

// ---- Name plates ----
// Aux work: the side and the name (copied at creation, at most 7 bytes).
struct KarateHudPlate {
    int32_t side;
    uint8_t name[8];
};
static_assert(sizeof(KarateHudPlate) <= sizeof(TaskAuxWork), "a plate fits the aux work");

Task* CreateKarateNamePlate(Task* parent, Task* pomuTask, int32_t side) {
    const PomuData* data = PomuDataOf(pomuTask);
    if (parent == nullptr || data == nullptr || data->name[0] == 0) return nullptr;
    Task* task = KarateHudChild(parent, KarateNamePlateExec, KarateNamePlateDisplay);
    if (task == nullptr) return nullptr;
    auto* plate = reinterpret_cast<KarateHudPlate*>(task->auxWork);
    plate->side = side;
    std::memcpy(plate->name, data->name, 7);
    plate->name[7] = 0;
    return task;
}

void KarateNamePlateExec(Task* task) { KarateHudHold(task); }

void KarateNamePlateDisplay(Task* task) {
    const auto* plate = task != nullptr ? reinterpret_cast<const KarateHudPlate*>(task->auxWork) : nullptr;
    if (plate == nullptr) return;
    if (plate->side == 0) AL_DrawText(-1, plate->name, 33.0f, 60.0f, 19.2f, 19.2f, 0xFFFFFFFFu, 0);
    else AL_DrawText(1, plate->name, 608.0f, 60.0f, 19.2f, 19.2f, 0xFFFFFFFFu, 0);
}

// ---- Progress markers ----
// ObjectWork: character the opponents beaten, copied from the flow.
Task* CreateKarateProgressMarkers(Task* parent) {
    Task* task = KarateHudChild(parent, KarateProgressExec, KarateProgressDisplay);
    if (task != nullptr && KarateMain != nullptr) task->objectWork->character = uint8_t(KarateMain->fightIndex);
    return task;
}

void KarateProgressExec(Task* task) {
    if (KarateHudHold(task)) return;
    if (KarateMain != nullptr && task->objectWork != nullptr)
        task->objectWork->character = uint8_t(KarateMain->fightIndex);
}

void KarateProgressDisplay(Task* task) {
    const ObjectWork* w = task != nullptr ? task->objectWork : nullptr;
    if (w == nullptr) return;
    for (int32_t i = 0; i < 5; ++i)
        KarateHudDraw(i < int32_t(w->character) ? 20 : 19, float(31 + 28 * i), 83.0f, -4.5f);
}

// ---- Gauges ----
// ObjectWork: action 0 before the first frame, 1 after it.
namespace {
Task* KarateHudMakeGauge(Task* parent, int32_t side, float* value, float full, TaskCallback display) {
    Task* task = KarateHudChild(parent, KarateGaugeExec, display);
    if (task == nullptr) return nullptr;
    KarateGaugeWork* g = KarateHudGauge(task);
    g->side = int8_t(side);
    g->value = value;
    g->anchorX = side == 0 ? 261.0f : 379.0f;
    g->full = full;
    g->shown = full;
    return task;
}
}  // namespace

Task* CreateKarateHealthGauge(Task* parent, int32_t side, float* value) {
    return KarateHudMakeGauge(parent, side, value, value != nullptr ? *value : 0.0f, KarateHealthGaugeDisplay);
}

Task* CreateKarateSpiritGauge(Task* parent, int32_t side, float* value) {
    return KarateHudMakeGauge(parent, side, value, 1000.0f, KarateSpiritGaugeDisplay);
}

void KarateGaugeExec(Task* task) {
    if (KarateHudHold(task)) return;
    KarateGaugeWork* g = KarateHudGauge(task);
    if (g == nullptr || task->objectWork == nullptr) return;
    if (task->objectWork->action == 0) {
        g->shown = g->full;
        task->objectWork->action = 1;
    } else if (g->value != nullptr) {
        g->shown = *g->value;
    }
}

void KarateHealthGaugeDisplay(Task* task) {
    const KarateGaugeWork* g = KarateHudGauge(task);
    const float q = KarateHudRatio(g);
    if (q < 0.0f) return;
    if (g->side == 0) {
        KarateHudStrip(36.0f, 261.0f, 41.0f, 57.0f, kKarateHudHealthDepth, false);
        KarateHudStrip(261.0f - 225.0f * q, 261.0f, 41.0f, 57.0f, kKarateHudHealthDepth, true);
        KarateHudDraw(7, 25.0f, 36.0f, -3.0f);
        KarateHudDraw(8, 41.0f, 36.0f, -3.0f);
        KarateHudDraw(9, 256.0f, 36.0f, -3.0f);
    } else {
        KarateHudStrip(379.0f, 604.0f, 41.0f, 57.0f, kKarateHudHealthDepth, false);
        KarateHudStrip(379.0f, 379.0f + 225.0f * q, 41.0f, 57.0f, kKarateHudHealthDepth, true);
        KarateHudDraw(7, 368.0f, 36.0f, -3.0f);
        KarateHudDraw(8, 384.0f, 36.0f, -3.0f);
        KarateHudDraw(9, 599.0f, 36.0f, -3.0f);
    }
}

void KarateSpiritGaugeDisplay(Task* task) {
    const KarateGaugeWork* g = KarateHudGauge(task);
    if (g == nullptr) return;
    const float q = KarateHudRatio(g);
    if (q >= 0.0f) {
        if (g->side == 0) {
            KarateHudDraw(17, 31.0f, 414.0f, -2.7f);
            KarateHudStrip(266.0f - 238.0f * q, 267.0f, 414.0f, 430.0f, kKarateHudSpiritDepth, true);
        } else {
            KarateHudDraw(17, 374.0f, 414.0f, -2.7f);
            KarateHudStrip(373.0f, 375.0f + 238.0f * q, 414.0f, 430.0f, kKarateHudSpiritDepth, true);
        }
    }
    if (g->side != 1) return;
    // The bottom strip under both spirit gauges, with its centre label.
    KarateHudDraw(10, 20.0f, 410.0f, -2.4f);
    for (int32_t i = 0; i < 17; ++i) KarateHudDraw(11, float(29 + 14 * i), 410.0f, -2.4f);
    KarateHudDraw(12, 267.0f, 410.0f, -2.4f);
    KarateHudDraw(13, 288.0f, 410.0f, -2.4f);
    KarateHudDraw(14, 352.0f, 410.0f, -2.4f);
    for (int32_t i = 0; i < 17; ++i) KarateHudDraw(15, float(373 + 14 * i), 410.0f, -2.4f);
    KarateHudDraw(16, 611.0f, 410.0f, -2.4f);
    KarateHudDraw(18, 284.0f, 409.0f, -2.0f);
}

// ---- Signs ----
Task* CreateKarateRoundSign(Task* parent, int32_t number) {
    Task* task = KarateHudChild(parent, KarateRoundSignExec, KarateRoundSignDisplay);
    if (task == nullptr) return nullptr;
    KarateSignWork* s = KarateHudSign(task);
    s->kind = number;
    s->state = 0;
    KarateHudSetBusy();
    return task;
}

void KarateRoundSignExec(Task* task) {
    if (KarateHudHold(task)) return;
    KarateSignWork* s = KarateHudSign(task);
    if (s == nullptr) return;
    KarateHudSetBusy();
    switch (s->state) {
        case 0:
            s->life = 150;
            KarateRoundSignPieces(TextLanguage, s->kind, nullptr, &s->width);
            s->leftX = -s->width / 2.0f;
            s->rightX = 640.0f + s->width / 2.0f;
            s->speed = (s->width / 2.0f + 320.0f) / 20.0f;
            s->alpha = 1.0f;
            s->state = 1;
            break;
        case 1:
            s->leftX += s->speed;
            s->rightX -= s->speed;
            if (s->leftX > 320.0f - kKarateHudNear) {
                s->leftX = s->rightX = 320.0f;
                s->counter = 48;
                s->state = 2;
            }
            break;
        case 2:
            if (--s->counter <= 0) s->state = 3;
            break;
        case 3:
            s->alpha -= 0.05f;
            if (s->alpha <= kKarateHudNear) {
                s->alpha = 0.0f;
                s->counter = int16_t(s->life > 0 ? s->life : 0);
                s->state = 4;
            }
            break;
        case 4:
            if (s->counter-- <= 0) {
                KillTaskNextStep(task);
                return;
            }
            break;
        default: break;
    }
    --s->life;
}

void KarateRoundSignDisplay(Task* task) {
    const KarateSignWork* s = KarateHudSign(task);
    if (s == nullptr || s->state == 0 || s->alpha <= 0.0f) return;
    int32_t frames[3];
    float width = 0.0f;
    const int32_t count = KarateRoundSignPieces(TextLanguage, s->kind, frames, &width);
    float offset = -width / 2.0f;
    for (int32_t i = 0; i < count; ++i) {
        const VxSpriteFrame& f = KarateHudSprites[frames[i]];
        const float h = float(f.height);
        KarateHudHalf(frames[i], s->leftX + offset, 240.0f - h, false, s->alpha);
        KarateHudHalf(frames[i], s->rightX + offset, 240.0f - h / 2.0f, true, s->alpha);
        offset += float(f.width);
    }
}

Task* CreateKarateStartSign(Task* parent) {
    Task* task = KarateHudChild(parent, KarateStartSignExec, KarateStartSignDisplay);
    if (task == nullptr) return nullptr;
    KarateSignWork* s = KarateHudSign(task);
    s->state = 1;
    s->counter = 12;
    s->frame = 28;
    s->scale = 1.0f;
    s->alpha = 1.0f;
    return task;
}

void KarateStartSignExec(Task* task) {
    if (KarateHudHold(task)) return;
    KarateSignWork* s = KarateHudSign(task);
    if (s == nullptr) return;
    if (s->state <= 1) {
        if (--s->counter <= 0) s->state = 2;
        return;
    }
    s->scale += 0.02f;
    s->alpha -= 0.05f;
    if (s->alpha <= kKarateHudNear) {
        s->alpha = 0.0f;
        KillTaskNextStep(task);
    }
}

void KarateStartSignDisplay(Task* task) {
    const KarateSignWork* s = KarateHudSign(task);
    if (s == nullptr || s->alpha <= 0.0f) return;
    KarateHudDraw(28, 320.0f, 240.0f, kKarateHudSignDepth, s->scale, s->scale, s->alpha);
}

Task* CreateKarateEndSign(Task* parent, int32_t frame) {
    Task* task = KarateHudChild(parent, KarateEndSignExec, KarateEndSignDisplay);
    if (task == nullptr) return nullptr;
    KarateSignWork* s = KarateHudSign(task);
    s->state = 1;
    s->frame = frame == kKarateEndTimeUp ? kKarateEndTimeUp : kKarateEndKnockOut;
    s->scale = 1.2f;
    s->alpha = 0.0f;
    KarateHudSetBusy();
    return task;
}

void KarateEndSignExec(Task* task) {
    if (KarateHudHold(task)) return;
    KarateSignWork* s = KarateHudSign(task);
    if (s == nullptr) return;
    KarateHudSetBusy();
    switch (s->state) {
        case 0:
        case 1:
            s->scale -= 0.02f;
            if (s->scale < 1.0f + kKarateHudNear) s->scale = 1.0f;
            s->alpha += 0.1f;
            if (s->alpha > 1.0f - kKarateHudNear) s->alpha = 1.0f;
            if (s->scale == 1.0f && s->alpha == 1.0f) {
                s->counter = 60;
                s->state = 2;
            }
            break;
        case 2:
            if (s->counter-- <= 0) s->state = 3;
            break;
        case 3:
            s->alpha -= 0.1f;
            if (s->alpha <= kKarateHudNear) {
                s->alpha = 0.0f;
                KillTaskNextStep(task);
            }
            break;
        default: break;
    }
}

void KarateEndSignDisplay(Task* task) {
    const KarateSignWork* s = KarateHudSign(task);
    if (s == nullptr || s->alpha <= 0.0f) return;
    KarateHudDraw(s->frame, 320.0f, 240.0f, kKarateHudSignDepth, s->scale, s->scale, s->alpha);
    KarateHudDraw(s->frame + 1, 320.0f, 240.0f, kKarateHudSignDepth, s->scale, s->scale, s->alpha);
}

Task* CreateKarateResultSign(Task* parent, int32_t kind, float x, float y, float scale) {
    Task* task = KarateHudChild(parent, KarateResultSignExec, KarateResultSignDisplay);
    if (task == nullptr) return nullptr;
    KarateSignWork* s = KarateHudSign(task);
    s->kind = kind;
    if (kind == kKarateSignDraw) {
        s->frame = 43;
        s->x = 320.0f;
        s->y = 200.0f;
    } else {
        s->frame = kind == kKarateSignLose ? 42 : 41;
        s->x = x;
        s->y = y;
    }
    s->depth = -10.0f;
    s->scale = scale;
    s->alpha = 1.0f;
    KarateHudSetBusy();
    return task;
}

void KarateResultSignExec(Task* task) {
    if (KarateHudHold(task, kKarateSceneCourseWon)) return;
    KarateHudSetBusy();
}

void KarateResultSignDisplay(Task* task) {
    const KarateSignWork* s = KarateHudSign(task);
    if (s == nullptr) return;
    KarateHudDraw(s->frame, s->x, s->y, s->depth, s->scale, s->scale, s->alpha);
}

Task* CreateKarateClearSign(Task* parent) {
    Task* task = KarateHudChild(parent, KarateClearSignExec, KarateClearSignDisplay);
    if (task == nullptr) return nullptr;
    KarateSignWork* s = KarateHudSign(task);
    s->frame = 44;
    s->x = 320.0f;
    s->y = 180.0f;
    s->alpha = 1.0f;
    KarateHudSetBusy();
    return task;
}

void KarateClearSignExec(Task* task) {
    if (KarateHudHold(task, kKarateSceneEmblemShown)) return;
    KarateSignWork* s = KarateHudSign(task);
    if (s == nullptr) return;
    KarateHudSetBusy();
    s->scale += 0.05f;
    if (s->scale > 1.0f - kKarateHudNear) s->scale = 1.0f;
    s->scaleY += 0.045f;
    if (s->scaleY > 1.0f - kKarateHudNear) s->scaleY = 1.0f;
}

void KarateClearSignDisplay(Task* task) {
    const KarateSignWork* s = KarateHudSign(task);
    if (s == nullptr || s->scale <= 0.0f || s->scaleY <= 0.0f) return;
    KarateHudDraw(44, 320.0f, 180.0f, 0.0f, s->scale, s->scaleY);
}
