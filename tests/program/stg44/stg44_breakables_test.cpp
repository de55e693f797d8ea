// Stage 44's breakables, throwable and props: a kind-19 collision partner
// opens a shutter (20 points), which keeps its opened byte in its placement
// and comes back open, undrawn and still solid; a crystal counts hits in its
// placement's saved byte (one hit: break sound 0x8015; two, or one on a
// large crystal: the stump's shape, 20 points, 15 shards, 0x1022) and keeps
// a hit across an unload; a throwable's range test uses where it is now; the
// fence's field scrolls by (int(scale x) x F) & 0x1FF.
#include <gtest/gtest.h>

#include <list>
#include <vector>

#include "port/vx_math.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/world_freeze.h"
#include "src/land/c_colli.h"
#include "src/object/comobj.h"
#include "src/object/crash3d.h"
#include "src/object/o_carry.h"
#include "src/object/set.h"
#include "src/player/player_flags.h"
#include "src/player/score.h"
#include "src/sound/sound.h"
#include "src/stg44/breakables44.h"
#include "src/stg44/stg44_data.h"
#include "tests/support/colour_chunk_square.h"
#include "tests/support/fire_kinds_scene.h"
#include "tests/support/low_object.h"
#include "tests/support/scenery_scene.h"
#include "tests/support/stage_draw_scene.h"

namespace {

void ClearBreakableOverrides44() {
    for (auto& o : Stg44DataOverride) o = nullptr;
    for (auto& o : Stg50DataOverride) o = nullptr;
}

// The channels now playing an effect.
int Playing44(int32_t effect) {
    int n = 0;
    for (const SoundChannel& c : SoundChannels)
        if ((c.state & kChannelUsed) != 0 && c.effect == effect) ++n;
    return n;
}

int PieceCount44() {
    int n = 0;
    for (const CrashDebris* d = CrashDebrisList(); d != nullptr; d = d->next) ++n;
    return n;
}

class Stg44BreakableTest : public firetest::FireScene {
protected:
    void SetUp() override {
        FireScene::SetUp();
        if (HasFatalFailure()) return;
        sounds_.Stop();
        sounds_.Start({0, 1, 8}, 64);
        CurrentStage = 44;
        ClearBreakableOverrides44();
        ResetStageCounters();
        shutter_->object = square_.node;
        Stg44DataOverride[int(Stg44Data::ShutterTemplate)] = shutter_.get();
        Stg44DataOverride[int(Stg44Data::OreShardA)] = &shardA_.node;
        Stg44DataOverride[int(Stg44Data::OreShardB)] = &shardB_.node;
    }
    void TearDown() override {
        ClearBreakableOverrides44();
        FireScene::TearDown();
    }
    // A placement on `slot` (kept between loads, as the placement manager
    // keeps it), loaded by its row's load function.
    Task* LoadOn(SetObjectSlot& slot, TaskCallback load, VxVector at, VxVector scale = {0, 0, 0}) {
        Task* t = CreateTaskWithWorks(kTaskWorkObject | kTaskWorkVelocity, 2, load, "placed");
        if (t == nullptr) return nullptr;
        slot.flags = kSetSlotLoaded | kSetSlotActive;
        slot.task = t;
        slot.unloadRangeSquared = kSetUnloadRangeSquared;
        t->setEntry = &slot;
        t->objectWork->pos = at;
        t->objectWork->scale = scale;
        t->exec(t);
        return t;
    }
    // Unloaded by range: player 0 leaves, the object frees itself.
    void Unload(Task* t) {
        const VxVector back = player_->objectWork->pos;
        PlayerAt({0.0f, 0.0f, 5000.0f});
        Step();  // out of range: the exec becomes FreeTask
        Step();
        SweepDeferredFree(1);
        EXPECT_FALSE(TaskAlive(t));
        PlayerAt(back);
    }
    // One attack of the hero touching the crystal at `at`, then he steps away.
    void Attack(VxVector at) {
        SetPlayer(0, 64, {at.x, at.y + 12.0f, at.z + 12.0f});
        player_->objectWork->flags = kPlayerFlagAttacking;
        Step();
        ExecTaskLevel(2);
        SetPlayer(0, 0, {at.x, at.y, at.z + 200.0f});
        player_->objectWork->flags = 0;
        for (int k = 0; k < 20; ++k) Step();  // the cool-down runs out
    }
    scenerytest::SolidSquare square_{40.0f, 60.0f, 60.0f};
    lowtest::LowObject<LandTemplate> shutter_;
    modeltest::ColourChunkSquare shardA_{0.5f, 0xC0C0FFu}, shardB_{0.3f, 0xC0C0FFu};
    std::list<SetObjectSlot> ownSlots_;
};

// ---- SHUT

TEST_F(Stg44BreakableTest, AKindNineteenPartnerOpensTheShutterForTwentyPoints) {
    const struct {
        uint8_t kind;
        uint8_t opened;
        int32_t score;
    } cases[] = {{0, 0, 0}, {18, 0, 0}, {19, 1, 20}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.kind));
        ResetStageCounters();
        SetObjectSlot& slot = ownSlots_.emplace_back();
        Task* t = LoadOn(slot, &stg44::ObjectShut, {0.0f, 0.0f, 30.0f});
        ASSERT_NE(t, nullptr);
        ASSERT_EQ(t->exec, &stg44::ShutExec);
        EXPECT_EQ(t->objectWork->action, 0);
        player_->objectWork->collision->shapes[0].kind = c.kind;
        SetPlayer(0, 0, {0.0f, 30.0f, 30.0f});
        Step();  // registered, touched in the pass
        Step();  // the touch read
        EXPECT_EQ(t->objectWork->action, c.opened);
        EXPECT_EQ(LiveCounters.score, c.score);
        // Flag 0x100 only while it is closed and a player is within 120.
        EXPECT_EQ((t->objectWork->flags & 0x100) != 0, c.opened == 0);
        EXPECT_NE(EntryOf(t), nullptr);  // solid in both states
        ResetWorld();
    }
}

TEST_F(Stg44BreakableTest, AnOpenedShutterComesBackOpenAndStillSolid) {
    SetObjectSlot& slot = ownSlots_.emplace_back();
    Task* t = LoadOn(slot, &stg44::ObjectShut, {0.0f, 0.0f, 30.0f});
    ASSERT_NE(t, nullptr);
    player_->objectWork->collision->shapes[0].kind = 19;
    SetPlayer(0, 0, {0.0f, 30.0f, 30.0f});
    Step();
    Step();
    ASSERT_EQ(t->objectWork->action, 1);
    player_->objectWork->collision->shapes[0].kind = 0;
    Unload(t);
    EXPECT_EQ(slot.savedByte, 1);
    Task* again = LoadOn(slot, &stg44::ObjectShut, {0.0f, 0.0f, 30.0f});
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->objectWork->action, 1);
    EXPECT_NE(EntryOf(again), nullptr);
    EXPECT_EQ(LiveCounters.score, 20);  // no second award
    Step();
    EXPECT_EQ(again->objectWork->action, 1);
}

// ---- ORE

TEST_F(Stg44BreakableTest, ACrystalKeepsItsHitAcrossAnUnloadAndBreaksOnTheSecond) {
    const VxVector at = {0.0f, 0.0f, 40.0f};
    SetObjectSlot& slot = ownSlots_.emplace_back();
    Task* t = LoadOn(slot, &stg44::ObjectOre, at, {0.0f, 0, 0});
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(t->exec, &stg44::OreExec);
    EXPECT_EQ(stg44::OreHits(t), 0);
    Attack(at);
    EXPECT_EQ(stg44::OreHits(t), 1);
    EXPECT_EQ(Playing44(0x8015), 1);
    EXPECT_EQ(Playing44(0x1022), 0);
    EXPECT_EQ(LiveCounters.score, 0);
    Unload(t);
    EXPECT_EQ(slot.savedByte, 1);
    Task* again = LoadOn(slot, &stg44::ObjectOre, at, {0.0f, 0, 0});
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(stg44::OreHits(again), 1);
    for (SoundChannel& c : SoundChannels) c = SoundChannel{};
    Attack(at);
    EXPECT_EQ(stg44::OreHits(again), 2);
    EXPECT_EQ(Playing44(0x1022), 1);
    EXPECT_EQ(LiveCounters.score, 20);
    EXPECT_EQ(PieceCount44(), 15);
    const CollisionRecord* r = again->objectWork->collision;
    ASSERT_NE(r, nullptr);
    EXPECT_NE(r->shapes[0].flags & kShapeDisabled, 0u);
    EXPECT_EQ(r->shapes[1].flags & kShapeDisabled, 0u);
    // Broken: no more hits count.
    Attack(at);
    EXPECT_EQ(stg44::OreHits(again), 2);
    EXPECT_EQ(LiveCounters.score, 20);
}

TEST_F(Stg44BreakableTest, ALargeCrystalBreaksOnItsFirstHit) {
    const VxVector at = {0.0f, 0.0f, 40.0f};
    SetObjectSlot& slot = ownSlots_.emplace_back();
    Task* t = LoadOn(slot, &stg44::ObjectOre, at, {1.0f, 0, 0});
    ASSERT_NE(t, nullptr);
    Attack(at);
    EXPECT_EQ(stg44::OreHits(t), 2);
    EXPECT_EQ(Playing44(0x1022), 1);
    EXPECT_EQ(Playing44(0x8015), 0);
    EXPECT_EQ(LiveCounters.score, 20);
    EXPECT_EQ(PieceCount44(), 15);
}

TEST_F(Stg44BreakableTest, AHitWobblesTheCrystalByItsSpringLaw) {
    const VxVector at = {0.0f, 0.0f, 40.0f};
    SetObjectSlot& slot = ownSlots_.emplace_back();
    Task* t = LoadOn(slot, &stg44::ObjectOre, at, {0.0f, 0, 0});
    ASSERT_NE(t, nullptr);
    SetPlayer(0, 64, {at.x, at.y + 12.0f, at.z + 12.0f});
    player_->objectWork->flags = kPlayerFlagAttacking;
    Step();
    ExecTaskLevel(2);  // the hit: speed 2, then one step of the law
    SetPlayer(0, 0, {at.x, at.y, at.z + 200.0f});
    player_->objectWork->flags = 0;
    // angle += speed; speed = 0.93 speed - 0.62 angle, from speed 2.
    float angle = 0.0f, speed = 2.0f;
    angle += speed;
    speed = 0.93f * speed - 0.62f * angle;
    EXPECT_NEAR(stg44::OreWobbleAngle(t), angle, 1e-5f);
    for (int k = 0; k < 10; ++k) {
        Step();
        angle += speed;
        speed = 0.93f * speed - 0.62f * angle;
        EXPECT_NEAR(stg44::OreWobbleAngle(t), angle, 1e-4f) << k;
    }
}

// ---- PIC

TEST_F(Stg44BreakableTest, AThrowablesRangeTestUsesWhereItIsNow) {
    const struct {
        const char* what;
        VxVector now;
        bool held, stays;
    } cases[] = {
        {"where it was placed", {0.0f, 0.0f, 30.0f}, false, true},
        {"moved 600 away", {0.0f, 0.0f, 600.0f}, false, false},
        {"carried 600 away", {0.0f, 0.0f, 600.0f}, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetObjectSlot& slot = ownSlots_.emplace_back();
        Task* t = LoadOn(slot, &stg44::ObjectPickable44, {0.0f, 0.0f, 30.0f});
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->display, &stg44::Pickable44Display);
        t->objectWork->pos = c.now;
        if (c.held) t->objectWork->flags |= kObjectFlagHeld;
        ExecTaskLevel(2);
        EXPECT_EQ(t->exec != &FreeTask, c.stays);
        ResetWorld();
    }
}

TEST(Stg44Props, LooksAndScrolls) {
    // Looks: the integer part modulo 3.
    EXPECT_EQ(stg44::PickableLook44(0.0f), 0);
    EXPECT_EQ(stg44::PickableLook44(2.9f), 2);
    EXPECT_EQ(stg44::PickableLook44(4.0f), 1);
    // The fence field: (3 x 200) & 0x1FF = 600 - 512.
    EXPECT_EQ(stg44::FenceScroll(3.5f, 200), 88);
    EXPECT_EQ(stg44::FenceScroll(0.0f, 12345), 0);
}

// ---- The shutter by pixels

class Stg44ShutterDrawTest : public stagetest::PlacedDrawScene<Stg44DataOverride> {
protected:
    void SetUp() override {
        PlacedDrawScene::SetUp();
        if (HasFatalFailure()) return;
        savedStage_ = CurrentStage;
        CurrentStage = 44;
        Stg44DataOverride[int(Stg44Data::ShutterFrame)] = &frame_.node;
    }
    void TearDown() override {
        FreeAllTasks();
        SweepDeferredFree(1);
        CurrentStage = savedStage_;
        PlacedDrawScene::TearDown();
    }
    stagetest::ColourQuadNode frame_{-0.5f, 0.5f, -0.5f, 0.5f, 40, 200, 80};
    int16_t savedStage_ = 0;
};

TEST_F(Stg44ShutterDrawTest, AShutterOpenedEarlierIsNotDrawn) {
    for (uint8_t saved : {0, 1}) {
        SCOPED_TRACE(int(saved));
        Task* t = Placed(&stg44::ObjectShut, {0.0f, 0.0f, 0.0f});
        t->setEntry->savedByte = saved;
        t->exec(t);
        ASSERT_EQ(t->display, &stg44::ShutDisplay);
        const auto frame = Drawn(t);
        const uint32_t background = At(frame, 2.6f, 1.9f);
        if (saved == 0)
            EXPECT_TRUE(modeltest::Near(At(frame, 0.0f, 0.0f), 0x28C850u, 8)) << std::hex << At(frame, 0.0f, 0.0f);
        else EXPECT_EQ(At(frame, 0.0f, 0.0f), background);
        FreeTask(t);
        SweepDeferredFree(1);
    }
}

// ---- The props' tints, by pixels

class Stg44PropDrawTest : public stagetest::PlacedDrawScene<Stg44DataOverride> {
protected:
    void SetUp() override {
        PlacedDrawScene::SetUp();
        if (HasFatalFailure()) return;
        savedStage_ = CurrentStage;
        savedFrame_ = StageFrameCounter;
        CurrentStage = 44;
        for (Stg44Data item : {Stg44Data::OreSmall, Stg44Data::OreLarge, Stg44Data::OreSmallBroken,
                               Stg44Data::SignalLook0, Stg44Data::LineRing})
            Stg44DataOverride[int(item)] = &white_.node;
    }
    void TearDown() override {
        FreeAllTasks();
        SweepDeferredFree(1);
        StageFrameCounter = savedFrame_;
        CurrentStage = savedStage_;
        PlacedDrawScene::TearDown();
    }
    Task* Loaded(TaskCallback load, float scaleX) {
        Task* t = Placed(load, {0.0f, 0.0f, 0.0f});
        t->objectWork->scale.x = scaleX;
        t->exec(t);
        return t;
    }
    stagetest::ColourQuadNode white_{-0.5f, 0.5f, -0.5f, 0.5f, 255, 255, 255};
    int16_t savedStage_ = 0;
    uint32_t savedFrame_ = 0;
};

// The crystal from (208, 224, 255) toward (255, 224, 208) by 0.5 + 0.5
// sin(d F), d 512 (small) or 560 (large): 512 x 32 is a quarter turn (the
// warm end), 512 x 96 three quarters (the cool end), F 0 halfway; 560 x 117
// is 65,520, a hair short of a whole turn (halfway).
TEST_F(Stg44PropDrawTest, TheCrystalGlowsBetweenItsTwoTints) {
    const struct {
        float scaleX;
        uint32_t frame;
        uint32_t rgb;
    } cases[] = {{0.0f, 32, 0xFFE0D0u}, {0.0f, 96, 0xD0E0FFu}, {0.0f, 0, 0xE8E0E8u}, {1.0f, 117, 0xE8E0E8u}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.frame);
        Task* t = Loaded(&stg44::ObjectOre, c.scaleX);
        ASSERT_EQ(t->display, &stg44::OreDisplay);
        StageFrameCounter = c.frame;
        const uint32_t got = At(Drawn(t), 0.0f, 0.0f);
        EXPECT_TRUE(modeltest::Near(got, c.rgb, 6)) << std::hex << got;
        FreeTask(t);  // the sort queue's task stays
        SweepDeferredFree(1);
    }
}

// The signal light from white toward (16, 16, 16) by 0.5 + 0.5 sin(640 F):
// F 0 halfway (136); 640 x 26 = 16,640 just past a quarter turn (the dark
// end); 640 x 77 = 49,280 just past three quarters (white).
TEST_F(Stg44PropDrawTest, TheSignalLightDimsWithTheFrame) {
    const struct {
        uint32_t frame;
        int grey;
    } cases[] = {{0, 136}, {26, 16}, {77, 255}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.frame);
        Task* t = Loaded(&stg44::ObjectSignalLight, 0.0f);
        ASSERT_EQ(t->display, &stg44::SignalLightDisplay);
        StageFrameCounter = c.frame;
        const uint32_t got = At(Drawn(t), 0.0f, 0.0f);
        EXPECT_TRUE(stagetest::NearGrey(got, c.grey, 8)) << std::hex << got;
        FreeTask(t);  // the sort queue's task stays
        SweepDeferredFree(1);
    }
}

// The rising line's ring climbs 150 x phase and fades with it: at phase 0
// it stands on its placement, white; the phase grows by 0.01 x scale x and
// goes back to 0 above 1.
TEST_F(Stg44PropDrawTest, TheRisingLineClimbsAndStartsAgain) {
    Task* t = Loaded(&stg44::ObjectRisingLine, 25.0f);  // 0.25 a frame
    ASSERT_EQ(t->exec, &stg44::RisingLineExec);
    EXPECT_TRUE(modeltest::Near(At(Drawn(t), 0.0f, 0.0f), 0xFFFFFFu, 6));
    const float want[] = {0.25f, 0.5f, 0.75f, 1.0f, 0.0f, 0.25f};
    for (float w : want) {
        t->exec(t);
        EXPECT_NEAR(stg44::RisingLinePhase(t), w, 1e-6f);
    }
    // Phase 0.25: the ring 37.5 up, out of the picture's middle.
    const auto frame = Drawn(t);
    const uint32_t background = At(frame, 2.6f, 1.9f);
    EXPECT_EQ(At(frame, 0.0f, 0.0f), background);
}

}  // namespace
