// The machines and furnishings of stages 25 and 26 (stage 59 places stage
// 25's): SPINNER and SHAFT (machinery looping a 100-frame motion), FAN (a
// turning fan), MECHA (a machine in two variants), PAINTING (a picture on the
// wall, lit by the lights near it) and STORE (a solid piece of furniture).
// Only STORE is solid; none acts on a player. One code serves both stages; a
// ChamberMachineStage record holds what differs between them: where the
// stage looks its models up (its finds and its item of each model) and how
// FAN draws its size (stage 25 scales the model and its view radius, stage
// 26 multiplies the matrix).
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
// A missing model is drawn as the stage's plain shape in the kind's colour,
// said once.
#pragma once
#include <cstdint>

#include "platform/layout.h"
#include "port/vx_math.h"
#include "src/kernel/task.h"
#include "src/stagecommon/stage_data_finds.h"

struct VxChunkModel;
struct VxMeshModel;
struct VxObject;
struct VxTexlist;

// One model of a chamber kind as the stage data holds it (8 bytes): the
// model's node (its model a chunk or a mesh model, as the kind draws it) and
// the texture list it draws with.
struct ChamberModelRow {
    Ref32<VxObject> node;
    Ref32<VxTexlist> texlist;
};
KORVALE_ASSERT_LAYOUT32(sizeof(ChamberModelRow) == 8, "ChamberModelRow is 8 bytes");

// The models the machines look up, one stage item each.
enum class ChamberMachineItem : uint8_t {
    SpinnerTree,     // SPINNER: its object tree (chunk models)
    SpinnerMotion,   // its 100-frame motion
    SpinnerTexlist,  //
    ShaftTree,       // SHAFT: the same three
    ShaftMotion,
    ShaftTexlist,
    FanModel,  // chunk model node
    FanTexlist,
    MechaModels,     // 2 ChamberModelRow rows (chunk models)
    PaintingModels,  // 3 ChamberModelRow rows (mesh models)
    StoreModels,     // 3 ChamberModelRow rows (mesh models)
    StoreSolid,      // the land node template of STORE's body
    Count,
};
constexpr int kChamberMachineItems = int(ChamberMachineItem::Count);

// What the checks of a stage's records found whole, kept per stage so that
// a display checks a table once for each data module.
struct ChamberMachineChecks {
    const void* rows[kChamberMachineItems];
    const void* tree[2];    // SPINNER's, SHAFT's
    const void* motion[2];  // SPINNER's, SHAFT's
};

// What differs between the stages.
struct ChamberMachineStage {
    const char* label;                    // "stage 25": the lines said about misses start with it
    StageDataFinds& (*finds)();           // the stage's finds
    int32_t items[kChamberMachineItems];  // the stage's item of each model
    bool fanScalesModel;  // FAN: true draws the model uniformly scaled (its view radius too), false scales the matrix
    VxChunkModel* (*plainShape)();  // the stand-in of missing models
    // PAINTING's lit draw of a mesh model scaled by a vector (the stage's
    // scaled-draw helper, lit by the lights near the position).
    void (*drawMeshScaledLit)(const VxVector* scale, const VxVector* position, const VxAngle3* angles,
                              VxMeshModel* model);
    ChamberMachineChecks* checks;
};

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

// Row `index` of the stage item's table of `rows` model rows, taken only when
// the whole table lies in the data module and every node, its model (a mesh
// model when `mesh`, else a chunk model) and texture list lie there too; null
// (said once) otherwise, or for an index outside the table. `checked` keeps
// the table last found whole (an override is taken as it is).
const ChamberModelRow* ChamberModelRowOf(StageDataFinds& finds, int32_t item, int32_t rows, int32_t index, bool mesh,
                                         const void** checked);

// The selectors: trunc(|value|) mod the count, through the float-to-int
// helper with an unsigned remainder.
int32_t ChamberSelector(float value, int32_t count);
// The motion frame after one step: frame + speed; past 100 it loses 100, and
// when it is still past it, it starts again at 0.
float NextMachineFrame(float frame, float speed);
// The fan's spin angle (16-bit units).
int32_t FanSpinAngle(const Task* task);

namespace chamber {
// The loaders' work after the range check (false: out of range, nothing
// done): SPINNER and SHAFT (motion frame 0), FAN (a random spin angle, the
// shared exec), MECHA and PAINTING (the range-check exec), STORE (the shared
// exec, the body from the stage's template).
bool LoadMotion(Task* task, TaskCallback exec, TaskCallback display);
bool LoadFan(Task* task, TaskCallback display);
bool LoadStill(Task* task, TaskCallback display);
bool LoadStore(Task* task, const ChamberMachineStage& stage, TaskCallback display);

// The execs: SPINNER's and SHAFT's motion step; FAN's and STORE's, one
// function for both stages.
void MotionExec(Task* task);
void ObjectFanExec(Task* task);
void ObjectStoreExec(Task* task);

// The displays, with the stage's models.
void MotionDisplay(Task* task, const ChamberMachineStage& stage, bool shaft);
void FanDisplay(Task* task, const ChamberMachineStage& stage);
void MechaDisplay(Task* task, const ChamberMachineStage& stage);
void PaintingDisplay(Task* task, const ChamberMachineStage& stage);
void StoreDisplay(Task* task, const ChamberMachineStage& stage);
}  // namespace chamber
