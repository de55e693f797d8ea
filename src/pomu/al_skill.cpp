// Skills and tricks: the six skill behaviours, the trick behaviours, the
// uniform pick among the known tricks and the toy knowledge query.
#include "src/pomu/al_skill.h"

#include <bit>

#include "platform/crt.h"
#include "port/vx_motionctl.h"
#include "src/object/ef_particles.h"
#include "src/pomu/al_decide.h"
#include "src/pomu/al_face.h"
#include "src/pomu/al_field.h"
#include "src/pomu/al_perception.h"
#include "src/pomu/al_util.h"
#include "src/pomu/al_walk.h"
#include "src/pomu/al_world.h"
#include "src/pomu/pomu_mode.h"
#include "src/pomu/pomu_work.h"
#include "src/sound/sound.h"

namespace {

constexpr int32_t kAlSkillSoundPriority = 110;
constexpr float kAlSkillWinScore = 0.99f;
constexpr int32_t kAlSkillTricksField = 151;  // the perception field of trick 12
constexpr float kAlSkillTricksFieldRadius = 5.0f;
constexpr int32_t kAlSkillTricksFieldFrames = 60;

float AlSkillRand() { return crt::Rand01(); }
// n + trunc(u (m - n + 1)): a length of n to m frames or motion ends.
int32_t AlSkillSpan(int32_t n, int32_t m) { return n + crt::FloatToInt(AlSkillRand() * float(m - n + 1)); }

void AlSkillBlend(PomuWork* work, int32_t motion, int32_t frames = -1) {
    if (work->motion.table == nullptr) return;
    if (frames < 0) BlendMotionControl(&work->motion, motion);
    else BlendMotionControlFrames(&work->motion, motion, uint16_t(frames));
}
// The pose restarts: the motion blends into its own start.
void AlSkillRestart(PomuWork* work, int32_t motion) { AlSkillBlend(work, motion); }
bool AlSkillMotionEnded(const PomuWork* work) { return (work->motion.flags & kMotionCtlEnded) != 0; }
// Sitting and lying are the posture entries 1 to 3; any other counts as
// standing.
bool AlSkillStanding(const PomuWork* work) { return work->motion.index < 1 || work->motion.index > 3; }

void AlSkillSound(Task* task, int32_t effect) {
    if (AL_AreaSteady()) PlaySoundEffectAt(&task->objectWork->pos, effect, 0, kAlSkillSoundPriority, 0);
}
void AlSkillFace(Task* task, int32_t eye, int32_t mouth) {
    AL_FaceSetEye(-1, eye, task);
    AL_FaceSetMouth(task, -1, mouth);
}
// Eye 1 with probability 0.7, else 3.
int32_t AlSkillEye13() { return AlSkillRand() < 0.7f ? 1 : 3; }
// The face of skills 0 and 4: eye 1 (0.7) or 3, mouth 2 (0.7) or 4.
void AlSkillFaceA(Task* task) {
    const int32_t eye = AlSkillEye13();
    AlSkillFace(task, eye, AlSkillRand() < 0.7f ? 2 : 4);
}

// The common end of a skill's try: finished with probability `chance`, else
// once it restarted `most` times; otherwise it counts one more restart and
// the caller restarts its pose.
bool AlSkillTryEnds(PomuBehavior& b, float chance, int32_t most) {
    if (AlSkillRand() < chance) return true;
    if (b.timer2 >= most) return true;
    b.timer2 += 1;
    return false;
}

// Skills 0 and 4: one of two motions over a 40-frame blend, the face; at each
// end of the motion a try (0.1, eleven restarts); every 60 frames the sound
// with probability 0.4 (skill 0) or the sound at frame 20 (skill 4).
int32_t AlSkillPairPose(Task* task, int32_t standingA, int32_t otherA, bool skill4) {
    PomuWork* work = PomuWorkOf(task);
    if (work == nullptr) return kBehaviorDone;
    PomuBehavior& b = work->behavior;
    if (b.mode == 0) {
        const int32_t first = AlSkillStanding(work) ? standingA : otherA;
        b.scratch = first + (AlSkillRand() < 0.5f ? 0 : 1);
        AlSkillBlend(work, b.scratch, 40);
        AlSkillFaceA(task);
        b.mode = 1;
        return kBehaviorContinue;
    }
    b.timer += 1;
    if (skill4) {
        if (b.timer == 20) AlSkillSound(task, 24686);
    } else if (b.timer % 60 == 0 && AlSkillRand() < 0.4f) {
        AlSkillSound(task, 24682);
    }
    if (AlSkillMotionEnded(work)) {
        if (AlSkillTryEnds(b, 0.1f, 11)) return kBehaviorDone;
        AlSkillRestart(work, b.scratch);
    }
    return kBehaviorContinue;
}

// Counts the ends of the running motion in timer2 until `scratch` of them.
int32_t AlSkillTrickEnds(Task* task, int32_t motion, int32_t n, int32_t m) {
    PomuWork* work = PomuWorkOf(task);
    if (work == nullptr) return kBehaviorDone;
    PomuBehavior& b = work->behavior;
    if (b.mode == 0) {
        AlSkillBlend(work, motion);
        b.scratch = AlSkillSpan(n, m);
        b.mode = 1;
        return kBehaviorContinue;
    }
    if (AlSkillMotionEnded(work)) b.timer2 += 1;
    return b.timer2 >= b.scratch ? kBehaviorDone : kBehaviorContinue;
}

// Plays the motion for n to m frames (the frame the motion starts counts).
int32_t AlSkillTrickFrames(Task* task, int32_t motion, int32_t n, int32_t m, int32_t sound = -1) {
    PomuWork* work = PomuWorkOf(task);
    if (work == nullptr) return kBehaviorDone;
    PomuBehavior& b = work->behavior;
    if (b.mode == 0) {
        AlSkillBlend(work, motion);
        b.timer = AlSkillSpan(n, m);
        if (sound >= 0) AlSkillSound(task, sound);
        b.mode = 1;
    }
    return --b.timer <= 0 ? kBehaviorDone : kBehaviorContinue;
}

// Plays the motion until it reports its end flag 0x8; `sparkleAt` (frames
// after the start, -1 none) makes the particle effect.
int32_t AlSkillTrickHeld(Task* task, int32_t motion, int32_t sparkleAt) {
    PomuWork* work = PomuWorkOf(task);
    if (work == nullptr) return kBehaviorDone;
    PomuBehavior& b = work->behavior;
    if (b.mode == 0) {
        AlSkillBlend(work, motion);
        b.mode = 1;
        return kBehaviorContinue;
    }
    b.timer += 1;
    if (b.timer == sparkleAt) {
        const VxVector at{work->object.pos.x, work->object.pos.y + 3.0f, work->object.pos.z};
        const VxVector up{0.0f, 0.05f, 0.0f};
        SpawnTwinkle(&at, &up, 1.0f);
    }
    if (work->motion.table == nullptr) return kBehaviorDone;
    return (work->motion.flags & kMotionCtlHeld) != 0 ? kBehaviorDone : kBehaviorContinue;
}

}  // namespace

int32_t AL_PickSetBit(uint32_t bits, int32_t width) {
    if (width <= 0) return -1;
    if (width < 32) bits &= (1u << width) - 1u;
    const int32_t count = std::popcount(bits);
    if (count == 0) return -1;
    int32_t pick = crt::FloatToInt(AlSkillRand() * (float(count) - 0.0001f));
    if (pick < 0) pick = 0;
    if (pick >= count) pick = count - 1;
    for (int32_t i = 0; i < 32; ++i) {
        if ((bits & (1u << i)) == 0) continue;
        if (pick-- == 0) return i;
    }
    return -1;
}

int32_t AL_PickKnownTrick(Task* task) {
    const PomuData* d = PomuDataOf(task);
    if (d == nullptr) return 0;
    // Only the known bits whose slot holds a trick take part.
    uint32_t known = 0;
    for (int32_t k = 0; k < kTrickSlots; ++k) {
        if ((uint32_t(d->knowledge) & (1u << k)) != 0 && AL_TrickTable[k] != nullptr) known |= 1u << k;
    }
    const int32_t slot = AL_PickSetBit(known, kTrickSlots);
    if (slot < 0) return 0;
    AL_SetBehavior(task, AL_TrickTable[slot], -1);
    return 1;
}

int32_t AL_KnowsToy(Task* task, int32_t n) {
    const PomuData* d = PomuDataOf(task);
    if (d == nullptr || n < 0 || n > 15) return 0;
    return (d->toyKnowledge & (1u << n)) != 0 ? 1 : 0;
}

void AL_IntentShowSkill(Task* task, float* best) {
    PomuData* d = PomuDataOf(task);
    if (d == nullptr || *best >= 1.0f) return;
    const float bar = float(AL_DriveOf(d, 326) + 20000);
    for (int i = 0; i < kSkillCount; ++i) {
        if ((uint8_t(d->condition[i]) & 0x80) == 0) continue;
        // No comparison with best: a later known skill replaces an earlier one.
        if (AlSkillRand() * 30000.0f > bar) {
            AL_SetBehavior(task, AL_SkillTable[i], -1);
            *best = kAlSkillWinScore;
        }
    }
}

// ---- The skills ----

int32_t AL_BehaviorSkill0(Task* task) { return AlSkillPairPose(task, 246, 244, false); }

int32_t AL_BehaviorSkill1(Task* task) {
    PomuWork* work = PomuWorkOf(task);
    if (work == nullptr) return kBehaviorDone;
    PomuBehavior& b = work->behavior;
    if (b.mode == 0) {
        b.scratch = AlSkillStanding(work) ? 243 : 242;
        AlSkillBlend(work, b.scratch);
        AlSkillFace(task, AlSkillEye13(), 8);
        b.mode = 1;
        return kBehaviorContinue;
    }
    b.timer += 1;
    if (b.timer == 180) {
        AL_FaceSetMouth(task, -1, 4);
        AlSkillSound(task, 24683);
    }
    // The motion's ends come every 60 frames: at each, a try with
    // probability 0.3 (0.4, eleven restarts).
    if (AlSkillMotionEnded(work) && AlSkillRand() < 0.3f) {
        if (AlSkillTryEnds(b, 0.4f, 11)) return kBehaviorDone;
        AlSkillRestart(work, b.scratch);
    }
    return kBehaviorContinue;
}

int32_t AL_BehaviorSkill2(Task* task) {
    PomuWork* work = PomuWorkOf(task);
    if (work == nullptr) return kBehaviorDone;
    PomuBehavior& b = work->behavior;
    if (b.mode == 0) {
        AlSkillFace(task, 3, 8);
        if (AlSkillRand() < 0.1f) AlSkillSound(task, 24620);
        b.mode = 1;
    }
    if (b.mode == 1) {
        // A new pose: motion 0 (0.2) until it ends, else 49 with a countdown.
        if (AlSkillRand() < 0.2f) {
            AlSkillBlend(work, 0);
            b.timer = -1;
        } else {
            AlSkillBlend(work, 49);
            b.timer = AlSkillSpan(60, 120);
            AlSkillSound(task, 4117);
        }
        b.mode = 2;
        return kBehaviorContinue;
    }
    const bool over = b.timer >= 0 && --b.timer <= 0;
    if (over || AlSkillMotionEnded(work)) {
        if (AlSkillTryEnds(b, 0.2f, 14)) return kBehaviorDone;
        b.mode = 1;
    }
    return kBehaviorContinue;
}

int32_t AL_BehaviorSkill3(Task* task) {
    PomuWork* work = PomuWorkOf(task);
    if (work == nullptr) return kBehaviorDone;
    PomuBehavior& b = work->behavior;
    if (b.mode == 0) {
        b.scratch = AlSkillStanding(work) ? 0 : 81;
        AlSkillBlend(work, b.scratch);
        AlSkillFace(task, 9, AlSkillRand() < 0.4f ? 8 : 0);
        b.mode = 1;
        b.timer = 0;
        return kBehaviorContinue;
    }
    if (b.mode == 2) {  // the pause
        if (--b.timer <= 0) {
            b.mode = 1;
            b.timer = 0;
        }
        return kBehaviorContinue;
    }
    if (++b.timer < 60) return kBehaviorContinue;
    b.timer = 0;
    if (AlSkillRand() < 0.3f) {
        if (AlSkillRand() < 0.4f || b.timer2 >= 3) return kBehaviorDone;
        b.timer2 += 1;
        AlSkillRestart(work, b.scratch);
        return kBehaviorContinue;
    }
    AlSkillSound(task, 4112);
    b.mode = 2;
    b.timer = 61;
    return kBehaviorContinue;
}

int32_t AL_BehaviorSkill4(Task* task) { return AlSkillPairPose(task, 248, 248, true); }

int32_t AL_BehaviorSkill5(Task* task) {
    PomuWork* work = PomuWorkOf(task);
    if (work == nullptr) return kBehaviorDone;
    PomuBehavior& b = work->behavior;
    if (b.mode == 0) {
        b.scratch = AlSkillStanding(work) ? 163 : 94;
        AlSkillBlend(work, b.scratch);
        AlSkillFace(task, AlSkillEye13(), 8);
        AlSkillSound(task, AlSkillRand() < 0.3f ? 24610 : 24611);
        b.mode = 1;
        return kBehaviorContinue;
    }
    if (++b.timer % 60 == 0 && AlSkillRand() < 0.3f) {
        if (AlSkillTryEnds(b, 0.4f, 11)) return kBehaviorDone;
        AlSkillRestart(work, b.scratch);
    }
    return kBehaviorContinue;
}

// ---- The tricks ----

int32_t AL_BehaviorTrick0(Task* task) { return AlSkillTrickEnds(task, 113, 120, 180); }
int32_t AL_BehaviorTrick1(Task* task) { return AlSkillTrickFrames(task, 321, 500, 800); }
int32_t AL_BehaviorTrick3(Task* task) { return AlSkillTrickEnds(task, 309, 4, 7); }
int32_t AL_BehaviorTrick4(Task* task) { return AlSkillTrickEnds(task, 280, 2, 4); }

int32_t AL_BehaviorTrick5(Task* task) {
    PomuWork* work = PomuWorkOf(task);
    if (work == nullptr) return kBehaviorDone;
    PomuBehavior& b = work->behavior;
    constexpr int32_t kSteps[3] = {318, 319, 320};
    if (b.mode == 0) {
        AlSkillBlend(work, kSteps[0]);
        b.mode = 1;
        return kBehaviorContinue;
    }
    if (b.mode <= 3) {
        // The three steps in turn, each when the one before ends, moving
        // forward; then motion 129.
        AL_MoveForward(task, 0.1f);
        if (!AlSkillMotionEnded(work) && work->motion.table != nullptr) return kBehaviorContinue;
        if (b.mode < 3) {
            AlSkillBlend(work, kSteps[b.mode]);
        } else {
            AlSkillBlend(work, 129);
            b.timer = AlSkillSpan(120, 180);
        }
        b.mode += 1;
        return kBehaviorContinue;
    }
    return --b.timer <= 0 ? kBehaviorDone : kBehaviorContinue;
}

int32_t AL_BehaviorTrick6(Task* task) { return AlSkillTrickFrames(task, 301, 120, 240); }

int32_t AL_BehaviorTrick7(Task* task) {
    // Goes to the nearest toy it saw and plays with it there; with none in
    // sight the trick is over.
    Task* toy = AL_NearestToy(task);
    if (toy == nullptr) return kBehaviorDone;
    ALW_SetTarget(task, toy);
    AL_SetBehavior(task, AL_BehaviorWalkToTarget, -1);
    AL_AddBehavior(task, AL_BehaviorTurnTowardTarget);
    AL_AddBehavior(task, AL_BehaviorTrick7Play);
    return kBehaviorContinue;
}

int32_t AL_BehaviorTrick7Play(Task* task) {
    PomuWork* work = PomuWorkOf(task);
    if (work == nullptr) return kBehaviorDone;
    PomuBehavior& b = work->behavior;
    if (b.mode == 0) {
        AlSkillBlend(work, 288);
        b.mode = 1;
        return kBehaviorContinue;
    }
    if (!AlSkillMotionEnded(work) && work->motion.table != nullptr) return kBehaviorContinue;
    if (b.mode == 1) {
        AlSkillBlend(work, 300);
        b.mode = 2;
        return kBehaviorContinue;
    }
    return kBehaviorDone;
}

int32_t AL_BehaviorTrick8(Task* task) {
    PomuWork* work = PomuWorkOf(task);
    if (work == nullptr) return kBehaviorDone;
    PomuBehavior& b = work->behavior;
    if (b.mode == 0) {
        AlSkillBlend(work, 282);
        b.scratch = 282;
        b.mode = 1;
        return kBehaviorContinue;
    }
    if (!AlSkillMotionEnded(work)) return work->motion.table != nullptr ? kBehaviorContinue : kBehaviorDone;
    // Each end is a try: finished with probability 0.4; else after 282 the
    // flourish 284 with probability 0.4, after 284 back to 282.
    if (AlSkillRand() < 0.4f) return kBehaviorDone;
    if (b.scratch == 282) {
        if (AlSkillRand() < 0.4f) {
            AlSkillBlend(work, 284);
            b.scratch = 284;
            AlSkillSound(task, 24711);
        }
    } else {
        AlSkillBlend(work, 282);
        b.scratch = 282;
    }
    return kBehaviorContinue;
}

int32_t AL_BehaviorTrick9(Task* task) {
    // Motion 58 or 60 (even chance), drawn on the first frame only.
    const PomuWork* work = PomuWorkOf(task);
    const bool first = work != nullptr && work->behavior.mode == 0;
    const int32_t motion = first && AlSkillRand() >= 0.5f ? 60 : 58;
    return AlSkillTrickFrames(task, motion, 600, 900);
}

int32_t AL_BehaviorTrick11(Task* task) {
    AL_SetBehavior(task, AL_BehaviorSettle, -1);
    AL_AddBehavior(task, AL_BehaviorTrick11Pose);
    return kBehaviorContinue;
}

int32_t AL_BehaviorTrick11Pose(Task* task) {
    // Motion 310 until it ends once.
    PomuWork* work = PomuWorkOf(task);
    if (work == nullptr) return kBehaviorDone;
    PomuBehavior& b = work->behavior;
    if (b.mode == 0) {
        AlSkillBlend(work, 310);
        b.mode = 1;
        return kBehaviorContinue;
    }
    return AlSkillMotionEnded(work) || work->motion.table == nullptr ? kBehaviorDone : kBehaviorContinue;
}

int32_t AL_BehaviorTrick12(Task* task) {
    // The field, the sparkle and the sound; the trick lasts as long as the
    // field (the next behaviour ends it).
    PomuWork* work = PomuWorkOf(task);
    if (work == nullptr) return kBehaviorDone;
    PomuBehavior& b = work->behavior;
    if (b.mode == 0) {
        AL_CreateChildField(kAlSkillTricksFieldFrames, &work->object.pos, task, kAlSkillTricksField,
                            kAlSkillTricksFieldRadius);
        const VxVector at{work->object.pos.x, work->object.pos.y + 3.0f, work->object.pos.z};
        const VxVector up{0.0f, 0.05f, 0.0f};
        SpawnTwinkle(&at, &up, 1.0f);
        AlSkillSound(task, 4115);
        b.timer = kAlSkillTricksFieldFrames;
        b.mode = 1;
    }
    return --b.timer <= 0 ? kBehaviorDone : kBehaviorContinue;
}

int32_t AL_BehaviorTrick13(Task* task) { return AlSkillTrickEnds(task, 306, 4, 7); }
int32_t AL_BehaviorTrick14(Task* task) { return AlSkillTrickFrames(task, 575, 400, 600, 24708); }
int32_t AL_BehaviorTrick18(Task* task) { return AlSkillTrickHeld(task, 285, 20); }
int32_t AL_BehaviorTrick19(Task* task) { return AlSkillTrickHeld(task, 303, -1); }
int32_t AL_BehaviorTrick20(Task* task) { return AlSkillTrickFrames(task, 391, 300, 500); }

const PomuBehaviorFn AL_SkillTable[kSkillCount] = {AL_BehaviorSkill0, AL_BehaviorSkill1, AL_BehaviorSkill2,
                                                   AL_BehaviorSkill3, AL_BehaviorSkill4, AL_BehaviorSkill5};

const PomuBehaviorFn AL_TrickTable[kTrickSlots] = {
    AL_BehaviorTrick0,
    AL_BehaviorTrick1,
    nullptr,
    AL_BehaviorTrick3,
    AL_BehaviorTrick4,
    AL_BehaviorTrick5,
    AL_BehaviorTrick6,
    AL_BehaviorTrick7,
    AL_BehaviorTrick8,
    AL_BehaviorTrick9,
    nullptr,
    AL_BehaviorTrick11,
    AL_BehaviorTrick12,
    AL_BehaviorTrick13,
    AL_BehaviorTrick14,
    nullptr,
    nullptr,
    nullptr,
    AL_BehaviorTrick18,
    AL_BehaviorTrick19,
    AL_BehaviorTrick20,
};
