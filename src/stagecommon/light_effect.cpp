// LIGHTEFF: see light_effect.h.
#include "src/stagecommon/light_effect.h"

#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include "platform/crt.h"
#include "port/vx_immediate.h"
#include "port/vx_math.h"
#include "port/vx_screen2d.h"
#include "port/vx_texlist.h"
#include "port/vx_view.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/world_freeze.h"
#include "src/object/set.h"
#include "src/stagecommon/stage_data_finds.h"

VxTexlist* LightEffTexlistOverride = nullptr;

namespace {

constexpr const char* kLightEffItemNames[] = {"Texlist"};

// The finds of one stage's flare data: prefix and label built from its number.
struct LightEffStageFinds {
    std::string prefix, label;
    std::unique_ptr<StageDataFinds> finds;
};

StageDataFinds& LightEffFinds(int32_t stage) {
    static std::map<int32_t, LightEffStageFinds> byStage;
    LightEffStageFinds& s = byStage[stage];
    if (!s.finds) {
        char prefix[40], label[48];
        std::snprintf(prefix, sizeof prefix, "korvaleStg%02dLightEff", int(stage));
        std::snprintf(label, sizeof label, "stage %d's light flare", int(stage));
        s.prefix = prefix;
        s.label = label;
        s.finds = std::make_unique<StageDataFinds>(s.prefix.c_str(), s.label.c_str(), kLightEffItemNames, 1, nullptr);
    }
    return *s.finds;
}

VxTexlist* LightEffTexlist() {
    if (LightEffTexlistOverride != nullptr)
        return LightEffTexlistOverride->count >= uint32_t(kLightEffTextures) ? LightEffTexlistOverride : nullptr;
    return LightEffFinds(CurrentStage).Texlist(0, uint32_t(kLightEffTextures));
}

float LightEffRandom() { return float(crt::rand()) / 32768.0f; }

// Byte 3 of the ObjectWork: the V mirror.
uint8_t& MirrorVOf(ObjectWork* o) { return o->character; }

}  // namespace

const char* LightEffTexlistName(int32_t stage) { return LightEffFinds(stage).Name(0); }

void LoadLightEff(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    task->exec = &LightEffExec;
    task->sortedDisplay = &LightEffDisplay;
    task->destructor = &EmptyFunction;
    task->objectWork->nextAction = 0;
}

void LightEffExec(Task* task) {
    if (task == nullptr || task->objectWork == nullptr || CheckRangeOutDefault(task) != 0) return;
    if ((StageFrameCounter & 1u) == 0) return;
    ObjectWork* o = task->objectWork;
    o->nextAction = uint8_t(crt::FloatToInt(LightEffRandom() * 100.0f) % kLightEffTextures);
    o->action = LightEffRandom() < 0.5f ? 1 : 0;
    MirrorVOf(o) = LightEffRandom() < 0.5f ? 1 : 0;
}

void LightEffDisplay(Task* task) {
    ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (o == nullptr) return;
    VxTexlist* list = LightEffTexlist();
    if (list == nullptr && LightEffTexlistOverride == nullptr)
        StageDataSayOnce("the light flare's texture list is missing: a plain quad is drawn\n");
    const float w = o->scale.x, h = o->scale.y;
    const float u0 = o->action != 0 ? 1.0f : 0.0f, u1 = 1.0f - u0;
    const float v0 = MirrorVOf(o) != 0 ? 1.0f : 0.0f, v1 = 1.0f - v0;
    if (vxPushMatrix() == 0) return;
    VxMatrix* m = vxCurrentMatrix();
    vxTranslateTop(&o->pos);
    vxRotateZ(m, o->ang.z);
    vxRotateY(m, o->ang.y);
    vxRotateX(m, o->ang.x);
    const uint8_t fog = vxFogSettings.enable;
    if (vxFogSettings.lock == 0) {
        vxFogSettings.enable = 0;
        vxApplyFog();
    }
    if (vxRenderState != nullptr) vxRenderState->materialB = (vxRenderState->materialB & 0x03FFFFFFu) | kLightEffBlend;
    if (list != nullptr) {
        vxSetTexlist(list);
        vxSetTextureNum(o->nextAction < kLightEffTextures ? o->nextAction : 0);
        vxBeginPolygon3D(1);
        vxSetTexturedVertexFormat();
        const VxTexturedVertex3D quad[4] = {{-w, h, 0.0f, u0, v0, 0xFFFFFFFFu},
                                            {-w, -h, 0.0f, u0, v1, 0xFFFFFFFFu},
                                            {w, h, 0.0f, u1, v0, 0xFFFFFFFFu},
                                            {w, -h, 0.0f, u1, v1, 0xFFFFFFFFu}};
        vxDrawTexturedStrip3D(quad, 4);
    } else {
        vxBeginPolygon3D(1);
        const VxColoredVertex3D quad[4] = {{-w, h, 0.0f, 0xFFFFFFFFu},
                                           {-w, -h, 0.0f, 0xFFFFFFFFu},
                                           {w, h, 0.0f, 0xFFFFFFFFu},
                                           {w, -h, 0.0f, 0xFFFFFFFFu}};
        vxDrawColoredStrip3D(quad, 4);
    }
    if (vxRenderState != nullptr)
        vxRenderState->materialB = (vxRenderState->materialB & 0x03FFFFFFu) | kLightEffBlendAfter;
    vxApplyRenderStateBlend(1);
    if (vxFogSettings.lock == 0) {
        vxFogSettings.enable = fog;
        vxApplyFog();
    }
    vxPopMatrix();
}
