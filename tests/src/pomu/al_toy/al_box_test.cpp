// The jack-in-the-box: only a creature's own touch field winds it up; with a
// fixed seed the openings with and without a figure and the winding times are
// those the generator gives; the figure's startle field comes once per
// opening with a figure; the box closes back to its start values; its
// destructor clears the global pointer.
#include "src/pomu/al_toy/al_box.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/crt.h"
#include "src/kernel/task.h"
#include "src/land/c_colli.h"
#include "src/pomu/al_field.h"
#include "src/pomu/al_world.h"
#include "src/pomu/pomu_mode.h"
#include "tests/support/object_kernel_hooks.h"

namespace {

class BoxToyTest : public ::testing::Test {
protected:
    void SetUp() override {
        hooks_.Install();
        FreeAllTasks();
        CollisionResetAll();
        ALW_ClearAll();
        AL_CurrentArea = AL_NextArea = kAreaNeutralGarden;
        fieldShape_ = {};
        fieldShape_.kind = kFieldTouch;
        fieldRecord_ = {};
        fieldRecord_.shapes = &fieldShape_;
        fieldRecord_.shapeCount = 1;
        fieldObject_ = {};
        fieldObject_.collision = &fieldRecord_;
        field_ = {};
        field_.objectWork = &fieldObject_;
    }
    void TearDown() override {
        FreeAllTasks();
        SweepDeferredFree(1);
        ALW_ClearAll();
        CollisionResetAll();
        hooks_.Restore();
        AL_CurrentArea = AL_NextArea = kAreaNone;
    }
    // One frame with the touch field on the box; a creature's own field when
    // `child`.
    void StepTouched(Task* box, bool child) {
        field_.parent = child ? &owner_ : nullptr;
        CollisionRecord* r = box->objectWork->collision;
        for (CollisionHit& h : r->hits) h.ownShape = h.partnerShape = 0xFF;
        r->hits[0] = {0, 0, 0, &field_};
        box->exec(box);
        for (CollisionHit& h : r->hits) h.ownShape = h.partnerShape = 0xFF;
    }
    static int FieldsOfKind(int32_t kind) {
        int n = 0;
        Task* head = TaskLevelHeads[2];
        if (head == nullptr) return 0;
        Task* t = head;
        do {
            if (t->exec == AL_FieldExecutor && t->objectWork != nullptr && t->objectWork->collision != nullptr &&
                t->objectWork->collision->shapes[0].kind == kind)
                ++n;
            t = t->next;
        } while (t != nullptr && t != head);
        return n;
    }

    CollisionShape fieldShape_{};
    CollisionRecord fieldRecord_{};
    ObjectWork fieldObject_{};
    Task field_{};
    Task owner_{};
    sampletest::ObjectKernelHooks hooks_;
};

TEST_F(BoxToyTest, CreationAndOnlyACreaturesOwnFieldWindsItUp) {
    const VxVector at = {9.0f, 0.0f, -116.0f};
    Task* box = ALO_CreateBox(&at);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(ALO_BoxTask, box);
    EXPECT_EQ(box->objectWork->ang.y, 0x4000);
    EXPECT_FLOAT_EQ(box->objectWork->pos.z, -116.0f);
    ALW_Entry* e = ALW_EntryOf(box);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->category, kAlwToy);
    EXPECT_EQ(e->kind, kBoxRegistryKind);
    const CollisionShape& s = box->objectWork->collision->shapes[0];
    EXPECT_FLOAT_EQ(s.a, 1.6f);
    EXPECT_FLOAT_EQ(s.centre.y, 1.6f);
    EXPECT_EQ(box->objectWork->collision->collisionClass, 4);
    box->exec(box);
    EXPECT_EQ(box->objectWork->action, kBoxClosed);
    StepTouched(box, false);
    EXPECT_EQ(box->objectWork->action, kBoxClosed) << "a field that is not a creature's own";
    StepTouched(box, true);
    EXPECT_EQ(box->objectWork->action, kBoxWinding);
    FreeTask(box);
    EXPECT_EQ(ALO_BoxTask, nullptr);
    EXPECT_EQ(ALW_Count(kAlwToy), 0);
}

TEST_F(BoxToyTest, WithAFixedSeedTheEmptyOpeningsAndWindingTimesAreTheGeneratorsDraws) {
    constexpr int kOpenings = 24;
    constexpr uint32_t kSeed = 1234;
    // Each opening draws twice: the figure's chance (below 0.5: a figure),
    // then the winding time 30 + trunc(r x 121).
    crt::srand(kSeed);
    std::vector<bool> figure;
    std::vector<int> winding;
    for (int i = 0; i < kOpenings; ++i) {
        figure.push_back(float(crt::rand()) / 32768.0f < 0.5f);
        winding.push_back(30 + int(float(crt::rand()) / 32768.0f * 121.0f));
    }
    const VxVector at = {0.0f, 0.0f, 0.0f};
    Task* box = ALO_CreateBox(&at);
    ASSERT_NE(box, nullptr);
    ObjectWork* o = box->objectWork;
    crt::srand(kSeed);
    int empty = 0;
    for (int i = 0; i < kOpenings; ++i) {
        SCOPED_TRACE(i);
        const int fieldsBefore = FieldsOfKind(kFieldStartle);
        StepTouched(box, true);
        ASSERT_EQ(o->action, kBoxWinding);
        EXPECT_EQ(o->scale.y > 0.0f, figure[i]);
        int frames = 0;
        while (o->action == kBoxWinding && frames < 1000) {
            box->exec(box);
            ++frames;
        }
        EXPECT_EQ(frames, winding[i]);
        float top = 0.0f;
        for (int f = 0; f < 1000 && o->action != kBoxClosed; ++f) {
            box->exec(box);
            if (o->scale.y > top) top = o->scale.y;
        }
        ASSERT_EQ(o->action, kBoxClosed);
        // A figure springs out toward its rest height of 5 and startles once;
        // an empty box makes no field.
        EXPECT_EQ(FieldsOfKind(kFieldStartle) - fieldsBefore, figure[i] ? 1 : 0);
        if (figure[i]) {
            EXPECT_GT(top, 4.0f);
        } else {
            EXPECT_EQ(top, 0.0f);
        }
        // Closed again with every animation value back at 0.
        EXPECT_EQ(o->scale.x, 0.0f);
        EXPECT_EQ(o->scale.y, 0.0f);
        EXPECT_EQ(o->scale.z, 0.0f);
        EXPECT_EQ(o->ang.x, 0);
        EXPECT_EQ(o->ang.z, 0);
        if (!figure[i]) ++empty;
    }
    // About half of the openings are empty (the generator's draws decide).
    EXPECT_GT(empty, 0);
    EXPECT_LT(empty, kOpenings);
}

TEST_F(BoxToyTest, TheLidOpensToTwentyFourAndTheFieldComesPastFrameOne) {
    const VxVector at = {0.0f, 0.0f, 0.0f};
    Task* box = ALO_CreateBox(&at);
    ASSERT_NE(box, nullptr);
    ObjectWork* o = box->objectWork;
    // A seed whose first draw gives a figure.
    uint32_t seed = 1;
    for (;; ++seed) {
        crt::srand(seed);
        if (float(crt::rand()) / 32768.0f < 0.5f) break;
    }
    crt::srand(seed);
    StepTouched(box, true);
    while (o->action == kBoxWinding) box->exec(box);
    ASSERT_EQ(o->action, kBoxOpening);
    // Frames 0.3, 0.6, 0.9: no field; 1.2: the field (radius 5, at the box).
    int frame = 0;
    while (o->scale.x <= 1.0f) {
        EXPECT_EQ(FieldsOfKind(kFieldStartle), 0) << frame;
        box->exec(box);
        ++frame;
    }
    EXPECT_EQ(frame, 4);
    EXPECT_EQ(FieldsOfKind(kFieldStartle), 1);
    float last = o->scale.x;
    while (o->action == kBoxOpening) {
        box->exec(box);
        if (o->action == kBoxOpening) EXPECT_NEAR(o->scale.x - last, 0.3f, 1e-4f);
        last = o->scale.x;
    }
    EXPECT_EQ(o->action, kBoxOpen);
    EXPECT_EQ(o->scale.x, 24.0f);
    EXPECT_EQ(FieldsOfKind(kFieldStartle), 1);
}

}  // namespace
