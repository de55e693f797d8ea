// The carried children of the flying carriers: see enemy_carried.h.
#include "src/enemy/enemy_carried.h"

#include <cmath>

#include "port/vx_angle.h"
#include "port/vx_chunk.h"
#include "port/vx_object.h"
#include "port/vx_texlist.h"
#include "port/vx_view.h"
#include "src/enemy/e_dosk.h"
#include "src/enemy/enemy.h"
#include "src/enemy/enemy_ground.h"
#include "src/enemy/enemy_light.h"
#include "src/enemy/enemy_sight.h"
#include "src/enemy/explosion/explosion.h"
#include "src/enemy/spark/spark.h"
#include "src/kernel/memory.h"
#include "src/kernel/world_freeze.h"
#include "src/land/c_colli.h"
#include "src/object/ef_tint.h"
#include "src/object/set.h"
#include "src/object/stage_lights.h"
#include "src/player/player.h"
#include "src/player/player_service.h"

namespace {

constexpr uint16_t kCarriedContactBits = kEnemyHitCeiling | kEnemyOnGround | kEnemyTouchingWall;
constexpr uint16_t kCarriedHitFlag = 0x4;
// A carried child's first shape leaves out the carrier's class until it is
// let go.
constexpr uint32_t kShapeClassExclusion = 0x100000;
static_assert(kCarrierReturnRequest == kEnemyReturnHome, "the return request is the sight routines' bit");

// The box of one axis from an angle's two low bytes: the high byte x 2 is the
// centre offset, the low byte x 2 the half width.
void AxisRange(float home, int32_t angle, float* high, float* low) {
    const float centre = 2.0f * float((angle >> 8) & 0xFF);
    const float half = 2.0f * float(angle & 0xFF);
    *high = home + centre + half;
    *low = home + centre - half;
}

float CarriedFraction(float value) { return std::fabs(value - std::trunc(value)); }

}  // namespace

const CarriedPlace kCarriedPlaces[kCarriedPlaceCount] = {
    {-16.1f, -13.9f, 0.0f, 0x4000}, {-16.1f, 6.95f, 12.04f, 0xEAAB},  {-16.1f, 6.95f, -12.04f, 0x9555},
    {-16.1f, 13.9f, 0.0f, 0xC000},  {-16.1f, -6.95f, 12.04f, 0x6AAB}, {-16.1f, -6.95f, -12.04f, 0x1555},
    {-33.1f, -12.1f, 0.0f, 0x4000}, {-33.1f, 0.05f, 12.04f, 0x4000},  {-33.1f, -0.05f, -12.04f, 0x4000},
};

CarrierPatrolBox* AllocCarrierPatrolBox(Task* task, const char* file, int32_t line) {
    if (task == nullptr) return nullptr;
    // A plain user work the placement's row asked for is not used by the
    // carriers: the box takes the slot.
    return static_cast<CarrierPatrolBox*>(AllocEnemyUserRecord(task, sizeof(CarrierPatrolBox), file, line));
}

CarrierPatrolBox* GetCarrierPatrolBox(const Task* carrier) {
    if (carrier == nullptr) return nullptr;
    return reinterpret_cast<CarrierPatrolBox*>(carrier->userWork);
}

void FillCarrierPatrolBox(CarrierPatrolBox* box, const ObjectWork* placement) {
    if (box == nullptr || placement == nullptr) return;
    box->enabled = 0;
    const int32_t angX = placement->ang.x & 0xFFFF, angZ = placement->ang.z & 0xFFFF;
    if (angX == 0 || angZ == 0) return;
    const VxVector& home = placement->pos;
    AxisRange(home.x, angX, &box->xHigh, &box->xLow);
    AxisRange(home.z, angZ, &box->zHigh, &box->zLow);
    box->yHigh = home.y + 200.0f * CarriedFraction(placement->scale.y);
    box->yLow = home.y - 200.0f * CarriedFraction(placement->scale.z);
    box->enabled = 1;
}

VxVector CarriedOffsetTurned(const VxVector& offset, int32_t heading) {
    // Turned as the toolkit turns a point of an enemy's frame.
    ObjectWork frame{};
    frame.ang.y = heading & 0xFFFF;
    VxVector out = offset;
    LocalToWorldVector(&frame, &out);
    return out;
}

void PlaceCarriedChild(ObjectWork* child, const ObjectWork* carrier, const VxVector& offset) {
    if (child == nullptr || carrier == nullptr) return;
    const VxVector d = CarriedOffsetTurned(offset, carrier->ang.y);
    child->pos = {carrier->pos.x + d.x, carrier->pos.y + d.y, carrier->pos.z + d.z};
    child->ang.y = carrier->ang.y;
}

void DriftCarriedChild(ObjectWork* child, const ObjectWork* carrier, const VxVector& offset) {
    if (child == nullptr || carrier == nullptr) return;
    const VxVector d = CarriedOffsetTurned(offset, carrier->ang.y);
    child->pos.x += 0.01f * d.x;
    child->pos.y += 0.01f * d.y;
    child->pos.z += 0.01f * d.z;
}

bool CarriedChildContact(Task* child, ObjectWork* object, EnemyWork* enemy, const CarrierPatrolBox* box) {
    (void)child;
    if (object == nullptr || enemy == nullptr) return false;
    enemy->flags = uint16_t(enemy->flags & ~kCarriedContactBits);
    if (box != nullptr && box->enabled == 1) {
        const VxVector& p = object->pos;
        if (p.x > box->xHigh || p.x < box->xLow || p.z > box->zHigh || p.z < box->zLow)
            enemy->flags |= kEnemyTouchingWall;
        if (p.y > box->yHigh) enemy->flags |= kEnemyHitCeiling;
        if (p.y < box->yLow) enemy->flags |= kEnemyOnGround;
    } else {
        EnemyProbeSurfaces(enemy, object);
        EnemyCeilingStep(enemy, object);
        EnemyGroundStep(enemy, object);
        EnemyWallStep(enemy, object);
    }
    return (enemy->flags & kCarriedContactBits) != 0;
}

bool CarriedBlastStep(Task* task, ObjectWork* object, bool large, bool frozen) {
    if (object == nullptr || frozen) return false;
    const float full = large ? 25.0f : 6.0f;
    const float step = large ? 1.0f : 0.04f;
    object->ang.y = (object->ang.y + 256) & 0xFFFF;
    if (object->scale.x < full) {
        const float grown = object->scale.x + step > full ? full : object->scale.x + step;
        const float widen = grown - object->scale.x;
        object->scale.x = grown;
        CollisionRecord* record = object->collision;
        if (record != nullptr) {
            record->radius += widen;
            if (record->shapes != nullptr && record->shapeCount > 1) record->shapes[1].a += widen;
        }
        (void)task;
        return false;
    }
    object->scale.y -= 0.05f;
    return object->scale.y <= -1.0f;
}

void StartCarriedBlast(Task* task, ObjectWork* object) {
    if (object == nullptr) return;
    object->scale.x = 5.0f;
    object->scale.y = 0.0f;
    CollisionEnableShape(task, 1);
    CollisionDisableShape(task, 0);
    if (task != nullptr) task->display = nullptr;
}

bool CarrierSeesPlayerAhead(const ObjectWork* carrier) {
    if (carrier == nullptr) return false;
    const int32_t player = GetNearestPlayer(&carrier->pos);
    if (player != 0 && player != 1) return false;
    const ObjectWork* p = PlayerObjectWorks[player];
    if (p == nullptr) return false;
    const float dx = p->pos.x - carrier->pos.x, dz = p->pos.z - carrier->pos.z;
    const float length = std::sqrt(dx * dx + dz * dz);
    if (!(length > 1e-6f)) return false;
    VxVector facing = {1.0f, 0.0f, 0.0f};
    LocalToWorldVector(carrier, &facing);
    return (dx * facing.x + dz * facing.z) / length > 0.906f;
}

int32_t CarriedPlayerTouch(Task* task) {
    if (task == nullptr) return 0;
    CollisionResetHitIterator();
    Task* partner = CollisionNextPlayerHitTask(task);
    if (partner == nullptr) return 0;
    return GetPlayerNumberOfTask(partner) >= 0 ? 1 : 0;
}

int32_t CarriedKind6Hit(Task* task) {
    if (task == nullptr) return 0;
    CollisionResetHitIterator();
    const Task* partner = CollisionNextClass1HitTask(task);
    return partner != nullptr && partner->objectWork != nullptr && partner->objectWork->kind == 6 ? 1 : 0;
}

Task* CreateCarrierJet(Task* parent, const VxVector* position, const VxVector* velocity, int32_t type) {
    return CreateEnemyJet(parent, position, type, velocity);
}
Task* CreateCarriedExplosion(const VxVector* position, int32_t kind) { return CreateExplosion(position, kind); }
void CreateCarriedSparks(const VxVector* position, int32_t count) { CreateSparks(count, position, nullptr); }
void CarriedExplosionParticle(const VxVector* position, float size) {
    const VxVector still = {0.0f, 0.0f, 0.0f};
    SpawnExplosionParticle(position, &still, size);
}

void CarrierJets(const ObjectWork* carrier, float mainX, bool slow, bool sideJets, CarrierJetMaker createJet) {
    VxVector velocity = {slow ? -0.3f : -0.7f, 0.0f, 0.0f};
    LocalToWorldVector(carrier, &velocity);
    VxVector main = {mainX, 0.0f, 0.0f};
    LocalToWorldPoint(carrier, &main);
    createJet(nullptr, &main, &velocity, 0);
    if (!sideJets) return;
    const VxVector side[3] = {{-15.0f, 14.0f, 0.0f}, {-15.0f, -7.0f, -13.0f}, {-15.0f, -7.0f, 13.0f}};
    for (const VxVector& s : side) {
        VxVector p = s;
        LocalToWorldPoint(carrier, &p);
        createJet(nullptr, &p, &velocity, 1);
    }
}

bool CarrierCruise(ObjectWork* o, EnemyWork* e, bool slotSpent, bool sideJets, CarrierJetMaker createJet) {
    UpdateReturnRequest(e, o);
    if (FindPlayerNearHome(e) != 0) o->flags |= kCarrierPlayerNear;
    else o->flags = uint16_t(o->flags & ~kCarrierPlayerNear);
    TurnByRequest(o, e);
    const bool near = (o->flags & kCarrierPlayerNear) != 0;
    if (!near || slotSpent) MoveInFacingFrame(e, o);
    if (!WorldFrozen()) {
        o->pos.y = e->home.y + 2.0f * vxSin(e->work8 & 0xFFFF);
        e->work8 = int32_t(uint32_t(e->work8) + 512u);
        if (std::fabs(e->float1) >= 10.0f)
            CarrierJets(o, -30.0f, (o->flags & (kCarrierReturnRequest | kCarrierPlayerNear)) != 0, sideJets, createJet);
    }
    return near;
}

bool DropKind6Hit(Task* task, ObjectWork* object, EnemyWork* enemy, CarriedHitTest kind6Hit) {
    if (enemy->catcherPlayer != 0xFF || kind6Hit(task) == 0) return false;
    object->flags = uint16_t(object->flags & ~kCarriedHitFlag);
    enemy->flags = uint16_t(enemy->flags & ~kEnemyHitByPlayer);
    return true;
}

void CarrierFrameEnd(Task* task, ObjectWork* o, EnemyWork* e, bool down, CarrierLightMaker createLight,
                     CarrierSoundAt soundOnceAt) {
    if (!WorldFrozen()) {
        EnemySavePosition(e, o);
        if ((o->flags & kCarrierPlayerNear) != 0) {
            VxVector p = {2.7f, -1.5f, 0.0f};
            LocalToWorldPoint(o, &p);
            createLight(task, &p, 2);
        }
        if (!down) soundOnceAt(&o->pos, 0x4011, EnemySoundOwner(o), 50, 80);
    }
    if (!down) CollisionRegister(task);
}

void DrawCarrierBody(const ObjectWork* o, VxTexlist* texlist, VxObject* tree) {
    SetStageLight(8);
    if (vxPushMatrix() != 0) {
        vxTranslateTop(&o->pos);
        const int32_t yaw = o->ang.y & 0xFFFF;
        if (yaw != 0xC000) vxRotateYTop((yaw + 0x4000) & 0xFFFF, nullptr);
        vxSetTexlist(texlist);
        vxResetChunkDrawState();
        vxWalkObjectTree(tree, &vxChunkNodeCallback);
        vxPopMatrix();
    }
    SetStageLight(StageLightIndexes.objectIndex);
}

void MountCarriedChild(ObjectWork* child, const ObjectWork* carrier, int32_t index) {
    const CarriedPlace& place = kCarriedPlaces[index];
    child->nextAction = uint8_t(index);
    child->scale = {place.x, place.y, place.z};
    child->ang.y = carrier->ang.y;
    child->ang.z = place.roll;
    PlaceCarriedChild(child, carrier, child->scale);
}

void SetCarriedChildSurfaces(EnemyWork* e, const ObjectWork* child) {
    e->probeOffset = {0.0f, 0.0f, 0.0f};
    e->ceilingClearance = 3.0f;
    e->wallRadius = 3.0f;
    e->groundOffset = -3.0f;
    e->wallBounce = 0.7f;
    e->groundBounce = 0.68f;
    e->groundFriction = 0.5f;
    e->targetAngle = child->ang.y & 0xFFFF;
    e->flags |= kEnemyDropsDrive;
    e->home = child->pos;
}

void OpenCarriedChild(ObjectWork* child) {
    CollisionRecord* record = child->collision;
    if (record != nullptr && record->shapes != nullptr && record->shapeCount > 0)
        record->shapes[0].flags &= ~kShapeClassExclusion;
}

bool CarriedChildLost(Task* task, uint16_t carrierDown) {
    const Task* carrier = task->parent;
    if (carrier == nullptr) return CheckRangeOutDefault(task) != 0;
    if (carrier->exec == &FreeTask || carrier->objectWork == nullptr ||
        (carrier->objectWork->flags & carrierDown) != 0) {
        task->exec = &FreeTask;
        return true;
    }
    return false;
}

bool CarriedChildHome(Task* task, ObjectWork* o, EnemyWork* e, const CarrierPatrolBox* box, bool frozen) {
    if (!frozen) {
        TurnAimToPlayer(o, &e->velocity);
        o->pos.x += e->velocity.x;
        o->pos.y += e->velocity.y;
        o->pos.z += e->velocity.z;
        e->acceleration = {0.0f, 0.0f, 0.0f};
    }
    return CarriedChildContact(task, o, e, box);
}

void CarriedChildFrameEnd(Task* task, ObjectWork* o, EnemyWork* e, bool over, bool frozen) {
    if (over) {
        task->exec = &FreeTask;
        return;
    }
    CollisionRegister(task);
    if (!frozen) {
        o->spare = uint16_t(o->spare + 1);
        e->timer = int16_t(e->timer + 1);
    }
}

bool CarriedSiblingNear(const Task* task, bool (*match)(const Task* sibling)) {
    const Task* carrier = task->parent;
    if (carrier == nullptr || carrier->child == nullptr) return false;
    const ObjectWork* o = task->objectWork;
    const Task* head = carrier->child;
    const Task* c = head;
    do {
        const ObjectWork* s = c->objectWork;
        if (c != task && s != nullptr && match(c)) {
            const float dx = s->pos.x - o->pos.x, dy = s->pos.y - o->pos.y, dz = s->pos.z - o->pos.z;
            if (dx * dx + dy * dy + dz * dz < 30.0f * 30.0f) return true;
        }
        c = c->next;
    } while (c != nullptr && c != head);
    return false;
}
