// The kart mode's shared records: a kart's spawn record, work record and
// driving parameters, the kart kinds' model rows, the course path and the
// mode's globals. Every kart, the rivals, the course builder, the race manager,
// the gate and the kart camera read and write these.
#pragma once
#include <cstdint>

#include "platform/layout.h"
#include "port/pad.h"
#include "port/vx_math.h"
#include "src/kernel/task.h"

struct VxObject;
struct VxTexlist;
namespace Ostrel::RenderCore {
class RenderTexture;
}

// ---- Kart kinds and their rows

constexpr int kKartSlots = 6;        // karts of a race (slots 0-5)
constexpr int kKartKinds = 9;        // standard kinds 0-8
constexpr int kKartParamCount = 10;  // P0-P9
constexpr int kKartPlayers = 2;

// P0-P9 of a kart kind.
struct KartParams {
    float accel;       // P0: throttle acceleration
    float brake;       // P1: braking acceleration (negative)
    float coast;       // P2: deceleration with neither (negative)
    float topSpeed;    // P3: the speed at which the throttle gives no more
    float gravity;     // P4: fall per frame
    float p5;          // P5: not read by the driving
    float driftGrip;   // P6: growth of the forward component while sliding
    float driftSpeed;  // P7: least speed of a drift; half of it ends one
    float p8;          // P8: not read by the driving
    float speedCap;    // P9: the velocity's longest length
};
static_assert(sizeof(KartParams) == 40, "ten f32");

// The rows every kart reads (kinds 0-8); a special kart's row is copied over
// its kind's row (`SwapInSpecialKart`), a memory course's over row 8.
extern KartParams KartParamRows[kKartKinds];
// The special rows of kinds 2-7 (index kind - 2).
extern const KartParams KartSpecialParamRows[6];
// The built-in values of KartParamRows, put back at every mode start.
extern const KartParams KartDefaultParamRows[kKartKinds];

// A kart kind's model row: rows 0-7 copied from the data module's
// `specialInfo` (28 bytes each, 32-bit references into the module), row 8 the
// kart model package's.
struct KartModelRow {
    int32_t marker;  // -1 without a package (row 8 only; 8 once one is loaded)
    Ref32<VxObject> model;
    Ref32<VxObject> lowModel;
    Ref32<VxTexlist> texlist;
    Ref32<void> packageBlocks[2];  // row 8: the package's model and texture-name blocks
    int32_t detailed;              // wheel animation and lamps
};
static_assert(sizeof(KartModelRow) == 28, "a specialInfo row is 28 bytes");
extern KartModelRow KartModelRows[kKartKinds];

// Character (0-7) to race kart kind.
inline constexpr int32_t kKartKindOfCharacter[8] = {2, 6, 4, 5, 3, 7, 4, 5};

// ---- A kart

struct KartSpawn {
    int32_t player;  // 1 when a player drives it
    int32_t kind;    // 0-8
    int32_t slot;    // 0-5
    VxVector position;
    VxAngle3 angles;
};

// What the land probe takes and gives for a moving sphere.
struct KartGroundProbe {
    VxVector start;  // the frame-start position
    VxVector end;    // where the kart would go
    int32_t zero;
    float radius;  // 6.0
    VxVector corrected;
    VxVector normal;
};

enum KartState : int32_t {
    kKartDrive = 0,
    kKartRecover = 1,
    kKartDriftEntry = 2,
    kKartDrift = 3,
    kKartSpin = 4,
    kKartRival = 7,
    kKartGoalPose = 8,
    kKartStoryIntro = 9,
    kKartStopped = 10,
};

enum : uint32_t {
    kKartEventFastEnough = 1u << 0,
    kKartEventSpinning = 1u << 1,
    kKartEventDrifting = 1u << 2,
};

// A kart's work record (zeroed at creation; tagged "Cart/ModeMain/cartCar").
struct KartWork {
    ObjectWork start;  // the task's ObjectWork at the start of this exec
    int32_t state;
    VxObject* model;
    VxObject* lowModel;
    VxTexlist* texlist;
    int32_t detailed;
    KartSpawn spawn;
    int32_t yawOffset;  // drawn rotation added to the heading
    int32_t pad;        // the driving player's index, -1 for a rival
    int32_t ground;     // this frame's probe: non-zero on ground
    int32_t slot;
    VxVector velocity;  // displacement over the last frame
    VxVector localVelocity;
    VxVector pushVelocity;  // x and z decay by 0.9 a frame
    int32_t throttlePress;  // 10 while released, counted down while held
    int32_t driftDirection;
    VxVector slide;
    int32_t spinRate;
    int32_t progress;  // the path node last passed
    int32_t rank;      // 1 leads
    int32_t laps;
    int32_t bestLaps;
    int32_t lapBack;  // 2 when a respawn moved the kart back over the start
    int32_t wheelAngle;
    int32_t boostCharge;
    int32_t boostTimer;
    Task* limousine;
    VxAngle3 lean;
    VxAngle3 tilt;
    int32_t invincible;
    uint32_t events;  // kKartEvent*, cleared every exec
    int32_t throttle;
    int32_t brake;
    KartGroundProbe probe;
    // The rival driving's fields.
    int32_t targetNode;
    int32_t targetLane;
    int32_t previousNode;
    int32_t previousLane;
    float speed;
    VxVector lastGround;
    int32_t heading;
    int32_t environment;  // the tunnel state last seen by the engine sound
    int32_t invincibleTimer;
    int32_t flightTime;
    int32_t voiceCooldown;
    int32_t fallTimer;
    int32_t leadCounter;
    int32_t lastPlaceCounter;
    int32_t voiceGap;
    int32_t driftFrames;  // the drift's settled-frames counter (and the entry's frames)
    // The shade's target and its records.
    Ostrel::RenderCore::RenderTexture* shade;
    int32_t shadeFlags[2];
    int32_t shadeLight;
};

// The kart a task drives (its user work holds the record), or null.
KartWork* KartWorkOf(Task* kart);
// The current viewport camera's eye, or null before any camera runs.
const VxVector* KartCurrentEye();
// The squared distance from the current camera's eye to p; -1 without a camera
// (so a reach test never culls then).
float KartSquaredFromEye(const VxVector& p);
// 1 when p lies within the reach (squared) of a player's camera, or when a
// player's camera is not there yet (nothing to measure from); one camera in a
// one-player race, both in a two-player one.
bool KartNearAnyPlayerCamera(const VxVector& p, float reachSquared);

// ---- The course path

// A path node: four lanes across the road, (x, z) each; lane 0 on one edge,
// lane 3 on the other.
struct KartPathNode {
    float lane[4][2];
};
static_assert(sizeof(KartPathNode) == 32, "a path node is 32 bytes");

// The course's path, built with the course (world positions).
struct KartCourse {
    KartPathNode* nodes;
    int32_t nodeCount;  // the course length
    int32_t partCount;
    float fallHeight;  // below this a kart has fallen
};
extern KartCourse KartCoursePath;

// ---- The mode's globals

struct KartPadRing {
    PadState entries[100][kKartPlayers];
    int32_t write;
    int32_t delay;
    int32_t read;
};

struct KartModeGlobals {
    int32_t story;       // 1 on stage 70
    int32_t courseType;  // 0-5
    int32_t firstExec;
    Task* karts[kKartSlots];
    int32_t playerCount;
    int32_t preStart;     // 1 in a race until the start signal
    int32_t storyIntro;   // 1 in the story until the intro roll ends
    int32_t variantFlag;  // the memory course's variant flag (0 or 1)
    int32_t countdown;    // the race countdown: 3, 2, 1, then 0 (the kart camera runs it)
    int32_t ambient;      // the one-player ambient loop: -1 none yet, 0 open road, 1 tunnel
};
extern KartModeGlobals KartMode;
extern KartPadRing KartPads;

// The pad record a kart's player reads this frame (null for a rival).
const PadState* KartPadOf(const KartWork* kart);

// Per-player input history: 60 steering samples and 60 velocity/angle entries.
struct KartHistory {
    int32_t steer[60];
    int32_t steerWrite;
    VxVector velocity[60];
    VxAngle3 angles[60];
    int32_t historyWrite;
};
extern KartHistory KartHistories[kKartPlayers];

// The distant view's texture number (1 or 2; 1 at start): the player's kart
// writes it every frame it is drawn, the background reads it. Defined beside
// the kart drawing (kart_display.cpp).
extern int32_t BackgroundVariant;
