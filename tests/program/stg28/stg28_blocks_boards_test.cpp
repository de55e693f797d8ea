// Stage 28's pyramid and boards: the pyramid's load (contents byte kept,
// angle z cleared, three shapes, carriable, its move record with the floor
// restitution 0.39), its first lift freeing an animal with chance n x 0.1 +
// 0.05 (0x30: 0.35, by the roll's draw), never on a later lift or without
// contents, its destructor giving the move record back; the board's design
// (unsigned remainder) and glow level, and by pixels its glow pulse.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "platform/crt.h"
#include "src/kernel/task.h"
#include "src/kernel/world_freeze.h"
#include "src/land/c_colli.h"
#include "src/object/minimal.h"
#include "src/object/o_carry.h"
#include "src/object/set.h"
#include "src/player/player.h"
#include "src/stg28/blocks_boards.h"
#include "src/stg28/stg28_data.h"
#include "tests/support/colour_chunk_square.h"
#include "tests/support/scenery_scene.h"
#include "tests/support/stage_draw_scene.h"

namespace stg28_blocks_boards_test {

using namespace stg28;

class Stg28PyramidTest : public scenerytest::SceneryScene {
protected:
    Task* Pyramid(int16_t angleZ, SetObjectSlot* slot) {
        Task* t = CreateTaskWithWorks(kTaskWorkVelocity | kTaskWorkObject, 2, &LoadPyramid28, "PYRAMID");
        *slot = SetObjectSlot{};
        slot->task = t;
        slot->flags = kSetSlotLoaded | kSetSlotActive;
        slot->unloadRangeSquared = kSetUnloadRangeSquared;
        t->setEntry = slot;
        t->objectWork->ang = {0x100, 0x200, angleZ};
        t->exec(t);
        return t;
    }
    void Lift(Task* t) {
        t->objectWork->flags = uint16_t(t->objectWork->flags | kObjectFlagHeld);
        works_[0].carriedObject = t;
    }
    void Drop(Task* t) {
        t->objectWork->flags = uint16_t(t->objectWork->flags & ~kObjectFlagHeld);
        works_[0].carriedObject = nullptr;
    }
};

TEST_F(Stg28PyramidTest, TheLoadKeepsTheContentsAndMakesItCarriable) {
    SetObjectSlot slot;
    Task* t = Pyramid(0x1235, &slot);
    EXPECT_EQ(t->exec, &CarriableObjectExec);
    EXPECT_EQ(t->objectWork->character, 0x35);
    EXPECT_EQ(t->objectWork->ang.z, 0);
    EXPECT_EQ(t->objectWork->kind, 10) << "carriable";
    const CollisionRecord* r = t->objectWork->collision;
    ASSERT_NE(r, nullptr);
    ASSERT_EQ(r->shapeCount, 3);
    EXPECT_EQ(r->shapes[0].form, kShapeCylinder);
    EXPECT_EQ(r->shapes[0].classMask, 0x70);
    EXPECT_EQ(r->shapes[0].flags, 0x2400u);
    EXPECT_FLOAT_EQ(r->shapes[0].a, 15.0f);
    EXPECT_FLOAT_EQ(r->shapes[0].b, 4.0f);
    EXPECT_FLOAT_EQ(r->shapes[1].a, 3.358f);
    EXPECT_FLOAT_EQ(r->shapes[1].centre.y, 1.6573f);
    EXPECT_EQ(r->shapes[1].classMask, 0x27);
    EXPECT_FLOAT_EQ(r->shapes[2].a, 3.8f);
    EXPECT_EQ(r->shapes[2].classMask, 0x77);
    const ObjectMoveWork* w = GetObjectMoveWork(t);
    ASSERT_NE(w, nullptr);
    EXPECT_FLOAT_EQ(w->floorRestitution, 0.39f);
    EXPECT_FLOAT_EQ(w->wallRestitution, 0.8f);
    EXPECT_NE(w->flags & kCarryMayRest, 0u);
    // The destructor gives the move record back and clears the slot.
    t->destructor(t);
    EXPECT_EQ(t->auxWork, nullptr);
    t->destructor(t);
}

// The first lift's roll takes one draw r; an animal when n x 0.1 + 0.05 > r.
// Seeded just before the lift: a draw below 0.35 and one from 0.35 to 0.45
// (an animal for n = 4, not for 3).
TEST_F(Stg28PyramidTest, TheFirstLiftFreesAnAnimalWithItsChanceAndNoLaterOne) {
    auto firstDraw = [](uint32_t seed) {
        crt::srand(seed);
        return double(crt::rand()) / 32768.0;
    };
    uint32_t below = 0, just = 0;
    for (uint32_t s = 1; s < 100000 && (below == 0 || just == 0); ++s) {
        const double r = firstDraw(s);
        if (below == 0 && r < 0.35) below = s;
        if (just == 0 && r >= 0.35 && r < 0.45) just = s;
    }
    ASSERT_NE(below, 0u);
    ASSERT_NE(just, 0u);
    struct Case {
        int16_t contents;
        uint32_t seed;
        bool animal;
    } const cases[] = {{0x30, below, true}, {0x30, just, false}, {0x40, just, true}, {0x00, below, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.contents << std::dec << " seed " << c.seed);
        SetObjectSlot slot;
        Task* t = Pyramid(c.contents, &slot);
        LastSpawnedMinimal = nullptr;
        Lift(t);
        crt::srand(c.seed);
        t->exec(t);
        EXPECT_EQ(LastSpawnedMinimal != nullptr, c.animal);
        EXPECT_EQ(slot.savedByte, 1);
        // A later lift, whatever the draw: nothing.
        Drop(t);
        t->exec(t);
        LastSpawnedMinimal = nullptr;
        Lift(t);
        crt::srand(below);
        t->exec(t);
        EXPECT_EQ(LastSpawnedMinimal, nullptr);
        Drop(t);
        FreeAllTasks();
        SweepDeferredFree(1);
        MakePlayer();
    }
}

TEST(Stg28BoardTest, TheDesignTakesAnUnsignedRemainderAndTheGlowPulses) {
    struct Case {
        float z;
        int32_t design;
    } const designs[] = {{1.0f, 1}, {-1.5f, 1}, {2.0f, 0}, {std::numeric_limits<float>::quiet_NaN(), 0}, {1e20f, 0}};
    for (const Case& c : designs) EXPECT_EQ(Board28Design(c.z), c.design) << c.z;
    // c <= 4: trunc(c x 0.25 x 208); else trunc((59 - c) / 54 x 208).
    struct Glow {
        uint32_t frames, level;
    } const glows[] = {{0, 0}, {1, 52}, {4, 208}, {5, 208}, {32, 104}, {58, 3}, {59, 0}, {61, 52}};
    for (const Glow& g : glows) EXPECT_EQ(Board28GlowLevel(g.frames), g.level) << g.frames;
}

class Stg28BoardDrawTest : public stagetest::StageDrawScene<Stg28DataOverride> {
protected:
    void SetUp() override {
        StageDrawScene::SetUp();
        if (HasFatalFailure()) return;
        savedFrame_ = StageFrameCounter;
        Stg28DataOverride[int(Stg28Data::Board0)] = &board_.node;
        Stg28DataOverride[int(Stg28Data::BoardGlow0)] = &glow_.node;
    }
    void TearDown() override {
        StageFrameCounter = savedFrame_;
        StageDrawScene::TearDown();
    }
    uint32_t savedFrame_ = 0;
    modeltest::ColourChunkSquare board_{0.4f, 0x000000u};
    modeltest::ColourChunkSquare glow_{0.2f, 0xFFFFFFu};
};

// The glow is added over the (black) board: grey at the glow level.
TEST_F(Stg28BoardDrawTest, TheGlowIsAddedAtItsLevel) {
    Task* t = CreateTaskWithWorks(kTaskWorkObject, 2, &LoadBoard28, "BOARD");
    SetObjectSlot slot{};
    slot.flags = kSetSlotLoaded | kSetSlotActive | kSetSlotKeepLoaded;
    slot.task = t;
    t->setEntry = &slot;
    t->exec(t);
    ASSERT_EQ(t->display, &Board28Display);
    struct Case {
        uint32_t frames;
        int grey;
    } const cases[] = {{4, 208}, {32, 104}, {59, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frames);
        StageFrameCounter = c.frames;
        const std::vector<uint8_t> f = Draw(t->display, t);
        // White times g / 255 in every channel, added (source one,
        // destination one) over black: grey g.
        EXPECT_TRUE(stagetest::NearGrey(At(f, 0.0f, 0.0f), c.grey, 4)) << std::hex << At(f, 0.0f, 0.0f);
        EXPECT_EQ(At(f, 0.3f, 0.0f), 0u) << "the board itself is black";
    }
    FreeTask(t);
}

}  // namespace stg28_blocks_boards_test
