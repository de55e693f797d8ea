// The attacks of the walkers' two-player specials: the sixteen missiles'
// wander directions on their cone about the line of fire; a shot that comes
// within 4.0 of the target's first shape ends and marks the target hit; no
// shot collides in its first four frames; a barrage shot flying straight away
// from its target is nudged by the target walker's correction vector, and by
// nothing when the target is no walker; on stage 29 the barrage passes walls
// and explodes beyond the arena's edge, elsewhere at land within 3.0 or at
// its frame 421; a shot whose owner or target is no player 0 or 1 ends
// without an explosion; the beam grows to 35 while its walker fires, then
// shrinks and ends, and a walker bullet touching it ends; the missiles, the
// barrage shots and the beam drawn by pixels.
#include "src/figure/walker/walker_duel_shots.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "port/vx_angle.h"
#include "src/figure/walker/walker_shot.h"
#include "src/figure/walker/walker_duel_moves.h"
#include "src/player/player_service.h"
#include "src/player/playerload.h"
#include "src/player/playersub.h"
#include "support/land_scene.h"
#include "support/walker_gun_scene.h"
#include "tests/support/character_stage.h"
#include "tests/support/model_scene.h"
#include "tools/fixture/sample_walker_files.h"

namespace {

using namespace walkertest;

// The angle between two unit vectors, in 65,536 per turn.
double SpecialAttackAngleOf(const VxVector& a, const VxVector& b) {
    const double dot = double(a.x) * b.x + double(a.y) * b.y + double(a.z) * b.z;
    const double la = std::sqrt(double(a.x) * a.x + double(a.y) * a.y + double(a.z) * a.z);
    const double lb = std::sqrt(double(b.x) * b.x + double(b.y) * b.y + double(b.z) * b.z);
    return std::acos(std::fmax(-1.0, std::fmin(1.0, dot / (la * lb)))) * 65536.0 / (2.0 * 3.14159265358979);
}

class WalkerAttackTest : public WalkerGunScene {
protected:
    void SetUp() override {
        WalkerGunScene::SetUp();
        CurrentStage = 10;
        TwoPlayerMode = 1;
        SequenceState = 0;
    }
    void TearDown() override {
        WalkerGunScene::TearDown();
        CurrentStage = 0;
        StageEnded = 0;
    }
    // The attacker (player 0, the scientist's walker at the origin) and its
    // target 200 ahead: the fox pilot's walker, whose correction vector
    // points along +x.
    WalkerWork* Pair() {
        WalkerWork* attacker = MakeWalker(0, kWalkerIdGrimbolt);
        WalkerWork* target = MakeWalker(1, kWalkerIdFerrin, 0, {0.0f, 0.0f, 200.0f});
        if (attacker == nullptr || target == nullptr) return nullptr;
        target->gunUp = {1.0f, 0.0f, 0.0f};
        for (int i = 0; i < kWalkerLaunchers; ++i) attacker->launcherPoints[i] = {0.0f, 10.0f, 0.0f};
        attacker->launchDirection = {0.0f, 0.0f, 1.0f};
        return attacker;
    }
    // One barrage shot launched and flying: index 0 (countdown 4), owner
    // player 0.
    Task* FlyingShot(int32_t target = 1) {
        LaunchWalkerBarrage(PlayerTasks[0], target);
        std::vector<Task*> shots = ChildrenWith(PlayerTasks[0], WalkerBarrageShotWait);
        if (shots.empty()) return nullptr;
        Task* shot = nullptr;
        for (Task* t : shots) {
            if (t->objectWork->nextAction == 0) shot = t;
            else FreeTask(t);
        }
        if (shot != nullptr) shot->exec(shot);
        return shot;
    }
    static int Explosions() { return CountLevel(5, WalkerExplosionExec); }
};

// Each missile's wander direction lies 6,144 to 10,240 off the line of fire,
// and about that line the sixteen lie a sixteenth of a turn apart in the
// order of their indexes; speed 3.5 to 6.5 and countdown 16 to 40.
TEST_F(WalkerAttackTest, TheSixteenMissilesFanOutOnACone) {
    ASSERT_NE(Pair(), nullptr);
    VxVector d{1.0f, 0.3f, 2.0f};
    const float length = VecLength(d);
    d = VecScale(d, 1.0f / length);
    const VxVector start{0.0f, 12.0f, 4.0f};
    LaunchWalkerMissiles(PlayerTasks[0], 1, &d, &start);
    const std::vector<Task*> missiles = ChildrenWith(PlayerTasks[0], WalkerMissileExec);
    ASSERT_EQ(missiles.size(), 16u);
    // Two axes across the line of fire for the turn about it.
    VxVector u = VecCross(d, {0.0f, 1.0f, 0.0f});
    u = VecScale(u, 1.0f / VecLength(u));
    const VxVector v = VecCross(d, u);
    std::vector<double> turn(16, -1.0);
    for (Task* t : missiles) {
        const ObjectWork* o = t->objectWork;
        const WalkerFxWork* fx = WalkerFxOf(t);
        const int i = o->character;
        ASSERT_LT(i, 16);
        EXPECT_EQ(o->nextAction, 16);
        EXPECT_EQ(fx->player, 1);
        EXPECT_EQ(o->pos.x, start.x);
        EXPECT_EQ(o->pos.z, start.z);
        const VxVector& w = o->scale;
        const double off = SpecialAttackAngleOf(w, d);
        EXPECT_GE(off, 6144.0 - 8.0) << "missile " << i;
        EXPECT_LE(off, 10240.0 + 8.0) << "missile " << i;
        const double a = std::atan2(double(VecDot(w, v)), double(VecDot(w, u)));
        turn[size_t(i)] = a * 65536.0 / (2.0 * 3.14159265358979);
        EXPECT_GE(fx->size, 3.5f);
        EXPECT_LT(fx->size, 6.5f);
        EXPECT_GE(fx->frame, 16);
        EXPECT_LT(fx->frame, 40);
        // Aimed at the target's first shape at launch.
        EXPECT_EQ(fx->position.z, 200.0f);
    }
    for (int i = 1; i < 16; ++i) {
        double step = std::fmod(turn[size_t(i)] - turn[size_t(i - 1)] + 65536.0 * 2, 65536.0);
        if (step > 32768.0) step = 65536.0 - step;
        EXPECT_NEAR(step, 4096.0, 8.0) << "between " << i - 1 << " and " << i;
    }
}

// A missile or barrage shot that comes within 4.0 of the centre of the
// target's first shape ends and sets the target's flag 0x4; at 4.1 it flies
// on.
TEST_F(WalkerAttackTest, AShotWithinFourOfTheTargetEndsAndMarksItHit) {
    ASSERT_NE(Pair(), nullptr);
    const VxVector centre{0.0f, 0.0f, 200.0f};
    struct Case {
        bool missile;
        float off;
        bool reached;
    };
    for (const Case c :
         {Case{true, 3.9f, true}, Case{true, 4.1f, false}, Case{false, 3.9f, true}, Case{false, 4.1f, false}}) {
        SCOPED_TRACE(std::string(c.missile ? "missile " : "barrage shot ") + std::to_string(c.off));
        PlayerObjectWorks[1]->flags = 0;
        Task* shot = nullptr;
        if (c.missile) {
            const VxVector d{0.0f, 0.0f, 1.0f};
            LaunchWalkerMissiles(PlayerTasks[0], 1, &d, &centre);
            std::vector<Task*> missiles = ChildrenWith(PlayerTasks[0], WalkerMissileExec);
            ASSERT_EQ(missiles.size(), 16u);
            shot = missiles[0];
            for (size_t i = 1; i < missiles.size(); ++i) FreeTask(missiles[i]);
        } else {
            shot = FlyingShot();
        }
        ASSERT_NE(shot, nullptr);
        shot->objectWork->pos = {centre.x + c.off, centre.y, centre.z};
        WalkerFxOf(shot)->size = 0.0f;  // standing still
        shot->exec(shot);
        EXPECT_EQ(shot->exec == nullptr, c.reached);
        EXPECT_EQ((PlayerObjectWorks[1]->flags & 0x4) != 0, c.reached);
        EXPECT_EQ(Explosions(), 0) << "a shot that reaches its target does not explode";
        FreeAllTasks();
        SweepDeferredFree(1);
        ASSERT_NE(Pair(), nullptr);
    }
}

// A shot that starts inside a target's shape meets it only once it registers
// after its fourth frame: it lives through five frames and ends on the sixth.
TEST_F(WalkerAttackTest, NoShotCollidesInItsFirstFourFrames) {
    for (bool missile : {true, false}) {
        SCOPED_TRACE(missile ? "missile" : "barrage shot");
        ASSERT_NE(Pair(), nullptr);
        MakeTarget({0.0f, 10.0f, 50.0f});
        Task* shot = nullptr;
        if (missile) {
            const VxVector d{0.0f, 0.0f, 1.0f}, at{0.0f, 10.0f, 50.0f};
            LaunchWalkerMissiles(PlayerTasks[0], 1, &d, &at);
            std::vector<Task*> missiles = ChildrenWith(PlayerTasks[0], WalkerMissileExec);
            ASSERT_FALSE(missiles.empty());
            shot = missiles[0];
            for (size_t i = 1; i < missiles.size(); ++i) FreeTask(missiles[i]);
        } else {
            shot = FlyingShot();
            ASSERT_NE(shot, nullptr);
            shot->objectWork->pos = {0.0f, 10.0f, 50.0f};
        }
        ASSERT_NE(shot, nullptr);
        WalkerFxOf(shot)->size = 0.0f;
        Steps(5);
        EXPECT_NE(shot->exec, nullptr) << "alive after five frames";
        EXPECT_EQ(shot->objectWork->spare, 5);
        Step();
        EXPECT_EQ(shot->exec, nullptr) << "ended by the contact";
        EXPECT_EQ(Explosions(), missile ? 0 : 1) << "a barrage shot's contact explodes it";
        FreeAllTasks();
        SweepDeferredFree(1);
    }
}

// A barrage shot past its 40th frame with its countdown run out turns by
// normalise(8.5 d + 1.5 t); with its target exactly behind it, t gains 0.1
// of the target walker's correction vector and the shot turns aside; a
// target that is no walker adds nothing and the shot flies straight on.
TEST_F(WalkerAttackTest, ABarrageShotRightBehindItsTargetIsNudgedSideways) {
    for (bool walkerTarget : {true, false}) {
        SCOPED_TRACE(walkerTarget ? "walker target" : "plain target");
        ASSERT_NE(Pair(), nullptr);
        if (!walkerTarget) PlayerTasks[1]->exec = TargetExec;  // no longer a walker
        Task* shot = FlyingShot();
        ASSERT_NE(shot, nullptr);
        ObjectWork* o = shot->objectWork;
        WalkerFxWork* fx = WalkerFxOf(shot);
        o->pos = {0.0f, 0.0f, 260.0f};  // the target at z = 200 lies straight behind
        o->spare = 50;
        fx->frame = 0;
        fx->velocity = {0.0f, 0.0f, 1.0f};
        fx->size = 0.0f;
        shot->exec(shot);
        ASSERT_NE(shot->exec, nullptr);
        // t = (0, 0, -1) + 0.1 (1, 0, 0); 8.5 (0, 0, 1) + 1.5 t = (0.15, 0, 7).
        const float k = walkerTarget ? 0.15f : 0.0f;
        const float n = std::sqrt(k * k + 49.0f);
        EXPECT_NEAR(fx->velocity.x, k / n, 1e-6f);
        EXPECT_EQ(fx->velocity.y, 0.0f);
        EXPECT_NEAR(fx->velocity.z, 7.0f / n, 1e-6f);
        FreeAllTasks();
        SweepDeferredFree(1);
    }
}

// On stage 29 the shots explode once their horizontal distance from
// (0, -50, 0) exceeds 190 (the height does not count); elsewhere they fly on
// where no land is and explode at frame 421.
TEST_F(WalkerAttackTest, TheDuelsShotsExplodeBeyondTheArena) {
    CurrentStage = 29;
    ASSERT_NE(Pair(), nullptr);
    Task* shot = FlyingShot(1);
    ASSERT_NE(shot, nullptr);
    EXPECT_EQ(shot->exec, WalkerBarrageShotExecArena);
    ObjectWork* o = shot->objectWork;
    WalkerFxWork* fx = WalkerFxOf(shot);
    o->pos = {150.0f, 300.0f, 100.0f};  // far above the centre: only the horizontal distance counts
    fx->velocity = {1.0f, 0.0f, 0.0f};
    fx->size = 2.0f;
    o->spare = 0;
    float lastX = o->pos.x;
    int frames = 0;
    while (shot->exec != nullptr && frames < 100) {
        lastX = o->pos.x;
        shot->exec(shot);
        ++frames;
    }
    EXPECT_EQ(Explosions(), 1);
    const float r = 190.0f;
    EXPECT_LE(lastX * lastX + 100.0f * 100.0f, r * r) << "the last place within the arena";
    EXPECT_GT((lastX + 2.0f) * (lastX + 2.0f) + 100.0f * 100.0f, r * r);
    FreeAllTasks();
    SweepDeferredFree(1);
    // Elsewhere: no land, no arena; the frame limit.
    CurrentStage = 10;
    ASSERT_NE(Pair(), nullptr);
    shot = FlyingShot(1);
    ASSERT_NE(shot, nullptr);
    EXPECT_EQ(shot->exec, WalkerBarrageShotExec);
    o = shot->objectWork;
    o->pos = {150.0f, 0.0f, 100.0f};
    WalkerFxOf(shot)->velocity = {0.0f, 1.0f, 0.0f};
    WalkerFxOf(shot)->size = 0.5f;
    frames = 0;
    while (shot->exec != nullptr && frames < 600) {
        // The target stays where the shot cannot turn to it (straight above).
        PlayerObjectWorks[1]->pos = {o->pos.x, o->pos.y + 1000.0f, o->pos.z};
        shot->exec(shot);
        ++frames;
    }
    EXPECT_EQ(frames, kWalkerBarrageLastFrame + 1) << "frames 0 to 421";
    EXPECT_EQ(Explosions(), 1);
}

// A barrage shot whose owner is no player 0 or 1, or whose target is none,
// ends without an explosion; so does a missile aimed at player 5.
TEST_F(WalkerAttackTest, ShotsOfNoPlayerEndWithoutExploding) {
    ASSERT_NE(Pair(), nullptr);
    Task* shot = FlyingShot(1);
    ASSERT_NE(shot, nullptr);
    WalkerOf(PlayerTasks[0])->player.playerNumber = 4;  // the owner's record names player 4
    EXPECT_EQ(WalkerBarrageOwner(shot), -1);
    shot->exec(shot);
    EXPECT_EQ(shot->exec, nullptr);
    WalkerOf(PlayerTasks[0])->player.playerNumber = 0;
    shot = FlyingShot(5);
    ASSERT_NE(shot, nullptr);
    EXPECT_EQ(shot->exec, nullptr) << "a barrage aimed at player 5 ends while it waits";
    const VxVector d{0.0f, 0.0f, 1.0f}, at{0.0f, 10.0f, 0.0f};
    LaunchWalkerMissiles(PlayerTasks[0], 5, &d, &at);
    for (Task* m : ChildrenWith(PlayerTasks[0], WalkerMissileExec)) {
        m->exec(m);
        EXPECT_EQ(m->exec, nullptr);
    }
    EXPECT_EQ(Explosions(), 0);
}

// The beam: while its walker stays in action 65 the radius grows by 0.5 a
// frame from 5 to 35; the capsule starts at the muzzle and lies along the
// beam direction. Out of action 65 it shrinks by 1.0 a frame and ends at 0.
TEST_F(WalkerAttackTest, TheBeamGrowsWhileItsWalkerFiresThenShrinksAndEnds) {
    WalkerWork* walker = Pair();
    ASSERT_NE(walker, nullptr);
    const VxVector muzzle{5.0f, 20.0f, 3.0f};
    VxVector d{0.6f, -0.2f, 0.7f};
    d = VecScale(d, 1.0f / VecLength(d));
    WalkerPoint(walker, kWalkerBeamMuzzle) = muzzle;
    WalkerPoint(walker, kWalkerBeamDirection) = d;
    PlayerObjectWorks[0]->action = kWalkerActionBeam;
    Task* beam = NewWalkerShotTask(PlayerTasks[0], WalkerBeamExec);
    ASSERT_NE(beam, nullptr);
    WalkerFxOf(beam)->player = 0;
    SetupWalkerBeam(beam);
    ObjectWork* o = beam->objectWork;
    EXPECT_EQ(o->kind, 6);
    std::vector<float> radii;
    for (int frame = 0; frame < 70; ++frame) {
        beam->exec(beam);
        radii.push_back(o->collision->shapes[0].a);
    }
    EXPECT_FLOAT_EQ(radii[0], 5.5f);
    EXPECT_FLOAT_EQ(radii[9], 10.0f);
    EXPECT_FLOAT_EQ(radii[59], 35.0f);
    EXPECT_FLOAT_EQ(radii[69], 35.0f);
    EXPECT_EQ(beam->display3, DisplayWalkerBeam);
    // The capsule's centre is 500 + radius along the direction from the
    // muzzle, its axis the direction.
    const VxVector expected = VecAdd(muzzle, VecScale(d, 535.0f));
    EXPECT_NEAR(o->pos.x, expected.x, 0.05f);
    EXPECT_NEAR(o->pos.y, expected.y, 0.05f);
    EXPECT_NEAR(o->pos.z, expected.z, 0.05f);
    PlayerObjectWorks[0]->action = 0;
    int shrinking = 0;
    while (beam->exec != nullptr && shrinking < 100) {
        beam->exec(beam);
        ++shrinking;
        if (beam->exec != nullptr) {
            EXPECT_EQ(o->action, 1);
            EXPECT_FLOAT_EQ(o->collision->shapes[0].a, 35.0f - float(shrinking));
        }
    }
    EXPECT_EQ(shrinking, 35);
}

// A walker bullet that touches the beam (300 along it from the muzzle) ends.
TEST_F(WalkerAttackTest, AWalkerBulletTouchingTheBeamEnds) {
    WalkerWork* walker = Pair();
    ASSERT_NE(walker, nullptr);
    const VxVector muzzle{0.0f, 20.0f, 0.0f};
    VxVector d{1.0f, 0.0f, 1.0f};
    d = VecScale(d, 1.0f / VecLength(d));
    WalkerPoint(walker, kWalkerBeamMuzzle) = muzzle;
    WalkerPoint(walker, kWalkerBeamDirection) = d;
    PlayerObjectWorks[0]->action = kWalkerActionBeam;
    Task* beam = NewWalkerShotTask(PlayerTasks[0], WalkerBeamExec);
    ASSERT_NE(beam, nullptr);
    WalkerFxOf(beam)->player = 0;
    SetupWalkerBeam(beam);
    // The bullet of player 1, 300 along the beam and 8 to its side, moving
    // nowhere; once both register, the pass finds the touch.
    const VxVector side{d.z, 0.0f, -d.x};
    const VxVector at = VecAdd(VecAdd(muzzle, VecScale(d, 300.0f)), VecScale(side, 8.0f));
    const VxVector still{0.0f, 0.0f, 0.0f};
    Task* bullet = LaunchWalkerBullet(PlayerTasks[1], &at, &still);
    ASSERT_NE(bullet, nullptr);
    int frames = 0;
    while (bullet->objectWork != nullptr && bullet->objectWork->action == 0 && frames < 10) {
        Step();
        ++frames;
    }
    EXPECT_EQ(bullet->objectWork->action, 1) << "ended by the beam";
    FreeAllTasks();
    SweepDeferredFree(1);
}

// A barrage flies from its six launcher points; with the owner's launch
// direction along +z the shots keep their course for their first 40 frames.
TEST_F(WalkerAttackTest, TheBarrageKeepsItsCourseForFortyFrames) {
    WalkerWork* walker = Pair();
    ASSERT_NE(walker, nullptr);
    walker->launchDirection = {0.6f, 0.0f, 0.8f};
    LaunchWalkerBarrage(PlayerTasks[0], 1);
    EXPECT_EQ(ChildrenWith(PlayerTasks[0], WalkerBarrageShotWait).size(), 18u);
    Step();  // shot 0 launches
    std::vector<Task*> flying = ChildrenWith(PlayerTasks[0], WalkerBarrageShotExec);
    ASSERT_EQ(flying.size(), 1u);
    Task* shot = flying[0];
    for (int frame = 0; frame < 40; ++frame) {
        Step();
        ASSERT_NE(shot->exec, nullptr);
        EXPECT_EQ(WalkerFxOf(shot)->velocity.x, 0.6f);
        EXPECT_EQ(WalkerFxOf(shot)->velocity.z, 0.8f);
    }
    // From then on its countdown (5 i + 4 = 4 for shot 0) falls; once it has
    // run out the shot turns toward its target.
    Steps(3);
    EXPECT_EQ(WalkerFxOf(shot)->velocity.x, 0.6f);
    Step();
    EXPECT_NE(WalkerFxOf(shot)->velocity.x, 0.6f) << "turning toward the target";
}

// Land: away from stage 29 a barrage shot explodes within 3.0 of a wall; on
// stage 29 it passes the same wall.
class WalkerBarrageLandTest : public landtest::LandTestBase {
protected:
    void SetUp() override {
        LandTestBase::SetUp();
        CollisionResetAll();
        StageEnded = 0;
        StageLogicFrames = 10;
        SequenceState = 0;
        TwoPlayerMode = 1;
        InstallRecorders();
        ASSERT_NE(StartScene(landtest::RunToWallScene(100.0f, 400.0f)), nullptr);
    }
    void TearDown() override {
        for (int p = 0; p < kPlayerSlotCount; ++p) {
            if (PlayerTasks[p] != nullptr) PlayerTasks[p]->userWork = nullptr;
            PlayerTasks[p] = nullptr;
            PlayerWorks[p] = nullptr;
            PlayerObjectWorks[p] = nullptr;
        }
        ResetWalkerCalls();
        CurrentStage = 0;
        LandTestBase::TearDown();
    }
    WalkerWork walkers_[2]{};
    void MakeWalkers() {
        for (int p = 0; p < 2; ++p) {
            Task* task = CreateTaskWithWorks(kTaskWorkObject, 1, GrimboltWalker, "GrimboltWalker");
            ASSERT_NE(task, nullptr);
            walkers_[p] = WalkerWork{};
            walkers_[p].player.playerNumber = int8_t(p);
            walkers_[p].player.characterId = kWalkerIdGrimbolt;
            walkers_[p].player.kind = kWalkerIdGrimbolt;
            task->userWork = reinterpret_cast<TaskUserWork*>(&walkers_[p]);
            task->objectWork->kind = 1;
            task->objectWork->pos = {0.0f, 10.0f, p == 0 ? 0.0f : 90.0f};
            CollisionInit(task, &kWalkerBody, 1, 0);
            PlayerTasks[p] = task;
            PlayerWorks[p] = &walkers_[p].player;
            PlayerObjectWorks[p] = task->objectWork;
        }
        for (VxVector& at : walkers_[0].launcherPoints) at = {50.0f, 10.0f, 0.0f};
        walkers_[0].launchDirection = {1.0f, 0.0f, 0.0f};
    }
    // The x where a shot flying +x at 2.0 a frame from x = 50 was last
    // before it ended, with the explosions spawned.
    float FlyToTheWall(int* explosions) {
        MakeWalkers();
        LaunchWalkerBarrage(PlayerTasks[0], 1);
        std::vector<Task*> shots;
        Task* first = PlayerTasks[0]->child;
        for (Task* t = first; t != nullptr;) {
            shots.push_back(t);
            t = t->next == first ? nullptr : t->next;
        }
        Task* shot = nullptr;
        for (Task* t : shots) {
            if (t->objectWork->nextAction == 0) shot = t;
            else FreeTask(t);
        }
        EXPECT_NE(shot, nullptr);
        if (shot == nullptr) return 0.0f;
        shot->exec(shot);
        WalkerFxOf(shot)->size = 2.0f;
        float x = 0.0f;
        for (int frame = 0; frame < 39 && shot->exec != nullptr; ++frame) {
            x = shot->objectWork->pos.x;
            shot->exec(shot);
        }
        *explosions = CountLevel(5, WalkerExplosionExec);
        return x;
    }
};

TEST_F(WalkerBarrageLandTest, AwayFromTheDuelAShotExplodesAtAWall) {
    CurrentStage = 10;
    int explosions = 0;
    const float last = FlyToTheWall(&explosions);
    EXPECT_EQ(explosions, 1);
    // The wall at x = 100: the shot ends on the first place within 3.0 of it.
    EXPECT_LT(100.0f - (last + 2.0f), 3.0f);
    EXPECT_GE(100.0f - last, 3.0f);
}

TEST_F(WalkerBarrageLandTest, InTheDuelAShotPassesTheWall) {
    CurrentStage = 29;
    int explosions = 0;
    const float last = FlyToTheWall(&explosions);
    EXPECT_EQ(explosions, 0);
    EXPECT_GT(last, 100.0f) << "through the wall, still within the arena";
}

// Drawing: the sample scientist's walker's specials seen from the scene's
// camera (at (0, 0, 5) looking down -z): a missile is the square of WALKTEX
// entry 3, a barrage shot the barrage model's colour, the beam its nodes'
// colours along its line.
class WalkerAttackPictureTest : public modeltest::ModelScene {
protected:
    void SetUp() override {
        ModelScene::SetUp();
        if (HasFatalFailure()) return;
        std::string error;
        ASSERT_TRUE(fixture::WriteSampleWalkerFiles("resource/gd_PC", &error)) << error;
        chartest::BeginCharacterStage();
        CurrentStage = 10;
        TwoPlayerMode = 1;
        StageEnded = 0;
        SequenceState = 0;
        StageLogicFrames = 10;
        attacker_ = LoadWalkerGrimbolt(0);
        target_ = LoadWalkerFerrin(1);
        ASSERT_NE(attacker_, nullptr);
        ASSERT_NE(target_, nullptr);
        target_->objectWork->pos = {0.0f, 0.0f, -400.0f};
    }
    void TearDown() override {
        FreeAllTasks();
        for (int p = 0; p < kPlayerSlotCount; ++p) ReleasePlayerWork(p);
        FreePlayerCommon();
        SweepDeferredFree(1);
        CurrentStage = 0;
        TwoPlayerMode = 0;
        ModelScene::TearDown();
    }
    static uint32_t Rgb(const uint8_t c[3]) { return uint32_t(c[0]) << 16 | uint32_t(c[1]) << 8 | c[2]; }
    // How many pixels of the frame are near the colour.
    int Count(const std::vector<uint8_t>& frame, uint32_t rgb, int tolerance = 40) const {
        int n = 0;
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x)
                if (modeltest::Near(Pixel(frame, x, y) & 0xFFFFFFu, rgb, tolerance)) ++n;
        return n;
    }
    Task* attacker_ = nullptr;
    Task* target_ = nullptr;
};

TEST_F(WalkerAttackPictureTest, MissilesBarrageShotsAndTheBeamShowTheirColours) {
    // A missile 40 ahead: the square of WALKTEX entry 3 about the centre.
    const VxVector d{0.0f, 0.0f, -1.0f}, at{0.0f, 0.0f, -35.0f};
    LaunchWalkerMissiles(attacker_, 1, &d, &at);
    std::vector<Task*> missiles;
    for (Task* t = attacker_->child; t != nullptr;) {
        if (t->exec == WalkerMissileExec) missiles.push_back(t);
        t = t->next == attacker_->child ? nullptr : t->next;
    }
    ASSERT_EQ(missiles.size(), 16u);
    for (size_t i = 1; i < missiles.size(); ++i) missiles[i]->display3 = nullptr;
    ClearFrame();
    missiles[0]->display3(missiles[0]);
    std::vector<uint8_t> frame = Frame();
    const uint32_t shot = fixture::WalkerSampleTextureColour(kWalkTexShot) & 0xFFFFFFu;
    EXPECT_TRUE(modeltest::Near(Pixel(frame, 320, 240) & 0xFFFFFFu, shot, 8)) << std::hex << Pixel(frame, 320, 240);
    // 64 units at 40 away span about 640 * 64 / (2 * 40 * tan 30) / 640 of the width.
    EXPECT_GT(Count(frame, shot, 8), 100 * 100);
    for (Task* m : missiles) FreeTask(m);

    // A barrage shot 30 ahead: the barrage model's colour.
    WalkerWork* walker = WalkerOf(attacker_);
    for (VxVector& p : walker->launcherPoints) p = {0.0f, -3.0f, -30.0f};
    walker->launchDirection = {0.0f, 0.0f, -1.0f};
    LaunchWalkerBarrage(attacker_, 1);
    Task* barrage = nullptr;
    for (Task* t = attacker_->child; t != nullptr;) {
        Task* next = t->next == attacker_->child ? nullptr : t->next;
        if (t->exec == WalkerBarrageShotWait && t->objectWork->nextAction == 0) barrage = t;
        else if (t->exec == WalkerBarrageShotWait) FreeTask(t);
        t = next;
    }
    ASSERT_NE(barrage, nullptr);
    barrage->exec(barrage);
    ASSERT_EQ(barrage->display, DisplayWalkerBarrageShot);
    ClearFrame();
    barrage->display(barrage);
    frame = Frame();
    const uint32_t barrageColour = Rgb(fixture::kWalkerSampleSpecialColours[0][0]);
    EXPECT_GT(Count(frame, barrageColour), 50);
    for (int k = 1; k < 4; ++k) EXPECT_EQ(Count(frame, Rgb(fixture::kWalkerSampleSpecialColours[0][k]), 20), 0);
    FreeTask(barrage);

    // The beam from 20 below the view along -z at full radius: its nodes'
    // colours on the screen's middle column, none above the view's centre
    // line at its far end turned away.
    WalkerPoint(walker, kWalkerBeamMuzzle) = {0.0f, -20.0f, 0.0f};
    WalkerPoint(walker, kWalkerBeamDirection) = {0.0f, 0.0f, -1.0f};
    attacker_->objectWork->action = kWalkerActionBeam;
    Task* beam = NewWalkerShotTask(attacker_, WalkerBeamExec);
    ASSERT_NE(beam, nullptr);
    WalkerFxOf(beam)->player = 0;
    SetupWalkerBeam(beam);
    for (int i = 0; i < 60; ++i) beam->exec(beam);
    ASSERT_EQ(beam->display3, DisplayWalkerBeam);
    ClearFrame();
    beam->display3(beam);
    frame = Frame();
    int beamPixels = 0;
    for (int k = 1; k < 4; ++k) beamPixels += Count(frame, Rgb(fixture::kWalkerSampleSpecialColours[0][k]));
    EXPECT_GT(beamPixels, 2000);
    int above = 0;
    for (int y = 0; y < 230; ++y)
        for (int x = 0; x < 640; ++x)
            for (int k = 1; k < 4; ++k)
                if (modeltest::Near(Pixel(frame, x, y) & 0xFFFFFFu, Rgb(fixture::kWalkerSampleSpecialColours[0][k]),
                                    40))
                    ++above;
    EXPECT_EQ(above, 0) << "the beam runs away from the muzzle below the view, not back over it";
}

}  // namespace
