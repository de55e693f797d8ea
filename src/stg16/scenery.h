// Stage 16's scenery and the functions its objects share:
// - "EFLENSF0", a lens-flare source (drawn in the third display pass; with bit
//   0 of its X angle it joins the flare registry and then draws only while no
//   registered flare is nearer to the camera);
// - "FLAG" and "FLAGLOW", waving flags: the model of frame (start + frame
//   counter) mod 24 of one of two 24-frame animations (bit 0 of the Z angle);
//   the two rows use different animation sets;
// - "BOARD" (a sign board without collision), "BOARD2" (a solid board) and
//   "POLE" (a solid pole);
// - "FAN", a fan whose blades turn by the Z angle each step and which whirs
//   while a player is within 200;
// - "BONE", a carriable bone that may free an animal the first time it is
//   carried.
// The objects of one floor stand down while the players are all on the other
// (IsOnOtherLevel of stg16_level.h), but for the flags and flares.
#pragma once
#include <cstdint>

#include "port/vx_math.h"
#include "src/kernel/task.h"

struct VxChunkModel;
struct VxObject;
struct CollisionShape;
struct LandObjectNode;
enum class Stg16Data : uint16_t;

// The flare registry: the registered sources (empty entries null).
constexpr int32_t kStg16FlareSlots = 6;
extern Task* Stg16FlareRegistry[kStg16FlareSlots];
// 1 unless another registered flare is nearer to the current viewport's
// camera than this one (ties are not nearer).
int32_t IsNearestFlare(const Task* flare);
// The flares draw only on the upper floor or within 70 of (x 200, z 0).
constexpr float kFlareNearSquared = 4900.0f;
constexpr float kFlareCentreX = 200.0f, kFlareCentreZ = 0.0f;

// The flags' animations: 24 frames each, two animations a set.
constexpr int32_t kFlagFrames = 24;
// The frame a flag shows at a frame count, from its start frame.
inline int32_t FlagFrame(uint32_t start, uint32_t frameCounter) { return int32_t((start + frameCounter) % 24u); }

// The fan's whir: effect 8 at volume offset 90 for 15 frames while a player
// is within 200.
constexpr int32_t kFanSound = 8, kFanVolume = 90, kFanSoundFrames = 15;
constexpr float kFanHearing = 200.0f;

// The bone's chance to free an animal the first time it is carried.
inline float BoneAnimalChance(uint8_t code) { return float(code / 16) * 0.1f + 0.05f; }

// The object list's loaders.
void ObjectLensFlare16(Task* task);  // "EFLENSF0"
void ObjectFlag16(Task* task);       // "FLAG"
void ObjectFlagLow16(Task* task);    // "FLAGLOW"
void ObjectBoard16(Task* task);      // "BOARD"
void ObjectBoard2_16(Task* task);    // "BOARD2"
void ObjectPole16(Task* task);       // "POLE"
void ObjectFan16(Task* task);        // "FAN"
void ObjectBone16(Task* task);       // "BONE"

// The stage's scaled drawing: the model with the current matrix scaled by s
// (its bounding radius scaled for the draw); the tinted one with a colour
// (kNoTint: none) on a model of the tintable kind.
void DrawModelScaled(VxChunkModel* model, float s);
void DrawModelScaledTinted(int32_t argb, VxChunkModel* model, float s);
// 1 when the world point, turned by the current matrix, lies in front of the
// camera at a view depth between 15 and 450 and within the rocks' screen box.
int32_t IsOnScreenForRocks(const VxVector* point);

// ---- The stage data the objects share ----

// The chunk model of the item's node, or null (said once).
VxChunkModel* Stg16ChunkModel(Stg16Data item);
// A land-node template: the item's node whose model is a land collision
// model lying whole in the data module (any record for a test's override),
// or null (said once).
const VxObject* Stg16SolidTemplate(Stg16Data item);
// The object's solid: a pooled land node copied from the template, placed at
// the object's position with the angles and scale given, added to the
// dynamic collision list with the attributes and kept in the user-work slot
// (which must be empty). Null (no solid, nothing kept) without a template, a
// free node or room on the list. `FreeTaskLandObject` (src/boss/common) takes
// it back.
LandObjectNode* Stg16AddSolid(Task* task, const VxObject* templ, const VxAngle3& angles, const VxVector& scale,
                              uint32_t attributes);
// The item's `count` collision shapes (CollisionShape records) of the stage
// data, or the built-in ones.
const CollisionShape* Stg16Shapes(Stg16Data item, const CollisionShape* builtIn, int32_t count);

// The plain shapes' colours drawn in place of missing models (ARGB).
constexpr uint32_t kFlagPlainColour16 = 0xFFD04040u;
constexpr uint32_t kBoardPlainColour16 = 0xFFC0A070u;
constexpr uint32_t kPolePlainColour16 = 0xFF707070u;
constexpr uint32_t kFanPlainColour16 = 0xFF6080A0u;
constexpr uint32_t kBonePlainColour16 = 0xFFE8E0C8u;
