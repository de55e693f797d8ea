// E OLB, the rolling robot, over a generated floor: the type from the
// placement and its start, the charge that ends after 180 frames or as soon
// as player 0 is behind, the bomber's throw after its pause at the throwing
// frame of its motion, the slope rider's throw-back of attackers (only an
// existing player 0 or 1) and its stop by a spinning hero, the defeat's
// score, and the range test that keeps the robot while a player is near its
// home. The drawing: the body in its colour and the wheel's shade by the
// wheel angle.
#include "src/enemy/e_olb.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "platform/crt.h"
#include "port/vx_angle.h"
#include "src/enemy/enemy.h"
#include "src/enemy/enemy_bomb.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/main_gc.h"
#include "src/kernel/world_freeze.h"
#include "src/land/c_colli.h"
#include "src/land/pathctrl.h"
#include "src/object/set.h"
#include "src/object/stage_lights.h"
#include "src/player/player.h"
#include "support/land_scene.h"
#include "tests/support/screen_scene.h"

namespace {

using namespace landtest;

struct OlbCall {
    int frame;
    std::string what;
    VxVector a{}, b{};
    int32_t n = 0, m = 0, k = 0;
    uint32_t owner = 0;
};

std::vector<OlbCall> g_olbLog;
int g_olbFrame = 0;
int32_t g_olbPartner = -1;
int32_t g_olbSpin = 0;
int32_t g_olbClass4 = 0;

void OlbNote(const char* what, VxVector a = {}, VxVector b = {}, int32_t n = 0, int32_t m = 0, int32_t k = 0,
             uint32_t owner = 0) {
    g_olbLog.push_back({g_olbFrame, what, a, b, n, m, k, owner});
}

void OlbInstallRecorders() {
    OlbCalls.soundAt = [](const VxVector* p, int32_t id, uint32_t owner, int32_t priority, int32_t volume) -> uint8_t {
        OlbNote("sound", *p, {}, id, volume, priority, owner);
        return 0;
    };
    OlbCalls.holdOnTask = [](Task* task, int32_t id, int32_t volume) -> uint8_t {
        OlbNote("hold", {}, {}, id, volume, 0, EnemyTaskSoundOwner(task));
        return 0;
    };
    OlbCalls.stopOwner = [](uint32_t owner) { OlbNote("stop", {}, {}, 0, 0, 0, owner); };
    OlbCalls.vibrate = [](int32_t player, int32_t value, int32_t frames, int32_t strength) {
        OlbNote("vibrate", {}, {}, player, value, strength * 1000 + frames);
    };
    OlbCalls.knockBack = [](const VxVector* speed, const VxAngle3* angles, int32_t player, int16_t frames) {
        OlbNote("knock", *speed, {float(angles->x), float(angles->y), float(angles->z)}, player, frames);
    };
    OlbCalls.countDestructed = [](int32_t points) { OlbNote("score", {}, {}, points); };
    OlbCalls.createBomb = [](Task* parent, const VxVector* p, int32_t kind, int32_t variant) -> Task* {
        OlbNote("bomb", *p, {}, kind, variant, parent != nullptr ? 1 : 0);
        return nullptr;
    };
    OlbCalls.createJet = [](Task*, const VxVector* p, int32_t type, const VxVector* v) -> Task* {
        OlbNote("jet", *p, *v, type);
        return nullptr;
    };
    OlbCalls.spawnDebris = [](const ObjectWork* o, VxChunkModel* const* models, VxTexlist*) {
        int n = 0;
        while (models != nullptr && models[n] != nullptr) ++n;
        OlbNote("debris", o->pos, {}, n);
    };
    OlbCalls.createBall = [](int32_t player, VxObject*, VxTexlist*, const VxVector*, const VxVector*) -> Task* {
        OlbNote("ball", {}, {}, player);
        return nullptr;
    };
    OlbCalls.spinAttack = [](Task*) -> int32_t { return g_olbSpin; };
    OlbCalls.lastPartnerPlayer = [](Task*) -> int32_t { return g_olbPartner; };
    OlbCalls.touchedClass4 = [](Task*) -> int32_t { return g_olbClass4; };
    OlbCalls.debugLine = [](const char* line) {
        OlbNote("debug");
        g_olbLog.back().what += line;
    };
    EnemyCalls.loadTexlist = [](const char*, VxTexlist*) -> int32_t { return 1; };
    EnemyCalls.releaseTexlist = [](VxTexlist*) -> int32_t { return 0; };
    EnemyCalls.playSoundAt = [](const VxVector*, int32_t, uint32_t, int32_t, int32_t) -> uint8_t { return 0; };
    EnemyCalls.stopOwnerSounds = [](uint32_t) {};
    EnemyCalls.explosionParticle = [](const VxVector*, const VxVector*, float) {};
    EnemyCalls.gardenDrive = [](const VxVector*) {};
    EnemyCalls.minimalAt = [](float, float, float) {};
    EnemyCalls.countBlastKill = [](ObjectWork*) {};
    EnemyCalls.registerHuntPiece = [](int32_t, int32_t, const VxVector*) {};
    EnemyCalls.findHuntPiece = [](int32_t, int32_t, const VxVector*) -> int32_t { return 0; };
    EnemyCalls.collectHuntPiece = [](int32_t, int32_t, int32_t, const VxVector*) {};
    EnemyCalls.materialColour = [](float, float, float, float) {};
}

std::vector<OlbCall> OlbLogged(const char* what) {
    std::vector<OlbCall> out;
    for (const OlbCall& c : g_olbLog)
        if (c.what == what) out.push_back(c);
    return out;
}

int OlbDebugCount(const std::string& line) {
    int n = 0;
    for (const OlbCall& c : g_olbLog) n += c.what == "debug" + line ? 1 : 0;
    return n;
}

constexpr float kOlbRampX = -700.0f;

class EOlbTest : public LandTestBase {
protected:
    void SetUp() override {
        LandTestBase::SetUp();
        fixture::LandTableSpec t;
        // The floor, and a 30-degree ramp rising along +x from x = -700.
        t.models = {FlatQuad(-1000, 1000, -1000, 1000, 0), Ramp30(kOlbRampX)};
        t.entries = {Entry({0, 0, 0}, t.models[0].radius + 60, kLandSolid, 0),
                     Entry({kOlbRampX + 50, 30, 0}, t.models[1].radius + 60, kLandSolid, 1)};
        t.visibleCount = 0;
        ASSERT_NE(StartScene(t), nullptr);
        CollisionResetAll();
        ClearEnemyGroupCounts();
        TwoPlayerMode = 0;
        TimeStopMask = 0;
        MiniEventActive = 0;
        StageEnded = 0;
        BlastAreaHook = nullptr;
        savedCamera_ = CameraObjectWork;
        CameraObjectWork = nullptr;
        for (int p = 0; p < kPlayerSlotCount; ++p) {
            PlayerObjectWorks[p] = nullptr;
            PlayerWorks[p] = nullptr;
        }
        players_[0] = players_[1] = ObjectWork{};
        std::memset(playerWorks_, 0, sizeof playerWorks_);
        std::memset(slots_, 0, sizeof slots_);
        g_olbLog.clear();
        g_olbFrame = 0;
        g_olbPartner = -1;
        g_olbSpin = 0;
        g_olbClass4 = 0;
        OlbInstallRecorders();
        crt::srand(0x0B1Bu);
    }
    void TearDown() override {
        FreeAllTasks();
        SweepDeferredFree(1);
        for (int p = 0; p < kPlayerSlotCount; ++p) {
            PlayerObjectWorks[p] = nullptr;
            PlayerWorks[p] = nullptr;
        }
        CameraObjectWork = savedCamera_;
        TimeStopMask = 0;
        ResetOlbCalls();
        ResetEnemyCalls();
        LandTestBase::TearDown();
    }

    // Player p as a bare ObjectWork with a PlayerWork of the character.
    void PlacePlayer(int p, VxVector at, int8_t character = 0, int8_t kind = 0) {
        players_[p].pos = at;
        PlayerObjectWorks[p] = &players_[p];
        playerWorks_[p].playerNumber = int8_t(p);
        playerWorks_[p].characterId = character;
        playerWorks_[p].kind = kind;
        PlayerWorks[p] = &playerWorks_[p];
    }

    // A placement as the placement manager makes one (slot live and loaded,
    // the default range), its loader run as its first frame.
    Task* Robot(float type, VxVector at, int32_t angX = 0, int32_t angY = 0, float scaleY = 0.0f,
                float scaleZ = 220.0f) {
        Task* task = CreateTaskWithWorks(kTaskWorkObject, 2, &EnemyOlbExec, "placed");
        EXPECT_NE(task, nullptr);
        if (task == nullptr) return nullptr;
        task->objectWork->ang = {angX, angY, 0};
        task->objectWork->pos = at;
        task->objectWork->scale = {type, scaleY, scaleZ};
        SetObjectSlot& slot = slots_[slotCount_++ % 8];
        slot.flags = 0x8001;
        slot.task = task;
        slot.unloadRangeSquared = 168100.0f;
        task->setEntry = &slot;
        robots_.push_back(task);
        Step(task);
        return task;
    }
    // Frees the robots placed so far (not the land's tasks) and clears the log.
    void Clear() {
        for (Task* t : robots_)
            if (t->exec != &FreeTask) FreeTask(t);
        robots_.clear();
        SweepDeferredFree(1);
        g_olbLog.clear();
    }
    void Step(Task* task) {
        if (task->exec != nullptr) task->exec(task);
        ++GlobalFrameCounter;
        ++g_olbFrame;
    }
    void Steps(Task* task, int n) {
        for (int i = 0; i < n; ++i) Step(task);
    }
    static EnemyWork* Enemy(Task* t) { return GetEnemyWork(t); }
    static uint8_t State(Task* t) { return t->objectWork->action; }
    static uint8_t Strength(Task* t) { return t->objectWork->collision->shapes[0].strength; }

    ObjectWork players_[2]{};
    PlayerWork playerWorks_[2]{};
    SetObjectSlot slots_[8]{};
    int slotCount_ = 0;
    ObjectWork* savedCamera_ = nullptr;
    std::vector<Task*> robots_;
};

TEST_F(EOlbTest, ThePlacementsXScaleChoosesTheTypeItsStartShapesAndMotionAndTheRobotStandsOnTheFloor) {
    PlacePlayer(0, {380, 0, 0});
    struct Case {
        float scaleX;
        int type, state, shapes, row;
        bool groupId;
    };
    const Case cases[] = {
        {0.0f, 0, 1, 2, 0, true},
        {1.9f, 1, 1, 3, 7, true},
        {2.0f, 2, 7, 2, 0, true},
        {3.5f, 3, 6, 2, 2, true},
        {4.0f, 4, 1, 1, 5, false},
        // Outside 0-4 counts as 0.
        {5.0f, 0, 1, 2, 0, true},
        {-1.0f, 0, 1, 2, 0, true},
        {99.0f, 0, 1, 2, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scaleX);
        Task* t = Robot(c.scaleX, {0, 40, 0}, 0x1234, 0x4107);
        ASSERT_EQ(t->exec, &EnemyOlbExec);
        EXPECT_EQ(t->objectWork->nextAction, c.type);
        EXPECT_EQ(State(t), c.state);
        ASSERT_NE(t->objectWork->collision, nullptr);
        EXPECT_EQ(t->objectWork->collision->shapeCount, c.shapes);
        EXPECT_EQ(t->objectWork->collision->collisionClass, 3);
        EXPECT_EQ(Enemy(t)->motion.current, c.row);
        // Put on the floor, its tilt cleared.
        EXPECT_EQ(t->objectWork->pos.y, 0.0f);
        EXPECT_EQ(t->objectWork->ang.x, 0);
        EXPECT_EQ(Enemy(t)->home.y, 40.0f) << "home is the placement";
        // Types 0-3 take the y angle's low byte as their group id.
        EXPECT_EQ(Enemy(t)->groupId, c.groupId ? 0x07 : 0xFF);
        EXPECT_EQ(t->objectWork->ang.y, c.groupId ? 0x4100 : 0x4107);
        EXPECT_FLOAT_EQ(Enemy(t)->nearRange2, 300.0f * 300.0f);
        EXPECT_EQ(t->destructor, &EnemyTaskSoundDestructor);
        Clear();
    }
}

// The robot at home (0, 0, 0) facing +x with player 0 put in front of it
// once it has settled: it spots him, aims 100 frames and charges.
class EOlbChargeTest : public EOlbTest {
protected:
    // Runs until the charge has begun; the frame it began.
    Task* ChargeAt(VxVector player, int* chargeStart) {
        PlacePlayer(0, {390, 0, 0});  // beyond the near range: no spotting yet
        Task* t = Robot(0.0f, {0, 0, 0});
        Steps(t, 5);
        EXPECT_TRUE(State(t) == kOlbRolling || State(t) == kOlbTurning) << "landed";
        players_[0].pos = player;
        // It rolls and turns about its home; rolling, it spots him.
        for (int i = 0; i < 600 && State(t) != kOlbCharging; ++i) Step(t);
        *chargeStart = g_olbFrame;
        return t;
    }
};

TEST_F(EOlbChargeTest, SpottingAPlayerSoundsAndAimsForOneHundredFramesThenTheChargeSoundIsHeld) {
    int start = 0;
    Task* t = ChargeAt({150, 0, 0}, &start);
    ASSERT_EQ(State(t), kOlbCharging);
    const std::vector<OlbCall> sounds = OlbLogged("sound");
    ASSERT_EQ(sounds.size(), 1u);
    EXPECT_EQ(sounds[0].n, 0x401D);
    EXPECT_EQ(sounds[0].m, -10);
    EXPECT_EQ(OlbDebugCount("E OLB: spotted\n"), 1);
    // The aim: spotted in frame s, charging from frame s + 100.
    EXPECT_EQ(start - 1 - sounds[0].frame, 100);
    const std::vector<OlbCall> holds = OlbLogged("hold");
    ASSERT_EQ(holds.size(), 1u);
    EXPECT_EQ(holds[0].n, 0x401E);
    EXPECT_EQ(holds[0].m, -10);
    EXPECT_EQ(holds[0].owner, EnemyTaskSoundOwner(t));
    EXPECT_EQ(Enemy(t)->motion.requested, 1) << "the aim's row";
    // The jets of type 0 burn while it aims and charges: two a frame.
    const std::vector<OlbCall> jets = OlbLogged("jet");
    EXPECT_EQ(jets.size(), 2u * 100u);
    ASSERT_FALSE(jets.empty());
    EXPECT_EQ(jets[0].n, 0);
}

TEST_F(EOlbTest, TheRollerSpotsOnlyAPlayerNearItsHomeAndNotFarAboveOrBelowIt) {
    struct Case {
        const char* what;
        VxVector player;
        bool spotted;
    };
    // Territory 300 (scale z 220 + 80) about its home at the origin.
    const Case cases[] = {
        {"150 ahead", {150, 0, 0}, true},
        {"290 aside", {0, 0, -290}, true},
        {"beyond the territory", {320, 0, 0}, false},
        {"within it, 310 above", {150, 310, 0}, false},
        {"within it, 290 above", {150, 290, 0}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Clear();
        PlacePlayer(0, {390, 0, 0});
        Task* t = Robot(0.0f, {0, 0, 0});
        Steps(t, 5);
        players_[0].pos = c.player;
        int spottedAt = -1;
        for (int i = 0; i < 400 && spottedAt < 0; ++i) {
            Step(t);
            if (State(t) == kOlbAiming) spottedAt = i;
        }
        EXPECT_EQ(spottedAt >= 0, c.spotted);
        EXPECT_EQ(OlbDebugCount("E OLB: spotted\n"), c.spotted ? 1 : 0);
    }
}

TEST_F(EOlbChargeTest, AChargeEndsAfter180FramesOrAsSoonAsPlayerZeroIsBehind) {
    struct Case {
        const char* what;
        bool player0StaysAhead;
        bool player1Behind;
    };
    const Case cases[] = {
        {"player 0 kept ahead: 180 frames", true, false},
        {"player 1 behind does not end it", true, true},
        {"player 0 passed: ends at once", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Clear();
        PlayerObjectWorks[1] = nullptr;
        int start = 0;
        Task* t = ChargeAt({120, 0, 0}, &start);
        ASSERT_EQ(State(t), kOlbCharging);
        if (c.player1Behind) PlacePlayer(1, {-200, 0, 0});
        int charging = 0;
        bool behindAtEnd = false, behindBefore = false;
        while (State(t) == kOlbCharging && charging < 400) {
            const ObjectWork* o = t->objectWork;
            const float heading = float((o->ang.y & 0xFFFF) * kAngleToRadians);
            if (c.player0StaysAhead)
                players_[0].pos = {o->pos.x + 200.0f * std::cos(heading), 0.0f, o->pos.z - 200.0f * std::sin(heading)};
            const float dx = players_[0].pos.x - o->pos.x, dz = players_[0].pos.z - o->pos.z;
            // The facing after this frame's turn toward the target decides;
            // the target lies ahead along +x, so the facing stays near 0.
            const bool behind = std::cos(heading) * dx - std::sin(heading) * dz < 0.0f;
            behindBefore = behindAtEnd;
            behindAtEnd = behind;
            Step(t);
            ++charging;
        }
        EXPECT_EQ(State(t), kOlbBraking);
        if (c.player0StaysAhead) {
            EXPECT_EQ(charging, 180);
        } else {
            EXPECT_LT(charging, 180);
            EXPECT_TRUE(behindAtEnd) << "player 0 behind in the frame it ended";
            EXPECT_FALSE(behindBefore) << "and not a frame earlier";
        }
        // The held charge sound stops with the charge, once.
        const std::vector<OlbCall> stops = OlbLogged("stop");
        ASSERT_EQ(stops.size(), 1u);
        EXPECT_EQ(stops[0].owner, EnemyTaskSoundOwner(t));
        EXPECT_EQ(stops[0].frame, g_olbFrame - 1);
        EXPECT_EQ(Enemy(t)->motion.requested, 0) << "back to the rolling row";
    }
}

TEST_F(EOlbTest, TheBomberThrowsOnlyAfterItsPauseAtFrameThreeOfItsThrowAndTakesItsKindFromTheXAngle) {
    struct Case {
        int32_t angX;
        float pause;
        int kind;
    };
    // Kinds above 4 count as 0; the pause is cut to an integer.
    const Case cases[] = {{0x0003, 30.7f, 3}, {0x0107, 12.0f, 0}, {0x0004, 40.0f, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pause);
        Clear();
        g_olbFrame = 0;
        PlacePlayer(0, {100, 0, 0});
        // Facing +x already, toward the player.
        Task* t = Robot(3.0f, {0, 0, 0}, c.angX, 0, c.pause);
        const int pause = int(c.pause);
        ASSERT_EQ(Enemy(t)->timer, pause);
        ASSERT_EQ(Enemy(t)->subKind, c.kind);
        Steps(t, 2 * pause + 60);
        const std::vector<OlbCall> bombs = OlbLogged("bomb");
        ASSERT_EQ(bombs.size(), 2u);
        // Frame 0 loads; the timer exceeds the pause in frame pause + 1, which
        // asks for the throw; the blend into it takes 4 updates (0.25 each),
        // then its frame reaches 3.0 after 12 more (0.25 each): the bomb
        // comes in frame pause + 17, the next one pause + 17 frames later.
        EXPECT_EQ(bombs[0].frame, pause + 17);
        EXPECT_EQ(bombs[1].frame, 2 * (pause + 17));
        for (const OlbCall& b : bombs) {
            EXPECT_NEAR(b.a.x, 8.7f, 1e-4f);
            EXPECT_NEAR(b.a.y, t->objectWork->pos.y + 25.1f, 1e-4f);
            EXPECT_NEAR(b.a.z, 0.0f, 1e-4f);
            EXPECT_EQ(b.n, c.kind);
            EXPECT_EQ(b.m, kBombLob);
            EXPECT_EQ(b.k, 0) << "no parent";
        }
        const std::vector<OlbCall> sounds = OlbLogged("sound");
        ASSERT_EQ(sounds.size(), 2u);
        EXPECT_EQ(sounds[0].n, 0x4003);
        EXPECT_EQ(sounds[0].m, 90);
        EXPECT_EQ(sounds[0].frame, bombs[0].frame);
        EXPECT_EQ(OlbDebugCount("E OLB: bomb\n"), 2);
    }
}

TEST_F(EOlbTest, TheBombersPauseIsCutToAnIntegerWithinTheTimersRange) {
    PlacePlayer(0, {100, 0, 0});
    const struct {
        float scaleY;
        int pause;
    } cases[] = {{7.9f, 7}, {-3.5f, -3}, {1.0e9f, 32767}, {-1.0e9f, -32768}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scaleY);
        Clear();
        Task* t = Robot(3.0f, {0, 0, 0}, 0, 0, c.scaleY);
        EXPECT_EQ(Enemy(t)->timer, c.pause);
    }
}

TEST_F(EOlbTest, TheBomberTurnsToThePlayerAndItsBombPointTurnsWithIt) {
    PlacePlayer(0, {0, 0, -100});  // toward -z: heading 0x4000
    Task* t = Robot(3.0f, {0, 0, 0}, 0, 0, 10.0f);
    Steps(t, 60);
    EXPECT_EQ(t->objectWork->ang.y & 0xFFFF, 0x4000);
    const std::vector<OlbCall> bombs = OlbLogged("bomb");
    ASSERT_FALSE(bombs.empty());
    EXPECT_NEAR(bombs[0].a.x, 0.0f, 1e-3f);
    EXPECT_NEAR(bombs[0].a.z, -8.7f, 1e-3f);
}

// The slope rider on the floor, an attacker touching it.
TEST_F(EOlbTest, TheSlopeRiderThrowsBackNonSpinningAttackersAndCannotHurtForFiveFrames) {
    struct Case {
        const char* what;
        int32_t partner;
        bool player1;
        int8_t character, kind;
        uint8_t action;
        uint16_t flags;
        bool knocked, stopped;
    };
    const Case cases[] = {
        {"player 0 in the air", 0, false, 2, 2, 10, 0, true, false},
        {"player 1 in the air", 1, true, 3, 3, 10, 0, true, false},
        {"player 0 on the ground", 0, false, 2, 2, 10, 0x1, false, false},
        {"a spinning hero stops it", 0, false, 0, 0, 64, 0, false, true},
        {"a spinning rival stops it", 0, false, 1, 1, 61, 0, false, true},
        {"kind 4 in its spin", 0, false, 4, 4, 73, 0, false, true},
        {"the hero beyond his spin actions", 0, false, 0, 0, 69, 0, true, false},
        {"kind 4 in the hero's spin actions", 0, false, 4, 4, 64, 0, true, false},
        // The fault: only player 0 or 1 with records counts.
        {"player 1 without records", 1, false, 0, 0, 10, 0, false, false},
        {"a number beyond the players", 5, true, 0, 0, 10, 0, false, false},
        {"no player", -1, true, 0, 0, 10, 0, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Clear();
        g_olbFrame = 0;
        PlayerObjectWorks[1] = nullptr;
        PlayerWorks[1] = nullptr;
        PlacePlayer(0, {390, 0, 0});
        if (c.player1) PlacePlayer(1, {395, 0, 5});
        Task* t = Robot(4.0f, {0, 0, 0}, 0, 0x2000);
        Steps(t, 20);
        ASSERT_TRUE(State(t) == kOlbRolling || State(t) == kOlbTurning) << "on the floor";
        ASSERT_EQ(Strength(t) & 0x3, 0x1) << "attacks at level 1";
        const int attacker = c.partner == 1 ? 1 : 0;
        players_[attacker].pos = {20, 5, 10};
        players_[attacker].action = c.action;
        players_[attacker].flags = c.flags;
        playerWorks_[attacker].characterId = c.character;
        playerWorks_[attacker].kind = c.kind;
        g_olbPartner = c.partner;
        Step(t);
        g_olbPartner = -1;
        // The throw comes last in the frame: the facing after it is the one
        // it used.
        const int32_t heading = t->objectWork->ang.y & 0xFFFF;
        const std::vector<OlbCall> knocks = OlbLogged("knock");
        if (c.knocked) {
            ASSERT_EQ(knocks.size(), 1u);
            EXPECT_EQ(knocks[0].n, c.partner);
            EXPECT_EQ(knocks[0].m, 0) << "no no-control frames";
            EXPECT_EQ(knocks[0].a.x, -2.5f);
            EXPECT_EQ(knocks[0].a.y, 1.8f);
            EXPECT_EQ(knocks[0].a.z, 0.0f);
            EXPECT_EQ(knocks[0].b.x, 0.0f);
            EXPECT_EQ(int32_t(knocks[0].b.y), (heading + 0xC000) & 0xFFFF);
            EXPECT_EQ(knocks[0].b.z, 0.0f);
            const std::vector<OlbCall> pads = OlbLogged("vibrate");
            ASSERT_EQ(pads.size(), 1u);
            EXPECT_EQ(pads[0].n, c.partner);
            EXPECT_EQ(pads[0].m, 7);
            EXPECT_EQ(pads[0].k, 3 * 1000 + 0) << "strength 3, frames 0";
            const std::vector<OlbCall> sounds = OlbLogged("sound");
            ASSERT_EQ(sounds.size(), 1u);
            EXPECT_EQ(sounds[0].n, 0x401F);
            EXPECT_EQ(sounds[0].m, 10);
            // Harmless for five frames (the throw's frame among them), then
            // it attacks again.
            int harmless = (Strength(t) & 0x3) == 0 ? 1 : 0;
            for (int i = 0; i < 8; ++i) {
                Step(t);
                harmless += (Strength(t) & 0x3) == 0 ? 1 : 0;
            }
            EXPECT_EQ(harmless, 5);
            EXPECT_EQ(Strength(t) & 0x3, 0x1);
            continue;
        }
        EXPECT_TRUE(knocks.empty());
        EXPECT_TRUE(OlbLogged("vibrate").empty());
        EXPECT_EQ(Strength(t) & 0x3, 0x1);
        if (c.stopped) {
            EXPECT_EQ(State(t), kOlbStopping);
            // Turned toward the attacker (the heading of +x is 0, of -z 0x4000).
            const ObjectWork* o = t->objectWork;
            const double dx = players_[attacker].pos.x - o->pos.x, dz = players_[attacker].pos.z - o->pos.z;
            const int32_t toward = int32_t(std::lround(std::atan2(-dz, dx) / kAngleToRadians)) & 0xFFFF;
            EXPECT_LE(std::abs(int16_t(uint16_t((o->ang.y & 0xFFFF) - toward))), 2);
        } else {
            EXPECT_NE(State(t), kOlbStopping);
        }
    }
}

TEST_F(EOlbTest, ADefeatScores100Or200BySpinAttackAndLeavesDebrisTheNextFrame) {
    for (const int32_t spin : {0, 1}) {
        SCOPED_TRACE(spin);
        Clear();
        PlacePlayer(0, {390, 0, 0});
        Task* t = Robot(2.0f, {0, 0, 0});
        SetObjectSlot* slot = t->setEntry;
        Step(t);
        g_olbSpin = spin;
        t->objectWork->flags |= 0x4;
        Step(t);
        g_olbSpin = 0;
        EXPECT_EQ(State(t), kOlbDefeated);
        const std::vector<OlbCall> scores = OlbLogged("score");
        ASSERT_EQ(scores.size(), 1u);
        EXPECT_EQ(scores[0].n, spin != 0 ? 200 : 100);
        EXPECT_EQ(OlbDebugCount("E OLB: defeated\n"), 1);
        EXPECT_TRUE(OlbLogged("debris").empty());
        Step(t);
        const std::vector<OlbCall> debris = OlbLogged("debris");
        ASSERT_EQ(debris.size(), 1u);
        EXPECT_EQ(debris[0].n, 4) << "a piece per model of the body";
        EXPECT_EQ(t->exec, &FreeTask);
        EXPECT_EQ(slot->flags & (kSetSlotActive | kSetSlotLoaded), 0) << "never placed again";
    }
}

TEST_F(EOlbTest, ARobotIsNeverRangeFreedWhileAPlayerIsNearItsHomeHoweverFarItRolled) {
    struct Case {
        const char* what;
        VxVector player;
        bool freed;
    };
    const Case cases[] = {
        {"a player 100 from home", {100, 0, 0}, false},
        {"a player 400 from home", {0, 0, 400}, false},
        {"no player near home or robot", {-600, 0, 0}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Clear();
        PlacePlayer(0, c.player);
        Task* t = Robot(2.0f, {0, 0, 0});
        // Far from its home and from every player.
        t->objectWork->pos = {900, 0, 900};
        Step(t);
        EXPECT_EQ(t->exec == &FreeTask, c.freed);
    }
}

TEST_F(EOlbTest, WhileTimeStandsStillTheRollerNeitherMovesNorTurnsItsWheel) {
    // Its home 200 ahead: it rolls toward it, out of the player's sight.
    PlacePlayer(0, {200, 0, 380});
    Task* t = Robot(0.0f, {0, 0, 0});
    Enemy(t)->home = {200.0f, 0.0f, 0.0f};
    for (int i = 0; i < 100 && !(State(t) == kOlbRolling && Enemy(t)->velocity.x >= 0.2f); ++i) Step(t);
    ASSERT_GE(Enemy(t)->velocity.x, 0.2f);
    const VxVector before = t->objectWork->pos;
    const int16_t wheel = Enemy(t)->work6;
    TimeStopMask = 2;
    Steps(t, 10);
    EXPECT_EQ(t->objectWork->pos.x, before.x);
    EXPECT_EQ(t->objectWork->pos.z, before.z);
    EXPECT_EQ(Enemy(t)->work6, wheel);
    TimeStopMask = 0;
    Step(t);
    EXPECT_LT(Enemy(t)->work6, wheel) << "the wheel angle falls by 32 x the speed";
}

TEST_F(EOlbTest, OnlyTheSlopeRiderSlidesDownASlopeSteeperThan22Point5DegreesAndRollsOnOnceOnTheFlat) {
    for (const float type : {4.0f, 0.0f}) {
        SCOPED_TRACE(type);
        Clear();
        PlacePlayer(0, {-650, 0, 300});
        // Half-way up the ramp, put on it at load.
        Task* t = Robot(type, {kOlbRampX + 50, 100, 0});
        EXPECT_NEAR(t->objectWork->pos.y, 50.0f * kTan30, 0.01f);
        int sliding = 0;
        float lowestX = t->objectWork->pos.x;
        for (int i = 0; i < 80; ++i) {
            Step(t);
            if (State(t) == kOlbFalling) ++sliding;
            lowestX = std::min(lowestX, t->objectWork->pos.x);
        }
        if (type == 4.0f) {
            // Down the ramp (2 a frame along it) onto the floor west of it.
            EXPECT_GT(sliding, 20);
            EXPECT_LT(lowestX, kOlbRampX);
            EXPECT_NE(State(t), kOlbFalling);
            EXPECT_LT(t->objectWork->pos.y, 10.0f);
        } else {
            // The roller does not slide: it keeps to the ramp.
            EXPECT_GT(lowestX, kOlbRampX + 40);
        }
    }
}

TEST_F(EOlbTest, TouchingAClassFourObjectWhileRollingTurnsItAwayAndKeepsItOutOfTheObject) {
    PlacePlayer(0, {200, 0, 380});
    Task* t = Robot(0.0f, {0, 0, 0});
    Enemy(t)->home = {200.0f, 0.0f, 0.0f};
    for (int i = 0; i < 100 && !(State(t) == kOlbRolling && Enemy(t)->velocity.x >= 0.2f); ++i) Step(t);
    ASSERT_EQ(State(t), kOlbRolling);
    // Between frames the collision pass pushes it 5 back out of the object
    // (and aside); the touch puts it back where it stood, then it moves on.
    const VxVector before = t->objectWork->pos;
    const float speed = Enemy(t)->velocity.x;
    t->objectWork->pos.x -= 5.0f;
    t->objectWork->pos.z += 3.0f;
    g_olbClass4 = 1;
    Step(t);
    g_olbClass4 = 0;
    EXPECT_EQ(State(t), kOlbTurning);
    EXPECT_NEAR(t->objectWork->pos.x, before.x + speed + 0.02f, 0.01f);
    EXPECT_NEAR(t->objectWork->pos.z, before.z, 0.01f);
    // The wander point lies about its home.
    EXPECT_LE(std::fabs(Enemy(t)->target.x - 200.0f), 30.0f + 1e-3f);
}

TEST_F(EOlbTest, ACaughtRobotLeavesItsBallOnlyForAnExistingCatcherZeroOrOne) {
    struct Case {
        uint8_t catcher;
        bool player1;
        int ball;  // -1: none
    };
    const Case cases[] = {{0, false, 0}, {1, true, 1}, {1, false, -1}, {7, true, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.catcher));
        Clear();
        PlayerObjectWorks[1] = nullptr;
        PlacePlayer(0, {390, 0, 0});
        if (c.player1) PlacePlayer(1, {380, 0, 0});
        Task* t = Robot(2.0f, {0, 0, 0});
        Enemy(t)->flags |= kEnemyCaught;
        Enemy(t)->catcherPlayer = c.catcher;
        t->objectWork->flags |= 0x4;
        Step(t);
        const std::vector<OlbCall> balls = OlbLogged("ball");
        if (c.ball < 0) {
            EXPECT_TRUE(balls.empty());
        } else {
            ASSERT_EQ(balls.size(), 1u);
            EXPECT_EQ(balls[0].n, c.ball);
        }
        EXPECT_EQ(OlbLogged("score").size(), 1u);
    }
}

TEST_F(EOlbTest, TheJetsOfEachTypeBurnAtTheirBodyPointsWhileItAims) {
    struct Case {
        float type;
        VxVector a, b, v;
        int jet;
    };
    const Case cases[] = {
        {0.0f, {-17.0f, 12.0f, -8.0f}, {-17.0f, 12.0f, 8.0f}, {-1.2f, 0.5f, 0.0f}, 0},
        {1.0f, {-14.9f, 7.1f, -8.6f}, {-14.9f, 7.1f, 8.6f}, {-0.5f, 0.0f, 0.0f}, 2},
        {4.0f, {-15.0f, 7.5f, -8.8f}, {-15.0f, 7.5f, 8.8f}, {-0.5f, 0.0f, 0.0f}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        Clear();
        PlacePlayer(0, {390, 0, 0});
        Task* t = Robot(c.type, {0, 0, 0});
        Steps(t, 5);
        // Made to aim, facing +x.
        t->objectWork->action = kOlbAiming;
        t->objectWork->spare = 0;
        t->objectWork->ang = {0, 0, 0};
        g_olbLog.clear();
        Step(t);
        const std::vector<OlbCall> jets = OlbLogged("jet");
        ASSERT_EQ(jets.size(), 2u);
        // The body points and the velocity turned by the facing (it stays
        // near 0: the player lies ahead along +x) and moved to the position.
        const ObjectWork* o = t->objectWork;
        ASSERT_EQ(o->ang.x, 0);
        ASSERT_EQ(o->ang.z, 0);
        const double h = double(o->ang.y & 0xFFFF) * kAngleToRadians;
        const double ch = std::cos(h), sh = std::sin(h);
        const VxVector want[2] = {c.a, c.b};
        for (int i = 0; i < 2; ++i) {
            const OlbCall& j = jets[size_t(i)];
            EXPECT_NEAR(j.a.x, o->pos.x + ch * want[i].x + sh * want[i].z, 0.01) << i;
            EXPECT_NEAR(j.a.y, o->pos.y + want[i].y, 0.01) << i;
            EXPECT_NEAR(j.a.z, o->pos.z - sh * want[i].x + ch * want[i].z, 0.01) << i;
            EXPECT_NEAR(j.b.x, ch * c.v.x, 1e-4) << i;
            EXPECT_NEAR(j.b.y, c.v.y, 1e-4) << i;
            EXPECT_NEAR(j.b.z, -sh * c.v.x, 1e-4) << i;
            EXPECT_EQ(j.n, c.jet);
        }
    }
}

// ---- Drawing ----

class EOlbDrawTest : public screentest::ScreenScene {
protected:
    void SetUp() override {
        ScreenScene::SetUp();
        InstallAllocatorTable();
        FreeAllTasks();
        SweepDeferredFree(1);
        CollisionResetAll();
        for (int p = 0; p < kPlayerSlotCount; ++p) PlayerObjectWorks[p] = nullptr;
        OlbInstallRecorders();
        // Light 8 (the enemies' light) as plain white ambient light.
        savedLight_ = StageLights[8];
        StageLights[8] = kNeutralStageLight;
    }
    void TearDown() override {
        FreeAllTasks();
        SweepDeferredFree(1);
        StageLights[8] = savedLight_;
        ResetOlbCalls();
        ResetEnemyCalls();
        ScreenScene::TearDown();
    }
    // A robot of the type loaded at the point, facing the camera side-on, its
    // wheel at the angle, drawn alone.
    std::vector<uint8_t> Draw(float type, int16_t wheel) {
        FreeAllTasks();
        SweepDeferredFree(1);
        Task* t = CreateTaskWithWorks(kTaskWorkObject, 2, &EnemyOlbExec, "placed");
        EXPECT_NE(t, nullptr);
        if (t == nullptr) return {};
        t->objectWork->pos = {0.0f, -12.0f, -60.0f};
        t->objectWork->scale = {type, 0.0f, 100.0f};
        t->exec(t);
        t->objectWork->pos = {0.0f, -12.0f, -60.0f};
        t->objectWork->ang = {0, 0, 0};
        GetEnemyWork(t)->work6 = wheel;
        ClearFrame();
        t->display(t);
        return Frame();
    }
    int Count(const std::vector<uint8_t>& frame, bool (*test)(uint32_t)) const {
        int n = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) n += test(Pixel(frame, x, y)) ? 1 : 0;
        return n;
    }
    StageLight savedLight_{};
};

bool OlbBodyPixel(uint32_t c) {
    const int r = int(c >> 16 & 0xFF), g = int(c >> 8 & 0xFF), b = int(c & 0xFF);
    return r > g + 40 && g > b + 60;  // the first set's amber
}
bool OlbBluePixel(uint32_t c) {
    const int r = int(c >> 16 & 0xFF), b = int(c & 0xFF);
    return b > r + 60;
}

TEST_F(EOlbDrawTest, TheBodyShowsInItsColourAndTheWheelsShadeRunsWithTheWheelAngle) {
    const std::vector<uint8_t> still = Draw(0.0f, 0);
    ASSERT_FALSE(still.empty());
    EXPECT_GT(Count(still, &OlbBodyPixel), 500);
    EXPECT_LT(Count(still, &OlbBluePixel), 20) << "wheel angle 0: the darkest shade";
    // 0x7F00 / 256 = 127 steps of the blue byte: 0x30 + 127 = 0xAF.
    const std::vector<uint8_t> turned = Draw(0.0f, 0x7F00);
    EXPECT_GT(Count(turned, &OlbBluePixel), 100);
    EXPECT_GT(Count(turned, &OlbBodyPixel), 500);
    // A whole cycle of 128 steps later the shade is back.
    const std::vector<uint8_t> again = Draw(0.0f, int16_t(0x8000 - 0x10000));
    EXPECT_LT(Count(again, &OlbBluePixel), 20);
}

TEST_F(EOlbDrawTest, EachSetDrawsItsOwnBodyColour) {
    for (int type = 0; type < 5; ++type) {
        SCOPED_TRACE(type);
        const int set = type == 1 ? 1 : (type == 3 ? 2 : (type == 4 ? 3 : 0));
        const uint8_t* c = kOlbBodyColours[set];
        const std::vector<uint8_t> frame = Draw(float(type), 0);
        int n = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const uint32_t p = Pixel(frame, x, y);
                const int r = int(p >> 16 & 0xFF), g = int(p >> 8 & 0xFF), b = int(p & 0xFF);
                // The colour's channels in their order, lit.
                const bool order = (c[0] > c[1]) == (r > g) && (c[1] > c[2]) == (g > b) && (c[0] > c[2]) == (r > b);
                n += order && std::max({r, g, b}) > 60 ? 1 : 0;
            }
        EXPECT_GT(n, 300);
    }
}

}  // namespace
