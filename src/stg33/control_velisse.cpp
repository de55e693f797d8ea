// The duel control: see control_velisse.h. One level-0 task plays the rival
// through player 1's control input and runs the arena around both fighters.
#include "src/stg33/control_velisse.h"

#include <cmath>
#include <string>

#include "platform/crt.h"
#include "port/vx_angle.h"
#include "port/vx_math.h"
#include "port/vx_motion.h"
#include "port/vx_object.h"
#include "port/vx_texlist.h"
#include "src/sound/adx.h"
#include "src/boss/common/boss_common.h"
#include "src/camera/camera.h"
#include "src/figure/brakkon/brakkon.h"
#include "src/figure/brakkon/brakkon_versus.h"
#include "src/figure/walker/walker_sprite.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/memory.h"
#include "src/object/o_msger.h"
#include "src/player/player.h"
#include "src/player/player_actions.h"
#include "src/player/player_input.h"
#include "src/player/player_service.h"
#include "src/player/score.h"
#include "src/kernel/sequence.h"
#include "src/sound/sound.h"
#include "src/kernel/stage_data.h"
#include "src/kernel/stage_session.h"
#include "src/stagecommon/duel_pad.h"
#include "src/stagecommon/stage_land.h"
#include "src/kernel/texture.h"
#include "src/kernel/world_freeze.h"
#include "src/kernel/say_once.h"

Task* UpdraftSpriteManager = nullptr;

namespace {

constexpr const char* kSource = "..\\..\\src\\stg33\\control_velisse";
constexpr int16_t kSequenceInPlay = 16;
constexpr int16_t kSequenceRestart = 7;
constexpr int32_t kRival = 1;
constexpr uint8_t kSpecialWindow = 120;
constexpr int32_t kLongestTitleList = 64;

// What the task takes from the stage data when it is made.
VxTexlist* g_titleList = nullptr;
VxObject* g_machineTree = nullptr;
const VxMotion* g_machineMotion = nullptr;
VxTexlist* g_spriteList = nullptr;

float Random() { return static_cast<float>(crt::rand()) / 32768.0f; }

// ---- Title captions ----

BossTitleGlyph MakeGlyph(uint32_t texture) { return DuelCaptionGlyph(texture, kDuelTitleGlyphSize); }
// One letter after another: the first names its texture, the rest say
// "previous plus one".
BossTitleGlyph g_diggerGlyphs[kDuelDiggerTitleLetters] = {MakeGlyph(kDuelDiggerTitleFirstIndex),
                                                          MakeGlyph(1),
                                                          MakeGlyph(1),
                                                          MakeGlyph(1),
                                                          MakeGlyph(1),
                                                          MakeGlyph(1),
                                                          MakeGlyph(1),
                                                          MakeGlyph(1)};
BossTitleGlyph g_batGlyphs[kDuelBatTitleLetters] = {MakeGlyph(kDuelBatTitleFirstIndex), MakeGlyph(1), MakeGlyph(1),
                                                    MakeGlyph(1), MakeGlyph(1)};

// ---- Stage data ----

// A texture list of the data module of `least` to the longest title's names,
// its entries in the module too; a missing or bad one is said once with
// `without`.
VxTexlist* TakeDuelTexlist(DuelData which, uint32_t least, const char* without) {
    return TakeStageTexlist("duel", DuelDataName(which), without, least, kLongestTitleList);
}

// Nodes of a tree whose nodes all lie in the data module (0 when one does not,
// or past `limit`).
uint32_t TreeNodeCount(const VxObject* root, uint32_t limit) {
    constexpr int kStack = 64;
    const VxObject* stack[kStack];
    int depth = 0;
    stack[depth++] = root;
    uint32_t nodes = 0;
    while (depth > 0) {
        const VxObject* n = stack[--depth];
        if (++nodes > limit || !InsideDataModule(n, sizeof *n)) return 0;
        for (const VxObject* next : {n->sibling, n->child}) {
            if (next == nullptr) continue;
            if (depth >= kStack) return 0;
            stack[depth++] = next;
        }
    }
    return nodes;
}

void TakeMachine() {
    g_machineTree = FindStageModelNode(DuelDataName(DuelData::MachineTree));
    g_machineMotion = static_cast<const VxMotion*>(FindStageData(DuelDataName(DuelData::MachineMotion)));
    if (g_machineMotion != nullptr) {
        constexpr uint32_t kMaxNodes = 256;
        constexpr uint32_t kMaxFrames = 1u << 16;
        const uint32_t nodes = g_machineTree != nullptr ? TreeNodeCount(g_machineTree, kMaxNodes) : 0;
        if (nodes == 0 || !InsideDataModule(g_machineMotion, sizeof *g_machineMotion) ||
            g_machineMotion->frameCount == 0 || g_machineMotion->frameCount > kMaxFrames ||
            !MotionKeysInsideDataModule(g_machineMotion, nodes)) {
            SayOnce("duel: the floor machine's motion does not fit its model; it stands still\n");
            g_machineMotion = nullptr;
        }
    }
    if (g_machineTree == nullptr) SayOnce("duel: no floor machine model; none is drawn\n");
}

// ---- Fighters and input ----

ObjectWork* Rival() { return PlayerObjectWorks[kRival]; }

float Distance(const VxVector& a, const VxVector& b) {
    const float dx = b.x - a.x, dy = b.y - a.y, dz = b.z - a.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}
float PairDistance(const DuelPair& p) { return Distance(p.rival->pos, p.player->pos); }

bool OnGround(const ObjectWork* o) { return (o->flags & 3) != 0; }
bool Immune(ObjectWork* rival) { return PlayerImmunityTimer(rival) > 0; }
int32_t CurrentMotion(const PlayerWork* w) { return w->motion.current; }

void SteerAt(const ObjectWork* rival, const VxVector& at, float strength) { DuelPadSteer(rival->pos, at, strength); }

void GoTo(DuelControl* c, int32_t state) {
    c->state = static_cast<int8_t>(state);
    c->stateFrames = 0;
}
void GoToWithLimit(DuelControl* c, int32_t state, float limit) {
    GoTo(c, state);
    c->stateLimit = static_cast<int16_t>(crt::FloatToInt(limit));
}

// Turning towards the player: the rival's y angle approaches the steering
// angle by 384 at most, slowly.
void TurnTowardsPlayer(const DuelPair& p) {
    const int32_t want = DuelSteerAngle(p.rival->pos, p.player->pos);
    DuelPadStick(ApproachAngle(want, 384, p.rival->ang.y), 0.2f);
}

// The steering of states 2, 3 and 21.
void CommonSteer(const DuelControl* c, const DuelPair& p) {
    if (c->updraft != 0) {
        const VxVector& r = p.rival->pos;
        const int32_t yaw = static_cast<int16_t>(p.rival->ang.y);
        if (std::fabs(r.x) > std::fabs(r.z)) {
            DuelPadStick(std::abs(yaw) < 0x4000 ? 0x4000 : -0x4000, 1.0f);
        } else {
            const int32_t off = static_cast<int16_t>(0x4000 - p.rival->ang.y);
            DuelPadStick(std::abs(off) < 0x4000 ? 0 : -0x8000, 1.0f);
        }
        return;
    }
    if (DuelIsFacing(p.player, p.rival)) SteerAt(p.rival, p.player->pos, 1.0f);
    else TurnTowardsPlayer(p);
}

const VxVector kArenaOrigin{0.0f, 0.0f, 0.0f};

// States 2 and 21.
void RunApproach(DuelControl* c, const DuelPair& p) {
    const float health = p.rivalWork->health;
    if (CurrentMotion(p.rivalWork) == 23) {
        GoTo(c, kDuelMotion23);
    } else if (DuelCanEngage(p) && DuelIsPlayerAttacking(p)) {
        if (PairDistance(p) <= 20.0f) {
            GoTo(c, kDuelJump);
            DuelPadJumpPress();
        } else {
            GoTo(c, kDuelCombo);
            DuelPadActionPress();
        }
    } else {
        CommonSteer(c, p);
        if (p.rival->action == 69) {
            GoToWithLimit(c, kDuelOnWall, 60.0f);
        } else if (DuelIsClose(p)) {
            GoTo(c, kDuelCombo);
            DuelPadActionPress();
        } else if (c->stateFrames > 300) {
            int32_t k = crt::FloatToInt(2.999f * Random());
            if (c->updraft == 0) {
                if (health <= 2.0f) k += 3;
                else if (health < 4.0f) k += 2;
            }
            if (c->updraft == 0 && k <= 2) {
                GoToWithLimit(c, kDuelCircle, 120.0f + 360.0f * Random());
            } else {
                GoTo(c, kDuelJump);
                DuelPadJumpPress();
            }
        }
    }
}

void ArmSpecialLevel2(DuelControl* c, const PlayerWork* rival) {
    GoTo(c, kDuelSpecial2);
    SpecialReady[kRival][0] = 0;
    SpecialReady[kRival][1] = 1;
    SpecialReady[kRival][2] = 0;
    ClearDuelVoiceStreams();
    PlayVoice(3, DuelVoicesOf(rival->characterId).taunt2);
    SpecialCooldown[kRival] = kSpecialWindow;
}

bool AnyMissed() {
    for (int i = 0; i < 2; ++i)
        if (PlayerWorks[i] != nullptr && (PlayerWorks[i]->status & kPlayerStatusMissed) != 0) return true;
    return false;
}

void RunHurt(DuelControl* c, const DuelPair& p) {
    if (p.rivalWork->health >= 3.0f) c->state = kDuelApproach;
    CommonSteer(c, p);
    if (p.rival->action == 69) {
        GoToWithLimit(c, kDuelOnWall, 60.0f);
    } else if (!DuelIsFar(p) && DuelCanEngage(p) && DuelIsPlayerAttacking(p)) {
        GoTo(c, kDuelJump);
        DuelPadJumpPress();
    } else if (c->stateFrames > 120) {
        if (!AnyMissed() && DuelNotAtSameWall(p)) {
            ArmSpecialLevel2(c, p.rivalWork);
        } else if (p.player->action == 69 || (p.player->pos.y >= p.rival->pos.y + 10.0f && OnGround(p.rival))) {
            ArmRivalSpecialLevel1(c, p.rivalWork);
        } else if (!DuelIsFar(p)) {
            GoTo(c, kDuelJump);
            DuelPadJumpPress();
        }
    }
}

// Player 0's floor height, which the jump states measure the rival against.
float PlayerFloorHeight(const DuelPair& p) { return p.playerWork->probes[0].floorHeight; }

bool AtApex(const DuelPair& p) {
    return p.rivalWork->localSpeed.y == 0.0f && p.rival->pos.y > PlayerFloorHeight(p) + 30.0f;
}

void RunSpecial1Checks(DuelControl* c, const DuelPair& p) {
    if (Immune(p.rival)) {
        GoTo(c, kDuelApproach);
    } else if (DuelCanEngage(p) && DuelIsPlayerAttacking(p)) {
        if (PairDistance(p) <= 20.0f) DuelPadActionPress();
    } else if (SpecialCooldown[kRival] == 0 || c->stateFrames > 120) {
        DuelPadActionPress();
        if (c->updraft != 0) GoToWithLimit(c, kDuelReady, 120.0f);
        else GoToWithLimit(c, kDuelCircle, 120.0f + 360.0f * Random());
    }
}

void RunState(DuelControl* c, const DuelPair& p) {
    PlayerWork* rw = p.rivalWork;
    switch (c->state) {
        case kDuelWait:
            if (SequenceState != kSequenceInPlay) break;
            DisablePlayerControl(0);
            DisablePlayerControl(1);
            PauseLocked = 1;
            c->stateLimit = 480;
            if (g_titleList != nullptr) {
                BossTitleDescriptor title = DuelTitleDescriptor(rw->characterId == 4);
                title.texlist = g_titleList;
                CreateBossTitle(nullptr, &title);
            }
            c->cameraPoint = p.rival->pos;
            c->cameraPoint.y = -332.5f;
            {
                const CameraBossInitRequest request{1.0f,  p.rival->ang.y - 0x8000, &c->cameraPoint, 160.0f, 10.0f,
                                                    0x6000};
                CameraStartBossInit(&request, 0);
            }
            GoTo(c, kDuelIntro);
            break;
        case kDuelIntro:
            if (c->stateFrames == 120) {
                ClearDuelVoiceStreams();
                PlayVoice(3, DuelVoicesOf(rw->characterId).intro);
            }
            if (c->stateFrames > c->stateLimit) {
                if (c->introShown == 0 && RetryCount != 0) {
                    c->introShown = 1;
                    const VxVector at{kArenaOrigin.x, kArenaOrigin.y + 300.0f, kArenaOrigin.z};
                    int32_t message = RetryCount == 1 ? 0 : RetryCount == 2 ? 1 : 2;
                    if (p.playerWork->characterId == 5) message += 3;
                    CreateMessenger(2, nullptr, &at, 0, message);
                }
                EnablePlayerControl(0);
                PauseLocked = 0;
                CameraReleaseTopLayer(0);
                const CameraBossPointRequest request{&c->cameraPoint, 70.0f, 50.0f, 10, 1, 0, 0.5f, 0.0f, 0};
                CameraStartBossPoint(0, &request);
                GoToWithLimit(c, kDuelReady, 60.0f);
                SayOnce("duel: the intro is over; the rival fights\n");
            }
            break;
        case kDuelApproach:
            if (rw->health < 3.0f) c->state = kDuelHurt;
            RunApproach(c, p);
            break;
        case kDuelApproachAgain: RunApproach(c, p); break;
        case kDuelHurt: RunHurt(c, p); break;
        case kDuelJump:
            DuelPadJumpHold();
            if (c->stateFrames > 1 && OnGround(p.rival)) GoTo(c, kDuelApproach);
            else if (AtApex(p)) GoTo(c, kDuelFirstApex);
            break;
        case kDuelCircle:
            if (c->updraft != 0) {
                GoTo(c, kDuelApproach);
            } else if (p.player->action == 69) {
                GoTo(c, kDuelPlayerClimbing);
            } else if (DuelIsClose(p)) {
                GoTo(c, kDuelCombo);
            } else if (DuelCanEngage(p) && DuelIsPlayerAttacking(p)) {
                if (PairDistance(p) <= 20.0f) {
                    GoTo(c, kDuelJump);
                    DuelPadJumpPress();
                } else {
                    GoTo(c, kDuelPress);
                    DuelPadActionPress();
                }
            } else if (c->stateFrames > c->stateLimit) {
                GoTo(c, kDuelApproach);
            } else {
                const int32_t a = static_cast<int32_t>(StageFrameCounter * 256u);
                const VxVector at{p.player->pos.x + 80.0f * vxSin(a), p.player->pos.y,
                                  p.player->pos.z + 80.0f * vxCos(a)};
                SteerAt(p.rival, at, 1.0f);
            }
            break;
        case kDuelCombo: {
            if (OnGround(p.player)) {
                SteerAt(p.rival, p.player->pos, 0.2f);
            } else if (p.player->action == 10) {
                GoTo(c, kDuelApproach);
                break;
            }
            const int32_t m = c->stateFrames % 128;
            if (m == 15 || m == 40 || m == 78) {
                DuelPadActionPress();
                if (!OnGround(p.player) && DuelIsRightBelow(p)) {
                    if (rw->characterId == 4 || rw->characterId == 5)
                        reinterpret_cast<BrakkonWork*>(rw)->spinWindow = 30;
                } else if (DuelIsFacing(p.player, p.rival) && m == 78) {
                    GoTo(c, kDuelApproach);
                }
            } else if (c->stateFrames > 360 || !OnGround(p.player)) {
                GoToWithLimit(c, kDuelCircle, 120.0f + 360.0f * Random());
            }
            break;
        }
        case kDuelPress:
            if (OnGround(p.player)) {
                SteerAt(p.rival, p.player->pos, 0.2f);
            } else if (p.player->action == 10) {
                GoTo(c, kDuelApproach);
                break;
            }
            if (c->stateFrames % 8 == 0) {
                DuelPadActionPress();
                if (DuelIsFacing(p.player, p.rival) && c->stateFrames % 128 == 0) GoTo(c, kDuelApproach);
            } else if (c->stateFrames > 120) {
                GoToWithLimit(c, kDuelCircle, 60.0f + 120.0f * Random());
            }
            break;
        case kDuelReady:
            if (c->stateFrames > c->stateLimit || Immune(p.rival)) GoTo(c, kDuelApproach);
            else if (DuelCanEngage(p) && DuelIsPlayerAttacking(p)) GoTo(c, kDuelPress);
            break;
        case kDuelPlayerClimbing:
            if (c->updraft != 0) {
                if (OnGround(p.rival)) ArmRivalSpecialLevel1(c, rw);
                else GoTo(c, kDuelApproach);
            } else {
                SteerAt(p.rival, kArenaOrigin, 1.0f);
                if (Immune(p.rival)) {
                    GoTo(c, kDuelApproach);
                } else if (DuelIsClose(p) && DuelCanEngage(p) && DuelIsPlayerAttacking(p)) {
                    GoTo(c, kDuelPress);
                    DuelPadActionPress();
                } else if (VecHorizontalDistance(p.rival->pos, kArenaOrigin) <= 10.0f) {
                    ArmRivalSpecialLevel1(c, rw);
                } else if (c->stateFrames > 600) {
                    GoToWithLimit(c, kDuelCircle, 120.0f + 360.0f * Random());
                }
            }
            RunSpecial1Checks(c, p);
            break;
        case kDuelSpecial1: RunSpecial1Checks(c, p); break;
        case kDuelSpecial2:
            if (Immune(p.rival) && SpecialReady[kRival][1] == 0) {
                GoTo(c, kDuelApproach);
            } else if (SpecialCooldown[kRival] > 0) {
                if (DuelCanEngage(p) && DuelIsPlayerAttacking(p) && PairDistance(p) <= 20.0f) DuelPadActionPress();
            } else {
                DuelPadActionPress();
                if (c->updraft != 0) GoToWithLimit(c, kDuelReady, 120.0f);
                else GoToWithLimit(c, kDuelCircle, 120.0f + 180.0f * Random());
            }
            break;
        case kDuelFirstApex:
            if (c->stateFrames > 1 && OnGround(p.rival)) {
                c->state = kDuelApproachAgain;
            } else if (AtApex(p)) {
                GoToWithLimit(c, kDuelGlide, 180.0f + 240.0f * Random());
                DuelPadJumpPress();
            }
            break;
        case kDuelGlide:
            if (p.rival->action == 69) {
                GoToWithLimit(c, kDuelOnWall, 180.0f + 60.0f * Random());
            } else if (p.player->action == 69) {
                GoTo(c, kDuelPlayerClimbing);
            } else if (OnGround(p.rival) || c->stateFrames > c->stateLimit) {
                GoTo(c, kDuelApproach);
            } else {
                SteerRivalToCorner(p.player, p.rival);
                DuelPadJumpHoldOnly();
            }
            break;
        case kDuelOnWall:
            if (p.player->action == 69) {
                GoTo(c, kDuelPlayerClimbing);
                DuelPadJumpPress();
            } else if (p.rival->action != 69) {
                GoTo(c, kDuelApproach);
            } else if (!OnGround(p.player) && DuelIsRightBelow(p)) {
                GoTo(c, kDuelLeap);
                DuelPadJumpPress();
            } else {
                if (p.rival->pos.y > 160.0f) DuelPadStick(0, 1.0f);
                else if (p.rival->pos.y < 140.0f) DuelPadStick(-0x8000, 1.0f);
                if (c->stateFrames >= c->stateLimit) {
                    GoTo(c, kDuelLeap);
                    DuelPadJumpPress();
                }
            }
            break;
        case kDuelLeap:
            if (p.rival->action == 69) {
                GoToWithLimit(c, kDuelOnWall, 180.0f + 60.0f * Random());
            } else if (p.player->action == 69) {
                GoTo(c, kDuelPlayerClimbing);
            } else if (OnGround(p.rival) || c->stateFrames > c->stateLimit) {
                GoTo(c, kDuelApproach);
            } else {
                SteerAt(p.rival, p.player->pos, 1.0f);
                if (DuelIsAbovePlayer(p)) {
                    GoTo(c, kDuelDive);
                    DuelPadActionPress();
                } else if (c->stateFrames <= 4) {
                    DuelPadJumpRelease();
                } else if (c->stateFrames == 5) {
                    DuelPadJumpPress();
                } else {
                    DuelPadJumpHoldOnly();
                }
            }
            break;
        case kDuelDive:
            if (OnGround(p.rival)) {
                GoTo(c, kDuelRecover);
            } else {
                SteerAt(p.rival, p.player->pos, 1.0f);
                DuelPadActionHoldOnly();
            }
            break;
        case kDuelRecover:
            if (p.rival->action >= 61 && p.rival->action <= 64) break;
            GoTo(c, OnGround(p.rival) ? kDuelApproach : kDuelFirstApex);
            break;
        case kDuelMotion23: {
            if (CurrentMotion(rw) != 23) {
                GoTo(c, kDuelApproach);
                break;
            }
            const VxVector& r = p.rival->pos;
            const VxVector& q = p.player->pos;
            if (r.y < -192.0f) {
                SteerAt(p.rival, kArenaOrigin, 1.0f);
            } else if (std::fabs(r.x) > std::fabs(r.z)) {
                const bool back = r.x > 0.0f ? r.x < q.x : r.x <= q.x;
                DuelPadStick(back ? -0x8000 : 0, 1.0f);
            } else if (r.z > 0.0f) {
                DuelPadStick(r.z > q.z ? -0x4000 : 0x4000, 1.0f);
            } else {
                DuelPadStick(r.z > q.z ? 0x4000 : -0x4000, 1.0f);
            }
            break;
        }
        default: break;  // 22 and states the table does not name
    }
}

void ClampToArena(int32_t player) {
    const ObjectWork* o = PlayerObjectWorks[player];
    if (o == nullptr) return;
    VxVector at = o->pos;
    at.x = std::fmin(std::fmax(at.x, -kDuelArenaHalf), kDuelArenaHalf);
    at.z = std::fmin(std::fmax(at.z, -kDuelArenaHalf), kDuelArenaHalf);
    at.y = std::fmin(std::fmax(at.y, kDuelArenaFloor), kDuelArenaTop);
    if (at.x != o->pos.x || at.y != o->pos.y || at.z != o->pos.z) SetPlayerPosition(player, at.x, at.y, at.z);
}

void ForgetUpdraftManager(Task* task) {
    if (UpdraftSpriteManager == task) UpdraftSpriteManager = nullptr;
}

const VxVector kCorners[4] = {
    {145.0f, 0.0f, -145.0f}, {-145.0f, 0.0f, -145.0f}, {145.0f, 0.0f, 145.0f}, {-145.0f, 0.0f, 145.0f}};

}  // namespace

// ---------------------------------------------------------------------------
// Data

DuelVoices DuelVoicesOf(int32_t rivalCharacter) {
    if (rivalCharacter == 4) return {2107, 2112, 2113};
    return {2194, 2199, 2200};
}

BossTitleDescriptor DuelTitleDescriptor(bool digger) {
    BossTitleDescriptor d{};
    d.glyphs = digger ? g_diggerGlyphs : g_batGlyphs;
    d.count = digger ? kDuelDiggerTitleLetters : kDuelBatTitleLetters;
    d.spacing = 0;
    d.delay = 0;
    d.subGlyphs = nullptr;
    d.subCount = 0;
    d.flags = 1 | 2;  // ends after its frames, keeps its scale
    d.frames = kDuelTitleFrames;
    d.texlist = nullptr;
    d.x = 320.0f;
    d.y = 240.0f;
    d.scale = 2.0f;
    d.colour = 0x00FFFFFFu;
    return d;
}

// ---------------------------------------------------------------------------
// Predicates

bool DuelIsFacing(const ObjectWork* target, const ObjectWork* looker) {
    return DuelFacesWithin(looker, target->pos, 0x3400);
}

bool DuelCanEngage(const DuelPair& p) {
    return (p.rivalWork->health < 3.0f && PairDistance(p) < 50.0f) || DuelIsFacing(p.player, p.rival);
}

bool DuelIsClose(const DuelPair& p) {
    const float d = PairDistance(p);
    return d <= 25.0f || (d < 50.0f && p.rivalWork->health < 3.0f);
}

bool DuelIsFar(const DuelPair& p) { return PairDistance(p) > 60.0f; }

bool DuelIsPlayerAttacking(const DuelPair& p) {
    const int32_t a = p.player->action;
    if (a >= 71 && a <= 78) return true;
    return (a == 6 || a == 59) && PairDistance(p) <= 20.0f;
}

bool DuelIsRightBelow(const DuelPair& p) {
    return OnGround(p.rival) && VecHorizontalDistance(p.rival->pos, p.player->pos) < 15.0f;
}

bool DuelIsAbovePlayer(const DuelPair& p) { return VecHorizontalDistance(p.rival->pos, p.player->pos) < 10.0f; }

int32_t DuelWallZone(const VxVector& v) {
    if (v.x > kDuelWallZone) return 1;
    if (v.x < -kDuelWallZone) return 2;
    if (v.z > kDuelWallZone) return 3;
    if (v.z < -kDuelWallZone) return 4;
    return 0;
}

bool DuelNotAtSameWall(const DuelPair& p) {
    if (std::fabs(p.player->pos.y - p.rival->pos.y) > 50.0f) return true;
    const int32_t zone = DuelWallZone(p.rival->pos);
    return zone == 0 || DuelWallZone(p.player->pos) != zone;
}

bool TakeDuelPair(DuelPair* out) {
    *out = {PlayerObjectWorks[0], PlayerWorks[0], PlayerObjectWorks[kRival], PlayerWorks[kRival]};
    return out->player != nullptr && out->playerWork != nullptr && out->rival != nullptr && out->rivalWork != nullptr;
}

// ---------------------------------------------------------------------------
// Steps

void ArmRivalSpecialLevel1(DuelControl* c, const PlayerWork* rival) {
    GoTo(c, kDuelSpecial1);
    SpecialReady[kRival][0] = 1;
    SpecialReady[kRival][1] = 0;
    SpecialReady[kRival][2] = 0;
    ClearDuelVoiceStreams();
    if (rival != nullptr) PlayVoice(3, DuelVoicesOf(rival->characterId).taunt1);
    SpecialCooldown[kRival] = kSpecialWindow;
}

int32_t DuelCornerFor(const ObjectWork* player) {
    int32_t best = 0;
    float bestDistance = VecHorizontalDistance(player->pos, kCorners[0]);
    for (int32_t i = 1; i < 4; ++i) {
        const float d = VecHorizontalDistance(player->pos, kCorners[i]);
        const int32_t off = static_cast<int16_t>(DuelSteerAngle(player->pos, kCorners[i]) - player->ang.y);
        if (std::abs(off) <= 0x4000 && d < bestDistance) {
            best = i;
            bestDistance = d;
        }
    }
    return best;
}

void SteerRivalToCorner(const ObjectWork* player, const ObjectWork* rival) {
    SteerAt(rival, kCorners[DuelCornerFor(player)], 1.0f);
}

float DuelUpdraftPush(float y) {
    const float v = std::fmin((170.0f - (y + 340.0f)) * 0.03f, kDuelUpdraftPushCap);
    return v > 0.0f ? v : 0.0f;
}

void UpdateArenaUpdraft(DuelControl* c, int32_t player0, int32_t player1) {
    const bool was = c->updraft != 0;
    c->updraft = 0;
    if (c->cycleFrames < kDuelUpdraftStart) return;
    if (c->cycleFrames > kDuelCycleLength) {
        c->cycleFrames = 0;
        return;
    }
    if (c->cycleFrames > kDuelUpdraftEnd) return;
    c->updraft = 1;
    if (!was) {
        PlayVoice(2, kDuelUpdraftVoiceA);
        PlayVoice(2, kDuelUpdraftVoiceB);
    }
    SpawnUpdraftSprite();
    for (const int32_t p : {player0, player1}) {
        if (p < 0 || p >= kPlayerSlotCount || PlayerObjectWorks[p] == nullptr) continue;
        const float v = DuelUpdraftPush(PlayerObjectWorks[p]->pos.y);
        if (v > 0.0f) PushPlayerToAction8(p, 0.0f, v, 0.0f);
    }
}

void UpdateDuelCameraPoint(DuelControl* c, const ObjectWork* player, const ObjectWork* rival) {
    const VxVector& q = player->pos;
    const VxVector& r = rival->pos;
    if (c->updraft != 0) {
        const float ex = q.x - kArenaOrigin.x, ez = q.z - kArenaOrigin.z;
        const float e = std::sqrt(ex * ex + ez * ez);
        if (e <= 20.0f) return;
        const VxVector at{q.x + 30.0f * ex / e, q.y - 15.0f, q.z + 30.0f * ez / e};
        const float l = std::sqrt(at.x * at.x + at.y * at.y + at.z * at.z);
        const float t = l > 100.0f ? 0.1f : 0.001f * l;
        c->cameraPoint = {t * at.x + (1.0f - t) * c->cameraPoint.x, t * at.y + (1.0f - t) * c->cameraPoint.y,
                          t * at.z + (1.0f - t) * c->cameraPoint.z};
        return;
    }
    float dx = r.x - q.x, dz = r.z - q.z;
    const float dy = r.y - q.y;
    const float d = std::sqrt(dx * dx + dz * dz);
    // Straight above or below: no horizontal direction, the offset is 0.
    if (d > 0.0f) {
        dx /= d;
        dz /= d;
    } else {
        dx = 0.0f;
        dz = 0.0f;
    }
    if (d > 150.0f) c->cameraPoint = {q.x + 20.0f * dx, q.y - 5.0f, q.z + 20.0f * dz};
    else if (std::fabs(dy) > 80.0f)
        c->cameraPoint = {q.x + 40.0f * dx, q.y + (dy > 0.0f ? 98.0f : -62.0f), q.z + 40.0f * dz};
    else c->cameraPoint = {r.x, r.y + 18.0f, r.z};
}

void ClampPlayerToArena() { ClampToArena(0); }
void ClampRivalToArena() { ClampToArena(kRival); }

void ControlVelisse(Task* task) {
    DuelControl* c = DuelControlOf(task);
    if (c == nullptr) return;
    // 1. Frozen play: nothing.
    if ((FreezeByte & 2) != 0) return;
    // 2. A miss sequence has begun.
    if (AnyMissed()) c->state = kDuelMissed;
    // 3. The state.
    DuelPair pair{};
    const bool both = TakeDuelPair(&pair);
    if (both && c->state != kDuelMissed) RunState(c, pair);
    // 4. The arena box.
    ClampPlayerToArena();
    ClampRivalToArena();
    // 5. The updraft.
    UpdateArenaUpdraft(c, 0, kRival);
    // 6. The floor machine follows the updraft.
    const float last = g_machineMotion != nullptr ? static_cast<float>(g_machineMotion->frameCount) - 1.0f : 0.0f;
    c->machineFrame = ApproachValue(c->machineFrame, c->updraft != 0 ? last : 0.0f, 0.2f);
    // 7. Reset or count.
    PlayerWork* rival = PlayerWorks[kRival];
    if (StageFrameCounter == 0 ||
        (SequenceState == kSequenceRestart && c->state != kDuelWait && c->state != kDuelIntro)) {
        if (rival != nullptr) rival->health = kDuelRivalHealthReset;
        if (task->child != nullptr) FreeTask(task->child);
        c->state = kDuelWait;
        c->stateFrames = 0;
        c->stateLimit = 60;
        c->introShown = 0;
        c->cycleFrames = 0;
    } else {
        ++c->stateFrames;
        ++c->cycleFrames;
    }
    // 8. The gauge; at the end of the rival's health, player 0 looks at it.
    if (rival != nullptr) {
        if (rival->health > 0.0f) {
            if (task->child == nullptr) CreateBossPowerGauge(task, &rival->health);
        } else if (PlayerWorks[0] != nullptr) {
            SetPlayerFollowTarget(PlayerWorks[0], PlayerTasks[kRival], nullptr, 3);
        }
    }
    // 9. The camera point.
    if (Rival() != nullptr && PlayerObjectWorks[0] != nullptr && c->state != kDuelWait && c->state != kDuelIntro)
        UpdateDuelCameraPoint(c, PlayerObjectWorks[0], Rival());
}

void ControlVelisseDisplay(Task* task) {
    const DuelControl* c = DuelControlOf(task);
    if (c == nullptr || g_machineTree == nullptr) return;
    if (vxPushMatrix() == 0) return;
    const uint32_t flags = VxDrawFlags;
    VxDrawFlags |= kDuelMachineDrawFlags;
    vxTranslate(vxCurrentMatrix(), 0.0f, kDuelMachineY, 0.0f);
    if (g_machineMotion != nullptr) vxDrawMotionPalette(g_machineMotion, g_machineTree, c->machineFrame);
    else vxDrawMeshObject(g_machineTree);
    VxDrawFlags = flags;
    vxPopMatrix();
}

namespace {
// The title list released; the machine and the sprite list, which point into
// the stage data, forgotten with the task.
void ReleaseDuelData() {
    // At shutdown the data module can be gone before the tasks are freed: the
    // list went with it, and nothing is left to release.
    if (g_titleList != nullptr && InsideDataModule(g_titleList, sizeof *g_titleList)) vxReleaseTexlist(g_titleList);
    g_titleList = nullptr;
    g_machineTree = nullptr;
    g_machineMotion = nullptr;
    g_spriteList = nullptr;
}
}  // namespace

void ControlVelisseDestructorBrakkon(Task*) { ReleaseDuelData(); }
void ControlVelisseDestructorVelisse(Task*) { ReleaseDuelData(); }

Task* CreateControlVelisse() {
    Task* task = CreateTask(0, &ControlVelisse, "ControlVelisse");
    if (task == nullptr) return nullptr;
    auto* c = static_cast<DuelControl*>(CallocTagged(1, sizeof(DuelControl), kSource, 640));
    if (c == nullptr) {
        task->exec = &FreeTask;
        return task;
    }
    task->userWork = reinterpret_cast<TaskUserWork*>(c);
    PlayerWork* rival = PlayerWorks[kRival];
    if (rival != nullptr) {
        rival->health = kDuelRivalHealthStart;
        CreateBossPowerGauge(task, &rival->health);
    }
    task->display = &ControlVelisseDisplay;
    TakeMachine();
    g_spriteList =
        TakeDuelTexlist(DuelData::UpdraftSpriteList, kUpdraftSpriteFrames, "the updraft's sprites are not drawn");
    const int32_t character = rival != nullptr ? rival->characterId : -1;
    if (character == 4 || character == 5) {
        const bool digger = character == 4;
        if (g_titleList != nullptr) vxReleaseTexlist(g_titleList);
        g_titleList =
            TakeDuelTexlist(digger ? DuelData::DiggerTitleList : DuelData::BatTitleList,
                            uint32_t(digger ? kDuelDiggerTitleLetters : kDuelBatTitleLetters), "no title is shown");
        if (g_titleList != nullptr) LoadTexlistFile(DuelTitleArchiveName(digger), g_titleList);
        task->destructor = digger ? &ControlVelisseDestructorBrakkon : &ControlVelisseDestructorVelisse;
    }
    return task;
}

// ---------------------------------------------------------------------------
// Updraft sprites

void SetUpdraftSpriteTexlist(VxTexlist* list) { g_spriteList = list; }
VxTexlist* UpdraftSpriteTexlist() { return g_spriteList; }

void SpawnUpdraftSprite() {
    if (UpdraftSpriteManager == nullptr) {
        UpdraftSpriteManager = CreateTask(4, nullptr, "UpdraftSprites");
        if (UpdraftSpriteManager == nullptr) return;
        UpdraftSpriteManager->destructor = &ForgetUpdraftManager;
    }
    Task* sprite = CreateChildTask(kTaskWorkObject, &UpdraftSpriteExec, UpdraftSpriteManager);
    if (sprite != nullptr) {
        ObjectWork* o = sprite->objectWork;
        o->pos.x = 260.0f * Random() - 130.0f;
        o->pos.y = 170.0f * Random() - 460.0f;
        o->pos.z = 260.0f * Random() - 130.0f;
        o->scale.x = 0.4f + 0.1f * Random();
        o->ang.z = crt::FloatToInt(Random() * 65536.0f);
        sprite->display = &UpdraftSpriteDisplay;
    }
    if (StageFrameCounter % 64 == 0) Vibrate(0, 30, 0, 4);
}

void UpdraftSpriteExec(Task* task) {
    ObjectWork* o = task->objectWork;
    ++o->spare;
    o->pos.y += 3.0f;
    if (o->spare >= kUpdraftSpriteLife) {
        o->spare = kUpdraftSpriteLife - 1;
        task->exec = &FreeTask;
    }
}

void UpdraftSpriteDisplay(Task* task) {
    const ObjectWork* o = task->objectWork;
    const Task* manager = task->parent;
    if (g_spriteList == nullptr || manager == nullptr) return;
    const bool first = manager->child == task;
    const bool last = task->next == manager->child || task->next == nullptr;
    if (first) BeginWalkerSpriteRun();
    if (BindWalkerTexture(g_spriteList, o->spare / 3) && vxPushMatrix() != 0) {
        DrawWalkerSprite(&o->pos, o->scale.x, o->ang.z, 0xFFFFFFFFu, true);
        vxPopMatrix();
    }
    if (last) EndWalkerSpriteRun();
}
