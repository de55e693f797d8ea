// The digger family's effects: see brakkon_effects.h.
#include "src/figure/brakkon/brakkon_effects.h"

#include <cmath>

#include "platform/crt.h"
#include "port/vx_angle.h"
#include "port/vx_sprite.h"
#include "port/vx_state.h"
#include "port/vx_texlist.h"
#include "port/vx_view.h"
#include "src/figure/brakkon/brakkon.h"
#include "src/figure/commoneffect/powder.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/memory.h"
#include "src/kernel/screen_viewport.h"
#include "src/kernel/sequence.h"
#include "src/kernel/vx_line3d.h"
#include "src/kernel/world_freeze.h"
#include "src/land/land.h"
#include "src/object/objects.h"
#include "src/player/player.h"
#include "src/player/player_flags.h"

namespace {

constexpr const char* kBrakkonEffectsSource = "brakkon_effects";

float BrakkonFxRandom() { return crt::Rand01(); }

// A player number read from a record, only as an existing player 0 or 1.
bool IsBrakkonFxPlayer(int32_t player) { return player == 0 || player == 1; }
const PlayerWork* BrakkonFxPlayer(int32_t player) { return IsBrakkonFxPlayer(player) ? PlayerWorks[player] : nullptr; }
bool BrakkonFxTaskAlive(int32_t player) { return IsBrakkonFxPlayer(player) && PlayerTasks[player] != nullptr; }

// The family's effect list of a player: only when the player's task is the
// family's (its record heads the task's user work).
VxTexlist* BrakkonFxEffectList(int32_t player) {
    if (!IsBrakkonFxPlayer(player)) return nullptr;
    const Task* task = PlayerTasks[player];
    const PlayerWork* work = PlayerWorks[player];
    if (task == nullptr || work == nullptr || task->destructor != &BrakkonFree ||
        static_cast<const void*>(task->userWork) != static_cast<const void*>(work))
        return nullptr;
    return reinterpret_cast<const BrakkonWork*>(work)->effectTexlist;
}

// Binds entry `n` of the list; false (nothing to draw) when the list lacks it
// or it was never loaded.
bool BindBrakkonFxTexture(VxTexlist* list, int32_t n) {
    if (list == nullptr || vxRenderState == nullptr) return false;
    vxSetTexlist(list);
    vxSetTextureNum(n);
    return vxRenderState->texture != nullptr;
}

template <class T>
T* BrakkonFxRecordOf(Task* task) {
    return task != nullptr && task->userWork != nullptr ? reinterpret_cast<T*>(task->userWork) : nullptr;
}

// Hangs a zero-filled record of the memory manager in the task's user-work
// slot (freed with the task); false, the task freed, on a failure.
template <class T>
T* AttachBrakkonFxRecord(Task* task, int32_t line) {
    if (task == nullptr) return nullptr;
    auto* record = static_cast<T*>(CallocTagged(1, sizeof(T), kBrakkonEffectsSource, line));
    if (record == nullptr) {
        FreeTask(task);
        return nullptr;
    }
    task->userWork = reinterpret_cast<TaskUserWork*>(record);
    return record;
}

void EndBrakkonFx(Task* task) {
    task->display3 = nullptr;
    task->display4 = nullptr;
    FreeTask(task);
}

VxVector BrakkonFxAdd(const VxVector& a, const VxVector& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
VxVector BrakkonFxSub(const VxVector& a, const VxVector& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
VxVector BrakkonFxScaled(const VxVector& a, float k) { return {a.x * k, a.y * k, a.z * k}; }
float BrakkonFxDot(const VxVector& a, const VxVector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
float BrakkonFxLength(const VxVector& a) { return std::sqrt(BrakkonFxDot(a, a)); }

// Additive blending and back to the standard blend.
void BeginBrakkonFxAdditive() {
    if (vxRenderState != nullptr) vxRenderState->materialB = (vxRenderState->materialB & 0x03FFFFFFu) | 0x84000000u;
    vxSetBlendFactors(4, 1, 1);
}
void EndBrakkonFxAdditive() {
    if (vxRenderState != nullptr) vxRenderState->materialB = (vxRenderState->materialB & 0x03FFFFFFu) | 0x94000000u;
    vxSetBlendFactors(4, 5, 1);
}

// The sprite frames: the sparks' six 16 x 16 frames (entries 0-5) and the
// wave's 32 x 32 ring, each the whole texture about its centre.
constexpr VxSpriteFrame kBrakkonSparkFrameTable[kBrakkonSparkTextures] = {
    {16, 16, 8, 8, 0, 0, 256, 256, 0, 0}, {16, 16, 8, 8, 0, 0, 256, 256, 1, 0}, {16, 16, 8, 8, 0, 0, 256, 256, 2, 0},
    {16, 16, 8, 8, 0, 0, 256, 256, 3, 0}, {16, 16, 8, 8, 0, 0, 256, 256, 4, 0}, {16, 16, 8, 8, 0, 0, 256, 256, 5, 0}};
constexpr VxSpriteFrame kBlackWaveFrame = {32, 32, 16, 16, 0, 0, 256, 256, int16_t(kBlackWaveTexture), 0};

// The fog the first wave of a generator turned off, for its last wave.
uint8_t g_blackWaveFog = 0;

}  // namespace

BlackWaveGeneratorRecord* BlackWaveGeneratorOf(Task* task) {
    return task != nullptr && task->exec == &EffectBlackWaveGenerator
               ? BrakkonFxRecordOf<BlackWaveGeneratorRecord>(task)
               : nullptr;
}
BlackWaveRecord* BlackWaveOf(Task* task) { return BrakkonFxRecordOf<BlackWaveRecord>(task); }
BrakkonSparkRecord* BrakkonSparkOf(Task* task) { return BrakkonFxRecordOf<BrakkonSparkRecord>(task); }
ThunderBolt* ThunderBoltOf(Task* task) { return BrakkonFxRecordOf<ThunderBolt>(task); }
ThunderSegment* ThunderSegmentOf(Task* task) { return BrakkonFxRecordOf<ThunderSegment>(task); }

// ---------------------------------------------------------------------------
// Black waves

Task* CreateBlackWaveGenerator() {
    Task* task = CreateTask(3, &EffectBlackWaveGenerator, "EffectBlackWaveGenerator");
    return AttachBrakkonFxRecord<BlackWaveGeneratorRecord>(task, __LINE__) != nullptr ? task : nullptr;
}

void EffectBlackWaveGenerator(Task* task) {
    BlackWaveGeneratorRecord* g = BrakkonFxRecordOf<BlackWaveGeneratorRecord>(task);
    if (g == nullptr || StageEnded != 0 || !BrakkonFxTaskAlive(g->target) ||
        (g->waves <= 0 && task->child == nullptr)) {
        FreeTask(task);
        return;
    }
    // The timer is read, then lowered: a wave comes when the value read is
    // negative, and the timer restarts at 12, so waves come 14 frames apart.
    const int16_t read = g->timer;
    g->timer = int16_t(read - 1);
    if (read >= 0 || g->waves <= 0) return;
    g->timer = int16_t(kBlackWaveGap);
    --g->waves;
    Task* wave = CreateChildTask(0, &EffectBlackWaveExecutor, task);
    BlackWaveRecord* w = AttachBrakkonFxRecord<BlackWaveRecord>(wave, __LINE__);
    if (w == nullptr) return;
    w->attacker = g->attacker;
    w->target = g->target;
    w->position = g->position;
    w->size = 1.0f;
    w->alpha = 1.0f;
    wave->display4 = &DisplayBlackWave;
}

void EffectBlackWaveExecutor(Task* task) {
    BlackWaveRecord* w = BlackWaveOf(task);
    if (w == nullptr || StageEnded != 0) {
        EndBrakkonFx(task);
        return;
    }
    w->size += 0.3f;
    const int16_t read = w->counter;
    w->counter = int16_t(read + 1);
    if (read > kBlackWaveLastFrame) EndBrakkonFx(task);
}

void DisplayBlackWave(Task* task) {
    const BlackWaveRecord* w = BlackWaveOf(task);
    const Task* parent = task->parent;
    // The first wave of the generator turns the fog off, the last turns it
    // back on.
    const bool first = parent == nullptr || parent->child == task;
    const bool last = parent == nullptr || task->next == nullptr || task->next == parent->child;
    if (first) {
        g_blackWaveFog = vxFogSettings.enable;
        if (vxFogSettings.lock == 0) {
            vxFogSettings.enable = 0;
            vxApplyFog();
        }
    }
    VxMatrix* camera = vxCurrentMatrix();
    VxTexlist* list = w != nullptr ? BrakkonFxEffectList(w->attacker) : nullptr;
    if (w != nullptr && camera != nullptr && list != nullptr) {
        VxVector view;
        vxTransformPoint(camera, &view, &w->position);
        // Only in front of the camera.
        if (view.z < 0.0f && BindBrakkonFxTexture(list, kBlackWaveTexture)) {
            // 1 / sqrt(0) is +infinity close to the eye: the clamp makes it 2.
            float k = 1.0f / std::sqrt(float(crt::FloatToInt(std::fabs(view.z))) * 0.04f);
            if (!(k <= 2.0f)) k = 2.0f;
            if (k < 0.2f) k = 0.2f;
            float s = w->size * k;
            if (TwoPlayerMode != 0) s *= 0.5f;
            float screen[2];
            vxProjectPoint(screen, &w->position);
            const bool viewport = DisplayFlag1 != 0;
            if (viewport) {
                SaveScreenViewport();
                ResetScreenViewport();
            }
            float saved[4];
            for (int i = 0; i < 4; ++i) saved[i] = VxColorOverride[i];
            SetMaterialColorOffset(w->alpha - 1.0f, 0.0f, 0.0f, 0.0f);
            const VxSprite sprite{screen[0], screen[1], 0.0f, s, s, 0, list, &kBlackWaveFrame};
            vxDrawSprite2D(0, &sprite, -1.0f, w->alpha >= 1.0f ? 32 : 34);
            for (int i = 0; i < 4; ++i) VxColorOverride[i] = saved[i];
            if (viewport) RestoreScreenViewport();
        }
    }
    if (last && vxFogSettings.lock == 0 && g_blackWaveFog != 0) {
        vxFogSettings.enable = g_blackWaveFog;
        vxApplyFog();
    }
}

// ---------------------------------------------------------------------------
// Digger sparks

Task* CreateBrakkonSpark(const VxVector* position, int32_t player) {
    if (position == nullptr || TwoPlayerMode != 0 || BrakkonFxPlayer(player) == nullptr) return nullptr;
    Task* task = CreateTask(3, &BrakkonSparkExec, "exec");
    BrakkonSparkRecord* s = AttachBrakkonFxRecord<BrakkonSparkRecord>(task, __LINE__);
    if (s == nullptr) return nullptr;
    s->owner = int8_t(player);
    s->counter = int16_t(crt::FloatToInt(4.0f * BrakkonFxRandom()));
    s->position = *position;
    s->position.x += 0.2f - 0.4f * BrakkonFxRandom();
    s->position.y += 0.2f - 0.4f * BrakkonFxRandom();
    s->position.z += 0.2f - 0.4f * BrakkonFxRandom();
    s->scale = 0.1f + 0.04f * BrakkonFxRandom();
    VxVector along{0.0f, 0.0f, 0.0f};
    if (PlayerVelocityWork* v = PlayerVelocityWorks[player]) {
        const VxVector& move = PlayerVelocityOf(v)->velocity;
        const float length = BrakkonFxLength(move);
        if (length > 0.0f) along = BrakkonFxScaled(move, 0.4f / length);
    }
    s->velocity = along;
    s->velocity.x += 0.1f - 0.05f * BrakkonFxRandom();
    s->velocity.y += 0.1f - 0.05f * BrakkonFxRandom();
    s->velocity.z += 0.1f - 0.05f * BrakkonFxRandom();
    task->display3 = &DisplayBrakkonSpark;
    return task;
}

void BrakkonSparkExec(Task* task) {
    BrakkonSparkRecord* s = BrakkonSparkOf(task);
    if (s == nullptr || StageEnded != 0) {
        EndBrakkonFx(task);
        return;
    }
    s->counter = int16_t(s->counter + 1);
    if (s->counter >= kBrakkonSparkFrames) {
        EndBrakkonFx(task);
        return;
    }
    s->scale *= 1.015f;
    s->position = BrakkonFxAdd(s->position, s->velocity);
    s->velocity = BrakkonFxScaled(s->velocity, 0.95f);
}

void DisplayBrakkonSpark(Task* task) {
    const BrakkonSparkRecord* s = BrakkonSparkOf(task);
    if (s == nullptr || s->counter < 0 || vxCurrentMatrix() == nullptr) return;
    const int32_t frame = s->counter / 4;
    if (frame >= kBrakkonSparkTextures) return;
    VxTexlist* list = BrakkonFxEffectList(s->owner);
    if (!BindBrakkonFxTexture(list, kBrakkonSparkFrameTable[frame].textureNum)) return;
    const VxSprite sprite{s->position.x, s->position.y,          s->position.z, s->scale, s->scale, 0,
                          list,          kBrakkonSparkFrameTable};
    BeginBrakkonFxAdditive();
    vxDrawSprite3D(frame, &sprite, kVxSpriteTranslucent);
    EndBrakkonFxAdditive();
}

void SpawnBrakkonBlowSparks(const ObjectWork* object, const PlayerWork* work) {
    if (object == nullptr || work == nullptr) return;
    if ((work->upgrades & (kPlayerUpgradeDiggerGloves | kPlayerUpgradeBatBoots)) == 0) return;
    const int32_t action = object->action;
    if (action < 71 || action > 75) return;
    // Body points: the hands 0 and 1, the limbs 2 and 3.
    const bool digger = work->characterId == 4;
    int first = -1, second = -1;
    switch (action) {
        case 71: first = digger ? 0 : 3; break;
        case 72: first = digger ? 1 : 2; break;
        case 73:
            first = digger ? 0 : 2;
            second = digger ? 1 : 3;
            break;
        case 74: first = digger ? 0 : 3; break;
        case 75: first = digger ? 0 : 2; break;
        default: break;
    }
    const int32_t player = work->playerNumber;
    if (first >= 0) CreateBrakkonSpark(&work->draw.nodes[first], player);
    if (second >= 0) CreateBrakkonSpark(&work->draw.nodes[second], player);
}

// ---------------------------------------------------------------------------
// Thunder

namespace {

Task* NewThunderBolt(const VxVector& from, const VxVector& to, int32_t life, uint32_t colour) {
    Task* task = CreateTask(3, &EffectThunderExecutor, "EffectThunderExecutor");
    ThunderBolt* b = AttachBrakkonFxRecord<ThunderBolt>(task, __LINE__);
    if (b == nullptr) return nullptr;
    b->life = int16_t(life);
    b->colour = colour;
    b->tip = from;
    b->start = from;
    b->target = to;
    const VxVector d = BrakkonFxSub(to, from);
    b->totalLength = BrakkonFxLength(d);
    b->direction = b->totalLength > 0.0f ? BrakkonFxScaled(d, 1.0f / b->totalLength) : VxVector{0.0f, 0.0f, 0.0f};
    return task;
}

Task* NewThunderSegment(const VxVector& from, const VxVector& to, uint32_t colour) {
    Task* task = CreateTask(1, &EffectThunderLightExecutor, "EffectThunderLightExecutor");
    ThunderSegment* s = AttachBrakkonFxRecord<ThunderSegment>(task, __LINE__);
    if (s == nullptr) return nullptr;
    s->colour = colour;
    s->from = from;
    s->to = to;
    task->display3 = &DisplayThunderLight;
    return task;
}

void ThunderFlashAt(const VxVector& at) {
    if (auto hook = reinterpret_cast<FlashHookFn>(CommonObjectHooks[kHookFlash]))
        hook(at.x, at.y, at.z, 9.0f, 32, 6.0f);
}

// One byte of the colour lowered by `step`, to 0 once below `floor`.
uint32_t FadeThunderByte(uint32_t colour, int shift, uint32_t step, uint32_t floor) {
    const uint32_t c = (colour >> shift) & 0xFFu;
    const uint32_t next = c < floor ? 0u : c - step;
    return (colour & ~(0xFFu << shift)) | (next << shift);
}

}  // namespace

Task* CreateThunderBolt(const VxVector* from, const VxVector* to, int32_t life) {
    if (from == nullptr || to == nullptr) return nullptr;
    return NewThunderBolt(*from, *to, life, kThunderDownColour);
}

Task* CreateThunderBoltUp(const VxVector* to, const VxVector* from) {
    if (from == nullptr || to == nullptr) return nullptr;
    return NewThunderBolt(*from, *to, kThunderStrikeLife, kThunderUpColour);
}

void CreateThunderStrike(int32_t target) {
    const PlayerWork* w = BrakkonFxPlayer(target);
    const ObjectWork* o = IsBrakkonFxPlayer(target) ? PlayerObjectWorks[target] : nullptr;
    if (w == nullptr || o == nullptr) return;
    const VxVector sky = BrakkonFxSub(o->pos, BrakkonFxScaled(Gravity.direction, 100.0f));
    const VxVector head = w->draw.nodes[kPlayerHeadNode];
    const PlayerWork* other = BrakkonFxPlayer(target ^ 1);
    const bool upward = other != nullptr && other->kind == kBrakkonKindDiggerAlt;
    for (int i = 0; i < kThunderStrikeBolts; ++i) {
        VxVector start = sky;
        start.x += (0.5f - BrakkonFxRandom()) * 5.0f;
        start.y += (0.5f - BrakkonFxRandom()) * 5.0f;
        start.z += (0.5f - BrakkonFxRandom()) * 5.0f;
        if (upward) CreateThunderBoltUp(&start, &head);
        else CreateThunderBolt(&start, &head, kThunderStrikeLife);
    }
}

void EffectThunderExecutor(Task* task) {
    ThunderBolt* b = ThunderBoltOf(task);
    if (b == nullptr || StageEnded != 0) {
        FreeTask(task);
        return;
    }
    if (WorldFrozen()) return;
    const int16_t read = b->life;
    b->life = int16_t(read - 1);
    if (read <= 0) {
        // The target was never reached: the bolt ends where its tip got to.
        ThunderFlashAt(b->tip);
        FreeTask(task);
        return;
    }
    for (int i = 0; i < kThunderSegmentsPerFrame; ++i) {
        VxVector next = BrakkonFxAdd(b->tip, b->direction);
        next.x += 0.5f - BrakkonFxRandom();
        next.y += 0.5f - BrakkonFxRandom();
        next.z += 0.5f - BrakkonFxRandom();
        Task* segment = NewThunderSegment(b->tip, next, b->colour);
        b->tip = next;
        // How far along its line the tip has come.
        const float progress = BrakkonFxDot(BrakkonFxSub(b->tip, b->start), b->direction);
        if (progress > b->totalLength) {
            // Past the target: that segment goes, the flash fires and the
            // bolt has arrived.
            if (segment != nullptr) KillTaskNextStep(segment);
            ThunderFlashAt(b->tip);
            FreeTask(task);
            return;
        }
    }
    if (BrakkonFxRandom() > 0.6f) {
        VxVector out{BrakkonFxRandom(), BrakkonFxRandom(), BrakkonFxRandom()};
        out = BrakkonFxScaled(out, 30.0f * BrakkonFxRandom());
        const VxVector end = BrakkonFxAdd(b->tip, out);
        NewThunderBolt(b->tip, end, b->life / 2, b->colour);
    }
}

void EffectThunderLightExecutor(Task* task) {
    ThunderSegment* s = ThunderSegmentOf(task);
    if (s == nullptr || StageEnded != 0) {
        EndBrakkonFx(task);
        return;
    }
    if (WorldFrozen()) return;
    if ((s->colour & 0xFFu) != 0) {
        s->colour = FadeThunderByte(s->colour, 0, 4, 6);
        s->colour = FadeThunderByte(s->colour, 8, 5, 7);
        s->colour = FadeThunderByte(s->colour, 16, 6, 8);
    }
    if ((s->colour & 0xFFu) == 0) EndBrakkonFx(task);
}

void DisplayThunderLight(Task* task) {
    const ThunderSegment* s = ThunderSegmentOf(task);
    if (s == nullptr) return;
    const float points[6] = {s->from.x, s->from.y, s->from.z, s->to.x, s->to.y, s->to.z};
    const uint32_t colours[2] = {s->colour, s->colour};
    DrawLine3D(points, colours, 2);
}
