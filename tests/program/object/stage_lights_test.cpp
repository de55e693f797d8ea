// Stage lights: the light and override files (full, short, long, names too
// long), the slot that becomes graphics light 0, and the object-light manager
// that blends lights of nearby objects into a player's slot.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "port/qtx_file.h"
#include "port/vx_math.h"
#include "port/vx_view.h"
#include "src/kernel/memory.h"
#include "src/object/stage_lights.h"
#include "src/player/player.h"
#include "src/kernel/task.h"
#include "support/resource_tree.h"
#include "tools/fixture/stage_files_writer.h"

namespace {

using fixture::LightOverrideSpec;
using fixture::LightRecordSpec;

LightRecordSpec StageLightsRecord(int i) {
    const float f = float(i);
    return {{0.0f, -1.0f, f}, 0.5f + f / 100.0f, 0.25f, {0.2f + f / 50.0f, 0.5f, 1.0f - f / 50.0f}};
}

LightOverrideSpec Override(int i, uint32_t flags) {
    const float f = float(i);
    return {{1.0f, 0.0f, f}, {0.1f, 0.2f + f / 100.0f, 0.3f}, {0.4f, 0.5f, 0.6f}, flags, {7u, 9u}};
}

void ExpectLightColour(float r, float g, float b) {
    VxLight* light = vxLightTable[0];
    ASSERT_NE(light, nullptr);
    const float tolerance = 1.0f / 255.0f + 1e-6f;  // the graphics layer keeps bytes
    EXPECT_NEAR(light->color[0], r, tolerance);
    EXPECT_NEAR(light->color[1], g, tolerance);
    EXPECT_NEAR(light->color[2], b, tolerance);
}

class StageLightsTest : public ::testing::Test {
protected:
    void SetUp() override {
        InstallAllocatorTable();
        FreeAllTasks();
        SweepDeferredFree(1);
        baseHeld_ = GameBlocksHeld();
        QTX_ChangeDataDir("..");
        vxInitLightsAndColors();
        vxIdentityMatrix(nullptr);
        ClearStageLightTables();
        ResetStageLightState();
        for (ObjectWork*& w : PlayerObjectWorks) w = nullptr;
    }
    void TearDown() override {
        for (ObjectWork*& w : PlayerObjectWorks) w = nullptr;
        FreeAllTasks();
        SweepDeferredFree(1);
        EXPECT_EQ(ObjLightManagerTask, nullptr);
        EXPECT_EQ(GameBlocksHeld(), baseHeld_);
    }
    void WriteLights(const std::string& name, int records) {
        std::vector<LightRecordSpec> r;
        for (int i = 0; i < records; ++i) r.push_back(StageLightsRecord(i));
        tree_.WriteData(name, fixture::LightFileBytes(r));
    }
    testtree::ResourceTree tree_;
    size_t baseHeld_ = 0;
};

TEST_F(StageLightsTest, AFullFileAndItsOverrideGiveTheSlotsTheirColours) {
    WriteLights("stg13_light.bin", 12);
    std::vector<LightOverrideSpec> o;
    for (int i = 0; i < 12; ++i) o.push_back(Override(i, i == 4 ? 1u : 2u));
    tree_.WriteData("stg13_light_gc.bin", fixture::LightOverrideFileBytes(o));
    EXPECT_EQ(LoadStageLights("stg13_light.bin"), 1);
    for (int i = 0; i < 12; ++i) {
        SCOPED_TRACE(i);
        const LightRecordSpec r = StageLightsRecord(i);
        EXPECT_EQ(StageLights[i].dir[2], r.dir[2]);
        EXPECT_EQ(StageLights[i].diffuse, r.diffuse);
        EXPECT_EQ(StageLights[i].rgb[0], r.rgb[0]);
        EXPECT_EQ(StageLightOverrides[i].light[1], Override(i, 0).light[1]);
        EXPECT_EQ(StageLightOverrides[i].spare[1], 9u);
    }
    // Flag bit 0 clear: the light's own colour x diffuse.
    SetStageLight(3);
    const LightRecordSpec r3 = StageLightsRecord(3);
    ExpectLightColour(r3.rgb[0] * r3.diffuse, r3.rgb[1] * r3.diffuse, r3.rgb[2] * r3.diffuse);
    EXPECT_NE(VxActiveLightMask & vxLightMaskBits[0], 0u);
    // Light 0 sits far against its direction (identity matrix: -100000 x dir).
    EXPECT_FLOAT_EQ(vxLightTable[0]->pos[1], 100000.0f);
    EXPECT_FLOAT_EQ(vxLightTable[0]->pos[2], -300000.0f);
    // Flag bit 0 set: the override's light colour as it stands.
    SetStageLight(4);
    ExpectLightColour(0.1f, 0.24f, 0.3f);
    // Slots outside 0-11 are refused: the light stays as it was.
    SetStageLight(12);
    SetStageLight(-1);
    ExpectLightColour(0.1f, 0.24f, 0.3f);
}

TEST_F(StageLightsTest, ShortLongAndMissingFilesKeepToTheTables) {
    // The stage's host-order defaults in every slot, then a 5-record file.
    for (int i = 0; i < 12; ++i) StageLights[i] = {{0.0f, 0.0f, 1.0f}, 1.0f, 0.5f, {0.25f, 0.25f, 0.25f}};
    WriteLights("short_light.bin", 5);
    EXPECT_EQ(LoadStageLights("short_light.bin"), 0);  // no override file
    EXPECT_EQ(StageLights[4].rgb[0], StageLightsRecord(4).rgb[0]);
    for (int i = 5; i < 12; ++i) {
        EXPECT_EQ(StageLights[i].dir[2], 1.0f) << i;  // not byte-swapped
        EXPECT_EQ(StageLights[i].rgb[1], 0.25f) << i;
        // The prefilled overrides: colour x diffuse, a grey ambient.
        EXPECT_EQ(StageLightOverrides[i].light[0], 0.25f) << i;
        EXPECT_EQ(StageLightOverrides[i].ambient[2], 0.5f) << i;
    }
    // A file longer than the table: 12 records used, nothing written past them.
    WriteLights("long_light.bin", 14);
    StageLightOverrides[0].flags = 0xABCD;
    EXPECT_EQ(LoadStageLights("long_light.bin"), 0);
    EXPECT_EQ(StageLights[11].rgb[0], StageLightsRecord(11).rgb[0]);
    EXPECT_EQ(StageLightOverrides[0].flags, 0u);  // cleared by the prefill, not by a record 12
    EXPECT_EQ(StageLightOverrides[0].light[0], StageLightsRecord(0).rgb[0] * StageLightsRecord(0).diffuse);
    // A missing file clears slot 0 and leaves the rest.
    EXPECT_EQ(LoadStageLights("missing_light.bin"), 0);
    EXPECT_EQ(StageLights[0].diffuse, 0.0f);
    EXPECT_EQ(StageLights[1].diffuse, StageLightsRecord(1).diffuse);
}

TEST_F(StageLightsTest, OverrideNamesThatDoNotFitReadNoOverride) {
    struct Case {
        const char* light;
        const char* over;
        int32_t expected;
    };
    const Case cases[] = {
        {"abcdefghijklmnopqrstuvwx.bin", "abcdefghijklmnopqrstuvwx_gc.bin", 1},  // 24 before the '.'
        {"abcdefghijklmnopqrstuvwxy.bin", "abcdefghijklmnopqrstuvwxy_gc.bin", 0},
        {"ab.cdefghijklmnopqrstuvwxyz01234", "ab_gc.bin", 0},  // 32 characters
        {"ab.cdefghijklmnopqrstuvwxyz0123", "ab_gc.bin", 1},   // 31
    };
    std::vector<LightOverrideSpec> o(12, Override(0, 1u));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.light);
        WriteLights(c.light, 12);
        tree_.WriteData(c.over, fixture::LightOverrideFileBytes(o));
        EXPECT_EQ(LoadStageLights(c.light), c.expected);
        EXPECT_EQ(StageLightOverrides[3].flags, c.expected == 1 ? 1u : 0u);
        ClearStageLightTables();
    }
}

TEST_F(StageLightsTest, SetStageLightAmbientChangesOnlyTheAmbient) {
    StageLights[2] = {{0.0f, -1.0f, 0.0f}, 0.5f, 0.2f, {1.0f, 0.5f, 0.0f}};
    SetStageLightAmbient(2, 0.9f);
    EXPECT_EQ(StageLights[2].ambient, 0.9f);
    EXPECT_EQ(StageLights[2].diffuse, 0.5f);
    SetStageLight(2);
    ExpectLightColour(0.5f, 0.25f, 0.0f);
    SetStageLightAmbient(12, 0.1f);  // outside the table: nothing
}

TEST_F(StageLightsTest, ObjectLightsAreAddedWithinRangeAndAtMost16) {
    EXPECT_EQ(AddObjectLightForPlayer(0, nullptr, nullptr, 10.0f), nullptr);
    ASSERT_NE(CreateObjLightManager(), nullptr);
    ObjectWork player{};
    PlayerObjectWorks[0] = &player;
    const StageLight templ = {{0, 0, 0}, 0.8f, 0.4f, {0.6f, 0.4f, 0.2f}};
    const VxVector source = {0.0f, 0.0f, -30.0f};
    StageLight* e = AddObjectLightForPlayer(0, &source, &templ, 60.0f);
    ASSERT_NE(e, nullptr);
    EXPECT_FLOAT_EQ(e->dir[2], 1.0f);  // from the source toward the player
    EXPECT_FLOAT_EQ(e->rgb[0], 0.3f);  // x (60 - 30) / 60
    EXPECT_FLOAT_EQ(e->diffuse, 0.8f);
    EXPECT_EQ(AddObjectLightForPlayer(0, &source, &templ, 30.0f), nullptr);  // exactly at the range
    EXPECT_EQ(AddObjectLightForPlayer(1, &source, &templ, 60.0f), nullptr);  // no player 2
    EXPECT_EQ(AddObjectLightForPlayer(2, &source, &templ, 60.0f), nullptr);
    // At the source itself: straight down, never a NaN light.
    const VxVector at = {0.0f, 0.0f, 0.1f};
    StageLight* down = AddObjectLightForPlayer(0, &at, &templ, 60.0f);
    ASSERT_NE(down, nullptr);
    EXPECT_EQ(down->dir[0], 0.0f);
    EXPECT_EQ(down->dir[1], -1.0f);
    EXPECT_EQ(down->dir[2], 0.0f);
    for (int i = 2; i < 16; ++i) EXPECT_NE(AddObjectLightForPlayer(0, &source, &templ, 60.0f), nullptr) << i;
    EXPECT_EQ(AddObjectLightForPlayer(0, &source, &templ, 60.0f), nullptr);  // the 17th
    // Jitter keeps a unit direction and scales the colour by 0.5..1.
    JitterObjectLight(e);
    EXPECT_NEAR(std::sqrt(e->dir[0] * e->dir[0] + e->dir[1] * e->dir[1] + e->dir[2] * e->dir[2]), 1.0f, 1e-5f);
    EXPECT_GE(e->rgb[0], 0.15f - 1e-6f);
    EXPECT_LE(e->rgb[0], 0.3f + 1e-6f);
    FreeTask(ObjLightManagerTask);
}

TEST_F(StageLightsTest, TheManagerBlendsIntoTheSlotAndGivesItBack) {
    ASSERT_NE(CreateObjLightManager(), nullptr);
    ObjectWork player{};
    PlayerObjectWorks[0] = &player;
    StageLights[0] = {{0.0f, -1.0f, 0.0f}, 1.0f, 0.5f, {0.2f, 0.2f, 0.2f}};
    SetDefaultLightIndex(3);
    // One light of colour (0.6, 0, 0) after its range scaling, from -X.
    const StageLight templ = {{0, 0, 0}, 0.8f, 0.4f, {1.2f, 0.0f, 0.0f}};
    const VxVector source = {-10.0f, 0.0f, 0.0f};
    ASSERT_NE(AddObjectLightForPlayer(0, &source, &templ, 20.0f), nullptr);
    ExecTaskLevel(1);
    EXPECT_EQ(StageLightIndexes.player[0], 6);
    // Expected by hand: S = (0.6, 0, 0), w = 0.6; c = b = 0.6, so a = k = 0.5.
    const StageLight& m = StageLights[6];
    EXPECT_NEAR(m.dir[0], 0.70710677f, 1e-5f);
    EXPECT_NEAR(m.dir[1], -0.70710677f, 1e-5f);
    EXPECT_NEAR(m.rgb[0], 0.8f, 1e-5f);
    EXPECT_NEAR(m.rgb[1], 0.2f, 1e-5f);
    EXPECT_NEAR(m.diffuse, 0.9f, 1e-5f);   // 0.5 x 0.8 + 0.5 x 1
    EXPECT_NEAR(m.ambient, 0.45f, 1e-5f);  // 0.5 x 0.4 + 0.5 x 0.5
    // A frame without object lights: back on the player's own number.
    ExecTaskLevel(1);
    EXPECT_EQ(StageLightIndexes.player[0], 0);
    // With an override in use on slot 0 the blend goes to override slot 6.
    StageLightOverrides[0] = {{0.0f, -1.0f, 0.0f}, {0.2f, 0.2f, 0.2f}, {0.1f, 0.1f, 0.1f}, 1u, {0, 0}};
    StageLights[6] = {};
    ASSERT_NE(AddObjectLightForPlayer(0, &source, &templ, 20.0f), nullptr);
    ExecTaskLevel(1);
    EXPECT_EQ(StageLightIndexes.player[0], 6);
    EXPECT_EQ(StageLights[6].diffuse, 0.0f);
    EXPECT_NEAR(StageLightOverrides[6].light[0], 0.2f + 0.48f, 1e-5f);  // 0.6 x 0.8 added
    // With player 0 absent, player 1 gets nothing either.
    ObjectWork second{};
    PlayerObjectWorks[1] = &second;
    ASSERT_NE(AddObjectLightForPlayer(1, &source, &templ, 20.0f), nullptr);
    PlayerObjectWorks[0] = nullptr;
    ExecTaskLevel(1);
    EXPECT_EQ(StageLightIndexes.player[1], 0);
    FreeTask(ObjLightManagerTask);
}

}  // namespace
