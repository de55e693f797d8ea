// The guard robots' cockpit target, jet flames, cameras, take-off sound,
// caption and voices: the target locks on only within its arena radius and
// follows the robot even while play is frozen; flames fade by their kind and
// stand still for two frames; the take-off sound spins up in 48 frames and
// ends at 240, and a second creation hands back the living sound; the
// caption types its letters (pixels), a text that starts with its end mark
// or runs out of its record shows nothing past it, and the band scrolls away
// after 335 frames; the voice task plays its rows in order, and moves to its
// second step at health 1 even while its first voice still plays.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "cri/adx/adxm.h"
#include "platform/crt.h"
#include "port/qtx_sound.h"
#include "port/shell_state.h"
#include "src/boss/sentinark/grobo_parts_b.h"
#include "src/boss/sentinark/sentinark.h"
#include "src/camera/camera.h"
#include "src/kernel/memory.h"
#include "src/kernel/sequence.h"
#include "src/kernel/task.h"
#include "src/kernel/world_freeze.h"
#include "src/land/c_colli.h"
#include "src/object/enemy_work.h"
#include "src/player/player.h"
#include "src/sound/adx.h"
#include "src/sound/sound.h"
#include "tests/support/level_tasks.h"
#include "tests/support/plain_sound_table.h"
#include "tests/support/sample_scene.h"
#include "tools/fixture/sample_sentinark.h"
#include "tools/fixture/sound_writer.h"
#include "support/game_dir.h"

namespace {

class GroboPartsBTest : public ::testing::Test {
protected:
    void SetUp() override {
        InstallAllocatorTable();
        FreeAllTasks();
        SweepDeferredFree(1);
        CollisionResetAll();
        ObjectFreezeFlag = 0;
        MiniEventActive = 0;
        savedPlayer_ = PlayerObjectWorks[0];
        player_ = ObjectWork{};
        PlayerObjectWorks[0] = &player_;
        crt::srand(7);
        robot_ = CreateTaskWithWorks(kTaskWorkObject, 2, &EmptyFunction, "robot");
        ASSERT_NE(robot_, nullptr);
    }
    void TearDown() override {
        FreeAllTasks();
        SweepDeferredFree(1);
        ObjectFreezeFlag = 0;
        MiniEventActive = 0;
        PlayerObjectWorks[0] = savedPlayer_;
        GroboCaptionTextOverride[0] = GroboCaptionTextOverride[1] = GroboCaptionTextOverride[2] = {};
    }
    static bool ChildLives(Task* parent, Task* child) {
        if (parent == nullptr || parent->child == nullptr) return false;
        for (Task* t = parent->child;;) {
            if (t == child) return true;
            t = t->next;
            if (t == parent->child) return false;
        }
    }
    ObjectWork player_{};
    ObjectWork* savedPlayer_ = nullptr;
    Task* robot_ = nullptr;
};

// ---- Cockpit target

bool ChildLivesOf(Task* parent, Task* child) {
    if (parent == nullptr || parent->child == nullptr) return false;
    for (Task* t = parent->child;;) {
        if (t == child) return true;
        t = t->next;
        if (t == parent->child) return false;
    }
}

bool PitLockOn(Task* pit) { return (pit->objectWork->collision->flags & 0x40) != 0; }

TEST_F(GroboPartsBTest, TheCockpitLocksOnOnlyWithinTheArenaRadius) {
    VxVector position = {0.0f, 10.0f, 0.0f};
    VxAngle3 angles = {0, 0x2000, 0};
    Task* pit = CreateGroboPit(robot_, 1, &position, &angles, 120.0f);
    ASSERT_NE(pit, nullptr);
    ASSERT_NE(pit->objectWork->collision, nullptr);
    EXPECT_TRUE(PitLockOn(pit));
    EXPECT_EQ(pit->objectWork->collision->radius, 80.0f);
    // Vorlesk's shape: a capsule of class 2, attack 1 / defence 0.
    const CollisionShape& s = pit->objectWork->collision->shapes[0];
    EXPECT_EQ(s.form, kShapeCapsule);
    EXPECT_EQ(s.strength, 0xA1);
    EXPECT_EQ(s.centre.z, 8.0f);
    EXPECT_EQ(CollisionGetClass(pit), 2);
    struct Step {
        float x, z;
        bool lockOn;
    };
    // The horizontal distance from the origin against 120; height is ignored.
    const Step steps[] = {{100.0f, 0.0f, true},
                          {90.0f, 90.0f, false},
                          {0.0f, 119.0f, true},
                          {0.0f, 121.0f, false},
                          {-60.0f, 60.0f, true}};
    for (const Step& st : steps) {
        position = {st.x, 500.0f, st.z};
        GroboPitExec(pit);
        EXPECT_EQ(PitLockOn(pit), st.lockOn) << st.x << ", " << st.z;
        EXPECT_EQ(pit->objectWork->pos.x, st.x);
        EXPECT_EQ(pit->objectWork->ang.y, 0x2000);
    }
    // Frozen play: the target still follows and tests.
    ObjectFreezeFlag = 1;
    position = {300.0f, 0.0f, 0.0f};
    GroboPitExec(pit);
    EXPECT_EQ(pit->objectWork->pos.x, 300.0f);
    EXPECT_FALSE(PitLockOn(pit));
    ObjectFreezeFlag = 0;
}

// The walker's lock-on takes only targets with an enemy record, and passes
// over one marked as being hit (0x1000): the cockpit has one, marked while it
// is not lockable. Its homing shot does not collide: it sets the target's hit
// flag 0x4 on reaching it, and the armed cockpit takes that as damage for the
// robot's hurt test, once. On a disabled (harmless) cockpit the flag is its
// own and nothing is damaged.
TEST_F(GroboPartsBTest, AHomingShotsHitFlagOnTheArmedCockpitIsDamageOnce) {
    VxVector position = {10.0f, 30.0f, 0.0f};
    VxAngle3 angles = {};
    Task* pit = CreateGroboPit(robot_, 1, &position, &angles, 200.0f);
    ASSERT_NE(pit, nullptr);
    EnemyWork* enemy = GetEnemyWork(pit);
    ASSERT_NE(enemy, nullptr);
    GroboPitExec(pit);
    EXPECT_EQ(enemy->flags & kEnemyHitByPlayer, 0);
    EXPECT_EQ(CollisionIsDamaged(pit), 0);
    // The shot reaches it: damaged after this frame's exec, not after the next.
    pit->objectWork->flags |= 0x4;
    GroboPitExec(pit);
    EXPECT_EQ(CollisionIsDamaged(pit), 1);
    EXPECT_EQ(pit->objectWork->flags & 0x4, 0);
    GroboPitExec(pit);
    EXPECT_EQ(CollisionIsDamaged(pit), 0);
    // Outside the arena radius: no lock-on, and marked for the walker.
    position = {250.0f, 30.0f, 0.0f};
    GroboPitExec(pit);
    EXPECT_FALSE(PitLockOn(pit));
    EXPECT_NE(enemy->flags & kEnemyHitByPlayer, 0);
    position = {10.0f, 30.0f, 0.0f};
    GroboPitExec(pit);
    EXPECT_EQ(enemy->flags & kEnemyHitByPlayer, 0);
    // Disabled: its flag 0x4 is no hit.
    DisableGroboPit(pit);
    GroboPitExec(pit);
    EXPECT_EQ(CollisionIsDamaged(pit), 0);
    EXPECT_NE(pit->objectWork->flags & 0x4, 0);
    EXPECT_NE(enemy->flags & kEnemyHitByPlayer, 0);
}

TEST_F(GroboPartsBTest, ADisabledCockpitKeepsItsLockOnUntilRestored) {
    VxVector position = {300.0f, 0.0f, 0.0f};
    VxAngle3 angles = {};
    Task* pit = CreateGroboPit(robot_, 2, &position, &angles, 200.0f);
    ASSERT_NE(pit, nullptr);
    DisableGroboPit(pit);
    EXPECT_FALSE(PitLockOn(pit));
    // Harmless: attack 0, defence 3.
    EXPECT_EQ(pit->objectWork->collision->shapes[0].strength & 0x0F, 0x0C);
    position = {10.0f, 0.0f, 0.0f};
    GroboPitExec(pit);
    EXPECT_FALSE(PitLockOn(pit));
    // Restored far outside: lock-on at once, until the next frame's test.
    position = {300.0f, 0.0f, 0.0f};
    RestoreGroboPit(pit);
    EXPECT_TRUE(PitLockOn(pit));
    EXPECT_EQ(pit->objectWork->collision->shapes[0].strength, 0xA1);
    GroboPitExec(pit);
    EXPECT_FALSE(PitLockOn(pit));
    EXPECT_EQ(CreateGroboPit(robot_, 3, &position, &angles, 200.0f), nullptr);
    EXPECT_EQ(CreateGroboPit(nullptr, 0, &position, &angles, 200.0f), nullptr);
}

// ---- Jet flames

TEST_F(GroboPartsBTest, FlamesFadeByTheirKindAndStandStillForTwoFrames) {
    struct Case {
        int kind;
        int livingFrames;  // execs after which it still lives; the next frees it
    };
    // Alpha 1.0 down by 0.25: 0 after 4 steps. Down by 0.12: 0.04 after 8.
    for (const Case c : {Case{1, 4}, Case{0, 8}, Case{2, 8}}) {
        SCOPED_TRACE(c.kind);
        const VxVector at = {5.0f, 6.0f, 7.0f}, v = {0.0f, -1.0f, 2.0f};
        Task* flame = SpawnGroboBurn(robot_, &at, c.kind, &v);
        ASSERT_NE(flame, nullptr);
        EXPECT_NE(flame->display3, nullptr);
        VxVector last = at;
        for (int f = 1; f <= c.livingFrames; ++f) {
            GroboBurnExec(flame);
            ASSERT_TRUE(ChildLives(robot_, flame)) << f;
            const VxVector p = flame->objectWork->pos;
            if (f <= 2) {
                EXPECT_EQ(p.x, at.x);
                EXPECT_EQ(p.y, at.y);
                EXPECT_EQ(p.z, at.z);
            } else {
                // Moved by the velocity times a factor of 0.9-1.1 (1.9-2.1 for kind 1).
                const float lo = c.kind == 1 ? 1.9f : 0.9f, hi = c.kind == 1 ? 2.1f : 1.1f;
                const float dy = last.y - p.y, dz = p.z - last.z;
                EXPECT_EQ(p.x, last.x);
                EXPECT_GE(dy, lo - 1e-4f);
                EXPECT_LE(dy, hi + 1e-4f);
                EXPECT_NEAR(dz, 2.0f * dy, 1e-4f);
            }
            last = p;
        }
        ObjectFreezeFlag = 1;
        GroboBurnExec(flame);
        EXPECT_TRUE(ChildLives(robot_, flame));
        ObjectFreezeFlag = 0;
        GroboBurnExec(flame);
        EXPECT_FALSE(ChildLives(robot_, flame));
    }
    const VxVector at = {}, v = {};
    EXPECT_EQ(SpawnGroboBurn(robot_, &at, 3, &v), nullptr);
}

// ---- Cameras

TEST_F(GroboPartsBTest, TheLandingShakeGrowsWithTheDistance) {
    player_.pos = {0.0f, 0.0f, 0.0f};
    const VxVector point = {300.0f, 0.0f, 400.0f};
    StartGroboLandingShake(&point);
    EXPECT_EQ(CameraBlocks[0].shakeState, 1);
    EXPECT_EQ(CameraBlocks[0].shakeTimer, 5);
    EXPECT_FLOAT_EQ(CameraBlocks[0].shakeAmplitude, 2.5f);
    CameraBlocks[0].shakeState = 0;
    CameraBlocks[0].shakeTimer = 0;
    CameraBlocks[0].shakeAmplitude = 0.0f;
}

// ---- Take-off sound

class GroboTakeoffTest : public GroboPartsBTest {
protected:
    void SetUp() override {
        GroboPartsBTest::SetUp();
        sound_.Start({0});
    }
    void TearDown() override {
        sound_.Stop();
        GroboPartsBTest::TearDown();
    }
    // The channel that plays effect 5 for the take-off sound, or null.
    static const SoundChannel* TakeoffChannel(Task* t) {
        for (const SoundChannel& c : SoundChannels)
            if ((c.state & kChannelUsed) != 0 && c.effect == 5 && c.owner == SoundOwnerKey(t)) return &c;
        return nullptr;
    }
    soundtest::PlainSoundTables sound_;
};

TEST_F(GroboTakeoffTest, TheEngineSpinsUpInFortyEightFramesAndEndsAtTwoHundredForty) {
    robot_->objectWork->pos = {10.0f, 0.0f, 20.0f};
    Task* t = CreateGroboTakeoff(robot_);
    ASSERT_NE(t, nullptr);
    ASSERT_NE(t, robot_);
    EXPECT_EQ(GroboTakeoffTask, t);
    // A second creation hands back the living sound, never the robot.
    EXPECT_EQ(CreateGroboTakeoff(robot_), t);
    for (int f = 1; f <= 48; ++f) {
        ExecTaskLevel(3);
        const SoundChannel* c = TakeoffChannel(t);
        ASSERT_NE(c, nullptr) << f;
        // From -1536 by 32 a frame.
        EXPECT_EQ(c->pitch, -1536 + 32 * f) << f;
    }
    ExecTaskLevel(3);
    EXPECT_EQ(TakeoffChannel(t)->pitch, 0);
    for (int f = 50; f < 240; ++f) ExecTaskLevel(3);
    EXPECT_EQ(GroboTakeoffTask, t);
    ExecTaskLevel(3);
    EXPECT_EQ(GroboTakeoffTask, nullptr);
    EXPECT_EQ(TakeoffChannel(t), nullptr);
    // Without a living sound a new one is made.
    Task* next = CreateGroboTakeoff(robot_);
    EXPECT_NE(next, nullptr);
    EXPECT_EQ(GroboTakeoffTask, next);
}

TEST_F(GroboTakeoffTest, SwitchedLateTheFadeStillEndsWithTheLife) {
    Task* t = CreateGroboTakeoff(robot_);
    ASSERT_NE(t, nullptr);
    for (int f = 0; f < 230; ++f) ExecTaskLevel(3);
    StartGroboTakeoff();
    ExecTaskLevel(3);
    const SoundChannel* c = TakeoffChannel(t);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->pitch, 256);
    for (int f = 232; f < 240; ++f) ExecTaskLevel(3);
    EXPECT_NE(GroboTakeoffTask, nullptr);
    ExecTaskLevel(3);
    EXPECT_EQ(GroboTakeoffTask, nullptr);
}

// ---- Voices

TEST_F(GroboPartsBTest, TheVoicesFollowTheRowsAndTheHealth) {
    // No voice stream plays here: each voice's stream is over at once.
    struct Case {
        int robot;
        std::vector<int32_t> voices;
    };
    for (const Case& c :
         {Case{2, {2098, 2092, 2099, 2100}}, Case{0, {2091, 2092, 2093, 2094}}, Case{1, {2103, 2092, 2104, 2105}}}) {
        SCOPED_TRACE(c.robot);
        float health = 5.0f;
        Task* v = CreateGroboAdx(c.robot, &health);
        ASSERT_NE(v, nullptr);
        SetLastVoiceRequested(-1);
        std::vector<int32_t> heard;
        const auto run = [&](int frames) {
            for (int f = 0; f < frames; ++f) {
                ExecTaskLevel(3);
                if (LastVoiceRequested() != -1) {
                    heard.push_back(LastVoiceRequested());
                    SetLastVoiceRequested(-1);
                }
            }
        };
        run(200);
        // Step 1 waits for health 1.
        EXPECT_EQ(heard, (std::vector<int32_t>{c.voices[0], c.voices[1]}));
        EXPECT_EQ(GroboAdxStep(v), 1);
        health = 1.0f;
        run(100);
        health = 0.0f;
        run(100);
        EXPECT_EQ(heard, c.voices);
        // After the last step a 90-frame wait, then the task is gone.
        run(200);
        EXPECT_EQ(stagetest::CountTasks(3, "GroboAdxExec"), 0);
        FreeAllTasks();
        SweepDeferredFree(1);
        robot_ = CreateTaskWithWorks(kTaskWorkObject, 2, &EmptyFunction, "robot");
    }
    EXPECT_EQ(CreateGroboAdx(3, nullptr), nullptr);
}

// ---- The caption, by pixels

class GroboCaptionTest : public sampletest::SampleTreeScene {
protected:
    void SetUp() override {
        SampleTreeScene::SetUp();
        if (HasFatalFailure()) return;
        ObjectFreezeFlag = 0;
        MiniEventActive = 0;
        LoadSentinarkTextures(1);
        robot_ = CreateTaskWithWorks(kTaskWorkObject, 2, &EmptyFunction, "robot");
        ASSERT_NE(robot_, nullptr);
        sound_.Start({0});
    }
    void TearDown() override {
        sound_.Stop();
        FreeAllTasks();
        SweepDeferredFree(1);
        ReleaseSentinarkTextures(1);
        GroboCaptionTextOverride[1] = {};
        MiniEventActive = 0;
        SampleTreeScene::TearDown();
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) ExecTaskLevel(2);
    }
    std::vector<uint8_t> Shot() { return ShootFromTestCamera({0.0f, 50.0f, 100.0f}, {0.0f, 0.0f, -1.0f}); }
    // Whether the picture is white (every channel above 200) at (x, y).
    bool White(const std::vector<uint8_t>& f, int x, int y) const {
        const uint32_t p = Pixel(f, x, y);
        return ((p >> 16) & 0xFF) > 200 && ((p >> 8) & 0xFF) > 200 && (p & 0xFF) > 200;
    }
    int Effect2Calls() const {
        int n = 0;
        for (const SoundChannel& c : SoundChannels)
            if ((c.state & kChannelUsed) != 0 && c.effect == 2) ++n;
        return n;
    }
    Task* robot_ = nullptr;
    soundtest::PlainSoundTables sound_;
};

// The letters stand from the caption's x at its y + 16, 32 high, each as wide
// as its glyph plus 2 pixels; glyph widths 19, 22, 22 for codes 0-2, 7 for
// the space, 16 for code 3.
TEST_F(GroboCaptionTest, TheLettersAreTypedOneByOneAfterTheirDelays) {
    static const uint8_t text[] = {0, 6, 1, 6, 2, 6, 19, 6, 3, 6, 20, 0};
    GroboCaptionTextOverride[1] = {text, sizeof text};
    const VxVector screen = {100.0f, 200.0f, -1.5f};
    Task* caption = CreateGroboTitle(robot_, 1, &screen);
    ASSERT_NE(caption, nullptr);
    const int y = 216 + 6;  // above the bar (from y + 32)
    const int centres[5] = {100 + 9, 121 + 11, 145 + 11, 169 + 3, 178 + 8};
    Frames(5);
    std::vector<uint8_t> f = Shot();
    for (int x : centres) EXPECT_FALSE(White(f, x, y)) << x;
    EXPECT_EQ(GroboTitleShownCount(caption), 0);
    Frames(1);
    f = Shot();
    EXPECT_EQ(GroboTitleShownCount(caption), 1);
    EXPECT_TRUE(White(f, centres[0], y));
    EXPECT_FALSE(White(f, centres[1], y));
    EXPECT_FALSE(White(f, 100 + 20, y));  // the gap after the first glyph
    Frames(6 * 4);
    f = Shot();
    EXPECT_EQ(GroboTitleShownCount(caption), 5);
    for (int i : {0, 1, 2, 4}) EXPECT_TRUE(White(f, centres[i], y)) << i;
    EXPECT_FALSE(White(f, centres[3], y));  // the space
    // The end mark is never shown: the count stays.
    Frames(30);
    EXPECT_EQ(GroboTitleShownCount(caption), 5);
    // While a mini event plays nothing of the caption is drawn.
    MiniEventActive = 1;
    f = Shot();
    EXPECT_FALSE(White(f, centres[0], y));
    MiniEventActive = 0;
}

TEST_F(GroboCaptionTest, ATextThatStartsWithItsEndMarkShowsNothing) {
    struct Case {
        std::vector<uint8_t> text;
        int shown;
    };
    // An end mark first; a code beyond the width table; a record that ends
    // before any end mark (the last pair cut off).
    const Case cases[] = {{{20, 0, 0, 6, 1, 6}, 0}, {{0, 2, 1, 2, 21, 2, 2, 2}, 2}, {{0, 2, 1, 2, 2}, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        GroboCaptionTextOverride[1] = {c.text.data(), uint32_t(c.text.size())};
        const VxVector screen = {100.0f, 200.0f, -1.5f};
        Task* caption = CreateGroboTitle(robot_, 1, &screen);
        ASSERT_NE(caption, nullptr);
        StopAllSoundEffects();
        Frames(40);
        EXPECT_EQ(GroboTitleShownCount(caption), c.shown);
        const std::vector<uint8_t> f = Shot();
        EXPECT_EQ(White(f, 100 + 9, 222), c.shown > 0);
        EXPECT_FALSE(White(f, 145 + 11, 222));
        if (c.shown == 0) EXPECT_EQ(Effect2Calls(), 0);
        FreeTask(caption);
    }
}

// A flame in front of the camera: the sample's flame texture (orange) added
// over black at full alpha, dimmer as it fades, gone once freed.
TEST_F(GroboCaptionTest, AFlameIsAddedBrightAndFadesOut) {
    const VxVector eye = {0.0f, 0.0f, 60.0f}, look = {0.0f, 0.0f, -1.0f};
    const VxVector at = {0.0f, 0.0f, 0.0f}, still = {0.0f, 0.0f, 0.0f};
    Task* flame = SpawnGroboBurn(robot_, &at, 1, &still);
    ASSERT_NE(flame, nullptr);
    int px = 0, py = 0;
    ProjectWorldPoint(eye, look, at, &px, &py);
    const auto rgb = [&](const std::vector<uint8_t>& f, int shift) { return int((Pixel(f, px, py) >> shift) & 0xFF); };
    std::vector<uint8_t> f = ShootFromTestCamera(eye, look);
    // Full alpha: the texture's own colour (255, 128, 32).
    EXPECT_GT(rgb(f, 16), 220);
    EXPECT_NEAR(rgb(f, 8), 128, 24);
    EXPECT_LT(rgb(f, 0), 60);
    const int fullRed = rgb(f, 16);
    // Two frames later the alpha is 0.5: dimmer, still orange.
    GroboBurnExec(flame);
    GroboBurnExec(flame);
    f = ShootFromTestCamera(eye, look);
    EXPECT_LT(rgb(f, 16), fullRed - 60);
    EXPECT_GT(rgb(f, 16), 20);
    EXPECT_GT(rgb(f, 16), rgb(f, 8));
    // Beside it, nothing.
    EXPECT_EQ(Pixel(f, px + 120, py) & 0xFFFFFFu, 0u);
    for (int i = 0; i < 3; ++i) GroboBurnExec(flame);
    f = ShootFromTestCamera(eye, look);
    EXPECT_EQ(Pixel(f, px, py) & 0xFFFFFFu, 0u);
}

TEST_F(GroboCaptionTest, TheBandScrollsAwayAfterThreeHundredThirtyFiveFrames) {
    const VxVector screen = {100.0f, 200.0f, -1.5f};
    Task* caption = CreateGroboTitle(robot_, 1, &screen);
    ASSERT_NE(caption, nullptr);
    // From -78 by 1 a frame: past 256 on the 335th.
    Frames(334);
    EXPECT_NE(GroboTitleBand(caption), nullptr);
    Frames(1);
    EXPECT_EQ(GroboTitleBand(caption), nullptr);
    // The letters and the bar stay until the robot frees the caption.
    EXPECT_TRUE(ChildLivesOf(robot_, caption));
}

// The voice task with streams that play: a voice archive in which voice 2098
// lasts a second and the others are short. The stream of voice A is still
// playing when the health drops to 1: the task moves to step 1 at once
// (voice 2099 next, voice B never asked for).
class GroboVoiceStreamTest : public ::testing::Test {
protected:
    static constexpr const char* kArchive = "resource/gd_PC/ADX/event_adx.afs";
    void SetUp() override {
        EnterSampleGameDir();
        InstallAllocatorTable();
        FreeAllTasks();
        SweepDeferredFree(1);
        ObjectFreezeFlag = 0;
        MiniEventActive = 0;
        std::ifstream in(kArchive, std::ios::binary);
        hadArchive_ = bool(in);
        if (hadArchive_) saved_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        std::vector<std::vector<uint8_t>> members(2101, fixture::MakeAdxStream(1, 44100, 64));
        members[2098] = fixture::MakeAdxStream(1, 44100, 44100);
        Write(fixture::MakeVoiceArchive(members));
        StartSoundFramework(nullptr, false, SoundOutput::None);
        InitSoundPlayerTable(QTXSoundPlayerTable::GetInstance(), nullptr, nullptr);
        InitSound();
        VoiceLanguage = 0;
        CreateAdxTask();
        ASSERT_NE(AdxTask, nullptr);
        ASSERT_EQ(VoiceArchiveLanguage, 0);
    }
    void TearDown() override {
        StopAllVoices();
        if (AdxTask) FreeTask(AdxTask);
        ReleaseSoundPlayerTable(QTXSoundPlayerTable::GetInstance());
        ExitSound();
        FreeAllTasks();
        SweepDeferredFree(1);
        VoiceArchiveLanguage = 0xFF;
        if (hadArchive_) Write(saved_);
        else std::remove(kArchive);
    }
    static void Write(const std::vector<uint8_t>& bytes) {
        std::ofstream f(kArchive, std::ios::binary | std::ios::trunc);
        f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    bool hadArchive_ = false;
    std::vector<uint8_t> saved_;
};

TEST_F(GroboVoiceStreamTest, AtHealthOneTheTaskMovesOnWhileTheFirstVoiceStillPlays) {
    float health = 5.0f;
    Task* v = CreateGroboAdx(2, &health);
    ASSERT_NE(v, nullptr);
    SetLastVoiceRequested(-1);
    std::vector<int32_t> heard;
    const auto run = [&](int frames) {
        for (int f = 0; f < frames; ++f) {
            QTXSoundPlayerTable::GetInstance()->Step();
            ADX_TaskLoop(AdxTask);
            ExecTaskLevel(3);
            if (LastVoiceRequested() != -1) {
                heard.push_back(LastVoiceRequested());
                SetLastVoiceRequested(-1);
            }
        }
    };
    run(30);
    // Voice A plays on (its stream is neither idle, stopped nor ended) and
    // voice B waits for it.
    ASSERT_EQ(heard, (std::vector<int32_t>{2098}));
    ASSERT_EQ(LastVoicePlayed(), 2098);
    int playing = 0;
    for (int32_t stream = 0; stream < 2; ++stream) {
        const int32_t status = VoiceStreamStatus(stream);
        playing += status != -1 && status != 0 && status != 5 ? 1 : 0;
    }
    ASSERT_EQ(playing, 1);
    EXPECT_EQ(GroboAdxStep(v), 0);
    health = 1.0f;
    run(2);
    EXPECT_EQ(GroboAdxStep(v), 1);
    EXPECT_EQ(heard, (std::vector<int32_t>{2098, 2099}));
}

}  // namespace
