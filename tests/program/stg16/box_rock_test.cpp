// Stage 16's boxes and floating rocks: who breaks them (a table of
// characters, actions and a partner that is no player), what a break makes
// (pieces, sound, rumble, the kept byte, the solid given back), a box that
// comes back broken, a rock's hiding place reported once, its fall and fade,
// its bob (the rise at the middle of the period, and a placement whose bob
// period would be 0 steps), its spin, its records freed; and, by pixels, the
// box whole and broken and the rock's pieces in their two passes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "platform/crt.h"
#include "platform/win_debug.h"
#include "port/qtx_datadll.h"
#include "port/vx_angle.h"
#include "port/vx_chunk.h"
#include "port/vx_math.h"
#include "port/vx_object.h"
#include "src/boss/common/boss_land_object.h"
#include "src/enemy/enemy.h"
#include "src/kernel/memory.h"
#include "src/kernel/task.h"
#include "src/kernel/world_freeze.h"
#include "src/land/c_colli.h"
#include "src/land/land.h"
#include "src/object/crash3d.h"
#include "src/object/enemy_work.h"
#include "src/object/set.h"
#include "src/sound/sound.h"
#include "src/stg16/box_rock.h"
#include "src/stg16/scenery.h"
#include "src/stg16/stg16_data.h"
#include "tests/support/colour_chunk_square.h"
#include "tests/support/debug_lines.h"
#include "tests/support/low_object.h"
#include "tests/support/resource_tree.h"
#include "tests/support/scenery_scene.h"
#include "tests/support/stage_draw_scene.h"
#include "tests/support/stage_object_probes.h"
#include "tests/support/stage_scenery_rigs.h"
#include "tools/fixture/pe_writer.h"
#include "tools/fixture/sample_stage16_scenery.h"

namespace {

// Five box pieces and eight rock pieces (without models: they are counted and
// placed here), the rock's pieces of size classes 1 to 5 and 3 again.
struct BoxPieces16 {
    uint32_t count = kBoxPieces;
    CrashPiece rows[kBoxPieces]{};
};
struct RockPieces16 {
    uint32_t count = kRockPieces;
    RockPieceRow rows[kRockPieces]{};
};

// The mass and lift terms of the five size classes (the flying rocks' table).
constexpr float kMassTerm16[5] = {0.096f, 0.0405f, 0.012f, 0.0050625f, 0.002592f};
constexpr float kLiftTerm16[5] = {0.16f, 0.09f, 0.04f, 0.0225f, 0.0144f};

// The hunt's calls, recorded.
struct HuntRecord16 {
    int registered = 0, collected = 0;
    int32_t lastKey = -1;
};
HuntRecord16 gHunt16;
void RecordRegister16(int32_t, int32_t key, const VxVector*) {
    ++gHunt16.registered;
    gHunt16.lastKey = key;
}
void RecordCollect16(int32_t kind, int32_t key, int32_t, const VxVector*) {
    if (kind == kHuntKindEnemy) ++gHunt16.collected;
    gHunt16.lastKey = key;
}

class BoxRock16Test : public stagetest::StageSceneryRig<Stg16DataOverride> {
protected:
    void SetUp() override {
        StageSceneryRig::SetUp();
        if (HasFatalFailure()) return;
        savedCalls_ = EnemyCalls;
        EnemyCalls.registerHuntPiece = &RecordRegister16;
        EnemyCalls.collectHuntPiece = &RecordCollect16;
        gHunt16 = HuntRecord16{};
        savedFrame_ = StageFrameCounter;
        StageFrameCounter = 0;
        for (int i = 0; i < kBoxPieces; ++i) boxPieces_->rows[i].offset = {float(i) + 1.0f, 2.0f, -float(i)};
        for (int i = 0; i < kRockPieces; ++i) {
            rockPieces_->rows[i].offset = {float(i) - 3.5f, 1.0f, 0.5f * float(i)};
            rockPieces_->rows[i].sizeClass = i < 5 ? i + 1 : 3;
        }
        Stg16DataOverride[int(Stg16Data::BoxPieces)] = boxPieces_.get();
        Stg16DataOverride[int(Stg16Data::RockPieces)] = rockPieces_.get();
        Stg16DataOverride[int(Stg16Data::BoxSolid)] = &solid_.node;
        ResetSoundCallRecord();
    }
    void TearDown() override {
        EnemyCalls = savedCalls_;
        StageFrameCounter = savedFrame_;
        StageSceneryRig::TearDown();
    }
    // A placement whose slot keeps `saved`, run through its loader.
    Task* Placed(TaskCallback load, VxVector at, VxAngle3 ang = {0, 0, 0}, VxVector scale = {0, 0, 0},
                 uint8_t saved = 0) {
        return PlacedKeeping(load, at, ang, scale, saved);
    }
    static int PieceCount() { return stagetest::DebrisCount(); }
    static const SoundChannel* Channel(int32_t effect, uint32_t owner) {
        for (const SoundChannel& c : SoundChannels)
            if ((c.state & kChannelUsed) != 0 && c.effect == effect && c.owner == owner) return &c;
        return nullptr;
    }
    static int UsedLandNodes() {
        int n = 0;
        for (int i = 0; i < kLandObjectPoolSize; ++i) n += LandObjectUsed[i] != 0 ? 1 : 0;
        return n;
    }

    EnemyOutsideCalls savedCalls_{};
    uint32_t savedFrame_ = 0;
    lowtest::LowObject<BoxPieces16> boxPieces_;
    lowtest::LowObject<RockPieces16> rockPieces_;
    scenerytest::SolidSquare solid_{15.0f, 30.0f, 22.0f};
};

// Who breaks: only characters 4, 5, 15 and 16, only in action 59 or 71 to 78.
struct Breaker16 {
    int character;
    uint8_t action;
    bool breaks;
};
const Breaker16 kBreakers16[] = {
    {4, 59, true},  {5, 71, true},  {15, 75, true},  {16, 78, true},  {4, 78, true},   {16, 59, true},
    {4, 58, false}, {5, 60, false}, {15, 70, false}, {16, 79, false}, {4, 0, false},   {0, 59, false},
    {1, 72, false}, {3, 75, false}, {6, 59, false},  {14, 71, false}, {17, 74, false}, {2, 78, false},
};

// A box touched by a breaker: five pieces fly from the table, effect 6 sounds
// on the box task at volume offset 64, player 0's pad rumbles (7, strength
// 3), the slot keeps byte 1, the solid goes back to the pool and the box turns
// broken on the next step. Anyone else leaves it whole and solid.
TEST_F(BoxRock16Test, OnlyATreasureHunterAttackingBreaksABox) {
    for (const Breaker16& b : kBreakers16) {
        SCOPED_TRACE(testing::Message() << "character " << b.character << " action " << int(b.action));
        ResetWorld();
        StopAllSoundEffects();
        Stg16DataOverride[int(Stg16Data::BoxPieces)] = boxPieces_.get();
        Stg16DataOverride[int(Stg16Data::BoxSolid)] = &solid_.node;
        ResetSoundCallRecord();
        Task* box = Placed(&ObjectBox16, {40.0f, 0.0f, 0.0f});
        ASSERT_EQ(box->exec, &BoxExec16);
        ASSERT_NE(TaskLandObject(box), nullptr);
        EXPECT_EQ(AttributeOf(box), 0x40000001u);
        SetPlayer(b.character, b.action, {40.0f, 15.0f, 0.0f});
        Step();  // registered and touched
        Step();  // the touch is read
        Step();  // the request taken
        const SoundChannel* sound = Channel(kBoxBreakSound, SoundOwnerKey(box));
        if (!b.breaks) {
            EXPECT_EQ(box->objectWork->action, 0);
            EXPECT_EQ(box->setEntry->savedByte, 0);
            EXPECT_EQ(PieceCount(), 0);
            EXPECT_EQ(sound, nullptr);
            EXPECT_NE(TaskLandObject(box), nullptr);
            EXPECT_TRUE(VibrateCallRecord().empty());
            continue;
        }
        EXPECT_EQ(box->objectWork->action, 1);
        EXPECT_EQ(box->setEntry->savedByte, 1);
        EXPECT_EQ(PieceCount(), kBoxPieces);
        ASSERT_NE(sound, nullptr);
        EXPECT_EQ(sound->volumeOffset, 64);
        EXPECT_EQ(TaskLandObject(box), nullptr);
        EXPECT_EQ(EntryOf(box), nullptr);
        EXPECT_EQ(UsedLandNodes(), 0);
        ASSERT_EQ(VibrateCallRecord().size(), 1u);
        EXPECT_EQ(VibrateCallRecord()[0], (VibrateCall{0, 7, 0, 3}));
        // Broken, it is no longer hit.
        Step();
        EXPECT_EQ(PieceCount(), kBoxPieces);
    }
}

// The same rule holds for the floating rocks: a breaker's touch bursts the
// rock and rumbles player 0's pad (15, strength 6); anyone else leaves it
// whole, without pieces or a rumble.
TEST_F(BoxRock16Test, OnlyATreasureHunterAttackingBreaksARock) {
    for (const Breaker16& b : kBreakers16) {
        SCOPED_TRACE(testing::Message() << "character " << b.character << " action " << int(b.action));
        ResetWorld();
        StopAllSoundEffects();
        Stg16DataOverride[int(Stg16Data::RockPieces)] = rockPieces_.get();
        ResetSoundCallRecord();
        Task* rock = Placed(&ObjectRock16, {-40.0f, 100.0f, 0.0f}, {0, 0x00FF, 0});
        ASSERT_NE(rock, nullptr);
        SetPlayer(b.character, b.action, {-40.0f, 100.0f, 0.0f});
        for (int i = 0; i < 3; ++i) Step();
        if (!b.breaks) {
            EXPECT_EQ(rock->objectWork->action, 0);
            EXPECT_EQ(PieceCount(), 0);
            EXPECT_TRUE(VibrateCallRecord().empty());
            continue;
        }
        EXPECT_EQ(rock->objectWork->action, 1);
        ASSERT_EQ(VibrateCallRecord().size(), 1u);
        EXPECT_EQ(VibrateCallRecord()[0], (VibrateCall{0, 15, 0, 6}));
    }
}

// A collision partner that is no player (a class-0 body of no player's task)
// never breaks a box or a rock; player 1 breaking a rock rumbles his own pad.
TEST_F(BoxRock16Test, APartnerThatIsNoPlayerBreaksNothing) {
    Task* box = Placed(&ObjectBox16, {40.0f, 0.0f, 0.0f});
    Task* rock = Placed(&ObjectRock16, {-40.0f, 100.0f, 0.0f}, {0, 0x00FF, 0});
    Task* stray = CreateTaskWithWorks(kTaskWorkObject, 1, &EmptyFunction, "stray body");
    ASSERT_NE(stray, nullptr);
    const CollisionShape body = {0, kShapeSphere, 0, 0, 0, {0.0f, 0.0f, 0.0f}, 4.0f, 0.0f, 0.0f, 0, 0, 0};
    CollisionInit(stray, &body, 1, 0);
    // A breaker near both, touching neither.
    SetPlayer(4, 59, {0.0f, 50.0f, 0.0f});
    for (const VxVector at : {VxVector{40.0f, 15.0f, 0.0f}, VxVector{-40.0f, 100.0f, 0.0f}}) {
        stray->objectWork->pos = at;
        for (int i = 0; i < 3; ++i) {
            Step();
            CollisionRegister(stray);
        }
    }
    EXPECT_EQ(box->objectWork->action, 0);
    EXPECT_EQ(rock->objectWork->action, 0);
    EXPECT_EQ(PieceCount(), 0);
    EXPECT_TRUE(VibrateCallRecord().empty());
    // Player 1 (the digger's partner id 5) in action 72 at the rock.
    MakePlayer(1);
    SetPlayer(5, 72, {-40.0f, 100.0f, 0.0f}, 1);
    for (int i = 0; i < 3; ++i) Step();
    EXPECT_EQ(rock->objectWork->action, 1);
    ASSERT_EQ(VibrateCallRecord().size(), 1u);
    EXPECT_EQ(VibrateCallRecord()[0], (VibrateCall{1, 15, 0, 6}));
}

// A box whose slot keeps byte 1 comes back broken: neither a solid nor a
// body, and a breaker touching it changes nothing.
TEST_F(BoxRock16Test, ABrokenBoxComesBackBrokenWithoutSolidOrBody) {
    Task* box = Placed(&ObjectBox16, {40.0f, 0.0f, 0.0f}, {0, 0, 0}, {0, 0, 0}, 1);
    ASSERT_EQ(box->exec, &BoxExec16);
    EXPECT_EQ(box->objectWork->action, 1);
    EXPECT_EQ(box->objectWork->collision, nullptr);
    EXPECT_EQ(box->userWork, nullptr);
    EXPECT_EQ(EntryOf(box), nullptr);
    EXPECT_EQ(UsedLandNodes(), 0);
    SetPlayer(4, 59, {40.0f, 15.0f, 0.0f});
    for (int i = 0; i < 3; ++i) Step();
    EXPECT_EQ(box->objectWork->action, 1);
    EXPECT_EQ(PieceCount(), 0);
    EXPECT_EQ(Channel(kBoxBreakSound, SoundOwnerKey(box)), nullptr);
    // A whole box freed gives its solid back (the destructor clears the slot).
    Task* whole = Placed(&ObjectBox16, {-40.0f, 0.0f, 0.0f});
    ASSERT_NE(TaskLandObject(whole), nullptr);
    EXPECT_EQ(UsedLandNodes(), 1);
    FreeTask(whole);
    EXPECT_EQ(UsedLandNodes(), 0);
}

// The box's near flag (0x100) is set while a player is within 36 of it.
TEST_F(BoxRock16Test, TheBoxMarksAPlayerNearIt) {
    Task* box = Placed(&ObjectBox16, {0.0f, 0.0f, 100.0f});
    for (const auto& [z, near] : {std::pair<float, bool>{100.0f + 35.0f, true}, {100.0f + 37.0f, false}}) {
        SetPlayer(0, 0, {0.0f, 0.0f, z});
        Step();
        EXPECT_EQ((box->objectWork->flags & 0x100) != 0, near) << z;
    }
}

// A rock hiding piece 7 reports it once: at its first break (the hunt's
// collect call with key 7); the rock placed again with the kept byte breaks
// without reporting. A rock with id 255 hides nothing.
TEST_F(BoxRock16Test, ARocksHidingPlaceIsReportedOnce) {
    Task* rock = Placed(&ObjectRock16, {0.0f, 100.0f, 0.0f}, {0, 0x1207, 0});
    ASSERT_EQ(rock->exec, &RockExec16);
    EXPECT_EQ(rock->objectWork->spare, 7);
    EXPECT_NE(GetEnemyWork(rock), nullptr);
    EXPECT_EQ(gHunt16.registered, 1);
    SetPlayer(16, 75, {0.0f, 100.0f, 0.0f});
    for (int i = 0; i < 3; ++i) Step();
    ASSERT_EQ(rock->objectWork->action, 1);
    EXPECT_EQ(gHunt16.collected, 1);
    EXPECT_EQ(gHunt16.lastKey, 7);
    EXPECT_EQ(rock->setEntry->savedByte, 1);
    const SoundChannel* sound = Channel(kRockBreakSound, SoundOwnerKey(rock->objectWork));
    ASSERT_NE(sound, nullptr);
    EXPECT_EQ(sound->volumeOffset, 0);  // no rock volume in the data
    FreeTask(rock);
    // Placed again, its slot keeping byte 1: whole, and broken without a report.
    Task* again = Placed(&ObjectRock16, {0.0f, 100.0f, 0.0f}, {0, 0x1207, 0}, {0, 0, 0}, 1);
    EXPECT_EQ(again->objectWork->action, 0);
    for (int i = 0; i < 3; ++i) Step();
    EXPECT_EQ(again->objectWork->action, 1);
    EXPECT_EQ(gHunt16.collected, 1);
    // Id 255: no hiding place.
    Task* plain = Placed(&ObjectRock16, {300.0f, 100.0f, 0.0f}, {0, 0x00FF, 0});
    EXPECT_EQ(GetEnemyWork(plain), nullptr);
    EXPECT_EQ(gHunt16.registered, 2);
}

// Broken, the rock's timer counts the steps; it is drawn by the main display
// until step 44 and by the fading one from 45; at step 90 its slot loses its
// live bits and the task frees itself. Each piece falls by its size class:
// velocity (v + (0, 0.06 B / A - 0.08, 0)) x 0.995.
TEST_F(BoxRock16Test, ABrokenRocksPiecesFallAndAreGoneAtNinety) {
    Task* rock = Placed(&ObjectRock16, {0.0f, 100.0f, 0.0f}, {0, 0x00FF, 0});
    SetPlayer(4, 71, {0.0f, 100.0f, 20.0f});
    SetPlayer(4, 71, {0.0f, 100.0f, 0.0f});
    Step();
    Step();
    ASSERT_EQ(rock->objectWork->nextAction, 1);
    SetPlayer(0, 0, {0.0f, 0.0f, 0.0f});
    Step();  // broken: the first step of the fall
    ASSERT_EQ(rock->objectWork->action, 1);
    EXPECT_EQ(rock->objectWork->character, 1);
    const RockWork* w = RockWorkOf(rock);
    ASSERT_NE(w, nullptr);
    std::vector<VxVector> before;
    for (const RockPiece& p : w->pieces) before.push_back(p.velocity);
    Step();
    for (int i = 0; i < kRockPieces; ++i) {
        const int c = rockPieces_->rows[i].sizeClass - 1;
        const float ay = 0.06f * kLiftTerm16[c] / kMassTerm16[c] - 0.08f;
        EXPECT_NEAR(w->pieces[i].velocity.y, (before[i].y + ay) * 0.995f, 1e-5f) << i;
        EXPECT_NEAR(w->pieces[i].velocity.x, before[i].x * 0.995f, 1e-5f) << i;
    }
    SetObjectSlot* slot = rock->setEntry;
    while (rock->objectWork->character < 89) {
        Step();
        ASSERT_EQ(rock->exec, &RockExec16);
    }
    Step();
    EXPECT_EQ(rock->objectWork->character, 90);
    EXPECT_EQ(slot->flags & (kSetSlotActive | kSetSlotLoaded), 0);
    EXPECT_EQ(rock->exec, &FreeTask);
    Step();
    EXPECT_FALSE(TaskAlive(rock));
}

// The pieces burst away from the hitter: a player on the rock's +z side
// sends the pieces' mean velocity toward -z.
TEST_F(BoxRock16Test, TheRocksPiecesFlyAwayFromTheHitter) {
    for (const float side : {1.0f, -1.0f}) {
        SCOPED_TRACE(side);
        ResetWorld();
        Stg16DataOverride[int(Stg16Data::RockPieces)] = rockPieces_.get();
        Task* rock = Placed(&ObjectRock16, {0.0f, 100.0f, 0.0f}, {0, 0x00FF, 0});
        SetPlayer(4, 59, {0.0f, 100.0f, 14.0f * side});
        Step();
        Step();
        ASSERT_EQ(rock->objectWork->nextAction, 1);
        float vz = 0.0f;
        for (const RockPiece& p : RockWorkOf(rock)->pieces) vz += p.velocity.z;
        EXPECT_LT(vz * side, -0.2f * kRockPieces);
    }
}

// The bob of scale y 0, scale z 1: f = 2, a period of 8 steps, M = 0.1; the
// heights above home at h = 0 to 8 are 0, M/4, M, 1.75 M, 2 M, 1.75 M, M,
// M/4, 0.
TEST_F(BoxRock16Test, ARockRisesTwoMAtTheMiddleOfItsPeriod) {
    EXPECT_EQ(RockBobPeriod(1.0f), 8);
    const float M = 0.1f;
    const float want[9] = {0.0f, M / 4, M, 1.75f * M, 2 * M, 1.75f * M, M, M / 4, 0.0f};
    Task* rock = Placed(&ObjectRock16, {0.0f, 200.0f, 0.0f}, {0, 0x00FF, 0}, {0.0f, 0.0f, 1.0f});
    RockWorkOf(rock)->phase = 0;
    for (uint32_t h = 0; h <= 8; ++h) {
        StageFrameCounter = h;
        rock->exec(rock);
        EXPECT_NEAR(rock->objectWork->pos.y, 200.0f + want[h], 1e-5f) << h;
    }
}

// scale z -1 (f falls back to 0.1) and any f below 0.25 would give a period
// of 0 steps: the period is 1 step, h is always 0 and the rock holds still
// for 1,000 steps: at home for f 0.1 and 0.2; for f = -0.2 (scale z -1.2) at
// the last quarter's height M ((4 f - 0) / f)^2 = 16 M, M = 0.05 f. A large
// negative f (-4) gives a period of 16 and finite heights.
TEST_F(BoxRock16Test, ARockWhosePeriodWouldBeZeroHoldsStill) {
    struct Case {
        float z;
        int32_t period;
        float rest;  // NaN: not still
    } const cases[] = {{-1.0f, 1, 0.0f},
                       {-0.8f, 1, 0.0f},
                       {-1.2f, 1, 16.0f * 0.05f * -0.2f},
                       {-5.0f, 16, std::numeric_limits<float>::quiet_NaN()}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.z);
        EXPECT_EQ(RockBobPeriod(c.z), c.period);
        Task* rock = Placed(&ObjectRock16, {0.0f, 300.0f, 0.0f}, {0, 0x00FF, 0}, {0.0f, 0.0f, c.z});
        for (uint32_t f = 0; f < 1000; ++f) {
            StageFrameCounter = f;
            rock->exec(rock);
            if (!std::isnan(c.rest)) ASSERT_NEAR(rock->objectWork->pos.y, 300.0f + c.rest, 1e-4f) << f;
            ASSERT_TRUE(std::isfinite(rock->objectWork->pos.y)) << f;
        }
        FreeTask(rock);
    }
}

// The spin at phase 0 and frame 0: a = 0, d = 0.09; the angles gain
// trunc(0.09 x 384) = 34, trunc(0.09 x 32) = 2, trunc(0.09 x 64) = 5.
TEST_F(BoxRock16Test, TheRockTurnsByItsSpin) {
    Task* rock = Placed(&ObjectRock16, {0.0f, 200.0f, 0.0f}, {0, 0x00FF, 0});
    RockWorkOf(rock)->phase = 0;
    const VxAngle3 a = rock->objectWork->ang;
    StageFrameCounter = 0;
    rock->exec(rock);
    EXPECT_EQ(rock->objectWork->ang.x - a.x, 34);
    EXPECT_EQ(rock->objectWork->ang.y - a.y, 2);
    EXPECT_EQ(rock->objectWork->ang.z - a.z, 5);
}

// The rock's body is its template's scaled by scale x / 10 + 1; its record
// and two matrices are blocks of their own, all given back by the destructor
// (which clears the slot).
TEST_F(BoxRock16Test, TheRocksBodyScalesAndItsRecordsAreFreed) {
    const size_t held = GameBlocksHeld();
    const CollisionShape shape = {0, kShapeSphere, 0x70, 0, 0, {0.0f, 0.0f, 0.0f}, 5.0f, 0.0f, 0.0f, 0, 0, 0};
    Stg16DataOverride[int(Stg16Data::RockShape)] = &shape;
    Task* rock = Placed(&ObjectRock16, {0.0f, 200.0f, 0.0f}, {0, 0x00FF, 0}, {10.0f, 0.0f, 0.0f});
    ASSERT_NE(rock->objectWork->collision, nullptr);
    EXPECT_FLOAT_EQ(rock->objectWork->collision->shapes[0].a, 10.0f);
    const RockWork* w = RockWorkOf(rock);
    ASSERT_NE(w, nullptr);
    EXPECT_NE(static_cast<const void*>(w->current), static_cast<const void*>(w->previous));
    EXPECT_GE(GameBlocksHeld(), held + 3);
    rock->destructor(rock);
    EXPECT_EQ(rock->userWork, nullptr);
    rock->destructor(rock);  // a second call frees nothing
    FreeTask(rock);
}

// ---- The sample tree's data

// The sample tree's box and rock records, written by the fixture builder
// into a data module of their own, pass the stage's checked look-ups: the box
// (and the solid board and the pole) stand solid on their templates, the box
// bursts into its five pieces, the rock into its eight, and nothing is said
// missing.
TEST_F(BoxRock16Test, TheSampleTreesBoxAndRockAreFoundAndBreak) {
    for (auto& o : Stg16DataOverride) o = nullptr;
    auto tree = std::make_unique<testtree::ResourceTree>();
    fixture::PeDataModuleBuilder b;
    fixture::AddStage16SceneryData(b);
    tree->WriteData("DLL/Win32/Data_DLL.dll", b.Build());
    ASSERT_EQ(LoadDataModule(), 1);
    stagetest::DebugLines.clear();
    win::SetDebugOutputSink(&stagetest::CaptureDebugLine, nullptr);
    Task* box = Placed(&ObjectBox16, {40.0f, 0.0f, 0.0f});
    Task* rock = Placed(&ObjectRock16, {-40.0f, 100.0f, 0.0f}, {0, 0x00FF, 0});
    for (Task* t : {box, Placed(&ObjectBoard2_16, {0.0f, 0.0f, 80.0f}), Placed(&ObjectPole16, {0.0f, 0.0f, -80.0f})}) {
        const LandObjectNode* solid = TaskLandObject(t);
        ASSERT_NE(solid, nullptr);
        EXPECT_GT(LandModelRadius(&solid->node), 0.0f);
    }
    SetPlayer(4, 59, {40.0f, 15.0f, 0.0f});
    for (int i = 0; i < 3; ++i) Step();
    EXPECT_EQ(box->objectWork->action, 1);
    EXPECT_EQ(PieceCount(), kBoxPieces);
    SetPlayer(4, 59, {-40.0f, 100.0f, 0.0f});
    for (int i = 0; i < 3; ++i) Step();
    EXPECT_EQ(rock->objectWork->action, 1);
    // The pieces flew apart: no two at one place.
    const RockWork* w = RockWorkOf(rock);
    for (int i = 0; i < kRockPieces; ++i)
        for (int k = i + 1; k < kRockPieces; ++k) {
            const VxVector& a = w->pieces[i].position;
            const VxVector& c = w->pieces[k].position;
            EXPECT_GT(std::fabs(a.x - c.x) + std::fabs(a.y - c.y) + std::fabs(a.z - c.z), 1.0f) << i << " " << k;
        }
    win::SetDebugOutputSink(nullptr, nullptr);
    EXPECT_EQ(stagetest::SaidContaining("stage 16"), 0);
    FreeEverything();
    ReleaseDataModule();
}

// ---- Pictures

class BoxRock16DrawTest : public stagetest::StageDrawScene<Stg16DataOverride> {
protected:
    Task* Object(VxVector at) {
        Task* t = CreateTaskWithWorks(kTaskWorkObject, 2, &EmptyFunction, "stage 16 box or rock");
        t->setEntry = &keep_;
        t->objectWork->pos = at;
        return t;
    }
    SetObjectSlot keep_{.flags = kSetSlotKeepLoaded};
};

// The box draws its whole model (green) in state 0 and its broken one (red)
// in state 1, turned by its Y angle.
TEST_F(BoxRock16DrawTest, TheBoxDrawsWholeOrBroken) {
    modeltest::ColourChunkSquare whole(0.3f, 0x00FF00u);
    modeltest::ColourChunkSquare broken(0.3f, 0xFF0000u);
    Stg16DataOverride[int(Stg16Data::BoxModel)] = &whole.node;
    Stg16DataOverride[int(Stg16Data::BoxBroken)] = &broken.node;
    Task* box = Object({0.5f, 0.0f, 0.0f});
    box->objectWork->action = 0;
    EXPECT_TRUE(modeltest::Near(At(Draw(&BoxDisplay16, box), 0.5f, 0.0f), 0x00FF00u, 8));
    box->objectWork->action = 1;
    EXPECT_TRUE(modeltest::Near(At(Draw(&BoxDisplay16, box), 0.5f, 0.0f), 0xFF0000u, 8));
    EXPECT_EQ(At(Draw(&BoxDisplay16, box), -0.5f, 0.0f), 0u);
    // Without the models a plain box stands in.
    Stg16DataOverride[int(Stg16Data::BoxModel)] = nullptr;
    Stg16DataOverride[int(Stg16Data::BoxBroken)] = nullptr;
    box->objectWork->pos = {0.0f, -16.0f, -20.0f};
    box->objectWork->action = 0;
    EXPECT_NE(At(Draw(&BoxDisplay16, box), 0.0f, 0.0f), 0u);
}

// The rock's pieces: before step 45 the main display draws each at its
// position and the fading display nothing; from 45 the other way round.
TEST_F(BoxRock16DrawTest, TheRocksPiecesFadeInTheirOwnPass) {
    modeltest::ColourChunkSquare piece(0.05f, 0xFFFFFFu);
    lowtest::LowObject<RockPieces16> table;
    for (int i = 0; i < kRockPieces; ++i) {
        table->rows[i].model = &piece.node;
        table->rows[i].sizeClass = 3;
    }
    Stg16DataOverride[int(Stg16Data::RockPieces)] = table.get();
    Task* rock = Object({0.0f, 0.0f, 0.0f});
    ObjectRock16(rock);
    ASSERT_EQ(rock->exec, &RockExec16);
    RockWork* w = RockWorkOf(rock);
    for (int i = 0; i < kRockPieces; ++i) {
        w->pieces[i].position = {-0.7f + 0.2f * float(i), 0.0f, 0.0f};
        for (int a = 0; a < 3; ++a) w->pieces[i].angle[a] = 0;
    }
    rock->objectWork->action = 1;
    for (const auto& [timer, main] : {std::pair<uint8_t, bool>{44, true}, {45, false}, {60, false}}) {
        SCOPED_TRACE(int(timer));
        rock->objectWork->character = timer;
        const auto first = Draw(&RockDisplay16, rock);
        const auto fading = Draw(&RockFadeDisplay16, rock);
        for (int i = 0; i < kRockPieces; ++i) {
            const float x = -0.7f + 0.2f * float(i);
            EXPECT_EQ(At(first, x, 0.0f) != 0u, main) << i;
            EXPECT_EQ(At(fading, x, 0.0f) != 0u, !main) << i;
        }
        // Between the pieces nothing is drawn.
        EXPECT_EQ(At(main ? first : fading, -0.6f, 0.0f), 0u);
    }
    // Whole, the rock model is drawn at its pose, none of the pieces.
    modeltest::ColourChunkSquare body(0.3f, 0x0000FFu);
    Stg16DataOverride[int(Stg16Data::RockModel)] = &body.node;
    rock->objectWork->action = 0;
    const auto whole = Draw(&RockDisplay16, rock);
    EXPECT_TRUE(modeltest::Near(At(whole, 0.0f, 0.0f), 0x0000FFu, 8)) << std::hex << At(whole, 0.0f, 0.0f);
    EXPECT_EQ(At(whole, -0.7f, 0.0f), 0u);
    FreeTask(rock);
}

}  // namespace
