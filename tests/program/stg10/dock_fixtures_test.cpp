// Stage 10's dock fixtures, driven frame by frame with a stand-in player (and a
// stand-in missile task whose state and counter the test sets): the walkways
// stop being solid and are no longer drawn 45 frames into a launch with or
// without a rider, take their railing boxes and their dynamic entry's
// attribute by radius, and leave no entry (nor block) behind at range-out; a
// touched crate breaks at once into seven pieces with its sound and rumble,
// comes back broken from its slot and then stops a player only from below; a
// trigger sphere with bit 0 puts the missile in its end state (never flown,
// flown, or not at all when already there or absent) and with the bit clear
// asks for the board's stop action; each loader's routines; the tank's lid
// raised by scale Y, the slider's lamp by the frame and the board only while
// its rider exists, all by pixels; and the sample data's records passing the
// objects' checks.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "port/qtx_datadll.h"
#include "port/vx_angle.h"
#include "port/vx_dlist.h"
#include "port/vx_math.h"
#include "port/vx_mesh.h"
#include "port/vx_object.h"
#include "src/kernel/main_gc.h"
#include "src/kernel/stage_data.h"
#include "src/kernel/vx_sortqueue.h"
#include "src/land/c_colli.h"
#include "src/land/land.h"
#include "src/land/land_ground.h"
#include "src/land/landcoll.h"
#include "src/object/comobj.h"
#include "src/object/crash3d.h"
#include "src/object/o_carry.h"
#include "src/object/set.h"
#include "src/player/player.h"
#include "src/sound/sound.h"
#include "src/stagecommon/board.h"
#include "src/stagecommon/dock_signals.h"
#include "src/stagecommon/stage_execs.h"
#include "src/stagecommon/stage_helpers.h"
#include "src/stg10/dock_fixtures.h"
#include "src/stg10/dock_state.h"
#include "src/stg10/stg10_data.h"
#include "tests/support/effect_scene.h"
#include "tests/support/low_object.h"
#include "tests/support/model_scene.h"
#include "tests/support/plain_sound_table.h"
#include "tests/support/resource_tree.h"
#include "tests/support/scenery_scene.h"
#include "tools/fixture/pe_writer.h"
#include "tools/fixture/sample_stage10_fixtures.h"

namespace {

using scenerytest::SolidSquare;

// A counted piece table as the stage data holds it: the count word, then the
// rows.
struct DockFixtureCratePieces {
    uint32_t count;
    CrashPiece rows[7];
};
// The board's looks as the stage data holds them.
struct DockFixtureBoardLooks {
    uint32_t count;
    BoardLook looks[1];
};

int DockFixtureDebrisCount() {
    int n = 0;
    for (const CrashDebris* d = CrashDebrisList(); d != nullptr; d = d->next) ++n;
    return n;
}

bool DockFixtureEffectPlaying(int32_t effect) {
    for (const SoundChannel& c : SoundChannels)
        if ((c.state & kChannelUsed) != 0 && c.effect == effect) return true;
    return false;
}

// (x, y, z) turned about y by `yaw` (0x4000 takes +x to -z), then moved to `at`.
VxVector DockFixtureTurned(VxVector at, int32_t yaw, float x, float y, float z) {
    const double a = double(yaw & 0xFFFF) * 2.0 * 3.14159265358979 / 65536.0;
    const double c = std::cos(a), s = std::sin(a);
    return {at.x + float(x * c + z * s), at.y + y, at.z + float(z * c - x * s)};
}

// The walkways' template kinds with their items.
struct DockFixtureBridgeItems {
    MissileBridgeKind kind;
    TaskCallback load;
    Stg10Data land;
    const char* row;
};
const DockFixtureBridgeItems kDockFixtureBridges[4] = {
    {MissileBridgeKind::Long, &ObjectMissileBridgeLong, Stg10Data::BridgeLongLand, "MSBRILONG"},
    {MissileBridgeKind::Short, &ObjectMissileBridgeShort, Stg10Data::BridgeShortLand, "MSBRISHORT"},
    {MissileBridgeKind::Mini, &ObjectMissileBridgeMini, Stg10Data::BridgeMiniLand, "MSBRIMINI"},
    {MissileBridgeKind::Slope, &ObjectMissileBridgeSlope, Stg10Data::BridgeSlopeLand, "MSBRISLOPE"},
};

class DockFixturesTest : public scenerytest::SceneryScene {
protected:
    void SetUp() override {
        SceneryScene::SetUp();
        if (HasFatalFailure()) return;
        savedStage10_ = CurrentStage;
        CurrentStage = 10;
        for (auto& o : Stg10DataOverride) o = nullptr;
        for (auto& o : DockSignalDataOverride) o = nullptr;
        ClearDockState();
        sound_.Start({0}, 64);
        ResetSoundCallRecord();
    }
    void TearDown() override {
        ClearDockState();
        ForgetBoardLooks();
        sound_.Stop();
        for (auto& o : Stg10DataOverride) o = nullptr;
        FreeEverything();
        CurrentStage = savedStage10_;
        SceneryScene::TearDown();
        if (moduleLoaded_) ReleaseDataModule();
        tree_.reset();
    }
    // A template over a flat square of half size `half` with its top at
    // height `top` and the bounding radius given, its flags 3.
    LandTemplate* Template(float half, float top, float radius) {
        squares_.push_back(std::make_unique<SolidSquare>(half, top, radius));
        templates_.push_back(std::make_unique<lowtest::LowObject<LandTemplate>>());
        LandTemplate& t = **templates_.back();
        t.object = squares_.back()->node;
        t.object.flags = 3;
        return &t;
    }
    Task* PlaceAndLoad(TaskCallback load, VxVector at, VxAngle3 ang = {0, 0, 0}, uint32_t works = kTaskWorkObject) {
        Task* t = Place(load, at, ang, works);
        Step();
        return t;
    }
    // The stage's missile: a task whose state and counter the test sets.
    void Missile(int32_t state, uint16_t counter) {
        if (missile_ == nullptr) {
            missile_ = CreateTaskWithWorks(kTaskWorkObject, 6, &EmptyFunction, "QDMISSILE");
            ASSERT_NE(missile_, nullptr);
        }
        DockMissile = missile_;
        missile_->objectWork->action = uint8_t(state);
        missile_->objectWork->spare = counter;
    }
    // Whether the land finds a floor on the walkway at (x, z), from `above`.
    static bool FloorAt(float x, float z, float above, float top) {
        UpdateLandPolygonCache();
        const float floor = GetFloorBelow(x, above, z, nullptr);
        return std::fabs(floor - top) < 1e-3f;
    }
    // The placement unloaded (its destructor keeps the saved byte) and placed
    // again over the same slot.
    Task* Reload(Task* t, TaskCallback load) {
        SetObjectSlot* slot = t->setEntry;
        const VxVector at = t->objectWork->pos;
        FreeTask(t);
        SweepDeferredFree(1);
        Task* again = CreateTaskWithWorks(kTaskWorkObject, 2, load, "BOAB");
        again->objectWork->pos = at;
        slot->task = again;
        slot->flags = kSetSlotLoaded | kSetSlotActive;
        again->setEntry = slot;
        Step();
        return again;
    }
    // A data module of the sample's fixture records alone, loaded.
    void LoadSampleFixtures() {
        fixture::PeDataModuleBuilder b;
        fixture::AddStage10FixturesData(b, {});
        tree_ = std::make_unique<testtree::ResourceTree>();
        tree_->Write("resource/gd_PC/DLL/Win32/Data_DLL.dll", b.Build());
        ASSERT_EQ(LoadDataModule(), 1);
        moduleLoaded_ = true;
    }

    std::vector<std::unique_ptr<SolidSquare>> squares_;
    std::vector<std::unique_ptr<lowtest::LowObject<LandTemplate>>> templates_;
    soundtest::PlainSoundTables sound_;
    Task* missile_ = nullptr;
    int16_t savedStage10_ = 0;
    std::unique_ptr<testtree::ResourceTree> tree_;
    bool moduleLoaded_ = false;
};

// ---- The walkways

// A launch with a rider (state 3) and one without (state 4): the counter runs
// from 0 a frame at a time; through counter 44 the walkway stays solid under
// a player standing on it, from 45 its land node is switched off and the land
// finds no floor there. After the launch (state 5) and at its end (6) it is
// solid again, and so it is without a missile.
TEST_F(DockFixturesTest, WalkwaysStopBeingSolidFortyFiveFramesIntoALaunch) {
    const VxVector at = {100.0f, 20.0f, 0.0f};
    for (const int32_t launch : {int32_t(kMissileLaunchRider), int32_t(kMissileLaunchAlone)}) {
        SCOPED_TRACE(launch);
        Stg10DataOverride[int(Stg10Data::BridgeShortLand)] = Template(30.0f, 0.0f, 40.0f);
        SetPlayer(0, 0, {at.x, at.y + 5.0f, at.z});
        Task* t = PlaceAndLoad(&ObjectMissileBridgeShort, at);
        ASSERT_EQ(t->exec, &MissileBridgeExec);
        Step();
        EXPECT_NE(t->objectWork->flags & 0x100, 0);
        EXPECT_TRUE(FloorAt(at.x + 5.0f, at.z + 5.0f, at.y + 20.0f, at.y));
        for (uint16_t counter = 0; counter <= 50; ++counter) {
            Missile(launch, counter);
            Step();
            const bool solid = counter <= 44;
            EXPECT_EQ((t->objectWork->flags & 0x100) != 0, solid) << counter;
            EXPECT_EQ(FloorAt(at.x + 5.0f, at.z + 5.0f, at.y + 20.0f, at.y), solid) << counter;
            EXPECT_EQ(MissileBridgesGone(), !solid) << counter;
        }
        for (const int32_t after : {int32_t(kMissileReleased), int32_t(kMissileEnd), -1}) {
            if (after >= 0) Missile(after, 300);
            else DockMissile = nullptr;
            Step();
            EXPECT_NE(t->objectWork->flags & 0x100, 0) << after;
            EXPECT_TRUE(FloorAt(at.x + 5.0f, at.z + 5.0f, at.y + 20.0f, at.y)) << after;
        }
        // Far from its centre (beyond the radius + 50) no player makes it solid.
        SetPlayer(0, 0, {at.x + 91.0f, at.y, at.z});
        Step();
        EXPECT_EQ(t->objectWork->flags & 0x100, 0);
        SetPlayer(0, 0, {at.x + 89.0f, at.y, at.z});
        Step();
        EXPECT_NE(t->objectWork->flags & 0x100, 0);
        missile_ = nullptr;
        ResetWorld();
        ClearDockState();
    }
}

// Each walkway's node copied from its template (low flag bits cleared, the
// placement's position and yaw), its world centre, its railing boxes (class
// 4, mask 0x77, strength 0xE0, flags 0x2000: rails at x 16.5 and -16 of half
// lengths 120, 41.5 and 20; the slope's four posts and two sloped rails) and
// its dynamic entry's attribute by the template radius + 50: above 200
// 0x801, above 100 0x20000801, above 30 0x40000801.
TEST_F(DockFixturesTest, EachWalkwayTakesItsRailsAndItsAttributeByRadius) {
    struct Case {
        float radius;
        uint32_t attribute;
        float railLength;
    };
    const Case cases[4] = {{242.66f, 0x00000801u, 120.0f},
                           {46.97f, 0x40000801u, 41.5f},
                           {28.28f, 0x40000801u, 20.0f},
                           {144.08f, 0x20000801u, 0.0f}};
    const VxVector at = {50.0f, 10.0f, -40.0f};
    for (int i = 0; i < 4; ++i) {
        const DockFixtureBridgeItems& w = kDockFixtureBridges[i];
        const Case& c = cases[i];
        SCOPED_TRACE(w.row);
        LandTemplate* templ = Template(10.0f, 0.0f, c.radius);
        squares_.back()->model.centre = {0.0f, 3.0f, 4.0f};
        Stg10DataOverride[int(w.land)] = templ;
        Task* t = PlaceAndLoad(w.load, at, {0, 0x4000, 0});
        EXPECT_EQ(MissileBridgeKindOf(t), w.kind);
        const MissileBridgeRecord* record = MissileBridgeRecordOf(t);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->object.flags & 3u, 0u);
        EXPECT_EQ(record->object.ang[1], 0x4000);
        EXPECT_FLOAT_EQ(record->object.pos[0], at.x);
        EXPECT_FLOAT_EQ(record->object.pos[2], at.z);
        const VxVector centre = DockFixtureTurned(at, 0x4000, 0.0f, 3.0f, 4.0f);
        EXPECT_NEAR(record->worldCentre.x, centre.x, 1e-3f);
        EXPECT_NEAR(record->worldCentre.y, centre.y, 1e-3f);
        EXPECT_NEAR(record->worldCentre.z, centre.z, 1e-3f);
        EXPECT_EQ(AttributeOf(t), c.attribute);
        ASSERT_NE(t->objectWork->collision, nullptr);
        EXPECT_EQ(t->objectWork->collision->collisionClass, 4);
        const int32_t count = t->objectWork->collision->shapeCount;
        ASSERT_EQ(count, w.kind == MissileBridgeKind::Slope ? 6 : 2);
        int boxes = 0, slopes = 0;
        for (int s = 0; s < count; ++s) {
            const CollisionShape& shape = t->objectWork->collision->shapes[s];
            EXPECT_EQ(shape.classMask, 0x77);
            EXPECT_EQ(shape.strength, 0xE0);
            EXPECT_EQ(shape.flags, 0x2000u);
            boxes += shape.form == kShapeBox;
            slopes += shape.form == kShapeSlopeBox;
            if (w.kind != MissileBridgeKind::Slope) {
                EXPECT_FLOAT_EQ(shape.c, c.railLength);
            }
        }
        EXPECT_EQ(boxes, w.kind == MissileBridgeKind::Slope ? 4 : 2);
        EXPECT_EQ(slopes, w.kind == MissileBridgeKind::Slope ? 2 : 0);
        if (w.kind == MissileBridgeKind::Long) {
            EXPECT_FLOAT_EQ(t->objectWork->collision->shapes[0].centre.x, 16.5f);
            EXPECT_FLOAT_EQ(t->objectWork->collision->shapes[1].centre.x, -16.0f);
        }
        ResetWorld();
    }
    // The size classes at their edges (radius + 50 strictly above 200, 100, 30).
    struct Edge {
        float radius;
        uint32_t attribute;
    };
    for (const Edge& e :
         {Edge{150.01f, 0x00000801u}, Edge{150.0f, 0x20000801u}, Edge{50.01f, 0x20000801u}, Edge{50.0f, 0x40000801u},
          Edge{0.0f, 0x40000801u}, Edge{-19.99f, 0x40000801u}, Edge{-20.0f, 0x60000801u}})
        EXPECT_EQ(MissileBridgeAttributes(e.radius), e.attribute) << e.radius;
}

// The one load takes its row by the placement's row name; a name of no
// walkway only keeps to its range.
TEST_F(DockFixturesTest, TheSharedLoadTakesItsRowByName) {
    for (const DockFixtureBridgeItems& w : kDockFixtureBridges) {
        Task* t = Place(&ObjectMissileBridge, {10.0f, 0.0f, 0.0f});
        t->name = w.row;
        Step();
        EXPECT_EQ(t->exec, &MissileBridgeExec) << w.row;
        EXPECT_EQ(MissileBridgeKindOf(t), w.kind) << w.row;
        int32_t count = 0;
        MissileBridgeShapes(w.kind, &count);
        ASSERT_NE(t->objectWork->collision, nullptr);
        EXPECT_EQ(t->objectWork->collision->shapeCount, count);
    }
    Task* other = Place(&ObjectMissileBridge, {10.0f, 0.0f, 0.0f});
    other->name = "MSBRIWIDE";
    Step();
    EXPECT_EQ(other->exec, CheckRangeOutExec);
    EXPECT_EQ(other->velocityWork, nullptr);
}

// Out of range the walkway goes with its entry: none is left in the dynamic
// list and its record is freed (the scene checks every block came back). Its
// destructor alone empties both slots.
TEST_F(DockFixturesTest, AWalkwayLeavesNoCollisionEntryAfterRangeOut) {
    Stg10DataOverride[int(Stg10Data::BridgeLongLand)] = Template(30.0f, 0.0f, 242.66f);
    const VxVector at = {0.0f, 0.0f, 200.0f};
    Task* t = PlaceAndLoad(&ObjectMissileBridgeLong, at);
    ASSERT_NE(EntryOf(t), nullptr);
    EXPECT_EQ(LandDynamicCount, 1);
    SetPlayer(0, 0, {0.0f, 0.0f, 200.0f + 411.0f});
    Step();
    EXPECT_EQ(t->exec, &FreeTask);
    Step();
    EXPECT_FALSE(TaskAlive(t));
    EXPECT_EQ(LandDynamicCount, 0);
    SetPlayer(0, 0, at);
    EXPECT_FALSE(FloorAt(at.x + 5.0f, at.z, 20.0f, 0.0f));

    static VxObject model{};
    Stg10DataOverride[int(Stg10Data::BridgeLong)] = &model;
    Task* u = PlaceAndLoad(&ObjectMissileBridgeLong, at);
    EXPECT_EQ(MissileBridgeModelOf(u), &model);
    ASSERT_NE(EntryOf(u), nullptr);
    MissileBridgeDestructor(u);
    EXPECT_EQ(u->velocityWork, nullptr);
    EXPECT_EQ(u->userWork, nullptr);
    EXPECT_EQ(EntryOf(u), nullptr);
    u->destructor = &EmptyFunction;
}

// ---- The crate

// Intact, the crate breaks on the first frame after a player touched it: seven
// pieces fly, effect 5 plays, player 0's pad is asked to rumble (25, strength
// 6) and the task ends, its slot remembering it broken. Placed again it is
// broken at once (no pieces, no sound), a box of 55 x 10 x 75 (mask 0x77) that
// pushes player 0 only while it stands higher than he does.
TEST_F(DockFixturesTest, ATouchedCrateBreaksAtOnceAndComesBackBroken) {
    modeltest::ColourMeshQuad pieceModel(-1.0f, 1.0f, -1.0f, 1.0f, 200, 200, 200);
    lowtest::LowObject<DockFixtureCratePieces> pieces;
    pieces->count = 7;
    for (int i = 0; i < 7; ++i) {
        pieces->rows[i].model = &pieceModel.model;
        pieces->rows[i].offset = {float(i) * 5.0f, 2.0f, 0.0f};
    }
    Stg10DataOverride[int(Stg10Data::CratePieces)] = pieces.get();
    const VxVector at = {100.0f, 20.0f, 0.0f};
    Task* t = PlaceAndLoad(&ObjectDockCrate, at);
    ASSERT_EQ(t->exec, &DockCrateExec);
    SetObjectSlot* slot = t->setEntry;
    ASSERT_NE(t->objectWork->collision, nullptr);
    const CollisionShape& intact = t->objectWork->collision->shapes[0];
    EXPECT_EQ(intact.form, kShapeBox);
    EXPECT_EQ(intact.classMask, 0);
    EXPECT_FLOAT_EQ(intact.a, 25.0f);
    EXPECT_FLOAT_EQ(intact.b, 5.0f);
    EXPECT_FLOAT_EQ(intact.c, 45.0f);
    for (int i = 0; i < 3; ++i) Step();
    EXPECT_EQ(t->objectWork->action, 0);
    EXPECT_EQ(DockFixtureDebrisCount(), 0);

    // Player 0 rises at 3: the pieces take 3 - 0.1 upward on top of their
    // own burst (the first piece, straight above the crate, 1 to 2 upward).
    PlayerVelocityWork rising{};
    PlayerVelocityOf(&rising)->velocity = {0.0f, 3.0f, 0.0f};
    PlayerVelocityWorks[0] = &rising;
    SetPlayer(0, 0, {at.x + 10.0f, at.y, at.z});
    Step();  // the pass reports the touch
    EXPECT_EQ(t->objectWork->action, 0);
    Step();  // the exec reads it
    PlayerVelocityWorks[0] = nullptr;
    EXPECT_EQ(t->objectWork->action, 1);
    EXPECT_EQ(t->exec, &FreeTask);
    EXPECT_EQ(DockFixtureDebrisCount(), 7);
    const CrashDebris* first = CrashDebrisList();
    while (first != nullptr && first->next != nullptr) first = first->next;
    ASSERT_NE(first, nullptr);
    EXPECT_NEAR(first->velocity.x, 0.0f, 1e-4f);
    EXPECT_NEAR(first->velocity.z, 0.0f, 1e-4f);
    EXPECT_GE(first->velocity.y, 2.9f + 1.0f - 1e-4f);
    EXPECT_LE(first->velocity.y, 2.9f + 2.0f + 1e-4f);
    EXPECT_FLOAT_EQ(first->floor, -1000.0f);
    EXPECT_NE(first->flags & kCrashSmokeTrail, 0u);
    EXPECT_NE(first->mesh, nullptr);
    EXPECT_TRUE(DockFixtureEffectPlaying(5));
    const std::vector<VibrateCall> rumbles = VibrateCallRecord();
    ASSERT_EQ(rumbles.size(), 1u);
    EXPECT_EQ(rumbles[0], (VibrateCall{0, 25, 0, 6}));
    Step();
    EXPECT_FALSE(TaskAlive(t));
    EXPECT_EQ(slot->savedByte, 1);

    // Placed again over its slot: broken from the start.
    t = Place(&ObjectDockCrate, at);
    slots_.pop_back();
    t->setEntry = slot;
    slot->task = t;
    slot->flags = kSetSlotLoaded | kSetSlotActive;
    SetPlayer(0, 0, {at.x + 300.0f, at.y, at.z});
    Step();
    ASSERT_EQ(t->exec, &DockCrateExec);
    EXPECT_EQ(t->objectWork->action, 1);
    const CollisionShape& broken = t->objectWork->collision->shapes[0];
    EXPECT_EQ(broken.classMask, 0x77);
    EXPECT_FLOAT_EQ(broken.a, 55.0f);
    EXPECT_FLOAT_EQ(broken.b, 10.0f);
    EXPECT_FLOAT_EQ(broken.c, 75.0f);
    struct Case {
        float playerY;
        bool pushed;
    };
    // Inside the box's height (10 to 30) below the crate's 20 and above it.
    for (const Case& c : {Case{15.0f, true}, Case{25.0f, false}, Case{19.0f, true}, Case{21.0f, false}}) {
        const VxVector inside = {at.x + 5.0f, c.playerY, at.z + 3.0f};
        SetPlayer(0, 0, inside);
        Step();
        const VxVector now = player_->objectWork->pos;
        const bool moved = now.x != inside.x || now.y != inside.y || now.z != inside.z;
        EXPECT_EQ(moved, c.pushed) << c.playerY;
    }
    EXPECT_EQ(DockFixtureDebrisCount(), 7);
    EXPECT_EQ(VibrateCallRecord().size(), 1u);
    EXPECT_EQ(t->exec, &DockCrateExec);
}

// ---- The trigger sphere

// A player within scale X + 10 fires the sphere once. With bit 0 of its x
// angle: the board's start action (34) for that player, the placement gone
// for good, and the missile, flown or not, in state 6 with counter 0, unless
// it is there already or there is none. With the bit clear: the stop action
// (15), the missile left alone.
TEST_F(DockFixturesTest, TheTriggerSphereEndsTheMissileOrStopsTheRide) {
    struct Case {
        int32_t bit;
        int32_t state;  // -1: no missile
        uint16_t counter;
        uint8_t action;
        int32_t stateAfter;
        uint16_t counterAfter;
    };
    const Case cases[] = {
        {1, kMissileBoarding, 77, 34, kMissileEnd, 0},
        {1, kMissileWaiting, 5, 34, kMissileEnd, 0},
        {1, kMissileLaunchRider, 300, 34, kMissileEnd, 0},
        {1, kMissileEnd, 17, 34, kMissileEnd, 17},
        {1, -1, 0, 34, -1, 0},
        {0, kMissileBoarding, 77, 15, kMissileBoarding, 77},
    };
    const VxVector at = {60.0f, 0.0f, 0.0f};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "bit " << c.bit << " state " << c.state);
        if (c.state >= 0) Missile(c.state, c.counter);
        SetPlayer(0, 0, {at.x + 50.5f, at.y, at.z});
        Task* t = PlaceAndLoad(&ObjectDockTrigger, at, {c.bit | 0x0100, 0, 0});
        SetObjectSlot* slot = t->setEntry;
        t->objectWork->scale.x = 40.0f;  // a radius of 50
        Step();
        EXPECT_EQ(t->objectWork->action, 0);
        EXPECT_EQ(player_->objectWork->flags & kPlayerFlagActionRequest, 0);
        SetPlayer(0, 0, {at.x + 49.5f, at.y, at.z});
        Step();
        EXPECT_EQ(t->objectWork->action, 1);
        EXPECT_NE(player_->objectWork->flags & kPlayerFlagActionRequest, 0);
        EXPECT_EQ(player_->objectWork->nextAction, c.action);
        EXPECT_EQ(DockMissileState(), c.stateAfter);
        EXPECT_EQ(DockMissileCounter(), c.counterAfter);
        EXPECT_EQ(t->exec == &FreeTask, c.bit == 1);
        EXPECT_EQ((slot->flags & (kSetSlotActive | kSetSlotLoaded)) == 0, c.bit == 1);
        if (c.bit == 0) {
            // Fired once: the player still inside asks for nothing more.
            player_->objectWork->flags = 0;
            player_->objectWork->nextAction = 0;
            Step();
            EXPECT_EQ(player_->objectWork->nextAction, 0);
        }
        missile_ = nullptr;
        ResetWorld();
        ClearDockState();
    }
}

// The second player fires it for himself.
TEST_F(DockFixturesTest, TheTriggerSphereAnswersThePlayerInside) {
    MakePlayer(1);
    Task* t = PlaceAndLoad(&ObjectDockTrigger, {0.0f, 0.0f, 300.0f}, {1, 0, 0});
    t->objectWork->scale.x = 20.0f;
    SetPlayer(0, 0, {0.0f, 0.0f, 300.0f}, 1);
    Step();
    EXPECT_EQ(players_[1]->objectWork->nextAction, 34);
    EXPECT_EQ(player_->objectWork->nextAction, 0);
}

// ---- The loaders

// Out of range (player 0 beyond 410) each range-tested loader frees its task;
// in range each installs its routines, and the scenery its shapes.
TEST_F(DockFixturesTest, EachLoaderTestsItsRangeAndInstallsItsRoutines) {
    modeltest::ColourQuad chunk(200, 200, 200);
    modeltest::ColourMeshQuad mesh(-1.0f, 1.0f, -1.0f, 1.0f, 200, 200, 200);
    lowtest::LowObject<VxObject> chunkNode, meshNode;
    chunkNode->model = &chunk.model;
    meshNode->model = &mesh.model;
    for (const Stg10Data d : {Stg10Data::Dammy, Stg10Data::Cbri, Stg10Data::Net, Stg10Data::Island})
        Stg10DataOverride[int(d)] = chunkNode.get();
    for (const Stg10Data d : {Stg10Data::Cover, Stg10Data::Crate, Stg10Data::Tank, Stg10Data::TankLid,
                              Stg10Data::Slider, Stg10Data::SliderLamp, Stg10Data::Pickable, Stg10Data::BridgeMini})
        Stg10DataOverride[int(d)] = meshNode.get();
    for (const Stg10Data d : {Stg10Data::CoverLand, Stg10Data::TankLand, Stg10Data::SliderLand})
        Stg10DataOverride[int(d)] = Template(10.0f, 5.0f, 20.0f);
    struct Case {
        TaskCallback load, exec, display;
        uint32_t works;
    };
    const Case cases[] = {
        {&ObjectMissileBridgeMini, &MissileBridgeExec, &MissileBridgeDisplay, kTaskWorkObject | kTaskWorkAux},
        {&ObjectDockCover, &LandObjectExec, &LandObjectDisplay, kTaskWorkObject | kTaskWorkAux},
        {&ObjectDockDammy, &ComObjExec, &ComObjDisplayY, kTaskWorkObject},
        {&ObjectDockCbri, &ComObjExec, &ComObjDisplayY, kTaskWorkObject},
        {&ObjectDockNet, &ComObjExec, &ComObjDisplayY, kTaskWorkObject},
        {&ObjectDockIsland, &ComObjExec, &ComObjDisplayY, kTaskWorkObject},
        {&ObjectDockCrate, &DockCrateExec, &DockCrateDisplay, kTaskWorkObject},
        {&ObjectDockTrigger, &DockTriggerExec, nullptr, kTaskWorkObject},
        {&ObjectDockTank, &StopperExec, &DockTankDisplay, kTaskWorkObject | kTaskWorkAux},
        {&ObjectDockSlider, &StopperExec, &DockSliderDisplay, kTaskWorkObject | kTaskWorkAux},
        {&ObjectDockPickable, &PickableObjectExec, &PickableObjectDisplay, kTaskWorkObject | kTaskWorkVelocity},
    };
    for (const Case& c : cases) {
        Task* far = Place(c.load, {500.0f, 0.0f, 0.0f}, {0, 0, 0}, c.works);
        far->exec(far);
        EXPECT_EQ(far->exec, &FreeTask);
        Task* near = Place(c.load, {10.0f, 0.0f, 0.0f}, {0, 0, 0}, c.works);
        near->exec(near);
        EXPECT_EQ(near->exec, c.exec);
        EXPECT_EQ(near->display, c.display);
        Step();
        ResetWorld();
    }
    // The common model objects: set-up byte 4, their slots forgotten; DAMMY's
    // two capsules and CBRI's box.
    Task* dammy = PlaceAndLoad(&ObjectDockDammy, {10.0f, 0.0f, 0.0f});
    EXPECT_EQ(dammy->objectWork->action, 4);
    EXPECT_EQ(dammy->destructor, &ForgetBorrowedWorkSlots);
    EXPECT_EQ(dammy->velocityWork, reinterpret_cast<PlayerVelocityWork*>(&chunk.model));
    ASSERT_NE(dammy->objectWork->collision, nullptr);
    ASSERT_EQ(dammy->objectWork->collision->shapeCount, 2);
    const CollisionShape* d = dammy->objectWork->collision->shapes;
    EXPECT_EQ(d[0].form, kShapeCapsule);
    EXPECT_FLOAT_EQ(d[0].centre.y, -100.0f);
    EXPECT_FLOAT_EQ(d[0].a, 70.0f);
    EXPECT_FLOAT_EQ(d[0].b, 60.0f);
    EXPECT_EQ(d[1].form, kShapeCapsule);
    EXPECT_FLOAT_EQ(d[1].centre.y, 250.0f);
    EXPECT_FLOAT_EQ(d[1].a, 40.0f);
    EXPECT_FLOAT_EQ(d[1].b, 250.0f);
    Task* cbri = PlaceAndLoad(&ObjectDockCbri, {10.0f, 0.0f, 0.0f});
    ASSERT_NE(cbri->objectWork->collision, nullptr);
    const CollisionShape& b = cbri->objectWork->collision->shapes[0];
    EXPECT_EQ(b.form, kShapeBox);
    EXPECT_FLOAT_EQ(b.centre.y, 5.0f);
    EXPECT_FLOAT_EQ(b.a, 12.0f);
    EXPECT_FLOAT_EQ(b.b, 5.0f);
    EXPECT_FLOAT_EQ(b.c, 0.6f);
    EXPECT_EQ(b.strength, 0xE0);
    EXPECT_EQ(b.flags, 0x2000u);
    for (Task* t : {dammy, cbri}) EXPECT_EQ(t->objectWork->collision->collisionClass, 4);
    Task* net = PlaceAndLoad(&ObjectDockNet, {10.0f, 0.0f, 0.0f});
    EXPECT_EQ(net->objectWork->collision, nullptr);
    // The pickable object: value 768, set-up flags 4.
    Task* pic = PlaceAndLoad(&ObjectDockPickable, {10.0f, 0.0f, 0.0f}, {0, 0, 0}, kTaskWorkObject | kTaskWorkVelocity);
    EXPECT_EQ(PickableObjectValue(pic), 768);
    EXPECT_EQ(pic->objectWork->action & 0x4, 0x4);
    // The tank is solid ground near it (the stopper's node by radius + 15).
    Task* tank = PlaceAndLoad(&ObjectDockTank, {10.0f, 0.0f, 0.0f}, {0, 0, 0}, kTaskWorkObject | kTaskWorkAux);
    EXPECT_EQ(AttributeOf(tank), LandObjectAttributes(20.0f));
    EXPECT_NE(tank->objectWork->flags & 0x100, 0);
    // The board: the rider from bit 0 of the x angle, the shared exec and
    // display, no pre-display.
    Task* board = Place(&ObjectDockBoard, {10.0f, 0.0f, 0.0f}, {0x0301, 0, 0}, kTaskWorkObject | kTaskWorkVelocity);
    board->exec(board);
    EXPECT_EQ(board->objectWork->nextAction, 1);
    EXPECT_EQ(board->exec, &BoardFollowExec);
    EXPECT_EQ(board->display, &BoardMainDisplay);
    EXPECT_EQ(board->preDisplay, nullptr);
    EXPECT_EQ(board->destructor, &EmptyFunction);
}

// Without their models and templates the fixtures stand as plain shapes and
// are not solid.
TEST_F(DockFixturesTest, FixturesWithoutTheirDataStandAsPlainShapes) {
    Task* cover = PlaceAndLoad(&ObjectDockCover, {10.0f, 0.0f, 0.0f});
    EXPECT_EQ(cover->exec, CheckRangeOutExec);
    EXPECT_EQ(cover->display, &DockPlainFixtureDisplay);
    Task* dammy = PlaceAndLoad(&ObjectDockDammy, {10.0f, 0.0f, 0.0f});
    EXPECT_EQ(dammy->display, &DockPlainFixtureDisplay);
    Task* walkway = PlaceAndLoad(&ObjectMissileBridgeSlope, {10.0f, 0.0f, 0.0f});
    EXPECT_EQ(walkway->exec, &MissileBridgeExec);
    EXPECT_EQ(EntryOf(walkway), nullptr);
    EXPECT_EQ(walkway->objectWork->flags & 0x100, 0);
    Task* pic = PlaceAndLoad(&ObjectDockPickable, {10.0f, 0.0f, 0.0f}, {0, 0, 0}, kTaskWorkObject | kTaskWorkVelocity);
    EXPECT_EQ(pic->display, &DockPlainFixtureDisplay);
    Task* tank = PlaceAndLoad(&ObjectDockTank, {10.0f, 0.0f, 0.0f});
    EXPECT_EQ(tank->display, &DockTankDisplay);
    EXPECT_EQ(EntryOf(tank), nullptr);
}

// ---- The sample data

// The sample's records lie in the data module and pass the objects' checks:
// the walkways' templates give the radii 242.66, 46.97, 28.28 and 144.08
// (and so their attributes by size class), the scenery and the tank and slider find
// their models and templates, the crate breaks into its seven pieces and the
// board takes five sound looks.
TEST_F(DockFixturesTest, TheSampleDataPassesTheObjectsChecks) {
    ASSERT_NO_FATAL_FAILURE(LoadSampleFixtures());
    const uint32_t attributes[4] = {0x00000801u, 0x40000801u, 0x40000801u, 0x20000801u};
    for (int i = 0; i < 4; ++i) {
        const DockFixtureBridgeItems& w = kDockFixtureBridges[i];
        Task* t = PlaceAndLoad(w.load, {10.0f, 0.0f, 0.0f}, {0, 0, 0}, kTaskWorkObject | kTaskWorkAux);
        const MissileBridgeRecord* record = MissileBridgeRecordOf(t);
        ASSERT_NE(record, nullptr) << w.row;
        EXPECT_NEAR(LandModelRadius(&record->object), fixture::kStage10WalkwayRadii[i], 1e-3f) << w.row;
        EXPECT_EQ(AttributeOf(t), attributes[i]) << w.row;
        ASSERT_NE(MissileBridgeModelOf(t), nullptr) << w.row;
        EXPECT_TRUE(InsideDataModule(MissileBridgeModelOf(t)->model.get(), sizeof(VxMeshModel))) << w.row;
        EXPECT_TRUE(InsideDataModule(record->texlist, sizeof(VxTexlist))) << w.row;
        ResetWorld();
    }
    // A player standing on the long walkway finds its deck.
    SetPlayer(0, 0, {10.0f, 3.0f, 50.0f});
    PlaceAndLoad(&ObjectMissileBridgeLong, {10.0f, 0.0f, 0.0f}, {0, 0, 0}, kTaskWorkObject | kTaskWorkAux);
    Step();
    EXPECT_TRUE(FloorAt(12.0f, 50.0f, 10.0f, 0.0f));
    ResetWorld();
    struct Case {
        TaskCallback load;
        TaskCallback display;
        uint32_t works;
    };
    for (const Case& c : {Case{&ObjectDockCover, &LandObjectDisplay, kTaskWorkObject | kTaskWorkAux},
                          Case{&ObjectDockDammy, &ComObjDisplayY, kTaskWorkObject},
                          Case{&ObjectDockCbri, &ComObjDisplayY, kTaskWorkObject},
                          Case{&ObjectDockNet, &ComObjDisplayY, kTaskWorkObject},
                          Case{&ObjectDockIsland, &ComObjDisplayY, kTaskWorkObject},
                          Case{&ObjectDockPickable, &PickableObjectDisplay, kTaskWorkObject | kTaskWorkVelocity}}) {
        Task* t = PlaceAndLoad(c.load, {10.0f, 0.0f, 0.0f}, {0, 0, 0}, c.works);
        EXPECT_EQ(t->display, c.display);
        ResetWorld();
    }
    for (const TaskCallback load : {&ObjectDockTank, &ObjectDockSlider}) {
        Task* t = PlaceAndLoad(load, {10.0f, 0.0f, 0.0f}, {0, 0, 0}, kTaskWorkObject | kTaskWorkAux);
        EXPECT_NE(EntryOf(t), nullptr);
        ResetWorld();
    }
    for (const Stg10Data d : {Stg10Data::Crate, Stg10Data::Tank, Stg10Data::TankLid, Stg10Data::Slider,
                              Stg10Data::SliderLamp, Stg10Data::Cover, Stg10Data::Pickable})
        EXPECT_NE(Stg10Mesh(d), nullptr) << Stg10DataName(d);
    Task* crate = PlaceAndLoad(&ObjectDockCrate, {100.0f, 0.0f, 0.0f});
    SetPlayer(0, 0, {100.0f, 0.0f, 0.0f});
    Step();
    Step();
    EXPECT_EQ(crate->objectWork->action, 1);
    EXPECT_EQ(DockFixtureDebrisCount(), 7);
    Stg10TakeBoardLooks();
    uint32_t looks = 0;
    const auto* rows = static_cast<const BoardLook*>(
        Stg10CountedTable(Stg10Data::BoardLooks, sizeof(BoardLook), uint32_t(kBoardLookCount), &looks));
    ASSERT_EQ(looks, 5u);
    EXPECT_EQ(BoardLookFor(false, 8), &rows[0]);
    EXPECT_EQ(BoardLookFor(true, 1), &rows[1]);
    EXPECT_EQ(BoardLookFor(true, 8), &rows[2]);
    EXPECT_EQ(BoardLookFor(true, 12), &rows[3]);
    EXPECT_EQ(BoardLookFor(true, 3), &rows[4]);
}

// ---- Drawing

class DockFixtureDrawTest : public effecttest::EffectDrawScene {
protected:
    void SetUp() override {
        EffectDrawScene::SetUp();
        if (HasFatalFailure()) return;
        vxClearDisplayListCache();
        VxMeshPassMask = 3;
        VxMeshTranslucentVertexColor = 0;
        ASSERT_NE(CreateEpTask(16, nullptr), nullptr);
        for (auto& o : Stg10DataOverride) o = nullptr;
        ClearDockState();
        savedFrame_ = GlobalFrameCounter;
    }
    void TearDown() override {
        GlobalFrameCounter = savedFrame_;
        for (int p = 0; p < 2; ++p) {
            PlayerObjectWorks[p] = nullptr;
            PlayerWorks[p] = nullptr;
        }
        ClearDockState();
        ForgetBoardLooks();
        for (auto& o : Stg10DataOverride) o = nullptr;
        EffectDrawScene::TearDown();
    }
    uint32_t At(const std::vector<uint8_t>& frame, float x, float y) const {
        int px = 0, py = 0;
        Project(x, y, &px, &py);
        return Pixel(frame, px, py) & 0x00FFFFFFu;
    }
    std::vector<uint8_t> Draw(Task* t) {
        vxClearDisplayListCache();
        ClearFrame();
        if (t->display != nullptr) t->display(t);
        DrawSortQueue();
        return Frame();
    }
    // A task with an ObjectWork at the origin, its display given.
    static Task* Fixture(TaskCallback display, const char* name, uint32_t works = kTaskWorkObject) {
        Task* t = CreateTaskWithWorks(works, 2, &EmptyFunction, name);
        t->display = display;
        return t;
    }
    uint32_t savedFrame_ = 0;
};

struct DockFixtureQuadNode {
    modeltest::ColourMeshQuad quad;
    lowtest::LowObject<VxObject> record;
    VxObject& node = *record;
    DockFixtureQuadNode(float x0, float x1, float y0, float y1, uint8_t r, uint8_t g, uint8_t b)
        : quad(x0, x1, y0, y1, r, g, b) {
        node.model = &quad.model;
        node.scl[0] = node.scl[1] = node.scl[2] = 1.0f;
    }
};

// The walkway is drawn before a launch and up to counter 44 of it, not from
// 45 on (with a rider or without), and again once the rider is released.
TEST_F(DockFixtureDrawTest, TheWalkwayIsNotDrawnFortyFiveFramesIntoALaunch) {
    DockFixtureQuadNode deck(-1.0f, 1.0f, -0.5f, 0.5f, 0, 0, 255);
    Task* t = Fixture(&MissileBridgeDisplay, "MSBRISHORT");
    t->userWork = reinterpret_cast<TaskUserWork*>(&deck.node);
    t->spare[0] = uintptr_t(MissileBridgeKind::Short);
    t->destructor = &MissileBridgeDestructor;
    Task* missile = Fixture(nullptr, "QDMISSILE");
    struct Case {
        int32_t state;  // -1: no missile
        uint16_t counter;
        bool drawn;
    };
    const Case cases[] = {{-1, 0, true},
                          {kMissileBoarding, 300, true},
                          {kMissileLaunchRider, 44, true},
                          {kMissileLaunchRider, 45, false},
                          {kMissileLaunchAlone, 44, true},
                          {kMissileLaunchAlone, 45, false},
                          {kMissileLaunchAlone, 900, false},
                          {kMissileReleased, 300, true}};
    for (const Case& c : cases) {
        DockMissile = c.state >= 0 ? missile : nullptr;
        missile->objectWork->action = uint8_t(c.state < 0 ? 0 : c.state);
        missile->objectWork->spare = c.counter;
        const auto frame = Draw(t);
        const uint32_t colour = At(frame, 0.0f, 0.0f);
        EXPECT_EQ(modeltest::Near(colour, 0x0000FFu, 8), c.drawn) << c.state << " " << c.counter << std::hex << colour;
        if (!c.drawn) {
            EXPECT_EQ(colour, 0u);
        }
    }
    // Without its model it draws its plain deck (from y 0 to 2, seen here
    // from in front of its end).
    t->userWork = nullptr;
    t->objectWork->pos = {0.0f, 0.0f, -60.0f};
    DockMissile = nullptr;
    const auto plain = Draw(t);
    EXPECT_TRUE(modeltest::Near(At(plain, 0.0f, 0.1f), 0x8C8C84u, 12)) << std::hex << At(plain, 0.0f, 0.1f);
}

// The crate is drawn while intact only.
TEST_F(DockFixtureDrawTest, TheCrateIsDrawnWhileIntactOnly) {
    DockFixtureQuadNode crate(-1.0f, 1.0f, -0.5f, 0.5f, 255, 128, 0);
    Stg10DataOverride[int(Stg10Data::Crate)] = &crate.node;
    Task* t = Fixture(&DockCrateDisplay, "BOAB");
    auto frame = Draw(t);
    EXPECT_TRUE(modeltest::Near(At(frame, 0.3f, 0.0f), 0xFF8000u, 8)) << std::hex << At(frame, 0.3f, 0.0f);
    t->objectWork->action = 1;
    frame = Draw(t);
    EXPECT_EQ(At(frame, 0.3f, 0.0f), 0u);
}

// The tank's lid stands the placement's scale Y above the tank's origin.
TEST_F(DockFixtureDrawTest, TheTanksLidIsRaisedByScaleY) {
    DockFixtureQuadNode body(-1.0f, 1.0f, -1.5f, -0.9f, 0, 0, 255);
    DockFixtureQuadNode lid(-1.0f, 1.0f, 0.0f, 0.3f, 255, 0, 0);
    Stg10DataOverride[int(Stg10Data::Tank)] = &body.node;
    Stg10DataOverride[int(Stg10Data::TankLid)] = &lid.node;
    Task* t = Fixture(&DockTankDisplay, "TANK");
    struct Case {
        float scaleY;
        float lidAt, emptyAt;
    };
    for (const Case& c : {Case{0.0f, 0.15f, 0.65f}, Case{0.5f, 0.65f, 0.15f}, Case{1.0f, 1.15f, 0.65f}}) {
        t->objectWork->scale.y = c.scaleY;
        const auto frame = Draw(t);
        EXPECT_TRUE(modeltest::Near(At(frame, 0.0f, -1.2f), 0x0000FFu, 8)) << c.scaleY;
        EXPECT_TRUE(modeltest::Near(At(frame, 0.0f, c.lidAt), 0xFF0000u, 8))
            << c.scaleY << " " << std::hex << At(frame, 0.0f, c.lidAt);
        EXPECT_EQ(At(frame, 0.0f, c.emptyAt), 0u) << c.scaleY;
    }
}

// The slider's lamp, one unit along x from the block, is dim (0x808080 over
// white) while the frame mod 48 is at most 20 and white otherwise.
TEST_F(DockFixtureDrawTest, TheSlidersLampTintFollowsTheFrame) {
    DockFixtureQuadNode block(-1.0f, 0.4f, -0.3f, 0.3f, 0, 255, 0);
    DockFixtureQuadNode lamp(-0.2f, 0.2f, -0.2f, 0.2f, 255, 255, 255);
    Stg10DataOverride[int(Stg10Data::Slider)] = &block.node;
    Stg10DataOverride[int(Stg10Data::SliderLamp)] = &lamp.node;
    Task* t = Fixture(&DockSliderDisplay, "QDSLIDER");
    struct Case {
        uint32_t frame;
        uint32_t lamp;
    };
    for (const Case& c : {Case{0, 0x808080u}, Case{20, 0x808080u}, Case{21, 0xFFFFFFu}, Case{47, 0xFFFFFFu},
                          Case{48, 0x808080u}, Case{48 * 7 + 20, 0x808080u}, Case{48 * 7 + 30, 0xFFFFFFu}}) {
        GlobalFrameCounter = c.frame;
        const auto frame = Draw(t);
        EXPECT_TRUE(modeltest::Near(At(frame, -0.5f, 0.0f), 0x00FF00u, 8)) << c.frame;
        EXPECT_TRUE(modeltest::Near(At(frame, 1.0f, 0.0f), c.lamp, 8))
            << c.frame << " " << std::hex << At(frame, 1.0f, 0.0f);
    }
}

// The board is drawn (its look's model, or the plain board without looks)
// only while its rider's ObjectWork exists; the rider is the placement's bit
// 0 of the x angle.
TEST_F(DockFixtureDrawTest, TheBoardIsDrawnOnlyWhileItsRiderExists) {
    DockFixtureQuadNode slab(-1.0f, 1.0f, -0.3f, 0.3f, 255, 0, 255);
    lowtest::LowObject<DockFixtureBoardLooks> looks;
    looks->count = 1;
    looks->looks[0].tree = &slab.node;
    Stg10DataOverride[int(Stg10Data::BoardLooks)] = looks.get();
    ObjectWork rider[2]{};
    struct Case {
        int32_t bit;
        bool player0, player1;
        bool drawn;
    };
    for (const Case& c : {Case{0, true, false, true}, Case{0, false, false, false}, Case{0, false, true, false},
                          Case{1, false, true, true}, Case{1, true, false, false}}) {
        Task* t = Fixture(nullptr, "BOARD", kTaskWorkObject | kTaskWorkVelocity);
        t->objectWork->ang.x = c.bit;
        ObjectDockBoard(t);
        PlayerObjectWorks[0] = c.player0 ? &rider[0] : nullptr;
        PlayerObjectWorks[1] = c.player1 ? &rider[1] : nullptr;
        const auto frame = Draw(t);
        const uint32_t colour = At(frame, 0.5f, 0.0f);
        EXPECT_EQ(modeltest::Near(colour, 0xFF00FFu, 8), c.drawn)
            << c.bit << c.player0 << c.player1 << " " << std::hex << colour;
        if (!c.drawn) {
            EXPECT_EQ(colour, 0u);
        }
        FreeTask(t);
    }
    // Ridden, it follows the rider and is drawn where he is.
    PlayerWork work{};
    work.motion.current = kBoardMotionFirst;
    PlayerWorks[0] = &work;
    PlayerObjectWorks[0] = &rider[0];
    rider[0].pos = {1.5f, 0.0f, 0.0f};
    rider[0].ang.y = 0x8000;  // the board then faces the camera
    Task* t = Fixture(nullptr, "BOARD", kTaskWorkObject | kTaskWorkVelocity);
    ObjectDockBoard(t);
    t->exec(t);
    EXPECT_EQ(t->objectWork->action, 1);
    const auto frame = Draw(t);
    EXPECT_TRUE(modeltest::Near(At(frame, 1.5f, 0.0f), 0xFF00FFu, 8)) << std::hex << At(frame, 1.5f, 0.0f);
    EXPECT_EQ(At(frame, -0.5f, 0.0f), 0u);
}

}  // namespace
