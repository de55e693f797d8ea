// The pulley handles of the golem arenas and the golem's defeat explosion:
// see golem_udreel.h.
#include "src/boss/golem/golem_udreel.h"

#include <algorithm>
#include <cmath>

#include "platform/crt.h"
#include "port/vx_chunk.h"
#include "port/vx_object.h"
#include "port/vx_state.h"
#include "port/vx_view.h"
#include "src/boss/golem/golem.h"
#include "src/boss/golem/golem_sub.h"
#include "src/land/c_colli.h"
#include "src/player/key_anim.h"
#include "src/land/land.h"
#include "src/land/land_ground.h"
#include "src/kernel/main_gc.h"
#include "src/object/ef_particles.h"
#include "src/player/player.h"
#include "src/player/player_input.h"
#include "src/player/player_service.h"
#include "src/kernel/sequence.h"
#include "src/sound/sound.h"
#include "src/kernel/stage_data.h"
#include "src/stagecommon/stage_helpers.h"
#include "src/stagecommon/traffic.h"
#include "src/kernel/vx_sortqueue.h"
#include "src/object/o_udreel.h"

Task* GolemUdreelTasks[6] = {};

namespace {

constexpr uint16_t kNearFlag = 0x100;
constexpr uint16_t kHomingTarget = 0x40;  // the homing attack locks onto the record
constexpr uint32_t kPulleyAttributes = 0x1u;
constexpr uint32_t kUdreelDrawControl = 0x2400u;
// Blend word of the explosion: source alpha onto one.
constexpr uint32_t kExplosionBlendWord = (4u << 11) | (1u << 8);
constexpr float kHandleRadius = 8.0f;
constexpr float kPlainPulleyRadius = 24.0f;
constexpr int32_t kGrabCooldown = 60;  // grabbing needs a cooldown above this
constexpr float kHeroRingHeight = 237.5f;
constexpr float kScientistRingHeight = 255.0f;
constexpr float kRingRadius = 250.0f;
constexpr float kStageBottomFactor = 9.0f;
constexpr int32_t kThrowPitch = 0x3400;

// The handle: one sphere of class 4 that players touch but never push.
const CollisionShape kHandleShape = {0, kShapeSphere, 0xf0, 0, kShapeUnrotated, {0, 0, 0}, kHandleRadius, 0, 0, 0, 0,
                                     0};

int32_t Holder(ObjectWork* o) { return static_cast<int16_t>(UdreelHolder(o)); }

bool HolderValid(int32_t p) { return p >= 0 && p < 2 && PlayerObjectWorks[p] != nullptr && PlayerWorks[p] != nullptr; }

// A plain stand-in for a model the data lacks: a box of the given half sizes.
void DrawModelOrBox(GolemUdreelData which, float w, float h, float l, uint32_t colour) {
    if (VxObject* m = FindStageModelNode(GolemUdreelDataName(which))) epDrawObject(m);
    else DrawCarBox(w, h, l, colour, 0xFFFFFFFFu);
}

float LandRadius(const LandObjectNode* n) {
    if (const LandCollisionModel* m = LandModelOf(&n->node)) return m->radius;
    return kPlainPulleyRadius;
}

void Throw(ObjectWork* o) {
    UdreelStatus(o) = static_cast<uint8_t>(UdreelStatus(o) & ~(kUdreelHeld | kUdreelThrow));
    const int32_t h = Holder(o);
    if (!HolderValid(h)) return;
    // Up by the throw speed, tipped forward by the throw pitch, then turned
    // by the pulley's yaw.
    VxMatrix m;
    vxIdentityMatrix(&m);
    vxRotateY(&m, o->ang.y);
    vxRotateX(&m, kThrowPitch);
    const VxVector up = {0.0f, o->scale.z + 1.1f, 0.0f};
    VxVector v;
    vxTransformVector(&up, &v, &m);
    ObjectWork* p = PlayerObjectWorks[h];
    p->ang.x = 0;
    p->ang.z = 0;
    p->ang.y = (0x8000 - o->ang.y) & 0xffff;
    SetPlayerVelocity(h, v.x, v.y, v.z);
}

void Rumble(int32_t player, int32_t strength) {
    if (player >= 0) Vibrate(player, 0, 0, strength);
}

bool HolderHangs(ObjectWork* o) {
    const int32_t h = Holder(o);
    return HolderValid(h) && PlayerObjectWorks[h]->action == kUdreelHangAction;
}

void WinchSound(Task* task, UdreelWork* w) {
    const VxVector at = UdreelHandlePosition(task);
    PlaySoundEffectTimedAt(SoundOwnerKey(task), &at, kUdreelWinchSound, 1, 0, 10);
    (void)w;
}

void StepAction(Task* task, ObjectWork* o, UdreelWork* w) {
    const float top = UdreelTopLength(o);
    const float bottom = UdreelBottomLength(o);
    uint8_t& status = UdreelStatus(o);
    const bool held = (status & kUdreelHeld) != 0;
    CollisionRecord* handle =
        w->handle != nullptr && w->handle->objectWork != nullptr ? w->handle->objectWork->collision : nullptr;
    if (handle != nullptr) {
        if (o->action == kUdreelBottomWaiting) handle->flags = static_cast<uint16_t>(handle->flags | kHomingTarget);
        else handle->flags = static_cast<uint16_t>(handle->flags & ~kHomingTarget);
    }
    switch (o->action) {
        case kUdreelBottomWaiting:
            if (held) {
                PlayerInputEnabled = 0;
                o->action = kUdreelPull;
            }
            break;
        case kUdreelPull:
            w->length += w->speed;
            w->speed -= (w->length - bottom) * 0.02f;
            if (w->speed < 0.0f) {
                w->speed = std::fmax(w->speed - 0.25f, -2.5f);
                o->action = kUdreelRise;
            }
            break;
        case kUdreelRise:
            if ((status & kUdreelTopReached) == 0) {
                w->speed = std::fmax(w->speed - 0.25f, -2.5f);
                w->length += w->speed;
                if (w->length < top) status = static_cast<uint8_t>(status | kUdreelTopReached);
                WinchSound(task, w);
            } else {
                w->length += w->speed;
                if (w->length < -5.0f) w->speed = std::fabs(w->speed);
                w->speed = w->speed * 0.92f - (w->length - top) * 0.1f;
            }
            if (!held) {
                w->speed = 0.0f;
                w->length = top;
                // The next ride up starts from the bottom again: without this the
                // spring of the top would snap the rope up in a few frames.
                status = static_cast<uint8_t>(status & ~kUdreelTopReached);
                o->action = (o->ang.x & 1) != 0 ? kUdreelLower : kUdreelTopWaiting;
            } else if (!HolderHangs(o)) {
                status = static_cast<uint8_t>(status | kUdreelThrow);
                Rumble(Holder(o), 4);
            }
            break;
        case kUdreelTopWaiting:
            w->speed = 0.0f;
            w->length = top;
            if (held) o->action = kUdreelLower;
            break;
        case kUdreelLower:
            if ((status & kUdreelBottomReached) == 0) {
                w->length += w->speed;
                w->speed = std::fmin(w->speed + 0.25f, 2.5f);
                if (w->length > bottom) status = static_cast<uint8_t>(status | kUdreelBottomReached);
                WinchSound(task, w);
            } else {
                // The spring's speed moves the rope as on the way up.
                w->length += w->speed;
                w->speed = w->speed * 0.92f - (w->length - bottom) * 0.1f;
            }
            if (!held) {
                w->speed = 0.0f;
                w->length = bottom;
                status = static_cast<uint8_t>(status & ~kUdreelBottomReached);
                o->action = kUdreelBottomWaiting;
            } else {
                PlayerInputEnabled = 1;
                if (!HolderHangs(o)) {
                    status = static_cast<uint8_t>(status | kUdreelThrow);
                    Rumble(Holder(o), 4);
                }
            }
            break;
        default: o->action = kUdreelBottomWaiting; break;
    }
}

void CarryHolder(Task* task, ObjectWork* o) {
    const int32_t h = Holder(o);
    if (!HolderValid(h)) return;
    ObjectWork* p = PlayerObjectWorks[h];
    if (StageEnded == 0) {
        const VxVector at = UdreelHandlePosition(task);
        p->pos.x = at.x + (p->pos.x - at.x) * 0.35f;
        p->pos.z = at.z + (p->pos.z - at.z) * 0.35f;
        p->pos.y = at.y - UdReelHangOffset(PlayerWorks[h]->characterId);
    }
    const int32_t goal = 0x8000 - o->ang.y;
    const int16_t diff = static_cast<int16_t>((goal - p->ang.y) & 0xffff);
    p->ang.y = (p->ang.y + crt::FloatToInt(static_cast<float>(diff) * 0.35f)) & 0xffff;
    p->ang.x = 0;
    p->ang.z = 0;
    UdreelCooldown(o) = 0;
}

void WatchHandle(Task* task, ObjectWork* o, UdreelWork* w) {
    Task* handle = w->handle;
    if (handle == nullptr || handle->objectWork == nullptr || handle->objectWork->collision == nullptr) return;
    uint8_t& cooldown = UdreelCooldown(o);
    if (cooldown > kGrabCooldown && StageEnded == 0) {
        CollisionHit* hit = CollisionNextPlayerHit(handle);
        if (hit != nullptr && (hit->flags & kCollisionTouched) != 0) {
            const int32_t p = GetPlayerNumberOfTask(hit->partner);
            if (p >= 0 && p < 2) {
                UdreelStatus(o) = static_cast<uint8_t>(UdreelStatus(o) | kUdreelHeld);
                UdreelHolder(o) = static_cast<uint16_t>(p);
                w->speed = 1.0f;
                RequestPlayerAction(p, kUdreelGrabAction, kUdreelGrabArgument);
                Rumble(p, 5);
                return;
            }
        }
    }
    handle->objectWork->pos = UdreelHandlePosition(task);
    CollisionCalcRadius(handle);
    CollisionRegister(handle);
    if (cooldown <= kGrabCooldown) {
        CollisionDisableShape(handle, 0);
        ++cooldown;
    } else {
        CollisionEnableShape(handle, 0);
    }
}

}  // namespace

UdreelWork* UdreelWorkOf(Task* task) {
    return task != nullptr ? reinterpret_cast<UdreelWork*>(task->velocityWork) : nullptr;
}

float UdreelTopLength(const ObjectWork* o) { return 20.0f * o->scale.x; }
float UdreelBottomLength(const ObjectWork* o) { return 20.0f * (o->scale.y + 1.0f); }

VxVector UdreelHandlePosition(Task* task) {
    const ObjectWork* o = task->objectWork;
    const UdreelWork* w = UdreelWorkOf(task);
    return {o->pos.x, o->pos.y + (w != nullptr ? w->handleDrop : 0.0f), o->pos.z};
}

void ObjectGolemUdreel(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    ObjectWork* o = task->objectWork;
    PlayerVelocityWork* slot = task->velocityWork != nullptr ? task->velocityWork : AllocVelocityWork();
    if (slot == nullptr) {
        task->exec = FreeTask;
        return;
    }
    task->velocityWork = slot;
    UdreelWork* w = UdreelWorkOf(task);
    *w = UdreelWork{};
    task->exec = ObjectGolemUdreelExec;
    task->display = ObjectGolemUdreelDisplay;
    task->destructor = ObjectGolemUdreelDestructor;
    if (o->scale.y < o->scale.x) {
        const float t = o->scale.x;
        o->scale.x = o->scale.y;
        o->scale.y = t;
    }
    w->length = UdreelBottomLength(o);
    w->speed = 0.0f;
    o->action = kUdreelBottomWaiting;
    UdreelStatus(o) = 0;
    UdreelCooldown(o) = 0;
    UdreelHolder(o) = 0;
    if (Task* h = CreateChildTask(kTaskWorkObject, EmptyFunction, task)) {
        if (CollisionInit(h, &kHandleShape, 1, 4) != 0) w->handle = h;
        else FreeTask(h);
    }
    if (LandObjectNode* n = AllocLandObject()) {
        const VxObject* templ = FindStageModelNode(GolemUdreelDataName(GolemUdreelData::PulleyLand));
        if (templ != nullptr && LandModelOf(templ) == nullptr) templ = nullptr;
        PlaceSolidNode(&n->node, templ, o);
        n->user = 0;
        if (n->node.model != nullptr) {
            AddDynamicCollision(GetLandRadiusClass(LandRadius(n)) | kPulleyAttributes, task, &n->node);
            n->user = 1;
        }
        w->land = n;
    }
    if ((o->ang.x & 1) == 0) {
        w->length = UdreelTopLength(o);
        o->action = kUdreelTopWaiting;
    }
    w->groundHeight = kUdreelNoGround;
    w->handleDrop = w->length > -7.0f ? -3.5f - (w->length + 8.0f) : -4.5f;
    w->ropeScale = w->length > -7.0f ? (w->length + 8.0f) / 20.0f : 1.0f / 20.0f;
}

void ObjectGolemUdreelExec(Task* task) {
    if (ObjectFreezeFlag != 0) return;
    ObjectWork* o = task->objectWork;
    UdreelWork* w = UdreelWorkOf(task);
    if (o == nullptr || w == nullptr) return;
    uint8_t& status = UdreelStatus(o);

    if (w->groundHeight == kUdreelNoGround && (GlobalFrameCounter & 15u) == 0) {
        VxAngle3 slope;
        const float g = GetFloorBelow(o->pos.x, o->pos.y + w->handleDrop, o->pos.z, &slope);
        if (g > kUdreelNoGround) w->groundHeight = g;
    }
    // A cleared stage lets the holder go where it hangs.
    if (StageEnded != 0) status = static_cast<uint8_t>(status & ~(kUdreelHeld | kUdreelThrow));
    if ((status & kUdreelThrow) != 0) Throw(o);

    w->handleDrop = w->length > -7.0f ? -3.5f - (w->length + 8.0f) : -4.5f;
    w->ropeScale = w->length > -7.0f ? (w->length + 8.0f) / 20.0f : 1.0f / 20.0f;

    StepAction(task, o, w);

    if (w->land != nullptr) {
        const float r = LandRadius(w->land) + 32.0f;
        if (IsPlayerNearPoint(&o->pos, r) != 0) o->flags = static_cast<uint16_t>(o->flags | kNearFlag);
        else o->flags = static_cast<uint16_t>(o->flags & ~kNearFlag);
    }
    if ((status & kUdreelHeld) != 0) CarryHolder(task, o);
    else WatchHandle(task, o, w);
}

void ObjectGolemUdreelDisplay(Task* task) {
    ObjectWork* o = task->objectWork;
    UdreelWork* w = UdreelWorkOf(task);
    if (o == nullptr || w == nullptr || vxPushMatrix() == 0) return;
    const uint32_t flags = VxDrawFlags;
    VxDrawFlags |= kUdreelDrawControl;
    VxMatrix* m = vxCurrentMatrix();
    vxTranslate(m, o->pos.x, o->pos.y, o->pos.z);
    vxRotateY(m, o->ang.y);
    DrawModelOrBox(GolemUdreelData::Pulley, 12.0f, 6.0f, 12.0f, 0xFF806040u);
    VxDrawFlags = flags;
    // The rope hangs from the pulley, scaled along y by its length.
    if (vxPushMatrix() != 0) {
        VxObject* rope = FindStageModelNode(GolemUdreelDataName(GolemUdreelData::Rope));
        if (rope != nullptr) {
            vxScale(vxCurrentMatrix(), 1.0f, w->ropeScale, 1.0f);
            epDrawObject(rope);
        } else {
            const float half = std::fabs(w->handleDrop) * 0.5f;
            vxTranslate(vxCurrentMatrix(), 0.0f, w->handleDrop, 0.0f);
            DrawCarBox(0.5f, half, 0.5f, 0xFFC0B080u, 0xFFFFFFFFu);
        }
        vxPopMatrix();
    }
    vxTranslate(vxCurrentMatrix(), 0.0f, w->handleDrop, 0.0f);
    const VxFogSettings fog = vxFogSettings;
    vxSetFog(0, fog.start, fog.end, fog.color);
    const bool steady = (GlobalFrameCounter % 46u) < 23u || (UdreelStatus(o) & kUdreelHeld) != 0;
    if (steady) DrawModelOrBox(GolemUdreelData::HandleA, 6.0f, 3.0f, 6.0f, 0xFFE0C020u);
    else DrawModelOrBox(GolemUdreelData::HandleB, 6.0f, 3.0f, 6.0f, 0xFFF0F0F0u);
    vxSetFog(fog.mode, fog.start, fog.end, fog.color);
    vxPopMatrix();
    if (w->groundHeight > kUdreelNoGround && vxPushMatrix() != 0) {
        vxTranslate(vxCurrentMatrix(), o->pos.x, w->groundHeight + 0.5f, o->pos.z);
        DrawModelOrBox(GolemUdreelData::GroundShade, 8.0f, 0.1f, 8.0f, 0x80000000u);
        vxPopMatrix();
    }
}

void ObjectGolemUdreelDestructor(Task* task) {
    for (Task*& t : GolemUdreelTasks)
        if (t == task) t = nullptr;
    UdreelWork* w = UdreelWorkOf(task);
    if (w == nullptr) return;
    if (w->handle != nullptr) {
        FreeTask(w->handle);
        w->handle = nullptr;
    }
    if (w->land != nullptr) {
        if (w->land->user != 0) RemoveDynamicCollision(task, &w->land->node);
        FreeLandObject(w->land);
        w->land = nullptr;
    }
    FreeTaskWorkSlot(task, &task->velocityWork);
}

void CreateStageUdreels(int variant) {
    for (int i = 0; i < 6; ++i) {
        GolemUdreelTasks[i] = nullptr;
        Task* t = CreateTaskWithWorks(kTaskWorkObject, 2, ObjectGolemUdreel, "ObjectGolemUdreel");
        if (t == nullptr) continue;
        const int32_t a = crt::FloatToInt(static_cast<float>(i) * 10922.667f + 5461.33f);
        ObjectWork* o = t->objectWork;
        o->pos = {vxSin(a) * kRingRadius, variant == 0 ? kHeroRingHeight : kScientistRingHeight,
                  vxCos(a) * kRingRadius};
        o->ang = {1, (a + 0xc000) & 0xffff, 0};
        o->scale = {0.0f, kStageBottomFactor, 1.0f};
        GolemUdreelTasks[i] = t;
    }
}

// ---- The defeat explosion ----

GolemExplosionWork* GolemExplosionWorkOf(Task* task) {
    return task != nullptr ? reinterpret_cast<GolemExplosionWork*>(task->velocityWork) : nullptr;
}

Task* CreateGolemExplosion(const VxVector& position, float startScale, float endScale, int frames) {
    if (frames <= 0) return nullptr;  // the growth divides by the length
    Task* t =
        CreateTaskWithWorks(kTaskWorkObject | kTaskWorkVelocity, 1, GolemExplosionExec, "EffectGolemExplosionExec");
    if (t == nullptr) return nullptr;
    t->objectWork->pos = position;
    GolemExplosionWork* w = GolemExplosionWorkOf(t);
    *w = GolemExplosionWork{};
    w->frames = frames;
    w->outerScale = startScale;
    w->innerScale = startScale * 0.95f;
    w->outerGrowth = (endScale - startScale) / static_cast<float>(frames);
    w->innerGrowth = (endScale - startScale) * 0.95f / static_cast<float>(frames);
    t->sortedDisplay = GolemExplosionDisplay;
    t->destructor = GolemExplosionDestructor;
    return t;
}

void GolemExplosionExec(Task* task) {
    if (ObjectFreezeFlag != 0) return;
    GolemExplosionWork* w = GolemExplosionWorkOf(task);
    if (w == nullptr || task->objectWork == nullptr) return;
    w->outerScale += w->outerGrowth;
    w->innerScale += w->innerGrowth;
    w->outerGrowth *= 0.95f;
    w->innerGrowth *= 0.95f;
    EvalKeyAnimation(ExplosionModel(), uint32_t(w->frame) / 2, ExplosionKeyAnimation());
    const int32_t eighth = crt::FloatToInt(static_cast<float>(w->frames) * 0.125f);
    const int32_t half = crt::FloatToInt(static_cast<float>(w->frames) * 0.5f);
    if (w->frame == eighth || w->frame == half) {
        const VxVector up = {0.0f, 0.15f, 0.0f};
        SpawnDarkSmokeRing(&task->objectWork->pos, &up, (w->innerGrowth + w->innerScale) * 5.0f, 15.0f, 4);
    }
    ++w->frame;
    if (w->frame >= w->frames) FreeTask(task);
}

void GolemExplosionDisplay(Task* task) {
    GolemExplosionWork* w = GolemExplosionWorkOf(task);
    if (w == nullptr || task->objectWork == nullptr || w->frames <= 0 || vxPushMatrix() == 0) return;
    const float f = static_cast<float>(w->frames - w->frame) / static_cast<float>(w->frames);
    const uint32_t frame = w->frame > 0 ? uint32_t(w->frame) : 0u;
    const VxVector& p = task->objectWork->pos;
    VxMatrix* m = vxCurrentMatrix();
    vxTranslate(m, p.x, p.y, p.z);
    // Turned toward the camera: the rotation is dropped (each axis keeps its
    // length), so the ball's axis points up the screen and its front faces
    // the viewer whatever the view.
    for (int r = 0; r < 3; ++r) {
        const float length = std::sqrt(m->m[r][0] * m->m[r][0] + m->m[r][1] * m->m[r][1] + m->m[r][2] * m->m[r][2]);
        for (int c = 0; c < 3; ++c) m->m[r][c] = r == c ? length : 0.0f;
    }
    const uint32_t flags = VxDrawFlags, blendWord = VxChunkBlendWord;
    const uint8_t forceBlend = VxForceBlend;
    float colour[4];
    std::copy(VxColorOverride, VxColorOverride + 4, colour);
    // Additive: source alpha onto the picture, the material colour replaced
    // by the ball's colour.
    VxDrawFlags = (flags & ~kVxDrawColorAdd) | kVxDrawColorReplace | kVxDrawKeepBlend;
    VxChunkBlendWord = kExplosionBlendWord;
    VxChunkDirty |= 8;
    VxForceBlend = 1;
    auto ball = [](uint32_t time, float scale, float alpha, float rgb) {
        EvalKeyAnimation(ExplosionModel(), time, ExplosionKeyAnimation());
        VxColorOverride[0] = alpha;
        VxColorOverride[1] = VxColorOverride[2] = VxColorOverride[3] = rgb;
        DrawExplosionModelScaled(scale);
    };
    ball(frame / 4, w->innerScale, f, f * 0.5f);
    ball(frame / 2, w->outerScale, f * 0.5f, f);
    std::copy(colour, colour + 4, VxColorOverride);
    VxForceBlend = forceBlend;
    VxChunkBlendWord = blendWord;
    VxChunkDirty |= 8;
    VxDrawFlags = flags;
    vxPopMatrix();
}

void GolemExplosionDestructor(Task* task) {
    if (task->velocityWork != nullptr) FreeTaskWorkSlot(task, &task->velocityWork);
}
