// The ring of twelve stone footholds around the golem's quicksand pit. The
// golem's hands come down on them: each hit makes a foothold wobble and sink
// 15 units; footholds of even sectors shatter once hit often enough (the
// third hit hero-side, the second scientist-side), those of odd sectors never
// break. When the golem is defeated the damaged footholds rise back and the
// broken ones return. The calls themselves are declared in golem.h.
#pragma once
#include <cstdint>

#include "port/vx_math.h"
#include "src/kernel/task.h"

struct LandObjectNode;
struct VxMotion;
struct VxObject;
struct VxTexlist;

// A foothold's own record, in its task's user-work slot (its own block).
struct AshibaWork {
    VxVector wobble;       // offsets of the damped spring
    VxVector wobbleSpeed;  // start 0.1, 1.0, 0.2
    uint32_t spare[3];
    int32_t tilt[3];  // x 0x40, y 0, z 0x20
    int32_t wobbleFrames;
    float crumbleFrame;
    float fade;  // 1.0 drawn, 0 not
    int32_t collisionEnabled;
    // What the object record has no room for.
    float targetHeight;
    float speed;    // vertical
    int32_t level;  // 0 whole, 1 hit once, 2 hit twice, 3 gone
    LandObjectNode* land;
};
static_assert(sizeof(AshibaWork) == 0x50 || sizeof(void*) != 4, "AshibaWork keeps its 32-bit layout");

// Actions (the object record's action byte).
enum : uint8_t {
    kFootholdStanding = 0,
    kFootholdWobbling = 1,
    kFootholdSinking = 2,
    kFootholdSettling = 3,
    kFootholdBroken = 4,
    kFootholdRising = 5,
    kFootholdRestored = 6,  // solid but not drawn
};

constexpr float kFootholdHeight = 200.0f;
constexpr float kFootholdSink = 15.0f;
constexpr float kFootholdNearRadius = 97.0f;
constexpr float kFootholdChildNearRadius = 85.0f;
constexpr int32_t kFootholdWobbleFrames = 60;
constexpr float kFootholdCrumbleSinkFrames = 36.0f;
constexpr int32_t kFootholdRiseFrames = 240;
constexpr uint16_t kFootholdNearFlag = 0x100;
constexpr int kBrokenPieceCapacity = 25;
constexpr int32_t kBrokenPieceLifetime = 90;

// The foothold tasks by sector; an entry is null when its foothold is gone.
extern Task* GolemFootholds[12];
// The stage's lose event flag (1 once the stage is lost): restored footholds
// show again when it is set.
extern uint8_t StageLostFlag;

// The yaw of a sector: the running sum of the sector steps (0x1556 after
// sectors 0, 3, 6 and 9, else 0x1555).
int32_t FootholdSectorYaw(int32_t sector);
int32_t FootholdSectorStep(int32_t sector);
AshibaWork* FootholdWorkOf(Task* task);
void FootholdExec(Task* task);
void FootholdDisplay(Task* task);

// The data the footholds draw and collide with. Taken from the data module
// when the footholds are made, unless an override is set (null: none).
struct FootholdLook {
    const VxObject* mesh;        // node with a mesh model
    const VxObject* collision;   // land template of the foothold
    const VxObject* collision2;  // land template of its child
    VxObject* crumbleEven;
    VxObject* crumbleOdd;
    const VxMotion* crumbleMotion;  // 60 frames
    const VxObject* pieces;         // broken pieces, siblings
    VxTexlist* texlistEven;
    VxTexlist* texlistOdd;
};
extern const FootholdLook* FootholdLookOverride;

// One broken piece.
struct BrokenPiece {
    VxObject* model;  // the node the piece draws
    const VxVector* scale;
    int32_t active;
    VxVector position;
    int32_t angles[3];
    VxVector velocity;
    int32_t spins[3];
    int32_t frame;
    int32_t lifetime;
    int32_t fadeStart;
    int32_t smoke;
};
struct BrokenPartsWork {
    BrokenPiece pieces[kBrokenPieceCapacity];
    int32_t live;
};

// The pieces of a broken foothold from the nodes of a pieces tree (the node
// and its siblings, at most 25 whatever the tree holds), placed around the
// position turned by the yaw. Null when the tree is empty or no memory.
Task* CreateBrokenParts(const VxObject* tree, const VxVector& position, int32_t yaw);
BrokenPartsWork* BrokenPartsOf(Task* task);
void BrokenPartsExec(Task* task);
void BrokenPartsDisplay(Task* task);
