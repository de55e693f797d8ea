// Drums and spinners of stages 5 to 7: a walk into a drum only collides, an
// attack bursts it (17 puffs, player 0 bounced whoever burst it, the pieces on
// the second bursting frame, removed for good on the fifth); each stage's
// sound and score; two drums of one channel burst on one signal; the shed
// bursts on any hit; the spinner's phase and speed, its turn held by a stage 6
// time stop while it stays solid, and its slots cleared.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/crt.h"
#include "port/vx_angle.h"
#include "src/kernel/particlecore.h"
#include "src/land/c_colli.h"
#include "src/object/crash3d.h"
#include "src/object/enemy_work.h"
#include "src/object/o_container.h"
#include "src/player/player_flags.h"
#include "src/player/score.h"
#include "src/sound/sound.h"
#include "src/stagecommon/scenery_data.h"
#include "src/stagecommon/scenery_drums.h"
#include "tests/support/scenery_scene.h"

namespace {

using scenerytest::SceneryScene;
using scenerytest::SolidSquare;

std::vector<int32_t> gDrumBounced;
void RecordDrumBounce(int32_t player, float, float, float) { gDrumBounced.push_back(player); }

int DrumFreeParticles() {
    int n = 0;
    for (ParticleNode* p = ParticleFreeList; p != nullptr; p = p->freeLink) ++n;
    return n;
}
int DrumPieceCount() {
    int n = 0;
    for (const CrashDebris* d = CrashDebrisList(); d != nullptr; d = d->next) ++n;
    return n;
}

class SceneryDrumTest : public SceneryScene {
protected:
    void SetUp() override {
        SceneryScene::SetUp();
        if (HasFatalFailure()) return;
        ResetSignalReceivers();
        ResetStageCounters();
        ResetEnemyCalls();
        EnemyCalls.setPlayerVelocity = &RecordDrumBounce;
        gDrumBounced.clear();
        CreateParticleCoreTask();
        ExecTaskLevel(1);
        for (int i = 0; i < 15; ++i) rows_[i].offset = {float(i), 1.0f, 0.0f};
        drumPieces_ = {6, rows_};
        shedPieces_ = {15, rows_};
        SceneryDataOverride[int(SceneryItem::DrumPieces)] = &drumPieces_;
        SceneryDataOverride[int(SceneryItem::ShedPieces)] = &shedPieces_;
    }
    void TearDown() override {
        ResetEnemyCalls();
        ResetSignalReceivers();
        SceneryScene::TearDown();
    }
    void Reset() {
        ResetWorld();
        SceneryDataOverride[int(SceneryItem::DrumPieces)] = &drumPieces_;
        SceneryDataOverride[int(SceneryItem::ShedPieces)] = &shedPieces_;
        CreateParticleCoreTask();
        ExecTaskLevel(1);
        ResetStageCounters();
        gDrumBounced.clear();
    }
    // The hero at the drum's side, touching its cylinder, airborne.
    void HeroAtDrum(uint8_t action, uint16_t flags, int p = 0) {
        SetPlayer(0, action, {6.0f, 9.0f, 0.0f}, p);
        players_[p]->objectWork->flags = flags;
    }
    CrashPiece rows_[15]{};
    SceneryPieceTable drumPieces_{}, shedPieces_{};
};

// Walking into a drum only collides; the hero's attack bursts it: 17 puffs
// and player 0 bounced on the burst frame, the six pieces one frame later,
// gone for good (its slot neither active nor loaded) four frames after the
// burst.
TEST_F(SceneryDrumTest, WalkCollidesAttackBurstsForGood) {
    Task* drum = Place(&DrumLoad, {0, 0, 0});
    Step();  // the load
    ASSERT_EQ(drum->exec, &DrumExec);
    for (int i = 0; i < 10; ++i) {
        HeroAtDrum(0, 0);
        Step();
        ASSERT_EQ(drum->objectWork->character, kDrumWhole) << i;
    }
    EXPECT_TRUE(gDrumBounced.empty());
    // The touch the last pass recorded now counts as an attack.
    HeroAtDrum(64, kPlayerFlagAttacking);
    const int freeBefore = DrumFreeParticles();
    ExecTaskLevel(2);  // the burst frame
    EXPECT_EQ(freeBefore - DrumFreeParticles(), kDrumPuffs);
    EXPECT_EQ(gDrumBounced, std::vector<int32_t>{0});
    EXPECT_EQ(drum->objectWork->character, 2);
    EXPECT_EQ(DrumPieceCount(), 0);
    HeroAtDrum(0, 0);
    SweepDeferredFree(0);
    ExecTaskLevel(2);  // state 2: the pieces
    EXPECT_EQ(DrumPieceCount(), 6);
    ExecTaskLevel(2);
    ExecTaskLevel(2);
    EXPECT_EQ(drum->exec, &DrumExec);
    const SetObjectSlot* slot = drum->setEntry;
    ExecTaskLevel(2);  // state 5: removed
    EXPECT_EQ(drum->exec, &FreeTask);
    EXPECT_EQ(slot->flags & (kSetSlotActive | kSetSlotLoaded), 0);
    ExecTaskLevel(2);
    EXPECT_FALSE(TaskAlive(drum));
    EXPECT_EQ(gDrumBounced.size(), 1u);
}

// Each stage's drum: break sounds and 20 points on each of the five bursting
// frames (stage 5), or once on the burst frame (stages 6 and 7); the shed
// sounds on every frame and scores nothing. Only stage 6's drum stays in the
// collision pass after its burst frame (a player standing against it meets it).
TEST_F(SceneryDrumTest, SoundAndScoreByStage) {
    struct Case {
        int16_t stage;
        bool shed;
        int sounds[5];
        int scores[5];
        bool met[5];
    } const cases[] = {
        {5, false, {1, 1, 1, 1, 1}, {20, 20, 20, 20, 20}, {true, false, false, false, false}},
        {5, true, {1, 1, 1, 1, 1}, {0, 0, 0, 0, 0}, {true, false, false, false, false}},
        {6, false, {1, 0, 0, 0, 0}, {20, 0, 0, 0, 0}, {true, true, true, true, true}},
        {7, false, {1, 0, 0, 0, 0}, {20, 0, 0, 0, 0}, {true, false, false, false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "stage " << c.stage << (c.shed ? " shed" : " drum"));
        Reset();
        CurrentStage = c.stage;
        Task* drum = Place(c.shed ? &ShedLoad : &DrumLoad, {0, 0, 0}, {0, 0, 7});
        Step();
        SendSignal(7, &drum->objectWork->pos);
        for (int f = 0; f < 5; ++f) {
            ResetSoundCallRecord();
            const int32_t before = LiveCounters.score;
            // Against the drum's side (or the shed's), walking.
            SetPlayer(0, 0, c.shed ? VxVector{0.0f, 10.0f, 17.0f} : VxVector{6.0f, 9.0f, 0.0f});
            Step();
            EXPECT_EQ(SoundCallCount("PlaySoundEffectAt"), c.sounds[f]) << "frame " << f;
            EXPECT_EQ(LiveCounters.score - before, c.scores[f]) << "frame " << f;
            EXPECT_EQ(player_->objectWork->collision->hitCount > 0, c.met[f]) << "frame " << f;
        }
        EXPECT_EQ(drum->exec, &FreeTask);
        ResetSoundCallRecord();
        Step();
        EXPECT_EQ(SoundCallCount("PlaySoundEffectAt"), 0);
    }
}

// Drums listen to channel angle z & 31: one signal on channel 31 bursts the
// drums at 31 and 63, not the one at 30.
TEST_F(SceneryDrumTest, OneSignalBurstsTheDrumsOfItsChannel) {
    Task* a = Place(&DrumLoad, {0, 0, 0}, {0, 0, 31});
    Task* b = Place(&DrumLoad, {40, 0, 0}, {0, 0, 63});
    Task* c = Place(&DrumLoad, {-40, 0, 0}, {0, 0, 30});
    Step();
    const VxVector from = {0, 0, 0};
    EXPECT_EQ(SendSignal(31, &from), 2);
    Step();
    EXPECT_NE(a->objectWork->character, kDrumWhole);
    EXPECT_NE(b->objectWork->character, kDrumWhole);
    EXPECT_EQ(c->objectWork->character, kDrumWhole);
    // Their slots are released when they go.
    for (int i = 0; i < 5; ++i) Step();
    EXPECT_EQ(SendSignal(31, &from), 0);
    EXPECT_EQ(SendSignal(30, &from), 1);
}

// Player 0 is bounced when player 1's attack bursts the drum (and player 1
// is not).
TEST_F(SceneryDrumTest, PlayerZeroBouncedWhenPlayerOneBursts) {
    MakePlayer(1);
    Task* drum = Place(&DrumLoad, {0, 0, 0});
    Step();
    SetPlayer(0, 64, {0.0f, 300.0f, 0.0f}, 0);
    players_[0]->objectWork->flags = kPlayerFlagAttacking;
    HeroAtDrum(64, kPlayerFlagAttacking, 1);
    Step();
    Step();
    EXPECT_NE(drum->objectWork->character, kDrumWhole);
    EXPECT_EQ(gDrumBounced, std::vector<int32_t>{0});
}

// The shed bursts on any hit: a walk into it is enough; a drum does not.
TEST_F(SceneryDrumTest, ShedBurstsOnAnyHit) {
    CurrentStage = 5;
    Task* shed = Place(&ShedLoad, {0, 0, 0});
    Step();
    SetPlayer(0, 0, {0.0f, 10.0f, 17.0f});
    Step();
    Step();
    EXPECT_NE(shed->objectWork->character, kDrumWhole);
    Reset();
    CurrentStage = 5;
    Task* drum = Place(&DrumLoad, {0, 0, 0});
    Step();
    HeroAtDrum(0, 0);
    Step();
    Step();
    EXPECT_EQ(drum->objectWork->character, kDrumWhole);
}

// The spinner's phase and speed from two draws of rand (the phase first):
// trunc(r / 32768 x 360 x 182.04444) and 128 + trunc(r / 32768 x 1.5 x
// 182.04444); its angle wraps at 16 bits.
TEST_F(SceneryDrumTest, SpinnerPhaseAndSpeedFromTheDraws) {
    for (uint32_t seed : {1u, 77u, 4096u}) {
        crt::srand(seed);
        const int r1 = crt::rand(), r2 = crt::rand();
        const int32_t phase = int32_t(float(r1) / 32768.0f * 360.0f * kDegreesToAngle5PlacesF);
        const int32_t speed = 128 + int32_t(float(r2) / 32768.0f * 1.5f * kDegreesToAngle5PlacesF);
        crt::srand(seed);
        Task* t = Place(&SpinnerLoad, {0, 0, 0});
        ExecTaskLevel(2);
        EXPECT_EQ(SpinnerAngle(t), uint16_t(phase)) << seed;
        EXPECT_EQ(SpinnerSpeed(t), speed) << seed;
        EXPECT_GE(speed, kSpinnerMinSpeed);
        EXPECT_LE(speed, 401);
        for (int i = 1; i <= 300; ++i) {
            ExecTaskLevel(2);
            ASSERT_EQ(SpinnerAngle(t), uint16_t(uint32_t(phase) + uint32_t(speed) * uint32_t(i))) << i;
        }
        ResetWorld();
    }
}

// While TimeStopMask is set a stage 6 spinner holds its angle but stays solid
// (its entry listed, flag 0x100 following the player); a stage 7 one turns on.
TEST_F(SceneryDrumTest, StageSixSpinnerHoldsInTimeStopAndStaysSolid) {
    struct Case {
        int16_t stage;
        bool holds;
    } const cases[] = {{6, true}, {7, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stage);
        ResetWorld();
        CurrentStage = c.stage;
        SolidSquare base(6.0f, 0.0f, 5.0f);
        SceneryDataOverride[int(SceneryItem::SpinnerSolid)] = &base.node;
        Task* t = Place(&SpinnerLoad, {0, 0, 0});
        Step();
        TimeStopMask = 2;
        const uint16_t before = SpinnerAngle(t);
        Step();
        Step();
        const uint16_t expected = c.holds ? before : uint16_t(before + 2 * SpinnerSpeed(t));
        EXPECT_EQ(SpinnerAngle(t), expected);
        EXPECT_NE(EntryOf(t), nullptr);
        EXPECT_NE(t->objectWork->flags & 0x100, 0);
        TimeStopMask = 0;
        Step();
        EXPECT_EQ(SpinnerAngle(t), uint16_t(expected + SpinnerSpeed(t)));
    }
}

// The destructor removes the entry and clears the speed slot (a plain value
// the task's release must not take for a record).
TEST_F(SceneryDrumTest, SpinnerDestructorClearsItsSlots) {
    SolidSquare base(6.0f, 0.0f, 5.0f);
    SceneryDataOverride[int(SceneryItem::SpinnerSolid)] = &base.node;
    Task* t = Place(&SpinnerLoad, {0, 0, 0});
    Step();
    ASSERT_NE(t->userWork, nullptr);
    ASSERT_NE(EntryOf(t), nullptr);
    SpinnerDestructor(t);
    EXPECT_EQ(t->userWork, nullptr);
    EXPECT_EQ(t->velocityWork, nullptr);
    EXPECT_EQ(EntryOf(t), nullptr);
    t->destructor = nullptr;
    FreeTask(t);
}

}  // namespace
