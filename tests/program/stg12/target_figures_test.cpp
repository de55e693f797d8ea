// Stage 12's target figures, driven frame by frame: the load per kind (kind
// byte, class-2 target sphere of the kind's size and flags, an enemy record
// with the burst flag, FIG_ENE's land entry with the stoppers' size class);
// one hit bursts a figure into one part per node of its near tree (the stand
// parts straight down with flags 0x83C0), 20 points, the common defeat, the
// placement gone for good, the break said once; with ten or more pieces
// flying each part flies with chance 0.4 (the seeded counts);
// FIG_ENE is solid ground only while a player is near; the destructor
// removes the land entry and clears the user-work slot; the tree check
// refuses a looping or too long tree (the figure stands as a plain box and
// bursts into nothing); the near and far looks by the camera's distance, by
// pixels.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/crt.h"
#include "platform/win_debug.h"
#include "port/vx_dlist.h"
#include "port/vx_math.h"
#include "port/vx_mesh.h"
#include "port/vx_object.h"
#include "src/camera/camera.h"
#include "src/enemy/enemy.h"
#include "src/kernel/vx_sortqueue.h"
#include "src/land/c_colli.h"
#include "src/land/land.h"
#include "src/object/comobj.h"
#include "src/object/crash3d.h"
#include "src/object/enemy_work.h"
#include "src/object/set.h"
#include "src/player/score.h"
#include "src/stg12/stg12_data.h"
#include "src/stg12/target_figures.h"
#include "tests/support/debug_lines.h"
#include "tests/support/effect_scene.h"
#include "tests/support/low_object.h"
#include "tests/support/model_scene.h"
#include "tests/support/scenery_scene.h"

namespace {

int FigureDebrisCount() {
    int n = 0;
    for (const CrashDebris* d = CrashDebrisList(); d != nullptr; d = d->next) ++n;
    return n;
}

// A tree of `count` nodes: a root and one chain of parts, every node over
// the same mesh quad, node i at (0, i, 0).
struct FigureChain {
    modeltest::ColourMeshQuad quad;
    lowtest::LowVector<VxObject> nodes;
    FigureChain(int count, uint8_t r = 200, uint8_t g = 200, uint8_t b = 200)
        : quad(-0.3f, 0.3f, -0.3f, 0.3f, r, g, b), nodes(size_t(count)) {
        for (int i = 0; i < count; ++i) {
            VxObject& n = nodes[size_t(i)];
            n.model = &quad.model;
            n.pos[1] = float(i);
            n.scl[0] = n.scl[1] = n.scl[2] = 1.0f;
            if (i + 1 < count) n.child = &nodes[size_t(i + 1)];
        }
    }
    VxObject* root() { return &nodes[0]; }
};

int gFigureBursts = 0;
void CountFigureBurst(const VxVector*, const VxVector*, float) { ++gFigureBursts; }

class TargetFiguresTest : public scenerytest::SceneryScene {
protected:
    void SetUp() override {
        SceneryScene::SetUp();
        if (HasFatalFailure()) return;
        for (auto& o : Stg12DataOverride) o = nullptr;
        ResetStageCounters();
        ResetEnemyCalls();
        gFigureBursts = 0;
        EnemyCalls.explosionParticle = &CountFigureBurst;
        Stg12DataOverride[int(Stg12Data::FigQyTree)] = qy_.root();
        Stg12DataOverride[int(Stg12Data::FigEneNear)] = eneNear_.root();
        Stg12DataOverride[int(Stg12Data::FigEneFar)] = eneFar_.root();
        Stg12DataOverride[int(Stg12Data::FigQy2Tree)] = qy2_.root();
        Stg12DataOverride[int(Stg12Data::FigEneLand)] = land_.get();
        land_->object = solid_.node;
        stagetest::DebugLines.clear();
        win::SetDebugOutputSink(&stagetest::CaptureDebugLine, nullptr);
    }
    void TearDown() override {
        win::SetDebugOutputSink(nullptr, nullptr);
        ResetEnemyCalls();
        for (auto& o : Stg12DataOverride) o = nullptr;
        SceneryScene::TearDown();
    }
    Task* Loaded(TaskCallback load, VxVector at = {60.0f, 0.0f, 0.0f}, int32_t yaw = 0) {
        Task* t = Place(load, at, {0, yaw, 0}, kTaskWorkObject | kTaskWorkAux);
        if (t != nullptr) t->exec(t);
        return t;
    }
    static void Hit(Task* t) { t->objectWork->flags |= 0x4; }

    FigureChain qy_{6}, eneNear_{13}, eneFar_{5}, qy2_{7};
    scenerytest::SolidSquare solid_{10.0f, 20.0f, 20.0f, {0.0f, 10.0f, 0.0f}};
    lowtest::LowObject<LandTemplate> land_;
};

// Each kind's load: the kind byte, a class-2 sphere (kind 12, mask 0x77,
// strength 0x20) of radius 10 with the kind's centre and flags, an enemy
// record with the burst flag; FIG_ENE alone enters the dynamic list, with
// the size class of radius + 15 (20 + 15 = 35: 0x40000001).
TEST_F(TargetFiguresTest, EachKindLoadsItsTarget) {
    struct Case {
        TaskCallback load;
        uint8_t kind;
        float centreY;
        uint32_t flags;
        bool land;
    };
    const Case cases[] = {
        {&FigureQyLoad, 0, 10.0f, 0x00780400u, false},
        {&FigureEneLoad, 1, 0.0f, 0x00000400u, true},
        {&FigureQy2Load, 2, 10.0f, 0x00780400u, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.kind));
        Task* t = Loaded(c.load);
        ASSERT_EQ(t->exec, &FigureExec);
        EXPECT_EQ(t->objectWork->character, c.kind);
        ASSERT_NE(t->objectWork->collision, nullptr);
        EXPECT_EQ(t->objectWork->collision->collisionClass, 2);
        const CollisionShape& s = t->objectWork->collision->shapes[0];
        EXPECT_EQ(s.kind, 12);
        EXPECT_EQ(s.form, kShapeSphere);
        EXPECT_EQ(s.classMask, 0x77);
        EXPECT_EQ(s.strength, 0x20);
        EXPECT_EQ(s.flags, c.flags);
        EXPECT_FLOAT_EQ(s.a, 10.0f);
        EXPECT_FLOAT_EQ(s.centre.y, c.centreY);
        const EnemyWork* enemy = GetEnemyWork(t);
        ASSERT_NE(enemy, nullptr);
        EXPECT_NE(enemy->flags & 0x4, 0);
        EXPECT_EQ(EntryOf(t) != nullptr, c.land);
        if (c.land) {
            EXPECT_EQ(AttributeOf(t), 0x40000001u);
        }
        ResetWorld();
    }
}

// One hit: a part per node of the near tree (6, 13, 7), the stand part (the
// 11th node of FIG_ENE, the 6th of FIG_QY2) dropping with no speed and flags
// 0x83C0, the others with flags 0x8060 and an upward speed of 1.8 +- 0.25
// plus at most 1 from the turned centre; 20 points, the burst, the
// placement gone for good (it does not come back).
TEST_F(TargetFiguresTest, OneHitBurstsAFigureForGood) {
    struct Case {
        TaskCallback load;
        int parts, stand;
        const char* said;
    };
    for (const Case& c :
         {Case{&FigureQyLoad, 6, 0, "FIG_QY: destroyed\n"}, Case{&FigureEneLoad, 13, 11, "FIG_ENE: destroyed\n"},
          Case{&FigureQy2Load, 7, 6, "FIG_QY2: destroyed\n"}}) {
        SCOPED_TRACE(c.parts);
        ResetStageCounters();
        stagetest::DebugLines.clear();
        gFigureBursts = 0;
        const VxVector at = {60.0f, 3.0f, 0.0f};
        Task* t = Loaded(c.load, at, 0x2000);
        SetObjectSlot* slot = t->setEntry;
        Step();
        Step();
        EXPECT_EQ(FigureDebrisCount(), 0);
        Hit(t);
        Step();
        EXPECT_EQ(t->exec, &FreeTask);
        Step();
        EXPECT_FALSE(TaskAlive(t));
        EXPECT_EQ(LiveCounters.score, 20);
        EXPECT_EQ(gFigureBursts, 1);
        EXPECT_EQ(stagetest::Said(c.said), 1);
        EXPECT_EQ(stagetest::SaidContaining("destroyed"), 1);
        EXPECT_EQ(slot->flags & (kSetSlotActive | kSetSlotLoaded), 0);
        ASSERT_EQ(FigureDebrisCount(), c.parts);
        // The list runs newest first: the walk's n-th node is entry parts - n.
        std::vector<const CrashDebris*> pieces;
        for (const CrashDebris* d = CrashDebrisList(); d != nullptr; d = d->next) pieces.insert(pieces.begin(), d);
        for (int n = 1; n <= c.parts; ++n) {
            const CrashDebris* d = pieces[size_t(n - 1)];
            SCOPED_TRACE(n);
            EXPECT_FLOAT_EQ(d->floor, at.y - 0.5f);
            EXPECT_EQ(d->angY, 0x2000);
            if (n == c.stand) {
                EXPECT_EQ(d->flags & 0xFFFFu, 0x83C0u);
                EXPECT_EQ(d->velocity.x, 0.0f);
                EXPECT_EQ(d->velocity.y, 0.0f);
                EXPECT_EQ(d->velocity.z, 0.0f);
            } else {
                EXPECT_EQ(d->flags & 0xFFFFu, 0x8060u);
                EXPECT_GE(d->velocity.y, 1.8f - 0.25f - 1.0f);
                EXPECT_LE(d->velocity.y, 1.8f + 0.25f + 1.0f);
                EXPECT_LE(std::fabs(d->velocity.x), 0.25f + 1.0f);
            }
        }
        // A restart of the placements does not bring it back.
        EXPECT_EQ(slot->flags & kSetSlotActive, 0);
        ResetWorld();
    }
}

// With ten or more pieces alive (as the manager last counted them) each part
// flies only with probability 0.4: five FIG_ENE figures (65 parts) make far
// fewer than 65 pieces, and some.
TEST_F(TargetFiguresTest, WithManyPiecesFlyingFewerPartsFly) {
    const VxVector zero = {0.0f, 0.0f, 0.0f};
    for (int i = 0; i < 12; ++i)
        Crash3DSpawnPieceAngled(&zero, 0, 0, 0, -100.0f, &zero, nullptr, &eneFar_.quad.model, nullptr, 0x8000);
    ExecTaskLevel(3);  // the manager counts them
    ASSERT_GE(GetCrashDebrisCount(), 10);
    std::vector<Task*> figures;
    for (int i = 0; i < 5; ++i) figures.push_back(Loaded(&FigureEneLoad, {60.0f + float(i) * 30.0f, 0.0f, 0.0f}));
    Step();
    const int before = FigureDebrisCount();
    for (Task* f : figures) Hit(f);
    Step();
    const int made = FigureDebrisCount() - before;
    EXPECT_GT(made, 5);
    EXPECT_LT(made, 45);
    EXPECT_EQ(LiveCounters.score, 100);
}

// The project's C-runtime sequence, kept here apart from the game's: state x
// 214013 + 2531011, the draw bits 16 to 30.
struct FigureTestRand {
    uint32_t state;
    float Next01() {
        state = state * 214013u + 2531011u;
        return float((state >> 16) & 0x7FFFu) / 32768.0f;
    }
};

// With ten or more pieces alive, the seeded counts: for each part of the
// walk the three spreads are drawn, then the chance; a draw below 0.4 lets
// the part fly (its piece draws its life and, unless it is the stand part
// whose spins are off, its three spins). The count made equals the one
// this sequence gives, seed by seed.
TEST_F(TargetFiguresTest, WithManyPiecesFlyingEachPartFliesAtTheSeededChance) {
    const VxVector zero = {0.0f, 0.0f, 0.0f};
    for (int i = 0; i < 12; ++i)
        Crash3DSpawnPieceAngled(&zero, 0, 0, 0, -100.0f, &zero, nullptr, &eneFar_.quad.model, nullptr, 0x8000);
    ExecTaskLevel(3);  // the manager counts them
    ASSERT_GE(GetCrashDebrisCount(), 10);
    struct Case {
        TaskCallback load;
        int parts, stand;
    };
    int total = 0, expectedTotal = 0, partsTotal = 0;
    for (const Case& c : {Case{&FigureQyLoad, 6, 0}, Case{&FigureEneLoad, 13, 11}, Case{&FigureQy2Load, 7, 6}}) {
        for (uint32_t seed : {1u, 0xDEAD0CABu, 0x00012345u, 0x7FFF0000u, 42u}) {
            SCOPED_TRACE(std::to_string(c.parts) + " seed " + std::to_string(seed));
            FigureTestRand r{seed};
            int expected = 0;
            for (int n = 1; n <= c.parts; ++n) {
                for (int spread = 0; spread < 3; ++spread) r.Next01();
                if (!(r.Next01() < 0.4f)) continue;
                ++expected;
                r.Next01();  // the piece's life
                if (n != c.stand)
                    for (int spin = 0; spin < 3; ++spin) r.Next01();
            }
            Task* t = Loaded(c.load);
            ASSERT_EQ(t->exec, &FigureExec);
            const int before = FigureDebrisCount();
            Hit(t);
            crt::srand(seed);
            t->exec(t);
            EXPECT_EQ(t->exec, &FreeTask);
            const int made = FigureDebrisCount() - before;
            EXPECT_EQ(made, expected);
            total += made;
            expectedTotal += expected;
            partsTotal += c.parts;
            Step();
        }
    }
    EXPECT_EQ(total, expectedTotal);
    // Near 0.4 of the 130 parts over all the seeds.
    EXPECT_GT(total, partsTotal / 5);
    EXPECT_LT(total, partsTotal * 3 / 5);
}

// FIG_ENE takes part in the ground (flag 0x100) only while a player's centre
// is within its solid's radius + 15 (35) of the solid's world centre
// (0, 10, 0) from the figure.
TEST_F(TargetFiguresTest, TheStandingFigureIsSolidOnlyWhileAPlayerIsNear) {
    Task* t = Loaded(&FigureEneLoad, {100.0f, 0.0f, 0.0f});
    ASSERT_NE(t->userWork, nullptr);
    for (const auto& [x, near] : {std::pair{115.0f, true}, std::pair{130.0f, true}, std::pair{140.0f, false},
                                  std::pair{60.0f, false}, std::pair{75.0f, true}}) {
        SCOPED_TRACE(x);
        SetPlayer(0, 0, {x, 10.0f, 0.0f});
        Step();
        EXPECT_EQ((t->objectWork->flags & 0x100) != 0, near);
        EXPECT_EQ(FindDynamicCollisionOwner(&reinterpret_cast<FigureLandRecord*>(t->userWork)->node.object) == t, near);
    }
}

// Out of range the figure leaves: its land entry removed, its user-work slot
// cleared and every block it took given back (the scene checks the blocks).
TEST_F(TargetFiguresTest, TheDestructorRemovesTheSolidAndClearsTheSlot) {
    Task* t = Loaded(&FigureEneLoad, {60.0f, 0.0f, 0.0f});
    ASSERT_NE(EntryOf(t), nullptr);
    SetPlayer(0, 0, {800.0f, 0.0f, 0.0f});
    Step();
    Step();
    EXPECT_FALSE(TaskAlive(t));
    EXPECT_EQ(EntryOf(t), nullptr);
    FigureDestructor(nullptr);  // harmless
}

// The tree check: a node that is its own child, a chain past 32 nodes and a
// root that is its sibling's child are refused; a sound chain passes. A
// figure over a refused tree stands as a plain box, still a target, and its
// hit scores without parts.
TEST_F(TargetFiguresTest, TheTreeCheckRefusesLoopsAndOverlongChains) {
    FigureChain loop(3);
    loop.nodes[2].child = &loop.nodes[0];
    FigureChain self(1);
    self.nodes[0].sibling = &self.nodes[0];
    FigureChain tooLong(kFigureMostParts + 1);
    FigureChain justRight(kFigureMostParts);
    EXPECT_FALSE(FigureTreeSound(loop.root(), false));
    EXPECT_FALSE(FigureTreeSound(self.root(), false));
    EXPECT_FALSE(FigureTreeSound(tooLong.root(), false));
    EXPECT_FALSE(FigureTreeSound(nullptr, false));
    EXPECT_TRUE(FigureTreeSound(justRight.root(), false));
    // Stack nodes are not in the data module.
    EXPECT_FALSE(FigureTreeSound(justRight.root(), true));

    Stg12DataOverride[int(Stg12Data::FigQyTree)] = loop.root();
    FigureKind row;
    ASSERT_TRUE(GetFigureKind(0, &row));
    EXPECT_EQ(row.nearTree, nullptr);
    EXPECT_FALSE(GetFigureKind(3, &row));
    Task* t = Loaded(&FigureQyLoad);
    ASSERT_EQ(t->exec, &FigureExec);
    Hit(t);
    Step();
    Step();
    EXPECT_FALSE(TaskAlive(t));
    EXPECT_EQ(FigureDebrisCount(), 0);
    EXPECT_EQ(LiveCounters.score, 20);
}

// ---- Drawing

class TargetFigureDrawTest : public effecttest::EffectDrawScene {
protected:
    void SetUp() override {
        EffectDrawScene::SetUp();
        if (HasFatalFailure()) return;
        vxClearDisplayListCache();
        VxMeshPassMask = 3;
        VxMeshTranslucentVertexColor = 0;
        ASSERT_NE(CreateEpTask(16, nullptr), nullptr);
        for (auto& o : Stg12DataOverride) o = nullptr;
        savedCamera_ = CameraStates[0];
        savedCurrent_ = CameraCurrent;
        CameraStates[0] = &camera_;
        CameraCurrent = 0;
    }
    void TearDown() override {
        CameraStates[0] = savedCamera_;
        CameraCurrent = savedCurrent_;
        for (auto& o : Stg12DataOverride) o = nullptr;
        EffectDrawScene::TearDown();
    }
    uint32_t At(const std::vector<uint8_t>& frame, float x, float y) const {
        int px = 0, py = 0;
        Project(x, y, &px, &py);
        return Pixel(frame, px, py) & 0x00FFFFFFu;
    }
    std::vector<uint8_t> Draw(Task* t) {
        vxClearDisplayListCache();
        ClearFrame();
        FigureDisplay(t);
        DrawSortQueue();
        return Frame();
    }
    CameraState camera_{};
    CameraState* savedCamera_ = nullptr;
    int32_t savedCurrent_ = 0;
};

// FIG_ENE shows its near look while the camera eye is nearer than 300 and
// its far look from 300 on; FIG_QY always its one look.
TEST_F(TargetFigureDrawTest, TheLookFollowsTheCameraDistance) {
    FigureChain nearLook(1, 255, 0, 0), farLook(1, 0, 0, 255);
    Stg12DataOverride[int(Stg12Data::FigEneNear)] = nearLook.root();
    Stg12DataOverride[int(Stg12Data::FigEneFar)] = farLook.root();
    Stg12DataOverride[int(Stg12Data::FigQyTree)] = nearLook.root();
    Task* t = CreateTaskWithWorks(kTaskWorkObject, 2, &EmptyFunction, "FIG_ENE");
    for (const auto& [kind, distance, colour] :
         {std::tuple{1, 299.0f, 0xFF0000u}, std::tuple{1, 300.0f, 0x0000FFu}, std::tuple{0, 1000.0f, 0xFF0000u}}) {
        SCOPED_TRACE(distance);
        t->objectWork->character = uint8_t(kind);
        camera_.eye = {0.0f, distance, 0.0f};
        const auto frame = Draw(t);
        EXPECT_TRUE(modeltest::Near(At(frame, 0.0f, 0.0f), colour, 8)) << std::hex << At(frame, 0.0f, 0.0f);
    }
}

}  // namespace
