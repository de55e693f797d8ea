// Small operations shared by the garden's objects, eggs, creatures and
// activities: collision shape switches and the holdable state, angle
// interpolation, the blend of two model trees, water buoyancy, the creature's
// walking motion by skill, set files by name, and the checksum that seals the
// garden save.
#pragma once
#include <cstddef>
#include <cstdint>

#include "port/vx_math.h"

struct Task;
struct VxObject;
struct MoveWork;

// ---- Diagnostics ----
// One formatted line of the garden's to the debug output (at most 255 bytes).
void AL_Say(const char* format, ...) __attribute__((format(printf, 1, 2)));

// ---- The garden checksum ----
// A reflected table-driven 32-bit checksum over the 51,820 bytes of a garden
// save buffer: c = 0x706F6D75; per byte c = (c >> 8) ^ T[(c ^ b) & 0xFF];
// result c ^ 0x686F6765.
constexpr size_t kGardenChecksumBytes = 51820;
uint32_t AL_CalcGardenChecksum(const uint8_t* buffer);
// The same over any length (the benchmark and tests use it).
uint32_t AL_GardenChecksumOf(const uint8_t* bytes, size_t length);

// ---- Angles ----
// out = from + (to - from wrapped into -180..180 degrees) t, per axis, in
// 65,536 units per turn, truncated toward zero.
void AL_LerpAngles(const VxAngle3* from, const VxAngle3* to, VxAngle3* out, float t);
// The same from signed 16-bit angles (x, y, z).
void AL_LerpShortAngles(const int16_t* from, const int16_t* to, VxAngle3* out, float t);
// Yaw (out->y) and pitch (out->x) of a direction; out->z is not written.
void AL_VectorToAngles(const VxVector* v, VxAngle3* out);
// Yaw from a's position to b's (0 when either has no ObjectWork).
int32_t AL_AngleToTask(Task* a, Task* b);
// Moves the position d along the task's yaw.
void AL_MoveForward(Task* task, float d);

// ---- Objects ----
// ObjectWork flags of garden objects.
constexpr uint16_t kAlHoldable = 0x240;
constexpr uint16_t kAlCarried = 0x8000;
// ORs 0x70 into / clears 0x70 from the class mask of collision shape 1;
// returns that shape's centre, null without a collision record or shape 1.
VxVector* AL_SetShapeOneMask(Task* task);
VxVector* AL_ClearShapeOneMask(Task* task);
// Holdable: flags gain 0x240 and shapes 0 and 2 are enabled; unholdable: the
// reverse.
void AL_MakeHoldable(Task* task);
void AL_MakeUnholdable(Task* task);
// 1 when the MoveWork stands on ground and its horizontal speed is below 0.04.
int32_t AL_IsResting(Task* task);
// The first task hitting the own shape through a partner shape of the kind, or
// null (the hit iteration is restarted first).
Task* AL_FindTouchingTask(Task* task, int32_t ownShape, int32_t partnerKind);
// The destructor of every garden item and egg.
void ALO_CommonDestructor(Task* task);

// Whether an object should be drawn, seen from the current camera: its point
// (position raised by h) in front of the camera or not far behind it, its
// screen rectangle (radii a and b scaled by 500 / distance) overlapping the
// 640 x 480 frame widened to the screen's shape, or the camera within a of it.
// The distance is kept in the task's registry entry. Without a camera: 1.
int32_t AL_IsOnScreen(Task* task, float a, float b, float h);
// A translucent untextured screen rectangle at the depth (ARGB colour).
void AL_DrawRect2D(uint32_t argb, int32_t x0, int32_t y0, int32_t x1, int32_t y1, float depth);

// ---- Water ----
// The position a floating object remembered at the end of its last exec (kept
// in owner words of its MoveWork); AL_ApplyWater reads it to take over a push.
VxVector* AL_RememberedPosition(MoveWork* move);
void AL_RememberPosition(Task* task);
// A push by another object this frame (the collision record's pushed flag) is
// taken over into the velocity, `factor` of what the velocity lacks along the
// move since the remembered position.
void AL_TakeOverPush(Task* task, MoveWork* m, float factor);
// Buoyancy below the MoveWork's water level (settling at depth k), the take-over
// of a push by another object, and the drag of the water.
void AL_ApplyWater(Task* task, float k);

// ---- Creatures ----
// The walking or running motion for stat-2 points in an area: 115, 100, 101 or
// 102 by the points (tripled outside areas 6, 10 and 11).
int32_t AL_MoveMotionForSkill(int32_t points, int32_t area);
// Starts that motion on the creature's motion control (nothing without a
// record or a motion table).
void AL_SetMoveMotionBySkill(Task* creature);

// ---- Model trees ----
// Blends the from and to trees into the out tree by t (positions, angles and the
// colour-and-position vertices of each node's model). The walk follows the
// three trees together and stops where any of them ends; each model blends the
// vertices all three hold.
void AL_BlendObjectTree(const VxObject* from, const VxObject* to, VxObject* out, float t);

// ---- Set files ----
constexpr size_t kAlSetNameBuffer = 260;
// Copies the name up to its first "." into out (kAlSetNameBuffer bytes); false
// when the name is null or does not fit.
bool AL_SetFileBaseName(const char* name, char* out);
// Loads the set file of that base name with room for at least 512 entries;
// null when the name is refused or the files are missing.
void* AL_LoadSetFileByName(const char* name);
