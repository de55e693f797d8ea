// The garden areas: the neutral, hero and dark gardens' area modules (their
// prologs, masters, ambient execs, display and destructors) and the steps of
// an area's build that the gardens and the lobby share.
//
// An area module's prolog makes one master task; the master's first exec
// builds the area (ground, placed objects, textures, lights, music, camera,
// registries, creatures, toys, water), its later exec plays the area's
// ambient sounds every frame, and its destructor releases what the build
// loaded. The garden mode frees the master with the area's tasks.
#pragma once
#include <cstdint>

#include "src/kernel/task.h"
#include "src/object/stage_lights.h"

struct VxTexlist;
struct VxObject;

// ---- Shared steps of an area's build ----
// The built-in light records: the gardens' A (lights 0, 2, 3) and B (light
// 1), the lobby's A (with the gardens' B). Direction, then the two scales,
// then the colour, in the record's order.
extern const StageLight kGardenLightA;
extern const StageLight kGardenLightB;
extern const StageLight kLobbyLightA;

// Makes an area master: a task of the level with an ObjectWork; freed again
// (null) when the work record cannot be had.
Task* AL_CreateAreaMaster(int32_t level, TaskCallback exec, const char* name);

// Looks the land table up in the data module and starts the land manager in
// its point-light variant with it; a missing symbol (or null) starts it with
// no land, said once per symbol in the debug output.
void AL_StartAreaLand(const char* landSymbol);
// Frees the land manager task (the last step of every area destructor).
void AL_StopAreaLand();

// Loads the area's object texture list into area slot 1 and the common object
// texture table ("efftex_common", "objtex_common"). The slot-1 list names its
// textures by position ("<LIST>_0" ...). Released by AL_ReleaseAreaTextures.
void AL_LoadAreaTextures(const char* objectTexlist);
void AL_ReleaseAreaTextures();
// The area's object texture list as loaded (null before a load).
VxTexlist* AL_AreaObjectTexlist();

// Lights: a copied into slots 0, 2 and 3, b into slot 1; both players' light
// index and the default light 0, the object light 2; then player 0's light.
void AL_SetAreaLights(const StageLight* a, const StageLight* b);

// The music level step: when the music task has a player the level goes to
// silence (-999); the task's mode word 2 and base level -55 in mono output,
// else 0, applied while the task's state is 0 or 1 and it has a player.
void AL_SetAreaMusicLevel();
// Starts the stream (its name as given).
void AL_StartAreaMusic(const char* stream);

// The first camera record's view-angle target 9,466 and its per-frame step
// 16,384 (65,536 units a turn).
constexpr int32_t kGardenViewAngle = 9466;
constexpr int32_t kGardenViewAngleStep = 16384;
void AL_SetAreaCameraRecord();

// Ambient sounds start only while no area change is pending (the current and
// the next area are the same).
bool AL_AreaChangePending();
// The master's frame counter (the second 16-bit word of its ObjectWork).
inline uint16_t& AL_AreaFrameCounter(ObjectWork* work) { return work->flags; }

// The sound, music and voice stop every area destructor begins with: all
// effects, music player 0 when the music task has a player, all voices.
void AL_StopAreaSounds();

// ---- The three gardens ----
enum GardenKind : int32_t {
    kGardenNeut = 0,
    kGardenHero = 1,
    kGardenDark = 2,
    kGardenKindCount = 3,
};

// Area table rows.
void AL_NeutGardenProlog();
void AL_HeroGardenProlog();
void AL_DarkGardenProlog();
void AL_NeutGardenEpilog();
void AL_HeroGardenEpilog();
void AL_DarkGardenEpilog();
// Masters (first exec: the build), ambient execs, the neutral display and the
// destructors.
void AL_NeutGardenMaster(Task* task);
void AL_HeroGardenMaster(Task* task);
void AL_DarkGardenMaster(Task* task);
void AL_NeutGardenAmbient(Task* task);
void AL_HeroGardenAmbient(Task* task);
void AL_DarkGardenAmbient(Task* task);
void AL_NeutGardenDisplay(Task* task);
void AL_NeutGardenDestructor(Task* task);
void AL_HeroGardenDestructor(Task* task);
void AL_DarkGardenDestructor(Task* task);

// The garden whose master is running (null when none).
extern Task* AL_GardenMasterTask;

// The build's steps as they ran, for tests: each step appends its number
// (1-15) once; cleared at each build's start.
constexpr int kGardenBuildSteps = 15;
struct GardenBuildLog {
    int32_t count;
    int32_t steps[kGardenBuildSteps];
};
extern GardenBuildLog AL_GardenBuildLog;

// The toys the garden places at its table positions when the save owns them.
// Kinds in table order of each garden.
enum GardenToy : int32_t {
    kToyBall = 0,
    kToyTv = 1,
    kToyBox = 2,
    kToyHorse = 3,
    kToyRadio = 4,
};
struct GardenToyRow {
    int32_t toy;
    uint32_t bit;  // in the save's race bit word (offset 16)
    float x, y, z;
};
constexpr int kGardenToyRowsMax = 3;
// The garden's rows (count in *count).
const GardenToyRow* AL_GardenToyRows(int32_t garden, int32_t* count);
// The task name of a toy.
const char* AL_GardenToyName(int32_t toy);

// The water entries of the current garden (filled by the build; the table
// ends at its first null object).
constexpr int kGardenWaterRows = 6;

// The hero garden's sky nodes, looked up once per area (null when absent).
struct GardenSkyNodes {
    VxObject* dome;
    VxObject* front;
    VxObject* back;
};
extern GardenSkyNodes AL_HeroSkyNodes;
