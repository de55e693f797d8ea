// Stage 24 ("STG24   "): the space station of engine halls and poison tanks.
//
// The module runs the shared stage frame (src/stagecommon/stage_skeleton.h) in
// the skeleton's order with stage 24's tables: the land with a sorted queue of
// 128 and the point lights of the queued land on (a data module without
// "objLandTable0024" runs the stage with the land off), the visibility
// picture with its 13 colours, the background table "bgtex24" (the two sky
// lists and the data module's poison and "_uv" land lists take their
// textures from it by name) and the object table, the set files and the
// 93-row object list, cameras, particles, the two default lights and
// "stg24_light.bin", the music set and played at once, an empty path list,
// the "BgExec" background task, five death zones, the common hooks, the fog
// enable byte, "mh0024" and the hint boxes "bh0024", the stage hooks, the
// 24-row effect table, and last the stage's extras: motion 86 (33 nodes),
// the smoke of a broken-down player, the fog manager without a file and
// "stg24_fogA.bin" read into the stage's own fog record, and the explosion
// textures.
//
// Every frame the exec keeps the stage manager ("ObjSetManExec"), points the
// fog at the stage's record and moves players 0 and 1 by the force fields of
// the stage's objects (a player drawn in starts a miss unless one is under
// way). The manager makes the reactor at its fixed point while a player is
// within 1500 of it and frees it beyond, and in story mode plays voices 205
// and 206 once, 239 frames apart, when player 0 reaches the voice point.
// "BgExec" evaluates the land's UV key animations; its displays draw the
// two-part space sky around the camera (not near the reactor hall), the
// "_uv" land set in a ping-pong texture sequence and, in the sorted pass, the
// poison land set in a 13-texture cycle.
#pragma once
#include <cstdint>

#include "port/vx_math.h"
#include "src/kernel/mode.h"
#include "src/kernel/task.h"

struct ObjectList;
struct SeTable;
struct StageFrame;
struct StageLight;
struct StageMotionList;

extern ModeDescriptor Stage24Mode;
void SelectStage24Mode();
void InitStage24();
void FreeStage24();
int32_t Stage24Exec();

// The stage motion rows: entered into empty CharacterMotionTable slots; taken
// out again (with the players stood) only where the slot still holds them.
void AddStage24PlayerMotions();
void RemoveStage24PlayerMotions();
// The compiled motion table of the running stage ({86, 33, motion} then the
// end), or null when the stage data has no sound motion.
const StageMotionList* Stage24MotionList();

// The stage manager and its destructor; other stages have tasks of the same
// names with their own functions: these are the module's own.
namespace stg24 {
void ObjSetManExec(Task* task);
void ObjSetManDestroy(Task* task);
}  // namespace stg24
extern Task* Stage24Manager;

constexpr int kStage24ObjectRows = 93;
const ObjectList* Stage24ObjectList();
const SeTable* Stage24SeTable();
const StageFrame& Stage24Frame();
extern const StageLight kStage24DefaultLights[2];
constexpr int32_t kStage24SortQueue = 128;

// The reactor's point and the distance within which it exists.
constexpr VxVector kStage24ReactorPoint = {-5.7805f, -1786.0f, -9150.0f};
constexpr float kStage24ReactorRange = 1500.0f;
// The story voices: the point player 0 reaches (x-z within 150, height within
// 30), the two voices and the frame of the second (the first plays at 1).
constexpr VxVector kStage24VoicePoint = {-9.0f, -1480.0f, -9150.0f};
constexpr float kStage24VoiceRadius = 150.0f, kStage24VoiceHeight = 30.0f;
constexpr int32_t kStage24VoiceFirst = 205, kStage24VoiceSecond = 206;
constexpr uint16_t kStage24VoiceSecondFrame = 240, kStage24VoiceCounterEnd = 10000;

// The stage's fog record ("stg24_fogA.bin").
struct FogData;
FogData* Stage24Fog();
