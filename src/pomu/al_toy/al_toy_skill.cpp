#include "src/pomu/al_toy/al_toy_skill.h"

#include "platform/crt.h"
#include "port/vx_motionctl.h"
#include "src/kernel/stage_data.h"
#include "src/kernel/task.h"
#include "src/pomu/al_animal_parts.h"
#include "src/pomu/al_face.h"
#include "src/pomu/al_toy/al_book.h"
#include "src/pomu/al_toy/al_bubble.h"
#include "src/pomu/al_util.h"
#include "src/pomu/pomu_mode.h"
#include "src/pomu/pomu_work.h"
#include "src/stagecommon/stage_data_finds.h"

const PomuBehaviorFn AL_ToySkillTable[kToySkillCount] = {
    AL_SkillMotion330, AL_SkillHeldProp,    AL_SkillReadBook,  nullptr,
    AL_SkillMotion328, AL_SkillMotion334,   AL_SkillMotion331, AL_SkillMotion332,
    nullptr,           AL_SkillBlowBubbles, nullptr,           nullptr,
};

VxObject* AL_ToySkillPropOverride[int32_t(ToySkillProp::Count)] = {};

namespace {

constexpr int32_t kToySkillPropCount = int32_t(ToySkillProp::Count);
// The body nodes the props are shown on: the two hands.
constexpr int32_t kToySkillNodeHand1 = 4;
constexpr int32_t kToySkillNodeHand2 = 11;
// The garden's toy texture list ("AL_TOY") the held prop draws with.
constexpr int kToySkillToyTexlist = 10;

const char* const* ToySkillPropNames() {
    static const char* names[kToySkillPropCount] = {
        GardenToySkillDataName(GardenToySkillData::PropA),
        GardenToySkillDataName(GardenToySkillData::PropB),
        GardenToySkillDataName(GardenToySkillData::PropC),
        GardenToySkillDataName(GardenToySkillData::PropD),
        GardenToySkillDataName(GardenToySkillData::PropE),
        GardenToySkillDataName(GardenToySkillData::BubbleHand1),
        GardenToySkillDataName(GardenToySkillData::BubbleHand2),
        GardenToySkillDataName(GardenToySkillData::HeldProp),
    };
    return names;
}

StageDataFinds& ToySkillFinds() {
    static StageDataFinds finds("", "the toy skills' props", ToySkillPropNames(), kToySkillPropCount,
                                reinterpret_cast<const void* const*>(AL_ToySkillPropOverride));
    return finds;
}

float ToySkillRandom() { return crt::Rand01(); }

// n + trunc(u x span): a duration drawn from the game's generator.
int32_t ToySkillDuration(int32_t n, float span) { return n + crt::FloatToInt(ToySkillRandom() * span); }

void ToySkillMotion(PomuWork* work, int32_t entry) {
    if (work->motion.table != nullptr) BlendMotionControl(&work->motion, entry);
}

// The motion-ended flag the skills poll (bit 3 of the controller's flags).
bool ToySkillMotionEnded(const PomuWork* work) { return (work->motion.flags & kMotionCtlHeld) != 0; }

void ToySkillEye(Task* task) { AL_FaceSetEye(-1, kToySkillEye, task); }

// Shows the prop on the body node; a prop the data lacks is left out (the
// finds say so once).
void ToySkillAttach(Task* task, ToySkillProp prop, int32_t node) {
    if (VxObject* tree = AL_ToySkillProp(prop)) AL_SetNodeOverrideModel(task, tree, node);
}

// The timed skills: one motion with a prop on hand 2 for `base` plus up to
// `span` - 1 frames.
int32_t ToySkillTimed(Task* task, int32_t motion, ToySkillProp prop, float span) {
    PomuWork* work = PomuWorkOf(task);
    if (work == nullptr) return kBehaviorDone;
    PomuBehavior* b = &work->behavior;
    if (b->mode == 0) {
        ToySkillMotion(work, motion);
        ToySkillEye(task);
        ToySkillAttach(task, prop, kToySkillNodeHand2);
        b->timer = ToySkillDuration(600, span);
        b->mode = 1;
        return kBehaviorContinue;
    }
    const int32_t before = b->timer;
    b->timer = before - 1;
    return before <= 0 ? kBehaviorDone : kBehaviorContinue;
}

// Counts the behaviour's timer down: true once the value before the count
// was 0 or less (the end of the wait).
bool ToySkillCountDown(PomuBehavior* b) {
    const int32_t before = b->timer;
    b->timer = before - 1;
    return before <= 0;
}

void ToySkillMaybeEye(Task* task) {
    if (ToySkillRandom() < 0.5f) ToySkillEye(task);
}

// The held-prop slot of hand 1: empty once the skill is over.
void ToySkillClearHeldProp(PomuWork* work) { work->shape.heldProps[0] = AL_HeldProp{}; }

void ToySkillSetBook(PomuWork* work, uint8_t state) {
    Task* book = work->effectTask;
    if (book != nullptr && book->exec == BookExecutor && book->objectWork != nullptr) book->objectWork->action = state;
}

}  // namespace

VxObject* AL_ToySkillProp(ToySkillProp prop) {
    const int32_t item = int32_t(prop);
    if (item < 0 || item >= kToySkillPropCount) return nullptr;
    return ToySkillFinds().Node(item);
}

int32_t AL_PlayToySkill(Task* task) {
    const PomuData* data = PomuDataOf(task);
    if (data == nullptr) return 0;
    PomuBehaviorFn known[kToySkillCount];
    int32_t count = 0;
    for (int32_t bit = 0; bit < kToySkillCount; ++bit) {
        if ((data->toyKnowledge & (1u << bit)) != 0 && AL_ToySkillTable[bit] != nullptr)
            known[count++] = AL_ToySkillTable[bit];
    }
    // Nothing learned: nothing is picked (no index into an empty list).
    if (count == 0) return 0;
    int32_t pick = crt::FloatToInt(ToySkillRandom() * (float(count) - 0.0001f));
    if (pick < 0) pick = 0;
    if (pick >= count) pick = count - 1;
    AL_SetBehavior(task, known[pick], -1);
    return 1;
}

int32_t AL_SkillMotion330(Task* task) { return ToySkillTimed(task, kToySkillMotion330, ToySkillProp::A, 201.0f); }
int32_t AL_SkillMotion334(Task* task) { return ToySkillTimed(task, kToySkillMotion334, ToySkillProp::C, 201.0f); }
int32_t AL_SkillMotion331(Task* task) { return ToySkillTimed(task, kToySkillMotion331, ToySkillProp::D, 201.0f); }
int32_t AL_SkillMotion332(Task* task) { return ToySkillTimed(task, kToySkillMotion332, ToySkillProp::E, 301.0f); }

int32_t AL_SkillMotion328(Task* task) {
    PomuWork* work = PomuWorkOf(task);
    if (work == nullptr) return kBehaviorDone;
    PomuBehavior* b = &work->behavior;
    if (b->mode == 0) {
        ToySkillMotion(work, kToySkillMotion328);
        ToySkillEye(task);
        ToySkillAttach(task, ToySkillProp::B, kToySkillNodeHand1);
        b->mode = 1;
        return kBehaviorContinue;
    }
    if (!ToySkillMotionEnded(work)) return kBehaviorContinue;
    if (ToySkillRandom() < 0.2f) return kBehaviorDone;
    ToySkillMotion(work, ToySkillRandom() < 0.6f ? kToySkillMotion328 : kToySkillMotion329);
    return kBehaviorContinue;
}

int32_t AL_SkillHeldProp(Task* task) {
    PomuWork* work = PomuWorkOf(task);
    if (work == nullptr) return kBehaviorDone;
    PomuBehavior* b = &work->behavior;
    switch (b->mode) {
        case 0: {
            ToySkillMotion(work, kToySkillMotionHold);
            ToySkillMaybeEye(task);
            AL_HeldProp& slot = work->shape.heldProps[0];
            slot.tree = AL_ToySkillProp(ToySkillProp::Held);
            slot.texlist = GardenTexlist(kToySkillToyTexlist);
            slot.scale = 1.0f;
            slot.value = 0.0f;  // the prop's angle
            b->timer = ToySkillDuration(300, 101.0f);
            b->mode = 1;
            return kBehaviorContinue;
        }
        case 1:
            if (!ToySkillCountDown(b)) return kBehaviorContinue;
            if (ToySkillRandom() < 0.2f) {
                // The prop goes with the skill: the slot would otherwise keep
                // it in the hand through every later behaviour.
                ToySkillClearHeldProp(work);
                return kBehaviorDone;
            }
            ToySkillMaybeEye(task);
            ToySkillMotion(work, kToySkillMotionHoldShow);
            b->mode = 2;
            return kBehaviorContinue;
        default:
            if (!ToySkillMotionEnded(work)) return kBehaviorContinue;
            ToySkillMotion(work, kToySkillMotionHold);
            ToySkillMaybeEye(task);
            b->timer = ToySkillDuration(380, 181.0f);
            b->mode = 1;
            return kBehaviorContinue;
    }
}

int32_t AL_SkillReadBook(Task* task) {
    PomuWork* work = PomuWorkOf(task);
    if (work == nullptr) return kBehaviorDone;
    PomuBehavior* b = &work->behavior;
    switch (b->mode) {
        case 0:
            AL_SetShapeOneMask(task);
            ToySkillMotion(work, kToySkillMotionBookOpen);
            ToySkillMaybeEye(task);
            b->timer = ToySkillDuration(300, 101.0f);
            ALO_CreateBook(task);
            b->mode = 1;
            return kBehaviorContinue;
        case 1:
            if (!ToySkillCountDown(b)) return kBehaviorContinue;
            if (ToySkillRandom() < 0.3f) {
                ToySkillSetBook(work, kBookClosing);
                return kBehaviorDone;
            }
            ToySkillSetBook(work, kBookTurning);
            ToySkillMotion(work, kToySkillMotionBookTurn);
            b->mode = 2;
            return kBehaviorContinue;
        default:
            if (!ToySkillMotionEnded(work)) return kBehaviorContinue;
            ToySkillMotion(work, kToySkillMotionBookRead);
            b->timer = ToySkillDuration(120, 181.0f);
            b->mode = 1;
            return kBehaviorContinue;
    }
}

int32_t AL_SkillBlowBubbles(Task* task) {
    PomuWork* work = PomuWorkOf(task);
    if (work == nullptr) return kBehaviorDone;
    PomuBehavior* b = &work->behavior;
    if (b->mode == 0) {
        ToySkillMotion(work, kToySkillMotionBubbles);
        ToySkillEye(task);
        ToySkillAttach(task, ToySkillProp::BubbleHand1, kToySkillNodeHand1);
        ToySkillAttach(task, ToySkillProp::BubbleHand2, kToySkillNodeHand2);
        b->mode = 1;
        return kBehaviorContinue;
    }
    const int32_t t = b->timer;
    b->timer = t + 1;
    if (t > 60 && (t + 1) % 10 == 0 && ToySkillRandom() < 0.4f) {
        // The face point and the direction the face looks: the middle of the
        // eyes and of their forward axes, as the shape tree measured them.
        const PomuShapeBlock& s = work->shape;
        const VxVector p{(s.eyePos[0].x + s.eyePos[1].x) * 0.5f, (s.eyePos[0].y + s.eyePos[1].y) * 0.5f,
                         (s.eyePos[0].z + s.eyePos[1].z) * 0.5f};
        const VxVector d{(s.eyeAxis[0].x + s.eyeAxis[1].x) * 0.5f, (s.eyeAxis[0].y + s.eyeAxis[1].y) * 0.5f,
                         (s.eyeAxis[0].z + s.eyeAxis[1].z) * 0.5f};
        const float k = ToySkillRandom() * 0.1f + 0.2f;
        const float r2 = ToySkillRandom();
        const float r3 = ToySkillRandom();
        const VxVector velocity{d.x * k + r2 * 0.1f, d.y * k + 0.1f, d.z * k + r3 * 0.1f};
        const VxVector at{p.x + 0.5f * d.x, p.y + 0.5f * d.y + 0.05f, p.z + 0.5f * d.z};
        ALO_CreateShabon(&at, &velocity);
    }
    if (!ToySkillMotionEnded(work)) return kBehaviorContinue;
    if (ToySkillRandom() < 0.25f) return kBehaviorDone;
    ToySkillMotion(work, kToySkillMotionBubbles);
    b->timer = 0;
    return kBehaviorContinue;
}
