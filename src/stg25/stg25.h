// Stage 25 ("STG25   "), the treasure hunt among chambers round a central
// hall, and the parts of it that stage 59 (its two-player variant,
// src/stg25/stg59.h) shares.
//
// Init and free run on the later stages' module frame
// (StageFrameOrder::Module): the "BgClip" task first, land
// "objLandTable0025" with point lights, the object and background texture
// tables (the land's list "texlist_landtx25" in their nameless pairs), set
// 0025 with at least 2,048 entries over the 96-row object list, the two
// built-in lights and "stg25_light.bin", the path manager over no paths, the "BgExec" task
// (machine sounds; the drawing side's display), the death zone and motions
// {86, 117-122, 182-187} of the stage data, the common hooks, the object
// lights, "mh0025", the stage hooks and the sound bank. The stage's extras
// then start its music, make "FogExec" (the under-water fog's display) and
// the footstep child of "BgExec", read "stg25_fog.bin", load the hint tables
// ("eh0025", "bh0025"), the piece routes and the piece look, start the smoke
// task, and make the lit floors' task.
//
// "BgClip" chooses each screen's visible chambers from its camera's position
// (Stage25ChamberMask); "BgExec" thumps and rumbles near the hall's machine
// twice a cycle, keeps its four rotating sounds going and plays the water of
// the four sunken areas, quieter the higher the player stands.
#pragma once
#include <cstdint>

#include <string>

#include "src/kernel/mode.h"
#include "src/kernel/task.h"
#include "src/kernel/texture.h"

struct ObjectList;
struct SeTable;
struct StageLight;
struct StageFrame;
struct HuntHintRow;
struct VxVector;

extern ModeDescriptor Stg25Mode;
void SelectStage25Mode();
void InitStage25();
void FreeStage25();
// The mode's exec: starts the fog manager (without a file) when none runs.
int32_t Stage25Exec();

// The level-0 "BgClip" task's exec: both screens' visible chambers (the
// second only in a two-player game).
void BgClip(Task* task);
// The chamber mask of a camera position (first matching row of the table).
uint32_t Stage25ChamberMask(float x, float y, float z);
// The level-1 "BgExec" task's exec of stage 25 and of stage 59.
void Stage25BgExec(Task* task);
void Stage59BgExec(Task* task);

// The hall's machine: its point, the thump effect and frames of each
// 60-frame cycle, the distances of the thump and of the rumble.
constexpr float kStage25HallPoint[3] = {0.0f, 150.0f, 0.0f};
constexpr int32_t kStage25ThumpEffect = 0x0006;
constexpr int32_t kStage25RotorEffect = 0x0007;
constexpr int32_t kStage25WaterEffect = 0x000A;
constexpr float kStage25ThumpDistance = 250.0f;
constexpr float kStage25RumbleDistance = 120.0f;
// Whether a position lies in one of the four sunken areas (heights -30.1
// up to, not including, 44.9), and the water sound's volume offset there.
bool InStage25SunkenArea(float x, float y, float z);
int32_t Stage25SunkenVolume(float y);

// The stage motions: rows {86, 117-122, 182-187} of the stage data's list
// into empty CharacterMotionTable slots; the removal stands the players
// down and empties the slots that still hold the list's motions.
void AddStage25PlayerMotions();
void RemoveStage25PlayerMotions();

constexpr int kStage25ObjectRows = 96;
constexpr int kStage25TreasureRow = 67;
const ObjectList* Stage25ObjectList();
const SeTable* Stage25SeTable();
const StageFrame& Stage25Frame();
extern const StageLight kStage25DefaultLights[2];

// The hint table: 16 rows (two key bytes, three hint numbers) then the end.
constexpr int kStage25HintRows = 16;
extern const HuntHintRow Stage25HintTable[kStage25HintRows + 1];
// The piece routes the stage asks for.
constexpr int32_t kStage25RouteCount = 16;

// ---- What stage 59 shares

// The stage's tasks and records made by the extras (null when not made).
extern Task* Stage25FogTask;
// The extras of either stage: music, "FogExec" with its display, footstep
// children on "BgExec" (one per player given), the fog file into the record,
// hint tables, piece data, smoke, the floor task.
void RunStage25Extras(int32_t stage, TaskCallback fogDisplay, struct FogData* fog, int32_t footstepPlayers,
                      const HuntHintRow* hints);
// The stage's own part of the free (hint texts, piece data, drawing data).
void FreeStage25Extras(const HuntHintRow* hints);
// Starts the path manager over the stage's empty path list.
void StartStage25Paths();
// The common hooks the stage fills besides the frame's own (and releases).
void InstallStage25Hooks();
void ReleaseStage25Hooks();
// The object-list rows of either stage (stage 59's own differences applied).
void BuildStage25ObjectRows(struct ObjectListRow* rows, bool stage59);

// The texture tables of stage 25's archives. Each stage that draws with them
// keeps its own set; the background pair names "bgtex25".
constexpr int kStage25TexturePacks = 9;
struct Stage25TextureTables {
    VxTexName names[kStage25TexturePacks][121] = {};
    VxTexlist lists[kStage25TexturePacks] = {};
    // The packs' pairs then the two nameless ones (the land's list goes into
    // the first of them, kStage25TexturePacks).
    TexlistPair objectTextures[kStage25TexturePacks + 2] = {};
    TexlistPair backgroundTextures[3] = {{"bgtex25", nullptr}, {nullptr, nullptr}, {nullptr, nullptr}};
};
// Names the packs into the tables (the water archive loads into the drawing
// side's water list) and points the frame's motion list at stage 25's list
// of the stage data (kept in `motionListName`), or at none when it is absent.
void PrepareStage25Frame(Stage25TextureTables& tables, std::string& motionListName, StageFrame& frame);
// The frame fields both stages share: the module order, the clip task first,
// the tables' object and background pairs, the set's entries, stage 25's
// routes, hooks, messages and sound bank, the object light manager and no fog.
// Each stage fills in the rest (its number, lists, lights, background,
// death zones and extras).
StageFrame Stage25CommonFrame(Stage25TextureTables& tables);
// The "BgClip" task of either stage, made first at the init. The work's
// allocation failing frees the task again (the kernel's rule): the stage
// then runs without chamber clipping.
void MakeStage25ClipTask();
// The sound bank of either stage (stage 25's).
const char* Stage25Bank();
