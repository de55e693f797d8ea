// Stage 11's platforms with stand-in players: the lift starts on its 31st
// standing frame and comes back after 90 idle ones; the elevator raises its
// gates for 48 frames before it moves 0.3 a frame, lowers the exit gate at the
// far end, and leaves again only once its rider has been off for 120 frames;
// the bridge slides out 140 only while a resting elevator's home lies within
// 450 of its own; the rider entries equal each frame's movement of the land
// node; each platform reloads at the end its saved byte names; the registry
// of five; the land size classes; the wave; and, by pixels, the drawn parts.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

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
#include "src/stagecommon/scenery_data.h"
#include "src/stg11/platforms.h"
#include "src/stg11/stg11_data.h"
#include "tests/support/effect_scene.h"
#include "tests/support/low_object.h"
#include "tests/support/model_scene.h"
#include "tests/support/plain_sound_table.h"
#include "tests/support/scenery_scene.h"
#include "tests/support/stage_draw_scene.h"
#include "tests/support/stage_scenery_rigs.h"

namespace {

class Stg11PlatformRig : public stagetest::StagePlatformRig<Stg11DataOverride, ElevatorRegistry> {
protected:
    static VxVector NodePos(const VxObject& o) { return {o.pos[0], o.pos[1], o.pos[2]}; }
    static void Free(Task* t) {
        FreeTask(t);
        SweepDeferredFree(1);
    }

    scenerytest::SolidSquare solid_{30.0f, 0.0f, 50.0f};
};

// ---- MLIFT ----

// Standing 30 frames at home does not start the lift, the 31st does (with a
// rumble); it rises 0.5 a frame to scale y + 20 with its positional travel
// sound renewed for 3 frames; each frame the riders' entries carry the land
// node's move (bob included); on arrival 0x1021 for 60; it comes down on the
// 91st frame nobody stands on it, the travel sound then renewed for 60.
TEST_F(Stg11PlatformRig, LiftStartsOnThe31stStandingFrameAndReturnsAfter90Idle) {
    Supply(Stg11Data::LiftLand, &solid_.node);
    MakePlayer(1);
    Task* t = Platform(&ObjectMLift, {0, 10, 0}, {0, 80, 0});
    PlatformWorkLift* w = LiftWorkOf11(t);
    ASSERT_NE(w, nullptr);
    ObjectWork* o = t->objectWork;
    EXPECT_EQ(o->action, 1);
    EXPECT_EQ(o->character, 90);
    EXPECT_EQ(w->top.y, 110.0f);
    StandOn(t);
    for (int f = 1; f <= 30; ++f) {
        Step();
        ASSERT_EQ(o->nextAction, 0) << "standing frame " << f;
        ASSERT_EQ(w->standCount, f);
    }
    const int vibrations = SoundCallCount("Vibrate");
    Step();
    EXPECT_EQ(o->nextAction, 1);
    EXPECT_EQ(SoundCallCount("Vibrate"), vibrations + 1);
    int up = 0;
    float y = 10.0f;
    while (o->nextAction == 1 && up < 500) {
        const VxVector before = NodePos(w->land.node);
        Step();
        ++up;
        const VxVector after = NodePos(w->land.node);
        EXPECT_EQ(after.y, o->pos.y + w->bob);
        for (int p = 0; p < 2; ++p) {
            ASSERT_EQ(LandCarryOf(t, p)->positionChange.y, after.y - before.y) << up;
            ASSERT_EQ(LandCarryOf(t, p)->positionChange.x, 0.0f);
        }
        if (o->nextAction != 1) break;
        y += 0.5f;
        ASSERT_NEAR(o->pos.y, y, 0.001f);
        ASSERT_EQ(SoundLife(t, 0x1020), 3);
    }
    EXPECT_EQ(up, 200);  // 100 at 0.5 a frame
    EXPECT_EQ(o->pos.y, 110.0f);
    EXPECT_EQ(o->action, 2);
    EXPECT_EQ(SoundLife(t, 0x1021), 60);
    // At the top, the rider steps off: 90 empty frames keep it there.
    StandOn(nullptr);
    for (int f = 1; f <= 90; ++f) {
        Step();
        ASSERT_EQ(o->nextAction, 0) << "idle frame " << f;
    }
    Step();
    EXPECT_EQ(o->nextAction, 1);
    StopAllSoundEffects();
    Step();
    EXPECT_EQ(SoundLife(t, 0x1020), 60);
    EXPECT_EQ(o->pos.y, 109.5f);
}

// Standing frames count in a row: a frame off starts the count again.
TEST_F(Stg11PlatformRig, LiftCountsStandingFramesInARow) {
    Task* t = Platform(&ObjectMLift, {0, 0, 0}, {0, 40, 0});
    ObjectWork* o = t->objectWork;
    StandOn(t);
    for (int f = 0; f < 25; ++f) Step();
    StandOn(nullptr);
    Step();
    EXPECT_EQ(LiftWorkOf11(t)->standCount, 0);
    StandOn(t);
    for (int f = 0; f < 30; ++f) Step();
    EXPECT_EQ(o->nextAction, 0);
    Step();
    EXPECT_EQ(o->nextAction, 1);
}

// ---- ELV ----

// The elevator starts when stepped on (its idle counter starts at 120),
// raises both gates 0.2 a frame for 48 frames without moving (moving on the
// 48th), travels 0.3 a frame to its scale point, lowers the exit gate alone
// at the far end (effect 3 when it is down); its rider stays on and it does
// not leave; off for 119 frames and back on: it stays; off for 120: it goes.
TEST_F(Stg11PlatformRig, ElevatorRaisesItsGatesFor48FramesAndLeavesOnlyAfterTheRiderWasOff120) {
    Supply(Stg11Data::ElevatorLand, &solid_.node);
    Task* t = Platform(&ObjectElv, {0, 0, 0}, {0, 30, 0});
    PlatformWorkElv* w = ElevatorWorkOf11(t);
    ASSERT_NE(w, nullptr);
    ObjectWork* o = t->objectWork;
    EXPECT_EQ(o->action, 1);
    EXPECT_EQ(w->gate1, -9.5f);
    EXPECT_EQ(w->gate2, -9.5f);
    EXPECT_EQ(NodePos(w->land.node).y, -40.0f);
    StandOn(t);
    Step();
    ASSERT_EQ(o->nextAction, 1);
    EXPECT_EQ(o->character, 0);
    for (int f = 1; f <= 47; ++f) {
        Step();
        ASSERT_EQ(o->pos.y, 0.0f) << "raising frame " << f;
        ASSERT_LT(w->gate1, 0.0f);
        ASSERT_NEAR(w->gate1, -9.5f + 0.2f * f, 1e-4f);
        ASSERT_EQ(w->gate1, w->gate2);
    }
    Step();
    EXPECT_EQ(w->gate1, 0.0f);
    EXPECT_EQ(w->gate2, 0.0f);
    EXPECT_NEAR(o->pos.y, 0.3f, 1e-5f);
    EXPECT_EQ(SoundLife(t, 0x0C), 20);
    int moving = 1;
    while (o->nextAction == 1 && moving < 300) {
        const VxVector before = NodePos(w->land.node);
        Step();
        ++moving;
        ASSERT_EQ(LandCarryOf(t, 0)->positionChange.y, NodePos(w->land.node).y - before.y);
        ASSERT_EQ(NodePos(w->land.node).y, o->pos.y - 40.0f + w->bob);
    }
    // 30 at 0.3 a frame: 100 steps, and a last sliver for the rounding of 0.3.
    EXPECT_GE(moving, 100);
    EXPECT_LE(moving, 101);
    EXPECT_EQ(o->pos.y, 30.0f);
    EXPECT_EQ(o->action, 2);
    EXPECT_EQ(o->nextAction, 0);
    EXPECT_EQ(SoundLife(t, 0x0D), 60);
    EXPECT_EQ(SoundLife(t, 0x1021), 60);
    // The exit gate alone goes down at the far end.
    for (int f = 0; f < 300; ++f) {
        Step();
        ASSERT_EQ(o->nextAction, 0);
    }
    EXPECT_EQ(w->gate2, -9.5f);
    EXPECT_EQ(w->gate1, 0.0f);
    EXPECT_EQ(o->character, 0);
    for (const int off : {119, 120}) {
        StandOn(nullptr);
        for (int f = 0; f < off; ++f) Step();
        StandOn(t);
        Step();
        EXPECT_EQ(o->nextAction, off == 120 ? 1 : 0) << off;
    }
}

// The first moving frame rumbles player 0 (20, strength 6); every 25th
// travel frame after the 15th each rider feels a short rumble (12, 1 frame).
TEST_F(Stg11PlatformRig, ElevatorRumblesItsRidersEvery25TravelFrames) {
    Task* t = Platform(&ObjectElv, {0, 0, 0}, {0, 60, 0});
    ObjectWork* o = t->objectWork;
    StandOn(t);
    for (int f = 0; f < 48; ++f) Step();
    ASSERT_EQ(o->nextAction, 1);
    const int start = SoundCallCount("Vibrate");
    Step();  // the first moving frame
    EXPECT_EQ(SoundCallCount("Vibrate"), start + 1);
    int rumbles = 0;
    for (int c = 1; o->nextAction == 1; ++c) {
        const int before = SoundCallCount("Vibrate");
        Step();
        if (o->nextAction != 1) break;
        const bool expected = c > 15 && c % 25 == 0;
        ASSERT_EQ(SoundCallCount("Vibrate") - before, expected ? 1 : 0) << "travel frame " << c;
        rumbles += expected;
    }
    EXPECT_EQ(rumbles, 7);  // 25, 50, ..., 175 of 200 frames
}

// The exit railing's cube is off while gate 2 is fully lowered; the cubes
// stand at gate + bob + 4.25.
TEST_F(Stg11PlatformRig, ElevatorRailingsFollowTheirGates) {
    Task* t = Platform(&ObjectElv, {0, 0, 0}, {0, 60, 0});
    PlatformWorkElv* w = ElevatorWorkOf11(t);
    const CollisionRecord* r = t->objectWork->collision;
    ASSERT_NE(r, nullptr);
    ASSERT_EQ(r->shapeCount, 4);
    StandOn(t);
    for (int f = 0; f < 120; ++f) {
        Step();
        for (int i = 0; i < 4; ++i) {
            const float gate = i < 3 ? w->gate1 : w->gate2;
            ASSERT_FLOAT_EQ(r->shapes[i].centre.y, gate + w->bob + 4.25f);
        }
        ASSERT_EQ((r->shapes[3].flags & kShapeDisabled) != 0, w->gate2 == -9.5f) << f;
        for (int i = 0; i < 3; ++i) ASSERT_EQ(r->shapes[i].flags & kShapeDisabled, 0u);
    }
}

// ---- BRIDGE ----

// A bridge beside a resting elevator whose home lies 400 away slides out 140
// at 8 a frame (18 frames, the last one short); with the elevator's home 460
// away it never moves, even while that elevator stands (at its far end) 300
// away; once the near elevator travels, the bridge (idle 120 frames by then)
// goes back.
TEST_F(Stg11PlatformRig, BridgeExtendsOnlyWhileARestingElevatorIsHomedWithin450) {
    // The player stands where all of them are in range.
    SetPlayer(0, 0, {200, 0, 150});
    // Home 460 away, parked at its far end 300 from the bridge.
    Task* far = Platform(&ObjectElv, {460, 0, 0}, {300, 0, 0}, {0, 0, 0}, kPlatformSavedOther);
    ASSERT_EQ(far->objectWork->pos.x, 300.0f);
    Task* b = Platform(&ObjectBridge11, {0, 0, 0});
    ObjectWork* o = b->objectWork;
    PlatformWorkBridge* w = BridgeWorkOf11(b);
    EXPECT_NEAR(w->farEnd.x, -140.0f, 1e-4f);
    for (int f = 0; f < 300; ++f) {
        Step();
        ASSERT_EQ(o->nextAction, 0);
        ASSERT_EQ(o->pos.x, 0.0f);
    }
    Task* near = Platform(&ObjectElv, {0, 0, 400}, {0, 50, 400});
    Step();
    EXPECT_EQ(o->nextAction, 1);
    int frames = 0;
    while (o->nextAction == 1 && frames < 100) {
        Step();
        ++frames;
        if (o->nextAction == 1) ASSERT_NEAR(o->pos.x, -8.0f * frames, 1e-3f);
    }
    EXPECT_EQ(frames, 18);
    EXPECT_EQ(o->action, 2);
    EXPECT_NEAR(o->pos.x, -140.0f, 1e-4f);
    for (int f = 0; f < 130; ++f) Step();
    EXPECT_EQ(o->character, 120);
    near->objectWork->nextAction = kPlatformTravelling;  // the elevator leaves
    Step();
    EXPECT_EQ(o->nextAction, 1);
    Free(near);
    Free(far);
}

// ---- Saved ends ----

// Each kind unloaded at its other end comes back there (action 2), at home
// when unloaded at home; an elevator whose X angle has bit 0 parks for good
// on arrival and comes back parked.
TEST_F(Stg11PlatformRig, EachPlatformReloadsAtItsSavedEnd) {
    struct Case {
        TaskCallback load;
        VxVector scale;
        VxVector other;
    };
    const Case cases[] = {
        {&ObjectElv, {0, 60, 0}, {0, 60, 0}},
        {&ObjectBridge11, {0, 0, 0}, {-140, 0, 0}},
        {&ObjectMLift, {0, 40, 0}, {0, 60, 0}},
    };
    for (const Case& c : cases) {
        for (const uint8_t saved : {uint8_t(0), kPlatformSavedOther}) {
            Task* t = Platform(c.load, {0, 0, 0}, c.scale, {0, 0, 0}, saved);
            ObjectWork* o = t->objectWork;
            const bool other = saved != 0;
            EXPECT_EQ(o->action, other ? 2 : 1);
            EXPECT_NEAR(o->pos.x, other ? c.other.x : 0.0f, 1e-4f);
            EXPECT_NEAR(o->pos.y, other ? c.other.y : 0.0f, 1e-4f);
            SetObjectSlot* slot = t->setEntry;
            Free(t);
            EXPECT_EQ(slot->savedByte, saved);
        }
    }
    // A trip to the far end, saved there, reloaded there.
    Task* t = Platform(&ObjectMLift, {0, 0, 0}, {0, 40, 0});
    StandOn(t);
    for (int f = 0; f < 200 && t->objectWork->action == 1; ++f) Step();
    ASSERT_EQ(t->objectWork->action, 2);
    StandOn(nullptr);
    SetObjectSlot* slot = t->setEntry;
    Free(t);
    EXPECT_EQ(slot->savedByte, kPlatformSavedOther);
    Task* again = Platform(&ObjectMLift, {0, 0, 0}, {0, 40, 0}, {0, 0, 0}, slot->savedByte);
    EXPECT_EQ(again->objectWork->pos.y, 60.0f);
    Free(again);
    // The parking elevator.
    Task* e = Platform(&ObjectElv, {0, 0, 0}, {0, 9, 0}, {1, 0, 0});
    StandOn(e);
    for (int f = 0; f < 200 && e->objectWork->action == 1; ++f) Step();
    ASSERT_EQ(e->objectWork->action, 2);
    EXPECT_EQ(e->objectWork->nextAction, kPlatformParked);
    StandOn(nullptr);
    for (int f = 0; f < 200; ++f) Step();
    StandOn(e);
    Step();
    EXPECT_EQ(e->objectWork->nextAction, kPlatformParked);
    slot = e->setEntry;
    Free(e);
    EXPECT_EQ(slot->savedByte, 3);
    Task* parked = Platform(&ObjectElv, {0, 0, 0}, {0, 9, 0}, {1, 0, 0}, slot->savedByte);
    EXPECT_EQ(parked->objectWork->pos.y, 9.0f);
    EXPECT_EQ(parked->objectWork->nextAction, kPlatformParked);
    Free(parked);
}

// ---- The registry, the land entries, the wave ----

// Five elevators take the five entries in turn; a sixth finds none; each
// destructor clears its own entry only.
TEST_F(Stg11PlatformRig, TheRegistryHoldsFiveElevators) {
    std::vector<Task*> cars;
    for (int i = 0; i < 6; ++i) cars.push_back(Platform(&ObjectElv, {float(i) * 10, 0, 0}, {0, 50, 0}));
    for (int i = 0; i < 5; ++i) EXPECT_EQ(ElevatorRegistry[i], cars[i]);
    Free(cars[2]);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(ElevatorRegistry[i], i == 2 ? nullptr : cars[i]);
    Free(cars[5]);
    EXPECT_EQ(ElevatorRegistry[2], nullptr);
    Task* late = Platform(&ObjectElv, {0, 0, 0}, {0, 50, 0});
    EXPECT_EQ(ElevatorRegistry[2], late);
    for (int i : {0, 1, 3, 4}) Free(cars[i]);
    Free(late);
}

// The dynamic entry's attribute: solid (1) with the class of the template's
// bounding value + 15; the entry goes with the platform.
TEST_F(Stg11PlatformRig, LandEntriesTakeTheSizeClassOfTheirTemplate) {
    struct Case {
        float radius;
        uint32_t attribute;
    };
    for (const Case c :
         {Case{190.0f, 0x08000001u}, Case{90.0f, 0x28000001u}, Case{20.0f, 0x48000001u}, Case{10.0f, 0x68000001u}}) {
        scenerytest::SolidSquare square(8.0f, 0.0f, c.radius);
        Supply(Stg11Data::LiftLand, &square.node);
        Task* t = Platform(&ObjectMLift, {0, 0, 0}, {0, 40, 0});
        EXPECT_EQ(AttributeOf(t), c.attribute) << c.radius;
        Free(t);
        EXPECT_EQ(EntryOf(t), nullptr);
    }
}

// The solid flag is set while a player is within the template's bound + 15
// of the node.
TEST_F(Stg11PlatformRig, TheSolidFlagFollowsANearPlayer) {
    Supply(Stg11Data::BridgeLand, &solid_.node);
    Task* t = Platform(&ObjectBridge11, {0, 0, 0});
    SetPlayer(0, 0, {60, 0, 0});
    Step();
    EXPECT_NE(t->objectWork->flags & 0x100, 0);
    SetPlayer(0, 0, {70, 0, 0});
    Step();
    EXPECT_EQ(t->objectWork->flags & 0x100, 0);
    Free(t);
}

// The wave against the four sines worked out here.
TEST_F(Stg11PlatformRig, TheWaveSumsFourSines) {
    const auto wave = [](uint16_t c, const PlatformWaveTerm* t) {
        double sum = 0.0;
        for (int i = 0; i < 4; ++i)
            sum += std::sin(double((uint32_t(c) * t[i].step) & 0xFFFFu) * 2.0 * std::numbers::pi / 65536.0) *
                   t[i].amplitude;
        return sum;
    };
    for (const uint16_t c : {uint16_t(1), uint16_t(7), uint16_t(300), uint16_t(4001)}) {
        EXPECT_NEAR(PlatformWave(c, kElevatorWave), wave(c, kElevatorWave), 2e-3) << c;
        EXPECT_NEAR(PlatformWave(c, kBridgeWave), wave(c, kBridgeWave), 2e-3) << c;
        EXPECT_NEAR(PlatformWave(c, kLiftWave), wave(c, kLiftWave), 2e-3) << c;
    }
    // The terms the tables hold.
    EXPECT_EQ(kElevatorWave[0].step, 0x2BFDu);
    EXPECT_EQ(kBridgeWave[3].amplitude, 0.5f);
    EXPECT_EQ(kLiftWave[1].amplitude, 0.14f);
}

// A loader out of range frees its task and allocates nothing.
TEST_F(Stg11PlatformRig, LoadersOutOfRangeFreeThemselves) {
    for (TaskCallback load : {TaskCallback(&ObjectElv), TaskCallback(&ObjectBridge11), TaskCallback(&ObjectMLift)}) {
        Task* t = Platform(load, {0, 0, 411}, {0, 50, 0});
        EXPECT_EQ(t->velocityWork, nullptr);
        EXPECT_EQ(t->exec, &FreeTask);
    }
    for (Task* e : ElevatorRegistry) EXPECT_EQ(e, nullptr);
}

// ---- Pictures ----

class Stg11PlatformDraw : public effecttest::EffectDrawScene {
protected:
    void SetUp() override {
        EffectDrawScene::SetUp();
        if (HasFatalFailure()) return;
        vxClearDisplayListCache();
        for (auto& o : Stg11DataOverride) o = nullptr;
    }
    void TearDown() override {
        for (auto& o : Stg11DataOverride) o = nullptr;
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
    template <typename Work>
    Work* Attach(Task* t) {
        return static_cast<Work*>(SceneryAttachWork(t, sizeof(Work), __FILE__, __LINE__));
    }
};

// The cage (blue) at its position plus bob; gate 1 (green, its node 0.1 to
// the right) raised by its offset, gate 2 (red) lowered by its.
TEST_F(Stg11PlatformDraw, TheCageAndItsGatesAreDrawnAtTheirOffsets) {
    stagetest::ColourQuadNode cage(-1.0f, -0.5f, -0.2f, 0.2f, 0, 0, 255);
    stagetest::ColourQuadNode gate1(-0.3f, 0.1f, -0.2f, 0.2f, 0, 255, 0);
    stagetest::ColourQuadNode gate2(0.5f, 1.0f, -0.2f, 0.2f, 255, 0, 0);
    gate1.node.pos[0] = 0.1f;
    Stg11DataOverride[int(Stg11Data::ElevatorCage)] = &cage.node;
    Stg11DataOverride[int(Stg11Data::ElevatorGate1)] = &gate1.node;
    Stg11DataOverride[int(Stg11Data::ElevatorGate2)] = &gate2.node;
    Task* t = CreateTaskWithWorks(kTaskWorkObject, 2, &EmptyFunction, "stage 11 cage");
    auto* w = Attach<PlatformWorkElv>(t);
    t->objectWork->pos = {0.0f, 0.1f, 0.0f};
    w->bob = 0.2f;
    w->gate1 = 0.4f;
    w->gate2 = -0.6f;
    const auto frame = Draw(&ElevatorDisplay11, t);
    // The cage spans y 0.1 .. 0.5, gate 1 0.5 .. 0.9, gate 2 -0.5 .. -0.1.
    EXPECT_TRUE(modeltest::Near(At(frame, -0.75f, 0.45f), 0x0000FFu, 8)) << std::hex << At(frame, -0.75f, 0.45f);
    EXPECT_EQ(At(frame, -0.75f, 0.0f), 0u);
    EXPECT_TRUE(modeltest::Near(At(frame, 0.0f, 0.85f), 0x00FF00u, 8)) << std::hex << At(frame, 0.0f, 0.85f);
    EXPECT_EQ(At(frame, 0.0f, 0.3f), 0u);
    EXPECT_TRUE(modeltest::Near(At(frame, 0.75f, -0.45f), 0xFF0000u, 8)) << std::hex << At(frame, 0.75f, -0.45f);
    EXPECT_EQ(At(frame, 0.75f, 0.2f), 0u);
    FreeTask(t);
    SweepDeferredFree(1);
}

// The lift (blue) rides at its position plus bob; its second part (red) 3
// higher.
TEST_F(Stg11PlatformDraw, TheLiftsSecondPartIsDrawnThreeHigher) {
    stagetest::ColourQuadNode lift(-1.0f, -0.5f, -0.2f, 0.2f, 0, 0, 255);
    stagetest::ColourQuadNode part(0.5f, 1.0f, -0.2f, 0.2f, 255, 0, 0);
    Stg11DataOverride[int(Stg11Data::LiftModel)] = &lift.node;
    Stg11DataOverride[int(Stg11Data::LiftTop)] = &part.node;
    Task* t = CreateTaskWithWorks(kTaskWorkObject, 2, &EmptyFunction, "stage 11 lift");
    auto* w = Attach<PlatformWorkLift>(t);
    t->objectWork->pos = {0.0f, -3.1f, 0.0f};
    w->bob = 0.1f;
    // The lift at -3.0 (y -3.2 .. -2.8, off the picture), its part at 0.0.
    const auto frame = Draw(&LiftDisplay11, t);
    EXPECT_EQ(At(frame, -0.75f, 0.0f), 0u);
    EXPECT_TRUE(modeltest::Near(At(frame, 0.75f, 0.1f), 0xFF0000u, 8)) << std::hex << At(frame, 0.75f, 0.1f);
    EXPECT_EQ(At(frame, 0.75f, 0.4f), 0u);
    t->objectWork->pos.y = 0.0f;
    w->bob = 0.0f;
    const auto home = Draw(&LiftDisplay11, t);
    EXPECT_TRUE(modeltest::Near(At(home, -0.75f, 0.0f), 0x0000FFu, 8)) << std::hex << At(home, -0.75f, 0.0f);
    FreeTask(t);
    SweepDeferredFree(1);
}

// Without the stage data the bridge draws a plain slab that reaches from its
// place toward -x.
TEST_F(Stg11PlatformDraw, TheBridgeWithoutItsModelDrawsAPlainSlab) {
    Task* t = CreateTaskWithWorks(kTaskWorkObject, 2, &EmptyFunction, "stage 11 bridge");
    Attach<PlatformWorkBridge>(t);
    t->objectWork->pos = {1.0f, 0.0f, 0.0f};
    const auto frame = Draw(&BridgeDisplay11, t);
    EXPECT_NE(At(frame, 0.5f, -0.5f), 0u);
    EXPECT_EQ(At(frame, 0.5f, 0.5f), 0u);
    FreeTask(t);
    SweepDeferredFree(1);
}

}  // namespace
