// The particle core: pool and heap nodes, the update walk with the freeze
// switch, the colour helpers, and particles drawn off-screen.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <vector>

#include "port/render/vertex_stream.h"
#include "port/vx_math.h"
#include "port/vx_texlist.h"
#include "port/vx_view.h"
#include "src/kernel/memory.h"
#include "src/kernel/particlecore.h"
#include "src/kernel/task.h"
#include "tests/support/screen_scene.h"

namespace {

// The update callback of the tests: moves the particle by its velocity and
// keeps it while param is non-zero.
int32_t StepParticle(ParticleEmitter*, ParticleNode* p) {
    p->position.x += p->velocity.x;
    return p->param != 0 ? 1 : 0;
}

// Emitters are static records of the effect code: they outlive the task.
ParticleEmitter g_emitters[4];

ParticleEmitter& MakeEmitter(int i, uint32_t flags = 0, VxTexlist* list = nullptr) {
    ParticleEmitter& e = g_emitters[i];
    e = ParticleEmitter{};
    e.flags = flags;
    e.texlist = list;
    e.update = StepParticle;
    return e;
}

class ParticleCoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        InstallAllocatorTable();
        FreeAllTasks();
        SweepDeferredFree(1);
        ParticleFreeze = 0;
        CreateParticleCoreTask();
        ASSERT_NE(ParticleCoreTaskPtr, nullptr);
        ExecTaskLevel(1);  // the loader builds the pool
    }
    void TearDown() override {
        ParticleFreeze = 0;
        FreeAllTasks();
        SweepDeferredFree(1);
        EXPECT_EQ(ParticleCoreTaskPtr, nullptr);
        EXPECT_EQ(ParticlePool, nullptr);
    }
    static int FreeCount() {
        int n = 0;
        for (ParticleNode* p = ParticleFreeList; p; p = p->freeLink) ++n;
        return n;
    }
    static bool InPool(const ParticleNode* p) { return p >= ParticlePool && p < ParticlePool + 512; }
};

// A core task freed before its loader has run (the lists emptied by a mode
// change in the frame that made it) leaves no pointer to it behind, so the
// next mode's free or create does not reach the freed task.
TEST(ParticleCoreTaskTest, ATaskFreedBeforeItsFirstStepClearsItsPointer) {
    InstallAllocatorTable();
    FreeAllTasks();
    SweepDeferredFree(1);
    CreateParticleCoreTask();
    ASSERT_NE(ParticleCoreTaskPtr, nullptr);
    FreeAllTasks();
    SweepDeferredFree(1);
    EXPECT_EQ(ParticleCoreTaskPtr, nullptr);
    EXPECT_EQ(ParticlePool, nullptr);
    // A new one is made and loads its pool.
    CreateParticleCoreTask();
    ASSERT_NE(ParticleCoreTaskPtr, nullptr);
    ExecTaskLevel(1);
    EXPECT_NE(ParticlePool, nullptr);
    FreeParticleCoreTask();
    SweepDeferredFree(1);
    EXPECT_EQ(ParticleCoreTaskPtr, nullptr);
    EXPECT_EQ(ParticlePool, nullptr);
}

TEST_F(ParticleCoreTest, LoaderChainsThe512PoolNodesInAddressOrder) {
    EXPECT_EQ(ParticleCoreTaskPtr->exec, ParticleCoreUpdate);
    EXPECT_EQ(ParticleCoreTaskPtr->display3, ParticleCoreDraw);
    EXPECT_STREQ(ParticleCoreTaskPtr->name, "ParticleCoreTask");
    ASSERT_EQ(ParticleFreeList, ParticlePool);
    for (int i = 0; i < 511; ++i) ASSERT_EQ(ParticlePool[i].freeLink, &ParticlePool[i + 1]);
    EXPECT_EQ(ParticlePool[511].freeLink, nullptr);
    // A second create keeps the one task.
    Task* first = ParticleCoreTaskPtr;
    CreateParticleCoreTask();
    EXPECT_EQ(ParticleCoreTaskPtr, first);
}

TEST_F(ParticleCoreTest, The513thParticleComesFromTheHeapAndLeavesThroughDeferredFree) {
    ParticleEmitter& e = MakeEmitter(0);
    std::set<ParticleNode*> nodes;
    for (int i = 0; i < 512; ++i) {
        ParticleNode* p = SpawnParticle(&e);
        ASSERT_NE(p, nullptr);
        EXPECT_TRUE(InPool(p));
        p->param = 1;
        nodes.insert(p);
    }
    EXPECT_EQ(nodes.size(), 512u);
    EXPECT_EQ(FreeCount(), 0);
    const size_t heldBefore = GameBlocksHeld();
    ParticleNode* extra = SpawnParticle(&e);
    ASSERT_NE(extra, nullptr);
    EXPECT_FALSE(InPool(extra));
    EXPECT_EQ(GameBlocksHeld(), heldBefore + 1);
    EXPECT_TRUE(IsLiveGameBlock(reinterpret_cast<uint8_t*>(extra) - 4));
    // The template was copied over the zeroed node.
    EXPECT_EQ(extra->size, 1.0f);
    EXPECT_EQ(extra->color, 0xFFFFFFFFu);
    EXPECT_EQ(extra->param, 0x4000u);

    // It dies: back through the deferred-free list, not the pool's free list.
    extra->frame = -1.0f;
    ExecTaskLevel(1);
    EXPECT_EQ(FreeCount(), 0);
    ASSERT_NE(DeferredFreeHead(), nullptr);
    EXPECT_EQ(DeferredFreeHead()->block, reinterpret_cast<uint8_t*>(extra) - 4);
    EXPECT_FALSE(IsLiveGameBlock(reinterpret_cast<uint8_t*>(extra) - 4));
    // A pool node that dies goes back to the free list.
    ParticleNode* pooled = *nodes.begin();
    pooled->param = 0;
    ExecTaskLevel(1);
    EXPECT_EQ(ParticleFreeList, pooled);
    EXPECT_EQ(FreeCount(), 1);
}

TEST_F(ParticleCoreTest, SpawnLinksTheEmitterAndEmptyEmittersLeaveTheList) {
    ParticleEmitter& a = MakeEmitter(0);
    ParticleEmitter& b = MakeEmitter(1);
    a.firstFrame = 3;
    ParticleNode templ{};
    templ.size = 7.0f;
    templ.color = 0x80402010u;
    templ.param = 1;
    templ.flags = 0;
    b.templ = &templ;
    ParticleNode* pa = SpawnParticle(&a);
    ParticleNode* pb = SpawnParticle(&b);
    ASSERT_TRUE(pa && pb);
    EXPECT_EQ(pa->frame, 3.0f);
    EXPECT_EQ(pb->size, 7.0f);
    EXPECT_EQ(pb->color, 0x80402010u);
    EXPECT_EQ(ActiveEmitters, &b);
    EXPECT_EQ(b.next, &a);
    pa->param = 0;  // its update drops it
    ExecTaskLevel(1);
    EXPECT_EQ(a.particles, nullptr);
    EXPECT_EQ(ActiveEmitters, &b);
    EXPECT_EQ(b.next, nullptr);
    ClearAllParticles();
    EXPECT_EQ(ActiveEmitters, nullptr);
    EXPECT_EQ(b.particles, nullptr);
    EXPECT_EQ(FreeCount(), 512);
}

TEST_F(ParticleCoreTest, FreezeStopsOldParticlesAndKeepsNewOnesMoving) {
    ParticleEmitter& e = MakeEmitter(0);
    ParticleNode* old = SpawnParticle(&e);
    old->velocity.x = 1.0f;
    ParticleFreeze = 1;
    ParticleNode* fresh = SpawnParticle(&e);
    fresh->velocity.x = 1.0f;
    EXPECT_EQ(old->flags & 1u, 0u);
    EXPECT_EQ(fresh->flags & 1u, 1u);
    ExecTaskLevel(1);
    ExecTaskLevel(1);
    EXPECT_EQ(old->position.x, 0.0f);
    EXPECT_EQ(fresh->position.x, 2.0f);
    ParticleFreeze = 0;
    ExecTaskLevel(1);
    EXPECT_EQ(old->position.x, 1.0f);
    EXPECT_EQ(fresh->position.x, 3.0f);
}

TEST(ParticleCoreNoTask, SpawnWithoutTheTaskGivesNothing) {
    FreeAllTasks();
    ParticleEmitter& e = MakeEmitter(0);
    EXPECT_EQ(SpawnParticle(&e), nullptr);
    EXPECT_EQ(e.particles, nullptr);
}

TEST(ParticleColors, LerpAndMultiply) {
    struct Lerp {
        uint32_t a, b;
        float t;
        uint32_t want;
    } const lerps[] = {
        {0xFF000000u, 0xFFFFFFFFu, 0.5f, 0xFF7F7F7Fu},
        {0xFF000000u, 0xFFFFFFFFu, 0.0f, 0xFF000000u},
        {0x10204080u, 0x10204080u, 0.3f, 0x10204080u},
        // t = -1: 0 - 255 is negative for red, green and blue -> 255; alpha stays.
        {0xFF000000u, 0xFFFFFFFFu, -1.0f, 0xFFFFFFFFu},
        // t = 2: 0 + 2 * 255 = 510 is past 255 -> 255.
        {0x00000000u, 0x000000FFu, 2.0f, 0x000000FFu},
    };
    for (const Lerp& c : lerps) EXPECT_EQ(LerpColor(c.a, c.b, c.t), c.want) << std::hex << c.a << " " << c.t;
    struct Mul {
        uint32_t a, b, want;
    } const muls[] = {
        {0x80FFFFFFu, 0xFFFFFFFFu, 0x80FFFFFFu},
        {0xFF808080u, 0x80808080u, 0x80404040u},  // 255 * (128/255)^2 = 64.25 -> 64
        {0x00000000u, 0xFFFFFFFFu, 0x00000000u},
    };
    for (const Mul& c : muls) EXPECT_EQ(MultiplyColor(c.a, c.b), c.want) << std::hex << c.a << " " << c.b;
}

class ParticleDrawTest : public screentest::ScreenScene {
protected:
    void SetUp() override {
        ScreenScene::SetUp();
        InstallAllocatorTable();
        FreeAllTasks();
        ParticleFreeze = 0;
        CreateParticleCoreTask();
        ExecTaskLevel(1);
    }
    void TearDown() override {
        FreeAllTasks();
        SweepDeferredFree(1);
        ScreenScene::TearDown();
    }
};

TEST_F(ParticleDrawTest, ParticlesInFrontAreDrawnAndThoseBehindAreNot) {
    screentest::SolidTexlist tex(0xFFFFFFFFu);
    ParticleEmitter& e = MakeEmitter(0, 0x8, tex.list());  // blending off
    ParticleNode* front = SpawnParticle(&e);
    front->position = {0.0f, 0.0f, -10.0f};
    front->size = 2.0f;
    front->color = 0xFF00FF00u;
    front->param = 1;
    ParticleNode* behind = SpawnParticle(&e);
    behind->position = {0.0f, 0.0f, 10.0f};
    behind->size = 40.0f;
    behind->color = 0xFFFF0000u;
    behind->param = 1;
    ParticleCoreDraw(ParticleCoreTaskPtr);
    ClearAllParticles();  // the texture list goes first
    const auto frame = Frame();
    EXPECT_TRUE(screentest::NearColor(Pixel(frame, 320, 240), 0xFF00FF00u)) << std::hex << Pixel(frame, 320, 240);
    EXPECT_TRUE(screentest::NearColor(Pixel(frame, 20, 20), 0xFF000000u));
    // After the draw the default blend pair and fog-enable are back.
    EXPECT_EQ(vxRenderState->materialB >> 26, (4u << 3) | 5u);
    EXPECT_EQ(vxFogSettings.enable, 1);
}

TEST_F(ParticleDrawTest, ParticlesOfAnUnloadedListAreKeptButNotDrawn) {
    static VxTexName none{"missing", 0, {}};  // static: the list's 32-bit reference points to it
    none.entry = nullptr;
    VxTexlist empty{&none, 1};
    ParticleEmitter& e = MakeEmitter(0, 0x8, &empty);
    ParticleNode* p = SpawnParticle(&e);
    p->position = {0.0f, 0.0f, -10.0f};
    p->size = 4.0f;
    p->param = 1;
    ParticleCoreDraw(ParticleCoreTaskPtr);
    EXPECT_TRUE(screentest::NearColor(Pixel(Frame(), 320, 240), 0xFF000000u));
    ExecTaskLevel(1);
    EXPECT_EQ(e.particles, p);
    ClearAllParticles();
}

TEST_F(ParticleDrawTest, BillboardCornersRotateAboutTheViewAxis) {
    struct Vertex {
        float x, y, z;
        uint32_t color;
        float u, v;
    };
    struct Case {
        int32_t angle;
        uint32_t flags;
        // Corner 0 (the (-w, +h) corner, texture (0, 0) unless flipped) and corner 3.
        float x0, y0, x3, y3;
        float u0, v0;
    } const cases[] = {
        // Half width 2, half height 1 at view (1, 0, -10).
        {0, 0, -1, 1, 3, -1, 0, 0},
        // 90 degrees: (x, y) -> (-y, x).
        {0x4000, 0, 0, -2, 2, 2, 0, 0},
        {0, 0x10 | 0x20, -1, 1, 3, -1, 1, 1},
        // Anchored at the bottom: y spans 0 to 2 half heights.
        {0, 0x40, -1, 2, 3, 0, 0, 0},
    };
    const VxVector at{1.0f, 0.0f, -10.0f};
    for (const Case& c : cases) {
        DrawBillboard(&at, 0.5f, 2.0f, 1.0f, c.angle, 0xFFFFFFFFu, c.flags);
        Vertex v[4];
        std::memcpy(v, vxStream.buffer + vxStream.cursor - sizeof v, sizeof v);
        EXPECT_NEAR(v[0].x, c.x0, 1e-4f) << c.angle << " " << c.flags;
        EXPECT_NEAR(v[0].y, c.y0, 1e-4f) << c.angle << " " << c.flags;
        EXPECT_NEAR(v[0].z, -9.5f, 1e-4f);
        EXPECT_NEAR(v[3].x, c.x3, 1e-4f) << c.angle << " " << c.flags;
        EXPECT_NEAR(v[3].y, c.y3, 1e-4f) << c.angle << " " << c.flags;
        EXPECT_EQ(v[0].u, c.u0);
        EXPECT_EQ(v[0].v, c.v0);
    }
    // Behind the eye nothing is written; exactly at z = 0 it is.
    const int32_t cursor = vxStream.cursor;
    const VxVector behind{0.0f, 0.0f, 0.1f}, atEye{0.0f, 0.0f, 0.0f};
    DrawBillboard(&behind, 0.0f, 1.0f, 1.0f, 0, 0xFFFFFFFFu, 0);
    EXPECT_EQ(vxStream.cursor, cursor);
    DrawBillboard(&atEye, 0.0f, 1.0f, 1.0f, 0, 0xFFFFFFFFu, 0);
    EXPECT_NE(vxStream.cursor, cursor);
}

TEST_F(ParticleDrawTest, ScreenQuadLandsOnItsVirtualPixels) {
    const float xy[8] = {100, 100, 200, 100, 100, 200, 200, 200};
    const uint32_t colors[4] = {0xFF00FF00u, 0xFF00FF00u, 0xFF00FF00u, 0xFF00FF00u};
    const VxQuad2D quad{xy, colors, nullptr};
    vxDrawQuad2D(&quad, -1.0f, 0x80000000u);  // no UV pointer: untextured
    const auto frame = Frame();
    EXPECT_TRUE(screentest::NearColor(Pixel(frame, 150, 150), 0xFF00FF00u)) << std::hex << Pixel(frame, 150, 150);
    EXPECT_TRUE(screentest::NearColor(Pixel(frame, 96, 150), 0xFF000000u));
    EXPECT_TRUE(screentest::NearColor(Pixel(frame, 150, 204), 0xFF000000u));
}

// The array routines must paint exactly what drawing each point's billboard
// alone paints: same corners, texture coordinates, colour and order.
TEST_F(ParticleDrawTest, ArrayDrawsTheSamePictureAsItsBillboardsOneByOne) {
    // Four different texels, so a quad split or mapped differently shows.
    const uint32_t texels[16] = {0xFFFF0000u, 0xFFFF0000u, 0xFF00FF00u, 0xFF00FF00u, 0xFFFF0000u, 0xFFFF0000u,
                                 0xFF00FF00u, 0xFF00FF00u, 0xFF0000FFu, 0xFF0000FFu, 0xFFFFFF00u, 0xFFFFFF00u,
                                 0xFF0000FFu, 0xFF0000FFu, 0xFFFFFF00u, 0xFFFFFF00u};
    screentest::SolidTexlist tex(texels, 0);
    // Overlapping points at several depths, one behind the eye.
    const VxVector points[] = {{-3.0f, 1.5f, -10.0f}, {-2.2f, 1.0f, -11.0f}, {0.0f, 0.0f, -9.0f},
                               {2.5f, -1.5f, -12.0f}, {0.0f, 0.0f, 4.0f},    {3.0f, 2.0f, -10.0f},
                               {-1.0f, -2.0f, -8.5f}};
    const int32_t count = static_cast<int32_t>(sizeof points / sizeof points[0]);
    struct Case {
        int32_t angle;
        int32_t blended;
        uint32_t color;
    } const cases[] = {
        {0, 1, 0xA0FFFFFFu},       // unrolled, alpha-blended: overlaps mix
        {0x1800, 1, 0xA0FFC080u},  // rolled about 34 degrees, tinted
        {0x9000, 0, 0xFFFFFFFFu},  // rolled past half a turn, opaque
    };
    for (const Case& c : cases) {
        auto draw = [&](bool asArray) {
            ClearFrame();
            vxSetTexlist(tex.list());
            vxSetTextureNum(0);
            BeginBillboardDraw(c.blended);
            if (asArray && c.angle == 0) {
                DrawBillboardArray(points, count, 0.25f, 1.2f, 0.8f, c.color);
            } else if (asArray) {
                DrawBillboardArrayRotated(points, count, 0.25f, 1.2f, 0.8f, c.angle, c.color);
            } else {
                for (const VxVector& p : points) DrawBillboard(&p, 0.25f, 1.2f, 0.8f, c.angle, c.color, 0);
            }
            return Frame();
        };
        const auto array = draw(true);
        const auto alone = draw(false);
        ASSERT_EQ(array.size(), alone.size());
        int32_t lit = 0, differing = 0;
        std::set<uint32_t> colors;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const uint32_t a = Pixel(array, x, y);
                if (a != Pixel(alone, x, y)) ++differing;
                if ((a & 0x00FFFFFFu) != 0) {
                    ++lit;
                    colors.insert(a & 0x00FFFFFFu);
                }
            }
        }
        EXPECT_EQ(differing, 0) << "angle " << c.angle;
        // Six quads of a few thousand pixels each, showing all four texels.
        EXPECT_GT(lit, 6 * 1000) << "angle " << c.angle;
        EXPECT_GE(colors.size(), 4u) << "angle " << c.angle;
    }
}

// One draw call per array, however many points: the stream counts a draw's
// vertices in 16 bits, so a draw holds at most 65535 / 6 = 10922 quads.
TEST_F(ParticleDrawTest, ArrayOfManyPointsTakesOneDrawCall) {
    screentest::SolidTexlist tex(0xFFFFFFFFu);
    std::vector<VxVector> points(12000);
    for (size_t i = 0; i < points.size(); ++i)
        points[i] = {static_cast<float>(i % 40) * 0.2f - 4.0f, static_cast<float>(i / 40 % 30) * 0.2f - 3.0f,
                     -10.0f - static_cast<float>(i % 7)};
    points[5].z = 3.0f;  // behind the eye: no quad
    struct Case {
        int32_t count;
        int32_t angle;
        uint64_t draws, vertices;
    } const cases[] = {
        {0, 0, 0, 0},
        {1, 0, 1, 6},
        {5, 0x2000, 1, 5 * 6},
        {6, 0, 1, 5 * 6},  // the sixth point is behind the eye
        {600, 0x1000, 1, 599 * 6},
        {10923, 0, 1, 10922 * 6},  // the one behind the eye leaves 10922 quads
        {12000, 0x1000, 2, 11999 * 6},
    };
    for (const Case& c : cases) {
        ClearFrame();
        vxSetTexlist(tex.list());
        vxSetTextureNum(0);
        BeginBillboardDraw(1);
        if (vxStream.count > 0) vxEndPrimitive();
        d3d->ResetCallCounts();
        if (c.angle == 0) {
            DrawBillboardArray(points.data(), c.count, 0.0f, 0.1f, 0.1f, 0xFFFFFFFFu);
        } else {
            DrawBillboardArrayRotated(points.data(), c.count, 0.0f, 0.1f, 0.1f, c.angle, 0xFFFFFFFFu);
        }
        if (vxStream.count > 0) vxEndPrimitive();
        const D3dCallCounts& n = d3d->CallCounts();
        EXPECT_EQ(n.drawPrimitiveUP + n.drawPrimitive + n.drawIndexedPrimitive, c.draws) << c.count;
        EXPECT_EQ(n.vertices, c.vertices) << c.count;
    }
}

}  // namespace
