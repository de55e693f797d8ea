// The walkers' two-player specials: see walker_duel_moves.h.
#include "src/figure/walker/walker_duel_moves.h"

#include <cmath>
#include <cstdio>

#include "platform/win_debug.h"
#include "port/vx_motion.h"
#include "src/figure/brakkon/brakkon_versus.h"
#include "src/figure/walker/walker_gun.h"
#include "src/figure/walker/walker_duel_shots.h"
#include "src/figure/walker/walker_sprite.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/stage_session.h"
#include "src/player/player.h"
#include "src/player/player_effects.h"
#include "src/player/playersub.h"
#include "src/player/score.h"

namespace {

constexpr uint16_t kWalkerSpecialStopFlags = 0x2500;
constexpr uint16_t kWalkerLaserFlag = 0x200;
constexpr int32_t kWalkerSpecialVoiceClass = 2;
constexpr int32_t kWalkerDuelStage = 29;
constexpr uint8_t kWalkerPoseAction = 54;

// Voices by level (rows) and kind 13, 14, 7, 6 (columns).
constexpr int32_t kWalkerSpecialVoices[3][4] = {
    {0xA86, 0xA91, 0x662, 0x663},
    {0xA87, 0xA92, 0x664, 0x665},
    {0xA8A, 0xA95, 0x666, 0x667},
};

WalkerSpecialWork* WalkerSpecialOf(Task* task) { return TaskUserWorkAs<WalkerSpecialWork>(task); }

// The specials' starts and attacks are said in the debug output.
struct WalkerSpecialLine {
    char text[96];
};

bool WalkerDuelSlot(int32_t player) { return player == 0 || player == 1; }

// The common start of every level: the level's ready byte cleared, the
// manager made with its record, the walker stopped, its voice. Null (nothing
// more happens) when the manager cannot be made.
Task* WalkerBeginSpecial(ObjectWork* object, PlayerVelocityWork* velocity, WalkerWork* walker, int32_t level,
                         TaskCallback exec, const char* name, TaskCallback destructor) {
    PlayerWork* work = &walker->player;
    const int32_t player = work->playerNumber;
    if (!WalkerDuelSlot(player)) return nullptr;
    SpecialReady[player][level - 1] = 0;
    Task* task = CreateTaskWithWorks(kTaskWorkUser, 3, exec, name);
    WalkerSpecialWork* special = WalkerSpecialOf(task);
    if (special == nullptr) {
        if (task != nullptr) FreeTask(task);
        return nullptr;
    }
    special->player = int8_t(player);
    if (level < 3) special->other = int8_t(player == 0 ? 1 : 0);
    task->destructor = destructor;
    work->localSpeed = {0.0f, 0.0f, 0.0f};
    if (velocity != nullptr) PlayerVelocityOf(velocity)->velocity = {0.0f, 0.0f, 0.0f};
    object->flags = uint16_t(object->flags & ~kWalkerSpecialStopFlags);
    const int32_t voice = WalkerSpecialVoice(work->kind, level, CurrentStage);
    WalkerSpecialLine line;
    if (voice >= 0)
        std::snprintf(line.text, sizeof line.text, "walker special: player %d starts level %d (voice 0x%X)\n",
                      int(player), int(level), unsigned(voice));
    else
        std::snprintf(line.text, sizeof line.text, "walker special: player %d starts level %d\n", int(player),
                      int(level));
    win::OutputDebugString(line.text);
    if (voice >= 0) {
        // The duel's level-2 line is said over a free stream.
        if (CurrentStage == kWalkerDuelStage && level == 2) ClearDuelVoiceStreams();
        WalkerCalls.playVoice(kWalkerSpecialVoiceClass, voice);
    }
    return task;
}

int16_t WalkerSpecialCountdown(const WalkerWork* walker, int16_t ferrinAlt, int16_t others) {
    return walker->player.kind == kWalkerKindFerrinAlt ? ferrinAlt : others;
}

void WalkerStartPose(WalkerWork* walker) {
    const PlayerWork* work = &walker->player;
    StartPlayerPoseEffect(work->playerNumber,
                          work->characterId == kWalkerIdGrimbolt ? kWalkerPoseMotionGrimbolt : kWalkerPoseMotionFerrin);
}

// The attacker of a manager, when it is still a walker.
WalkerWork* WalkerSpecialAttacker(Task* manager, WalkerSpecialWork** out) {
    WalkerSpecialWork* special = WalkerSpecialOf(manager);
    *out = special;
    if (special == nullptr || !WalkerDuelSlot(special->player)) return nullptr;
    return WalkerOfPlayer(special->player);
}

float WalkerCannonLastFrame() {
    const VxMotion* cannon = CharacterMotionAt(kWalkerCannonMotion);
    return cannon != nullptr && cannon->frameCount > 0 ? float(cannon->frameCount) - 1.0f : 0.0f;
}

}  // namespace

int32_t WalkerSpecialVoice(int32_t kind, int32_t level, int32_t stage) {
    if (level < 1 || level > 3) return -1;
    if (stage == kWalkerDuelStage && level == 2) {
        if (kind == kWalkerIdFerrin) return 0x8E3;
        if (kind == kWalkerIdGrimbolt) return 0x824;
        return -1;
    }
    int column = -1;
    switch (kind) {
        case kWalkerKindFerrinAlt: column = 0; break;
        case kWalkerKindGrimboltAlt: column = 1; break;
        case kWalkerIdGrimbolt: column = 2; break;
        case kWalkerIdFerrin: column = 3; break;
        default: return -1;
    }
    return kWalkerSpecialVoices[level - 1][column];
}

// ---------------------------------------------------------------------------
// The starts (entries 63, 64 and 65 of the action list)

void WalkerStartSpecial1(ObjectWork* object, PlayerVelocityWork* velocity, WalkerWork* walker) {
    if (object == nullptr || walker == nullptr) return;
    Task* task = WalkerBeginSpecial(object, velocity, walker, 1, GrimboltWalker2PSpecialMan, kWalkerSpecialManName,
                                    WalkerFireSpecial1);
    if (task == nullptr) return;
    WalkerSpecialWork* special = WalkerSpecialOf(task);
    special->countdown = WalkerSpecialCountdown(walker, 30, 60);
    special->preFireCountdown = walker->player.kind == kWalkerKindGrimboltAlt ? 60 : 0;
    walker->player.motion.requested = kWalkerMotionSpecialCharge;
    walker->player.motion.next = 0;
}

void WalkerStartSpecial2(ObjectWork* object, PlayerVelocityWork* velocity, WalkerWork* walker) {
    if (object == nullptr || walker == nullptr) return;
    Task* task = WalkerBeginSpecial(object, velocity, walker, 2, GrimboltWalker2PSpecialMan, kWalkerSpecialManName,
                                    WalkerFireSpecial2);
    if (task == nullptr) return;
    WalkerSpecialOf(task)->countdown = WalkerSpecialCountdown(walker, 30, 60);
    walker->specialGlow = kWalkerGlowFlash;
    WalkerStartPose(walker);
}

void WalkerStartSpecial3(ObjectWork* object, PlayerVelocityWork* velocity, WalkerWork* walker) {
    if (object == nullptr || walker == nullptr) return;
    Task* task = WalkerBeginSpecial(object, velocity, walker, 3, GrimboltWalker2PLaserMan, kWalkerLaserManName,
                                    WalkerFireSpecial3);
    if (task == nullptr) return;
    WalkerCalls.playSound(kWalkerSoundLaserStart, 0, 0, 0);
    WalkerSpecialOf(task)->countdown = WalkerSpecialCountdown(walker, 40, 80);
    walker->actionTimer =
        GetVersusHandicapLevel(walker->player.playerNumber) == 6 ? int16_t(-kWalkerBeamHandicapFrames) : int16_t(0);
    object->flags = uint16_t(object->flags | kWalkerLaserFlag);
    WalkerStartPose(walker);
}

// ---------------------------------------------------------------------------
// The managers

void GrimboltWalker2PSpecialMan(Task* task) {
    WalkerSpecialWork* special = WalkerSpecialOf(task);
    if (special == nullptr || StageEnded == 1) {
        task->destructor = nullptr;
        FreeTask(task);
        return;
    }
    if (special->preFireCountdown > 0) {
        if (--special->preFireCountdown == 0) WalkerFireSpecial1(task);
        return;
    }
    if (special->countdown < 0) {
        task->exec = FreeTask;
        return;
    }
    --special->countdown;
}

void GrimboltWalker2PLaserMan(Task* task) {
    WalkerSpecialWork* special = WalkerSpecialOf(task);
    const PlayerWork* work =
        special != nullptr && WalkerDuelSlot(special->player) ? PlayerWorks[special->player] : nullptr;
    if (special == nullptr || StageEnded == 1 || (work != nullptr && (work->status & kPlayerStatusMissed) != 0)) {
        task->destructor = nullptr;
        FreeTask(task);
        return;
    }
    const int16_t was = special->countdown;
    special->countdown = int16_t(was - 1);
    if (was < 0) {
        task->exec = FreeTask;
        return;
    }
    WalkerWork* walker = WalkerOfPlayer(special->player);
    if (walker != nullptr && walker->player.characterId == kWalkerIdGrimbolt)
        walker->cannonFrame = walker->cannonFrame < kWalkerCannonCharged
                                  ? std::fmin(walker->cannonFrame + kWalkerCannonCharge, kWalkerCannonCharged)
                                  : std::fmax(walker->cannonFrame - kWalkerCannonCharge, kWalkerCannonCharged);
}

// ---------------------------------------------------------------------------
// The attacks fired

void WalkerFireSpecial1(Task* task) {
    WalkerSpecialWork* special = nullptr;
    WalkerWork* walker = WalkerSpecialAttacker(task, &special);
    if (walker == nullptr) return;
    const int32_t player = special->player;
    WalkerCalls.playSoundTimed(kWalkerSoundMissiles, 0, 0, 0, kWalkerMissileSoundFrames);
    // The aim is the gun's direction (the display leaves it as long as the
    // gun's chain): the missiles start along its unit vector.
    VxVector aim = WalkerPoint(walker, kWalkerGunDirection);
    const float length = VecLength(aim);
    if (length > 0.0f) aim = VecScale(aim, 1.0f / length);
    LaunchWalkerMissiles(PlayerTasks[player], special->other, &aim, &WalkerPoint(walker, kWalkerHomingMuzzle));
    WalkerSpecialLine line;
    std::snprintf(line.text, sizeof line.text, "walker special: player %d fires %d missiles at player %d (step %u)\n",
                  int(player), kWalkerMissileCount, int(special->other), unsigned(SessionLogicSteps));
    win::OutputDebugString(line.text);
    walker->player.motion.requested = kWalkerMotionSpecialFire;
    walker->player.motion.next = 0;
    WalkerCalls.vibrate(player, 30, 0, 6);
}

void WalkerFireSpecial2(Task* task) {
    WalkerSpecialWork* special = nullptr;
    WalkerWork* walker = WalkerSpecialAttacker(task, &special);
    if (walker == nullptr) return;
    const int32_t player = special->player;
    WalkerCalls.playSound(kWalkerSoundBarrage, 0, 0, 0);
    LaunchWalkerBarrage(PlayerTasks[player], special->other);
    WalkerSpecialLine line;
    std::snprintf(line.text, sizeof line.text,
                  "walker special: player %d fires %d barrage shots at player %d (step %u)\n", int(player),
                  walker->player.kind == kWalkerKindGrimboltAlt ? kWalkerBarrageShotsGrimboltAlt : kWalkerBarrageShots,
                  int(special->other), unsigned(SessionLogicSteps));
    win::OutputDebugString(line.text);
    if (ObjectWork* object = PlayerObjectWorks[player]) object->action = kWalkerActionBarrage;
    walker->player.motion.requested = kWalkerMotionSpecialCharge;
    walker->player.motion.next = 0;
    WalkerCalls.vibrateDecay(player, 0x20, 0, 30);
}

void WalkerFireSpecial3(Task* task) {
    WalkerSpecialWork* special = nullptr;
    WalkerWork* walker = WalkerSpecialAttacker(task, &special);
    ObjectWork* object = walker != nullptr ? PlayerObjectWorks[special->player] : nullptr;
    if (object == nullptr) return;
    const int32_t player = special->player;
    PlayerWork* work = &walker->player;
    if (work->kind == kWalkerKindFerrinAlt) WalkerCalls.loopSound(kWalkerSoundBeamFerrinAlt, player, kWalkerActionBeam);
    else if (work->kind == kWalkerKindGrimboltAlt)
        WalkerCalls.loopSound(kWalkerSoundBeamGrimboltAlt, player, kWalkerActionBeam);
    else WalkerCalls.playSound(kWalkerSoundBeam, 0, 0, 0);
    if (Task* beam = NewWalkerShotTask(PlayerTasks[player], WalkerBeamExec)) {
        WalkerFxOf(beam)->player = int8_t(player);
        SetupWalkerBeam(beam);
        WalkerSpecialLine line;
        std::snprintf(line.text, sizeof line.text, "walker special: player %d fires the beam (step %u)\n", int(player),
                      unsigned(SessionLogicSteps));
        win::OutputDebugString(line.text);
    }
    object->action = kWalkerActionBeam;
    work->motion.requested = kWalkerMotionBeam;
    work->motion.next = 0;
    object->flags = uint16_t(object->flags & ~kWalkerLaserFlag);
    work->localSpeed = {0.0f, 0.0f, 0.0f};
    if (PlayerVelocityWork* velocity = PlayerVelocityWorks[player])
        PlayerVelocityOf(velocity)->velocity = {0.0f, 0.0f, 0.0f};
    WalkerCalls.vibrateDecay(player, 0x10, 0, 30);
}

// ---------------------------------------------------------------------------
// The indicators

void WalkerStepSpecialIndicators(const ObjectWork* object, WalkerWork* walker) {
    if (object == nullptr || walker == nullptr) return;
    if (TwoPlayerMode == 0 && CurrentStage != kWalkerDuelStage) return;
    if (object->action == kWalkerPoseAction) return;
    const int32_t player = walker->player.playerNumber;
    const bool duel = WalkerDuelSlot(player);
    const bool stopped = TimeStopOwner != 0;
    // 1. The glow while level 2 is ready.
    if (duel && SpecialReady[player][1] == 1) {
        if (walker->specialGlow < 1.0f) walker->specialGlow = std::fmin(walker->specialGlow + kWalkerGlowRise, 1.0f);
    } else if (!stopped) {
        walker->specialGlow = std::fmax(walker->specialGlow - kWalkerGlowFall, 0.0f);
    }
    // 2. The scientist's cannon while level 3 is ready.
    if (walker->player.kind != kWalkerIdGrimbolt) return;
    if (duel && SpecialReady[player][2] == 1) {
        const float last = WalkerCannonLastFrame();
        if (walker->cannonFrame < last) walker->cannonFrame = std::fmin(walker->cannonFrame + kWalkerCannonStep, last);
    } else if (!stopped && object->action != kWalkerActionBeam) {
        walker->cannonFrame = std::fmax(walker->cannonFrame - kWalkerCannonStep, 0.0f);
    }
}

void WalkerDecaySpecialIndicators(WalkerWork* walker) {
    if (walker == nullptr || TimeStopOwner != 0) return;
    walker->specialGlow = std::fmax(walker->specialGlow - kWalkerGlowFall, 0.0f);
    walker->cannonFrame = std::fmax(walker->cannonFrame - kWalkerCannonStep, 0.0f);
}
