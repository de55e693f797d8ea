// Attention and mischief. The attention row greets a player not met for long
// (shyly one it dislikes), comes close to one it loves, or has a creature of
// the second variant sulk by one it strongly dislikes; the mischief row lets
// the cheeky second-variant forms play pranks.
#include "src/pomu/al_attention.h"

#include "platform/crt.h"
#include "port/vx_math.h"
#include "port/vx_motionctl.h"
#include "src/kernel/task.h"
#include "src/player/move_work.h"
#include "src/player/player.h"
#include "src/pomu/al_behavior.h"
#include "src/pomu/al_decide.h"
#include "src/pomu/al_face.h"
#include "src/pomu/al_param.h"
#include "src/pomu/al_perception.h"
#include "src/pomu/al_relation.h"
#include "src/pomu/pomu_data.h"
#include "src/pomu/pomu_mode.h"
#include "src/pomu/pomu_work.h"
#include "src/sound/sound.h"

namespace {

constexpr int32_t kAttentionSoundPriority = 110;
constexpr int32_t kAttentionWalkFrames = 1000;  // the longest walk toward the player
constexpr float kAttentionNear = 5.0f;
constexpr int32_t kAttentionShowFrames = 240;  // a greeting ends by then even if its motion loops
constexpr int32_t kAttentionDrive = 318;

float AttentionU() { return crt::Rand01(); }
int32_t AttentionFrames(int32_t n, int32_t span) { return n + crt::FloatToInt(AttentionU() * float(span)); }

void AttentionBlend(PomuWork* work, int32_t motion, uint16_t frames) {
    if (work->motion.table != nullptr) BlendMotionControlFrames(&work->motion, motion, frames);
}
bool AttentionMotionEnded(const PomuWork* work) {
    return work->motion.table == nullptr || (work->motion.flags & kMotionCtlEnded) != 0;
}
void AttentionSound(PomuWork* work, int32_t effect) {
    if (AL_AreaSteady()) PlaySoundEffectAt(&work->object.pos, effect, 0, kAttentionSoundPriority, 0);
}
uint8_t& AttentionMood(PomuData* d, int32_t offset) { return d->emotion.moods[offset - 300]; }

bool AttentionAdult(const PomuData* d) { return d->kind != kPomuKindChild; }

// The prank score of a creature by its P332: 1 - (100 - P332) 0.005 0.3.
float AttentionPrankScore(const PomuData* d) { return 1.0f - float(100 - AL_PersonalityOf(d, 332)) * 0.005f * 0.3f; }

// Walks toward the player: the target is the player's position, the creature
// turns toward it and pushes along its facing on the ground. The squared
// distance to the player, or -1 without a player.
float AttentionWalkToPlayer(Task* task, PomuWork* work) {
    MoveWork* move = GetMoveWork(task);
    const ObjectWork* player = PlayerObjectWorks[0];
    if (move == nullptr || player == nullptr) return -1.0f;
    move->target = player->pos;
    const float dx = player->pos.x - work->object.pos.x, dz = player->pos.z - work->object.pos.z;
    MoveTurnToTarget(task, 512);
    if ((move->flags & kMoveOnGround) != 0) {
        move->acceleration.x = 0.03f * vxSin(work->object.ang.y);
        move->acceleration.z = 0.03f * vxCos(work->object.ang.y);
    }
    return dx * dx + dz * dz;
}

// A short pose toward the player: the motion and its sound, then
// `frames` + trunc(u x span) frames turning toward the player.
int32_t AttentionPose(Task* task, int32_t motion, int32_t sound, int32_t frames, int32_t span) {
    PomuWork* work = PomuWorkOf(task);
    if (work == nullptr) return kBehaviorDone;
    PomuBehavior& b = work->behavior;
    if (b.mode == 0) {
        AttentionBlend(work, motion, 15);
        AttentionSound(work, sound);
        b.timer = AttentionFrames(frames, span);
        b.mode = 1;
        return kBehaviorContinue;
    }
    MoveTurnToPlayer(task, 0, 512);
    b.timer -= 1;
    return b.timer <= 0 ? kBehaviorDone : kBehaviorContinue;
}

}  // namespace

// ---- Intentions ----

void AL_IntentPlayerAttention(Task* task, float* best) {
    PomuWork* work = PomuWorkOf(task);
    PomuData* d = PomuDataOf(task);
    if (d == nullptr || *best >= 1.0f || !AttentionAdult(d) || AL_SeenPlayer(task) == nullptr) return;
    const PomuRelation* r = AL_CurrentRelation(task);
    if (r == nullptr) return;
    const int32_t liking = r->liking, absence = r->absence, meetings = r->meetings;
    const int32_t drive = AL_DriveOf(d, kAttentionDrive);
    if (work->behavior.intentionTimers[kAttentionGreetCountdown] == 0) {
        if (liking >= 0 && (meetings < 2 || absence > 300)) {
            const float score = AL_JitterScore(0.99f * AL_ScoreAbove(drive, 1000));
            if (score > *best) {
                AL_SetBehavior(task, AL_BehaviorGreet, -1);
                AL_AddBehavior(task, AL_BehaviorMeetPlayer);
                *best = score;
            }
        } else if (liking < -20 && absence > 300) {
            const float score = AL_JitterScore(0.99f * AL_ScoreAbove(drive, 1000));
            if (score > *best) {
                AL_SetBehavior(task, AL_BehaviorShyGreet, -1);
                AL_AddBehavior(task, AL_BehaviorMeetPlayer);
                *best = score;
            }
        }
    }
    if (work->behavior.intentionTimers[kAttentionCloseCountdown] == 0) {
        if (liking > 60 && absence > 100) {
            const float score = AL_JitterScore(0.99f * AL_ScoreAbove(drive, 5000));
            if (score > *best) {
                AL_SetBehavior(task, AL_BehaviorComeClose, -1);
                *best = score;
            }
        } else if (liking < -60 && AL_IsVariant2(task) != 0 && absence > 100 && AL_PersonalityOf(d, 332) > 30) {
            const float score = AL_JitterScore(0.99f * AL_ScoreAbove(drive, 5000));
            if (score > *best) {
                // The sulk goes behind whatever runs now: that queue is kept.
                AttentionMood(d, 301) = 200;
                AL_AddBehavior(task, AL_BehaviorSulk);
                *best = score;
            }
        }
    }
}

void AL_IntentMischief(Task* task, float* best) {
    PomuData* d = PomuDataOf(task);
    if (d == nullptr || *best >= 1.0f || !AttentionAdult(d)) return;
    if (AL_PersonalityOf(d, 331) > 30 || AL_IsVariant2(task) == 0 || AL_MoodOf(d, 301) <= 80) return;
    const int32_t p332 = AL_PersonalityOf(d, 332);
    const PomuRelation* r = AL_CurrentRelation(task);
    float score;
    PomuBehaviorFn behavior;
    if (AL_SeenPlayer(task) != nullptr && r != nullptr && r->liking < 0) {
        if (p332 > 30 && AttentionU() < 0.7f) {
            score = AL_JitterScore(0.99f * AL_ScoreAbove200(AL_MoodOf(d, 301), 80));
            if (score > *best) {
                AL_SetBehavior(task, AL_BehaviorPrank, -1);
                AL_AddBehavior(task, AL_BehaviorSulk);
                *best = score;
            }
            return;
        }
        if (p332 >= -49) {
            score = AL_JitterScore(0.99f * AL_ScoreAbove200(AL_MoodOf(d, 301), 80));
            behavior = AL_BehaviorShyGreet;
        } else {
            score = AttentionPrankScore(d);
            behavior = AL_BehaviorPrank;
        }
    } else {
        score = AttentionPrankScore(d);
        behavior = AL_BehaviorPrank;
    }
    if (score > *best) {
        AL_SetBehavior(task, behavior, -1);
        *best = score;
    }
}

// ---- Behaviours ----

int32_t AL_BehaviorGreet(Task* task) {
    PomuWork* work = PomuWorkOf(task);
    if (work == nullptr) return kBehaviorDone;
    PomuBehavior& b = work->behavior;
    switch (b.mode) {
        case 0:
            AttentionBlend(work, 396, 15);
            AL_FaceSetEye(-1, 4, task);
            AL_SetEmotion(task, 1, 120);
            AttentionSound(work, 24721);
            b.timer = 0;
            b.mode = 1;
            return kBehaviorContinue;
        case 1:
            // Turns to the player while the first motion plays, then the second.
            MoveTurnToPlayer(task, 0, 512);
            b.timer += 1;
            if (b.timer > 1 && (AttentionMotionEnded(work) || b.timer > kAttentionShowFrames)) {
                AttentionBlend(work, 397, 15);
                b.timer = 0;
                b.mode = 2;
            }
            return kBehaviorContinue;
        default:
            b.timer += 1;
            return b.timer > 1 && (AttentionMotionEnded(work) || b.timer > kAttentionShowFrames) ? kBehaviorDone
                                                                                                 : kBehaviorContinue;
    }
}

int32_t AL_BehaviorMeetPlayer(Task* task) {
    AL_MeetCharacter(task);
    return kBehaviorDone;
}

int32_t AL_BehaviorShyGreet(Task* task) {
    PomuWork* work = PomuWorkOf(task);
    if (work != nullptr && work->behavior.mode == 0) {
        AL_FaceSetEye(-1, 3, task);
        AL_FaceSetMouth(task, -1, 8);
    }
    return AttentionPose(task, 447, 24681, 120, 121);
}

int32_t AL_BehaviorComeClose(Task* task) {
    PomuWork* work = PomuWorkOf(task);
    if (work == nullptr || work->data == nullptr) return kBehaviorDone;
    PomuBehavior& b = work->behavior;
    if (b.mode == 0) {
        AttentionBlend(work, 117, 10);
        AL_FaceSetEye(-1, 4, task);
        AL_FaceSetMouth(task, -1, 3);
        if (AL_MoodOf(work->data, 300) > 180) {
            AL_AddDrive(work->data, kAttentionDrive, -6000);  // already content: nothing to seek
            return kBehaviorDone;
        }
        b.mode = 1;
    }
    b.timer += 1;
    const float d2 = AttentionWalkToPlayer(task, work);
    if (d2 < 0.0f || b.timer > kAttentionWalkFrames) return kBehaviorDone;
    if (d2 < kAttentionNear * kAttentionNear) AL_SetBehavior(task, AL_BehaviorCuddle, -1);
    return kBehaviorContinue;
}

int32_t AL_BehaviorCuddle(Task* task) {
    PomuWork* work = PomuWorkOf(task);
    if (work == nullptr || work->data == nullptr) return kBehaviorDone;
    PomuBehavior& b = work->behavior;
    if (b.mode == 0) {
        AL_AddDrive(work->data, kAttentionDrive, -6000);
        AttentionBlend(work, 492, 15);
        AL_FaceSetEye(-1, 4, task);
        AL_FaceSetMouth(task, -1, 1);
        AL_SetEmotion(task, 1, 120);
        if (AttentionU() < 0.5f) {
            uint8_t& m = AttentionMood(work->data, 300);
            m = uint8_t(m > 180 ? 200 : m + 20);
        }
        b.timer = AttentionFrames(120, 121);
        b.mode = 1;
        return kBehaviorContinue;
    }
    MoveTurnToPlayer(task, 0, 512);
    b.timer -= 1;
    return b.timer <= 0 ? kBehaviorDone : kBehaviorContinue;
}

int32_t AL_BehaviorSulk(Task* task) {
    PomuWork* work = PomuWorkOf(task);
    if (work == nullptr || work->data == nullptr) return kBehaviorDone;
    PomuBehavior& b = work->behavior;
    uint8_t& m301 = AttentionMood(work->data, 301);
    if (b.mode == 0) {
        AttentionBlend(work, 125, 10);
        AL_FaceSetEye(-1, 10, task);
        AL_FaceSetMouth(task, -1, work->face.restMouth == 1 ? 9 : 4);
        if (m301 < 10) return kBehaviorDone;
        AttentionSound(work, 24687 + crt::FloatToInt(AttentionU() * 3.9999f));
        b.mode = 1;
    }
    b.timer += 1;
    const float d2 = AttentionWalkToPlayer(task, work);
    if (d2 < 0.0f || b.timer > kAttentionWalkFrames) return kBehaviorDone;
    if (d2 < kAttentionNear * kAttentionNear) {
        m301 = uint8_t(m301 > 50 ? m301 - 50 : 0);
        static const PomuBehaviorFn kPranks[5] = {AL_BehaviorPrankPose0, AL_BehaviorPrankPose1, AL_BehaviorPrankPose2,
                                                  AL_BehaviorPrankPose3, AL_BehaviorPrank};
        AL_SetBehavior(task, kPranks[crt::FloatToInt(AttentionU() * 4.9999f)], -1);
    }
    return kBehaviorContinue;
}

int32_t AL_BehaviorPrank(Task* task) {
    PomuWork* work = PomuWorkOf(task);
    if (work == nullptr) return kBehaviorDone;
    PomuBehavior& b = work->behavior;
    if (b.mode == 0) {
        AttentionBlend(work, 515, 15);
        static const int32_t kPrankSounds[3] = {24677, 24678, 24680};
        AttentionSound(work, kPrankSounds[crt::FloatToInt(AttentionU() * 2.9999f)]);
        b.timer = AttentionFrames(150, 181);
        b.mode = 1;
        return kBehaviorContinue;
    }
    b.timer -= 1;
    return b.timer <= 0 ? kBehaviorDone : kBehaviorContinue;
}

int32_t AL_BehaviorPrankPose0(Task* task) { return AttentionPose(task, 441, 24687, 120, 121); }
int32_t AL_BehaviorPrankPose1(Task* task) { return AttentionPose(task, 443, 24688, 120, 121); }
int32_t AL_BehaviorPrankPose2(Task* task) { return AttentionPose(task, 445, 24689, 120, 121); }
int32_t AL_BehaviorPrankPose3(Task* task) { return AttentionPose(task, 451, 24690, 120, 121); }
