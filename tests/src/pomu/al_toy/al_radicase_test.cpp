// The radio-cassette driven through real touch fields and the collision pass:
// a creature's touch (kind 175) switches it on with its field of kind 202 and
// a tune by the draw; a second touch (kind 177) goes on to the next tune,
// from the fourth back to the first, and restarts its time; it stops 3,601
// frames after a tune began; a touch on the frame it stops switches it on
// again with a new field; touches out of turn change nothing; the listening
// spot lies behind it; the destructor clears the global pointer.
#include "src/pomu/al_toy/al_radicase.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/crt.h"
#include "src/kernel/memory.h"
#include "src/kernel/task.h"
#include "src/land/c_colli.h"
#include "src/pomu/al_field.h"
#include "src/pomu/al_world.h"
#include "src/pomu/pomu_mode.h"
#include "tests/support/object_kernel_hooks.h"

namespace {

// A seed whose first draw r lies in the tune's quarter: tune n for
// (n - 1) / 4 <= r < n / 4.
uint32_t RadioSeedFor(int tune) {
    for (uint32_t seed = 1;; ++seed) {
        crt::srand(seed);
        const float r = crt::Rand01();
        if (r >= float(tune - 1) * 0.25f && r < float(tune) * 0.25f) return seed;
    }
}

class RadicaseTest : public ::testing::Test {
protected:
    void SetUp() override {
        hooks_.Install();
        FreeAllTasks();
        CollisionResetAll();
        ALW_ClearAll();
        AL_CurrentArea = AL_NextArea = kAreaDarkGarden;
        radio_ = ALO_CreateRadicase(&kAt);
        ASSERT_NE(radio_, nullptr);
    }
    void TearDown() override {
        FreeAllTasks();
        SweepDeferredFree(1);
        ALW_ClearAll();
        CollisionResetAll();
        hooks_.Restore();
        AL_CurrentArea = AL_NextArea = kAreaNone;
    }
    void Remake() {
        FreeAllTasks();
        radio_ = ALO_CreateRadicase(&kAt);
        ASSERT_NE(radio_, nullptr);
    }
    // One frame: the fields (level 2), the radio (level 4), the collision pass.
    static void Frame() {
        ExecTaskLevel(2);
        ExecTaskLevel(4);
        CollisionPass();
    }
    static void Frames(int n) {
        for (int i = 0; i < n; ++i) Frame();
    }
    // A touch: a field of the kind on the radio, met in the next frame's pass
    // (Lay) and read by the radio in the frame after (Read), the touch's
    // frame; the field registers only once and is gone after.
    static Task* Lay(int32_t kind) {
        Task* field = AL_CreateField(kind, &kAt, 1.0f, 0);
        EXPECT_NE(field, nullptr);
        Frame();
        if (field != nullptr) field->exec = EmptyFunction;
        return field;
    }
    static void Read(Task* field) {
        Frame();
        if (field != nullptr) FreeTask(field);
    }
    static void Touch(int32_t kind) { Read(Lay(kind)); }
    uint8_t State() const { return radio_->objectWork->action; }
    static std::vector<Task*> Fields(int32_t kind) {
        std::vector<Task*> found;
        Task* first = TaskLevelHeads[2];
        if (first == nullptr) return found;
        Task* t = first;
        do {
            if (t->exec == AL_FieldExecutor && t->objectWork->collision->shapes[0].kind == kind) found.push_back(t);
            t = t->next;
        } while (t != nullptr && t != first);
        return found;
    }
    // Switched on and run to the frame the tune is chosen.
    void PlayTune(int tune) {
        crt::srand(RadioSeedFor(tune));
        Touch(kFieldTouch);
        Frame();
    }

    static constexpr VxVector kAt = {-30.0f, 1.5f, 9.0f};
    Task* radio_ = nullptr;
    sampletest::ObjectKernelHooks hooks_;
};

TEST_F(RadicaseTest, ATouchSwitchesItOnWithItsFieldAndTheDrawPicksTheTune) {
    EXPECT_EQ(ALO_RadicaseTask, radio_);
    EXPECT_EQ(radio_->objectWork->ang.y, 4096);
    ASSERT_NE(ALW_EntryOf(radio_), nullptr);
    EXPECT_EQ(ALW_EntryOf(radio_)->category, kAlwToy);
    EXPECT_EQ(ALW_EntryOf(radio_)->kind, 3);
    for (int tune = 1; tune <= 4; ++tune) {
        SCOPED_TRACE(tune);
        Remake();
        Frames(10);
        EXPECT_EQ(State(), kRadicaseOff);
        crt::srand(RadioSeedFor(tune));
        Touch(kFieldTouch);
        EXPECT_EQ(State(), kRadicaseSwitchOn);  // the tune comes on the next frame
        const std::vector<Task*> fields = Fields(kFieldRadio);
        ASSERT_EQ(fields.size(), 1u);
        const ObjectWork* f = fields[0]->objectWork;
        EXPECT_EQ(f->collision->shapes[0].a, 25.5f);
        EXPECT_EQ(f->spare, 3600);
        EXPECT_EQ(f->pos.x, kAt.x);
        EXPECT_EQ(f->pos.y, kAt.y);
        EXPECT_EQ(f->pos.z, kAt.z);
        Frame();
        EXPECT_EQ(State(), kRadicaseTune1 + tune - 1);
    }
    FreeTask(radio_);
    radio_ = nullptr;
    EXPECT_EQ(ALO_RadicaseTask, nullptr);
    EXPECT_EQ(ALW_Count(kAlwToy), 0);
}

TEST_F(RadicaseTest, ASecondTouchPlaysTheNextTuneFromItsStartWithoutAField) {
    struct Case {
        int from, to;
    } cases[] = {{1, 2}, {2, 3}, {3, 4}, {4, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from);
        Remake();
        PlayTune(c.from);
        Frames(1000);
        Touch(177);  // the change's frame: the new tune's first
        EXPECT_EQ(State(), kRadicaseTune1 + c.to - 1);
        EXPECT_EQ(Fields(kFieldRadio).size(), 1u);
        // It stops 3,601 frames after the change.
        for (int n = 1; n < kRadicasePlayFrames; ++n) {
            Frame();
            ASSERT_EQ(State(), kRadicaseTune1 + c.to - 1) << n;
        }
        Frame();
        EXPECT_EQ(State(), kRadicaseStop);
        Frame();
        EXPECT_EQ(State(), kRadicaseOff);
    }
}

TEST_F(RadicaseTest, ATouchOnItsStopFrameSwitchesItOnAgainWithANewField) {
    for (bool touched : {false, true}) {
        SCOPED_TRACE(touched);
        Remake();
        PlayTune(2);  // frame 0 of the tune
        for (int n = 1; n < kRadicasePlayFrames; ++n) Frame();
        EXPECT_EQ(State(), kRadicaseTune2);
        // A field laid now is met in the stop frame's pass and read on the
        // frame after, when the stop has given the music back.
        Task* field = touched ? Lay(kFieldTouch) : nullptr;
        if (!touched) Frame();
        EXPECT_EQ(State(), kRadicaseStop);
        // The bounce phase ran on while it played: 3,072 a frame from the
        // frame the tune was chosen to the stop.
        EXPECT_EQ(radio_->objectWork->ang.x, (3072 * (kRadicasePlayFrames + 1)) & 0xFFFF);
        if (touched) Read(field);
        else Frame();
        if (!touched) {
            EXPECT_EQ(State(), kRadicaseOff);
            EXPECT_TRUE(Fields(kFieldRadio).empty());  // the first lived its 3,600 frames
            continue;
        }
        EXPECT_EQ(State(), kRadicaseSwitchOn);
        const std::vector<Task*> fields = Fields(kFieldRadio);
        ASSERT_EQ(fields.size(), 1u);
        EXPECT_EQ(fields[0]->objectWork->spare, 3600);  // made on this frame
    }
}

TEST_F(RadicaseTest, TouchesOutOfTurnChangeNothing) {
    // A change while off: still off, no field.
    Touch(177);
    Frames(5);
    EXPECT_EQ(State(), kRadicaseOff);
    EXPECT_TRUE(Fields(kFieldRadio).empty());
    // A switch-on while it plays: the same tune, no second field, and it still
    // stops 3,601 frames after the tune began.
    PlayTune(3);
    Frames(200);
    Touch(kFieldTouch);
    EXPECT_EQ(State(), kRadicaseTune3);
    EXPECT_EQ(Fields(kFieldRadio).size(), 1u);
    Frames(kRadicasePlayFrames - 202 - 1);
    EXPECT_EQ(State(), kRadicaseTune3);
    Frame();
    EXPECT_EQ(State(), kRadicaseStop);
}

TEST_F(RadicaseTest, TheListeningSpotLiesBehindItTenToThirteenAway) {
    // Without a radio: 0 and the point left alone.
    FreeTask(radio_);
    radio_ = nullptr;
    VxVector p = {1.0f, 2.0f, 3.0f};
    EXPECT_EQ(ALO_RadicaseListenPoint(&p), 0);
    EXPECT_EQ(p.x, 1.0f);
    EXPECT_EQ(p.y, 2.0f);
    EXPECT_EQ(p.z, 3.0f);
    // Facing +z (y angle 0): behind is -z; facing +x (0x4000): behind is -x.
    struct Case {
        int32_t yAngle;
        float behindDegrees;  // the direction behind, from +z toward +x
    } cases[] = {{0, 180.0f}, {0x4000, 270.0f}, {4096, 202.5f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.yAngle);
        Remake();
        radio_->objectWork->ang.y = c.yAngle;
        for (uint32_t seed = 1; seed <= 200; ++seed) {
            crt::srand(seed);
            const float r1 = crt::Rand01(), r2 = crt::Rand01();
            crt::srand(seed);
            VxVector out{};
            ASSERT_EQ(ALO_RadicaseListenPoint(&out), 1);
            const float dx = out.x - kAt.x, dz = out.z - kAt.z;
            EXPECT_EQ(out.y, kAt.y);
            EXPECT_NEAR(std::hypot(dx, dz), 10.0f + 3.0f * r1, 1e-3f);
            const double degrees = std::atan2(dx, dz) * 180.0 / 3.14159265358979;
            double off = std::fmod(degrees - c.behindDegrees + 720.0, 360.0);
            if (off > 180.0) off -= 360.0;
            EXPECT_NEAR(off, 80.0 * r2 - 40.0, 0.02);
            ASSERT_LE(std::fabs(off), 40.0 + 0.02);
        }
    }
}

}  // namespace
