// The hero family's two-player specials: see vantu_versus.h.
#include "src/figure/vantu/vantu_versus.h"

#include "port/shell_state.h"
#include "port/vx_screen2d.h"
#include "port/vx_texlist.h"
#include "src/sound/adx.h"
#include "src/figure/character_effects.h"
#include "src/figure/vantu/vantu.h"
#include "src/figure/vantu/vantu_stasis.h"
#include "src/figure/vantu/vantu_support.h"
#include "src/figure/vantu/vantu_versus_effects.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/hud_hooks.h"
#include "src/land/pathctrl.h"
#include "src/player/player.h"
#include "src/player/player_actions.h"
#include "src/player/player_effects.h"
#include "src/player/player_input.h"
#include "src/player/player_powerup.h"
#include "src/player/score.h"
#include "src/kernel/screen_viewport.h"
#include "src/kernel/sequence.h"
#include "src/sound/sound.h"
#include "src/kernel/stage_session.h"

Task* CurrentTamskFlashTask = nullptr;
HudNumber TimeStopCountdown{kHudNumberClamp | kHudNumberScale, 0, 99, 0, 64.0f, 224.0f, 0.0f, 2.0f, 0xFF8080FFu};
HudNumber FlashCountdown{kHudNumberClamp | kHudNumberScale, 0, 99, 0, 64.0f, 224.0f, 0.0f, 2.0f, 0xFF8080FFu};
HudNumber PowerFlashCountdown{kHudNumberClamp | kHudNumberScale, 0, 99, 0, 64.0f, 224.0f, 0.0f, 2.0f, 0xFF8080FFu};

namespace {

constexpr int32_t kTimeStopSound = 0x2013;
constexpr int32_t kRivalTimeStopSound = 0x200D;
constexpr int32_t kFlashOverlayColour = 0xFF80556C;
constexpr uint32_t kTimeStopOverlayColour = 0xFF808080u;
constexpr float kOverlayDepth = 0.4999f;
// The pink sprinter's storming hearts, a frame.
constexpr float kStormingHeartRate = 0.72f;

// The two players of versus play.

void VantuDuelVoice(int32_t voice) {
    if (voice >= 0) PlayVoice(2, voice);
}

// Extra frames of the time stop and the flash by the attacker's handicap.
int32_t HandicapFrames(int32_t attacker) {
    const int32_t level = GetVersusHandicapLevel(attacker);
    return level == 3 ? 600 : level == 6 ? 1200 : 0;
}

}  // namespace

// ---------------------------------------------------------------------------
// The trigger

int32_t CheckVantu2PSpecialAttack(ObjectWork* object, PlayerWork* work, VantuWork*) {
    if (object == nullptr || work == nullptr) return 0;
    if (TwoPlayerMode == 0 && CurrentStage != 42) return 0;
    if (work->kind == kVantuKindDouble) return 0;
    const int32_t p = work->playerNumber;
    if (!IsDuelPlayer(p)) return 0;
    if (int8_t(SpecialCooldown[p]) > 0) return 0;
    if (StageEnded != 0) return 0;
    if (object->action != 0 && object->action != 1) return 0;
    const uint8_t* level = SpecialReady[p];
    if (level[2] == 1) {
        // One flash and one time stop at a time: the level waits.
        if (work->kind == kVantuKindSprinter ? CurrentTamskFlashTask != nullptr : FrozenPlayersMask != 0) return 1;
        PushActionRequest(work, 86);
    } else if (level[1] == 1) {
        PushActionRequest(work, 85);
    } else if (level[0] == 1) {
        PushActionRequest(work, 84);
    } else {
        return 0;
    }
    return 1;
}

int32_t StartVantu2PSpecial(int32_t request, ObjectWork* object, PlayerWork* work, VantuWork*) {
    if (work == nullptr) return 0;
    switch (request) {
        case 84: StartVantu2PSpeedUp(work, object); return 1;
        case 85: StartVantu2PWindCutter(work); return 1;
        case 86:
            if (work->kind == kVantuKindSprinter) StartTamsk2PTamskFlash(work);
            else StartVantu2PTimeStop(work);
            return 1;
        default: return 0;
    }
}

// ---------------------------------------------------------------------------
// Speed-up: words 15 x 4, 4 and 26 x 2.5 for the speed-up's 600 frames. The
// task keeps what the words held and joins the player's chain of timed
// changes, so that the words end as they were before it even when another
// change overlapped it or the water rule reset word 15 meanwhile.

void EndVantu2PSpeedUp(Task* task) {
    SpeedUpWork* s = TaskUserWorkAs<SpeedUpWork>(task);
    if (s == nullptr || s->player >= kPlayerSlotCount) return;
    if (EndPhysicsKeep(s->player, task)) return;
    // Not in the chain (it was full): write back what it kept all the same.
    if (PlayerWork* p = PlayerWorks[s->player]) {
        p->physics.groundAcceleration = s->groundAcceleration;
        p->physics.freeRunSpeed = s->freeRunSpeed;
        p->physics.holdingFriction = s->holdingFriction;
    }
}

void StartVantu2PSpeedUp(PlayerWork* work, ObjectWork* object) {
    const int32_t p = work->playerNumber;
    if (!IsDuelPlayer(p)) return;
    Task* task = CreateTaskWithWorks(kTaskWorkUser, 2, &Vantu2PSpeedUpMan, "Vantu2PSpeedUpMan");
    if (task != nullptr) {
        SpeedUpWork* s = TaskUserWorkAs<SpeedUpWork>(task);
        s->player = uint8_t(p);
        s->counter = 0;
        PlayerPhysicsParams& words = work->physics;
        s->groundAcceleration = words.groundAcceleration;
        s->freeRunSpeed = words.freeRunSpeed;
        s->holdingFriction = words.holdingFriction;
        words.groundAcceleration *= 4.0f;
        words.freeRunSpeed *= 2.5f;
        words.holdingFriction *= 2.5f;
        if (object != nullptr && object->action == 1) work->localSpeed.x *= 2.0f;
        JoinPhysicsKeep(p, task, &s->freeRunSpeed, &s->groundAcceleration, &s->holdingFriction);
        task->destructor = &EndVantu2PSpeedUp;
    }
    StartEctoplasm(p);
    SpecialReady[p][0] = 0;
    switch (work->kind) {
        case kVantuKindHero: VantuDuelVoice(1521); break;
        case kVantuKindSprinter: VantuDuelVoice(2675); break;
        case kVantuKindRival: VantuDuelVoice(1520); break;
        default: break;
    }
    VibrateDecay(p, 2, 59, 32);
}

// ---------------------------------------------------------------------------
// Wind cutter: 60 frames; the burst at 20, the hit at 40.

void StartVantu2PWindCutter(PlayerWork* work) {
    const int32_t p = work->playerNumber;
    if (!IsDuelPlayer(p)) return;
    Task* task = CreateTaskWithWorks(kTaskWorkUser, 3, &Vantu2PWindCutterMan, "Vantu2PWindCutterMan");
    SpecialReady[p][1] = 0;
    if (task == nullptr) return;
    WindCutterWork* cutter = TaskUserWorkAs<WindCutterWork>(task);
    *cutter = {uint8_t(OtherDuelPlayer(p)), uint8_t(p), 0};
    task->destructor = &EmptyFunction;
    if (work->characterId == 0) {
        if (work->kind == kVantuKindHero) VantuDuelVoice(1523);
        else if (work->kind == kVantuKindSprinter) VantuDuelVoice(VoiceLanguage == 0 ? 2664 : 2677);
        StartPlayerPoseEffect(p, 118);
    } else if (work->characterId == 1) {
        if (work->kind == kVantuKindRival) VantuDuelVoice(1522);
        StartPlayerPoseEffect(p, 182);
    }
}

void Vantu2PWindCutterMan(Task* task) {
    WindCutterWork* cutter = TaskUserWorkAs<WindCutterWork>(task);
    if (cutter == nullptr || SessionLogicSteps < 60 || PlayerObjectWorks[cutter->victim & 7] == nullptr ||
        cutter->counter >= kWindCutterFrames) {
        FreeTask(task);
        return;
    }
    ++cutter->counter;
    const PlayerWork* attacker = PlayerWorks[cutter->attacker & 7];
    if (cutter->counter == 20) {
        // The burst by the attacker's kind on the victim, then its sound.
        if (attacker != nullptr) {
            if (attacker->kind == kVantuKindHero) CreateWindCutter(cutter->attacker, cutter->victim);
            else if (attacker->kind == kVantuKindRival) CreateShardlances(cutter->attacker, cutter->victim);
            else if (attacker->kind == kVantuKindSprinter)
                StartStormingHearts(cutter->attacker, cutter->victim, kStormingHeartRate);
        }
        const int32_t id = attacker != nullptr ? attacker->characterId : -1;
        if (id == 0) PlaySoundEffectTimed(0x200F, SoundOwnerKey(task), 1, 0, 60);
        else if (id == 1) PlaySoundEffectTimed(0x2010, SoundOwnerKey(task), 1, 0, 60);
    }
    if (cutter->counter != 40) return;
    ObjectWork* victim = PlayerObjectWorks[cutter->victim & 7];
    PlayerWork* victimWork = PlayerWorks[cutter->victim & 7];
    if (TwoPlayerMode != 0) {
        if (victim->action == 87) return;
        victim->flags = uint16_t(victim->flags | kPlayerFlagDamaged);
        if (victimWork == nullptr) return;
        if (GetVersusHandicapLevel(cutter->attacker) == 5) {
            victimWork->noControlTimer = 300;
            ConfuStar(cutter->victim);
        } else if (attacker != nullptr && attacker->costume == 1 && attacker->kind == kVantuKindHero) {
            victimWork->noControlTimer = 180;
            ConfuStar(cutter->victim);
        }
    } else if (victimWork != nullptr && victimWork->localSpeed.x < victimWork->physics.runSpeed) {
        victim->flags = uint16_t(victim->flags | kPlayerFlagDamaged);
    }
}

// ---------------------------------------------------------------------------
// Time stop

void StartVantu2PTimeStop(PlayerWork* work) {
    const int32_t p = work->playerNumber;
    if (!IsDuelPlayer(p)) return;
    const int32_t victim = OtherDuelPlayer(p);
    Task* task = CreateTaskWithWorks(kTaskWorkUser, 2, &Vantu2PTimeStopMan, "Vantu2PTimeStopMan");
    SpecialReady[p][2] = 0;
    if (task == nullptr) return;  // nobody is frozen
    TimeStopWork* stop = TaskUserWorkAs<TimeStopWork>(task);
    const int32_t base = work->kind == kVantuKindRival && work->costume == 1 ? 300 : 600;
    *stop = {uint8_t(p), uint8_t(victim), 1, uint16_t(base + HandicapFrames(p))};
    task->display4 = &DrawVantu2PTimeStop;
    task->destructor = &EndVantu2PTimeStop;
    // The victim freezes only now that the task that thaws it exists.
    FrozenPlayersMask = uint8_t(FrozenPlayersMask | (1u << victim));
    // The burst that follows the attacker's motion.
    StartStasisEffect(p);
    if (work->kind == kVantuKindHero) {
        PlaySoundEffectTimed(kTimeStopSound, SoundOwnerKey(task), 1, 0, 600);
        VantuDuelVoice(1525);
        StartPlayerPoseEffect(p, 118);
    } else if (work->kind == kVantuKindRival) {
        PlaySoundEffect(kRivalTimeStopSound, 0, 0, 0);
        VantuDuelVoice(1524);
        StartPlayerPoseEffect(p, 182);
    }
}

void Vantu2PTimeStopMan(Task* task) {
    TimeStopWork* stop = TaskUserWorkAs<TimeStopWork>(task);
    if (stop == nullptr) {
        FreeTask(task);
        return;
    }
    if (VersusMashed(stop->victim)) stop->counter = uint16_t(stop->counter + 5);
    if (PlayerObjectWorks[stop->victim & 7] == nullptr || stop->counter >= stop->duration || StageEnded == 1) {
        FreeTask(task);
        return;
    }
    ++stop->counter;
}

void EndVantu2PTimeStop(Task* task) {
    const TimeStopWork* stop = TaskUserWorkAs<TimeStopWork>(task);
    if (stop == nullptr) return;
    FrozenPlayersMask = uint8_t(FrozenPlayersMask & ~(1u << (stop->victim & 7)));
    const PlayerWork* victim = PlayerWorks[stop->victim & 7];
    if (victim != nullptr && victim->characterId == 0) StopOwnerSoundEffects(SoundOwnerKey(task));
}

void DrawVantu2PTimeStop(Task* task) {
    const TimeStopWork* stop = TaskUserWorkAs<TimeStopWork>(task);
    if (stop == nullptr || CurrentViewportIndex != stop->victim || TimeStopOwner != 0) return;
    DrawVersusSpecialOverlay(stop->victim, stop->duration, stop->counter, kTimeStopOverlayColour, 2, 0,
                             &TimeStopCountdown);
}

// ---------------------------------------------------------------------------
// Flash

void StartTamsk2PTamskFlash(PlayerWork* work) {
    const int32_t p = work->playerNumber;
    if (!IsDuelPlayer(p)) return;
    Task* task = CreateTaskWithWorks(kTaskWorkUser, 2, &Tamsk2PTamskFlashMan, "Tamsk2PTamskFlashMan");
    SpecialReady[p][2] = 0;
    if (task == nullptr) return;
    FlashWork* flash = TaskUserWorkAs<FlashWork>(task);
    *flash = {uint8_t(OtherDuelPlayer(p)), 0, 0, uint16_t(1200 + HandicapFrames(p))};
    task->destructor = &EndTamsk2PTamskFlash;
    PlaySoundEffectTimed(kTimeStopSound, SoundOwnerKey(task), 1, 0, 600);
    VantuDuelVoice(2672);
    StartPlayerPoseEffect(p, 118);
    CreateKissHeart(p);
    if (CurrentTamskFlashTask == nullptr) CurrentTamskFlashTask = task;
}

void Tamsk2PTamskFlashMan(Task* task) {
    FlashWork* flash = TaskUserWorkAs<FlashWork>(task);
    if (flash == nullptr) {
        FreeTask(task);
        return;
    }
    if (flash->counter == 20) {
        DisablePlayerControl(flash->victim);
        task->display3 = &DrawTamsk2PTamskFlash;
    }
    if (flash->counter > 20 && VersusMashed(flash->victim)) flash->counter = uint16_t(flash->counter + 5);
    if (PlayerObjectWorks[flash->victim & 7] == nullptr || flash->counter >= flash->duration + 20 || StageEnded == 1) {
        FreeTask(task);
        return;
    }
    ++flash->counter;
}

void EndTamsk2PTamskFlash(Task* task) {
    const FlashWork* flash = TaskUserWorkAs<FlashWork>(task);
    // At a stage clear the victim's control stays off: the next stage's start
    // turns every player's control on.
    if (flash != nullptr && StageEnded != 1) EnablePlayerControl(flash->victim);
    StopOwnerSoundEffects(SoundOwnerKey(task));
    if (CurrentTamskFlashTask == task) CurrentTamskFlashTask = nullptr;
}

void DrawTamsk2PTamskFlash(Task* task) {
    const FlashWork* flash = TaskUserWorkAs<FlashWork>(task);
    if (flash == nullptr) return;
    DrawVersusSpecialOverlay(flash->victim, flash->duration, flash->counter, uint32_t(kFlashOverlayColour), 4, 1,
                             &FlashCountdown);
}

// ---------------------------------------------------------------------------
// The overlay

namespace {

// The quad of the overlay in the full 640 x 480 viewport already set.
float DrawOverlayQuad(int32_t victim, uint32_t colour, int32_t source, int32_t destination, float* widthOut,
                      float* heightOut) {
    const float width = ScreenWidth > 0.0f ? ScreenWidth : 640.0f;
    const float height = ScreenHeight > 0.0f ? ScreenHeight : 480.0f;
    const float r = (width / 640.0f) / (height / 480.0f);
    const float left = 320.0f * (1.0f - r);
    const float right = 320.0f * (1.0f + r);
    float x0 = left, x1 = right;
    if (TwoPlayerMode != 0) {
        if (victim == 0) x1 = 320.0f;
        else x0 = 321.0f;
    }
    const float bottom = 480.0f;
    const VxScreenVertexColored quad[4] = {{x0, 0.0f, kOverlayDepth, colour},
                                           {x0, bottom, kOverlayDepth, colour},
                                           {x1, 0.0f, kOverlayDepth, colour},
                                           {x1, bottom, kOverlayDepth, colour}};
    auto setCodes = [](uint32_t s, uint32_t d) {
        if (vxRenderState == nullptr) return;
        vxRenderState->materialB = (vxRenderState->materialB & 0x03FFFFFFu) | (s & 7u) << 29 | (d & 7u) << 26;
    };
    setCodes(uint32_t(source), uint32_t(destination));
    vxDrawPolygon2D(1, 4, quad);
    setCodes(4, 5);
    *widthOut = width;
    *heightOut = height;
    return r;
}

}  // namespace

void DrawVersusSpecialTint(int32_t player, uint32_t colour, int32_t source, int32_t destination) {
    const bool split = SplitScreen != 0;
    if (split) {
        SaveScreenViewport();
        ResetScreenViewport();
    }
    float width = 0.0f, height = 0.0f;
    DrawOverlayQuad(player, colour, source, destination, &width, &height);
    if (split) RestoreScreenViewport();
}

void DrawVersusSpecialOverlay(int32_t victim, int32_t duration, int32_t counter, uint32_t colour, int32_t source,
                              int32_t destination, HudNumber* number) {
    const bool split = SplitScreen != 0;
    if (split) {
        SaveScreenViewport();
        ResetScreenViewport();
    }
    float width = 0.0f, height = 0.0f;
    const float r = DrawOverlayQuad(victim, colour, source, destination, &width, &height);
    // The countdown of the seconds left.
    const int32_t left60 = duration - counter;
    number->value = left60 > 0 ? (left60 + 59) / 60 : 0;
    float x = victim == 0 ? 128.0f : 448.0f;
    if (number->value < 10) x -= 32.0f;
    x += (r - 1.0f) * (x - 320.0f);
    if (width / height >= 1.6f) x += 25.0f;
    number->x = x;
    const float savedDepth = HudDepth;
    HudDepth = 0.0f;
    if (HudCalls.drawNumber != nullptr) HudCalls.drawNumber(number);
    HudDepth = savedDepth;
    if (split) RestoreScreenViewport();
}
