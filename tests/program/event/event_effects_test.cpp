// The event effects over scenes built in memory, drawn off-screen (the
// scene's camera at (0, 0, 5) looking down -z): after-images fading out over
// their lifetime, the after-image switches, screen sprites with their fades,
// the 3D sprites' scale animations, removal and drawing at their locators,
// single-model effects (their seeded launch, spins, particles and lifetime)
// and the lens flare switched on and off by the timeline's cues.
#include "src/event/event_effects.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "platform/crt.h"
#include "port/vx_angle.h"
#include "port/vx_motion.h"
#include "port/vx_object.h"
#include "port/vx_texlist.h"
#include "src/event/event_scene.h"
#include "src/event/event_timeline.h"
#include "src/kernel/particlecore.h"
#include "src/kernel/task.h"
#include "src/kernel/tint.h"
#include "src/object/o_lens_flare.h"
#include "tests/support/effect_scene.h"
#include "tests/support/level_tasks.h"
#include "tests/support/low_object.h"
#include "tests/support/still_motion.h"
#include "tests/support/model_scene.h"

namespace {

using lowtest::LowObject;
using lowtest::LowVector;

constexpr uint32_t kFxWhite = 0xFFFFFFFFu;
constexpr uint32_t kFxGreen = 0xFF20E040u;
constexpr uint32_t kFxLens = 0xFFC03010u;  // every lens flare frame
constexpr int32_t kFxSpriteSize = 64;

// The C library's generator worked out here: x = x * 214013 + 2531011, the
// result bits 16 to 30.
struct FxRand {
    uint32_t state;
    float Next() {
        state = state * 214013u + 2531011u;
        return float((state >> 16) & 0x7FFFu) / 32768.0f;
    }
};

// Live particles of every emitter.
int32_t FxParticles() {
    int32_t n = 0;
    for (ParticleEmitter* e = ActiveEmitters; e != nullptr; e = e->next)
        for (ParticleNode* p = e->particles; p != nullptr; p = p->next) ++n;
    return n;
}

class EventEffects : public effecttest::EffectDrawScene {
protected:
    void SetUp() override {
        EffectDrawScene::SetUp();
        if (HasFatalFailure()) return;
        std::vector<effecttest::SolidTexture> textures{{"evfxwhite", kFxWhite}, {"evfxgreen", kFxGreen}};
        for (int i = 0; i < kLensFlareFrames; ++i) textures.push_back({kLensFlareTextureNames[i], kFxLens});
        LoadEffectPack("evfx", textures, 98000);
        if (HasFatalFailure()) return;
        AssignLensFlareTextures(&list_);
        scenes = LowVector<EventScene>(3);
        scenes[0].length = 1000;
        scenes[1].length = 500;
        scenes[2].length = 500;
        sizes = LowVector<int16_t>(2 * list_.count, int16_t(kFxSpriteSize));
        *file = EventSceneFile{};
        file->scenes = reinterpret_cast<uint8_t*>(scenes.data());
        file->lastScene = 2;
        file->texlist = &list_;
        file->textureSizes = sizes.data();
        SetPlaybackScene(file.get());
        timeline.assign(0x3A800, 0);
        SetPlaybackTimeline(timeline.data());
        EventState = 3;
        CurrentEvent = 5;
        ResetEventTimeline();
        SceneFrame = 10.0f;
        SelectSceneCut();
    }
    void TearDown() override {
        ClearLensFlareTextures();
        ClearEventSprites3D();
        EventLensFlareOn = 0;
        for (EventAfterImageSwitch& s : EventAfterImageSwitches) s = EventAfterImageSwitch{0, 0, 0, 0};
        SetPlaybackScene(nullptr);
        SetPlaybackTimeline(nullptr);
        EventState = 0;
        EffectDrawScene::TearDown();
    }
    uint32_t At(const std::vector<uint8_t>& frame, float x, float y) const {
        int px = 0, py = 0;
        Project(x, y, &px, &py);
        return Pixel(frame, px, py) | 0xFF000000u;
    }
    static int Red(uint32_t c) { return int((c >> 16) & 0xFF); }

    LowVector<EventScene> scenes;
    LowVector<int16_t> sizes;
    LowObject<EventSceneFile> file;
    std::vector<uint8_t> timeline;
};

// ---- After-images ----

TEST_F(EventEffects, AnAfterImageOfLifetime10DrawsAtFades09To01AndIsGoneOnItsTenthStep) {
    modeltest::ColourQuad red(255, 0, 0);
    LowObject<VxObject> node;
    node->model = &red.model;
    for (float& s : node->scl) s = 1.0f;
    LowObject<EventEntity> entity;
    entity->object = node.get();  // static: draw kind 1
    Task* task = StartAfterImage(entity.get(), 10);
    ASSERT_NE(task, nullptr);
    for (int step = 1; step <= 10; ++step) {
        ExecTaskLevel(2);
        if (step == 10) break;
        ASSERT_TRUE(stagetest::TaskLive(task)) << step;
        ClearFrame();
        task->display(task);
        // Over black the quad shows at its fade: 1 - step / 10.
        const int expected = int(255.0f * (1.0f - float(step) / 10.0f));
        EXPECT_NEAR(Red(At(Frame(), 0.0f, 0.0f)), expected, 8) << step;
    }
    EXPECT_EQ(stagetest::CountTasks(2, "blareExec"), 0);
}

TEST_F(EventEffects, AnActiveSwitchLeavesAnAfterImageOfItsTreeEachStepUntilItsDurationIsPassed) {
    modeltest::ColourQuad red(255, 0, 0);
    LowVector<VxObject> nodes(2);
    for (VxObject& n : nodes) {
        n.model = &red.model;
        for (float& s : n.scl) s = 1.0f;
    }
    LowVector<EventEntity> entities(2);
    entities[0].object = &nodes[0];
    entities[1].object = &nodes[1];  // not in the table
    scenes[1].entities = entities.data();
    scenes[1].entityCount = 2;
    LowVector<Ref32<VxObject>> table{&nodes[0], nullptr};
    file->afterImages = table.data();
    EventAfterImageSwitches[0] = EventAfterImageSwitch{1, 50, 2, 0};
    EventAfterImageSwitches[1] = EventAfterImageSwitch{1, 50, 5, 0};  // past the table's one tree
    // Counter 1, 2, 3: the third step passes the duration of 2.
    for (int step = 1; step <= 5; ++step) StepEventAfterImages();
    EXPECT_EQ(stagetest::CountTasks(2, "blareExec"), 3);
    EXPECT_EQ(EventAfterImageSwitches[0].active, 0);
    EXPECT_EQ(EventAfterImageSwitches[1].counter, 5);
    for (Task* t : stagetest::Tasks(2, "blareExec"))
        EXPECT_EQ(static_cast<EventAfterImageWork*>(static_cast<void*>(t->userWork))->tree, &nodes[0]);
}

// ---- Screen sprites ----

TEST_F(EventEffects, AScreenSpriteFadesInAndOutOverThirtyFramesAndEndsAfterItsDuration) {
    struct Case {
        int32_t fadeIn, fadeOut;
        float t;
        float alpha;
    };
    const Case cases[] = {{1, 1, 15.0f, 0.5f}, {1, 1, 50.0f, 1.0f}, {1, 1, 85.0f, 0.5f},        {0, 1, 15.0f, 1.0f},
                          {1, 0, 85.0f, 1.0f}, {0, 0, 95.0f, 1.0f}, {1, 1, 99.0f, 1.0f / 30.0f}};
    for (const Case& c : cases) {
        SceneFrame = 10.0f;
        Task* task = StartScreenSprite(0, 100, c.fadeOut, 0, 0, 1.0f, 1.0f, c.fadeIn);
        ASSERT_NE(task, nullptr);
        SceneFrame = 10.0f + c.t;
        ExecTaskLevel(2);
        ClearFrame();
        task->display(task);
        const std::vector<uint8_t> frame = Frame();
        EXPECT_NEAR(Red(Pixel(frame, 320, 240)), 255.0f * c.alpha, 6) << c.fadeIn << c.fadeOut << " " << c.t;
        // 64 wide round the screen centre.
        EXPECT_NEAR(Red(Pixel(frame, 320 + 28, 240 - 28)), 255.0f * c.alpha, 6);
        EXPECT_EQ(Pixel(frame, 320 + 40, 240) & 0xFFFFFFu, 0u);
        FreeAllTasks();
    }
    // Freed in the step where t reaches 100, not before.
    SceneFrame = 10.0f;
    ASSERT_NE(StartScreenSprite(1, 100, 1, -100, 50, 1.0f, 1.0f, 1), nullptr);
    SceneFrame = 109.5f;
    ExecTaskLevel(2);
    EXPECT_EQ(stagetest::CountTasks(2, "spriteExec"), 1);
    SceneFrame = 110.0f;
    ExecTaskLevel(2);
    EXPECT_EQ(stagetest::CountTasks(2, "spriteExec"), 0);
}

TEST_F(EventEffects, AScreenSpriteSitsAtItsOffsetAndATextureOutsideTheSizeTableStartsNothing) {
    SceneFrame = 10.0f;
    Task* task = StartScreenSprite(1, 100, 0, -100, 50, 0.5f, 0.5f, 0);
    ASSERT_NE(task, nullptr);
    ExecTaskLevel(2);
    ClearFrame();
    task->display(task);
    const std::vector<uint8_t> frame = Frame();
    EXPECT_TRUE(modeltest::Near(Pixel(frame, 220, 290) | 0xFF000000u, kFxGreen, 6));
    // Half the texture's 64: 32 wide.
    EXPECT_TRUE(modeltest::Near(Pixel(frame, 220 + 12, 290 + 12) | 0xFF000000u, kFxGreen, 6));
    EXPECT_EQ(Pixel(frame, 220 + 20, 290) & 0xFFFFFFu, 0u);
    EXPECT_EQ(Pixel(frame, 320, 240) & 0xFFFFFFu, 0u);
    EXPECT_EQ(StartScreenSprite(int32_t(list_.count), 100, 0, 0, 0, 1.0f, 1.0f, 0), nullptr);
    EXPECT_EQ(StartScreenSprite(-1, 100, 0, 0, 0, 1.0f, 1.0f, 0), nullptr);
    file->textureSizes = nullptr;
    EXPECT_EQ(StartScreenSprite(0, 100, 0, 0, 0, 1.0f, 1.0f, 0), nullptr);
}

// ---- 3D sprites ----

TEST(EventSprite3DScale, TheScaleAnimationsWalkTheirStepsAndLoop) {
    struct Case {
        int32_t animation;
        float t;
        float scale;
    };
    // From the step lists: grow f, shrink 1 - f, hold 1 while grown.
    const Case cases[] = {
        {2, 2.5f, 0.5f},  {2, 5.0f, 0.0f},  {2, 7.5f, 0.5f},   {2, 1002.5f, 0.5f}, {1, 1.0f, 0.5f},   {1, 3.5f, 0.5f},
        {1, 6.0f, 0.0f},  {10, 4.0f, 0.5f}, {10, 12.0f, 0.5f}, {10, 20.0f, 0.5f},  {11, 26.0f, 0.0f}, {3, 10.0f, 0.0f},
        {12, 8.5f, 0.5f}, {6, 3.0f, 0.5f},  {13, 2.0f, 0.0f},  {0, 1.0f, 0.0f},    {14, 1.0f, 0.0f},
    };
    const float frame = SceneFrame;
    for (const Case& c : cases) {
        EventSprite3DSlot slot{1, c.animation, 0, 1, 0, 1.0f, 100.0f};
        SceneFrame = 100.0f + c.t;
        EXPECT_NEAR(GetSprite3DScale(slot), c.scale, 1e-4f) << c.animation << " at " << c.t;
    }
    SceneFrame = frame;
}

TEST_F(EventEffects, RemovingFreesTheSpritesWithinAThirdOfTheValueOnly) {
    lowtest::StillMotion locator(0.0f, 0.0f, 0.0f, 1000);
    LowVector<Ref32<VxMotion>> locators{&locator.motion};
    scenes[1].locators = locators.data();
    scenes[1].locatorCount = 1;
    TimelineParticleCue cue{};
    cue.kind = 17;
    cue.frame = 10;
    cue.velocity[0] = 2.0f;
    const float ids[] = {3.0f, 2.0f, 4.0f, 2.95f};
    for (float id : ids) {
        cue.velocity[1] = id;
        AddEventSprite3D(cue);
    }
    struct Case {
        float value;
        int32_t left[4];
    };
    // 2.95 + 0.1 is taken as id 3.
    const Case cases[] = {{0.5f, {3, 2, 4, 3}}, {3.0f, {0, 2, 4, 0}}, {4.2f, {0, 2, 0, 0}}, {2.8f, {0, 2, 0, 0}}};
    for (const Case& c : cases) {
        RemoveEventSprites3D(c.value);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(EventSprite3DSlots[i].id, c.left[i]) << c.value << " slot " << i;
    }
}

TEST_F(EventEffects, A3DSpriteDrawsAtItsLocatorAtItsAnimatedScaleAndGoesWithItsCut) {
    lowtest::StillMotion locator(0.5f, 0.25f, 0.0f, 1000);
    LowVector<Ref32<VxMotion>> locators{&locator.motion};
    scenes[1].locators = locators.data();
    scenes[1].locatorCount = 1;
    TimelineParticleCue cue{};
    cue.kind = 17;
    cue.frame = 10;
    cue.size = 1.0f;         // texture 1
    cue.velocity[0] = 3.0f;  // grows over 10 frames
    cue.velocity[1] = 7.0f;
    cue.velocity[2] = 0.01f;
    AddEventSprite3D(cue);
    ASSERT_EQ(EventSprite3DSlots[0].id, 7);
    int lx = 0, ly = 0;
    Project(0.5f, 0.25f, &lx, &ly);
    // The right edge's distance from the locator's point at two scales.
    auto halfWidth = [&](float t) {
        SceneFrame = 10.0f + t;
        SelectSceneCut();
        ClearFrame();
        DrawEventSprites3D();
        const std::vector<uint8_t> frame = Frame();
        int w = 0;
        while (w < 200 && modeltest::Near(Pixel(frame, lx + w, ly) | 0xFF000000u, kFxGreen, 8)) ++w;
        return w;
    };
    const int full = halfWidth(9.999f);
    const int half = halfWidth(5.0f);
    EXPECT_GT(full, 4);
    EXPECT_NEAR(float(half), float(full) / 2.0f, 1.5f) << full << " " << half;
    EXPECT_EQ(halfWidth(10.0f), 0);  // the marker: grown again from 0
    // In the next cut the slot is freed.
    SceneFrame = 600.0f;
    SelectSceneCut();
    ASSERT_EQ(SceneCut, 2);
    DrawEventSprites3D();
    EXPECT_EQ(EventSprite3DSlots[0].id, 0);
}

TEST_F(EventEffects, A3DSpriteCueTakesTheFirstFreeSlotAndNoneOnceAll64AreTaken) {
    TimelineParticleCue cue{};
    cue.kind = 17;
    cue.frame = 10;
    for (int i = 0; i < kEventSprite3DSlots + 1; ++i) {
        cue.velocity[1] = float(i + 1);
        AddEventSprite3D(cue);
    }
    EXPECT_EQ(EventSprite3DSlots[kEventSprite3DSlots - 1].id, kEventSprite3DSlots);
    RemoveEventSprites3D(5.0f);
    cue.velocity[1] = 100.0f;
    AddEventSprite3D(cue);
    EXPECT_EQ(EventSprite3DSlots[4].id, 100);
    // A texture outside the size table takes no slot.
    ClearEventSprites3D();
    cue.size = float(list_.count);
    AddEventSprite3D(cue);
    EXPECT_EQ(EventSprite3DSlots[0].id, 0);
}

// ---- Model effects ----

ModelEffectStart FxEffect(int32_t count, int32_t model, int32_t kind, int32_t interval) {
    ModelEffectStart s{};
    s.position[0] = 1.0f, s.position[1] = 2.0f, s.position[2] = -3.0f;
    s.acceleration[0] = 0.0f, s.acceleration[1] = -0.05f, s.acceleration[2] = 0.01f;
    s.angleX = 0x1000;
    s.angleY = 0x2000;
    s.spread = 0x801;
    s.speed = 2.0f;
    s.scale = 3.0f;
    s.count = count;
    s.model = model;
    s.particleKind = kind;
    s.particleSteps = interval;
    return s;
}

TEST_F(EventEffects, SeededEffectsLaunchAndSpinAsTheirElevenRandomValuesGive) {
    const uint32_t seed = 12345;
    crt::srand(seed);
    const ModelEffectStart start = FxEffect(3, 1, 1, 10);
    ASSERT_EQ(StartModelEffects(start), 3);
    const std::vector<Task*> tasks = stagetest::Tasks(2, "singleModelEffectExec");
    ASSERT_EQ(tasks.size(), 3u);
    FxRand r{seed};
    const double unit = 65536.0 / 360.0;
    const double turn = 2.0 * 3.14159265358979 / 65536.0;
    std::vector<bool> matched(3, false);
    for (int k = 0; k < 3; ++k) {
        float v[11];
        for (float& x : v) x = r.Next();
        const float scale = 3.0f * (0.5f + v[0]);
        const int32_t h = 0x801 / 2;
        const double ax = std::trunc(0x1000 + double(v[1]) * 0x801 - h) * turn;
        const double ay = std::trunc(0x2000 + double(v[2]) * 0x801 - h) * turn;
        const double az = std::trunc(0 + double(v[3]) * 0x801 - h) * turn;
        const double speed = 2.0 * (0.5 + v[4]);
        // (0, speed, 0) turned about X, then Y, then Z.
        double x = 0.0, y = speed * std::cos(ax), z = speed * std::sin(ax);
        const double x1 = x * std::cos(ay) + z * std::sin(ay), z1 = -x * std::sin(ay) + z * std::cos(ay);
        x = x1 * std::cos(az) - y * std::sin(az);
        y = x1 * std::sin(az) + y * std::cos(az);
        z = z1;
        ModelEffectWork* w = nullptr;
        for (int i = 0; i < 3; ++i) {
            ModelEffectWork* candidate = ModelEffectOf(tasks[size_t(i)]);
            if (!matched[size_t(i)] && std::fabs(candidate->scale - scale) < 1e-5f) {
                w = candidate;
                matched[size_t(i)] = true;
                break;
            }
        }
        ASSERT_NE(w, nullptr) << "no effect of scale " << scale;
        // Within the sine table's steps.
        EXPECT_NEAR(w->velocity[0], x, 2e-2) << k;
        EXPECT_NEAR(w->velocity[1], y, 2e-2) << k;
        EXPECT_NEAR(w->velocity[2], z, 2e-2) << k;
        for (int a = 0; a < 3; ++a) {
            EXPECT_NEAR(w->angle[a], double(v[5 + a]) * 360.0 * unit, 1.5) << k << " angle " << a;
            EXPECT_NEAR(w->angleSpeed[a], (double(v[8 + a]) * 30.0 - 15.0) * unit, 1.5) << k << " spin " << a;
        }
        EXPECT_FLOAT_EQ(w->position[0], 1.0f);
        EXPECT_EQ(w->age, 0);
    }
    // One step: position += velocity, velocity += acceleration, angles +=
    // their speeds.
    ModelEffectWork before = *ModelEffectOf(tasks[0]);
    ExecTaskLevel(2);
    const ModelEffectWork& after = *ModelEffectOf(tasks[0]);
    EXPECT_FLOAT_EQ(after.position[1], before.position[1] + before.velocity[1]);
    EXPECT_FLOAT_EQ(after.velocity[1], before.velocity[1] - 0.05f);
    EXPECT_EQ(after.angle[2], before.angle[2] + before.angleSpeed[2]);
    EXPECT_EQ(after.age, 1);
}

TEST_F(EventEffects, AnIntervalOf10SpawnsAtAges10To180AndTheEffectEndsAt181) {
    effecttest::StartParticleCore();
    if (HasFatalFailure()) return;
    crt::srand(7);
    ASSERT_EQ(StartModelEffects(FxEffect(1, 0, 1, 10)), 1);
    Task* task = stagetest::FindTask(2, "singleModelEffectExec");
    ASSERT_NE(task, nullptr);
    std::vector<int32_t> spawnedAt;
    for (int step = 0; step < 200 && stagetest::TaskLive(task); ++step) {
        const int32_t before = FxParticles();
        const int32_t age = ModelEffectOf(task)->age;
        task->display(task);
        if (FxParticles() > before) {
            spawnedAt.push_back(age);
            const ParticleNode* newest = ActiveEmitters != nullptr ? ActiveEmitters->particles : nullptr;
            ASSERT_NE(newest, nullptr);
            EXPECT_FLOAT_EQ(newest->position.x, ModelEffectOf(task)->position[0]) << age;
        }
        ExecTaskLevel(2);
        if (age == 179) EXPECT_TRUE(stagetest::TaskLive(task));
    }
    std::vector<int32_t> expected;
    for (int32_t a = 10; a <= 180; a += 10) expected.push_back(a);
    EXPECT_EQ(spawnedAt, expected);
    EXPECT_EQ(stagetest::CountTasks(2, "singleModelEffectExec"), 0);
}

TEST_F(EventEffects, BadCuesStartNothingOrSpawnNothing) {
    effecttest::StartParticleCore();
    if (HasFatalFailure()) return;
    // Model numbers outside 0 to 2.
    EXPECT_EQ(StartModelEffects(FxEffect(2, 3, 1, 10)), 0);
    EXPECT_EQ(StartModelEffects(FxEffect(2, -1, 1, 10)), 0);
    EXPECT_EQ(stagetest::CountTasks(2, "singleModelEffectExec"), 0);
    // An interval of 0 and a kind without a spawner (16) run but spawn nothing.
    ASSERT_EQ(StartModelEffects(FxEffect(1, 2, 1, 0)), 1);
    ASSERT_EQ(StartModelEffects(FxEffect(1, 2, 16, 10)), 1);
    ASSERT_EQ(StartModelEffects(FxEffect(1, 2, 40, 10)), 1);
    for (int step = 0; step < 185; ++step) {
        for (Task* t : stagetest::Tasks(2, "singleModelEffectExec")) t->display(t);
        ExecTaskLevel(2);
    }
    EXPECT_EQ(FxParticles(), 0);
    EXPECT_EQ(stagetest::CountTasks(2, "singleModelEffectExec"), 0);
}

// The count is the event file's: one cue starts at most 256 tasks, however
// large its count; a count of 0 or below starts none.
TEST_F(EventEffects, ACuesCountStartsAtMost256Effects) {
    struct Case {
        int32_t count;
        int32_t started;
    } const cases[] = {{2000000000, 256}, {257, 256}, {256, 256}, {5, 5}, {0, 0}, {-3, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(StartModelEffects(FxEffect(c.count, 0, 1, 10)), c.started) << c.count;
        EXPECT_EQ(stagetest::CountTasks(2, "singleModelEffectExec"), c.started) << c.count;
        for (Task* t : stagetest::Tasks(2, "singleModelEffectExec")) FreeTask(t);
    }
}

TEST_F(EventEffects, AMissingEffectModelDrawsAPlainSquareAtTheEffectsPosition) {
    // No data module: the plain square (4 wide, white) in its place.
    ModelEffectStart s = FxEffect(1, 0, 0, 0);
    s.position[0] = -1.0f, s.position[1] = 0.5f, s.position[2] = 0.0f;
    s.spread = 0;
    crt::srand(1);
    ASSERT_EQ(StartModelEffects(s), 1);
    Task* task = stagetest::FindTask(2, "singleModelEffectExec");
    ASSERT_NE(task, nullptr);
    ModelEffectWork* w = ModelEffectOf(task);
    // Facing the camera at a small scale.
    for (int32_t& a : w->angle) a = 0;
    w->scale = 0.1f;
    ClearFrame();
    task->display(task);
    const std::vector<uint8_t> frame = Frame();
    EXPECT_GT(Red(At(frame, -1.0f, 0.5f)), 200);
    EXPECT_EQ(At(frame, -1.0f + 0.4f, 0.5f) & 0xFFFFFFu, 0u);
    EXPECT_EQ(EventEffectModel(0), EventEffectModel(2));
    EXPECT_EQ(EventEffectModel(3), nullptr);
}

// ---- Lens flare ----

TEST_F(EventEffects, Kinds8And9TurnTheLensFlareOnAtTheLocatorAndOff) {
    lowtest::StillMotion locator(1.0f, 0.5f, 0.0f, 1000);
    LowVector<Ref32<VxMotion>> locators{&locator.motion};
    scenes[1].locators = locators.data();
    scenes[1].locatorCount = 1;
    auto* cues = reinterpret_cast<TimelineParticleCue*>(timeline.data() + kTimelineParticleOffset);
    cues[0].frame = 20;
    cues[0].kind = 8;
    cues[0].locator = 0;
    cues[1].frame = 30;
    cues[1].kind = 9;
    // The event camera at the scene view's eye, turned so that the light lies
    // 0.65 off its view direction (cosine): the flare alone, its ghosts all
    // but transparent.
    EventCamera = EventCameraRecord{};
    EventCamera.eye[2] = 5.0f;
    {
        const float dx = 1.0f, dy = 0.5f, dz = -5.0f;
        const float len = std::sqrt(dx * dx + dy * dy + dz * dz), r = std::sqrt(dx * dx + dz * dz);
        const float a = std::atan2(-dx, -dz) + std::acos(0.65f * len / r);
        EventCamera.yaw = int32_t(std::lround(a * kRadiansToAngle));
    }
    auto stepTo = [&](float frame) {
        PrevSceneFrame = frame - 0.5f;
        SceneFrame = frame;
        SelectSceneCut();
        StepEventTimeline();
        ClearFrame();
        DrawEventLensFlare();
        return Frame();
    };
    std::vector<uint8_t> frame = stepTo(15.0f);
    EXPECT_EQ(At(frame, 1.0f, 0.5f) & 0xFFFFFFu, 0u);
    frame = stepTo(20.0f);
    EXPECT_EQ(EventLensFlareOn, 1);
    EXPECT_TRUE(modeltest::Near(At(frame, 1.0f, 0.5f), kFxLens, 8)) << std::hex << At(frame, 1.0f, 0.5f);
    int lx = 0, ly = 0;
    Project(1.0f, 0.5f, &lx, &ly);
    EXPECT_EQ(Pixel(frame, lx + 40, ly) & 0xFFFFFFu, 0u);  // 64 wide round the point
    frame = stepTo(30.0f);
    EXPECT_EQ(EventLensFlareOn, 0);
    EXPECT_EQ(At(frame, 1.0f, 0.5f) & 0xFFFFFFu, 0u);
}

}  // namespace
