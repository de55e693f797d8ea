// The light volume and the shutter placed from a set file through stage 34's
// own object list: the rows load them with their work and ranges, a volume
// lights a player standing in it and gives the default light back when he
// leaves, a kind-0 shutter opens with its switch, and one whose angle x low
// byte is 32 (a switch id past the table) stays shut with every switch on.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "src/land/c_colli.h"
#include "src/kernel/memory.h"
#include "src/stagecommon/object_list.h"
#include "src/object/stage_lights.h"
#include "src/player/player.h"
#include "src/object/set.h"
#include "src/stg34/last_kit_objects.h"
#include "src/stagecommon/global_light_switch.h"
#include "src/stg34/o_shutter.h"
#include "src/stg34/stg34.h"
#include "src/kernel/task.h"
#include "support/resource_tree.h"
#include "tests/support/player_slots.h"
#include "tools/fixture/stage_files_writer.h"

namespace {

using fixture::SetEntrySpec;

void BodyExec(Task* task) {
    ObjectWork* o = task->objectWork;
    o->collision->shapes[0].centre = {o->pos.x, o->pos.y + 1.0f, o->pos.z};
    CollisionRegister(task);
}

int RowOf(const ObjectList* list, TaskCallback load) {
    for (uint32_t i = 0; i < list->count; ++i)
        if (list->rows[i].load == load) return i;
    return -1;
}

class Stg34LightSetTest : public ::testing::Test {
protected:
    void SetUp() override {
        InstallAllocatorTable();
        FreeAllTasks();
        SweepDeferredFree(1);
        slots_.Take(true, false);
        CollisionResetAll();
        ResetStageLightState();
        std::memset(SwitchChannelStates, 0, sizeof SwitchChannelStates);
        static const CollisionShape body = {0, kShapePlayerBody, 0x07, 0xE0, 0x420, {0, 1, 0}, 4, 4, 0.65f, 0, 0, 0};
        player_ = CreateTaskWithWorks(kTaskWorkObject, 1, &BodyExec, "player");
        ASSERT_NE(player_, nullptr);
        CollisionInit(player_, &body, 1, 0);
        player_->objectWork->pos = {0, 0, -200};
        PlayerObjectWorks[0] = player_->objectWork;
        PlayerTasks[0] = player_;
    }
    void TearDown() override {
        FreeSetObject();
        FreeAllTasks();
        FreeSetData(data_);
        data_ = nullptr;
        CollisionResetAll();
        ResetStageLightState();
        std::memset(SwitchChannelStates, 0, sizeof SwitchChannelStates);
        slots_.Restore();
        SweepDeferredFree(1);
    }
    void Place(const std::vector<SetEntrySpec>& entries) {
        tree_.WriteData("set_s.bin", fixture::SetFileBytes(entries));
        tree_.WriteData("set_u.bin", fixture::SetFileBytes({}));
        data_ = ReadSetFilePair(0, "set_s.bin", "set_u.bin");
        ASSERT_NE(data_, nullptr);
        ASSERT_EQ(CreateSetObject(const_cast<ObjectList*>(Stg34ObjectList()), data_), 1);
    }
    static void Step() {
        ExecTaskLevel(0);
        ExecTaskLevel(1);
        ExecTaskLevel(2);
        CollisionPass();
        SweepDeferredFree(0);
    }
    static Task* Spawned(int slot) {
        return (SetObjectSlots[slot].flags & kSetSlotLoaded) != 0 ? SetObjectSlots[slot].task : nullptr;
    }

    testtree::ResourceTree tree_;
    sampletest::PlayerSlotsAside slots_;
    Task* player_ = nullptr;
    void* data_ = nullptr;
};

TEST_F(Stg34LightSetTest, PlacedVolumesAndShuttersWorkThroughTheStageList) {
    const ObjectList* list = Stg34ObjectList();
    ASSERT_NE(list, nullptr);
    const int light = RowOf(list, &ObjectGlobalLightSwitch), shutter = RowOf(list, &ObjectShutter);
    ASSERT_GE(light, 0);
    ASSERT_GE(shutter, 0);
    // A sphere of radius 60 at the origin (angle x and angle z's high byte
    // carry junk the load clears), a shutter on switch 6, and one whose
    // angle x holds 0x120: switch id 32.
    Place({{uint16_t(light), {0x3333, 0, 0x7701}, {0, 0, 0}, {60, 0, 0}},
           {uint16_t(shutter), {6, 0, 0}, {0, 0, 300}, {0, 0, 0}},
           {uint16_t(shutter), {0x120, 0, 0}, {300, 0, 300}, {0, 0, 0}}});
    for (int i = 0; i < 3; ++i) Step();
    Task* volume = Spawned(0);
    Task* open = Spawned(1);
    Task* never = Spawned(2);
    ASSERT_NE(volume, nullptr);
    ASSERT_NE(open, nullptr);
    ASSERT_NE(never, nullptr);
    EXPECT_EQ(volume->exec, &ObjectGlobalLightSwitchExec);
    EXPECT_EQ(volume->objectWork->ang.x, 0);
    EXPECT_EQ(volume->objectWork->ang.z & 0xFF, 0);
    EXPECT_EQ(open->exec, &ObjectShutterExec);
    EXPECT_EQ(StageLightIndexes.player[0], 0);
    // In the volume.
    player_->objectWork->pos = {0, 0, 20};
    for (int i = 0; i < 4; ++i) Step();
    EXPECT_EQ(StageLightIndexes.player[0], kGlobalLightSwitchLight);
    // Out again.
    player_->objectWork->pos = {0, 0, -200};
    for (int i = 0; i < 4; ++i) Step();
    EXPECT_EQ(StageLightIndexes.player[0], 0);
    // Every switch on: the shutter of id 6 opens, the one of id 32 does not.
    std::memset(SwitchChannelStates, 0x3, sizeof SwitchChannelStates);
    for (int i = 0; i < 150; ++i) Step();
    EXPECT_EQ(open->objectWork->action, kShutterOpen);
    EXPECT_EQ(never->objectWork->action, kShutterClosed);
    EXPECT_NE(ShutterWallBox(never), nullptr);
}

}  // namespace
