// What the three guard robots share: their stage data (the tree with its
// model points, the motion table, the tube table), the world points their
// display records, the steering state kept in the movement work, the two
// palette draws with the blink light, the silhouette drawn from above into a
// render target, the engine sounds, and the shape placement with the hover
// sway.
#pragma once
#include <cstdint>

#include "platform/layout.h"
#include "port/vx_math.h"
#include "port/vx_motionctl.h"
#include "src/object/topdown_target.h"

struct BossWork;
struct GroboGun;
struct Task;
struct VxObject;
struct VxTexlist;
struct CollisionShape;

// The projected-light record of a silhouette: texture, 0, 0, 1, 1, 0, -1.
struct GroboSilhouetteLight {
    void* texture;  // the render target's texture
    int32_t zero0;
    int32_t zero1;
    float one0;
    float one1;
    int32_t zero2;
    int32_t minusOne;
};
KORVALE_ASSERT_LAYOUT32(sizeof(GroboSilhouetteLight) == 28, "the silhouette light record is 7 words");
// Quorravel's record has an eighth word left at zero.
struct GroboSilhouetteLight8 {
    GroboSilhouetteLight light;
    int32_t spare;
};
KORVALE_ASSERT_LAYOUT32(sizeof(GroboSilhouetteLight8) == 32, "Quorravel's light record is 8 words");

// The robots' model points, in the order of the data rows.
enum GroboPoint : int32_t {
    kGroboPointCockpit = 0,
    kGroboPointGunMuzzle = 1,
    kGroboPointGunFire = 2,
    kGroboPointCannon = 3,  // the cannon or energy muzzle
    kGroboPointJet0 = 4,    // 3 (Vorlesk, Tundrel) or 9 (Quorravel) nozzles
    kGroboPointTube0 = 13,  // 8 tube points: side x 4 + tube
    kGroboPointCount = 21,
};
constexpr int kGroboJetCount = 9;
constexpr int kGroboTubePoints = 8;
constexpr int kGroboMaxShapes = 11;
constexpr int kGroboRecordedNodes = 32;

// Stage data (a record of the data module, taken whole): each point follows
// a node of the tree (its draw-order number, -1 the robot's own frame) at an
// offset in that node's frame; each collision shape follows a point of the
// robot's frame. The gun nodes are draw-order numbers too (-1 none).
struct GroboPointRow {
    int32_t node;
    VxVector offset;
};
static_assert(sizeof(GroboPointRow) == 16, "a point row is 16 bytes");
struct GroboModelData {
    int32_t gunNode;
    int32_t cannonNode;
    GroboPointRow points[kGroboPointCount];
    VxVector shapePoints[kGroboMaxShapes];
};
static_assert(sizeof(GroboModelData) == 8 + 16 * kGroboPointCount + 12 * kGroboMaxShapes,
              "GroboModelData keeps its layout");

// A tube of a missile table: side 0 or 1, tube 0 to 3.
struct GroboTubeRow {
    uint8_t side;
    uint8_t tube;
};
static_assert(sizeof(GroboTubeRow) == 2, "a tube row is 2 bytes");

// The steering state in the movement work's owner area.
struct GroboSteer {
    float pitchRate;
    float headingRate;
    float bankRate;
    int32_t phase[3];
    float previousSpeed2;
    float jetScale;
    int32_t spare;
};
static_assert(sizeof(GroboSteer) <= 48, "the steering state fits the owner area");

// The robot's data taken at creation (null members: missing).
struct GroboRobotData {
    VxObject* tree;
    const GroboModelData* model;
    MotionTableEntry* motions;
    const GroboTubeRow* tubes;  // null: the built-in table
    uint32_t tubeCount;
};
// 0 Tundrel, 1 Vorlesk, 2 Quorravel. False (said once) without a motion table
// of at least `motionEntries` sound entries.
bool TakeGroboRobotData(int32_t robot, int32_t motionEntries, GroboRobotData* out);

// Whether the robot's tree may still be written (its gun nodes put back at
// rest): a tree the program supplied always; the data module's only while that
// module is loaded (the program's shutdown releases it before its tasks).
struct GroboRobotCore;
bool GroboTreeWritable(const GroboRobotCore* core);

// The robot's runtime beside its own record (in the same extra block).
struct GroboWalkerProfile;
struct GroboWalkerParts;
struct GroboRobotCore {
    int32_t robot;
    const GroboWalkerProfile* profile;  // the walkers' (null for Quorravel)
    Task** slot;                        // the live-robot pointer, cleared by the destructor
    GroboWalkerParts* parts;            // the walkers' record pointers (null for Quorravel)
    GroboRobotData data;
    VxVector points[kGroboPointCount];
    bool pointSeen[kGroboPointCount];
    VxMatrix nodeWorld[kGroboRecordedNodes];
    bool nodeSeen[kGroboRecordedNodes];
    int32_t nodeCount;
    VxObject* gunNode;
    VxObject* cannonNode;
    TopDownProjectionTarget silhouette;
    float silhouetteRange;
    int32_t smokeCounter;
    int32_t shotTimer;
    int32_t settleTimer;
    int32_t goalHeading;
    int32_t goalPitch;
    int32_t step2;
    bool reachedGoalPitch;
    bool exploded;
    bool cleared;
    bool landed;
    int32_t launched;
    int32_t loaded;
    int32_t hitDirection;
    int32_t saidState;  // the state last said in the debug output (-1: none yet)
};

BossWork* GroboBossWorkOf(Task* task);
GroboSteer* GroboSteerOf(Task* task);
// The BossWork bytes: shots left in the volley and sweeps left.
uint8_t& GroboShotsLeft(BossWork* work);
uint8_t& GroboSweepsLeft(BossWork* work);

// The n-th node of the tree in draw order (null when missing).
VxObject* GroboTreeNode(VxObject* tree, int32_t n);
// Points not recorded by the last draw are taken in the robot's frame
// (position and heading) at their offsets; the recorded marks are cleared.
void UpdateGroboPoints(Task* task, GroboRobotCore* core);

// The robot's palette draws at its position raised by `raise`, turned by the
// heading, bank and pitch given: stage light 8, or while `blink` light 4 with
// the constant-colour override of player 0's character (red + 1.0 when
// `redBlink`). The first pass records the model points.
struct GroboPose {
    VxVector position;
    int32_t heading;
    int32_t pitch;
    int32_t bank;
    float raise;
};
void DrawGroboRobot(Task* task, GroboRobotCore* core, const GroboPose& pose, bool blink, bool redBlink);
// The silhouette: the robot drawn into its 256 x 256 target from straight
// above, the projection kept, and a kind-4 projected light of the core's
// range at the robot.
void DrawGroboSilhouette(Task* task, GroboRobotCore* core, const GroboPose& pose, VxMatrix* projection,
                         GroboSilhouetteLight* light);
constexpr int32_t kGroboSilhouetteSize = 256;
constexpr uint32_t kGroboSilhouetteLightKind = 4;

// Steering toward the movement target (heading, bank and pitch rates).
struct GroboSteerGains {
    float headingDamp;  // 0.06
    float bankGain;     // 0.0026 (Quorravel 0.003)
    float bankDamp;     // 0.045 (0.04)
    float pitchGain;    // 0.0035 (0.004)
    float pitchDamp;    // 0.08 (0.03)
};
extern const GroboSteerGains kGroboSteerWalker;
extern const GroboSteerGains kGroboSteerFlyer;
void SteerGroboRobot(Task* task, float gain, const GroboSteerGains& gains, bool advancePhases);
// Thrust along the heading and damping of the horizontal velocity.
void ThrustGroboRobot(Task* task, float thrust, float damping);

// The shape sway of a hovering robot for one registration: pitch + 0.8 sin
// phase 1 degrees, bank + 1.5 sin phase 3 degrees, y + 0.9 sin phase 2.
void RegisterGroboShapes(Task* task, const GroboRobotCore* core, const CollisionShape* shapes, int32_t count, bool sway,
                         float extraZ);

// Angles: one step of `*angle` toward `goal` by at most `step`; true once equal.
bool TurnGroboAngle(int32_t* angle, int32_t goal, int32_t step);
// The signed 16-bit difference a - b.
int32_t GroboAngleDiff(int32_t a, int32_t b);
// Player 0's ObjectWork (null when none).
struct ObjectWork;
ObjectWork* GroboPlayer0();
float GroboHorizontalDistance(const VxVector& a, const VxVector& b);
// The stage-lost and stage-clear states.
bool GroboStageLost();
bool GroboStageCleared();
// Whether motion entry n plays (not blending) and has reached its end.
bool GroboMotionIs(const MotionControl* c, int32_t n);
bool GroboMotionEnded(const MotionControl* c, int32_t n);

// ---- The walking robots (Vorlesk and Tundrel share one state machine)

// Pointers into the robot's own record, so that one machine drives both.
struct GroboWalkerParts {
    GroboGun** machineGun;
    GroboGun** cannon;  // null: no cannon
    Task** missiles;
    int32_t missileSlots;
    Task** cursor3D;   // null: no energy attack
    Task** energyGun;  // null: no energy attack
    Task** gunCursor;
    Task** pit;
    float* lastDistance;
    VxAngle3* pitAngles;
    VxVector* pitPosition;
    GroboSilhouetteLight* light;
    void** silhouette;
    VxMatrix* projection;
};

// What differs between the two walkers.
struct GroboWalkerProfile {
    int32_t robot;  // 0 Tundrel, 1 Vorlesk
    const char* name;
    // The action bytes of the states.
    uint8_t intro, takeOff, sweep, turnBack, land, rise, fireMissiles, energyGun, stunned, defeatGround, hit, defeatAir;
    const CollisionShape* shapes;
    int32_t shapeCount;
    const uint8_t (*levels)[2];  // each shape's attack and defence level when harmful
    int8_t pitForm;
    float arenaRadius;
    float pitRaise;
    float silhouetteRange;
    float engineVolumeFactor;  // effect 4: 15 - factor x speed
    float engine6Offset;       // effect 6: 60 h + offset
    float dopplerFactor;
    // Sweep: thrust, drag, gain (plain and gun mode), player z clamp, the x
    // distance that starts step 2, the far side switch (0: none), the target
    // and end of the pass.
    float sweepThrust, sweepDrag, sweepGain, sweepGunThrust, sweepGunDrag, sweepGunGain;
    float sweepZClamp, sweepNear, sweepFarSide, sweepTarget, sweepEnd;
    // Turn back.
    float turnThrust, turnDrag, turnGain, turnZClamp, turnOuter, turnFactor, turnEnd;
    // Landing.
    bool landByRadius;
    float landFirst, landSecond;
    float landThrust1, landDrag1, landThrust2, landDrag2, landGain;
    int32_t tiltStep, settleTimer, settleSwitch;
    float settleSink;
    float missileArena;
    bool standAtTouchdown;
    // Salvo.
    int32_t missileInterval, missilePause;
    float missileSpeed;
    int32_t salvoEndTimer;
    // Knock-backs and the body touch.
    VxVector hitKnock, standingHitKnock;
    bool touchNeedsFlag;     // Tundrel: only while the player's flag 0x100 is set
    float introTargetRaise;  // 0: the cockpit height
    VxVector introPlayer;    // relative to -x of the robot when introPlayerMirrors
    bool introPlayerMirrors;
    VxVector titlePosition;
    bool alarmAtOne;
    VxVector lossPoint;
    int32_t lossHeading;
    int32_t groundDefeatEffectFrame;
    int32_t groundDefeatMotion0, groundDefeatMotion1;
};
extern const GroboWalkerProfile kVorleskProfile;
extern const GroboWalkerProfile kTundrelProfile;

// Creates a walker; null when the task cannot be made.
Task* CreateGroboWalker(const GroboWalkerProfile* profile, const VxVector* start, Task** slot);
void GroboWalkerExec(Task* task);
void DisplayGroboWalker(Task* task);
void PreDisplayGroboWalker(Task* task);
void FreeGroboWalker(Task* task);
// The walker's state routine for its action byte.
void RunGroboWalkerState(Task* task);
// The walker's core (null for a task that is not one).
GroboRobotCore* GroboWalkerCore(Task* task);
