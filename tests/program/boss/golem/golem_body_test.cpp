// The golem's body driven through a small data module of our own: the intro
// and its skip buttons, the attack interval, player 0's sector, the
// weak-spot strikes with their throws up to the defeat and the stage clear, a
// throw from above the peak, chip damage from shots, and the refusal when a
// table is missing.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "platform/win_debug.h"
#include "port/qtx_datadll.h"
#include "port/vx_motionctl.h"
#include "port/vx_object.h"
#include "src/boss/common/boss_common.h"
#include "src/boss/golem/golem.h"
#include "src/boss/golem/golem_body.h"
#include "src/boss/golem/golem_sub.h"
#include "src/land/c_colli.h"
#include "src/land/land.h"
#include "src/kernel/main_gc.h"
#include "src/object/o_msger.h"
#include "src/kernel/memory.h"
#include "src/player/player.h"
#include "src/player/player_input.h"
#include "src/kernel/sequence.h"
#include "src/kernel/task.h"
#include "support/player_slots.h"
#include "support/resource_tree.h"
#include "tools/fixture/pe_writer.h"

namespace {

constexpr double kGolemBodyPi = 3.14159265358979323846;

// A motion table entry of the test module: frames start..end at speed 1.
MotionTableEntry MotionEntry(uint16_t loop, int32_t next, float end) {
    MotionTableEntry e{};
    e.motion = nullptr;
    e.loopMode = loop;
    e.next = next;
    e.blendFrames = 4;
    e.start = 0.0f;
    e.end = end;
    e.speed = 1.0f;
    return e;
}

// Raises chain into their slams, the double slam's strike into its head
// strike, the turn's start into its sweep into its end; every other motion
// holds its last frame.
std::vector<MotionTableEntry> MotionTable() {
    std::vector<MotionTableEntry> t(64, MotionEntry(kMotionLoopHold, -1, 30.0f));
    t[0] = MotionEntry(kMotionLoopWrap, -1, 30.0f);
    t[1] = MotionEntry(kMotionLoopWrap, -1, 10.0f);
    for (int base : {2, 17})
        for (int l = 0; l < 3; ++l) t[base + 5 * l] = MotionEntry(kMotionLoopBlendNext, base + 5 * l + 1, 10.0f);
    for (int l = 0; l < 3; ++l) {
        t[32 + 4 * l] = MotionEntry(kMotionLoopBlendNext, 33 + 4 * l, 10.0f);
        t[33 + 4 * l] = MotionEntry(kMotionLoopBlendNext, 34 + 4 * l, 30.0f);
    }
    for (int base : {44, 53})
        for (int l = 0; l < 3; ++l) {
            t[base + 3 * l] = MotionEntry(kMotionLoopBlendNext, base + 3 * l + 1, 40.0f);
            t[base + 3 * l + 1] = MotionEntry(kMotionLoopBlendNext, base + 3 * l + 2, 130.0f);
            t[base + 3 * l + 2] = MotionEntry(kMotionLoopHold, 1, 20.0f);
        }
    t[63] = MotionEntry(kMotionLoopHold, -1, 150.0f);
    return t;
}

template <class T>
std::vector<uint8_t> Bytes(const std::vector<T>& v) {
    std::vector<uint8_t> out(v.size() * sizeof(T));
    std::memcpy(out.data(), v.data(), out.size());
    return out;
}

struct ModuleParts {
    bool motion = true, collision = true, correspondence = true, title = false;
};

// Both variants' tables; the collision table's entry 1 is the upper body.
std::vector<uint8_t> GolemBodyBuildModule(const ModuleParts& parts) {
    fixture::PeDataModuleBuilder b;
    const uint32_t motion = b.Add(Bytes(MotionTable()));
    const uint32_t coli = b.Add(Bytes(std::vector<VxObject>(9, VxObject{})));
    const uint32_t corr = b.AddWords({0, 0, 0, 0, 0, 0, 0, 0, 0});
    for (const char* suffix : {"", "_E"}) {
        const std::string s = suffix;
        if (parts.motion) b.Export("BossGolemMotionTable_golem" + s, motion);
        if (parts.collision) b.Export("sGolemColiTbl_golem" + s, coli);
        if (parts.correspondence) b.Export("sGolemColiCorrespondenceTbl_golem" + s, corr);
    }
    if (parts.title) {
        // Two glyphs and the title texture list.
        std::vector<BossTitleGlyph> glyphs(2, BossTitleGlyph{5, 32, 32, 0, 64, 64});
        const uint32_t glyphsAt = b.Add(Bytes(glyphs));
        BossTitleDescriptor d{};
        d.count = 2;
        d.spacing = 4;
        d.delay = 25;
        d.x = 320.0f;
        d.y = 240.0f;
        d.scale = 1.0f;
        d.colour = 0xFFFFFFFFu;
        const uint32_t title = b.Add(Bytes(std::vector<BossTitleDescriptor>{d}));
        b.SetPointer(title + offsetof(BossTitleDescriptor, glyphs), glyphsAt);
        b.Export("korvaleGolemTitle", title);
        b.Export("texlist_titletex_golem", b.AddWords({0, 0}));
    }
    b.Export("object_kihon2_cl_golem_cl_body1_boss_golem", coli + sizeof(VxObject));
    b.Export("object_weakpoint_cl_golem_cl_body1_boss_golemE", coli + sizeof(VxObject));
    return b.Build();
}

std::vector<std::string>* gDebugLines = nullptr;
void CaptureDebug(const char* text, void*) {
    if (gDebugLines != nullptr) gDebugLines->push_back(text);
}

class GolemBodyTest : public ::testing::Test {
protected:
    void SetUp() override {
        InstallAllocatorTable();
        FreeAllTasks();
        SweepDeferredFree(1);
        LandInitBuffers();
        slots_.Take(true, false);
        SetUpPlayer();
        savedRetries_ = RetryCount;
        savedFrame_ = GlobalFrameCounter;
        RetryCount = 0;
        GlobalFrameCounter = 1;
        PlayerInputEnabled = 1;
        StageEnded = 0;
        ResultPoseActive = 0;
        StageTransitionActive = 0;
        ControlRecords[0].pressed = 0;
    }
    void SetUpPlayer() {
        static const CollisionShape sphere = {0, kShapeSphere, 0x70, 0, 0, {0, 0, 0}, 5, 0, 0, 0, 0, 0};
        player_ = CreateTaskWithWorks(kTaskWorkObject, 1, &EmptyFunction, "player");
        ASSERT_NE(player_, nullptr);
        CollisionInit(player_, &sphere, 1, 0);
        playerWork_ = PlayerWork{};
        playerWork_.physics.gravity = 1.0f;
        velocity_ = PlayerVelocityWork{};
        PlayerTasks[0] = player_;
        PlayerObjectWorks[0] = player_->objectWork;
        PlayerWorks[0] = &playerWork_;
        PlayerVelocityWorks[0] = &velocity_;
    }
    void TearDown() override {
        FreeAllTasks();
        SweepDeferredFree(1);
        ReleaseDataModule();
        LandFreeBuffers();
        slots_.Restore();
        RetryCount = savedRetries_;
        GlobalFrameCounter = savedFrame_;
        ControlRecords[0].pressed = 0;
        StageTransitionActive = 0;
        StageIntroActive = 0;
        PlayerInputEnabled = 0;
        EXPECT_EQ(GolemWorkPtr, nullptr);
    }

    void LoadModule(const ModuleParts& parts = {}) {
        tree_.Write("resource/gd_PC/DLL/Win32/Data_DLL.dll", GolemBodyBuildModule(parts));
        ASSERT_EQ(LoadDataModule(), 1);
    }
    Task* MakeGolem(int variant) {
        LoadModule();
        Task* t = CreateGolem({0, 0, 0}, variant);
        EXPECT_NE(t, nullptr);
        EXPECT_NE(GolemWorkPtr, nullptr);
        return t;
    }
    // One logic step of the boss level; the collision lists start empty.
    void Step() {
        CollisionResetAll();
        ExecTaskLevel(2);
        ++GlobalFrameCounter;
    }
    void SkipIntro() {
        ControlRecords[0].pressed = 0x4;
        Step();
        ControlRecords[0].pressed = 0;
        Step();
    }
    // Marks the weak spot as struck by player 0 in the last pass.
    void StrikeWeakSpot() {
        Task* weak = golem::CurrentBody->weakSpot;
        ASSERT_NE(weak, nullptr);
        CollisionRecord* r = weak->objectWork->collision;
        r->flags = static_cast<uint16_t>(r->flags | kCollisionDamaged);
        r->hits[0] = {0, 0, 0, player_};
        r->hits[1].partnerShape = 0xFF;
        r->hitCount = 1;
    }
    // Puts a shot (kind byte 6) at `pos` into the task's hits.
    Task* ShootAt(Task* target, VxVector pos) {
        Task* shot = CreateTaskWithWorks(kTaskWorkObject, 1, &EmptyFunction, "shot");
        static const CollisionShape dot = {0, kShapeSphere, 0x70, 0, 0, {0, 0, 0}, 2, 0, 0, 0, 0, 0};
        CollisionInit(shot, &dot, 1, 3);
        shot->objectWork->kind = 6;
        shot->objectWork->pos = pos;
        CollisionRecord* r = target->objectWork->collision;
        r->hits[0] = {0, 0, 0, shot};
        r->hits[1].partnerShape = 0xFF;
        r->hitCount = 1;
        return shot;
    }

    testtree::ResourceTree tree_;
    sampletest::PlayerSlotsAside slots_;
    Task* player_ = nullptr;
    PlayerWork playerWork_{};
    PlayerVelocityWork velocity_{};
    int16_t savedRetries_ = 0;
    uint32_t savedFrame_ = 0;
};

TEST_F(GolemBodyTest, IntroEndsAtCameraFrame360) {
    MakeGolem(0);
    GolemWork* w = GolemWorkPtr;
    PlayerObjectWorks[0]->pos = {0, 100, 210};
    int steps = 0;
    while (w->nextState != 1 && steps < 1000) {
        EXPECT_EQ(w->state, 0);
        EXPECT_LT(w->cameraFrames, 360);
        Step();
        ++steps;
    }
    EXPECT_EQ(w->cameraFrames, 360);
    EXPECT_EQ(w->cameraNextState, 1);
    Step();
    EXPECT_EQ(w->state, 1);
}

TEST_F(GolemBodyTest, EitherSkipMaskEndsTheIntro) {
    struct Case {
        uint32_t pressed;
        bool leaves;
    };
    const Case cases[] = {{0x2, true},  {0x4, true},  {0x200, true}, {0x400, true},
                          {0x1, false}, {0x8, false}, {0x100, false}};
    for (const Case& c : cases) {
        Task* golemTask = MakeGolem(0);
        PlayerObjectWorks[0]->pos = {0, 100, 210};
        ControlRecords[0].pressed = c.pressed;
        Step();
        ControlRecords[0].pressed = 0;
        Step();
        EXPECT_EQ(GolemWorkPtr->state, c.leaves ? 1 : 0) << std::hex << c.pressed;
        FreeTask(golemTask);
        SweepDeferredFree(1);
        ReleaseDataModule();
    }
}

TEST_F(GolemBodyTest, TheRetryHintComesWhenTheIntroEnds) {
    struct Case {
        int16_t retries;
        bool hint;
        float message;
    };
    // Three hints: the fourth attempt repeats the last (message 2).
    const Case cases[] = {{0, false, 0.0f}, {1, true, 0.0f}, {4, true, 2.0f}};
    for (const Case& c : cases) {
        RetryCount = c.retries;
        Task* golemTask = MakeGolem(0);
        PlayerObjectWorks[0]->pos = {0, 100, 210};
        auto messenger = [&]() -> Task* {
            Task* first = golemTask->child;
            for (Task* t = first; t != nullptr; t = t->next == first ? nullptr : t->next)
                if (t->exec == &MessengerExec) return t;
            return nullptr;
        };
        Step();
        EXPECT_EQ(messenger(), nullptr) << "none during the intro";
        ControlRecords[0].pressed = 0x600;
        Step();
        ControlRecords[0].pressed = 0;
        Task* hint = messenger();
        EXPECT_EQ(hint != nullptr, c.hint) << c.retries;
        if (hint != nullptr) EXPECT_EQ(hint->objectWork->scale.x, c.message);
        FreeTask(golemTask);
        SweepDeferredFree(1);
        ReleaseDataModule();
    }
}

TEST_F(GolemBodyTest, TheCaptionComesWithTheGolemWhenItsDescriptorIsThere) {
    for (bool title : {false, true}) {
        ModuleParts parts;
        parts.title = title;
        LoadModule(parts);
        Task* golemTask = CreateGolem({0, 0, 0}, 0);
        ASSERT_NE(golemTask, nullptr);
        EXPECT_EQ(BossTitleTask != nullptr, title);
        if (BossTitleTask != nullptr) EXPECT_EQ(BossTitleTask->parent, golemTask);
        FreeTask(golemTask);
        EXPECT_EQ(BossTitleTask, nullptr);
        SweepDeferredFree(1);
        ReleaseDataModule();
    }
}

TEST_F(GolemBodyTest, AttackIntervalFollowsHealthAndRetries) {
    struct Case {
        int variant;
        float health;
        int16_t retries;
    };
    const Case cases[] = {{0, 5.0f, 0}, {0, 3.0f, 2}, {0, 0.5f, 1}, {1, 6.0f, 0}, {1, 2.7f, 3}, {1, 1.0f, 1}};
    for (const Case& c : cases) {
        Task* golemTask = MakeGolem(c.variant);
        RetryCount = c.retries;
        GolemWorkPtr->health = c.health;
        Step();
        const int sum = static_cast<int>(std::trunc(double(c.health) * 15.0 + 90.0)) + c.retries * 90;
        EXPECT_EQ(GolemWorkPtr->attackInterval, c.variant == 0 ? sum : sum / 2)
            << c.variant << " " << c.health << " " << c.retries;
        FreeTask(golemTask);
        SweepDeferredFree(1);
        ReleaseDataModule();
    }
}

TEST_F(GolemBodyTest, PlayerSectorIsTheNearestThirtyDegrees) {
    MakeGolem(0);
    // Sector s lies at the direction s x 30 degrees (from +z toward +x); a
    // player within 15 degrees of it stands in it.
    for (int sector = 0; sector < 12; ++sector) {
        for (int off : {-14, -6, 0, 6, 14}) {
            const double r = (sector * 30 + off) * kGolemBodyPi / 180.0;
            PlayerObjectWorks[0]->pos = {float(300.0 * std::sin(r)), 200.0f, float(300.0 * std::cos(r))};
            EXPECT_EQ(GolemPlayerSector(), sector) << sector << " " << off;
        }
    }
}

TEST_F(GolemBodyTest, FiveStrikesEachAfterTheLastThrowDefeatTheGolemAndClearTheStageOnce) {
    MakeGolem(0);
    GolemWork* w = GolemWorkPtr;
    ObjectWork* p = PlayerObjectWorks[0];
    p->pos = {0, 100, 210};
    SkipIntro();
    for (int strike = 1; strike <= 5; ++strike) {
        StrikeWeakSpot();
        Step();
        EXPECT_FLOAT_EQ(w->health, 5.0f - strike);
        EXPECT_EQ(w->throwActive, 1);
        EXPECT_EQ(PlayerInputEnabled, 0);
        // A strike during the flight counts nothing.
        StrikeWeakSpot();
        Step();
        EXPECT_FLOAT_EQ(w->health, 5.0f - strike);
        int frames = 0;
        while (w->throwActive != 0 && frames < 1000) {
            Step();
            ++frames;
        }
        EXPECT_EQ(w->throwActive, 0);
        EXPECT_EQ(PlayerInputEnabled, 1);
        p->pos = {0, 100, 210};
    }
    Step();
    EXPECT_EQ(w->state, 10);
    int frames = 0;
    while (w->substate < 3 && frames < 2000) {
        Step();
        ++frames;
    }
    EXPECT_EQ(w->substate, 3);
    EXPECT_EQ(StageTransitionActive, 1);
    // Once: nothing starts the clear again.
    StageTransitionActive = 0;
    for (int i = 0; i < 200; ++i) Step();
    EXPECT_EQ(StageTransitionActive, 0);
    EXPECT_EQ(w->state, 10);
}

TEST_F(GolemBodyTest, ThrowFromAboveThePeakFallsWithFiniteVelocity) {
    MakeGolem(0);
    GolemWork* w = GolemWorkPtr;
    ObjectWork* p = PlayerObjectWorks[0];
    SkipIntro();
    // No foothold stands (the ring is not built here): the landing point is
    // (240, 200, 0). The peak over a 300-unit throw is 200 + 90 + 20 = 310.
    p->pos = {-60, 400, 0};
    StrikeWeakSpot();
    Step();
    ASSERT_EQ(w->throwActive, 1);
    const double g = 1.0, dx = 300.0, peak = 200.0 + dx * 0.3 + 20.0;
    const int fall = static_cast<int>(std::sqrt(2.0 * (peak - 200.0) / g));
    EXPECT_EQ(w->riseFrames, 0);
    EXPECT_EQ(w->throwFrames, fall);
    const PlayerVelocity* v = PlayerVelocityOf(PlayerVelocityWorks[0]);
    EXPECT_TRUE(std::isfinite(v->velocity.x) && std::isfinite(v->velocity.y) && std::isfinite(v->velocity.z));
    EXPECT_NEAR(v->velocity.x, dx / fall, 1e-3);
    EXPECT_NEAR(v->velocity.z, 0.0, 1e-3);
    for (int i = 0; i < 5; ++i) {
        Step();
        EXPECT_TRUE(std::isfinite(v->velocity.y));
        EXPECT_LT(v->velocity.y, 0.0f);
    }
}

TEST_F(GolemBodyTest, ThrowFromBelowRisesToThePeakThenFalls) {
    MakeGolem(0);
    GolemWork* w = GolemWorkPtr;
    ObjectWork* p = PlayerObjectWorks[0];
    SkipIntro();
    p->pos = {-60, 100, 0};
    StrikeWeakSpot();
    Step();
    const double g = 1.0, peak = 200.0 + 300.0 * 0.3 + 20.0;
    const int rise = static_cast<int>(std::sqrt(2.0 * (peak - 100.0) / g));
    const int fall = static_cast<int>(std::sqrt(2.0 * (peak - 200.0) / g));
    EXPECT_EQ(w->riseFrames, rise);
    EXPECT_EQ(w->throwFrames, rise + fall);
    const PlayerVelocity* v = PlayerVelocityOf(PlayerVelocityWorks[0]);
    EXPECT_NEAR(v->velocity.y, g * rise, 1e-3);
    EXPECT_NEAR(v->velocity.x, 300.0 / (rise + fall), 1e-3);
}

TEST_F(GolemBodyTest, ShotsChipTheArmouredWeakPointAndTheBodyAbove180) {
    MakeGolem(1);
    GolemWork* w = GolemWorkPtr;
    PlayerObjectWorks[0]->pos = {0, 100, 210};
    SkipIntro();
    w->cameraState = 1;  // the intro camera is over
    // The first weak point is armoured and open to chip hits: three counts, 0.075.
    Task* weak = GolemWeakPoints[0];
    ASSERT_NE(weak, nullptr);
    ASSERT_EQ(GolemWeakChipTarget[0], 1);
    Task* shot = ShootAt(weak, {0, 150, 0});
    Step();
    EXPECT_EQ(w->chipCount, 3);
    EXPECT_NEAR(w->health, 6.0f - 0.075f, 1e-5);
    EXPECT_NE(shot->objectWork->flags & 0x4, 0);
    // The lock holds through the six-frame cooldown.
    for (int i = 0; i < 6; ++i) Step();
    EXPECT_EQ(w->hitLock, 0);
    // A spent shot counts nothing.
    Task* spent = ShootAt(weak, {0, 150, 0});
    spent->objectWork->flags |= 0x4;
    Step();
    EXPECT_EQ(w->chipCount, 3);
    // The upper body: below 180 nothing, above one count.
    Task* body = golem::CurrentBody->partTasks[1];
    ASSERT_NE(body->objectWork->collision, nullptr);
    ShootAt(body, {0, 170, 0});
    Step();
    EXPECT_EQ(w->chipCount, 3);
    Task* high = ShootAt(body, {0, 190, 0});
    Step();
    EXPECT_EQ(w->chipCount, 4);
    EXPECT_NEAR(w->health, 6.0f - 0.1f, 1e-5);
    EXPECT_NE(high->objectWork->flags & 0x4, 0);
    // A kind other than 6 is not a shot.
    for (int i = 0; i < 7; ++i) Step();
    Task* other = ShootAt(body, {0, 190, 0});
    other->objectWork->kind = 5;
    Step();
    EXPECT_EQ(w->chipCount, 4);
}

TEST_F(GolemBodyTest, ChipCountStopsAt60) {
    MakeGolem(1);
    GolemWork* w = GolemWorkPtr;
    PlayerObjectWorks[0]->pos = {0, 100, 210};
    SkipIntro();
    w->cameraState = 1;  // the intro camera is over
    // The third weak point opens only at 60: still armoured at 59.
    Task* weak = GolemWeakPoints[2];
    ASSERT_NE(weak, nullptr);
    w->chipCount = 59;
    ShootAt(weak, {0, 150, 0});
    Step();
    EXPECT_EQ(w->chipCount, 62);
    for (int i = 0; i < 8; ++i) Step();
    ShootAt(golem::CurrentBody->partTasks[1], {0, 190, 0});
    Step();
    EXPECT_EQ(w->chipCount, 62);
}

int GolemBodyCountShockWaves(Task* golem) {
    int n = 0;
    Task* first = golem->child;
    for (Task* t = first; t != nullptr; t = t->next == first ? nullptr : t->next)
        if (t->exec == &ShockWaveExec) ++n;
    return n;
}

TEST_F(GolemBodyTest, AHandOnAGoneFootholdRaisesNoShockWaveAndTheCombinationGoesOn) {
    struct Case {
        int playerDegrees;  // the right hand aims one sector before the player's
        int aimed;
        bool wave;
    };
    // Sector 0 stands; sector 2 is one of the two the arena removes.
    const Case cases[] = {{30, 0, true}, {90, 2, false}};
    for (const Case& c : cases) {
        Task* golemTask = MakeGolem(0);
        CreateFootholds(0);
        RemoveStartingFootholds();
        GolemWork* w = GolemWorkPtr;
        ObjectWork* p = PlayerObjectWorks[0];
        const double r = c.playerDegrees * kGolemBodyPi / 180.0;
        const VxVector at = {float(210.0 * std::sin(r)), 200.0f, float(210.0 * std::cos(r))};
        // Facing along the ring, so that the right hand strikes first.
        p->ang.y = static_cast<int32_t>(std::atan2(at.z, at.x) * 32768.0 / kGolemBodyPi);
        SkipIntro();
        int waves = 0, frames = 0;
        bool slammed = false, secondSlam = false;
        while (frames < 3000 && !secondSlam) {
            p->pos = at;
            Step();
            ++frames;
            if (w->state == 5 && w->substate >= 3 && !slammed) {
                slammed = true;
                EXPECT_EQ(w->aimedSector, c.aimed);
                waves = GolemBodyCountShockWaves(golemTask);
            }
            if (w->state == 5 && w->substate >= 5) secondSlam = true;
        }
        EXPECT_TRUE(slammed) << c.playerDegrees;
        EXPECT_TRUE(secondSlam) << c.playerDegrees;
        EXPECT_EQ(waves > 0, c.wave) << c.playerDegrees;
        FreeAllTasks();
        SweepDeferredFree(1);
        ReleaseDataModule();
        player_ = nullptr;
        SetUpPlayer();
    }
}

TEST_F(GolemBodyTest, MissingTableMakesNoGolemAndSaysSoOnce) {
    std::vector<std::string> lines;
    gDebugLines = &lines;
    win::SetDebugOutputSink(CaptureDebug, nullptr);
    const ModuleParts missing[] = {{false, true, true}, {true, false, true}, {true, true, false}};
    for (const ModuleParts& m : missing) {
        LoadModule(m);
        EXPECT_EQ(CreateGolem({0, 0, 0}, 0), nullptr);
        EXPECT_EQ(CreateGolem({0, 0, 0}, 1), nullptr);
        EXPECT_EQ(GolemWorkPtr, nullptr);
        ReleaseDataModule();
    }
    win::SetDebugOutputSink(nullptr, nullptr);
    gDebugLines = nullptr;
    int golemLines = 0;
    for (const std::string& l : lines)
        if (l.find("golem") != std::string::npos) ++golemLines;
    EXPECT_EQ(golemLines, 1);
}

}  // namespace
