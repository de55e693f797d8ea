// The stage-33 duel's control task "ControlVelisse" (level 0): it drives the
// rival in player slot 1 through player 1's control input, keeps both fighters
// in the arena, blows the updraft, shows the rival's title and gauge and
// places the duel camera.
#pragma once
#include <cstdint>

#include "port/vx_math.h"
#include "src/kernel/task.h"
#include "src/stagecommon/duel_pad.h"  // DuelSteerAngle and player 1's pad

struct ObjectWork;
struct PlayerWork;

// Made by the stage init once player 1 (the rival) exists; null when no task
// can be had.
Task* CreateControlVelisse();

// ---- The control record (zeroed, in the task's user-work slot) ----
struct DuelControl {
    int8_t state;        // the duel state (0 at creation)
    uint8_t introShown;  // 1 once the restart hint of the intro was placed
    uint8_t updraft;     // 1 on the frames the arena updraft blows
    uint8_t pad;
    int16_t stateFrames;   // frames since the state was entered
    int16_t stateLimit;    // a frame limit chosen on entering some states
    int32_t cycleFrames;   // frames of the updraft cycle
    float machineFrame;    // the floor machine's animation frame
    VxVector cameraPoint;  // the point the duel camera looks at
};
static_assert(sizeof(DuelControl) == 28, "the duel control record keeps its 32-bit layout");

inline DuelControl* DuelControlOf(Task* task) {
    return task != nullptr ? reinterpret_cast<DuelControl*>(task->userWork) : nullptr;
}

// The states.
enum DuelState : int8_t {
    kDuelWait = 0,
    kDuelIntro = 1,
    kDuelApproach = 2,
    kDuelHurt = 3,
    kDuelJump = 4,
    kDuelCircle = 5,
    kDuelCombo = 6,
    kDuelPress = 7,
    kDuelReady = 9,
    kDuelPlayerClimbing = 11,
    kDuelSpecial1 = 12,
    kDuelSpecial2 = 13,
    kDuelFirstApex = 14,
    kDuelGlide = 15,
    kDuelOnWall = 16,
    kDuelLeap = 17,
    kDuelDive = 18,
    kDuelRecover = 19,
    kDuelMotion23 = 20,
    kDuelApproachAgain = 21,
    kDuelMissed = 22,
};

// ---- The arena ----
constexpr float kDuelArenaHalf = 145.0f;  // x and z from -145 to 145
constexpr float kDuelArenaFloor = -340.0f;
constexpr float kDuelArenaTop = 144.0f;
constexpr float kDuelWallZone = 125.0f;  // |x| or |z| beyond this: a wall zone
// The updraft cycle: it blows on cycle frames 1200 to 4200; past 5400 the
// cycle starts again.
constexpr int32_t kDuelUpdraftStart = 1200;
constexpr int32_t kDuelUpdraftEnd = 4200;
constexpr int32_t kDuelCycleLength = 5400;
constexpr float kDuelUpdraftPushCap = 0.8f;

// The rival's health at creation and after a reset.
constexpr float kDuelRivalHealthStart = 3.0f;
constexpr float kDuelRivalHealthReset = 4.0f;

// Voices by the rival's character (4 the digger, 5 the bat).
struct DuelVoices {
    int32_t intro, taunt1, taunt2;
};
DuelVoices DuelVoicesOf(int32_t rivalCharacter);
constexpr int32_t kDuelUpdraftVoiceA = 2115;
constexpr int32_t kDuelUpdraftVoiceB = 2202;

// The title captions: the letters are the rival's title list's textures,
// drawn under these global texture numbers (one after the other), each
// kDuelTitleGlyphSize square.
constexpr int32_t kDuelDiggerTitleLetters = 8;
constexpr int32_t kDuelBatTitleLetters = 5;
constexpr uint32_t kDuelDiggerTitleFirstIndex = 96600;
constexpr uint32_t kDuelBatTitleFirstIndex = 96620;
constexpr int16_t kDuelTitleGlyphSize = 32;
constexpr int16_t kDuelTitleFrames = 480;
struct BossTitleDescriptor;
// The compiled-in descriptor of the digger's (true) or the bat's title; its
// texture list is left null (the task fills in the loaded list).
BossTitleDescriptor DuelTitleDescriptor(bool digger);

// The floor machine's place and the renderer's model flags while it draws.
constexpr float kDuelMachineY = -340.0f;
constexpr uint32_t kDuelMachineDrawFlags = 0x2400;

// ---- The fighters and the predicates ----
// Both fighters' records: player 0 and the rival (player 1).
struct DuelPair {
    ObjectWork* player;
    PlayerWork* playerWork;
    ObjectWork* rival;
    PlayerWork* rivalWork;
};
// The pair from the player tables; false when either is missing.
bool TakeDuelPair(DuelPair* out);

bool DuelIsFacing(const ObjectWork* target, const ObjectWork* looker);
bool DuelCanEngage(const DuelPair& pair);
bool DuelIsClose(const DuelPair& pair);
bool DuelIsFar(const DuelPair& pair);
bool DuelIsPlayerAttacking(const DuelPair& pair);
bool DuelIsRightBelow(const DuelPair& pair);
bool DuelIsAbovePlayer(const DuelPair& pair);
bool DuelNotAtSameWall(const DuelPair& pair);
// A fighter's wall zone: 1 +x, 2 -x, 3 +z, 4 -z (the first that matches), 0 none.
int32_t DuelWallZone(const VxVector& position);

// ---- Steps of the control ----
void ControlVelisse(Task* task);
void ControlVelisseDisplay(Task* task);
void ControlVelisseDestructorBrakkon(Task* task);
void ControlVelisseDestructorVelisse(Task* task);
// State 12 armed: player 1's special flags (1, 0, 0), the voice streams
// cleared, the level-1 taunt, the countdown 120.
void ArmRivalSpecialLevel1(DuelControl* control, const PlayerWork* rival);
// Steers the rival at the arena corner nearest the player that lies ahead of
// the player (corner 0 when none does).
void SteerRivalToCorner(const ObjectWork* player, const ObjectWork* rival);
// Index of that corner (0-3).
int32_t DuelCornerFor(const ObjectWork* player);
// The arena updraft of this cycle frame: the flag, the voices on its first
// frame, a sprite, and the push of fighters below y -170.
void UpdateArenaUpdraft(DuelControl* control, int32_t player0, int32_t player1);
// The upward push at height y (0 when none): (170 - (y + 340)) x 0.03, at most 0.8.
float DuelUpdraftPush(float y);
// The camera point of this frame (states other than 0 and 1).
void UpdateDuelCameraPoint(DuelControl* control, const ObjectWork* player, const ObjectWork* rival);
// A fighter outside the arena box moved to the nearest point inside it.
void ClampPlayerToArena();
void ClampRivalToArena();

// ---- The updraft sprites ----
// The manager (level 4, "UpdraftSprites"), null when none.
extern Task* UpdraftSpriteManager;
void SpawnUpdraftSprite();
void UpdraftSpriteExec(Task* task);
void UpdraftSpriteDisplay(Task* task);
constexpr int32_t kUpdraftSpriteFrames = 20;
constexpr int32_t kUpdraftSpriteLife = 60;
// The sprite's half size (units) before its size factor.
constexpr float kUpdraftSpriteHalf = 16.0f;
// The 20-frame list the sprites draw with: taken from the stage data when the
// task is made; null draws none.
struct VxTexlist;
void SetUpdraftSpriteTexlist(VxTexlist* list);
VxTexlist* UpdraftSpriteTexlist();
