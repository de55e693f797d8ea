// The rolling, looping and twining vines with a stand-in player: standing
// grabs start them at 3, 3 and 4; a rolling vine of scale Z 0 lets go only
// below speed 0.1, its speed decaying x 0.95 past the roll end; a throw faster
// than 0.5 launches at |speed| + (Z angle + 1) x 0.1 and frees a stage-3 vine
// but not a stage-4 one; the touch during the wait (stage 3 restarts it,
// stage 4 ignores it); the looping vine wraps at most nine 10922 pieces and
// throws at scale Z + speed; the twining vine's piece count, lean, a limit of
// 0 (swings at once, never unwinds, throws at scale Z - 3.0), a vine at rest
// staying finite, a mirrored vine unwinding the other way; placement values
// that divide (the rolling vine's radius and length, the looping and twining
// vines' hub length); failed allocations retried; destructors clearing their
// slot.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "port/vx_dlist.h"
#include "port/vx_math.h"
#include "port/vx_object.h"
#include "src/kernel/memory.h"
#include "src/kernel/sequence.h"
#include "src/kernel/task.h"
#include "src/kernel/world_freeze.h"
#include "src/player/player.h"
#include "src/sound/sound.h"
#include "src/stg03/looping_vine.h"
#include "src/stg03/rolling_vine.h"
#include "src/stg03/twining_vine.h"
#include "tests/support/effect_scene.h"
#include "tests/support/plain_sound_table.h"
#include "tests/support/player_slots.h"
#include "tests/support/stand_in_player.h"
#include "tests/support/scenery_scene.h"

namespace {

class JungleVineRig : public scenerytest::SceneryScene {
protected:
    void SetUp() override {
        SceneryScene::SetUp();
        if (HasFatalFailure()) return;
        sound_.Start({0, 1}, 64);
        ResetSoundCallRecord();
        StageEnded = 0;
        velocity_ = PlayerVelocityWork{};
        PlayerVelocityWorks[0] = &velocity_;
        works_[0].physics.gravity = 1.0f;
    }
    void TearDown() override {
        sound_.Stop();
        StageEnded = 0;
        PlayerVelocityWorks[0] = nullptr;
        SceneryScene::TearDown();
    }
    // A placed vine run through its loader and one exec (the tip solved).
    Task* Vine(TaskCallback load, VxVector at, VxAngle3 ang, VxVector scale) {
        Task* t = Place(load, at, ang, kTaskWorkObject);
        if (t == nullptr) return nullptr;
        t->objectWork->scale = scale;
        t->exec(t);
        t->exec(t);
        return t;
    }
    PlayerVelocity& Velocity() { return *PlayerVelocityOf(&velocity_); }
    float LaunchSpeed() {
        const VxVector& v = Velocity().velocity;
        return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    }
    void PlayerAt(const VxVector& at) { player_->objectWork->pos = at; }
    static bool Finite(const VxVector& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

    soundtest::PlainSoundTables sound_;
    PlayerVelocityWork velocity_{};
};

// ---- Rolling vine ----

// Scale Z 0: a standing grab starts the roll at 3; the roll end is 360
// degrees; past it the speed falls x 0.95 a frame and the vine lets go only
// once the speed is below 0.1 (without a throw).
TEST_F(JungleVineRig, RollingVineOfNoTurnsLetsGoOnlyBelowSpeedPointOne) {
    Task* t = Vine(&RolTutaLoad, {0, 0, 0}, {0, 0, 0}, {50, 0, 0});
    RollingVineWork* w = RollingVineWorkOf(t);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->grabTimer, 30);
    EXPECT_FLOAT_EQ(w->easeStart, 0.0f);
    EXPECT_FLOAT_EQ(w->rollEnd, 360.0f);
    PlayerAt(w->tip);
    t->exec(t);
    ASSERT_EQ(w->grabTimer, -1);
    EXPECT_FLOAT_EQ(w->rollSpeed, 3.0f);
    EXPECT_EQ(player_->objectWork->nextAction, 9);
    EXPECT_EQ(works_[0].actionArgument, 185);
    // Degrees per frame at 3 on a wheel of radius 50: 3 / (50 x 2 x 3.14) x 360.
    const float perFrame = 3.0f / (50.0f * 2.0f * 3.14f) * 360.0f;
    const int rollFrames = int(std::ceil(360.0f / perFrame));
    float previous = w->rollSpeed;
    int frames = 0, decayFrames = 0;
    while (w->grabTimer < 0 && frames < 1000) {
        t->exec(t);
        ++frames;
        if (w->rolled >= w->rollEnd) {
            EXPECT_NEAR(w->rollSpeed, previous * 0.95f, 1e-6f);
            ++decayFrames;
        }
        if (w->grabTimer < 0) {
            EXPECT_GE(std::fabs(w->rollSpeed), 0.1f);
        }
        previous = w->rollSpeed;
    }
    EXPECT_LT(std::fabs(w->rollSpeed), 0.1f);
    // Released (0) and counted once in the same frame.
    EXPECT_EQ(w->grabTimer, 1);
    // 3 x 0.95^n < 0.1 first for n = 67.
    EXPECT_EQ(decayFrames, 67);
    EXPECT_NEAR(frames, rollFrames + 67, 2);
    EXPECT_EQ(SoundCallCount("Vibrate"), 1);  // the grab; no throw
    EXPECT_FLOAT_EQ(LaunchSpeed(), 0.0f);
}

// A throw: scale Z 1 lets go once past 360 degrees at the standing speed 3,
// launching at 3 + (Z angle + 1) x 0.1; the stage-3 vine frees itself, the
// stage-4 vine stays.
TEST_F(JungleVineRig, RollingVineThrowsAtSpeedPlusBonusAndStageThreeFreesItself) {
    for (int stage : {3, 4}) {
        SCOPED_TRACE(stage);
        ResetWorld();
        PlayerVelocityWorks[0] = &velocity_;
        Velocity() = PlayerVelocity{};
        works_[0].physics.gravity = 1.0f;
        ResetSoundCallRecord();
        Task* t = Vine(stage == 3 ? &RolTutaLoad : &RolTutaLoadStg04, {0, 0, 0}, {0, 0x1000, 9}, {40, 0, 1});
        RollingVineWork* w = RollingVineWorkOf(t);
        ASSERT_NE(w, nullptr);
        // Stage 4 waits 30 frames from its load before a grab.
        for (int i = 0; i < 40 && w->grabTimer < 30; ++i) t->exec(t);
        PlayerAt(w->tip);
        t->exec(t);
        ASSERT_EQ(w->grabTimer, -1);
        int frames = 0;
        while (w->grabTimer < 0 && frames < 1000) {
            t->exec(t);
            ++frames;
        }
        EXPECT_GT(w->rolled, 360.0f);
        EXPECT_NEAR(LaunchSpeed(), 3.0f + 10.0f * 0.1f, 1e-4f);
        EXPECT_EQ(SoundCallCount("Vibrate"), 2);  // grab and throw
        EXPECT_EQ(t->exec, stage == 3 ? TaskCallback(&FreeTask) : TaskCallback(&RollingVineExec));
    }
}

// A touch in the 30-frame wait restarts it on stage 3 and is ignored on
// stage 4; left alone after the wait the stage-4 vine comes back to rest.
TEST_F(JungleVineRig, RollingVineTouchDuringWaitByStage) {
    struct Case {
        TaskCallback load;
        int32_t afterTouch;
    };
    for (const Case& c : {Case{&RolTutaLoad, 1}, Case{&RolTutaLoadStg04, 11}}) {
        ResetWorld();
        Task* t = Vine(c.load, {0, 0, 0}, {0, 0, 0}, {50, 0, 0});
        RollingVineWork* w = RollingVineWorkOf(t);
        ASSERT_NE(w, nullptr);
        w->grabTimer = 10;
        PlayerAt(w->tip);
        t->exec(t);
        // Stage 3: reset to 0, then counted once; stage 4: counted on.
        EXPECT_EQ(w->grabTimer, c.afterTouch);
    }
    ResetWorld();
    Task* t = Vine(&RolTutaLoadStg04, {0, 0, 0}, {0, 0, 0}, {50, 0, 0});
    RollingVineWork* w = RollingVineWorkOf(t);
    w->grabTimer = 30;
    w->rolled = 100.0f;
    w->rollSpeed = 4.0f;
    w->rollAngle = 1234;
    PlayerAt({0, 0, 300});
    t->exec(t);
    EXPECT_FLOAT_EQ(w->rolled, 0.0f);
    EXPECT_FLOAT_EQ(w->rollSpeed, 0.0f);
    EXPECT_EQ(w->rollAngle, 0);
}

// A wheel radius of 0 and a length factor of 0 divide nothing: the roll and
// the bend steps are 0 and every value stays finite.
TEST_F(JungleVineRig, RollingVineWithZeroRadiusAndLengthStaysFinite) {
    Task* t = Vine(&RolTutaLoad, {0, 0, 0}, {0, 0, 0}, {0, -1, 2});
    RollingVineWork* w = RollingVineWorkOf(t);
    ASSERT_NE(w, nullptr);
    PlayerAt(w->tip);
    t->exec(t);
    ASSERT_EQ(w->grabTimer, -1);
    for (int i = 0; i < 50; ++i) t->exec(t);
    EXPECT_EQ(w->rollAngle, 0);
    EXPECT_FLOAT_EQ(w->rolled, 0.0f);
    EXPECT_TRUE(Finite(w->tip));
    EXPECT_TRUE(Finite(player_->objectWork->pos));
}

// ---- Looping vine ----

TEST_F(JungleVineRig, LoopingVineWrapsAtMostNinePieces) {
    lowtest::LowVector<VxObject> nodes(17);
    struct Case {
        int32_t turn;
        int32_t expected[9];
    };
    const Case cases[] = {
        {0, {0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {5 * 10922 + 100, {10922, 10922, 10922, 10922, 10922, 100, 0, 0, 0}},
        {9 * 10922 + 6, {10922, 10922, 10922, 10922, 10922, 10922, 10922, 10922, 10922}},
    };
    for (const Case& c : cases) {
        BendLoopingVine(c.turn, nodes.data(), 17, 0, 0, 0, 1.0f);
        for (int k = 0; k < 9; ++k) EXPECT_EQ(nodes[4 + k].ang[2], c.expected[k]) << c.turn << " node " << 4 + k;
    }
}

// A standing grab swings at 3, the turn goes round no further than the
// release angle 0x18000 (nine pieces and 6) and the rider is thrown there at
// scale Z + 3; the vine goes once its 30-frame wait has run.
TEST_F(JungleVineRig, LoopingVineThrowsAtReleaseAngle) {
    Task* t = Vine(&RolTutaTLoad, {0, 0, 0}, {0, 0, 0}, {0, 0, 2});
    LoopingVineWork* w = LoopingVineWorkOf(t);
    ASSERT_NE(w, nullptr);
    EXPECT_FLOAT_EQ(w->hub.y, 495.0f);
    PlayerAt(w->tip);
    t->exec(t);
    ASSERT_EQ(w->grabTimer, -1);
    EXPECT_FLOAT_EQ(w->speed, 3.0f);
    EXPECT_EQ(works_[0].actionArgument, 186);
    int frames = 0, most = 0;
    while (w->grabTimer < 0 && frames < 5000) {
        t->exec(t);
        ++frames;
        most = std::max(most, w->turn);
    }
    EXPECT_EQ(most, 0x18000);
    EXPECT_NEAR(LaunchSpeed(), 2.0f + 3.0f, 1e-4f);
    // Released (0) and counted in the same frame: the wait of 30 ends 29
    // frames later, and the thrown vine then goes.
    EXPECT_EQ(w->grabTimer, 1);
    PlayerAt({0, 0, 3000});
    int waited = 0;
    while (t->exec != &FreeTask && waited < 100) {
        t->exec(t);
        ++waited;
    }
    EXPECT_EQ(waited, 29);
    EXPECT_EQ(w->grabTimer, 30);
}

// ---- Twining vine ----

TEST_F(JungleVineRig, TwiningVinePieceCountIsClampedBeforeTruncating) {
    const float pi = 3.14159265f;
    struct Case {
        int32_t lean;
        int32_t pieces;
    };
    // g = trunc(pi / 15 / cos(0x4000 - lean) + 1) within 1..9, worked out
    // with the library's cosine; at rest (and below) the cosine counts as 0.
    const auto expected = [&](int32_t lean) {
        const double c = std::cos((0x4000 - lean) * 2.0 * pi / 65536.0);
        const double g = pi / 15.0 / c + 1.0;
        return int32_t(std::clamp(std::isfinite(g) ? g : 9.0, 1.0, 9.0));
    };
    for (const Case& c : {Case{0, 9}, Case{100, 9}, Case{1000, expected(1000)}, Case{0x4000, 1}, Case{-0x2000, 9}}) {
        EXPECT_EQ(TwiningVinePieces(c.lean), c.pieces) << c.lean;
    }
    EXPECT_EQ(expected(1000), 3);
    EXPECT_EQ(TwiningVineLean(5000, 0, 0x7FFF), 0);
    EXPECT_NEAR(TwiningVineLean(0x2000, 0x4000, 1000), 1000.0 * std::sin(pi / 4.0), 2.0);
}

// A limit of 0: the grab (at 4) swings out at once, nothing unwinds, values
// stay finite, and the throw speed is scale Z - 3.0. A vine at rest stays
// finite too.
TEST_F(JungleVineRig, TwiningVineWithNoLimitSwingsAtOnceAndThrowsAtBonusMinusThree) {
    Task* rest = Vine(&KaramiLoad, {0, 0, 3000}, {0, 0, 0x100}, {20, 0, 10});
    Task* t = Vine(&KaramiLoad, {0, 0, 0}, {0, 0, 0x100}, {20, 0, 10});
    TwiningVineWork* w = TwiningVineWorkOf(t);
    ASSERT_NE(w, nullptr);
    PlayerAt(w->tip);
    t->exec(t);
    ASSERT_EQ(w->grabTimer, -1);
    EXPECT_FLOAT_EQ(w->speed, 4.0f);
    t->exec(t);
    EXPECT_GT(w->swing, 0);
    int frames = 0;
    while (w->grabTimer < 0 && frames < 2000) {
        t->exec(t);
        ++frames;
        EXPECT_EQ(w->unwound, 0);
        ASSERT_TRUE(Finite(w->tip));
    }
    EXPECT_NEAR(LaunchSpeed(), std::fabs(10.0f - 3.0f), 1e-4f);
    for (int i = 0; i < 100; ++i) rest->exec(rest);
    EXPECT_TRUE(Finite(TwiningVineWorkOf(rest)->tip));
    EXPECT_EQ(TwiningVineWorkOf(rest)->lean, 0);
}

// A mirrored vine (Z angle bit 15) unwinds the other way round: its tip is the
// plain vine's mirrored through the plane of its heading, frame by frame.
TEST_F(JungleVineRig, MirroredTwiningVineUnwindsTheOtherWay) {
    VxVector tips[2][40];
    int32_t unwound[2] = {};
    for (int mirrored = 0; mirrored < 2; ++mirrored) {
        ResetWorld();
        const int32_t z = 0x1000 | (mirrored != 0 ? 0x8000 : 0);
        Task* t = Vine(&KaramiLoad, {0, 0, 0}, {0x4000, 0, z}, {30, 0, 0});
        TwiningVineWork* w = TwiningVineWorkOf(t);
        ASSERT_NE(w, nullptr);
        PlayerAt(w->tip);
        t->exec(t);
        ASSERT_EQ(w->grabTimer, -1);
        for (VxVector& tip : tips[mirrored]) {
            t->exec(t);
            tip = w->tip;
        }
        unwound[mirrored] = w->unwound;
    }
    EXPECT_GT(unwound[0], 0);
    EXPECT_EQ(unwound[0], unwound[1]);
    for (int i = 0; i < 40; ++i) {
        EXPECT_NEAR(tips[1][i].x, tips[0][i].x, 0.01f) << i;
        EXPECT_NEAR(tips[1][i].y, tips[0][i].y, 0.01f) << i;
        EXPECT_NEAR(tips[1][i].z, -tips[0][i].z, 0.01f) << i;
    }
    EXPECT_GT(std::fabs(tips[0][39].z), 1.0f);
}

// ---- Hub lengths that divide ----

// The hub length (scale Y + 1) x 285 + 210 divides the looping vine's held
// swing and bend and the twining vine's unwinding and bend. No placement's
// float makes it exactly 0: the scale Y nearest each side of its zero (found
// by the length's own float sums) gives a length of a few hundred-thousandths,
// whose steps would be beyond any angle. Such a frame's step is 0 and the vine
// stays finite; a plain length (scale Y 0: 495) moves at once.
TEST_F(JungleVineRig, LoopingAndTwiningVinesOfNoHubLengthStepNothing) {
    const auto length = [](float scaleY) { return (scaleY + 1.0f) * 285.0f + 210.0f; };
    float below = -210.0f / 285.0f - 1.0f;
    while (length(below) >= 0.0f) below = std::nextafter(below, -10.0f);
    while (length(std::nextafter(below, 0.0f)) < 0.0f) below = std::nextafter(below, 0.0f);
    const float above = std::nextafter(below, 0.0f);
    ASSERT_LT(std::fabs(length(below)), 1e-3f);
    ASSERT_LT(std::fabs(length(above)), 1e-3f);
    struct Case {
        bool twining;
        float scaleY;
        bool steps;
    } cases[] = {{false, below, false}, {false, above, false}, {false, 0.0f, true},
                 {true, below, false},  {true, above, false},  {true, 0.0f, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.twining ? "twining" : "looping") << " scale Y " << c.scaleY);
        ResetWorld();
        PlayerVelocityWorks[0] = &velocity_;
        Velocity() = PlayerVelocity{};
        if (!c.twining) {
            // X angle 0, scale X 0: the swing's limit is 0, where each frame's
            // first step puts it back; what stays is the held step by the hub.
            Task* t = Vine(&RolTutaTLoad, {0, 0, 0}, {0, 0, 0}, {0, c.scaleY, 2});
            LoopingVineWork* w = LoopingVineWorkOf(t);
            ASSERT_NE(w, nullptr);
            PlayerAt(w->tip);
            t->exec(t);
            ASSERT_EQ(w->grabTimer, -1);
            for (int f = 0; f < 20; ++f) {
                t->exec(t);
                if (c.steps) EXPECT_GT(w->swing, 0) << f;
                else EXPECT_EQ(w->swing, 0) << f;
                ASSERT_TRUE(Finite(w->tip)) << f;
                ASSERT_TRUE(Finite(player_->objectWork->pos)) << f;
            }
        } else {
            // Limit 0x4000: the grab unwinds it by steps of the hub length.
            Task* t = Vine(&KaramiLoad, {0, 0, 0}, {0x4000, 0, 0}, {20, c.scaleY, 0});
            TwiningVineWork* w = TwiningVineWorkOf(t);
            ASSERT_NE(w, nullptr);
            PlayerAt(w->tip);
            t->exec(t);
            ASSERT_EQ(w->grabTimer, -1);
            for (int f = 0; f < 20; ++f) {
                t->exec(t);
                if (c.steps) EXPECT_GT(w->unwound, 0) << f;
                else EXPECT_EQ(w->unwound, 0) << f;
                EXPECT_EQ(w->swing, 0) << f;
                ASSERT_TRUE(Finite(w->tip)) << f;
                ASSERT_TRUE(Finite(player_->objectWork->pos)) << f;
            }
        }
    }
}

// ---- Loaders and destructors ----

// A failed allocation leaves each loader in place for the next frame; the
// destructors free what they hold and clear the slot.
TEST_F(JungleVineRig, LoadersRetryAfterFailedAllocationAndDestructorsClearTheSlot) {
    for (TaskCallback load : {&RolTutaLoad, &RolTutaLoadStg04, &RolTutaTLoad, &KaramiLoad}) {
        Task* t = Place(load, {0, 0, 0}, {0, 0, 0}, kTaskWorkObject);
        ASSERT_NE(t, nullptr);
        for (int allowed : {0, 1}) {
            SetAllocationFailureAfter(allowed);
            t->exec(t);
            SetAllocationFailureAfter(-1);
            EXPECT_EQ(t->exec, load);
            EXPECT_EQ(t->userWork, nullptr);
        }
        t->exec(t);
        ASSERT_NE(t->exec, load);
        ASSERT_NE(t->userWork, nullptr);
        EXPECT_EQ(t->setEntry->savedByte, 1);
        t->destructor(t);
        EXPECT_EQ(t->userWork, nullptr);
        FreeTask(t);
        SweepDeferredFree(1);
    }
}

// ---- Display ----

// Without the stage's vine piece the rolling vine draws a plain box at each
// piece of its chain (here all at the hub: radius 0, length factor 0), and
// nothing while no player is within 4000 of it.
class JungleVineDrawTest : public effecttest::EffectDrawScene {
protected:
    void SetUp() override {
        EffectDrawScene::SetUp();
        if (HasFatalFailure()) return;
        aside_.Take(false, false, true);
    }
    void TearDown() override {
        FreeAllTasks();
        SweepDeferredFree(1);
        aside_.Restore();
        EffectDrawScene::TearDown();
    }
    int LitPixels(Task* t) {
        vxClearDisplayListCache();
        ClearFrame();
        RollingVineDisplay(t);
        const auto frame = Frame();
        int lit = 0;
        for (int y = 0; y < 480; y += 4)
            for (int x = 0; x < 640; x += 4)
                if ((Pixel(frame, x, y) & 0x00FFFFFFu) != 0) ++lit;
        return lit;
    }
    sampletest::PlayerSlotsAside aside_;
};

TEST_F(JungleVineDrawTest, RollingVineDrawsPlainPiecesOnlyNearAPlayer) {
    objecttest::StandInPlayer player;
    player.Make(0, {0.0f, 0.0f, 100.0f});
    ASSERT_NE(player.task, nullptr);
    Task* t = CreateTaskWithWorks(kTaskWorkObject, 2, &RolTutaLoad, "rolling vine");
    ASSERT_NE(t, nullptr);
    t->objectWork->scale = {0.0f, -1.0f, 0.0f};
    t->exec(t);
    t->exec(t);
    ASSERT_NE(RollingVineWorkOf(t), nullptr);
    EXPECT_GT(LitPixels(t), 100);
    player.task->objectWork->pos = {0.0f, 0.0f, 5000.0f};
    EXPECT_EQ(LitPixels(t), 0);
}

}  // namespace
