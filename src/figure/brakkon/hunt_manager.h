// The treasure hunt of the digger family's stages: the stage's objects announce
// candidate places, the manager chooses up to three pieces among them, the radar
// beeps faster near the hunted piece, found pieces score with a time bonus, hint
// boxes read the stage's hint texts and the last find clears the stage.
//
// The manager is one level-1 task, "SearchGemstonesGameManager", whose user slot
// holds a `SearchGemstonesWork`; `HuntManager` names that record while it lives.
// The radar and the gotten-piece icons are hunt_radar.cpp's.
#pragma once
#include <cstdint>

#include "port/vx_math.h"
#include "src/object/hunt_state.h"

struct Task;
struct VxTexlist;
struct VxSpriteFrame;

// The current manager's task (null when there is none); its record is
// `HuntManager` (src/object/hunt_state.h).
extern Task* HuntManagerTask;

// The stage's hint key table: kind -1 ends it.
struct HuntHintRow {
    int8_t kind;
    int8_t subKind;
    int16_t message[3];  // message index for hint levels 1, 2 and 3
};
static_assert(sizeof(HuntHintRow) == 8, "HuntHintRow is 8 bytes");
// The rows in use (the end row not counted; null when the stage has none). A
// stage may set its own table (kept by `StartTreasureHunt` and the manager's
// destructor, cleared by the stage); `StartTreasureHunt` replaces it only with
// rows found in the stage data, which the destructor clears with their texts.
extern const HuntHintRow* HuntHintRows;
extern int32_t HuntHintRowCount;
// Rows from the stage data of `stage`, bounded by the data module's image: the
// row count before the end row, or 0 (and null rows) when the table is missing,
// leaves the image or has no end row.
const HuntHintRow* FindStageHuntHintRows(int32_t stage, int32_t* count);
// The stage's hint-file name from the stage data, or null.
const char* FindStageHuntHintFile(int32_t stage);

// The stage's piece hooks: seen (a collector that is not a player touched a
// piece) and found (player, code). The found hook is the common object hook of
// slot 4 (`CommonObjectHooks`), called as void (*)(int32_t player, int32_t code).
using HuntPieceSeenHookFn = void (*)(const VxVector* position);
using HuntPieceFoundHookFn = void (*)(int32_t player, int32_t code);
constexpr int kHookHuntPieceFound = 4;
extern HuntPieceSeenHookFn HuntPieceSeenHook;

// Sound and voice numbers.
constexpr int32_t kHuntBeepEffect = 0x1009;
constexpr int32_t kHuntFindEffect = 0x1008;

// ---- Interfaces

void StartTreasureHunt();
void SearchGemstonesGameManager(Task* task);
void SearchGemstonesRegisterPoint(int32_t kind, int32_t subKind, const VxVector* position);
void SearchGemstonesCollectPiece(int32_t kind, int32_t subKind, int32_t player, const VxVector* position);
// 1 to 3 (slot + 1) when hunted, 0 when not, 4 without a manager.
int32_t SearchGemstonesFindPiece(int32_t kind, int32_t subKind, const VxVector* position);
// The hint texts of "Message/" (pad) or "MessageK/" (keyboard) + name + the
// language letter + ".prs"; a file that does not load leaves the old texts.
void LoadHintMessages(const char* name);
// Frees the hint texts (stage release; also the manager's destructor).
void FreeHintMessages();
// The level-1 hint of a candidate, or null.
const char* FindHintMessage(int32_t kind, int32_t subKind);
// The next hint of the current target piece, or null.
const char* GetNextHintMessage();
// The hint text of a message index, or null when the index or its offset lies
// outside the loaded file.
const char* HuntHintText(int32_t index);

// The technique bonus of a find by hint level and hunt timer (0: none).
int32_t HuntPieceBonus(int32_t hintLevel, uint32_t timer);

// ---- Piece choice (search_gemstones_pick.cpp). Each first discards (logic
// frame counter AND 0x3FF) random numbers unless a demo plays. A slot is only
// filled from an entry that exists; the remaining count counts filled slots.
void PickHuntPiecesOnePlayer(SearchGemstonesWork* work);
void PickHuntPieceSingle(SearchGemstonesWork* work);
void PickHuntPiecesSpread(SearchGemstonesWork* work);

// ---- Radar and gotten-piece icons (hunt_radar.cpp)

// The drawing block's nodes the near marker stands on: the head and the
// marker direction.
constexpr int kHuntMarkerNode = 2;
constexpr int kHuntMarkerDirectionNode = 5;
void DrawHuntRadar(Task* task);
void DrawHuntRadarIcon(int32_t frame, int32_t index, uint32_t counter);
void DrawHuntNearMarker();
// The radar frame of the target slot at distance d (kind 15 sees far between
// 300 and 500).
int32_t HuntRadarFrame(int32_t slot, float distance, int32_t characterKind);
Task* ShowGottenPieceIcon(int32_t slot, int32_t player);
void ExecDisplayGottenGemstoneIcon(Task* task);
void DrawGottenPieceIcon(Task* task);
void DrawGottenPieceGlow(Task* task);
// Screen x of a gotten-piece icon position index (0-6), y being 48.
float GottenPieceIconX(int32_t index, int32_t stage);
// The three piece sprites and their glows: sprite frame s (0-2) shows
// texture 23 + s, every other frame n texture n, each 32 x 32 about its centre.
const VxSpriteFrame* HuntSpriteFrames();
constexpr int kHuntSpriteFrameCount = 26;
