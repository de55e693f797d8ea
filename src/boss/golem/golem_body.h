// What the golem's own files share: the body record beside GolemWork (the
// motion controller's table, the node matrices the display records, the
// child tasks), the data-module records the body reads, and the small rules
// (sectors, reach, motion lists) both the states and the parts use.
#pragma once

#include <cstdint>

#include "port/vx_math.h"
#include "port/vx_motionctl.h"
#include "port/vx_object.h"
#include "src/boss/golem/golem.h"

struct Task;
struct ObjectWork;
struct VxTexlist;

namespace golem {

constexpr int kMotionEntries = 64;
constexpr int kBodyParts = 9;
constexpr int kRecordedNodes = 16;

// Motion numbers of the table (the same in both variants).
constexpr int32_t kMotionIntro = 0;
constexpr int32_t kMotionIdle = 1;
constexpr int32_t kMotionDefeat = 63;
constexpr int32_t kRightFirstBase = 2;  // raise, first slam, rest, second slam, rest; + 5 x level
constexpr int32_t kLeftFirstBase = 17;
constexpr int32_t kDoubleSlamBase = 32;  // raise, strike twice, head strike, recovery; + 4 x level
constexpr int32_t kTurnLeftBase = 44;    // state 7: start, sweep, end; + 3 x level
constexpr int32_t kTurnRightBase = 53;   // state 8

// The direction of each hand's reach point in the golem's frame:
// right (-42, 0, 203), left (28, 0, 190).
constexpr int32_t kRightReachYaw = -2127;
constexpr int32_t kLeftReachYaw = 1527;

constexpr float kNearRadius = 165.0f;
constexpr uint8_t kShotKind = 6;
constexpr int32_t kChipLimit = 60;

// Hands and head as the display records them.
enum Node { kHead = 0, kRightHand = 1, kLeftHand = 2, kNamedNodes = 3 };

// A body collision part of the data module's collision table: a land-node
// template (a node with a collision model, no links).
using ColiPart = VxObject;

// Per fight, beside GolemWork; one golem lives at a time.
struct Body {
    Task* task;
    MotionControl* motion;  // in the boss work, else `ownMotion`
    MotionControl ownMotion;
    MotionTableEntry* table;                // 64 entries, checked
    const ColiPart* coliTable;              // 9 templates, checked
    const Ref32<VxObject>* correspondence;  // 9 motion nodes (32-bit words), checked
    VxObject* model;                        // the golem's tree (null: not drawn)
    VxTexlist* texlist;
    VxObject* named[kNamedNodes];  // head, right hand, left hand nodes
    const VxObject* upperBody;     // part templates with the extra shapes
    const VxObject* lowerBody;
    VxMatrix namedWorld[kNamedNodes];
    VxMatrix nodeWorld[kRecordedNodes];  // by draw order of the nodes with models
    bool nodeSeen[kRecordedNodes];
    Task* partTasks[kBodyParts];
    Task* hands[2];
    Task* head;      // glow task (hero) or head collision (scientist)
    Task* weakSpot;  // hero-side
    Task* player0Task;
};

extern Body* CurrentBody;  // null when no golem lives

// Chip-damage state of the scientist-side weak points: the golem counts the
// cooldowns down; a weak point sets its chip-target flag while its armour can
// take chip hits this frame.
inline bool HeroSide(const GolemWork* w) { return w->variant == 0; }

int32_t AngleOfXZ(float x, float z);    // 16-bit angle of atan2(z, x)
int32_t DirectionOf(float x, float z);  // 0x4000 - that angle
int32_t SectorOfDirection(int32_t direction);
int32_t PlayerDirection();  // player 0 seen from the centre
float PlayerHorizontalDistance();
bool PlayerNear();
int32_t SlamMotionLevel(int32_t level);  // level 3 uses the level-2 motions
void PlayGolemSound(Task* golem, int32_t effect, int32_t volume);
bool MotionIs(const MotionControl* c, int32_t n);  // playing n, not blending
bool MotionEnded(const MotionControl* c, int32_t n);
bool FramePassed(const MotionControl* c, float frame);  // this step crossed it
void HandWorldPosition(int hand, VxVector* out);
void NodePosition(const VxMatrix& m, VxVector* out);
void MatrixAngles(const VxMatrix& m, VxAngle3* out);

// Child tasks (golem_parts.cpp).
bool CreateGolemParts(Task* golem, GolemWork* w);
void FreeBodyParts(Task* golem);
void ChipDamageTest(Task* golem, GolemWork* w);
void DisplayGolem(Task* golem);

}  // namespace golem
