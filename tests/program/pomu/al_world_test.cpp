// The garden's world registry: registration up to each category's capacity,
// reuse of freed entries, the n-th live entry, links (mutual and one-way),
// messages, targets, and the control task's per-frame duties (the pause store,
// the frame parity and a dig turning up a hat).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/crt.h"
#include "port/vx_angle.h"
#include "port/vx_math.h"
#include "port/vx_view.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/memory.h"
#include "src/player/move_work.h"
#include "src/player/player.h"
#include "src/pomu/al_garden_save.h"
#include "src/pomu/al_world.h"
#include "src/pomu/pomu_mode.h"
#include "src/pomu/pomu_standins.h"
#include "src/kernel/task.h"

namespace {

class WorldRegistryTest : public ::testing::Test {
protected:
    void SetUp() override {
        InstallAllocatorTable();
        FreeAllTasks();
        ALW_ControlTask = nullptr;
        ALW_ClearAll();
        ResetGardenStandIns();
        SequenceState = 0;
        PlayerTasks[0] = nullptr;
        AL_CurrentArea = AL_NextArea = kAreaNeutralGarden;
    }
    void TearDown() override {
        PlayerTasks[0] = nullptr;
        FreeAllTasks();
        ALW_ControlTask = nullptr;
        SequenceState = 0;
    }
    // A garden thing: a task with an ObjectWork at the position.
    Task* Thing(float x = 0.0f, float z = 0.0f) {
        Task* t = CreateTaskWithWorks(kTaskWorkObject, 2, EmptyFunction, "thing");
        EXPECT_NE(t, nullptr);
        t->objectWork->pos = {x, 0.0f, z};
        return t;
    }
};

TEST_F(WorldRegistryTest, EachCategoryTakesItsCapacityAndRefusesTheNext) {
    struct Row {
        int32_t category;
        int32_t capacity;
    };
    const Row rows[] = {{0, 32}, {1, 16}, {2, 10}, {3, 48}, {4, 10}, {5, 16},
                        {6, 32}, {7, 16}, {8, 16}, {9, 32}, {10, 0}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.category);
        ALW_ClearAll();
        for (int i = 0; i < row.capacity; ++i) {
            Task* t = Thing();
            ASSERT_EQ(ALW_Register(row.category, t, 7, nullptr), 1);
            ASSERT_EQ(ALW_EntryOf(t)->index, i);
        }
        Task* extra = Thing();
        EXPECT_EQ(ALW_Register(row.category, extra, 7, nullptr), 0);
        EXPECT_EQ(ALW_EntryOf(extra), nullptr);
        EXPECT_EQ(ALW_Count(row.category), row.capacity);
        // n at or above the capacity gives nothing.
        EXPECT_EQ(ALW_GetTask(row.category, row.capacity), nullptr);
        EXPECT_EQ(ALW_GetTask(row.category, 64), nullptr);
        if (row.capacity > 0) {
            EXPECT_NE(ALW_GetTask(row.category, row.capacity - 1), nullptr);
        }
        FreeAllTasks();
    }
}

TEST_F(WorldRegistryTest, RegistrationBindsBothWaysAndCreaturesAndEggsKeepTheirIndex) {
    int record = 0;
    for (int32_t category : {0, 1, 2, 6}) {
        SCOPED_TRACE(category);
        Task* first = Thing();
        Task* second = Thing();
        second->objectWork->character = 0xEE;
        ASSERT_EQ(ALW_Register(category, first, 3, nullptr), 1);
        ASSERT_EQ(ALW_Register(category, second, 4, &record), 1);
        ALW_Entry* e = ALW_EntryOf(second);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->task, second);
        EXPECT_EQ(e->category, category);
        EXPECT_EQ(e->index, 1);
        EXPECT_EQ(e->kind, 4);
        EXPECT_EQ(e->data, &record);
        EXPECT_EQ(e->linkId, -1);
        EXPECT_EQ(e->word2, -1);
        EXPECT_EQ(ALW_GetEntry(category, 1), e);
        // Only creatures and eggs copy the index into byte 3 of the ObjectWork.
        EXPECT_EQ(second->objectWork->character, category <= 1 ? 1 : 0xEE);
    }
}

TEST_F(WorldRegistryTest, UnregisteringTheFirstOfTwoShiftsTheLiveCountAndFreesEntryZeroForReuse) {
    Task* a = Thing();
    Task* b = Thing();
    ASSERT_EQ(ALW_Register(kAlwToy, a, 2, nullptr), 1);
    ASSERT_EQ(ALW_Register(kAlwToy, b, 3, nullptr), 1);
    EXPECT_EQ(ALW_GetTask(kAlwToy, 0), a);
    EXPECT_EQ(ALW_GetTask(kAlwToy, 1), b);

    EXPECT_EQ(ALW_Unregister(a), 1);
    EXPECT_EQ(ALW_EntryOf(a), nullptr);
    EXPECT_EQ(ALW_Count(kAlwToy), 1);
    EXPECT_EQ(ALW_GetTask(kAlwToy, 0), b);
    EXPECT_EQ(ALW_GetTask(kAlwToy, 1), nullptr);
    EXPECT_EQ(ALW_GetEntry(kAlwToy, 0)->index, 1);
    // The freed entry was reset.
    const ALW_Entry* freed = ALW_EntryAt(kAlwToy, 0);
    EXPECT_EQ(freed->task, nullptr);
    EXPECT_EQ(freed->kind, 0);

    Task* c = Thing();
    ASSERT_EQ(ALW_Register(kAlwToy, c, 8, nullptr), 1);
    EXPECT_EQ(ALW_EntryOf(c)->index, 0);
    EXPECT_EQ(ALW_Count(kAlwToy), 2);
    EXPECT_EQ(ALW_GetTask(kAlwToy, 0), c);
    EXPECT_EQ(ALW_GetTask(kAlwToy, 1), b);
    // A second unregister of a task without an entry changes nothing.
    EXPECT_EQ(ALW_Unregister(a), 1);
    EXPECT_EQ(ALW_Count(kAlwToy), 2);
}

TEST_F(WorldRegistryTest, LinkIdsRunToTwoHundredFiftyFiveThenStartAgainAtZero) {
    Task* a = Thing();
    Task* b = Thing();
    ASSERT_EQ(ALW_Register(kAlwPomu, a, 0, nullptr), 1);
    ASSERT_EQ(ALW_Register(kAlwFruit, b, 0, nullptr), 1);
    // The counter lives as long as the program: walk it round to 0 first.
    int32_t guard = 0;
    while (true) {
        ASSERT_EQ(ALW_LinkBoth(a, b), 1);
        if (ALW_EntryOf(a)->linkId == 255) break;
        ASSERT_LT(++guard, 300);
    }
    std::vector<int32_t> ids;
    for (int i = 0; i < 258; ++i) {
        if (i % 2 == 0) {
            ASSERT_EQ(ALW_LinkBoth(a, b), 1);
            EXPECT_EQ(ALW_EntryOf(b)->linkId, ALW_EntryOf(a)->linkId);
        } else {
            ASSERT_EQ(ALW_LinkOneWay(a, b), 1);
        }
        ids.push_back(ALW_EntryOf(a)->linkId);
    }
    for (int i = 0; i < 258; ++i) EXPECT_EQ(ids[i], i % 256) << i;
}

TEST_F(WorldRegistryTest, UnregisteringOneSideOfAMutualLinkFreesThePartner) {
    Task* creature = Thing();
    Task* fruit = Thing();
    ASSERT_EQ(ALW_Register(kAlwPomu, creature, 0, nullptr), 1);
    ASSERT_EQ(ALW_Register(kAlwFruit, fruit, 1, nullptr), 1);
    ASSERT_EQ(ALW_LinkBoth(creature, fruit), 1);
    ALW_EntryOf(creature)->linkState = 3;
    ALW_EntryOf(fruit)->linkState = 2;
    EXPECT_EQ(ALW_IsFlagged(fruit), 1);
    EXPECT_EQ(ALW_GetPartner(creature), ALW_EntryOf(fruit));
    EXPECT_EQ(ALW_GetPartner(fruit), ALW_EntryOf(creature));
    EXPECT_EQ(ALW_GetPartnerOfCategory(creature, kAlwFruit), ALW_EntryOf(fruit));
    EXPECT_EQ(ALW_GetPartnerOfCategory(creature, kAlwToy), nullptr);

    ALW_Entry* partner = ALW_EntryOf(creature);
    EXPECT_EQ(ALW_Unregister(fruit), 1);
    EXPECT_EQ(partner->linkState, 0);
    EXPECT_EQ(partner->partner, nullptr);
    EXPECT_EQ(partner->linkId, -1);
    EXPECT_EQ(ALW_IsFlagged(creature), 0);
    EXPECT_EQ(ALW_GetPartner(creature), nullptr);
    EXPECT_EQ(ALW_Count(kAlwFruit), 0);
}

TEST_F(WorldRegistryTest, AOneWayLinkHasNoPartnerEitherWayAndCarriesNoMessage) {
    Task* a = Thing();
    Task* b = Thing();
    Task* c = Thing();
    for (Task* t : {a, b, c}) ASSERT_EQ(ALW_Register(kAlwPomu, t, 0, nullptr), 1);
    ASSERT_EQ(ALW_LinkOneWay(a, b), 1);
    EXPECT_EQ(ALW_EntryOf(a)->partner, ALW_EntryOf(b));
    EXPECT_EQ(ALW_GetPartner(a), nullptr);
    EXPECT_EQ(ALW_GetPartner(b), nullptr);
    EXPECT_EQ(ALW_SendMessage(a, 9), 0);
    EXPECT_EQ(ALW_SendMessage(b, 9), 0);
    EXPECT_EQ(ALW_TakeMessage(b), 0);
    EXPECT_EQ(ALW_IsLinkedElsewhere(a, b), 0);
    EXPECT_EQ(ALW_IsLinkedElsewhere(a, c), 1);
    EXPECT_EQ(ALW_IsLinkedElsewhere(c, a), 0);

    // Clearing the one-way side leaves the other side's link state alone but
    // drops its id.
    ALW_EntryOf(b)->linkState = 2;
    ALW_EntryOf(b)->linkId = 44;
    EXPECT_EQ(ALW_ClearLink(a), 1);
    EXPECT_EQ(ALW_EntryOf(a)->partner, nullptr);
    EXPECT_EQ(ALW_EntryOf(b)->linkState, 2);
    EXPECT_EQ(ALW_EntryOf(b)->linkId, -1);
}

TEST_F(WorldRegistryTest, AMessageGoesToTheMutualPartnerAndIsTakenOnce) {
    Task* a = Thing();
    Task* b = Thing();
    ASSERT_EQ(ALW_Register(kAlwPomu, a, 0, nullptr), 1);
    ASSERT_EQ(ALW_Register(kAlwToy, b, 3, nullptr), 1);
    ASSERT_EQ(ALW_LinkBoth(a, b), 1);
    EXPECT_EQ(ALW_SendMessage(a, 0x1234), 1);
    EXPECT_EQ(ALW_TakeMessage(a), 0);
    EXPECT_EQ(ALW_TakeMessage(b), 0x1234);
    EXPECT_EQ(ALW_TakeMessage(b), 0);
}

TEST_F(WorldRegistryTest, TasksWithoutEntriesGetNothingAndChangeNothing) {
    Task* a = Thing();
    Task* b = Thing();
    ASSERT_EQ(ALW_Register(kAlwPomu, b, 0, nullptr), 1);
    EXPECT_EQ(ALW_SetTarget(a, b), 0);
    EXPECT_EQ(ALW_SetTarget(b, a), 0);
    EXPECT_EQ(ALW_LinkOneWay(a, b), 0);
    EXPECT_EQ(ALW_LinkBoth(b, a), 0);
    EXPECT_EQ(ALW_EntryOf(b)->partner, nullptr);
    EXPECT_EQ(ALW_EntryOf(b)->linkId, -1);
    EXPECT_EQ(ALW_TurnToTarget(a, 100), 0);
    EXPECT_EQ(ALW_TargetDistance(a), -1.0f);
    EXPECT_EQ(ALW_TargetDistance(b), -1.0f);  // an entry without a target
    EXPECT_EQ(ALW_SendMessage(a, 1), 0);
    EXPECT_EQ(ALW_TakeMessage(a), 0);
    EXPECT_EQ(ALW_IsFlagged(a), 0);
    EXPECT_EQ(ALW_GetPartner(a), nullptr);
    EXPECT_EQ(ALW_ClearLink(a), 1);
    EXPECT_EQ(ALW_Unregister(a), 1);
    EXPECT_EQ(ALW_Register(-1, a, 0, nullptr), 0);
    EXPECT_EQ(ALW_Register(11, a, 0, nullptr), 0);
    EXPECT_EQ(ALW_GetTask(-1, 0), nullptr);
    EXPECT_EQ(ALW_GetTask(kAlwPomu, -1), nullptr);
}

TEST_F(WorldRegistryTest, TurningToTheTargetStepsTheYawAndReportsWhatIsLeft) {
    // Yaw = atan2(dx, dz) in 65,536 units per turn, truncated: computed by hand
    // for these offsets.
    struct Row {
        float x, z;
        int32_t yaw;  // as a 16-bit angle
        float distance;
    };
    const Row rows[] = {{3, 4, 6711, 5.0f}, {-4, 3, 65536 - 9672, 5.0f}, {5, -12, 28650, 13.0f}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.yaw);
        ALW_ClearAll();
        Task* self = Thing(1.0f, 1.0f);
        Task* target = Thing(1.0f + row.x, 1.0f + row.z);
        ASSERT_NE(CreateMoveWork(self), nullptr);
        ASSERT_EQ(ALW_Register(kAlwPomu, self, 0, nullptr), 1);
        ASSERT_EQ(ALW_Register(kAlwToy, target, 0, nullptr), 1);
        ASSERT_EQ(ALW_SetTarget(self, target), 1);
        EXPECT_FLOAT_EQ(ALW_TargetDistance(self), row.distance);
        const int32_t signedYaw = int16_t(uint16_t(row.yaw));
        const int32_t step = 1000;
        const int32_t moved = signedYaw < 0 ? -step : step;
        const int32_t left = (signedYaw < 0 ? -signedYaw : signedYaw) - step;
        EXPECT_EQ(ALW_TurnToTarget(self, step), left);
        EXPECT_EQ(uint16_t(self->objectWork->ang.y), uint16_t(moved));
        EXPECT_EQ(uint16_t(GetMoveWork(self)->targetYaw), uint16_t(row.yaw));
        // A big step reaches the yaw and nothing is left.
        EXPECT_EQ(ALW_TurnToTarget(self, 40000), 0);
        EXPECT_EQ(uint16_t(self->objectWork->ang.y), uint16_t(row.yaw));
        // A target whose task is gone turns nothing.
        ALW_Unregister(target);
        EXPECT_EQ(ALW_TurnToTarget(self, 100), 0);
        EXPECT_EQ(ALW_TargetDistance(self), -1.0f);
        FreeAllTasks();
    }
}

TEST_F(WorldRegistryTest, CreatingTheControlClearsTheRegistryAndReplacesTheOldControl) {
    Task* a = Thing();
    ASSERT_EQ(ALW_Register(kAlwFruit, a, 0, nullptr), 1);
    ALW_ScheduleFrame = 2;
    ALW_ScheduleEntry = 17;
    ALW_GardenRunning = 0;
    EXPECT_EQ(ALW_CreateControl(), 1);
    Task* first = ALW_ControlTask;
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(ALW_Count(kAlwFruit), 0);
    EXPECT_EQ(ALW_GetTask(kAlwFruit, 0), nullptr);
    EXPECT_EQ(ALW_EntryAt(kAlwFruit, 5)->category, kAlwFruit);
    EXPECT_EQ(ALW_EntryAt(kAlwFruit, 5)->index, 5);
    EXPECT_EQ(ALW_ScheduleFrame, 0);
    EXPECT_EQ(ALW_ScheduleEntry, 0);
    EXPECT_EQ(ALW_GardenRunning, 1);
    EXPECT_EQ(TaskLevelHeads[1], first);

    Task* b = Thing();
    ASSERT_EQ(ALW_Register(kAlwHat, b, 0, nullptr), 1);
    EXPECT_EQ(ALW_CreateControl(), 1);
    EXPECT_NE(ALW_ControlTask, nullptr);
    EXPECT_EQ(TaskLevelHeads[1], ALW_ControlTask);
    EXPECT_EQ(TaskLevelHeads[1]->next, ALW_ControlTask);  // the only level-1 task
    EXPECT_EQ(ALW_Count(kAlwHat), 0);
}

// A store seals the current garden; a check passes once and leaves the
// checksum bytes zero, so each later check passes only when a store came
// between.
TEST_F(WorldRegistryTest, ThePauseMenuHeldTenFramesStoresTheGardenOnce) {
    GardenRecord* garden = AL_GetCurrentGarden();
    std::memset(garden, 0, sizeof *garden);
    ASSERT_EQ(ALW_CreateControl(), 1);
    Task* control = ALW_ControlTask;
    auto frame = [&] {
        control->exec(control);
        control->display(control);
    };
    frame();
    EXPECT_EQ(AL_CheckGarden(garden), 0);  // never sealed
    SequenceState = 17;
    frame();
    EXPECT_EQ(AL_CheckGarden(garden), 1);  // stored as the menu opened
    for (int i = 0; i < 9; ++i) frame();
    EXPECT_EQ(AL_CheckGarden(garden), 0);  // and not again while it stays open
    SequenceState = 4;
    frame();
    EXPECT_EQ(AL_CheckGarden(garden), 0);
    SequenceState = 17;
    frame();
    frame();
    EXPECT_EQ(AL_CheckGarden(garden), 1);  // opened again: stored again
}

TEST_F(WorldRegistryTest, TheControlChoosesGardenOrOtherAndTogglesTheParity) {
    struct Row {
        int32_t area;
        uint8_t state;
    };
    const Row rows[] = {{1, kAlwGarden}, {2, kAlwGarden}, {3, kAlwGarden}, {6, kAlwOther}, {7, kAlwOther}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.area);
        AL_CurrentArea = AL_NextArea = row.area;
        ResetGardenStandIns();
        ASSERT_EQ(ALW_CreateControl(), 1);
        Task* control = ALW_ControlTask;
        const uint8_t parity = ALW_FrameParity;
        for (int i = 0; i < 5; ++i) {
            ALW_FrameCounters[0] = ALW_FrameCounters[1] = 9;
            control->exec(control);
            EXPECT_EQ(ALW_FrameParity, (parity + i + 1) % 2);
            EXPECT_EQ(ALW_FrameCounters[ALW_FrameParity], 0);
            EXPECT_EQ(ALW_FrameCounters[1 - ALW_FrameParity], 9);
        }
        EXPECT_EQ(control->objectWork->action, row.state);
        // The parameter schedule steps on the garden frames only (frames 3-5):
        // the third step moves on to the next creature entry.
        EXPECT_EQ(ALW_ScheduleFrame, 0);
        EXPECT_EQ(ALW_ScheduleEntry, row.state == kAlwGarden ? 1 : 0);
    }
}

// The game generator, written out here: x = x * 214013 + 2531011, result
// (x >> 16) & 0x7FFF.
struct Lcg {
    uint32_t x;
    int next() {
        x = x * 214013u + 2531011u;
        return int((x >> 16) & 0x7FFF);
    }
};

TEST_F(WorldRegistryTest, AFinishedDigTurnsUpAHatWithTheChanceOfTheRegisteredHats) {
    struct Row {
        uint8_t character;
        int32_t registeredHats;
        int32_t savedHats;
        int32_t area;
        bool possible;
    };
    const Row rows[] = {
        {4, 0, 0, 1, true},  {5, 3, 2, 3, true},
        {4, 1, 23, 2, true}, {4, 0, 24, 1, false},  // the saved hat list is full
        {2, 0, 0, 1, false},                        // not a digging character
        {5, 0, 0, 6, false},                        // not a garden area
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << int(row.character) << " " << row.registeredHats << " " << row.savedHats);
        AL_CurrentArea = AL_NextArea = row.area;
        std::memset(GardenSaveData, 0, sizeof GardenSaveData);
        for (int i = 0; i < 24; ++i) {
            const int16_t kind = i < row.savedHats ? 1 : -1;
            std::memcpy(GardenSaveData + 1240 + i * 20, &kind, 2);
        }
        ASSERT_EQ(ALW_CreateControl(), 1);
        for (int i = 0; i < row.registeredHats; ++i) ASSERT_EQ(ALW_Register(kAlwHat, Thing(), 0, nullptr), 1);
        Task* player = Thing();
        player->objectWork->character = row.character;
        PlayerTasks[0] = player;
        Task* control = ALW_ControlTask;
        control->exec(control);  // state 0
        control->exec(control);  // state 1
        const float chance = 0.2f / float((row.registeredHats + 1) * (row.registeredHats + 1));
        int expectedHats = 0;
        int hats = 0;
        for (uint32_t s = 1; s <= 400; ++s) {
            // Seeds mixed so the first draws spread over the generator's range.
            uint32_t seed = s * 0x9E3779B9u;
            seed ^= seed >> 15;
            seed *= 0x85EBCA6Bu;
            seed ^= seed >> 13;
            player->objectWork->action = 61;
            control->exec(control);
            crt::srand(seed);
            Lcg lcg{seed};
            player->objectWork->action = 62;
            player->objectWork->pos = {5.0f, 1.0f, -7.0f};
            control->exec(control);
            const bool hit = row.possible && float(lcg.next()) / 32768.0f < chance;
            expectedHats += hit;
            const int32_t made = ALW_Count(kAlwHat) - row.registeredHats;
            hats += made;
            ASSERT_EQ(made, hit ? 1 : 0) << seed;
            // Staying at 62 digs nothing more.
            control->exec(control);
            EXPECT_EQ(ALW_Count(kAlwHat) - row.registeredHats, made);
            if (hit) {
                // The new hat: in the first empty entry, 2.0 above the player,
                // thrown up, at the next draw's angle.
                Task* hat = nullptr;
                for (int i = 0; i < ALW_Capacity(kAlwHat); ++i) {
                    ALW_Entry* e = ALW_EntryAt(kAlwHat, i);
                    if (e != nullptr && e->task != nullptr && e->data != nullptr) hat = e->task;
                }
                ASSERT_NE(hat, nullptr);
                uint8_t* entry = GardenSaveData + 1240 + row.savedHats * 20;
                EXPECT_EQ(ALW_EntryOf(hat)->data, entry);
                int16_t kind = 0;
                std::memcpy(&kind, entry, 2);
                EXPECT_EQ(kind, row.area == 3 ? 2 : 1);
                EXPECT_EQ(hat->objectWork->ang.x, row.area == 3 ? 2 : 1);
                EXPECT_EQ(hat->objectWork->ang.y,
                          int32_t(float(lcg.next()) / 32768.0f * 360.0f * kDegreesToAngle4PlacesF));
                EXPECT_FLOAT_EQ(hat->objectWork->pos.x, 5.0f);
                EXPECT_FLOAT_EQ(hat->objectWork->pos.y, 3.0f);
                EXPECT_FLOAT_EQ(hat->objectWork->pos.z, -7.0f);
                EXPECT_FLOAT_EQ(GetMoveWork(hat)->velocity.y, 1.5f);
                // Gone again, so the next seed sees the same lists.
                FreeTask(hat);
                kind = -1;
                std::memcpy(entry, &kind, 2);
            }
        }
        EXPECT_EQ(hats, expectedHats);
        if (row.possible) {
            EXPECT_GT(hats, 0);
        }
        PlayerTasks[0] = nullptr;
        FreeAllTasks();
        ALW_ControlTask = nullptr;
    }
}

}  // namespace

namespace {

// Light 0 follows the view: the fixed direction (100000, 1000000, -100000)
// turned by the view's rotation (its translation ignored), stored by the light
// table as a far point opposite the direction. The display keeps the view and
// its inverse.
TEST_F(WorldRegistryTest, LightZeroTurnsWithTheViewAndTheDisplayKeepsTheViewAndItsInverse) {
    vxResetMatrixStack();
    // Rows: x to y, y to -x, z kept, moved by (5, 6, 7).
    const VxMatrix view = {{{0, -1, 0, 5}, {1, 0, 0, 6}, {0, 0, 1, 7}}};
    *vxCurrentMatrix() = view;
    ASSERT_EQ(ALW_CreateControl(), 1);
    ALW_ControlTask->exec(ALW_ControlTask);
    const float scale = VxLightDistanceScale;
    EXPECT_FLOAT_EQ(vxLightTable[0]->pos[0], 1000000.0f * scale);
    EXPECT_FLOAT_EQ(vxLightTable[0]->pos[1], -100000.0f * scale);
    EXPECT_FLOAT_EQ(vxLightTable[0]->pos[2], 100000.0f * scale);

    ALW_ControlTask->display(ALW_ControlTask);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_EQ(ALW_ViewMatrix.m[r][c], view.m[r][c]);
    // The inverse takes the view's image of a point back to the point.
    const VxVector p = {1.5f, -2.0f, 3.0f};
    VxVector seen, back;
    vxMatrixTransform(&ALW_ViewMatrix, &seen, &p, 0);
    vxMatrixTransform(&ALW_InverseViewMatrix, &back, &seen, 0);
    EXPECT_NEAR(back.x, p.x, 1e-5f);
    EXPECT_NEAR(back.y, p.y, 1e-5f);
    EXPECT_NEAR(back.z, p.z, 1e-5f);
    vxResetMatrixStack();
}

}  // namespace

namespace {

// Player tasks keep their own auxiliary work in the slot the registry uses: such
// a task has no entry, and the registry neither reads nor writes its work.
TEST_F(WorldRegistryTest, ATaskWithItsOwnAuxiliaryWorkHasNoEntry) {
    Task* player = CreateTaskWithWorks(kTaskWorkObject | kTaskWorkAux, 1, EmptyFunction, "player");
    ASSERT_NE(player, nullptr);
    ASSERT_NE(player->auxWork, nullptr);
    std::memset(player->auxWork->data, 0x5C, sizeof player->auxWork->data);
    Task* creature = Thing();
    ASSERT_EQ(ALW_Register(kAlwPomu, creature, 0, nullptr), 1);
    EXPECT_EQ(ALW_EntryOf(player), nullptr);
    EXPECT_EQ(ALW_SetTarget(creature, player), 0);
    EXPECT_EQ(ALW_SetTarget(player, creature), 0);
    EXPECT_EQ(ALW_LinkBoth(creature, player), 0);
    EXPECT_EQ(ALW_SendMessage(player, 7), 0);
    EXPECT_EQ(ALW_TakeMessage(player), 0);
    EXPECT_EQ(ALW_IsFlagged(player), 0);
    EXPECT_EQ(ALW_TargetDistance(player), -1.0f);
    EXPECT_EQ(ALW_Unregister(player), 1);
    EXPECT_EQ(ALW_ClearLink(player), 1);
    EXPECT_NE(player->auxWork, nullptr);
    for (uint8_t b : player->auxWork->data) EXPECT_EQ(b, 0x5C);
    EXPECT_EQ(ALW_Count(kAlwPomu), 1);
}

}  // namespace
