// The neutral garden's creatures over the sample tree: entering the garden
// starts the world registry's control and brings slots 0-3 of a new garden to
// life as children standing on the land round the garden's start; the
// registry and the creature tasks agree on every frame, across a trip to the
// lobby and back, and nothing is left when the mode ends; an off-screen frame
// shows the four markers on the land.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <vector>

#include "port/byte_order.h"
#include "port/vx_math.h"
#include "src/camera/camera.h"
#include "src/kernel/fade.h"
#include "src/land/land.h"
#include "src/land/landcoll.h"
#include "src/player/player.h"
#include "src/pomu/al_behavior.h"
#include "src/pomu/al_creature.h"
#include "src/pomu/al_world.h"
#include "src/pomu/pomu_data.h"
#include "src/pomu/pomu_mode.h"
#include "src/pomu/pomu_standins.h"
#include "src/pomu/pomu_work.h"
#include "src/kernel/screen_viewport.h"
#include "src/kernel/task.h"
#include "tests/support/render_fixture.h"
#include "tests/support/sample_scene.h"

namespace {

// Where slots 0-3 are brought to life (x, z): the corners of a 40 x 30
// rectangle round the player's start in the neutral garden, (59, -143).
constexpr float kPlaceXZ[4][2] = {{79.0f, -128.0f}, {39.0f, -128.0f}, {79.0f, -158.0f}, {39.0f, -158.0f}};
constexpr size_t kSlotBase = 2660, kSlotSize = 2048;
constexpr size_t kBirthCounter = 28;

uint8_t* Slot(int i) { return GardenSaveData + kSlotBase + size_t(i) * kSlotSize; }

void NoEffect(int32_t) {}

// Creature tasks linked in the level rings, found by their exec.
std::vector<Task*> CreatureTasks() {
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

class NeutralGardenTest : public sampletest::SampleTreeScene {
protected:
    void SetUp() override {
        SampleTreeScene::SetUp();
        if (HasFatalFailure()) return;
        setenv("KORVALE_GARDEN_AREA", "1", 1);
        std::memset(GardenSaveData, 0, sizeof GardenSaveData);
        ResetGardenStandIns();
        AL_CurrentArea = AL_NextArea = AL_PreviousArea = kAreaNone;
        AL_GardenLoaded = 0;
        AL_ModeTask = nullptr;
        AL_EffectPlayer = NoEffect;
        player_ = ObjectWork{};
        PlayerObjectWorks[0] = &player_;
        PomuMainConstructor();
    }
    void TearDown() override {
        FreeObjectTasks();
        PomuMainDestructor();
        FreeAllTasks();
        PlayerObjectWorks[0] = nullptr;
        unsetenv("KORVALE_GARDEN_AREA");
        SampleTreeScene::TearDown();
    }
    // A mode task as the stage session makes it, run to play (the area loaded).
    void StartModeTask() {
        Task* task = CreateTaskWithWorks(kTaskWorkObject, 2, EmptyFunction, "pfo->exec.subprgmanager");
        ASSERT_NE(task, nullptr);
        for (int i = 0; i < 20 && task->objectWork->action != kModePlay; ++i) PomuMainExecTask(task);
        ASSERT_EQ(task->objectWork->action, kModePlay);
    }
    // The change as the sequence controller carries it out: the area's tasks
    // are freed and a new mode task loads the next area.
    void ChangeArea(int32_t target) {
        AL_ChangeArea(target);
        FreeObjectTasks();
        StartModeTask();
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

TEST_F(NeutralGardenTest, SlotsZeroToThreeLiveAsChildrenOnTheLandAndTheRegistryAgreesOnEveryFrame) {
    StartModeTask();
    ASSERT_EQ(AL_CurrentArea, kAreaNeutralGarden);
    Step(120);
    ASSERT_NE(ALW_ControlTask, nullptr);
    const std::vector<Task*> creatures = CreatureTasks();
    ASSERT_EQ(creatures.size(), 4u);
    EXPECT_EQ(ALW_Count(kAlwPomu), 4);
    // Four births: the counter rose once per blank slot, serials 0-3.
    EXPECT_EQ(byte_order::ReadLe32(GardenSaveData + kBirthCounter), 4u);
    std::set<int32_t> serials;
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const uint8_t* s = Slot(i);
        EXPECT_EQ(s[128], kPomuKindChild);  // kind
        EXPECT_EQ(s[129], 1);               // garden
        EXPECT_NE(s[1080], 0);              // genes applied
        serials.insert(int32_t(byte_order::ReadLe32(s + 160)));
        // The creature holding the slot in place stands on the floor at its place.
        const Task* owner = nullptr;
        for (Task* t : creatures)
            if (PomuWorkOf(t)->data == reinterpret_cast<PomuData*>(Slot(i))) owner = t;
        ASSERT_NE(owner, nullptr);
        const VxVector p = owner->objectWork->pos;
        EXPECT_NEAR(p.x, kPlaceXZ[i][0], 0.01f);
        EXPECT_NEAR(p.z, kPlaceXZ[i][1], 0.01f);
        EXPECT_NEAR(p.y, 0.0f, 0.05f);
    }
    EXPECT_EQ(serials, (std::set<int32_t>{0, 1, 2, 3}));
    // Slot 4 and the rest stay blank.
    for (int i = 4; i < 24; ++i)
        for (size_t b = 0; b < kSlotSize; ++b) ASSERT_EQ(Slot(i)[b], 0) << i << " " << b;
    // The watch: every frame agreed.
    EXPECT_EQ(AL_NeutralGardenWatch.frames, 120u);
    EXPECT_EQ(AL_NeutralGardenWatch.steady, 120u);
    EXPECT_EQ(AL_NeutralGardenWatch.creatures, 4);
    EXPECT_EQ(AL_NeutralGardenWatch.behaving, 4);

    // To the lobby: the creatures go with the area, the registry empties.
    ChangeArea(kAreaLobby);
    Step(10);
    EXPECT_EQ(CreatureTasks().size(), 0u);
    EXPECT_EQ(ALW_Count(kAlwPomu), 0);
    // And back: the same four records live again, none born anew.
    ChangeArea(kAreaNeutralGarden);
    Step(30);
    EXPECT_EQ(CreatureTasks().size(), 4u);
    EXPECT_EQ(ALW_Count(kAlwPomu), 4);
    EXPECT_EQ(byte_order::ReadLe32(GardenSaveData + kBirthCounter), 4u);
    EXPECT_EQ(AL_NeutralGardenWatch.frames, 30u);
    EXPECT_EQ(AL_NeutralGardenWatch.steady, 30u);

    // The mode's end takes the registry's control and the creatures with it.
    FreeObjectTasks();
    PomuMainDestructor();
    EXPECT_EQ(ALW_ControlTask, nullptr);
    EXPECT_EQ(CreatureTasks().size(), 0u);
    EXPECT_EQ(ALW_Count(kAlwPomu), 0);
}

// A slot that must not live (kind 0 with validity byte 0xFF) and an egg are
// not creature tasks; the watch still agrees with the registry.
TEST_F(NeutralGardenTest, AnIllegalSlotAndAnEggMakeNoCreature) {
    Slot(1)[0] = 0xFF;            // illegal blank
    Slot(2)[128] = kPomuKindEgg;  // egg: the egg's own creation
    StartModeTask();
    Step(5);
    EXPECT_EQ(CreatureTasks().size(), 2u);
    EXPECT_EQ(ALW_Count(kAlwPomu), 2);
    EXPECT_EQ(GardenStandIns[kStandInCreateEgg].calls, 1);
    EXPECT_EQ(Slot(1)[128], 0);
    EXPECT_EQ(byte_order::ReadLe32(GardenSaveData + kBirthCounter), 2u);
    EXPECT_EQ(AL_NeutralGardenWatch.steady, AL_NeutralGardenWatch.frames);
}

struct GardenNeutralRgb {
    int r, g, b;
};
GardenNeutralRgb GardenNeutralChannels(uint32_t c) {
    return {int((c >> 16) & 0xFF), int((c >> 8) & 0xFF), int(c & 0xFF)};
}
// The sample creature's body square (blue over green well above red), not the
// neutral garden's green floor.
bool IsBody(const GardenNeutralRgb& c) { return c.b > c.r + 60 && c.b > c.g && c.b > 120; }

TEST_F(NeutralGardenTest, AnOffScreenFrameShowsTheFourBodiesOnTheLand) {
    StartModeTask();
    Step(90);
    const std::vector<Task*> creatures = CreatureTasks();
    ASSERT_EQ(creatures.size(), 4u);
    const int32_t cameras = CameraCountInUse;
    CameraCountInUse = 0;
    FadeColour = 0;
    for (Task* t : creatures) {
        const ObjectWork& o = *t->objectWork;
        SCOPED_TRACE(int(o.character));
        // In front of the creature, the way its body faces, a little above.
        const float s = vxSin(o.ang.y), c = vxCos(o.ang.y);
        const VxVector eye{o.pos.x + 8.0f * s, o.pos.y + 3.0f, o.pos.z + 8.0f * c};
        const VxVector look{-8.0f * s, -2.0f, -8.0f * c};
        const std::vector<uint8_t> picture = ShootFromTestCamera(eye, look);
        sampletest::DumpPicturesWhenAsked("KORVALE_GARDEN_PICTURE", {&picture});
        int px = 0, py = 0;
        // The body's middle: 1.0 above the floor.
        ProjectWorldPoint(eye, look, {o.pos.x, o.pos.y + 1.0f, o.pos.z}, &px, &py);
        ASSERT_TRUE(px >= 0 && px < 640 && py >= 0 && py < 480) << px << "," << py;
        EXPECT_TRUE(IsBody(GardenNeutralChannels(Pixel(picture, px, py)))) << std::hex << Pixel(picture, px, py);
        // The land beside it: the floor's own colour, 3 to the side.
        ProjectWorldPoint(eye, look, {o.pos.x + 3.0f * c, 0.0f, o.pos.z - 3.0f * s}, &px, &py);
        ASSERT_TRUE(px >= 0 && px < 640 && py >= 0 && py < 480);
        const GardenNeutralRgb floor = GardenNeutralChannels(Pixel(picture, px, py));
        EXPECT_GT(floor.g, floor.r + 40) << std::hex << Pixel(picture, px, py);
        EXPECT_GT(floor.g, floor.b + 40) << std::hex << Pixel(picture, px, py);
    }
    CameraCountInUse = cameras;
}

}  // namespace
