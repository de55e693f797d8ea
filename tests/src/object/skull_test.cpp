// Skulls: the animal a skull hides (its chance from the code, drawn from the
// seeded generator, only at the first pick-up of a placement), the hop of a
// knocked skull, the still skull's collision, the thrown skull, and the fade
// of a skull left alone (a player within 50 keeps it) seen in the pixels.
#include "src/object/o_skull.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/crt.h"
#include "port/vx_angle.h"
#include "port/vx_math.h"
#include "src/kernel/memory.h"
#include "src/kernel/task.h"
#include "src/land/c_colli.h"
#include "src/land/land.h"
#include "src/object/minimal.h"
#include "src/object/o_carry.h"
#include "src/object/plain_box.h"
#include "src/object/objects.h"
#include "src/object/set.h"
#include "src/player/player.h"
#include "support/object_kernel_hooks.h"
#include "support/stand_in_player.h"
#include "support/object_step_frame.h"
#include "tests/support/model_scene.h"

namespace {

// The game's generator written out: x = x * 214013 + 2531011, (x >> 16) & 0x7FFF.
int FirstRand(uint32_t seed) { return static_cast<int>(((seed * 214013u + 2531011u) >> 16) & 0x7FFF); }

using objecttest::StandInPlayer;

class SkullTest : public ::testing::Test {
protected:
    void SetUp() override {
        hooks_.Install();
        frame_.Begin(100);
        CollisionResetAll();
        ResetGravity();
    }
    void TearDown() override {
        FreeAllTasks();
        CollisionResetAll();
        frame_.End();
        hooks_.Restore();
    }
    // A placed skull of the row at the position with the code in angle Z.
    Task* Place(TaskCallback load, VxVector at, int32_t angZ, float scaleX, SetObjectSlot* slot) {
        Task* t = CreateTaskWithWorks(kTaskWorkObject | kTaskWorkVelocity, 2, load, "skull");
        if (t == nullptr) return nullptr;
        t->objectWork->pos = at;
        t->objectWork->ang.z = angZ;
        t->objectWork->scale = {scaleX, 0.0f, 0.0f};
        if (slot != nullptr) {
            slot->flags = kSetSlotKeepLoaded | kSetSlotLoaded | kSetSlotActive;
            slot->task = t;
            t->setEntry = slot;
        }
        load(t);
        return t;
    }
    static VxVector& Velocity(Task* t) { return *reinterpret_cast<VxVector*>(t->velocityWork->data); }
    // Player 0 takes the skull up (or lets it go).
    static void Hold(Task* skull, StandInPlayer& player, bool held) {
        player.work.carriedObject = held ? skull : nullptr;
        if (held) {
            skull->objectWork->flags |= kObjectFlagHeld;
        } else {
            skull->objectWork->flags &= static_cast<uint16_t>(~kObjectFlagHeld);
        }
    }
    sampletest::ObjectStepFrame frame_;
    sampletest::ObjectKernelHooks hooks_;
};

TEST_F(SkullTest, AnimalComesAtTheCodesChanceOnlyAtTheFirstPickUp) {
    // Seeds whose first draw falls below or above 0.15 x 32768 = 4915.2.
    uint32_t below = 0, above = 0;
    for (uint32_t s = 1; below == 0 || above == 0; ++s) {
        const int r = FirstRand(s);
        if (below == 0 && r < 4900) below = s;
        if (above == 0 && r > 4930 && r < 6000) above = s;  // would pass at a chance of 0.2
    }
    struct Case {
        const char* what;
        int32_t code;
        uint32_t seed;
        bool comes;
        int32_t firstSlot, lastSlot;  // the selector's slots: 2 gives 0-1, 0 gives 4
    } const cases[] = {
        {"0x15, draw below 0.15", 0x15, below, true, 0, 1},
        {"0x15, draw above 0.15", 0x15, above, false, 0, 0},
        {"0xA0, any draw", 0xA0, above, true, 4, 4},
        {"0xF3, any draw (kind 3 mod 3 = 0)", 0xF3, 0xFFFFu, true, 4, 4},
        {"0x05: no chance at all", 0x05, below, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StandInPlayer player;
        player.Make(0, {0, 0, 30});
        player.task->objectWork->ang.y = 0x1000;
        SetObjectSlot slot{};
        // Bits above the low byte of angle Z are no part of the code.
        Task* skull = Place(&PlacedSkull, {5, 10, 0}, 0x7700 | c.code, 0.0f, &slot);
        ASSERT_NE(skull, nullptr);
        EXPECT_EQ(skull->objectWork->character, c.code);
        crt::srand(c.seed);
        LastSpawnedMinimal = nullptr;
        Hold(skull, player, true);
        const VxVector at = skull->objectWork->pos;
        ExecTaskLevel(2);
        EXPECT_EQ(slot.savedByte, 1);
        EXPECT_EQ(skull->objectWork->ang.y, 0x4000 - 0x1000);
        if (c.comes) {
            ASSERT_NE(LastSpawnedMinimal, nullptr);
            const MinimalWork* m = MinimalWorkOf(LastSpawnedMinimal);
            ASSERT_NE(m, nullptr);
            EXPECT_GE(m->slot, c.firstSlot);
            EXPECT_LE(m->slot, c.lastSlot);
            // Let out 3 above the skull.
            EXPECT_FLOAT_EQ(LastSpawnedMinimal->objectWork->pos.x, at.x);
            EXPECT_FLOAT_EQ(LastSpawnedMinimal->objectWork->pos.y, at.y + 3.0f);
        } else {
            EXPECT_EQ(LastSpawnedMinimal, nullptr);
        }
        // Let go and picked up again, with a draw that always passes: never again.
        Hold(skull, player, false);
        ExecTaskLevel(2);
        crt::srand(below);
        LastSpawnedMinimal = nullptr;
        Hold(skull, player, true);
        ExecTaskLevel(2);
        EXPECT_EQ(LastSpawnedMinimal, nullptr);
        Hold(skull, player, false);
        FreeAllTasks();
        PlayerObjectWorks[0] = nullptr;
        PlayerWorks[0] = nullptr;
    }
}

TEST_F(SkullTest, SkullWithoutAPlacementNeverGivesAnAnimal) {
    StandInPlayer player;
    player.Make(0, {0, 0, 30});
    const VxVector from = {0, 0, 0};
    Task* skull = SpawnSkull(&from, 0.0f);
    ASSERT_NE(skull, nullptr);
    skull->objectWork->character = 0xA0;  // it would always come
    skull->objectWork->nextAction = kSkullCarriable;
    LastSpawnedMinimal = nullptr;
    Hold(skull, player, true);
    ExecTaskLevel(2);
    EXPECT_EQ(LastSpawnedMinimal, nullptr);
    Hold(skull, player, false);
}

TEST_F(SkullTest, KnockedSkullHopsAndLandsAtTheTopOfTheHop) {
    SetObjectSlot slot{};
    Task* skull = Place(&KnockSkull, {0, 50, 0}, 0, 0.0f, &slot);
    ASSERT_NE(skull, nullptr);
    ObjectWork* o = skull->objectWork;
    ASSERT_NE(o->collision, nullptr);
    EXPECT_EQ(o->nextAction, kSkullResting);
    EXPECT_EQ(o->kind, 10);
    EXPECT_EQ(o->collision->collisionClass, 4);
    // Resting: the sphere on, the carry cylinders off.
    EXPECT_NE(o->collision->shapes[0].flags & kShapeDisabled, 0u);
    EXPECT_NE(o->collision->shapes[1].flags & kShapeDisabled, 0u);
    EXPECT_EQ(o->collision->shapes[2].flags & kShapeDisabled, 0u);
    for (int i = 0; i < 5; ++i) ExecTaskLevel(2);
    EXPECT_EQ(o->nextAction, kSkullResting);
    EXPECT_FLOAT_EQ(o->pos.y, 50.0f);
    // A player runs into it: the pass marks the hit, the next frame it hops
    // up at 2.0, then drag 0.99 and gravity 0.1 until the speed turns.
    StandInPlayer player;
    player.Make(0, {0, 200, 0});
    CollisionRegister(player.task);
    CollisionPass();
    ExecTaskLevel(2);
    EXPECT_EQ(o->nextAction, kSkullResting) << "a player far off is no hit";
    player.task->objectWork->pos = {0, 52, 3};
    CollisionRegister(player.task);
    CollisionPass();
    player.task->objectWork->pos = {0, 200, 0};
    ExecTaskLevel(2);
    EXPECT_EQ(o->nextAction, kSkullFlying);
    EXPECT_FLOAT_EQ(Velocity(skull).y, 2.0f);
    float y = 50.0f, vy = 2.0f;
    int frames = 0;
    while (vy >= 0.0f) {
        vy = vy * 0.99f - 0.1f;
        y += vy;
        ++frames;
    }
    for (int i = 0; i < frames; ++i) {
        ExecTaskLevel(2);
        ASSERT_EQ(o->nextAction, kSkullFlying) << i;
    }
    EXPECT_FLOAT_EQ(o->pos.y, y);
    ExecTaskLevel(2);  // the speed has turned: it lands where it is
    EXPECT_EQ(o->nextAction, kSkullCarriable);
    EXPECT_FLOAT_EQ(o->pos.y, y);
    EXPECT_EQ(o->collision->shapes[0].flags & kShapeDisabled, 0u);
    EXPECT_EQ(o->collision->shapes[1].flags & kShapeDisabled, 0u);
    EXPECT_NE(o->collision->shapes[2].flags & kShapeDisabled, 0u);
    // From now on the carry physics pulls it down.
    ExecTaskLevel(2);
    EXPECT_LT(o->pos.y, y);
}

TEST_F(SkullTest, PlacedSkullIsCarriableAtOnce) {
    SetObjectSlot slot{};
    Task* skull = Place(&PlacedSkull, {0, 0, 0}, 0, 0.0f, &slot);
    ASSERT_NE(skull, nullptr);
    EXPECT_EQ(skull->objectWork->nextAction, kSkullCarriable);
    EXPECT_EQ(skull->exec, &SkullExec);
    ASSERT_NE(GetObjectMoveWork(skull), nullptr);
    EXPECT_NE(GetObjectMoveWork(skull)->flags & kCarryMayRest, 0u);
    EXPECT_EQ(PickableObjectValue(skull), kSkullCarryValue);
    EXPECT_FLOAT_EQ(SkullFade(skull), 1.0f);
}

TEST_F(SkullTest, StillSkullCollidesOnlyBelowScaleOne) {
    struct Case {
        float scaleX;
        bool solid;
    } const cases[] = {{0.0f, true}, {0.99f, true}, {1.0f, false}, {3.0f, false}};
    for (const Case& c : cases) {
        SetObjectSlot slot{};
        Task* skull = Place(&StillSkull, {0, 0, 0}, 0, c.scaleX, &slot);
        ASSERT_NE(skull, nullptr);
        const CollisionRecord* r = skull->objectWork->collision;
        if (c.solid) {
            ASSERT_NE(r, nullptr) << c.scaleX;
            EXPECT_EQ(r->shapeCount, 1);
            EXPECT_EQ(r->collisionClass, 4);
            EXPECT_EQ(r->shapes[0].form, kShapeSphere);
            EXPECT_FLOAT_EQ(r->shapes[0].a, 2.0f);
            EXPECT_FLOAT_EQ(r->shapes[0].centre.y, 2.0f);
        } else {
            EXPECT_EQ(r, nullptr) << c.scaleX;
        }
        ExecTaskLevel(2);  // the exec keeps it where it is
        EXPECT_FLOAT_EQ(skull->objectWork->pos.y, 0.0f);
        FreeTask(skull);
    }
}

TEST_F(SkullTest, ThrownSkullFliesUpAndTurnsCarriableAtTheTop) {
    StandInPlayer player;  // keeps the placement-less skulls in range
    player.Make(0, {0, 0, 0});
    const VxVector from = {10, 20, 30};
    crt::srand(77);
    const int r = FirstRand(77);
    Task* skull = SpawnSkull(&from, 1.5f);
    ASSERT_NE(skull, nullptr);
    EXPECT_STREQ(skull->name, "ObjectSkullObj");
    EXPECT_EQ(skull->setEntry, nullptr);
    EXPECT_EQ(skull->objectWork->nextAction, kSkullFlying);
    // A random heading: rand / 32768 x 360 degrees.
    EXPECT_EQ(skull->objectWork->ang.y,
              static_cast<int32_t>(static_cast<float>(r) / 32768.0f * 360.0f * kDegreesToAngleF));
    EXPECT_FLOAT_EQ(Velocity(skull).y, 1.5f);
    // Through the hook slot the stages call.
    FillCommonObjectHooks();
    ASSERT_NE(CommonObjectHooks[kHookSkull], nullptr);
    Task* hooked = reinterpret_cast<SkullSpawnHookFn>(CommonObjectHooks[kHookSkull])(&from, 1.0f);
    ASSERT_NE(hooked, nullptr);
    EXPECT_EQ(hooked->exec, &SkullExec);
    ReleaseCommonObjectHooks();
    int frames = 0;
    while (skull->objectWork->nextAction == kSkullFlying && frames < 100) {
        ExecTaskLevel(2);
        ++frames;
    }
    // It climbs while its speed is not below 0 and lands the frame after.
    float vy = 1.5f;
    int want = 0;
    while (vy >= 0.0f) {
        vy = vy * 0.99f - 0.1f;
        ++want;
    }
    EXPECT_EQ(frames, want + 1);
    EXPECT_EQ(skull->objectWork->nextAction, kSkullCarriable);
}

TEST_F(SkullTest, SkullLeftAloneFadesUnlessAPlayerIsNear) {
    struct Case {
        const char* what;
        bool playerNear;
    } const cases[] = {{"alone", false}, {"a player 40 away", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StandInPlayer player;
        player.Make(0, {0, 0, 1000});
        SetObjectSlot slot{};
        Task* skull = Place(&PlacedSkull, {0, 0, 0}, 0, 0.0f, &slot);
        ASSERT_NE(skull, nullptr);
        GetObjectMoveWork(skull)->flags |= kCarryNoGravity;  // no ground here: keep it in place
        auto step = [&] {
            if (c.playerNear)
                player.task->objectWork->pos = {skull->objectWork->pos.x + 40.0f, skull->objectWork->pos.y,
                                                skull->objectWork->pos.z};
            ExecTaskLevel(2);
        };
        for (int i = 0; i < 2880; ++i) step();
        EXPECT_FLOAT_EQ(SkullFade(skull), 1.0f);
        float fade = 1.0f;
        int frames = 0;
        while (skull->exec == &SkullExec && frames < 200) {
            step();
            ++frames;
            if (c.playerNear) continue;
            if (fade <= 0.01f) break;
            fade -= 1.0f / 60.0f;
            if (fade < 0.0f) fade = 0.0f;
            ASSERT_FLOAT_EQ(SkullFade(skull), fade) << frames;
        }
        if (c.playerNear) {
            EXPECT_EQ(frames, 200);
            EXPECT_FLOAT_EQ(SkullFade(skull), 1.0f);
            EXPECT_EQ(slot.flags & kSetSlotActive, kSetSlotActive);
        } else {
            // 60 steps of 1/60, then gone for good on the next frame.
            EXPECT_EQ(frames, 61);
            EXPECT_EQ(skull->exec, &FreeTask);
            EXPECT_EQ(slot.flags & (kSetSlotActive | kSetSlotLoaded), 0);
        }
        FreeAllTasks();
        PlayerObjectWorks[0] = nullptr;
        PlayerWorks[0] = nullptr;
    }
}

TEST_F(SkullTest, PlayerComingNearRestoresAFadingSkull) {
    StandInPlayer player;
    player.Make(0, {0, 0, 1000});
    SetObjectSlot slot{};
    Task* skull = Place(&PlacedSkull, {0, 0, 0}, 0, 0.0f, &slot);
    ASSERT_NE(skull, nullptr);
    GetObjectMoveWork(skull)->flags |= kCarryNoGravity;
    for (int i = 0; i < 2880 + 30; ++i) ExecTaskLevel(2);
    EXPECT_LT(SkullFade(skull), 0.6f);
    player.task->objectWork->pos = {0, 0, 49};
    ExecTaskLevel(2);
    EXPECT_FLOAT_EQ(SkullFade(skull), 1.0f);
    // Gone again: the fade resumes at once (the idle count stays past 2,880).
    player.task->objectWork->pos = {0, 0, 1000};
    ExecTaskLevel(2);
    EXPECT_FLOAT_EQ(SkullFade(skull), 1.0f - 1.0f / 60.0f);
    // A pick-up starts the idle count over.
    Hold(skull, player, true);
    ExecTaskLevel(2);
    Hold(skull, player, false);
    ExecTaskLevel(2);
    EXPECT_EQ(skull->objectWork->spare, 1);
    EXPECT_FLOAT_EQ(SkullFade(skull), 1.0f);
}

// ---- Drawing

class SkullDrawTest : public modeltest::ModelScene {
protected:
    void SetUp() override {
        ModelScene::SetUp();
        if (HasFatalFailure()) return;
        hooks_.Install();
        InstallAllocatorTable();
        FreeAllTasks();
        SweepDeferredFree(1);
    }
    void TearDown() override {
        FreeAllTasks();
        SweepDeferredFree(1);
        hooks_.Restore();
        ModelScene::TearDown();
    }
    sampletest::ObjectKernelHooks hooks_;
};

TEST_F(SkullDrawTest, FadingModelIsWhiteAtItsFade) {
    modeltest::ColourQuad green(0, 255, 0);
    struct Case {
        float fade;
        uint32_t want;  // over black
    } const cases[] = {{1.0f, 0x00FF00u}, {2.0f, 0x00FF00u}, {0.5f, 0x808080u}, {0.25f, 0x404040u}};
    for (const Case& c : cases) {
        ClearFrame();
        DrawSkullModel(&green.model, c.fade);
        const auto frame = Frame();
        const uint32_t got = Pixel(frame, 320, 240) & 0x00FFFFFFu;
        EXPECT_TRUE(modeltest::Near(got, c.want, 10)) << c.fade << " " << std::hex << got;
    }
    // The draw state is restored: the quad draws green again.
    ClearFrame();
    vxDrawChunkModel(&green.model);
    const auto after = Frame();
    EXPECT_TRUE(modeltest::Near(Pixel(after, 320, 240) & 0x00FFFFFFu, 0x00FF00u, 10));
}

TEST_F(SkullDrawTest, SkullLeftAloneIsDrawnFadingThenNotAtAll) {
    // Without the data's model the skull is a plain white box 4 units high
    // standing on its position: here 10 in front of the camera.
    Task* skull = CreateTaskWithWorks(kTaskWorkObject | kTaskWorkVelocity, 2, &PlacedSkull, "PSKULL");
    ASSERT_NE(skull, nullptr);
    skull->objectWork->pos = {0.0f, -2.0f, -5.0f};
    SetObjectSlot slot{};
    slot.flags = kSetSlotKeepLoaded | kSetSlotLoaded | kSetSlotActive;
    skull->setEntry = &slot;
    ExecTaskLevel(2);
    GetObjectMoveWork(skull)->flags |= kCarryNoGravity;
    for (int i = 0; i < 2880; ++i) ExecTaskLevel(2);
    ClearFrame();
    DisplaySkull(skull);
    const auto whole = Frame();
    EXPECT_TRUE(modeltest::Near(Pixel(whole, 320, 240) & 0x00FFFFFFu, 0xFFFFFFu, 6))
        << std::hex << Pixel(whole, 320, 240);
    for (int i = 0; i < 45; ++i) ExecTaskLevel(2);  // 1 - 45/60: a quarter left
    ClearFrame();
    DisplaySkull(skull);
    const auto quarter = Frame();
    // What a white box of alpha 0.25 x 255 (truncated: 63) draws there.
    ClearFrame();
    ASSERT_NE(vxPushMatrix(), 0);
    vxTranslateMatrix(nullptr, 0.0f, -2.0f, -5.0f);
    DrawCarBox(2.0f, 2.0f, 2.0f, 0x3FFFFFFFu, 0xFFFFFFFFu);
    vxPopMatrix();
    const auto reference = Frame();
    const uint32_t got = Pixel(quarter, 320, 240) & 0x00FFFFFFu;
    const uint32_t want = Pixel(reference, 320, 240) & 0x00FFFFFFu;
    EXPECT_TRUE(modeltest::Near(got, want, 3)) << std::hex << got << " " << want;
    EXPECT_LT(got & 0xFF, 0xD0u) << std::hex << got;  // well short of the whole skull's white
    EXPECT_GT(got & 0xFF, 0x20u) << std::hex << got;
    for (int i = 0; i < 16; ++i) ExecTaskLevel(2);
    EXPECT_EQ(skull->exec, &FreeTask);
}

}  // namespace
