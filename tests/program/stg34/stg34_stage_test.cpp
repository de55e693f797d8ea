// Stage 34's own work over its frame: the visibility bands of the camera's
// depth, the start box that keeps player 0's pad idle until the hero touches
// it, the electricity that exists only in its bands, the band message, the
// hums, the fall watcher and its music, the frame arrays' bounds, and the
// halls drawn band by band (off-screen pixels).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/crt.h"
#include "port/qtx_datadll.h"
#include "port/vx_chunk.h"
#include "port/vx_texlist.h"
#include "src/sound/adx.h"
#include "src/land/c_colli.h"
#include "src/camera/camera.h"
#include "src/kernel/game_flow.h"
#include "src/land/land.h"
#include "src/land/land_ground.h"
#include "src/land/landcoll.h"
#include "src/kernel/memory.h"
#include "src/kernel/mode.h"
#include "src/frontend/pause_panel.h"
#include "src/stagecommon/object_list.h"
#include "src/player/player.h"
#include "src/kernel/sequence.h"
#include "src/sound/sound.h"
#include "src/kernel/stage_data.h"
#include "src/kernel/stage_session.h"
#include "src/stagecommon/stage_skeleton.h"
#include "src/stg34/last_kit_objects.h"
#include "src/stg34/stg34.h"
#include "src/stg34/stg34_bg.h"
#include "src/kernel/task.h"
#include "src/kernel/world_freeze.h"
#include "support/game_dir.h"
#include "tests/support/player_slots.h"
#include "tests/support/resource_tree.h"
#include "tests/support/sample_scene.h"
#include "tests/support/level_tasks.h"
#include "tests/support/stage_frame.h"
#include "tools/fixture/pe_writer.h"
#include "tools/fixture/sample_stage34.h"
#include "tools/fixture/sample_stage34_demo.h"

namespace {

using stagetest::CountTasks;
using stagetest::Tasks;

// ---- The kit's names ----

// Every object list finds the kit's objects by their row names (stage 34's
// module adds them to the common names); the common names stay found and an
// unknown name loads the placeholder.
TEST(Stg34KitNamesTest, TheObjectListsFindTheKitsObjectsByName) {
    struct NameCase {
        const char* name;
        TaskCallback load;
    };
    const NameCase cases[] = {
        {"G LIGHT SW", &ObjectGlobalLightSwitch},
        {"STEP", &ObjectStep},
        {"STEPB", &ObjectStepB},
        {"BLOCK", &ObjectBlock},
        {"BLOCK2", &ObjectBlock2},
        {"SHUTTER", &ObjectShutter},
        {"CC SWITCH", &ObjectTimeSwitch},
        {"LAZER", &ObjectLaserBarrier},
        {"ELEPIL", &ObjectElepil},
        {"ELEPIL2", &ObjectElepil2},
        {"CLEAR SW", &ObjectClearSwitch},
        {"GOAL DOOR", &ObjectGoalDoor},
    };
    for (const NameCase& c : cases) EXPECT_EQ(FindObjectLoadFunction(c.name), c.load) << c.name;
    EXPECT_NE(FindObjectLoadFunction("RING"), &PlaceholderObjectExec);
    EXPECT_EQ(FindObjectLoadFunction("STEP "), &PlaceholderObjectExec);
    EXPECT_EQ(FindObjectLoadFunction("GOAL"), &PlaceholderObjectExec);
    EXPECT_EQ(FindObjectLoadFunction(nullptr), &PlaceholderObjectExec);
}

// ---- The bands ----

struct BandCase {
    float x, z;
    uint32_t band;
};

// The band table read from the camera's depth, at and just past each edge.
TEST(Stg34BandTest, EachDepthGivesItsOneBand) {
    const BandCase cases[] = {
        {0, 100, 0x2},       {0, -1250, 0x2},    {0, -1250.5f, 0x4},  {0, -1650, 0x4},       {-350, -2150, 0x8},
        {-351, -2150, 0x10}, {-350, -1651, 0x8}, {-351, -1651, 0x10}, {0, -2150.5f, 0x20},   {0, -2450, 0x20},
        {0, -2660, 0x40},    {0, -2940, 0x80},   {0, -2941, 0x100},   {0, -3750, 0x100},     {0, -4800, 0x200},
        {0, -5600, 0x400},   {0, -6700, 0x800},  {0, -8700, 0x1000},  {0, -8700.5f, 0x2000}, {-2000, -20000, 0x2000},
    };
    for (const BandCase& c : cases) EXPECT_EQ(Stage34BandAt(c.x, c.z), c.band) << c.x << ", " << c.z;
}

// The "BgClip" exec writes the active camera's band into viewport 0's mask
// and keeps the mask it replaced.
TEST(Stg34BandTest, TheClipTaskWritesTheCameraBandAndKeepsThePreviousOne) {
    CameraState* saved = CameraStates[0];
    const uint32_t savedMask = LandVisibilityMask[0];
    CameraState camera{};
    CameraStates[0] = &camera;
    camera.eye = {0, -480, -1250};
    Stage34BgClip(nullptr);
    EXPECT_EQ(LandVisibilityMask[0], 0x2u);
    camera.eye = {-350, -480, -2150};
    Stage34BgClip(nullptr);
    EXPECT_EQ(LandVisibilityMask[0], 0x8u);
    EXPECT_EQ(Stage34PreviousMask, 0x2u);
    camera.eye = {-351, -480, -2150};
    Stage34BgClip(nullptr);
    EXPECT_EQ(LandVisibilityMask[0], 0x10u);
    EXPECT_EQ(Stage34PreviousMask, 0x8u);
    camera.eye = {0, -900, -8700};
    Stage34BgClip(nullptr);
    EXPECT_EQ(LandVisibilityMask[0], 0x1000u);
    camera.eye = {0, -900, -8701};
    Stage34BgClip(nullptr);
    EXPECT_EQ(LandVisibilityMask[0], 0x2000u);
    CameraStates[0] = saved;
    LandVisibilityMask[0] = savedMask;
}

// ---- The module's tasks over the sample tree's data ----

class Stg34StageTest : public ::testing::Test {
protected:
    void SetUp() override {
        EnterSampleGameDir();
        InstallAllocatorTable();
        FreeAllTasks();
        SweepDeferredFree(1);
        ASSERT_EQ(LoadDataModule(), 1);
        baseHeld_ = GameBlocksHeld();
        slots_.Take(true, false);
        InitSound();
        SoundEffectTables[0] = Stg34SeTable();
        SoundListeners[0] = VxVector{0, 0, 0};
        savedFrame_ = StageFrameCounter;
        savedMask_ = LandVisibilityMask[0];
        savedMode_ = StageModeTask;
        savedLock_ = ControlLock[0];
        StageModeTask = nullptr;
        WorldFreeze = 0;
        Stage34MusicSwitchTask = nullptr;
        Stage34MessageShown[0] = Stage34MessageShown[1] = 0;
        Stage34PreviousMask = 0;
        CurrentStage = 34;
        SetBgm("");
        ResetSoundCallRecord();
    }
    void TearDown() override {
        StopAllSoundEffects();
        SoundEffectTables[0] = nullptr;
        ExitSound();
        FreeAllTasks();
        SweepDeferredFree(1);
        slots_.Restore();
        StageFrameCounter = savedFrame_;
        LandVisibilityMask[0] = savedMask_;
        StageModeTask = savedMode_;
        ControlLock[0] = savedLock_;
        WorldFreeze = 0;
        Stage34MusicSwitchTask = nullptr;
        Stage34ForgetHallData();
        EXPECT_EQ(GameBlocksHeld(), baseHeld_);
        ReleaseDataModule();
    }

    // Player p as a task with its records and a body sphere (radius 5).
    Task* MakePlayer(int p, VxVector pos, int8_t character) {
        Task* t = CreateTaskWithWorks(kTaskWorkObject | kTaskWorkVelocity, 1, &EmptyFunction, "player");
        if (t == nullptr) return nullptr;
        static const CollisionShape body = {0, kShapeSphere, 0x70, 0, 0, {0, 0, 0}, 5, 0, 0, 0, 0, 0};
        CollisionInit(t, &body, 1, 0);
        t->objectWork->pos = pos;
        PlayerObjectWorks[p] = t->objectWork;
        PlayerVelocityWorks[p] = t->velocityWork;
        playerWorks_[p] = PlayerWork{};
        playerWorks_[p].characterId = character;
        PlayerWorks[p] = &playerWorks_[p];
        PlayerTasks[p] = t;
        return t;
    }
    // One logic step of the players' bodies, the level-2 tasks and the
    // collision pass.
    static void Step() {
        for (int p = 0; p < 2; ++p)
            if (PlayerTasks[p] != nullptr) CollisionRegister(PlayerTasks[p]);
        ExecTaskLevel(2);
        CollisionPass();
        SweepDeferredFree(0);
    }
    static std::vector<const SoundChannel*> Stg34StageChannels(int effect, uint32_t owner) {
        std::vector<const SoundChannel*> out;
        for (const SoundChannel& c : SoundChannels)
            if ((c.state & kChannelUsed) && c.effect == effect && c.owner == owner) out.push_back(&c);
        return out;
    }
    static uint32_t Owner(const Task* t) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(t)); }

    size_t baseHeld_ = 0;
    sampletest::PlayerSlotsAside slots_;
    PlayerWork playerWorks_[2]{};
    uint32_t savedFrame_ = 0, savedMask_ = 0;
    Task* savedMode_ = nullptr;
    uint8_t savedLock_ = 1;
};

// The box holds player 0's pad idle every frame until the hero touches it;
// another character in the box changes nothing; the hero's touch gives the
// pad back and the box goes.
TEST_F(Stg34StageTest, ThePadStaysIdleUntilTheHeroTouchesTheStartBox) {
    ControlLock[0] = 1;
    Task* player = MakePlayer(0, {0, -480, -900}, 1);
    ASSERT_NE(player, nullptr);
    CreateStage34Colis();
    EXPECT_EQ(CountTasks(2, "InputColi"), 1);
    EXPECT_EQ(ControlLock[0], 0);
    for (int i = 0; i < 3; ++i) {
        ControlLock[0] = 1;  // whatever else gives it back, the box takes it again
        Step();
        EXPECT_EQ(ControlLock[0], 0);
    }
    // Another character inside the box.
    player->objectWork->pos = {0, -480, -1125};
    for (int i = 0; i < 3; ++i) Step();
    EXPECT_EQ(ControlLock[0], 0);
    EXPECT_EQ(CountTasks(2, "InputColi"), 1);
    // The hero.
    playerWorks_[0].characterId = 0;
    for (int i = 0; i < 3; ++i) Step();
    EXPECT_EQ(ControlLock[0], 1);
    EXPECT_EQ(CountTasks(2, "InputColi"), 0);
    for (int i = 0; i < 3; ++i) Step();
    EXPECT_EQ(ControlLock[0], 1);
}

// A stage that ends before the hero reached the box leaves the pad working.
TEST_F(Stg34StageTest, TheStagesEndGivesThePadBack) {
    CreateStage34Colis();
    EXPECT_EQ(ControlLock[0], 0);
    FreeAllTasks();
    SweepDeferredFree(1);
    EXPECT_EQ(ControlLock[0], 1);
}

struct DenkiCase {
    const char* what;
    VxVector at;
    uint32_t band;
    bool hurts;
};

// A hazard registers only while the band mask shares a bit with its own:
// the pillars of the first electricity tree (0x300), of the second (0x600),
// a wheel (0x70) and the plate (0x60).
TEST_F(Stg34StageTest, ElectricityExistsOnlyInItsBands) {
    CreateStage34Colis();
    EXPECT_EQ(CountTasks(2, "DenkiColi"), 2 * fixture::kStage34DenkiNodes + fixture::kStage34WheelNodes + 1);
    auto* first = static_cast<VxObject*>(QTX_GetDataDllSymbol("object_lvantu_un5_denki_BK0809__un5_denki_BK0809_"));
    auto* second = static_cast<VxObject*>(QTX_GetDataDllSymbol("object_lvantu_un5_denki_BK0910__un5_denki_BK0910_"));
    auto* wheels =
        static_cast<VxObject*>(QTX_GetDataDllSymbol("object_lvantu_un4_kuruma_BK040506__un4_kuruma_BK040506_"));
    ASSERT_TRUE(first != nullptr && first->child != nullptr && second != nullptr && second->child != nullptr &&
                wheels != nullptr && wheels->child != nullptr);
    auto at = [](const VxObject* n, float dy) { return VxVector{n->pos[0], n->pos[1] + dy, n->pos[2]}; };
    const DenkiCase cases[] = {
        {"first pillar in 0x100", at(first->child, 10), 0x100, true},
        {"first pillar in 0x200", at(first->child->sibling, 10), 0x200, true},
        {"first pillar in 0x400", at(first->child, 10), 0x400, false},
        {"first pillar in 0x80", at(first->child, 10), 0x80, false},
        {"second pillar in 0x400", at(second->child, 10), 0x400, true},
        {"second pillar in 0x100", at(second->child, 10), 0x100, false},
        {"wheel in 0x20", at(wheels->child, 0), 0x20, true},
        {"wheel in 0x80", at(wheels->child, 0), 0x80, false},
        {"plate in 0x40", {-510, -500, -2502.5f}, 0x40, true},
        {"plate in 0x10", {-510, -500, -2502.5f}, 0x10, false},
    };
    Task* player = MakePlayer(0, {0, 0, 0}, 0);
    ASSERT_NE(player, nullptr);
    for (const DenkiCase& c : cases) {
        player->objectWork->pos = c.at;
        LandVisibilityMask[0] = c.band;
        Step();
        // The player's record is renewed every pass: a hazard that did not
        // register is not among its partners.
        const CollisionRecord* r = player->objectWork->collision;
        ASSERT_NE(r, nullptr);
        bool hit = false;
        for (int i = 0; i < r->hitCount && i < kCollisionHits; ++i)
            if (r->hits[i].partner != nullptr && r->hits[i].partner->name != nullptr &&
                std::strcmp(r->hits[i].partner->name, "DenkiColi") == 0)
                hit = true;
        EXPECT_EQ(hit, c.hurts) << c.what;
    }
}

// Message 22 shows once, on the frame the camera passes from band 0x80 into
// band 0x100; a jump into 0x100 from elsewhere shows nothing.
TEST_F(Stg34StageTest, TheBandMessageShowsOnceFromBand0x80To0x100) {
    CameraState* saved = CameraStates[0];
    CameraState camera{};
    CameraStates[0] = &camera;
    auto frame = [&](float z) {
        camera.eye = {0, -480, z};
        Stage34BgClip(nullptr);
        const int before = CountTasks(2, "MsgerDmyTaskExec");
        Stage34Exec();
        return CountTasks(2, "MsgerDmyTaskExec") - before;
    };
    EXPECT_EQ(frame(-2600), 0);  // 0x40
    EXPECT_EQ(frame(-3000), 0);  // 0x40 -> 0x100
    EXPECT_EQ(Stage34MessageShown[1], 0);
    EXPECT_EQ(frame(-2900), 0);  // 0x80
    EXPECT_EQ(frame(-2930), 0);  // 0x80
    EXPECT_EQ(frame(-3000), 1);  // 0x80 -> 0x100
    EXPECT_EQ(Stage34MessageShown[1], 1);
    EXPECT_EQ(frame(-2900), 0);
    EXPECT_EQ(frame(-3000), 0);
    CameraStates[0] = saved;
}

struct HumCase {
    uint32_t frame;
};

// From band 0x100 down the hum is effect 0x15 (owner the mode task + 1) at
// trunc(sin(2 pi T / 480) x 20 + 10); above it, 0x13 (owner the mode task) at
// -20. The expected volumes are computed here from the formula.
TEST_F(Stg34StageTest, TheHumSwellsFromBand0x100DownAndIsLowAbove) {
    Task* mode = CreateTask(2, &EmptyFunction, "mode");
    ASSERT_NE(mode, nullptr);
    StageModeTask = mode;
    const uint32_t frames[] = {0, 60, 100, 300, 400, 480 + 60, 960 + 400};
    for (uint32_t band : {0x100u, 0x200u, 0x2000u})
        for (uint32_t T : frames) {
            StopAllSoundEffects();
            LandVisibilityMask[0] = band;
            StageFrameCounter = T;
            Stage34Exec();
            const double want = std::sin(2.0 * 3.14159265358979 * double(T % 480) / 480.0) * 20.0 + 10.0;
            const auto hum = Stg34StageChannels(0x15, Owner(mode) + 1);
            ASSERT_EQ(hum.size(), 1u) << band << " " << T;
            EXPECT_EQ(hum[0]->volumeOffset, int(std::trunc(want))) << band << " " << T;
            EXPECT_TRUE(Stg34StageChannels(0x13, Owner(mode)).empty());
        }
    for (uint32_t band : {0x2u, 0x10u, 0x80u}) {
        StopAllSoundEffects();
        LandVisibilityMask[0] = band;
        StageFrameCounter = 60;
        Stage34Exec();
        const auto hum = Stg34StageChannels(0x13, Owner(mode));
        ASSERT_EQ(hum.size(), 1u) << band;
        EXPECT_EQ(hum[0]->volumeOffset, -20);
        EXPECT_TRUE(Stg34StageChannels(0x15, Owner(mode) + 1).empty());
    }
    // Frozen: no hum at all.
    StopAllSoundEffects();
    WorldFreeze = 2;
    Stage34Exec();
    EXPECT_TRUE(Stg34StageChannels(0x13, Owner(mode)).empty());
    EXPECT_TRUE(Stg34StageChannels(0x15, Owner(mode) + 1).empty());
}

// The fall: below z -3400 the watcher appears, below -3500 the music stops;
// climbing back above -3400 ends it, a new fall stops the music again;
// landing at the bottom starts the bottom music once, after which no
// watcher comes again.
TEST_F(Stg34StageTest, TheFallStopsTheMusicAndTheLandingStartsTheBottomMusicOnce) {
    Task* mode = CreateTask(2, &EmptyFunction, "mode");
    ASSERT_NE(mode, nullptr);
    StageModeTask = mode;
    ControlLock[0] = 1;
    Task* player = MakePlayer(0, {0, -480, -3000}, 0);
    ASSERT_NE(player, nullptr);
    ObjectWork* o = player->objectWork;
    auto frame = [&](float y, float z, float floor) {
        o->pos = {0, y, z};
        playerWorks_[0].probes[0].floorHeight = floor;
        Stage34Exec();
        ExecTaskLevel(2);
        SweepDeferredFree(0);
    };
    frame(-480, -3000, -500);
    EXPECT_EQ(Stage34MusicSwitchTask, nullptr);
    frame(-480, -3450, -500);
    ASSERT_NE(Stage34MusicSwitchTask, nullptr);
    EXPECT_FALSE(Stage34MusicSwitched());
    EXPECT_EQ(SoundCallCount("StopBgm"), 0);
    frame(-600, -3600, -900);
    EXPECT_EQ(SoundCallCount("StopBgm"), 1);
    frame(-700, -3700, -900);
    EXPECT_EQ(SoundCallCount("StopBgm"), 1);
    // Back up: the watcher goes.
    frame(-480, -3300, -500);
    EXPECT_EQ(Stage34MusicSwitchTask, nullptr);
    // A new fall stops the music again.
    frame(-600, -3450, -900);
    ASSERT_NE(Stage34MusicSwitchTask, nullptr);
    frame(-700, -3600, -900);
    EXPECT_EQ(SoundCallCount("StopBgm"), 2);
    // Not at the bottom: above y -785, or more than 10 above the floor.
    frame(-780, -3600, -780);
    frame(-800, -3600, -811);
    EXPECT_FALSE(Stage34MusicSwitched());
    EXPECT_EQ(SoundCallCount("PlayBgm"), 0);
    EXPECT_EQ(ControlLock[0], 1);  // a fall entered slowly never took the pad
    // Landed.
    frame(-800, -3600, -795);
    EXPECT_TRUE(Stage34MusicSwitched());
    EXPECT_EQ(CurrentBgmName(), fixture::kStage34BottomMusic);
    EXPECT_EQ(SoundCallCount("PlayBgm"), 1);
    EXPECT_EQ(ControlLock[0], 1);
    // None after the bottom music: climbing and falling again does nothing.
    for (float z : {-3300.0f, -3450.0f, -3600.0f}) frame(-800, z, -795);
    EXPECT_TRUE(Stage34MusicSwitched());
    EXPECT_EQ(SoundCallCount("StopBgm"), 2);
    EXPECT_EQ(SoundCallCount("PlayBgm"), 1);
    EXPECT_EQ(CountTasks(2, "mode"), 1);
    EXPECT_EQ(mode->child, nullptr);
}

struct EntryCase {
    const char* what;
    float velocityZ;
    uint8_t action;
    bool idle;
};

// A fall entered at velocity z below -2 in action 72 runs on an idle pad
// (written every frame once the music stopped) until the landing gives it
// back; any other entry leaves the pad alone.
TEST_F(Stg34StageTest, AFallEnteredAtSpeedRunsWithoutThePadUntilTheLanding) {
    const EntryCase cases[] = {
        {"fast in action 72", -2.5f, 72, true},
        {"exactly -2", -2.0f, 72, false},
        {"fast in another action", -5.0f, 71, false},
    };
    for (const EntryCase& c : cases) {
        Task* mode = CreateTask(2, &EmptyFunction, "mode");
        ASSERT_NE(mode, nullptr);
        StageModeTask = mode;
        Stage34MusicSwitchTask = nullptr;
        ControlLock[0] = 1;
        Task* player = MakePlayer(0, {0, -480, -3000}, 0);
        ASSERT_NE(player, nullptr);
        ObjectWork* o = player->objectWork;
        PlayerVelocityOf(player->velocityWork)->velocity = {0, 0, c.velocityZ};
        o->action = c.action;
        auto frame = [&](float y, float z, float floor) {
            o->pos = {0, y, z};
            playerWorks_[0].probes[0].floorHeight = floor;
            Stage34Exec();
            ExecTaskLevel(2);
            SweepDeferredFree(0);
        };
        frame(-480, -3450, -900);
        // The flag is taken at entry: later speed and action do not matter.
        PlayerVelocityOf(player->velocityWork)->velocity = {0, 0, 0};
        o->action = 1;
        frame(-600, -3600, -900);
        for (int i = 0; i < 3; ++i) {
            ControlLock[0] = 1;
            frame(-700, -3700, -900);
            EXPECT_EQ(ControlLock[0], c.idle ? 0 : 1) << c.what;
        }
        frame(-800, -3700, -800);
        EXPECT_EQ(ControlLock[0], 1) << c.what;
        EXPECT_TRUE(Stage34MusicSwitched()) << c.what;
        FreeAllTasks();
        SweepDeferredFree(1);
    }
}

// A watcher that ends before the landing (here: the hero climbs back above
// -3400) leaves the pad working.
TEST_F(Stg34StageTest, AWatcherEndingBeforeTheLandingGivesThePadBack) {
    Task* mode = CreateTask(2, &EmptyFunction, "mode");
    ASSERT_NE(mode, nullptr);
    StageModeTask = mode;
    Task* player = MakePlayer(0, {0, -480, -3450}, 0);
    ASSERT_NE(player, nullptr);
    PlayerVelocityOf(player->velocityWork)->velocity = {0, 0, -4};
    player->objectWork->action = 72;
    Stage34Exec();
    player->objectWork->pos.z = -3600;
    for (int i = 0; i < 3; ++i) {
        Stage34Exec();
        ExecTaskLevel(2);
        SweepDeferredFree(0);
    }
    EXPECT_EQ(ControlLock[0], 0);
    player->objectWork->pos.z = -3300;
    for (int i = 0; i < 3; ++i) {
        Stage34Exec();
        ExecTaskLevel(2);
        SweepDeferredFree(0);
    }
    EXPECT_EQ(Stage34MusicSwitchTask, nullptr);
    EXPECT_EQ(ControlLock[0], 1);
}

// ---- The background exec ----

// The random table takes eight draws a frame; the fan, resting at a multiple
// of 60 frames, draws r and turns by (-8 - trunc(r x -16)) eighths of a turn
// over 40 frames (step / 40 a frame, truncated), lands exactly on start +
// step, then rests. The expected values replay the game's generator here.
TEST_F(Stg34StageTest, TheFanTurnsByWholeEighthsAndRests) {
    Task* bg = CreateTaskWithWorks(kTaskWorkObject, 1, &Stage34BgExec, "BgExec");
    ASSERT_NE(bg, nullptr);
    bool checked = false;
    for (uint32_t seed = 1; seed < 40 && !checked; ++seed) {
        ResetStage34BgWork();
        crt::srand(seed);
        float table[8];
        for (float& r : table) r = float(crt::rand()) / 32768.0f;
        const float r = float(crt::rand()) / 32768.0f;
        const int32_t step = (-8 - int32_t(r * -16.0f)) * 8192;
        if (step == 0 || step % 40 == 0) continue;
        crt::srand(seed);
        Stage34BgExec(bg);
        for (int i = 0; i < 8; ++i) EXPECT_EQ(Stage34Bg.random[i], table[i]) << i;
        EXPECT_EQ(Stage34Bg.fanState, 1);
        EXPECT_EQ(Stage34Bg.fanStep, step);
        EXPECT_GE(step, -8 * 8192);
        EXPECT_LE(step, 7 * 8192);
        for (int k = 2; k <= 11; ++k) Stage34BgExec(bg);
        EXPECT_EQ(Stage34Bg.fanAngle, 10 * (step / 40));
        for (int k = 12; k <= 41; ++k) Stage34BgExec(bg);
        EXPECT_EQ(Stage34Bg.fanAngle, step);
        EXPECT_EQ(Stage34Bg.fanState, 0);
        for (int k = 42; k <= 60; ++k) Stage34BgExec(bg);
        EXPECT_EQ(Stage34Bg.fanAngle, step);
        EXPECT_EQ(Stage34Bg.fanState, 0);
        Stage34BgExec(bg);
        EXPECT_EQ(Stage34Bg.fanState, 1);
        EXPECT_EQ(Stage34Bg.fanStart, step);
        checked = true;
    }
    EXPECT_TRUE(checked);
    // The third display pass is the beams'.
    EXPECT_EQ(bg->display3, &Stage34BgDisplayBeams);
}

// While the world is frozen the background does nothing: the table keeps its
// values, the fan stands, the count stays and no hum plays.
TEST_F(Stg34StageTest, TheBackgroundStandsWhileTheWorldIsFrozen) {
    CameraState* saved = CameraStates[0];
    CameraState camera{};
    camera.eye = {0, -900, -6000};
    CameraStates[0] = &camera;
    Task* bg = CreateTaskWithWorks(kTaskWorkObject, 1, &Stage34BgExec, "BgExec");
    ASSERT_NE(bg, nullptr);
    ResetStage34BgWork();
    for (int i = 0; i < 5; ++i) Stage34BgExec(bg);
    const Stage34BgWork before = Stage34Bg;
    const uint32_t randomState = crt::RandState();
    StopAllSoundEffects();
    WorldFreeze = 2;
    for (int i = 0; i < 30; ++i) Stage34BgExec(bg);
    EXPECT_EQ(std::memcmp(&before, &Stage34Bg, sizeof before), 0);
    EXPECT_EQ(crt::RandState(), randomState);
    EXPECT_TRUE(Stg34StageChannels(5, Owner(bg) + 1).empty());
    WorldFreeze = 0;
    Stage34BgExec(bg);
    EXPECT_EQ(Stage34Bg.frames, before.frames + 1);
    EXPECT_EQ(Stg34StageChannels(5, Owner(bg) + 1).size(), 1u);
    CameraStates[0] = saved;
}

struct AmbientCase {
    const char* what;
    VxVector camera;
    int owned;   // volume of the task's own effect 5, or 999 for none
    int deeper;  // volume of the task + 1's, or 999 for none
};

// The ambient hums from the camera's place: the machine box near the fan,
// the upright segment of the shaft (distance less 25, within 300), the deep
// shaft and the bottom. Volumes computed here from the rules.
TEST_F(Stg34StageTest, TheAmbientHumsFollowTheCamera) {
    CameraState* saved = CameraStates[0];
    CameraState camera{};
    CameraStates[0] = &camera;
    Task* bg = CreateTaskWithWorks(kTaskWorkObject, 1, &Stage34BgExec, "BgExec");
    ASSERT_NE(bg, nullptr);
    const int none = 999;
    const AmbientCase cases[] = {
        {"nowhere", {0, 0, 0}, none, none},
        {"in the box", {-510, -500, -2400}, int(std::trunc(60.0 - 30.0 * 1.1333)), none},
        {"box edge y -455", {-510, -455, -2400}, none, none},
        {"near the segment", {-510, -1400, -4350}, int(std::trunc((300.0 - 75.0) * 0.48333 - 25.0)), 20},
        {"beyond the segment", {-510, -1400, -4800}, none, 20},
        {"low but shallow", {0, -900, -3000}, none, 20},
        {"the bottom", {0, -900, -6000}, none, 40},
    };
    for (const AmbientCase& c : cases) {
        StopAllSoundEffects();
        camera.eye = c.camera;
        Stage34BgExec(bg);
        const auto own = Stg34StageChannels(5, Owner(bg));
        const auto deeper = Stg34StageChannels(5, Owner(bg) + 1);
        if (c.owned == none) {
            EXPECT_TRUE(own.empty()) << c.what;
        } else {
            ASSERT_EQ(own.size(), 1u) << c.what;
            EXPECT_EQ(own[0]->volumeOffset, c.owned) << c.what;
        }
        if (c.deeper == none) {
            EXPECT_TRUE(deeper.empty()) << c.what;
        } else {
            ASSERT_EQ(deeper.size(), 1u) << c.what;
            EXPECT_EQ(deeper[0]->volumeOffset, c.deeper) << c.what;
        }
    }
    CameraStates[0] = saved;
}

// ---- Frame arrays ----

// A data module of the test's own: a full array, an array with one entry
// pointing outside the image, and (in a second module) an array that starts
// eight bytes before the image's end.
class Stg34FrameArrayTest : public ::testing::Test {
protected:
    void SetUp() override {
        InstallAllocatorTable();
        tree_ = std::make_unique<testtree::ResourceTree>();
    }
    void TearDown() override {
        Stage34ForgetHallData();
        ReleaseDataModule();
        tree_.reset();
    }
    bool Load(const fixture::PeDataModuleBuilder& b) {
        tree_->Write("resource/gd_PC/DLL/Win32/Data_DLL.dll", b.Build());
        return LoadDataModule() == 1;
    }
    std::unique_ptr<testtree::ResourceTree> tree_;
};

TEST_F(Stg34FrameArrayTest, AnEntryIsReadOnlyWhenTheArrayAndItsModelLieInTheImage) {
    fixture::PeDataModuleBuilder b;
    const uint32_t model = b.Add(std::vector<uint8_t>(sizeof(VxChunkModel), 0));
    const uint32_t full = b.Add(std::vector<uint8_t>(16 * 4, 0));
    for (int i = 0; i < 16; ++i) b.SetPointer(full + 4 * i, model);
    b.Export("sUn0Tuuro0", full);
    const uint32_t stray = b.Add(std::vector<uint8_t>(16 * 4, 0));
    for (int i = 0; i < 16; ++i)
        if (i != 5) b.SetPointer(stray + 4 * i, model);
    b.Data()[stray + 4 * 5 + 3] = 0x7f;  // 0x7f000000: far outside the image
    b.Export("sUn0Tuuro1", stray);
    ASSERT_TRUE(Load(b));
    const auto* want = static_cast<const VxChunkModel*>(QTX_GetDataDllSymbol("sUn0Tuuro0")) != nullptr
                           ? static_cast<const Ref32<VxChunkModel>*>(QTX_GetDataDllSymbol("sUn0Tuuro0"))->get()
                           : nullptr;
    ASSERT_NE(want, nullptr);
    for (uint32_t i : {0u, 15u, 16u, 31u, 1000u}) {
        EXPECT_EQ(Stage34FrameModel(Stage34FrameArray::Tuuro0, i), want) << i;
        EXPECT_EQ(Stage34FrameModelByName("sUn0Tuuro0", 16, i), want) << i;
    }
    EXPECT_EQ(Stage34FrameModel(Stage34FrameArray::Tuuro1, 4), want);
    EXPECT_EQ(Stage34FrameModel(Stage34FrameArray::Tuuro1, 5), nullptr);
    EXPECT_EQ(Stage34FrameModel(Stage34FrameArray::Tuuro1, 21), nullptr);
    EXPECT_EQ(Stage34FrameModelByName("sUn0Tuuro1", 16, 5), nullptr);
    // Missing arrays and a zero modulus give nothing.
    EXPECT_EQ(Stage34FrameModel(Stage34FrameArray::Tuuro2, 0), nullptr);
    EXPECT_EQ(Stage34FrameModelByName("sUn0Tuuro0", 0, 3), nullptr);
    EXPECT_EQ(Stage34FrameModelByName("sUnNothing", 16, 3), nullptr);
}

TEST_F(Stg34FrameArrayTest, AShortArrayAtTheImagesEndIsNotRead) {
    // First the module's size, then the same module with the array exported
    // eight bytes before its end (two entries of the sixteen the frames use).
    auto build = [](uint32_t arrayAt) {
        fixture::PeDataModuleBuilder b;
        b.Add(std::vector<uint8_t>(sizeof(VxChunkModel), 0));
        b.Export("sUn0Tuuro0", arrayAt);
        return b;
    };
    ASSERT_TRUE(Load(build(0)));
    size_t size = 0;
    ASSERT_NE(DataModuleImage(&size), nullptr);
    const uint32_t at = uint32_t(size) - fixture::PeDataModuleBuilder::kDataRva - 8;
    ASSERT_TRUE(Load(build(at)));
    size_t again = 0;
    const uint8_t* base = DataModuleImage(&again);
    ASSERT_EQ(again, size);
    const auto* array = static_cast<const uint8_t*>(QTX_GetDataDllSymbol("sUn0Tuuro0"));
    ASSERT_EQ(array, base + size - 8);
    for (uint32_t i = 0; i < 16; ++i) {
        EXPECT_EQ(Stage34FrameModel(Stage34FrameArray::Tuuro0, i), nullptr) << i;
        EXPECT_EQ(Stage34FrameModelByName("sUn0Tuuro0", 16, i), nullptr) << i;
    }
    // Drawing the rows over it draws nothing and reads nothing past the end.
    LandVisibilityMask[0] = 0x2;
    Stage34BgModelDraws = 0;
    Stage34BgDisplay(nullptr);
    EXPECT_EQ(Stage34BgModelDraws, 0u);
}

// ---- The halls drawn ----

struct Stg34StageRgb {
    int r, g, b;
};
Stg34StageRgb Stg34StageChannels(uint32_t c) { return {int((c >> 16) & 0xFF), int((c >> 8) & 0xFF), int(c & 0xFF)}; }

class Stg34HallPictureTest : public sampletest::SampleTreeScene {
protected:
    void TearDown() override {
        // The session start built the pause menu's textures on this test's
        // render device: they go with it. Left over, the next test's session
        // start would free them on its own device, whose objects then share
        // their numbers, and its pictures would come out empty.
        FreePauseMenuResources();
        SampleTreeScene::TearDown();
    }
    // The stage from the sample tree loaded and started as the session does,
    // with the hero.
    void LoadAndStartStage() {
        SetNamedStageMode("stg34", 34);
        CurrentStage = 34;
        DemoMode = 0;
        TwoPlayerMode = 0;
        PlayerCharacter[0] = 0;
        for (CommonObjectHook& hook : CommonObjectHooks) hook = nullptr;
        PrepareGameSequence();
        ASSERT_TRUE(LoadStageMode());
        InitStageMode();
        StartStageMode();
    }
    // The stage as the session plays it, 30 steps.
    void StartStage() {
        LoadAndStartStage();
        if (HasFatalFailure()) return;
        stagetest::StageFrames(30);
    }
    void CheckLamps();
    static void EndStage() {
        EndStageSession();
        UnloadStageMode();
        ResetStageSession();
        FreeAllTasks();
        SweepDeferredFree(1);
    }
};

// The stage from the sample tree, 30 steps headless; then off-screen frames:
// first the lamp rows by their clocks (CheckLamps, below), then from inside
// the first hall: with the band mask 0x2 the first tunnel part
// shows its frame array's red pads at its two nodes; with the camera's band
// set to 0x4 or 0x100 the same pixels show no red (the part is not drawn).
TEST_F(Stg34HallPictureTest, TheFirstTunnelIsDrawnOnlyInItsBand) {
    StartStage();
    CheckLamps();
    ASSERT_NE(StageFrameNow.backgroundTask, nullptr);
    // The second water list is offered to the data module under its name:
    // the stage's own list of the eight "kd_ls_water1_" textures.
    auto* exported = static_cast<VxTexlist*>(QTX_GetDataDllSymbol("texlist_stg34_water2"));
    ASSERT_EQ(exported, &texlist_stg34_water2);
    ASSERT_EQ(exported->count, 8u);
    EXPECT_STREQ(static_cast<const char*>(exported->textures[0].name), "kd_ls_water1_001");
    EXPECT_STREQ(static_cast<const char*>(exported->textures[7].name), "kd_ls_water1_008");
    const VxVector eye{0.0f, -480.0f, -950.0f};
    const VxVector look{0.0f, 0.0f, -1.0f};
    const int32_t cameras = CameraCountInUse;
    CameraCountInUse = 0;
    auto shoot = [&](uint32_t band) {
        LandVisibilityMask[0] = band;
        return ShootFromTestCamera(eye, look);
    };
    const std::vector<uint8_t> inBand = shoot(0x2);
    const std::vector<uint8_t> nextBand = shoot(0x4);
    const std::vector<uint8_t> deep = shoot(0x100);
    CameraCountInUse = cameras;
    sampletest::DumpPicturesWhenAsked("KORVALE_STG34_HALL_PICTURE", {&inBand, &nextBand, &deep});
    const uint8_t* red = fixture::kStage34TunnelColour;
    ASSERT_GT(red[0], red[1] + 100);
    for (const auto& node : fixture::kStage34TunnelNodes) {
        int px = 0, py = 0;
        ProjectWorldPoint(eye, look, {node[0], node[1], node[2]}, &px, &py);
        // A little above the node: the sample's placements in the first hall
        // (the laser's emitters) stand across the pads' middles.
        py -= 40;
        ASSERT_TRUE(px >= 0 && px < 640 && py >= 0 && py < 480);
        const Stg34StageRgb a = Stg34StageChannels(Pixel(inBand, px, py));
        EXPECT_GT(a.r, a.g + 60) << std::hex << Pixel(inBand, px, py);
        EXPECT_GT(a.r, a.b + 60) << std::hex << Pixel(inBand, px, py);
        for (const auto* other : {&nextBand, &deep}) {
            const Stg34StageRgb c = Stg34StageChannels(Pixel(*other, px, py));
            EXPECT_FALSE(c.r > c.g + 60 && c.r > c.b + 60) << std::hex << Pixel(*other, px, py);
        }
    }

    // The first beam group (band 0xe) adds its light over what stands behind
    // it: in front of the red tunnel wall of band 0x4 its two overlapping
    // yellow beam pads (the first part and, on frames below 49 of 98, the
    // second) and the wall sum to near-white red and green, where one lit
    // opaque beam pad shows under half of each and the wall little green.
    auto* beams = static_cast<VxObject*>(QTX_GetDataDllSymbol("object_lvantu_un1_beam1_BK010203__un1_beam1_BK010203_"));
    ASSERT_TRUE(beams != nullptr && beams->child != nullptr);
    const VxObject* beam = beams->child;
    int px = 0, py = 0;
    const VxVector beamEye{beam->pos[0], beam->pos[1], beam->pos[2] + 150.0f};
    CameraCountInUse = 0;
    StageFrameCounter = 10;  // lamps dark (phase below 60), beam part 2 shown
    LandVisibilityMask[0] = 0x4;
    const std::vector<uint8_t> withBeams = ShootFromTestCamera(beamEye, look);
    CameraCountInUse = cameras;
    sampletest::DumpPicturesWhenAsked("KORVALE_STG34_BEAM_PICTURE", {&withBeams});
    ProjectWorldPoint(beamEye, look, {beam->pos[0], beam->pos[1], beam->pos[2]}, &px, &py);
    ASSERT_TRUE(px >= 0 && px < 640 && py >= 0 && py < 480);
    const Stg34StageRgb b = Stg34StageChannels(Pixel(withBeams, px, py));
    EXPECT_GT(b.r, 200) << std::hex << Pixel(withBeams, px, py);
    EXPECT_GT(b.g, 200) << std::hex << Pixel(withBeams, px, py);

    // The bottom's water (band 0x2000) draws each node's own model with the
    // stage's water list ("stg34_water", blue placeholder textures): seen at
    // its nodes in its band, absent one band up.
    auto* water = static_cast<VxObject*>(QTX_GetDataDllSymbol("object_lvantu_un7_water1_BK13_un7_water1_BK13"));
    ASSERT_TRUE(water != nullptr && water->child != nullptr);
    const VxObject* node = water->child;
    const VxVector waterEye{node->pos[0], node->pos[1], node->pos[2] + 250.0f};
    CameraCountInUse = 0;
    LandVisibilityMask[0] = 0x2000;
    const std::vector<uint8_t> bottom = ShootFromTestCamera(waterEye, look);
    LandVisibilityMask[0] = 0x1000;
    const std::vector<uint8_t> above = ShootFromTestCamera(waterEye, look);
    CameraCountInUse = cameras;
    sampletest::DumpPicturesWhenAsked("KORVALE_STG34_WATER_PICTURE", {&bottom, &above});
    ProjectWorldPoint(waterEye, look, {node->pos[0], node->pos[1], node->pos[2]}, &px, &py);
    ASSERT_TRUE(px >= 0 && px < 640 && py >= 0 && py < 480);
    const Stg34StageRgb w = Stg34StageChannels(Pixel(bottom, px, py));
    EXPECT_GT(w.b, w.r + 60) << std::hex << Pixel(bottom, px, py);
    EXPECT_NE(Pixel(bottom, px, py), Pixel(above, px, py));
    const Stg34StageRgb a = Stg34StageChannels(Pixel(above, px, py));
    EXPECT_FALSE(a.b > a.r + 60) << std::hex << Pixel(above, px, py);

    EndStage();
}

struct LampCase {
    char row;  // 'A' or 'B'
    uint32_t band;
    uint32_t frame;
    float random;  // the random table's entry of the watched lamp (node 3)
    bool drawn;
};

// (Called by the picture test below.) The lamp rows by their clocks: row A (band 0xe) is dark below phase 60 of
// its 420, lit to 239, dark to 329, flickers by the random table to 389, dark
// after; row B (band 0x18) shows only in the second half of every 80 frames,
// each lamp while its random entry is below 0.5. Seen at the rows' fourth
// lamp, which nothing else stands in front of or behind.
void Stg34HallPictureTest::CheckLamps() {
    auto* rowA = static_cast<VxObject*>(QTX_GetDataDllSymbol("object_lvantu_un1_light_BK010203__un1_light_BK010203_"));
    auto* rowB = static_cast<VxObject*>(QTX_GetDataDllSymbol("object_lvantu_un3_light_BK0304__un3_light_BK0304_"));
    auto fourth = [](VxObject* row) {
        VxObject* n = row != nullptr ? row->child : nullptr;
        for (int i = 0; i < 3 && n != nullptr; ++i) n = n->sibling;
        return n;
    };
    const VxObject* lampA = fourth(rowA);
    const VxObject* lampB = fourth(rowB);
    ASSERT_TRUE(lampA != nullptr && lampB != nullptr);
    const LampCase cases[] = {
        {'A', 0x20, 100, 0.2f, false}, {'A', 0x4, 30, 0.2f, false},  {'A', 0x4, 60, 0.7f, true},
        {'A', 0x2, 100, 0.7f, true},   {'A', 0x8, 239, 0.7f, true},  {'A', 0x4, 240, 0.2f, false},
        {'A', 0x4, 329, 0.2f, false},  {'A', 0x4, 350, 0.2f, true},  {'A', 0x4, 350, 0.7f, false},
        {'A', 0x4, 390, 0.2f, false},  {'A', 0x4, 520, 0.7f, true},  {'B', 0x10, 50, 0.2f, true},
        {'B', 0x10, 30, 0.2f, false},  {'B', 0x8, 159, 0.2f, true},  {'B', 0x8, 159, 0.7f, false},
        {'B', 0x8, 119, 0.2f, false},  {'B', 0x20, 50, 0.2f, false}, {'B', 0x4, 50, 0.2f, false},
    };
    const int32_t cameras = CameraCountInUse;
    CameraCountInUse = 0;
    const VxVector look{0.0f, 0.0f, -1.0f};
    for (const LampCase& c : cases) {
        const VxObject* lamp = c.row == 'B' ? lampB : lampA;
        const VxVector eye{lamp->pos[0], lamp->pos[1], lamp->pos[2] + 200.0f};
        LandVisibilityMask[0] = c.band;
        StageFrameCounter = c.frame;
        Stage34Bg.random[3] = c.random;
        const std::vector<uint8_t> frame = ShootFromTestCamera(eye, look);
        int px = 0, py = 0;
        ProjectWorldPoint(eye, look, {lamp->pos[0], lamp->pos[1], lamp->pos[2]}, &px, &py);
        const Stg34StageRgb p = Stg34StageChannels(Pixel(frame, px, py));
        const bool lit = p.r > p.g + 80 && p.b > p.g + 80;  // the lamps' magenta
        EXPECT_EQ(lit, c.drawn) << c.row << " " << std::hex << c.band << std::dec << " T " << c.frame << " r "
                                << c.random << " " << std::hex << Pixel(frame, px, py);
    }
    CameraCountInUse = cameras;
}

}  // namespace

namespace {

// The hero is placed on the stage's start row (the sample tree's row for
// stage 34 is inside the start box, on the first hall's floor at y -480):
// five frames in he stands there. The start lies below y 0, where a player
// whose ground was never probed had his "floor" and was lifted to it on his
// first step, to fall back for over a hundred frames.
TEST_F(Stg34HallPictureTest, TheHeroStartsOnTheStartRow) {
    ASSERT_NO_FATAL_FAILURE(LoadAndStartStage());
    stagetest::StageFrames(5);
    ASSERT_NE(PlayerObjectWorks[0], nullptr);
    const ObjectWork* hero = PlayerObjectWorks[0];
    const float* start = fixture::kStage34DemoStart;
    EXPECT_NEAR(hero->pos.x, start[0], 2.0f);
    EXPECT_NEAR(hero->pos.y, start[1], 4.0f);
    EXPECT_NEAR(hero->pos.z, start[2], 2.0f);
    EndStage();
}

}  // namespace

namespace {

// The stage loaded, freed and loaded again in one process draws its lamp rows
// as the first load does (CheckLamps: the rows by their clocks). Run after the
// other tests of this scene, it also shows that each test's pictures start on
// a render device no earlier session left textures on.
TEST_F(Stg34HallPictureTest, ASecondLoadDrawsTheLampRows) {
    StartStage();
    CheckLamps();
    EndStage();
    StartStage();
    CheckLamps();
    EndStage();
}

}  // namespace
