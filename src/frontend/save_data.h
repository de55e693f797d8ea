// The main save data: the packing of the live game state into the progress
// record (src/kernel/save_record.h) and back, its checksum, the defaults of a new
// game, the recording of stage, kart and boss-attack results, the emblem count,
// the unlock rules and the achievements the record earns.
//
// All multi-byte fields are little-endian and are read and written through
// port/byte_order.h. The record is stored at offset 10,304 of the save file
// (src/frontend/card.h).
#pragma once
#include <cstddef>
#include <cstdint>

#include "src/kernel/save_record.h"
#include "src/player/stage_clear.h"  // MatchWins

extern uint8_t SaveGameSnapshot[kSaveGameDataSize];

// Live state mirrored by the record (the others are the story block and flags of
// src/kernel/mode.h, the languages and vibration of port/shell_state.h, the lives of
// src/player/score.h, the two-player win counters `MatchWins` of
// src/player/stage_clear.h and the emblem-count mirror `ShownEmblemCount` of
// src/kernel/main_gc.h).
extern uint8_t SoundOutputOption;  // 0 stereo, 1 mono
extern uint8_t MenuVoiceCharacter;
extern uint32_t RingBank;  // at most 9,999,999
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

// Record field access (the emblem count and the owner account are
// src/kernel/save_record.h's).
uint32_t SaveChecksum(const uint8_t* record);  // sum of bytes 4-13,475
uint8_t* StageRecordOf(int32_t record);        // 0-61, null otherwise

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

// Every variable of this module back to its start value (tests).
void ResetSaveDataState();
