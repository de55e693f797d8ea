// Stage 43's path carts and the final jump over the task kernel, with a
// stand-in walker: boarding takes 65 frames (its three effects and two
// rumbles at counter 0, 30 and 65); the speed law (slope pull, push, drag)
// held to 3.5 .. 13.0; samples past either end of a path lie 100 units an
// index out along the line from the third point from that end; a path of
// another kind or of fewer than 3 points leaves the cart where it is, and a
// segment of length 0 counts as passed; standing on a cart in its cool-down
// holds the cool-down at 120 and starts no ride; the jump follows the
// parabola of the test's own working of its formulas with the walker's
// gravity 0.07, each whole frame, then stands the walker (request 15,
// status 2, the flight's last velocity); with a gravity at or below 0 the
// walker stands at once and nothing flies.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/crt.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/memory.h"
#include "src/kernel/sequence.h"
#include "src/kernel/task.h"
#include "src/kernel/world_freeze.h"
#include "src/land/c_colli.h"
#include "src/land/pathctrl.h"
#include "src/player/player.h"
#include "src/player/player_flags.h"
#include "src/sound/sound.h"
#include "src/stg43/path_carts.h"
#include "src/stg43/stg43_data.h"
#include "tests/support/low_object.h"
#include "tests/support/plain_sound_table.h"
#include "tests/support/stand_in_player.h"

namespace {

// A path of kind `kind` through the given points.
struct CartTestPath {
    lowtest::LowVector<PathPoint> points;
    lowtest::LowObject<PathRecord> record;
    CartTestPath(const std::vector<VxVector>& at, int16_t kind = 1) : points(at.size()) {
        for (size_t i = 0; i < at.size(); ++i) points[i] = PathPoint{0, 0, 0.0f, at[i]};
        record->kind = kind;
        record->count = int16_t(at.size());
        record->totalLength = 0.0f;
        record->points = points.data();
        record->control = nullptr;
    }
    const PathRecord* get() const { return record.get(); }
};

// `count` points 100 apart along +z, each `drop` below the one before.
std::vector<VxVector> Line(int count, float drop) {
    std::vector<VxVector> out;
    for (int i = 0; i < count; ++i) out.push_back({0.0f, -drop * float(i), 100.0f * float(i)});
    return out;
}

VxVector Unit(VxVector v) {
    const double l = std::sqrt(double(v.x) * v.x + double(v.y) * v.y + double(v.z) * v.z);
    return {float(v.x / l), float(v.y / l), float(v.z / l)};
}

class Stg43CartsTest : public ::testing::Test {
protected:
    void SetUp() override {
        InstallAllocatorTable();
        FreeAllTasks();
        SweepDeferredFree(1);
        CollisionResetAll();
        CurrentStage = 43;
        StageEnded = 0;
        WorldFreeze = 0;
        StageFrameCounter = 0;
        crt::srand(43);
        for (const void*& o : Stg43DataOverride) o = nullptr;
        stg43::ResetPathCarts();
        player_.Make(0, {0.0f, 0.0f, -500.0f});
        PlayerWorks[0]->physics.gravity = 0.07f;
        ResetSoundCallRecord();
    }
    void TearDown() override {
        FreeAllTasks();
        SweepDeferredFree(1);
        PlayerObjectWorks[0] = nullptr;
        PlayerWorks[0] = nullptr;
        PlayerVelocityWorks[0] = nullptr;
        CurrentStage = 0;
        StageFrameCounter = 0;
        stg43::ResetPathCarts();
    }
    // Cart `n` on `path`, loaded (its first exec run).
    Task* Cart(const PathRecord* path, int n) {
        Task* t = CreateTaskWithWorks(kTaskWorkObject | kTaskWorkAux, 2, &stg43::ObjectPathCart, "cart");
        EXPECT_NE(t, nullptr);
        t->objectWork->nextAction = uint8_t(n);
        t->spare[1] = reinterpret_cast<uintptr_t>(path);
        t->exec(t);
        EXPECT_EQ(t->exec, &stg43::PathCartExec);
        return t;
    }
    void Stand(Task* cart, bool on) {
        ObjectWork* p = PlayerObjectWorks[0];
        if (on) {
            p->flags = uint16_t(p->flags | kPlayerFlagOnGround);
            PlayerWorks[0]->objectUnder = cart;
        } else {
            PlayerWorks[0]->objectUnder = nullptr;
        }
    }
    // A cart already seated and riding (the rider on it), at `speed`.
    static void Seat(Task* cart, float speed) {
        cart->objectWork->action = stg43::kCartRiding;
        cart->objectWork->character = stg43::kCartSeatedBit;
        stg43::CartWorkOf(cart)->rideCounter = stg43::kCartBoardFrames;
        stg43::CartWorkOf(cart)->speed = speed;
    }
    static void Step(Task* t) {
        t->exec(t);
        SweepDeferredFree(1);
        ++StageFrameCounter;
    }
    // The request the walker was last given (0 when none is pending).
    static int Request() {
        const ObjectWork* p = PlayerObjectWorks[0];
        return (p->flags & kPlayerFlagActionRequest) != 0 ? p->nextAction : 0;
    }
    static void ClearRequest() {
        ObjectWork* p = PlayerObjectWorks[0];
        p->flags = uint16_t(p->flags & ~kPlayerFlagActionRequest);
        p->nextAction = 0;
    }
    objecttest::StandInPlayer player_;
};

// Counter 0: effect 0, the seat request and the (5, 35) rumble; counter 30:
// effect 1 and the (2, 55) one-frame rumble; counter 65: effect 2, seated.
TEST_F(Stg43CartsTest, BoardingTakes65FramesWithItsEffectsAtCounter0_30And65) {
    CartTestPath path(Line(8, 0.0f));
    Task* cart = Cart(path.get(), 0);
    Stand(cart, true);
    struct Expect {
        int frame;
        int effects;  // effect calls in that frame
        bool seated;  // after it
    };
    const Expect table[] = {{0, 1, false},  {1, 0, false},  {29, 0, false}, {30, 1, false},
                            {31, 0, false}, {63, 0, false}, {64, 1, true}};
    int row = 0;
    std::vector<VibrateCall> rumbles;
    // The boarding effects in their order: 0, then 1, then 2, each starting
    // in its frame (on plain tables of the stage's slot).
    soundtest::PlainSoundTables sound;
    sound.Start({0});
    const int32_t boardingEffects[] = {0, 1, 2};
    int nextEffect = 0;
    auto playing = [](int32_t effect) {
        for (const SoundChannel& c : SoundChannels)
            if ((c.state & kChannelUsed) != 0 && c.effect == effect) return true;
        return false;
    };
    for (int f = 0; f <= 64; ++f) {
        ResetSoundCallRecord();
        const bool wasPlaying = nextEffect < 3 && playing(boardingEffects[nextEffect]);
        Step(cart);
        int effects = 0;
        for (const std::string& call : SoundCallSequence())
            if (call == "PlaySoundEffectAt") ++effects;
        for (const VibrateCall& v : VibrateCallRecord()) rumbles.push_back(v);
        const bool seated = (cart->objectWork->character & stg43::kCartSeatedBit) != 0;
        if (f == 0) {
            EXPECT_EQ(cart->objectWork->action, stg43::kCartRiding);
            EXPECT_EQ(Request(), stg43::kWalkerSeated);
        }
        if (row < int(std::size(table)) && table[row].frame == f) {
            SCOPED_TRACE(f);
            EXPECT_EQ(effects, table[row].effects);
            EXPECT_EQ(seated, table[row].seated);
            if (table[row].effects == 1 && nextEffect < 3) {
                EXPECT_FALSE(wasPlaying) << "effect " << boardingEffects[nextEffect];
                EXPECT_TRUE(playing(boardingEffects[nextEffect])) << "effect " << boardingEffects[nextEffect];
                ++nextEffect;
            }
            ++row;
        } else {
            EXPECT_EQ(effects, 0) << f;
            EXPECT_FALSE(seated) << f;
        }
    }
    sound.Stop();
    EXPECT_EQ(row, int(std::size(table)));
    ASSERT_EQ(rumbles.size(), 2u);
    EXPECT_EQ(rumbles[0], (VibrateCall{0, 35, 0, 5}));
    EXPECT_EQ(rumbles[1], (VibrateCall{0, 55, 1, 2}));
    EXPECT_EQ(stg43::CartWorkOf(cart)->rideCounter, 65);
    // The walker was drawn toward the seat: a tenth of the way a frame from
    // 500 units behind the cart.
    EXPECT_LT(std::fabs(PlayerObjectWorks[0]->pos.z - cart->objectWork->pos.z), 500.0f * 0.1f);
    EXPECT_EQ(stg43::CartInMotionFlags[0], 1);
}

// The law worked out by the test: s' = clamp((s + 0.28 x fall + 0.025) x
// 0.998, 3.5, 13.0), fall the drop along the cart's heading (the direction
// between the two samples 30 apart), on a flat, a steep falling and a steep
// rising path.
TEST_F(Stg43CartsTest, TheSpeedLawHoldsTheCartTo3_5Through13) {
    struct Case {
        const char* what;
        float drop;  // a point, over 100 along z
        float start;
        float floor, ceiling;  // where the speed settles
    };
    const Case cases[] = {
        {"flat", 0.0f, 0.0f, 3.5f, 13.0f},
        {"steeply down", 80.0f, 4.0f, 13.0f, 13.0f},
        {"steeply up", -80.0f, 12.0f, 3.5f, 3.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CartTestPath path(Line(60, c.drop));
        Task* cart = Cart(path.get(), 0);
        Seat(cart, c.start);
        const double fall = double(c.drop) / std::sqrt(100.0 * 100.0 + double(c.drop) * c.drop);
        double s = c.start;
        for (int f = 0; f < 200; ++f) {
            Step(cart);
            s = (s + 0.28 * fall + 0.025) * 0.998;
            s = std::fmin(13.0, std::fmax(3.5, s));
            if (cart->objectWork->action != stg43::kCartRiding) break;
            ASSERT_NEAR(stg43::CartWorkOf(cart)->speed, s, 1e-3) << f;
        }
        const float v = stg43::CartWorkOf(cart)->speed;
        EXPECT_GE(v, 3.5f);
        EXPECT_LE(v, 13.0f);
        if (c.floor == c.ceiling) {
            EXPECT_FLOAT_EQ(v, c.floor);
        }
        FreeTask(cart);
        SweepDeferredFree(1);
    }
}

// Past the ends: 100 units an index along the line from the third point
// from that end through the end point (here not along the last segment).
TEST_F(Stg43CartsTest, SamplesPastEitherEndLieAlongTheLineFromTheThirdPoint) {
    const std::vector<VxVector> at = {{0, 0, 0}, {0, 0, 100}, {50, 0, 200}, {50, 40, 300}, {200, 40, 350}};
    CartTestPath path(at);
    const VxVector head = Unit({at[0].x - at[2].x, at[0].y - at[2].y, at[0].z - at[2].z});
    const VxVector tail = Unit({at[4].x - at[2].x, at[4].y - at[2].y, at[4].z - at[2].z});
    struct Case {
        int32_t index;
        VxVector want;
        int beyond;
    };
    const Case cases[] = {
        {-1, {head.x * 100, head.y * 100, head.z * 100}, 1},
        {-3, {head.x * 300, head.y * 300, head.z * 300}, 1},
        {5, {200 + tail.x * 100, 40 + tail.y * 100, 350 + tail.z * 100}, 1},
        {7, {200 + tail.x * 300, 40 + tail.y * 300, 350 + tail.z * 300}, 1},
        {3, at[3], 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        const stg43::CartPathSample s = stg43::GetPathPointExtended(path.get(), c.index);
        EXPECT_NEAR(s.position.x, c.want.x, 1e-3);
        EXPECT_NEAR(s.position.y, c.want.y, 1e-3);
        EXPECT_NEAR(s.position.z, c.want.z, 1e-3);
        EXPECT_EQ(s.beyond, c.beyond);
    }
    // A walk taken past the far end reports it and lands on the extension.
    int32_t index = 3;
    float fraction = 0.5f;
    VxVector p{};
    const float seg = std::sqrt(150.0f * 150.0f + 50.0f * 50.0f);
    EXPECT_EQ(stg43::StepCartPath(path.get(), &index, &fraction, seg * 0.5f + 50.0f, &p, nullptr, nullptr, nullptr), 1);
    EXPECT_EQ(index, 4);
    EXPECT_NEAR(p.x, 200 + tail.x * 50, 0.05);
    EXPECT_NEAR(p.z, 350 + tail.z * 50, 0.05);
}

// Fewer than 3 points or another kind: the cart stays where it is and the
// walk changes nothing; a segment of length 0 is passed, not divided by.
TEST_F(Stg43CartsTest, ShortOrForeignPathsAreNotFollowedAndEmptySegmentsArePassed) {
    struct Case {
        const char* what;
        std::vector<VxVector> points;
        int16_t kind;
    };
    const Case cases[] = {
        {"two points", {{0, 0, 0}, {0, 0, 100}}, 1},
        {"one point", {{0, 0, 0}}, 1},
        {"kind 0", Line(6, 0.0f), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CartTestPath path(c.points, c.kind);
        Task* cart = Cart(path.get(), 0);
        cart->objectWork->pos = {11.0f, 22.0f, 33.0f};
        Seat(cart, 5.0f);
        for (int f = 0; f < 10; ++f) Step(cart);
        EXPECT_FLOAT_EQ(cart->objectWork->pos.x, 11.0f);
        EXPECT_FLOAT_EQ(cart->objectWork->pos.y, 22.0f);
        EXPECT_FLOAT_EQ(cart->objectWork->pos.z, 33.0f);
        int32_t index = 0;
        float fraction = 0.0f;
        VxVector p{7, 7, 7};
        EXPECT_EQ(stg43::StepCartPath(path.get(), &index, &fraction, 50.0f, &p, nullptr, nullptr, nullptr), 0);
        EXPECT_EQ(index, 0);
        EXPECT_FLOAT_EQ(p.x, 7.0f);
        FreeTask(cart);
        SweepDeferredFree(1);
    }
    // Points 1 and 2 coincide: a walk of 150 from point 0 passes the empty
    // segment and ends half way along the next.
    CartTestPath path({{0, 0, 0}, {0, 0, 100}, {0, 0, 100}, {0, 0, 200}, {0, 0, 300}});
    int32_t index = 0;
    float fraction = 0.0f;
    VxVector p{};
    EXPECT_EQ(stg43::StepCartPath(path.get(), &index, &fraction, 150.0f, &p, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(index, 2);
    EXPECT_NEAR(fraction, 0.5f, 1e-5);
    EXPECT_NEAR(p.z, 150.0f, 1e-3);
    EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
}

// The rider let go (cool-down 120); standing on the cart holds it at 120
// and starts no ride; off the cart it counts down; at 0 a stand boards.
TEST_F(Stg43CartsTest, StandingOnACartInItsCoolDownHolds120AndStartsNoRide) {
    CartTestPath path(Line(8, 0.0f));
    Task* cart = Cart(path.get(), 0);
    stg43::PathCartWork* w = stg43::CartWorkOf(cart);
    // Arrived at the far end, seated, the ride counter run out: the rider
    // is let go and cart 0 stays at its end.
    cart->objectWork->action = stg43::kCartArrived;
    cart->objectWork->character = stg43::kCartSeatedBit;
    w->rideCounter = 0;
    Stand(cart, true);
    Step(cart);
    EXPECT_EQ(Request(), stg43::kWalkerStand);
    EXPECT_EQ(cart->objectWork->character & stg43::kCartSeatedBit, 0);
    EXPECT_EQ(w->coolDown, stg43::kCartCoolDown);
    EXPECT_FLOAT_EQ(PlayerWorks[0]->localSpeed.x, 0.0f);
    ClearRequest();
    Step(cart);
    EXPECT_EQ(cart->objectWork->action, stg43::kCartArrived) << "cart 0 is boarded again only from its start";
    // Back at its start (state 0) in the cool-down.
    cart->objectWork->action = stg43::kCartWaiting;
    for (int f = 0; f < 50; ++f) {
        Step(cart);
        ASSERT_EQ(w->coolDown, 120) << f;
        ASSERT_EQ(cart->objectWork->action, stg43::kCartWaiting) << f;
        ASSERT_EQ(Request(), 0) << f;
    }
    Stand(cart, false);
    for (int f = 1; f <= 120; ++f) {
        Step(cart);
        ASSERT_EQ(w->coolDown, 120 - f);
    }
    Stand(cart, true);
    Step(cart);
    EXPECT_EQ(cart->objectWork->action, stg43::kCartRiding);
    EXPECT_EQ(Request(), stg43::kWalkerSeated);
}

// Cart 1 lets the walker go at once at the far end and throws him when he
// stands on it there; the jump's flight from the test's own formulas.
TEST_F(Stg43CartsTest, TheJumpFollowsTheParabolaOfTheWalkersGravityAndStandsHimAtTheEnd) {
    lowtest::LowObject<PlayerVelocityWork> velocity;
    PlayerVelocityWorks[0] = velocity.get();
    const VxVector start = {3548.0f, -1306.0f, 28650.0f};
    PlayerObjectWorks[0]->pos = start;
    Task* jump = stg43::StartGrimboltJump(start);
    ASSERT_NE(jump, nullptr);
    EXPECT_EQ(std::string(jump->name), "ObjectGrimboltJump");
    // The flight worked out in double precision.
    const double g = 0.07;
    const VxVector& t = stg43::kJumpTarget;
    const double dx = t.x - start.x, dz = t.z - start.z;
    const double h = std::fmax(start.y, t.y) + 0.3 * std::sqrt(dx * dx + dz * dz) + 20.0;
    const double t1 = std::sqrt(std::fabs(2.0 * (h - start.y) / g));
    const double t2 = std::sqrt(std::fabs(2.0 * (h - t.y) / g));
    const double total = t1 + t2;
    const double vx = dx / total, vy = g * t1, vz = dz / total;
    const int frames = int(total);  // whole frames, truncated
    Step(jump);                     // the first exec works the flight out
    EXPECT_EQ(Request(), stg43::kWalkerSeated);
    const stg43::GrimboltJumpWork* w = reinterpret_cast<const stg43::GrimboltJumpWork*>(jump->velocityWork);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->totalFrames, frames);
    EXPECT_EQ(w->riseFrames, int(t1));
    EXPECT_EQ(w->fallFrames, int(t2));
    EXPECT_NEAR(w->vx, vx, 1e-4);
    EXPECT_NEAR(w->vy, vy, 1e-4);
    EXPECT_NEAR(w->vz, vz, 1e-4);
    double highest = -1e9;
    for (int k = 0; k <= frames; ++k) {
        Step(jump);
        const VxVector& p = PlayerObjectWorks[0]->pos;
        const double y = start.y + vy * k - g * k * k / 2.0;
        ASSERT_NEAR(p.x, start.x + vx * k, 0.05) << k;
        ASSERT_NEAR(p.y, y, 0.05) << k;
        ASSERT_NEAR(p.z, start.z + vz * k, 0.05) << k;
        highest = std::fmax(highest, p.y);
    }
    EXPECT_NEAR(highest, h, 0.5) << "the apex";
    ClearRequest();
    Step(jump);
    EXPECT_EQ(Request(), stg43::kWalkerStand);
    EXPECT_EQ(PlayerWorks[0]->status, 2);
    const VxVector& v = PlayerVelocityOf(velocity.get())->velocity;
    EXPECT_NEAR(v.x, vx, 1e-3);
    EXPECT_NEAR(v.y, vy - g * frames, 1e-3);
    EXPECT_NEAR(v.z, vz, 1e-3);
    // The last placed point lies within one frame's travel of the target.
    const VxVector& p = PlayerObjectWorks[0]->pos;
    EXPECT_LT(std::fabs(p.z - t.z), std::fabs(vz) + 0.1);
    Step(jump);
    EXPECT_EQ(TaskLevelHeads[2], nullptr) << "the jump is over";
}

TEST_F(Stg43CartsTest, AGravityAtOrBelowZeroStandsTheWalkerAtOnceAndFliesNothing) {
    for (float g : {0.0f, -0.07f}) {
        SCOPED_TRACE(g);
        PlayerWorks[0]->physics.gravity = g;
        const VxVector start = {100.0f, 50.0f, 200.0f};
        PlayerObjectWorks[0]->pos = start;
        ClearRequest();
        Task* jump = stg43::StartGrimboltJump(start);
        ASSERT_NE(jump, nullptr);
        Step(jump);
        EXPECT_EQ(Request(), stg43::kWalkerStand);
        EXPECT_EQ(TaskLevelHeads[2], nullptr) << "no jump task runs";
        EXPECT_FLOAT_EQ(PlayerObjectWorks[0]->pos.x, start.x);
        EXPECT_FLOAT_EQ(PlayerObjectWorks[0]->pos.y, start.y);
        EXPECT_TRUE(std::isfinite(PlayerObjectWorks[0]->pos.z));
    }
}

// Cart 1 at its far end: the rider let go at once; standing on it, the jump
// starts (state 4) with the decaying (5, 50, 2) rumble.
TEST_F(Stg43CartsTest, Cart1LetsTheWalkerGoAtTheEndAndThrowsHim) {
    CartTestPath path(Line(4, 0.0f));
    Task* cart = Cart(path.get(), 1);
    Seat(cart, 13.0f);
    Stand(cart, true);
    int frames = 0;
    while (cart->objectWork->action == stg43::kCartRiding && frames < 200) {
        Step(cart);
        ++frames;
    }
    // Let go in the frame it arrives.
    ASSERT_EQ(cart->objectWork->action, stg43::kCartArrived);
    EXPECT_EQ(Request(), stg43::kWalkerStand);
    EXPECT_EQ(cart->objectWork->character & stg43::kCartSeatedBit, 0);
    EXPECT_EQ(TaskLevelHeads[2], cart) << "no jump yet";
    ClearRequest();
    ResetSoundCallRecord();
    Step(cart);
    EXPECT_EQ(cart->objectWork->action, stg43::kCartFinished);
    EXPECT_EQ(SoundCallCount("VibrateDecay"), 1);
    bool jumping = false;
    for (Task* t = TaskLevelHeads[2]; t != nullptr;) {
        if (t->name != nullptr && std::string(t->name) == "ObjectGrimboltJump") jumping = true;
        t = t->next;
        if (t == TaskLevelHeads[2]) break;
    }
    EXPECT_TRUE(jumping);
}

}  // namespace
