// Stage 26's module: the room zones of a point, the robots' zone visibility,
// the pool heights under the camera, the clip task's screen words, the
// fountains' water sound in the order of the sound calls, the room lights'
// pulse read back by pixels, the floating dirt (kept within its sphere after
// every update, frozen above the pools, its records freed with it, drawn in
// play with its own texture by pixels), the
// darkness hook, the object list, and whole runs of the stage over the sample
// tree in one- and two-player play that hand the motion slots back and leave
// no block.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <cstring>
#include <string>
#include <vector>

#include "port/qtx_datadll.h"
#include "port/vx_math.h"
#include "port/vx_texlist.h"
#include "src/camera/camera.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/memory.h"
#include "src/kernel/mode.h"
#include "src/kernel/sequence.h"
#include "src/kernel/stage_session.h"
#include "src/kernel/task.h"
#include "src/kernel/world_freeze.h"
#include "src/land/land.h"
#include "port/qtx_path.h"
#include "src/object/ef_fog.h"
#include "src/object/set.h"
#include "src/object/stage_lights.h"
#include "src/player/player.h"
#include "src/player/player_actions.h"
#include "src/player/playersub.h"
#include "src/sound/sound.h"
#include "src/stagecommon/fire_kinds.h"
#include "src/stagecommon/global_light_switch.h"
#include "src/stagecommon/o_treasure.h"
#include "src/stagecommon/stage_services.h"
#include "src/stagecommon/stage_skeleton.h"
#include "src/stg26/hiding.h"
#include "src/stg26/radar.h"
#include "src/stg26/propeller.h"
#include "src/stg26/robot.h"
#include "src/stg26/small_kinds.h"
#include "src/stg26/snake_pot.h"
#include "src/stg26/stg26_machines.h"
#include "src/stg26/stg26.h"
#include "src/stg26/stg26_zones.h"
#include "tests/support/level_tasks.h"
#include "tests/support/player_slots.h"
#include "tests/support/sample_scene.h"
#include "tests/support/stage_frame.h"
#include "tools/fixture/sample_stage26.h"

namespace {

using stagetest::CountTasks;
using stagetest::FindTask;

constexpr uint32_t ModuleZoneBit(int n) { return 1u << n; }

// ---- The zone table ----

struct ModuleZoneCase {
    float x, z;
    uint32_t zone;
};

// Every row of the table at and just past its edges; the first matching row
// wins (the edge values go to the row whose bound includes them).
TEST(Stg26ZoneTest, EachPointGivesItsZone) {
    const ModuleZoneCase cases[] = {
        {-200, 1120, ModuleZoneBit(21)},      {30, 1500, ModuleZoneBit(23)},      {260, 800, ModuleZoneBit(28)},
        {-600, 0, ModuleZoneBit(27)},         {29.9f, 1500, ModuleZoneBit(22)},   {-5000, 9000, ModuleZoneBit(22)},
        {29.9f, 1499.9f, ModuleZoneBit(21)},  {-200.1f, 1120, ModuleZoneBit(24)}, {199.9f, 1300, ModuleZoneBit(21)},
        {200, 1300, ModuleZoneBit(25)},       {0, 1119.9f, ModuleZoneBit(30)},    {-600.1f, 500, ModuleZoneBit(1)},
        {599.9f, 0, ModuleZoneBit(29)},       {600, 0, ModuleZoneBit(2)},         {-260.1f, 800, ModuleZoneBit(26)},
        {-260.1f, 799.9f, ModuleZoneBit(27)}, {-260, 800, ModuleZoneBit(30)},     {259.9f, 324.9f, ModuleZoneBit(3)},
        {0, 325, ModuleZoneBit(30)},          {260, 799.9f, ModuleZoneBit(29)},   {0, -5000, ModuleZoneBit(3)},
        {-1000, -5000, ModuleZoneBit(1)},
    };
    for (const ModuleZoneCase& c : cases)
        EXPECT_EQ(GetStage26Zone(VxVector{c.x, 55.0f, c.z}), c.zone) << c.x << ", " << c.z;
}

// ---- Zone visibility and the pool heights ----

class Stg26ZoneSightTest : public ::testing::Test {
protected:
    void SetUp() override {
        slots_.Take(true, false);
        PlayerObjectWorks[0] = &player_;
        player_ = ObjectWork{};
        savedMask_[0] = LandVisibilityMask[0];
        savedMask_[1] = LandVisibilityMask[1];
        savedCamera_[0] = CameraStates[0];
        savedCamera_[1] = CameraStates[1];
        savedTwo_ = TwoPlayerMode;
        savedViewport_ = CurrentViewportIndex;
        task_.objectWork = &object_;
    }
    void TearDown() override {
        slots_.Restore();
        LandVisibilityMask[0] = savedMask_[0];
        LandVisibilityMask[1] = savedMask_[1];
        CameraStates[0] = savedCamera_[0];
        CameraStates[1] = savedCamera_[1];
        TwoPlayerMode = savedTwo_;
        CurrentViewportIndex = savedViewport_;
    }
    int32_t SeenAt(uint32_t screenZone, const VxVector& player, const VxVector& object) {
        LandVisibilityMask[0] = screenZone;
        player_.pos = player;
        object_.pos = object;
        return IsVisibleFromPlayerZone(&task_);
    }

    sampletest::PlayerSlotsAside slots_;
    ObjectWork player_{}, object_{};
    Task task_{};
    uint32_t savedMask_[2] = {};
    CameraState* savedCamera_[2] = {};
    uint8_t savedTwo_ = 0;
    int32_t savedViewport_ = 0;
};

// Within 600 (inclusive) and in a zone the screen's zone lists; 600.01 is
// too far. Zone 30 sees only zone 3 (not itself); zones 22 and 23 see none.
TEST_F(Stg26ZoneSightTest, ObjectsCountAsSeenByZoneAndDistance) {
    // Player in zone 3 at (0, 0, 0); zone 29's point 600 away along x.
    EXPECT_EQ(SeenAt(ModuleZoneBit(3), {-300.0f, 0, 0}, {300.0f, 0, 0}), 1);
    EXPECT_EQ(SeenAt(ModuleZoneBit(3), {-300.01f, 0, 0}, {300.0f, 0, 0}), 0);
    // The distance is three-dimensional.
    EXPECT_EQ(SeenAt(ModuleZoneBit(3), {0, 0, 0}, {360.0f, 480.0f, 0}), 1);
    EXPECT_EQ(SeenAt(ModuleZoneBit(3), {0, 0, 0}, {360.0f, 480.01f, 0}), 0);
    struct Case {
        uint32_t screen;
        VxVector object;
        int32_t seen;
    } const cases[] = {
        {ModuleZoneBit(30), {0, 0, 0}, 1},        // zone 3
        {ModuleZoneBit(30), {0, 0, 400}, 0},      // zone 30 itself
        {ModuleZoneBit(30), {-300, 0, 0}, 0},     // zone 27
        {ModuleZoneBit(3), {-300, 0, 0}, 1},      // zone 27 from zone 3
        {ModuleZoneBit(3), {0, 0, 400}, 0},       // zone 30 from zone 3
        {ModuleZoneBit(22), {0, 0, 1600}, 0},     // zone 22 from itself
        {ModuleZoneBit(23), {100, 0, 1600}, 0},   // zone 23 from itself
        {ModuleZoneBit(21), {250, 0, 1200}, 1},   // zone 25
        {ModuleZoneBit(21), {-250, 0, 1200}, 1},  // zone 24
        {ModuleZoneBit(21), {0, 0, 1000}, 0},     // zone 30
        {ModuleZoneBit(28), {250, 0, 1130}, 1},   // zone 25 from zone 28
        {0, {0, 0, 0}, 0},                        // no zone word
    };
    for (const Case& c : cases) {
        const VxVector player{c.object.x, c.object.y, c.object.z - 10.0f};
        EXPECT_EQ(SeenAt(c.screen, player, c.object), c.seen) << c.screen << " " << c.object.x << " " << c.object.z;
    }
    // Without a first player nothing is seen.
    PlayerObjectWorks[0] = nullptr;
    EXPECT_EQ(SeenAt(ModuleZoneBit(3), {0, 0, 0}, {0, 0, 0}), 0);
}

// 60 over the deep pool, 10 over the shallow one (upper bounds included,
// lower excluded), no water elsewhere; read from the screen's camera.
TEST_F(Stg26ZoneSightTest, ThePoolHeightsFollowTheScreensCamera) {
    CameraState a{}, b{};
    CameraStates[0] = &a;
    CameraStates[1] = &b;
    CurrentViewportIndex = 0;
    struct Case {
        float x, z, h;
    } const cases[] = {
        {0, 300, 60},
        {60, 390, 60},
        {-59.9f, 230.1f, 60},
        {-60, 300, kStage26NoWater},
        {60.1f, 300, kStage26NoWater},
        {0, 230, 10},
        {145, 21, 10},
        {-145, 100, kStage26NoWater},
        {0, 20, kStage26NoWater},
        {0, 390.1f, kStage26NoWater},
        {0, 1500, kStage26NoWater},
    };
    for (const Case& c : cases) {
        a.eye = {c.x, 500.0f, c.z};
        EXPECT_EQ(GetStage26WaterHeight(), c.h) << c.x << ", " << c.z;
    }
    a.eye = {0, 0, 300};
    b.eye = {0, 0, 100};
    CurrentViewportIndex = 1;
    EXPECT_EQ(GetStage26WaterHeight(), 10.0f);
    CurrentViewportIndex = 0;
    EXPECT_EQ(GetStage26WaterHeight(), 60.0f);
    CameraStates[0] = nullptr;
    EXPECT_EQ(GetStage26WaterHeight(), kStage26NoWater);
}

// "BgClip" writes screen 0's word from camera 0, and screen 1's from camera 1
// only in two-player play.
TEST_F(Stg26ZoneSightTest, TheClipTaskWritesTheSecondScreenOnlyInTwoPlayerPlay) {
    CameraState a{}, b{};
    a.eye = {-200, 40, 1120};
    b.eye = {30, 40, 1500};
    CameraStates[0] = &a;
    CameraStates[1] = &b;
    LandVisibilityMask[1] = 0x77;
    TwoPlayerMode = 0;
    stg26::BgClip(nullptr);
    EXPECT_EQ(LandVisibilityMask[0], ModuleZoneBit(21));
    EXPECT_EQ(LandVisibilityMask[1], 0x77u);
    TwoPlayerMode = 1;
    stg26::BgClip(nullptr);
    EXPECT_EQ(LandVisibilityMask[0], ModuleZoneBit(21));
    EXPECT_EQ(LandVisibilityMask[1], ModuleZoneBit(23));
}

// ---- The background task ----

class Stg26BgTest : public ::testing::Test {
protected:
    void SetUp() override {
        InstallAllocatorTable();
        FreeAllTasks();
        SweepDeferredFree(1);
        slots_.Take(true, false);
        InitSound();
        SoundEffectTables[0] = stg26::Stage26SeTable();
        SoundListeners[0] = VxVector{0, 0, 0};
        savedFrame_ = StageFrameCounter;
        PlayerObjectWorks[0] = &player_;
        task_ = CreateTask(1, &EmptyFunction, "BgExec");
        ASSERT_NE(task_, nullptr);
        stg26::Stage26Bobbing = stg26::BobbingState{};
    }
    void TearDown() override {
        StopAllSoundEffects();
        SoundEffectTables[0] = nullptr;
        ExitSound();
        FreeAllTasks();
        SweepDeferredFree(1);
        slots_.Restore();
        StageFrameCounter = savedFrame_;
    }
    const SoundChannel* Water() const {
        for (const SoundChannel& c : SoundChannels)
            if ((c.state & kChannelUsed) && c.effect == stg26::kStage26FountainEffect &&
                c.owner == SoundOwnerKey(task_))
                return &c;
        return nullptr;
    }

    sampletest::PlayerSlotsAside slots_;
    ObjectWork player_{};
    Task* task_ = nullptr;
    uint32_t savedFrame_ = 0;
};

// Over a fountain the water plays once on the task, then its volume is set
// (a volume set before the play would be lost to it):
// -15 at the band's bottom, falling by 1.1333333 a unit (truncated), up to
// the band's top, which is out.
TEST_F(Stg26BgTest, TheFountainsPlayTheirWaterQuieterHigherUp) {
    struct Case {
        const char* what;
        VxVector at;
        bool plays;
        int volume;
    } const cases[] = {
        {"north-west, bottom", {-400, -30.1f, 1000}, true, -15},
        {"north-west, top out", {-400, 44.9f, 1000}, false, 0},
        {"north-east, y 0", {400, 0, 1100}, true, -49},  // -15 - 30.1 x 1.1333333 = -49.11
        {"north-east, y 44.8", {400, 44.8f, 1100}, true, -99},
        {"below the first band", {-400, -30.2f, 1000}, false, 0},
        {"south-west, bottom", {-250, 19.9f, 250}, true, -15},
        {"south-east, y 50", {250, 50, 250}, true, -49},  // -15 - 30.1 x 1.1333333
        {"south-east, top out", {250, 94.9f, 250}, false, 0},
        {"north band height in the south", {250, 0, 250}, false, 0},
        {"between the fountains", {0, 0, 1000}, false, 0},
        {"on the edge x -300", {-300, 0, 1000}, false, 0},
        {"on the edge z 930", {-400, 0, 930}, false, 0},
    };
    for (const Case& c : cases) {
        StopAllSoundEffects();
        player_.pos = c.at;
        ResetSoundCallRecord();
        stg26::Stage26BgExec(task_);
        const std::vector<std::string> want =
            c.plays ? std::vector<std::string>{"PlaySoundEffectTimed"} : std::vector<std::string>{};
        EXPECT_EQ(SoundCallSequence(), want) << c.what;
        const SoundChannel* water = Water();
        ASSERT_EQ(water != nullptr, c.plays) << c.what;
        if (c.plays) EXPECT_EQ(water->volumeOffset, c.volume) << c.what;
    }
}

// The four heights climb by their steps to 30, turn there at once and fall
// to 0 again: each stays within 0..30 and reaches both ends.
TEST_F(Stg26BgTest, TheBobbingHeightsTurnAtTheirEnds) {
    player_.pos = {0, 0, 0};
    bool top[4] = {}, bottom[4] = {};
    for (uint32_t f = 0; f < 400; ++f) {
        StageFrameCounter = f;
        const stg26::BobbingState before = stg26::Stage26Bobbing;
        stg26::Stage26BgExec(task_);
        for (int k = 0; k < 4; ++k) {
            const float h = stg26::Stage26Bobbing.height[k];
            EXPECT_GE(h, 0.0f);
            EXPECT_LE(h, 30.0f);
            // A height at an end has turned: the next frame goes the other way.
            if (before.height[k] == 30.0f) EXPECT_LT(h, 30.0f) << k;
            if (h == 30.0f) top[k] = true;
            if (h == 0.0f && f > 0) bottom[k] = true;
        }
    }
    for (int k = 0; k < 4; ++k) EXPECT_TRUE(top[k] && bottom[k]) << k;
}

// c = F mod 60: alpha trunc(c x 63.75) below 5, trunc((59 - c) / 54 x 255)
// from 5 on, over white.
TEST(Stg26PulseTest, ThePulseRisesInFiveFramesAndFadesOverTheRest) {
    struct Case {
        uint32_t frame, alpha;
    } const cases[] = {{0, 0}, {1, 63}, {4, 255}, {5, 255}, {32, 127}, {59, 0}, {64, 255}, {120, 0}};
    for (const Case& c : cases) EXPECT_EQ(stg26::Stage26PulseColour(c.frame), (c.alpha << 24) | 0xFFFFFFu) << c.frame;
}

// ---- Pictures over the sample tree ----

class Stg26PictureTest : public sampletest::SampleTreeScene {
protected:
    void SetUp() override {
        SampleTreeScene::SetUp();
        if (HasFatalFailure()) return;
        savedCamera_ = CameraStates[0];
        CameraStates[0] = &camera_;
        CurrentViewportIndex = 0;
        savedMask_ = LandVisibilityMask[0];
        savedFrame_ = StageFrameCounter;
        savedSplit_ = SplitScreen;
        SplitScreen = 0;
    }
    void TearDown() override {
        CameraStates[0] = savedCamera_;
        LandVisibilityMask[0] = savedMask_;
        StageFrameCounter = savedFrame_;
        SplitScreen = savedSplit_;
        SampleTreeScene::TearDown();
    }
    std::vector<uint8_t> Shoot(const VxVector& eye, const VxVector& look, void (*display)(Task*)) {
        camera_.eye = eye;
        ClearFrame();
        PlaceTestCamera(eye, look);
        display(nullptr);
        return Frame();
    }
    uint32_t At(const std::vector<uint8_t>& picture, const VxVector& eye, const VxVector& look, const VxVector& p) {
        int px = 0, py = 0;
        ProjectWorldPoint(eye, look, p, &px, &py);
        EXPECT_TRUE(px >= 0 && px < 640 && py >= 0 && py < 480);
        if (px < 0 || px >= 640 || py < 0 || py >= 480) return 0xDEADBEEFu;
        return Pixel(picture, px, py);
    }

    CameraState camera_{};
    CameraState* savedCamera_ = nullptr;
    uint32_t savedMask_ = 0, savedFrame_ = 0;
    uint8_t savedSplit_ = 0;
};

int ModuleChannel(uint32_t argb, int shift) { return int((argb >> shift) & 0xFF); }

// Room light A seen in zone 21: its own colour at c = 4 and 5 (opaque),
// nothing at c = 0 and 59 (transparent), half at c = 32; in zone 30 it is
// not drawn; a split screen that excludes the screen draws nothing.
TEST_F(Stg26PictureTest, TheRoomLightPulsesOpaqueAtFourAndFive) {
    const VxVector eye{0.0f, 120.0f, 1180.0f};
    const VxVector look{0.0f, 0.0f, 1.0f};
    const VxVector light{10.0f, 125.0f, 1295.0f};
    const uint32_t c = fixture::kStage26RoomLightAColour;
    const int r = int(c >> 24), g = int((c >> 16) & 0xFF), b = int((c >> 8) & 0xFF);
    LandVisibilityMask[0] = ModuleZoneBit(21);
    for (uint32_t frame : {4u, 5u, 64u, 65u}) {
        StageFrameCounter = frame;
        const uint32_t p = At(Shoot(eye, look, &stg26::Stage26BgDisplay), eye, look, light);
        EXPECT_NEAR(ModuleChannel(p, 16), r, 4) << frame;
        EXPECT_NEAR(ModuleChannel(p, 8), g, 4) << frame;
        EXPECT_NEAR(ModuleChannel(p, 0), b, 4) << frame;
    }
    for (uint32_t frame : {0u, 59u}) {
        StageFrameCounter = frame;
        const uint32_t p = At(Shoot(eye, look, &stg26::Stage26BgDisplay), eye, look, light);
        EXPECT_LE(ModuleChannel(p, 16) + ModuleChannel(p, 8) + ModuleChannel(p, 0), 6) << frame;
    }
    // Frame 32: alpha 127, the vertex alpha 255 x 127 >> 8 = 126.
    StageFrameCounter = 32;
    uint32_t p = At(Shoot(eye, look, &stg26::Stage26BgDisplay), eye, look, light);
    EXPECT_NEAR(ModuleChannel(p, 16), r * 126 / 255, 4);
    EXPECT_NEAR(ModuleChannel(p, 8), g * 126 / 255, 4);
    StageFrameCounter = 4;
    LandVisibilityMask[0] = ModuleZoneBit(30);
    p = At(Shoot(eye, look, &stg26::Stage26BgDisplay), eye, look, light);
    EXPECT_LE(ModuleChannel(p, 16) + ModuleChannel(p, 8) + ModuleChannel(p, 0), 6);
    LandVisibilityMask[0] = ModuleZoneBit(24);
    SplitScreen = 1;
    p = At(Shoot(eye, look, &stg26::Stage26BgDisplay), eye, look, light);
    EXPECT_LE(ModuleChannel(p, 16) + ModuleChannel(p, 8) + ModuleChannel(p, 0), 6);
}

// The pool surface (the sample's square at height 10 about (0, 0, 250)) seen
// from above in zone 3: drawn; not in a zone of neither pool's bits, not with
// the camera under the shallow pool's surface, not on an excluded screen.
TEST_F(Stg26PictureTest, ThePoolSurfaceShowsFromAboveInThePoolZones) {
    const uint32_t c = 0x3060C0FFu;  // the sample square's RGBA
    const VxVector above{0.0f, 120.0f, 100.0f};
    const VxVector look{10.0f, -110.0f, 200.0f};  // towards the probed point
    const VxVector onSurface{10.0f, fixture::kStage26PoolSurfaceHeight, 300.0f};
    auto shows = [&](const VxVector& eye, const VxVector& view) {
        const uint32_t p = At(Shoot(eye, view, &stg26::Stage26PoolSurfaceDisplay), eye, view, onSurface);
        return std::abs(ModuleChannel(p, 16) - int(c >> 24)) <= 4 &&
               std::abs(ModuleChannel(p, 8) - int((c >> 16) & 0xFF)) <= 4 &&
               std::abs(ModuleChannel(p, 0) - int((c >> 8) & 0xFF)) <= 4;
    };
    StageFrameCounter = 3;
    LandVisibilityMask[0] = ModuleZoneBit(3);
    EXPECT_TRUE(shows(above, look));
    LandVisibilityMask[0] = ModuleZoneBit(30);
    EXPECT_TRUE(shows(above, look));
    LandVisibilityMask[0] = ModuleZoneBit(29);
    EXPECT_FALSE(shows(above, look));
    // Under the shallow pool (its surface at 10 over the camera at 8).
    LandVisibilityMask[0] = ModuleZoneBit(3);
    EXPECT_FALSE(shows({0.0f, 8.0f, 100.0f}, {10.0f, 2.0f, 200.0f}));
    SplitScreen = 3;
    EXPECT_FALSE(shows(above, look));
}

// ---- Whole stages over the sample tree ----

int ModuleCountChildren(const Task* task) {
    if (task == nullptr || task->child == nullptr) return 0;
    int n = 0;
    const Task* c = task->child;
    do {
        ++n;
        c = c->next;
    } while (c != nullptr && c != task->child && n < 100);
    return n;
}

constexpr int kModuleMotionIds[fixture::kStage26MotionCount] = {86,  216, 117, 118, 119, 120, 121,
                                                                122, 182, 183, 184, 185, 186, 187};

class Stg26RunTest : public sampletest::SampleTreeScene {
protected:
    void Begin(bool twoPlayer) {
        SetNamedStageMode("stg26", 26);
        CurrentStage = 26;
        DemoMode = 0;
        TwoPlayerMode = twoPlayer ? 1 : 0;
        PlayerCharacter[0] = 4;
        PlayerCharacter[1] = 5;
        ResetCharacterTables();
        PrepareGameSequence();
        ASSERT_TRUE(LoadStageMode());
        ASSERT_NE(CurrentMode, nullptr);
        EXPECT_EQ(std::memcmp(CurrentMode->name, "STG26   ", 8), 0);
    }
    void End() {
        EndStageSession();
        UnloadStageMode();
        ResetStageSession();
        SequenceState = 0;
        FreeAllTasks();
        for (int frame = 0; frame < 10; ++frame) SweepDeferredFree(0);
        SweepDeferredFree(1);
        TwoPlayerMode = 0;
    }
    // The stage played as the session plays "mode:stg26": loaded by name, set
    // up, `frames` logic steps headless, then unloaded; checks what every run
    // must leave behind.
    void Run(bool twoPlayer, int frames) {
        Begin(twoPlayer);
        if (HasFatalFailure()) return;
        CharacterMotionEntry before[fixture::kStage26MotionCount];
        for (int i = 0; i < fixture::kStage26MotionCount; ++i) before[i] = CharacterMotionTable[kModuleMotionIds[i]];
        // A motion another module holds in a free slot stays.
        static uint8_t foreign[64];
        int foreignId = -1;
        for (int i = 0; i < fixture::kStage26MotionCount && foreignId < 0; ++i)
            if (before[i].motion == nullptr) foreignId = kModuleMotionIds[i];
        ASSERT_GE(foreignId, 0);
        CharacterMotionTable[foreignId].motion = reinterpret_cast<VxMotion*>(foreign);
        CharacterMotionTable[foreignId].nodeCount = 7;
        const StageIdleRoutine savedIdle = StageIdleHook;
        StageIdleHook = nullptr;
        InitStageMode();
        EXPECT_NE(LandManagerTask, nullptr);
        EXPECT_EQ(CountTasks(0, "BgClip"), 1);
        EXPECT_EQ(CountTasks(0, "FogExec"), 1);
        EXPECT_EQ(CountTasks(1, "BgExec"), 1);
        EXPECT_EQ(CountTasks(1, "ObjectHideLightManager"), 1);
        EXPECT_EQ(CountTasks(1, "ObjectHideColiManager"), 1);
        EXPECT_EQ(ModuleCountChildren(FindTask(1, "BgExec")), 1);  // the first player's footsteps
        EXPECT_NE(StageIdleHook, nullptr);
        for (int i = 0; i < fixture::kStage26MotionCount; ++i) {
            const int id = kModuleMotionIds[i];
            if (id == foreignId || before[i].motion != nullptr) {
                EXPECT_EQ(CharacterMotionTable[id].motion,
                          id == foreignId ? reinterpret_cast<VxMotion*>(foreign) : before[i].motion)
                    << id;
                continue;
            }
            EXPECT_NE(CharacterMotionTable[id].motion, nullptr) << id;
            EXPECT_EQ(CharacterMotionTable[id].nodeCount, 62) << id;
        }
        EXPECT_EQ(stg26::Stage26FogRecord.farDistance, fixture::kStage26FogFar);
        EXPECT_EQ(stg26::Stage26FogRecord.colour & 0xFFFFFFu, fixture::kStage26FogColour);
        EXPECT_EQ(vxFogSettings.enable, 0);
        const void* initBlocks[] = {StageFrameNow.setData, SetObjectTask, LandManagerTask,
                                    StageFrameNow.backgroundTask};
        StartStageMode();
        SequenceState = 16;
        // The mode's exec, as the first frame runs it: the radar and both
        // robots in one-player play, at their start points.
        stg26::Stage26Exec();
        if (twoPlayer) {
            EXPECT_EQ(stg26::FogRadarTask, nullptr);
            EXPECT_EQ(stg26::PatrolRobots.robots[0], nullptr);
            EXPECT_EQ(stg26::PatrolRobots.robots[1], nullptr);
        } else {
            EXPECT_NE(stg26::FogRadarTask, nullptr);
            ASSERT_NE(stg26::PatrolRobots.robots[0], nullptr);
            ASSERT_NE(stg26::PatrolRobots.robots[1], nullptr);
            EXPECT_EQ(stg26::PatrolRobots.robots[0]->pointIndex, 120);
            EXPECT_EQ(stg26::PatrolRobots.robots[1]->pointIndex, 270);
        }
        const stg26::RobotWork* robots[2] = {stg26::PatrolRobots.robots[0], stg26::PatrolRobots.robots[1]};
        stagetest::StageFrames(frames);
        // Made once: the later runs of the exec make nothing more.
        EXPECT_EQ(CountTasks(2, "ObjectRobotExec"), twoPlayer ? 0 : 2);
        EXPECT_EQ(stg26::PatrolRobots.robots[0], robots[0]);
        EXPECT_EQ(stg26::PatrolRobots.robots[1], robots[1]);
        // Both screens zoned in two-player play, the first alone otherwise.
        for (int s = 0; s < (twoPlayer ? 2 : 1); ++s) {
            ASSERT_NE(CameraStates[s], nullptr);
            EXPECT_EQ(LandVisibilityMask[s], GetStage26Zone(CameraStates[s]->eye)) << s;
        }
        End();
        for (const void* b : initBlocks)
            if (b != nullptr) EXPECT_FALSE(IsLiveGameBlock(static_cast<const uint8_t*>(b) - 4));
        EXPECT_EQ(GameBlocksHeld(), 0u);
        EXPECT_EQ(StageIdleHook, nullptr);
        for (int i = 0; i < fixture::kStage26MotionCount; ++i) {
            const int id = kModuleMotionIds[i];
            if (id == foreignId || before[i].motion != nullptr) continue;
            EXPECT_EQ(CharacterMotionTable[id].motion, nullptr) << id;
            EXPECT_EQ(CharacterMotionTable[id].nodeCount, 0) << id;
        }
        EXPECT_EQ(CharacterMotionTable[foreignId].motion, reinterpret_cast<VxMotion*>(foreign));
        CharacterMotionTable[foreignId] = {};
        StageIdleHook = savedIdle;
    }
};

TEST_F(Stg26RunTest, OnePlayerRunsSixHundredFramesAndFreesCleanly) { Run(false, 600); }

TEST_F(Stg26RunTest, TwoPlayersRunSixHundredFramesAndFreeCleanly) { Run(true, 600); }

// The darkness hook: taken only when empty, and given back only while it is
// still the stage's.
TEST_F(Stg26RunTest, TheDarknessHookIsTakenWhenEmptyAndLeftWhenAnothers) {
    const StageIdleRoutine foreign = [](PlayerWork*) { return int32_t(7); };
    Begin(false);
    if (HasFatalFailure()) return;
    StageIdleHook = foreign;
    InitStageMode();
    EXPECT_EQ(StageIdleHook, foreign);
    End();
    EXPECT_EQ(StageIdleHook, foreign);
    Begin(false);
    if (HasFatalFailure()) return;
    StageIdleHook = nullptr;
    InitStageMode();
    ASSERT_NE(StageIdleHook, nullptr);
    // The stage's hook answers for the first player's hiding light.
    stg26::HideLightStates.state[0] = 1;
    EXPECT_EQ(StageIdleHook(nullptr), 1);
    stg26::HideLightStates.state[0] = 0;
    EXPECT_EQ(StageIdleHook(nullptr), 0);
    // Another module's hook put in while the stage runs stays after the free.
    StageIdleHook = foreign;
    End();
    EXPECT_EQ(StageIdleHook, foreign);
    StageIdleHook = nullptr;
}

// The floating dirt: after every update each of the 1,270 points lies within
// 100 of the midpoint of player and camera, as both move; the fog display
// above the pools freezes and hides it, under them it drifts again.
TEST_F(Stg26RunTest, TheDirtStaysWithinItsSphereAndFreezesAboveThePools) {
    Begin(false);
    if (HasFatalFailure()) return;
    InitStageMode();
    StartStageMode();
    SequenceState = 16;
    stagetest::StageFrames(2);
    Task* dirt = stg26::Stage26DirtTask;
    ASSERT_NE(dirt, nullptr);
    EXPECT_EQ(CountTasks(1, "MizugomiExec"), 1);
    stg26::DirtRecord* r = stg26::DirtRecordOf(dirt);
    ASSERT_NE(r, nullptr);
    ASSERT_EQ(r->count, stg26::kDirtPoints);
    ASSERT_NE(PlayerObjectWorks[0], nullptr);
    ASSERT_NE(CameraStates[0], nullptr);
    // Under the shallow pool: the fog display shows the dirt.
    stg26::DirtHidden(dirt) = 1;
    CameraStates[0]->eye = {0.0f, 5.0f, 100.0f};
    CurrentViewportIndex = 0;
    stg26::Stage26FogDisplay(nullptr);
    EXPECT_EQ(stg26::DirtHidden(dirt), 0);
    std::vector<VxVector> before(r->points, r->points + r->count);
    for (int step = 0; step < 300; ++step) {
        // The player runs about and jumps between updates.
        PlayerObjectWorks[0]->pos = {40.0f * std::sin(step * 0.05f), 30.0f * std::sin(step * 0.3f),
                                     100.0f + step * 3.0f};
        stg26::DirtHidden(dirt) = 0;
        stg26::MizugomiExec(dirt);
        ASSERT_EQ(stg26::Stage26DirtTask, dirt);
        VxVector m{};
        GetPlayerCameraMidpoint(&m);
        EXPECT_FLOAT_EQ(dirt->objectWork->pos.x, m.x);
        EXPECT_FLOAT_EQ(dirt->objectWork->pos.z, m.z);
        int outside = 0;
        for (int i = 0; i < r->count; ++i) {
            const VxVector& p = r->points[i];
            if (p.x * p.x + p.y * p.y + p.z * p.z > 100.0f * 100.0f * 1.0001f) ++outside;
        }
        ASSERT_EQ(outside, 0) << step;
    }
    // The points moved.
    int moved = 0;
    for (int i = 0; i < r->count; ++i) moved += std::memcmp(&before[size_t(i)], &r->points[i], sizeof(VxVector)) != 0;
    EXPECT_GT(moved, stg26::kDirtPoints / 2);
    // Above the pools the fog display hides it: an update then leaves the
    // points as they are.
    CameraStates[0]->eye = {0.0f, 300.0f, 1000.0f};
    stg26::Stage26FogDisplay(nullptr);
    EXPECT_EQ(stg26::DirtHidden(dirt), 1);
    before.assign(r->points, r->points + r->count);
    stg26::MizugomiExec(dirt);
    EXPECT_EQ(std::memcmp(before.data(), r->points, sizeof(VxVector) * size_t(r->count)), 0);
    // Freed, it gives back its points and record and clears its slot.
    const void* points = r->points;
    const void* record = r;
    FreeTask(dirt);
    SweepDeferredFree(1);
    EXPECT_EQ(stg26::Stage26DirtTask, nullptr);
    EXPECT_FALSE(IsLiveGameBlock(static_cast<const uint8_t*>(points) - 4));
    EXPECT_FALSE(IsLiveGameBlock(static_cast<const uint8_t*>(record) - 4));
    End();
    EXPECT_EQ(GameBlocksHeld(), 0u);
}

// The dirt drawn in play shows its own texture (the sample's list names a
// texture of "objtex_stg26", all of colour A0 90 70) under its colour
// 80 90 50: each channel the product over 255, whatever texture was drawn
// before it (here the grey one of the background's list).
TEST_F(Stg26RunTest, TheDirtShowsItsOwnTextureNotTheLastOne) {
    Begin(false);
    if (HasFatalFailure()) return;
    InitStageMode();
    Task* dirt = stg26::Stage26DirtTask;
    ASSERT_NE(dirt, nullptr);
    stg26::DirtRecord* r = stg26::DirtRecordOf(dirt);
    ASSERT_NE(r, nullptr);
    for (int32_t i = 0; i < r->count; ++i) r->points[i] = {0.0f, 0.0f, 0.0f};
    stg26::DirtHidden(dirt) = 0;
    const VxVector at{0.0f, 500.0f, 0.0f};
    dirt->objectWork->pos = at;
    const VxVector eye{0.0f, 500.0f, -5.0f};
    const VxVector look{0.0f, 0.0f, 1.0f};
    auto* grey = static_cast<VxTexlist*>(QTX_GetDataDllSymbol("texlist_bgtex26"));
    ASSERT_NE(grey, nullptr);

    ClearFrame();
    PlaceTestCamera(eye, look);
    vxSetTexlist(grey);
    vxSetTextureNum(0);
    stg26::MizugomiDisplay(dirt);
    const std::vector<uint8_t> picture = Frame();
    int px = 0, py = 0;
    ProjectWorldPoint(eye, look, at, &px, &py);
    const uint32_t p = Pixel(picture, px, py);
    EXPECT_NEAR(ModuleChannel(p, 16), 0xA0 * 0x80 / 255, 4);
    EXPECT_NEAR(ModuleChannel(p, 8), 0x90 * 0x90 / 255, 4);
    EXPECT_NEAR(ModuleChannel(p, 0), 0x70 * 0x50 / 255, 4);
    End();
}

// The light and fog files replace the built-in lights and fill the fog
// record; without them the stage keeps light B (diffuse 0.75) in entry 1 and
// light A in entries 2 and 3 (the common light loader empties entry 0 before
// it reads), and its fog record is the no-fog one.
TEST_F(Stg26RunTest, WithoutTheLightAndFogFilesTheBuiltInLightsStand) {
    Begin(false);
    if (HasFatalFailure()) return;
    InitStageMode();
    EXPECT_FLOAT_EQ(StageLights[0].diffuse, 0.8f);  // the sample file's light
    EXPECT_EQ(stg26::Stage26FogRecord.farDistance, fixture::kStage26FogFar);
    End();
    const std::filesystem::path data = std::filesystem::path(tree_->Root()) / "resource" / "gd_PC";
    ASSERT_TRUE(std::filesystem::remove(data / "stg26_light.bin"));
    ASSERT_TRUE(std::filesystem::remove(data / "stg26_fog.bin"));
    QTX_FlushPathCache();
    Begin(false);
    if (HasFatalFailure()) return;
    InitStageMode();
    for (int i : {1, 2, 3}) {
        EXPECT_FLOAT_EQ(StageLights[i].diffuse, 0.75f) << i;
        EXPECT_FLOAT_EQ(StageLights[i].ambient, 0.3f) << i;
        EXPECT_FLOAT_EQ(StageLights[i].dir[0], 0.2f) << i;
        EXPECT_FLOAT_EQ(StageLights[i].dir[1], -1.0f) << i;
        EXPECT_FLOAT_EQ(StageLights[i].dir[2], 0.3f) << i;
    }
    EXPECT_GE(stg26::Stage26FogRecord.farDistance, kFogOffDistance);
    EXPECT_EQ(vxFogSettings.enable, 0);
    StartStageMode();
    SequenceState = 16;
    stagetest::StageFrames(60);
    End();
    EXPECT_EQ(GameBlocksHeld(), 0u);
}

// Without a data module the stage starts with the land off and frees again.
TEST_F(Stg26RunTest, WithoutADataModuleTheStageRunsWithTheLandOff) {
    ReleaseDataModule();
    CurrentStage = 26;
    TwoPlayerMode = 0;
    stg26::Stg26Mode.init();
    EXPECT_EQ(LandManagerTask, nullptr);
    EXPECT_NE(SetObjectTask, nullptr);
    for (int step = 0; step < 30; ++step) {
        stg26::Stage26Exec();
        for (int32_t level = 0; level <= 5; ++level) ExecTaskLevel(level);
        SweepDeferredFree(0);
    }
    stg26::Stg26Mode.free();
    EXPECT_EQ(SetObjectTask, nullptr);
    FreeAllTasks();
    SweepDeferredFree(1);
    EXPECT_EQ(CharacterMotionTable[216].motion, nullptr);
}

// ---- The object list ----

TEST(Stg26ObjectListTest, TheRowsCarryTheirFlagsRangesAndKinds) {
    const ObjectList* list = stg26::Stage26ObjectList();
    ASSERT_EQ(list->count, 94u);
    struct Row {
        int index;
        const char* name;
        uint8_t work;
        uint16_t flags;
        float range;
    } const rows[] = {
        {0, "RING   ", 0x02, 0x10, 0},
        {1, "RING_LINEAR", 0x02, 0x20, 0},
        {6, "BIGJUMP   ", 0x06, 0, 0},
        {8, "SAVEPOINT", 0x0E, 0, 0},
        {10, "ITEMBOX   ", 0x02, 0x30, 0},
        {15, "GEMSTONE", 0x02, 0x84, 0},
        {17, "ORI", 0x02, 0x01, 450},
        {21, "ROCKET   ", 0x06, 0, 0},
        {25, "MSGER", 0x03, 0, 0},
        {31, "PSKULL", 0x03, 0, 0},
        {37, "BRAKDAI", 0x06, 0x01, 1000},
        {38, "VAZEDID", 0x06, 0, 0},
        {39, "KDWARPHOLE", 0x02, 0x04, 0},
        {41, "KDITEMBOX", 0x02, 0x30, 0},
        {43, "KDDRNGC", 0x02, 0x20, 0},
        {53, "BUNCHIN", 0x06, 0, 0},
        {57, "E TALVE", 0x02, 0x04, 0},
        {58, "LIGHT SW", 0x02, 0, 0},
        {60, "FIREPOT", 0x02, 0, 0},
        {68, "SNAKEPOT", 0x02, 0, 0},
        {69, "DMYOBJ", 0x02, 0, 0},
        {75, "HIDELIGHT", 0x02, 0, 0},
        {81, "E GHOST", 0x02, 0x04, 0},
        {83, "SG_ITEMBOX", 0x02, 0x31, 300},
        {84, "SG_RING", 0x02, 0x11, 300},
        {87, "SG_SEARCHBOX", 0x02, 0x01, 300},
        {89, "VASE", 0x03, 0, 0},
        {91, "G LIGHT SW", 0x02, 0x01, 1000},
        {92, "BOLL THE MOLE", 0x02, 0x04, 0},
        {93, "NOCOLSKULL", 0x02, 0, 0},
    };
    for (const Row& r : rows) {
        const ObjectListRow& row = list->rows[r.index];
        EXPECT_STREQ(row.name, r.name) << r.index;
        EXPECT_EQ(row.workFlags, r.work) << r.index;
        EXPECT_EQ(row.flags, r.flags) << r.index;
        EXPECT_EQ(row.rangeSquared, r.range * r.range) << r.index;
    }
    for (uint32_t i = 0; i < list->count; ++i) {
        EXPECT_EQ(list->rows[i].level, 2) << i;
        EXPECT_NE(list->rows[i].load, nullptr) << i;
    }
    // The stage's own kinds and the shared ones.
    EXPECT_EQ(list->rows[60].load, &::LoadObjectFirePot);
    EXPECT_EQ(list->rows[61].load, &::LoadObjectMouth);
    EXPECT_EQ(list->rows[64].load, &LoadObjectTreasure);
    EXPECT_EQ(list->rows[67].load, &LoadObjectCoffin);
    EXPECT_EQ(list->rows[75].load, &stg26::LoadObjectHideLight);
    EXPECT_EQ(list->rows[76].load, &stg26::LoadObjectHideColi);
    EXPECT_EQ(list->rows[91].load, &ObjectGlobalLightSwitch);
    EXPECT_EQ(list->rows[65].load, &stg26::LoadObjectStore);
    EXPECT_EQ(list->rows[74].load, &stg26::LoadObjectSpinner);
    EXPECT_EQ(list->rows[68].load, &stg26::LoadObjectSnakePot);
    EXPECT_EQ(list->rows[70].load, &stg26::LoadObjectTaimatsu);
    EXPECT_EQ(list->rows[77].load, &stg26::LoadObjectPropeller);
    EXPECT_EQ(list->rows[90].load, &stg26::LoadObjectWarpColi);
}

}  // namespace
