// The gardens' area modules over the sample tree: the neutral garden's build
// runs its steps in order, places the rows of "set_pomu_neut.bin" through its
// 12-row list, starts three water managers, sets flags 0x02 and 0x04 and
// brings garden 1's creatures to life; the toys follow the save's bit word in
// the table's order; the ambient sounds play only while no area change is
// pending; leaving frees what the area took.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/crt.h"
#include "port/byte_order.h"
#include "src/kernel/memory.h"
#include "port/qtx_datadll.h"
#include "port/vx_object.h"
#include "src/kernel/task.h"
#include "src/land/land.h"
#include "src/object/stage_lights.h"
#include "src/object/set.h"
#include "src/player/player.h"
#include "src/pomu/al_water.h"
#include "src/pomu/garden_areas.h"
#include "src/pomu/garden_objects.h"
#include "src/pomu/pomu.h"
#include "src/pomu/pomu_data.h"
#include "src/pomu/pomu_mode.h"
#include "src/pomu/pomu_standins.h"
#include "src/pomu/pomu_work.h"
#include "src/sound/sound.h"
#include "tests/support/plain_sound_table.h"
#include "tests/support/sample_scene.h"
#include "tools/fixture/sample_garden_areas.h"

namespace {

constexpr size_t kGaSlotBase = 2660, kGaSlotSize = 2048;
uint8_t* GaSlot(int i) { return GardenSaveData + kGaSlotBase + size_t(i) * kGaSlotSize; }

void GaNoEffect(int32_t) {}

std::vector<Task*> GaTasksWhere(bool (*pick)(const Task*)) {
    std::vector<Task*> found;
    for (Task* head : TaskLevelHeads) {
        if (head == nullptr) continue;
        Task* t = head;
        do {
            if (pick(t)) found.push_back(t);
            t = t->next;
        } while (t != nullptr && t != head);
    }
    return found;
}

bool GaIsCreature(const Task* t) { return t->exec == POMU; }
bool GaIsWater(const Task* t) { return t->exec == WaterManagerExecutor; }
bool GaIsToy(const Task* t) {
    if (t->name == nullptr) return false;
    for (int toy : {kToyBall, kToyTv, kToyBox, kToyHorse, kToyRadio})
        if (std::strcmp(t->name, AL_GardenToyName(toy)) == 0) return true;
    return false;
}

class GardenAreasTest : public sampletest::SampleTreeScene {
protected:
    void SetUp() override {
        SampleTreeScene::SetUp();
        if (HasFatalFailure()) return;
        std::memset(GardenSaveData, 0, sizeof GardenSaveData);
        ResetGardenStandIns();
        AL_CurrentArea = AL_NextArea = AL_PreviousArea = kAreaNone;
        // The garden counts as loaded: the mode goes straight to the area
        // with the record the test wrote.
        AL_GardenLoaded = 1;
        AL_ModeTask = nullptr;
        AL_EffectPlayer = GaNoEffect;
        player_ = ObjectWork{};
        PlayerObjectWorks[0] = &player_;
    }
    void TearDown() override {
        FreeObjectTasks();
        SweepDeferredFree(0);
        PomuMainDestructor();
        FreeAllTasks();
        PlayerObjectWorks[0] = nullptr;
        unsetenv("KORVALE_GARDEN_AREA");
        SampleTreeScene::TearDown();
    }
    void StartMode(const char* area) {
        setenv("KORVALE_GARDEN_AREA", area, 1);
        PomuMainConstructor();
        StartModeTask();
    }
    void StartModeTask() {
        Task* task = CreateTaskWithWorks(kTaskWorkObject, 2, EmptyFunction, "pfo->exec.subprgmanager");
        ASSERT_NE(task, nullptr);
        for (int i = 0; i < 20 && task->objectWork->action != kModePlay; ++i) PomuMainExecTask(task);
        ASSERT_EQ(task->objectWork->action, kModePlay);
    }
    void Step(int frames) {
        for (int i = 0; i < frames; ++i) {
            for (int32_t level = 0; level <= 5; ++level) ExecTaskLevel(level);
            SweepDeferredFree(0);
        }
    }
    // The change as the sequence controller carries it out: a frame with
    // the change pending (the water managers end themselves), then the
    // area's tasks are freed and a new mode task loads the next area.
    void ChangeArea(int32_t target) {
        AL_ChangeArea(target);
        Step(1);
        FreeObjectTasks();
        SweepDeferredFree(0);
        StartModeTask();
    }
    ObjectWork player_{};
};

TEST_F(GardenAreasTest, TheNeutralBuildRunsItsStepsInOrderAndPlacesItsList) {
    // A creature at home in garden 1 and one in garden 2.
    GaSlot(0)[128] = kPomuKindChild;
    GaSlot(0)[129] = 1;
    GaSlot(0)[132] = 0xFF;
    GaSlot(1)[128] = kPomuKindChild;
    GaSlot(1)[129] = 2;
    GaSlot(1)[132] = 0xFF;
    StartMode("1");
    ASSERT_EQ(AL_CurrentArea, kAreaNeutralGarden);
    Step(1);
    ASSERT_NE(AL_GardenMasterTask, nullptr);
    // Steps 1 to 15, each once, in order (the neutral garden has all of them).
    ASSERT_EQ(AL_GardenBuildLog.count, 15);
    for (int i = 0; i < 15; ++i) EXPECT_EQ(AL_GardenBuildLog.steps[i], i + 1) << i;
    // The placement manager runs the 12-row list over the set file's entries.
    ASSERT_EQ(SetObjectList, AL_GardenObjectList(0));
    ASSERT_EQ(SetObjectList->count, 12u);
    const char* const names[12] = {"C_SPHERE", "C_CYL",   "C_CUBE",  "WALL_PLANE", "LOBBY",     "ENTRANCE",
                                   "C CLIMB",  "PLANT A", "PLANT B", "PLANT C00",  "PLANT C01", "PLANT C02"};
    for (int i = 0; i < 12; ++i) EXPECT_STREQ(SetObjectList->rows[i].name, names[i]) << i;
    ASSERT_NE(SetObjectData, nullptr);
    const uint32_t placed = *static_cast<const uint32_t*>(SetObjectData);
    EXPECT_EQ(placed, uint32_t(fixture::SampleGardenPlacements(0).size()));
    EXPECT_EQ(SetObjectSlotsInUse, int16_t(placed));
    // The light file came after the built-in lights: every slot holds the
    // streets' light (direction y -1.0), none the gardens' A (-0.9) or B (0.1).
    for (int slot = 0; slot < 4; ++slot) EXPECT_FLOAT_EQ(StageLights[slot].dir[1], -1.0f) << slot;
    EXPECT_EQ(CurrentBgmName(), "pomu_g_bgm_n.adx");
    // Three water managers, the land manager, flags 0x02 | 0x04 set.
    EXPECT_EQ(GaTasksWhere(GaIsWater).size(), 3u);
    EXPECT_NE(LandManagerTask, nullptr);
    EXPECT_EQ(byte_order::ReadLe32(GardenSaveData + 12), 0x06u);
    // Garden 1's creature lives, garden 2's does not.
    Step(2);
    const std::vector<Task*> creatures = GaTasksWhere(GaIsCreature);
    ASSERT_EQ(creatures.size(), 1u);
    EXPECT_EQ(reinterpret_cast<uint8_t*>(PomuWorkOf(creatures[0])->data), GaSlot(0));
    // The placement manager made the plants (both placements of each of the
    // five rows) and the lobby cube, all within reach of the player.
    EXPECT_EQ(GaTasksWhere([](const Task* t) { return t->display == AL_NeutPlantDisplay; }).size(), 10u);
    EXPECT_EQ(GaTasksWhere([](const Task* t) { return t->exec == ALO_LobbyWarp; }).size(), 1u);
    // No toy bit: no toy.
    EXPECT_TRUE(GaTasksWhere(GaIsToy).empty());
}

TEST_F(GardenAreasTest, TheHeroGardenHasItsOwnLightsWaterAndSkyWhichTurnsDuringAChange) {
    StartMode("2");
    Step(1);
    ASSERT_NE(AL_GardenMasterTask, nullptr);
    // Steps 1-15 without the neutral garden's own 5 and 12.
    const std::vector<int32_t> steps(AL_GardenBuildLog.steps, AL_GardenBuildLog.steps + AL_GardenBuildLog.count);
    EXPECT_EQ(steps, (std::vector<int32_t>{1, 2, 3, 4, 6, 7, 8, 9, 10, 11, 13, 14, 15}));
    // Record A in lights 0, 2, 3 and record B in light 1, as the garden gives them.
    const float a[8] = {0.1f, -0.9f, 0.3f, 1.0f, 0.6f, 1.0f, 1.0f, 1.0f};
    const float b[8] = {0.3f, 0.1f, 1.0f, 0.5f, 0.0f, 0.4f, 0.6f, 0.5f};
    for (int slot = 0; slot < 4; ++slot) {
        SCOPED_TRACE(slot);
        const float* want = slot == 1 ? b : a;
        const StageLight& l = StageLights[slot];
        const float got[8] = {l.dir[0], l.dir[1], l.dir[2], l.diffuse, l.ambient, l.rgb[0], l.rgb[1], l.rgb[2]};
        for (int i = 0; i < 8; ++i) EXPECT_FLOAT_EQ(got[i], want[i]) << i;
    }
    EXPECT_EQ(CurrentBgmName(), "pomu_g_bgm_h.adx");
    EXPECT_EQ(byte_order::ReadLe32(GardenSaveData + 12), 0u);
    EXPECT_EQ(GaTasksWhere(GaIsWater).size(), 6u);
    // The sky nodes turn by 1, 4 and 2 a frame, also while a change is pending.
    auto* dome = static_cast<VxObject*>(QTX_GetDataDllSymbol("object_ghero_nk_skydome_skydome"));
    auto* front = static_cast<VxObject*>(QTX_GetDataDllSymbol("object_ghero_nk_kumofront_kumofront"));
    auto* back = static_cast<VxObject*>(QTX_GetDataDllSymbol("object_ghero_nk_kumoback_kumoback"));
    ASSERT_NE(dome, nullptr);
    ASSERT_NE(front, nullptr);
    ASSERT_NE(back, nullptr);
    const int32_t start[3] = {dome->ang[1], front->ang[1], back->ang[1]};
    AL_HeroGardenAmbient(AL_GardenMasterTask);
    AL_HeroGardenAmbient(AL_GardenMasterTask);
    AL_NextArea = kAreaLobby;
    const int holds = SoundCallCount("HoldSoundEffectAt");
    AL_HeroGardenAmbient(AL_GardenMasterTask);
    EXPECT_EQ(SoundCallCount("HoldSoundEffectAt"), holds);
    EXPECT_EQ(dome->ang[1] - start[0], 3);
    EXPECT_EQ(front->ang[1] - start[1], 12);
    EXPECT_EQ(back->ang[1] - start[2], 6);
    AL_NextArea = AL_CurrentArea;
}

TEST_F(GardenAreasTest, AllToyBitsGiveBallTvAndBoxInOrderAtTheirPlaces) {
    byte_order::WriteLe32(GardenSaveData + 16, 0x7F);
    StartMode("1");
    Step(1);
    const std::vector<Task*> toys = GaTasksWhere(GaIsToy);
    ASSERT_EQ(toys.size(), 3u);
    struct Want {
        const char* name;
        float x, y, z;
    };
    const Want want[3] = {{"ALO_Ball", -8.0f, 5.0f, -46.0f},
                          {"ALO_TVExecutor", 30.0f, 1.5f, -83.0f},
                          {"ALO_BoxExecutor", 9.0f, 0.0f, -116.0f}};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_STREQ(toys[i]->name, want[i].name);
        EXPECT_FLOAT_EQ(toys[i]->objectWork->pos.x, want[i].x);
        EXPECT_FLOAT_EQ(toys[i]->objectWork->pos.y, want[i].y);
        EXPECT_FLOAT_EQ(toys[i]->objectWork->pos.z, want[i].z);
    }
}

// The channels holding the effect (used ones only).
std::vector<const SoundChannel*> GaChannelsOf(int32_t effect) {
    std::vector<const SoundChannel*> found;
    for (const SoundChannel& c : SoundChannels)
        if ((c.state & kChannelUsed) != 0 && c.effect == effect) found.push_back(&c);
    return found;
}

TEST_F(GardenAreasTest, EffectOneIsHeldAtItsPlaceEachFrameAndNothingStartsWhileAChangeIsPending) {
    StartMode("1");
    Step(1);
    Task* master = AL_GardenMasterTask;
    ASSERT_NE(master, nullptr);
    soundtest::PlainSoundTables tables;
    tables.Start({0}, 16);
    SoundListeners[0] = {-100.0f, 0.0f, -100.0f};
    for (int frame = 0; frame < 5; ++frame) {
        SCOPED_TRACE(frame);
        const int before = SoundCallCount("HoldSoundEffectAt");
        AL_NeutGardenAmbient(master);
        EXPECT_EQ(SoundCallCount("HoldSoundEffectAt"), before + 1);
        const std::vector<const SoundChannel*> held = GaChannelsOf(1);
        ASSERT_EQ(held.size(), 1u);
        EXPECT_EQ(held[0]->owner, SoundOwnerKey(master));
        EXPECT_EQ(held[0]->life, -1);
        EXPECT_FLOAT_EQ(held[0]->position.x, -100.0f);
        EXPECT_FLOAT_EQ(held[0]->position.y, 0.0f);
        EXPECT_FLOAT_EQ(held[0]->position.z, -100.0f);
    }
    EXPECT_EQ(master->objectWork->action, 1);
    // F = 900 with a first draw below 0.4: effect 3 for 120 to 420 frames at
    // x = (r1 - 0.5) x 150 + 25, z = (r2 - 0.5) x 150 - 75, from the next
    // three draws; a first draw of 0.4 or more starts nothing.
    uint32_t seed = 0, quiet = 0;
    for (; seed < (1u << 20); ++seed) {
        crt::srand(seed);
        if (crt::rand() < 13107) break;
    }
    for (; quiet < (1u << 20); ++quiet) {
        crt::srand(quiet);
        if (crt::rand() >= 13108) break;
    }
    ASSERT_LT(seed, 1u << 20);
    ASSERT_LT(quiet, 1u << 20);
    crt::srand(seed);
    crt::rand();
    const float r1 = float(crt::rand()) / 32768.0f, r2 = float(crt::rand()) / 32768.0f;
    const float r3 = float(crt::rand()) / 32768.0f;
    const VxVector at = {(r1 - 0.5f) * 150.0f + 25.0f, 0.0f, (r2 - 0.5f) * 150.0f - 75.0f};
    const int32_t frames = int32_t(r3 * 300.0f + 120.0f);
    SoundListeners[0] = at;
    AL_AreaFrameCounter(master->objectWork) = 900;
    crt::srand(seed);
    AL_NeutGardenAmbient(master);
    const std::vector<const SoundChannel*> timed3 = GaChannelsOf(3);
    ASSERT_EQ(timed3.size(), 1u);
    EXPECT_EQ(timed3[0]->life, frames);
    EXPECT_NEAR(timed3[0]->position.x, at.x, 1e-3f);
    EXPECT_FLOAT_EQ(timed3[0]->position.y, 0.0f);
    EXPECT_NEAR(timed3[0]->position.z, at.z, 1e-3f);
    StopAllSoundEffects();
    AL_AreaFrameCounter(master->objectWork) = 900;
    crt::srand(quiet);
    AL_NeutGardenAmbient(master);
    EXPECT_TRUE(GaChannelsOf(3).empty());
    // A change pending: no hold, no timed effect, even on a frame where the
    // timed effect may start (F = 900, every draw would pass).
    StopAllSoundEffects();
    AL_NextArea = kAreaLobby;
    AL_AreaFrameCounter(master->objectWork) = 900;
    const int holds = SoundCallCount("HoldSoundEffectAt");
    const int timed = SoundCallCount("PlaySoundEffectTimedAt");
    for (int frame = 0; frame < 3; ++frame) AL_NeutGardenAmbient(master);
    EXPECT_EQ(SoundCallCount("HoldSoundEffectAt"), holds);
    EXPECT_EQ(SoundCallCount("PlaySoundEffectTimedAt"), timed);
    EXPECT_TRUE(GaChannelsOf(1).empty());
    // The counter still went on.
    EXPECT_EQ(AL_AreaFrameCounter(master->objectWork), 903);
    AL_NextArea = AL_CurrentArea;
    tables.Stop();
}

TEST_F(GardenAreasTest, DarkEffectsThreeAndFourStartInOneFrameAtTwentyTwoHundred) {
    // A seed whose first two draws are both below 0.1 (3,276.8 of 32,768).
    uint32_t seed = 0;
    for (; seed < (1u << 20); ++seed) {
        crt::srand(seed);
        const int a = crt::rand(), b = crt::rand();
        if (a < 3276 && b < 3276) break;
    }
    ASSERT_LT(seed, 1u << 20);
    AL_CurrentArea = AL_NextArea = kAreaDarkGarden;
    Task* master = CreateTaskWithWorks(kTaskWorkObject, 3, EmptyFunction, "dark");
    ASSERT_NE(master, nullptr);
    soundtest::PlainSoundTables tables;
    tables.Start({0}, 16);
    // F = 2,200 is a multiple of 200 and 220 only among the six periods.
    AL_AreaFrameCounter(master->objectWork) = 2200;
    crt::srand(seed);
    AL_DarkGardenAmbient(master);
    EXPECT_EQ(GaChannelsOf(3).size(), 1u);
    EXPECT_EQ(GaChannelsOf(4).size(), 1u);
    for (int effect : {6, 7, 8, 9}) EXPECT_TRUE(GaChannelsOf(effect).empty()) << effect;
    // The next frame (2,201) is a multiple of none: nothing more.
    StopAllSoundEffects();
    crt::srand(seed);
    AL_DarkGardenAmbient(master);
    for (int effect : {3, 4, 6, 7, 8, 9}) EXPECT_TRUE(GaChannelsOf(effect).empty()) << effect;
    tables.Stop();
    FreeTask(master);
}

TEST_F(GardenAreasTest, LeavingTheGardenFreesEveryAreaBlock) {
    StartMode("1");
    Step(5);
    ChangeArea(kAreaHeroGarden);
    Step(5);
    // Leaving the hero garden for the neutral one twice: the blocks held in
    // the neutral garden are the same each time, and nothing of the hero
    // garden is left.
    ChangeArea(kAreaNeutralGarden);
    Step(5);
    const size_t first = GameBlocksHeld();
    ChangeArea(kAreaHeroGarden);
    Step(5);
    EXPECT_NE(AL_GardenMasterTask, nullptr);
    ChangeArea(kAreaNeutralGarden);
    Step(5);
    EXPECT_EQ(GameBlocksHeld(), first);
    // Freeing the area's tasks stops the land and the placement manager and
    // frees the set data.
    AL_ChangeArea(kAreaLobby);
    Step(1);
    FreeObjectTasks();
    SweepDeferredFree(0);
    EXPECT_EQ(AL_GardenMasterTask, nullptr);
    EXPECT_EQ(LandManagerTask, nullptr);
    EXPECT_EQ(SetObjectTask, nullptr);
    EXPECT_EQ(SetObjectData, nullptr);
    EXPECT_TRUE(GaTasksWhere(GaIsWater).empty());
}

}  // namespace
