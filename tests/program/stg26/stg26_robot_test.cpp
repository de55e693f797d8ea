// Stage 26's patrol robots and their eyes, frame by frame with a stand-in
// first player on a loop of the test's own (a circle of radius 200 at height
// 20 about the origin, in the zone the first screen sees): a searchlight
// touch starts the pursuit with the searchlight's sizes seven times larger;
// kept in sight for 150 frames the robot raises the alarm, up to four eyes
// appear at usable places 25 round the player and 20 above, each firing its
// beam for 30 frames, and the robot patrols again with 600 frames of
// cool-down in which touches do nothing; a touch of the body raises the
// alarm at once; a hidden player is never noticed; a pursuer within 35 of
// the player only turns; the rear robot halts 148 points behind the other;
// three alarms in a row each take four of twelve places; the lamp's chunk is
// posed only when it fits; and a robot gives back everything it took.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <set>
#include <vector>

#include "port/vx_chunk.h"
#include "src/camera/camera.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/memory.h"
#include "src/kernel/sequence.h"
#include "src/kernel/stage_session.h"
#include "src/kernel/task.h"
#include "src/kernel/world_freeze.h"
#include "src/land/c_colli.h"
#include "src/land/land.h"
#include "src/land/pathctrl.h"
#include "src/player/player.h"
#include "src/sound/sound.h"
#include "src/stg26/hiding.h"
#include "src/stg26/robot.h"
#include "src/stg26/stg26_data.h"
#include "tests/support/colour_chunk_square.h"
#include "tests/support/low_object.h"
#include "tests/support/plain_sound_table.h"
#include "tests/support/scenery_scene.h"
#include "tests/support/stage_draw_scene.h"

namespace {

using namespace stg26;

constexpr double kTwoPi = 6.283185307179586;
constexpr float kLoopRadius = 200.0f;
constexpr float kLoopHeight = 20.0f;

// The test loop's point k.
VxVector LoopPoint(int k) {
    const double a = kTwoPi * double(k % 300) / 300.0;
    return {float(kLoopRadius * std::sin(a)), kLoopHeight, float(kLoopRadius * std::cos(a))};
}

struct TestLoop {
    lowtest::LowVector<VxVector> points;
    lowtest::LowObject<PathRecord> record;
    TestLoop() : points(kRobotPathPoints) {
        for (int k = 0; k < kRobotPathPoints; ++k) points[size_t(k)] = LoopPoint(k);
        record->kind = 0;
        record->count = kRobotPathPoints;
        record->totalLength = float(kTwoPi * kLoopRadius);
        record->points = points.data();
    }
};

float Distance(const VxVector& a, const VxVector& b) {
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

class Stg26RobotScene : public scenerytest::SceneryScene {
protected:
    void SetUp() override {
        SceneryScene::SetUp();
        if (HasFatalFailure()) return;
        CurrentStage = 26;
        for (auto& o : Stg26DataOverride) o = nullptr;
        Stg26DataOverride[int(Stg26Data::RobotLoop)] = loop_.record.get();
        savedMask_ = LandVisibilityMask[0];
        LandVisibilityMask[0] = 1u << 3;  // the middle room: it sees itself
        savedFrame_ = StageFrameCounter;
        StageFrameCounter = 0;
        saved_ = {PortInPlayFlag, StageEnded, TimeStopOwner, PauseLocked, EventInputByte};
        PortInPlayFlag = 1;
        StageEnded = 0;
        TimeStopOwner = 0;
        PauseLocked = 0;
        EventInputByte = 0;
        ClearPatrolRobots();
        ClearHideStates();
        sound_.Start({0});
    }
    void TearDown() override {
        sound_.Stop();
        FreeEverything();
        ClearPatrolRobots();
        ClearHideStates();
        for (auto& o : Stg26DataOverride) o = nullptr;
        LandVisibilityMask[0] = savedMask_;
        StageFrameCounter = savedFrame_;
        PortInPlayFlag = saved_[0];
        StageEnded = saved_[1];
        TimeStopOwner = saved_[2];
        PauseLocked = saved_[3];
        EventInputByte = saved_[4];
        SceneryScene::TearDown();
    }
    // One frame: the objects, then `place` (the test puts the player where it
    // wants him for this frame's pass), then the pass.
    void Frame(const std::function<void()>& place = nullptr) {
        ++StageFrameCounter;
        ExecTaskLevel(1);
        ExecTaskLevel(2);
        if (place) place();
        for (Task* p : players_)
            if (p != nullptr) CollisionRegister(p);
        CollisionPass();
        SweepDeferredFree(0);
    }
    // Where shape i of the task's collision lies in the world.
    static VxVector ShapeCentre(Task* t, int i) {
        VxVector out{};
        CollisionShapeCenter(t->objectWork, &t->objectWork->collision->shapes[i], &out);
        return out;
    }
    void PlayerAt(VxVector at) { players_[0]->objectWork->pos = at; }
    // The player in the robot's searchlight (its near part) this frame.
    std::function<void()> InSearchlight(Task* robot) {
        return [this, robot]() { PlayerAt(ShapeCentre(robot, 0)); };
    }
    static std::vector<Task*> Eyes() {
        std::vector<Task*> out;
        for (Task* t = TaskLevelHeads[2]; t != nullptr;) {
            if (t->exec == &ObjectEyeExec) out.push_back(t);
            t = t->next;
            if (t == TaskLevelHeads[2]) break;
        }
        return out;
    }
    static const SoundChannel* Channel(uint32_t owner, int32_t effect) {
        for (const SoundChannel& c : SoundChannels)
            if ((c.state & kChannelUsed) != 0 && c.owner == owner && c.effect == effect) return &c;
        return nullptr;
    }
    // Runs frames until the robot is in `state` (at most `limit`); the frames run.
    int RunUntil(Task* robot, int32_t state, int limit, const std::function<void()>& place = nullptr) {
        for (int f = 1; f <= limit; ++f) {
            Frame(place);
            if (RobotWorkOf(robot)->state == state) return f;
        }
        return -1;
    }
    // The place k round the player: (25 sin a, 20, 25 cos a) at a = 5461 k.
    static VxVector PlaceOffset(int k) {
        const double a = double(5461 * k) * kTwoPi / 65536.0;
        return {float(25.0 * std::sin(a)), 20.0f, float(25.0 * std::cos(a))};
    }
    // The place number an eye stands at round `player`, or -1.
    static int PlaceOf(const VxVector& eye, const VxVector& player) {
        for (int k = 0; k < kEyePlaces; ++k) {
            const VxVector o = PlaceOffset(k);
            if (Distance(eye, {player.x + o.x, player.y + o.y, player.z + o.z}) < 0.05f) return k;
        }
        return -1;
    }

    TestLoop loop_;
    soundtest::PlainSoundTables sound_;
    uint32_t savedMask_ = 0;
    uint32_t savedFrame_ = 0;
    std::array<uint8_t, 5> saved_{};
};

TEST_F(Stg26RobotScene, RobotsStartAtPoints120And270OfTheLoop) {
    Task* r0 = CreatePatrolRobot(0);
    Task* r1 = CreatePatrolRobot(1);
    ASSERT_NE(r0, nullptr);
    ASSERT_NE(r1, nullptr);
    EXPECT_EQ(RobotWorkOf(r0)->pointIndex, 120);
    EXPECT_EQ(RobotWorkOf(r1)->pointIndex, 270);
    EXPECT_EQ(RobotWorkOf(r0)->state, kRobotPatrol);
    EXPECT_EQ(PatrolRobots.robots[0], RobotWorkOf(r0));
    EXPECT_EQ(PatrolRobots.robots[1], RobotWorkOf(r1));
    // Patrolling, each moves 0.7 a frame towards lower points.
    const VxVector before = r0->objectWork->pos;
    Frame();
    Frame();
    EXPECT_NEAR(Distance(r0->objectWork->pos, LoopPoint(120)), 1.4f, 0.01f);
    EXPECT_LT(Distance(r0->objectWork->pos, LoopPoint(119)), Distance(before, LoopPoint(119)));
    EXPECT_EQ(RobotWorkOf(r0)->pointIndex, 119);
}

// A searchlight touch: pursuit, the two searchlight parts' sizes seven times
// theirs (30, 25 and 50, 25), the siren on the robot's task; losing the
// player gives the sizes back.
TEST_F(Stg26RobotScene, ASearchlightTouchStartsThePursuitWithSevenfoldShapes) {
    Task* r = CreatePatrolRobot(0);
    ASSERT_NE(r, nullptr);
    ASSERT_GT(RunUntil(r, kRobotPursue, 6, InSearchlight(r)), 0);
    const CollisionShape* s = r->objectWork->collision->shapes;
    EXPECT_FLOAT_EQ(s[0].a, 210.0f);
    EXPECT_FLOAT_EQ(s[0].b, 175.0f);
    EXPECT_FLOAT_EQ(s[1].a, 350.0f);
    EXPECT_FLOAT_EQ(s[1].b, 175.0f);
    Frame(InSearchlight(r));
    const SoundChannel* siren = Channel(SoundOwnerKey(r), kRobotSirenEffect);
    ASSERT_NE(siren, nullptr);
    EXPECT_EQ(siren->volumeOffset, 22);
    // Far out of every searchlight: lost, patrol again at the plain sizes.
    // Well above it (still seen, so registered): lost, patrol again at the
    // plain sizes.
    const auto above = [this, r]() {
        const VxVector p = r->objectWork->pos;
        PlayerAt({p.x, p.y + 300.0f, p.z});
    };
    EXPECT_GT(RunUntil(r, kRobotPatrol, 4, above), 0);
    EXPECT_FLOAT_EQ(s[0].a, 30.0f);
    EXPECT_FLOAT_EQ(s[0].b, 25.0f);
    EXPECT_FLOAT_EQ(s[1].a, 50.0f);
    EXPECT_FLOAT_EQ(s[1].b, 25.0f);
}

// Kept in sight: 151 frames in pursuit (its frame count reaches 150 on the
// last), then the alarm: the alarm effect keyed to the robot at volume
// offset 25, four eyes at distinct places round the player, eight places
// left, each eye's beam out for 30 frames reaching the player (32.0156
// away) on its fourth and growing to 20 times a quarter of that; once the
// eyes are gone, patrol with 600 frames of cool-down in which a searchlight
// touch does nothing; after it a touch is noticed again.
TEST_F(Stg26RobotScene, KeptInSightTheRobotRaisesTheAlarmAndCoolsDownAfterIt) {
    Task* r = CreatePatrolRobot(0);
    ASSERT_NE(r, nullptr);
    ASSERT_GT(RunUntil(r, kRobotPursue, 6, InSearchlight(r)), 0);
    int pursuing = 1;
    VxVector player{};
    while (RobotWorkOf(r)->state == kRobotPursue && pursuing < 400) {
        player = players_[0]->objectWork->pos;
        Frame(InSearchlight(r));
        if (RobotWorkOf(r)->state == kRobotPursue) ++pursuing;
    }
    EXPECT_EQ(pursuing, 151);
    ASSERT_EQ(RobotWorkOf(r)->state, kRobotAlarm);
    EXPECT_EQ(PatrolRobots.alarm, 1);
    const SoundChannel* alarm = Channel(SoundOwnerKey(r) + 1u, kRobotAlarmEffect);
    ASSERT_NE(alarm, nullptr);
    EXPECT_EQ(alarm->volumeOffset, 25);
    const std::vector<Task*> eyes = Eyes();
    ASSERT_EQ(eyes.size(), 4u);
    EXPECT_EQ(PatrolRobots.liveEyes, 4);
    EXPECT_EQ(PatrolRobots.freePlaceCount, 8);
    std::set<int> places;
    for (Task* e : eyes) {
        const int k = PlaceOf(e->objectWork->pos, player);
        EXPECT_GE(k, 0);
        places.insert(k);
    }
    EXPECT_EQ(places.size(), 4u);

    // The player stands still now; the beams.
    PlayerAt(player);
    const double reach = std::sqrt(25.0 * 25.0 + 20.0 * 20.0);
    std::vector<int> beamFrames(eyes.size(), 0);
    std::vector<std::vector<float>> lengths(eyes.size());
    for (int f = 0; f < 40; ++f) {
        Frame();
        for (size_t i = 0; i < eyes.size(); ++i) {
            const float b = eyes[i]->objectWork->collision->shapes[1].b;
            lengths[i].push_back(b);
            if (b > 0.0f) ++beamFrames[i];
        }
    }
    for (size_t i = 0; i < eyes.size(); ++i) {
        EXPECT_EQ(beamFrames[i], 30) << i;
        // The eye appears on frame 0 and fires from frame 1 on: its beam
        // grows by a quarter of the distance a frame from frame 2.
        EXPECT_EQ(lengths[i][1], 0.0f) << i;
        EXPECT_NEAR(lengths[i][2], reach * 0.25, 1e-3) << i;
        EXPECT_NEAR(lengths[i][5], reach, 1e-3) << i;
        EXPECT_NEAR(lengths[i][21], reach * 5.0, 1e-2) << i;
        EXPECT_NEAR(lengths[i][31], reach * 5.0, 1e-2) << i;
        EXPECT_EQ(lengths[i][32], 0.0f) << i;
    }
    // The eyes vanish and free themselves; the alarm ends.
    ASSERT_GT(RunUntil(r, kRobotPatrol, 200), 0);
    EXPECT_TRUE(Eyes().empty());
    EXPECT_EQ(PatrolRobots.liveEyes, 0);
    EXPECT_EQ(PatrolRobots.alarm, 0);
    // 600 set as the alarm ended, one counted off by the first patrol frame.
    EXPECT_EQ(RobotWorkOf(r)->cooldown, kRobotCooldownFrames - 1);
    // The cool-down: touches do nothing.
    for (int f = 0; f < 120; ++f) {
        Frame(InSearchlight(r));
        ASSERT_NE(RobotWorkOf(r)->state, kRobotPursue) << f;
        ASSERT_NE(RobotWorkOf(r)->state, kRobotAlarm) << f;
    }
    EXPECT_EQ(RobotWorkOf(r)->cooldown, kRobotCooldownFrames - 121);
    RobotWorkOf(r)->cooldown = 2;
    EXPECT_GT(RunUntil(r, kRobotPursue, 8, InSearchlight(r)), 0);
}

// A touch of the body (its sphere 10 below the robot) raises the alarm at
// once, without a pursuit.
TEST_F(Stg26RobotScene, ABodyTouchRaisesTheAlarm) {
    Task* r = CreatePatrolRobot(0);
    ASSERT_NE(r, nullptr);
    std::vector<int32_t> states;
    const auto atBody = [this, r]() { PlayerAt(ShapeCentre(r->child, 0)); };
    for (int f = 0; f < 6 && RobotWorkOf(r)->state != kRobotAlarm; ++f) {
        Frame(atBody);
        states.push_back(RobotWorkOf(r)->state);
    }
    EXPECT_EQ(RobotWorkOf(r)->state, kRobotAlarm);
    for (int32_t s : states) EXPECT_NE(s, kRobotPursue);
}

// A player counted as hidden (in either kind of volume) walks through the
// searchlight and the body unnoticed; hiding during a pursuit loses him.
TEST_F(Stg26RobotScene, AHiddenPlayerIsNeverNoticed) {
    for (int kind = 0; kind < 2; ++kind) {
        ResetWorld();
        ClearPatrolRobots();
        ClearHideStates();
        (kind == 0 ? HideLightStates : HideColiStates).state[0] = 1;
        Task* r = CreatePatrolRobot(0);
        ASSERT_NE(r, nullptr);
        for (int f = 0; f < 61; ++f) {
            Frame(f % 2 == 0 ? InSearchlight(r) : [this, r]() { PlayerAt(ShapeCentre(r->child, 0)); });
            ASSERT_EQ(RobotWorkOf(r)->state, kRobotPatrol) << kind << " " << f;
        }
        ClearHideStates();
        ASSERT_GT(RunUntil(r, kRobotPursue, 6, InSearchlight(r)), 0) << kind;
        (kind == 0 ? HideLightStates : HideColiStates).state[0] = 1;
        EXPECT_GT(RunUntil(r, kRobotPatrol, 3, InSearchlight(r)), 0) << kind;
        EXPECT_FLOAT_EQ(r->objectWork->collision->shapes[0].a, 30.0f);
    }
}

// Pursuing with the player 30 away: the robot stays where it is and turns
// towards him; 60 away it moves along the loop.
TEST_F(Stg26RobotScene, APursuerWithin35OnlyTurns) {
    Task* r = CreatePatrolRobot(0);
    ASSERT_NE(r, nullptr);
    ASSERT_GT(RunUntil(r, kRobotPursue, 6, InSearchlight(r)), 0);
    const auto near = [this, r]() {
        const VxVector p = r->objectWork->pos;
        PlayerAt({p.x + 18.0f, p.y - 15.0f, p.z + 18.0f});  // 29.6 away
    };
    Frame(near);  // the robot still saw him in the searchlight this frame
    const VxVector at = r->objectWork->pos;
    const VxAngle3 facing = r->objectWork->ang;
    for (int f = 0; f < 30; ++f) {
        Frame(near);
        ASSERT_EQ(RobotWorkOf(r)->state, kRobotPursue) << f;
        ASSERT_EQ(r->objectWork->pos.x, at.x) << f;
        ASSERT_EQ(r->objectWork->pos.z, at.z) << f;
    }
    EXPECT_TRUE(r->objectWork->ang.x != facing.x || r->objectWork->ang.y != facing.y);
    const auto far = [this, r]() {
        const VxVector p = r->objectWork->pos;
        PlayerAt({p.x + 40.0f, p.y - 15.0f, p.z + 40.0f});  // 58.5 away
    };
    Frame(far);  // the robot still finds him near this frame
    Frame(far);
    ASSERT_EQ(RobotWorkOf(r)->state, kRobotPursue);
    EXPECT_NEAR(Distance(r->objectWork->pos, at), 0.7f, 0.01f);
}

// Robot 0 hovers in a pursuit while robot 1 patrols up to it: robot 1 halts
// once fewer than 149 points lie between them (at 148) and stays put while
// halted.
TEST_F(Stg26RobotScene, TheRearRobotHaltsBehindTheOther) {
    Task* r0 = CreatePatrolRobot(0);
    Task* r1 = CreatePatrolRobot(1);
    ASSERT_NE(r0, nullptr);
    ASSERT_NE(r1, nullptr);
    RobotWork* w0 = RobotWorkOf(r0);
    RobotWork* w1 = RobotWorkOf(r1);
    ASSERT_GT(RunUntil(r0, kRobotPursue, 6, InSearchlight(r0)), 0);
    // Robot 1 155 points behind robot 0 (the robots move to lower points;
    // robot 0, 146 points behind robot 1 the other way round, pursues).
    w1->pointIndex = (w0->pointIndex + 155) % kRobotPathSegments;
    w1->fraction = 0.5f;
    const auto near = [this, r0]() {
        const VxVector p = r0->objectWork->pos;
        PlayerAt({p.x + 18.0f, p.y - 15.0f, p.z + 18.0f});
    };
    bool halted = false;
    VxVector haltedAt{};
    int haltedFrames = 0;
    for (int f = 0; f < 140; ++f) {
        Frame(near);
        ASSERT_EQ(w0->state, kRobotPursue) << f;
        const int d = (w1->pointIndex - w0->pointIndex + kRobotPathPoints) % kRobotPathPoints;
        ASSERT_GE(d, 148) << f;
        if (w1->state == kRobotHalted) {
            if (!halted) haltedAt = r1->objectWork->pos;
            halted = true;
            ++haltedFrames;
            EXPECT_EQ(r1->objectWork->pos.x, haltedAt.x) << f;
            EXPECT_EQ(r1->objectWork->pos.z, haltedAt.z) << f;
            EXPECT_EQ(d, 148) << f;
        }
    }
    EXPECT_TRUE(halted);
    EXPECT_GT(haltedFrames, 60);
}

// Three alarms in a row, each round a player elsewhere: every alarm starts
// with the twelve places round this player (four taken, eight left) and ends
// with its eyes gone (checked in bounds by the sanitizer build).
TEST_F(Stg26RobotScene, ThreeAlarmsInARowEachTakeFourOfTwelvePlaces) {
    Task* r = CreatePatrolRobot(0);
    ASSERT_NE(r, nullptr);
    const VxVector spots[3] = {{100.0f, 0.0f, 0.0f}, {-80.0f, 5.0f, 60.0f}, {0.0f, -3.0f, -120.0f}};
    for (const VxVector& spot : spots) {
        PlayerAt(spot);
        RobotWorkOf(r)->cooldown = 0;
        SetRobotState(r, kRobotAlarm);
        EXPECT_EQ(PatrolRobots.freePlaceCount, 8);
        EXPECT_EQ(PatrolRobots.liveEyes, 4);
        const std::vector<Task*> eyes = Eyes();
        ASSERT_EQ(eyes.size(), 4u);
        std::set<int> places;
        for (Task* e : eyes) places.insert(PlaceOf(e->objectWork->pos, spot));
        EXPECT_EQ(places.size(), 4u);
        EXPECT_EQ(places.count(-1), 0u);
        ASSERT_GT(RunUntil(r, kRobotPatrol, 200), 0);
        EXPECT_TRUE(Eyes().empty());
    }
}

// A place within 25 of the camera is not usable: with the camera's eye on
// place 3, the alarm finds eleven places and no eye stands at place 3.
TEST_F(Stg26RobotScene, APlaceNearTheCameraIsNotUsed) {
    Task* r = CreatePatrolRobot(0);
    ASSERT_NE(r, nullptr);
    CameraState camera{};
    CameraState* saved = CameraStates[0];
    CameraStates[0] = &camera;
    const VxVector spot = {30.0f, 0.0f, 40.0f};
    const VxVector o = PlaceOffset(3);
    // 22.4 from place 3, 28 from its neighbours.
    camera.eye = {spot.x + o.x * 1.7f, spot.y + o.y * 1.7f, spot.z + o.z * 1.7f};
    for (int round = 0; round < 3; ++round) {
        PlayerAt(spot);
        SetRobotState(r, kRobotAlarm);
        EXPECT_EQ(PatrolRobots.freePlaceCount, 11 - 4);
        for (int k = 0; k < PatrolRobots.freePlaceCount; ++k) EXPECT_NE(PatrolRobots.freePlaces[k], 3);
        for (Task* e : Eyes()) EXPECT_NE(PlaceOf(e->objectWork->pos, spot), 3);
        ASSERT_GT(RunUntil(r, kRobotPatrol, 200), 0);
    }
    CameraStates[0] = saved;
}

// Without the loop there is no robot, and nothing is left held.
TEST_F(Stg26RobotScene, WithoutTheLoopThereIsNoRobot) {
    const size_t held = GameBlocksHeld();
    Stg26DataOverride[int(Stg26Data::RobotLoop)] = nullptr;
    EXPECT_EQ(CreatePatrolRobot(0), nullptr);
    EXPECT_EQ(PatrolRobots.robots[0], nullptr);
    // A record of another kind, or with fewer points, is no loop either.
    loop_.record->kind = 1;
    Stg26DataOverride[int(Stg26Data::RobotLoop)] = loop_.record.get();
    EXPECT_EQ(CreatePatrolRobot(0), nullptr);
    loop_.record->kind = 0;
    loop_.record->count = 300;
    EXPECT_EQ(CreatePatrolRobot(1), nullptr);
    SweepDeferredFree(1);
    EXPECT_EQ(GameBlocksHeld(), held);
}

// The robot's destructor frees its effect points, matrix and work and clears
// its slot and table entry; the eye's its work (one eye fewer alive).
TEST_F(Stg26RobotScene, FreedRobotsAndEyesGiveBackWhatTheyTook) {
    SweepDeferredFree(1);
    const size_t held = GameBlocksHeld();
    Task* r = CreatePatrolRobot(0);
    ASSERT_NE(r, nullptr);
    for (int f = 0; f < 21; ++f) Frame();
    ASSERT_NE(RobotWorkOf(r)->glows, nullptr);
    ASSERT_NE(RobotWorkOf(r)->puffs, nullptr);
    SetRobotState(r, kRobotAlarm);
    std::vector<Task*> eyes = Eyes();
    ASSERT_EQ(eyes.size(), 4u);
    FreeTask(eyes[0]);
    EXPECT_EQ(PatrolRobots.liveEyes, 3);
    for (size_t i = 1; i < eyes.size(); ++i) FreeTask(eyes[i]);
    EXPECT_EQ(PatrolRobots.liveEyes, 0);
    FreeTask(r);
    EXPECT_EQ(PatrolRobots.robots[0], nullptr);
    SweepDeferredFree(1);
    EXPECT_EQ(GameBlocksHeld(), held);
}

// ---- The searchlight's colour, by pixels

class Stg26SearchlightPicture : public stagetest::StageDrawScene<Stg26DataOverride> {
protected:
    void SetUp() override {
        StageDrawScene::SetUp();
        if (HasFatalFailure()) return;
        ClearPatrolRobots();
        Stg26DataOverride[int(Stg26Data::RobotLoop)] = loop_.record.get();
        Stg26DataOverride[int(Stg26Data::RobotCone)] = cone_.record.get();
    }
    void TearDown() override {
        ClearPatrolRobots();
        StageDrawScene::TearDown();
    }
    TestLoop loop_;
    // A white chunk quad (a material colour the override replaces).
    struct ConeNode {
        modeltest::ColourQuad quad{0xFF, 0xFF, 0xFF, 0.5f, 0.5f, 0.75f};
        lowtest::LowObject<VxObject> record;
        ConeNode() {
            record->model = &quad.model;
            record->scl[0] = record->scl[1] = record->scl[2] = 1.0f;
        }
    } cone_;
};

// A white cone model at the origin (the robot faces half round, so that the
// display's own half turn shows the model's face): red (1, 0.3, 0.3) while
// the robot searches, green (0.3, 1, 0.3) during its cool-down.
TEST_F(Stg26SearchlightPicture, TheSearchlightIsRedWhileSearchingAndGreenWhileCooling) {
    Task* r = CreatePatrolRobot(0);
    ASSERT_NE(r, nullptr);
    r->objectWork->pos = {0.0f, 0.0f, 0.0f};
    r->objectWork->ang = {0, 0x8000, 0};
    RobotWorkOf(r)->visible = 1;
    const uint32_t red = At(Draw(&ObjectRobotEffectDisplay, r), 0.0f, 0.0f);
    EXPECT_TRUE(modeltest::Near(red, 0xFF4C4Cu, 6)) << std::hex << red;
    RobotWorkOf(r)->cooldown = 300;
    const uint32_t green = At(Draw(&ObjectRobotEffectDisplay, r), 0.0f, 0.0f);
    EXPECT_TRUE(modeltest::Near(green, 0x4CFF4Cu, 6)) << std::hex << green;
    // Out of the first player's sight nothing is drawn.
    RobotWorkOf(r)->visible = 0;
    EXPECT_EQ(At(Draw(&ObjectRobotEffectDisplay, r), 0.0f, 0.0f), 0u);
    FreeTask(r);
}

// ---- The lamp's posed chunk

// A type-34 chunk of n records {position, normal}, then the end word.
std::vector<uint32_t> LampChunk(const std::vector<std::array<float, 6>>& records, uint32_t sizeWords = 0) {
    std::vector<uint32_t> data;
    for (const auto& r : records)
        for (float f : r) data.push_back(std::bit_cast<uint32_t>(f));
    const uint32_t size = sizeWords != 0 ? sizeWords : uint32_t(data.size()) + 1;
    std::vector<uint32_t> words = {34u | (size << 16), uint32_t(records.size()) << 16};
    words.insert(words.end(), data.begin(), data.end());
    words.push_back(kVxChunkEnd);
    return words;
}

float FloatAt(const int32_t* w) { return std::bit_cast<float>(w[0]); }

// Turned by a quarter about X, the vertex (1, 2, 3) keeps x, loses z and
// moves its 3 into y (up or down by the turn's sense) over its own height 2;
// the normals are copied; the copy is a position-and-normal chunk.
TEST(Stg26LampTest, TheLampChunkIsPosedAboutXAndZ) {
    lowtest::LowVector<uint32_t> words =
        lowtest::ToLow(LampChunk({{1, 2, 3, 0.5f, 0.25f, 0.125f}, {0, 7, 0, 0, 1, 0}}));
    lowtest::LowObject<VxChunkModel> model;
    model->vlist = reinterpret_cast<int32_t*>(words.data());
    std::vector<int32_t> scratch(64, 0);
    const int32_t n = PoseLampVertices(model.get(), 0x4000, 0, scratch.data(), uint32_t(scratch.size()));
    ASSERT_EQ(n, 2 + 12 + 1);
    EXPECT_EQ(scratch[0] & 0xFF, kVxChunkVertexNormal);
    EXPECT_EQ(uint32_t(scratch[0]) >> 16, 13u);
    EXPECT_EQ(uint32_t(scratch[1]) >> 16, 2u);
    EXPECT_NEAR(FloatAt(&scratch[2]), 1.0f, 1e-4);
    EXPECT_NEAR(std::fabs(FloatAt(&scratch[3]) - 2.0f), 3.0f, 1e-3);
    EXPECT_NEAR(FloatAt(&scratch[4]), 0.0f, 1e-3);
    EXPECT_EQ(FloatAt(&scratch[5]), 0.5f);
    EXPECT_EQ(FloatAt(&scratch[6]), 0.25f);
    EXPECT_EQ(FloatAt(&scratch[7]), 0.125f);
    // A vertex on the axis of height only keeps its height.
    EXPECT_NEAR(FloatAt(&scratch[8]), 0.0f, 1e-4);
    EXPECT_NEAR(FloatAt(&scratch[9]), 7.0f, 1e-4);
    EXPECT_EQ(scratch[14] & 0xFF, kVxChunkEnd);
    // A half turn about Z alone: x and z's x flips, z stays.
    ASSERT_GT(PoseLampVertices(model.get(), 0, 0x8000, scratch.data(), uint32_t(scratch.size())), 0);
    EXPECT_NEAR(FloatAt(&scratch[2]), -1.0f, 1e-3);
    EXPECT_NEAR(FloatAt(&scratch[3]), 2.0f, 1e-3);
    EXPECT_NEAR(FloatAt(&scratch[4]), 3.0f, 1e-3);
}

// Nothing is copied (the lamp then draws as it is) for a chunk of another
// type, one that does not fit the scratch, or one whose size word is too
// small for its count.
TEST(Stg26LampTest, OnlyAChunkThatFitsIsPosed) {
    const std::vector<std::array<float, 6>> two = {{1, 2, 3, 0, 0, 1}, {4, 5, 6, 0, 0, 1}};
    std::vector<int32_t> scratch(64, 0x5A5A5A5A);
    lowtest::LowObject<VxChunkModel> model;
    lowtest::LowVector<uint32_t> fits = lowtest::ToLow(LampChunk(two));
    model->vlist = reinterpret_cast<int32_t*>(fits.data());
    EXPECT_EQ(PoseLampVertices(model.get(), 0, 0, scratch.data(), 15), 15);
    std::fill(scratch.begin(), scratch.end(), 0x5A5A5A5A);
    EXPECT_EQ(PoseLampVertices(model.get(), 0, 0, scratch.data(), 14), 0);
    lowtest::LowVector<uint32_t> other = fits;
    other[0] = (other[0] & ~0xFFu) | kVxChunkVertexNormal;
    model->vlist = reinterpret_cast<int32_t*>(other.data());
    EXPECT_EQ(PoseLampVertices(model.get(), 0, 0, scratch.data(), 64), 0);
    lowtest::LowVector<uint32_t> shortSize = lowtest::ToLow(LampChunk(two, 7));
    model->vlist = reinterpret_cast<int32_t*>(shortSize.data());
    EXPECT_EQ(PoseLampVertices(model.get(), 0, 0, scratch.data(), 64), 0);
    for (int32_t w : scratch) EXPECT_EQ(w, 0x5A5A5A5A);
    model->vlist = nullptr;
    EXPECT_EQ(PoseLampVertices(model.get(), 0, 0, scratch.data(), 64), 0);
}

}  // namespace
