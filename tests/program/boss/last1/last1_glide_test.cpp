// The first final boss's glide paths: the breath paths (19 points) and the
// roe set (4 x 4) are laid turned about y by the boss's yaw + 0x4000, so the
// left breath path starts on the head's left and the right one on its right;
// the lengths are the laid-out ones; a second path while one runs is refused;
// ending the head of the roe set frees the four segments one per frame, the
// riding flag cleared only with the last, and every copy and link comes back
// to the memory manager; each segment sends an air-current particle along
// its path every 10 frames, which stops short of the last edge; the boss
// pushes a rider of the breath's current, is held in the breath by a rider at
// its end, and a glider touching the body drops off its path at speed 7.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "src/boss/last1/last1.h"
#include "src/boss/last1/last1_body.h"
#include "src/boss/last1/last1_draw.h"
#include "src/boss/last1/last1_glide.h"
#include "src/boss/last1/last1_states.h"
#include "src/kernel/memory.h"
#include "src/kernel/task.h"
#include "src/kernel/world_freeze.h"
#include "src/land/pathctrl.h"
#include "src/player/player.h"
#include "src/player/player_flags.h"
#include "support/player_slots.h"
#include "port/vx_texlist.h"
#include "port/vx_view.h"
#include "tests/program/boss/last1/last1_body_scene.h"
#include "tests/support/effect_scene.h"
#include "tests/support/resource_tree.h"

namespace last1_glide_test {

constexpr double kGlidePi = 3.14159265358979323846;

// (x, z) turned about y by `angle` units the way the world's yaw turns: x' =
// x cos + z sin, z' = -x sin + z cos.
VxVector Turned(const VxVector& p, int32_t angle) {
    const double t = double(angle) * 2.0 * kGlidePi / 65536.0;
    return {float(p.x * std::cos(t) + p.z * std::sin(t)), p.y, float(-p.x * std::sin(t) + p.z * std::cos(t))};
}

double ArenaAngle(const VxVector& p) { return std::atan2(double(p.x), double(p.z - kBL1ArenaCentre.z)); }

// The signed angle from a to b, in radians (-pi, pi].
double AngleFrom(const VxVector& a, const VxVector& b) {
    double d = ArenaAngle(b) - ArenaAngle(a);
    while (d > kGlidePi) d -= 2.0 * kGlidePi;
    while (d <= -kGlidePi) d += 2.0 * kGlidePi;
    return d;
}

const PathPoint* PointsOf(const PathRecord* r) { return static_cast<const PathPoint*>(r->points.get()); }

class Last1GlideTest : public ::testing::Test {
protected:
    void SetUp() override {
        InstallAllocatorTable();
        FreeAllTasks();
        SweepDeferredFree(1);
        aside_.Take(true, false);
        WorldFreeze = 0;
        player_ = CreateTaskWithWorks(kTaskWorkObject | kTaskWorkVelocity, 1, EmptyFunction, "player");
        ASSERT_NE(player_, nullptr);
        work_ = PlayerWork{};
        player_->userWork = reinterpret_cast<TaskUserWork*>(&work_);
        PlayerTasks[0] = player_;
        PlayerObjectWorks[0] = player_->objectWork;
        PlayerWorks[0] = &work_;
        PlayerVelocityWorks[0] = player_->velocityWork;
        held_ = GameBlocksHeld();
    }
    void TearDown() override {
        FreeAllTasks();
        SweepDeferredFree(1);
        for (int p = 0; p < 2; ++p) {
            PlayerTasks[p] = nullptr;
            PlayerObjectWorks[p] = nullptr;
            PlayerWorks[p] = nullptr;
            PlayerVelocityWorks[p] = nullptr;
        }
        aside_.Restore();
        EXPECT_EQ(BL1GlideHead, nullptr);
        EXPECT_EQ(BL1GlidePathRecord, nullptr);
    }
    static void Step() {
        ExecTaskLevel(0);
        SweepDeferredFree(0);
    }
    static int Segments() {
        int n = 0;
        for (Task* t = TaskLevelHeads[0]; t != nullptr;) {
            if (t->destructor == &FreeBL1GlideSegment) ++n;
            t = t->next;
            if (t == TaskLevelHeads[0]) break;
        }
        return n;
    }
    static std::vector<Task*> Children(Task* t) {
        std::vector<Task*> out;
        if (t == nullptr || t->child == nullptr) return out;
        Task* c = t->child;
        do {
            out.push_back(c);
            c = c->next;
        } while (c != nullptr && c != t->child);
        return out;
    }

    sampletest::PlayerSlotsAside aside_;
    Task* player_ = nullptr;
    PlayerWork work_{};
    size_t held_ = 0;
};

TEST_F(Last1GlideTest, TheBreathPathsAreTurnedByTheYawAndStartOnTheirSide) {
    struct Case {
        BL1GlideSet set;
        int32_t bossYaw;
        double side;  // +1 on the head's left (arena angle growing), -1 on its right
    };
    const Case cases[] = {{BL1GlideSet::BreathLeft, 0, 1.0},      {BL1GlideSet::BreathRight, 0, -1.0},
                          {BL1GlideSet::BreathLeft, 0x3000, 1.0}, {BL1GlideSet::BreathRight, 0x3000, -1.0},
                          {BL1GlideSet::BreathLeft, 0xA400, 1.0}, {BL1GlideSet::BreathRight, 0xA400, -1.0}};
    // The laid-out points 0 and 17 of each set, before the turn.
    const VxVector left[2] = {{-195.71f, 28.91f, 207.67f}, {-48.74f, 157.53f, 0.31f}};
    const VxVector right[2] = {{-195.53f, 28.91f, -207.37f}, {-48.74f, 157.53f, -0.51f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bossYaw);
        const int32_t yaw = (c.bossYaw + 0x4000) & 0xFFFF;
        Task* head = CreateBL1GlideSetPath(c.set, yaw);
        ASSERT_NE(head, nullptr);
        ASSERT_EQ(BL1GlideHead, head);
        const PathRecord* r = PathWorkOf(head)->path;
        ASSERT_EQ(r, BL1GlidePathRecord);
        ASSERT_EQ(r->count, kBL1BreathPoints);
        const VxVector* laid = c.set == BL1GlideSet::BreathLeft ? left : right;
        const VxVector start = Turned(laid[0], yaw), top = Turned(laid[1], yaw);
        EXPECT_NEAR(PointsOf(r)[0].position.x, start.x, 1e-3);
        EXPECT_NEAR(PointsOf(r)[0].position.y, start.y, 1e-3);
        EXPECT_NEAR(PointsOf(r)[0].position.z, start.z, 1e-3);
        EXPECT_NEAR(PointsOf(r)[17].position.x, top.x, 1e-3);
        EXPECT_NEAR(PointsOf(r)[17].position.z, top.z, 1e-3);
        // The head point: (-300, 0, 0) turned the same way.
        const VxVector headPoint = Turned({-300.0f, 0.0f, 0.0f}, yaw);
        const double a = AngleFrom(headPoint, PointsOf(r)[0].position);
        EXPECT_GT(a * c.side, 0.5) << "the start lies about 47 degrees to the head's side";
        EXPECT_LT(a * c.side, 1.2);
        // The top ends over the head's line, behind it.
        EXPECT_LT(std::fabs(AngleFrom(headPoint, PointsOf(r)[17].position)), 0.02);
        // Each point's up vector stands square to its edge and upright.
        for (int i = 0; i + 1 < r->count; ++i) {
            const PathPoint& p = PointsOf(r)[i];
            const VxVector& q = PointsOf(r)[i + 1].position;
            const VxVector d = {q.x - p.position.x, q.y - p.position.y, q.z - p.position.z};
            const VxVector up = PathUpFromAngles(p.angleX, p.angleY);
            const float len = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
            EXPECT_LT(std::fabs((up.x * d.x + up.y * d.y + up.z * d.z) / len), 0.01f) << i;
            EXPECT_GT(up.y, 0.5f) << i;
        }
        // A breath path has its collider (radius 7) at the fourth point.
        int colliders = 0;
        for (Task* child : Children(head)) {
            if (child->objectWork == nullptr || child->objectWork->collision == nullptr) continue;
            ++colliders;
            EXPECT_NEAR(child->objectWork->pos.x, PointsOf(r)[3].position.x, 1e-4);
            EXPECT_NEAR(child->objectWork->pos.z, PointsOf(r)[3].position.z, 1e-4);
        }
        EXPECT_EQ(colliders, 1);
        EndBL1GlidePath(head);
        Step();
        EXPECT_EQ(BL1GlideHead, nullptr);
    }
}

TEST_F(Last1GlideTest, ThePathsKeepTheirLaidOutLengthsAndTheirPointsTheDistanceToTheNext) {
    struct Case {
        BL1GlideSet set;
        std::vector<float> lengths;
        std::vector<int> counts;
    };
    const Case cases[] = {{BL1GlideSet::BreathLeft, {423.57f}, {19}},
                          {BL1GlideSet::BreathRight, {423.02f}, {19}},
                          {BL1GlideSet::Roe, {47.74f, 41.08f, 47.74f, 41.08f}, {4, 4, 4, 4}}};
    for (const Case& c : cases) {
        int32_t n = 0;
        const PathRecord* const* paths = BL1GlideSetPaths(c.set, &n);
        ASSERT_EQ(n, int32_t(c.lengths.size()));
        for (int32_t i = 0; i < n; ++i) {
            const PathRecord* r = paths[i];
            EXPECT_EQ(r->kind, 1);
            EXPECT_EQ(r->count, c.counts[size_t(i)]);
            EXPECT_FLOAT_EQ(r->totalLength, c.lengths[size_t(i)]);
            float sum = 0.0f;
            for (int k = 0; k < r->count; ++k) {
                const PathPoint& p = PointsOf(r)[k];
                if (k + 1 == r->count) {
                    EXPECT_EQ(p.length, 0.0f);
                    continue;
                }
                const VxVector& q = PointsOf(r)[k + 1].position;
                const double dx = q.x - p.position.x, dy = q.y - p.position.y, dz = q.z - p.position.z;
                EXPECT_NEAR(p.length, std::sqrt(dx * dx + dy * dy + dz * dz), 1e-3);
                sum += p.length;
            }
            // The record keeps the laid-out length; its points add up to it
            // within the rounding of their coordinates.
            EXPECT_NEAR(sum, c.lengths[size_t(i)], 0.02f);
        }
    }
}

TEST_F(Last1GlideTest, ASecondPathIsRefusedWhileOneRuns) {
    Task* head = CreateBL1GlideSetPath(BL1GlideSet::BreathLeft, 0x4000);
    ASSERT_NE(head, nullptr);
    EXPECT_EQ(CreateBL1GlideSetPath(BL1GlideSet::BreathRight, 0x4000), nullptr);
    EXPECT_EQ(CreateBL1GlideSetPath(BL1GlideSet::Roe, 0x4000), nullptr);
    EXPECT_EQ(BL1GlideHead, head);
    EXPECT_EQ(Segments(), 1);
    EndBL1GlidePath(head);
    Step();
    EXPECT_EQ(Segments(), 0);
    Task* again = CreateBL1GlideSetPath(BL1GlideSet::BreathRight, 0x4000);
    EXPECT_NE(again, nullptr);
    EndBL1GlidePath(again);
    Step();
}

TEST_F(Last1GlideTest, EndingTheRoeSetsHeadFreesAllFourOneAFrameAndClearsTheFlagAtTheLast) {
    Task* head = CreateBL1GlideSetPath(BL1GlideSet::Roe, 0x4000);
    ASSERT_NE(head, nullptr);
    EXPECT_EQ(Segments(), 4);
    // Player 0 rides the third segment.
    Task* third =
        reinterpret_cast<BL1GlideLink*>(reinterpret_cast<BL1GlideLink*>(head->velocityWork)->next->velocityWork)->next;
    ASSERT_NE(third, nullptr);
    player_->objectWork->flags = kPlayerFlagAutoRun;
    work_.path = const_cast<PathRecord*>(PathWorkOf(third)->path);
    EndBL1GlidePath(head);
    for (int left = 3; left >= 0; --left) {
        Step();
        SCOPED_TRACE(left);
        EXPECT_EQ(Segments(), left);
        EXPECT_EQ((player_->objectWork->flags & kPlayerFlagAutoRun) != 0, left > 0);
        EXPECT_EQ(BL1GlideHead != nullptr, left > 0);
    }
    EXPECT_EQ(BL1GlidePathRecord, nullptr);
    // The copies of the records and points, the links and the particles'
    // tasks all came back.
    SweepDeferredFree(1);
    EXPECT_EQ(GameBlocksHeld(), held_);
}

TEST_F(Last1GlideTest, SegmentsFreedInAnyOrderLeaveNoGlidePathBehind) {
    for (bool reverse : {false, true}) {
        SCOPED_TRACE(reverse);
        Task* head = CreateBL1GlideSetPath(BL1GlideSet::Roe, 0x4000);
        ASSERT_NE(head, nullptr);
        std::vector<Task*> segments;
        for (Task* t = head; t != nullptr; t = reinterpret_cast<BL1GlideLink*>(t->velocityWork)->next)
            segments.push_back(t);
        ASSERT_EQ(segments.size(), 4u);
        if (reverse) std::reverse(segments.begin(), segments.end());
        for (Task* t : segments) FreeTask(t);
        EXPECT_EQ(BL1GlideHead, nullptr);
        EXPECT_EQ(BL1GlidePathRecord, nullptr);
        EXPECT_EQ(Segments(), 0);
        SweepDeferredFree(1);
        EXPECT_EQ(GameBlocksHeld(), held_);
        EXPECT_NE(CreateBL1GlideSetPath(BL1GlideSet::BreathLeft, 0), nullptr);
        FreeTask(BL1GlideHead);
    }
}

TEST_F(Last1GlideTest, EachSegmentSendsAParticleEveryTenFramesThatStopsShortOfTheLastEdge) {
    Task* head = CreateBL1GlideSetPath(BL1GlideSet::BreathLeft, 0x4000);
    ASSERT_NE(head, nullptr);
    const PathRecord* r = PathWorkOf(head)->path;
    // The particles' path: the copy's points; a particle 3 along a frame
    // would run out of edges before the last at this distance.
    double beforeLast = 0.0;
    for (int i = 0; i + 2 < r->count; ++i) beforeLast += PointsOf(r)[i].length;
    const int lifetime = int(std::floor(beforeLast / 3.0));
    // The spawner is the head's child without a collision.
    Task* spawner = nullptr;
    for (Task* c : Children(head))
        if (c->objectWork == nullptr) spawner = c;
    ASSERT_NE(spawner, nullptr);
    std::vector<int> counts;
    VxVector first{};
    for (int frame = 1; frame <= 200; ++frame) {
        Step();
        const std::vector<Task*> particles = Children(spawner);
        counts.push_back(int(particles.size()));
        if (frame == 25 && !particles.empty()) first = particles[0]->objectWork->pos;
    }
    EXPECT_EQ(counts[8], 0);
    EXPECT_EQ(counts[9], 1);   // frame 10
    EXPECT_EQ(counts[18], 1);  // frame 19
    EXPECT_EQ(counts[19], 2);  // frame 20
    EXPECT_EQ(counts[29], 3);  // frame 30
    // The first, started at frame 10, has run 16 frames at 3.0 by frame 25:
    // 48 along the path from its start.
    float along = 48.0f;
    int edge = 0;
    while (along > PointsOf(r)[edge].length) along -= PointsOf(r)[edge++].length;
    const VxVector& a = PointsOf(r)[edge].position;
    const VxVector& b = PointsOf(r)[edge + 1].position;
    const float t = along / PointsOf(r)[edge].length;
    EXPECT_NEAR(first.x, a.x + (b.x - a.x) * t, 1e-2);
    EXPECT_NEAR(first.y, a.y + (b.y - a.y) * t, 1e-2);
    EXPECT_NEAR(first.z, a.z + (b.z - a.z) * t, 1e-2);
    // Steady: one every 10 frames, each living until it reaches the last
    // edge: lifetime / 10 + 1 at most at once.
    const int most = *std::max_element(counts.begin(), counts.end());
    EXPECT_LE(most, lifetime / 10 + 1);
    EXPECT_GE(most, lifetime / 10);
    EXPECT_LT(counts.back(), 200 / 10);
    EndBL1GlidePath(head);
    Step();
}

// ---- With the boss

class Last1GlideBossTest : public last1_body_scene::Last1BodyScene {
protected:
    void TearDown() override {
        Last1BodyScene::TearDown();
        EXPECT_EQ(BL1GlideHead, nullptr);
    }
    // One frame with the level of the glide paths too.
    void Frame() {
        ExecTaskLevel(0);
        Step();
    }
    // Runs until the boss lays its breath path (state 8, step 2).
    bool ReachBreath() {
        // The breath as the health-6 row's second entry: the turn comes next.
        X()->attackCode = 2;
        X()->attackIndex = 1;
        BL1SetState(Boss(), kBL1StateBreath);
        for (int i = 0; i < 300; ++i) {
            if (State() == kBL1StateBreath && O()->nextAction == 2 && X()->glidePath != nullptr) return true;
            Frame();
        }
        return false;
    }
};

TEST_F(Last1GlideBossTest, TheBreathPushesARiderWithItsStoredSpeedAndARiderAtItsEndHoldsTheBoss) {
    Task* boss = MakeBoss();
    ASSERT_NE(boss, nullptr);
    Player()->pos = AtAngle(0x1000, 250.0f);
    ASSERT_TRUE(ReachBreath());
    ASSERT_EQ(X()->glidePath, BL1GlideHead);
    // The rider: action 71, the glide motion, on the first segment's copy.
    Player()->action = 71;
    work_.motion.current = int16_t(kBL1GlideMotionSlot);
    Player()->flags = uint16_t(Player()->flags | kPlayerFlagAutoRun);
    work_.path = const_cast<PathRecord*>(BL1GlidePathRecord);
    Player()->pos = AtAngle(0x1000, 200.0f, 80.0f);
    PlayerVelocityNow() = {-1.5f, 0.25f, -3.0f};
    Frame();
    EXPECT_FLOAT_EQ(X()->pushSpeed.x, 1.5f + 2.0f);
    EXPECT_FLOAT_EQ(X()->pushSpeed.y, 0.25f + 1.0f);
    EXPECT_FLOAT_EQ(X()->pushSpeed.z, 3.0f);
    EXPECT_FLOAT_EQ(work_.localSpeed.x, 3.5f);
    EXPECT_FLOAT_EQ(work_.localSpeed.y, 1.25f);
    EXPECT_FLOAT_EQ(work_.localSpeed.z, 3.0f);
    // The speed is stored once: a later velocity does not change it.
    PlayerVelocityNow() = {9.0f, 9.0f, 9.0f};
    Frame();
    EXPECT_FLOAT_EQ(X()->pushSpeed.x, 3.5f);
    // At the breath's end the rider holds the boss in the breath.
    O()->spare = 1;
    for (int i = 0; i < 50; ++i) Frame();
    EXPECT_EQ(State(), kBL1StateBreath);
    EXPECT_NE(BL1GlideHead, nullptr);
    // Off the path, the boss ends it and goes on.
    Player()->flags = uint16_t(Player()->flags & ~kPlayerFlagAutoRun);
    Player()->action = 1;
    for (int i = 0; i < 3; ++i) Frame();
    EXPECT_NE(State(), kBL1StateBreath);
    for (int i = 0; i < 3; ++i) Frame();
    EXPECT_EQ(BL1GlideHead, nullptr);
}

TEST_F(Last1GlideBossTest, AGliderTouchingTheBodyDropsOffItsPathAtSpeedSeven) {
    Task* boss = MakeBoss();
    ASSERT_NE(boss, nullptr);
    Player()->pos = AtAngle(0x1000, 250.0f);
    ASSERT_TRUE(ReachBreath());
    Player()->action = 71;
    work_.motion.current = int16_t(kBL1GlideMotionSlot);
    Player()->flags = uint16_t(Player()->flags | kPlayerFlagAutoRun);
    work_.path = const_cast<PathRecord*>(BL1GlidePathRecord);
    // The body sphere on point 8 at (0, 40, 100); the glider beside it, low.
    BL1NodePoints[8] = {0.0f, 40.0f, 100.0f};
    Player()->pos = {30.0f, 40.0f, 100.0f};
    X()->contactCool = 0;
    Touch(0);
    Frame();
    EXPECT_EQ(Player()->flags & kPlayerFlagAutoRun, 0);
    const VxVector v = PlayerVelocityNow();
    EXPECT_NEAR(std::sqrt(v.x * v.x + v.z * v.z), 7.0f, 1e-3f);
}

// ---- The particles drawn

class Last1GlideDrawTest : public effecttest::EffectDrawScene {
protected:
    void TearDown() override {
        FreeAllTasks();
        SweepDeferredFree(1);
        ReleaseLast1BossTextures();
        EffectDrawScene::TearDown();
    }
    static int G(uint32_t c) { return int(c >> 8 & 0xFF); }
    static int R(uint32_t c) { return int(c >> 16 & 0xFF); }
};

TEST_F(Last1GlideDrawTest, AParticleDrawsTheFifthEffectTextureTwoBelowItsPlaceAndPutsTheStateBack) {
    // The effect archive: texture 5 green, the others red.
    {
        testtree::ResourceTree tree;
        std::vector<effecttest::SolidTexture> textures;
        for (int i = 0; i < 16; ++i)
            textures.push_back({"bl1_eff" + std::to_string(i), i == kBL1AirCurrentTexture ? 0xFF00E000u : 0xFFE00000u});
        effecttest::WriteSolidPack(tree, "efftex_bosslast1", textures, 4000);
        LoadLast1BossTextures();
    }
    ASSERT_NE(BL1EffectTexlist(), nullptr);
    Task* head = CreateBL1GlideSetPath(BL1GlideSet::BreathLeft, 0x4000);
    ASSERT_NE(head, nullptr);
    for (int i = 0; i < kBL1AirCurrentPeriod; ++i) ExecTaskLevel(0);
    Task* particle = nullptr;
    for (Task* c = head->child;;) {
        if (c->objectWork == nullptr && c->child != nullptr) particle = c->child;
        c = c->next;
        if (c == head->child) break;
    }
    ASSERT_NE(particle, nullptr);
    ASSERT_NE(particle->display, nullptr);
    const uint32_t blend = vxRenderState->materialB;
    const bool fog = vxFogSettings.enable;
    // 2.0 above the view's centre: drawn at its centre.
    particle->objectWork->pos = {0.0f, 2.0f, 0.0f};
    ClearFrame();
    particle->display(particle);
    const uint32_t centre = Pixel(Frame(), 320, 240) & 0x00FFFFFFu;
    EXPECT_GT(G(centre), 150) << std::hex << centre;
    EXPECT_LT(R(centre), 60) << std::hex << centre;
    EXPECT_EQ(vxRenderState->materialB, blend);
    EXPECT_EQ(vxFogSettings.enable, fog);
    // Far down the view (depth 205): the sprite's middle row is that of the
    // point 2.0 below its place, and its size is 0.2 + 0.05 sin(spin x): its
    // area at a quarter turn over its area at three quarters is
    // (0.25 / 0.15)^2.
    const double ys = 1.0 / std::tan(std::atan(std::tan(30.0 * kGlidePi / 180.0) * 480.0 / 640.0));
    const float depth = 205.0f, y = 10.0f;
    double area[2] = {0.0, 0.0};
    for (int k = 0; k < 2; ++k) {
        particle->objectWork->pos = {0.0f, y, 5.0f - depth};
        particle->objectWork->ang.x = k == 0 ? 0x4000 : 0xC000;
        ClearFrame();
        particle->display(particle);
        const std::vector<uint8_t> frame = Frame();
        int top = 480, bottom = -1, n = 0;
        for (int py = 0; py < 480; ++py)
            for (int px = 0; px < 640; ++px)
                if (G(Pixel(frame, px, py)) > 100) {
                    top = std::min(top, py);
                    bottom = std::max(bottom, py);
                    ++n;
                }
        ASSERT_GT(n, 0);
        area[k] = n;
        const double expectedRow = (1.0 - (y - 2.0) * ys / depth) * 240.0;
        EXPECT_NEAR((top + bottom + 1) / 2.0, expectedRow, 1.5) << k;
    }
    EXPECT_NEAR(area[0] / area[1], (0.25 / 0.15) * (0.25 / 0.15), 0.35);
    EndBL1GlidePath(head);
    ExecTaskLevel(0);
}

}  // namespace last1_glide_test
