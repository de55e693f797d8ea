// The walkers' two-player specials: the voices of the four kinds at each
// level (and the duel stage's level 2); the managers' countdowns (the first
// alternative fires 30 frames before the others, the second alternative's
// level 1 fires two volleys); the barrage's 18 or 36 shots, each from
// launcher i mod 6; the beam's action 65 and its length by kind and handicap;
// a stage that ends while a manager counts fires nothing; the glow and the
// scientist's cannon while their levels are ready, the glow also by pixels.
#include "src/figure/walker/walker_duel_moves.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "port/vx_motion.h"
#include "port/vx_object.h"
#include "src/figure/walker/walker_duel_shots.h"
#include "src/player/player_effects.h"
#include "src/player/player_service.h"
#include "src/player/playerload.h"
#include "src/player/playersub.h"
#include "src/kernel/stage_session.h"
#include "support/walker_gun_scene.h"
#include "tests/support/character_stage.h"
#include "tests/support/low_object.h"
#include "tests/support/model_scene.h"
#include "tools/fixture/sample_walker_files.h"

namespace {

using namespace walkertest;

struct WalkerSpecialKind {
    const char* name;
    int8_t id;
    int8_t kind;
};
constexpr WalkerSpecialKind kSpecialFox{"fox pilot's walker", 6, 6};
constexpr WalkerSpecialKind kSpecialScientist{"scientist's walker", 7, 7};
constexpr WalkerSpecialKind kSpecialFirstAlt{"first alternative", 6, 13};
constexpr WalkerSpecialKind kSpecialSecondAlt{"second alternative", 7, 14};

// The laser cannon's motion in this scene: 6 frames, the last frame 5.
constexpr uint32_t kSpecialCannonFrames = 6;

class WalkerSpecialTest : public WalkerGunScene {
protected:
    void SetUp() override {
        WalkerGunScene::SetUp();
        WalkerCalls.vibrateDecay = [](int32_t player, int32_t strength, int32_t value, int32_t total) {
            Log().push_back({Frame(), "vibrateDecay", player, strength, value});
            (void)total;
        };
        WalkerCalls.loopSound = [](int32_t effect, int32_t player, int32_t action) {
            Log().push_back({Frame(), "loopSound", effect, player, action});
        };
        ResetCharacterTables();
        cannon_.frameCount = kSpecialCannonFrames;
        CharacterMotionTable[kWalkerCannonMotion].motion = &cannon_;
        TwoPlayerMode = 1;
        CurrentStage = 10;
        TimeStopOwner = 0;
        SequenceState = 0;
        std::memset(SpecialReady, 0, sizeof SpecialReady);
        std::memset(SpecialCooldown, 0, sizeof SpecialCooldown);
        SetVersusHandicapLevel(0, 0);
        SetVersusHandicapLevel(1, 0);
    }
    void TearDown() override {
        WalkerGunScene::TearDown();
        ResetCharacterTables();
        std::memset(SpecialReady, 0, sizeof SpecialReady);
        SetVersusHandicapLevel(0, 0);
        SetVersusHandicapLevel(1, 0);
        TimeStopOwner = 0;
        PoseEffectActive = 0;
        HideObjectsMode = 0;
        CurrentStage = 0;
        StageEnded = 0;
    }

    // Player 0 of the kind at the origin facing +z with six launchers in a
    // row, and the fox pilot's walker as player 1 200 ahead.
    WalkerWork* Pair(const WalkerSpecialKind& k) {
        WalkerWork* attacker = MakeWalker(0, k.id);
        if (attacker == nullptr) return nullptr;
        attacker->player.kind = k.kind;
        for (int i = 0; i < kWalkerLaunchers; ++i)
            attacker->launcherPoints[i] = {float(i) * 10.0f - 25.0f, 30.0f, 0.0f};
        attacker->launchDirection = {0.0f, 0.0f, 1.0f};
        // The beam leaves ahead of the body, clear of its shape.
        WalkerPoint(attacker, kWalkerBeamMuzzle) = {0.0f, 10.0f, 20.0f};
        WalkerPoint(attacker, kWalkerBeamDirection) = {0.0f, 0.0f, 1.0f};
        if (MakeWalker(1, kWalkerIdFerrin, 0, {0.0f, 0.0f, 200.0f}) == nullptr) return nullptr;
        PlayerObjectWorks[0]->flags = kPlayerFlagOnGround;
        return attacker;
    }
    void Start(int level, WalkerWork* walker) {
        ObjectWork* o = PlayerObjectWorks[0];
        PlayerVelocityWork* v = PlayerVelocityWorks[0];
        if (level == 1) WalkerStartSpecial1(o, v, walker);
        else if (level == 2) WalkerStartSpecial2(o, v, walker);
        else WalkerStartSpecial3(o, v, walker);
        // The pose of levels 2 and 3 holds the rest of the stage until it
        // ends; these frames run the stage on as after the pose.
        for (Task* pose = FindNamed(0, "PoseEffectMan"); pose != nullptr; pose = FindNamed(0, "PoseEffectMan"))
            FreeTask(pose);
        TimeStopOwner = 0;
    }
    static Task* FindNamed(int level, const char* name) {
        Task* first = TaskLevelHeads[level];
        for (Task* t = first; t != nullptr;) {
            if (t->name != nullptr && std::strcmp(t->name, name) == 0 && t->exec != nullptr) return t;
            t = t->next;
            if (t == first) break;
        }
        return nullptr;
    }
    // A frame with the action machine of player 0 before its gun section, as
    // the walker's exec runs them.
    void StepWithActions() {
        WalkerRunActions(PlayerObjectWorks[0], PlayerVelocityWorks[0], WalkerOf(PlayerTasks[0]));
        Step();
    }
    static int CountFresh(TaskCallback exec) {
        int n = 0;
        for (Task* t : ChildrenWith(PlayerTasks[0], exec))
            if (t->objectWork->spare == 0) ++n;
        return n;
    }
    static std::vector<int32_t> Voices() {
        std::vector<int32_t> out;
        for (const Call& c : Calls("voice")) {
            EXPECT_EQ(c.a, 2) << "voices are of class 2";
            out.push_back(c.b);
        }
        return out;
    }

    VxMotion cannon_{};
};

// The voice of each kind and level, in the class of the characters' lines;
// on stage 29 level 2 says the duel's line (none for the alternatives).
TEST_F(WalkerSpecialTest, VoicesByKindAndLevel) {
    struct Case {
        WalkerSpecialKind k;
        int stage;
        int32_t voices[3];  // levels 1-3; -1 none
    };
    const Case cases[] = {
        {kSpecialFirstAlt, 10, {0xA86, 0xA87, 0xA8A}},  {kSpecialSecondAlt, 10, {0xA91, 0xA92, 0xA95}},
        {kSpecialScientist, 10, {0x662, 0x664, 0x666}}, {kSpecialFox, 10, {0x663, 0x665, 0x667}},
        {kSpecialFox, 29, {0x663, 0x8E3, 0x667}},       {kSpecialScientist, 29, {0x662, 0x824, 0x666}},
        {kSpecialFirstAlt, 29, {0xA86, -1, 0xA8A}},     {kSpecialSecondAlt, 29, {0xA91, -1, 0xA95}},
    };
    for (const Case& c : cases) {
        for (int level = 1; level <= 3; ++level) {
            SCOPED_TRACE(std::string(c.k.name) + " stage " + std::to_string(c.stage) + " level " +
                         std::to_string(level));
            CurrentStage = c.stage;
            TwoPlayerMode = c.stage == 29 ? 0 : 1;
            WalkerWork* walker = Pair(c.k);
            ASSERT_NE(walker, nullptr);
            SpecialReady[0][level - 1] = 1;
            Log().clear();
            Start(level, walker);
            EXPECT_EQ(SpecialReady[0][level - 1], 0) << "starting a level clears its byte";
            const std::vector<int32_t> expected =
                c.voices[level - 1] >= 0 ? std::vector<int32_t>{c.voices[level - 1]} : std::vector<int32_t>{};
            EXPECT_EQ(Voices(), expected);
            EXPECT_EQ(WalkerSpecialVoice(c.k.kind, level, c.stage), c.voices[level - 1]);
            FreeAllTasks();
            SweepDeferredFree(1);
        }
    }
}

// The action list's entries start the specials: with level 1 ready the offer
// lists entry 63, the action button starts it and its manager counts.
TEST_F(WalkerSpecialTest, TheOfferedEntryStartsTheSpecial) {
    WalkerWork* walker = Pair(kSpecialScientist);
    ASSERT_NE(walker, nullptr);
    SpecialReady[0][0] = 1;
    ActionButtons[0].actionPressed = 1;
    WalkerRunActions(PlayerObjectWorks[0], PlayerVelocityWorks[0], walker);
    Task* manager = FindNamed(3, kWalkerSpecialManName);
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(manager->exec, GrimboltWalker2PSpecialMan);
    EXPECT_EQ(manager->destructor, WalkerFireSpecial1);
    EXPECT_EQ(SpecialReady[0][0], 0);
    EXPECT_EQ(walker->player.motion.requested, kWalkerMotionSpecialCharge);
    EXPECT_EQ(PlayerObjectWorks[0]->action, 0) << "level 1 leaves the action as it is";
    EXPECT_EQ(Calls("voice").size(), 1u);
}

// Level 1: the manager counts its countdown (30 for the first alternative,
// else 60) down past 0, ends on the next frame and fires from its destructor
// on the one after: frames 33 and 63 from the start. The second alternative
// fires early too, when its pre-fire countdown of 60 runs out (frame 60),
// then after the following 60 (frame 123): two volleys of sixteen.
TEST_F(WalkerSpecialTest, LevelOneFiresAfterItsCountdown) {
    struct Case {
        WalkerSpecialKind k;
        std::vector<int> volleys;  // frames of the volleys
    };
    const Case cases[] = {
        {kSpecialFirstAlt, {33}}, {kSpecialScientist, {63}}, {kSpecialFox, {63}}, {kSpecialSecondAlt, {60, 123}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.k.name);
        WalkerWork* walker = Pair(c.k);
        ASSERT_NE(walker, nullptr);
        SpecialReady[0][0] = 1;
        Log().clear();
        Start(1, walker);
        std::vector<int> volleys;
        for (int frame = 1; frame <= 140; ++frame) {
            Step();
            const int fresh = CountFresh(WalkerMissileExec);
            if (fresh == 0) continue;
            EXPECT_EQ(fresh, kWalkerMissileCount);
            volleys.push_back(frame);
        }
        EXPECT_EQ(volleys, c.volleys);
        // Each volley: the sound for 120 frames, the fire motion, the rumble.
        const std::vector<Call> timed = Calls("soundTimed");
        ASSERT_EQ(timed.size(), c.volleys.size());
        for (const Call& t : timed) {
            EXPECT_EQ(t.a, kWalkerSoundMissiles);
            EXPECT_EQ(t.b, 120);
        }
        const std::vector<Call> rumble = Calls("vibrate");
        ASSERT_EQ(rumble.size(), c.volleys.size());
        EXPECT_EQ(rumble[0].b, 30);
        EXPECT_EQ(rumble[0].c, 6);
        EXPECT_EQ(walker->player.motion.requested, kWalkerMotionSpecialFire);
        EXPECT_EQ(FindNamed(3, kWalkerSpecialManName), nullptr);
        FreeAllTasks();
        SweepDeferredFree(1);
    }
}

// Level 2: the glow flashes to 7.0 at the start; at the fire (frame 33 for
// the first alternative, else 63) the barrage's sound, action 64, motion 132
// and a decaying rumble of strength 0x20; 18 shots (36 for the second
// alternative), shot i launching i frames later from launcher i mod 6.
TEST_F(WalkerSpecialTest, LevelTwoLaunchesTheBarrageFromTheSixLaunchers) {
    struct Case {
        WalkerSpecialKind k;
        int fireFrame;
        int shots;
    };
    for (const Case& c :
         {Case{kSpecialScientist, 63, 18}, Case{kSpecialFirstAlt, 33, 18}, Case{kSpecialSecondAlt, 63, 36}}) {
        SCOPED_TRACE(c.k.name);
        WalkerWork* walker = Pair(c.k);
        ASSERT_NE(walker, nullptr);
        SpecialReady[0][1] = 1;
        Log().clear();
        Start(2, walker);
        EXPECT_FLOAT_EQ(walker->specialGlow, 7.0f);
        Steps(c.fireFrame - 1);
        EXPECT_TRUE(ChildrenWith(PlayerTasks[0], WalkerBarrageShotWait).empty());
        Step();
        EXPECT_EQ(int(ChildrenWith(PlayerTasks[0], WalkerBarrageShotWait).size()), c.shots);
        EXPECT_EQ(PlayerObjectWorks[0]->action, kWalkerActionBarrage);
        EXPECT_EQ(walker->player.motion.requested, kWalkerMotionSpecialCharge);
        ASSERT_EQ(Calls("sound").size(), 1u);
        EXPECT_EQ(Calls("sound")[0].a, kWalkerSoundBarrage);
        ASSERT_EQ(Calls("vibrateDecay").size(), 1u);
        EXPECT_EQ(Calls("vibrateDecay")[0].b, 0x20);
        std::vector<int> launched(size_t(c.shots), -1);
        for (int frame = 1; frame <= c.shots + 1; ++frame) {
            Step();
            for (Task* t : ChildrenWith(PlayerTasks[0], WalkerBarrageShotExec)) {
                const ObjectWork* o = t->objectWork;
                if (o->spare != 0) continue;
                const int i = o->nextAction;
                ASSERT_LT(i, c.shots);
                EXPECT_EQ(launched[size_t(i)], -1);
                launched[size_t(i)] = frame - 1;
                const VxVector& at = walker->launcherPoints[i % 6];
                EXPECT_EQ(o->pos.x, at.x) << "shot " << i;
                EXPECT_EQ(o->pos.y, at.y);
                EXPECT_EQ(o->pos.z, at.z);
            }
        }
        for (int i = 0; i < c.shots; ++i) EXPECT_EQ(launched[size_t(i)], i) << "shot " << i;
        FreeAllTasks();
        SweepDeferredFree(1);
    }
}

// Level 3: sound 0x2018 and flag 0x200 at the start; after the laser
// manager's countdown the beam task, action 65 with motion 133, the flag
// cleared, the beam's sound (held in action 65 for the alternatives) and a
// decaying rumble of strength 0x10. Action 65 lasts while its timer, counted
// up from 0 (-300 at handicap level 6), has not passed 160 (220 for the
// second alternative): 161, 461 and 221 frames.
TEST_F(WalkerSpecialTest, LevelThreeHoldsTheBeamActionByKindAndHandicap) {
    struct Case {
        WalkerSpecialKind k;
        int handicap;
        int frames;
        const char* sound;
        int32_t effect;
    };
    const Case cases[] = {{kSpecialScientist, 0, 161, "sound", kWalkerSoundBeam},
                          {kSpecialScientist, 6, 461, "sound", kWalkerSoundBeam},
                          {kSpecialFox, 0, 161, "sound", kWalkerSoundBeam},
                          {kSpecialFirstAlt, 0, 161, "loopSound", kWalkerSoundBeamFerrinAlt},
                          {kSpecialSecondAlt, 0, 221, "loopSound", kWalkerSoundBeamGrimboltAlt}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.k.name) + " handicap " + std::to_string(c.handicap));
        WalkerWork* walker = Pair(c.k);
        ASSERT_NE(walker, nullptr);
        SetVersusHandicapLevel(0, c.handicap);
        SpecialReady[0][2] = 1;
        Log().clear();
        Start(3, walker);
        ObjectWork* o = PlayerObjectWorks[0];
        EXPECT_NE(o->flags & 0x200, 0);
        ASSERT_EQ(Calls("sound").size(), 1u);
        EXPECT_EQ(Calls("sound")[0].a, kWalkerSoundLaserStart);
        int frame = 0;
        while (o->action != kWalkerActionBeam && frame < 200) {
            StepWithActions();
            ++frame;
        }
        ASSERT_EQ(o->action, kWalkerActionBeam);
        EXPECT_EQ(walker->player.motion.requested, kWalkerMotionBeam);
        EXPECT_EQ(o->flags & 0x200, 0);
        EXPECT_EQ(ChildrenWith(PlayerTasks[0], WalkerBeamExec).size(), 1u);
        const std::vector<Call> beamSound = Calls(c.sound);
        ASSERT_FALSE(beamSound.empty());
        EXPECT_EQ(beamSound.back().a, c.effect);
        if (std::string(c.sound) == "loopSound") EXPECT_EQ(beamSound.back().c, kWalkerActionBeam);
        ASSERT_EQ(Calls("vibrateDecay").size(), 1u);
        EXPECT_EQ(Calls("vibrateDecay")[0].b, 0x10);
        int held = 0;
        while (o->action == kWalkerActionBeam && held < 1000) {
            StepWithActions();
            ++held;
        }
        EXPECT_EQ(held, c.frames);
        FreeAllTasks();
        SweepDeferredFree(1);
    }
}

// A special started while the stage is ending never fires: its manager ends
// without its destructor. So does the laser manager of a walker destroyed
// while it counts. Each manager's record is its task's user work and goes
// with it: no block is left once the manager has ended.
TEST_F(WalkerSpecialTest, AStageThatEndsOrADestroyedWalkerFiresNothing) {
    struct Case {
        int level;
        bool destroyed;
    };
    for (const Case& c : {Case{1, false}, Case{2, false}, Case{3, false}, Case{3, true}}) {
        SCOPED_TRACE(std::to_string(c.level) + (c.destroyed ? " destroyed" : " stage ended"));
        WalkerWork* walker = Pair(kSpecialSecondAlt);
        ASSERT_NE(walker, nullptr);
        SweepDeferredFree(1);
        const size_t blocks = GameBlocksHeld();
        SpecialReady[0][c.level - 1] = 1;
        Start(c.level, walker);
        Task* manager = FindNamed(3, c.level == 3 ? kWalkerLaserManName : kWalkerSpecialManName);
        ASSERT_NE(manager, nullptr);
        const WalkerSpecialWork* record = reinterpret_cast<const WalkerSpecialWork*>(manager->userWork);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->player, 0);
        EXPECT_EQ(record->other, c.level == 3 ? 0 : 1);
        EXPECT_EQ(record->countdown, c.level == 3 ? 80 : 60);
        EXPECT_EQ(record->preFireCountdown, c.level == 1 ? 60 : 0);
        Log().clear();
        Step();
        if (c.destroyed) walker->player.status |= kPlayerStatusMissed;
        else StageEnded = 1;
        Steps(200);
        EXPECT_EQ(FindNamed(3, kWalkerSpecialManName), nullptr);
        EXPECT_EQ(FindNamed(3, kWalkerLaserManName), nullptr);
        EXPECT_TRUE(ChildrenWith(PlayerTasks[0], WalkerMissileExec).empty());
        EXPECT_TRUE(ChildrenWith(PlayerTasks[0], WalkerBarrageShotWait).empty());
        EXPECT_TRUE(ChildrenWith(PlayerTasks[0], WalkerBeamExec).empty());
        EXPECT_TRUE(Calls("soundTimed").empty());
        EXPECT_TRUE(Calls("sound").empty());
        EXPECT_TRUE(Calls("loopSound").empty());
        EXPECT_NE(PlayerObjectWorks[0]->action, kWalkerActionBeam);
        SweepDeferredFree(1);
        EXPECT_EQ(GameBlocksHeld(), blocks);
        StageEnded = 0;
        FreeAllTasks();
        SweepDeferredFree(1);
    }
}

// The glow rises by 0.025 a frame to 1.0 while level 2 is ready and falls by
// 0.05 a frame to 0 otherwise; a time stop holds it, and outside two-player
// play and stage 29 it does not move.
TEST_F(WalkerSpecialTest, TheGlowRisesWhileLevelTwoIsReadyAndFallsAfter) {
    WalkerWork* walker = Pair(kSpecialFox);
    ASSERT_NE(walker, nullptr);
    SpecialReady[0][1] = 1;
    Steps(20);
    EXPECT_NEAR(walker->specialGlow, 0.5f, 1e-5f);
    Steps(25);
    EXPECT_FLOAT_EQ(walker->specialGlow, 1.0f);
    SpecialReady[0][1] = 0;
    Steps(4);
    EXPECT_NEAR(walker->specialGlow, 0.8f, 1e-5f);
    TimeStopOwner = 2;
    Steps(5);
    EXPECT_NEAR(walker->specialGlow, 0.8f, 1e-5f);
    TimeStopOwner = 0;
    Steps(20);
    EXPECT_FLOAT_EQ(walker->specialGlow, 0.0f);
    // In action 54 (the pose) the indicators rest; in the actions that close
    // the gun they fall.
    SpecialReady[0][1] = 1;
    PlayerObjectWorks[0]->action = 54;
    Steps(10);
    EXPECT_FLOAT_EQ(walker->specialGlow, 0.0f);
    PlayerObjectWorks[0]->action = 0;
    Steps(10);
    EXPECT_NEAR(walker->specialGlow, 0.25f, 1e-5f);
    SpecialReady[0][1] = 0;
    PlayerObjectWorks[0]->action = 16;
    Steps(2);
    EXPECT_NEAR(walker->specialGlow, 0.15f, 1e-5f);
    // One-player play outside stage 29: nothing moves.
    PlayerObjectWorks[0]->action = 0;
    walker->specialGlow = 0.0f;
    SpecialReady[0][1] = 1;
    TwoPlayerMode = 0;
    Steps(10);
    EXPECT_FLOAT_EQ(walker->specialGlow, 0.0f);
    CurrentStage = 29;
    Steps(10);
    EXPECT_NEAR(walker->specialGlow, 0.25f, 1e-5f);
}

// While level 3 is ready the scientist's walker's cannon frame rises by 0.1 a
// frame to the cannon motion's last frame and falls by 0.1 after, but not in
// action 65; the fox pilot's walker's stays 0.
TEST_F(WalkerSpecialTest, TheScientistsCannonUnfoldsWhileLevelThreeIsReady) {
    for (const WalkerSpecialKind& k : {kSpecialScientist, kSpecialFox}) {
        SCOPED_TRACE(k.name);
        WalkerWork* walker = Pair(k);
        ASSERT_NE(walker, nullptr);
        const bool unfolds = k.kind == kWalkerIdGrimbolt;
        const float last = float(kSpecialCannonFrames - 1);
        SpecialReady[0][2] = 1;
        Steps(20);
        EXPECT_NEAR(walker->cannonFrame, unfolds ? 2.0f : 0.0f, 1e-4f);
        Steps(40);
        EXPECT_FLOAT_EQ(walker->cannonFrame, unfolds ? last : 0.0f);
        SpecialReady[0][2] = 0;
        PlayerObjectWorks[0]->action = kWalkerActionBeam;
        Steps(5);
        EXPECT_FLOAT_EQ(walker->cannonFrame, unfolds ? last : 0.0f);
        PlayerObjectWorks[0]->action = 0;
        Steps(10);
        EXPECT_NEAR(walker->cannonFrame, unfolds ? last - 1.0f : 0.0f, 1e-4f);
        FreeAllTasks();
        SweepDeferredFree(1);
    }
}

// The glow as drawn: the sample scientist's walker stands 30 ahead of the
// camera with its torso at the view's centre and a glow quad one unit in
// front of the torso. The glow turns the quad white with the glow as its
// alpha: after 20 ready frames (0.5) the centre is half white over the body,
// after 40 (1.0) white; 20 frames after level 2 is taken it is the body's
// colour again.
class WalkerSpecialGlowPictureTest : public modeltest::ModelScene {
protected:
    void SetUp() override {
        ModelScene::SetUp();
        if (HasFatalFailure()) return;
        std::string error;
        ASSERT_TRUE(fixture::WriteSampleWalkerFiles("resource/gd_PC", &error)) << error;
        chartest::BeginCharacterStage();
        CurrentStage = 29;
        TwoPlayerMode = 0;
        TimeStopOwner = 0;
        std::memset(SpecialReady, 0, sizeof SpecialReady);
    }
    void TearDown() override {
        CharacterModelTable[kGlowModel].object = nullptr;
        FreeAllTasks();
        for (int p = 0; p < kPlayerSlotCount; ++p) ReleasePlayerWork(p);
        FreePlayerCommon();
        SweepDeferredFree(1);
        std::memset(SpecialReady, 0, sizeof SpecialReady);
        CurrentStage = 0;
        ModelScene::TearDown();
    }
    static constexpr int16_t kGlowModel = 291;
};

TEST_F(WalkerSpecialGlowPictureTest, TheGlowWhitensItsModelByItsValue) {
    Task* task = LoadWalkerGrimbolt(0);
    ASSERT_NE(task, nullptr);
    WalkerWork* walker = WalkerOf(task);
    ObjectWork* o = task->objectWork;
    o->pos = {0.0f, -14.0f, -30.0f};
    o->ang = {0, 0x8000, 0};
    // A quad of half size 6 whose material alpha is 0: only the glow shows it.
    lowtest::LowVector<uint32_t> vwords = lowtest::ToLow(
        fixture::VertexChunkList()
            .Normals(
                0, {{{-6, 6, 0}, {0, 0, 1}}, {{-6, -6, 0}, {0, 0, 1}}, {{6, 6, 0}, {0, 0, 1}}, {{6, -6, 0}, {0, 0, 1}}})
            .Finish());
    lowtest::LowVector<uint16_t> pwords = lowtest::ToLow(
        fixture::PolygonChunkList().Material(0, 0, 0, 0).Strips(64, 0, {4}, {{0}, {1}, {2}, {3}}).Finish());
    lowtest::LowObject<VxChunkModel> quad;
    quad->vlist = reinterpret_cast<int32_t*>(vwords.data());
    quad->plist = reinterpret_cast<int16_t*>(pwords.data());
    lowtest::LowObject<VxObject> glowNode;
    glowNode->pos[2] = 1.0f;
    glowNode->scl[0] = glowNode->scl[1] = glowNode->scl[2] = 1.0f;
    glowNode->model = &*quad;
    CharacterModelTable[kGlowModel].object = &*glowNode;
    auto centre = [&] {
        ClearFrame();
        task->display(task);
        return Pixel(Frame(), 320, 240) & 0xFFFFFFu;
    };
    const uint32_t body = centre();
    ASSERT_NE(body, 0u) << "the body stands behind the glow";
    auto blend = [](uint32_t under, float alpha) {
        uint32_t out = 0;
        for (int s = 0; s < 24; s += 8) {
            const float c = float((under >> s) & 0xFF);
            out |= uint32_t(std::lround(alpha * 255.0f + (1.0f - alpha) * c)) << s;
        }
        return out;
    };
    SpecialReady[0][1] = 1;
    for (int i = 0; i < 20; ++i) WalkerStepSpecialIndicators(o, walker);
    EXPECT_TRUE(modeltest::Near(centre(), blend(body, 0.5f), 4)) << std::hex << centre() << " over " << body;
    for (int i = 0; i < 20; ++i) WalkerStepSpecialIndicators(o, walker);
    EXPECT_TRUE(modeltest::Near(centre(), 0xFFFFFFu, 3)) << std::hex << centre();
    SpecialReady[0][1] = 0;
    for (int i = 0; i < 20; ++i) WalkerStepSpecialIndicators(o, walker);
    EXPECT_FLOAT_EQ(walker->specialGlow, 0.0f);
    EXPECT_EQ(centre(), body);
}

}  // namespace
