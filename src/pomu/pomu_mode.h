// The garden mode: the "POMUMAIN" row's prolog and epilog, the mode "ALMAIN  "
// (its init, free and the mode task's state machine), the area table and the
// area switching, the placement of the player when an area starts, the hooks
// the garden lends to the game sequence, the exit-time task list and the
// per-area texture-list bookkeeping.
//
// The garden is a world of areas (three gardens, a lobby, the race entrance,
// the kindergarten and the activity areas). An area change never reloads the
// mode: the sequence controller frees the tasks of levels 2 to 5 (the mode
// task among them) and starts the mode task again, which loads the area asked
// for. What must survive an area change lives in globals or level 0 and 1 tasks.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/layout.h"

struct ModeDescriptor;
struct Task;
struct VxTexlist;

// ---- Areas ----
enum GardenArea : int32_t {
    kAreaNone = -1,
    kAreaNeutralGarden = 1,
    kAreaHeroGarden = 2,
    kAreaDarkGarden = 3,
    kAreaRace = 4,
    kAreaRaceEntrance = 5,
    kAreaKindergarten = 6,
    kAreaLobby = 7,
    kAreaRaceEntranceDirect = 8,  // entered straight from the front end
    kAreaStadium = 9,
    kAreaKarate = 10,
    kAreaKarateDirect = 11,  // entered straight from the front end
    kAreaGoingOut = 12,
    kAreaLobbyAlias = 13,  // enters the lobby module
};
extern int32_t AL_CurrentArea;
extern int32_t AL_NextArea;
// No area change is pending: the current area is the one asked for (the
// garden's effects are heard only then).
inline bool AL_AreaSteady() { return AL_CurrentArea == AL_NextArea; }
extern int32_t AL_PreviousArea;
// Set while the garden save has been loaded during this mode's life: every
// mode-task start after the first skips the confirm-load.
extern uint8_t AL_GardenLoaded;

// The module an area enters ("PomuStgLobby" for 0, 13 and any other id).
const char* AL_AreaModuleName(int32_t area);

// ---- The area module table ----
struct AL_AreaModuleRow {
    const char* name;
    void (*prolog)();
    void (*epilog)();
};
KORVALE_ASSERT_LAYOUT32(sizeof(AL_AreaModuleRow) == 12, "an area module row is three words");
constexpr int kAreaModuleRowCount = 19;
constexpr int kMotionModuleRow = 18;  // "PomuMotionsD.rel"
extern AL_AreaModuleRow AL_AreaModules[kAreaModuleRowCount];
extern const AL_AreaModuleRow* AL_CurrentModuleRow;  // the row last entered

// Looks the name up in table order (exact compare) and calls the row's prolog;
// prints "\nLoading NAME\n" first. A name outside the table stops the program
// with a message (the names used are always rows of the table).
void AL_LoadModuleByName(const char* name, int32_t slot);
// Fills the motion row's entry points from the data module's exports
// "prolog_motion" and "epilog_motion" while they are empty, then calls the
// row's prolog when it has one (none without a data module).
void AL_LoadMotionModule();
// The program's own "prolog_motion" / "epilog_motion" (answered as exports of a
// loaded data module): the prolog marks the motion module started and counts
// its starts; the epilog clears the mark.
extern uint8_t GardenMotionModuleStarted;
extern int32_t GardenMotionModuleStarts;

// ---- Area switching ----
void AL_LoadArea();
void AL_ChangeArea(int32_t target);  // StageHooks slot 8
void AL_ReturnToStory();
int32_t AL_GetCurrentArea();  // StageHooks slot 6
void AL_ClampPlayerHeight();
// Each area switch's own sound effects go through this player (the common
// table's fixed ids); tests may replace it to watch the calls.
extern void (*AL_EffectPlayer)(int32_t effect);
constexpr int32_t kEffectAreaChange = 0x1032;
constexpr int32_t kEffectBackToStory = 0x8012;

// ---- The player control manager ----
// A level-0 task "AL_PlayerControlManager": every frame it takes the jump and
// action presses away from player 0 in the kindergarten (both) and the lobby
// (action only), and on its first three frames after a (re)start it places
// player 0 by the current and the previous area.
extern Task* AL_PlayerControlManagerTask;
void AL_CreatePlayerControlManager();
// The placement of player 0 for an area start; false where the area module
// places the player itself.
struct AL_Placement {
    float x, y, z;
    int32_t angleY;
};
bool AL_PlacementFor(int32_t current, int32_t previous, AL_Placement* out);

// ---- The exit-time list ----
// Tasks that keep running while the sequence controller quits the garden.
constexpr int kExitTaskCapacity = 4;
extern Task* AL_ExitTasks[kExitTaskCapacity];
extern int32_t AL_ExitTaskCount;
// Appends the task; a full list refuses it (false).
bool AL_AddExitTask(Task* task);
// Removes the task, keeping the others' order.
void AL_RemoveExitTask(Task* task);
// Runs each listed task's exec in list order; null tasks and null execs are
// skipped (StageHooks slot 9).
void AL_RunExitTasks();

// ---- Per-area texture lists ----
struct AL_TexlistRecord {
    const char* name;
    VxTexlist* list;  // null: the record is free
};
KORVALE_ASSERT_LAYOUT32(sizeof(AL_TexlistRecord) == 8, "a texture-list record is two words");
constexpr int kTexlistSlotCount = 4;
constexpr int kTexlistSlotRecords = 256;
extern AL_TexlistRecord AL_TexlistSlots[kTexlistSlotCount][kTexlistSlotRecords];
// Loads the list by name and records it in the slot's first free record; a
// full slot loads it unrecorded (it is then never released through the slot).
// A slot outside 0-3 loads nothing.
void AL_LoadTexlist(int32_t slot, const char* name, VxTexlist* list);
void AL_ReleaseTexlists(int32_t slot);
// The eleven garden-wide lists the mode loads into slot 0, in load order.
constexpr int kGardenTexlistCount = 11;
extern const char* const kGardenTexlistNames[kGardenTexlistCount];
VxTexlist* GardenTexlist(int index);  // null outside 0-10

// ---- The mode ----
extern ModeDescriptor PomuMainMode;  // "ALMAIN  ", kind 0
// The "POMUMAIN" row's prolog and epilog (the kernel's mode table reaches them
// through its hooks): the prolog selects "ALMAIN  " and starts the garden's
// motion module.
void PomuMainProlog();
void PomuMainEpilog();
void PomuMainConstructor();
void PomuMainDestructor();
int32_t PomuMainExec();  // runs the mode task's state machine on StageModeTask
void PomuMainExecTask(Task* task);
extern Task* AL_ModeTask;  // the mode task of the current area (null when none)
// The mode task's states.
enum GardenModeState : uint8_t {
    kModeStart = 0,
    kModeConfirmLoad = 1,
    kModeAwaitLoad = 2,
    kModeLoadArea = 7,
    kModePlay = 8,
    kModeWhiteFade = 10,
    kModeQuit = 11,
    kModeAwaitSave = 12,
    kModeOver = 13,
    kModeDone = 14,
};
// Depth of the screen-fade quad while the garden runs.
constexpr float kGardenFadeDepth = 1.0f;
// The first area of a mode entry: the front end's garden entry kind, or
// KORVALE_GARDEN_AREA=N (a test switch) when set to a number.
int32_t AL_StartAreaForEntry(int32_t entryKind);

// ---- The neutral garden's creatures ----
// The neutral garden's entry starts a watch task beside the garden's master;
// it checks the garden's creatures every frame.
// What the watch saw: frames watched, frames on which the live creature tasks,
// the registry's count and its occupied entries agreed and every creature had
// a current behaviour, and the last frame's figures. Said in the debug output
// every kGardenWatchPeriod frames; cleared when the neutral garden is entered.
struct AL_GardenWatch {
    uint32_t frames;
    uint32_t steady;
    int32_t creatures;
    int32_t registered;
    int32_t entries;
    int32_t behaving;
};
extern AL_GardenWatch AL_NeutralGardenWatch;
constexpr uint32_t kGardenWatchPeriod = 600;
// Set once the garden mode has been made in this run (the exit report then
// gives the garden's checksum).
extern uint8_t AL_GardenRan;
