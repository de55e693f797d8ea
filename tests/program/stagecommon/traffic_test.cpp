// Road traffic: the managers' placement values, cars and their spacing, the
// survivors a manager remembers, the sleeping absolute-route manager, the
// reversing kind, the random kinds, the push; the crash decision and what a
// player's crash does; the wreck's spins, life, fade, freeze and unseen rule;
// and pictures: the depth limit and the see-through overlay.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "platform/crt.h"
#include "port/render/render_device.h"
#include "port/vx_immediate.h"
#include "port/vx_view.h"
#include "src/land/c_colli.h"
#include "src/land/pathctrl.h"
#include "src/player/player.h"
#include "src/player/score.h"
#include "src/object/set.h"
#include "src/stagecommon/car_crash.h"
#include "src/stagecommon/stage_execs.h"
#include "src/stagecommon/traffic.h"
#include "src/stg13/stg13.h"
#include "src/stagecommon/object_list.h"
#include "src/kernel/task.h"
#include "src/kernel/vx_sortqueue.h"
#include "tests/support/land_scene.h"
#include "tests/support/low_object.h"
#include "tests/support/model_scene.h"

namespace {

// A straight route along +z: `points` points 100 apart from z = 0, at x, y.
struct StraightRoute {
    lowtest::LowVector<VxVector> points;  // low: the record's 32-bit reference points here
    PathRecord record{};
    StraightRoute(int n, float x = 0.0f, float y = 0.0f) {
        for (int i = 0; i < n; ++i) points.push_back({x, y, 100.0f * float(i)});
        record.kind = 0;
        record.count = int16_t(n);
        record.totalLength = 100.0f * float(n - 1);
        record.points = points.data();
    }
};

// A player of the tests' own: a task with a body sphere (radius 5 at height
// 5), its PlayerWork and velocity, entered in the player tables.
struct TestPlayer {
    PlayerWork work{};
    Task* task = nullptr;
    int number = 0;
    void Make(int n, const VxVector& at, int8_t character = 0) {
        number = n;
        task = CreateTaskWithWorks(kTaskWorkObject | kTaskWorkVelocity, 1, &EmptyFunction, "test player");
        ASSERT_NE(task, nullptr);
        task->userWork = reinterpret_cast<TaskUserWork*>(&work);
        task->objectWork->kind = 1;
        task->objectWork->pos = at;
        work.playerNumber = int8_t(n);
        work.characterId = character;
        const CollisionShape body = {0, kShapeSphere, 0x70, 0, 0, {0.0f, 5.0f, 0.0f}, 5.0f, 0, 0, 0, 0, 0};
        ASSERT_EQ(CollisionInit(task, &body, 1, 0), 1);
        PlayerTasks[n] = task;
        PlayerObjectWorks[n] = task->objectWork;
        PlayerWorks[n] = &work;
        PlayerVelocityWorks[n] = task->velocityWork;
    }
    VxVector& Velocity() { return PlayerVelocityOf(task->velocityWork)->velocity; }
    void Drop() {
        if (task == nullptr) return;
        task->userWork = nullptr;  // ours, not the allocator's
        PlayerTasks[number] = nullptr;
        PlayerObjectWorks[number] = nullptr;
        PlayerWorks[number] = nullptr;
        PlayerVelocityWorks[number] = nullptr;
        FreeTask(task);
        task = nullptr;
    }
};

std::vector<Task*> Children(Task* parent) {
    std::vector<Task*> out;
    if (parent == nullptr || parent->child == nullptr) return out;
    Task* c = parent->child;
    do {
        out.push_back(c);
        c = c->next;
    } while (c != nullptr && c != parent->child);
    return out;
}

void Step(int frames = 1) {
    for (int i = 0; i < frames; ++i)
        for (int level = 0; level <= 5; ++level) ExecTaskLevel(level);
}

class TrafficTest : public landtest::LandTestBase {
protected:
    void SetUp() override {
        LandTestBase::SetUp();
        crt::srand(46);
        ObjectFreezeFlag = 0;
        CurrentTruck = nullptr;
        CurrentTruckVelocity = {0, 0, 0};
        for (int i = 0; i < kStage13Routes; ++i) InstallTrafficRoute(i, nullptr);
        for (auto& s : SetObjectSlots) s = SetObjectSlot{};
        CollisionResetAll();
    }
    void TearDown() override {
        player0_.Drop();
        player1_.Drop();
        ObjectFreezeFlag = 0;
        CurrentTruck = nullptr;
        for (int i = 0; i < kStage13Routes; ++i) InstallTrafficRoute(i, nullptr);
        LandTestBase::TearDown();
    }
    // A manager task of the load, with the placement values, its slot the given one.
    Task* Manager(TaskCallback load, const VxVector& at, float speed, float count, float route, int32_t angleX = 0,
                  SetObjectSlot* slot = nullptr, int32_t angleZ = 0) {
        Task* t = CreateTaskWithWorks(kTaskWorkObject, 2, load, "manager");
        EXPECT_NE(t, nullptr);
        t->objectWork->pos = at;
        t->objectWork->scale = {speed, count, route};
        t->objectWork->ang = {angleX, 0, angleZ};
        t->setEntry = slot;
        if (slot != nullptr) {
            slot->flags = kSetSlotActive | kSetSlotLoaded;
            slot->task = t;
            slot->unloadRangeSquared = 14440000.0f;
        }
        return t;
    }
    TestPlayer player0_, player1_;
};

// ---- Placement values ----

TEST_F(TrafficTest, CarCountsAreSaturatedAndCapped) {
    struct Row {
        float scale;
        int32_t count;
    };
    const Row rows[] = {{5.0f, 5},   {4.95f, 5},   {0.85f, 0},   {-3.0f, 0},
                        {64.5f, 64}, {3.0e9f, 64}, {-3.0e9f, 0}, {std::numeric_limits<float>::quiet_NaN(), 0}};
    for (const Row& r : rows) EXPECT_EQ(CarCountFromScale(r.scale), r.count) << r.scale;
}

TEST_F(TrafficTest, NegativeRouteAndKindIndicesWrapToTheTable) {
    struct Row {
        float value;
        int32_t n, index;
    };
    // -4 + 0.1 truncates to -3, which is 10 modulo 13; -1.5 to -1, 29 modulo
    // 30; 29.95 + 0.1 to 30, which is 0; -30.5 to -30, 0.
    const Row rows[] = {{-4.0f, 13, 10}, {14.0f, 13, 1}, {-1.5f, 30, 29}, {29.95f, 30, 0}, {-30.5f, 30, 0}};
    for (const Row& r : rows) EXPECT_EQ(WrapPlacementIndex(r.value, r.n), r.index) << r.value;
    // A manager with route -4 uses route 10.
    StraightRoute route(11);
    InstallTrafficRoute(10, &route.record);
    player0_.Make(0, {0, 0, 0});
    Task* m = Manager(&CarManagerLoad, {0, 0, 0}, 0.0f, 2.0f, -4.0f, 6);
    Step();
    EXPECT_EQ(Children(m).size(), 2u);
}

// ---- Managers ----

TEST_F(TrafficTest, WithoutASoundRouteAManagerMakesNoCars) {
    StraightRoute one(1);  // a single point: no route
    InstallTrafficRoute(0, &one.record);
    EXPECT_EQ(TrafficRoute(0), nullptr);
    player0_.Make(0, {0, 0, 0});
    Task* m = Manager(&CarManagerLoad, {0, 0, 0}, 0.0f, 5.0f, 0.0f, 6);
    Step(3);
    EXPECT_TRUE(Children(m).empty());
    EXPECT_EQ(m->exec, &CarManagerExec);  // it stays, keeping to its range
}

TEST_F(TrafficTest, CarmanSpacesItsCarsAlongTheRoute) {
    StraightRoute route(11);  // 1,000 long
    InstallTrafficRoute(0, &route.record);
    player0_.Make(0, {0, 0, 0});
    Task* m = Manager(&CarManagerLoad, {0, 0, 0}, 0.0f, 5.0f, 0.0f, 6);
    Step();
    const std::vector<Task*> cars = Children(m);
    ASSERT_EQ(cars.size(), 5u);
    const float s = 1000.0f / 5.8f;
    // The route's centre (z 500) lies at the manager: distance d is at z = d - 500.
    for (int i = 0; i < 5; ++i) {
        const float d = cars[i]->objectWork->pos.z + 500.0f;
        EXPECT_GE(d, s * float(4 - i) - 0.01f) << i;
        EXPECT_LE(d, s * float(4 - i) + 0.3f * s + 0.01f) << i;
        EXPECT_NEAR(cars[i]->objectWork->pos.x, 0.0f, 1e-3f);
    }
}

TEST_F(TrafficTest, AManagerReturnsWithItsSurvivorsOrItsFullCount) {
    StraightRoute route(11);
    InstallTrafficRoute(0, &route.record);
    player0_.Make(0, {0, 0, 0});
    SetObjectSlot& slot = SetObjectSlots[0];
    Task* m = Manager(&CarManagerLoad, {0, 0, 0}, 0.0f, 5.0f, 0.0f, 6, &slot);
    Step();
    std::vector<Task*> cars = Children(m);
    ASSERT_EQ(cars.size(), 5u);
    CrashCar(cars[0], kCrashHeavy, -1, false);
    CrashCar(cars[3], kCrashHeavy, -1, false);
    Step();
    FreeTask(m);  // out of range
    EXPECT_EQ(slot.savedByte, 3);
    m = Manager(&CarManagerLoad, {0, 0, 0}, 0.0f, 5.0f, 0.0f, 6, &slot);
    Step();
    cars = Children(m);
    ASSERT_EQ(cars.size(), 3u);
    for (Task* c : cars) CrashCar(c, kCrashHeavy, -1, false);
    Step();
    FreeTask(m);
    EXPECT_EQ(slot.savedByte, 0);
    m = Manager(&CarManagerLoad, {0, 0, 0}, 0.0f, 5.0f, 0.0f, 6, &slot);
    Step();
    EXPECT_EQ(Children(m).size(), 5u);
}

TEST_F(TrafficTest, CarmancCarsStandWhileNoPlayerIsNearYetDriveOnceOneIs) {
    StraightRoute route(11, 40.0f);  // absolute: x 40, z 0..1000
    InstallTrafficRoute(0, &route.record);
    // The manager at the route's centre; wake radius 200; the player 300 away.
    player0_.Make(0, {200, 0, 800});
    Task* m = Manager(&CarManagerAbsoluteLoad, {40, 0, 500}, 3.0f, 4.0f, 0.0f, 6, nullptr, 200);
    Step();
    std::vector<Task*> cars = Children(m);
    ASSERT_EQ(cars.size(), 4u);
    // Every car one spacing (1000 / 4) further than the last, the first one
    // spacing from the start.
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(cars[i]->objectWork->pos.z, 250.0f * float(i + 1), 0.5f) << i;
        EXPECT_NEAR(cars[i]->objectWork->pos.x, 40.0f, 1e-3f);
    }
    std::vector<float> before;
    for (Task* c : cars) before.push_back(c->objectWork->pos.z);
    Step(30);
    for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(cars[i]->objectWork->pos.z, before[i]);
    // Asleep, a car still pushes: the player beside the first car's front half
    // (still out of the wake radius) is pushed out to its side (13 wide).
    player0_.task->objectWork->pos = {45.0f, 0.0f, cars[0]->objectWork->pos.z + 10.0f};
    player0_.work.collisionPush = {0, 0, 0};
    Step();
    EXPECT_NEAR(player0_.work.collisionPush.x, 8.0f, 1e-3f);
    EXPECT_FLOAT_EQ(cars[0]->objectWork->pos.z, before[0]);
    player0_.task->objectWork->pos = {200, 0, 800};
    player0_.task->objectWork->pos = {150, 0, 550};
    Step(30);
    EXPECT_GT(cars[0]->objectWork->pos.z, before[0] + 5.0f);
}

TEST_F(TrafficTest, AReversingKindBacksToTheStartThenDrivesOn) {
    StraightRoute route(4);  // 300 long
    InstallTrafficRoute(0, &route.record);
    player0_.Make(0, {150, 0, 150});
    // Two cars: the first one spacing (150) from the start, the second at the end.
    Task* m = Manager(&CarManagerAbsoluteLoad, {0, 0, 150}, 4.0f, 2.0f, 0.0f, 3, nullptr, 60000);
    Step();
    ASSERT_EQ(Children(m).size(), 2u);
    Task* car = Children(m)[0];
    std::vector<int> actions;
    float biggestJump = 0.0f;
    VxVector last = car->objectWork->pos;
    for (int f = 0; f < 1500 && actions.size() < 3; ++f) {
        Step();
        const int a = car->objectWork->action;
        if (actions.empty() || actions.back() != a) actions.push_back(a);
        const VxVector& p = car->objectWork->pos;
        biggestJump = std::max(biggestJump, std::fabs(p.z - last.z));
        last = p;
    }
    EXPECT_EQ(actions, (std::vector<int>{0, 1, 0}));
    EXPECT_LT(biggestJump, 5.0f);  // never put back to the start
}

TEST_F(TrafficTest, KindIndicesZeroAndOneGiveRandomKindsAtLoadAndAtEveryRestart) {
    StraightRoute route(3);  // 200 long: quick restarts
    InstallTrafficRoute(0, &route.record);
    player0_.Make(0, {200, 0, 100});
    int32_t count = 0;
    const CarKind* table = CarKindTable(13, &count);
    for (int32_t plainOrPrimed = 0; plainOrPrimed < 2; ++plainOrPrimed) {
        Task* m = Manager(&CarManagerAbsoluteLoad, {0, 0, 100}, 8.0f, 3.0f, 0.0f, plainOrPrimed, nullptr, 60000);
        Step();
        const int first = plainOrPrimed == 0 ? 6 : 12;
        std::vector<bool> seen(30, false);
        for (int f = 0; f < 600; ++f) {
            for (Task* car : Children(m)) {
                const int32_t k = int32_t(CarKindOf(car) - table);
                ASSERT_GE(k, first);
                ASSERT_LE(k, first + 5);
                seen[size_t(k)] = true;
            }
            Step();
        }
        int kinds = 0;
        for (bool b : seen) kinds += b ? 1 : 0;
        EXPECT_GE(kinds, 3) << "restarts draw new kinds";
        FreeTask(m);
    }
}

// ---- Push ----

TEST_F(TrafficTest, ADrivingCarPushesAPlayerAheadOfItsMiddleSideways) {
    StraightRoute route(11);
    InstallTrafficRoute(0, &route.record);
    struct Row {
        int32_t kind;
        VxVector local;  // the player's body centre in the car's frame
        VxVector push;
    };
    // Kind 6: 13 x 8 x 27. Ahead of the middle: x to +-13. Behind it, the
    // smaller overlap decides: 27 - 25 = 2 lengthwise against 13 - 3 = 10.
    // Kind 12 ("C'TAXI'", the same box) pushes nobody.
    const Row rows[] = {{6, {5, 5, 10}, {8, 0, 0}},
                        {6, {-9, 5, 20}, {-4, 0, 0}},
                        {6, {3, 5, -25}, {0, 0, -2}},
                        {12, {5, 5, 10}, {0, 0, 0}}};
    for (const Row& r : rows) {
        player0_.Make(0, {30, 0, 1000});
        Task* m = Manager(&CarManagerAbsoluteLoad, {0, 0, 1000}, 0.0f, 1.0f, 0.0f, r.kind, nullptr, 60000);
        Step(2);  // one car, one spacing from the start: at the route's end, standing (speed 0)
        ASSERT_EQ(Children(m).size(), 1u);
        Task* car = Children(m)[0];
        const VxVector c = car->objectWork->pos;  // yaw 0: the car's frame is the world's
        ASSERT_EQ(car->objectWork->ang.y, 0);
        player0_.task->objectWork->pos = {c.x + r.local.x, c.y + r.local.y - 5.0f, c.z + r.local.z};
        player0_.work.collisionPush = {0, 0, 0};
        Step();
        EXPECT_NEAR(player0_.work.collisionPush.x, r.push.x, 1e-3f) << r.kind << " " << r.local.z;
        EXPECT_NEAR(player0_.work.collisionPush.y, r.push.y, 1e-3f);
        EXPECT_NEAR(player0_.work.collisionPush.z, r.push.z, 1e-3f) << r.kind << " " << r.local.z;
        FreeTask(m);
        player0_.Drop();
    }
}

// ---- The crash decision ----

class CrashDecisionTest : public TrafficTest {
protected:
    // A car standing with a collision record, its hit list holding a hit by
    // the partner.
    Task* Car(uint8_t origin) {
        Task* car = CreateTaskWithWorks(kTaskWorkObject, 2, &EmptyFunction, "car");
        car->objectWork->nextAction = origin;
        const CollisionShape box = {0, kShapeBox, 0x70, 0, 0, {0, 5, 0}, 10, 5, 20, 0, 0, 0};
        CollisionInit(car, &box, 1, 4);
        return car;
    }
    void Hit(Task* car, Task* partner) {
        CollisionRecord* r = car->objectWork->collision;
        r->hits[0] = {0, 0, 0, partner};
        r->hits[1] = {0xFF, 0xFF, 0, nullptr};
        r->hitCount = 1;
        r->flags |= kCollisionTouched;
    }
};

TEST_F(CrashDecisionTest, TheHitAndThePlayersActionChooseTheKind) {
    struct Row {
        int8_t character;
        uint8_t action;
        uint32_t upgrades;
        uint8_t partnerShapeKind;
        uint8_t origin;
        int32_t kind;
    };
    const Row rows[] = {
        {0, 62, 0x40008u, 0, 0, 2},                        // a strong attack with the upgrade
        {0, 62, 0, 0, 0, 1},                               // without it
        {1, 68, 0x00008u, 0, 0, 2},   {1, 4, 0, 0, 0, 0},  // action 4: a light crash
        {2, 62, 0, 0, 0, -1},                              // another character: nothing
        {2, 62, 0, 0, kCarNoPush, 2},                      // ... but a no-push car crashes
        {2, 0, 0, 7, 0, 1},                                // a kind-7 partner shape
        {0, 0, 0, 0, 0, -1},                               // the hero just standing
    };
    for (const Row& r : rows) {
        player0_.Make(0, {0, 0, 0}, r.character);
        player0_.task->objectWork->action = r.action;
        player0_.work.upgrades = r.upgrades;
        player0_.task->objectWork->collision->shapes[0].kind = r.partnerShapeKind;
        Task* car = Car(r.origin);
        Hit(car, player0_.task);
        int32_t kind = 99;
        const int32_t who = GetCarHitter(car, &kind, -1);
        EXPECT_EQ(kind, r.kind) << int(r.character) << " " << int(r.action);
        EXPECT_EQ(who, 0);
        FreeTask(car);
        player0_.Drop();
    }
}

TEST_F(CrashDecisionTest, AnAttackWithoutAPlayerHitIsLight) {
    Task* attack = CreateTaskWithWorks(kTaskWorkObject, 2, &EmptyFunction, "attack");
    const CollisionShape s = {0, kShapeSphere, 0x70, 0, 0, {0, 0, 0}, 5, 0, 0, 0, 0, 0};
    CollisionInit(attack, &s, 1, 1);
    Task* car = Car(0);
    Hit(car, attack);
    int32_t kind = 99;
    EXPECT_EQ(GetCarHitter(car, &kind, -1), -1);
    EXPECT_EQ(kind, 0);
    // A partner that is neither a player nor an attack: a heavy crash.
    Task* other = CreateTaskWithWorks(kTaskWorkObject, 2, &EmptyFunction, "other");
    CollisionInit(other, &s, 1, 4);
    Task* car2 = Car(0);
    Hit(car2, other);
    EXPECT_EQ(GetCarHitter(car2, &kind, -1), -1);
    EXPECT_EQ(kind, 2);
}

TEST_F(TrafficTest, AYoungCarIgnoresPlayersButNotTheTruck) {
    StraightRoute route(11);
    InstallTrafficRoute(0, &route.record);
    player0_.Make(0, {30, 0, 1000}, 0);
    Task* m = Manager(&CarManagerAbsoluteLoad, {0, 0, 1000}, 0.0f, 1.0f, 0.0f, 6, nullptr, 60000);
    Step(2);
    Task* car = Children(m)[0];
    // The hero in a strong attack inside the car's box every frame.
    player0_.task->objectWork->action = 62;
    const VxVector c = car->objectWork->pos;
    for (int f = 0; f < 15; ++f) {
        player0_.task->objectWork->pos = {c.x + 5.0f, c.y, c.z + 10.0f};
        Step();
    }
    EXPECT_EQ(car->exec, &CarExec) << "20 frames or younger: players are ignored";
    // The truck's box over it.
    Task* truck = CreateTaskWithWorks(kTaskWorkObject, 2, &EmptyFunction, "truck");
    truck->objectWork->pos = {c.x, c.y, c.z - 100.0f};
    CurrentTruck = truck;
    // The radial shakes standing (their radius in the scale's z).
    auto shakes = [] {
        std::vector<float> radii;
        Task* first = TaskLevelHeads[3];
        for (Task* t = first; t != nullptr;) {
            if (t->name != nullptr && std::strcmp(t->name, "EsShakeRad") == 0) radii.push_back(t->objectWork->scale.z);
            t = t->next;
            if (t == first) break;
        }
        return radii;
    };
    const size_t before = shakes().size();
    Step();
    EXPECT_EQ(car->exec, &FreeTask);
    const std::vector<float> after = shakes();
    ASSERT_EQ(after.size(), before + 1);
    EXPECT_NE(std::find(after.begin(), after.end(), 300.0f), after.end());
    CurrentTruck = nullptr;
}

TEST_F(TrafficTest, APlayersCrashScoresTwentyOnceAndReboundsHim) {
    StraightRoute route(11);
    InstallTrafficRoute(0, &route.record);
    player0_.Make(0, {30, 0, 1000}, 0);
    Task* m = Manager(&CarManagerAbsoluteLoad, {0, 0, 1000}, 0.0f, 1.0f, 0.0f, 6, nullptr, 60000);
    Step(30);  // past its first 20 frames
    Task* car = Children(m)[0];
    const VxVector c = car->objectWork->pos;
    player0_.task->objectWork->action = 62;
    player0_.task->objectWork->pos = {c.x + 5.0f, c.y, c.z + 10.0f};
    player0_.Velocity() = {3.0f, 1.0f, -2.0f};
    const int32_t score = LiveCounters.score;
    const int32_t flashes = FlashCallCount;
    Step();
    EXPECT_EQ(LiveCounters.score, score + 20);
    EXPECT_EQ(FlashCallCount, flashes + 1);
    EXPECT_NEAR(player0_.Velocity().x, 2.4f, 1e-4f);
    EXPECT_NEAR(player0_.Velocity().y, 1.4f, 1e-4f);
    EXPECT_NEAR(player0_.Velocity().z, -1.6f, 1e-4f);
    Step(5);
    EXPECT_EQ(LiveCounters.score, score + 20) << "scored once";
    EXPECT_TRUE(Children(m).empty());
}

// ---- Wrecks ----

class WreckTest : public TrafficTest {
protected:
    Task* Wreck(int32_t kindRow, const VxVector& velocity, int32_t crash, int32_t truck = 0, int32_t stage = 13,
                float floorBelow = 0.0f) {
        int32_t count = 0;
        const CarKind* table = CarKindTable(13, &count);
        const VxVector at{0, 100, 0};
        const VxAngle3 ang{0, 0, 0};
        const VxVector floor{0, 100 - floorBelow, 0};
        return CreateCarWreck(&table[kindRow], &at, &ang, &velocity, &floor, &ang, crash, truck, stage);
    }
    // Half-turn count behind a spin (n frames of flight, 32,768 per half turn,
    // less the random lag of 1,024 to 1,024 + 15 degrees).
    static int HalfTurns(int32_t spin, int32_t n) { return int(std::lround((double(spin) * n + 2390.0) / 32768.0)); }
};

TEST_F(WreckTest, ALightCrashTurnsHalfATurnAboutZOverItsFlight) {
    // Upward 2.02, gravity 0.1: n = trunc(2.02 / 0.05) = 40 frames; 32,768 / 40 = 819.
    for (int i = 0; i < 8; ++i) {
        Task* w = Wreck(6, {0.0f, 2.02f, 0.0f}, 0);
        ASSERT_NE(w, nullptr);
        const CarWreckWork* work = CarWreckWorkOf(w);
        EXPECT_EQ(work->spin[0], 0);
        EXPECT_EQ(work->spin[1], 0);
        EXPECT_EQ(std::abs(work->spin[2]), 819);
        FreeTask(w);
    }
}

TEST_F(WreckTest, StrongCrashesComeDownOnTheRoofAndLargeKindsTurnOnlyAboutZ) {
    const int32_t n = 40;
    for (int i = 0; i < 40; ++i) {
        Task* w = Wreck(6, {0.0f, 2.02f, 0.0f}, 1 + i % 2);
        const CarWreckWork* work = CarWreckWorkOf(w);
        const int x = HalfTurns(work->spin[0], n), z = HalfTurns(work->spin[2], n);
        EXPECT_EQ((std::abs(x) + std::abs(z)) % 2, 1) << work->spin[0] << " " << work->spin[2];
        FreeTask(w);
    }
    for (int i = 0; i < 10; ++i) {
        Task* w = Wreck(2, {0.0f, 2.02f, 0.0f}, 1);  // "CC": a large kind
        const CarWreckWork* work = CarWreckWorkOf(w);
        EXPECT_EQ(HalfTurns(work->spin[0], n), 0);
        EXPECT_EQ(std::lround((double(work->spin[1]) * n + 910.0) / 65536.0), 0);
        EXPECT_EQ(std::abs(HalfTurns(work->spin[2], n)), 1);
        FreeTask(w);
    }
}

TEST_F(WreckTest, LifeAndFadeEndThePlayersAndTheTrucksWrecks) {
    struct Row {
        int32_t truck;
        int32_t endsAt;  // the frame whose exec frees it: life, then the fade past its length
    };
    // The life reaches 0 in frame L (the fade counter 1, then 2 that frame);
    // the counter passes the fade length F in frame L + F - 1.
    const Row rows[] = {{0, 500 + 55 - 1}, {100, 100 + 15 - 1}};
    for (const Row& r : rows) {
        // The floor far below: it never lands.
        Task* w = Wreck(6, {0, 0, 0}, 1, r.truck, 13, 1.0e6f);
        int frame = 0;
        while (w->exec == &ObjectCarCrashExec && frame < 1000) {
            ++frame;
            ObjectCarCrashExec(w);
        }
        EXPECT_EQ(frame, r.endsAt) << r.truck;
        FreeTask(w);
    }
    // Landing cuts the life: the fade starts soon after.
    Task* w = Wreck(6, {0, 0, 0}, 1, 0, 13, 40.0f);
    int frame = 0;
    while (w->objectWork->spare == 0 && frame < 400) {
        ++frame;
        ObjectCarCrashExec(w);
    }
    EXPECT_LT(frame, 80);
    FreeTask(w);
}

TEST_F(WreckTest, TheFreezeHoldsOnlyStage13WrecksMadeBeforeIt) {
    Task* before = Wreck(6, {1, 0, 0}, 1, 0, 13, 1.0e6f);
    Task* before17 = Wreck(6, {1, 0, 0}, 1, 0, 17, 1.0e6f);
    ObjectFreezeFlag = 1;
    Task* during = Wreck(6, {1, 0, 0}, 1, 0, 13, 1.0e6f);
    const VxVector p0 = before->objectWork->pos, p17 = before17->objectWork->pos, pd = during->objectWork->pos;
    Step(10);
    EXPECT_FLOAT_EQ(before->objectWork->pos.x, p0.x);
    EXPECT_FLOAT_EQ(before->objectWork->pos.y, p0.y);
    EXPECT_GT(before17->objectWork->pos.x, p17.x + 5.0f);
    EXPECT_GT(during->objectWork->pos.x, pd.x + 5.0f);
    ObjectFreezeFlag = 0;
    Step(1);
    EXPECT_GT(before->objectWork->pos.x, p0.x);
    // A later freeze holds the one made during the first.
    ObjectFreezeFlag = 1;
    const VxVector again = during->objectWork->pos;
    Step(5);
    EXPECT_FLOAT_EQ(during->objectWork->pos.x, again.x);
    ObjectFreezeFlag = 0;
}

// ---- Pictures ----

class TrafficPictureTest : public modeltest::ModelScene {
protected:
    void SetUp() override {
        ModelScene::SetUp();
        if (HasFatalFailure()) return;
        InstallAllocatorTable();
        FreeAllTasks();
        SweepDeferredFree(1);
        InitPlayerCommon();
        LandInitBuffers();
        InitLandPolygonCache();
        for (int i = 0; i < kStage13Routes; ++i) InstallTrafficRoute(i, nullptr);
    }
    void TearDown() override {
        FreeAllTasks();
        SweepDeferredFree(1);
        LandFreeBuffers();
        ModelScene::TearDown();
    }
    // A single car of kind row 6 ("C'TAXI", drawn as its box) at `at`.
    Task* SingleCar(const VxVector& at) {
        Task* t = CreateTaskWithWorks(kTaskWorkObject, 2, &SingleCarLoad, "car");
        t->objectWork->pos = at;
        t->objectWork->scale = {0.0f, 6.0f, 0.0f};
        viewer_.pos = at;  // keeps it in range
        PlayerObjectWorks[0] = &viewer_;
        SingleCarLoad(t);
        PlayerObjectWorks[0] = nullptr;
        return t;
    }
    std::vector<uint8_t> Draw(Task* car, const VxView& view) {
        vxSetView(&view);
        ClearFrame();
        CurrentViewportIndex = 0;
        CarDisplay(car);
        DrawSortQueue();
        return Frame();
    }
    ObjectWork viewer_{};
};

TEST_F(TrafficPictureTest, ACarDeeperThan700IsNotDrawn) {
    // Single cars take the "CS'" rows (+12): row 18, drawn yellow without a model.
    for (const float depth : {600.0f, 800.0f}) {
        Task* car = SingleCar({0.0f, -10.0f, -depth});
        ASSERT_NE(CarKindOf(car), nullptr);
        const VxView view{0.0f, 0.0f, 0.0f, 0.0f, 0.0f, -1.0f, 0, 10922};
        vxSetProjection(4.0f / 3.0f, 1.0f, 5000.0f);
        const std::vector<uint8_t> frame = Draw(car, view);
        // The box's middle, 10 units below the eye at that depth: a row below the centre.
        const uint32_t px = Pixel(frame, 320, 240 + 2);
        const bool yellow = ((px >> 16) & 0xFF) > 0x80 && ((px >> 8) & 0xFF) > 0x80 && (px & 0xFF) < 0x60;
        EXPECT_EQ(yellow, depth < 700.0f) << std::hex << px;
        EXPECT_EQ((CarWorkOf(car)->farMask & 1u) != 0, depth > 700.0f);
        FreeTask(car);
    }
}

}  // namespace

namespace {

// From inside a driving car its body is drawn see-through: the colour times
// 0x80FFFFFF, blended over the black behind it; from outside it is opaque.
TEST_F(TrafficPictureTest, FromInsideADrivingCarItsBodyIsSeeThrough) {
    StraightRoute route(11);
    InstallTrafficRoute(0, &route.record);
    Task* car = CreateTaskWithWorks(kTaskWorkObject, 2, &CarLoad, "car");
    car->objectWork->scale = {0.0f, 6.0f, 0.0f};
    car->objectWork->nextAction = kCarManaged | kCarAbsoluteRoute;
    CarLoad(car);
    ASSERT_EQ(car->exec, &CarExec);
    const VxVector at = car->objectWork->pos;  // the route's start, facing +z
    ASSERT_NEAR(at.z, 0.0f, 1e-3f);
    vxSetProjection(4.0f / 3.0f, 1.0f, 5000.0f);
    const uint32_t colour = 0xFFE0C020u;  // kind row 6 without a model
    struct Row {
        float eyeZ;
        float low, high;  // share of the colour seen
    };
    const Row rows[] = {{0.0f, 0.4f, 0.8f}, {-150.0f, 0.95f, 1.05f}};
    for (const Row& r : rows) {
        const VxView view{at.x, at.y + 9.0f, at.z + r.eyeZ, 0.0f, 0.0f, 1.0f, 0, 10922};
        const std::vector<uint8_t> frame = Draw(car, view);
        const uint32_t px = Pixel(frame, 320, 240);
        const float red = float((px >> 16) & 0xFF) / float((colour >> 16) & 0xFF);
        const float green = float((px >> 8) & 0xFF) / float((colour >> 8) & 0xFF);
        EXPECT_GE(red, r.low) << std::hex << px;
        EXPECT_LE(red, r.high) << std::hex << px;
        EXPECT_NEAR(green, red, 0.08f) << std::hex << px;
    }
    InstallTrafficRoute(0, nullptr);
}

}  // namespace

namespace {

// Stage 13's object list loads the traffic through its rows, with their ranges.
TEST(TrafficRowsTest, Stage13RowsLoadTheTraffic) {
    const ObjectList* list = Stg13ObjectList();
    struct Row {
        int index;
        const char* name;
        TaskCallback load;
        float rangeSquared;
    } const rows[] = {
        {60, "CARMAN", &CarManagerLoad, 3800.0f * 3800.0f},          {61, "CARKAZ", &SingleCarLoad, 700.0f * 700.0f},
        {71, "CARMANC", &CarManagerAbsoluteLoad, 3800.0f * 3800.0f}, {78, "CARKAZ_S", &SingleCarLoad, 700.0f * 700.0f},
        {96, "CARMAN_NEAR", &CarManagerLoad, 300.0f * 300.0f},
    };
    for (const Row& r : rows) {
        const ObjectListRow& row = list->rows[r.index];
        EXPECT_STREQ(row.name, r.name);
        EXPECT_EQ(row.load, r.load) << r.name;
        EXPECT_EQ(row.rangeSquared, r.rangeSquared) << r.name;
    }
}

}  // namespace

namespace {

// The wreck's shadow: its body seen from above in its top-down target (asked
// for at 32 x 32). The square seen is the taxi's radius (31) + 10 each side,
// so its 26 x 54 footprint covers 26 / 82 of the target across and 54 / 82
// along, in the middle.
TEST_F(TrafficPictureTest, AWrecksShadowRendersIntoItsTarget) {
    int32_t count = 0;
    const CarKind* table = CarKindTable(13, &count);
    const VxVector at{0, 50, 0};
    const VxAngle3 ang{0, 0, 0};
    const VxVector v{0, 0, 0};
    Task* w = CreateCarWreck(&table[6], &at, &ang, &v, &at, &ang, 1, 0);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(CarWreckWorkOf(w)->shadow.size, 32u);
    auto* target = CarWreckWorkOf(w)->shadow.texture;
    ASSERT_NE(target, nullptr);
    CarWreckShadowDisplay(w);
    Ostrel::RenderCore::LockRecord r;
    ASSERT_TRUE(target->Lock(0, &r, Ostrel::RenderCore::kLockReadOnly));
    uint32_t corner = 0;
    std::memcpy(&corner, target->TexelAddress(r, 0, 0), 4);
    int minX = target->width, minY = target->height, maxX = -1, maxY = -1;
    for (int y = 0; y < target->height; ++y)
        for (int x = 0; x < target->width; ++x) {
            uint32_t t = 0;
            std::memcpy(&t, target->TexelAddress(r, x, y), 4);
            if (t == corner) continue;
            minX = std::min(minX, x);
            minY = std::min(minY, y);
            maxX = std::max(maxX, x);
            maxY = std::max(maxY, y);
        }
    target->Unlock();
    ASSERT_GE(maxX, 0) << "nothing drawn";
    const float size = float(target->width);
    const float across = float(maxX - minX + 1) / size, along = float(maxY - minY + 1) / size;
    const float narrow = std::min(across, along), wide = std::max(across, along);
    EXPECT_NEAR(narrow, 26.0f / 82.0f, 0.03f);
    EXPECT_NEAR(wide, 54.0f / 82.0f, 0.03f);
    EXPECT_NEAR(float(minX + maxX + 1) / 2.0f / size, 0.5f, 0.02f);
    EXPECT_NEAR(float(minY + maxY + 1) / 2.0f / size, 0.5f, 0.02f);
    FreeTask(w);
}

}  // namespace

namespace {

// A wreck out of view for 20 frames is freed at once; one frame fewer keeps it.
TEST_F(TrafficPictureTest, AWreckUnseenFor20FramesIsFreedAtOnce) {
    int32_t count = 0;
    const CarKind* table = CarKindTable(13, &count);
    const VxView view{0.0f, 0.0f, 0.0f, 0.0f, 0.0f, -1.0f, 0, 10922};
    vxSetView(&view);
    for (const int unseen : {19, 20}) {
        const VxVector behind{0, 0, 500};  // behind the camera
        const VxAngle3 ang{0, 0, 0};
        const VxVector v{0, 0, 0};
        const VxVector floor{0, -1.0e6f, 0};  // it never lands
        Task* w = CreateCarWreck(&table[6], &behind, &ang, &v, &floor, &ang, 1, 0);
        ASSERT_NE(w, nullptr);
        for (int i = 0; i < unseen; ++i) CarWreckDisplay(w);
        ObjectCarCrashExec(w);
        EXPECT_EQ(w->exec == &FreeTask, unseen >= 20) << unseen;
        EXPECT_EQ(w->objectWork->spare, 0) << "its life had not run out";
        FreeTask(w);
    }
}

}  // namespace

namespace {

// Stage 17's floor: a wreck dropped without spin on its roof onto a level floor is set onto
// it (its half height, 8, plus 0.11, above the floor: the extent of an
// upside-down body is its half height) and never sinks through; its landing
// cuts its life to 5, so its fade starts a few frames later.
TEST_F(WreckTest, Stage17SetsAWreckOnItsRoofOntoTheFloor) {
    int32_t count = 0;
    const CarKind* table = CarKindTable(13, &count);
    const VxVector at{0, 100, 0};
    const VxAngle3 roof{32768, 0, 0};
    const VxAngle3 level{0, 0, 0};
    const VxVector floor{0, 70, 0};
    const VxVector still{0, 0, 0};
    Task* w = CreateCarWreck(&table[6], &at, &roof, &still, &floor, &level, 1, 0, 17);
    ASSERT_NE(w, nullptr);
    for (int32_t& s : CarWreckWorkOf(w)->spin) s = 0;  // dropped without turning
    int landed = -1, fadeFrom = -1;
    float lowest = 1e9f;
    for (int frame = 1; frame <= 60 && w->exec == &ObjectCarCrashExec; ++frame) {
        ObjectCarCrashExec(w);
        const float height = w->objectWork->pos.y - floor.y;
        lowest = std::min(lowest, height);
        if (landed < 0 && height < 8.2f) landed = frame;
        if (fadeFrom < 0 && w->objectWork->spare != 0) fadeFrom = frame;
    }
    ASSERT_GT(landed, 5);
    EXPECT_GE(lowest, 8.0f);
    ASSERT_GT(fadeFrom, 0);
    EXPECT_LE(fadeFrom - landed, 6);
    FreeTask(w);
}

}  // namespace

namespace {

int gDebrisAsked = 0;
VxObject gDebrisNode{};
const CrashPart gDebrisPart{&gDebrisNode, nullptr};
const CrashPart* DebrisRow(int32_t row) {
    EXPECT_GE(row, 0);
    EXPECT_LT(row, kRoadsideDebrisRows);
    ++gDebrisAsked;
    return &gDebrisPart;
}

// A truck crash tries for road-side debris with probability 0.5, twice, each
// try finding a debris-only row with probability 27 / 100: 0.27 pieces a
// crash on average (400 crashes: 108, sd about 10).
TEST_F(TrafficTest, TruckCrashesThrowRoadSideDebrisNowAndThen) {
    int32_t count = 0;
    CarKind* table = CarKindTable(13, &count);
    Task* truck = CreateTaskWithWorks(kTaskWorkObject, 2, &EmptyFunction, "truck");
    CurrentTruck = truck;
    CurrentTruckVelocity = {0.0f, 0.0f, 8.0f};
    TruckCrashDebrisPart = &DebrisRow;
    gDebrisAsked = 0;
    for (int i = 0; i < 400; ++i) {
        Task* car = CreateTaskWithWorks(kTaskWorkObject, 2, &EmptyFunction, "car");
        car->objectWork->pos = {0.0f, 0.0f, 100.0f};
        car->auxWork = reinterpret_cast<TaskAuxWork*>(&table[6]);
        CrashCar(car, kCrashHeavy, -1, true);
        EXPECT_EQ(car->exec, &FreeTask);
        car->auxWork = nullptr;  // the table's row
        FreeTask(car);
        if (i % 50 == 49) {
            FreeAllTasks();  // the wrecks and pieces
            truck = CreateTaskWithWorks(kTaskWorkObject, 2, &EmptyFunction, "truck");
            CurrentTruck = truck;
        }
    }
    TruckCrashDebrisPart = nullptr;
    CurrentTruck = nullptr;
    EXPECT_GT(gDebrisAsked, 108 - 32);
    EXPECT_LT(gDebrisAsked, 108 + 32);
}

}  // namespace
