#include "src/pomu/al_toy/al_bubble.h"

#include <cmath>

#include "platform/crt.h"
#include "port/vx_angle.h"
#include "port/vx_sprite.h"
#include "port/vx_texlist.h"
#include "src/kernel/stage_data.h"
#include "src/kernel/task.h"
#include "src/player/move_work.h"
#include "src/pomu/pomu_mode.h"
#include "src/stagecommon/stage_data_finds.h"

const VxSpriteFrame* AL_BubbleSpriteOverride = nullptr;
VxTexlist* AL_BubbleTexlistOverride = nullptr;

namespace {

constexpr const char* kBubbleName = "ALO_ShabonExecutor";
constexpr float kBubbleSlowSpeed = 0.05f;
constexpr float kBubbleDrag = 0.9f;
constexpr float kBubblePhaseStep = 0.15f;
constexpr int32_t kBubbleWobbleStep = 256;
// The garden's toy texture list ("AL_TOY").
constexpr int kBubbleToyTexlist = 10;

// The built-in sprite in place of a missing frame: 2 x 2 round the bubble
// (a bubble of size s is 2 s wide), the whole of the list's texture 0.
constexpr VxSpriteFrame kBubblePlainFrame = {2, 2, 1, 1, 0, 0, 255, 255, 0, 0};

// The bubble's age lives in the task's first spare word.
uint32_t& BubbleAge(Task* task) { return TaskSpareWord32(task, 0); }

const char* const* BubbleDataNames() {
    static const char* names[1] = {GardenToySkillDataName(GardenToySkillData::BubbleSprite)};
    return names;
}

StageDataFinds& BubbleFinds() {
    static StageDataFinds finds("", "the bubble", BubbleDataNames(), 1, nullptr);
    return finds;
}

VxTexlist* BubbleTexlist() {
    return AL_BubbleTexlistOverride != nullptr ? AL_BubbleTexlistOverride : GardenTexlist(kBubbleToyTexlist);
}

}  // namespace

const VxSpriteFrame* ALO_ShabonSprite() {
    if (AL_BubbleSpriteOverride != nullptr) return AL_BubbleSpriteOverride;
    // A miss is said once by the finds.
    return static_cast<const VxSpriteFrame*>(BubbleFinds().Record(0, uint32_t(sizeof(VxSpriteFrame))));
}

Task* ALO_CreateShabon(const VxVector* position, const VxVector* velocity) {
    Task* task = CreateTask(kBubbleLevel, ALO_ShabonExecutor, kBubbleName);
    if (task == nullptr) return nullptr;
    task->objectWork = AllocObjectWork();
    MoveWork* move = task->objectWork != nullptr ? CreateMoveWork(task) : nullptr;
    if (move == nullptr) {
        FreeTask(task);
        return nullptr;
    }
    move->gravity = 0.0f;
    move->probeHeight = 3.0f;
    move->floorBounce = 0.8f;
    move->groundFriction = 0.7f;
    if (velocity != nullptr) move->velocity = *velocity;
    ObjectWork* o = task->objectWork;
    if (position != nullptr) o->pos = *position;
    o->ang.x = crt::FloatToInt(crt::Rand01() * 360.0f * kDegreesToAngleF);
    o->scale.x = crt::Rand01() * 0.6f + 0.7f;  // the size
    o->scale.y = 0.0f;                         // the animation phase
    BubbleAge(task) = 0;
    task->sortedDisplay = ALO_ShabonDisplay;
    task->destructor = EmptyFunction;
    return task;
}

void ALO_ShabonExecutor(Task* task) {
    ObjectWork* o = task->objectWork;
    MoveWork* move = GetMoveWork(task);
    if (o == nullptr || move == nullptr) return;
    VxVector& v = move->velocity;
    if (std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z) > kBubbleSlowSpeed) {
        v.x *= kBubbleDrag;
        v.y *= kBubbleDrag;
        v.z *= kBubbleDrag;
    }
    o->scale.y += kBubblePhaseStep;
    if (o->scale.y > 1.0f) o->scale.y = 0.0f;
    uint32_t& age = BubbleAge(task);
    // Past its time the bubble ends on its next exec.
    if (age > uint32_t(kBubbleMaxAge)) task->exec = FreeTask;
    age += 1;
    o->pos.y += vxSin(o->ang.x) * 0.02f + 0.01f;
    o->ang.x += kBubbleWobbleStep;
    MoveIntegrate(task);
}

void ALO_ShabonDisplay(Task* task) {
    const ObjectWork* o = task->objectWork;
    if (o == nullptr || vxRenderState == nullptr) return;
    const VxSpriteFrame* frame = ALO_ShabonSprite();
    if (frame == nullptr) frame = &kBubblePlainFrame;
    const float size = o->scale.x;
    const VxSprite sprite{o->pos.x, o->pos.y, o->pos.z, size, size, 0, BubbleTexlist(), frame};
    // Source alpha over the picture, then the render state as it was.
    uint32_t& blend = vxRenderState->materialB;
    const uint32_t saved = blend;
    blend = WithBlendCodes(blend, 4, 5);
    vxDrawSprite3D(0, &sprite, kVxSpriteTranslucent);
    blend = saved;
}

int32_t ALO_ShabonAge(Task* task) {
    if (task == nullptr || task->exec != ALO_ShabonExecutor) return 0;
    return int32_t(BubbleAge(task));
}

int32_t ALO_CountShabons() {
    int32_t count = 0;
    Task* head = TaskLevelHeads[kBubbleLevel];
    if (head == nullptr) return 0;
    Task* t = head;
    do {
        if (t->exec == ALO_ShabonExecutor) ++count;
        t = t->next;
    } while (t != nullptr && t != head);
    return count;
}
