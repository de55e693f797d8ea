// The health room driven frame by frame: the examination with nothing carried,
// with an item (which bounces on the counter), with an egg (laid on the bed),
// with two illnesses marked (only the first is cured) and with none; the
// chart's pages wrapping both ways and its private copy cleared and freed on
// cancel; the picture's 180 frames or a press; leaving for the corridor; a
// missing message file. Also the bounce's arithmetic, the chart's rank line
// and the kind branch.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "port/pad.h"
#include "port/shell_state.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/memory.h"
#include "src/kernel/task.h"
#include "src/player/player_input.h"
#include "src/pomu/al_font.h"
#include "src/pomu/al_garden_save.h"
#include "src/pomu/al_msgwin.h"
#include "src/pomu/al_world.h"
#include "src/pomu/pomu_work.h"
#include "src/pomu/stg_kinder/kinder_health.h"
#include "src/pomu/stg_kinder/kinder_master.h"
#include "src/sound/sound.h"
#include "tests/support/kinder_room_test.h"
#include "tests/support/kinder_window_text.h"
#include "tests/support/resource_tree.h"
#include "tools/fixture/sample_garden_text.h"
#include "tools/fixture/sample_kinder_health.h"

namespace {

constexpr uint32_t kHeUp = 0x10, kHeDown = 0x20, kHeLeft = 0x40, kHeRight = 0x80;
constexpr uint32_t kHeConfirm = 0x04, kHeCancel = 0x02, kHeJump = 0x400;

// A carried creature as far as the room reads it: a work record holding the
// data record.
struct HeFakePomu {
    std::vector<uint8_t> work = std::vector<uint8_t>(kPomuWorkSize, 0);
    PomuData data{};
    Task task{};
    explicit HeFakePomu(uint8_t kind) {
        data.kind = kind;
        data.name[0] = 33;
        data.age = 600;
        std::memset(data.condition, 50, sizeof data.condition);
        data.genes.applied = 1;
        reinterpret_cast<PomuWork*>(work.data())->data = &data;
        task.objectWork = reinterpret_cast<ObjectWork*>(work.data());
        task.exec = EmptyFunction;
    }
};

// The message numbers a window shows or has queued: the fixture's texts start
// with "<n>", read back from the glyphs' codes.
void HeCollectNumbers(const AL_MsgWin* w, std::set<int>* out) {
    auto add = [out](const std::string& text) {
        for (size_t at = text.find('<'); at != std::string::npos; at = text.find('<', at + 1)) {
            const size_t end = text.find('>', at);
            if (end != std::string::npos && end > at + 1) out->insert(std::stoi(text.substr(at + 1, end - at - 1)));
        }
    };
    kindertest::KinderWindowTexts(w, add, [] {});
}

class KinderHealthRoom : public soundtest::KinderRoomDriver<KinderHealthContext, KinderHealthContextOf, kHeJump> {
protected:
    void SetUp() override {
        KinderRoomTest::SetUp();
        AL_CarriedItemCategory = -1;
        AL_CarriedItemEntry = nullptr;
        for (const char* folder : {"Message", "MessageK"})
            tree_.WriteData(std::string(folder) + "/MsgAlKinderHe_e.prs",
                            fixture::GardenMessageFile(fixture::KinderHeTexts(1)));
    }
    void TearDown() override {
        AL_CarriedItemCategory = -1;
        AL_CarriedItemEntry = nullptr;
        KinderRoomTest::TearDown();
    }
    void Start(Task* creature) {
        KinderGlobals.carriedCreature = creature;
        room_ = CreateTaskWithWorks(kTaskWorkObject, 2, KinderHealthRoomExec, "KinderHealthTestRoom");
        ASSERT_NE(room_, nullptr);
    }
    KinderHealthContext* Context() { return C(); }
    // The message numbers the room window shows after each frame.
    void Watch() override {
        if (Context() != nullptr) HeCollectNumbers(Context()->window, &seen_);
    }
    // Until the state is reached, the window's waits ended by a jump press
    // every other frame; false after `limit` frames.
    bool RunTo(uint32_t state, int limit = 1500) { return KinderRoomDriver::RunTo(state, limit); }
    // Opens the menu and confirms the row (0 examination, 1 chart, 2 leave).
    void Choose(int row) {
        ASSERT_TRUE(RunTo(kKinderHeMenu));
        Frame(0);  // the cursor's first step puts it on row 0
        ASSERT_EQ(Context()->menuCursor, 0);
        for (int i = 0; i < row; ++i) Frame(kHeDown);
        ASSERT_EQ(Context()->menuCursor, row);
        seen_.clear();
        Frame(kHeConfirm);
    }
    bool Saw(int message) const { return seen_.count(message) != 0; }
    testtree::ResourceTree tree_;
    std::set<int> seen_;
};

TEST_F(KinderHealthRoom, TheWelcomeThenTheMenuAndLeavingAsksForTheCorridorWithFive) {
    HeFakePomu pomu(2);
    Start(&pomu.task);
    Frame(0);
    EXPECT_TRUE(Saw(107));
    ASSERT_TRUE(RunTo(kKinderHeMenu));
    EXPECT_TRUE(Saw(108));
    Frame(0);
    Frame(kHeUp);  // already on the first row
    EXPECT_EQ(Context()->menuCursor, 0);
    Frame(kHeDown);
    Frame(kHeDown);
    Frame(kHeDown);  // held at the last row
    EXPECT_EQ(Context()->menuCursor, 2);
    Frame(kHeConfirm);
    Frame(0);  // the closed menu is read on the next frame
    EXPECT_TRUE(Saw(112));
    ASSERT_TRUE(RunTo(kKinderHeDone));
    EXPECT_EQ(KinderGlobals.requestedKind, kKinderRoomCorridor);
    EXPECT_EQ(KinderGlobals.requestedArgument, 5);
}

TEST_F(KinderHealthRoom, CancelMovesToTheLastRowFirstAndClosesOnIt) {
    HeFakePomu pomu(2);
    Start(&pomu.task);
    ASSERT_TRUE(RunTo(kKinderHeMenu));
    Frame(0);
    Frame(kHeCancel);
    EXPECT_EQ(Context()->menuCursor, 2);
    EXPECT_EQ(Context()->menuClosed, 0);
    EXPECT_EQ(soundtest::EffectChannels(0x100A), 1);
    Frame(kHeCancel);
    EXPECT_EQ(Context()->menuClosed, 1);
    Frame(0);
    EXPECT_TRUE(Saw(112));
}

TEST_F(KinderHealthRoom, TheExaminationAnswersWhatIsCarried) {
    struct Case {
        const char* what;
        int kind;          // the creature's kind, -1 no creature
        int category;      // the carried item's category, -1 none
        uint32_t through;  // the state passed
        int message;
    };
    const Case cases[] = {
        {"nothing carried", -1, -1, kKinderHeIdle, 109},
        {"an item", -1, kAlwFruit, kKinderHeItem, 111},
        {"an egg", kPomuKindEgg, -1, kKinderHeEgg, 110},
        {"a healthy Pomu", 2, -1, kKinderHeExamine, 134},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FreeAllTasks();
        KinderGlobals = KinderGlobalsRecord{};
        states_.clear();
        HeFakePomu pomu(uint8_t(c.kind < 0 ? 2 : c.kind));
        GardenItemEntry entry{5, 1, 0, 0, 0.0f, 0.0f, 0.0f};
        AL_CarriedItemCategory = c.category;
        AL_CarriedItemEntry = c.category >= 0 ? &entry : nullptr;
        Start(c.kind < 0 ? nullptr : &pomu.task);
        Choose(0);
        for (int i = 0; i < 4; ++i) Frame(0);
        EXPECT_TRUE(Saw(c.message));
        EXPECT_TRUE(states_.count(c.through) != 0);
        EXPECT_FALSE(Saw(120));
        EXPECT_EQ(Context()->bouncing, c.category >= 0 ? 1 : 0);
        EXPECT_EQ(Context()->examCopy != nullptr, c.kind >= 0);
        if (c.kind == 2) {
            // The healthy Pomu keeps its bytes; its copy lies on the bed.
            for (int8_t b : pomu.data.condition) EXPECT_EQ(b, 50);
            const ObjectWork* o = Context()->examCopy->objectWork;
            EXPECT_FLOAT_EQ(o->pos.x, 0.343882f);
            EXPECT_FLOAT_EQ(o->pos.y, 3.284631f);
            EXPECT_FLOAT_EQ(o->pos.z, -2.164542f);
            EXPECT_EQ(o->ang.y, 60985);
        }
        AL_CarriedItemCategory = -1;
        AL_CarriedItemEntry = nullptr;
        FreeAllTasks();
    }
}

TEST_F(KinderHealthRoom, OnlyTheFirstMarkedIllnessIsCuredAndItsPictureShown) {
    HeFakePomu pomu(2);
    pomu.data.condition[1] = -3;
    pomu.data.condition[4] = -1;
    Start(&pomu.task);
    Choose(0);
    ASSERT_TRUE(RunTo(kKinderHePicture));
    // Byte 1 is the order's first: index 0, messages 120 and 121.
    EXPECT_TRUE(Saw(120));
    EXPECT_TRUE(Saw(121));
    EXPECT_FALSE(Saw(134));
    int greetings = 0;
    for (int n = 114; n <= 119; ++n) greetings += Saw(n) ? 1 : 0;
    EXPECT_EQ(greetings, 1);  // one of the six
    EXPECT_EQ(pomu.data.condition[1], 100);
    EXPECT_EQ(pomu.data.condition[4], -1);
    ASSERT_NE(KinderHealthPictureOf(Context()->picture), nullptr);
    EXPECT_EQ(KinderHealthPictureOf(Context()->picture)->illness, 0);
    ASSERT_TRUE(RunTo(kKinderHeMenu, 400));
    EXPECT_EQ(Context()->picture, nullptr);
}

TEST_F(KinderHealthRoom, ThePictureEndsAfter180FramesOrAPress) {
    for (const bool press : {false, true}) {
        SCOPED_TRACE(press ? "a press" : "the count");
        FreeAllTasks();
        Task* parent = CreateTaskWithWorks(kTaskWorkObject, 2, EmptyFunction, "KinderHealthPictureParent");
        ASSERT_NE(parent, nullptr);
        Task* picture = KinderHealthCreatePicture(parent, 3);
        ASSERT_NE(picture, nullptr);
        int frames = 0;
        while (KinderHealthPictureOf(picture)->state != 2 && frames < 100) {
            Frame(0);
            ++frames;
        }
        ASSERT_EQ(KinderHealthPictureOf(picture)->state, 2);
        if (press) {
            Frame(0);
            Frame(0x002);  // one of 0x406
            EXPECT_EQ(KinderHealthPictureOf(picture)->state, 4);
        } else {
            for (int i = 0; i < 179; ++i) Frame(0);
            EXPECT_EQ(KinderHealthPictureOf(picture)->state, 2);
            Frame(0);
            EXPECT_EQ(KinderHealthPictureOf(picture)->state, 4);
        }
        FreeAllTasks();
    }
}

TEST_F(KinderHealthRoom, TheChartsPagesWrapBothWaysAndCancelClearsAndFreesTheCopy) {
    HeFakePomu pomu(2);
    Start(&pomu.task);
    Choose(1);
    Frame(0);
    EXPECT_TRUE(Saw(132));
    ASSERT_TRUE(RunTo(kKinderHeChart));
    ASSERT_NE(Context()->chartCopy, nullptr);
    EXPECT_EQ(Context()->chartCopy->display, nullptr);  // the chart draws it itself
    EXPECT_NE(Context()->copyDisplay, nullptr);
    struct Step {
        uint32_t pressed;  // menu directions, or the pad's page buttons
        int page;
    };
    const Step steps[] = {{kHeLeft, 2},  {kHeLeft, 1}, {kHeLeft, 0}, {kHeRight, 1}, {kHeRight, 2},
                          {kHeRight, 0}, {0x20000, 2}, {0x10000, 0}, {0, 0}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.pressed);
        Frame(s.pressed);
        EXPECT_EQ(Context()->chartPage, s.page);
    }
    const PomuData* copyData = PomuDataOf(Context()->chartCopy);
    ASSERT_NE(copyData, nullptr);
    ASSERT_NE(copyData, &pomu.data);
    EXPECT_EQ(copyData->kind, 2);
    Frame(kHeCancel);
    EXPECT_EQ(Context()->chartOpen, 0);
    EXPECT_EQ(Context()->chartCopy, nullptr);
    // The block is only queued for freeing: its 1,244 bytes read as cleared.
    const auto* bytes = reinterpret_cast<const uint8_t*>(copyData);
    size_t nonZero = 0;
    for (size_t i = 0; i < 1244; ++i) nonZero += bytes[i] != 0;
    EXPECT_EQ(nonZero, 0u);
    EXPECT_EQ(soundtest::EffectChannels(0x100A), 1);
    ASSERT_TRUE(RunTo(kKinderHeMenu));
    EXPECT_FALSE(states_.count(kKinderHeExamine) != 0);
}

TEST_F(KinderHealthRoom, FreeingTheRoomWithEveryPartOpenGivesBackEveryBlock) {
    SweepDeferredFree(1);
    const size_t before = GameBlocksHeld();
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        HeFakePomu pomu(2);
        pomu.data.condition[0] = -1;
        Start(&pomu.task);
        Choose(round == 0 ? 1 : 0);
        ASSERT_TRUE(RunTo(round == 0 ? kKinderHeChart : kKinderHePicture));
        FreeAllTasks();
        SweepDeferredFree(1);
        EXPECT_EQ(GameBlocksHeld(), before);
    }
}

TEST_F(KinderHealthRoom, WithoutItsMessageFileTheRoomGoesBackToTheCorridor) {
    tree_.Remove("resource/gd_PC/Message/MsgAlKinderHe_e.prs");
    tree_.Remove("resource/gd_PC/MessageK/MsgAlKinderHe_e.prs");
    HeFakePomu pomu(2);
    Start(&pomu.task);
    Frame(0);
    EXPECT_EQ(State(), kKinderHeDone);
    EXPECT_EQ(Context()->window, nullptr);
    EXPECT_EQ(KinderGlobals.requestedKind, kKinderRoomCorridor);
    EXPECT_EQ(KinderGlobals.requestedArgument, 5);
}

TEST(KinderHealthBounce, TheItemFallsByAHundredthAFrameAndBouncesBackAtHalfSpeed) {
    // h(n) = 1 - 0.01 n (n + 1) / 2 until it drops below 0 at n = 14 (1.05):
    // there it lands at 0 and the speed 0.14 reverses to 0.07, which rises
    // to 0.07 + 0.06 + ... + 0.01 = 0.28 - 0.07 = 0.21 at n = 21.
    struct Case {
        int steps;
        float height, speed;
    };
    const Case cases[] = {{1, 0.99f, -0.01f}, {2, 0.97f, -0.02f}, {13, 0.09f, -0.13f},
                          {14, 0.0f, 0.07f},  {15, 0.06f, 0.06f}, {21, 0.21f, 0.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.steps);
        KinderHealthContext context{};
        context.bouncing = 1;
        context.bounceHeight = 1.0f;
        for (int i = 0; i < c.steps; ++i) KinderHealthBounceStep(&context);
        EXPECT_NEAR(context.bounceHeight, c.height, 1e-5f);
        EXPECT_NEAR(context.bounceSpeed, c.speed, 1e-5f);
    }
    KinderHealthContext still{};
    still.bounceHeight = 1.0f;
    KinderHealthBounceStep(&still);
    EXPECT_FLOAT_EQ(still.bounceHeight, 1.0f);  // off: nothing moves
}

TEST(KinderHealthChart, TheRankLineFollowsTheRankByte) {
    struct Case {
        int rank;
        int message, value;
    };
    const Case cases[] = {{20, 71, -1}, {19, 69, 9}, {15, 69, 5}, {11, 69, 1},  {10, 68, 1},
                          {3, 68, 8},   {1, 68, 10}, {0, -1, -1}, {21, -1, -1}, {255, -1, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rank);
        const KinderHeRankLine line = KinderHealthRankLine(c.rank);
        EXPECT_EQ(line.message, c.message);
        if (c.message >= 0) EXPECT_EQ(line.value, c.value);
    }
}

TEST(KinderHealthChart, OnlyTheExpectedNumbersReplaceTheirDirectives) {
    InstallAllocatorTable();
    struct Case {
        const char* text;
        std::vector<int32_t> values;
        const char* result;
    };
    const Case cases[] = {
        {"Age %d", {12}, "Age 12"},
        {"Reborn %d times, 100% %s", {3}, "Reborn 3 times, 100% %s"},
        {"%d wins %d losses %d draws", {1, 22, 333}, "1 wins 22 losses 333 draws"},
        {"%d and %x and %d%%", {-5, 65535}, "-5 and %x and 65535%%"},
        {"%d only once", {7, 8, 9}, "7 only once"},
        {"no number", {4}, "no number"},
        {"%d kept", {}, "%d kept"},
        {"", {1}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        char* text = KinderHealthFormatNumbers(c.text, c.values.data(), int32_t(c.values.size()));
        ASSERT_NE(text, nullptr);
        EXPECT_STREQ(text, c.result);
        FreeTagged(text, __FILE__, __LINE__);
    }
    EXPECT_EQ(KinderHealthFormatNumbers(nullptr, nullptr, 0), nullptr);
    SweepDeferredFree(1);
}

TEST(KinderHealthChart, TheAdviceAndTheKindBranchPickTheirTexts) {
    struct Advice {
        int advice, message;
    };
    for (const Advice& a : {Advice{0, 26}, Advice{13, 39}, Advice{14, 41}, Advice{15, 42}, Advice{16, 40},
                            Advice{-1, -1}, Advice{17, -1}}) {
        SCOPED_TRACE(a.advice);
        EXPECT_EQ(KinderHealthAdviceMessage(a.advice), a.message);
    }
    struct Branch {
        int kind, branch;
    };
    for (const Branch& b : {Branch{6, 1}, Branch{21, 1}, Branch{7, 2}, Branch{22, 2}, Branch{5, 0}, Branch{8, 0},
                            Branch{2, 0}, Branch{23, 0}, Branch{24, 0}}) {
        SCOPED_TRACE(b.kind);
        HeFakePomu pomu(uint8_t(b.kind));
        EXPECT_EQ(AL_GetKindBranch(&pomu.task), b.branch);
    }
    EXPECT_EQ(AL_GetKindBranch(nullptr), 0);
}

}  // namespace
