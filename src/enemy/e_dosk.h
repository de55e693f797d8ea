// E DOSK, the small hovering robot, in eight variants chosen by its placement:
//   0 plain hoverer, 1 chaser (flies toward a near player, dies by a touch),
//   2 and 3 chargers (an electric field every `timer` frames for 301 frames;
//   3 also flies), 4 gunner (volleys at players in its watched area),
//   5 hidden until a player comes near, 6 springboard (throws players up),
//   7 bomber (circles its placement dropping bombs).
//
// Placement: x scale the variant (cut toward zero; others give 0); y scale the
// bob height, or the period (2, 3, 7) or the bullet speed (4); z scale the
// range extension r (sight, near and leash distances r + 60; the gunner's
// watched area in its fraction; the bomber's circle radius); x angle high
// byte the bob phase, low byte a variant parameter (charge offset, shots and
// the no-ground-check nibble, spring strength, bomb kind); y angle the facing
// (low byte the group id; the bomber's circle start in the high byte); z
// angle the bob speed (the gunner's volley period in its low byte).
//
// ObjectWork use: the 16-bit word after the flags (`spare`) is the timer
// word, the next-action byte the gunner's shot count, the byte after the kind
// byte (`character`) the variant. Flags 0x1000 return request, 0x2000 player
// near, 0x8000 the gunner's bullets skip the ground checks.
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
constexpr uint8_t kDoskLoad = 0;
constexpr uint8_t kDoskActive = 1;
constexpr uint8_t kDoskHidden = 2;
constexpr uint8_t kDoskAppearing = 3;
constexpr uint8_t kDoskCharged = 5;
constexpr uint8_t kDoskCircling = 6;
constexpr uint8_t kDoskWatching = 7;
constexpr uint8_t kDoskDestroyed = 8;
constexpr uint8_t kDoskGone = 9;

constexpr uint16_t kDoskReturnRequest = 0x1000;
constexpr uint16_t kDoskPlayerNear = 0x2000;
constexpr uint16_t kDoskNoGroundCheck = 0x8000;

// The load function of the rows "E DOSK", "E DOSK_F" and "E DOSK_N".
void EDosk(Task* task);
void EDoskExec(Task* task);
void DisplayEDosk(Task* task);
// The charged variants' electric effect (sorted display).
void DisplayEDoskSpark(Task* task);

// The variant of a placement's x scale: its whole part when 0 to 7, else 0.
int32_t DoskVariantOfScale(float scaleX);

// The appearing step shared with E GOLD: the facing turns by
// trunc(-8192 x `float3`), `float1` grows toward 1 by 0.1, `float3` rises
// toward 0 by 0.05, then the fade colour (`scale`) falls toward 0 by 0.1.
// True once all are done.
bool DoskAppearStep(ObjectWork* object, EnemyWork* enemy);
// The range test of the robots: CheckRangeOut with the range of the
// placement's object-list row when the row carries its own range (a row of
// range 0, as E GOLD's, then never unloads), otherwise with the slot's
// unload range (or the default without a slot). 1 when the task was told to
// unload.
int32_t DoskRangeTest(Task* task);
// A player number handed on by another object: the number when it is 0 or 1
// and that player has records, else -1.
int32_t DoskCheckedPlayer(int32_t player);
// The capsule of a caught enemy: when `enemy` was caught (kEnemyCaught) by a
// player with records, `createBall` gets that player, the model tree, its
// texture list, the scale (the same on all axes) and the offset (or null).
using EnemyBallMaker = Task* (*)(int32_t player, VxObject* model, VxTexlist* texlist, const VxVector* scale,
                                 const VxVector* offset);
void GiveCaughtEnemyBall(const EnemyWork* enemy, EnemyBallMaker createBall, VxObject* model, VxTexlist* texlist,
                         float scale, const VxVector* offset = nullptr);

// The hoverers' vertical drift after the surface steps: while the probe
// point lies more than `clearance` above the floor below it, the y velocity
// falls by 0.05 a frame (down to -2); otherwise it dies away (x 0.95, and 0
// below 0.1).
void HoverSettle(EnemyWork* enemy, float clearance);

// An enemy's own record in the task's user-work slot: a plain user work the
// placement's row gave (a smaller one) is given back first, then a zeroed
// block of `size` tagged with the file and line takes the slot (the kernel
// frees it with the task). Null without memory.
void* AllocEnemyUserRecord(Task* task, uint32_t size, const char* file, int32_t line);

// What a destroyed robot leaves: its debris pieces drawn with the texture
// list, and for its catcher a capsule of the tree (scale, offset or null).
struct EnemyWreck {
    VxObject* tree;
    VxChunkModel* const* pieces;
    VxTexlist* texlist;
    float ballScale;
    const VxVector* ballOffset;
};
using EnemyDebrisMaker = void (*)(const ObjectWork* object, VxChunkModel* const* models, VxTexlist* texlist);
// The robots' destruction (the caller has set the destroyed action): the
// spin attack asked first, collision shape 0 off, the timer word 0, home at
// the place of death, the debris, the score (`points`, doubled by a spin
// attack), the common defeat, then the catcher's capsule.
void WreckEnemy(Task* task, ObjectWork* object, EnemyWork* enemy, int32_t points, const EnemyWreck& wreck,
                int32_t (*spinAttack)(Task* task), EnemyDebrisMaker spawnDebris,
                void (*countDestructed)(int32_t points), EnemyBallMaker createBall);
// The same with the calls of an enemy's outside-call table.
template <typename Calls>
void WreckEnemy(Task* task, ObjectWork* object, EnemyWork* enemy, int32_t points, const EnemyWreck& wreck,
                const Calls& calls) {
    WreckEnemy(task, object, enemy, points, wreck, calls.spinAttack, calls.spawnDebris, calls.countDestructed,
               calls.createBall);
}

// ---- Built-in bodies ----

// A block of one colour as a chunk model: the vertices with normals, the
// material and five strips (four sides and the top; a flat block draws the
// bottom as its top upside down).
struct EnemyBlockModel {
    int32_t vlist[2 + 24 * 6 + 1];
    int16_t plist[4 + 3 + 6 * 5 + 1];
    VxChunkModel model;
};
// Centre, half sizes, colour.
void BuildEnemyBlockModel(EnemyBlockModel* out, const VxVector& centre, const VxVector& half, uint8_t r, uint8_t g,
                          uint8_t b);
// A cleared tree node drawing `model` at (x, y, z) of its parent, at scale 1.
void InitEnemyModelNode(VxObject* node, VxChunkModel* model, float x = 0.0f, float y = 0.0f, float z = 0.0f);

// The model trees by kind, and the texture lists by variant.
enum DoskTree : int32_t { kDoskTreePlain = 0, kDoskTreeGunner = 1, kDoskTreeSpring = 2, kDoskTreeBomber = 3 };
VxObject* DoskModelTree(int32_t tree);
// The null-terminated debris piece list of a tree (one chunk model per node).
VxChunkModel* const* DoskDebrisPieces(int32_t tree);
// The colours of the body's main block, by tree, as drawn: plain, gunner,
// springboard, bomber (pictures test them).
extern const uint8_t kDoskBodyColours[4][3];
extern const uint8_t kDoskSparkColour[3];
// The electric effect: a glowing cage round the body, in kDoskSparkColour.
VxObject* DoskSparkTree();
const EnemyMotionEntry* DoskMotionTable();

extern EnemyTexHolder DoskTexHolder;        // "E_DOSKTEX"
extern EnemyTexHolder DoskSparkTexHolder;   // "E_E_DOSKTEX"
extern EnemyTexHolder DoskGunnerTexHolder;  // "E_G_DOSKTEX"
extern EnemyTexHolder DoskSpringTexHolder;  // "E_S_DOSKTEX"
extern EnemyTexHolder DoskBomberTexHolder;  // "E_B_DOSKTEX"

// ---- Outside calls ----

// The effects, sounds, pads, score and projectiles E DOSK and E GOLD reach,
// gathered so that tests can record them in their order.
struct DoskOutsideCalls {
    uint8_t (*soundOnceAt)(const VxVector* position, int32_t effect, uint32_t owner, int32_t volumeOffset,
                           int32_t frames);
    uint8_t (*soundAt)(const VxVector* position, int32_t effect, uint32_t owner, int32_t priority,
                       int32_t volumeOffset);
    uint8_t (*sound)(int32_t effect, uint32_t owner, int32_t priority, int32_t volumeOffset);
    void (*vibrate)(int32_t player, int32_t value, int32_t frames, int32_t strength);
    void (*launchPlayer)(int32_t player, float x, float y, float z);
    void (*countDestructed)(int32_t points);
    void (*fireBullet)(Task* parent, const VxVector* velocity, uint8_t landCheck, const VxVector* position);
    Task* (*createBomb)(Task* parent, const VxVector* position, int32_t kind, int32_t variant);
    void (*spawnDebris)(const ObjectWork* object, VxChunkModel* const* models, VxTexlist* texlist);
    Task* (*createBall)(int32_t player, VxObject* model, VxTexlist* texlist, const VxVector* scale,
                        const VxVector* offset);
    Task* (*createLight)(Task* parent, const VxVector* position, int32_t type);
    void (*flare)(Task* parent, const VxVector* position, float size);
    // 1 when the task's hit came from a spin attack (the score doubles).
    int32_t (*spinAttack)(Task* task);
    // The player number of the task whose hit touched the robot's shape 1
    // (the spring pad) as that task says it, or -1 without such a hit; and
    // 1 when any player touched the robot.
    int32_t (*springHitPlayer)(Task* task);
    int32_t (*playerTouch)(Task* task);
};
extern DoskOutsideCalls DoskCalls;
void ResetDoskCalls();
