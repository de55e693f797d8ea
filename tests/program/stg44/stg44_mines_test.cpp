// Stage 44's fire mine and orbiting fireball: a player within scale x + 30
// arms the mine, which bursts 120 frames later whoever stays near (20
// fragments, the first 5 of the first model, stage effect 9 at -45 for each,
// the placement spent); a touch bursts it at once; armed, it is drawn tinted
// toward (255, 32, 32) by max(0, sin(1280 t)). "FB2" keeps one fireball on
// its orbit path, turned and scaled by the anchor (scale z + 1), walked at
// scale y + 0.5 a frame; a lost fireball comes back the next frame.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "port/vx_math.h"
#include "src/kernel/game_flow.h"
#include "src/land/pathctrl.h"
#include "src/object/crash3d.h"
#include "src/object/set.h"
#include "src/sound/sound.h"
#include "src/stg44/fire_mines.h"
#include "src/stg44/stg44_data.h"
#include "tests/support/colour_chunk_square.h"
#include "tests/support/fire_kinds_scene.h"
#include "tests/support/low_object.h"
#include "tests/support/stage_draw_scene.h"

namespace {

void ClearMineOverrides44() {
    for (auto& o : Stg44DataOverride) o = nullptr;
    for (auto& o : Stg50DataOverride) o = nullptr;
}

// A closed loop of format-1 points below 4 GiB.
struct MineTestLoop {
    lowtest::LowVector<PathPoint> points;
    lowtest::LowObject<PathRecord> record;
    explicit MineTestLoop(const std::vector<VxVector>& at) {
        for (size_t i = 0; i < at.size(); ++i) {
            const VxVector& a = at[i];
            const VxVector& b = at[(i + 1) % at.size()];
            const float length =
                std::sqrt((b.x - a.x) * (b.x - a.x) + (b.y - a.y) * (b.y - a.y) + (b.z - a.z) * (b.z - a.z));
            points.push_back(PathPoint{0, 0, length, a});
        }
        record->kind = 1;
        record->count = int16_t(at.size());
        record->totalLength = 0.0f;
        record->points = points.data();
        record->control = nullptr;
    }
};

class Stg44MineTest : public firetest::FireScene {
protected:
    void SetUp() override {
        FireScene::SetUp();
        if (HasFatalFailure()) return;
        CurrentStage = 44;
        ClearMineOverrides44();
        Stg44DataOverride[int(Stg44Data::MineFragmentA)] = &first_.node;
        Stg44DataOverride[int(Stg44Data::MineFragmentB)] = &second_.node;
    }
    void TearDown() override {
        ClearMineOverrides44();
        FireScene::TearDown();
    }
    Task* Mine(VxVector at, float reach) {
        Task* t = Load(&stg44::ObjectFireMine, at, {reach, 0, 0});
        if (t != nullptr) {
            EXPECT_EQ(t->exec, &stg44::FireMineExec);
        }
        return t;
    }
    static std::vector<const CrashDebris*> Pieces() {
        std::vector<const CrashDebris*> out;
        for (const CrashDebris* d = CrashDebrisList(); d != nullptr; d = d->next) out.push_back(d);
        return out;
    }
    // The burst of this exec: twenty pieces at the mine, the first five (the
    // oldest in the newest-first list) of the first model; the burst effect at
    // -45 once for each piece; the placement spent.
    void ExpectBurst(Task* t) {
        ResetSoundCallRecord();
        t->exec(t);
        EXPECT_EQ(t->exec, &FreeTask);
        EXPECT_EQ(t->objectWork->nextAction, 1);
        ASSERT_NE(t->setEntry, nullptr);
        EXPECT_EQ(t->setEntry->flags & (kSetSlotActive | kSetSlotLoaded), 0);
        EXPECT_EQ(Calls("PlaySoundEffectAt"), 20);
        const SoundChannel* burst = Playing(SoundOwnerKey(t), 9);
        ASSERT_NE(burst, nullptr);
        EXPECT_EQ(burst->volumeOffset, -45);
        const auto pieces = Pieces();
        ASSERT_EQ(pieces.size(), 20u);
        for (int i = 0; i < 20; ++i) {
            SCOPED_TRACE("piece " + std::to_string(i));
            const CrashDebris& d = *pieces[size_t(19 - i)];
            EXPECT_EQ(d.chunk, i < 5 ? &first_.model : &second_.model);
            const float speed =
                std::sqrt(d.velocity.x * d.velocity.x + d.velocity.y * d.velocity.y + d.velocity.z * d.velocity.z);
            EXPECT_GT(speed, 0.0f);
        }
    }
    modeltest::ColourChunkSquare first_{0.5f, 0x804020u}, second_{0.2f, 0x804020u};
};

TEST_F(Stg44MineTest, AnArmedMineBurstsOneHundredTwentyFramesAfterArmingWhoeverStaysNear) {
    // Reach 20 + 30 = 50; the player 40 away arms it without touching the
    // sphere (30 + 4).
    Task* t = Mine({0.0f, 0.0f, 100.0f}, 20.0f);
    ASSERT_NE(t, nullptr);
    PlayerAt({0.0f, 0.0f, 49.0f});  // 51: too far
    for (int k = 0; k < 5; ++k) Step();
    EXPECT_EQ(t->objectWork->spare, 0);
    PlayerAt({0.0f, 0.0f, 60.0f});
    Step();  // the arming frame
    ASSERT_NE(t->objectWork->spare, 0);
    PlayerAt({0.0f, 0.0f, -250.0f});  // gone (350 away, still in range): the timer runs on
    for (int k = 1; k < 120; ++k) {
        Step();
        ASSERT_NE(t->exec, &FreeTask) << "frame " << k;
    }
    EXPECT_EQ(t->objectWork->spare, 121);
    EXPECT_TRUE(Pieces().empty());
    ExpectBurst(t);  // frame 120 after the arming
    Step();
    EXPECT_FALSE(TaskAlive(t));
}

TEST_F(Stg44MineTest, ATouchBurstsAnUnarmedMineAtOnce) {
    Task* t = Mine({0.0f, 0.0f, 0.0f}, -40.0f);  // reach -10: never armed by nearness
    ASSERT_NE(t, nullptr);
    Step();  // registered; the collision pass finds the player in it
    EXPECT_EQ(t->objectWork->spare, 0);
    ExpectBurst(t);
}

// ---- FB2

class Stg44OrbitTest : public firetest::FireScene {
protected:
    void SetUp() override {
        FireScene::SetUp();
        if (HasFatalFailure()) return;
        CurrentStage = 44;
        ClearMineOverrides44();
        Stg44DataOverride[int(Stg44Data::OrbitPath)] = loop_.record.get();
    }
    void TearDown() override {
        ClearMineOverrides44();
        FireScene::TearDown();
    }
    // A square of side 100 in the XZ plane, walked from the origin along +x.
    MineTestLoop loop_{{{0.0f, 0.0f, 0.0f}, {100.0f, 0.0f, 0.0f}, {100.0f, 0.0f, 100.0f}, {0.0f, 0.0f, 100.0f}}};
};

// The place on the square after walking `d` from its first point.
VxVector OnMineSquare(float d) {
    d = std::fmod(d, 400.0f);
    if (d < 100.0f) return {d, 0.0f, 0.0f};
    if (d < 200.0f) return {100.0f, 0.0f, d - 100.0f};
    if (d < 300.0f) return {300.0f - d, 0.0f, 100.0f};
    return {0.0f, 0.0f, 400.0f - d};
}

TEST_F(Stg44OrbitTest, TheFireballWalksItsOrbitTurnedAndScaledByTheAnchor) {
    const struct {
        const char* what;
        VxVector scale;  // y: speed - 0.5, z: scale - 1
        int32_t turnY;
        float speed, size;
        float sign;  // a half turn about Y mirrors x and z
        float radius;
    } cases[] = {
        {"scales 0: unscaled at 0.5 a frame", {0, 0, 0}, 0, 0.5f, 1.0f, 1.0f, stg44::kFireballSmallRadius},
        {"scale y 1.5, z 1: twice the size at 2 a frame",
         {0, 1.5f, 1.0f},
         0,
         2.0f,
         2.0f,
         1.0f,
         stg44::kFireballLargeRadius},
        {"a half turn about Y", {0, 0, 0}, 0x8000, 0.5f, 1.0f, -1.0f, stg44::kFireballSmallRadius},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const VxVector at = {150.0f, 20.0f, -100.0f};
        Task* anchor = Load(&stg44::ObjectFireOrbit, at, c.scale, {0, c.turnY, 0});
        ASSERT_NE(anchor, nullptr);
        Task* ball = anchor->child;
        ASSERT_NE(ball, nullptr);
        EXPECT_EQ(ball->exec, &stg44::OrbitingFireballExec);
        ASSERT_NE(ball->objectWork->collision, nullptr);
        EXPECT_FLOAT_EQ(ball->objectWork->collision->shapes[0].a, c.radius);
        for (int frame = 0; frame <= 260; ++frame) {
            if (frame % 20 == 0) {
                SCOPED_TRACE(frame);
                const VxVector p = OnMineSquare(c.speed * float(frame));
                const VxVector& got = ball->objectWork->pos;
                EXPECT_NEAR(got.x, at.x + c.sign * c.size * p.x, 2e-3f * c.size);
                EXPECT_NEAR(got.y, at.y, 1e-3f);
                EXPECT_NEAR(got.z, at.z + c.sign * c.size * p.z, 2e-3f * c.size);
            }
            Step();
        }
        ResetWorld();
    }
}

TEST_F(Stg44OrbitTest, ItSpinsAndALostFireballComesBackTheNextFrame) {
    Task* anchor = Load(&stg44::ObjectFireOrbit, {0.0f, 0.0f, -200.0f}, {0, 0, 0});
    ASSERT_NE(anchor, nullptr);
    Task* ball = anchor->child;
    ASSERT_NE(ball, nullptr);
    const VxAngle3 a = ball->objectWork->ang;
    Step();
    EXPECT_EQ(ball->objectWork->ang.x, a.x + 182);
    EXPECT_EQ(ball->objectWork->ang.y, a.y + 127);
    EXPECT_EQ(ball->objectWork->ang.z, a.z + 18);
    ball->exec = &FreeTask;
    Step();
    SweepDeferredFree(1);
    EXPECT_EQ(anchor->child, nullptr);
    Step();
    ASSERT_NE(anchor->child, nullptr);
    EXPECT_EQ(anchor->child->exec, &stg44::OrbitingFireballExec);
}

TEST_F(Stg44OrbitTest, AnOrbitThatIsNotWalkedKeepsTheFireballAtItsAnchor) {
    MineTestLoop empty{{}};
    MineTestLoop still{{{5.0f, 0.0f, 0.0f}, {5.0f, 0.0f, 0.0f}}};  // all segments of length 0
    for (PathRecord* path : {empty.record.get(), still.record.get()}) {
        Stg44DataOverride[int(Stg44Data::OrbitPath)] = path;
        Task* anchor = Load(&stg44::ObjectFireOrbit, {10.0f, 0.0f, 0.0f}, {0, 0, 0});
        ASSERT_NE(anchor, nullptr);
        for (int k = 0; k < 5; ++k) Step();  // no endless walk
        EXPECT_EQ(anchor->child, nullptr);
        ResetWorld();
    }
}

// ---- The mine's pulse, by pixels

class Stg44MineDrawTest : public stagetest::StageDrawScene<Stg44DataOverride> {
protected:
    void SetUp() override {
        StageDrawScene::SetUp();
        if (HasFatalFailure()) return;
        savedStage_ = CurrentStage;
        CurrentStage = 44;
        Stg44DataOverride[int(Stg44Data::FireMine)] = &mine_.node;
        task_ = CreateTaskWithWorks(kTaskWorkObject, 2, &EmptyFunction, "mine");
        ASSERT_NE(task_, nullptr);
    }
    void TearDown() override {
        FreeAllTasks();
        SweepDeferredFree(1);
        CurrentStage = savedStage_;
        StageDrawScene::TearDown();
    }
    modeltest::ColourChunkSquare mine_{0.5f, 0xFFFFFFu};
    Task* task_ = nullptr;
    int16_t savedStage_ = 0;
};

// White toward (255, 32, 32) by max(0, sin(1280 t)): t 13 is 16,640 units
// (91.4 degrees, sin 0.9997), t 1 is 7.03 degrees (sin 0.1224: 255 - 0.1224 x
// 223 = 228), t 40 lies in the negative half (white).
TEST_F(Stg44MineDrawTest, TheArmedMinePulsesRed) {
    const struct {
        uint16_t timer;
        uint32_t rgb;
    } cases[] = {{0, 0xFFFFFFu}, {13, 0xFF2020u}, {1, 0xFFE4E4u}, {40, 0xFFFFFFu}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.timer);
        task_->objectWork->spare = c.timer;
        const uint32_t got = At(Draw(&stg44::FireMineDisplay, task_), 0.0f, 0.0f);
        EXPECT_TRUE(modeltest::Near(got, c.rgb, 6)) << std::hex << got;
    }
}

}  // namespace
