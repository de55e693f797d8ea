// The star field of the second final boss arena: see last2_stars.h.
#include "src/boss/last2/last2_stars.h"

#include "port/vx_math.h"
#include "port/vx_texlist.h"
#include "port/vx_view.h"
#include "src/boss/last2/last2.h"
#include "src/kernel/memory.h"
#include "src/kernel/particlecore.h"
#include "src/kernel/sequence.h"
#include "src/kernel/task.h"
#include "src/land/land.h"
#include "src/stagecommon/stage_helpers.h"

Task* LastBoss2StarFieldTask = nullptr;

namespace {

constexpr const char* kBL2StarsSource = "..\\..\\src\\BossLast2\\hosi";
constexpr uint32_t kBL2StarColour = 0xFFFFFFFFu;

// The view index byte of the field's ObjectWork.
int32_t BL2StarsView(const ObjectWork* o) { return o->kind; }

}  // namespace

StarFieldWork* BL2StarFieldWork(Task* task) {
    return task != nullptr && task->userWork != nullptr ? reinterpret_cast<StarFieldWork*>(task->userWork) : nullptr;
}

void GetViewAnchorPoint(VxVector* out, int32_t view) {
    if (out == nullptr) return;
    const LandViewCamera& camera = LandViewCameras[view == 1 ? 1 : 0];
    VxMatrix turn;
    vxIdentityMatrix(&turn);
    vxRotateY(&turn, camera.ang.y);
    vxRotateX(&turn, camera.ang.x);
    const VxVector ahead = {0.0f, 0.0f, -kBL2StarAnchorDistance};
    VxVector v{};
    vxTransformVector(&ahead, &v, &turn);
    *out = {camera.pos.x + v.x, camera.pos.y + v.y, camera.pos.z + v.z};
}

Task* CreateLastBoss2StarField() {
    if (LastBoss2StarFieldTask != nullptr) return LastBoss2StarFieldTask;
    Task* t = CreateTaskWithWorks(kTaskWorkObject, 1, &StarFieldExec, "HosiExec");
    if (t == nullptr) return nullptr;
    t->destructor = &StarFieldDestructor;
    auto* w = static_cast<StarFieldWork*>(CallocTagged(1, sizeof(StarFieldWork), kBL2StarsSource, __LINE__));
    if (w == nullptr) {
        FreeTask(t);
        return nullptr;
    }
    t->userWork = reinterpret_cast<TaskUserWork*>(w);
    w->stars = static_cast<VxVector*>(CallocTagged(kBL2StarCount, sizeof(VxVector), kBL2StarsSource, __LINE__));
    if (w->stars == nullptr) {
        FreeTask(t);
        return nullptr;
    }
    w->count = kBL2StarCount;
    w->holder = &LastBoss2StarFieldTask;
    LastBoss2StarFieldTask = t;
    t->display3 = &StarFieldDisplay;
    ObjectWork* o = t->objectWork;
    o->action = 0;
    o->kind = 0;
    GetViewAnchorPoint(&o->pos, 0);
    for (int32_t i = 0; i < w->count; ++i) RandomPointInSphere(&w->stars[i], kBL2StarRadius);
    return t;
}

void StarFieldExec(Task* task) {
    ObjectWork* o = task->objectWork;
    StarFieldWork* w = BL2StarFieldWork(task);
    if (o == nullptr || w == nullptr || w->stars == nullptr) return;
    VxVector centre{};
    GetViewAnchorPoint(&centre, BL2StarsView(o));
    VxVector d = {o->pos.x - centre.x, o->pos.y - centre.y, o->pos.z - centre.z};
    if (PauseOwner == 0) {
        d.x += kBL2StarWind.x;
        d.y += kBL2StarWind.y;
        d.z += kBL2StarWind.z;
    }
    o->pos = centre;
    if (o->action != 0) return;
    if (d.x * d.x + d.y * d.y + d.z * d.z > kBL2StarJump * kBL2StarJump) return;
    const VxVector step = {2.0f * d.x, 2.0f * d.y, 2.0f * d.z};
    const float limit = kBL2StarRadius * kBL2StarRadius;
    for (int32_t i = 0; i < w->count; ++i) {
        VxVector& s = w->stars[i];
        const VxVector moved = {s.x + step.x, s.y + step.y, s.z + step.z};
        if (moved.x * moved.x + moved.y * moved.y + moved.z * moved.z > limit)
            s = {step.x - s.x, step.y - s.y, step.z - s.z};  // back in on the far side
        else s = moved;
    }
}

void StarFieldDisplay(Task* task) {
    ObjectWork* o = task->objectWork;
    StarFieldWork* w = BL2StarFieldWork(task);
    if (o == nullptr || w == nullptr || w->stars == nullptr) return;
    if (o->action != 0 || BL2StarsView(o) != CurrentViewportIndex) return;
    VxTexlist* list = BL2StarTexlist();
    if (list == nullptr) return;
    VxFogOffScope fogOff;
    vxSetTexlist(list);
    vxSetTextureNum(0);
    vxPushMatrix();
    vxTranslate(vxCurrentMatrix(), o->pos.x, o->pos.y, o->pos.z);
    BeginBillboardDraw(1);
    DrawBillboardArray(w->stars, w->count, kBL2StarDepthOffset, kBL2StarHalfSize, kBL2StarHalfSize, kBL2StarColour);
    vxPopMatrix();
}

void StarFieldDestructor(Task* task) {
    StarFieldWork* w = BL2StarFieldWork(task);
    if (w != nullptr) {
        if (w->holder != nullptr && *w->holder == task) *w->holder = nullptr;
        if (w->stars != nullptr) FreeTagged(w->stars, kBL2StarsSource, __LINE__);
        w->stars = nullptr;
        FreeTaskWorkSlot(task, &task->userWork);
    }
    // A task freed before its work was hung still held the global.
    if (LastBoss2StarFieldTask == task) LastBoss2StarFieldTask = nullptr;
}
