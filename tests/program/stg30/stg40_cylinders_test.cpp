// Stage 40's gravity cylinders, driven frame by frame (the level-0 managers,
// then the objects, then the collision pass) with stand-in players: of two
// overlapping zones only the one of the lower priority number steers; a
// player in the zone but off the collision gets the gravity and is not
// carried; a player touching it is carried by the turn of theta about the
// axis plus a tenth of the gravity; gravity stays one frame after the last
// claim, then goes back to (0, -1, 0) with the axis code kept; r = |a| - 5
// and r = |c| are off the wall; two players keep their own gravity sets and
// the shape keeps kind 17; the hum (stage effect 0, 80 frames) sounds once
// per cylinder at the axis point nearest the player; the spark makes its ten
// spheres within 150, frees them beyond, and crackles (stage effect 1, 30
// frames) every frame; FCG_CYL1's solid body stands 73 along the axis, and
// the sample data holds both designs and a sound body template. By pixels:
// the ring's texture runs from 7 (FCG_CYL0) or 8 (FCG_CYL1) through eight
// textures, two frames each; with theta 0 the body stands still while the
// rotor turns 512 a frame; theta 2560 turns the body by 256 a frame.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "port/vx_angle.h"
#include "port/vx_chunk.h"
#include "port/vx_object.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/task.h"
#include "src/kernel/vx_sortqueue.h"
#include "src/kernel/world_freeze.h"
#include "src/land/c_colli.h"
#include "src/land/land.h"
#include "src/object/comobj.h"
#include "src/player/player.h"
#include "src/sound/sound.h"
#include "src/stagecommon/gravity_cylinder.h"
#include "src/stg30/gravity_cylinders.h"
#include "src/stg30/space_data.h"
#include "tests/support/effect_scene.h"
#include "tests/support/fire_kinds_scene.h"
#include "tests/support/model_scene.h"
#include "port/vx_texlist.h"
#include "tools/fixture/sample_stage40_cylinders.h"
#include "tests/support/land_scene.h"

namespace {

void ClearCylinderOverrides() {
    for (auto& o : Stg40SpaceOverride) o = nullptr;
}

// The gravity a player at local (x, z) of an unturned cylinder gets: the unit
// vector toward the axis, and its angles worked out here.
struct CylinderGravity {
    VxVector g;
    int32_t ax, az;
};
CylinderGravity CylinderGravityAt(float x, float z) {
    const float len = std::sqrt(x * x + z * z);
    const VxVector g = {-x / len, 0.0f, -z / len};
    const int32_t ax = int32_t(std::trunc(std::asin(-g.z) * kRadiansToAngle2PlacesF));
    const int32_t az = int32_t(std::trunc(std::atan2(g.x, -g.y) * kRadiansToAngle2PlacesF));
    return {g, ax, az};
}

class Stg40CylindersTest : public firetest::FireScene {
protected:
    void SetUp() override {
        FireScene::SetUp();
        if (HasFatalFailure()) return;
        ClearCylinderOverrides();
        CurrentStage = 40;
        StageFrameCounter = 0;
        ResetGravity();
    }
    void TearDown() override {
        ClearCylinderOverrides();
        ResetGravity();
        FireScene::TearDown();
    }
    // A cylinder of the design loaded as the placement manager makes it:
    // priority, theta and the zone's radius in its placement words.
    Task* Cylinder(TaskCallback load, VxVector at, int32_t priority, int32_t theta, float radius, int32_t turn = 0) {
        return Load(load, at, {0.0f, 0.0f, radius}, {theta, (turn << 8) | priority, 0});
    }
    // One frame: the managers, the objects, the players' collision and the
    // pass. The players' carried move is cleared first, so that after the
    // frame it holds what the volumes added in it.
    // The players are put back where the test holds them (the pass may push
    // them out of the volumes' shapes).
    void Frame() {
        for (int p = 0; p < 2; ++p) {
            works_[p].collisionPush = {0.0f, 0.0f, 0.0f};
            if (players_[p] != nullptr && held_[p]) players_[p]->objectWork->pos = hold_[p];
        }
        ExecTaskLevel(0);
        ExecTaskLevel(2);
        carried_[0] = works_[0].collisionPush;
        carried_[1] = works_[1].collisionPush;
        for (Task* p : players_)
            if (p != nullptr) CollisionRegister(p);
        CollisionPass();
        SweepDeferredFree(0);
        ++StageFrameCounter;
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) Frame();
    }
    static void ExpectGravity(int player, const CylinderGravity& e) {
        const VxVector g = player == 0 ? Gravity.direction : Gravity.direction2;
        const int32_t ax = player == 0 ? Gravity.angleX : Gravity.extra[0];
        const int32_t az = player == 0 ? Gravity.angleZ : Gravity.extra[1];
        EXPECT_NEAR(g.x, e.g.x, 1e-5f);
        EXPECT_NEAR(g.y, e.g.y, 1e-5f);
        EXPECT_NEAR(g.z, e.g.z, 1e-5f);
        // Angles as 16-bit turns: atan2 of a zero over a zero gives either
        // half turn.
        EXPECT_EQ(uint16_t(ax), uint16_t(e.ax));
        EXPECT_EQ(uint16_t(az), uint16_t(e.az));
    }
    void Hold(VxVector at, int player = 0) {
        hold_[player] = at;
        held_[player] = true;
        PlayerAt(at, player);
    }
    void Reset() {
        ResetWorld();
        ResetGravity();
        held_[0] = held_[1] = false;
    }
    static void ExpectNormalGravity(int player) { ExpectGravity(player, {{0.0f, -1.0f, 0.0f}, 0, 0}); }
    // The volumes under a cylinder: player 0's (a child of the cylinder),
    // then player 1's (player 0's child).
    static std::vector<Task*> Volumes(Task* cylinder) {
        std::vector<Task*> out;
        Task* c = cylinder->child;
        for (int n = 0; c != nullptr && n < 8; ++n, c = c->next) {
            if (c->exec != &stg40::CylinderVolumeExec) continue;
            out.push_back(c);
            if (c->child != nullptr) out.push_back(c->child);
            break;
        }
        return out;
    }
    static int ChildCount(const Task* t) {
        int n = 0;
        if (t->child == nullptr) return 0;
        const Task* c = t->child;
        do {
            ++n;
            c = c->next;
        } while (c != nullptr && c != t->child && n < 64);
        return n;
    }
    static const SoundChannel* PlayingEffect(int32_t effect) {
        for (const SoundChannel& c : SoundChannels)
            if ((c.state & kChannelUsed) != 0 && c.effect == effect) return &c;
        return nullptr;
    }

    VxVector carried_[2] = {};
    VxVector hold_[2] = {};
    bool held_[2] = {};
};

// Two zones overlap; the player stands 40 from the first's axis, toward the
// second's (80 further along x). Whichever has priority 3 steers, frame after
// frame, the other (7) never; the priority-3 volume's gravity points to its
// own axis.
TEST_F(Stg40CylindersTest, OfTwoOverlappingZonesOnlyPriorityThreeSteers) {
    struct Case {
        int32_t priorityA, priorityB;
        float towardX;  // the steering axis's x, seen from the player
    } const cases[] = {{3, 7, -40.0f}, {7, 3, 40.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.priorityA);
        Reset();
        ASSERT_NE(Cylinder(&stg40::LoadGravityCylinder0, {0, 0, 0}, c.priorityA, 0, 100.0f), nullptr);
        ASSERT_NE(Cylinder(&stg40::LoadGravityCylinder0, {80, 0, 0}, c.priorityB, 0, 100.0f), nullptr);
        Hold({40.0f, 0.0f, 0.0f});
        Frames(2);
        ExpectNormalGravity(0);
        for (int f = 0; f < 5; ++f) {
            Frame();
            ExpectGravity(0, CylinderGravityAt(-c.towardX, 0.0f));
        }
    }
}

// In the zone but 50 from the axis (the collision reaches 30 and the player's
// sphere 4): the gravity, no carry. At 28 the player touches it and is
// carried by the turn of theta about the axis (p.x (cos - 1) - p.z sin, 0,
// p.x sin + p.z (cos - 1)) plus 0.1 x the gravity; theta 0 leaves only the
// tenth of the gravity.
TEST_F(Stg40CylindersTest, ATouchingPlayerIsCarriedAndAnUntouchingOneIsNot) {
    struct Case {
        float x;
        int32_t theta;
        VxVector carried;
    } const cases[] = {
        {50.0f, 0x4000, {0.0f, 0.0f, 0.0f}},
        {28.0f, 0x4000, {-28.0f - 0.1f, 0.0f, 28.0f}},
        {28.0f, 0x8000, {-56.0f - 0.1f, 0.0f, 0.0f}},
        {28.0f, 0, {-0.1f, 0.0f, 0.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << " theta " << c.theta);
        Reset();
        ASSERT_NE(Cylinder(&stg40::LoadGravityCylinder0, {0, 0, 0}, 0, c.theta, 100.0f), nullptr);
        Hold({c.x, 0.0f, 0.0f});
        for (int f = 0; f < 4; ++f) Frame();
        ExpectGravity(0, CylinderGravityAt(c.x, 0.0f));
        EXPECT_NEAR(carried_[0].x, c.carried.x, 1e-3f);
        EXPECT_NEAR(carried_[0].y, c.carried.y, 1e-3f);
        EXPECT_NEAR(carried_[0].z, c.carried.z, 1e-3f);
    }
}

// Out of every zone: the gravity stays for one frame, then (0, -1, 0) with
// angles 0; the axis code is left as it was.
TEST_F(Stg40CylindersTest, LeavingKeepsGravityOneFrameThenResetsKeepingTheAxisCode) {
    ASSERT_NE(Cylinder(&stg40::LoadGravityCylinder0, {0, 0, 0}, 5, 0, 100.0f), nullptr);
    Hold({0.0f, 0.0f, 60.0f});
    Frames(4);
    const CylinderGravity steered = CylinderGravityAt(0.0f, 60.0f);
    ExpectGravity(0, steered);
    Gravity.axisCode = 5;
    Hold({0.0f, 0.0f, 160.0f});
    Frame();
    ExpectGravity(0, steered);
    Frame();
    ExpectNormalGravity(0);
    EXPECT_EQ(Gravity.axisCode, 5);
}

// The wall is |a| - 5 < r < |c|, both strict: r = 25 and r = |c| are off it
// (normal gravity), 25.5 and |c| - 0.5 on it; a negative radius counts by its
// size. A player above the zone's top (78) is out of it.
TEST_F(Stg40CylindersTest, TheWallIsStrictlyBetweenTwentyFiveAndTheRadius) {
    struct Case {
        float radius, x, y;
        bool steered;
    } const cases[] = {
        {100.0f, 25.0f, 0.0f, false},  {100.0f, 25.5f, 0.0f, true},   {100.0f, 99.5f, 0.0f, true},
        {100.0f, 100.0f, 0.0f, false}, {-100.0f, 99.5f, 0.0f, true},  {-100.0f, 100.0f, 0.0f, false},
        {100.0f, 60.0f, 78.0f, true},  {100.0f, 60.0f, 78.5f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "radius " << c.radius << " at " << c.x << ", " << c.y);
        Reset();
        ASSERT_NE(Cylinder(&stg40::LoadGravityCylinder0, {0, 0, 0}, 5, 0, c.radius), nullptr);
        Hold({c.x, c.y, 0.0f});
        Frames(4);
        if (c.steered) ExpectGravity(0, CylinderGravityAt(c.x, 0.0f));
        else ExpectNormalGravity(0);
    }
}

// Two players, each in a cylinder of its own: player 0's gravity is the
// first set, player 1's the second; when player 0 leaves, only the first set
// goes back. Player 1's volume is the child of player 0's, which has no
// collision of its own; the shape keeps kind 17 throughout.
TEST_F(Stg40CylindersTest, TwoPlayersKeepTheirOwnGravity) {
    MakePlayer(1);
    Hold({40.0f, 0.0f, 0.0f}, 0);
    Hold({1000.0f, 0.0f, -40.0f}, 1);
    Task* a = Cylinder(&stg40::LoadGravityCylinder1, {0, 0, 0}, 2, 0, 100.0f);
    Task* b = Cylinder(&stg40::LoadGravityCylinder0, {1000, 0, 0}, 2, 0, 100.0f);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    for (int f = 0; f < 6; ++f) {
        Frame();
        for (Task* c : {a, b}) {
            const std::vector<Task*> v = Volumes(c);
            ASSERT_EQ(v.size(), 2u);
            EXPECT_EQ(v[0]->objectWork->collision, nullptr);
            ASSERT_NE(v[1]->objectWork->collision, nullptr);
            EXPECT_EQ(v[1]->objectWork->collision->shapes[0].kind, 17);
            EXPECT_EQ(v[1]->objectWork->action, 1);
        }
    }
    ExpectGravity(0, CylinderGravityAt(40.0f, 0.0f));
    ExpectGravity(1, CylinderGravityAt(0.0f, -40.0f));
    Hold({40.0f, 0.0f, 400.0f}, 0);
    Frames(2);
    ExpectNormalGravity(0);
    ExpectGravity(1, CylinderGravityAt(0.0f, -40.0f));
}

// FCG_CYL1's solid body: a land child of the body's template at the local
// point (0, 73, 0) of the cylinder's frame (a half turn about z puts it 73
// below), with the cylinder's scale, entered as dynamic land by its radius
// (57.96 + 15 above 30: 0x40000001). Without a template there is no body and
// the volume is made all the same.
TEST_F(Stg40CylindersTest, TheSolidBodyStandsSeventyThreeAlongTheCylindersAxis) {
    scenerytest::SolidSquare square{30.0f, 0.0f, 57.96f};
    lowtest::LowObject<LandTemplate> body;
    body->object = square.node;
    body->object.flags = 0x17;
    body->word = 0;
    struct Case {
        int32_t tilt;
        float dy;
    } const cases[] = {{0, 73.0f}, {0x8000, -73.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tilt);
        Reset();
        Stg40SpaceOverride[int(SpaceData::CylinderBodyLand)] = &*body;
        Task* t = Load(&stg40::LoadGravityCylinder1, {10, 20, 30}, {0, 0, 90}, {0, 0x4000 | 3, c.tilt});
        ASSERT_NE(t, nullptr);
        Task* land = nullptr;
        int volumes = 0;
        Task* k = t->child;
        for (int n = 0; k != nullptr && n < 8; ++n, k = k->next) {
            if (k->exec == &LandObjectExec) land = k;
            if (k->exec == &stg40::LoadCylinderVolume) ++volumes;
            if (k->next == t->child) break;
        }
        ASSERT_NE(land, nullptr);
        EXPECT_EQ(volumes, 1);
        EXPECT_NEAR(land->objectWork->pos.x, 10.0f, 1e-3f);
        EXPECT_NEAR(land->objectWork->pos.y, 20.0f + c.dy, 1e-3f);
        EXPECT_NEAR(land->objectWork->pos.z, 30.0f, 1e-3f);
        EXPECT_FLOAT_EQ(land->objectWork->scale.z, 90.0f);
        EXPECT_EQ(AttributeOf(land), 0x40000001u);
    }
    Reset();
    ClearCylinderOverrides();
    Task* bare = Load(&stg40::LoadGravityCylinder1, {0, 0, 0}, {0, 0, 90}, {0, 3, 0});
    ASSERT_NE(bare, nullptr);
    ASSERT_NE(bare->child, nullptr);
    EXPECT_EQ(bare->child->exec, &stg40::LoadCylinderVolume);
    EXPECT_EQ(ChildCount(bare), 1) << "the volume alone";
}

// The hum: stage effect 0 for 80 frames at the axis point nearest player 0
// (its height clamped to +-78), while a player is within 300 of the centre;
// one cylinder hums once a frame even with two players.
TEST_F(Stg40CylindersTest, TheHumSoundsAtTheNearestAxisPoint) {
    struct Case {
        VxVector player;
        bool hums;
        float y;
    } const cases[] = {
        {{50.0f, 30.0f, 0.0f}, true, 30.0f},
        {{0.0f, 200.0f, 60.0f}, true, 78.0f},
        {{0.0f, -250.0f, 0.0f}, true, -78.0f},
        {{0.0f, 0.0f, 301.0f}, false, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.player.x << ", " << c.player.y << ", " << c.player.z);
        ResetWorld();
        MakePlayer(1);
        StopAllSoundEffects();
        ASSERT_NE(Cylinder(&stg40::LoadGravityCylinder0, {10, 20, 30}, 0, 0, 100.0f), nullptr);
        Hold({10.0f + c.player.x, 20.0f + c.player.y, 30.0f + c.player.z});
        Frame();
        ResetSoundCallRecord();
        Frame();
        if (!c.hums) {
            EXPECT_EQ(Calls("PlaySoundEffectTimedAt"), 0);
            EXPECT_EQ(PlayingEffect(stg40::kCylinderHumEffect), nullptr);
            continue;
        }
        EXPECT_EQ(SoundCallSequence(), std::vector<std::string>{"PlaySoundEffectTimedAt"});
        const SoundChannel* ch = PlayingEffect(stg40::kCylinderHumEffect);
        ASSERT_NE(ch, nullptr);
        EXPECT_EQ(ch->life, 80);
        EXPECT_NEAR(ch->position.x, 10.0f, 1e-4f);
        EXPECT_NEAR(ch->position.y, 20.0f + c.y, 1e-4f);
        EXPECT_NEAR(ch->position.z, 30.0f, 1e-4f);
    }
}

// The spark: no spheres while nobody is within 150; a player at 149 makes
// all ten at once at the points taken through the spark's turn (a half turn
// about y: (-x, 0, -z)); at 151 they go. Every frame it crackles: stage
// effect 1 for 30 frames under the spark's own key.
TEST_F(Stg40CylindersTest, TheSparkMakesTenSpheresWithinOneFiftyAndFreesThemBeyond) {
    const VxVector at = {100.0f, 50.0f, -20.0f};
    Hold({at.x, at.y + 151.0f, at.z});
    Task* s = Load(&stg40::LoadCylinderSpark, at, {0, 0, 0}, {0, 0x8000, 0});
    ASSERT_NE(s, nullptr);
    ResetSoundCallRecord();
    Frame();
    EXPECT_EQ(ChildCount(s), 0);
    EXPECT_EQ(SoundCallSequence(), std::vector<std::string>{"PlaySoundEffectTimedAt"});
    const SoundChannel* ch = Playing(SoundOwnerKey(s), stg40::kSparkEffect);
    ASSERT_NE(ch, nullptr);
    EXPECT_EQ(ch->life, 30);
    EXPECT_FLOAT_EQ(ch->position.x, at.x);

    Hold({at.x, at.y + 149.0f, at.z});
    Frame();
    ASSERT_EQ(ChildCount(s), 10);
    const VxVector points[10] = {{-38.7f, 0, -37.9f}, {-48.3f, 0, -24.2f}, {-28.3f, 0, -24.0f}, {10.5f, 0, -53.6f},
                                 {-13.8f, 0, -34.5f}, {-8.5f, 0, -53.4f},  {-54.2f, 0, -6.7f},  {4.4f, 0, -37.1f},
                                 {-24.2f, 0, -48.6f}, {-36.7f, 0, -7.3f}};
    std::vector<const ObjectWork*> spheres;
    Task* child = s->child;
    for (int n = 0; n < 10; ++n, child = child->next) spheres.push_back(child->objectWork);
    for (const VxVector& p : points) {
        SCOPED_TRACE(testing::Message() << p.x << ", " << p.z);
        int found = 0;
        for (const ObjectWork* o : spheres) {
            if (std::fabs(o->pos.x - (at.x - p.x)) > 1e-3f || std::fabs(o->pos.z - (at.z - p.z)) > 1e-3f) continue;
            ++found;
            EXPECT_NEAR(o->pos.y, at.y, 1e-3f);
            ASSERT_NE(o->collision, nullptr);
            EXPECT_EQ(o->collision->collisionClass, 4);
            EXPECT_EQ(o->collision->shapes[0].form, kShapeSphere);
            EXPECT_EQ(o->collision->shapes[0].strength, 0xE2);
            EXPECT_FLOAT_EQ(o->collision->shapes[0].a, 12.0f);
        }
        EXPECT_EQ(found, 1);
    }
    Frames(3);
    EXPECT_EQ(ChildCount(s), 10) << "made once";
    Hold({at.x, at.y + 151.0f, at.z});
    ResetSoundCallRecord();
    Frames(2);
    EXPECT_EQ(ChildCount(s), 0);
    EXPECT_EQ(Calls("PlaySoundEffectTimedAt"), 2);
    // The spark itself stays, far from every player.
    Hold({at.x, at.y + 5000.0f, at.z});
    Frames(2);
    EXPECT_TRUE(TaskAlive(s));
}

// The sample tree's cylinder data, as the fixture builder writes it, found
// under stage 40's names: both designs' models and their 16-name lists, and
// a body template sound enough to stand on (FCG_CYL1 gets its solid body of
// bounding radius 57.96, its node's flags 0x17 less the two low bits, plus
// 0x10).
class Stg40CylinderDataTest : public landtest::LandTestBase {
protected:
    void SetUp() override {
        LandTestBase::SetUp();
        ClearCylinderOverrides();
        CurrentStage = 40;
        fixture::PeDataModuleBuilder b;
        fixture::AddStage40CylindersData(b, {"cyl_a", "cyl_b", "cyl_c"});
        tree_.Write("resource/gd_PC/DLL/Win32/Data_DLL.dll", b.Build());
        ASSERT_EQ(LoadDataModule(), 1);
        player_ = CreateTaskWithWorks(kTaskWorkObject, 1, EmptyFunction, "StandInPlayer");
        ASSERT_NE(player_, nullptr);
        PlayerTasks[0] = player_;
        PlayerObjectWorks[0] = player_->objectWork;
    }
    void TearDown() override {
        PlayerTasks[0] = nullptr;
        PlayerObjectWorks[0] = nullptr;
        LandTestBase::TearDown();
    }
    Task* player_ = nullptr;
};

TEST_F(Stg40CylinderDataTest, TheSampleDataHoldsBothDesignsAndASolidBody) {
    StageItemFinds<SpaceData>& finds = Stg40Finds();
    for (SpaceData item : {SpaceData::CylinderBody0, SpaceData::CylinderRing0, SpaceData::CylinderRotor0,
                           SpaceData::CylinderBody1, SpaceData::CylinderRing1, SpaceData::CylinderRotor1})
        EXPECT_NE(finds.ChunkNode(item), nullptr) << finds.Name(item);
    for (SpaceData item : {SpaceData::CylinderParts, SpaceData::SparkSource, SpaceData::SparkBeam, SpaceData::SparkArc1,
                           SpaceData::SparkArc2, SpaceData::SparkArc3})
        EXPECT_NE(finds.MeshNode(item), nullptr) << finds.Name(item);
    for (SpaceData item : {SpaceData::CylinderTexlist0, SpaceData::CylinderTexlist1}) {
        const VxTexlist* list = finds.Texlist(item, 16);
        ASSERT_NE(list, nullptr) << finds.Name(item);
        EXPECT_EQ(list->count, 16u);
    }
    Task* t = CreateTaskWithWorks(kTaskWorkObject, 2, &stg40::LoadGravityCylinder1, "FCG_CYL1");
    ASSERT_NE(t, nullptr);
    t->objectWork->scale = {0.0f, 0.0f, 90.0f};
    t->exec(t);
    Task* land = nullptr;
    Task* k = t->child;
    for (int n = 0; k != nullptr && n < 8; ++n, k = k->next) {
        if (k->exec == &LandObjectExec) land = k;
        if (k->next == t->child) break;
    }
    ASSERT_NE(land, nullptr);
    const auto* record = reinterpret_cast<const LandObjectRecord*>(land->userWork);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->object.flags, (0x17u & ~3u) | 0x10u);
    EXPECT_FLOAT_EQ(LandModelRadius(&record->object), 57.96f);
    EXPECT_FLOAT_EQ(record->object.pos[1], 73.0f);
}

// ---- Pictures ----

// A chunk quad x0..x1 by y0..y1 at z 0, white vertices times texture
// `number` of the current list, on a node of unit scale.
struct CylinderQuad {
    lowtest::LowVector<uint32_t> vwords;
    lowtest::LowVector<uint16_t> pwords;
    lowtest::LowObject<VxChunkModel> modelRecord;
    lowtest::LowObject<VxObject> nodeRecord;
    VxChunkModel& model = *modelRecord;
    VxObject& node = *nodeRecord;
    CylinderQuad(float x0, float x1, float y0, float y1, uint16_t number) {
        const std::vector<fixture::ChunkVertex> v = {
            {{x0, y1, 0}, {0, 0, 1}}, {{x0, y0, 0}, {0, 0, 1}}, {{x1, y1, 0}, {0, 0, 1}}, {{x1, y0, 0}, {0, 0, 1}}};
        vwords =
            lowtest::ToLow(fixture::VertexChunkList().Colors(0, v, std::vector<uint32_t>(4, 0xFFFFFFFFu)).Finish());
        pwords =
            lowtest::ToLow(fixture::PolygonChunkList()
                               .Texture(number)
                               .Strips(65, kVxStripNoLight, {4}, {{0, 0, 0}, {1, 0, 255}, {2, 255, 0}, {3, 255, 255}})
                               .Finish());
        model.vlist = reinterpret_cast<int32_t*>(vwords.data());
        model.plist = reinterpret_cast<int16_t*>(pwords.data());
        model.r = 3.0f;
        node.model = &model;
        node.scl[0] = node.scl[1] = node.scl[2] = 1.0f;
    }
    CylinderQuad(const CylinderQuad&) = delete;
    CylinderQuad& operator=(const CylinderQuad&) = delete;
};

// The colour of texture i of the cylinders' list (0xRRGGBB): red and green
// 16 apart per texture.
uint32_t CylinderTextureColour(int i) { return uint32_t(16 + 14 * i) << 16 | uint32_t(240 - 14 * i) << 8 | 0x40u; }

class Stg40CylinderDrawTest : public effecttest::EffectDrawScene {
protected:
    void SetUp() override {
        EffectDrawScene::SetUp();
        if (HasFatalFailure()) return;
        vxClearDisplayListCache();
        ASSERT_NE(CreateEpTask(16, nullptr), nullptr);
        ClearCylinderOverrides();
        std::vector<effecttest::SolidTexture> textures;
        for (int i = 0; i < 16; ++i)
            textures.push_back({"cyl40_" + std::to_string(i), 0xFF000000u | CylinderTextureColour(i)});
        LoadEffectPack("cyl40test", textures, 1800);
        if (HasFatalFailure()) return;
        Stg40SpaceOverride[int(SpaceData::CylinderTexlist0)] = &list_;
        Stg40SpaceOverride[int(SpaceData::CylinderTexlist1)] = &list_;
        for (SpaceData ring : {SpaceData::CylinderRing0, SpaceData::CylinderRing1})
            Stg40SpaceOverride[int(ring)] = &ring_.node;
        for (SpaceData body : {SpaceData::CylinderBody0, SpaceData::CylinderBody1})
            Stg40SpaceOverride[int(body)] = &body_.node;
        for (SpaceData rotor : {SpaceData::CylinderRotor0, SpaceData::CylinderRotor1})
            Stg40SpaceOverride[int(rotor)] = &rotor_.node;
        savedFrame_ = StageFrameCounter;
        savedPass_ = DisplayPassCode;
        task_ = CreateTaskWithWorks(kTaskWorkObject, 2, EmptyFunction, "cylinder");
        ASSERT_NE(task_, nullptr);
    }
    void TearDown() override {
        StageFrameCounter = savedFrame_;
        DisplayPassCode = savedPass_;
        ClearCylinderOverrides();
        EffectDrawScene::TearDown();
    }
    std::vector<uint8_t> Draw(TaskCallback display, uint32_t frame, int32_t theta) {
        StageFrameCounter = frame;
        task_->objectWork->ang = {theta, 0, 0};
        vxClearDisplayListCache();
        ClearFrame();
        display(task_);
        DrawSortQueue();
        return Frame();
    }
    uint32_t At(const std::vector<uint8_t>& frame, float x, float y) const {
        int px = 0, py = 0;
        Project(x, y, &px, &py);
        return Pixel(frame, px, py) & 0x00FFFFFFu;
    }

    // The ring: a square at the centre (its texture the cylinder's to set);
    // the body a quad of texture 0 low on the left, the rotor one of texture
    // 1 high on the right.
    firetest::FlameSquare ring_{0.4f};
    CylinderQuad body_{-1.6f, -0.8f, -1.6f, -0.8f, 0};
    CylinderQuad rotor_{0.8f, 1.6f, 0.8f, 1.6f, 1};
    Task* task_ = nullptr;
    uint32_t savedFrame_ = 0;
    int32_t savedPass_ = 0;
};

// The ring shows texture first + (f / 2) mod 8: FCG_CYL0 from 7, FCG_CYL1
// from 8.
TEST_F(Stg40CylinderDrawTest, TheRingRunsThroughEightTexturesFromItsFirst) {
    struct Case {
        TaskCallback display;
        int first;
        uint32_t frame;
        int texture;
    } const cases[] = {
        {&stg40::GravityCylinder0Display, 7, 0, 7},   {&stg40::GravityCylinder0Display, 7, 1, 7},
        {&stg40::GravityCylinder0Display, 7, 5, 9},   {&stg40::GravityCylinder0Display, 7, 15, 14},
        {&stg40::GravityCylinder0Display, 7, 16, 7},  {&stg40::GravityCylinder1Display, 8, 0, 8},
        {&stg40::GravityCylinder1Display, 8, 14, 15}, {&stg40::GravityCylinder1Display, 8, 17, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "first " << c.first << " frame " << c.frame);
        const std::vector<uint8_t> picture = Draw(c.display, c.frame, 0);
        EXPECT_TRUE(modeltest::Near(At(picture, 0.0f, 0.4f), CylinderTextureColour(c.texture), 6))
            << std::hex << At(picture, 0.0f, 0.4f);
    }
}

// Theta 0: the body stands still (low left at every frame) while the rotor
// turns 512 a frame (a half turn at frame 64 puts it high on the left).
// Theta 2560 turns the body by -(f x 256): a half turn at frame 128.
TEST_F(Stg40CylinderDrawTest, TheBodyTurnsByATenthOfThetaAndTheRotorBy512) {
    struct Case {
        int32_t theta;
        uint32_t frame;
        bool bodyLeft, rotorRight;
    } const cases[] = {
        {0, 0, true, true},        {0, 64, true, false},    {0, 128, true, true},
        {2560, 128, false, false}, {2560, 256, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "theta " << c.theta << " frame " << c.frame);
        const std::vector<uint8_t> picture = Draw(&stg40::GravityCylinder0Display, c.frame, c.theta);
        const uint32_t bodyLeft = At(picture, -1.2f, -1.2f), bodyRight = At(picture, 1.2f, -1.2f);
        const uint32_t rotorLeft = At(picture, -1.2f, 1.2f), rotorRight = At(picture, 1.2f, 1.2f);
        const uint32_t body = CylinderTextureColour(0), rotor = CylinderTextureColour(1), black = 0x000000u;
        EXPECT_TRUE(modeltest::Near(bodyLeft, c.bodyLeft ? body : black, 6)) << std::hex << bodyLeft;
        EXPECT_TRUE(modeltest::Near(bodyRight, c.bodyLeft ? black : body, 6)) << std::hex << bodyRight;
        EXPECT_TRUE(modeltest::Near(rotorRight, c.rotorRight ? rotor : black, 6)) << std::hex << rotorRight;
        EXPECT_TRUE(modeltest::Near(rotorLeft, c.rotorRight ? black : rotor, 6)) << std::hex << rotorLeft;
    }
}

}  // namespace
