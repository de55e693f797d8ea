// The sound-bank container: sheet lists read back from the fixture builder's banks,
// and truncated or out-of-range lists refused.
#include <gtest/gtest.h>

#include <vector>

#include "cri/audio/au_sound_bank.h"
#include "support/cri_report_capture.h"
#include "tools/fixture/byte_writer.h"
#include "tools/fixture/csb_writer.h"

namespace {

using fixture::PutBe32;

std::vector<uint8_t> AuSoundBankSheet(uint32_t size, uint8_t fill) { return std::vector<uint8_t>(size, fill); }

TEST(SoundBank, ListsEachSheetWithItsSlotAndRange) {
    const std::vector<uint8_t> bank =
        fixture::BuildSoundBank({{5, AuSoundBankSheet(40, 0xA5)}, {6, AuSoundBankSheet(24, 0x5A)}});
    CriAuBankSheet sheets[kCriAuBankMaxSheets] = {};
    ASSERT_EQ(criAuBank_Parse(bank.data(), static_cast<uint32_t>(bank.size()), sheets, kCriAuBankMaxSheets), 2);
    // The list is 8 + 2 x 12 = 32 bytes; the sheets follow it in order.
    EXPECT_EQ(sheets[0].slot, 5u);
    EXPECT_EQ(sheets[0].offset, 32u);
    EXPECT_EQ(sheets[0].size, 40u);
    EXPECT_EQ(sheets[1].slot, 6u);
    EXPECT_EQ(sheets[1].offset, 72u);
    EXPECT_EQ(sheets[1].size, 24u);
    EXPECT_EQ(bank[sheets[1].offset], 0x5A);
    EXPECT_EQ(bank.size(), 96u);
}

TEST(SoundBank, MalformedListsLoadNoSheet) {
    const std::vector<uint8_t> good =
        fixture::BuildSoundBank({{5, AuSoundBankSheet(40, 1)}, {6, AuSoundBankSheet(24, 2)}});
    struct Case {
        const char* what;
        uint32_t at;  // word to overwrite (0xFFFFFFFF: none)
        uint32_t value;
        uint32_t size;  // bytes handed over (0: all)
        uint32_t capacity;
    } cases[] = {
        {"another form's tag", 0, 0x4D4C5431, 0, 16},
        {"header cut short", 0xFFFFFFFF, 0, 7, 16},
        {"list cut short", 0xFFFFFFFF, 0, 31, 16},
        {"seventeen sheets", 4, 17, 0, 16},
        {"more sheets than the capacity", 0xFFFFFFFF, 0, 0, 1},
        {"count past the file", 4, 8, 0, 16},
        {"slot 16", 8, 16, 0, 16},
        {"slot named twice", 20, 5, 0, 16},
        {"range past the file", 28, 25, 0, 16},
        {"offset past the file", 24, 0xFFFFFFF0, 0, 16},
        {"offset inside the list", 24, 20, 0, 16},
        {"sheet too small for a header", 28, 4, 0, 16},
        {"file cut inside the last sheet", 0xFFFFFFFF, 0, 95, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> bank = good;
        if (c.at != 0xFFFFFFFF) PutBe32(bank, c.at, c.value);
        CriReportCapture capture;
        CriAuBankSheet sheets[kCriAuBankMaxSheets] = {};
        const uint32_t size = c.size != 0 ? c.size : static_cast<uint32_t>(bank.size());
        EXPECT_EQ(criAuBank_Parse(bank.data(), size, sheets, c.capacity), -1);
        ASSERT_EQ(capture.debug.size(), 1u);
        EXPECT_NE(capture.debug[0].find("sound bank"), std::string::npos);
    }
}

TEST(SoundBank, ABankWithoutSheetsIsEmpty) {
    const std::vector<uint8_t> bank = fixture::BuildSoundBank({});
    EXPECT_EQ(criAuBank_Parse(bank.data(), static_cast<uint32_t>(bank.size()), nullptr, 0), 0);
}

}  // namespace
