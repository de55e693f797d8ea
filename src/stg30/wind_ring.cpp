// The space stages' wind ring and tunnel sound: see wind_ring.h.
#include "src/stg30/wind_ring.h"

#include "port/vx_dlist.h"
#include "port/vx_mesh.h"
#include "port/vx_object.h"
#include "port/vx_texlist.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/vx_sortqueue.h"
#include "src/kernel/world_freeze.h"
#include "src/object/set.h"
#include "src/player/player.h"
#include "src/player/player_service.h"
#include "src/sound/sound.h"
#include "src/stagecommon/scenery_data.h"
#include "src/stg30/space_data.h"

namespace {

constexpr int32_t kWindRingStage40 = 40;
// The plain shape a ring without its models draws: a box of this half size.
constexpr float kWindRingPlainHalf = 40.0f;

StageItemFinds<SpaceData>& WindRingFinds() { return CurrentStage == kWindRingStage40 ? Stg40Finds() : Stg30Finds(); }

uint8_t& RearmCounter(ObjectWork* o) { return o->character; }

}  // namespace

int32_t TunnelSoundEffect() { return CurrentStage == kWindRingStage40 ? kTunnelSoundStage40 : kTunnelSoundStage30; }

WindRingModels WindRingModelsNow() {
    StageItemFinds<SpaceData>& finds = WindRingFinds();
    return {finds.MeshNode(SpaceData::WindRing), finds.MeshNode(SpaceData::WindSwirl),
            finds.Texlist(SpaceData::WindRingList)};
}

// ---- RINGKAZ ----

void LoadWindRing(Task* task) {
    if (task->objectWork == nullptr || CheckRangeOutDefault(task) != 0) return;
    task->exec = &WindRingExec;
    task->display = &WindRingDisplay;
    task->destructor = &EmptyFunction;
}

void WindRingExec(Task* task) {
    ObjectWork* o = task->objectWork;
    if (o == nullptr || CheckRangeOutDefault(task) != 0) return;
    if (FreezeByte == 0) o->spare = uint16_t(o->spare + kWindRingSpinStep);
    uint8_t& rearm = RearmCounter(o);
    if (IsPlayerNearPoint(&o->pos, kWindRingPassRadius) != 0 && FreezeByte == 0) {
        if (rearm == 0) PlaySoundEffect(kWindRingRushEffect, 0, 0, 0);
        rearm = kWindRingRearm;
    } else if (rearm > 0) {
        --rearm;
    }
    if (IsPlayerNearPoint(&o->pos, kWindRingHumRadius) != 0 && FreezeByte == 0) {
        PlaySoundEffectTimedAt(kWindRingHumOwner, &o->pos, kWindRingHumEffect, kWindRingHumPriority, kWindRingHumVolume,
                               kWindRingHumFrames);
        SetSoundEffectPosition(&o->pos, kWindRingHumOwner, kWindRingHumEffect);
    }
}

void WindRingDisplay(Task* task) {
    const ObjectWork* o = task->objectWork;
    if (o == nullptr) return;
    const WindRingModels models = WindRingModelsNow();
    if (models.list != nullptr) vxSetTexlist(models.list);
    if (vxPushMatrix() == 0) return;
    VxMatrix* m = vxCurrentMatrix();
    vxTranslate(m, o->pos.x, o->pos.y, o->pos.z);
    if (o->ang.z != 0) vxRotateZ(m, o->ang.z);
    if (o->ang.y != 0) vxRotateY(m, o->ang.y);
    if (o->ang.x != 0) vxRotateX(m, o->ang.x);
    if (o->spare != 0) vxRotateZ(m, int32_t(o->spare));
    VxMeshModel* ring = models.ring != nullptr ? models.ring->meshModel() : nullptr;
    if (ring != nullptr) epDrawModel(ring);
    else DrawSceneryPlainBox(kWindRingPlainHalf);
    if (VxMeshModel* swirl = models.swirl != nullptr ? models.swirl->meshModel() : nullptr) {
        const uint32_t f = StageFrameCounter;
        epDrawModelUVOffset(swirl, int16_t((6u * f) % 512u), int16_t((7u * f) % 512u));
    }
    vxPopMatrix();
}

// ---- SE_TUNNEL ----

void LoadTunnelSound(Task* task) {
    if (task->objectWork == nullptr || CheckRangeOutDefault(task) != 0) return;
    task->exec = &TunnelSoundExec;
    task->display = &EmptyFunction;
    task->destructor = &EmptyFunction;
}

void TunnelSoundExec(Task* task) {
    ObjectWork* o = task->objectWork;
    if (o == nullptr || CheckRangeOutDefault(task) != 0 || FreezeByte != 0) return;
    const int32_t k = IsPlayerNearPoint(&o->pos, kTunnelSoundRadius);
    if (k < 1 || k > 2) return;
    PlayerVelocityWork* w = PlayerVelocityWorks[k - 1];
    if (w == nullptr || !(PlayerVelocityOf(w)->velocity.y < 0.0f)) return;
    PlaySoundEffectTimed(TunnelSoundEffect(), kTunnelSoundOwner, kTunnelSoundPriority, 0, kTunnelSoundFrames);
}
