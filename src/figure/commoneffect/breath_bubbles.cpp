// Breath bubbles: see breath_bubbles.h.
#include "src/figure/commoneffect/breath_bubbles.h"

#include <cmath>

#include "platform/crt.h"
#include "port/vx_angle.h"
#include "port/vx_sprite.h"
#include "port/vx_texlist.h"
#include "src/kernel/memory.h"
#include "src/object/o_barrier.h"
#include "src/player/player.h"
#include "src/player/player_service.h"

namespace {

constexpr const char* kBreathBubbleSource = "..\\..\\src\\figure\\commoneffect\\breath_bubbles";

// The rows of ids 0, 4 and 5: the same values.
constexpr BreathBubbleTuningRow BreathRow(int32_t id, float pushOut, float largest, float smallest, float spread,
                                          float chance, float growth) {
    return {id,     0.0f,   2.0f,   0.0f,   2.0f, pushOut, largest, smallest, 0.3f,
            0.961f, 0.015f, spread, chance, 8.0f, growth,  0.3f,    0.12f};
}

}  // namespace

const BreathBubbleTuningRow BreathBubbleTuning[kBreathBubbleTuningRows] = {
    BreathRow(2, 0.1f, 0.4f, 0.2f, 0.05f, 0.1f, 0.08f),  BreathRow(2, 0.15f, 1.0f, 0.3f, 0.15f, 0.9f, 0.08f),
    BreathRow(2, 0.15f, 0.4f, 0.2f, 0.15f, 0.4f, 0.08f), BreathRow(0, 0.09f, 0.4f, 0.2f, 0.03f, 0.1f, 0.1f),
    BreathRow(0, 0.15f, 1.0f, 0.3f, 0.15f, 0.9f, 0.1f),  BreathRow(0, 0.15f, 0.4f, 0.2f, 0.15f, 0.4f, 0.1f),
    BreathRow(4, 0.09f, 0.4f, 0.2f, 0.03f, 0.1f, 0.1f),  BreathRow(4, 0.15f, 1.0f, 0.3f, 0.15f, 0.9f, 0.1f),
    BreathRow(4, 0.15f, 0.4f, 0.2f, 0.15f, 0.4f, 0.1f),  BreathRow(8, 0.05f, 0.3f, 0.15f, 0.05f, 0.1f, 0.1f),
    BreathRow(8, 0.1f, 1.0f, 0.3f, 0.15f, 0.9f, 0.1f),   BreathRow(8, 0.1f, 0.3f, 0.1f, 0.15f, 0.3f, 0.1f),
    BreathRow(5, 0.09f, 0.4f, 0.2f, 0.03f, 0.1f, 0.1f),  BreathRow(5, 0.15f, 1.0f, 0.3f, 0.15f, 0.9f, 0.1f),
    BreathRow(5, 0.15f, 0.4f, 0.2f, 0.15f, 0.4f, 0.1f),
};

const BreathBubbleTuningRow* BreathBubbleRowsOf(int32_t characterId) {
    for (int i = 0; i < kBreathBubbleTuningRows; i += kBreathBubbleStates)
        if (BreathBubbleTuning[i].characterId == characterId) return &BreathBubbleTuning[i];
    return nullptr;
}

namespace {

// The sprite of a bubble: the whole texture, two units square round its
// centre, so that a scale of the radius draws the bubble's full size.
constexpr VxSpriteFrame kBreathBubbleFrame = {2, 2, 1, 1, 0, 0, 255, 255, int16_t(kBarrierTexBubble), 0};

float BreathRand() { return crt::Rand01(); }

VxVector BreathUnit(const VxVector& v) {
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    if (!(length > 0.0f)) return {0.0f, 0.0f, 0.0f};
    return {v.x / length, v.y / length, v.z / length};
}

// The owner's number kept in the task; only players 0 and 1 count.
int32_t BreathOwner(const ObjectWork* o) {
    const float value = o->scale.x;
    if (!(value >= 0.0f && value < 2.0f)) return -1;
    return crt::FloatToInt(value);
}

int16_t& BreathCounter(ObjectWork* o) { return *reinterpret_cast<int16_t*>(&o->spare); }

void UnlinkBreathBubble(BreathBubbleList* list, BreathBubble* b) {
    if (b->prev != nullptr) b->prev->next = b->next;
    else list->head = b->next;
    if (b->next != nullptr) b->next->prev = b->prev;
    FreeTagged(b, kBreathBubbleSource, 80);
}

// A new bubble at the owner's mouth, at the head of the list; nothing when the
// block cannot be had.
void ReleaseBreathBubble(BreathBubbleList* list, const BreathBubbleTuningRow& row, const PlayerWork* work,
                         PlayerVelocityWork* velocityWork) {
    auto* b = static_cast<BreathBubble*>(AllocTagged(sizeof(BreathBubble), kBreathBubbleSource, 90));
    if (b == nullptr) return;
    const VxVector* nodes = work->draw.nodes;
    b->position = nodes[kBreathBubbleMouthPoint];
    b->maximumRadius = row.smallestRadius + BreathRand() * (row.largestRadius - row.smallestRadius);
    b->radius = b->maximumRadius * 0.1f;
    const VxVector facing = BreathUnit(nodes[kBreathBubbleFacing]);
    const VxVector owner =
        velocityWork != nullptr ? PlayerVelocityOf(velocityWork)->velocity : VxVector{0.0f, 0.0f, 0.0f};
    b->velocity.x = facing.x * row.pushOut + 0.9f * owner.x + (BreathRand() - 0.5f) * 2.0f * row.velocitySpread;
    b->velocity.y = facing.y * row.pushOut + 0.9f * owner.y + (BreathRand() - 0.5f) * 2.0f * row.velocitySpread;
    b->velocity.z = facing.z * row.pushOut + 0.9f * owner.z + (BreathRand() - 0.5f) * 2.0f * row.velocitySpread;
    b->angle = int16_t(crt::FloatToInt(BreathRand() * 1080.0f * kDegreesToAngle2PlacesF));
    b->spin = int16_t(crt::FloatToInt((BreathRand() - 0.5f) * row.spinRange * kDegreesToAngle2PlacesF));
    b->shape = 1.0f - BreathRand() * row.shapeSpread;
    b->surface = work->probes[0].aboveHeight;
    b->prev = nullptr;
    b->next = list->head;
    if (list->head != nullptr) list->head->prev = b;
    list->head = b;
}

// Out of the head's sphere: along the line from its centre to just outside it,
// up or sideways only.
void BreathPushOutOfHead(BreathBubble* b, const VxVector& centre, float radius) {
    const VxVector d{b->position.x - centre.x, b->position.y - centre.y, b->position.z - centre.z};
    const float squared = d.x * d.x + d.y * d.y + d.z * d.z;
    const float reach = radius + b->radius;
    if (!(squared < reach * reach) || !(squared > 0.01f)) return;
    const float k = (reach + 0.1f) / std::sqrt(squared);
    VxVector push{centre.x + d.x * k - b->position.x, centre.y + d.y * k - b->position.y,
                  centre.z + d.z * k - b->position.z};
    if (push.y < 0.0f) push.y = 0.0f;
    b->position.x += push.x;
    b->position.y += push.y;
    b->position.z += push.z;
}

}  // namespace

Task* CreateBreathBubbles(int32_t player) {
    if (player < 0 || player > 1) return nullptr;
    Task* task = CreateTaskWithWorks(kTaskWorkObject | kTaskWorkUser, 1, BreathBubblesSetUp, "ObjectMizuiki");
    if (task == nullptr) return nullptr;
    task->objectWork->scale.x = float(player);
    BreathBubbleListOf(task)->owner = PlayerObjectWorks[player];
    return task;
}

BreathBubbleList* BreathBubbleListOf(Task* task) { return TaskUserWorkAs<BreathBubbleList>(task); }

int32_t CountBreathBubbles(const Task* task) {
    const BreathBubbleList* list = BreathBubbleListOf(const_cast<Task*>(task));
    int32_t n = 0;
    for (const BreathBubble* b = list != nullptr ? list->head : nullptr; b != nullptr; b = b->next) ++n;
    return n;
}

void BreathBubblesSetUp(Task* task) {
    BreathBubbleList* list = BreathBubbleListOf(task);
    ObjectWork* o = task->objectWork;
    if (list == nullptr || o == nullptr) {
        FreeTask(task);
        return;
    }
    task->exec = BreathBubblesExec;
    task->display = BreathBubblesDisplay;
    task->destructor = BreathBubblesDestructor;
    list->head = nullptr;
    o->kind = 0;
    o->action = 0;
    BreathCounter(o) = 0;
    // The first player's character chooses the rows for every owner.
    list->rows = BreathBubbleRowsOf(GetPlayerCharacterId(0));
}

void BreathBubblesExec(Task* task) {
    BreathBubbleList* list = BreathBubbleListOf(task);
    ObjectWork* o = task->objectWork;
    const int32_t owner = o != nullptr ? BreathOwner(o) : -1;
    const ObjectWork* ownerObject = owner >= 0 ? PlayerObjectWorks[owner] : nullptr;
    const PlayerWork* work = owner >= 0 ? PlayerWorks[owner] : nullptr;
    if (list == nullptr || ownerObject == nullptr || ownerObject != list->owner || work == nullptr) {
        FreeTask(task);
        return;
    }
    // The state picks the row: the harder breathing of the owner's next action
    // 27, during a burst (1) or after it (2).
    if (ownerObject->nextAction == kBreathBubbleBurstAction) o->action = o->kind != 0 ? 1 : 2;
    else o->action = 0;
    const VxVector* nodes = work->draw.nodes;
    if (list->rows != nullptr) {
        const BreathBubbleTuningRow& row = list->rows[o->action];
        bool release = false;
        if (o->kind != 0) {
            release = o->action != 0 || BreathRand() < row.releaseChance;
            int16_t& counter = BreathCounter(o);
            if (counter-- == 0) o->kind = 0;
        } else {
            release = o->action != 0 && row.releaseChance > BreathRand();
            if (work->motion.frame <= 1.0f) {
                o->kind = 1;
                BreathCounter(o) = kBreathBubbleBurstFrames;
            }
        }
        const GroundProbe& probe = work->probes[0];
        const float depth = probe.aboveHeight - nodes[kBreathBubbleMouthPoint].y;
        if (release && (probe.aboveAttributes & 0x2u) != 0 && depth > 0.0f && depth < kBreathBubbleDepthLimit)
            ReleaseBreathBubble(list, row, work, PlayerVelocityWorks[owner]);
    }
    // The head's sphere: through the mouth, its centre twice as far beyond
    // the reference point ahead of the head.
    const BreathBubbleTuningRow* rows = list->rows != nullptr ? list->rows : &BreathBubbleTuning[0];
    const BreathBubbleTuningRow& row = rows[o->action];
    const VxVector& mouth = nodes[kBreathBubbleMouthPoint];
    const VxVector ahead = BreathUnit(nodes[kBreathBubbleHeadDirection]);
    const VxVector& head = nodes[kBreathBubbleHeadPoint];
    const VxVector d{(head.x + ahead.x * row.mouthLead - mouth.x) * 2.0f,
                     (head.y + ahead.y * row.mouthLead - mouth.y) * 2.0f,
                     (head.z + ahead.z * row.mouthLead - mouth.z) * 2.0f};
    const VxVector centre{mouth.x + d.x, mouth.y + d.y, mouth.z + d.z};
    const float radius = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    for (BreathBubble* b = list->head; b != nullptr;) {
        BreathBubble* next = b->next;
        b->position.x += b->velocity.x;
        b->position.y += b->velocity.y;
        b->position.z += b->velocity.z;
        b->velocity.y += row.buoyancy;
        b->velocity.x *= row.damping;
        b->velocity.y *= row.damping;
        b->velocity.z *= row.damping;
        BreathPushOutOfHead(b, centre, radius);
        b->radius = std::fmin(b->radius + row.growth, b->maximumRadius);
        if (b->surface <= b->position.y) {
            UnlinkBreathBubble(list, b);
            b = next;
            continue;
        }
        if (b->position.y + b->radius > b->surface) b->radius = b->surface - b->position.y;
        if (BreathRand() < row.wobbleChance) {
            b->velocity.x += (BreathRand() - 0.5f) * row.wobbleSize;
            b->velocity.z += (BreathRand() - 0.5f) * row.wobbleSize;
        }
        b->angle = int16_t(b->angle + b->spin);
        b = next;
    }
    BreathCounter(o) = int16_t(BreathCounter(o) + 1);
}

void BreathBubblesDisplay(Task* task) {
    const BreathBubbleList* list = BreathBubbleListOf(task);
    if (list == nullptr || list->head == nullptr || vxRenderState == nullptr) return;
    uint32_t& blend = vxRenderState->materialB;
    blend = WithBlendCodes(blend, 4, 1);
    for (const BreathBubble* b = list->head; b != nullptr; b = b->next) {
        const VxSprite sprite{b->position.x,        b->position.y, b->position.z,   b->radius,
                              b->radius * b->shape, b->angle,      &BarrierTexlist, &kBreathBubbleFrame};
        vxDrawSprite3D(0, &sprite, kVxSpriteRotate | kVxSpriteTranslucent);
    }
    blend = WithBlendCodes(blend, 4, 5);
}

void BreathBubblesDestructor(Task* task) {
    BreathBubbleList* list = BreathBubbleListOf(task);
    if (list == nullptr) return;
    while (list->head != nullptr) UnlinkBreathBubble(list, list->head);
}
