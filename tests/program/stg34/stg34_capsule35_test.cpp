// The sections' capsule bomb (stages 35 and 36), driven frame by frame with a
// stand-in player and its breakable part's hit flag set directly: the end
// wait of P + 1 frames (P = 0 waits one), the part kept near the ends and
// taken away only while the capsule waits, a capsule of speed 0 that stays
// put and, once it has come back at the bottom, waits there, jumps to the
// top and stays; the hit that bursts 40 pieces without a sound, the
// explosion on the fuse's 22nd frame with effect 11 and no controller
// pulses, the return at the bottom on the exploded state's 182nd frame (the
// part made again once the end wait is over); and a capsule unloaded while
// exploded, whose placement keeps it exploded for 181 frames after its
// reload; the rows that find the three kit objects by name.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/crt.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/particlecore.h"
#include "src/kernel/world_freeze.h"
#include "src/land/c_colli.h"
#include "src/object/o_break.h"
#include "src/object/set.h"
#include "src/sound/sound.h"
#include "src/stagecommon/capsule_bomb.h"
#include "src/stagecommon/object_list.h"
#include "src/stg34/o_capsule35.h"
#include "src/stg34/o_gun35.h"
#include "src/stg34/o_last_step.h"
#include "src/stg34/section_kit_data.h"
#include "tests/support/plain_sound_table.h"
#include "tests/support/scenery_scene.h"
#include "tests/support/stage_object_probes.h"

namespace {

std::vector<Task*> Capsule35LevelTasks(int level, TaskCallback exec) {
    std::vector<Task*> out;
    for (Task* t = TaskLevelHeads[level]; t != nullptr;) {
        if (t->exec == exec) out.push_back(t);
        t = t->next;
        if (t == TaskLevelHeads[level]) break;
    }
    return out;
}

class Capsule35Test : public scenerytest::SceneryScene {
protected:
    void SetUp() override {
        SceneryScene::SetUp();
        if (HasFatalFailure()) return;
        CurrentStage = 35;
        for (auto& o : SectionKitOverridesOf(35).capsule) o = nullptr;
        CreateParticleCoreTask();
        ExecTaskLevel(1);
        sound_.Start({0, 1, 8}, 64);
        ResetSoundCallRecord();
        StageFrameCounter = 0;
    }
    void TearDown() override {
        sound_.Stop();
        SceneryScene::TearDown();
    }
    void Frame() {
        ExecTaskLevel(2);
        ExecTaskLevel(3);
        for (Task* p : players_)
            if (p != nullptr) CollisionRegister(p);
        CollisionPass();
        SweepDeferredFree(0);
        ++StageFrameCounter;
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) Frame();
    }
    // A capsule with its tube centre, speed, half travel and wait, loaded by
    // its first frame.
    Task* Capsule(VxVector at, float speed, float half, int32_t wait) {
        Task* t = Place(&ObjectSectionCapsuleBomb, at, {wait, 0, 0});
        t->objectWork->scale = {speed, half, 0.0f};
        Frame();
        return t;
    }
    // The part struck: the part marks the capsule on its own frame; the
    // capsule's next frame is the hit frame (state 1 entered).
    void Strike(Task* capsule) {
        ASSERT_NE(capsule->child, nullptr);
        capsule->child->objectWork->flags |= kBreakablePartHitFlag;
        Frame();
        ASSERT_NE(capsule->objectWork->nextAction, 0);
        Frame();
        ASSERT_EQ(capsule->objectWork->action, kCapsuleClosing);
    }
    // Frames until the state is `state` (at most `most`): the count run.
    int UntilState(Task* capsule, uint8_t state, int most) {
        for (int n = 1; n <= most; ++n) {
            Frame();
            if (capsule->objectWork->action == state) return n;
        }
        return -1;
    }

    soundtest::PlainSoundTables sound_;
};

// The travel: the capsule stands exactly at its far end for P + 1 frames
// (P = 0: one frame), then jumps to the other end. Its breakable part stays
// while it travels (also within 20 of the end) and is taken away only on the
// frames it waits; it is made again on the frame after the jump.
TEST_F(Capsule35Test, WaitsPPlusOneFramesAndLosesItsPartOnlyWhileWaiting) {
    struct Case {
        float speed, half;
        int32_t wait;
    } const cases[] = {
        {4.5f, 10.0f, 0},   // T = 80, B = 20 (base 50)
        {3.5f, -25.0f, 3},  // |h| is used: T = 95, B = 5
        {-2.7f, 10.0f, 0},  // downward: its far end B = 20
        {-6.0f, 0.0f, 5},   // B = 30, T = 70
    };
    const float base = 50.0f;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.speed << " " << c.half << " " << c.wait);
        Task* t = Capsule({0.0f, base, 0.0f}, c.speed, c.half, c.wait);
        ASSERT_EQ(t->exec, &ObjectCapsuleBombExec);
        const float r = std::fabs(c.half) + 20.0f;
        const float far = c.speed > 0.0f ? base + r : base - r, near = c.speed > 0.0f ? base - r : base + r;
        std::vector<float> ys;
        std::vector<bool> parts;
        for (int f = 0; f < 300; ++f) {
            Frame();
            ys.push_back(t->objectWork->pos.y);
            parts.push_back(t->child != nullptr && t->child->exec != &FreeTask);
        }
        int rounds = 0;
        for (size_t f = 1; f + 2 < ys.size(); ++f) {
            if (ys[f] != far || ys[f - 1] == far) continue;
            // f: the first frame exactly at the end.
            size_t g = f;
            while (g < ys.size() && ys[g] == far) ++g;
            if (g + 1 >= ys.size()) break;
            EXPECT_EQ(int(g - f), c.wait + 1) << f;
            EXPECT_EQ(ys[g], near) << g;
            for (size_t k = f; k < g; ++k) EXPECT_FALSE(parts[k]) << "waiting, frame " << k;
            EXPECT_TRUE(parts[f - 1]) << "travelling up to the end, frame " << f - 1;
            EXPECT_TRUE(parts[g + 1]) << "made again after the jump, frame " << g + 1;
            ++rounds;
        }
        EXPECT_GE(rounds, 2);
        ResetWorld();
    }
}

// v = 0 counts as downward: placed inside the tube it never moves and keeps
// its part. Struck, it comes back at the bottom B; there it waits P + 1
// frames, jumps to the top T and stays there.
TEST_F(Capsule35Test, SpeedZeroStaysThenWaitsAtTheBottomAndStaysAtTheTop) {
    Task* t = Capsule({10.0f, 40.0f, -20.0f}, 0.0f, 30.0f, 2);  // B = -10, T = 90
    Task* part = t->child;
    for (int f = 0; f < 200; ++f) {
        Frame();
        ASSERT_EQ(t->objectWork->pos.y, 40.0f) << f;
        ASSERT_EQ(t->child, part) << f;
    }
    Strike(t);
    ASSERT_EQ(UntilState(t, kCapsuleExploded, 40), 22);
    ASSERT_EQ(UntilState(t, kCapsuleTravel, 200), 182);
    EXPECT_EQ(t->objectWork->pos.y, -10.0f);  // back at B, its first waiting frame
    Frames(2);
    EXPECT_EQ(t->objectWork->pos.y, -10.0f);
    Frame();
    EXPECT_EQ(t->objectWork->pos.y, 90.0f);
    Frames(100);
    EXPECT_EQ(t->objectWork->pos.y, 90.0f);
}

// The hit: 40 pieces and no sound on the hit frame; nothing more until the
// fuse's 22nd frame, which plays effect 11 and starts the explosion and the
// damage sphere, with no controller pulses. State 2 lasts until its 182nd
// frame: the capsule (downward) is then back at the bottom, where it waits
// its end wait before it jumps to the top and makes its part again.
TEST_F(Capsule35Test, ExplodesOnTheFusesTwentySecondFrameAndReturnsOnTheHundredEightySecond) {
    const VxVector at = {30.0f, 12.0f, -40.0f};
    Task* t = Capsule(at, -1.0f, 30.0f, 0);  // B = -38
    const int debrisBefore = stagetest::DebrisCount();
    ResetSoundCallRecord();
    Strike(t);
    EXPECT_EQ(stagetest::DebrisCount(), debrisBefore + 40);
    EXPECT_EQ(stagetest::EffectsPlaying(kCapsuleHitSound), 0) << "the hit makes no sound";
    EXPECT_EQ(stagetest::EffectsPlaying(kSectionCapsuleExplosionSound), 0);
    for (int f = 1; f <= 22; ++f) {
        Frame();
        if (f < 22) {
            ASSERT_EQ(t->objectWork->action, kCapsuleClosing) << f;
            ASSERT_EQ(stagetest::EffectsPlaying(kSectionCapsuleExplosionSound), 0) << f;
        }
    }
    EXPECT_EQ(t->objectWork->action, kCapsuleExploded);
    EXPECT_EQ(stagetest::EffectsPlaying(kSectionCapsuleExplosionSound), 1);
    EXPECT_EQ(Capsule35LevelTasks(3, &DmgColExec).size(), 1u);
    EXPECT_TRUE(Capsule35LevelTasks(3, &TaVibExec).empty()) << "no controller pulses";
    Frames(181);
    EXPECT_EQ(t->objectWork->action, kCapsuleExploded) << "the 181st frame of state 2";
    Frame();
    EXPECT_EQ(t->objectWork->action, kCapsuleTravel) << "the 182nd";
    EXPECT_EQ(t->objectWork->nextAction, 0);
    EXPECT_EQ(t->objectWork->pos.y, 12.0f - 50.0f);
    EXPECT_EQ(t->child, nullptr);
    // At its far end B it waits there (P = 0: this one frame), jumps to T and
    // makes its part again on the frame after.
    Frame();
    EXPECT_EQ(t->objectWork->pos.y, 12.0f + 50.0f);
    EXPECT_EQ(t->child, nullptr);
    Frame();
    EXPECT_NE(t->child, nullptr);
}

// Unloaded while exploded, the capsule marks its placement (byte 1); loaded
// again it starts exploded with its counter at 0 and so stays exploded for
// the load frame and 181 frames more, travelling again on the 182nd.
// Unloaded while travelling it leaves the byte alone.
TEST_F(Capsule35Test, AReloadOfAnExplodedCapsuleWaitsTheFull181Frames) {
    Task* t = Capsule({0.0f, 0.0f, 0.0f}, 0.0f, 30.0f, 0);
    SetObjectSlot* slot = t->setEntry;
    FreeTask(t);
    SweepDeferredFree(1);
    EXPECT_EQ(slot->savedByte, 0);
    t = Capsule({0.0f, 0.0f, 0.0f}, 0.0f, 30.0f, 0);
    slot = t->setEntry;
    Strike(t);
    ASSERT_EQ(UntilState(t, kCapsuleExploded, 40), 22);
    Frames(100);
    FreeTask(t);
    SweepDeferredFree(1);
    EXPECT_EQ(slot->savedByte, 1);
    Task* again = CreateTaskWithWorks(kTaskWorkObject, 2, &ObjectSectionCapsuleBomb, "again");
    again->setEntry = slot;
    slot->task = again;
    again->objectWork->scale = {-1.0f, 30.0f, 0.0f};
    Frame();  // the load
    ASSERT_EQ(again->objectWork->action, kCapsuleExploded);
    EXPECT_EQ(again->objectWork->spare, 0);
    Frames(181);
    EXPECT_EQ(again->objectWork->action, kCapsuleExploded);
    Frame();
    EXPECT_EQ(again->objectWork->action, kCapsuleTravel);
    EXPECT_EQ(again->objectWork->pos.y, -50.0f);
}

// The sections' copy: all three shapes of class 4 (the body and the spheres
// at H0 + |h| and H0 - |h|, fixed in the world), and the kit's row name.
TEST_F(Capsule35Test, ItsCollisionAndItsRow) {
    const VxVector at = {3.0f, 9.0f, -4.0f};
    Task* t = Capsule(at, 1.0f, -12.0f, 0);
    const CollisionRecord* c = t->objectWork->collision;
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(c->shapeCount, 3);
    EXPECT_EQ(c->shapes[1].centre.y, 21.0f);
    EXPECT_EQ(c->shapes[2].centre.y, -3.0f);
    EXPECT_EQ(c->shapes[1].a, 5.0f);
    EXPECT_EQ(c->shapes[2].a, 15.0f);
    EXPECT_EQ(c->collisionClass, 4);
    EXPECT_EQ(SectionCapsuleBombCopy(36).finds().Name(CapsuleBombData::Whole), std::string("korvaleStg36CapsuleWhole"));
}

// The sections' object lists find the three objects by their row names.
TEST(Capsule35KitNames, TheRowsFindTheSectionsObjects) {
    EXPECT_EQ(FindObjectLoadFunction("CAPSULEBOMB"), &ObjectSectionCapsuleBomb);
    EXPECT_EQ(FindObjectLoadFunction("LASTSTEP"), &ObjectSectionLastStep);
    EXPECT_EQ(FindObjectLoadFunction("MUJINGUN"), &ObjectMujinGun);
}

}  // namespace
