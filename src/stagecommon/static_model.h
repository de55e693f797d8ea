// Decorations that only stand where the placement put them: one mesh model and
// its texture list, some with a fixed collision, sharing one exec, one display
// and one destructor (stage 7's cart parts, weeds, lattices, rails, rings and
// fences; the plain props of stage 6 and later stages use the same three), and
// stage 7's waving water weed, a morphing model.
//
// Such a task borrows two work slots for stage data: the velocity-work slot
// holds its mesh model, the aux-work slot its texture list. Neither belongs to
// the task, so StaticModelDestructor clears both before FreeTask frees the
// slots. A decoration whose model the stage data lacks draws a plain box and
// says so once in the debug output.
#pragma once
#include <cstdint>

#include "src/kernel/task.h"

struct VxMeshModel;
struct VxTexlist;
struct VxMatrix;

// ---- The shared exec, display and destructor ----

// The range check (the placement slot's unload range squared, or 168,100
// without a slot); in range and with a collision record: CollisionRegister.
void StaticModelExec(Task* task);
// Texture list, then the model at the position, turned about Y only (next-action
// byte 0) or about Z, Y and X (non-zero; zero angles skipped), scaled by the
// sway the action byte picks (1 slow, 2 faster, from the phase in the word
// after the flags plus the stage frame counter), drawn by epDrawModel.
void StaticModelDisplay(Task* task);
// Clears the velocity-work and aux-work slots (borrowed stage data).
void StaticModelDestructor(Task* task);

// The sway modes of the action byte.
enum : uint8_t { kStaticSwayNone = 0, kStaticSwaySlow = 1, kStaticSwayFast = 2 };

// The sway scale the display applies for action byte `mode` at time `t` (phase
// plus frame counter): mode 1 (1 - 0.02 s, 1 + 0.04 s, 1 - 0.02 s) with
// s = sin(t x 768); mode 2 (1 - 0.05 s, 1 + 0.05 s, 1) with s = sin(t x 1024);
// any other mode (1, 1, 1). Returns true when a scale applies.
bool StaticModelSwayScale(uint8_t mode, uint32_t t, VxVector* out);

// Stores the model and texture list in the borrowed slots and installs the
// shared exec, display and destructor (the loaders' common part, for the
// decorations of other stages). False when the task went out of range (it is
// being freed) or has no ObjectWork.
bool StaticModelSetup(Task* task, VxMeshModel* model, VxTexlist* texlist);

// The range every loader and the exec test against.
float StaticModelRange(const Task* task);

// A texture list of the stage data by name when its record lies inside the
// data module, else null.
VxTexlist* FindStaticModelTexlist(const char* name);
// Draws the mesh model at the current matrix (through the depth-sorted queue
// when `sorted`, else directly), or the plain box when it is null.
void DrawStaticModelOrBox(VxMeshModel* model, bool sorted);
// Frees the records a task's velocity-work and aux-work slots (and, with
// `user`, its user-work slot) hold before a loader borrows the slots, so that
// nothing is lost when a row gives the task work records of its own.
void FreeWorkSlotsBeforeBorrowing(Task* task, bool user);
// The start of a static model's or swaying prop's draw: the texture list in
// the aux-work slot (when set) taken, the matrix pushed, translated to the
// object and turned by its rotation mode (a nonzero next-action byte turns
// about z, y and x, zero about y alone). Returns the pushed matrix, or null
// with the stack full (nothing pushed).
VxMatrix* BeginStaticModelDraw(const Task* task);

// The plain box drawn for a decoration whose model is missing (ARGB).
constexpr uint32_t kStaticModelPlainColour = 0xFF8CA05Au;

// ---- Stage 7's decorations (loads of the object-list rows) ----
void ObjectMiTruckP(Task* task);    // "MITRUCKP": cart parts, two shapes
void ObjectMiKusa(Task* task);      // "MIKUSA": weed, turned by all three angles
void ObjectMiLatti(Task* task);     // "MILATTI": lattice, one shape
void ObjectMiRail(Task* task);      // "MIRAIL": rail, turned by all three angles
void ObjectMiRing(Task* task);      // "MIRING": ring
void ObjectMiFence(Task* task);     // "MIFENCE": fence, two shapes
void ObjectNoColSkull(Task* task);  // "NOCOLSKULL": the common skull without collision
// The stage data's names of a decoration's model (a VxObject node over a mesh
// model) and texture list by row name ("MITRUCKP", "MIKUSA", "MILATTI",
// "MIRAIL", "MIRING", "MIFENCE"); null for another name.
const char* StaticModelDataName(const char* row);
const char* StaticModelTexlistName(const char* row);

// ---- The waving water weed ("MIZUKUSA") ----
// Its animation frame (a float in the user-work slot) runs 0..7: forward by
// 0.1 a frame, back by 0.07; the next-action byte is the direction.
constexpr float kWeedLastFrame = 7.0f;
constexpr float kWeedForwardStep = 0.1f;
constexpr float kWeedBackStep = 0.07f;
enum : uint8_t { kWeedForward = 0, kWeedBack = 1 };
// Its stage data: the node tree (chunk models), its motion and its vertex
// shape motion (8 frames each) and its one-texture list.
constexpr const char* kWeedTreeName = "korvaleStg07WaterWeed";
constexpr const char* kWeedMotionName = "korvaleStg07WaterWeedMotion";
constexpr const char* kWeedShapeName = "korvaleStg07WaterWeedShape";
constexpr const char* kWeedTexlistName = "korvaleStg07WaterWeedTexlist";
void ObjectMiZuKusa(Task* task);
void WeedExec(Task* task);
void WeedDisplay(Task* task);
void WeedDestructor(Task* task);
// The weed's frame (0 without a task or user work), and setting it.
float WeedFrame(const Task* task);
void SetWeedFrame(Task* task, float frame);

// ---- Destructor of props with a pulse (stage 5) ----
// Clears the velocity-work, aux-work and user-work slots: the model index or
// model, the texture list and the sway speed are plain values, not records.
void PropDestructor(Task* task);
