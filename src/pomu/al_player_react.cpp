// Reactions to the player and the ball. The checks run among the reaction
// checks before the current behaviour; each starts its reaction with
// AL_SetBehavior and reports 1. The reactions run to their end and hand back
// to the queue (the call hands over to the run toward the player).
#include "src/pomu/al_player_react.h"

#include <cmath>
#include <cstdlib>

#include "platform/crt.h"
#include "port/vx_angle.h"
#include "port/vx_math.h"
#include "port/vx_motionctl.h"
#include "src/kernel/task.h"
#include "src/land/c_colli.h"
#include "src/land/land_ground.h"
#include "src/player/move_work.h"
#include "src/player/player.h"
#include "src/pomu/al_behavior.h"
#include "src/pomu/al_evolve.h"
#include "src/pomu/al_face.h"
#include "src/pomu/al_garden_save.h"
#include "src/pomu/al_items.h"
#include "src/pomu/al_mood.h"
#include "src/pomu/al_move.h"
#include "src/pomu/al_param.h"
#include "src/pomu/al_relation.h"
#include "src/pomu/al_sleep.h"
#include "src/pomu/al_toy/al_ball.h"
#include "src/pomu/al_util.h"
#include "src/pomu/al_world.h"
#include "src/pomu/pomu_data.h"
#include "src/pomu/pomu_mode.h"
#include "src/pomu/pomu_work.h"
#include "src/sound/sound.h"

namespace {

constexpr uint16_t kReactStruck = 0x0004;     // ObjectWork flags: struck this frame
constexpr uint16_t kReactCarried = 0x8000;    // ObjectWork flags: a player carries it
constexpr int32_t kReactSoundPriority = 110;  // every creature sound here
constexpr float kReactBallRange = 50.0f;
constexpr int32_t kReactMoodHappy = 306;

float ReactU() { return crt::Rand01(); }
// n + trunc(u x span): a duration drawn by the game generator.
int32_t ReactFrames(int32_t n, int32_t span) { return n + crt::FloatToInt(ReactU() * float(span)); }

void ReactBlend(PomuWork* work, int32_t motion, uint16_t frames) {
    if (work->motion.table != nullptr) BlendMotionControlFrames(&work->motion, motion, frames);
}
void ReactBlendDefault(PomuWork* work, int32_t motion) {
    if (work->motion.table != nullptr) BlendMotionControl(&work->motion, motion);
}
// A creature without motions has nothing to wait for.
bool ReactMotionEnded(const PomuWork* work) {
    return work->motion.table == nullptr || (work->motion.flags & kMotionCtlEnded) != 0;
}
// The posture of the current motion (the table entry's type: 0 standing,
// 1 sitting, 2 lying, 3 another seat).
int32_t ReactPosture(const PomuWork* work) { return int32_t(work->motion.type); }

void ReactSound(PomuWork* work, int32_t effect) {
    if (AL_AreaSteady()) PlaySoundEffectAt(&work->object.pos, effect, 0, kReactSoundPriority, 0);
}
void ReactEye(Task* task, int32_t eye) { AL_FaceSetEye(-1, eye, task); }
void ReactMouth(Task* task, int32_t mouth) { AL_FaceSetMouth(task, -1, mouth); }

bool ReactOnGround(const MoveWork* move) { return move != nullptr && (move->flags & kMoveOnGround) != 0; }

float ReactSquaredDistance(const VxVector& a, const VxVector& b) {
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return dx * dx + dy * dy + dz * dz;
}

// Acceleration k along the facing (y angle), on the ground only.
void ReactAccelerate(PomuWork* work, MoveWork* move, float k) {
    if (!ReactOnGround(move)) return;
    move->acceleration.x = k * vxSin(work->object.ang.y);
    move->acceleration.z = k * vxCos(work->object.ang.y);
}

// The y angle of the direction of travel.
void ReactFaceTravel(PomuWork* work, const MoveWork* move) {
    if (move == nullptr) return;
    work->object.ang.y = crt::FloatToInt(std::atan2(move->velocity.x, move->velocity.z) * kRadiansToAngleF);
}

uint8_t& ReactMood(PomuData* d, int32_t offset) { return d->emotion.moods[offset - 300]; }
int32_t ReactDrive(const PomuData* d, int32_t offset) { return d->emotion.drives[(offset - 308) / 2]; }

// Moods 301 to 305 each rise by 50 to 149 (at most 200).
void ReactFrighten(PomuData* d) {
    for (int32_t offset = 301; offset <= 305; ++offset) {
        uint8_t& m = ReactMood(d, offset);
        const int32_t v = int32_t(m) + ReactFrames(50, 100);
        m = uint8_t(v > 200 ? 200 : v);
    }
}

// The common landing of the falls: motion 159, a wait of 180 to 300 frames
// and the emotion icon 5.
void ReactLand(Task* task, PomuWork* work) {
    ReactBlend(work, 159, 15);
    work->behavior.timer = ReactFrames(180, 121);
    AL_SetEmotion(task, 5, 150);
}

// Counts the timer down; true once it has run out.
bool ReactTimerOut(PomuBehavior& b) {
    if (b.timer > 0) b.timer -= 1;
    return b.timer <= 0;
}

// The creature's own registry entry without its link (the others keep theirs).
void ReactDropOwnLink(Task* task) {
    if (ALW_Entry* e = ALW_EntryOf(task)) {
        e->linkState = 0;
        e->linkId = -1;
        e->partner = nullptr;
    }
}

bool ReactHandTouches(Task* task) {
    return task->objectWork->collision != nullptr && AL_FindTouchingTask(task, 1, kReactHandKind) != nullptr;
}

// The ball's task while it runs (the ball clears the pointer when it ends).
ObjectWork* ReactBall() {
    Task* ball = ALO_BallTask;
    return ball != nullptr ? ball->objectWork : nullptr;
}

}  // namespace

// ---- Checks ----

int32_t AL_CheckPlayerCall(Task* task) {
    PomuWork* work = PomuWorkOf(task);
    const ObjectWork* player = PlayerObjectWorks[0];
    if (work == nullptr || player == nullptr || player->action != kReactCallAction) return 0;
    if (!(ReactSquaredDistance(player->pos, work->object.pos) < kReactCallRange * kReactCallRange)) return 0;
    // The call is heard in range whether or not the creature answers; one
    // already listening is not restarted.
    const PomuRelation* r = AL_CurrentRelation(task);
    if (r != nullptr && r->liking > 50 && AL_CurrentBehavior(task) != AL_BehaviorHearCall)
        AL_SetBehavior(task, AL_BehaviorHearCall, -1);
    return 1;
}

int32_t AL_CheckRollingBall(Task* task) {
    PomuWork* work = PomuWorkOf(task);
    if (work == nullptr || work->data == nullptr || AL_CurrentBehavior(task) == AL_BehaviorChaseBall) return 0;
    const ObjectWork* ball = ReactBall();
    if (ball == nullptr || ALO_BallRollingFast == 0 || ReactDrive(work->data, 316) <= 4000) return 0;
    if (!(ReactSquaredDistance(ball->pos, work->object.pos) < kReactBallRange * kReactBallRange)) return 0;
    AL_AddDrive(work->data, 316, -2000);
    AL_SetBehavior(task, AL_BehaviorChaseBall, -1);
    return 1;
}

int32_t AL_CheckStartleField(Task* task) {
    PomuWork* work = PomuWorkOf(task);
    if (work == nullptr || work->object.collision == nullptr || AL_CurrentBehavior(task) == AL_BehaviorStartled)
        return 0;
    CollisionResetHitIterator();
    if (CollisionNextHitByPartnerKind(task, kReactStartleKind) == nullptr) return 0;
    AL_SetBehavior(task, AL_BehaviorStartled, kReactStartleFrames);
    return 1;
}

int32_t AL_CheckPetting(Task* task) {
    PomuWork* work = PomuWorkOf(task);
    if (work == nullptr) return 0;
    const PomuBehaviorFn current = AL_CurrentBehavior(task);
    // Already purring, sulking after a broken sleep, or lazing in a mood.
    if (current == AL_BehaviorPetted || current == AL_BehaviorSleepSulk || AL_IsLazeBehavior(current)) return 0;
    if ((work->object.flags & kObjectOnGround) == 0 || !ReactHandTouches(task)) return 0;
    AL_SetBehavior(task, AL_BehaviorPetted, -1);
    return 1;
}

int32_t AL_CheckPlayerHit(Task* task) {
    PomuWork* work = PomuWorkOf(task);
    if (work == nullptr) return 0;
    const PomuBehaviorFn current = AL_CurrentBehavior(task);
    if (current == AL_BehaviorHit || current == AL_BehaviorEvolve || current == AL_BehaviorLifeEnd) return 0;
    if ((work->object.flags & kReactStruck) == 0) return 0;
    work->object.flags &= uint16_t(~kReactStruck);
    if (work->object.collision == nullptr) return 0;
    CollisionResetHitIterator();
    const CollisionHit* hit = CollisionNextPlayerHitOnShape(task, 1);
    if (hit == nullptr) return 0;
    if (MoveWork* move = GetMoveWork(task)) {
        const ObjectWork* player = hit->partner != nullptr ? hit->partner->objectWork : nullptr;
        float dx = 0.0f, dz = 0.0f;
        if (player != nullptr) {
            dx = work->object.pos.x - player->pos.x;
            dz = work->object.pos.z - player->pos.z;
        }
        const float len = std::sqrt(dx * dx + dz * dz);
        // Straight above or below the player there is no way away: only up.
        if (len > 0.0f) {
            dx /= len;
            dz /= len;
        }
        move->velocity = {0.8f * dx, 1.5f, 0.8f * dz};
    }
    AL_SetBehavior(task, AL_BehaviorHit, -1);
    AL_DropHeadgear(task);
    return 1;
}

int32_t AL_DropHeadgear(Task* task) {
    PomuWork* work = PomuWorkOf(task);
    if (work == nullptr || work->data == nullptr || work->data->headgear == 0) return 0;
    GardenItemEntry* entry = AL_GetFreeItemEntry(kAlwHat);
    if (entry == nullptr) return 0;  // no room in the save: the creature keeps it
    const MoveWork* move = GetMoveWork(task);
    const VxVector velocity = move != nullptr ? move->velocity : VxVector{0.0f, 0.0f, 0.0f};
    const int32_t yaw = crt::FloatToInt(ReactU() * 65536.0f);
    ALO_CreateObakeHead(int32_t(work->data->headgear), &work->object.pos, yaw, &velocity, entry);
    work->data->headgear = 0;
    return 1;
}

// ---- The call ----

int32_t AL_BehaviorHearCall(Task* task) {
    PomuWork* work = PomuWorkOf(task);
    if (work == nullptr) return kBehaviorDone;
    PomuBehavior& b = work->behavior;
    switch (b.mode) {
        case 0:
            b.timer = ReactFrames(20, 40);
            ReactBlend(work, 0, 10);
            b.mode = 1;
            break;
        case 1:
            if (!ReactTimerOut(b)) break;
            ReactBlend(work, ReactU() < 0.5f ? 238 : 3, 10);
            AL_SetEmotion(task, 3, 180);
            b.timer = ReactFrames(20, 60);
            b.mode = 2;
            break;
        case 2:
            if (!ReactTimerOut(b)) break;
            ReactBlendDefault(work, 100);
            b.mode = 3;
            break;
        case 3: {
            work->motion.speedFactor = 1.5f;
            const int32_t left = MoveTurnToPlayer(task, 0, 768);
            if (std::abs(left) >= 256) break;
            AL_SetEmotion(task, 1, 60);
            b.timer = ReactFrames(20, 20);
            if (ReactU() < 0.7f) {
                ReactBlendDefault(work, 492);
                ReactEye(task, 4);
                ReactSound(work, 24601);
                b.mode = 4;
            } else {
                b.mode = 5;
            }
            break;
        }
        case 4:
            if (ReactMotionEnded(work)) b.mode = 5;
            break;
        default:
            if (ReactTimerOut(b)) AL_SetBehavior(task, AL_BehaviorRunToPlayer, -1);
            break;
    }
    return kBehaviorContinue;
}

int32_t AL_BehaviorRunToPlayer(Task* task) {
    PomuWork* work = PomuWorkOf(task);
    MoveWork* move = GetMoveWork(task);
    if (work == nullptr || move == nullptr) return kBehaviorDone;
    PomuBehavior& b = work->behavior;
    if (b.mode == 0) {
        const float u = ReactU();
        ReactBlend(work, u < 0.2f ? 118 : u < 0.6f ? 119 : 106, 10);
        ReactEye(task, 4);
        ReactMouth(task, ReactU() < 0.4f ? 1 : 3);
        AL_SetEmotion(task, 4, 120);
        b.mode = 1;
    }
    if (b.mode <= 1) {
        if (const ObjectWork* player = PlayerObjectWorks[0]) move->target = player->pos;
    }
    b.timer += 1;
    if (b.timer % 100 == 0 && ReactU() < 0.1f) {
        AL_SetBehavior(task, AL_BehaviorTrip, -1);
        return kBehaviorContinue;
    }
    if (ReactSquaredDistance(move->target, work->object.pos) < 64.0f) return kBehaviorDone;
    MoveTurnToTarget(task, 256);
    ReactAccelerate(work, move, 0.05f * (1.0f + 0.0001f * float(AL_GetStatPoints(2, task))));
    return kBehaviorContinue;
}

// ---- The ball ----

int32_t AL_BehaviorChaseBall(Task* task) {
    PomuWork* work = PomuWorkOf(task);
    MoveWork* move = GetMoveWork(task);
    if (work == nullptr || work->data == nullptr || move == nullptr) return kBehaviorDone;
    PomuBehavior& b = work->behavior;
    bool stop = false;
    if (b.mode == 0) {
        const float u = ReactU();
        ReactBlend(work, u < 0.15f ? 118 : u < 0.6f ? 119 : 106, 10);
        ReactEye(task, 4);
        ReactMouth(task, ReactU() < 0.4f ? 1 : 3);
        AL_SetEmotion(task, 1, 120);
        b.timer = 0;
        b.mode = 1;
    }
    if (b.mode == 1) {
        // A ball that ended (its pointer cleared) or that the player carries
        // is not chased any more.
        const ObjectWork* ball = ReactBall();
        if (ball == nullptr || (ball->flags & kReactCarried) != 0) stop = true;
        else move->target = {ball->pos.x * 1.02f, ball->pos.y, ball->pos.z * 1.02f};
    }
    if (!stop) {
        b.timer += 1;
        if (b.timer % 100 == 0 && ReactU() < 0.15f) {
            AL_SetBehavior(task, AL_BehaviorTrip, -1);
            return kBehaviorContinue;
        }
        if (ALO_BallInWater != 0) {
            AL_SetEmotion(task, 5, 240);
            stop = true;
        } else {
            MoveTurnToTarget(task, 384);
            ReactAccelerate(work, move, 0.028f + 0.000007f * float(AL_GetStatPoints(2, task)));
            if (AL_TakeDriveClockOnce(task) != 0) {
                AL_AddDrive(work->data, 320, 300);
                AL_AddDrive(work->data, 316, -100);
            }
            const bool keep = b.timer <= kReactChaseFrames && ReactDrive(work->data, 316) > 999 &&
                              ReactDrive(work->data, 320) <= 7000;
            stop = !keep;
        }
    }
    if (!stop) return kBehaviorContinue;
    ReactDropOwnLink(task);
    return kBehaviorDone;
}

// ---- Startled ----

int32_t AL_BehaviorStartled(Task* task) {
    PomuWork* work = PomuWorkOf(task);
    if (work == nullptr) return kBehaviorContinue;
    PomuBehavior& b = work->behavior;
    if (b.mode == 0) {
        ReactBlendDefault(work, 568);
        ReactEye(task, 1);
        ReactMouth(task, 8);
        AL_SetEmotion(task, 5, 300);
        ReactSound(work, ReactU() < 0.5f ? 24617 : 24685);
        b.mode = 1;
    }
    MoveWork* move = GetMoveWork(task);
    if (ReactOnGround(move)) {
        move->velocity.x *= 0.9f;
        move->velocity.y *= 0.9f;
        move->velocity.z *= 0.9f;
    }
    return kBehaviorContinue;  // the frame limit ends it
}

// ---- Petted ----

int32_t AL_BehaviorPetted(Task* task) {
    PomuWork* work = PomuWorkOf(task);
    if (work == nullptr || work->data == nullptr) return kBehaviorDone;
    PomuBehavior& b = work->behavior;
    uint8_t& happy = ReactMood(work->data, kReactMoodHappy);
    const int32_t posture = ReactPosture(work);
    switch (b.mode) {
        case 0:
            AL_SetShapeOneMask(task);
            ReactBlend(work, posture == 1 || posture == 3 ? 62 : posture == 2 ? 42 : 0, 20);
            if (happy < 10) AL_ChangeAttitude(task, 1, 0.05f);
            b.mode = 1;
            break;
        case 1:
            if (!ReactMotionEnded(work)) break;
            if (ReactDrive(work->data, 310) > 500) {
                AL_SetBehavior(task, AL_BehaviorDoze, -1);  // too deep in sleep: it dozes off
                break;
            }
            if (posture == 1 || posture == 2) ReactBlend(work, ReactU() < 0.5f ? 65 : 66, 20);
            else ReactBlend(work, ReactU() < 0.5f ? 250 : 252, 20);
            b.timer = 10;
            if (ReactU() < 0.3f) ReactSound(work, ReactU() < 0.5f ? 24692 : 24693);
            b.timer2 = 0;
            b.mode = 2;
            break;
        case 2:
            if (ReactMotionEnded(work)) {
                b.timer -= 1;
                if (b.timer < 1) {
                    AL_MakeUnholdable(task);
                    b.timer2 = 0;
                    b.mode = 3;
                    break;
                }
            }
            if (happy > 100) {
                ReactEye(task, 3);
                ReactMouth(task, 3);
            }
            b.timer2 += 1;
            if (b.timer2 > 3 && happy < 200) happy = uint8_t(happy + 1);
            if (ReactHandTouches(task)) break;
            ReactBlend(work, posture == 1 ? 12 : 1, 20);
            b.timer = b.timer2 = 0;
            b.mode = 4;
            break;
        case 3:
            b.timer2 += 1;
            if (b.timer2 >= 11) return kBehaviorDone;
            break;
        default:
            b.timer2 += 1;
            if (b.timer2 <= 15) break;
            if (happy > 201) happy = 200;
            if (happy > 0) happy = uint8_t(happy - 1);
            if (happy <= 9) return kBehaviorDone;
            break;
    }
    return kBehaviorContinue;
}

// ---- Hit, thrown, knocked over ----

int32_t AL_BehaviorHit(Task* task) {
    PomuWork* work = PomuWorkOf(task);
    MoveWork* move = GetMoveWork(task);
    if (work == nullptr || work->data == nullptr) return kBehaviorDone;
    PomuBehavior& b = work->behavior;
    switch (b.mode) {
        case 0:
            ReactFaceTravel(work, move);
            ReactEye(task, 1);
            AL_SetEmotion(task, 5, 150);
            if (ReactU() < 0.5f) {
                ReactBlend(work, 62, 15);
                b.mode = 1;  // spinning through the air
            } else {
                ReactBlend(work, 271, 15);
                b.mode = 2;
            }
            AL_ChangeAttitude(task, -30, -0.1f);
            AL_AddFear(task, 50);
            ReactFrighten(work->data);
            break;
        case 1:
            if (!ReactOnGround(move)) {
                work->spinAngle += 1024;
                break;
            }
            work->spinAngle = 0;
            ReactLand(task, work);
            b.mode = 2;  // the landing of mode 2 runs once more
            break;
        case 2:
            if (!ReactOnGround(move)) break;
            ReactLand(task, work);
            b.mode = 3;
            break;
        default:
            if (ReactTimerOut(b)) return kBehaviorDone;
            break;
    }
    return kBehaviorContinue;
}

int32_t AL_BehaviorThrown(Task* task) {
    PomuWork* work = PomuWorkOf(task);
    MoveWork* move = GetMoveWork(task);
    if (work == nullptr || work->data == nullptr) return kBehaviorDone;
    PomuBehavior& b = work->behavior;
    switch (b.mode) {
        case 0:
            ReactFaceTravel(work, move);
            ReactEye(task, 1);
            AL_SetEmotion(task, 5, 150);
            ReactBlend(work, 271, 15);
            AL_ChangeAttitude(task, -5, -0.0667f);
            AL_AddFear(task, 10);
            ReactFrighten(work->data);
            b.mode = 2;
            break;
        case 2:
            if (move != nullptr && (move->flags & kMoveTouchWall) != 0) AL_DropHeadgear(task);
            if (!ReactOnGround(move)) break;
            ReactLand(task, work);
            b.mode = 3;
            break;
        default:
            if (ReactTimerOut(b)) return kBehaviorDone;
            break;
    }
    return kBehaviorContinue;
}

int32_t AL_BehaviorKnockedOver(Task* task) {
    PomuWork* work = PomuWorkOf(task);
    MoveWork* move = GetMoveWork(task);
    if (work == nullptr) return kBehaviorDone;
    PomuBehavior& b = work->behavior;
    switch (b.mode) {
        case 0:
            ReactBlendDefault(work, 271);
            ReactFaceTravel(work, move);
            ReactEye(task, 1);
            AL_SetEmotion(task, 5, 150);
            b.mode = 1;
            break;
        case 1:
            if (!ReactOnGround(move)) break;
            ReactBlendDefault(work, 159);
            b.timer = ReactFrames(180, 121);
            b.mode = 2;
            break;
        default:
            if (ReactTimerOut(b)) return kBehaviorDone;
            break;
    }
    return kBehaviorContinue;
}
