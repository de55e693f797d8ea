// Stage 42's course over the task kernel with stand-in players: the course
// wrap (one remainder: the window's edges, a far x at once, a non-finite x
// kept, loaded and kept slots and the generator's rows left alone), the
// platform generator (2100 ahead of each player, every 300; nothing for a
// player nowhere; the fall counter and its saturation; the late phase; the
// freeze), the platforms (181 steps after the hero's first landing; never for
// the opponent alone; the spins of the fall) and the fireball (its fuse, its
// burst into 20 pieces for good at a touch, its tint).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <list>
#include <vector>

#include "platform/crt.h"
#include "src/kernel/memory.h"
#include "src/kernel/particlecore.h"
#include "src/kernel/sequence.h"
#include "src/kernel/task.h"
#include "src/kernel/world_freeze.h"
#include "src/land/c_colli.h"
#include "src/land/land.h"
#include "src/object/crash3d.h"
#include "src/object/set.h"
#include "src/player/player.h"
#include "src/sound/sound.h"
#include "src/stg42/course_objects.h"
#include "src/stg42/stg42.h"
#include "support/player_slots.h"
#include "tests/support/model_scene.h"

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// ---------------------------------------------------------------------------
// The wrap of one x

struct WrapCase {
    float x, p;
    float want;
    bool moved;
};
// Expected values worked out by the moves by 2400 in exact arithmetic.
const WrapCase kWrapCases[] = {
    {-200.0f, 1000.0f, -200.0f, true},             // exactly 1200 behind: kept, but reset
    {2200.0f, 1000.0f, 2200.0f, false},            // exactly 1200 ahead: left alone
    {2200.5f, 1000.0f, -199.5f, true},             // just beyond ahead: one move down
    {-200.5f, 1000.0f, 2199.5f, true},             // just beyond behind: one move up
    {4600.0f, 1000.0f, 2200.0f, true},             // two moves down end on the upper edge
    {-2600.0f, 1000.0f, -200.0f, true},            // two moves up end on the lower edge
    {999999995904.0f, 1000.0f, -96.0f, true},      // 1e12: at once
    {-999999995904.0f, 1000.0f, 96.0f, true},      // -1e12
    {70000001024.0f, 300.0f, 224.0f, true},        // where a float minus 2400 no longer moves
    {70000001024.0f, 123456.5f, 122624.0f, true},  //
    {500.0f, 1000.0f, 500.0f, false},              // inside
    {kInf, 1000.0f, kInf, false},                  // non-finite: kept
    {-kInf, 1000.0f, -kInf, false},                //
};

TEST(Stg42CourseWrap, OneXIsBroughtIntoTheWindowAtOnce) {
    for (const WrapCase& c : kWrapCases) {
        SCOPED_TRACE(testing::Message() << c.x << " about " << c.p);
        bool moved = !c.moved;
        EXPECT_EQ(WrapCourseX(c.x, c.p, &moved), c.want);
        EXPECT_EQ(moved, c.moved);
    }
    bool moved = true;
    EXPECT_TRUE(std::isnan(WrapCourseX(kNaN, 1000.0f, &moved)));
    EXPECT_FALSE(moved);
}

class Stg42WrapSlotsTest : public ::testing::Test {
protected:
    void SetUp() override {
        savedList_ = SetObjectList;
        savedInUse_ = SetObjectSlotsInUse;
        std::memcpy(savedSlots_, SetObjectSlots, sizeof savedSlots_);
        rows_[0] = {2, 2, 0x0000, 0.0f, nullptr, "RING"};
        rows_[1] = {6, 2, 0x0003, 1000000.0f, nullptr, "DODAI"};
        rows_[2] = {2, 2, 0x0001, 1000000.0f, nullptr, "FIREBALL"};
        list_ = {3, rows_};
        SetObjectList = &list_;
    }
    void TearDown() override {
        SetObjectList = savedList_;
        SetObjectSlotsInUse = savedInUse_;
        std::memcpy(SetObjectSlots, savedSlots_, sizeof savedSlots_);
    }
    // Slot i over entry i: row, x, slot flags; spawn count 5, saved byte 7.
    void Slot(int i, uint16_t row, float x, uint16_t flags) {
        entries_[i] = SetFileEntry{};
        entries_[i].index = row;
        entries_[i].posX = x;
        entries_[i].posY = 17.0f;
        SetObjectSlots[i] = SetObjectSlot{5, 7, flags, nullptr, &entries_[i], 0.0f};
        if (i + 1 > SetObjectSlotsInUse) SetObjectSlotsInUse = int16_t(i + 1);
    }
    ObjectListRow rows_[3]{};
    ObjectList list_{};
    SetFileEntry entries_[16]{};
    ObjectList* savedList_ = nullptr;
    int16_t savedInUse_ = 0;
    SetObjectSlot savedSlots_[16]{};
};

TEST_F(Stg42WrapSlotsTest, UnloadedPlacementsTravelWithPlayerZeroAndComeBackAsNew) {
    SetObjectSlotsInUse = 0;
    const float p = 1000.0f;
    Slot(0, 0, p - 1200.0f, kSetSlotActive | kSetSlotState);      // kept, reset
    Slot(1, 0, p + 1200.0f, kSetSlotActive | kSetSlotState);      // untouched
    Slot(2, 0, 999999995904.0f, kSetSlotActive | kSetSlotState);  // wrapped at once
    Slot(3, 0, kInf, kSetSlotActive | kSetSlotState);             // stays
    Slot(4, 2, 5000.0f, kSetSlotActive | kSetSlotLoaded);         // loaded: never moved
    Slot(5, 2, 5000.0f, kSetSlotActive | kSetSlotKeepLoaded);     // kept loaded: never moved
    Slot(6, 1, 5000.0f, kSetSlotActive);                          // the platforms' row (0x0002)
    Slot(7, 2, -5000.0f, kSetSlotActive);                         // moved up
    EXPECT_EQ(WrapCoursePlacements(p), 3);
    struct Want {
        float x;
        uint16_t flags;
        uint8_t spawn, saved;
    };
    const Want want[8] = {
        {p - 1200.0f, kSetSlotActive, 0, 0},
        {p + 1200.0f, kSetSlotActive | kSetSlotState, 5, 7},
        {-96.0f, kSetSlotActive, 0, 0},
        {kInf, kSetSlotActive | kSetSlotState, 5, 7},
        {5000.0f, kSetSlotActive | kSetSlotLoaded, 5, 7},
        {5000.0f, kSetSlotActive | kSetSlotKeepLoaded, 5, 7},
        {5000.0f, kSetSlotActive, 5, 7},
        {-200.0f, kSetSlotActive, 0, 0},  // -5000 + 2 x 2400
    };
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(entries_[i].posX, want[i].x);
        EXPECT_EQ(entries_[i].posY, 17.0f) << "only x is moved";
        EXPECT_EQ(SetObjectSlots[i].flags, want[i].flags);
        EXPECT_EQ(SetObjectSlots[i].spawnCount, want[i].spawn);
        EXPECT_EQ(SetObjectSlots[i].savedByte, want[i].saved);
    }
    // A second pass about the same x moves nothing but the two on the lower
    // edge, which are reset again.
    EXPECT_EQ(WrapCoursePlacements(p), 2);
    // A non-finite player x moves nothing.
    EXPECT_EQ(WrapCoursePlacements(kNaN), 0);
    EXPECT_EQ(WrapCoursePlacements(kInf), 0);
}

// ---------------------------------------------------------------------------
// The fall counter of a laid platform

TEST(Stg42PlatformCounter, LaidBehindCountsFromTheGapAndSaturates) {
    struct Case {
        float player, next;
        int16_t want;
    };
    const Case cases[] = {
        {2500.0f, 0.0f, 1000},    // 2500 behind: falls at once
        {0.0f, 0.0f, 0},          //
        {0.0f, 300.0f, -120},     // ahead: trunc(0.4 x -300)
        {0.0f, 301.0f, -120},     // trunc toward zero of -120.4
        {0.0f, 8999.0f, -3599},   //
        {0.0f, 20000.0f, -3600},  // at least -3600
        {81917.0f, 0.0f, 32766},  // the last gap the 16 bits hold
        {81920.0f, 0.0f, 32767},  // beyond: saturated, never wrapped negative
        {3.0e9f, 0.0f, 32767},    //
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.player << " " << c.next);
        EXPECT_EQ(PlatformFallCounter(c.player, c.next), c.want);
    }
}

// ---------------------------------------------------------------------------
// The generator and the platforms on stand-in players

class Stg42CourseTest : public ::testing::Test {
protected:
    void SetUp() override {
        InstallAllocatorTable();
        FreeAllTasks();
        SweepDeferredFree(1);
        baseHeld_ = GameBlocksHeld();
        aside_.Take(true, false);
        LandInitBuffers();
        CollisionResetAll();
        InitSound();
        crt::srand(0xDEAD0CABu);
        StageEnded = 0;
        ObjectFreezeFlag = 0;
        PlatformsLaid = 0;
        for (int p = 0; p < 2; ++p) {
            works_[p] = PlayerWork{};
            works_[p].playerNumber = int8_t(p);
            players_[p] = CreateTaskWithWorks(kTaskWorkObject | kTaskWorkVelocity, 1, EmptyFunction, "player");
            ASSERT_NE(players_[p], nullptr);
            players_[p]->userWork = reinterpret_cast<TaskUserWork*>(&works_[p]);
            const CollisionShape body = {0, kShapeSphere, 0, 0, 0, {0.0f, 0.0f, 0.0f}, 4.0f, 0.0f, 0.0f, 0, 0, 0};
            CollisionInit(players_[p], &body, 1, 0);
            PlayerTasks[p] = players_[p];
            PlayerObjectWorks[p] = players_[p]->objectWork;
            PlayerWorks[p] = &works_[p];
            PlayerVelocityWorks[p] = players_[p]->velocityWork;
            players_[p]->objectWork->pos = {0.0f, 5000.0f + 100.0f * float(p), 0.0f};
        }
    }
    void TearDown() override {
        for (Task* t : players_)
            if (t != nullptr) t->userWork = nullptr;  // the player records are the test's
        StopAllSoundEffects();
        ExitSound();
        aside_.Restore();
        FreeAllTasks();
        LandFreeBuffers();
        SweepDeferredFree(1);
        StageEnded = 0;
        ObjectFreezeFlag = 0;
        ForgetCourseLooks();
        EXPECT_EQ(GameBlocksHeld(), baseHeld_);
    }
    // One logic step: the objects, then the collision pass with the players.
    void Step() {
        ExecTaskLevel(2);
        for (Task* t : players_) CollisionRegister(t);
        CollisionPass();
        SweepDeferredFree(0);
    }
    static std::vector<Task*> Named(const char* name) {
        std::vector<Task*> out;
        Task* head = TaskLevelHeads[2];
        if (head == nullptr) return out;
        Task* c = head;
        do {
            if (c->name != nullptr && std::strcmp(c->name, name) == 0) out.push_back(c);
            c = c->next;
        } while (c != nullptr && c != head);
        return out;
    }
    static Task* PlatformAt(float x) {
        for (Task* t : Named("ObjectVK2Dodai"))
            if (t->objectWork->pos.x == x) return t;
        return nullptr;
    }
    Task* Generator() {
        Task* g = CreateTaskWithWorks(kTaskWorkObject, 2, &PlatformGenerator, "DODAIGEN");
        EXPECT_NE(g, nullptr);
        return g;
    }
    static int16_t Counter(const Task* t) { return int16_t(t->objectWork->spare); }
    ObjectWork* P(int p) { return players_[p]->objectWork; }

    size_t baseHeld_ = 0;
    sampletest::PlayerSlotsAside aside_;
    Task* players_[2]{};
    PlayerWork works_[2]{};
    std::list<SetObjectSlot> slots_;
};

TEST_F(Stg42CourseTest, TheGeneratorKeepsPlatforms2100AheadOfEachPlayer) {
    Task* gen = Generator();
    P(0)->pos.x = 0.0f;
    P(1)->pos.x = 600.0f;
    for (int step = 0; step < 300; ++step) {
        P(0)->pos.x += 6.0f;  // player 0 pushed +x, 6 a step
        Step();
        const float next = gen->objectWork->pos.x;
        ASSERT_GE(next - P(0)->pos.x, 2100.0f) << step;
        ASSERT_GE(next - P(1)->pos.x, 2100.0f) << step;
        ASSERT_LT(next - std::max(P(0)->pos.x, P(1)->pos.x), 2400.0f) << step;
    }
    // Laid every 300 from 0 on: 0, 300, ... below the next x.
    const float next = gen->objectWork->pos.x;
    EXPECT_EQ(std::fmod(next, 300.0f), 0.0f);
    EXPECT_EQ(PlatformsLaid, int(next / 300.0f));
    for (float x = 0.0f; x < next; x += 300.0f) EXPECT_NE(PlatformAt(x), nullptr) << x;
}

TEST_F(Stg42CourseTest, APlayerNowhereOnTheCourseLaysNothing) {
    Task* gen = Generator();
    P(1)->pos.x = 0.0f;
    P(0)->pos.x = kInf;
    Step();
    EXPECT_EQ(gen->objectWork->pos.x, 2100.0f) << "player 1 alone laid";
    EXPECT_EQ(PlatformsLaid, 7);
    P(0)->pos.x = kNaN;
    Step();
    P(0)->pos.x = -kInf;
    Step();
    EXPECT_EQ(PlatformsLaid, 7);
    EXPECT_EQ(gen->objectWork->pos.x, 2100.0f);
}

TEST_F(Stg42CourseTest, APlatformLaid2500BehindCounts1000AndFallsAtOnce) {
    Task* gen = Generator();
    P(0)->pos.x = 0.0f;
    P(1)->pos.x = 0.0f;
    Step();
    ASSERT_EQ(gen->objectWork->pos.x, 2100.0f);
    P(0)->pos.x = 4600.0f;  // a sudden jump ahead
    Step();
    Task* behind = PlatformAt(2100.0f);
    ASSERT_NE(behind, nullptr);
    EXPECT_EQ(Counter(behind), 1000);
    EXPECT_EQ(Counter(PlatformAt(2400.0f)), 880);  // trunc(0.4 x 2200)
    EXPECT_EQ(Counter(PlatformAt(4500.0f)), 40);
    EXPECT_EQ(Counter(PlatformAt(6600.0f)), -800);
    // Its first step sets it up (the pass it was laid in may already run it);
    // its first waiting step starts the fall.
    bool waited = behind->objectWork->action == kPlatformWaiting;
    for (int s = 0; s < 3 && !waited; ++s) {
        ASSERT_EQ(behind->objectWork->action, kPlatformSetUp);
        Step();
        waited = behind->objectWork->action == kPlatformWaiting;
    }
    ASSERT_TRUE(waited);
    Step();
    EXPECT_EQ(behind->objectWork->action, kPlatformFalling);
    EXPECT_EQ(PlatformFallSpeed(behind), -0.15f);
    EXPECT_EQ(PlatformAt(2400.0f)->objectWork->action, kPlatformWaiting);
}

TEST_F(Stg42CourseTest, PastTheLatePhaseNewPlatformsFallOnTheirSecondStep) {
    Task* gen = Generator();
    P(0)->pos.x = P(1)->pos.x = kInf;  // nobody on the course: the generator only ages
    for (int s = 0; s < 36000; ++s) ExecTaskLevel(2);
    EXPECT_EQ(gen->objectWork->spare, 36000);
    EXPECT_EQ(gen->objectWork->flags & kGeneratorLatePhase, 0);
    ExecTaskLevel(2);
    EXPECT_EQ(gen->objectWork->spare, 36000) << "held";
    EXPECT_NE(gen->objectWork->flags & kGeneratorLatePhase, 0);
    P(0)->pos.x = -1800.0f;  // brings exactly one platform at x 0... and onwards
    P(1)->pos.x = kInf;
    Step();
    Task* first = PlatformAt(0.0f);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(PlatformsLaid, 1);
    EXPECT_EQ(Counter(first), kPlatformFallAt);
    EXPECT_EQ(first->objectWork->character, 1) << "counted as stepped on";
    Step();
    EXPECT_EQ(first->objectWork->action, kPlatformWaiting);
    Step();
    EXPECT_EQ(first->objectWork->action, kPlatformFalling);
}

TEST_F(Stg42CourseTest, FrozenNeitherTheAgeNorAnyCounterMoves) {
    Task* gen = Generator();
    P(0)->pos.x = 0.0f;
    P(1)->pos.x = 0.0f;
    Step();
    Task* t = PlatformAt(300.0f);
    ASSERT_NE(t, nullptr);
    Step();
    works_[0].objectUnder = t;
    Step();
    const int16_t counter = Counter(t);
    EXPECT_EQ(counter, kPlatformLandedCount + 1);
    const uint16_t age = gen->objectWork->spare;
    ObjectFreezeFlag = 1;
    for (int s = 0; s < 500; ++s) Step();
    EXPECT_EQ(Counter(t), counter);
    EXPECT_EQ(gen->objectWork->spare, age);
    EXPECT_EQ(t->objectWork->action, kPlatformWaiting);
    ObjectFreezeFlag = 0;
    Step();
    EXPECT_EQ(Counter(t), counter + 1);
    EXPECT_EQ(gen->objectWork->spare, age + 1);
}

TEST_F(Stg42CourseTest, APlatformFalls181StepsAfterTheHerosFirstLanding) {
    Generator();
    P(0)->pos.x = 0.0f;
    P(1)->pos.x = 0.0f;
    Step();
    Task* hero = PlatformAt(600.0f);
    Task* opponent = PlatformAt(900.0f);
    ASSERT_NE(hero, nullptr);
    ASSERT_NE(opponent, nullptr);
    for (int s = 0; s < 10; ++s) Step();
    works_[0].objectUnder = hero;
    works_[1].objectUnder = opponent;
    int fell = -1;
    for (int s = 0; s <= 400 && fell < 0; ++s) {
        Step();  // s = 0: the landing
        if (s == 40) works_[0].objectUnder = nullptr;
        if (s == 90) works_[0].objectUnder = hero;  // a later landing restarts nothing
        if (hero->objectWork->action == kPlatformFalling) fell = s;
    }
    EXPECT_EQ(fell, 181);
    // The opponent standing on its platform all along never started a count.
    for (int s = 0; s < 2000; ++s) Step();
    EXPECT_EQ(opponent->objectWork->action, kPlatformWaiting);
    EXPECT_EQ(opponent->objectWork->character, 0);
}

TEST_F(Stg42CourseTest, AFallingPlatformSinksThenDropsSpinning) {
    Generator();
    P(0)->pos.x = 2500.0f;
    P(1)->pos.x = kInf;
    Step();  // the platform at 0 counts 1000
    Task* t = PlatformAt(0.0f);
    ASSERT_NE(t, nullptr);
    Step();
    Step();
    ASSERT_EQ(t->objectWork->action, kPlatformFalling);
    P(0)->pos = {0.0f, -50.0f, 0.0f};  // a viewer keeps it in range below -100
    // Sinks at 0.15 a step to -100 without turning.
    int steps = 0;
    while (t->objectWork->pos.y >= -100.0f && steps < 1000) {
        EXPECT_EQ(PlatformSpin(t, 0), 0);
        Step();
        ++steps;
    }
    EXPECT_NEAR(float(steps), 100.0f / 0.15f, 2.0f);
    // Below -100 the spins are drawn, once.
    Step();
    const int32_t sx = PlatformSpin(t, 0), sy = PlatformSpin(t, 1), sz = PlatformSpin(t, 2);
    EXPECT_TRUE(sx == 24 || sx == 8 || sx == -8 || sx == -24) << sx;
    EXPECT_TRUE(sy == 32 || sy == 16 || sy == 0 || sy == -16) << sy;
    EXPECT_TRUE(sz >= -32 && sz <= -17) << sz;
    for (int s = 0; s < 40; ++s) {
        P(0)->pos.y = t->objectWork->pos.y;
        Step();
    }
    EXPECT_NEAR(PlatformFallSpeed(t), -2.15f, 1e-4f) << "settles past -2.1";
    EXPECT_EQ(PlatformSpin(t, 0), sx) << "drawn once";
}

// ---------------------------------------------------------------------------
// The fireball

class Stg42FireballTest : public Stg42CourseTest {
protected:
    // A FIREBALL placement's task as the placement manager makes it.
    Task* Place(VxVector pos, float scaleX) {
        SetObjectSlot& slot = slots_.emplace_back();
        Task* t = CreateTaskWithWorks(kTaskWorkObject, 2, &ObjectFireball, "FIREBALL");
        if (t == nullptr) return nullptr;
        t->objectWork->pos = pos;
        t->objectWork->scale = {scaleX, 0.0f, 0.0f};
        slot.flags = kSetSlotLoaded | kSetSlotActive;
        slot.task = t;
        slot.unloadRangeSquared = 1000100.0f;
        t->setEntry = &slot;
        return t;
    }
    static bool Alive(const Task* t) {
        Task* head = TaskLevelHeads[2];
        if (head == nullptr) return false;
        Task* c = head;
        do {
            if (c == t && c->exec != &FreeTask) return true;
            c = c->next;
        } while (c != nullptr && c != head);
        return false;
    }
    static int Pieces() {
        int n = 0;
        for (const CrashDebris* d = CrashDebrisList(); d != nullptr; d = d->next) ++n;
        return n;
    }
};

TEST_F(Stg42FireballTest, ATouchedFireballBurstsThatStepIntoTwentyPiecesForGood) {
    P(0)->pos = {900.0f, 300.0f, 0.0f};  // within its range, out of reach
    Task* ball = Place({900.0f, 40.0f, 0.0f}, 20.0f);
    ASSERT_NE(ball, nullptr);
    SetObjectSlot* slot = ball->setEntry;
    for (int s = 0; s < 30; ++s) Step();
    EXPECT_TRUE(Alive(ball));
    EXPECT_EQ(ball->objectWork->spare, 0) << "no fuse without a player near";
    EXPECT_EQ(Pieces(), 0);
    P(0)->pos = {900.0f, 40.0f, 0.0f};  // touching it: this step's pass records the hit
    Step();
    EXPECT_EQ(ball->objectWork->nextAction, 0);
    EXPECT_EQ(Pieces(), 0);
    Step();  // its fuse has just been lit: the touch bursts it all the same
    EXPECT_EQ(ball->objectWork->nextAction, 1) << "burst on the step it saw the touch";
    EXPECT_EQ(Pieces(), kFireballPieces);
    EXPECT_EQ(slot->flags & (kSetSlotActive | kSetSlotLoaded), 0) << "it never comes back";
    Step();
    EXPECT_FALSE(Alive(ball));
}

TEST_F(Stg42FireballTest, APlayerWithinItsWidenedRadiusLightsTheFuse) {
    // Scale x 20: the trigger radius is 50. The ball's sphere (40) and the
    // player's (4) touch below 44: at 48 the player is near but not touching.
    P(0)->pos = {900.0f, 300.0f, 0.0f};
    Task* ball = Place({900.0f, 40.0f, 0.0f}, 20.0f);
    ASSERT_NE(ball, nullptr);
    Step();
    P(0)->pos = {948.0f, 40.0f, 0.0f};
    int lit = -1, burst = -1;
    for (int s = 0; s < 200 && burst < 0; ++s) {
        Step();
        if (lit < 0 && ball->objectWork->spare != 0) lit = s;
        if (ball->objectWork->nextAction == 1) burst = s;
    }
    ASSERT_GE(lit, 0);
    EXPECT_EQ(burst - lit, 61) << "the fuse burns from 1 to above 60";
    EXPECT_EQ(Pieces(), kFireballPieces);
}

TEST(Stg42FireballTint, WhiteToRedBySineOfTheFuse) {
    auto lerp = [](uint32_t a, uint32_t b, double t, int shift) {
        const double ca = double((a >> shift) & 0xFF), cb = double((b >> shift) & 0xFF);
        return ca + (cb - ca) * t;
    };
    for (int fuse : {0, 5, 13, 20, 26, 30, 40, 51, 60}) {
        SCOPED_TRACE(fuse);
        const double s = std::sin(double(fuse) * 1280.0 * 2.0 * 3.14159265358979323846 / 65536.0);
        const double t = s > 0.0 ? s : 0.0;
        const uint32_t c = FireballTint(fuse);
        EXPECT_EQ(c >> 24, 0xFFu);
        EXPECT_NEAR(double((c >> 16) & 0xFF), lerp(0xFFFFFFFFu, 0xFFFF2020u, t, 16), 1.0);
        EXPECT_NEAR(double((c >> 8) & 0xFF), lerp(0xFFFFFFFFu, 0xFFFF2020u, t, 8), 1.0);
        EXPECT_NEAR(double(c & 0xFF), lerp(0xFFFFFFFFu, 0xFFFF2020u, t, 0), 1.0);
    }
    EXPECT_EQ(FireballTint(30), 0xFFFFFFFFu) << "a negative sine leaves it white";
}

}  // namespace

// ---- Drawing ----

namespace {

// The fireball drawn (no stage data: its plain stand-in box) in front of the
// scene's camera, its fuse reddening it by the sine of the fuse.
class Stg42FireballDrawTest : public modeltest::ModelScene {
protected:
    void TearDown() override {
        ForgetCourseLooks();
        ModelScene::TearDown();
    }
};

TEST_F(Stg42FireballDrawTest, TheFuseReddensTheBallBySine) {
    ObjectWork o{};
    o.pos = {0.0f, 0.0f, -300.0f};
    Task t{};
    t.objectWork = &o;
    // LerpColor(white, 0xFFFF2020, max(0, sin(fuse x 1280 units))) by hand:
    // red stays 255; green and blue fall from 255 toward 32 as the sine rises.
    struct Case {
        int16_t fuse;
        uint32_t want;
    };
    auto channel = [](int fuse) {
        const double s = std::sin(double(fuse) * 1280.0 * 2.0 * 3.14159265358979323846 / 65536.0);
        return uint32_t(255.0 - (255.0 - 32.0) * (s > 0.0 ? s : 0.0) + 0.5);
    };
    for (int fuse : {0, 4, 13, 30}) {
        SCOPED_TRACE(fuse);
        const uint32_t c = channel(fuse);
        const uint32_t want = 0xFF0000u | c << 8 | c;
        o.spare = uint16_t(fuse);
        ClearFrame();
        FireballDisplay(&t);
        const std::vector<uint8_t> frame = Frame();
        EXPECT_TRUE(modeltest::Near(Pixel(frame, 320, 240) & 0xFFFFFFu, want, 4)) << std::hex << Pixel(frame, 320, 240);
        EXPECT_EQ(Pixel(frame, 5, 5) & 0xFFFFFFu, 0u) << "the background round it";
    }
}

}  // namespace
