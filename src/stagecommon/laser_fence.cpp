// LAZER: see laser_fence.h.
#include "src/stagecommon/laser_fence.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include "platform/crt.h"
#include "port/vx_immediate.h"
#include "port/vx_math.h"
#include "port/vx_mesh.h"
#include "port/vx_object.h"
#include "port/vx_texlist.h"
#include "port/vx_view.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/memory.h"
#include "src/kernel/vx_sortqueue.h"
#include "src/kernel/world_freeze.h"
#include "src/land/c_colli.h"
#include "src/object/set.h"
#include "src/player/player.h"
#include "src/sound/sound.h"
#include "src/stagecommon/last_kit.h"
#include "src/stagecommon/stage_data_finds.h"

const void* LaserFenceOverride[int(LaserFenceItem::Count)] = {};

namespace {

constexpr const char* kLaserFenceSource = "laser_fence";
constexpr const char* kLaserFenceItemNames[] = {"Beam", "RightEmitter", "LeftEmitter", "Texlist"};
static_assert(std::size(kLaserFenceItemNames) == size_t(LaserFenceItem::Count), "every item has its name");

constexpr int32_t kLaserFencePlayers = 2;
constexpr int32_t kLaserFenceChildWalk = 8;
constexpr float kLaserFenceOneRowLimit = 2.5f;
constexpr uint32_t kLaserFencePlainBeam = 0xFFFF2020u, kLaserFencePlainEmitter = 0xFF8090A0u;

// The solid fence's one box (class 4) and a follower's sphere (class 2).
const CollisionShape kLaserFenceSolidShape = {0, kShapeSlopeBox, 0x77, 0xE3, 0x8400, {0, 0, 0}, 0, 0, 2.5f, 0, 0, 0};
const CollisionShape kLaserFenceFollowerShape = {0, kShapeSphere, 0x70, 0xE3, 0x400, {0, 0, 0}, 2.0f, 0, 0, 0, 0, 0};

// The finds of one stage's fence data: prefix and label built from its number.
struct LaserFenceStageFinds {
    std::string prefix, label;
    std::unique_ptr<StageDataFinds> finds;
};

StageDataFinds& LaserFenceFinds(int32_t stage) {
    static std::map<int32_t, LaserFenceStageFinds> byStage;
    LaserFenceStageFinds& s = byStage[stage];
    if (!s.finds) {
        char prefix[40], label[48];
        std::snprintf(prefix, sizeof prefix, "korvaleStg%02dLazer", int(stage));
        std::snprintf(label, sizeof label, "stage %d's laser fence", int(stage));
        s.prefix = prefix;
        s.label = label;
        s.finds = std::make_unique<StageDataFinds>(s.prefix.c_str(), s.label.c_str(), kLaserFenceItemNames,
                                                   int32_t(LaserFenceItem::Count), LaserFenceOverride);
    }
    return *s.finds;
}

VxMeshModel* LaserFenceMesh(LaserFenceItem item) { return LaserFenceFinds(CurrentStage).Mesh(int32_t(item)); }

bool LaserFencePlayerPresent(int32_t p) {
    return p >= 0 && p < kLaserFencePlayers && PlayerTasks[p] != nullptr && PlayerObjectWorks[p] != nullptr;
}

// Each child of the fence (at most a few), in ring order.
template <class Fn>
void ForEachFollower(Task* task, Fn fn) {
    Task* first = task->child;
    if (first == nullptr) return;
    Task* c = first;
    for (int i = 0; i < kLaserFenceChildWalk; ++i) {
        Task* next = c->next;
        fn(c);
        if (next == nullptr || next == first) break;
        c = next;
    }
}

// The fence's frame: its position, turned about y, then about z.
VxMatrix LaserFenceFrame(const ObjectWork* o) {
    VxMatrix m;
    vxIdentityMatrix(&m);
    vxTranslate(&m, o->pos.x, o->pos.y, o->pos.z);
    vxRotateY(&m, o->ang.y);
    vxRotateZ(&m, o->ang.z);
    return m;
}

void CreateLaserFenceFollowers(Task* task) {
    for (int32_t p = 0; p < kLaserFencePlayers; ++p) {
        if (!LaserFencePlayerPresent(p)) continue;
        Task* child = CreateChildTask(kTaskWorkObject, &BgColi, task);
        if (child == nullptr || child->objectWork == nullptr) continue;
        ObjectWork* co = child->objectWork;
        co->pos = task->objectWork->pos;
        co->character = uint8_t(p);
        CollisionInit(child, &kLaserFenceFollowerShape, 1, 2);
        if (co->collision != nullptr) co->collision->flags = uint16_t(co->collision->flags & ~kCollisionNearList);
    }
}

// Each follower to the point of the beam plane nearest its player, within the
// rows' limits and 4 past either emitter.
void PlaceLaserFenceFollowers(Task* task) {
    const ObjectWork* o = task->objectWork;
    const float upper = LaserFenceRowLimit(o), lower = -upper;
    const float w = o->scale.x + 4.0f;
    VxMatrix frame = LaserFenceFrame(o);
    VxMatrix inverse;
    vxInvertMatrixTo(&frame, &inverse);
    ForEachFollower(task, [&](Task* child) {
        ObjectWork* co = child->objectWork;
        if (co == nullptr || !LaserFencePlayerPresent(co->character)) return;
        VxVector local;
        vxTransformPoint(&inverse, &local, &PlayerObjectWorks[co->character]->pos);
        local.y = std::min(std::max(local.y, lower), upper);
        local.x = std::min(std::max(local.x, -w), w);
        local.z = 0.0f;
        vxTransformPoint(&frame, &co->pos, &local);
    });
}

// The buzz: renewed while a player touches the first follower, which owns it.
void LaserFenceBuzz(Task* task) {
    Task* first = task->child;
    ForEachFollower(task, [first](Task*) {
        if (first == nullptr || first->objectWork == nullptr || first->objectWork->collision == nullptr) return;
        CollisionResetHitIterator();
        const CollisionHit* hit = CollisionNextPlayerHit(first);
        if (hit == nullptr || hit->partner == nullptr) return;
        PlaySoundEffectTimed(kLaserFenceSound, SoundOwnerKey(first), 1, 0, kLaserFenceSoundFrames);
    });
}

// Draws a mesh model of the fence with its bounding radius grown by the x
// scale of the draw (restored after), or a plain box of the half sizes.
void DrawLaserFenceModel(LaserFenceItem item, float scaleX, float hx, float hy, float hz, uint32_t colour) {
    VxMeshModel* model = LaserFenceMesh(item);
    if (model == nullptr) {
        StageDataSayOnce("the laser fence's beam or emitter model is missing: plain boxes are drawn\n");
        vxDrawPlainBox3D(hx, hy, hz, colour);
        return;
    }
    const float radius = model->r;
    model->r = radius * std::max(std::fabs(scaleX), 1.0f);
    epDrawModel(model);
    model->r = radius;
}

// Fog off around the beams: the enable byte cleared and, unless fog is locked
// off, fog mode 0 with the stored values; the byte put back after.
struct LaserFenceFogOff {
    uint8_t saved = vxFogSettings.enable;
    LaserFenceFogOff() {
        vxFogSettings.enable = 0;
        if (vxFogSettings.lock == 0) vxSetFog(0, vxFogSettings.start, vxFogSettings.end, vxFogSettings.color);
    }
    ~LaserFenceFogOff() {
        vxFogSettings.enable = saved;
        if (vxFogSettings.lock == 0) vxApplyFog();
    }
};

}  // namespace

const char* LaserFenceItemName(int32_t stage, LaserFenceItem item) {
    return LaserFenceFinds(stage).Name(int32_t(item));
}

int32_t LaserFenceRowCount(const ObjectWork* fence) {
    if (fence == nullptr) return 1;
    // The count is a float of the set file: one beyond the cap (however large)
    // is capped, one that is no number is one row.
    const float z = fence->scale.z;
    if (z >= float(kLaserFenceMaxRows + 1)) {
        StageDataSayOnce("a laser fence counts more rows than it may draw: its rows are capped\n");
        return kLaserFenceMaxRows;
    }
    return std::max(crt::FloatToInt(z), 1);
}

bool LaserFenceSolid(const ObjectWork* fence) { return fence != nullptr && (fence->ang.x & 1) != 0; }

float LaserFenceRowLimit(const ObjectWork* fence) {
    const int32_t n = LaserFenceRowCount(fence);
    return n >= 2 ? (fence->scale.y + 5.0f) * float(n) * 0.5f : kLaserFenceOneRowLimit;
}

void LoadLaserFence(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if (CheckRangeOutDefault(task) != 0) return;
    auto* node = static_cast<VxObject*>(CallocTagged(1, sizeof(VxObject), kLaserFenceSource, __LINE__));
    if (node == nullptr) return;
    FreeTaskVelocityWork(task);
    task->velocityWork = reinterpret_cast<PlayerVelocityWork*>(node);
    task->display = &LaserFenceDisplay;
    task->exec = &LaserFenceExec;
    task->destructor = &ReleaseLaserFence;
    ObjectWork* o = task->objectWork;
    if (LaserFenceSolid(o)) {
        CollisionInit(task, &kLaserFenceSolidShape, 1, 4);
        if (o->collision != nullptr && o->collision->shapes != nullptr) {
            CollisionShape& s = o->collision->shapes[0];
            s.a = (o->scale.x + 50.0f) * 0.5f;
            s.b = (o->scale.y + 10.0f) * float(LaserFenceRowCount(o)) * 0.5f;
            s.c = 2.5f;
            s.angleY = o->ang.y;
            s.angleZ = o->ang.z;
            CollisionCalcRadius(task);
        }
        return;
    }
    CreateLaserFenceFollowers(task);
}

void LaserFenceExec(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if (CheckRangeOutDefault(task) != 0) return;
    if (WorldFrozen()) {
        if (task->child != nullptr) FreeTaskWhenChildless(task);
        return;
    }
    if (!LaserFenceSolid(task->objectWork) && task->child == nullptr) {
        CreateLaserFenceFollowers(task);
    } else if (task->child != nullptr) {
        PlaceLaserFenceFollowers(task);
        LaserFenceBuzz(task);
    }
    if (task->objectWork->collision != nullptr) CollisionRegister(task);
}

void LaserFenceDisplay(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    const ObjectWork* o = task->objectWork;
    if (!std::isfinite(o->scale.x) || !std::isfinite(o->scale.y)) return;
    const int32_t n = LaserFenceRowCount(o);
    const float step = o->scale.y + 10.0f;
    if (auto* list =
            static_cast<VxTexlist*>(LaserFenceFinds(CurrentStage).Texlist(int32_t(LaserFenceItem::Texlist), 0)))
        vxSetTexlist(list);
    if (vxPushMatrix() == 0) return;
    VxMatrix* m = vxCurrentMatrix();
    vxTranslate(m, o->pos.x, o->pos.y, o->pos.z);
    vxRotateY(m, o->ang.y);
    vxRotateZ(m, o->ang.z);
    vxTranslate(m, 0.0f, -float(n - 1) * step * 0.5f, 0.0f);
    {
        LaserFenceFogOff fog;
        for (int32_t i = 0; i < n; ++i) {
            if (vxPushMatrix() != 0) {
                DrawLaserRow(StageFrameCounter + 20u * uint32_t(i), o);
                vxPopMatrix();
            }
            vxTranslate(vxCurrentMatrix(), 0.0f, step, 0.0f);
        }
    }
    vxPopMatrix();
}

void ReleaseLaserFence(Task* task) {
    if (task == nullptr || task->velocityWork == nullptr) return;
    FreeTagged(task->velocityWork, kLaserFenceSource, __LINE__);
    task->velocityWork = nullptr;
}

void DrawLaserRow(uint32_t time, const ObjectWork* fence) {
    if (fence == nullptr) return;
    const float g = fence->scale.x;
    if (WorldFrozen()) {
        DrawLaserPiece(2.0f * g - 10.0f, g - 12.0f, g);
    } else {
        const uint32_t h = uint32_t(std::max(crt::FloatToInt(4.0f * g), 1));
        uint32_t k = 5u * time;
        if ((time & 1u) == 0) k += h / 2u;
        const float c = float(k % h) - 2.0f * g;
        DrawLaserPiece(c, (time & 1u) != 0 ? g - 10.0f : g - 12.0f, g);
    }
    vxTranslate(vxCurrentMatrix(), g, 0.0f, 0.0f);
    DrawLaserFenceModel(LaserFenceItem::RightEmitter, 1.0f, 3.0f, 3.0f, 3.0f, kLaserFencePlainEmitter);
    vxTranslate(vxCurrentMatrix(), -2.0f * g, 0.0f, 0.0f);
    DrawLaserFenceModel(LaserFenceItem::LeftEmitter, 1.0f, 3.0f, 3.0f, 3.0f, kLaserFencePlainEmitter);
}

void DrawLaserPiece(float centre, float half, float limit) {
    const float right = std::max(std::min(centre + half, limit), -limit);
    const float left = std::max(std::min(centre - half, limit), -limit);
    if (vxPushMatrix() == 0) return;
    const float scaleX = (right - left) * 0.1f;
    vxTranslate(vxCurrentMatrix(), (right + left) * 0.5f, 0.0f, 0.0f);
    vxScale(vxCurrentMatrix(), scaleX, 1.0f, 1.0f);
    DrawLaserFenceModel(LaserFenceItem::Beam, scaleX, 5.0f, 1.0f, 1.0f, kLaserFencePlainBeam);
    vxPopMatrix();
}
