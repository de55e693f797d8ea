// Stage 18's water currents with stand-in players: a column takes a player
// from 2 below its base (2.01 below is out) to 2 above its top, a cone by
// its narrowing with the world base height in the divisor; entering
// vibrates once (strength 3, value 20), staying does not, re-entering does;
// the columns lift both players, the streams push only player 0 and never
// a rider (action 87); the speck counts from the scales stay within
// 0..4,096; the specks stay in their current and the visible test follows
// the area, the water and the two boxes; the column's loudness reaches its
// channel through the owner's volume; the destructors free the speck tasks
// with all they hold; and, by pixels, a shown speck is an additive quad of
// the debris texture in the specks' colour.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/crt.h"
#include "port/render/vertex_stream.h"
#include "port/vx_angle.h"
#include "port/vx_math.h"
#include "port/vx_view.h"
#include "src/camera/camera.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/main_gc.h"
#include "src/kernel/memory.h"
#include "src/kernel/task.h"
#include "src/land/land.h"
#include "src/object/set.h"
#include "src/player/player.h"
#include "src/player/player_flags.h"
#include "src/sound/sound.h"
#include "src/stagecommon/last_kit.h"
#include "src/stagecommon/water_currents.h"
#include "src/stg18/currents.h"
#include "src/stg18/stg18_data.h"
#include "tests/support/effect_scene.h"
#include "tests/support/level_tasks.h"
#include "tests/support/moving_players.h"
#include "tests/support/plain_sound_table.h"
#include "tests/support/player_slots.h"

namespace {

class Stg18CurrentsTest : public effecttest::EffectDrawScene {
protected:
    void SetUp() override {
        EffectDrawScene::SetUp();
        if (HasFatalFailure()) return;
        SetAllocationFailureAfter(-1);
        held_ = GameBlocksHeld();
        slots_.Take(true, false);
        savedTwoPlayer_ = TwoPlayerMode;
        savedFrame_ = GlobalFrameCounter;
        savedMask_[0] = LandVisibilityMask[0];
        savedMask_[1] = LandVisibilityMask[1];
        for (int i = 0; i < 2; ++i) savedCameras_[i] = CameraStates[i];
        TwoPlayerMode = 0;
        GlobalFrameCounter = 0;
        CameraStates[0] = CameraStates[1] = nullptr;
        for (const void*& item : Stg18DataOverride) item = nullptr;
        ResetSoundCallRecord();
    }
    void TearDown() override {
        SetAllocationFailureAfter(-1);
        FreeAllTasks();
        SweepDeferredFree(1);
        if (soundStarted_) sound_.Stop();
        SweepDeferredFree(1);
        for (const void*& item : Stg18DataOverride) item = nullptr;
        TwoPlayerMode = savedTwoPlayer_;
        GlobalFrameCounter = savedFrame_;
        LandVisibilityMask[0] = savedMask_[0];
        LandVisibilityMask[1] = savedMask_[1];
        for (int i = 0; i < 2; ++i) CameraStates[i] = savedCameras_[i];
        slots_.Restore();
        EXPECT_EQ(GameBlocksHeld(), held_);
        EffectDrawScene::TearDown();
    }

    Task* MakePlayer(int p, VxVector pos, uint8_t action = 0) { return players_.Make(p, pos, action); }
    static PlayerVelocity* Velocity(int p) { return PlayerVelocityOf(PlayerVelocityWorks[p]); }
    // Every task freed, and the players' records with them.
    static void FreeEverything() {
        FreeAllTasks();
        SweepDeferredFree(1);
        for (int p = 0; p < 2; ++p) {
            PlayerObjectWorks[p] = nullptr;
            PlayerVelocityWorks[p] = nullptr;
            PlayerWorks[p] = nullptr;
            PlayerTasks[p] = nullptr;
        }
    }

    // A current kept loaded (its reach is tested, not its range), loaded once.
    Task* MakeCurrent(TaskCallback load, uint32_t works, VxVector at, VxVector scale, VxAngle3 ang) {
        Task* t = CreateTaskWithWorks(works, 2, load, "current");
        if (t == nullptr) return nullptr;
        t->objectWork->pos = at;
        t->objectWork->scale = scale;
        t->objectWork->ang = ang;
        slot_ = SetObjectSlot{};
        slot_.flags = kSetSlotKeepLoaded;
        t->setEntry = &slot_;
        t->exec(t);
        return t;
    }
    Task* MakeColumn(VxVector base, float r0, float height, float r1, bool specks = false) {
        return MakeCurrent(&stg18::ObjectWind, stg18::kColumnWorkFlags, base, {r0, height, r1}, {specks ? 1 : 0, 0, 0});
    }
    Task* MakeStream(VxVector origin, int32_t direction, float radius, float length) {
        return MakeCurrent(&stg18::ObjectSideWind, stg18::kStreamWorkFlags, origin, {radius, length, 0},
                           {0, direction, 0});
    }
    void CameraAt(int viewport, VxVector eye) {
        cameras_[viewport] = CameraState{};
        cameras_[viewport].eye = eye;
        CameraStates[viewport] = &cameras_[viewport];
    }
    // The specks' conditions met: the basin's area in view 0, the eye under
    // the sea's water (area 0x2, level 0), player 0 outside the two boxes.
    void SpecksShown() {
        LandVisibilityMask[0] = 0x200000;
        CameraAt(0, {0, -50, 0});
    }
    static int EntryVibrations(int32_t player) {
        int n = 0;
        for (const VibrateCall& c : VibrateCallRecord())
            if (c == VibrateCall{player, 20, 0, 3}) ++n;
        return n;
    }
    static const SoundChannel* ChannelOf(const Task* current) {
        for (const SoundChannel& c : SoundChannels)
            if ((c.state & kChannelUsed) != 0 && c.effect == stg18::kCurrentSoundEffect &&
                c.owner == SoundOwnerKey(current->objectWork))
                return &c;
        return nullptr;
    }
    void StartSound() {
        sound_.Start({0});
        soundStarted_ = true;
    }

    size_t held_ = 0;
    sampletest::PlayerSlotsAside slots_;
    stagetest::MovingPlayers players_;
    PlayerWork (&works_)[2] = players_.works;
    CameraState cameras_[2]{};
    CameraState* savedCameras_[2]{};
    uint32_t savedMask_[2]{};
    uint8_t savedTwoPlayer_ = 0;
    uint32_t savedFrame_ = 0;
    SetObjectSlot slot_{};
    soundtest::PlainSoundTables sound_;
    bool soundStarted_ = false;
};

// ---- Inside a column ----

// A cylinder on (0, 100, 0), radius 50, height 200: from 98 to 302, within
// 50 of its axis. A cone of radius 100 narrowing to 50 over 200: its apex is
// 100 x 200 / 50 = 400 above the base, and with the base height 100 in the
// divisor its radius at height y is (500 - y) x 100 / 500: 80 at its base,
// 40 at 300.
TEST_F(Stg18CurrentsTest, APlayerTwoBelowTheBaseIsInsideAndTwoPointZeroOneIsNot) {
    struct Case {
        bool cone;
        VxVector at;
        bool inside;
    } const cases[] = {
        {false, {0, 98.0f, 0}, true},    {false, {0, 97.99f, 0}, false}, {false, {0, 302.0f, 0}, true},
        {false, {0, 302.01f, 0}, false}, {false, {49.9f, 150, 0}, true}, {false, {0, 150, 50.0f}, false},
        {true, {0, 98.0f, 0}, true},     {true, {0, 97.99f, 0}, false},  {true, {79.9f, 100, 0}, true},
        {true, {0, 100, 80.1f}, false},  {true, {39.9f, 300, 0}, true},  {true, {40.1f, 300, 0}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.cone ? "cone " : "cylinder ") << c.at.x << " " << c.at.y << " "
                                        << c.at.z);
        Task* column = MakeColumn({0, 100, 0}, c.cone ? 100.0f : 50.0f, 200, 50.0f);
        ASSERT_NE(column, nullptr);
        MakePlayer(0, c.at);
        column->exec(column);
        EXPECT_EQ(stg18::ColumnInsideMask(column), c.inside ? 1 : 0);
        EXPECT_EQ(stg18::InsideColumn(column->objectWork, c.at), c.inside);
        // Only a player inside is lifted (action 8 asked).
        EXPECT_EQ(PlayerObjectWorks[0]->nextAction == stg18::kCurrentPushAction, c.inside);
        EXPECT_EQ(Velocity(0)->push.y > 0.0f, c.inside);
        FreeEverything();
    }
}

// ---- The entry vibration ----

TEST_F(Stg18CurrentsTest, EntryVibratesOnceStayingDoesNotAndReenteringDoes) {
    Task* column = MakeColumn({0, 0, 0}, 100, 300, 100);
    MakePlayer(0, {0, 50, 0});
    for (int step = 0; step < 30; ++step) column->exec(column);
    EXPECT_EQ(EntryVibrations(0), 1);
    EXPECT_EQ(VibrateCallRecord().size(), 1u) << "nothing else vibrates";
    PlayerObjectWorks[0]->pos.x = 150;
    column->exec(column);
    EXPECT_EQ(stg18::ColumnInsideMask(column), 0);
    PlayerObjectWorks[0]->pos.x = 0;
    column->exec(column);
    column->exec(column);
    EXPECT_EQ(EntryVibrations(0), 2);
    // In two-player play player 1's entry vibrates player 1's pad.
    TwoPlayerMode = 1;
    MakePlayer(1, {20, 50, 0});
    column->exec(column);
    column->exec(column);
    EXPECT_EQ(stg18::ColumnInsideMask(column), 3);
    EXPECT_EQ(EntryVibrations(1), 1);
    EXPECT_EQ(EntryVibrations(0), 2);
}

// In one-player play player 1 is never looked at.
TEST_F(Stg18CurrentsTest, InOnePlayerPlayPlayerOneIsNeverTaken) {
    Task* column = MakeColumn({0, 0, 0}, 100, 300, 100);
    MakePlayer(0, {500, 50, 0});
    MakePlayer(1, {0, 50, 0});
    column->exec(column);
    EXPECT_EQ(stg18::ColumnInsideMask(column), 0);
    EXPECT_TRUE(VibrateCallRecord().empty());
    EXPECT_EQ(PlayerObjectWorks[1]->nextAction, 0);
}

// ---- The lift ----

// At frame 0 the pulse is (1 + 1) x 0.25 + 0.5 = 1: the lift is
// (1.5 - (y - b) / H) x 0.175. A cone drifts the player toward its apex by
// lift / u.y x (u.x, u.z) x 2.5.
TEST_F(Stg18CurrentsTest, ColumnsLiftBothPlayers) {
    TwoPlayerMode = 1;
    Task* column = MakeColumn({0, 0, 0}, 100, 400, 100);
    MakePlayer(0, {0, 100, 0});
    MakePlayer(1, {30, 200, 0});
    column->exec(column);
    for (int p = 0; p < 2; ++p) {
        SCOPED_TRACE(p);
        const double lift = (1.5 - (p == 0 ? 100.0 : 200.0) / 400.0) * 0.175;
        EXPECT_NEAR(Velocity(p)->push.y, lift, 1e-6);
        EXPECT_EQ(Velocity(p)->push.x, 0.0f);
        EXPECT_EQ(Velocity(p)->push.z, 0.0f);
        EXPECT_EQ(PlayerObjectWorks[p]->nextAction, stg18::kCurrentPushAction);
        EXPECT_NE(PlayerObjectWorks[p]->flags & kPlayerFlagActionRequest, 0);
    }
    // Half a turn of the pulse later (frame 32) the lift is half.
    GlobalFrameCounter = 32;
    column->exec(column);
    EXPECT_NEAR(Velocity(0)->push.y, 0.5 * 1.25 * 0.175, 1e-6);

    // The cone: radius 200 to 100 over 400, apex at 800; the player at
    // (50, 100, 0) looks up to it along (-50, 700, 0).
    FreeEverything();
    TwoPlayerMode = 0;
    GlobalFrameCounter = 0;
    Task* cone = MakeColumn({0, 0, 0}, 200, 400, 100);
    MakePlayer(0, {50, 100, 0});
    cone->exec(cone);
    const double lift = (1.5 - 100.0 / 400.0) * 0.175;
    EXPECT_NEAR(Velocity(0)->push.y, lift, 1e-6);
    EXPECT_NEAR(Velocity(0)->push.x, lift * (-50.0 / 700.0) * 2.5, 1e-6);
    EXPECT_NEAR(Velocity(0)->push.z, 0.0, 1e-6);
}

// A falling player (action 10) whose motion has just begun a new cycle and
// who rose less than 2 since the last frame starts "VibSlightExec": value
// 20, strength 2 on its steps 0, 30 and 60, then it ends.
TEST_F(Stg18CurrentsTest, AFloatingPlayerStartsTheSlightVibration) {
    MakePlayer(0, {0, 50, 0}, stg18::kCurrentFallAction);
    Task* column = MakeColumn({0, 0, 0}, 100, 300, 100);
    works_[0].motion.previousFrame = 0.0f;
    works_[0].motion.frame = 0.5f;
    PlayerObjectWorks[0]->pos.y = 51.5f;
    column->exec(column);
    Task* vib = stagetest::FindTask(2, "VibSlightExec");
    ASSERT_NE(vib, nullptr);
    ResetSoundCallRecord();
    std::vector<int> pulses;
    int step = 0;
    for (; step < 300 && vib->exec == &VibSlightExec; ++step) {
        const size_t before = VibrateCallRecord().size();
        vib->exec(vib);
        for (size_t i = before; i < VibrateCallRecord().size(); ++i) {
            EXPECT_EQ(VibrateCallRecord()[i], (VibrateCall{0, 20, 0, 2}));
            pulses.push_back(step);
        }
    }
    EXPECT_EQ(pulses, (std::vector<int>{0, 30, 60}));
    EXPECT_EQ(step, 90);
    FreeTask(vib);
    // Mid-cycle, or rising 2 a frame, none.
    works_[0].motion.previousFrame = 0.5f;
    works_[0].motion.frame = 1.0f;
    column->exec(column);
    EXPECT_EQ(stagetest::FindTask(2, "VibSlightExec"), nullptr);
    works_[0].motion.previousFrame = 0.0f;
    PlayerObjectWorks[0]->pos.y += 2.0f;
    column->exec(column);
    EXPECT_EQ(stagetest::FindTask(2, "VibSlightExec"), nullptr);
}

// ---- The stream ----

// A stream from the origin of length 400 and radius 50 along (-sin Y, 0,
// -cos Y). At frame 0 its strength for a player at horizontal distance h from
// the origin is 1 x (1.5 - h / 400) x 0.3, and the push gains -strength x
// (sin Y, 0, cos Y): along the flow.
TEST_F(Stg18CurrentsTest, AStreamPushesPlayerZeroAlongItsFlow) {
    struct Case {
        int32_t direction;
        VxVector at;
        bool inside;
    } const cases[] = {
        {0, {10, 5, -100}, true},      {0x4000, {-300, -20, 30}, true}, {0, {0, 0, 0}, false},
        {0, {0, 0, -400.0f}, false},   {0, {0, 0, 100}, false},         {0, {0, 49.0f, -100}, true},
        {0, {30, 45.0f, -100}, false}, {0x8000, {0, 0, 200}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.direction << " " << c.at.x << " " << c.at.y << " " << c.at.z);
        Task* stream = MakeStream({0, 0, 0}, c.direction, 50, 400);
        ASSERT_NE(stream, nullptr);
        MakePlayer(0, c.at);
        works_[0].localSpeed = {1.0f, 2.0f, 3.0f};
        Velocity(0)->push = {0.5f, 0.25f, -0.5f};
        stream->exec(stream);
        EXPECT_EQ(StreamInside(stream->objectWork, &c.at), c.inside ? 1 : 0);
        if (c.inside) {
            const double h = std::sqrt(double(c.at.x) * c.at.x + double(c.at.z) * c.at.z);
            const double s = -(1.5 - h / 400.0) * 0.3;
            const double a = c.direction / 65536.0 * 2.0 * M_PI;
            EXPECT_NEAR(Velocity(0)->push.x, 0.5 + s * std::sin(a), 1e-5);
            EXPECT_NEAR(Velocity(0)->push.z, -0.5 + s * std::cos(a), 1e-5);
            EXPECT_EQ(Velocity(0)->push.y, 0.25f);
            EXPECT_EQ(works_[0].localSpeed.y, 0.0f);
            EXPECT_EQ(PlayerObjectWorks[0]->nextAction, stg18::kCurrentPushAction);
            EXPECT_NE(PlayerObjectWorks[0]->flags & kPlayerFlagActionRequest, 0);
        } else {
            EXPECT_EQ(Velocity(0)->push.x, 0.5f);
            EXPECT_EQ(Velocity(0)->push.z, -0.5f);
            EXPECT_EQ(works_[0].localSpeed.y, 2.0f);
            EXPECT_EQ(PlayerObjectWorks[0]->flags & kPlayerFlagActionRequest, 0);
        }
        FreeEverything();
    }
}

TEST_F(Stg18CurrentsTest, ARiderIsNeverPushedByAStream) {
    Task* stream = MakeStream({0, 0, 0}, 0, 50, 400);
    MakePlayer(0, {0, 0, -100}, stg18::kCurrentRiderAction);
    works_[0].localSpeed = {1.0f, 2.0f, 3.0f};
    for (int frame = 0; frame < 64; ++frame) {
        GlobalFrameCounter = uint32_t(frame);
        stream->exec(stream);
        ASSERT_EQ(Velocity(0)->push.x, 0.0f) << frame;
        ASSERT_EQ(Velocity(0)->push.z, 0.0f) << frame;
        ASSERT_EQ(PlayerObjectWorks[0]->flags & kPlayerFlagActionRequest, 0) << frame;
        ASSERT_EQ(works_[0].localSpeed.y, 2.0f) << frame;
    }
    // Off the turtle he is pushed at once.
    PlayerObjectWorks[0]->action = 0;
    stream->exec(stream);
    EXPECT_LT(Velocity(0)->push.z, 0.0f);
    // Player 1 in the stream, in two-player play, is never pushed.
    TwoPlayerMode = 1;
    MakePlayer(1, {0, 0, -50});
    stream->exec(stream);
    EXPECT_EQ(Velocity(1)->push.z, 0.0f);
    EXPECT_EQ(PlayerObjectWorks[1]->flags & kPlayerFlagActionRequest, 0);
}

// ---- The speck counts ----

// (r / 10)^2 x (length / 10) x 0.5, truncated, within 0..4,096.
TEST_F(Stg18CurrentsTest, SpeckCountsFromTheScalesStayWithinZeroTo4096) {
    struct Case {
        float radius, length;
        int32_t count;
    } const cases[] = {
        {100, 100, 500},  {30, 50, 22},     {-50, 100, 125},    {50, -100, 0},        {0, 500, 0},
        {200, 200, 4000}, {210, 200, 4096}, {1e6f, 1e6f, 4096}, {3e38f, 3e38f, 4096}, {std::nanf(""), 100, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CurrentSpeckCount(c.radius, c.length), c.count) << c.radius << " " << c.length;
    // A column of huge scales makes 4,096 specks, no more.
    MakePlayer(0, {5000, 0, 0});
    Task* column = MakeColumn({0, 0, 0}, 1e7f, 1e7f, 1e7f, true);
    ASSERT_NE(stg18::ColumnSpeckTask(column), nullptr);
    EXPECT_EQ(CurrentSpecksOf(stg18::ColumnSpeckTask(column))->count, 4096);
    Task* stream = MakeStream({0, 0, 0}, 0, 1e7f, 1e7f);
    ASSERT_NE(stg18::StreamSpeckTask(stream), nullptr);
    EXPECT_EQ(CurrentSpecksOf(stg18::StreamSpeckTask(stream))->count, 4096);
}

// ---- The specks ----

TEST_F(Stg18CurrentsTest, SpecksShowOnlyUnderTheWaterInTheBasinsAreaOutsideTheBoxes) {
    MakePlayer(0, {0, 0, 0});
    struct Case {
        uint32_t mask;
        VxVector eye, player;
        int32_t visible;
    } const cases[] = {
        {0x200000, {0, -50, 0}, {0, 0, 0}, 1},        {0x400, {0, -50, 0}, {0, 0, 0}, 0},
        {0x200000, {0, 10, 0}, {0, 0, 0}, 0},         {0x200000, {0, 0, 0}, {0, 0, 0}, 0},
        {0x200000, {0, -50, 0}, {0, 150, 900}, 0},    {0x200000, {0, -50, 0}, {0, 100, 900}, 1},
        {0x200000, {0, -50, 0}, {-80, 150, 860}, 0},  {0x200000, {0, -50, 0}, {270, 150, 900}, 1},
        {0x200000, {0, -50, 0}, {200, 150, 1300}, 0}, {0x200000, {0, -50, 0}, {100, 150, 1300}, 1},
        {0x200000, {0, -50, 0}, {200, 150, 1450}, 1}, {0x200000, {0, -50, 0}, {139, 150, 1210}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.mask << std::dec << " eye " << c.eye.y << " player "
                                        << c.player.x << " " << c.player.y << " " << c.player.z);
        LandVisibilityMask[0] = c.mask;
        CameraAt(0, c.eye);
        PlayerObjectWorks[0]->pos = c.player;
        EXPECT_EQ(stg18::SpecksVisible(), c.visible);
    }
    CameraStates[0] = nullptr;
    LandVisibilityMask[0] = 0x200000;
    PlayerObjectWorks[0]->pos = {0, 0, 0};
    EXPECT_EQ(stg18::SpecksVisible(), 0) << "no camera, no specks";
}

// A column of radius 50 and height 100 (5^2 x 10 x 0.5 = 125 specks); shown,
// every speck rises 0.6 to 1.2 a frame and is back at 0 once it is more than
// 25 above the top; hidden, none moves.
TEST_F(Stg18CurrentsTest, RisingSpecksStayInTheirColumnAndFreezeHidden) {
    crt::srand(18);
    MakePlayer(0, {0, 0, 0});
    SpecksShown();
    Task* column = MakeColumn({10, 20, 30}, 50, 100, 50, true);
    Task* specks = stg18::ColumnSpeckTask(column);
    ASSERT_NE(specks, nullptr);
    CurrentSpecks* w = CurrentSpecksOf(specks);
    ASSERT_EQ(w->count, 125);
    EXPECT_EQ(specks->parent, column);
    EXPECT_EQ(specks->objectWork->pos.x, 10.0f);
    EXPECT_EQ(specks->objectWork->pos.y, 20.0f);
    bool reset = false;
    for (int step = 0; step < 2000; ++step) {
        std::vector<float> before(size_t(w->count));
        for (int i = 0; i < w->count; ++i) before[size_t(i)] = w->specks[i].y;
        specks->exec(specks);
        ASSERT_EQ(specks->objectWork->action, 0);
        for (int i = 0; i < w->count; ++i) {
            const VxVector& s = w->specks[i];
            ASSERT_LT(std::hypot(s.x, s.z), 40.0f + 1e-3f) << step;
            ASSERT_GE(s.y, 0.0f);
            ASSERT_LE(s.y, 125.0f);
            const float rise = s.y - before[size_t(i)];
            if (s.y == 0.0f) {
                // Back at the base only once the rise took it above the top.
                ASSERT_GT(before[size_t(i)] + 1.2f, 100.0f) << step;
                reset = true;
            } else {
                ASSERT_GE(rise, 0.6f - 1e-4f);
                ASSERT_LE(rise, 1.2f + 1e-4f);
            }
        }
    }
    EXPECT_TRUE(reset);
    // Above the water the specks hide and stay.
    CameraAt(0, {0, 50, 0});
    const VxVector first = w->specks[0];
    specks->exec(specks);
    EXPECT_EQ(specks->objectWork->action, 1);
    EXPECT_EQ(w->specks[0].y, first.y);
}

// A stream's specks travel 1 to 2 a frame along its flow; each keeps its
// distance as its place along the axis and goes back to the start plane
// past the length (always past length + 25).
TEST_F(Stg18CurrentsTest, StreamSpecksTravelAlongTheFlowAndComeBackToTheStart) {
    crt::srand(81);
    MakePlayer(0, {0, 0, 0});
    SpecksShown();
    const int32_t direction = 0x2000;
    Task* stream = MakeStream({0, 0, 0}, direction, 40, 200);
    Task* specks = stg18::StreamSpeckTask(stream);
    ASSERT_NE(specks, nullptr);
    CurrentSpecks* w = CurrentSpecksOf(specks);
    ASSERT_EQ(w->count, 160);  // 4^2 x 20 x 0.5
    ASSERT_NE(w->distances, nullptr);
    const double a = direction / 65536.0 * 2.0 * M_PI;
    bool back = false;
    for (int step = 0; step < 2000; ++step) {
        specks->exec(specks);
        for (int i = 0; i < w->count; ++i) {
            const VxVector& s = w->specks[i];
            const float d = w->distances[i];
            ASSERT_LE(d, 0.0f);
            ASSERT_GE(d, -(200.0f + 25.0f + 2.0f));
            // The place along (sin Y, cos Y) is the distance.
            ASSERT_NEAR(s.x * std::sin(a) + s.z * std::cos(a), d, 0.05) << step << " " << i;
            // Across the axis within 0.8 of the radius.
            ASSERT_LE(std::hypot(s.x * std::cos(a) - s.z * std::sin(a), s.y), 32.0 + 1e-3);
            if (d == 0.0f) back = true;
        }
    }
    EXPECT_TRUE(back);
}

// ---- The sound ----

// The column's loudness for an eye d from its surface: above the water
// 75 - d, below (75 - d) x 4/3, less 75, truncated: the eye 27.5 off the
// side above the sea gives -27, 30.04 off below it -15. The louder of two
// views wins; beyond 75 nothing plays.
TEST_F(Stg18CurrentsTest, TheColumnsLoudnessReachesItsChannelThroughTheOwnersVolume) {
    StartSound();
    MakePlayer(0, {1000, 0, 0});
    Task* column = MakeColumn({0, 0, 0}, 50, 200, 50, true);
    struct Case {
        VxVector eye;
        bool plays;
        int volume;
    } const cases[] = {
        {{77.5f, 10, 0}, true, -27},
        {{77.5f, -20, 0}, true, int(((75.0 - (std::hypot(77.5, 20.0) - 50.0)) * 4.0 / 3.0) - 75.0)},
        {{0, 100, 120.5f}, true, -70},
        {{0, 100, 126.0f}, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.eye.x << " " << c.eye.y << " " << c.eye.z);
        StopAllSoundEffects();
        ResetSoundCallRecord();
        CameraAt(0, c.eye);
        column->exec(column);
        const SoundChannel* ch = ChannelOf(column);
        ASSERT_EQ(ch != nullptr, c.plays);
        EXPECT_EQ(SoundCallCount("PlaySoundEffectTimed"), c.plays ? 1 : 0);
        if (ch == nullptr) continue;
        EXPECT_EQ(ch->volumeOffset, c.volume);
        EXPECT_NE(ch->mode & 0x20, 0);
    }
    EXPECT_EQ(stg18::ColumnVolume(27.5f, true), -27);
    // Two views: the louder one's.
    StopAllSoundEffects();
    TwoPlayerMode = 1;
    MakePlayer(1, {1000, 0, 0});
    CameraAt(0, {0, 100, 120.5f});
    CameraAt(1, {77.5f, 10, 0});
    column->exec(column);
    ASSERT_NE(ChannelOf(column), nullptr);
    EXPECT_EQ(ChannelOf(column)->volumeOffset, -27);
    // A column without its bit is silent.
    StopAllSoundEffects();
    Task* quiet = MakeColumn({0, 0, 0}, 50, 200, 50, false);
    quiet->exec(quiet);
    EXPECT_EQ(ChannelOf(quiet), nullptr);
}

// ---- The destructors ----

TEST_F(Stg18CurrentsTest, TheDestructorsFreeTheSpeckTasksWithAllTheyHold) {
    MakePlayer(0, {0, 0, 0});
    const size_t before = GameBlocksHeld();
    Task* column = MakeColumn({0, 0, 0}, 100, 200, 100, true);
    Task* stream = MakeStream({0, 0, 0}, 0, 100, 200);
    ASSERT_NE(stg18::ColumnSpeckTask(column), nullptr);
    ASSERT_NE(stg18::StreamSpeckTask(stream), nullptr);
    FreeTask(column);
    FreeTask(stream);
    SweepDeferredFree(1);
    EXPECT_EQ(GameBlocksHeld(), before);
    // A speck task freed alone clears its current's slot; the current's end
    // then has nothing to free.
    column = MakeColumn({0, 0, 0}, 100, 200, 100, true);
    stream = MakeStream({0, 0, 0}, 0, 100, 200);
    FreeTask(stg18::ColumnSpeckTask(column));
    FreeTask(stg18::StreamSpeckTask(stream));
    EXPECT_EQ(stg18::ColumnSpeckTask(column), nullptr);
    EXPECT_EQ(stg18::StreamSpeckTask(stream), nullptr);
    FreeTask(column);
    FreeTask(stream);
    SweepDeferredFree(1);
    EXPECT_EQ(GameBlocksHeld(), before);
}

// Whatever allocation fails, the current works without specks and nothing
// is left behind.
TEST_F(Stg18CurrentsTest, ACurrentWhoseSpecksCannotBeMadeWorksWithout) {
    MakePlayer(0, {0, 0, -100});
    const size_t before = GameBlocksHeld();
    for (int allowed = 0; allowed < 8; ++allowed) {
        SCOPED_TRACE(allowed);
        Task* stream = CreateTaskWithWorks(stg18::kStreamWorkFlags, 2, &stg18::ObjectSideWind, "current");
        ASSERT_NE(stream, nullptr);
        stream->objectWork->scale = {50, 400, 0};
        slot_ = SetObjectSlot{};
        slot_.flags = kSetSlotKeepLoaded;
        stream->setEntry = &slot_;
        SetAllocationFailureAfter(allowed);
        stream->exec(stream);
        SetAllocationFailureAfter(-1);
        EXPECT_EQ(stream->exec, &stg18::ObjectSideWindExec);
        stream->exec(stream);
        EXPECT_LT(Velocity(0)->push.z, 0.0f);
        Velocity(0)->push = {};
        FreeTask(stream);
        SweepDeferredFree(1);
        EXPECT_EQ(GameBlocksHeld(), before);
    }
}

// ---- Drawing ----

// One speck at the column's base in front of the camera (the others behind
// the eye): an additive quad of the white debris texture in 0xFF809050 on
// the grey; hidden, nothing.
TEST_F(Stg18CurrentsTest, AShownSpeckIsAnAdditiveQuadOfTheDebrisTexture) {
    LoadEffectPack("stg18_currents_test", {{"speck", 0xFFFFFFFFu}}, 96000);
    if (HasFatalFailure()) return;
    Stg18DataOverride[int(Stg18Data::DebrisTexlist)] = &list_;
    MakePlayer(0, {0, 0, 0});
    Task* column = MakeColumn({0, 0, 0}, 50, 100, 50, true);
    Task* specks = stg18::ColumnSpeckTask(column);
    ASSERT_NE(specks, nullptr);
    CurrentSpecks* w = CurrentSpecksOf(specks);
    for (int i = 0; i < w->count; ++i) w->specks[i] = {0, 0, 50};
    w->specks[0] = {0, 0, 0};
    auto draw = [&] {
        device->Clear(Ostrel::RenderCore::kClearTarget | Ostrel::RenderCore::kClearDepth, 0xFF202020u, 1.0f, 0);
        vxResetVertexStream();
        specks->display3(specks);
        return Frame();
    };
    std::vector<uint8_t> frame = draw();
    EXPECT_TRUE(modeltest::Near(Pixel(frame, 320, 240), 0xFFA0B070u, 6)) << std::hex << Pixel(frame, 320, 240);
    // The quad is 0.15 across at 5 in front: about 12 pixels to each side.
    EXPECT_TRUE(modeltest::Near(Pixel(frame, 320 + 8, 240 - 8), 0xFFA0B070u, 6));
    EXPECT_TRUE(modeltest::Near(Pixel(frame, 320 + 20, 240), 0xFF202020u, 2));
    EXPECT_EQ(vxFogSettings.enable, 1) << "fog back on after the draw";
    specks->objectWork->action = 1;
    frame = draw();
    EXPECT_TRUE(modeltest::Near(Pixel(frame, 320, 240), 0xFF202020u, 2));
    // Without the texture the specks are left out.
    specks->objectWork->action = 0;
    Stg18DataOverride[int(Stg18Data::DebrisTexlist)] = nullptr;
    frame = draw();
    EXPECT_TRUE(modeltest::Near(Pixel(frame, 320, 240), 0xFF202020u, 2));
}

}  // namespace
