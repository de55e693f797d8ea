// The golem arenas' moving platform ("UGOKIDAI"): its settings from the set
// entry, its solid, its cosine bob with the riders carried along, and its
// drawing, where the ground shade stays at the placed height while the
// platform dips.
#include <gtest/gtest.h>

#include <cmath>

#include "src/boss/golem/o_ugokidai.h"
#include "src/land/land.h"
#include "src/land/land_ground.h"
#include "src/kernel/main_gc.h"
#include "src/kernel/memory.h"
#include "src/player/player.h"
#include "src/object/set.h"
#include "src/stagecommon/traffic.h"
#include "src/kernel/task.h"
#include "tests/support/low_object.h"

namespace {

constexpr double kGolemUgokidaiTwoPi = 6.283185307179586;

struct GolemUgokidaiQuadTemplate {
    VxVector vertices[4] = {{-40, 0, -40}, {40, 0, -40}, {-40, 0, 40}, {40, 0, 40}};
    uint16_t indices[4] = {0, 2, 1, 3};
    LandMeshSet set{};
    LandCollisionModel model{};
    VxObject node{};
    GolemUgokidaiQuadTemplate() {
        set.kindMaterial = 1u << 14;
        set.primitiveCount = 1;
        set.indices = indices;
        model.vertices = vertices;
        model.meshSets = &set;
        model.meshSetCount = 1;
        model.radius = 57.0f;
        node.model = &model;
        node.scl[0] = node.scl[1] = node.scl[2] = 1.0f;
    }
};

class UgokidaiTest : public ::testing::Test {
protected:
    void SetUp() override {
        InstallAllocatorTable();
        FreeAllTasks();
        SweepDeferredFree(1);
        LandInitBuffers();
        ObjectFreezeFlag = 0;
        savedPlayer_ = PlayerObjectWorks[0];
        player_ = ObjectWork{};
        player_.pos = {0.0f, 100.0f, 0.0f};
        PlayerObjectWorks[0] = &player_;
        savedFrame_ = GlobalFrameCounter;
        look_ = UgokidaiLook{};
        for (const VxObject*& t : look_.templates) t = &quad_.node;
        UgokidaiLookOverride = &look_;
    }
    void TearDown() override {
        FreeAllTasks();
        SweepDeferredFree(1);
        LandFreeBuffers();
        UgokidaiLookOverride = nullptr;
        PlayerObjectWorks[0] = savedPlayer_;
        GlobalFrameCounter = savedFrame_;
    }
    // A placement's task as the placement manager makes it from a set entry.
    Task* Place(int16_t angX, int16_t angY, int16_t angZ, VxVector pos, VxVector scale) {
        Task* t = CreateTaskWithWorks(kTaskWorkObject, 2, &ObjectUgokidai, "UGOKIDAI");
        t->objectWork->ang = {angX, angY, angZ};
        t->objectWork->pos = pos;
        t->objectWork->scale = scale;
        slot_.flags = kSetSlotLoaded | kSetSlotActive;
        slot_.task = t;
        slot_.unloadRangeSquared = 168100.0f;
        t->setEntry = &slot_;
        return t;
    }
    static const DynamicCollisionEntry* EntryOf(const Task* t) {
        for (int i = 0; i < LandDynamicCount; ++i)
            if (LandDynamicList[i].owner == t) return &LandDynamicList[i];
        return nullptr;
    }
    ObjectWork player_{};
    ObjectWork* savedPlayer_ = nullptr;
    uint32_t savedFrame_ = 0;
    // The template's records refer to each other through 32-bit references.
    lowtest::LowObject<GolemUgokidaiQuadTemplate> quadRecord_;
    GolemUgokidaiQuadTemplate& quad_ = *quadRecord_;
    UgokidaiLook look_{};
    SetObjectSlot slot_{};
};

TEST_F(UgokidaiTest, SettingsComeFromTheSetEntry) {
    GlobalFrameCounter = 0;
    // Z low byte 0x0B: kind 11 mod 6 = 5 (the third shape); X 300 units a frame;
    // Y 0x5A40: phase 0x40 x 256 = 0x4000, yaw 0x5A00; depth 12; width (2 + 1) x 1.1.
    Task* t = Place(300, 0x5A40, 0x010B, {50.0f, 100.0f, -20.0f}, {2.0f, 7.0f, 12.0f});
    t->exec(t);
    ASSERT_EQ(t->exec, &UgokidaiExec);
    const UgokidaiWork* w = UgokidaiOf(t);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->kind, 5);
    EXPECT_EQ(w->bobSpeed, 300);
    EXPECT_EQ(w->phase, 0x4000);
    EXPECT_EQ(w->yaw, 0x5A00);
    EXPECT_FLOAT_EQ(w->depth, 12.0f);
    EXPECT_FLOAT_EQ(UgokidaiRadius(w->kind), 87.0f);
    // The solid: listed, turned by the yaw, 10 below, X and Z scaled by 3.3.
    const DynamicCollisionEntry* e = EntryOf(t);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->object->ang[1], 0x5A00);
    EXPECT_FLOAT_EQ(e->object->scl[0], 3.3f);
    EXPECT_FLOAT_EQ(e->object->scl[1], 1.0f);
    EXPECT_FLOAT_EQ(e->object->scl[2], 3.3f);
    // At frame 0 the phase alone: cos(a quarter turn) - 1 = -1, times the depth.
    EXPECT_NEAR(t->objectWork->pos.y, 100.0f - 12.0f, 1e-3);
    EXPECT_NEAR(e->object->pos[1], 100.0f - 12.0f - 10.0f, 1e-3);
}

TEST_F(UgokidaiTest, KindsShareThreeShapes) {
    struct Case {
        int16_t angZ;
        int kind;
        float radius;
    } cases[] = {{0, 0, 71.0f}, {1, 1, 71.0f}, {2, 2, 87.0f}, {3, 3, 71.0f}, {0x7F04, 4, 71.0f}, {0x00FF, 3, 71.0f}};
    for (const Case& c : cases) {
        Task* t = Place(0, 0, c.angZ, {0.0f, 100.0f, 0.0f}, {0.0f, 0.0f, 0.0f});
        t->exec(t);
        const UgokidaiWork* w = UgokidaiOf(t);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->kind, c.kind) << c.angZ;
        EXPECT_FLOAT_EQ(UgokidaiRadius(w->kind), c.radius) << c.angZ;
        FreeTask(t);
        EXPECT_EQ(EntryOf(t), nullptr);  // the solid left the list with the task
    }
}

TEST_F(UgokidaiTest, ThePlatformBobsOnACosineAndCarriesItsRiders) {
    GlobalFrameCounter = 0;
    Task* t = Place(0x400, 0, 0, {0.0f, 100.0f, 0.0f}, {0.0f, 0.0f, 20.0f});
    t->auxWork = AllocAuxWork();
    t->exec(t);
    float last = t->objectWork->pos.y;
    EXPECT_NEAR(last, 100.0f, 1e-4);
    for (uint32_t f = 1; f <= 64; ++f) {
        GlobalFrameCounter = f;
        t->exec(t);
        const double expected = 100.0 + (std::cos(f * 0x400 * kGolemUgokidaiTwoPi / 65536.0) - 1.0) * 20.0;
        EXPECT_NEAR(t->objectWork->pos.y, expected, 2e-3) << f;
        EXPECT_NEAR(LandCarryOf(t, 0)->positionChange.y, t->objectWork->pos.y - last, 1e-4) << f;
        last = t->objectWork->pos.y;
    }
    // Half way round it is twice the depth down.
    GlobalFrameCounter = 32;
    t->exec(t);
    EXPECT_NEAR(t->objectWork->pos.y, 60.0f, 1e-3);
}

TEST_F(UgokidaiTest, BobSpeedZeroStandsStillAtThePhase) {
    // Phase 0x80 x 256 = half a turn: cos = -1, so the platform stands 2 x depth down.
    Task* t = Place(0, 0x0080, 0, {0.0f, 100.0f, 0.0f}, {0.0f, 0.0f, 5.0f});
    for (uint32_t f : {0u, 17u, 4000u}) {
        GlobalFrameCounter = f;
        t->exec(t);
        EXPECT_NEAR(t->objectWork->pos.y, 90.0f, 1e-4) << f;
    }
}

TEST_F(UgokidaiTest, OutOfEveryViewersRangeItLeaves) {
    player_.pos = {0.0f, 100.0f, 5000.0f};
    Task* t = Place(0, 0, 0, {0.0f, 100.0f, 0.0f}, {0.0f, 0.0f, 5.0f});
    t->exec(t);
    EXPECT_EQ(t->exec, &FreeTask);
    EXPECT_EQ(EntryOf(t), nullptr);
}

}  // namespace
