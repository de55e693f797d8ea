// The classroom: the lesson of the day by the play-time clock, the lesson
// bits, the class block's seats (finished after more than 36,000 frames or by
// its flag, a saved count read as at most four), the dialogs' heights, and the
// class menu driven frame by frame: enrolment writes the seat and the Pomu's
// mark and stores the garden once; graduation learns the lesson and closes the
// gap; a full class, an egg or no Pomu are refused.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "port/byte_order.h"
#include "port/pad.h"
#include "port/shell_state.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/memory.h"
#include "src/kernel/save_record.h"
#include "src/kernel/task.h"
#include "src/player/player_input.h"
#include "src/pomu/al_card.h"
#include "src/pomu/al_garden_save.h"
#include "src/pomu/pomu_work.h"
#include "src/pomu/stg_kinder/kinder_class.h"
#include "src/pomu/stg_kinder/kinder_master.h"
#include "src/sound/sound.h"
#include "tests/support/kinder_room_test.h"
#include "tests/support/menu_effect_rows.h"
#include "tests/support/object_kernel_hooks.h"

namespace {

struct ClassPomu {
    std::vector<uint8_t> work = std::vector<uint8_t>(kPomuWorkSize, 0);
    PomuData data{};
    Task task{};
    explicit ClassPomu(uint8_t kind) {
        data.kind = kind;
        data.birthMark = 0xFF;
        reinterpret_cast<PomuWork*>(work.data())->data = &data;
        task.objectWork = reinterpret_cast<ObjectWork*>(work.data());
        task.exec = EmptyFunction;
    }
    uint8_t* Bytes() { return reinterpret_cast<uint8_t*>(&data); }
};

TEST(KinderClassDay, TheLessonOfTheDayChangesEvery108000FramesOverTheTable) {
    struct Case {
        int32_t clock;
        int32_t lesson;
    };
    const Case cases[] = {{0, 20},       {107999, 20},  {108000, 0},   {216000, 30},
                          {2160000, 30}, {2268000, 20}, {2375999, 20}, {2376000, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.clock);
        EXPECT_EQ(KinderLessonOfDay(c.clock), c.lesson);
    }
}

TEST(KinderClassLessons, KnownLessonsAreReadFromTheirBitsAndGradedOnesGiveTheFirstGap) {
    struct Case {
        const char* what;
        size_t byte;
        uint8_t value;
        int32_t kind;
        int32_t known, level;
    };
    const Case cases[] = {
        {"single 0 known", 353, 0x01, 0, 1, 0},   {"single 4 known", 353, 0x10, 4, 1, 0},
        {"single 3 not", 353, 0x10, 3, 0, 0},     {"single 5 known", 355, 0x01, 5, 1, 0},
        {"single 12 known", 355, 0x80, 12, 1, 0}, {"13 never", 355, 0xFF, 13, 0, 0},
        {"14 never", 355, 0xFF, 14, 0, 0},        {"20 first gap 2", 354, 0x03, 20, 0, 2},
        {"20 all five", 354, 0x1F, 20, 1, 0},     {"30 first gap 0", 352, 0x1E, 30, 0, 0},
        {"30 all five", 352, 0x3F, 30, 1, 0},     {"30 reads byte 352 only", 354, 0x1F, 30, 0, 0},
        {"another kind", 353, 0xFF, 15, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PomuData pomu{};
        reinterpret_cast<uint8_t*>(&pomu)[c.byte] = c.value;
        int32_t level = -5;
        EXPECT_EQ(KinderKnowsLesson(&pomu, c.kind, &level), c.known);
        if (c.known == 0) EXPECT_EQ(level, c.level);
    }
    struct Learn {
        int32_t kind, level;
        size_t byte;
        uint8_t value;
    };
    const Learn learns[] = {{30, 3, 352, 0x08}, {20, 4, 354, 0x10}, {7, 0, 355, 0x04}, {2, 0, 353, 0x04}};
    for (const Learn& l : learns) {
        SCOPED_TRACE(l.kind);
        PomuData pomu{};
        KinderLearnLesson(&pomu, l.kind, l.level);
        const auto* b = reinterpret_cast<const uint8_t*>(&pomu);
        for (size_t i = 352; i < 356; ++i) EXPECT_EQ(b[i], i == l.byte ? l.value : 0) << i;
    }
    PomuData none{};
    KinderLearnLesson(&none, -1, 0);
    EXPECT_EQ(none.lessons, 0u);
    struct Known {
        int32_t kind, entry;
    };
    for (const Known k : {Known{0, 72}, Known{4, 72}, Known{5, 76}, Known{14, 76}, Known{30, 74}, Known{20, 78}})
        EXPECT_EQ(KinderClassKnownEntry(k.kind), k.entry) << k.kind;
    struct Name {
        int32_t kind, entry;
    };
    for (const Name n : {Name{30, 115}, Name{20, 114}, Name{0, 99}, Name{12, 111}})
        EXPECT_EQ(KinderLessonNameEntry(n.kind), n.entry) << n.kind;
}

TEST(KinderClassBlock, SeatsFinishAfterMoreThan36000FramesOrByTheirFlag) {
    struct Case {
        const char* what;
        int32_t start;
        uint8_t flags;
        int32_t clock;
        bool finished;
    };
    const Case cases[] = {
        {"36,000 frames", 1000, 0, 37000, false}, {"36,001 frames", 1000, 0, 37001, true},
        {"by the flag", 37000, 1, 37000, true},   {"a start after the clock", 90000, 0, 50000, false},
        {"other flag bits", 0, 2, 100, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        uint8_t block[kKinderClassBlockSize] = {};
        byte_order::WriteLe32(block + kKinderClassBlockStarts + 4 * 2, uint32_t(c.start));
        block[kKinderClassBlockFlags + 2] = c.flags;
        EXPECT_EQ(KinderClassSeatFinished(block, 2, c.clock), c.finished);
        EXPECT_EQ((block[kKinderClassBlockFlags + 2] & 1) != 0, c.finished);
    }
    uint8_t block[kKinderClassBlockSize] = {};
    for (const uint8_t count : {0, 3, 4, 5, 200}) {
        block[kKinderClassBlockCount] = count;
        EXPECT_EQ(KinderClassBlockStudents(block), count < 4 ? count : 4) << int(count);
    }
    struct Byte {
        uint8_t byte;
        int32_t kind, level;
    };
    for (const Byte b : {Byte{7, 7, 0}, Byte{19, 19, 0}, Byte{22, 20, 2}, Byte{34, 30, 4}}) {
        int32_t kind = -9, level = -9;
        KinderLessonFromByte(b.byte, &kind, &level);
        EXPECT_EQ(kind, b.kind) << int(b.byte);
        EXPECT_EQ(level, b.level) << int(b.byte);
        EXPECT_EQ(KinderLessonByte(kind, level), b.byte);
    }
}

TEST(KinderClassDialogs, TheWindowHeightFollowsTheTextByKind) {
    struct Case {
        int32_t kind, h, height;
    };
    const Case cases[] = {{0, 60, 112}, {0, 88, 112},  {0, 89, 112}, {0, 100, 120}, {1, 60, 128}, {1, 64, 128},
                          {1, 65, 136}, {1, 100, 168}, {2, 60, 192}, {2, 100, 256}, {2, 16, 128}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.kind << " " << c.h);
        EXPECT_EQ(KinderClassDialogHeight(c.kind, c.h), c.height);
    }
    // Text tops: kind 0 centred; kind 1 at H / 2 - h + 16 up to 128, else 16
    // below the top; kind 2 80 below the top.
    EXPECT_FLOAT_EQ(KinderClassDialogTextTop(0, 184.0f, 112, 60), 184.0f + 56.0f - 30.0f);
    EXPECT_FLOAT_EQ(KinderClassDialogTextTop(1, 176.0f, 128, 60), 176.0f + 64.0f - 60.0f + 16.0f);
    EXPECT_FLOAT_EQ(KinderClassDialogTextTop(1, 156.0f, 168, 100), 172.0f);
    EXPECT_FLOAT_EQ(KinderClassDialogTextTop(2, 112.0f, 256, 100), 192.0f);
}

// ---- The class menu, frame by frame ----

class KinderClassMenuTest : public soundtest::KinderRoomTest {
protected:
    void SetUp() override {
        KinderRoomTest::SetUp();
        AL_GardenSelector = 0;
        std::memset(AL_GardenBuffer(0), 0, sizeof(GardenRecord));
        AL_CarriedItemCategory = -1;
        std::memcpy(savedTime_, SaveGameData + save_offset::kTotalPlayTime, 4);
        SetClock(0);
    }
    void TearDown() override {
        KinderRoomTest::TearDown();
        std::memset(AL_GardenBuffer(0), 0, sizeof(GardenRecord));
        std::memcpy(SaveGameData + save_offset::kTotalPlayTime, savedTime_, 4);
    }
    void SetClock(int32_t clock) { byte_order::WriteLe32(SaveGameData + save_offset::kTotalPlayTime, uint32_t(clock)); }
    uint8_t* Block() { return reinterpret_cast<uint8_t*>(AL_GetCurrentGarden()) + kKinderClassBlockOffset; }
    void Start(Task* candidate) {
        KinderGlobals.carriedCreature = candidate;
        room_ = CreateTaskWithWorks(kTaskWorkObject, 2, KinderClassExec, "KinderClassTestRoom");
        ASSERT_NE(room_, nullptr);
        Frame(0);
        ASSERT_NE(KinderClassRecord, nullptr);
    }
    void Frame(uint32_t pressed) {
        StopAllSoundEffects();
        PadStates[0].support = input_bits::kConnected;
        PadStates[0].pressed = pressed;
        UpdateMenuInput();
        ExecTaskLevel(2);
        PadStates[0] = PadState{};
        PadStates[0].support = input_bits::kConnected;
        UpdateMenuInput();
    }
    // Frames without input until the class's wait has run out.
    void Settle() {
        for (int i = 0; i < 80 && (KinderClassRecord->wait > 0 || KinderClassRecord->state == 0); ++i) Frame(0);
        Frame(0);
    }
    int8_t State() { return KinderClassRecord->state; }
    uint8_t savedTime_[4];
    Task* room_ = nullptr;
};

TEST_F(KinderClassMenuTest, EnrolmentWritesTheSeatTheMarkAndStoresTheGardenOnce) {
    // Day 2 of the table offers graded lesson 30; the Pomu knows level 0.
    SetClock(216005);
    std::memset(Block(), 255, 4);
    ClassPomu pomu(2);
    pomu.Bytes()[352] = 0x01;
    Start(&pomu.task);
    EXPECT_EQ(KinderClassRecord->lessonOfDay, 30);
    Settle();
    ASSERT_EQ(State(), kKinderClassMenu);
    Frame(0x04);  // option 0: enrol
    ASSERT_EQ(State(), kKinderClassYesNo);
    EXPECT_EQ(soundtest::EffectChannels(4103), 1);
    Settle();
    Frame(0x04);  // yes
    EXPECT_EQ(soundtest::EffectChannels(0x1005), 1);
    const uint8_t* b = Block();
    EXPECT_EQ(b[0], 31);  // 30 + level 1
    EXPECT_EQ(byte_order::ReadLeS32(b + 4), 216005);
    EXPECT_EQ(b[21], 0);
    EXPECT_EQ(b[20], 1);
    EXPECT_EQ(pomu.Bytes()[132], 0);
    EXPECT_EQ(KinderClassRecord->studentCount, 1);
    EXPECT_EQ(KinderClassRecord->candidate, nullptr);
    EXPECT_EQ(State(), kKinderClassEnrolled);
    // The store sealed the garden with the seat in it.
    EXPECT_EQ(AL_CheckGarden(AL_GetCurrentGarden()), 1);
    FreeAllTasks();
}

TEST_F(KinderClassMenuTest, AFullClassAnEggOrNoPomuIsRefused) {
    struct Case {
        const char* what;
        int kind;  // -1 no candidate
        int students;
        int32_t effect;
        int8_t state;
    };
    const Case cases[] = {
        {"no Pomu", -1, 0, 0x8009, kKinderClassMenu},
        {"an egg", 1, 0, 0x8009, kKinderClassMenu},
        {"four students", 2, 4, 4106, kKinderClassMessage},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FreeAllTasks();
        KinderGlobals = KinderGlobalsRecord{};
        std::memset(AL_GardenBuffer(0), 0, sizeof(GardenRecord));
        ClassPomu pomu(uint8_t(c.kind < 0 ? 2 : c.kind));
        Start(c.kind < 0 ? nullptr : &pomu.task);
        KinderClassRecord->studentCount = uint8_t(c.students);
        Settle();
        ASSERT_EQ(State(), kKinderClassMenu);
        Frame(0x04);
        EXPECT_EQ(soundtest::EffectChannels(c.effect), 1);
        EXPECT_EQ(State(), c.state);
        EXPECT_EQ(Block()[20], 0);
        EXPECT_EQ(pomu.Bytes()[132], 255);
        FreeAllTasks();
    }
}

TEST_F(KinderClassMenuTest, AKnownLessonIsNotOffered) {
    ClassPomu pomu(2);
    pomu.Bytes()[354] = 0x1F;  // all five levels of lesson 20, the lesson of day 0
    Start(&pomu.task);
    Settle();
    Frame(0x04);
    EXPECT_EQ(soundtest::EffectChannels(0x8009), 1);
    EXPECT_EQ(State(), kKinderClassMessage);
    EXPECT_EQ(KinderClassRecord->previousState, -1);
    EXPECT_EQ(KinderClassRecord->returnState, kKinderClassMenu);
    EXPECT_EQ(Block()[20], 0);
    FreeAllTasks();
}

TEST_F(KinderClassMenuTest, GraduationLearnsTheLessonAndMovesTheLaterSeatDown) {
    SetClock(50000);
    ClassPomu a(2), b(2), c(2);
    a.Bytes()[132] = 0;
    b.Bytes()[132] = 1;
    c.Bytes()[132] = 2;
    uint8_t* block = Block();
    const uint8_t lessons[4] = {3, 31, 5, 255};
    std::memcpy(block, lessons, 4);
    byte_order::WriteLe32(block + 4 + 8, 40000);  // seat 2's start
    block[21 + 1] = 1;                            // seat 1 finished
    block[21 + 2] = 0;
    Start(nullptr);
    KinderClass* k = KinderClassRecord;
    k->seats[0] = KinderSeat{3, 0, 0, &a.task};
    k->seats[1] = KinderSeat{30, 1, 1, &b.task};
    k->seats[2] = KinderSeat{5, 0, 0, &c.task};
    k->studentCount = 3;
    block[20] = 3;
    Settle();
    Frame(0x20);  // option 1: take back
    Frame(0x04);
    ASSERT_EQ(State(), kKinderClassYesNo);
    Settle();
    Frame(0x04);  // yes
    ASSERT_EQ(State(), kKinderClassChoose);
    Settle();
    Frame(0x04);  // the cursor onto row 0
    Frame(0x20);  // row 1
    ASSERT_EQ(k->listCursor, 1);
    Frame(0x04);
    EXPECT_EQ(soundtest::EffectChannels(0x1005), 1);
    EXPECT_EQ(b.Bytes()[352], 0x02);  // level 1 of lesson 30
    EXPECT_EQ(b.Bytes()[132], 255);
    EXPECT_EQ(c.Bytes()[132], 1);
    EXPECT_EQ(k->candidate, &b.task);
    EXPECT_EQ(k->studentCount, 2);
    EXPECT_EQ(k->seats[1].pomu, &c.task);
    EXPECT_EQ(k->seats[1].kind, 5);
    EXPECT_EQ(k->seats[2].kind, -1);
    EXPECT_EQ(k->seats[2].pomu, nullptr);
    EXPECT_EQ(block[1], 5);
    EXPECT_EQ(byte_order::ReadLeS32(block + 4 + 4), 40000);
    EXPECT_EQ(block[21 + 1], 0);
    EXPECT_EQ(block[2], 255);
    EXPECT_EQ(byte_order::ReadLeS32(block + 4 + 8), 0);
    EXPECT_EQ(block[20], 2);
    EXPECT_EQ(State(), kKinderClassMessage);
    FreeAllTasks();  // while the fake Pomu still live
}

TEST_F(KinderClassMenuTest, AnUnfinishedSeatIsNotHandedBackAndAnItemInHandLeavesThePomu) {
    ClassPomu a(2), b(2);
    Start(nullptr);
    KinderClass* k = KinderClassRecord;
    k->seats[0] = KinderSeat{3, 0, 0, &a.task};
    k->seats[1] = KinderSeat{4, 0, 1, &b.task};
    k->studentCount = 2;
    Block()[20] = 2;
    AL_CarriedItemCategory = 3;  // the player holds a fruit
    Settle();
    Frame(0x20);
    Frame(0x04);
    Settle();
    Frame(0x04);
    Settle();
    Frame(0x04);  // row 0: not finished
    Frame(0x04);
    EXPECT_EQ(soundtest::EffectChannels(0x8009), 1);
    EXPECT_EQ(State(), kKinderClassMessage);
    EXPECT_EQ(k->studentCount, 2);
    Frame(0x04);  // close the message: back to the list
    ASSERT_EQ(State(), kKinderClassChoose);
    Settle();
    Frame(0x20);
    Frame(0x04);  // row 1: finished
    EXPECT_EQ(b.Bytes()[353], 0x10);
    EXPECT_EQ(k->candidate, nullptr);
    EXPECT_EQ(b.task.exec, &FreeTask);  // its task goes; the record stays in the garden
    EXPECT_EQ(k->studentCount, 1);
    FreeAllTasks();
}

}  // namespace

namespace {

TEST_F(KinderClassMenuTest, FreeingTheRoomWithADialogAndTheListOpenGivesBackEveryBlock) {
    SweepDeferredFree(1);
    const size_t before = GameBlocksHeld();
    ClassPomu a(2);
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        Start(nullptr);
        KinderClassRecord->seats[0] = KinderSeat{3, 0, 0, &a.task};
        KinderClassRecord->studentCount = 1;
        Settle();  // the list opens
        Frame(0x20);
        Frame(0x04);  // the YES/NO dialog
        ASSERT_EQ(State(), kKinderClassYesNo);
        FreeAllTasks();
        SweepDeferredFree(1);
        EXPECT_EQ(KinderClassRecord, nullptr);
        EXPECT_EQ(GameBlocksHeld(), before);
    }
}

}  // namespace
