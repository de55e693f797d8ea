// Eating: the fruit reaction, the hunger intention and the behaviours they
// start. A creature eats a fruit bite by bite while the fruit counts the
// chewing messages it is sent; the creature's own hunger falls at most once a
// drive period, and a creature whose hunger reaches 0 throws the rest away.
#include "src/pomu/al_eat.h"

#include <cstdlib>

#include "platform/crt.h"
#include "src/kernel/task.h"
#include "src/land/c_colli.h"
#include "src/object/ef_water.h"
#include "src/player/move_work.h"
#include "src/player/player.h"
#include "src/pomu/al_behavior.h"
#include "src/pomu/al_decide.h"
#include "src/pomu/al_face.h"
#include "src/pomu/al_items.h"
#include "src/pomu/al_param.h"
#include "src/pomu/al_param_balloon.h"
#include "src/pomu/al_shape.h"
#include "src/pomu/al_util.h"
#include "src/pomu/al_walk.h"
#include "src/pomu/al_world.h"
#include "src/pomu/pomu_mode.h"
#include "src/pomu/pomu_work.h"
#include "src/sound/sound.h"

namespace {

// Tuning values of eating.
constexpr int32_t kEatBite = 2400;
constexpr float kEatWalkAcceleration = 0.055f;
constexpr int32_t kEatHungerCountdown = 14;
constexpr int32_t kEatFruitShapeKind = kItemShapeFruit;
constexpr int32_t kEatFacingLeft = 182;
constexpr int32_t kEatTurnStep = 1536;
constexpr int32_t kEatPlayerTurnStep = 288;
constexpr int32_t kEatThrowAngle = 29127;

// Effect ids.
constexpr int32_t kEatSoundPickUp = 4097;
constexpr int32_t kEatSoundFruitLost = 24631;
constexpr int32_t kEatSoundChewA = 24633;
constexpr int32_t kEatSoundChewB = 24636;
constexpr int32_t kEatSoundChewC = 24635;
constexpr int32_t kEatSoundRefusal = 24634;
constexpr int32_t kEatSoundDelight = 24637;
constexpr int32_t kEatSoundTakenAway = 24642;
constexpr int32_t kEatSoundSob = 24579;

// The messages between an eater and its fruit.
constexpr int32_t kEatMessageChew = 2;
constexpr int32_t kEatMessageFinished = 4;
constexpr int32_t kEatMessageTakenAway = 6;

uint16_t& EatDrive(PomuData* d, int32_t offset) { return d->emotion.drives[(offset - 308) / 2]; }
int32_t EatPersonality(const PomuData* d, int32_t offset) { return d->emotion.personality[offset - 330]; }

void EatSound(PomuWork* work, int32_t effect) {
    if (AL_AreaSteady()) PlaySoundEffectAt(&work->object.pos, effect, 0, 0, 0);
}

// Motions are only started when the creature has its motion table.
void EatBlend(PomuWork* work, int32_t n) {
    if (work->motion.table != nullptr) BlendMotionControl(&work->motion, n);
}
void EatBlendFrames(PomuWork* work, int32_t n, uint16_t frames) {
    if (work->motion.table != nullptr) BlendMotionControlFrames(&work->motion, n, frames);
}
bool EatMotionEnded(const PomuWork* work) { return (work->motion.flags & kMotionCtlEnded) != 0; }

// Counts the timer down by one; true once it has reached 0.
bool EatCountDown(int32_t& timer) {
    if (timer > 0) timer -= 1;
    return timer <= 0;
}

// A fruit task touching the creature through its kind-131 shape, or null.
Task* EatTouchingFruit(Task* task) {
    CollisionResetHitIterator();
    CollisionHit* hit = CollisionNextHitByPartnerKind(task, kEatFruitShapeKind);
    return hit != nullptr ? hit->partner : nullptr;
}

// The registry entry of the nearest fruit the creature saw, or null.
ALW_Entry* EatNearestFruit(Task* task) {
    PomuWork* work = PomuWorkOf(task);
    if (work == nullptr) return nullptr;
    const PomuSightList& list = work->perception.lists[2];
    if (list.nearest < 0 || list.nearest >= kSightEntries) return nullptr;
    ALW_Entry* entry = list.entries[list.nearest].entry;
    return entry != nullptr && entry->task != nullptr ? entry : nullptr;
}

// A fruit already held by someone other than this creature.
bool EatHeldElsewhere(Task* task, const ALW_Entry* fruit) {
    return fruit->partner != nullptr && fruit->partner != ALW_EntryOf(task);
}

// The fruit the creature holds (its mutual partner in the fruit category).
Task* EatHeldFruit(Task* task) {
    ALW_Entry* p = ALW_GetPartnerOfCategory(task, kAlwFruit);
    return p != nullptr ? p->task : nullptr;
}

// The begging face: eye 4 and, unless the resting mouth is 1, mouth 2 or 3.
void EatBeggingFace(Task* task, PomuWork* work) {
    AL_FaceSetEye(-1, 4, task);
    if (work->data->restMouth != 1) AL_FaceSetMouth(task, -1, crt::Rand01() < 0.5f ? 2 : 3);
}

// The frames before the hunger intention may show hunger again.
void EatSetHungerRest(PomuWork* work) {
    const float u = crt::Rand01();
    const float hunger = float(EatDrive(work->data, 312));
    const int32_t rest = 1200 + crt::FloatToInt((u + (10000.0f - hunger) / 10000.0f) * 5400.0f);
    work->behavior.intentionTimers[kEatHungerCountdown] = uint32_t(rest);
}

// Whether this creature refuses a fruit of the kind.
bool EatRefuses(Task* task, const PomuData* d, int32_t kind) {
    const uint8_t taste = uint8_t(d->emotion.traits[0]);
    switch (kind) {
        case 5: return AL_IsVariant2(task) != 0;
        case 6: return AL_IsVariant1(task) != 0;
        case 7: return taste == 2 || taste == 4;
        case 8: return taste == 0 || taste == 5;
        case 9: return taste == 1 || taste == 3;
        default: return false;
    }
}

// The chewing pause of modes 6 and 7: 10 frames with probability 0.3, else 40
// to 239.
int32_t EatChewPause() { return crt::Rand01() < 0.3f ? 10 : 40 + crt::FloatToInt(crt::Rand01() * 200.0f); }

// One bite's drop of hunger and drive 320, at most once a drive period.
void EatBite(Task* task, PomuData* d) {
    if (AL_TakeDriveClockOnce(task) == 0) return;
    for (int32_t offset : {312, 320}) {
        uint16_t& v = EatDrive(d, offset);
        v = v > kEatBite ? uint16_t(v - kEatBite) : uint16_t(0);
    }
}

}  // namespace

int32_t AL_CheckFruitTouch(Task* task) {
    PomuWork* work = PomuWorkOf(task);
    if (work == nullptr) return 0;
    const PomuBehaviorFn current = AL_CurrentBehavior(task);
    if (current == AL_BehaviorEatFruit || current == AL_BehaviorTurnToFruit) return 0;
    Task* fruit = EatTouchingFruit(task);
    if (fruit == nullptr || fruit->objectWork == nullptr || ALW_IsFlagged(fruit) != 0) return 0;
    if (MoveWork* move = GetMoveWork(task)) move->target = fruit->objectWork->pos;
    AL_SetBehavior(task, AL_BehaviorTurnToFruit, -1);
    return 1;
}

int32_t AL_BehaviorTurnToFruit(Task* task) {
    PomuWork* work = PomuWorkOf(task);
    if (work == nullptr) return kBehaviorDone;
    PomuBehavior* b = &work->behavior;
    if (b->mode == 0) {
        EatBlendFrames(work, 202, 15);
        b->timer = 60;
        b->mode = 1;
    }
    if (std::abs(MoveTurnToTarget(task, kEatTurnStep)) >= kEatFacingLeft) return kBehaviorContinue;
    Task* fruit = EatTouchingFruit(task);
    if (fruit != nullptr && ALW_IsFlagged(fruit) == 0) {
        ReleasePlayerCarriedObject(0, PlayerObjectWorks[0]);
        AL_HoldObject(task, fruit);
        AL_SetBehavior(task, AL_BehaviorEatFruit, -1);
        AL_OpenParamBalloonInGarden(task);
        return kBehaviorContinue;
    }
    if (EatCountDown(b->timer)) {
        EatSound(work, kEatSoundFruitLost);
        return kBehaviorDone;
    }
    return kBehaviorContinue;
}

int32_t AL_BehaviorEatFruit(Task* task) {
    PomuWork* work = PomuWorkOf(task);
    if (work == nullptr || work->data == nullptr) return kBehaviorDone;
    PomuBehavior* b = &work->behavior;
    PomuData* d = work->data;
    switch (b->mode) {
        case 0:
            EatBlend(work, 169);
            b->timer2 = 100 + crt::FloatToInt(crt::Rand01() * 300.0f);
            b->mode = 1;
            break;
        case 1: {
            if (!EatMotionEnded(work)) break;
            const bool willing = EatPersonality(d, 336) >= 0 || EatPersonality(d, 330) >= 0 || EatDrive(d, 312) > 5000;
            if (willing && crt::Rand01() > 0.5f) {
                EatBlend(work, 180);
                b->timer2 = 120;
                b->mode = 2;
            } else {
                b->mode = 4;
            }
            if (Task* fruit = EatHeldFruit(task); fruit != nullptr && fruit->objectWork != nullptr) {
                if (EatRefuses(task, d, fruit->objectWork->ang.x)) {
                    b->mode = 9;
                    AL_ChangeAttitude(task, -1, -0.1f);
                    EatSound(work, kEatSoundRefusal);
                }
            }
            break;
        }
        case 2:
            if (!EatCountDown(b->timer2) || !EatMotionEnded(work)) break;
            b->timer2 = 60;
            EatBlend(work, 182);
            AL_FaceSetEye(-1, 4, task);
            EatSound(work, kEatSoundChewA);
            b->mode = 3;
            break;
        case 3:
            if (EatCountDown(b->timer2) && EatMotionEnded(work)) b->mode = 4;
            break;
        case 4:
            if (b->scratch == 0) b->scratch = EatPersonality(d, 336) <= 50 && EatDrive(d, 312) <= 8000 ? 2 : 1;
            if (b->scratch == 1) {
                EatBlend(work, 179);
                EatSound(work, kEatSoundChewB);
            } else {
                EatBlend(work, 175);
                EatSound(work, kEatSoundChewC);
            }
            AL_FaceSetEye(-1, 4, task);
            b->mode = 6;
            break;
        case 6: {
            ALW_SendMessage(task, kEatMessageChew);
            const int32_t message = ALW_TakeMessage(task);
            // A fruit taken away by force is answered once the hands are
            // found empty below: its message is kept for that.
            if (message == kEatMessageTakenAway) ALW_EntryOf(task)->message = uint16_t(message);
            if (message == kEatMessageFinished) {
                b->timer2 = 180 + crt::FloatToInt(crt::Rand01() * 200.0f);
                EatBlendFrames(work, 165, 60);
                ALW_ClearLink(task);
                AL_FaceSetEye(-1, 4, task);
                AL_FaceSetMouth(task, -1, 2);
                EatSound(work, kEatSoundTakenAway);
                b->mode = 11;
                break;
            }
            if (!EatCountDown(b->timer2)) break;
            if (EatPersonality(d, 336) > 50 && crt::Rand01() < 0.4f) {
                EatBlend(work, 183);
                b->timer2 = 2 + crt::FloatToInt(crt::Rand01() * 5.0f);
                EatSound(work, kEatSoundDelight);
                AL_FaceSetEye(-1, 1, task);
                b->mode = 5;
            } else {
                EatBlend(work, crt::Rand01() < 0.5f ? 177 : 176);
                b->timer2 = EatChewPause();
                AL_FaceSetEye(-1, 0, task);
                b->mode = 7;
            }
            EatBite(task, d);
            if (EatDrive(d, 312) == 0) b->mode = 9;
            break;
        }
        case 5:
            if (EatMotionEnded(work) && EatCountDown(b->timer2)) {
                EatBlend(work, 173);
                b->mode = 8;
            }
            break;
        case 7:
            if (!EatMotionEnded(work) || !EatCountDown(b->timer2)) break;
            if (crt::Rand01() < 0.65f) {
                EatBlend(work, 173);
                b->mode = 8;
            } else {
                EatBlendFrames(work, work->motion.index == 176 ? 177 : 176, 25);
                b->timer2 = EatChewPause();
            }
            break;
        case 8:
            if (!EatMotionEnded(work)) break;
            b->timer2 = 180 + crt::FloatToInt(crt::Rand01() * 400.0f);
            b->mode = 4;
            break;
        case 9:
            EatBlend(work, 186);
            b->mode = 10;
            break;
        case 10: {
            if (work->motion.index != 186 || !(work->motion.frame > 4.0f)) break;
            if (Task* fruit = EatHeldFruit(task)) {
                if (MoveWork* move = GetMoveWork(fruit)) {
                    const int32_t a = work->object.ang.y + kEatThrowAngle;
                    move->velocity = {0.2f * vxSin(a), 0.7f, 0.2f * vxCos(a)};
                }
            }
            AL_CloseParamBalloon(task);
            ALW_ClearLink(task);
            b->mode = 13;
            break;
        }
        case 11: {
            if (!EatCountDown(b->timer2)) break;
            if (crt::Rand01() < 0.6f) {
                EatBlend(work, 166);
                b->timer = 0;
                b->timer2 = 0;
                AL_FaceSetEye(-1, 4, task);
                AL_FaceSetMouth(task, -1, 2);
                b->mode = 12;
            } else if (crt::Rand01() < 0.2f) {
                EatBlend(work, 82);
                b->mode = 13;
            } else {
                return kBehaviorDone;
            }
            break;
        }
        case 12:
            if (!EatMotionEnded(work)) break;
            EatBlend(work, 165);
            b->timer2 = 60 + crt::FloatToInt(crt::Rand01() * 100.0f);
            AL_FaceSetEye(-1, 0, task);
            AL_FaceSetMouth(task, -1, 3);
            b->mode = 11;
            break;
        case 13: return (work->motion.flags & kMotionCtlHeld) != 0 ? kBehaviorDone : kBehaviorContinue;
        default: return kBehaviorDone;
    }
    // The throw's wait for the end of its motion holds nothing.
    if (b->mode == 13) return kBehaviorContinue;
    if (AL_SetHeldObjectPosition(task) != 0) return kBehaviorContinue;
    if (ALW_TakeMessage(task) == kEatMessageTakenAway) {
        AL_ChangeAttitude(task, -1, -0.1f);
        d->emotion.moods[1] = 200;
        d->emotion.moods[2] = 200;
        AL_CloseParamBalloon(task);
    }
    return kBehaviorDone;
}

int32_t AL_BehaviorPickUpFruit(Task* task) {
    PomuWork* work = PomuWorkOf(task);
    if (work == nullptr) return kBehaviorDone;
    PomuBehavior* b = &work->behavior;
    switch (b->mode) {
        case 0:
            EatBlend(work, 188);
            EatSound(work, kEatSoundPickUp);
            b->clock = 1800;
            b->mode = 1;
            break;
        case 1: {
            if (!EatMotionEnded(work)) break;
            ALW_Entry* own = ALW_EntryOf(task);
            ALW_Entry* fruit = own != nullptr ? own->target : nullptr;
            if (fruit == nullptr || fruit->task == nullptr) break;
            if (fruit->partner != nullptr && fruit->partner != own) break;
            AL_HoldObject(task, fruit->task);
            AL_SetHeldObjectPosition(task);
            b->mode = 2;
            b->timer = 0;
            b->timer2 = 0;
            break;
        }
        default:
            AL_SetHeldObjectPosition(task);
            if (EatMotionEnded(work)) return kBehaviorDone;
            break;
    }
    b->clock -= 1;
    return b->clock <= 0 ? kBehaviorGiveUp : kBehaviorContinue;
}

int32_t AL_BehaviorFetchFruit(Task* task) {
    ALW_Entry* fruit = EatNearestFruit(task);
    if (fruit == nullptr || EatHeldElsewhere(task, fruit)) return kBehaviorDone;
    ALW_SetTarget(task, fruit->task);
    AL_SetBehavior(task, AL_BehaviorStandUp, -1);
    AL_AddBehavior(task, AL_BehaviorNotice);
    AL_AddBehavior(task, AL_BehaviorWalkToTarget);
    AL_AddBehavior(task, AL_BehaviorPickUpFruit);
    AL_AddBehavior(task, AL_BehaviorEatFruit);
    return kBehaviorContinue;
}

void AL_IntentHunger(Task* task, float* best) {
    PomuWork* work = PomuWorkOf(task);
    if (work == nullptr || work->data == nullptr) return;
    const int32_t h = EatDrive(work->data, 312);
    if (work->behavior.intentionTimers[kEatHungerCountdown] == 0 && crt::Rand01() < 0.6f) {
        float s = AL_JitterScore(0.85f * AL_ScoreAbove(h, 5500));
        if (s > *best) {
            AL_SetBehavior(task, AL_BehaviorShowHunger, -1);
            *best = s;
        }
        if (h > 9900) {
            s = AL_JitterScore(1.0f);
            if (s > *best) {
                AL_SetBehavior(task, AL_BehaviorStarving, -1);
                *best = s;
            }
        }
        return;
    }
    ALW_Entry* fruit = EatNearestFruit(task);
    if (fruit == nullptr || EatHeldElsewhere(task, fruit)) return;
    const float s = AL_JitterScore(0.99f * AL_ScoreAbove(h, 5000));
    if (!(s > *best)) return;
    const ObjectWork* o = fruit->task->objectWork;
    if (o != nullptr && (o->flags & kAlCarried) != 0) {
        AL_SetBehavior(task, AL_BehaviorGoToPlayer, -1);
        AL_AddBehavior(task, AL_BehaviorWaitForFood);
    } else {
        AL_SetBehavior(task, AL_BehaviorFetchFruit, -1);
    }
    *best = s;
}

int32_t AL_BehaviorGoToPlayer(Task* task) {
    PomuWork* work = PomuWorkOf(task);
    if (work == nullptr || work->data == nullptr) return kBehaviorDone;
    PomuBehavior* b = &work->behavior;
    if (b->mode == 0) {
        EatBlendFrames(work, 118, 10);
        EatBeggingFace(task, work);
        b->mode = 1;
    }
    b->timer += 1;
    const ObjectWork* player = PlayerObjectWorks[0];
    bool near = false;
    if (player != nullptr) {
        const float dx = player->pos.x - work->object.pos.x;
        const float dy = player->pos.y - work->object.pos.y;
        const float dz = player->pos.z - work->object.pos.z;
        near = dx * dx + dy * dy + dz * dz < 100.0f;
    }
    if (b->timer > 1000 || near) return kBehaviorDone;
    MoveTurnToPlayer(task, 0, kEatPlayerTurnStep);
    MoveWork* move = GetMoveWork(task);
    if (move != nullptr && (move->flags & kMoveOnGround) != 0) {
        const int32_t yaw = work->object.ang.y;
        move->acceleration.x = kEatWalkAcceleration * vxSin(yaw);
        move->acceleration.z = kEatWalkAcceleration * vxCos(yaw);
    }
    return kBehaviorContinue;
}

int32_t AL_BehaviorWaitForFood(Task* task) {
    PomuWork* work = PomuWorkOf(task);
    if (work == nullptr || work->data == nullptr) return kBehaviorDone;
    PomuBehavior* b = &work->behavior;
    if (b->mode == 0) {
        EatBlendFrames(work, 398, 25);
        EatBeggingFace(task, work);
        b->timer = 180 + crt::FloatToInt(crt::Rand01() * 121.0f);
        b->mode = 1;
    }
    return EatCountDown(b->timer) ? kBehaviorDone : kBehaviorContinue;
}

int32_t AL_BehaviorShowHunger(Task* task) {
    PomuWork* work = PomuWorkOf(task);
    if (work == nullptr || work->data == nullptr) return kBehaviorDone;
    PomuBehavior* b = &work->behavior;
    switch (b->mode) {
        case 0:
            if (work->motion.index == 1) {
                EatBlend(work, 94);
                b->timer = 180;
            } else {
                EatBlend(work, 163);
                b->timer = 0;
            }
            AL_FaceSetEye(-1, 3, task);
            b->mode = 1;
            break;
        case 1:
            if (!EatCountDown(b->timer) || !EatMotionEnded(work)) break;
            b->timer = 61;
            b->mode = 2;
            break;
        default:
            if (!EatCountDown(b->timer)) break;
            EatSetHungerRest(work);
            return kBehaviorDone;
    }
    return kBehaviorContinue;
}

int32_t AL_BehaviorStarving(Task* task) {
    PomuWork* work = PomuWorkOf(task);
    if (work == nullptr || work->data == nullptr) return kBehaviorDone;
    PomuBehavior* b = &work->behavior;
    if (b->mode == 0) {
        AL_FaceSetEye(-1, 1, task);
        AL_FaceSetMouth(task, -1, 6);
        EatBlendFrames(work, 476, 20);
        b->timer = 240 + crt::FloatToInt(crt::Rand01() * 201.0f);
        b->mode = 1;
    }
    if (b->timer > 0) {
        if (b->timer % 8 < 4) {
            for (int eye = 0; eye < 2; ++eye) {
                const VxVector& p = work->shape.eyePos[eye];
                const VxVector& axis = work->shape.eyeAxis[eye];
                const VxVector at{p.x, p.y - 0.2f, p.z};
                const VxVector speed{axis.x * 0.1f, axis.y * 0.1f + 0.1f, axis.z * 0.1f};
                SpawnWaterDrop(&at, &speed, 0.1f);
            }
        }
        if (work->frameCounter % 60 == 0 && crt::Rand01() < 0.5f) EatSound(work, kEatSoundSob);
        b->timer -= 1;
        return kBehaviorContinue;
    }
    EatSetHungerRest(work);
    return kBehaviorDone;
}
