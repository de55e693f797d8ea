// Stage 5's carts, turntable and gates over a generated stage-5 tree (the
// sample stage with the ride system's stage data): cruising, stopping at a
// track end and turning back; fading out in 72 frames and in in 180; a fading
// cart drawn red over black, a gone cart not drawn and its collision children
// not registered; a switch choosing another exit makes every placed cart
// vanish before the turntable turns, at most 273 a frame, and the new cart
// leaves along the exit; line sparks only in one-player play; a straight
// track of zero or negative length; an eleventh cart left unregistered.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <list>
#include <vector>

#include "port/qtx_datadll.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/main_gc.h"
#include "src/kernel/particlecore.h"
#include "src/kernel/memory.h"
#include "src/kernel/task.h"
#include "src/kernel/world_freeze.h"
#include "src/land/c_colli.h"
#include "src/land/land.h"
#include "src/land/land_ground.h"
#include "src/land/pathctrl.h"
#include "src/object/ef_particles.h"
#include "src/object/ef_sparks.h"
#include "src/object/o_switch.h"
#include "src/object/set.h"
#include "src/player/player.h"
#include "src/stg05/carts.h"
#include "support/object_step_frame.h"
#include "support/plain_sound_table.h"
#include "tests/support/sample_scene.h"
#include "tools/fixture/pe_writer.h"
#include "tools/fixture/sample_stage5.h"
#include "tools/fixture/sample_stage5_carts.h"

namespace {

constexpr VxVector kCartHome = {0.0f, 50.0f, 0.0f};

class CartRideTest : public sampletest::SampleTreeScene {
protected:
    void SetUp() override {
        SampleTreeScene::SetUp();
        if (HasFatalFailure()) return;
        ReleaseDataModule();
        fixture::PeDataModuleBuilder b;
        ASSERT_TRUE(fixture::WriteSampleStage5(b, tree_->Root() + "/resource/gd_PC"));
        fixture::AddStage5CartData(b);
        tree_->Write("resource/gd_PC/DLL/Win32/Data_DLL.dll", b.Build());
        ASSERT_EQ(LoadDataModule(), 1);
        frame_.Begin(1000);
        sound_.Start({0});
        TwoPlayerMode = 0;
        ClearSwitchChannelStates();
        for (Task*& slot : CartTable) slot = nullptr;
    }
    void TearDown() override {
        sound_.Stop();
        FreeAllTasks();
        SweepDeferredFree(1);
        for (Task*& slot : CartTable) EXPECT_EQ(slot, nullptr) << "a freed cart left its slot";
        for (Task*& slot : CartTable) slot = nullptr;
        ClearSwitchChannelStates();
        TwoPlayerMode = 0;
        frame_.End();
        SampleTreeScene::TearDown();
    }

    Task* Place(TaskCallback load, uint32_t works, VxAngle3 ang, VxVector pos, VxVector scale, uint8_t mode = 0) {
        Task* t = CreateTaskWithWorks(works, 2, load, "RIDE");
        if (t == nullptr) return nullptr;
        t->objectWork->ang = ang;
        t->objectWork->pos = pos;
        t->objectWork->scale = scale;
        t->objectWork->nextAction = mode;
        SetObjectSlot& slot = slots_.emplace_back();
        slot.flags = kSetSlotKeepLoaded | kSetSlotLoaded | kSetSlotActive;
        slot.task = t;
        slot.unloadRangeSquared = 1.0e12f;
        t->setEntry = &slot;
        t->exec(t);  // the load
        return t;
    }
    // A cart on a straight track along +z from kCartHome (length factor z).
    Task* Cart(float scaleX, float scaleZ, int32_t id = 0, uint8_t mode = 0) {
        return Place(&CartLoad, kTaskWorkObject | kTaskWorkAux, {0, 0, id}, kCartHome, {scaleX, 0.0f, scaleZ}, mode);
    }
    static void Step() {
        ExecTaskLevel(2);
        SweepDeferredFree(0);
        ++GlobalFrameCounter;
    }
    // Player p as a small sphere at `at`.
    void MakePlayer(int p, VxVector at) {
        Task* t = CreateTaskWithWorks(kTaskWorkObject, 1, &EmptyFunction, "player");
        ASSERT_NE(t, nullptr);
        static const CollisionShape body = {0, kShapeSphere, 0x70, 0, 0, {0, 0, 0}, 5, 0, 0, 0, 0, 0};
        CollisionInit(t, &body, 1, 0);
        t->objectWork->pos = at;
        works_[p] = PlayerWork{};
        PlayerObjectWorks[p] = t->objectWork;
        PlayerWorks[p] = &works_[p];
    }
    // Each collision child of a cart (kinds 0 and 1) with a stale hit; true
    // when the next step cleared them all, as registering does.
    static bool ChildrenRegisterNextStep(Task* cart) {
        std::vector<CollisionRecord*> records;
        Task* c = cart->child;
        for (int n = 0; c != nullptr && n < 8; ++n) {
            if (c->objectWork != nullptr && c->objectWork->kind < 2 && c->objectWork->collision != nullptr)
                records.push_back(c->objectWork->collision);
            c = c->next;
            if (c == cart->child) break;
        }
        EXPECT_EQ(records.size(), 2u) << "two collision children";
        for (CollisionRecord* r : records) r->hits[0] = {0, 0, 0, cart};
        Step();
        for (CollisionRecord* r : records)
            if (r->hits[0].partnerShape != 0xFF) return false;
        return true;
    }

    sampletest::ObjectStepFrame frame_;
    soundtest::PlainSoundTables sound_;
    std::list<SetObjectSlot> slots_;
    PlayerWork works_[2]{};
};

// A straight track of length factor 3 (segments of 100 x 4 = 400): the cart
// starts with its rear bogie at the segment's start (local z -200) and the
// front 50 ahead. The approach of 0.1 a frame, counted in single precision
// apart from the game (0.1 added while below the target, else the target):
// to 3 it takes 31 steps, to 1 it takes 10; the stop frame's step is the
// first of them.
TEST_F(CartRideTest, ACartCruisesStopsAtTheTrackEndAndTurnsBack) {
    struct Case {
        float scaleX;
        float cruise;        // scale x + 2
        int framesToReturn;  // after the stop frame until the speed is -cruise
    } const cases[] = {{1.0f, 3.0f, 30}, {-1.0f, 1.0f, 9}};
    constexpr float kSegment = 400.0f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scaleX);
        Task* t = Cart(c.scaleX, 3.0f);
        ASSERT_NE(t, nullptr);
        ASSERT_EQ(t->exec, &CartExec);
        CartWork* w = CartWorkOf(t);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(t->objectWork->action, kCartRunning);
        EXPECT_FLOAT_EQ(w->midpoint.z - kCartHome.z, -kSegment / 2 + 25.0f);
        int stop = -1;
        bool cruised = false;
        for (int f = 0; f < 1000 && stop < 0; ++f) {
            const VxVector before = w->midpoint;
            Step();
            // Riders are carried by the body's move.
            const LandCarryRecord* carry = LandCarryOf(t, 1);
            ASSERT_NE(carry, nullptr);
            EXPECT_EQ(carry->positionChange.z, w->midpoint.z - before.z);
            EXPECT_EQ(carry->positionChange.x, w->midpoint.x - before.x);
            if (w->speed == c.cruise) cruised = true;
            if (w->speed < 0.0f) stop = f;
        }
        ASSERT_GE(stop, 0) << "the cart never stopped";
        EXPECT_TRUE(cruised);
        EXPECT_EQ(w->speed, -0.1f);
        EXPECT_EQ(t->objectWork->scale.x, -c.scaleX - 4.0f);
        // The front bogie (25 ahead of the midpoint) has just passed the far end.
        const float front = w->midpoint.z - kCartHome.z + 25.0f;
        EXPECT_GT(front, kSegment / 2);
        EXPECT_LE(front, kSegment / 2 + c.cruise + 0.001f);
        for (int f = 1; f <= c.framesToReturn; ++f) {
            Step();
            if (f < c.framesToReturn) {
                EXPECT_GT(w->speed, -c.cruise) << f;
            }
        }
        EXPECT_EQ(w->speed, -c.cruise);
        // It runs back toward the near end and turns there again.
        const float before = w->midpoint.z;
        Step();
        EXPECT_LT(w->midpoint.z, before);
        FreeTask(t);
        SweepDeferredFree(1);
    }
}

// 1/72 taken from 1 seventy-two times is first below 0 at the 72nd step, and
// 1/180 added to 0 first reaches 1 at the 180th (both in single precision).
TEST_F(CartRideTest, VanishingTakes72FramesAndAppearing180) {
    struct Case {
        uint8_t startMode;
        uint8_t setState;  // forced after the load (0xFF: none)
        uint8_t during, after;
        int frames;
    } const cases[] = {{0, kCartVanishing, kCartVanishing, kCartGone, 72},
                       {1, 0xFF, kCartAppearing, kCartRunning, 180}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frames);
        Task* t = Cart(1.0f, 3.0f, 0, c.startMode);
        ASSERT_NE(t, nullptr);
        if (c.setState != 0xFF) t->objectWork->action = c.setState;
        EXPECT_EQ(t->objectWork->action, c.during);
        for (int f = 1; f <= c.frames; ++f) {
            Step();
            if (f < c.frames) {
                ASSERT_EQ(t->objectWork->action, c.during) << f;
            }
        }
        EXPECT_EQ(t->objectWork->action, c.after);
        EXPECT_EQ(CartWorkOf(t)->speedFactor, c.after == kCartGone ? 0.0f : 1.0f);
        FreeTask(t);
        SweepDeferredFree(1);
    }
}

// The camera 150 in front of the body's front face (the block reaches 15
// ahead of the midpoint along +z and stands 4 above it, 20 high).
TEST_F(CartRideTest, AFadingCartTurnsRedAndAGoneCartIsNeitherDrawnNorRegistered) {
    Task* t = Cart(-2.0f, 3.0f);  // cruising at 0: it stands
    ASSERT_NE(t, nullptr);
    CartWork* w = CartWorkOf(t);
    ASSERT_NE(w, nullptr);
    const VxVector face = {w->midpoint.x, w->midpoint.y + fixture::kStage5CartBodyLift + 10.0f,
                           w->midpoint.z + fixture::kStage5CartBodyHalf};
    const VxVector eye = {face.x, face.y, face.z + 150.0f};
    const VxVector look = {0.0f, 0.0f, -1.0f};
    int px, py;
    ProjectWorldPoint(eye, look, face, &px, &py);
    auto shoot = [&](float factor) {
        w->speedFactor = factor;
        const std::vector<uint8_t> frame = ShootFromTestCamera(eye, look);
        return Pixel(frame, px, py);
    };
    auto ch = [](uint32_t c, int shift) { return int(c >> shift & 0xFF); };
    const uint32_t whole = shoot(1.0f);
    ASSERT_GT(ch(whole, 16), 40) << "the white body is seen";
    EXPECT_NEAR(ch(whole, 16), ch(whole, 8), 3);
    EXPECT_NEAR(ch(whole, 16), ch(whole, 0), 3);
    const uint32_t half = shoot(0.5f);
    EXPECT_GT(ch(half, 16), ch(half, 8) + 10) << "red above green";
    EXPECT_GT(ch(half, 16), ch(half, 0) + 10) << "red above blue";
    EXPECT_NEAR(ch(half, 8), ch(half, 0), 3);
    EXPECT_LT(ch(half, 16), ch(whole, 16)) << "half covering the black behind";
    EXPECT_EQ(VxColorOverride[0], 0.0f) << "the override is cleared after the draw";
    EXPECT_EQ(shoot(0.0f) & 0xFFFFFFu, 0u) << "factor 0 draws nothing";

    w->speedFactor = 1.0f;
    EXPECT_TRUE(ChildrenRegisterNextStep(t)) << "a running cart's children register";
    t->objectWork->action = kCartGone;
    w->speedFactor = 0.0f;
    EXPECT_FALSE(ChildrenRegisterNextStep(t)) << "a gone cart's children do not";
    EXPECT_EQ(shoot(0.0f) & 0xFFFFFFu, 0u);
}

// The turntable at the origin with its exits along headings 0 (exit 0),
// 0x4000 (exit 1) and 0x8000 (exit 2), each track 10 x 10 + 160 long; carts
// 1, 2 and 3 placed elsewhere, gone until an exit calls them.
TEST_F(CartRideTest, ASwitchMakesEveryCartVanishBeforeTheTurntableTurnsAndSendsItsOwnCart) {
    const VxVector centre = {500.0f, 0.0f, 500.0f};
    MakePlayer(0, {centre.x + 30.0f, centre.y + 5.0f, centre.z});
    Task* table =
        Place(&TerminalLoad, kTaskWorkObject | kTaskWorkAux, {0, 0x4000, int32_t(0x8000)}, centre, {10, 10, 10});
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table->exec, &TerminalExec);
    Task* carts[3];
    for (int i = 0; i < 3; ++i) {
        carts[i] = Place(&CartLoad, kTaskWorkObject | kTaskWorkAux, {0, 0, i + 1},
                         {-500.0f * float(i + 1), 0.0f, -300.0f}, {0.0f, 0.0f, 3.0f});
        ASSERT_NE(carts[i], nullptr);
        EXPECT_EQ(carts[i]->objectWork->action, kCartGone);
    }
    // Exit 0 is current: its cart (id 1) is called back; the others stay gone.
    Step();
    EXPECT_EQ(carts[0]->objectWork->action, kCartAppearing);
    EXPECT_EQ(carts[1]->objectWork->action, kCartGone);
    EXPECT_EQ(SwitchChannelStates[1] & 1, 1);
    EXPECT_EQ(SwitchChannelStates[3] & 1, 0);
    for (int f = 0; f < 200; ++f) Step();
    ASSERT_EQ(carts[0]->objectWork->action, kCartRunning);

    // A player presses exit 2's switch.
    SwitchChannelStates[3] |= kSwitchChannelOn;
    const int32_t startTurn = TerminalWorkOf(table)->turn;
    Step();
    EXPECT_EQ(table->objectWork->character, 2);
    int vanishFrames = 0, turnedWhileClearing = 0, turnFrames = 0, overStep = 0;
    for (int f = 0; f < 2000 && table->child == nullptr; ++f) {
        const int32_t before = TerminalWorkOf(table)->turn;
        const bool anyThere = carts[0]->objectWork->action != kCartGone || carts[1]->objectWork->action != kCartGone ||
                              carts[2]->objectWork->action != kCartGone;
        Step();
        const int32_t after = TerminalWorkOf(table)->turn;
        const int32_t moved = int16_t(uint16_t(after - before));
        if (anyThere) {
            ++vanishFrames;
            if (moved != 0) ++turnedWhileClearing;
            EXPECT_NE(carts[0]->objectWork->action, kCartRunning);
        } else if (moved != 0) {
            ++turnFrames;
            if (std::abs(moved) > kTerminalTurnStep) ++overStep;
            // Player 0 stands 30 along +x from the centre: carried round it by
            // this frame's turn, turned the other way in the player's angles.
            const LandCarryRecord* carry = LandCarryOf(table, 0);
            ASSERT_NE(carry, nullptr);
            const double a = double(moved) * 2.0 * 3.14159265358979 / 65536.0;
            EXPECT_NEAR(carry->positionChange.x, 30.0 * std::cos(a) - 30.0, 2e-3);
            EXPECT_NEAR(carry->positionChange.z, -30.0 * std::sin(a), 2e-3);
            EXPECT_EQ(carry->positionChange.y, 0.0f);
            EXPECT_EQ(carry->angleChange.y, -moved);
        }
    }
    EXPECT_EQ(startTurn, 0);
    EXPECT_GE(vanishFrames, 72);
    EXPECT_EQ(turnedWhileClearing, 0) << "no turn before every cart is gone";
    EXPECT_EQ(overStep, 0);
    // Half a turn at 273 a frame: 32768 / 273 = 120.03, so 121 frames of turning.
    EXPECT_EQ(turnFrames, 121);
    Task* own = table->child;
    ASSERT_NE(own, nullptr) << "the turntable sent no cart";
    ASSERT_NE(CartWorkOf(own), nullptr);
    EXPECT_EQ(int16_t(TerminalWorkOf(table)->turn), int16_t(0x8000));
    EXPECT_EQ(own->objectWork->ang.z & 0xFF, 31);
    EXPECT_EQ(int16_t(own->objectWork->ang.y), int16_t(0x8000));
    EXPECT_EQ(own->objectWork->nextAction, 2);
    EXPECT_EQ(own->objectWork->action, kCartAppearing);
    // Its track: from local (0, 5, -80) to (0, 5, 180) along heading 0x8000
    // (+z turned to -z): the middle 50 along -z, 5 up; the length factor
    // 260 / 100 - 1.
    EXPECT_NEAR(own->objectWork->pos.x, centre.x, 0.01f);
    EXPECT_NEAR(own->objectWork->pos.y, centre.y + 5.0f, 0.01f);
    EXPECT_NEAR(own->objectWork->pos.z, centre.z - 50.0f, 0.01f);
    EXPECT_NEAR(own->objectWork->scale.z, 1.6f, 1e-4f);
    EXPECT_EQ(SwitchChannelStates[3] & 1, 1);
    EXPECT_EQ(SwitchChannelStates[1] & 1, 0);
    // The placed carts stay gone.
    for (int f = 0; f < 10; ++f) Step();
    for (Task* c : carts) EXPECT_EQ(c->objectWork->action, kCartGone);
}

TEST_F(CartRideTest, LineSparksFlyOnlyInOnePlayerPlay) {
    for (const uint8_t players : {uint8_t(0), uint8_t(1)}) {
        SCOPED_TRACE(int(players));
        TwoPlayerMode = players;
        Task* t = Cart(-2.0f, 3.0f);  // standing, running
        ASSERT_NE(t, nullptr);
        MakePlayer(0, CartWorkOf(t)->midpoint);
        for (int f = 0; f < 40; ++f) Step();
        const int sparks = LineSparks != nullptr ? LineSparks->count : 0;
        if (players == 0) {
            EXPECT_GT(sparks, 0);
        } else {
            EXPECT_EQ(sparks, 0);
        }
        EXPECT_NE(t->objectWork->flags & kCartNearFlag, 0);
        FreeAllTasks();
        SweepDeferredFree(1);
        PlayerObjectWorks[0] = nullptr;
        PlayerWorks[0] = nullptr;
    }
}

// A length factor of 0 or below (scale z -1 or less) would make segments of
// no length: they are held to a positive minimum, and the cart shuttles.
TEST_F(CartRideTest, AStraightTrackOfNoLengthNeitherHangsNorDivides) {
    for (const float z : {-1.0f, -1.5f, -5.0f, -1.0e30f}) {
        SCOPED_TRACE(z);
        VxVector p{};
        float fraction = 0.5f;
        int32_t index = 0;
        AdvanceOnStraightTrack(&p, &fraction, &index, z + 1.0f, 3.0f);
        EXPECT_TRUE(fraction >= 0.0f && fraction <= 1.0f);
        EXPECT_TRUE(std::isfinite(p.z));
        Task* t = Cart(1.0f, z);
        ASSERT_NE(t, nullptr);
        int turns = 0;
        float last = CartWorkOf(t)->speed;
        for (int f = 0; f < 300; ++f) {
            Step();
            const float s = CartWorkOf(t)->speed;
            if ((s < 0.0f) != (last < 0.0f)) ++turns;
            last = s;
        }
        EXPECT_TRUE(std::isfinite(CartWorkOf(t)->midpoint.z));
        EXPECT_GE(turns, 2) << "it stops at both ends";
        FreeTask(t);
        SweepDeferredFree(1);
    }
    EXPECT_EQ(CartSegmentLength(0.0f), kCartMinSegment);
    EXPECT_EQ(CartSegmentLength(4.0f), 400.0f);
}

// A cart carrying a treasure piece (scale y = piece id + 1): the piece rides
// 15 above the body, shown while the cart runs (action 4) and hidden while it
// is gone (5); a piece the hunt has passed over (phase 3) asks again.
TEST_F(CartRideTest, APieceRidesAboveTheCartAndHidesWhileItIsGone) {
    Task* t = Place(&CartLoad, kTaskWorkObject | kTaskWorkAux, {0, 0, 0}, kCartHome, {-2.0f, 3.0f, 3.0f});
    ASSERT_NE(t, nullptr);
    Task* piece = nullptr;
    int children = 0;
    for (Task* c = t->child; c != nullptr; c = c->next) {
        ++children;
        if (c->objectWork != nullptr && c->objectWork->kind == 2) piece = c;
        if (c->next == t->child) break;
    }
    EXPECT_EQ(children, 3);
    ASSERT_NE(piece, nullptr);
    EXPECT_EQ(piece->objectWork->ang.x & 0xFF, 2) << "piece id 3 - 1";
    struct Case {
        uint8_t cartState;
        uint8_t phaseBefore, phaseAfter;
        uint8_t action;
    } const cases[] = {{kCartRunning, 3, 1, 4}, {kCartGone, 2, 2, 5}, {kCartRunning, 0, 0, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.cartState));
        t->objectWork->action = c.cartState;
        piece->objectWork->nextAction = c.phaseBefore;
        CartExec(t);
        const CartWork* w = CartWorkOf(t);
        EXPECT_EQ(piece->objectWork->action, c.action);
        EXPECT_EQ(piece->objectWork->nextAction, c.phaseAfter);
        EXPECT_EQ(piece->objectWork->scale.y, 10.0f);
        EXPECT_EQ(piece->objectWork->pos.x, w->body.pos[0]);
        EXPECT_EQ(piece->objectWork->pos.y, w->body.pos[1] + 15.0f);
        EXPECT_EQ(piece->objectWork->pos.z, w->body.pos[2]);
    }
}

// Ten slots: the eleventh cart runs without one, and a freed cart's slot
// takes the next cart.
TEST_F(CartRideTest, AnEleventhCartRunsUnregistered) {
    std::vector<Task*> carts;
    for (int i = 0; i < kCartSlots + 1; ++i) {
        carts.push_back(Cart(1.0f, 3.0f));
        ASSERT_NE(carts.back(), nullptr);
    }
    for (int i = 0; i < kCartSlots; ++i) EXPECT_EQ(CartTable[i], carts[i]) << i;
    for (Task* slot : CartTable) EXPECT_NE(slot, carts[kCartSlots]);
    const float z = CartWorkOf(carts[kCartSlots])->midpoint.z;
    for (int f = 0; f < 5; ++f) Step();
    EXPECT_EQ(carts[kCartSlots]->exec, &CartExec);
    EXPECT_GT(CartWorkOf(carts[kCartSlots])->midpoint.z, z) << "it runs";
    FreeTask(carts[kCartSlots]);
    SweepDeferredFree(1);
    for (int i = 0; i < kCartSlots; ++i) EXPECT_EQ(CartTable[i], carts[i]) << i;
    FreeTask(carts[3]);
    SweepDeferredFree(1);
    EXPECT_EQ(CartTable[3], nullptr);
    Task* next = Cart(1.0f, 3.0f, 7);
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(CartTable[3], next);
    EXPECT_EQ(FindCartById(7), next);
}

// The loop of the generated tree: the square (0, 0, 0), (200, 0, 0),
// (200, 0, 200), (0, 0, 200) and back, four segments of 200. Headings turn +z
// toward the next point: segment 0 faces +x (0x4000), 1 faces +z (0), 2
// faces -x (-0x4000), 3 faces -z (0x8000, by atan2 of (0, -200): -0x8000 or
// 0x8000 alike in 16 bits).
TEST_F(CartRideTest, LoopTracksWrapBlendTheirHeadingsAndMarkTheSparkPoint) {
    const PathRecord* loop = CartLoopTrack(1);
    ASSERT_NE(loop, nullptr);
    ASSERT_EQ(loop->count, fixture::kStage5LoopPoints);
    struct Case {
        int32_t index;
        float fraction, distance;
        int32_t wantIndex;
        float wantFraction;
        VxVector wantPoint;
        int32_t wantHeading;  // 16 bits
        int32_t wantWrap;
    } const cases[] = {
        {0, 0.0f, 250.0f, 1, 0.25f, {200.0f, 0.0f, 50.0f}, -0x1000, 0},  // 0 + 0.25 x (-0x4000 - 0)
        {0, 0.0f, 100.0f, 0, 0.5f, {100.0f, 0.0f, 0.0f}, 0x2000, 0},     // 0x4000 + 0.5 x (0 - 0x4000)
        {0, 0.0f, -50.0f, 3, 0.75f, {0.0f, 0.0f, 50.0f}, 0x5000, 1},     // 0x8000 + 0.75 x (0x4000 - 0x8000)
        {2, 0.5f, 800.0f, 2, 0.5f, {100.0f, 0.0f, 200.0f}, -0x6000, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.distance);
        int32_t index = c.index, heading = 0;
        float fraction = c.fraction;
        VxVector p{};
        EXPECT_EQ(AdvanceOnLoopTrack(loop, &index, &fraction, c.distance, &p, &heading), c.wantWrap);
        EXPECT_EQ(index, c.wantIndex);
        EXPECT_NEAR(fraction, c.wantFraction, 1e-5f);
        EXPECT_NEAR(p.x, c.wantPoint.x, 1e-3f);
        EXPECT_NEAR(p.z, c.wantPoint.z, 1e-3f);
        EXPECT_NEAR(int16_t(uint16_t(heading)), c.wantHeading, 1);
    }
    EXPECT_FLOAT_EQ(CartTrackPercent(loop, 1, 0.25f), 31.25f);
    EXPECT_FLOAT_EQ(CartTrackPercent(loop, 3, 1.0f), 100.0f);

    // A cart on it (world space, angle x bit 4; loop 6 mod 5 = 1) with its
    // spark mark at 30 percent: the front bogie starts 50 along (6.25
    // percent) and passes the mark 190 further on. No player is near, so the
    // burst counter is not spent.
    Task* t = Place(&CartLoad, kTaskWorkObject | kTaskWorkAux, {0x16, 0, 0}, {0, 0, 0}, {1.0f, 0.0f, 30.0f});
    ASSERT_NE(t, nullptr);
    CartWork* w = CartWorkOf(t);
    ASSERT_NE(w, nullptr);
    EXPECT_NEAR(w->midpoint.x, 25.0f, 1e-3f);
    EXPECT_NEAR(w->midpoint.z, 0.0f, 1e-3f);
    bool marked = false;
    for (int f = 0; f < 200 && !marked; ++f) {
        Step();
        const float front = CartTrackPercent(loop, w->frontIndex, w->frontFraction);
        if (front < 30.0f) {
            ASSERT_EQ(t->objectWork->character, 0) << f;
        } else {
            EXPECT_EQ(t->objectWork->character, 50);
            marked = true;
        }
    }
    EXPECT_TRUE(marked);
}

// A gate 40 wide and 50 high (scale x and y 10 and 20) facing +z, spraying
// while a cart that is not gone is within scale z + 30 = 30: one particle a
// frame inside its rectangle, sized 6 to 9, in its three colours (0.4, then
// even odds).
TEST_F(CartRideTest, AGateSpraysItsColoursOnlyWhileACartPasses) {
    CreateParticleCoreTask();
    ExecTaskLevel(1);
    ParticleEmitter* powder = CommonEmitter(kEmitSnowPowder);
    ASSERT_NE(powder, nullptr);
    auto count = [powder] {
        int n = 0;
        for (ParticleNode* p = powder->particles; p != nullptr; p = p->next) ++n;
        return n;
    };
    Task* cart = Cart(-2.0f, 3.0f);  // standing, running
    ASSERT_NE(cart, nullptr);
    const VxVector mid = CartWorkOf(cart)->midpoint;
    struct Case {
        const char* what;
        VxVector at;
        uint8_t cartState;
        int perFrame;
    } const cases[] = {
        {"cart at the gate", {mid.x, mid.y + 20.0f, mid.z + 5.0f}, kCartRunning, 1},
        {"cart 29 away", {mid.x + 29.0f, mid.y, mid.z}, kCartRunning, 1},
        {"cart 31 away", {mid.x + 31.0f, mid.y, mid.z}, kCartRunning, 0},
        {"gone cart at the gate", {mid.x, mid.y, mid.z}, kCartGone, 0},
        {"vanishing cart at the gate", {mid.x, mid.y, mid.z}, kCartVanishing, 1},
    };
    int colours[3] = {};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        cart->objectWork->action = c.cartState;
        CartWorkOf(cart)->speedFactor = 1.0f;
        Task* gate = Place(&GateLoad, kTaskWorkObject, {0, 0, 0}, c.at, {10.0f, 20.0f, 0.0f});
        ASSERT_NE(gate, nullptr);
        ASSERT_EQ(gate->exec, &GateSparkleExec);
        const int before = count();
        for (int f = 0; f < 100; ++f) gate->exec(gate);
        EXPECT_EQ(count() - before, 100 * c.perFrame);
        for (ParticleNode* p = powder->particles; p != nullptr && c.perFrame != 0; p = p->next) {
            EXPECT_LE(std::fabs(p->position.x - c.at.x), 20.0f);
            EXPECT_LE(std::fabs(p->position.y - c.at.y), 25.0f);
            EXPECT_EQ(p->position.z, c.at.z);
            EXPECT_TRUE(p->size >= 6.0f && p->size <= 9.0f) << p->size;
            int which = -1;
            for (int i = 0; i < 3; ++i)
                if (p->color == kGateColours[i]) which = i;
            ASSERT_GE(which, 0) << std::hex << p->color;
            ++colours[which];
        }
        FreeTask(gate);
        SweepDeferredFree(1);
        FreeParticleCoreTask();
        CreateParticleCoreTask();
        ExecTaskLevel(1);
        powder = CommonEmitter(kEmitSnowPowder);
    }
    // 300 particles: about 120, 90 and 90.
    const int all = colours[0] + colours[1] + colours[2];
    ASSERT_EQ(all, 300);
    EXPECT_NEAR(colours[0], 120, 35);
    EXPECT_NEAR(colours[1], 90, 35);
    EXPECT_NEAR(colours[2], 90, 35);
}

}  // namespace
