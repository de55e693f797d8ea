#include "src/boss/sentinark/grobo_parts_b.h"

#include <cmath>
#include <cstring>

#include "platform/crt.h"
#include "port/vx_angle.h"
#include "port/vx_sprite.h"
#include "port/vx_texlist.h"
#include "port/vx_view.h"
#include "src/boss/sentinark/sentinark.h"
#include "src/boss/sentinark/sentinark_data.h"
#include "src/camera/camera.h"
#include "src/kernel/memory.h"
#include "src/kernel/sequence.h"
#include "src/kernel/task.h"
#include "src/kernel/world_freeze.h"
#include "src/object/enemy_work.h"
#include "src/player/player.h"
#include "src/sound/adx.h"
#include "src/sound/sound.h"

// Form 6 (a capsule), class mask 0x01, attack 1 / defence 0, flags 0x600.
const CollisionShape kGroboPitShapes[3] = {
    {0, kShapeCapsule, 0x01, 0xA1, 0x600, {0.0f, 0.0f, 7.0f}, 6.5f, 2.5f, 0.0f, 0, 0x5800, 0},
    {0, kShapeCapsule, 0x01, 0xA1, 0x600, {0.0f, 0.0f, 8.0f}, 5.5f, 2.0f, 0.0f, 0, 0x6000, 0},
    {0, kShapeCapsule, 0x01, 0xA1, 0x600, {0.0f, 3.0f, 10.0f}, 5.5f, 3.6f, 0.0f, 0, 0x6000, 0},
};

const GroboBurnKind kGroboBurnKinds[3] = {
    {0.12f, 0.33f, 0.9f},
    {0.25f, 0.30f, 1.9f},
    {0.12f, 0.24f, 0.9f},
};

const uint8_t kGroboGlyphWidths[kGroboGlyphCount] = {19, 22, 22, 16, 17, 13, 17, 15, 5, 13, 15,
                                                     17, 14, 14, 15, 15, 7,  13, 25, 7, 0};

const GroboAdxVoiceRow kGroboAdxVoiceRows[3][3] = {
    {{2091, 2092, 0, 0, kGroboVoiceNoCondition, {}}, {2093, -1, 0, 0, 1, {}}, {2094, -1, 0, 0, 0, {}}},
    {{2103, 2092, 0, 0, kGroboVoiceNoCondition, {}}, {2104, -1, 0, 0, 1, {}}, {2105, -1, 0, 0, 0, {}}},
    {{2098, 2092, 0, 0, kGroboVoiceNoCondition, {}}, {2099, -1, 0, 0, 1, {}}, {2100, -1, 0, 0, 0, {}}},
};

Task* GroboTakeoffTask = nullptr;
GroboCaptionText GroboCaptionTextOverride[3] = {};

namespace {

bool PartsFrozen() { return ObjectFreezeFlag != 0; }

// ---- Cockpit target

GroboPitWork* PitWorkOf(Task* target) {
    return target != nullptr && target->exec == &GroboPitExec ? TaskUserWorkAs<GroboPitWork>(target) : nullptr;
}

void SetPitLockOn(ObjectWork* o, bool on) {
    if (on) o->flags = uint16_t(o->flags | kGroboPitLockable);
    else o->flags = uint16_t(o->flags & ~kGroboPitLockable);
    if (o->collision == nullptr) return;
    if (on) o->collision->flags = uint16_t(o->collision->flags | kGroboPitLockOnFlag);
    else o->collision->flags = uint16_t(o->collision->flags & ~kGroboPitLockOnFlag);
}

// ---- Jet flames

// The frames' one sprite: 32 x 32 about its middle, texture 0.
constexpr VxSpriteFrame kBurnFrame = {32, 32, 16, 16, 0, 0, 256, 256, 0, 0};

float BurnRandom() { return float(crt::rand()) / 32768.0f; }

VxVector BurnVelocity(const ObjectWork* o) {
    VxVector v;
    std::memcpy(&v, &o->ang, sizeof v);
    return v;
}

// ---- Take-off sound

constexpr int32_t kTakeoffEffect = 5;

void TakeoffDestructor(Task* task) {
    if (GroboTakeoffTask == task) GroboTakeoffTask = nullptr;
    StopOwnerSoundEffects(SoundOwnerKey(task));
}

void EndTakeoff(Task* task) { FreeTask(task); }

// ---- Title caption

constexpr uint32_t kCaptionTextBytes = 64;
struct CaptionTextsRecord {
    uint8_t texts[3][kCaptionTextBytes];
};

// In the letters' user work.
struct CaptionLetters {
    const uint8_t* text;
    uint16_t size;
    uint16_t at;  // byte offset of the current pair
    int16_t wait;
    int16_t shown;
};
static_assert(sizeof(CaptionLetters) <= sizeof(TaskUserWork), "the letters' record fits the user work");

// The glyph code of the pair at `at`: the end mark past the text's end or
// for a code outside the width table.
uint8_t CaptionGlyphAt(const CaptionLetters* l, uint32_t at) {
    if (l->text == nullptr || at + 1 >= l->size) return kGroboGlyphEnd;
    const uint8_t code = l->text[at];
    return code > kGroboGlyphEnd ? kGroboGlyphEnd : code;
}
int16_t CaptionDelayAt(const CaptionLetters* l, uint32_t at) {
    if (l->text == nullptr || at + 1 >= l->size) return 0;
    return int16_t(l->text[at + 1]);
}

void CaptionLettersExec(Task* task);
void DisplayCaptionLetters(Task* task);
void CaptionBarExec(Task* task);
void DisplayCaptionBar(Task* task);
void CaptionBandExec(Task* task);
void DisplayCaptionBand(Task* task);
void CaptionBandDestructor(Task* task);

Task* CaptionChild(Task* caption, TaskCallback exec) {
    if (caption == nullptr) return nullptr;
    for (Task* c = caption->child; c != nullptr;) {
        if (c->exec == exec) return c;
        c = c->next;
        if (c == caption->child) break;
    }
    return nullptr;
}

bool CaptionMayDraw() { return MiniEventActive == 0; }

int32_t CaptionKind(const Task* child) {
    const Task* caption = child->parent;
    if (caption == nullptr || caption->objectWork == nullptr) return 0;
    return caption->objectWork->kind;
}

void CaptionLettersExec(Task* task) {
    if (PartsFrozen() || MiniEventActive != 0) return;
    auto* l = TaskUserWorkAs<CaptionLetters>(task);
    if (l == nullptr) return;
    const uint8_t glyph = CaptionGlyphAt(l, l->at);
    if (glyph == kGroboGlyphEnd && l->wait <= 0) return;
    if (l->wait > 0) --l->wait;
    if (l->wait > 0 || glyph == kGroboGlyphEnd) return;
    if (glyph != kGroboGlyphSpace) {
        PlaySoundEffect(2, 0, 1, 0);
        for (SoundChannel& c : SoundChannels) {
            if ((c.state & kChannelUsed) == 0 || c.effect != 2 || c.owner != 0) continue;
            c.volumeOffset = -10;
            c.mode = uint16_t((c.mode & ~0x10u) | 0x20u);
            c.pan = 30;
            c.mode = uint16_t((c.mode & ~0x40u) | 0x80u);
        }
    }
    ++l->shown;
    l->at = uint16_t(l->at + 2);
    l->wait = CaptionDelayAt(l, l->at);
}

void DisplayCaptionLetters(Task* task) {
    if (!CaptionMayDraw() || task->objectWork == nullptr) return;
    const auto* l = TaskUserWorkAs<CaptionLetters>(task);
    if (l == nullptr || l->shown <= 0) return;
    VxTexlist* list = SentinarkGlyphTexlist();
    const float depth =
        task->parent != nullptr && task->parent->objectWork != nullptr ? task->parent->objectWork->pos.z : -1.0f;
    float x = task->objectWork->pos.x;
    const float y = task->objectWork->pos.y;
    SetMaterialColorOffset(1.0f, 1.0f, 1.0f, 1.0f);
    const VxFogOffScope fogOff;
    for (int32_t i = 0; i < l->shown; ++i) {
        const uint8_t code = CaptionGlyphAt(l, uint32_t(i) * 2u);
        if (code == kGroboGlyphEnd) break;
        const int16_t width = kGroboGlyphWidths[code];
        if (code != kGroboGlyphSpace) {
            const VxSpriteFrame frame = {width, 32, 0, 0, 0, 0, int16_t(width * 8), 256, int16_t(code), 0};
            const VxSprite sprite = {x, y, 0.0f, 1.0f, 1.0f, 0, list, &frame};
            vxDrawSprite2D(0, &sprite, depth + 0.01f * float(l->shown), kVxSpriteColorOverride | kVxSpriteTranslucent);
        }
        x += float(width + 2);
    }
    SetMaterialColorOffset(0.0f, 0.0f, 0.0f, 0.0f);
}

void CaptionBarExec(Task* task) {
    if (PartsFrozen() || MiniEventActive != 0 || task->objectWork == nullptr) return;
    ObjectWork* o = task->objectWork;
    o->scale.x += 0.008f;
    if (o->scale.x > 1.0f) o->scale.x = 1.0f;
}

void DisplayCaptionBar(Task* task) {
    if (!CaptionMayDraw() || task->objectWork == nullptr) return;
    const ObjectWork* o = task->objectWork;
    VxTexlist* list = SentinarkTitleTexlist(CaptionKind(task));
    const float depth = task->parent->objectWork->pos.z;
    SetMaterialColorOffset(o->scale.x, 1.0f, 1.0f, 1.0f);
    const VxFogOffScope fogOff;
    for (int16_t i = 0; i < 8; ++i) {
        const VxSpriteFrame frame = {32, 32, 0, 0, 0, 0, 256, 256, i, 0};
        const VxSprite sprite = {o->pos.x + 32.0f * float(i), o->pos.y, 0.0f, 1.0f, 1.0f, 0, list, &frame};
        vxDrawSprite2D(0, &sprite, depth, kVxSpriteColorOverride | kVxSpriteTranslucent);
    }
    SetMaterialColorOffset(0.0f, 0.0f, 0.0f, 0.0f);
}

void CaptionBandExec(Task* task) {
    if (PartsFrozen() || MiniEventActive != 0 || task->objectWork == nullptr) return;
    ObjectWork* o = task->objectWork;
    o->scale.x += 1.0f;
    if (o->scale.x > kGroboBandEnd) {
        FreeTask(task);
        return;
    }
    const uint32_t key = SoundOwnerKey(task);
    PlaySoundEffectTimed(3, key, 1, -60, 2);
    SetSoundEffectPan(60, 3, key);
}

void CaptionBandDestructor(Task* task) { StopOwnerSoundEffects(SoundOwnerKey(task)); }

// The band: texture 8 of the title list, 256 x 16, scrolled by the value and
// drawn as up to three pieces inside a 256-pixel window.
void DisplayCaptionBand(Task* task) {
    if (!CaptionMayDraw() || task->objectWork == nullptr) return;
    const ObjectWork* o = task->objectWork;
    VxTexlist* list = SentinarkTitleTexlist(CaptionKind(task));
    const float depth = task->parent->objectWork->pos.z;
    const float left = o->pos.x, right = o->pos.x + 256.0f;
    SetMaterialColorOffset(1.0f, 1.0f, 1.0f, 1.0f);
    const VxFogOffScope fogOff;
    for (int piece = -1; piece <= 1; ++piece) {
        float x0 = left + o->scale.x + 256.0f * float(piece), x1 = x0 + 256.0f;
        float u0 = 0.0f, u1 = 256.0f;
        if (x0 < left) {
            u0 += left - x0;
            x0 = left;
        }
        if (x1 > right) {
            u1 -= x1 - right;
            x1 = right;
        }
        if (x1 - x0 < 1.0f) continue;
        const int16_t w = int16_t(crt::FloatToInt(x1 - x0));
        const VxSpriteFrame frame = {w,   16, 0, 0, int16_t(crt::FloatToInt(u0)), 0, int16_t(crt::FloatToInt(u1)),
                                     256, 8,  0};
        const VxSprite sprite = {x0, o->pos.y, 0.0f, 1.0f, 1.0f, 0, list, &frame};
        vxDrawSprite2D(0, &sprite, depth, kVxSpriteColorOverride | kVxSpriteTranslucent);
    }
    SetMaterialColorOffset(0.0f, 0.0f, 0.0f, 0.0f);
}

// ---- Voices

struct AdxVoiceWork {
    int8_t robot;
    int8_t step;
    int8_t state;
    int8_t pad;
    int32_t voice;  // stream handle, -1 none
    int32_t wait;
    const float* health;
};
static_assert(sizeof(AdxVoiceWork) <= sizeof(TaskUserWork), "the voice record fits the user work");

int32_t WholeHealth(const AdxVoiceWork* w) { return w->health != nullptr ? crt::FloatToInt(*w->health) : 0; }

bool NextStepStarts(const AdxVoiceWork* w) {
    return w->step < 2 && kGroboAdxVoiceRows[w->robot][w->step + 1].health == WholeHealth(w);
}

bool VoiceEnded(int32_t handle) {
    const int32_t status = VoiceStreamStatus(handle);
    return status == -1 || status == 0 || status == 5;
}

}  // namespace

// ---- Cockpit target

Task* CreateGroboPit(Task* robot, int8_t form, VxVector* position, VxAngle3* angles, float arenaRadius) {
    if (robot == nullptr || position == nullptr || angles == nullptr || form < 0 || form > 2) return nullptr;
    Task* t = CreateChildTask(kTaskWorkObject | kTaskWorkUser, &GroboPitExec, robot);
    if (t == nullptr) return nullptr;
    auto* w = TaskUserWorkAs<GroboPitWork>(t);
    w->position = position;
    w->angles = angles;
    ObjectWork* o = t->objectWork;
    o->character = uint8_t(form);
    o->scale.x = arenaRadius;
    o->pos = *position;
    o->ang = *angles;
    // The walker's lock-on takes only targets with an enemy record (it marks
    // the lock in its held-object field): the target carries one so that the
    // walker can lock on to the cockpit at all.
    t->destructor = EnemyDestructor;
    if (AllocEnemyWork(t) == nullptr || CollisionInit(t, &kGroboPitShapes[form], 1, 2) == 0) {
        FreeTask(t);
        return nullptr;
    }
    SetPitLockOn(o, true);
    CollisionSetRadius(t, kGroboPitBoundingRadius);
    return t;
}

// Runs whatever the freeze rule says: the lock-on follows the robot always.
void GroboPitExec(Task* target) {
    GroboPitWork* w = PitWorkOf(target);
    if (w == nullptr || target->objectWork == nullptr) return;
    ObjectWork* o = target->objectWork;
    o->pos = *w->position;
    o->ang = *w->angles;
    // The walker's homing shot does not collide with the target: on reaching
    // it, it marks the target's hit flag 0x4, the bit this target also uses
    // for "disabled". While the target is armed (a disabled one is always
    // harmless) a flag the collision pass did not set this step is such a hit:
    // it is taken as the damage the robot's hurt test reads, once. A pass hit
    // the robot let go by (invulnerable) is not counted again.
    const bool armed =
        o->collision != nullptr && o->collision->shapes != nullptr && (o->collision->shapes[0].strength & 0xCu) != 0xCu;
    const bool passHit = CollisionIsDamaged(target) != 0;
    const bool shotHit = armed && !passHit && (o->flags & kGroboPitDisabled) != 0;
    if (armed) o->flags = uint16_t(o->flags & ~kGroboPitDisabled);
    if ((o->flags & kGroboPitDisabled) == 0) {
        const float d = std::sqrt(o->pos.x * o->pos.x + o->pos.z * o->pos.z);
        const bool lockable = (o->flags & kGroboPitLockable) != 0;
        if (lockable && d > o->scale.x) SetPitLockOn(o, false);
        else if (!lockable && d < o->scale.x) SetPitLockOn(o, true);
    }
    // The walker's lock-on passes over an enemy record marked as being hit:
    // that keeps it off the target while it is not lockable.
    if (EnemyWork* e = GetEnemyWork(target)) {
        if ((o->flags & kGroboPitLockable) != 0) e->flags = uint16_t(e->flags & ~kEnemyHitByPlayer);
        else e->flags = uint16_t(e->flags | kEnemyHitByPlayer);
    }
    CollisionRegister(target);
    if (shotHit && o->collision != nullptr) o->collision->flags = uint16_t(o->collision->flags | kCollisionDamaged);
}

void RestoreGroboPit(Task* target) {
    if (PitWorkOf(target) == nullptr || target->objectWork == nullptr) return;
    ObjectWork* o = target->objectWork;
    const CollisionShape& shape = kGroboPitShapes[o->character > 2 ? 0 : o->character];
    const uint8_t levels[1][2] = {{uint8_t(shape.strength & 3u), uint8_t((shape.strength >> 2) & 3u)}};
    RestoreShapeLevels(target, levels);
    SetPitLockOn(o, true);
    CollisionSetRadius(target, kGroboPitBoundingRadius);
    o->flags = uint16_t(o->flags & ~kGroboPitDisabled);
}

void DisableGroboPit(Task* target) {
    if (PitWorkOf(target) == nullptr || target->objectWork == nullptr) return;
    MakeRobotBodyHarmless(target);
    SetPitLockOn(target->objectWork, false);
    target->objectWork->flags = uint16_t(target->objectWork->flags | kGroboPitDisabled);
}

// ---- Jet flames

Task* SpawnGroboBurn(Task* robot, const VxVector* position, int32_t kind, const VxVector* velocity) {
    if (robot == nullptr || position == nullptr || velocity == nullptr || kind < 0 || kind > 2) return nullptr;
    Task* t = CreateChildTask(kTaskWorkObject, &GroboBurnExec, robot);
    if (t == nullptr) return nullptr;
    const GroboBurnKind& k = kGroboBurnKinds[kind];
    ObjectWork* o = t->objectWork;
    o->nextAction = uint8_t(kind);
    o->spare = 0;
    o->pos = *position;
    o->scale.x = 1.0f;
    o->scale.y = k.fade;
    o->scale.z = k.size + 0.08f * BurnRandom();
    const float m = k.factor + 0.2f * BurnRandom();
    const VxVector v = {velocity->x * m, velocity->y * m, velocity->z * m};
    std::memcpy(&o->ang, &v, sizeof v);
    t->display3 = &DisplayGroboBurn;
    return t;
}

void GroboBurnExec(Task* flame) {
    if (PartsFrozen() || flame->objectWork == nullptr) return;
    ObjectWork* o = flame->objectWork;
    if (o->scale.x <= 0.05f) {
        FreeTask(flame);
        return;
    }
    o->scale.x -= o->scale.y;
    if (o->scale.x < 0.0f) o->scale.x = 0.0f;
    if (o->spare > 1) {
        const VxVector v = BurnVelocity(o);
        o->pos = {o->pos.x + v.x, o->pos.y + v.y, o->pos.z + v.z};
    }
    o->spare = uint16_t(o->spare + 1);
}

void DisplayGroboBurn(Task* flame) {
    const ObjectWork* o = flame->objectWork;
    if (o == nullptr || vxCurrentMatrix() == nullptr) return;
    const float a = o->scale.x;
    const VxSprite sprite = {o->pos.x,   o->pos.y, o->pos.z, o->scale.z, o->scale.z, 0, SentinarkEffectTexlist(),
                             &kBurnFrame};
    const VxFogOffScope fogOff;
    const uint32_t savedB = vxRenderState != nullptr ? vxRenderState->materialB : 0;
    if (vxRenderState != nullptr) vxRenderState->materialB = (savedB & 0x03FFFFFFu) | 0x84000000u;
    vxSetBlendFactors(4, 1, 1);
    SetMaterialColorOffset(a, a, a, a);
    vxDrawSprite3D(0, &sprite, kVxSpriteColorOverride | kVxSpriteTranslucent);
    SetMaterialColorOffset(0.0f, 0.0f, 0.0f, 0.0f);
    if (vxRenderState != nullptr) vxRenderState->materialB = savedB;
    vxSetBlendFactors(4, 5, 1);
}

// ---- Cameras

void SetGroboCameraWide() {
    CameraBossPointWork* w = CameraBossPointRunning[0];
    if (w == nullptr) return;
    w->request.hold = 0;
    w->request.wantedHeight = 100.0f;
    w->request.wantedDistance = 100.0f;
    w->request.wantedLean = 0.2f;
}

void SetGroboCameraClose() {
    CameraBossPointWork* w = CameraBossPointRunning[0];
    if (w == nullptr) return;
    w->request.wantedHeight = 15.0f;
    w->request.wantedDistance = 30.0f;
    w->request.wantedLean = 0.5f;
}

void StartGroboLandingShake(const VxVector* point) {
    if (point == nullptr) return;
    float d = 0.0f;
    if (const ObjectWork* p = PlayerObjectWorks[0]) {
        const float dx = p->pos.x - point->x, dy = p->pos.y - point->y, dz = p->pos.z - point->z;
        d = std::sqrt(dx * dx + dy * dy + dz * dz);
    }
    CameraBlock& c = CameraBlocks[0];
    c.shakeState = 1;
    c.shakeTimer = 5;
    c.shakeAmplitude = d / 200.0f;
}

// ---- Take-off sound

Task* CreateGroboTakeoff(Task* robot) {
    // One per stage: a second call hands back the sound that lives.
    if (GroboTakeoffTask != nullptr) return GroboTakeoffTask;
    Task* t = CreateTaskWithWorks(kTaskWorkObject, 3, &GroboTakeoffExec, "GroboTakeoffExec");
    if (t == nullptr) return nullptr;
    ObjectWork* o = t->objectWork;
    if (robot != nullptr && robot->objectWork != nullptr) o->pos = robot->objectWork->pos;
    o->action = 0;
    o->ang.x = kGroboTakeoffStartPitch;
    o->spare = uint16_t(kGroboTakeoffLife);
    o->scale.x = float(kGroboTakeoffStartPitch) * 0.0025f;
    t->destructor = &TakeoffDestructor;
    GroboTakeoffTask = t;
    return t;
}

void StartGroboTakeoff() {
    if (GroboTakeoffTask == nullptr || GroboTakeoffTask->objectWork == nullptr) return;
    ObjectWork* o = GroboTakeoffTask->objectWork;
    o->action = 1;
    o->scale.x = 30.0f;
    o->ang.x = 256;
}

void SetGroboEnginePitches(uint32_t owner, int32_t pitch4, int32_t pitch6, bool pitch6Live) {
    for (SoundChannel& c : SoundChannels) {
        if ((c.state & kChannelUsed) == 0 || c.owner != owner) continue;
        if (c.effect == 4) {
            c.pitch = int16_t(pitch4);
            c.mode = uint16_t((c.mode & ~0x100u) | 0x200u);
        } else if (c.effect == 6 && pitch6Live) {
            c.pitch = int16_t(pitch6);
            c.mode = uint16_t((c.mode & ~0x100u) | 0x200u);
        }
    }
}

void GroboTakeoffExec(Task* task) {
    if (PartsFrozen() || task->objectWork == nullptr) return;
    ObjectWork* o = task->objectWork;
    if (o->action == 0) {
        if (o->ang.x < 0) o->ang.x += 32;
        o->scale.x = float(o->ang.x) * 0.0025f;
    } else {
        o->scale.x -= 0.4f;
        if (o->scale.x <= -120.0f) {
            EndTakeoff(task);
            return;
        }
    }
    const uint32_t key = SoundOwnerKey(task);
    PlaySoundEffectTimed(kTakeoffEffect, key, 1, 0, 5);
    SetSoundEffectVolume(crt::FloatToInt(o->scale.x), kTakeoffEffect, key);
    SetSoundEffectPitch(o->ang.x, kTakeoffEffect, key);
    o->spare = uint16_t(o->spare - 1);
    if (o->spare == 0) EndTakeoff(task);
}

// ---- Title caption

GroboCaptionText GroboCaptionTextOf(int32_t kind) {
    if (kind < 0 || kind > 2) return {};
    if (GroboCaptionTextOverride[kind].bytes != nullptr) return GroboCaptionTextOverride[kind];
    const auto* r = static_cast<const CaptionTextsRecord*>(
        SentinarkFinds().Record(SentinarkData::CaptionTexts, sizeof(CaptionTextsRecord)));
    if (r == nullptr) return {};
    return {r->texts[kind], kCaptionTextBytes};
}

Task* CreateGroboTitle(Task* robot, int32_t kind, const VxVector* screen) {
    if (robot == nullptr || screen == nullptr) return nullptr;
    Task* caption = CreateChildTask(kTaskWorkObject, &EmptyFunction, robot);
    if (caption == nullptr) return nullptr;
    caption->objectWork->pos = *screen;
    caption->objectWork->kind = uint8_t(kind < 0 || kind > 2 ? 0 : kind);
    Task* letters = CreateChildTask(kTaskWorkObject | kTaskWorkUser, &CaptionLettersExec, caption);
    Task* bar = letters != nullptr ? CreateChildTask(kTaskWorkObject, &CaptionBarExec, caption) : nullptr;
    Task* band = bar != nullptr ? CreateChildTask(kTaskWorkObject, &CaptionBandExec, caption) : nullptr;
    if (band == nullptr) {
        FreeTask(caption);
        return nullptr;
    }
    const GroboCaptionText text = GroboCaptionTextOf(caption->objectWork->kind);
    auto* l = TaskUserWorkAs<CaptionLetters>(letters);
    l->text = text.bytes;
    l->size = uint16_t(text.size > 0xFFFFu ? 0xFFFFu : text.size);
    l->at = 0;
    l->shown = 0;
    l->wait = CaptionDelayAt(l, 0);
    letters->objectWork->pos = {screen->x, screen->y + 16.0f, screen->z};
    letters->display3 = &DisplayCaptionLetters;
    bar->objectWork->pos = {screen->x - 8.0f, screen->y + 32.0f, screen->z};
    bar->objectWork->scale.x = 0.0f;
    bar->display3 = &DisplayCaptionBar;
    band->objectWork->pos = {screen->x, screen->y + 55.0f, screen->z};
    band->objectWork->scale.x = kGroboBandStart;
    band->display3 = &DisplayCaptionBand;
    band->destructor = &CaptionBandDestructor;
    return caption;
}

int32_t GroboTitleShownCount(Task* caption) {
    Task* letters = CaptionChild(caption, &CaptionLettersExec);
    const auto* l = TaskUserWorkAs<CaptionLetters>(letters);
    return l != nullptr ? l->shown : 0;
}

Task* GroboTitleBand(Task* caption) { return CaptionChild(caption, &CaptionBandExec); }

// ---- Voices

Task* CreateGroboAdx(int32_t robot, const float* health) {
    if (robot < 0 || robot > 2 || health == nullptr) return nullptr;
    Task* t = CreateTaskWithWorks(kTaskWorkUser, 3, &GroboAdxExec, "GroboAdxExec");
    if (t == nullptr) return nullptr;
    auto* w = TaskUserWorkAs<AdxVoiceWork>(t);
    *w = {int8_t(robot), 0, 0, 0, -1, 5, health};
    return t;
}

void GroboAdxExec(Task* task) {
    if (ObjectFreezeFlag != 0 || MiniEventActive != 0) return;
    auto* w = TaskUserWorkAs<AdxVoiceWork>(task);
    if (w == nullptr || w->robot < 0 || w->robot > 2) return;
    switch (w->state) {
        case 0:
            if (--w->wait <= 0) w->state = 1;
            break;
        case 1: {
            const GroboAdxVoiceRow& row = kGroboAdxVoiceRows[w->robot][w->step];
            if (row.health == kGroboVoiceNoCondition || row.health == WholeHealth(w)) {
                w->voice = PlayVoice(2, row.voiceA);
                w->state = 2;
            }
            break;
        }
        case 2:
            if (NextStepStarts(w)) {
                ++w->step;
                w->state = 1;
            } else if (VoiceEnded(w->voice)) {
                w->state = 3;
                w->wait = 15;
            }
            break;
        case 3:
            if (NextStepStarts(w)) {
                ++w->step;
                w->state = 1;
            } else if (--w->wait <= 0) {
                const GroboAdxVoiceRow& row = kGroboAdxVoiceRows[w->robot][w->step];
                if (row.voiceB > 0) PlayVoice(3, row.voiceB);
                ++w->step;
                if (w->step >= 3) {
                    w->state = 4;
                    w->wait = 90;
                } else {
                    w->state = 1;
                }
            }
            break;
        default:
            if (--w->wait <= 0) FreeTask(task);
            break;
    }
}

void EndGroboAdxFor(const float* health) {
    if (health == nullptr) return;
    // Found first, freed after the walk: freeing unlinks a task from the ring.
    Task* found[8];
    int n = 0;
    Task* head = TaskLevelHeads[3];
    for (Task* t = head; t != nullptr && n < 8;) {
        if (t->exec == &GroboAdxExec) {
            const auto* w = TaskUserWorkAs<AdxVoiceWork>(t);
            if (w != nullptr && w->health == health) found[n++] = t;
        }
        t = t->next;
        if (t == head) break;
    }
    for (int i = 0; i < n; ++i) FreeTask(found[i]);
}

int32_t GroboAdxStep(Task* task) {
    if (task == nullptr || task->exec != &GroboAdxExec) return -1;
    const auto* w = TaskUserWorkAs<AdxVoiceWork>(task);
    return w != nullptr ? w->step : -1;
}
