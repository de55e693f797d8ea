// The course ground from the stage data: a kind's two edge lines and their
// count become the creatures' course edges; a count below 2 or past the
// capacity, a missing list or count, or a kind outside 0-9 give no course
// ground. (A list reaching past the data module's end is refused too; the
// fuzz target of the edge reader covers that.)
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/win_debug.h"
#include "port/qtx_datadll.h"
#include "src/pomu/stg_race/race_course.h"
#include "src/pomu/stg_race/race_record.h"
#include "tests/support/debug_lines.h"
#include "tests/support/resource_tree.h"
#include "tools/fixture/pe_writer.h"

namespace {

std::vector<uint8_t> EdgeTestBytes(int points, float x) {
    std::vector<uint8_t> out;
    auto put = [&out](uint32_t v) {
        for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
    };
    for (int k = 0; k < points; ++k) {
        uint32_t bits[3];
        const float f[3] = {x, -20.0f, -204.0f - 10.0f * float(k)};
        std::memcpy(bits, f, sizeof bits);
        put(uint32_t(k));
        for (uint32_t b : bits) put(b);
    }
    return out;
}

class RaceEdgeDataTest : public ::testing::Test {
protected:
    void SetUp() override {
        tree_ = std::make_unique<testtree::ResourceTree>();
        stagetest::DebugLines.clear();
        win::SetDebugOutputSink(&stagetest::CaptureDebugLine, nullptr);
    }
    void TearDown() override {
        ALR_SetCourseGround(-1);
        win::SetDebugOutputSink(nullptr, nullptr);
        ReleaseDataModule();
        tree_.reset();
    }
    // Kind `kind`'s lists of the points given and the count word (none: -1
    // leaves a symbol out).
    void EdgeTestModule(int kind, int leftPoints, int rightPoints, int64_t count) {
        ReleaseDataModule();
        fixture::PeDataModuleBuilder b;
        b.AddWords({0});
        const std::string k = std::to_string(kind);
        if (leftPoints >= 0) b.Export("korvaleRaceEdgeLeft" + k, b.Add(EdgeTestBytes(leftPoints, 265.0f)));
        if (rightPoints >= 0) b.Export("korvaleRaceEdgeRight" + k, b.Add(EdgeTestBytes(rightPoints, 305.0f)));
        if (count >= -0x80000000LL) b.Export("korvaleRaceEdgeCount" + k, b.AddWords({uint32_t(count)}));
        tree_->Write("resource/gd_PC/DLL/Win32/Data_DLL.dll", b.Build());
        ASSERT_EQ(LoadDataModule(), 1);
    }
    std::unique_ptr<testtree::ResourceTree> tree_;
};

TEST_F(RaceEdgeDataTest, TheKindsLinesBecomeTheCourseEdges) {
    EdgeTestModule(3, 12, 12, 12);
    ALR_SetCourseGround(3);
    EXPECT_EQ(AL_RaceCourseEdges.course, 3);
    ASSERT_EQ(AL_RaceCourseEdges.count, 12);
    ASSERT_NE(AL_RaceCourseEdges.left, nullptr);
    ASSERT_NE(AL_RaceCourseEdges.right, nullptr);
    EXPECT_EQ(AL_RaceCourseEdges.left[11].word, 11);
    EXPECT_FLOAT_EQ(AL_RaceCourseEdges.left[11].x, 265.0f);
    EXPECT_FLOAT_EQ(AL_RaceCourseEdges.right[11].x, 305.0f);
    EXPECT_FLOAT_EQ(AL_RaceCourseEdges.right[11].z, -314.0f);
    // Another kind the data lack: no course ground.
    ALR_SetCourseGround(4);
    EXPECT_EQ(AL_RaceCourseEdges.count, 0);
    EXPECT_EQ(AL_RaceCourseEdges.left, nullptr);
}

TEST_F(RaceEdgeDataTest, BadCountsAndShortLinesGiveNoCourseGround) {
    struct Case {
        const char* what;
        int left, right;
        int64_t count;
        bool ground;
    };
    const Case cases[] = {
        {"two points", 2, 2, 2, true},
        {"one point", 1, 1, 1, false},
        {"no points", 0, 0, 0, false},
        {"negative count", 4, 4, -5, false},
        {"count past the capacity", 4, 4, kRaceEdgeCapacity + 1, false},
        {"at the capacity", kRaceEdgeCapacity, kRaceEdgeCapacity, kRaceEdgeCapacity, true},
        {"no left line", -1, 4, 4, false},
        {"no count", 4, 4, INT64_MIN, false},
    };
    for (const Case& c : cases) {
        EdgeTestModule(0, c.left, c.right, c.count);
        ALR_SetCourseGround(0);
        if (c.ground) {
            EXPECT_EQ(AL_RaceCourseEdges.count, int32_t(c.count)) << c.what;
            EXPECT_NE(AL_RaceCourseEdges.left, nullptr) << c.what;
        } else {
            EXPECT_EQ(AL_RaceCourseEdges.count, 0) << c.what;
            EXPECT_EQ(AL_RaceCourseEdges.left, nullptr) << c.what;
            EXPECT_EQ(AL_RaceCourseEdges.right, nullptr) << c.what;
        }
    }
    // Kinds outside 0-9 name no data.
    RaceCourseEdgeData edges{};
    EXPECT_FALSE(ALR_CourseEdgesOf(10, &edges));
    EXPECT_FALSE(ALR_CourseEdgesOf(-1, &edges));
}

}  // namespace
