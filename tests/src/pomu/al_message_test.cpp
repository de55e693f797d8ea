// Garden message files: decoding and encoding the stored bytes, name codes,
// the folder and language letter of a topic's file, and files with faults
// (no end marker, offsets past the end, a lead byte before a terminator).
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "port/shell_state.h"
#include "src/kernel/file_ctl.h"
#include "src/kernel/memory.h"
#include "src/kernel/text_surface.h"
#include "src/pomu/al_message.h"
#include "tests/support/resource_tree.h"
#include "tools/fixture/prs_compress.h"
#include "tools/fixture/sample_garden_text.h"

namespace {

std::vector<uint16_t> Decoded(const std::vector<uint8_t>& bytes, int32_t doubleByte) {
    std::vector<char> text(bytes.begin(), bytes.end());
    text.push_back(0);
    uint16_t codes[kAL_MsgDecodeCapacity];
    const int32_t n = AL_MsgDecode(codes, doubleByte, text.data());
    EXPECT_EQ(codes[n], 0) << "the codes end with 0";
    return std::vector<uint16_t>(codes, codes + n);
}

TEST(GardenMessageCodes, DecodeTable) {
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        int32_t doubleByte;
        std::vector<uint16_t> codes;
    };
    const Case cases[] = {
        {"mode switches around a pair", {14, 0x82, 0xA0, 15, 0x41}, 0, {0x82A0, 0x41}},
        {"Japanese starts in double-byte mode", {0x82, 0xA0, 0x41, 0x88, 0x9F}, 1, {0x82A0, 0x41, 0x889F}},
        {"high single bytes in single-byte mode", {0xE9, 0x41, 0xBF}, 0, {0xE9, 0x41, 0xBF}},
        {"switches are no characters", {14, 15, 14, 15}, 0, {}},
        {"a lead byte before the terminator ends the text", {14, 0x82, 0xA0, 0x82}, 0, {0x82A0}},
        {"a lone lead byte", {0x82}, 1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Decoded(c.bytes, c.doubleByte), c.codes);
    }
}

// A long message fills the 770-code buffer with 769 codes and the 0, and not
// one code more.
TEST(GardenMessageCodes, DecodeStopsAtTheBuffer) {
    const std::string text(1000, 'a');
    std::vector<uint16_t> codes(kAL_MsgDecodeCapacity + 8, 0xBEEF);
    EXPECT_EQ(AL_MsgDecode(codes.data(), 0, text.c_str()), 769);
    EXPECT_EQ(codes[768], 'a');
    EXPECT_EQ(codes[769], 0);
    for (size_t i = kAL_MsgDecodeCapacity; i < codes.size(); ++i) EXPECT_EQ(codes[i], 0xBEEF) << i;
    // A smaller buffer: its own capacity.
    EXPECT_EQ(AL_MsgDecode(codes.data(), 1, "\x82\xA0\x82\xA2\x82\xA4", 3), 2);
    EXPECT_EQ(codes[1], 0x82A2);
    EXPECT_EQ(codes[2], 0);
}

TEST(GardenMessageCodes, EncodeTable) {
    struct Case {
        const char* what;
        std::vector<uint16_t> codes;
        int32_t doubleByte;
        int32_t capacity;
        std::vector<uint8_t> bytes;  // with the 0
    };
    const Case cases[] = {
        {"single-byte start", {0x41, 0x82A0}, 0, 32, {0x41, 14, 0x82, 0xA0, 15, 0}},
        {"double-byte start", {0x82A0, 0xE9, 0x41}, 1, 32, {0x82, 0xA0, 15, 0xE9, 0x41, 14, 0}},
        {"no switch needed", {0x41, 0x42}, 1, 32, {0x41, 0x42, 0}},
        {"a pair that does not fit ends the text", {0x82A0, 0x82A2}, 0, 6, {14, 0x82, 0xA0, 15, 0}},
        {"nothing fits", {0x82A0}, 0, 4, {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint16_t> codes = c.codes;
        codes.push_back(0);
        std::vector<uint8_t> out(size_t(c.capacity) + 4, 0xCC);
        const int32_t n = AL_MsgEncode(out.data(), codes.data(), c.doubleByte, c.capacity);
        EXPECT_EQ(n + 1, int32_t(c.bytes.size()));
        EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + c.bytes.size()), c.bytes);
        for (size_t i = size_t(c.capacity); i < out.size(); ++i) EXPECT_EQ(out[i], 0xCC) << i;
    }
}

TEST(GardenMessageCodes, NameCodesTable) {
    const struct {
        uint8_t code;
        uint16_t display;
    } cases[] = {
        {95, 32},      {1, 33},       {94, 126},     {119, 191},    {151, 161},    {96, 192},
        {159, 255},    {160, 0x8340}, {194, 0x8363}, {195, 0x8362}, {222, 0x837E}, {223, 0x8380},
        {238, 0x838F}, {239, 0x814A}, {244, 0x8141}, {254, 0x8394}, {255, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(AL_NameCodeToDisplay(c.code), c.display) << int(c.code);

    uint16_t out[9];
    const uint8_t name[8] = {1, 95, 2, 194, 0, 5, 5, 5};
    EXPECT_EQ(AL_NameToCodes(name, out), 4);
    EXPECT_EQ(std::vector<uint16_t>(out, out + 5), (std::vector<uint16_t>{33, 32, 34, 0x8363, 0}));
    // A full name without its 0 stops at its eight codes.
    const uint8_t full[8] = {33, 34, 35, 36, 37, 38, 39, 40};
    EXPECT_EQ(AL_NameToCodes(full, out), 8);
    EXPECT_EQ(out[7], 40 + 32);
    EXPECT_EQ(out[8], 0);
    // Code 255 gives 0: the name ends there.
    const uint8_t cut[8] = {1, 255, 2, 0};
    EXPECT_EQ(AL_NameToCodes(cut, out), 1);
    EXPECT_EQ(out[1], 0);
}

class GardenMessageFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        InstallAllocatorTable();
        savedLanguage_ = TextLanguage;
    }
    void TearDown() override {
        AL_SetMessageTable(nullptr, 0);
        AL_MsgPadFolderSetting = -1;
        TextLanguage = savedLanguage_;
        SweepDeferredFree(1);
    }
    void WriteWarnFiles() {
        for (int language = 0; language < 6; ++language)
            for (bool pad : {true, false}) {
                const std::string name = std::string(pad ? "Message/" : "MessageK/") + "MsgAlWarn_" +
                                         fixture::kGardenLanguageLetters[language] + ".prs";
                tree_.WriteData(name, fixture::GardenMessageFile(fixture::GardenWarnTexts(language, pad)));
            }
    }
    testtree::ResourceTree tree_;
    int8_t savedLanguage_ = 0;
};

// The file of a topic comes from the pad or keyboard folder with the letter of
// the text language; message 0 of the sample files names the file it is in.
TEST_F(GardenMessageFileTest, FolderAndLetterPickTheFile) {
    WriteWarnFiles();
    const struct {
        int32_t pad;
        int8_t language;
        const char* path;
        const char* first;
    } cases[] = {
        {0, 2, "MessageK/MsgAlWarn_f.prs", "MessageK/ f"},
        {1, 2, "Message/MsgAlWarn_f.prs", "Message/ f"},
        {1, 0, "Message/MsgAlWarn_j.prs", "Message/ j"},
        {0, 5, "MessageK/MsgAlWarn_i.prs", "MessageK/ i"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        AL_MsgPadFolderSetting = c.pad;
        TextLanguage = c.language;
        char path[64];
        ASSERT_TRUE(AL_MsgFilePath(path, sizeof path, "MsgAlWarn", TextLanguage));
        EXPECT_STREQ(path, c.path);
        void* file = AL_LoadMessageFile("MsgAlWarn");
        ASSERT_NE(file, nullptr);
        ASSERT_NE(AL_GetMessage(0), nullptr);
        EXPECT_STREQ(AL_GetMessage(0), c.first);
        const std::vector<std::string> texts = fixture::GardenWarnTexts(c.language, c.pad != 0);
        ASSERT_NE(AL_GetMessage(fixture::kGardenMsgExitQuestion), nullptr);
        EXPECT_EQ(std::string(AL_GetMessage(fixture::kGardenMsgExitQuestion)), texts[fixture::kGardenMsgExitQuestion]);
        AL_ReleaseMessageFile(file);
        EXPECT_EQ(AL_GetMessage(0), nullptr) << "releasing the current file clears the table";
    }
    // A language outside the six takes the Japanese letter; a path that does
    // not fit is refused.
    AL_MsgPadFolderSetting = 0;
    EXPECT_EQ(AL_MsgLanguageLetter(7), 'j');
    char small[12];
    EXPECT_FALSE(AL_MsgFilePath(small, sizeof small, "MsgAlWarn", 1));
    EXPECT_STREQ(small, "");
}

// Without a setting the folder follows the input layer: a game pad on port 0
// picks "Message/", none "MessageK/".
TEST_F(GardenMessageFileTest, GamePadOnPortZeroPicksThePadFolder) {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    ASSERT_EQ(SDL_Init(SDL_INIT_GAMECONTROLLER | SDL_INIT_JOYSTICK), 0) << SDL_GetError();
    AL_MsgPadFolderSetting = -1;
    char path[64];
    ASSERT_TRUE(AL_MsgFilePath(path, sizeof path, "MsgAlWarn", 3));
    EXPECT_STREQ(path, "MessageK/MsgAlWarn_s.prs");
    SDL_VirtualJoystickDesc d{};
    d.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    d.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    d.naxes = SDL_CONTROLLER_AXIS_MAX;
    d.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    const int index = SDL_JoystickAttachVirtualEx(&d);
    ASSERT_GE(index, 0) << SDL_GetError();
    SDL_JoystickUpdate();
    EXPECT_TRUE(AL_MsgUsesPadFolder());
    ASSERT_TRUE(AL_MsgFilePath(path, sizeof path, "MsgAlWarn", 3));
    EXPECT_STREQ(path, "Message/MsgAlWarn_s.prs");
    SDL_JoystickDetachVirtual(index);
    SDL_JoystickUpdate();
    EXPECT_FALSE(AL_MsgUsesPadFolder());
    SDL_Quit();
}

TEST_F(GardenMessageFileTest, MissingFileLeavesNoTable) {
    AL_MsgPadFolderSetting = 0;
    TextLanguage = 1;
    EXPECT_EQ(AL_LoadMessageFile("MsgAlWarn"), nullptr);
    EXPECT_EQ(AL_GetMessage(0), nullptr);
    EXPECT_EQ(AL_GetMessage(54), nullptr);
    size_t size = 99;
    EXPECT_EQ(AL_MsgLoadFile("MsgAlWarn", 1, &size), nullptr);
    EXPECT_EQ(size, 0u);
}

// Faulty files, loaded as the game loads them: every read stays inside the
// expanded file, past the end marker there is no message, and a text must end
// inside the file.
TEST_F(GardenMessageFileTest, FaultyFilesAreSafe) {
    AL_MsgPadFolderSetting = 0;
    TextLanguage = 1;
    auto load = [&](const std::vector<uint8_t>& image) {
        tree_.WriteData("MessageK/MsgAlWarn_e.prs", PrsCompress(image));
        return AL_LoadMessageFile("MsgAlWarn");
    };
    auto text = [](int32_t n) {
        const char* t = AL_GetMessage(n);
        return t != nullptr ? std::string(t) : std::string("(none)");
    };

    void* file = load(fixture::GardenMessageImageWithoutEndMarker());
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(text(0), "A");
    EXPECT_EQ(text(2), "C");
    EXPECT_EQ(text(3), "(none)") << "the text bytes read as an offset far outside the file";
    EXPECT_EQ(text(4), "(none)") << "the table would run past the file";
    EXPECT_EQ(text(1000000), "(none)");
    EXPECT_EQ(text(-1), "(none)");
    AL_ReleaseMessageFile(file);

    file = load(fixture::GardenMessageImageOffsetsPastEnd());
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(text(0), "ok");
    EXPECT_EQ(text(1), "(none)") << "offset far past the end";
    EXPECT_EQ(text(2), "(none)") << "offset at the file's size";
    EXPECT_EQ(text(3), "(none)") << "a text without its 0 before the end";
    EXPECT_EQ(text(4), "(none)") << "the end marker";
    EXPECT_EQ(text(5), "(none)") << "past the end marker";
    AL_ReleaseMessageFile(file);

    file = load(fixture::GardenMessageImageLeadByteBeforeEnd());
    ASSERT_NE(file, nullptr);
    uint16_t codes[kAL_MsgDecodeCapacity];
    ASSERT_NE(AL_GetMessage(0), nullptr);
    EXPECT_EQ(AL_MsgDecode(codes, 1, AL_GetMessage(0)), 1);
    EXPECT_EQ(codes[0], 0x82A0);
    EXPECT_EQ(codes[1], 0) << "decoding stopped at the 0, before message 1";
    EXPECT_EQ(text(1), "X");
    AL_ReleaseMessageFile(file);
}

// The warning file's offsets become native, only up to the end marker and
// never past the file; the texts stay as they are.
TEST_F(GardenMessageFileTest, SwapStaysInsideTheTable) {
    const std::vector<std::string> texts = fixture::GardenWarnTexts(2, false);
    const std::vector<uint8_t> image = fixture::GardenMessageImage(texts);
    std::vector<uint8_t> swapped = image;
    AL_SwapMessageTable(swapped.data(), swapped.size());
    const size_t table = 4 * (texts.size() + 1);
    for (size_t i = 0; i < texts.size(); ++i) {
        uint32_t native;
        std::memcpy(&native, swapped.data() + 4 * i, 4);
        const uint32_t stored = uint32_t(image[4 * i]) << 24 | uint32_t(image[4 * i + 1]) << 16 |
                                uint32_t(image[4 * i + 2]) << 8 | image[4 * i + 3];
        EXPECT_EQ(native, stored) << i;
        const char* t = AL_MsgTableEntry(swapped.data(), swapped.size(), int32_t(i), true);
        ASSERT_NE(t, nullptr) << i;
        EXPECT_EQ(std::string(t), texts[i]) << i;
    }
    EXPECT_TRUE(std::equal(image.begin() + table, image.end(), swapped.begin() + table)) << "texts untouched";

    // Without an end marker the swap ends with the file: bytes beyond it keep
    // their value.
    const std::vector<uint8_t> open = fixture::GardenMessageImageWithoutEndMarker();
    std::vector<uint8_t> padded = open;
    padded.insert(padded.end(), 16, 0x5A);
    AL_SwapMessageTable(padded.data(), open.size());
    for (size_t i = open.size(); i < padded.size(); ++i) EXPECT_EQ(padded[i], 0x5A) << i;
    ASSERT_NE(AL_MsgTableEntry(padded.data(), open.size(), 1, true), nullptr);
    EXPECT_STREQ(AL_MsgTableEntry(padded.data(), open.size(), 1, true), "B");
    EXPECT_EQ(AL_MsgTableEntry(padded.data(), open.size(), 4, true), nullptr);
}

// A message-window text object of the common text system, measured.
TEST_F(GardenMessageFileTest, MessageTextIsMeasured) {
    TextLanguage = 1;
    int32_t w = -1, h = -1;
    TextSurface* shortText = AL_CreateMessageText(&w, "Yes", &h);
    ASSERT_NE(shortText, nullptr);
    EXPECT_EQ(w, shortText->textWidth);
    EXPECT_EQ(h, shortText->textHeight);
    EXPECT_GT(w, 0);
    int32_t w2 = 0, h2 = 0;
    TextSurface* longText = AL_CreateMessageText(&w2, "Yes, yes, yes", &h2);
    ASSERT_NE(longText, nullptr);
    EXPECT_GT(w2, w);
    EXPECT_EQ(h2, h);
    FreeTextSurface(shortText);
    FreeTextSurface(longText);
    EXPECT_EQ(AL_CreateMessageText(&w, nullptr, &h), nullptr);
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 0);
}

}  // namespace
