// A karate fighter: a task that drives one garden creature through a bout.
// The creature is an ordinary one made with CreatePomu whose own behaviour,
// movement and collision are switched off; the fighter turns its seven saved
// abilities into fighting values, decides when to close in, attack, dodge,
// take a hit and rest, works out hits and damage, copies its own position and
// angles onto the creature every frame and blends the creature's motions and
// faces for each move. The flow makes two of them for a bout (left side 0,
// right side 1) and frees them after it; the players take part only by
// cheering while their creature rests.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/layout.h"
#include "port/vx_math.h"

struct KarateOpponentRow;
struct MotionControl;
struct PomuData;
struct Task;

// ---- The fighter's own record (its task's user-work slot) ----
// KarateFighterWork::fighterFlags.
constexpr uint16_t kKarateClumsy = 0x1;      // a child whose running ability is below 150
constexpr uint16_t kKarateOffBalance = 0x2;  // cleared by every hit taken
constexpr uint16_t kKarateOpponent = 0x4;    // abilities were jittered at creation
constexpr uint16_t kKarateFavoured = 0x8;    // the creature's byte 214 is set
constexpr uint16_t kKarateRingOut = 0x100;   // left the ring

struct KarateMoveState;

struct KarateFighterWork {
    int16_t side;  // 0 left, 1 right
    uint16_t fighterFlags;
    int16_t special;  // the opponent row's special; 0 for a player's creature
    Task* pomuTask;
    KarateMoveState* move;
    PomuData* pomuData;  // the player's saved record (null for an opponent)
    float* bodyPointA;   // the points the two collision spheres follow
    float* bodyPointB;
    float defence;
    float evasion;
    float speed;
    float power;
    float accuracy;
    float stamina;
    float spirit;  // 0 to 1,000
    float health;
    float temper;
    float maxHealth;
    float charge;  // the urge to attack
};
KORVALE_ASSERT_LAYOUT32(sizeof(KarateFighterWork) == 72, "KarateFighterWork is 72 bytes");
constexpr float kKarateSpiritMax = 1000.0f;

// KarateMoveState::moveFlags.
constexpr uint8_t kKarateFaceFixed = 0x2;    // the expression is never changed
constexpr uint8_t kKarateWindUp = 0x8;       // an attack is being prepared
constexpr uint8_t kKarateActive = 0x10;      // an attack can land; for rest moves the rest pose is on
constexpr uint8_t kKarateDodgeOther = 0x20;  // the dodge goes to the other side

struct KarateMoveState {
    int8_t moveId;  // 0 to 46
    int8_t step;
    int8_t keyIndex;  // the next key frame waited for
    int8_t eye, mouth;
    uint8_t moveFlags;
    uint16_t moveCounter;
    int32_t row;                // the move table row whose motion plays
    float frame;                // the motion controller's frame, refreshed every frame
    float pushX, pushY, pushZ;  // the unit direction a hit pushes the fighter
    MotionControl* motion;      // the creature's motion controller
};
KORVALE_ASSERT_LAYOUT32(sizeof(KarateMoveState) == 32, "KarateMoveState is 32 bytes");

// ---- The fighter task's ObjectWork ----
// The action byte is the fighter state, the next byte its step, the byte
// after the kind byte a frame counter 0 to 60, the word after the flags a
// state counter.
enum KarateFighterState : uint8_t {
    kKarateFighterEnter = 0,
    kKarateFighterIntro = 1,
    kKarateFighterFaceOff = 2,
    kKarateFighterCloseIn = 3,
    kKarateFighterAttack = 4,
    kKarateFighterEvade = 5,
    kKarateFighterHit = 6,
    kKarateFighterRest = 7,
    kKarateFighterLoser = 10,
    kKarateFighterResult = 11,  // winner or draw
};
// ObjectWork::flags.
constexpr uint16_t kKarateIncoming = 0x100;    // an attack is coming
constexpr uint16_t kKarateWillLand = 0x200;    // the incoming attack will land
constexpr uint16_t kKarateMyHitLands = 0x400;  // (attacker) my attack will land
constexpr uint16_t kKarateExhausted = 0x800;
constexpr uint16_t kKarateKnockedOut = 0x1000;
constexpr uint16_t kKarateCheerPending = 0x2000;
constexpr uint16_t kKarateBlowNow = 0x4000;  // the blow lands now
constexpr uint16_t kKarateMoveEnded = 0x8000;

// ---- The move table ----
struct KarateMoveRow {
    int16_t blend;  // frames of the blend into the motion
    int16_t zero;
    int32_t motion;      // a row of the creature's motion table
    int32_t unused;      // -1 in every row
    int32_t eye, mouth;  // -1 keeps the creature's own
    float speed;
    float keys[5];  // motion frames where a move changes phase; -1 none
};
static_assert(sizeof(KarateMoveRow) == 44, "a move row is 44 bytes");
constexpr int kKarateMoveRows = 53;
extern const KarateMoveRow KarateMoveTable[kKarateMoveRows];

// ---- Interfaces ----
// `source` is the player's PomuData when `own` is 1, else a row of
// KarateOpponentTable. Null for a null source or when the creature or the
// fighter cannot be made.
Task* CreateKaratePomu(const void* source, const VxVector* position, int32_t angle, int32_t side, int32_t own);
void KaratePomuExec(Task* task);
void KaratePomuDestructor(Task* task);
void KarateSetMove(Task* task, int32_t moveId);
void KarateBindMotion(Task* task);
// Places the fighter for the result and starts its winner, loser or draw pose
// by KarateMain's winner.
void KarateFighterResultPose(Task* task, const VxVector* position);
// The voice (and pose) the fighter of a side gives when the camera presents it.
void KarateFighterIntroVoice(int32_t side);
// 1 when the attack on the defender will land (the attacker's accuracy).
int32_t KarateCheckHit(Task* defender, float accuracy);
void KarateUpdateIncoming(Task* task);
void KarateUpdateSpirit(Task* task);
void KarateUpdateMove(Task* task);
// 1 when the fighter left the ring this frame.
int32_t KarateCheckRingOut(Task* task);
void KarateUpdateCollision(Task* task);

// Whether the charge reached the attack threshold: 400, or for a power of
// 1,600 or more 348.0000019 (400 x 0.87 in single precision, so a charge of
// exactly 348 falls short).
bool KarateChargeReady(const KarateFighterWork* fighter);
// The fighter's record (null without a task or record), and whether it was
// knocked out (false without a task).
KarateFighterWork* KarateFighterWorkOf(Task* task);
bool KarateFighterKnockedOut(const Task* task);
// The fighting value read from an ability word: x 3 outside the areas that
// use the stored values (6, 10 and 11).
float KarateAbility(const PomuData* data, size_t offset);
