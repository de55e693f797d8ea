// The kart mode ("CART    "): stage 70 (the story course) and stage 71 (a
// race from the front end). Its init loads the bank, lights, texture lists and
// the course's set file; its first exec loads the course and the karts; the
// first "RESTART_OBJ" placement sets the race up.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/layout.h"
#include "src/kernel/mode.h"

struct Task;
struct KartWork;
struct ObjectList;
struct VxTexlist;
struct CartAWindow;

extern ModeDescriptor KartModeDescriptor;  // "CART    "
// The mode row's prolog: makes the descriptor current.
void SelectKartMode();
void InitKartMode();
int32_t KartModeExec();
// The first exec's loads: course sequence, tuning, kart tables and models,
// the course, the background lists, the music and the start voice.
void StartKartCourse();
void FreeKartMode();
// Run once by the first "RESTART_OBJ" placement.
void SetUpKartRace();
void SpawnKarts(int32_t story);
// The input delay task (level 0): the ring of both players' pad records.
void delaykeyExec(Task* task);

// ---- The course choice and the set buffer
// The course type (0-5) of the current stage, player 0's character, the mission
// byte and the race menu's course index.
int32_t ChooseKartCourseType(int32_t stage, int32_t character, int32_t courseIndex);
// The set file of a course type (0-4), "_hd" on the story courses with mission
// byte 4; null for type 5 (its set data comes from memory).
const char* KartSetFileName(int32_t courseType, int32_t mission);
constexpr uint32_t kKartSetBufferSize = 32768;
extern uint8_t KartSetBuffer[kKartSetBufferSize];
// Takes size bytes of set data already in the buffer: the count word becomes
// host order, bounded by the entries the data holds, (size - 32) / 32. The
// entry count, or -1 when the data is shorter than its header or larger than
// the buffer.
int32_t TakeKartSetData(uint8_t* buffer, size_t size, size_t capacity);
// Reads a set file whole into the buffer (refused when larger) and takes it;
// the entry count, or -1 for a missing, short or too large file.
int32_t ReadKartSetFile(const char* name, uint8_t* buffer, size_t capacity);
// The mode's object list (13 rows).
extern ObjectList KartObjectList;
constexpr int32_t kKartRestartRow = 6;
constexpr int32_t kKartGateRow = 3;

// The course held in memory (course type 5), supplied before the mode starts;
// nothing in the game fills it (tests do).
// (Its part sequence is KartMemoryCourseSequence, the course's.)
struct KartMemorySupply {
    const uint8_t* setData;
    uint32_t setSize;
    const uint8_t* record;  // at least 72 bytes: kind-8 parameters, rival tuning, flag at 64, music at 68
    uint32_t recordSize;
    const char* packageName;  // the kart model package (a plain file name)
    uint8_t variantFlag;      // the race menu's second byte (0 or 1)
};
extern KartMemorySupply KartMemoryCourseInput;
constexpr uint32_t kKartMemoryRecordSize = 72;
// A file name from outside data: 1 when it is plain (no separator, no "..", no
// drive, NUL within its room), else 0.
int32_t KartPlainFileName(const char* name, size_t room);

// The two boost text windows (one per player) and their text surface.
extern CartAWindow KartBoostWindows[2];
// The background lists: 0 "bgCart", 1 "bgEnkei" (null until the first exec
// loads them).
VxTexlist* KartBackgroundTexlist(int32_t which);
// "resultCart" (the result sprites), null until the first exec loads it.
extern VxTexlist* KartResultTexlist;
// The restart marker is drawn while this is on.
extern uint8_t DebugDisplay;
// Set while a "RESTART_OBJ" placement may set the race up.
extern uint8_t KartRaceSetUpArmed;

// ---- Kart models and tables (kart_models.cpp)
void LoadKartRows();
void LoadKartModels();
void ReleaseKartModels();
void SwapInSpecialKart(int32_t kind);
int32_t LoadKartPackage(const char* fileName);
void FreeKartPackage();
// Loads an expanded package image (size bytes) into row 8; 1, or 0 refused.
int32_t LoadKartPackageImage(uint8_t* image, size_t size);
// The package's image bound: a package expanding past it is refused.
constexpr size_t kKartPackageMaxBytes = 4u * 1024u * 1024u;
// The sound pairs (panel sound, boost sound) of kinds 0-8; a special kart's
// pair is copied over its kind's.
extern int32_t KartSoundPairs[9][2];
// The exParam rows of kinds 0-8 (engine, skid, finish, lead, last place, shade).
extern int32_t KartExParams[9][6];
extern uint8_t KartModelsLoaded;

// ---- Presentation the kart mode keeps state for (kart_display.cpp)
void DrawKart(Task* kart);
void DrawKartShade(Task* kart);
void KartEngineSound(Task* kart);
// Plays the kart's sound 0 (panel) or 1 (boost) of its kind's pair; 1 for a
// player's kart, else 0.
int32_t PlayKartSound(Task* kart, int32_t which);
// The tunnel echo: on (effect-mode byte 0, level 0.5) or off (0x81, level
// 0.00390625); the level byte is the level x 256.
extern int32_t KartEchoOn;
void SetKartEcho(int32_t on);
// 1 while the kart is on a tunnel part; sets the echo.
int32_t IsInTunnel(const KartWork* kart);
// A texture table of the data module (`PlistTblData`): rows of {model, entry
// count, entries}, ended by a row whose model is null; an entry is a material
// tag and a reference to the 16-bit texture id it uses.
struct KartPlistEntry {
    int32_t tag;
    Ref32<uint16_t> textureId;
};
struct KartPlistRow {
    Ref32<const void> model;
    int32_t count;
    Ref32<KartPlistEntry> entries;
};
static_assert(sizeof(KartPlistEntry) == 8, "a texture table entry is two words");
static_assert(sizeof(KartPlistRow) == 12, "a texture table row is three words");
constexpr int32_t kKartPlistRowLimit = 256;
constexpr int32_t kKartPlistEntryLimit = 256;
// Sets the texture id of every entry of that model with that tag (the id's two
// top flag bits kept); returns how many changed. A null table is the module's.
int32_t SetModelTexture(const KartPlistRow* table, int32_t textureId, const void* model, int32_t tag);
// The UV offset of the model's tag-66 entries: ScrollModelTexture sets it, the
// draw of that model adds it to its texture coordinates.
constexpr int32_t kKartScrollTag = 66;
void ScrollModelTexture(const KartPlistRow* table, const void* model, float du, float dv);
// The offset set for a model, (0, 0) when none; 1 when the model has one.
int32_t KartModelScroll(const void* model, float* du, float* dv);

// ---- The exit report's kart line
struct KartExitReport {
    int32_t valid;
    int32_t order[6];  // slots in rank order on the last frame
    int32_t laps[6];   // their laps, in the same order
    int32_t count;
    uint32_t frames;     // the race manager's frames then
    int32_t endCode;     // the play-interrupt code first seen while the mode ran (0 none)
    int32_t endCounter;  // the race's end counter when it was raised
};
extern KartExitReport KartReport;
