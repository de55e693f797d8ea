// Perception fields sensed through the collision pass: a field is felt by a
// creature's touching sphere as a partner of its kind on each frame it lives,
// for exactly its lifetime, at its own centre and radius; a child field ends
// with its owner and clears the owner's member when freed.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "src/kernel/kernel_hooks.h"
#include "src/kernel/memory.h"
#include "src/kernel/task.h"
#include "src/land/c_colli.h"
#include "src/pomu/al_field.h"
#include "src/pomu/pomu_work.h"
#include "tests/support/pomu_behavior_scene.h"

namespace {

using pomutest::Creature;
using pomutest::MakeCreature;

// A sensing sphere of radius 1 in the creature class, like a creature's
// touching shape.
const CollisionShape kFieldSensorShape = {0x81, kShapeSphere, 0x07, 0, 0, {0.0f, 0.0f, 0.0f},
                                          1.0f, 0.0f,         0.0f, 0, 0, 0};

int CountFieldTestTasks() {
    int n = 0;
    Task* first = TaskLevelHeads[2];
    if (first == nullptr) return 0;
    Task* t = first;
    do {
        if (t->exec == AL_FieldExecutor) ++n;
        t = t->next;
    } while (t != nullptr && t != first);
    return n;
}

class FieldTest : public ::testing::Test {
protected:
    void SetUp() override {
        InstallAllocatorTable();
        savedHooks_ = GameHooks;
        GameHooks.freeCollision = &CollisionFree;
        FreeAllTasks();
        CollisionResetAll();
        sensor_ = CreateTaskWithWorks(kTaskWorkObject, 3, EmptyFunction, "sensor");
        ASSERT_NE(sensor_, nullptr);
        ASSERT_NE(CollisionInit(sensor_, &kFieldSensorShape, 1, 9), 0);
    }
    void TearDown() override {
        FreeAllTasks();
        CollisionResetAll();
        GameHooks = savedHooks_;
    }
    // One frame: the fields' execs, the sensor's registration, the pass; the
    // field task the sensor felt with the kind (null none).
    Task* Frame(int32_t kind) {
        ExecTaskLevel(2);
        CollisionRegister(sensor_);
        CollisionPass();
        CollisionResetHitIterator();
        CollisionHit* hit = CollisionNextHitByPartnerKind(sensor_, kind);
        return hit != nullptr ? hit->partner : nullptr;
    }
    Task* sensor_ = nullptr;
    KernelHooks savedHooks_{};
};

TEST_F(FieldTest, LifetimeCountsRegisteredFramesAndNoLifetimeNeverEnds) {
    struct Case {
        int32_t lifetime;
        int felt;  // frames the field is sensed on; -1 every frame
    } cases[] = {{2, 2}, {1, 1}, {10, 10}, {0, -1}, {-5, -1}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.lifetime);
        const VxVector at{0.0f, 0.0f, 0.0f};
        Task* field = AL_CreateField(kFieldTouch, &at, 5.0f, k.lifetime);
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(field->name, std::string("AL_FieldExecutor"));
        const int frames = k.felt < 0 ? 300 : k.felt + 3;
        int felt = 0, lastFelt = 0;
        for (int frame = 1; frame <= frames; ++frame) {
            if (Frame(kFieldTouch) == field) {
                ++felt;
                lastFelt = frame;
            }
        }
        if (k.felt < 0) {
            EXPECT_EQ(felt, frames);
            EXPECT_EQ(CountFieldTestTasks(), 1);
            FreeTask(field);
        } else {
            EXPECT_EQ(felt, k.felt);
            EXPECT_EQ(lastFelt, k.felt);
            EXPECT_EQ(CountFieldTestTasks(), 0);  // freed on the frame after its last
        }
        EXPECT_EQ(CountFieldTestTasks(), 0);
    }
}

TEST_F(FieldTest, SphereOfTheGivenRadiusCentredOnThePosition) {
    struct Case {
        float radius, sensorX;
        bool felt;  // the sensor's radius is 1
    } cases[] = {{3.5f, 4.4f, true},  {3.5f, 4.6f, false},  {20.0f, 20.9f, true}, {20.0f, 21.1f, false},
                 {1.5f, -2.4f, true}, {1.5f, -2.6f, false}, {10.0f, 10.5f, true}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.sensorX);
        const VxVector at{30.0f, -2.0f, 7.0f};
        sensor_->objectWork->pos = {30.0f + k.sensorX, -2.0f, 7.0f};
        Task* field = AL_CreateField(kFieldWatered, &at, k.radius, 0);
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(field->objectWork->scale.x, k.radius);
        EXPECT_EQ(field->objectWork->ang.x, 0);
        EXPECT_EQ(Frame(kFieldWatered) == field, k.felt);
        EXPECT_EQ(Frame(kFieldTouch), nullptr);  // only its own kind
        FreeTask(field);
    }
}

TEST_F(FieldTest, ChildFieldsNameTheNewestAndFreeingTheFirstClearsTheMember) {
    auto c = MakeCreature();
    c->work.object.pos = {0.0f, 0.0f, 0.0f};
    const VxVector at{0.0f, 0.0f, 0.0f};
    Task* first = AL_CreateChildField(0, &at, &c->task, 151, 5.0f);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->parent, &c->task);
    EXPECT_EQ(c->work.fieldTask, first);
    Task* second = AL_CreateChildField(60, &at, &c->task, 165, 20.0f);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(c->work.fieldTask, second);
    FreeTask(first);
    EXPECT_EQ(c->work.fieldTask, nullptr);
    EXPECT_EQ(c->task.child, second);  // the second still runs
    // It runs with its owner and is felt there.
    ExecChildTasks(&c->task);
    CollisionRegister(sensor_);
    CollisionPass();
    CollisionResetHitIterator();
    CollisionHit* hit = CollisionNextHitByPartnerKind(sensor_, 165);
    ASSERT_NE(hit, nullptr);
    EXPECT_EQ(hit->partner, second);
    EXPECT_EQ(second->objectWork->spare, 59);
    // The owner's end takes its fields with it.
    FreeTaskWhenChildless(&c->task);
    EXPECT_EQ(c->task.child, nullptr);
    EXPECT_EQ(c->work.fieldTask, nullptr);
    EXPECT_EQ(AL_CreateChildField(10, &at, nullptr, 175, 1.5f), nullptr);
}

TEST_F(FieldTest, ShortMemoryCreatesNothing) {
    const VxVector at{0.0f, 0.0f, 0.0f};
    auto c = MakeCreature();
    int made = 0;
    for (int allowed = 0; allowed <= 4; ++allowed) {
        SCOPED_TRACE(allowed);
        SetAllocationFailureAfter(allowed);
        Task* plain = AL_CreateField(kFieldTouch, &at, 1.5f, 2);
        SetAllocationFailureAfter(-1);
        if (plain == nullptr) {
            EXPECT_EQ(CountFieldTestTasks(), 0);
        } else {
            ++made;
            ASSERT_NE(plain->objectWork, nullptr);
            ASSERT_NE(plain->objectWork->collision, nullptr);
            FreeTask(plain);
        }
        SetAllocationFailureAfter(allowed);
        Task* child = AL_CreateChildField(2, &at, &c->task, kFieldTouch, 1.5f);
        SetAllocationFailureAfter(-1);
        if (child == nullptr) {
            EXPECT_EQ(c->task.child, nullptr);
            EXPECT_EQ(c->work.fieldTask, nullptr);
        } else {
            EXPECT_EQ(c->work.fieldTask, child);
            FreeTask(child);
            EXPECT_EQ(c->work.fieldTask, nullptr);
        }
    }
    EXPECT_GT(made, 0);
}

}  // namespace
