// Explosions and sparks: the kinds' lengths and smoke rings, the layers'
// growth and raise as the graphics layer receives them, the time stop, and
// the sparks' lives, colours, flight and drawing.
#include "src/enemy/explosion/explosion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/crt.h"
#include "port/vx_angle.h"
#include "port/vx_math.h"
#include "src/enemy/enemy.h"
#include "src/enemy/spark/spark.h"
#include "src/land/land.h"
#include "src/kernel/memory.h"
#include "src/land/pathctrl.h"
#include "src/kernel/task.h"

namespace {

struct Ring {
    int16_t time;
    VxVector centre, rise;
    float radius, size;
    int32_t count;
};
struct Draw {
    VxVector origin;
    float scale;
    float alpha;
};
struct Line {
    float points[6];
    uint32_t colour;
    int32_t kind;
};

std::vector<Ring> g_rings;
std::vector<Draw> g_draws;
std::vector<float> g_colours;  // alpha of every constant-colour call
std::vector<Line> g_lines;
const ExplosionWork* g_current = nullptr;
float g_alpha = 0.0f;

uint32_t Argb(uint32_t r, uint32_t g, uint32_t b) { return 0xFF000000u | r << 16 | g << 8 | b; }

class ExplosionTest : public ::testing::Test {
protected:
    void SetUp() override {
        InstallAllocatorTable();
        FreeAllTasks();
        SweepDeferredFree(1);
        ResetGravity();
        FrozenPlayersMask = 0;
        crt::srand(0xDEAD0CABu);
        g_rings.clear();
        g_draws.clear();
        g_colours.clear();
        g_lines.clear();
        EnemyCalls.loadTexlist = [](const char*, VxTexlist*) -> int32_t { return 1; };
        EnemyCalls.releaseTexlist = [](VxTexlist*) -> int32_t { return 0; };
        EnemyCalls.darkSmokeRing = [](const VxVector* c, const VxVector* v, float radius, float size, int32_t n) {
            g_rings.push_back({g_current != nullptr ? g_current->time : int16_t(-1), *c, *v, radius, size, n});
        };
        EnemyCalls.materialColour = [](float a, float r, float g, float b) {
            g_alpha = a;
            g_colours.push_back(a);
            if (a != 0.0f) {
                EXPECT_EQ(r, 1.0f);
                EXPECT_EQ(g, 1.0f);
                EXPECT_EQ(b, 1.0f);
            }
        };
        EnemyCalls.drawModel = [](VxChunkModel* model) {
            ASSERT_NE(model, nullptr);
            VxMatrix* m = vxCurrentMatrix();
            const VxVector zero = {0.0f, 0.0f, 0.0f}, unitX = {1.0f, 0.0f, 0.0f};
            VxVector origin, axis;
            vxMatrixTransform(m, &origin, &zero, 0);
            vxMatrixTransform(m, &axis, &unitX, 1);
            g_draws.push_back({origin, vxVectorLength(&axis), g_alpha});
        };
        EnemyCalls.drawLine = [](const float* p, const uint32_t* colours, int32_t kind) {
            Line l{};
            for (int i = 0; i < 6; ++i) l.points[i] = p[i];
            EXPECT_EQ(colours[0], colours[1]);
            l.colour = colours[0];
            l.kind = kind;
            g_lines.push_back(l);
        };
    }
    void TearDown() override {
        FreeAllTasks();
        SweepDeferredFree(1);
        ResetEnemyCalls();
        FrozenPlayersMask = 0;
        SetAllocationFailureAfter(-1);
        g_current = nullptr;
    }
    static ExplosionWork* Work(Task* t) { return reinterpret_cast<ExplosionWork*>(t->userWork); }
    static void Exec(Task* t) {
        g_current = Work(t);
        t->exec(t);
    }
    // The draws of one display pass with a unit matrix under it.
    static std::vector<Draw> Display(Task* t) {
        g_draws.clear();
        g_colours.clear();
        vxResetMatrixStack();
        PushUnitMatrix();
        t->display(t);
        vxPopMatrix();
        return g_draws;
    }
};

// ---- Explosions

TEST_F(ExplosionTest, EachKindFinishesOnTheStepAfterItsLengthAndIsFreedOnTheNextPass) {
    struct Case {
        int32_t kind;
        int16_t finishTime;
    } cases[] = {{0, 181}, {1, 181}, {3, 181}, {4, 61}, {6, 61}, {7, 61}, {8, 46}, {9, 46}};
    for (const Case& c : cases) {
        const VxVector p = {1.0f, 2.0f, 3.0f};
        Task* t = CreateExplosion(&p, c.kind);
        ASSERT_NE(t, nullptr);
        EXPECT_STREQ(t->name, "exec");
        ExplosionWork* w = Work(t);
        EXPECT_EQ(w->kind, c.kind);
        EXPECT_EQ(w->position.y, 2.0f);
        for (int16_t time = 0; time < c.finishTime; ++time) {
            ASSERT_EQ(w->time, time);
            Exec(t);
            ASSERT_EQ(w->finished, 0) << c.kind << " at " << time;
        }
        Exec(t);  // the step at the finishing time
        EXPECT_EQ(w->finished, 1) << c.kind;
        EXPECT_EQ(w->time, c.finishTime + 1);
        EXPECT_EQ(t->exec, &ExplosionExec);
        Exec(t);
        EXPECT_EQ(t->exec, &FreeTask);
        EXPECT_EQ(w->time, c.finishTime + 2);
        FreeTask(t);
    }
}

TEST_F(ExplosionTest, SmokeRingsComeAtTheirStepsTimesWithTheirArguments) {
    struct Case {
        int32_t kind;
        std::vector<Ring> rings;
    } cases[] = {
        {2,
         {{10, {}, {0, 0.15f, 0}, 11.0f, 10.0f, 3},
          {30, {}, {0, 0.2f, 0}, 15.0f, 12.0f, 4},
          {50, {}, {0, 0.25f, 0}, 18.0f, 14.0f, 5},
          {70, {}, {0, 0.3f, 0}, 20.0f, 15.0f, 7}}},
        {1,
         {{10, {}, {0, 0.15f, 0}, 10.0f, 8.0f, 3},
          {30, {}, {0, 0.2f, 0}, 13.0f, 10.0f, 4},
          {50, {}, {0, 0.25f, 0}, 14.0f, 12.0f, 5}}},
        {5, {{6, {}, {0, 0.1f, 0}, 3.0f, 3.5f, 3}, {30, {}, {0, 0.15f, 0}, 4.0f, 5.0f, 4}}},
        {6, {{30, {}, {0, 0.2f, 0}, 14.0f, 5.5f, 9}}},
        {8, {}},
    };
    for (const Case& c : cases) {
        g_rings.clear();
        const VxVector p = {-4.0f, 8.0f, 16.0f};
        Task* t = CreateExplosion(&p, c.kind);
        ASSERT_NE(t, nullptr);
        while (t->exec != &FreeTask) Exec(t);
        ASSERT_EQ(g_rings.size(), c.rings.size()) << c.kind;
        for (size_t i = 0; i < c.rings.size(); ++i) {
            const Ring& got = g_rings[i];
            const Ring& want = c.rings[i];
            EXPECT_EQ(got.time, want.time) << c.kind;
            EXPECT_EQ(got.centre.x, -4.0f);
            EXPECT_EQ(got.centre.y, 8.0f);
            EXPECT_EQ(got.centre.z, 16.0f);
            EXPECT_EQ(got.rise.x, 0.0f);
            EXPECT_EQ(got.rise.y, want.rise.y) << c.kind << " ring " << i;
            EXPECT_EQ(got.rise.z, 0.0f);
            EXPECT_EQ(got.radius, want.radius);
            EXPECT_EQ(got.size, want.size);
            EXPECT_EQ(got.count, want.count);
        }
        FreeTask(t);
    }
}

TEST_F(ExplosionTest, AnEvenKindRaisesLayersZeroAndOneAboveItsOddPartner) {
    struct Case {
        int32_t even;
        float raise;
    } cases[] = {{0, 10.0f}, {2, 10.0f}, {4, 3.0f}, {6, 5.0f}, {8, 3.0f}};
    const VxVector p = {5.0f, 100.0f, -7.0f};
    for (const Case& c : cases) {
        Task* even = CreateExplosion(&p, c.even);
        Task* odd = CreateExplosion(&p, c.even + 1);
        for (int i = 0; i < 3; ++i) {
            Exec(even);
            Exec(odd);
        }
        const std::vector<Draw> a = Display(even);
        const std::vector<Draw> b = Display(odd);
        ASSERT_EQ(a.size(), 3u) << c.even;
        ASSERT_EQ(b.size(), 3u) << c.even;
        for (int layer = 0; layer < 3; ++layer) {
            const float lift = layer < 2 ? c.raise : 0.0f;
            EXPECT_NEAR(a[layer].origin.y - b[layer].origin.y, lift, 1e-4f) << c.even << " layer " << layer;
            EXPECT_NEAR(b[layer].origin.y, 100.0f, 1e-4f);
            EXPECT_NEAR(a[layer].origin.x, 5.0f, 1e-4f);
            EXPECT_NEAR(a[layer].origin.z, -7.0f, 1e-4f);
            EXPECT_NEAR(a[layer].scale, b[layer].scale, 1e-5f) << "both grow alike";
        }
        FreeTask(even);
        FreeTask(odd);
    }
}

TEST_F(ExplosionTest, TheLargeStepDrawsLayerOneAtHalfSizeInTheFirstFrame) {
    const VxVector p = {0.0f, 0.0f, 0.0f};
    Task* t = CreateExplosion(&p, 1);
    // Before its first step the explosion shows nothing (layer 0 has size 0).
    EXPECT_TRUE(Display(t).empty());
    EXPECT_EQ(g_colours, (std::vector<float>{0.0f}));
    Exec(t);
    const std::vector<Draw> d = Display(t);
    ASSERT_EQ(d.size(), 3u);
    // Time 0: start size plus start growth (the approach step t x k is 0).
    EXPECT_NEAR(d[0].scale, 1.5f + 0.5f, 1e-5f);
    EXPECT_NEAR(d[1].scale, 0.0f + 0.5f, 1e-5f);
    EXPECT_NEAR(d[2].scale, 1.0f + 0.4f, 1e-5f);
    for (const Draw& x : d) EXPECT_EQ(x.alpha, 0.7f);
    // The constant colour is reset to zero after the draw.
    EXPECT_EQ(g_colours, (std::vector<float>{0.7f, 0.7f, 0.7f, 0.0f}));
    // Time 1: growth approaches its target by 1 x k; layer 2 fades by 0.02.
    Exec(t);
    const std::vector<Draw> e = Display(t);
    ASSERT_EQ(e.size(), 3u);
    EXPECT_NEAR(e[1].scale, 0.5f + (0.5f - 0.01f), 1e-5f);
    EXPECT_NEAR(e[0].scale, 2.0f + (0.5f - 0.012f), 1e-5f);
    EXPECT_NEAR(e[2].alpha, 0.7f - 0.02f, 1e-6f);
    EXPECT_EQ(e[0].alpha, 0.7f);
    FreeTask(t);
}

TEST_F(ExplosionTest, AFadedLayerIsNoLongerDrawn) {
    const VxVector p = {0.0f, 0.0f, 0.0f};
    Task* t = CreateExplosion(&p, 9);
    // Tiny layer 0 fades by 0.1 per frame after time 5: 0.7 is gone after 7
    // fading steps (times 6 to 12).
    for (int i = 0; i <= 12; ++i) Exec(t);
    const std::vector<Draw> d = Display(t);
    EXPECT_EQ(d.size(), 2u);
    FreeTask(t);
}

TEST_F(ExplosionTest, ATimeStopFreezesExplosionsAndSparks) {
    const VxVector p = {0.0f, 0.0f, 0.0f};
    Task* t = CreateExplosion(&p, 0);
    Exec(t);
    ExplosionWork before = *Work(t);
    ASSERT_EQ(CreateSparks(1, &p, nullptr), 0);
    Task* spark = TaskLevelHeads[3]->prev;
    ASSERT_STREQ(spark->name, "SparkExecute");
    const SparkWork s = *reinterpret_cast<SparkWork*>(spark->userWork);
    FrozenPlayersMask = 2;
    for (int i = 0; i < 20; ++i) {
        Exec(t);
        spark->exec(spark);
    }
    const ExplosionWork* w = Work(t);
    EXPECT_EQ(w->time, before.time);
    EXPECT_EQ(w->layerSize[1], before.layerSize[1]);
    EXPECT_EQ(w->layerAlpha[2], before.layerAlpha[2]);
    const SparkWork* now = reinterpret_cast<SparkWork*>(spark->userWork);
    EXPECT_EQ(now->life, s.life);
    EXPECT_EQ(now->sparkPosition.y, s.sparkPosition.y);
    EXPECT_EQ(spark->exec, &SparkExecute);
    FrozenPlayersMask = 0;
    Exec(t);
    EXPECT_EQ(Work(t)->time, before.time + 1);
}

TEST_F(ExplosionTest, AKindAboveNineRunsNoStepAndNeverFinishes) {
    const VxVector p = {0.0f, 0.0f, 0.0f};
    Task* t = CreateExplosion(&p, 12);
    for (int i = 0; i < 300; ++i) Exec(t);
    EXPECT_EQ(Work(t)->finished, 0);
    EXPECT_EQ(t->exec, &ExplosionExec);
    EXPECT_TRUE(g_rings.empty());
    EXPECT_TRUE(Display(t).empty());
}

TEST_F(ExplosionTest, WithoutMemoryNoExplosionIsMade) {
    const VxVector p = {0.0f, 0.0f, 0.0f};
    LoadExplosionTextures();
    int made = 0;
    for (int32_t allowed : {0, 1, 2, 3}) {
        SetAllocationFailureAfter(allowed);
        Task* t = CreateExplosion(&p, 0);
        SetAllocationFailureAfter(-1);
        if (t != nullptr) {
            EXPECT_NE(t->userWork, nullptr) << allowed;
            ++made;
        }
    }
    // No task without its work is left behind.
    int live = 0;
    if (Task* head = TaskLevelHeads[3]) {
        Task* t = head;
        do {
            if (t->exec != &FreeTask) {
                EXPECT_NE(t->userWork, nullptr);
                ++live;
            }
            t = t->next;
        } while (t != head);
    }
    EXPECT_EQ(live, made);
    SetAllocationFailureAfter(0);
    EXPECT_EQ(CreateExplosion(&p, 0), nullptr);
}

// ---- Sparks

TEST_F(ExplosionTest, FourFreeSparksLiveTheirFramesInTheirColoursAndTheCallReturnsThree) {
    const VxVector p = {10.0f, 20.0f, 30.0f};
    EXPECT_EQ(TaskLevelHeads[3], nullptr);
    EXPECT_EQ(CreateSparks(4, &p, nullptr), 3);
    std::vector<Task*> sparks;
    Task* head = TaskLevelHeads[3];
    ASSERT_NE(head, nullptr);
    Task* t = head;
    do {
        sparks.push_back(t);
        t = t->next;
    } while (t != head);
    ASSERT_EQ(sparks.size(), 4u);
    const int lives[4] = {42, 45, 42, 48};
    const uint32_t colours[4] = {Argb(224, 48, 0), Argb(255, 96, 16), Argb(224, 48, 0), Argb(160, 64, 48)};
    for (int i = 0; i < 4; ++i) {
        Task* s = sparks[i];
        EXPECT_STREQ(s->name, "SparkExecute");
        const SparkWork* w = reinterpret_cast<SparkWork*>(s->userWork);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->colour, colours[i]) << i;
        EXPECT_LE(std::fabs(w->sparkPosition.x - 10.0f), 0.25f);
        EXPECT_LE(std::fabs(w->sparkPosition.y - 20.0f), 0.25f);
        EXPECT_LE(std::fabs(w->sparkPosition.z - 30.0f), 0.25f);
        EXPECT_LE(std::fabs(w->sparkVelocity.x), 1.3f);
        EXPECT_GE(w->sparkVelocity.y, 0.0f);
        EXPECT_LT(w->sparkVelocity.y, 1.7f);
        // It moves on each of its frames, then ends.
        int moves = 0;
        for (int frame = 0; frame < 100 && s->exec != &FreeTask; ++frame) {
            const VxVector before = w->sparkPosition;
            const VxVector velocity = w->sparkVelocity;
            s->exec(s);
            if (s->exec == &FreeTask) break;
            ++moves;
            EXPECT_FLOAT_EQ(w->sparkPosition.x, before.x + velocity.x);
            EXPECT_FLOAT_EQ(w->sparkVelocity.y, velocity.y - 0.02f);  // gravity (0, -1, 0)
        }
        EXPECT_EQ(moves, lives[i]) << i;
    }
}

TEST_F(ExplosionTest, DirectedSparksLiveTwelveFifteenOrEighteenFramesAndFollowTheDirection) {
    const VxVector p = {0.0f, 0.0f, 0.0f};
    const VxVector direction = {10.0f, -5.0f, 0.0f};
    EXPECT_EQ(CreateSparks(6, &p, &direction), 1);
    const int lives[6] = {12, 15, 12, 18, 12, 15};
    Task* head = TaskLevelHeads[3];
    Task* t = head;
    for (int i = 0; i < 6; ++i, t = t->next) {
        const SparkWork* w = reinterpret_cast<SparkWork*>(t->userWork);
        EXPECT_EQ(w->life, lives[i]) << i;
        EXPECT_LE(std::fabs(w->sparkVelocity.x - 10.0f), 0.75f);
        EXPECT_GE(w->sparkVelocity.y, -5.0f);
        EXPECT_LT(w->sparkVelocity.y, -4.5f);
    }
    EXPECT_EQ(CreateSparks(0, &p, nullptr), 0);
    SetAllocationFailureAfter(0);
    EXPECT_EQ(CreateSparks(3, &p, nullptr), 0);
}

TEST_F(ExplosionTest, ASparkIsQueuedAsAShortLineAlongItsFlightAndAStillSparkAsAPoint) {
    const VxVector p = {0.0f, 0.0f, 0.0f};
    ASSERT_EQ(CreateSparks(1, &p, nullptr), 0);
    Task* s = TaskLevelHeads[3];
    SparkWork* w = reinterpret_cast<SparkWork*>(s->userWork);
    w->sparkPosition = {1.0f, 2.0f, 3.0f};
    w->sparkVelocity = {0.0f, 0.0f, -4.0f};
    s->display(s);
    w->sparkVelocity = {0.0f, 0.0f, 0.0f};
    s->display(s);
    ASSERT_EQ(g_lines.size(), 2u);
    const float along[6] = {1.0f, 2.0f, 3.0f - 0.6f, 1.0f, 2.0f, 3.0f};
    const float still[6] = {1.0f, 2.0f, 3.0f, 1.0f, 2.0f, 3.0f};
    for (int i = 0; i < 6; ++i) {
        EXPECT_FLOAT_EQ(g_lines[0].points[i], along[i]) << i;
        EXPECT_FLOAT_EQ(g_lines[1].points[i], still[i]) << i;
    }
    EXPECT_EQ(g_lines[0].kind, 5);
    EXPECT_EQ(g_lines[0].colour, Argb(224, 48, 0));
}

}  // namespace
