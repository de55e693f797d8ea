// E PATHGHOST, the path-flying ghost: its set-up and body, the trigger that
// uses its placement up, the flight, a hit's 200 (400) points without debris
// and the 50-frame fade stretching up (in numbers and in pictures), the ball
// of a caught ghost, and a thousand unloads that leave no block behind.
#include "src/enemy/e_pathghost.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "port/vx_deform.h"
#include "port/vx_object.h"
#include "src/enemy/enemy_path_scheme.h"
#include "src/kernel/memory.h"
#include "src/kernel/world_freeze.h"
#include "src/land/c_colli.h"
#include "src/object/stage_lights.h"
#include "tests/support/dosk_scene.h"
#include "tests/support/model_scene.h"

namespace pathghosttest {

using dosktest::Call;
using dosktest::Log;
using dosktest::Note;

inline int32_t& SpinAnswer() {
    static int32_t v = 0;
    return v;
}
inline std::vector<std::string>& Lines() {
    static std::vector<std::string> lines;
    return lines;
}

inline void InstallPathGhostRecorders() {
    GhostCalls.countDestructed = [](int32_t points) { Note("score", {}, {}, 0.0f, points); };
    GhostCalls.spinAttack = [](Task*) -> int32_t { return SpinAnswer(); };
    GhostCalls.createBall = [](int32_t player, VxObject* model, VxTexlist*, const VxVector* scale,
                               const VxVector* offset) -> Task* {
        Note("ball", *scale, offset != nullptr ? *offset : VxVector{}, 0.0f, player,
             model == GhostBodyListRoot(kGhostListCommon) ? 1 : 0);
        return nullptr;
    };
    GhostCalls.debugLine = [](const char* text) { Lines().push_back(text); };
}

// The placement's x angle: path flags in bits 4-11, the path in bits 12-15.
constexpr int32_t PathGhostAngleX(int32_t path, int32_t flags) { return (path << 12) | (flags << 4) | 0x7; }

class EPathGhostTest : public dosktest::DoskScene {
protected:
    void SetUp() override {
        DoskScene::SetUp();
        SpinAnswer() = 0;
        Lines().clear();
        TimeStopMask = 0;
        InstallPathGhostRecorders();
    }
    void TearDown() override {
        DoskScene::TearDown();
        TimeStopMask = 0;
        ResetGhostCalls();
    }
    // A path ghost at the point: path 0, trigger range 50 (0.1 x 400 + 10)
    // at the placement plus (0.1, 0, 0.2), path speed 2 (0.2 x 10).
    Task* PathGhost(VxVector at, int32_t flags = 0, int32_t path = 0) {
        Task* t = Place(&EnemyPathGhostExec, {PathGhostAngleX(path, flags), 0x4000, 0x1234}, at, {0.1f, 0.0f, 0.2f});
        EXPECT_NE(t, nullptr);
        Step(t);  // the set-up
        return t;
    }
    static EnemyWork* Enemy(Task* t) { return GetEnemyWork(t); }
    static bool ShapeLive(Task* t, int i) {
        const CollisionRecord* r = t->objectWork->collision;
        return r != nullptr && i < r->shapeCount && (r->shapes[i].flags & kShapeDisabled) == 0;
    }
    static int Count(const std::string& line) {
        int n = 0;
        for (const std::string& l : Lines()) n += l == line ? 1 : 0;
        return n;
    }
    // Held blocks once the deferred frees have gone.
    static size_t HeldBlocks() {
        SweepDeferredFree(1);
        return GameBlocksHeld();
    }
};

TEST_F(EPathGhostTest, TheSetUpKeepsItsBodyInTheSpareWordAndWaitsUnseen) {
    PlacePlayer(0, {300, 0, 0});
    Task* t = PathGhost({0, 20, 0});
    const ObjectWork* o = t->objectWork;
    EXPECT_EQ(o->action, 1);
    EXPECT_EQ(t->exec, &EnemyPathGhostExec);
    EXPECT_EQ(t->display, &DisplayEnemyPathGhost);
    EXPECT_EQ(t->destructor, &ReleaseEnemyPathGhost);
    EXPECT_EQ(o->scale.x, 1.0f);
    EXPECT_EQ(o->scale.y, 1.0f);
    EXPECT_EQ(o->ang.x, 0);
    EXPECT_EQ(o->ang.z, 0);
    const EnemyWork* e = Enemy(t);
    EXPECT_EQ(e->float3, 0.0f);
    EXPECT_NEAR(e->float1, 50.0f, 1e-4f);
    EXPECT_NEAR(e->homeOffset.x, 0.1f, 1e-6f);
    EXPECT_EQ(e->turnStep, 1024);
    ASSERT_NE(PathSchemeWorkOf(t), nullptr);
    EXPECT_EQ(PathSchemeWorkOf(t)->path, PathSchemeBuiltInPath(kPathSetGhost, 0));
    // The body: three deformers of the common list, chained.
    const GhostWork* g = PathGhostWorkOf(t);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(g), t->spare[1]);
    for (int i = 0; i < 3; ++i) {
        ASSERT_NE(g->deformers[i], nullptr);
        EXPECT_EQ(g->deformers[i]->kind, 0);
        EXPECT_FLOAT_EQ(g->deformers[i]->factor, 0.9f);
        EXPECT_EQ(g->deformers[i]->phaseStep, 0x3000);
        EXPECT_EQ(g->deformers[i]->frequency, 0xBCC);
    }
    EXPECT_EQ(g->deformers[0]->source, GhostBodyListRoot(kGhostListCommon));
    EXPECT_EQ(g->parts[0].node->child.get(), g->parts[1].node);
    EXPECT_EQ(g->parts[1].node->sibling.get(), g->parts[2].node);
    // One sphere of class 3.
    ASSERT_NE(o->collision, nullptr);
    ASSERT_EQ(o->collision->shapeCount, 1);
    const CollisionShape& s = o->collision->shapes[0];
    EXPECT_EQ(s.classMask, 0x77);
    EXPECT_EQ(s.strength, 0x21);
    EXPECT_EQ(s.centre.y, 5.0f);
    EXPECT_EQ(s.a, 4.0f);
    EXPECT_EQ(CollisionGetClass(t), 3);
    const EnemyMotionEntry* row = e->motion.table;
    ASSERT_EQ(row, PathGhostMotionTable());
    EXPECT_EQ(row->motion, nullptr);
    EXPECT_EQ(row->mode, 3);
    EXPECT_EQ(row->blendStep, 1.0f);
    EXPECT_EQ(row->frameStep, 0.5f);
    // Waiting, it does not move and the wobble runs.
    const int32_t phase = g->deformers[0]->phase;
    Steps(t, 10);
    EXPECT_EQ(o->action, 1);
    EXPECT_EQ(o->pos.x, 0.0f);
    EXPECT_NE(g->deformers[0]->phase, phase);
}

TEST_F(EPathGhostTest, TriggeredItFliesItsPathAndItsPlacementNeverBringsItBack) {
    PlacePlayer(0, {300, 20, 0});
    Task* t = PathGhost({0, 20, 0});
    SetObjectSlot* slot = t->setEntry;
    ObjectWork* o = t->objectWork;
    Steps(t, 5);
    EXPECT_EQ(o->action, 1);
    EXPECT_EQ(slot->flags & 0x8001, 0x8001);
    EXPECT_TRUE(Lines().empty());
    // The player comes within 50 of the trigger point.
    players_[0].pos = {30, 20, 0};
    Step(t);
    EXPECT_EQ(o->action, 2);
    EXPECT_EQ(slot->flags & 0x8001, 0) << "used up";
    EXPECT_EQ(Count("E PATHGHOST: triggered\n"), 1);
    // It rides the path at 2 units a frame.
    const VxVector before = o->pos;
    Steps(t, 10);
    const float dx = o->pos.x - before.x, dz = o->pos.z - before.z;
    EXPECT_NEAR(std::sqrt(dx * dx + dz * dz), 20.0f, 1.0f);
    EXPECT_EQ(Count("E PATHGHOST: triggered\n"), 1);
    EXPECT_GE(o->spare, 10);
}

TEST_F(EPathGhostTest, AHitScores200Or400WithoutDebrisThenItFadesOver50FramesStretchingUp) {
    for (const int32_t spin : {0, 1}) {
        SCOPED_TRACE(spin);
        FreeAllTasks();
        SweepDeferredFree(1);
        Log().clear();
        Lines().clear();
        SpinAnswer() = spin;
        PlacePlayer(0, {30, 20, 0});
        Task* t = PathGhost({0, 20, 0});
        ObjectWork* o = t->objectWork;
        Step(t);
        ASSERT_EQ(o->action, 2);
        o->flags |= 0x4;
        Step(t);
        o->flags &= ~0x4;
        ASSERT_EQ(o->action, 5);
        EXPECT_FALSE(ShapeLive(t, 0));
        const std::vector<Call> scores = Calls("score");
        ASSERT_EQ(scores.size(), 1u);
        EXPECT_EQ(scores[0].n, spin != 0 ? 400 : 200);
        EXPECT_EQ(Count("E PATHGHOST: destroyed\n"), 1);
        // No debris, no burst, no drops.
        EXPECT_TRUE(Calls("debris").empty());
        EXPECT_TRUE(Calls("particle").empty());
        EXPECT_TRUE(Calls("drive").empty());
        EXPECT_TRUE(Calls("ball").empty());
        EXPECT_NE(Enemy(t)->flags & kEnemyDestroyed, 0);
        const VxVector at = o->pos;
        for (int i = 1; i <= 50; ++i) {
            Step(t);
            EXPECT_NEAR(o->scale.y, 1.0f + 0.03f * float(i), 1e-4f) << i;
            EXPECT_NEAR(Enemy(t)->float3, -0.02f * float(i), 1e-4f) << i;
            EXPECT_EQ(o->pos.x, at.x) << "it stays where it was hit";
        }
        EXPECT_EQ(o->action, 5);
        Step(t);
        EXPECT_EQ(o->action, 6);
        Step(t);
        EXPECT_EQ(t->exec, &FreeTask);
    }
}

TEST_F(EPathGhostTest, ACaughtGhostGivesItsCatcherABallOfItsBody) {
    PlacePlayer(0, {30, 20, 0});
    Task* t = PathGhost({0, 20, 0});
    Step(t);
    EnemyWork* e = Enemy(t);
    e->flags |= kEnemyCaught;
    e->catcherPlayer = 0;
    t->objectWork->flags |= 0x4;
    Step(t);
    const std::vector<Call> balls = Calls("ball");
    ASSERT_EQ(balls.size(), 1u);
    EXPECT_EQ(balls[0].n, 0);
    EXPECT_EQ(balls[0].m, 1) << "the ghost's body";
    EXPECT_FLOAT_EQ(balls[0].a.x, 0.09f);
    EXPECT_FLOAT_EQ(balls[0].a.y, 0.09f);
    EXPECT_FLOAT_EQ(balls[0].a.z, 0.09f);
    EXPECT_EQ(balls[0].b.y, -18.0f);
}

TEST_F(EPathGhostTest, TheDestructorFreesTheBodyAndClearsTheWord) {
    PlacePlayer(0, {300, 20, 0});
    Task* t = PathGhost({0, 20, 0});
    GhostWork* g = PathGhostWorkOf(t);
    ASSERT_NE(g, nullptr);
    VertexDeformer* d = g->deformers[0];
    ReleaseEnemyPathGhost(t);
    EXPECT_EQ(t->spare[1], 0u);
    EXPECT_EQ(PathGhostWorkOf(t), nullptr);
    EXPECT_FALSE(IsLiveGameBlock(reinterpret_cast<uint8_t*>(g) - 4));
    EXPECT_FALSE(IsLiveGameBlock(reinterpret_cast<uint8_t*>(d) - 4));
    t->destructor = nullptr;
}

TEST_F(EPathGhostTest, MemoryRunningOutAnywhereInTheSetUpLeavesNoBlockBehind) {
    PlacePlayer(0, {300, 20, 0});
    FreeTask(PathGhost({0, 20, 0}));  // the texture holder, made once
    const size_t held = HeldBlocks();
    for (int32_t allowed = 0; allowed < 24; ++allowed) {
        SCOPED_TRACE(allowed);
        Task* t = Place(&EnemyPathGhostExec, {PathGhostAngleX(0, 0), 0, 0}, {0, 20, 0}, {0.1f, 0.0f, 0.2f});
        SetAllocationFailureAfter(allowed);
        Step(t);
        SetAllocationFailureAfter(-1);
        if (allowed == 0) {
            EXPECT_EQ(t->objectWork->action, 0) << "waits for memory";
            EXPECT_EQ(t->exec, &EnemyPathGhostExec);
        }
        if (t->exec == &EnemyPathGhostExec) Step(t);
        FreeTask(t);
        EXPECT_EQ(HeldBlocks(), held);
    }
}

TEST_F(EPathGhostTest, AThousandRangeOutsAndRespawnsLeaveTheBlockCountUnchanged) {
    auto cycle = [&] {
        PlacePlayer(0, {30, 20, 400});
        Task* t = PathGhost({0, 20, 0});
        EXPECT_EQ(t->objectWork->action, 1);
        Step(t);
        // The player walks off: the untriggered ghost unloads.
        players_[0].pos = {5000, 20, 5000};
        Step(t);
        EXPECT_EQ(t->exec, &FreeTask);
        Step(t);  // freed
    };
    cycle();
    const size_t held = HeldBlocks();
    for (int i = 0; i < 1000; ++i) cycle();
    EXPECT_EQ(HeldBlocks(), held);
}

// ---- Drawing ----

class EPathGhostPictureTest : public modeltest::ModelScene {
protected:
    void SetUp() override {
        ModelScene::SetUp();
        if (HasFatalFailure()) return;
        InstallAllocatorTable();
        FreeAllTasks();
        SweepDeferredFree(1);
        CollisionResetAll();
        saved_ = StageLights[9];
        savedIndexes_ = StageLightIndexes;
        StageLights[9] = {{0.0f, -1.0f, 0.0f}, 0.0f, 1.0f, {1.0f, 1.0f, 1.0f}};
        StageLightIndexes.objectIndex = 9;
        EnemyCalls.loadTexlist = [](const char*, VxTexlist*) -> int32_t { return 1; };
        EnemyCalls.releaseTexlist = [](VxTexlist*) -> int32_t { return 0; };
        GhostCalls.debugLine = [](const char*) {};
        GhostCalls.countDestructed = [](int32_t) {};
        viewer_.pos = {0.0f, 0.0f, 0.0f};
        PlayerObjectWorks[0] = &viewer_;
    }
    void TearDown() override {
        FreeAllTasks();
        SweepDeferredFree(1);
        PlayerObjectWorks[0] = nullptr;
        StageLights[9] = saved_;
        StageLightIndexes = savedIndexes_;
        ResetEnemyCalls();
        ResetGhostCalls();
        ModelScene::TearDown();
    }
    // The brightest channel at a point of the plane z = -30 seen from the eye.
    int Brightness(const std::vector<uint8_t>& frame, float x, float y) const {
        int px = 0, py = 0;
        Project(x * 5.0f / 35.0f, y * 5.0f / 35.0f, &px, &py);
        const uint32_t c = Pixel(frame, px, py);
        return std::max({int((c >> 16) & 0xFF), int((c >> 8) & 0xFF), int(c & 0xFF)});
    }
    std::vector<uint8_t> Draw(Task* t) {
        ClearFrame();
        t->display(t);
        return Frame();
    }
    StageLight saved_{};
    StageLightState savedIndexes_{};
    ObjectWork viewer_{};
};

TEST_F(EPathGhostPictureTest, ADestroyedPathGhostStretchesUpAsItFades) {
    // Placed below the view's centre: its body (centre 5 above the
    // placement, half height 5) spans y -5 to 5 on the plane z = -30.
    Task* t = CreateTaskWithWorks(kTaskWorkObject, 2, &EnemyPathGhostExec, "pathghost");
    ASSERT_NE(t, nullptr);
    t->objectWork->pos = {0.0f, -5.0f, -30.0f};
    t->objectWork->ang = {PathGhostAngleX(0, 0), 0, 0};
    t->objectWork->scale = {0.1f, 0.0f, 0.2f};
    t->exec(t);
    ASSERT_EQ(t->objectWork->action, 1);
    // Waiting, it is not drawn.
    EXPECT_LT(Brightness(Draw(t), 0.0f, 0.0f), 10);
    // Flying (not yet moved) it is.
    t->objectWork->action = 2;
    const std::vector<uint8_t> whole = Draw(t);
    EXPECT_GT(Brightness(whole, 0.0f, 0.0f), 60);
    EXPECT_LT(Brightness(whole, 0.0f, 9.0f), 10) << "nothing above its head";
    // Hit, then 20 frames of the fade: stretched to 1.6 times its height.
    t->objectWork->flags |= 0x4;
    t->objectWork->action = 3;
    GetEnemyWork(t)->velocity = {0.0f, 0.0f, 0.0f};
    t->exec(t);
    t->objectWork->flags &= ~0x4;
    ASSERT_EQ(t->objectWork->action, 5);
    for (int i = 0; i < 20; ++i) t->exec(t);
    ASSERT_NEAR(t->objectWork->scale.y, 1.6f, 1e-4f);
    const std::vector<uint8_t> stretched = Draw(t);
    EXPECT_GT(Brightness(stretched, 0.0f, 9.0f), 10) << "its head now reaches up here";
    EXPECT_LT(Brightness(stretched, 0.0f, 0.0f), Brightness(whole, 0.0f, 0.0f)) << "fainter";
}

}  // namespace pathghosttest
