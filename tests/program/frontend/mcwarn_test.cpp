// The card-warning mode: which codes start which warning, its texts, voices,
// timings and answers, and the bounded reading of warning text files.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "port/app_shell.h"
#include "port/byte_order.h"
#include "port/pad.h"
#include "port/vx_view.h"
#include "src/sound/adx.h"
#include "src/frontend/card.h"
#include "src/kernel/fade.h"
#include "src/kernel/game_flow.h"
#include "src/frontend/mcwarn.h"
#include "src/kernel/memory.h"
#include "src/player/player_input.h"
#include "src/kernel/sequence.h"
#include "src/sound/sound.h"
#include "src/kernel/stage_session.h"
#include "src/kernel/task.h"
#include "support/resource_tree.h"
#include "tools/fixture/prs_compress.h"
#include "tools/fixture/warning_text_writer.h"

namespace {

using testtree::ResourceTree;

std::vector<std::string> EnglishTexts() {
    std::vector<std::string> t(fixture::kWarningTextEntryCount);
    for (int n = 0; n < fixture::kWarningTextEntryCount; ++n) t[size_t(n)] = "entry " + std::to_string(n) + " %s";
    t[1] = "entry 1 needs %d";
    t[5] = "entry 5 needs %d";
    return t;
}

class MCWarnTest : public ::testing::Test {
protected:
    void SetUp() override {
        InstallAllocatorTable();
        FreeAllTasks();
        ResetPlayerInput();
        ResetSequenceState();
        InitSound();
        ResetSoundCallRecord();
        LinkPadStates();
        SetPads({true, true, true, true}, {true, true, true, true});
        TextLanguage = 1;
        VoiceLanguage = 1;
        FrameRateMode = 0;
        ReturnToTitleRequest = 0;
        SaveStatus = 0;
        tree.WriteData("mcwarn_e.prs", fixture::WarningTextFile(EnglishTexts()));
    }
    void TearDown() override {
        MCWarnFree();
        std::memset(PadStates, 0, sizeof PadStates);
        ResetPlayerInput();
        ExitSound();
        ResetSequenceState();
    }
    // support: the game sees the pad; connection: bit 0 of the port's word.
    void SetPads(std::vector<bool> support, std::vector<bool> connection) {
        for (int i = 0; i < kPadPorts; ++i) {
            PadStates[i].support = support[size_t(i)] ? pad_bits::kSupportMask : 0;
            PadStates[i].held = PadStates[i].pressed = 0;
            RawPads[i].connection = connection[size_t(i)] ? 0x101 : 0;
        }
    }
    void Press(int pad, uint32_t bits) {
        PadStates[pad].held = bits;
        PadStates[pad].pressed = bits;
    }
    // Runs frames until the mode ends; the frame count (1-based) it ended in, or
    // 0 when it had not ended after `limit` frames. Each frame calls `each`.
    template <class F>
    int RunUntilEnd(int limit, int32_t* result, F each) {
        for (int frame = 1; frame <= limit; ++frame) {
            each(frame);
            const int32_t r = MCWarnExec();
            if (r != 0) {
                *result = r;
                return frame;
            }
        }
        return 0;
    }
    int RunUntilEnd(int limit, int32_t* result) {
        return RunUntilEnd(limit, result, [](int) {});
    }
    void Start(int8_t code) {
        CardWarningLevel = code;
        MCWarnInit();
    }
    ResourceTree tree;
};

TEST_F(MCWarnTest, CodesWithoutAWarningEndWithOneAtTheFirstStepAndStartNothing) {
    for (int8_t code : {1, 4, 8, 9, 11, 12, 13, 15, 16, 20, 21, 22, 23}) {
        SCOPED_TRACE(int(code));
        Start(code);
        EXPECT_EQ(MCWarnExec(), 1);
        // Only the stream task made by the mode's set-up is there.
        ASSERT_NE(TaskLevelHeads[0], nullptr);
        EXPECT_EQ(TaskLevelHeads[0], AdxTask);
        EXPECT_EQ(TaskLevelHeads[0]->next, TaskLevelHeads[0]);
        EXPECT_EQ(MCWarnTextTask, nullptr);
        MCWarnFree();
    }
}

TEST_F(MCWarnTest, WarningsShowTheirEntryAndPlayTheVoiceOfTheConnectedPorts) {
    struct Case {
        int8_t code;
        std::vector<bool> ports;
        int8_t voiceLanguage;
        int32_t voice;
        const char* text;
    } const cases[] = {
        {2, {true, true, true, true}, 1, 1056, "entry 3 A"},
        {2, {true, true, false, false}, 0, 1058, "entry 3 A"},
        {2, {false, false, false, false}, 1, 1061, "entry 3 A"},
        {27, {true, true, true, true}, 1, 1068, "entry 25 A"},
        {3, {true, true, false, true}, 0, 1071, "entry 1 needs 3"},
        {28, {true, true, true, true}, 1, -1, "entry 26 A"},
        {14, {true, true, true, true}, 1, -1, "entry 12 A"},
        {18, {true, true, true, true}, 1, -1, "entry 16 A"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.code));
        SetPads({true, true, true, true}, c.ports);
        VoiceLanguage = c.voiceLanguage;
        ResetSoundCallRecord();
        Start(c.code);
        int32_t result = 0;
        // The fade from opaque black takes 51 steps of 5 and reports on the 52nd:
        // the executor's state 1 starts at its 53rd run (frame 54, frame 1 makes
        // it), and the voice plays on the 121st step of that state: frame 174.
        int voiceFrame = 0;
        RunUntilEnd(400, &result, [&](int frame) {
            if (voiceFrame == 0 && SoundCallCount("PlayVoice") > 0) voiceFrame = frame - 1;
        });
        EXPECT_STREQ(MCWarnShownText(), c.text);
        if (c.voice < 0) {
            EXPECT_EQ(SoundCallCount("PlayVoice"), 0);
        } else {
            EXPECT_EQ(LastVoiceRequested(), c.voice);
            EXPECT_EQ(voiceFrame, 174);
        }
        MCWarnFree();
    }
}

TEST_F(MCWarnTest, AWindowIgnoresButtonsForItsFirst180HoldStepsAndClosesAfter1200) {
    int32_t result = 0;
    Start(3);
    const int untouched = RunUntilEnd(3000, &result);
    ASSERT_GT(untouched, 0);
    EXPECT_EQ(result, 1);
    MCWarnFree();

    // The window holds from its 62nd run (frame 63); hold step 180 is frame 242.
    Start(3);
    const int early = RunUntilEnd(3000, &result, [&](int frame) { Press(0, frame <= 242 ? pad_bits::kA : 0); });
    EXPECT_EQ(early, untouched);
    MCWarnFree();

    Start(3);
    const int pressed = RunUntilEnd(3000, &result, [&](int) { Press(1, pad_bits::kA); });
    EXPECT_EQ(result, 1);
    EXPECT_EQ(untouched - pressed, 1200 - 181);
}

TEST_F(MCWarnTest, TheFormatOfferEndsInTheFrameAfterItStartsWithBothSlotsUnmounted) {
    CardSlots[0].mounted = CardSlots[1].mounted = 1;
    Start(17);
    EXPECT_EQ(MCWarnExec(), 0);
    EXPECT_EQ(MCWarnExec(), 1);
    EXPECT_EQ(CardSlots[0].mounted, 0);
    EXPECT_EQ(CardSlots[1].mounted, 0);
}

TEST_F(MCWarnTest, AReturnToTitleRequestInAWaitStepEndsTheModeWithMinusTwo) {
    Start(2);
    int32_t result = 0;
    const int frame = RunUntilEnd(100, &result, [&](int f) { ReturnToTitleRequest = f == 30 ? 1 : 0; });
    EXPECT_EQ(frame, 30);
    EXPECT_EQ(result, -2);
    EXPECT_EQ(MCWarnWindow, nullptr);
}

TEST_F(MCWarnTest, TheQuestionIsSkippedWithoutBHeld) {
    Start(10);
    EXPECT_EQ(MCWarnExec(), 0);
    ASSERT_NE(MCWarnQuestionTask, nullptr);
    EXPECT_EQ(MCWarnExec(), -1);
    EXPECT_EQ(MCWarnQuestionTask->display, nullptr);
}

TEST_F(MCWarnTest, TheFirstAnswerSwitchesToProgressiveScanAfterABlackPause) {
    vxRenderMode = vxDefaultRenderMode;
    Start(10);
    int32_t result = 0;
    int blackRun = 0, longestBlack = 0;
    RunUntilEnd(2000, &result, [&](int frame) {
        uint32_t bits = pad_bits::kB;  // held from the start
        PadStates[0].held = bits;
        PadStates[0].pressed = frame == 100 ? pad_bits::kA : 0;
        if ((FadeColour >> 24) == 0xFF) {
            longestBlack = std::max(longestBlack, ++blackRun);
        } else {
            blackRun = 0;
        }
    });
    EXPECT_EQ(result, 1);
    EXPECT_EQ(vxRenderMode.tvMode, 2u);
    const uint8_t filter[7] = {0, 0, 21, 22, 21, 0, 0};
    EXPECT_EQ(std::memcmp(vxRenderMode.copyFilter, filter, 7), 0);
    // Fade reaches 255, reports on the next step, 5 + 201 waiting steps.
    EXPECT_EQ(longestBlack, 1 + 1 + 5 + 201);
}

TEST_F(MCWarnTest, TheSecondAnswerOrBDeclinesWithoutChangingTheRenderMode) {
    for (uint32_t answer : {pad_bits::kDown, pad_bits::kB}) {
        vxRenderMode = vxDefaultRenderMode;
        Start(10);
        int32_t result = 0;
        RunUntilEnd(2000, &result, [&](int frame) {
            PadStates[0].held = pad_bits::kB;
            PadStates[0].pressed = frame == 100 ? answer : frame == 101 ? pad_bits::kA : 0;
        });
        EXPECT_EQ(result, -1);
        EXPECT_EQ(vxRenderMode.tvMode, vxDefaultRenderMode.tvMode);
        MCWarnFree();
    }
}

TEST_F(MCWarnTest, TheMultiWindowFollowsTheWarningLevel) {
    Start(6);
    for (int i = 0; i < 200; ++i) ASSERT_EQ(MCWarnExec(), 0);
    EXPECT_STREQ(MCWarnShownText(), "entry 5 needs 3");
    CardWarningLevel = 7;
    for (int i = 0; i < 5; ++i) ASSERT_EQ(MCWarnExec(), 0);
    EXPECT_STREQ(MCWarnShownText(), "entry 4 %s");  // code 7 takes no argument
    CardWarningLevel = 0;
    int32_t result = 0;
    EXPECT_GT(RunUntilEnd(400, &result), 0);
    EXPECT_EQ(result, 1);
}

TEST_F(MCWarnTest, WithPadZeroAbsentTheMultiWindowClosesOnlyAtLevelZero) {
    SetPads({false, true, true, true}, {true, true, true, true});
    Start(6);
    for (int i = 0; i < 200; ++i) ASSERT_EQ(MCWarnExec(), 0);
    CardWarningLevel = 7;
    PadStates[0].pressed = pad_bits::kA;
    for (int i = 0; i < 400; ++i) ASSERT_EQ(MCWarnExec(), 0);
    EXPECT_STREQ(MCWarnShownText(), "entry 5 needs 3");
    CardWarningLevel = 0;
    int32_t result = 0;
    EXPECT_GT(RunUntilEnd(400, &result), 0);
    EXPECT_EQ(result, 1);
}

TEST_F(MCWarnTest, ALanguageChangeSwapsTheTextFileAtTheNextStep) {
    std::vector<std::string> french(fixture::kWarningTextEntryCount, "texte");
    tree.WriteData("mcwarn_f.prs", fixture::WarningTextFile(french));
    CreateMCWarnTextTask();
    EXPECT_STREQ(GetMCWarnText(2), "entry 3 %s");
    TextLanguage = 2;
    EXPECT_STREQ(GetMCWarnText(2), "entry 3 %s");
    ExecAllTaskLevels();
    EXPECT_STREQ(GetMCWarnText(2), "texte");
    EXPECT_STREQ(GetMCWarnText(1), kTextLoadError);
    EXPECT_STREQ(GetMCWarnText(29), kTextLoadError);
}

TEST_F(MCWarnTest, AMissingTextFileShowsTheLoadErrorAndTheWarningStillRuns) {
    tree.Remove("resource/gd_PC/mcwarn_e.prs");
    Start(14);
    int32_t result = 0;
    EXPECT_GT(RunUntilEnd(3000, &result), 0);
    EXPECT_EQ(result, 1);
    EXPECT_STREQ(MCWarnShownText(), kTextLoadError);
}

TEST(WarningFileTextTest, BadOffsetsAndUnterminatedTextsGiveTheLoadError) {
    std::vector<std::string> texts(fixture::kWarningTextEntryCount);
    texts[1] = "one";
    texts[2] = "two";
    texts[26] = "last";
    std::vector<uint8_t> good = fixture::WarningTextImage(texts);
    EXPECT_STREQ(WarningFileText(good.data(), good.size(), 2), "two");
    EXPECT_STREQ(WarningFileText(good.data(), good.size(), 26), "last");
    struct Case {
        const char* name;
        int32_t offset;  // written into entry 1; INT32_MIN keeps it
        size_t size;     // bytes of the image given; 0 = all
        int32_t entry;
    } const cases[] = {
        {"negative offset", -4, 0, 1},
        {"offset at the end", -1000, 0, 1},
        {"offset past the end", 0x7FFFFFF0, 0, 1},
        {"no NUL before the end", INT32_MIN, 0, 26},
        {"entry beyond the table", INT32_MIN, 0, 27},
        {"negative entry", INT32_MIN, 0, -1},
        {"table cut short", INT32_MIN, 40, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> image = good;
        if (c.offset == -1000) {
            byte_order::WriteBe32(image.data() + 4, uint32_t(image.size()));
        } else if (c.offset != INT32_MIN) {
            byte_order::WriteBe32(image.data() + 4, uint32_t(c.offset));
        }
        if (std::string(c.name) == "no NUL before the end") image.pop_back();  // entry 26's NUL
        const size_t size = c.size ? c.size : image.size();
        EXPECT_STREQ(WarningFileText(image.data(), size, c.entry), kTextLoadError);
    }
    EXPECT_STREQ(WarningFileText(nullptr, 0, 1), kTextLoadError);
}

TEST(WarningFileTextTest, OnlyTheExpectedConversionIsFilledAndTheResultIsBounded) {
    char out[kWarningTextBufferSize];
    FormatWarningText(out, sizeof out, "slot %s %s %d %n %x %%", "A", false, 0);
    EXPECT_STREQ(out, "slot A %s %d %n %x %%");
    FormatWarningText(out, sizeof out, "%n %s needs %d %d", nullptr, true, 3);
    EXPECT_STREQ(out, "%n %s needs 3 %d");
    const std::string longText = "%s" + std::string(2000, 'x');
    FormatWarningText(out, sizeof out, longText.c_str(), "A", false, 0);
    EXPECT_EQ(std::strlen(out), kWarningTextBufferSize - 1);
    EXPECT_EQ(out[0], 'A');
}

}  // namespace
