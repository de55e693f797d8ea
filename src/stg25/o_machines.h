// Stage 25's machines and furnishings (also stage 59's; stage 26 places the
// same kinds with its own rows): SPINNER and SHAFT (machinery looping a
// 100-frame motion), FAN (a turning fan), MECHA (a machine in two variants),
// PAINTING (a picture on the wall, lit by the lights near it) and STORE (a
// solid piece of furniture). Only STORE is solid; none acts on a player.
//
// Placement: s = scale x + 1 sizes every kind; angle Y turns it. SPINNER and
// SHAFT advance scale y + 1 motion frames a frame and keep the current frame
// in scale z. FAN spins by angle Z a frame (its spin angle in the task's
// second spare word, random at load). MECHA's variant is trunc(|scale z|)
// mod 2, PAINTING's and STORE's colour trunc(|scale z|) mod 3 (through the
// float-to-int helper and an unsigned remainder, so NaN and huge values pick
// one too). PAINTING also turns about X by angle X. STORE's solid body is a
// land node copied from its template, turned by all three angles and scaled
// by s, counted only while a player is within 67.8 units; a STORE that gets
// no node does without it.
//
// The kinds' models are rows of Stg25ModelRow (a model node and its texture
// list) looked up through Stg25ObjFinds(); a missing model is drawn as the
// plain shape in the kind's colour, said once.
#pragma once
#include <cstdint>

#include "platform/layout.h"
#include "src/kernel/task.h"
#include "src/stg25/stg25_objects_data.h"

struct VxObject;
struct VxTexlist;
struct VxMotion;

// One model of a chamber kind as the stage data holds it (8 bytes): the
// model's node (its model a chunk or a mesh model, as the kind draws it) and
// the texture list it draws with.
struct Stg25ModelRow {
    Ref32<VxObject> node;
    Ref32<VxTexlist> texlist;
};
KORVALE_ASSERT_LAYOUT32(sizeof(Stg25ModelRow) == 8, "Stg25ModelRow is 8 bytes");

// Row `index` of the item's table of `rows` model rows, taken only when the
// whole table lies in the data module and every node, its model (a mesh
// model when `mesh`, else a chunk model) and texture list lie there too;
// null (said once) otherwise, or for an index outside the table.
const Stg25ModelRow* Stg25ModelRowOf(Stg25ObjData item, int32_t rows, int32_t index, bool mesh);

// The kinds' tuning.
constexpr int32_t kMachineMotionFrames = 100;
constexpr float kStoreNearRadius = 67.8f;
constexpr uint32_t kStoreSolidAttributes = 0x40000001u;
constexpr uint16_t kStoreSolidFlag = 0x100;
constexpr uint32_t kMachineDrawBits = 0x2400u;
constexpr int32_t kMechaVariants = 2, kPaintingColours = 3, kStoreColours = 3;
constexpr float kPaintingLightRadius = 60.0f;
// The plain shapes' colours (ARGB) for missing models.
constexpr uint32_t kSpinnerPlainColour = 0xFF8090A0u;
constexpr uint32_t kShaftPlainColour = 0xFF708070u;
constexpr uint32_t kFanPlainColour = 0xFFA0A0B0u;
constexpr uint32_t kMechaPlainColour = 0xFF806050u;
constexpr uint32_t kPaintingPlainColour = 0xFFB08040u;
constexpr uint32_t kStorePlainColour = 0xFF604830u;

// Load functions of the rows.
void LoadObjectSpinner(Task* task);   // "SPINNER"
void LoadObjectShaft(Task* task);     // "SHAFT"
void LoadObjectFan(Task* task);       // "FAN"
void LoadObjectMecha(Task* task);     // "MECHA"
void LoadObjectPainting(Task* task);  // "PAINTING"
void LoadObjectStore(Task* task);     // "STORE"

namespace stg25 {
void ObjectSpinnerExec(Task* task);
void ObjectShaftExec(Task* task);
void ObjectSpinnerDisplay(Task* task);
void ObjectShaftDisplay(Task* task);
void ObjectFanExec(Task* task);
void ObjectFanDisplay(Task* task);
void ObjectMechaDisplay(Task* task);
void ObjectPaintingDisplay(Task* task);
void ObjectStoreExec(Task* task);
void ObjectStoreDisplay(Task* task);

// The motion frame after one step: frame + speed; past 100 it loses 100, and
// when it is still past it, it starts again at 0.
float NextMachineFrame(float frame, float speed);
// The selectors: trunc(|scale z|) mod the count, through the float-to-int
// helper with an unsigned remainder.
int32_t ChamberSelector(float value, int32_t count);
// The fan's spin angle (16-bit units).
int32_t FanSpinAngle(const Task* task);
}  // namespace stg25
