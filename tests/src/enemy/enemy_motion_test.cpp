// The enemy motion controller: the first update, requests and their blends,
// the play modes (loop, once then the follow-up row, hold, backwards, at the
// enemy's speed, set from outside, frozen), the events, the matching phase
// between two speed loops, full wrapping and motions without frames.
#include "src/enemy/enemy_motion.h"

#include <gtest/gtest.h>

#include <vector>

#include "port/vx_motion.h"
#include "port/vx_object.h"
#include "tests/support/model_scene.h"
#include "tools/fixture/motion_writer.h"

namespace {

// Motion headers only: the controller reads the frame count.
struct Motions {
    VxMotion m0{nullptr, 0, 0, 0};
    VxMotion m5{nullptr, 5, 0, 0};
    VxMotion m10{nullptr, 10, 0, 0};
    VxMotion m20{nullptr, 20, 0, 0};
    VxMotion m30{nullptr, 30, 0, 0};
    VxMotion m40{nullptr, 40, 0, 0};
};

class EnemyMotionTest : public ::testing::Test {
protected:
    // Sets the controller up on the table at row `first` as a loader does:
    // the first update takes the row, the second ends its (one-step) set-up.
    void Start(const std::vector<EnemyMotionEntry>& rows, int8_t first) {
        table_ = rows;
        c_ = {};
        c_.table = table_.data();
        c_.requested = first;
        UpdateEnemyMotion(&c_);
    }
    void Update(int n = 1) {
        for (int i = 0; i < n; ++i) UpdateEnemyMotion(&c_);
    }

    Motions m_;
    std::vector<EnemyMotionEntry> table_;
    EnemyMotionControl c_ = {};
};

TEST_F(EnemyMotionTest, FirstUpdateTakesTheRequestedRowAtFrameZero) {
    Start({{&m_.m20, 3, 0, 1.0f, 1.0f}, {&m_.m30, 3, 1, 0.25f, 1.0f}}, 1);
    EXPECT_EQ(c_.current, 1);
    EXPECT_EQ(c_.mode, 1);
    EXPECT_FLOAT_EQ(c_.frame, 0.0f);
    EXPECT_EQ(c_.blendMotionA, nullptr) << "no blend from an older motion yet";
    EXPECT_EQ(c_.heldFrames, 1);
}

TEST_F(EnemyMotionTest, BlendTakesOneOverTheStepUpdatesOrSwitchesAtOnce) {
    const std::vector<EnemyMotionEntry> rows = {
        {&m_.m20, 3, 0, 1.0f, 1.0f}, {&m_.m30, 3, 1, 0.25f, 1.0f}, {&m_.m40, 3, 2, 1.0f, 1.0f}};
    Start(rows, 0);
    Update();
    ASSERT_EQ(c_.mode, 3);
    Update(6);
    ASSERT_FLOAT_EQ(c_.frame, 6.0f);
    // Step 0.25: the blend runs for 4 updates.
    c_.requested = 1;
    for (int i = 1; i <= 3; ++i) {
        Update();
        SCOPED_TRACE(i);
        EXPECT_EQ(c_.mode, 2);
        EXPECT_EQ(c_.current, 1);
        EXPECT_FLOAT_EQ(c_.frame, 0.25f * float(i)) << "the ratio";
        EXPECT_EQ(c_.blendMotionA, &m_.m20);
        EXPECT_EQ(c_.blendMotionB, &m_.m30);
        EXPECT_FLOAT_EQ(c_.blendFrameA, 6.0f);
        EXPECT_FLOAT_EQ(c_.blendFrameB, 0.0f);
    }
    EXPECT_EQ(c_.heldFrames, 2) << "reset when the change was accepted";
    Update();
    EXPECT_EQ(c_.mode, 3);
    EXPECT_FLOAT_EQ(c_.frame, 0.0f);
    EXPECT_EQ(c_.blendMotionA, nullptr);
    EXPECT_EQ(c_.blendMotionB, nullptr);
    // Step 1.0: the new row plays after one update.
    Update(3);
    c_.requested = 2;
    Update();
    EXPECT_EQ(c_.mode, 3);
    EXPECT_EQ(c_.current, 2);
    EXPECT_EQ(c_.previous, 1);
    EXPECT_FLOAT_EQ(c_.frame, 0.0f);
    EXPECT_EQ(c_.blendMotionA, nullptr);
}

TEST_F(EnemyMotionTest, RequestingThePlayingRowOnlyCountsHeldFrames) {
    Start({{&m_.m20, 3, 0, 1.0f, 1.0f}}, 0);
    Update(5);
    const int16_t held = c_.heldFrames;
    c_.requested = 0;
    Update();
    EXPECT_EQ(c_.heldFrames, held + 1);
    EXPECT_EQ(c_.mode, 3);
    EXPECT_FLOAT_EQ(c_.frame, 5.0f);
}

TEST_F(EnemyMotionTest, ARequestDuringABlendWaitsForItsEnd) {
    Start({{&m_.m20, 3, 0, 1.0f, 1.0f}, {&m_.m30, 3, 1, 0.25f, 1.0f}, {&m_.m40, 3, 2, 0.5f, 1.0f}}, 0);
    Update();
    c_.requested = 1;
    Update(2);
    ASSERT_EQ(c_.mode, 2);
    c_.requested = 2;  // mid-blend
    Update(2);
    EXPECT_EQ(c_.mode, 3) << "the first blend ends as planned";
    EXPECT_EQ(c_.current, 1);
    EXPECT_EQ(c_.requested, 2);
    Update();
    EXPECT_EQ(c_.mode, 2) << "then the waiting request starts its own blend";
    EXPECT_EQ(c_.blendMotionA, &m_.m30);
    EXPECT_EQ(c_.blendMotionB, &m_.m40);
    EXPECT_FLOAT_EQ(c_.blendFrameA, 0.0f);
    Update();
    EXPECT_EQ(c_.mode, 3);
    EXPECT_EQ(c_.current, 2);
}

TEST_F(EnemyMotionTest, OnceThenNextReportsTheEndAheadAndMovesOnWithoutBlend) {
    // A 30-frame row at step 1 whose follow-up is row 1 (a hold row).
    Start({{&m_.m30, 4, 1, 1.0f, 1.0f}, {&m_.m10, 5, 0, 0.25f, 2.0f}}, 0);
    Update();
    ASSERT_EQ(c_.mode, 4);
    for (int frame = 1; frame <= 27; ++frame) {
        Update();
        ASSERT_FLOAT_EQ(c_.frame, float(frame));
        ASSERT_EQ(c_.events, 0) << "frame " << frame;
    }
    Update();
    EXPECT_FLOAT_EQ(c_.frame, 28.0f);
    EXPECT_EQ(c_.events, 2);
    EXPECT_EQ(c_.current, 0);
    Update();  // reaches 29: on to row 1 in this update
    EXPECT_EQ(c_.events, 1);
    EXPECT_EQ(c_.current, 1);
    EXPECT_EQ(c_.requested, 1);
    EXPECT_EQ(c_.previous, 0);
    EXPECT_EQ(c_.next, 0) << "the follow-up row's own follow-up";
    EXPECT_EQ(c_.mode, 5);
    EXPECT_FLOAT_EQ(c_.frame, 0.0f);
    EXPECT_EQ(c_.blendMotionA, nullptr);
    // Row 1 holds its last frame (9) with events 1; at step 2 the frame 8
    // reports events 2 (8 + 2 >= 9), 10 is held at 9.
    const float frames[] = {2, 4, 6, 8, 9, 9};
    const uint8_t events[] = {0, 0, 0, 2, 1, 1};
    for (int i = 0; i < 6; ++i) {
        Update();
        SCOPED_TRACE(i);
        EXPECT_FLOAT_EQ(c_.frame, frames[i]);
        EXPECT_EQ(c_.events, events[i]);
    }
}

TEST_F(EnemyMotionTest, BackwardRowsStartAtTheLastFrame) {
    // Row 0 plays backward then row 1; row 1 plays backward and holds frame 0.
    Start({{&m_.m5, 6, 1, 1.0f, 1.5f}, {&m_.m10, 7, 0, 1.0f, 4.0f}}, 0);
    Update();
    ASSERT_EQ(c_.mode, 6);
    EXPECT_FLOAT_EQ(c_.frame, 4.0f);
    Update(2);
    EXPECT_FLOAT_EQ(c_.frame, 1.0f);
    Update();  // -0.5: on to row 1 at its last frame
    EXPECT_EQ(c_.current, 1);
    EXPECT_EQ(c_.events, 1);
    EXPECT_EQ(c_.mode, 7);
    EXPECT_FLOAT_EQ(c_.frame, 9.0f);
    Update(2);
    EXPECT_FLOAT_EQ(c_.frame, 1.0f);
    EXPECT_EQ(c_.events, 0);
    Update();
    EXPECT_FLOAT_EQ(c_.frame, 0.0f);
    EXPECT_EQ(c_.events, 1);
    EXPECT_EQ(c_.current, 1);
}

TEST_F(EnemyMotionTest, SpeedModesAndWrapping) {
    // Mode 8 at speed 0 stands still.
    Start({{&m_.m20, 8, 0, 1.0f, 2.0f}}, 0);
    Update();
    ASSERT_EQ(c_.mode, 8);
    c_.frame = 7.0f;
    Update(10);
    EXPECT_FLOAT_EQ(c_.frame, 7.0f);
    // Step 2 x speed 0.75 = 1.5 a frame, wrapped at 20: 7 -> 17.5 -> 19 -> 0.5.
    c_.speed = 0.75f;
    Update(7);
    EXPECT_FLOAT_EQ(c_.frame, 17.5f);
    Update(2);
    EXPECT_FLOAT_EQ(c_.frame, 0.5f);
    // Overshooting by more than one length wraps fully, both ways.
    c_.speed = 23.0f;  // +46 a frame: 0.5 + 46 = 46.5 -> 6.5
    Update();
    EXPECT_FLOAT_EQ(c_.frame, 6.5f);
    c_.speed = -20.0f;  // -40: 6.5 - 40 = -33.5 -> 6.5
    Update();
    EXPECT_FLOAT_EQ(c_.frame, 6.5f);
    c_.speed = -3.5f;  // -7: -0.5 -> 19.5
    Update();
    EXPECT_FLOAT_EQ(c_.frame, 19.5f);

    // Mode 3 wraps fully and reports events 2 near the end.
    Start({{&m_.m10, 3, 0, 1.0f, 25.0f}}, 0);
    Update();
    Update();
    EXPECT_FLOAT_EQ(c_.frame, 5.0f);
    EXPECT_EQ(c_.events, 2);

    // Mode 9 moves on by the speed alone; mode 10 only wraps.
    Start({{&m_.m10, 9, 1, 1.0f, 100.0f}, {&m_.m20, 10, 1, 1.0f, 100.0f}}, 0);
    Update();
    c_.speed = 4.0f;
    Update(2);
    EXPECT_FLOAT_EQ(c_.frame, 8.0f);
    EXPECT_EQ(c_.current, 0);
    Update();
    EXPECT_EQ(c_.current, 1);
    EXPECT_EQ(c_.events, 1);
    c_.frame = 47.0f;
    Update();
    EXPECT_FLOAT_EQ(c_.frame, 7.0f);
    c_.frame = -1.0f;
    Update();
    EXPECT_FLOAT_EQ(c_.frame, 19.0f);
}

TEST_F(EnemyMotionTest, ChangingBetweenSpeedLoopsKeepsThePhase) {
    struct Case {
        const char* what;
        float fromFrame;
        float blendStep;
        float expected;  // (Fc - frame) x Fr / Fc + Fr x 0.1, less Fr when Fr or more
    };
    const Case cases[] = {
        {"frame 5 of 20 into 40, no blend", 5.0f, 1.0f, (20 - 5) * 40.0f / 20 + 4},
        {"frame 5 of 20 into 40 after a blend", 5.0f, 0.25f, 34.0f},
        {"frame 0 of 20 into 40: 44 wraps to 4", 0.0f, 1.0f, 4.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Start({{&m_.m20, 8, 0, 1.0f, 1.0f}, {&m_.m40, 8, 1, c.blendStep, 1.0f}}, 0);
        Update();
        c_.frame = c.fromFrame;
        c_.requested = 1;
        Update(int(1.0f / c.blendStep));
        EXPECT_EQ(c_.mode, 8);
        EXPECT_EQ(c_.current, 1);
        EXPECT_FLOAT_EQ(c_.frame, c.expected);
        EXPECT_FLOAT_EQ(c_.blendStart, 0.0f) << "used up";
    }
    // Into a row of another mode the new motion starts at 0.
    Start({{&m_.m20, 8, 0, 1.0f, 1.0f}, {&m_.m40, 3, 1, 1.0f, 1.0f}}, 0);
    Update();
    c_.frame = 5.0f;
    c_.requested = 1;
    Update();
    EXPECT_FLOAT_EQ(c_.frame, 0.0f);
}

TEST_F(EnemyMotionTest, MotionsWithoutFramesAreStillPosesAtFrameZero) {
    // A loop, a speed loop and a set-from-outside row, all of no frames:
    // every update ends at frame 0 (nothing loops for ever).
    for (int16_t mode : {3, 8, 10}) {
        SCOPED_TRACE(mode);
        Start({{&m_.m0, mode, 0, 1.0f, 3.0f}}, 0);
        c_.speed = 2.0f;
        Update();
        c_.frame = 12.0f;
        Update(3);
        EXPECT_FLOAT_EQ(c_.frame, 0.0f);
        EXPECT_EQ(c_.mode, uint8_t(mode));
    }
    // The phase carried from a loop without frames is 0 (no division).
    Start({{&m_.m0, 8, 0, 1.0f, 1.0f}, {&m_.m40, 8, 1, 1.0f, 1.0f}}, 0);
    Update();
    c_.requested = 1;
    Update();
    EXPECT_EQ(c_.current, 1);
    EXPECT_FLOAT_EQ(c_.frame, 0.0f);
    // ... and into a loop without frames, 0 as well.
    Start({{&m_.m20, 8, 0, 1.0f, 1.0f}, {&m_.m0, 8, 1, 1.0f, 1.0f}}, 0);
    Update();
    c_.frame = 5.0f;
    c_.requested = 1;
    Update();
    EXPECT_FLOAT_EQ(c_.frame, 0.0f);
    // A once-then-next row without frames moves on at its first step.
    Start({{&m_.m0, 4, 1, 1.0f, 1.0f}, {&m_.m20, 3, 1, 1.0f, 1.0f}}, 0);
    Update(2);
    EXPECT_EQ(c_.current, 1);
    EXPECT_EQ(c_.mode, 3);
}

TEST_F(EnemyMotionTest, FrozenModeIgnoresRequestsAndClearsTheBlendPair) {
    Start({{&m_.m20, 3, 0, 1.0f, 1.0f}, {&m_.m30, 3, 1, 1.0f, 1.0f}}, 0);
    Update(4);
    c_.mode = 11;
    c_.blendMotionA = &m_.m5;
    c_.blendMotionB = &m_.m10;
    c_.blendFrameA = 3.0f;
    c_.requested = 1;
    const float frame = c_.frame;
    Update(3);
    EXPECT_EQ(c_.mode, 11);
    EXPECT_EQ(c_.current, 0);
    EXPECT_FLOAT_EQ(c_.frame, frame);
    EXPECT_EQ(c_.blendMotionA, nullptr);
    EXPECT_EQ(c_.blendMotionB, nullptr);
    EXPECT_FLOAT_EQ(c_.blendFrameA, 0.0f);
}

// ---- Drawn poses

// One position track: x from `from` at frame 0 to `to` at the last key.
fixture::MotionSpec SlideMotion(uint32_t frames, float from, float to) {
    fixture::MotionSpec spec;
    spec.frameCount = frames;
    spec.type = kVxMotionPosition;
    spec.trackInfo = 1;
    fixture::MotionTrack track;
    track.kind = fixture::KeyKind::Vector;
    track.keys = {fixture::VectorKey(0, from, 0, 0), fixture::VectorKey(frames, to, 0, 0)};
    spec.nodes.push_back({track});
    return spec;
}

class EnemyMotionDrawTest : public modeltest::ModelScene {
protected:
    // Whether the pixel where a view-space point at depth 5 lands is green.
    bool GreenAt(const std::vector<uint8_t>& frame, float x) const {
        int px = 0, py = 0;
        Project(x, 0.0f, &px, &py);
        return modeltest::Near(Pixel(frame, px, py) & 0x00FFFFFFu, 0x0000FF00u, 8);
    }
    bool BlackAt(const std::vector<uint8_t>& frame, float x) const {
        int px = 0, py = 0;
        Project(x, 0.0f, &px, &py);
        return modeltest::Near(Pixel(frame, px, py) & 0x00FFFFFFu, 0u, 8);
    }
};

TEST_F(EnemyMotionDrawTest, DrawsTheCurrentRowAtItsFrameOrTheBlendByItsRatio) {
    // A green quad (half width 0.4) slid by the motions; the camera looks at
    // it from 5 away. Row 0 slides it from x = -1 to x = 1 over 30 frames;
    // row 1 keeps it at x = 1.
    fixture::RelocatedImage slide(fixture::BuildMotionImage(SlideMotion(30, -1.0f, 1.0f), false));
    fixture::RelocatedImage right(fixture::BuildMotionImage(SlideMotion(10, 1.0f, 1.0f), false));
    modeltest::ColourQuad quad(0, 255, 0);
    VxObject node{};
    node.model = &quad.model;
    node.scl[0] = node.scl[1] = node.scl[2] = 1.0f;
    const EnemyMotionEntry rows[2] = {{slide.at<VxMotion>(0), 3, 0, 1.0f, 0.0f},
                                      {right.at<VxMotion>(0), 3, 1, 0.25f, 0.0f}};
    EnemyMotionControl c = {};
    c.table = rows;
    c.object = &node;
    c.requested = 0;
    UpdateEnemyMotion(&c);
    UpdateEnemyMotion(&c);
    ASSERT_EQ(c.mode, 3);

    struct Case {
        const char* what;
        float frame;  // row 0's frame before the request (or -1: blending)
        int blendUpdates;
        float at;  // where the quad's centre must lie
    };
    const Case cases[] = {
        {"row 0 at frame 0: x = -1", 0.0f, 0, -1.0f},
        {"row 0 at frame 15: x = 0", 15.0f, 0, 0.0f},
        {"blend from frame 0 toward row 1, ratio 0.25: x = -0.5", 0.0f, 1, -0.5f},
        {"ratio 0.5: x = 0", 0.0f, 2, 0.0f},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        c.current = c.requested = 0;
        c.mode = 3;
        c.frame = k.frame;
        if (k.blendUpdates > 0) {
            c.requested = 1;
            for (int i = 0; i < k.blendUpdates; ++i) UpdateEnemyMotion(&c);
            ASSERT_EQ(c.mode, 2);
        }
        ClearFrame();
        DrawEnemyMotion(&c);
        const auto frame = Frame();
        EXPECT_TRUE(GreenAt(frame, k.at));
        EXPECT_TRUE(BlackAt(frame, k.at - 0.6f));
        EXPECT_TRUE(BlackAt(frame, k.at + 0.6f));
        EXPECT_EQ(vxMatrixStackDepth(), 0);
    }
}

}  // namespace
