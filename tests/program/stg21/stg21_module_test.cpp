// Stage 21's module over the sample tree: the init's and the free's steps
// with the stage's values (the 89 rows, the charges' row with its range, the
// two motions of 33 nodes, the hooks 0, 2 and 10, two smoke tasks, the
// object-light manager, the fog off, the land's point lights and draw
// distance, the clip range while the stage runs and the range found put
// back by the free); the charge table emptied at every start (rows of an
// earlier play never keep a group counting); 600 headless steps; the area
// code at its strict edges; the ambient loop renewed every frame for as long
// as "BgExec" lives (the ordered sound calls); the tinted models the same
// on a second entry, by pixels; the flowing sand's picture by pixels; the
// refusal without the land table or the land's list.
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
#include "src/object/ef_ground.h"
#include "src/object/objects.h"
#include "src/object/set.h"
#include "src/object/stage_lights.h"
#include "src/player/player.h"
#include "src/player/playersub.h"
#include "src/sound/sound.h"
#include "src/stagecommon/stage_skeleton.h"
#include "src/stg21/charges.h"
#include "src/stg21/stg21.h"
#include "src/stg21/stg21_data.h"
#include "tests/support/debug_lines.h"
#include "tests/support/first_stage_module_scene.h"
#include "tests/support/level_tasks.h"
#include "tests/support/stage_frame.h"
#include "tools/fixture/sample_stage21.h"

namespace {

const char* const kStg21InitSteps[21] = {
    "Early tasks",  "Land",   "Light centre",  "Visibility map", "Texture lists", "Objects",     "Cameras",
    "Particles",    "Lights", "Music",         "Paths",          "Background",    "Death zones", "Stage motions",
    "Object hooks", "Fog",    "Object lights", "Messages",       "Stage hooks",   "Sound bank",  "Extras",
};

class Stg21ModuleTest : public stagetest::FirstStageModuleScene {
protected:
    void SetUp() override {
        FirstStageModuleScene::SetUp();
        for (auto& o : Stg21DataOverride) o = nullptr;
    }
    void TearDown() override {
        for (auto& o : Stg21DataOverride) o = nullptr;
        // The frames shot leave the data module's lists current; the next
        // test's module is another.
        if (vxRenderState != nullptr) vxRenderState->texlist = nullptr;
        FirstStageModuleScene::TearDown();
    }
    bool Start() {
        WriteMessageSystemTables();
        return StartStageAsSession(21, &Stg21Mode);
    }
    static void PutCamera(const VxVector& eye) {
        CameraState* camera = CameraStates[0];
        ASSERT_NE(camera, nullptr);
        camera->eye = eye;
        camera->angleX = 0;
        stg21::BgClip(nullptr);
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

TEST_F(Stg21ModuleTest, InitAndFreeRunTheirStepsWithTheStagesValues) {
    vxSetClipRange(-2.0f, -9000.0f);
    ASSERT_TRUE(Start());
    stagetest::ExpectStepLinesInOrder("stg21", "init", kStg21InitSteps, 1, 21);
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
        {17, "ORI", 2, 1, 810000.0f},      {18, "DYNAMITE", 2, 1, 4410000.0f}, {19, "CONTWOOD", 2, 0, 0.0f},
        {58, "E GOLD", 2, 4, 0.0f},        {62, "LIGHT SW", 2, 0, 0.0f},       {63, "PILLAR", 6, 1, 4000000.0f},
        {64, "FENCE", 2, 1, 360000.0f},    {65, "CORNER", 2, 1, 360000.0f},    {66, "ASHIBA", 0x0e, 1, 360000.0f},
        {67, "KAITEN", 6, 1, 1000000.0f},  {68, "WALL FIRE", 2, 0, 0.0f},      {69, "FIRE2", 2, 1, 1000000.0f},
        {70, "FIRE3", 2, 1, 1000000.0f},   {71, "FIRE4", 2, 1, 1000000.0f},    {72, "CHIMNEY", 2, 1, 25000000.0f},
        {73, "GRAVE", 2, 1, 640000.0f},    {74, "TSUBO", 2, 0, 0.0f},          {75, "HAKO", 2, 1, 640000.0f},
        {76, "DAI", 2, 1, 640000.0f},      {77, "HATA", 2, 1, 640000.0f},      {78, "HATA2", 2, 1, 640000.0f},
        {79, "HATADAI", 2, 1, 1000000.0f}, {80, "PILLAR2", 2, 1, 9000000.0f},  {81, "PILLAR3", 2, 1, 9000000.0f},
        {82, "PILLAR4", 2, 1, 9000000.0f}, {83, "LIGHT", 2, 1, 1000000.0f},    {84, "TAIMATSU", 2, 0, 0.0f},
        {85, "E PATH", 2, 4, 0.0f},        {86, "STOPLOCKON", 2, 0, 0.0f},     {87, "G LIGHT SW", 2, 0, 0.0f},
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
    for (int id : {138, 86}) {
        ASSERT_NE(CharacterMotionAt(id), nullptr) << id;
        EXPECT_EQ(CharacterMotionTable[id].nodeCount, 33) << id;
    }
    ASSERT_NE(CurrentLandTable, nullptr);
    EXPECT_EQ(CurrentLandTable->drawDistance, 5000.0f);
    EXPECT_EQ(LandPointLightMode, 1);
    EXPECT_EQ(vxFogSettings.enable, 0);
    EXPECT_NE(ObjLightManagerTask, nullptr);
    EXPECT_NE(GroundEffectTasks[kGroundSmoke][0], nullptr);
    EXPECT_NE(GroundEffectTasks[kGroundSmoke][1], nullptr);
    EXPECT_EQ(stagetest::CountTasks(0, "BgClip"), 1);
    Task* bg = stagetest::FindTask(1, "BgExec");
    ASSERT_NE(bg, nullptr);
    EXPECT_EQ(bg->display, &stg21::DesertBackgroundDisplay);
    for (int slot : {0, 2}) EXPECT_NE(CommonObjectHooks[slot], nullptr) << slot;
    EXPECT_EQ(vxClipNear, 3.0f);
    EXPECT_EQ(vxClipFar, 50000.0f);

    UnloadStage();
    for (int id : {138, 86}) EXPECT_EQ(CharacterMotionAt(id), nullptr) << id;
    for (int slot : {0, 2, 10}) EXPECT_EQ(CommonObjectHooks[slot], nullptr) << slot;
    EXPECT_EQ(ObjLightManagerTask, nullptr);
    EXPECT_EQ(vxClipNear, 2.0f);
    EXPECT_EQ(vxClipFar, 9000.0f);
}

// Rows left by an earlier play (a key no placement of this play has) are
// gone when the stage starts again: the group counts only this play's
// charges.
TEST_F(Stg21ModuleTest, EveryStartEmptiesTheChargeTable) {
    static const SetFileEntry kEarlier[3] = {};
    for (int entry = 0; entry < 2; ++entry) {
        SCOPED_TRACE(entry);
        for (int i = 0; i < 3; ++i) {
            stg21::DynamiteTable[i].key = &kEarlier[i];
            stg21::DynamiteTable[i].group = 7;
        }
        stg21::DynamiteTableReady = 1;
        ASSERT_TRUE(Start());
        for (const stg21::DynamiteEntry& row : stg21::DynamiteTable) {
            EXPECT_NE(row.key, &kEarlier[0]);
            EXPECT_NE(row.key, &kEarlier[1]);
            EXPECT_NE(row.key, &kEarlier[2]);
        }
        EXPECT_EQ(stg21::CountStageDynamitesInGroup(7), 0);
        UnloadStage();
    }
}

TEST_F(Stg21ModuleTest, SixHundredStepsRunAndTheClipRangeIsBackAfterEachFree) {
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

TEST_F(Stg21ModuleTest, TheAreaCodeKeepsToItsStrictEdges) {
    struct Case {
        float x, z;
        uint32_t area;
    };
    const Case cases[] = {
        {0.0f, -1249.0f, 2u},
        {0.0f, -1250.0f, 4u},
        {0.0f, -1925.0f, 8u},
        {0.0f, -2275.0f, 16u},
        {3059.0f, -5931.0f, 256u},
        {3059.0f, -5930.0f, 128u},
        // At z < -5930 with x from 3060 the x tests decide.
        {3060.0f, -5931.0f, 128u},
        {2509.0f, -3000.0f, 16u},
        {2510.0f, -3000.0f, 32u},
        {2859.0f, -4599.0f, 32u},
        {2860.0f, -4599.0f, 64u},
        {2860.0f, -4600.0f, 128u},
        {2000.0f, -5931.0f, 256u},
    };
    ASSERT_TRUE(Start());
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.z);
        EXPECT_EQ(stg21::AreaCodeAt(c.x, c.z), c.area);
        PutCamera({c.x, 100.0f, c.z});
        EXPECT_EQ(LandVisibilityMask[0], c.area);
    }
    UnloadStage();
}

// "BgExec" renews effect 8 bound to itself every frame at volume offset 25,
// wherever the player is.
TEST_F(Stg21ModuleTest, TheAmbientLoopSoundsForAsLongAsTheBackgroundTaskLives) {
    ASSERT_TRUE(Start());
    Task* bg = stagetest::FindTask(1, "BgExec");
    ASSERT_NE(bg, nullptr);
    ObjectWork* p = PlayerObjectWorks[0];
    ASSERT_NE(p, nullptr);
    StopAllSoundEffects();
    for (const VxVector& at : {VxVector{0, 0, 0}, VxVector{3000, 900, -6000}, VxVector{-900, -100, 400}}) {
        p->pos = at;
        for (int f = 0; f < 20; ++f) {
            ResetSoundCallRecord();
            stg21::BgExec(bg);
            EXPECT_EQ(SoundCallSequence(), (std::vector<std::string>{"PlaySoundEffectForTask"})) << f;
            bool found = false;
            for (const SoundChannel& c : SoundChannels)
                if (c.owner == SoundOwnerKey(bg) && c.effect == kStg21SeAmbient && c.state != 0) {
                    found = true;
                    EXPECT_EQ(c.volumeOffset, 25);
                }
            EXPECT_TRUE(found) << f;
            UpdateSound();
        }
    }
    StopAllSoundEffects();
    UnloadStage();
}

VxChunkModel* gStg21Shown = nullptr;
VxVector gStg21ShownAt{};
void Stg21ShowModel(Task*) {
    if (gStg21Shown == nullptr || vxPushMatrix() == 0) return;
    vxTranslate(vxCurrentMatrix(), gStg21ShownAt.x, gStg21ShownAt.y, gStg21ShownAt.z);
    vxDrawChunkModel(gStg21Shown);
    vxPopMatrix();
}

TEST_F(Stg21ModuleTest, ASecondEntryLeavesTheTintedColoursIdentical) {
    const VxVector eye{0.0f, 200.0f, 300.0f}, look{0.0f, -1.0f, -0.0001f};
    const VxVector at{0.0f, 100.0f, 300.0f};
    uint32_t seen[2][7] = {};
    for (int entry = 0; entry < 2; ++entry) {
        ASSERT_TRUE(Start());
        Task* show = CreateTask(5, &EmptyFunction, "TintShow");
        ASSERT_NE(show, nullptr);
        show->display = Stg21ShowModel;
        VxChunkModel* models[kStg21TintModels] = {};
        stg21::TintModels(models);
        for (int i = 0; i < kStg21TintModels; ++i) {
            ASSERT_NE(models[i], nullptr) << i;
            gStg21Shown = models[i];
            gStg21ShownAt = at;
            seen[entry][i] = PixelOfWorldPoint(ShootFromTestCamera(eye, look, 0xFF000000u), eye, look, at);
        }
        gStg21Shown = nullptr;
        FreeTask(show);
        UnloadStage();
    }
    for (int i = 0; i < kStg21TintModels; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(seen[1][i], seen[0][i]) << std::hex << seen[0][i] << " " << seen[1][i];
        EXPECT_TRUE(Near(seen[0][i], 0x802838u, 8)) << std::hex << seen[0][i];
    }
}

// Flow 1 of areas 2 and 4 at (0, 0.1, 0) shows picture (F / 2) mod 32.
TEST_F(Stg21ModuleTest, TheFlowingSandShowsPictureHalfTheFrameModThirtyTwo) {
    ASSERT_TRUE(Start());
    const VxVector eye{0.0f, 300.0f, 0.01f}, look{0.0f, -1.0f, -0.0001f};
    // Clear of the companion (60 each way round the flow's centre).
    const VxVector point{90.0f, 0.1f, -90.0f};
    const uint32_t saved = GlobalFrameCounter;
    struct Case {
        uint32_t frame;
        int picture;
    };
    for (const Case& c : {Case{0, 0}, Case{1, 0}, Case{2, 1}, Case{64, 0}, Case{127, 31}}) {
        SCOPED_TRACE(c.frame);
        PutCamera(eye);
        ASSERT_EQ(stg21::AreaCode, 2u);
        if (Task* clip = stagetest::FindTask(0, "BgClip")) clip->exec = &EmptyFunction;
        GlobalFrameCounter = c.frame;
        const uint32_t got = PixelOfWorldPoint(ShootFromTestCamera(eye, look, 0xFF000000u), eye, look, point);
        EXPECT_GT(Red(got) + Green(got) + Blue(got), 60) << std::hex << got;
        EXPECT_EQ(ClosestSandPicture(got), c.picture) << std::hex << got;
    }
    GlobalFrameCounter = saved;
    UnloadStage();
}

TEST_F(Stg21ModuleTest, RefusedWithoutItsLandTableOrItsLandList) {
    fixture::Stage21Leave leave;
    leave.land = true;
    ExpectModeRefusedWithout(fixture::WriteSampleStage21, leave, 21, "stg21", "objLandTable0021");
    leave = {};
    leave.landTexlist = true;
    ExpectModeRefusedWithout(fixture::WriteSampleStage21, leave, 21, "stg21", "texlist_landtx21");
}

}  // namespace
