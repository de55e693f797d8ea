// Stage 21's fires, torch and chimney: the flame spheres (and FIRE3's stand)
// scale by k = scale x + 1, so scale x 1 doubles a fire, and by pixels its
// camera-facing flame is twice as wide and high; the crackle is renewed each
// frame player 0 is within 100 of the sound point and ends 15 frames after he
// leaves (the ordered sound-call record); a torch of scale x 0 is never
// unloaded and lights nobody, a torch's reach lights a player within it; a
// chimney's puff lasts 20 frames.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/crt.h"
#include "src/kernel/main_gc.h"
#include "src/land/c_colli.h"
#include "src/sound/sound.h"
#include "src/stg21/fires.h"
#include "src/stg21/stg21_data.h"
#include "tests/support/fire_kinds_scene.h"

namespace {

void ClearStg21FireOverrides() {
    for (auto& o : Stg21DataOverride) o = nullptr;
}

class Stg21FireTest : public firetest::FireScene {
protected:
    void SetUp() override {
        FireScene::SetUp();
        if (HasFatalFailure()) return;
        ClearStg21FireOverrides();
        savedFrame_ = GlobalFrameCounter;
    }
    void TearDown() override {
        GlobalFrameCounter = savedFrame_;
        ClearStg21FireOverrides();
        FireScene::TearDown();
    }
    uint32_t savedFrame_ = 0;
};

// The fires' table at k = 1 (scale x 0) and k = 2 (scale x 1).
TEST_F(Stg21FireTest, ScaleXOneDoublesEveryFiresShapes) {
    struct Case {
        TaskCallback load;
        VxVector centre;
        float radius;
        bool stand;
    } const cases[] = {
        {&stg21::ObjectFire4, {0, 6, 0}, 7.0f, false},
        {&stg21::ObjectFire2, {0, 20, 0}, 20.0f, false},
        {&stg21::ObjectWallFire, {0, 5, 3}, 6.0f, false},
        {&stg21::ObjectFire3, {0, 35, 0}, 7.5f, true},
    };
    for (const Case& c : cases) {
        for (float sx : {0.0f, 1.0f}) {
            SCOPED_TRACE(c.radius * 10 + sx);
            const float k = sx + 1.0f;
            Task* t = Load(c.load, {0, 0, 0}, {sx, 0, 0}, {0, 0x1000, 0});
            ASSERT_NE(t, nullptr);
            const CollisionRecord* r = t->objectWork->collision;
            ASSERT_NE(r, nullptr);
            EXPECT_EQ(r->collisionClass, 4);
            ASSERT_EQ(r->shapeCount, c.stand ? 2u : 1u);
            const CollisionShape& s = r->shapes[0];
            EXPECT_EQ(s.form, kShapeSphere);
            EXPECT_EQ(s.classMask, 0x77);
            EXPECT_EQ(s.strength, 0x22);
            EXPECT_EQ(s.flags, 0x400u);
            EXPECT_FLOAT_EQ(s.centre.x, c.centre.x * k);
            EXPECT_FLOAT_EQ(s.centre.y, c.centre.y * k);
            EXPECT_FLOAT_EQ(s.centre.z, c.centre.z * k);
            EXPECT_FLOAT_EQ(s.a, c.radius * k);
            if (c.stand) {
                const CollisionShape& st = r->shapes[1];
                EXPECT_EQ(st.classMask, 0xFF);
                EXPECT_EQ(st.strength, 0x0C);
                EXPECT_EQ(st.flags, 0x2000u);
                EXPECT_FLOAT_EQ(st.a, 7.5f * k);
                EXPECT_FLOAT_EQ(st.centre.y, 15.0f * k);
                EXPECT_FLOAT_EQ(st.b, 15.0f * k);
            }
            FreeTask(t);
            SweepDeferredFree(1);
        }
    }
}

// FIRE2's sound point is 40k up. Within 100 every frame renews the crackle
// (effect 2, priority 1, volume 25, 15 frames); outside no call is made and
// the channel ends on the 15th sound frame counted from the last call.
TEST_F(Stg21FireTest, TheCrackleEndsFifteenFramesAfterThePlayerLeaves) {
    Task* fire = Load(&stg21::ObjectFire2, {0, 0, 0}, {1, 0, 0});
    ASSERT_NE(fire, nullptr);
    const uint32_t owner = SoundOwnerKey(fire);
    const VxVector point = stg21::Stg21FireSoundPoint(fire);
    EXPECT_FLOAT_EQ(point.y, 80.0f);
    ResetSoundCallRecord();
    for (int f = 0; f < 3; ++f) {
        PlayerAt({0.0f, 80.0f, 99.0f});
        fire->exec(fire);
        UpdateSound();
    }
    EXPECT_EQ(SoundCallSequence(),
              (std::vector<std::string>{"PlaySoundEffectTimedAt", "UpdateSound", "PlaySoundEffectTimedAt",
                                        "UpdateSound", "PlaySoundEffectTimedAt", "UpdateSound"}));
    const SoundChannel* ch = Playing(owner, 2);
    ASSERT_NE(ch, nullptr);
    EXPECT_EQ(ch->volumeOffset, 25);
    EXPECT_FLOAT_EQ(ch->position.y, 80.0f);
    // Away: 101 from the point. One update has run since the last call.
    ResetSoundCallRecord();
    int updates = 1;
    while (Playing(owner, 2) != nullptr && updates < 40) {
        PlayerAt({0.0f, 80.0f, 101.0f});
        fire->exec(fire);
        UpdateSound();
        ++updates;
    }
    EXPECT_EQ(updates, 15);
    EXPECT_EQ(Calls("PlaySoundEffectTimedAt"), 0);
}

// FIRE4 crackles once, at load, and not again from its exec.
TEST_F(Stg21FireTest, Fire4CracklesOnlyAtItsLoad) {
    PlayerAt({0.0f, 12.0f, 50.0f});
    ResetSoundCallRecord();
    Task* fire = Load(&stg21::ObjectFire4, {0, 0, 0});
    ASSERT_NE(fire, nullptr);
    EXPECT_EQ(Calls("PlaySoundEffectTimedAt"), 1);
    for (int f = 0; f < 3; ++f) fire->exec(fire);
    EXPECT_EQ(Calls("PlaySoundEffectTimedAt"), 1);
}

// The torch's range is its reach squared: a reach of 0 turns the range test
// off, so the torch stays however far the players are, and lights nobody.
TEST_F(Stg21FireTest, ATorchOfScaleXZeroNeverUnloads) {
    PlayerAt({0.0f, 0.0f, 5000.0f});
    Task* still = Load(&stg21::ObjectTorch, {0, 0, 0}, {0, 0, 0});
    Task* gone = Load(&stg21::ObjectTorch, {10, 0, 0}, {50, 0, 0});
    ASSERT_NE(still, nullptr);
    for (int f = 0; f < 5; ++f) {
        ExecTaskLevel(1);
        Step();
    }
    EXPECT_TRUE(TaskAlive(still));
    EXPECT_EQ(still->exec, &stg21::TorchExec);
    EXPECT_FALSE(TaskAlive(gone));
    PlayerAt({0.0f, 0.0f, 0.0f});
    ExecTaskLevel(1);
    still->exec(still);
    EXPECT_EQ(Lights()->count[0], 0);
    // A torch of reach 50 lights player 0 within it with the template.
    Task* lit = Load(&stg21::ObjectTorch, {0, 0, 30}, {50, 0, 0});
    ASSERT_NE(lit, nullptr);
    ExecTaskLevel(1);
    lit->exec(lit);
    ASSERT_EQ(Lights()->count[0], 1);
    EXPECT_FLOAT_EQ(stg21::kTorchLight.diffuse, 100.0f);
}

// Idle until the 1/300 chance starts a puff; the puff frame steps on even
// frames through 0..9 and ends after the tenth step: 20 frames.
TEST_F(Stg21FireTest, AChimneyPuffLastsTwentyFrames) {
    Task* chimney = Load(&stg21::ObjectChimney, {0, 0, 0});
    ASSERT_NE(chimney, nullptr);
    ASSERT_EQ(chimney->exec, &stg21::ChimneyExec);
    // A seed whose next draws start a puff at once, then keep it from
    // starting again for the next 40 frames.
    uint32_t seed = 0;
    for (uint32_t s = 1; s < 2000000 && seed == 0; ++s) {
        crt::srand(s);
        if (float(crt::rand()) / 32768.0f >= 0.0033333334f) continue;
        bool quiet = true;
        for (int i = 0; i < 40 && quiet; ++i) quiet = float(crt::rand()) / 32768.0f >= 0.0033333334f;
        if (quiet) seed = s;
    }
    ASSERT_NE(seed, 0u);
    crt::srand(seed);
    GlobalFrameCounter = 0;  // the puff starts; its frame steps from the next even frame
    chimney->exec(chimney);
    ASSERT_EQ(chimney->objectWork->action, 1);
    EXPECT_EQ(stg21::ChimneyPuffFrame(chimney), 0u);
    int frames = 1;
    while (chimney->objectWork->action == 1 && frames < 60) {
        ++GlobalFrameCounter;
        chimney->exec(chimney);
        ++frames;
    }
    // Puffing on frames 0 to 19, idle again on frame 20 (the 21st exec).
    EXPECT_EQ(frames, 21);
    EXPECT_EQ(stg21::ChimneyPuffFrame(chimney), 0u);
}

// ---- By pixels

class Stg21FireDrawTest : public firetest::FireDrawScene {
protected:
    void SetUp() override {
        FireDrawScene::SetUp();
        if (HasFatalFailure()) return;
        ClearStg21FireOverrides();
        Stg21DataOverride[int(Stg21Data::FireFlame) + 0] = &flame_.node;  // FIRE4
        Stg21DataOverride[int(Stg21Data::FlameTexlist)] = &list_;
    }
    void TearDown() override {
        ClearStg21FireOverrides();
        FireDrawScene::TearDown();
    }
    // The pixel of a view-space point at depth 100.
    uint32_t At100(const std::vector<uint8_t>& frame, float x, float y) const {
        return At(frame, x / 20.0f, y / 20.0f);
    }
    static bool Flame(uint32_t c) { return ((c >> 8) & 0xFF) > 150 && ((c >> 16) & 0xFF) < 90; }

    firetest::FlameSquare flame_{8.0f};
};

// FIRE4 at (0, -10, -100): its flame, frame 0 (cyan), stands at 7k above the
// fire and is drawn k x 0.5: x within 4k, y from -10 + 7k to -10 + 15k.
TEST_F(Stg21FireDrawTest, ScaleXOneDoublesTheFlame) {
    struct Probe {
        float x, y;
        bool at1, at2;  // inside the flame at scale x 0, at scale x 1
    } const probes[] = {
        {0.0f, 1.0f, true, false},                                // k 1: from -3 to 5; k 2: from 4
        {3.0f, 2.0f, true, false},   {6.0f, 12.0f, false, true},  // beyond 4, within 8
        {-7.0f, 18.0f, false, true}, {0.0f, 7.0f, false, true},   // above 5, below 20
        {0.0f, 22.0f, false, false},
    };
    for (float sx : {0.0f, 1.0f}) {
        SCOPED_TRACE(sx);
        crt::srand(firetest::SeedForFrame(0));
        Task* t = Loaded(&stg21::ObjectFire4, {0.0f, -10.0f, -100.0f}, {sx, 0.0f, 0.0f});
        ASSERT_NE(t, nullptr);
        ASSERT_EQ(stg21::Stg21FlameFrame(t), 0u);
        const std::vector<uint8_t> frame = Draw(&stg21::Stg21FlameDisplay, t);
        EXPECT_EQ(flame_.Number(), 0u);
        for (const Probe& p : probes) {
            const uint32_t c = At100(frame, p.x, p.y);
            EXPECT_EQ(Flame(c), sx == 0.0f ? p.at1 : p.at2) << p.x << "," << p.y << " " << std::hex << c;
        }
        FreeTask(t);
        SweepDeferredFree(1);
    }
}

}  // namespace
