// The trigger volume and the light zone: see o_light.h.
#include "src/object/o_light.h"

#include <cmath>

#include "platform/crt.h"
#include "port/vx_math.h"
#include "src/kernel/memory.h"
#include "src/kernel/say_once.h"
#include "src/land/c_colli.h"
#include "src/object/set.h"
#include "src/object/stage_lights.h"
#include "src/player/player.h"

namespace {

constexpr const char* kLightSource = "..\\..\\src\\OBJECT\\o_light";

// The trigger volume's one shape: class 4, refusing classes 4-7.
constexpr uint8_t kTriggerClassMask = 0xF0;
constexpr uint32_t kTriggerShapeFlags = 0x382000;
constexpr uint8_t kTriggerBoxForm = 4;
constexpr int32_t kTriggerClass = 4;

// The angles a zone keeps: Z less its low byte.
void ClearZoneAngles(ObjectWork* o) {
    o->ang.x = 0;
    o->ang.y = 0;
    o->ang.z &= ~0xFF;
}

// The point p in the zone's frame: translated to its position and turned by
// the angles named, the inverse applied to p.
VxVector IntoZoneFrame(const ObjectWork* zone, const VxVector& p, bool withX) {
    VxMatrix m, inverse;
    vxIdentityMatrix(&m);
    vxTranslate(&m, zone->pos.x, zone->pos.y, zone->pos.z);
    vxRotateY(&m, zone->ang.y);
    if (withX) vxRotateX(&m, zone->ang.x);
    vxRotateZ(&m, zone->ang.z);
    vxInvertMatrixTo(&m, &inverse);
    VxVector out{};
    vxMatrixTransform(&inverse, &out, &p, 0);
    return out;
}

}  // namespace

// ---- Trigger volume

void TriggerVolume(Task* task) {
    ObjectWork* o = task->objectWork;
    if (o == nullptr || CheckRangeOutDefault(task) != 0) return;
    o->action = kTriggerWaiting;
    o->nextAction = static_cast<uint8_t>(o->ang.z & 1);
    o->character = static_cast<uint8_t>(o->ang.y & 1);
    o->spare = static_cast<uint16_t>(o->ang.x & 0xFFFF);
    const int32_t shapeAngle = o->ang.z & ~0xFF;
    ClearZoneAngles(o);
    CollisionShape shape{};
    shape.form = o->nextAction == 0 ? kTriggerBoxForm : static_cast<uint8_t>(kShapeSphere);
    shape.classMask = kTriggerClassMask;
    shape.strength = 0;
    shape.flags = kTriggerShapeFlags;
    shape.a = static_cast<float>(crt::FloatToInt(o->scale.x));
    shape.b = static_cast<float>(crt::FloatToInt(o->scale.y));
    shape.c = static_cast<float>(crt::FloatToInt(o->scale.z));
    if (o->nextAction == 0) shape.angleZ = shapeAngle;
    if (CollisionInit(task, &shape, 1, kTriggerClass) == 0) {
        task->exec = FreeTask;
        return;
    }
    CollisionCalcRadius(task);
    o->kind = kTriggerVolumeKind;
    task->exec = TriggerVolumeExec;
    task->display = EmptyFunction;
    task->destructor = EmptyFunction;
}

void TriggerVolumeExec(Task* task) {
    ObjectWork* o = task->objectWork;
    if (CheckRangeOutDefault(task) != 0) return;
    switch (o->action) {
        case kTriggerWaiting:
            if (CollisionNextPlayerHit(task) != nullptr) o->action = kTriggerInside;
            break;
        case kTriggerInside:
            if (CollisionNextPlayerHit(task) == nullptr) {
                o->action = kTriggerPassed;
                if (task->setEntry != nullptr) task->setEntry->savedByte = 1;
            }
            break;
        default: break;
    }
    CollisionRegister(task);
}

// ---- Light zone

LightZoneRecord* LightZoneRecordOf(Task* task) {
    return task != nullptr ? reinterpret_cast<LightZoneRecord*>(task->userWork) : nullptr;
}

void LightZone(Task* task) {
    ObjectWork* o = task->objectWork;
    if (o == nullptr || CheckRangeOutDefault(task) != 0) return;
    if (LightZoneRecordOf(task) == nullptr) {
        void* record = CallocTagged(1, sizeof(LightZoneRecord), kLightSource, 94);
        if (record == nullptr) return;  // tried again next frame
        task->userWork = static_cast<TaskUserWork*>(record);
    }
    const auto mode = static_cast<int8_t>(o->ang.y & 0xFF);
    o->nextAction = mode >= 0 && mode <= 2 ? static_cast<uint8_t>(mode) : 0;
    o->character = static_cast<uint8_t>(o->ang.x & 0xFF);
    o->spare = static_cast<uint16_t>(o->ang.z & 3);
    if (o->character >= kStageLightSlots) {
        static bool said = false;
        SayOnce(said, "light zone: light slot past the stage lights; it changes no light\n");
    }
    ClearZoneAngles(o);
    task->exec = LightZoneExec;
    task->display = EmptyFunction;
    task->destructor = EmptyFunction;
}

int32_t IsInLightZone(const ObjectWork* player, const ObjectWork* zone) {
    if (player == nullptr || zone == nullptr) return 0;
    const CollisionRecord* record = player->collision;
    if (record == nullptr || record->shapes == nullptr || record->shapeCount == 0) return 0;
    const CollisionShape& shape = record->shapes[0];
    VxVector c{};
    CollisionShapeCenter(player, &shape, &c);
    const float r = shape.a, hb = shape.b;
    const VxVector s = zone->scale;
    float extent = 0.0f;
    switch (zone->spare & 3) {
        case kLightZoneBox: extent = vxVectorLength(&s); break;
        case kLightZoneSphere: extent = s.x; break;
        case kLightZoneCylinder: extent = std::sqrt(s.x * s.x + s.y * s.y); break;
        default: return 0;
    }
    if (vxDistance(&zone->pos, &c) > r + extent) return 0;
    switch (zone->spare & 3) {
        case kLightZoneSphere: return 1;
        case kLightZoneBox: {
            const VxVector p = IntoZoneFrame(zone, c, false);
            return std::fabs(p.x) <= r + s.x && std::fabs(p.y) <= r + s.y && std::fabs(p.z) <= r + s.z ? 1 : 0;
        }
        default: {
            const VxVector p = IntoZoneFrame(zone, c, true);
            return std::fabs(p.y) <= hb + s.y && std::sqrt(p.x * p.x + p.z * p.z) + r <= s.x ? 1 : 0;
        }
    }
}

void LightZoneExec(Task* task) {
    if (CheckRangeOutDefault(task) != 0) return;
    const ObjectWork* o = task->objectWork;
    LightZoneRecord* record = LightZoneRecordOf(task);
    // A slot past the tables would be read by every draw of the player.
    if (record == nullptr || o->character >= kStageLightSlots) return;
    const int32_t slot = o->character;
    if (o->nextAction == 1) {
        for (int32_t i = 0; i < 2; ++i)
            if (PlayerObjectWorks[i] != nullptr && IsInLightZone(PlayerObjectWorks[i], o) != 0)
                SetPlayerLightIndex(i, slot);
        return;
    }
    for (int32_t i = 0; i < 2; ++i) {
        const ObjectWork* player = PlayerObjectWorks[i];
        const bool inside = player != nullptr && IsInLightZone(player, o) != 0;
        if (record->inside[i] != 0 && !inside) {
            record->inside[i] = 0;
            SetPlayerLightIndex(i, o->nextAction == 0 ? record->remembered[i] : StageLightIndexes.defaultIndex);
        }
        if (record->inside[i] == 0 && inside) {
            record->remembered[i] = static_cast<uint8_t>(StageLightIndexes.player[i]);
            SetPlayerLightIndex(i, slot);
            record->inside[i] = 1;
        }
    }
}
