// Enemy debris and the caught-enemy ball: the pieces and scrap bits of a
// defeat (their counts, their random start in the game's order, their lives
// and the freeze), the ball handed to the catcher, its growth and its end,
// and what a piece and a fading piece draw.
#include "src/enemy/enemy_debris.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/crt.h"
#include "port/vx_angle.h"
#include "port/vx_chunk.h"
#include "port/vx_object.h"
#include "src/land/c_colli.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/memory.h"
#include "src/land/pathctrl.h"
#include "src/player/player.h"
#include "src/kernel/task.h"
#include "support/land_scene.h"
#include "tests/support/model_scene.h"

namespace {

std::vector<std::string> g_enemyDebrisLog;

void EnemyDebrisInstallRecorder() {
    EnemyCalls.explosionParticle = [](const VxVector* p, const VxVector*, float size) {
        char b[128];
        std::snprintf(b, sizeof b, "particle (%g %g %g) %g", p->x, p->y, p->z, size);
        g_enemyDebrisLog.push_back(b);
    };
}

int EnemyDebrisLiveTasks(int level, TaskCallback exec) {
    int n = 0;
    Task* head = TaskLevelHeads[level];
    if (head == nullptr) return 0;
    Task* t = head;
    do {
        if (t->exec == exec) ++n;
        t = t->next;
    } while (t != nullptr && t != head);
    return n;
}

// The live tasks of a level with the exec, in ring order.
std::vector<Task*> Tasks(int level, TaskCallback exec) {
    std::vector<Task*> out;
    Task* head = TaskLevelHeads[level];
    if (head == nullptr) return out;
    Task* t = head;
    do {
        if (t->exec == exec) out.push_back(t);
        t = t->next;
    } while (t != nullptr && t != head);
    return out;
}

DebrisPiece* Piece(Task* t) { return reinterpret_cast<DebrisPiece*>(t->userWork); }

std::vector<float> EnemyDebrisDraws(uint32_t seed, int count) {
    crt::srand(seed);
    std::vector<float> r;
    for (int i = 0; i < count; ++i) r.push_back(float(crt::rand()) / 32768.0f);
    return r;
}

class EnemyDebrisTest : public ::testing::Test {
protected:
    void SetUp() override {
        InstallAllocatorTable();
        FreeAllTasks();
        SweepDeferredFree(1);
        CollisionResetAll();
        TwoPlayerMode = 0;
        FrozenPlayersMask = 0;
        g_enemyDebrisLog.clear();
        EnemyDebrisInstallRecorder();
        std::memset(objects_, 0, sizeof objects_);
        std::memset(static_cast<void*>(works_), 0, sizeof works_);
        for (int p = 0; p < 2; ++p) {
            works_[p].playerNumber = int8_t(p);
            PlayerObjectWorks[p] = &objects_[p];
            PlayerWorks[p] = &works_[p];
        }
        enemy_.pos = {10.0f, 20.0f, 30.0f};
        enemy_.ang = {0x100, 0x2000, 0x300};
        crt::srand(0xDEAD0CABu);
    }
    void TearDown() override {
        FreeAllTasks();
        SweepDeferredFree(1);
        ResetEnemyCalls();
        SetAllocationFailureAfter(-1);
        PlayerObjectWorks[0] = PlayerObjectWorks[1] = nullptr;
        PlayerWorks[0] = PlayerWorks[1] = nullptr;
        TwoPlayerMode = 0;
        FrozenPlayersMask = 0;
    }
    static void Frame(Task* t) {
        if (t->exec != nullptr) t->exec(t);
    }

    ObjectWork objects_[2];
    PlayerWork works_[2];
    ObjectWork enemy_{};
    VxChunkModel models_[3]{};
};

// ---- Pieces and scrap

TEST_F(EnemyDebrisTest, DefeatThrowsAPiecePerModelAnd64ScrapBitsOr16InTwoPlayerPlay) {
    VxChunkModel* list[] = {&models_[0], &models_[1], &models_[2], nullptr};
    struct Case {
        uint8_t twoPlayer;
        int bits;
    } cases[] = {{0, 64}, {1, 16}};
    for (const Case& c : cases) {
        TwoPlayerMode = c.twoPlayer;
        SpawnEnemyDebris(&enemy_, list, nullptr);
        EXPECT_EQ(EnemyDebrisLiveTasks(3, &DebrisPieceExec), 3);
        EXPECT_EQ(EnemyDebrisLiveTasks(3, &ScrapBitExec), c.bits);
        FreeAllTasks();
        SweepDeferredFree(1);
    }
}

TEST_F(EnemyDebrisTest, PiecesAndBitsStartFromRandomNumbersInTheGameOrder) {
    VxChunkModel* list[] = {&models_[0], nullptr};
    TwoPlayerMode = 1;
    const std::vector<float> r = EnemyDebrisDraws(77, 6 + 7 * 16);
    crt::srand(77);
    SpawnEnemyDebris(&enemy_, list, nullptr);
    const std::vector<Task*> pieces = Tasks(3, &DebrisPieceExec);
    ASSERT_EQ(pieces.size(), 1u);
    const DebrisPiece* p = Piece(pieces[0]);
    EXPECT_FLOAT_EQ(p->pieceVelocity.x, (r[0] - 0.5f) * 2.0f);
    EXPECT_FLOAT_EQ(p->pieceVelocity.y, r[1] * 2.0f + 0.9f);
    EXPECT_FLOAT_EQ(p->pieceVelocity.z, (r[2] - 0.5f) * 2.0f);
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(p->spin[k], int32_t((0.5f - r[size_t(3 + k)]) * 20.0f * kDegreesToAngle2PlacesF)) << k;
    EXPECT_EQ(p->angles[1], 0x2000);
    EXPECT_EQ(p->piecePosition.y, 20.0f);
    EXPECT_EQ(p->model, &models_[0]);

    // Bit i: three velocity draws, the model, three spins (always forward).
    const std::vector<Task*> bits = Tasks(3, &ScrapBitExec);
    ASSERT_EQ(bits.size(), 16u);
    for (size_t i = 0; i < bits.size(); ++i) {
        const DebrisPiece* b = Piece(bits[i]);
        // The bit whose velocity x matches draw 6 + 7 i.
        size_t n = 0;
        for (; n < 16; ++n)
            if (b->pieceVelocity.x == (r[6 + 7 * n] - 0.5f) * 3.0f) break;
        ASSERT_LT(n, 16u);
        const size_t d = 6 + 7 * n;
        EXPECT_FLOAT_EQ(b->pieceVelocity.y, r[d + 1] * 3.0f + 0.1f);
        EXPECT_FLOAT_EQ(b->pieceVelocity.z, (r[d + 2] - 0.5f) * 3.0f);
        EXPECT_EQ(b->model, EnemyScrapModel(r[d + 3] < 0.5f ? 0 : 1));
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(b->spin[k], int32_t((1.0f + r[d + 4 + size_t(k)]) * 50.0f * kDegreesToAngle2PlacesF));
            EXPECT_GE(b->spin[k], 9102);
        }
        EXPECT_EQ(b->phase, n % 10);
        EXPECT_EQ(b->texlist, nullptr);
    }
    EXPECT_NE(EnemyScrapModel(0), EnemyScrapModel(1));
}

TEST_F(EnemyDebrisTest, PieceFlies121FramesFades25AndIsFreedBitsLive120) {
    VxChunkModel* list[] = {&models_[0], nullptr};
    TwoPlayerMode = 1;
    enemy_.pos = {0.0f, 5000.0f, 0.0f};  // no floor anywhere near
    SpawnEnemyDebris(&enemy_, list, nullptr);
    Task* piece = Tasks(3, &DebrisPieceExec).at(0);
    Task* bit = Tasks(3, &ScrapBitExec).at(0);
    int pieceFading = 0, pieceFreed = 0, bitFreed = 0;
    for (int frame = 1; frame <= 200; ++frame) {
        Frame(piece);
        Frame(bit);
        if (pieceFading == 0 && Piece(piece)->state == kDebrisFading) pieceFading = frame;
        if (pieceFreed == 0 && piece->exec == &FreeTask) pieceFreed = frame;
        if (bitFreed == 0 && bit->exec == &FreeTask) bitFreed = frame;
        if (pieceFreed != 0 && bitFreed != 0) break;
    }
    EXPECT_EQ(pieceFading, 121);
    EXPECT_EQ(pieceFreed, 121 + 25 + 1);  // 25 fading frames, freed on the next
    EXPECT_EQ(bitFreed, 121);             // moved on 120 frames
    EXPECT_EQ(Piece(piece)->model, nullptr);
}

TEST_F(EnemyDebrisTest, PiecesMadeDuringAFreezeMoveOlderOnesStop) {
    VxChunkModel* list[] = {&models_[0], nullptr};
    TwoPlayerMode = 1;
    SpawnEnemyDebris(&enemy_, list, nullptr);
    Task* before = Tasks(3, &DebrisPieceExec).at(0);
    Task* oldBit = Tasks(3, &ScrapBitExec).at(0);
    FrozenPlayersMask = 1;
    SpawnEnemyDebris(&enemy_, list, nullptr);
    Task* during = nullptr;
    for (Task* t : Tasks(3, &DebrisPieceExec))
        if (t != before) during = t;
    Task* newBit = nullptr;
    for (Task* t : Tasks(3, &ScrapBitExec))
        if (Piece(t)->state == kDebrisFlyingFrozen) newBit = t;
    ASSERT_NE(during, nullptr);
    ASSERT_NE(newBit, nullptr);
    EXPECT_EQ(Piece(during)->state, kDebrisFlyingFrozen);
    EXPECT_EQ(Piece(before)->state, kDebrisFlying);
    const VxVector a = Piece(before)->piecePosition, b = Piece(during)->piecePosition;
    const VxVector c = Piece(oldBit)->piecePosition, d = Piece(newBit)->piecePosition;
    for (int i = 0; i < 5; ++i) {
        Frame(before);
        Frame(during);
        Frame(oldBit);
        Frame(newBit);
    }
    EXPECT_EQ(Piece(before)->piecePosition.y, a.y);
    EXPECT_EQ(Piece(before)->timer, 0);
    EXPECT_NE(Piece(during)->piecePosition.y, b.y);
    EXPECT_EQ(Piece(during)->timer, 5);
    EXPECT_EQ(Piece(oldBit)->piecePosition.y, c.y);
    EXPECT_NE(Piece(newBit)->piecePosition.y, d.y);
    // The freeze ends: the old ones move again.
    FrozenPlayersMask = 0;
    Frame(before);
    EXPECT_NE(Piece(before)->piecePosition.y, a.y);
}

TEST_F(EnemyDebrisTest, PieceAndBitTaskThatCannotBeHadAreSkipped) {
    VxChunkModel* list[] = {&models_[0], &models_[1], nullptr};
    SetAllocationFailureAfter(0);
    SpawnEnemyDebris(&enemy_, list, nullptr);
    SetAllocationFailureAfter(-1);
    EXPECT_EQ(EnemyDebrisLiveTasks(3, &DebrisPieceExec), 0);
    EXPECT_EQ(EnemyDebrisLiveTasks(3, &ScrapBitExec), 0);
    // With memory back, a task is had again.
    EXPECT_NE(CreateDebrisTask(&DebrisPieceExec), nullptr);
}

// ---- The ball

TEST_F(EnemyDebrisTest, BallIsTakenUpOnlyByACatcherWithNoPickUpPending) {
    works_[0].draw.nodes[0] = {1.0f, 12.0f, 3.0f};
    const VxVector scale = {kEnemyBallScale, kEnemyBallScale, kEnemyBallScale};
    Task* ball = CreateEnemyBall(0, nullptr, nullptr, &scale, nullptr);
    ASSERT_NE(ball, nullptr);
    EXPECT_EQ(works_[0].carriedObject, ball);
    EXPECT_NE(objects_[0].flags & 0x1000, 0);
    EXPECT_EQ(objects_[0].nextAction, 26);
    EXPECT_EQ(ball->objectWork->pos.y, 12.0f);
    EXPECT_EQ(ball->objectWork->scale.x, 0.0f);

    // Player 1 already has something to pick up: the ball lies free.
    Task* pending = CreateTask(2, nullptr, "other");
    works_[1].carriedObject = pending;
    works_[1].draw.nodes[0] = {5.0f, 6.0f, 7.0f};
    Task* free = CreateEnemyBall(1, nullptr, nullptr, &scale, nullptr);
    ASSERT_NE(free, nullptr);
    EXPECT_EQ(works_[1].carriedObject, pending);
    EXPECT_EQ(objects_[1].flags & 0x1000, 0);
    EXPECT_EQ(objects_[1].nextAction, 0);
    EXPECT_EQ(free->objectWork->pos.x, 5.0f);
}

TEST_F(EnemyDebrisTest, BallIsMadeOnlyForAnExistingPlayerZeroOrOne) {
    const VxVector scale = {kEnemyBallScale, kEnemyBallScale, kEnemyBallScale};
    PlayerObjectWorks[1] = nullptr;
    PlayerWorks[1] = nullptr;
    for (int32_t player : {1, 2, 0xFF, -1}) {
        EXPECT_EQ(CreateEnemyBall(player, nullptr, nullptr, &scale, nullptr), nullptr) << player;
    }
    EXPECT_EQ(EnemyDebrisLiveTasks(2, &EnemyBallExec), 0);
    EXPECT_EQ(works_[0].carriedObject, nullptr);
}

TEST_F(EnemyDebrisTest, BallGrowsToItsScaleIn15FramesAndEndsWithASmallParticleWhenItStrikes) {
    works_[0].draw.nodes[0] = {0.0f, 40.0f, 0.0f};
    const VxVector scale = {kEnemyBallScale, kEnemyBallScale, kEnemyBallScale};
    Task* ball = CreateEnemyBall(0, nullptr, nullptr, &scale, nullptr);
    ASSERT_NE(ball, nullptr);
    ball->objectWork->flags |= 0x8000;  // in the hands: no falling, no landing
    for (int i = 0; i < 14; ++i) Frame(ball);
    EXPECT_LT(ball->objectWork->scale.x, 0.15f - 0.005f);
    Frame(ball);
    EXPECT_NEAR(ball->objectWork->scale.x, 0.15f, 1e-6f);
    EXPECT_NEAR(ball->objectWork->scale.z, 0.15f, 1e-6f);
    Frame(ball);
    EXPECT_NEAR(ball->objectWork->scale.y, 0.15f, 1e-6f);
    EXPECT_EQ(ball->objectWork->ang.y, 16 * 0x200);
    EXPECT_TRUE(g_enemyDebrisLog.empty());
    // Thrown, it strikes something.
    ball->objectWork->flags = uint16_t((ball->objectWork->flags & ~0x8000) | 0x8);
    Frame(ball);
    EXPECT_EQ(ball->exec, &FreeTask);
    ASSERT_EQ(g_enemyDebrisLog.size(), 1u);
    EXPECT_EQ(g_enemyDebrisLog[0], "particle (0 40 0) 2");
}

TEST_F(EnemyDebrisTest, CaughtEnemyBecomesABallForItsCatcherOnlyWhenThatPlayerExists) {
    struct Case {
        uint8_t catcher;
        bool ball;
    } cases[] = {{1, true}, {3, false}, {0xFF, false}};
    for (const Case& c : cases) {
        Task* task = CreateTaskWithWorks(kTaskWorkObject, 2, nullptr, "enemy");
        ASSERT_NE(task, nullptr);
        EnemyWork* e = AllocEnemyWork(task);
        ASSERT_NE(e, nullptr);
        task->destructor = &EnemyDestructor;
        e->flags |= kEnemyCaught;
        e->catcherPlayer = c.catcher;
        VxChunkModel* list[] = {&models_[0], nullptr};
        EnemyDefeatRemains(task, e, list, nullptr, 100, nullptr);
        EXPECT_EQ(EnemyDebrisLiveTasks(3, &DebrisPieceExec), 1);
        EXPECT_EQ(EnemyDebrisLiveTasks(2, &EnemyBallExec), c.ball ? 1 : 0) << int(c.catcher);
        EXPECT_NE(e->flags & kEnemyDestroyed, 0);
        FreeAllTasks();
        SweepDeferredFree(1);
        works_[1].carriedObject = nullptr;
    }
}

// ---- Drawing

class EnemyDebrisDrawTest : public modeltest::ModelScene {
protected:
    void SetUp() override {
        ModelScene::SetUp();
        if (HasFatalFailure()) return;
        InstallAllocatorTable();
        FreeAllTasks();
        SweepDeferredFree(1);
        ResetEnemyCalls();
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
};

TEST_F(EnemyDebrisDrawTest, PieceTurnsAboutItsModelCentreAndScrapDrawsWhereItIs) {
    modeltest::ColourQuad quad(0, 255, 0);
    // The quad's centre given as (1, 0, 0): the piece is drawn moved so that
    // this point lies on its position.
    quad.model.center[0] = 1.0f;
    Task* t = CreateDebrisTask(&DebrisPieceExec);
    ASSERT_NE(t, nullptr);
    DebrisPiece* p = Piece(t);
    p->model = &quad.model;
    p->piecePosition = {0.0f, 0.0f, 0.0f};
    DisplayDebrisPiece(t);
    std::vector<uint8_t> frame = Frame();
    EXPECT_TRUE(modeltest::Near(At(frame, -1.0f, 0.0f), 0x00FF00u, 8));
    EXPECT_TRUE(modeltest::Near(At(frame, 0.6f, 0.0f), 0x000000u, 8));

    // A scrap bit at x = 1 turned a half turn about z: still centred there.
    ClearFrame();
    modeltest::ColourQuad red(255, 0, 0);
    p->model = &red.model;
    p->piecePosition = {1.0f, 0.0f, 0.0f};
    p->angles[2] = 0x8000;
    DisplayScrapBit(t);
    frame = Frame();
    EXPECT_TRUE(modeltest::Near(At(frame, 1.0f, 0.0f), 0xFF0000u, 8));
    EXPECT_TRUE(modeltest::Near(At(frame, -1.0f, 0.0f), 0x000000u, 8));
}

TEST_F(EnemyDebrisDrawTest, FadingPieceDarkensWhatLiesBehindByItsFadeLevel) {
    modeltest::ColourQuad white(255, 255, 255);
    modeltest::ColourQuad green(0, 255, 0);
    Task* t = CreateDebrisTask(&DebrisPieceExec);
    ASSERT_NE(t, nullptr);
    DebrisPiece* p = Piece(t);
    p->model = &green.model;
    struct Case {
        uint8_t state;
        int16_t timer;
        uint32_t expected;
    } cases[] = {
        {kDebrisFlying, 50, 0x00FF00u},   // flying: its own colour
        {kDebrisFading, 255, 0x000000u},  // fading: colour 0 at the fade level's alpha
        {kDebrisFading, 0, 0xFFFFFFu},
        {kDebrisFadingFrozen, 153, 0x666666u},  // 255 x (1 - 0.6)
    };
    for (const Case& c : cases) {
        ClearFrame();
        // White behind the piece.
        vxPushMatrix();
        vxTranslate(vxCurrentMatrix(), 0.0f, 0.0f, -1.0f);
        vxScale(vxCurrentMatrix(), 3.0f, 3.0f, 1.0f);
        vxDrawChunkModel(&white.model);
        vxPopMatrix();
        p->state = c.state;
        p->timer = c.timer;
        DisplayDebrisPiece(t);
        const std::vector<uint8_t> frame = Frame();
        EXPECT_TRUE(modeltest::Near(At(frame, 0.0f, 0.0f), c.expected, 10))
            << int(c.state) << " " << c.timer << std::hex << " got " << At(frame, 0.0f, 0.0f);
    }
    // The constant material is put back: a plain model draws its own colour.
    ClearFrame();
    vxDrawChunkModel(&green.model);
    EXPECT_TRUE(modeltest::Near(At(Frame(), 0.0f, 0.0f), 0x00FF00u, 8));
}

TEST_F(EnemyDebrisDrawTest, BallDrawsTheCaughtEnemyRaisedAboveItsPositionAtTheBallsScale) {
    ObjectWork holder{};
    PlayerWork work{};
    PlayerObjectWorks[0] = &holder;
    PlayerWorks[0] = &work;
    modeltest::ColourQuad green(0, 255, 0);
    VxObject node{};
    node.model = &green.model;
    node.scl[0] = node.scl[1] = node.scl[2] = 1.0f;
    const VxVector full = {1.0f, 1.0f, 1.0f};
    const VxVector offset = {0.5f, 0.0f, 0.0f};
    Task* ball = CreateEnemyBall(0, &node, nullptr, &full, &offset);
    PlayerObjectWorks[0] = nullptr;
    PlayerWorks[0] = nullptr;
    ASSERT_NE(ball, nullptr);
    ObjectWork* o = ball->objectWork;
    o->pos = {0.0f, -2.5f, 0.0f};  // raised by 2.5 to the view's centre
    struct Case {
        float scale;
        bool atOffset, beside;
    } cases[] = {
        {0.0f, false, false},  // just made: nothing of the enemy yet
        {1.0f, true, true},    // full size: the quad (half width 0.4) around x = 0.5
        {0.15f, true, false},  // an enemy's ball: small, still around its offset
    };
    for (const Case& c : cases) {
        ClearFrame();
        o->scale = {c.scale, c.scale, c.scale};
        DisplayEnemyBall(ball);
        const std::vector<uint8_t> frame = Frame();
        // The offset is scaled with the model: its point lies at 0.5 x scale.
        EXPECT_EQ(modeltest::Near(At(frame, 0.5f * c.scale, 0.0f), 0x00FF00u, 8), c.atOffset) << c.scale;
        EXPECT_EQ(modeltest::Near(At(frame, 0.5f * c.scale + 0.3f, 0.0f), 0x00FF00u, 8), c.beside) << c.scale;
    }
}

// ---- The floor test over a generated floor

class EnemyDebrisFloorTest : public landtest::LandTestBase {
protected:
    void SetUp() override {
        LandTestBase::SetUp();
        fixture::LandTableSpec t;
        t.models = {landtest::FlatQuad(-100, 100, -100, 100, 0)};
        t.entries = {landtest::Entry({0, 0, 0}, t.models[0].radius + 60, kLandSolid, 0)};
        t.visibleCount = 0;
        ASSERT_NE(StartScene(t), nullptr);
        FrozenPlayersMask = 0;
        g_enemyDebrisLog.clear();
        EnemyDebrisInstallRecorder();
    }
    void TearDown() override {
        ResetEnemyCalls();
        LandTestBase::TearDown();
    }
};

TEST_F(EnemyDebrisFloorTest, FallingPieceBouncesOnlyOnItsFloorTestFrameAndWithinOneOfTheFloor) {
    struct Case {
        const char* what;
        uint8_t phase;
        float y, vy;
        float vyAfter;
        uint8_t phaseAfter;
    } cases[] = {
        {"test frame, 0.5 above", 10, 0.5f, -0.5f, -0.8f * (-0.5f - 0.06f), 0},
        {"no test this frame", 3, 0.5f, -0.5f, -0.5f - 0.06f, 4},
        {"test frame, 5 above", 10, 5.0f, -0.5f, -0.5f - 0.06f, 0},
        {"test frame, rising", 10, 0.5f, 0.5f, 0.5f - 0.06f, 0},
    };
    for (const Case& c : cases) {
        Task* t = CreateDebrisTask(&DebrisPieceExec);
        ASSERT_NE(t, nullptr);
        DebrisPiece* p = reinterpret_cast<DebrisPiece*>(t->userWork);
        p->phase = c.phase;
        p->piecePosition = {10.0f, c.y, 10.0f};
        p->pieceVelocity = {0.0f, c.vy, 0.0f};
        t->exec(t);
        EXPECT_FLOAT_EQ(p->pieceVelocity.y, c.vyAfter) << c.what;
        EXPECT_FLOAT_EQ(p->piecePosition.y, c.y + c.vyAfter) << c.what;
        EXPECT_EQ(p->phase, c.phaseAfter) << c.what;
        FreeTask(t);
    }
}

TEST_F(EnemyDebrisFloorTest, FlyingPieceGivesOffSmokeOnlyOnEveryFourthFrameOneTimeInTen) {
    // Over many pieces the particles come only on frames 4, 8, ... and in
    // about a tenth of those.
    crt::srand(0xDEAD0CABu);
    int particles = 0;
    for (int n = 0; n < 40; ++n) {
        Task* t = CreateDebrisTask(&DebrisPieceExec);
        ASSERT_NE(t, nullptr);
        DebrisPiece* p = reinterpret_cast<DebrisPiece*>(t->userWork);
        p->piecePosition = {0.0f, 3000.0f, 0.0f};
        for (int frame = 1; frame <= 100; ++frame) {
            const size_t before = g_enemyDebrisLog.size();
            t->exec(t);
            if (frame % 4 != 0) EXPECT_EQ(g_enemyDebrisLog.size(), before) << frame;
            if (g_enemyDebrisLog.size() != before) ++particles;
        }
        FreeTask(t);
    }
    EXPECT_GT(particles, 60);
    EXPECT_LT(particles, 140);
    ASSERT_FALSE(g_enemyDebrisLog.empty());
    EXPECT_NE(g_enemyDebrisLog[0].find(") 16"), std::string::npos);  // the ordinary burst size
}

}  // namespace
