// TREASURE (a treasure chest) and COFFIN: solid boxes that only the two
// treasure-hunting characters can smash, with an attack. A smashed box bursts
// into flying pieces with a breaking sound and stays smashed for the rest of
// the stage (its placement slot keeps a byte), also when its placement spawns
// again. One code serves both kinds and both stages that place them; a row of
// `kTreasureKinds` holds what differs between the kinds, and the stage data of
// each set (models, texture lists, land template, piece tables) is looked up
// by names of our own (src/kernel/stage_data.cpp).
//
// Task records: the ObjectWork (action 0 intact, 1 smashed), the land node of
// the solid body in the user-work slot (none when the pool had no free node or
// the data lacks the template), the data set in the first spare word and the
// requested action (-1 none) in the second.
#pragma once
#include <cstdint>

#include "port/vx_math.h"

struct Task;
struct VxMeshModel;
struct VxObject;
struct VxTexlist;
struct CrashPiece;

// The data sets: stage 26's chest, stage 26's coffin, stage 25's chest (also
// placed on stage 59).
enum class TreasureSet : uint8_t { Stage26Treasure = 0, Stage26Coffin = 1, Stage25Treasure = 2 };
constexpr int kTreasureSets = 3;
// The three looks of a box, chosen by the placement's scale z.
constexpr int kTreasureLooks = 3;

// What differs between the two kinds.
struct TreasureKind {
    VxVector centre;   // of the collision box, from the object's position
    float a, b, c;     // the box's half sizes
    float nearRadius;  // the body is solid while a player is this near
    int32_t pieces;    // rows of each piece table
    float pieceRaise;  // the pieces start this far above the position
    float speed, spin;
    VxVector startVelocity;
};
extern const TreasureKind kTreasureKind;  // TREASURE
extern const TreasureKind kCoffinKind;    // COFFIN
const TreasureKind& TreasureKindOf(TreasureSet set);

// One data set: per look the model, its texture list and its piece table (the
// kind's count of rows), and the body's land template.
struct TreasureLook {
    VxMeshModel* model[kTreasureLooks];
    VxTexlist* texlist[kTreasureLooks];
    const CrashPiece* pieces[kTreasureLooks];
    const VxObject* landTemplate;
};
// Tests put a set's look here in place of the data module's.
extern const TreasureLook* TreasureLookOverride[kTreasureSets];
// The set's look from the data module (or the override), checked: a table or
// model that does not lie in the data module reads as null (said once).
TreasureLook TreasureLookNow(TreasureSet set);

// The stage-data names of a set: the model (a VxObject node whose model is a
// mesh model), texture list and piece table (CrashPiece rows) of a look, and
// the land template (a VxObject node with a land collision model).
enum class TreasureData : uint8_t { Model, Texlist, Pieces, LandTemplate };
const char* TreasureDataName(TreasureSet set, TreasureData data, int32_t look);

// Collision class and attributes of the body.
constexpr uint32_t kTreasureBodyAttributes = 0x40000001u;
constexpr uint16_t kTreasureSolidFlag = 0x100;
constexpr int32_t kTreasureBreakEffect = 0x1011;
constexpr float kTreasureDefaultRangeSquared = 168100.0f;

// The look of a placement: trunc(|scale z|) mod 3, through the float-to-int
// helper and an unsigned remainder, so that NaN, infinite and huge values also
// pick one of the three.
int32_t TreasureLookIndex(float scaleZ);

// 1 when the task belongs to a player (its own task, a kind-5 task naming it
// in its next byte, or a child of a player task) whose character is one of the
// two treasure hunters (4, 5) and whose action is 59 or 71 to 78.
int32_t IsTreasureHunterAttacking(const Task* task);

// Object-list load functions.
void LoadObjectTreasure(Task* task);         // stage 26
void LoadObjectTreasureStage25(Task* task);  // stage 25 (and 59): its own data
void LoadObjectCoffin(Task* task);           // stage 26

void ObjectTreasureExec(Task* task);
void ObjectCoffinExec(Task* task);
void ObjectTreasureWait(Task* task);
void ObjectCoffinWait(Task* task);
void BreakTreasure(Task* task);
void BreakCoffin(Task* task);
void ObjectTreasureDisplay(Task* task);
void ObjectCoffinDisplay(Task* task);

// The plain boxes drawn when a look's model is missing (ARGB), one per look.
constexpr uint32_t kTreasurePlainColours[kTreasureLooks] = {0xFFA07030u, 0xFF808890u, 0xFFC0A040u};
