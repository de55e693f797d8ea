// E GLOOM, the floating creature with a head and two segmented arms, in ten
// variants chosen by its placement: 0 standing guard (whips its arms at a
// player and fires laser pairs), 1 and 3 floor turrets, 2 and 4 ceiling
// turrets (1 and 2 aim up and down, 3 and 4 level), 5 hidden guard that hovers
// up and whips its arms, 6 and 9 hidden blob spitters (rise from below and
// spit crawling blobs), 7 upside-down guard hanging from a ceiling, 8 dormant
// guard that lies collapsed over a hidden item.
//
// Debug output (the sample demo's test reads it), one line per event:
//   "E GLOOM: arms out"    when an arm attack starts (actions 3 and 6),
//   "E GLOOM: lasers"      when a laser pair is fired,
//   "E GLOOM: emerged"     when a spitter rises from below,
//   "E GLOOM: blob popped" when a player's hit bursts a blob,
//   "E GLOOM: destroyed"   once when it is defeated.
//
// Pictures: the bodies and blobs carry the animated skin (texture ids 4 to
// 10 of "E_GLOOMTEX") over their colours below; the arms (kGloomArmColour)
// and the flashes (kGloomFlashColour) are plain colours.
//
// Placement: x scale the variant (cut toward zero; outside 0 to 9 gives 0);
// y scale the laser speed (spitters: its whole part raises the position and
// round(fraction x 100) is the blob count); z scale the near range
// ((z scale + 60) squared) and, for 1 to 4, 6 and 9, the watched area; x angle
// low byte the laser length (signed), bits 8-15 the spin speed x 256
// (turrets), the bob phase (x angle AND 0xFF00, variant 5), or with the low
// byte the blob rectangle in x (spitters); z angle low 16 bits the timer
// limit, or the blob rectangle in z (spitters); y angle the facing, its low
// byte the group id.
//
// ObjectWork use: action byte the state, next-action byte the variant, kind
// byte 8 while the dormant guard lies collapsed, the 16-bit word after the
// flags the state timer. Flags 0x2000 a player detected, 0x1000 return home.
// EnemyWork use: `timer` the timer limit (spitters: the blob count),
// `subKind` the laser length, `float0` the laser speed, `float1` the spin
// speed, `float2` the turret's charge, `work0` the bob phase. The task's
// user-work slot holds `GloomWork`.
#pragma once
#include <cstdint>

#include "port/vx_chunk.h"
#include "port/vx_math.h"
#include "port/vx_motion.h"
#include "port/vx_object.h"
#include "src/enemy/enemy.h"
#include "src/kernel/task.h"

struct VxTexlist;

// ObjectWork actions.
constexpr uint8_t kGloomLoad = 0;
constexpr uint8_t kGloomWait = 1;
constexpr uint8_t kGloomWander = 2;
constexpr uint8_t kGloomArms = 3;
constexpr uint8_t kGloomHidden = 4;
constexpr uint8_t kGloomHover = 5;
constexpr uint8_t kGloomHoverArms = 6;
constexpr uint8_t kGloomTurret = 7;
constexpr uint8_t kGloomSpit = 8;
constexpr uint8_t kGloomDormant = 9;
constexpr uint8_t kGloomDefeated = 10;
constexpr uint8_t kGloomFreed = 11;

constexpr uint16_t kGloomReturnHome = 0x1000;
constexpr uint16_t kGloomDetected = 0x2000;

// The kind byte while the dormant guard lies collapsed.
constexpr uint8_t kGloomCollapsed = 8;

constexpr int32_t kGloomArmNodes = 8;
constexpr int32_t kGloomArmShapes = 16;  // shapes 2 to 9 arm A, 10 to 17 arm B
constexpr int32_t kGloomShapeCount = 18;

// The enemy's own record, hung in the task's user-work slot (freed with the
// task). Arm index 0 is arm A, 1 arm B.
struct GloomWork {
    uint8_t textureCounter;  // 0 to 12
    int16_t wanderCountdown;
    float blobXMax, blobXMin, blobZMax, blobZMin;
    VxVector muzzleA, muzzleB;  // world points the lasers start from
    float targetLength[2];      // 1.0 to 6.0
    float extension[2][kGloomArmNodes];
    VxAngle3 bend[2][kGloomArmNodes];
    VxVector joint[2][kGloomArmNodes + 1];  // world space, written by the draw
    VxObject* armRoot[2];                   // inside the armed tree in use (null: no arms)
};

// The load function of the rows "E GLOOM" (and "E GLOMM") and the exec.
void EnemyGloomExec(Task* task);
void DisplayEnemyGloom(Task* task);
// The destructor of the "E_GLOOMTEX" holder.
void ReleaseEnemyGloomTextures(Task* task);
// The variant of a placement's x scale: its whole part when 0 to 9, else 0.
int32_t GloomVariantOfScale(float scaleX);
// The enemy's record (null without one).
GloomWork* GetGloomWork(Task* task);
// The damage check every state ends with (a defeat, the dormant guard's
// shrugged-off hits, the knock-back of a player touching the body of
// variant 5 or of a dormant one): true when the enemy was defeated.
bool EnemyGloomCheckDamage(EnemyWork* enemy, ObjectWork* object, Task* task);
// The watched-area detection of variants 1 to 4, 6 and 9 (flag 0x2000).
void EnemyGloomDetect(EnemyWork* enemy, ObjectWork* object);

// ---- Built-in bodies ----

enum GloomBody : int32_t {
    kGloomBodyA = 0,       // standing body
    kGloomBodyAArmed = 1,  // body A with its two arm chains
    kGloomBodyB = 2,       // hovering body (drawn with a shape motion)
    kGloomBodyBArmed = 3,  // body B with its two arm chains
    kGloomBodyC = 4,       // emerged spitter
    kGloomBodyD = 5,       // emerging spitter
    kGloomBodyE = 6,       // lying dormant guard
    kGloomBodyCount = 7
};
VxObject* GloomModelTree(int32_t body);
// The body's shape motion (vertex wobble), null for the bodies drawn without
// one (A and its armed tree).
const VxShapeMotion* GloomShapeMotion(int32_t body);
// The root node of arm 0 (A) or 1 (B) of an armed tree, null for the others.
VxObject* GloomArmRoot(int32_t body, int32_t arm);
// The muzzle node of the armed bodies A and B and the plain body A.
VxObject* GloomMuzzleNode(int32_t body);
// The two flash models (0 the muzzle flash, 1 the blob's flash) and their
// shape motions.
VxObject* GloomFlashModel(int32_t flash);
const VxShapeMotion* GloomFlashShapeMotion(int32_t flash);
// The blob model of set 0 (variant 6) or 1 (variant 9).
VxObject* GloomBlobModel(int32_t set);
// The null-terminated debris piece list of a body.
VxChunkModel* const* GloomDebrisPieces(int32_t body);
// The 17-row motion table (E PATHGLOOM flies with body B and row 5's motion).
const EnemyMotionEntry* GloomMotionTable();
// The body of a variant for the motion controller (6 and 9 emerged: body C).
int32_t GloomBodyOfVariant(int32_t variant, bool emerged);
// Draws a body with a motion at a frame: bodies with a shape motion morph at
// the same frame. The caller sets light, matrix and texture id.
void DrawGloomBody(int32_t body, const VxMotion* motion, float frame);
// The body material's texture id for a texture frame counter (counter / 2 +
// 4: ids 4 to 10), written into the low 14 bits of the texture word shared
// by every E GLOOM body and blob; the word as it stands.
void SetGloomTextureId(int32_t counter);
uint16_t GloomTextureWord();
// The main colours of the bodies as drawn, of the blobs (sets 0 and 1) and of
// the flashes (pictures test them).
extern const uint8_t kGloomBodyColours[kGloomBodyCount][3];
extern const uint8_t kGloomArmColour[3];
extern const uint8_t kGloomBlobColours[2][3];
extern const uint8_t kGloomFlashColour[3];

extern EnemyTexHolder GloomTexHolder;  // "E_GLOOMTEX"

// ---- Outside calls ----

// The sounds, pads, score, knock-backs and projectiles E GLOOM and its blobs
// reach, gathered so that tests can record them in their order.
struct GloomOutsideCalls {
    uint8_t (*soundTimedAt)(uint32_t owner, const VxVector* position, int32_t effect, int32_t priority,
                            int32_t volumeOffset, int32_t frames);
    uint8_t (*soundAt)(const VxVector* position, int32_t effect, uint32_t owner, int32_t priority,
                       int32_t volumeOffset);
    uint8_t (*soundOnceAt)(const VxVector* position, int32_t effect, uint32_t owner, int32_t volumeOffset,
                           int32_t frames);
    void (*vibrate)(int32_t player, int32_t value, int32_t frames, int32_t strength);
    void (*vibrateDecay)(int32_t player, int32_t strength, int32_t value, int32_t total);
    void (*knockBack)(const VxVector* localSpeed, const VxAngle3* angles, int32_t player, int16_t noControlFrames);
    void (*countDestructed)(int32_t points);
    int32_t (*spinAttack)(Task* task);
    Task* (*createLaserShot)(Task* parent, const VxVector* position, float length, const VxVector* velocity);
    void (*createExplosion)(const VxVector* position, int32_t kind);
    void (*spawnDebris)(const ObjectWork* object, VxChunkModel* const* models, VxTexlist* texlist);
    Task* (*createBall)(int32_t player, VxObject* model, VxTexlist* texlist, const VxVector* scale,
                        const VxVector* offset);
    void (*bouncePlayer)(int32_t player);
    void (*addScore)(int32_t points);
    // The player number of the task whose hit touched the blob (the next
    // player hit, else the next class-1 hit), as that task says it; -1
    // without one.
    int32_t (*blobHitPlayer)(Task* blob);
    // The player number of a player touching the body's shape 1, -1 without.
    int32_t (*shapeTouchPlayer)(Task* task, int32_t shape);
    void (*debugLine)(const char* text);
};
extern GloomOutsideCalls GloomCalls;
void ResetGloomCalls();
// The owner key of the hum all E GLOOM share.
uint32_t GloomHumOwner();
