// Stage 43's (and stage 53's) targets, platforms and signs: the shaking
// target "VULCAN", the hovering lock-on targets "LOCKON" and "LOCKON_FAR",
// the solid platform "STAGE", the gate frame "GATE", and the signs
// "SIGNEND", "INDCTR" and "ARROW". Each load function first runs the range
// check (the slot's range, 168,100 without one) and sets up nothing when the
// object is out of range.
//
// "VULCAN": four hits of the walker's attacks break it (a hit counts only
// when the two-frame cool-down has run out); each hit kicks its springs and
// flashes it; at the fourth, 9 pieces fly, 20 points, the placement is gone.
// "LOCKON": one breakable part, or two 10 either side (scale y >= 1, the
// twin); it bobs sin((angle z & 0xFFF) x F) x scale x until every part is
// gone, then its debris flies (4 and 3 pieces), 20 points, gone.
// "STAGE" and "GATE" are solid (their template in the dynamic collision
// list); "STAGE" with angle x bit 0 has an extra land part. A "GATE" of cart
// 0 (scale x below 1) scrolls its field forward by 8 a frame, one of cart 1
// the other way, and is lit (list A) while its cart moves.
// The signs are drawn only: "SIGNEND" bobs, its arrow turned by scale x
// quarter turns and blinking; "INDCTR" scrolls its screen; "ARROW" blinks its
// two halves in turn.
//
// F is StageFrameCounter. Each kind reads the running stage's finds (stage
// 53's while it runs, else stage 43's).
#pragma once
#include <cstdint>

#include "platform/layout.h"
#include "port/vx_math.h"
#include "port/vx_object.h"
#include "src/kernel/task.h"
#include "src/stg43/stg43.h"
#include "src/stg43/stg43_data.h"

struct CrashPiece;
struct VxChunkModel;
struct VxMeshModel;

namespace stg43 {

// The kinds' shared look-ups over the running stage's finds (an override as
// it stands): a mesh node's or a chunk node's model, a texture list made
// current when found, a counted piece table whose pieces lie in the module
// (null and a count of 0 otherwise), a random draw in [0, 1).
VxMeshModel* Stage43Mesh(Stg43Data item);
VxChunkModel* Stage43Chunk(Stg43Data item);
void Stage43UseList(Stg43Data item);
const CrashPiece* Stage43PieceTable(Stg43Data item, int32_t* count);
float Stage43Random();
// The exec of the kinds that only check their range.
void CheckRangeOutDefaultExec43(Task* task);

constexpr int32_t kVulcanHits = 4;
constexpr uint8_t kVulcanCoolDown = 2;
constexpr int32_t kTargetScore = 20;
constexpr int32_t kVulcanHitBreakKind = 2, kVulcanBreakKind = 3, kLockOnPartBreakKind = 7;
constexpr int32_t kGateScrollStep = 8;
constexpr int32_t kGateHumEffect = 17, kLockOnHumEffect = 18;
constexpr float kLockOnTwinOffset = 10.0f;

// "VULCAN"'s record (the velocity-work slot).
struct TargetSpringWork {
    VxObject body;        // from the stage's template; the dynamic collision node
    uint32_t attributes;  // its dynamic collision attribute; 0 while not in the list
    float flash;
    VxVector springVelocity;
    VxVector springOffset;
};
KORVALE_ASSERT_LAYOUT32(sizeof(TargetSpringWork) == 84, "TargetSpringWork is 84 bytes");

// "STAGE"'s and "GATE"'s record (the velocity-work slot).
struct SolidNodeWork43 {
    VxObject body;
    uint32_t attributes;
};

// A row of the lock-on debris table: four rows, the small form's two then the
// twin's two.
struct LockOnDebrisRow {
    Ref32<void> texlist;
    Ref32<void> model;  // a mesh model
    uint32_t count;
};
static_assert(sizeof(LockOnDebrisRow) == 12, "a debris row is three words");
constexpr uint32_t kLockOnDebrisRows = 4;
constexpr uint32_t kLockOnDebrisMost = 32;

// The dynamic collision attribute of a model of radius r: 1 with the size
// class of r + 15 in bits 29 and 30 (0 above 200, 1 above 100, 2 above 30,
// else 3).
uint32_t TargetCollisionAttribute(float radius);

void ObjectVulcan(Task* task);
void VulcanExec(Task* task);
void VulcanDisplay(Task* task);
void VulcanDestructor(Task* task);

void ObjectLockOn(Task* task);  // "LOCKON" and "LOCKON_FAR"
void LockOnExec(Task* task);
void LockOnDisplay(Task* task);

void ObjectStage43(Task* task);  // "STAGE"
void Stage43Exec(Task* task);
void Stage43Display(Task* task);
void SolidNode43Destructor(Task* task);

void ObjectGate43(Task* task);  // "GATE"
void Gate43Exec(Task* task);
void Gate43Display(Task* task);

void ObjectSignEnd(Task* task);  // "SIGNEND"
void SignEnd43Exec(Task* task);
void SignEnd43Display(Task* task);

void ObjectIndicator(Task* task);  // "INDCTR"
void IndicatorDisplay(Task* task);

void ObjectArrow43(Task* task);  // "ARROW"
void Arrow43Display(Task* task);

}  // namespace stg43
