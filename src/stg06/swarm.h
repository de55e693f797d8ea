// Stage 6's swarm ("KAZANI"): small flying creatures circling in a box around
// their placement. Each flyer picks a target point in the box, steers toward it
// with a limited turn, banks into its turns, flaps now and then, and picks a
// new target when it comes close or its time runs out. Scenery only: no
// collision, no effect on players.
//
// Placement: angle x low byte = flyer count - 1 (fixed at load, up to 256; the
// exec cuts the stored angle x to its low byte and caps it at 20 every frame);
// scale x, y, z = the half-extents of the target box.
//
// Stage data: the flyer's model node (its model drawn for every flyer; its
// first child's position is the wing node's offset the flaps turn about) and
// its texture list. Without the model each flyer draws a small plain box
// (said once).
#pragma once
#include <cstdint>

#include "port/vx_math.h"
#include "src/kernel/task.h"
#include "src/stg06/stg06_objects.h"

// One flyer; positions in the swarm's own frame (before its translation and
// turn).
struct SwarmFlyer {
    VxVector position;
    VxVector target;
    VxVector velocity;
    float speed;  // the length of each frame's push toward the target
    int32_t pitch;
    int32_t heading;
    int16_t bank;
    int16_t pad;
    float wingPhase;    // 0..9
    int32_t lifetime;   // frames until a new target
    int32_t flapTimer;  // frames of flapping left
};
static_assert(sizeof(SwarmFlyer) == 64, "SwarmFlyer is 64 bytes");

// The record in the velocity-work slot (an AllocTagged block).
struct SwarmWork {
    SwarmFlyer* flyers;  // count flyers (an AllocTagged block)
    int32_t count;
};

constexpr int32_t kSwarmMaxFlyers = 256;
// The cap of the stored angle x the exec applies every frame.
constexpr int32_t kSwarmStoredCountCap = 20;
// The steepest turn of one steering step (45 degrees).
constexpr int32_t kSwarmMaxTurn = 8192;

// Exported names of the swarm's stage data.
constexpr const char* kSwarmModelName = "korvaleStg06SwarmModel";  // VxObject over a mesh
constexpr const char* kSwarmTexlistName = "korvaleStg06SwarmTexlist";
constexpr uint32_t kSwarmPlainColour = 0xFF302820u;

// Pushes the flyer's velocity toward its target by its speed: turned at most
// 45 degrees away from its present horizontal heading (straight at the target
// while it hovers), an upward push halved and a downward one x 0.7; the bank
// becomes minus half the turn (x 0.97 a frame while it hovers). Shared with
// other stages' flocks.
void SteerTowardTarget(SwarmFlyer* flyer);
// A new target in the task's box (its placement scales), a little more speed
// and a new lifetime.
void SwarmPickTarget(const Task* task, SwarmFlyer* flyer);

void SwarmExec(Task* task);
void SwarmDisplay(Task* task);
void SwarmDestructor(Task* task);

// The swarm's record, or null.
SwarmWork* SwarmWorkOf(const Task* task);
