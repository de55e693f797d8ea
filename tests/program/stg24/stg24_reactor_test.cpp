// Stage 24's reactor: a face ball's first hit only makes it smoke, its second
// frees it; with all nine down the core breaks into 8 pieces for 20 points
// each (doubled while player 0 is invincible) and the launchers go idle; the
// reactor's energy balls fade on the next frame, the gun's do not; a ball
// lives at most 1201 frames, 181 after player 0 leaves its leash (measured in
// three dimensions); the launchers fire only in frames 0-29 of every 130 whose
// bit 1 is set and never turn beyond 11.25 degrees of the heading + 90; the
// manager's reactor (no placement) frees itself beyond 410 of every viewer;
// the destructors free their records and clear their slots.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/crt.h"
#include "src/kernel/particlecore.h"
#include "src/kernel/task.h"
#include "src/kernel/world_freeze.h"
#include "src/object/crash3d.h"
#include "src/player/player_flags.h"
#include "src/player/score.h"
#include "src/stg24/o_reactor.h"
#include "src/stg24/stg24_data.h"
#include "tests/support/level_tasks.h"
#include "tests/support/low_object.h"
#include "tests/support/scenery_scene.h"
#include "tests/support/stage_draw_scene.h"
#include "tests/support/stage_module_test.h"
#include "src/land/land.h"
#include "src/stagecommon/station_shutter.h"
#include "tests/support/debug_lines.h"
#include "tools/fixture/sample_stage24_reactor.h"

namespace {

using namespace stg24;

constexpr float kReactorTestPi = 3.14159265358979f;

int CountPieces() {
    int n = 0;
    for (const CrashDebris* d = CrashDebrisList(); d != nullptr; d = d->next) ++n;
    return n;
}

int CountParticles() {
    int n = 0;
    for (ParticleEmitter* e = ActiveEmitters; e != nullptr; e = e->next)
        for (ParticleNode* p = e->particles; p != nullptr; p = p->next) ++n;
    return n;
}

std::vector<Task*> Children(Task* parent, TaskCallback exec) {
    std::vector<Task*> out;
    Task* first = parent->child;
    if (first == nullptr) return out;
    Task* t = first;
    do {
        if (t->exec == exec) out.push_back(t);
        t = t->next;
    } while (t != nullptr && t != first);
    return out;
}

bool OnLevel(int level, const Task* task) {
    Task* first = TaskLevelHeads[level];
    if (first == nullptr) return false;
    Task* t = first;
    do {
        if (t == task) return true;
        t = t->next;
    } while (t != nullptr && t != first);
    return false;
}

// 16-bit angle of atan2(y, x), computed apart from the game's helpers.
int32_t AngleOf(float y, float x) { return int32_t(std::atan2(y, x) * 32768.0f / kReactorTestPi); }
int32_t ReactorSigned16(int32_t a) { return int16_t(uint16_t(a & 0xFFFF)); }

class ReactorTest : public scenerytest::SceneryScene {
protected:
    void SetUp() override {
        SceneryScene::SetUp();
        if (HasFatalFailure()) return;
        for (auto& o : Stg24MachineDataOverride) o = nullptr;
        for (int i = 0; i < kReactorPieces; ++i) {
            (*pieces_)[i] = CrashPiece{};
            (*pieces_)[i].model = &piece_.quad.model;
            (*pieces_)[i].offset = {195.25f + 10.0f * float(i), -41.5f, 5.0f};
        }
        Stg24MachineDataOverride[int(Stg24MachineData::ReactorPieces)] = pieces_.get();
        CreateParticleCoreTask();
        ExecTaskLevel(1);         // the particle pool
        StageFrameCounter = 100;  // outside the launchers' firing frames
        LiveCounters.score = 0;
        crt::srand(7);
    }
    void TearDown() override {
        for (auto& o : Stg24MachineDataOverride) o = nullptr;
        SceneryScene::TearDown();
        EXPECT_EQ(DoryokuroTask, nullptr);
        EXPECT_EQ(DoryokuroPartTask, nullptr);
    }
    // The objects (level 2), the energy balls (level 3), then the collisions.
    void Frame() {
        ExecTaskLevel(2);
        ExecTaskLevel(3);
        for (Task* p : players_)
            if (p != nullptr) CollisionRegister(p);
        CollisionPass();
        SweepDeferredFree(0);
    }
    Task* Reactor(VxVector at = {0.0f, 0.0f, 0.0f}, int32_t heading = 0, bool slotless = false) {
        Task* t = Place(&LoadObjectReactor, at, {0, heading, 0}, kTaskWorkObject | kTaskWorkAux, slotless);
        if (t != nullptr) t->exec(t);
        return t;
    }
    void Hit(Task* ball) { ball->objectWork->flags = uint16_t(ball->objectWork->flags | 0x4); }
    // Every face ball hit twice, one frame for each hit.
    void DownAllBalls(Task* reactor) {
        for (int round = 0; round < 2; ++round) {
            for (Task* b : Children(reactor, &ReactorBallExec)) Hit(b);
            Frame();
        }
    }

    stagetest::ColourQuadNode piece_{-2, 2, -2, 2, 255, 0, 0};
    lowtest::LowObject<std::array<CrashPiece, kReactorPieces>> pieces_;
};

TEST_F(ReactorTest, ABallsFirstHitOnlySmokesItsSecondFreesIt) {
    Task* reactor = Reactor();
    ASSERT_EQ(reactor->exec, &ReactorExec);
    std::vector<Task*> balls = Children(reactor, &ReactorBallExec);
    ASSERT_EQ(balls.size(), 9u);
    EXPECT_EQ(ReactorBallMask(reactor), 0xFFFFFE00u) << "bits 0-8 clear while the balls live";
    EXPECT_NE(DoryokuroPartTask, nullptr);
    Task* ball = balls[4];
    ASSERT_EQ(ball->objectWork->character, 4);

    const int quiet = CountParticles();
    for (int f = 0; f < 50; ++f) Frame();
    EXPECT_EQ(CountParticles(), quiet) << "no smoke before a hit";

    Hit(ball);
    Frame();
    EXPECT_EQ(ball->exec, &ReactorBallExec) << "the first hit leaves it";
    EXPECT_EQ(ball->objectWork->nextAction, 1);
    EXPECT_EQ(ReactorBallMask(reactor), 0xFFFFFE00u);
    // Smoke with a chance of 0.3 a frame: 200 frames give 60 on average.
    const int before = CountParticles();
    for (int f = 0; f < 200; ++f) Frame();
    const int puffs = CountParticles() - before;
    EXPECT_GE(puffs, 35);
    EXPECT_LE(puffs, 85);

    Hit(ball);
    Frame();
    EXPECT_EQ(ReactorBallMask(reactor), 0xFFFFFE00u | (1u << 4));
    EXPECT_FALSE(OnLevel(2, ball) && ball->exec == &ReactorBallExec);
    EXPECT_EQ(Children(reactor, &ReactorBallExec).size(), 8u);
    EXPECT_NE(DoryokuroPartTask, nullptr) << "one ball down breaks nothing";
}

TEST_F(ReactorTest, NineBallsDownBreakTheCoreIntoEightPiecesForTwentyEach) {
    struct Case {
        bool invincible;
        int32_t score;
    };
    for (const Case c : {Case{false, 160}, Case{true, 320}}) {
        SCOPED_TRACE(c.invincible);
        ResetWorld();
        LiveCounters.score = 1000;
        works_[0].status = c.invincible ? kPlayerStatusInvincible : 0;
        Task* reactor = Reactor();
        Task* core = DoryokuroPartTask;
        ASSERT_NE(core, nullptr);
        EXPECT_EQ(Stage24ReactorTimer(), 1);
        const int pieces = CountPieces();
        DownAllBalls(reactor);
        EXPECT_EQ(ReactorBallMask(reactor), kReactorAllBallsDown);
        EXPECT_EQ(CountPieces(), pieces) << "the core breaks on the frame after the last ball";
        Frame();
        EXPECT_EQ(CountPieces() - pieces, 8);
        EXPECT_EQ(LiveCounters.score, 1000 + c.score);
        EXPECT_EQ(HudCounters.score, LiveCounters.score) << "shown at once";
        EXPECT_EQ(DoryokuroPartTask, nullptr);
        EXPECT_EQ(Stage24ReactorTimer(), 0);
        EXPECT_EQ(core->objectWork->nextAction, 1);
        EXPECT_NE(core->objectWork->collision->shapes[0].flags & 0x10u, 0u) << "the middle box off";
        EXPECT_EQ(core->objectWork->collision->shapes[1].flags & 0x10u, 0u);
        int vibrations = 0;
        for (int level = 0; level < kTaskLevelCount; ++level) vibrations += stagetest::CountTasks(level, "TaVibExec");
        EXPECT_EQ(vibrations, 1) << "one vibration task";
        // Broken once: later frames add nothing.
        for (int f = 0; f < 5; ++f) Frame();
        EXPECT_EQ(LiveCounters.score, 1000 + c.score);
        works_[0].status = 0;
    }
}

TEST_F(ReactorTest, OnceTheCoreBreaksTheReactorsBallsFadeNextFrameTheGunsDoNot) {
    Task* reactor = Reactor();
    const VxVector far = {0.0f, 0.0f, 2000.0f};  // beyond homing: the balls drift
    const VxVector still = {0.0f, 0.0f, 0.0f};
    const VxVector centre = {0.0f, 0.0f, 0.0f};
    Task* mine = LaunchEnergyBall(&far, &still);
    Task* guns = LaunchEnergyBallLeashed(&far, &still, &centre, 5000.0f);
    ASSERT_NE(mine, nullptr);
    ASSERT_NE(guns, nullptr);
    EXPECT_EQ(mine->objectWork->nextAction, 1);
    EXPECT_EQ(guns->objectWork->nextAction, 0);
    // The launch point is the reactor ball's leash centre: player 0 (2000
    // away) is beyond its 600, so it would fade at 1201 anyway; watch the
    // next frame only.
    DownAllBalls(reactor);
    EXPECT_TRUE(OnLevel(3, mine));
    const int snow = CountParticles();
    Frame();  // the core breaks, and the reactor's ball goes
    EXPECT_FALSE(OnLevel(3, mine));
    EXPECT_GT(CountParticles(), snow) << "it fades in a puff";
    for (int f = 0; f < 100; ++f) Frame();
    EXPECT_TRUE(OnLevel(3, guns));
    // The launchers are idle: nothing thrown in the firing frames.
    const int16_t headings[2] = {int16_t(Children(reactor, &ReactorLauncherExec)[0]->objectWork->ang.y),
                                 int16_t(Children(reactor, &ReactorLauncherExec)[1]->objectWork->ang.y)};
    SetPlayer(0, 0, {300.0f, 0.0f, 200.0f});  // within range, before the launchers
    for (uint32_t f = 0; f < 130; ++f) {
        StageFrameCounter = f;
        Frame();
    }
    EXPECT_EQ(stagetest::CountTasks(3, "DrrTamaExec"), 1) << "only the gun's ball";
    EXPECT_EQ(int16_t(Children(reactor, &ReactorLauncherExec)[0]->objectWork->ang.y), headings[0]);
    EXPECT_EQ(int16_t(Children(reactor, &ReactorLauncherExec)[1]->objectWork->ang.y), headings[1]);
}

TEST_F(ReactorTest, ABallLivesAtMost1201FramesAnd181AfterPlayer0LeavesItsLeash) {
    struct Case {
        int leaveBefore;  // the frame before which player 0 leaves (0: never)
        VxVector away;    // where player 0 goes
        int lastAlive;    // the last frame after which the ball still lives
    };
    const Case cases[] = {
        {0, {0.0f, 0.0f, 0.0f}, 1201},
        {100, {0.0f, 0.0f, -700.0f}, 99 + 182},
        {300, {0.0f, 700.0f, 0.0f}, 299 + 182},  // straight above: height counts
        {1100, {0.0f, 0.0f, -700.0f}, 1201},     // past age 1020 leaving changes nothing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.leaveBefore);
        ResetWorld();
        const VxVector at = {700.0f, 0.0f, 0.0f};  // beyond homing (500)
        const VxVector still = {0.0f, 0.0f, 0.0f};
        const VxVector centre = {0.0f, 0.0f, 0.0f};
        Task* ball = LaunchEnergyBallLeashed(&at, &still, &centre, 600.0f);
        ASSERT_NE(ball, nullptr);
        for (int f = 1; f <= c.lastAlive + 1; ++f) {
            if (f == c.leaveBefore) SetPlayer(0, 0, c.away);
            Frame();
            if (f == c.lastAlive) {
                ASSERT_TRUE(OnLevel(3, ball)) << f;
            }
        }
        EXPECT_FALSE(OnLevel(3, ball));
    }
}

TEST_F(ReactorTest, LaunchersFireOnlyInFrames0To29Of130WithBit1Set) {
    Task* reactor = Reactor();
    ASSERT_EQ(Children(reactor, &ReactorLauncherExec).size(), 2u);
    SetPlayer(0, 0, {300.0f, 0.0f, 0.0f});
    int fired = 0;
    for (uint32_t f = 0; f < 1300; ++f) {
        StageFrameCounter = f;
        const int before = stagetest::CountTasks(3, "DrrTamaExec");
        ExecTaskLevel(2);
        const int thrown = stagetest::CountTasks(3, "DrrTamaExec") - before;
        if (thrown > 0) {
            EXPECT_LT(f % 130, 30u) << f;
            EXPECT_NE(f & 2u, 0u) << f;
            for (Task* b : stagetest::Tasks(3, "DrrTamaExec")) EXPECT_EQ(b->objectWork->nextAction, 1);
        }
        fired += thrown;
        ExecTaskLevel(3);
        for (Task* p : players_)
            if (p != nullptr) CollisionRegister(p);
        CollisionPass();
        SweepDeferredFree(0);
    }
    // 10 windows of 15 eligible frames, two launchers, chance 0.08: 24 on average.
    EXPECT_GE(fired, 8);
    EXPECT_LE(fired, 45);
}

TEST_F(ReactorTest, ALauncherTurnsAtMost32AFrameAndStaysWithin11Point25DegreesOfHeadingPlus90) {
    const int32_t heading = 0x1000;
    struct Case {
        VxVector player;
    };
    const Case cases[] = {
        {{0.0f, 0.0f, 3000.0f}}, {{0.0f, 0.0f, -3000.0f}}, {{-3000.0f, 0.0f, 0.0f}}, {{3000.0f, 0.0f, 400.0f}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.player.z);
        ResetWorld();
        Task* reactor = Reactor({0.0f, 0.0f, 0.0f}, heading);
        reactor->setEntry->unloadRangeSquared = 0.0f;  // kept while the player stands far off
        Task* launcher = Children(reactor, &ReactorLauncherExec)[0];
        SetPlayer(0, 0, c.player);
        const int32_t rest = heading + 0x4000;
        int32_t last = 0;
        for (int f = 0; f < 400; ++f) {
            ExecTaskLevel(2);
            const int32_t h = launcher->objectWork->ang.y;
            EXPECT_LE(std::abs(ReactorSigned16(h - rest)), 0x800) << f;
            if (f > 0) {
                EXPECT_LE(std::abs(ReactorSigned16(h - last)), 32) << f;
            }
            last = h;
        }
        const VxVector& l = launcher->objectWork->pos;
        const int32_t target = AngleOf(l.x - c.player.x, l.z - c.player.z);
        const int32_t want = rest + std::clamp(ReactorSigned16(target - rest), -0x800, 0x800);
        EXPECT_LE(std::abs(ReactorSigned16(last - want)), 5) << "settles on the target, or at the edge";
    }
}

TEST_F(ReactorTest, TheManagersReactorFreesItselfBeyond410OfEveryViewer) {
    // Its loader frees it before making anything when no viewer is near.
    SetPlayer(0, 0, {411.0f, 0.0f, 0.0f});
    Task* away = Reactor({0.0f, 0.0f, 0.0f}, 0, true);
    EXPECT_EQ(away->exec, &FreeTask);
    EXPECT_EQ(away->child, nullptr);
    EXPECT_EQ(away->velocityWork, nullptr);
    Frame();

    SetPlayer(0, 0, {409.0f, 0.0f, 0.0f});
    Task* reactor = Reactor({0.0f, 0.0f, 0.0f}, 0, true);
    ASSERT_EQ(reactor->exec, &ReactorExec);
    for (int f = 0; f < 3; ++f) Frame();
    EXPECT_EQ(reactor->exec, &ReactorExec);
    SetPlayer(0, 0, {0.0f, 0.0f, 411.0f});
    ExecTaskLevel(2);
    EXPECT_EQ(reactor->exec, &FreeTask);
    Frame();
    EXPECT_FALSE(OnLevel(2, reactor));
    EXPECT_EQ(DoryokuroTask, nullptr);
    EXPECT_EQ(DoryokuroPartTask, nullptr) << "the core goes with it";
}

TEST_F(ReactorTest, TheDestructorsFreeTheirRecordsAndClearTheirSlots) {
    Task* reactor = Reactor();
    ASSERT_NE(reactor->velocityWork, nullptr) << "the body node";
    ReactorDestroy(reactor);
    EXPECT_EQ(reactor->velocityWork, nullptr);
    EXPECT_EQ(DoryokuroTask, nullptr);
    Task* core = DoryokuroPartTask;
    ASSERT_NE(core, nullptr);
    ReactorCoreDestroy(core);
    EXPECT_EQ(core->velocityWork, nullptr);
    EXPECT_EQ(DoryokuroPartTask, nullptr);

    const VxVector at = {0.0f, 0.0f, 100.0f}, still = {0.0f, 0.0f, 0.0f};
    Task* ball = LaunchEnergyBall(&at, &still);
    ASSERT_NE(ball, nullptr);
    ASSERT_NE(ball->userWork, nullptr);
    ASSERT_NE(ball->velocityWork, nullptr);
    EnergyBallDestroy(ball);
    EXPECT_EQ(ball->userWork, nullptr);
    EXPECT_EQ(ball->velocityWork, nullptr);
    // Freed again by the kernel: nothing is freed twice (the held-block count
    // is checked when the scene ends).
    FreeTask(ball);
    FreeTask(reactor);
}

// ---- Drawing

class ReactorDrawTest : public stagetest::StageDrawScene<Stg24MachineDataOverride> {};

TEST_F(ReactorDrawTest, AnEnergyBallBlinksAtTheEndOfItsLife) {
    // The core a teal quad; the shells off screen.
    stagetest::ColourQuadNode core{-0.3f, 0.3f, -0.3f, 0.3f, 0x20, 0xC0, 0xC0};
    stagetest::ColourQuadNode shell{-0.05f, 0.05f, -0.05f, 0.05f, 0xFF, 0x00, 0x00};
    shell.node.pos[0] = 40.0f;
    Stg24MachineDataOverride[int(Stg24MachineData::EnergyBallCore)] = &core.node;
    for (Stg24MachineData s : {Stg24MachineData::EnergyBallShell0, Stg24MachineData::EnergyBallShell1,
                               Stg24MachineData::EnergyBallShell2, Stg24MachineData::EnergyBallShell3})
        Stg24MachineDataOverride[int(s)] = &shell.node;
    const VxVector at = {0.0f, 0.0f, 0.0f}, still = {0.0f, 0.0f, 0.0f};
    Task* ball = LaunchEnergyBallLeashed(&at, &still, &at, 600.0f);
    ASSERT_NE(ball, nullptr);
    struct Case {
        uint16_t age;
        bool shown;
    };
    // Past 1080 it shows only on ages whose bit 1 is clear.
    for (const Case c : {Case{0, true}, Case{1000, true}, Case{1080, true}, Case{1082, false}, Case{1083, false},
                         Case{1084, true}, Case{1198, false}, Case{1200, true}}) {
        SCOPED_TRACE(c.age);
        ball->objectWork->spare = c.age;
        const uint32_t centre = At(Draw(&EnergyBallDisplay, ball), 0.0f, 0.0f);
        if (c.shown) {
            EXPECT_TRUE(modeltest::Near(centre, 0x20C0C0u, 24)) << std::hex << centre;
        } else {
            EXPECT_EQ(centre, 0u) << std::hex << centre;
        }
    }
    FreeTask(ball);
}

// ---- The sample tree's records

class ReactorSampleDataTest : public stagetest::StageModuleTest {
protected:
    void TearDown() override {
        PlayerTasks[0] = nullptr;
        PlayerObjectWorks[0] = nullptr;
        StageModuleTest::TearDown();
    }
};

TEST_F(ReactorSampleDataTest, TheFixtureWritesEveryRecordTheMachinesLookUp) {
    fixture::PeDataModuleBuilder b;
    fixture::AddStage24ReactorData(b, {"tex0"});
    tree_.Write("resource/gd_PC/DLL/Win32/Data_DLL.dll", b.Build());
    ASSERT_EQ(LoadDataModule(), 1);
    auto& finds = Stg24MachineFinds();
    for (Stg24MachineData item :
         {Stg24MachineData::ReactorScroll, Stg24MachineData::ReactorBody, Stg24MachineData::ReactorPistonA,
          Stg24MachineData::ReactorPistonB, Stg24MachineData::ReactorFixedA, Stg24MachineData::ReactorFixedB,
          Stg24MachineData::ReactorCore, Stg24MachineData::ReactorBall, Stg24MachineData::ReactorLauncherA,
          Stg24MachineData::ReactorLauncherB, Stg24MachineData::EnergyBallCore, Stg24MachineData::EnergyBallShell0,
          Stg24MachineData::EnergyBallShell1, Stg24MachineData::EnergyBallShell2, Stg24MachineData::EnergyBallShell3,
          Stg24MachineData::Gun})
        EXPECT_NE(finds.Mesh(item), nullptr) << finds.Name(item);
    for (Stg24MachineData item :
         {Stg24MachineData::ReactorTexlistA, Stg24MachineData::ReactorTexlistB, Stg24MachineData::ReactorBallTexlistA,
          Stg24MachineData::ReactorBallTexlistB, Stg24MachineData::EnergyBallTexlistA,
          Stg24MachineData::EnergyBallTexlistB, Stg24MachineData::GunTexlist})
        EXPECT_NE(finds.Texlist(item, 1), nullptr) << finds.Name(item);
    auto& shutter = station_shutter::ShutterFinds(&station_shutter::kShutterStage24);
    for (int i = 0; i <= int(station_shutter::ShutterData::Closed); ++i)
        EXPECT_NE(shutter.Mesh(station_shutter::ShutterData(i)), nullptr) << i;

    // A reactor over them: the body and the core are solid, and all nine
    // balls down break it into the table's 8 pieces.
    ObjectWork* hero = nullptr;
    if (Task* p = CreateTaskWithWorks(kTaskWorkObject, 1, &EmptyFunction, "player")) {
        static const CollisionShape kBody = {0, kShapeSphere, 0, 0, 0, {0, 0, 0}, 5, 0, 0, 0, 0, 0};
        CollisionInit(p, &kBody, 1, 0);
        PlayerTasks[0] = p;
        PlayerObjectWorks[0] = hero = p->objectWork;
    }
    ASSERT_NE(hero, nullptr);
    Task* reactor = CreateTaskWithWorks(kTaskWorkObject | kTaskWorkAux, 2, &LoadObjectReactor, "reactor");
    reactor->exec(reactor);
    ASSERT_EQ(reactor->exec, &ReactorExec);
    int solids = 0;
    for (int i = 0; i < LandDynamicCount; ++i)
        if (LandDynamicList[i].owner == reactor || LandDynamicList[i].owner == DoryokuroPartTask) ++solids;
    EXPECT_EQ(solids, 2);
    const int pieces = CountPieces();
    std::vector<Task*> balls = Children(reactor, &ReactorBallExec);
    for (int round = 0; round < 2; ++round) {
        for (Task* ball : balls) ball->objectWork->flags = uint16_t(ball->objectWork->flags | 0x4);
        ExecTaskLevel(2);
        SweepDeferredFree(0);
    }
    ExecTaskLevel(2);
    EXPECT_EQ(CountPieces() - pieces, 8);
    EXPECT_FALSE(stagetest::SaidContaining("korvaleStg24")) << "no record said missing";
    FreeAllTasks();
    SweepDeferredFree(1);
}

}  // namespace
