// The TV driven through real touch fields and the collision pass: a creature's
// touch (kind 175) switches it on and makes its field of kind 201 once; the
// warm-up shows 15, 14, 13, 12 every 6 frames; the programme drawn shows its
// pictures at its own pace; a second touch (kind 177) changes the programme
// only while one runs; the TV switches off 3,601 frames after the programme
// began or last changed, back to picture 15; the destructor clears the global
// pointer.
#include "src/pomu/al_toy/al_tv.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "platform/crt.h"
#include "port/vx_chunk.h"
#include "src/kernel/memory.h"
#include "src/kernel/task.h"
#include "src/land/c_colli.h"
#include "src/pomu/al_field.h"
#include "src/pomu/al_world.h"
#include "src/pomu/pomu_mode.h"
#include "tests/support/low_object.h"
#include "tests/support/object_kernel_hooks.h"

namespace {

// A texture-swappable screen of the test's own: a model, its four slots and a
// polygon list of one texture chunk (picture 15) and the end word.
struct TvTestScreen {
    VxChunkModel model{};
    int16_t slots[4] = {-1, -1, -1, -1};
    int16_t plist[3] = {8, 15, 255};
};

enum class TvProgramme { Sports, Cartoon, Drama, Noise };

// The programme the TV's draw r picks: below 0.3 sports, 0.6 the cartoon,
// 0.9 the drama, else noise.
TvProgramme TvProgrammeOf(float r) {
    if (r < 0.3f) return TvProgramme::Sports;
    if (r < 0.6f) return TvProgramme::Cartoon;
    if (r < 0.9f) return TvProgramme::Drama;
    return TvProgramme::Noise;
}

// A seed whose first draw picks the programme.
uint32_t TvSeedFor(TvProgramme p) {
    for (uint32_t seed = 1;; ++seed) {
        crt::srand(seed);
        if (TvProgrammeOf(crt::Rand01()) == p) return seed;
    }
}

// Frames after the switch-on touch at which the warm-up ends: the entry on
// frame 1 shows 15, then every 6 frames the next picture (14 on frame 7, 13
// on 13, 12 on 19); on frame 25 the index would pass 3 and the programme is
// drawn; its first picture shows on frame 26.
constexpr int kTvChoiceFrame = 25;
constexpr int kTvFirstPictureFrame = 26;

int TvWarmUpPicture(int frame) {
    if (frame < 7) return 15;
    if (frame < 13) return 14;
    if (frame < 19) return 13;
    return 12;
}

// The picture of a regular programme `n` frames after its entry frame.
int TvProgrammePicture(TvProgramme p, int n) {
    switch (p) {
        case TvProgramme::Sports: return 1 + (n / 10) % 5;
        case TvProgramme::Cartoon: return 6 + (n / 14) % 3;
        case TvProgramme::Noise: return 16 + (n / 3) % 2;
        case TvProgramme::Drama: return 9;  // the first 151 frames
    }
    return -1;
}

class TvTest : public ::testing::Test {
protected:
    void SetUp() override {
        hooks_.Install();
        FreeAllTasks();
        CollisionResetAll();
        ALW_ClearAll();
        AL_CurrentArea = AL_NextArea = kAreaNeutralGarden;
        screen_->model.plist = screen_->plist;
        GardenTvModelOverride[0] = nullptr;
        GardenTvModelOverride[1] = &screen_->model;
        tv_ = ALO_CreateTV(&kAt);
        ASSERT_NE(tv_, nullptr);
    }
    void TearDown() override {
        FreeAllTasks();
        SweepDeferredFree(1);
        ALW_ClearAll();
        CollisionResetAll();
        GardenTvModelOverride[1] = nullptr;
        hooks_.Restore();
        AL_CurrentArea = AL_NextArea = kAreaNone;
    }
    // One frame: the fields (level 2), the TV (level 4), the collision pass.
    static void Frame() {
        ExecTaskLevel(2);
        ExecTaskLevel(4);
        CollisionPass();
    }
    static void Frames(int n) {
        for (int i = 0; i < n; ++i) Frame();
    }
    // A touch: a field of the kind on the TV, met in one frame's pass and
    // read by the TV in the next frame, which this counts as the touch's
    // frame; the field registers only once and is gone after.
    void Touch(int32_t kind) {
        Task* field = AL_CreateField(kind, &kAt, 1.0f, 0);
        ASSERT_NE(field, nullptr);
        Frame();
        field->exec = EmptyFunction;
        Frame();
        FreeTask(field);
    }
    int Picture() const { return screen_->plist[1] & 0x1FFF; }
    uint8_t State() const { return tv_->objectWork->action; }
    // The live fields of a kind.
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
    // Switches the TV on with the seed drawn before the choice; returns with
    // the touch's frame as frame 0 behind it.
    void SwitchOn(uint32_t seed) {
        crt::srand(seed);
        Touch(kFieldTouch);
    }
    // Switched on and run to the programme's first picture.
    void RunToProgramme(TvProgramme p) {
        SwitchOn(TvSeedFor(p));
        Frames(kTvFirstPictureFrame);
    }

    static constexpr VxVector kAt = {30.0f, 1.5f, -83.0f};
    lowtest::LowObject<TvTestScreen> screen_;
    Task* tv_ = nullptr;
    sampletest::ObjectKernelHooks hooks_;
};

TEST_F(TvTest, ItStandsTurnedRoundRegisteredAsTheToyOfKindTwoShowingFifteen) {
    EXPECT_EQ(ALO_TVTask, tv_);
    EXPECT_EQ(tv_->objectWork->ang.y, 0x8000);
    EXPECT_EQ(Picture(), 15);
    EXPECT_EQ(State(), kTvOff);
    ASSERT_NE(ALW_EntryOf(tv_), nullptr);
    EXPECT_EQ(ALW_EntryOf(tv_)->category, kAlwToy);
    EXPECT_EQ(ALW_EntryOf(tv_)->kind, 2);
    // Left alone it stays off.
    Frames(50);
    EXPECT_EQ(Picture(), 15);
    EXPECT_TRUE(Fields(kFieldTelevision).empty());
    FreeTask(tv_);
    EXPECT_EQ(ALO_TVTask, nullptr);
    EXPECT_EQ(ALW_Count(kAlwToy), 0);
    tv_ = nullptr;
}

TEST_F(TvTest, ATouchSwitchesItOnWithItsFieldAndTheWarmUpLeadsToTheProgrammeDrawn) {
    for (TvProgramme p : {TvProgramme::Sports, TvProgramme::Cartoon, TvProgramme::Noise, TvProgramme::Drama}) {
        SCOPED_TRACE(int(p));
        FreeAllTasks();
        tv_ = ALO_CreateTV(&kAt);
        ASSERT_NE(tv_, nullptr);
        const uint32_t seed = TvSeedFor(p);
        SwitchOn(seed);
        EXPECT_EQ(State(), kTvSwitchOn);
        // The field: kind 201 at the TV, radius 25.5, living 3,600 frames.
        const std::vector<Task*> fields = Fields(kFieldTelevision);
        ASSERT_EQ(fields.size(), 1u);
        const ObjectWork* f = fields[0]->objectWork;
        EXPECT_EQ(f->collision->shapes[0].a, 25.5f);
        EXPECT_EQ(f->pos.x, kAt.x);
        EXPECT_EQ(f->pos.y, kAt.y);
        EXPECT_EQ(f->pos.z, kAt.z);
        EXPECT_EQ(f->spare, 3600);
        std::vector<int> seen, expected;
        for (int frame = 1; frame <= kTvFirstPictureFrame + 150; ++frame) {
            Frame();
            seen.push_back(Picture());
            expected.push_back(frame < kTvFirstPictureFrame ? TvWarmUpPicture(frame)
                                                            : TvProgrammePicture(p, frame - kTvFirstPictureFrame));
        }
        EXPECT_EQ(seen, expected);
        if (p == TvProgramme::Drama) {
            // After 151 frames of 9, every 151 frames the picture of the next
            // draw: 9 + trunc(r x 2.9), held until the next.
            std::vector<int> picks, drawn;
            for (int k = 0; k < 6; ++k) {
                const uint32_t generator = crt::RandState();
                drawn.push_back(9 + int(crt::Rand01() * 2.9f));
                crt::srand(generator);
                Frame();
                picks.push_back(Picture());
                for (int n = 1; n < 151; ++n) {
                    Frame();
                    ASSERT_EQ(Picture(), picks.back()) << k << " " << n;
                }
            }
            EXPECT_EQ(picks, drawn);
            EXPECT_NE(std::count(drawn.begin(), drawn.end(), 9), 6) << "the seed shows no pick";
        }
    }
}

TEST_F(TvTest, ASecondTouchChangesTheProgrammeInItsOrderWithoutRestartingTheTv) {
    struct Case {
        TvProgramme from;
        TvProgramme to;
    } cases[] = {{TvProgramme::Noise, TvProgramme::Cartoon},
                 {TvProgramme::Sports, TvProgramme::Cartoon},
                 {TvProgramme::Cartoon, TvProgramme::Drama},
                 {TvProgramme::Drama, TvProgramme::Sports}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.from));
        FreeAllTasks();
        tv_ = ALO_CreateTV(&kAt);
        ASSERT_NE(tv_, nullptr);
        RunToProgramme(c.from);
        Frames(37);
        Touch(177);
        // The new programme's entry shows its first picture on the next frame.
        std::vector<int> seen, expected;
        for (int n = 0; n < 60; ++n) {
            Frame();
            seen.push_back(Picture());
            expected.push_back(TvProgrammePicture(c.to, n));
        }
        EXPECT_EQ(seen, expected);
        EXPECT_EQ(Fields(kFieldTelevision).size(), 1u);
    }
}

TEST_F(TvTest, ItSwitchesOffThirtySixHundredAndOneFramesAfterTheProgrammeBeganOrChanged) {
    for (bool changed : {false, true}) {
        SCOPED_TRACE(changed);
        FreeAllTasks();
        tv_ = ALO_CreateTV(&kAt);
        ASSERT_NE(tv_, nullptr);
        SwitchOn(TvSeedFor(TvProgramme::Sports));
        Frames(kTvChoiceFrame);  // the programme is drawn on this frame
        if (changed) {
            Frames(500);
            Touch(177);  // the change's frame
        }
        // Off on frame 3,601 after: the switch-off's entry shows 12 on the next.
        for (int n = 1; n < kTvPlayFrames; ++n) {
            Frame();
            ASSERT_NE(State(), kTvSwitchOff) << n;
        }
        Frame();
        EXPECT_EQ(State(), kTvSwitchOff);
        EXPECT_NE(Picture(), 12);
        std::vector<int> seen;
        for (int n = 0; n < 25; ++n) {
            Frame();
            seen.push_back(Picture());
        }
        const std::vector<int> expected = {12, 12, 12, 12, 12, 12, 13, 13, 13, 13, 13, 13, 14,
                                           14, 14, 14, 14, 14, 15, 15, 15, 15, 15, 15, 15};
        EXPECT_EQ(seen, expected);
        EXPECT_EQ(State(), kTvOff);
        // Off again: the next touch switches it on with a field of its own (the
        // first has lived its 3,600 frames by now).
        EXPECT_TRUE(Fields(kFieldTelevision).empty());
        Touch(kFieldTouch);
        EXPECT_EQ(State(), kTvSwitchOn);
        EXPECT_EQ(Fields(kFieldTelevision).size(), 1u);
    }
}

TEST_F(TvTest, TouchesOutOfTurnChangeNothing) {
    struct Case {
        const char* what;
        int runBefore;  // frames after the switch-on before the touch; -1 while off
        int32_t kind;
    } cases[] = {
        {"a change while off", -1, 177},
        {"a change while warming up", 9, 177},
        {"a switch-on while warming up", 9, kFieldTouch},
        {"a switch-on while the programme plays", 60, kFieldTouch},
    };
    const uint32_t seed = TvSeedFor(TvProgramme::Cartoon);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FreeAllTasks();
        tv_ = ALO_CreateTV(&kAt);
        ASSERT_NE(tv_, nullptr);
        if (c.runBefore < 0) {
            Touch(c.kind);
            Frames(40);
            EXPECT_EQ(State(), kTvOff);
            EXPECT_EQ(Picture(), 15);
            EXPECT_TRUE(Fields(kFieldTelevision).empty());
            continue;
        }
        SwitchOn(seed);
        Frames(c.runBefore - 1);
        Touch(c.kind);  // the touch falls on frame runBefore + 1
        // The pictures go on as without it.
        std::vector<int> seen, expected;
        for (int frame = c.runBefore + 2; frame < kTvFirstPictureFrame + 60; ++frame) {
            Frame();
            seen.push_back(Picture());
            expected.push_back(frame < kTvFirstPictureFrame
                                   ? TvWarmUpPicture(frame)
                                   : TvProgrammePicture(TvProgramme::Cartoon, frame - kTvFirstPictureFrame));
        }
        EXPECT_EQ(seen, expected);
        EXPECT_EQ(Fields(kFieldTelevision).size(), 1u);
    }
}

}  // namespace
