// What stage 28's burning kinds and solid pieces share (snake pieces, dishes,
// awnings, torch cups, the scenery): the flame frame in the task's first
// spare word, the flame material around a flame (the fire kinds' light form
// with the fog off, the stage's fire pack current), the camera-facing turn,
// the solid land node in the user-work slot (none without a free node or a
// template: then no write and no nearness test), the range checks and the
// crackle.
#pragma once
#include <cstdint>

#include "port/vx_math.h"
#include "src/kernel/task.h"
#include "src/land/c_colli.h"
#include "src/stg28/stg28_data.h"

struct LandObjectNode;
struct VxChunkModel;
struct VxObject;
struct VxTexlist;

namespace stg28 {

constexpr uint32_t kFire28FlameFrames = 16;
constexpr float kFire28DefaultRange2 = 168100.0f;  // 410 units
constexpr uint8_t kFire28Class = 4;
constexpr uint16_t kFire28NearFlag = 0x100;
constexpr uint32_t kFire28LowTwo = 0x3u;  // land node flags cleared
constexpr uint32_t kFire28LowThree = 0x7u;
constexpr uint32_t kFire28PlainBody = 0xFF606060u;
constexpr uint32_t kFire28PlainFlame = 0xFFFF3020u;

void Fire28StartFrame(Task* task);
void Fire28AdvanceFrame(Task* task);
float Fire28RangeSquared(const Task* task);
// The range check of a load or an exec: false when the task was freed (or
// lacks its work).
bool Fire28BeginLoad(Task* task);
bool Fire28InRange(Task* task);
bool Fire28FirstPlayerWithin(const VxVector& p, float distance);
// Sound 5 at p for 15 frames when the first player is within 120 units.
void Fire28Crackle(uint32_t owner, const VxVector& p);
VxTexlist* Fire28FlameList();
void Fire28BeginFlames();
void Fire28EndFlames();
int32_t Fire28CameraAngleY();
// Turns the current matrix about y by the camera's angle less the object's
// (skipped when 0).
void Fire28FaceCamera(int32_t objectAngleY);
VxChunkModel* Fire28Chunk(Stg28Data item);
void Fire28UseTexlist(Stg28Data item);
// The billboard with the frame in its texture word; a plain flame of half
// height `half` without a model.
void Fire28DrawBillboard(VxChunkModel* model, uint32_t frame, float half);
void Fire28DrawChunk(VxChunkModel* model, float hx, float hy, float hz);
const VxObject* Fire28LandTemplate(Stg28Data item);
LandObjectNode* Fire28TakeSolid(Task* task, Stg28Data templateItem, uint32_t attributes, uint32_t clearFlags,
                                const VxVector& at, int32_t ax, int32_t ay, int32_t az);
// ObjectWork flag 0x100 while a player is within `radius` of the node (no
// node: left alone).
void Fire28NearSolid(Task* task, float radius);
CollisionShape Fire28Shape(uint8_t form, uint8_t mask, uint8_t strength, uint32_t flags, VxVector centre, float a,
                           float b, float c = 0.0f, int32_t angleZ = 0);
// trunc(|value|) mod choices through the float-to-int helper and an unsigned
// remainder.
int32_t Fire28Choice(float value, uint32_t choices);
// Pushes, translates to the object (lifted) and turns by its angle y.
bool Fire28PushAt(const ObjectWork* o, float lift);

}  // namespace stg28
