// Stage 8's security laser ("LAZER"): a beam stretched between two emitters
// that sweeps back and forth. Touching the beam hurts (through the beam's
// collision shape), flashes and throws sparks; players near it hear its hum.
// The beam's collision exists only while a player is within 50 of it.
//
// Placement: the angles turn the laser (about y, then z, then x); scale x sets
// its length (the emitters stand at +-10 (scale x + 1) along its own x), scale
// y the sweep's amplitude and scale z its speed in degrees a frame: the
// emitters and the beam move along the laser's own z by
// sin(scale z x 182.04445 x StageFrameCounter) x scale y, the angle taken in
// 16-bit units. The product is formed in double precision and reduced modulo
// 65,536 before it is truncated, so the sweep stays smooth however long the
// stage runs.
//
// The ObjectWork: action byte = flicker phase (consecutive lasers alternate 1
// and 0, so neighbours draw their beams on opposite frames), fourth byte =
// touch cooldown, the word after the flags = the laser's own frame counter
// (the emitters' and the beam's spin). The first spare word holds the sweep
// offset (a float); the record sits in the velocity-work slot.
#pragma once
#include <cstdint>

#include "platform/layout.h"
#include "port/vx_angle.h"
#include "port/vx_math.h"
#include "src/kernel/task.h"

struct VxObject;
struct VxTexlist;

struct LazerWork {
    VxVector touch;        // where the beam was last touched
    VxVector localEnd[2];  // the emitters in the laser's own space (before the sweep)
    VxVector worldEnd[2];  // the emitters in the world
    VxVector centre;       // the beam's centre in the world
    Task* beam;            // the beam's collision child, or null
};
KORVALE_ASSERT_LAYOUT32(sizeof(LazerWork) == 76, "LazerWork is 76 bytes");

constexpr float kLazerEndTemplate = 10.0f;  // the emitters at +-10 along x before scaling
// Angle units a degree: the single-precision factor, taken exactly.
constexpr double kLazerDegreeUnits = double(kDegreesToAngleF);
// Within this of the beam a player hears its hum, within the second the beam
// has its collision.
constexpr float kLazerHumDistance = 200.0f;
constexpr float kLazerCollisionDistance = 50.0f;
constexpr int32_t kLazerHumEffect = 0x00;
constexpr int32_t kLazerHumFrames = 10;
constexpr int32_t kLazerHumPriority = 1;
constexpr int32_t kLazerTouchEffect = 0x01;
constexpr uint8_t kLazerCooldown = 38;
// Sparks fly while the cooldown exceeds this.
constexpr uint8_t kLazerSparkCooldown = 5;
// The flash at a touch: size, sparks a frame.
constexpr float kLazerFlashSize = 12.0f;
constexpr int32_t kLazerFlashSparks = 2;
constexpr float kLazerSparkDepthOffset = 10.0f;
// The emitters spin about x by -(counter x 128), the beam by counter x 896.
constexpr int32_t kLazerEmitterSpin = 128;
constexpr int32_t kLazerBeamSpin = 896;
// The beam child's shapes: an emitter sphere at each end, then the beam.
constexpr int32_t kLazerBeamShape = 2;
constexpr float kLazerEmitterRadius = 4.0f;
constexpr float kLazerBeamRadius = 1.5f;

void LazerLoad(Task* task);  // "LAZER"
void LazerExec(Task* task);
void LazerDisplay(Task* task);
void LazerBeamDisplay(Task* task);  // the depth-sorted pass
void LazerDestructor(Task* task);   // frees the record and clears its slot
// Places the laser for this frame (sweep offset, emitters, beam centre); hands
// out its matrix (translated, turned about y, z and x) when `out` is given.
void LazerPlace(Task* task, VxMatrix* out);
LazerWork* LazerWorkOf(const Task* task);
// The sweep's 16-bit angle at a frame, and the sweep offset a task holds.
int32_t LazerSweepAngle(float scaleZ, uint32_t frame);
float LazerSweep(const Task* task);
// Whether the beam is drawn at a frame for a flicker phase.
bool LazerBeamShown(uint8_t phase, uint32_t frame);
// The stage-wide laser counter the loaders take their flicker phase from.
extern uint32_t LazerCount;

// ---- Stage data ----
// Under names of ours ("korvaleStg08LaserEmitterA", ...): the two emitters
// and the beam (nodes over mesh models) and their texture list of 4 textures.
// A missing emitter or beam draws a plain stand-in (said once).
enum class LazerItem : uint8_t { EmitterA, EmitterB, Beam, Texlist, Count };
constexpr int kLazerItemCount = int(LazerItem::Count);
const char* LazerDataName(LazerItem item);
VxObject* LazerModelNode(LazerItem item);
VxTexlist* LazerTexlist();
// Records the program supplies in place of the data module's (tests; null:
// the data module's): a model a VxObject node, the list a VxTexlist.
extern const void* LazerDataOverride[kLazerItemCount];
