// Stage 32's rocks and fire over the task kernel: the fireball's flight,
// arrival, burn-out and burst and its counter; the streak's life and counter;
// the floating meteor's look and its shattering at a player's touch; the big
// meteor's keep-off distance, the attacks that push it and its explosion when
// it rolls into something; and the fireball's reddening (pixels).
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <list>
#include <vector>

#include "platform/crt.h"
#include "port/vx_angle.h"
#include "port/vx_chunk.h"
#include "src/land/c_colli.h"
#include "src/land/land.h"
#include "src/kernel/memory.h"
#include "src/object/crash3d.h"
#include "src/object/o_carry.h"
#include "src/object/o_itembox.h"
#include "src/kernel/particlecore.h"
#include "src/player/player.h"
#include "src/object/set.h"
#include "src/sound/sound.h"
#include "src/kernel/stage_data.h"
#include "src/stg32/stg32_kinds.h"
#include "src/stg32/stg32_meteo.h"
#include "src/kernel/task.h"
#include "support/game_dir.h"
#include "support/player_slots.h"
#include "tests/support/model_scene.h"
#include "tools/fixture/model_writer.h"
#include "tools/fixture/pe_writer.h"
#include "tools/fixture/sample_stage32_objects.h"
#include "platform/win_debug.h"
#include "port/qtx_datadll.h"
#include "tests/support/debug_lines.h"

namespace {

using D = Stg32MeteorData;

// A white square of coloured vertices (type 35), half size h, radius r. The
// model and its lists lie below 4 GiB (32-bit references).
struct WhiteSquare {
    lowtest::LowVector<uint32_t> vwords;
    lowtest::LowVector<uint16_t> pwords;
    lowtest::LowObject<VxChunkModel> modelRecord;
    VxChunkModel& model = *modelRecord;
    WhiteSquare(float h, float r) {
        const uint32_t w = 0xFFFFFFFFu;
        vwords = lowtest::ToLow(fixture::VertexChunkList()
                                    .Colors(0,
                                            {{{-h, h, 0}, {0, 0, 1}},
                                             {{-h, -h, 0}, {0, 0, 1}},
                                             {{h, h, 0}, {0, 0, 1}},
                                             {{h, -h, 0}, {0, 0, 1}}},
                                            {w, w, w, w})
                                    .Finish());
        pwords = lowtest::ToLow(fixture::PolygonChunkList().Strips(64, 0x01, {4}, {{0}, {1}, {2}, {3}}).Finish());
        model.vlist = reinterpret_cast<int32_t*>(vwords.data());
        model.plist = reinterpret_cast<int16_t*>(pwords.data());
        model.r = r;
    }
};

// The stage's effect table: ids 0x00-0x0B, one cue each.
constexpr SeEntry SeRow(int cue) { return {5, 20, 0, 0, int16_t(cue), 0}; }
constexpr SeEntry kRows[12] = {SeRow(0), SeRow(1), SeRow(2), SeRow(3), SeRow(4),  SeRow(5),
                               SeRow(6), SeRow(7), SeRow(8), SeRow(9), SeRow(10), SeRow(11)};
constexpr SeTable kTable{12, kRows};

// Model radii of our own, all different, so that a radius tells the model.
constexpr float kMeteor0R = 10.0f, kMeteor1R = 20.0f, kFireR = 8.0f;

class MeteoTest : public ::testing::Test {
protected:
    void SetUp() override {
        InstallAllocatorTable();
        FreeAllTasks();
        SweepDeferredFree(1);
        baseHeld_ = GameBlocksHeld();
        aside_.Take(true, false);
        LandInitBuffers();
        CollisionResetAll();
        EnterSampleGameDir();
        InitSound();
        savedTable_ = SoundEffectTables[0];
        SoundEffectTables[0] = &kTable;
        SoundListeners[0] = VxVector{0, 0, 0};
        crt::srand(32);
        Stage32MeteorFallCount = 0;
        Stage32FireBallCount = 0;
        look_ = Stg32MeteorLook{};
        look_.model[int(D::Meteor0)] = &meteor0_.model;
        look_.model[int(D::Meteor1)] = &meteor1_.model;
        look_.model[int(D::Fragment0)] = &fragment0_.model;
        look_.model[int(D::Fragment1)] = &fragment1_.model;
        look_.model[int(D::Debris1)] = &debris1_.model;
        look_.model[int(D::Debris2)] = &debris2_.model;
        look_.model[int(D::FireBall)] = &fire_.model;
        look_.model[int(D::FireDebris1)] = &fireDebris1_.model;
        look_.model[int(D::FireDebris2)] = &fireDebris2_.model;
        Stg32MeteorLookOverride = &look_;
        playerWork_ = PlayerWork{};
        playerWork_.playerNumber = 0;
        MakePlayer();
        ASSERT_NE(player_, nullptr);
    }
    // Player 0: a level-1 task of kind 1 whose user work is the player record,
    // a velocity work, a body sphere of radius 4 (class 0), far above.
    void MakePlayer() {
        player_ = CreateTaskWithWorks(kTaskWorkObject | kTaskWorkVelocity, 1, EmptyFunction, "player");
        if (player_ == nullptr) return;
        player_->objectWork->kind = 1;
        player_->userWork = reinterpret_cast<TaskUserWork*>(&playerWork_);
        const CollisionShape body = {0, kShapeSphere, 0, 0, 0, {0.0f, 0.0f, 0.0f}, 4.0f, 0.0f, 0.0f, 0, 0, 0};
        CollisionInit(player_, &body, 1, 0);
        PlayerTasks[0] = player_;
        PlayerObjectWorks[0] = player_->objectWork;
        PlayerWorks[0] = &playerWork_;
        PlayerVelocityWorks[0] = player_->velocityWork;
        playerWork_.characterId = 4;
        player_->objectWork->pos = {0.0f, 5000.0f, 0.0f};
    }
    void TearDown() override {
        StopAllSoundEffects();
        SoundEffectTables[0] = savedTable_;
        ExitSound();
        Stg32MeteorLookOverride = nullptr;
        if (player_ != nullptr) player_->userWork = nullptr;  // the player record is the test's
        aside_.Restore();
        FreeAllTasks();
        LandFreeBuffers();
        SweepDeferredFree(1);
        EXPECT_EQ(GameBlocksHeld(), baseHeld_);
        EXPECT_EQ(Stage32FireBallCount, 0);
        EXPECT_EQ(Stage32MeteorFallCount, 0);
    }

    // A placement's task as the placement manager makes it.
    Task* Place(TaskCallback load, const char* name, VxVector pos, VxVector scale = {0, 0, 0},
                uint32_t works = kTaskWorkObject) {
        SetObjectSlot& slot = slots_.emplace_back();
        Task* t = CreateTaskWithWorks(works, 2, load, name);
        if (t == nullptr) return nullptr;
        t->objectWork->pos = pos;
        t->objectWork->scale = scale;
        slot.flags = kSetSlotKeepLoaded | kSetSlotLoaded | kSetSlotActive;
        slot.task = t;
        slot.unloadRangeSquared = 640000.0f;
        t->setEntry = &slot;
        return t;
    }
    // A task the stage's spawner makes: object work, level 2.
    static Task* Spawn(TaskCallback first, const char* name, VxVector pos, VxVector scale) {
        Task* t = CreateTaskWithWorks(kTaskWorkObject, 2, first, name);
        if (t != nullptr) {
            t->objectWork->pos = pos;
            t->objectWork->scale = scale;
        }
        return t;
    }
    // One logic step: the objects, then the collision pass with the player.
    void Step() {
        ExecTaskLevel(2);
        CollisionRegister(player_);
        CollisionPass();
        SweepDeferredFree(0);
    }
    static bool Alive(const Task* t) {
        Task* head = TaskLevelHeads[2];
        if (head == nullptr) return false;
        Task* c = head;
        do {
            if (c == t) return true;
            c = c->next;
        } while (c != nullptr && c != head);
        return false;
    }
    static std::vector<const CrashDebris*> Pieces() {
        std::vector<const CrashDebris*> out;
        for (const CrashDebris* d = CrashDebrisList(); d != nullptr; d = d->next) out.push_back(d);
        return out;
    }
    static int Playing(int effect) {
        int n = 0;
        for (const SoundChannel& c : SoundChannels)
            if ((c.state & kChannelUsed) && c.effect == effect) ++n;
        return n;
    }

    size_t baseHeld_ = 0;
    sampletest::PlayerSlotsAside aside_;
    const SeTable* savedTable_ = nullptr;
    std::list<SetObjectSlot> slots_;
    WhiteSquare meteor0_{1.0f, kMeteor0R}, meteor1_{1.0f, kMeteor1R}, fragment0_{0.3f, 1.0f}, fragment1_{0.3f, 1.0f},
        debris1_{0.2f, 1.0f}, debris2_{0.2f, 1.0f}, fire_{0.5f, kFireR}, fireDebris1_{0.2f, 1.0f},
        fireDebris2_{0.2f, 1.0f};
    Stg32MeteorLook look_{};
    Task* player_ = nullptr;
    PlayerWork playerWork_{};
};

// ---- Fireballs ----

TEST_F(MeteoTest, FireballEndingNearItsStartArrivesAtOnceAndBurnsOutSixtyFramesLater) {
    const VxVector start = {100.0f, 20.0f, -40.0f};
    const VxVector end = {103.0f, 20.0f, -36.0f};  // 5 away: not more than 5
    Task* f = Spawn(&ObjectFireBall, "ObjectFireBall", start, end);
    ASSERT_NE(f, nullptr);
    Step();
    ASSERT_TRUE(Alive(f));
    EXPECT_EQ(Stage32FireBallCount, 1);
    // Arrived on its first frame: at the end, one frame since arrival.
    EXPECT_FLOAT_EQ(f->objectWork->pos.x, end.x);
    EXPECT_FLOAT_EQ(f->objectWork->pos.z, end.z);
    EXPECT_EQ(f->objectWork->spare, 1);
    EXPECT_EQ(Playing(kFireBallImpactEffect), 1);
    for (int frame = 2; frame < 60; ++frame) {
        Step();
        ASSERT_TRUE(Alive(f)) << "frame " << frame;
    }
    EXPECT_EQ(Stage32FireBallCount, 1);
    Step();  // its 60th frame since arrival
    EXPECT_FALSE(Alive(f));
    EXPECT_EQ(Stage32FireBallCount, 0);
    // It burst into its 15 pieces on the 58th frame after arrival.
    const auto pieces = Pieces();
    ASSERT_EQ(pieces.size(), size_t(kFireBallPieces));
    int first = 0, rest = 0;
    for (const CrashDebris* d : pieces) {
        first += d->chunk == &fireDebris1_.model ? 1 : 0;
        rest += d->chunk == &fireDebris2_.model ? 1 : 0;
    }
    EXPECT_EQ(first, 5);
    EXPECT_EQ(rest, 10);
}

TEST_F(MeteoTest, FireballFliesFiveUnitsAFrameUntilWithinFiveOfItsEnd) {
    const VxVector start = {0.0f, 100.0f, 0.0f};
    const VxVector end = {0.0f, 80.0f, 0.0f};  // 20 below
    Task* f = Spawn(&ObjectFireBall, "ObjectFireBall", start, end);
    ASSERT_NE(f, nullptr);
    const float want[] = {95.0f, 90.0f, 85.0f};
    for (float y : want) {
        Step();
        ASSERT_TRUE(Alive(f));
        EXPECT_FLOAT_EQ(f->objectWork->pos.y, y);
        EXPECT_EQ(f->objectWork->spare, 0);
    }
    Step();  // 5 from the end: it arrives
    EXPECT_FLOAT_EQ(f->objectWork->pos.y, end.y);
    EXPECT_EQ(f->objectWork->spare, 1);
    // Then the hop: up along the flight's way back by the hop height (the
    // impact sets the hop speed to 3; the next frame's height is 3, then
    // 3 + (3 - 0.5) x 0.96 = 5.4).
    Step();
    EXPECT_NEAR(f->objectWork->pos.y, end.y, 1e-4f);
    Step();
    EXPECT_NEAR(f->objectWork->pos.y, end.y + 3.0f, 1e-4f);
    Step();
    EXPECT_NEAR(f->objectWork->pos.y, end.y + 3.0f + 2.5f * 0.96f, 1e-4f);
}

TEST_F(MeteoTest, BurstingFireballBurstsAndFreesItselfOnArrival) {
    Task* f = Spawn(&ObjectFireBall, "ObjectFireBall", {0, 0, 0}, {0, 0, 0});
    ASSERT_NE(f, nullptr);
    f->objectWork->nextAction = 1;
    Step();
    EXPECT_FALSE(Alive(f));
    EXPECT_EQ(Stage32FireBallCount, 0);
    EXPECT_EQ(Pieces().size(), size_t(kFireBallPieces));
    EXPECT_EQ(Playing(kFireBallBurstEffect), 1);
}

TEST_F(MeteoTest, FireballCounterCountsEveryLiveFireball) {
    std::vector<Task*> balls;
    for (int i = 0; i < 3; ++i)
        balls.push_back(Spawn(&ObjectFireBall, "ObjectFireBall", {float(i) * 50, 0, 0}, {float(i) * 50, 0, 0}));
    Step();
    EXPECT_EQ(Stage32FireBallCount, 3);
    FreeTask(balls[1]);
    EXPECT_EQ(Stage32FireBallCount, 2);
    // The destructor gave the work record back and cleared the slot.
    for (int frame = 0; frame < 60; ++frame) Step();
    EXPECT_EQ(Stage32FireBallCount, 0);
}

// ---- Streaks ----

TEST_F(MeteoTest, StreakFliesAndFreesItselfOnItsHundredAndSecondFrame) {
    const VxVector v = {12.0f, -50.0f, -30.0f};
    Task* s = Spawn(&ObjectMeteoFall_stg32, "ObjectMeteoFall_stg32", {1000, 2500, 0}, v);
    ASSERT_NE(s, nullptr);
    s->objectWork->ang.z = 100;
    Step();
    EXPECT_EQ(Stage32MeteorFallCount, 1);
    EXPECT_FLOAT_EQ(s->objectWork->pos.x, 1000.0f + v.x);
    EXPECT_FLOAT_EQ(s->objectWork->pos.y, 2500.0f + v.y);
    for (int frame = 2; frame <= 101; ++frame) {
        Step();
        ASSERT_TRUE(Alive(s)) << "frame " << frame;
    }
    EXPECT_EQ(Stage32MeteorFallCount, 1);
    Step();
    EXPECT_FALSE(Alive(s));
    EXPECT_EQ(Stage32MeteorFallCount, 0);
}

// ---- METEO ----

TEST_F(MeteoTest, PlacementScaleXPicksTheLook) {
    struct Case {
        float scaleX;
        int32_t variant;
    } cases[] = {
        {3.0f, 1}, {2.0f, 0}, {2.9f, 0}, {1.0f, 1}, {-1.0f, 1}, {0.0f, 0}, {std::numeric_limits<float>::quiet_NaN(), 0},
        {1e20f, 0}};
    for (const Case& c : cases) EXPECT_EQ(MeteoVariant(c.scaleX), c.variant) << c.scaleX;
    // The sphere takes 0.7 of the chosen look's radius.
    for (const Case& c : {cases[0], cases[1]}) {
        Task* m = Place(&LoadMeteo, "METEO", {0, 0, 0}, {c.scaleX, 0, 0});
        ASSERT_NE(m, nullptr);
        Step();
        ASSERT_NE(m->objectWork->collision, nullptr);
        EXPECT_FLOAT_EQ(m->objectWork->collision->shapes[0].a, 0.7f * (c.variant ? kMeteor1R : kMeteor0R));
        FreeTask(m);
    }
}

TEST_F(MeteoTest, MeteoTouchedByAPlayerShattersForGood) {
    for (const float scaleX : {3.0f, 2.0f}) {
        SCOPED_TRACE(scaleX);
        const bool v1 = scaleX == 3.0f;
        const VxVector at = {0.0f, 50.0f, 0.0f};
        Task* m = Place(&LoadMeteo, "METEO", at, {scaleX, 0, 0});
        ASSERT_NE(m, nullptr);
        SetObjectSlot* slot = m->setEntry;
        Step();  // loads
        Step();  // enters the collision pass: not touched yet
        ASSERT_TRUE(Alive(m));
        EXPECT_TRUE(Pieces().empty());
        player_->objectWork->pos = {3.0f, 50.0f, 0.0f};
        Step();  // the pass finds the touch
        Step();  // the meteor reads it and shatters
        Step();
        EXPECT_FALSE(Alive(m));
        const float a = 0.7f * (v1 ? kMeteor1R : kMeteor0R);
        const auto pieces = Pieces();
        ASSERT_EQ(pieces.size(), size_t(kMeteoPieces));
        int debris = 0, fragments = 0;
        for (const CrashDebris* d : pieces) {
            debris += d->chunk == &debris1_.model ? 1 : 0;
            fragments += d->chunk == (v1 ? &fragment1_.model : &fragment0_.model) ? 1 : 0;
        }
        EXPECT_EQ(debris, 5);
        EXPECT_EQ(fragments, 25);
        ASSERT_NE(BombBlasts, nullptr);
        EXPECT_FLOAT_EQ(BombBlasts->maximum, 5.0f * a);
        EXPECT_FLOAT_EQ(BombBlasts->position.y, at.y);
        EXPECT_EQ(Playing(kMeteoShatterEffect), 1);
        // Neither active nor loaded: the placement never spawns it again.
        EXPECT_EQ(slot->flags & (kSetSlotActive | kSetSlotLoaded), 0);
        FreeAllTasks();
        StopAllSoundEffects();
        MakePlayer();
    }
}

TEST_F(MeteoTest, MeteoSpinsByItsSecondAndThirdValues) {
    Task* m = Place(&LoadMeteo, "METEO", {0, 0, 0}, {0.0f, 1.0f, 2.0f});
    ASSERT_NE(m, nullptr);
    Step();
    const VxAngle3 before = m->objectWork->ang;
    Step();
    EXPECT_EQ(uint32_t(m->objectWork->ang.x - before.x), uint32_t(crt::FloatToInt(1.36f * kDegreesToAngle2PlacesF)));
    EXPECT_EQ(uint32_t(m->objectWork->ang.y - before.y), uint32_t(crt::FloatToInt(2.45f * kDegreesToAngle2PlacesF)));
}

// ---- METEOBIG ----

TEST_F(MeteoTest, BigMeteorDoesNotAppearWithinOneEightyOfAPlayer) {
    struct Case {
        float distance;
        bool loads;
    } cases[] = {{0.0f, false}, {170.0f, false}, {179.5f, false}, {181.0f, true}, {400.0f, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.distance);
        player_->objectWork->pos = {c.distance, 0.0f, 0.0f};
        Task* m = Place(&LoadMeteoBig, "METEOBIG", {0, 0, 0}, {0, 0, 0}, kTaskWorkObject | kTaskWorkVelocity);
        ASSERT_NE(m, nullptr);
        Step();
        Step();
        EXPECT_EQ(m->exec == &MeteoBigExec, c.loads);
        EXPECT_EQ(GetMeteoBigShade(m) != nullptr, c.loads);
        if (c.loads) {
            ObjectMoveWork* w = GetObjectMoveWork(m);
            ASSERT_NE(w, nullptr);
            EXPECT_FLOAT_EQ(w->top, 75.0f);
            EXPECT_FLOAT_EQ(w->wallRadius, 50.0f);
            EXPECT_FLOAT_EQ(w->bottom, -25.0f);
            EXPECT_FLOAT_EQ(w->edgeDrop, 150.0f);
            EXPECT_FLOAT_EQ(w->floorRestitution, 0.5f);
            EXPECT_NE(w->flags & 0x10u, 0u);
            EXPECT_FLOAT_EQ(m->objectWork->collision->shapes[0].a, 35.0f);
        }
        FreeTask(m);
    }
}

TEST_F(MeteoTest, BigMeteorIsPushedOnlyByAFastEnoughAttackNotFallingFast) {
    struct Case {
        VxVector v;
        bool pushed;
    } cases[] = {{{0.2f, 0.0f, 0.0f}, false}, {{0.0f, 0.0f, 0.29f}, false}, {{1.0f, -0.6f, 0.0f}, false},
                 {{1.0f, -0.5f, 0.0f}, true}, {{2.0f, 0.0f, 0.0f}, true},   {{0.0f, 0.5f, -1.0f}, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.v.x << " " << c.v.y << " " << c.v.z);
        player_->objectWork->pos = {0.0f, 3000.0f, 0.0f};
        Task* m = Place(&LoadMeteoBig, "METEOBIG", {0, 0, 0}, {0, 0, 0}, kTaskWorkObject | kTaskWorkVelocity);
        ASSERT_NE(m, nullptr);
        Step();
        ASSERT_EQ(m->exec, &MeteoBigExec);
        // A hero in a spin attack beside the meteor.
        playerWork_.characterId = 0;
        player_->objectWork->action = 61;
        player_->objectWork->pos = {m->objectWork->pos.x - 36.0f, m->objectWork->pos.y, m->objectWork->pos.z};
        PlayerVelocityOf(player_->velocityWork)->velocity = c.v;
        VxVector* mv = &PlayerVelocityOf(m->velocityWork)->velocity;
        Step();  // enters the pass: the hit is found
        const VxVector before = *mv;
        ASSERT_TRUE(Alive(m));
        Step();  // reads the hit
        ASSERT_TRUE(Alive(m));
        EXPECT_EQ(m->objectWork->nextAction, 0);  // a player's touch never explodes it
        const float len = std::sqrt(c.v.x * c.v.x + c.v.y * c.v.y + c.v.z * c.v.z);
        const VxVector push =
            c.pushed ? VxVector{3 * c.v.x / len, 3 * c.v.y / len + 1.3f, 3 * c.v.z / len} : VxVector{0, 0, 0};
        EXPECT_EQ(Playing(kMeteoBigStruckEffect), c.pushed ? 1 : 0);
        // The push shows in the horizontal velocity (the move step only damps it).
        if (c.pushed) {
            EXPECT_NEAR(mv->x - before.x, push.x, 0.1f * std::fabs(push.x) + 1e-3f);
            EXPECT_NEAR(mv->z - before.z, push.z, 0.1f * std::fabs(push.z) + 1e-3f);
        } else {
            EXPECT_NEAR(mv->x, before.x, 1e-4f);
            EXPECT_NEAR(mv->z, before.z, 1e-4f);
        }
        playerWork_.characterId = 4;
        player_->objectWork->action = 0;
        FreeTask(m);
        StopAllSoundEffects();
    }
}

TEST_F(MeteoTest, BigMeteorRollingIntoAnotherObjectExplodes) {
    Task* m = Place(&LoadMeteoBig, "METEOBIG", {0, 0, 0}, {0, 0, 0}, kTaskWorkObject | kTaskWorkVelocity);
    ASSERT_NE(m, nullptr);
    Step();
    ASSERT_EQ(m->exec, &MeteoBigExec);
    // Another object in its way: a sphere of class 4 registered every step.
    Task* other = CreateTaskWithWorks(
        kTaskWorkObject, 1, [](Task* t) { CollisionRegister(t); }, "other");
    ASSERT_NE(other, nullptr);
    other->objectWork->pos = {m->objectWork->pos.x + 36.0f, m->objectWork->pos.y, m->objectWork->pos.z};
    const CollisionShape body = {0, kShapeSphere, 0x77, 0, 0, {0, 0, 0}, 4.0f, 0, 0, 0, 0, 0};
    CollisionInit(other, &body, 1, 4);
    const VxVector at = m->objectWork->pos;
    for (int i = 0; i < 3 && Alive(m); ++i) {
        ExecTaskLevel(1);
        Step();
    }
    EXPECT_FALSE(Alive(m));
    EXPECT_EQ(Pieces().size(), size_t(kMeteoBigPieces));
    ASSERT_NE(BombBlasts, nullptr);
    EXPECT_FLOAT_EQ(BombBlasts->maximum, 8.0f * 35.0f);
    EXPECT_NEAR(BombBlasts->position.x, at.x, 1.0f);
    EXPECT_EQ(Playing(kMeteoBigExplosionEffect), 1);
}

// ---- Drawing ----

class FireBallDrawTest : public modeltest::ModelScene {
protected:
    void SetUp() override {
        ModelScene::SetUp();
        look_.model[int(D::FireBall)] = &fire_.model;
        Stg32MeteorLookOverride = &look_;
    }
    void TearDown() override {
        Stg32MeteorLookOverride = nullptr;
        ModelScene::TearDown();
    }
    WhiteSquare fire_{0.5f, 0.75f};
    Stg32MeteorLook look_{};
};

TEST_F(FireBallDrawTest, FireballReddensAsItBurnsOut) {
    // LerpColor(white, 0xFFFF1010, frames / 60), worked out by hand per channel:
    // red stays 255, green and blue go from 255 toward 16.
    struct Case {
        uint16_t frames;
        uint32_t want;
    } cases[] = {{0, 0xFFFFFFu}, {30, 0xFF8888u}, {45, 0xFF4C4Cu}, {59, 0xFF1414u}};
    ObjectWork o{};
    Task t{};
    t.objectWork = &o;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frames);
        o.spare = c.frames;
        ClearFrame();
        FireBallDisplay(&t);
        const std::vector<uint8_t> frame = Frame();
        EXPECT_TRUE(modeltest::Near(Pixel(frame, 320, 240) & 0xFFFFFFu, c.want, 3))
            << std::hex << Pixel(frame, 320, 240);
        // Outside the square: the background.
        EXPECT_EQ(Pixel(frame, 20, 20) & 0xFFFFFFu, 0u);
    }
}

// The looks as the fixture builder writes them for the sample tree, and a
// module without them.
class MeteoModuleTest : public FireBallDrawTest {
protected:
    void SetUp() override {
        FireBallDrawTest::SetUp();
        if (HasFatalFailure()) return;
        Stg32MeteorLookOverride = nullptr;
        stagetest::DebugLines.clear();
        win::SetDebugOutputSink(&stagetest::CaptureDebugLine, nullptr);
    }
    void TearDown() override {
        win::SetDebugOutputSink(nullptr, nullptr);
        Stg32ForgetMeteorLooks();
        ReleaseDataModule();
        FireBallDrawTest::TearDown();
    }
    void LoadModule(const fixture::PeDataModuleBuilder& b) {
        const std::vector<uint8_t> image = b.Build();
        std::filesystem::create_directories("resource/gd_PC/DLL/Win32");
        std::ofstream("resource/gd_PC/DLL/Win32/Data_DLL.dll", std::ios::binary)
            .write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
        ASSERT_EQ(LoadDataModule(), 1);
    }
    // A METEO placed 20 in front of the camera, loaded by one pass of level 2.
    Task* LoadOneMeteo(float scaleX) {
        Task* m = CreateTaskWithWorks(kTaskWorkObject, 2, &LoadMeteo, "METEO");
        if (m == nullptr) return nullptr;
        slot_ = SetObjectSlot{};
        slot_.flags = kSetSlotKeepLoaded | kSetSlotLoaded | kSetSlotActive;
        slot_.task = m;
        m->setEntry = &slot_;
        m->objectWork->pos = {0.0f, 0.0f, 5.0f - 20.0f};
        m->objectWork->scale.x = scaleX;
        ExecTaskLevel(2);
        return m;
    }
    SetObjectSlot slot_{};
};

TEST_F(MeteoModuleTest, SampleDataGivesEveryModelAndAReddeningFireball) {
    fixture::PeDataModuleBuilder b;
    fixture::AddStage32MeteorData(b);
    LoadModule(b);
    const Stg32MeteorLook look = Stg32MeteorLookNow();
    for (int i = 0; i < int(D::Count); ++i) {
        SCOPED_TRACE(Stg32MeteorDataName(D(i)));
        EXPECT_TRUE(look.model[i] != nullptr || look.texlist[i] != nullptr);
    }
    ASSERT_NE(look.model[int(D::FireBall)], nullptr);
    EXPECT_FLOAT_EQ(look.model[int(D::FireBall)]->r, 1.5f * fixture::kSampleFireBallHalf);
    EXPECT_FLOAT_EQ(look.model[int(D::Meteor1)]->r, 1.5f * fixture::kSampleMeteorHalf[1]);
    EXPECT_EQ(stagetest::SaidContaining("stage 32: no model"), 0);
    // The sample fireball (a white square of half size 4, filling the view at
    // depth 5) reddens: half-way, green and blue at 255 - 239 / 2.
    Task* f = CreateTaskWithWorks(kTaskWorkObject, 2, &EmptyFunction, "fireball");
    ASSERT_NE(f, nullptr);
    Task* streak = CreateTaskWithWorks(kTaskWorkObject, 2, &ObjectMeteoFall_stg32, "ObjectMeteoFall_stg32");
    ASSERT_NE(streak, nullptr);
    streak->objectWork->ang.z = 100;
    streak->objectWork->pos = {0, 0, -1000};
    Stg32TakeMeteorLooks();  // as the stage's init does
    ExecTaskLevel(2);
    f->objectWork->spare = 30;
    ClearFrame();
    FireBallDisplay(f);
    const std::vector<uint8_t> frame = Frame();
    EXPECT_TRUE(modeltest::Near(Pixel(frame, 320, 240) & 0xFFFFFFu, 0xFF8888u, 3))
        << std::hex << Pixel(frame, 320, 240);
    FreeAllTasks();
    EXPECT_EQ(Stage32MeteorFallCount, 0);
}

TEST_F(MeteoModuleTest, MissingModelsAreSaidOnceAndDrawAPlainBox) {
    fixture::PeDataModuleBuilder b;
    b.Export("korvaleSomethingElse", b.Add(std::vector<uint8_t>(16, 0)));
    LoadModule(b);
    const Stg32MeteorLook first = Stg32MeteorLookNow();
    const Stg32MeteorLook second = Stg32MeteorLookNow();
    Stg32TakeMeteorLooks();
    for (int i = 0; i < int(D::Count); ++i) {
        EXPECT_EQ(first.model[i], nullptr);
        EXPECT_EQ(second.texlist[i], nullptr);
    }
    EXPECT_EQ(stagetest::Said("stage 32: no model korvaleStg32FireBall; a plain box stands in\n"), 1);
    EXPECT_EQ(stagetest::Said("stage 32: no model korvaleStg32Meteor0; a plain box stands in\n"), 1);
    // A METEO without its model: the plain box in front of the camera.
    Task* m = LoadOneMeteo(0.0f);
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(m->exec, &MeteoExec);
    EXPECT_FLOAT_EQ(m->objectWork->collision->shapes[0].a, 0.7f * kPlainMeteorRadius);
    m->objectWork->ang = {0, 0, 0};
    ClearFrame();
    Stage32MeteoDisplay(m);
    const std::vector<uint8_t> frame = Frame();
    EXPECT_NE(Pixel(frame, 320, 240) & 0xFFFFFFu, 0u);
    EXPECT_EQ(Pixel(frame, 5, 5) & 0xFFFFFFu, 0u);
    FreeAllTasks();
}

// The loads read the looks taken with the stage's data: before the take and
// after the forget a METEO is the plain box even with the sample data loaded;
// in between it takes the sample rock's radius.
TEST_F(MeteoModuleTest, LoadsReadTheLooksTakenOnceAndForgottenAtTheFree) {
    fixture::PeDataModuleBuilder b;
    fixture::AddStage32MeteorData(b);
    LoadModule(b);
    struct Case {
        const char* when;
        void (*step)();
        float radius;
    };
    const Case cases[] = {{"before the take", nullptr, 0.7f * kPlainMeteorRadius},
                          {"taken", &Stg32TakeMeteorLooks, 0.7f * 1.5f * fixture::kSampleMeteorHalf[1]},
                          {"forgotten", &Stg32ForgetMeteorLooks, 0.7f * kPlainMeteorRadius}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.when);
        if (c.step != nullptr) c.step();
        Task* m = LoadOneMeteo(1.0f);  // look 1
        ASSERT_NE(m, nullptr);
        ASSERT_EQ(m->exec, &MeteoExec);
        EXPECT_FLOAT_EQ(m->objectWork->collision->shapes[0].a, c.radius);
        FreeAllTasks();
    }
}

}  // namespace
