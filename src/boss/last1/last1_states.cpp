// The first final boss's state machine: see last1_states.h.
#include "src/boss/last1/last1_states.h"

#include <algorithm>
#include <cmath>

#include "platform/crt.h"
#include "port/vx_motionctl.h"
#include "src/boss/common/boss_common.h"
#include "src/boss/last1/last1.h"
#include "src/boss/last1/last1_body.h"
#include "src/boss/last1/last1_camera.h"
#include "src/boss/last1/last1_draw.h"
#include "src/boss/last1/last1_energy.h"
#include "src/boss/last1/last1_glide.h"
#include "src/boss/last1/last1_parts.h"
#include "src/boss/last1/last1_roe.h"
#include "src/camera/camera.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/main_gc.h"
#include "src/kernel/sequence.h"
#include "src/kernel/task.h"
#include "src/land/c_colli.h"
#include "src/player/player.h"
#include "src/player/player_flags.h"
#include "src/player/player_input.h"
#include "src/player/player_service.h"
#include "src/player/stage_clear.h"
#include "src/sound/sound.h"

const int8_t kBL1AttackTable[kBL1AttackRows][4] = {
    {7, 5, -1, -1}, {1, 5, 6, -1}, {1, 5, 6, -1}, {1, 4, 2, -1}, {1, 3, 2, -1}, {0, 2, -1, -1},
};

int32_t BL1CameraReleaseLayer = 0;
int32_t BL1MotionViewIndex = 0;

namespace {

struct StCodeState {
    int8_t code;
    uint8_t state;
};
constexpr StCodeState kBL1CodeStates[] = {{0, 2}, {1, 2}, {3, 7}, {4, 7}, {5, 7}, {2, 8}, {6, 9}, {7, 9}, {-1, 0}};

constexpr int32_t kBL1MotionViewFrames = 180;
constexpr int32_t kBL1RiderAction = 71;
constexpr int32_t kBL1EnergyShots = 8;

uint16_t& StTimer(const BL1Boss& b) { return b.o->spare; }
uint32_t StKey(const BL1Boss& b) { return SoundOwnerKey(b.task); }
bool StLatchedRight(const BL1Boss& b) { return (b.o->flags & kBL1FlagLatchedRight) != 0; }
bool StBlending(const BL1Boss& b) { return (b.c->flags & kMotionCtlBlending) != 0; }
bool StPassed(const BL1Boss& b) { return HasMotionControlLooped(b.c) != 0; }
bool StHeld(const BL1Boss& b) { return (b.c->flags & kMotionCtlHeld) != 0; }

void EndStateTask(Task*& t) {
    if (t != nullptr) t->exec = &FreeTask;
    t = nullptr;
}

// A stage effect of the boss (owner the boss unless `owner` is given).
void StEffect(const BL1Boss& b, int32_t effect, int32_t frames, int32_t volume, uint32_t owner) {
    PlaySoundEffectTimed(effect, owner, 1, 0, frames);
    SetSoundEffectVolume(volume, effect, owner);
    (void)b;
}
void StEffectAtMouth(const BL1Boss& b, int32_t effect, int32_t frames, int32_t volume) {
    PlaySoundEffectTimedAt(StKey(b), &BL1NodePoints[6], effect, 1, 0, frames);
    SetSoundEffectVolume(volume, effect, StKey(b));
}

void StShake(float amplitude, int32_t frames) {
    CameraBlock& c = CameraBlocks[0];
    c.shakeState = 1;
    c.shakeTimer = frames;
    c.shakeAmplitude = amplitude;
}

float StDistance(const VxVector& a, const VxVector& b) {
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// The horizontal direction from the mouth (point 6) to the breath point (7).
VxVector StBreathDirection() {
    VxVector d = {BL1NodePoints[7].x - BL1NodePoints[6].x, 0.0f, BL1NodePoints[7].z - BL1NodePoints[6].z};
    const float l = std::sqrt(d.x * d.x + d.z * d.z);
    if (l > 0.0f) d = {d.x / l, 0.0f, d.z / l};
    return d;
}

void StTurnBySide(const BL1Boss& b) {
    const int8_t s = b.x->side;
    const int32_t r = b.t->turnRate;
    b.o->ang.y = (b.o->ang.y + (s == kBL1SideLeftFront || s == kBL1SideRightBehind ? r : -r)) & 0xFFFF;
}

void StCameraForSide(int8_t side) {
    if (side == kBL1SideLeftFront || side == kBL1SideRightFront) BL1CameraFront();
    else BL1CameraBehind();
}

void StStandRow(const BL1Boss& b, uint16_t frames) {
    BlendMotionControlFrames(b.c, StLatchedRight(b) ? kBL1MotionStandR : kBL1MotionStandL, frames);
}

// Keeps pushing player 0 out along the knock angle while near the middle and
// above the water; control comes back otherwise.
void StPushPlayerOut(const BL1Boss& b, float up) {
    ObjectWork* p = PlayerObjectWorks[0];
    if (p == nullptr) return;
    if (std::sqrt(p->pos.x * p->pos.x + p->pos.z * p->pos.z) < 300.0f && p->pos.y > 10.0f) {
        const VxVector speed = {0.0f, up, -10.0f};
        const VxAngle3 a = {0, b.t->knockAngle, 0};
        KnockPlayerBack(&speed, &a, 0, 60);
    } else {
        EnablePlayerControl(0);
    }
}

// ---- The glide paths and the energy manager

Task* BL1StartBreathPath(bool right, int32_t yaw) {
    return CreateBL1GlideSetPath(right ? BL1GlideSet::BreathRight : BL1GlideSet::BreathLeft, yaw);
}
Task* BL1StartRoePath(int32_t yaw) { return CreateBL1GlideSetPath(BL1GlideSet::Roe, yaw); }
// The volley's manager: 8 shots, a random height, the kind, the mouth and body
// point 1; it answers its charge frames.
Task* BL1StartEnergy(Task* boss, int32_t shots, int32_t kind, int32_t* charge) {
    const BL1EnergyParams p = {uint8_t(shots), -1,   uint8_t(kind), &BL1NodePoints[6], &BL1NodePoints[1], 2.0f,
                               0.0f,           8.0f, 17.0f};
    *charge = 0;
    return CreateBL1EnergyManager(boss, &p, charge);
}
int32_t BL1EnergyShotsLeftOf(Task* manager) { return BL1EnergyShotsLeft(manager); }
void BL1EnergyLoadOf(Task* manager) { BL1EnergyLoad(manager); }
void BL1EnergyFireOf(Task* manager) { BL1EnergyFire(manager); }
bool BL1EnergyHasLiveBall(Task* manager) { return BL1EnergyLiveBalls(manager) > 0; }

void StEndAttackObjects(const BL1Boss& b) {
    EndStateTask(b.x->attackObject);
    EndStateTask(b.x->glidePath);
}

}  // namespace

uint8_t BL1AttackState(int32_t code) {
    for (const StCodeState& p : kBL1CodeStates) {
        if (p.code < 0) break;
        if (p.code == code) return p.state;
    }
    return kBL1StateNone;
}

// ---- The state change

void BL1StartTurn(Task* task) {
    BL1Boss b{};
    if (!BL1TakeBoss(task, &b)) return;
    b.x->speedFactor = b.x->attackCode == 1 ? 1.3f : 1.0f;
    b.t->turnRate = 2 * crt::FloatToInt(b.x->speedFactor / 64.0f * 1820.0f);
    b.o->action = kBL1StateTurn;
}

void BL1SetState(Task* task, int32_t s) {
    BL1Boss b{};
    if (!BL1TakeBoss(task, &b)) return;
    b.o->flags = uint16_t(b.o->flags & ~kBL1FlagHoldFactor);
    b.x->sideFlags = uint8_t(b.x->sideFlags | kBL1SideRelatch);
    const uint8_t old = b.o->action;
    if (s == kBL1StateWait) {
        int8_t back = int8_t(old);
        if (old == kBL1StateTurn || old == kBL1StateSnap) back = kBL1StateTurnResume;
        if (old == kBL1StateEnergy) StStandRow(b, 30);
        b.x->returnState = back;
        b.o->action = kBL1StateWait;
        b.x->waitTimer = kBL1WaitFrames;
        return;
    }
    if (s == kBL1StateDamage && old == kBL1StateRoe && b.x->attackObject != nullptr) {
        BL1RoeEnd(b.x->attackObject);
        b.x->attackObject = nullptr;
    }
    if (s != kBL1StateDamage) BL1RebuffFlag = 0;
    if (old == kBL1StateRoe) {
        EndStateTask(b.x->blocker);
        CollisionEnableShape(task, 3);
        CollisionEnableShape(task, 4);
    }
    if (s == kBL1StateTurnRequest) {
        BL1StartTurn(task);
        StTimer(b) = kBL1TurnFrames;
    } else if (s == kBL1StateTurnResume) {
        BL1StartTurn(task);
    } else {
        b.o->action = uint8_t(s);
    }
    b.x->returnState = int8_t(old);
    b.o->nextAction = 0;
}

// ---- The attack table

namespace {
int32_t StAttackRow(const BL1Boss& b) { return std::clamp(crt::FloatToInt(b.bw->health) - 1, 0, kBL1AttackRows - 1); }
}  // namespace

int32_t BL1FirstAttack(Task* task) {
    BL1Boss b{};
    if (!BL1TakeBoss(task, &b)) return kBL1StateNone;
    b.x->attackIndex = 0;
    b.x->attackCode = kBL1AttackTable[StAttackRow(b)][0];
    return BL1AttackState(b.x->attackCode);
}

int32_t BL1NextAttack(Task* task) {
    BL1Boss b{};
    if (!BL1TakeBoss(task, &b)) return kBL1StateNone;
    const int8_t* row = kBL1AttackTable[StAttackRow(b)];
    int32_t i = b.x->attackIndex + 1;
    if (i >= 4 || row[i] < 0) i = 0;
    b.x->attackIndex = int8_t(i);
    b.x->attackCode = row[i];
    return BL1AttackState(b.x->attackCode);
}

// ---- The side and the turn

int32_t BL1ClassifySide(Task* task, int8_t* out, int32_t wide) {
    BL1Boss b{};
    const ObjectWork* p = PlayerObjectWorks[0];
    if (!BL1TakeBoss(task, &b) || p == nullptr || out == nullptr) return 0;
    const VxVector* head = &BL1NodePoints[kBL1HeadPoint];
    const int32_t a = BL1ArenaAngleDiff(head, &p->pos);
    const int32_t limit = wide != 0 ? 0x5000 : 0x4000;
    int8_t side;
    if (a >= 0 && a <= limit) side = kBL1SideLeftFront;
    else if (a < 0 && a >= -limit) side = kBL1SideRightFront;
    else side = BL1ArenaAngleDiff(&BL1NodePoints[1], &p->pos) >= 0 ? kBL1SideRightBehind : kBL1SideLeftBehind;
    if (wide != 0) {
        *out = side;
        return 2;
    }
    const int8_t old = b.x->side;
    const bool oldFront = old == kBL1SideLeftFront || old == kBL1SideRightFront;
    const bool newFront = side == kBL1SideLeftFront || side == kBL1SideRightFront;
    if (side == old) {
        if (!oldFront && BL1ArenaAngleGap(&BL1NodePoints[1], &p->pos) > 0x3800) {
            *out = old == kBL1SideRightBehind ? kBL1SideRightFront : kBL1SideLeftFront;
            return 1;
        }
        *out = old;
        return 0;
    }
    if (oldFront == newFront) {
        *out = side;
        const VxVector* from = oldFront ? head : &BL1NodePoints[1];
        return BL1ArenaAngleGap(from, &p->pos) <= 0x1800 ? 0 : 2;
    }
    if (oldFront) {
        if (BL1ArenaAngleGap(&BL1NodePoints[0], &p->pos) < 0x3800) {
            *out = old;
            return 0;
        }
        *out = side;
        return 1;
    }
    *out = side;
    return 1;
}

void BL1TurnTowardPlayer(Task* task) {
    BL1Boss b{};
    if (!BL1TakeBoss(task, &b)) return;
    if (StBlending(b)) {
        b.x->sideFlags = uint8_t(b.x->sideFlags | kBL1SideTurnSuspended);
        return;
    }
    b.x->sideFlags = uint8_t((b.x->sideFlags & ~kBL1SideTurnSuspended) | kBL1SideRelatch);
    int8_t side = b.x->side;
    const int32_t r = BL1ClassifySide(task, &side, 0);
    if (r == 0) {
        b.x->side = side;
        StTurnBySide(b);
        return;
    }
    if (r == 1) {
        float f = 64.0f - b.c->frame;
        if (f == 64.0f) f = 0.0f;
        SetMotionControl(b.c, side + kBL1MotionWalkLL);
        SetMotionControlFrame(b.c, f);
    } else {
        BlendMotionControl(b.c, side + kBL1MotionWalkLL);
    }
    b.x->side = side;
    StCameraForSide(side);
}

// ---- The states

void BL1IntroState(Task* task) {
    BL1Boss b{};
    if (!BL1TakeBoss(task, &b)) return;
    if (b.o->nextAction == 0) {
        PlayerControlEnabled[0] = 0;
        SetMotionControl(b.c, kBL1MotionAppear);
        StTimer(b) = 490;
        b.bw->gauge = CreateBossPowerGauge(task, &b.bw->health);
        CreateBL1BossTitle(task);
        b.o->nextAction = 1;
    }
    if (b.c->frame > 150.0f && b.c->frame < 160.0f) {
        PlaySoundEffectTimed(16, StKey(b), 1, 0, 150);
        SetSoundEffectVolume(127, 3, StKey(b));
    }
    if (StTimer(b) > 0) {
        --StTimer(b);
        return;
    }
    PlayerControlEnabled[0] = 1;
    BL1SetState(task, BL1FirstAttack(task));
    CreateBossRetryHint(5, 0, task);
    DismissBossTitle();
    PlaySoundEffectTimed(3, StKey(b), 1, 0, 150);
    SetSoundEffectVolume(120, 3, StKey(b));
}

void BL1TurnState(Task* task) {
    BL1Boss b{};
    if (!BL1TakeBoss(task, &b)) return;
    if (b.o->nextAction == 0) {
        b.x->distanceFactor = BL1PlayerDistanceFactor();
        int8_t side = b.x->side;
        BL1ClassifySide(task, &side, 1);
        b.x->side = side;
        StCameraForSide(side);
        BlendMotionControl(b.c, side + kBL1MotionWalkLL);
        b.o->nextAction = 1;
    }
    if (b.o->nextAction <= 1) {
        b.c->speedFactor = b.x->speedFactor;
        BL1TurnTowardPlayer(task);
    }
    if (GlobalFrameCounter % 140 == 0) StEffectAtMouth(b, 19, 130, 25);
    if (StTimer(b) > 0) --StTimer(b);
    if (BL1RebuffFlag == 1) {
        BL1SetState(task, kBL1StateWait);
        return;
    }
    if (StBlending(b)) return;
    const ObjectWork* p = PlayerObjectWorks[0];
    if (p != nullptr && StDistance(p->pos, BL1NodePoints[7]) < kBL1SnapReach) {
        BL1SetState(task, kBL1StateSnap);
        return;
    }
    if (StTimer(b) == 0) BL1SetState(task, BL1NextAttack(task));
}

void BL1SnapState(Task* task) {
    BL1Boss b{};
    if (!BL1TakeBoss(task, &b)) return;
    if (b.o->nextAction == 0) {
        b.x->distanceFactor = BL1PlayerDistanceFactor();
        BlendMotionControlFrames(b.c, StLatchedRight(b) ? kBL1MotionAttackR : kBL1MotionAttackL, 15);
        StEffect(b, 18, 0, 100, 0);
        b.o->nextAction = 1;
    }
    if (b.o->nextAction <= 1) {
        const int32_t row = b.c->index;
        if (StBlending(b) || row == kBL1MotionAttackR || (row == kBL1MotionAttackL && b.c->frame < 15.0f))
            StTurnBySide(b);
        if (StHeld(b)) {
            BL1SetState(task, kBL1StateTurnResume);
            return;
        }
    }
    if (BL1RebuffFlag == 1) BL1SetState(task, kBL1StateWait);
}

void BL1EnergyState(Task* task) {
    BL1Boss b{};
    if (!BL1TakeBoss(task, &b)) return;
    const int32_t first = StLatchedRight(b) ? kBL1MotionEnergyPiecesR : kBL1MotionEnergyPiecesL;
    switch (b.o->nextAction) {
        case 0: {
            b.x->distanceFactor = BL1PlayerDistanceFactor();
            BlendMotionControl(b.c, first);
            if (b.x->attackObject == nullptr) {
                int32_t charge = 0;
                b.x->attackObject = BL1StartEnergy(task, kBL1EnergyShots, b.x->attackCode - 3, &charge);
                b.x->speedFactor = float(charge) * 0.0125f;
                b.o->nextAction = 1;
            } else if (BL1EnergyShotsLeftOf(b.x->attackObject) != 0) {
                b.o->nextAction = 1;
            } else {
                StStandRow(b, 30);
                b.o->nextAction = 4;
            }
            break;
        }
        case 1:
            b.c->speedFactor = b.x->speedFactor;
            if (BL1RebuffFlag == 1) {
                BL1SetState(task, kBL1StateWait);
                return;
            }
            if (StPassed(b)) {
                b.o->flags = uint16_t(b.o->flags & ~kBL1FlagHoldFactor);
                BL1EnergyLoadOf(b.x->attackObject);
                SetMotionControl(b.c, b.c->index + 1);
                b.o->nextAction = 2;
            }
            break;
        case 2:
            if (StPassed(b)) {
                b.o->flags = uint16_t(b.o->flags | kBL1FlagHoldFactor);
                BL1EnergyFireOf(b.x->attackObject);
                StEffect(b, 8, 0, 60, 0);
                SetMotionControl(b.c, b.c->index + 1);
                const VxVector d = StBreathDirection();
                for (int i = 0; i < 15; ++i) SpawnBL1BreathBurst(&BL1NodePoints[7], &d, 21.0f);
                b.o->nextAction = 3;
            }
            break;
        case 3:
            if (BL1RebuffFlag == 1) {
                BL1SetState(task, kBL1StateWait);
                return;
            }
            if (StPassed(b)) {
                if (BL1EnergyShotsLeftOf(b.x->attackObject) != 0) {
                    SetMotionControl(b.c, first);
                    b.o->nextAction = 1;
                } else {
                    b.o->flags = uint16_t(b.o->flags & ~kBL1FlagHoldFactor);
                    StStandRow(b, 30);
                    b.o->nextAction = 4;
                }
            }
            break;
        default:
            if (!BL1EnergyHasLiveBall(b.x->attackObject)) {
                EndStateTask(b.x->attackObject);
                BL1SetState(task, BL1NextAttack(task));
                b.o->flags = uint16_t(b.o->flags & ~kBL1FlagHoldFactor);
            }
            break;
    }
}

void BL1GlideBreathState(Task* task) {
    BL1Boss b{};
    if (!BL1TakeBoss(task, &b)) return;
    switch (b.o->nextAction) {
        case 0:
            BlendMotionControl(b.c, StLatchedRight(b) ? kBL1MotionGlideR : kBL1MotionGlideL);
            b.x->sideFlags = uint8_t(b.x->sideFlags | kBL1SideTurnSuspended);
            b.x->pushSpeed = {0.0f, 0.0f, 0.0f};
            b.o->nextAction = 1;
            break;
        case 1:
            if (StBlending(b)) break;
            b.x->pushSpeed = {0.0f, 0.0f, 0.0f};
            StTimer(b) = kBL1TurnFrames;
            b.x->glidePath = BL1StartBreathPath(StLatchedRight(b), (b.o->ang.y + 0x4000) & 0xFFFF);
            b.x->sideFlags = uint8_t(b.x->sideFlags & ~kBL1SideTurnSuspended);
            b.o->nextAction = 2;
            break;
        case 2: {
            ObjectWork* p = PlayerObjectWorks[0];
            if (p != nullptr && p->action == kBL1RiderAction) {
                if (b.x->pushSpeed.x == 0.0f && PlayerVelocityWorks[0] != nullptr) {
                    const VxVector v = PlayerVelocityOf(PlayerVelocityWorks[0])->velocity;
                    b.x->pushSpeed = {std::fabs(v.x) + 2.0f, v.y + 1.0f, std::fabs(v.z)};
                }
                SetPlayerSpeed(0, b.x->pushSpeed.x, b.x->pushSpeed.y, b.x->pushSpeed.z);
                PlaySoundEffectTimed(14, StKey(b), 1, 0, 5);
            } else {
                b.x->pushSpeed = {0.0f, 0.0f, 0.0f};
                PlaySoundEffectTimedAt(StKey(b), &BL1NodePoints[6], 14, 1, 0, 5);
            }
            const float f = b.c->frame;
            if ((f > 24.0f && f < 28.0f) || (f > 47.0f && f < 51.0f) || float(crt::rand()) / 32768.0f * 100.0f < 4.0f) {
                const VxVector d = StBreathDirection();
                SpawnBL1BreathPuff(&BL1NodePoints[7], &d, 21.0f);
            }
            if (GlobalFrameCounter % 215 == 0) StEffectAtMouth(b, 19, 130, 5);
            const bool low = p != nullptr && p->pos.y < 60.0f;
            const bool otherSide = ((b.x->sideFlags & kBL1SidePlayerRight) != 0) != StLatchedRight(b);
            if (low && (otherSide || BL1ArenaAngleGap(&BL1NodePoints[kBL1HeadPoint], &p->pos) < 0xA0)) {
                EndStateTask(b.x->glidePath);
                BlendMotionControlFrames(b.c, StLatchedRight(b) ? kBL1MotionRtoL : kBL1MotionLtoR, 10);
                b.x->sideFlags = uint8_t(b.x->sideFlags | kBL1SideTurnSuspended);
                b.o->nextAction = 3;
                break;
            }
            if (StTimer(b) > 0) --StTimer(b);
            if (StTimer(b) == 0) {
                const bool riding = p != nullptr && (p->flags & kPlayerFlagAutoRun) != 0 && PlayerWorks[0] != nullptr &&
                                    PlayerWorks[0]->path != nullptr;
                if (riding) break;
                EndStateTask(b.x->glidePath);
                BL1SetState(task, BL1NextAttack(task));
            }
            break;
        }
        default:
            b.x->sideFlags = uint8_t(b.x->sideFlags | kBL1SideTurnSuspended);
            if (StPassed(b)) {
                if (b.c->index == kBL1MotionRtoL) {
                    BlendMotionControlFrames(b.c, kBL1MotionGlideL, 10);
                    b.o->flags = uint16_t(b.o->flags & ~kBL1FlagLatchedRight);
                    b.x->sideFlags = uint8_t(b.x->sideFlags & ~kBL1SideLatchedRight);
                } else {
                    BlendMotionControlFrames(b.c, kBL1MotionGlideR, 10);
                    b.o->flags = uint16_t(b.o->flags | kBL1FlagLatchedRight);
                    b.x->sideFlags = uint8_t(b.x->sideFlags | kBL1SideLatchedRight);
                }
                b.o->nextAction = 1;
            }
            break;
    }
}

void BL1RoeState(Task* task) {
    BL1Boss b{};
    if (!BL1TakeBoss(task, &b)) return;
    const int32_t code = b.x->attackCode;
    switch (b.o->nextAction) {
        case 0:
            if (b.x->attackObject != nullptr) {
                b.o->nextAction = 4;
                break;
            }
            BlendMotionControl(b.c, kBL1MotionIkura0);
            b.o->nextAction = 1;
            break;
        case 1:
            if (StBlending(b)) break;
            BL1CameraRoeMotion();
            PlayerControlEnabled[0] = 0;
            b.o->nextAction = 2;
            break;
        case 2:
            if (!StPassed(b)) break;
            if (code == 7) {
                b.x->attackObject = CreateBL1RoeManager(task, 0, 1, nullptr);
            } else {
                b.x->attackObject = CreateBL1RoeManager(task, 35, 0, BL1BodySphereRows());
            }
            StShake(10.0f, 90);
            Vibrate(0, 20, 4, 2);
            PlaySoundEffectTimed(16, StKey(b), 1, 0, 150);
            SetSoundEffectVolume(127, 3, StKey(b));
            PlaySoundEffectTimed(13, StKey(b), 1, 0, 120);
            SetSoundEffectVolume(127, 13, StKey(b));
            b.o->nextAction = 3;
            break;
        case 3:
            if (!StHeld(b)) break;
            BlendMotionControl(b.c, kBL1MotionRoeWait);
            BL1RoeStartThrow(b.x->attackObject, 180);
            if (code == 7) {
                CreateBL1Updraft(task);
                b.x->glidePath = BL1StartRoePath((b.o->ang.y + 0x4000) & 0xFFFF);
                b.x->blocker = CreateBL1Blocker(task);
                CollisionDisableShape(task, 3);
                CollisionDisableShape(task, 4);
            }
            BL1CameraRoeView(code);
            PlayerControlEnabled[0] = 1;
            b.o->nextAction = 4;
            break;
        case 4:
            if (BL1RebuffFlag == 1) {
                BL1SetState(task, kBL1StateWait);
                return;
            }
            if (BL1RoeFinished(b.x->attackObject) != 0) {
                b.x->attackObject = nullptr;
                EndStateTask(b.x->glidePath);
                BlendMotionControl(b.c, kBL1MotionStandL);
                StTimer(b) = 180;
                b.o->nextAction = 5;
            }
            break;
        default:
            if (StTimer(b) > 0) --StTimer(b);
            if (StTimer(b) == 0) BL1SetState(task, BL1NextAttack(task));
            break;
    }
}

void BL1DamageState(Task* task) {
    BL1Boss b{};
    if (!BL1TakeBoss(task, &b)) return;
    if (b.o->nextAction == 0) {
        StEndAttackObjects(b);
        b.bw->health -= 1.0f;
        BlendMotionControl(b.c, kBL1MotionDamage);
        const int32_t a = (b.o->ang.y - (BL1IsPlayerOnRight() != 0 ? 0x8000 : 0)) & 0xFFFF;
        int32_t kept = a;
        if (a >= 0x3801 && a <= 0x47FF) kept = 0x4800;
        else if (a >= 0xB801 && a <= 0xC7FF) kept = 0xC800;
        b.t->knockAngle = kept;
        const VxVector speed = {0.0f, 1.0f, -10.0f};
        const VxAngle3 angles = {0, a, 0};
        KnockPlayerBack(&speed, &angles, 0, 60);
        StShake(15.0f, 60);
        PlayerControlEnabled[0] = 0;
        Vibrate(0, 25, 5, 3);
        StEffect(b, 0, 0, 127, 0);
        PlaySoundEffectTimed(13, StKey(b), 1, 0, 100);
        SetSoundEffectVolume(127, 13, StKey(b));
        b.o->nextAction = 1;
    }
    StPushPlayerOut(b, 1.0f);
    PlaySoundEffectTimed(17, StKey(b), 1, 0, 5);
    SetSoundEffectVolume(127, 17, StKey(b));
    if (StPassed(b) && b.c->index == kBL1MotionDamage) {
        BL1SetState(task, BL1FirstAttack(task));
        b.o->flags = uint16_t(b.o->flags & ~kBL1FlagHurt);
        BL1RearmWeakPoint(b.x->weakPoint);
        PlayerControlEnabled[0] = 1;
    }
}

void BL1WaitState(Task* task) {
    BL1Boss b{};
    if (!BL1TakeBoss(task, &b)) return;
    if (b.x->waitTimer == 0) {
        BL1SetState(task, b.x->returnState);
        BL1RebuffFlag = 0;
        return;
    }
    --b.x->waitTimer;
}

void BL1DeadState(Task* task) {
    BL1Boss b{};
    if (!BL1TakeBoss(task, &b)) return;
    ObjectWork* p = PlayerObjectWorks[0];
    switch (b.o->nextAction) {
        case 0: {
            StEndAttackObjects(b);
            b.bw->health -= 1.0f;
            BlendMotionControl(b.c, kBL1MotionDead);
            b.t->knockAngle = (b.o->ang.y + (BL1IsPlayerOnRight() != 0 ? 0x8000 : 0)) & 0xFFFF;
            const VxVector speed = {0.0f, 5.0f, -10.0f};
            const VxAngle3 angles = {0, b.t->knockAngle, 0};
            KnockPlayerBack(&speed, &angles, 0, 60);
            StShake(50.0f, 120);
            PlayerControlEnabled[0] = 0;
            Vibrate(0, 25, 7, 3);
            PlaySoundEffectTimed(13, StKey(b), 1, 0, 300);
            SetSoundEffectVolume(127, 13, StKey(b));
            if (p != nullptr) p->spare = 300;
            b.o->nextAction = 1;
            break;
        }
        case 1:
            StPushPlayerOut(b, 5.0f);
            if (!StBlending(b)) {
                BL1CameraDeath();
                b.o->nextAction = 2;
            }
            break;
        case 2: {
            if (GlobalFrameCounter % 45 == 0) StEffect(b, 0, 0, 100, 0);
            const uint32_t second = StKey(b) + 1;
            if (b.c->index == kBL1MotionDead) {
                const float f = b.c->frame;
                if (f > 18.0f && f < 19.0f) {
                    PlaySoundEffectTimed(17, StKey(b), 1, 0, 240);
                    SetSoundEffectVolume(127, 17, StKey(b));
                }
                if (f > 38.0f && f < 39.0f) {
                    PlaySoundEffectTimed(17, second, 1, 0, 240);
                    SetSoundEffectPitch(0x2000, 17, second);
                }
                if (f > 58.0f && f < 59.0f) {
                    PlaySoundEffectTimed(17, second, 1, 0, 240);
                    SetSoundEffectPitch(0x3FFF, 17, second);
                }
                if (f > 118.0f && f < 119.0f) {
                    PlaySoundEffectTimed(15, StKey(b), 1, 0, 0);
                    SetSoundEffectPitch(0x2000, 15, StKey(b));
                    Vibrate(0, 25, 5, 3);
                }
                if (f > 135.0f && f < 136.0f) {
                    PlaySoundEffectTimed(15, second, 1, 0, 0);
                    SetSoundEffectPitch(int32_t(0xD000), 15, second);
                    SetSoundEffectVolume(90, 15, second);
                    Vibrate(0, 25, 5, 3);
                }
            }
            if (StPassed(b) && b.c->index == kBL1MotionDead) {
                StageClear(0);
                StopAllVibration();
                b.o->nextAction = 3;
            }
            break;
        }
        default:
            if (StageResultBytes[0] != 0 && StageEnded != 1) b.o->ang.y = 0;
            break;
    }
    if (p != nullptr && !((p->flags & kPlayerFlagActionRequest) != 0 && p->nextAction == 9) && p->pos.y <= 2.0f) {
        p->flags = uint16_t(p->flags | kPlayerFlagActionRequest);
        p->nextAction = 9;
        if (PlayerWorks[0] != nullptr) PlayerWorks[0]->localSpeed.x = 0.0f;
        p->pos.y = 2.0f;
    }
}

void BL1MotionViewState(Task* task) {
    BL1Boss b{};
    if (!BL1TakeBoss(task, &b)) return;
    if (StTimer(b) > 0) {
        --StTimer(b);
        return;
    }
    BL1MotionViewIndex = (BL1MotionViewIndex + 1) % kBL1MotionRowCount;
    BlendMotionControl(b.c, BL1MotionViewIndex);
    StTimer(b) = kBL1MotionViewFrames;
}

void BL1RunState(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    switch (task->objectWork->action) {
        case kBL1StateIntro: BL1IntroState(task); break;
        case kBL1StateTurn: BL1TurnState(task); break;
        case kBL1StateSnap: BL1SnapState(task); break;
        case kBL1StateEnergy: BL1EnergyState(task); break;
        case kBL1StateBreath: BL1GlideBreathState(task); break;
        case kBL1StateRoe: BL1RoeState(task); break;
        case kBL1StateDamage: BL1DamageState(task); break;
        case kBL1StateWait: BL1WaitState(task); break;
        case kBL1StateDead: BL1DeadState(task); break;
        case kBL1StateCameraRelease: CameraReleaseLayer(BL1CameraReleaseLayer, 0); break;
        case kBL1StateMotionView: BL1MotionViewState(task); break;
        default: break;
    }
}
