// Stage fog: the fog file (valid, short, too large, every mode index), the
// settings a record and a blend of two give, the manager and worker tasks, and
// the fog registers the shaders read.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "port/vx_math.h"
#include "port/vx_state.h"
#include "port/vx_view.h"
#include "src/kernel/file_ctl.h"
#include "src/kernel/memory.h"
#include "src/object/ef_fog.h"
#include "src/kernel/task.h"
#include "support/resource_tree.h"
#include "tools/fixture/fog_writer.h"

namespace {

using fixture::FogFileBytes;
using fixture::FogSpec;

// The graphics layer keeps the colour as bytes R, G, B, A with R lowest.
uint32_t Rgb(uint32_t colour) { return colour & 0x00FFFFFFu; }

class FogTest : public ::testing::Test {
protected:
    void SetUp() override {
        InstallAllocatorTable();
        FreeAllTasks();
        SweepDeferredFree(1);
        held_ = GameBlocksHeld();
        vxFogSettings = VxFogSettings{};
        FogControl = {nullptr, nullptr, 0.0f};
    }
    void TearDown() override {
        ResetFog();
        FreeAllTasks();
        SweepDeferredFree(1);
        EXPECT_EQ(FogTask, nullptr);
        EXPECT_EQ(FogWorkerTask, nullptr);
        EXPECT_EQ(GameBlocksHeld(), held_);
    }
    testtree::ResourceTree tree_;
    size_t held_ = 0;
};

TEST_F(FogTest, AValidFileLoadsAndAppliesItsNearFarModeAndColour) {
    tree_.WriteData("stg13_fog.bin", FogFileBytes({2u, 0x00102030u, 400.0f, 25.5f, 2}));
    FogData d;
    std::memset(&d, 0xCD, sizeof d);
    ASSERT_EQ(LoadFogFile("STG13_FOG.BIN", &d), 1);
    EXPECT_EQ(d.flags, 0x00020002u);
    EXPECT_EQ(d.colour, 0x00102030u);
    EXPECT_EQ(d.farDistance, 400.0f);
    EXPECT_EQ(d.nearDistance, 25.5f);
    EXPECT_EQ(d.table[0], 0x01010101u);
    EXPECT_EQ(d.table[127], 0x80808080u);
    ApplyFogData(&d);
    EXPECT_EQ(vxFogSettings.enable, 1);
    EXPECT_EQ(vxFogSettings.mode, 4);  // index 2 -> mode 4
    EXPECT_EQ(vxFogSettings.start, 25.5f);
    EXPECT_EQ(vxFogSettings.end, 400.0f);
    EXPECT_EQ(Rgb(vxFogSettings.color), 0x00302010u);  // R 0x10, G 0x20, B 0x30
}

TEST_F(FogTest, EveryModeIndexGivesItsModeAndIndexesBeyondTheTableGiveFive) {
    const int32_t expected[16] = {0, 2, 4, 5, 6, 7, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5};
    for (uint32_t index = 0; index < 16; ++index) {
        SCOPED_TRACE(index);
        tree_.WriteData("fog.bin", FogFileBytes({2u, 0u, 300.0f, 10.0f, index}));
        FogData d{};
        ASSERT_EQ(LoadFogFile("fog.bin", &d), 1);
        vxFogSettings.mode = -1;
        ApplyFogData(&d);
        EXPECT_EQ(vxFogSettings.mode, expected[index]);
    }
    // Without flag bit 1 the index is not read: mode 5, near -10.
    tree_.WriteData("fog.bin", FogFileBytes({0u, 0u, 300.0f, 10.0f, 1}));
    FogData d{};
    ASSERT_EQ(LoadFogFile("fog.bin", &d), 1);
    ApplyFogData(&d);
    EXPECT_EQ(vxFogSettings.mode, 5);
    EXPECT_EQ(vxFogSettings.start, -10.0f);
}

TEST_F(FogTest, FarOfExactlyOneHundredThousandIsOffAndJustBelowIsOn) {
    struct Case {
        float farDistance;
        uint8_t enable;
    };
    const Case cases[] = {{100000.0f, 0}, {99999.9f, 1}, {250000.0f, 0}, {50.0f, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.farDistance);
        tree_.WriteData("fog.bin", FogFileBytes({2u, 0x00FF0000u, c.farDistance, 5.0f, 0}));
        FogData d{};
        ASSERT_EQ(LoadFogFile("fog.bin", &d), 1);
        vxFogSettings.enable = c.enable ? 0 : 1;
        ApplyFogData(&d);
        EXPECT_EQ(vxFogSettings.enable, c.enable);
        EXPECT_EQ(vxFogSettings.end, c.farDistance);
        if (!c.enable) {
            EXPECT_EQ(vxFogSettings.mode, 0);
            EXPECT_EQ(vxFogSettings.start, -10.0f);
        }
    }
}

TEST_F(FogTest, MalformedFilesGiveNoFogOrZeroFillNeverStaleBytes) {
    FogData d;
    // A missing file: no fog.
    std::memset(&d, 0xCD, sizeof d);
    EXPECT_EQ(LoadFogFile("missing_fog.bin", &d), 0);
    EXPECT_EQ(d.farDistance, 100000.0f);
    EXPECT_EQ(d.flags, 0u);
    EXPECT_EQ(d.table[5], 0u);

    // First a full file into the record, then shorter ones into the same record.
    const std::vector<uint8_t> full = FogFileBytes({2u, 0x00112233u, 800.0f, 40.0f, 4});
    tree_.WriteData("full.bin", full);
    ASSERT_EQ(LoadFogFile("full.bin", &d), 1);
    ASSERT_EQ(d.table[3], 0x04040404u);

    // 15 bytes: the four header words are not all there -> no fog.
    tree_.WriteData("tiny.bin", std::vector<uint8_t>(full.begin(), full.begin() + 15));
    EXPECT_EQ(LoadFogFile("tiny.bin", &d), 0);
    EXPECT_EQ(d.farDistance, 100000.0f);
    EXPECT_EQ(d.colour, 0u);
    EXPECT_EQ(d.table[3], 0u);

    ASSERT_EQ(LoadFogFile("full.bin", &d), 1);
    // 20 bytes: the header and one table word; the rest is zero, not the
    // previous file's words.
    tree_.WriteData("short.bin", std::vector<uint8_t>(full.begin(), full.begin() + 20));
    EXPECT_EQ(LoadFogFile("short.bin", &d), 1);
    EXPECT_EQ(d.farDistance, 800.0f);
    EXPECT_EQ(d.nearDistance, 40.0f);
    EXPECT_EQ(d.table[0], 0x01010101u);
    EXPECT_EQ(d.table[1], 0u);
    EXPECT_EQ(d.table[127], 0u);

    // Longer than the record: its first 528 bytes.
    std::vector<uint8_t> longer = full;
    longer.resize(600, 0xEE);
    tree_.WriteData("long.bin", longer);
    EXPECT_EQ(LoadFogFile("long.bin", &d), 1);
    EXPECT_EQ(d.table[127], 0x80808080u);

    // Larger than the scratch area the read goes through: refused.
    std::vector<uint8_t> huge = full;
    huge.resize(FileScratchSize + 4, 0);
    tree_.WriteData("huge.bin", huge);
    EXPECT_EQ(LoadFogFile("huge.bin", &d), 0);
    EXPECT_EQ(d.farDistance, 100000.0f);
    EXPECT_EQ(d.flags, 0u);
}

TEST_F(FogTest, ASecondLoadIntoTheSameRecordIsConvertedAgain) {
    tree_.WriteData("a.bin", FogFileBytes({2u, 0x00010203u, 321.0f, 12.0f, 5}));
    tree_.WriteData("b.bin", FogFileBytes({0u, 0x00040506u, 654.0f, 0.0f, 0}));
    FogData d{};
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        ASSERT_EQ(LoadFogFile("a.bin", &d), 1);
        EXPECT_EQ(d.farDistance, 321.0f);
        EXPECT_EQ(d.flags, 0x00050002u);
        ASSERT_EQ(LoadFogFile("b.bin", &d), 1);
        EXPECT_EQ(d.farDistance, 654.0f);
        EXPECT_EQ(d.colour, 0x00040506u);
    }
}

FogData FogRecord(uint32_t flags, uint32_t colour, float farDistance, float nearDistance, uint32_t mode = 0) {
    FogData d{};
    d.flags = flags | (mode << 16);
    d.colour = colour;
    d.farDistance = farDistance;
    d.nearDistance = nearDistance;
    return d;
}

TEST_F(FogTest, BlendClampsItsFactorAndUsesItsOwnDefaultNear) {
    FogData a = FogRecord(2u, 0x00000000u, 200.0f, 20.0f, 1);
    FogData b = FogRecord(0u, 0x00FF80FFu, 600.0f, 60.0f, 3);
    FogControl = {&a, &b, 0.5f};
    BlendFogData();
    EXPECT_EQ(vxFogSettings.enable, 1);
    EXPECT_EQ(vxFogSettings.mode, 2);  // A's index 1
    EXPECT_EQ(vxFogSettings.end, 400.0f);
    EXPECT_EQ(vxFogSettings.start, 40.0f);
    struct Case {
        float t;
        float farDistance, nearDistance;
        uint32_t rgb;  // bytes R, G, B with R lowest
    };
    const Case cases[] = {
        {1.5f, 600.0f, 60.0f, 0x00FF80FFu}, {-0.5f, 200.0f, 20.0f, 0u}, {1.0f, 600.0f, 60.0f, 0x00FF80FFu}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.t);
        FogControl.blend = c.t;
        BlendFogData();
        EXPECT_EQ(vxFogSettings.end, c.farDistance);
        EXPECT_EQ(vxFogSettings.start, c.nearDistance);
        EXPECT_EQ(Rgb(vxFogSettings.color), c.rgb);
    }
    // The far distance is cut to a whole number: 200 + 0.3 x 401 = 320.3.
    b.farDistance = 601.0f;
    FogControl.blend = 0.3f;
    BlendFogData();
    EXPECT_EQ(vxFogSettings.end, 320.0f);

    // Without A's flag bit 1: mode 5 and near -50 blended, -10 alone.
    FogData plain = FogRecord(0u, 0u, 300.0f, 99.0f, 4);
    FogControl = {&plain, &b, 0.25f};
    BlendFogData();
    EXPECT_EQ(vxFogSettings.mode, 5);
    EXPECT_EQ(vxFogSettings.start, -50.0f);
    ApplyFogData(&plain);
    EXPECT_EQ(vxFogSettings.start, -10.0f);
}

TEST_F(FogTest, BlendFromNoFogStillFogsFromAsFarAndTwoNoFogsAreOff) {
    FogData a = FogRecord(0u, 0u, 100000.0f, 0.0f);
    FogData b = FogRecord(0u, 0u, 500.0f, 0.0f);
    FogControl = {&a, &b, 0.0f};
    BlendFogData();
    EXPECT_EQ(vxFogSettings.enable, 1);
    EXPECT_EQ(vxFogSettings.end, 100000.0f);
    FogControl.blend = 0.5f;
    BlendFogData();
    EXPECT_EQ(vxFogSettings.end, 50250.0f);
    b.farDistance = 120000.0f;
    BlendFogData();
    EXPECT_EQ(vxFogSettings.enable, 0);
    EXPECT_EQ(vxFogSettings.end, 100000.0f);  // A's far
}

TEST_F(FogTest, ManagerKeepsAWorkerAndAFreedWorkerIsRecreatedByTheNextExec) {
    tree_.WriteData("stg13_fog.bin", FogFileBytes({2u, 0x00405060u, 700.0f, 70.0f, 3}));
    FogData buffer{};
    Task* manager = StartFogTask("stg13_fog.bin", &buffer);
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(FogTask, manager);
    EXPECT_EQ(FogControl.a, &buffer);
    EXPECT_EQ(buffer.farDistance, 700.0f);
    EXPECT_EQ(vxFogSettings.enable, 0);  // off until the worker runs
    EXPECT_EQ(FogWorkerTask, nullptr);
    // A second start is ignored and keeps the first data.
    FogData other{};
    EXPECT_EQ(StartFogTask("stg13_fog.bin", &other), manager);
    EXPECT_EQ(FogControl.a, &buffer);
    EXPECT_EQ(other.farDistance, 0.0f);

    ExecTaskLevel(1);  // the manager makes the worker (at the ring's end: it runs from the next pass)
    ASSERT_NE(FogWorkerTask, nullptr);
    EXPECT_EQ(vxFogSettings.enable, 0);
    ExecTaskLevel(1);
    EXPECT_EQ(vxFogSettings.enable, 1);
    EXPECT_EQ(vxFogSettings.end, 700.0f);
    EXPECT_EQ(vxFogSettings.mode, 5);

    Task* first = FogWorkerTask;
    FreeTask(first);
    EXPECT_EQ(FogWorkerTask, nullptr);
    vxFogSettings.end = 1.0f;
    ExecTaskLevel(1);
    EXPECT_NE(FogWorkerTask, nullptr);
    ExecTaskLevel(1);
    EXPECT_EQ(vxFogSettings.end, 700.0f);

    ResetFog();
    EXPECT_EQ(FogTask, nullptr);
    EXPECT_EQ(FogWorkerTask, nullptr);
    EXPECT_EQ(vxFogSettings.enable, 0);
    EXPECT_EQ(vxFogSettings.mode, 0);
    EXPECT_EQ(vxFogSettings.start, -10.0f);
    EXPECT_EQ(vxFogSettings.end, -100000.0f);
    EXPECT_EQ(Rgb(vxFogSettings.color), 0x00FFFFFFu);
    EXPECT_EQ(StageFogFileActive, 0);
}

TEST_F(FogTest, WithoutDataTheWorkerAppliesNothing) {
    ASSERT_NE(StartFogTaskNoFile(), nullptr);
    vxFogSettings.end = 123.0f;
    vxFogSettings.enable = 0;
    ExecTaskLevel(1);
    EXPECT_NE(FogWorkerTask, nullptr);
    EXPECT_EQ(vxFogSettings.end, 123.0f);
    EXPECT_EQ(vxFogSettings.enable, 0);
}

// What the shaders read: the fog register (mode, near, far) and the colour
// register the worker's settings reach through the graphics layer.
TEST_F(FogTest, TheWorkerUploadsTheFogRegistersAndResetFogUploadsFogOff) {
    FogData d = FogRecord(2u, 0x00FF8000u, 300.0f, 30.0f, 4);  // index 4: mode 6
    ASSERT_NE(StartFogTaskNoFile(), nullptr);
    FogControl.a = &d;
    ExecTaskLevel(1);  // the worker is made
    ExecTaskLevel(1);  // and applies
    const float* fog = vxport::PixelRegister(50);
    EXPECT_EQ(fog[0], 6.0f);
    EXPECT_EQ(fog[1], 30.0f);
    EXPECT_EQ(fog[2], 300.0f);
    const float* colour = vxport::PixelRegister(51);
    EXPECT_FLOAT_EQ(colour[0], 1.0f);  // red
    EXPECT_NEAR(colour[1], 128.0f / 255.0f, 1e-6f);
    EXPECT_EQ(colour[2], 0.0f);
    // Far 100000: the next apply uploads fog off (mode 0, far 100000).
    d.farDistance = 100000.0f;
    ExecTaskLevel(1);
    vxApplyFog();
    EXPECT_EQ(vxport::PixelRegister(50)[0], 0.0f);
    d.farDistance = 300.0f;
    ExecTaskLevel(1);
    EXPECT_EQ(vxport::PixelRegister(50)[0], 6.0f);
    ResetFog();
    EXPECT_EQ(vxport::PixelRegister(50)[0], 0.0f);
    EXPECT_EQ(vxport::PixelRegister(50)[2], 100000.0f);
    // Locked fog: ResetFog leaves the device alone.
    ASSERT_NE(StartFogTaskNoFile(), nullptr);
    FogControl.a = &d;
    ExecTaskLevel(1);
    ExecTaskLevel(1);
    vxFogSettings.lock = 1;
    ResetFog();
    EXPECT_EQ(vxport::PixelRegister(50)[0], 6.0f);
    vxFogSettings.lock = 0;
}

}  // namespace
