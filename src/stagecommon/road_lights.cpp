#include "src/stagecommon/road_lights.h"

#include <cmath>
#include <cstring>

#include "platform/crt.h"
#include "port/vx_angle.h"
#include "port/vx_math.h"
#include "port/vx_object.h"
#include "port/vx_texlist.h"
#include "src/kernel/memory.h"
#include "src/kernel/particlecore.h"
#include "src/player/player.h"
#include "src/object/set.h"
#include "src/sound/sound.h"
#include "src/kernel/stage_data.h"
#include "src/stagecommon/stage_helpers.h"
#include "src/kernel/vx_sortqueue.h"

// The play-hold flag is the in-game sequence's (src/kernel/sequence.cpp), raised
// and dropped with the mini event; the freeze flag is the world's freeze byte.

const TrailStyle kLightTrailStyle = {0xB, 2.0f, 2.0f, 0x50FFFFA0u, 0x02A0FFA0u};

namespace {

constexpr const char* kRoadLightsSource = "road_lights";
constexpr int32_t kLightTrailPoints = 9;
constexpr uint32_t kStage14 = 14;
constexpr uint32_t kStage17 = 17;

// task->spare[0]: the stage (14 or 17) or the wind's effect.
uint32_t StageOf(const Task* task) { return task->spare[0]; }

uint32_t Channel(float v) {
    const float c = 255.0f * v;
    if (!(c > 0.0f)) return 0;
    if (c >= 255.0f) return 255;
    return static_cast<uint32_t>(crt::FloatToInt(c));
}

void LoadRLight(Task* task, uint32_t stage) {
    if (task->objectWork == nullptr || CheckRangeOutDefault(task) != 0) return;
    task->spare[0] = stage;
    task->exec = &RLightExec;
    task->display = &RLightDisplay;
    task->destructor = &EmptyFunction;
}

void LoadGLight(Task* task, uint32_t stage, TaskCallback exec) {
    if (task->objectWork == nullptr || CheckRangeOutDefault(task) != 0) return;
    auto* pair = static_cast<LightTrailPair*>(AllocTagged(sizeof(LightTrailPair), kRoadLightsSource, __LINE__));
    if (pair == nullptr) return;
    pair->trails[0] = AllocTrail(&kLightTrailStyle, kLightTrailPoints);
    pair->trails[1] = AllocTrail(&kLightTrailStyle, kLightTrailPoints);
    task->velocityWork = reinterpret_cast<PlayerVelocityWork*>(pair);
    task->spare[0] = stage;
    task->exec = exec;
    task->sortedDisplay = &GLightDisplay;
    task->destructor = &GLightDestroy;
    if (exec == &GLight2Exec) GLight2Exec(task);
}

void LoadToppu(Task* task, uint32_t stage) {
    if (task->objectWork == nullptr || CheckRangeOutDefault(task) != 0) return;
    task->spare[0] = stage;
    task->display = &EmptyFunction;
    task->destructor = &EmptyFunction;
    task->exec = &SeToppuExec;
}

}  // namespace

uint32_t SharedToppuOwner() { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&ObjectSeToppu14)); }

void ObjectRLight14(Task* task) { LoadRLight(task, kStage14); }
void ObjectRLight17(Task* task) { LoadRLight(task, kStage17); }
void ObjectGLight14(Task* task) { LoadGLight(task, kStage14, CheckRangeOutExec); }
void ObjectGLight17(Task* task) { LoadGLight(task, kStage17, CheckRangeOutExec); }
void ObjectGLight2(Task* task) { LoadGLight(task, kStage17, &GLight2Exec); }
void ObjectSeToppu14(Task* task) { LoadToppu(task, kStage14); }
void ObjectSeToppu17(Task* task) { LoadToppu(task, kStage17); }
void ObjectSeKaze17(Task* task) { LoadWindEmitter(task, 15); }

void LoadWindEmitter(Task* task, int32_t effect) {
    if (task->objectWork == nullptr || CheckRangeOutDefault(task) != 0) return;
    task->spare[0] = static_cast<uint32_t>(effect);
    task->display = &EmptyFunction;
    task->destructor = &EmptyFunction;
    task->exec = &SeKazeExec;
}

uint32_t RoadLampGlowColour(uint16_t phase) {
    return LerpColor(0xFFFFFFFFu, 0x50FFFFFFu, (vxSin(phase) + 1.0f) * 0.5f);
}

void RLightExec(Task* task) {
    ObjectWork* o = task->objectWork;
    if (o == nullptr || CheckRangeOutDefault(task) != 0) return;
    if (StageOf(task) == kStage14 && ObjectFreezeFlag != 0) return;
    o->spare = static_cast<uint16_t>(o->spare + 384);
}

void RLightDisplay(Task* task) {
    const ObjectWork* o = task->objectWork;
    if (o == nullptr) return;
    float depth = 0.0f;
    if (GetViewDepth(&o->pos, 25.0f, &depth) == 0) return;
    if (vxPushMatrix() == 0) return;
    VxMatrix* m = vxCurrentMatrix();
    vxTranslate(m, o->pos.x, o->pos.y, o->pos.z);
    vxRotateY(m, o->ang.y);
    vxRotateZ(m, o->ang.z);
    VxObject* lamp = FindStageModelNode(RoadLightDataName(RoadLightData::LampModel));
    auto* lamps = static_cast<VxTexlist*>(FindStageData(RoadLightDataName(RoadLightData::LampTexlist)));
    if (lamp != nullptr) {
        if (lamps != nullptr) vxSetTexlist(lamps);
        epDrawObject(lamp);
    }
    if (auto* glow = static_cast<VxTexlist*>(FindStageData(RoadLightDataName(RoadLightData::GlowTexlist)))) {
        vxSetTexlist(glow);
        const VxVector at = {0.0f, 11.5f, 0.0f};
        const int32_t rotation = crt::FloatToInt(std::fabs(depth) * 0.001f * 3.0f * kDegreesToAngleF);
        DrawTexlistBillboard(0, &at, rotation, 6.0f, 6.0f, RoadLampGlowColour(o->spare), 0, 0.0f);
    }
    vxPopMatrix();
}

uint32_t GLight2Colour(float red, float green, float blue, uint32_t alpha) {
    return (alpha << 24) | (Channel(red) << 16) | (Channel(green) << 8) | Channel(blue);
}

void GLight2Exec(Task* task) {
    ObjectWork* o = task->objectWork;
    if (o == nullptr || CheckRangeOutDefault(task) != 0) return;
    o->ang.x = static_cast<int32_t>(GLight2Colour(o->scale.x, o->scale.y, o->scale.z, 0xFF));
    o->ang.y = static_cast<int32_t>(GLight2Colour(o->scale.x, o->scale.y, o->scale.z, 0x50));
}

TrailStyle GLight2TrailStyle(const Task* task) {
    TrailStyle style = kLightTrailStyle;
    if (task == nullptr || task->objectWork == nullptr) return style;
    const uint32_t colour = static_cast<uint32_t>(task->objectWork->ang.y) & 0x00FFFFFFu;
    style.headColour = 0x50000000u | colour;
    style.tailColour = colour;
    return style;
}

void GLightDisplay(Task* task) {
    const ObjectWork* o = task->objectWork;
    auto* pair = reinterpret_cast<LightTrailPair*>(task->velocityWork);
    if (o == nullptr || pair == nullptr) return;
    float depth = 0.0f;
    if (GetViewDepth(&o->pos, 100.0f, &depth) == 0) return;
    const bool coloured = task->exec == &GLight2Exec;
    const uint32_t colour = coloured ? static_cast<uint32_t>(o->ang.x) : 0xFFFFFFFFu;
    if (auto* light = static_cast<VxTexlist*>(FindStageData(RoadLightDataName(RoadLightData::LightTexlist)))) {
        vxSetTexlist(light);
        DrawTexlistBillboard(0, &o->pos, 0, 15.0f, 15.0f, colour, 0, 10.0f);
    }
    const int32_t view = CurrentViewportIndex == 1 ? 1 : 0;
    Trail* trail = pair->trails[view];
    if (trail == nullptr) return;
    const TrailStyle style = coloured ? GLight2TrailStyle(task) : kLightTrailStyle;
    if (StageOf(task) == kStage17) {
        if (PlayHoldFlag != 0) return;
        DrawTrail(depth >= 350.0f ? nullptr : &style, trail, &o->pos);
    } else {
        DrawTrail(&style, trail, &o->pos);
    }
}

void GLightDestroy(Task* task) {
    auto* pair = reinterpret_cast<LightTrailPair*>(task->velocityWork);
    if (pair == nullptr) return;
    for (Trail*& trail : pair->trails) {
        if (trail != nullptr) FreeTrail(&kLightTrailStyle, trail);
        trail = nullptr;
    }
    FreeTagged(pair, kRoadLightsSource, __LINE__);
    task->velocityWork = nullptr;
}

void SeToppuExec(Task* task) {
    ObjectWork* o = task->objectWork;
    if (o == nullptr || CheckRangeOutDefault(task) != 0) return;
    if (StageOf(task) == kStage14) {
        if (ObjectFreezeFlag != 0) return;
        PlaySoundEffectTimedAt(SharedToppuOwner(), &o->pos, 8, 1, 0, 120);
    } else {
        PlaySoundEffectTimedAt(SoundOwnerKey(task), &o->pos, 16, 1, 0, 120);
    }
}

void SeKazeExec(Task* task) {
    ObjectWork* o = task->objectWork;
    if (o == nullptr || CheckRangeOutDefault(task) != 0) return;
    const ObjectWork* player = PlayerObjectWorks[0];
    if (player == nullptr) return;
    if (!(crt::Rand01() < 0.03f)) return;
    // Player 0 in the emitter's frame: moved by minus its position, turned by minus its angle Y.
    float lx = 0.0f, lz = 0.0f;
    RotateOffsetY(static_cast<int16_t>(-o->ang.y), player->pos.x - o->pos.x, player->pos.z - o->pos.z, &lx, &lz);
    const float ly = player->pos.y - o->pos.y;
    if (!(std::fabs(lx) < o->scale.x && std::fabs(lz) < o->scale.z && std::fabs(ly) < o->scale.y)) return;
    const float dx = (crt::Rand01() - 0.5f) * 530.0f;
    const float dy = (crt::Rand01() - 0.5f) * 530.0f;
    const float dz = (crt::Rand01() - 0.5f) * 530.0f;
    const VxVector at = {player->pos.x + dx, player->pos.y + dy, player->pos.z + dz};
    PlaySoundEffectAt(&at, static_cast<int32_t>(StageOf(task)), 0, 0, 0);
}
