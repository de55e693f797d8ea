// The sprinters' duel control: see sprinter_duel_control.h. The control is a
// second pad for player 1; it moves the opponent itself only to hold it in
// the arena and, on the course, to match speeds and bring it back after a
// fall.
#include "src/stagecommon/sprinter_duel_control.h"

#include <cmath>

#include "platform/crt.h"
#include "port/vx_angle.h"
#include "port/vx_math.h"
#include "port/vx_texlist.h"
#include "src/boss/common/boss_common.h"
#include "src/camera/camera.h"
#include "src/figure/brakkon/brakkon_versus.h"
#include "src/figure/character_effects.h"
#include "src/figure/vantu/vantu.h"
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
#include "src/player/player_miss.h"
#include "src/player/player_service.h"
#include "src/player/score.h"
#include "src/player/stage_clear.h"
#include "src/sound/adx.h"
#include "src/sound/sound.h"
#include "src/stagecommon/duel_pad.h"
#include "src/stagecommon/road_lights.h"

const SprinterDuelStage kSprinterDuelRing = {SprinterArena::Ring,
                                             "ControlKazrel_stg19",
                                             3.0f,
                                             kRingOut,
                                             kRingCircle,
                                             240,
                                             360,
                                             {0.0f, kRingFloor, 0.0f},
                                             1,
                                             {2236, 2212},
                                             2,
                                             0};
const SprinterDuelStage kSprinterDuelCourse = {SprinterArena::Course,
                                               "ControlKazrel",
                                               5.0f,
                                               kCourseOut,
                                               kCourseBeside,
                                               180,
                                               300,
                                               {0.0f, 0.0f, 0.0f},
                                               0,
                                               {2247, 2224},
                                               3,
                                               1};

// The control's own names, kept apart from the other duel control's in the
// folder's one unit.
namespace sprinter_duel {
namespace {

constexpr const char* kSprinterSource = "..\\..\\src\\stagecommon\\sprinter_duel_control";
constexpr int32_t kOpponent = 1;
constexpr int16_t kSequenceInPlay = 16;
constexpr int16_t kSequenceRestart = 7;
constexpr int16_t kIntroFrames = 360;
constexpr int16_t kIntroVoiceAt = 120;
constexpr int32_t kFaceWindow = 0x5000;
constexpr float kRetryMessageHeight = 300.0f;
constexpr uint8_t kSpecialWindow = 60;
constexpr int32_t kCourseSpecialVoice[2] = {2250, 2216};
constexpr int32_t kCourseFallVoice[2] = {2254, 2230};
constexpr int32_t kCourseComebackVoice = 2255;
constexpr int32_t kCourseReturnEffect = 8;

// The captions' letters, the first naming its texture, the rest "previous
// plus one".
BossTitleGlyph SprinterGlyph(uint32_t texture) { return DuelCaptionGlyph(texture, kSprinterCaptionGlyph); }
BossTitleGlyph g_heroCaption[kSprinterCaptionLetters[0]] = {SprinterGlyph(kSprinterCaptionFirstIndex[0]),
                                                            SprinterGlyph(1), SprinterGlyph(1), SprinterGlyph(1),
                                                            SprinterGlyph(1)};
BossTitleGlyph g_rivalCaption[kSprinterCaptionLetters[1]] = {SprinterGlyph(kSprinterCaptionFirstIndex[1]),
                                                             SprinterGlyph(1),
                                                             SprinterGlyph(1),
                                                             SprinterGlyph(1),
                                                             SprinterGlyph(1),
                                                             SprinterGlyph(1)};

using Fighters = DuelFighters;

// The caption list the task loaded (the task's first spare word).
VxTexlist*& CaptionListOf(Task* task) { return *reinterpret_cast<VxTexlist**>(&task->spare[0]); }
// 1 when the caption list lay in the data module when it was loaded.
uintptr_t& CaptionInModuleOf(Task* task) { return task->spare[1]; }

int32_t KindIndex(const PlayerWork* w) { return w != nullptr && w->kind == 1 ? 1 : 0; }
bool CaptionKind(int32_t kind) { return kind == 0 || kind == 1; }

float PairDistance(const Fighters& f) {
    const float dx = f.opp->pos.x - f.hero->pos.x, dy = f.opp->pos.y - f.hero->pos.y, dz = f.opp->pos.z - f.hero->pos.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}
bool Faces(const Fighters& f) { return DuelFacesWithin(f.opp, f.hero->pos, kFaceWindow); }
bool OutOfPlay(const PlayerWork* w) { return (w->status & kPlayerStatusMissed) != 0; }
bool Landed(const DuelControlWork* c, const Fighters& f) {
    return c->count >= 2 && (f.opp->flags & kPlayerFlagsGrounded) != 0;
}
// The opponent's height over the ground below the hero.
float AboveHeroGround(const Fighters& f) { return f.opp->pos.y - f.heroWork->probes[0].floorHeight; }
float Upward(const Fighters& f) { return f.oppWork->localSpeed.y; }
bool HitCounter(const Fighters& f) { return f.opp->spare != 0; }
bool NoMissHandled() { return CurrentDeathZoneTask != nullptr && CurrentDeathZoneTask->child == nullptr; }

void Enter(DuelControlWork* c, int32_t state) { c->state = static_cast<int8_t>(state); }
void EnterFresh(DuelControlWork* c, int32_t state) {
    c->state = static_cast<int8_t>(state);
    c->count = 0;
}
void JumpAttack(DuelControlWork* c) {
    c->count = 0;
    DuelPadJumpPress();
    Enter(c, 3);
}

void StopInterruptibleVoices() { ClearDuelVoiceStreams(); }

// ---- The intro, shared ----

void StartIntro(Task* task, DuelControlWork* c, const SprinterDuelStage& s, const Fighters& f) {
    DisablePlayerControl(0);
    DisablePlayerControl(1);
    PauseLocked = 1;
    Enter(c, 1);
    c->timer = kIntroFrames;
    VxTexlist* list = CaptionListOf(task);
    if (list != nullptr && CaptionKind(f.oppWork->kind)) {
        BossTitleDescriptor title = SprinterCaptionDescriptor(f.oppWork->kind);
        title.texlist = list;
        CreateBossTitle(nullptr, &title);
    }
    CameraBossInitRequest request{};
    request.timeStep = 1.0f;
    request.point = &c->introPoint;
    if (s.arena == SprinterArena::Ring) {
        c->introPoint = {f.opp->pos.x, kRingFloor + 7.0f, f.opp->pos.z};
        request.baseYaw = f.opp->ang.y + 0xF000;
        request.startDistance = 140.0f;
        request.endDistance = 10.0f;
        request.yawSweep = 0x4000;
    } else {
        c->introPoint = {f.opp->pos.x + 12.0f, 7.0f, f.opp->pos.z};
        const bool hero = f.oppWork->characterId == 0;
        request.baseYaw = hero ? 0xF000 : 0x4000;
        request.startDistance = 180.0f;
        request.endDistance = 17.0f;
        request.yawSweep = hero ? 0x4000 : 0x8000;
    }
    CameraStartBossInit(&request, 0);
}

void RunIntro(DuelControlWork* c, const SprinterDuelStage& s, const Fighters& f) {
    if (c->count == kIntroVoiceAt && c->count <= c->timer) {
        if (s.introStopsVoices != 0) StopInterruptibleVoices();
        PlayVoice(s.introVoiceClass, s.introVoice[KindIndex(f.oppWork)]);
    }
    if (s.arena == SprinterArena::Course) {
        const VxVector lift{0.0f, 8.0f, 0.0f};
        SetPlayerFollowTarget(f.oppWork, PlayerTasks[0], &lift, 3);
        SetPlayerFollowTarget(f.heroWork, PlayerTasks[kOpponent], &lift, 3);
        if (c->count > c->timer - 20) {
            if (CameraGetTopLayer(0) == 13) CameraReleaseTopLayer(0);
            const CameraVKRequest pair{0, &f.hero->pos, &c->pairPoint, 0.5f};
            CameraStartVK(&pair);
        }
    }
    if (c->count <= c->timer) return;
    if (c->messageFlag == 0) {
        c->messageFlag = 1;
        if (RetryCount != 0) {
            const VxVector at{s.reference.x, s.reference.y + kRetryMessageHeight, s.reference.z};
            int32_t index = RetryCount == 1 ? 0 : RetryCount == 2 ? 1 : 2;
            if (f.heroWork->characterId == s.retryNamedCharacter) index += 3;
            CreateMessenger(2, nullptr, &at, 0, index);
        }
    }
    EnablePlayerControl(0);
    PauseLocked = 0;
    c->count = 0;
    Enter(c, s.fightState);
    c->timer = static_cast<int16_t>(SprinterRandom(s.fightTimerLow, s.fightTimerHigh));
    if (s.arena == SprinterArena::Ring && CameraGetTopLayer(0) == 13) CameraReleaseTopLayer(0);
}

// ---- The ring ----

bool RingOpening(const Fighters& f) {
    const int32_t a = f.hero->action;
    if (a == 13) return Faces(f);
    if (a == 3 || a == 4 || a == 6) return Faces(f) && PairDistance(f) < 20.0f;
    if (a >= 61 && a <= 68) return Faces(f);
    return false;
}

bool RingHighEnough(const Fighters& f) { return Upward(f) == 0.0f && AboveHeroGround(f) > 30.0f; }

void RunRing(DuelControlWork* c, const Fighters& f) {
    switch (c->state) {
        case kRingChase:
        case kRingChaseAgain:
            if (DuelContactBitsClear(0)) DuelPadSteer(f.opp->pos, f.hero->pos, 1.0f);
            if (RingOpening(f)) {
                JumpAttack(c);
            } else if (c->count > 60) {
                if (crt::Rand01() < 0.2f) {
                    JumpAttack(c);
                } else {
                    c->count = 0;
                    DuelPadJumpPress();
                    Enter(c, kRingCircle);
                    c->timer = static_cast<int16_t>(SprinterRandom(120, 480));
                }
            }
            break;
        case kRingJump:
            if (Landed(c, f)) {
                Enter(c, kRingChaseAgain);
            } else {
                DuelPadJumpHold();
                if (RingHighEnough(f)) EnterFresh(c, kRingSecondJump);
            }
            break;
        case kRingSecondJump:
            if (Landed(c, f)) {
                Enter(c, kRingChaseAgain);
            } else if (RingHighEnough(f)) {
                c->count = 0;
                DuelPadJumpPress();
                Enter(c, kRingAttack);
            }
            break;
        case kRingCircle:
            if (RingOpening(f)) {
                JumpAttack(c);
            } else if (c->count > c->timer) {
                EnterFresh(c, kRingChase);
            } else {
                DuelPadSteer(f.opp->pos, SprinterCircleAim(f.hero->pos, StageFrameCounter), 1.0f);
            }
            break;
        case kRingAttack:
            if (Landed(c, f)) EnterFresh(c, kRingRecovery);
            break;
        case kRingRecovery:
            if (RingOpening(f)) JumpAttack(c);
            else if (c->count > 60) EnterFresh(c, kRingChase);
            break;
        default: break;  // the out state and states the table does not name
    }
}

// ---- The course ----

bool CounterTest(const Fighters& f) {
    return f.hero->action == 13 && (Faces(f) || f.oppWork->localSpeed.x < f.oppWork->physics.runSpeed);
}
bool HighActionTest(const Fighters& f) { return f.hero->action >= 61 && f.hero->action <= 68 && Faces(f); }
bool CloseTest(const Fighters& f) {
    const int32_t a = f.hero->action;
    const bool action =
        a == 0 || a == 1 || a == 3 || a == 4 || a == 66 || a == 67 || (a == 13 && f.oppWork->health <= 2.0f);
    return action && (Faces(f) || PairDistance(f) < 19.0f);
}

void MatchSpeed(const Fighters& f, float factor) {
    if (!(f.heroWork->localSpeed.x > f.heroWork->physics.runSpeed) ||
        !(f.oppWork->localSpeed.x > f.oppWork->physics.runSpeed))
        return;
    const VxVector& v = f.oppWork->localSpeed;
    SetPlayerSpeed(kOpponent, v.x * factor, v.y, v.z);
}

void CloseLeap(DuelControlWork* c) {
    c->count = 0;
    DuelPadJumpPress();
    Enter(c, kCourseLeap);
}

void RunCourse(DuelControlWork* c, const Fighters& f) {
    const float h = f.oppWork->health;
    const float ahead = f.opp->pos.x - f.hero->pos.x;
    switch (c->state) {
        case kCourseChase:
        case kCourseChaseAgain:
            if (ahead < -10.0f) {
                DuelPadSteer(f.opp->pos, f.hero->pos, 1.0f);
                MatchSpeed(f, 1.005f);
            } else {
                DuelPadStick(0, 1.0f);
                if (ahead > 60.0f) MatchSpeed(f, f.hero->action == 13 ? 1.006f : CourseBrakeFactor(h));
            }
            if (CounterTest(f) || HighActionTest(f)) JumpAttack(c);
            else if (h <= 3.0f && CloseTest(f)) CloseLeap(c);
            else if (c->count > 60) {
                c->count = 0;
                Enter(c, kCourseBeside);
                c->timer = static_cast<int16_t>(SprinterRandom(60, 180));
            }
            break;
        case kCourseJump:
            if (Landed(c, f)) {
                Enter(c, kCourseChaseAgain);
            } else {
                DuelPadJumpHold();
                if (Upward(f) == 0.0f && AboveHeroGround(f) > 30.0f) EnterFresh(c, kCourseSecondJump);
            }
            break;
        case kCourseSecondJump:
            if (Landed(c, f)) {
                Enter(c, kCourseChaseAgain);
            } else if (Upward(f) <= 0.3f && AboveHeroGround(f) > 30.0f) {
                c->count = 0;
                DuelPadJumpPress();
                Enter(c, kCourseAttack);
            }
            break;
        case kCourseBeside: {
            if (CounterTest(f) || HighActionTest(f)) {
                JumpAttack(c);
                break;
            }
            if (c->count > c->timer) {
                EnterFresh(c, kCourseChase);
                break;
            }
            const float gap = std::fmod((f.opp->pos.x - 150.0f) / 300.0f, 1.0f);
            if (f.opp->pos.y < -4.0f && gap >= 0.65f) {
                DuelPadStick(0, 1.0f);
                CloseLeap(c);
                break;
            }
            if (ahead > 340.0f - 20.0f * h && !OutOfPlay(f.heroWork) && NoMissHandled()) {
                c->count = 0;
                Enter(c, kCourseSpecial);
                SpecialReady[kOpponent][0] = 0;
                SpecialReady[kOpponent][1] = 1;
                SpecialReady[kOpponent][2] = 0;
                StopInterruptibleVoices();
                PlayVoice(3, kCourseSpecialVoice[KindIndex(f.oppWork)]);
                SpecialCooldown[kOpponent] = kSpecialWindow;
                break;
            }
            DuelPadStick(0, 1.0f);
            if (h <= 2.0f && CloseTest(f)) CloseLeap(c);
            MatchSpeed(f, ahead < 45.0f ? 1.007f : CourseBrakeFactor(h));
            break;
        }
        case kCourseLeap:
            DuelPadStick(0, 1.0f);
            if (Landed(c, f)) {
                EnterFresh(c, kCourseBeside);
                c->timer = static_cast<int16_t>(SprinterRandom(120, 300));
            } else {
                DuelPadJumpHold();
                if ((Upward(f) == 0.0f && AboveHeroGround(f) > 30.0f) || (f.opp->pos.y > 25.0f && CloseTest(f)) ||
                    Upward(f) < 0.0f)
                    EnterFresh(c, kCourseSecondJump);
            }
            break;
        case kCourseAttack:
            if (Landed(c, f)) EnterFresh(c, kCourseChase);
            break;
        case kCourseAfterSpecial:
            if (c->count > c->timer || HitCounter(f)) EnterFresh(c, kCourseChase);
            break;
        case kCourseSpecial:
            if (DuelContactBitsClear(0)) DuelPadSteer(f.opp->pos, f.hero->pos, 0.2f);
            if (HitCounter(f)) {
                EnterFresh(c, kCourseChase);
            } else if ((SpecialCooldown[kOpponent] == 0 || c->count >= 120) && !OutOfPlay(f.heroWork) &&
                       NoMissHandled()) {
                c->count = 0;
                Enter(c, kCourseAfterSpecial);
                DuelPadActionPress();
                c->timer = 180;
            }
            break;
        case kCourseFallen: {
            const float x = f.hero->pos.x + kCourseComebackAhead;
            if (c->count == 60 && f.oppWork->kind == 0) {
                StopInterruptibleVoices();
                PlayVoice(3, kCourseComebackVoice);
            }
            if (c->count < 300 && c->count != 60) SetPlayerPosition(kOpponent, x, -800.0f, f.hero->pos.z);
            if (c->count == 300) {
                const VxVector at{x, 15.0f, 0.0f};
                StartCharacterFlash(&at);
                PlaySoundEffect(kCourseReturnEffect, 0, 0, 0);
            }
            if (c->count == 330) {
                SetPlayerPosition(kOpponent, x, 20.0f, 0.0f);
                EnterFresh(c, kCourseChase);
            }
            break;
        }
        default: break;  // held, out and states the table does not name
    }
}

// Before the course's state machine: the run-in hold and the fall watch.
void CourseBeforeStates(DuelControlWork* c, const Fighters& f) {
    if (SequenceState == kSequenceRestart || c->state == kCourseWait || c->state == kCourseIntro) {
        for (int32_t p = 0; p < 2; ++p) AnalogInput[p] = {0, 1.0f};
        SetPlayerSpeed(0, 6.0f, 0.0f, 0.0f);
        SetPlayerSpeed(kOpponent, 6.0f, 0.0f, 0.0f);
        if (c->state != kCourseWait && c->state != kCourseIntro) Enter(c, kCourseHeld);
    }
    if (SequenceState != kSequenceRestart && c->state == kCourseHeld) Enter(c, kCourseChase);
    if ((f.opp->pos.y < kCourseFallHeight || f.opp->pos.x < f.hero->pos.x - kCourseLagBehind) &&
        c->state != kCourseFallen && c->state != kCourseOut) {
        const VxVector at = f.opp->pos;
        StartCharacterFlash(&at);
        EnterFresh(c, kCourseFallen);
        f.oppWork->localSpeed = {0.0f, 0.0f, 0.0f};
        StopInterruptibleVoices();
        PlayVoice(3, kCourseFallVoice[KindIndex(f.oppWork)]);
    }
}

// ---- The step ----

void RunControl(Task* task, const SprinterDuelStage& s) {
    DuelControlWork* c = DuelControlWorkOf(task);
    if (c == nullptr) return;
    // 1. Held play, frozen objects or an ended stage: nothing at all.
    if (PlayHoldFlag != 0 || (ObjectFreezeFlag & 2) != 0 || StageEnded != 0) return;
    Fighters f{};
    const bool both = TakeDuelFighters(&f);
    const bool ring = s.arena == SprinterArena::Ring;
    if (both) {
        // 2. A fighter out of play: the out state.
        if (OutOfPlay(f.heroWork) || OutOfPlay(f.oppWork)) {
            Enter(c, s.outState);
            if (!ring) SpecialReady[kOpponent][1] = SpecialReady[kOpponent][2] = 0;
        }
        if (!ring) CourseBeforeStates(c, f);
        if (c->state == 0) {
            if (SequenceState == kSequenceInPlay) StartIntro(task, c, s, f);
        } else if (c->state == 1) {
            RunIntro(c, s, f);
        } else if (ring) {
            RunRing(c, f);
        } else {
            RunCourse(c, f);
        }
        // The arena.
        if (ring) KeepOpponentInRing();
        else {
            KeepOpponentOnCourse();
            UpdatePairCameraPoint(c);
        }
    }
    // Reset or count.
    PlayerWork* opp = PlayerWorks[kOpponent];
    const bool reset = ring ? (StageFrameCounter == 0 ||
                               (SequenceState == kSequenceRestart && c->state != kRingWait && c->state != kRingIntro))
                            : (SequenceState == kSequenceRestart || StageFrameCounter == 0);
    if (reset) {
        if (opp != nullptr) opp->health = s.fullHealth;
        if (task->child != nullptr) FreeTask(task->child);
        c->state = 0;
        c->messageFlag = 0;
        c->count = 0;
    } else {
        ++c->count;
    }
    // The gauge while the opponent has health; at its end player 0 looks at it.
    if (opp != nullptr) {
        if (opp->health > 0.0f) {
            if (task->child == nullptr) CreateBossPowerGauge(task, &opp->health);
        } else if (PlayerWorks[0] != nullptr) {
            SetPlayerFollowTarget(PlayerWorks[0], PlayerTasks[kOpponent], nullptr, 3);
        }
    }
}

}  // namespace
}  // namespace sprinter_duel

// ---------------------------------------------------------------------------

DuelControlWork* DuelControlWorkOf(Task* task) {
    return task != nullptr ? reinterpret_cast<DuelControlWork*>(task->userWork) : nullptr;
}

const SprinterDuelStage* SprinterDuelStageOf(const Task* task) {
    if (task == nullptr) return nullptr;
    if (task->exec == &ControlKazrelStg19) return &kSprinterDuelRing;
    if (task->exec == &ControlKazrel) return &kSprinterDuelCourse;
    return nullptr;
}

const char* SprinterCaptionArchive(int32_t kind) {
    return kind == 0 ? "TITLETEX_VANTU" : kind == 1 ? "TITLETEX_KAZREL" : nullptr;
}

BossTitleDescriptor SprinterCaptionDescriptor(int32_t kind) {
    BossTitleDescriptor d{};
    const int32_t k = kind == 1 ? 1 : 0;
    d.glyphs = k == 0 ? sprinter_duel::g_heroCaption : sprinter_duel::g_rivalCaption;
    d.count = static_cast<int16_t>(kSprinterCaptionLetters[k]);
    d.flags = 1 | 2;  // ends after its frames, keeps its scale
    d.frames = kSprinterCaptionFrames;
    d.x = 320.0f;
    d.y = 240.0f;
    d.scale = 2.0f;
    d.colour = 0x00FFFFFFu;
    return d;
}

void ReleaseDuelCaptionTexture(Task* task) {
    if (task == nullptr) return;
    VxTexlist*& list = sprinter_duel::CaptionListOf(task);
    // At shutdown the data module can be gone before the tasks are freed: a
    // list of it went with it. A list the program owns is always released.
    uintptr_t& inModule = sprinter_duel::CaptionInModuleOf(task);
    if (list != nullptr && (inModule == 0 || InsideDataModule(list, sizeof *list))) vxReleaseTexlist(list);
    list = nullptr;
    inModule = 0;
}

void ControlKazrelStg19(Task* task) { sprinter_duel::RunControl(task, kSprinterDuelRing); }
void ControlKazrel(Task* task) { sprinter_duel::RunControl(task, kSprinterDuelCourse); }

Task* CreateSprinterDuelControl(const SprinterDuelStage& stage, SprinterCaptionList captionList) {
    const bool ring = stage.arena == SprinterArena::Ring;
    Task* task = CreateTask(0, ring ? &ControlKazrelStg19 : &ControlKazrel, stage.taskName);
    if (task == nullptr) return nullptr;
    auto* c =
        static_cast<DuelControlWork*>(CallocTagged(1, sizeof(DuelControlWork), sprinter_duel::kSprinterSource, 1));
    if (c == nullptr) {
        task->exec = &FreeTask;
        return task;
    }
    task->userWork = reinterpret_cast<TaskUserWork*>(c);
    PlayerWork* opp = PlayerWorks[sprinter_duel::kOpponent];
    if (opp != nullptr) {
        opp->health = stage.fullHealth;
        CreateBossPowerGauge(task, &opp->health);
    }
    c->state = 0;
    const int32_t kind = opp != nullptr ? opp->kind : -1;
    if (sprinter_duel::CaptionKind(kind)) {
        VxTexlist* list = captionList != nullptr ? captionList(kind) : nullptr;
        if (list != nullptr) {
            LoadTexlistFile(SprinterCaptionArchive(kind), list);
            sprinter_duel::CaptionListOf(task) = list;
            sprinter_duel::CaptionInModuleOf(task) = InsideDataModule(list, sizeof *list) ? 1 : 0;
        } else {
            SayOnce("duel: no caption list for the opponent; no caption is shown\n");
        }
        task->destructor = &ReleaseDuelCaptionTexture;
    }
    return task;
}

// ---------------------------------------------------------------------------

void KeepOpponentInRing() {
    const ObjectWork* o = PlayerObjectWorks[sprinter_duel::kOpponent];
    if (o == nullptr) return;
    const VxVector& ref = kSprinterDuelRing.reference;
    const float y = std::fmax(o->pos.y, kRingFloor);
    const float dx = o->pos.x - ref.x, dy = y - ref.y, dz = o->pos.z - ref.z;
    if (std::sqrt(dx * dx + dy * dy + dz * dz) >= kRingRadius) {
        const float flat = std::sqrt(dx * dx + dz * dz);
        // Straight above the reference point there is no offset to scale
        // along: x and z stay.
        if (flat > 0.0f) {
            SetPlayerPosition(sprinter_duel::kOpponent, ref.x + dx * kRingPutBack / flat, y,
                              ref.z + dz * kRingPutBack / flat);
        } else {
            SetPlayerPosition(sprinter_duel::kOpponent, o->pos.x, y, o->pos.z);
        }
    } else if (o->pos.y < kRingFloor) {
        SetPlayerPosition(sprinter_duel::kOpponent, o->pos.x, kRingFloor, o->pos.z);
    }
}

void KeepOpponentOnCourse() {
    const ObjectWork* o = PlayerObjectWorks[sprinter_duel::kOpponent];
    if (o == nullptr || !(std::fabs(o->pos.z) >= kCourseHalfWidth)) return;
    SetPlayerPosition(sprinter_duel::kOpponent, o->pos.x, o->pos.y,
                      o->pos.z > 0.0f ? kCourseHalfWidth : -kCourseHalfWidth);
}

void UpdatePairCameraPoint(DuelControlWork* c) {
    const ObjectWork* hero = PlayerObjectWorks[0];
    const ObjectWork* opp = PlayerObjectWorks[sprinter_duel::kOpponent];
    if (c == nullptr || hero == nullptr || opp == nullptr) return;
    const float dx = opp->pos.x - hero->pos.x, dy = opp->pos.y - hero->pos.y, dz = opp->pos.z - hero->pos.z;
    if (std::sqrt(dx * dx + dy * dy + dz * dz) > 80.0f) {
        c->pairPoint.x = ApproachValue(c->pairPoint.x, hero->pos.x + 80.0f, 8.0f);
        c->pairPoint.y = ApproachValue(c->pairPoint.y, 0.0f, 3.0f);
        c->pairPoint.z = ApproachValue(c->pairPoint.z, 0.0f, 2.0f);
    } else {
        c->pairPoint = opp->pos;
    }
}

VxVector SprinterCircleAim(const VxVector& hero, uint32_t frame) {
    const int32_t a = static_cast<int32_t>(frame * 256u);
    return {hero.x + kCircleDistance * vxSin(a), hero.y, hero.z + kCircleDistance * vxCos(a)};
}

int32_t SprinterRandom(int32_t a, int32_t b) {
    const float r = crt::Rand01();
    return crt::FloatToInt(r * static_cast<float>(b - a) + static_cast<float>(a));
}

float CourseBrakeFactor(float health) {
    if (health < 2.0f) return 0.999f;
    if (health < 3.0f) return 0.985f;
    if (health < 4.0f) return 0.972f;
    return 0.96f;
}

Task* LoadSprinterDuelOpponent(const SprinterDuelStage& stage, SprinterCaptionList captionList) {
    Task* opponent = nullptr;
    if (PlayerCharacter[0] == 0) opponent = LoadKazrel(1);
    else if (PlayerCharacter[0] == 1) opponent = LoadVantu(1);
    if (opponent == nullptr || PlayerTasks[1] == nullptr || PlayerObjectWorks[1] == nullptr) return nullptr;
    PlacePlayerAtStart(1);
    PlayerObjectWorks[1]->kind = kSprinterDuelRivalKind;
    PlayerControlEnabled[1] = 0;
    return CreateSprinterDuelControl(stage, captionList);
}
