// The treasure-hunt pieces: candidates placed from a set file, the three the
// hunt manager chooses shown and collected, the placement kinds' own rules
// (underground pieces, the random spot, the moving piece and its path table),
// the pieces without a manager and the get sign.
#include "src/object/o_gemstone.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "platform/crt.h"
#include "src/frontend/advertise.h"
#include "src/land/c_colli.h"
#include "src/camera/camera.h"
#include "src/figure/brakkon/hunt_manager.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/main_gc.h"
#include "src/kernel/memory.h"
#include "src/object/objects.h"
#include "port/vx_angle.h"
#include "port/vx_chunk.h"
#include "src/player/player.h"
#include "src/kernel/sequence.h"
#include "src/object/set.h"
#include "src/player/stage_clear.h"
#include "src/kernel/task.h"
#include "support/resource_tree.h"
#include "tests/support/model_scene.h"
#include "tools/fixture/model_writer.h"
#include "tools/fixture/stage_files_writer.h"

namespace {

using fixture::SetEntrySpec;

TEST(HuntPieceKinds, AngleXGivesTheKindModulo11AndTheId) {
    struct Case {
        int32_t angleX, kind, id;
    } const cases[] = {
        {0x0005, 0, 5},   {0x0A07, 10, 7}, {0x0B05, 0, 5},  // 11 wraps to 0
        {0x1203, 7, 3},                                     // 18 mod 11
        {0xFF00, 2, 0},                                     // 255 mod 11
        {0x08FF, 8, 255},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GemstoneKindOf(c.angleX), c.kind) << std::hex << c.angleX;
        EXPECT_EQ(GemstoneIdOf(c.angleX), c.id) << std::hex << c.angleX;
    }
    // The looks of the names' letters: B = 0, A = 1, C = 2.
    for (const GemstoneRow& r : GemstoneTable) {
        const char letter = r.name[0];
        const uint32_t want = letter == 'B' ? 0u : letter == 'A' ? 1u : letter == 'C' ? 2u : r.look;
        EXPECT_EQ(r.look, want) << r.name;
    }
}

TEST(HuntPieceKinds, PathIndexIsANonNegativeModuloAndNoPathsBelowOne) {
    struct Case {
        float scale;
        int32_t count, want;
    } const cases[] = {
        {5.7f, 3, 2},  {2.0f, 3, 2}, {-1.0f, 3, 2}, {-4.9f, 3, 2},  // -4 mod 3 taken upward
        {-3.0f, 3, 0}, {0.0f, 1, 0}, {9.0f, 0, -1}, {9.0f, -2, -1},
    };
    for (const Case& c : cases) EXPECT_EQ(GemstonePathIndex(c.scale, c.count), c.want) << c.scale << " " << c.count;
}

// A fake player: an unlinked task whose ObjectWork kind 1 and PlayerWork in
// the user slot make it player `p` for the collision queries.
struct FakePlayer {
    Task* task = nullptr;
    PlayerWork* work = nullptr;
    void Make(int p) {
        task = CreateTaskWithWorks(kTaskWorkObject, kTaskLevelUnlinked, EmptyFunction, "FakePlayer");
        work = static_cast<PlayerWork*>(CallocTagged(1, sizeof(PlayerWork), "fake", 1));
        work->playerNumber = int8_t(p);
        task->userWork = reinterpret_cast<TaskUserWork*>(work);
        task->objectWork->kind = 1;
        CollisionShape body{};
        body.form = kShapeSphere;
        body.a = 3.0f;
        CollisionInit(task, &body, 1, 0);
        PlayerTasks[p] = task;
        PlayerObjectWorks[p] = task->objectWork;
        PlayerWorks[p] = work;
    }
};

class HuntPieceTest : public ::testing::Test {
protected:
    void SetUp() override {
        InstallAllocatorTable();
        FreeAllTasks();
        SweepDeferredFree(1);
        CollisionResetAll();
        ResetStageClearState();
        CurrentStage = 12;
        TwoPlayerMode = 0;
        MissionNumber = 0;
        HuntVariantByte = 0;
        PlaySubModeByte = 0;
        DemoMode = 1;
        SequenceState = 16;
        StageEnded = 0;
        SetObjectFirstPassDone = 0;
        CameraObjectWork = nullptr;
        HuntPiecePaths = nullptr;
        ResetHuntPieceLook();
        CommonObjectHooks[kHookHuntPieceFound] = nullptr;
        for (int p = 0; p < kPlayerSlotCount; ++p) {
            PlayerTasks[p] = nullptr;
            PlayerObjectWorks[p] = nullptr;
            PlayerWorks[p] = nullptr;
        }
        player_.Make(0);
        Park();
        crt::srand(0x1234u);
        row_ = {kTaskWorkObject, 2, kSetRowHuntPiece, 0.0f, &ObjectGemstone, "GEMSTONE"};
        list_ = {1, &row_};
    }
    void TearDown() override {
        FreeSetObject();
        FreeAllTasks();
        FreeSetData(data_);
        data_ = nullptr;
        for (int p = 0; p < kPlayerSlotCount; ++p) {
            PlayerTasks[p] = nullptr;
            PlayerObjectWorks[p] = nullptr;
            PlayerWorks[p] = nullptr;
        }
        HuntPiecePaths = nullptr;
        SweepDeferredFree(1);
        DemoMode = 0;
        CurrentStage = 0;
        SetObjectFirstPassDone = 0;
    }
    static SetEntrySpec Piece(int kind, int id, float x, float z = 0.0f) {
        return {0, {int16_t((kind << 8) | id), 0, 0}, {x, 0.0f, z}, {0.0f, 1.0f, 0.0f}};
    }
    void Place(const std::vector<SetEntrySpec>& entries) {
        tree_.WriteData("hunt_s.bin", fixture::SetFileBytes(entries));
        tree_.WriteData("hunt_u.bin", fixture::SetFileBytes({}));
        data_ = ReadSetFilePair(0, "hunt_s.bin", "hunt_u.bin");
        ASSERT_NE(data_, nullptr);
        ASSERT_EQ(CreateSetObject(&list_, data_), 1);
    }
    // The player stands beside the pieces, touching none (range kept).
    void Park() { player_.task->objectWork->pos = {0.0f, 200.0f, 0.0f}; }
    // One logic step: the spawn pass, the manager, the pieces, then the
    // collision pass with the player's body entered.
    void Step() {
        ExecAllTaskLevels();
        CollisionRegister(player_.task);
        CollisionPass();
        SweepDeferredFree(0);
    }
    void Touch(const VxVector& at, int frames = 2) {
        player_.task->objectWork->pos = at;
        for (int i = 0; i < frames; ++i) Step();
        Park();
    }
    // The live piece task of set entry i, or null.
    static Task* PieceTask(int i) {
        const SetObjectSlot& s = SetObjectSlots[i];
        return (s.flags & kSetSlotLoaded) != 0 ? s.task : nullptr;
    }
    static bool Hunted(int kind, int id) {
        for (const HuntCandidate& c : HuntManager->slots)
            if (c.kind == kind && c.subKind == int8_t(id)) return true;
        return false;
    }

    testtree::ResourceTree tree_;
    FakePlayer player_;
    ObjectListRow row_{};
    ObjectList list_{};
    void* data_ = nullptr;
};

TEST_F(HuntPieceTest, OnlyTheThreeChosenCandidatesShowAndATouchCollectsOnceForGood) {
    StartTreasureHunt();
    ASSERT_NE(HuntManager, nullptr);
    ExecTaskLevel(1);  // the manager waits for the placement
    // Ten candidates: lists A (kinds 1, 3), B (0, 2) and C (8); one piece of
    // each list is chosen.
    const int kinds[10] = {1, 1, 3, 1, 0, 0, 2, 8, 8, 8};
    std::vector<SetEntrySpec> entries;
    for (int i = 0; i < 10; ++i) entries.push_back(Piece(kinds[i], 20 + i, 30.0f * float(i)));
    Place(entries);
    for (int i = 0; i < 4; ++i) Step();
    ASSERT_EQ(HuntManager->state, 4);
    ASSERT_EQ(HuntManager->remaining, 3);
    int hunted = 0;
    for (int i = 0; i < 10; ++i) {
        Task* t = PieceTask(i);
        ASSERT_NE(t, nullptr) << i;
        const bool chosen = Hunted(kinds[i], 20 + i);
        hunted += chosen;
        EXPECT_EQ(t->objectWork->nextAction, chosen ? kGemPhaseHunted : kGemPhaseSilent) << i;
    }
    EXPECT_EQ(hunted, 3);
    // A silent candidate ignores the touch.
    int silent = -1, target = -1;
    for (int i = 0; i < 10; ++i) (Hunted(kinds[i], 20 + i) ? target : silent) = i;
    Touch({30.0f * float(silent), 0.0f, 0.0f}, 3);
    ASSERT_NE(PieceTask(silent), nullptr);
    EXPECT_EQ(HuntManager->remaining, 3);
    // The chosen one is collected by the player once.
    Touch({30.0f * float(target), 0.0f, 0.0f}, 3);
    EXPECT_EQ(HuntManager->remaining, 2);
    EXPECT_EQ(PieceTask(target), nullptr);
    EXPECT_EQ(SetObjectSlots[target].flags & kSetSlotActive, 0);
    // Its placement never comes back, however long the player stands there.
    player_.task->objectWork->pos = {30.0f * float(target), 0.0f, 0.0f};
    for (int i = 0; i < 5; ++i) Step();
    EXPECT_EQ(PieceTask(target), nullptr);
    EXPECT_EQ(HuntManager->remaining, 2);
}

TEST_F(HuntPieceTest, UndergroundPieceNeedsADiggingPlayerOutsideItsStages) {
    struct Case {
        int16_t stage;
        uint8_t action;
        bool collected;
    } const cases[] = {
        {14, 2, false}, {14, 62, true}, {14, 66, true}, {16, 2, true}, {8, 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "stage " << c.stage << " action " << int(c.action));
        FreeSetObject();
        FreeAllTasks();
        SweepDeferredFree(1);
        FreeSetData(data_);
        data_ = nullptr;
        CollisionResetAll();
        SetObjectFirstPassDone = 0;
        player_.Make(0);
        Park();
        CurrentStage = c.stage;
        StartTreasureHunt();
        ASSERT_NE(HuntManager, nullptr);
        ExecTaskLevel(1);
        // One "B UNDERGND" (kind 5, list B) candidate: it is the chosen piece.
        Place({Piece(5, 9, 40.0f)});
        for (int i = 0; i < 4; ++i) Step();
        ASSERT_EQ(HuntManager->remaining, 1);
        ASSERT_NE(PieceTask(0), nullptr);
        ASSERT_EQ(PieceTask(0)->objectWork->nextAction, kGemPhaseHunted);
        player_.task->objectWork->action = c.action;
        Touch({40.0f, 0.0f, 0.0f}, 3);
        EXPECT_EQ(HuntManager->remaining, c.collected ? 0 : 1);
        EXPECT_EQ(PieceTask(0) == nullptr, c.collected);
    }
}

TEST_F(HuntPieceTest, RandomSpotIsTakenFromTheSavedByteAndKeptAcrossAReload) {
    // A candidate away from the manager: no manager is needed for the spot.
    SetEntrySpec e = Piece(6, 1, 100.0f, 50.0f);
    e.scale[0] = 30.0f;
    e.scale[2] = 12.0f;
    Place({e});
    SetObjectSlots[0].savedByte = 0x53;  // direction 3 x 4096, fraction 5 / 15
    player_.task->objectWork->pos = {100.0f, 200.0f, 50.0f};
    Step();
    Task* t = PieceTask(0);
    ASSERT_NE(t, nullptr);
    const double a = 3.0 * 4096.0 * kAngleToRadians;
    EXPECT_NEAR(t->objectWork->pos.x, 100.0 + std::cos(a) * (5.0 / 15.0) * 30.0, 1e-3);
    EXPECT_NEAR(t->objectWork->pos.z, 50.0 + std::sin(a) * (5.0 / 15.0) * 12.0, 1e-3);
    EXPECT_EQ(t->objectWork->pos.y, 0.0f);
    // A fresh placement draws a byte, keeps it, and comes back to the same spot.
    SetObjectSlots[0].savedByte = 0;
    player_.task->objectWork->pos = {5000.0f, 0.0f, 0.0f};
    Step();  // out of range: unloaded
    Step();
    ASSERT_EQ(PieceTask(0), nullptr);
    player_.task->objectWork->pos = {100.0f, 200.0f, 50.0f};
    Step();
    ASSERT_NE(PieceTask(0), nullptr);
    const uint8_t drawn = SetObjectSlots[0].savedByte;
    const VxVector first = PieceTask(0)->objectWork->pos;
    for (int round = 0; round < 2; ++round) {
        player_.task->objectWork->pos = {5000.0f, 0.0f, 0.0f};
        Step();
        Step();
        ASSERT_EQ(PieceTask(0), nullptr);
        player_.task->objectWork->pos = {100.0f, 200.0f, 50.0f};
        Step();
        ASSERT_NE(PieceTask(0), nullptr);
        EXPECT_EQ(SetObjectSlots[0].savedByte, drawn);
        EXPECT_EQ(PieceTask(0)->objectWork->pos.x, first.x);
        EXPECT_EQ(PieceTask(0)->objectWork->pos.z, first.z);
    }
}

// A square loop of side 10 around (5, 0, 5) and a triangle. The paths and
// tables below are of static storage: the data's rows refer in 32 bits.
const VxVector kSquare[4] = {{0, 0, 0}, {10, 0, 0}, {10, 0, 10}, {0, 0, 10}};
const VxVector kTriangle[3] = {{0, 0, 0}, {0, 0, 30}, {30, 0, 0}};

TEST_F(HuntPieceTest, MovingPieceWalksItsLoopAndResumesOnItsSegment) {
    static const HuntPiecePath paths[2] = {{0, 3, kTriangle}, {0, 4, kSquare}};
    static const HuntPiecePathTable table{2, paths};
    HuntPiecePaths = &table;
    // Scale X -1: path 1 (the square); speed scale Z + 3 = 4.
    SetEntrySpec e = Piece(7, 2, 300.0f);
    e.scale[0] = -1.0f;
    e.scale[2] = 1.0f;
    Place({e});
    player_.task->objectWork->pos = {300.0f, 200.0f, 0.0f};
    Step();  // set-up walks 4
    Task* t = PieceTask(0);
    ASSERT_NE(t, nullptr);
    GemstonePathWork* w = GemstonePathWorkOf(t);
    ASSERT_NE(w, nullptr);
    // (4, 0, 0) less the centre (5, 0, 5), around the placement.
    EXPECT_NEAR(w->position.x, 299.0f, 1e-4);
    EXPECT_NEAR(w->position.z, -5.0f, 1e-4);
    for (int i = 0; i < 3; ++i) Step();  // 16 walked: segment 1, 6 along
    EXPECT_NEAR(w->position.x, 305.0f, 1e-4);
    EXPECT_NEAR(w->position.z, 1.0f, 1e-4);
    // Unloaded by range: the segment is saved and the walk resumes from its start.
    player_.task->objectWork->pos = {5000.0f, 0.0f, 0.0f};
    Step();
    Step();
    ASSERT_EQ(PieceTask(0), nullptr);
    EXPECT_EQ(SetObjectSlots[0].savedByte, 1);
    player_.task->objectWork->pos = {300.0f, 200.0f, 0.0f};
    Step();
    ASSERT_NE(PieceTask(0), nullptr);
    w = GemstonePathWorkOf(PieceTask(0));
    ASSERT_NE(w, nullptr);
    EXPECT_NEAR(w->position.x, 305.0f, 1e-4);  // (10, 0, 4) less the centre
    EXPECT_NEAR(w->position.z, -1.0f, 1e-4);
}

TEST_F(HuntPieceTest, PathTablesThatCannotBeFollowedLeaveThePieceStill) {
    static const HuntPiecePath square[1] = {{0, 4, kSquare}};
    static const HuntPiecePath unfollowed[1] = {{1, 4, kSquare}};
    static const HuntPiecePath empty[1] = {{0, 0, kSquare}};
    static const HuntPiecePath negative[1] = {{0, -5, kSquare}};
    static const HuntPiecePath noPoints[1] = {{0, 4, nullptr}};
    static const HuntPiecePathTable zero{0, square}, below{-3, square}, kindOne{1, unfollowed}, noneInPath{1, empty},
        negativeCount{1, negative}, nullPoints{1, noPoints}, nullRows{2, nullptr};
    const HuntPiecePathTable* const tables[] = {nullptr,     &zero,          &below,      &kindOne,
                                                &noneInPath, &negativeCount, &nullPoints, &nullRows};
    for (const HuntPiecePathTable* table : tables) {
        SCOPED_TRACE(table ? table->count : 99);
        FreeSetObject();
        FreeAllTasks();
        SweepDeferredFree(1);
        FreeSetData(data_);
        data_ = nullptr;
        CollisionResetAll();
        player_.Make(0);
        HuntPiecePaths = table;
        SetEntrySpec e = Piece(7, 2, 300.0f);
        e.scale[0] = -7.0f;
        Place({e});
        player_.task->objectWork->pos = {300.0f, 200.0f, 0.0f};
        for (int i = 0; i < 3; ++i) Step();
        Task* t = PieceTask(0);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(GemstonePathWorkOf(t), nullptr);
        EXPECT_EQ(t->objectWork->pos.x, 300.0f);
    }
}

TEST_F(HuntPieceTest, SavedSegmentBeyondThePointsStartsAtSegmentZero) {
    static const HuntPiecePath paths[1] = {{0, 4, kSquare}};
    static const HuntPiecePathTable table{1, paths};
    HuntPiecePaths = &table;
    Place({Piece(7, 3, 0.0f)});
    SetObjectSlots[0].savedByte = 200;
    player_.task->objectWork->pos = {0.0f, 200.0f, 0.0f};
    Step();
    ASSERT_NE(PieceTask(0), nullptr);
    const GemstonePathWork* w = GemstonePathWorkOf(PieceTask(0));
    ASSERT_NE(w, nullptr);
    EXPECT_NEAR(w->position.x, -2.0f, 1e-4);  // (3, 0, 0) less the centre
    EXPECT_NEAR(w->position.z, -5.0f, 1e-4);
    EXPECT_EQ(PieceTask(0)->spare[1], 0u);
}

TEST_F(HuntPieceTest, WithoutAManagerCandidatesKeepAskingAndAnEnemyPieceGoes) {
    ASSERT_EQ(HuntManager, nullptr);
    Place({Piece(1, 1, 0.0f), Piece(0, 2, 20.0f), Piece(10, 3, 40.0f), Piece(21, 4, 60.0f)});  // 21: kind 10
    player_.task->objectWork->pos = {0.0f, 200.0f, 0.0f};
    for (int i = 0; i < 5; ++i) Step();
    ASSERT_NE(PieceTask(0), nullptr);
    ASSERT_NE(PieceTask(1), nullptr);
    EXPECT_EQ(PieceTask(0)->objectWork->nextAction, kGemPhaseAsking);
    EXPECT_EQ(PieceTask(1)->objectWork->nextAction, kGemPhaseAsking);
    EXPECT_EQ(PieceTask(2), nullptr);
    EXPECT_EQ(PieceTask(3), nullptr);
    // Touching a silent candidate collects nothing.
    Touch({0.0f, 0.0f, 0.0f}, 3);
    EXPECT_NE(PieceTask(0), nullptr);
}

TEST_F(HuntPieceTest, GetSignLives120FramesThenGrowsPastFourAndEnds) {
    StartGemstoneGetSign(0, 2);
    StartGemstoneGetSign(2, 1);  // not a player of the hunt: nothing
    Task* sign = nullptr;
    int signs = 0;
    for (Task* t = TaskLevelHeads[3]; t; t = t->next == TaskLevelHeads[3] ? nullptr : t->next)
        if (t->exec == GemstoneGetSign) {
            sign = t;
            ++signs;
        }
    ASSERT_EQ(signs, 1);
    ASSERT_NE(sign, nullptr);
    player_.task->objectWork->pos = {1.0f, 2.0f, 3.0f};
    ExecTaskLevel(3);  // the first frame: size 0
    int frames = 0;
    float highest = 0.0f;
    while (frames < 400) {
        ExecTaskLevel(3);
        ++frames;
        if (sign->exec != GemstoneGetSign) break;  // freed
        highest = std::fmax(highest, sign->objectWork->pos.y);
        if (frames <= 120) {
            EXPECT_LE(sign->objectWork->scale.x, 1.2f + 1e-6f) << frames;
        }
    }
    EXPECT_EQ(frames, 120 + 29);
    // Above the body: its radius 3, 2 more, and 3.8 for each unit of size.
    EXPECT_GT(highest, 2.0f + 3.0f + 2.0f + 3.8f * 4.0f - 0.5f);
    SweepDeferredFree(0);
}

TEST_F(HuntPieceTest, StagesFillThePieceHooksWhenEmptyAndClearOnlyTheirOwn) {
    CommonObjectHooks[3] = nullptr;
    CommonObjectHooks[4] = nullptr;
    FillCommonObjectHooks();
    EXPECT_EQ(CommonObjectHooks[3], reinterpret_cast<CommonObjectHook>(&ObjectGemstone));
    EXPECT_EQ(CommonObjectHooks[4], reinterpret_cast<CommonObjectHook>(&StartGemstoneGetSign));
    ReleaseCommonObjectHooks();
    EXPECT_EQ(CommonObjectHooks[3], nullptr);
    EXPECT_EQ(CommonObjectHooks[4], nullptr);
    // A hook another stage put there is neither replaced nor cleared.
    auto other = reinterpret_cast<CommonObjectHook>(&GemstoneGetSign);
    CommonObjectHooks[4] = other;
    FillCommonObjectHooks();
    EXPECT_EQ(CommonObjectHooks[4], other);
    ReleaseCommonObjectHooks();
    EXPECT_EQ(CommonObjectHooks[4], other);
    for (CommonObjectHook& h : CommonObjectHooks) h = nullptr;
}

// ---- Drawing

// A flat square of one vertex colour (type 35, red-high) facing the camera. The
// model and its lists lie below 4 GiB (32-bit references).
struct FlatSquare {
    lowtest::LowVector<uint32_t> vwords;
    lowtest::LowVector<uint16_t> pwords;
    lowtest::LowObject<VxChunkModel> modelRecord;
    VxChunkModel& model = *modelRecord;
    FlatSquare(float half, uint32_t rgba) {
        using fixture::ChunkVertex;
        const std::vector<ChunkVertex> v = {{{-half, half, 0}, {0, 0, 1}},
                                            {{-half, -half, 0}, {0, 0, 1}},
                                            {{half, half, 0}, {0, 0, 1}},
                                            {{half, -half, 0}, {0, 0, 1}}};
        vwords = lowtest::ToLow(fixture::VertexChunkList().Colors(0, v, std::vector<uint32_t>(4, rgba)).Finish());
        pwords = lowtest::ToLow(fixture::PolygonChunkList().Strips(64, 0, {4}, {{0}, {1}, {2}, {3}}).Finish());
        model.vlist = reinterpret_cast<int32_t*>(vwords.data());
        model.plist = reinterpret_cast<int16_t*>(pwords.data());
    }
};

class HuntPieceDrawTest : public modeltest::ModelScene {
protected:
    void SetUp() override {
        ModelScene::SetUp();
        InstallAllocatorTable();
        FreeAllTasks();
        ResetHuntPieceLook();
        savedModel_ = HuntPieceModel;
    }
    void TearDown() override {
        HuntPieceModel = savedModel_;
        FreeAllTasks();
        SweepDeferredFree(1);
        ModelScene::TearDown();
    }
    VxChunkModel* savedModel_ = nullptr;
};

TEST_F(HuntPieceDrawTest, CommonModelGetsAWhiteSheenWhereItFacesTheCamera) {
    // Dark red corners one unit off the middle, the model's centre 10 behind:
    // seen from the camera 10 in front, each corner's outward direction
    // (1, 1, 10) and its view direction (1, 1, -10) meet at cos = 98 / 102.
    FlatSquare square(1.0f, 0x400000FFu);
    square.model.center[2] = -10.0f;
    HuntPieceModel = &square.model;
    const double f = 98.0 / 102.0, s = f * f;
    const uint32_t r = 64 + uint32_t(191.0 * s), g = uint32_t(255.0 * s);
    const uint32_t want = 0xFF000000u | (r << 16) | (g << 8) | g;
    int cx, cy;
    Project(0.0f, 0.0f, &cx, &cy);
    for (bool sheen : {true, false}) {
        ClearFrame();
        ASSERT_TRUE(vxPushMatrix());
        vxTranslate(vxCurrentMatrix(), 0.0f, 0.0f, -5.0f);
        DrawHuntPieceLook(0, sheen);
        vxPopMatrix();
        const auto frame = Frame();
        const uint32_t expected = sheen ? want : 0xFF400000u;
        EXPECT_TRUE(modeltest::Near(Pixel(frame, cx, cy), expected, 3))
            << sheen << " " << std::hex << Pixel(frame, cx, cy) << " want " << expected;
    }
}

TEST_F(HuntPieceDrawTest, OnlyAHuntedPieceIsDrawn) {
    FlatSquare square(0.5f, 0x00FF00FFu);
    HuntPieceModel = &square.model;
    HuntPieceLooks.spinStep = 0;
    Task* pieces[3];
    const float xs[3] = {-1.5f, 0.0f, 1.5f};
    const uint8_t phases[3] = {kGemPhaseHunted, kGemPhaseSilent, kGemPhaseAsking};
    for (int i = 0; i < 3; ++i) {
        pieces[i] = CreateTaskWithWorks(kTaskWorkObject, 2, ObjectGemstone, "GEMSTONE");
        pieces[i]->objectWork->action = kGemOriginSpawned;  // no range test
        pieces[i]->objectWork->ang.x = (1 << 8) | i;
        pieces[i]->objectWork->pos = {xs[i], 0.0f, 0.0f};
        ExecTaskLevel(2);
        pieces[i]->objectWork->nextAction = phases[i];
    }
    ClearFrame();
    for (Task* t : pieces) {
        ASSERT_NE(t->sortedDisplay, nullptr);
        t->sortedDisplay(t);
    }
    const auto frame = Frame();
    for (int i = 0; i < 3; ++i) {
        int px, py;
        Project(xs[i], 0.0f, &px, &py);
        const uint32_t want = i == 0 ? 0xFF00FF00u : 0xFF000000u;
        EXPECT_TRUE(modeltest::Near(Pixel(frame, px, py), want, 4)) << i << " " << std::hex << Pixel(frame, px, py);
    }
}

}  // namespace
