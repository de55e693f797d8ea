// The ghost boss's fight, scripted headless by positions, actions and forced
// shape flags over a motion table of our own: the volleys and circling by
// health, the fire sweep's length, the companion's call angles, the shrink
// after the companion's ghost is knocked out, the catch of the roaming boss,
// the hits that cost health up to the stage clear, the fading and regrowing
// when the sand runs low, the roam patterns by health, and the destructor
// clearing what its slots held.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

#include "platform/crt.h"
#include "port/vx_angle.h"
#include "port/vx_motionctl.h"
#include "src/boss/common/boss_common.h"
#include "src/boss/murkane/bogy.h"
#include "src/boss/murkane/bogy_fire.h"
#include "src/boss/murkane/murkane.h"
#include "src/boss/murkane/murkane_data.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/main_gc.h"
#include "src/kernel/memory.h"
#include "src/kernel/sequence.h"
#include "src/kernel/task.h"
#include "src/land/c_colli.h"
#include "src/land/land.h"
#include "src/player/move_work.h"
#include "src/player/player.h"
#include "src/player/player_input.h"
#include "src/stagecommon/chamber_sandglass.h"
#include "port/qtx_datadll.h"
#include "src/boss/murkane/bogy_tail.h"
#include "support/player_slots.h"
#include "support/resource_tree.h"
#include "tests/support/plain_sound_table.h"
#include "tools/fixture/pe_writer.h"
#include "tools/fixture/sample_stage63_boss.h"

namespace bogy_fight_test {

constexpr double kFightPi = 3.14159265358979323846;
constexpr float kCentreX = 200.0f, kCentreZ = 0.0f, kFloor = -40.0f;

MotionTableEntry Row(uint16_t loop, int32_t next, float end, float speed = 1.0f) {
    MotionTableEntry e{};
    e.loopMode = loop;
    e.next = next;
    e.blendFrames = 4;
    e.end = end;
    e.speed = speed;
    return e;
}

// Idle loops; throws, descend, sweep, shrink, lunge, regrow hold their ends;
// the descend leads into the sweep, the circle's start into the circle, the
// knock into the flapping, the warp's and sweep's ends back to the idle.
std::vector<MotionTableEntry> FightMotionTable() {
    std::vector<MotionTableEntry> t(24, Row(kMotionLoopHold, -1, 12.0f));
    t[0] = Row(kMotionLoopWrapLate, -1, 7.0f, 0.1f);
    t[6] = Row(kMotionLoopBlendNext, 7, 12.0f);
    t[11] = Row(kMotionLoopWrap, -1, 20.0f);
    t[13] = Row(kMotionLoopBlendNext, 14, 10.0f);
    t[14] = Row(kMotionLoopWrap, -1, 10.0f);
    t[17] = Row(kMotionLoopBlendNext, 13, 10.0f);
    t[18] = Row(kMotionLoopBlendNext, 19, 10.0f);
    t[19] = Row(kMotionLoopWrap, -1, 20.0f);
    t[21] = Row(kMotionLoopBlendNext, 0, 10.0f);
    t[22] = Row(kMotionLoopBlendNext, 0, 10.0f);
    return t;
}

// Degrees about the arena centre of a point (atan2(x - 200, z)).
double AngleAbout(const VxVector& p) { return std::atan2(p.x - kCentreX, p.z - kCentreZ) * 180.0 / kFightPi; }
double Wrap180(double d) {
    while (d > 180.0) d -= 360.0;
    while (d < -180.0) d += 360.0;
    return d;
}

class BogyFightTest : public ::testing::Test {
protected:
    void SetUp() override {
        InstallAllocatorTable();
        FreeAllTasks();
        SweepDeferredFree(1);
        aside_.Take(true, false);
        LandInitBuffers();
        CollisionResetAll();
        crt::srand(63);
        savedFrame_ = GlobalFrameCounter;
        GlobalFrameCounter = 1;
        StageEnded = 0;
        ResultPoseActive = 0;
        StageTransitionActive = 0;
        sounds_.Start({0});
        table_ = FightMotionTable();
        MurkaneDataOverride[int(MurkaneData::BossMotions)] = table_.data();
        MakePlayer();
    }
    void TearDown() override {
        if (player_ != nullptr) player_->userWork = nullptr;
        FreeAllTasks();
        SweepDeferredFree(1);
        for (int p = 0; p < 2; ++p) {
            PlayerTasks[p] = nullptr;
            PlayerObjectWorks[p] = nullptr;
            PlayerWorks[p] = nullptr;
        }
        MurkaneDataOverride[int(MurkaneData::BossMotions)] = nullptr;
        sounds_.Stop();
        aside_.Restore();
        LandFreeBuffers();
        GlobalFrameCounter = savedFrame_;
        StageEnded = 0;
        StageTransitionActive = 0;
        StageIntroActive = 0;
        EXPECT_EQ(GetBossBogyTask(), nullptr);
    }
    void MakePlayer() {
        player_ = CreateTaskWithWorks(kTaskWorkObject, 1, EmptyFunction, "player");
        ASSERT_NE(player_, nullptr);
        work_ = PlayerWork{};
        work_.physics.freeRunSpeed = 3.0f;
        player_->objectWork->kind = 1;
        player_->userWork = reinterpret_cast<TaskUserWork*>(&work_);
        const CollisionShape body = {0, kShapeSphere, 0, 0, 0, {0.0f, 0.0f, 0.0f}, 4.0f, 0.0f, 0.0f, 0, 0, 0};
        CollisionInit(player_, &body, 1, 0);
        PlayerTasks[0] = player_;
        PlayerObjectWorks[0] = player_->objectWork;
        PlayerWorks[0] = &work_;
    }
    Task* MakeBoss(float health = 4.0f) {
        Task* t = CreateBossBogy({0.0f, kFloor, 0.0f}, 0, {kCentreX, kFloor, kCentreZ});
        EXPECT_NE(t, nullptr);
        if (t != nullptr) GetBogyBossWork(t)->health = health;
        return t;
    }
    ObjectWork* Boss() { return GetBossBogyTask()->objectWork; }
    uint8_t State() { return GetBossBogyState(); }
    uint8_t Sub() { return Boss()->nextAction; }
    BossWork* Work() { return GetBogyBossWork(GetBossBogyTask()); }
    BogyWork* Bogy() { return GetBogyWork(GetBossBogyTask()); }
    ObjectWork* Player() { return player_->objectWork; }

    // One logic step: the object levels, the player's record, the collision
    // pass.
    void Step() {
        for (int level = 2; level <= 5; ++level) ExecTaskLevel(level);
        CollisionRegister(player_);
        CollisionPass();
        SweepDeferredFree(0);
        ++GlobalFrameCounter;
    }
    // Player 0 kept 130 from the boss, 55 degrees off its way round toward
    // the outside: near enough to be watched, too far for a lunge, angled
    // about the centre nearer the boss than the companion (no call).
    void FollowBoss() {
        const VxVector b = Boss()->pos;
        const double a = std::atan2(b.x - kCentreX, b.z - kCentreZ);
        const double sign = (Boss()->flags & kBogyFlagReversed) != 0 ? -1.0 : 1.0;
        const double tx = std::cos(a) * sign, tz = -std::sin(a) * sign;  // along the way round
        const double ox = std::sin(a), oz = std::cos(a);                 // outward
        const double c = std::cos(55.0 * kFightPi / 180.0), s = std::sin(55.0 * kFightPi / 180.0);
        Player()->pos = {float(b.x + 130.0 * (c * tx + s * ox)), kFloor, float(b.z + 130.0 * (c * tz + s * oz))};
    }
    // Steps until the state is reached (false after `limit` steps).
    bool RunUntilState(uint8_t state, int limit, bool follow = true) {
        for (int i = 0; i < limit; ++i) {
            if (State() == state) return true;
            if (follow) FollowBoss();
            Step();
        }
        return State() == state;
    }
    // The companion's ghost task.
    Task* Ghost() { return BogyCompanionGhost(Bogy()->companion); }
    // The ghost's body shape disabled: knocked out.
    void KnockOutGhost() {
        Task* g = Ghost();
        ASSERT_NE(g, nullptr);
        ASSERT_NE(g->objectWork->collision, nullptr);
        ASSERT_GT(g->objectWork->collision->shapeCount, 0);
        g->objectWork->collision->shapes[0].flags |= kShapeDisabled;
    }
    // From the intro to the roaming small boss.
    void ToRoam() {
        ASSERT_TRUE(RunUntilState(kBogyDrift, 400));
        Step();
        KnockOutGhost();
        Player()->pos = {kCentreX + 240.0f, kFloor, 120.0f};
        ASSERT_TRUE(RunUntilState(kBogyShrink, 5, false));
        ASSERT_TRUE(RunUntilState(kBogyRoam, 1500, false));
    }
    // A player hit on the boss's record for its next step.
    void Touch() {
        CollisionRecord* r = Boss()->collision;
        ASSERT_NE(r, nullptr);
        r->hits[0] = {10, 0, 0, player_};
        r->hits[1].partnerShape = 0xFF;
        r->hits[1].partner = nullptr;
        r->hitCount = 1;
    }
    void ForceDamage() {
        CollisionRecord* r = Boss()->collision;
        ASSERT_NE(r, nullptr);
        r->flags = uint16_t(r->flags | kCollisionDamaged);
    }
    // The held bowls now alive (level-3 fire-bowl tasks in their held state).
    std::set<Task*> HeldBowls() {
        std::set<Task*> out;
        Task* head = TaskLevelHeads[3];
        if (head == nullptr) return out;
        Task* t = head;
        do {
            if (t->exec == &BogyFireBowlExec && t->objectWork != nullptr && t->objectWork->action == 0) out.insert(t);
            t = t->next;
        } while (t != nullptr && t != head);
        return out;
    }

    std::vector<MotionTableEntry> table_;
    sampletest::PlayerSlotsAside aside_;
    soundtest::PlainSoundTables sounds_;
    Task* player_ = nullptr;
    PlayerWork work_{};
    uint32_t savedFrame_ = 0;
};

// At health 4 and 3 the drift leads straight to a volley of 4 bowls; at 2
// and 1 the boss circles 600 frames first, then throws 6 and 8.
TEST_F(BogyFightTest, TheVolleyFollowsTheDriftOrACircleOf600FramesByHealth) {
    struct Case {
        float health;
        int circleFrames;
        int bowls;
    } const cases[] = {{4.0f, 0, 4}, {3.0f, 0, 4}, {2.0f, 600, 6}, {1.0f, 600, 8}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.health);
        Task* boss = MakeBoss(c.health);
        ASSERT_NE(boss, nullptr);
        ASSERT_TRUE(RunUntilState(kBogyDrift, 400));
        std::vector<uint8_t> states;
        int circle = 0;
        int thrown = 0;
        std::set<Task*> previous;
        for (int i = 0; i < 4000 && State() != kBogySweep; ++i) {
            if (states.empty() || states.back() != State()) states.push_back(State());
            if (State() == kBogyCircle) ++circle;
            FollowBoss();
            Step();
            const std::set<Task*> now = HeldBowls();
            for (Task* t : now) {
                if (previous.count(t) == 0) ++thrown;
                // Held at the boss, wherever it has gone round the track.
                const VxVector at = t->objectWork->pos, boss = Boss()->pos;
                EXPECT_LT(std::hypot(at.x - boss.x, at.z - boss.z), 100.0f);
            }
            previous = now;
        }
        ASSERT_EQ(State(), kBogySweep);
        const std::vector<uint8_t> want =
            c.circleFrames != 0 ? std::vector<uint8_t>{1, 2, 4} : std::vector<uint8_t>{1, 4};
        EXPECT_EQ(states, want);
        EXPECT_EQ(circle, c.circleFrames);
        EXPECT_EQ(thrown, c.bowls);
        FreeTask(boss);
        SweepDeferredFree(1);
    }
}

// The fire sweep burns the phase row's seconds: 900 frames at health 4, 600
// below, then the boss drifts again.
TEST_F(BogyFightTest, TheFireSweepLasts900FramesAtHealth4And600Below) {
    struct Case {
        float health;
        int frames;
    } const cases[] = {{4.0f, 900}, {3.0f, 600}, {1.0f, 600}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.health);
        Task* boss = MakeBoss(c.health);
        ASSERT_NE(boss, nullptr);
        ASSERT_TRUE(RunUntilState(kBogySweep, 4000));
        // The sweep burns from the moment its controller is made.
        int guard = 0;
        while (Sub() < 3 && guard++ < 2000) {
            FollowBoss();
            Step();
        }
        ASSERT_EQ(State(), kBogySweep);
        Task* sweep = Bogy()->attack;
        ASSERT_NE(sweep, nullptr);
        EXPECT_EQ(sweep->exec, &BogyFireSweepExec);
        while (Sub() == 3 && guard++ < 4000) {
            FollowBoss();
            Step();
        }
        ASSERT_EQ(Sub(), 4);
        int burning = 0;
        while (State() == kBogySweep && burning < 2000) {
            FollowBoss();
            Step();
            ++burning;
        }
        EXPECT_EQ(burning, c.frames);
        EXPECT_EQ(State(), kBogyDrift);
        EXPECT_EQ(Bogy()->attack, nullptr);
        FreeTask(boss);
        SweepDeferredFree(1);
    }
}

// The companion calls the boss when player 0 comes within its angle of the
// companion's ghost about the arena centre (71.7, 86.0, 113.0 and 143.3
// degrees at health 4 to 1) and is no nearer the boss: the boss follows it
// (state 3).
TEST_F(BogyFightTest, TheCompanionCallsAtItsAngleForTheHealth) {
    struct Case {
        float health;
        double degrees;
    } const cases[] = {{4.0f, 71.7}, {3.0f, 86.0}, {2.0f, 113.0}, {1.0f, 143.3}};
    for (const Case& c : cases) {
        for (const double off : {-1.5, 1.5}) {
            SCOPED_TRACE(std::to_string(c.health) + " " + std::to_string(off));
            Task* boss = MakeBoss(c.health);
            ASSERT_NE(boss, nullptr);
            ASSERT_TRUE(RunUntilState(kBogyDrift, 400));
            FollowBoss();
            Step();
            ASSERT_EQ(State(), kBogyDrift);
            // On the far side of the ghost from the boss, G degrees from the
            // ghost about the centre.
            const VxVector g = Ghost()->objectWork->pos;
            const double ghost = AngleAbout(g), bossAngle = AngleAbout(Boss()->pos);
            const double away = Wrap180(ghost - bossAngle) >= 0.0 ? 1.0 : -1.0;
            const double a = (ghost + away * (c.degrees + off)) * kFightPi / 180.0;
            Player()->pos = {float(kCentreX + 250.0 * std::sin(a)), kFloor, float(kCentreZ + 250.0 * std::cos(a))};
            ASSERT_GE(std::fabs(Wrap180(AngleAbout(Player()->pos) - bossAngle)),
                      std::fabs(Wrap180(AngleAbout(Player()->pos) - ghost)));
            Step();
            EXPECT_EQ(State(), off < 0.0 ? kBogyFollow : kBogyDrift);
            FreeTask(boss);
            SweepDeferredFree(1);
        }
    }
}

// The companion's ghost knocked out: the sand timer is thrown toward the
// centre, the boss shrinks (state 8) and, once the timer runs, roams small
// (state 10).
TEST_F(BogyFightTest, KnockingOutTheGhostSendsTheTimerToTheCentreAndTheBossShrinksThenRoams) {
    Task* boss = MakeBoss();
    ASSERT_NE(boss, nullptr);
    ASSERT_TRUE(RunUntilState(kBogyDrift, 400));
    Task* sand = Bogy()->sandTimer;
    ASSERT_NE(sand, nullptr);
    EXPECT_EQ(sand->objectWork->action, kSandglassHeld);
    Step();
    KnockOutGhost();
    Player()->pos = {kCentreX + 240.0f, kFloor, 120.0f};
    const auto centreDistance = [&] {
        const VxVector p = sand->objectWork->pos;
        return std::hypot(p.x - kCentreX, p.z - kCentreZ);
    };
    const float before = centreDistance();
    Step();
    EXPECT_EQ(State(), kBogyShrink);
    EXPECT_EQ(sand->objectWork->action, kSandglassThrown);
    std::vector<uint8_t> states = {State()};
    bool ran = false;
    for (int i = 0; i < 1500 && State() != kBogyRoam; ++i) {
        Step();
        if (states.back() != State()) states.push_back(State());
        ran = ran || sand->objectWork->action == kSandglassRun;
    }
    EXPECT_TRUE(ran);
    EXPECT_LT(centreDistance(), before);
    EXPECT_EQ(states, (std::vector<uint8_t>{kBogyShrink, kBogyRoam}));
    FreeTask(boss);
}

// The roaming boss touched asks player 0 for a floor dig (61) on the floor
// and a wall dig (65) on the column; only the dig's turn (62 or 66)
// completes the catch (state 11).
TEST_F(BogyFightTest, ATouchAsksForTheDigAndOnlyItsTurnCompletesTheCatch) {
    struct Case {
        float health;  // 4: roams the floor; 2: climbs the column
        int request;
        int turn;
    } const cases[] = {{4.0f, 61, 62}, {2.0f, 65, 66}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.request);
        Task* boss = MakeBoss(c.health);
        ASSERT_NE(boss, nullptr);
        ToRoam();
        if (c.health == 2.0f) {
            // Up the column (pattern 9 or 7) before the touch.
            for (int i = 0; i < 600 && Bogy()->pattern != 9 && Bogy()->pattern != 7; ++i) Step();
            ASSERT_TRUE(Bogy()->pattern == 9 || Bogy()->pattern == 7);
        }
        // Standing, digging (either kind) or hurt: no catch.
        for (const int action : {0, 61, 65, 15}) {
            work_.requestCount = 0;
            Player()->action = uint8_t(action);
            Touch();
            Step();
            EXPECT_EQ(State(), kBogyRoam) << action;
            ASSERT_GE(work_.requestCount, 1);
            EXPECT_EQ(work_.requests[0], c.request);
        }
        Player()->action = uint8_t(c.turn);
        Touch();
        Step();
        EXPECT_EQ(State(), kBogyKnocked);
        FreeTask(boss);
        SweepDeferredFree(1);
    }
}

// Four hits while the knocked-away boss is catchable (subs 3 and 4) clear the
// stage once; hits while it recoils (sub 5) cost nothing.
TEST_F(BogyFightTest, FourHitsInSubs3And4ClearTheStageOnceAndRecoilHitsCostNothing) {
    Task* boss = MakeBoss();
    ASSERT_NE(boss, nullptr);
    ToRoam();
    Player()->action = 62;
    Touch();
    Step();
    ASSERT_EQ(State(), kBogyKnocked);
    Player()->action = 0;
    Player()->pos = {kCentreX, 400.0f, kCentreZ};
    for (int hit = 1; hit <= 4; ++hit) {
        SCOPED_TRACE(hit);
        int guard = 0;
        while (Sub() != 3 && Sub() != 4 && guard++ < 400) Step();
        ASSERT_TRUE(Sub() == 3 || Sub() == 4) << int(Sub());
        ForceDamage();
        Step();
        EXPECT_FLOAT_EQ(Work()->health, 4.0f - float(hit));
        if (hit == 4) break;
        ASSERT_EQ(Sub(), 5);
        // A hit while recoiling does nothing.
        ForceDamage();
        Step();
        EXPECT_FLOAT_EQ(Work()->health, 4.0f - float(hit));
        EXPECT_EQ(Sub(), 5);
    }
    EXPECT_EQ(State(), kBogyDefeat);
    int clears = 0;
    for (int i = 0; i < 3000; ++i) {
        Step();
        if (StageTransitionActive != 0) {
            ++clears;
            StageTransitionActive = 0;
            StageIntroActive = 0;
        }
    }
    EXPECT_EQ(clears, 1);
    FreeTask(boss);
}

// Knocked away and catchable, the boss fades when under 120 frames of sand
// are left (sub 6); a hit then costs nothing, and it goes to regrow.
TEST_F(BogyFightTest, AHitWhileTheKnockedBossFadesCostsNothing) {
    Task* boss = MakeBoss();
    ASSERT_NE(boss, nullptr);
    ToRoam();
    Player()->action = 62;
    Touch();
    Step();
    ASSERT_EQ(State(), kBogyKnocked);
    Player()->action = 0;
    Player()->pos = {kCentreX, 400.0f, kCentreZ};
    for (int i = 0; i < 1500 && Sub() != 6; ++i) Step();
    ASSERT_EQ(Sub(), 6);
    EXPECT_LT(GetBogySandglassRemaining(kBogySandKey), 120.0f);
    EXPECT_NE(Boss()->flags & kBogyFlagTranslucent, 0);
    for (int i = 0; i < 5 && State() == kBogyKnocked; ++i) {
        ForceDamage();
        Step();
        EXPECT_FLOAT_EQ(Work()->health, 4.0f);
    }
    for (int i = 0; i < 200 && State() == kBogyKnocked; ++i) Step();
    EXPECT_EQ(State(), kBogyRegrow);
    EXPECT_FLOAT_EQ(Work()->health, 4.0f);
    FreeTask(boss);
}

// Under 120 frames of sand left the roaming boss fades (sub 6, translucent),
// a hit then costs nothing, it regrows (state 9) and the companion holds the
// sand timer again; then it drifts.
TEST_F(BogyFightTest, UnderTwoSecondsOfSandTheBossFadesRegrowsAndTheCompanionHoldsTheTimer) {
    Task* boss = MakeBoss();
    ASSERT_NE(boss, nullptr);
    ToRoam();
    Task* sand = Bogy()->sandTimer;
    ASSERT_EQ(sand->objectWork->action, kSandglassRun);
    Player()->pos = {kCentreX, 400.0f, kCentreZ};
    float leftAtFade = -1.0f;
    for (int i = 0; i < 1500 && State() == kBogyRoam; ++i) {
        const float left = GetBogySandglassRemaining(kBogySandKey);
        Step();
        if (Sub() == 6 && leftAtFade < 0.0f) {
            leftAtFade = left;
            EXPECT_NE(Boss()->flags & kBogyFlagTranslucent, 0);
        }
    }
    EXPECT_GE(leftAtFade, 118.0f);
    EXPECT_LT(leftAtFade, 121.0f);
    ASSERT_EQ(State(), kBogyRegrow);
    const float health = Work()->health;
    bool held = false;
    for (int i = 0; i < 2000 && State() != kBogyDrift; ++i) {
        Step();
        held = held || sand->objectWork->action == kSandglassHeld;
    }
    EXPECT_TRUE(held);
    EXPECT_EQ(State(), kBogyDrift);
    EXPECT_EQ(sand->objectWork->action, kSandglassHeld);
    EXPECT_FLOAT_EQ(Work()->health, health);
    FreeTask(boss);
}

// The small boss roams in pattern 8 (inward, then up the column) at health
// 2 and 3, else in pattern 6 (the floor).
TEST_F(BogyFightTest, ItRoamsInPattern8AtHealth2And3Else6) {
    struct Case {
        float health;
        uint8_t pattern;
    } const cases[] = {{4.0f, 6}, {3.0f, 8}, {2.0f, 8}, {1.0f, 6}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.health);
        Task* boss = MakeBoss(c.health);
        ASSERT_NE(boss, nullptr);
        ToRoam();
        Step();
        EXPECT_EQ(Bogy()->pattern, c.pattern);
        FreeTask(boss);
        SweepDeferredFree(1);
    }
}

// The destructor frees what the boss's work slots hold and clears them; the
// boss is forgotten.
TEST_F(BogyFightTest, TheDestructorFreesAndClearsItsSlots) {
    Task* boss = MakeBoss();
    ASSERT_NE(boss, nullptr);
    ASSERT_NE(boss->userWork, nullptr);
    ASSERT_NE(boss->velocityWork, nullptr);
    BogyDestroy(boss);
    EXPECT_EQ(boss->userWork, nullptr);
    EXPECT_EQ(boss->velocityWork, nullptr);
    EXPECT_EQ(GetBossBogyTask(), nullptr);
    EXPECT_EQ(GetBossBogyState(), 255);
    EXPECT_EQ(IsBossBogyReversed(), 255);
    // The task's own free finds nothing more to give back.
    boss->destructor = nullptr;
    FreeTask(boss);
}

// Without its motion table no boss is made.
TEST_F(BogyFightTest, WithoutTheMotionTableNoBossIsMade) {
    MurkaneDataOverride[int(MurkaneData::BossMotions)] = nullptr;
    EXPECT_EQ(CreateBossBogy({0.0f, kFloor, 0.0f}, 0, {kCentreX, kFloor, kCentreZ}), nullptr);
    EXPECT_EQ(GetBossBogyTask(), nullptr);
}

// The sample tree's boss data makes the boss from the data module: its
// motion table, its tree, and tail parts whose vertex lists flutter.
TEST_F(BogyFightTest, TheSampleDataMakesTheBossWithItsTreeAndFlutteringTails) {
    MurkaneDataOverride[int(MurkaneData::BossMotions)] = nullptr;
    testtree::ResourceTree tree;
    fixture::PeDataModuleBuilder module;
    fixture::AddStage63BossData(module);
    tree.Write("resource/gd_PC/DLL/Win32/Data_DLL.dll", module.Build());
    ASSERT_EQ(LoadDataModule(), 1);
    Task* boss = CreateBossBogy({0.0f, kFloor, 0.0f}, 0, {kCentreX, kFloor, kCentreZ});
    ASSERT_NE(boss, nullptr);
    EXPECT_NE(MurkaneFinds().Node(MurkaneData::BossTree), nullptr);
    EXPECT_NE(BogyTailFlutter(Bogy()->tailA), nullptr);
    EXPECT_NE(BogyTailFlutter(Bogy()->tailB), nullptr);
    ASSERT_TRUE(RunUntilState(kBogyDrift, 400));
    FreeTask(boss);
    SweepDeferredFree(1);
    ReleaseDataModule();
}

}  // namespace bogy_fight_test
