// The enemy kernel: the record's defaults and group id, the group counts, the
// treasure-hunt registration, the damage test, the bounce of a jumping
// player, the common defeat, and the per-stage texture holders.
#include "src/enemy/enemy.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "port/pad.h"
#include "port/shell_state.h"
#include "port/vx_texlist.h"
#include "src/land/c_colli.h"
#include "src/enemy/explosion/explosion.h"
#include "src/figure/brakkon/hunt_manager.h"
#include "src/frontend/advertise.h"
#include "src/kernel/game_flow.h"
#include "src/land/land.h"
#include "src/kernel/memory.h"
#include "src/object/o_itembox.h"
#include "src/player/player.h"
#include "src/kernel/task.h"
#include "support/resource_tree.h"
#include "tools/fixture/prs_compress.h"
#include "tools/fixture/sample_hunt.h"

namespace {

using testtree::ResourceTree;

// ---- A log of the kernel's outside calls

std::vector<std::string> g_enemyLog;

std::string EnemyFmt(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string EnemyFmt(const char* format, ...) {
    char buffer[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    return buffer;
}

void EnemyInstallRecorder() {
    EnemyCalls.collectHuntPiece = [](int32_t kind, int32_t key, int32_t player, const VxVector* p) {
        g_enemyLog.push_back(EnemyFmt("collect %d %d %d (%g %g %g)", kind, key, player, p->x, p->y, p->z));
    };
    EnemyCalls.countBlastKill = [](ObjectWork*) { g_enemyLog.push_back("blastkill"); };
    EnemyCalls.releaseHeldObject = [](Task** held) {
        *held = nullptr;
        g_enemyLog.push_back("release");
    };
    EnemyCalls.explosionParticle = [](const VxVector* p, const VxVector* v, float size) {
        g_enemyLog.push_back(EnemyFmt("particle (%g %g %g) (%g %g %g) %g", p->x, p->y, p->z, v->x, v->y, v->z, size));
    };
    EnemyCalls.playSoundAt = [](const VxVector* p, int32_t id, uint32_t owner, int32_t priority,
                                int32_t volume) -> uint8_t {
        g_enemyLog.push_back(EnemyFmt("sound (%g %g %g) %#x %u %d %d", p->x, p->y, p->z, id, owner, priority, volume));
        return 0;
    };
    EnemyCalls.stopOwnerSounds = [](uint32_t) { g_enemyLog.push_back("stopsounds"); };
    EnemyCalls.gardenDrive = [](const VxVector* p) {
        g_enemyLog.push_back(EnemyFmt("drive (%g %g %g)", p->x, p->y, p->z));
    };
    EnemyCalls.minimalAt = [](float x, float y, float z) {
        g_enemyLog.push_back(EnemyFmt("animal (%g %g %g)", x, y, z));
    };
    EnemyCalls.setPlayerVelocity = [](int32_t player, float x, float y, float z) {
        g_enemyLog.push_back(EnemyFmt("velocity %d (%g %g %g)", player, x + 0.0f, y + 0.0f, z + 0.0f));  // no -0
    };
    EnemyCalls.vibrate = [](int32_t player, int32_t value, int32_t frames, int32_t strength) {
        g_enemyLog.push_back(EnemyFmt("vibrate %d %d %d %d", player, value, frames, strength));
    };
    EnemyCalls.loadTexlist = [](const char* name, VxTexlist*) -> int32_t {
        g_enemyLog.push_back(EnemyFmt("load %s", name));
        return 1;
    };
    EnemyCalls.releaseTexlist = [](VxTexlist*) -> int32_t {
        g_enemyLog.push_back("releasetex");
        return 0;
    };
}

int Count(const std::string& entry) {
    int n = 0;
    for (const std::string& s : g_enemyLog) n += s == entry ? 1 : 0;
    return n;
}

int LiveTasksNamed(int level, const char* name) {
    int n = 0;
    Task* head = TaskLevelHeads[level];
    if (head == nullptr) return 0;
    Task* t = head;
    do {
        if (t->name != nullptr && std::string(t->name) == name && t->exec != FreeTask) ++n;
        t = t->next;
    } while (t != nullptr && t != head);
    return n;
}

// The enemy's one collision shape: a sphere 4 units above its position.
const CollisionShape kShape = {0, 0, 0x77, 0, 0, {0.0f, 4.0f, 0.0f}, 6.0f, 0.0f, 0.0f, 0, 0, 0};

class EnemyTest : public ::testing::Test {
protected:
    void SetUp() override {
        InstallAllocatorTable();
        FreeAllTasks();
        SweepDeferredFree(1);
        CollisionResetAll();
        ClearEnemyGroupCounts();
        ResetGravity();
        TwoPlayerMode = 0;
        HuntVariantByte = 0;
        BlastAreaHook = nullptr;
        HuntManager = nullptr;
        g_enemyLog.clear();
        EnemyInstallRecorder();
        std::memset(objects, 0, sizeof objects);
        std::memset(static_cast<void*>(works), 0, sizeof works);
        for (int p = 0; p < 2; ++p) {
            works[p].playerNumber = int8_t(p);
            PlayerObjectWorks[p] = &objects[p];
            PlayerWorks[p] = &works[p];
        }
    }
    void TearDown() override {
        FreeAllTasks();
        SweepDeferredFree(1);
        ResetEnemyCalls();
        SetAllocationFailureAfter(-1);
        PlayerObjectWorks[0] = PlayerObjectWorks[1] = nullptr;
        PlayerWorks[0] = PlayerWorks[1] = nullptr;
        HuntManager = nullptr;
        BlastAreaHook = nullptr;
        TwoPlayerMode = 0;
        HuntVariantByte = 0;
        ClearEnemyGroupCounts();
    }
    // A level-2 task with an ObjectWork at the position and the y angle.
    static Task* NewObject(VxVector position, int32_t angleY) {
        Task* task = CreateTaskWithWorks(kTaskWorkObject, 2, nullptr, "enemy");
        EXPECT_NE(task, nullptr);
        if (task == nullptr) return nullptr;
        task->objectWork->pos = position;
        task->objectWork->ang.y = angleY;
        return task;
    }
    // An enemy with its record (group id from the angle's low byte) and shape.
    static Task* NewEnemy(VxVector position, int32_t angleY, bool withId = true) {
        Task* task = NewObject(position, angleY);
        if (task == nullptr) return nullptr;
        EnemyWork* e = withId ? AllocEnemyWorkWithId(task) : AllocEnemyWork(task);
        EXPECT_NE(e, nullptr);
        task->destructor = &EnemyDestructor;
        CollisionInit(task, &kShape, 1, 3);
        return task;
    }
    // A partner of ObjectWork kind 5 without a parent: its byte 1 names the player.
    static Task* NewPartner(uint8_t playerByte, int collisionClass) {
        Task* task = NewObject({0.0f, 0.0f, 0.0f}, 0);
        task->objectWork->kind = 5;
        task->objectWork->nextAction = playerByte;
        CollisionInit(task, &kShape, 1, collisionClass);
        return task;
    }
    // Writes a hit of the partner into the enemy's collision record, as the
    // collision pass does, and sets the ObjectWork hit flag.
    static void Hit(Task* enemy, Task* partner) {
        CollisionRecord* r = enemy->objectWork->collision;
        r->hits[0] = CollisionHit{0, 0, 0, partner};
        r->hits[1].partnerShape = 0xFF;
        r->hitCount = 1;
        r->lastPartner = partner->objectWork->collision;
        enemy->objectWork->flags |= 0x4;
    }

    ObjectWork objects[2];
    PlayerWork works[2];
};

// ---- The record

TEST_F(EnemyTest, AllocationFillsTheDefaultsAndTakesTheGroupIdFromTheYAngle) {
    struct Case {
        bool withId;
        int32_t angle;
        uint8_t id;
        int32_t angleAfter;
        uint16_t flags;
    } cases[] = {
        {true, 0x2345, 0x45, 0x2300, 0x0220},
        {true, 0x23FF, 0xFF, 0x2300, 0x0220},
        {false, 0x2345, 0xFF, 0x2345, 0x0200},
    };
    for (const Case& c : cases) {
        Task* task = NewObject({1.0f, 2.0f, 3.0f}, c.angle);
        EnemyWork* e = c.withId ? AllocEnemyWorkWithId(task) : AllocEnemyWork(task);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(reinterpret_cast<void*>(task->velocityWork), reinterpret_cast<void*>(e));
        EXPECT_EQ(GetEnemyWork(task), e);
        EXPECT_EQ(e->groupId, c.id) << c.angle;
        EXPECT_EQ(task->objectWork->ang.y, c.angleAfter) << c.angle;
        EXPECT_EQ(e->flags, c.flags) << c.angle;
        EXPECT_EQ(e->catcherPlayer, 0xFF);
        EXPECT_EQ(e->attacker, 0xFF);
        EXPECT_EQ(e->home.x, 1.0f);
        EXPECT_EQ(e->home.y, 2.0f);
        EXPECT_EQ(e->home.z, 3.0f);
        EXPECT_EQ(e->probeOffset.y, 5.0f);
        EXPECT_EQ(e->probeOffset.x, 0.0f);
        EXPECT_EQ(e->ceilingClearance, 10.0f);
        EXPECT_EQ(e->wallRadius, 15.0f);
        EXPECT_EQ(e->groundOffset, -1.0f);
        EXPECT_EQ(e->groundSnap, 50.0f);
        EXPECT_EQ(e->wallBounce, 0.7f);
        EXPECT_EQ(e->groundBounce, 0.9f);
        EXPECT_EQ(e->groundFriction, 0.8f);
        EXPECT_EQ(e->float7, 0.1f);
        EXPECT_EQ(e->wallTurnStep, 1024);
        EXPECT_EQ(e->turnStep, 256);
        EXPECT_EQ(e->sightAngle, 14563);
        EXPECT_EQ(e->sightRange2, 22500.0f);
        EXPECT_EQ(e->nearRange2, 1225.0f);
        EXPECT_EQ(e->velocity.y, 0.0f);
        EXPECT_EQ(e->squashSpeed, 0.0f);
        EXPECT_EQ(e->heldObject, nullptr);
        EXPECT_EQ(e->motion.mode, 0);
        EXPECT_EQ(e->motion.table, nullptr);
        EXPECT_EQ(e->probe.hits[0].found, 0);
        FreeTask(task);
    }
}

TEST_F(EnemyTest, AFailedAllocationMakesTheExecFreeTask) {
    Task* task = NewObject({0.0f, 0.0f, 0.0f}, 0x0103);
    task->exec = &EmptyFunction;
    SetAllocationFailureAfter(0);
    EXPECT_EQ(AllocEnemyWorkWithId(task), nullptr);
    SetAllocationFailureAfter(-1);
    EXPECT_EQ(task->exec, &FreeTask);
    EXPECT_EQ(task->velocityWork, nullptr);
    EXPECT_EQ(EnemyGroupCounts[3], 0);  // no record, no count
    // A slot already holding another record is refused the same way.
    Task* other = NewObject({0.0f, 0.0f, 0.0f}, 0);
    other->exec = &EmptyFunction;
    other->velocityWork = AllocVelocityWork();
    ASSERT_NE(other->velocityWork, nullptr);
    EXPECT_EQ(AllocEnemyWork(other), nullptr);
    EXPECT_EQ(other->exec, &FreeTask);
    EXPECT_EQ(GetEnemyWork(other), nullptr);
}

TEST_F(EnemyTest, GroupCountsAreGivenBackOnceAndNeverWrap) {
    Task* a = NewEnemy({0.0f, 0.0f, 0.0f}, 0x0003);
    Task* b = NewEnemy({10.0f, 0.0f, 0.0f}, 0x1003);
    Task* c = NewEnemy({20.0f, 0.0f, 0.0f}, 0x00FF);
    EXPECT_EQ(EnemyGroupCounts[3], 2);
    EXPECT_EQ(EnemyGroupCounts[0xFF], 1);
    // One id-3 enemy is defeated, and later freed: its count goes back once.
    EnemyDefeated(a->objectWork, GetEnemyWork(a));
    EXPECT_EQ(EnemyGroupCounts[3], 1);
    EXPECT_EQ(GetEnemyWork(a)->flags & kEnemyGroupCounted, 0);
    FreeTask(a);
    EXPECT_EQ(EnemyGroupCounts[3], 1);
    // The other leaves the range: its destructor gives the count back.
    FreeTask(b);
    EXPECT_EQ(EnemyGroupCounts[3], 0);
    FreeTask(c);
    EXPECT_EQ(EnemyGroupCounts[0xFF], 0);
    // A stage start that clears the table under a live enemy: its later
    // destructor leaves 0, not 255.
    Task* d = NewEnemy({0.0f, 0.0f, 0.0f}, 0x0007);
    EXPECT_EQ(EnemyGroupCounts[7], 1);
    ClearEnemyGroupCounts();
    FreeTask(d);
    EXPECT_EQ(EnemyGroupCounts[7], 0);
}

TEST_F(EnemyTest, TheDestructorReleasesTheHeldObjectStopsSoundsAndClearsTheSlot) {
    Task* a = NewEnemy({0.0f, 0.0f, 0.0f}, 0x0009);
    Task* held = NewObject({0.0f, 0.0f, 0.0f}, 0);
    GetEnemyWork(a)->heldObject = held;
    g_enemyLog.clear();
    FreeTask(a);
    EXPECT_EQ(g_enemyLog, (std::vector<std::string>{"release", "stopsounds"}));
    EXPECT_EQ(EnemyGroupCounts[9], 0);
}

// ---- Treasure-hunt registration

class EnemyHuntTest : public EnemyTest {
protected:
    void SetUp() override {
        EnemyTest::SetUp();
        ResetEnemyCalls();  // the real hunt manager
        InstallRecorderExceptHunt();
        std::memset(static_cast<void*>(&work), 0, sizeof work);
        work.lists[kHuntListA] = a;
        work.lists[kHuntListB] = b;
        work.lists[kHuntListC] = c;
        work.lists[kHuntListD] = d;
        HuntManager = &work;
    }
    void TearDown() override {
        FreeHintMessages();
        HuntHintRows = nullptr;
        HuntHintRowCount = 0;
        TextLanguage = 0;
        PlayerInputWay[0] = 0;
        EnemyTest::TearDown();
    }
    static void InstallRecorderExceptHunt() {
        EnemyInstallRecorder();
        EnemyCalls.registerHuntPiece = &SearchGemstonesRegisterPoint;
    }
    SearchGemstonesWork work;
    HuntCandidate a[48], b[48], c[48], d[128];
};

TEST_F(EnemyHuntTest, AHuntBeingSetUpGetsTheEnemysPieceWithItsIdAndPosition) {
    for (int8_t state : {0, 1, 2, 3, 4}) {
        work.state = state;
        work.listCounts[kHuntListD] = 0;
        Task* t = NewEnemy({5.0f, 6.0f, 7.0f}, 0x4411);
        const bool taken = state >= 1 && state <= 3;
        ASSERT_EQ(work.listCounts[kHuntListD], taken ? 1 : 0) << int(state);
        if (taken) {
            EXPECT_EQ(d[0].kind, 10);
            EXPECT_EQ(d[0].subKind, 0x11);
            EXPECT_EQ(d[0].position.x, 5.0f);
            EXPECT_EQ(d[0].position.y, 6.0f);
            EXPECT_EQ(d[0].position.z, 7.0f);
        }
        EXPECT_EQ(EnemyGroupCounts[0x11], 1) << "the count is taken either way";
        FreeTask(t);
    }
    // No id: no entry.
    work.state = 1;
    work.listCounts[kHuntListD] = 0;
    NewEnemy({0.0f, 0.0f, 0.0f}, 0x44FF);
    EXPECT_EQ(work.listCounts[kHuntListD], 0);
}

TEST_F(EnemyHuntTest, InTwoPlayerPlayAPieceWhoseMessageLacksADPageIsNotRegistered) {
    ResourceTree tree;
    const std::vector<std::string> texts = {
        "\x0C"
        "D\x0C"
        "with D",
        "\x0C"
        "C\x0C"
        "no D"};
    tree.WriteData("Message/enemyhe.prs", PrsCompress(fixture::HintFileBytes(texts)));
    TextLanguage = 1;
    PlayerInputWay[0] = 1;
    LoadHintMessages("enemyh");
    ASSERT_NE(HuntHintText(1), nullptr);
    static const HuntHintRow kRows[] = {{10, 1, {0, 0, 0}}, {10, 2, {1, 1, 1}}, {-1, 0, {0, 0, 0}}};
    HuntHintRows = kRows;
    HuntHintRowCount = 2;
    work.state = 2;
    struct Case {
        uint8_t mode, variant;
        int32_t id;
        bool taken;
    } cases[] = {
        {0, 0, 2, true},   // one player: no message test
        {1, 0, 1, true},   // its message has 'D'
        {1, 0, 2, false},  // its message has none
        {1, 0, 3, true},   // no message at all
        {2, 1, 2, true},   // the companion byte 1 skips the test
    };
    for (const Case& c : cases) {
        TwoPlayerMode = c.mode;
        HuntVariantByte = c.variant;
        work.listCounts[kHuntListD] = 0;
        Task* t = NewEnemy({0.0f, 0.0f, 0.0f}, c.id);
        EXPECT_EQ(work.listCounts[kHuntListD], c.taken ? 1 : 0) << int(c.mode) << " " << c.id;
        EXPECT_EQ(EnemyGroupCounts[c.id], 1);
        FreeTask(t);
    }
}

// ---- Damage, bounce and defeat

TEST_F(EnemyTest, WithoutABlastHookOrHitNothingIsDamagedAndABlastKillBouncesNobody) {
    Task* t = NewEnemy({0.0f, 0.0f, 0.0f}, 0x00FF);
    EnemyWork* e = GetEnemyWork(t);
    EXPECT_EQ(EnemyCheckDamage(t->objectWork, e), 0);  // no bomb has blasted yet
    BlastAreaHook = [](const VxVector* p) -> int32_t { return p->x < 1.0f ? 1 : 0; };
    EXPECT_EQ(EnemyCheckDamage(t->objectWork, e), 1);
    EXPECT_EQ(e->flags & kEnemyHitByPlayer, 0);
    EXPECT_EQ(e->squashSpeed, 0.0f);
    t->objectWork->pos.x = 5.0f;
    EXPECT_EQ(EnemyCheckDamage(t->objectWork, e), 0);
    EXPECT_TRUE(g_enemyLog.empty());
}

TEST_F(EnemyTest, AHitByAPlayerSetsHitByPlayerAndBouncesOnlyAnExistingPlayer) {
    objects[0].flags = 0x400;  // jumping, off the ground
    objects[1].flags = 0x400;
    works[0].characterId = 0;
    works[1].characterId = 1;
    struct Case {
        uint8_t playerByte;
        int collisionClass;
        bool hitByPlayer;
        std::vector<std::string> log;
    } cases[] = {
        {0, 0, true, {"velocity 0 (0 2 0)", "vibrate 0 15 0 6"}},
        {1, 1, true, {"velocity 1 (0 2 0)", "vibrate 1 15 0 6"}},
        {7, 0, true, {}},     // no such player
        {0xFF, 0, true, {}},  // none
        {0, 3, false, {}},    // another enemy: damage, but no player hit
    };
    for (const Case& c : cases) {
        Task* t = NewEnemy({0.0f, 0.0f, 0.0f}, 0x00FF);
        Task* partner = NewPartner(c.playerByte, c.collisionClass);
        Hit(t, partner);
        g_enemyLog.clear();
        EnemyWork* e = GetEnemyWork(t);
        EXPECT_EQ(EnemyCheckDamage(t->objectWork, e), 1);
        EXPECT_EQ((e->flags & kEnemyHitByPlayer) != 0, c.hitByPlayer) << int(c.playerByte);
        EXPECT_EQ(e->squashSpeed, 0.35f);
        EXPECT_EQ(g_enemyLog, c.log) << int(c.playerByte) << " class " << c.collisionClass;
        FreeTask(t);
        FreeTask(partner);
    }
}

TEST_F(EnemyTest, OnlyAnAirborneHeroOrRivalOrADiggerOrBatInItsAttackIsBounced) {
    struct Case {
        int8_t character;
        uint8_t action;
        uint16_t flags;
        bool bounced;
    } cases[] = {
        {0, 0, 0x400, true},  {1, 12, 0x400, true}, {0, 0, 0x401, false}, {1, 0, 0x402, false},
        {0, 0, 0x000, false}, {4, 6, 0x400, true},  {5, 76, 0x400, true}, {4, 7, 0x400, false},
        {5, 0, 0x400, false}, {2, 6, 0x400, false}, {3, 0, 0x400, false}, {7, 76, 0x400, false},
    };
    for (const Case& c : cases) {
        works[0].characterId = c.character;
        objects[0].action = c.action;
        objects[0].flags = c.flags;
        g_enemyLog.clear();
        BouncePlayerAfterHit(0);
        const std::vector<std::string> expected =
            c.bounced ? std::vector<std::string>{"velocity 0 (0 2 0)", "vibrate 0 15 0 6"} : std::vector<std::string>{};
        EXPECT_EQ(g_enemyLog, expected) << int(c.character) << " action " << int(c.action) << " flags " << c.flags;
    }
    // The throw follows the gravity: twice its strength against it.
    works[0].characterId = 0;
    objects[0].action = 0;
    objects[0].flags = 0x400;
    Gravity.direction = {1.0f, 0.0f, 0.0f};
    g_enemyLog.clear();
    BouncePlayerAfterHit(0);
    EXPECT_EQ(g_enemyLog, (std::vector<std::string>{"velocity 0 (-2 0 0)", "vibrate 0 15 0 6"}));
    // Numbers of no existing player do nothing.
    for (int32_t player : {-1, 2, 255}) {
        g_enemyLog.clear();
        BouncePlayerAfterHit(player);
        EXPECT_TRUE(g_enemyLog.empty()) << player;
    }
    PlayerObjectWorks[1] = nullptr;
    BouncePlayerAfterHit(1);
    EXPECT_TRUE(g_enemyLog.empty());
}

TEST_F(EnemyTest, TheDefeatCollectsTheIdsPieceGivesTheCountBackAndDropsByFlagsAndPlayers) {
    // The first shape's centre: the position (10, 20, 30) plus (0, 4, 0).
    const std::string centre = "(10 24 30)";
    struct Flags {
        uint16_t bits;
    } flagSets[] = {{0},
                    {kEnemyDeathBurst},
                    {kEnemyDropsAnimal},
                    {kEnemyDropsDrive},
                    {kEnemyDeathBurst | kEnemyDropsAnimal | kEnemyDropsDrive}};
    for (uint8_t mode : {0, 1}) {
        for (const Flags& f : flagSets) {
            for (int32_t id : {3, 0xFF}) {
                TwoPlayerMode = mode;
                ClearEnemyGroupCounts();
                Task* t = NewEnemy({10.0f, 20.0f, 30.0f}, 0x1200 | id);
                EnemyWork* e = GetEnemyWork(t);
                e->flags |= f.bits;
                e->velocity = {0.5f, 1.0f, 0.0f};
                Task* partner = NewPartner(1, 0);
                Hit(t, partner);
                g_enemyLog.clear();
                EnemyDefeated(t->objectWork, e);
                // Expected from the defeat's order of steps.
                std::vector<std::string> expected;
                if (id != 0xFF) expected.push_back("collect 10 3 1 " + centre);
                expected.push_back("blastkill");
                if (f.bits & kEnemyDeathBurst) {
                    expected.push_back("particle " + centre + " (0.5 1 0) 16");
                    expected.push_back("sound " + centre + " 0x8015 0 0 127");
                }
                if (mode == 0 && (f.bits & kEnemyDropsDrive)) expected.push_back("drive " + centre);
                if (mode == 0 && (f.bits & kEnemyDropsAnimal)) expected.push_back("animal " + centre);
                EXPECT_EQ(g_enemyLog, expected) << int(mode) << " flags " << f.bits << " id " << id;
                EXPECT_NE(t->objectWork->flags & 0x100, 0);
                EXPECT_NE(e->flags & kEnemyDestroyed, 0);
                EXPECT_EQ(EnemyGroupCounts[id], 0);
                FreeTask(t);
                EXPECT_EQ(EnemyGroupCounts[id], 0) << "given back once";
                FreeTask(partner);
            }
        }
    }
}

TEST_F(EnemyTest, TheDefeatHandsThePieceToNobodyForAnUnknownAttackerAndSkipsTheCreditWhenHolding) {
    struct Case {
        uint8_t playerByte;
        int collisionClass;
        int32_t collector;
    } cases[] = {{0, 0, 0}, {9, 0, -1}, {0xFF, 0, -1}, {1, 1, -1}};
    for (const Case& c : cases) {
        Task* t = NewEnemy({0.0f, 0.0f, 0.0f}, 0x0005);
        Task* partner = NewPartner(c.playerByte, c.collisionClass);
        Hit(t, partner);
        g_enemyLog.clear();
        EnemyDefeated(t->objectWork, GetEnemyWork(t));
        ASSERT_FALSE(g_enemyLog.empty());
        EXPECT_EQ(g_enemyLog[0], EnemyFmt("collect 10 5 %d (0 4 0)", c.collector)) << int(c.playerByte);
        FreeTask(t);
        FreeTask(partner);
    }
    // Holding an object: no projectile credit.
    Task* t = NewEnemy({0.0f, 0.0f, 0.0f}, 0x00FF);
    Task* held = NewObject({0.0f, 0.0f, 0.0f}, 0);
    GetEnemyWork(t)->heldObject = held;
    g_enemyLog.clear();
    EnemyDefeated(t->objectWork, GetEnemyWork(t));
    EXPECT_EQ(Count("blastkill"), 0);
}

TEST_F(EnemyTest, SavingThePositionMovesTheHiddenPiece) {
    std::vector<std::string> finds;
    static std::vector<std::string>* sink;
    sink = &finds;
    EnemyCalls.findHuntPiece = [](int32_t kind, int32_t key, const VxVector* p) -> int32_t {
        sink->push_back(EnemyFmt("find %d %d (%g %g %g)", kind, key, p->x, p->y, p->z));
        return 0;
    };
    Task* t = NewEnemy({1.0f, 2.0f, 3.0f}, 0x0021);
    Task* u = NewEnemy({4.0f, 5.0f, 6.0f}, 0x00FF);
    t->objectWork->pos = {7.0f, 8.0f, 9.0f};
    EnemySavePosition(GetEnemyWork(t), t->objectWork);
    EnemySavePosition(GetEnemyWork(u), u->objectWork);
    EXPECT_EQ(GetEnemyWork(t)->previousPosition.x, 7.0f);
    EXPECT_EQ(GetEnemyWork(u)->previousPosition.z, 6.0f);
    EXPECT_EQ(finds, (std::vector<std::string>{"find 10 33 (7 8 9)"}));
}

// ---- Texture holders

TEST_F(EnemyTest, ExplosionTexturesLoadOncePerStageThroughOneHolder) {
    for (int stage = 0; stage < 2; ++stage) {
        g_enemyLog.clear();
        for (int i = 0; i < 20; ++i) {
            NewEnemy({float(i), 0.0f, 0.0f}, 0x00FF);
            LoadExplosionTextures();
        }
        for (int i = 0; i < 10; ++i) {
            const VxVector p = {0.0f, float(i), 0.0f};
            ASSERT_NE(CreateExplosion(&p, i), nullptr);
        }
        EXPECT_EQ(Count("load E_EXPTEX"), 1) << stage;
        EXPECT_EQ(LiveTasksNamed(0, "ManTex"), 1);
        ASSERT_NE(ExplosionTexHolder.task, nullptr);
        EXPECT_EQ(LiveTasksNamed(3, "exec"), 10);
        FreeAllTasks();
        EXPECT_EQ(Count("releasetex"), 1) << stage;
        EXPECT_EQ(ExplosionTexHolder.task, nullptr);
        EXPECT_EQ(LiveTasksNamed(0, "ManTex"), 0);
        SweepDeferredFree(1);
    }
}

TEST_F(EnemyTest, AHolderOfAnotherListKeepsItsOwnSlot) {
    VxTexlist list = {nullptr, 0};
    EnemyTexHolder holder = {nullptr, "E_BULTEX", &list};
    LoadEnemyTexHolder(&holder);
    LoadEnemyTexHolder(&holder);
    LoadExplosionTextures();
    EXPECT_EQ(g_enemyLog, (std::vector<std::string>{"load E_BULTEX", "load E_EXPTEX"}));
    ASSERT_NE(holder.task, nullptr);
    EXPECT_EQ(holder.task->userWork, reinterpret_cast<TaskUserWork*>(&holder));
    FreeTask(holder.task);
    EXPECT_EQ(holder.task, nullptr);
    EXPECT_NE(ExplosionTexHolder.task, nullptr);
}

}  // namespace
