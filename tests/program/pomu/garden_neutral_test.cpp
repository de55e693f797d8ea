// The neutral garden's creatures over the sample tree: entering the garden
// starts the world registry's control and brings the garden record's
// creatures of garden 1 (slots 0-3, children at home) to life standing at the
// garden's drop points; the registry and the creature tasks agree on every
// frame, across a trip to the lobby and back, and nothing is left when the
// mode ends; an off-screen frame shows the four bodies on the land.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <vector>

#include "platform/crt.h"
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
#include "tests/support/garden_save_file.h"

namespace {

// Garden 1's sixteen drop points (x, y, z): where the population sets its
// creatures down.
constexpr float kDropPoints[16][3] = {
    {-132.27f, 12.93f, -140.57f}, {-157.98f, 20.67f, -67.38f}, {60.93f, 0.0f, -66.52f},  {20.48f, 0.25f, -72.79f},
    {-87.52f, 8.0f, -152.34f},    {-58.61f, 2.24f, 5.39f},     {49.57f, 10.0f, 53.68f},  {-8.12f, 9.59f, 50.53f},
    {-126.04f, 12.0f, -45.7f},    {-6.38f, 0.0f, -148.2f},     {34.71f, 0.25f, -37.96f}, {-26.44f, 0.0f, -57.23f},
    {69.84f, 9.78f, 3.59f},       {-14.27f, 0.1f, -101.63f},   {40.83f, 0.0f, -94.11f},  {-35.07f, 0.0f, -161.74f}};
constexpr size_t kSlotBase = 2660, kSlotSize = 2048;
constexpr size_t kBirthCounter = 28;

uint8_t* Slot(int i) { return GardenSaveData + kSlotBase + size_t(i) * kSlotSize; }

// A creature of garden 1 at home in slot i, as a stored garden holds it.
void PutChild(int i) {
    uint8_t* s = Slot(i);
    s[128] = kPomuKindChild;  // kind
    s[129] = 1;               // garden
    s[132] = 0xFF;            // at home
    byte_order::WriteLe32(s + 160, uint32_t(i));
    s[1080] = 1;  // genes applied
}

// The drop point of garden 1 under (x, z), or -1.
int DropPointAt(float x, float z) {
    for (int n = 0; n < 16; ++n)
        if (std::fabs(x - kDropPoints[n][0]) < 0.01f && std::fabs(z - kDropPoints[n][2]) < 0.01f) return n;
    return -1;
}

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
        // A stored garden: four children of garden 1 in slots 0-3, four births.
        for (int i = 0; i < 4; ++i) PutChild(i);
        byte_order::WriteLe32(GardenSaveData + kBirthCounter, 4);
        // The first entry draws on from wherever the generator stands: start
        // it where a fresh program does, so every run draws the same points.
        crt::srand(0);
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
        PlayerWorks[0] = nullptr;
        unsetenv("KORVALE_GARDEN_AREA");
        SampleTreeScene::TearDown();
    }
    // A mode task as the stage session makes it, run to play (the area loaded).
    void StartModeTask() {
        gardenfile::PlaceGardenRecord(GardenSaveData);  // the garden the mode's first start loads
        Task* task = CreateTaskWithWorks(kTaskWorkObject, 2, EmptyFunction, "pfo->exec.subprgmanager");
        ASSERT_NE(task, nullptr);
        for (int i = 0; i < 20 && task->objectWork->action != kModePlay; ++i) {
            PomuMainExecTask(task);
            gardenfile::FinishConfirmLoad();  // the garden file's load runs beside the mode
        }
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
    PlayerWork hands_{};
};

TEST_F(NeutralGardenTest, SlotsZeroToThreeLiveAsChildrenOnTheLandAndTheRegistryAgreesOnEveryFrame) {
    StartModeTask();
    ASSERT_EQ(AL_CurrentArea, kAreaNeutralGarden);
    Step(120);
    ASSERT_NE(ALW_ControlTask, nullptr);
    const std::vector<Task*> creatures = CreatureTasks();
    ASSERT_EQ(creatures.size(), 4u);
    EXPECT_EQ(ALW_Count(kAlwPomu), 4);
    // The four stored creatures, none born anew: the counter stays at 4.
    EXPECT_EQ(byte_order::ReadLe32(GardenSaveData + kBirthCounter), 4u);
    std::set<int32_t> serials;
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const uint8_t* s = Slot(i);
        EXPECT_EQ(s[128], kPomuKindChild);  // kind
        EXPECT_EQ(s[129], 1);               // garden
        EXPECT_EQ(s[1080], 1);              // genes kept
        serials.insert(int32_t(byte_order::ReadLe32(s + 160)));
        // The creature holding the slot stands at one of garden 1's drop
        // points, on the sample land's floor (level at 0 everywhere).
        const Task* owner = nullptr;
        for (Task* t : creatures)
            if (PomuWorkOf(t)->data == reinterpret_cast<PomuData*>(Slot(i))) owner = t;
        ASSERT_NE(owner, nullptr);
        const VxVector p = owner->objectWork->pos;
        const int drop = DropPointAt(p.x, p.z);
        ASSERT_GE(drop, 0) << p.x << "," << p.z;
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

// A slot that must not live (a kind past the last, which the load empties),
// a slot of no garden (garden 0) and an egg are not creature tasks; the watch
// still agrees with the registry.
TEST_F(NeutralGardenTest, AnIllegalSlotAndAnEggMakeNoCreature) {
    Slot(1)[128] = 26;            // illegal kind
    Slot(2)[128] = kPomuKindEgg;  // egg: the egg's own creation
    PutChild(4);
    Slot(4)[129] = 0;  // no garden
    StartModeTask();
    Step(5);
    EXPECT_EQ(CreatureTasks().size(), 2u);
    EXPECT_EQ(ALW_Count(kAlwPomu), 2);
    EXPECT_EQ(ALW_Count(kAlwEgg), 1);  // the egg is an egg task
    for (size_t b = 0; b < kSlotSize; ++b) ASSERT_EQ(Slot(1)[b], 0) << b;
    for (size_t b = 0; b < kSlotSize; ++b) ASSERT_EQ(Slot(4)[b], 0) << b;
    EXPECT_EQ(byte_order::ReadLe32(GardenSaveData + kBirthCounter), 4u);
    EXPECT_EQ(AL_NeutralGardenWatch.steady, AL_NeutralGardenWatch.frames);
}

// The creature player 0 holds when the area changes is remembered and made
// again in the next area, three from the player; once made, the memory is
// spent: the next change with empty hands brings nobody along.
TEST_F(NeutralGardenTest, TheCreatureInThePlayersHandsComesAlongToTheLobby) {
    PlayerWorks[0] = &hands_;
    StartModeTask();
    Step(5);
    Task* held = nullptr;
    for (Task* t : CreatureTasks())
        if (PomuWorkOf(t)->data == reinterpret_cast<PomuData*>(Slot(2))) held = t;
    ASSERT_NE(held, nullptr);
    hands_.carriedObject = held;
    AL_ChangeArea(kAreaLobby);
    hands_.carriedObject = nullptr;  // the held task goes with the area
    FreeObjectTasks();
    StartModeTask();
    Step(2);
    std::vector<Task*> lobby = CreatureTasks();
    ASSERT_EQ(lobby.size(), 1u);
    EXPECT_EQ(PomuWorkOf(lobby[0])->data, reinterpret_cast<PomuData*>(Slot(2)));
    EXPECT_EQ(ALW_Count(kAlwPomu), 1);
    const VxVector p = lobby[0]->objectWork->pos;
    EXPECT_NEAR(std::hypot(p.x - player_.pos.x, p.z - player_.pos.z), 3.0f, 0.05f);
    // Back to the garden: all four at home again; then to the lobby with
    // empty hands: nobody comes along.
    ChangeArea(kAreaNeutralGarden);
    Step(2);
    EXPECT_EQ(CreatureTasks().size(), 4u);
    ChangeArea(kAreaLobby);
    Step(2);
    EXPECT_EQ(CreatureTasks().size(), 0u);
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
