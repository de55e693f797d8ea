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

#include "port/vx_texlist.h"
#include "src/kernel/stage_module.h"
#include "src/kernel/texture.h"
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

// ---- The archives' texture tables

// The texture tables of a module with one object archive and one background
// archive: the object archive's list (`objectArchive`), "efftex_common",
// "objtex_common", the land's list (pair 3, bound by the frame), the end; the
// background archive's (`backgroundArchive`), the end. The two archives load
// into the stage data's named lists once they are taken, else into unnamed
// lists of the tables' own, whose textures no model can take by name.
struct StageArchiveTables {
    static constexpr uint32_t kCapacity = 64;
    VxTexName objTex[kCapacity]{};
    VxTexName effTexCommon[kCapacity]{};
    VxTexName objTexCommon[kCapacity]{};
    VxTexName bgTex[kCapacity]{};
    VxTexlist lists[4];
    TexlistPair objectTextures[5];
    TexlistPair backgroundTextures[2];

    StageArchiveTables(const char* objectArchive, const char* backgroundArchive);
    // The list the background archive loaded into when it holds textures
    // (else null).
    VxTexlist* LoadedBackgroundList() const;
    // The stage data's model arrays under `modelArrays` into both of
    // `frame`'s groups, and its named lists under `objectNames` and
    // `backgroundNames` for the two archives, each when it fits the data
    // module (else the tables' own; said once under `logName`). Called by the
    // frame before the tables load.
    void TakeModelArrays(StageFrame* frame, const char* logName, const char* modelArrays, const char* objectNames,
                         const char* backgroundNames);
    // The groups dropped and the archives back on the tables' own lists (the
    // tables released).
    void Forget(StageFrame* frame);
};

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

// What the moment of the two players' start asks of the music.
enum class TwoPlayerMusicCue : uint8_t { Hold, Start, Stop };

// The two-player music starter's step: while the play sequence runs with both
// players in the start pose, `Start` fades the stage's music in and requests
// it, `Stop` stops the music; the fade-in sequence stops the music stream.
void PlayTwoPlayerMusicCue(int32_t stage, TwoPlayerMusicCue cue);

// The cue of the versus countdown: the music starts when it reaches `at` and
// is stopped while it is above.
TwoPlayerMusicCue CountdownMusicCue(int32_t countdown, int32_t at);

// The two-player music starter's exec: while the play sequence runs with both
// players in the start pose, the stage's music fades in and is requested at
// pose effect phase `phase`, frame `frame`, and the music stops before that
// point; the fade-in sequence stops the music stream.
void StartTwoPlayerMusicAtPose(int32_t stage, int32_t phase, int32_t frame);

// ---- The split screen

// Whether the display-skip byte hides the viewport being drawn: viewport 0
// (1), viewport 1 (2) or both (3).
bool StageViewHidden();

// ---- The frame

// The module's frame: made by `make` the first time, its motion list named
// (the name kept in `motionListName`) while it has none.
const StageFrame& KeepStageFrame(StageFrame* frame, std::string* motionListName, StageFrame (*make)());
