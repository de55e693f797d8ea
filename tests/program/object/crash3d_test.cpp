// Flying debris: the pieces' flight under damping and gravity, the bounce and
// the rest on the floor, the life drawn from the generator and the fade-out,
// the gravity-relative axes, the table spawn's placement and speed, the
// particle freeze, and the manager's lifetime.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "platform/crt.h"
#include "port/vx_angle.h"
#include "port/vx_chunk.h"
#include "src/land/land.h"
#include "src/kernel/memory.h"
#include "src/object/crash3d.h"
#include "src/kernel/particlecore.h"
#include "src/kernel/task.h"
#include "tests/support/model_scene.h"

namespace {

// The game's generator written out: x = x * 214013 + 2531011, (x >> 16) & 0x7FFF.
struct Lcg {
    uint32_t state;
    int next() {
        state = state * 214013u + 2531011u;
        return static_cast<int>((state >> 16) & 0x7FFF);
    }
};

int CountPieces() {
    int n = 0;
    for (CrashDebris* d = CrashDebrisList(); d != nullptr; d = d->next) ++n;
    return n;
}

class Crash3DTest : public ::testing::Test {
protected:
    void SetUp() override {
        InstallAllocatorTable();
        FreeAllTasks();
        SweepDeferredFree(1);
        ResetGravity();
        ParticleFreeze = 0;
        CrashDebrisSettings = {0.989f, 0.089f, 160, 55.0f};
        model_.center[0] = model_.center[1] = model_.center[2] = 0.0f;
        model_.r = 4.0f;
        crt::srand(1234);
    }
    void TearDown() override {
        FreeAllTasks();
        SweepDeferredFree(1);
        ParticleFreeze = 0;
        ResetGravity();
        EXPECT_EQ(CrashDebrisManager, nullptr);
    }
    void Step() {
        ExecTaskLevel(3);
        SweepDeferredFree(0);
    }
    CrashDebris* SpawnStill(VxVector pos, VxVector vel, float floor, uint32_t flags) {
        const VxVector noSpin = {0, 0, 0};
        Crash3DSpawnPieceAngled(&pos, 0, 0, 0, floor, &vel, &noSpin, &model_, nullptr, flags);
        return CrashDebrisList();
    }
    // Below 4 GiB: the piece rows refer to it in 32 bits.
    lowtest::LowObject<VxChunkModel> modelRecord_;
    VxChunkModel& model_ = *modelRecord_;
};

TEST_F(Crash3DTest, PieceFliesWithDampingAndGravity) {
    CrashDebris* d = SpawnStill({0, 100, 0}, {1.0f, 2.0f, -0.5f}, -1000.0f, 0);
    ASSERT_NE(d, nullptr);
    ASSERT_NE(CrashDebrisManager, nullptr);
    // Expected: each frame p += v, then v.xz *= 0.989 and v.y = v.y x 0.989 - 0.089.
    float px = 0, py = 100, pz = 0, vx = 1, vy = 2, vz = -0.5f;
    for (int i = 0; i < 40; ++i) {
        Step();
        px += vx;
        py += vy;
        pz += vz;
        vx *= 0.989f;
        vz *= 0.989f;
        vy = vy * 0.989f - 0.089f;
    }
    EXPECT_NEAR(d->position.x, px, 1e-3f);
    EXPECT_NEAR(d->position.y, py, 1e-3f);
    EXPECT_NEAR(d->position.z, pz, 1e-3f);
    EXPECT_NEAR(d->velocity.y, vy, 1e-4f);
    EXPECT_LT(py, 100.0f + 2.0f * 40.0f);  // gravity told
}

TEST_F(Crash3DTest, FastPieceBouncesSlowPieceRestsAndFades) {
    // Falling at 3 onto the floor 1 below: bounces with -0.6 of its speed.
    CrashDebris* d = SpawnStill({0, 1, 0}, {0, -3, 0}, 0.0f, 0);
    Step();
    EXPECT_FLOAT_EQ(d->position.y, 0.0f);
    EXPECT_NEAR(d->velocity.y, 1.8f, 1e-5f);
    EXPECT_FLOAT_EQ(d->fade, 1.0f);
    FreeAllTasks();
    SweepDeferredFree(1);
    // Landing at 0.2 (below 5 x 0.089): rests, loses 0.05 of fade a frame.
    d = SpawnStill({0, 0.1f, 3}, {0.5f, -0.2f, 0}, 0.0f, 0);
    Step();
    EXPECT_FLOAT_EQ(d->velocity.y, 0.0f);
    EXPECT_NEAR(d->velocity.x, 0.5f * 0.989f * 0.6f, 1e-6f);
    EXPECT_NEAR(d->fade, 0.95f, 1e-6f);
    int frames = 1;
    while (CrashDebrisManager != nullptr && frames < 100) {
        Step();
        ++frames;
    }
    // 1.0 falls by 0.05 a frame (0 once below 0.05): gone after 20 or 21 frames.
    EXPECT_GE(frames, 20);
    EXPECT_LE(frames, 21);
    EXPECT_EQ(GetCrashDebrisCount(), 0);
}

TEST_F(Crash3DTest, LifeComesFromTheGeneratorAndEndsInATenthFade) {
    crt::srand(99);
    Lcg g{99};
    const VxVector pos = {0, 0, 0}, vel = {0, 0, 0};
    Crash3DSpawnPieceAngled(&pos, 0, 0, 0, -1000.0f, &vel, nullptr, &model_, nullptr, kCrashNoGravity);
    const int life = static_cast<int>(static_cast<float>(g.next()) / 32768.0f * 55.0f) + 160;
    CrashDebris* d = CrashDebrisList();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->life, life);
    // Random spins: X (r - 0.5) x 0.1, Y x 0.06, Z x 0.05 degrees, x 182.04444, truncated.
    EXPECT_FLOAT_EQ(d->spinX, std::trunc((g.next() / 32768.0f - 0.5f) * 0.1f * kDegreesToAngle5PlacesF));
    EXPECT_FLOAT_EQ(d->spinY, std::trunc((g.next() / 32768.0f - 0.5f) * 0.06f * kDegreesToAngle5PlacesF));
    EXPECT_FLOAT_EQ(d->spinZ, std::trunc((g.next() / 32768.0f - 0.5f) * 0.05f * kDegreesToAngle5PlacesF));
    // The fade rule, counted apart: from life below 10 on, the fade falls by
    // 0.1 (0 once below 0.1); a fade at 0 or less is removed in the next frame.
    int remaining = life;
    float fade = 1.0f;
    int expected = 0;
    for (int frame = 1; frame < 1000; ++frame) {
        if (fade <= 0.0f) {
            expected = frame;
            break;
        }
        remaining -= 1;
        if (remaining < 10) fade = fade < 0.1f ? 0.0f : fade - 0.1f;
    }
    int frames = 0;
    while (CrashDebrisManager != nullptr && frames < 1000) {
        Step();
        ++frames;
    }
    EXPECT_EQ(frames, expected);
    EXPECT_GT(frames, life);
}

TEST_F(Crash3DTest, GravityRelativePieceFallsAlongItsClassRow) {
    // Gravity +z: class 5, whose up axis is world -y, so the piece falls toward +y.
    Gravity.direction = {0, 0, 1};
    ASSERT_EQ(GetGravityAxisClass(), 5);
    const VxVector pos = {10, 20, 30};
    Crash3DSpawnPiece(&pos, 0, nullptr, 0, 0.0f, 1000.0f, &model_, nullptr, kCrashGravityRelative);
    CrashDebris* d = CrashDebrisList();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->flags & kCrashGravityClassMask, 5u);
    EXPECT_FLOAT_EQ(d->floor, -1000.0f);
    const VxVector start = d->position;
    float fall = 0.0f, v = 0.0f;
    for (int i = 0; i < 20; ++i) {
        Step();
        fall += v;
        v = v * 0.989f - 0.089f;
    }
    EXPECT_NEAR(d->position.y, start.y - fall, 1e-3f);
    EXPECT_NEAR(d->position.x, start.x, 1e-4f);
    EXPECT_NEAR(d->position.z, start.z, 1e-4f);
    EXPECT_GT(d->position.y, start.y);
}

TEST_F(Crash3DTest, GravityClassesByDirection) {
    struct Case {
        VxVector g;
        int cls;
    } const cases[] = {{{0, 0, -1}, 4}, {{0, 0, 1}, 5},  {{0, -1, 0}, 2},
                       {{0, 1, 0}, 3},  {{-1, 0, 0}, 0}, {{1, 0, 0}, 1}};
    for (const Case& c : cases) {
        Gravity.direction = c.g;
        EXPECT_EQ(GetGravityAxisClass(), c.cls);
    }
}

TEST_F(Crash3DTest, TableSpawnPlacesRowsInTheObjectFrameAndThrowsThemOutward) {
    CrashPiece rows[3] = {};
    const VxVector offsets[3] = {{10, 0, 0}, {0, 10, 0}, {0, 0, 10}};
    for (int i = 0; i < 3; ++i) {
        rows[i].model = &model_;
        rows[i].offset = offsets[i];
    }
    const VxVector pos = {100, 0, 0};
    // A quarter turn about y maps x to -z and z to +x.
    Crash3DSpawnPieces(0x4000, &pos, rows, 3, 2.0f, 0.0f, -50.0f, nullptr, 0);
    EXPECT_EQ(CountPieces(), 3);
    const VxVector expectPos[3] = {{100, 0, -10}, {100, 10, 0}, {110, 0, 0}};
    const VxVector expectVel[3] = {{0, 0, -2}, {0, 2, 0}, {2, 0, 0}};
    // Newest first: the list runs from the last row back.
    CrashDebris* d = CrashDebrisList();
    for (int i = 2; i >= 0; --i, d = d->next) {
        ASSERT_NE(d, nullptr);
        EXPECT_NEAR(d->position.x, expectPos[i].x, 1e-3f) << i;
        EXPECT_NEAR(d->position.y, expectPos[i].y, 1e-3f) << i;
        EXPECT_NEAR(d->position.z, expectPos[i].z, 1e-3f) << i;
        EXPECT_NEAR(d->velocity.x, expectVel[i].x, 1e-3f) << i;
        EXPECT_NEAR(d->velocity.y, expectVel[i].y, 1e-3f) << i;
        EXPECT_NEAR(d->velocity.z, expectVel[i].z, 1e-3f) << i;
        EXPECT_FLOAT_EQ(d->floor, -50.0f);
    }
}

TEST_F(Crash3DTest, FrozenParticlesHoldOldPiecesAndMoveNewOnes) {
    CrashDebris* old = SpawnStill({0, 100, 0}, {1, 0, 0}, -1000.0f, 0);
    ParticleFreeze = 1;
    CrashDebris* fresh = SpawnStill({0, 200, 0}, {1, 0, 0}, -1000.0f, 0);
    EXPECT_NE(fresh->flags & kCrashFrozenSpawn, 0u);
    for (int i = 0; i < 5; ++i) Step();
    EXPECT_FLOAT_EQ(old->position.x, 0.0f);
    EXPECT_GT(fresh->position.x, 4.0f);
    ParticleFreeze = 0;
    Step();
    EXPECT_EQ(fresh->flags & kCrashFrozenSpawn, 0u);
    EXPECT_FLOAT_EQ(old->position.x, 1.0f);
}

TEST_F(Crash3DTest, ManagerCountsPiecesAndFreesItselfWhenEmpty) {
    EXPECT_EQ(GetCrashDebrisCount(), 0);
    for (int i = 0; i < 4; ++i) SpawnStill({0, 0, 0}, {0, 0, 0}, 0.0f, kCrashVanishOnLanding);
    Task* manager = CrashDebrisManager;
    ASSERT_NE(manager, nullptr);
    SpawnStill({0, 50, 0}, {0, 0, 0}, 0.0f, 0);
    EXPECT_EQ(CrashDebrisManager, manager);  // one manager for every spawn
    Step();
    // All five were visited; the four that landed vanished.
    EXPECT_EQ(GetCrashDebrisCount(), 5);
    EXPECT_EQ(CountPieces(), 1);
    Step();
    EXPECT_EQ(GetCrashDebrisCount(), 1);
    FreeTask(CrashDebrisManager);
    EXPECT_EQ(CrashDebrisManager, nullptr);
    EXPECT_EQ(CrashDebrisList(), nullptr);
}

// Drawing: a piece lies with its model centre on its position; a fading
// piece is drawn white at the fade's alpha over what lies behind.
class Crash3DDrawTest : public modeltest::ModelScene {
protected:
    void SetUp() override {
        ModelScene::SetUp();
        if (HasFatalFailure()) return;
        InstallAllocatorTable();
        FreeAllTasks();
        SweepDeferredFree(1);
        crt::srand(5);
    }
    void TearDown() override {
        FreeAllTasks();
        SweepDeferredFree(1);
        ModelScene::TearDown();
    }
    uint32_t At(const std::vector<uint8_t>& frame, float x, float y) const {
        int px = 0, py = 0;
        Project(x, y, &px, &py);
        return Pixel(frame, px, py) & 0x00FFFFFFu;
    }
    CrashDebris* Spawn(VxChunkModel* model, VxVector pos) {
        const VxVector vel = {0, 0, 0}, spin = {0, 0, 0};
        Crash3DSpawnPieceAngled(&pos, 0, 0, 0, -1000.0f, &vel, &spin, model, nullptr, 0);
        return CrashDebrisList();
    }
};

TEST_F(Crash3DDrawTest, PieceIsDrawnAboutItsModelCentre) {
    modeltest::ColourQuad green(0, 255, 0);
    green.model.center[0] = 1.0f;
    CrashDebris* d = Spawn(&green.model, {0, 0, 0});
    ASSERT_NE(d, nullptr);
    // The spawn puts the model centre at the position: (1, 0, 0).
    EXPECT_NEAR(d->position.x, 1.0f, 1e-5f);
    d->position = {0, 0, 0};
    ClearFrame();
    DrawCrashDebris(CrashDebrisManager);
    const auto frame = Frame();
    EXPECT_TRUE(modeltest::Near(At(frame, -1.0f, 0.0f), 0x00FF00u, 8)) << std::hex << At(frame, -1.0f, 0.0f);
    EXPECT_TRUE(modeltest::Near(At(frame, 0.6f, 0.0f), 0x000000u, 8));
}

TEST_F(Crash3DDrawTest, FadingPieceIsDrawnAtItsFade) {
    modeltest::ColourQuad green(0, 255, 0);
    CrashDebris* d = Spawn(&green.model, {0, 0, 0});
    ASSERT_NE(d, nullptr);
    d->fade = 0.5f;
    ClearFrame();
    DrawCrashDebris(CrashDebrisManager);
    const auto frame = Frame();
    const uint32_t c = At(frame, 0.0f, 0.0f);
    // White at alpha 0.5 over black: every channel about 128.
    EXPECT_TRUE(modeltest::Near(c, 0x808080u, 12)) << std::hex << c;
    // And the blend state is back: the next opaque piece draws green.
    d->fade = 1.0f;
    ClearFrame();
    DrawCrashDebris(CrashDebrisManager);
    const auto opaque = Frame();
    EXPECT_TRUE(modeltest::Near(At(opaque, 0.0f, 0.0f), 0x00FF00u, 8)) << std::hex << At(opaque, 0.0f, 0.0f);
}

}  // namespace
