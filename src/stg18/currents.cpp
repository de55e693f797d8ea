// Stage 18's water currents: see currents.h.
#include "src/stg18/currents.h"

#include <climits>
#include <cmath>

#include "platform/crt.h"
#include "port/vx_angle.h"
#include "port/vx_texlist.h"
#include "port/vx_view.h"
#include "src/camera/camera.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/main_gc.h"
#include "src/kernel/memory.h"
#include "src/kernel/particlecore.h"
#include "src/land/land.h"
#include "src/object/set.h"
#include "src/player/key_anim.h"
#include "src/player/player.h"
#include "src/player/player_service.h"
#include "src/sound/sound.h"
#include "src/stagecommon/stage_helpers.h"
#include "src/stg18/stg18_data.h"

namespace stg18 {
namespace {

constexpr const char* kCurrentsSource = "..\\..\\src\\stg18\\currents";

// The column's tests.
constexpr float kColumnEdgeMargin = 2.0f;
constexpr float kColumnDriftFactor = 2.5f;
constexpr float kCurrentStillRise = 2.0f;
// The sound: heard within 75 of the current's surface, for 10 frames a call.
constexpr float kCurrentHearing = 75.0f;
constexpr float kCurrentLoudness = 1.3333334f;
constexpr float kCurrentAboveWater = 0.75f;
constexpr int32_t kCurrentSoundPriority = 1, kCurrentSoundFrames = 10;
// The specks' steps.
constexpr float kRisingStep = 0.6f;
constexpr float kCurrentSpeckOvershoot = 25.0f;
constexpr float kCurrentSpeckReset = 0.05f;
// The specks' blend field (additive) and the boxes above the basin's floor
// where player 0 sees none.
constexpr uint32_t kCurrentSpeckBlend = 0x84000000u;
constexpr uint32_t kCurrentAreaSpecks = 0x200000u;
constexpr float kCurrentBoxFloor = 100.0f;

Task*& ColumnSlot(Task* column) { return *reinterpret_cast<Task**>(&column->velocityWork); }
Task*& StreamSlot(Task* stream) { return *reinterpret_cast<Task**>(&stream->userWork); }

bool IsCylinder(const ObjectWork* o) { return o->scale.x == o->scale.z; }

// A cone's apex height above its base.
float ConeApex(const ObjectWork* o) { return o->scale.x * o->scale.y / (o->scale.x - o->scale.z); }

// The current's speck task, made a child of the current with its record and
// zeroed specks (and distances for a stream); null, with all of it freed,
// when a part cannot be had.
Task* MakeSpeckTask(Task* current, int32_t count, Task** slot, TaskCallback exec, bool distances) {
    if (current == nullptr || current->objectWork == nullptr) return nullptr;
    if (count < 0) count = 0;
    if (count > kCurrentSpecksMost) count = kCurrentSpecksMost;
    Task* t = CreateChildTask(kTaskWorkObject, exec, current);
    if (t == nullptr) return nullptr;
    if (t->objectWork == nullptr) {
        FreeTask(t);
        return nullptr;
    }
    auto* w = static_cast<CurrentSpecks*>(CallocTagged(1, sizeof(CurrentSpecks), kCurrentsSource, __LINE__));
    if (w == nullptr) {
        FreeTask(t);
        return nullptr;
    }
    w->specks = static_cast<VxVector*>(
        CallocTagged(uint32_t(count > 0 ? count : 1), uint32_t(sizeof(VxVector)), kCurrentsSource, __LINE__));
    if (distances)
        w->distances = static_cast<float*>(
            CallocTagged(uint32_t(count > 0 ? count : 1), uint32_t(sizeof(float)), kCurrentsSource, __LINE__));
    if (w->specks == nullptr || (distances && w->distances == nullptr)) {
        FreeTagged(w->specks, kCurrentsSource, __LINE__);
        FreeTagged(w->distances, kCurrentsSource, __LINE__);
        FreeTagged(w, kCurrentsSource, __LINE__);
        FreeTask(t);
        return nullptr;
    }
    w->count = count;
    w->ownerSlot = slot;
    t->velocityWork = reinterpret_cast<PlayerVelocityWork*>(w);
    t->display3 = &CurrentSpecksDisplay;
    t->destructor = &CurrentSpecksDestructor;
    t->objectWork->pos = current->objectWork->pos;
    return t;
}

// The player's motion has just begun a new cycle: the frame before at most 0,
// this frame above 0.
bool MotionCycleBegun(int32_t player) {
    const PlayerWork* pw = PlayerWorks[player];
    if (pw == nullptr) return false;
    return !(pw->motion.previousFrame > 0.0f) && pw->motion.frame > 0.0f;
}

float& RememberedHeight(ColumnHeights* h, int32_t player) { return player == 0 ? h->height0 : h->height1; }

void ColumnPlayer(Task* task, int32_t player) {
    ObjectWork* o = task->objectWork;
    const ObjectWork* p = PlayerObjectWorks[player];
    if (PlayerTasks[player] == nullptr || p == nullptr) return;
    const uint32_t bit = 1u << player;
    uint32_t mask = uint32_t(o->ang.z);
    if (!InsideColumn(o, p->pos)) {
        o->ang.z = int32_t(mask & ~bit);
        return;
    }
    if ((mask & bit) == 0) Vibrate(player, kColumnEntryValue, 0, kColumnEntryStrength);
    o->ang.z = int32_t(mask | bit);
    const float lift = WindLiftSpeed(task, player);
    if (IsCylinder(o)) {
        PushPlayerToAction8(player, 0.0f, lift, 0.0f);
    } else {
        VxVector u = {o->pos.x - p->pos.x, o->pos.y + ConeApex(o) - p->pos.y, o->pos.z - p->pos.z};
        vxNormalize(&u);
        // A player level with the apex (u.y = 0) is only lifted: no division by 0.
        const float dx = u.y != 0.0f ? lift / u.y * u.x * kColumnDriftFactor : 0.0f;
        const float dz = u.y != 0.0f ? lift / u.y * u.z * kColumnDriftFactor : 0.0f;
        PushPlayerToAction8(player, dx, lift, dz);
    }
    ColumnHeights* h = TaskUserWorkAs<ColumnHeights>(task);
    const float before = h != nullptr ? RememberedHeight(h, player) : p->pos.y;
    if (p->action == kCurrentFallAction && MotionCycleBegun(player) && p->pos.y - before < kCurrentStillRise)
        CreateVibSlight(player);
}

void RememberHeights(Task* task) {
    ColumnHeights* h = TaskUserWorkAs<ColumnHeights>(task);
    if (h == nullptr) return;
    if (const ObjectWork* p = PlayerObjectWorks[0]) h->height0 = p->pos.y;
    if (TwoPlayerMode == 0) return;
    if (const ObjectWork* p = PlayerObjectWorks[1]) h->height1 = p->pos.y;
}

const CameraState* ViewportCamera(int32_t viewport) {
    return viewport >= 0 && viewport < kCameraCount ? CameraStates[viewport] : nullptr;
}

void ColumnSound(Task* task) {
    const ObjectWork* o = task->objectWork;
    if ((o->ang.x & kColumnSpecksAndSound) == 0) return;
    const VxLine axis = {o->pos, {0.0f, o->scale.y, 0.0f}};
    bool heard = false;
    int32_t volume = INT_MIN;
    const int32_t viewports = TwoPlayerMode != 0 ? 2 : 1;
    for (int32_t i = 0; i < viewports; ++i) {
        const CameraState* camera = ViewportCamera(i);
        if (camera == nullptr) continue;
        const float d = std::sqrt(PointSegmentDistanceSq(&axis, &camera->eye)) - o->scale.z;
        if (!(d <= kCurrentHearing)) continue;
        const int32_t v = ColumnVolume(d, camera->eye.y > GetAreaWaterLevel(i));
        if (!heard || v > volume) volume = v;
        heard = true;
    }
    if (!heard) return;
    const uint32_t owner = SoundOwnerKey(o);
    PlaySoundEffectTimed(kCurrentSoundEffect, owner, kCurrentSoundPriority, 0, kCurrentSoundFrames);
    SetSoundEffectVolume(volume, -1, owner);
}

void StreamPush(Task* task) {
    const ObjectWork* o = task->objectWork;
    ObjectWork* p = PlayerObjectWorks[0];
    PlayerWork* pw = PlayerWorks[0];
    PlayerVelocityWork* vw = PlayerVelocityWorks[0];
    if (p == nullptr || pw == nullptr || vw == nullptr || p->action == kCurrentRiderAction) return;
    if (StreamInside(o, &p->pos) == 0) return;
    const float s = -StreamStrength(o);
    RequestObjectAction(p, kCurrentPushAction);
    PlayerVelocity* v = PlayerVelocityOf(vw);
    v->push.x += s * vxSin(o->ang.y);
    v->push.z += s * vxCos(o->ang.y);
    pw->localSpeed.y = 0.0f;
    if (p->action == kCurrentFallAction && MotionCycleBegun(0)) CreateVibSlight(0);
}

void StreamSound(Task* task) {
    const ObjectWork* o = task->objectWork;
    const CameraState* camera = ViewportCamera(CurrentViewportIndex == 1 ? 1 : 0);
    if (camera == nullptr) return;
    const float length = o->scale.y;
    const VxLine axis = {o->pos, {-vxSin(o->ang.y) * length, 0.0f, -vxCos(o->ang.y) * length}};
    const float d = std::sqrt(PointSegmentDistanceSq(&axis, &camera->eye)) - o->scale.x;
    if (!(d <= kCurrentHearing)) return;
    float v = kCurrentHearing - d;
    if (camera->eye.y > GetAreaWaterLevel(0)) v *= kCurrentAboveWater;
    v *= kCurrentLoudness;
    const uint32_t owner = SoundOwnerKey(o);
    PlaySoundEffectTimed(kCurrentSoundEffect, owner, kCurrentSoundPriority, 0, kCurrentSoundFrames);
    SetSoundEffectVolume(crt::FloatToInt(v - kCurrentHearing), -1, owner);
}

bool InBox(const VxVector& p, float x0, float x1, float z0, float z1) {
    return p.x >= x0 && p.x < x1 && p.z >= z0 && p.z < z1 && p.y > kCurrentBoxFloor;
}

// The specks' texture: the debris texture of the stage.
VxTexlist* SpeckTexlist() { return Stg18Finds().Texlist(Stg18Data::DebrisTexlist); }

}  // namespace

// ---- The column ----

bool InsideColumn(const ObjectWork* o, const VxVector& point) {
    if (o == nullptr) return false;
    const float b = o->pos.y, y = point.y;
    if (!(y >= b - kColumnEdgeMargin && y <= b + o->scale.y + kColumnEdgeMargin)) return false;
    const float dx = point.x - o->pos.x, dz = point.z - o->pos.z;
    const float d = std::sqrt(dx * dx + dz * dz);
    if (IsCylinder(o)) return d < o->scale.x;
    // The base height enters the divisor as the world height.
    const float h = ConeApex(o);
    return d < (b + h - y) * o->scale.x / (b + h);
}

int32_t ColumnVolume(float d, bool aboveWater) {
    float v = kCurrentHearing - d;
    if (aboveWater) v *= kCurrentAboveWater;
    v *= kCurrentLoudness;
    return crt::FloatToInt(v - kCurrentHearing);
}

int32_t ColumnInsideMask(const Task* column) {
    return column != nullptr && column->objectWork != nullptr ? column->objectWork->ang.z & 3 : 0;
}

Task* ColumnSpeckTask(const Task* column) {
    return column != nullptr ? reinterpret_cast<Task*>(column->velocityWork) : nullptr;
}

void ObjectWind(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if (CheckRangeOutDefault(task) != 0) return;
    task->exec = &ObjectWindExec;
    task->display = &EmptyFunction;
    task->destructor = &ObjectWindDestructor;
    ObjectWork* o = task->objectWork;
    if ((o->ang.x & kColumnSpecksAndSound) != 0 && PlayerTasks[0] != nullptr)
        CreateRisingSpecks(task, CurrentSpeckCount(o->scale.z, o->scale.y), &ColumnSlot(task));
    o->ang.z = 0;
    if (ColumnHeights* h = TaskUserWorkAs<ColumnHeights>(task)) {
        *h = ColumnHeights{};
        if (const ObjectWork* p = PlayerObjectWorks[0]) h->height0 = p->pos.y;
        if (const ObjectWork* p = PlayerObjectWorks[1]) h->height1 = p->pos.y;
    }
}

void ObjectWindExec(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if (CheckRangeOutDefault(task) != 0) return;
    ColumnPlayer(task, 0);
    if (TwoPlayerMode != 0) ColumnPlayer(task, 1);
    RememberHeights(task);
    ColumnSound(task);
}

void ObjectWindDestructor(Task* task) {
    if (task == nullptr) return;
    if (Task* specks = ColumnSlot(task)) specks->exec = &FreeTask;
    ColumnSlot(task) = nullptr;
}

// ---- The stream ----

Task* StreamSpeckTask(const Task* stream) {
    return stream != nullptr ? reinterpret_cast<Task*>(stream->userWork) : nullptr;
}

void ObjectSideWind(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if (CheckRangeOutDefault(task) != 0) return;
    task->exec = &ObjectSideWindExec;
    task->display = &EmptyFunction;
    task->destructor = &FreeDebrisChild;
    const ObjectWork* o = task->objectWork;
    if (PlayerTasks[0] != nullptr)
        CreateStreamSpecks(task, CurrentSpeckCount(o->scale.x, o->scale.y), &StreamSlot(task));
}

void ObjectSideWindExec(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if (CheckRangeOutDefault(task) != 0) return;
    StreamPush(task);
    StreamSound(task);
}

// ---- The specks ----

Task* CreateRisingSpecks(Task* column, int32_t count, Task** slot) {
    Task* t = MakeSpeckTask(column, count, slot, &RisingSpecksExec, false);
    if (t == nullptr) return nullptr;
    const ObjectWork* o = column->objectWork;
    CurrentSpecks* w = CurrentSpecksOf(t);
    for (int32_t i = 0; i < w->count; ++i) RandomPointInColumn(&w->specks[i], o->scale.y, o->scale.x);
    if (slot != nullptr) *slot = t;
    t->objectWork->action = 0;
    return t;
}

Task* CreateStreamSpecks(Task* stream, int32_t count, Task** slot) {
    Task* t = MakeSpeckTask(stream, count, slot, &StreamSpecksExec, true);
    if (t == nullptr) return nullptr;
    const ObjectWork* o = stream->objectWork;
    t->objectWork->ang.y = o->ang.y;
    CurrentSpecks* w = CurrentSpecksOf(t);
    for (int32_t i = 0; i < w->count; ++i)
        MakeStreamSpeck(&w->specks[i], o->ang.y, o->scale.y, o->scale.x, &w->distances[i]);
    if (slot != nullptr) *slot = t;
    t->objectWork->action = 0;
    return t;
}

void RisingSpecksExec(Task* task) {
    ObjectWork* o = task->objectWork;
    CurrentSpecks* w = CurrentSpecksOf(task);
    if (o == nullptr || w == nullptr) return;
    if (SpecksVisible() == 0) {
        o->action = 1;
        return;
    }
    o->action = 0;
    const float height =
        task->parent != nullptr && task->parent->objectWork != nullptr ? task->parent->objectWork->scale.y : 0.0f;
    for (int32_t i = 0; i < w->count; ++i) {
        VxVector& s = w->specks[i];
        s.y += kRisingStep + kRisingStep * crt::Rand01();
        if (s.y > height && (s.y > height + kCurrentSpeckOvershoot || crt::Rand01() < kCurrentSpeckReset)) s.y = 0.0f;
    }
}

void StreamSpecksExec(Task* task) {
    ObjectWork* o = task->objectWork;
    CurrentSpecks* w = CurrentSpecksOf(task);
    if (o == nullptr || w == nullptr || w->distances == nullptr) return;
    if (SpecksVisible() == 0) {
        o->action = 1;
        return;
    }
    o->action = 0;
    const float length =
        task->parent != nullptr && task->parent->objectWork != nullptr ? task->parent->objectWork->scale.y : 0.0f;
    const float sy = vxSin(o->ang.y), cy = vxCos(o->ang.y);
    for (int32_t i = 0; i < w->count; ++i) {
        VxVector& s = w->specks[i];
        float& d = w->distances[i];
        const float t = -(1.0f + crt::Rand01());
        d += t;
        s.x += t * sy;
        s.z += t * cy;
        const float far = std::fabs(d);
        if (far > length && (far > length + kCurrentSpeckOvershoot || crt::Rand01() < kCurrentSpeckReset)) {
            // Back to the start plane.
            s.x -= d * sy;
            s.z -= d * cy;
            d = 0.0f;
        }
    }
}

void CurrentSpecksDisplay(Task* task) {
    const ObjectWork* o = task->objectWork;
    const CurrentSpecks* w = CurrentSpecksOf(task);
    if (o == nullptr || w == nullptr || o->action != 0 || w->count <= 0) return;
    // Without the debris texture the specks are left out (the look-up says so once).
    VxTexlist* list = SpeckTexlist();
    if (list == nullptr) return;
    vxFogSettings.enable = 0;
    vxApplyFog();
    if (vxPushMatrix() != 0) {
        vxTranslate(vxCurrentMatrix(), o->pos.x, o->pos.y, o->pos.z);
        const uint32_t savedMode = vxRenderState != nullptr ? vxRenderState->materialB : 0;
        if (vxRenderState != nullptr)
            vxRenderState->materialB = (vxRenderState->materialB & 0x03FFFFFFu) | kCurrentSpeckBlend;
        vxSetTexlist(list);
        vxSetTextureNum(0);
        BeginBillboardDraw(1);
        DrawBillboardArray(w->specks, w->count, 0.0f, kCurrentSpeckHalfSize, kCurrentSpeckHalfSize,
                           kCurrentSpeckColour);
        if (vxRenderState != nullptr) vxRenderState->materialB = savedMode;
        vxPopMatrix();
    }
    vxFogSettings.enable = 1;
    vxApplyFog();
}

int32_t SpecksVisible() {
    if ((LandVisibilityMask[0] & kCurrentAreaSpecks) == 0) return 0;
    const CameraState* camera = ViewportCamera(CurrentViewportIndex == 1 ? 1 : 0);
    if (camera == nullptr || !(camera->eye.y < GetAreaWaterLevel(0))) return 0;
    if (const ObjectWork* p = PlayerObjectWorks[0]) {
        if (InBox(p->pos, -80.0f, 270.0f, 860.0f, 1210.0f)) return 0;
        if (InBox(p->pos, 140.0f, 270.0f, 1210.0f, 1450.0f)) return 0;
    }
    return 1;
}

}  // namespace stg18
