// Power-ups, breath counter and health gauge: see player_powerup.h.
#include "src/player/player_powerup.h"

#include <cmath>

#include "port/vx_view.h"
#include "src/sound/adx.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/hud_hooks.h"
#include "src/kernel/hud_state.h"
#include "src/player/player.h"
#include "src/player/player_hooks.h"
#include "src/player/player_miss.h"
#include "src/player/player_service.h"
#include "src/kernel/sequence.h"
#include "src/sound/sound.h"
#include "src/kernel/stage_session.h"

namespace {

constexpr uint8_t kDrownRequest = 27;
constexpr int32_t kDrownSound = 0x7008;

// Player numbers above 7 mean player 0.
int32_t PowerUpPlayer(int32_t player) { return player < 0 || player > 7 ? 0 : player; }

SpeedUpWork* SpeedOf(Task* task) { return reinterpret_cast<SpeedUpWork*>(task->userWork); }
BreathCounterWork* BreathOf(Task* task) { return reinterpret_cast<BreathCounterWork*>(task->userWork); }
static_assert(sizeof(BreathCounterWork) <= sizeof(TaskUserWork), "the breath work fits the user work");

void SpeedUpDestructor(Task* task) {
    SpeedUpWork* work = SpeedOf(task);
    if (work == nullptr || !ValidPlayerSlot(work->player)) return;
    if (EndPhysicsKeep(work->player, task)) return;
    // Not in the chain (it was full): put back what it kept all the same.
    if (PlayerWork* p = PlayerWorks[work->player]) {
        p->physics.groundAcceleration = work->groundAcceleration;
        p->physics.freeRunSpeed = work->freeRunSpeed;
        p->physics.holdingFriction = work->holdingFriction;
    }
}

void PlayKindVoice(int32_t voice) {
    if (voice >= 0) PlayVoice(2, voice);
}

PlayerWork* PowerUpWork(int32_t player) { return PlayerWorks[PowerUpPlayer(player)]; }

void DrownEndAction(Task* task) {
    BreathCounterWork* work = BreathOf(task);
    if (work != nullptr && work->musicPaused == 0) ResumeBgmAfterJingle();
}

void ResumeBgmDestructor(Task*) { ResumeBgm(); }

}  // namespace

// ---------------------------------------------------------------------------
// Kept physics words

namespace {

// The running timed changes of each player in the order they began, with
// where each keeps words 4, 15 and 26 (null: that word is not kept).
constexpr int kKeepChain = 16;
struct KeepLink {
    Task* task;
    float* kept[3];
};
KeepLink KeepChain[kPlayerSlotCount][kKeepChain] = {};

float* PlayerWord(PlayerWork* p, int word) {
    return word == 0   ? &p->physics.freeRunSpeed
           : word == 1 ? &p->physics.groundAcceleration
                       : &p->physics.holdingFriction;
}

}  // namespace

void JoinPhysicsKeep(int32_t player, Task* task, float* freeRunSpeed, float* groundAcceleration,
                     float* holdingFriction) {
    if (!ValidPlayerSlot(player) || task == nullptr) return;
    for (KeepLink& link : KeepChain[player]) {
        if (link.task == nullptr) {
            link = {task, {freeRunSpeed, groundAcceleration, holdingFriction}};
            return;
        }
    }
}

bool EndPhysicsKeep(int32_t player, Task* task) {
    if (!ValidPlayerSlot(player)) return false;
    KeepLink* chain = KeepChain[player];
    int index = -1;
    for (int i = 0; i < kKeepChain; ++i)
        if (chain[i].task == task) index = i;
    if (index < 0) return false;
    const KeepLink link = chain[index];
    for (int word = 0; word < 3; ++word) {
        if (link.kept[word] == nullptr) continue;
        if (PlayerWork* p = PlayerWorks[player]) *PlayerWord(p, word) = *link.kept[word];
        // The next later change keeping this word inherits what this one kept.
        for (int i = index + 1; i < kKeepChain; ++i) {
            if (chain[i].task != nullptr && chain[i].kept[word] != nullptr) {
                *chain[i].kept[word] = *link.kept[word];
                break;
            }
        }
    }
    for (int i = index; i + 1 < kKeepChain; ++i) chain[i] = chain[i + 1];
    chain[kKeepChain - 1] = {};
    return true;
}

int32_t PowerUpVoice(int32_t kind) {
    switch (kind) {
        case 0: return 1555;
        case 1: return 1552;
        case 2:
        case 6: return 1667;
        case 3:
        case 7: return 1666;
        case 4: return 1288;
        case 5: return 1289;
        case 8: return 2677;
        case 13: return 2693;
        case 14: return 2704;
        default: return -1;
    }
}

int32_t BarrierVoice(int32_t kind) {
    switch (kind) {
        case 0: return 1553;
        case 1: return 1550;
        case 2:
        case 6: return 1665;
        case 3:
        case 7: return 1664;
        case 4: return 1278;
        case 5: return 1279;
        case 8: return 2677;
        case 13: return 2693;
        case 14: return 2704;
        default: return -1;
    }
}

// ---------------------------------------------------------------------------
// Speed-up

void StartPlayerSpeedUp(int32_t player) {
    if (player < 0 || player > 7 || (player >= 1 && PlayerWorks[player] == nullptr)) player = 0;
    Task* task = CreateTaskWithWorks(kTaskWorkUser, 2, &PlayerSpeedUp, "PlayerSpeedUp");
    if (task == nullptr) return;
    SpeedOf(task)->player = uint8_t(player);
}

void PlayerSpeedUp(Task* task) {
    SpeedUpWork* work = SpeedOf(task);
    PlayerWork* p = ValidPlayerSlot(work->player) ? PlayerWorks[work->player] : nullptr;
    if (p == nullptr) {
        FreeTask(task);
        return;
    }
    work->groundAcceleration = p->physics.groundAcceleration;
    work->freeRunSpeed = p->physics.freeRunSpeed;
    work->holdingFriction = p->physics.holdingFriction;
    p->physics.groundAcceleration *= 2.0f;
    p->physics.freeRunSpeed *= 2.0f;
    p->physics.holdingFriction *= 2.0f;
    PlayJingleThenBgm("speedup.adx");
    PlayKindVoice(PowerUpVoice(p->kind));
    work->counter = 0;
    JoinPhysicsKeep(work->player, task, &work->freeRunSpeed, &work->groundAcceleration, &work->holdingFriction);
    task->exec = &Vantu2PSpeedUpMan;
    task->destructor = &SpeedUpDestructor;
}

void Vantu2PSpeedUpMan(Task* task) {
    SpeedUpWork* work = SpeedOf(task);
    if (!ValidPlayerSlot(work->player) || PlayerWorks[work->player] == nullptr) {
        FreeTask(task);
        return;
    }
    const uint16_t old = work->counter;
    work->counter = uint16_t(old + 1);
    if (old >= kSpeedUpFrames) FreeTask(task);
}

// ---------------------------------------------------------------------------
// Barriers and invincibility

void GivePlayerTBarrier(int32_t player) {
    player = PowerUpPlayer(player);
    PlayerWork* work = PowerUpWork(player);
    if (work == nullptr || (work->status & kPlayerStatusTBarrier) != 0) return;
    if (PlayerCalls.startTBarrier == nullptr || PlayerCalls.startTBarrier(player) == nullptr) return;
    work->status = uint16_t((work->status & ~kPlayerStatusNBarrier) | kPlayerStatusTBarrier);
    PlayKindVoice(BarrierVoice(work->kind));
}

void GivePlayerNBarrier(int32_t player) {
    player = PowerUpPlayer(player);
    PlayerWork* work = PowerUpWork(player);
    if (work == nullptr || (work->status & kPlayerStatusNBarrier) != 0) return;
    if (PlayerCalls.startNBarrier == nullptr || PlayerCalls.startNBarrier(player) == nullptr) return;
    work->status = uint16_t((work->status & ~kPlayerStatusTBarrier) | kPlayerStatusNBarrier);
    PlayKindVoice(BarrierVoice(work->kind));
}

void GivePlayerInvincibility(int32_t player) {
    player = PowerUpPlayer(player);
    PlayerWork* work = PowerUpWork(player);
    if (work == nullptr || (work->status & kPlayerStatusInvincible) != 0) return;
    if (PlayerCalls.startMuteki == nullptr || PlayerCalls.startMuteki(player) == nullptr) return;
    work->status = uint16_t(work->status | kPlayerStatusInvincible);
    PlayJingleThenBgm("invncibl.adx");
    PlayKindVoice(PowerUpVoice(work->kind));
}

// ---------------------------------------------------------------------------
// Health and upgrades

void AddPlayerHealth(int32_t player, float amount) {
    if (!ValidPlayerSlot(player) || PlayerWorks[player] == nullptr) return;
    PlayerWork* work = PlayerWorks[player];
    if (work->characterId != 6 && work->characterId != 7) return;
    const float before = work->health;
    float health = before + amount;
    if (health <= 0.0f) {
        work->health = 0.0f;
        return;
    }
    const float most = (work->upgrades & kPlayerUpgradeScientistWalkerExtraShield) != 0 ? 12.0f : 10.0f;
    if (health >= most) {
        health = most;
        if (before != most) {
            if (work->kind == 13) PlayVoice(2, 2696);
            if (work->kind == 14) PlayVoice(2, 2707);
        }
    }
    work->health = health;
}

int32_t PlayerHasIronBreakUpgrade(const Task* task) {
    const int32_t player = GetPlayerNumberOfTask(task);
    if (!ValidPlayerSlot(player) || PlayerWorks[player] == nullptr) return 0;
    const PlayerWork* work = PlayerWorks[player];
    uint32_t bit = 0;
    switch (work->characterId) {
        case 0: bit = 0x8; break;
        case 1: bit = 0x40000; break;
        case 4: bit = 0x1000; break;
        case 5: bit = 0x8000000; break;
        case 6: bit = 0x80; break;
        case 7: bit = 0x200000; break;
        default: return 0;
    }
    return (work->upgrades & bit) != 0 ? 1 : 0;
}

// ---------------------------------------------------------------------------
// Breath counter

Task* StartBreathCounter(int32_t player) {
    Task* task = CreateTaskWithWorks(kTaskWorkUser, 0, &BreathCounterP, "BreathCounterP");
    if (task == nullptr) return nullptr;
    BreathOf(task)->player = uint8_t(player);
    return task;
}

void BreathCounterP(Task* task) {
    BreathCounterWork* work = BreathOf(task);
    const int32_t player = work->player;
    PlayerWork* p = ValidPlayerSlot(player) ? PlayerWorks[player] : nullptr;
    if (p == nullptr) {
        FreeTask(task);
        return;
    }
    const uint32_t c = work->counter;
    work->counter = c + 1;
    if (c < kBreathDrownFrame && p->underwaterCounter < 60) {
        FreeTask(task);
        return;
    }
    if (StageEnded == 1) {
        FreeTask(task);
        return;
    }
    if (c == 0) {
        task->display3 = &DrawBreathCountdown;
        task->destructor = &DrownEndAction;
        if (TwoPlayerMode == 0) PlayJingleThenBgm("timer.adx");
    }
    if (c == kBreathDrownFrame) {
        RequestPlayerAction(player, kDrownRequest, 0);
        p->status = uint16_t(p->status | kPlayerStatusMissed);
        switch (p->kind) {
            case 0: PlayVoice(2, 1569); break;
            case 1: PlayVoice(2, 1566); break;
            case 4: PlayVoice(2, 1302); break;
            case 5: PlayVoice(2, 1303); break;
            default: break;
        }
        if (TwoPlayerMode == 0) {
            PauseBgm();
            work->musicPaused = 1;
            PauseLocked = 1;
            if (Task* marker = CreateTask(2, &EmptyFunction, "plBGMPauseExecutor"))
                marker->destructor = &ResumeBgmDestructor;
            StageClockStopped = 1;
        }
        const ObjectWork* object = PlayerObjectWorks[player];
        if (object != nullptr) PlaySoundEffectAt(&object->pos, kDrownSound, 0, 0, 0);
    }
    if (c == kBreathEndFrame) {
        if (TwoPlayerMode == 0) PlayInterruptCode = 2;
        else ReturnVersusPlayer(player);
        FreeTask(task);
    }
}

void DrawBreathCountdown(Task* task) {
    BreathCounterWork* work = BreathOf(task);
    const int32_t player = work->player;
    if (!ValidPlayerSlot(player) || PlayerObjectWorks[player] == nullptr) return;
    if (ActiveViewportCount > 1 && CurrentViewportIndex != player) return;
    const int32_t c = int32_t(work->counter);
    if (c < 360) return;
    const int32_t n = (c - 360) / 60;
    if (n < 0 || n > 4) return;
    float f = float((c - 360) % 60) / 60.0f;
    if (f > 0.3f) f = 0.3f;
    float screen[2] = {0.0f, 0.0f};
    vxProjectPoint(screen, &PlayerObjectWorks[player]->pos);
    HudNumber number{};
    number.flags = kHudNumberScale;
    number.layout = 1;
    number.limit = 9;
    number.value = 5 - n;
    number.x = screen[0];
    number.y = screen[1] - 96.0f;
    number.depth = 1.0f;
    number.scale = 2.0f * (1.0f + f);
    number.color = 0xFFFFFFFFu;
    if (HudCalls.drawNumber != nullptr) HudCalls.drawNumber(&number);
}
