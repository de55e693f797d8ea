// Stage 3's collapsing cliff with stand-in players: a player within |scale x|
// of the point 520 above it triggers it; each piece waits for its delay,
// shakes 90 frames (depth 0, the wobble of the shake), then sinks to its
// table's depth (the first table, the second with x angle bit 0, the third
// in mission 4), staying solid and handing its riders its move; a time stop
// freezes it; every 13th stage frame until all six have landed, players in
// the band x 9900..10790 within 1000 horizontally rumble; an empty land pool
// leaves the pieces drawn and sinking but not solid; a failed allocation
// leaves the loader to try again; freeing it gives every node back.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/crt.h"
#include "port/vx_dlist.h"
#include "port/vx_object.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/memory.h"
#include "src/kernel/task.h"
#include "src/kernel/world_freeze.h"
#include "src/land/land.h"
#include "src/land/land_ground.h"
#include "src/object/set.h"
#include "src/sound/sound.h"
#include "src/stg03/cliff.h"
#include "src/stg03/stg03_data.h"
#include "tests/support/effect_scene.h"
#include "tests/support/jungle_scene.h"
#include "tests/support/model_scene.h"
#include "tests/support/scenery_scene.h"

namespace {

constexpr Stg03Data kCliffTestSolids[kCliffPieces] = {
    Stg03Data::CliffPiece0Solid, Stg03Data::CliffPiece1Solid, Stg03Data::CliffPiece2Solid,
    Stg03Data::CliffPiece3Solid, Stg03Data::CliffPiece4Solid, Stg03Data::CliffPiece5Solid,
};

// The tables as given, row by row: depth, speed limit, delay.
struct CliffTestRow {
    float depth, limit;
    int32_t delay;
};
constexpr CliffTestRow kCliffTestFirst[6] = {{-1980, -1.30f, 0},  {-1810, -1.25f, 0}, {-1620, -1.12f, 0},
                                             {-1270, -1.10f, 16}, {-400, -1.20f, 48}, {-340, -1.01f, 144}};
constexpr CliffTestRow kCliffTestSecond[6] = {{-400, -0.45f, 0},   {-370, -0.30f, 52},  {-330, -0.27f, 64},
                                              {-300, -0.24f, 128}, {-260, -0.28f, 352}, {-180, -0.24f, 400}};
constexpr CliffTestRow kCliffTestThird[6] = {{-1980, -1.75f, 0},  {-1810, -1.15f, 22}, {-1620, -1.08f, 48},
                                             {-1270, -1.00f, 64}, {-400, -1.10f, 128}, {-340, -0.91f, 176}};

class CliffRig : public scenerytest::SceneryScene {
protected:
    void SetUp() override {
        SceneryScene::SetUp();
        if (HasFatalFailure()) return;
        for (auto& o : Stg03DataOverride) o = nullptr;
        savedFrame_ = StageFrameCounter;
        savedMission_ = MissionNumber;
        StageFrameCounter = 1;
        MissionNumber = 0;
        ResetSoundCallRecord();
    }
    void TearDown() override {
        for (auto& o : Stg03DataOverride) o = nullptr;
        StageFrameCounter = savedFrame_;
        MissionNumber = savedMission_;
        SetAllocationFailureAfter(-1);
        SceneryScene::TearDown();
    }
    // Piece n's solid: a square of half size 40 whose node is offset by
    // (100 n, 0, 0).
    void SupplySolids() {
        for (int i = 0; i < kCliffPieces; ++i) {
            solids_[i].node.pos[0] = 100.0f * float(i);
            Stg03DataOverride[int(kCliffTestSolids[i])] = &solids_[i].node;
        }
    }
    Task* LoadCliff(VxVector at, float trigger, int32_t angX = 0) {
        Task* t = Place(&CliffLoad, at, {angX, 0, 0}, kTaskWorkObject | kTaskWorkAux);
        if (t == nullptr) return nullptr;
        t->objectWork->scale = {trigger, 0, 0};
        t->exec(t);
        return t;
    }
    void Frame() {
        ++StageFrameCounter;
        ExecTaskLevel(2);
        SweepDeferredFree(0);
    }
    static std::vector<Task*> Pieces(const Task* cliff) {
        std::vector<Task*> out;
        Task* c = cliff->child;
        if (c == nullptr) return out;
        do {
            out.push_back(c);
            c = c->next;
        } while (c != cliff->child);
        return out;
    }
    static int FreePoolNodes() {
        int n = 0;
        for (int i = 0; i < kLandObjectPoolSize; ++i) n += LandObjectUsed[i] == 0 ? 1 : 0;
        return n;
    }
    scenerytest::SolidSquare solids_[kCliffPieces] = {{40, 0, 30}, {40, 0, 30}, {40, 0, 30},
                                                      {40, 0, 30}, {40, 0, 30}, {40, 0, 30}};
    uint32_t savedFrame_ = 0;
    uint8_t savedMission_ = 0;
};

TEST_F(CliffRig, TheTablesAreTheGivenOnes) {
    const struct {
        const CliffTiming* table;
        const CliffTestRow* rows;
    } tables[] = {{kCliffTimingFirst, kCliffTestFirst},
                  {kCliffTimingSecond, kCliffTestSecond},
                  {kCliffTimingThird, kCliffTestThird}};
    for (const auto& t : tables)
        for (int i = 0; i < 6; ++i) {
            EXPECT_EQ(t.table[i].heightOffset, 0.0f);
            EXPECT_EQ(t.table[i].restDepth, t.rows[i].depth);
            EXPECT_EQ(t.table[i].speedLimit, t.rows[i].limit);
            EXPECT_EQ(t.table[i].delay, t.rows[i].delay);
        }
}

// Triggered within |scale x| of the point 520 above, not before.
TEST_F(CliffRig, APlayerNearThePointAboveTriggersIt) {
    SupplySolids();
    Task* cliff = LoadCliff({0, 0, 0}, -150.0f);
    ASSERT_NE(CliffWorkOf(cliff), nullptr);
    ASSERT_EQ(Pieces(cliff).size(), 6u);
    EXPECT_EQ(cliff->setEntry->savedByte, 1);
    SetPlayer(0, 0, {0, 520.0f + 150.5f, 0});
    for (int f = 0; f < 5; ++f) Frame();
    EXPECT_EQ(cliff->objectWork->action, 0);
    EXPECT_EQ(cliff->objectWork->spare, 0);
    SetPlayer(0, 0, {0, 520.0f + 149.5f, 0});
    Frame();
    EXPECT_EQ(cliff->objectWork->action, 1);
    Frame();
    EXPECT_EQ(cliff->objectWork->spare, 1);
}

// Each table: every piece waits for its delay, shakes 90 frames at depth 0,
// then sinks to its depth, the landed bits collecting; the land copy
// follows (placement + depth + wobble + offset) and hands the riders its
// move.
TEST_F(CliffRig, PiecesSinkToTheirTablesDepthsAfterTheirDelays) {
    const struct {
        int32_t angX;
        uint8_t mission;
        const CliffTestRow* rows;
    } cases[] = {{0, 0, kCliffTestFirst}, {1, 0, kCliffTestSecond}, {0, 4, kCliffTestThird}, {3, 4, kCliffTestSecond}};
    for (const auto& k : cases) {
        MissionNumber = k.mission;
        SupplySolids();
        Task* cliff = LoadCliff({10, 2000, 20}, 5000.0f, k.angX);
        CliffWork* w = CliffWorkOf(cliff);
        ASSERT_NE(w, nullptr);
        Frame();  // the pieces load; the cliff triggers
        ASSERT_EQ(cliff->objectWork->action, 1);
        std::vector<Task*> pieces = Pieces(cliff);
        ASSERT_EQ(pieces.size(), 6u);
        int32_t started[6] = {-1, -1, -1, -1, -1, -1};
        float lastY[6];
        for (int i = 0; i < 6; ++i) lastY[i] = w->land[i]->node.pos[1];
        for (int f = 0; f < 4000 && cliff->objectWork->nextAction != kCliffAllLanded; ++f) {
            const uint16_t counter = cliff->objectWork->spare;
            Frame();
            for (Task* p : pieces) {
                const int i = p->objectWork->character;
                const CliffDrop& d = w->drop[i];
                if (d.frame == 1 && started[i] < 0) started[i] = counter;
                if (d.frame >= 1 && d.frame <= 90) {
                    EXPECT_EQ(d.depth, 0.0f);
                }
                const VxObject& land = w->land[i]->node;
                EXPECT_NEAR(land.pos[1], 2000.0f + d.depth + d.wobble, 1e-3f);
                EXPECT_FLOAT_EQ(land.pos[0], 10.0f + 100.0f * float(i));
                EXPECT_FLOAT_EQ(LandCarryOf(p, 0)->positionChange.y, land.pos[1] - lastY[i]);
                EXPECT_FLOAT_EQ(LandCarryOf(p, 1)->positionChange.y, land.pos[1] - lastY[i]);
                lastY[i] = land.pos[1];
                EXPECT_GE(d.depth, k.rows[i].depth);
                EXPECT_GE(d.speed, k.rows[i].limit);
            }
        }
        EXPECT_EQ(cliff->objectWork->nextAction, kCliffAllLanded);
        for (int i = 0; i < 6; ++i) {
            // The first active frame comes when the counter (before the
            // frame's count) reaches the delay.
            EXPECT_EQ(started[i], k.rows[i].delay) << i;
            EXPECT_EQ(w->drop[i].depth, k.rows[i].depth) << i;
            EXPECT_NE(EntryOf(pieces[i]), nullptr);
            EXPECT_EQ(AttributeOf(pieces[i]), 0x08000001u);  // radius 30: no size class
        }
        ResetWorld();
    }
}

// The shake's wobble: 4 sin((1.5 f 90 + 90) degrees) while 1.5 f <= 1
// (f = frame / 90), times sin(40 frame degrees); the sink's speed grows by
// 0.003 x the limit a frame to the limit, its wobble sin(48 (frame - 90)
// degrees) x 0.18.
TEST_F(CliffRig, ShakeAndSinkFollowTheirCurves) {
    SupplySolids();
    Task* cliff = LoadCliff({0, 0, 0}, 5000.0f);
    CliffWork* w = CliffWorkOf(cliff);
    Frame();
    const double degrees = 3.14159265358979 / 180.0;
    double speed = 0.0, depth = 0.0;
    for (int frame = 1; frame <= 200; ++frame) {
        Frame();
        const CliffDrop& d = w->drop[0];
        ASSERT_EQ(d.frame, frame);
        double wobble;
        if (frame <= 90) {
            const double f = frame / 90.0;
            const double amplitude = f * 1.5 <= 1.0 ? 4.0 * std::sin((f * 135.0 + 90.0) * degrees) : 0.0;
            wobble = std::sin(frame * 40.0 * degrees) * amplitude;
        } else {
            depth += speed;
            speed = std::max(speed + 0.003 * -1.30, -1.30);
            wobble = std::sin((frame - 90) * 48.0 * degrees) * 0.18;
        }
        EXPECT_NEAR(d.wobble, wobble, 1e-4) << frame;
        EXPECT_NEAR(d.depth, depth, 1e-3) << frame;
        EXPECT_NEAR(d.speed, speed, 1e-5) << frame;
    }
}

// A time stop freezes the trigger count and the pieces; the ride is zero.
TEST_F(CliffRig, ATimeStopFreezesIt) {
    SupplySolids();
    Task* cliff = LoadCliff({0, 0, 0}, 5000.0f);
    CliffWork* w = CliffWorkOf(cliff);
    for (int f = 0; f < 120; ++f) Frame();
    const CliffWork kept = *w;
    const uint16_t counter = cliff->objectWork->spare;
    TimeStopMask = 1;
    for (int f = 0; f < 30; ++f) {
        Frame();
        EXPECT_EQ(cliff->objectWork->spare, counter);
        for (int i = 0; i < 6; ++i) {
            EXPECT_EQ(w->drop[i].frame, kept.drop[i].frame);
            EXPECT_EQ(w->drop[i].depth, kept.drop[i].depth);
            EXPECT_EQ(w->drop[i].wobble, kept.drop[i].wobble);
        }
        for (Task* p : Pieces(cliff)) EXPECT_EQ(LandCarryOf(p, 0)->positionChange.y, 0.0f);
    }
    TimeStopMask = 0;
    Frame();
    EXPECT_EQ(cliff->objectWork->spare, counter + 1);
}

// The rumble: every 13th stage frame while pieces are still sinking, one
// call (value 15, 1 frame, strength 1) for each player inside the band and
// within 1000 horizontally, player 0 first.
TEST_F(CliffRig, OnlyPlayersInTheBandRumble) {
    const struct {
        VxVector p0, p1;
        std::vector<int32_t> rumbling;  // the players in the band, in order
    } cases[] = {
        {{10000, 0, 500}, {0, 5000, 0}, {0}},
        {{10000, 0, 500}, {10700, 900, -600}, {0, 1}},
        {{9899, 0, 0}, {10791, 0, 0}, {}},
        {{10500, 0, 950}, {9900, 0, 0}, {1}},
        {{10790, -3000, 0}, {10400, 0, 900}, {0, 1}},
        {{10000, 0, 1000.5f}, {0, 5000, 0}, {}},
    };
    for (const auto& k : cases) {
        SupplySolids();
        MakePlayer(1);
        SetPlayer(0, 0, k.p0, 0);
        SetPlayer(0, 0, k.p1, 1);
        Task* cliff = LoadCliff({10000, 0, 0}, 100000.0f);
        ASSERT_EQ(cliff->exec, &CliffExec);
        Frame();
        ASSERT_EQ(cliff->objectWork->action, 1);
        StageFrameCounter = 130;  // the next frame is 131: the first multiple of 13 comes at 143
        ResetSoundCallRecord();
        for (int f = 0; f < 26; ++f) Frame();
        EXPECT_EQ(SoundCallCount("Vibrate"), 2 * int(k.rumbling.size())) << k.p0.x << " " << k.p1.x;
        // Two rumbles (frames 143 and 156), each naming the players in the band.
        std::vector<VibrateCall> expected;
        for (int rumble = 0; rumble < 2; ++rumble)
            for (int32_t p : k.rumbling) expected.push_back({p, 15, 1, 1});
        EXPECT_EQ(VibrateCallRecord(), expected) << k.p0.x << " " << k.p1.x;
        // Once every piece has landed the rumble stops.
        cliff->objectWork->nextAction = kCliffAllLanded;
        for (Task* p : Pieces(cliff)) p->exec = &EmptyFunction;
        ResetSoundCallRecord();
        for (int f = 0; f < 26; ++f) Frame();
        EXPECT_EQ(SoundCallCount("Vibrate"), 0);
        EXPECT_TRUE(VibrateCallRecord().empty());
        ResetWorld();
    }
}

// With the pool empty the pieces load, sink and land without entries; the
// pool is as it was after the cliff goes.
TEST_F(CliffRig, EmptyPoolLeavesPiecesDrawnButNotSolid) {
    SupplySolids();
    std::vector<LandObjectNode*> taken;
    while (LandObjectNode* n = AllocLandObject()) taken.push_back(n);
    const int entries = LandDynamicCount;
    Task* cliff = LoadCliff({0, 0, 0}, 5000.0f);
    CliffWork* w = CliffWorkOf(cliff);
    for (int f = 0; f < 2500 && cliff->objectWork->nextAction != kCliffAllLanded; ++f) Frame();
    EXPECT_EQ(cliff->objectWork->nextAction, kCliffAllLanded);
    EXPECT_EQ(LandDynamicCount, entries);
    for (Task* p : Pieces(cliff)) {
        EXPECT_EQ(w->land[p->objectWork->character], nullptr);
        EXPECT_EQ(p->display, &CliffPieceDisplay);
    }
    FreeTask(cliff);
    SweepDeferredFree(1);
    for (LandObjectNode* n : taken) FreeLandObject(n);
    EXPECT_EQ(FreePoolNodes(), kLandObjectPoolSize);
}

// A failed allocation at any point of the load leaves the loader in place
// with nothing held; the next frame loads it whole. Freeing it returns its
// six nodes and entries.
TEST_F(CliffRig, AFailedAllocationRetriesNextFrame) {
    SupplySolids();
    const int entries = LandDynamicCount;
    for (int32_t allowed = 0; allowed <= 30; ++allowed) {
        Task* cliff = Place(&CliffLoad, {0, 0, 0}, {0, 0, 0}, kTaskWorkObject | kTaskWorkAux);
        ASSERT_NE(cliff, nullptr);
        const size_t held = GameBlocksHeld();
        SetAllocationFailureAfter(allowed);
        cliff->exec(cliff);
        SetAllocationFailureAfter(-1);
        // The record fails first, then the first piece.
        if (allowed <= 1) {
            EXPECT_EQ(cliff->exec, &CliffLoad) << allowed;
        }
        if (cliff->exec == &CliffLoad) {
            EXPECT_EQ(cliff->child, nullptr) << allowed;
            EXPECT_EQ(cliff->userWork, nullptr) << allowed;
            SweepDeferredFree(1);  // the pieces made before the failure
            EXPECT_EQ(GameBlocksHeld(), held) << allowed;
            cliff->exec(cliff);
        }
        ASSERT_EQ(cliff->exec, &CliffExec) << allowed;
        ASSERT_EQ(Pieces(cliff).size(), 6u);
        Frame();
        EXPECT_EQ(LandDynamicCount, entries + 6);
        EXPECT_EQ(FreePoolNodes(), kLandObjectPoolSize - 6);
        FreeTask(cliff);
        SweepDeferredFree(1);
        EXPECT_EQ(LandDynamicCount, entries);
        EXPECT_EQ(FreePoolNodes(), kLandObjectPoolSize);
    }
}

// The dust: in a piece's first shake frame four draws for each root vertex
// at a model height of 500 or more; none while it shakes on; while it sinks
// one draw a high vertex, then four more below 0.01 (a puff), else one more
// and, below 0.06, three more (debris). Only piece 0 has a draw tree here.
TEST_F(CliffRig, DustDrawsFollowTheHighVertices) {
    SupplySolids();
    // Corners at heights 600, 0, 600 and 0 (x -1 .. 1): two high vertices.
    modeltest::ColourMeshQuad quad(-1.0f, 1.0f, 0.0f, 600.0f, 90, 90, 90);
    lowtest::LowObject<VxObject> tree;
    tree->model = &quad.model;
    tree->scl[0] = tree->scl[1] = tree->scl[2] = 1.0f;
    Stg03DataOverride[int(Stg03Data::CliffPiece0Tree)] = tree.get();
    Task* cliff = LoadCliff({0, 0, 0}, 5000.0f);
    Frame();  // the pieces load; the cliff triggers
    constexpr uint32_t kSeed = 77;
    std::vector<int> ref(4000);
    crt::srand(kSeed);
    for (int& r : ref) r = crt::rand();
    crt::srand(kSeed);
    Frame();  // the first shake frame
    ASSERT_EQ(CliffWorkOf(cliff)->drop[0].frame, 1);
    size_t at = 2 * 4;
    EXPECT_EQ(crt::rand(), ref[at++]);
    crt::srand(kSeed);
    for (int f = 2; f <= 90; ++f) Frame();
    EXPECT_EQ(crt::rand(), ref[0]);  // nothing drawn while it shakes on
    crt::srand(kSeed);
    at = 0;
    for (int f = 91; f <= 250; ++f) {
        Frame();
        for (int v = 0; v < 2; ++v) {
            if (float(ref[at++]) / 32768.0f < 0.01f) {
                at += 4;
            } else if (float(ref[at++]) / 32768.0f < 0.06f) {
                at += 3;
            }
        }
    }
    ASSERT_EQ(CliffWorkOf(cliff)->drop[0].frame, 250);
    EXPECT_EQ(crt::rand(), ref[at]);
}

// ---- Pictures ----

class CliffDrawTest : public jungletest::JungleDrawScene {};

// A piece is drawn at the placement sunk by depth + wobble, its draw tree's
// root at the root's offset and its child at its own.
TEST_F(CliffDrawTest, PieceIsDrawnSunkByItsDrop) {
    modeltest::ColourMeshQuad rootQuad(-0.1f, 0.1f, -0.1f, 0.1f, 0, 0, 255);
    modeltest::ColourMeshQuad partQuad(-0.1f, 0.1f, -0.1f, 0.1f, 255, 0, 0);
    lowtest::LowVector<VxObject> nodes(2);
    nodes[0].model = &rootQuad.model;
    nodes[0].pos[0] = 0.5f;
    nodes[0].child = &nodes[1];
    nodes[1].model = &partQuad.model;
    nodes[1].pos[1] = 0.4f;
    for (VxObject& n : nodes) n.scl[0] = n.scl[1] = n.scl[2] = 1.0f;
    Stg03DataOverride[int(Stg03Data::CliffPiece2Tree)] = &nodes[0];
    Task* cliff = CreateTaskWithWorks(kTaskWorkObject, 2, &EmptyFunction, "cliff");
    auto* w = static_cast<CliffWork*>(CallocTagged(1, sizeof(CliffWork), __FILE__, __LINE__));
    cliff->userWork = reinterpret_cast<TaskUserWork*>(w);
    Task* piece = CreateChildTask(kTaskWorkObject | kTaskWorkAux, &EmptyFunction, cliff);
    piece->objectWork->character = 2;
    piece->objectWork->pos = {-0.5f, 0.3f, 0.0f};
    w->drop[2].depth = -0.5f;
    w->drop[2].wobble = -0.1f;
    vxClearDisplayListCache();
    ClearFrame();
    CliffPieceDisplay(piece);
    const auto frame = Frame();
    // The root at (0, -0.3), the part 0.4 above it.
    EXPECT_TRUE(modeltest::Near(At(frame, 0.0f, -0.3f), 0x0000FFu, 8)) << std::hex << At(frame, 0.0f, -0.3f);
    EXPECT_TRUE(modeltest::Near(At(frame, 0.0f, 0.1f), 0xFF0000u, 8)) << std::hex << At(frame, 0.0f, 0.1f);
    EXPECT_EQ(At(frame, 0.0f, 0.3f), 0u);
    EXPECT_EQ(At(frame, -0.5f, 0.3f), 0u);
    FreeTask(cliff);
    SweepDeferredFree(1);
}

}  // namespace
