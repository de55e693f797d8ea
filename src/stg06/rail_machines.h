// Stage 6's moving scenery beside its grind rails:
//
// - Swinging posts ("RAILOBJCL", "RAILOBJCR"): a post with a part that swings
//   55 degrees each way, left and right versions, one solid shape each. The
//   velocity-work slot borrows the post's model tree (its first child the
//   swinging part), the aux-work slot the texture list; the destructor clears
//   both. The ObjectWork word after the flags is the swing phase.
// - Turning machines ("RAILOBJBR", "RAILOBJBL", "MOTOOL", "MOTOOLF"): the
//   child parts of the model turn at placement scale x degrees a frame (the
//   spin angle in the ObjectWork word after the flags). The wheel ("MOTOOL")
//   also enters a world-placed copy of its collision object into the land's
//   dynamic collision list; the posts only have a single shape.
//
// None of them reacts to players beyond plain collision; all stand still
// while the time-stop mask is set (and stay solid). Without their model they
// draw a plain box (said once per model).
#pragma once
#include <cstdint>

#include "port/vx_object.h"
#include "src/kernel/task.h"
#include "src/stg06/stg06_objects.h"

struct VxTexlist;
struct CollisionShape;

// ---- Swinging posts
// The swing per frame (a period of about 85 frames) and its reach in degrees.
constexpr int32_t kSwingPostPhaseStep = 768;
constexpr float kSwingPostReachDegrees = 55.0f;
void SwingPostExec(Task* task);
void SwingPostDisplay(Task* task);
void SwingPostDestructor(Task* task);
// The swinging part's turn about x for a phase (angle units).
int32_t SwingPostSwingAngle(uint16_t phase);

// ---- Turning machines
// The record in the velocity-work slot (an AllocTagged block).
struct RailMachineWork {
    VxObject copy;    // the collision object placed in the world (model null: none)
    float centre[3];  // its bounding centre in the world
    VxTexlist* texlist;
    VxObject* drawModel;  // the drawn tree (null: a plain box)
    uint8_t entered;      // the copy sits in the dynamic collision list
    uint8_t pad[3];
};
// The set-up shared by the turning machines: `collision` (or null) entered as
// land, `shape` (or null) as the one collision shape of class 4. Out of range
// or without memory the task is left on its loader.
void SpinnerPartsInit(const VxObject* collision, Task* task, VxTexlist* texlist, VxObject* drawModel,
                      const CollisionShape* shape);
void SpinnerPartsExec(Task* task);
void SpinnerPartsDisplay(Task* task);
void SpinnerPartsDestructor(Task* task);
RailMachineWork* RailMachineWorkOf(const Task* task);
// The spin angle's step a frame for a placement scale x (degrees a frame).
int32_t SpinnerPartsStep(float scaleX);

// The margin added to a collision model's radius for the near test and the
// dynamic collision's size class.
constexpr float kRailMachineNearMargin = 15.0f;

// Exported names of the machines' stage data (VxObject trees; the wheel's
// collision object is a VxObject over a land collision model).
constexpr const char* kSwingPostLeftName = "korvaleStg06SwingPostL";
constexpr const char* kSwingPostRightName = "korvaleStg06SwingPostR";
constexpr const char* kRailTurnerRightName = "korvaleStg06RailTurnerR";
constexpr const char* kRailTurnerLeftName = "korvaleStg06RailTurnerL";
constexpr const char* kWheelModelName = "korvaleStg06WheelModel";
constexpr const char* kWheelCollisionName = "korvaleStg06WheelCollision";
constexpr const char* kRailMachineTexlistName = "korvaleStg06RailTexlist";
constexpr uint32_t kRailMachinePlainColour = 0xFF707880u;
