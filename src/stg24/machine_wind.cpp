// Stage 24's piston machine and updraft zones: see machine_wind.h.
#include "src/stg24/machine_wind.h"

#include <algorithm>

#include "platform/crt.h"
#include "port/vx_math.h"
#include "port/vx_mesh.h"
#include "port/vx_object.h"
#include "port/vx_texlist.h"
#include "src/kernel/particlecore.h"
#include "src/kernel/say_once.h"
#include "src/kernel/vx_sortqueue.h"
#include "src/kernel/world_freeze.h"
#include "src/object/plain_box.h"
#include "src/object/set.h"
#include "src/player/player.h"
#include "src/player/player_service.h"
#include "src/stagecommon/stage_helpers.h"
#include "src/stg24/stg24_hatch_data.h"

namespace stg24 {

namespace {

constexpr uint8_t kMachineARises = 0x1, kMachineBRises = 0x2;
constexpr uint32_t kMachinePlainColour = 0xFF707070u, kMachinePistonColour = 0xFFB0B0B0u;
// The plain stand-ins: the body's box, and a piston's at (20, 10, 0).
constexpr float kMachinePlainBody[3] = {16.0f, 10.0f, 16.0f};
constexpr float kMachinePlainPiston[3] = {6.0f, 4.0f, 4.0f};
constexpr VxVector kMachinePlainPistonAt = {20.0f, 4.0f, 0.0f};

// One piston's step: rising, up by 12 and, above 0.1, back to -12 and
// falling; falling, down by 12 and, below -45, back to -24 and rising.
void StepPiston(float& offset, uint8_t& bits, uint8_t risingBit) {
    if ((bits & risingBit) != 0) {
        offset += kMachineStep;
        if (offset > kMachineTop) {
            offset = kMachineRiseRestart;
            bits = uint8_t(bits & ~risingBit);
        }
    } else {
        offset -= kMachineStep;
        if (offset < kMachineBottom) {
            offset = kMachineSinkRestart;
            bits = uint8_t(bits | risingBit);
        }
    }
}

const VxObject* MachineBody() {
    auto& finds = Stg24HatchFinds();
    if (const void* over = finds.Overridden(Stg24HatchData::MachineBody)) return static_cast<const VxObject*>(over);
    return finds.MeshNode(Stg24HatchData::MachineBody);
}

VxTexlist* MachineTexlist() {
    auto& finds = Stg24HatchFinds();
    if (const void* over = finds.Overridden(Stg24HatchData::MachineTexlist))
        return static_cast<VxTexlist*>(const_cast<void*>(over));
    return finds.Texlist(Stg24HatchData::MachineTexlist, 1);
}

// A piston at the node's position less its offset in x (the plain box at its
// own place without the node).
void DrawPiston(const VxObject* piston, float offset, bool tinted, uint32_t tint) {
    VxMatrix* m = vxCurrentMatrix();
    if (piston != nullptr && piston->model.get() != nullptr) {
        vxTranslate(m, piston->pos[0] - offset, piston->pos[1], piston->pos[2]);
        if (tinted) epDrawModelTinted(piston->meshModel(), tint);
        else epDrawModel(piston->meshModel());
        return;
    }
    const VxVector& at = kMachinePlainPistonAt;
    vxTranslate(m, at.x - offset, at.y, at.z);
    DrawCarBox(kMachinePlainPiston[0], kMachinePlainPiston[1], kMachinePlainPiston[2], kMachinePistonColour,
               tinted ? tint : kMachineWhite);
}

}  // namespace

float MachineFlash(const Task* machine) {
    if (machine == nullptr || machine->objectWork == nullptr) return 0.0f;
    const float a = 1.0f - 2.0f * float(machine->objectWork->spare) / 10.0f;
    return std::clamp(a, 0.0f, 1.0f);
}

void LoadObjectMachine(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if (CheckRangeOutDefault(task) != 0) return;
    ObjectWork* o = task->objectWork;
    task->exec = &ObjectMachineExec;
    task->display = &ObjectMachineDisplay;
    task->destructor = &EmptyFunction;
    o->scale.x = 0.0f;
    o->scale.y = kMachineRiseRestart;
}

void ObjectMachineExec(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if (CheckRangeOutDefault(task) != 0) return;
    ObjectWork* o = task->objectWork;
    if (o->spare < kMachineStepTimer) {
        o->spare = uint16_t(o->spare + 1);
        return;
    }
    o->spare = 0;
    StepPiston(o->scale.x, o->nextAction, kMachineARises);
    StepPiston(o->scale.y, o->nextAction, kMachineBRises);
}

void ObjectMachineDisplay(Task* task) {
    const ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (o == nullptr) return;
    const float a = MachineFlash(task);
    if (VxTexlist* list = MachineTexlist()) vxSetTexlist(list);
    if (vxPushMatrix() == 0) return;
    VxMatrix* m = vxCurrentMatrix();
    vxTranslate(m, o->pos.x, o->pos.y, o->pos.z);
    if (o->ang.z != 0) vxRotateZ(m, o->ang.z);
    if (o->ang.y != 0) vxRotateY(m, o->ang.y);
    if (o->ang.x != 0) vxRotateX(m, o->ang.x);
    if (vxPushMatrix() != 0) {
        const VxObject* body = MachineBody();
        const VxObject* piston = body != nullptr ? body->child.get() : nullptr;
        if (body != nullptr && body->model.get() != nullptr) {
            // Both taken as 16-bit before the product, as the scroll is.
            const int16_t speed = int16_t(crt::FloatToInt(o->scale.z));
            const int16_t frame = int16_t(StageFrameCounter);
            const int16_t u = int16_t((int32_t(speed) * int32_t(frame)) & 0x1FF);
            epDrawModelUVOffset(body->meshModel(), u, 0);
        } else {
            Stg24HatchFinds().SayMissing(Stg24HatchData::MachineBody, " is missing: a plain box is drawn\n");
            DrawCarBox(kMachinePlainBody[0], kMachinePlainBody[1], kMachinePlainBody[2], kMachinePlainColour,
                       kMachineWhite);
        }
        DrawPiston(piston, o->scale.y, false, kMachineWhite);
        vxPopMatrix();
        if (vxPushMatrix() != 0) {
            DrawPiston(piston, o->scale.x, true, LerpColor(kMachineBlack, kMachineWhite, a));
            vxPopMatrix();
        }
    }
    vxPopMatrix();
}

void LoadObjectWind(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if (CheckRangeOutDefault(task) != 0) return;
    task->objectWork->nextAction = 0;
    task->exec = &ObjectWindExec;
    task->destructor = &EmptyFunction;
}

void LoadObjectWind2(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if (CheckRangeOutDefault(task) != 0) return;
    task->objectWork->nextAction = 1;
    task->exec = &ObjectWindExec;
    task->destructor = &EmptyFunction;
}

int32_t WindPushTimer(const Task* wind, int32_t player) {
    if (wind == nullptr || wind->objectWork == nullptr || player < 0 || player > 1) return 0;
    return player == 0 ? wind->objectWork->spare : wind->objectWork->character;
}

void ObjectWindExec(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if (CheckRangeOutDefault(task) != 0) return;
    ObjectWork* o = task->objectWork;
    for (int32_t p = 0; p < 2; ++p) {
        const ObjectWork* player = PlayerObjectWorks[p];
        if (player == nullptr) continue;
        int32_t timer = p == 0 ? o->spare : o->character;
        PlayerVelocityWork* v = PlayerVelocityWorks[p];
        const float rise = v != nullptr ? PlayerVelocityOf(v)->velocity.y : 0.0f;
        if (IsInWindBox(o, &player->pos) != 0 && rise <= kWindMostRise) {
            timer = kWindPushFrames;
            if (p == 0) SayOnce("stg24: player 0 rides an updraft\n");
        }
        if (timer != 0) {
            PushPlayerToAction8(p, 0.0f, kWindPush, 0.0f);
            --timer;
        }
        if (p == 0) o->spare = uint16_t(timer);
        else o->character = uint8_t(timer);
    }
}

}  // namespace stg24
