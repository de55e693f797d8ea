// The sample tree's stage 3 small scenery and creatures, played by the
// stage's module: none of them is made while the hero stands at the start
// (they lie far off the demo's route), and with him at the scenery's centre
// the placements make the three plants (each drawing its row's model and
// list of the stage data), a flock of four, a dragonfly, the two signs and
// the fence, all drawing the stage data's models (nothing said missing, no
// plain box standing in) through drawn frames, and an updraft that lifts
// him. Drawn alone from the sample's stage data, a sign, the fence and a
// plant show their models' own colours where the view's centre meets them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <string>
#include <vector>

#include "port/qtx_datadll.h"
#include "src/kernel/task.h"
#include "src/player/player.h"
#include "src/stagecommon/updrafts.h"
#include "src/stg03/dragonfly.h"
#include "src/stg03/flock.h"
#include "src/stg03/jungle_plants.h"
#include "src/stg03/jungle_props.h"
#include "src/stg03/stg03.h"
#include "src/stg03/stg03_data.h"
#include "tests/support/debug_lines.h"
#include "tests/support/first_stage_module_scene.h"
#include "tests/support/jungle_scene.h"
#include "tests/support/model_scene.h"
#include "tests/support/stage_frame.h"
#include "tools/fixture/pe_writer.h"
#include "tools/fixture/sample_stage3.h"
#include "tools/fixture/sample_stage3_atmosphere.h"

namespace {

// The level-2 tasks drawn by `display` (or, with a null display, run by
// `exec`).
std::vector<Task*> Stg03SceneryTasks(TaskCallback display, TaskCallback exec = nullptr) {
    std::vector<Task*> out;
    Task* first = TaskLevelHeads[2];
    if (first == nullptr) return out;
    Task* t = first;
    do {
        if (display != nullptr ? t->display == display : t->exec == exec) out.push_back(t);
        t = t->next;
    } while (t != nullptr && t != first);
    return out;
}

class Stg03SampleSceneryTest : public stagetest::FirstStageModuleScene {};

TEST_F(Stg03SampleSceneryTest, TheSceneryIsPlacedAndDrawnOffTheDemosRoute) {
    ASSERT_TRUE(StartStageAsSession(3, &Stg03Mode, false));
    {
        stagetest::UndrawnFrames undrawn;
        stagetest::StageFrames(30);
    }
    // At the start: none made.
    EXPECT_TRUE(Stg03SceneryTasks(&FlockDisplay).empty());
    EXPECT_TRUE(Stg03SceneryTasks(&JunglePlantDisplay).empty());
    EXPECT_TRUE(Stg03SceneryTasks(nullptr, &UpdraftExec).empty());

    // The hero put down at the centre (the updraft's zone).
    ASSERT_NE(PlayerObjectWorks[0], nullptr);
    const float* c = fixture::kStage3SceneryCentre;
    PlayerObjectWorks[0]->pos = {c[0], c[1] + 5.0f, c[2]};
    stagetest::DebugLines.clear();
    {
        stagetest::UndrawnFrames undrawn;
        stagetest::StageFrames(2);
    }
    // Each is made once, where the sample tree puts it.
    const std::vector<Task*> plants = Stg03SceneryTasks(&JunglePlantDisplay);
    ASSERT_EQ(plants.size(), 3u);
    std::vector<uint32_t> rows;
    for (Task* p : plants) {
        ASSERT_NE(p->objectWork, nullptr);
        const uint32_t row = Stg03PlantRow(p->objectWork->scale.x);
        rows.push_back(row);
        // The row's own model and list of the stage data, the list as long
        // as the row needs.
        EXPECT_EQ(reinterpret_cast<VxMeshModel*>(p->velocityWork), Stg03Mesh(JunglePlantModelItem(3, row))) << row;
        EXPECT_NE(p->velocityWork, nullptr) << row;
        EXPECT_EQ(reinterpret_cast<VxTexlist*>(p->auxWork),
                  Stg03Texlist(JunglePlantTexlistItem(3, row), uint32_t(Stg03PlantTextureCount(row))))
            << row;
        EXPECT_NE(p->auxWork, nullptr) << row;
    }
    std::sort(rows.begin(), rows.end());
    EXPECT_EQ(rows, (std::vector<uint32_t>(std::begin(fixture::kStage3PlacedPlantRows),
                                           std::end(fixture::kStage3PlacedPlantRows))));
    const std::vector<Task*> flocks = Stg03SceneryTasks(&FlockDisplay);
    ASSERT_EQ(flocks.size(), 1u);
    ASSERT_NE(FlockWorkOf(flocks[0]), nullptr);
    EXPECT_EQ(FlockWorkOf(flocks[0])->count, fixture::kStage3FlockMembers);
    EXPECT_EQ(Stg03SceneryTasks(&DragonflyDisplay).size(), 1u);
    EXPECT_EQ(Stg03SceneryTasks(&JungleSignDisplay).size(), 1u);
    EXPECT_EQ(Stg03SceneryTasks(&JungleSign2Display).size(), 1u);
    EXPECT_EQ(Stg03SceneryTasks(&JungleFenceDisplay).size(), 1u);
    const std::vector<Task*> winds = Stg03SceneryTasks(nullptr, &UpdraftExec);
    ASSERT_EQ(winds.size(), 1u);
    for (const std::vector<Task*>& kind :
         {plants, flocks, Stg03SceneryTasks(&DragonflyDisplay), Stg03SceneryTasks(&JungleFenceDisplay), winds})
        for (Task* t : kind) {
            const VxVector& p = t->objectWork->pos;
            EXPECT_LE(std::hypot(p.x - c[0], p.z - c[2]), fixture::kStage3SceneryReach);
            // Far off the demo's route (its first line on z = kStage3LineZ).
            EXPECT_GE(std::fabs(p.z - fixture::kStage3LineZ), 600.0f);
        }

    // The creature's look, the signs' and the fence's models lie in the
    // stage data.
    const CreatureLook look = CreatureLookNow();
    EXPECT_NE(look.body, nullptr);
    EXPECT_NE(look.wings[0], nullptr);
    EXPECT_NE(look.wings[1], nullptr);
    EXPECT_NE(look.texlist, nullptr);
    for (const Stg03Data d : {Stg03Data::SignModel, Stg03Data::Sign2Model, Stg03Data::FenceModel})
        EXPECT_NE(Stg03Mesh(d), nullptr) << Stg03DataName(d);
    for (const Stg03Data d : {Stg03Data::SignTexlist, Stg03Data::Sign2Texlist, Stg03Data::FenceTexlist})
        EXPECT_NE(Stg03Texlist(d), nullptr) << Stg03DataName(d);

    // Drawn frames: nothing of theirs said missing; the updraft lifts him.
    stagetest::StageFrames(4);
    EXPECT_GT(UpdraftCountdown(winds[0], 0), 0);
    for (const std::string& line : stagetest::DebugLines) {
        EXPECT_EQ(line.find("stands in"), std::string::npos) << line;
        for (const char* item : {"Plant", "Creature", "Sign", "Fence"})
            EXPECT_EQ(line.find(item), std::string::npos) << line;
    }
    EndStage();
    EXPECT_TRUE(Stg03SceneryTasks(&FlockDisplay).empty());
}

// ---- Pictures

class Stg03SampleSceneryDrawTest : public jungletest::JungleDrawScene {
protected:
    void TearDown() override {
        FreeAllTasks();
        SweepDeferredFree(1);
        ReleaseDataModule();
        JungleDrawScene::TearDown();
    }
    // A data module of the sample's scenery records alone, loaded.
    void LoadScenery() {
        fixture::PeDataModuleBuilder b;
        fixture::AddStage3AtmosphereData(b, {});
        tree_ = std::make_unique<testtree::ResourceTree>();
        tree_->Write("resource/gd_PC/DLL/Win32/Data_DLL.dll", b.Build());
        ASSERT_EQ(LoadDataModule(), 1);
    }
    // The picture of a task of `load` at `at` (scale x `scaleX`).
    std::vector<uint8_t> Placed(TaskCallback load, VxVector at, float scaleX = 0.0f) {
        Task* t = KeptTask(load, "scenery");
        if (t == nullptr) return {};
        t->objectWork->pos = at;
        t->objectWork->scale.x = scaleX;
        t->exec(t);
        return t->display != nullptr ? Draw(t) : std::vector<uint8_t>{};
    }
};

// 100 deep in front of the camera the view's centre meets a sign's post, the
// fence's lower rail and a plant of row 5, each in its model's colour.
TEST_F(Stg03SampleSceneryDrawTest, TheSignTheFenceAndAPlantShowTheirModelsColours) {
    ASSERT_NO_FATAL_FAILURE(LoadScenery());
    struct Case {
        TaskCallback load;
        VxVector at;
        float scaleX;
        uint32_t colour;
    };
    for (const Case& k : {Case{&LoadJungleSign, {0.0f, -20.0f, -100.0f}, 0.0f, fixture::kStage3SignColour},
                          Case{&LoadJungleFence, {0.0f, -4.0f, -100.0f}, 0.0f, fixture::kStage3FenceColour},
                          Case{&LoadJunglePlant3, {0.0f, -20.0f, -100.0f}, 5.0f, fixture::kStage3PlantColour}}) {
        const std::vector<uint8_t> frame = Placed(k.load, k.at, k.scaleX);
        ASSERT_FALSE(frame.empty());
        const uint32_t centre = At(frame, 0.0f, 0.0f);
        EXPECT_TRUE(modeltest::Near(centre, k.colour & 0x00FFFFFFu, 24)) << std::hex << centre << " " << k.colour;
        // Nothing far to the side.
        EXPECT_EQ(At(frame, 1.8f, 0.0f), 0u);
        FreeAllTasks();
        SweepDeferredFree(1);
    }
}

}  // namespace
