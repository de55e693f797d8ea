// Stage 43's drill chaser over the task kernel: the blades stand on a regular
// hexagon of inradius 140 that turns with the spin; they appear when the
// delay ends; at most one blade is lost a frame and none while the drill
// staggers; a lost blade staggers it 13 frames (30 with a player's contact
// in that frame), a player's contact alone 13 (two contacts 30); not
// staggering, its speed stays within 2.5 .. 16.0 with fewer than 5 blades
// lost and within 1.0 .. 10.0 with 5 or 6, down a steep slope and up one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "platform/crt.h"
#include "port/vx_angle.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/memory.h"
#include "src/kernel/sequence.h"
#include "src/kernel/task.h"
#include "src/kernel/world_freeze.h"
#include "src/land/c_colli.h"
#include "src/land/pathctrl.h"
#include "src/player/player.h"
#include "src/stg43/drill_chaser.h"
#include "src/stg43/path_carts.h"
#include "src/stg43/stg43_data.h"
#include "src/land/land.h"
#include "tests/support/colour_chunk_square.h"
#include "tests/support/low_object.h"
#include "tests/support/stage_draw_scene.h"
#include "tests/support/stand_in_player.h"

namespace {

constexpr double kDrillPi = 3.14159265358979323846;

// A path of kind 1 of `count` points 100 apart along +z, falling `drop` a
// point (negative: rising).
struct DrillTestPath {
    lowtest::LowVector<PathPoint> points;
    lowtest::LowObject<PathRecord> record;
    DrillTestPath(int count, float drop) : points(size_t(count)) {
        for (int i = 0; i < count; ++i) {
            points[size_t(i)] = PathPoint{0, 0, 100.0f, {0.0f, -drop * float(i), 100.0f * float(i)}};
        }
        record->kind = 1;
        record->count = int16_t(count);
        record->totalLength = 100.0f * float(count - 1);
        record->points = points.data();
        record->control = nullptr;
    }
};

class Stg43DrillTest : public ::testing::Test {
protected:
    void SetUp() override {
        InstallAllocatorTable();
        FreeAllTasks();
        SweepDeferredFree(1);
        CollisionResetAll();
        CurrentStage = 43;
        StageEnded = 0;
        FreezeByte = 0;
        StageFrameCounter = 0;
        crt::srand(43);
        for (const void*& o : Stg43DataOverride) o = nullptr;
        stg43::DrillZoneList = nullptr;
        // The player far from the path (no slowing near it); touches are put
        // into the drill's hits.
        player_.Make(0, {0.0f, 100000.0f, 0.0f});
    }
    void TearDown() override {
        FreeAllTasks();
        SweepDeferredFree(1);
        PlayerObjectWorks[0] = nullptr;
        PlayerWorks[0] = nullptr;
        CurrentStage = 0;
        StageFrameCounter = 0;
    }
    // A drill on the path at level 2, running (state 1), from index 1.
    Task* Drill(const DrillTestPath& path, int16_t delay, float speed) {
        Task* t = CreateTaskWithWorks(kTaskWorkObject, 2, &EmptyFunction, "drill");
        EXPECT_NE(t, nullptr);
        t->spare[1] = reinterpret_cast<uintptr_t>(path.record.get());
        t->objectWork->action = stg43::kDrillRunning;
        t->objectWork->spare = uint16_t(delay);
        stg43::CreateDrill(t, 0.0f, speed, 1);
        EXPECT_EQ(t->exec, &stg43::DrillExec);
        return t;
    }
    // One logic step of the drill and its blades (the blades after it).
    void Step(Task* drill) {
        ExecTaskLevel(2);
        SweepDeferredFree(1);
        if (drill->objectWork->collision != nullptr) ClearHits(drill);
        ++StageFrameCounter;
    }
    static void ClearHits(Task* t) {
        for (CollisionHit& h : t->objectWork->collision->hits) h = {0xFF, 0xFF, 0, nullptr};
    }
    // `n` contacts of the player in the drill's hits of this frame.
    void Touch(Task* drill, int n) {
        for (int k = 0; k < n; ++k) drill->objectWork->collision->hits[k] = {0, 0, 0, player_.task};
    }
    static std::vector<Task*> Blades(Task* drill) {
        std::vector<Task*> out;
        if (drill->child == nullptr) return out;
        Task* c = drill->child;
        do {
            if (c->exec == &stg43::DrillBladeExec) out.push_back(c);
            c = c->next;
        } while (c != drill->child);
        return out;
    }
    static int Lost(const Task* drill) { return __builtin_popcount(drill->objectWork->nextAction & 0x3F); }
    objecttest::StandInPlayer player_;
};

// The blade point for spin s lies in the node's direction on the hexagon
// whose corners lie at s + k x 60 degrees, 140 / cos 30 from the axis, and
// whose sides lie 140 from it: the point's largest reach along the six side
// normals (s + 30 + k x 60 degrees) is 140.
TEST_F(Stg43DrillTest, BladesStandOnAHexagonOfInradius140TurningWithTheSpin) {
    const int32_t spins[] = {0, 0x1000, 0x2AAB, 12345, 40000, int32_t(512u * 777u)};
    const double directions[] = {0.0, 17.0, 30.0, 45.0, 60.0, 90.0, 133.0, 200.0, 300.0, 359.0};
    for (int32_t s : spins) {
        const double sd = double(s & 0xFFFF) * 360.0 / 65536.0;
        for (double deg : directions) {
            const double a = deg * kDrillPi / 180.0;
            const VxVector v = {float(37.0 * std::cos(a)), float(37.0 * std::sin(a)), 0.0f};
            const VxVector p = stg43::GetDrillBladeOffset(v, s);
            // Along the node's direction.
            const double len = std::sqrt(double(p.x) * p.x + double(p.y) * p.y);
            EXPECT_NEAR(p.x / len, std::cos(a), 1e-4) << s << " " << deg;
            EXPECT_NEAR(p.y / len, std::sin(a), 1e-4) << s << " " << deg;
            double reach = -1e9;
            for (int k = 0; k < 6; ++k) {
                const double n = (sd + 30.0 + 60.0 * k) * kDrillPi / 180.0;
                reach = std::fmax(reach, p.x * std::cos(n) + p.y * std::sin(n));
            }
            EXPECT_NEAR(reach, 140.0, 0.1) << "spin " << s << " direction " << deg;
        }
        // A node toward a corner lies 140 / cos 30 out, toward a side 140.
        const double c = sd * kDrillPi / 180.0, m = (sd + 30.0) * kDrillPi / 180.0;
        const VxVector toCorner = stg43::GetDrillBladeOffset({float(std::cos(c)), float(std::sin(c)), 0.0f}, s);
        const VxVector toSide = stg43::GetDrillBladeOffset({float(std::cos(m)), float(std::sin(m)), 0.0f}, s);
        EXPECT_NEAR(std::hypot(toCorner.x, toCorner.y), 140.0 / std::cos(kDrillPi / 6.0), 0.1) << s;
        EXPECT_NEAR(std::hypot(toSide.x, toSide.y), 140.0, 0.1) << s;
    }
    // A node on the axis gives the centre, not a number that is none.
    const VxVector centre = stg43::GetDrillBladeOffset({0.0f, 0.0f, 0.0f}, 100);
    EXPECT_EQ(centre.x, 0.0f);
    EXPECT_EQ(centre.y, 0.0f);
}

// The delay's frames pass without blades; the frame it ends makes six; a
// drill whose delay was 0 from the start runs without blades.
TEST_F(Stg43DrillTest, TheBladesAppearWhenTheDelayEnds) {
    DrillTestPath path(60, 0.0f);
    Task* d = Drill(path, 5, 5.0f);
    const VxVector start = d->objectWork->pos;
    for (int f = 1; f <= 4; ++f) {
        Step(d);
        EXPECT_TRUE(Blades(d).empty()) << f;
        EXPECT_EQ(d->objectWork->pos.z, start.z) << "no travel in a delay frame";
    }
    Step(d);
    const std::vector<Task*> blades = Blades(d);
    ASSERT_EQ(blades.size(), 6u);
    std::vector<int> numbers;
    for (Task* b : blades) numbers.push_back(b->objectWork->character);
    std::sort(numbers.begin(), numbers.end());
    EXPECT_EQ(numbers, (std::vector<int>{0, 1, 2, 3, 4, 5}));
    Step(d);
    EXPECT_GT(d->objectWork->pos.z, start.z) << "it runs after the delay";

    Task* bare = Drill(path, 0, 5.0f);
    for (int f = 0; f < 20; ++f) Step(bare);
    EXPECT_TRUE(Blades(bare).empty());
}

// Hits on every blade in one frame lose one; then, while the drill
// staggers, hits are dropped; the stagger of a loss lasts 13 frames, 30 with
// a player's contact in the frame the loss is counted.
TEST_F(Stg43DrillTest, AtMostOneBladeAFrameAndNoneWhileStaggering) {
    const struct {
        bool touched;
        int stagger;
    } cases[] = {{false, 13}, {true, 30}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.touched ? "touched" : "not touched");
        DrillTestPath path(200, 0.0f);
        Task* d = Drill(path, 1, 5.0f);
        Step(d);
        ASSERT_EQ(Blades(d).size(), 6u);
        for (Task* b : Blades(d)) b->objectWork->flags |= stg43::kDrillBladeHitFlag;
        Step(d);
        EXPECT_EQ(Lost(d), 1) << "one blade of six hit together";
        EXPECT_EQ(Blades(d).size(), 5u);
        // The loss is counted in the next frame; hits are refused from then
        // on as long as the stagger lasts.
        int refused = 0;
        for (int f = 0; f < 60; ++f) {
            if (f == 0 && c.touched) Touch(d, 1);
            for (Task* b : Blades(d)) b->objectWork->flags |= stg43::kDrillBladeHitFlag;
            Step(d);
            if (Lost(d) != 1) break;
            ++refused;
        }
        EXPECT_EQ(refused, c.stagger);
        EXPECT_EQ(Lost(d), 2) << "a hit counts again once the stagger is over";
        FreeTask(d);
        SweepDeferredFree(1);
    }
}

// A player's contact without a loss: one contact staggers 13 frames, two or
// more 30; the blades refuse hits for as long.
TEST_F(Stg43DrillTest, APlayersContactStaggersTheDrill) {
    const struct {
        int contacts;
        int stagger;
    } cases[] = {{1, 13}, {2, 30}, {3, 30}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.contacts) + " contacts");
        DrillTestPath path(200, 0.0f);
        Task* d = Drill(path, 1, 5.0f);
        Step(d);
        ASSERT_EQ(Blades(d).size(), 6u);
        Step(d);
        const float before = stg43::DrillWorkOf(d)->speed;
        int refused = 0;
        for (int f = 0; f < 60; ++f) {
            if (f == 0) Touch(d, c.contacts);
            for (Task* b : Blades(d)) b->objectWork->flags |= stg43::kDrillBladeHitFlag;
            Step(d);
            if (Lost(d) != 0) break;
            ++refused;
        }
        EXPECT_EQ(refused, c.stagger);
        EXPECT_EQ(Lost(d), 1);
        EXPECT_GT(before, 0.0f);
        FreeTask(d);
        SweepDeferredFree(1);
    }
}

// A drill at rest takes part in no collision pass, so nothing refreshes its
// hits: one player contact staggers it 13 frames once, and the contact of that
// frame is not counted again on the frames after it (the stagger counts down
// one a frame from 12).
TEST_F(Stg43DrillTest, ADrillAtRestCountsAContactOnlyInItsFrame) {
    DrillTestPath path(200, 0.0f);
    Task* d = Drill(path, 1, 5.0f);
    Step(d);
    ASSERT_EQ(Blades(d).size(), 6u);
    d->objectWork->action = stg43::kDrillStopped;
    Touch(d, 1);
    for (int f = 0; f < 6; ++f) {
        ExecTaskLevel(2);
        SweepDeferredFree(1);
        ++StageFrameCounter;
        EXPECT_EQ(stg43::DrillWorkOf(d)->stagger, 12 - f) << "frame " << f;
    }
    EXPECT_EQ(d->objectWork->action, stg43::kDrillStopped);
}

// Not staggering, the speed stays within its band: down a 45-degree slope it
// climbs to the top and stays there, up one it falls to the floor.
TEST_F(Stg43DrillTest, TheSpeedStaysWithinItsBandByTheBladesLost) {
    const struct {
        int lost;
        float low, high;
    } cases[] = {{0, 2.5f, 16.0f}, {3, 2.5f, 16.0f}, {4, 2.5f, 16.0f}, {5, 1.0f, 10.0f}, {6, 1.0f, 10.0f}};
    for (const auto& c : cases) {
        for (float drop : {100.0f, -100.0f}) {
            SCOPED_TRACE(std::to_string(c.lost) + " lost, drop " + std::to_string(drop));
            DrillTestPath path(400, drop);
            Task* d = Drill(path, 0, 6.0f);
            // The blades already lost (as last frame saw them too: no stagger).
            const uint8_t bits = uint8_t((1u << c.lost) - 1u);
            d->objectWork->nextAction = bits;
            d->objectWork->character = bits;
            stg43::DrillWorkOf(d)->lostBlades = c.lost;
            float least = 1e9f, most = -1e9f;
            for (int f = 0; f < 300; ++f) {
                Step(d);
                const float s = stg43::DrillWorkOf(d)->speed;
                ASSERT_EQ(stg43::DrillWorkOf(d)->stagger, 0);
                least = std::fmin(least, s);
                most = std::fmax(most, s);
                EXPECT_GE(s, c.low) << f;
                EXPECT_LE(s, c.high) << f;
            }
            if (drop > 0.0f) EXPECT_FLOAT_EQ(most, c.high);
            else EXPECT_FLOAT_EQ(least, c.low);
            FreeTask(d);
            SweepDeferredFree(1);
        }
    }
}

// A path of fewer than 3 points (or of another kind) is not followed: the
// drill stays where it was put and its speed law leaves it in its band.
TEST_F(Stg43DrillTest, ADrillOnAPathItCannotFollowStaysPut) {
    DrillTestPath two(2, 0.0f);
    DrillTestPath other(10, 0.0f);
    other.record->kind = 2;
    for (const DrillTestPath* path : {&two, &other}) {
        Task* d = CreateTaskWithWorks(kTaskWorkObject, 2, &EmptyFunction, "drill");
        ASSERT_NE(d, nullptr);
        d->spare[1] = reinterpret_cast<uintptr_t>(path->record.get());
        d->objectWork->action = stg43::kDrillRunning;
        d->objectWork->pos = {7.0f, 8.0f, 9.0f};
        stg43::CreateDrill(d, 0.0f, 5.0f, 0);
        for (int f = 0; f < 50; ++f) Step(d);
        EXPECT_EQ(d->objectWork->pos.x, 7.0f);
        EXPECT_EQ(d->objectWork->pos.y, 8.0f);
        EXPECT_EQ(d->objectWork->pos.z, 9.0f);
        EXPECT_EQ(stg43::DrillWorkOf(d)->index, 0);
        const float s = stg43::DrillWorkOf(d)->speed;
        EXPECT_TRUE(s >= 2.5f && s <= 16.0f) << s;
        FreeTask(d);
        SweepDeferredFree(1);
    }
}

// The cart starts the drill from its own place: its path, state, index,
// fraction and speed, and the zone's delay; a cart without its record gets
// none.
TEST_F(Stg43DrillTest, TheCartStartsTheDrillFromItsOwnPlace) {
    DrillTestPath path(60, 0.0f);
    Task* cart = CreateTaskWithWorks(kTaskWorkObject, 2, &EmptyFunction, "cart");
    ASSERT_NE(cart, nullptr);
    EXPECT_EQ(stg43::StartDrillChaser(cart, 10), nullptr);
    cart->velocityWork = AllocVelocityWork();
    ASSERT_NE(cart->velocityWork, nullptr);
    auto* w = reinterpret_cast<stg43::PathCartWork*>(cart->velocityWork);
    w->index = 7;
    w->fraction = 0.25f;
    w->speed = 9.0f;
    cart->spare[1] = reinterpret_cast<uintptr_t>(path.record.get());
    cart->objectWork->action = 1;
    Task* d = stg43::StartDrillChaser(cart, 10);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->parent, cart);
    EXPECT_EQ(stg43::DrillPathOf(d), path.record.get());
    EXPECT_EQ(d->objectWork->action, 1);
    EXPECT_EQ(int16_t(d->objectWork->spare), 10);
    EXPECT_FLOAT_EQ(stg43::DrillWorkOf(d)->speed, 9.0f);
    // Placed at the midpoint of its sample and the one 30 further on:
    // 7.25 x 100 + 15 along the path.
    EXPECT_NEAR(d->objectWork->pos.z, 740.0f, 0.01f);
    EXPECT_EQ(d->objectWork->ang.y, 0) << "heading along +z";
}

}  // namespace

namespace {

// The drill drawn 600 in front of the camera (a model unit there shows as
// 5 / 605 of one at the scene's plane): its blades at their hexagon points
// turned by the spin, a lost blade not drawn, nothing while the delay runs
// or with the camera 2,000 or more away.
class Stg43DrillDrawTest : public stagetest::StageDrawScene<Stg43DataOverride> {
protected:
    void SetUp() override {
        StageDrawScene::SetUp();
        if (HasFatalFailure()) return;
        CurrentStage = 43;
        StageEnded = 0;
        StageFrameCounter = 0;
        savedEye_ = LandViewCameras[0].pos;
        LandViewCameras[0].pos = {0.0f, 0.0f, 5.0f};
        Stg43DataOverride[int(Stg43Data::DrillBlade)] = &blade_.node;
        Stg43DataOverride[int(Stg43Data::DrillBody)] = &body_.node;
        Stg43DataOverride[int(Stg43Data::DrillHead)] = &body_.node;
    }
    void TearDown() override {
        FreeAllTasks();
        SweepDeferredFree(1);
        LandViewCameras[0].pos = savedEye_;
        StageFrameCounter = 0;
        CurrentStage = 0;
        StageDrawScene::TearDown();
    }
    // The colour where the drill-relative point (x, y) shows.
    uint32_t AtDrill(const std::vector<uint8_t>& f, double x, double y) const {
        const double k = 5.0 / 605.0;
        return At(f, float(x * k), float(y * k));
    }
    VxVector savedEye_{};
    modeltest::ColourChunkSquare blade_{30.0f, 0xFFFFFFu};
    modeltest::ColourChunkSquare body_{40.0f, 0x2040C0u};
};

TEST_F(Stg43DrillDrawTest, TheBladesShowAtTheirHexagonPointsTurnedByTheSpin) {
    Task* d = CreateTaskWithWorks(kTaskWorkObject, 2, &EmptyFunction, "drill");
    ASSERT_NE(d, nullptr);
    d->objectWork->pos = {0.0f, 0.0f, -600.0f};
    d->objectWork->action = stg43::kDrillRunning;
    stg43::CreateDrill(d, 0.0f, 5.0f, 1);
    ASSERT_NE(stg43::DrillWorkOf(d), nullptr);
    // Without a blade node table the six nodes lie a sixth of a turn apart
    // from angle 0. Blade k shows at angle 60k + s (the frame's turn), as far
    // out as the hexagon of inradius 140 whose corners lie at s + 60j puts a
    // point of direction 60k: 140 / cos(phi), phi the angle to the nearest
    // side's normal.
    for (uint32_t frame : {0u, 8u, 20u}) {
        SCOPED_TRACE("frame " + std::to_string(frame));
        StageFrameCounter = frame;
        const double s = double((frame * 512u) & 0xFFFFu) * 360.0 / 65536.0;
        for (uint8_t lost : {uint8_t(0), uint8_t(0x04)}) {
            d->objectWork->nextAction = lost;
            const std::vector<uint8_t> f = Draw(&stg43::DrillDisplay, d);
            EXPECT_TRUE(modeltest::Near(AtDrill(f, 0.0, 0.0), 0x2040C0u, 6)) << "the body";
            for (int k = 0; k < 6; ++k) {
                const double toSide = std::fmod(std::fmod(s - 60.0 * k, 60.0) + 60.0, 60.0) - 30.0;
                const double r = 140.0 / std::cos(toSide * kDrillPi / 180.0);
                const double a = (60.0 * k + s) * kDrillPi / 180.0;
                const uint32_t want = (lost >> k) & 1 ? 0x000000u : 0xFFFFFFu;
                const uint32_t got = AtDrill(f, r * std::cos(a), r * std::sin(a));
                EXPECT_TRUE(modeltest::Near(got, want, 6)) << "blade " << k << " " << std::hex << got;
                // Between two blades, outside the body: nothing.
                const double b = (60.0 * k + 30.0 + s) * kDrillPi / 180.0;
                EXPECT_TRUE(modeltest::Near(AtDrill(f, 160.0 * std::cos(b), 160.0 * std::sin(b)), 0x000000u, 6));
            }
        }
    }
    d->objectWork->nextAction = 0;
    d->objectWork->spare = 3;  // still in its delay
    EXPECT_TRUE(modeltest::Near(AtDrill(Draw(&stg43::DrillDisplay, d), 0.0, 0.0), 0x000000u, 6)) << "in its delay";
    d->objectWork->spare = 0;
    LandViewCameras[0].pos = {0.0f, 0.0f, 1300.0f};
    EXPECT_TRUE(modeltest::Near(AtDrill(Draw(&stg43::DrillDisplay, d), 0.0, 0.0), 0x2040C0u, 6)) << "within 2,000";
    LandViewCameras[0].pos = {0.0f, 0.0f, 1400.0f};
    EXPECT_TRUE(modeltest::Near(AtDrill(Draw(&stg43::DrillDisplay, d), 0.0, 0.0), 0x000000u, 6)) << "2,000 away";
}

}  // namespace
