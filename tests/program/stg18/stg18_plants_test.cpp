// Stage 18's bushes, swaying plants and butterflies: a bush rustles (effect
// 8 at volume offset 50) only for player 0 on the ground, inside its touch
// cylinder (a table of the three kinds' edges), at forward speed 0.2 or more;
// a rustle runs the look's motion once and a touch meanwhile is ignored; the
// plants' frames wrap at 19 (speed |scale y + 1|); a flock of Z angle n has n
// butterflies with their drawn parameters and frees them all; and by pixels
// the wing frame (frame / 2 + phase) mod 3 and the sample tree's plants,
// bushes and butterflies. (The flight itself is tested with the shared
// execs.)
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/crt.h"
#include "port/qtx_datadll.h"
#include "port/vx_motion.h"
#include "port/vx_object.h"
#include "src/kernel/memory.h"
#include "src/kernel/task.h"
#include "src/kernel/world_freeze.h"
#include "src/player/player_flags.h"
#include "src/sound/sound.h"
#include "src/stagecommon/stage_execs.h"
#include "src/stg18/plants.h"
#include "src/stg18/stg18_data.h"
#include "tests/support/colour_chunk_square.h"
#include "tests/support/low_object.h"
#include "tests/support/resource_tree.h"
#include "tests/support/scenery_scene.h"
#include "tests/support/stage_draw_scene.h"
#include "tests/support/stage_scenery_rigs.h"
#include "tools/fixture/pe_writer.h"
#include "tools/fixture/sample_stage18_props.h"

namespace {

class Stg18PlantsTest : public stagetest::StageSceneryRig<Stg18DataOverride> {
protected:
    void SetUp() override {
        StageSceneryRig::SetUp();
        if (HasFatalFailure()) return;
        savedFrame_ = StageFrameCounter;
        StageFrameCounter = 0;
    }
    void TearDown() override {
        StageFrameCounter = savedFrame_;
        StageSceneryRig::TearDown();
    }
    // Player 0 at p, on the ground or not, at forward speed v.
    void Runner(VxVector p, float v, bool grounded = true) {
        players_[0]->objectWork->pos = p;
        players_[0]->objectWork->flags = grounded ? kPlayerFlagOnGround : 0;
        works_[0].localSpeed.x = v;
    }
    uint32_t savedFrame_ = 0;
};

// The touch cylinder with k = scale x + 1: from 15 below the bush to k H
// above it, horizontally closer than k R (H, R: 14, 4; 12, 7; 6, 7).
TEST_F(Stg18PlantsTest, TheTouchCylindersOfTheThreeBushes) {
    struct Case {
        stg18::BushKind kind;
        float k;
        VxVector point;
        bool inside;
    };
    const VxVector at = {100.0f, 20.0f, -50.0f};
    const Case cases[] = {
        {stg18::BushKind::Sasa, 1.0f, {103.9f, 20.0f, -50.0f}, true},
        {stg18::BushKind::Sasa, 1.0f, {104.0f, 20.0f, -50.0f}, false},
        {stg18::BushKind::Sasa, 1.0f, {100.0f, 34.0f, -50.0f}, true},
        {stg18::BushKind::Sasa, 1.0f, {100.0f, 34.1f, -50.0f}, false},
        {stg18::BushKind::Sasa, 1.0f, {100.0f, 5.0f, -50.0f}, true},
        {stg18::BushKind::Sasa, 1.0f, {100.0f, 4.9f, -50.0f}, false},
        {stg18::BushKind::Sasa, 2.0f, {100.0f, 47.9f, -42.1f}, true},
        {stg18::BushKind::Flower, 1.0f, {104.9f, 20.0f, -45.1f}, true},   // 6.93 across
        {stg18::BushKind::Flower, 1.0f, {105.0f, 20.0f, -45.0f}, false},  // 7.07 across
        {stg18::BushKind::Flower, 1.0f, {100.0f, 32.1f, -50.0f}, false},
        {stg18::BushKind::Leaf, 3.0f, {100.0f, 38.0f, -30.1f}, true},
        {stg18::BushKind::Leaf, 3.0f, {100.0f, 38.1f, -50.0f}, false},
        {stg18::BushKind::Leaf, 3.0f, {100.0f, 20.0f, -29.0f}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(stg18::InsideBush(c.kind, c.k, at, c.point), c.inside)
            << int(c.kind) << " k " << c.k << " at " << c.point.x << " " << c.point.y << " " << c.point.z;
}

// Player 0 in the bush on the ground rustles it from speed 0.2 on: effect 8
// owned by the bush at volume offset 50; slower, in the air or outside, it
// stays still and silent.
TEST_F(Stg18PlantsTest, BelowSpeedPointTwoNoBushRustles) {
    struct Case {
        float speed;
        bool grounded;
        float x;
        bool rustles;
    };
    const Case cases[] = {{0.0f, true, 10.0f, false}, {0.19f, true, 10.0f, false}, {0.2f, true, 10.0f, true},
                          {2.5f, true, 10.0f, true},  {2.5f, false, 10.0f, false}, {2.5f, true, 20.0f, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.speed << " " << c.grounded << " " << c.x);
        ResetWorld();
        StopAllSoundEffects();
        Task* bush = Loaded(&stg18::ObjectFlower, {10.0f, 0.0f, 0.0f});
        ASSERT_NE(bush, nullptr);
        ASSERT_EQ(bush->exec, &stg18::BushExec);
        Runner({c.x, 5.0f, 0.0f}, c.speed, c.grounded);
        Step();
        EXPECT_EQ(stg18::BushRustleFrame(bush) != 0, c.rustles);
        int32_t life = 0;
        const int playing = Playing(stg18::kBushSound, SoundOwnerKey(bush->objectWork), &life);
        EXPECT_EQ(playing, c.rustles ? 1 : 0);
        if (c.rustles) {
            for (const SoundChannel& ch : SoundChannels)
                if ((ch.state & kChannelUsed) != 0 && ch.owner == SoundOwnerKey(bush->objectWork)) {
                    EXPECT_EQ(ch.volumeOffset, 50);
                }
        }
    }
}

// A rustle runs the look's motion once (six frames here): frames 1 to 5,
// then still; a touch during it is ignored, the next one rustles again. The
// odd look takes the second motion.
TEST_F(Stg18PlantsTest, ARustleRunsItsMotionOnceAndIgnoresTouchesMeanwhile) {
    modeltest::ColourChunkSquare tree(3.0f, 0x30A030);
    lowtest::LowObject<VxMotion> six;
    six->frameCount = 6;
    lowtest::LowObject<VxMotion> nine;
    nine->frameCount = 9;
    Stg18DataOverride[int(Stg18Data::SasaModel0)] = &tree.node;
    Stg18DataOverride[int(Stg18Data::SasaModel1)] = &tree.node;
    Stg18DataOverride[int(Stg18Data::SasaRustle0)] = six.get();
    Stg18DataOverride[int(Stg18Data::SasaRustle1)] = nine.get();
    for (const auto& [scaleZ, frames] : {std::pair{0.0f, 6}, std::pair{-3.0f, 9}}) {
        ResetWorld();
        StopAllSoundEffects();
        ResetSoundCallRecord();
        Task* bush = Place(&stg18::ObjectSasa, {10.0f, 0.0f, 0.0f});
        bush->objectWork->scale.z = scaleZ;
        bush->exec(bush);
        Runner({10.0f, 0.0f, 0.0f}, 1.0f);
        std::vector<int> seen;
        for (int i = 0; i < frames + 1; ++i) {
            Step();
            seen.push_back(stg18::BushRustleFrame(bush));
        }
        std::vector<int> expected;
        for (int f = 1; f < frames; ++f) expected.push_back(f);
        expected.push_back(0);
        expected.push_back(1);
        EXPECT_EQ(seen, expected) << scaleZ;
        EXPECT_EQ(SoundCallCount("PlaySoundEffect"), 2);
    }
}

// The plants' frames advance by |scale y + 1| and wrap at 19 (to 0 when one
// wrap is not enough); scale y = -1 stands still at 0.
TEST_F(Stg18PlantsTest, PlantFramesWrapAtNineteen) {
    struct Case {
        float frame, scaleY, next;
    };
    const Case cases[] = {{0.0f, -1.0f, 0.0f}, {18.0f, 0.0f, 0.0f},   {18.5f, 0.5f, 1.0f},
                          {0.0f, 40.0f, 0.0f}, {10.0f, -3.0f, 12.0f}, {17.0f, 0.0f, 18.0f}};
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(stg18::NextPlantFrame(c.frame, c.scaleY), c.next) << c.frame << " " << c.scaleY;
    Task* still = Place(&stg18::ObjectPlant3, {10.0f, 0.0f, 0.0f});
    still->objectWork->scale = {0.0f, -1.0f, 7.0f};
    still->exec(still);
    EXPECT_EQ(still->objectWork->scale.z, 0.0f);  // the load starts at frame 0
    for (int i = 0; i < 30; ++i) Step();
    EXPECT_EQ(still->objectWork->scale.z, 0.0f);
    Task* moving = Place(&stg18::ObjectPlant2, {10.0f, 0.0f, 0.0f});
    moving->objectWork->scale = {0.0f, 2.0f, 0.0f};
    moving->exec(moving);
    for (int i = 0; i < 7; ++i) Step();
    EXPECT_FLOAT_EQ(moving->objectWork->scale.z, 2.0f);  // 21 frames: one wrap
}

// A flock of Z angle n holds n butterflies (none for 0 or less), newest
// first, each link naming the pointer that points to it, with kinds 0-2,
// sizes 1-1.25, height rates 32-47, pitch and yaw rates of 48-95 negated when
// odd; the destructor frees them all (the rig's census).
TEST_F(Stg18PlantsTest, AFlockHoldsItsCountOfButterflies) {
    for (const int32_t n : {0, -4, 1, 7}) {
        Task* flock = Place(&stg18::ObjectButterfly_stg18, {0.0f, 10.0f, 0.0f}, {0x800, 0, n});
        flock->objectWork->scale.x = 30.0f;
        flock->exec(flock);
        ASSERT_EQ(flock->exec, &ObjectButterflyExec);
        int count = 0;
        ButterflyEntry** link = reinterpret_cast<ButterflyEntry**>(&flock->userWork);
        for (ButterflyEntry* e = *link; e != nullptr; link = &e->next, e = e->next, ++count) {
            EXPECT_EQ(e->link, link);
            EXPECT_EQ(e->owner, flock);
            EXPECT_GE(e->kind, 0);
            EXPECT_LE(e->kind, 2);
            EXPECT_GE(e->size, 1.0f);
            EXPECT_LT(e->size, 1.25f);
            EXPECT_GE(e->heightRate, 32);
            EXPECT_LT(e->heightRate, 48);
            for (const int32_t rate : {e->pitchRate, e->yawRate}) {
                EXPECT_GE(std::abs(rate), 48);
                EXPECT_LT(std::abs(rate), 96);
                EXPECT_EQ(rate < 0, (std::abs(rate) & 1) == 1) << rate;
            }
            EXPECT_GE(e->phase, 0);
            EXPECT_LT(e->phase, 65536);
        }
        EXPECT_EQ(count, n > 0 ? n : 0);
        FreeTask(flock);
        SweepDeferredFree(1);
    }
}

// By pixels: the wing model drawn is (frame / 2 + phase) mod 3 of the kind's
// three; without the models a plain shape stands in.
class Stg18ButterflyDrawTest : public stagetest::StageDrawScene<Stg18DataOverride> {};

TEST_F(Stg18ButterflyDrawTest, WingsFollowHalfTheFramePlusThePhaseModThree) {
    modeltest::ColourChunkSquare wing0(6.0f, 0xFF0000);
    modeltest::ColourChunkSquare wing1(6.0f, 0x00FF00);
    modeltest::ColourChunkSquare wing2(6.0f, 0x0000FF);
    Stg18DataOverride[int(Stg18Data::ButterflyWing10)] = &wing0.node;
    Stg18DataOverride[int(Stg18Data::ButterflyWing11)] = &wing1.node;
    Stg18DataOverride[int(Stg18Data::ButterflyWing12)] = &wing2.node;
    const uint32_t colours[3] = {0xFF0000u, 0x00FF00u, 0x0000FFu};
    Task* flock = CreateTaskWithWorks(kTaskWorkObject, 2, &EmptyFunction, "flock");
    ASSERT_NE(flock, nullptr);
    flock->destructor = &stg18::ObjectButterflyDestructor_stg18;
    ButterflyEntry* e = stg18::AddButterfly(flock);
    ASSERT_NE(e, nullptr);
    e->kind = 1;
    e->size = 1.0f;
    e->position = {0.0f, 0.0f, 0.0f};
    e->angleX = e->angleY = 0;
    const uint32_t saved = StageFrameCounter;
    struct Case {
        uint32_t frame;
        int32_t phase;
    };
    for (const Case c : {Case{0, 0}, Case{1, 0}, Case{2, 0}, Case{5, 0}, Case{6, 1}, Case{7, 2}, Case{100, 65535}}) {
        StageFrameCounter = c.frame;
        e->phase = c.phase;
        const std::vector<uint8_t> frame = Draw(&stg18::ObjectButterflyDisplay_stg18, flock);
        EXPECT_EQ(At(frame, 0.0f, 0.0f), colours[(c.frame / 2 + uint32_t(c.phase)) % 3]) << c.frame << " " << c.phase;
    }
    StageFrameCounter = saved;
    FreeTask(flock);
}

// By pixels, with the sample tree's records: a swaying plant through its
// motion and shape motion at any frame, a bush still and rustling, and a
// butterfly of each kind in its kind's colour.
TEST_F(Stg18ButterflyDrawTest, TheSampleTreesPlantsBushesAndButterfliesDraw) {
    auto tree = std::make_unique<testtree::ResourceTree>();
    fixture::PeDataModuleBuilder b;
    fixture::AddStage18PropsData(b);
    tree->WriteData("DLL/Win32/Data_DLL.dll", b.Build());
    ASSERT_EQ(LoadDataModule(), 1);
    const auto rgb = [](uint32_t argb) { return argb & 0xFFFFFFu; };
    Task* t = CreateTaskWithWorks(kTaskWorkObject, 2, &EmptyFunction, "plant");
    ASSERT_NE(t, nullptr);
    t->objectWork->pos = {0.0f, -3.0f, 0.0f};
    for (const float frame : {0.0f, 4.5f, 18.0f}) {
        t->objectWork->character = 0;  // PLANT2
        t->objectWork->scale = {0.0f, 0.0f, frame};
        const uint32_t c = At(Draw(&stg18::PlantDisplay, t), 0.0f, 0.0f);
        EXPECT_TRUE(modeltest::Near(c, rgb(fixture::kStage18PlantColour), 8)) << frame << " " << std::hex << c;
    }
    t->objectWork->character = uint8_t(stg18::BushKind::Leaf);
    t->objectWork->scale = {0.0f, 0.0f, 0.0f};
    for (const uint32_t rustle : {0u, 1u, 6u}) {
        TaskSpareWord32(t, 0) = rustle;
        const uint32_t c = At(Draw(&stg18::BushDisplay, t), 0.0f, 0.0f);
        EXPECT_TRUE(modeltest::Near(c, rgb(fixture::kStage18BushColour), 8)) << rustle << " " << std::hex << c;
    }
    t->destructor = &stg18::ObjectButterflyDestructor_stg18;
    ButterflyEntry* e = stg18::AddButterfly(t);
    ASSERT_NE(e, nullptr);
    e->size = 1.0f;
    e->phase = 0;
    e->position = {0.0f, 0.0f, 0.0f};
    e->angleX = e->angleY = 0;
    const uint32_t saved = StageFrameCounter;
    StageFrameCounter = 0;  // wings open
    for (int kind = 0; kind < 3; ++kind) {
        e->kind = kind;
        const uint32_t c = At(Draw(&stg18::ObjectButterflyDisplay_stg18, t), 0.0f, 0.0f);
        EXPECT_TRUE(modeltest::Near(c, rgb(fixture::kStage18WingColours[kind]), 8)) << kind << " " << std::hex << c;
    }
    StageFrameCounter = saved;
    FreeTask(t);
    ReleaseDataModule();
}

}  // namespace
