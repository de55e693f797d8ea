// A trip through the garden areas over the sample tree with the sample garden
// record (creatures in gardens 1 and 2, garden 1's egg stored after its two
// children) loaded: the lobby of a new garden's ground, the neutral garden
// with its title banner and its creatures seen in an off-screen frame, and
// back in the lobby the player at the neutral gate's arrival point with the
// kindergarten gate now standing on the ground that shows it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <utility>
#include <cstring>
#include <vector>

#include "port/byte_order.h"
#include "port/shell_state.h"
#include "port/vx_math.h"
#include "src/camera/camera.h"
#include "src/kernel/fade.h"
#include "src/kernel/task.h"
#include "src/land/land.h"
#include "src/player/player.h"
#include "src/pomu/al_creature.h"
#include "src/pomu/garden_lobby.h"
#include "src/pomu/pomu_mode.h"
#include "src/pomu/pomu_standins.h"
#include "src/pomu/pomu_work.h"
#include "tests/support/render_fixture.h"
#include "tests/support/sample_scene.h"
#include "tests/support/garden_save_file.h"
#include "tools/fixture/sample_garden_save.h"
#include "tools/fixture/sample_garden_screen.h"

namespace {

void GardenTripNoEffect(int32_t) {}

struct GardenTripRgb {
    int r, g, b;
};
GardenTripRgb GardenTripChannels(uint32_t c) { return {int((c >> 16) & 0xFF), int((c >> 8) & 0xFF), int(c & 0xFF)}; }
bool GardenTripNear(uint32_t a, uint32_t b) {
    const GardenTripRgb x = GardenTripChannels(a), y = GardenTripChannels(b);
    return std::abs(x.r - y.r) <= 6 && std::abs(x.g - y.g) <= 6 && std::abs(x.b - y.b) <= 6;
}
// The sample creature's body (blue well over red and over green).
bool GardenTripBody(const GardenTripRgb& c) { return c.b > c.r + 60 && c.b > c.g && c.b > 120; }
// The sample's fifth neutral plant (32, 160, 96), not the garden's floor
// (70, 150, 60).
bool GardenTripPlant(const GardenTripRgb& c) { return c.b > c.r + 30 && c.g > c.b; }
// The sample's kindergarten gate, an orange block (240, 150, 30).
bool GardenTripKinderGate(const GardenTripRgb& c) { return c.r > c.b + 80 && c.g > c.b + 40 && c.r > c.g; }

std::vector<Task*> GardenTripCreatures() {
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

class GardenAreasPictureTest : public sampletest::SampleTreeScene {
protected:
    void SetUp() override {
        SampleTreeScene::SetUp();
        if (HasFatalFailure()) return;
        unsetenv("KORVALE_GARDEN_AREA");
        // The garden the mode loads: the sample record with garden 1's egg
        // moved from slot 0 to the free slot 6, so that the two children take
        // the garden's first drop points and the egg's own draws come after.
        fixture::GardenSaveFixture record = fixture::SampleGardenRecord();
        constexpr size_t kSlots = 2660, kSlotSize = 2048;
        ASSERT_EQ(record.data[kSlots + 128], 1);                  // slot 0: an egg
        ASSERT_EQ(record.data[kSlots + 6 * kSlotSize + 128], 0);  // slot 6: free
        std::copy_n(record.data.begin() + kSlots, kSlotSize, record.data.begin() + kSlots + 6 * kSlotSize);
        std::fill_n(record.data.begin() + kSlots, kSlotSize, uint8_t(0));
        gardenfile::PlaceGardenRecord(record.data.data());
        std::memset(GardenSaveData, 0, sizeof GardenSaveData);
        ResetGardenStandIns();
        AL_CurrentArea = AL_NextArea = AL_PreviousArea = kAreaNone;
        AL_GardenLoaded = 0;
        AL_ModeTask = nullptr;
        AL_EffectPlayer = GardenTripNoEffect;
        player_ = ObjectWork{};
        PlayerObjectWorks[0] = &player_;
        PomuMainConstructor();
    }
    void TearDown() override {
        FreeObjectTasks();
        PomuMainDestructor();
        FreeAllTasks();
        PlayerObjectWorks[0] = nullptr;
        SampleTreeScene::TearDown();
    }
    void StartModeTask() {
        Task* task = CreateTaskWithWorks(kTaskWorkObject, 2, EmptyFunction, "pfo->exec.subprgmanager");
        ASSERT_NE(task, nullptr);
        for (int i = 0; i < 20 && task->objectWork->action != kModePlay; ++i) {
            PomuMainExecTask(task);
            gardenfile::FinishConfirmLoad();  // the garden file's load runs beside the mode
        }
        ASSERT_EQ(task->objectWork->action, kModePlay);
    }
    // The change as the sequence controller carries it out.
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
    std::vector<uint8_t> Shoot(const VxVector& eye, const VxVector& look) {
        const int32_t cameras = CameraCountInUse;
        CameraCountInUse = 0;
        FadeColour = 0;
        std::vector<uint8_t> picture = ShootFromTestCamera(eye, look);
        sampletest::DumpPicturesWhenAsked("KORVALE_GARDEN_PICTURE", {&picture});
        CameraCountInUse = cameras;
        return picture;
    }
    uint32_t FlagWord() const { return byte_order::ReadLe32(GardenSaveData + kGardenFlagWordOffset); }
    ObjectWork player_{};
};

TEST_F(GardenAreasPictureTest, LobbyThenTheNeutralGardenWithBannerAndCreaturesThenTheLobbyWithTheKindergartenGate) {
    ASSERT_NO_FATAL_FAILURE(StartModeTask());
    ASSERT_EQ(AL_CurrentArea, kAreaLobby);
    // The record's gardens hold no open bits: a new garden's ground.
    EXPECT_EQ(FlagWord() & 0x54u, 0u);
    Step(5);
    ASSERT_NE(AL_CurrentModuleRow, nullptr);
    EXPECT_STREQ(AL_CurrentModuleRow->name, "PomuStgLobby000");
    EXPECT_EQ(GardenTripCreatures().size(), 0u);

    ASSERT_NO_FATAL_FAILURE(ChangeArea(kAreaNeutralGarden));
    ASSERT_EQ(AL_CurrentArea, kAreaNeutralGarden);
    // Arrived from the lobby: at the garden's own start.
    Step(3);
    EXPECT_FLOAT_EQ(player_.pos.x, 59.0f);
    EXPECT_FLOAT_EQ(player_.pos.z, -143.0f);
    EXPECT_EQ(player_.ang.y & 0xFFFF, 0x5F9F);
    // The building of the neutral garden opens the kindergarten gate.
    EXPECT_NE(FlagWord() & 0x04u, 0u);
    // Past the banner's 64-frame fade-in, inside its 61 held frames.
    Step(80);
    const std::vector<Task*> creatures = GardenTripCreatures();
    // Garden 1's two children at home (its egg is no creature task).
    ASSERT_EQ(creatures.size(), 2u);
    const char letter = TextLanguage == 0 ? 'j' : 'e';
    const uint32_t banner = fixture::StageTitleColour(1, letter);
    for (Task* t : creatures) {
        const ObjectWork& o = *t->objectWork;
        SCOPED_TRACE(int(o.character));
        const float s = vxSin(o.ang.y), c = vxCos(o.ang.y);
        const VxVector eye{o.pos.x + 8.0f * s, o.pos.y + 3.0f, o.pos.z + 8.0f * c};
        const VxVector look{-8.0f * s, -2.0f, -8.0f * c};
        const std::vector<uint8_t> picture = Shoot(eye, look);
        int px = 0, py = 0;
        ProjectWorldPoint(eye, look, {o.pos.x, o.pos.y + 1.0f, o.pos.z}, &px, &py);
        ASSERT_TRUE(px >= 0 && px < 640 && py >= 0 && py < 480) << px << "," << py;
        EXPECT_TRUE(GardenTripBody(GardenTripChannels(Pixel(picture, px, py)))) << std::hex << Pixel(picture, px, py);
        // The banner: (128, 352) to (512, 448) counted up from the foot,
        // rows 32 to 128 from the top, in the neutral title's own colour.
        for (const auto& p : {std::pair{140, 40}, std::pair{320, 80}, std::pair{500, 120}})
            EXPECT_TRUE(GardenTripNear(Pixel(picture, p.first, p.second), banner))
                << p.first << "," << p.second << " " << std::hex << Pixel(picture, p.first, p.second);
        for (const auto& p : {std::pair{320, 20}, std::pair{320, 140}})
            EXPECT_FALSE(GardenTripNear(Pixel(picture, p.first, p.second), banner)) << p.first << "," << p.second;
    }

    // The decorations: the sample's fifth neutral plant (a cube of (32, 160,
    // 96), half size 2, standing on the ground) at (0, 0, -100) in its own
    // size and again at (0, 0, -70) twice as large; seen from the side.
    {
        const VxVector eye{40.0f, 4.0f, -85.0f}, look{-1.0f, 0.0f, 0.0f};
        const std::vector<uint8_t> side = Shoot(eye, look);
        struct Probe {
            VxVector at;
            bool plant;
        };
        const Probe probes[] = {{{0.0f, 2.0f, -100.0f}, true},
                                {{0.0f, 6.0f, -100.0f}, false},
                                {{0.0f, 5.0f, -70.0f}, true},
                                {{0.0f, 2.0f, -85.0f}, false}};
        for (const Probe& p : probes) {
            const uint32_t c = PixelOfWorldPoint(side, eye, look, p.at);
            EXPECT_EQ(GardenTripPlant(GardenTripChannels(c)), p.plant)
                << p.at.y << "," << p.at.z << " " << std::hex << c;
        }
    }

    // Onto the lobby again: at (80, 0, 80) facing 0xA000, on the ground of
    // variant 1, with the kindergarten gate.
    ASSERT_NO_FATAL_FAILURE(ChangeArea(kAreaLobby));
    ASSERT_EQ(AL_CurrentArea, kAreaLobby);
    Step(5);
    EXPECT_FLOAT_EQ(player_.pos.x, 80.0f);
    EXPECT_FLOAT_EQ(player_.pos.y, 0.0f);
    EXPECT_FLOAT_EQ(player_.pos.z, 80.0f);
    EXPECT_EQ(player_.ang.y & 0xFFFF, 0xA000);
    ASSERT_NE(AL_CurrentModuleRow, nullptr);
    EXPECT_STREQ(AL_CurrentModuleRow->name, "PomuStgLobby00K");
    EXPECT_EQ(GardenTripCreatures().size(), 0u);
    const VxVector gate{-104.0f, 0.03f, -104.0f};
    const VxVector eye{gate.x + 40.0f, 15.0f, gate.z + 40.0f};
    const VxVector look{-40.0f, 0.0f, -40.0f};
    const std::vector<uint8_t> lobby = Shoot(eye, look);
    const uint32_t at = PixelOfWorldPoint(lobby, eye, look, {gate.x, 15.0f, gate.z});
    EXPECT_TRUE(GardenTripKinderGate(GardenTripChannels(at))) << std::hex << at;
}

}  // namespace
