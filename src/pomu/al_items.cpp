#include "src/pomu/al_items.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/crt.h"
#include "platform/layout.h"
#include "port/vx_chunk.h"
#include "port/vx_math.h"
#include "port/vx_object.h"
#include "port/vx_view.h"
#include "src/kernel/memory.h"
#include "src/kernel/stage_data.h"
#include "src/kernel/task.h"
#include "src/land/c_colli.h"
#include "src/land/land.h"
#include "src/land/land_ground.h"
#include "src/object/o_trail.h"
#include "src/object/plain_square.h"
#include "src/object/stage_lights.h"
#include "src/player/move_work.h"
#include "src/player/player.h"
#include "src/pomu/al_body.h"
#include "src/pomu/al_garden_save.h"
#include "src/pomu/al_menu_draw.h"
#include "src/pomu/al_param.h"
#include "src/pomu/al_shade.h"
#include "src/pomu/al_util.h"
#include "src/pomu/al_world.h"
#include "src/pomu/pomu_work.h"
#include "src/stagecommon/stage_data_finds.h"

const void* GardenItemModelOverride[kItemModelCount] = {};

namespace {

constexpr const char* kItemSource = "al_items.cpp";
constexpr int32_t kItemCollisionClass = 5;
constexpr int32_t kItemCategoryDrive = kAlwAnimal;
constexpr int32_t kItemDriveRegistryKind = 1;
constexpr int32_t kItemDriveKindBase = 21;
constexpr int32_t kItemEggShellFirst = 16;
constexpr int32_t kItemEggShellLast = 16 + 68;  // colour codes 0 to 68
constexpr int32_t kItemTrailPoints = 8;
constexpr float kItemTrailRange = 500.0f;
constexpr int32_t kItemTiltAngle = 5461;  // 30 degrees
constexpr uint8_t kItemTouchKind = 150;
constexpr uint32_t kItemHighlightFlags = 0x2400;
constexpr int32_t kItemChewBite = 180;
constexpr uint16_t kItemHeldLink = 0x2;
// The drive word (emotion index, 292 + 2n in the record) kind 10 fills.
constexpr int32_t kItemDriveWordKind10 = 11;

// The item kinds this file knows (the drive has its own work).
enum ItemType : int32_t { kItemFruit, kItemSeed, kItemHeadgear, kItemDrive };

struct ItemTraits {
    const char* name;
    int32_t level;
    int32_t category;
    uint8_t shapeKind;
    uint8_t sphereMask;
    float sphereRadius;
    float cylinderY, cylinderHeight;
    float gravity;
    float probeHeight;
    bool ownBounce;
    float bounce, friction;
    float carryHeight;  // the fruit's is its bites left
    float holdSize, holdOffset;
    float waterDepth;  // 0: does not float
    int32_t fallTime;
    int32_t stillLimit;
    bool resetStill;
    float shade;
};

const ItemTraits kItemTraits[4] = {
    {"ALO_FruitExecutor",
     4,
     kAlwFruit,
     kItemShapeFruit,
     0x06,
     2.0f,
     -4.0f,
     8.0f,
     -0.05f,
     3.0f,
     true,
     0.65f,
     0.7f,
     0.0f,
     2.0f,
     1.0f,
     2.5f,
     20,
     30,
     true,
     0.24f},
    {"ALO_SeedExecutor",
     2,
     kAlwSeed,
     kItemShapeSeed,
     0x06,
     0.8f,
     -4.0f,
     8.0f,
     -0.05f,
     3.0f,
     true,
     0.7f,
     0.7f,
     0.5f,
     0.35f,
     0.2f,
     0.0f,
     30,
     30,
     true,
     0.08f},
    {"ALO_ObakeHeadExecutor",
     4,
     kAlwHat,
     kItemShapeHeadgear,
     0x06,
     2.0f,
     -2.0f,
     5.0f,
     -0.05f,
     3.0f,
     true,
     0.8f,
     0.7f,
     4.0f,
     1.4f,
     0.0f,
     1.5f,
     10,
     10,
     false,
     0.24f},
    {"ALO_GlommDriveExecutor",
     2,
     kItemCategoryDrive,
     kItemShapeDrive,
     0x04,
     2.0f,
     -4.0f,
     8.0f,
     -0.03f,
     2.5f,
     false,
     0.0f,
     0.0f,
     0.5f,
     1.3f,
     -0.3f,
     0.0f,
     0,
     0,
     true,
     0.1f},
};

// The drive's work: the ObjectWork head, then its own values (a native
// record; 84 bytes in the 32-bit flavour).
struct ItemDriveWork {
    ObjectWork object;
    int32_t spin;
    int32_t kind;  // 0 to 3
    float phase;
    int32_t settled;
    int32_t stillFrames;
    Trail* trails[2];
    uint32_t spare[2];
};
KORVALE_ASSERT_LAYOUT32(sizeof(ItemDriveWork) == 84, "the drive's work is 84 bytes");

// The trail colours (head, tail) of the four drive kinds.
constexpr uint32_t kItemTrailColours[kDriveKinds][2] = {
    {0x30FFFF00u, 0x02FFFF00u}, {0x3033FF33u, 0x0233FF33u}, {0x30FF3333u, 0x02FF3333u}, {0x30C02222u, 0x02C02222u}};
constexpr float kItemTrailHeadWidth = 1.0f;
constexpr float kItemTrailTailWidth = 0.1f;

}  // namespace

// ---- The models ----

const char* const* ItemModelNames() {
    static const char* names[kItemModelCount] = {};
    static bool built = false;
    if (!built) {
        for (int32_t k = 0; k < kFruitKinds; ++k)
            names[kItemModelFruitFirst + k] = GardenItemModelName(GardenItemModel::Fruit, k);
        for (int32_t k = 0; k < kSeedKinds; ++k)
            names[kItemModelSeedFirst + k] = GardenItemModelName(GardenItemModel::Seed, k);
        for (int32_t k = 0; k < kDriveKinds; ++k)
            names[kItemModelDriveFirst + k] = GardenItemModelName(GardenItemModel::Drive, k);
        for (int32_t k = 1; k <= kHeadgearModels; ++k)
            names[kItemModelHeadgearFirst + k - 1] = GardenItemModelName(GardenItemModel::Headgear, k);
        built = true;
    }
    return names;
}

namespace {

StageDataFinds& ItemFinds() {
    static StageDataFinds finds("", "the garden items", ItemModelNames(), kItemModelCount, GardenItemModelOverride);
    return finds;
}

VxChunkModel* ItemPlainShape() {
    static PlainSquareModel shape(1.0f);
    return &shape.model;
}

// Draws the model of the table item at the current matrix, or the plain
// shape when the item is outside the table or its model is missing.
void ItemDrawModel(int32_t item) {
    VxObject* node = item >= 0 && item < kItemModelCount ? ItemFinds().ChunkNode(item) : nullptr;
    vxResetChunkDrawState();
    if (node != nullptr) vxWalkObjectTree(node, reinterpret_cast<VxModelCallback>(&vxDrawChunkModel));
    else vxDrawChunkModel(ItemPlainShape());
}

// ---- Shapes, links and the common steps ----

CollisionShape* ItemShape(Task* task, int32_t n) {
    ObjectWork* o = task->objectWork;
    if (o == nullptr || o->collision == nullptr || o->collision->shapes == nullptr) return nullptr;
    if (n >= o->collision->shapeCount) return nullptr;
    return &o->collision->shapes[n];
}

void ItemSetShapes(Task* task, bool s0, bool s1, bool s2) {
    const bool on[3] = {s0, s1, s2};
    for (int32_t i = 0; i < 3; ++i) {
        CollisionShape* s = ItemShape(task, i);
        if (s == nullptr) continue;
        if (on[i]) s->flags &= ~kShapeDisabled;
        else s->flags |= kShapeDisabled;
    }
}

// The creature entry holding the item, when the link is mutual.
ALW_Entry* ItemHolder(Task* task) {
    ALW_Entry* e = ALW_EntryOf(task);
    if (e == nullptr || e->partner == nullptr || e->partner->partner != e) return nullptr;
    return e->partner;
}

bool ItemLinkHeld(Task* task) {
    ALW_Entry* e = ALW_EntryOf(task);
    return e != nullptr && (e->linkState & kItemHeldLink) != 0;
}

// Held in a creature's hands: the holder placed it this frame or earlier and
// the link still stands; the item takes the point the hands left in its entry.
bool ItemFollowHands(Task* task) {
    ALW_Entry* e = ALW_EntryOf(task);
    if (e == nullptr || (e->linkState & kItemHeldLink) == 0 || ItemHolder(task) == nullptr) return false;
    VxVector point;
    std::memcpy(&point, e->objectValues, sizeof point);
    task->objectWork->pos = point;
    return true;
}

bool ItemCarried(const Task* task) { return (task->objectWork->flags & kAlCarried) != 0; }

int32_t ItemPlayerYaw() { return PlayerObjectWorks[0] != nullptr ? PlayerObjectWorks[0]->ang.y : 0; }

uint16_t& ItemFrames(Task* task) { return task->objectWork->spare; }
uint32_t& ItemRememberedYaw(Task* task) { return TaskSpareWord32(task, 0); }
uint32_t& ItemChew(Task* task) { return TaskSpareWord32(task, 1); }

void ItemForgetSaveEntry(Task* task) {
    ALW_Entry* e = ALW_EntryOf(task);
    if (e == nullptr) return;
    if (e->data != nullptr) AL_ClearItemEntry(static_cast<GardenItemEntry*>(e->data));
    e->data = nullptr;
}

float* ItemHold(Task* task) {
    ALW_Entry* e = ALW_EntryOf(task);
    return e != nullptr ? ALW_HoldOffsets(e) : nullptr;
}

void ItemSetCarryAngle(Task* task, float height) {
    if (MoveWork* m = GetMoveWork(task)) AL_MoveCarryAngle(m) = AL_HoldTiltForPlayer(height);
}

int32_t ItemBites(const Task* task) { return task->objectWork->ang.z; }

float ItemCarryHeight(Task* task, ItemType type) {
    return type == kItemFruit ? float(ItemBites(task)) : kItemTraits[type].carryHeight;
}

void ItemEnter(Task* task, ItemType type, uint8_t state) {
    ObjectWork* o = task->objectWork;
    o->action = state;
    o->nextAction = 0;
    ItemFrames(task) = 0;
    switch (state) {
        case 0: ItemSetShapes(task, false, false, false); break;
        case 1:
        case 2: ItemSetShapes(task, true, true, false); break;
        case 3:
            ItemSetShapes(task, false, false, true);
            ItemRememberedYaw(task) = uint32_t(ItemPlayerYaw() + o->ang.y);
            ItemSetCarryAngle(task, ItemCarryHeight(task, type));
            ALW_ClearLink(task);
            break;
        default:
            ItemSetShapes(task, true, false, false);
            ItemChew(task) = 0;
            break;
    }
}

// The common end of every exec: the remembered position, the collision
// registration and the ground shade.
void ItemFinish(Task* task, ItemType type) {
    AL_RememberPosition(task);
    CollisionRegister(task);
    AL_RegisterShade(&task->objectWork->pos, kItemTraits[type].shade);
}

// The fruit gift: a whole fruit given from the hands changes the creature's
// attitude.
void ItemFruitGift(Task* task) {
    if (ItemBites(task) != kFruitBites) return;
    ALW_Entry* holder = ItemHolder(task);
    if (holder == nullptr || holder->category != kAlwPomu || holder->task == nullptr) return;
    const PomuData* d = PomuDataOf(holder->task);
    const bool child = d != nullptr && d->kind == kPomuKindChild;
    AL_ChangeAttitude(holder->task, 1, child ? 0.025f : 0.01f);
}

// One bite of the fruit in a creature's hands; true when it was the last
// (the task has ended then).
bool ItemFruitTakeBite(Task* task) {
    ObjectWork* o = task->objectWork;
    const int32_t kind = o->ang.x;
    const int32_t bites = o->ang.z - 1;
    o->ang.z = bites;
    ItemChew(task) = 0;
    ALW_Entry* holder = ItemHolder(task);
    Task* eater = holder != nullptr && holder->category == kAlwPomu ? holder->task : nullptr;
    const int32_t last = bites <= 0 ? 1 : 0;
    if (eater != nullptr) AL_FruitBite(eater, kind, last);
    if (CollisionShape* s = ItemShape(task, 1)) s->a = 0.5f * float(bites);
    if (float* hold = ItemHold(task)) hold[0] = 0.5f * float(bites);
    if (last == 0) return false;
    if (eater != nullptr) {
        if (kind == 5) AL_AddAlignment(eater, 0.15f);
        if (kind == 6) AL_AddAlignment(eater, -0.15f);
        if (kind == 10)
            if (PomuData* d = PomuDataOf(eater)) d->emotion.drives[kItemDriveWordKind10 - 8] = 10000;
    }
    ALW_SendMessage(task, 4);
    ItemForgetSaveEntry(task);
    FreeTask(task);
    return true;
}

// The states of fruit, seeds and headgear; false when the task has ended.
bool ItemStep(Task* task, ItemType type) {
    ObjectWork* o = task->objectWork;
    MoveWork* m = GetMoveWork(task);
    const ItemTraits& traits = kItemTraits[type];
    const bool takesHold = type != kItemSeed;
    switch (o->action) {
        case 0:
            MoveIntegrate(task);
            MoveCheckLand(task);
            if (++ItemFrames(task) >= traits.fallTime) ItemEnter(task, type, 2);
            break;
        case 1:
            if (ItemCarried(task)) ItemEnter(task, type, 3);
            else if (o->collision != nullptr && (o->collision->flags & kCollisionPushed) != 0) ItemEnter(task, type, 2);
            else if (takesHold && ItemLinkHeld(task)) ItemEnter(task, type, 4);
            break;
        case 2: {
            if (traits.waterDepth > 0.0f) AL_ApplyWater(task, traits.waterDepth);
            if (m != nullptr && (o->flags & kObjectOnGround) != 0 &&
                std::sqrt(m->velocity.x * m->velocity.x + m->velocity.z * m->velocity.z) < 0.01f) {
                if (ItemFrames(task) > traits.stillLimit) {
                    m->velocity = {0.0f, 0.0f, 0.0f};
                    m->acceleration = {0.0f, 0.0f, 0.0f};
                    ItemEnter(task, type, 1);
                    break;
                }
                ++ItemFrames(task);
            } else if (traits.resetStill) {
                ItemFrames(task) = 0;
            }
            if (ItemCarried(task)) {
                ItemEnter(task, type, 3);
                break;
            }
            if (takesHold && ItemLinkHeld(task)) {
                ItemEnter(task, type, 4);
                break;
            }
            MoveIntegrate(task);
            MoveCheckLand(task);
            break;
        }
        case 3:
            o->ang.y = int32_t(ItemRememberedYaw(task)) - ItemPlayerYaw();
            if (!ItemCarried(task)) {
                if (ItemLinkHeld(task)) {
                    ItemEnter(task, type, 4);
                    if (type == kItemFruit) ItemFruitGift(task);
                } else {
                    ItemEnter(task, type, 2);
                }
            }
            break;
        default: {
            const int32_t event = ALW_TakeMessage(task);
            if (ItemCarried(task)) {
                ALW_SendMessage(task, 6);
                ALW_ClearLink(task);
                ItemEnter(task, type, 3);
                break;
            }
            if (!ItemFollowHands(task)) {
                ItemEnter(task, type, 2);
                break;
            }
            if (type == kItemFruit && event == 2 && ItemChew(task)++ > uint32_t(kItemChewBite) &&
                ItemFruitTakeBite(task))
                return false;
            break;
        }
    }
    return true;
}

// ---- Creation ----

Task* ItemCreate(ItemType type, int32_t kind, const VxVector* position, int32_t yaw, const VxVector* velocity,
                 GardenItemEntry* entry) {
    const ItemTraits& traits = kItemTraits[type];
    Task* task = nullptr;
    ItemDriveWork* drive = nullptr;
    if (type == kItemDrive) {
        task = CreateTask(traits.level, ALO_GlommDriveExecutor, traits.name);
        if (task == nullptr) return nullptr;
        drive = static_cast<ItemDriveWork*>(CallocTagged(1, sizeof(ItemDriveWork), kItemSource, __LINE__));
        if (drive == nullptr) {
            FreeTask(task);
            return nullptr;
        }
        task->objectWork = &drive->object;
    } else {
        TaskCallback exec = type == kItemFruit  ? ALO_FruitExecutor
                            : type == kItemSeed ? ALO_SeedExecutor
                                                : ALO_ObakeHeadExecutor;
        task = CreateTaskWithWorks(kTaskWorkObject, traits.level, exec, traits.name);
        if (task == nullptr) return nullptr;
    }
    MoveWork* m = CreateMoveWork(task);
    if (m == nullptr) {
        FreeTask(task);
        return nullptr;
    }
    ObjectWork* o = task->objectWork;
    if (position != nullptr) o->pos = *position;
    o->ang.y = yaw;
    if (velocity != nullptr) m->velocity = *velocity;
    m->gravity = traits.gravity;
    m->probeHeight = traits.probeHeight;
    if (traits.ownBounce) {
        m->floorBounce = traits.bounce;
        m->groundFriction = traits.friction;
    }
    int32_t registryKind = 0;
    switch (type) {
        case kItemFruit: {
            o->ang.x = kind;
            int32_t bites = kFruitBites;
            if (entry != nullptr) {
                if (entry->kind == -1) entry->fruitState = kFruitBites;
                bites = entry->fruitState;
                // The bites come from the save: a count outside 1 to 4 is a new fruit's.
                if (bites < 1 || bites > kFruitBites) bites = kFruitBites;
                entry->fruitState = int16_t(bites);
                entry->kind = int16_t(kind);
            }
            o->ang.z = bites;
            registryKind = kind;
            break;
        }
        case kItemSeed:
        case kItemHeadgear:
            o->ang.x = kind;
            if (entry != nullptr) entry->kind = int16_t(kind);
            break;
        case kItemDrive:
            drive->kind = kind;
            o->character = uint8_t(kind + kItemDriveKindBase);
            m->wallRadius = 4.0f;
            o->scale.x = 1.1f;
            if (entry != nullptr) entry->kind = int16_t(kind + kItemDriveKindBase);
            registryKind = kItemDriveRegistryKind;
            break;
    }
    const CollisionShape shapes[3] = {
        {0, kShapeCylinder, 0x70, 0, 0x2400, {0.0f, 1.5f, 0.0f}, 15.0f, 3.0f, 0.0f, 0, 0, 0},
        {0, kShapeSphere, traits.sphereMask, 0x0C, 0, {0.0f, 1.2f, 0.0f}, traits.sphereRadius, 0.0f, 0.0f, 0, 0, 0},
        {traits.shapeKind,
         kShapeCylinder,
         0x70,
         0x0C,
         0,
         {0.0f, traits.cylinderY, 0.0f},
         4.2f,
         traits.cylinderHeight,
         0.0f,
         0,
         0,
         0},
    };
    CollisionInit(task, shapes, 3, kItemCollisionClass);
    SetObjectContactKind(o, 10);
    switch (type) {
        case kItemFruit:
            task->display = ALO_FruitDisplay;
            task->destructor = ALO_ItemDestructor;
            break;
        case kItemSeed:
            task->display = ALO_SeedDisplay;
            task->destructor = ALO_ItemDestructor;
            break;
        case kItemHeadgear:
            task->display = ALO_ObakeHeadDisplay;
            task->destructor = ALO_ItemDestructor;
            break;
        case kItemDrive:
            task->display = ALO_GlommDriveDisplay;
            task->display3 = ALO_GlommDriveTrailDisplay;
            task->destructor = ALO_GlommDriveDestructor;
            break;
    }
    ALW_Register(traits.category, task, registryKind, entry);
    if (float* hold = ItemHold(task)) {
        hold[0] = traits.holdSize;
        hold[1] = traits.holdOffset;
    }
    if (type == kItemDrive) {
        const TrailStyle* style = nullptr;
        drive->trails[0] = AllocTrail(style, kItemTrailPoints);
        drive->trails[1] = AllocTrail(style, kItemTrailPoints);
        ItemEnter(task, type, 1);
        ItemSetShapes(task, true, true, false);
    } else {
        ItemEnter(task, type, 0);
    }
    AL_RememberPosition(task);
    return task;
}

ItemDriveWork* ItemDriveOf(Task* task) {
    return task != nullptr && task->exec == ALO_GlommDriveExecutor && task->objectWork != nullptr
               ? reinterpret_cast<ItemDriveWork*>(task->objectWork)
               : nullptr;
}

void ItemDriveHover(Task* task, ItemDriveWork* d, MoveWork* m) {
    ObjectWork* o = task->objectWork;
    if (d->settled == 0) MoveCheckLand(task);
    float h = 0.0f;
    const LandSurfaceHit& floor = m->surfaces[kMoveFloor];
    if (floor.found != 0) {
        h = o->pos.y - floor.value;
    } else {
        m->flags |= 0x408;
    }
    m->acceleration.y += 0.21f / (h + 0.85f) + (vxSin(crt::FloatToInt(d->phase)) + 1.0f) * 0.0015f;
    m->velocity.x *= 0.98f;
    m->velocity.z *= 0.98f;
    m->velocity.y *= 0.97f;
    AL_TakeOverPush(task, m, 1.1f);
    MoveIntegrate(task);
    if (m->velocity.x == 0.0f && m->velocity.z == 0.0f) {
        if (d->stillFrames > 120) d->settled = 1;
        else ++d->stillFrames;
    } else {
        d->settled = 0;
        d->stillFrames = 0;
    }
}

void ItemDriveEnter(Task* task, uint8_t state) {
    ObjectWork* o = task->objectWork;
    o->action = state;
    o->nextAction = 0;
    ItemFrames(task) = 0;
    switch (state) {
        case 1: ItemSetShapes(task, true, true, false); break;
        case 2:
            ItemSetShapes(task, false, false, true);
            ItemRememberedYaw(task) = uint32_t(ItemPlayerYaw() + o->ang.y);
            ItemSetCarryAngle(task, kItemTraits[kItemDrive].carryHeight);
            ALW_ClearLink(task);
            break;
        case 3: ItemSetShapes(task, true, false, false); break;
        default: ItemSetShapes(task, false, false, false); break;
    }
}

// Draws at the item's place raised by lift, turned by its yaw and scaled.
bool ItemPush(const ObjectWork* o, float lift) {
    if (vxPushMatrix() == 0) return false;
    VxMatrix* mx = vxCurrentMatrix();
    vxTranslate(mx, o->pos.x, o->pos.y + lift, o->pos.z);
    if (o->ang.y != 0) vxRotateY(mx, o->ang.y);
    return true;
}

// The common part of the displays: the object light and the highlight while
// shape 1 touches a kind-150 shape.
struct ItemDrawScope {
    explicit ItemDrawScope(Task* task) : saved(VxDrawFlags) {
        SetStageLight(StageLightIndexes.objectIndex);
        if (AL_FindTouchingTask(task, 1, kItemTouchKind) != nullptr) VxDrawFlags |= kItemHighlightFlags;
    }
    ~ItemDrawScope() {
        VxDrawFlags = saved;
        SetStageLight(StageLightIndexes.defaultIndex);
    }
    ItemDrawScope(const ItemDrawScope&) = delete;
    ItemDrawScope& operator=(const ItemDrawScope&) = delete;
    uint32_t saved;
};

}  // namespace

// ---- Creators ----

Task* ALO_CreateFruit(int32_t kind, const VxVector* position, int32_t yaw, const VxVector* velocity,
                      GardenItemEntry* entry) {
    return ItemCreate(kItemFruit, kind, position, yaw, velocity, entry);
}

Task* ALO_CreateSeed(int32_t kind, const VxVector* position, const VxVector* velocity, GardenItemEntry* entry) {
    return ItemCreate(kItemSeed, kind, position, 0, velocity, entry);
}

Task* ALO_CreateObakeHead(int32_t kind, const VxVector* position, int32_t yaw, const VxVector* velocity,
                          GardenItemEntry* entry) {
    return ItemCreate(kItemHeadgear, kind, position, yaw, velocity, entry);
}

Task* ALO_CreateDrive(int32_t kind, const VxVector* position, const VxVector* velocity, GardenItemEntry* entry) {
    return ItemCreate(kItemDrive, kind, position, 0, velocity, entry);
}

// ---- Execs ----

void ALO_FruitExecutor(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if (!ItemStep(task, kItemFruit)) return;
    ItemFinish(task, kItemFruit);
}

void ALO_SeedExecutor(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if (!ItemStep(task, kItemSeed)) return;
    ItemFinish(task, kItemSeed);
}

void ALO_ObakeHeadExecutor(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if (!ItemStep(task, kItemHeadgear)) return;
    ItemFinish(task, kItemHeadgear);
}

void ALO_GlommDriveExecutor(Task* task) {
    ItemDriveWork* d = ItemDriveOf(task);
    MoveWork* m = GetMoveWork(task);
    if (d == nullptr || m == nullptr) return;
    ObjectWork* o = &d->object;
    switch (o->action) {
        case 1:
            if (ItemCarried(task)) {
                ItemDriveEnter(task, 2);
                break;
            }
            ItemDriveHover(task, d, m);
            break;
        case 2:
            o->ang.y = int32_t(ItemRememberedYaw(task)) - ItemPlayerYaw();
            if (!ItemCarried(task)) {
                if (ItemLinkHeld(task)) {
                    ItemDriveEnter(task, 3);
                } else {
                    m->flags = 0;
                    ItemDriveEnter(task, 1);
                }
            }
            break;
        case 3:
            ALW_TakeMessage(task);
            if (!ItemFollowHands(task)) {
                ItemForgetSaveEntry(task);
                ItemDriveEnter(task, 4);
            }
            break;
        default:
            o->scale.x -= 0.1f;
            if (o->scale.x < 0.0f) {
                FreeTask(task);
                return;
            }
            break;
    }
    o->ang.y += 640;
    d->spin += 704;
    d->phase = std::fmod(d->phase + 384.0f, 65536.0f);
    ItemFinish(task, kItemDrive);
}

// ---- Displays ----

void ALO_FruitDisplay(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if (AL_IsOnScreen(task, 2.5f, 2.5f, 2.0f) == 0) return;
    const ObjectWork* o = task->objectWork;
    const int32_t kind = o->ang.x;
    const int32_t bites = o->ang.z;
    if (bites <= 0) return;
    float s = (0.3f * float(bites) + 0.3f) * 0.8f;
    if (kind == 9) s *= 0.8f;
    const float lift = ItemCarried(task) ? 0.4f : 0.55f * s + 0.8f;
    ItemDrawScope scope(task);
    if (!ItemPush(o, lift)) return;
    vxScale(vxCurrentMatrix(), s, s, s);
    ItemDrawModel(kind >= 0 && kind < kFruitKinds ? kItemModelFruitFirst + kind : -1);
    vxPopMatrix();
}

void ALO_SeedDisplay(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if (AL_IsOnScreen(task, 1.5f, 1.5f, 1.0f) == 0) return;
    const ObjectWork* o = task->objectWork;
    const int32_t kind = o->ang.x;
    ItemDrawScope scope(task);
    if (!ItemPush(o, ItemCarried(task) ? -0.25f : 0.0f)) return;
    vxScale(vxCurrentMatrix(), 1.5f, 1.5f, 1.5f);
    ItemDrawModel(kind >= 0 && kind < kSeedKinds ? kItemModelSeedFirst + kind : -1);
    vxPopMatrix();
}

void ALO_ObakeHeadDisplay(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if (AL_IsOnScreen(task, 2.5f, 2.5f, 2.0f) == 0) return;
    const ObjectWork* o = task->objectWork;
    const int32_t kind = o->ang.x;
    const float lift = ItemCarried(task) ? -0.35f : 0.0f;
    ItemDrawScope scope(task);
    if (kind >= kItemEggShellFirst && kind <= kItemEggShellLast) {
        if (!ItemPush(o, lift - 0.35f)) return;
        AL_DrawEggShellHeadgear(kind);
        vxPopMatrix();
        return;
    }
    if (!ItemPush(o, lift)) return;
    ItemDrawModel(kind >= 1 && kind <= kHeadgearModels ? kItemModelHeadgearFirst + kind - 1 : -1);
    vxPopMatrix();
}

void ALO_GlommDriveDisplay(Task* task) {
    ItemDriveWork* d = ItemDriveOf(task);
    if (d == nullptr) return;
    if (AL_IsOnScreen(task, 2.0f, 2.0f, 1.0f) == 0) return;
    const ObjectWork* o = &d->object;
    const int32_t item = d->kind >= 0 && d->kind < kDriveKinds ? kItemModelDriveFirst + d->kind : -1;
    VxFogOffScope fogOff;
    ItemDrawScope scope(task);
    if (ItemCarried(task)) {
        if (!ItemPush(o, 0.7f)) return;
        vxScale(vxCurrentMatrix(), 1.1f, 1.1f, 1.1f);
    } else {
        if (o->scale.x < 0.05f) return;
        if (!ItemPush(o, 0.0f)) return;
        vxRotateX(vxCurrentMatrix(), kItemTiltAngle);
        vxRotateY(vxCurrentMatrix(), o->ang.y / 2);
        vxScale(vxCurrentMatrix(), o->scale.x, o->scale.x, o->scale.x);
    }
    ItemDrawModel(item);
    vxPopMatrix();
}

void ALO_GlommDriveTrailDisplay(Task* task) {
    ItemDriveWork* d = ItemDriveOf(task);
    if (d == nullptr || d->trails[0] == nullptr || d->kind < 0 || d->kind >= kDriveKinds) return;
    float depth = 0.0f;
    GetViewDepth(&d->object.pos, 0.0f, &depth);
    if (!(std::fabs(depth) < kItemTrailRange)) return;
    const TrailStyle style = {0, kItemTrailHeadWidth, kItemTrailTailWidth, kItemTrailColours[d->kind][0],
                              kItemTrailColours[d->kind][1]};
    DrawTrail(&style, d->trails[0], &d->object.pos);
}

void ALO_GlommDriveDestructor(Task* task) {
    if (ItemDriveWork* d = ItemDriveOf(task)) {
        for (Trail*& t : d->trails) {
            if (t != nullptr) FreeTrail(nullptr, t);
            t = nullptr;
        }
    }
    if (AL_CarriedItemTask == task) AL_CarriedItemTask = nullptr;
    ALO_CommonDestructor(task);
}

void ALO_ItemDestructor(Task* task) {
    if (AL_CarriedItemTask == task) AL_CarriedItemTask = nullptr;
    ALO_CommonDestructor(task);
}

// ---- Eating ----

void AL_FruitBite(Task* eater, int32_t kind, int32_t last) {
    PomuData* d = PomuDataOf(eater);
    // The kind comes from saved data: one outside the fruit table has no effect.
    if (d == nullptr || kind < 0 || kind >= kFruitKinds) return;
    if (d->kind == kPomuKindChild) {
        AL_AddEvolution(eater, 0.005f);
        d->lowestLife = uint16_t(std::min<int32_t>(int32_t(d->lowestLife) + 3, d->life));
        AL_AddLife(eater, 5);
    } else {
        AL_AddEvolution(eater, 0.0012f);
        d->lowestLife = uint16_t(std::min<int32_t>(int32_t(d->lowestLife) + 3, 0xFFFF));
    }
    AL_ParamFeedItem(eater, kind, kItemTypeFruitBite, last);
}

int32_t AL_FruitBitesLeft(Task* fruit) {
    if (fruit == nullptr || fruit->exec != ALO_FruitExecutor || fruit->objectWork == nullptr) return 0;
    return fruit->objectWork->ang.z;
}
