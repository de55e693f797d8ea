// Stage 18's breakable crates: a stack of three whose bottom crate breaks
// (each crate above falls 20 and keeps the drop in its slot), the pieces of
// the crate's look, the sound, score and rumble of a break (none for the
// runner's dash), the freed animal (level 10 always, level 9 with 9 in 100 by
// a seeded histogram), the floor kept out of the work slots (the memory census
// of a crate that found its floor and was freed), and by pixels the look.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "platform/crt.h"
#include "port/vx_chunk.h"
#include "port/vx_math.h"
#include "port/vx_object.h"
#include "src/kernel/memory.h"
#include "src/kernel/task.h"
#include "src/land/c_colli.h"
#include "src/land/land.h"
#include "src/object/crash3d.h"
#include "src/object/minimal.h"
#include "src/object/o_carry.h"
#include "src/object/set.h"
#include "src/player/score.h"
#include "src/sound/sound.h"
#include "src/stg18/crate.h"
#include "src/stg18/stg18_data.h"
#include "tests/support/colour_chunk_square.h"
#include "tests/support/low_object.h"
#include "tests/support/scenery_scene.h"
#include "tests/support/stage_draw_scene.h"
#include "tests/support/stage_scenery_rigs.h"

namespace {

struct CratePieces18 {
    uint32_t count = stg18::kCratePieceCount;
    stg18::CratePieceRow rows[stg18::kCratePieceCount]{};
};

class Stg18CrateTest : public stagetest::StageSceneryRig<Stg18DataOverride> {
protected:
    void SetUp() override {
        StageSceneryRig::SetUp();
        if (HasFatalFailure()) return;
        ResetStackedObjects();
        for (auto& r : pieces_->rows) {
            r.model = &piece_.model;
            r.count = 1;
        }
        // The break's effect 0x1010 is row 0x10 of table slot 1.
        sound_.Stop();
        sound_.Start({0, 1});
        ResetSoundCallRecord();
    }
    void TearDown() override {
        ResetStackedObjects();
        LastSpawnedMinimal = nullptr;
        StageSceneryRig::TearDown();
    }
    Task* Crate(VxVector at, uint16_t angleZ = 0, float scaleX = 0.0f, uint16_t angleX = 0) {
        Task* t = Place(&stg18::ObjectWpcont, at, {angleX, 0, angleZ});
        if (t == nullptr) return nullptr;
        t->objectWork->scale = {scaleX, 0.0f, 0.0f};
        t->exec(t);
        return t;
    }
    static int PieceCount() {
        int n = 0;
        for (const CrashDebris* d = CrashDebrisList(); d != nullptr; d = d->next) ++n;
        return n;
    }
    // Steps until the crate has left the intact state, at most n.
    bool StepsUntilBreaking(Task* t, int n = 4) {
        for (int i = 0; i < n; ++i) {
            Step();
            if (t->objectWork->nextAction != stg18::kCrateIntact) return true;
        }
        return false;
    }
    modeltest::ColourChunkSquare piece_{2.0f, 0x806040};
    lowtest::LowObject<CratePieces18> pieces_;
};

// The bottom crate of three is hit: the two above it fall by 20 each (the
// common stacked-object rule adds 20 for each broken crate below) and come
// to rest 20 lower, their slots keeping one drop each; the broken crate's
// placement is destroyed.
TEST_F(Stg18CrateTest, BreakingTheBottomOfThreeDropsEachAboveBy20) {
    Task* bottom = Crate({10.0f, 0.0f, 0.0f});
    Task* middle = Crate({10.0f, 20.0f, 0.0f});
    Task* top = Crate({10.0f, 40.0f, 0.0f});
    ASSERT_NE(top, nullptr);
    ASSERT_EQ(bottom->exec, &stg18::ObjectWpcontExec);
    SetPlayer(0, 62, {10.0f, 8.0f, 0.0f});
    ASSERT_TRUE(StepsUntilBreaking(bottom));
    SetPlayer(0, 0, {200.0f, 0.0f, 0.0f});
    for (int i = 0; i < 120; ++i) Step();
    EXPECT_FALSE(TaskAlive(bottom));
    for (auto [crate, rest] : {std::pair{middle, 0.0f}, std::pair{top, 20.0f}}) {
        ASSERT_TRUE(TaskAlive(crate));
        EXPECT_NEAR(crate->objectWork->pos.y, rest, 1e-4f);
        EXPECT_EQ(crate->objectWork->scale.y, 0.0f);  // no drop pending
        EXPECT_EQ(crate->objectWork->scale.z, 0.0f);  // at rest
        EXPECT_EQ(crate->setEntry->savedByte, 1);
        EXPECT_EQ(crate->objectWork->nextAction, stg18::kCrateIntact);
    }
}

// A break: 14 puffs aside, the look's 24 pieces fly after three frames,
// effect 0x1010 plays at volume offset 127 for 80 frames, 20 points, and the
// breaker is stopped with a rumble (7, strength 3); the runner's dash
// (character 0 in action 69) breaks it without the stop.
TEST_F(Stg18CrateTest, ABreakScoresSoundsAndFliesTheLooksPieces) {
    struct Case {
        int character;
        uint8_t action;
        bool rumbles;
    };
    for (const Case c : {Case{0, 62, true}, Case{0, 69, false}, Case{1, 65, true}}) {
        SCOPED_TRACE(testing::Message() << c.character << " " << int(c.action));
        ResetWorld();
        ResetStackedObjects();
        StopAllSoundEffects();
        ResetSoundCallRecord();
        Stg18DataOverride[int(Stg18Data::CratePieces1)] = pieces_.get();
        Task* crate = Crate({10.0f, 0.0f, 0.0f}, 0, 3.0f);  // odd scale x: look 1
        const int32_t score = LiveCounters.score;
        SetPlayer(c.character, c.action, {10.0f, 8.0f, 0.0f});
        ASSERT_TRUE(StepsUntilBreaking(crate));
        EXPECT_EQ(LiveCounters.score, score + 20);
        int32_t life = 0;
        ASSERT_EQ(Playing(stg18::kCrateBreakSound, SoundOwnerKey(crate->objectWork), &life), 1);
        EXPECT_GE(life, 79);
        EXPECT_LE(life, 80);
        if (c.rumbles) {
            ASSERT_EQ(VibrateCallRecord().size(), 1u);
            EXPECT_EQ(VibrateCallRecord()[0], (VibrateCall{0, 7, 0, 3}));
        } else {
            EXPECT_TRUE(VibrateCallRecord().empty());
        }
        SetPlayer(0, 0, {200.0f, 0.0f, 0.0f});
        for (int i = 0; i < 3; ++i) Step();
        EXPECT_EQ(PieceCount(), 0);  // still breaking
        Step();
        EXPECT_EQ(PieceCount(), stg18::kCratePieceCount);
    }
}

// Look 0's table is not asked for by a crate of look 1, and a crate without
// its table breaks without pieces.
TEST_F(Stg18CrateTest, ACrateWithoutItsLooksPiecesBreaksWithoutThem) {
    Stg18DataOverride[int(Stg18Data::CratePieces0)] = pieces_.get();
    Task* crate = Crate({10.0f, 0.0f, 0.0f}, 0, 1.0f);
    SetPlayer(0, 62, {10.0f, 8.0f, 0.0f});
    ASSERT_TRUE(StepsUntilBreaking(crate));
    for (int i = 0; i < 6; ++i) Step();
    EXPECT_EQ(PieceCount(), 0);
    EXPECT_FALSE(TaskAlive(crate));
}

// The freed animal: level n (the Z angle's high nibble) frees one when n is
// 10 or more, or with chance n in 100; level 0 never.
TEST_F(Stg18CrateTest, TheAnimalChanceFollowsTheLevel) {
    struct Case {
        int32_t level;
        float r;
        bool frees;
    };
    const Case cases[] = {{0, 0.0f, false},    {1, 0.0099f, true},  {1, 0.0101f, false}, {9, 0.0899f, true},
                          {9, 0.0901f, false}, {10, 0.9999f, true}, {15, 0.9999f, true}};
    for (const Case& c : cases) EXPECT_EQ(stg18::CrateFreesAnimal(c.level, c.r), c.frees) << c.level << " " << c.r;
}

// Broken crates of level 10 always free an animal; of level 9 about 9 in 100
// (seeded: 3,000 crates, within four standard deviations of 270); of level 0
// none. The selector is the low nibble.
TEST_F(Stg18CrateTest, BrokenCratesFreeAnimalsByASeededHistogram) {
    crt::srand(18);
    struct Case {
        uint16_t angleZ;
        int trials;
        int least, most;
    };
    for (const Case c : {Case{0xA1, 200, 200, 200}, Case{0x92, 3000, 270 - 63, 270 + 63}, Case{0x05, 200, 0, 0}}) {
        int freed = 0;
        for (int i = 0; i < c.trials; ++i) {
            Task* crate = Crate({10.0f, 0.0f, 0.0f}, c.angleZ);
            ASSERT_NE(crate, nullptr);
            crate->objectWork->nextAction = stg18::kCrateBroken;
            LastSpawnedMinimal = nullptr;
            crate->exec(crate);
            if (LastSpawnedMinimal != nullptr) {
                ++freed;
                FreeTask(LastSpawnedMinimal);
            }
            EXPECT_EQ(crate->exec, &FreeTask);
            FreeTask(crate);
            SweepDeferredFree(1);
        }
        EXPECT_GE(freed, c.least) << std::hex << c.angleZ;
        EXPECT_LE(freed, c.most) << std::hex << c.angleZ;
    }
}

// The floor found below the crate lives in a field of its own: no work slot
// holds it, it is asked every 32 frames until found, and freeing the crate
// frees no block the census did not count (the rig's tear-down compares the
// census; a float freed as a record would stop the sanitizer build).
TEST_F(Stg18CrateTest, TheFloorHeightIsNoWorkRecord) {
    scenerytest::SolidSquare floor(40.0f, 0.0f, 60.0f);
    LandObjectNode* n = AllocLandObject();
    ASSERT_NE(n, nullptr);
    n->node = floor.node;
    n->node.pos[0] = 10.0f;
    n->node.pos[1] = -3.0f;
    Task* ground = CreateTaskWithWorks(kTaskWorkObject, 2, &EmptyFunction, "ground");
    ASSERT_NE(ground, nullptr);
    ground->objectWork->flags = 0x100;
    ASSERT_EQ(AddDynamicCollision(1, ground, &n->node), 0);
    UpdateLandPolygonCache();
    SweepDeferredFree(1);
    const size_t before = GameBlocksHeld();
    Task* crate = Crate({10.0f, 0.0f, 0.0f});
    ASSERT_NE(crate, nullptr);
    EXPECT_EQ(stg18::CrateFloor(crate), stg18::kCrateNoFloor);
    for (int i = 0; i < 31; ++i) Step();
    EXPECT_EQ(stg18::CrateFloor(crate), stg18::kCrateNoFloor);  // not yet asked
    Step();
    EXPECT_NEAR(stg18::CrateFloor(crate), -3.0f, 1e-3f);
    EXPECT_EQ(crate->userWork, nullptr);
    EXPECT_EQ(crate->velocityWork, nullptr);
    EXPECT_EQ(crate->auxWork, nullptr);
    FreeTask(crate);
    SweepDeferredFree(1);
    EXPECT_EQ(GameBlocksHeld(), before);
    RemoveDynamicCollision(ground, &n->node);
    FreeLandObject(n);
}

// By pixels: the crate draws its look's model (odd scale x: look 1), or a
// plain box in the crate's colour without it.
class Stg18CrateDrawTest : public stagetest::StageDrawScene<Stg18DataOverride> {};

TEST_F(Stg18CrateDrawTest, TheCrateDrawsItsLook) {
    modeltest::ColourChunkSquare look0(1.0f, 0xFF0000);
    modeltest::ColourChunkSquare look1(1.0f, 0x00FF00);
    Stg18DataOverride[int(Stg18Data::CrateModel0)] = &look0.node;
    Stg18DataOverride[int(Stg18Data::CrateModel1)] = &look1.node;
    Task* t = CreateTaskWithWorks(kTaskWorkObject, 2, &EmptyFunction, "crate");
    ASSERT_NE(t, nullptr);
    t->objectWork->pos = {0.0f, 0.0f, 0.0f};
    for (const auto& [scaleX, colour] :
         {std::pair{0.0f, 0xFF0000u}, std::pair{1.0f, 0x00FF00u}, std::pair{2.5f, 0xFF0000u}}) {
        t->objectWork->scale.x = scaleX;
        const std::vector<uint8_t> frame = Draw(&stg18::ObjectWpcontDisplay, t);
        EXPECT_EQ(At(frame, 0.5f, 0.5f), colour) << scaleX;
        EXPECT_NE(At(frame, 1.3f, 0.0f), colour) << scaleX;
    }
    // Without the model: a plain box of the crate's size standing on its
    // position, seen face on from its front.
    Stg18DataOverride[int(Stg18Data::CrateModel0)] = nullptr;
    t->objectWork->scale.x = 0.0f;
    t->objectWork->pos = {0.0f, -10.0f, -40.0f};
    const std::vector<uint8_t> plain = Draw(&stg18::ObjectWpcontDisplay, t);
    EXPECT_TRUE(modeltest::Near(At(plain, 0.0f, 0.0f), stg18::kCratePlainColour & 0xFFFFFFu, 40))
        << std::hex << At(plain, 0.0f, 0.0f);
    FreeTask(t);
}

}  // namespace
