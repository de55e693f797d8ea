// Stage 25's bat flocks, seeded: a perched bat wakes only for a player
// nearer than 50 (|dx| + |dz| to its roost), 1 in 30 a frame; a flock of tilt
// 0 never reaches its circle start; a circling bat returns only after 420
// frames with no player within 100; the radius wraps at 1000; the flock
// leaves only when both its flight area and its roost are out of every
// screen camera's range; the destructor frees every bat and clears the
// slot; and, by pixels, flying bats flap through frames 0 1 2 3 4 3 2 1 at
// their scale while a perched one hangs.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <vector>

#include "platform/crt.h"
#include "port/qtx_datadll.h"
#include "src/camera/camera.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/memory.h"
#include "src/kernel/world_freeze.h"
#include "src/object/set.h"
#include "src/stg25/o_bat.h"
#include "src/stg25/stg25_objects_data.h"
#include "tests/support/colour_chunk_square.h"
#include "tests/support/scenery_scene.h"
#include "tests/support/stage_draw_scene.h"
#include "tools/fixture/pe_writer.h"
#include "tools/fixture/sample_stage25_warpbat.h"

namespace {

// The flock's angles: angle X the roost line (half length, turn), angle Y
// the count and the tilt, angle Z the radius.
VxAngle3 FlockAngles(uint8_t halfLength, uint8_t count, uint8_t tilt, int16_t radius, uint8_t lineTurn = 0) {
    return {int16_t(uint16_t(halfLength | lineTurn << 8)), int16_t(uint16_t(count | tilt << 8)), radius};
}

std::vector<BatRecord*> BatsOf(const Task* flock) {
    std::vector<BatRecord*> bats;
    for (BatRecord* b = stg25::FirstBat(flock); b != nullptr && bats.size() < 300; b = b->next) bats.push_back(b);
    return bats;
}

class Stg25BatRig : public scenerytest::SceneryScene {
protected:
    void SetUp() override {
        SceneryScene::SetUp();
        if (HasFatalFailure()) return;
        for (auto& o : Stg25ObjDataOverride) o = nullptr;
        for (int i = 0; i < 2; ++i) savedCameras_[i] = CameraStates[i];
        savedTwo_ = TwoPlayerMode;
        TwoPlayerMode = 0;
        cameras_[0].eye = {0.0f, 0.0f, 0.0f};
        cameras_[1].eye = {0.0f, 0.0f, 0.0f};
        CameraStates[0] = &cameras_[0];
        CameraStates[1] = nullptr;
        crt::srand(0xDEAD0CABu);
    }
    void TearDown() override {
        for (int i = 0; i < 2; ++i) CameraStates[i] = savedCameras_[i];
        TwoPlayerMode = savedTwo_;
        for (auto& o : Stg25ObjDataOverride) o = nullptr;
        SceneryScene::TearDown();
    }
    // A flock centred at `centre` roosting at `roost`, loaded by one step.
    Task* Flock(VxVector centre, VxVector roost, VxAngle3 angles) {
        Task* t = Place(&LoadObjectBatFlock, centre, angles);
        if (t == nullptr) return nullptr;
        t->objectWork->scale = roost;
        Step();
        return t;
    }
    // Steps until every bat of the flock is in `state`, at most n; whether they all got there.
    bool StepUntilAll(Task* flock, int32_t state, int n) {
        for (int i = 0; i < n; ++i) {
            Step();
            bool all = true;
            for (const BatRecord* b : BatsOf(flock)) all = all && b->state == state;
            if (all) return true;
        }
        return false;
    }
    static constexpr VxVector kCentre = {0.0f, 100.0f, 0.0f};
    static constexpr VxVector kRoost = {0.0f, 50.0f, 0.0f};
    CameraState cameras_[2]{};
    CameraState* savedCameras_[2] = {};
    uint8_t savedTwo_ = 0;
};

// A player exactly 50 from the roost (|dx| + |dz|) never wakes the bat;
// 49.9 does, and so does one right below it whatever the height. Player 1
// wakes it only in a two-player game.
TEST_F(Stg25BatRig, ABatWakesOnlyForAPlayerNearerThan50) {
    struct Case {
        VxVector player0, player1;
        bool twoPlayers, wakes;
    };
    const VxVector away = {900.0f, 0.0f, 900.0f};
    const Case cases[] = {{{30.0f, 0.0f, 20.0f}, away, false, false}, {{-25.0f, 0.0f, -25.0f}, away, false, false},
                          {{29.9f, 0.0f, 20.0f}, away, false, true},  {{0.0f, -500.0f, 0.0f}, away, false, true},
                          {away, {10.0f, 0.0f, 10.0f}, false, false}, {away, {10.0f, 0.0f, 10.0f}, true, true},
                          {away, {30.0f, 0.0f, 20.0f}, true, false}};
    for (const Case& c : cases) {
        ResetWorld();
        MakePlayer(1);
        TwoPlayerMode = c.twoPlayers ? 1 : 0;
        players_[0]->objectWork->pos = c.player0;
        players_[1]->objectWork->pos = c.player1;
        Task* flock = Flock(kCentre, kRoost, FlockAngles(0, 1, 0x20, 100));
        ASSERT_EQ(BatsOf(flock).size(), 1u);
        bool woke = false;
        for (int i = 0; i < 3000 && !woke; ++i) {
            Step();
            woke = BatsOf(flock)[0]->state != kBatPerched;
        }
        EXPECT_EQ(woke, c.wakes) << c.player0.x << " " << c.player0.z << " " << c.twoPlayers;
    }
}

// 255 bats below a player: of the perched bats, about one in 30 takes off
// each frame; a woken bat drops 2 below its roost.
TEST_F(Stg25BatRig, ANearPlayerWakesOneBatIn30AFrame) {
    Task* flock = Flock(kCentre, kRoost, FlockAngles(0, 255, 0x20, 100));
    ASSERT_EQ(BatsOf(flock).size(), 255u);
    players_[0]->objectWork->pos = {kRoost.x, 0.0f, kRoost.z};
    int64_t exposures = 0, wakes = 0;
    for (int frame = 0; frame < 2000; ++frame) {
        std::vector<BatRecord*> perched;
        for (BatRecord* b : BatsOf(flock))
            if (b->state == kBatPerched && b->requested == kBatNoRequest) perched.push_back(b);
        if (perched.empty()) break;
        Step();
        exposures += int64_t(perched.size());
        for (const BatRecord* b : perched) {
            if (b->requested != kBatTakingOff) continue;
            ++wakes;
            EXPECT_FLOAT_EQ(b->position.y, kRoost.y - 2.0f);
        }
    }
    EXPECT_EQ(wakes, 255);
    const double rate = double(wakes) / double(exposures);
    EXPECT_NEAR(rate, 1.0 / 30.0, 0.2 / 30.0) << exposures;
}

// Tilt 0: the circle start lies straight above the centre, 0.75 C to C up,
// and the speed is 0, so the woken bats hang 2 below their roost forever.
// Tilt 0x20 (T = 8192): they fly C x 0.0333 a frame and begin circling.
TEST_F(Stg25BatRig, TiltZeroNeverReachesItsCircleStart) {
    Task* still = Flock(kCentre, kRoost, FlockAngles(0, 6, 0, 100));
    players_[0]->objectWork->pos = {kRoost.x, 0.0f, kRoost.z};
    for (const BatRecord* b : BatsOf(still)) {
        EXPECT_EQ(b->circleStart.x, kCentre.x);
        EXPECT_EQ(b->circleStart.z, kCentre.z);
        EXPECT_GE(b->circleStart.y, kCentre.y + 50.0f - 1e-3f);
        EXPECT_LE(b->circleStart.y, kCentre.y + 100.0f + 1e-3f);
    }
    for (int i = 0; i < 2500; ++i) Step();
    for (const BatRecord* b : BatsOf(still)) {
        EXPECT_EQ(b->state, kBatTakingOff);
        EXPECT_EQ(b->position.x, kRoost.x);
        EXPECT_EQ(b->position.y, kRoost.y - 2.0f);
        EXPECT_EQ(b->position.z, kRoost.z);
    }
    ResetWorld();
    Task* flying = Flock(kCentre, kRoost, FlockAngles(0, 1, 0x20, 100));
    players_[0]->objectWork->pos = {kRoost.x, 0.0f, kRoost.z};
    BatRecord* bat = BatsOf(flying)[0];
    for (int i = 0; i < 2000 && bat->state == kBatPerched; ++i) Step();
    ASSERT_NE(bat->state, kBatPerched);
    const float v = 100.0f * 0.0333f;
    int frames = 0;
    VxVector last = bat->position;
    while (bat->state == kBatTakingOff && frames < 200) {
        Step();
        ++frames;
        const float step = std::sqrt((bat->position.x - last.x) * (bat->position.x - last.x) +
                                     (bat->position.y - last.y) * (bat->position.y - last.y) +
                                     (bat->position.z - last.z) * (bat->position.z - last.z));
        if (bat->state == kBatTakingOff && bat->requested == kBatNoRequest) {
            EXPECT_NEAR(step, v, 1e-3f);
        }
        last = bat->position;
    }
    EXPECT_EQ(bat->state, kBatCircling);
    EXPECT_EQ(bat->framesCircling, 1);
}

// Circling bats stay while player 0 is 99 from the roost; at 100 each
// returns, but never before 420 circling frames, and perches 2 below its
// roost.
TEST_F(Stg25BatRig, ReturnOnlyAfter420CirclingFramesWithNoPlayerWithin100) {
    for (const bool stays : {true, false}) {
        ResetWorld();
        Task* flock = Flock(kCentre, kRoost, FlockAngles(0, 8, 0x20, 100));
        players_[0]->objectWork->pos = {kRoost.x, 0.0f, kRoost.z};
        ASSERT_TRUE(StepUntilAll(flock, kBatCircling, 2000));
        players_[0]->objectWork->pos = stays ? VxVector{60.0f, 0.0f, 39.0f} : VxVector{60.0f, 0.0f, 40.0f};
        int returned = 0;
        for (int i = 0; i < 3000; ++i) {
            Step();
            for (const BatRecord* b : BatsOf(flock)) {
                if (b->requested != kBatReturning) continue;
                ++returned;
                EXPECT_GT(b->framesCircling, 420);
            }
        }
        if (stays) {
            EXPECT_EQ(returned, 0);
            for (const BatRecord* b : BatsOf(flock)) EXPECT_EQ(b->state, kBatCircling);
        } else {
            EXPECT_EQ(returned, 8);
            for (const BatRecord* b : BatsOf(flock)) {
                EXPECT_EQ(b->state, kBatPerched);
                EXPECT_EQ(b->position.y, kRoost.y - 2.0f);
            }
        }
    }
}

// Angle Z 1000 is radius 0 (the circle start is the centre itself); 1250
// gives the same flock as 250.
TEST_F(Stg25BatRig, ARadiusOf1000WrapsTo0) {
    Task* zero = Flock(kCentre, kRoost, FlockAngles(0, 3, 0x10, 1000));
    for (const BatRecord* b : BatsOf(zero)) {
        EXPECT_EQ(b->circleStart.x, kCentre.x);
        EXPECT_EQ(b->circleStart.y, kCentre.y);
        EXPECT_EQ(b->circleStart.z, kCentre.z);
    }
    std::vector<VxVector> starts[2];
    for (int k = 0; k < 2; ++k) {
        ResetWorld();
        crt::srand(77);
        Task* f = Flock(kCentre, kRoost, FlockAngles(0, 3, 0, k == 0 ? 250 : 1250));
        for (const BatRecord* b : BatsOf(f)) starts[k].push_back(b->circleStart);
    }
    ASSERT_EQ(starts[0].size(), 3u);
    ASSERT_EQ(starts[1].size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(starts[0][i].y, starts[1][i].y);
        EXPECT_GE(starts[1][i].y - kCentre.y, 0.5f * 250.0f - 1e-3f);
        EXPECT_LE(starts[1][i].y - kCentre.y, 250.0f + 1e-3f);
    }
}

// With R the slot's range squared (410 squared), C 100 and t 10, the flock
// leaves only when the nearest camera is beyond C^2 + R of its centre and
// beyond t^2 + R of its roost; screen 1's camera counts in two-player games
// only; an empty flock runs the same test.
TEST_F(Stg25BatRig, TheFlockLeavesOnlyWhenBothItsAreaAndRoostAreOutOfRange) {
    const VxVector roost = {2000.0f, 0.0f, 0.0f};
    struct Case {
        VxVector eye0, eye1;
        bool twoPlayers;
        uint8_t count;
        bool stays;
    };
    const VxVector far = {-5000.0f, 0.0f, 0.0f};
    const Case cases[] = {
        {{0.0f, 0.0f, 420.0f}, far, false, 4, true},      // inside C^2 + R though beyond R
        {{0.0f, 0.0f, 425.0f}, far, false, 4, false},     // beyond both
        {{2000.0f, 0.0f, 410.0f}, far, false, 4, true},   // the roost within t^2 + R
        {{2000.0f, 0.0f, 411.0f}, far, false, 4, false},  // the roost beyond it
        {far, {0.0f, 0.0f, 0.0f}, false, 4, false},       // screen 1 is not looked at
        {far, {0.0f, 0.0f, 0.0f}, true, 4, true},         // ... but in a two-player game
        {{0.0f, 0.0f, 100.0f}, far, false, 0, true},      // empty flock, near
        {far, far, false, 0, false},                      // empty flock, far
    };
    for (const Case& c : cases) {
        ResetWorld();
        players_[0]->objectWork->pos = far;
        TwoPlayerMode = c.twoPlayers ? 1 : 0;
        cameras_[0].eye = {0.0f, 0.0f, 0.0f};
        CameraStates[1] = &cameras_[1];
        Task* flock = Flock({0.0f, 0.0f, 0.0f}, roost, FlockAngles(10, c.count, 0x10, 100));
        ASSERT_TRUE(TaskAlive(flock));
        ASSERT_EQ(BatsOf(flock).size(), c.count);
        cameras_[0].eye = c.eye0;
        cameras_[1].eye = c.eye1;
        Step();
        Step();
        EXPECT_EQ(TaskAlive(flock), c.stays) << c.eye0.x << " " << c.eye0.z << " " << c.twoPlayers;
    }
}

// Each bat is a block of its own linked both ways and owned by the flock;
// the destructor gives every one back and clears the slot, and the task's
// own free after it frees nothing twice.
TEST_F(Stg25BatRig, TheDestructorFreesEveryBatAndClearsTheSlot) {
    Task* flock = Place(&LoadObjectBatFlock, kCentre, FlockAngles(5, 6, 0x10, 100));
    flock->objectWork->scale = kRoost;
    const size_t before = GameBlocksHeld();
    Step();
    EXPECT_EQ(GameBlocksHeld(), before + 6);
    const std::vector<BatRecord*> bats = BatsOf(flock);
    ASSERT_EQ(bats.size(), 6u);
    for (size_t i = 0; i < bats.size(); ++i) {
        EXPECT_EQ(bats[i]->flock, flock);
        EXPECT_EQ(bats[i]->previous, i == 0 ? nullptr : bats[i - 1]);
        // Roosts spread along the line, within t of the roost point.
        EXPECT_LE(std::fabs(bats[i]->roost.x - kRoost.x) + std::fabs(bats[i]->roost.z - kRoost.z), 5.0f + 1e-3f);
        EXPECT_GE(bats[i]->scale, 1.75f);
        EXPECT_LE(bats[i]->scale, 2.0f);
    }
    ASSERT_EQ(flock->destructor, &stg25::BatFlockDestroy);
    stg25::BatFlockDestroy(flock);
    EXPECT_EQ(flock->userWork, nullptr);
    SweepDeferredFree(1);
    EXPECT_EQ(GameBlocksHeld(), before);
    FreeTask(flock);
    SweepDeferredFree(1);
    EXPECT_LT(GameBlocksHeld(), before);
}

// ---- Drawn ----

class Stg25BatDraw : public stagetest::StageDrawScene<Stg25ObjDataOverride> {
protected:
    void SetUp() override {
        StageDrawScene::SetUp();
        if (HasFatalFailure()) return;
        savedFrame_ = StageFrameCounter;
        savedCamera_ = CameraStates[0];
        CameraStates[0] = nullptr;
        const Stg25ObjData items[6] = {Stg25ObjData::BatFrame0, Stg25ObjData::BatFrame1, Stg25ObjData::BatFrame2,
                                       Stg25ObjData::BatFrame3, Stg25ObjData::BatFrame4, Stg25ObjData::BatFrame5};
        for (int f = 0; f < 6; ++f) Stg25ObjDataOverride[int(items[f])] = &frames_[f].node;
    }
    void TearDown() override {
        StageFrameCounter = savedFrame_;
        CameraStates[0] = savedCamera_;
        StageDrawScene::TearDown();
    }
    Task* OneBat() {
        Task* t = CreateTaskWithWorks(kTaskWorkObject, 2, &LoadObjectBatFlock, "bats");
        slot_.flags = kSetSlotKeepLoaded | kSetSlotLoaded | kSetSlotActive;
        t->setEntry = &slot_;
        t->objectWork->ang = FlockAngles(0, 1, 0x10, 100);
        t->exec(t);
        return t;
    }
    uint32_t savedFrame_ = 0;
    CameraState* savedCamera_ = nullptr;
    SetObjectSlot slot_{};
    modeltest::ColourChunkSquare frames_[6] = {{1.0f, 0xC00000u}, {1.0f, 0x00C000u}, {1.0f, 0x0000C0u},
                                               {1.0f, 0xC0C000u}, {1.0f, 0x00C0C0u}, {1.0f, 0xC000C0u}};
};

// A bat taking off at the origin, unturned, of scale 2: over eight stage
// frames from flap phase 5 it shows frames 3 2 1 0 1 2 3 4 (the sequence
// 0 1 2 3 4 3 2 1 by (phase + frame) mod 8), covering 2 units either side;
// perched, it shows its hanging frame.
TEST_F(Stg25BatDraw, FlyingBatsFlapThroughTheirFramesAtTheirScale) {
    Task* t = OneBat();
    ASSERT_EQ(t->display, &stg25::BatFlockDisplay);
    BatRecord* bat = stg25::FirstBat(t);
    ASSERT_NE(bat, nullptr);
    bat->position = {0.0f, 0.0f, 0.0f};
    bat->pitch = bat->yaw = bat->roll = 0;
    bat->scale = 2.0f;
    bat->flapPhase = 5;
    bat->state = kBatTakingOff;
    const int sequence[8] = {0, 1, 2, 3, 4, 3, 2, 1};
    const uint32_t colours[6] = {0xC00000u, 0x00C000u, 0x0000C0u, 0xC0C000u, 0x00C0C0u, 0xC000C0u};
    for (uint32_t frame = 0; frame < 8; ++frame) {
        StageFrameCounter = frame;
        const auto picture = Draw(&stg25::BatFlockDisplay, t);
        const uint32_t expected = colours[sequence[(5 + frame) % 8]];
        EXPECT_TRUE(modeltest::Near(At(picture, 0.0f, 0.0f), expected, 8))
            << frame << std::hex << " " << At(picture, 0.0f, 0.0f);
        EXPECT_TRUE(modeltest::Near(At(picture, 1.8f, 0.0f), expected, 8)) << frame;
        EXPECT_TRUE(modeltest::Near(At(picture, 2.3f, 0.0f), 0u, 8)) << frame;
    }
    bat->state = kBatPerched;
    const auto hanging = Draw(&stg25::BatFlockDisplay, t);
    EXPECT_TRUE(modeltest::Near(At(hanging, 0.0f, 0.0f), colours[5], 8)) << std::hex << At(hanging, 0.0f, 0.0f);
    FreeTask(t);
}

// The sample tree's records: every warp pad and bat item is found as the
// kind of model its object draws, and the sample bat shows in its own colour
// flying and hanging.
class Stg25WarpBatSample : public Stg25BatDraw {
protected:
    void SetUp() override {
        Stg25BatDraw::SetUp();
        if (HasFatalFailure()) return;
        for (auto& o : Stg25ObjDataOverride) o = nullptr;
    }
    void TearDown() override {
        ReleaseDataModule();
        Stg25BatDraw::TearDown();
    }
    void LoadModule(const fixture::PeDataModuleBuilder& b) {
        const std::vector<uint8_t> image = b.Build();
        std::filesystem::create_directories("resource/gd_PC/DLL/Win32");
        std::ofstream("resource/gd_PC/DLL/Win32/Data_DLL.dll", std::ios::binary)
            .write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
        ASSERT_EQ(LoadDataModule(), 1);
    }
};

TEST_F(Stg25WarpBatSample, TheSampleRecordsGiveEveryModelAndShowTheBat) {
    fixture::PeDataModuleBuilder b;
    fixture::AddStage25WarpBatData(b, {});
    LoadModule(b);
    EXPECT_NE(Stg25ObjFinds().MeshNode(Stg25ObjData::WarpPadMesh), nullptr);
    EXPECT_NE(Stg25ObjFinds().ChunkNode(Stg25ObjData::WarpFlatPad), nullptr);
    EXPECT_NE(Stg25ObjFinds().Texlist(Stg25ObjData::WarpPadTexlist), nullptr);
    EXPECT_NE(Stg25ObjFinds().Texlist(Stg25ObjData::WarpFlatTexlist), nullptr);
    EXPECT_NE(Stg25ObjFinds().Texlist(Stg25ObjData::BatTexlist), nullptr);
    for (const Stg25ObjData item : {Stg25ObjData::BatFrame0, Stg25ObjData::BatFrame1, Stg25ObjData::BatFrame2,
                                    Stg25ObjData::BatFrame3, Stg25ObjData::BatFrame4, Stg25ObjData::BatFrame5})
        EXPECT_NE(Stg25ObjFinds().ChunkNode(item), nullptr) << Stg25ObjFinds().Name(item);
    Task* t = OneBat();
    BatRecord* bat = stg25::FirstBat(t);
    ASSERT_NE(bat, nullptr);
    bat->position = {0.0f, 0.0f, 0.0f};
    bat->pitch = bat->yaw = bat->roll = 0;
    bat->scale = 2.0f;
    bat->state = kBatTakingOff;
    const auto flying = Draw(&stg25::BatFlockDisplay, t);
    EXPECT_TRUE(modeltest::Near(At(flying, 0.0f, 0.0f), fixture::kStage25BatColour & 0xFFFFFFu, 10))
        << std::hex << At(flying, 0.0f, 0.0f);
    bat->state = kBatPerched;
    const auto hanging = Draw(&stg25::BatFlockDisplay, t);
    EXPECT_TRUE(modeltest::Near(At(hanging, 0.0f, -2.0f), fixture::kStage25BatHangColour & 0xFFFFFFu, 10))
        << std::hex << At(hanging, 0.0f, -2.0f);
    EXPECT_TRUE(modeltest::Near(At(hanging, 0.0f, 1.0f), 0u, 8)) << std::hex << At(hanging, 0.0f, 1.0f);
    FreeTask(t);
}

}  // namespace
