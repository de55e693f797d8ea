// The kart courses' objects: the ring group's row of rings, a ring's ring and
// boost charge and its return after 3,600 frames, the item balloon's contents
// (rings by the frame counter, charge, invincibility with its jingle and
// sparkles), a rival's touch that hides a ring or balloon and gives nothing,
// the panels that launch every kart touching them but sound at most once in
// 30 frames, the boost-ready flag at 20 charges, and the ring, the panels and
// the invincibility aura drawn in off-screen frames.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "src/cart/kart.h"
#include "src/cart/kart_drive.h"
#include "src/cart/kart_mode.h"
#include "src/cart/kart_objects.h"
#include "src/cart/kart_race.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/memory.h"
#include "src/kernel/task.h"
#include "src/kernel/world_freeze.h"
#include "src/land/c_colli.h"
#include "src/player/score.h"
#include "src/sound/adx.h"
#include "src/sound/sound.h"
#include "port/vx_math.h"
#include "port/vx_object.h"
#include "support/dynamic_land.h"
#include "support/level_tasks.h"
#include "support/object_kernel_hooks.h"
#include "tests/support/low_object.h"
#include "tests/support/model_scene.h"

namespace {

SeEntry gKobjSoundRows[64] = {};
SeTable gKobjSoundTable = {64, gKobjSoundRows};
constexpr int32_t kPanelSound = 30;

// A kart the test owns behind a task (its user work), with the kart's own
// collision sphere (radius 10, class 3); its exec only enters the sphere.
struct ObjKart {
    Task* task = nullptr;
    KartWork work{};
};

void ObjKartExec(Task* task) { CollisionRegister(task); }

const CollisionShape kObjKartShape = {0, kShapeSphere, 0x77, 0, 0, {0.0f, 0.0f, 0.0f}, 10.0f, 0.0f, 0.0f, 0, 0, 0};

// The objects' world: tasks, collision, sound tables 0 and 8 playing every id,
// the kart mode's globals, the ring counters, the call record.
class ObjectWorld {
public:
    void Start() {
        hooks_.Install();
        InstallAllocatorTable();
        FreeAllTasks();
        SweepDeferredFree(1);
        CollisionResetAll();
        InitSound();
        for (SeEntry& e : gKobjSoundRows) e = SeEntry{0, 10, 0, 0, 1, 0};
        for (int slot : {0, 8}) {
            saved_[slot == 0 ? 0 : 1] = SoundEffectTables[slot];
            SoundEffectTables[slot] = &gKobjSoundTable;
        }
        SoundReady = 1;
        SoundOffFlag = 0;
        SoundPauseFlag = 0;
        KartMode = KartModeGlobals{};
        KartMode.playerCount = 1;
        KartMode.courseType = 2;
        KartRace = KartRaceGlobals{};
        std::memset(&KartPads, 0, sizeof(KartPads));
        ClearKartHistories();
        for (auto& pair : KartSoundPairs) pair[0] = kPanelSound, pair[1] = kPanelSound + 1;
        LiveCounters.rings[0] = LiveCounters.rings[1] = 0;
        StageFrameCounter = 0;
        ResetSoundCallRecord();
        PlayInterruptCode = 0;
    }
    void Stop() {
        StopAllSoundEffects();
        SoundEffectTables[0] = saved_[0];
        SoundEffectTables[8] = saved_[1];
        ExitSound();
        for (auto& k : karts_)
            if (k->task != nullptr) k->task->userWork = nullptr;
        FreeAllTasks();
        SweepDeferredFree(1);
        karts_.clear();
        KartMode = KartModeGlobals{};
        KartMode.firstExec = 1;
        KartRace = KartRaceGlobals{};
        KartObjectModelOverride = nullptr;
        PlayInterruptCode = 0;
        hooks_.Restore();
    }
    // A kart standing at `at`: a player's (pad = slot) or a rival's (pad -1).
    KartWork& Kart(int slot, bool player, VxVector at) {
        karts_.push_back(std::make_unique<ObjKart>());
        ObjKart& k = *karts_.back();
        k.task = CreateTaskWithWorks(kTaskWorkObject, 2, ObjKartExec, "kart");
        k.task->userWork = reinterpret_cast<TaskUserWork*>(&k.work);
        k.task->objectWork->pos = at;
        k.work.start = *k.task->objectWork;
        k.work.spawn.player = player ? 1 : 0;
        k.work.spawn.kind = 2;
        k.work.spawn.slot = k.work.slot = slot;
        k.work.pad = player ? slot : -1;
        CollisionInit(k.task, &kObjKartShape, 1, 3);
        KartMode.karts[slot] = k.task;
        return k.work;
    }
    Task* KartTask(int i) { return karts_[size_t(i)]->task; }
    // One frame: the level-2 and level-3 tasks, then the collision pass.
    void Frame(int frames = 1) {
        for (int i = 0; i < frames; ++i) {
            ExecTaskLevel(2);
            ExecTaskLevel(3);
            CollisionPass();
            SweepDeferredFree(1);
            ++StageFrameCounter;
        }
    }
    static int Sounding(int32_t effect) {
        int n = 0;
        for (const SoundChannel& c : SoundChannels)
            if ((c.state & kChannelUsed) != 0 && c.effect == effect) ++n;
        return n;
    }

private:
    std::vector<std::unique_ptr<ObjKart>> karts_;
    const SeTable* saved_[2] = {};
    sampletest::ObjectKernelHooks hooks_;
};

// A placed object of a row's loader at `at` with the given angle x and scale.
Task* PlaceObject(TaskCallback load, const char* name, VxVector at, int32_t angX = 0, VxVector scale = {0, 0, 0}) {
    Task* t = CreateTaskWithWorks(kTaskWorkObject, 2, load, name);
    if (t == nullptr) return nullptr;
    t->objectWork->pos = at;
    t->objectWork->ang.x = angX;
    t->objectWork->scale = scale;
    return t;
}

class KartObjects : public ::testing::Test {
protected:
    void SetUp() override { world_.Start(); }
    void TearDown() override { world_.Stop(); }
    ObjectWorld world_;
};

TEST_F(KartObjects, ARingGroupPutsItsCountOfRingsAlongTheStepVectorAndGoes) {
    struct Case {
        int32_t count;
        VxVector step;
    } const cases[] = {{5, {0.0f, 0.0f, -20.0f}}, {3, {10.0f, 2.0f, 0.0f}}, {0, {0.0f, 0.0f, -20.0f}}};
    for (const Case& c : cases) {
        Task* group = PlaceObject(LoadKartRingGroup, "G RING", {100.0f, 8.0f, -50.0f}, c.count, c.step);
        group->exec(group);
        EXPECT_EQ(group->exec, &FreeTask) << c.count;
        const std::vector<Task*> rings = stagetest::Tasks(2, "CartRingExec");
        ASSERT_EQ(int(rings.size()), c.count);
        // Every ring one step further than the one before, from the placement.
        std::vector<bool> found(size_t(c.count), false);
        for (Task* r : rings) {
            const VxVector& p = r->objectWork->pos;
            for (int i = 0; i < c.count; ++i)
                if (std::fabs(p.x - (100.0f + c.step.x * float(i))) < 1e-3f &&
                    std::fabs(p.y - (8.0f + c.step.y * float(i))) < 1e-3f &&
                    std::fabs(p.z - (-50.0f + c.step.z * float(i))) < 1e-3f)
                    found[size_t(i)] = true;
        }
        for (int i = 0; i < c.count; ++i) EXPECT_TRUE(found[size_t(i)]) << c.count << " ring " << i;
        FreeAllTasks();
        SweepDeferredFree(1);
    }
}

TEST_F(KartObjects, ARingGivesAPlayerOneRingAndOneChargeWithItsSoundThenReturnsAfter3600Frames) {
    KartWork& kart = world_.Kart(0, true, {0.0f, 6.0f, 0.0f});
    Task* ring = PlaceObject(LoadKartRing, "CART RING", {0.0f, 8.0f, 0.0f});
    kart.boostCharge = 3;
    world_.Frame(4);  // shown on the second frame, touched in the third's pass, taken in the fourth
    EXPECT_EQ(LiveCounters.rings[0], 1);
    EXPECT_EQ(kart.boostCharge, 4);
    EXPECT_EQ(ObjectWorld::Sounding(kKartRingSound), 1);
    EXPECT_EQ(SoundCallCount("PlaySoundEffect"), 1);
    EXPECT_EQ(ring->objectWork->action, kKartRingTaken);
    world_.Frame();
    EXPECT_EQ(ring->objectWork->action, kKartRingHidden);
    // Hidden 3,600 frames: the kart standing in its place takes nothing.
    world_.Frame(3599);
    EXPECT_EQ(ring->objectWork->action, kKartRingHidden);
    EXPECT_EQ(LiveCounters.rings[0], 1);
    world_.Frame();
    EXPECT_EQ(ring->objectWork->action, kKartRingGrowFromZero);
    // Back, and taken again.
    world_.Frame(3);
    EXPECT_EQ(LiveCounters.rings[0], 2);
    EXPECT_EQ(kart.boostCharge, 5);
}

TEST_F(KartObjects, ABalloonGivesItsContentByTheFrameCounter) {
    // Content 1-3: the ring table's entry at counter mod 3, then the content's
    // own charge and rings (5, 10, 20).
    struct Case {
        int32_t content;
        uint32_t counterMod3;
        int32_t rings;
        int32_t charge;
    } const cases[] = {
        {2, 1, 10 + 10, 10}, {2, 0, 5 + 10, 10}, {1, 2, 20 + 5, 5}, {3, 1, 10 + 20, 20}, {3, 0, 5 + 20, 20},
    };
    for (const Case& c : cases) {
        world_.Stop();
        world_.Start();
        KartWork& kart = world_.Kart(0, true, {0.0f, 6.0f, 0.0f});
        Task* balloon = PlaceObject(LoadKartBalloon, "BALOON", {0.0f, 10.0f, 0.0f}, c.content);
        // Grown in 30 frames; the touch read on the frame after its pass.
        for (int i = 0; i < 200 && balloon->objectWork->action != kKartBalloonPop; ++i) {
            // The frame whose exec reads the touch has the counter asked for.
            if (balloon->objectWork->action == kKartBalloonShown && CollisionGetHitCount(balloon) > 0)
                StageFrameCounter = 300u + c.counterMod3;
            world_.Frame();
        }
        ASSERT_EQ(balloon->objectWork->action, kKartBalloonPop) << c.content;
        EXPECT_EQ(LiveCounters.rings[0], c.rings) << c.content << " " << c.counterMod3;
        EXPECT_EQ(kart.boostCharge, c.charge) << c.content << " " << c.counterMod3;
        EXPECT_EQ(kart.invincible, 0);
        EXPECT_EQ(ObjectWorld::Sounding(kKartBalloonSound), 1);
        const std::vector<VibrateCall> expected = {{0, 48, 0, 1}};
        EXPECT_EQ(VibrateCallRecord(), expected);
    }
}

TEST_F(KartObjects, ABalloonOfContentFourGivesInvincibilityWithTheJingleAndSparkles) {
    KartWork& kart = world_.Kart(0, true, {0.0f, 6.0f, 0.0f});
    Task* balloon = PlaceObject(LoadKartBalloon, "BALOON", {0.0f, 10.0f, 0.0f}, 4);
    for (int i = 0; i < 200 && balloon->objectWork->action != kKartBalloonPop; ++i) world_.Frame();
    ASSERT_EQ(balloon->objectWork->action, kKartBalloonPop);
    EXPECT_EQ(LiveCounters.rings[0], 0);
    EXPECT_EQ(kart.boostCharge, 0);
    EXPECT_EQ(kart.invincible, 1);
    EXPECT_EQ(kart.invincibleTimer, kKartInvincibleFrames);
    EXPECT_EQ(SoundCallCount("PlayJingleThenBgm"), 1);
    EXPECT_EQ(ObjectWorld::Sounding(kKartBalloonSound), 1);
    // The sparkle task (started and run in the frame of the touch): one child
    // on its odd counts, two on its even ones.
    Task* muteki = stagetest::FindTask(3, "Muteki");
    ASSERT_NE(muteki, nullptr);
    const int first = stagetest::ChildCount(muteki);
    world_.Frame();
    const int second = stagetest::ChildCount(muteki);
    world_.Frame();
    const int third = stagetest::ChildCount(muteki);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second - first, 2);
    EXPECT_EQ(third - second, 1);
    // Each child lasts 16 frames: after 40 frames at most 16 frames' children.
    world_.Frame(40);
    EXPECT_LE(stagetest::ChildCount(muteki), 16 * 2);
    EXPECT_GE(stagetest::ChildCount(muteki), 16);
    // The flag cleared: the sparkle task goes with its children.
    kart.invincible = 0;
    world_.Frame(2);
    EXPECT_EQ(stagetest::FindTask(3, "Muteki"), nullptr);
}

TEST_F(KartObjects, ARivalsTouchHidesARingOrABalloonFor3600FramesAndGivesNothing) {
    for (bool isBalloon : {false, true}) {
        world_.Stop();
        world_.Start();
        KartWork& rival = world_.Kart(1, false, {0.0f, 6.0f, 0.0f});
        Task* object = isBalloon ? PlaceObject(LoadKartBalloon, "BALOON", {0.0f, 10.0f, 0.0f}, 3)
                                 : PlaceObject(LoadKartRing, "CART RING", {0.0f, 8.0f, 0.0f});
        const uint8_t hidden = isBalloon ? kKartBalloonHidden : kKartRingHidden;
        int frames = 0;
        for (; frames < 300 && object->objectWork->action != hidden; ++frames) world_.Frame();
        ASSERT_EQ(object->objectWork->action, hidden) << isBalloon;
        EXPECT_EQ(LiveCounters.rings[0] + LiveCounters.rings[1], 0) << isBalloon;
        EXPECT_EQ(rival.boostCharge, 0) << isBalloon;
        EXPECT_EQ(rival.invincible, 0) << isBalloon;
        EXPECT_EQ(SoundCallCount("PlaySoundEffect"), 0) << isBalloon;
        EXPECT_TRUE(VibrateCallRecord().empty()) << isBalloon;
        world_.Frame(3599);
        EXPECT_EQ(object->objectWork->action, hidden) << isBalloon;
        world_.Frame();
        EXPECT_EQ(object->objectWork->action, isBalloon ? kKartBalloonFromZero : kKartRingGrowFromZero) << isBalloon;
    }
}

TEST_F(KartObjects, PanelsLaunchEveryKartTouchingThemAndSoundAtMostOnceInThirtyFrames) {
    struct Case {
        TaskCallback load;
        const char* name;
        VxVector scale;
        VxVector launch;  // at yaw 0
    } const cases[] = {
        {LoadKartDashPanel, "DASH PANEL", {14.0f, 0.0f, 0.0f}, {0.0f, 0.0f, -14.0f}},
        {LoadKartJumpPanel, "JUMP PANEL", {-9.0f, 4.0f, 0.0f}, {0.0f, 4.0f, -9.0f}},
    };
    for (const Case& c : cases) {
        world_.Stop();
        world_.Start();
        KartMode.playerCount = 2;
        KartWork& first = world_.Kart(0, true, {-3.0f, 6.0f, 0.0f});
        KartWork& second = world_.Kart(1, true, {3.0f, 6.0f, 0.0f});
        KartWork& rival = world_.Kart(2, false, {0.0f, 6.0f, 3.0f});
        Task* panel = PlaceObject(c.load, c.name, {0.0f, 0.0f, 0.0f}, 0, c.scale);
        world_.Frame();  // its first frame: shape and display, registered from the next
        world_.Frame();  // registered: the pass finds the three karts
        ResetSoundCallRecord();
        // 61 frames on it: sounds on the first, the 31st and the 61st.
        for (int f = 0; f < 61; ++f) {
            first.velocity = second.velocity = {0.0f, 0.0f, 0.0f};
            rival.speed = 0.0f;
            world_.Frame();
            EXPECT_NEAR(first.velocity.x, c.launch.x, 1e-4f) << c.name << " " << f;
            EXPECT_NEAR(first.velocity.y, c.launch.y, 1e-4f) << c.name << " " << f;
            EXPECT_NEAR(first.velocity.z, c.launch.z, 1e-4f) << c.name << " " << f;
            EXPECT_NEAR(second.velocity.z, c.launch.z, 1e-4f) << c.name << " " << f;
            EXPECT_NEAR(rival.speed, std::sqrt(c.launch.y * c.launch.y + c.launch.z * c.launch.z), 1e-4f)
                << c.name << " " << f;
            if (f == 29) EXPECT_EQ(SoundCallCount("PlaySoundEffect"), 1) << c.name;
            if (f == 30) EXPECT_EQ(SoundCallCount("PlaySoundEffect"), 2) << c.name;
        }
        EXPECT_EQ(SoundCallCount("PlaySoundEffect"), 3) << c.name;
        EXPECT_GE(ObjectWorld::Sounding(kPanelSound), 1) << c.name;
        // Every player's kart rumbles at every touch; the rival does not.
        int rumbles[3] = {};
        for (const VibrateCall& v : VibrateCallRecord()) {
            EXPECT_EQ(v.value, 15);
            EXPECT_EQ(v.strength, 4);
            if (v.player >= 0 && v.player < 3) ++rumbles[v.player];
        }
        EXPECT_EQ(rumbles[0], 61) << c.name;
        EXPECT_EQ(rumbles[1], 61) << c.name;
        EXPECT_EQ(rumbles[2], 0) << c.name;
        (void)panel;
    }
}

TEST_F(KartObjects, ThePanelsLaunchIsTurnedByItsYaw) {
    KartWork& kart = world_.Kart(0, true, {0.0f, 6.0f, 0.0f});
    Task* panel = PlaceObject(LoadKartDashPanel, "DASH PANEL", {0.0f, 0.0f, 0.0f}, 0, {10.0f, 0.0f, 0.0f});
    panel->objectWork->ang.y = 0x2000;  // an eighth of a turn
    world_.Frame(3);
    // (0, 0, -10) turned about the up axis by 45 degrees (a positive yaw
    // turns -z toward -x): x and z both -10 / sqrt 2.
    EXPECT_NEAR(kart.velocity.x, -10.0f / std::sqrt(2.0f), 1e-3f);
    EXPECT_NEAR(kart.velocity.z, -10.0f / std::sqrt(2.0f), 1e-3f);
    EXPECT_NEAR(kart.velocity.y, 0.0f, 1e-4f);
}

// ---- The boost-ready flag of a kart that drives

class KartObjectsBoost : public ::testing::Test {
protected:
    void SetUp() override {
        world_.Start();
        nodes_.assign(20, KartPathNode{});
        for (int i = 0; i < 20; ++i)
            for (int l = 0; l < 4; ++l) {
                nodes_[size_t(i)].lane[l][0] = -30.0f + 20.0f * float(l);
                nodes_[size_t(i)].lane[l][1] = -100.0f * float(i);
            }
        savedPath_ = KartCoursePath;
        KartCoursePath = KartCourse{nodes_.data(), 20, 1, -1000000.0f};
    }
    void TearDown() override {
        world_.Stop();
        KartCoursePath = savedPath_;
    }
    ObjectWorld world_;
    dynland::Scene scene_;
    std::vector<KartPathNode> nodes_;
    KartCourse savedPath_{};
};

TEST_F(KartObjectsBoost, TwentyChargesShowTheBoostWindowNineteenDoNot) {
    ASSERT_TRUE(scene_.Add({dynland::Floor(-200, 200, -200, 200, 0)}));
    for (int rings : {19, 20}) {
        world_.Stop();
        world_.Start();
        const KartSpawn spawn = {1, 2, 0, {0.0f, 6.0f, 0.0f}, {0, 0, 0}};
        Task* kart = CreateKart(&spawn);
        ASSERT_NE(kart, nullptr);
        KartMode.karts[0] = kart;
        KartRace.playerKarts[0] = kart;
        for (int i = 0; i < rings; ++i) PlaceObject(LoadKartRing, "CART RING", {0.0f, 8.0f, 0.0f});
        for (int f = 0; f < 8; ++f) {
            scene_.Update();
            world_.Frame();
        }
        EXPECT_EQ(LiveCounters.rings[0], rings);
        EXPECT_EQ(KartBoostReady[0], rings >= 20 ? 1 : 0) << rings;
        EXPECT_EQ(KartWorkOf(kart)->boostCharge, rings >= 20 ? 0 : rings) << rings;
    }
}

TEST_F(KartObjectsBoost, AJumpPanelEntersItsRampAtThePanelAndTakesItOutWhenFreed) {
    lowtest::LowObject<VxObject> ramp;
    ramp->flags = 0x7;
    ramp->ang[0] = 100;
    ramp->ang[2] = 200;
    ramp->scl[0] = ramp->scl[1] = ramp->scl[2] = 1.0f;
    KartObjectModels models{};
    models.jumpRamp = ramp.get();
    KartObjectModelOverride = &models;
    world_.Kart(0, true, {40.0f, 6.0f, -60.0f});
    Task* panel = PlaceObject(LoadKartJumpPanel, "JUMP PANEL", {40.0f, 0.0f, -60.0f}, 0, {-9.0f, 4.0f, 0.0f});
    panel->objectWork->ang = {300, 0x1000, 400};
    panel->exec(panel);
    ASSERT_NE(panel->velocityWork, nullptr);
    const auto* copy = reinterpret_cast<const VxObject*>(panel->velocityWork);
    EXPECT_EQ(FindDynamicCollisionOwner(copy), panel);
    EXPECT_EQ(copy->flags, 0x4u);
    EXPECT_EQ(copy->ang[0], 0);
    EXPECT_EQ(copy->ang[1], 0x1000);
    EXPECT_EQ(copy->ang[2], 0);
    EXPECT_FLOAT_EQ(copy->pos[0], 40.0f);
    EXPECT_FLOAT_EQ(copy->pos[2], -60.0f);
    FreeTask(panel);
    SweepDeferredFree(1);
    EXPECT_EQ(FindDynamicCollisionOwner(copy), nullptr);
}

// ---- Drawing

class KartObjectsDraw : public modeltest::ModelScene {
protected:
    void SetUp() override {
        ModelScene::SetUp();
        if (HasFatalFailure()) return;
        world_.Start();
        panelNode_->model = &panelQuad_.model;
        panelNode_->scl[0] = panelNode_->scl[1] = panelNode_->scl[2] = 1.0f;
        models_.ring = &ringQuad_.model;
        models_.dashPanel = panelNode_.get();
        models_.jumpPanel = panelNode_.get();
        KartObjectModelOverride = &models_;
    }
    void TearDown() override {
        world_.Stop();
        ModelScene::TearDown();
    }
    uint32_t DrawnAt(Task* task, int x, int y) {
        ClearFrame();
        task->display(task);
        return Pixel(Frame(), x, y) & 0x00FFFFFFu;
    }
    ObjectWorld world_;
    modeltest::ColourQuad ringQuad_{250, 220, 20, 1.0f, 1.0f, 2.0f};
    modeltest::ColourQuad panelQuad_{40, 200, 240, 1.0f, 1.0f, 2.0f};
    lowtest::LowObject<VxObject> panelNode_;
    KartObjectModels models_{};
};

TEST_F(KartObjectsDraw, TheRingShowsScaledBySizeOnlyWhileShown) {
    const VxVector at = {0.0f, 0.0f, 0.0f};
    Task* ring = CreateCartRing(&at);
    ASSERT_NE(ring, nullptr);
    int px = 0, py = 0;
    Project(0.75f, 0.0f, &px, &py);  // inside the whole ring's quad, outside half of it
    world_.Frame(2);                 // shown, size 1/30
    ring->objectWork->ang.y = 0;
    EXPECT_EQ(DrawnAt(ring, px, py), 0u) << "a small ring";
    world_.Frame(40);
    ASSERT_EQ(ring->objectWork->action, kKartRingShown);
    EXPECT_FLOAT_EQ(ring->objectWork->scale.x, 1.0f);
    ring->objectWork->ang.y = 0;
    EXPECT_TRUE(modeltest::Near(DrawnAt(ring, 320, 240), 0xFADC14u, 8)) << std::hex << DrawnAt(ring, 320, 240);
    EXPECT_TRUE(modeltest::Near(DrawnAt(ring, px, py), 0xFADC14u, 8));
    // Hidden: nothing.
    ring->objectWork->action = kKartRingHidden;
    EXPECT_EQ(DrawnAt(ring, 320, 240), 0u);
}

TEST_F(KartObjectsDraw, PanelsDrawTheirModelsAtThePlacement) {
    world_.Kart(0, true, {0.0f, 6.0f, 20.0f});  // a player's kart keeps the panels loaded
    for (TaskCallback load : {&LoadKartDashPanel, &LoadKartJumpPanel}) {
        Task* panel = PlaceObject(load, "panel", {0.0f, 0.0f, 0.0f}, 0, {10.0f, 0.0f, 0.0f});
        panel->exec(panel);
        ASSERT_NE(panel->display, nullptr);
        EXPECT_TRUE(modeltest::Near(DrawnAt(panel, 320, 240), 0x28C8F0u, 8)) << std::hex << DrawnAt(panel, 320, 240);
        // Moved aside by 3 units the centre shows nothing.
        panel->objectWork->pos.x = 3.0f;
        EXPECT_EQ(DrawnAt(panel, 320, 240), 0u);
        FreeTask(panel);
        SweepDeferredFree(1);
    }
}

TEST_F(KartObjectsDraw, APoppingBalloonFadesByItsTimerAndAHiddenOneIsNotDrawn) {
    models_.balloon = &ringQuad_.model;
    Task* balloon = PlaceObject(LoadKartBalloon, "BALOON", {0.0f, 0.0f, 0.0f}, 2);
    balloon->exec(balloon);
    balloon->objectWork->scale = {1.0f, 1.0f, 1.0f};
    balloon->objectWork->action = kKartBalloonShown;
    const uint32_t full = DrawnAt(balloon, 320, 240);
    EXPECT_TRUE(modeltest::Near(full, 0xFADC14u, 8)) << std::hex << full;
    // Popping: alpha (60 - timer) / 60 over the black frame.
    balloon->objectWork->action = kKartBalloonPop;
    for (int timer : {0, 30, 45}) {
        balloon->objectWork->spare = uint16_t(timer);
        const uint32_t got = DrawnAt(balloon, 320, 240);
        const float alpha = float(60 - timer) / 60.0f;
        EXPECT_NEAR(float((got >> 16) & 0xFF), 250.0f * alpha, 10.0f) << timer << " " << std::hex << got;
        EXPECT_NEAR(float((got >> 8) & 0xFF), 220.0f * alpha, 10.0f) << timer << " " << std::hex << got;
    }
    balloon->objectWork->action = kKartBalloonHidden;
    EXPECT_EQ(DrawnAt(balloon, 320, 240), 0u);
}

TEST_F(KartObjectsDraw, ADecorationSlotDrawsThePosterAtTheSlotsPositionInThePartsFrame) {
    models_.poster = panelNode_.get();
    struct Case {
        float slotX;
        int32_t slotYaw;
        float partX;  // the part's frame: the current matrix moved along x
        bool centreLit;
    } const cases[] = {
        {0.0f, 0, 0.0f, true},
        {3.0f, 0, 0.0f, false},
        {3.0f, 0, -3.0f, true},
        {0.0f, 0x4000, 0.0f, false},
    };
    for (const Case& c : cases) {
        uint8_t slot[16] = {};
        std::memcpy(slot, &c.slotX, 4);
        std::memcpy(slot + 12, &c.slotYaw, 4);
        ClearFrame();
        ASSERT_TRUE(vxPushMatrix());
        vxTranslate(vxCurrentMatrix(), c.partX, 0.0f, 0.0f);
        DrawKartDecoration(slot, 2);
        vxPopMatrix();
        const uint32_t got = Pixel(Frame(), 320, 240) & 0x00FFFFFFu;
        if (c.centreLit) EXPECT_TRUE(modeltest::Near(got, 0x28C8F0u, 8)) << c.slotX << " " << std::hex << got;
        else EXPECT_EQ(got, 0u) << c.slotX << " " << c.slotYaw;
    }
}

TEST_F(KartObjectsDraw, TheInvincibilityAuraShowsAtTheKartWhileItsFlagIsSet) {
    KartWork& kart = world_.Kart(0, true, {0.0f, 0.0f, -40.0f});
    GiveInvincibility(KartMode.karts[0]);
    Task* muteki = stagetest::FindTask(3, "Muteki");
    ASSERT_NE(muteki, nullptr);
    world_.Frame();
    EXPECT_NE(DrawnAt(muteki, 320, 240), 0u);
    EXPECT_EQ(DrawnAt(muteki, 20, 20), 0u);
    kart.invincible = 0;
    world_.Frame(2);
    EXPECT_EQ(stagetest::FindTask(3, "Muteki"), nullptr);
}

}  // namespace
