// Stage 44's movers: the loop walk wraps the last point into the first
// without a jump, passes segments of length 0 and walks no loop of 0 points;
// the manager makes lorry A (loop 0, piece 2), lorry B (loop 1, piece 1)
// and the boxes (loop 2, piece 0), stage 50 lorry A only; the lorry keeps
// 1.2 a frame after a first frame of 0, the box settles at 1.47 (speed +=
// 0.03, x 0.98); a rider's ride record carries him through the part's turn;
// the parts' sounds (effect 0 owned by the part's record, effect 1 every
// 120 frames owned by its task) only while a player is within 400.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "port/render/render_device.h"
#include "port/vx_angle.h"
#include "port/vx_pointlight.h"
#include <cstring>
#include "port/vx_math.h"
#include "src/kernel/game_flow.h"
#include "src/land/land_ground.h"
#include "src/land/pathctrl.h"
#include "src/object/o_gemstone.h"
#include "src/sound/sound.h"
#include "src/stg44/lorries.h"
#include "src/stg44/stg44_data.h"
#include "tests/support/fire_kinds_scene.h"
#include "tests/support/low_object.h"
#include "tests/support/flat_quad.h"
#include "tests/support/model_scene.h"
#include "tests/support/scenery_scene.h"

namespace {

void ClearMoverOverrides44() {
    for (auto& o : Stg44DataOverride) o = nullptr;
    for (auto& o : Stg50DataOverride) o = nullptr;
}

// Closed loops of format-1 points below 4 GiB, one record after the other.
struct MoverTestLoops {
    std::vector<lowtest::LowVector<PathPoint>> points;
    lowtest::LowVector<PathRecord> records;
    explicit MoverTestLoops(const std::vector<std::vector<VxVector>>& loops) : points(loops.size()) {
        records.resize(loops.size());
        for (size_t k = 0; k < loops.size(); ++k) {
            const auto& at = loops[k];
            for (size_t i = 0; i < at.size(); ++i) {
                const VxVector& a = at[i];
                const VxVector& b = at[(i + 1) % at.size()];
                points[k].push_back(PathPoint{0, 0, VecDistance(a, b), a});
            }
            records[k].kind = 1;
            records[k].count = int16_t(at.size());
            records[k].points = points[k].empty() ? nullptr : points[k].data();
        }
    }
};

std::vector<VxVector> MoverCircle(VxVector centre, float radius, int count) {
    std::vector<VxVector> out;
    for (int i = 0; i < count; ++i) {
        const double a = 2.0 * 3.14159265358979 * i / count;
        out.push_back({centre.x + float(radius * std::sin(a)), centre.y, centre.z + float(radius * std::cos(a))});
    }
    return out;
}

// ---- The loop walk

TEST(Stg44LoopWalk, TheLastPointPassesIntoTheFirstWithoutAJump) {
    // A square of side 100: point 3 (0, 0, 100) joins point 0 (the origin).
    MoverTestLoops loops({{{0, 0, 0}, {100, 0, 0}, {100, 0, 100}, {0, 0, 100}}});
    const PathRecord* path = &loops.records[0];
    const struct {
        int32_t index;
        float fraction, distance;
        int32_t wrapped;  // the sample's point, taken round the loop
        VxVector at;
    } cases[] = {
        {3, 0.5f, 30.0f, 3, {0, 0, 20}},      // along the joining segment
        {3, 0.5f, 60.0f, 0, {10, 0, 0}},      // through point 0 into the first segment
        {0, 0.1f, -20.0f, 3, {0, 0, 10}},     // backwards out of point 0
        {7, 0.0f, 450.0f, 3, {0, 0, 50}},     // a whole turn more changes no sample
        {-1, 0.25f, 0.0f, 3, {0, 0, 75}},     // an index below 0 gains the count
        {400, 0.0f, 100.0f, 0, {100, 0, 0}},  // the stored index is never wrapped
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index * 1000 + int(c.distance));
        int32_t index = c.index;
        float fraction = c.fraction;
        VxVector at{};
        EXPECT_EQ(stg44::AdvanceAlongLoopPath(path, &index, &fraction, c.distance, &at, nullptr, nullptr, nullptr), 0);
        EXPECT_EQ(stg44::WrapLoopIndex(index, 4), c.wrapped);
        EXPECT_NEAR(at.x, c.at.x, 1e-3f);
        EXPECT_NEAR(at.z, c.at.z, 1e-3f);
    }
    int32_t index = 400;
    float fraction = 0.0f;
    VxVector at{};
    stg44::AdvanceAlongLoopPath(path, &index, &fraction, 100.0f, &at, nullptr, nullptr, nullptr);
    EXPECT_GE(index, 400);
}

TEST(Stg44LoopWalk, SegmentsOfLengthZeroArePassedAndEmptyLoopsAreNotWalked) {
    // Point 1 repeats point 0: its segment has length 0 and is passed.
    MoverTestLoops loops({{{0, 0, 0}, {0, 0, 0}, {100, 0, 0}}, {}, {{5, 0, 5}, {5, 0, 5}}});
    int32_t index = 0;
    float fraction = 0.0f;
    VxVector at{};
    stg44::AdvanceAlongLoopPath(&loops.records[0], &index, &fraction, 40.0f, &at, nullptr, nullptr, nullptr);
    EXPECT_EQ(index, 1);
    EXPECT_NEAR(at.x, 40.0f, 1e-3f);
    EXPECT_TRUE(stg44::LoopPathWalked(&loops.records[0]));
    // No points, or no segment of any length, or another kind: not walked,
    // nothing changed, no endless wrap.
    PathRecord otherKind = loops.records[0];
    otherKind.kind = 0;
    for (const PathRecord* path : {&loops.records[1], &loops.records[2], &otherKind}) {
        EXPECT_FALSE(stg44::LoopPathWalked(path));
        index = 2;
        fraction = 0.5f;
        at = {7, 7, 7};
        stg44::AdvanceAlongLoopPath(path, &index, &fraction, 40.0f, &at, nullptr, nullptr, nullptr);
        EXPECT_EQ(index, 2);
        EXPECT_EQ(fraction, 0.5f);
        EXPECT_EQ(at.x, 7.0f);
    }
}

// ---- The movers

class Stg44MoverTest : public firetest::FireScene {
protected:
    void SetUp() override {
        FireScene::SetUp();
        if (HasFatalFailure()) return;
        CurrentStage = 44;
        ClearMoverOverrides44();
        for (auto* table : {&Stg44DataOverride, &Stg50DataOverride}) {
            (*table)[int(Stg44Data::LorryCab)] = &cab_.node;
            (*table)[int(Stg44Data::LorryTrailer)] = &trailer_.node;
            (*table)[int(Stg44Data::MoverBox)] = &box_.node;
            (*table)[int(Stg44Data::LoopPaths)] = loops_.records.data();
        }
    }
    void TearDown() override {
        ClearMoverOverrides44();
        FireScene::TearDown();
    }
    Task* Manager(TaskCallback exec) {
        Task* m = CreateTaskWithWorks(kTaskWorkObject, 2, exec, "ObjSetManExec");
        if (m != nullptr) m->exec(m);
        return m;
    }
    static std::vector<Task*> Children(Task* t) {
        std::vector<Task*> out;
        for (Task* c = t != nullptr ? t->child : nullptr; c != nullptr;) {
            out.push_back(c);
            c = c->next;
            if (c == t->child) break;
        }
        return out;
    }
    scenerytest::SolidSquare cab_{20.0f, 20.0f, 30.0f}, trailer_{25.0f, 15.0f, 35.0f}, box_{20.0f, 30.0f, 30.0f};
    // Three circles of 24 points round the player's neighbourhood.
    MoverTestLoops loops_{
        {MoverCircle({0, 0, 0}, 200.0f, 24), MoverCircle({0, 0, 0}, 150.0f, 24), MoverCircle({0, 0, 0}, 100.0f, 24)}};
};

TEST_F(Stg44MoverTest, TheManagerMakesTheTwoLorriesAndTheBoxesWithTheirPieces) {
    Task* m = Manager(&stg44::MoverManagerExec);
    ASSERT_NE(m, nullptr);
    const std::vector<Task*> movers = Children(m);
    ASSERT_EQ(movers.size(), 3u);
    const struct {
        TaskCallback exec;
        int loop, piece;
    } want[] = {{&stg44::LorryExec, 0, 2}, {&stg44::LorryExec, 1, 1}, {&stg44::BoxExec, 2, 0}};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        Task* front = movers[size_t(i)];
        EXPECT_EQ(front->objectWork->nextAction, stg44::kMoverFront);
        ASSERT_NE(stg44::MoverPathOf(front), nullptr);
        EXPECT_EQ(stg44::MoverPathOf(front)->points.get(), loops_.records[size_t(want[i].loop)].points.get());
        if (want[i].exec == &stg44::BoxExec) {
            Step();  // the box's load runs in the step
            EXPECT_EQ(front->exec, &stg44::BoxExec);
        } else {
            EXPECT_EQ(front->exec, want[i].exec);  // the lorries' loads run at once
        }
        const std::vector<Task*> back = Children(front);
        ASSERT_EQ(back.size(), 1u);
        EXPECT_EQ(back[0]->objectWork->nextAction, stg44::kMoverBack);
        const std::vector<Task*> pieces = Children(back[0]);
        ASSERT_EQ(pieces.size(), 1u);
        EXPECT_EQ(GemstoneIdOf(pieces[0]->objectWork->ang.x), want[i].piece);
        EXPECT_EQ(pieces[0]->objectWork->character, 255);
    }
    Step();  // with children the manager makes no more
    EXPECT_EQ(Children(m).size(), 3u);
}

// While a player is within 400 the riding piece is kept riding (state 4)
// and a piece the hunt left silent (sub-state 3) is asked again (1).
TEST_F(Stg44MoverTest, TheRidingPieceIsKeptRidingWhileAPlayerIsNear) {
    Task* m = Manager(&stg44::MoverManagerExec);
    ASSERT_NE(m, nullptr);
    Task* trailer = Children(Children(m)[0])[0];
    Task* piece = Children(trailer)[0];
    const struct {
        VxVector player;
        uint8_t action, phase;
    } cases[] = {{{0.0f, 0.0f, 5000.0f}, 0, kGemPhaseSilent}, {{0.0f, 0.0f, 0.0f}, 4, kGemPhaseAsking}};
    for (const auto& c : cases) {
        piece->exec = &EmptyFunction;  // the piece's own exec is the hunt's
        piece->objectWork->action = 0;
        piece->objectWork->nextAction = kGemPhaseSilent;
        PlayerAt(c.player);
        trailer->exec(trailer);
        EXPECT_EQ(piece->objectWork->action, c.action);
        EXPECT_EQ(piece->objectWork->nextAction, c.phase);
    }
    // The trailer carries it at (0, 35, -25) of its frame: 35 over its centre,
    // 25 behind it.
    const VxVector& c = trailer->objectWork->pos;
    const VxVector& p = piece->objectWork->pos;
    EXPECT_NEAR(p.y - c.y, 35.0f, 1e-3f);
    EXPECT_NEAR(std::hypot(p.x - c.x, p.z - c.z), 25.0f, 1e-3f);
}

TEST_F(Stg44MoverTest, StageFiftyHasLorryAAloneCarryingPieceTwo) {
    CurrentStage = 50;
    Task* m = Manager(&stg44::Stage50MoverManagerExec);
    ASSERT_NE(m, nullptr);
    const std::vector<Task*> movers = Children(m);
    ASSERT_EQ(movers.size(), 1u);
    EXPECT_EQ(movers[0]->exec, &stg44::LorryExec);
    ASSERT_NE(stg44::MoverPathOf(movers[0]), nullptr);
    EXPECT_EQ(stg44::MoverPathOf(movers[0])->points.get(), loops_.records[0].points.get());
    const std::vector<Task*> trailer = Children(movers[0]);
    ASSERT_EQ(trailer.size(), 1u);
    const std::vector<Task*> pieces = Children(trailer[0]);
    ASSERT_EQ(pieces.size(), 1u);
    EXPECT_EQ(GemstoneIdOf(pieces[0]->objectWork->ang.x), 2);
}

TEST_F(Stg44MoverTest, TheLorryKeepsOnePointTwoAndTheBoxSettlesAtOnePointFourSeven) {
    Task* m = Manager(&stg44::MoverManagerExec);
    ASSERT_NE(m, nullptr);
    Step();
    Task* lorry = Children(m)[0];
    Task* box = Children(m)[2];
    // The box's speed law worked out here: (s + 0.03) x 0.98 held to 1 .. 13.
    float s = 0.0f;
    for (int k = 0; k < 600; ++k) {
        const VxVector before = lorry->objectWork->pos;
        Step();
        const float moved = VecDistance(before, lorry->objectWork->pos);
        // A chord of the circle never exceeds the arc walked; the midpoint of
        // two samples 30 apart on a 24-gon cuts corners only a little.
        if (k >= 1) {
            EXPECT_LT(moved, 1.2f + 1e-3f) << k;
            EXPECT_GT(moved, 1.1f) << k;
        }
        s = (s + 0.03f) * 0.98f;
        s = s < 1.0f ? 1.0f : s > 13.0f ? 13.0f : s;
    }
    EXPECT_FLOAT_EQ(stg44::LorryWorkOf(lorry)->speed, 1.2f);
    EXPECT_NEAR(stg44::LorryWorkOf(box)->speed, s, 1e-4f);
    EXPECT_NEAR(stg44::LorryWorkOf(box)->speed, 1.47f, 1e-3f);
}

TEST_F(Stg44MoverTest, AMoverGoesRoundItsLoopWithoutAJump) {
    Task* m = Manager(&stg44::MoverManagerExec);
    ASSERT_NE(m, nullptr);
    Task* trailer = Children(Children(m)[1])[0];  // lorry B's, on the circle of 150
    // 150 x 2 pi / 1.2 = 785 frames a turn: two turns and a bit.
    int32_t startIndex = stg44::LorryWorkOf(trailer)->index;
    VxVector last = trailer->objectWork->pos;
    for (int k = 0; k < 1700; ++k) {
        Step();
        const VxVector now = trailer->objectWork->pos;
        ASSERT_LT(VecDistance(last, now), 1.2f + 1e-3f) << k;
        last = now;
    }
    EXPECT_GE(stg44::LorryWorkOf(trailer)->index - startIndex, 2 * 24);
}

TEST_F(Stg44MoverTest, ARiderOnATurningTrailerTurnsWithIt) {
    Task* m = Manager(&stg44::MoverManagerExec);
    ASSERT_NE(m, nullptr);
    Task* trailer = Children(Children(m)[2 - 2])[0];  // lorry A's, on the circle of 200
    for (int k = 0; k < 200; ++k) Step();
    // The rider 12 from the trailer's centre, across its heading, and 20 up.
    const VxVector c0 = trailer->objectWork->pos;
    const int32_t h0 = trailer->objectWork->ang.y;
    const VxVector rider = {c0.x + 12.0f, c0.y + 20.0f, c0.z - 5.0f};
    PlayerAt(rider);
    Step();
    const VxVector c1 = trailer->objectWork->pos;
    const int32_t h1 = trailer->objectWork->ang.y;
    const int32_t turn = int16_t(uint16_t(uint32_t(h1) - uint32_t(h0)));
    ASSERT_NE(turn, 0);  // it is turning round the circle
    const LandCarryRecord* r = LandCarryOf(trailer, 0);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->angleChange.y, turn);
    EXPECT_EQ(r->angleChange.x, 0);
    EXPECT_EQ(r->angleChange.z, 0);
    const VxVector moved = {rider.x + r->positionChange.x, rider.y + r->positionChange.y,
                            rider.z + r->positionChange.z};
    // A level part turns about its vertical axis: the rider keeps his height
    // over the part and his distance from its centre, and his offset turns by
    // the part's turn (angles by atan2(x, z), as the heading).
    EXPECT_NEAR(moved.y - c1.y, 20.0f, 1e-3f);
    const float d0 = std::hypot(rider.x - c0.x, rider.z - c0.z), d1 = std::hypot(moved.x - c1.x, moved.z - c1.z);
    EXPECT_NEAR(d1, d0, 1e-3f);
    const double a0 = std::atan2(rider.x - c0.x, rider.z - c0.z), a1 = std::atan2(moved.x - c1.x, moved.z - c1.z);
    double da = (a1 - a0) * 32768.0 / 3.14159265358979;
    EXPECT_NEAR(da, double(turn), 2.0);
}

TEST_F(Stg44MoverTest, TheLorryRollsAndHonksOnlyWhileAPlayerIsNear) {
    Task* m = Manager(&stg44::MoverManagerExec);
    ASSERT_NE(m, nullptr);
    Task* cab = Children(m)[0];  // on the circle of 200: the player at the centre is within 400
    for (int k = 0; k < 119; ++k) Step();
    EXPECT_NE(Playing(SoundOwnerKey(stg44::LorryWorkOf(cab)), 0), nullptr);
    EXPECT_EQ(Playing(SoundOwnerKey(stg44::LorryWorkOf(cab)), 0)->volumeOffset, 10);
    EXPECT_EQ(Playing(SoundOwnerKey(cab), 1), nullptr);
    Step();  // frame 120
    const SoundChannel* horn = Playing(SoundOwnerKey(cab), 1);
    ASSERT_NE(horn, nullptr);
    EXPECT_EQ(horn->volumeOffset, -10);
    // Far away: nothing new starts.
    StopAllSoundEffects();
    PlayerAt({0.0f, 0.0f, 5000.0f});
    for (int k = 0; k < 130; ++k) Step();
    EXPECT_EQ(Playing(SoundOwnerKey(stg44::LorryWorkOf(cab)), 0), nullptr);
    EXPECT_EQ(Playing(SoundOwnerKey(cab), 1), nullptr);
    EXPECT_EQ(cab->exec, &stg44::LorryExec);  // no range check: it runs on
}

TEST_F(Stg44MoverTest, AMoverOnALoopOfNoPointsStandsStill) {
    MoverTestLoops none({{}, {}, {}});
    Stg44DataOverride[int(Stg44Data::LoopPaths)] = none.records.data();
    Task* m = Manager(&stg44::MoverManagerExec);
    ASSERT_NE(m, nullptr);
    for (int k = 0; k < 5; ++k) Step();
    for (Task* t : Children(m)) EXPECT_EQ(stg44::MoverPathOf(t), nullptr);
}

// ---- The box's shade

class Stg44BoxShadeTest : public modeltest::ModelScene {
protected:
    void SetUp() override {
        ModelScene::SetUp();
        savedStage_ = CurrentStage;
        CurrentStage = 44;
        ClearMoverOverrides44();
        Stg44DataOverride[int(Stg44Data::LoopPaths)] = loops_.records.data();
        boxNode_->model = &box_.model;
        boxNode_->scl[0] = boxNode_->scl[1] = boxNode_->scl[2] = 1.0f;
        Stg44DataOverride[int(Stg44Data::MoverBoxShow)] = &*boxNode_;
        ResetPointLights();
    }
    void TearDown() override {
        ClearMoverOverrides44();
        ResetPointLights();
        FreeAllTasks();
        SweepDeferredFree(1);
        CurrentStage = savedStage_;
        ModelScene::TearDown();
    }
    // The third loop runs along +z from the origin: the box, 180 along with
    // its second sample 20 further, stands at (0, 0, 190) heading 0.
    MoverTestLoops loops_{{{{0, 0, 0}, {0, 0, 1000}, {10, 0, 1000}, {10, 0, 0}},
                           {{0, 0, 0}, {0, 0, 1000}, {10, 0, 1000}, {10, 0, 0}},
                           {{0, 0, 0}, {0, 0, 1000}, {10, 0, 1000}, {10, 0, 0}}}};
    // The box seen from above: a level square of half size 1.
    modeltest::FlatQuad box_ = modeltest::FlatQuad::Level(-1.0f, 1.0f, -1.0f, 1.0f, 0.0f, 255, 255, 255);
    lowtest::LowObject<VxObject> boxNode_;
    int16_t savedStage_ = 0;
};

// The box drawn black from straight above over half width 2 fills texels 16
// to 47 of its 64 x 64 target, which is added as a projected point light of
// kind 2 and range 90 at the box.
TEST_F(Stg44BoxShadeTest, TheShadeTargetHoldsTheBoxSeenFromAbove) {
    Task* manager = CreateTaskWithWorks(kTaskWorkObject, 2, &EmptyFunction, "ObjSetManExec");
    ASSERT_NE(manager, nullptr);
    Task* box = CreateChildTask(kTaskWorkObject | kTaskWorkAux, &stg44::ObjectBox, manager);
    ASSERT_NE(box, nullptr);
    box->spare[1] = reinterpret_cast<uintptr_t>(stg44::StageLoopPath(2));
    box->exec(box);
    ASSERT_EQ(box->preDisplay, &stg44::BoxShadePass);
    EXPECT_NEAR(box->objectWork->pos.z, 190.0f, 1e-3f);
    EXPECT_EQ(box->objectWork->ang.y, 0);
    auto* work = reinterpret_cast<stg44::BoxWork*>(stg44::LorryWorkOf(box));
    ASSERT_NE(work, nullptr);
    ASSERT_NE(work->shade.texture, nullptr);
    EXPECT_EQ(work->shade.size, 64u);
    stg44::BoxShadePass(box);
    ASSERT_EQ(PointLightCount, 1);
    EXPECT_EQ(PointLights[0].flags, 2u);
    EXPECT_EQ(PointLights[0].range, 90.0f);
    auto* texture = work->shade.texture;
    Ostrel::RenderCore::LockRecord r;
    ASSERT_TRUE(texture->Lock(0, &r, Ostrel::RenderCore::kLockReadOnly));
    auto texel = [&](int x, int y) {
        uint32_t v = 0;
        std::memcpy(&v, texture->TexelAddress(r, x, y), 4);
        return v;
    };
    const uint32_t corner = texel(0, 0);
    int inside = 0, outside = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const bool in = x >= 17 && x <= 46 && y >= 17 && y <= 46;
            const bool out = x < 15 || x > 48 || y < 15 || y > 48;
            if (in && texel(x, y) != corner) ++inside;
            if (out && texel(x, y) != corner) ++outside;
        }
    const uint32_t middle = texel(32, 32);
    texture->Unlock();
    EXPECT_EQ(inside, 30 * 30);
    EXPECT_EQ(outside, 0);
    EXPECT_EQ(middle & 0x00FFFFFFu, 0u);  // black
}

}  // namespace
