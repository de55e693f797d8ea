// Stage 6's propeller float, swarm and rail-side machines drawn off-screen
// over a data module of plain coloured blocks: the float's base and pad (the
// pad lowered through a dip), the plain box without the float's model, a
// flyer, a post's arm swinging, the turning parts, the wheel's part turned
// upright, and an object that went out of range drawing nothing.
#include <gtest/gtest.h>

#include <vector>

#include "port/qtx_datadll.h"
#include "src/kernel/memory.h"
#include "src/kernel/task.h"
#include "src/kernel/world_freeze.h"
#include "src/object/set.h"
#include "src/player/player.h"
#include "src/stg06/propeller.h"
#include "src/stg06/rail_machines.h"
#include "src/stg06/swarm.h"
#include "tests/support/sample_scene.h"
#include "tools/fixture/pe_writer.h"
#include "tools/fixture/sample_stage6_flyers.h"

namespace {

struct FlyersRgb {
    int r, g, b;
};
FlyersRgb FlyersSplit(uint32_t c) { return {int(c >> 16 & 0xFF), int(c >> 8 & 0xFF), int(c & 0xFF)}; }
bool FlyersYellow(uint32_t c) {
    const FlyersRgb p = FlyersSplit(c);
    return p.r > 120 && p.g > 100 && p.b < 70 && p.r > p.b + 60;
}
bool FlyersBlue(uint32_t c) {
    const FlyersRgb p = FlyersSplit(c);
    return p.b > 90 && p.b > p.r + 50 && p.b > p.g + 20;
}
bool FlyersGreen(uint32_t c) {
    const FlyersRgb p = FlyersSplit(c);
    return p.g > 90 && p.g > p.r + 50 && p.g > p.b + 40;
}
bool FlyersOrange(uint32_t c) {
    const FlyersRgb p = FlyersSplit(c);
    return p.r > 120 && p.r > p.g + 40 && p.g > p.b + 40;
}
bool FlyersCyan(uint32_t c) {
    const FlyersRgb p = FlyersSplit(c);
    return p.g > 90 && p.b > 90 && p.r + 60 < p.g;
}
bool FlyersMagenta(uint32_t c) {
    const FlyersRgb p = FlyersSplit(c);
    return p.r > 90 && p.b > 90 && p.g + 60 < p.r;
}
bool FlyersDark(uint32_t c) {
    const FlyersRgb p = FlyersSplit(c);
    return p.r < 30 && p.g < 30 && p.b < 30;
}

class FlyersDrawTest : public sampletest::SampleTreeScene {
protected:
    void SetUp() override {
        SampleTreeScene::SetUp();
        if (HasFatalFailure()) return;
        savedFrame_ = StageFrameCounter;
        TimeStopMask = 0;
        player_.pos = {0, 0, 0};
        PlayerObjectWorks[0] = &player_;
        slot_.flags = kSetSlotActive | kSetSlotLoaded;
        slot_.unloadRangeSquared = kSetUnloadRangeSquared;
    }
    void TearDown() override {
        FreeAllTasks();
        SweepDeferredFree(1);
        PlayerObjectWorks[0] = nullptr;
        StageFrameCounter = savedFrame_;
        SampleTreeScene::TearDown();
    }
    // The data module: the blocks, or (withData false) none of the objects'.
    void UseModule(bool withData) {
        ReleaseDataModule();
        fixture::PeDataModuleBuilder b;
        if (withData) fixture::AddStage6FlyerData(b);
        else b.Export("korvaleNothing", b.Add(std::vector<uint8_t>(4, 0)));
        tree_->Write("resource/gd_PC/DLL/Win32/Data_DLL.dll", b.Build());
        ASSERT_EQ(LoadDataModule(), 1);
    }
    Task* Create(TaskCallback load, const char* name, VxVector at, float scaleX = 0.0f) {
        Task* t = CreateTaskWithWorks(kTaskWorkObject, 2, load, name);
        t->objectWork->pos = at;
        t->objectWork->scale = {scaleX, 0, 0};
        t->setEntry = &slot_;
        return t;
    }
    // Created and loaded.
    Task* Place(TaskCallback load, const char* name, VxVector at, float scaleX = 0.0f) {
        Task* t = Create(load, name, at, scaleX);
        ExecTaskLevel(2);
        return t;
    }
    uint32_t At(const std::vector<uint8_t>& frame, const VxVector& p) {
        int px = 0, py = 0;
        ProjectWorldPoint(kEye, kLook, p, &px, &py);
        return Pixel(frame, px, py);
    }
    std::vector<uint8_t> Shoot() { return ShootFromTestCamera(kEye, kLook); }

    static constexpr VxVector kEye = {0.0f, 25.0f, 160.0f};
    static constexpr VxVector kLook = {0.0f, 0.0f, -1.0f};
    ObjectWork player_{};
    SetObjectSlot slot_{};
    uint32_t savedFrame_ = 0;
};

TEST_F(FlyersDrawTest, TheFloatDrawsItsBaseAndItsPadWhichDipsThenRises) {
    UseModule(true);
    Task* t = Place(PropellerLoad, "PNP", {0, 0, 0});
    ASSERT_EQ(t->exec, PropellerExec);
    std::vector<uint8_t> frame = Shoot();
    // The base (y 0 to 6, front at z 6) and the pad (14 to 19, front at z 7).
    EXPECT_TRUE(FlyersBlue(At(frame, {0, 3, 6}))) << std::hex << At(frame, {0, 3, 6});
    EXPECT_TRUE(FlyersYellow(At(frame, {3, 17.5f, 7}))) << std::hex << At(frame, {3, 17.5f, 7});
    EXPECT_FALSE(FlyersYellow(At(frame, {3, 11.5f, 7})));
    // The column (half 1.5, 60 down from its origin) hangs from the float's
    // top limit, 50 above the placement, in the sorted pass.
    const FlyersRgb column = FlyersSplit(At(frame, {0, 40, 1.5f}));
    EXPECT_NEAR(column.r, fixture::kStage6FloatPropellerColour[0], 8);
    EXPECT_NEAR(column.g, fixture::kStage6FloatPropellerColour[1], 8);
    EXPECT_NEAR(column.b, fixture::kStage6FloatPropellerColour[2], 8);
    EXPECT_TRUE(FlyersDark(At(frame, {0, 60, 1.5f})));
    // At the start of a dip the pad sits 5 lower: 9 to 14.
    t->objectWork->character = 23;
    frame = Shoot();
    EXPECT_FALSE(FlyersYellow(At(frame, {3, 17.5f, 7}))) << std::hex << At(frame, {3, 17.5f, 7});
    EXPECT_TRUE(FlyersYellow(At(frame, {3, 11.5f, 7}))) << std::hex << At(frame, {3, 11.5f, 7});
}

TEST_F(FlyersDrawTest, WithoutItsModelTheFloatIsAPlainBox) {
    UseModule(false);
    Task* t = Place(PropellerLoad, "PNP", {0, 0, 0});
    ASSERT_EQ(t->exec, PropellerExec);
    const std::vector<uint8_t> frame = Shoot();
    // The box of half 8 round (0, 11, 0): the float's plain colour.
    const FlyersRgb c = FlyersSplit(At(frame, {0, 11, 8}));
    const FlyersRgb want = FlyersSplit(kPropellerPlainColour);
    EXPECT_NEAR(c.r, want.r, 40);
    EXPECT_NEAR(c.g, want.g, 40);
    EXPECT_NEAR(c.b, want.b, 40);
    EXPECT_TRUE(FlyersDark(At(frame, {0, 30, 0}))) << "nothing above it";
}

TEST_F(FlyersDrawTest, AFlyerIsDrawnWhereItFlies) {
    UseModule(true);
    Task* t = Place(SwarmLoad, "KAZANI", {0, 10, 0});
    ASSERT_EQ(t->exec, SwarmExec);
    SwarmFlyer& f = SwarmWorkOf(t)->flyers[0];
    f = SwarmFlyer{};
    f.position = {20, 0, 0};
    // Frame 64: the bob through the wing node is at its middle.
    StageFrameCounter = 64;
    std::vector<uint8_t> frame = Shoot();
    EXPECT_TRUE(FlyersGreen(At(frame, {20, 10, 2}))) << std::hex << At(frame, {20, 10, 2});
    EXPECT_TRUE(FlyersDark(At(frame, {-20, 10, 2})));
    f.position = {-20, 0, 0};
    frame = Shoot();
    EXPECT_TRUE(FlyersGreen(At(frame, {-20, 10, 2}))) << std::hex << At(frame, {-20, 10, 2});
    EXPECT_TRUE(FlyersDark(At(frame, {20, 10, 2})));
}

TEST_F(FlyersDrawTest, ThePostsArmSwingsOutOfTheWay) {
    UseModule(true);
    Task* t = Place(SwingPostLoadL, "RAILOBJCL", {0, 0, 0});
    ASSERT_EQ(t->exec, SwingPostExec);
    // Hanging straight down at phase 0: 8 to 28 high at x -8, front at z 4.
    t->objectWork->spare = 0;
    std::vector<uint8_t> frame = Shoot();
    EXPECT_TRUE(FlyersOrange(At(frame, {-8, 11, 4}))) << std::hex << At(frame, {-8, 11, 4});
    // Swung 55 degrees: its lowest point rises to about 16.5.
    t->objectWork->spare = 0x4000;
    frame = Shoot();
    EXPECT_FALSE(FlyersOrange(At(frame, {-8, 11, 4}))) << std::hex << At(frame, {-8, 11, 4});
}

TEST_F(FlyersDrawTest, TheWheelsPartTurnsUpright) {
    UseModule(true);
    Task* post = Place(RailTurnerLoadR, "RAILOBJBR", {-60, 0, 0}, 1.0f);
    Task* wheel = Place(WheelMachineLoad, "MOTOOL", {50, 0, 0}, 1.0f);
    ASSERT_EQ(wheel->exec, SpinnerPartsExec);
    ASSERT_EQ(post->exec, SpinnerPartsExec);
    // Flat at spin 0: a band 37 to 43 high.
    wheel->objectWork->spare = 0;
    std::vector<uint8_t> frame = Shoot();
    EXPECT_TRUE(FlyersMagenta(At(frame, {50, 40, 26}))) << std::hex << At(frame, {50, 40, 26});
    EXPECT_FALSE(FlyersMagenta(At(frame, {50, 55, 4})));
    // The turning post's parts beside it.
    EXPECT_TRUE(FlyersCyan(At(frame, {-36, 24, 6}))) << std::hex << At(frame, {-36, 24, 6});
    // A quarter turn about x: upright, 15 to 65 high, facing the camera.
    wheel->objectWork->spare = 0x4000;
    frame = Shoot();
    EXPECT_TRUE(FlyersMagenta(At(frame, {50, 55, 4}))) << std::hex << At(frame, {50, 55, 4});
}

TEST_F(FlyersDrawTest, AnObjectOutOfRangeDrawsNothing) {
    UseModule(true);
    player_.pos = {0, 0, -600};  // 600 from the placements: beyond 410
    Task* post = Create(SwingPostLoadL, "RAILOBJCL", {0, 0, 0});
    Task* flt = Create(PropellerLoad, "PNP", {40, 0, 0});
    ExecTaskLevel(2);  // their loads, which free them at the next exec
    EXPECT_EQ(post->exec, &FreeTask);
    EXPECT_EQ(flt->exec, &FreeTask);
    const std::vector<uint8_t> frame = Shoot();
    EXPECT_TRUE(FlyersDark(At(frame, {-8, 11, 4})));
    EXPECT_TRUE(FlyersDark(At(frame, {0, 15, 0})));
    EXPECT_TRUE(FlyersDark(At(frame, {40, 3, 6})));
}

}  // namespace
