// The main save data: the one 13,476-byte progress record of the run, the
// packing of the live game state into it and back, its checksum, the defaults
// of a new game, the recording of stage, kart and boss-attack results, the
// emblem count, the unlock rules and the achievements the record earns.
//
// All multi-byte fields are little-endian and are read and written through
// port/byte_order.h. The record is stored at offset 10,304 of the save file
// (src/frontend/card.h).
#pragma once
#include <cstddef>
#include <cstdint>

constexpr size_t kSaveGameDataSize = 13476;
constexpr size_t kStageRecordSize = 196;
constexpr int32_t kStageRecordCount = 62;

// Field offsets in `SaveGameData`.
namespace save_offset {
constexpr size_t kChecksum = 0;
constexpr size_t kGameStamp = 4;
constexpr size_t kSoundOutput = 8;
constexpr size_t kTextLanguage = 9;
constexpr size_t kVoiceLanguage = 10;
constexpr size_t kStoryProgress = 11;  // three bytes, story kinds 1-3
constexpr size_t kEmblemCount = 14;
constexpr size_t kVibration = 15;
constexpr size_t kLastCharacter = 16;
constexpr size_t kLastStage = 17;
constexpr size_t kMenuVoiceCharacter = 19;
constexpr size_t kLives = 28;        // two s16
constexpr size_t kWinCounters = 32;  // two s16
constexpr size_t kLabelSelector = 36;
constexpr size_t kPlayTime = 40;  // counted while the emblem count is below 180
constexpr size_t kTotalPlayTime = 44;
constexpr size_t kRingBank = 48;
constexpr size_t kSaveCount = 52;
constexpr size_t kStageRecords = 56;       // 62 x 196
constexpr size_t kKartRecords = 12208;     // 3 x 13
constexpr size_t kBossRecords = 12248;     // 3 x 196
constexpr size_t kRaceEmblems = 12836;     // 5
constexpr size_t kGardenKeys = 12841;      // 8
constexpr size_t kKarateEmblems = 12849;   // 4
constexpr size_t kGardenProgress = 12853;  // 2
constexpr size_t kStoryState = 12855;      // 512
constexpr size_t kPackedFlags = 13367;     // 84
constexpr size_t kUnlocks = 13453;         // 13
constexpr size_t kVersusFlags = 13466;     // 3
constexpr size_t kOwnerAccount = 13472;
}  // namespace save_offset

extern uint8_t SaveGameData[kSaveGameDataSize];
extern uint8_t SaveGameSnapshot[kSaveGameDataSize];

// Live state mirrored by the record (the others are the story block and flags of
// src/kernel/mode.h, the languages and vibration of port/shell_state.h, the lives of
// src/player/score.h and the emblem-count mirror `ShownEmblemCount` of src/kernel/main_gc.h).
extern uint8_t SoundOutputOption;  // 0 stereo, 1 mono
extern uint8_t MenuVoiceCharacter;
extern int16_t MatchWins[2];  // two-player win counters, 0-999
extern uint32_t RingBank;     // at most 9,999,999
extern uint32_t GameStamp;
extern uint32_t SaveCount;
// Set while a menu of the in-game sequence runs: story progress is then not
// advanced and saves are written at once instead of through the waiting task.
extern uint8_t SequenceMenuOpen;
// The finished mission's rank (0-4), set by the stage result; its grade is the
// rank plus one.
extern int8_t MissionRank;

// Notices for the emblem-award mode: up to four numbers and the pending flag
// that freezes the unlock rules until that mode has shown them.
struct UnlockNotices {
    int32_t notice[4];
    int32_t pending;
};
extern UnlockNotices UnlockNoticeList;

// The current save file: its path and card slot (`ActiveSaveSlot` of
// src/kernel/sequence.h: 0 or 1, negative while no save file is chosen).
const char* CurrentSavePath();
void SetSaveFileNumber(int32_t n);

// Record field access.
uint8_t SavedEmblemCount();
uint32_t SaveChecksum(const uint8_t* record);  // sum of bytes 4-13,475
uint32_t SaveOwnerAccount();
uint8_t* StageRecordOf(int32_t record);  // 0-61, null otherwise

void InitSaveData();
int32_t SaveGameProgress();
int32_t SaveGameLight(int32_t viaTask);
int32_t SaveGameAtUpgrade();
int32_t LoadGameProgress(uint8_t skipFlags);
void StoreProgressToSaveData();
void RestoreProgressFromBackup();
void UpdateEmblemsAndUnlocks();
void CheckSaveAchievements();
int32_t RecordStageResult(int32_t score);
void RecordKartTime(int32_t minutes, int32_t seconds, int32_t hundredths);
void RecordBossAttackTime(int32_t index, int32_t minutes, int32_t seconds, int32_t hundredths);
int32_t IsStageAllTopGrade(int32_t stage);
int32_t IsStageAllCleared(int32_t stage);
int32_t IsKartStageAllTopGrade(int32_t which);
void CompleteAllProgress();
// Achievement 13 (1-based) when all three versus bytes carry both bits; the
// waiting write reports it after its write.
void ReportVersusAchievement();

// Play counting at a stage's start (the in-game sequence's state 0).
void CountStagePlay(int32_t stage, int32_t mission, int32_t character);

// Every variable of this module back to its start value (tests).
void ResetSaveDataState();
