// The laser fence: the followers on the beam plane clamped to the emitters'
// reach and the rows' limits, the freeze (followers freed, only emitters
// drawn, followers rebuilt on the first free frame), the buzz of the first
// follower, the sweeping beams and the capped row count seen in off-screen
// pictures, the solid fence's one box and the record's slot after release.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <vector>

#include "port/qtx_datadll.h"
#include "port/vx_view.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/memory.h"
#include "src/kernel/task.h"
#include "src/kernel/world_freeze.h"
#include "src/land/c_colli.h"
#include "src/land/land.h"
#include "src/player/player.h"
#include "src/sound/sound.h"
#include "src/stagecommon/laser_fence.h"
#include "tests/support/model_scene.h"
#include "tools/fixture/pe_writer.h"
#include "tools/fixture/sample_stage22_boxes.h"

namespace stg22_fence_test {

constexpr VxVector kFenceAt = {100.0f, 50.0f, -20.0f};

int Red(uint32_t c) { return int(c >> 16 & 0xFF); }
int Green(uint32_t c) { return int(c >> 8 & 0xFF); }
int Blue(uint32_t c) { return int(c & 0xFF); }
bool Dark(uint32_t c) { return Red(c) < 16 && Green(c) < 16 && Blue(c) < 16; }
bool BeamRed(uint32_t c) { return Red(c) > 120 && Green(c) < 90 && Blue(c) < 90; }
bool EmitterGrey(uint32_t c) { return !Dark(c) && !BeamRed(c) && Blue(c) > 60; }

float Clamp(float v, float lo, float hi) { return std::min(std::max(v, lo), hi); }

class FenceScene : public modeltest::ModelScene {
protected:
    void SetUp() override {
        ModelScene::SetUp();
        if (HasFatalFailure()) return;
        InstallAllocatorTable();
        FreeAllTasks();
        SweepDeferredFree(1);
        for (int p = 0; p < 2; ++p) {
            savedTasks_[p] = PlayerTasks[p];
            savedWorks_[p] = PlayerObjectWorks[p];
            PlayerTasks[p] = nullptr;
            PlayerObjectWorks[p] = nullptr;
        }
        savedCounter_ = StageFrameCounter;
        savedStage_ = CurrentStage;
        CurrentStage = 22;
        WorldFreeze = 0;
        CollisionResetAll();
    }
    void TearDown() override {
        FreeAllTasks();
        SweepDeferredFree(1);
        ReleaseDataModule();
        for (int p = 0; p < 2; ++p) {
            PlayerTasks[p] = savedTasks_[p];
            PlayerObjectWorks[p] = savedWorks_[p];
        }
        StageFrameCounter = savedCounter_;
        CurrentStage = savedStage_;
        WorldFreeze = 0;
        ModelScene::TearDown();
    }

    // The sample's fence models for stage 22 (or none).
    void LoadModule(bool models = true) {
        fixture::PeDataModuleBuilder b;
        if (models) fixture::AddLaserFenceStageData(b, 22);
        else b.Export("korvaleNothing", b.AddWords({0}));
        const std::vector<uint8_t> image = b.Build();
        std::filesystem::create_directories("resource/gd_PC/DLL/Win32");
        std::ofstream("resource/gd_PC/DLL/Win32/Data_DLL.dll", std::ios::binary)
            .write(reinterpret_cast<const char*>(image.data()), std::streamsize(image.size()));
        ASSERT_EQ(LoadDataModule(), 1);
    }

    // A player task with a body of radius 3 and height 10 (collision class 0).
    Task* MakePlayer(int p, VxVector at) {
        Task* t = CreateTaskWithWorks(kTaskWorkObject, 1, &EmptyFunction, "player");
        static const CollisionShape body = {0, kShapePlayerBody, 0x01, 0, 0, {0, 0, 0}, 3, 10, 0, 0, 0, 0};
        CollisionInit(t, &body, 1, 0);
        t->objectWork->pos = at;
        PlayerTasks[p] = t;
        PlayerObjectWorks[p] = t->objectWork;
        return t;
    }
    void ForgetPlayers() {
        PlayerTasks[0] = PlayerTasks[1] = nullptr;
        PlayerObjectWorks[0] = PlayerObjectWorks[1] = nullptr;
    }

    static Task* PlaceFence(VxAngle3 ang, VxVector scale, VxVector at = kFenceAt) {
        Task* t = CreateTaskWithWorks(kTaskWorkObject | kTaskWorkVelocity, 2, &LoadLaserFence, "LAZER");
        t->objectWork->pos = at;
        t->objectWork->ang = ang;
        t->objectWork->scale = scale;
        LoadLaserFence(t);
        return t;
    }

    static std::vector<Task*> Followers(Task* t) {
        std::vector<Task*> out;
        if (t->child == nullptr) return out;
        Task* c = t->child;
        do {
            out.push_back(c);
            c = c->next;
        } while (c != nullptr && c != t->child && out.size() < 8);
        return out;
    }

    // The camera at `eye` looking along -z with a 60-degree field.
    static void Camera(VxVector eye) {
        const VxView view{eye.x, eye.y, eye.z, 0.0f, 0.0f, -1.0f, 0, 10922};
        vxSetFieldOfView(10922);
        vxSetProjection(4.0f / 3.0f, 1.0f, 10000.0f);
        vxSetView(&view);
        CurrentViewportIndex = 0;
    }
    uint32_t PixelOf(const std::vector<uint8_t>& frame, VxVector eye, VxVector p) {
        const float d = eye.z - p.z;
        const float focal = 320.0f / std::tan(3.14159265f / 6.0f);
        const int x = int(std::lround(320.0f + focal * (p.x - eye.x) / d));
        const int y = int(std::lround(240.0f - focal * (p.y - eye.y) / d));
        return Pixel(frame, std::clamp(x, 0, 639), std::clamp(y, 0, 479));
    }

    Task* savedTasks_[2] = {};
    ObjectWork* savedWorks_[2] = {};
    uint32_t savedCounter_ = 0;
    int16_t savedStage_ = 0;
};

// ---- Followers ----

// Where a follower belongs for a fence unturned (beams along x) or turned a
// quarter about y (beams along z): the player's offset clamped to g + 4 along
// the beams and to the rows' limit across them, on the beam plane.
struct FollowCase {
    const char* what;
    int32_t angY;
    VxVector scale;  // g, s, n
    float rowLimit;  // worked out by hand from the rows
    VxVector player;
};

VxVector Expected(const FollowCase& c, VxVector player) {
    const float w = c.scale.x + 4.0f;
    const VxVector d = {player.x - kFenceAt.x, player.y - kFenceAt.y, player.z - kFenceAt.z};
    const float y = kFenceAt.y + Clamp(d.y, -c.rowLimit, c.rowLimit);
    if (c.angY == 0x4000) return {kFenceAt.x, y, kFenceAt.z + Clamp(d.z, -w, w)};
    return {kFenceAt.x + Clamp(d.x, -w, w), y, kFenceAt.z};
}

TEST_F(FenceScene, FollowersSitOnTheBeamPlaneClampedToTheEmittersReachAndTheRows) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const FollowCase cases[] = {
        {"one row, inside", 0, {40, 20, 1}, 2.5f, {110, 90, -60}},
        {"one row, past the right end: 4 past the emitter", 0, {40, 20, 1}, 2.5f, {300, 51, 10}},
        {"a row count below 1 is one row", 0, {40, 20, 0.3f}, 2.5f, {-200, -40, 30}},
        {"a row count that is no number is one row", 0, {40, 20, nan}, 2.5f, {100, 80, 0}},
        {"three rows: (20 + 5) x 3 / 2 = 37.5", 0, {40, 20, 3.7f}, 37.5f, {60, 140, 5}},
        {"two rows, below: (10 + 5) x 2 / 2 = 15", 0, {30, 10, 2}, 15.0f, {95, -100, -25}},
        {"turned a quarter about y", 0x4000, {30, 10, 2}, 15.0f, {140, 60, 80}},
    };
    for (const FollowCase& c : cases) {
        SCOPED_TRACE(c.what);
        MakePlayer(0, c.player);
        MakePlayer(1, {c.player.x - 7.0f, c.player.y + 3.0f, c.player.z - 90.0f});
        Task* fence = PlaceFence({0, c.angY, 0}, c.scale);
        ASSERT_EQ(Followers(fence).size(), 2u);
        fence->exec(fence);
        for (Task* f : Followers(fence)) {
            const int p = f->objectWork->character;
            ASSERT_LT(p, 2);
            const VxVector want = Expected(c, PlayerObjectWorks[p]->pos);
            EXPECT_NEAR(f->objectWork->pos.x, want.x, 1e-3f) << "player " << p;
            EXPECT_NEAR(f->objectWork->pos.y, want.y, 1e-3f) << "player " << p;
            EXPECT_NEAR(f->objectWork->pos.z, want.z, 1e-3f) << "player " << p;
            ASSERT_NE(f->objectWork->collision, nullptr);
            EXPECT_EQ(f->objectWork->collision->collisionClass, 2);
            EXPECT_EQ(f->objectWork->collision->flags & kCollisionNearList, 0);
        }
        FreeAllTasks();
        SweepDeferredFree(1);
        ForgetPlayers();
    }
}

TEST_F(FenceScene, OnlyPresentPlayersAreFollowed) {
    MakePlayer(1, {100, 50, 0});
    Task* fence = PlaceFence({0, 0, 0}, {40, 20, 1});
    const std::vector<Task*> followers = Followers(fence);
    ASSERT_EQ(followers.size(), 1u);
    EXPECT_EQ(followers[0]->objectWork->character, 1);
}

// A corrupt row count is capped at 64 rows: the followers' limit across the
// rows is (s + 5) x 64 / 2.
TEST_F(FenceScene, AHugeRowCountIsCappedAt64Rows) {
    MakePlayer(0, {100, kFenceAt.y + 350.0f, -20});
    for (float n : {1.0e6f, 3.0e9f}) {
        Task* fence = PlaceFence({0, 0, 0}, {40, 0, n});
        fence->exec(fence);
        ASSERT_EQ(Followers(fence).size(), 1u);
        EXPECT_FLOAT_EQ(Followers(fence)[0]->objectWork->pos.y, kFenceAt.y + 5.0f * 64.0f / 2.0f) << n;
        FreeTask(fence);
        SweepDeferredFree(1);
    }
}

TEST_F(FenceScene, AFreezeFreesTheFollowersAndTheFirstFreeFrameRebuildsThem) {
    MakePlayer(0, {120, 60, 0});
    MakePlayer(1, {70, 40, -30});
    Task* fence = PlaceFence({0, 0, 0}, {40, 20, 1});
    ASSERT_EQ(Followers(fence).size(), 2u);
    WorldFreeze = 1;
    fence->exec(fence);
    SweepDeferredFree(1);
    EXPECT_EQ(fence->child, nullptr);
    EXPECT_EQ(fence->exec, &LaserFenceExec) << "the fence itself stays";
    PlayerObjectWorks[0]->pos = {250, 10, 0};
    fence->exec(fence);
    EXPECT_EQ(fence->child, nullptr) << "none while frozen";
    WorldFreeze = 0;
    fence->exec(fence);
    ASSERT_EQ(Followers(fence).size(), 2u) << "rebuilt on the first free frame";
    fence->exec(fence);
    const FollowCase c{"", 0, {40, 20, 1}, 2.5f, {}};
    for (Task* f : Followers(fence)) {
        const VxVector want = Expected(c, PlayerObjectWorks[f->objectWork->character]->pos);
        EXPECT_NEAR(f->objectWork->pos.x, want.x, 1e-3f);
        EXPECT_NEAR(f->objectWork->pos.y, want.y, 1e-3f);
        EXPECT_NEAR(f->objectWork->pos.z, want.z, 1e-3f);
    }
}

// The buzz: effect 0x0F for 120 frames, owned by the first follower, only
// while a player touches that follower.
TEST_F(FenceScene, OnlyTheFirstFollowerTouchedStartsTheBuzzAsItsOwner) {
    InitSound();
    SeEntry rows[16];
    for (int i = 0; i < 16; ++i) rows[i] = {5, 10, 0, 0, int16_t(i + 1), 0};
    const SeTable table{16, rows};
    SoundEffectTables[0] = &table;
    auto channelOf = [](const Task* owner) -> const SoundChannel* {
        for (const SoundChannel& ch : SoundChannels)
            if ((ch.state & kChannelUsed) && ch.owner == SoundOwnerKey(owner)) return &ch;
        return nullptr;
    };
    for (int touching : {0, 1}) {
        SCOPED_TRACE(touching);
        // The toucher stands in the beam plane; the other well in front of it.
        const VxVector in = {kFenceAt.x + 10.0f, kFenceAt.y, kFenceAt.z + 1.0f};
        const VxVector away = {kFenceAt.x - 10.0f, kFenceAt.y, kFenceAt.z + 60.0f};
        MakePlayer(0, touching == 0 ? in : away);
        MakePlayer(1, touching == 1 ? in : away);
        Task* fence = PlaceFence({0, 0, 0}, {40, 20, 1});
        fence->exec(fence);
        const std::vector<Task*> followers = Followers(fence);
        ASSERT_EQ(followers.size(), 2u);
        Task* first = fence->child;
        const bool firstTouched = first->objectWork->character == touching;
        CollisionResetAll();
        for (Task* f : followers) CollisionRegister(f);
        CollisionRegister(PlayerTasks[0]);
        CollisionRegister(PlayerTasks[1]);
        CollisionPass();
        fence->exec(fence);
        const SoundChannel* ch = channelOf(first);
        if (firstTouched) {
            ASSERT_NE(ch, nullptr);
            EXPECT_EQ(ch->effect, 0x0F);
        } else {
            EXPECT_EQ(ch, nullptr);
        }
        for (Task* f : followers) {
            if (f != first) {
                EXPECT_EQ(channelOf(f), nullptr);
            }
        }
        EXPECT_EQ(channelOf(fence), nullptr);
        StopAllSoundEffects();
        FreeAllTasks();
        SweepDeferredFree(1);
        ForgetPlayers();
    }
    SoundEffectTables[0] = nullptr;
    ExitSound();
}

TEST_F(FenceScene, ASolidFenceHasOneBoxOverItsRowsThatAFreezeTakesAway) {
    MakePlayer(0, kFenceAt);
    Task* fence = PlaceFence({1, 0x1000, 0x2000}, {40, 20, 3});
    EXPECT_EQ(fence->child, nullptr);
    const CollisionRecord* r = fence->objectWork->collision;
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->collisionClass, 4);
    ASSERT_EQ(r->shapeCount, 1);
    EXPECT_FLOAT_EQ(r->shapes[0].a, 45.0f);         // (40 + 50) / 2
    EXPECT_FLOAT_EQ(r->shapes[0].b, 30.0f * 1.5f);  // (20 + 10) x 3 / 2
    EXPECT_FLOAT_EQ(r->shapes[0].c, 2.5f);
    for (uint8_t freeze : {0, 1, 0}) {
        WorldFreeze = freeze;
        CollisionResetAll();
        fence->exec(fence);
        CollisionRegister(PlayerTasks[0]);
        CollisionPass();
        EXPECT_EQ(CollisionGetHitCount(PlayerTasks[0]) > 0, freeze == 0) << int(freeze);
    }
}

// The destructor frees the record and clears the slot, so that freeing the
// task does not free it again.
TEST_F(FenceScene, ReleaseClearsTheRecordSlot) {
    MakePlayer(0, kFenceAt);
    Task* fence = PlaceFence({1, 0, 0}, {40, 20, 1});
    ASSERT_NE(fence->velocityWork, nullptr);
    ReleaseLaserFence(fence);
    EXPECT_EQ(fence->velocityWork, nullptr);
    FreeTask(fence);
    SweepDeferredFree(1);
}

// ---- Pictures ----

// The lit part of a row's beam at time t on the row's axis, from the sweep
// rule: the piece's centre and half length, clipped to the emitters at +-g.
void BeamExtent(uint32_t t, float g, bool frozen, float* lo, float* hi) {
    float c = 0, e = 0;
    if (frozen) {
        c = 2 * g - 10;
        e = g - 12;
    } else {
        const uint32_t h = uint32_t(std::max(int32_t(4 * g), 1));
        const uint32_t k = 5 * t + (t % 2 == 0 ? h / 2 : 0);
        c = float(k % h) - 2 * g;
        e = t % 2 == 1 ? g - 10 : g - 12;
    }
    *hi = Clamp(c + e, -g, g);
    *lo = Clamp(c - e, -g, g);
}

TEST_F(FenceScene, BeamsSweepRowByRowAndAFrozenFenceShowsOnlyItsEmitters) {
    LoadModule();
    MakePlayer(0, kFenceAt);
    const VxVector eye{kFenceAt.x, kFenceAt.y, kFenceAt.z + 300.0f};
    struct Case {
        uint32_t t;
        float g;
        int32_t rows;
        bool frozen;
    } const cases[] = {{17, 40, 1, false}, {2, 40, 1, false}, {40, 40, 1, false}, {7, 30, 3, false},
                       {8, 30, 3, false},  {17, 40, 1, true}, {8, 30, 3, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "t " << c.t << " g " << c.g << " rows " << c.rows << " frozen " << c.frozen);
        const float gap = 12.0f;
        Task* fence = PlaceFence({0, 0, 0}, {c.g, gap, float(c.rows)});
        StageFrameCounter = c.t;
        WorldFreeze = c.frozen ? 1 : 0;
        Camera(eye);
        ClearFrame();
        fence->display(fence);
        const std::vector<uint8_t> frame = Frame();
        for (int32_t i = 0; i < c.rows; ++i) {
            const float y = kFenceAt.y - float(c.rows - 1) * (gap + 10.0f) / 2.0f + float(i) * (gap + 10.0f);
            float lo = 0, hi = 0;
            BeamExtent(c.t + 20u * uint32_t(i), c.g, c.frozen, &lo, &hi);
            SCOPED_TRACE(testing::Message() << "row " << i << " [" << lo << ", " << hi << "]");
            int lit = 0;
            // Between the emitters (which stand 3 to either side of +-g).
            for (float x = -c.g + 4.5f; x <= c.g - 4.5f; x += 1.0f) {
                const uint32_t px = PixelOf(frame, eye, {kFenceAt.x + x, y, kFenceAt.z});
                if (hi > lo && x > lo + 1.5f && x < hi - 1.5f) {
                    EXPECT_TRUE(BeamRed(px)) << "x " << x << " " << std::hex << px;
                    ++lit;
                } else if (hi <= lo || x < lo - 1.5f || x > hi + 1.5f) {
                    EXPECT_TRUE(Dark(px)) << "x " << x << " " << std::hex << px;
                }
            }
            if (hi - lo > 6.0f) {
                EXPECT_GT(lit, 0);
            }
            for (float x : {-c.g, c.g})
                EXPECT_TRUE(EmitterGrey(PixelOf(frame, eye, {kFenceAt.x + x, y, kFenceAt.z}))) << "emitter at " << x;
        }
        WorldFreeze = 0;
        FreeTask(fence);
        SweepDeferredFree(1);
    }
}

// 64 rows 10 apart (s = 0) centred on the fence: the lowest and highest
// emitters at -315 and +315, nothing one row beyond.
TEST_F(FenceScene, AHugeRowCountDrawsOnly64Rows) {
    LoadModule();
    MakePlayer(0, kFenceAt);
    const VxVector eye{kFenceAt.x, kFenceAt.y, kFenceAt.z + 1000.0f};
    Task* fence = PlaceFence({1, 0, 0}, {40, 0, 1.0e7f});
    Camera(eye);
    ClearFrame();
    fence->display(fence);
    const std::vector<uint8_t> frame = Frame();
    for (float y : {-315.0f, 315.0f})
        EXPECT_TRUE(EmitterGrey(PixelOf(frame, eye, {kFenceAt.x + 40.0f, kFenceAt.y + y, kFenceAt.z}))) << y;
    for (float y : {-325.0f, 325.0f})
        EXPECT_TRUE(Dark(PixelOf(frame, eye, {kFenceAt.x + 40.0f, kFenceAt.y + y, kFenceAt.z}))) << y;
}

TEST_F(FenceScene, WithoutItsModelsTheFenceDrawsPlainBoxes) {
    LoadModule(false);
    MakePlayer(0, kFenceAt);
    const VxVector eye{kFenceAt.x, kFenceAt.y, kFenceAt.z + 300.0f};
    Task* fence = PlaceFence({1, 0, 0}, {40, 20, 1});
    StageFrameCounter = 17;  // the piece over [-25, 35]
    Camera(eye);
    ClearFrame();
    fence->display(fence);
    const std::vector<uint8_t> frame = Frame();
    for (float x : {-40.0f, 40.0f}) EXPECT_FALSE(Dark(PixelOf(frame, eye, {kFenceAt.x + x, kFenceAt.y, kFenceAt.z})));
    EXPECT_FALSE(Dark(PixelOf(frame, eye, {kFenceAt.x + 5.0f, kFenceAt.y, kFenceAt.z})));
    EXPECT_TRUE(Dark(PixelOf(frame, eye, {kFenceAt.x - 32.0f, kFenceAt.y, kFenceAt.z})));
    EXPECT_TRUE(Dark(PixelOf(frame, eye, {kFenceAt.x + 5.0f, kFenceAt.y + 12.0f, kFenceAt.z})));
}

}  // namespace stg22_fence_test
