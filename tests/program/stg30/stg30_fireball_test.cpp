// Stage 40's fuse fireball: a player within scale x + 30 lights the fuse, which
// burns on after he leaves; the ball bursts on the 61st frame after the
// lighting (twenty fragments, five large, the first at a height 16 (1 + r)
// from the centre along turns of the next two draws, the burst sound 0x000C
// at +60),
// its placement's active and loaded bits cleared so that it never comes back;
// a touch bursts it at once, also while the world is frozen (when the fuse
// and the spin rest); the sparks draw four numbers after their chance only
// when they fly; the fuse pulses the drawn ball red by pixels.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/crt.h"
#include "port/vx_angle.h"
#include "port/vx_chunk.h"
#include "port/vx_object.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/world_freeze.h"
#include "src/object/crash3d.h"
#include "src/object/set.h"
#include "src/sound/sound.h"
#include "src/stg30/fuse_fireball.h"
#include "src/stg30/space_data.h"
#include "tests/support/colour_chunk_square.h"
#include "tests/support/fire_kinds_scene.h"
#include "tests/support/stage_draw_scene.h"

namespace {

void ClearFireballOverrides() {
    for (auto& o : Stg40SpaceOverride) o = nullptr;
}

class Stg40FireballTest : public firetest::FireScene {
protected:
    void SetUp() override {
        FireScene::SetUp();
        if (HasFatalFailure()) return;
        CurrentStage = 40;
        FreezeByte = 0;
        ClearFireballOverrides();
        Stg40SpaceOverride[int(SpaceData::FireFragmentLarge)] = &large_.node;
        Stg40SpaceOverride[int(SpaceData::FireFragmentSmall)] = &small_.node;
    }
    void TearDown() override {
        FreezeByte = 0;
        ClearFireballOverrides();
        FireScene::TearDown();
    }
    Task* Ball(VxVector at, float reach) {
        Task* t = Load(&stg30::LoadFireball, at, {reach, 0, 0});
        if (t != nullptr) {
            EXPECT_EQ(t->exec, &stg30::FireballExec);
        }
        return t;
    }
    static std::vector<const CrashDebris*> Pieces() {
        std::vector<const CrashDebris*> out;
        for (const CrashDebris* d = CrashDebrisList(); d != nullptr; d = d->next) out.push_back(d);
        return out;
    }
    // The burst this exec makes: the first piece checked against the draws of
    // `seed` worked out here (r: a height 16 (1 + r) from the centre and a
    // speed 2r + 1 before the 0.5 lift; then the Z turn and the X turn, each
    // r x 720 degrees), every piece within those bounds, pieces 0-4 the large
    // fragment. The debris list holds the newest first.
    void ExpectBurst(Task* t, uint32_t seed) {
        const VxVector at = t->objectWork->pos;
        crt::srand(seed);
        const float r = float(crt::rand()) / 32768.0f;
        const int32_t z = int32_t(float(crt::rand()) / 32768.0f * 720.0f * kDegreesToAngleF);
        const int32_t x = int32_t(float(crt::rand()) / 32768.0f * 720.0f * kDegreesToAngleF);
        crt::srand(seed);
        ResetSoundCallRecord();
        t->exec(t);
        EXPECT_EQ(t->exec, &FreeTask);
        ASSERT_NE(t->setEntry, nullptr);
        EXPECT_EQ(t->setEntry->flags & (kSetSlotActive | kSetSlotLoaded), 0);
        const std::vector<std::string> calls = SoundCallSequence();
        ASSERT_FALSE(calls.empty());
        EXPECT_EQ(calls.front(), "PlaySoundEffectAt");
        const SoundChannel* burst = Playing(0, 0x000C);
        ASSERT_NE(burst, nullptr);
        EXPECT_EQ(burst->volumeOffset, 60);
        const auto pieces = Pieces();
        ASSERT_EQ(pieces.size(), 20u);
        for (int i = 0; i < 20; ++i) {
            SCOPED_TRACE("piece " + std::to_string(i));
            const CrashDebris& d = *pieces[size_t(19 - i)];
            const float dx = d.position.x - at.x, dy = d.position.y - at.y, dz = d.position.z - at.z;
            const float height = std::sqrt(dx * dx + dy * dy + dz * dz);
            const float vy = d.velocity.y - 0.5f;
            const float speed = std::sqrt(d.velocity.x * d.velocity.x + vy * vy + d.velocity.z * d.velocity.z);
            if (i == 0) {
                EXPECT_NEAR(height, 16.0f * (1.0f + r), 1e-3f);
                EXPECT_NEAR(speed, 2.0f * r + 1.0f, 1e-4f);
                EXPECT_EQ(d.angZ, z);
                EXPECT_EQ(d.angX, x);
            }
            EXPECT_GE(height, 16.0f - 1e-3f);
            EXPECT_LT(height, 32.0f);
            EXPECT_GE(speed, 1.0f - 1e-4f);
            EXPECT_LT(speed, 3.0f);
            EXPECT_EQ(d.angY, 0);
            EXPECT_EQ(d.chunk, i < 5 ? &large_.model : &small_.model);
        }
    }
    modeltest::ColourChunkSquare large_{0.5f, 0x804020u}, small_{0.2f, 0x804020u};
};

TEST_F(Stg40FireballTest, TheFuseBurnsOnAfterThePlayerLeavesAndBurstsOnTheSixtyFirstFrame) {
    // Reach 20 + 30 = 50: the player 40 from the centre lights the fuse
    // without touching the sphere (32 + 4).
    Task* t = Ball({0.0f, 0.0f, 100.0f}, 20.0f);
    ASSERT_NE(t, nullptr);
    PlayerAt({0.0f, 0.0f, 49.0f});  // 51: too far
    Step();
    EXPECT_EQ(t->objectWork->spare, 0);
    PlayerAt({0.0f, 0.0f, 60.0f});
    Step();
    EXPECT_EQ(t->objectWork->spare, 1);
    PlayerAt({0.0f, 0.0f, -200.0f});  // gone, the fuse burns on
    for (int k = 1; k <= 60; ++k) {
        Step();
        ASSERT_NE(t->exec, &FreeTask) << "frame " << k;
        ASSERT_EQ(t->objectWork->spare, 1 + k);
    }
    EXPECT_TRUE(Pieces().empty());
    ExpectBurst(t, 4321);
    Step();
    EXPECT_FALSE(TaskAlive(t));
}

TEST_F(Stg40FireballTest, ATouchBurstsItAtOnceEvenWhileFrozen) {
    FreezeByte = 1;
    Task* t = Ball({0.0f, 0.0f, 0.0f}, 0.0f);  // on the player
    ASSERT_NE(t, nullptr);
    const VxAngle3 ang = t->objectWork->ang;
    Step();  // registered and touched; frozen: no fuse, no spin
    EXPECT_EQ(t->objectWork->spare, 0);
    EXPECT_EQ(t->objectWork->ang.x, ang.x);
    EXPECT_EQ(t->objectWork->ang.y, ang.y);
    ExpectBurst(t, 99);
    EXPECT_EQ(t->objectWork->spare, 0);
}

TEST_F(Stg40FireballTest, ItSpinsAndItsSparksDrawFourNumbersOnlyWhenTheyFly) {
    Task* t = Ball({0.0f, 0.0f, 300.0f}, 0.0f);
    ASSERT_NE(t, nullptr);
    int sparks = 0;
    for (uint32_t n = 1; n <= 40; ++n) {
        const uint32_t seed = n * 104729u;
        crt::srand(seed);
        const bool spark = float(crt::rand()) / 32768.0f < 0.2f;
        if (spark)
            for (int i = 0; i < 4; ++i) crt::rand();
        const int next = crt::rand();
        sparks += spark ? 1 : 0;
        const int32_t x = t->objectWork->ang.x, y = t->objectWork->ang.y;
        crt::srand(seed);
        t->exec(t);
        EXPECT_EQ(crt::rand(), next) << seed;
        EXPECT_EQ(t->objectWork->ang.x, x + 65);
        EXPECT_EQ(t->objectWork->ang.y, y + 81);
    }
    EXPECT_GT(sparks, 0);
    EXPECT_LT(sparks, 40);
}

// ---- The pulse, by pixels ----

class Stg40FireballDrawTest : public stagetest::StageDrawScene<Stg40SpaceOverride> {
protected:
    void SetUp() override {
        StageDrawScene::SetUp();
        if (HasFatalFailure()) return;
        savedStage_ = CurrentStage;
        CurrentStage = 40;
        Stg40SpaceOverride[int(SpaceData::FireBall)] = &ball_.node;
        task_ = CreateTaskWithWorks(kTaskWorkObject, 2, &EmptyFunction, "fireball");
        ASSERT_NE(task_, nullptr);
    }
    void TearDown() override {
        FreeAllTasks();
        SweepDeferredFree(1);
        CurrentStage = savedStage_;
        StageDrawScene::TearDown();
    }
    modeltest::ColourChunkSquare ball_{0.5f, 0xFFFFFFu};
    Task* task_ = nullptr;
    int16_t savedStage_ = 0;
};

// The colour is white toward (255, 32, 32) by max(0, sin(1280 f)): f 13 is
// 16,640 units (91.4 degrees), f 1 is 7.03 degrees (sin 0.1224), f 40 lies in
// the negative half.
TEST_F(Stg40FireballDrawTest, TheFusePulsesTheBallRed) {
    const struct {
        uint16_t fuse;
        uint32_t rgb;
    } cases[] = {{0, 0xFFFFFFu}, {13, 0xFF2020u}, {1, 0xFFE4E4u}, {40, 0xFFFFFFu}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fuse);
        task_->objectWork->spare = c.fuse;
        const uint32_t got = At(Draw(&stg30::FireballDisplay, task_), 0.0f, 0.0f);
        EXPECT_TRUE(modeltest::Near(got, c.rgb, 6)) << std::hex << got;
    }
}

}  // namespace
