// Stage 10's launch missile, driven frame by frame over a data module of its
// own (the sample writer's missile records, the stage's two track names): the
// load; the countdown without a grab (voices, the nearest player lost at
// counter 120, the end state's music in order, the task's end); the grabs'
// scores and the timer's values; boarding, the climb and the release heights
// with the throw; the cameras (orbit, climb and release paths) and their
// values; the shakes, vibrations, exhaust, pad debris, ripples, the cloud
// layer and the clear colour; the destructor's music (none while the stage
// itself is freed) and a second missile that never becomes the stage's; and
// by pixels the standing, flying and plain models, the backdrop and the
// whitening. Expected values come from the missile's rules, worked out here.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "platform/crt.h"
#include "port/qtx_datadll.h"
#include "port/render/frame_end.h"
#include "port/shell_state.h"
#include "port/vx_angle.h"
#include "port/vx_chunk.h"
#include "port/vx_object.h"
#include "port/vx_dlist.h"
#include "port/vx_view.h"
#include "src/camera/camera.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/hud_hooks.h"
#include "src/kernel/hud_state.h"
#include "src/kernel/main_gc.h"
#include "src/kernel/memory.h"
#include "src/kernel/particlecore.h"
#include "src/kernel/sequence.h"
#include "src/kernel/stage_session.h"
#include "src/kernel/stage_data.h"
#include "src/kernel/task.h"
#include "src/kernel/world_freeze.h"
#include "src/land/c_colli.h"
#include "src/object/crash3d.h"
#include "src/object/ef_particles.h"
#include "src/object/set.h"
#include "src/player/player.h"
#include "src/player/player_flags.h"
#include "src/player/player_input.h"
#include "src/player/player_miss.h"
#include "src/sound/adx.h"
#include "src/sound/sound.h"
#include "src/stagecommon/water_surface.h"
#include "src/stg10/dock_state.h"
#include "src/stg10/missile.h"
#include "src/stg10/stg10_data.h"
#include "support/player_slots.h"
#include "support/plain_sound_table.h"
#include "support/resource_tree.h"
#include "tests/support/effect_scene.h"
#include "tests/support/low_object.h"
#include "tests/support/model_scene.h"
#include "tools/fixture/pe_writer.h"
#include "tools/fixture/sample_stage10_missile.h"

namespace {

constexpr const char* kMissileFirstTrackName = "stg10a.adx";
constexpr const char* kMissileSecondTrackName = "stg10b.adx";
// The missile stands here, its pad's pieces round it.
constexpr float kMissilePad[3] = {4400.0f, 0.0f, -9800.0f};
constexpr double kMissileTurnRadians = 2.0 * 3.14159265358979323846 / 65536.0;

// The handles' centres and third angles as the missile's shape table gives them.
struct MissileTestHandle {
    double x, y, z;
    int32_t third;
};
constexpr MissileTestHandle kMissileTestHandles[2] = {{0.0, 321.0, -88.25, 0x4000}, {88.25, 616.75, 0.0, 0}};

// v turned about y by a (x' = x cos + z sin, z' = z cos - x sin).
VxVector MissileTurnY(double x, double y, double z, int32_t a) {
    const double c = std::cos(a * kMissileTurnRadians), s = std::sin(a * kMissileTurnRadians);
    return {float(x * c + z * s), float(y), float(z * c - x * s)};
}

VxVector MissileHeldAt(const VxVector& pos, int32_t yaw, int handle) {
    const MissileTestHandle& h = kMissileTestHandles[handle];
    const VxVector t = MissileTurnY(h.x, h.y, h.z, yaw);
    return {pos.x + t.x, pos.y + t.y - 10.0f, pos.z + t.z};
}

// Σ sin(t f) a over the four rows, t taken to 16 bits.
double MissileFourSines(int32_t t, const double (&rows)[4][2]) {
    double s = 0.0;
    for (const auto& r : rows) s += std::sin(double(uint32_t(t) & 0xFFFF) * r[0] * kMissileTurnRadians) * r[1];
    return s;
}
constexpr double kMissileCountdownRows[3][4][2] = {{{5630, 0.4}, {1024, 0.19}, {204, 0.3}, {52, 0.2}},
                                                   {{5630, 0.3}, {1864, 0.19}, {242, 0.3}, {68, 0.2}},
                                                   {{2337, 0.31}, {1864, 0.3}, {153, 0.3}, {60, 0.1}}};
constexpr double kMissileLaunchRows[3][4][2] = {{{11261, 0.4}, {2048, 0.19}, {408, 0.3}, {105, 0.2}},
                                                {{11261, 0.3}, {3728, 0.19}, {485, 0.3}, {137, 0.2}},
                                                {{4674, 0.31}, {3728, 0.3}, {306, 0.3}, {121, 0.1}}};

// What the HUD hooks were asked.
std::vector<HudNumber> gMissileNumbers;
std::vector<int32_t> gMissileScores;
void RecordMissileNumber(const HudNumber* n) { gMissileNumbers.push_back(*n); }
void RecordMissileScore(int32_t points) { gMissileScores.push_back(points); }

// The music routines of the call record, in order.
std::vector<std::string> MissileMusicCalls() {
    std::vector<std::string> out;
    for (const std::string& r : SoundCallSequence())
        if (r.find("Bgm") != std::string::npos) out.push_back(r);
    return out;
}

// The data module the tests load: the sample writer's missile records and the
// stage's two track names.
std::vector<uint8_t> MissileTestModule() {
    fixture::PeDataModuleBuilder b;
    fixture::AddStage10MissileData(b, kMissilePad);
    b.Export(StageModuleDataName(StageModuleData::Music, 10), b.AddString(kMissileFirstTrackName));
    b.Export(Stg10DataName(Stg10Data::SecondTrack), b.AddString(kMissileSecondTrackName));
    return b.Build();
}

int MissileCountTasksNamed(const char* name) {
    int n = 0;
    for (int level = 0; level < kTaskLevelCount; ++level) {
        Task* first = TaskLevelHeads[level];
        for (Task* t = first; t != nullptr;) {
            if (t->name != nullptr && std::strcmp(t->name, name) == 0) ++n;
            t = t->next;
            if (t == first) break;
        }
    }
    return n;
}

bool MissileTaskAlive(const Task* task) {
    Task* first = TaskLevelHeads[2];
    for (Task* t = first; t != nullptr;) {
        if (t == task) return true;
        t = t->next;
        if (t == first) break;
    }
    return false;
}

int MissileLiveParticles(int32_t emitter) {
    int n = 0;
    for (ParticleNode* p = CommonEmitter(emitter)->particles; p != nullptr; p = p->next) ++n;
    return n;
}

class MissileTest : public ::testing::Test {
protected:
    void SetUp() override {
        InstallAllocatorTable();
        FreeAllTasks();
        SweepDeferredFree(1);
        tree_ = std::make_unique<testtree::ResourceTree>();
        tree_->Write("resource/gd_PC/DLL/Win32/Data_DLL.dll", MissileTestModule());
        ASSERT_EQ(LoadDataModule(), 1);
        baseHeld_ = GameBlocksHeld();
        slots_.Take(true, true);
        CollisionResetAll();
        sound_.Start({0}, 32);
        SetBgm("");
        ResetSoundCallRecord();
        savedHud_ = HudCalls;
        HudCalls.drawNumber = &RecordMissileNumber;
        HudCalls.showTechniqueScore = &RecordMissileScore;
        gMissileNumbers.clear();
        gMissileScores.clear();
        for (auto& o : Stg10DataOverride) o = nullptr;
        ClearDockState();
        StageEnded = 0;
        TwoPlayerMode = 0;
        savedPauseLocked_ = PauseLocked;
        savedClockStopped_ = StageClockStopped;
        savedFrame_ = GlobalFrameCounter;
        GlobalFrameCounter = 1;
        WorldFreeze = 0;
        savedWidth_ = ScreenWidth;
        savedHeight_ = ScreenHeight;
        savedAverage_ = BackColorAverageEnabled;
        BackColorAverageEnabled = 1;
        vxSetBackColor(0, 0, 0);
        for (ControlRecord& c : ControlRecords) c.pressed = 0;
        StartCamera(1);
        CameraBlocks[0].state.eye = {kMissilePad[0], 300.0f, kMissilePad[2] + 600.0f};
        crt::srand(1007);
        MakePlayer(0, {kMissilePad[0] + 50.0f, 0.0f, kMissilePad[2]});
    }
    void TearDown() override {
        FreeEverything();
        FreeCamera();
        ClearDockState();
        for (auto& o : Stg10DataOverride) o = nullptr;
        for (ControlRecord& c : ControlRecords) c.pressed = 0;
        HudCalls = savedHud_;
        sound_.Stop();
        SetBgm("");
        StageEnded = 0;
        GlobalFrameCounter = savedFrame_;
        ScreenWidth = savedWidth_;
        ScreenHeight = savedHeight_;
        vxSetBackColor(0, 0, 0);
        BackColorAverageEnabled = savedAverage_;
        slots_.Restore();
        SweepDeferredFree(1);
        EXPECT_EQ(GameBlocksHeld(), baseHeld_);
        PauseLocked = savedPauseLocked_;
        StageClockStopped = savedClockStopped_;
        ReleaseDataModule();
        tree_.reset();
    }
    // Every task gone (the player records are the test's: their tasks give
    // them back first) and the players' slots cleared.
    void FreeEverything() {
        for (Task*& p : players_) {
            if (p != nullptr) p->userWork = nullptr;
            p = nullptr;
        }
        FreeAllTasks();
        SweepDeferredFree(1);
        for (int p = 0; p < 2; ++p) {
            PlayerTasks[p] = nullptr;
            PlayerObjectWorks[p] = nullptr;
            PlayerWorks[p] = nullptr;
            PlayerVelocityWorks[p] = nullptr;
        }
    }
    // The same, then the camera task and player 0 made again.
    void ResetWorld() {
        FreeEverything();
        CameraTask = nullptr;
        FreeCamera();
        StartCamera(1);
        CameraBlocks[0].state.eye = {kMissilePad[0], 300.0f, kMissilePad[2] + 600.0f};
        MakePlayer(0, {kMissilePad[0] + 50.0f, 0.0f, kMissilePad[2]});
    }

    // Player p: a level-1 task of kind 1 with its records and a body sphere
    // (radius 5) centred on its position.
    Task* MakePlayer(int p, VxVector pos) {
        Task* t = CreateTaskWithWorks(kTaskWorkObject | kTaskWorkVelocity, 1, &EmptyFunction, "player");
        if (t == nullptr) return nullptr;
        works_[p] = PlayerWork{};
        works_[p].playerNumber = int8_t(p);
        t->objectWork->kind = 1;
        t->objectWork->pos = pos;
        t->userWork = reinterpret_cast<TaskUserWork*>(&works_[p]);
        static const CollisionShape body = {0, kShapeSphere, 0x70, 0, 0, {0, 0, 0}, 5, 0, 0, 0, 0, 0};
        CollisionInit(t, &body, 1, 0);
        PlayerTasks[p] = t;
        PlayerObjectWorks[p] = t->objectWork;
        PlayerVelocityWorks[p] = t->velocityWork;
        PlayerWorks[p] = &works_[p];
        players_[p] = t;
        return t;
    }
    // A placement's missile task as the placement manager makes it (slot range
    // 2,250,000), loaded.
    Task* MakeMissile(VxVector at = {kMissilePad[0], kMissilePad[1], kMissilePad[2]}, int32_t yaw = 0,
                      float scaleX = 200.0f) {
        Task* t = CreateTaskWithWorks(kTaskWorkObject, 2, &ObjectMissile, "QDMISSILE");
        if (t == nullptr) return nullptr;
        t->objectWork->pos = at;
        t->objectWork->ang = {0, yaw, 0};
        t->objectWork->scale = {scaleX, 0.0f, 0.0f};
        SetObjectSlot& slot = slotList_.emplace_back();
        slot.flags = kSetSlotLoaded | kSetSlotActive;
        slot.task = t;
        slot.unloadRangeSquared = 2250000.0f;
        t->setEntry = &slot;
        t->exec(t);
        return t;
    }
    // One frame of the missile (the collision pass leaves its hits as set).
    static void Step(Task* t) {
        ++GlobalFrameCounter;
        t->exec(t);
    }
    static void StepTo(Task* t, uint8_t state, uint16_t counter, int guard = 3000) {
        for (int i = 0; i < guard && !(t->objectWork->action == state && t->objectWork->spare == counter); ++i) Step(t);
    }
    // A touch of the missile's shape by player p this frame.
    void Touch(Task* missile, uint8_t shape, int p = 0) {
        CollisionRecord* r = missile->objectWork->collision;
        r->flags |= kCollisionTouched;
        r->hitCount = 1;
        r->hits[0] = {shape, 0, 0, players_[p]};
    }
    static void Untouch(Task* missile) {
        CollisionRecord* r = missile->objectWork->collision;
        r->flags &= uint16_t(~kCollisionTouched);
        r->hitCount = 0;
    }
    // A missile in state s at counter c with a rider on handle h; player 0
    // stands beside it (so that it is in range).
    Task* MissileIn(uint8_t s, uint16_t c, uint8_t h = 1,
                    VxVector at = {kMissilePad[0], kMissilePad[1], kMissilePad[2]}) {
        players_[0]->objectWork->pos = {at.x + 50.0f, at.y, at.z};
        Task* t = MakeMissile(at);
        t->objectWork->action = s;
        t->objectWork->spare = c;
        t->objectWork->nextAction = h;
        t->objectWork->character = 0;
        return t;
    }
    static int Channels(int effect, uint32_t owner) {
        int n = 0;
        for (const SoundChannel& c : SoundChannels)
            if ((c.state & kChannelUsed) && c.effect == effect && c.owner == owner) ++n;
        return n;
    }

    std::unique_ptr<testtree::ResourceTree> tree_;
    size_t baseHeld_ = 0;
    sampletest::PlayerSlotsAside slots_;
    soundtest::PlainSoundTables sound_;
    HudHooks savedHud_{};
    std::list<SetObjectSlot> slotList_;
    Task* players_[2] = {};
    PlayerWork works_[2]{};
    uint32_t savedFrame_ = 0;
    float savedWidth_ = 0, savedHeight_ = 0;
    int32_t savedAverage_ = 0;
    uint8_t savedPauseLocked_ = 0, savedClockStopped_ = 0;
};

// ---- The load ----

TEST_F(MissileTest, TheLoadInstallsItsRoutinesShapesAndRecord) {
    Task* t = MakeMissile();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->exec, &ObjectMissileExec);
    EXPECT_EQ(t->display, &ObjectMissileDisplay);
    EXPECT_EQ(t->display4, &ObjectMissileDisplayTimer);
    EXPECT_EQ(t->destructor, &ObjectMissileDestructor);
    EXPECT_EQ(DockMissile, t);
    const MissileWork* w = MissileWorkOf(t);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->baseHeight, kMissilePad[1]);
    EXPECT_EQ(w->climbSpeed, 0.0f);
    EXPECT_EQ(w->cameraLayer, -1);
    EXPECT_EQ(w->voiceStream, -1);
    EXPECT_EQ(w->cloudLayer, nullptr);
    const CollisionRecord* r = t->objectWork->collision;
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->collisionClass, 4);
    ASSERT_EQ(r->shapeCount, 3);
    struct Shape {
        uint8_t form;
        VxVector centre;
        float a, b;
        int32_t third;
    } const want[3] = {{kShapeCapsule, {0, 460, 0}, 75, 385, 0},
                       {kShapeSphere, {0, 321, -88.25f}, 10, 0, 0x4000},
                       {kShapeSphere, {88.25f, 616.75f, 0}, 10, 0, 0}};
    for (int i = 0; i < 3; ++i) {
        const CollisionShape& s = r->shapes[i];
        EXPECT_EQ(s.form, want[i].form) << i;
        EXPECT_EQ(s.kind, 0) << i;
        EXPECT_EQ(s.classMask, 0x77) << i;
        EXPECT_EQ(s.flags, 0u) << i;
        EXPECT_FLOAT_EQ(s.centre.x, want[i].centre.x) << i;
        EXPECT_FLOAT_EQ(s.centre.y, want[i].centre.y) << i;
        EXPECT_FLOAT_EQ(s.centre.z, want[i].centre.z) << i;
        EXPECT_FLOAT_EQ(s.a, want[i].a) << i;
        EXPECT_FLOAT_EQ(s.b, want[i].b) << i;
        EXPECT_EQ(s.angleZ, want[i].third) << i;
    }
    // A second missile loads and runs, but the stage's stays the first.
    Task* second = MakeMissile({kMissilePad[0] + 300.0f, 0.0f, kMissilePad[2]});
    EXPECT_EQ(second->exec, &ObjectMissileExec);
    EXPECT_EQ(DockMissile, t);
    players_[0]->objectWork->pos = {kMissilePad[0] + 300.0f, 0.0f, kMissilePad[2]};
    Step(second);
    EXPECT_EQ(second->objectWork->action, kMissileCountdown);
    EXPECT_EQ(DockMissileState(), kMissileWaiting);
    FreeTask(second);
    EXPECT_EQ(DockMissile, t);
    FreeTask(t);
    EXPECT_EQ(DockMissile, nullptr);
}

TEST_F(MissileTest, OutOfRangeTheLoadEndsTheTask) {
    players_[0]->objectWork->pos = {kMissilePad[0] + 1600.0f, 0.0f, kMissilePad[2]};
    Task* t = MakeMissile();
    EXPECT_EQ(t->exec, &FreeTask);
    EXPECT_EQ(DockMissile, nullptr);
    EXPECT_EQ(MissileWorkOf(t), nullptr);
}

// ---- Without a grab ----

TEST_F(MissileTest, WithoutAGrabTheMissileLeavesAloneAndTheNearestPlayerIsLost) {
    players_[0]->objectWork->pos = {kMissilePad[0] + 400.0f, 0.0f, kMissilePad[2]};  // beyond 200 + 100
    Task* t = MakeMissile();
    Step(t);
    EXPECT_EQ(t->objectWork->action, kMissileWaiting);
    players_[0]->objectWork->pos = {kMissilePad[0] + 299.0f, 0.0f, kMissilePad[2]};
    Step(t);
    EXPECT_EQ(t->objectWork->action, kMissileCountdown);
    EXPECT_EQ(t->objectWork->spare, 0);
    EXPECT_EQ(LastVoiceRequested(), 1920);
    StepTo(t, kMissileCountdown, 240);
    EXPECT_EQ(LastVoiceRequested(), 1920);
    Step(t);
    EXPECT_EQ(LastVoiceRequested(), 1921);
    StepTo(t, kMissileCountdown, 900);
    EXPECT_EQ(t->objectWork->action, kMissileCountdown);
    Step(t);
    EXPECT_EQ(t->objectWork->action, kMissileLaunchAlone);
    EXPECT_EQ(t->objectWork->spare, 0);
    EXPECT_EQ(LastVoiceRequested(), 1922);
    // Player 1 stands nearer than player 0: he is the one lost.
    MakePlayer(1, {kMissilePad[0] + 20.0f, 0.0f, kMissilePad[2]});
    StepTo(t, kMissileLaunchAlone, 120);
    EXPECT_EQ(works_[1].status & kPlayerStatusMissed, 0);
    Step(t);
    EXPECT_NE(works_[1].status & kPlayerStatusMissed, 0);
    EXPECT_EQ(works_[0].status & kPlayerStatusMissed, 0);
    StepTo(t, kMissileLaunchAlone, 600);
    EXPECT_EQ(t->objectWork->action, kMissileLaunchAlone);
    Step(t);
    EXPECT_EQ(t->objectWork->action, kMissileEnd);
    EXPECT_EQ(t->objectWork->spare, 0);
    // The next frame changes the music, in this order, to the second track.
    CreateAdxTask();
    ASSERT_NE(GetAdxTaskWork(), nullptr);
    GetAdxTaskWork()->level = -500;
    ResetSoundCallRecord();
    Step(t);
    const std::vector<std::string> order = {"StopBgm", "SetBgmVolume", "SetBgm", "PlayBgm"};
    EXPECT_EQ(MissileMusicCalls(), order);
    EXPECT_EQ(GetAdxTaskWork()->level, 0);
    EXPECT_EQ(CurrentBgmName(), kMissileSecondTrackName);
    // The task ends once its counter passes 30.
    StepTo(t, kMissileEnd, 30);
    EXPECT_EQ(t->exec, &ObjectMissileExec);
    Step(t);
    EXPECT_EQ(t->exec, &FreeTask);
    ExecTaskLevel(2);
    EXPECT_FALSE(MissileTaskAlive(t));
    EXPECT_EQ(DockMissile, nullptr);
}

TEST_F(MissileTest, AtCounter120NoPlayerIsLostWhileAMissRunsOrWhenHeIsDown) {
    struct Case {
        const char* name;
        bool missRuns, down;
        bool lost;
    } const cases[] = {
        {"nobody else down", false, false, true},
        {"a miss already runs", true, false, false},
        {"the nearest is down already", false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Task* t = MissileIn(kMissileLaunchAlone, 119);
        Task* watcher = nullptr;
        Task* child = nullptr;
        if (c.missRuns) {
            watcher = CreateTask(1, &EmptyFunction, "watcher");
            child = CreateChildTask(0, &EmptyFunction, watcher);
            CurrentDeathZoneTask = watcher;
        }
        works_[0].status = c.down ? kPlayerStatusMissed : 0;
        players_[0]->objectWork->nextAction = 0;
        Step(t);  // counter 119 -> 120
        EXPECT_EQ(players_[0]->objectWork->nextAction, 0);
        Step(t);  // at 120
        EXPECT_EQ(players_[0]->objectWork->nextAction == 37, c.lost);
        CurrentDeathZoneTask = nullptr;
        if (watcher != nullptr) FreeTask(watcher);
        (void)child;
        FreeTask(t);
        works_[0].status = 0;
    }
}

// ---- Grabs and the timer ----

TEST_F(MissileTest, AGrabScoresByItsHandleAndCounter) {
    struct Case {
        uint8_t shape;
        uint16_t counter;
        int32_t score;  // 0: none shown
    } const cases[] = {
        {2, 0, 1500},  {2, 880, 1500}, {1, 0, 800},   {1, 539, 800},
        {1, 540, 400}, {1, 659, 400},  {1, 779, 200}, {1, 780, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "shape " << int(c.shape) << " counter " << c.counter);
        Task* t = MissileIn(kMissileCountdown, c.counter, 0);
        gMissileScores.clear();
        Touch(t, c.shape);
        Task* box = CreateTaskWithWorks(kTaskWorkObject, 2, &EmptyFunction, "box");
        box->objectWork->flags = 0x8000;
        works_[0].carriedObject = box;
        players_[0]->objectWork->flags = kPlayerFlagCarrying;
        Step(t);
        EXPECT_EQ(t->objectWork->action, kMissileBoarding);
        EXPECT_EQ(t->objectWork->nextAction, c.shape - 1);
        EXPECT_EQ(t->objectWork->character, 0);
        EXPECT_EQ(MissileWorkOf(t)->grabCounter, c.counter);
        EXPECT_EQ(t->objectWork->spare, c.counter);
        EXPECT_EQ(LastVoiceRequested(), 1922);
        if (c.score > 0) {
            EXPECT_EQ(gMissileScores, std::vector<int32_t>{c.score});
        } else {
            EXPECT_TRUE(gMissileScores.empty());
        }
        // What he carried is dropped, and he holds on (action 9 with 190).
        EXPECT_EQ(players_[0]->objectWork->flags & kPlayerFlagCarrying, 0);
        EXPECT_EQ(works_[0].carriedObject, nullptr);
        EXPECT_EQ(box->objectWork->flags & 0x8000, 0);
        EXPECT_EQ(players_[0]->objectWork->nextAction, 9);
        EXPECT_EQ(works_[0].actionArgument, 190);
        FreeTask(t);
        FreeTask(box);
    }
}

TEST_F(MissileTest, ABodyTouchOrAnotherTaskIsNoGrab) {
    Task* t = MissileIn(kMissileCountdown, 100, 0);
    Touch(t, 0);
    Step(t);
    EXPECT_EQ(t->objectWork->action, kMissileCountdown);
    Task* other = CreateTaskWithWorks(kTaskWorkObject, 2, &EmptyFunction, "box");
    CollisionRecord* r = t->objectWork->collision;
    r->flags |= kCollisionTouched;
    r->hitCount = 1;
    r->hits[0] = {1, 0, 0, other};
    Step(t);
    EXPECT_EQ(t->objectWork->action, kMissileCountdown);
}

TEST_F(MissileTest, TheTimerShowsWhatIsLeftAndFreezesAtTheGrab) {
    ScreenWidth = 1280.0f;
    ScreenHeight = 720.0f;
    struct Case {
        uint8_t state;
        uint16_t counter;
        int32_t grab;         // the counter saved at the grab
        uint32_t grabFrames;  // frames since the grab
        bool shown;
        int32_t seconds, hundredths;
    } const cases[] = {
        {kMissileCountdown, 0, 0, 0, true, 15, 0},         {kMissileCountdown, 1, 0, 0, true, 14, 98},
        {kMissileCountdown, 450, 0, 0, true, 7, 50},  // 30 x 1.6666666 rounds to 50 in single precision
        {kMissileCountdown, 899, 0, 0, true, 0, 1},        {kMissileCountdown, 900, 0, 0, true, 0, 0},
        {kMissileBoarding, 310, 300, 10, true, 10, 0},     {kMissileLaunchRider, 5, 300, 14, true, 10, 0},
        {kMissileLaunchRider, 6, 300, 15, false, 0, 0},    {kMissileLaunchRider, 30, 300, 44, true, 10, 0},
        {kMissileLaunchRider, 200, 300, 180, false, 0, 0}, {kMissileLaunchAlone, 10, 0, 0, false, 0, 0},
        {kMissileWaiting, 0, 0, 0, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "state " << int(c.state) << " counter " << c.counter);
        Task* t = MissileIn(c.state, c.counter);
        MissileWorkOf(t)->grabCounter = c.grab;
        MissileGrabFrames(t) = c.grabFrames;
        gMissileNumbers.clear();
        ObjectMissileDisplayTimer(t);
        if (!c.shown) {
            EXPECT_TRUE(gMissileNumbers.empty());
        } else {
            ASSERT_EQ(gMissileNumbers.size(), 2u);
            EXPECT_EQ(gMissileNumbers[0].value, c.seconds);
            EXPECT_EQ(gMissileNumbers[1].value, c.hundredths);
            for (const HudNumber& n : gMissileNumbers) {
                EXPECT_EQ(n.flags, 0x49u);
                EXPECT_EQ(n.limit, 99);
                EXPECT_FLOAT_EQ(n.scale, 0.7f);
                EXPECT_EQ(n.color, 0xFFFF1010u);
                EXPECT_FLOAT_EQ(n.y, 50.0f);
            }
            EXPECT_FLOAT_EQ(gMissileNumbers[0].x, 300.0f);
            EXPECT_FLOAT_EQ(gMissileNumbers[1].x, 364.0f);
        }
        FreeTask(t);
    }
    // A narrower window moves it to x 219.
    ScreenWidth = 640.0f;
    ScreenHeight = 480.0f;
    Task* t = MissileIn(kMissileCountdown, 0);
    gMissileNumbers.clear();
    ObjectMissileDisplayTimer(t);
    ASSERT_EQ(gMissileNumbers.size(), 2u);
    EXPECT_FLOAT_EQ(gMissileNumbers[0].x, 219.0f);
    EXPECT_FLOAT_EQ(gMissileNumbers[1].x, 283.0f);
}

// ---- Boarding, climb and release ----

TEST_F(MissileTest, TheRiderHoldsTheHandleThenTheLaunchClimbs) {
    for (int handle = 0; handle < 2; ++handle) {
        SCOPED_TRACE(handle);
        const int32_t yaw = 0x2000;
        Task* t = MakeMissile({kMissilePad[0], kMissilePad[1], kMissilePad[2]}, yaw);
        t->objectWork->action = kMissileCountdown;
        t->objectWork->spare = 100;
        Touch(t, uint8_t(handle + 1));
        Step(t);
        Untouch(t);
        ASSERT_EQ(t->objectWork->action, kMissileBoarding);
        Step(t);
        const VxVector want = MissileHeldAt(t->objectWork->pos, yaw, handle);
        const ObjectWork* r = players_[0]->objectWork;
        EXPECT_NEAR(r->pos.x, want.x, 0.05f);
        EXPECT_NEAR(r->pos.y, want.y, 0.05f);
        EXPECT_NEAR(r->pos.z, want.z, 0.05f);
        EXPECT_EQ(r->ang.x, 0);
        EXPECT_EQ(r->ang.z, 0);
        EXPECT_EQ(r->ang.y, 0x8000 - kMissileTestHandles[handle].third - yaw);
        // The grab counter past 30 starts the launch.
        ResetSoundCallRecord();
        while (t->objectWork->action == kMissileBoarding && MissileGrabFrames(t) < 100) Step(t);
        EXPECT_EQ(MissileGrabFrames(t), 32u);  // 31 at the launch's frame, then its own
        EXPECT_EQ(t->objectWork->action, kMissileLaunchRider);
        EXPECT_EQ(SoundCallCount("FadeOutBgm"), 1);
        EXPECT_EQ(players_[0]->objectWork->nextAction, 9);
        EXPECT_EQ(works_[0].actionArgument, 190);
        // The climb: 0.02 faster each frame, from 0.
        const float base = t->objectWork->pos.y;
        for (int k = 1; k <= 10; ++k) {
            Step(t);
            EXPECT_NEAR(t->objectWork->pos.y - base, 0.01 * k * (k - 1), 1e-3) << k;
        }
        MissileWorkOf(t)->climbSpeed = 4.99f;
        Step(t);
        Step(t);
        EXPECT_FLOAT_EQ(MissileWorkOf(t)->climbSpeed, 5.0f);
        FreeTask(t);
    }
}

TEST_F(MissileTest, TheRiderIsReleasedHighEnoughAndThrownTowardTheTarget) {
    struct Case {
        const char* name;
        float handleHeight;  // the held point's height after the frame's climb
        bool pressed;
        bool released;
    } const cases[] = {
        {"above 3330", 3330.5f, false, true},
        {"at 3330", 3329.5f, false, false},
        {"above 2800 with a fresh press", 2800.5f, true, true},
        {"above 2800 without", 2800.5f, false, false},
        {"below 2800 with a press", 2799.5f, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The held point lies 616.75 - 10 above the missile (handle 2); the
        // frame climbs 5.
        const float y = c.handleHeight - 606.75f - 5.0f;
        Task* t = MissileIn(kMissileLaunchRider, 300, 1, {kMissilePad[0], y, kMissilePad[2]});
        MissileWorkOf(t)->climbSpeed = 5.0f;
        ControlRecords[0].pressed = c.pressed ? 0x4u : 0u;
        PlayerVelocityOf(players_[0]->velocityWork)->velocity = {0, 0, 0};
        Step(t);
        EXPECT_EQ(t->objectWork->action == kMissileReleased, c.released);
        EXPECT_EQ(t->objectWork->spare, c.released ? 300 : 301);
        const VxVector v = PlayerVelocityOf(players_[0]->velocityWork)->velocity;
        if (c.released) {
            const VxVector at = MissileHeldAt(t->objectWork->pos, 0, 1);
            const double dx = kMissileThrowTarget.x - at.x, dz = kMissileThrowTarget.z - at.z;
            const double d = std::hypot(dx, dz);
            EXPECT_NEAR(v.x, dx / d * 1.8, 1e-3);
            EXPECT_NEAR(v.y, 5.0, 1e-3);
            EXPECT_NEAR(v.z, dz / d * 1.8, 1e-3);
            EXPECT_EQ(players_[0]->objectWork->nextAction, 7);  // thrown
            // The climb's camera let go, the frame's effects take the release's.
            const int32_t layer = MissileWorkOf(t)->cameraLayer;
            ASSERT_GE(layer, 0);
            EXPECT_EQ(CameraBlocks[0].modes[layer].function, &MissileReleasePathCamera);
        } else {
            EXPECT_EQ(v.x, 0.0f);
            EXPECT_EQ(v.y, 0.0f);
        }
        FreeTask(t);
    }
}

TEST_F(MissileTest, AfterTheReleaseTheSequenceEndsAbove4230) {
    const float y = 4230.5f - 606.75f - 5.0f;
    Task* t = MissileIn(kMissileReleased, 500, 1, {kMissilePad[0], y - 1.0f, kMissilePad[2]});
    MissileWorkOf(t)->climbSpeed = 5.0f;
    Step(t);  // 4229.5
    EXPECT_EQ(t->objectWork->action, kMissileReleased);
    EXPECT_EQ(t->objectWork->spare, 501);
    Step(t);
    EXPECT_EQ(t->objectWork->action, kMissileEnd);
    EXPECT_EQ(t->objectWork->spare, 0);
}

TEST_F(MissileTest, TheStageClearedFreezesTheMissile) {
    Task* t = MissileIn(kMissileLaunchRider, 100, 1);
    MissileWorkOf(t)->climbSpeed = 3.0f;
    StageEnded = 1;
    const VxVector at = t->objectWork->pos;
    for (int i = 0; i < 5; ++i) Step(t);
    EXPECT_EQ(t->objectWork->spare, 100);
    EXPECT_EQ(t->objectWork->pos.y, at.y);
    EXPECT_EQ(MissileGrabFrames(t), 0u);
}

// ---- Cameras ----

TEST_F(MissileTest, TheLaunchHoldsTheOrbitCameraThenThePathCameras) {
    Task* t = MissileIn(kMissileLaunchRider, 0, 1);
    const int32_t top = CameraBlocks[0].top;
    Step(t);
    const int32_t layer = MissileWorkOf(t)->cameraLayer;
    EXPECT_EQ(layer, top + 1);
    EXPECT_EQ(CameraBlocks[0].top, layer);
    EXPECT_EQ(CameraBlocks[0].modes[layer].function, &MissileOrbitCamera);
    MissileCameraWork cw{};
    std::memcpy(&cw, CameraBlocks[0].modes[layer].work, sizeof cw);
    EXPECT_EQ(cw.counter, 0);
    EXPECT_EQ(cw.missile.x, kMissilePad[0]);
    t->objectWork->spare = 239;
    Step(t);  // at 240 the orbit ends
    EXPECT_EQ(MissileWorkOf(t)->cameraLayer, -1);
    EXPECT_EQ(CameraBlocks[0].top, top);
    Step(t);  // above 240: the climb's path camera
    ASSERT_EQ(MissileWorkOf(t)->cameraLayer, top + 1);
    EXPECT_EQ(CameraBlocks[0].modes[top + 1].function, &MissileClimbPathCamera);
    FreeTask(t);
    EXPECT_EQ(CameraBlocks[0].top, top);
    // After the release, the release's path camera.
    Task* r = MissileIn(kMissileReleased, 400, 1);
    Step(r);
    EXPECT_EQ(CameraBlocks[0].modes[MissileWorkOf(r)->cameraLayer].function, &MissileReleasePathCamera);
}

TEST_F(MissileTest, TheOrbitCameraCirclesItsCentreAndRises) {
    CameraLayer layer{};
    for (int32_t c : {0, 1, 120, 239}) {
        SCOPED_TRACE(c);
        const MissileCameraWork w{c, {0, 0, 0}};
        std::memcpy(layer.work, &w, sizeof w);
        std::memset(&CameraWorkRecord, 0x5A, sizeof CameraWorkRecord);
        MissileOrbitCamera(&CameraBlocks[0], &layer);
        const CameraWork& cw = CameraWorkRecord;
        const VxVector& o = kMissileOrbitCentre;
        const VxVector& s = kMissileOrbitStartEye;
        const VxVector e = MissileTurnY(double(s.x) - o.x, double(s.y) - o.y, double(s.z) - o.z, (c - 120) * 32);
        EXPECT_NEAR(cw.eye.x, o.x + e.x, 0.05f);
        EXPECT_NEAR(cw.eye.y, o.y + e.y, 0.05f);
        EXPECT_NEAR(cw.eye.z, o.z + e.z, 0.05f);
        EXPECT_NEAR(cw.target.x, o.x, 1e-3f);
        EXPECT_NEAR(cw.target.y, o.y + 0.15 * c, 1e-3f);
        EXPECT_NEAR(cw.target.z, o.z, 1e-3f);
        EXPECT_EQ(cw.resolveKind, 0);
        EXPECT_EQ(cw.collision, 1);
        EXPECT_EQ(cw.lookAround, 0);
        MissileCameraWork after{};
        std::memcpy(&after, layer.work, sizeof after);
        EXPECT_EQ(after.counter, c + 1);
    }
}

TEST_F(MissileTest, ThePathCamerasFollowTheRiderByHeightBand) {
    const int32_t yaw = 0x1000;
    Task* t = MissileIn(kMissileLaunchRider, 300, 0);  // handle 1: third angle 0x4000
    t->objectWork->ang.y = yaw;
    const int32_t turn = 0x4000 + yaw;
    struct Case {
        const char* name;
        bool release;
        float h;  // the rider's centre + 5
        bool flag;
        double ex0, ey0, ez0, ex1, ey1, ez1, from, to;
    } const cases[] = {
        {"first band", false, 1000.0f, false, 30, 2050, 50, 20, 2050, 35, -1200, 2000},
        {"second band", false, 2225.0f, true, 20, 50, 35, 10, 15, 15, 2000, 2450},
        {"third band's start", false, 2450.5f, true, 10, 15, 15, 30, -25, 4, 2450, 3000},
        {"fourth band", false, 3100.0f, true, 30, -25, 4, 30, -300, 10, 3000, 3300},
        {"no band: the first at its start", false, 7000.0f, false, 30, 2050, 50, 30, 2050, 50, 0, 1},
        {"after the release", true, 4000.0f, false, 30, 3000, 10, 60, 3000, 25, 3300, 6000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        players_[0]->objectWork->pos = {kMissilePad[0] + 70.0f, c.h - 5.0f, kMissilePad[2] - 30.0f};
        CameraLayer layer{};
        if (c.release) MissileReleasePathCamera(&CameraBlocks[0], &layer);
        else MissileClimbPathCamera(&CameraBlocks[0], &layer);
        const double k = c.to > c.from && c.h <= c.to && c.h >= c.from ? (c.h - c.from) / (c.to - c.from) : 0.0;
        const VxVector e =
            MissileTurnY(c.ex0 + (c.ex1 - c.ex0) * k, c.ey0 + (c.ey1 - c.ey0) * k, c.ez0 + (c.ez1 - c.ez0) * k, turn);
        const VxVector& p = players_[0]->objectWork->pos;
        const CameraWork& cw = CameraWorkRecord;
        EXPECT_NEAR(cw.eye.x, p.x + e.x, 0.05f);
        EXPECT_NEAR(cw.eye.y, (c.flag ? c.h : 0.0f) + e.y, 0.05f);
        EXPECT_NEAR(cw.eye.z, p.z + e.z, 0.05f);
        EXPECT_NEAR(cw.target.x, p.x, 1e-3f);
        EXPECT_NEAR(cw.target.y, p.y, 1e-3f);
        EXPECT_NEAR(cw.target.z, p.z, 1e-3f);
        EXPECT_EQ(cw.collision, 1);
        EXPECT_EQ(cw.resolveKind, 0);
    }
    // With the missile gone the last yaw is kept.
    FreeTask(t);
    players_[0]->objectWork->pos = {0.0f, 995.0f, 0.0f};
    CameraLayer layer{};
    MissileClimbPathCamera(&CameraBlocks[0], &layer);
    const double k = 2200.0 / 3200.0;
    const VxVector e = MissileTurnY(30 - 10 * k, 2050, 50 - 15 * k, turn);
    EXPECT_NEAR(CameraWorkRecord.eye.x, e.x, 0.05f);
    EXPECT_NEAR(CameraWorkRecord.eye.z, e.z, 0.05f);
}

// ---- Shakes, vibration, sounds ----

TEST_F(MissileTest, TheRidersCameraShakesByTheCountdownAndLaunchTables) {
    struct Case {
        uint8_t state;
        uint16_t counter;  // after the frame's step
        const double (*rows)[4][2];
        int32_t t;
        double factor;
    } const cases[] = {
        {kMissileCountdown, 101, kMissileCountdownRows, 101, 1.0},
        {kMissileBoarding, 51, kMissileCountdownRows, 51, 1.0},
        {kMissileLaunchRider, 101, kMissileLaunchRows, 202, 3.0},
        {kMissileLaunchRider, 301, kMissileLaunchRows, 301, 1.0},
        {kMissileLaunchAlone, 51, kMissileLaunchRows, 102, 3.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "state " << int(c.state) << " counter " << c.counter);
        Task* t = MissileIn(c.state, uint16_t(c.counter - 1), 1);
        Step(t);
        ASSERT_EQ(t->objectWork->spare, c.counter);
        const VxVector& s = CameraBlocks[0].shakeOffset;
        EXPECT_NEAR(s.x, MissileFourSines(c.t, c.rows[0]) * c.factor, 3e-3 * c.factor);
        EXPECT_NEAR(s.y, MissileFourSines(c.t, c.rows[1]) * c.factor, 3e-3 * c.factor);
        EXPECT_NEAR(s.z, MissileFourSines(c.t, c.rows[2]) * c.factor, 3e-3 * c.factor);
        FreeTask(t);
        EXPECT_EQ(CameraBlocks[0].shakeOffset.x, 0.0f);
        EXPECT_EQ(CameraBlocks[0].shakeState, 0);
    }
}

TEST_F(MissileTest, PlayerZerosPadRumblesByTheStateAndTheCamerasDistance) {
    // The countdown: strength 1 for a frame on every 18th frame.
    Task* t = MissileIn(kMissileCountdown, 10);
    GlobalFrameCounter = 17;
    ResetSoundCallRecord();
    Step(t);  // frame 18
    Step(t);  // frame 19
    ASSERT_EQ(VibrateCallRecord().size(), 1u);
    EXPECT_EQ(VibrateCallRecord()[0].player, 0);
    EXPECT_EQ(VibrateCallRecord()[0].frames, 1);
    EXPECT_EQ(VibrateCallRecord()[0].strength, 1);
    FreeTask(t);
    // The launch: every 25th frame by player 0's distance d from the eye:
    // floor((1 - clamp((d - 80) / 500)) x 5) when above 1 and he is below the
    // eye + 100.
    struct Case {
        float distance, below;
        int32_t strength;  // 0: none
    } const cases[] = {{80.0f, 0.0f, 5},  {150.0f, 0.0f, 4}, {330.0f, 0.0f, 2},  {470.0f, 0.0f, 1},
                       {480.0f, 0.0f, 0}, {700.0f, 0.0f, 0}, {80.0f, -150.0f, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.distance);
        Task* m = MissileIn(kMissileLaunchAlone, 300);
        const VxVector eye = CameraBlocks[0].state.eye;
        players_[0]->objectWork->pos = {eye.x + c.distance, eye.y - c.below, eye.z};
        if (c.below < 0.0f) players_[0]->objectWork->pos = {eye.x, eye.y + 150.0f, eye.z + 30.0f};
        GlobalFrameCounter = 24;
        ResetSoundCallRecord();
        Step(m);
        if (c.strength == 0) {
            EXPECT_TRUE(VibrateCallRecord().empty());
        } else {
            ASSERT_EQ(VibrateCallRecord().size(), 1u);
            EXPECT_EQ(VibrateCallRecord()[0].player, 0);
            EXPECT_EQ(VibrateCallRecord()[0].frames, 1);
            EXPECT_EQ(VibrateCallRecord()[0].strength, c.strength);
        }
        FreeTask(m);
    }
}

TEST_F(MissileTest, TheRumbleIsTheTasksAndTheLaunchSoundTheRecords) {
    Task* t = MissileIn(kMissileCountdown, 10);
    Step(t);
    EXPECT_EQ(Channels(kMissileRumbleSound, SoundOwnerKey(t)), 1);
    FreeTask(t);
    StopAllSoundEffects();
    Task* l = MissileIn(kMissileLaunchAlone, 300);
    Step(l);
    EXPECT_EQ(Channels(kMissileLaunchSound, SoundOwnerKey(MissileWorkOf(l))), 1);
    EXPECT_EQ(Channels(kMissileRumbleSound, SoundOwnerKey(l)), 0);
}

// ---- Exhaust, pad, ripples, clouds ----

TEST_F(MissileTest, TheExhaustSmokesAboveItsFloor) {
    effecttest::StartParticleCore();
    struct Case {
        uint16_t counter;
        int32_t smoke, dark, flame;
    } const cases[] = {{10, 3, 3, 0}, {300, 0, 1, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.counter);
        Task* t = MissileIn(kMissileLaunchAlone, c.counter);
        MissileWorkOf(t)->climbSpeed = 2.0f;
        Step(t);
        EXPECT_EQ(MissileLiveParticles(kEmitLaunchSmoke), c.smoke);
        EXPECT_EQ(MissileLiveParticles(kEmitDarkSmoke), c.dark);
        EXPECT_EQ(MissileLiveParticles(kEmitRocketThrustTrail), c.flame);
        const ObjectWork* o = t->objectWork;
        const float climb = MissileWorkOf(t)->climbSpeed;
        for (int32_t e : {kEmitLaunchSmoke, kEmitRocketThrustTrail}) {
            for (ParticleNode* p = CommonEmitter(e)->particles; p != nullptr; p = p->next) {
                EXPECT_NEAR(std::hypot(p->position.x - o->pos.x, p->position.z - o->pos.z), 20.0, 0.05);
                EXPECT_FLOAT_EQ(p->position.y, o->pos.y + 50.0f);
                EXPECT_FLOAT_EQ(p->depthOffset, kMissilePad[1] + 40.0f);
                const double sa = (p->position.x - o->pos.x) / 20.0, ca = (p->position.z - o->pos.z) / 20.0;
                EXPECT_LE(std::fabs(p->velocity.x - 5.0 * sa), 5.0 + 1e-3);
                EXPECT_LE(std::fabs(p->velocity.z - 5.0 * ca), 5.0 + 1e-3);
                EXPECT_GE(p->velocity.y, -75.0f + 0.6f * climb - 1e-3f);
                EXPECT_LT(p->velocity.y, -25.0f + 0.6f * climb);
                EXPECT_GE(p->size, 65.0f);
                EXPECT_LT(p->size, 125.0f);
                if (e == kEmitLaunchSmoke) EXPECT_EQ(p->color, 0xA0FFFFFFu);
            }
        }
        for (ParticleNode* p = CommonEmitter(kEmitDarkSmoke)->particles; p != nullptr; p = p->next) {
            EXPECT_NEAR(std::hypot(p->position.x - o->pos.x, p->position.z - o->pos.z), 60.0, 0.1);
            EXPECT_FLOAT_EQ(p->position.y, o->pos.y + 30.0f);
        }
        FreeTask(t);
        ResetWorld();
        effecttest::StartParticleCore();
    }
}

TEST_F(MissileTest, AtCounter38ThePadBreaksIntoItsPieces) {
    for (uint8_t s : {kMissileLaunchRider, kMissileLaunchAlone}) {
        SCOPED_TRACE(int(s));
        Task* t = MissileIn(s, 37, 1);
        Step(t);
        int n = 0;
        const double dx = double(kMissileOrbitStartEye.x) - kMissilePad[0],
                     dz = double(kMissileOrbitStartEye.z) - kMissilePad[2];
        const double d = std::hypot(dx, dz);
        for (const CrashDebris* p = CrashDebrisList(); p != nullptr; p = p->next) {
            ++n;
            EXPECT_NEAR(p->velocity.x, dx / d * 3.2, 1e-4);
            EXPECT_NEAR(p->velocity.y, 0.35, 1e-4);
            EXPECT_NEAR(p->velocity.z, dz / d * 3.2, 1e-4);
            EXPECT_EQ(p->floor, -330.0f);
            EXPECT_EQ(p->flags & ~kCrashGravityClassMask, s == kMissileLaunchAlone ? 0x9800u : 0x9810u);
        }
        EXPECT_EQ(n, 45);
        // Only at 38.
        Step(t);
        int again = 0;
        for (const CrashDebris* p = CrashDebrisList(); p != nullptr; p = p->next) ++again;
        EXPECT_EQ(again, 45);
        FreeTask(t);
        ResetWorld();
    }
}

TEST_F(MissileTest, TheLaunchRipplesTheSeaOnEvery50thFrame) {
    Task* t = MissileIn(kMissileLaunchRider, 300, 1);
    GlobalFrameCounter = 98;
    Step(t);  // 99
    EXPECT_EQ(DockWaterRipples.count, 0);
    Step(t);  // 100
    ASSERT_EQ(DockWaterRipples.count, 1);
    const WaterRipple& r = DockWaterRipples.ripples[0];
    EXPECT_EQ(r.amplitude, 800.0f);
    EXPECT_GE(r.angularSpeed, 512);
    EXPECT_LE(r.angularSpeed, 1023);
    EXPECT_GE(r.duration, 160);
    EXPECT_LE(r.duration, 219);
    EXPECT_GE(r.x, -500.0f);
    EXPECT_LT(r.x, 500.0f);
    EXPECT_GE(r.z, -500.0f);
    EXPECT_LT(r.z, 500.0f);
    EXPECT_EQ(r.age, 0);
    // Three alive: no more.
    DockWaterRipples.count = 3;
    GlobalFrameCounter = 149;
    Step(t);
    EXPECT_EQ(DockWaterRipples.count, 3);
    // Freeing the missile clears the stage's ripples.
    FreeTask(t);
    EXPECT_EQ(DockWaterRipples.count, 0);
}

TEST_F(MissileTest, BoardingRipplesOnlyOnEvery30thCounter) {
    Task* t = MissileIn(kMissileBoarding, 0, 1);
    int added = 0;
    for (int i = 0; i < 3000; ++i) {
        MissileGrabFrames(t) = 0;
        DockWaterRipples.count = 0;
        Step(t);
        if (DockWaterRipples.count == 0) continue;
        ++added;
        EXPECT_EQ(t->objectWork->spare % 30, 0) << t->objectWork->spare;
        const WaterRipple& r = DockWaterRipples.ripples[0];
        EXPECT_EQ(r.amplitude, 150.0f);
        EXPECT_GE(r.angularSpeed, 640);
        EXPECT_LE(r.angularSpeed, 1407);
        EXPECT_GE(r.duration, 160);
        EXPECT_LE(r.duration, 219);
    }
    // A tenth of the hundred chances, give or take.
    EXPECT_GT(added, 0);
    EXPECT_LT(added, 30);
}

TEST_F(MissileTest, AboveTheCloudsTheLayerStartsOnceAndTheClearColourTurns) {
    Task* t = MissileIn(kMissileLaunchRider, 239, 1);
    Step(t);  // 240
    EXPECT_EQ(MissileWorkOf(t)->cloudLayer, nullptr);
    EXPECT_EQ(BackColor, 0u);
    Step(t);  // 241
    Task* layer = MissileWorkOf(t)->cloudLayer;
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(MissileCountTasksNamed("CloudExec"), 1);
    EXPECT_EQ(BackColor, 0x00265Eu);
    for (int i = 0; i < 5; ++i) Step(t);
    EXPECT_EQ(MissileCountTasksNamed("CloudExec"), 1);
    // The layer freed first leaves the slot empty, and is not started again.
    FreeTask(layer);
    EXPECT_EQ(MissileWorkOf(t)->cloudLayer, nullptr);
    Step(t);
    EXPECT_EQ(MissileCountTasksNamed("CloudExec"), 0);
    FreeTask(t);
    EXPECT_EQ(BackColor, 0u);
    // Freeing the missile frees its layer.
    Task* u = MissileIn(kMissileReleased, 300, 1);
    Step(u);
    ASSERT_NE(MissileWorkOf(u)->cloudLayer, nullptr);
    FreeTask(u);
    EXPECT_EQ(MissileCountTasksNamed("CloudExec"), 0);
}

TEST_F(MissileTest, AboveTheCloudsTheMissileTurnsItsHandleTowardTheTarget) {
    Task* t = MissileIn(kMissileLaunchRider, 300, 1);  // handle 2: third angle 0
    const double dx = double(kMissileThrowTarget.x) - kMissilePad[0],
                 dz = double(kMissileThrowTarget.z) - kMissilePad[2];
    const int32_t toward = int32_t(std::atan2(dx, dz) * double(kRadiansToAngle2PlacesF));
    int32_t yaw = 0;
    for (int i = 0; i < 40; ++i) {
        Step(t);
        const int32_t left = int16_t(uint16_t(toward - yaw));
        yaw += std::clamp(left, -18, 18);
        EXPECT_NEAR(t->objectWork->ang.y, yaw, 1) << i;
    }
}

// ---- The destructor's music ----

TEST_F(MissileTest, FreedInOnePlayerPlayTheFirstTrackComesBack) {
    struct Case {
        const char* name;
        uint8_t state;
        uint16_t counter;
        bool twoPlayers, stageFreeing;
        std::vector<std::string> calls;
    } const cases[] = {
        {"mid-flight", kMissileLaunchRider, 100, false, false, {"FadeInBgm", "SetBgm", "PlayBgm"}},
        {"released", kMissileReleased, 400, false, false, {"FadeInBgm", "SetBgm", "PlayBgm"}},
        {"at the end's first frame", kMissileEnd, 0, false, false, {"FadeInBgm", "SetBgm", "PlayBgm"}},
        {"after the end's change", kMissileEnd, 5, false, false, {"SetBgm"}},
        {"counting down", kMissileCountdown, 100, false, false, {"SetBgm"}},
        {"waiting", kMissileWaiting, 0, false, false, {"SetBgm"}},
        {"with the stage's own free", kMissileLaunchRider, 100, false, true, {}},
        {"in two-player play", kMissileLaunchRider, 100, true, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.twoPlayers) MakePlayer(1, {kMissilePad[0] + 900.0f, 0.0f, kMissilePad[2]});
        Task* t = MissileIn(c.state, c.counter, 1);
        SetBgm("other.adx");
        DockStageFreeing = c.stageFreeing;
        ResetSoundCallRecord();
        FreeTask(t);
        EXPECT_EQ(MissileMusicCalls(), c.calls);
        if (!c.calls.empty()) EXPECT_EQ(CurrentBgmName(), kMissileFirstTrackName);
        else EXPECT_EQ(CurrentBgmName(), "other.adx");
        EXPECT_EQ(DockMissile, nullptr);
        DockStageFreeing = false;
        if (c.twoPlayers) {
            players_[1]->userWork = nullptr;
            FreeTask(players_[1]);
            players_[1] = nullptr;
            PlayerTasks[1] = nullptr;
            PlayerObjectWorks[1] = nullptr;
            PlayerWorks[1] = nullptr;
            PlayerVelocityWorks[1] = nullptr;
        }
    }
}

// Leaving the stage mid-flight: the session's end frees the object tasks
// before the mode's own free runs, and the next mode keeps its own music.
TEST_F(MissileTest, FreedByTheSessionsEndStartsNoMusic) {
    MissileIn(kMissileLaunchRider, 100, 1);
    SetBgm("other.adx");
    ResetSoundCallRecord();
    EndStageSession();
    EXPECT_EQ(DockMissile, nullptr);
    EXPECT_EQ(MissileMusicCalls(), std::vector<std::string>{});
    EXPECT_EQ(CurrentBgmName(), "other.adx");
    EXPECT_FALSE(StageSessionEnding());
}

TEST_F(MissileTest, FreedWhileHoldingTheRiderLetsHimGo) {
    for (uint8_t s : {kMissileBoarding, kMissileLaunchRider}) {
        Task* t = MissileIn(s, 10, 1);
        players_[0]->objectWork->nextAction = 0;
        FreeTask(t);
        EXPECT_EQ(players_[0]->objectWork->nextAction, 15) << int(s);
        EXPECT_EQ(works_[0].actionArgument, 0);
    }
}

// ---- Pictures ----

class MissileDrawTest : public effecttest::EffectDrawScene {
protected:
    void SetUp() override {
        EffectDrawScene::SetUp();
        if (HasFatalFailure()) return;
        vxClearDisplayListCache();
        vxSetProjection(4.0f / 3.0f, 1.0f, 20000.0f);
        module_ = std::make_unique<testtree::ResourceTree>();
        module_->Write("resource/gd_PC/DLL/Win32/Data_DLL.dll", MissileTestModule());
        ASSERT_EQ(LoadDataModule(), 1);
        for (auto& o : Stg10DataOverride) o = nullptr;
        savedWidth_ = ScreenWidth;
        savedHeight_ = ScreenHeight;
        ScreenWidth = 640.0f;
        ScreenHeight = 480.0f;
    }
    void TearDown() override {
        FreeAllTasks();
        SweepDeferredFree(1);
        ClearDockState();
        ReleaseDataModule();
        module_.reset();
        ScreenWidth = savedWidth_;
        ScreenHeight = savedHeight_;
        EffectDrawScene::TearDown();
    }
    // A missile task (not loaded: the display needs only its ObjectWork) at
    // depth 1990 in front of the camera, its foot 500 below the view's centre.
    Task* Missile(uint8_t state, uint16_t counter) {
        Task* t = CreateTaskWithWorks(kTaskWorkObject, 2, &EmptyFunction, "QDMISSILE");
        t->objectWork->pos = {0.0f, -500.0f, -1985.0f};
        t->objectWork->action = state;
        t->objectWork->spare = counter;
        return t;
    }
    // The pixel of the missile's point (x, y) in its own frame.
    uint32_t At(const std::vector<uint8_t>& frame, float x, float y) const {
        int px = 0, py = 0;
        Project(x * 5.0f / 1990.0f, (y - 500.0f) * 5.0f / 1990.0f, &px, &py);
        return Pixel(frame, px, py) & 0x00FFFFFFu;
    }
    std::vector<uint8_t> Draw(TaskCallback display, Task* t) {
        vxClearDisplayListCache();
        ClearFrame();
        display(t);
        return Frame();
    }

    std::unique_ptr<testtree::ResourceTree> module_;
    float savedWidth_ = 0, savedHeight_ = 0;
};

TEST_F(MissileDrawTest, TheStandingMissileDrawsItsBodyAndNose) {
    Task* t = Missile(kMissileCountdown, 10);
    const auto frame = Draw(&ObjectMissileDisplay, t);
    EXPECT_TRUE(modeltest::Near(At(frame, 0.0f, 400.0f), fixture::kStage10MissileBodyColour & 0xFFFFFF, 8))
        << std::hex << At(frame, 0.0f, 400.0f);
    EXPECT_TRUE(modeltest::Near(At(frame, 0.0f, 890.0f), fixture::kStage10MissileNoseColour & 0xFFFFFF, 8))
        << std::hex << At(frame, 0.0f, 890.0f);
    EXPECT_EQ(At(frame, 200.0f, 400.0f), 0u);
    // Below the foot: no flame, no backdrop.
    EXPECT_EQ(At(frame, 0.0f, -100.0f), 0u);
}

TEST_F(MissileDrawTest, AboveTheCloudsTheFlyingMissileStandsBeforeTheBackdrop) {
    Task* t = Missile(kMissileLaunchRider, 300);
    const auto frame = Draw(&ObjectMissileDisplay, t);
    EXPECT_TRUE(modeltest::Near(At(frame, 0.0f, 400.0f), fixture::kStage10MissileBodyColour & 0xFFFFFF, 8))
        << std::hex << At(frame, 0.0f, 400.0f);
    EXPECT_TRUE(modeltest::Near(At(frame, 0.0f, -100.0f), fixture::kStage10MissileFlameColour & 0xFFFFFF, 40))
        << std::hex << At(frame, 0.0f, -100.0f);
    // Every corner of the screen is the sky colour.
    for (const auto& [x, y] : {std::pair{4, 4}, std::pair{635, 4}, std::pair{4, 475}, std::pair{635, 475}})
        EXPECT_TRUE(modeltest::Near(Pixel(frame, x, y) & 0xFFFFFF, 0x00265Eu, 2))
            << x << "," << y << " " << std::hex << (Pixel(frame, x, y) & 0xFFFFFF);
    // The nozzle's key animation runs by the frame counter: at frame 15 of
    // its 30 the first vertex's v lies halfway between its keys 0 and 128.
    VxObject* tree = Stg10ChunkNode(Stg10Data::MissileFlying);
    ASSERT_NE(tree, nullptr);
    const int16_t* words = static_cast<VxChunkModel*>(tree->model.get())->plist.get();
    int32_t entry = -1;
    for (int32_t at = 0; words[at] != 255 && entry < 0;) {
        const int type = uint16_t(words[at]) & 0xFF;
        if (type == 65) entry = at + 4;
        at += 2 + uint16_t(words[at + 1]);
    }
    ASSERT_GE(entry, 0);
    const uint32_t savedFrame = GlobalFrameCounter;
    for (const auto& [frame, v] : {std::pair{15u, 64}, std::pair{45u, 64}, std::pair{30u, 0}}) {
        GlobalFrameCounter = frame;
        Draw(&ObjectMissileDisplay, t);
        EXPECT_EQ(words[entry + 2], v) << frame;
    }
    GlobalFrameCounter = savedFrame;
    // At counter 240 it still stands.
    t->objectWork->spare = 240;
    const auto before = Draw(&ObjectMissileDisplay, t);
    EXPECT_EQ(Pixel(before, 4, 4) & 0xFFFFFF, 0u);
}

TEST_F(MissileDrawTest, WithoutItsModelsThePlainMissileIsDrawn) {
    ReleaseDataModule();
    Task* t = Missile(kMissileCountdown, 10);
    const auto frame = Draw(&ObjectMissileDisplay, t);
    const uint32_t body = At(frame, 0.0f, 400.0f);
    EXPECT_TRUE(modeltest::Near(body, kMissilePlainBody & 0xFFFFFF, 8)) << std::hex << body;
    EXPECT_TRUE(modeltest::Near(At(frame, 100.0f, 30.0f), kMissilePlainFin & 0xFFFFFF, 8))
        << std::hex << At(frame, 100.0f, 30.0f);
    EXPECT_EQ(At(frame, 300.0f, 400.0f), 0u);
}

TEST_F(MissileDrawTest, LeavingAloneTheScreenWhitensByTheCounter) {
    struct Case {
        uint16_t counter;
        int grey;
    } const cases[] = {{0, 0}, {60, 63}, {120, 127}, {240, 255}, {500, 255}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.counter);
        Task* t = Missile(kMissileLaunchAlone, c.counter);
        const auto frame = Draw(&ObjectMissileDisplayTimer, t);
        const uint32_t grey = uint32_t(c.grey) * 0x010101u;
        for (const auto& [x, y] : {std::pair{320, 240}, std::pair{5, 5}, std::pair{634, 474}})
            EXPECT_TRUE(modeltest::Near(Pixel(frame, x, y) & 0xFFFFFF, grey, 2))
                << x << "," << y << " " << std::hex << (Pixel(frame, x, y) & 0xFFFFFF);
        FreeTask(t);
    }
}

}  // namespace
