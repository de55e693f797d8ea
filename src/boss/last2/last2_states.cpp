// The second final boss's states: the appearance, the choice of the next
// attack, the volleys, the cannons, both together, the hit and the defeat
// (see last2_body.h), and the time-warning glow.
#include <algorithm>
#include <cmath>

#include "platform/crt.h"
#include "port/vx_angle.h"
#include "port/vx_motionctl.h"
#include "port/vx_object.h"
#include "port/vx_texlist.h"
#include "src/boss/common/boss_common.h"
#include "src/boss/last2/last2.h"
#include "src/boss/last2/last2_attack.h"
#include "src/boss/last2/last2_body.h"
#include "src/boss/last2/last2_data.h"
#include "src/boss/last2/last2_manager.h"
#include "src/boss/last2/last2_weak.h"
#include "src/camera/camera.h"
#include "src/kernel/sequence.h"
#include "src/kernel/stage_data.h"
#include "src/kernel/task.h"
#include "src/kernel/world_freeze.h"
#include "src/object/ef_tint.h"
#include "src/object/o_msger.h"
#include "src/player/key_anim.h"
#include "src/player/player.h"
#include "src/player/player_input.h"
#include "src/player/player_physics.h"
#include "src/player/score.h"
#include "src/player/stage_clear.h"
#include "src/sound/sound.h"

namespace {

constexpr uint16_t kBL2StatesWait = 60;
constexpr uint16_t kBL2StatesCannonFrames = 600;
constexpr uint16_t kBL2StatesRepeatFrames = 600;
constexpr float kBL2StatesGrowlReach = 300.0f;
constexpr float kBL2StatesGrowlChance = 0.005f;

struct BL2StatesBoss {
    Task* task;
    ObjectWork* o;
    BossWork* bw;
    LastBoss2Work* x;
    MotionControl* c;
};

bool BL2StatesTake(Task* task, BL2StatesBoss* b) {
    if (task == nullptr || task->objectWork == nullptr) return false;
    b->task = task;
    b->o = task->objectWork;
    b->bw = LastBoss2BossWorkOf(task);
    b->x = LastBoss2WorkOf(task);
    b->c = b->bw != nullptr ? b->bw->motion : nullptr;
    return b->bw != nullptr && b->x != nullptr && b->c != nullptr;
}

uint16_t& BL2StatesTimer(const BL2StatesBoss& b) { return b.o->spare; }
uint32_t BL2StatesKey(const BL2StatesBoss& b) { return SoundOwnerKey(b.task); }
float BL2StatesRandom() { return float(crt::rand()) / 32768.0f; }
bool BL2StatesFrameIn(const BL2StatesBoss& b, float lo, float hi) { return b.c->frame > lo && b.c->frame < hi; }

// An effect bound to the boss (or its second key) for some frames.
void BL2StatesEffect(uint32_t key, int32_t effect, int32_t frames, int32_t volume) {
    PlaySoundEffectTimed(effect, key, 1, 0, frames);
    SetSoundEffectVolume(volume, effect, key);
}

void BL2StatesEndTask(Task*& t) {
    if (t != nullptr) t->exec = &FreeTask;
    t = nullptr;
}

void BL2StatesControl(int32_t player, uint8_t on) {
    if (player == 0 || player == 1) {
        PlayerControlEnabled[player] = on;
    } else {
        PlayerControlEnabled[0] = on;
        PlayerControlEnabled[1] = on;
    }
}

// The growl at the start of every attack handler.
void BL2StatesGrowl(const BL2StatesBoss& b) {
    const ObjectWork* p = PlayerObjectWorks[PlayersManagerActivePlayer() & 1];
    if (p == nullptr) return;
    const VxVector& mouth = BL2NodePoints[kBL2MouthPoint];
    if (VectorDistance(&p->pos, &mouth, nullptr) >= kBL2StatesGrowlReach) return;
    if (BL2StatesRandom() >= kBL2StatesGrowlChance) return;
    const uint32_t key = BL2StatesKey(b);
    PlaySoundEffectTimedAt(key, &mouth, 17, 1, 0, 240);
    SetSoundEffectVolume(90, 17, key);
    const int32_t angle = crt::FloatToInt(BL2StatesRandom() * 65536.0f);
    SetSoundEffectPitch(crt::FloatToInt(vxSin(angle) * 16383.0f), 17, key);
}

BL2CannonRequest BL2StatesCannons(const BL2StatesBoss& b, uint8_t mode, uint8_t count) {
    BL2CannonRequest r{};
    r.mode = mode;
    r.count = count;
    r.leftMount = &BL2NodePoints[kBL2LeftMountPoint];
    r.rightMount = &BL2NodePoints[kBL2RightMountPoint];
    r.weakPoint = b.x->weakPoint;
    return r;
}

// A cannon group that is missing (it could not be made) is taken as done.
bool BL2StatesCannonsDone(const BL2StatesBoss& b) {
    return b.x->cannons == nullptr || CannonGroupDone(b.x->cannons) == 1;
}

void BL2StatesNext(const BL2StatesBoss& b) { SetLastBoss2State(b.task, NextLastBoss2Attack(b.task)); }

void BL2StatesStopPlayers() {
    for (int p = 0; p < 2; ++p) {
        if (PlayerWorks[p] != nullptr && PlayerVelocityWorks[p] != nullptr)
            ClearPlayerSpeed(PlayerWorks[p], PlayerVelocityWorks[p]);
        if (PlayerTasks[p] != nullptr) PlacePlayerAtStartKeepCounters(p);
    }
}

}  // namespace

void LastBoss2Appear(Task* task) {
    BL2StatesBoss b{};
    if (!BL2StatesTake(task, &b)) return;
    ResetPlayersManagerDrain();
    if (b.o->nextAction == 0) {
        BL2StatesControl(-1, 0);
        StartLastBoss2Camera(0, 0.22f);
        SetMotionControl(b.c, 0);
        b.bw->gauge = CreateBossPowerGauge(task, &b.bw->health);
        const auto* title = static_cast<const BossTitleDescriptor*>(
            Last2Finds().Record(Last2Data::BodyTitle, sizeof(BossTitleDescriptor)));
        if (title != nullptr && title->count >= 0 && title->subCount >= 0) {
            BossTitleDescriptor copy = *title;
            bool whole = true;
            if (Last2Finds().Overridden(Last2Data::BodyTitle) == nullptr) {
                if (copy.glyphs != nullptr &&
                    !InsideDataModule(copy.glyphs, sizeof(BossTitleGlyph) * size_t(copy.count)))
                    whole = false;
                if (copy.subGlyphs != nullptr &&
                    !InsideDataModule(copy.subGlyphs, sizeof(BossTitleGlyph) * size_t(copy.subCount)))
                    whole = false;
            }
            if (VxTexlist* list = BL2TitleTexlist()) copy.texlist = list;
            if (whole) CreateBossTitle(task, &copy);
        }
        b.o->nextAction = 1;
        return;
    }
    if (BL2StatesFrameIn(b, 77.0f, 78.0f)) BL2StatesEffect(BL2StatesKey(b), 15, 150, 127);
    if ((b.c->flags & kMotionCtlHeld) == 0) return;
    BL2StatesControl(PlayersManagerActivePlayer(), 1);
    BlendMotionControl(b.c, 1);
    b.x->planIndex = -1;
    DismissBossTitle();
    CreateMessenger(1, task, &b.o->pos, 0, std::min<int32_t>(RetryCount, 3));
    SetLastBoss2State(task, kBL2StateChoose);
    BL2StatesEffect(BL2StatesKey(b), 3, 150, 120);
}

void LastBoss2ChooseAttack(Task* task) {
    BL2StatesBoss b{};
    if (!BL2StatesTake(task, &b)) return;
    if (b.o->nextAction == 0) {
        BL2StatesTimer(b) = kBL2StatesWait;
        if (b.x->weakPoint != nullptr) ArmWeakPoint(b.x->weakPoint, PlayersManagerActivePlayer());
        b.o->nextAction = 1;
        return;
    }
    if (BL2StatesTimer(b) > 0) --BL2StatesTimer(b);
    if (BL2StatesTimer(b) == 0) BL2StatesNext(b);
}

void LastBoss2BombAttack(Task* task) {
    BL2StatesBoss b{};
    if (!BL2StatesTake(task, &b)) return;
    BL2StatesGrowl(b);
    switch (b.o->nextAction) {
        case 0:
            b.x->bombs = CreateBombVolley(task, b.o->action - kBL2StateBombs0);
            BL2StatesTimer(b) = kBL2StatesWait;
            b.o->nextAction = 1;
            break;
        case 1:
            if (BL2StatesTimer(b) > 0) --BL2StatesTimer(b);
            if (BL2StatesTimer(b) == 0) {
                FireBombVolley(b.x->bombs, false);
                b.o->nextAction = 2;
            }
            break;
        default:
            if (BombVolleyDone(b.x->bombs) == 1) {
                b.x->bombs = nullptr;
                BL2StatesNext(b);
            }
            break;
    }
}

void LastBoss2CannonAttack(Task* task) {
    BL2StatesBoss b{};
    if (!BL2StatesTake(task, &b)) return;
    BL2StatesGrowl(b);
    switch (b.o->nextAction) {
        case 0: {
            const uint8_t s = b.o->action;
            const BL2CannonRequest r = BL2StatesCannons(b, s == kBL2StateCannonFixed ? kBL2BeamFixed : kBL2BeamSweeping,
                                                        s == kBL2StateCannonSweep2 ? 2 : 1);
            b.x->cannons = CreateCannonGroup(task, &r);
            BL2StatesTimer(b) = kBL2StatesWait;
            b.o->nextAction = 1;
            break;
        }
        case 1:
            if (BL2StatesTimer(b) > 0) --BL2StatesTimer(b);
            if (BL2StatesTimer(b) == 0) {
                BL2StatesTimer(b) = kBL2StatesCannonFrames;
                b.o->nextAction = 2;
            }
            break;
        case 2:
            if (BL2StatesTimer(b) > 0) --BL2StatesTimer(b);
            if (BL2StatesTimer(b) == 0) {
                StopCannonGroup(b.x->cannons);
                b.o->nextAction = 3;
            }
            break;
        default:
            if (BL2StatesCannonsDone(b)) {
                BL2StatesEndTask(b.x->cannons);
                BL2StatesNext(b);
            }
            break;
    }
}

void LastBoss2CombinedAttack(Task* task) {
    BL2StatesBoss b{};
    if (!BL2StatesTake(task, &b)) return;
    BL2StatesGrowl(b);
    switch (b.o->nextAction) {
        case 0: {
            const BL2CannonRequest r = BL2StatesCannons(b, kBL2BeamSweeping, 2);
            b.x->cannons = CreateCannonGroup(task, &r);
            b.x->bombs = CreateBombVolley(task, 2);
            BL2StatesTimer(b) = kBL2StatesWait;
            b.o->nextAction = 1;
            break;
        }
        case 1:
            if (BL2StatesTimer(b) > 0) --BL2StatesTimer(b);
            if (BL2StatesTimer(b) != 0) break;
            if (b.o->action == kBL2StateCombined) {
                FireBombVolley(b.x->bombs, false);
                b.o->nextAction = 2;
            } else {
                FireBombVolley(b.x->bombs, true);
                b.x->repeatTimer = kBL2StatesRepeatFrames;
                b.o->nextAction = 4;
            }
            break;
        case 2:
            if (BombVolleyDone(b.x->bombs) == 1) {
                b.x->bombs = nullptr;
                StopCannonGroup(b.x->cannons);
                b.o->nextAction = 3;
            }
            break;
        case 3:
            if (BL2StatesCannonsDone(b)) {
                BL2StatesEndTask(b.x->cannons);
                BL2StatesNext(b);
            }
            break;
        default:
            if (b.x->repeatTimer > 0) --b.x->repeatTimer;
            if (b.x->repeatTimer == 0) {
                if (b.x->weakPoint != nullptr) ArmWeakPoint(b.x->weakPoint, PlayersManagerActivePlayer());
                b.x->repeatTimer = kBL2StatesRepeatFrames;
            }
            break;
    }
}

void LastBoss2TakeHit(Task* task) {
    BL2StatesBoss b{};
    if (!BL2StatesTake(task, &b)) return;
    ResetPlayersManagerDrain();
    switch (b.o->nextAction) {
        case 0:
            BL2StatesEndTask(b.x->bombs);
            BL2StatesEndTask(b.x->cannons);
            BlendMotionControlFrames(b.c, 2, 90);
            Vibrate(0, 24, 2, 3);
            b.o->nextAction = 1;
            break;
        case 1:
            if ((b.c->flags & kMotionCtlBlending) != 0) break;
            StartLastBoss2Camera(1, 0.25f);
            if (b.x->weakPoint != nullptr) DisarmWeakPoint(b.x->weakPoint);
            Vibrate(0, 24, 4, 3);
            BL2StatesControl(-1, 0);
            BL2StatesStopPlayers();
            b.o->nextAction = 2;
            break;
        case 2:
            if (BL2StatesFrameIn(b, 10.0f, 11.0f)) BL2StatesEffect(BL2StatesKey(b), 16, 180, 127);
            if ((b.c->flags & kMotionCtlEnded) == 0) break;
            b.o->flags = uint16_t(b.o->flags & ~kBL2FlagNoHits);
            if (b.x->weakPoint != nullptr) ResetWeakPoint(b.x->weakPoint);
            b.x->planIndex = -1;
            BlendMotionControlFrames(b.c, 1, 60);
            SetLastBoss2State(task, kBL2StateIdle);
            ReportPlayersManagerBossHit();
            StartPlayerHandOver();
            break;
        default: break;
    }
}

void LastBoss2Defeat(Task* task) {
    BL2StatesBoss b{};
    if (!BL2StatesTake(task, &b)) return;
    ResetPlayersManagerDrain();
    if (b.o->nextAction == 0) {
        BL2StatesEndTask(b.x->bombs);
        BL2StatesEndTask(b.x->cannons);
        SetMotionControl(b.c, 3);
        StartLastBoss2Camera(2, 0.22f);
        if (b.x->weakPoint != nullptr) DisarmWeakPoint(b.x->weakPoint);
        b.o->flags = uint16_t(b.o->flags & ~kBL2FlagNoHits);
        BL2StatesControl(-1, 0);
        b.o->nextAction = 1;
        return;
    }
    if (b.o->nextAction != 1) return;
    const float m = b.c->frame;
    const uint32_t f = StageFrameCounter;
    const uint32_t key = BL2StatesKey(b);
    if (m < 100.0f && f % 45 == 0) {
        PlaySoundEffect(1, 0, 1, 0);
        SetSoundEffectVolume(100, 1, 0);
    }
    if (m > 25.0f && m < 26.0f) BL2StatesEffect(key, 16, 180, 127);
    if (m > 40.0f && m < 41.0f) {
        BL2StatesEffect(key + 1, 16, 180, 127);
        SetSoundEffectPitch(0x3FFF, 16, key + 1);
    }
    if (m > 80.0f && m < 81.0f) BL2StatesEffect(key, 18, 240, 127);
    if (f % 30 == 0 && m < 120.0f) SpawnWeakPointBurst(task);
    if (f % 10 == 0 && m < 120.0f) {
        Vibrate(0, 10, 1, 3);
        SpawnBossExplosion(task);
    }
    if ((b.c->flags & kMotionCtlEnded) != 0) {
        CameraReleaseLayer(CameraGetTopLayer(0), 0);
        StageClear(PlayersManagerActivePlayer());
        b.o->nextAction = 2;
    }
}

// ---- The time-warning glow

namespace {

constexpr VxVector kBL2GlowPlace = {-300.0f, -120.0f, 0.0f};
constexpr int32_t kBL2GlowTurn = 0x3000;

}  // namespace

Task* CreateLastBoss2Glow(Task* boss) {
    if (boss == nullptr) return nullptr;
    Task* t = CreateChildTask(kTaskWorkObject, &LastBoss2GlowExec, boss);
    if (t == nullptr || t->objectWork == nullptr) return nullptr;
    ObjectWork* o = t->objectWork;
    o->pos = kBL2GlowPlace;
    o->scale = {1.0f, 0.0f, -1.0f};
    o->ang = {0, 0, 0};
    t->display3 = &DisplayLastBoss2Glow;
    return t;
}

void LastBoss2GlowExec(Task* task) {
    ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (o == nullptr) return;
    const int32_t minutes = LiveCounters.minutes;
    const float seconds = float(LiveCounters.seconds);
    const uint32_t key = SoundOwnerKey(task);
    if (minutes == 2) {
        PlaySoundEffectTimed(13, key, 1, 0, 2);
        SetSoundEffectVolume(crt::FloatToInt(seconds * 0.00833f * 40.0f), 13, key);
    } else if (minutes == 3) {
        const float s = seconds * 0.00833f + 0.5f;
        o->scale = {3.0f * s + 1.0f, s, s};
        PlaySoundEffectTimed(13, key + 1, 1, 0, 2);
        SetSoundEffectVolume(crt::FloatToInt(s * 40.0f + 40.0f), 13, key + 1);
    } else if (minutes >= 4) {
        o->scale = {4.0f, 1.0f, 1.0f};
        PlaySoundEffectTimed(13, key + 2, 1, 0, 2);
        SetSoundEffectVolume(80, 13, key + 2);
    }
}

void DisplayLastBoss2Glow(Task* task) {
    const ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (o == nullptr || o->scale.z <= 0.0f || vxCurrentMatrix() == nullptr) return;
    StageItemFinds<Last2Data>& f = Last2Finds();
    VxObject* node = f.ChunkNode(Last2Data::GlowTree);
    VxChunkModel* model = f.ChunkModel(Last2Data::GlowTree);
    if (node == nullptr || model == nullptr) return;
    if (vxPushMatrix() == 0) return;
    VxMatrix* m = vxCurrentMatrix();
    vxTranslate(m, o->pos.x, o->pos.y, o->pos.z);
    vxRotateZ(m, o->ang.z - kBL2GlowTurn);
    vxRotateX(m, o->ang.x);
    vxRotateY(m, o->ang.y);
    vxScale(m, o->scale.x, o->scale.x, o->scale.x);
    if (VxTexlist* list = BL2EffectTexlist()) vxSetTexlist(list);
    if (const KeyAnimation* keys = f.FittingKeys(Last2Data::GlowKeys, model))
        EvalKeyAnimation(model, StageFrameCounter & 0xFFFu, keys);
    const float alpha = std::clamp(o->scale.z, 0.0f, 1.0f) * 255.0f;
    const uint32_t tint = (uint32_t(crt::FloatToInt(alpha)) << 24) | 0x00FFFFFFu;
    DrawChunkModelTinted(tint, model);
    vxPopMatrix();
}
