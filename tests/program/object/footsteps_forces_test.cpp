// Footstep sounds by character and foot travel, and the force-field list.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "src/kernel/memory.h"
#include "src/object/o_asioto.h"
#include "src/player/player.h"
#include "src/player/player_carry.h"
#include "src/sound/sound.h"
#include "src/kernel/task.h"

namespace {

class FootstepTest : public ::testing::Test {
protected:
    void SetUp() override {
        InstallAllocatorTable();
        FreeAllTasks();
        SweepDeferredFree(1);
        InitSound();
        SoundPauseFlag = 0;
        std::memset(&work_, 0, sizeof work_);
        object_ = {};
        object_.flags = 0x1;  // on the ground
        work_.characterId = 0;
        work_.frameWord = kPlayerFootstepFlag;
        work_.surfaceUp = {0, 1, 0};
        work_.physics.bodyRadius = 3.0f;
        // Both feet flat.
        work_.draw.nodes[BodyPointDirection(2)] = {0, 1, 0};
        work_.draw.nodes[BodyPointDirection(3)] = {0, 1, 0};
        PlayerWorks[0] = &work_;
        PlayerObjectWorks[0] = &object_;
    }
    void TearDown() override {
        PlayerWorks[0] = nullptr;
        PlayerObjectWorks[0] = nullptr;
        FreeAllTasks();
        SweepDeferredFree(1);
        ExitSound();
    }
    // Runs the task once and answers the step sounds it played.
    int Step(Task* t) {
        ResetSoundCallRecord();
        ObjectAsiotoExec(t);
        return SoundCallCount("PlaySoundEffect");
    }
    PlayerWork work_;
    ObjectWork object_;
};

TEST_F(FootstepTest, OnlyCharacters0And4SoundTheirSteps) {
    struct Case {
        int8_t character;
        float alignment;  // of the feet's directions with the reference direction
        int want;
    } const cases[] = {
        {0, 1.0f, 2}, {0, 0.96f, 0}, {4, 0.7f, 2}, {4, 0.6f, 0}, {1, 1.0f, 0},
        {2, 1.0f, 0}, {3, 1.0f, 0},  {5, 1.0f, 0}, {6, 1.0f, 0}, {7, 1.0f, 0},
    };
    for (const Case& c : cases) {
        work_.characterId = c.character;
        const float s = std::sqrt(1.0f - c.alignment * c.alignment);
        work_.draw.nodes[BodyPointDirection(2)] = {s, c.alignment, 0};
        work_.draw.nodes[BodyPointDirection(3)] = {0, c.alignment, s};
        work_.draw.nodes[2] = {0, 0, 0};
        work_.draw.nodes[3] = {0, 0, 0};
        Task* t = CreateObjectAsioto(nullptr, 0, 0x10, 0x11);
        ASSERT_NE(t, nullptr);
        work_.draw.nodes[2] = {5, 0, 0};  // both feet 5 from where they started
        work_.draw.nodes[3] = {0, 0, 5};
        EXPECT_EQ(Step(t), c.want) << int(c.character) << " " << c.alignment;
        FreeTask(t);
    }
}

TEST_F(FootstepTest, AFootMustTravelMoreThanAStepLength) {
    Task* t = CreateObjectAsioto(nullptr, 0, 0x10, 0x11);
    ASSERT_NE(t, nullptr);
    EXPECT_STREQ(t->name, "ObjectAsiotoExec");
    EXPECT_EQ(Step(t), 0) << "standing still";
    work_.draw.nodes[2] = {3.0f, 0, 0};  // exactly one step length: not farther
    EXPECT_EQ(Step(t), 0);
    work_.draw.nodes[2] = {3.01f, 0, 0};
    EXPECT_EQ(Step(t), 1);
    EXPECT_EQ(Step(t), 0) << "sounded here already";
    work_.draw.nodes[3] = {0, 0, -4};
    EXPECT_EQ(Step(t), 1);
    // Off the ground, or without the player's flag: nothing.
    work_.draw.nodes[2] = {10, 0, 0};
    object_.flags = 0;
    EXPECT_EQ(Step(t), 0);
    object_.flags = 0x2;
    work_.frameWord = 0;
    EXPECT_EQ(Step(t), 0);
    work_.frameWord = kPlayerFootstepFlag;
    EXPECT_EQ(Step(t), 1);
}

TEST_F(FootstepTest, NoTaskForAPlayerWithoutObjectWork) {
    EXPECT_EQ(CreateObjectAsioto(nullptr, 1, 1, 2), nullptr);
    EXPECT_EQ(CreateObjectAsioto(nullptr, 9, 1, 2), nullptr);
    Task* parent = CreateTask(2, &EmptyFunction, "parent");
    ASSERT_NE(parent, nullptr);
    Task* child = CreateObjectAsioto(parent, 0, 1, 2);
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->parent, parent);
}

// A field that pushes by its task's ObjectWork scale and sets its flags.
void PushField(Task* field, const VxVector*, ForceFieldResult* r) {
    r->vector.x += field->objectWork->scale.x;
    r->vector.y += field->objectWork->scale.y;
    r->flags |= static_cast<uint32_t>(field->objectWork->action);
}

class ForceFieldTest : public ::testing::Test {
protected:
    void SetUp() override {
        InstallAllocatorTable();
        ForceFieldHead = nullptr;
    }
    void TearDown() override {
        ForceFieldHead = nullptr;
        FreeAllTasks();
        SweepDeferredFree(1);
    }
    Task* Field(float x, float y, uint8_t flags) {
        Task* t = CreateTaskWithWorks(kTaskWorkObject, 2, &EmptyFunction, "field");
        t->objectWork->scale = {x, y, 0};
        t->objectWork->action = flags;
        return t;
    }
};

TEST_F(ForceFieldTest, NoFieldsGiveZerosAndFlag0) {
    ForceFieldResult r;
    std::memset(&r, 0xAB, sizeof r);
    const VxVector p{1, 2, 3};
    SumForceFields(&r, &p);
    EXPECT_EQ(r.flags, 0u);
    EXPECT_EQ(r.vector.x, 0.0f);
    EXPECT_EQ(r.vector.y, 0.0f);
    EXPECT_EQ(r.vector.z, 0.0f);
    EXPECT_EQ(r.extra.x, 0.0f);
    EXPECT_EQ(r.extra.z, 0.0f);
}

TEST_F(ForceFieldTest, FieldsAddUpAndFlag1Normalises) {
    Task* a = Field(3, 0, 0);
    Task* b = Field(0, 4, 2);
    RegisterForceField(a, &PushField);
    RegisterForceField(b, &PushField);
    ForceFieldResult r;
    const VxVector p{};
    SumForceFields(&r, &p);
    EXPECT_EQ(r.flags, 2u);
    EXPECT_EQ(r.vector.x, 3.0f);
    EXPECT_EQ(r.vector.y, 4.0f);
    Task* c = Field(0, 0, 1);
    RegisterForceField(c, &PushField);
    SumForceFields(&r, &p);
    EXPECT_EQ(r.flags, 3u);
    EXPECT_NEAR(r.vector.x, 0.6f, 1e-6f);
    EXPECT_NEAR(r.vector.y, 0.8f, 1e-6f);
    // Out of the middle of the list, then a task that is not in it.
    UnregisterForceField(b);
    SumForceFields(&r, &p);
    EXPECT_NEAR(r.vector.x, 1.0f, 1e-6f);
    EXPECT_EQ(r.vector.y, 0.0f);
    Task* stranger = Field(9, 9, 0);
    stranger->spare[0] = 0x1234;
    UnregisterForceField(stranger);
    EXPECT_EQ(stranger->spare[0], 0u);
    EXPECT_EQ(stranger->spare[1], 0u);
    SumForceFields(&r, &p);
    EXPECT_NEAR(r.vector.x, 1.0f, 1e-6f);
    UnregisterForceField(c);
    UnregisterForceField(a);
    EXPECT_EQ(ForceFieldHead, nullptr);
}

}  // namespace
