// Drawing the golem's rocks, bursts and weak points off-screen: a rock lies
// where it flies, hero-side rocks fade with age, a piece with a model draws
// that model, and a weak point without its models shows a plain armour box
// that turns into the mechanism's colour when it opens.
#include <gtest/gtest.h>

#include <vector>

#include "platform/crt.h"
#include "src/boss/golem/golem.h"
#include "src/boss/golem/golem_stair.h"
#include "src/boss/golem/golem_weak.h"
#include "src/kernel/memory.h"
#include "src/player/player.h"
#include "src/kernel/task.h"
#include "tests/support/model_scene.h"

namespace {

class GolemDrawTest : public modeltest::ModelScene {
protected:
    void SetUp() override {
        ModelScene::SetUp();
        if (HasFatalFailure()) return;
        InstallAllocatorTable();
        FreeAllTasks();
        SweepDeferredFree(1);
        crt::srand(64);
        work_ = GolemWork{};
        work_.health = 5.0f;
        GolemWorkPtr = &work_;
        golem_ = CreateTaskWithWorks(kTaskWorkObject, 2, EmptyFunction, "golem");
    }
    void TearDown() override {
        FreeAllTasks();
        SweepDeferredFree(1);
        GolemWorkPtr = nullptr;
        ModelScene::TearDown();
    }
    uint32_t At(const std::vector<uint8_t>& frame, float x, float y) const {
        int px = 0, py = 0;
        Project(x, y, &px, &py);
        return Pixel(frame, px, py) & 0x00FFFFFFu;
    }
    // A piece task of one piece at (x, y, 0), unturned, of scale s.
    Task* OnePiece(int32_t fade, float x, float y, float s) {
        Task* t = CreateGolemPieceTask(golem_, 10, 0, 0, fade, nullptr, nullptr);
        GolemPieceSet* set = GetGolemPieceSet(t);
        set->pieces[0] = GolemPiece{};
        set->pieces[0].position = {x, y, 0.0f};
        set->pieces[0].scale = {s, s, s};
        set->pieces[0].lifetime = 150;
        set->pieces[0].live = 1;
        set->liveCount = 1;
        return t;
    }
    std::vector<uint8_t> Draw(Task* t) {
        ClearFrame();
        t->display(t);
        return Frame();
    }
    GolemWork work_{};
    Task* golem_ = nullptr;
};

constexpr uint32_t Rgb(uint32_t argb) { return argb & 0x00FFFFFFu; }

// A plain rock (no model in the data) at its position, its size the scale
// factor (a box of half size 1 x scale), shrinking to half by the end.
TEST_F(GolemDrawTest, APlainRockIsDrawnWhereItIs) {
    Task* t = OnePiece(0, 0.8f, 0.4f, 0.2f);
    const auto frame = Draw(t);
    EXPECT_TRUE(modeltest::Near(At(frame, 0.8f, 0.4f), Rgb(kGolemPlainRock), 8)) << std::hex << At(frame, 0.8f, 0.4f);
    EXPECT_TRUE(modeltest::Near(At(frame, 0.95f, 0.4f), Rgb(kGolemPlainRock), 8));  // within 0.2
    EXPECT_TRUE(modeltest::Near(At(frame, -0.8f, -0.4f), 0u, 8));
    EXPECT_TRUE(modeltest::Near(At(frame, 1.1f, 0.4f), 0u, 8));  // beyond 0.2
    // At age 140 of 150 it is 1 - 0.5 x 140 / 150 = 0.533 of its size: 0.107.
    GetGolemPieceSet(t)->pieces[0].age = 140;
    const auto late = Draw(t);
    EXPECT_TRUE(modeltest::Near(At(late, 0.8f, 0.4f), Rgb(kGolemPlainRock), 8));
    EXPECT_TRUE(modeltest::Near(At(late, 0.95f, 0.4f), 0u, 8)) << std::hex << At(late, 0.95f, 0.4f);
    // A piece that has gone out is not drawn.
    GetGolemPieceSet(t)->pieces[0].live = 0;
    const auto gone = Draw(t);
    EXPECT_TRUE(modeltest::Near(At(gone, 0.8f, 0.4f), 0u, 8));
}

// Hero-side rocks fade: their colour and alpha fall with age, so the rock
// grows darker over the black behind it; scientist-side rocks keep their
// colour.
TEST_F(GolemDrawTest, HeroSideRocksFadeWithAge) {
    Task* t = OnePiece(1, 0.0f, 0.0f, 0.3f);
    auto red = [](uint32_t c) { return int(c >> 16 & 0xFF); };
    const auto fresh = Draw(t);
    EXPECT_TRUE(modeltest::Near(At(fresh, 0.0f, 0.0f), Rgb(kGolemPlainRock), 8)) << std::hex << At(fresh, 0.0f, 0.0f);
    GetGolemPieceSet(t)->pieces[0].age = 75;
    const int middle = red(At(Draw(t), 0.0f, 0.0f));
    GetGolemPieceSet(t)->pieces[0].age = 140;
    const int late = red(At(Draw(t), 0.0f, 0.0f));
    EXPECT_LT(middle, 0xA0 - 30);
    EXPECT_GT(middle, 10);
    EXPECT_LT(late, middle);
    // Scientist-side (no fade) the same age draws at full strength.
    GetGolemPieceSet(t)->fade = 0;
    const auto full = Draw(t);
    EXPECT_TRUE(modeltest::Near(At(full, 0.0f, 0.0f), Rgb(kGolemPlainRock), 8)) << std::hex << At(full, 0.0f, 0.0f);
}

// A piece with a chunk model draws the model, scaled by its factors.
TEST_F(GolemDrawTest, APieceWithAModelDrawsTheModel) {
    modeltest::ColourQuad green(0, 255, 0);  // half width 0.4
    Task* t = OnePiece(0, -0.5f, 0.0f, 1.0f);
    GetGolemPieceSet(t)->model = &green.model;
    const auto frame = Draw(t);
    EXPECT_TRUE(modeltest::Near(At(frame, -0.5f, 0.0f), 0x00FF00u, 8)) << std::hex << At(frame, -0.5f, 0.0f);
    EXPECT_TRUE(modeltest::Near(At(frame, -0.2f, 0.0f), 0x00FF00u, 8));
    EXPECT_TRUE(modeltest::Near(At(frame, 0.0f, 0.0f), 0u, 8));  // beyond 0.4
    GetGolemPieceSet(t)->pieces[0].scale = {2.0f, 2.0f, 2.0f};
    const auto big = Draw(t);
    EXPECT_TRUE(modeltest::Near(At(big, 0.2f, 0.0f), 0x00FF00u, 8)) << std::hex << At(big, 0.2f, 0.0f);
}

// A weak point sits on the body node at its offset: armour first, the
// mechanism once the chip count has opened it.
TEST_F(GolemDrawTest, AWeakPointShowsArmourThenTheMechanism) {
    work_.variant = 1;
    ObjectWork player{};
    player.pos = {0.0f, 0.0f, 300.0f};
    ObjectWork* savedPlayer = PlayerObjectWorks[0];
    PlayerObjectWorks[0] = &player;
    // A node scaled to 0.005 that puts weak point 1 (offset 16, 57.5, 66.5) at (0.5, 0, 0).
    VxMatrix node;
    vxIdentityMatrix(&node);
    vxScale(&node, 0.005f, 0.005f, 0.005f);
    node.m[0][3] = 0.5f - 16.0f * 0.005f;
    node.m[1][3] = -57.5f * 0.005f;
    node.m[2][3] = -66.5f * 0.005f;
    UpdateWeakPoints(node);
    UpdateWeakPoints(node);
    CreateGolemWeakPoints();
    Task* weak = GolemWeakPoints[1];
    ASSERT_NE(weak, nullptr);
    ExecTaskLevel(2);
    const auto armoured = Draw(weak);
    EXPECT_TRUE(modeltest::Near(At(armoured, 0.5f, 0.0f), Rgb(kGolemPlainArmour), 8))
        << std::hex << At(armoured, 0.5f, 0.0f);
    EXPECT_TRUE(modeltest::Near(At(armoured, 0.5f, 0.3f), 0u, 8));
    work_.chipCount = 40;
    ExecTaskLevel(2);
    ExecTaskLevel(2);
    const auto open = Draw(weak);
    EXPECT_TRUE(modeltest::Near(At(open, 0.5f, 0.0f), Rgb(kGolemPlainMechanism), 8))
        << std::hex << At(open, 0.5f, 0.0f);
    PlayerObjectWorks[0] = savedPlayer;
}

// The head's rings: the damaging ring white, the harmless one at a fifth of
// the brightness; after frame 40 a ring fades and at 60 it is gone.
TEST_F(GolemDrawTest, HeadRingsShowAndFade) {
    auto ringOf = [&]() {
        Task* found = nullptr;
        Task* first = golem_->child;
        for (Task* c = first; c != nullptr; c = c->next == first ? nullptr : c->next)
            if (c->exec != FreeTask) found = c;
        return found;
    };
    const struct {
        int kind;
        uint32_t colour;
    } cases[] = {{0, 0xFFFFFFu}, {1, 0x333333u}};
    for (const auto& c : cases) {
        CreateHeadRing(golem_, c.kind);
        Task* ring = ringOf();
        ASSERT_NE(ring, nullptr);
        ring->objectWork->pos = {0.0f, 0.0f, 0.0f};
        const auto frame = Draw(ring);
        EXPECT_TRUE(modeltest::Near(At(frame, 0.0f, 0.0f), c.colour, 8))
            << c.kind << std::hex << " " << At(frame, 0.0f, 0.0f);
        EXPECT_TRUE(modeltest::Near(At(frame, 0.0f, 0.5f), 0u, 8));  // a flat ring seen edge-on is thin
        FreeTask(ring);
        SweepDeferredFree(1);
    }
    CreateHeadRing(golem_, 0);
    Task* ring = ringOf();
    for (int n = 0; n < 50; ++n) ExecTaskLevel(2);
    ring->objectWork->pos = {0.0f, 0.0f, 0.0f};
    const int grey = int(At(Draw(ring), 0.0f, 0.0f) & 0xFF);
    EXPECT_LT(grey, 0xF0);
    EXPECT_GT(grey, 0x20);
    for (int n = 0; n < 10; ++n) ExecTaskLevel(2);
    ExecTaskLevel(2);
    EXPECT_EQ(ringOf(), nullptr);
}

// A head step draws on the head node at its offset, with the glow of its
// armed target above it; a struck target, or a beaten golem, shows none.
TEST_F(GolemDrawTest, AHeadStepShowsItsTargetsGlowWhileArmed) {
    ObjectWork* savedPlayer = PlayerObjectWorks[0];
    PlayerObjectWorks[0] = nullptr;
    CreateHeadSteps(golem_);
    // A head node scaled to 0.01 that puts step 0 (side -10, depth -23) at (0.5, 0, 0).
    VxMatrix node;
    vxIdentityMatrix(&node);
    vxScale(&node, 0.01f, 0.01f, 0.01f);
    node.m[0][3] = 0.5f + 0.1f;
    node.m[2][3] = 0.23f;
    UpdateHeadSteps(node);
    Task* step = GolemHeadSteps[0];
    ASSERT_NE(step, nullptr);
    const auto armed = Draw(step);
    EXPECT_TRUE(modeltest::Near(At(armed, 0.5f, 0.0f), Rgb(kGolemPlainStep), 8)) << std::hex << At(armed, 0.5f, 0.0f);
    EXPECT_TRUE(modeltest::Near(At(armed, 0.5f, 0.085f), Rgb(kGolemPlainGlow), 8))
        << std::hex << At(armed, 0.5f, 0.085f);
    GetGolemStepWork(step)->targetHit = 1;
    const auto struck = Draw(step);
    EXPECT_TRUE(modeltest::Near(At(struck, 0.5f, 0.085f), 0u, 8)) << std::hex << At(struck, 0.5f, 0.085f);
    GetGolemStepWork(step)->targetHit = 0;
    work_.health = 0.0f;
    const auto beaten = Draw(step);
    EXPECT_TRUE(modeltest::Near(At(beaten, 0.5f, 0.085f), 0u, 8));
    EXPECT_TRUE(modeltest::Near(At(beaten, 0.5f, 0.0f), Rgb(kGolemPlainStep), 8));
    PlayerObjectWorks[0] = savedPlayer;
}

}  // namespace
