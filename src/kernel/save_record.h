// The main save record as the game keeps it in memory: the one 13,476-byte
// progress record of the run, its field offsets, the fields read during play
// (the emblem count, the owner account) and the play counting at a stage's
// start. The play session and the event mode count the play time in it
// themselves. Packing the live game state into the record and back, its
// checksum, the unlock rules and the writes and reads of the save file are the
// save data's (src/frontend/save_data.h).
//
// All multi-byte fields are little-endian and are read and written through
// port/byte_order.h.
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
constexpr size_t kShopUnlocks = 13462;     // 3: unlock bytes 9-11, the shop's special items
constexpr size_t kVersusFlags = 13466;     // 3
constexpr size_t kOwnerAccount = 13472;
}  // namespace save_offset

extern uint8_t SaveGameData[kSaveGameDataSize];

uint8_t SavedEmblemCount();
// Non-zero while the shop may offer its special items (not saved; 0 at start).
extern uint32_t ProgressGateFlag;
uint32_t SaveOwnerAccount();

// Play counting at a stage's start (the in-game sequence's state 0): one more
// play of the mission (0-4) in the stage's record (stages 0-59; stage 70 counts
// in record 61 for character 5, else 60). Nothing for other stages or missions.
void CountStagePlay(int32_t stage, int32_t mission, int32_t character);
