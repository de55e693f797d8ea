// Flying papers: sheets thrown out of broken props that tumble, flutter,
// bounce on the ground and fade away. One effect task ("EfKtPaper3DExec",
// level 3) moves and draws every paper of the stage; the papers are plain
// records in one list, newest first, added by SpawnFlyingPaper
// (stage_execs.h), which every stage with papers calls.
#pragma once
#include <cstdint>

#include "platform/layout.h"
#include "port/vx_math.h"

struct Task;
struct VxObject;
struct VxTexlist;

// One paper (zeroed on allocation, tagged).
struct FlyingPaper {
    VxVector position;
    VxVector velocity;  // units per frame
    int32_t angle[3];   // x, y, z; 65,536 per turn
    float spin[3];      // x, y, z; degrees per frame
    VxObject* node;     // its model and its offset from the paper's centre
    VxTexlist* texlist;
    float floorY;  // the height at which it lands
    int16_t life;  // frames before the fade starts
    uint16_t flags;
    float alpha;
    FlyingPaper* next;
};
KORVALE_ASSERT_LAYOUT32(sizeof(FlyingPaper) == 72, "FlyingPaper is 72 bytes");

// FlyingPaper::flags.
constexpr uint16_t kPaperTrail = 0x001;         // trail smoke aloft
constexpr uint16_t kPaperLandingDust = 0x002;   // a dust puff at the first landing (cleared then)
constexpr uint16_t kPaperVanishOnLand = 0x004;  // gone on landing
constexpr uint16_t kPaperSmallPuffs = 0x040;    // dust of size factor 0.9
constexpr uint16_t kPaperPassFloor = 0x080;     // falls through the floor
constexpr uint16_t kPaperVertexAlpha = 0x200;   // fades with vertex alpha
constexpr uint16_t kPaperFlutter = 0x400;       // flutters sideways aloft
constexpr uint16_t kPaperSpawnFlags = kPaperTrail | kPaperVertexAlpha | kPaperFlutter;

// The life of a new paper: 80 plus up to 5 frames (80 + trunc(6 x random)).
constexpr int16_t kPaperLifeBase = 80;
constexpr float kPaperLifeRandom = 6.0f;
// The fade step once resting or once the life is spent.
constexpr float kPaperFadeStep = 1.0f / 15.0f;
// Below this vertical speed a landing paper comes to rest.
constexpr float kPaperRestSpeed = 0.1f;
// The random spin of a spawn without a spin vector: (random - 0.5) x these
// degrees, times 182.04445 and truncated, per axis.
constexpr float kPaperSpinRandomX = 0.1f;
constexpr float kPaperSpinRandomY = 0.06f;
constexpr float kPaperSpinRandomZ = 0.05f;

// The effect task and the list head (null: none).
Task* FlyingPaperTask();
FlyingPaper* FlyingPaperList();
// Papers in the list.
int32_t FlyingPaperCount();

// Adds one paper (the body of SpawnFlyingPaper): the effect task is made when
// there is none; nothing is spawned when the task, its work record or the
// paper cannot be had. Returns the paper (null: none).
FlyingPaper* AddFlyingPaper(const VxVector* start, const VxAngle3* angles, float floorY, const VxVector* velocity,
                            const VxVector* spin, VxObject* node, VxTexlist* texlist);
// One step of one paper (exec steps 1 to 4 and the life and fade of step 5);
// gives false when its alpha reached 0 and the paper is to be freed.
bool StepFlyingPaper(FlyingPaper* paper);
// The effect task's exec (every paper one step; the spent ones unlinked and
// freed), its display (main pass) and its destructor (frees every paper and
// forgets the task).
void FlyingPaperExec(Task* task);
void FlyingPaperDisplay(Task* task);
void FlyingPaperDestroy(Task* task);
