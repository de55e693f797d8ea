// The hero family's spin-ball afterimages: see vantu_afterimage.h.
#include "src/figure/vantu/vantu_afterimage.h"

#include "platform/crt.h"
#include "port/vx_chunk.h"
#include "port/vx_math.h"
#include "port/vx_state.h"
#include "port/vx_view.h"
#include "src/land/c_colli.h"
#include "src/figure/commoneffect/crash_star.h"
#include "src/kernel/memory.h"
#include "src/player/player.h"
#include "src/player/playersub.h"

namespace {

constexpr const char* kSource = "vantu_afterimage";

// The lists' entries, by position; empty (no table entry) until loaded.
VxTexName g_hero[kVantuEffectTextureCount];
VxTexName g_rival[kVantuEffectTextureCount];
VxTexName g_pink[kVantuEffectTextureCount];
VxTexName g_robot[kVantuEffectTextureCount];
VxTexlist g_lists[4] = {{g_hero, kVantuEffectTextureCount},
                        {g_rival, kVantuEffectTextureCount},
                        {g_pink, kVantuEffectTextureCount},
                        {g_robot, kVantuEffectTextureCount}};

int32_t RandomAngle() { return int32_t(crt::Rand01() * 65536.0f); }

VantuAfterimageRecord* AfterimageRecordOf(Task* task) {
    return reinterpret_cast<VantuAfterimageRecord*>(task->userWork);
}

const PlayerWork* AfterimageOwner(const VantuAfterimageRecord* r) {
    return r->owner >= 0 && r->owner < kPlayerSlotCount ? PlayerWorks[r->owner] : nullptr;
}
const ObjectWork* OwnerObject(const VantuAfterimageRecord* r) {
    return r->owner >= 0 && r->owner < kPlayerSlotCount ? PlayerObjectWorks[r->owner] : nullptr;
}

// The body point the drawing block holds (the head point for the walkers).
VxVector BodyPoint(const PlayerWork* w) {
    return w->draw.nodes[w->characterId == 6 || w->characterId == 7 ? kPlayerHeadNode : kPlayerBodyNode];
}

// The centre of the owner's first collision shape (its position without one).
VxVector ShapeCentre(const ObjectWork* o) {
    VxVector c = o->pos;
    if (o->collision != nullptr && o->collision->shapes != nullptr && o->collision->shapeCount > 0)
        CollisionShapeCenter(o, &o->collision->shapes[0], &c);
    return c;
}

float Shrink(VantuAfterimageKind kind) {
    switch (kind) {
        case VantuAfterimageKind::Charge:
        case VantuAfterimageKind::Roll: return 0.2f;
        case VantuAfterimageKind::Jump: return 0.3f;
        case VantuAfterimageKind::Bounce: return 0.1f;
    }
    return 0.2f;
}

void AfterimageDisplay(Task* task) {
    const VantuAfterimageRecord* r = AfterimageRecordOf(task);
    const PlayerWork* w = AfterimageOwner(r);
    const ObjectWork* o = OwnerObject(r);
    if (w == nullptr || o == nullptr || r->tree == nullptr) return;
    const auto kind = VantuAfterimageKind(r->kind);
    const VxFogSettings fog = vxFogSettings;
    // The charge's fog stays while the fog is locked; the others always turn it off.
    const bool fogOff = kind != VantuAfterimageKind::Charge || !fog.lock;
    if (vxPushMatrix() == 0) return;
    VxMatrix* m = vxCurrentMatrix();
    if (kind == VantuAfterimageKind::Charge || kind == VantuAfterimageKind::Roll) {
        const VxVector p = BodyPoint(w);
        vxTranslate(m, p.x + r->offset[0], p.y + r->offset[1], p.z + r->offset[2]);
        if (kind == VantuAfterimageKind::Charge) {
            vxRotateZ(m, o->ang.z);
            vxRotateX(m, o->ang.x);
            vxRotateY(m, -o->ang.y);
            vxTranslate(m, 0.0f, -1.0f, 0.0f);
            vxRotateZ(m, -0x2000);
            vxRotateY(m, 0x8000);
            vxScale(m, 0.7f, 1.1f, 0.8f);
        } else if (PlayerAngleHistory != nullptr) {
            const int32_t owner = r->owner;
            const VxAngle3& a = PlayerAngleHistory[owner * kPlayerHistoryLength + PlayerHistoryIndex[owner]];
            vxRotateZ(m, a.z);
            vxRotateX(m, a.x);
            vxRotateY(m, 0x8000 - a.y);
        }
    } else {
        vxTranslate(m, r->offset[0], r->offset[1], r->offset[2]);
    }
    vxScale(m, r->scale, r->scale, r->scale);
    if (fogOff) vxSetFog(0, fog.start, fog.end, fog.color);
    const VantuDrawStateScope drawState;
    vxSetTexlist(const_cast<VxTexlist*>(&r->texture));
    vxDrawChunkObject(r->tree);
    if (fogOff) vxSetFog(fog.mode, fog.start, fog.end, fog.color);
    vxPopMatrix();
}

void AfterimageExec(Task* task) {
    VantuAfterimageRecord* r = AfterimageRecordOf(task);
    const auto kind = VantuAfterimageKind(r->kind);
    ++r->age;
    if (kind == VantuAfterimageKind::Jump) {
        // No shrink on the first step; gone after the third.
        if (r->age >= 3) {
            task->display3 = nullptr;
            FreeTask(task);
            return;
        }
        if (r->age >= 2) r->scale -= Shrink(kind);
        return;
    }
    r->scale -= Shrink(kind);
    if (r->scale <= 0.0f) {
        task->display3 = nullptr;
        FreeTask(task);
    }
}

}  // namespace

VantuDrawStateScope::VantuDrawStateScope()
    : list_(vxRenderState != nullptr ? vxRenderState->texlist : nullptr), texture_(vxCurrentBoundTexture) {}

VantuDrawStateScope::~VantuDrawStateScope() {
    if (vxRenderState != nullptr) vxSetTexlist(list_);
    if (vxCurrentBoundTexture != texture_) vxBindTextureParams(texture_, kVxWrapRepeat, kVxWrapRepeat, 1, 1, 0, -1, 0);
}

VxTexlist* VantuEffectTexlist(VantuEffectList list) { return &g_lists[int(list) & 3]; }

VantuEffectList VantuMemberList(int32_t kind, int32_t characterId) {
    if (kind == 8) return VantuEffectList::PinkSprinter;
    if (kind == 12) return VantuEffectList::RobotDouble;
    if (characterId != 0) return VantuEffectList::Rival;
    return VantuEffectList::Hero;
}

int32_t VantuMemberBallRow(int32_t kind, int32_t characterId) {
    if (kind == 8) return 19;
    if (kind == 12) return 436;
    if (characterId != 0) return 84;
    return 19;
}

float VantuAfterimageStartScale(VantuAfterimageKind kind) { return kind == VantuAfterimageKind::Charge ? 1.4f : 1.2f; }

Task* StartVantuAfterimage(int32_t player, VantuAfterimageKind kind) {
    if (player < 0 || player >= kPlayerSlotCount) return nullptr;
    const PlayerWork* w = PlayerWorks[player];
    const ObjectWork* o = PlayerObjectWorks[player];
    if (w == nullptr || o == nullptr) return nullptr;
    const int32_t row = VantuMemberBallRow(w->kind, w->characterId);
    VxObject* tree = row >= 0 && row < kCharacterModelCount ? CharacterModelTable[row].object : nullptr;
    if (tree == nullptr) return nullptr;
    Task* task = CreateTask(3, &AfterimageExec, "exec");
    if (task == nullptr) return nullptr;
    auto* r = static_cast<VantuAfterimageRecord*>(CallocTagged(1, sizeof(VantuAfterimageRecord), kSource, __LINE__));
    if (r == nullptr) {
        FreeTask(task);
        return nullptr;
    }
    task->userWork = reinterpret_cast<TaskUserWork*>(r);  // freed with the task
    r->owner = int8_t(player);
    r->kind = uint8_t(kind);
    r->tree = tree;
    VxTexlist* list = VantuEffectTexlist(VantuMemberList(w->kind, w->characterId));
    r->texture = {&list->textures[crt::Rand01() < 0.5f ? 0 : 1], 1};
    r->scale = VantuAfterimageStartScale(kind);
    VxVector offset{0.0f, 0.0f, 0.0f};
    if (kind == VantuAfterimageKind::Charge || kind == VantuAfterimageKind::Roll) {
        const VxVector up{
            0.0f, kind == VantuAfterimageKind::Charge ? 0.2f + crt::Rand01() : 1.0f + 2.0f * crt::Rand01(), 0.0f};
        VxMatrix m;
        vxIdentityMatrix(&m);
        vxRotateZ(&m, RandomAngle());
        vxRotateX(&m, RandomAngle());
        vxRotateY(&m, kind == VantuAfterimageKind::Charge ? RandomAngle() : o->ang.y);
        vxTransformVector(&up, &offset, &m);
    } else {
        offset = ShapeCentre(o);
    }
    r->offset[0] = offset.x;
    r->offset[1] = offset.y;
    r->offset[2] = offset.z;
    task->display3 = &AfterimageDisplay;
    return task;
}
