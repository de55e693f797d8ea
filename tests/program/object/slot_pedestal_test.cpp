// The eight-slot pedestal: a player in the switching action near it turns its
// slot on (with its sound); the slot queries; two pedestals on one slot; the
// hint pair of the player's character, its placeholders, and the wait of more
// than 10 frames near before the second text.
#include "src/object/o_peddai.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "port/shell_state.h"
#include "src/land/c_colli.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/memory.h"
#include "src/frontend/message_window.h"
#include "src/object/stage_messages.h"
#include "src/player/player.h"
#include "src/object/set.h"
#include "src/sound/sound.h"
#include "src/kernel/task.h"

namespace {

// Effect table 1 (ids 0x1000-0x101F): the pedestal's row exists.
SeEntry kSlotPedestalRows[32];
const SeTable kSlotPedestalTable{32, kSlotPedestalRows};

class SlotPedestalTest : public ::testing::Test {
protected:
    void SetUp() override {
        InstallAllocatorTable();
        FreeAllTasks();
        SweepDeferredFree(1);
        CollisionResetAll();
        InitSound();
        for (SeEntry& e : kSlotPedestalRows) e = SeEntry{0, 10, 0, 0, 1, 0};
        savedTable_ = SoundEffectTables[1];
        SoundEffectTables[1] = &kSlotPedestalTable;
        SoundReady = 1;
        SoundOffFlag = 0;
        SoundPauseFlag = 0;
        CurrentStage = 10;
        PedestalActivationMask = 0;
        for (Task*& t : PedestalTable) t = nullptr;
        for (int p = 0; p < kPlayerSlotCount; ++p) {
            PlayerTasks[p] = nullptr;
            PlayerObjectWorks[p] = nullptr;
            PlayerWorks[p] = nullptr;
        }
        // Player 0: an unlinked task with a body sphere.
        player_ = CreateTaskWithWorks(kTaskWorkObject, kTaskLevelUnlinked, EmptyFunction, "FakePlayer");
        std::memset(static_cast<void*>(&work_), 0, sizeof work_);
        CollisionShape body{};
        body.form = kShapeSphere;
        body.a = 3.0f;
        CollisionInit(player_, &body, 1, 0);
        PlayerTasks[0] = player_;
        PlayerObjectWorks[0] = player_->objectWork;
        PlayerWorks[0] = &work_;
        texts_.assign(121, nullptr);
        for (int i = 28; i < 44; ++i) texts_[i] = (i % 2) ? "SECOND" : "FIRST";
        savedMessages_ = CommonMessageTable;
        savedCount_ = CommonMessageCount;
        CommonMessageTable = texts_.data();
        CommonMessageCount = 120;
        StartMessageSystem();
    }
    void TearDown() override {
        StopMessageSystem();
        CommonMessageTable = savedMessages_;
        CommonMessageCount = savedCount_;
        FreeAllTasks();
        for (int p = 0; p < kPlayerSlotCount; ++p) {
            PlayerTasks[p] = nullptr;
            PlayerObjectWorks[p] = nullptr;
            PlayerWorks[p] = nullptr;
        }
        SweepDeferredFree(1);
        StopAllSoundEffects();
        SoundEffectTables[1] = savedTable_;
        ExitSound();
        PedestalActivationMask = 0;
        CurrentStage = 0;
    }
    Task* Pedestal(int angleX, VxVector at) {
        Task* t = CreateTaskWithWorks(kTaskWorkObject, 2, Peddai, "PEDDAI");
        t->objectWork->ang.x = angleX;
        t->objectWork->pos = at;
        ExecTaskLevel(2);  // the load
        return t;
    }
    void Stand(VxVector at, uint8_t action) {
        player_->objectWork->pos = at;
        player_->objectWork->action = action;
    }
    static void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i) {
            ExecTaskLevel(2);
            SweepDeferredFree(0);
        }
    }
    static int Playing(int32_t effect) {
        int n = 0;
        for (const SoundChannel& c : SoundChannels)
            if ((c.state & kChannelUsed) != 0 && c.effect == effect) ++n;
        return n;
    }
    // The frames of the pedestal's open window (0 when none).
    static int32_t WindowFrames(Task* pedestal) {
        const PedestalWork* w = PedestalWorkOf(pedestal);
        const MessageWindow* m = w ? MessageWindowOf(w->window) : nullptr;
        return m ? m->frames : 0;
    }

    Task* player_ = nullptr;
    PlayerWork work_;
    std::vector<Ref32<const char>> texts_;
    MessageTable savedMessages_ = nullptr;
    int32_t savedCount_ = -1;
    const SeTable* savedTable_ = nullptr;
};

TEST_F(SlotPedestalTest, SwitchingActionNearTheStandTurnsItsSlotOn) {
    Task* p = Pedestal(0x13, {100.0f, 0.0f, 0.0f});  // 0x13 & 0xF = 3
    EXPECT_EQ(PedestalTable[3], p);
    VxVector at{9.0f, 9.0f, 9.0f};
    ASSERT_EQ(GetPedestalPosition(3, &at), 1);  // registered, not on: its own place
    EXPECT_EQ(at.x, 100.0f);
    EXPECT_EQ(GetPedestalState(3), 0);
    // Action 45 just outside 38: nothing; an other action near: the offer of 45.
    Stand({139.0f, 0.0f, 0.0f}, 45);
    Step();
    EXPECT_EQ(PedestalActivationMask, 0u);
    Stand({120.0f, 0.0f, 0.0f}, 2);
    Step();
    EXPECT_EQ(work_.offeredAction, 45);
    EXPECT_EQ(PedestalActivationMask, 0u);
    Stand({130.0f, 0.0f, 0.0f}, 45);
    Step();
    EXPECT_EQ(PedestalActivationMask, 1u << 3);
    EXPECT_EQ(Playing(kPedestalEffect), 1);
    EXPECT_EQ(GetPedestalState(3), 1);
    at = {9.0f, 9.0f, 9.0f};
    EXPECT_EQ(GetPedestalPosition(3, &at), 1);
    EXPECT_EQ(at.x, 0.0f);
    EXPECT_EQ(at.y, 0.0f);
    EXPECT_EQ(at.z, 0.0f);
    // Once on, other actions are offered 46.
    Stand({120.0f, 0.0f, 0.0f}, 2);
    Step();
    EXPECT_EQ(work_.offeredAction, 46);
    // Slots above 7 answer 0 and leave the point alone; an empty slot answers 0.
    for (uint32_t slot : {8u, 9u, 0xFFFFFFFFu}) {
        at = {9.0f, 9.0f, 9.0f};
        EXPECT_EQ(GetPedestalState(slot), 0) << slot;
        EXPECT_EQ(GetPedestalPosition(slot, &at), 0) << slot;
        EXPECT_EQ(at.x, 9.0f);
    }
    EXPECT_EQ(GetPedestalPosition(5, &at), 0);
    EXPECT_EQ(GetPedestalState(5), 0);
    // The slot stays on when the pedestal goes; the table entry is cleared.
    FreeTask(p);
    EXPECT_EQ(PedestalTable[3], nullptr);
    EXPECT_EQ(GetPedestalState(3), 1);
}

TEST_F(SlotPedestalTest, OfTwoPedestalsOnOneSlotTheFirstIsRegisteredAndEitherSwitchesIt) {
    Task* first = Pedestal(0x0A, {0.0f, 0.0f, 0.0f});  // 10 mod 8 = 2
    Task* second = Pedestal(0x02, {300.0f, 0.0f, 0.0f});
    EXPECT_EQ(PedestalTable[2], first);
    VxVector at{};
    ASSERT_EQ(GetPedestalPosition(2, &at), 1);
    EXPECT_EQ(at.x, 0.0f);
    Stand({305.0f, 0.0f, 0.0f}, 45);  // at the second one
    Step();
    EXPECT_EQ(PedestalActivationMask, 1u << 2);
    EXPECT_EQ(GetPedestalState(2), 1);
    FreeTask(second);
    EXPECT_EQ(PedestalTable[2], first);  // not the second's entry
    FreeTask(first);
    EXPECT_EQ(PedestalTable[2], nullptr);
}

TEST_F(SlotPedestalTest, SecondTextOpensOnlyAfterMoreThanTenFramesNear) {
    Task* p = Pedestal(0x01, {0.0f, 0.0f, 0.0f});
    PedestalActivationMask = 1u << 1;
    work_.characterId = 2;  // entries 32 and 33
    work_.motion.current = 83;
    Stand({5.0f, 0.0f, 0.0f}, 2);
    Step(10);  // near for 10 frames
    Stand({5.0f, 0.0f, 0.0f}, 47);
    Step();
    EXPECT_EQ(WindowFrames(p), 0);  // 10 is not more than 10; the count starts again at 1
    Stand({5.0f, 0.0f, 0.0f}, 2);
    Step(9);
    Stand({5.0f, 0.0f, 0.0f}, 47);
    Step();
    EXPECT_EQ(WindowFrames(p), 0);  // 1 + 9 frames: 10 again
    Stand({5.0f, 0.0f, 0.0f}, 2);
    Step(10);
    Stand({5.0f, 0.0f, 0.0f}, 47);
    Step();
    EXPECT_EQ(WindowFrames(p), 600);  // the second text
    // The destructor closes it.
    FreeTask(p);
    EXPECT_EQ(OpenMessageWindowCount(), 0);
}

TEST_F(SlotPedestalTest, HintPairFollowsTheCharacterAndShortTablesGiveThePlaceholders) {
    struct Case {
        int32_t commonCount;
        int8_t character;
        const char* entry32;  // the fox's first text
        int32_t frames;
    } const cases[] = {
        {120, 2, "FIRST", 600},  {114, 2, "FIRST", 600},  // the text
        {113, 2, "FIRST", 200},                           // fewer than 114: the placeholder
        {120, 2, nullptr, 200},                           // an empty entry: the placeholder
        {120, -1, "FIRST", 600},                          // negative: no offset (entry 28)
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.commonCount << " " << int(c.character));
        FreeAllTasks();
        SweepDeferredFree(1);
        StartMessageSystem();
        PedestalActivationMask = 0;
        for (Task*& t : PedestalTable) t = nullptr;
        player_ = CreateTaskWithWorks(kTaskWorkObject, kTaskLevelUnlinked, EmptyFunction, "FakePlayer");
        CollisionShape body{};
        body.form = kShapeSphere;
        body.a = 3.0f;
        CollisionInit(player_, &body, 1, 0);
        PlayerTasks[0] = player_;
        PlayerObjectWorks[0] = player_->objectWork;
        CommonMessageCount = c.commonCount;
        texts_[32] = c.entry32;
        work_.characterId = c.character;
        Task* p = Pedestal(0x00, {0.0f, 0.0f, 0.0f});
        Stand({5.0f, 0.0f, 0.0f}, 2);
        Step(11);
        Stand({5.0f, 0.0f, 0.0f}, 48);  // slot off, action 48: the first text
        Step();
        EXPECT_EQ(WindowFrames(p), c.frames);
        texts_[32] = "FIRST";
    }
}

TEST_F(SlotPedestalTest, StageSetUpClearsTheSlotsExceptInTheCarriedRun) {
    PedestalActivationMask = 0x1A5u;
    ResetPedestalSlots(36);
    EXPECT_EQ(PedestalActivationMask, 0x1A5u);
    ResetPedestalSlots(39);
    EXPECT_EQ(PedestalActivationMask, 0x100u);
}

}  // namespace
