// Motion controller: stepping, loop modes, blends.
#include <gtest/gtest.h>

#include <vector>

#include "port/vx_motionctl.h"

namespace {

VxMotion gMotionA{}, gMotionB{}, gMotionC{};

MotionTableEntry Entry(uint16_t mode, float start, float end, float speed, int32_t next = -1, int32_t blendFrames = 0,
                       VxMotion* motion = &gMotionA) {
    return MotionTableEntry{motion, mode, uint16_t(0x100 + mode), next, blendFrames, start, end, speed};
}

// A controller started on entry 0 and stepped once (the step after
// InitMotionControl does not advance).
MotionControl Running(std::vector<MotionTableEntry>& table) {
    MotionControl c;
    InitMotionControl(&c, table.data());
    StepMotionControl(&c);
    return c;
}

TEST(MotionControl, InitClearsAndTheFirstStepDoesNotAdvance) {
    std::vector<MotionTableEntry> table = {Entry(0, 5, 30, 1, 1, 7)};
    MotionControl c;
    c.flags = 0xFF;
    InitMotionControl(&c, table.data());
    EXPECT_EQ(c.index, 0);
    EXPECT_EQ(c.next, 1);
    EXPECT_EQ(c.type, 0x100);
    EXPECT_EQ(c.flags, 0);
    EXPECT_EQ(c.speedFactor, 0.0f);
    EXPECT_EQ(c.motion, &gMotionA);
    EXPECT_EQ(c.motion2, nullptr);
    EXPECT_EQ(c.table, table.data());
    StepMotionControl(&c);
    EXPECT_EQ(c.frame, 5.0f);
    StepMotionControl(&c);
    EXPECT_EQ(c.frame, 6.0f);
}

TEST(MotionControl, WrapModesSetTheEndBitInOneStep) {
    struct Case {
        uint16_t mode;
        int stepsToWrap;
    };
    for (const Case& k : {Case{0, 30}, Case{1, 31}}) {
        SCOPED_TRACE(k.mode);
        std::vector<MotionTableEntry> table = {Entry(k.mode, 0, 30, 1)};
        MotionControl c = Running(table);
        for (int i = 1; i < k.stepsToWrap; ++i) {
            StepMotionControl(&c);
            ASSERT_EQ(HasMotionControlLooped(&c), 0) << i;
            ASSERT_EQ(c.frame, float(i));
        }
        StepMotionControl(&c);
        EXPECT_EQ(c.frame, 0.0f);
        EXPECT_EQ(HasMotionControlLooped(&c), 1);
        StepMotionControl(&c);
        EXPECT_EQ(c.frame, 1.0f);
        EXPECT_EQ(HasMotionControlLooped(&c), 0);
    }
}

TEST(MotionControl, HoldSetsEndAndHeldEveryStep) {
    std::vector<MotionTableEntry> table = {Entry(3, 0, 30, 0.5f)};
    MotionControl c = Running(table);
    SetMotionControlFrame(&c, 29.75f);
    for (int i = 0; i < 3; ++i) {
        StepMotionControl(&c);
        EXPECT_EQ(c.frame, 30.0f);
        EXPECT_EQ(HasMotionControlLooped(&c), 1);
        EXPECT_EQ(IsMotionControlHeld(&c), 1);
    }
    EXPECT_EQ(c.flags, kMotionCtlEnded | kMotionCtlHeld);
}

TEST(MotionControl, PingPongSwapsEnds) {
    std::vector<MotionTableEntry> table = {Entry(7, 0, 10, 2)};
    MotionControl c = Running(table);
    for (int i = 0; i < 5; ++i) StepMotionControl(&c);
    EXPECT_EQ(c.frame, 10.0f);
    EXPECT_EQ(c.start, 10.0f);
    EXPECT_EQ(c.end, 0.0f);
    EXPECT_EQ(c.speed, -2.0f);
    EXPECT_EQ(HasMotionControlLooped(&c), 1);
    for (int i = 0; i < 4; ++i) {
        StepMotionControl(&c);
        EXPECT_EQ(HasMotionControlLooped(&c), 0);
    }
    EXPECT_EQ(c.frame, 2.0f);
    StepMotionControl(&c);
    EXPECT_EQ(c.frame, 0.0f);
    EXPECT_EQ(c.speed, 2.0f);
    EXPECT_EQ(HasMotionControlLooped(&c), 1);
}

TEST(MotionControl, NextModes) {
    // 5: the next entry from its start; 6: carrying the overshoot.
    std::vector<MotionTableEntry> table = {Entry(5, 0, 10, 3, 2), Entry(6, 0, 10, 3, 2), Entry(0, 100, 200, 1)};
    MotionControl c = Running(table);
    for (int i = 0; i < 4; ++i) StepMotionControl(&c);  // 3, 6, 9, 12
    EXPECT_EQ(c.index, 2);
    EXPECT_EQ(c.frame, 100.0f);
    EXPECT_EQ(c.type, 0x100);
    EXPECT_EQ(c.flags, kMotionCtlEnded);

    SetMotionControl(&c, 1);
    for (int i = 0; i < 4; ++i) StepMotionControl(&c);
    EXPECT_EQ(c.index, 2);
    EXPECT_EQ(c.frame, 102.0f);
    EXPECT_EQ(HasMotionControlLooped(&c), 1);
}

TEST(MotionControl, NextModesWithoutNextStayPastTheEnd) {
    for (uint16_t mode : {uint16_t(5), uint16_t(6)}) {
        SCOPED_TRACE(mode);
        std::vector<MotionTableEntry> table = {Entry(mode, 0, 4, 2)};
        MotionControl c = Running(table);
        for (int i = 0; i < 4; ++i) {
            StepMotionControl(&c);
            EXPECT_EQ(HasMotionControlLooped(&c), i >= 1 ? 1 : 0);
        }
        EXPECT_EQ(c.frame, 8.0f);
    }
    // Mode 4 without next holds the end frame without the held bit.
    std::vector<MotionTableEntry> table = {Entry(4, 0, 4, 2)};
    MotionControl c = Running(table);
    for (int i = 0; i < 4; ++i) StepMotionControl(&c);
    EXPECT_EQ(c.frame, 4.0f);
    EXPECT_EQ(c.flags, kMotionCtlEnded);
}

TEST(MotionControl, BlendCompletesAfterItsFrames) {
    struct Case {
        int32_t blendFrames;  // of the target entry
        int explicitFrames;   // > 0: BlendMotionControlFrames
        int steps;
    };
    const Case cases[] = {{-1, 0, 15}, {4, 0, 4}, {8, 0, 8}, {-1, 4, 4}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.steps);
        std::vector<MotionTableEntry> table = {Entry(0, 0, 100, 1), Entry(0, 40, 90, 2, -1, k.blendFrames, &gMotionB)};
        MotionControl c = Running(table);
        StepMotionControl(&c);
        if (k.explicitFrames > 0) BlendMotionControlFrames(&c, 1, uint16_t(k.explicitFrames));
        else BlendMotionControl(&c, 1);
        EXPECT_EQ(c.flags, kMotionCtlBlending);
        EXPECT_EQ(c.next, 1);
        EXPECT_EQ(c.motion2, &gMotionB);
        EXPECT_EQ(c.frame2, 40.0f);
        for (int i = 1; i < k.steps; ++i) {
            StepMotionControl(&c);
            ASSERT_EQ(c.index, 0) << i;
            ASSERT_EQ(c.frame, 1.0f);  // frames hold while blending
        }
        StepMotionControl(&c);
        EXPECT_EQ(c.index, 1);
        EXPECT_EQ(c.frame, 40.0f);
        EXPECT_EQ(c.motion, &gMotionB);
        EXPECT_EQ(c.flags, 0);
    }
}

TEST(MotionControl, SyncedBlendAdvancesBothMotions) {
    std::vector<MotionTableEntry> table = {Entry(0, 0, 20, 1), Entry(0, 100, 140, 2, -1, 4, &gMotionB),
                                           Entry(3, 100, 140, 2, -1, 4, &gMotionC)};
    MotionControl c = Running(table);
    for (int i = 0; i < 5; ++i) StepMotionControl(&c);  // frame 5: a quarter of the way
    BlendMotionControlSynced(&c, 1);
    EXPECT_EQ(c.frame2, 110.0f);
    EXPECT_EQ(c.flags, kMotionCtlBlending | kMotionCtlBothAdvance);
    for (int i = 0; i < 3; ++i) StepMotionControl(&c);
    EXPECT_EQ(c.frame, 8.0f);
    EXPECT_EQ(c.frame2, 116.0f);
    StepMotionControl(&c);
    EXPECT_EQ(c.index, 1);
    EXPECT_EQ(c.frame, 118.0f);  // the target keeps its advanced frame

    // Into a target that does not wrap: only the blend bit, and frames hold.
    MotionControl d = Running(table);
    StepMotionControl(&d);
    BlendMotionControlSynced(&d, 2);
    EXPECT_EQ(d.flags, kMotionCtlBlending);
    EXPECT_EQ(d.frame2, 102.0f);
}

TEST(MotionControl, LoopCrossFadeReturnsToStart) {
    std::vector<MotionTableEntry> table = {Entry(2, 0, 10, 0.75f)};
    MotionControl c = Running(table);
    for (int i = 0; i < 13; ++i) StepMotionControl(&c);
    EXPECT_EQ(c.frame, 9.75f);
    StepMotionControl(&c);  // 10.5: past the end
    EXPECT_EQ(c.flags, kMotionCtlEnded | kMotionCtlBlending | kMotionCtlLoopFade);
    EXPECT_EQ(c.blendFactor, 0.5f);
    EXPECT_EQ(c.frame, 10.5f);
    EXPECT_EQ(c.frame2, 0.0f);
    EXPECT_EQ(c.motion2, c.motion);
    StepMotionControl(&c);  // 0.5 + 0.75 >= 1: done
    EXPECT_EQ(c.flags, 0);
    EXPECT_EQ(c.frame, 0.25f);
    EXPECT_EQ(c.blendFactor, 1.0f);
    EXPECT_EQ(c.index, 0);
    StepMotionControl(&c);
    EXPECT_EQ(c.frame, 1.0f);
}

TEST(MotionControl, EndBlendModeBlendsIntoNext) {
    // The current entry's negative blendFrames gives the length (its magnitude).
    std::vector<MotionTableEntry> table = {Entry(4, 0, 2, 1, 1, -2), Entry(0, 50, 60, 1, -1, 8, &gMotionB)};
    MotionControl c = Running(table);
    StepMotionControl(&c);
    StepMotionControl(&c);
    EXPECT_EQ(c.frame, 2.0f);
    EXPECT_EQ(c.flags, kMotionCtlEnded | kMotionCtlBlending);
    EXPECT_EQ(c.blendStep, 0.5f);
    StepMotionControl(&c);
    StepMotionControl(&c);
    EXPECT_EQ(c.index, 1);
    EXPECT_EQ(c.frame, 50.0f);
}

TEST(MotionControl, SpeedFactorAppliesToOneStep) {
    std::vector<MotionTableEntry> table = {Entry(0, 0, 30, 2)};
    MotionControl c = Running(table);
    c.speedFactor = 0.5f;
    StepMotionControl(&c);
    EXPECT_EQ(c.frame, 1.0f);
    StepMotionControl(&c);
    EXPECT_EQ(c.frame, 3.0f);
}

TEST(MotionControl, SetFrameClampsToTheSpan) {
    struct Case {
        float start, end, speed, frame, want;
    };
    const Case cases[] = {
        {0, 30, 1, 45, 30}, {0, 30, 1, -3, 0}, {0, 30, 1, 12.5f, 12.5f}, {20, 0, -1, 25, 20}, {20, 0, -1, -1, 0},
    };
    for (const Case& k : cases) {
        std::vector<MotionTableEntry> table = {Entry(0, k.start, k.end, k.speed)};
        MotionControl c = Running(table);
        SetMotionControlFrame(&c, k.frame);
        EXPECT_EQ(c.frame, k.want) << k.frame;
    }
}

}  // namespace
