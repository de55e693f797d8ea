#include "src/pomu/al_delivery.h"

#include "platform/crt.h"
#include "port/vx_angle.h"
#include "port/vx_math.h"
#include "src/kernel/task.h"
#include "src/object/objects.h"
#include "src/player/move_work.h"
#include "src/player/player.h"
#include "src/pomu/al_animal.h"
#include "src/pomu/al_egg.h"
#include "src/pomu/al_garden_save.h"
#include "src/pomu/al_genes.h"
#include "src/pomu/al_items.h"
#include "src/pomu/al_population.h"
#include "src/pomu/al_world.h"
#include "src/pomu/pomu_mode.h"

namespace {

constexpr int32_t kDeliveryDriveFirst = 21;
constexpr int32_t kDeliveryDriveLast = 24;
constexpr int32_t kDeliveryGardenFull = 8;
constexpr int8_t kDeliveryEgg = 1;
constexpr int8_t kDeliveryFruit = 3;
constexpr int8_t kDeliverySeed = 7;
constexpr int8_t kDeliveryHat = 9;
constexpr int8_t kDeliveryEmpty = -1;

// The counter lives in the ObjectWork's spare word, the pending count in its x angle.
uint16_t& DeliveryCounter(Task* task) { return task->objectWork->spare; }
int32_t& DeliveryPendingOf(Task* task) { return task->objectWork->ang.x; }

// One frame of the 17-frame clock: true on a delivery frame.
bool DeliveryTick(Task* task) {
    uint16_t& counter = DeliveryCounter(task);
    const uint16_t old = counter;
    counter = uint16_t(old + 1);
    if (old <= kDeliveryInterval - 2) return false;
    counter = 0;
    return true;
}

int32_t DeliveryPlayerYaw() { return PlayerObjectWorks[0] != nullptr ? PlayerObjectWorks[0]->ang.y : 0; }

ExtraIconRow& DeliverySide() { return ExtraIconRows[ExtraIconRowOf(0)]; }

}  // namespace

bool AL_DeliveryLaunch(VxVector* position, VxVector* velocity) {
    const float r1 = crt::Rand01();
    const float r2 = crt::Rand01();
    const float r3 = crt::Rand01();
    ObjectWork* player = PlayerObjectWorks[0];
    if (player == nullptr) return false;
    *position = {player->pos.x, player->pos.y + 4.5f, player->pos.z};
    const VxVector v = {0.0f, 0.96f + (0.5f - r1) * 0.32f, 0.56f + (0.5f - r2) * 0.4f};
    const int32_t a = crt::FloatToInt((0.5f - r3) * 60.0f * -kDegreesToAngle5PlacesF);
    VxMatrix m;
    vxIdentityMatrix(&m);
    vxRotateY(&m, 0x4000 - a - player->ang.y);
    vxTransformVector(&v, velocity, &m);
    return true;
}

Task* AL_CreateMinimalManager() {
    Task* task =
        CreateTaskWithWorks(kTaskWorkObject, 2, AL_MinimalCreateManagerExecutor, "AL_MinimalCreateManagerExecutor");
    if (task == nullptr) return nullptr;
    if (task->objectWork == nullptr) {
        FreeTask(task);
        return nullptr;
    }
    DeliveryCounter(task) = 0;
    const uint32_t live = AL_GardenState.pendingCount;
    DeliveryPendingOf(task) = int32_t(live <= uint32_t(kPendingItemCount) ? live : uint32_t(kPendingItemCount));
    return task;
}

int32_t AL_DeliveryPending(Task* task) {
    if (task == nullptr || task->objectWork == nullptr ||
        (task->exec != AL_MinimalCreateManagerExecutor && task->exec != AL_DeliverPendingItems))
        return -1;
    return DeliveryPendingOf(task);
}

void AL_MinimalCreateManagerExecutor(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    ExtraIconRow& side = DeliverySide();
    side.hold = kDeliveryHold;
    if (!DeliveryTick(task)) return;
    VxVector at{}, v{};
    const bool launch = AL_DeliveryLaunch(&at, &v);
    if (side.count > 0 && side.count <= kExtraRowIcons) {
        side.count -= 1;
        const int32_t kind = int32_t(side.icons[side.count].kind);
        if (kind >= 0) {
            if (launch && kind < kAnimalKinds)
                AL_CreateMinimal(kind, &at, DeliveryPlayerYaw(), &v, AL_GetFreeItemEntry(kAlwAnimal));
            else if (launch && kind <= kDeliveryDriveLast)
                ALO_CreateDrive(kind - kDeliveryDriveFirst, &at, &v, AL_GetFreeItemEntry(kAlwAnimal));
            return;  // a kind of 25 or more spends its turn
        }
    }
    task->exec = AL_DeliverPendingItems;
}

void AL_DeliverPendingItems(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if (!DeliveryTick(task)) return;
    VxVector at{}, v{};
    const bool launch = AL_DeliveryLaunch(&at, &v);
    int32_t& pending = DeliveryPendingOf(task);
    if (pending < 1) {
        task->exec = FreeTask;
        return;
    }
    const int32_t e = pending - 1;
    pending = e;
    AL_LiveGardenState& live = AL_GardenState;
    // The entry is taken only while it lies inside the live list and its five places.
    if (e >= int32_t(live.pendingCount) || e >= kPendingItemCount) return;
    GardenPendingItem& item = live.pending[e];
    const int8_t category = int8_t(item.category);
    const int8_t kind = int8_t(item.kind);
    live.pendingCount -= 1;
    const int32_t yaw = DeliveryPlayerYaw();
    switch (category) {
        case kDeliveryEgg: {
            if (AL_CountGardenCreatures(AL_CurrentArea) >= kDeliveryGardenFull) {
                live.pendingCount += 1;  // stays pending for a later visit
                return;
            }
            if (launch) {
                PomuData* slot = AL_TakeFreeSlot();
                PomuGenes genes{};
                AL_GeneCreateRandom(&genes);
                genes.colourCode = uint8_t(kind);
                if (Task* egg = AL_CreateEgg(&genes, slot, 0, &at, kEggDelivered))
                    if (MoveWork* m = GetMoveWork(egg)) m->velocity = v;
            }
            item.category = uint8_t(kDeliveryEmpty);
            break;
        }
        case kDeliveryFruit:
            if (launch) ALO_CreateFruit(kind, &at, yaw, &v, AL_GetFreeItemEntry(kAlwFruit));
            item.category = uint8_t(kDeliveryEmpty);
            break;
        case kDeliverySeed:
            if (launch) ALO_CreateSeed(kind, &at, &v, AL_GetFreeItemEntry(kAlwSeed));
            item.category = uint8_t(kDeliveryEmpty);
            break;
        case kDeliveryHat:
            if (launch) ALO_CreateObakeHead(kind, &at, yaw, &v, AL_GetFreeItemEntry(kAlwHat));
            item.category = uint8_t(kDeliveryEmpty);
            break;
        default: break;
    }
    // Keep the live list packed: the entries after e move down one place.
    const int32_t count = int32_t(live.pendingCount);
    if (e != count && e < count) {
        for (int32_t i = e; i < count && i + 1 < kPendingItemCount; ++i) live.pending[i] = live.pending[i + 1];
        if (count < kPendingItemCount) live.pending[count].category = uint8_t(kDeliveryEmpty);
    }
}
