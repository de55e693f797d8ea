// DITCH: see ditch.h.
#include "src/stagecommon/ditch.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include "port/vx_immediate.h"
#include "port/vx_math.h"
#include "port/vx_mesh.h"
#include "port/vx_object.h"
#include "port/vx_texlist.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/particlecore.h"
#include "src/kernel/vx_sortqueue.h"
#include "src/object/plain_box.h"
#include "src/object/set.h"
#include "src/stagecommon/stage_data_finds.h"

VxObject* DitchModelOverride[2] = {};

namespace {

constexpr const char* kDitchItemNames[] = {"Base", "Bar", "Texlist"};
constexpr int32_t kDitchBase = 0, kDitchBar = 1, kDitchTexlist = 2;
constexpr uint16_t kDitchBarARises = 0x1, kDitchBarBRises = 0x2;
constexpr uint32_t kDitchBlack = 0xFF000000u, kDitchWhite = 0xFFFFFFFFu;
constexpr uint32_t kDitchPlainColour = 0xFF606868u;

// The finds of one stage's ditch data: prefix and label built from its number.
struct DitchStageFinds {
    std::string prefix, label;
    std::unique_ptr<StageDataFinds> finds;
};

StageDataFinds& DitchFinds(int32_t stage) {
    static std::map<int32_t, DitchStageFinds> byStage;
    DitchStageFinds& s = byStage[stage];
    if (!s.finds) {
        char prefix[40], label[48];
        std::snprintf(prefix, sizeof prefix, "korvaleStg%02dDitch", int(stage));
        std::snprintf(label, sizeof label, "stage %d's ditch", int(stage));
        s.prefix = prefix;
        s.label = label;
        s.finds = std::make_unique<StageDataFinds>(s.prefix.c_str(), s.label.c_str(), kDitchItemNames, 3, nullptr);
    }
    return *s.finds;
}

const VxObject* DitchNode(int32_t item) {
    if (DitchModelOverride[item] != nullptr) return DitchModelOverride[item];
    return DitchFinds(CurrentStage).MeshNode(item);
}

// One bar's step: a rising bar jumps back to -9.4 above 0.1 and sinks from
// then on; a sinking one jumps to -37.6 below -50 and rises from then on.
void StepBar(float& offset, uint16_t& flags, uint16_t risingBit) {
    if ((flags & risingBit) != 0) {
        offset += kDitchStep;
        if (offset > kDitchTop) {
            offset = kDitchRiseRestart;
            flags = uint16_t(flags & ~risingBit);
        }
    } else {
        offset -= kDitchStep;
        if (offset < kDitchBottom) {
            offset = kDitchSinkRestart;
            flags = uint16_t(flags | risingBit);
        }
    }
}

// The node's model at the current matrix, tinted when asked, or a plain box
// of these half sizes (said once).
void DrawDitchPart(int32_t item, const VxObject* node, float hx, float hy, float hz, bool tinted, uint32_t tint) {
    if (node != nullptr && node->model != nullptr) {
        if (tinted) epDrawModelTinted(node->meshModel(), tint);
        else epDrawModel(node->meshModel());
        return;
    }
    DitchFinds(CurrentStage).SayMissing(item, " is missing: a plain box is drawn\n");
    DrawCarBox(hx, hy, hz, kDitchPlainColour, tinted ? tint : kDitchWhite);
}

}  // namespace

float DitchBarA(const Task* task) { return task != nullptr && task->objectWork ? task->objectWork->scale.x : 0.0f; }
float DitchBarB(const Task* task) { return task != nullptr && task->objectWork ? task->objectWork->scale.y : 0.0f; }

float DitchFlashOf(const Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return 0.0f;
    const float h = 1.0f - 2.0f * float(task->objectWork->spare) / 10.0f;
    return std::clamp(h, 0.0f, 1.0f);
}

const char* DitchModelName(int32_t stage, int32_t item) { return DitchFinds(stage).Name(item); }

void LoadDitch(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if (CheckRangeOutDefault(task) != 0) return;
    ObjectWork* o = task->objectWork;
    task->exec = &DitchExec;
    task->display = &DitchDisplay;
    task->destructor = &EmptyFunction;
    o->scale.x = 0.0f;
    o->scale.y = kDitchRiseRestart;
    o->flags = uint16_t(o->flags & ~(kDitchBarARises | kDitchBarBRises));
    o->spare = 0;
}

void DitchExec(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if (CheckRangeOutDefault(task) != 0) return;
    ObjectWork* o = task->objectWork;
    o->spare = uint16_t(o->spare + 1);
    if (o->spare < kDitchStepFrames) return;
    o->spare = 0;
    StepBar(o->scale.x, o->flags, kDitchBarARises);
    StepBar(o->scale.y, o->flags, kDitchBarBRises);
}

void DitchDisplay(Task* task) {
    const ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (o == nullptr || !vxPushMatrix()) return;
    if (VxTexlist* list = DitchFinds(CurrentStage).Texlist(kDitchTexlist, 1)) vxSetTexlist(list);
    VxMatrix* m = vxCurrentMatrix();
    vxTranslate(m, o->pos.x, o->pos.y, o->pos.z);
    vxRotateZ(m, o->ang.z);
    vxRotateY(m, o->ang.y);
    vxRotateX(m, o->ang.x);
    if (vxPushMatrix()) {
        vxTranslate(vxCurrentMatrix(), 0.0f, kDitchBaseY, 0.0f);
        DrawDitchPart(kDitchBase, DitchNode(kDitchBase), 20.0f, 1.0f, 60.0f, false, kDitchWhite);
        vxPopMatrix();
    }
    const VxObject* bar = DitchNode(kDitchBar);
    const VxVector at = bar != nullptr ? VxVector{bar->pos[0], bar->pos[1], bar->pos[2]} : VxVector{0.0f, 0.0f, 0.0f};
    const uint32_t flash = LerpColor(kDitchBlack, kDitchWhite, DitchFlashOf(task));
    const float offsets[2] = {o->scale.y, o->scale.x};
    for (int i = 0; i < 2; ++i) {
        if (!vxPushMatrix()) break;
        vxTranslate(vxCurrentMatrix(), at.x, at.y, at.z + offsets[i]);
        DrawDitchPart(kDitchBar, bar, 18.0f, 2.0f, 2.0f, i == 1, flash);
        vxPopMatrix();
    }
    vxPopMatrix();
}
