// The default idle pose, and the creature in the player's arms: the held
// check notices the pick-up and starts a chooser; calm, restless, struggling
// or cuddled by how the creature likes the player's character; the common
// step keeps it in the arms, escalates while it is carried long and handles
// the release.
#include "src/pomu/al_held.h"

#include <cmath>

#include "platform/crt.h"
#include "port/vx_angle.h"
#include "src/player/move_work.h"
#include "src/player/player.h"
#include "src/player/player_input.h"
#include "src/pomu/al_behavior.h"
#include "src/pomu/al_face.h"
#include "src/pomu/al_param.h"
#include "src/pomu/al_param_balloon.h"
#include "src/pomu/al_relation.h"
#include "src/pomu/pomu_data.h"
#include "src/pomu/pomu_mode.h"
#include "src/pomu/pomu_standins.h"
#include "src/pomu/pomu_work.h"
#include "src/sound/sound.h"

namespace {

constexpr uint16_t kHeldCarried = 0x8000;  // ObjectWork flags: a player carries it
constexpr int kHeldDriveCuddle = (310 - 308) / 2;
constexpr int kHeldDriveHunger = (312 - 308) / 2;
constexpr int kHeldMood = 6;  // mood 306
constexpr int8_t kHeldRequestPutDown = 20;
constexpr int32_t kHeldIdleSound = 24604;
constexpr int32_t kHeldCries[3] = {24647, 24648, 24649};
constexpr int32_t kHeldEscalationPeriod = 600;

bool HeldInGarden() { return AL_CurrentArea >= kAreaNeutralGarden && AL_CurrentArea <= kAreaDarkGarden; }

ObjectWork* HeldPlayerObject() { return PlayerObjectWorks[0]; }
int32_t HeldPlayerAngle() {
    const ObjectWork* p = HeldPlayerObject();
    return p != nullptr ? p->ang.y : 0;
}

void HeldBlend(PomuWork* work, int32_t motion) {
    if (work->motion.table != nullptr) BlendMotionControl(&work->motion, motion);
}

// The resting eye and mouth, without a timer.
void HeldRestFace(Task* task, const PomuData* d) {
    AL_FaceSetEye(-1, d->restEye, task);
    AL_FaceSetMouth(task, -1, d->restMouth);
}

// 60 to 180 and the like: base + trunc(u x span).
int32_t HeldFrames(int32_t base, int32_t span) { return base + crt::FloatToInt(crt::Rand01() * float(span)); }

bool HeldIsHeldBehavior(PomuBehaviorFn fn) {
    return fn == AL_BehaviorHeldStart || fn == AL_BehaviorHeldCalm || fn == AL_BehaviorHeldRestless ||
           fn == AL_BehaviorHeldStruggle || fn == AL_BehaviorHeldCuddled;
}

// Whether player 0 asked to put down what it carries.
bool HeldPutDownRequested() {
    const PlayerWork* p = PlayerWorks[0];
    if (p == nullptr) return false;
    int count = p->requestCount;
    if (count < 0) count = 0;
    if (count > 8) count = 8;
    for (int i = 0; i < count; ++i) {
        if (p->requests[i] == kHeldRequestPutDown) return true;
    }
    return false;
}

}  // namespace

int32_t AL_BehaviorIdle(Task* task) {
    PomuWork* work = PomuWorkOf(task);
    if (work == nullptr) return kBehaviorDecide;
    PomuBehavior& b = work->behavior;
    if (b.mode == 0) {
        const int32_t entry = work->motion.table != nullptr ? work->motion.index : 0;
        if (entry >= 1 && entry <= 3) {
            if (work->motion.table != nullptr) BlendMotionControlFrames(&work->motion, 62, 35);
        } else {
            const float r = crt::Rand01();
            if (r < 0.15f) {
                HeldBlend(work, 3);
                AL_SetEmotion(task, 3, 180);
                if (AL_AreaSteady()) PlaySoundEffectAt(&work->object.pos, kHeldIdleSound, 0, 0, 110);
            } else if (r < 0.5f) {
                HeldBlend(work, 0);
            } else if (r < 0.6f) {
                HeldBlend(work, 238);
            } else if (r < 0.7f) {
                HeldBlend(work, 239);
            } else {
                HeldBlend(work, 1);
            }
        }
        AL_FaceSetEye(-1, 0, task);
        AL_FaceSetMouth(task, -1, 0);
        b.timer = HeldFrames(60, 121);
        b.mode = 1;
    }
    if (b.timer-- <= 0) return kBehaviorDecide;
    MoveWork* move = GetMoveWork(task);
    if (move != nullptr && (move->flags & kMoveOnGround) != 0) {
        move->velocity.x *= 0.8f;
        move->velocity.y *= 0.8f;
        move->velocity.z *= 0.8f;
    }
    return kBehaviorContinue;
}

int32_t AL_CheckHeld(Task* task) {
    PomuWork* work = PomuWorkOf(task);
    MoveWork* move = GetMoveWork(task);
    if (work == nullptr || move == nullptr) return 0;
    if (HeldIsHeldBehavior(AL_CurrentBehavior(task)) || (work->object.flags & kHeldCarried) == 0) return 0;
    move->rememberedAngle = int32_t(uint16_t(HeldPlayerAngle() + work->object.ang.y - 4000));
    const int32_t a = MoveAngleToPlayer(task, 0);
    const int32_t d = std::abs(int32_t(int16_t(uint16_t(work->object.ang.y - a))));
    move->angleGoal = d < 0x4000 ? 0xC000 : 0x4000;
    move->velocity = {0.0f, 0.0f, 0.0f};
    move->acceleration = {0.0f, 0.0f, 0.0f};
    AL_SetBehavior(task, AL_BehaviorHeldStart, -1);
    if (HeldInGarden()) AL_OpenParamBalloonInGarden(task);
    return 1;
}

int32_t AL_BehaviorHeldStart(Task* task) {
    PomuWork* work = PomuWorkOf(task);
    if (work == nullptr || work->data == nullptr) return kBehaviorContinue;
    PomuData* d = work->data;
    if (d->emotion.drives[kHeldDriveCuddle] > 500) {
        AL_SetBehavior(task, AL_BehaviorHeldCuddled, -1);
    } else {
        const PomuRelation* rel = AL_CurrentRelation(task);
        const int32_t liking = rel != nullptr ? rel->liking : 0;
        if (liking > 50) AL_SetBehavior(task, AL_BehaviorHeldCalm, -1);
        else if (liking < -50) AL_SetBehavior(task, AL_BehaviorHeldStruggle, -1);
        else AL_SetBehavior(task, AL_BehaviorHeldRestless, -1);
        if (d->emotion.moods[kHeldMood] < 10) AL_ChangeAttitude(task, 1, 0.0333f);
    }
    work->flags &= ~kPomuFlagCollide;
    AL_HeldStep(task);
    return kBehaviorContinue;
}

int32_t AL_BehaviorHeldCalm(Task* task) {
    PomuWork* work = PomuWorkOf(task);
    if (work == nullptr || work->data == nullptr) return kBehaviorContinue;
    PomuBehavior& b = work->behavior;
    if (b.mode == 0) {
        AL_FaceSetEye(-1, 4, task);
        AL_FaceSetMouth(task, -1, crt::Rand01() < 0.5f ? 5 : 3);
        const float s = crt::Rand01();
        b.timer = HeldFrames(140, 181);
        if (s < 0.25f) {
            HeldBlend(work, 257);
            HeldRestFace(task, work->data);
            b.timer = HeldFrames(200, 181);
        } else {
            HeldBlend(work, s < 0.4f ? 258 : s < 0.55f ? 259 : s < 0.7f ? 261 : 263);
        }
        work->flags &= ~kPomuFlagCollide;
        b.mode = 1;
    } else if (b.timer-- <= 0) {
        b.mode = 0;
    }
    AL_HeldStep(task);
    return kBehaviorContinue;
}

int32_t AL_BehaviorHeldStruggle(Task* task) {
    PomuWork* work = PomuWorkOf(task);
    if (work == nullptr || work->data == nullptr) return kBehaviorContinue;
    PomuBehavior& b = work->behavior;
    if (b.mode == 0) {
        AL_FaceSetEye(-1, 1, task);
        AL_FaceSetMouth(task, -1, 4);
        const float s = crt::Rand01();
        b.timer = HeldFrames(100, 141);
        if (s < 0.3f) {
            HeldBlend(work, 257);
            HeldRestFace(task, work->data);
        } else {
            HeldBlend(work, s < 0.5f ? 265 : s < 0.6f ? 266 : s < 0.7f ? 267 : s < 0.8f ? 268 : s < 0.9f ? 269 : 270);
        }
        if (crt::Rand01() < 0.4f) {
            const float r2 = crt::Rand01();
            const int32_t cry = r2 < 0.33f ? kHeldCries[0] : r2 < 0.66f ? kHeldCries[1] : kHeldCries[2];
            if (AL_AreaSteady()) PlaySoundEffectAt(&work->object.pos, cry, 0, 0, 110);
        }
        work->flags &= ~kPomuFlagCollide;
        b.mode = 1;
    } else if (b.timer-- <= 0) {
        b.mode = 0;
    }
    AL_HeldStep(task);
    return kBehaviorContinue;
}

int32_t AL_BehaviorHeldRestless(Task* task) {
    PomuWork* work = PomuWorkOf(task);
    if (work == nullptr) return kBehaviorContinue;
    if (work->behavior.mode == 0) {
        HeldBlend(work, 257);
        work->flags &= ~kPomuFlagCollide;
        work->behavior.mode = 1;
    }
    AL_HeldStep(task);
    return kBehaviorContinue;
}

int32_t AL_BehaviorHeldCuddled(Task* task) {
    PomuWork* work = PomuWorkOf(task);
    if (work == nullptr || work->data == nullptr) return kBehaviorContinue;
    PomuBehavior& b = work->behavior;
    if (b.mode == 0) {
        HeldBlend(work, 257);
        AL_FaceSetEye(-1, 9, task);
        AL_SetEmotion(task, 5, 360);
        work->flags &= ~kPomuFlagCollide;
        b.mode = 1;
    }
    if (b.timer++ > 400) {
        AL_SetEmotion(task, 5, 360);
        b.timer = 0;
    }
    uint16_t& drive = work->data->emotion.drives[kHeldDriveCuddle];
    drive = drive > 2 ? uint16_t(drive - 2) : 0;
    if (drive == 0) return kBehaviorDone;
    AL_HeldStep(task);
    return kBehaviorContinue;
}

void AL_HeldStep(Task* task) {
    PomuWork* work = PomuWorkOf(task);
    MoveWork* move = GetMoveWork(task);
    if (work == nullptr || work->data == nullptr || move == nullptr) return;
    move->acceleration.y -= move->gravity;
    work->data->emotion.moods[kHeldMood] = 200;

    if ((work->object.flags & kHeldCarried) != 0) {
        work->object.ang.y = int32_t(uint16_t(move->rememberedAngle - HeldPlayerAngle()));
        move->rememberedAngle = ApproachAngle(move->angleGoal, 2048, move->rememberedAngle);
        move->velocity = {0.0f, 0.0f, 0.0f};
        move->acceleration = {0.0f, 0.0f, 0.0f};
        PomuBehavior& b = work->behavior;
        if (b.timer2++ > kHeldEscalationPeriod) {
            const int32_t hunger = work->data->emotion.drives[kHeldDriveHunger];
            // Each test sees the behaviour current at that moment: one step a period.
            if (hunger >= 10000 && AL_CurrentBehavior(task) == AL_BehaviorHeldStruggle && HeldInGarden()) {
                if (ObjectWork* player = HeldPlayerObject(); player != nullptr) ReleasePlayerCarriedObject(0, player);
                AL_CloseParamBalloon(task);
                AL_SetBehavior(task, AL_BehaviorIdle, -1);
            }
            if (hunger > 8000 && AL_CurrentBehavior(task) == AL_BehaviorHeldRestless) {
                AL_SetBehavior(task, AL_BehaviorHeldStruggle, -1);
            }
            if (hunger > 5000 && AL_CurrentBehavior(task) == AL_BehaviorHeldCalm) {
                AL_SetBehavior(task, AL_BehaviorHeldRestless, -1);
            }
            b.timer2 = 0;
        }
        return;
    }

    // Let go this frame.
    AL_CloseParamBalloon(task);
    if (PlayerInputEnabled == 0) {
        float vx = move->velocity.x, vz = move->velocity.z;
        const float len = std::sqrt(vx * vx + vz * vz);
        if (len != 0.0f) {
            vx /= len;
            vz /= len;
        }
        work->object.pos.y += 2.0f;
        move->velocity = {0.2f * vx, 0.87f, 0.2f * vz};
        AL_SetBehavior(task, AL_BehaviorStand, -1);
        return;
    }
    if (HeldPutDownRequested()) {
        move->velocity = {0.0f, 0.0f, 0.0f};
        move->acceleration = {0.0f, 0.0f, 0.0f};
        move->angleGoal = 0;
        AL_SetBehavior(task, AL_BehaviorIdle, -1);
    } else {
        move->angleGoal = 0;
        AL_SetBehavior(task, AL_BehaviorThrown, -1);
    }
    work->flags |= kPomuFlagCollide;
}
