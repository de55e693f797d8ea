// Karate: the garden activity in which two creatures fight one bout at a time
// in a ring. The area's prolog and master, the state machine that runs the
// whole activity (menus, bout intro, bout, result, records, course clear,
// way out), the shared record its child tasks are steered through, the
// opponent tables and the opponent name file. The fighters are
// karate_fighter.h's, the judge, drummers and camera karate_props.h's, the
// menus and the message bar karate_menu.h's, the bout display
// karate_display.h's and the vector and sound helpers karate_util.h's.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/layout.h"

struct PomuData;
struct Task;
struct VxTexlist;

// ---- The shared record ----
// What the flow has just asked of the camera and the displays; set for one
// frame (cleared at the start of every frame of the flow).
enum KarateSceneRequest : int8_t {
    kKarateSceneNone = 0,
    kKarateScenePomuChosen = 1,
    kKarateSceneBackToMode = 2,
    kKarateSceneCourseConfirmed = 3,
    kKarateSceneBoutStarts = 4,
    kKarateSceneBoutOver = 5,
    kKarateSceneFadedOut = 7,
    kKarateSceneCourseWon = 8,
    kKarateSceneEmblemShown = 9,
};
// `busy`: a child still animating writes 1 each frame; during a bout the
// fighters and the clock write 2 (a knock-out) or 3 (time is up).
constexpr uint8_t kKarateBusyKnockOut = 2;
constexpr uint8_t kKarateBusyTimeUp = 3;
// `boutPhase`.
constexpr uint8_t kKarateBoutRunning = 2;
constexpr uint8_t kKarateBoutKnockOut = 3;
constexpr uint8_t kKarateBoutTimeUp = 4;
// `winner`.
constexpr int8_t kKarateLeftWon = 0;
constexpr int8_t kKarateRightWon = 1;
constexpr int8_t kKarateDraw = 2;
constexpr int8_t kKarateNoResult = -1;  // 255 as a byte
// `cursor` on a menu's back entry.
constexpr uint8_t kKarateCursorBack = 255;

struct KarateMainWork {
    int8_t sceneRequest;
    uint8_t busy;
    uint8_t boutPhase;
    uint8_t twoPlayer;
    int8_t course;      // 0-3
    int8_t fightIndex;  // opponents beaten on this course (0-5)
    uint8_t pomuClass;  // the chosen creature's karate class at selection
    uint8_t cursor;     // 0-3, or kKarateCursorBack
    int8_t winner;      // kKarateLeftWon, kKarateRightWon, kKarateDraw or kKarateNoResult
    uint16_t secondsLeft;
    Task* fighter[2];   // left, right
    PomuData* pomu[2];  // the players' saved records (the second null in one-player play)
    float* health[2];   // each fighter's current health
    float* spirit[2];   // each fighter's second gauge
    Task* backdropTask;
    Task* clockTask;
    Task* cameraTask;
    Task* messageBar;  // null while none exists
};
KORVALE_ASSERT_LAYOUT32(offsetof(KarateMainWork, secondsLeft) == 10, "KarateMainWork clock");
KORVALE_ASSERT_LAYOUT32(sizeof(KarateMainWork) == 60, "KarateMainWork is 60 bytes");

extern KarateMainWork* KarateMain;  // null while no karate flow runs
extern Task* KarateMainTask;

// The flow's states (the main task's ObjectWork action byte; the next byte is
// the sub-state, the 16-bit word after the flags a frame counter).
enum KarateState : uint8_t {
    kKarateStateEnter = 0,
    kKarateStateIdle = 1,
    kKarateStateStart = 2,
    kKarateStateModeMenu = 3,
    kKarateStateSelectOne = 4,
    kKarateStateCourseMenu = 5,
    kKarateStateSelectTwo = 6,
    kKarateStateConfirm = 7,
    kKarateStatePrepare = 8,
    kKarateStateIntro = 9,
    kKarateStateRoundSign = 10,
    kKarateStateBout = 11,
    kKarateStateResult = 12,
    kKarateStateNext = 13,
    kKarateStateCourseClear = 14,
    kKarateStateLeave = 15,
    kKarateStateLeft = 16,
};
// The main task's ObjectWork flags.
constexpr uint16_t kKarateFourthCourseOpen = 0x100;
constexpr uint16_t kKarateSelectOnButtons = 0x200;
constexpr uint16_t kKarateDirectEntry = 0x400;  // entered as area 11
constexpr uint16_t kKarateRunOver = 0x800;

// ---- Garden menu globals ----
// While non-zero the message bar's button guide leaves out its third prompt
// (set by the course menu's confirm, cleared when the bout is prepared; the
// creature select menu reads it).
extern int32_t MenuBackPromptHidden;

// ---- The area ----
void PomuStgKarateProlog();
void PomuStgKarateEpilog();
void AL_KarateMaster(Task* task);
void AL_KarateMasterStart(Task* task);
void AL_KarateMasterExec(Task* task);
void AL_KarateMasterDestructor(Task* task);
// The area master (null while no karate area is loaded).
Task* KarateMasterTask();
// The karate object texture list ("al_karate_obj_tex") and the text texture
// list of the text language ("al_karate_adv_tex_j" / "_e"), as the loader
// loaded them (null outside the area or when not loaded).
VxTexlist* KarateObjectTexlist();
VxTexlist* KarateTextTexlist();
// The karate's own other-garden pending word.
extern int32_t KarateOtherGardenPending;

// ---- The flow ----
Task* CreateKarateMain();
void KarateMainExec(Task* task);
void KarateMainDestructor(Task* task);
// 0, 1 or 2 by the bout's end (knock-out: the right wins when both fall in
// one frame; on time: by the health percentages' whole parts); another phase
// gives the phase value.
int8_t KarateGetWinner();
// 0 left ahead, 1 right ahead, 2 equal, -1 with a fighter missing.
int32_t KarateCompareHealth();
// Writes the bout into the chosen creatures' karate records.
void KarateRecordResult();

// ---- Karate record bytes of a PomuData ----
constexpr size_t kKarateBestProgressOffset = 266;  // u8: 5 x course + opponents beaten
constexpr size_t kKarateClassOffset = 267;         // u8: 0-4
constexpr size_t kKarateClassWinsOffset = 268;     // u8: 0-5
constexpr size_t kKarateBoutsOffset = 270;         // u16, at most 9,999
constexpr size_t kKarateWinsOffset = 272;
constexpr size_t kKarateLossesOffset = 274;
constexpr size_t kKarateDrawsOffset = 276;
constexpr uint16_t kKarateCounterLimit = 9999;
// Game-progress bytes.
constexpr size_t kKarateEmblemProgressByte = 0x3231;  // + course, 1 once its emblem was awarded
constexpr size_t kKarateVisitedProgressByte = 0x3235;
constexpr size_t kKarateFourthWonProgressByte = 0xFC;

// ---- Opponent tables (program data) ----
struct KarateOpponentRow {
    uint16_t abilityRow;
    uint8_t nameIndex;
    uint8_t zero0;
    uint8_t templateIndex;
    uint8_t zero1;
    int16_t special;   // -1 none
    int8_t alternate;  // -1 none
    uint8_t zero2;
};
static_assert(sizeof(KarateOpponentRow) == 10, "an opponent row is 10 bytes");
constexpr int kKarateOpponentRows = 27;
extern const KarateOpponentRow KarateOpponentTable[kKarateOpponentRows];
// The row of a fight: 2 + 5 x course + fight index.
constexpr int KarateOpponentRowFor(int course, int fightIndex) { return 2 + 5 * course + fightIndex; }

struct KarateAbilityRow {
    uint16_t values[7];
    uint16_t zero;
};
static_assert(sizeof(KarateAbilityRow) == 16, "an ability row is 16 bytes");
constexpr int kKarateAbilityRows = 28;
extern const KarateAbilityRow KarateAbilityRows[kKarateAbilityRows];

// A creation template: the record CreatePomu takes for a fresh creature
// (bytes 36 to 51 are overwritten with the ability row before each use).
constexpr int kKarateTemplateSize = 52;
constexpr int kKarateTemplateRows = 28;
extern const uint8_t KarateOpponentTemplates[kKarateTemplateRows][kKarateTemplateSize];

// ---- Opponent names ----
// The name file of the text language, read whole at the area's load (null:
// none loaded). Its buffer is the file size raised to a multiple of 32.
extern uint8_t* KarateNameFile;
extern uint32_t KarateNameFileSize;
uint8_t* KarateLoadNameFile(const char* name);
// The name of an index and its length with the terminating zero; null when
// no file is loaded or the entry does not hold a name inside the file.
const char* KarateGetOpponentName(int32_t index, int32_t* length);
void KarateFreeNameFile();
