// The characters' sound banks: which bank files load for each character in
// one-player play, in a two-player battle (where the other player's character
// may choose the voice row) and in the garden, in either voice language; and a
// character's effect heard from its loaded bank.
#include "src/player/character_sound_banks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "cri/adx/adxm.h"
#include "port/cri_smp_sound_output.h"
#include "port/shell_state.h"
#include "port/sound_backend.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/task.h"
#include "src/player/player.h"
#include "src/sound/sound.h"
#include "support/game_dir.h"
#include "tools/fixture/csb_writer.h"

namespace {

// Every bank file any table names, so that a case can say that no other loaded.
const char* const kAllBanks[] = {
    "vo_vt_jp.mlt",     "vo_vt_en.mlt",    "vo_kz_jp.mlt",    "vo_kz_en.mlt",    "vo_fr_jp.mlt",    "vo_fr_en.mlt",
    "vo_gb_jp.mlt",     "vo_gb_en.mlt",    "vo_bk_jp.mlt",    "vo_bk_en.mlt",    "vo_vl_jp.mlt",    "vo_vl_en.mlt",
    "vo_wf_jp.mlt",     "vo_wf_en.mlt",    "vo_wg_jp.mlt",    "vo_wg_en.mlt",    "vo_sv_jp.mlt",    "vo_sv_en.mlt",
    "vo_sk_jp.mlt",     "vo_sk_en.mlt",    "vo_vt_vs_jp.mlt", "vo_vt_vs_en.mlt", "vo_kz_vs_jp.mlt", "vo_kz_vs_en.mlt",
    "vo_bk_vs_jp.mlt",  "vo_bk_vs_en.mlt", "vo_vl_vs_jp.mlt", "vo_vl_vs_en.mlt", "vo_wf_vs_jp.mlt", "vo_wf_vs_en.mlt",
    "vo_wg_vs_jp.mlt",  "vo_wg_vs_en.mlt", "vo_rd_vs_jp.mlt", "vo_rd_vs_en.mlt", "se_ch_vt.mlt",    "se_ch_kz.mlt",
    "se_ch_fr.mlt",     "se_ch_gb.mlt",    "se_ch_bk.mlt",    "se_ch_vl.mlt",    "se_ch_wf.mlt",    "se_ch_wg.mlt",
    "se_ch_vt_vs.mlt",  "se_ch_kz_vs.mlt", "se_ch_bk_vs.mlt", "se_ch_vl_vs.mlt", "se_ch_wf_vs.mlt", "se_ch_wg_vs.mlt",
    "se_al_garden.mlt", "se_al_pomu.mlt"};

// The banks asked for since the last reset, in the order of kAllBanks.
std::vector<std::string> BanksAsked() {
    std::vector<std::string> asked;
    for (const char* name : kAllBanks)
        for (int n = SoundCallCount((std::string("bank ") + name).c_str()); n > 0; --n) asked.emplace_back(name);
    return asked;
}

std::vector<std::string> Sorted(std::vector<std::string> names) {
    std::sort(names.begin(), names.end());
    return names;
}

class CharacterSoundBanksTest : public ::testing::Test {
protected:
    void SetUp() override {
        EnterSampleGameDir();
        TwoPlayerMode = 0;
        VoiceLanguage = 0;
        for (ObjectWork*& w : PlayerObjectWorks) w = nullptr;
        std::memset(others, 0, sizeof others);
        ResetSoundCallRecord();
    }
    void TearDown() override {
        TwoPlayerMode = 0;
        VoiceLanguage = 0;
        for (ObjectWork*& w : PlayerObjectWorks) w = nullptr;
        ResetSoundCallRecord();
    }
    // An opponent in object slot `slot`: kind 1 (a pad) or 3 (the computer).
    void Opponent(int slot, uint8_t kind, uint8_t character) {
        others[slot].kind = kind;
        others[slot].character = character;
        PlayerObjectWorks[slot] = &others[slot];
    }
    ObjectWork others[8];
};

// One player: the character's effect bank and its voice bank of the voice
// language; a character without an effect row (the super forms) takes the
// hero's row, and one without a voice row (the robot double) the hero's voices.
TEST_F(CharacterSoundBanksTest, OnePlayerLoadsTheCharactersEffectAndVoiceBanks) {
    struct Case {
        int32_t character;
        int8_t language;
        const char* effect;
        const char* voice;
    } const cases[] = {
        {0, 0, "se_ch_vt.mlt", "vo_vt_jp.mlt"}, {1, 1, "se_ch_kz.mlt", "vo_kz_en.mlt"},
        {2, 0, "se_ch_fr.mlt", "vo_fr_jp.mlt"}, {3, 1, "se_ch_gb.mlt", "vo_gb_en.mlt"},
        {4, 0, "se_ch_bk.mlt", "vo_bk_jp.mlt"}, {5, 1, "se_ch_vl.mlt", "vo_vl_en.mlt"},
        {6, 0, "se_ch_wf.mlt", "vo_wf_jp.mlt"}, {7, 1, "se_ch_wg.mlt", "vo_wg_en.mlt"},
        {9, 1, "se_ch_vt.mlt", "vo_sv_en.mlt"}, {10, 0, "se_ch_vt.mlt", "vo_sk_jp.mlt"},
        {8, 1, "se_ch_vt.mlt", "vo_vt_en.mlt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.character);
        ResetSoundCallRecord();
        VoiceLanguage = c.language;
        const SeTable* effect = nullptr;
        const SeTable* voice = nullptr;
        SelectCharacterEffectBank(c.character, &effect, &voice);
        EXPECT_EQ(Sorted(BanksAsked()), Sorted({c.effect, c.voice}));
        EXPECT_EQ(SoundCallCount("LoadMltSoundBank"), 2);
        // The effect table plays the players' effect ids, the voice table their voice ids.
        ASSERT_NE(effect, nullptr);
        ASSERT_NE(voice, nullptr);
        EXPECT_NE(effect, voice);
        EXPECT_EQ(effect->count, 256u);
        EXPECT_EQ(effect->rows[0x11].cue, 0x11);
        EXPECT_EQ(effect->rows[0x11].slot, effect->rows[0].slot);
        EXPECT_NE(effect->rows[0].slot, voice->rows[0].slot);
        // The voice bank alone, by the same table.
        ResetSoundCallRecord();
        SelectCharacterVoiceBank(c.character, 0);
        EXPECT_EQ(BanksAsked(), std::vector<std::string>{c.voice});
    }
}

// Two players: the battle tables. The voice row is the first whose character is
// the player's or the other player's (the first of object slots 1 to 7 driven by
// a pad or the computer); with neither found, the battle table's first row. The
// fox and the scientist on foot have battle effect rows without a bank.
TEST_F(CharacterSoundBanksTest, TwoPlayersLoadTheBattleBanksChosenAlsoByTheOtherPlayer) {
    struct Case {
        int32_t character;
        int slot;  // the other player's object slot, -1 none
        uint8_t kind;
        uint8_t other;
        int8_t language;
        const char* effect;  // null: no effect bank
        bool effectTable;
        const char* voice;
    } const cases[] = {
        {4, -1, 0, 0, 0, "se_ch_bk_vs.mlt", true, "vo_bk_vs_jp.mlt"},
        {4, 1, 1, 5, 1, "se_ch_bk_vs.mlt", true, "vo_bk_vs_en.mlt"},
        // The rival's row comes before the digger's: the other player's choice wins.
        {4, 1, 1, 1, 0, "se_ch_bk_vs.mlt", true, "vo_kz_vs_jp.mlt"},
        {5, 3, 3, 0, 1, "se_ch_vl_vs.mlt", true, "vo_vt_vs_en.mlt"},
        // Kind 2 is not a player: no other player, so the digger's own row.
        {4, 1, 2, 0, 0, "se_ch_bk_vs.mlt", true, "vo_bk_vs_jp.mlt"},
        {2, -1, 0, 0, 0, nullptr, false, "vo_vt_vs_jp.mlt"},
        {3, 2, 1, 7, 1, nullptr, false, "vo_wg_vs_en.mlt"},
        {9, -1, 0, 0, 0, "se_ch_vt.mlt", true, "vo_vt_vs_jp.mlt"},
        {8, -1, 0, 0, 1, "se_ch_vt.mlt", true, "vo_rd_vs_en.mlt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.character) + "/" + std::to_string(c.other));
        for (ObjectWork*& w : PlayerObjectWorks) w = nullptr;
        Opponent(0, 1, static_cast<uint8_t>(c.character));  // the player itself
        if (c.slot >= 0) Opponent(c.slot, c.kind, c.other);
        TwoPlayerMode = 1;
        VoiceLanguage = c.language;
        ResetSoundCallRecord();
        static const SeTable kUntouched{0, nullptr};
        const SeTable* effect = &kUntouched;  // always overwritten
        const SeTable* voice = nullptr;
        SelectCharacterEffectBank(c.character, &effect, &voice);
        std::vector<std::string> expected{c.voice};
        if (c.effect != nullptr) expected.emplace_back(c.effect);
        EXPECT_EQ(Sorted(BanksAsked()), Sorted(expected));
        EXPECT_NE(effect, &kUntouched);
        EXPECT_EQ(effect != nullptr, c.effectTable);
        EXPECT_NE(voice, nullptr);
        // The voice bank alone in battle mode: the same row.
        ResetSoundCallRecord();
        SelectCharacterVoiceBank(c.character, kVoiceBankBattleMode);
        EXPECT_EQ(BanksAsked(), std::vector<std::string>{c.voice});
    }
}

// An entry loads name 2 for a non-zero voice language, else name 1; an empty
// name loads nothing, and the entry's table goes out either way.
TEST_F(CharacterSoundBanksTest, AnEntryLoadsTheNameOfTheVoiceLanguage) {
    static const SeEntry rows[1] = {{3, 1, 0, 0, 7, 0}};
    static const SeTable table{1, rows};
    const VoiceBankEntry entry{1, 0, 0, "vo_vt_jp.mlt", "", &table};
    const SeTable* out = nullptr;
    LoadSoundBankEntry(&entry, &out);
    EXPECT_EQ(BanksAsked(), std::vector<std::string>{"vo_vt_jp.mlt"});
    EXPECT_EQ(out, &table);
    ResetSoundCallRecord();
    out = nullptr;
    VoiceLanguage = 1;
    LoadSoundBankEntry(&entry, &out);
    EXPECT_TRUE(BanksAsked().empty());
    EXPECT_EQ(SoundCallCount("LoadMltSoundBank"), 0);
    EXPECT_EQ(out, &table);
}

// The garden: its two banks, the character's voice bank (the hero's for a
// character without a row) and its effect bank when its row has one.
TEST_F(CharacterSoundBanksTest, TheGardenRecordNamesItsBanksAndTheCharactersAndLoadsThem) {
    struct Case {
        int32_t character;
        int8_t language;
        const char* voice;
        const char* effect;  // null: none
    } const cases[] = {
        {2, 0, "vo_fr_jp.mlt", "se_ch_fr.mlt"},
        {5, 1, "vo_vl_en.mlt", "se_ch_vl.mlt"},
        {9, 1, "vo_sv_en.mlt", nullptr},
        {8, 0, "vo_vt_jp.mlt", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.character);
        VoiceLanguage = c.language;
        GardenSoundRecord record;
        std::memset(&record, 0xA5, sizeof record);
        SelectGardenVoiceBank(c.character, &record);
        EXPECT_STREQ(record.defaultBanks[0], "se_al_garden.mlt");
        EXPECT_STREQ(record.defaultBanks[1], "se_al_pomu.mlt");
        EXPECT_STREQ(record.voiceBank, c.voice);
        if (c.effect != nullptr) {
            EXPECT_STREQ(record.effectBank, c.effect);
        } else {
            EXPECT_EQ(record.effectBank, nullptr);
        }
        ResetSoundCallRecord();
        LoadGardenSoundRecord(&record);
        std::vector<std::string> expected{"se_al_garden.mlt", "se_al_pomu.mlt", c.voice};
        if (c.effect != nullptr) expected.emplace_back(c.effect);
        EXPECT_EQ(Sorted(BanksAsked()), Sorted(expected));
    }
}

// A waveform whose first sample is not silent and which never repeats a level
// for long.
std::vector<int16_t> CharacterSoundBanksRamp(uint32_t samples) {
    std::vector<int16_t> pcm;
    for (uint32_t i = 0; i < samples; ++i) pcm.push_back(static_cast<int16_t>((i * 97) % 12000 - 6000 + 1));
    return pcm;
}

// A bank of one sheet in `slot`: cue 0x0001 plays the waveform with a 3-D pan
// level of 1.0 and the filter open.
std::vector<uint8_t> PcmBank(uint32_t slot, const std::vector<int16_t>& pcm) {
    fixture::CsbSheet s;
    s.cues.push_back({"step", 1, "step_syn"});
    s.synths.push_back(fixture::CsbPrimitive("step_syn", "step_wave")
                           .Set(52, 1000)
                           .Set(53, 1000)
                           .Set(81, 1000)
                           .Set(82, 1000)
                           .Set(83, 1000));
    s.elements.push_back({"step_wave", fixture::CsbPcmBlockTable(1, 48000, pcm, false), 5, 1, 0, 48000,
                          static_cast<uint32_t>(pcm.size())});
    s.groups.push_back({"g", 8});
    return fixture::BuildSoundBank({{slot, fixture::BuildCsb(s)}});
}

// The digger's effect bank, present in the data folder, loads into the players'
// effect slot: effect 0x2001 through the table it gives out plays the bank's
// cue 1, and its samples follow the waveform. The bat's bank is missing: the
// same effect through its table is silent.
TEST_F(CharacterSoundBanksTest, TheLoadedEffectBankIsHeard) {
    StartSoundFramework(nullptr, false, SoundOutput::None);
    ASSERT_TRUE(InitSoundBackend());
    InitSound();
    SoundListeners[0] = VxVector{0, 0, 0};
    const std::vector<int16_t> pcm = CharacterSoundBanksRamp(4800);
    {
        const std::vector<uint8_t> bank = PcmBank(2, pcm);
        std::ofstream("resource/gd_PC/se_ch_bk.mlt", std::ios::binary)
            .write(reinterpret_cast<const char*>(bank.data()), static_cast<std::streamsize>(bank.size()));
    }
    std::vector<float> out;
    auto frames = [&](int n) {
        std::vector<float> block(6 * 128);
        for (int f = 0; f < n; ++f) {
            UpdateSound();
            std::fill(block.begin(), block.end(), 0.0f);
            SoundBackendOutput()->Mix(block.data(), 128, 6);
            out.insert(out.end(), block.begin(), block.end());
        }
    };
    auto loud = [&] {
        float peak = 0.0f;
        for (float v : out) peak = std::max(peak, std::fabs(v));
        return peak;
    };

    const SeTable* effect = nullptr;
    const SeTable* voice = nullptr;
    SelectCharacterEffectBank(5, &effect, &voice);  // the bat: no bank file
    ASSERT_NE(effect, nullptr);
    SoundEffectTables[2] = effect;
    ASSERT_NE(PlaySoundEffect(0x2001, 0, 0, 0), kSoundRefused);
    frames(8);
    EXPECT_EQ(loud(), 0.0f);
    StopAllSoundEffects();
    frames(2);

    out.clear();
    SelectCharacterEffectBank(4, &effect, &voice);
    EXPECT_TRUE(SoundBankLoaded("se_ch_bk.mlt"));
    SoundEffectTables[2] = effect;
    ASSERT_NE(PlaySoundEffect(0x2001, 0, 0, 0), kSoundRefused);
    frames(12);
    ASSERT_GT(loud(), 0.01f);
    // The loudest speaker column carries the waveform at one level: its samples
    // divided by the waveform's give the same ratio all along.
    const size_t samples = out.size() / 6;
    size_t first = 0;
    while (first < samples && out[6 * first] == 0.0f && out[6 * first + 1] == 0.0f && out[6 * first + 4] == 0.0f &&
           out[6 * first + 5] == 0.0f)
        ++first;
    ASSERT_LT(first + 400, samples);
    int column = 0;
    for (int c : {0, 1, 4, 5})
        if (std::fabs(out[6 * first + c]) > std::fabs(out[6 * first + column])) column = c;
    const double ratio = out[6 * first + column] / (pcm[0] / 32768.0);
    ASSERT_GT(std::fabs(ratio), 0.01);
    for (size_t i = 0; i < 400; ++i) EXPECT_NEAR(out[6 * (first + i) + column], ratio * pcm[i] / 32768.0, 2e-3) << i;

    StopAllSoundEffects();
    SoundEffectTables[2] = nullptr;
    ExitSound();
    ExitSoundBackend();
    StopSoundFramework();
    std::remove("resource/gd_PC/se_ch_bk.mlt");
}

}  // namespace
