// Stage 4's swinging vines with a stand-in player, both kinds from one table:
// a vine of scale z 0 catches and never throws; below 15 degrees (2731) the
// push is 0.3 x |scale z| ("YOKOTUTA") or 0.2 x ("TATETUTA"), full beyond;
// past 18204 the rider is thrown (action 15, vibration 15/0/4, no-control timer
// 60) at |scale z| / 180 x 3 x 408.548 + scale y (206.5 for "TATETUTA");
// nobody is caught in the 30 frames after a release; the forced release on a
// cleared stage; the posts; a failed allocation retried; the destructor
// clearing its slot.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "port/vx_angle.h"
#include "src/kernel/memory.h"
#include "src/kernel/sequence.h"
#include "src/kernel/task.h"
#include "src/kernel/world_freeze.h"
#include "src/player/player.h"
#include "src/sound/sound.h"
#include "src/stg03/swinging_vines.h"
#include "port/vx_dlist.h"
#include "tests/support/effect_scene.h"
#include "tests/support/plain_sound_table.h"
#include "tests/support/player_slots.h"
#include "tests/support/stand_in_player.h"
#include "tests/support/scenery_scene.h"

namespace {

struct SwingVineKindCase {
    const char* name;
    TaskCallback load;
    float lowPush;
    float reach;
};
const SwingVineKindCase kSwingVineKindCases[] = {
    {"YOKOTUTA", &YokoTutaLoad, 0.3f, 408.548f},
    {"TATETUTA", &TateTutaLoad, 0.2f, 206.5f},
};

class SwingVineRig : public scenerytest::SceneryScene {
protected:
    void SetUp() override {
        SceneryScene::SetUp();
        if (HasFatalFailure()) return;
        sound_.Start({0, 1}, 64);
        StageEnded = 0;
        Ready();
    }
    void TearDown() override {
        sound_.Stop();
        StageEnded = 0;
        PlayerVelocityWorks[0] = nullptr;
        SceneryScene::TearDown();
    }
    void Ready() {
        velocity_ = PlayerVelocityWork{};
        PlayerVelocityWorks[0] = &velocity_;
        works_[0].physics.gravity = 1.0f;
        ResetSoundCallRecord();
    }
    Task* Vine(const SwingVineKindCase& c, VxVector scale, VxAngle3 ang = {0, 0, 0}) {
        Task* t = Place(c.load, {0, 0, 0}, ang, kTaskWorkObject);
        if (t == nullptr) return nullptr;
        t->objectWork->scale = scale;
        t->exec(t);
        return t;
    }
    // Runs frames with the player kept at the vine's end until it is caught
    // (true) or `most` frames have run.
    static bool CatchWithin(Task* t, Task* player, int most) {
        SwingVineWork* w = SwingVineWorkOf(t);
        for (int i = 0; i < most; ++i) {
            player->objectWork->pos = w->tip;
            t->exec(t);
            if (w->grabTimer < 0) return true;
        }
        return false;
    }
    float PushLength() const {
        const VxVector& p = PlayerVelocityOf(const_cast<PlayerVelocityWork*>(&velocity_))->push;
        return std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
    }

    soundtest::PlainSoundTables sound_;
    PlayerVelocityWork velocity_{};
};

// The push below and beyond 15 degrees, the throw at 100 degrees with its
// speed, vibration and no-control timer, and the 30-frame wait after it.
TEST_F(SwingVineRig, PushThrowAndWaitByKind) {
    for (const SwingVineKindCase& c : kSwingVineKindCases) {
        SCOPED_TRACE(c.name);
        ResetWorld();
        Ready();
        const float z = 0.1f, y = 2.0f;
        Task* t = Vine(c, {1.0f, y, z});
        SwingVineWork* w = SwingVineWorkOf(t);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(t->setEntry->savedByte, 1);
        int posts = 0;
        for (Task* k = t->child; k != nullptr;) {
            ++posts;
            k = k->next;
            if (k == t->child) break;
        }
        EXPECT_EQ(posts, 2);
        ASSERT_TRUE(CatchWithin(t, player_, 40));
        EXPECT_FLOAT_EQ(w->swingSpeed, z * 10.0f);
        EXPECT_EQ(player_->objectWork->nextAction, 9);
        EXPECT_EQ(works_[0].actionArgument, 185);
        EXPECT_EQ(SoundCallCount("Vibrate"), 1);
        // The catch's rumble: value 15, 1 frame, strength 2.
        EXPECT_EQ(VibrateCallRecord(), (std::vector<VibrateCall>{{0, 15, 1, 2}}));
        int thrownAt = -1;
        for (int i = 0; i < 2000 && thrownAt < 0; ++i) {
            const int32_t angle = w->swingAngle + int32_t(w->swingSpeed * kDegreesToAngleF);
            const float expected = w->swingSpeed * 0.99f + (angle >= 2731 ? z : z * c.lowPush);
            t->exec(t);
            if (w->grabTimer >= 0) {
                thrownAt = i;
                EXPECT_GT(angle, 18204);
                EXPECT_NEAR(w->swingSpeed, expected * -0.95f, 1e-4f);
            } else {
                EXPECT_NEAR(w->swingSpeed, expected, 1e-4f) << i;
            }
        }
        ASSERT_GE(thrownAt, 0);
        EXPECT_EQ(player_->objectWork->nextAction, 15);
        EXPECT_EQ(works_[0].noControlTimer, 60);
        EXPECT_EQ(SoundCallCount("Vibrate"), 2);
        // The throw's: value 15, 0 frames, strength 4.
        EXPECT_EQ(VibrateCallRecord(), (std::vector<VibrateCall>{{0, 15, 1, 2}, {0, 15, 0, 4}}));
        EXPECT_NEAR(PushLength(), z / 180.0f * 3.0f * c.reach + y, 1e-3f);
        // Caught again on the frame its wait reaches 30: 29 frames after the
        // throw's frame (which counted 1).
        int caughtAfter = 0;
        while (caughtAfter < 100) {
            player_->objectWork->pos = w->tip;
            t->exec(t);
            ++caughtAfter;
            if (w->grabTimer < 0) break;
        }
        EXPECT_EQ(caughtAfter, 29);
    }
}

// Scale z 0 catches the player but never swings far enough to throw; only
// the forced release (a cleared stage) lets go.
TEST_F(SwingVineRig, NoPushCatchesButNeverThrows) {
    for (const SwingVineKindCase& c : kSwingVineKindCases) {
        SCOPED_TRACE(c.name);
        ResetWorld();
        Ready();
        Task* t = Vine(c, {1.0f, 2.0f, 0.0f});
        SwingVineWork* w = SwingVineWorkOf(t);
        ASSERT_TRUE(CatchWithin(t, player_, 40));
        for (int i = 0; i < 1000; ++i) t->exec(t);
        EXPECT_EQ(w->grabTimer, -1);
        EXPECT_EQ(w->swingAngle, 0);
        StageEnded = 1;
        t->exec(t);
        EXPECT_GE(w->grabTimer, 0);
        EXPECT_EQ(player_->objectWork->nextAction, 15);
        StageEnded = 0;
    }
}

// A time stop freezes a vine grabbed before it; one grabbed during it swings.
TEST_F(SwingVineRig, TimeStopFreezesOnlyAVineGrabbedBeforeIt) {
    const SwingVineKindCase& c = kSwingVineKindCases[0];
    for (bool during : {false, true}) {
        ResetWorld();
        Ready();
        Task* t = Vine(c, {1.0f, 2.0f, 0.5f});
        SwingVineWork* w = SwingVineWorkOf(t);
        if (during) TimeStopMask = 1;
        ASSERT_TRUE(CatchWithin(t, player_, 40));
        TimeStopMask = 1;
        const int32_t before = w->swingAngle;
        for (int i = 0; i < 5; ++i) t->exec(t);
        EXPECT_EQ(w->swingAngle > before, during);
        EXPECT_GE(w->swingAngle, before);
        TimeStopMask = 0;
    }
}

TEST_F(SwingVineRig, LoaderRetriesAfterFailedAllocationAndDestructorClearsTheSlot) {
    for (const SwingVineKindCase& c : kSwingVineKindCases) {
        Task* t = Place(c.load, {0, 0, 0}, {0, 0, 0}, kTaskWorkObject);
        ASSERT_NE(t, nullptr);
        SetAllocationFailureAfter(0);
        t->exec(t);
        SetAllocationFailureAfter(-1);
        EXPECT_EQ(t->exec, c.load);
        EXPECT_EQ(t->userWork, nullptr);
        t->exec(t);
        ASSERT_NE(t->userWork, nullptr);
        t->destructor(t);
        EXPECT_EQ(t->userWork, nullptr);
        FreeTask(t);
        SweepDeferredFree(1);
    }
}

// Without the stage's pieces each kind draws its base as a plain box at its
// position, and nothing while no player is within 3000 of it.
class SwingVineDrawTest : public effecttest::EffectDrawScene {
protected:
    void SetUp() override {
        EffectDrawScene::SetUp();
        if (HasFatalFailure()) return;
        aside_.Take(false, false, true);
    }
    void TearDown() override {
        FreeAllTasks();
        SweepDeferredFree(1);
        aside_.Restore();
        EffectDrawScene::TearDown();
    }
    int LitPixels(TaskCallback display, Task* t) {
        vxClearDisplayListCache();
        ClearFrame();
        display(t);
        const auto frame = Frame();
        int lit = 0;
        for (int y = 0; y < 480; y += 4)
            for (int x = 0; x < 640; x += 4)
                if ((Pixel(frame, x, y) & 0x00FFFFFFu) != 0) ++lit;
        return lit;
    }
    sampletest::PlayerSlotsAside aside_;
};

TEST_F(SwingVineDrawTest, PlainBaseDrawnOnlyNearAPlayer) {
    const TaskCallback displays[] = {&YokoTutaDisplay, &TateTutaDisplay};
    for (int k = 0; k < 2; ++k) {
        SCOPED_TRACE(kSwingVineKindCases[k].name);
        objecttest::StandInPlayer player;
        player.Make(0, {0.0f, 0.0f, 100.0f});
        ASSERT_NE(player.task, nullptr);
        Task* t = CreateTaskWithWorks(kTaskWorkObject, 2, kSwingVineKindCases[k].load, "swinging vine");
        ASSERT_NE(t, nullptr);
        t->objectWork->pos = {0.0f, -1.0f, 0.0f};
        t->objectWork->scale = {1.0f, 0.0f, 0.0f};
        t->exec(t);
        ASSERT_NE(SwingVineWorkOf(t), nullptr);
        EXPECT_GT(LitPixels(displays[k], t), 100);
        player.task->objectWork->pos = {0.0f, 0.0f, 5000.0f};
        EXPECT_EQ(LitPixels(displays[k], t), 0);
        FreeAllTasks();
        SweepDeferredFree(1);
    }
}

}  // namespace
