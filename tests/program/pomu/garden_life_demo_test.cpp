// The garden's life over the sample tree's "garden_life.bin" as the garden
// save file, in the neutral garden (KORVALE_GARDEN_AREA=1):
//  - character 4's own demo ("demo:POMUMAIN:c4:own", "demo90_c4.bin") run as
//    a whole program twice side by side, headless: the digger carries a fruit
//    to the creature that likes him, which takes it from his hands and eats
//    it; he picks up the creature that dislikes him, which struggles, and
//    throws it into the pond, where it swims as the poor swimmer it is and
//    climbs out at the shore; then he lifts the liked creature, calm in his
//    arms, and puts it down, where it idles. The hungry creature fetches a
//    fruit by itself, picks it up and eats it. The debug output names every
//    change of a creature's behaviour; both exit reports agree and hold no
//    block.
//  - in process, the garden's first frames: the poor swimmer dropped into the
//    pond's well swims, and an off-screen frame shows it there and a fruit
//    lying on the ground.
// The whole-program runs take the built program and the fixture builder
// (paths in KORVALE_TEST_PROGRAM and KORVALE_FIXTURE_PROGRAM).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/crt.h"
#include "port/vx_math.h"
#include "src/camera/camera.h"
#include "src/kernel/fade.h"
#include "src/kernel/task.h"
#include "src/land/land.h"
#include "src/land/landcoll.h"
#include "src/player/player.h"
#include "src/pomu/al_behavior.h"
#include "src/pomu/al_creature.h"
#include "src/pomu/al_swim.h"
#include "src/pomu/al_world.h"
#include "src/pomu/pomu_data.h"
#include "src/pomu/pomu_mode.h"
#include "src/pomu/pomu_standins.h"
#include "src/pomu/pomu_work.h"
#include "tests/support/child_process.h"
#include "tests/support/garden_file_place.h"
#include "tests/support/garden_save_file.h"
#include "tests/support/sample_scene.h"
#include "tests/support/twin_demo.h"
#include "tools/fixture/sample_garden.h"
#include "tools/fixture/sample_garden_life.h"

namespace {

// The demo's story is over by then (see the fixture's demo).
constexpr int kLifeDemoFrames = 4000;

std::string LifeReportValue(const std::string& report, const std::string& key) {
    const size_t at = report.find(" " + key + "=");
    if (at == std::string::npos) return {};
    const size_t from = at + key.size() + 2;
    return report.substr(from, report.find_first_of(" \n", from) - from);
}

// One line "garden: creature N behaviour NAME at frame F" of the debug output.
struct LifeChange {
    int creature;
    std::string behavior;
    unsigned frame;
};

std::vector<LifeChange> LifeChanges(const std::string& err) {
    std::vector<LifeChange> out;
    std::istringstream in(err);
    for (std::string line; std::getline(in, line);) {
        int creature = -1;
        unsigned frame = 0;
        char name[64] = {};
        if (std::sscanf(line.c_str(), "garden: creature %d behaviour %63s at frame %u", &creature, name, &frame) == 3)
            out.push_back({creature, name, frame});
    }
    return out;
}

// The index of the first change of `creature` (any creature when -1) to
// `behavior` at or after `from`, or -1.
int LifeFind(const std::vector<LifeChange>& changes, const char* behavior, int creature = -1, int from = 0) {
    for (int i = from; i < int(changes.size()); ++i)
        if (changes[size_t(i)].behavior == behavior && (creature < 0 || changes[size_t(i)].creature == creature))
            return i;
    return -1;
}

// The index of the next change of `creature` after `after`, or -1.
int LifeNext(const std::vector<LifeChange>& changes, int creature, int after) {
    for (int i = after + 1; i < int(changes.size()); ++i)
        if (changes[size_t(i)].creature == creature) return i;
    return -1;
}

class GardenLifeDemoTest : public demotest::TwinDemoTest {
protected:
    void SetUp() override {
        TwinDemoTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        for (const std::string& game : games_) ASSERT_TRUE(gardenfile::PlaceTreeRecordIn(game, "garden_life.bin"));
        setenv("KORVALE_GARDEN_AREA", "1", 1);
    }
    void TearDown() override {
        unsetenv("KORVALE_GARDEN_AREA");
        TwinDemoTest::TearDown();
    }
};

TEST_F(GardenLifeDemoTest, TheDiggerHandsOverAFruitThrowsTheStrugglerAndPutsDownTheLikedOne) {
    std::string reports[2], errs[2];
    ASSERT_NO_FATAL_FAILURE(RunBoth("demo:POMUMAIN:c4:own", std::to_string(kLifeDemoFrames), {}, reports, errs));
    EXPECT_EQ(reports[0], reports[1]);
    const std::string& report = reports[0];
    EXPECT_EQ(LifeReportValue(report, "blocks"), "0") << report;
    EXPECT_EQ(LifeReportValue(report, "gardenload"), "loaded") << report;
    // Only the neutral garden, with the record's creatures.
    const size_t count = fixture::SampleGardenLifeCreatures().size();
    EXPECT_EQ(LifeReportValue(report, "creatures"), std::to_string(count)) << report;
    EXPECT_EQ(LifeReportValue(report, "areas").rfind("1:", 0), 0u) << report;
    // life=: a hunger per creature, then the fruit: of the record's, at least
    // the one handed over and the one fetched are gone.
    const std::string life = LifeReportValue(report, "life");
    const size_t colon = life.find(':');
    ASSERT_NE(colon, std::string::npos) << report;
    std::vector<int> hunger;
    std::istringstream hungers(life.substr(0, colon));
    for (std::string h; std::getline(hungers, h, ',');) hunger.push_back(std::atoi(h.c_str()));
    ASSERT_EQ(hunger.size(), count) << report;
    for (int h : hunger) {
        EXPECT_GE(h, 0) << report;
        EXPECT_LE(h, 10000) << report;
    }
    int recordFruit = 0;
    for (const fixture::LifeItemRow& row : fixture::SampleGardenLifeItems())
        if (row.list == fixture::kLifeFruitList) ++recordFruit;
    const int fruit = std::atoi(life.c_str() + colon + 1);
    EXPECT_LE(fruit, recordFruit - 2) << report;
    EXPECT_GE(fruit, 0) << report;
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const std::vector<LifeChange> changes = LifeChanges(errs[i]);
        ASSERT_FALSE(changes.empty()) << errs[i];
        // Touched by the fruit in his hands, a creature turns to it and eats
        // it; its meal ends (the next change) with the fruit gone.
        const int turned = LifeFind(changes, "AL_BehaviorTurnToFruit");
        ASSERT_GE(turned, 0) << errs[i];
        const int given = changes[size_t(turned)].creature;
        const int eats = LifeFind(changes, "AL_BehaviorEatFruit", given, turned);
        ASSERT_GT(eats, turned) << errs[i];
        const int fed = LifeNext(changes, given, eats);
        ASSERT_GT(fed, eats) << errs[i];
        // Picked up, the creature that dislikes him struggles in his arms;
        // thrown, it falls into the pond and swims poorly (60 counted swim
        // points), then climbs out at the shore. It is the first to swim.
        const int struggle = LifeFind(changes, "AL_BehaviorHeldStruggle");
        ASSERT_GE(struggle, 0) << errs[i];
        const int disliked = changes[size_t(struggle)].creature;
        EXPECT_NE(disliked, given);
        const int thrown = LifeFind(changes, "AL_BehaviorThrown", disliked, struggle);
        ASSERT_GT(thrown, struggle) << errs[i];
        const int swim = LifeFind(changes, "AL_BehaviorSwim");
        ASSERT_GT(swim, thrown) << errs[i];
        EXPECT_EQ(changes[size_t(swim)].creature, disliked) << errs[i];
        const int poor = LifeFind(changes, "AL_BehaviorSwimPoor", disliked, swim);
        ASSERT_GT(poor, swim) << errs[i];
        EXPECT_GT(LifeFind(changes, "AL_BehaviorClimbOut", disliked, poor), poor) << errs[i];
        // Lifted after its meal, the creature that likes him is calm; put
        // down standing it idles, never thrown.
        const int calm = LifeFind(changes, "AL_BehaviorHeldCalm", given, fed);
        ASSERT_GT(calm, fed) << errs[i];
        const int put = LifeNext(changes, given, calm);
        ASSERT_GT(put, calm) << errs[i];
        EXPECT_EQ(changes[size_t(put)].behavior, "AL_BehaviorIdle") << errs[i];
        EXPECT_LT(LifeFind(changes, "AL_BehaviorThrown", given), 0) << errs[i];
        // The hungry creature fetches a fruit, picks it up and eats it.
        const int fetch = LifeFind(changes, "AL_BehaviorFetchFruit");
        ASSERT_GE(fetch, 0) << errs[i];
        const int hungry = changes[size_t(fetch)].creature;
        EXPECT_NE(hungry, disliked);
        EXPECT_NE(hungry, given);
        const int picked = LifeFind(changes, "AL_BehaviorPickUpFruit", hungry, fetch);
        ASSERT_GT(picked, fetch) << errs[i];
        EXPECT_GT(LifeFind(changes, "AL_BehaviorEatFruit", hungry, picked), picked) << errs[i];
    }
}

// ---- In process ----

struct LifeRgb {
    int r, g, b;
};
LifeRgb LifeChannels(uint32_t c) { return {int((c >> 16) & 0xFF), int((c >> 8) & 0xFF), int(c & 0xFF)}; }
// The sample creature's body (blue over green well above red); the pond's
// bottom (40, 70, 110) is not.
bool LifeIsBody(const LifeRgb& c) { return c.b > c.r + 60 && c.b > c.g && c.b > 120; }
// The neutral garden's floor (70, 150, 60), lit.
bool LifeIsFloor(const LifeRgb& c) { return c.g > c.r + 40 && c.g > c.b + 40; }

std::vector<Task*> LifeCreatureTasks() {
    std::vector<Task*> found;
    for (Task* head : TaskLevelHeads) {
        if (head == nullptr) continue;
        Task* t = head;
        do {
            if (t->exec == POMU) found.push_back(t);
            t = t->next;
        } while (t != nullptr && t != head);
    }
    return found;
}

void LifeNoEffect(int32_t) {}

class GardenLifeSceneTest : public sampletest::SampleTreeScene {
protected:
    void SetUp() override {
        SampleTreeScene::SetUp();
        if (HasFatalFailure()) return;
        setenv("KORVALE_GARDEN_AREA", "1", 1);
        crt::srand(0);
        gardenfile::ResetGardenMode();
        AL_EffectPlayer = LifeNoEffect;
        player_ = ObjectWork{};
        player_.pos = {-150.0f, 0.0f, 150.0f};  // away from the creatures and the pond
        PlayerObjectWorks[0] = &player_;
        PomuMainConstructor();
    }
    void TearDown() override {
        FreeObjectTasks();
        PomuMainDestructor();
        FreeAllTasks();
        PlayerObjectWorks[0] = nullptr;
        PlayerWorks[0] = nullptr;
        unsetenv("KORVALE_GARDEN_AREA");
        SampleTreeScene::TearDown();
    }
    void StartModeTask() {
        ASSERT_TRUE(gardenfile::PlaceTreeRecord("garden_life.bin"));
        ASSERT_NE(gardenfile::RunGardenModeToPlay(), nullptr);
    }
    void Step(int frames) {
        for (int i = 0; i < frames; ++i) {
            for (int32_t level = 0; level <= 5; ++level) ExecTaskLevel(level);
            UpdateLandPolygonCache();
            SweepDeferredFree(0);
        }
    }
    ObjectWork player_{};
};

TEST_F(GardenLifeSceneTest, ThePoorSwimmerSwimsInThePondAndAFruitLiesOnTheGround) {
    ASSERT_NO_FATAL_FAILURE(StartModeTask());
    Step(10);
    EXPECT_EQ(AL_GardenLoadResult, std::string("loaded"));
    // The record's creatures, the disliked poor swimmer among them.
    Task* swimmer = nullptr;
    const std::vector<Task*> creatures = LifeCreatureTasks();
    ASSERT_EQ(creatures.size(), fixture::SampleGardenLifeCreatures().size());
    for (Task* t : creatures)
        if (PomuWorkOf(t)->data != nullptr && PomuWorkOf(t)->data->relations[0].liking == -80) swimmer = t;
    ASSERT_NE(swimmer, nullptr);
    // Over the middle of the pond's well: it falls in and swims, poorly
    // (20 swim points, 60 counted in the garden).
    const fixture::GardenPond& pond = fixture::kSampleNeutPond;
    const float wx = (pond.x0 + pond.x1) / 2, wz = (pond.z0 + pond.z1) / 2;
    swimmer->objectWork->pos = {wx, 0.0f, wz};
    int swum = -1;
    for (int i = 0; i < 240 && swum < 0; ++i) {
        Step(1);
        if (AL_CurrentBehavior(swimmer) == AL_BehaviorSwimPoor) swum = i;
    }
    ASSERT_GE(swum, 0) << "the dropped creature never swam";
    Step(30);
    const ObjectWork& s = *swimmer->objectWork;
    // Floating: 2.1 below the neutral garden's water level of -2.2, in the well.
    EXPECT_NEAR(s.pos.y, -2.2f - 2.1f, 0.3f);
    EXPECT_GT(s.pos.x, pond.x0);
    EXPECT_LT(s.pos.x, pond.x1);

    const int32_t cameras = CameraCountInUse;
    CameraCountInUse = 0;
    FadeColour = 0;
    {
        // From above and a little to the +z side of the swimmer, looking down at it.
        const VxVector eye{s.pos.x, s.pos.y + 14.0f, s.pos.z + 6.0f};
        const VxVector look{0.0f, -14.0f, -6.0f};
        const std::vector<uint8_t> picture = ShootFromTestCamera(eye, look);
        sampletest::DumpPicturesWhenAsked("KORVALE_GARDEN_PICTURE", {&picture});
        const LifeRgb body = LifeChannels(PixelOfWorldPoint(picture, eye, look, {s.pos.x, s.pos.y + 1.0f, s.pos.z}));
        EXPECT_TRUE(LifeIsBody(body)) << body.r << "," << body.g << "," << body.b;
        // The well's bottom 4 beside it in x (nearer the far wall) is the pond's own colour.
        const float side = s.pos.x + 4.0f < pond.x1 ? 4.0f : -4.0f;
        const LifeRgb bottom =
            LifeChannels(PixelOfWorldPoint(picture, eye, look, {s.pos.x + side, pond.bottom, s.pos.z}));
        EXPECT_FALSE(LifeIsBody(bottom)) << bottom.r << "," << bottom.g << "," << bottom.b;
        EXPECT_FALSE(LifeIsFloor(bottom)) << bottom.r << "," << bottom.g << "," << bottom.b;
        EXPECT_GT(bottom.b, bottom.r) << bottom.r << "," << bottom.g << "," << bottom.b;
    }
    {
        // A fruit the record holds, lying on the ground: its pixel is not the
        // floor's, the floor 3 beside it is.
        Task* fruit = nullptr;
        for (int32_t i = 0; i < ALW_Capacity(kAlwFruit) && fruit == nullptr; ++i)
            if (const ALW_Entry* e = ALW_EntryAt(kAlwFruit, i); e != nullptr && e->task != nullptr) fruit = e->task;
        ASSERT_NE(fruit, nullptr);
        const ObjectWork& f = *fruit->objectWork;
        EXPECT_NEAR(f.pos.y, 0.0f, 1.0f);
        const VxVector eye{f.pos.x, f.pos.y + 5.0f, f.pos.z + 5.0f};
        const VxVector look{0.0f, -5.0f, -5.0f};
        const std::vector<uint8_t> picture = ShootFromTestCamera(eye, look);
        sampletest::DumpPicturesWhenAsked("KORVALE_GARDEN_PICTURE", {&picture});
        const LifeRgb middle = LifeChannels(PixelOfWorldPoint(picture, eye, look, {f.pos.x, f.pos.y + 0.3f, f.pos.z}));
        EXPECT_FALSE(LifeIsFloor(middle)) << middle.r << "," << middle.g << "," << middle.b;
        const LifeRgb beside = LifeChannels(PixelOfWorldPoint(picture, eye, look, {f.pos.x + 3.0f, 0.0f, f.pos.z}));
        EXPECT_TRUE(LifeIsFloor(beside)) << beside.r << "," << beside.g << "," << beside.b;
    }
    CameraCountInUse = cameras;
}

}  // namespace
