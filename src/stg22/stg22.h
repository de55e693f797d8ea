// Stage 22 ("STG22   "): the space stage whose ground turns with gravity.
//
// The module runs the shared stage frame (src/stagecommon/stage_skeleton.h) in
// the skeleton's order with stage 22's tables: the land with a sorted queue of
// 256 (a data module without "objLandTable0022" runs the stage with the land
// off), the visibility picture, the background and object texture tables with
// the three land lists bound in, the set files and the 79-row object list,
// cameras, particles, the two default lights and "stg22_light.bin", the music
// set and played at once, seven paths, the "BgExec" background task, nine
// death zones, motions 200, 201 and 86, the common hooks, the fog task with
// "stg22_fog.bin", object lights, "mh0022" and the hint boxes "bh0022", the
// stage hooks, the 28-row effect table, and the land visibility switch.
//
// Every frame the exec derives the gravity angles and axis code from player
// 0's gravity direction and keeps a stage manager ("ObjSetManExec": the voice
// hints and the parent of the tube transports). "BgExec" animates the ground's
// texture coordinates, ends falls into the machinery on the 38 kill plates and
// measures the ground under player 0 for the marker that follows gravity; its
// two display passes draw the animated and flashing land sets, strip
// decorations, the space sky, the chase lights, the animated surfaces and the
// marker.
#pragma once
#include <cstdint>

#include "port/vx_math.h"
#include "src/kernel/mode.h"
#include "src/kernel/task.h"

struct ObjectList;
struct SeTable;
struct StageFrame;
struct StageLight;
struct VxObject;
struct LandSurroundQuery;

extern ModeDescriptor Stage22Mode;
void SelectStage22Mode();
void InitStage22();
void FreeStage22();
int32_t Stage22Exec();

// The stage manager and its destructor; the background task, its displays and
// its destructor. Other stages have execs of the same names: these are the
// module's own.
namespace stg22 {
void ObjSetManExec(Task* task);
void ReleaseObjSetMan(Task* task);
void BgExec(Task* task);
}  // namespace stg22
void Stage22BgDisplay(Task* task);
void Stage22BgSortedDisplay(Task* task);
void ReleaseStage22Bg(Task* task);
extern Task* Stage22Manager;
extern Task* Stage22BgTask;

// Enters the stage motion list into CharacterMotionTable (empty slots only).
void AddStage22PlayerMotions();

constexpr int kStage22ObjectRows = 79;
const ObjectList* Stage22ObjectList();
const SeTable* Stage22SeTable();
const StageFrame& Stage22Frame();
extern const StageLight kStage22DefaultLights[2];
constexpr int32_t kStage22SortQueue = 256;

// ---- Gravity ----

// The direction index of the ground marker for a gravity direction g (0 -x,
// 1 +x, 2 -y, 3 +y, 4 -z, 5 +z; the surface looked for lies that way): later
// tests override earlier ones.
int32_t GravityDirectionIndexOf(const VxVector& g);
// 1 inside the room around kill plates 4 to 11, else 0.
int32_t IsInStage22GravityRoom(const VxVector& position);

// ---- Kill plates ----

constexpr int kStage22KillPlateCount = 38;
// Each row points to a model node; only its position, angles and scale x and
// z are read.
struct Stage22KillPlate {
    const VxObject* node;
};
extern const Stage22KillPlate Stage22KillPlates[kStage22KillPlateCount];
// Row 5 holds a player only while gravity is not normal.
constexpr int kStage22TurnedGravityPlate = 5;
// True when the point lies strictly inside the plate's box (-0.5 < x < 0.5,
// -30 < y < 0, -0.5 < z < 0.5 in its frame), row 5 only while gravity.y > -0.9.
bool Stage22PlateHolds(int row, const VxVector& point, const VxVector& gravity);
// The first plate that holds the point, or -1.
int32_t Stage22FindKillPlate(const VxVector& point, const VxVector& gravity);
// The exec's scan for player 0: starts at most one miss a frame, none while a
// miss runs or while player 0 has no control. Returns the plate or -1.
int32_t Stage22KillPlateScan();

// ---- Voice hints ----

constexpr int32_t kStage22VoiceStart = 1735, kStage22VoiceTwoMinutes = 1736, kStage22VoiceEvenMinutes = 1737,
                  kStage22VoiceFirstPoint = 1738, kStage22VoiceSecondPoint = 1739;
extern const VxVector kStage22HintPoints[2];
constexpr float kStage22HintRadius = 90.0f;
// The stage manager's hints run only while this byte is 1 (one-player play sets
// it at init; tests may set it).
extern uint8_t Stage22PlayMode;

// ---- Ground marker ----

struct GroundMarkerWork {
    VxVector position;  // player 0's collision centre when last measured
    int32_t direction;  // GravityDirectionIndexOf
    int32_t spare;
    int32_t angleX, angleZ;
    float ground;  // the ground's coordinate along the gravity axis
    uint8_t spareBytes[172];
};
static_assert(sizeof(GroundMarkerWork) == 204, "GroundMarkerWork is 204 bytes");
// The marker work of the background task (its second spare word), or null.
GroundMarkerWork* Stage22GroundMarker(const Task* bg);
// Measures the ground with four probes around p across direction d; true and
// the marker's angles and ground coordinate on success.
bool Stage22MeasureGround(const VxVector& p, int32_t d, int32_t* angleX, int32_t* angleZ, float* ground);
// The marker texture box.
bool Stage22InMarkerTextureBox(const VxVector& p);

// ---- Animation tables ----

// The land texture the animated land set starts at: c = (frame / 2) mod 9,
// c for c <= 4, else 9 - c.
int32_t Stage22AnimatedLandTexture(uint32_t frame);
// The animated surfaces' texture frame: (frame / 2) mod 13.
int32_t Stage22SurfaceFrame(uint32_t frame);
// The chase lights' factor of node 0-3 at the frame.
float Stage22ChaseLightFactor(uint32_t frame, int32_t node);
// The ground texture animation's UV offsets (1/256 units) for the task's frame
// counter.
void Stage22GroundUVOffset(uint32_t counter, int32_t* u, int32_t* v);
// The flash land set's colour for an entry centre at the counter.
uint32_t Stage22FlashColour(uint32_t counter, const VxVector& centre);

// The scratch chunk the flash land set's tinted copies are made in (32-bit
// words); a larger coloured chunk is drawn plainly.
constexpr uint32_t kStage22ScratchWords = 8192;

// The names of "bgtex22"'s 28 textures in the archive's order; the stage's
// own lists and the data module's land lists take their textures by these.
constexpr int kStage22BackgroundTextures = 28;
extern const char* const kStage22BackgroundTextureNames[kStage22BackgroundTextures];

// The kill plates are drawn while this switch is on.
extern uint8_t Stage22ShowKillPlates;
