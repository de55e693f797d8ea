// The front office: the voicing marks, the name grid's typing, the literal
// name placeholder, the bounded message lookups (an empty name list, a name
// longer than seven codes), the camera ease, the owner-only achievement and
// the conversation's ways (a named Pomu asked first, an egg or no Pomu
// turned away, a proposed or typed name written into the record, an all-blank
// name sent back to the question).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "platform/crt.h"
#include "port/pad.h"
#include "port/qtx_platform.h"
#include "port/shell_state.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/memory.h"
#include "src/kernel/save_record.h"
#include "src/kernel/task.h"
#include "src/player/player_input.h"
#include "src/pomu/al_message.h"
#include "src/pomu/al_msgwin.h"
#include "src/pomu/pomu_work.h"
#include "src/pomu/stg_kinder/kinder_front.h"
#include "src/pomu/stg_kinder/kinder_master.h"
#include "src/sound/sound.h"
#include "tests/support/kinder_room_test.h"
#include "tests/support/menu_effect_rows.h"
#include "tests/support/object_kernel_hooks.h"
#include "tests/support/resource_tree.h"
#include "tools/fixture/prs_compress.h"
#include "tools/fixture/sample_garden_text.h"
#include "tools/fixture/sample_kinder_rooms.h"

namespace {

// A creature task as far as the room reads it: a work record holding the
// data record.
struct FakePomu {
    std::vector<uint8_t> work = std::vector<uint8_t>(kPomuWorkSize, 0);
    PomuData data{};
    Task task{};
    FakePomu(uint8_t kind, const char* name = "") {
        data.kind = kind;
        std::strncpy(reinterpret_cast<char*>(data.name), name, 7);
        reinterpret_cast<PomuWork*>(work.data())->data = &data;
        task.objectWork = reinterpret_cast<ObjectWork*>(work.data());
    }
    const uint8_t* NameBytes() const { return reinterpret_cast<const uint8_t*>(&data) + 18; }
};

class KinderFoTest : public soundtest::KinderRoomTest {
protected:
    // A context with the grid open on a name.
    KinderFoContext Entry(const std::vector<uint8_t>& name, int cursor, int row, int column) {
        KinderFoContext c{};
        for (size_t i = 0; i < name.size(); ++i) c.name[i] = char(name[i]);
        c.nameLength = int8_t(name.size());
        c.nameCursor = int8_t(cursor);
        c.gridRow = int16_t(row);
        c.gridColumn = int16_t(column);
        c.buttonRow = 0;
        c.entryActive = 1;
        return c;
    }
    void Press(KinderFoContext& c, uint32_t pressed) {
        StopAllSoundEffects();
        KinderFoNameEntryInput(&c, pressed);
    }
};

TEST(KinderFoGrid, RowsFiveToFourteenCountUpAndTheMarksSitInRowsThreeAndFour) {
    EXPECT_EQ(KinderNameGrid[5][0], 95);
    EXPECT_EQ(KinderNameGrid[5][1], 1);
    EXPECT_EQ(KinderNameGrid[9][1], 65);  // (9 - 5) x 16 + 1
    EXPECT_EQ(KinderNameGrid[14][15], 159);
    EXPECT_EQ(KinderNameGrid[4][10], kKinderVoicingMark);
    EXPECT_EQ(KinderNameGrid[3][10], kKinderHalfVoicingMark);
    EXPECT_EQ(KinderNameGrid[0][0], 161);
    EXPECT_EQ(KinderNameGrid[2][0], 165);
}

TEST(KinderFoVoicing, EachMarkChangesOnlyTheCharactersThatHaveThatForm) {
    struct Case {
        uint8_t previous, mark;
        int32_t result;
    };
    const Case cases[] = {
        {165, 239, 254}, {194, 239, 196}, {170, 239, 171}, {192, 239, 193}, {197, 239, 198},
        {218, 239, 219}, {206, 240, 208}, {218, 240, 220}, {161, 239, -1},  {171, 239, -1},
        {170, 240, -1},  {165, 240, -1},  {33, 239, -1},   {206, 95, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.previous) << " + " << int(c.mark));
        EXPECT_EQ(KinderFoVoicedCode(c.previous, c.mark), c.result);
    }
}

TEST_F(KinderFoTest, AMarkChangesTheCharacterBeforeTheCursorOrSoundsTheError) {
    struct Case {
        const char* what;
        std::vector<uint8_t> name;
        int cursor;
        int row, column;  // the mark's cell
        uint8_t first;    // name byte 0 afterwards
        int32_t effect;
    };
    const Case cases[] = {
        {"voicing 165", {165}, 1, 4, 10, 254, kKinderFoSoundConfirm},
        {"voicing 194", {194}, 1, 4, 10, 196, kKinderFoSoundConfirm},
        {"voicing 170", {170}, 1, 4, 10, 171, kKinderFoSoundConfirm},
        {"half voicing 206", {206}, 1, 3, 10, 208, kKinderFoSoundConfirm},
        {"voicing after 161", {161}, 1, 4, 10, 161, kKinderFoSoundError},
        {"half voicing after 170", {170}, 1, 3, 10, 170, kKinderFoSoundError},
        {"a mark at the name's start", {170}, 0, 4, 10, 170, kKinderFoSoundConfirm},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.what);
        KinderFoContext c = Entry(t.name, t.cursor, t.row, t.column);
        Press(c, 0x04);
        EXPECT_EQ(uint8_t(c.name[0]), t.first);
        EXPECT_EQ(c.nameLength, 1);
        EXPECT_EQ(c.nameCursor, t.cursor);
        EXPECT_EQ(soundtest::EffectChannels(t.effect), 1);
        const int32_t other = t.effect == kKinderFoSoundError ? kKinderFoSoundConfirm : kKinderFoSoundError;
        EXPECT_EQ(soundtest::EffectChannels(other), 0);
    }
}

TEST_F(KinderFoTest, TypingFillsSevenPlacesAndAnEighthIsIgnoredWithTheConfirmSound) {
    // Row 9, column 1 is code 65.
    KinderFoContext c = Entry({}, 0, 9, 1);
    for (int i = 0; i < 7; ++i) Press(c, 0x04);
    EXPECT_EQ(std::string(c.name), std::string(7, char(65)));
    EXPECT_EQ(c.nameCursor, 7);
    EXPECT_EQ(c.nameLength, 7);
    Press(c, 0x04);
    EXPECT_EQ(std::string(c.name), std::string(7, char(65)));
    EXPECT_EQ(c.nameCursor, 7);
    EXPECT_EQ(soundtest::EffectChannels(kKinderFoSoundConfirm), 1);
    EXPECT_EQ(c.name[7], 0);
}

TEST_F(KinderFoTest, BackDeletesBeforeTheCursorAndAnEmptyNameSoundsTheError) {
    KinderFoContext c = Entry({33, 34, 35}, 2, 9, 1);  // cursor after the second
    Press(c, 0x02);
    EXPECT_EQ(std::string(c.name), std::string({char(33), char(35)}));
    EXPECT_EQ(c.nameCursor, 1);
    EXPECT_EQ(c.nameLength, 2);
    EXPECT_EQ(soundtest::EffectChannels(kKinderFoSoundBack), 1);
    Press(c, 0x02);
    Press(c, 0x02);  // cursor at 0: the first character goes
    EXPECT_EQ(c.nameLength, 0);
    EXPECT_EQ(c.name[0], 0);
    Press(c, 0x02);
    EXPECT_EQ(soundtest::EffectChannels(kKinderFoSoundError), 1);
    EXPECT_EQ(soundtest::EffectChannels(kKinderFoSoundBack), 0);
    // Back together with confirm does not delete.
    KinderFoContext d = Entry({33}, 1, 9, 1);
    Press(d, 0x06);
    EXPECT_EQ(std::string(d.name), std::string({char(33), char(65)}));
}

TEST_F(KinderFoTest, TheCursorWrapsAndTheSideButtonsFillBothColumns) {
    struct Case {
        const char* what;
        int row, column, buttonRow;
        uint32_t pressed;
        int wantRow, wantColumn, wantButtonRow;
    };
    const Case cases[] = {
        {"up from row 0", 0, 3, 0, 0x10, 14, 3, 0},
        {"down from row 14", 14, 3, 0, 0x20, 0, 3, 0},
        {"left from column 0 onto the arrows", 7, 0, 0, 0x40, 7, 17, 0},
        {"left from column 0 onto accept", 7, 0, 1, 0x40, 7, 17, 1},
        {"left from 17 on accept skips 16", 7, 17, 1, 0x40, 7, 15, 1},
        {"left from 17 on the arrows", 7, 17, 0, 0x40, 7, 16, 0},
        {"right from 15 onto the left arrow", 7, 15, 0, 0x80, 7, 16, 0},
        {"right from 16 on cancel wraps", 7, 16, 2, 0x80, 7, 0, 2},
        {"right from 17 wraps", 7, 17, 0, 0x80, 7, 0, 0},
        {"up on a side button", 7, 16, 0, 0x10, 7, 16, 2},
        {"down on a side button", 7, 16, 2, 0x20, 7, 16, 0},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.what);
        KinderFoContext c = Entry({}, 0, t.row, t.column);
        c.buttonRow = int16_t(t.buttonRow);
        Press(c, t.pressed);
        EXPECT_EQ(c.gridRow, t.wantRow);
        EXPECT_EQ(c.gridColumn, t.wantColumn);
        EXPECT_EQ(c.buttonRow, t.wantButtonRow);
        EXPECT_EQ(soundtest::EffectChannels(kKinderFoSoundCursor), 1);
    }
}

TEST_F(KinderFoTest, AcceptDropsTrailingBlanksAndAnAllBlankNameCountsAsEmpty) {
    // The right arrow (row 0, column 17) adds blanks behind the cursor.
    KinderFoContext c = Entry({}, 0, 7, 17);
    for (int i = 0; i < 3; ++i) Press(c, 0x04);
    EXPECT_EQ(std::string(c.name), std::string(3, char(95)));
    c.buttonRow = 1;
    Press(c, 0x04);
    EXPECT_EQ(c.entryResult, 2);
    EXPECT_EQ(c.entryActive, 0);
    EXPECT_EQ(c.name[0], 0);

    KinderFoContext d = Entry({40, 95, 41, 95, 95}, 5, 7, 16);
    d.buttonRow = 1;
    Press(d, 0x04);
    EXPECT_EQ(d.entryResult, 1);
    EXPECT_EQ(std::string(d.name), std::string({char(40), char(95), char(41)}));

    KinderFoContext e = Entry({40}, 1, 7, 16);
    e.buttonRow = 2;
    Press(e, 0x04);
    EXPECT_EQ(e.entryResult, 2);
    EXPECT_EQ(std::string(e.name), std::string(1, char(40)));
}

TEST(KinderFoText, OnlyTheFirstPlaceholderIsReplacedAndEveryOtherPercentStays) {
    InstallAllocatorTable();
    struct Case {
        const char* text;
        const char* name;
        const char* result;
    };
    const Case cases[] = {
        {"Hi %s.", "AB", "Hi AB."},
        {"%s", "NAME", "NAME"},
        {"100% sure %s %d %n", "X", "100% sure X %d %n"},
        {"%s and %s", "Q", "Q and %s"},
        {"no placeholder %d", "Z", "no placeholder %d"},
        {"%x%s", "", "%x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        char* out = KinderFoReplaceName(c.text, c.name);
        ASSERT_NE(out, nullptr);
        EXPECT_STREQ(out, c.result);
        FreeTagged(out, __FILE__, __LINE__);
    }
}

TEST(KinderFoText, LookupsStayInsideTheFileAndAnEmptyListHasNoNames) {
    std::vector<uint8_t> names = fixture::GardenMessageImage(fixture::KinderFoNames());
    AL_SwapMessageTable(names.data(), names.size());
    EXPECT_EQ(KinderFoFileCount(names.data(), names.size()), 4);
    EXPECT_STREQ(KinderFoFileMessage(names.data(), names.size(), 0), fixture::KinderNameCodes("POMU").c_str());
    EXPECT_EQ(KinderFoFileMessage(names.data(), names.size(), 4), nullptr);  // the end marker
    EXPECT_EQ(KinderFoFileMessage(names.data(), names.size(), -1), nullptr);

    std::vector<uint8_t> empty = fixture::GardenMessageImage({});
    AL_SwapMessageTable(empty.data(), empty.size());
    EXPECT_EQ(KinderFoFileCount(empty.data(), empty.size()), 0);
    EXPECT_EQ(KinderFoFileMessage(empty.data(), empty.size(), 0), nullptr);

    // Offsets past the end and a last text without its 0 give no text.
    std::vector<uint8_t> bad = fixture::GardenMessageImageOffsetsPastEnd();
    AL_SwapMessageTable(bad.data(), bad.size());
    EXPECT_STREQ(KinderFoFileMessage(bad.data(), bad.size(), 0), "ok");
    EXPECT_EQ(KinderFoFileMessage(bad.data(), bad.size(), 1), nullptr);
    EXPECT_EQ(KinderFoFileMessage(bad.data(), bad.size(), 2), nullptr);
    EXPECT_EQ(KinderFoFileMessage(bad.data(), bad.size(), 3), nullptr);
    // A table without its end marker, and no file at all.
    std::vector<uint8_t> open = fixture::GardenMessageImageWithoutEndMarker();
    AL_SwapMessageTable(open.data(), open.size());
    EXPECT_STREQ(KinderFoFileMessage(open.data(), open.size(), 2), "C");
    EXPECT_EQ(KinderFoFileMessage(open.data(), open.size(), 3), nullptr);
    EXPECT_EQ(KinderFoFileCount(nullptr, 100), 0);
}

TEST(KinderFoCamera, TheDistanceEasesToEachStatesTargetByTheLimitedStep) {
    // From 18 toward 14: the raw step -0.1 x sqrt(4) = -0.2 is held to 0.01
    // more than the last step each frame: -0.01, -0.02, -0.03.
    KinderFoCamera = {18.0f, 0.0f, 0};
    KinderFoCameraStep(kKinderFoShowName);
    EXPECT_FLOAT_EQ(KinderFoCamera.distance, 17.99f);
    KinderFoCameraStep(kKinderFoShowName);
    EXPECT_FLOAT_EQ(KinderFoCamera.distance, 17.97f);
    KinderFoCameraStep(kKinderFoShowName);
    EXPECT_NEAR(KinderFoCamera.distance, 17.94f, 1e-5f);
    EXPECT_NEAR(KinderFoCamera.previousStep, -0.03f, 1e-6f);
    struct Leg {
        uint32_t state;
        float target;
    };
    for (const Leg leg :
         {Leg{kKinderFoShowName, 14.0f}, Leg{kKinderFoNameMessage, 10.0f}, Leg{kKinderFoGreet, 18.0f}}) {
        SCOPED_TRACE(leg.target);
        float largest = 0.0f;
        for (int frame = 0; frame < 900; ++frame) {
            const float before = KinderFoCamera.previousStep;
            KinderFoCameraStep(leg.state);
            EXPECT_LE(std::fabs(KinderFoCamera.previousStep - before), 0.01f + 1e-6f);
            largest = std::max(largest, std::fabs(KinderFoCamera.previousStep));
        }
        EXPECT_NEAR(KinderFoCamera.distance, leg.target, 0.02f);
        EXPECT_LE(largest, 0.5f);
    }
    // A long way is walked at no more than 0.5 a frame.
    KinderFoCamera = {100.0f, 0.0f, 0};
    for (int frame = 0; frame < 60; ++frame) KinderFoCameraStep(kKinderFoGreet);
    EXPECT_FLOAT_EQ(KinderFoCamera.previousStep, -0.5f);
}

TEST_F(KinderFoTest, TheNameLandsInBytesEighteenToTwentyFourAndTheAchievementOnlyForTheOwner) {
    const uint32_t savedAccount = PlatformAccountNumber;
    uint8_t savedOwner[4];
    std::memcpy(savedOwner, SaveGameData + save_offset::kOwnerAccount, 4);
    for (const bool owner : {true, false}) {
        SCOPED_TRACE(owner);
        FakePomu pomu(2, "ABCDEFG");
        KinderFoContext c{};
        c.creature = &pomu.task;
        std::strcpy(c.name, "XY");
        PlatformAccountNumber = SaveOwnerAccount() + (owner ? 0u : 1u);
        const size_t before = QTXWAchievement::GetInstance()->Pending();
        KinderFoApplyName(&c);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(pomu.NameBytes()), 7), std::string("XY\0\0\0\0\0", 7));
        EXPECT_EQ(QTXWAchievement::GetInstance()->Pending(), before + (owner ? 1u : 0u));
    }
    PlatformAccountNumber = savedAccount;
    std::memcpy(SaveGameData + save_offset::kOwnerAccount, savedOwner, 4);
}

// ---- The conversation, driven frame by frame ----

class KinderFoTalk : public soundtest::KinderRoomDriver<KinderFoContext, KinderFoContextOf, 0x400u, KinderFoTest> {
protected:
    void SetUp() override {
        KinderFoTest::SetUp();
        PlaceFiles(fixture::KinderFoNames());
    }
    void PlaceFiles(const std::vector<std::string>& names) {
        for (const char* folder : {"Message", "MessageK"}) {
            tree_.WriteData(std::string(folder) + "/MsgAlKinderFo_e.prs",
                            fixture::GardenMessageFile(fixture::KinderFoTexts(1)));
            tree_.WriteData(std::string(folder) + "/MsgAlKinderFoName_e.prs", fixture::GardenMessageFile(names));
        }
    }
    void Start(Task* creature) {
        KinderGlobals.carriedCreature = creature;
        room_ = CreateTaskWithWorks(kTaskWorkObject, 2, KinderFoExec, "KinderFoTestRoom");
        ASSERT_NE(room_, nullptr);
    }
    KinderFoContext* Context() { return C(); }
    // Runs until the state is reached, pressing action on every other frame
    // to end the window's waits; false after `limit` frames.
    bool RunTo(uint32_t state, int limit = 2000) {
        for (int i = 0; i < limit; ++i) {
            if (State() == state) return true;
            Frame(i % 2 == 0 ? 0x400u : 0u);
        }
        if (State() != state)
            ADD_FAILURE() << "stuck in state " << State() << ", window items "
                          << (Context() != nullptr && Context()->window != nullptr ? Context()->window->itemCount : -1);
        return State() == state;
    }
    // Answers the open yes/no choice: 0 yes, 1 no.
    void Answer(int answer) {
        for (int i = 0; i < 500 && Context()->answered != 0; ++i) Frame(i % 2 == 0 ? 0x400u : 0u);
        ASSERT_EQ(Context()->answered, 0);
        Frame(0);
        if (answer == 1) Frame(0x20);
        Frame(0x04);
        ASSERT_EQ(Context()->answered, 1);
        ASSERT_EQ(Context()->answer, answer);
    }
    testtree::ResourceTree tree_;
};

TEST_F(KinderFoTalk, ANamedPomuIsAskedFirstAndANoEndsTheTalk) {
    FakePomu pomu(2, "\x21\x22");
    Start(&pomu.task);
    ASSERT_TRUE(RunTo(kKinderFoAskRename));
    Answer(1);
    ASSERT_TRUE(RunTo(kKinderFoDone));
    EXPECT_TRUE(Saw(kKinderFoDeclined));
    EXPECT_FALSE(Saw(kKinderFoPropose));
    EXPECT_EQ(pomu.NameBytes()[0], 0x21);
    EXPECT_EQ(KinderGlobals.requestedKind, 1);
    EXPECT_EQ(KinderGlobals.requestedArgument, 6);
}

TEST_F(KinderFoTalk, AnEggOrNoPomuIsTurnedAway) {
    for (const bool egg : {true, false}) {
        SCOPED_TRACE(egg ? "an egg" : "no Pomu");
        FreeAllTasks();
        states_.clear();
        KinderGlobals = KinderGlobalsRecord{};
        FakePomu pomu(1);
        Start(egg ? &pomu.task : nullptr);
        ASSERT_TRUE(RunTo(kKinderFoDone));
        EXPECT_TRUE(Saw(kKinderFoCannot));
        EXPECT_FALSE(Saw(kKinderFoPropose));
        EXPECT_FALSE(Saw(kKinderFoAskRename));
        EXPECT_EQ(pomu.NameBytes()[0], 0);
    }
}

TEST_F(KinderFoTalk, AProposedNameIsTakenAtMostSevenCodesLong) {
    struct Case {
        std::string listed;
        std::string written;  // bytes 18 to 24
    };
    const Case cases[] = {
        {fixture::KinderNameCodes("POMU"), fixture::KinderNameCodes("POMU") + std::string(3, '\0')},
        {fixture::KinderNameCodes("LONGNAMEXY"), fixture::KinderNameCodes("LONGNAM")},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.written);
        FreeAllTasks();
        states_.clear();
        KinderGlobals = KinderGlobalsRecord{};
        PlaceFiles({t.listed});
        FakePomu pomu(2);
        Start(&pomu.task);
        ASSERT_TRUE(RunTo(7));
        Answer(0);
        ASSERT_TRUE(RunTo(kKinderFoDone));
        EXPECT_TRUE(Saw(kKinderFoFarewell));
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(pomu.NameBytes()), 7), t.written);
        EXPECT_EQ(pomu.NameBytes()[7], 0);  // byte 25 is not the name's
    }
}

TEST_F(KinderFoTalk, WithoutNamesTheGridOpensAndATypedNameIsWritten) {
    PlaceFiles({});
    FakePomu pomu(5);
    Start(&pomu.task);
    ASSERT_TRUE(RunTo(kKinderFoTyping));
    EXPECT_FALSE(Saw(kKinderFoShowName));
    // The grid opens on the cancel button (column 16, row 7, button row 2).
    EXPECT_EQ(Context()->gridColumn, 16);
    Frame(0x40);  // column 15, row 7: code 47
    Frame(0x04);
    Frame(0x10);
    Frame(0x10);  // row 5, column 15: code 15
    Frame(0x04);
    Frame(0x80);  // the side buttons, on cancel
    Frame(0x10);  // accept
    Frame(0x04);
    ASSERT_EQ(Context()->entryResult, 1);
    ASSERT_TRUE(RunTo(kKinderFoAskTyped));
    Answer(0);
    ASSERT_TRUE(RunTo(kKinderFoDone));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(pomu.NameBytes()), 7),
              std::string({char(47), char(15), 0, 0, 0, 0, 0}));
}

TEST_F(KinderFoTalk, AnAllBlankNameGoesBackToTheQuestion) {
    PlaceFiles({});
    FakePomu pomu(5);
    Start(&pomu.task);
    ASSERT_TRUE(RunTo(kKinderFoTyping));
    Frame(0x10);  // button row 1 (accept)
    Frame(0x10);  // row 0: the arrows
    Frame(0x80);  // the right arrow
    Frame(0x04);
    Frame(0x04);  // two blanks
    Frame(0x20);  // accept
    Frame(0x04);
    EXPECT_EQ(Context()->entryResult, 2);
    ASSERT_TRUE(RunTo(kKinderFoAskAnother, 50));
    EXPECT_EQ(pomu.NameBytes()[0], 0);
}

TEST_F(KinderFoTalk, WithoutItsMessageFileTheRoomClosesAtOnce) {
    tree_.Remove("resource/gd_PC/Message/MsgAlKinderFo_e.prs");
    tree_.Remove("resource/gd_PC/MessageK/MsgAlKinderFo_e.prs");
    FakePomu pomu(2);
    Start(&pomu.task);
    ASSERT_TRUE(RunTo(kKinderFoDone, 5));
    EXPECT_FALSE(Saw(kKinderFoGreet));
    EXPECT_EQ(KinderGlobals.requestedArgument, 6);
}

}  // namespace

namespace {

TEST_F(KinderFoTalk, FreeingTheRoomMidTalkGivesBackEveryBlock) {
    SweepDeferredFree(1);
    const size_t before = GameBlocksHeld();
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        FakePomu pomu(2);
        Start(&pomu.task);
        ASSERT_TRUE(RunTo(8));  // the window, both files, the choice's buttons and plates
        FreeAllTasks();
        SweepDeferredFree(1);
        EXPECT_EQ(GameBlocksHeld(), before);
    }
}

}  // namespace
