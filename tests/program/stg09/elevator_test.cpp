// Stage 9's platforms with stand-in players: the first elevator takes every
// ElevatorTable slot and its destructor clears them; the elevator lowers its
// gate (0.2 a frame to -36.3), starts only when stepped on after 120 empty
// frames, raises railing (0.2) and gate (0.32) before it moves 0.6 a frame,
// rumbles its riders every 18 frames, and a rider who stays does not start
// the return; angle x bit 0 parks it after one trip and a range-out brings
// it back parked at the far end; the lift departs on a player's 31st standing
// frame, rises 0.5 a frame with its travel sound, and returns after 91 idle
// frames, its idle counter a byte; the bridge slides out 1.5 a frame only in
// the first frame an idle elevator is within 450 of its far end after 120
// frames without one, and only with player 0 on the +x side of its frame;
// the riders' carry records equal the platform's move; the size class of the
// dynamic entries; the saved bytes; and, by pixels, the car drawn at its
// height.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>

#include "port/vx_dlist.h"
#include "port/vx_math.h"
#include "port/vx_object.h"
#include "src/kernel/task.h"
#include "src/land/c_colli.h"
#include "src/land/land.h"
#include "src/land/land_ground.h"
#include "src/object/set.h"
#include "src/player/player.h"
#include "src/player/player_flags.h"
#include "src/sound/sound.h"
#include "src/stg09/elevator.h"
#include "src/stg09/stg09_data.h"
#include "src/stagecommon/scenery_data.h"
#include "tests/support/effect_scene.h"
#include "tests/support/low_object.h"
#include "tests/support/model_scene.h"
#include "tests/support/plain_sound_table.h"
#include "tests/support/scenery_scene.h"
#include "tests/support/stage_draw_scene.h"
#include "tests/support/stage_scenery_rigs.h"

namespace {

// Frames the gate takes from 0 to -36.3 at 0.2 a frame, and the railing's
// and gate's rise from -9.5 and -36.3 at 0.2 and 0.32 (the gate's is the
// longer).
constexpr int kGateLoweringFrames = 182;  // 36.3 / 0.2 = 181.5
constexpr int kGateRisingFrames = 114;    // 36.3 / 0.32 = 113.4

class PlatformRig : public stagetest::StagePlatformRig<Stg09DataOverride, ElevatorTable> {
protected:
    static void StopSounds() { StopAllSoundEffects(); }
    // An elevator stand-in in every slot of the table: a task at `at`, idle
    // or travelling.
    Task* ElevatorStandIn(VxVector at, uint8_t travel = 0) {
        Task* e = CreateTaskWithWorks(kTaskWorkObject, 2, EmptyFunction, "elevator");
        e->objectWork->pos = at;
        e->objectWork->nextAction = travel;
        for (Task*& slot : ElevatorTable) slot = e;
        return e;
    }
    static VxVector CopyPos(const VxObject& o) { return {o.pos[0], o.pos[1], o.pos[2]}; }

    scenerytest::SolidSquare solid_{30.0f, 0.0f, 50.0f};
};

// ---- ElevatorTable ----

// The first elevator takes every free slot; a second finds none; another
// task's slot is left alone; the destructor clears exactly the slots that
// name its task.
TEST_F(PlatformRig, FirstElevatorTakesEveryFreeSlotAndItsDestructorClearsThem) {
    Task* first = Platform(&ElevatorLoad, {0, 0, 0}, {0, 100, 0});
    for (Task* slot : ElevatorTable) EXPECT_EQ(slot, first);
    Task* second = Platform(&ElevatorLoad, {50, 0, 0}, {50, 100, 0});
    ASSERT_NE(ElevatorWorkOf(second), nullptr);
    for (Task* slot : ElevatorTable) EXPECT_EQ(slot, first);
    FreeTask(first);
    SweepDeferredFree(1);
    for (Task* slot : ElevatorTable) EXPECT_EQ(slot, nullptr);
    // With slot 2 held by another, a new elevator takes the other four; the
    // one freed clears only its own.
    Task* other = CreateTaskWithWorks(kTaskWorkObject, 2, EmptyFunction, "other");
    ElevatorTable[2] = other;
    Task* third = Platform(&ElevatorLoad, {0, 0, 0}, {0, 100, 0});
    for (int i = 0; i < kElevatorSlots; ++i) EXPECT_EQ(ElevatorTable[i], i == 2 ? other : third);
    third->destructor(third);
    for (int i = 0; i < kElevatorSlots; ++i) EXPECT_EQ(ElevatorTable[i], i == 2 ? other : nullptr);
    ElevatorTable[2] = nullptr;
    FreeTask(second);
    SweepDeferredFree(1);
}

// ---- ELV ----

// A whole trip: the gate lowers first (the railing is down from the start),
// the car starts on the frame a player stands on it after its 120 empty
// frames, raises railing and gate before moving, moves 0.6 a frame toward
// its target, rumbles its rider every 18 frames after the 15th, and arrives
// with its sounds; the rider's carry record is the car's move each frame.
TEST_F(PlatformRig, ElevatorTripFromStepOnToArrival) {
    Supply(Stg09Data::ElevatorSolid, &solid_.node);
    Task* t = Platform(&ElevatorLoad, {0, 0, 0}, {0, 100, 0});
    ElevatorWork* w = ElevatorWorkOf(t);
    ASSERT_NE(w, nullptr);
    ObjectWork* o = t->objectWork;
    EXPECT_EQ(o->action, 1);
    EXPECT_EQ(o->character, 120);
    EXPECT_EQ(w->railing, -9.5f);
    EXPECT_EQ(w->gate, 0.0f);
    EXPECT_EQ(CopyPos(w->object).y, -40.0f);
    StandOn(t);
    for (int f = 1; f < kGateLoweringFrames; ++f) {
        Step();
        ASSERT_EQ(o->nextAction, 0) << "frame " << f;
        ASSERT_GT(w->gate, -36.3f);
        ASSERT_EQ(SoundLife(t, kPlatformArriveSound), -1);
    }
    const int vibrations = SoundCallCount("Vibrate");
    Step();  // the gate is down: the sound, and the rider starts it
    EXPECT_EQ(w->gate, -36.3f);
    EXPECT_EQ(SoundLife(t, kPlatformArriveSound), 60);
    EXPECT_EQ(o->nextAction, 1);
    EXPECT_EQ(o->character, 0);
    EXPECT_EQ(SoundCallCount("Vibrate"), vibrations + 1);
    // Railing and gate rise; the car stands until both are up.
    for (int f = 1; f < kGateRisingFrames; ++f) {
        Step();
        ASSERT_EQ(o->pos.y, 0.0f) << "frame " << f;
        ASSERT_LT(w->gate, 0.0f);
    }
    float y = 0.0f;
    int moving = 0, rumbles = 0;
    const int before = SoundCallCount("Vibrate");
    while (o->nextAction == 1 && moving < 400) {
        const VxVector copyBefore = CopyPos(w->object);
        Step();
        ++moving;
        if (o->nextAction != 1) break;
        y += 0.6f;
        ASSERT_NEAR(o->pos.y, y, 0.001f) << "moving frame " << moving;
        ASSERT_EQ(o->spare, moving);
        EXPECT_EQ(SoundLife(t, kElevatorTravelSound), 20);
        const int phase = moving - 1;
        if (phase > 15 && phase % 18 == 0) ++rumbles;
        // The carry record: the car's move of this frame, bob included.
        const LandCarryRecord* carry = LandCarryOf(t, 0);
        ASSERT_NEAR(carry->positionChange.y, o->pos.y + w->bob - 40.0f - copyBefore.y, 1e-4f);
        ASSERT_EQ(carry->positionChange.x, 0.0f);
        ASSERT_EQ(CopyPos(w->object).y, o->pos.y + w->bob - 40.0f);
    }
    // 100 at 0.6 a frame: arrival in the 167th moving frame.
    EXPECT_EQ(moving, 167);
    EXPECT_EQ(rumbles, 9);
    EXPECT_EQ(SoundCallCount("Vibrate"), before + 1 + rumbles);
    EXPECT_EQ(o->pos.y, 100.0f);
    EXPECT_EQ(o->action, 2);
    EXPECT_EQ(o->nextAction, 0);
    EXPECT_EQ(o->spare, 0);
    EXPECT_EQ(SoundLife(t, kElevatorArriveSound), 60);
}

// A rider who rides to the far end and stays does not start the return:
// the gate lowers again there (the railing stays up) and the idle counter
// stays 0 while he stands; stepping on after 119 empty frames does not
// start it, after 120 it does.
TEST_F(PlatformRig, ElevatorRiderWhoStaysDoesNotStartTheReturn) {
    Task* t = Platform(&ElevatorLoad, {0, 0, 0}, {0, 60, 0});
    ElevatorWork* w = ElevatorWorkOf(t);
    ObjectWork* o = t->objectWork;
    StandOn(t);
    for (int f = 0; f < 1000 && o->action == 1; ++f) Step();
    ASSERT_EQ(o->action, 2);
    EXPECT_EQ(o->pos.y, 60.0f);
    for (int f = 0; f < 600; ++f) {
        Step();
        ASSERT_EQ(o->nextAction, 0);
    }
    EXPECT_EQ(w->gate, -36.3f);
    EXPECT_EQ(w->railing, 0.0f);
    EXPECT_EQ(o->character, 0);
    for (const int empty : {119, 120}) {
        StandOn(nullptr);
        for (int f = 0; f < empty; ++f) Step();
        EXPECT_EQ(o->character, empty);
        StandOn(t);
        Step();
        EXPECT_EQ(o->nextAction, empty == 120 ? 1 : 0) << empty;
    }
}

// Shapes 0-2 follow the railing, 3-5 the gate (template y + part + bob -
// 0.5); the gate's are off exactly while it is fully lowered.
TEST_F(PlatformRig, ElevatorShapesFollowRailingAndGate) {
    Task* t = Platform(&ElevatorLoad, {0, 0, 0}, {0, 100, 0});
    ElevatorWork* w = ElevatorWorkOf(t);
    const CollisionRecord* r = t->objectWork->collision;
    ASSERT_NE(r, nullptr);
    ASSERT_EQ(r->shapeCount, 6);
    const float templateY[6] = {4.75f, 4.75f, 4.75f, 18.15f, 18.15f, 18.15f};
    StandOn(t);
    for (int f = 0; f < kGateLoweringFrames + 60; ++f) {
        Step();
        for (int i = 0; i < 6; ++i) {
            const float part = i < 3 ? w->railing : w->gate;
            ASSERT_FLOAT_EQ(r->shapes[i].centre.y, templateY[i] + part + w->bob - 0.5f);
            ASSERT_EQ(r->shapes[i].flags & 0x2000u, 0x2000u);
            const bool off = (r->shapes[i].flags & kShapeDisabled) != 0;
            ASSERT_EQ(off, i >= 3 && w->gate == -36.3f) << "frame " << f << " shape " << i;
        }
    }
}

// Angle x bit 0: one trip, then parked for good; its destructor saves "far
// end, parked" and the placement comes back parked at the target. Without
// the bit it comes back idle at the far end.
TEST_F(PlatformRig, ElevatorParksAfterOneTripAndComesBackParked) {
    for (const int32_t bit : {1, 0}) {
        SCOPED_TRACE(bit);
        Task* t = Platform(&ElevatorLoad, {0, 0, 0}, {30, 40, 0}, {bit, 0, 0});
        ObjectWork* o = t->objectWork;
        StandOn(t);
        for (int f = 0; f < 1000 && !(o->action == 2 && o->nextAction != 1); ++f) Step();
        ASSERT_EQ(o->action, 2);
        EXPECT_EQ(o->nextAction, bit * 2);
        if (bit != 0) {
            StandOn(nullptr);
            for (int f = 0; f < 400; ++f) Step();
            StandOn(t);
            for (int f = 0; f < 10; ++f) Step();
            EXPECT_EQ(o->nextAction, 2);
        }
        SetObjectSlot* slot = t->setEntry;
        FreeTask(t);
        SweepDeferredFree(1);
        EXPECT_EQ(slot->savedByte, bit != 0 ? 3 : 1);
        Task* again = Platform(&ElevatorLoad, {0, 0, 0}, {30, 40, 0}, {bit, 0, 0}, slot->savedByte);
        EXPECT_EQ(again->objectWork->pos.x, 30.0f);
        EXPECT_EQ(again->objectWork->pos.y, 40.0f);
        EXPECT_EQ(again->objectWork->action, 2);
        EXPECT_EQ(again->objectWork->nextAction, bit * 2);
        FreeTask(again);
        SweepDeferredFree(1);
        StandOn(nullptr);
    }
}

// ---- MLIFT ----

// The lift departs on a player's 31st standing frame in a row (a landing
// after more than 30 idle frames dips it), rises to scale x + 20 above home
// at 0.5 a frame with its travel sound renewed for 3 frames, arrives with
// 0x1021 for 60, and comes back down after 91 idle frames (its travel sound
// renewed for 60).
TEST_F(PlatformRig, LiftDepartsOnThe31stStandingFrameAndReturnsAfter91Idle) {
    Supply(Stg09Data::LiftSolid, &solid_.node);
    Task* t = Platform(&LiftLoad, {0, 10, 0}, {80, 0, 0});
    LiftWork* w = LiftWorkOf(t);
    ASSERT_NE(w, nullptr);
    ObjectWork* o = t->objectWork;
    EXPECT_EQ(o->character, 90);
    EXPECT_EQ(w->farEnd.y, 110.0f);
    StandOn(t);
    Step();
    // The landing dip: the spring starts at -0.08 (then its first step).
    EXPECT_FLOAT_EQ(w->bobSpeed, -0.08f * 0.94f);
    EXPECT_EQ(w->standFrames, 1);
    for (int f = 2; f <= 30; ++f) {
        Step();
        ASSERT_EQ(o->nextAction, 0) << "frame " << f;
    }
    const int vibrations = SoundCallCount("Vibrate");
    Step();
    EXPECT_EQ(o->nextAction, 1);
    EXPECT_EQ(SoundCallCount("Vibrate"), vibrations + 1);
    int up = 0;
    float y = 10.0f;
    while (o->nextAction == 1 && up < 500) {
        const VxVector copyBefore = CopyPos(w->object);
        Step();
        ++up;
        ASSERT_NEAR(LandCarryOf(t, 0)->positionChange.y, o->pos.y + w->bob + 3.0f - copyBefore.y, 1e-4f);
        if (o->nextAction != 1) break;
        y += 0.5f;
        ASSERT_NEAR(o->pos.y, y, 0.001f);
        ASSERT_EQ(SoundLife(t, kLiftTravelSound), 3);
    }
    EXPECT_EQ(up, 200);
    EXPECT_EQ(o->pos.y, 110.0f);
    EXPECT_EQ(o->action, 2);
    EXPECT_EQ(SoundLife(t, kPlatformArriveSound), 60);
    // Standing at the top keeps it there.
    for (int f = 0; f < 200; ++f) Step();
    EXPECT_EQ(o->nextAction, 0);
    StandOn(nullptr);
    for (int f = 1; f <= 90; ++f) {
        Step();
        ASSERT_EQ(o->nextAction, 0) << "idle frame " << f;
    }
    Step();
    EXPECT_EQ(o->nextAction, 1);
    Step();
    EXPECT_EQ(SoundLife(t, kLiftTravelSound), 60);
    for (int f = 0; f < 300 && o->nextAction == 1; ++f) Step();
    EXPECT_EQ(o->pos.y, 10.0f);
    EXPECT_EQ(o->action, 1);
    // At home alone its idle counter is a byte that wraps past 255.
    for (int f = 0; f < 300; ++f) Step();
    EXPECT_EQ(o->character, uint8_t(300));
    EXPECT_EQ(o->nextAction, 0);
}

// A stand that breaks off before the 31st frame starts the count again.
TEST_F(PlatformRig, LiftCountsStandingFramesInARow) {
    Task* t = Platform(&LiftLoad, {0, 10, 0}, {80, 0, 0});
    ObjectWork* o = t->objectWork;
    StandOn(t);
    for (int f = 0; f < 30; ++f) Step();
    StandOn(nullptr);
    Step();
    StandOn(t);
    for (int f = 0; f < 30; ++f) Step();
    EXPECT_EQ(o->nextAction, 0);
    Step();
    EXPECT_EQ(o->nextAction, 1);
    // Player 1 standing counts the same.
    FreeTask(t);
    SweepDeferredFree(1);
    MakePlayer(1);
    StandOn(nullptr);
    Task* u = Platform(&LiftLoad, {0, 10, 0}, {80, 0, 0});
    StandOn(u, 1);
    for (int f = 0; f < 31; ++f) Step();
    EXPECT_EQ(u->objectWork->nextAction, 1);
}

// ---- BRIDGE ----

// The bridge departs only in the first frame an idle elevator is within 450
// of its far end after 120 frames without one, and only with player 0 on the
// +x side of its frame (heading 0 and a quarter turn); it moves 1.5 a frame
// to its far end 140 along its -x.
TEST_F(PlatformRig, BridgeMeetsAnElevatorOnlyInTheFirstFrame) {
    struct Case {
        int32_t heading;
        VxVector farEnd;
        VxVector plusSide, minusSide;  // player 0's places, world
    } const cases[] = {
        {0, {-140.0f, 0.0f, 0.0f}, {10.0f, 0.0f, 0.0f}, {-10.0f, 0.0f, 0.0f}},
        {0x4000, {0.0f, 0.0f, 140.0f}, {0.0f, 0.0f, -10.0f}, {0.0f, 0.0f, 10.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.heading);
        // The first frame with the player on the wrong side: nothing then or
        // later while the elevator stays.
        ResetWorld();
        for (Task*& e : ElevatorTable) e = nullptr;
        Task* e = ElevatorStandIn({c.farEnd.x, 300.0f, c.farEnd.z});  // 300 < 450 away
        player_->objectWork->pos = c.minusSide;
        Task* b = Platform(&BridgeLoad, {0, 0, 0}, {0, 0, 0}, {0, c.heading, 0});
        LiftWork* w = LiftWorkOf(b);
        EXPECT_NEAR(w->farEnd.x, c.farEnd.x, 1e-3f);
        EXPECT_NEAR(w->farEnd.z, c.farEnd.z, 1e-3f);
        Step();
        EXPECT_EQ(b->objectWork->nextAction, 0);
        player_->objectWork->pos = c.plusSide;
        for (int f = 0; f < 200; ++f) Step();
        EXPECT_EQ(b->objectWork->nextAction, 0);
        // The elevator away (travelling) for 119 frames: not yet; for 120:
        // the bridge goes in the frame it is back.
        for (const int away : {119, 120}) {
            e->objectWork->nextAction = 1;
            for (int f = 0; f < away; ++f) Step();
            e->objectWork->nextAction = 0;
            Step();
            EXPECT_EQ(b->objectWork->nextAction, away == 120 ? 1 : 0) << away;
        }
        // 140 at 1.5 a frame: 93 whole steps, arrival in the 94th.
        int frames = 0;
        VxVector last = b->objectWork->pos;
        while (b->objectWork->nextAction == 1 && frames < 200) {
            Step();
            ++frames;
            const VxVector& p = b->objectWork->pos;
            const float moved = std::sqrt((p.x - last.x) * (p.x - last.x) + (p.z - last.z) * (p.z - last.z));
            if (b->objectWork->nextAction == 1) {
                ASSERT_NEAR(moved, 1.5f, 1e-3f);
            }
            // The rider's carry record: the bridge's move (and its bob's).
            const LandCarryRecord* carry = LandCarryOf(b, 0);
            ASSERT_NEAR(carry->positionChange.x, p.x - last.x, 1e-4f);
            ASSERT_NEAR(carry->positionChange.z, p.z - last.z, 1e-4f);
            last = p;
        }
        EXPECT_EQ(frames, 94);
        EXPECT_NEAR(b->objectWork->pos.x, c.farEnd.x, 1e-3f);
        EXPECT_NEAR(b->objectWork->pos.z, c.farEnd.z, 1e-3f);
        EXPECT_EQ(b->objectWork->action, 2);
        // The elevator leaving (after 120 frames with it there) sends the
        // bridge back in the first frame.
        for (int f = 0; f < 120; ++f) Step();
        e->objectWork->nextAction = 1;
        Step();
        EXPECT_EQ(b->objectWork->nextAction, 1);
        for (Task*& slot : ElevatorTable) slot = nullptr;
    }
}

// An elevator at 450 from the far end is not near; at 449 it is.
TEST_F(PlatformRig, BridgeReachIs450FromItsFarEnd) {
    for (const float d : {449.0f, 450.0f}) {
        ResetWorld();
        for (Task*& e : ElevatorTable) e = nullptr;
        ElevatorStandIn({-140.0f + d * 0.8f, d * 0.6f, 0.0f});
        player_->objectWork->pos = {10.0f, 0.0f, 0.0f};
        Task* b = Platform(&BridgeLoad, {0, 0, 0});
        Step();
        EXPECT_EQ(b->objectWork->nextAction, d < 450.0f ? 1 : 0) << d;
        for (Task*& slot : ElevatorTable) slot = nullptr;
    }
}

// ---- Dynamic entries, near flag, destructors ----

// The entry's size class comes from the collision model's radius + 15; flag
// 0x100 is set while a player is near and cleared otherwise; the
// destructors leave the list, keep their state ("ELV" and "MLIFT" only) and
// free their record.
TEST_F(PlatformRig, EntriesNearFlagAndDestructors) {
    struct Case {
        float radius;
        uint32_t attribute;
    } const classes[] = {{190.0f, 0x08000001u}, {185.0f, 0x28000001u}, {50.0f, 0x48000001u}, {15.0f, 0x68000001u}};
    for (const Case& c : classes) {
        scenerytest::SolidSquare solid(5.0f, 0.0f, c.radius);
        Supply(Stg09Data::BridgeSolid, &solid.node);
        Task* b = Platform(&BridgeLoad, {0, 0, 0});
        EXPECT_EQ(AttributeOf(b), c.attribute) << c.radius;
        FreeTask(b);
        SweepDeferredFree(1);
        EXPECT_EQ(EntryOf(b), nullptr);
    }
    Supply(Stg09Data::BridgeSolid, &solid_.node);
    Supply(Stg09Data::LiftSolid, &solid_.node);
    Supply(Stg09Data::ElevatorSolid, &solid_.node);
    struct Kind {
        TaskCallback load;
        bool keeps;
    } const kinds[] = {{&BridgeLoad, false}, {&LiftLoad, true}, {&ElevatorLoad, true}};
    for (const Kind& k : kinds) {
        Task* t = Platform(k.load, {0, 0, 0}, {0, 100, 0}, {0, 0, 0}, 0);
        player_->objectWork->pos = {0.0f, 0.0f, 0.0f};
        Step();
        EXPECT_NE(t->objectWork->flags & 0x100, 0);
        player_->objectWork->pos = {0.0f, 0.0f, 200.0f};
        Step();
        EXPECT_EQ(t->objectWork->flags & 0x100, 0);
        t->objectWork->action = 2;
        t->objectWork->nextAction = 2;
        t->setEntry->savedByte = 0x80;
        SetObjectSlot* slot = t->setEntry;
        t->destructor(t);
        EXPECT_EQ(t->velocityWork, nullptr);
        EXPECT_EQ(EntryOf(t), nullptr);
        EXPECT_EQ(slot->savedByte, k.keeps ? 3 : 0x80);
        FreeTask(t);
        SweepDeferredFree(1);
    }
}

// Out of range a loader frees its task in its first frame.
TEST_F(PlatformRig, LoadersOutOfRangeFreeThemselves) {
    for (const TaskCallback load : {&ElevatorLoad, &LiftLoad, &BridgeLoad}) {
        Task* t = Platform(load, {0, 0, 411});
        EXPECT_EQ(t->velocityWork, nullptr);
        EXPECT_EQ(t->exec, &FreeTask);
    }
    for (Task* slot : ElevatorTable) EXPECT_EQ(slot, nullptr);
}

// ---- Pictures

class PlatformDrawTest : public effecttest::EffectDrawScene {
protected:
    void SetUp() override {
        EffectDrawScene::SetUp();
        if (HasFatalFailure()) return;
        vxClearDisplayListCache();
        for (auto& o : Stg09DataOverride) o = nullptr;
    }
    void TearDown() override {
        for (auto& o : Stg09DataOverride) o = nullptr;
        EffectDrawScene::TearDown();
    }
    uint32_t At(const std::vector<uint8_t>& frame, float x, float y) const {
        int px = 0, py = 0;
        Project(x, y, &px, &py);
        return Pixel(frame, px, py) & 0x00FFFFFFu;
    }
    std::vector<uint8_t> Draw(TaskCallback display, Task* t) {
        vxClearDisplayListCache();
        ClearFrame();
        display(t);
        return Frame();
    }
};

// The car (blue, left) is drawn at its height plus its bob; the railing
// (green, middle, its node 0.1 to the right) raised by its offset within the
// car, the gate (red, right) lowered by its.
TEST_F(PlatformDrawTest, TheCarRailingAndGateAreDrawnAtTheirOffsets) {
    stagetest::ColourQuadNode car(-1.0f, -0.5f, -0.2f, 0.2f, 0, 0, 255);
    stagetest::ColourQuadNode railing(-0.3f, 0.1f, -0.2f, 0.2f, 0, 255, 0);
    stagetest::ColourQuadNode gate(0.5f, 1.0f, -0.2f, 0.2f, 255, 0, 0);
    railing.node.pos[0] = 0.1f;
    Stg09DataOverride[int(Stg09Data::ElevatorCar)] = &car.node;
    Stg09DataOverride[int(Stg09Data::ElevatorRailing)] = &railing.node;
    Stg09DataOverride[int(Stg09Data::ElevatorGate)] = &gate.node;
    Task* t = CreateTaskWithWorks(kTaskWorkObject, 2, &EmptyFunction, "stage 9 car");
    auto* w = static_cast<ElevatorWork*>(SceneryAttachWork(t, sizeof(ElevatorWork), __FILE__, __LINE__));
    t->destructor = &ElevatorDestructor;
    t->objectWork->pos = {0.0f, 0.1f, 0.0f};
    w->bob = 0.2f;
    w->railing = 0.4f;
    w->gate = -0.6f;
    const auto frame = Draw(&ElevatorDisplay, t);
    // The car spans y 0.1 .. 0.5 now, the railing 0.5 .. 0.9, the gate
    // -0.5 .. -0.1.
    EXPECT_TRUE(modeltest::Near(At(frame, -0.75f, 0.45f), 0x0000FFu, 8)) << std::hex << At(frame, -0.75f, 0.45f);
    EXPECT_EQ(At(frame, -0.75f, 0.0f), 0u);
    EXPECT_TRUE(modeltest::Near(At(frame, 0.0f, 0.85f), 0x00FF00u, 8)) << std::hex << At(frame, 0.0f, 0.85f);
    EXPECT_EQ(At(frame, 0.0f, 0.3f), 0u);
    EXPECT_TRUE(modeltest::Near(At(frame, 0.75f, -0.45f), 0xFF0000u, 8)) << std::hex << At(frame, 0.75f, -0.45f);
    EXPECT_EQ(At(frame, 0.75f, 0.2f), 0u);
    FreeTask(t);
    SweepDeferredFree(1);
}

// The lift's base stays at home; its platform is drawn 3 above its
// position plus the bob.
TEST_F(PlatformDrawTest, TheLiftsBaseStaysHomeAndItsPlatformRides) {
    stagetest::ColourQuadNode base(-1.0f, -0.5f, -0.2f, 0.2f, 0, 0, 255);
    stagetest::ColourQuadNode platform(0.5f, 1.0f, -0.2f, 0.2f, 255, 0, 0);
    Stg09DataOverride[int(Stg09Data::LiftBase)] = &base.node;
    Stg09DataOverride[int(Stg09Data::LiftPlatform)] = &platform.node;
    Task* t = CreateTaskWithWorks(kTaskWorkObject, 2, &EmptyFunction, "stage 9 lift");
    auto* w = static_cast<LiftWork*>(SceneryAttachWork(t, sizeof(LiftWork), __FILE__, __LINE__));
    t->destructor = &LiftDestructor;
    w->home = {0.0f, 0.0f, 0.0f};
    t->objectWork->pos = {0.0f, -2.6f, 0.0f};
    w->bob = 0.1f;
    // The platform at -2.6 + 0.1 + 3 = 0.5: y 0.3 .. 0.7.
    const auto frame = Draw(&LiftDisplay, t);
    EXPECT_TRUE(modeltest::Near(At(frame, -0.75f, 0.0f), 0x0000FFu, 8)) << std::hex << At(frame, -0.75f, 0.0f);
    EXPECT_TRUE(modeltest::Near(At(frame, 0.75f, 0.6f), 0xFF0000u, 8)) << std::hex << At(frame, 0.75f, 0.6f);
    EXPECT_EQ(At(frame, 0.75f, 0.1f), 0u);
    FreeTask(t);
    SweepDeferredFree(1);
}

}  // namespace
