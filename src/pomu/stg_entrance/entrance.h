// The race entrance: the garden area where the player walks in and chooses a
// creature race. Its prolog makes the master "AL_EntranceMaster" (level 3);
// the master's first exec loads the area (land, texture lists by the text
// language, lights, music "c_btl_cv.adx", background colours, the camera's
// view, the registry, the elevator, the gate and four lamps, the carried
// creature, player 0's walk-in action, the intro camera, the message file
// "msgPomuEntrance", the shade texture, the joy input and the other garden's
// save). Its exec walks player 0 in (placed at z 110 on the fourth frame, then
// 0.52 a frame towards -z until z is -30 or less) and checks the other garden;
// its display draws the sky; its destructor undoes the loader.
//
// The hall's objects and the intro camera are entrance_objects.h's; the
// intro camera opens the menu (entrance_menu.h) at the end of its flight.
#pragma once
#include <cstdint>

#include "src/pomu/stg_entrance/entrance_objects.h"

struct Task;

// The area table's row.
void PomuStgEntranceProlog();
void PomuStgEntranceEpilog();

void AL_EntranceMaster(Task* task);
void AL_EntranceMasterExec(Task* task);
void AL_EntranceMasterDisplay(Task* task);
void AL_EntranceMasterDestructor(Task* task);

// Non-zero while the loader has read the other garden's save and the exec has
// not checked it yet.
extern int32_t EntranceOtherGardenPending;
// The master while it lives (null otherwise).
extern Task* EntranceMasterTask;

// The walk-in's numbers.
constexpr float kEntranceWalkInZ = 110.0f;
constexpr float kEntranceWalkStep = 0.52f;
constexpr float kEntranceWalkEndZ = -30.0f;
constexpr float kEntranceWalkSpeed = 0.364f;
constexpr int32_t kEntranceFacing = -0x4000;

// The four lamps' places.
extern const float kEntranceLampPlaces[kEntranceLamps][3];

// The entrance's texture lists as loaded: the three always loaded, the common
// menu list (one record for either language), then the character and title
// lists of each language.
enum EntranceTexlist : int32_t {
    kEntranceTexObject = 0,
    kEntranceTexRival,
    kEntranceTexMap,
    kEntranceTexCommon,
    kEntranceTexCharJ,
    kEntranceTexCharE,
    kEntranceTexTitleJ,
    kEntranceTexTitleE,
    kEntranceTexlistCount,
};

// A texture list the loader loaded (null for an index outside the table).
struct VxTexlist* AL_EntranceTexlist(int32_t index);
