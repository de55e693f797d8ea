// BAR, STAGE, BORING, BLINE, FENCE, DMARK, POLE and PIC: see small_kinds32.h.
#include "src/stg32/small_kinds32.h"

#include <cmath>

#include "platform/crt.h"
#include "port/vx_math.h"
#include "port/vx_mesh.h"
#include "port/vx_object.h"
#include "port/vx_texlist.h"
#include "src/kernel/particlecore.h"
#include "src/kernel/stage_data.h"
#include "src/kernel/vx_sortqueue.h"
#include "src/kernel/world_freeze.h"
#include "src/land/c_colli.h"
#include "src/land/land.h"
#include "src/object/comobj.h"
#include "src/object/earth_shake.h"
#include "src/object/o_carry.h"
#include "src/object/o_trail.h"
#include "src/object/plain_box.h"
#include "src/object/set.h"
#include "src/player/player.h"
#include "src/player/player_service.h"
#include "src/sound/sound.h"
#include "src/stagecommon/riding_platforms.h"
#include "src/stagecommon/stage_helpers.h"
#include "src/stagecommon/stage_services.h"
#include "src/stg32/stg32_objects_data.h"

namespace stg32 {

namespace {

constexpr uint32_t kSmallDrawBits = 0x2400u;
constexpr uint32_t kSmallLampDark = 0xFF101010u, kSmallLampLit = 0xFFFFFFFFu;
constexpr uint32_t kSmallGrey = 0xFF8C8C8Cu;

// Shared shapes (the collision records point at them).
CollisionShape gFenceShape = {0, kShapeBox, 0x77, 0, 0, {0.0f, 10.0f, 0.0f}, 60.0f, 10.0f, 2.5f, 0, 0, 0};
CollisionShape gPoleShape = {0, kShapeCapsule, 0x77, 0, 0, {0.0f, 20.0f, 0.0f}, 10.0f, 20.0f, 0.0f, 0, 0, 0};

bool SmallOutOfRange(Task* task) { return CheckRangeOutDefault(task) != 0; }

void UseSmallTexlist(Stg32Item item) {
    if (VxTexlist* list = Stg32Finds().Texlist(item)) vxSetTexlist(list);
}

// The model, or a plain box of these half sizes in its stead (said once).
void DrawSmall(Stg32Item item, float w, float h, float l, uint32_t tint = 0xFFFFFFFFu, bool tinted = false) {
    if (VxMeshModel* mesh = Stg32Finds().Mesh(item)) {
        if (tinted) epDrawModelTinted(mesh, tint);
        else epDrawModel(mesh);
        return;
    }
    Stg32Finds().SayMissing(item, " is missing: a plain box is drawn\n");
    DrawCarBox(w, h, l, kSmallGrey, tint);
}

bool PushSmallAt(const ObjectWork* o) {
    if (vxPushMatrix() == 0) return false;
    vxTranslateTop(&o->pos);
    vxRotateY(vxCurrentMatrix(), o->ang.y);
    return true;
}

// The blinking lamp colour of FENCE and POLE: (sin(768 f) + 1) / 2 of the way to dark.
uint32_t SineLampTint() {
    const int32_t angle = int32_t(768u * StageFrameCounter);
    return LerpColor(kSmallLampLit, kSmallLampDark, (vxSin(angle) + 1.0f) * 0.5f);
}

// A land template lying whole in the data module (the program's own as it is), or null.
const LandTemplate* SmallLandTemplate(Stg32Item item) {
    return TakeSoundLandTemplate(Stg32Finds(), int32_t(item), " is not a sound land node: it is left out\n");
}

bool SecondLook(const ObjectWork* o) { return o->scale.x >= 1.0f; }

float& BoringHeight(ObjectWork* o) { return o->scale.y; }
float& BoringSpeed(ObjectWork* o) { return o->scale.z; }

}  // namespace

float BoringHeightOf(const Task* task) {
    return task != nullptr && task->objectWork != nullptr ? task->objectWork->scale.y : 0.0f;
}
float BoringSpeedOf(const Task* task) {
    return task != nullptr && task->objectWork != nullptr ? task->objectWork->scale.z : 0.0f;
}
uint32_t BoringLandingsOf(const Task* task) {
    return task != nullptr && task->objectWork != nullptr ? task->objectWork->spare : 0;
}

float BlineStep(float p2) { return std::fabs(p2) + 0.1f; }

int32_t BlineSteps(float p1, float p2) {
    const int32_t n = crt::FloatToInt(std::fabs(p1) / BlineStep(p2));
    return n > 0 ? n : 0;
}

int32_t PicListOf(float p1) {
    const int32_t n = crt::FloatToInt(p1) % kPicLists;
    return n < 0 ? n + kPicLists : n;
}

// ---- BAR ----

void LoadBar(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    const LandTemplate* templ = SmallLandTemplate(Stg32Item::BarLand);
    if (templ == nullptr) {
        if (SmallOutOfRange(task)) return;
        task->exec = &RangeCheckAndCollide;
        task->destructor = &EmptyFunction;
        return;
    }
    SetupLandObject(task, Stg32Finds().Texlist(Stg32Item::BarTexlist), Stg32Finds().Mesh(Stg32Item::Bar), nullptr, 0,
                    templ, 6);
}

// ---- STAGE ----

void LoadStageFloor(Task* task) {
    if (task == nullptr || task->objectWork == nullptr || SmallOutOfRange(task)) return;
    task->exec = &StageFloorExec;
    task->display = &StageFloorDisplay;
    task->destructor = &EmptyFunction;
}

void StageFloorExec(Task* task) {
    if (task == nullptr || task->objectWork == nullptr || SmallOutOfRange(task)) return;
    const bool near = IsPlayerNearPoint(&task->objectWork->pos, kStageFloorNear) != 0;
    if (near && task->child == nullptr) {
        if (const LandTemplate* first = SmallLandTemplate(Stg32Item::StageLand0))
            CreateChildLandObjectEx(task, first, 0);
        if (const LandTemplate* second = SmallLandTemplate(Stg32Item::StageLand1))
            CreateChildLandObjectEx(task, second, kStageFloorSecondLandBits);
    } else if (!near && task->child != nullptr) {
        FreeTaskWhenChildless(task);
    }
}

void StageFloorDisplay(Task* task) {
    const ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (o == nullptr) return;
    UseSmallTexlist(Stg32Item::StageTexlist);
    if (!PushSmallAt(o)) return;
    const uint32_t saved = VxDrawFlags;
    VxDrawFlags |= kSmallDrawBits;
    DrawSmall(SecondLook(o) ? Stg32Item::StageLook1 : Stg32Item::StageLook0, 60.0f, 5.0f, 60.0f);
    VxDrawFlags = saved;
    vxPopMatrix();
}

// ---- BORING ----

void LoadBoring(Task* task) {
    if (task == nullptr || task->objectWork == nullptr || SmallOutOfRange(task)) return;
    ObjectWork* o = task->objectWork;
    BoringHeight(o) = 0.0f;
    BoringSpeed(o) = 0.0f;
    o->spare = 0;
    task->exec = &BoringExec;
    task->display = &BoringDisplay;
    task->destructor = &EmptyFunction;
}

void BoringExec(Task* task) {
    if (task == nullptr || task->objectWork == nullptr || SmallOutOfRange(task)) return;
    ObjectWork* o = task->objectWork;
    float& h = BoringHeight(o);
    float& v = BoringSpeed(o);
    h += v;
    if (h < 0.0f) {
        h = 0.0f;
        v = std::fabs(v) * kBoringBounce;
        if (o->spare == 0) {
            CreateEsShakeRad(&o->pos, kBoringShakeRadius, kBoringShakeStrength);
            if (IsPlayerNearPoint(&o->pos, kBoringHearing) != 0)
                PlaySoundEffectTimedAt(SoundOwnerKey(task), &o->pos, kBoringEffect, 1, kBoringVolume, kBoringFrames);
        }
        o->spare = uint16_t(o->spare + 1);
    }
    v = (v - kBoringFall) * kBoringDrag;
    if (o->spare > kBoringLandings) {
        v = 0.0f;
        h += kBoringWinch;
        if (h > kBoringTop) {
            h = kBoringTop;
            o->spare = 0;
        }
    }
}

void BoringDisplay(Task* task) {
    ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (o == nullptr) return;
    UseSmallTexlist(Stg32Item::BoringTexlist);
    if (!PushSmallAt(o)) return;
    DrawSmall(Stg32Item::BoringBase, 20.0f, 5.0f, 20.0f);
    vxTranslate(vxCurrentMatrix(), 0.0f, BoringHeight(o) - kBoringTop, 0.0f);
    DrawSmall(Stg32Item::BoringDrill, 8.0f, 20.0f, 8.0f);
    vxPopMatrix();
}

// ---- BLINE ----

void LoadBline(Task* task) {
    if (task == nullptr || task->objectWork == nullptr || SmallOutOfRange(task)) return;
    task->exec = CheckRangeOutExec;
    task->display = &BlineDisplay;
    task->destructor = &EmptyFunction;
}

void BlineDisplay(Task* task) {
    const ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (o == nullptr) return;
    // No step count: nothing to run along.
    const int32_t n = BlineSteps(o->scale.x, o->scale.y);
    if (n <= 0) return;
    const float step = BlineStep(o->scale.y);
    const int32_t k = int32_t(StageFrameCounter % uint32_t(n));
    VxMeshModel* mesh = Stg32Finds().Mesh(Stg32Item::Bline);
    UseSmallTexlist(Stg32Item::BlineTexlist);
    if (vxPushMatrix() == 0) return;
    VxMatrix* m = vxCurrentMatrix();
    vxTranslateTop(&o->pos);
    vxRotateZ(m, o->ang.z);
    vxRotateY(m, o->ang.y);
    vxRotateX(m, o->ang.x);
    vxTranslate(m, float(k) * step, 0.0f, 0.0f);
    vxScale(m, 1.0f, 1.0f, o->scale.z + 1.0f);
    if (mesh != nullptr) {
        vxTranslate(m, -mesh->center[0], -mesh->center[1], -mesh->center[2]);
        epDrawModel(mesh);
    } else {
        Stg32Finds().SayMissing(Stg32Item::Bline, " is missing: a plain box is drawn\n");
        DrawCarBox(step * 0.5f, 1.0f, 1.0f, 0xFFFFFFFFu, 0xFFFFFFFFu);
    }
    vxPopMatrix();
}

// ---- FENCE and POLE ----

void LoadFence(Task* task) {
    if (task == nullptr || task->objectWork == nullptr || SmallOutOfRange(task)) return;
    CollisionInitShared(task, &gFenceShape, 1, 4);
    task->exec = &RangeCheckAndCollide;
    task->display = &FenceDisplay;
    task->destructor = &EmptyFunction;
}

void FenceDisplay(Task* task) {
    const ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (o == nullptr) return;
    UseSmallTexlist(Stg32Item::FenceTexlist);
    if (!PushSmallAt(o)) return;
    DrawSmall(Stg32Item::Fence, 60.0f, 10.0f, 2.5f);
    DrawSmall(Stg32Item::FenceLamp, 1.0f, 1.0f, 1.0f, SineLampTint(), true);
    vxPopMatrix();
}

void LoadPole(Task* task) {
    if (task == nullptr || task->objectWork == nullptr || SmallOutOfRange(task)) return;
    CollisionInitShared(task, &gPoleShape, 1, 4);
    task->exec = &RangeCheckAndCollide;
    task->display = &PoleDisplay;
    task->destructor = &EmptyFunction;
}

void PoleDisplay(Task* task) {
    const ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (o == nullptr) return;
    UseSmallTexlist(Stg32Item::PoleTexlist);
    if (!PushSmallAt(o)) return;
    DrawSmall(Stg32Item::PoleBase, 5.0f, 20.0f, 5.0f);
    vxRotateY(vxCurrentMatrix(), int32_t(StageFrameCounter * 256u));
    DrawSmall(Stg32Item::PoleHead, 6.0f, 2.0f, 6.0f);
    DrawSmall(Stg32Item::PoleLamp, 1.0f, 1.0f, 1.0f, SineLampTint(), true);
    vxPopMatrix();
}

// ---- DMARK ----

void LoadDmark(Task* task) {
    if (task == nullptr || task->objectWork == nullptr || SmallOutOfRange(task)) return;
    task->exec = CheckRangeOutExec;
    task->display = &DmarkDisplay;
    task->destructor = &EmptyFunction;
    const Stg32Item solid = SecondLook(task->objectWork) ? Stg32Item::DmarkSolid1 : Stg32Item::DmarkSolid0;
    StageItemFinds<Stg32Item>& finds = Stg32Finds();
    const VxObject* node = finds.Node(solid);
    if (node != nullptr && finds.Overridden(solid) == nullptr && !RidingPlatformTemplateSound(node)) {
        finds.SayMissing(solid, " is not a sound land node: the mark is not solid\n");
        node = nullptr;
    }
    if (node != nullptr) AttachLandObject(task, node, 0, 0);
}

void DmarkDisplay(Task* task) {
    const ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (o == nullptr) return;
    const bool second = SecondLook(o);
    UseSmallTexlist(Stg32Item::DmarkTexlist);
    if (!PushSmallAt(o)) return;
    DrawSmall(second ? Stg32Item::DmarkLook1 : Stg32Item::DmarkLook0, 20.0f, 1.0f, 20.0f);
    const uint32_t tint = LerpColor(kSmallLampLit, kSmallLampDark, PeriodicFadeValue(12, 16, 3));
    DrawSmall(second ? Stg32Item::DmarkLamp1 : Stg32Item::DmarkLamp0, 1.0f, 1.0f, 1.0f, tint, true);
    vxPopMatrix();
}

// ---- PIC ----

void LoadPic(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    const Stg32Item lists[kPicLists] = {Stg32Item::PicTexlist0, Stg32Item::PicTexlist1, Stg32Item::PicTexlist2};
    VxTexlist* list = Stg32Finds().Texlist(lists[PicListOf(task->objectWork->scale.x)]);
    VxMeshModel* model = Stg32Finds().Mesh(Stg32Item::Pic);
    if (SetupPickableObject(task, list, model, kPicValue, 4) == 0) return;
    if (model != nullptr) task->display = &PicDisplay;
}

void PicDisplay(Task* task) {
    ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    auto* model = task != nullptr ? reinterpret_cast<VxMeshModel*>(task->userWork) : nullptr;
    if (o == nullptr || model == nullptr || !vxPushMatrix()) return;
    if (task->spare[0] != 0) vxSetTexlist(reinterpret_cast<VxTexlist*>(task->spare[0]));
    VxMatrix* m = vxCurrentMatrix();
    vxTranslate(m, o->pos.x, o->pos.y, o->pos.z);
    if ((o->flags & kObjectFlagHeld) != 0) {
        vxTranslate(m, 0.0f, -2.0f, 0.0f);
        const int32_t carrier = GetPlayerCarrying(task);
        if (carrier >= 0 && PlayerObjectWorks[carrier] != nullptr) {
            vxRotateZ(m, PlayerObjectWorks[carrier]->ang.z);
            vxRotateX(m, PlayerObjectWorks[carrier]->ang.x);
        }
    }
    vxRotateY(m, o->ang.y);
    if (const ObjectMoveWork* w = GetObjectMoveWork(task)) {
        vxTranslate(m, model->center[0], model->center[1], model->center[2]);
        VxMatrix turned;
        vxMultiplyMatrix(m, &turned, &w->orientation);
        *m = turned;
        vxTranslate(m, -model->center[0], -model->center[1], -model->center[2]);
    }
    epDrawModel(model);
    vxPopMatrix();
}

}  // namespace stg32
