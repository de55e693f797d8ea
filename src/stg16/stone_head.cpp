// Stage 16's pushable stone heads: see stone_head.h.
#include "src/stg16/stone_head.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/crt.h"
#include "port/vx_chunk.h"
#include "port/vx_object.h"
#include "src/boss/common/scaled_draw.h"
#include "src/kernel/memory.h"
#include "src/land/c_colli.h"
#include "src/land/land.h"
#include "src/land/land_ground.h"
#include "src/object/ef_particles.h"
#include "src/object/plain_box.h"
#include "src/object/set.h"
#include "src/player/player.h"
#include "src/player/player_service.h"
#include "src/sound/sound.h"
#include "src/stg16/stg16_data.h"
#include "src/stg16/stg16_level.h"

namespace {

constexpr int32_t kStoneHeadClass = 4;
constexpr uint16_t kStoneHeadCarriableFlag = 0x40;
constexpr uint16_t kStoneHeadVisibleFlag = 0x100;
// The second shape is a little smaller than the first and sits lower.
constexpr float kInnerShapeShrink = 0.1f, kInnerShapeDrop = 2.0f;
// The head's dust: raised by s above the grab point, 11 s out on each side,
// size 2 s, speed 0.1.
constexpr float kDustHalfSize = 11.0f, kDustSize = 2.0f, kDustSpeed = 0.1f;
// The built-in shapes without the stage's templates (unit size, scaled by s).
const CollisionShape kHeadShapeBuiltIn0 = {0,     kShapeBox, 0x77,  0, 0, {0.0f, 11.0f, -12.0f},
                                           11.0f, 11.0f,     11.0f, 0, 0, 0};
const CollisionShape kHeadShapeBuiltIn1 = {0,     kShapeBox, 0x77,  0, 0, {0.0f, 11.0f, -12.0f},
                                           11.0f, 11.0f,     11.0f, 0, 0, 0};

float HeadRandom() { return float(crt::rand()) / 32768.0f; }

float HeadSizeOf(const ObjectWork* o) { return o->scale.x + 1.0f; }

VxVector HeadFacing(uint16_t angleY) { return {vxSin(angleY), 0.0f, vxCos(angleY)}; }

// The head's body centre: its grab point moved back 12 s along its facing.
VxVector HeadBodyPoint(const ObjectWork* head) {
    const float back = kStoneHeadBodyBehind * head->scale.x;
    const VxVector f = HeadFacing(uint16_t(head->ang.y));
    return {head->pos.x - f.x * back, head->pos.y, head->pos.z - f.z * back};
}

LandObjectNode* HeadLandOf(const Task* head) {
    return head != nullptr ? reinterpret_cast<LandObjectNode*>(head->userWork) : nullptr;
}

// The stage's collision shape, or the built-in one (said once).
CollisionShape HeadShape(Stg16Data item, const CollisionShape& builtIn) {
    StageItemFinds<Stg16Data>& finds = Stg16Finds();
    if (const void* record = finds.Record(item, sizeof(CollisionShape))) {
        CollisionShape shape;
        std::memcpy(&shape, record, sizeof shape);
        return shape;
    }
    return builtIn;
}

CollisionShape HeadScaledShape(CollisionShape shape, float s) {
    shape.centre = {shape.centre.x * s, shape.centre.y * s, shape.centre.z * s};
    shape.a *= s;
    shape.b *= s;
    shape.c *= s;
    return shape;
}

void MakeHeadCollision(Task* head, float s) {
    CollisionShape shapes[2] = {HeadScaledShape(HeadShape(Stg16Data::HeadShape0, kHeadShapeBuiltIn0), s),
                                HeadScaledShape(HeadShape(Stg16Data::HeadShape1, kHeadShapeBuiltIn1), s)};
    shapes[1].a -= kInnerShapeShrink;
    shapes[1].b -= kInnerShapeShrink;
    shapes[1].c -= kInnerShapeShrink;
    shapes[1].centre.y -= kInnerShapeDrop;
    CollisionInit(head, shapes, 2, kStoneHeadClass);
}

// The head's solid: a pool node copied from the stage's collision object
// (scaled s, turned by θ, at the body centre), listed for collision. Without
// the stage's object the head is not solid ground (said once).
void MakeHeadLand(Task* head, float s) {
    VxObject* templ = Stg16Finds().Node(Stg16Data::HeadSolid);
    if (templ == nullptr || LandModelOf(templ) == nullptr) return;
    LandObjectNode* n = AllocLandObject();
    if (n == nullptr) return;
    n->node = *templ;
    n->node.flags &= ~7u;
    n->node.child = nullptr;
    n->node.sibling = nullptr;
    const VxVector body = HeadBodyPoint(head->objectWork);
    n->node.pos[0] = body.x;
    n->node.pos[1] = body.y;
    n->node.pos[2] = body.z;
    n->node.ang[0] = 0;
    n->node.ang[1] = head->objectWork->ang.y;
    n->node.ang[2] = 0;
    n->node.scl[0] = n->node.scl[1] = n->node.scl[2] = s;
    n->user = 0;
    head->userWork = reinterpret_cast<TaskUserWork*>(n);
    AddDynamicCollision(kStoneHeadCollisionClass, head, &n->node);
}

// A player whose collision touches the head and who carries it is held at
// the grab point, facing the head (player 0 first).
void HoldCarryingPlayer(Task* head) {
    const ObjectWork* o = head->objectWork;
    const CollisionRecord* record = o->collision;
    if (record == nullptr) return;
    for (int32_t p = 0; p < 2; ++p) {
        Task* player = PlayerTasks[p];
        if (player == nullptr || PlayerWorks[p] == nullptr || PlayerWorks[p]->carriedObject != head) continue;
        bool hit = false;
        for (int32_t i = 0; i < record->hitCount && i < kCollisionHits; ++i)
            if (record->hits[i].partner == player) hit = true;
        if (!hit) continue;
        SetPlayerAngles(p, 0, uint16_t(o->ang.y) ^ 0x8000, 0);
        const VxVector f = HeadFacing(uint16_t(o->ang.y));
        SetPlayerPosition(p, o->pos.x + f.x, o->pos.y, o->pos.z + f.z);
        return;
    }
}

// The head's first exec: its angles and size from the groove, its place
// (the saved byte, or the low byte of the placement's Z angle when there is
// none), its solid and its collision.
void StoneHeadLoad(Task* head) {
    const Task* groove = head != nullptr ? head->parent : nullptr;
    const StoneHeadGroove* g = StoneHeadGrooveOf(groove);
    if (g == nullptr || head->objectWork == nullptr || groove->objectWork == nullptr) return;
    const ObjectWork* o = groove->objectWork;
    ObjectWork* h = head->objectWork;
    const float s = HeadSizeOf(o);
    head->exec = &StoneHeadExec;
    head->display = &StoneHeadDisplay;
    head->destructor = &StoneHeadDestructor;
    h->ang = o->ang;
    h->scale = {s, s, s};
    h->kind = kStoneHeadKind;
    h->flags = uint16_t(h->flags | kStoneHeadCarriableFlag);
    uint8_t b = groove->setEntry != nullptr ? GetSetObjectSavedByte(groove) : 0;
    if (b == 0) b = uint8_t(o->ang.z & 0xFF);
    PlaceStoneHead(head, *g, b);
    MakeHeadLand(head, s);
    MakeHeadCollision(head, s);
}

}  // namespace

StoneHeadGroove StoneHeadGrooveFor(const VxVector& position, uint16_t angleY, float scaleX, float scaleY) {
    const float s = scaleX + 1.0f;
    const float b = kStoneHeadMiddleAhead * s;
    const float c = kStoneHeadHalfLength * s * (scaleY + 0.5f);
    const VxVector f = HeadFacing(angleY);
    StoneHeadGroove g{};
    g.endA = {position.x + (b + c) * f.x, position.y, position.z + (b + c) * f.z};
    g.endE = {position.x + (b - c) * f.x, position.y, position.z + (b - c) * f.z};
    g.span = {g.endE.x - g.endA.x, g.endE.y - g.endA.y, g.endE.z - g.endA.z};
    return g;
}

VxVector ClampToGroove(const StoneHeadGroove& groove, const VxVector& point) {
    const float gx = groove.span.x, gz = groove.span.z;
    const float t = (point.x - groove.endA.x) * gx + (point.z - groove.endA.z) * gz;
    const float length2 = gx * gx + gz * gz;
    if (t <= 0.0f) return groove.endA;
    if (t >= length2) return groove.endE;
    const float f = t / length2;
    return {groove.endA.x + gx * f, groove.endA.y + groove.span.y * f, groove.endA.z + gz * f};
}

uint8_t StoneHeadPlaceByte(const StoneHeadGroove& groove, const VxVector& point) {
    const float gx = groove.span.x, gz = groove.span.z;
    // A groove of no length (scale x -1 or scale y -0.5) has no place along
    // it: byte 1, where it reloads at end A.
    if (gx * gx + gz * gz < kStoneHeadShortestGroove * kStoneHeadShortestGroove) return 1;
    const float f = gx != 0.0f ? (point.x - groove.endA.x) / gx : (point.z - groove.endA.z) / gz;
    float b = 255.0f * f;
    if (!(b >= 1.0f)) b = 1.0f;
    if (b > 255.0f) b = 255.0f;
    return uint8_t(crt::FloatToInt(b));
}

StoneHeadGroove* StoneHeadGrooveOf(const Task* grooveTask) {
    return grooveTask != nullptr ? reinterpret_cast<StoneHeadGroove*>(grooveTask->userWork) : nullptr;
}

Task* StoneHeadOf(const Task* grooveTask) { return grooveTask != nullptr ? grooveTask->child : nullptr; }

void PlaceStoneHead(Task* head, const StoneHeadGroove& groove, uint8_t b) {
    if (head == nullptr || head->objectWork == nullptr) return;
    const float f = float(b) / 255.0f;
    head->objectWork->pos = {groove.endA.x + groove.span.x * f, groove.endA.y, groove.endA.z + groove.span.z * f};
}

uint8_t SaveStoneHeadPosition(Task* grooveTask) {
    const StoneHeadGroove* g = StoneHeadGrooveOf(grooveTask);
    const Task* head = StoneHeadOf(grooveTask);
    if (g == nullptr || head == nullptr || head->objectWork == nullptr) return 0;
    const uint8_t b = StoneHeadPlaceByte(*g, head->objectWork->pos);
    if (grooveTask->setEntry != nullptr) grooveTask->setEntry->savedByte = b;
    return b;
}

// ---- The groove ----

void ObjectStoneHead(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if (Stg16LevelOrRangeGone(task)) return;
    ObjectWork* o = task->objectWork;
    auto* g = static_cast<StoneHeadGroove*>(CallocTagged(1, sizeof(StoneHeadGroove), __FILE__, __LINE__));
    if (g == nullptr) {
        FreeTask(task);
        return;
    }
    *g = StoneHeadGrooveFor(o->pos, uint16_t(o->ang.y), o->scale.x, o->scale.y);
    if (task->userWork != nullptr) FreeTaskWorkSlot(task, &task->userWork);
    task->userWork = reinterpret_cast<TaskUserWork*>(g);
    task->destructor = &StoneHeadGrooveDestructor;
    Task* head = CreateChildTask(kTaskWorkObject | kTaskWorkVelocity | kTaskWorkAux, &StoneHeadLoad, task);
    if (head == nullptr || head->objectWork == nullptr) {
        FreeTask(task);
        return;
    }
    task->exec = &StoneHeadGrooveExec;
    task->display = &StoneHeadGrooveDisplay;
}

void StoneHeadGrooveExec(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    Stg16LevelOrRangeGone(task);
}

void StoneHeadGrooveDisplay(Task* task) {
    const ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (o == nullptr) return;
    const float s = HeadSizeOf(o);
    vxPushMatrix();
    vxTranslate(vxCurrentMatrix(), o->pos.x, o->pos.y, o->pos.z);
    if (o->ang.y != 0) vxRotateY(vxCurrentMatrix(), o->ang.y);
    VxObject* node = Stg16Finds().ChunkNode(Stg16Data::GrooveModel);
    if (node != nullptr) {
        const VxVector scale = {s, 1.0f, s * (o->scale.y + 1.0f)};
        DrawChunkModelScaled(&scale, static_cast<VxChunkModel*>(node->model));
    } else {
        // A flat slab along the groove: from end E to end A.
        const float c = kStoneHeadHalfLength * s * (o->scale.y + 0.5f);
        vxTranslate(vxCurrentMatrix(), 0.0f, -1.0f, kStoneHeadMiddleAhead * s);
        DrawCarBox(4.0f * s, 0.5f, std::fabs(c) + 1.0f, kStoneGroovePlainColour, 0xFFFFFFFFu);
    }
    vxPopMatrix();
}

void StoneHeadGrooveDestructor(Task* task) {
    if (task == nullptr) return;
    SaveStoneHeadPosition(task);
    if (StoneHeadGroove* g = StoneHeadGrooveOf(task)) {
        task->userWork = nullptr;
        FreeTagged(g, __FILE__, __LINE__);
    }
}

// ---- The head ----

void StoneHeadExec(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    const StoneHeadGroove* g = StoneHeadGrooveOf(task->parent);
    if (g == nullptr) return;
    ObjectWork* o = task->objectWork;
    const float s = o->scale.x;
    const VxVector before = HeadBodyPoint(o);
    o->pos = ClampToGroove(*g, o->pos);
    HoldCarryingPlayer(task);
    SlideObjectStep(task);
    const VxVector body = HeadBodyPoint(o);
    const VxVector move = {body.x - before.x, body.y - before.y, body.z - before.z};
    for (int32_t p = 0; p < 2; ++p) {
        if (LandCarryRecord* r = LandCarryOf(task, p)) {
            r->angleChange = {0, 0, 0};
            r->positionChange = move;
        }
    }
    if (LandObjectNode* n = HeadLandOf(task)) {
        n->node.pos[0] = body.x;
        n->node.pos[1] = body.y;
        n->node.pos[2] = body.z;
    }
    if (IsPlayerNearPoint(&body, kStoneHeadNearRadius) != 0) o->flags = uint16_t(o->flags | kStoneHeadVisibleFlag);
    else o->flags = uint16_t(o->flags & ~kStoneHeadVisibleFlag);
    const uint32_t owner = SoundOwnerKey(task);
    if (move.x * move.x + move.y * move.y + move.z * move.z > kStoneHeadMoveSquared) {
        PlaySoundEffect(kStoneHeadSound, owner, 0, 0);
        SetSoundEffectVolume(kStoneHeadSoundVolume, -1, owner);
        if (HeadRandom() < kStoneHeadDustChance) {
            const VxVector centre = {o->pos.x, o->pos.y + s, o->pos.z};
            const VxAngle3 angles = {0, o->ang.y, 0};
            SpawnDustRectOutline(&centre, kDustHalfSize * s, kDustHalfSize * s, &angles, kDustSize * s,
                                 1.0f + HeadRandom(), kDustSpeed);
        }
        task->spare[0] = 1;
    } else {
        StopOwnerSoundEffects(owner);
        // A head that has moved and now rests says once where it lies along
        // its groove (the byte its groove saves).
        if (task->spare[0] != 0) {
            task->spare[0] = 0;
            char line[64];
            std::snprintf(line, sizeof line, "stg16 head: at rest at byte %u\n",
                          unsigned(StoneHeadPlaceByte(*g, o->pos)));
            StageDataSayOnce(line);
        }
    }
}

void StoneHeadDisplay(Task* task) {
    const ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (o == nullptr) return;
    const float s = o->scale.x;
    const VxVector body = HeadBodyPoint(o);
    vxPushMatrix();
    vxTranslate(vxCurrentMatrix(), body.x, body.y, body.z);
    if (o->ang.y != 0) vxRotateY(vxCurrentMatrix(), o->ang.y);
    if (VxObject* node = Stg16Finds().ChunkNode(Stg16Data::HeadModel)) {
        DrawChunkModelUniformScaled(static_cast<VxChunkModel*>(node->model), s);
    } else {
        DrawCarBox(kDustHalfSize * s, kDustHalfSize * s, kDustHalfSize * s, kStoneHeadPlainColour, 0xFFFFFFFFu);
    }
    vxPopMatrix();
}

void StoneHeadDestructor(Task* task) {
    if (task == nullptr) return;
    StopOwnerSoundEffects(SoundOwnerKey(task));
    for (int32_t p = 0; p < 2; ++p)
        if (PlayerWorks[p] != nullptr && PlayerWorks[p]->carriedObject == task) PlayerWorks[p]->carriedObject = nullptr;
    if (LandObjectNode* n = HeadLandOf(task)) {
        task->userWork = nullptr;
        if (n->node.model != nullptr) RemoveDynamicCollision(task, &n->node);
        FreeLandObject(n);
    }
}
