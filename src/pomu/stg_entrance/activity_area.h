// What the garden's activity areas (the entrance, the stadium, the race,
// karate, going out) share: the loader's common steps, the other-garden check,
// the menu texture record and the global that keeps the pause menu shut.
//
// Every activity area is one row of the area table: its prolog makes the
// area's master task, the master's first exec is the area's loader, and the
// loader installs the exec, display and destructor. The loader's common steps
// run in one order: the music stream stops, the land starts, the area's
// texture lists load into area slot 1, the lights are set, the music level is
// reset and the area's music starts; then the area's own set-up, the install
// and the message file.
#pragma once
#include <cstdint>

#include "src/object/stage_lights.h"

struct Task;
struct VxTexlist;
struct VxTexName;

// 1 when the other garden buffer holds a verified garden that is not the
// current one (read by the creature select menu).
extern int32_t OtherGardenAvailable;

// The texture list the garden menu windows draw from and its three texture
// numbers: the creature select window, the parameter window, the entry port.
struct AL_GardenMenuTextureRecord {
    VxTexlist* texlist;
    int32_t selectTexture;
    int32_t parameterTexture;
    int32_t entryPortTexture;
};
extern AL_GardenMenuTextureRecord GardenMenuTextures;

// Player 0's pressed bits the menus' stand-ins read: confirm and cancel.
constexpr uint32_t kGardenMenuConfirm = 0x4;
constexpr uint32_t kGardenMenuCancel = 0x2;
// Player 0's pressed mask of this frame (0 without a pad layer).
uint32_t AL_ActivityPressed0();

// The loaders' steps as they ran, for tests: each appends its number once;
// cleared when an entrance or stadium loader starts.
enum AL_ActivityStep : int32_t {
    kActivityStopMusic = 1,
    kActivityLand = 2,
    kActivityTextures = 3,
    kActivityLights = 4,
    kActivityMusicLevel = 5,
    kActivityMusic = 6,
    kActivityInstall = 8,
    kActivityMessage = 9,
    // The entrance's own steps.
    kActivityBackColor = 20,
    kActivityCameraView = 21,
    kActivityObjects = 22,  // the registry, the elevator and the gate
    kActivityLamps = 23,
    kActivityCarried = 24,
    kActivityMasterByte = 25,
    kActivityPlayer = 26,
    kActivityIntroCamera = 27,
    kActivityShade = 28,
    kActivityHandheld = 29,
    kActivityJoyInput = 30,
    kActivityOtherGarden = 31,
    // The stadium's own steps.
    kActivityRegistry = 40,
    kActivityCave = 41,  // the cave guide, the cave menu and the camera manager
    kActivityGardenCamera = 42,
    kActivitySuspendPlayer = 43,
};
constexpr int kActivityLogCapacity = 32;
struct AL_ActivityLog {
    int32_t count;
    int32_t steps[kActivityLogCapacity];
};
extern AL_ActivityLog AL_ActivityLoadLog;
void AL_ActivityLogClear();
void AL_ActivityLogStep(int32_t step);

// Loader step 1 (and the destructors' music stop): stream player 0 stops when
// the music task exists and a track plays.
void AL_ActivityStopMusic();
// One texture list of an area into area slot 1, its textures named by position
// ("<LIST>_0", "<LIST>_1", ...): `names` and `text` hold `entries` entries each
// (two unless the area's list has more).
constexpr int kActivityTexlistEntries = 2;
constexpr int kActivityTexNameLength = 40;
void AL_ActivityLoadTexlist(VxTexlist* list, VxTexName* names, char (*text)[kActivityTexNameLength], const char* name,
                            int entries = kActivityTexlistEntries);
// Loader steps 4 to 6 with the two light records of the entrance and the
// stadium, then the music stream.
extern const StageLight kActivityLightA;
extern const StageLight kActivityLightB;
void AL_ActivityLightsAndMusic(const char* music);

// The other-garden check, run at the end of the exec of an area that loaded
// the other garden, with that area's pending word: only while it is non-zero.
// A buffer whose checksum fails or whose identity (the first 8 bytes of its
// header) equals the current garden's is cleared whole; another identity makes
// it available. The pending word is cleared and the buffer's card slot
// unmounted either way.
void AL_CheckOtherGarden(int32_t* pending);
// The garden buffer that is not current: 0 when the selector is 1, else 1.
int32_t AL_OtherGardenIndex();
