// Stage 23's module over the sample tree: the init's and the free's steps
// with the stage's values (the 89 rows, the two motions of 33 nodes, hook
// slot 10 with the frame's 0 and 2, the fog off, the land's point lights and
// draw distance, the clip range (-3, -50000) while the stage runs and the
// range found put back by the free); 600 headless steps; the area code at
// its strict edges (z -2050 on the ground gives 4; the 8192 box from y 550
// without its corner); the ambient loop in the ordered sound calls (renewed
// every frame in its region, stopping 10 frames after player 0 leaves it);
// the tinted models' colours the same on a second entry, by pixels; the
// flowing sand's picture (F / 2) mod 32 by pixels; the refusal without the
// land table or the land's list; a broken column segment's blast while the
// stage runs; rows 86-88 taking the common boxes.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "port/vx_math.h"
#include "port/vx_object.h"
#include "port/vx_texlist.h"
#include "port/vx_view.h"
#include "src/camera/camera.h"
#include "src/kernel/main_gc.h"
#include "src/kernel/mode.h"
#include "src/kernel/task.h"
#include "src/land/land.h"
#include "src/object/enemy_work.h"
#include "src/object/o_container.h"
#include "src/object/o_generic.h"
#include "src/object/objects.h"
#include "src/object/set.h"
#include "src/player/player.h"
#include "src/player/playersub.h"
#include "src/sound/sound.h"
#include "src/stagecommon/block_towers.h"
#include "src/stagecommon/object_list.h"
#include "src/stagecommon/stage_services.h"
#include "src/stagecommon/stage_skeleton.h"
#include "src/stg23/stg23.h"
#include "src/stg23/stg23_data.h"
#include "tests/support/debug_lines.h"
#include "tests/support/first_stage_module_scene.h"
#include "tests/support/level_tasks.h"
#include "tests/support/stage_frame.h"
#include "tools/fixture/sample_stage21.h"
#include "tools/fixture/sample_stage23.h"

namespace {

const char* const kStg23InitSteps[21] = {
    "Early tasks",  "Land",   "Light centre",  "Visibility map", "Texture lists", "Objects",     "Cameras",
    "Particles",    "Lights", "Music",         "Paths",          "Background",    "Death zones", "Stage motions",
    "Object hooks", "Fog",    "Object lights", "Messages",       "Stage hooks",   "Sound bank",  "Extras",
};

class Stg23ModuleTest : public stagetest::FirstStageModuleScene {
protected:
    void SetUp() override {
        FirstStageModuleScene::SetUp();
        for (auto& o : Stg23DataOverride) o = nullptr;
    }
    void TearDown() override {
        for (auto& o : Stg23DataOverride) o = nullptr;
        // The frames shot leave the data module's lists current; the next
        // test's module is another.
        if (vxRenderState != nullptr) vxRenderState->texlist = nullptr;
        FirstStageModuleScene::TearDown();
    }
    bool Start() {
        WriteMessageSystemTables();
        return StartStageAsSession(23, &Stg23Mode);
    }
    static void PutCamera(const VxVector& eye) {
        CameraState* camera = CameraStates[0];
        ASSERT_NE(camera, nullptr);
        camera->eye = eye;
        camera->angleX = 0;
        stg23::BgClip(nullptr);
    }
    static const SoundChannel* ChannelOf(uint32_t owner, int32_t effect) {
        for (const SoundChannel& c : SoundChannels)
            if (c.owner == owner && c.effect == effect && c.state != 0) return &c;
        return nullptr;
    }
};

int Red(uint32_t c) { return int((c >> 16) & 0xFF); }
int Green(uint32_t c) { return int((c >> 8) & 0xFF); }
int Blue(uint32_t c) { return int(c & 0xFF); }
// The flowing-sand picture whose colour, scaled to the lit pixel's
// brightness, lies nearest to `got`.
int ClosestSandPicture(uint32_t got) {
    int best = -1;
    double bestDistance = 1e30;
    for (int i = 0; i < fixture::kStage21SandPictures; ++i) {
        const uint32_t w = fixture::Stage21SandColour(i);
        const double g[3] = {double(Red(got)), double(Green(got)), double(Blue(got))};
        const double c[3] = {double(Red(w)), double(Green(w)), double(Blue(w))};
        const double dot = g[0] * c[0] + g[1] * c[1] + g[2] * c[2], cc = c[0] * c[0] + c[1] * c[1] + c[2] * c[2];
        const double s = cc > 0 ? dot / cc : 0.0;
        double d = 0;
        for (int k = 0; k < 3; ++k) d += (g[k] - s * c[k]) * (g[k] - s * c[k]);
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    return best;
}
bool Near(uint32_t got, uint32_t want, int tolerance) {
    return std::abs(Red(got) - Red(want)) <= tolerance && std::abs(Green(got) - Green(want)) <= tolerance &&
           std::abs(Blue(got) - Blue(want)) <= tolerance;
}

TEST_F(Stg23ModuleTest, InitAndFreeRunTheirStepsWithTheStagesValues) {
    // A clip range of another stage's, which the free must put back.
    vxSetClipRange(-2.0f, -9000.0f);
    ASSERT_TRUE(Start());
    stagetest::ExpectStepLinesInOrder("stg23", "init", kStg23InitSteps, 1, 21);
    ASSERT_NE(SetObjectList, nullptr);
    ASSERT_EQ(SetObjectList->count, 89u);
    for (uint32_t i = 0; i < 89; ++i) EXPECT_EQ(SetObjectList->rows[i].level, 2) << i;
    struct Row {
        int index;
        const char* name;
        uint8_t workFlags;
        uint16_t flags;
        float range;
    };
    const Row rows[] = {
        {0, "RING   ", 2, 0x10, 0.0f},       {51, "MODMOD ", 2, 0, 0.0f},        {57, "E UNI", 2, 4, 0.0f},
        {58, "E SARU", 2, 4, 0.0f},          {59, "E 1000", 2, 4, 0.0f},         {62, "LIGHT SW", 2, 0, 0.0f},
        {63, "TSUBO", 2, 0, 0.0f},           {64, "HATA", 2, 1, 640000.0f},      {65, "HATA2", 2, 1, 640000.0f},
        {66, "DAI", 2, 1, 640000.0f},        {67, "STAFF", 2, 1, 640000.0f},     {68, "PILLAR", 2, 1, 1000000.0f},
        {69, "HASHIRA", 2, 1, 1000000.0f},   {70, "KOTEIDAI", 2, 1, 1000000.0f}, {71, "UGOKIDAI", 0x0e, 1, 1000000.0f},
        {72, "KAITEN", 0x0e, 1, 1000000.0f}, {73, "WEED", 2, 0, 0.0f},           {74, "WALL", 2, 1, 640000.0f},
        {75, "BLOCK", 2, 1, 640000.0f},      {76, "OIL", 2, 1, 9000000.0f},      {78, "E PATH", 2, 4, 0.0f},
        {79, "STOPLOCKON", 2, 0, 0.0f},      {80, "FENCE", 2, 1, 360000.0f},     {81, "CORNER", 2, 1, 360000.0f},
        {82, "E GOLD", 2, 4, 0.0f},          {83, "MAT", 2, 1, 360000.0f},       {84, "G LIGHT SW", 2, 0, 0.0f},
        {86, "CONTWOOD", 2, 0, 0.0f},        {87, "CONTIRON", 2, 0, 0.0f},       {88, "SOLIDBOX", 2, 0, 0.0f},
    };
    for (const Row& r : rows) {
        const ObjectListRow& row = SetObjectList->rows[r.index];
        SCOPED_TRACE(r.index);
        ASSERT_NE(row.name, nullptr);
        EXPECT_STREQ(row.name, r.name);
        EXPECT_EQ(row.workFlags, r.workFlags);
        EXPECT_EQ(row.flags, r.flags);
        EXPECT_EQ(row.rangeSquared, r.range);
        EXPECT_NE(row.load, nullptr);
    }
    // The second containers are the common wooden, iron and solid boxes.
    EXPECT_EQ(SetObjectList->rows[86].load, &ObjectContWood);
    EXPECT_EQ(SetObjectList->rows[87].load, &ObjectContIron);
    EXPECT_EQ(SetObjectList->rows[88].load, &SolidBox);
    // The two motions of 33 nodes.
    for (int id : {86, 189}) {
        ASSERT_NE(CharacterMotionAt(id), nullptr) << id;
        EXPECT_EQ(CharacterMotionTable[id].nodeCount, 33) << id;
    }
    // The land with its point lights at the draw distance 5000.
    ASSERT_NE(CurrentLandTable, nullptr);
    EXPECT_EQ(CurrentLandTable->drawDistance, 5000.0f);
    EXPECT_EQ(LandPointLightMode, 1);
    EXPECT_EQ(vxFogSettings.enable, 0);
    EXPECT_EQ(stagetest::CountTasks(0, "BgClip"), 1);
    Task* bg = stagetest::FindTask(1, "BgExec");
    ASSERT_NE(bg, nullptr);
    EXPECT_EQ(bg->display, &stg23::CompoundBackgroundDisplay);
    for (int slot : {0, 2}) EXPECT_NE(CommonObjectHooks[slot], nullptr) << slot;
    EXPECT_EQ(vxClipNear, 3.0f);
    EXPECT_EQ(vxClipFar, 50000.0f);

    UnloadStage();
    for (int id : {86, 189}) EXPECT_EQ(CharacterMotionAt(id), nullptr) << id;
    for (int slot : {0, 2, 10}) EXPECT_EQ(CommonObjectHooks[slot], nullptr) << slot;
    // The range found before the init is back.
    EXPECT_EQ(vxClipNear, 2.0f);
    EXPECT_EQ(vxClipFar, 9000.0f);
}

// 600 headless steps run; the clip range is back after the free each time
// the stage is entered.
TEST_F(Stg23ModuleTest, SixHundredStepsRunAndTheClipRangeIsBackAfterEachFree) {
    for (int entry = 0; entry < 2; ++entry) {
        SCOPED_TRACE(entry);
        vxSetClipRange(-1.0f, -7000.0f - 1000.0f * float(entry));
        ASSERT_TRUE(Start());
        {
            stagetest::UndrawnFrames undrawn;
            stagetest::StageFrames(600);
        }
        ASSERT_NE(PlayerObjectWorks[0], nullptr);
        EXPECT_EQ(stagetest::CountTasks(1, "BgExec"), 1);
        UnloadStage();
        EXPECT_EQ(vxClipNear, 1.0f);
        EXPECT_EQ(vxClipFar, 7000.0f + 1000.0f * float(entry));
    }
}

// The area code from the camera's place, at the rules' strict edges.
TEST_F(Stg23ModuleTest, TheAreaCodeKeepsToItsStrictEdges) {
    struct Case {
        VxVector at;
        uint32_t area;
    };
    const Case cases[] = {
        {{0.0f, 0.0f, -2049.0f}, 2u},
        {{0.0f, 0.0f, -2050.0f}, 4u},
        {{0.0f, 0.0f, -3400.0f}, 8u},
        {{-1049.0f, 0.0f, 0.0f}, 2u},
        {{-1050.0f, 0.0f, 0.0f}, 8u},
        {{-1640.0f, 0.0f, 0.0f}, 16u},
        {{-3940.0f, 0.0f, 0.0f}, 32u},
        {{0.0f, 499.0f, -100.0f}, 2u},
        {{0.0f, 500.0f, -3820.0f}, 128u},
        {{0.0f, 500.0f, -4620.0f}, 256u},
        {{-3950.0f, 850.0f, 0.0f}, 1024u},
        {{-3180.0f, 850.0f, 0.0f}, 2048u},
        {{-4000.0f, 850.0f, 0.0f}, 512u},
        {{0.0f, 1230.0f, 0.0f}, 4096u},
        // The override box from y 550 ...
        {{-3500.0f, 550.0f, -4500.0f}, 8192u},
        {{-3500.0f, 549.0f, -4500.0f}, 128u},
        {{-3700.0f, 600.0f, -5220.0f}, 8192u},
        {{-3700.0f, 600.0f, -5221.0f}, 256u},
        {{-3770.0f, 600.0f, -5000.0f}, 8192u},
        {{-3771.0f, 600.0f, -5000.0f}, 256u},
        {{-3180.0f, 600.0f, -5000.0f}, 256u},
        {{-3181.0f, 600.0f, -5000.0f}, 8192u},
        {{-3500.0f, 600.0f, -4450.0f}, 128u},
        {{-3500.0f, 2000.0f, -5000.0f}, 8192u},
        // ... without its corner x < -3710, z < -5120.
        {{-3711.0f, 600.0f, -5121.0f}, 256u},
        {{-3710.0f, 600.0f, -5121.0f}, 8192u},
        {{-3711.0f, 600.0f, -5120.0f}, 8192u},
    };
    ASSERT_TRUE(Start());
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.at.x << ", " << c.at.y << ", " << c.at.z);
        EXPECT_EQ(stg23::AreaCodeAt(c.at.x, c.at.y, c.at.z), c.area);
        PutCamera(c.at);
        EXPECT_EQ(LandVisibilityMask[0], c.area);
    }
    UnloadStage();
}

// The loop high in the compound: in its region each frame renews effect 8
// for 10 frames at volume 125; outside nothing is called, and the loop stops
// 10 frames after player 0 left; entering again starts it again.
TEST_F(Stg23ModuleTest, TheAmbientLoopStopsTenFramesAfterLeavingItsRegion) {
    ASSERT_TRUE(Start());
    Task* bg = stagetest::FindTask(1, "BgExec");
    ASSERT_NE(bg, nullptr);
    ObjectWork* p = PlayerObjectWorks[0];
    ASSERT_NE(p, nullptr);
    const uint32_t owner = SoundOwnerKey(bg);
    StopAllSoundEffects();
    // In the region: high up, west of x -3770, north of z -5105 and south of
    // z -3230, outside the left-out boxes.
    const VxVector in{-3800.0f, 700.0f, -4000.0f};
    ASSERT_TRUE(stg23::InAmbientRegion(in.x, in.y, in.z));
    const std::vector<std::string> played = {"PlaySoundEffectTimed"};
    for (int f = 0; f < 5; ++f) {
        p->pos = in;
        ResetSoundCallRecord();
        stg23::BgExec(bg);
        EXPECT_EQ(SoundCallSequence(), played) << f;
        const SoundChannel* c = ChannelOf(owner, kStg23SeAmbient);
        ASSERT_NE(c, nullptr) << f;
        EXPECT_EQ(c->volumeOffset, 125) << f;
        UpdateSound();
    }
    // Out of it (below y 500): nothing more is asked; the loop lasts 10
    // frames from its last renewal.
    int lasted = 0;
    for (int f = 0; f < 15; ++f) {
        p->pos = {-3800.0f, 499.0f, -4000.0f};
        ResetSoundCallRecord();
        stg23::BgExec(bg);
        EXPECT_TRUE(SoundCallSequence().empty()) << f;
        if (ChannelOf(owner, kStg23SeAmbient) != nullptr) ++lasted;
        UpdateSound();
    }
    EXPECT_EQ(lasted, 9);
    // Back in: it starts again.
    p->pos = in;
    stg23::BgExec(bg);
    EXPECT_NE(ChannelOf(owner, kStg23SeAmbient), nullptr);
    // The left-out boxes and the south of z -3230 are out of the region.
    struct Out {
        float x, y, z;
    };
    for (const Out& o :
         {Out{-3940.0f, 700.0f, -4600.0f}, Out{-3770.0f, 700.0f, -5105.0f}, Out{-3170.0f, 700.0f, -5750.0f},
          Out{-3725.0f, 700.0f, -5195.0f}, Out{-3800.0f, 700.0f, -3229.0f}})
        EXPECT_FALSE(stg23::InAmbientRegion(o.x, o.y, o.z)) << o.x << " " << o.z;
    EXPECT_TRUE(stg23::InAmbientRegion(-3800.0f, 700.0f, -3230.0f));
    StopAllSoundEffects();
    UnloadStage();
}

// A test task drawing one of the stage's models at a point.
VxChunkModel* gStg23Shown = nullptr;
VxVector gStg23ShownAt{};
void Stg23ShowModel(Task*) {
    if (gStg23Shown == nullptr || vxPushMatrix() == 0) return;
    vxTranslate(vxCurrentMatrix(), gStg23ShownAt.x, gStg23ShownAt.y, gStg23ShownAt.z);
    vxDrawChunkModel(gStg23Shown);
    vxPopMatrix();
}

// The seven tinted models: the data's white times 0xFF802838 on the first
// entry, and the same colours (not darker) on the second.
TEST_F(Stg23ModuleTest, ASecondEntryLeavesTheTintedColoursIdentical) {
    const VxVector eye{0.0f, 200.0f, 300.0f}, look{0.0f, -1.0f, -0.0001f};
    const VxVector at{0.0f, 100.0f, 300.0f};
    uint32_t seen[2][7] = {};
    for (int entry = 0; entry < 2; ++entry) {
        ASSERT_TRUE(Start());
        Task* show = CreateTask(5, &EmptyFunction, "TintShow");
        ASSERT_NE(show, nullptr);
        show->display = Stg23ShowModel;
        VxChunkModel* models[kStg23TintModels] = {};
        stg23::TintModels(models);
        for (int i = 0; i < kStg23TintModels; ++i) {
            ASSERT_NE(models[i], nullptr) << i;
            gStg23Shown = models[i];
            gStg23ShownAt = at;
            seen[entry][i] = PixelOfWorldPoint(ShootFromTestCamera(eye, look, 0xFF000000u), eye, look, at);
        }
        gStg23Shown = nullptr;
        FreeTask(show);
        UnloadStage();
    }
    for (int i = 0; i < kStg23TintModels; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(seen[1][i], seen[0][i]) << std::hex << seen[0][i] << " " << seen[1][i];
        // White times the tint: red 0x80, green 0x28, blue 0x38 (and not
        // the plain white of the data).
        EXPECT_TRUE(Near(seen[0][i], 0x802838u, 8)) << std::hex << seen[0][i];
    }
}

// The flowing sand of area 2 (flow 4 at (0, 0.1, -1000)) shows picture
// (F / 2) mod 32 of the flowing-sand list: frames 0 and 1 picture 0, frame 2
// picture 1, frame 64 picture 0 again, frame 70 picture 3.
TEST_F(Stg23ModuleTest, TheFlowingSandShowsPictureHalfTheFrameModThirtyTwo) {
    ASSERT_TRUE(Start());
    const VxVector eye{0.0f, 300.0f, -1000.0f + 0.01f}, look{0.0f, -1.0f, -0.0001f};
    // Clear of the companion (60 each way round the flow's centre).
    const VxVector point{90.0f, 0.1f, -1090.0f};
    const uint32_t saved = GlobalFrameCounter;
    struct Case {
        uint32_t frame;
        int picture;
    };
    for (const Case& c : {Case{0, 0}, Case{1, 0}, Case{2, 1}, Case{64, 0}, Case{70, 3}}) {
        SCOPED_TRACE(c.frame);
        PutCamera(eye);
        ASSERT_EQ(stg23::AreaCode, 2u);
        if (Task* clip = stagetest::FindTask(0, "BgClip")) clip->exec = &EmptyFunction;
        GlobalFrameCounter = c.frame;
        const uint32_t got = PixelOfWorldPoint(ShootFromTestCamera(eye, look, 0xFF000000u), eye, look, point);
        EXPECT_GT(Red(got) + Green(got) + Blue(got), 60) << std::hex << got;
        EXPECT_EQ(ClosestSandPicture(got), c.picture) << std::hex << got;
    }
    // In area 4 flow 4 is not drawn: no sand picture shows at its place.
    PutCamera({0.0f, 300.0f, -2500.0f});
    GlobalFrameCounter = 0;
    const VxVector eye4{0.0f, 300.0f, -2500.0f};
    const uint32_t other =
        PixelOfWorldPoint(ShootFromTestCamera(eye4, look, 0xFF000000u), eye4, look, {90.0f, 0.0f, -2590.0f});
    EXPECT_FALSE(Red(other) + Green(other) + Blue(other) > 60 && ClosestSandPicture(other) == 0) << std::hex << other;
    GlobalFrameCounter = saved;
    UnloadStage();
}

// A column's segment broken while the stage runs blows up with the opaque
// blast; once the stage is gone a segment breaks without one.
TEST_F(Stg23ModuleTest, ABrokenSegmentBlowsUpWhileTheStageRuns) {
    ASSERT_TRUE(Start());
    ObjectWork* p = PlayerObjectWorks[0];
    ASSERT_NE(p, nullptr);
    p->pos = {fixture::kSampleStage23ColumnAt[0] - 120.0f, fixture::kSampleStage23ColumnAt[1],
              fixture::kSampleStage23ColumnAt[2]};
    Task* column = nullptr;
    {
        stagetest::UndrawnFrames undrawn;
        for (int f = 0; f < 10 && column == nullptr; ++f) {
            stagetest::StageFrames(1);
            Task* first = TaskLevelHeads[2];
            for (Task* t = first; t != nullptr;) {
                if (t->exec == &desert::ObjectSegmentColumnExec) column = t;
                t = t->next;
                if (t == first) break;
            }
        }
    }
    ASSERT_NE(column, nullptr);
    Task* segment = desert::TowerPart(column, 0);
    ASSERT_NE(segment, nullptr);
    EXPECT_EQ(stagetest::CountTasks(1, "EffectGolemExplosionExec"), 0);
    std::vector<Task*> targets;
    for (Task* c = segment->child; c != nullptr;) {
        targets.push_back(c);
        c = c->next;
        if (c == segment->child) break;
    }
    ASSERT_EQ(targets.size(), 3u);
    // All three struck by player 0's attack.
    for (Task* t : targets) {
        ASSERT_NE(t->objectWork, nullptr);
        t->objectWork->flags |= kTargetStruckFlag;
        if (EnemyWork* e = GetEnemyWork(t)) e->attacker = 0;
    }
    int blasts = 0;
    {
        stagetest::UndrawnFrames undrawn;
        for (int f = 0; f < 4 && blasts == 0; ++f) {
            stagetest::StageFrames(1);
            blasts = stagetest::CountTasks(1, "EffectGolemExplosionExec");
        }
    }
    EXPECT_TRUE(desert::TowerPartBroken(segment));
    EXPECT_EQ(blasts, 1);
    UnloadStage();
    EXPECT_EQ(desert::SegmentBlast, nullptr);
}

TEST_F(Stg23ModuleTest, RefusedWithoutItsLandTableOrItsLandList) {
    fixture::Stage23Leave leave;
    leave.land = true;
    ExpectModeRefusedWithout(fixture::WriteSampleStage23, leave, 23, "stg23", "objLandTable0023");
    leave = {};
    leave.landTexlist = true;
    ExpectModeRefusedWithout(fixture::WriteSampleStage23, leave, 23, "stg23", "texlist_landtx23");
}

// Without its lights, fog, messages, bank and stream the stage still runs.
TEST_F(Stg23ModuleTest, RunsWithoutItsFiles) {
    fixture::Stage23Leave leave;
    leave.files = true;
    ASSERT_NO_FATAL_FAILURE(RewriteDataModuleWith(fixture::WriteSampleStage23, leave));
    tree_->Remove("resource/gd_PC/stg23_light.bin");
    tree_->Remove("resource/gd_PC/stg23_fog.bin");
    ASSERT_TRUE(Start());
    {
        stagetest::UndrawnFrames undrawn;
        stagetest::StageFrames(60);
    }
    EXPECT_EQ(stagetest::CountTasks(1, "BgExec"), 1);
    UnloadStage();
}

}  // namespace
