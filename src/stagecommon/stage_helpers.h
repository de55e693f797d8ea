// Helpers the stage modules and their objects share: range-unload execs and
// destructors that keep stage data safe, stage-module helpers (stage motions,
// tints, the players' poses at a stage's end, area codes), and small geometry
// and motion helpers. Plain functions over the task kernel's records; none
// keeps state of its own except the tint record of `ApplyStageModelTint`.
//
// The execs several object kinds share, the effect spawners and the shared
// draws are in src/stagecommon/stage_execs.h.
#pragma once
#include <bit>
#include <cmath>
#include <cstdint>

#include "port/vx_angle.h"
#include "port/vx_math.h"
#include "src/enemy/enemy.h"
#include "src/stagecommon/object_list.h"
#include "src/object/objects.h"
#include "src/stagecommon/stage_motions.h"
#include "src/kernel/task.h"

struct VxChunkModel;
struct PathRecord;

// ---- Range unloading and destructors ----

// The exec of objects that only need range unloading: CheckRangeOut with the
// placement slot's unload range, or 168,100 without a slot. It is the
// placement toolkit's placeholder exec under the stage objects' name.
inline constexpr TaskCallback CheckRangeOutExec = &PlaceholderObjectExec;

// Destructor of objects whose velocity-work and aux-work slots point into
// stage data: both slots are set to none so FreeTask does not free them.
void ForgetBorrowedWorkSlots(Task* task);
// The same for the velocity-work and user-work slots.
void ClearModelAndUserSlots(Task* task);
// Stores the ObjectWork next-action byte in the placement slot's saved byte.
void SaveNextActionDestructor(Task* task);
// A security camera's destructor: frees the children; a broken camera
// (action 1) is remembered as broken in its placement slot.
void CamDestructor(Task* task);
// `EnemyCommonDestructor` (src/enemy/enemy.h) serves the enemy-like targets.

// The shared hook table of the stage objects is the common objects' table.
inline auto& StageObjectHooks = CommonObjectHooks;

// ---- Stage-module helpers ----

// The first step of the release of the stage's motions and poses: for player 0
// and then player 1, when the player's PlayerWork exists, a blending motion
// controller ends its blend (state of the current motion's row, blend freed,
// frame restarted), the controller's flag 4 is set, and unless the player is
// in action 54 while the time-stop owner names him, his action becomes 0, his
// idle counter is cleared and his standing motion chosen.
void ReleaseStagePlayerPoses();
// The last step of the free of stages that pose players and add motions:
// the players' poses released as above, then the stage's motion slots
// (ReleaseStageMotions).
struct StageMotionList;
void ReleaseStageMotionsAndPoses(const StageMotionList* list);
// A stage's one extra player motion from the stage data (the stage's
// "ExtraMotion" name), installed as motion `id` with `nodes` nodes between
// Add and Remove. Add says once, after the log name, when the data lacks it;
// Remove releases the poses in any case.
struct StageExtraMotion {
    int16_t id;
    int16_t nodes;
    StageMotionList list[2];
    bool in;
};
void AddStageExtraMotion(StageExtraMotion* m, int32_t stage, const char* logName);
void RemoveStageExtraMotion(StageExtraMotion* m);

// The stages' model tint.
constexpr uint32_t kStageModelTint = 0xFF802838u;
// Multiplies every vertex colour of the model's coloured-vertex chunk (type
// 35) by the stage tint, channel by channel (MultiplyColor). A model is tinted
// at most once while the data module is loaded: the data's own colours are
// kept at the first call, and a later call finds the model tinted already and
// leaves it. A model without such a chunk is left alone. Returns 1 when the
// model was tinted now, 0 otherwise.
int32_t ApplyStageModelTint(VxChunkModel* model);
// The stage's fixed list of tinted models (stages pass their own list):
// ApplyStageModelTint on each, so each entry of the stage gives the data's
// colours times the tint. Null entries are skipped.
void TintStageModels(VxChunkModel* const* models, int32_t count);
// Forgets every tint record (the data module's release calls it).
void ForgetStageModelTints();

// The stage's death-zone list: the stage data's entry named for the stage
// (TakeDeathZoneList's checks); null when the stage names none or it does not
// fit.
struct DeathZoneEntry;
const DeathZoneEntry* FindStageDeathZones(int32_t stage);
// The same, saying once (under the stage's log name) that the stage runs
// without them when the stage data lacks them.
const DeathZoneEntry* FindStageDeathZonesOrSay(int32_t stage, const char* logName);
// Starts the path manager over an empty list: a stage without rails.
void StartNoStagePaths();

// The area code of one stage for a viewport's camera eye (x, y, z).
uint32_t GetStageAreaAt(float x, float y, float z);
// The same for viewport 0 or 1 (its camera's eye; 0x400 without a camera).
uint32_t GetStageArea(int32_t viewport);
// Stores the viewport's area code as its land visibility mask; other codes
// leave the mask unchanged.
void UpdateLandVisibilityMask(int32_t viewport);
// The water level of the viewport's area: 0, 180 or 245.
float GetAreaWaterLevel(int32_t viewport);

// A stage's height miss: each player below `height` misses (a miss task
// under the death-zone watcher), unless he already does; nothing without the
// watcher or while a miss runs.
void MissPlayersBelow(float height);

// ---- Geometry and motion helpers ----

// A float kept in a pointer-sized word (a task's spare word): its bits in the
// low 32 bits of the word.
inline float FloatOfWord(uintptr_t word) { return std::bit_cast<float>(static_cast<uint32_t>(word)); }
inline uintptr_t WordOfFloat(float value) { return std::bit_cast<uint32_t>(value); }
// The angle of the vector (x, y) (atan2 of y and x) in angle units, by the
// three-place factor in double precision, truncated toward zero.
inline int32_t Atan2Angle3Places(double y, double x) { return int32_t(std::atan2(y, x) * kRadiansToAngle3Places); }

// One row of a sine table: a frequency and an amplitude.
struct SineRow {
    int32_t frequency;
    float amplitude;
};
static_assert(sizeof(SineRow) == 8, "SineRow is two words");

// Sum over the four rows of vxSin((t & 0xFFFF) x frequency) x amplitude.
float SumFourSines(int32_t clock, const SineRow* rows);
// Sum over the three rows of vxSin((phase & 0xFFFF) x frequency) x amplitude.
float SumOfSines(int32_t phase, const SineRow* rows);

// Moves along a route of 12-byte points by a signed distance, segment by
// segment; the fraction stays in 0..1 of the current segment and the point is
// the position reached. Past either end the route is extended along its first
// or last segment, 100 units per index. 1 when an end was passed, else 0; a
// route of another point kind (or fewer than two points) returns 0 and
// changes nothing.
int32_t AdvanceOnRoute(const PathRecord* route, int32_t* index, float* fraction, float distance, VxVector* out);
// Moves a point along a path of 12-byte points (kind 0) by a signed distance
// (forwards for positive, backwards for negative), segment by segment; the
// index stays in 0..count-2 and the position within the segment in 0..1. The
// path's ends stop it: 1 when it ran off the first or the last point (the
// point then stays at that end), else 0. A path of another kind, of fewer than
// two points or a distance that is not finite moves nothing and returns 0.
int32_t AdvanceAlongPath(const PathRecord* path, int32_t* index, float* place, float distance, VxVector* out);
// The centre of the bounding box of the route's points (the origin for an
// empty route).
void GetRouteCentre(const PathRecord* route, VxVector* out);
// Lets go every player riding `path` (its path cleared, its path auto-run
// flag dropped): the ride reads the path every frame, so it ends as at the
// path's end. For a path about to be freed.
void LetPlayersOffPath(const PathRecord* path);
// The child of `parent` that rides `rail` as a rail path task (its first or
// its running step), or null.
Task* FindRailPathChild(const Task* parent, const PathRecord* rail);
// x' = x cos a + z sin a; z' = z cos a - x sin a.
void RotateOffsetY(int16_t angle, float x, float z, float* outX, float* outZ);
// A vector of length r in a random direction (see the definition).
VxVector* MakeRandomDirectionVector(VxVector* out, float length, int32_t flag);
// A random point inside the ball of `radius` about the origin: x, y and z
// drawn in that order uniformly in -radius..radius (one crt::Rand01 each, 2r - 1
// times the radius), drawn again while the point lies outside the ball.
VxVector* RandomPointInSphere(VxVector* out, float radius);
// One speck of a horizontal stream of Y angle a, length L and radius R.
void MakeStreamSpeck(VxVector* out, int32_t angle, float length, float radius, float* outDistance);
// The size-class bits of a moving object's dynamic collision entry.
uint32_t GetLandRadiusClass(float radius);
// 1 when the point lies in the wind zone of the object, else 0.
int32_t IsInWindBox(const ObjectWork* wind, const VxVector* point);
// The lift of a wind column of placement height baseY and height H for a
// player at height y, at the given frame count.
float WindLiftAt(uint32_t frame, float y, float baseY, float height);
// The same for a column task (base height its position Y, height its scale Y)
// and player 0 or 1 at the current frame; 0 without the player or a height.
float WindLiftSpeed(const Task* column, int32_t player);
// 1 when the collision partner is a player breaking a pot, else 0.
int32_t IsPlayerBreakingPot(const Task* partner);
// Projects a view-space point to screen offsets from the centre of a 640 x 480
// screen with camera 0's field of view; 1 when the point is in front (z < 0).
int32_t ProjectViewPointToScreen(VxVector* point, float* outX, float* outY);
// The same with the field of view given (65,536 per turn).
int32_t ProjectViewPointWithFov(VxVector* point, int32_t fov, float* outX, float* outY);
// The direction turned by the current matrix (rotation only): facing = its z,
// not below 0; colour = white with alpha facing x 255 (0..255).
void FacingAlphaWhite(const VxVector* direction, float* facing, uint32_t* colour);
// The twin lit on both sides: the absolute value of z.
void FacingAlphaWhiteBothSides(const VxVector* direction, float* facing, uint32_t* colour);

struct VxObject;
// The nodes of a tree walked child first, siblings after, at most `most`:
// 0 when a node of a data module's tree lies outside the module (`own`: the
// program's own tree, taken as it is) or the tree is more than 64 deep.
// `whole`, when given, tells whether the walk reached the tree's end (false
// when it stopped at `most`).
uint32_t CountModuleTreeNodes(const VxObject* root, bool own, uint32_t most, bool* whole);
