// What the hero family's two-player specials show: see vantu_versus_effects.h.
#include "src/figure/vantu/vantu_versus_effects.h"

#include <cmath>

#include "platform/crt.h"
#include "port/vx_angle.h"
#include "port/vx_chunk.h"
#include "port/vx_object.h"
#include "port/vx_screen2d.h"
#include "port/vx_state.h"
#include "port/vx_texlist.h"
#include "port/vx_view.h"
#include "src/figure/commoneffect/powder.h"
#include "src/figure/vantu/vantu.h"
#include "src/figure/vantu/vantu_versus.h"
#include "src/kernel/memory.h"
#include "src/kernel/sequence.h"
#include "src/kernel/world_freeze.h"
#include "src/land/land.h"
#include "src/object/o_barrier.h"
#include "src/player/player.h"
#include "src/player/player_carry.h"
#include "src/player/player_flags.h"
#include "src/player/playersub.h"

namespace {

constexpr const char* kVersusEffectsSource = "vantu_versus_effects";

// The effects' angle steps (65,536 units a turn).
constexpr int32_t kVersusSpin = 0x1000;         // a sixteenth of a turn a frame
constexpr int32_t kWindBladeSpacing = 10922;    // a sixth of a turn
constexpr int32_t kWindSwirlSpacing = 0x4000;   // a quarter turn
constexpr int32_t kStormingHeartStep = 0x2000;  // an eighth of a turn, plus up to a sixteenth
constexpr int32_t kShardlanceSpacing = 5461;    // a twelfth of a turn
constexpr int32_t kVersusHalfTurn = 0x8000;

// The kiss heart leaves from the mouth (the body point after the head point)
// along the direction its node records, the facing direction.
constexpr int kVersusMouthPoint = 5;
constexpr int kVersusFacingDirection = BodyPointDirection(kVersusMouthPoint);

float VersusRandom() { return crt::Rand01(); }

// A player number read from a record, only as an existing player 0 or 1.
const PlayerWork* VersusPlayer(int32_t player) { return IsDuelPlayer(player) ? PlayerWorks[player] : nullptr; }
bool VersusPlayerTaskAlive(int32_t player) { return IsDuelPlayer(player) && PlayerTasks[player] != nullptr; }

// The hero family's own texture list of a player: only when the player's task
// is that family's (its record heads the task's user work).
VxTexlist* VersusOwnTexlist(int32_t player) {
    if (!IsDuelPlayer(player)) return nullptr;
    const Task* task = PlayerTasks[player];
    const PlayerWork* work = PlayerWorks[player];
    if (task == nullptr || work == nullptr || task->destructor != &VantuFree ||
        static_cast<const void*>(task->userWork) != static_cast<const void*>(work))
        return nullptr;
    return reinterpret_cast<const VantuWork*>(work)->texlist;
}

// A task with a zero-filled record of the memory manager in its user-work
// slot (freed with the task); null, nothing left behind, on a failure.
template <class T>
Task* NewVersusEffectTask(int32_t level, TaskCallback exec, const char* name, int32_t line) {
    Task* task = CreateTask(level, exec, name);
    if (task == nullptr) return nullptr;
    auto* record = static_cast<T*>(CallocTagged(1, sizeof(T), kVersusEffectsSource, line));
    if (record == nullptr) {
        FreeTask(task);
        return nullptr;
    }
    task->userWork = reinterpret_cast<TaskUserWork*>(record);
    return task;
}

template <class T>
T* VersusRecordOf(Task* task) {
    return task != nullptr && task->userWork != nullptr ? reinterpret_cast<T*>(task->userWork) : nullptr;
}

void EndVersusEffect(Task* task) {
    task->display3 = nullptr;
    task->display = nullptr;
    FreeTask(task);
}

// A model row drawn at a point, turned about Y and then X and scaled, with the
// attacker's own list, its colours offset by (alpha, shade, shade, shade).
// Nothing without the model, the attacker or the attacker's list.
void DrawVersusEffectModel(int32_t row, int32_t attacker, const VxVector& at, int32_t angleY, int32_t angleX,
                           float scale, float alpha, float shade) {
    VxObject* model = CharacterModelAt(row);
    VxTexlist* list = VersusOwnTexlist(attacker);
    if (model == nullptr || list == nullptr || vxCurrentMatrix() == nullptr) return;
    if (vxPushMatrix() == 0) return;
    const VxFogOffScope fogOff;
    VxMatrix* m = vxCurrentMatrix();
    vxTranslate(m, at.x, at.y, at.z);
    if ((angleY & 0xFFFF) != 0) vxRotateY(m, angleY);
    if ((angleX & 0xFFFF) != 0) vxRotateX(m, angleX);
    if (scale != 1.0f) vxScale(m, scale, scale, scale);
    const uint32_t flags = VxDrawFlags;
    const uint8_t blend = VxForceBlend;
    float saved[4];
    for (int i = 0; i < 4; ++i) saved[i] = VxColorOverride[i];
    // The override's values are offsets added to the model's colours.
    SetMaterialColorOffset(alpha, shade, shade, shade);
    VxDrawFlags = (VxDrawFlags & ~uint32_t(kVxDrawColorReplace)) | uint32_t(kVxDrawColorAdd);
    VxForceBlend = 1;
    vxSetTexlist(list);
    vxDrawChunkObject(model);
    VxForceBlend = blend;
    VxDrawFlags = flags;
    for (int i = 0; i < 4; ++i) VxColorOverride[i] = saved[i];
    vxPopMatrix();
}

// Additive blending (source alpha onto the destination) and back to the
// standard blend (source alpha over inverse source alpha).
void BeginVersusAdditive() {
    if (vxRenderState != nullptr) vxRenderState->materialB = (vxRenderState->materialB & 0x03FFFFFFu) | 0x84000000u;
    vxSetBlendFactors(4, 1, 1);
}
void EndVersusAdditive() {
    if (vxRenderState != nullptr) vxRenderState->materialB = (vxRenderState->materialB & 0x03FFFFFFu) | 0x94000000u;
    vxSetBlendFactors(4, 5, 1);
}

VxVector VersusAdd(const VxVector& a, const VxVector& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
VxVector VersusScaled(const VxVector& a, float k) { return {a.x * k, a.y * k, a.z * k}; }

// Phase 1 of a blade, a heart or the kiss heart: the counter read and raised;
// true when the value read reached 20 (phase 2 begins).
bool VersusPhaseOneDone(VersusModelEffect* e) {
    const int16_t read = e->counter;
    e->counter = int16_t(read + 1);
    return read >= 20;
}

}  // namespace

VxVector VersusEffectBodyPoint(int32_t player) {
    const PlayerWork* w = VersusPlayer(player);
    if (w == nullptr) return {0.0f, 0.0f, 0.0f};
    return w->draw.nodes[w->characterId == 6 || w->characterId == 7 ? kPlayerHeadNode : kPlayerBodyNode];
}

EctoplasmPuff* EctoplasmPuffOf(Task* task) { return VersusRecordOf<EctoplasmPuff>(task); }
VersusModelEffect* VersusModelEffectOf(Task* task) { return VersusRecordOf<VersusModelEffect>(task); }
ShardlanceRecord* ShardlanceOf(Task* task) { return VersusRecordOf<ShardlanceRecord>(task); }

// ---------------------------------------------------------------------------
// Ectoplasm

Task* StartEctoplasm(int32_t player) {
    if (VersusPlayer(player) == nullptr) return nullptr;
    Task* task =
        CreateTaskWithWorks(kTaskWorkObject, 2, &PlayerEffectEctoplasmExecutor, "PlayerEffectEctoplasmExecutor");
    if (task == nullptr) return nullptr;
    ObjectWork* o = task->objectWork;
    o->character = uint8_t(player);
    o->spare = uint16_t(kEctoplasmFrames);
    return task;
}

void PlayerEffectEctoplasmExecutor(Task* task) {
    ObjectWork* o = task->objectWork;
    const int32_t player = o != nullptr ? int8_t(o->character) : -1;
    const PlayerWork* w = VersusPlayer(player);
    const ObjectWork* owner = IsDuelPlayer(player) ? PlayerObjectWorks[player] : nullptr;
    if (w == nullptr || owner == nullptr || !VersusPlayerTaskAlive(player) || (w->status & kPlayerStatusMissed) != 0 ||
        StageEnded != 0) {
        FreeTask(task);
        return;
    }
    // The counter is read, then lowered: 60 puffs, one a frame.
    const int16_t read = int16_t(o->spare);
    o->spare = uint16_t(read - 1);
    if (read <= 0) {
        FreeTask(task);
        return;
    }
    const bool walker = w->characterId == 6 || w->characterId == 7;
    o->pos = VersusEffectBodyPoint(player);
    const float spread = owner->scale.x * (walker ? 15.0f : 6.0f);
    VxVector at = o->pos;
    at.x += (0.5f - VersusRandom()) * spread;
    at.y += (0.5f - VersusRandom()) * spread;
    at.z += (0.5f - VersusRandom()) * spread;
    // The puff rises against gravity.
    const VxVector rise = VersusScaled(Gravity.direction, -0.1f);
    CreateEctoplasmPuff(&rise, &at);
}

Task* CreateEctoplasmPuff(const VxVector* velocity, const VxVector* position) {
    if (velocity == nullptr || position == nullptr) return nullptr;
    Task* task = NewVersusEffectTask<EctoplasmPuff>(3, &EffectEctoplasmExecutor, "EffectEctoplasmExecutor", __LINE__);
    if (task == nullptr) return nullptr;
    EctoplasmPuff* p = EctoplasmPuffOf(task);
    p->life = 30;
    p->size = 2.0f;
    p->colour[0] = 0.5f;
    p->colour[1] = 0.6f;
    p->colour[2] = 0.7f;
    p->position = *position;
    p->velocity = *velocity;
    task->display3 = &DisplayEctoplasmPuff;
    return task;
}

void EffectEctoplasmExecutor(Task* task) {
    EctoplasmPuff* p = EctoplasmPuffOf(task);
    if (p == nullptr || StageEnded != 0) {
        EndVersusEffect(task);
        return;
    }
    p->position = VersusAdd(p->position, p->velocity);
    for (float& c : p->colour) c *= 0.98f;
    if (WorldFrozen()) return;
    const int16_t read = p->life;
    p->life = int16_t(read - 1);
    if (read <= 0) EndVersusEffect(task);
}

void DisplayEctoplasmPuff(Task* task) {
    const EctoplasmPuff* p = EctoplasmPuffOf(task);
    VxMatrix* camera = vxCurrentMatrix();
    if (p == nullptr || camera == nullptr) return;
    VxVector view;
    vxTransformPoint(camera, &view, &p->position);
    // At or behind the eye the projection has no place for it.
    if (!(view.z < 0.0f)) return;
    vxSetTexlist(&BarrierTexlist);
    vxSetTextureNum(int32_t(p->kind == 1 ? kBarrierTexNormal + 7 : kBarrierTexThunder + 9));
    if (vxRenderState == nullptr || vxRenderState->texture == nullptr) return;  // the list is not loaded
    const float inverse = 1.0f / -view.z;
    const float x = vxScreen.sx * view.x * inverse + 320.0f;
    const float y = vxScreen.sy * view.y * inverse + 240.0f;
    const float size = DisplayFlag1 != 0 ? p->size * 2.0f : p->size;
    const float hx = 0.8f * size * vxScreen.sx * inverse;
    const float hy = 0.8f * size * std::fabs(vxScreen.sy) * inverse;
    auto byte = [](float c) { return uint32_t(crt::FloatToInt(c * 255.0f)) & 0xFFu; };
    const uint32_t colour = 0xFF000000u | byte(p->colour[0]) << 16 | byte(p->colour[1]) << 8 | byte(p->colour[2]);
    // The square's depth is the puff's own distance.
    const VxScreenVertexTextured quad[4] = {{x - hx, y - hy, inverse, 0.0f, 0.0f, colour},
                                            {x - hx, y + hy, inverse, 0.0f, 1.0f, colour},
                                            {x + hx, y - hy, inverse, 1.0f, 0.0f, colour},
                                            {x + hx, y + hy, inverse, 1.0f, 1.0f, colour}};
    const VxFogOffScope fogOff;
    BeginVersusAdditive();
    vxDrawTexturedQuad2D(quad, 1);
    EndVersusAdditive();
}

// ---------------------------------------------------------------------------
// Wind cutter

void CreateWindCutter(int32_t attacker, int32_t target) {
    if (VersusPlayer(attacker) == nullptr || VersusPlayer(target) == nullptr) return;
    const VxVector at = VersusEffectBodyPoint(target);
    int32_t angle = crt::FloatToInt(VersusRandom() * 65536.0f);
    for (int i = 0; i < 6; ++i) {
        Task* task = NewVersusEffectTask<VersusModelEffect>(3, &WindBladeExec, "EffectWindCutterExecutor", __LINE__);
        if (task == nullptr) return;
        VersusModelEffect* b = VersusModelEffectOf(task);
        b->attacker = int8_t(attacker);
        b->target = int8_t(target);
        b->position = at;
        b->angle = angle;
        b->counter = int16_t(crt::FloatToInt(VersusRandom() * -15.0f));
        b->scale = 0.8f + 0.2f * VersusRandom();
        b->alpha = 1.3f;
        task->display3 = &DisplayWindCutter;
        if (i < 5) angle += kWindBladeSpacing;
    }
    for (int i = 0; i < 4; ++i) {
        angle += kWindSwirlSpacing;
        Task* task = NewVersusEffectTask<VersusModelEffect>(3, &WindSwirlExec, "EffectWindCutterExecutor", __LINE__);
        if (task == nullptr) return;
        VersusModelEffect* s = VersusModelEffectOf(task);
        s->attacker = int8_t(attacker);
        s->target = int8_t(target);
        s->position = at;
        s->angle = angle;
        s->scale = 1.0f;
        s->alpha = -0.95f;
        task->display3 = &DisplayWindCutter;
    }
}

void WindBladeExec(Task* task) {
    VersusModelEffect* b = VersusModelEffectOf(task);
    if (b == nullptr || StageEnded != 0) {
        EndVersusEffect(task);
        return;
    }
    if (VersusPhaseOneDone(b)) task->exec = &WindBladeFadeExec;
    if (b->counter >= 0) {
        b->scale = ApproachValue(b->scale, 0.1f, 0.02f);
        b->angle += kVersusSpin;
    }
}

void WindBladeFadeExec(Task* task) {
    VersusModelEffect* b = VersusModelEffectOf(task);
    if (b == nullptr || StageEnded != 0 || b->alpha <= -1.0f) {
        EndVersusEffect(task);
        return;
    }
    b->counter = int16_t(b->counter + 1);
    if (b->counter >= 0) b->alpha = ApproachValue(b->alpha, -1.0f, 0.16f);
    b->scale = ApproachValue(b->scale, 0.05f, 0.02f);
    b->angle += kVersusSpin;
}

void WindSwirlExec(Task* task) {
    VersusModelEffect* s = VersusModelEffectOf(task);
    if (s == nullptr || StageEnded != 0) {
        EndVersusEffect(task);
        return;
    }
    const int16_t read = s->counter;
    s->counter = int16_t(read + 1);
    if (read >= 120) {
        EndVersusEffect(task);
        return;
    }
    if (s->counter <= 38) s->alpha = ApproachValue(s->alpha, 0.0f, 0.025f);
    else if (s->counter >= 80) s->alpha = ApproachValue(s->alpha, -1.0f, 0.025f);
    s->angle += kVersusSpin;
}

void DisplayWindCutter(Task* task) {
    const VersusModelEffect* e = VersusModelEffectOf(task);
    if (e == nullptr || e->counter < 0) return;
    DrawVersusEffectModel(kWindCutterModelRow, e->attacker, e->position, e->angle, 0, e->scale, e->alpha, 0.0f);
}

// ---------------------------------------------------------------------------
// Storming hearts

Task* StartStormingHearts(int32_t attacker, int32_t target, float rate) {
    if (VersusPlayer(attacker) == nullptr || VersusPlayer(target) == nullptr) return nullptr;
    Task* task = CreateTaskWithWorks(kTaskWorkUser, 2, &EffectGeneratorStormingHeartExecutor,
                                     "EffectGeneratorStormingHeartExecutor");
    if (task == nullptr) return nullptr;
    StormingHeartGenerator* g = TaskUserWorkAs<StormingHeartGenerator>(task);
    *g = {int8_t(attacker), int8_t(target), 0, rate, 0.0f, 0};
    return task;
}

void EffectGeneratorStormingHeartExecutor(Task* task) {
    StormingHeartGenerator* g = TaskUserWorkAs<StormingHeartGenerator>(task);
    if (g == nullptr || StageEnded != 0 || VersusPlayer(g->target) == nullptr) {
        FreeTask(task);
        return;
    }
    const int16_t read = g->counter;
    g->counter = int16_t(read + 1);
    if (read >= kStormingHeartFrames) {
        FreeTask(task);
        return;
    }
    const float before = g->accumulator;
    g->accumulator += g->rate;
    const int32_t hearts = int32_t(std::floor(g->accumulator)) - int32_t(std::floor(before));
    for (int32_t i = 0; i < hearts; ++i) {
        g->angle += kStormingHeartStep + crt::FloatToInt(VersusRandom() * 4096.0f);
        Task* heart = NewVersusEffectTask<VersusModelEffect>(3, &EffectStormingHeartExecutor,
                                                             "EffectStormingHeartExecutor", __LINE__);
        if (heart == nullptr) return;
        VersusModelEffect* h = VersusModelEffectOf(heart);
        h->attacker = g->attacker;
        h->target = g->target;
        h->angle = g->angle;
        h->position = VersusEffectBodyPoint(g->target);
        h->counter = int16_t(crt::FloatToInt(VersusRandom() * -10.0f));
        h->scale = 0.15f + 0.08f * VersusRandom();
        h->alpha = 0.9f;
        h->lift = 0.0f;
        heart->display3 = &DisplayStormingHeart;
    }
}

void EffectStormingHeartExecutor(Task* task) {
    VersusModelEffect* h = VersusModelEffectOf(task);
    if (h == nullptr || StageEnded != 0) {
        EndVersusEffect(task);
        return;
    }
    if (VersusPhaseOneDone(h)) task->exec = &StormingHeartFadeExec;
    if (h->counter >= 0) {
        h->scale = ApproachValue(h->scale, 0.05f, 0.01f);
        h->angle += kVersusSpin;
        h->lift = ApproachValue(h->lift, 600.0f, 0.8f);
    }
}

void StormingHeartFadeExec(Task* task) {
    VersusModelEffect* h = VersusModelEffectOf(task);
    if (h == nullptr || StageEnded != 0 || h->alpha <= -1.0f) {
        EndVersusEffect(task);
        return;
    }
    h->counter = int16_t(h->counter + 1);
    if (h->counter >= 0) h->alpha = ApproachValue(h->alpha, -1.0f, 0.05f);
    h->scale = ApproachValue(h->scale, 4.0f, 0.008f);
    h->angle += kVersusSpin;
    h->lift = ApproachValue(h->lift, 600.0f, 0.8f);
}

void DisplayStormingHeart(Task* task) {
    const VersusModelEffect* h = VersusModelEffectOf(task);
    if (h == nullptr || h->counter < 0) return;
    const VxVector at{h->position.x, h->position.y + h->lift, h->position.z};
    DrawVersusEffectModel(kStormingHeartModelRow, h->attacker, at, h->angle, 0, h->scale, h->alpha, 0.0f);
}

// ---------------------------------------------------------------------------
// Kiss heart

Task* CreateKissHeart(int32_t player) {
    const PlayerWork* w = VersusPlayer(player);
    if (w == nullptr || !VersusPlayerTaskAlive(player)) return nullptr;
    Task* task =
        NewVersusEffectTask<VersusModelEffect>(0, &EffectKissHeartExecutor, "EffectKissHeartExecutor", __LINE__);
    if (task == nullptr) return nullptr;
    VersusModelEffect* k = VersusModelEffectOf(task);
    const VxVector& mouth = w->draw.nodes[kVersusMouthPoint];
    const VxVector& facing = w->draw.nodes[kVersusFacingDirection];
    k->attacker = int8_t(player);
    k->target = int8_t(player);
    k->position = VersusAdd(mouth, VersusScaled(facing, 0.2f));
    k->velocity = VersusScaled(facing, 0.1f);
    k->velocity.y += 0.05f;
    k->counter = -8;
    k->alpha = 1.3f;
    k->scale = 0.25f;
    task->display3 = &DisplayKissHeart;
    return task;
}

namespace {

void MoveKissHeart(VersusModelEffect* k) {
    if (k->counter < 0) return;
    k->velocity.y = ApproachValue(k->velocity.y, -0.2f, 0.002f);
    k->position = VersusAdd(k->position, k->velocity);
    k->angle += kVersusSpin;
}

}  // namespace

void EffectKissHeartExecutor(Task* task) {
    VersusModelEffect* k = VersusModelEffectOf(task);
    if (k == nullptr || StageEnded != 0 || !VersusPlayerTaskAlive(k->attacker)) {
        EndVersusEffect(task);
        return;
    }
    if (VersusPhaseOneDone(k)) task->exec = &KissHeartFadeExec;
    MoveKissHeart(k);
}

void KissHeartFadeExec(Task* task) {
    VersusModelEffect* k = VersusModelEffectOf(task);
    if (k == nullptr || StageEnded != 0 || !VersusPlayerTaskAlive(k->attacker) || k->alpha <= -1.0f) {
        EndVersusEffect(task);
        return;
    }
    k->counter = int16_t(k->counter + 1);
    MoveKissHeart(k);
    if (k->counter >= 0) k->alpha = ApproachValue(k->alpha, -1.0f, 0.16f);
}

void DisplayKissHeart(Task* task) {
    const VersusModelEffect* k = VersusModelEffectOf(task);
    if (k == nullptr) return;
    DrawVersusEffectModel(kKissHeartModelRow, k->attacker, k->position, k->angle, 0, k->scale, k->alpha, 0.0f);
}

// ---------------------------------------------------------------------------
// Shardlances

void CreateShardlances(int32_t attacker, int32_t target) {
    if (VersusPlayer(attacker) == nullptr || VersusPlayer(target) == nullptr) return;
    const VxVector body = VersusEffectBodyPoint(target);
    const int32_t base = crt::FloatToInt(VersusRandom() * 65536.0f);
    for (int i = kShardlanceCount - 1; i >= 0; --i) {
        Task* task =
            NewVersusEffectTask<ShardlanceRecord>(3, &EffectShardlanceExecutor, "EffectShardlanceExecutor", __LINE__);
        if (task == nullptr) return;
        ShardlanceRecord* s = ShardlanceOf(task);
        s->attacker = int8_t(attacker);
        s->target = int8_t(target);
        s->angles[1] = base + (kShardlanceCount - 1 - i) * kShardlanceSpacing;
        s->angles[0] = crt::FloatToInt(VersusRandom() * float(kVersusHalfTurn)) - kVersusHalfTurn / 2;
        s->angles[2] = 0;
        // (0, 0, -6) turned about Z, then Y, then X.
        VxMatrix m;
        vxIdentityMatrix(&m);
        if (s->angles[2] != 0) vxRotateZ(&m, s->angles[2]);
        if ((s->angles[1] & 0xFFFF) != 0) vxRotateY(&m, s->angles[1]);
        if ((s->angles[0] & 0xFFFF) != 0) vxRotateX(&m, s->angles[0]);
        const VxVector forward{0.0f, 0.0f, -6.0f};
        vxMatrixTransform(&m, &s->step, &forward, 1);
        s->offset = VersusScaled(s->step, -8.0f);
        s->position = VersusAdd(body, s->offset);
        // The spears come in one after another, the last ones 45 frames late.
        s->counter = int16_t(i < 5 ? -3 * i : -3 * i - 12);
        task->display = &DisplayShardlance;
    }
}

void EffectShardlanceExecutor(Task* task) {
    ShardlanceRecord* s = ShardlanceOf(task);
    if (s == nullptr || StageEnded != 0) {
        EndVersusEffect(task);
        return;
    }
    const int16_t read = s->counter;
    s->counter = int16_t(read + 1);
    if (read > 23) {
        s->counter = 0;
        task->exec = &ShardlanceFadeExec;
        return;
    }
    if (s->counter >= 0 && s->counter <= 7) {
        s->offset = VersusAdd(s->offset, s->step);
        if (VersusPlayer(s->target) != nullptr) s->position = VersusAdd(VersusEffectBodyPoint(s->target), s->offset);
    }
}

void ShardlanceFadeExec(Task* task) {
    ShardlanceRecord* s = ShardlanceOf(task);
    if (s == nullptr || StageEnded != 0) {
        EndVersusEffect(task);
        return;
    }
    s->alpha = ApproachValue(s->alpha, -1.0f, 0.16f);
    if (s->alpha <= -1.0f) EndVersusEffect(task);
}

void DisplayShardlance(Task* task) {
    const ShardlanceRecord* s = ShardlanceOf(task);
    if (s == nullptr || s->counter < 0) return;
    DrawVersusEffectModel(kShardlanceModelRow, s->attacker, s->position, s->angles[1], s->angles[0], 1.0f, s->alpha,
                          -0.5f);
}
