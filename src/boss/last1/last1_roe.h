// The first final boss's roe rain and its smaller effects: the roe manager
// scatters glowing eggs over the arena that rise out of the water, hover and
// are thrown at the player one turn after another, each trailing a smoke
// streak; the breath smoke, the egg flash with its rings, the air current's
// particles along the glide paths and the spark set object.
#pragma once
#include <cstdint>

#include "platform/layout.h"
#include "port/vx_math.h"

struct Task;
struct BL1SphereRow;

// The manager states.
enum : uint8_t {
    kBL1RoeScatter = 0,
    kBL1RoeWaiting = 1,
    kBL1RoeThrowing = 2,
    kBL1RoeNone = 3,
    kBL1RoeFinishedState = 4,
    kBL1RoeEnding = 5,   // pop two eggs a frame
    kBL1RoeSinking = 6,  // sink two eggs every 5th frame
    kBL1RoeRelease = 7,  // all eggs float away
};
// The egg states.
enum : uint8_t {
    kBL1EggRise = 0,
    kBL1EggHover = 1,
    kBL1EggAim = 2,
    kBL1EggFly = 3,
    kBL1EggPop = 4,
    kBL1EggSink = 5,
    kBL1EggFloat = 6,
};

constexpr int32_t kBL1RoeSlotCount = 128;
constexpr int16_t kBL1RoeAllAroundEggs = 55;
constexpr int16_t kBL1RoeNormalEggs = 80;
constexpr int32_t kBL1RoeTurnFrames = 60;  // a turn every 61 frames
constexpr float kBL1EggRadius = 5.0f;
constexpr float kBL1EggStartHeight = -10.0f;
constexpr float kBL1EggContactReach = 100.0f;
constexpr int32_t kBL1SmokeLife = 20;

// In the manager's user slot.
struct BL1RoeManager {
    int16_t eggCount;
    int16_t eggsLeft;  // the second 16-bit field: BombExplode lowers it
    int16_t rowCount;
    int16_t spare;
    const BL1SphereRow* rows;
    int32_t revolveSpeed;
    int32_t allAround;
};
KORVALE_ASSERT_LAYOUT32(sizeof(BL1RoeManager) == 20, "BL1RoeManager is 20 bytes");

// In the egg's own block (its user slot).
struct BL1RoeEgg {
    uint8_t sector;
    uint8_t slot;
    int16_t rideCounter;
    int32_t wobblePhase;
    int32_t bobPhase;
    int32_t bobSpeed;
    int32_t allAround;
    float playerDistance;  // horizontal, to player 0
    float cameraDistance;
    float throwSpeed;
    float throwAcceleration;
    float t;
    float fade;
    VxVector lastStep;  // its y is the rise speed before the throw
    VxVector coreScale;
    VxVector shellScale;
    float pulseStep;
    VxVector target;  // y the hover height until the throw
    VxVector throwStart;
    VxVector control1;
    VxVector control2;
    VxVector collisionCentre;
};
KORVALE_ASSERT_LAYOUT32(sizeof(BL1RoeEgg) == 4 * 12 + 12 * 8, "BL1RoeEgg is 36 words");

// The eggs by slot (cleared when a manager is made).
extern Task* BL1RoeSlots[kBL1RoeSlotCount];
// The roe's own generator (0 at program start, never reset): each draw
// advances it, seeds the library generator with it and takes the library's
// next number.
extern uint32_t BL1RoeSeed;
int32_t BL1RoeRand();
BL1RoeManager* BL1RoeManagerOf(Task* manager);
BL1RoeEgg* BL1RoeEggOf(Task* egg);

// A child of the boss (null when it cannot be made). `rows` (may be null) are
// the first `rowCount` body sphere rows the eggs keep out of; `allAround` 1 is
// the last roe attack's mode.
Task* CreateBL1RoeManager(Task* boss, int32_t rowCount, int32_t allAround, const BL1SphereRow* rows);
void BL1RoeManagerExec(Task* task);
// The throw: state 2 with the turn timer.
void BL1RoeStartThrow(Task* manager, int32_t timer);
// Told to end: state 5, step 0.
void BL1RoeEnd(Task* manager);
// 1 when the manager is finished (it is then ended, and in the all-around
// mode the updraft is told to finish); 0 otherwise; 1 without a manager.
int32_t BL1RoeFinished(Task* manager);

// The scatter's share of N eggs over the four bands.
void BL1RoeBandCounts(int32_t eggs, int32_t out[4]);
// The sector (0-7) of a 16-bit arena angle.
int32_t BL1RoeSector(int32_t angle);
// Player 0's sector about the head point.
int32_t BL1PlayerSector();

// An egg of the manager at `point` (hover height its y), null when it cannot
// be made.
Task* CreateBL1RoeEgg(Task* manager, const VxVector* point, int32_t sector, int32_t slot);
void BL1RoeEggExec(Task* egg);
void DisplayBL1RoeEgg(Task* egg);
// The core scale's pulse: the new scale from `scale`, the step updated.
float BL1EggPulse(float scale, float* step);

// Angles (16-bit units) of a direction; a zero vector leaves them unchanged.
void BL1DirectionToAngles(const VxVector* direction, VxAngle3* angles);

// A 20-frame smoke streak from `start` to `end`: a child of `parent`, or a
// level-3 task without one (null on a short memory).
Task* CreateBL1IkuraSmoke(Task* parent, const VxVector* start, const VxVector* end);
void BL1IkuraSmokeExec(Task* streak);
void DisplayBL1IkuraSmoke(Task* streak);
extern const uint32_t kBL1SmokeColours[21];

// An egg's flash of type 0 or 1 with its rings (null on a short memory).
Task* CreateBL1EggFlash(Task* egg, int32_t type);

// The breath smoke from `point` along `direction` over `travel`.
Task* CreateBL1Breath(const VxVector* start, const VxVector* velocity, float travel, int32_t kind);
void SpawnBL1BreathPuff(const VxVector* point, const VxVector* direction, float travel);
void SpawnBL1BreathBurst(const VxVector* point, const VxVector* direction, float travel);
// The air current's particles of a glide segment: the segment lays them
// itself when it is made (last1_glide.h), so this adds none (null).
Task* CreateBL1Tube(Task* segment);

// The spark set object's loader.
void LoadBL1Spark(Task* task);

// Ends a bomb or an egg: an explosion particle at it; while it is not yet
// launched (state 0 or 1) the parent's second 16-bit field (bombs or eggs
// left) drops by one unless it is 0; the task is told to go.
void BombExplode(Task* bomb);
