// The second final boss's weak point, headless over records of our own: a
// new place never repeats the current one and reaches the other seven, an
// arm for the other side picks among all eight; it opens in 50 frames and
// is strikable only once open, except while it comes out after a move; an
// attack of 2 strikes it and an attack of 0 does not; a strike pushes the
// player 10 away horizontally (the push without a direction when the player
// has no horizontal offset from it); a hit while struck does nothing; struck
// lasts 90 frames, then it closes and hides; the strike's spark source
// lasts 60 frames with two particles a frame, the death's burst 30 with one
// or two; a particle starts within its cube at its kind's speed, holds 3
// frames and fades out in 48 more.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "platform/crt.h"
#include "tests/support/level_tasks.h"
#include "tests/program/boss/last2/last2_body_scene.h"
#include "tools/fixture/sample_stage66_body.h"

namespace last2_weak_test {

using last2_body_scene::Last2BodyScene;

class Last2WeakTest : public Last2BodyScene {
protected:
    void SetUp() override {
        Last2BodyScene::SetUp();
        for (VxMatrix& f : BL2NodeFrames) vxIdentityMatrix(&f);
        crt::srand(7);
        parent_ = CreateTaskWithWorks(kTaskWorkObject, 2, EmptyFunction, "parent");
        ASSERT_NE(parent_, nullptr);
        weak_ = CreateWeakPoint(parent_, 0);
        ASSERT_NE(weak_, nullptr);
    }
    WeakPointWork* Wk() { return WeakPointWorkOf(weak_); }
    uint8_t WState() { return weak_->objectWork->action; }
    bool Struck() { return IsWeakPointStruck(weak_) != 0; }
    // One frame of the weak point, with player p (of attack `attack`)
    // touching it when `touch`.
    void Frame(bool touch = false, int attack = 2, int p = 0) {
        if (touch) {
            Strength(p, attack, 1);
            Touch(weak_, 0, p);
        }
        WeakPointExec(weak_);
        ++GlobalFrameCounter;
    }
    // Armed for player 0 and run until open.
    void Open() {
        ArmWeakPoint(weak_, 0);
        for (int i = 0; i < 50; ++i) Frame();
        ASSERT_EQ(WState(), kWeakPointOpen);
    }

    Task* parent_ = nullptr;
    Task* weak_ = nullptr;
};

TEST_F(Last2WeakTest, ANewPlaceNeverRepeatsTheCurrentOneAndReachesTheOthers) {
    for (int current = -1; current < kWeakPointSlots; ++current) {
        SCOPED_TRACE(current);
        int seen[kWeakPointSlots] = {};
        for (int i = 0; i < 10000; ++i) {
            const int s = ChooseWeakPointSlot(current);
            ASSERT_GE(s, 0);
            ASSERT_LT(s, kWeakPointSlots);
            ++seen[s];
        }
        for (int s = 0; s < kWeakPointSlots; ++s) {
            if (s == current) EXPECT_EQ(seen[s], 0);
            else EXPECT_GT(seen[s], 0) << "slot " << s;
        }
    }
}

TEST_F(Last2WeakTest, AnArmForTheOtherSidePicksAmongAllEight) {
    std::set<int> other, same;
    for (int i = 0; i < 2000; ++i) {
        for (int side = 0; side < 2; ++side) {
            Wk()->player = 0;
            Wk()->slot = 3;
            weak_->objectWork->action = kWeakPointHidden;
            ArmWeakPoint(weak_, side);
            EXPECT_EQ(Wk()->player, side);
            (side == 1 ? other : same).insert(Wk()->slot);
        }
    }
    EXPECT_EQ(other.size(), 8u);
    EXPECT_EQ(same.size(), 7u);
    EXPECT_EQ(same.count(3), 0u);
}

TEST_F(Last2WeakTest, ItOpensInFiftyFramesAndIsStrikableOnlyOnceOpen) {
    ArmWeakPoint(weak_, 0);
    EXPECT_EQ(WState(), kWeakPointAppearing);
    for (int i = 1; i <= 49; ++i) {
        Frame(true, 2);
        ASSERT_EQ(WState(), kWeakPointAppearing) << "frame " << i;
        ASSERT_FALSE(Struck()) << "frame " << i;
    }
    EXPECT_EQ(IsWeakPointStrikable(weak_), 0);
    Frame();
    EXPECT_EQ(WState(), kWeakPointOpen);
    EXPECT_EQ(IsWeakPointStrikable(weak_), 1);
    // An attack of 0 does not strike it; one of 2 does.
    Frame(true, 0);
    EXPECT_FALSE(Struck());
    EXPECT_EQ(WState(), kWeakPointOpen);
    Frame(true, 2);
    EXPECT_TRUE(Struck());
    EXPECT_EQ(WState(), kWeakPointStruck);
    EXPECT_EQ(IsWeakPointStrikable(weak_), 0);
}

TEST_F(Last2WeakTest, AfterAMoveItCanBeStruckWhileComingOut) {
    Open();
    const int slot = Wk()->slot;
    ArmWeakPoint(weak_, 0);
    EXPECT_EQ(WState(), kWeakPointClosing);
    EXPECT_EQ(Wk()->slot, slot);
    EXPECT_NE(Wk()->pendingSlot, slot);
    for (int i = 0; i < 50; ++i) Frame();
    ASSERT_EQ(WState(), kWeakPointAppearing);
    EXPECT_NE(Wk()->slot, slot);
    EXPECT_EQ(Wk()->pendingSlot, -1);
    Frame(true, 2);
    EXPECT_TRUE(Struck());
    EXPECT_EQ(WState(), kWeakPointStruck);
}

TEST_F(Last2WeakTest, AStrikePushesThePlayerTenAwayHorizontally) {
    struct Case {
        const char* what;
        int player;       // the active one, who strikes
        float frameY;     // the node frames' height
        VxVector offset;  // the player from the weak point
        VxVector velocity;
    } const cases[] = {
        {"beside and above", 0, 0.0f, {3.0f, 5.0f, 4.0f}, {6.0f, 0.0f, 8.0f}},
        {"straight above: no direction", 0, 0.0f, {0.0f, 7.0f, 0.0f}, {0.0f, 1.0f, 10.0f}},
        {"on it: no direction", 0, 0.0f, {0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 10.0f}},
        {"on it below -100", 0, -500.0f, {0.0f, 0.0f, 0.0f}, {0.0f, 4.0f, 10.0f}},
        {"the rival on it", 1, 0.0f, {0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, -10.0f}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        for (VxMatrix& f : BL2NodeFrames) {
            vxIdentityMatrix(&f);
            f.m[1][3] = k.frameY;
        }
        manager_.active = int8_t(k.player);
        weak_->objectWork->flags = 0;
        weak_->objectWork->action = kWeakPointHidden;
        ArmWeakPoint(weak_, k.player);
        for (int i = 0; i < 50; ++i) Frame();
        ASSERT_EQ(WState(), kWeakPointOpen);
        const VxVector w = weak_->objectWork->pos;
        Player(k.player)->pos = {w.x + k.offset.x, w.y + k.offset.y, w.z + k.offset.z};
        NaNVelocity(Velocity(k.player));
        Frame(true, 2, k.player);
        ASSERT_TRUE(Struck());
        const VxVector v = Velocity(k.player);
        EXPECT_NEAR(v.x, k.velocity.x, 1e-4f);
        EXPECT_NEAR(v.y, k.velocity.y, 1e-4f);
        EXPECT_NEAR(v.z, k.velocity.z, 1e-4f);
    }
}

TEST_F(Last2WeakTest, AHitWhileStruckDoesNothingAndStruckLastsNinetyFrames) {
    Open();
    Frame(true, 2);
    ASSERT_EQ(WState(), kWeakPointStruck);
    for (int i = 1; i <= 90; ++i) {
        NaNVelocity(Velocity());
        Frame(true, 2);
        ASSERT_EQ(WState(), kWeakPointStruck) << "frame " << i;
        EXPECT_TRUE(std::isnan(Velocity().x)) << "frame " << i;
        EXPECT_EQ(weak_->objectWork->spare, 90 - i);
    }
    // The open amount falls from the last pulse (at most 0.15) by 0.02 a
    // frame: below 0.05 within six frames.
    int closing = 0;
    for (int i = 1; i <= 6 && closing == 0; ++i) {
        Frame();
        if (WState() == kWeakPointClosing) closing = i;
    }
    EXPECT_GT(closing, 0);
    for (int i = 0; i < 60 && WState() == kWeakPointClosing; ++i) Frame();
    EXPECT_EQ(WState(), kWeakPointHidden);
    EXPECT_FALSE(Struck());
}

TEST_F(Last2WeakTest, TheSparkSourcesAndTheirParticles) {
    const VxVector at = {10.0f, 20.0f, 30.0f};
    struct Case {
        const char* what;
        bool burst;
        int frames, least, most;  // the particles made over the frames
    } const cases[] = {{"the strike's sparks", false, 60, 120, 120}, {"the death's burst", true, 30, 30, 60}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Task* e = k.burst ? SpawnWeakPointBurst(parent_) : SpawnWeakPointSparkEmitter(parent_, &at);
        ASSERT_NE(e, nullptr);
        const int before = stagetest::CountTasks(2, "BL2WeakPtclExec");
        for (int i = 1; i <= k.frames; ++i) {
            ASSERT_NE(e->exec, &FreeTask) << "frame " << i;
            WeakPointEmitterExec(e);
        }
        EXPECT_EQ(e->exec, &FreeTask);
        const int made = stagetest::CountTasks(2, "BL2WeakPtclExec") - before;
        EXPECT_GE(made, k.least);
        EXPECT_LE(made, k.most);
    }
    struct Kind {
        int kind;
        float half, slowest, fastest;
    } const kinds[] = {{0, 15.0f, 0.04f, 1.54f}, {1, 25.0f, 0.2f, 0.5f}};
    for (const Kind& k : kinds) {
        SCOPED_TRACE(k.kind);
        for (int n = 0; n < 20; ++n) {
            Task* p = CreateWeakPointParticle(k.kind, &at);
            ASSERT_NE(p, nullptr);
            const VxVector q = p->objectWork->pos;
            EXPECT_LE(std::fabs(q.x - at.x), k.half);
            EXPECT_LE(std::fabs(q.y - at.y), k.half);
            EXPECT_LE(std::fabs(q.z - at.z), k.half);
            const VxVector v = PlayerVelocityOf(p->velocityWork)->velocity;
            const float speed = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
            EXPECT_GE(speed, k.slowest - 1e-4f);
            EXPECT_LE(speed, k.fastest + 1e-4f);
            for (int i = 1; i <= 50; ++i) {
                BL2WeakPtclExec(p);
                ASSERT_NE(p->exec, &FreeTask) << "frame " << i;
            }
            EXPECT_NEAR(p->objectWork->scale.z, 1.0f - 47 * 0.02f, 1e-4f);
            BL2WeakPtclExec(p);
            EXPECT_EQ(p->exec, &FreeTask);
        }
    }
}

// The sample tree's body as its draw leaves it: the marked nodes where the
// tree puts them and their frames unturned (the boss's angles and the
// model's quarter turn cancel).
class Last2WeakReachTest : public Last2BodyScene {};

TEST_F(Last2WeakReachTest, EveryPlaceOfTheSampleBodyLiesClearOfTheBodysShapes) {
    ASSERT_NE(MakeBoss(), nullptr);
    for (int n = 0; n < fixture::kBoss66MarkedNodes; ++n) {
        const VxVector at = fixture::Boss66NodePlace(n);
        BL2NodePoints[n] = at;
        if (n >= kBL2NodeFrameCount) continue;
        vxIdentityMatrix(&BL2NodeFrames[n]);
        BL2NodeFrames[n].m[0][3] = at.x;
        BL2NodeFrames[n].m[1][3] = at.y;
        BL2NodeFrames[n].m[2][3] = at.z;
    }
    // A super form's body (about 12 across) sitting on the open weak point
    // touches none of the 34 shapes, or it could never reach it.
    players_[0]->objectWork->collision->shapes[0].a = 12.0f;
    Strength(0, 0, 0);
    for (int p = 0; p < 2; ++p) {
        for (int s = 0; s < kWeakPointSlots; ++s) {
            SCOPED_TRACE(p * kWeakPointSlots + s);
            const WeakPointPlace& place = kWeakPointPlaces[p * kWeakPointSlots + s];
            // The offset is taken before the place's turn: the origin lands
            // on the frame's point plus the offset.
            const VxVector node = fixture::Boss66NodePlace(place.frame);
            const VxVector want = {node.x + place.offset.x, node.y + place.offset.y, node.z + place.offset.z};
            VxVector at;
            WeakPointPlacePoint(p, s, &at);
            EXPECT_NEAR(at.x, want.x, 1e-3f);
            EXPECT_NEAR(at.y, want.y, 1e-3f);
            EXPECT_NEAR(at.z, want.z, 1e-3f);
            Player(0)->pos = want;
            Step();
            EXPECT_EQ(CollisionGetHitCount(LastBoss2Task), 0)
                << "(" << want.x << ", " << want.y << ", " << want.z << ")";
        }
    }
}

}  // namespace last2_weak_test
