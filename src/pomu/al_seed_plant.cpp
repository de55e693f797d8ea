// Seed planting and watering: the seed reaction and the behaviours from taking
// the seed to pouring water on the sprout, and the walk to a thirsty tree.
#include "src/pomu/al_seed_plant.h"

#include <cmath>
#include <cstdlib>

#include "platform/crt.h"
#include "port/vx_math.h"
#include "port/vx_motionctl.h"
#include "src/kernel/task.h"
#include "src/land/c_colli.h"
#include "src/player/move_work.h"
#include "src/player/player.h"
#include "src/pomu/al_animal_parts.h"
#include "src/pomu/al_behavior.h"
#include "src/pomu/al_eat.h"
#include "src/pomu/al_face.h"
#include "src/pomu/al_field.h"
#include "src/pomu/al_garden_save.h"
#include "src/pomu/al_items.h"
#include "src/pomu/al_map.h"
#include "src/pomu/al_param.h"
#include "src/pomu/al_shape.h"
#include "src/pomu/al_tree.h"
#include "src/pomu/al_util.h"
#include "src/pomu/al_world.h"
#include "src/pomu/pomu_mode.h"
#include "src/pomu/pomu_work.h"
#include "src/sound/sound.h"

namespace {

constexpr int32_t kSeedCrawlBelow = 150;
constexpr float kSeedWalk = 0.044f;  // 0.055 x 0.8 along the heading
constexpr float kSeedMotionPerSpeed = 18.0f;
constexpr int32_t kSeedFacedWithin = 181;
constexpr int32_t kSeedDigNode = 11;
constexpr int32_t kSeedDriveWord = 328;  // drive word 18
constexpr int32_t kSeedDriveRaise = 2000;
constexpr float kSeedFieldRadius = 5.0f;
constexpr int32_t kSeedFieldLife = 10;
constexpr float kSeedFieldAhead = 4.0f;
constexpr uint32_t kSeedHands = kPomuFlagHoldLeft | kPomuFlagHoldRight;

// Sounds (with their volume offsets).
constexpr int32_t kSeedSoundTake = 24604;
constexpr int32_t kSeedSoundFound = 24602;
constexpr int32_t kSeedSoundDig = 4131;
constexpr int32_t kSeedSoundCover = 4132;
constexpr int32_t kSeedSoundHum = 24709;

// The fixed poses of the arm node while digging and while watering.
const AL_NodeOverrideSpec kSeedDigPose = {nullptr, nullptr, {0.0f, 0.0f, -0.6f, 0.0f, 0.0f, 0.0f}};
const AL_NodeOverrideSpec kSeedWaterPose = {nullptr, nullptr, {0.0f, 0.0f, 0.4f, 0.0f, 0.0f, 0.0f}};

void SeedSound(PomuWork* work, int32_t effect, int32_t volume) {
    if (AL_AreaSteady()) PlaySoundEffectAt(&work->object.pos, effect, 0, 0, volume);
}

void SeedBlend(PomuWork* work, int32_t n, uint16_t frames) {
    if (work->motion.table != nullptr) BlendMotionControlFrames(&work->motion, n, frames);
}

bool SeedMotionFlag(const PomuWork* work, uint32_t flag) { return (work->motion.flags & flag) != 0; }

int32_t SeedRandom(float span) { return crt::FloatToInt(crt::Rand01() * span); }

// Counts the timer down by one; true once it is below 1.
bool SeedTick(int32_t& timer) { return --timer < 1; }

// The seed the player carries touching the creature (its kind-133 shape), when
// no creature holds it.
Task* SeedOffered(Task* task) {
    CollisionResetHitIterator();
    CollisionHit* hit = CollisionNextHitByPartnerKind(task, kItemShapeSeed);
    Task* seed = hit != nullptr ? hit->partner : nullptr;
    if (seed == nullptr || seed->objectWork == nullptr || ALW_IsFlagged(seed) != 0) return nullptr;
    return seed;
}

bool SeedHoldsNothing(Task* task) { return ALW_GetPartner(task) == nullptr; }

// A walking frame on the ground: pushed along the heading, the motion played
// at 18 times the speed.
void SeedWalk(Task* task, PomuWork* work) {
    MoveWork* move = GetMoveWork(task);
    if (move == nullptr) return;
    if ((move->flags & kMoveOnGround) != 0) {
        move->acceleration.x = kSeedWalk * vxSin(work->object.ang.y);
        move->acceleration.z = kSeedWalk * vxCos(work->object.ang.y);
    }
    const VxVector& v = move->velocity;
    work->motion.speedFactor = kSeedMotionPerSpeed * std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

// The creature's target point turned toward at most `step`; the remaining
// difference.
int32_t SeedTurnToPoint(Task* task, int32_t step) { return std::abs(MoveTurnToTarget(task, step)); }

}  // namespace

int32_t AL_CheckSeedOffer(Task* task) {
    PomuWork* work = PomuWorkOf(task);
    if (work == nullptr) return 0;
    const PomuBehaviorFn current = AL_CurrentBehavior(task);
    if (current == AL_BehaviorApproachSeed || current == AL_BehaviorEatFruit) return 0;
    if (AL_GetStatPoints(2, task) < kSeedCrawlBelow) return 0;
    if (ALW_Entry* own = ALW_EntryOf(task); own != nullptr && own->partner != nullptr) return 0;
    Task* seed = SeedOffered(task);
    if (seed == nullptr) return 0;
    if (MoveWork* move = GetMoveWork(task)) move->target = seed->objectWork->pos;
    AL_SetBehavior(task, AL_BehaviorApproachSeed, -1);
    return 1;
}

int32_t AL_BehaviorApproachSeed(Task* task) {
    PomuWork* work = PomuWorkOf(task);
    if (work == nullptr) return kBehaviorDone;
    PomuBehavior& b = work->behavior;
    if (b.mode == 0) {
        SeedBlend(work, 202, 15);
        b.timer = 60;
        b.mode = 1;
    }
    if (SeedTurnToPoint(task, 1536) > kSeedFacedWithin) return kBehaviorContinue;
    if (Task* seed = SeedOffered(task)) {
        ReleasePlayerCarriedObject(0, PlayerObjectWorks[0]);
        AL_HoldObject(task, seed);
        AL_SetBehavior(task, AL_BehaviorHoldSeed, -1);
        return kBehaviorContinue;
    }
    if (b.timer <= 0) return kBehaviorDone;
    --b.timer;
    return kBehaviorContinue;
}

int32_t AL_BehaviorHoldSeed(Task* task) {
    PomuWork* work = PomuWorkOf(task);
    if (work == nullptr) return kBehaviorDone;
    PomuBehavior& b = work->behavior;
    if (b.mode == 0) {
        SeedBlend(work, 3, 15);
        AL_FaceSetEye(-1, 0, task);
        AL_SetEmotion(task, 3, 300);
        SeedSound(work, kSeedSoundTake, 110);
        work->flags = (work->flags & ~kPomuFlagHoldRight) | kPomuFlagHoldLeft;
        b.timer = 300 + SeedRandom(121.0f);
        b.mode = 1;
    }
    if (SeedHoldsNothing(task)) return kBehaviorDone;
    AL_SetHeldObjectPosition(task);
    if (SeedTick(b.timer)) AL_SetBehavior(task, AL_BehaviorSeekPlot, -1);
    return kBehaviorContinue;
}

int32_t AL_BehaviorSeekPlot(Task* task) {
    PomuWork* work = PomuWorkOf(task);
    if (work == nullptr) return kBehaviorDone;
    PomuBehavior& b = work->behavior;
    if (SeedHoldsNothing(task)) return kBehaviorDone;
    switch (b.mode) {
        case 0: {
            SeedBlend(work, 191, 15);
            AL_FaceSetEye(-1, 0, task);
            work->flags |= kSeedHands;
            b.timer2 = 1800 + SeedRandom(401.0f);
            MoveWork* move = GetMoveWork(task);
            if (move != nullptr && AL_MapPointLists[1].count > 0) AL_RandomMapPoint(1, &move->target);
            b.mode = 1;
            break;
        }
        case 1: {
            Task* plot = AL_FindTouchingTask(task, 1, kTreeShapeFreePlot);
            const float reach = 20.0f + 0.001f * float(AL_GetStatPoints(6, task));
            if (plot != nullptr && plot->objectWork != nullptr &&
                VecDistance(work->object.pos, plot->objectWork->pos) < reach) {
                ALW_SetTarget(task, plot);
                SeedSound(work, kSeedSoundFound, 110);
                b.mode = 2;
                break;
            }
            SeedTurnToPoint(task, 256);
            MoveWork* move = GetMoveWork(task);
            if (move != nullptr && VecHorizontalDistance(work->object.pos, move->target) < 8.0f &&
                crt::Rand01() < 0.7f) {
                AL_SetBehavior(task, AL_BehaviorHoldSeed, -1);
                return kBehaviorContinue;
            }
            break;
        }
        default:
            ALW_TurnToTarget(task, 640);
            if (ALW_TargetDistance(task) < 2.5f) {
                AL_SetBehavior(task, AL_BehaviorPlantSeed, -1);
                return kBehaviorContinue;
            }
            break;
    }
    AL_SetHeldObjectPosition(task);
    if (SeedTick(b.timer2)) return kBehaviorDone;
    SeedWalk(task, work);
    return kBehaviorContinue;
}

int32_t AL_BehaviorPlantSeed(Task* task) {
    PomuWork* work = PomuWorkOf(task);
    if (work == nullptr || work->data == nullptr) return kBehaviorDone;
    PomuBehavior& b = work->behavior;
    switch (b.mode) {
        case 0:
            SeedBlend(work, 0, 15);
            AL_FaceSetEye(-1, 4, task);
            AL_SetEmotion(task, 1, 180);
            work->flags = (work->flags & ~kPomuFlagHoldRight) | kPomuFlagHoldLeft;
            AL_SetShapeOneMask(task);
            b.timer = 120 + SeedRandom(121.0f);
            b.mode = 1;
            break;
        case 1:
            ALW_TurnToTarget(task, 256);
            if (!SeedTick(b.timer)) break;
            if ((work->data->toyKnowledge & kSeedKnowsPlanting) == 0) {
                AL_SetEmotion(task, 5, 180);
                return kBehaviorDone;
            }
            SeedBlend(work, 229, 15);
            AL_SetNodeOverride(task, &kSeedDigPose, kSeedDigNode);
            b.timer = 180 + SeedRandom(121.0f);
            b.mode = 2;
            break;
        case 2:
            if (!SeedTick(b.timer)) break;
            SeedBlend(work, 231, 15);
            b.timer = 0;
            b.timer2 = 0;
            b.mode = 3;
            break;
        case 3:
            if (b.timer++ % 35 == 0) SeedSound(work, kSeedSoundDig, -10);
            if (!SeedMotionFlag(work, kMotionCtlEnded)) break;
            if (ALW_Entry* seedEntry = ALW_GetPartnerOfCategory(task, kAlwSeed)) {
                Task* seed = seedEntry->task;
                Task* plot = AL_FindTouchingTask(task, 1, kTreeShapeFreePlot);
                if (seed != nullptr && plot != nullptr && plot->objectWork != nullptr) {
                    ALW_Entry* plotEntry = ALW_EntryOf(plot);
                    plot->objectWork->ang.y = seed->objectWork->ang.y;
                    if (plotEntry != nullptr) {
                        plotEntry->message = kTreePlantEvent;
                        plotEntry->word2 = int16_t(seed->objectWork->ang.x);
                    }
                    ALW_ClearLink(task);
                    ALW_SetTarget(task, plot);
                    if (seedEntry->data != nullptr) AL_ClearItemEntry(static_cast<GardenItemEntry*>(seedEntry->data));
                    seedEntry->data = nullptr;
                    FreeTask(seed);
                }
            }
            SeedBlend(work, 232, 15);
            b.timer = 180 + SeedRandom(181.0f);
            b.timer2 = 0;
            b.mode = 4;
            break;
        case 4: {
            const int32_t n = b.timer2++;
            if (n % 35 == 0) SeedSound(work, kSeedSoundCover, -10);
            if (n % 60 == 0 && crt::Rand01() < 0.5f) SeedSound(work, kSeedSoundHum, 100);
            if (!SeedTick(b.timer)) break;
            SeedBlend(work, 234, 15);
            b.mode = 5;
            break;
        }
        default:
            if (SeedMotionFlag(work, kMotionCtlHeld)) {
                AL_SetBehavior(task, AL_BehaviorWater, -1);
                return kBehaviorContinue;
            }
            break;
    }
    AL_SetHeldObjectPosition(task);
    return kBehaviorContinue;
}

int32_t AL_BehaviorGoWaterTree(Task* task) {
    PomuWork* work = PomuWorkOf(task);
    if (work == nullptr) return kBehaviorDone;
    PomuBehavior& b = work->behavior;
    if (b.mode == 0) {
        SeedBlend(work, 100, 15);
        AL_FaceSetEye(-1, 0, task);
        AL_SetEmotion(task, 1, 300);
        b.timer = 1800 + SeedRandom(121.0f);
        b.mode = 1;
    }
    if (SeedTick(b.timer)) return kBehaviorDone;
    ALW_TurnToTarget(task, 640);
    const float d = ALW_TargetDistance(task);
    if (d >= 0.0f && d < 4.0f) {
        AL_SetBehavior(task, AL_BehaviorWater, -1);
        return kBehaviorContinue;
    }
    SeedWalk(task, work);
    return kBehaviorContinue;
}

int32_t AL_BehaviorWater(Task* task) {
    PomuWork* work = PomuWorkOf(task);
    if (work == nullptr || work->data == nullptr) return kBehaviorDone;
    PomuBehavior& b = work->behavior;
    switch (b.mode) {
        case 0:
            SeedBlend(work, 1, 15);
            b.timer = 60 + SeedRandom(61.0f);
            AL_SetShapeOneMask(task);
            b.mode = 1;
            break;
        case 1:
            if (!SeedTick(b.timer)) break;
            SeedBlend(work, 13, 15);
            AL_SetEmotion(task, 1, 120);
            AL_FaceSetEye(-1, 4, task);
            SeedSound(work, kSeedSoundFound, 110);
            b.timer = 60 + SeedRandom(41.0f);
            if ((work->data->toyKnowledge & kSeedKnowsWatering) == 0) {
                AL_AddDrive(work->data, kSeedDriveWord, kSeedDriveRaise);
                return kBehaviorDone;
            }
            b.mode = 2;
            break;
        case 2:
            if (!SeedTick(b.timer)) break;
            SeedBlend(work, 100, 15);
            b.timer = 150;
            b.mode = 3;
            break;
        case 3:
            AL_MoveForward(task, -0.015f);
            ALW_TurnToTarget(task, 512);
            if (!SeedTick(b.timer)) break;
            SeedBlend(work, 235, 15);
            AL_SetNodeOverride(task, &kSeedWaterPose, kSeedDigNode);
            b.timer = 240 + SeedRandom(101.0f);
            b.mode = 4;
            break;
        case 4:
            if (!SeedTick(b.timer)) break;
            SeedBlend(work, 237, 15);
            b.mode = 5;
            break;
        default:
            if (!SeedMotionFlag(work, kMotionCtlEnded)) break;
            AL_AddDrive(work->data, kSeedDriveWord, kSeedDriveRaise);
            AL_SetBehavior(task, AL_BehaviorPourWater, -1);
            return kBehaviorContinue;
    }
    return kBehaviorContinue;
}

int32_t AL_BehaviorPourWater(Task* task) {
    PomuWork* work = PomuWorkOf(task);
    if (work == nullptr) return kBehaviorDone;
    PomuBehavior& b = work->behavior;
    switch (b.mode) {
        case 0:
            SeedBlend(work, 219, 15);
            AL_SetShapeOneMask(task);
            b.mode = 1;
            break;
        case 1:
            if (!SeedMotionFlag(work, kMotionCtlHeld)) break;
            SeedBlend(work, 219, 15);
            b.mode = 2;
            break;
        default: {
            if (!SeedMotionFlag(work, kMotionCtlHeld)) break;
            const int32_t yaw = work->object.ang.y;
            const VxVector at = {work->object.pos.x + kSeedFieldAhead * vxSin(yaw), work->object.pos.y,
                                 work->object.pos.z + kSeedFieldAhead * vxCos(yaw)};
            AL_CreateField(kFieldWatered, &at, kSeedFieldRadius, kSeedFieldLife);
            return kBehaviorDone;
        }
    }
    return kBehaviorContinue;
}
