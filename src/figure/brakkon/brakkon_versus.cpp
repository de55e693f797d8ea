// The digger family's sunglasses and two-player specials: see brakkon_versus.h.
#include "src/figure/brakkon/brakkon_versus.h"

#include <cmath>

#include "port/vx_angle.h"
#include "src/sound/adx.h"
#include "src/camera/camera.h"
#include "src/figure/brakkon/brakkon.h"
#include "src/figure/brakkon/brakkon_effects.h"
#include "src/figure/character_effects.h"
#include "src/figure/vantu/vantu_versus.h"
#include "src/kernel/game_flow.h"
#include "src/player/player.h"
#include "src/player/player_action_kit.h"
#include "src/player/player_actions.h"
#include "src/player/player_effects.h"
#include "src/player/player_input.h"
#include "src/player/player_service.h"
#include "src/player/score.h"
#include "src/kernel/sequence.h"
#include "src/sound/sound.h"
#include "src/kernel/stage_session.h"

Task* PowerFlashTasks[2] = {nullptr, nullptr};

namespace {

namespace kit = player_kit;

constexpr int32_t kSunglassesOn = 0x2000;
constexpr int32_t kSunglassesTurn = 0x400;
constexpr int32_t kLeadIn = 20;
constexpr int32_t kEarthquakeFrames = 60;
constexpr int32_t kEarthflameFrames = 625;
constexpr int32_t kPlayWarmUp = 60;

ObjectWork* ObjectOf(int32_t player) { return PlayerObjectWorks[player & 7]; }
PlayerWork* WorkOfPlayer(int32_t player) { return PlayerWorks[player & 7]; }

// The family's record of a player, only when the player is one of the family
// (its `PlayerWork` is the head of a `BrakkonWork`).
BrakkonWork* FamilyOf(int32_t player) {
    PlayerWork* w = WorkOfPlayer(player);
    if (w == nullptr || (w->characterId != 4 && w->characterId != 5)) return nullptr;
    return reinterpret_cast<BrakkonWork*>(w);
}

// A voice of class 2, or forced (class 3) for a player whose object kind byte
// is 3: the voice streams are cleared first.
void BrakkonDuelVoice(int32_t voice, bool forced) {
    if (voice < 0) return;
    if (!forced) {
        PlayVoice(2, voice);
        return;
    }
    ClearDuelVoiceStreams();
    PlayVoice(3, voice);
}

bool Forced(const ObjectWork* object) { return object != nullptr && object->kind == 3; }

// The attacker's pose and voice of the earthflame and the power flash: by
// character id, with the voice of its kind.
void PoseAndVoice(PlayerWork* w, const ObjectWork* o, int32_t digger, int32_t diggerAlt, int32_t bat) {
    const int32_t p = w->playerNumber;
    if (w->characterId == 4) {
        StartPlayerPoseEffect(p, 134);
        BrakkonDuelVoice(w->kind == kBrakkonKindDigger      ? digger
                         : w->kind == kBrakkonKindDiggerAlt ? diggerAlt
                                                            : -1,
                         Forced(o));
    } else if (w->characterId == 5) {
        StartPlayerPoseEffect(p, 176);
        BrakkonDuelVoice(w->kind == kBrakkonKindBat ? bat : -1, Forced(o));
    }
}

}  // namespace

void ClearDuelVoiceStreams() {
    const AdxTaskWork* adx = GetAdxTaskWork();
    for (int32_t stream = 0; stream < 2; ++stream) {
        const int32_t state = VoiceStreamStatus(stream);
        const bool busy = (state >= 1 && state <= 4) || state > 5;
        const bool ordinary = adx != nullptr && adx->voiceClass[stream] <= 2;
        if (!(busy && ordinary)) StopVoice(stream);
    }
}

// ---------------------------------------------------------------------------
// The trigger

int32_t CheckBrakkon2PSpecialAttack(PlayerWork* work, ObjectWork* object) {
    if (object == nullptr || work == nullptr) return 0;
    if (TwoPlayerMode == 0 && CurrentStage != 33) return 0;
    const int32_t p = work->playerNumber;
    if (!IsDuelPlayer(p)) return 0;
    if (int8_t(SpecialCooldown[p]) > 0) return 0;
    if (StageEnded != 0) return 0;
    if (object->action != 0 && object->action != 1) return 0;
    const uint8_t* level = SpecialReady[p];
    if (level[2] == 1) {
        // One power flash per attacker at a time: the level waits.
        if (PowerFlashTasks[p] != nullptr) return 1;
        PushActionRequest(work, 85);
    } else if (level[1] == 1) {
        PushActionRequest(work, 84);
    } else if (level[0] == 1) {
        PushActionRequest(work, 83);
    } else {
        return 0;
    }
    return 1;
}

// ---------------------------------------------------------------------------
// Sunglasses

void StartBrakkonSunglasses(PlayerWork* w, ObjectWork* o) {
    if (w == nullptr || o == nullptr) return;
    w->offeredAction = 0;
    o->action = 53;
    w->motion.requested = w->characterId == 4 ? 135 : 177;
    w->motion.next = 0;
    kit::Clear(o, kPlayerFlagsActionClear);
    Task* task = CreateTaskWithWorks(kTaskWorkUser, 2, &BrakkonSunglassesMan, "BrakkonSunglassesMan");
    if (task == nullptr) return;
    BrakkonSunglassesWork* s = TaskUserWorkAs<BrakkonSunglassesWork>(task);
    *s = {uint8_t(w->playerNumber), 0, 0};
    task->display4 = &DrawBrakkonSunglasses;
    task->destructor = &EndBrakkonSunglasses;
}

void BrakkonSunglassesMan(Task* task) {
    BrakkonSunglassesWork* s = TaskUserWorkAs<BrakkonSunglassesWork>(task);
    if (s == nullptr || ObjectOf(s->player) == nullptr || ActionButtons[s->player & 1].aPressed != 0 ||
        StageEnded != 0) {
        FreeTask(task);
        return;
    }
    const uint16_t before = s->counter++;
    if (before <= 30) return;
    BrakkonWork* b = FamilyOf(s->player);
    if (b == nullptr) return;
    b->sunglassesAngle = ApproachAngle(kSunglassesOn, kSunglassesTurn, b->sunglassesAngle);
    if (b->sunglassesAngle == kSunglassesOn) SunglassesMask = uint8_t(SunglassesMask | (1u << (s->player & 7)));
}

void DrawBrakkonSunglasses(Task* task) {
    const BrakkonSunglassesWork* s = TaskUserWorkAs<BrakkonSunglassesWork>(task);
    if (s == nullptr || (SunglassesMask & (1u << (s->player & 7))) == 0 || TimeStopOwner != 0) return;
    const PlayerWork* w = WorkOfPlayer(s->player);
    const uint32_t colour = w != nullptr && w->characterId == 5 ? 0x80006000u : 0x80000060u;
    DrawVersusSpecialTint(s->player, colour, 4, 5);
}

void EndBrakkonSunglasses(Task* task) {
    const BrakkonSunglassesWork* s = TaskUserWorkAs<BrakkonSunglassesWork>(task);
    if (s == nullptr) return;
    SunglassesMask = uint8_t(SunglassesMask & ~(1u << (s->player & 7)));
    if (BrakkonWork* b = FamilyOf(s->player)) b->sunglassesAngle = 0;
    PlaySoundEffect(0x200F, 0, 0, 0);
}

// ---------------------------------------------------------------------------
// Earthquake: the hit comes when the task ends, 60 frames after the start.

void StartBrakkon2PEarthquake(ObjectWork* o, PlayerVelocityWork* v, PlayerWork* w) {
    if (w == nullptr) return;
    const int32_t p = w->playerNumber;
    if (!IsDuelPlayer(p)) return;
    SpecialReady[p][0] = 0;
    Task* task = CreateTaskWithWorks(kTaskWorkUser, 3, &Brakkon2PEarthquakeMan, "Brakkon2PEarthquakeMan");
    if (task == nullptr) return;
    *TaskUserWorkAs<BrakkonEarthquakeWork>(task) = {uint8_t(OtherDuelPlayer(p)), uint8_t(w->kind), 0};
    task->destructor = &EndBrakkon2PEarthquake;
    if (o == nullptr || !kit::OnGround(o)) return;
    const int16_t motion = w->characterId == 4 ? 138 : 178;
    const int32_t voice = w->kind == kBrakkonKindDigger      ? 1246
                          : w->kind == kBrakkonKindDiggerAlt ? 2721
                          : w->kind == kBrakkonKindBat       ? 1247
                                                             : -1;
    BrakkonDuelVoice(voice, Forced(o));
    DropPlayerCarriedObject(o, w);
    w->localSpeed = {0.0f, 0.0f, 0.0f};
    if (v != nullptr) PlayerVelocityOf(v)->velocity = {0.0f, 0.0f, 0.0f};
    kit::Go(o, w, 64, motion);
    w->motion.next = 0;
    kit::Clear(o, kPlayerFlagsActionClear);
}

void Brakkon2PEarthquakeMan(Task* task) {
    BrakkonEarthquakeWork* q = TaskUserWorkAs<BrakkonEarthquakeWork>(task);
    if (q == nullptr || ObjectOf(q->victim) == nullptr || q->counter >= kEarthquakeFrames) {
        FreeTask(task);
        return;
    }
    ++q->counter;
}

void EndBrakkon2PEarthquake(Task* task) {
    const BrakkonEarthquakeWork* q = TaskUserWorkAs<BrakkonEarthquakeWork>(task);
    if (q == nullptr) return;
    if (SessionLogicSteps < uint32_t(kPlayWarmUp) || StageEnded != 0 || TimeStopOwner != 0) return;
    const int32_t victim = q->victim & 7;
    ObjectWork* o = ObjectOf(victim);
    PlayerWork* w = WorkOfPlayer(victim);
    if (o == nullptr || w == nullptr) return;
    if (victim < kCameraCount) {
        CameraBlock& camera = CameraBlocks[victim];
        camera.shakeState = 1;
        camera.shakeTimer = 60;
        camera.shakeAmplitude = 3.0f;
    }
    if (kit::OnGround(o)) {
        RequestPlayerAction(victim, 24, 0);
        SetPlayerVelocity(victim, 0.0f, 0.0f, 0.0f);
        w->actionArgument = 123;
        w->noControlTimer = int16_t(q->attackerKind == uint8_t(kBrakkonKindBatAlt) ? 300 : 120);
    }
    PlaySoundEffectTimed(0x2011, SoundOwnerKey(o), 1, 0, 60);
    VibrateDecay(victim, 7, 36, 48);
    Vibrate(OtherDuelPlayer(victim), 15, 0, 5);
}

// ---------------------------------------------------------------------------
// Earthflame: the hit on the 25th frame, the remapped stick until the end.

void StartBrakkon2PEarthflame(ObjectWork* o, PlayerWork* w) {
    if (w == nullptr) return;
    const int32_t p = w->playerNumber;
    if (!IsDuelPlayer(p)) return;
    SpecialReady[p][1] = 0;
    Task* task = CreateTaskWithWorks(kTaskWorkUser, 3, &Brakkon2PEarthflameMan, "Brakkon2PEarthflameMan");
    if (task == nullptr) return;
    *TaskUserWorkAs<BrakkonEarthflameWork>(task) = {uint8_t(p), uint8_t(OtherDuelPlayer(p)), 0};
    task->display = &EmptyFunction;
    task->destructor = &EndBrakkon2PEarthflame;
    PoseAndVoice(w, o, 1248, 2722, 1249);
}

namespace {

// The bat's generator of black waves at the victim's body point (its head
// point for the walkers).
void StartEarthflameBlackWaves(const BrakkonEarthflameWork& f) {
    const PlayerWork* victim = WorkOfPlayer(f.victim);
    if (victim == nullptr) return;
    BlackWaveGeneratorRecord* g = BlackWaveGeneratorOf(CreateBlackWaveGenerator());
    if (g == nullptr) return;
    g->attacker = int8_t(f.attacker);
    g->target = int8_t(f.victim);
    g->waves = int16_t(kEarthflameWaves);
    const bool walker = victim->characterId == 6 || victim->characterId == 7;
    g->position = victim->draw.nodes[walker ? kPlayerHeadNode : kPlayerBodyNode];
}

// The earthflame's hit on the victim.
void HitWithEarthflame(const BrakkonEarthflameWork& f) {
    ObjectWork* o = ObjectOf(f.victim);
    PlayerWork* w = WorkOfPlayer(f.victim);
    if (o == nullptr || w == nullptr) return;
    if ((o->action >= 61 && o->action <= 63) || (o->action >= 65 && o->action <= 67)) return;
    const PlayerWork* attacker = WorkOfPlayer(f.attacker);
    if (TwoPlayerMode != 0) {
        kit::Set(o, kPlayerFlagDamaged);
        if (attacker != nullptr && attacker->kind == kBrakkonKindBatAlt) {
            w->viewRemapTimer = 720;
            ConfuStar(f.victim);
            ConfuStar(f.victim);
        } else {
            w->viewRemapTimer = 600;
            ConfuStar(f.victim);
        }
        return;
    }
    const VxVector& u = w->localSpeed;
    if (!(std::sqrt(u.x * u.x + u.y * u.y + u.z * u.z) < w->physics.jogSpeed)) return;
    const bool steering = w->motion.current == 23 && (o->flags & kPlayerFlagNoControl) == 0 &&
                          AnalogInput[f.victim & 7].magnitude != 0.0f &&
                          ((o->flags & kPlayerFlagAutoRun) != 0 || w->noControlTimer == 0);
    if (steering || o->action == 59) return;
    kit::Set(o, kPlayerFlagDamaged);
}

}  // namespace

void Brakkon2PEarthflameMan(Task* task) {
    BrakkonEarthflameWork* f = TaskUserWorkAs<BrakkonEarthflameWork>(task);
    if (f == nullptr || SessionLogicSteps < uint32_t(kPlayWarmUp) || ObjectOf(f->victim) == nullptr ||
        f->counter >= kEarthflameFrames || StageEnded == 1) {
        FreeTask(task);
        return;
    }
    ++f->counter;
    const PlayerWork* attacker = WorkOfPlayer(f->attacker);
    const ObjectWork* attackerObject = ObjectOf(f->attacker);
    const int32_t id = attacker != nullptr ? attacker->characterId : -1;
    switch (f->counter) {
        case 3:
            // The bat's black waves grow from the victim's body point.
            if (id == 5) {
                StartEarthflameBlackWaves(*f);
                if (attacker->kind == kBrakkonKindBatAlt) PlaySoundEffect(0x201C, 0, 0, 0);
                else PlaySoundEffectTimed(0x2013, SoundOwnerKey(attackerObject), 1, 0, 60);
            }
            break;
        case 20:
            // The digger strikes the victim with thunder.
            if (id == 4) {
                CreateThunderStrike(f->victim);
                PlaySoundEffectTimed(0x2012, SoundOwnerKey(attackerObject), 1, 0, 60);
            }
            break;
        case 25: HitWithEarthflame(*f); break;
        case 80:
            if (const PlayerWork* v = WorkOfPlayer(f->victim); v != nullptr && v->viewRemapTimer > 0) {
                const int32_t voice = v->kind == kBrakkonKindDigger ? 1296 : v->kind == kBrakkonKindBat ? 1297 : -1;
                BrakkonDuelVoice(voice, Forced(ObjectOf(f->victim)));
            }
            break;
        default: break;
    }
}

void EndBrakkon2PEarthflame(Task* task) {
    const BrakkonEarthflameWork* f = TaskUserWorkAs<BrakkonEarthflameWork>(task);
    if (f == nullptr) return;
    if (PlayerWork* w = WorkOfPlayer(f->victim)) w->viewRemapTimer = 0;
}

// ---------------------------------------------------------------------------
// Power flash

void StartBrakkon2PPowerFlash(ObjectWork* o, PlayerWork* w) {
    if (w == nullptr) return;
    const int32_t p = w->playerNumber;
    if (!IsDuelPlayer(p)) return;
    SpecialReady[p][2] = 0;
    Task* task = CreateTaskWithWorks(kTaskWorkUser, 2, &Brakkon2PPowerFlashMan, "Brakkon2PPowerFlashMan");
    if (task == nullptr) return;
    int32_t duration = w->kind == kBrakkonKindBatAlt ? 1800 : w->kind == kBrakkonKindBat && w->costume == 1 ? 300 : 600;
    const int32_t handicap = GetVersusHandicapLevel(p);
    // Level 8 adds 1200; the handicap levels run 0-7, so it never comes up.
    if (handicap == 4 || handicap == 7) duration += 600;
    else if (handicap == 8) duration += 1200;
    *TaskUserWorkAs<BrakkonPowerFlashWork>(task) = {uint8_t(OtherDuelPlayer(p)), uint8_t(w->kind), 0,
                                                    uint16_t(duration)};
    task->destructor = &EndBrakkon2PPowerFlash;
    PowerFlashTasks[p] = task;
    PoseAndVoice(w, o, 1250, 2723, 1251);
}

void Brakkon2PPowerFlashMan(Task* task) {
    BrakkonPowerFlashWork* f = TaskUserWorkAs<BrakkonPowerFlashWork>(task);
    if (f == nullptr) {
        FreeTask(task);
        return;
    }
    if (f->counter == kLeadIn) {
        DisablePlayerControl(f->victim);
        task->display4 = &DrawBrakkon2PPowerFlash;
        const int32_t sound = f->attackerKind == uint8_t(kBrakkonKindBatAlt) ? 0x201D : 0x2014;
        PlaySoundEffectTimed(sound, SoundOwnerKey(task), 1, 0, f->duration);
    }
    if (f->counter > kLeadIn && VersusMashed(f->victim)) f->counter = uint16_t(f->counter + 5);
    if (ObjectOf(f->victim) == nullptr || f->counter >= f->duration + kLeadIn || StageEnded == 1) {
        FreeTask(task);
        return;
    }
    ++f->counter;
}

void DrawBrakkon2PPowerFlash(Task* task) {
    const BrakkonPowerFlashWork* f = TaskUserWorkAs<BrakkonPowerFlashWork>(task);
    if (f == nullptr || CurrentViewportIndex != f->victim) return;
    uint32_t colour;
    switch (f->attackerKind) {
        case kBrakkonKindDigger: colour = 0xFF987060u; break;
        case kBrakkonKindBat: colour = 0xFF90506Cu; break;
        case kBrakkonKindDiggerAlt: colour = 0xFF609868u; break;
        default: colour = 0xFF508080u; break;
    }
    DrawVersusSpecialOverlay(f->victim, f->duration, f->counter, colour, 4, 1, &PowerFlashCountdown);
}

void EndBrakkon2PPowerFlash(Task* task) {
    const BrakkonPowerFlashWork* f = TaskUserWorkAs<BrakkonPowerFlashWork>(task);
    // At a stage clear the victim's control stays off: the next stage's start
    // turns every player's control on.
    if (f != nullptr && StageEnded != 1) EnablePlayerControl(f->victim);
    StopOwnerSoundEffects(SoundOwnerKey(task));
    for (Task*& entry : PowerFlashTasks)
        if (entry == task) entry = nullptr;
}
