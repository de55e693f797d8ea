// The stage's key and its flight to the screen's corner: see o_key.h.
#include "src/object/o_key.h"

#include <cmath>

#include "platform/win_debug.h"
#include "port/shell_state.h"
#include "port/vx_angle.h"
#include "port/vx_chunk.h"
#include "port/vx_math.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/say_once.h"
#include "src/kernel/stage_data.h"
#include "src/land/c_colli.h"
#include "src/object/ef_tint.h"
#include "src/object/plain_box.h"
#include "src/object/set.h"
#include "src/player/player_service.h"
#include "src/sound/sound.h"

Task* PomuKeyFlightTask = nullptr;

namespace {

// One sphere of radius 5 at the key's middle; collision class 6 (collectible pieces).
const CollisionShape kKeyShape = {0,    kShapeSphere, 0xB0, 0xE0, 0x00F80000u, {0.0f, 5.0f, 0.0f},
                                  5.0f, 0.0f,         0.0f, 0,    0,           0};
constexpr int32_t kKeyCollisionClass = 6;
constexpr float kKeyBounceKeep = -0.6f;
constexpr float kKeyRestSpeed = 0.3f;
constexpr float kKeyTakeSpeed = 2.5f;
constexpr int32_t kKeySpinStep = 0x200;
constexpr int32_t kKeyTilt = 0x1555;  // 30 degrees
// The stand-in when the data has no key model: a gold bar of these half sizes.
constexpr float kKeyHalfW = 1.5f, kKeyHalfH = 2.5f, kKeyHalfL = 0.8f;
constexpr uint32_t kKeyColour = 0xFFF0C020u;
// Screens this wide against their height or wider take the wide flight.
constexpr float kWideAspect = 1.6f;

uint32_t& Life(Task* task) { return TaskSpareWord32(task, 0); }

void DrawKeyModel() {
    static bool said = false;
    if (!DrawCommonModelOrBox(CommonModel::PomuKey, kKeyHalfW, kKeyHalfH, kKeyHalfL, -kKeyHalfH, kKeyColour))
        SayOnce(said, "key: model missing from the data; a plain built-in shape stands in\n");
}

}  // namespace

Task* SpawnPomuKey(const VxVector* position, float floor, float upwardSpeed) {
    if (position == nullptr) return nullptr;
    Task* task = CreateTaskWithWorks(kTaskWorkObject, 2, &ObjectPomuKeyExec, "ObjectPomuKeyExec");
    if (task == nullptr) return nullptr;
    ObjectWork* o = task->objectWork;
    o->pos = *position;
    o->nextAction = kPomuKeyBouncing;
    o->ang.x = 0;
    o->ang.z = 0;
    o->scale.x = floor;
    o->scale.y = upwardSpeed;
    Life(task) = 0;
    CollisionInit(task, &kKeyShape, 1, kKeyCollisionClass);
    task->display = &DisplayPomuKey;
    return task;
}

void ObjectPomuKeyExec(Task* task) {
    ObjectWork* o = task->objectWork;
    // Its life: a key nobody takes stays its time, then only near a player.
    uint32_t& life = Life(task);
    if (life <= kPomuKeyLife && PomuKeyTaken == 0) {
        ++life;
    } else if (IsPlayerNearPoint(&o->pos, kPomuKeyKeepRange) == 0) {
        task->exec = &FreeTask;
        return;
    }
    // The bounce: each landing keeps 60 % of the speed; slow enough, it rests.
    float& v = o->scale.y;
    const float floor = o->scale.x;
    o->pos.y += v;
    if (floor >= o->pos.y) {
        v *= kKeyBounceKeep;
        o->pos.y = floor;
        if (std::fabs(v) < kKeyRestSpeed) o->nextAction = kPomuKeyResting;
    }
    v = v * 0.985f - 0.08f;
    bool taken = false;
    if (o->nextAction == kPomuKeyResting) {
        CollisionResetHitIterator();
        const CollisionHit* hit = CollisionNextPlayerHit(task);
        if (hit != nullptr && hit->partner != nullptr) {
            v = kKeyTakeSpeed;
            o->nextAction = kPomuKeyBouncing;
            CreatePomuKeyFlight(&o->pos);
            win::OutputDebugString("key: taken, its flight to the corner starts\n");
            if (task->setEntry != nullptr) DestroySetObject(task);
            else task->exec = &FreeTask;
            taken = true;
        }
    }
    if (!taken) CollisionRegister(task);
    o->ang.y += kKeySpinStep;
}

void DisplayPomuKey(Task* task) {
    const ObjectWork* o = task->objectWork;
    // While it bounces it blinks: drawn on odd frames of its life.
    if (o->nextAction != kPomuKeyResting && (Life(task) & 1u) == 0) return;
    if (vxPushMatrix()) {
        vxTranslate(vxCurrentMatrix(), o->pos.x, o->pos.y + 5.0f, o->pos.z);
        vxRotateY(vxCurrentMatrix(), o->ang.y);
        vxRotateX(vxCurrentMatrix(), kKeyTilt);
        DrawKeyModel();
        vxPopMatrix();
    }
    // The dark mark on the floor under it.
    if (vxPushMatrix()) {
        vxTranslate(vxCurrentMatrix(), o->pos.x, o->scale.x + 0.1f, o->pos.z);
        DrawRoundGroundMark();
        vxPopMatrix();
    }
}

Task* CreatePomuKeyFlight(const VxVector* position) {
    if (PomuKeyTaken != 0 || PomuKeyFlightTask != nullptr) return nullptr;
    Task* task = CreateTaskWithWorks(kTaskWorkObject, 3, &PomuKeyTask, "PomuKeyTask");
    if (task == nullptr) return nullptr;
    task->display = &DisplayPomuKeyFlight;
    task->destructor = &ReleasePomuKeyFlight;
    ObjectWork* o = task->objectWork;
    o->scale.z = 1.0f;
    o->spare = 0;
    if (position != nullptr) {
        o->pos = *position;
        o->action = 1;
    } else {
        o->pos = {kPomuKeyTargetX, kPomuKeyTargetY, kPomuKeyTargetZ};
        o->action = 0;
    }
    PomuKeyFlightTask = task;
    PlaySoundEffect(kPomuKeyFlightSound, 0, 0, 0);
    return task;
}

int32_t IsPomuKeyGoneOrFlying() { return PomuKeyTaken != 0 || PomuKeyFlightTask != nullptr ? 1 : 0; }

void PomuKeyTask(Task* task) {
    ObjectWork* o = task->objectWork;
    if (o->action == 1) {
        // The first frame: from the world into the camera's view of this moment.
        o->action = 0;
        const VxVector world = o->pos;
        vxMatrixTransform(vxCurrentMatrix(), &o->pos, &world, 0);
        return;
    }
    const VxVector d = {kPomuKeyTargetX - o->pos.x, kPomuKeyTargetY - o->pos.y, kPomuKeyTargetZ - o->pos.z};
    const float m = d.x * d.x + d.y * d.y + d.z * d.z;
    o->spare = static_cast<uint16_t>(o->spare + (m < 600.0f ? 1 : 3));
    const bool wide = ScreenHeight > 0.0f && ScreenWidth / ScreenHeight >= kWideAspect;
    const float shrinkNear = wide ? 200.0f : 300.0f;
    const float takenNear = wide ? 100.0f : 105.0f;
    const float drift = wide ? -1.5f : 1.0f;
    const float gone = wide ? 0.4f : 0.2f;
    if (m < shrinkNear) o->scale.z *= 0.9f;
    if (m < takenNear) PomuKeyTaken = 1;
    o->pos.x += 0.1f * d.x + drift;
    o->pos.y += 0.1f * d.y;
    o->pos.z += 0.1f * d.z;
    if (o->scale.z < gone) FreeTask(task);
}

void DisplayPomuKeyFlight(Task* task) {
    const ObjectWork* o = task->objectWork;
    if (o->action == 1 || !vxPushMatrix()) return;
    // In view space: the camera is the identity.
    vxIdentityMatrix(nullptr);
    vxTranslate(vxCurrentMatrix(), o->pos.x, o->pos.y, o->pos.z);
    vxRotateY(vxCurrentMatrix(), static_cast<int32_t>(o->spare) * 288);
    const float s = o->scale.z;
    const float a = 0.1f * std::sin(static_cast<float>((static_cast<int32_t>(o->spare) * 768) & 0xFFFF) *
                                    (2.0f * 3.14159265f / 65536.0f));
    vxScale(vxCurrentMatrix(), s * (1.0f + a), 0.8f * s * (1.0f - a), s * (1.0f + a));
    DrawKeyModel();
    vxPopMatrix();
}

void ReleasePomuKeyFlight(Task* task) {
    PomuKeyTaken = 1;
    if (PomuKeyFlightTask == task) PomuKeyFlightTask = nullptr;
}
