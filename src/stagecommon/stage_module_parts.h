// The parts the first stages' modules share: their object lists built from a
// static table of rows, the model arrays and named object texture list they
// take from the stage data before the texture tables load, their choice of
// the mode (refused without the land table), the treasure hunt's hint key
// table, the players' own tasks (one a player, kept in a pair of slots), the
// two-player music's start and the frame record each module builds once.
//
// Each part takes the stage's number and log name ("stg08") and says what it
// leaves out under that name, once for each data module loaded.
#pragma once
#include <cstdint>
#include <string>

#include "src/kernel/stage_module.h"
#include "src/object/set.h"
#include "src/stagecommon/stage_rows.h"
#include "src/stagecommon/stage_skeleton.h"

struct ModeDescriptor;
struct Task;
struct VxTexlist;

// ---- Object lists

// The load function of an object name (the rows are StageRowSpec): the stage's own loads first, then
// `others` (FindObjectLoadFunction, say).
TaskCallback FindStageRowLoad(const char* name, const StageObjectLoad* own, int32_t ownCount,
                              TaskCallback (*others)(const char*));

// Builds `list` over `rows` (room for `count`) from the specs, once: a list
// that has its rows is left as it is. Every row is of task level 2.
void BuildStageObjectList(ObjectList* list, ObjectListRow* rows, const StageRowSpec* specs, int32_t count,
                          const StageObjectLoad* own, int32_t ownCount, TaskCallback (*others)(const char*));

// ---- Model arrays and texture names

// The most textures the archive's named object texture list may hold.
inline constexpr uint32_t kStageTextureNamesMost = 512;

// A named list of 1 to kStageTextureNamesMost entries whose entries and names
// all lie in the data module (a raw entry or a null name counts as unnamed).
bool NamedTexlistFits(const VxTexlist* list);

// The stage data's model arrays under `symbol` when every group and list lies
// in the data module; null when there are none, or when they do not fit
// (said once: the textures go to no model).
TexlistTable TakeStageModelArrays(const char* logName, const char* symbol);

// The stage data's named object texture list under `symbol` when it fits
// (NamedTexlistFits); null when there is none, or when it does not fit
// (said once: the names are not used).
VxTexlist* TakeStageTextureNames(const char* logName, const char* symbol);

// ---- The mode

// Makes `mode` the current mode when the stage's land table is in the data
// module; else refuses the stage's row (CurrentModeRow null), said, as
// without its mode file.
void SelectStageWithLand(int32_t stage, const char* logName, ModeDescriptor* mode);

// ---- The treasure hunt

// The stage data's hint key table for the hunt (said once when it is not
// there: no hints), then the piece paths.
void TakeStageHuntHints(int32_t stage, const char* logName);
// The piece paths and look back to their defaults, and the hint table
// cleared when it is the stage's.
void ReleaseStageHuntHints(int32_t stage);

// ---- The players' own tasks

// A task for each present player, `start(player, count, &slots[player])` with
// `onePlayer` as the count (`twoPlayers` in two-player play), unless either
// slot already holds one.
void StartPlayerTasks(Task* (&slots)[2], int32_t onePlayer, int32_t twoPlayers,
                      Task* (*start)(int32_t player, int32_t count, Task** ownerSlot));
// Both slots emptied, then the tasks they held freed.
void FreePlayerTasks(Task* (&slots)[2]);

// ---- The two-player music

// The two-player music starter's exec: while the play sequence runs with both
// players in the start pose, the stage's music fades in and is requested at
// pose effect phase `phase`, frame `frame`, and the music stops before that
// point; the fade-in sequence stops the music stream.
void StartTwoPlayerMusicAtPose(int32_t stage, int32_t phase, int32_t frame);

// ---- The frame

// The module's frame: made by `make` the first time, its motion list named
// (the name kept in `motionListName`) while it has none.
const StageFrame& KeepStageFrame(StageFrame* frame, std::string* motionListName, StageFrame (*make)());
