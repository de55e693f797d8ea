// The lobby's kindergarten gate: a player touching its trigger (shape 0) asks
// for the kindergarten on the gate's next exec; a player against one of its
// posts or its lintel, a creature in the trigger, or nobody asks for nothing.
#include <gtest/gtest.h>

#include <cstring>

#include "port/vx_angle.h"
#include "src/kernel/memory.h"
#include "src/kernel/task.h"
#include "src/land/c_colli.h"
#include "src/player/player.h"
#include "src/pomu/garden_lobby.h"
#include "src/pomu/pomu_mode.h"
#include "src/pomu/pomu_standins.h"
#include "tests/support/object_kernel_hooks.h"

namespace {

const CollisionShape kGateKinTestBody = {0, kShapeSphere, 0x00, 0, 0, {0.0f, 0.0f, 0.0f}, 1.0f, 0.0f, 0.0f, 0, 0, 0};

class LobbyKinderGateTest : public ::testing::Test {
protected:
    void SetUp() override {
        hooks_.Install();
        InstallAllocatorTable();
        FreeAllTasks();
        CollisionResetAll();
        ResetGardenStandIns();
        savedEffect_ = AL_EffectPlayer;
        AL_EffectPlayer = [](int32_t) {};
        AL_CurrentArea = AL_NextArea = kAreaLobby;
        AL_PreviousArea = kAreaNeutralGarden;
        AL_ModeTask = nullptr;
        PlayerObjectWorks[0] = nullptr;
    }
    void TearDown() override {
        FreeAllTasks();
        SweepDeferredFree(1);
        PlayerObjectWorks[0] = nullptr;
        AL_EffectPlayer = savedEffect_;
        AL_CurrentArea = AL_NextArea = AL_PreviousArea = kAreaNone;
        hooks_.Restore();
    }
    // The gate's local point (x, y, z) in the world: the gate turned by its y
    // angle about its place.
    static VxVector GatePoint(float x, float y, float z) {
        const AL_LobbyGateRow& row = AL_LobbyGates[kLobbyGateKinder];
        const float s = vxSin(row.angleY), c = vxCos(row.angleY);
        return {row.position.x + x * c + z * s, row.position.y + y, row.position.z - x * s + z * c};
    }

    sampletest::ObjectKernelHooks hooks_;
    void (*savedEffect_)(int32_t) = nullptr;
};

TEST_F(LobbyKinderGateTest, OnlyAPlayerOnTheTriggerAsksForTheKindergarten) {
    struct Case {
        const char* what;
        bool body;
        int32_t bodyClass;  // 0 a player, 3 a creature
        VxVector local;     // the body's place in the gate's frame
        int32_t area;       // asked for after ten frames
    };
    const Case cases[] = {
        {"a player in the trigger", true, 0, {0.0f, 15.0f, -14.0f}, kAreaKindergarten},
        {"a player against the left post", true, 0, {-16.0f, 12.0f, 3.5f}, kAreaLobby},
        {"a player against the right back post", true, 0, {16.0f, 12.0f, 11.5f}, kAreaLobby},
        {"a player on the lintel", true, 0, {0.0f, 28.5f, 0.0f}, kAreaLobby},
        {"a creature in the trigger", true, 3, {0.0f, 15.0f, -14.0f}, kAreaLobby},
        {"nobody", false, 0, {0.0f, 0.0f, 0.0f}, kAreaLobby},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FreeAllTasks();
        CollisionResetAll();
        AL_CurrentArea = AL_NextArea = kAreaLobby;
        Task* gate = ALO_CreateLobbyGateKinder(&AL_LobbyGates[kLobbyGateKinder].position);
        ASSERT_NE(gate, nullptr);
        EXPECT_EQ(gate->objectWork->ang.y, 8192);
        Task* body = nullptr;
        if (c.body) {
            body = CreateTaskWithWorks(kTaskWorkObject, 1, EmptyFunction, "test body");
            ASSERT_NE(body, nullptr);
            ASSERT_NE(CollisionInit(body, &kGateKinTestBody, 1, c.bodyClass), 0);
            body->objectWork->pos = GatePoint(c.local.x, c.local.y, c.local.z);
        }
        int changedOn = 0;
        for (int exec = 1; exec <= 10; ++exec) {
            gate->exec(gate);
            if (body != nullptr) {
                body->objectWork->pos = GatePoint(c.local.x, c.local.y, c.local.z);  // held in place
                CollisionRegister(body);
            }
            CollisionPass();
            if (changedOn == 0 && AL_NextArea != kAreaLobby) changedOn = exec;
        }
        EXPECT_EQ(AL_NextArea, c.area);
        // The gate reads the hits of the pass after its first registration.
        if (c.area == kAreaKindergarten) EXPECT_EQ(changedOn, 2);
    }
}

}  // namespace
