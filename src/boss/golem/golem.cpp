// The golem's body: creation, the per-frame exec and its state machine (intro,
// idle, approach, the two aims, the slam combinations, the turn attacks, the
// double slam and the defeat), the attack timing and the hop of its bob.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/crt.h"
#include "port/pad.h"
#include "port/qtx_datadll.h"
#include "port/vx_angle.h"
#include "src/boss/common/boss_common.h"
#include "src/boss/golem/golem.h"
#include "src/boss/golem/golem_body.h"
#include "src/land/c_colli.h"
#include "src/land/land.h"
#include "src/kernel/main_gc.h"
#include "src/kernel/memory.h"
#include "src/player/player.h"
#include "src/player/player_input.h"
#include "src/player/player_service.h"
#include "src/kernel/sequence.h"
#include "src/sound/sound.h"
#include "src/player/stage_clear.h"
#include "src/kernel/stage_data.h"
#include "src/stagecommon/traffic.h"
#include "src/kernel/task.h"
#include "src/kernel/say_once.h"

GolemWork* GolemWorkPtr = nullptr;
int32_t GolemWeakChipCooldown[3] = {};
int32_t GolemWeakChipTarget[3] = {};

namespace golem {

Body* CurrentBody = nullptr;

int32_t AngleOfXZ(float x, float z) { return crt::FloatToInt(std::atan2(z, x) * kRadiansToAngleF); }

int32_t DirectionOf(float x, float z) { return (0x4000 - AngleOfXZ(x, z)) & 0xFFFF; }

int32_t SectorOfDirection(int32_t direction) {
    const int32_t s = ((direction + 0x0AAA) & 0xFFFF) / kGolemSectorStep;
    return s >= kGolemSectors ? 0 : s;
}

int32_t PlayerDirection() {
    const ObjectWork* p = PlayerObjectWorks[0];
    return p != nullptr ? DirectionOf(p->pos.x, p->pos.z) : 0;
}

float PlayerHorizontalDistance() {
    const ObjectWork* p = PlayerObjectWorks[0];
    if (p == nullptr) return 1.0e9f;
    return std::sqrt(p->pos.x * p->pos.x + p->pos.z * p->pos.z);
}

bool PlayerNear() { return PlayerHorizontalDistance() < kNearRadius; }

int32_t SlamMotionLevel(int32_t level) { return level < 0 ? 0 : level > 2 ? 2 : level; }

void PlayGolemSound(Task* golem, int32_t effect, int32_t volume) {
    // One owner key per kind of sound: the task's address plus the effect.
    const uint32_t key = SoundOwnerKey(golem) + static_cast<uint32_t>(effect);
    PlaySoundEffect(effect, key, 0, 0);
    SetSoundEffectVolume(volume, effect, key);
}

bool MotionIs(const MotionControl* c, int32_t n) {
    return c != nullptr && c->index == n && (c->flags & kMotionCtlBlending) == 0;
}

bool MotionEnded(const MotionControl* c, int32_t n) { return MotionIs(c, n) && HasMotionControlLooped(c) != 0; }

bool FramePassed(const MotionControl* c, float frame) {
    if (c == nullptr) return false;
    const float previous = c->frame - c->speed;
    return c->frame >= frame && previous < frame;
}

void NodePosition(const VxMatrix& m, VxVector* out) { *out = {m.m[0][3], m.m[1][3], m.m[2][3]}; }

// Angles of a rotation built as Z, then Y, then X (the node order).
void MatrixAngles(const VxMatrix& m, VxAngle3* out) {
    float sy = -m.m[2][0];
    sy = sy > 1.0f ? 1.0f : sy < -1.0f ? -1.0f : sy;
    out->y = crt::FloatToInt(std::asin(sy) * kRadiansToAngleF);
    out->x = crt::FloatToInt(std::atan2(-m.m[2][1], m.m[2][2]) * kRadiansToAngleF);
    out->z = crt::FloatToInt(std::atan2(m.m[1][0], m.m[0][0]) * kRadiansToAngleF);
}

void HandWorldPosition(int hand, VxVector* out) {
    if (CurrentBody == nullptr) {
        *out = {};
        return;
    }
    NodePosition(CurrentBody->namedWorld[hand == 0 ? kRightHand : kLeftHand], out);
}

namespace {

constexpr float kThreshold = 2.0f;
constexpr float kHeroHealth = 5.0f;
constexpr float kScientistHealth = 6.0f;

enum Sound : int32_t {
    kSoundHit = 0,
    kSoundDefeat = 1,
    kSoundSlamHero = 4,
    kSoundShockWave = 5,
    kSoundRaise = 6,
    kSoundSweepScientist = 7,
    kSoundSecondSlamScientist = 8,
    kSoundSweepHero = 9,
    kSoundHeadHero = 10,
    kSoundHeadScientist = 9,
};

MotionControl* Motion() { return CurrentBody != nullptr ? CurrentBody->motion : nullptr; }

void Blend(int32_t n) {
    if (MotionControl* c = Motion()) BlendMotionControl(c, n);
}

void Turn(GolemWork* w) {
    int32_t goal;
    switch (w->aimMode) {
        case 0: goal = PlayerDirection(); break;
        case 1:
        case 2:
        case 3: goal = w->targetYaw; break;
        default: return;
    }
    w->yaw = ApproachAngle(goal & 0xFFFF, 256, w->yaw & 0xFFFF);
}

int32_t Diff16(int32_t a) { return static_cast<int16_t>(static_cast<uint16_t>(a & 0xFFFF)); }

int32_t PlayerYawDifference(const GolemWork* w) { return Diff16(PlayerDirection() - w->yaw); }

bool PlayerBehind(const GolemWork* w) {
    const int32_t d = PlayerYawDifference(w);
    return d >= 16384 || d <= -16384;
}

float RaiseHeight(const GolemWork* w) { return HeroSide(w) ? 160.0f : 180.0f; }

int32_t Retries() { return RetryCount; }

int32_t NearAttackTime(const GolemWork* w) {
    return crt::FloatToInt((static_cast<float>(Retries()) * 1.5f + 12.0f - (w->maxHealth - w->health)) * 60.0f);
}

bool ReadyToAttack(const GolemWork* w) {
    const ObjectWork* p = PlayerObjectWorks[0];
    if (p == nullptr || p->pos.y < RaiseHeight(w)) return false;
    if (HeroSide(w)) {
        const int32_t up =
            crt::FloatToInt((static_cast<float>(Retries()) * 0.5f + 2.5f - (w->maxHealth - w->health) * 0.25f) * 60.0f);
        if (w->playerUpFrames < up) return false;
    }
    if (PlayerNear()) return w->attackTimer > NearAttackTime(w);
    return w->attackTimer > w->attackInterval;
}

int32_t AttackInterval(const GolemWork* w) {
    const int32_t sum = crt::FloatToInt(w->health * 15.0f + 90.0f) + Retries() * 90;
    return HeroSide(w) ? sum : sum / 2;
}

void ChangeState(GolemWork* w, int32_t state) { w->nextState = state; }

// The turn attack toward a player behind: 8 when the difference is positive.
void ToTurn(Task* golem, GolemWork* w) {
    ChangeState(w, PlayerYawDifference(w) > 0 ? 8 : 7);
    w->aimMode = 0;
    w->subTimer = 0;
    (void)golem;
}

// Right-first (3) or left-first (4) by the sense the player runs around the ring.
void ToAim(GolemWork* w) {
    const ObjectWork* p = PlayerObjectWorks[0];
    const int32_t sense = p != nullptr ? Diff16(p->ang.y - AngleOfXZ(p->pos.x, p->pos.z)) : 0;
    const bool left = sense < 0;
    ChangeState(w, left ? 4 : 3);
    w->aimMode = left ? 2 : 1;
    w->subTimer = 0;
}

// Aims a hand (0 right, 1 left) at `sector`, or at player 0's sector moved one
// toward that hand when `sector` is negative.
void AimAtSector(GolemWork* w, int hand, int32_t sector) {
    const bool high = w->health > w->lowHealth;
    if (sector < 0) {
        sector = GolemPlayerSector();
        if (high) sector = (sector + (hand == 0 ? 11 : 1)) % kGolemSectors;
    }
    w->aimedSector = sector;
    int32_t yaw = sector * kGolemSectorStep;
    if (high) yaw -= hand == 0 ? kRightReachYaw : kLeftReachYaw;
    w->targetYaw = yaw & 0xFFFF;
}

bool DefeatTest(GolemWork* w) {
    if (w->health > 0.0f) return false;
    w->health = 0.0f;
    ChangeState(w, 10);
    if (MotionControl* c = Motion()) BlendMotionControlFrames(c, kMotionDefeat, 20);
    return true;
}

bool Exists(int32_t sector) { return GetFootholdLevel(((sector % 12) + 12) % 12) < 3; }

int32_t Level(int32_t sector) { return GetFootholdLevel(((sector % 12) + 12) % 12); }

// ---- States ----

void StateIntro(Task* golem, GolemWork* w) {
    const uint32_t pressed = ControlRecords[0].pressed;
    if (w->cameraFrames < 360 && (pressed & 0x6u) == 0 && (pressed & 0x600u) == 0) return;
    w->cameraNextState = 1;
    if (MotionControl* c = Motion()) SetMotionControl(c, kMotionIdle);
    ChangeState(w, 1);
    CreateBossRetryHint(3, 0, golem);
}

void StateIdle(Task* golem, GolemWork* w) {
    const MotionControl* c = Motion();
    if (c == nullptr || HasMotionControlLooped(c) == 0) return;
    if (ReadyToAttack(w)) {
        if (PlayerBehind(w)) {
            ToTurn(golem, w);
        } else if (PlayerNear()) {
            return;
        } else if (std::abs(PlayerYawDifference(w)) >= 10240 || w->health <= w->lowHealth) {
            ChangeState(w, 2);
            w->aimMode = 0;
            w->subTimer = 0;
        } else {
            ToAim(w);
        }
    } else if (w->attackTimer > w->attackInterval / 2 && !PlayerNear()) {
        ChangeState(w, 2);
        w->aimMode = 0;
        w->subTimer = 0;
    }
}

void StateApproach(Task* golem, GolemWork* w) {
    Turn(w);
    if (ReadyToAttack(w)) {
        const int32_t d = std::abs(PlayerYawDifference(w));
        if (PlayerBehind(w)) {
            ToTurn(golem, w);
            if (!HeroSide(w)) {
                const int32_t level = SlamMotionLevel(GetLowestFootholdLevel());
                const int32_t base = PlayerYawDifference(w) > 0 ? kTurnRightBase : kTurnLeftBase;
                Blend(base + 3 * level);
            }
        } else if (w->health > w->lowHealth) {
            if (d < 10240) ToAim(w);
        } else if (d < 4096) {
            AimAtSector(w, 0, GolemPlayerSector());
            w->targetYaw = (w->aimedSector * kGolemSectorStep) & 0xFFFF;
            w->doubleSlamLevel = GetLowestNeighbourLevel(w->aimedSector);
            w->aimMode = 3;
            ChangeState(w, 9);
            Blend(kDoubleSlamBase + 4 * SlamMotionLevel(w->doubleSlamLevel));
        }
    } else if (PlayerNear()) {
        ChangeState(w, 1);
        w->aimMode = 4;
    }
}

void StateAim(Task* golem, GolemWork* w, int hand) {
    if (PlayerBehind(w)) {
        ToTurn(golem, w);
        return;
    }
    AimAtSector(w, hand, -1);
    Turn(w);
    if (std::abs(Diff16(w->targetYaw - w->yaw)) >= 4096) return;
    w->firstSlamLevel = Level(w->aimedSector);
    ChangeState(w, hand == 0 ? 5 : 6);
    Blend((hand == 0 ? kRightFirstBase : kLeftFirstBase) + 5 * SlamMotionLevel(w->firstSlamLevel));
}

// One slam of a combination: the warning sound at frame 12 and, past frame
// 17, the shake at the hand and the hit, when the foothold stands.
bool Slam(Task* golem, GolemWork* w, int32_t motion, int hand) {
    MotionControl* c = Motion();
    if (!MotionIs(c, motion)) return false;
    if (FramePassed(c, 12.0f) && Exists(w->aimedSector)) PlayGolemSound(golem, kSoundSlamHero, 125);
    if (c->frame <= 17.0f) return false;
    if (Exists(w->aimedSector)) {
        VxVector at;
        HandWorldPosition(hand, &at);
        ShakeCameraByDistance(at, 150.0f);
        HitFoothold(w->aimedSector);
    }
    return true;
}

void ShockWaveIfStanding(Task* golem, GolemWork* w) {
    if (!Exists(w->aimedSector)) return;
    CreateShockWave(golem, Level(w->aimedSector));
    PlayGolemSound(golem, kSoundShockWave, 25);
}

void StateCombination(Task* golem, GolemWork* w, bool rightFirst) {
    const int32_t base = rightFirst ? kRightFirstBase : kLeftFirstBase;
    const int firstHand = rightFirst ? 0 : 1;
    const int secondHand = 1 - firstHand;
    const int32_t l1 = 5 * SlamMotionLevel(w->firstSlamLevel);
    const int32_t l2 = 5 * SlamMotionLevel(w->secondSlamLevel);
    MotionControl* c = Motion();
    switch (w->substate) {
        case 0:
            PlayGolemSound(golem, kSoundRaise, 25);
            w->substate = 1;
            break;
        case 1:
            Turn(w);
            if (Slam(golem, w, base + 1 + l1, firstHand)) w->substate = 2;
            break;
        case 2:
            if (!MotionEnded(c, base + 1 + l1)) break;
            w->subTimer = 0;
            Blend(base + 2 + l1);
            ShockWaveIfStanding(golem, w);
            w->substate = 3;
            break;
        case 3:
            w->motionHold = 1;
            if (++w->subTimer < 30) break;
            PlayGolemSound(golem, kSoundRaise, 25);
            AimAtSector(w, secondHand, (w->aimedSector + (rightFirst ? 1 : 11)) % kGolemSectors);
            w->substate = 4;
            break;
        case 4:
            if (c == nullptr || HasMotionControlLooped(c) == 0) break;
            w->secondSlamLevel = Level(w->aimedSector);
            Blend(base + 3 + 5 * SlamMotionLevel(w->secondSlamLevel));
            w->substate = 5;
            break;
        case 5:
            Turn(w);
            if (Slam(golem, w, base + 3 + l2, secondHand)) w->substate = 6;
            break;
        case 6:
            if (!MotionEnded(c, base + 3 + l2)) break;
            w->subTimer = 0;
            Blend(base + 4 + l2);
            ShockWaveIfStanding(golem, w);
            w->substate = 7;
            break;
        case 7:
            w->motionHold = 1;
            if (++w->subTimer >= 120) w->substate = 8;
            break;
        case 8:
            if (c == nullptr || HasMotionControlLooped(c) == 0) break;
            w->attackTimer = 0;
            ChangeState(w, 1);
            Blend(kMotionIdle);
            break;
        default: break;
    }
}

// States 7 and 8; true when the defeat test should run this frame.
bool StateTurnHero(Task* golem, GolemWork* w, int32_t base) {
    MotionControl* c = Motion();
    if (c == nullptr) return true;
    const int32_t start = base + 3 * w->turnLevel, sweep = start + 1, end = start + 2;
    switch (w->substate) {
        case 0:
            w->turnLevel = SlamMotionLevel(GetLowestFootholdLevel());
            CreateHeadRing(golem, 1);
            w->aimMode = 0;
            w->substate = 1;
            return true;
        case 1:
            if (!PlayerNear()) Turn(w);
            if (c->frame - c->start > (c->end - c->start) * 0.333f) {
                CreateHeadRing(golem, 1);
                w->substate = 2;
            }
            return true;
        case 2:
            Turn(w);
            if (HasMotionControlLooped(c) != 0) {
                CreateHeadRing(golem, 0);
                w->substate = 3;
            }
            return true;
        case 3:
            Turn(w);
            if (HasMotionControlLooped(c) != 0) {
                w->subTimer = 0;
                Blend(start);
                PlayGolemSound(golem, kSoundRaise, 25);
                w->substate = 4;
            }
            return true;
        case 4: {
            const bool starting = c->index == start || ((c->flags & kMotionCtlBlending) && c->next == start);
            if (starting) Turn(w);
            if (MotionIs(c, sweep) && c->frame >= 25.0f && c->frame <= 125.0f && GlobalFrameCounter % 30 == 0)
                PlayGolemSound(golem, kSoundSweepHero, 75);
            if (MotionEnded(c, end)) {
                w->subTimer = 0;
                w->substate = 5;
            }
            return starting;
        }
        case 5:
            if (++w->subTimer >= 120) {
                w->attackTimer = 0;
                ChangeState(w, 1);
                if (c->next >= 0 && c->next < kMotionEntries) SetMotionControl(c, c->next);
            }
            return false;
        default: return false;
    }
}

bool StateTurnScientist(Task* golem, GolemWork* w, int32_t base) {
    MotionControl* c = Motion();
    if (c == nullptr) return true;
    const int32_t start = base + 3 * w->turnLevel, sweep = start + 1, end = start + 2;
    switch (w->substate) {
        case 0:
            w->turnLevel = SlamMotionLevel(GetLowestFootholdLevel());
            PlayGolemSound(golem, kSoundRaise, 25);
            w->aimMode = 0;
            if (c->index != base + 3 * w->turnLevel && c->next != base + 3 * w->turnLevel)
                Blend(base + 3 * w->turnLevel);
            w->substate = 1;
            return true;
        case 1:
            Turn(w);
            if (MotionEnded(c, start)) {
                Blend(sweep);
                w->substate = 2;
            }
            return true;
        case 2:
            if (MotionIs(c, sweep) && c->frame >= 25.0f && c->frame <= 125.0f && GlobalFrameCounter % 30 == 0)
                PlayGolemSound(golem, kSoundSweepScientist, 75);
            if (MotionEnded(c, end)) {
                w->attackTimer = 0;
                ChangeState(w, 1);
                if (c->next >= 0 && c->next < kMotionEntries) SetMotionControl(c, c->next);
            }
            return false;
        default: return false;
    }
}

// The hand nearer to player 0 (0 right, 1 left; the left on a tie).
int NearerHand() {
    const ObjectWork* p = PlayerObjectWorks[0];
    if (p == nullptr) return 1;
    VxVector r, l;
    HandWorldPosition(0, &r);
    HandWorldPosition(1, &l);
    const float dr = vxDistance(&r, &p->pos), dl = vxDistance(&l, &p->pos);
    return dr < dl ? 0 : 1;
}

void StateDoubleSlam(Task* golem, GolemWork* w) {
    MotionControl* c = Motion();
    const int32_t L = w->doubleSlamLevel, ml = 4 * SlamMotionLevel(L);
    const int32_t A = w->aimedSector;
    const int32_t strike = 33 + ml, head = 34 + ml, last = 35 + ml;
    switch (w->substate) {
        case 0:
            PlayGolemSound(golem, kSoundRaise, 25);
            w->substate = 1;
            break;
        case 1: {
            Turn(w);
            if (!MotionIs(c, strike)) break;
            const bool right = Level(A + 10) < L, left = Level(A + 2) < L;
            if (FramePassed(c, 20.0f) && (right || left)) PlayGolemSound(golem, kSoundSlamHero, 125);
            if (c->frame < 23.0f) break;
            if (right) HitFoothold((A + 10) % 12);
            if (left) HitFoothold((A + 2) % 12);
            if (right || left) {
                VxVector at;
                HandWorldPosition(right ? 0 : 1, &at);
                ShakeCameraByDistance(at, 150.0f);
            }
            w->substate = 2;
            break;
        }
        case 2: {
            if (!MotionIs(c, strike)) break;
            const bool right = L < 3 && Level(A + 11) == L, left = L < 3 && Level(A + 1) == L;
            if (FramePassed(c, 24.0f) && (right || left))
                PlayGolemSound(golem, HeroSide(w) ? kSoundSlamHero : kSoundSecondSlamScientist, 125);
            if (c->frame < 27.0f) break;
            if (right) HitFoothold((A + 11) % 12);
            if (left) HitFoothold((A + 1) % 12);
            if (right || left) {
                const int hand = right && left ? NearerHand() : right ? 0 : 1;
                VxVector at;
                HandWorldPosition(hand, &at);
                ShakeCameraByDistance(at, 150.0f);
            }
            w->substate = 3;
            break;
        }
        case 3: {
            if (!MotionIs(c, head)) break;
            const bool standing = L < 3 && Level(A) == L;
            if (FramePassed(c, 14.0f) && standing)
                PlayGolemSound(golem, HeroSide(w) ? kSoundHeadHero : kSoundHeadScientist, 100);
            if (c->frame < 19.0f) break;
            if (standing) {
                if (A % 2 == 0) BreakFoothold(A);
                else HitFoothold(A);
                if (!HeroSide(w)) PlayGolemSound(golem, kSoundHeadScientist, 100);
                VxVector at;
                NodePosition(CurrentBody->namedWorld[kHead], &at);
                ShakeCameraByDistance(at, 150.0f);
            }
            w->substate = 4;
            break;
        }
        case 4:
            if (!MotionEnded(c, head)) break;
            Blend(last);
            w->subTimer = 0;
            w->substate = 5;
            break;
        case 5:
            w->motionHold = 1;
            if (++w->subTimer >= 180) w->substate = 6;
            break;
        case 6:
            if (!MotionEnded(c, last)) break;
            w->attackTimer = 0;
            ChangeState(w, 1);
            Blend(kMotionIdle);
            break;
        default: break;
    }
}

void StateDefeat(Task* golem, GolemWork* w) {
    ObjectWork* o = golem->objectWork;
    o->pos.y -= std::fabs(vxCos(static_cast<int32_t>((GlobalFrameCounter * 1024u) & 0xFFFFu))) * 0.25f;
    MotionControl* c = Motion();
    switch (w->substate) {
        case 0:
            if (HeroSide(w)) CreateGolemExplosion(w->weakSpot, 5.0f, 40.0f, 120);
            RaiseDamagedFootholds();
            w->substate = 1;
            break;
        case 1: {
            const float f = MotionIs(c, kMotionDefeat) ? c->frame : 0.0f;
            if (GlobalFrameCounter % 40 == 0)
                PlayGolemSound(golem, kSoundDefeat, crt::FloatToInt(75.0f * (0.6f + 0.4f * (120.0f - f) / 120.0f)));
            if (MotionIs(c, kMotionDefeat) && c->frame > 120.0f) w->substate = 2;
            break;
        }
        case 2:
            if (PlayerWorks[0] != nullptr && (PlayerWorks[0]->status & kPlayerStatusMissed) != 0) break;
            StageClear(0);
            RestoreBrokenFootholds();
            w->substate = 3;
            break;
        default: break;
    }
}

void RunState(Task* golem, GolemWork* w) {
    bool defeatTest = false;
    switch (w->state) {
        case 0: StateIntro(golem, w); break;
        case 1:
            StateIdle(golem, w);
            defeatTest = true;
            break;
        case 2:
            StateApproach(golem, w);
            defeatTest = true;
            break;
        case 3:
            StateAim(golem, w, 0);
            defeatTest = true;
            break;
        case 4:
            StateAim(golem, w, 1);
            defeatTest = true;
            break;
        case 5:
            StateCombination(golem, w, true);
            defeatTest = true;
            break;
        case 6:
            StateCombination(golem, w, false);
            defeatTest = true;
            break;
        case 7:
        case 8: {
            const int32_t base = w->state == 7 ? kTurnLeftBase : kTurnRightBase;
            defeatTest = HeroSide(w) ? StateTurnHero(golem, w, base) : StateTurnScientist(golem, w, base);
            break;
        }
        case 9:
            StateDoubleSlam(golem, w);
            defeatTest = true;
            break;
        case 10: StateDefeat(golem, w); break;
        default: break;
    }
    if (defeatTest) DefeatTest(w);
}

void UpdateBob(GolemWork* w) {
    switch (w->state) {
        case 1:
            if (PlayerNear()) {
                const float amount = w->stateFrames >= NearAttackTime(w) - 300 ? 0.3f : 0.15f;
                w->bobOffset = vxSin(static_cast<int32_t>((w->stateFrames * 8192) & 0xFFFF)) * amount;
            } else {
                w->bobOffset = 0.0f;
            }
            break;
        case 2:
        case 3:
        case 4:
            ++w->subTimer;
            if (w->subTimer == 1) w->bobSpeed = 0.25f;
            if (w->subTimer >= 20) {
                w->bobOffset += w->bobSpeed;
                w->bobSpeed -= 0.025f;
                if (w->bobOffset < 0.0f) {
                    w->bobOffset = 0.0f;
                    w->subTimer = 0;
                    w->bobSpeed = 0.25f;
                }
            }
            break;
        default: w->bobOffset = 0.0f; break;
    }
}

void CountChipCooldowns(GolemWork* w) {
    if (w->hitCooldown > 0) --w->hitCooldown;
    bool running = w->hitCooldown > 0;
    for (int32_t& c : GolemWeakChipCooldown) {
        if (c > 0) --c;
        running = running || c > 0;
    }
    if (!running) w->hitLock = 0;
}

void BossGolemExec(Task* task) {
    GolemWork* w = GolemWorkPtr;
    if (w == nullptr || CurrentBody == nullptr || CurrentBody->task != task) {
        FreeTask(task);
        return;
    }
    if (ObjectFreezeFlag != 0) return;
    MotionControl* c = Motion();
    if (MiniEventActive != 0) {
        if (c != nullptr) StepMotionControl(c);
        return;
    }
    // 1. The hold flag and the camera.
    w->motionHold = 0;
    StepGolemCamera(task);
    // 2. A requested state is taken.
    if (w->nextState != -1) {
        w->state = w->nextState;
        w->nextState = -1;
        w->substate = 0;
        w->stateFrames = 0;
    }
    // 3-4. The state, then the counters.
    RunState(task, w);
    ++w->stateFrames;
    UpdateBob(w);
    ++w->attackTimer;
    w->attackInterval = AttackInterval(w);
    // 5. The motion.
    if (w->motionHold == 0 && c != nullptr) StepMotionControl(c);
    // 6. Chip-damage cooldowns.
    if (!HeroSide(w)) CountChipCooldowns(w);
    // 7. Limb debris once the intro is over.
    if (w->cameraState != 0) {
        static const int kDebrisNodes[4] = {4, 7, 3, 6};
        for (int node : kDebrisNodes)
            if (CurrentBody->nodeSeen[node]) TryLimbDebris(task, node, CurrentBody->nodeWorld[node]);
    }
    // 8. How long player 0 has stood high.
    const ObjectWork* p = PlayerObjectWorks[0];
    if (p != nullptr && p->pos.y >= RaiseHeight(w)) ++w->playerUpFrames;
    else w->playerUpFrames = 0;
    // 9. Chip damage.
    if (!HeroSide(w) && w->cameraState != 0) ChipDamageTest(task, w);
}

void BossGolemDestructor(Task* task) {
    FreeBodyParts(task);
    FreeBossWork(task);
    if (CurrentBody != nullptr && CurrentBody->task == task) {
        FreeTagged(CurrentBody, "..\\..\\src\\boss\\golem\\golem", __LINE__);
        CurrentBody = nullptr;
        if (GolemWorkPtr != nullptr) FreeTagged(GolemWorkPtr, "..\\..\\src\\boss\\golem\\golem", __LINE__);
        GolemWorkPtr = nullptr;
    }
}

// ---- Data ----

MotionTableEntry* TakeMotionTable(const char* name) {
    auto* t = static_cast<MotionTableEntry*>(QTX_GetDataDllSymbol(name));
    if (t == nullptr || !InsideDataModule(t, sizeof(MotionTableEntry) * kMotionEntries)) return nullptr;
    for (int i = 0; i < kMotionEntries; ++i) {
        const MotionTableEntry& e = t[i];
        if (e.next < -1 || e.next >= kMotionEntries) return nullptr;
        if (e.motion != nullptr && !InsideDataModule(e.motion, sizeof(VxMotion))) return nullptr;
        if (!std::isfinite(e.start) || !std::isfinite(e.end) || !std::isfinite(e.speed)) return nullptr;
    }
    return t;
}

const ColiPart* TakeCollisionTable(const char* name) {
    auto* t = static_cast<const ColiPart*>(QTX_GetDataDllSymbol(name));
    if (t == nullptr || !InsideDataModule(t, sizeof(ColiPart) * kBodyParts)) return nullptr;
    size_t size = 0;
    const uint8_t* base = DataModuleImage(&size);
    for (int i = 0; i < kBodyParts; ++i) {
        if (t[i].child != nullptr || t[i].sibling != nullptr) return nullptr;
        if (LandCheckNodeTree(&t[i], base, size, t[i].model != nullptr) == 0) return nullptr;
    }
    return t;
}

// The table holds nine 32-bit node references.
const Ref32<VxObject>* TakeCorrespondenceTable(const char* name) {
    auto* t = static_cast<const Ref32<VxObject>*>(QTX_GetDataDllSymbol(name));
    if (t == nullptr || !InsideDataModule(t, sizeof(Ref32<VxObject>) * kBodyParts)) return nullptr;
    for (int i = 0; i < kBodyParts; ++i)
        if (t[i] != nullptr && !InsideDataModule(t[i], sizeof(VxObject))) return nullptr;
    return t;
}

VxObject* TakeNode(const char* name) {
    auto* n = static_cast<VxObject*>(QTX_GetDataDllSymbol(name));
    return n != nullptr && InsideDataModule(n, sizeof(VxObject)) ? n : nullptr;
}

// The caption: the descriptor is stage data of our own, checked (its glyph
// tables inside the module), drawn with the title texture list.
void CreateGolemTitle(Task* golem) {
    const auto* title = static_cast<const BossTitleDescriptor*>(QTX_GetDataDllSymbol(GolemTitleDataName()));
    if (title == nullptr || !InsideDataModule(title, sizeof(BossTitleDescriptor))) return;
    BossTitleDescriptor copy = *title;
    if (copy.count < 0 || copy.subCount < 0) return;
    if (copy.glyphs != nullptr && !InsideDataModule(copy.glyphs, sizeof(BossTitleGlyph) * size_t(copy.count))) return;
    if (copy.subGlyphs != nullptr && !InsideDataModule(copy.subGlyphs, sizeof(BossTitleGlyph) * size_t(copy.subCount)))
        return;
    copy.texlist = static_cast<VxTexlist*>(QTX_GetDataDllSymbol("texlist_titletex_golem"));
    CreateBossTitle(golem, &copy);
}

}  // namespace
}  // namespace golem

int32_t GolemPlayerSector() { return golem::SectorOfDirection(golem::PlayerDirection()); }

Task* CreateGolem(const VxVector& position, int variant) {
    using namespace golem;
    const bool hero = variant == 0;
    MotionTableEntry* table = TakeMotionTable(hero ? "BossGolemMotionTable_golem" : "BossGolemMotionTable_golem_E");
    const ColiPart* coli = TakeCollisionTable(hero ? "sGolemColiTbl_golem" : "sGolemColiTbl_golem_E");
    const Ref32<VxObject>* corr =
        TakeCorrespondenceTable(hero ? "sGolemColiCorrespondenceTbl_golem" : "sGolemColiCorrespondenceTbl_golem_E");
    if (table == nullptr || coli == nullptr || corr == nullptr) {
        SayOnce("golem: the motion, collision or correspondence table is missing or unsound; no golem\n");
        return nullptr;
    }
    if (GolemWorkPtr != nullptr || CurrentBody != nullptr) return nullptr;
    Task* task = CreateTaskWithWorks(kTaskWorkObject | kTaskWorkAux, 2, BossGolemExec, "BossGolemExec");
    if (task == nullptr) return nullptr;
    BossWork* boss = CreateBossWork(task, 0);
    auto* w = static_cast<GolemWork*>(CallocTagged(1, sizeof(GolemWork), "..\\..\\src\\boss\\golem\\golem", __LINE__));
    auto* body = static_cast<Body*>(CallocTagged(1, sizeof(Body), "..\\..\\src\\boss\\golem\\golem", __LINE__));
    if (boss == nullptr || w == nullptr || body == nullptr) {
        if (w != nullptr) FreeTagged(w, "..\\..\\src\\boss\\golem\\golem", __LINE__);
        if (body != nullptr) FreeTagged(body, "..\\..\\src\\boss\\golem\\golem", __LINE__);
        FreeTask(task);
        return nullptr;
    }
    GolemWorkPtr = w;
    CurrentBody = body;
    body->task = task;
    body->table = table;
    body->coliTable = coli;
    body->correspondence = corr;
    body->motion = boss->motion != nullptr ? boss->motion : &body->ownMotion;
    for (VxMatrix& m : body->namedWorld) vxIdentityMatrix(&m);
    for (VxMatrix& m : body->nodeWorld) vxIdentityMatrix(&m);
    if (hero) {
        body->model = FindStageModelNode("object_kihon2_golem_golem");
        body->texlist = static_cast<VxTexlist*>(QTX_GetDataDllSymbol("texlist_kihon2_golem"));
        body->named[kHead] = TakeNode("object_kihon2_golem_head");
        body->named[kRightHand] = TakeNode("object_kihon2_golem_rhand");
        body->named[kLeftHand] = TakeNode("object_kihon2_golem_lhand");
        body->upperBody = TakeNode("object_kihon2_cl_golem_cl_body1_boss_golem");
        body->lowerBody = TakeNode("object_kihon2_cl_golem_cl_body0_boss_golem");
    } else {
        body->model = FindStageModelNode("object_weakpoint_golem_golem");
        body->texlist = static_cast<VxTexlist*>(QTX_GetDataDllSymbol("texlist_weakpoint_golem"));
        body->named[kHead] = TakeNode("object_weakpoint_golem_head");
        body->named[kRightHand] = TakeNode("object_weakpoint_golem_rhand");
        body->named[kLeftHand] = TakeNode("object_weakpoint_golem_lhand");
        body->upperBody = TakeNode("object_weakpoint_cl_golem_cl_body1_boss_golemE");
        body->lowerBody = TakeNode("object_weakpoint_cl_golem_cl_body0_boss_golemE");
    }
    // The record: state 0, no next state, the health, everything else 0.
    w->variant = hero ? 0 : 1;
    w->nextState = -1;
    w->cameraNextState = -1;
    w->health = w->maxHealth = hero ? kHeroHealth : kScientistHealth;
    w->lowHealth = kThreshold;
    w->cameraHeight = w->smoothedCameraHeight = 200.0f;
    for (int i = 0; i < 3; ++i) GolemWeakChipCooldown[i] = GolemWeakChipTarget[i] = 0;

    if (hero) {
        CreateBodySteps(task);
        CreateHeadSteps(task);
    } else {
        CreateGolemWeakPoints();
    }
    InitMotionControl(body->motion, table);
    ObjectWork* o = task->objectWork;
    o->pos = position;
    SetPlayerPosition(0, 0.0f, 200.0f, 210.0f);
    if (!CreateGolemParts(task, w)) {
        FreeTask(task);
        return nullptr;
    }
    task->display = DisplayGolem;
    task->destructor = BossGolemDestructor;
    InitGolemCamera(task);
    CreateBossPowerGauge(task, &w->health);
    CreateGolemTitle(task);
    return task;
}
