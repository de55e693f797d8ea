// EECONT: see sliding_container.h.
#include "src/stagecommon/sliding_container.h"

#include <cstdio>
#include <iterator>
#include <map>
#include <memory>
#include <string>

#include "port/vx_immediate.h"
#include "port/vx_math.h"
#include "port/vx_mesh.h"
#include "port/vx_texlist.h"
#include "port/vx_view.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/memory.h"
#include "src/kernel/particlecore.h"
#include "src/kernel/vx_sortqueue.h"
#include "src/kernel/world_freeze.h"
#include "src/land/c_colli.h"
#include "src/object/comobj.h"
#include "src/object/set.h"
#include "src/stagecommon/stage_data_finds.h"
#include "src/stagecommon/stage_helpers.h"

const void* SlidingContainerOverride[int(SlidingContainerItem::Count)] = {};

const CollisionShape kSlidingContainerShape = {
    0, kShapeTiltedCylinder, 0x77, 0, 0, {0.0f, 0.0f, 0.0f}, 50.0f, 85.0f, 0.0f, 0, 0, 0x4000};

namespace {

constexpr const char* kContainerSource = "sliding_container";
constexpr const char* kContainerItemNames[] = {"Opaque", "Faded", "Texlist"};
static_assert(std::size(kContainerItemNames) == size_t(SlidingContainerItem::Count), "every item has its name");

// One turn about x in 256 frames.
constexpr uint32_t kContainerSpinPerFrame = 256;
constexpr float kContainerWhole = 0.99f;
constexpr uint32_t kContainerClear = 0x00FFFFFFu, kContainerWhite = 0xFFFFFFFFu;
constexpr uint32_t kContainerPlainColour = 0xFFB0B8C0u;

struct ContainerStageFinds {
    std::string prefix, label;
    std::unique_ptr<StageDataFinds> finds;
};

StageDataFinds& ContainerFinds(int32_t stage) {
    static std::map<int32_t, ContainerStageFinds> byStage;
    ContainerStageFinds& s = byStage[stage];
    if (!s.finds) {
        char prefix[40], label[48];
        std::snprintf(prefix, sizeof prefix, "korvaleStg%02dContainer", int(stage));
        std::snprintf(label, sizeof label, "stage %d's sliding container", int(stage));
        s.prefix = prefix;
        s.label = label;
        s.finds = std::make_unique<StageDataFinds>(s.prefix.c_str(), s.label.c_str(), kContainerItemNames,
                                                   int32_t(SlidingContainerItem::Count), SlidingContainerOverride);
    }
    return *s.finds;
}

// The container's place on its run: L + G / 2 - s.
float ContainerOffset(const ObjectWork* o, float s) { return o->scale.x + o->scale.y * 0.5f - s; }

// Fog off around the container: the enable byte cleared and, unless fog is
// locked off, fog mode 0 with the stored range and colour; put back after.
struct ContainerFogOff {
    uint8_t saved = vxFogSettings.enable;
    ContainerFogOff() {
        vxFogSettings.enable = 0;
        if (vxFogSettings.lock == 0) vxSetFog(0, vxFogSettings.start, vxFogSettings.end, vxFogSettings.color);
    }
    ~ContainerFogOff() {
        vxFogSettings.enable = saved;
        if (vxFogSettings.lock == 0) vxApplyFog();
    }
    ContainerFogOff(const ContainerFogOff&) = delete;
    ContainerFogOff& operator=(const ContainerFogOff&) = delete;
};

void DrawContainerModel(SlidingContainerItem item, uint32_t colour, bool tinted) {
    VxMeshModel* model = ContainerFinds(CurrentStage).Mesh(int32_t(item));
    if (model == nullptr) {
        StageDataSayOnce("the sliding container's model is missing: a plain box is drawn\n");
        const uint32_t alpha = tinted ? (colour & 0xFF000000u) : 0xFF000000u;
        vxDrawPlainBox3D(85.0f, 50.0f, 50.0f, alpha | (kContainerPlainColour & 0x00FFFFFFu));
        return;
    }
    if (tinted) epDrawModelTinted(model, colour);
    else epDrawModel(model);
}

}  // namespace

const char* SlidingContainerItemName(int32_t stage, SlidingContainerItem item) {
    return ContainerFinds(stage).Name(int32_t(item));
}

SlidingContainerRun* SlidingContainerRunOf(const Task* task) {
    return task != nullptr ? reinterpret_cast<SlidingContainerRun*>(task->velocityWork) : nullptr;
}

float SlidingContainerVisibility(const Task* task) { return task != nullptr ? FloatOfWord(task->spare[1]) : 0.0f; }

float SlidingContainerVisibilityAt(float s, float l, float g) {
    if (s < l) return s / l;
    if (s <= l + g) return 1.0f;
    return 1.0f - (s - (l + g)) / l;
}

void LoadObjectSlidingContainer(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if (CheckRangeOutDefault(task) != 0) return;
    // The run record: tried again next frame when it cannot be had.
    auto* run =
        static_cast<SlidingContainerRun*>(CallocTagged(1, sizeof(SlidingContainerRun), kContainerSource, __LINE__));
    if (run == nullptr) return;
    FreeTaskVelocityWork(task);
    task->velocityWork = reinterpret_cast<PlayerVelocityWork*>(run);
    task->display = &SlidingContainerDisplay;
    task->exec = &SlidingContainerExec;
    task->destructor = &SlidingContainerDestroy;
    ObjectWork* o = task->objectWork;
    Task* child = CreateChildCollisionObject(task, &kSlidingContainerShape, 1, 0);
    if (child != nullptr && child->objectWork != nullptr) child->objectWork->ang = {0, o->ang.y, 0};
    if (task->child != nullptr && task->child->objectWork != nullptr) task->child->objectWork->pos = o->pos;
}

void SlidingContainerExec(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if (CheckRangeOutDefault(task) != 0) return;
    SlidingContainerRun* run = SlidingContainerRunOf(task);
    if (run == nullptr) return;
    const ObjectWork* o = task->objectWork;
    const float l = o->scale.x, g = o->scale.y;
    const float end = 2.0f * l + g;
    run->travel += o->scale.z;
    if (run->travel < 0.0f) run->travel = end;
    else if (run->travel > end) run->travel = 0.0f;
    task->spare[1] = WordOfFloat(SlidingContainerVisibilityAt(run->travel, l, g));
    if (task->child != nullptr && task->child->objectWork != nullptr) {
        VxMatrix m;
        vxIdentityMatrix(&m);
        vxTranslate(&m, o->pos.x, o->pos.y, o->pos.z);
        vxRotateY(&m, o->ang.y);
        const VxVector local = {ContainerOffset(o, run->travel), 0.0f, 0.0f};
        vxTransformPoint(&m, &task->child->objectWork->pos, &local);
    }
}

void SlidingContainerDisplay(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    const SlidingContainerRun* run = SlidingContainerRunOf(task);
    if (run == nullptr) return;
    const ObjectWork* o = task->objectWork;
    const float c = SlidingContainerVisibility(task);
    ContainerFogOff fog;
    if (auto* list = ContainerFinds(CurrentStage).Texlist(int32_t(SlidingContainerItem::Texlist), 0))
        vxSetTexlist(list);
    if (vxPushMatrix() == 0) return;
    VxMatrix* m = vxCurrentMatrix();
    vxTranslate(m, o->pos.x, o->pos.y, o->pos.z);
    if (o->ang.y != 0) vxRotateY(m, o->ang.y);
    vxTranslate(m, ContainerOffset(o, run->travel), 0.0f, 0.0f);
    const int32_t spin = int32_t((StageFrameCounter * kContainerSpinPerFrame) & 0xFFFFu);
    if (spin != 0) vxRotateX(m, spin);
    if (c > kContainerWhole) DrawContainerModel(SlidingContainerItem::Opaque, kContainerWhite, false);
    else DrawContainerModel(SlidingContainerItem::Faded, LerpColor(kContainerClear, kContainerWhite, c), true);
    vxPopMatrix();
}

void SlidingContainerDestroy(Task* task) {
    if (task == nullptr || task->velocityWork == nullptr) return;
    FreeTagged(task->velocityWork, kContainerSource, __LINE__);
    task->velocityWork = nullptr;
}
