// The one frame every stage module of the later stages is built on.
//
// A stage module describes itself with a StageFrame (its table of choices)
// and hands it to RunStageInit and RunStageFree, which run the frame's
// twenty-one init steps and eleven free steps in their fixed order: land,
// light-centre mode, visibility map, texture lists, placements, cameras,
// particles, lights, music, paths, background, death zones, stage motions,
// object hooks, fog, object lights, messages, stage hooks, sound bank and the
// stage's extras; the free undoes them (messages, object lights, fog, hooks,
// particles, texture lists, placement manager, set data, land manager, the
// stage's own clean-up). Every step is said in the debug output
// ("<name> init: <n> <step>") and kept in a step log tests can read.
//
// A stage whose data module lacks its land table or land texture list cannot
// be built: StageFrameCanBuild says so (once in the debug output), the select
// refuses the mode, and RunStageInit makes nothing.
//
// The later stages' modules (stage 34 on) run the same frame in their own
// order (StageFrameOrder::Module): nineteen init steps (the background clip
// task, land, texture lists with the background's model lists, placements,
// cameras, particles, lights, paths, background, death zones, stage motions,
// object hooks, fog held off, object lights, messages, stage hooks, the
// music's fade-in, sound bank, land ready) and ten free steps (messages,
// object lights, fog, object hooks, particles, texture lists, placements,
// land, the players' poses, stage motions). They start without their land or
// any other data-module symbol: what is missing is simply not made.
//
// The modules of stages 3 to 9 run it in the first stages' order
// (StageFrameOrder::FirstStages), numbered as their steps are: 0 the
// two-player music starter (only where the stage has one), 1 land (the sorted
// queue with its height-chosen point lights and the visibility map, or the
// mesh land lit by point lights), 2 texture lists, 3 placements, 4 cameras,
// 5 particles, 6 lights, 7 music (one-player play only: set and played), 8
// paths, 9 background, 10 death zones, 11 stage motions, 12 object hooks (the
// frame's slots), 13 fog (its task, then off; or its two files alone), 14
// object lights, 15 messages, 16 the players' smoke, 17 stage hooks, 18 sound
// bank; and ten free steps: 1 hint-box texts (only where the stage has them),
// 2 messages, 3 fog, 4 object hooks, 5 particles, 6 texture lists, 7
// placements, 8 land (the land manager's destructor frees the visibility
// map), 9 the players' motions, 10 stage motions. The stage's own work may
// follow any step. Without its land table such a stage is not built.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "src/land/land.h"
#include "src/object/ef_fog.h"
#include "src/kernel/stage_data.h"
#include "src/stagecommon/stage_motions.h"
#include "src/kernel/task.h"
#include "src/kernel/texture.h"

struct LandTable;
struct ObjectList;
struct PathRecord;
struct DeathZoneEntry;
struct SeTable;
struct StageLight;

// The frame's step order: the skeleton's (21 init steps, 11 free steps), the
// later stage modules' (19 and 10), the first stages' (steps 0 to 18, and
// 10) or the first stages' with the fog last (21 and 10: see FogLast below).
enum class StageFrameOrder : uint8_t { Skeleton, Module, FirstStages, FogLast };

// The music step of the Skeleton order: the demo's or the stage's track
// requested after the fade-in (StartStageMusic), or the stage's track set and
// played at once unless a mini event is pending, which then starts it itself
// (StartStageMusicNow).
enum class StageMusicChoice : uint8_t { Request, SetAndPlay };

enum class StageFogChoice : uint8_t {
    StartTask,  // StartFogTask with the fog file
    FilesOnly,  // LoadFogFile of the file and its "B" twin; the exec starts the fog task
    None,       // no fog (the enable byte is cleared)
};

struct StageFrame {
    int32_t stage;        // the stage number (land table "objLandTable%04d", "texlist_landtx%02d")
    const char* logName;  // the debug output's prefix ("stg13")
    // 1: level-0 tasks made before anything else (null: none).
    void (*earlyTasks)();
    // 2: the draw distance written into the land table (0: the table's own);
    // the sorted queue's capacity (0: the land manager alone). With
    // sortQueueWithoutLand (Skeleton order) the land manager takes the whole
    // table and the sorted queue of that capacity starts empty, without land.
    // In the Module order a capacity above 0 starts the land with its sorted
    // queue and loads the visibility map (step 4's fields) in the land step.
    float drawDistance;
    int32_t sortQueueCapacity;
    bool sortQueueWithoutLand;
    // 3: the land's point lights chosen round the point above each entry's
    // centre (LandLightCentreMode) after the land step.
    bool lightCentreMode;
    // 4: the visibility map (null picture: none); the two-player table where
    // the stage has one.
    const char* (*visibilityPicture)();
    const LandVisibilityColour* (*visibilityColours)(bool twoPlayer, int32_t* rows);
    VxVector visibilityOrigin;
    VxVector visibilityCell;
    // 5: the stage texture table (ended by a null list; the pair at
    // landPair is filled with the land's list, none when landPair is below
    // 0) and the background table, each with its groups of name-only lists.
    TexlistPair* objectTextures;
    int32_t landPair;
    TexlistTable objectGroups;
    TexlistPair* backgroundTextures;
    TexlistTable backgroundGroups;
    // 6: a named pair of set files (null: the stage's own through
    // LoadSetFile), the entries to hold at least, the draw distance's
    // two-player factor, and the object list.
    const char* setFiles[2];
    int32_t setMinimumEntries;
    float twoPlayerDrawScale;
    const ObjectList* (*objectList)();
    // 9: the two default lights and the light file.
    const StageLight* defaultLights[2];
    const char* lightFile;
    // 10: the music names (null: none) and the two-player music task's exec
    // (null: none), made at step 1 when musicTaskFirst, else here.
    const char* (*demoTrack)();
    const char* (*stageTrack)();
    TaskCallback twoPlayerMusicExec;
    bool musicTaskFirst;
    // 11: starts the stage's paths (null: none).
    void (*startPaths)();
    // 12: the background task's exec and displays (null exec: EmptyFunction).
    TaskCallback backgroundExec;
    TaskCallback backgroundDisplay;
    TaskCallback backgroundSortedDisplay;
    // 13: the death-zone list.
    const DeathZoneEntry* deathZones;
    // 14: the stage motion list's data-module symbol (null: none).
    const char* motionListSymbol;
    // 15: the stage's own hooks (null: only slots 0 and 2).
    void (*installHooks)();
    void (*releaseHooks)();
    // 16 (fogStartsOff: the fog task is started, or the fog files read, but
    // the fog-enable byte is 0, the stored fog applied switched off).
    StageFogChoice fog;
    const char* fogFile;
    bool fogStartsOff;
    // 17.
    bool objectLightManager;
    // 18: the messages; the hint files (null: none).
    const char* messages;
    const char* hintMessages;
    const char* hintBoxes;
    // 20: the bank's name (null: none) and its effect table.
    const char* (*bank)();
    const SeTable* seTable;
    // 21: the stage's extras (null: none).
    void (*extras)();
    // Free 11: the stage's own clean-up (null: none); the stage motions stay
    // in the motion table when keepStageMotions is set.
    void (*ownFree)();
    bool keepStageMotions;

    // The step order; the fields below serve the Module order.
    StageFrameOrder order;
    // Texture lists: the background table's first pair takes the list of this
    // data-module symbol, its pair at backgroundLandPair the land's list again,
    // and the background's models are the lists of the data-module model-list
    // array named here (null or missing: the textures go to no model). A null
    // symbol leaves the first pair's list the program's own; a land pair of 0
    // gives the background no land list.
    const char* backgroundTexlistSymbol;
    int32_t backgroundLandPair;
    const char* backgroundModelListSymbol;
    // Death zones looked up when the stage is built (null: deathZones above);
    // both orders.
    const DeathZoneEntry* (*findDeathZones)();

    // Skeleton order choices of the stages that run without their land (the
    // land step is skipped when the data module lacks the table, said once;
    // nothing is refused), bind further texture lists before the tables load
    // (called with the land's list, which may be null), start their music
    // their own way, and release their background task's own records (called
    // by the background task's destructor).
    bool runWithoutLand;
    // The land table without its texture list (stages 19 and 29): the stage
    // is built with the land table alone, whose entries take the stage's own
    // texture lists; the land's list is neither looked up nor bound (the
    // object table has no land pair: landPair below 0).
    bool landWithoutTexlist;
    // The background task made at step 1, after the early tasks, instead of at
    // step 12.
    bool backgroundFirst;
    // The light file is read in its "_gc.bin" form, and only when that file
    // exists (a missing one leaves every default light as it is).
    bool lightFileGcForm;
    void (*bindTextures)(VxTexlist* landTexlist);
    StageMusicChoice music;
    TaskCallback backgroundRelease;

    // FirstStages order choices: the common object hook slots filled when
    // empty (null: the frame's pair, the ring scatter and the item panel), the
    // sorted land's point lights chosen by each entry's height range, and the
    // players' smoke tasks (player 1's in two-player play).
    const int* hookSlots;
    int32_t hookSlotCount;
    bool sortedLandHeightLights;
    bool playerSmoke;
    // FirstStages order: the stage's own work between the frame's steps,
    // called after init step n (1 to 18) and after free step n (1 to 10) with
    // n (null: none); the Skeleton order calls afterInitStep after each of its
    // init steps 1 to 21. With StageFogChoice::FilesOnly the fog step loads the
    // fog file and its "B" twin into the frame's two records and leaves the
    // fog as it stands (no task, not switched off).
    void (*afterInitStep)(int step);
    void (*afterFreeStep)(int step);
    // FogLast order: the far clip distance set after the music (0: left as
    // it is) and the splash (its textures after the object hooks, the
    // players' splash tasks after the stage hooks).
    float clipFar;
    bool splash;

    // Module order choices of the last story stage's sections (all off for
    // the modules that do not set them):
    // - the clear colour set before the first step (the average of the three
    //   packed colours);
    bool backColourSet;
    uint32_t backColours[3];
    // - the object-hook step fills hookSlots (above; null: the frame's pair,
    //   slots 0 and 2) when empty, then loads the splash textures (`splash`
    //   above; released by the free's object-hook step), then puts the
    //   bomb-fire glow (DrawGlowSphere) into slot 10 when it is empty; the
    //   free clears each slot only while it still holds what was put in;
    bool bombFireHook;
    // - player 0's broken-down smoke after the object hooks, his sand after
    //   the fog and the smoke task after the messages, each made only when
    //   none runs (they end with the task levels, as the players' do);
    bool brokenDownSmoke;
    bool sandy;
    bool smoke;
    // - the clip range (-clipNear, -clipFar) set after the stage hooks when
    //   clipFar (above) is set;
    float clipNear;
    // - the music step run right after the lights: the fade-in, then the
    //   stage's track (stageTrack above) set and played unless a mini event
    //   is pending (StartStageMusicNow); the step is said there, as "init 17";
    bool musicAfterLights;
    // - the fog not held: the init clears the fog-enable byte and applies the
    //   stored fog switched off unless the fog is held; the free resets the
    //   fog and does the same (the hold byte is left as it is);
    bool fogNotHeld;
    // - no stage-motion step at init (left out of the step log), and no
    //   players' poses or stage-motion steps in the free;
    bool noStageMotions;
    bool noPlayerRestore;
    // - the background texture table loaded before the object table, over
    //   the data module's model lists or else backgroundGroups, as the free
    //   releases it (the free keeps its own order);
    bool backgroundTexturesFirst;
    // The Module order calls afterInitStep (above) after each init step it
    // runs and afterFreeStep after each free step, with the step's number.

    // Module order choices of the two-player battle stages:
    // - per-viewport land masks: with viewportMask set, the background-clip
    //   step makes "BgClip" (level 0, an ObjectWork) before the early tasks;
    //   each frame it clears both viewports' masks, then for each player whose
    //   ObjectWork exists writes viewport i's mask from the player's position
    //   and the one it had the frame before (StageMaskPreviousPositions); the
    //   free puts both masks back to every entry;
    uint32_t (*viewportMask)(int32_t player, const VxVector& position, const VxVector& previous);
    // - the players' light task "CalcLightForPlayer" (level 1, an ObjectWork,
    //   this exec) made after the default lights and before the light file.
    TaskCallback playerLightExec;
    // - the land manager run on a copy of the land table's 32-byte header
    //   held by the frame, its draw distance drawDistance (above), so that
    //   the data module's table is not written; the copy's entries are the
    //   data module's.
    bool copyLandHeader;
};

// What the frame holds while a stage is built.
struct StageFrameState {
    const StageFrame* frame;
    LandTable* land;
    VxTexlist* landTexlist;
    void* setData;
    Task* backgroundTask;
    Task* musicTask;
    const StageMotionList* motions;
    StageHookFill hooks;
    FogData fog;
    FogData fogB;
    bool texturesLoaded;
    bool visibilityLoaded;
    bool built;
    // The background's model lists (Module order), or null.
    TexlistTable backgroundModels;
};
extern StageFrameState StageFrameNow;

// The players' positions "BgClip" saw on its last frame (viewportMask
// frames); kept from one play to the next.
extern VxVector StageMaskPreviousPositions[2];

// Set to 1 by the Module order's last init step; cleared when its free ends
// the land manager.
extern uint8_t LandReady;

// The land table and land texture list of a stage, or null.
LandTable* LookUpStageLand(int32_t stage);
VxTexlist* LookUpStageLandTexlist(int32_t stage);
// True when the data module holds both (the land table alone for a frame with
// landWithoutTexlist); else false, said in the debug output.
// True when a model-list array (groups of texture lists, each ended by null,
// the groups ended by null) lies inside the data module with every end within
// 256 entries.
bool ModelListsFit(TexlistTable table);
bool StageFrameCanBuild(const StageFrame& frame);
// A stage's select: its mode when the frame can be built; otherwise the mode
// is refused (no current row), as without its mode file.
void SelectStageModeIfBuildable(const StageFrame& frame, struct ModeDescriptor* mode);

// The init's steps in order. False (nothing made) when the stage cannot be
// built (the Skeleton order only: the Module order always builds).
bool RunStageInit(const StageFrame& frame);
// The free's steps in order (nothing when no init built the stage).
void RunStageFree();

// The names of the steps, 1-based ("Land" is init step 2 in the skeleton's
// and the modules' orders); the first stages' init steps count from 0.
constexpr int kStageInitSteps = 21;
constexpr int kStageFreeSteps = 11;
constexpr int kModuleInitSteps = 19;
constexpr int kModuleFreeSteps = 10;
// The first stages' order: init steps 0 to kFirstStagesLastInitStep, free
// steps 1 to kFirstStagesFreeSteps.
constexpr int kFirstStagesLastInitStep = 18;
constexpr int kFirstStagesFreeSteps = 10;
// The first stages' order with the fog last (StageFrameOrder::FogLast),
// numbered as the first stages' are: init steps 0 music starter (said in
// one-player play too, where it makes nothing), 1 land, 2 texture lists, 3
// placement, 4 cameras, 5 particles, 6 lights, 7 music, 8 clip range, 9
// paths, 10 background, 11 death zones, 12 stage motions, 13 object hooks,
// 14 splash textures, 15 messages, 16 stage hooks, 17 splash, 18 the stage's
// own (its extras), 19 sound bank, 20 fog (its task alone; afterInitStep is
// called after each step with its number);
// free steps 1 fog, 2 messages, 3 hint-box texts (only where the stage has
// them), 4 object hooks, 5 particles, 6 texture lists, 7 placement, 8 land
// with the visibility map, 9 players, 10 stage motions. The splash texture
// list is released after the object hooks.
constexpr int kFogLastInitSteps = 21;
constexpr int kFogLastFreeSteps = 10;
const char* StageInitStepName(int step, StageFrameOrder order = StageFrameOrder::Skeleton);
const char* StageFreeStepName(int step, StageFrameOrder order = StageFrameOrder::Skeleton);
// The steps run since the log was last cleared: "init <n>" and "free <n>".
std::vector<std::string>& StageStepLog();

// The stage module's exec choice for stages that read their fog without the
// task: starts the fog manager without data whenever it is missing.
int32_t StageExecStartFogNoFile();

// A NUL-ended string of the stage data (StageModuleData) that ends inside the
// data module, or null.

const char* FindStageModuleString(StageModuleData what, int32_t stage);
// The stage's sound bank name, "se_ac_" + the stage data's two-letter code +
// ".mlt", or null when the data has no such code. The name stays valid until
// the next call.
const char* StageBankName(int32_t stage);
