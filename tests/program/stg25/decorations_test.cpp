// Stage 25's chamber decorations and wall map: the scorpion turned a
// quarter turn more about X when parameter y's integer part is odd (by
// pixels), the insect's collision switched off by an odd parameter y, the
// shade decal's small variant, the spark's phase; the wall map's marker
// pulse (never below 0.2 of full: 0x33333333) and its overlays' offsets,
// which wrap after 128 frames of scrolling.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>

#include "platform/crt.h"
#include "src/kernel/world_freeze.h"
#include "src/land/c_colli.h"
#include "src/sound/sound.h"
#include "src/stagecommon/stage_helpers.h"
#include "src/stg25/o_decorations.h"
#include "src/stg25/o_machines.h"
#include "src/stg25/o_wall_map.h"
#include "src/stg25/stg25_objects_data.h"
#include "tests/support/colour_chunk_square.h"
#include "tests/support/plain_sound_table.h"
#include "tests/support/scenery_scene.h"
#include "tests/support/stage_draw_scene.h"

namespace {

using namespace stg25;

constexpr uint32_t kBrown = 0xC08040u, kGrey = 0x808080u, kTeal = 0x20C0C0u;

class DecorationsDrawTest : public stagetest::StageDrawScene<Stg25ObjDataOverride> {
protected:
    Task* Loaded(TaskCallback load, VxVector parameters, VxAngle3 ang = {0, 0, 0}, uint32_t works = kTaskWorkObject) {
        Task* t = CreateTaskWithWorks(works, 2, load, "decoration");
        SetObjectSlot& slot = slots_[used_++ % slots_.size()];
        slot = SetObjectSlot{};
        slot.flags = kSetSlotLoaded | kSetSlotActive | kSetSlotKeepLoaded;
        slot.task = t;
        t->setEntry = &slot;
        t->objectWork->ang = ang;
        t->objectWork->scale = parameters;
        t->exec(t);
        return t;
    }
    std::array<SetObjectSlot, 8> slots_{};
    size_t used_ = 0;
};

TEST_F(DecorationsDrawTest, AnOddParameterYTurnsTheScorpionAQuarterTurnAboutX) {
    stagetest::ColourQuadNode quad{-0.3f, 0.3f, -0.3f, 0.3f, 0xC0, 0x80, 0x40};
    std::array<Stg25ModelRow, kScorpionVariants> rows{};
    for (Stg25ModelRow& r : rows) r.node = &quad.node;
    Stg25ObjDataOverride[int(Stg25ObjData::ScorpionModels)] = rows.data();
    struct Case {
        float y;
        bool upright;
    } const cases[] = {{1.0f, false}, {2.0f, true}, {3.5f, false}, {0.0f, true}, {-1.0f, false}};
    for (const Case& c : cases) {
        Task* t = Loaded(&LoadObjectScorpion, {0.0f, c.y, 0.0f});
        EXPECT_EQ(t->exec, CheckRangeOutExec);
        const uint32_t centre = At(Draw(t->display, t), 0.0f, 0.0f);
        EXPECT_EQ(modeltest::Near(centre, kBrown, 24), c.upright) << c.y << " " << std::hex << centre;
        if (!c.upright) {
            EXPECT_EQ(centre, 0u) << c.y << " " << std::hex << centre;
        }
        FreeTask(t);
    }
    // Parameter x scales it (x + 1, x + 1, 1): at 1.0 the quad reaches 0.6.
    Task* big = Loaded(&LoadObjectScorpion, {1.0f, 0.0f, 0.0f});
    Task* plain = Loaded(&LoadObjectScorpion, {0.0f, 0.0f, 0.0f});
    EXPECT_TRUE(modeltest::Near(At(Draw(big->display, big), 0.5f, 0.5f), kBrown, 24));
    EXPECT_EQ(At(Draw(plain->display, plain), 0.5f, 0.5f), 0u);
}

TEST_F(DecorationsDrawTest, TheShadeDecalsVariantIsParameterZModTwo) {
    modeltest::ColourChunkSquare large{0.4f, kGrey}, small{0.4f, kTeal};
    std::array<Stg25ModelRow, kShadeVariants> rows{};
    rows[0].node = &large.node;
    rows[1].node = &small.node;
    Stg25ObjDataOverride[int(Stg25ObjData::ShadeModels)] = rows.data();
    struct Case {
        float z;
        uint32_t colour;
    } const cases[] = {{3.0f, kTeal}, {0.0f, kGrey}, {-2.9f, kGrey}, {std::numeric_limits<float>::quiet_NaN(), kGrey}};
    for (const Case& c : cases) {
        Task* t = Loaded(&LoadObjectShade, {0.0f, 0.0f, c.z});
        EXPECT_TRUE(modeltest::Near(At(Draw(t->display, t), 0.0f, 0.0f), c.colour, 8)) << c.z;
        FreeTask(t);
    }
    // The first two parameters stretch it: (x + 1) across.
    Task* wide = Loaded(&LoadObjectShade, {1.0f, 0.0f, 0.0f});
    EXPECT_TRUE(modeltest::Near(At(Draw(wide->display, wide), 0.6f, 0.0f), kGrey, 8));
}

TEST(ChamberParameterTest, OddIntegerPartsAndUnreadableValues) {
    EXPECT_TRUE(ChamberParameterOdd(1.0f));
    EXPECT_TRUE(ChamberParameterOdd(1.9f));
    EXPECT_TRUE(ChamberParameterOdd(-3.2f));
    EXPECT_FALSE(ChamberParameterOdd(2.0f));
    EXPECT_FALSE(ChamberParameterOdd(0.7f));
    EXPECT_FALSE(ChamberParameterOdd(std::numeric_limits<float>::quiet_NaN()));
}

class InsectTest : public scenerytest::SceneryScene {};

TEST_F(InsectTest, AnOddParameterYLeavesTheInsectUntouchable) {
    for (float y : {0.0f, 1.0f, 2.0f}) {
        SCOPED_TRACE(y);
        Task* t = Place(&LoadObjectInsect, {0.0f, 0.0f, 0.0f});
        ASSERT_NE(t, nullptr);
        t->objectWork->scale = {1.0f, y, 0.0f};
        t->exec(t);
        ASSERT_EQ(t->exec, &ObjectInsectExec);
        ASSERT_NE(t->objectWork->collision, nullptr);
        EXPECT_FLOAT_EQ(t->objectWork->collision->radius, kInsectCollisionRadius);
        // Its shape's sizes grow with x + 1.
        EXPECT_FLOAT_EQ(t->objectWork->collision->shapes[0].a, 20.0f);
        EXPECT_FLOAT_EQ(t->objectWork->collision->shapes[0].b, 6.0f);
        SetPlayer(0, 0, {0.0f, 0.0f, 3.0f});
        Step();
        const bool touched = (t->objectWork->collision->flags & kCollisionTouched) != 0;
        EXPECT_EQ(touched, y != 1.0f);
        FreeTask(t);
        SweepDeferredFree(1);
    }
}

TEST_F(InsectTest, TheSparkTakesARandomPhaseAndShowsFramesInTurn) {
    crt::srand(9);
    const int32_t first = crt::rand() % 64, second = crt::rand() % 64;
    crt::srand(9);
    Task* a = Place(&LoadObjectBiribiri, {0, 0, 0});
    Task* b = Place(&LoadObjectBiribiri, {10, 0, 0});
    a->exec(a);
    b->exec(b);
    EXPECT_EQ(SparkPhase(a), first);
    EXPECT_EQ(SparkPhase(b), second);
    EXPECT_EQ(SparkFrame(60, 10), 6);
    EXPECT_EQ(SparkFrame(0, 64 * 3 + 5), 5);
}

// The spark crackles (effect 0x0007) only while player 0 is within 120.
TEST_F(InsectTest, TheSparkSoundsOnlyForPlayerZeroNearby) {
    soundtest::PlainSoundTables sounds;
    sounds.Start({0}, 16);
    auto crackles = [] {
        bool found = false;
        for (const SoundChannel& c : SoundChannels)
            if ((c.state & kChannelUsed) != 0 && c.effect == kSparkEffect) found = true;
        StopSoundEffectId(kSparkEffect);
        return found;
    };
    Task* t = Place(&LoadObjectBiribiri, {0, 0, 0});
    t->exec(t);
    ASSERT_EQ(t->exec, &ObjectBiribiriExec);
    struct Case {
        VxVector at;
        bool heard;
    } const cases[] = {{{100, 0, 0}, true}, {{0, 119, 0}, true}, {{121, 0, 0}, false}, {{90, 0, 90}, false}};
    for (const Case& c : cases) {
        SetPlayer(0, 0, c.at);
        t->exec(t);
        EXPECT_EQ(crackles(), c.heard) << c.at.x << " " << c.at.y << " " << c.at.z;
    }
    FreeTask(t);
    sounds.Stop();
}

// ---- The wall map

TEST(WallMapPulseTest, TheMarkerNeverFallsBelowAFifthOfFull) {
    // The pulse rises over frames 0-4 of each 60 and falls over 5-59.
    uint32_t lowest = 0xFFFFFFFFu;
    for (uint32_t f = 0; f < 240; ++f) {
        const uint32_t c = WallMapMarkerColour(f);
        const uint32_t b = c & 0xFF;
        EXPECT_EQ(c, b * 0x01010101u) << f;
        lowest = std::min(lowest, c);
        const uint32_t k = f % 60;
        const double level = k <= 4 ? k * 0.25 * 0.8 + 0.2 : (59.0 - k) / 54.0 * 0.8 + 0.2;
        EXPECT_NEAR(double(b), std::trunc(level * 255.0), 1.0) << f;
    }
    EXPECT_EQ(lowest, 0x33333333u);
    EXPECT_EQ(WallMapMarkerColour(59), 0x33333333u);
    EXPECT_EQ(WallMapMarkerColour(4) & 0xFF, 255u);
}

class WallMapTest : public scenerytest::SceneryScene {};

TEST_F(WallMapTest, ScrollingOverlaysWrapAfter128FramesAndTimersStartInRange) {
    for (unsigned seed : {1u, 2u, 3u, 4u}) {
        crt::srand(seed);
        Task* t = Place(&LoadObjectWallMap, {0, 0, 0}, {0, 0, 0}, kTaskWorkObject | kTaskWorkUser);
        ASSERT_NE(t, nullptr);
        t->exec(t);
        WallMapState* s = WallMapStateOf(t);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->modeA, kWallMapScrolling);
        EXPECT_EQ(s->modeB, kWallMapScrolling);
        EXPECT_GE(s->timerA, 40);
        EXPECT_LE(s->timerA, 119);
        EXPECT_GE(s->timerB, 40);
        EXPECT_LE(s->timerB, 119);
        EXPECT_EQ(s->offsetA, 0);
        ASSERT_NE(t->objectWork->collision, nullptr);
        // The exec alone moves the offsets (the display switches the modes).
        const int16_t timer = s->timerA;
        s->modeB = kWallMapResting;
        for (int f = 1; f <= 128; ++f) {
            t->exec(t);
            EXPECT_EQ(s->offsetA, int16_t((2 * f) % 256)) << f;
            if (f == 127) {
                EXPECT_EQ(s->offsetA, 254);
            }
        }
        EXPECT_EQ(s->offsetA, 0);
        EXPECT_EQ(s->offsetB, 0) << "a resting overlay stands";
        EXPECT_EQ(s->timerA, timer - 128);
        FreeTask(t);
    }
    EXPECT_EQ(NextWallMapOffset(254), 0);
    EXPECT_EQ(NextWallMapOffset(-4), -2);
}

}  // namespace
