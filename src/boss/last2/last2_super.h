// The two super forms the player flies in the second final boss fight: the
// hero's (player 0, character id 9) and the rival's (player 1, character id
// 10), both on the common player record and physics (rows 9 and 10 of
// `PlayerPhysicsTable`). Both are loaded for the whole fight, but only the
// one the players' manager (src/boss/last2/last2_manager.h) makes active is
// drawn and takes the controller.
//
// They hover, fly with the stick, rise (A) and sink (the action button), and
// dash at the boss's open weak point. Rising, sinking and dashing make them
// dangerous to the weak point (attack 2) and safe against the boss's body
// (defence 1).
#pragma once
#include <cstdint>

#include "platform/layout.h"
#include "port/vx_math.h"
#include "src/player/player.h"

struct Task;
struct VertexDeformer;
struct VxTexlist;

struct SuperFormWork {
    PlayerWork player;
    int8_t sparkleCycle;  // 0..5, wrapping, each frame
    int16_t deathTimer;   // frames since the character was lost
    VxVector previousPosition;
    VertexDeformer* deformer;  // the body's deformable copy (kind 0x12 hero, 0x13 rival)
    VxTexlist* texlist;        // "SVANTUTEX" or "SKAZRELTEX"
    void* modelList;
    void* motionList;
};
KORVALE_ASSERT_LAYOUT32(sizeof(SuperFormWork) == 740 + 4 + 12 + 4 * 4, "SuperFormWork follows PlayerWork");

// Character ids and physics rows.
constexpr int8_t kSuperVantuId = 9;
constexpr int8_t kSuperKazrelId = 10;

// Actions of the super forms (ObjectWork action byte).
enum : uint8_t {
    kSuperActionKnockedBack = 15,
    kSuperActionPlayMotion = 53,
    kSuperActionWaitHurt = 54,
    kSuperActionLost = 57,
    kSuperActionFreeMove = 58,
    kSuperActionHover = 59,
    kSuperActionFly = 60,
    kSuperActionRise = 61,
    kSuperActionSink = 62,
    kSuperActionFlyRise = 63,
    kSuperActionFlySink = 64,
    kSuperActionHandOverPose = 66,
    kSuperActionDash = 67,
};

// Motions the fight names (rows of the super forms' motion tables).
enum : int16_t {
    kSuperMotionHurt = 21,
    kSuperMotionHover = 87,
    kSuperMotionFly = 88,
    kSuperMotionDash = 89,
    kSuperMotionRise = 90,
    kSuperMotionSink = 92,
    kSuperMotionFlyRise = 94,
    kSuperMotionFlySink = 96,
    kSuperMotionRecover = 99,
    kSuperMotionIncoming = 100,
    kSuperMotionLost = 104,
    kSuperMotionOutgoing = 107,
    kSuperMotionHeroStruck = 109,
    kSuperMotionRivalStruck = 116,
};

// The motions the super forms' motion lists hold, in list order: the k-th
// fills CharacterMotionTable slot (the character's slot base + k). Rows of the
// motion tables not among them play the hover.
constexpr int16_t kSuperFormMotions[] = {0,  8,  9,  10, 18, 21, 22,  27,  59,  87,  88,  89,  90,  91,  92,  93,
                                         94, 95, 96, 97, 98, 99, 100, 101, 102, 103, 104, 107, 109, 112, 113, 116};
constexpr int kSuperFormMotionCount = int(sizeof kSuperFormMotions / sizeof kSuperFormMotions[0]);
constexpr int16_t kSuperHeroMotionSlots = 120;
constexpr int16_t kSuperRivalMotionSlots = 170;
// CharacterModelTable rows of the model lists, from the character's body row:
// +0 the body (the tree's root, whose model the deformer copies), +1 the head
// (the look-at), +2 the body point, +3 a hand and +4 a foot (the nodes whose
// matrices the rival's auras take), +6 the time-warning glow, +7 the dash
// aura, and for the rival +8 to +13 the three auras' two models each.
constexpr int16_t kSuperHeroBodyRow = 300;
constexpr int16_t kSuperRivalBodyRow = 340;
constexpr int kSuperModelRows = 14;

// The CharacterMotionTable slots of the hand-over's camera motions: the
// incoming pose's (hero 106, rival 111) and the fade's (hero 108, rival 115).
constexpr int32_t kSuperCameraSlotHeroIn = 106;
constexpr int32_t kSuperCameraSlotHeroOut = 108;
constexpr int32_t kSuperCameraSlotRivalIn = 111;
constexpr int32_t kSuperCameraSlotRivalOut = 115;

// The fight's rise and sink: the upward speed approaches these targets by
// the step each frame.
constexpr float kSuperRiseTarget = 4.0f;
constexpr float kSuperRiseStep = 0.1f;
constexpr float kSuperFlyRiseTarget = 2.0f;
constexpr float kSuperFlyRiseStep = 0.4f;
// A homing dash starts within this distance of the weak point.
constexpr float kSuperDashReach = 200.0f;
constexpr float kSuperDashSpeed = 10.0f;

// Loaders: player 0 (the hero's super form) and player 1 (the rival's). Each
// creates the players' manager when there is none. Nothing is made when an
// allocation fails.
void LoadSuperVantu();
void LoadSuperKazrel();

// The task's slots (task name "SuperVantu" for both).
void SuperVantuExec(Task* task);
void DisplaySuperForm(Task* task);
void DisplaySuperFormAura(Task* task);
void FreeSuperForm(Task* task);

// The action machine of one frame.
void SuperFormActions(Task* task);

// When the boss's weak point exists, is not struck and lies within 200 of the
// character: faces it, flies at it at 10, action 67, motion 89, flag 0x400,
// and returns non-zero (also for a dash that has no z component). Otherwise
// (and for a character exactly on the weak point, which has no direction to
// dash in) 0.
int32_t HomingDashAtWeakPoint(ObjectWork* object, PlayerWork* work);

// The super forms' effect textures ("SVANEFFTEX") and the holder task that
// owns them (task name "ManTex"); null when not loaded.
extern Task* SuperFormEffectHolder;
// The incoming pose's flash shows picture (sparkle cycle + 3, + 6 more for
// the hero) of the effect list.
constexpr int kSuperEffectTextures = 15;
// The grey level of the time-warning glow at a stage frame (4 minutes on):
// min(255, 128 + (f - 14,400) x 255 / 18,000).
int32_t SuperFormGlowLevel(uint32_t frame);
extern VxTexlist* SuperFormEffectTexlist;
