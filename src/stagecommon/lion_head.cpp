// The carried objects with a small animal inside: see lion_head.h.
#include "src/stagecommon/lion_head.h"

#include <string>

#include "platform/crt.h"
#include "platform/win_debug.h"
#include "src/land/c_colli.h"
#include "src/object/minimal.h"
#include "src/object/o_carry.h"
#include "src/object/set.h"
#include "src/player/player.h"
#include "src/stagecommon/stage_data_finds.h"

namespace {

constexpr int32_t kCarriedCollisionClass = 4;
constexpr int kCarriedValueWord = 12;  // the velocity work's thirteenth 32-bit field
constexpr int kCarriedContactKind = 10;

uint8_t CarriedChanceByte(const ObjectWork* o) { return o->character; }

int32_t* CarriedValueSlot(Task* task) {
    return task->velocityWork != nullptr ? reinterpret_cast<int32_t*>(task->velocityWork->data) + kCarriedValueWord
                                         : nullptr;
}

}  // namespace

double LionHeadAnimalChance(uint8_t chance) {
    const int32_t h = chance >> 4;
    return h >= 1 ? double(h) * 0.1 + 0.05 : 0.0;
}

int32_t LionHeadAnimalSelector(uint8_t chance) { return int32_t((chance & 0x0Fu) % 3u); }

void LoadCarriedAnimalObject(Task* task, const CarriedAnimalKind& kind) {
    ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (o == nullptr || CheckRangeOutDefault(task) != 0) return;
    task->exec = &ObjectLionHeadExec;
    task->display = kind.display;
    task->destructor = &FreeObjectMoveWork;
    // The chance byte goes into the byte after the kind byte: the kind byte
    // is the contact kind, which the carriable kind below writes.
    o->character = uint8_t(o->ang.z & 0xFF);
    CollisionInit(task, kind.shapes, kind.shapeCount, kCarriedCollisionClass);
    if (task->velocityWork != nullptr) SetObjectContactKind(o, kCarriedContactKind);
    // The move record in the aux-work slot, taken only while the slot is free.
    if (task->auxWork == nullptr) {
        if (ObjectMoveWork* w = AllocObjectMoveWork(&o->pos)) {
            w->floorRestitution = kind.bounce;
            w->flags |= kCarryMayRest;
            task->auxWork = reinterpret_cast<TaskAuxWork*>(w);
        } else {
            StageDataSayOnce((std::string(kind.label) + "; it stays where it is\n").c_str());
        }
    }
    o->nextAction = 0;
    if (int32_t* value = CarriedValueSlot(task)) *value = kind.value;
}

void ObjectLionHeadExec(Task* task) {
    ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (o == nullptr || CheckRangeOutDefault(task) != 0) return;
    const int32_t carrier = (o->flags & kObjectFlagHeld) != 0 ? GetPlayerCarrying(task) : -1;
    if (carrier >= 0 && carrier < 2 && PlayerObjectWorks[carrier] != nullptr) {
        o->ang.y = 0x4000 - PlayerObjectWorks[carrier]->ang.y;
        if (task->setEntry != nullptr && task->setEntry->savedByte == 0) {
            task->setEntry->savedByte = 1;
            const uint8_t chance = CarriedChanceByte(o);
            if ((chance >> 4) >= 1) {
                const double r = double(crt::rand()) / 32768.0;
                if (r < LionHeadAnimalChance(chance)) {
                    SpawnMinimal(LionHeadAnimalSelector(chance), o->pos.x, o->pos.y + 3.0f, o->pos.z);
                    win::OutputDebugString("LIONHEAD: an animal freed\n");
                }
            }
        }
    }
    // Without a move record it stays put.
    if (GetObjectMoveWork(task) != nullptr) UpdateObjectMoveWork(task);
}
