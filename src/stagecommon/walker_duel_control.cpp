// The walkers' duel control: see walker_duel_control.h. One level-0 task plays
// the opponent's walker through player 1's pad and runs the fight's frame.
#include "src/stagecommon/walker_duel_control.h"

#include <cmath>

#include "platform/crt.h"
#include "port/vx_angle.h"
#include "port/vx_math.h"
#include "port/vx_texlist.h"
#include "src/boss/common/boss_common.h"
#include "src/camera/camera.h"
#include "src/figure/brakkon/brakkon_versus.h"
#include "src/figure/character_effects.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/memory.h"
#include "src/kernel/say_once.h"
#include "src/kernel/sequence.h"
#include "src/kernel/stage_data.h"
#include "src/kernel/stage_session.h"
#include "src/kernel/texture.h"
#include "src/kernel/world_freeze.h"
#include "src/object/o_msger.h"
#include "src/player/player.h"
#include "src/player/player_flags.h"
#include "src/player/player_input.h"
#include "src/player/player_service.h"
#include "src/player/score.h"
#include "src/player/walker_record.h"
#include "src/sound/adx.h"
#include "src/stagecommon/duel_pad.h"
#include "src/stagecommon/road_lights.h"

const WalkerDuelStage kWalkerDuelYard = {
    WalkerArena::Box,         360,  -0xF000, 100.0f, 13.0f, 0x6000, {2259, 2067}, 180, kYardPause,
    {15.0f, -170.0f, -20.0f}, 10.0f};
const WalkerDuelStage kWalkerDuelDome = {
    WalkerArena::Ring,       480,  -0x8000, 160.0f, 13.0f, 0x6000, {2270, 2079}, 0, kDomeWaiting,
    {15.0f, -50.0f, -20.0f}, 12.0f};

// File-local names of this control live in their own namespace: the stage
// code shares one unit with the sprinters' control.
namespace walker_duel {
namespace {

constexpr const char* kSource = "..\\..\\src\\stagecommon\\walker_duel_control";
constexpr int16_t kSequenceRestart = 7;
constexpr int16_t kSequenceInPlay = 16;
constexpr int32_t kOpponent = 1;
constexpr int8_t kFox = 6;        // the fox pilot's walker
constexpr int8_t kScientist = 7;  // the scientist's walker
constexpr uint8_t kWalkerActionGuard = 64;
constexpr uint8_t kWalkerActionCharge = 65;
constexpr uint16_t kWalkerFlagBusy = 0x200;
constexpr int32_t kTurnStep = 0x180;

// The caption list the task filled, and whether it lies in the data module
// (which can be gone before the task is freed at shutdown).
VxTexlist* g_captionList = nullptr;
bool g_captionInModule = false;

BossTitleGlyph MakeGlyph(uint32_t texture) { return DuelCaptionGlyph(texture, kWalkerCaptionGlyph); }
// One letter after another: the first names its texture, the rest say
// "previous plus one".
BossTitleGlyph g_foxGlyphs[kWalkerCaptionLetters[0]] = {
    MakeGlyph(kWalkerCaptionFirstIndex[0]), MakeGlyph(1), MakeGlyph(1), MakeGlyph(1), MakeGlyph(1), MakeGlyph(1)};
BossTitleGlyph g_scientistGlyphs[kWalkerCaptionLetters[1]] = {MakeGlyph(kWalkerCaptionFirstIndex[1]),
                                                              MakeGlyph(1),
                                                              MakeGlyph(1),
                                                              MakeGlyph(1),
                                                              MakeGlyph(1),
                                                              MakeGlyph(1),
                                                              MakeGlyph(1),
                                                              MakeGlyph(1)};

float Draw() { return static_cast<float>(crt::rand()) / 32768.0f; }

using Fighters = DuelFighters;

bool IsFox(const Fighters& f) { return f.oppWork->characterId == kFox; }
bool UserDrivesScientist(const Fighters& f) { return f.heroWork->characterId == kScientist; }
int32_t HitCounter(const Fighters& f) { return f.opp->spare; }
float Apart(const Fighters& f) { return VecDistance(f.opp->pos, f.hero->pos); }
bool SpecialTimerRuns() { return SpecialCooldown[kOpponent] > 0; }

void Enter(WalkerDuelControlWork* w, int32_t state) {
    w->state = static_cast<int8_t>(state);
    w->count = 0;
}
void EnterTimed(WalkerDuelControlWork* w, int32_t state, int32_t timer) {
    Enter(w, state);
    w->timer = static_cast<int16_t>(timer);
}

// ---- Steering ----

void SteerToHero(const Fighters& f, float m) { DuelPadSteer(f.opp->pos, f.hero->pos, m); }

void TurnTowardHero(const Fighters& f) {
    const int32_t bearing = DuelSteerAngle(f.opp->pos, f.hero->pos);
    DuelPadStick(ApproachAngle(bearing, kTurnStep, f.opp->ang.y), 0.2f);
}

// The line to the hero turned a quarter turn about the upward axis: the
// walker moves across the hero's line of fire.
void Strafe(const Fighters& f, float m) {
    const VxVector toHero = VecSub(f.hero->pos, f.opp->pos);
    VxMatrix turn;
    vxIdentityMatrix(&turn);
    vxRotateY(&turn, 0x4000);
    VxVector across{};
    vxTransformVector(&toHero, &across, &turn);
    vxNormalize(&across);
    const VxVector origin{0.0f, 0.0f, 0.0f};
    DuelPadStick(DuelSteerAngle(origin, across), m);
}

// The point `radius` from the hero at the angle of this frame: one turn
// about the hero every 256 steps.
VxVector CircleAim(const Fighters& f, float radius) {
    const int32_t a = static_cast<int32_t>(StageFrameCounter * 256u);
    return {f.hero->pos.x + radius * vxSin(a), f.hero->pos.y, f.hero->pos.z + radius * vxCos(a)};
}

void StopInterruptibleVoices() { ClearDuelVoiceStreams(); }

// ---- The yard ----

float YardMagnitude(const Fighters& f) { return IsFox(f) ? 1.0f : 0.7f; }

bool CheckWalkerAim(const Fighters& f) {
    if (UserDrivesScientist(f) && Apart(f) < 100.0f) return true;
    return DuelFacesWithin(f.opp, f.hero->pos, 0x3000);
}
bool CheckWalkerClose(const Fighters& f) {
    const float d = Apart(f);
    return UserDrivesScientist(f) ? d < 100.0f : d <= 70.0f;
}

// The timers of the yard's changers by the opponent's id.
void EnterWalkerApproach(WalkerDuelControlWork* w, const Fighters& f) {
    EnterTimed(w, kYardApproach, IsFox(f) ? WalkerRandom(300, 720) : WalkerRandom(180, 300));
}
void EnterWalkerCircle(WalkerDuelControlWork* w, const Fighters& f) {
    EnterTimed(w, kYardCircle, IsFox(f) ? WalkerRandom(60, 240) : WalkerRandom(240, 480));
}
void EnterWalkerStrafe(WalkerDuelControlWork* w, const Fighters& f) {
    EnterTimed(w, kYardStrafe, IsFox(f) ? WalkerRandom(60, 180) : WalkerRandom(180, 360));
}
void EnterWalkerCloseRange(WalkerDuelControlWork* w, const Fighters& f) {
    Enter(w, kYardClose);
    if (w->voiceCooldown != 0) return;
    const int32_t id = f.oppWork->characterId;
    if (id != kFox && id != kScientist) return;
    StopInterruptibleVoices();
    PlayVoice(3, WalkerTauntVoice(id, f.oppWork->costume));
    w->voiceCooldown = kYardTauntCooldown;
}

// The fox pilot's walker fires every 32nd count with r < 0.8, the scientist's
// every 64th with r < `scientistChance`.
bool YardFires(const WalkerDuelControlWork* w, const Fighters& f, float scientistChance) {
    if (IsFox(f)) return w->count % 32 == 0 && Draw() < 0.8f;
    return w->count % 64 == 0 && Draw() < scientistChance;
}

void RunYardApproach(WalkerDuelControlWork* w, const Fighters& f) {
    if (CheckWalkerAim(f)) SteerToHero(f, YardMagnitude(f));
    else TurnTowardHero(f);
    if (IsFox(f) && HitCounter(f) != 0 && f.oppWork->health < 5.0f) {
        Enter(w, kYardReturnFire);
        return;
    }
    if (CheckWalkerClose(f)) {
        EnterWalkerCloseRange(w, f);
        return;
    }
    if (YardFires(w, f, 0.5f)) DuelPadActionPress();
    if (w->count <= w->timer) return;
    if (IsLockOnThreat()) {
        EnterWalkerStrafe(w, f);
    } else if (Draw() < 0.2f) {
        EnterWalkerCircle(w, f);
    } else {
        const float r = Draw();
        if (IsFox(f) ? r > 0.9f : r < 0.5f) Enter(w, kYardPause);
        else EnterWalkerCloseRange(w, f);
    }
}

void RunYardFight(WalkerDuelControlWork* w, const Fighters& f) {
    const bool fox = IsFox(f);
    const float h = f.oppWork->health;
    switch (w->state) {
        case kYardApproach:
        case kYardApproachAgain: RunYardApproach(w, f); break;
        case kYardCircle:
            if (CheckWalkerClose(f)) EnterWalkerCloseRange(w, f);
            else if (fox && h < 5.0f) w->state = kYardReturnFire;
            else if (w->count > w->timer) EnterWalkerApproach(w, f);
            else DuelPadSteer(f.opp->pos, CircleAim(f, 90.0f), YardMagnitude(f));
            break;
        case kYardClose:
            if (!DuelContactBitsClear(0)) SteerToHero(f, 0.2f);
            if (!CheckWalkerClose(f) && IsLockOnThreat()) {
                EnterWalkerStrafe(w, f);
                break;
            }
            if (YardFires(w, f, 0.4f)) {
                DuelPadActionPress();
                w->count = 0;
            }
            if (w->count > 64) EnterWalkerCircle(w, f);
            break;
        case kYardStrafe:
            if (w->count > w->timer) EnterWalkerApproach(w, f);
            else if (fox && h < 5.0f) w->state = kYardReturnFire;
            else if (fox && CheckWalkerClose(f)) EnterWalkerApproach(w, f);
            else {
                const int32_t a = static_cast<int32_t>(StageFrameCounter * 1024u);
                Strafe(f, fox ? 1.0f : 0.3f * vxSin(a) + 0.6f);
            }
            break;
        case kYardPause:
            if (fox && IsLockOnThreat()) EnterWalkerStrafe(w, f);
            else if (w->count > 120) EnterWalkerApproach(w, f);
            break;
        case kYardReturnFire:
            SteerToHero(f, 1.0f);
            if (HitCounter(f) == 0) {
                EnterWalkerCircle(w, f);
            } else if (w->count % 8 == 0) {
                DuelPadActionPress();
                w->count = 0;
            }
            break;
        default: break;  // 3 and 9 do nothing
    }
}

// ---- The dome ----

bool CheckWalkerAim29(const Fighters& f) {
    if (UserDrivesScientist(f) && Apart(f) < 110.0f) return true;
    return DuelFacesWithin(f.opp, f.hero->pos, 0x4000);
}
bool CheckWalkerClose29(const Fighters& f) {
    const float d = Apart(f);
    return UserDrivesScientist(f) ? d < 110.0f : d <= 60.0f;
}
bool IsNearArenaCentre(const Fighters& f) { return VecDistance(f.opp->pos, kWalkerDuelDome.reference) <= 120.0f; }

void SetSpecialFlags(uint8_t a, uint8_t b, uint8_t c) {
    SpecialReady[kOpponent][0] = a;
    SpecialReady[kOpponent][1] = b;
    SpecialReady[kOpponent][2] = c;
}
void PlaySpecialVoice(const Fighters& f) {
    StopInterruptibleVoices();
    const int32_t id = f.oppWork->characterId;
    if (id == kFox) PlayVoice(3, 2274);
    else if (id == kScientist) PlayVoice(3, 2083);
    SpecialCooldown[kOpponent] = kWalkerSpecialTimer;
}
void EnterWalkerSpecial2(WalkerDuelControlWork* w, const Fighters& f) {
    Enter(w, kDomeSpecial2);
    SetSpecialFlags(0, 1, 0);
    PlaySpecialVoice(f);
    SpecialCooldown[kOpponent] = kWalkerSpecialTimer;
}
void EnterWalkerSpecial3(WalkerDuelControlWork* w, const Fighters& f) {
    Enter(w, kDomeSpecial3);
    SetSpecialFlags(0, 0, 1);
    PlaySpecialVoice(f);
    SpecialCooldown[kOpponent] = kWalkerSpecialTimer;
}

void SteerAsAimed(const Fighters& f) {
    if (CheckWalkerAim29(f)) SteerToHero(f, 1.0f);
    else TurnTowardHero(f);
}

void RunDomeAim(WalkerDuelControlWork* w, const Fighters& f) {
    const float h = f.oppWork->health;
    if (h < 6.0f) Enter(w, kDomePressOn);
    SteerAsAimed(f);
    if (CheckWalkerClose29(f)) {
        EnterTimed(w, kDomeFacingFire, WalkerRandom(60, 240));
    } else if (w->count % 32 == 0 && Draw() < 0.8f) {
        DuelPadActionPress();
    } else if (w->count > 120 || HitCounter(f) != 0) {
        if (IsLockOnThreat() && HitCounter(f) == 0) {
            EnterTimed(w, kDomeEvade, WalkerRandom(120, 480));
            return;
        }
        int32_t k = crt::FloatToInt(Draw() * (h < 9.0f ? 4.0f : 2.0f));
        const uint8_t action = f.opp->action;
        if (action == kWalkerActionGuard) k = 0;
        else if (SpecialTimerRuns() || action == kWalkerActionCharge) k = 1;
        else if (h <= 8.0f) k = 2;
        if (k == 0) {
            EnterTimed(w, kDomeCircle, WalkerRandom(120, 420));
        } else if (k == 1) {
            if (IsFox(f) && HitCounter(f) != 0) EnterTimed(w, kDomeReturnFire, 120);
            else EnterTimed(w, kDomeFacingFire, WalkerRandom(120, 240));
        } else {
            EnterWalkerSpecial2(w, f);
        }
    }
}

void RunDomePressOn(WalkerDuelControlWork* w, const Fighters& f) {
    const float h = f.oppWork->health;
    if (h >= 6.0f) Enter(w, kDomeAim);
    SteerAsAimed(f);
    if (w->count % 32 == 0) {
        DuelPadActionPress();
        return;
    }
    if (w->count <= 60 && HitCounter(f) == 0) return;
    const bool threat = IsLockOnThreat() && HitCounter(f) == 0;
    if (threat) {
        EnterTimed(w, kDomeEvade, WalkerRandom(60, 240));
        return;
    }
    const uint8_t action = f.opp->action;
    int32_t k;
    if (SpecialTimerRuns() || action == kWalkerActionGuard || action == kWalkerActionCharge) k = 0;
    else if (h > 3.0f && f.heroWork->health < 5.0f) k = 2;
    else k = HitCounter(f) > 65 ? 2 : 1;
    if (k == 0) {
        w->count = 0;
        if (IsLockOnThreat() && HitCounter(f) == 0) {
            w->state = kDomeEvade;
            w->timer = static_cast<int16_t>(WalkerRandom(180, 240));
        } else {
            w->state = kDomeFacingFire;
            w->timer = static_cast<int16_t>(WalkerRandom(60, 120));
        }
    } else if (k == 1) {
        EnterWalkerSpecial2(w, f);
    } else if (IsNearArenaCentre(f)) {
        EnterWalkerSpecial2(w, f);
        w->state = kDomeFarSide;
        w->timer = 240;
    } else {
        EnterWalkerSpecial3(w, f);
    }
}

void RunDomeFight(WalkerDuelControlWork* w, const Fighters& f) {
    const float h = f.oppWork->health;
    switch (w->state) {
        case kDomeAim:
        case kDomeAimAgain: RunDomeAim(w, f); break;
        case kDomePressOn: RunDomePressOn(w, f); break;
        case kDomeCircle:
            if (CheckWalkerClose29(f)) EnterTimed(w, kDomeFacingFire, WalkerRandom(120, 360));
            else if (w->count > w->timer) Enter(w, kDomeAim);
            else DuelPadSteer(f.opp->pos, CircleAim(f, 70.0f), 1.0f);
            break;
        case kDomeFacingFire: {
            const int32_t bearing = DuelSteerAngle(f.opp->pos, f.hero->pos);
            if (f.opp->action == kWalkerActionCharge) DuelPadStick(ApproachAngle(bearing, 0x800, f.opp->ang.y), 1.0f);
            else DuelPadStick(bearing, 0.2f);
            if (HitCounter(f) == 0 && (f.opp->flags & kWalkerFlagBusy) == 0 && f.opp->action != kWalkerActionCharge &&
                (IsLockOnThreat() || DuelFacesWithin(f.opp, f.hero->pos, 0x0C00))) {
                EnterTimed(w, kDomeEvade, WalkerRandom(60, 240));
            } else if (w->count % 16 == 0) {
                DuelPadActionPress();
            } else if (w->count > w->timer) {
                Enter(w, kDomeAim);
            }
            break;
        }
        case kDomeEvade:
            if (w->count > w->timer || HitCounter(f) != 0) {
                if (h <= 6.0f && HitCounter(f) >= 60) {
                    EnterWalkerSpecial3(w, f);
                    SpecialCooldown[kOpponent] = kWalkerSpecialTimer;
                } else {
                    Enter(w, kDomeAim);
                }
            } else {
                Strafe(f, 1.0f);
            }
            break;
        case kDomeWaiting:
            if (IsLockOnThreat()) EnterTimed(w, kDomeEvade, WalkerRandom(120, 480));
            else if (w->count > 120) Enter(w, kDomeAim);
            break;
        case kDomeReturnFire:
            SteerToHero(f, 0.4f);
            if (HitCounter(f) == 0) Enter(w, kDomePressOn);
            else if (w->count % 8 == 0) DuelPadActionPress();
            break;
        case kDomeSpecial2:
            Strafe(f, 1.0f);
            if (HitCounter(f) != 0 && SpecialReady[kOpponent][1] == 0) {
                Enter(w, kDomeAim);
            } else if (!SpecialTimerRuns()) {
                EnterTimed(w, kDomeEvade, WalkerRandom(180, 360));
                DuelPadActionPress();
            }
            break;
        case kDomeSpecial3:
            SteerToHero(f, StageFrameCounter % 4 == 0 ? 1.0f : 0.2f);
            if (HitCounter(f) != 0 && SpecialReady[kOpponent][2] == 0) {
                w->state = kDomeAim;
            } else if (!SpecialTimerRuns()) {
                EnterTimed(w, kDomeFacingFire, 240);
                DuelPadActionPress();
            }
            break;
        case kDomeFarSide:
            if (w->count > w->timer) {
                if (IsNearArenaCentre(f)) Enter(w, kDomePressOn);
                else EnterWalkerSpecial3(w, f);
            } else {
                const VxVector& ref = kWalkerDuelDome.reference;
                float dx = ref.x - f.hero->pos.x, dz = ref.z - f.hero->pos.z;
                const float d = std::sqrt(dx * dx + dz * dz);
                // The hero right over the centre: no side is away from him;
                // the walker heads for the centre.
                if (d > 0.0f) {
                    dx /= d;
                    dz /= d;
                } else {
                    dx = dz = 0.0f;
                }
                const VxVector far{ref.x + 130.0f * dx, f.opp->pos.y, ref.z + 130.0f * dz};
                DuelPadSteer(f.opp->pos, far, 1.0f);
            }
            break;
        default: break;  // 4 and 13 do nothing
    }
}

// ---- The intro (both stages) ----

void RunIntro(Task* task, WalkerDuelControlWork* w, const WalkerDuelStage& stage, const Fighters& f) {
    if (w->state == kYardWait) {
        if (SequenceState != kSequenceInPlay) return;
        DisablePlayerControl(0);
        DisablePlayerControl(1);
        PauseLocked = 1;
        w->state = kYardIntro;
        w->timer = stage.introTimer;
        if (g_captionList != nullptr) {
            BossTitleDescriptor title = WalkerCaptionDescriptor(f.oppWork->characterId);
            if (title.count > 0) {
                title.texlist = g_captionList;
                CreateBossTitle(nullptr, &title);
            }
        }
        w->cameraPoint = f.opp->pos;
        w->cameraPoint.y = stage.reference.y + 14.0f;
        const CameraBossInitRequest request{1.0f,
                                            static_cast<int32_t>(f.opp->ang.y) + stage.introYawOffset,
                                            &w->cameraPoint,
                                            stage.introStartDistance,
                                            stage.introEndDistance,
                                            stage.introSweep};
        CameraStartBossInit(&request, 0);
        return;
    }
    // State 1.
    if (w->count == 120) {
        const int32_t id = f.oppWork->characterId;
        if (id == kFox || id == kScientist) PlayVoice(2, stage.introVoice[id - kFox]);
        if (stage.introVoiceCooldown != 0) w->voiceCooldown = stage.introVoiceCooldown;
    }
    if (w->count <= w->timer) return;
    if (w->messageFlag == 0) {
        w->messageFlag = 1;
        if (RetryCount != 0) {
            const VxVector at{stage.reference.x, stage.reference.y + 300.0f, stage.reference.z};
            int32_t index = RetryCount == 1 ? 0 : RetryCount == 2 ? 1 : 2;
            if (UserDrivesScientist(f)) index += 3;
            CreateMessenger(2, nullptr, &at, 0, index);
        }
    }
    EnablePlayerControl(0);
    PauseLocked = 0;
    EnterTimed(w, stage.firstFightState, WalkerRandom(240, 360));
    CameraReleaseTopLayer(0);
    if (stage.arena == WalkerArena::Ring) {
        const CameraBossPointRequest request{&w->cameraPoint, 50.0f, 50.0f, 10, 1, 0, 0.5f, 20.0f, 0};
        CameraStartBossPoint(0, &request);
    }
    (void)task;
}

bool Held() { return PlayHoldFlag != 0 || (ObjectFreezeFlag & 2) != 0 || StageEnded != 0; }

bool Out(int32_t player) {
    const PlayerWork* p = PlayerWorks[player];
    return p != nullptr && (p->status & kPlayerStatusMissed) != 0;
}

// The gauge shows half the opponent's health and is made again while the
// opponent has health and the task has no child.
void KeepGauge(Task* task, WalkerDuelControlWork* w) {
    const PlayerWork* opp = PlayerWorks[kOpponent];
    if (opp == nullptr) return;
    w->gaugeValue = opp->health * 0.5f;
    if (opp->health > 0.0f && task->child == nullptr) CreateBossPowerGauge(task, &w->gaugeValue);
}

void ResetDuel(Task* task, WalkerDuelControlWork* w) {
    if (task->child != nullptr) FreeTask(task->child);
    w->state = kYardWait;
    w->count = 0;
    w->messageFlag = 0;
}

}  // namespace

// ---------------------------------------------------------------------------
// Data

const char* CaptionArchive(int32_t characterId) {
    if (characterId == kFox) return "TITLETEX_FERRIN";
    if (characterId == kScientist) return "TITLETEX_GRIMBOLT";
    return nullptr;
}

BossTitleDescriptor CaptionDescriptor(int32_t characterId) {
    BossTitleDescriptor d{};
    const bool fox = characterId == kFox;
    if (!fox && characterId != kScientist) return d;  // count 0: nothing to show
    d.glyphs = fox ? g_foxGlyphs : g_scientistGlyphs;
    d.count = static_cast<int16_t>(kWalkerCaptionLetters[fox ? 0 : 1]);
    d.flags = 1 | 2;  // ends after its frames, keeps its scale
    d.frames = kWalkerCaptionFrames;
    d.x = 320.0f;
    d.y = 240.0f;
    d.scale = 2.0f;
    d.colour = 0x00FFFFFFu;
    return d;
}

int32_t TauntVoice(int32_t characterId, int32_t variant) {
    if (characterId == kFox) return variant == 62 ? 2262 : 2263;
    return variant == 61 ? 2070 : 2071;
}

int32_t RandomBetween(int32_t a, int32_t b) {
    const float r = Draw();
    return crt::FloatToInt(r * static_cast<float>(b - a) + static_cast<float>(a));
}

// ---------------------------------------------------------------------------
// Arena limits and predicates

bool LockOnThreat() {
    const PlayerWork* opp = PlayerWorks[kOpponent];
    if (opp != nullptr && (opp->characterId == kFox || opp->characterId == kScientist)) {
        // Ids 6 and 7 are walkers: their player record heads a walker record.
        if (reinterpret_cast<const WalkerWork*>(opp)->lockedBy != nullptr) return true;
    }
    return ActionButtons[0].actionHeld != 0;
}

void BoxClamp() {
    const ObjectWork* o = PlayerObjectWorks[kOpponent];
    if (o == nullptr) return;
    const float x = std::fmin(std::fmax(o->pos.x, kYardBoxXMin), kYardBoxXMax);
    const float y = std::fmin(std::fmax(o->pos.y, kYardBoxYMin), kYardBoxYMax);
    const float z = std::fmin(std::fmax(o->pos.z, kYardBoxZMin), kYardBoxZMax);
    if (x != o->pos.x || y != o->pos.y || z != o->pos.z) SetPlayerPosition(kOpponent, x, y, z);
}

void FloorLift() {
    const ObjectWork* o = PlayerObjectWorks[0];
    if (o == nullptr || !(o->pos.y < kDomeFloor)) return;
    SetPlayerPosition(0, o->pos.x, kDomeFloor, o->pos.z);
}

void RingClamp() {
    const ObjectWork* o = PlayerObjectWorks[kOpponent];
    if (o == nullptr) return;
    const VxVector& ref = kWalkerDuelDome.reference;
    const float y = std::fmax(o->pos.y, kDomeFloor);
    const float dx = o->pos.x - ref.x, dy = y - ref.y, dz = o->pos.z - ref.z;
    if (!(std::sqrt(dx * dx + dy * dy + dz * dz) >= kDomeRingRadius)) return;
    float x = o->pos.x, z = o->pos.z;
    const float across = std::sqrt(dx * dx + dz * dz);
    // Straight above the reference point there is no direction to push
    // along: x and z stay, only the height is kept at the floor.
    if (across > 0.0f) {
        x = ref.x + kDomeRingRadius * dx / across;
        z = ref.z + kDomeRingRadius * dz / across;
    }
    SetPlayerPosition(kOpponent, x, y, z);
    DuelPadStick(AnalogInput[kOpponent].angle + 0x4000, AnalogInput[kOpponent].magnitude);
}

// ---------------------------------------------------------------------------
// The steps

void YardStep(Task* task) {
    WalkerDuelControlWork* w = WalkerDuelControlWorkOf(task);
    if (w == nullptr || Held()) return;
    const WalkerDuelStage& stage = kWalkerDuelYard;
    if (Out(0) || Out(kOpponent)) w->state = kYardOut;
    Fighters f{};
    if (TakeDuelFighters(&f)) {
        if (w->state == kYardWait || w->state == kYardIntro) RunIntro(task, w, stage, f);
        else RunYardFight(w, f);
    }
    KeepWalkerInArenaBox();
    if (Out(0) || SequenceState == 9 || SequenceState == 12 || SequenceState == 13 || StageFrameCounter == 0) {
        if (PlayerWorks[kOpponent] != nullptr) PlayerWorks[kOpponent]->health = stage.fullHealth;
        ResetDuel(task, w);
    } else {
        ++w->count;
        if (w->voiceCooldown > 0) --w->voiceCooldown;
    }
    KeepGauge(task, w);
}

void DomeStep(Task* task) {
    WalkerDuelControlWork* w = WalkerDuelControlWorkOf(task);
    if (w == nullptr || Held()) return;
    const WalkerDuelStage& stage = kWalkerDuelDome;
    const PlayerWork* opp = PlayerWorks[kOpponent];
    if (opp != nullptr) {
        if (opp->health <= 0.0f) w->state = kDomeDefeated;
        else if (w->state == kDomeDefeated) w->state = kDomeWaiting;
    }
    Fighters f{};
    if (TakeDuelFighters(&f)) {
        if (w->state == kDomeWait || w->state == kDomeIntro) RunIntro(task, w, stage, f);
        else RunDomeFight(w, f);
    }
    KeepHeroAboveFloor();
    KeepWalkerInRing();
    if (StageFrameCounter == 0 || (SequenceState == kSequenceRestart && w->state != kDomeWait)) {
        WalkerSetHealthGauge(kOpponent);
        ResetDuel(task, w);
    } else {
        ++w->count;
    }
    KeepGauge(task, w);
    const ObjectWork* o = PlayerObjectWorks[kOpponent];
    if (o != nullptr && w->state != kDomeWait && w->state != kDomeIntro) {
        w->cameraPoint = o->pos;
        w->cameraPoint.y += 18.0f;
    }
}

WalkerDuelControlWork* WorkOf(Task* task) {
    if (task == nullptr || (task->exec != &ControlFerrinWalkerYard && task->exec != &ControlFerrinWalkerDome))
        return nullptr;
    return reinterpret_cast<WalkerDuelControlWork*>(task->userWork);
}

const WalkerDuelStage* StageOf(const Task* task) {
    if (task == nullptr) return nullptr;
    if (task->exec == &ControlFerrinWalkerYard) return &kWalkerDuelYard;
    if (task->exec == &ControlFerrinWalkerDome) return &kWalkerDuelDome;
    return nullptr;
}

void ReleaseCaption() {
    if (g_captionList != nullptr && (!g_captionInModule || InsideDataModule(g_captionList, sizeof *g_captionList)))
        vxReleaseTexlist(g_captionList);
    g_captionList = nullptr;
    g_captionInModule = false;
}

Task* Create(const WalkerDuelStage& stage, WalkerCaptionList captionList) {
    const TaskCallback exec = stage.arena == WalkerArena::Ring ? &ControlFerrinWalkerDome : &ControlFerrinWalkerYard;
    Task* task = CreateTask(0, exec, "ControlFerrinWalker");
    if (task == nullptr) return nullptr;
    auto* w = static_cast<WalkerDuelControlWork*>(CallocTagged(1, sizeof(WalkerDuelControlWork), kSource, 700));
    if (w == nullptr) {
        task->exec = &FreeTask;
        return task;
    }
    task->userWork = reinterpret_cast<TaskUserWork*>(w);
    if (stage.arena == WalkerArena::Ring) task->display = &EmptyFunction;
    const PlayerWork* opp = PlayerWorks[kOpponent];
    w->gaugeValue = opp != nullptr ? opp->health * 0.5f : 0.0f;
    CreateBossPowerGauge(task, &w->gaugeValue);
    w->state = kYardWait;
    const int32_t id = opp != nullptr ? opp->characterId : -1;
    const char* archive = WalkerCaptionArchive(id);
    if (archive != nullptr && captionList != nullptr) {
        VxTexlist* list = captionList(id);
        if (list != nullptr) {
            if (g_captionList != nullptr && g_captionList != list) ReleaseWalkerCaptionTexture(nullptr);
            g_captionList = list;
            g_captionInModule = InsideDataModule(list, sizeof *list);
            LoadTexlistFile(archive, list);
            task->destructor = &ReleaseWalkerCaptionTexture;
        } else {
            SayOnce("walker duel: no caption list; no caption is shown\n");
        }
    }
    return task;
}

}  // namespace walker_duel

// ---------------------------------------------------------------------------
// The entry points

const char* WalkerCaptionArchive(int32_t characterId) { return walker_duel::CaptionArchive(characterId); }
BossTitleDescriptor WalkerCaptionDescriptor(int32_t characterId) { return walker_duel::CaptionDescriptor(characterId); }
int32_t WalkerTauntVoice(int32_t characterId, int32_t variant) { return walker_duel::TauntVoice(characterId, variant); }
int32_t WalkerRandom(int32_t a, int32_t b) { return walker_duel::RandomBetween(a, b); }
bool IsLockOnThreat() { return walker_duel::LockOnThreat(); }
void KeepWalkerInArenaBox() { walker_duel::BoxClamp(); }
void KeepHeroAboveFloor() { walker_duel::FloorLift(); }
void KeepWalkerInRing() { walker_duel::RingClamp(); }
void ControlFerrinWalkerYard(Task* task) { walker_duel::YardStep(task); }
void ControlFerrinWalkerDome(Task* task) { walker_duel::DomeStep(task); }
WalkerDuelControlWork* WalkerDuelControlWorkOf(Task* task) { return walker_duel::WorkOf(task); }
const WalkerDuelStage* WalkerDuelStageOf(const Task* task) { return walker_duel::StageOf(task); }
void ReleaseWalkerCaptionTexture(Task*) { walker_duel::ReleaseCaption(); }
Task* CreateWalkerDuelControl(const WalkerDuelStage& stage, WalkerCaptionList captionList) {
    return walker_duel::Create(stage, captionList);
}
