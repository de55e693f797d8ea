// The characters' sound banks: which effect bank and which voice bank a
// character plays with, in one-player play, in a two-player battle and in the
// garden, and their loading through the sound layer's bank loader.
//
// A voice entry names two banks of the same lines: the first for the Japanese
// voices, the second for the English ones (`VoiceLanguage` non-zero). Voice
// entries come in two tables: one of ten rows by character for one-player play
// and the garden, and one of seven rows for two-player battles, where a row may
// also be chosen by the other player's character. Effect rows come in an
// ordinary and a battle table, one row for each character 0-7.
#pragma once
#include <cstdint>

struct SeTable;

// One voice entry. `kind` tells voice entries (1) from others; the names are
// bank files of the data folder, empty ("") for none.
struct VoiceBankEntry {
    uint8_t kind;
    int8_t character;
    uint16_t unused;
    const char* name1;  // Japanese voices
    const char* name2;  // English voices
    const SeTable* table;
};

// One effect-bank row: the bank file ("" or null: no bank) and its table.
struct EffectBankRow {
    int8_t character;
    const char* name;
    const SeTable* table;
};

constexpr int32_t kVoiceBankRows = 10;
constexpr int32_t kBattleVoiceBankRows = 7;
constexpr int32_t kEffectBankRows = 8;
extern const VoiceBankEntry VoiceBankTable[kVoiceBankRows];
extern const VoiceBankEntry BattleVoiceBankTable[kBattleVoiceBankRows];
extern const EffectBankRow EffectBankTable[kEffectBankRows];
extern const EffectBankRow BattleEffectBankTable[kEffectBankRows];

// The play mode of SelectCharacterVoiceBank that searches the battle table.
constexpr int32_t kVoiceBankBattleMode = 2;

// Loads the entry's bank for the voice language (an empty name loads nothing)
// and gives its table to `out` (when not null).
void LoadSoundBankEntry(const VoiceBankEntry* entry, const SeTable** out);
// The voice entry of a character (mode 2: the battle table, where the other
// player's character also matches); loaded with LoadSoundBankEntry.
void SelectCharacterVoiceBank(int32_t character, int32_t mode);
// The effect bank of a character (its table to `effect`) and its voice entry
// (its table to `voice`), from the battle tables in two-player play.
void SelectCharacterEffectBank(int32_t character, const SeTable** effect, const SeTable** voice);

// The banks the garden loads: its own two, the character's voice bank and its
// effect bank (null when the character has none).
struct GardenSoundRecord {
    const char* defaultBanks[2];
    const char* voiceBank;
    const char* effectBank;
};
void SelectGardenVoiceBank(int32_t character, GardenSoundRecord* record);
// Loads every bank the record names.
void LoadGardenSoundRecord(const GardenSoundRecord* record);
