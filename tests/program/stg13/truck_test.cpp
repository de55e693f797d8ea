// Stage 13's chasing truck on generated routes (waking, its start, the speed
// control, the contact shove, the crash at the route's end), the radial camera
// shake and its manager, the road-side props and the siren, and the road lights
// and sound emitters of stages 14 and 17 placed by object lists of their own.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "platform/crt.h"
#include "platform/win_debug.h"
#include "src/land/c_colli.h"
#include "src/camera/camera.h"
#include "src/kernel/game_flow.h"
#include "src/land/land.h"
#include "src/kernel/main_gc.h"
#include "src/kernel/memory.h"
#include "src/object/earth_shake.h"
#include "src/object/ef_flash.h"
#include "src/stagecommon/object_list.h"
#include "src/land/pathctrl.h"
#include "src/player/player.h"
#include "src/object/set.h"
#include "src/sound/sound.h"
#include "src/stagecommon/road_lights.h"
#include "src/stagecommon/stage_helpers.h"
#include "src/stg13/roadside.h"
#include "src/stg13/truck.h"
#include "src/kernel/task.h"
#include "support/game_dir.h"
#include "tests/support/player_slots.h"
#include "tests/support/level_tasks.h"
#include "tests/support/low_object.h"

namespace {

using stagetest::CountTasks;
using stagetest::FindTask;

// A straight route of n points 100 apart along the direction (dx, 0, dz)
// (unit), level except for one crest: from point crestStart it climbs 12 a
// point for 10 points, then drops back to 0 at once.
struct GeneratedRoute {
    lowtest::LowVector<VxVector> points;  // low: the record's 32-bit reference points here
    PathRecord record{};
    GeneratedRoute(int n, float dx, float dz, int crestStart = -1) {
        for (int i = 0; i < n; ++i) {
            float y = 0.0f;
            if (crestStart >= 0 && i >= crestStart && i < crestStart + 10)
                y = 12.0f * static_cast<float>(i - crestStart);
            points.push_back({dx * 100.0f * static_cast<float>(i), y, dz * 100.0f * static_cast<float>(i)});
        }
        record.kind = 0;
        record.count = static_cast<int16_t>(n);
        record.totalLength = 100.0f * static_cast<float>(n - 1);
        record.points = points.data();
        record.control = nullptr;
    }
};

class TruckTest : public ::testing::Test {
protected:
    void SetUp() override {
        InstallAllocatorTable();
        FreeAllTasks();
        SweepDeferredFree(1);
        baseHeld_ = GameBlocksHeld();
        slots_.Take(true, true);
        LandInitBuffers();
        EnterSampleGameDir();
        InitSound();
        SoundEffectTables[0] = &kTable;
        SoundListeners[0] = VxVector{0, 0, 0};
        savedCamera_ = CameraStates[0];
        savedCameraCount_ = CameraCountInUse;
        CameraStates[0] = &camera_;
        CameraCountInUse = 1;
        MissionNumber = 0;
        DemoMode = 0;
        crt::srand(46);
    }
    void TearDown() override {
        StopAllSoundEffects();
        SoundEffectTables[0] = nullptr;
        ExitSound();
        FreeAllTasks();
        LandFreeBuffers();
        TruckRoute = nullptr;
        RoadObjTable = nullptr;
        SignsTable = nullptr;
        ObjectFreezeFlag = 0;
        PlayHoldFlag = 0;
        MissionNumber = 0;
        slots_.Restore();
        CameraStates[0] = savedCamera_;
        CameraCountInUse = savedCameraCount_;
        CameraBlocks[0].shakeOffset = {0, 0, 0};
        SweepDeferredFree(1);
        EXPECT_EQ(GameBlocksHeld(), baseHeld_);
    }

    // Player p as a task with its records and a body sphere (radius 5).
    Task* MakePlayer(int p, VxVector pos) {
        Task* t = CreateTaskWithWorks(kTaskWorkObject | kTaskWorkVelocity, 1, &EmptyFunction, "player");
        if (t == nullptr) return nullptr;
        static const CollisionShape body = {0, kShapeSphere, 0x70, 0, 0, {0, 0, 0}, 5, 0, 0, 0, 0, 0};
        CollisionInit(t, &body, 1, 0);
        t->objectWork->pos = pos;
        PlayerObjectWorks[p] = t->objectWork;
        PlayerVelocityWorks[p] = t->velocityWork;
        playerWorks_[p] = PlayerWork{};
        PlayerWorks[p] = &playerWorks_[p];
        PlayerTasks[p] = t;
        return t;
    }
    static VxVector Velocity(int p) { return PlayerVelocityOf(PlayerVelocityWorks[p])->velocity; }

    // A placed truck (level 2) at the position with its cruising speed and radius.
    Task* MakeTruck(VxVector at, float cruise, float radius) {
        Task* t = CreateTaskWithWorks(kTaskWorkObject, 2, &ObjectTruck, "TRUCK");
        if (t == nullptr) return nullptr;
        t->objectWork->pos = at;
        t->objectWork->scale = {cruise, radius, 0};
        return t;
    }
    // Wakes a truck at the route's start with player 0 beside it.
    Task* WakeTruck(const GeneratedRoute& route, float cruise) {
        TruckRoute = &route.record;
        Task* truck = MakeTruck(route.points[1], cruise, 500.0f);
        if (truck == nullptr) return nullptr;
        ObjectTruck(truck);
        return TruckWorkOf(truck) != nullptr ? truck : nullptr;
    }
    Task* Bump(Task* truck) {
        Task* first = truck->child;
        if (first == nullptr) return nullptr;
        Task* t = first;
        do {
            if (t->objectWork != nullptr && t->objectWork->collision != nullptr &&
                t->objectWork->collision->shapeCount == 2)
                return t;
            t = t->next;
        } while (t != first);
        return nullptr;
    }
    // One hit of the bump child by the partner before the truck's frame.
    void Hit(Task* truck, Task* partner) {
        Task* bump = Bump(truck);
        ASSERT_NE(bump, nullptr);
        CollisionRecord* r = bump->objectWork->collision;
        r->hitCount = 1;
        r->hits[0] = {0, 0, 0, partner};
    }

    static constexpr SeEntry kRows[20] = {
        {5, 10, 0, 0, 0, 0},  {5, 10, 0, 0, 1, 0},  {5, 10, 0, 0, 2, 0},  {5, 10, 0, 0, 3, 0},  {5, 10, 0, 0, 4, 0},
        {5, 10, 0, 0, 5, 0},  {5, 10, 0, 0, 6, 0},  {5, 10, 0, 0, 7, 0},  {5, 10, 0, 0, 8, 0},  {5, 10, 0, 0, 9, 0},
        {5, 10, 0, 0, 10, 0}, {5, 10, 0, 0, 11, 0}, {5, 10, 0, 0, 12, 0}, {5, 10, 0, 0, 13, 0}, {5, 10, 0, 0, 14, 0},
        {5, 10, 0, 0, 15, 0}, {5, 10, 0, 0, 16, 0}, {5, 10, 0, 0, 17, 0}, {5, 10, 0, 0, 18, 0}, {5, 10, 0, 0, 19, 0}};
    static constexpr SeTable kTable{20, kRows};

    static int Channels(int effect, uint32_t owner, int* pitch = nullptr) {
        int n = 0;
        for (const SoundChannel& c : SoundChannels)
            if ((c.state & kChannelUsed) && c.effect == effect && c.owner == owner) {
                ++n;
                if (pitch != nullptr) *pitch = c.pitch;
            }
        return n;
    }
    static int ChannelsOfEffect(int effect) {
        int n = 0;
        for (const SoundChannel& c : SoundChannels)
            if ((c.state & kChannelUsed) && c.effect == effect) ++n;
        return n;
    }

    size_t baseHeld_ = 0;
    sampletest::PlayerSlotsAside slots_;
    PlayerWork playerWorks_[2]{};
    CameraState camera_{};
    CameraState* savedCamera_ = nullptr;
    int32_t savedCameraCount_ = 0;
};

// ---- Waking and the start ----

TEST_F(TruckTest, NothingIsMadeUntilAPlayerComesWithinTheRadius) {
    GeneratedRoute route(88, 0.0f, 1.0f, 40);
    TruckRoute = &route.record;
    Task* player = MakePlayer(0, {0, 0, 300});
    ASSERT_NE(player, nullptr);
    Task* truck = MakeTruck({0, 0, 100}, 8.0f, 150.0f);  // the player is 200 away
    ASSERT_NE(truck, nullptr);
    const size_t held = GameBlocksHeld();
    for (int i = 0; i < 30; ++i) truck->exec(truck);
    EXPECT_EQ(truck->velocityWork, nullptr);
    EXPECT_EQ(truck->exec, &ObjectTruck);
    EXPECT_EQ(truck->child, nullptr);
    EXPECT_EQ(CurrentTruck, nullptr);
    EXPECT_EQ(GameBlocksHeld(), held);
    EXPECT_EQ(truck->objectWork->pos.z, 100.0f);

    // Within the radius it wakes: on segment 1 (not the first point), midway
    // between its front axle 29.7 and its rear axle 171.72 behind point 1.
    player->objectWork->pos = {0, 0, 200};
    truck->exec(truck);
    TruckWork* w = TruckWorkOf(truck);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(truck->exec, &ObjectTruckExec);
    EXPECT_EQ(CurrentTruck, truck);
    EXPECT_EQ(w->segment, 1);
    EXPECT_EQ(w->fraction, 0.0f);
    EXPECT_NEAR(truck->objectWork->pos.z, 100.0f - (29.7f + 171.72f) / 2.0f, 1e-3);
    EXPECT_NEAR(truck->objectWork->pos.x, 0.0f, 1e-4);
    EXPECT_FLOAT_EQ(TruckSpeed(truck), 8.0f * 1.2f);
    EXPECT_EQ(truck->objectWork->kind, 10);  // the countdown
    EXPECT_NE(Bump(truck), nullptr);
    FreeTask(truck);
    EXPECT_EQ(CurrentTruck, nullptr);
}

TEST_F(TruckTest, WithoutARouteTheTruckIsLeftOut) {
    TruckRoute = nullptr;
    Task* player = MakePlayer(0, {0, 0, 0});
    ASSERT_NE(player, nullptr);
    Task* truck = MakeTruck({0, 0, 0}, 8.0f, 500.0f);
    ASSERT_NE(truck, nullptr);
    truck->exec(truck);
    EXPECT_EQ(truck->velocityWork, nullptr);
    EXPECT_EQ(CurrentTruck, nullptr);
}

// ---- Speed control ----

// Player 0 held 400 ahead on the flat: after the 10-frame countdown every frame
// gives min(cap, (speed + 0.01) x 1.015), the cap 12, or 14 in the hard mission.
TEST_F(TruckTest, AFarPlayerMakesItAccelerateUpToTheCap) {
    for (const int mission : {0, 4}) {
        MissionNumber = static_cast<uint8_t>(mission);
        const float cap = mission == 4 ? 14.0f : 12.0f;
        GeneratedRoute route(88, 0.0f, 1.0f);
        Task* player = MakePlayer(0, {0, 0, 400});
        ASSERT_NE(player, nullptr);
        Task* truck = WakeTruck(route, 6.0f);
        ASSERT_NE(truck, nullptr);
        auto hold = [&] { player->objectWork->pos = {0, 0, truck->objectWork->pos.z + 400.0f}; };
        for (int i = 0; i < 10; ++i) {
            hold();
            ObjectTruckExec(truck);
        }
        EXPECT_EQ(truck->objectWork->kind, 0);
        bool capped = false;
        for (int i = 0; i < 120; ++i) {
            hold();
            const float before = TruckSpeed(truck);
            ObjectTruckExec(truck);
            const float want = std::fmin(cap, (before + 0.01f) * 1.015f);
            ASSERT_FLOAT_EQ(TruckSpeed(truck), want) << mission << " frame " << i;
            capped = capped || TruckSpeed(truck) == cap;
        }
        EXPECT_TRUE(capped) << mission;
        FreeTask(truck);
        FreeTask(player);
    }
}

// ---- Contact ----

TEST_F(TruckTest, ContactShovesPlayerZero) {
    // The route runs along (0.6, 0, 0.8); the truck drives at 5 (cruise 8).
    const float dx = 0.6f, dz = 0.8f;
    struct Case {
        const char* name;
        float speed;
        int partner;  // 0 or 1
        int timer;    // contact timer before the frame
        int startSegment;
        enum { None, Shove, Heading } want;
    } const cases[] = {
        {"player 0 at speed 5", 5.0f, 0, 0, 10, Case::Shove},
        {"too slow", 0.05f, 0, 0, 10, Case::None},
        {"player 1 without the timer", 5.0f, 1, 0, 10, Case::None},
        {"player 1 while the timer runs", 5.0f, 1, 5, 10, Case::Shove},
        {"look-ahead past the end", 5.0f, 0, 0, 80, Case::Heading},
    };
    for (const Case& c : cases) {
        GeneratedRoute route(88, dx, dz);
        Task* p0 = MakePlayer(0, {0, 0, 0});
        Task* p1 = MakePlayer(1, {0, 0, 0});
        ASSERT_NE(p1, nullptr);
        TruckRoute = &route.record;
        Task* truck = MakeTruck(route.points[1], 8.0f, 500.0f);
        p0->objectWork->pos = route.points[1];
        ObjectTruck(truck);
        TruckWork* w = TruckWorkOf(truck);
        ASSERT_NE(w, nullptr) << c.name;
        // Put the truck on the wanted segment by hand, the countdown over.
        w->segment = c.startSegment;
        w->fraction = 0.0f;
        truck->objectWork->kind = 0;
        SetTruckSpeed(truck, c.speed);
        truck->spare[1] = static_cast<uint32_t>(c.timer);
        const VxVector r = route.points[c.startSegment];
        // Player 0 stands 30 to the side of the route point, on the road.
        const VxVector at = {r.x + 30.0f * dz, 0.0f, r.z - 30.0f * dx};
        truck->objectWork->pos = r;
        w->previous = r;
        p0->objectWork->pos = at;
        PlayerVelocityOf(PlayerVelocityWorks[0])->velocity = {0, 0, 0};
        const int32_t flashes = FlashCallCount;
        const int bursts = stagetest::CountTasks(3, "FlashManager");
        Hit(truck, c.partner == 0 ? p0 : p1);
        ObjectTruckExec(truck);
        const VxVector v = Velocity(0);
        if (c.want == Case::None) {
            EXPECT_EQ(v.x, 0.0f) << c.name;
            EXPECT_EQ(v.y, 0.0f) << c.name;
            EXPECT_EQ(v.z, 0.0f) << c.name;
            EXPECT_EQ(FlashCallCount, flashes) << c.name;
            EXPECT_EQ(stagetest::CountTasks(3, "FlashManager"), bursts) << c.name;
            EXPECT_EQ(TruckContactTimer(truck), c.timer > 0 ? c.timer - 1 : 0) << c.name;
        } else if (c.want == Case::Shove) {
            // Toward the point 120 frames on at the mean of cruise and speed:
            // (8 + 5) / 2 x 120 = 780 along the route.
            const float s = 100.0f * c.startSegment + 780.0f;
            VxVector d = {dx * s - at.x, 0.0f, dz * s - at.z};
            const float len = std::sqrt(d.x * d.x + d.z * d.z);
            d = {d.x / len * 3.25f, 0.0f, d.z / len * 3.25f};
            EXPECT_NEAR(v.x, d.x, 1e-3) << c.name;
            EXPECT_NEAR(v.y, 1.0f, 1e-5) << c.name;
            EXPECT_NEAR(v.z, d.z, 1e-3) << c.name;
            EXPECT_NEAR(std::sqrt(v.x * v.x + (v.y - 1.0f) * (v.y - 1.0f) + v.z * v.z), 3.25f, 1e-4) << c.name;
            EXPECT_FLOAT_EQ(TruckSpeed(truck), -2.5f) << c.name;
            EXPECT_EQ(TruckContactTimer(truck), 10) << c.name;
            EXPECT_EQ(FlashCallCount, flashes + 1) << c.name;
            // Lifted by 10 and moved along the shove; the flash at him.
            EXPECT_NEAR(p0->objectWork->pos.y, 10.0f, 1e-4) << c.name;
            EXPECT_NEAR(p0->objectWork->pos.x, at.x + d.x, 1e-3) << c.name;
            EXPECT_NEAR(LastFlashCall.position.y, 10.0f, 1e-4) << c.name;
            EXPECT_EQ(LastFlashCall.size, 6.0f);
            EXPECT_EQ(LastFlashCall.kind, 0);
            EXPECT_EQ(LastFlashCall.depthOffset, -8.0f);
            // A burst task of its own, at the player: the sprite, no sparks.
            const std::vector<Task*> made = stagetest::Tasks(3, "FlashManager");
            ASSERT_EQ(static_cast<int>(made.size()), bursts + 1) << c.name;
            const Task* flash = made.back();
            EXPECT_EQ(flash->objectWork->pos.x, p0->objectWork->pos.x) << c.name;
            EXPECT_NEAR(flash->objectWork->pos.y, 10.0f, 1e-4) << c.name;
            EXPECT_EQ(flash->objectWork->scale.x, 6.0f) << c.name;
            EXPECT_EQ(flash->objectWork->scale.y, -8.0f) << c.name;
            EXPECT_EQ(flash->objectWork->character, 0) << c.name;
            EXPECT_EQ(truck->objectWork->action, kTruckGlowRising) << c.name;
        } else {
            // Along the truck's heading: (0, 0, 15) turned to the route's direction.
            EXPECT_NEAR(v.x, 15.0f * dx, 0.02) << c.name;
            EXPECT_NEAR(v.y, 1.0f, 0.02) << c.name;
            EXPECT_NEAR(v.z, 15.0f * dz, 0.02) << c.name;
            EXPECT_GT(TruckSpeed(truck), 0.0f) << "no recoil";
            EXPECT_EQ(TruckContactTimer(truck), 10) << c.name;
            EXPECT_EQ(FlashCallCount, flashes + 1) << c.name;
        }
        FreeTask(truck);
        FreeTask(p0);
        FreeTask(p1);
        PlayerObjectWorks[1] = nullptr;
        PlayerTasks[1] = nullptr;
        PlayerWorks[1] = nullptr;
        PlayerVelocityWorks[1] = nullptr;
    }
}

// ---- The crash at the route's end ----

TEST_F(TruckTest, PastTheRoutesEndItCrashesOnceAndStaysAWreck) {
    GeneratedRoute route(88, 0.0f, 1.0f, 40);
    Task* player = MakePlayer(0, {0, 0, 290});
    ASSERT_NE(player, nullptr);
    Task* truck = WakeTruck(route, 8.0f);
    ASSERT_NE(truck, nullptr);
    const uint32_t owner = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(truck->objectWork));
    int crashFrame = -1;
    bool leapt = false;
    for (int i = 0; i < 2000 && crashFrame < 0; ++i) {
        // 290 ahead: far enough to speed up, near enough to leap the crest.
        player->objectWork->pos = {0, truck->objectWork->pos.y, truck->objectWork->pos.z + 290.0f};
        SoundListeners[0] = truck->objectWork->pos;
        ObjectTruckExec(truck);
        ExecTaskLevel(3);  // shakes
        leapt = leapt || TruckWorkOf(truck)->height > 1.0f;
        EXPECT_EQ(Channels(10, owner), 1) << "the engine keeps one channel";
        if (truck->objectWork->action == kTruckCrashed) crashFrame = i;
    }
    ASSERT_GE(crashFrame, 0);
    EXPECT_TRUE(leapt) << "it leaves the road over the crest";
    // Past the last point (index 87, z 8,700) less half the axle spread.
    EXPECT_GE(truck->objectWork->pos.z + (29.7f + 171.72f) / 2.0f, 8699.9f);
    EXPECT_LE(TruckSpeed(truck), 0.0f);
    EXPECT_GE(TruckSpeed(truck), -5.0f);
    EXPECT_EQ(ChannelsOfEffect(13), 1);
    // The bump child is told to free itself; the wreck box is made.
    Task* bump = Bump(truck);
    ASSERT_NE(bump, nullptr);
    EXPECT_EQ(bump->exec, &FreeTask);
    bool wreck = false;
    for (Task* t = truck->child;;) {
        const CollisionRecord* r = t->objectWork != nullptr ? t->objectWork->collision : nullptr;
        if (r != nullptr && r->shapeCount == 1 && r->shapes[0].centre.y == -100.0f &&
            r->shapes[0].centre.z == -130.0f && r->collisionClass == 4)
            wreck = true;
        t = t->next;
        if (t == truck->child) break;
    }
    EXPECT_TRUE(wreck);
    // The crash's shake: radius 650.
    bool crashShake = false;
    for (Task* t = TaskLevelHeads[3]; t != nullptr;) {
        if (t->name != nullptr && std::strcmp(t->name, "EsShakeRad") == 0 && t->objectWork->scale.z == 650.0f)
            crashShake = true;
        t = t->next;
        if (t == TaskLevelHeads[3]) break;
    }
    EXPECT_TRUE(crashShake);
    // It never leaves state 3, spinning down toward a stop.
    const int32_t heading = truck->objectWork->ang.y;
    for (int i = 0; i < 400; ++i) {
        ObjectTruckExec(truck);
        ASSERT_EQ(truck->objectWork->action, kTruckCrashed) << i;
    }
    EXPECT_NE(truck->objectWork->ang.y, heading) << "it spun";
    EXPECT_LT(std::fabs(TruckSpeed(truck)), 0.05f);
    EXPECT_EQ(ChannelsOfEffect(13), 1) << "the crash sounds once";
    FreeTask(truck);
}

// The lamps use their lit list exactly while the blink value is above one half
// (lit 20 of every 50 frames, fading over 8), never after the crash.
TEST_F(TruckTest, LampsAreLitByTheBlinkUntilTheCrash) {
    GeneratedRoute route(88, 0.0f, 1.0f);
    Task* player = MakePlayer(0, {0, 0, 300});
    ASSERT_NE(player, nullptr);
    Task* truck = WakeTruck(route, 8.0f);
    ASSERT_NE(truck, nullptr);
    const uint32_t saved = GlobalFrameCounter;
    int lit = 0;
    for (uint32_t f = 0; f < 50; ++f) {
        GlobalFrameCounter = 1000 + f;
        // The curve written out: d = frame mod 50; 1 - d/8 below 8, (d - 20)/8 from 21 to 27, 1 from 28.
        const int d = static_cast<int>((1000 + f) % 50);
        float want = 0.0f;
        if (d < 8) want = 1.0f - d / 8.0f;
        else if (d > 20 && d < 28) want = (d - 20) / 8.0f;
        else if (d >= 28) want = 1.0f;
        EXPECT_EQ(TruckLampsLit(truck), want > 0.5f) << d;
        lit += TruckLampsLit(truck) ? 1 : 0;
    }
    EXPECT_GT(lit, 0);
    truck->objectWork->action = kTruckCrashed;
    for (uint32_t f = 0; f < 50; ++f) {
        GlobalFrameCounter = 1000 + f;
        EXPECT_FALSE(TruckLampsLit(truck)) << f;
    }
    GlobalFrameCounter = saved;
    FreeTask(truck);
}

// ---- The radial shake and its manager ----

TEST_F(TruckTest, RadialShakeReachesCamerasWithinItsRadius) {
    struct Case {
        float distance;
        float weight;  // 1 - d / R
    } const cases[] = {{0.0f, 1.0f}, {50.0f, 0.5f}, {100.0f, 0.0f}, {150.0f, 0.0f}};
    for (const Case& c : cases) {
        camera_.eye = {c.distance, 0, 0};
        const VxVector centre = {0, 0, 0};
        Task* shake = CreateEsShakeRad(&centre, 100.0f, 5.0f);
        ASSERT_NE(shake, nullptr);
        EXPECT_GE(shake->objectWork->spare, 768);
        EXPECT_LT(shake->objectWork->spare, 896);
        EsShakeRad(shake);
        // First step: v = 5 x 0.98, x = v; sideways 0.35 g |v| at swirl angle 0.
        const float v = 5.0f * 0.98f;
        if (c.weight == 0.0f) {
            EXPECT_EQ(EarthShakeManager, nullptr) << c.distance;
        } else {
            ASSERT_NE(EarthShakeManager, nullptr) << c.distance;
            EarthShakeManExec(EarthShakeManager);
            const VxVector o = CameraBlocks[0].shakeOffset;
            EXPECT_NEAR(o.x, 0.35f * c.weight * v, 1e-4) << c.distance;
            EXPECT_NEAR(o.y, c.weight * v, 1e-4) << c.distance;
            EXPECT_NEAR(o.z, 0.35f * c.weight * v, 1e-4) << c.distance;
            // Handed once, then the manager finds nothing, frees itself and clears the camera.
            EarthShakeManExec(EarthShakeManager);
            EXPECT_EQ(EarthShakeManager, nullptr);
            EXPECT_EQ(CameraBlocks[0].shakeOffset.y, 0.0f);
        }
        FreeTask(shake);
    }
}

TEST_F(TruckTest, ShakesOfOneFrameAddUpAndAWeakShakeEndsAtOnce) {
    camera_.eye = {0, 0, 0};
    const VxVector a = {1, 2, 3}, b = {0.5f, -1, 0};
    AddEarthShakeOffset(&a, 0);
    AddEarthShakeOffset(&b, 0);
    AddEarthShakeOffset(&b, 1);  // viewport 1 is not handed with one viewport
    ASSERT_NE(EarthShakeManager, nullptr);
    EarthShakeManExec(EarthShakeManager);
    EXPECT_FLOAT_EQ(CameraBlocks[0].shakeOffset.x, 1.5f);
    EXPECT_FLOAT_EQ(CameraBlocks[0].shakeOffset.y, 1.0f);
    EXPECT_FLOAT_EQ(CameraBlocks[0].shakeOffset.z, 3.0f);
    EXPECT_EQ(CameraBlocks[1].shakeOffset.y, 0.0f);
    FreeTask(EarthShakeManager);
    EXPECT_EQ(EarthShakeManager, nullptr);

    const VxVector centre = {0, 0, 0};
    Task* weak = CreateEsShakeRad(&centre, 100.0f, 0.05f);
    ASSERT_NE(weak, nullptr);
    ExecTaskLevel(3);
    EXPECT_EQ(CountTasks(3, "EsShakeRad"), 0);
    Task* strong = CreateEsShakeRad(&centre, 100.0f, 10.0f);
    ASSERT_NE(strong, nullptr);
    for (int i = 0; i < 5; ++i) ExecTaskLevel(3);
    EXPECT_EQ(CountTasks(3, "EsShakeRad"), 1);
    EXPECT_NE(FindTask(3, "EarthShakeManExec"), nullptr);
}

// ---- Road-side props ----

struct PropTable {
    // The rows and the shape lie below 4 GiB (the data's rows refer in 32 bits).
    lowtest::LowVector<RoadsideModel> rows;
    RoadsideModelTable table{};
    lowtest::LowObject<CollisionShape> shapeRecord{
        CollisionShape{0, kShapeBox, 0x77, 0, 0, {0, 10, 0}, 20, 10, 5, 0, 0, 0}};
    CollisionShape& shape = *shapeRecord;
    explicit PropTable(uint32_t count) : rows(count) {
        for (uint32_t i = 0; i < count; ++i) {
            rows[i] = {1, nullptr, nullptr, nullptr, 0, kRoadsideDisplayPlain, 0};
            if (i < 7) {
                rows[i].shapes = &shape;
                rows[i].shapeCount = 1;
            }
            if (i >= 8 && i <= 10) rows[i].display = kRoadsideNoDisplay;
            if (i >= 11) rows[i].display = kRoadsideDisplayStretched;
        }
        table = {rows.empty() ? nullptr : rows.data(), count};
    }
};

TEST_F(TruckTest, PropIndicesWrapByTheTableAndAreStoredBack) {
    Task* player = MakePlayer(0, {0, 0, 0});
    ASSERT_NE(player, nullptr);
    PropTable roadObj(17), signs(8);
    RoadObjTable = &roadObj.table;
    SignsTable = &signs.table;
    struct Case {
        TaskCallback load;
        int32_t angleX;
        uint32_t index;
        bool collides;
    } const cases[] = {
        {&ObjectRoadObj, 20, 3, true}, {&ObjectRoadObj, 0x1209, 9, false},       {&ObjectSigns, 20, 4, true},
        {&ObjectSigns, 7, 7, false},   {&ObjectRoadObj, 0xFFFF, 255 % 17, true},  // row 0
    };
    for (const Case& c : cases) {
        Task* t = CreateTaskWithWorks(kTaskWorkObject, 2, c.load, "PROP");
        ASSERT_NE(t, nullptr);
        t->objectWork->ang.x = c.angleX;
        t->exec(t);
        EXPECT_EQ(static_cast<uint32_t>(t->objectWork->ang.x & 0xFF), c.index) << c.angleX;
        EXPECT_EQ(t->objectWork->ang.x & ~0xFF, c.angleX & ~0xFF) << "the rest of the angle stays";
        EXPECT_EQ(t->objectWork->collision != nullptr, c.collides) << c.angleX;
        EXPECT_EQ(t->exec, &RoadsidePropExec);
        // Rows 8 to 10 draw nothing; from 11 on the stretched display.
        const TaskCallback display = c.index >= 8 && c.index <= 10 && c.load == &ObjectRoadObj ? nullptr
                                     : c.index >= 11 ? &RoadsideDisplayStretched
                                                     : &RoadsideDisplayPlain;
        EXPECT_EQ(t->display, display) << c.angleX;
        FreeTask(t);
    }
}

TEST_F(TruckTest, ATableOfNoRowsLoadsNoProp) {
    Task* player = MakePlayer(0, {0, 0, 0});
    ASSERT_NE(player, nullptr);
    PropTable empty(0);
    RoadObjTable = &empty.table;
    empty.table.rows = reinterpret_cast<RoadsideModel*>(&empty.shape);  // rows present, count 0
    Task* t = CreateTaskWithWorks(kTaskWorkObject, 2, &ObjectRoadObj, "PROP");
    ASSERT_NE(t, nullptr);
    t->objectWork->ang.x = 5;
    for (int i = 0; i < 3; ++i) t->exec(t);
    EXPECT_EQ(t->velocityWork, nullptr);
    EXPECT_EQ(t->objectWork->collision, nullptr);
    EXPECT_EQ(t->display, nullptr);
    EXPECT_EQ(t->objectWork->ang.x, 5);
    EXPECT_NE(t->exec, &RoadsidePropExec);
    // It still unloads with its range.
    player->objectWork->pos = {5000, 0, 0};
    t->exec(t);
    EXPECT_EQ(t->exec, &FreeTask);
    FreeTask(t);
}

// The siren's pitch rises while the camera approaches and falls while it
// leaves, measured first against the placement's scale x.
TEST_F(TruckTest, SirenPitchFollowsTheCamerasApproach) {
    Task* player = MakePlayer(0, {0, 0, 0});
    ASSERT_NE(player, nullptr);
    Task* siren = CreateTaskWithWorks(kTaskWorkObject, 2, &ObjectSePatcar, "SE_PATCAR");
    ASSERT_NE(siren, nullptr);
    siren->objectWork->scale.x = 103.25f;  // as if the camera had been 103.25 away
    camera_.eye = {100, 0, 0};
    siren->exec(siren);
    ASSERT_EQ(siren->exec, &SePatcarExec);
    siren->exec(siren);  // the first frame: 100 against 103.25
    const uint32_t owner = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(siren->objectWork));
    int pitch = 0;
    EXPECT_EQ(Channels(12, owner, &pitch), 1);
    EXPECT_NEAR(pitch, 8192, 2);
    struct Step {
        float x;
        int want;
    } const steps[] = {{98.375f, 4096}, {98.375f, 0}, {111.375f, -16383}, {112.675f, -3276}};
    for (const Step& s : steps) {
        camera_.eye = {s.x, 0, 0};
        siren->exec(siren);
        EXPECT_EQ(Channels(12, owner, &pitch), 1) << "one channel kept alive";
        EXPECT_NEAR(pitch, s.want, 2) << s.x;
    }
    FreeTask(siren);
}

// ---- Road lights and emitters of stages 14 and 17 ----

TEST_F(TruckTest, RoadLampGlowRepeatsEvery512FramesAndHoldsUnderTheFreezeInStage14Only) {
    Task* player = MakePlayer(0, {0, 0, 0});
    ASSERT_NE(player, nullptr);
    for (const bool stage14 : {true, false}) {
        Task* lamp = CreateTaskWithWorks(kTaskWorkObject, 2, stage14 ? &ObjectRLight14 : &ObjectRLight17, "RLIGHT");
        ASSERT_NE(lamp, nullptr);
        lamp->exec(lamp);
        ASSERT_EQ(lamp->exec, &RLightExec);
        for (int i = 0; i < 37; ++i) lamp->exec(lamp);
        const uint16_t at = lamp->objectWork->spare;
        const uint32_t glow = RoadLampGlowColour(at);
        for (int i = 0; i < 512; ++i) lamp->exec(lamp);
        EXPECT_EQ(RoadLampGlowColour(lamp->objectWork->spare), glow) << stage14;
        // The glow written out: white to 0x50 alpha by (sin + 1) / 2.
        const double s = std::sin(6.283185307179586 * at / 65536.0);
        const int alpha = static_cast<int>(255.0 + (s + 1.0) / 2.0 * (80.0 - 255.0));
        EXPECT_NEAR(static_cast<int>(glow >> 24), alpha, 1);
        EXPECT_EQ(glow & 0xFFFFFFu, 0xFFFFFFu);
        ObjectFreezeFlag = 1;
        lamp->exec(lamp);
        if (stage14) EXPECT_EQ(lamp->objectWork->spare, at);
        else EXPECT_EQ(lamp->objectWork->spare, static_cast<uint16_t>(at + 384));
        ObjectFreezeFlag = 0;
        FreeTask(lamp);
    }
}

TEST_F(TruckTest, LoopingEmittersShareOneChannelInStage14AndHaveTheirOwnInStage17) {
    Task* player = MakePlayer(0, {0, 0, 0});
    ASSERT_NE(player, nullptr);
    struct Case {
        TaskCallback load;
        int effect;
        int channels;
        bool frozenSilent;
    } const cases[] = {{&ObjectSeToppu14, 8, 1, true}, {&ObjectSeToppu17, 16, 2, false}};
    for (const Case& c : cases) {
        Task* a = CreateTaskWithWorks(kTaskWorkObject, 2, c.load, "SE_TOPPU");
        Task* b = CreateTaskWithWorks(kTaskWorkObject, 2, c.load, "SE_TOPPU");
        a->objectWork->pos = {100, 0, 0};
        b->objectWork->pos = {-100, 0, 0};
        for (int i = 0; i < 3; ++i) {
            a->exec(a);
            b->exec(b);
        }
        EXPECT_EQ(ChannelsOfEffect(c.effect), c.channels) << c.effect;
        StopAllSoundEffects();
        ObjectFreezeFlag = 1;
        a->exec(a);
        b->exec(b);
        EXPECT_EQ(ChannelsOfEffect(c.effect), c.frozenSilent ? 0 : c.channels) << c.effect;
        ObjectFreezeFlag = 0;
        StopAllSoundEffects();
        FreeTask(a);
        FreeTask(b);
    }
}

TEST_F(TruckTest, ColouredLightGlowsAndTrailsInItsColour) {
    Task* player = MakePlayer(0, {0, 0, 0});
    ASSERT_NE(player, nullptr);
    struct Case {
        VxVector scale;
        uint32_t glow;
    } const cases[] = {
        {{1, 0, 0}, 0xFFFF0000u}, {{2.5f, -1, 0.5f}, 0xFFFF007Fu},  // clamped to 255 and 0; 127.5 truncated
    };
    for (const Case& c : cases) {
        Task* light = CreateTaskWithWorks(kTaskWorkObject, 2, &ObjectGLight2, "GLIGHT2");
        ASSERT_NE(light, nullptr);
        light->objectWork->scale = c.scale;
        light->exec(light);
        ASSERT_EQ(light->exec, &GLight2Exec);
        light->exec(light);
        EXPECT_EQ(static_cast<uint32_t>(light->objectWork->ang.x), c.glow);
        const TrailStyle style = GLight2TrailStyle(light);
        EXPECT_EQ(style.headColour, (c.glow & 0xFFFFFFu) | 0x50000000u);
        EXPECT_EQ(style.tailColour, c.glow & 0xFFFFFFu);
        EXPECT_EQ(style.flags, 0xBu);
        const auto* pair = reinterpret_cast<const LightTrailPair*>(light->velocityWork);
        ASSERT_NE(pair, nullptr);
        EXPECT_NE(pair->trails[0], nullptr);
        EXPECT_NE(pair->trails[1], nullptr);
        FreeTask(light);
    }
}

TEST_F(TruckTest, WindSoundsOnlyWithPlayerZeroInItsBox) {
    Task* player = MakePlayer(0, {0, 0, 0});
    ASSERT_NE(player, nullptr);
    Task* wind = CreateTaskWithWorks(kTaskWorkObject, 2, &ObjectSeKaze17, "SE_KAZE");
    ASSERT_NE(wind, nullptr);
    // A box 200 x 50 x 20 (half sizes) turned a quarter turn: its local x runs along world -z.
    wind->objectWork->pos = {0, 0, 0};
    wind->objectWork->ang.y = 0x4000;
    wind->objectWork->scale = {200, 50, 20};
    wind->exec(wind);
    ASSERT_EQ(wind->exec, &SeKazeExec);
    auto plays = [&](VxVector at, int frames) {
        player->objectWork->pos = at;
        int n = 0;
        for (int i = 0; i < frames; ++i) {
            StopAllSoundEffects();
            wind->exec(wind);
            n += ChannelsOfEffect(15);
        }
        return n;
    };
    crt::srand(7);
    EXPECT_EQ(plays({150, 0, 0}, 2000), 0) << "outside: world x 150 is local z 150";
    crt::srand(7);
    const int inside = plays({0, 0, 150}, 33000);
    // On average once in 33 frames: 1,000 expected, 3 standard deviations about 93.
    EXPECT_GT(inside, 900);
    EXPECT_LT(inside, 1100);
    FreeTask(wind);
}

}  // namespace

// ---- The sample stage's data ----

#include "support/land_scene.h"
#include "tools/fixture/mode_files.h"
#include "tools/fixture/sample_stage13.h"
#include "tools/fixture/sample_stage13_truck.h"

namespace {

class TruckSampleDataTest : public landtest::LandTestBase {};

// The sample stage 13's truck route, model and road-side tables are taken
// from the data module: an 88-point route along the lane with its crest, the
// model tree with its lamp child, the six light points, tables of 17 and 8
// rows; without them the
// truck and the props are left out.
TEST_F(TruckSampleDataTest, TheSampleStageGivesTheTruckItsRouteAndTheProps) {
    fixture::PeDataModuleBuilder b;
    ASSERT_TRUE(fixture::WriteSampleStage13(b, tree_.Root() + "/resource/gd_PC"));
    tree_.Write("resource/gd_PC/DLL/Win32/Data_DLL.dll", b.Build());
    ASSERT_EQ(LoadDataModule(), 1);
    Stg13TakeTruckData();
    Stg13TakeRoadsideData();
    ASSERT_NE(TruckRoute, nullptr);
    EXPECT_EQ(TruckRoute->count, fixture::kStage13TruckRoutePoints);
    const auto* points = static_cast<const VxVector*>(TruckRoute->points);
    EXPECT_FLOAT_EQ(points[0].x, fixture::kStage13TruckRouteStart);
    EXPECT_FLOAT_EQ(points[87].x, fixture::kStage13TruckRouteEnd);
    EXPECT_FLOAT_EQ(points[87].z, fixture::kStage13TruckLaneZ);
    float top = 0.0f;
    for (int i = 0; i < 88; ++i) top = std::fmax(top, points[i].y);
    // Points lie about 17.8 apart: the highest one within one step's rise of the crest's top.
    EXPECT_LE(top, fixture::kStage13TruckCrestHeight);
    EXPECT_GT(top, fixture::kStage13TruckCrestHeight - 4.0f);
    ASSERT_NE(TruckModelData.tree, nullptr);
    EXPECT_NE(TruckModelData.tree->child, nullptr);
    // The six light points as the sample tree writes them.
    ASSERT_NE(TruckLightPoints, nullptr);
    for (int i = 0; i < kTruckLightCount; ++i) {
        EXPECT_FLOAT_EQ(TruckLightPoints[i].x, fixture::kStage13TruckLights[i][0]) << i;
        EXPECT_FLOAT_EQ(TruckLightPoints[i].y, fixture::kStage13TruckLights[i][1]) << i;
        EXPECT_FLOAT_EQ(TruckLightPoints[i].z, fixture::kStage13TruckLights[i][2]) << i;
    }
    ASSERT_NE(RoadObjTable, nullptr);
    EXPECT_EQ(RoadObjTable->count, 17u);
    ASSERT_NE(SignsTable, nullptr);
    EXPECT_EQ(SignsTable->count, 8u);
    EXPECT_EQ(RoadObjTable->rows[3].shapeCount, 1u);
    Stg13ForgetTruckData();
    Stg13ForgetRoadsideData();

    // A module without them: nothing taken.
    ReleaseDataModule();
    fixture::PeDataModuleBuilder bare;
    bare.Export("korvaleNothing", bare.AddWords({0}));
    tree_.Write("resource/gd_PC/DLL/Win32/Data_DLL.dll", bare.Build());
    ASSERT_EQ(LoadDataModule(), 1);
    // Said once in the debug output however often the stage starts.
    std::string said;
    win::SetDebugOutputSink([](const char* text, void* context) { *static_cast<std::string*>(context) += text; },
                            &said);
    Stg13TakeTruckData();
    Stg13TakeTruckData();
    win::SetDebugOutputSink(nullptr, nullptr);
    auto times = [&](const std::string& text) {
        int n = 0;
        for (size_t at = said.find(text); at != std::string::npos; at = said.find(text, at + 1)) ++n;
        return n;
    };
    EXPECT_EQ(times("no truck model; the truck draws as a plain box"), 1) << said;
    EXPECT_EQ(times("no truck light points"), 1) << said;
    Stg13TakeRoadsideData();
    EXPECT_EQ(TruckRoute, nullptr);
    EXPECT_EQ(TruckModelData.tree, nullptr);
    EXPECT_EQ(TruckLightPoints, nullptr);
    EXPECT_EQ(RoadObjTable, nullptr);
    Stg13ForgetTruckData();
}

}  // namespace
