// The digger family's digging on generated land: the floor dig sinking from
// the sixth motion frame and the hop out, the wall dig coming out into the
// climb, the refused dig, the find roll walked from find 9 down in single
// precision (a find with no chance never comes up), what each find gives, the
// second dig at the same spot, stage 8's dig point, and when a dig is offered.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/crt.h"
#include "port/vx_texlist.h"
#include "src/land/c_colli.h"
#include "src/figure/brakkon/brakkon.h"
#include "src/kernel/game_flow.h"
#include "src/land/land.h"
#include "src/kernel/main_gc.h"
#include "src/kernel/mode.h"
#include "src/player/player_actions.h"
#include "src/player/player_input.h"
#include "src/player/player_miss.h"
#include "src/player/player_physics.h"
#include "src/player/player_powerup.h"
#include "src/player/player_service.h"
#include "src/player/playerload.h"
#include "src/player/playersub.h"
#include "src/player/score.h"
#include "src/sound/sound.h"
#include "support/land_scene.h"
#include "tools/fixture/prs_compress.h"
#include "tools/fixture/sample_brakkon.h"

namespace {

using namespace landtest;

constexpr uint32_t kActionButton = 0x2;
constexpr uint32_t kDiggable = 0x20;
constexpr uint32_t kBrakkonDigClimbable = kLandSolid | 0x400000;

// The find chances as the family's rules give them (entry 0 unused).
constexpr float kOnePlayer[10] = {0.9f, 0.2f, 0.08f, 0.05f, 0.12f, 0.03f, 0.02f, 0.02f, 0.02f, 0.01f};
constexpr float kVersus[10] = {0.9f, 0.1f, 0.16f, 0.09f, 0.2f, 0.02f, 0.01f, 0.01f, 0.01f, 0.0f};
constexpr float kSecondMission[10] = {0.9f, 0.18f, 0.0f, 0.0f, 0.0f, 0.03f, 0.02f, 0.02f, 0.02f, 0.01f};

// The running sums of the chances from find 9 down to find k, in single
// precision.
std::vector<float> RunningSums(const float* t) {
    std::vector<float> sums(10, 0.0f);
    float s = 0.0f;
    for (int k = 9; k >= 1; --k) {
        s += t[k];
        sums[k] = s;
    }
    return sums;
}

// The find for r: the highest find k with a chance whose running sum r does
// not pass; 0 when r passes every one.
int ExpectedFind(const float* t, float r) {
    const std::vector<float> sums = RunningSums(t);
    for (int k = 9; k >= 1; --k)
        if (t[k] > 0.0f && r <= sums[k]) return k;
    return 0;
}

struct HookLog {
    std::vector<int> notices;
    int markers = 0;
    int empties = 0;
    float emptySize = 0.0f;
    int dust = 0;
};
HookLog g_log;
void OnNotice(int32_t player, int32_t code) { g_log.notices.push_back(player * 100 + code); }
void OnMarker(const VxVector*) { ++g_log.markers; }
void OnEmpty(const VxVector*, float size) {
    ++g_log.empties;
    g_log.emptySize = size;
}
void OnDust(const VxVector*, const VxVector*, float) { ++g_log.dust; }

// Every dust particle with the action and dig frame it came in.
struct Particle {
    uint8_t action;
    int16_t frame;
    VxVector direction;
    float scale;
};
std::vector<Particle> g_particles;
const BrakkonWork* g_digger = nullptr;
const ObjectWork* g_diggerObject = nullptr;
void RecordDust(const VxVector*, const VxVector* direction, float scale) {
    g_particles.push_back({g_diggerObject->action, g_digger->digFrames, *direction, scale});
}

int BrakkonDigCountTasks(int level, TaskCallback exec) {
    Task* head = TaskLevelHeads[level];
    if (head == nullptr) return 0;
    int n = 0;
    Task* t = head;
    do {
        if (t->exec == exec) ++n;
        t = t->next;
    } while (t != head && t != nullptr);
    return n;
}

void Idle(Task*) {}

class BrakkonDigTest : public LandTestBase {
protected:
    void SetUp() override {
        LandTestBase::SetUp();
        CurrentStage = 10;
        TwoPlayerMode = 0;
        MissionNumber = 0;
        DemoMode = 0;
        GameMainState = 0;
        SunglassesMask = 0;
        CurrentDeathZoneList = nullptr;
        std::memset(AltCharacterBytes, 0, sizeof AltCharacterBytes);
        std::memset(CostumeBytes, 0, sizeof CostumeBytes);
        Neutral();
        ResetStageCounters();
        StageRingTotal = HudStageRingTotal = 0;
        g_log = HookLog{};
        const std::string data = tree_.Root() + "/resource/gd_PC";
        std::filesystem::create_directories(data);
        std::string error;
        ASSERT_TRUE(fixture::WriteSampleBrakkon(data, &error)) << error;
    }
    void TearDown() override {
        BrakkonDigDustHook = nullptr;
        BrakkonFindNoticeHook = nullptr;
        BrakkonFindMarkerHook = nullptr;
        BrakkonEmptyFindHook = nullptr;
        CollisionResetAll();
        CollisionPass();
        FreeAllTasks();
        SweepDeferredFree(1);
        vxReleaseAllTextures();
        CurrentStage = 0;
        TwoPlayerMode = 0;
        MissionNumber = 0;
        GameMainState = 0;
        Neutral();
        LandTestBase::TearDown();
    }
    static void Neutral() {
        std::memset(AnalogInput, 0, sizeof AnalogInput);
        std::memset(ControlRecords, 0, sizeof ControlRecords);
        std::memset(ActionButtons, 0, sizeof ActionButtons);
        std::memset(StickPushed, 0, sizeof StickPushed);
    }
    void Pad(uint32_t held) {
        ControlRecord& r = ControlRecords[0];
        r.pressed = held & ~heldBefore_;
        r.released = heldBefore_ & ~held;
        r.held = held;
        r.notHeld = ~held;
        heldBefore_ = held;
    }
    void Step() {
        const VxVector& p = O()->pos;
        LandCollectNear(p.x, p.y, p.z, 200.0f);
        UpdateActionButtonBytes();
        task_->exec(task_);
        RecordPlayerHistory(0);
    }
    // The action machine alone (the dig's own actions have no physics step).
    void Act() { BrakkonActionStep(O(), V(), W(), B()); }
    bool Start(const fixture::LandTableSpec& scene, Task* (*load)(int32_t) = LoadBrakkon) {
        table_ = StartScene(scene);
        if (table_ == nullptr) return false;
        task_ = load(0);
        if (task_ == nullptr) return false;
        W()->upgrades |= kPlayerUpgradeDiggerClaws | kPlayerUpgradeBatNails;
        return true;
    }
    // Standing still on the floor at p.
    void Stand(const VxVector& p) {
        O()->pos = p;
        for (int i = 0; i < 8; ++i) RecordPlayerHistory(0);
        for (int i = 0; i < 6; ++i) Step();
    }
    ObjectWork* O() { return task_->objectWork; }
    PlayerWork* W() { return &B()->player; }
    BrakkonWork* B() { return reinterpret_cast<BrakkonWork*>(task_->userWork); }
    PlayerVelocityWork* V() { return task_->velocityWork; }

    // Steps of a dig going down: each step before the motion's sixth frame
    // leaves the depth, each later one takes 0.4 off. Returns the number of
    // steps that lowered it; `fifty` gets the depth after the fiftieth.
    int SinkAndCount(uint8_t action, float* fifty, int* gated) {
        float expected = 0.0f;
        int lowered = 0;
        *gated = 0;
        for (int i = 0; i < 400 && O()->action == action; ++i) {
            const int16_t m = W()->motion.requested;
            const float f = W()->motion.frame;
            Step();
            if ((m == 90 || m == 95) && f < 6.0f) {
                ++*gated;
                EXPECT_EQ(B()->digDepth, expected) << "step " << i << " frame " << f;
                continue;
            }
            expected -= 0.4f;
            ++lowered;
            EXPECT_EQ(B()->digDepth, expected) << "step " << i;
            if (lowered == 50) *fifty = B()->digDepth;
        }
        return lowered;
    }

    Task* task_ = nullptr;
    LandTable* table_ = nullptr;
    uint32_t heldBefore_ = 0;
};

fixture::LandTableSpec Floor(uint32_t attributes) {
    fixture::LandTableSpec t;
    t.models = {FlatQuad(-400, 400, -100, 100, 0)};
    t.entries = {Entry({0, 0, 0}, 600, attributes, 0)};
    t.visibleCount = 0;
    return t;
}

fixture::LandTableSpec BrakkonDigFloorAndWall(uint32_t wallAttributes) {
    fixture::LandTableSpec t;
    t.models = {FlatQuad(-400, 400, -100, 100, 0), WallX(-150)};
    t.entries = {Entry({0, 0, 0}, 600, kLandSolid, 0), Entry({-150, 50, 0}, 150, wallAttributes, 1)};
    t.visibleCount = 0;
    return t;
}

// An action press on diggable ground digs in: the depth stays until the dig
// motion's sixth frame, then drops 0.4 a step; fifty steps leave -19.99999 in
// single precision, the 51st reaches -20 and turns the dig around; +2 a step
// brings the digger out on the eleventh step with a hop.
TEST_F(BrakkonDigTest, FloorDigSinksFromTheSixthFrameAndHopsOut) {
    ASSERT_TRUE(Start(Floor(kLandSolid | kDiggable)));
    BrakkonDigDustHook = OnDust;
    Stand({100.0f, 0.0f, 0.0f});
    ASSERT_EQ(O()->action, 0);
    ASSERT_NE(W()->surfaceAttributes & kDiggable, 0u);
    crt::srand(7);
    W()->offeredAction = 61;  // picked in the action window over the punch
    Pad(kActionButton);
    Step();
    Pad(0);
    ASSERT_EQ(O()->action, 61);
    EXPECT_EQ(LastVoiceRequested(), 1270);
    float fifty = 0.0f;
    int gated = 0;
    const int lowered = SinkAndCount(61, &fifty, &gated);
    EXPECT_EQ(lowered, 51);
    EXPECT_GT(gated, 0);  // the first frames of the dig motion leave the depth
    EXPECT_NEAR(fifty, -19.99999f, 0.000005f);
    EXPECT_GT(fifty, -20.0f);
    ASSERT_EQ(O()->action, 62);
    EXPECT_GT(g_log.dust, 0);
    // Coming out: +2 a step from the depth reached.
    float depth = B()->digDepth;
    int out = 0;
    for (; out < 40 && O()->action == 62; ++out) {
        Act();
        depth += 2.0f;
        if (O()->action == 62) {
            EXPECT_EQ(B()->digDepth, depth);
        }
    }
    EXPECT_EQ(out, 11);
    EXPECT_EQ(O()->action, 6);
    EXPECT_EQ(W()->motion.requested, 92);
    EXPECT_EQ(W()->localSpeed.y, 2.0f);
    EXPECT_EQ(W()->jumpHold, W()->physics.jumpHoldFrames);
    EXPECT_EQ(B()->lastDig.x, O()->pos.x);
    EXPECT_EQ(B()->lastDig.z, O()->pos.z);
}

// A dig throws a burst of dust every eighth dig frame, from the eighth on:
// 32 particles around the digger (one every 2048 angle units from a random
// start, a random share of each axis, higher while coming out of the floor)
// and one along its up axis; without a dust hook the dig still sounds.
TEST_F(BrakkonDigTest, DustComesInBurstsOfThirtyThreeEveryEighthFrame) {
    ASSERT_TRUE(Start(Floor(kLandSolid | kDiggable)));
    Stand({100.0f, 0.0f, 0.0f});
    ASSERT_EQ(O()->action, 0);
    g_particles.clear();
    g_digger = B();
    g_diggerObject = O();
    BrakkonDigDustHook = RecordDust;
    W()->offeredAction = 61;  // picked in the action window over the punch
    Pad(kActionButton);
    Step();
    Pad(0);
    ASSERT_EQ(O()->action, 61);
    for (int i = 0; i < 400 && O()->action == 61; ++i) Step();
    ASSERT_EQ(O()->action, 62);
    const int down = B()->digFrames;
    for (int i = 0; i < 40 && O()->action == 62; ++i) Act();
    ASSERT_EQ(O()->action, 6);
    ASSERT_FALSE(g_particles.empty());
    ASSERT_EQ(g_particles.size() % 33, 0u);
    int bursts61 = 0, bursts62 = 0;
    for (size_t i = 0; i < g_particles.size(); i += 33) {
        const Particle& first = g_particles[i];
        SCOPED_TRACE(testing::Message() << "burst at frame " << first.frame << " in " << int(first.action));
        EXPECT_EQ(first.frame % 8, 0);
        EXPECT_GE(first.frame, 8);
        const float h = first.action == 62 ? 3.5f : 1.0f;
        (first.action == 62 ? bursts62 : bursts61)++;
        for (size_t j = i; j < i + 32; ++j) {
            const Particle& p = g_particles[j];
            EXPECT_EQ(p.frame, first.frame);
            EXPECT_EQ(p.scale, 1.0f);
            EXPECT_LE(std::fabs(p.direction.x), 1.0f);
            EXPECT_LE(std::fabs(p.direction.z), 1.0f);
            EXPECT_GE(p.direction.y, 0.0f);
            EXPECT_LT(p.direction.y, h);
        }
        // The last one points up the (level) digger's axis.
        const VxVector& up = g_particles[i + 32].direction;
        EXPECT_NEAR(up.x, 0.0f, 1e-6f);
        EXPECT_NEAR(up.y, first.action == 62 ? 2.0f : 1.0f, 1e-6f);
        EXPECT_NEAR(up.z, 0.0f, 1e-6f);
    }
    // Down: one burst per multiple of 8 among the dig frames counted in 61;
    // out: ten more frames are counted (the eleventh step leaves).
    EXPECT_EQ(bursts61, down / 8);
    EXPECT_EQ(bursts62, (down + 10) / 8 - down / 8);
    // Without a hook: no particles, the dig sound every eighth frame still.
    BrakkonDigDustHook = nullptr;
    O()->action = 61;
    W()->motion.requested = 91;
    B()->digDepth = 0.0f;
    B()->digFrames = 7;
    g_particles.clear();
    ResetSoundCallRecord();
    Act();
    EXPECT_TRUE(g_particles.empty());
    EXPECT_EQ(SoundCallCount("PlaySoundEffect"), 1);
    EXPECT_EQ(B()->digFrames, 8);
}

// A wall dig goes down the same way and comes out at +0.4 a step: 52 steps
// from -20.39999 to the climb (69); the coming-out motion follows from -12 on.
TEST_F(BrakkonDigTest, WallDigComesOutInFiftyTwoStepsIntoTheClimb) {
    ASSERT_TRUE(Start(BrakkonDigFloorAndWall(kBrakkonDigClimbable | kDiggable)));
    O()->pos = {-145.0f, 30.0f, 0.0f};
    O()->ang = {0, 0x8000, 0};
    O()->flags = 0;
    O()->action = 6;
    W()->motion.requested = 67;
    PlayerVelocityOf(V())->target = {0, 0x8000, 0};
    W()->localSpeed = {1.0f, -0.5f, 0.0f};
    W()->jumpHold = int16_t(W()->physics.jumpHoldFrames);
    for (int i = 0; i < 8; ++i) RecordPlayerHistory(0);
    for (int i = 0; i < 30 && O()->action != 69; ++i) Step();
    ASSERT_EQ(O()->action, 69);
    for (int i = 0; i < 200 && W()->motion.requested == 106; ++i) Step();
    ASSERT_NE(W()->motion.requested, 106);
    Step();
    ASSERT_EQ(O()->action, 69);
    Pad(kActionButton);
    Step();
    Pad(0);
    ASSERT_EQ(O()->action, 65);
    float fifty = 0.0f;
    int gated = 0;
    EXPECT_EQ(SinkAndCount(65, &fifty, &gated), 51);
    EXPECT_NEAR(fifty, -19.99999f, 0.000005f);
    ASSERT_EQ(O()->action, 66);
    W()->motion.requested = 96;
    float depth = B()->digDepth;
    int out = 0;
    for (; out < 100 && O()->action == 66; ++out) {
        const float before = depth;
        Act();
        depth += 0.4f;
        if (O()->action == 66) {
            EXPECT_EQ(B()->digDepth, depth);
        }
        // The coming-out motion starts on the first step above -12.
        EXPECT_EQ(W()->motion.requested, before > -12.0f ? 98 : 96) << out;
    }
    EXPECT_EQ(out, 52);
    EXPECT_EQ(O()->action, 69);
}

// Where the floor is not diggable the dig is refused with its pose (64,
// motion 94, voice 1272), which ends standing; a wall that is not diggable
// refuses into the climb.
TEST_F(BrakkonDigTest, UndiggableFloorRefusesTheDig) {
    ASSERT_TRUE(Start(Floor(kLandSolid)));
    Stand({100.0f, 0.0f, 0.0f});
    ASSERT_EQ(O()->action, 0);
    W()->offeredAction = 64;  // picked in the action window over the punch
    Pad(kActionButton);
    Step();
    Pad(0);
    ASSERT_EQ(O()->action, 64);
    EXPECT_EQ(W()->motion.requested, 94);
    EXPECT_EQ(LastVoiceRequested(), 1272);
    UpdateActionButtonBytes();  // the press is over
    W()->requestCount = 0;
    W()->motion.requested = 0;  // the pose played
    Act();
    EXPECT_EQ(O()->action, 0);
    O()->action = 68;
    W()->motion.requested = 99;
    Act();
    EXPECT_EQ(O()->action, 68);
    W()->motion.requested = 103;
    Act();
    EXPECT_EQ(O()->action, 69);
}

// The roll at and just above each running sum of the chances, summed from
// find 9 down in single precision: at a sum the find of that sum, just above
// it the next lower find with a chance; a find with chance 0 never comes up,
// so r = 0 gives find 8 in versus play.
TEST_F(BrakkonDigTest, RollsAtAndJustAboveEachRunningSum) {
    const float* tables[3] = {kOnePlayer, kVersus, kSecondMission};
    for (int t = 0; t < 3; ++t) {
        SCOPED_TRACE(t);
        for (int k = 0; k < 10; ++k) EXPECT_EQ(BrakkonDigFindTables[t][k], tables[t][k]) << k;
        const std::vector<float> sums = RunningSums(tables[t]);
        for (int k = 9; k >= 1; --k) {
            if (tables[t][k] == 0.0f) continue;
            int lower = k - 1;
            while (lower > 0 && tables[t][lower] == 0.0f) --lower;
            const float at = sums[k];
            const float above = std::nextafter(at, 2.0f);
            EXPECT_EQ(PickBrakkonDigFind(tables[t], at), k) << k;
            EXPECT_EQ(PickBrakkonDigFind(tables[t], above), lower) << k;
            EXPECT_EQ(ExpectedFind(tables[t], above), lower) << k;
        }
        EXPECT_EQ(PickBrakkonDigFind(tables[t], 32767.0f / 32768.0f), 0);
    }
    EXPECT_EQ(PickBrakkonDigFind(kOnePlayer, 0.0f), 9);
    EXPECT_EQ(PickBrakkonDigFind(kVersus, 0.0f), 8);
    EXPECT_EQ(PickBrakkonDigFind(kSecondMission, std::nextafter(RunningSums(kSecondMission)[5], 2.0f)), 1);
    // Which table: the second mission before versus before one-player play.
    MissionNumber = 1;
    TwoPlayerMode = 1;
    EXPECT_EQ(BrakkonDigFindTable(), BrakkonDigFindTables[2]);
    MissionNumber = 0;
    EXPECT_EQ(BrakkonDigFindTable(), BrakkonDigFindTables[1]);
    TwoPlayerMode = 0;
    EXPECT_EQ(BrakkonDigFindTable(), BrakkonDigFindTables[0]);
}

// What each find gives, in one-player play and in versus play: the notice
// code, rings with both ring tallies of the stage, barriers, the speed-up, a
// life, the hooks and the voices (the rings' voices in one-player play only).
TEST_F(BrakkonDigTest, FindsGiveTheirOutcomes) {
    ASSERT_TRUE(Start(Floor(kLandSolid)));
    BrakkonFindNoticeHook = OnNotice;
    BrakkonFindMarkerHook = OnMarker;
    BrakkonEmptyFindHook = OnEmpty;
    struct Case {
        int find;
        int notice;  // -1 none
        int rings;
        int lives;
        uint16_t status;
        int speedUps;
        int markers, empties;
        int voice;        // one-player play (-1: none asked)
        int versusVoice;  // versus play
    };
    const Case cases[] = {
        {0, -1, 0, 0, 0, 0, 0, 0, 1274, 1274}, {1, -1, 0, 0, 0, 0, 0, 1, 1274, 1274},
        {2, 0, 10, 0, 0, 0, 0, 0, 1276, -1},   {3, 1, 20, 0, 0, 0, 0, 0, 1278, -1},
        {4, 2, 5, 0, 0, 0, 0, 0, 1276, -1},    {5, 3, 0, 0, kPlayerStatusNBarrier, 0, 0, 0, -1, -1},
        {6, 4, 0, 0, 0, 0, 1, 0, 1278, 1278},  {7, 6, 0, 0, kPlayerStatusTBarrier, 0, 0, 0, -1, -1},
        {8, 8, 0, 0, 0, 1, 0, 0, -1, -1},      {9, 10, 0, 1, 0, 0, 0, 0, 1278, 1278},
    };
    for (const uint8_t versus : {uint8_t(0), uint8_t(1)}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "find " << c.find << " versus " << int(versus));
            TwoPlayerMode = versus;
            ResetStageCounters();
            StageRingTotal = HudStageRingTotal = 100;
            W()->status = 0;
            g_log = HookLog{};
            const int speedUps = BrakkonDigCountTasks(2, PlayerSpeedUp);
            const int lives = LiveCounters.lives[0];
            SetLastVoiceRequested(-1);
            GiveBrakkonDigFind(O(), W(), c.find);
            if (c.notice < 0) EXPECT_TRUE(g_log.notices.empty());
            else EXPECT_EQ(g_log.notices, std::vector<int>{c.notice});
            EXPECT_EQ(LiveCounters.rings[0], c.rings);
            EXPECT_EQ(StageRingTotal, 100 + c.rings);
            EXPECT_EQ(HudStageRingTotal, 100 + c.rings);
            EXPECT_EQ(LiveCounters.lives[0], lives + c.lives);
            EXPECT_EQ(W()->status & (kPlayerStatusNBarrier | kPlayerStatusTBarrier), c.status);
            EXPECT_EQ(BrakkonDigCountTasks(2, PlayerSpeedUp), speedUps + c.speedUps);
            EXPECT_EQ(g_log.markers, c.markers);
            EXPECT_EQ(g_log.empties, c.empties);
            if (c.empties > 0) {
                EXPECT_EQ(g_log.emptySize, 3.0f);
            }
            // The barriers say their own words; only the find voices count here.
            if (c.status == 0) {
                EXPECT_EQ(LastVoiceRequested(), versus ? c.versusVoice : c.voice);
            }
        }
    }
}

// The bat's find voices are one higher; the alternatives say nothing.
TEST_F(BrakkonDigTest, TheBatSaysTheVoiceOneHigher) {
    ASSERT_TRUE(Start(Floor(kLandSolid), LoadVelisse));
    SetLastVoiceRequested(-1);
    GiveBrakkonDigFind(O(), W(), 0);
    EXPECT_EQ(LastVoiceRequested(), 1275);
    GiveBrakkonDigFind(O(), W(), 3);
    EXPECT_EQ(LastVoiceRequested(), 1279);
    W()->kind = kBrakkonKindBatAlt;
    SetLastVoiceRequested(-1);
    GiveBrakkonDigFind(O(), W(), 0);
    EXPECT_EQ(LastVoiceRequested(), -1);
}

// The seeded roll picks by r = rand / 32768; a dig within 10 of where the last
// one ended finds nothing whatever the roll, with find 0's voice; nothing at
// all on stages 8, 63 and 90.
TEST_F(BrakkonDigTest, SecondDigAtTheSameSpotFindsNothing) {
    ASSERT_TRUE(Start(Floor(kLandSolid)));
    // A seed whose first roll gives 10 rings (find 2) in one-player play.
    uint32_t seed = 1;
    for (; seed < 100000; ++seed) {
        crt::srand(seed);
        if (ExpectedFind(kOnePlayer, float(crt::rand()) / 32768.0f) == 2) break;
    }
    ASSERT_LT(seed, 100000u);
    O()->pos = {100.0f, 0.0f, 0.0f};
    B()->lastDig = {100.0f, 0.0f, 10.5f};  // beyond 10
    crt::srand(seed);
    RollBrakkonDigFind(O(), W(), B());
    EXPECT_EQ(LiveCounters.rings[0], 10);
    EXPECT_EQ(LastVoiceRequested(), 1276);
    B()->lastDig = {100.0f, 0.0f, 9.5f};  // within 10
    crt::srand(seed);
    RollBrakkonDigFind(O(), W(), B());
    EXPECT_EQ(LiveCounters.rings[0], 10);
    EXPECT_EQ(LastVoiceRequested(), 1274);
    B()->lastDig = {0.0f, 0.0f, 0.0f};
    for (const int16_t stage : {int16_t(8), int16_t(63), int16_t(90)}) {
        CurrentStage = stage;
        SetLastVoiceRequested(-1);
        crt::srand(seed);
        RollBrakkonDigFind(O(), W(), B());
        EXPECT_EQ(LiveCounters.rings[0], 10) << stage;
        EXPECT_EQ(LastVoiceRequested(), -1) << stage;
    }
}

// A whole second dig where the first one came out finds 0 with its voice.
TEST_F(BrakkonDigTest, DiggingTwiceInOnePlaceFindsNothingTheSecondTime) {
    ASSERT_TRUE(Start(Floor(kLandSolid | kDiggable)));
    Stand({100.0f, 0.0f, 0.0f});
    for (int dig = 0; dig < 2; ++dig) {
        SCOPED_TRACE(dig);
        ASSERT_EQ(O()->action, 0);
        const int rings = LiveCounters.rings[0];
        W()->offeredAction = 61;  // picked in the action window over the punch
        Pad(kActionButton);
        Step();
        Pad(0);
        ASSERT_EQ(O()->action, 61);
        SetLastVoiceRequested(-1);
        for (int i = 0; i < 400 && O()->action == 61; ++i) Step();
        ASSERT_EQ(O()->action, 62);
        if (dig == 1) {
            EXPECT_EQ(LastVoiceRequested(), 1274);
            EXPECT_EQ(LiveCounters.rings[0], rings);
        }
        for (int i = 0; i < 400 && O()->action != 0; ++i) Step();
        ASSERT_EQ(O()->action, 0);
        ASSERT_LT(std::fabs(O()->pos.x - 100.0f), 10.0f);
    }
}

// On stage 8 a floor dig is offered only within 3 of the point 20 above the
// ridden object; elsewhere it is refused (64).
TEST_F(BrakkonDigTest, StageEightDigsOnlyAtTheRiddenObjectsDigPoint) {
    ASSERT_TRUE(Start(Floor(kLandSolid)));
    Task* ridden = CreateTaskWithWorks(kTaskWorkObject, 2, Idle, "ridden");
    ASSERT_NE(ridden, nullptr);
    ridden->objectWork->pos = {100.0f, -20.0f, 0.0f};
    O()->pos = {100.0f, 0.0f, 0.0f};
    O()->flags = kPlayerFlagOnGround;
    O()->action = 0;
    W()->surfaceAttributes = kDiggable;
    W()->localSpeed = {0.0f, 0.0f, 0.0f};
    W()->motion.requested = 0;
    auto offered = [&]() {
        W()->requestCount = 0;
        QueueBrakkonDigRequest(W(), O());
        return W()->requestCount == 1 ? int(W()->requests[0]) : -1;
    };
    CurrentStage = 10;
    W()->objectUnder = nullptr;
    EXPECT_EQ(offered(), 61);
    CurrentStage = 8;
    EXPECT_EQ(offered(), 64);  // no ridden object
    W()->objectUnder = ridden;
    EXPECT_EQ(offered(), 61);
    O()->pos = {102.5f, 0.0f, 0.0f};
    EXPECT_EQ(offered(), 61);
    O()->pos = {103.5f, 0.0f, 0.0f};
    EXPECT_EQ(offered(), 64);
    O()->pos = {100.0f, 3.5f, 0.0f};
    EXPECT_EQ(offered(), 64);
    W()->objectUnder = nullptr;
}

// Stage 8's floor dig through the exec: the diggable floor is an object's
// (a dynamic land entry with the diggable bit, its owner 20 below the floor
// at (100, -20, 0)). Standing still on it at (100, 0, 0), the digger is
// offered the dig (61), and a press in the action window digs in; 3.5 away
// from the dig point the floor dig is refused (64).
TEST_F(BrakkonDigTest, StageEightDigsIntoTheObjectsFloorThroughTheExec) {
    fixture::LandTableSpec t;
    t.models = {FlatQuad(40, 160, -60, 60, 0)};
    t.entries = {Entry({100, 0, 0}, 90, 0, 0)};  // the object's model, not land of the table
    t.visibleCount = 0;
    struct Case {
        const char* what;
        VxVector at;
        int32_t offered;
        uint8_t action;
    } const cases[] = {
        {"at the dig point", {100.0f, 0.0f, 0.0f}, 61, 61},
        {"3.5 from it", {100.0f, 0.0f, 3.5f}, 64, 64},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(Start(t));
        Task* owner = CreateTaskWithWorks(kTaskWorkObject, 2, Idle, "DigFloor");
        ASSERT_NE(owner, nullptr);
        owner->objectWork->pos = {100.0f, -20.0f, 0.0f};
        VxObject* floor = CurrentLandTable->entries[0].object;
        ASSERT_NE(floor, nullptr);
        ASSERT_NE(AddDynamicCollision(kLandSolid | kDiggable, owner, floor), 256);
        UpdateLandPolygonCache();
        CurrentStage = 8;
        Stand(c.at);
        ASSERT_EQ(O()->action, 0);
        ASSERT_NE(O()->flags & kPlayerFlagOnGround, 0);
        ASSERT_NE(W()->surfaceAttributes & kDiggable, 0u);
        bool offered = false;
        for (int i = 0; i < W()->requestCount && i < 8; ++i) offered = offered || W()->requests[i] == c.offered;
        EXPECT_TRUE(offered);
        W()->offeredAction = int8_t(c.offered);  // picked in the action window over the punch
        Pad(kActionButton);
        Step();
        Pad(0);
        EXPECT_EQ(O()->action, c.action);
        RemoveDynamicCollision(owner, floor);
        FreeAllTasks();
        SweepDeferredFree(1);
        StopLandManager();
        ReleaseDataModule();
        CurrentStage = 10;
    }
}

// When a dig is offered: not above forward speed 2.0 standing, running or on a
// wall, at any speed in the drill dive, never in other actions, nothing
// without a surface or while grabbing the wall; moving polygons are not
// diggable; the drill dive takes a queued dig without the button, keeping its
// motion.
TEST_F(BrakkonDigTest, NoDigAboveForwardSpeedTwoButInTheDrillDiveAtAnySpeed) {
    ASSERT_TRUE(Start(Floor(kLandSolid)));
    O()->pos = {100.0f, 0.0f, 0.0f};
    W()->surfaceAttributes = kDiggable;
    auto offered = [&](uint8_t action, float speed, uint16_t flags = 0x1) {
        O()->action = action;
        O()->flags = flags;
        W()->localSpeed = {speed, 0.0f, 0.0f};
        W()->requestCount = 0;
        QueueBrakkonDigRequest(W(), O());
        return W()->requestCount == 1 ? int(W()->requests[0]) : -1;
    };
    W()->motion.requested = 0;
    EXPECT_EQ(offered(0, 2.0f), 61);
    EXPECT_EQ(offered(1, 2.0f), 61);
    EXPECT_EQ(offered(1, std::nextafter(2.0f, 3.0f)), -1);
    EXPECT_EQ(offered(1, 5.0f), -1);
    EXPECT_EQ(offered(78, 5.0f), 61);
    EXPECT_EQ(offered(78, 12.0f), 61);
    EXPECT_EQ(offered(69, 2.0f), 65);
    EXPECT_EQ(offered(69, 2.5f), -1);
    EXPECT_EQ(offered(6, 0.0f), -1);
    EXPECT_EQ(offered(12, 0.0f), -1);
    EXPECT_EQ(offered(78, 5.0f, 0), -1);  // still in the air
    W()->motion.requested = 106;
    EXPECT_EQ(offered(69, 0.0f), -1);
    W()->motion.requested = 0;
    W()->surfaceAttributes = kDiggable | 0x08000000;
    EXPECT_EQ(offered(0, 0.0f), 64);
    EXPECT_EQ(offered(69, 0.0f), 68);
    W()->surfaceAttributes = kDiggable;
    // The drill dive lands: the prologue's offer is taken without a press.
    O()->action = 78;
    O()->flags = kPlayerFlagOnGround;
    W()->motion.requested = 116;
    W()->localSpeed = {4.0f, -5.0f, 0.0f};
    W()->requestCount = 0;
    QueueBrakkonDigRequest(W(), O());
    std::memset(ActionButtons, 0, sizeof ActionButtons);
    ASSERT_EQ(TakeBrakkonActionRequest(O(), V(), W(), B()), 1);
    EXPECT_EQ(O()->action, 61);
    EXPECT_EQ(W()->motion.requested, 116);
    EXPECT_EQ(W()->localSpeed.x, 0.0f);
    EXPECT_EQ(W()->localSpeed.y, 0.0f);
    EXPECT_EQ(B()->digDepth, 0.0f);
}

// Standing on diggable ground the ring holds the punch first and the dig
// after it: a plain press punches, the dig picked in the action window digs.
TEST_F(BrakkonDigTest, APlainPressPunchesTheDigIsPickedInTheActionWindow) {
    struct Case {
        int8_t offered;
        uint8_t action;
    };
    ASSERT_TRUE(Start(Floor(kLandSolid | kDiggable)));
    for (const Case c : {Case{0, 71}, Case{61, 61}}) {
        SCOPED_TRACE(int(c.offered));
        if (c.offered != 0) {  // a fresh digger
            FreeTask(task_);
            SweepDeferredFree(1);
            task_ = LoadBrakkon(0);
            ASSERT_NE(task_, nullptr);
            W()->upgrades |= kPlayerUpgradeDiggerClaws | kPlayerUpgradeBatNails;
        }
        Stand({100.0f, 0.0f, 0.0f});
        ASSERT_EQ(O()->action, 0);
        W()->offeredAction = c.offered;
        Pad(kActionButton);
        Step();
        Pad(0);
        EXPECT_EQ(O()->action, c.action);
    }
}

}  // namespace
