#include "src/stg08/zones.h"

#include <cmath>
#include <cstdio>

#include "platform/win_debug.h"
#include "port/vx_math.h"
#include "port/vx_mesh.h"
#include "port/vx_texlist.h"
#include "port/vx_view.h"
#include "src/kernel/particlecore.h"
#include "src/kernel/vx_sortqueue.h"
#include "src/object/comobj.h"
#include "src/object/o_carry.h"
#include "src/object/o_trail.h"
#include "src/object/set.h"
#include "src/player/player.h"
#include "src/player/player_service.h"
#include "src/sound/sound.h"
#include "src/stagecommon/scenery_data.h"
#include "src/stagecommon/stage_helpers.h"
#include "src/stg08/stg08.h"
#include "src/stg08/stg08_data.h"

Task* ManDrawTask = nullptr;

namespace {

LampQueueEntry gLamps[kLampQueueCapacity] = {};
int32_t gLampCount = 0;

// Half size of the plain box a light or fan without its model stands as.
constexpr float kPlainHalf = 4.0f;

// The loaders' range test: the placement's unload range, or 168,100.
bool OutOfRange(Task* task) { return task == nullptr || task->objectWork == nullptr || CheckRangeOutDefault(task); }

// The sound layer compares owner keys, never follows them.
uint32_t OwnerKey(const void* p) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p)); }

// Fog off for a draw; the setting as it stood is given back by RestoreFog.
uint8_t FogOff() {
    const uint8_t was = vxFogSettings.enable;
    vxFogSettings.enable = 0;
    vxApplyFog();
    return was;
}
void RestoreFog(uint8_t was) {
    vxFogSettings.enable = was;
    vxApplyFog();
}

// A point taken into an object's frame: minus its position, turned by minus
// its Y angle.
VxVector IntoFrame(const ObjectWork* o, const VxVector& p) {
    VxVector local{0.0f, p.y - o->pos.y, 0.0f};
    RotateOffsetY(static_cast<int16_t>(-o->ang.y), p.x - o->pos.x, p.z - o->pos.z, &local.x, &local.z);
    return local;
}

bool InsideBox(const VxVector& local, const VxVector& half) {
    return std::fabs(local.x) < half.x && std::fabs(local.y) < half.y && std::fabs(local.z) < half.z;
}

}  // namespace

// ---- Lights

int32_t LampQueueCount() { return gLampCount; }
const LampQueueEntry* LampQueueEntries() { return gLamps; }

uint32_t LampGlowColour(uint16_t phase) {
    return LerpColor(0x00FFFFFFu, 0xFFFFFFFFu, std::fabs(vxSin(static_cast<int32_t>(phase))));
}

void LightLoad(Task* task) {
    if (OutOfRange(task)) return;
    task->display = &LightQueue;
    task->exec = &LightExec;
    task->destructor = &EmptyFunction;
}

void LightExec(Task* task) {
    if (OutOfRange(task)) return;
    ObjectWork* o = task->objectWork;
    o->spare = static_cast<uint16_t>(o->spare + kLightPulseStep);
}

void LightQueue(Task* task) {
    const ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (o == nullptr) return;
    float depth = 0.0f;
    if (GetViewDepth(&o->pos, kLampBehindEye, &depth) == 0) return;
    if (ManDrawTask == nullptr) {
        Task* drawer = CreateTask(4, &EmptyFunction, "ManDraw");
        if (drawer == nullptr) return;
        drawer->display = &ManDrawDisplay;
        drawer->destructor = &ManDrawDestructor;
        ManDrawTask = drawer;
    }
    if (gLampCount >= kLampQueueCapacity) return;
    gLamps[gLampCount++] = {o->pos, o->ang.y, o->spare};
}

void ManDrawDisplay(Task*) {
    if (gLampCount > 0) {
        VxMeshModel* lamp = Stg08Mesh(Stg08Data::LightLamp);
        VxMeshModel* glow = Stg08Mesh(Stg08Data::LightGlow);
        if (VxTexlist* list = Stg08Texlist(Stg08Data::LightTexlist, 2)) vxSetTexlist(list);
        const uint8_t fog = FogOff();
        for (int32_t i = 0; i < gLampCount; ++i) {
            const LampQueueEntry& e = gLamps[i];
            if (vxPushMatrix() == 0) break;
            VxMatrix* m = vxCurrentMatrix();
            vxTranslate(m, e.position.x, e.position.y, e.position.z);
            vxRotateY(m, e.angleY);
            if (lamp != nullptr) epDrawModel(lamp);
            else DrawSceneryPlainBox(kPlainHalf);
            if (glow != nullptr) epDrawModelTinted(glow, LampGlowColour(e.phase));
            vxPopMatrix();
        }
        RestoreFog(fog);
    }
    // Each viewport queues and draws its own lights.
    gLampCount = 0;
}

void ManDrawDestructor(Task* task) {
    if (ManDrawTask == task) ManDrawTask = nullptr;
    gLampCount = 0;
}

// ---- Fan

void FunLoad(Task* task) {
    if (OutOfRange(task)) return;
    task->display = &FunDisplay;
    task->exec = &FunExec;
    task->destructor = &EmptyFunction;
}

void FunExec(Task* task) {
    if (OutOfRange(task)) return;
    ObjectWork* o = task->objectWork;
    o->spare = static_cast<uint16_t>(o->spare + kFanSpinStep);
    // Renewed every frame, the whir lasts while the fan is in range.
    PlaySoundEffectTimedAt(OwnerKey(o), &o->pos, kFanEffect, 1, 0, kFanEffectFrames);
}

void FunDisplay(Task* task) {
    const ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (o == nullptr) return;
    VxMeshModel* fan = Stg08Mesh(Stg08Data::FanModel);
    if (VxTexlist* list = Stg08Texlist(Stg08Data::FanTexlist)) vxSetTexlist(list);
    if (vxPushMatrix() == 0) return;
    VxMatrix* m = vxCurrentMatrix();
    vxTranslate(m, o->pos.x, o->pos.y, o->pos.z);
    vxRotateY(m, int32_t(o->spare) + o->ang.y);
    if (fan != nullptr) epDrawModel(fan);
    else DrawSceneryPlainBox(kPlainHalf);
    vxPopMatrix();
}

// ---- Floor panel

int32_t PanelColourOf(int32_t angleX) { return (((angleX >> 4) & 0xF) % 3 + (angleX & 0xF) % 3) % 3; }

void PanelAreaLoad(Task* task) {
    if (OutOfRange(task)) return;
    task->display = &PanelAreaDisplay;
    task->exec = &PanelAreaExec;
    task->destructor = &EmptyFunction;
    task->objectWork->action = 0;
}

void PanelAreaExec(Task* task) { OutOfRange(task); }

void PanelAreaDisplay(Task* task) {
    const ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (o == nullptr) return;
    static constexpr Stg08Data kLists[3] = {Stg08Data::PanelTexlist0, Stg08Data::PanelTexlist1,
                                            Stg08Data::PanelTexlist2};
    VxMeshModel* panel = Stg08Mesh(Stg08Data::PanelModel);
    if (vxPushMatrix() == 0) return;
    VxMatrix* m = vxCurrentMatrix();
    vxTranslate(m, o->pos.x, o->pos.y, o->pos.z);
    vxRotateY(m, o->ang.y);
    VxDrawFlags |= kComObjMaterialFlags;
    if (VxTexlist* list = Stg08Texlist(kLists[PanelColourOf(o->ang.x)])) vxSetTexlist(list);
    if (panel != nullptr) epDrawModel(panel);
    else DrawSceneryPlainBox(kPlainHalf);
    VxDrawFlags &= ~kComObjMaterialFlags;
    vxPopMatrix();
}

// ---- Updrafts

namespace {

void LoadWind(Task* task, uint8_t kind) {
    if (OutOfRange(task)) return;
    ObjectWork* o = task->objectWork;
    task->exec = &WindExec;
    task->display = &EmptyFunction;
    task->destructor = &EmptyFunction;
    o->nextAction = kind;
    o->spare = 0;
    o->character = 0;
}

void SetWindTimer(ObjectWork* wind, int32_t player, int32_t timer) {
    if (player == 0) wind->spare = static_cast<uint16_t>(timer);
    else wind->character = static_cast<uint8_t>(timer);
}

}  // namespace

void WindLoad(Task* task) { LoadWind(task, 0); }
void Wind2Load(Task* task) { LoadWind(task, 1); }

int32_t WindTimerOf(const ObjectWork* wind, int32_t player) {
    if (wind == nullptr) return 0;
    return player == 0 ? wind->spare : wind->character;
}

int32_t WindZoneTest(const ObjectWork* wind, const VxVector* point) {
    if (wind == nullptr || point == nullptr) return 0;
    const VxVector local = IntoFrame(wind, *point);
    if (wind->nextAction == 0)
        return std::fabs(local.x) < kWindHalfX && std::fabs(local.z) < kWindHalfZ && local.y < kWindTop ? 1 : 0;
    return InsideBox(local, wind->scale) ? 1 : 0;
}

void WindExec(Task* task) {
    if (OutOfRange(task)) return;
    ObjectWork* o = task->objectWork;
    for (int32_t p = 0; p < 2; ++p) {
        const ObjectWork* player = PlayerObjectWorks[p];
        if (player == nullptr) continue;
        int32_t timer = WindTimerOf(o, p);
        PlayerVelocityWork* v = PlayerVelocityWorks[p];
        const float rise = v != nullptr ? PlayerVelocityOf(v)->velocity.y : 0.0f;
        if (WindZoneTest(o, &player->pos) != 0 && rise <= kWindMostRise) {
            if (timer == 0) {
                Vibrate(p, kWindBuzzValue, kWindBuzzFrames, kWindBuzzStrength);
                char line[48];
                std::snprintf(line, sizeof line, "stg08: updraft lifts player %d\n", int(p));
                win::OutputDebugString(line);
            }
            timer = kWindFrames;
        }
        if (timer != 0) {
            PushPlayerToAction8(p, 0.0f, kWindPush, 0.0f);
            --timer;
        }
        SetWindTimer(o, p, timer);
    }
}

// ---- Fog zones

void FogSwitchLoad(Task* task) {
    if (OutOfRange(task)) return;
    task->exec = &FogSwitchExec;
    task->destructor = &FogSwitchDestructor;
    task->display = &EmptyFunction;
}

int32_t FogZoneTest(const ObjectWork* zone) {
    const ObjectWork* player = PlayerObjectWorks[0];
    if (zone == nullptr || player == nullptr) return 0;
    return InsideBox(IntoFrame(zone, player->pos), zone->scale) ? 1 : 0;
}

namespace {
void SetFogBit(bool on) {
    if (Stg08BgTask == nullptr || Stg08BgTask->objectWork == nullptr) return;
    uint8_t& next = Stg08BgTask->objectWork->nextAction;
    next = static_cast<uint8_t>(on ? (next | 1u) : (next & ~1u));
}
}  // namespace

void FogSwitchExec(Task* task) {
    if (OutOfRange(task)) return;
    SetFogBit(FogZoneTest(task->objectWork) != 0);
}

void FogSwitchDestructor(Task*) { SetFogBit(false); }

// ---- Pickable object

void PicLoad(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    SetupPickableObject(task, Stg08Texlist(Stg08Data::PickTexlist), Stg08Mesh(Stg08Data::PickModel), kPickValue,
                        kPickFlags);
}
