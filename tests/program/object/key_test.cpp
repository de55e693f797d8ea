// The stage's key: its bounce and blink before it can be taken, the flight to
// the screen's corner by the window's shape (and seen by pixels), one flight
// at a time, its life when nobody takes it, and the saved key byte.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/crt.h"
#include "port/shell_state.h"
#include "port/vx_math.h"
#include "src/frontend/save_data.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/memory.h"
#include "src/kernel/save_record.h"
#include "src/kernel/sequence.h"
#include "src/kernel/task.h"
#include "src/land/c_colli.h"
#include "src/object/o_key.h"
#include "src/player/player.h"
#include "src/player/playerload.h"
#include "src/sound/sound.h"
#include "support/resource_tree.h"
#include "tests/support/screen_scene.h"
#include "tests/support/plain_sound_table.h"

namespace {

std::vector<Task*> LiveKeyTasksNamed(const char* name) {
    std::vector<Task*> out;
    for (Task* head : TaskLevelHeads) {
        if (head == nullptr) continue;
        Task* t = head;
        do {
            if (t->name != nullptr && std::string(t->name) == name && t->exec != FreeTask) out.push_back(t);
            t = t->next;
        } while (t != nullptr && t != head);
    }
    return out;
}

int KeyChannelsPlaying(int32_t effect) {
    int n = 0;
    for (const SoundChannel& c : SoundChannels) n += (c.state & kChannelUsed) != 0 && c.effect == effect;
    return n;
}

// The flight as its rule has it: the target in view space, the spin, the
// shrink near it, the taken mark nearer, the pull of a tenth and the drift.
struct FlightModel {
    VxVector p;
    float scale = 1.0f;
    int spin = 0;
    bool taken = false;
    bool gone = false;
    void Step(bool wide) {
        const float dx = -43.0f - p.x, dy = 30.0f - p.y, dz = -100.0f - p.z;
        const float m = dx * dx + dy * dy + dz * dz;
        spin += m < 600.0f ? 1 : 3;
        if (m < (wide ? 200.0f : 300.0f)) scale *= 0.9f;
        if (m < (wide ? 100.0f : 105.0f)) taken = true;
        p.x += 0.1f * dx + (wide ? -1.5f : 1.0f);
        p.y += 0.1f * dy;
        p.z += 0.1f * dz;
        gone = scale < (wide ? 0.4f : 0.2f);
        if (gone) taken = true;  // the flight's end marks the key taken in any case
    }
};

class KeyTest : public ::testing::Test {
protected:
    void SetUp() override {
        InstallAllocatorTable();
        FreeAllTasks();
        SweepDeferredFree(1);
        InitPlayerCommon();
        sound_.Start({8}, 64);
        TwoPlayerMode = 0;
        DemoMode = 0;
        PomuKeyTaken = 0;
        CollisionResetAll();
        savedWidth_ = ScreenWidth;
        savedHeight_ = ScreenHeight;
        ScreenWidth = 640.0f;
        ScreenHeight = 480.0f;
        ASSERT_NE(LoadTestCharacter(0, 0, "TestPlayer"), nullptr);
        player_ = PlayerTasks[0];
        PlayerObjectWorks[0]->pos = {0, 0, 0};
        vxResetMatrixStack();
        vxIdentityMatrix(nullptr);  // the camera's view: the world itself
    }
    void TearDown() override {
        FreeAllTasks();
        for (int p = 0; p < kPlayerSlotCount; ++p) ReleasePlayerWork(p);
        FreePlayerCommon();
        SweepDeferredFree(1);
        sound_.Stop();
        EXPECT_EQ(PomuKeyFlightTask, nullptr);
        PomuKeyTaken = 0;
        ScreenWidth = savedWidth_;
        ScreenHeight = savedHeight_;
    }
    void Step() {
        ExecTaskLevel(2);
        ExecTaskLevel(3);
        if (touching_) CollisionRegister(player_);
        CollisionPass();
        SweepDeferredFree(0);
    }

    Task* player_ = nullptr;
    bool touching_ = false;
    soundtest::PlainSoundTables sound_;
    float savedWidth_ = 0.0f, savedHeight_ = 0.0f;
};

TEST_F(KeyTest, ADroppedKeyBouncesKeepingSixtyPercentAndIsTakenOnlyAtRest) {
    // Dropped from a box 20 above its floor with the box's upward speed.
    const VxVector drop = {5.0f, 20.0f, 0.0f};
    Task* key = SpawnPomuKey(&drop, 0.0f, 2.5f);
    ASSERT_NE(key, nullptr);
    PlayerObjectWorks[0]->pos = {5.0f, 0.0f, 0.0f};  // standing where it lands
    touching_ = true;
    float y = 20.0f, v = 2.5f;
    bool resting = false;
    int landings = 0, step = 0;
    std::vector<float> rebounds;
    for (; step < 1000 && !resting; ++step) {
        y += v;
        if (0.0f >= y) {
            rebounds.push_back(-0.6f * v);
            v *= -0.6f;
            y = 0.0f;
            ++landings;
            if (std::fabs(v) < 0.3f) resting = true;
        }
        v = v * 0.985f - 0.08f;
        Step();
        if (!resting) {
            // Bouncing: at its height, blinking, not taken.
            ASSERT_NEAR(key->objectWork->pos.y, y, 1e-3f) << step;
            ASSERT_EQ(key->objectWork->nextAction, kPomuKeyBouncing) << step;
            ASSERT_TRUE(LiveKeyTasksNamed("PomuKeyTask").empty()) << step;
        }
    }
    ASSERT_TRUE(resting);
    EXPECT_GE(landings, 3);  // several bounces
    for (size_t i = 1; i < rebounds.size(); ++i) EXPECT_LT(rebounds[i], rebounds[i - 1]);
    // The step it came to rest it was taken: the flight, its sound, the key gone.
    EXPECT_EQ(LiveKeyTasksNamed("PomuKeyTask").size(), 1u);
    EXPECT_EQ(KeyChannelsPlaying(kPomuKeyFlightSound), 1);
    EXPECT_EQ(key->exec, &FreeTask);
    EXPECT_EQ(PomuKeyTaken, 0);  // not yet: only near the corner
}

TEST_F(KeyTest, TheFlightHeadsForTheCornerByTheWindowsShape) {
    struct Case {
        const char* what;
        float width, height;
        bool wide;
        VxVector start;
        int takenBy;  // the step the key is marked taken at the latest
    } const cases[] = {
        {"4:3 from the middle", 640.0f, 480.0f, false, {10.0f, -5.0f, -100.0f}, 40},
        {"4:3 from near the corner", 640.0f, 480.0f, false, {-40.0f, 28.0f, -100.0f}, 1},
        {"16:10 from the middle", 768.0f, 480.0f, true, {10.0f, -5.0f, -100.0f}, 40},
        {"16:9 from the middle", 1280.0f, 720.0f, true, {10.0f, -5.0f, -100.0f}, 40},
        {"16:9 from near the corner", 1280.0f, 720.0f, true, {-40.0f, 28.0f, -100.0f}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScreenWidth = c.width;
        ScreenHeight = c.height;
        PomuKeyTaken = 0;
        const VxVector start = c.start;
        Task* flight = CreatePomuKeyFlight(&start);
        ASSERT_NE(flight, nullptr);
        EXPECT_EQ(IsPomuKeyGoneOrFlying(), 1);
        Step();  // the first frame: into view space (the view is the world here)
        EXPECT_FLOAT_EQ(flight->objectWork->pos.x, start.x);
        FlightModel model{start};
        FlightModel straight{start};  // the same pull without the drift
        int takenAt = 0;
        int steps = 0;
        while (!model.gone && steps < 500) {
            model.Step(c.wide);
            straight.Step(c.wide);
            straight.p.x -= c.wide ? -1.5f : 1.0f;
            Step();
            ++steps;
            ASSERT_EQ(PomuKeyTaken != 0, model.taken) << steps;
            if (takenAt == 0 && model.taken) takenAt = steps;
            if (!model.gone) {
                ASSERT_NEAR(flight->objectWork->pos.x, model.p.x, 1e-3f) << steps;
                ASSERT_NEAR(flight->objectWork->pos.y, model.p.y, 1e-3f) << steps;
                ASSERT_NEAR(flight->objectWork->pos.z, model.p.z, 1e-3f) << steps;
                ASSERT_NEAR(flight->objectWork->scale.z, model.scale, 1e-5f) << steps;
                ASSERT_EQ(flight->objectWork->spare, model.spin) << steps;
                ASSERT_EQ(PomuKeyFlightTask, flight);
            }
        }
        ASSERT_TRUE(model.gone);
        // Freed the step its scale fell below the bound; taken by then.
        EXPECT_EQ(PomuKeyFlightTask, nullptr);
        EXPECT_EQ(PomuKeyTaken, 1);
        EXPECT_TRUE(LiveKeyTasksNamed("PomuKeyTask").empty());
        EXPECT_LE(takenAt, c.takenBy);
        // It drifted right on a 4:3 window, left on a wide one.
        if (c.wide) {
            EXPECT_LT(model.p.x, straight.p.x - 5.0f);
        } else {
            EXPECT_GT(model.p.x, straight.p.x + 5.0f);
        }
        EXPECT_LT(model.scale, c.wide ? 0.4f : 0.2f);
        EXPECT_GE(model.scale, c.wide ? 0.36f : 0.18f);  // one shrink past the bound
    }
}

TEST_F(KeyTest, OneFlightAtATimeAndNoneOnceTaken) {
    const VxVector a = {0, 0, -50}, b = {20, 0, -50};
    Task* first = CreatePomuKeyFlight(&a);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(CreatePomuKeyFlight(&b), nullptr);
    EXPECT_EQ(CreatePomuKeyFlight(nullptr), nullptr);
    // A second key touched meanwhile goes, but starts no flight.
    const VxVector at = {0.0f, 0.0f, 0.0f};
    Task* key = SpawnPomuKey(&at, 0.0f, 0.0f);
    ASSERT_NE(key, nullptr);
    touching_ = true;
    ASSERT_EQ(LiveKeyTasksNamed("ObjectPomuKeyExec").size(), 1u);
    for (int i = 0; i < 5; ++i) Step();
    EXPECT_TRUE(LiveKeyTasksNamed("ObjectPomuKeyExec").empty());
    EXPECT_EQ(LiveKeyTasksNamed("PomuKeyTask").size(), 1u);
    touching_ = false;
    FreeTask(first);
    EXPECT_EQ(PomuKeyTaken, 1);  // the flight's end sets it in any case
    EXPECT_EQ(PomuKeyFlightTask, nullptr);
    EXPECT_EQ(CreatePomuKeyFlight(&a), nullptr);
    EXPECT_EQ(IsPomuKeyGoneOrFlying(), 1);
    // Without a position the flight starts at the target: taken on its first step.
    PomuKeyTaken = 0;
    Task* atTarget = CreatePomuKeyFlight(nullptr);
    ASSERT_NE(atTarget, nullptr);
    EXPECT_FLOAT_EQ(atTarget->objectWork->pos.x, -43.0f);
    Step();
    EXPECT_EQ(PomuKeyTaken, 1);
    FreeTask(atTarget);
}

TEST_F(KeyTest, AnUntakenKeyStaysItsTimeThenOnlyNearAPlayer) {
    struct Case {
        const char* what;
        float playerX;
        uint8_t taken;
        int alive;  // the last step after which it is still there
    } const cases[] = {
        {"nobody within 800", 900.0f, 0, 3601},
        {"a player within 800", 700.0f, 0, 5000},
        {"taken already, nobody near", 900.0f, 1, 0},
        {"taken already, a player near", 700.0f, 1, 5000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PomuKeyTaken = c.taken;
        PlayerObjectWorks[0]->pos = {c.playerX, 0.0f, 0.0f};
        const VxVector at = {0.0f, 0.0f, 0.0f};
        Task* key = SpawnPomuKey(&at, 0.0f, 0.0f);
        ASSERT_NE(key, nullptr);
        const int last = c.alive < 5000 ? c.alive + 1 : 5000;
        for (int i = 1; i <= last; ++i) {
            Step();
            if (i <= c.alive) {
                ASSERT_NE(key->exec, &FreeTask) << i;
            }
        }
        if (c.alive < 5000) {
            EXPECT_EQ(key->exec, &FreeTask);
        }
        FreeObjectTasks();
        SweepDeferredFree(1);
    }
}

TEST_F(KeyTest, ASaveHoldsTheKeyByteOfPlayerZerosCharacter) {
    testtree::ResourceTree tree;
    std::filesystem::create_directories(tree.Root() + "/resource/gd_PC");
    ResetSaveDataState();
    InitSaveData();
    ActiveSaveSlot = 0;
    PlayerCharacter[0] = 4;
    // The key taken by its flight.
    Task* flight = CreatePomuKeyFlight(nullptr);
    ASSERT_NE(flight, nullptr);
    Step();
    ASSERT_EQ(PomuKeyTaken, 1);
    ASSERT_EQ(SaveGameProgress(), 1);
    for (int c = 0; c < 8; ++c) EXPECT_EQ(SaveGameData[save_offset::kGardenKeys + c], c == 4 ? 1 : 0) << c;
    ResetSaveDataState();
    PlayerCharacter[0] = 0;
}

// The flight seen: the key at the point its rule gives, in view space, and
// nothing where it is not.
class KeyDrawTest : public screentest::ScreenScene {
protected:
    void TearDown() override {
        FreeAllTasks();
        SweepDeferredFree(1);
        PomuKeyTaken = 0;
        ScreenScene::TearDown();
    }
    // Where a view-space point lands with the scene's 60-degree field across
    // the 640 columns.
    static void Project(const VxVector& p, int* x, int* y) {
        const float dist = 320.0f / std::tan(3.14159265f / 6.0f);
        *x = static_cast<int>(std::lround(320.0f + dist * p.x / -p.z));
        *y = static_cast<int>(std::lround(240.0f - dist * p.y / -p.z));
    }
};

TEST_F(KeyDrawTest, TheKeyIsDrawnWhereItFliesAndShrinksNearTheCorner) {
    // A 4:3 window and a 16:9 one, whose flight drifts the other way and ends larger.
    struct Window {
        int width, height;
        bool wide;
        int lastStep;  // the last step the key is still drawn
    } const windows[] = {{640, 480, false, 33}, {1280, 720, true, 0}};
    for (const Window& w : windows) {
        SCOPED_TRACE(w.width);
        StartScene(w.width, w.height);
        InstallAllocatorTable();
        FreeAllTasks();
        PomuKeyTaken = 0;
        const VxVector start = {10.0f, -5.0f, -100.0f};
        Task* flight = CreatePomuKeyFlight(&start);
        ASSERT_NE(flight, nullptr);
        flight->objectWork->action = 0;  // already in view space
        FlightModel model{start};
        // The last step drawn: the one before the model's end.
        FlightModel ahead{start};
        int last = 0;
        while (!ahead.gone) {
            ahead.Step(w.wide);
            if (!ahead.gone) ++last;
        }
        const uint32_t gold = 0xFFF0C020u;
        const int probes[] = {0, 6, last};
        int done = 0;
        for (int step : probes) {
            while (done < step) {
                model.Step(w.wide);
                PomuKeyTask(flight);
                ++done;
            }
            SCOPED_TRACE(step);
            ClearFrame();
            DisplayPomuKeyFlight(flight);
            const auto frame = Frame();
            // The 60-degree field spans the window's width, with square pixels.
            const float sx = static_cast<float>(w.width) / 640.0f;
            const float dist = sx * 320.0f / std::tan(3.14159265f / 6.0f);
            const int px =
                static_cast<int>(std::lround(static_cast<float>(w.width) / 2.0f + dist * model.p.x / -model.p.z));
            const int py =
                static_cast<int>(std::lround(static_cast<float>(w.height) / 2.0f - dist * model.p.y / -model.p.z));
            EXPECT_TRUE(screentest::NearColor(Pixel(frame, px, py) | 0xFF000000u, gold, 24))
                << std::hex << Pixel(frame, px, py) << std::dec << " at " << px << "," << py;
            // Its size: the bar (1.5 by 0.8 half sizes, turning) reaches at
            // most 1.7 times the scale, widened by at most a tenth.
            const int half = static_cast<int>(1.7f * model.scale * 1.1f * dist / -model.p.z);
            EXPECT_EQ(Pixel(frame, px + half + 3, py) & 0x00FFFFFFu, 0u) << "right of it";
            EXPECT_EQ(Pixel(frame, px - half - 3, py) & 0x00FFFFFFu, 0u) << "left of it";
            EXPECT_EQ(Pixel(frame, w.width / 2, w.height * 5 / 6) & 0x00FFFFFFu, 0u);
        }
        // The next step ends it.
        model.Step(w.wide);
        EXPECT_TRUE(model.gone);
        PomuKeyTask(flight);
        EXPECT_EQ(PomuKeyFlightTask, nullptr);
        EXPECT_EQ(PomuKeyTaken, 1);
        FreeAllTasks();
        SweepDeferredFree(1);
    }
}

TEST_F(KeyDrawTest, TheBouncingKeyBlinksOnOddFramesAndTheRestingKeyShows) {
    InstallAllocatorTable();
    FreeAllTasks();
    // Its floor far below, out of sight (the floor mark is drawn there).
    const VxVector at = {0.0f, -5.0f, -60.0f};
    Task* key = SpawnPomuKey(&at, -900.0f, 0.0f);
    ASSERT_NE(key, nullptr);
    int x = 0, y = 0;
    Project({0.0f, 0.0f, -60.0f}, &x, &y);  // its middle, 5 above its origin
    struct Case {
        uint8_t state;
        uint32_t life;
        bool shown;
    } const cases[] = {{kPomuKeyBouncing, 1, true},
                       {kPomuKeyBouncing, 2, false},
                       {kPomuKeyBouncing, 7, true},
                       {kPomuKeyResting, 2, true},
                       {kPomuKeyResting, 3, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.life);
        key->objectWork->nextAction = c.state;
        TaskSpareWord32(key, 0) = c.life;
        ClearFrame();
        DisplayPomuKey(key);
        const auto frame = Frame();
        const uint32_t got = Pixel(frame, x, y) | 0xFF000000u;
        if (c.shown) EXPECT_TRUE(screentest::NearColor(got, 0xFFF0C020u, 24)) << std::hex << got;
        else EXPECT_EQ(got & 0x00FFFFFFu, 0u) << std::hex << got;
    }
    FreeTask(key);
}

}  // namespace
