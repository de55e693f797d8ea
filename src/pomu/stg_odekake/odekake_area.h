// The going-out area (garden area 12): a full-screen menu over scrolling
// tiles, reached through the going-out machine of a garden. There is no
// ground, no creature and no player on screen; the player may say goodbye to
// the creature that came through the machine or go back to the garden.
//
// The area is an activity area: its prolog makes the master task, whose first
// exec is the loader below; the loader installs the exec and the destructor.
#pragma once
#include <cstdint>

struct Task;
struct VxTexlist;

// The area's other-garden word: set by the loader when it read the other
// garden buffer, cleared by the exec's check.
extern int32_t OdekakeOtherGardenPending;
// The master task while the area lives.
extern Task* OdekakeStageTask;
// The going-out menu's texture list (tiles 3 and 4, the parameter window 5,
// the select window 6), null while no going-out area is loaded.
VxTexlist* AL_OdekakeTexlist();

// The loader's steps as they ran (1 to 14, each once), for tests; cleared when
// the loader starts.
constexpr int kOdekakeLoadSteps = 14;
struct OdekakeLoadLog {
    int32_t count;
    int32_t steps[kOdekakeLoadSteps];
};
extern OdekakeLoadLog OdekakeLoaderLog;

inline constexpr const char* kOdekakeMusic = "pomu_r_e.ADX";
inline constexpr const char* kOdekakeMessageFile = "msgPomuOdekake";
inline constexpr const char* kOdekakeTexlistJp = "AL_TEX_ODEKAKE_MENU_JP";
inline constexpr const char* kOdekakeTexlistEn = "AL_TEX_ODEKAKE_MENU_EN";
// Textures of the going-out list.
constexpr int32_t kOdekakeTexTileBack = 4;
constexpr int32_t kOdekakeTexTileFront = 3;
constexpr int32_t kOdekakeTexParamWindow = 5;
constexpr int32_t kOdekakeTexSelectWindow = 6;
constexpr int32_t kOdekakeTexlistEntries = 8;

// Area table row.
void PomuStgOdekakeProlog();
void PomuStgOdekakeEpilog();
// The master's first exec (the loader), then its exec and destructor.
void AL_OdekakeStage(Task* task);
void AL_OdekakeStageExec(Task* task);
void AL_OdekakeStageDestructor(Task* task);
