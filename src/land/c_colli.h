// Collision records, the per-step collision pass and the hit queries.
//
// Every task that touches other tasks owns one `CollisionRecord`: shapes placed
// relative to its ObjectWork, a class 0-9 that decides which other records it
// meets, and the hits the last pass found for it. A task builds its record once
// (`CollisionInit`), enters it into the current step from its exec
// (`CollisionRegister`, which clears the previous hits), and reads its hits in
// its next exec. Once per logic step `CollisionPass` tests the registered
// records class list against class list in a fixed order, records hits and
// damage, and pushes overlapping owners apart.
#pragma once
#include <cstdint>

#include "platform/layout.h"
#include "port/vx_math.h"

struct Task;
struct ObjectWork;

// Shape forms.
enum CollisionForm : uint8_t {
    kShapeSphere = 0,
    kShapeCylinder = 1,
    kShapeTiltedCylinder = 2,
    kShapeBox = 3,
    kShapeSlopeBox = 4,
    kShapeGravityBox = 5,
    kShapeCapsule = 6,
    kShapePlayerBody = 7,
    kShapeSweptSphere = 8,
    kShapeWall = 9,
    kShapeCircle = 10,
};

// Shape flags.
constexpr uint32_t kShapeGivesNoHit = 0x4;
constexpr uint32_t kShapeTakesNoHit = 0x8;
constexpr uint32_t kShapeDisabled = 0x10;
constexpr uint32_t kShapeAbsolute = 0x20;
constexpr uint32_t kShapeOtherOrder = 0x200;
constexpr uint32_t kShapeVulnerable = 0x400;
constexpr uint32_t kShapeNoPushWhenDamaged = 0x4000;
constexpr uint32_t kShapeUnrotated = 0x8000;
constexpr uint32_t kShapeSweptStarted = 0x40000000;

struct CollisionShape {
    uint8_t kind;       // owner's tag; queries select partners by it
    uint8_t form;       // CollisionForm
    uint8_t classMask;  // bits 0-3 push, bits 4-7 refuse
    uint8_t strength;   // bits 0-1 attack, 2-3 defence, 4 damaged, 5-7 damage classes
    uint32_t flags;
    VxVector centre;
    float a, b, c;
    int32_t angleX, angleY, angleZ;
};
static_assert(sizeof(CollisionShape) == 44, "CollisionShape is 44 bytes");

struct CollisionHit {
    uint8_t ownShape;      // 0xFF in a free entry
    uint8_t partnerShape;  // 0xFF marks a free entry
    uint16_t flags;        // bit 0 rests on the partner, bit 1 the partner rests on us
    Task* partner;
};

constexpr int kCollisionHits = 16;
constexpr int kCollisionClasses = 10;

// Record flags.
constexpr uint16_t kCollisionTouched = 0x0001;
constexpr uint16_t kCollisionCarries = 0x0002;
constexpr uint16_t kCollisionSide = 0x0004;
constexpr uint16_t kCollisionRests = 0x0008;
constexpr uint16_t kCollisionPushed = 0x0010;
constexpr uint16_t kCollisionDamaged = 0x0020;
constexpr uint16_t kCollisionNearList = 0x0040;
constexpr uint16_t kCollisionOwnsShapes = 0x8000;

// One per task; hangs from `ObjectWork::collision`.
struct CollisionRecord {
    uint16_t collisionClass;  // 0-9
    int16_t hitCount;
    uint16_t flags;
    uint16_t shapeCount;
    float radius;
    CollisionShape* shapes;  // owned copy (flag 0x8000) or the caller's array
    CollisionHit hits[kCollisionHits];
    VxVector contactNormal;
    Task* owner;
    int16_t lastOwnShape;
    int16_t lastPartnerShape;
    CollisionRecord* lastPartner;
};
KORVALE_ASSERT_LAYOUT32(sizeof(CollisionHit) == 8, "CollisionHit is 8 bytes");
KORVALE_ASSERT_LAYOUT32(sizeof(CollisionRecord) == 168, "CollisionRecord is 168 bytes");

// Class list capacities (class 4 holds 511).
extern const uint16_t CollisionClassCapacity[kCollisionClasses];

// ---- Set-up ----
int32_t CollisionInit(Task* task, const CollisionShape* shapes, int32_t count, int32_t collisionClass);
int32_t CollisionInitShared(Task* task, CollisionShape* shapes, int32_t count, int32_t collisionClass);
// Frees the owned shape copy, then the record, and clears the pointer.
void CollisionFree(Task* task);
void CollisionResetHits(Task* task);
// 1 when appended to its class list of this step; 0 without a record, for a
// task being freed, for a full list or a class above 9.
int32_t CollisionRegister(Task* task);
void CollisionCalcRadius(Task* task);
void CollisionSetRadius(Task* task, float radius);
int32_t CollisionGetClass(const Task* task);
void CollisionShapeCenter(const ObjectWork* object, const CollisionShape* shape, VxVector* out);
void CollisionSetShapeCenter(Task* task, int32_t index, const VxVector* centre);
void CollisionEnableShape(Task* task, int32_t index);
void CollisionDisableShape(Task* task, int32_t index);
void CollisionSetShapeAttack(Task* task, int32_t index, int32_t level);
void CollisionSetShapeDefence(Task* task, int32_t index, int32_t level);
// Class-2 (0) or class-3 (1) registrations of the previous step; -1 otherwise.
int32_t CollisionGetPrevClassCount(int32_t which);
// The class-2 (0) or class-3 (1) list those counts refer to (entries from 0 to
// the count), or null otherwise. Tasks registered earlier in the current step
// overwrite its first entries.
Task* const* CollisionGetPrevClassList(int32_t which);
// Stage start: empties every list, forgets the hit iterator, gravity axis 3.
void CollisionResetAll();

// ---- The pass ----
void CollisionPass();
// Record pairs whose bounding spheres were compared by the last pass.
extern uint32_t CollisionBoundingTests;

// The players' near-object lists (players 0 and 1): objects within 100 units
// of the player's record seen by the last pass, each list ended by an entry
// with a null object.
struct CollisionNearEntry {
    ObjectWork* object;
    float squaredDistance;
};
constexpr int kNearKind17Capacity = 256;
constexpr int kNearOtherCapacity = 912;
extern CollisionNearEntry PlayerNearKind17[2][kNearKind17Capacity + 1];
extern CollisionNearEntry PlayerNearOther[2][kNearOtherCapacity + 1];
extern uint16_t PlayerNearKind17Count[2];
extern uint16_t PlayerNearOtherCount[2];

// ---- Queries ----
int32_t CollisionGetHitCount(const Task* task);
int32_t CollisionWasHit(const Task* task);
int32_t CollisionIsDamaged(const Task* task);
CollisionHit* CollisionGetHit(Task* task, int32_t index);
int32_t CollisionGetSideNormal(const ObjectWork* object, VxVector* out);
Task* CollisionNearestClass9HitAhead(Task* task, int32_t angle);
Task* CollisionNearestKindHitAhead(Task* task, int32_t angle);
void CollisionResetHitIterator();

CollisionHit* CollisionNextPlayerHit(Task* task);
Task* CollisionNextPlayerHitTask(Task* task);
CollisionHit* CollisionNextClass1Hit(Task* task);
Task* CollisionNextClass1HitTask(Task* task);
CollisionHit* CollisionNextClass23Hit(Task* task);
Task* CollisionNextClass23HitTask(Task* task);
CollisionHit* CollisionNextClass45Hit(Task* task);
Task* CollisionNextClass45HitTask(Task* task);
CollisionHit* CollisionNextPlayerHitOnShape(Task* task, int32_t ownShape);
CollisionHit* CollisionNextHitOnShapeByKind(Task* task, int32_t ownShape, int32_t kind);
CollisionHit* CollisionNextHitByPartnerKind(Task* task, int32_t kind);
CollisionHit* CollisionNextRestingOnHit(Task* task);
CollisionHit* CollisionNextRestingOnMeHit(Task* task);
