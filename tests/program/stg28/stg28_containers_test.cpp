// Stage 28's containers and solid boxes (rows 19, 20 and 27 of its list, the
// common CONTWOOD, CONTIRON and SOLIDBOX): three stacked wooden containers
// with the bottom one broken (the two above drop 20 each from its second
// frame and puff on landing within 5 of their floor), the debris (16 + 4 + 4
// on the fourth frame, floorless with bit 0 of angle x), the break's sound
// (0x1010 wood, 0x1011 iron, +127, 80 frames) and score (20), the iron
// container only with the upgrade, the contents' animal chance (0x31: 3 %,
// by the roll's draw; 0xA1 always; 0x01 never; once per placement) and the
// solid box, which no attack breaks.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "platform/crt.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/memory.h"
#include "src/kernel/particlecore.h"
#include "src/kernel/sequence.h"
#include "src/kernel/task.h"
#include "src/land/c_colli.h"
#include "src/object/crash3d.h"
#include "src/object/o_carry.h"
#include "src/object/o_container.h"
#include "src/object/o_generic.h"
#include "src/object/set.h"
#include "src/player/player.h"
#include "src/player/playerload.h"
#include "src/player/score.h"
#include "src/sound/sound.h"
#include "src/stagecommon/object_list.h"
#include "src/stg28/stg28.h"
#include "support/resource_tree.h"
#include "tests/support/plain_sound_table.h"
#include "tools/fixture/stage_files_writer.h"

namespace stg28_containers_test {

using fixture::SetEntrySpec;

constexpr uint16_t kWoodRow = 19, kIronRow = 20, kSolidRow = 27;

int DebrisCount() {
    int n = 0;
    for (CrashDebris* d = CrashDebrisList(); d != nullptr; d = d->next) ++n;
    return n;
}

int FreeParticleCount() {
    int n = 0;
    for (ParticleNode* p = ParticleFreeList; p != nullptr; p = p->freeLink) ++n;
    return n;
}

std::vector<Task*> Animals() {
    std::vector<Task*> out;
    for (Task* head : TaskLevelHeads) {
        if (head == nullptr) continue;
        Task* t = head;
        do {
            if (t->name != nullptr && std::string(t->name) == "Minimal_Exec" && t->exec != FreeTask) out.push_back(t);
            t = t->next;
        } while (t != nullptr && t != head);
    }
    return out;
}

class Stg28ContainersTest : public ::testing::Test {
protected:
    void SetUp() override {
        InstallAllocatorTable();
        FreeAllTasks();
        SweepDeferredFree(1);
        InitPlayerCommon();
        sound_.Start({1}, 64);
        CurrentStage = 28;
        TwoPlayerMode = 0;
        DemoMode = 0;
        StageEnded = 0;
        ResetStageCounters();
        CollisionResetAll();
        ResetStackedObjects();
        crt::srand(28);
        ASSERT_NE(LoadTestCharacter(0, 0, "TestPlayer"), nullptr);
        player_ = PlayerTasks[0];
        PlayerObjectWorks[0]->pos = {0, 0, 0};
        CreateParticleCoreTask();
        ExecTaskLevel(1);
        stg28::BuildStage28ObjectRows(rows_);
        list_ = {stg28::kStage28ObjectRows, rows_};
    }
    void TearDown() override {
        FreeSetObject();
        FreeAllTasks();
        FreeSetData(data_);
        data_ = nullptr;
        for (int p = 0; p < kPlayerSlotCount; ++p) ReleasePlayerWork(p);
        FreePlayerCommon();
        SweepDeferredFree(1);
        sound_.Stop();
        CurrentStage = 0;
    }
    void Place(const std::vector<SetEntrySpec>& entries) {
        if (data_ != nullptr) {
            FreeSetObject();
            FreeSetData(data_);
            data_ = nullptr;
        }
        tree_.WriteData("set0028_s.bin", fixture::SetFileBytes(entries));
        tree_.WriteData("set0028_u.bin", fixture::SetFileBytes({}));
        data_ = ReadSetFilePair(0, "set0028_s.bin", "set0028_u.bin");
        ASSERT_NE(data_, nullptr);
        ASSERT_EQ(CreateSetObject(&list_, data_), 1);
    }
    static SetEntrySpec Entry(uint16_t row, VxVector at, int16_t angX = 0, int16_t angZ = 0) {
        return {row, {angX, 0, angZ}, {at.x, at.y, at.z}, {0.0f, 0.0f, 0.0f}};
    }
    void Step() {
        ExecTaskLevel(0);
        ExecTaskLevel(2);
        ExecTaskLevel(3);
        if (attacking_) CollisionRegister(player_);
        CollisionPass();
        SweepDeferredFree(0);
    }
    static Task* BoxTask(int slot) {
        return (SetObjectSlots[slot].flags & kSetSlotLoaded) != 0 ? SetObjectSlots[slot].task : nullptr;
    }
    static void SetFloorOf(Task* box, float floor) {
        uint32_t bits;
        std::memcpy(&bits, &floor, sizeof bits);
        box->userWork = reinterpret_cast<TaskUserWork*>(static_cast<uintptr_t>(bits));
    }
    // The hero spinning at the point until the box starts breaking (at most
    // 5 steps); true when it broke, on the last step taken.
    bool BreakBox(int slot, VxVector at) {
        PlayerObjectWorks[0]->pos = at;
        PlayerObjectWorks[0]->action = 64;
        attacking_ = true;
        bool broke = false;
        for (int i = 0; i < 5 && !broke; ++i) {
            Step();
            Task* t = BoxTask(slot);
            broke = t != nullptr && t->objectWork->nextAction == kContainerBreaking;
        }
        PlayerObjectWorks[0]->action = 1;
        attacking_ = false;
        return broke;
    }
    static void ClearObjects() {
        FreeObjectTasks();
        SweepDeferredFree(1);
    }

    testtree::ResourceTree tree_;
    Task* player_ = nullptr;
    bool attacking_ = false;
    ObjectListRow rows_[stg28::kStage28ObjectRows]{};
    ObjectList list_{};
    void* data_ = nullptr;
    soundtest::PlainSoundTables sound_;
};

TEST_F(Stg28ContainersTest, TheStageListTakesTheCommonBoxes) {
    EXPECT_EQ(rows_[kWoodRow].load, &ObjectContWood);
    EXPECT_EQ(rows_[kIronRow].load, &ObjectContIron);
    EXPECT_EQ(rows_[kSolidRow].load, &SolidBox);
    for (int r : {kWoodRow, kIronRow, kSolidRow}) {
        EXPECT_EQ(rows_[r].workFlags, 0x02) << r;
        EXPECT_EQ(rows_[r].flags, 0) << r;
    }
}

TEST_F(Stg28ContainersTest, BreakingTheBottomOfThreeDropsTheTwoAboveTwentyEachWithAPuffOnLanding) {
    Place({Entry(kWoodRow, {0, 0, 0}), Entry(kWoodRow, {0, 20, 0}), Entry(kWoodRow, {0, 40, 0})});
    Step();
    Task* middle = BoxTask(1);
    Task* top = BoxTask(2);
    ASSERT_NE(middle, nullptr);
    ASSERT_NE(top, nullptr);
    SetFloorOf(BoxTask(0), 0.0f);
    SetFloorOf(middle, 0.0f);
    SetFloorOf(top, 20.0f);
    ASSERT_TRUE(BreakBox(0, {0, -12, 0}));  // from below, out of reach of the others
    // The break's frame and the first frame of the breaking state: nothing drops.
    EXPECT_EQ(middle->objectWork->scale.y, 0.0f);
    Step();
    EXPECT_EQ(middle->objectWork->scale.y, 0.0f);
    EXPECT_EQ(top->objectWork->scale.y, 0.0f);
    // Its second frame: both start falling, each towards 20 below where it stood.
    Step();
    ASSERT_GT(middle->objectWork->scale.y, 0.0f);
    ASSERT_GT(top->objectWork->scale.y, 0.0f);
    EXPECT_NEAR(middle->objectWork->pos.y - middle->objectWork->scale.y, 0.0f, 1e-4f);
    EXPECT_NEAR(top->objectWork->pos.y - top->objectWork->scale.y, 20.0f, 1e-4f);
    // Falling by the rule until they land, each where it was headed.
    bool landed = false;
    for (int i = 0; i < 300 && !landed; ++i) {
        const int freeBefore = FreeParticleCount();
        Step();
        if (middle->objectWork->scale.y > 0.0f) continue;
        landed = true;
        EXPECT_FLOAT_EQ(middle->objectWork->pos.y, 0.0f);
        EXPECT_FLOAT_EQ(top->objectWork->pos.y, 20.0f);
        EXPECT_EQ(middle->objectWork->scale.z, 0.0f);
        EXPECT_EQ(top->objectWork->scale.z, 0.0f);
        // Two rings of dust (each an outline of puffs).
        EXPECT_LT(FreeParticleCount(), freeBefore - 1);
    }
    EXPECT_TRUE(landed);
    EXPECT_EQ(SetObjectSlots[1].savedByte, 1);
    EXPECT_EQ(SetObjectSlots[2].savedByte, 1);
}

TEST_F(Stg28ContainersTest, ALandingFarFromTheFloorRaisesNoDust) {
    Place({Entry(kWoodRow, {0, 0, 0}), Entry(kWoodRow, {0, 20, 0})});
    Step();
    Task* upper = BoxTask(1);
    ASSERT_NE(upper, nullptr);
    SetFloorOf(upper, -6.0f);  // it lands at 0: 6 above its floor
    ASSERT_TRUE(BreakBox(0, {0, -12, 0}));
    Step();
    Step();
    ASSERT_GT(upper->objectWork->scale.y, 0.0f);
    // Let the first box's debris and puffs play out first.
    bool landed = false;
    for (int i = 0; i < 300 && !landed; ++i) {
        const int freeBefore = FreeParticleCount();
        Step();
        if (upper->objectWork->scale.y > 0.0f) continue;
        landed = true;
        EXPECT_GE(FreeParticleCount(), freeBefore);
    }
    EXPECT_TRUE(landed);
}

TEST_F(Stg28ContainersTest, TheBreakSoundsScoresAndThrowsTwentyFourPiecesOnTheFourthFrame) {
    struct Case {
        const char* what;
        uint16_t row;
        uint32_t upgrades;
        int16_t angX;
        bool breaks;
        int32_t sound;
    } const cases[] = {
        {"wooden", kWoodRow, 0, 0, true, 0x1010},
        {"wooden, floorless debris", kWoodRow, 0, 1, true, 0x1010},
        {"iron without the upgrade", kIronRow, 0, 0, false, 0},
        {"iron with the upgrade", kIronRow, 0x8, 0, true, 0x1011},
        {"solid box", kSolidRow, 0x8, 0, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Place({Entry(c.row, {0, 0, 0}, c.angX)});
        Step();
        Task* box = BoxTask(0);
        ASSERT_NE(box, nullptr);
        SetFloorOf(box, -3.0f);
        PlayerWorks[0]->upgrades = c.upgrades;
        const int32_t score = LiveCounters.score;
        const bool broke = BreakBox(0, {0, 5, 0});
        EXPECT_EQ(broke, c.breaks);
        if (!broke) {
            for (int i = 0; i < 6; ++i) Step();
            EXPECT_EQ(LiveCounters.score, score);
            EXPECT_EQ(DebrisCount(), 0);
            ASSERT_NE(BoxTask(0), nullptr);
        } else {
            EXPECT_EQ(LiveCounters.score, score + 20);
            int channels = 0;
            for (const SoundChannel& ch : SoundChannels) {
                if ((ch.state & kChannelUsed) == 0 || ch.effect != c.sound) continue;
                ++channels;
                EXPECT_EQ(ch.owner, SoundOwnerKey(box->objectWork));
                EXPECT_EQ(ch.volumeOffset, 127);
                EXPECT_GE(ch.life, 78);
                EXPECT_LE(ch.life, 80);
            }
            EXPECT_EQ(channels, 1);
            for (int i = 0; i < 3; ++i) {
                Step();
                EXPECT_EQ(DebrisCount(), 0) << i;
            }
            Step();
            EXPECT_EQ(DebrisCount(), 16 + 4 + 4);
            // The floor the pieces were given: none, or the box's known floor.
            for (CrashDebris* d = CrashDebrisList(); d != nullptr; d = d->next)
                EXPECT_EQ(d->floor, c.angX & 1 ? kContainerNoFloor : -3.0f);
        }
        PlayerWorks[0]->upgrades = 0;
        FreeSetObject();
        ClearObjects();
        StopAllSoundEffects();
    }
}

// The roll on the broken state's frame takes one draw r of the random
// sequence; an animal when n x 0.01 > r or n >= 10. The draw is set here by
// seeding just before that frame: a seed whose first draw lies below 0.03
// and one whose first draw lies from 0.03 to 0.04 (an animal with n = 4, not 3).
TEST_F(Stg28ContainersTest, TheContentsFreeAnAnimalByTheirChanceOncePerPlacement) {
    auto firstDraw = [](uint32_t seed) {
        crt::srand(seed);
        return double(crt::rand()) / 32768.0;
    };
    uint32_t below = 0, just = 0;
    for (uint32_t s = 1; s < 100000 && (below == 0 || just == 0); ++s) {
        const double r = firstDraw(s);
        if (below == 0 && r < 0.03) below = s;
        if (just == 0 && r >= 0.03 && r < 0.04) just = s;
    }
    ASSERT_NE(below, 0u);
    ASSERT_NE(just, 0u);
    struct Case {
        uint8_t contents;
        uint32_t seed;
        int animals;
    } const cases[] = {{0x31, below, 1}, {0x31, just, 0}, {0x41, just, 1}, {0xA1, just, 1}, {0x01, below, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << int(c.contents) << " seed " << std::dec << c.seed);
        Place({Entry(kWoodRow, {0, 0, 0}, 0, c.contents)});
        Step();
        ASSERT_TRUE(BreakBox(0, {0, 5, 0}));
        // Frames 1 to 3 of the breaking state and the debris frame; the next
        // frame is the broken state's, with the roll.
        for (int i = 0; i < 4; ++i) Step();
        ASSERT_EQ(BoxTask(0)->objectWork->nextAction, kContainerBroken);
        crt::srand(c.seed);
        Step();
        const auto animals = Animals();
        ASSERT_EQ(int(animals.size()), c.animals);
        for (Task* a : animals) {
            EXPECT_NEAR(a->objectWork->pos.x, 0.0f, 1e-3f);
            EXPECT_NEAR(a->objectWork->pos.z, 0.0f, 1e-3f);
        }
        EXPECT_EQ((SetObjectSlots[0].flags & 0x20) != 0, (c.contents >> 4) != 0);
        ClearObjects();
        // Brought back by a keeping restart: no second roll, whatever the draw.
        if ((c.contents >> 4) != 0) {
            ResetSetObjectSlotsKeep();
            Step();
            ASSERT_TRUE(BreakBox(0, {0, 5, 0}));
            for (int i = 0; i < 4; ++i) Step();
            crt::srand(below);
            Step();
            EXPECT_TRUE(Animals().empty());
            ClearObjects();
        }
        FreeSetObject();
    }
}

}  // namespace stg28_containers_test
