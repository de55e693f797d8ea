// The characters' sound banks: see character_sound_banks.h.
#include "src/player/character_sound_banks.h"

#include "port/shell_state.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/task.h"
#include "src/player/player.h"
#include "src/sound/sound.h"

namespace {

// A character's bank fills one cue-sheet slot: its effects the slot of the
// players' effect ids (0x2000-0x20FF), its voices the slot of their voice ids
// (0x3000-0x30FF). Row r of either table plays cue r of its slot.
constexpr int8_t kEffectSlot = 2;
constexpr int8_t kVoiceSlot = 3;
constexpr uint8_t kCharacterPriority = 64;
constexpr uint32_t kCharacterTableRows = 256;

struct IdentityRows {
    SeEntry rows[kCharacterTableRows];
    constexpr explicit IdentityRows(int8_t slot) : rows() {
        for (uint32_t r = 0; r < kCharacterTableRows; ++r)
            rows[r] = SeEntry{slot, kCharacterPriority, 0, 0, static_cast<int16_t>(r), 0};
    }
};
constexpr IdentityRows kEffectRows(kEffectSlot);
constexpr IdentityRows kVoiceRows(kVoiceSlot);
constexpr SeTable kCharacterEffects{kCharacterTableRows, kEffectRows.rows};
constexpr SeTable kCharacterVoices{kCharacterTableRows, kVoiceRows.rows};

constexpr uint8_t kVoiceEntryKind = 1;

bool HasName(const char* name) { return name != nullptr && name[0] != '\0'; }

// The character of the other player in a battle: the first of the object
// slots 1 to 7 driven by a pad or by the computer; -1 when there is none.
int32_t OtherPlayerCharacter() {
    const int32_t other = FindOtherPlayerOfKind(0);
    if (other < 0 || PlayerObjectWorks[other] == nullptr) return -1;
    return PlayerObjectWorks[other]->character;
}

const VoiceBankEntry& FindVoiceEntry(int32_t character) {
    for (const VoiceBankEntry& e : VoiceBankTable)
        if (e.character == character) return e;
    return VoiceBankTable[0];
}

// The first battle row of the character or of the other player's character.
const VoiceBankEntry& FindBattleVoiceEntry(int32_t character) {
    const int32_t other = OtherPlayerCharacter();
    for (const VoiceBankEntry& e : BattleVoiceBankTable)
        if (e.character == character || (other >= 0 && e.character == other)) return e;
    return BattleVoiceBankTable[0];
}

const EffectBankRow& FindEffectRow(const EffectBankRow (&table)[kEffectBankRows], int32_t character) {
    for (const EffectBankRow& row : table)
        if (row.character == character) return row;
    return EffectBankTable[0];
}

}  // namespace

const VoiceBankEntry VoiceBankTable[kVoiceBankRows] = {
    {kVoiceEntryKind, 0, 0, "vo_vt_jp.mlt", "vo_vt_en.mlt", &kCharacterVoices},
    {kVoiceEntryKind, 1, 0, "vo_kz_jp.mlt", "vo_kz_en.mlt", &kCharacterVoices},
    {kVoiceEntryKind, 2, 0, "vo_fr_jp.mlt", "vo_fr_en.mlt", &kCharacterVoices},
    {kVoiceEntryKind, 3, 0, "vo_gb_jp.mlt", "vo_gb_en.mlt", &kCharacterVoices},
    {kVoiceEntryKind, 4, 0, "vo_bk_jp.mlt", "vo_bk_en.mlt", &kCharacterVoices},
    {kVoiceEntryKind, 5, 0, "vo_vl_jp.mlt", "vo_vl_en.mlt", &kCharacterVoices},
    {kVoiceEntryKind, 6, 0, "vo_wf_jp.mlt", "vo_wf_en.mlt", &kCharacterVoices},
    {kVoiceEntryKind, 7, 0, "vo_wg_jp.mlt", "vo_wg_en.mlt", &kCharacterVoices},
    {kVoiceEntryKind, 9, 0, "vo_sv_jp.mlt", "vo_sv_en.mlt", &kCharacterVoices},
    {kVoiceEntryKind, 10, 0, "vo_sk_jp.mlt", "vo_sk_en.mlt", &kCharacterVoices},
};

// Battles have their own lines (taunts and the specials' calls); the fox and
// the scientist fight in their walkers, the robot double has a row of its own.
const VoiceBankEntry BattleVoiceBankTable[kBattleVoiceBankRows] = {
    {kVoiceEntryKind, 0, 0, "vo_vt_vs_jp.mlt", "vo_vt_vs_en.mlt", &kCharacterVoices},
    {kVoiceEntryKind, 1, 0, "vo_kz_vs_jp.mlt", "vo_kz_vs_en.mlt", &kCharacterVoices},
    {kVoiceEntryKind, 4, 0, "vo_bk_vs_jp.mlt", "vo_bk_vs_en.mlt", &kCharacterVoices},
    {kVoiceEntryKind, 5, 0, "vo_vl_vs_jp.mlt", "vo_vl_vs_en.mlt", &kCharacterVoices},
    {kVoiceEntryKind, 6, 0, "vo_wf_vs_jp.mlt", "vo_wf_vs_en.mlt", &kCharacterVoices},
    {kVoiceEntryKind, 7, 0, "vo_wg_vs_jp.mlt", "vo_wg_vs_en.mlt", &kCharacterVoices},
    {kVoiceEntryKind, 8, 0, "vo_rd_vs_jp.mlt", "vo_rd_vs_en.mlt", &kCharacterVoices},
};

const EffectBankRow EffectBankTable[kEffectBankRows] = {
    {0, "se_ch_vt.mlt", &kCharacterEffects}, {1, "se_ch_kz.mlt", &kCharacterEffects},
    {2, "se_ch_fr.mlt", &kCharacterEffects}, {3, "se_ch_gb.mlt", &kCharacterEffects},
    {4, "se_ch_bk.mlt", &kCharacterEffects}, {5, "se_ch_vl.mlt", &kCharacterEffects},
    {6, "se_ch_wf.mlt", &kCharacterEffects}, {7, "se_ch_wg.mlt", &kCharacterEffects},
};

// The fox and the scientist on foot take no part in battles: their rows name
// no bank.
const EffectBankRow BattleEffectBankTable[kEffectBankRows] = {
    {0, "se_ch_vt_vs.mlt", &kCharacterEffects},
    {1, "se_ch_kz_vs.mlt", &kCharacterEffects},
    {2, "", nullptr},
    {3, "", nullptr},
    {4, "se_ch_bk_vs.mlt", &kCharacterEffects},
    {5, "se_ch_vl_vs.mlt", &kCharacterEffects},
    {6, "se_ch_wf_vs.mlt", &kCharacterEffects},
    {7, "se_ch_wg_vs.mlt", &kCharacterEffects},
};

void LoadSoundBankEntry(const VoiceBankEntry* entry, const SeTable** out) {
    if (entry == nullptr) return;
    const char* name = VoiceLanguage != 0 ? entry->name2 : entry->name1;
    if (HasName(name)) LoadMltSoundBank(name);
    if (out != nullptr) *out = entry->table;
}

void SelectCharacterVoiceBank(int32_t character, int32_t mode) {
    const VoiceBankEntry& entry =
        mode == kVoiceBankBattleMode ? FindBattleVoiceEntry(character) : FindVoiceEntry(character);
    LoadSoundBankEntry(&entry, nullptr);
}

void SelectCharacterEffectBank(int32_t character, const SeTable** effect, const SeTable** voice) {
    const bool battle = TwoPlayerMode != 0;
    const EffectBankRow& row = FindEffectRow(battle ? BattleEffectBankTable : EffectBankTable, character);
    if (HasName(row.name)) LoadMltSoundBank(row.name);
    if (effect != nullptr) *effect = row.table;
    const VoiceBankEntry& entry = battle ? FindBattleVoiceEntry(character) : FindVoiceEntry(character);
    LoadSoundBankEntry(&entry, voice);
}

void SelectGardenVoiceBank(int32_t character, GardenSoundRecord* record) {
    if (record == nullptr) return;
    record->defaultBanks[0] = "se_al_garden.mlt";
    record->defaultBanks[1] = "se_al_pomu.mlt";
    const VoiceBankEntry& entry = FindVoiceEntry(character);
    record->voiceBank = VoiceLanguage != 0 ? entry.name2 : entry.name1;
    const EffectBankRow* row = nullptr;
    for (const EffectBankRow& r : EffectBankTable)
        if (r.character == character) row = &r;
    record->effectBank = row != nullptr && HasName(row->name) ? row->name : nullptr;
}

void LoadGardenSoundRecord(const GardenSoundRecord* record) {
    if (record == nullptr) return;
    for (const char* name : {record->defaultBanks[0], record->defaultBanks[1], record->voiceBank, record->effectBank})
        if (HasName(name)) LoadMltSoundBank(name);
}
