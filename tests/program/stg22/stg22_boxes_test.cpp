// Stage 22's gravity boxes and containers: a box resting where gravity points,
// its slide after a flip, its bounce back and the impact of a hard arrival
// (the sound and the vibration of a near player), the containers' contents
// over many seeded breaks, the iron container's upgrade and a hit without a
// partner, the breaker stopped or not, the pieces of the fourth frame, the
// boxes seen or not across the gravity room, and the record's slot after
// release.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <vector>

#include "platform/crt.h"
#include "port/qtx_datadll.h"
#include "port/vx_view.h"
#include "src/camera/camera.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/memory.h"
#include "src/kernel/sequence.h"
#include "src/kernel/task.h"
#include "src/land/c_colli.h"
#include "src/land/land.h"
#include "src/object/crash3d.h"
#include "src/object/minimal.h"
#include "src/player/player.h"
#include "src/player/playerload.h"
#include "src/sound/sound.h"
#include "src/stg22/gravity_boxes.h"
#include "src/stg22/stg22.h"
#include "src/stg22/stg22_kinds_data.h"
#include "port/vx_chunk.h"
#include "tests/support/low_object.h"
#include "tests/support/model_scene.h"
#include "tools/fixture/pe_writer.h"
#include "tools/fixture/sample_stage22_boxes.h"

namespace stg22_boxes_test {

constexpr VxVector kStart = {50.0f, 20.0f, 30.0f};

class BoxScene : public modeltest::ModelScene {
protected:
    void SetUp() override {
        ModelScene::SetUp();
        if (HasFatalFailure()) return;
        InstallAllocatorTable();
        FreeAllTasks();
        SweepDeferredFree(1);
        InitPlayerCommon();
        TwoPlayerMode = 0;
        DemoMode = 0;
        CollisionResetAll();
        ResetGravity();
        savedStage_ = CurrentStage;
        CurrentStage = 22;
        savedCamera_ = CameraStates[0];
        CameraStates[0] = nullptr;
        crt::srand(0x51);
        ASSERT_NE(LoadTestCharacter(0, 0, "P0Exec"), nullptr);
        PlayerObjectWorks[0]->pos = {kStart.x, kStart.y, kStart.z + 40.0f};
        for (const void*& o : Stg22KindOverride) o = nullptr;
    }
    void TearDown() override {
        FreeAllTasks();
        for (int p = 0; p < kPlayerSlotCount; ++p) ReleasePlayerWork(p);
        FreePlayerCommon();
        SweepDeferredFree(1);
        ReleaseDataModule();
        ResetGravity();
        for (const void*& o : Stg22KindOverride) o = nullptr;
        CameraStates[0] = savedCamera_;
        CurrentStage = savedStage_;
        ModelScene::TearDown();
    }

    static Task* Place(TaskCallback load, VxVector at, VxVector range, int32_t angZ = 0) {
        Task* t = CreateTaskWithWorks(kTaskWorkObject, 2, load, "box");
        t->objectWork->pos = at;
        t->objectWork->ang = {0, 0, angZ};
        t->objectWork->scale = range;
        load(t);
        return t;
    }
    static void SetGravity(VxVector g) {
        Gravity.direction = g;
        Gravity.axisCode = g.y < -0.9f ? 3 : g.y > 0.9f ? 2 : g.x < -0.9f ? 1 : 0;
    }
    // One hit of the container's collision this frame, by `partner` (or none).
    static void OneHit(Task* box, Task* partner) {
        CollisionRecord* r = box->objectWork->collision;
        ASSERT_NE(r, nullptr);
        r->hits[0] = {0, 0, 0, partner};
        r->hitCount = 1;
        r->flags = uint16_t(r->flags | kCollisionTouched);
    }
    static void NoHits(Task* box) {
        CollisionRecord* r = box->objectWork->collision;
        r->hitCount = 0;
        r->flags = uint16_t(r->flags & ~kCollisionTouched);
    }
    // Player 0 as the hero (character 0) attacking in `action`.
    static void Attacking(int8_t character, uint8_t action, uint32_t upgrades = 0) {
        PlayerWorks[0]->characterId = character;
        PlayerWorks[0]->upgrades = upgrades;
        PlayerObjectWorks[0]->action = action;
    }
    void LoadModule() {
        fixture::PeDataModuleBuilder b;
        std::vector<fixture::SetEntrySpec> entries;
        fixture::AddStage22FenceBoxData(b, entries);
        const std::vector<uint8_t> image = b.Build();
        std::filesystem::create_directories("resource/gd_PC/DLL/Win32");
        std::ofstream("resource/gd_PC/DLL/Win32/Data_DLL.dll", std::ios::binary)
            .write(reinterpret_cast<const char*>(image.data()), std::streamsize(image.size()));
        ASSERT_EQ(LoadDataModule(), 1);
    }

    int16_t savedStage_ = 0;
    CameraState* savedCamera_ = nullptr;
};

// ---- Motion ----

// The box's y motion along a range of extent r under gravity +y, worked out
// frame by frame from the rule (move, then damp by 0.99 and add 0.055): the
// frame on which it first passes the far end and its speed then.
struct Arrival {
    int frame;
    float speed;
};
Arrival ArrivalUnderUpGravity(float start, float extent) {
    float p = start, v = 0.0f;
    for (int f = 1; f < 10000; ++f) {
        p += v;
        if (p > start + extent) return {f, v};
        v = v * 0.99f + 0.055f;
    }
    return {-1, 0.0f};
}

TEST_F(BoxScene, ABoxRestsWhereGravityPointsAndSlidesToTheFarEndAfterAFlip) {
    InitSound();
    SeEntry rows[32];
    for (int i = 0; i < 32; ++i) rows[i] = {5, 10, 0, 0, int16_t(i + 1), 0};
    const SeTable table{32, rows};
    SoundEffectTables[0] = &table;
    struct Case {
        float extent;
        bool impact;  // the arrival faster than 2 a frame
    } const cases[] = {{300.0f, true}, {30.0f, false}, {-300.0f, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.extent);
        ResetGravity();
        ResetSoundCallRecord();
        // A near player (100 away from where the box arrives) and a far one.
        const float top = kStart.y + std::max(c.extent, 0.0f), bottom = kStart.y + std::min(c.extent, 0.0f);
        PlayerObjectWorks[0]->pos = {kStart.x + 100.0f, top, kStart.z};
        Task* box = Place(&LoadGravityBox, kStart, {0, c.extent, 0});
        EXPECT_FLOAT_EQ(box->objectWork->pos.y, bottom) << "rests at the bottom of its range";
        for (int f = 0; f < 60; ++f) {
            box->exec(box);
            ASSERT_FLOAT_EQ(box->objectWork->pos.y, bottom) << f;
            ASSERT_FLOAT_EQ(box->objectWork->pos.x, kStart.x);
            ASSERT_FLOAT_EQ(box->objectWork->pos.z, kStart.z);
        }
        // Settled: the velocity is the small bounce of every frame; start it clean.
        GravityBoxWorkOf(box)->velocity = {0, 0, 0};
        SetGravity({0, 1, 0});
        const Arrival a = ArrivalUnderUpGravity(bottom, std::fabs(c.extent));
        ASSERT_GT(a.frame, 0);
        ASSERT_EQ(a.speed > 2.0f, c.impact) << a.speed;
        for (int f = 1; f < a.frame; ++f) {
            box->exec(box);
            ASSERT_LT(box->objectWork->pos.y, top) << f;
        }
        const float before = GravityBoxWorkOf(box)->velocity.y;
        EXPECT_NEAR(before, a.speed, 1e-3f);
        box->exec(box);
        EXPECT_FLOAT_EQ(box->objectWork->pos.y, top);
        // Back at |v| x f, then damped and pulled up again: f = (0.055 - v') / (0.99 v).
        const float after = GravityBoxWorkOf(box)->velocity.y;
        const float factor = (0.055f - after) / (0.99f * before);
        EXPECT_GE(factor, 0.1f - 1e-4f);
        EXPECT_LE(factor, 0.12f + 1e-4f);
        const SoundChannel* impact = nullptr;
        for (const SoundChannel& ch : SoundChannels)
            if ((ch.state & kChannelUsed) && ch.owner == SoundOwnerKey(box) && ch.effect == kGravityBoxImpactSound)
                impact = &ch;
        EXPECT_EQ(impact != nullptr, c.impact);
        const std::vector<VibrateCall> vibrations = VibrateCallRecord();
        if (c.impact) {
            ASSERT_EQ(vibrations.size(), 1u);
            EXPECT_EQ(vibrations[0].player, 0);
            EXPECT_EQ(vibrations[0].strength, 3);
            EXPECT_EQ(vibrations[0].frames, 0);
        } else {
            EXPECT_TRUE(vibrations.empty());
        }
        StopAllSoundEffects();
        FreeTask(box);
        SweepDeferredFree(1);
    }
    SoundEffectTables[0] = nullptr;
    ExitSound();
}

TEST_F(BoxScene, APlayerBeyond150OfTheImpactFeelsNothing) {
    ResetSoundCallRecord();
    PlayerObjectWorks[0]->pos = {kStart.x + 160.0f, kStart.y + 300.0f, kStart.z};
    Task* box = Place(&LoadGravityBox, kStart, {0, 300, 0});
    SetGravity({0, 1, 0});
    for (int f = 0; f < 200; ++f) box->exec(box);
    EXPECT_FLOAT_EQ(box->objectWork->pos.y, kStart.y + 300.0f);
    EXPECT_TRUE(VibrateCallRecord().empty());
}

TEST_F(BoxScene, TheBounceFactorLiesBetween010And012) {
    std::vector<float> seen;
    for (int i = 0; i < 200; ++i) {
        Task* box = Place(&LoadGravityBox, kStart, {0, 300, 0});
        const float f = GravityBoxBounceFactor(box);
        EXPECT_GE(f, 0.1f);
        EXPECT_LT(f, 0.12f);
        seen.push_back(f);
        FreeTask(box);
        SweepDeferredFree(1);
    }
    const auto [lo, hi] = std::minmax_element(seen.begin(), seen.end());
    EXPECT_LT(*lo, 0.102f);
    EXPECT_GT(*hi, 0.118f);
}

TEST_F(BoxScene, AZeroExtentPinsTheBoxWithoutImpact) {
    ResetSoundCallRecord();
    PlayerObjectWorks[0]->pos = kStart;
    Task* box = Place(&LoadGravityBox, kStart, {0, 0, 0});
    for (VxVector g : {VxVector{0, -1, 0}, VxVector{1, 0, 0}, VxVector{0, 1, 0}}) {
        SetGravity(g);
        for (int f = 0; f < 100; ++f) {
            box->exec(box);
            ASSERT_FLOAT_EQ(box->objectWork->pos.x, kStart.x);
            ASSERT_FLOAT_EQ(box->objectWork->pos.y, kStart.y);
        }
    }
    EXPECT_TRUE(VibrateCallRecord().empty());
}

// ---- Contents ----

// Breaks of a container whose content byte is c: how many free an animal.
int AnimalsOf(uint8_t content, int breaks, std::map<int32_t, int>* slots = nullptr) {
    int animals = 0;
    for (int i = 0; i < breaks; ++i) {
        Task* box = CreateTaskWithWorks(kTaskWorkObject, 2, &LoadWoodContainer, "box");
        box->objectWork->pos = kStart;
        box->objectWork->ang = {0, 0, int32_t(0x1200 | content)};
        LoadWoodContainer(box);
        EXPECT_EQ(box->objectWork->character, content) << "the low byte of angle z";
        box->objectWork->nextAction = kGravityBoxBroken;
        LastSpawnedMinimal = nullptr;
        box->exec(box);
        EXPECT_EQ(box->exec, &FreeTask) << "without a placement the box frees itself";
        if (LastSpawnedMinimal != nullptr) {
            ++animals;
            if (slots != nullptr && MinimalWorkOf(LastSpawnedMinimal) != nullptr)
                ++(*slots)[MinimalWorkOf(LastSpawnedMinimal)->slot];
            FreeTask(LastSpawnedMinimal);
        }
        FreeTask(box);
        if (i % 64 == 0) SweepDeferredFree(1);
    }
    SweepDeferredFree(1);
    return animals;
}

TEST_F(BoxScene, ContentsFreeAnAnimalAlwaysAtThreePerCentOrNever) {
    crt::srand(0xC0DE);
    std::map<int32_t, int> slots;
    EXPECT_EQ(AnimalsOf(0xA5, 2000, &slots), 2000);
    // Selector 5 mod 3 = 2: slot 0 or 1.
    for (const auto& [slot, n] : slots) EXPECT_TRUE(slot == 0 || slot == 1) << slot;
    const int some = AnimalsOf(0x35, 10000);
    // 3 per cent of 10,000: 300, with a binomial spread of about 17.
    EXPECT_GT(some, 300 - 80);
    EXPECT_LT(some, 300 + 80);
    EXPECT_EQ(AnimalsOf(0x05, 2000), 0);
}

// ---- Breaking ----

TEST_F(BoxScene, TheIronContainerBreaksOnlyForAnAttackerWithTheUpgrade) {
    struct Case {
        const char* what;
        uint8_t action;
        uint32_t upgrades;
        bool partner;
        bool breaks;
    } const cases[] = {
        {"an attack without the upgrade", 65, 0, true, false},
        {"an attack with the hero's upgrade", 65, 0x8, true, true},
        {"the upgrade without an attack", 0, 0x8, true, false},
        {"a hit without a partner", 65, 0x8, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Attacking(0, c.action, c.upgrades);
        Task* iron = Place(&LoadIronContainer, kStart, {0, 0, 0}, 0x05);
        OneHit(iron, c.partner ? PlayerTasks[0] : nullptr);
        iron->exec(iron);
        EXPECT_EQ(iron->objectWork->nextAction, c.breaks ? kGravityBoxBreaking : kGravityBoxStanding);
        FreeTask(iron);
        SweepDeferredFree(1);
    }
    // The wooden one breaks for the attack alone.
    Attacking(0, 65, 0);
    Task* wood = Place(&LoadWoodContainer, kStart, {0, 0, 0});
    OneHit(wood, PlayerTasks[0]);
    wood->exec(wood);
    EXPECT_EQ(wood->objectWork->nextAction, kGravityBoxBreaking);
}

TEST_F(BoxScene, TheBreakerStopsUnlessTheHeroInAction69) {
    struct Case {
        int8_t character;
        uint8_t action;
        bool keepsSpeed;
    } const cases[] = {{0, 69, true}, {0, 65, false}, {1, 65, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "character " << int(c.character) << " action " << int(c.action));
        Attacking(c.character, c.action);
        ASSERT_EQ(PlayerObjectWorks[0]->kind, 1);
        PlayerVelocity* v = PlayerVelocityOf(PlayerVelocityWorks[0]);
        v->velocity = {2.0f, 0.5f, -1.0f};
        Task* wood = Place(&LoadWoodContainer, kStart, {0, 0, 0});
        OneHit(wood, PlayerTasks[0]);
        wood->exec(wood);
        ASSERT_EQ(wood->objectWork->nextAction, kGravityBoxBreaking);
        if (c.keepsSpeed) {
            EXPECT_FLOAT_EQ(v->velocity.x, 2.0f);
            EXPECT_FLOAT_EQ(v->velocity.z, -1.0f);
        } else {
            EXPECT_FLOAT_EQ(v->velocity.x, 0.0f);
            EXPECT_FLOAT_EQ(v->velocity.y, 0.0f);
            EXPECT_FLOAT_EQ(v->velocity.z, 0.0f);
        }
        FreeTask(wood);
        SweepDeferredFree(1);
    }
}

int DebrisOf(const VxChunkModel* model) {
    int n = 0;
    for (const CrashDebris* d = CrashDebrisList(); d != nullptr; d = d->next)
        if (d->chunk == model) ++n;
    return n;
}

TEST_F(BoxScene, PiecesFly16And4And4OnTheFourthFrame) {
    lowtest::LowVector<VxChunkModel> models(3);
    for (VxChunkModel& m : models) m.r = 3.0f;
    lowtest::LowVector<GravityBoxPieceRow> rows(3);
    for (int i = 0; i < 3; ++i) rows[size_t(i)] = {nullptr, &models[size_t(i)]};
    for (Stg22KindData item : {Stg22KindData::WoodPieces, Stg22KindData::IronPieces})
        Stg22KindOverride[int(item)] = rows.data();
    for (TaskCallback load : {&LoadWoodContainer, &LoadIronContainer}) {
        Attacking(0, 65, 0x8);
        Task* box = Place(load, kStart, {0, 0, 0});
        OneHit(box, PlayerTasks[0]);
        box->exec(box);
        ASSERT_EQ(box->objectWork->nextAction, kGravityBoxBreaking);
        Attacking(0, 0, 0);
        for (int f = 1; f <= 3; ++f) {
            NoHits(box);
            box->exec(box);
            EXPECT_EQ(CrashDebrisList(), nullptr) << "frame " << f;
            EXPECT_EQ(box->objectWork->nextAction, kGravityBoxBreaking);
        }
        NoHits(box);
        box->exec(box);
        EXPECT_EQ(DebrisOf(&models[0]), 16);
        EXPECT_EQ(DebrisOf(&models[1]), 4);
        EXPECT_EQ(DebrisOf(&models[2]), 4);
        EXPECT_EQ(box->objectWork->nextAction, kGravityBoxBroken);
        FreeTask(box);
        if (CrashDebrisManager != nullptr) FreeTask(CrashDebrisManager);
        SweepDeferredFree(1);
        ASSERT_EQ(CrashDebrisList(), nullptr);
    }
}

TEST_F(BoxScene, ReleaseClearsTheRecordSlot) {
    for (TaskCallback load : {&LoadGravityBox, &LoadWoodContainer, &LoadIronContainer}) {
        Task* box = Place(load, kStart, {0, 0, 0});
        ASSERT_NE(box->userWork, nullptr);
        box->destructor(box);
        EXPECT_EQ(box->userWork, nullptr);
        FreeTask(box);
        SweepDeferredFree(1);
    }
}

// ---- Pictures ----

TEST_F(BoxScene, ABoxIsSeenOnlyFromItsOwnSideOfTheGravityRoom) {
    LoadModule();
    const VxVector inside = {-9500.0f, -1000.0f, -3000.0f}, outside = {500.0f, 0.0f, 500.0f};
    ASSERT_EQ(IsInStage22GravityRoom(inside), 1);
    ASSERT_EQ(IsInStage22GravityRoom(outside), 0);
    CameraState camera{};
    CameraStates[0] = &camera;
    CurrentViewportIndex = 0;
    struct Case {
        VxVector box;
        VxVector eyeSide;  // a point on the camera's side of the room
        bool seen;
    } const cases[] = {
        {inside, inside, true}, {inside, outside, false}, {outside, outside, true}, {outside, inside, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "box in room " << IsInStage22GravityRoom(c.box) << ", camera in room "
                                        << IsInStage22GravityRoom(c.eyeSide));
        PlayerObjectWorks[0]->pos = c.box;
        Task* box = Place(&LoadGravityBox, c.box, {0, 0, 0});
        // The picture is taken from 100 in front of the box; only the side
        // the camera state says the camera is on differs.
        const VxVector eye = {c.box.x, c.box.y + 10.0f, c.box.z + 100.0f};
        camera.eye = c.eyeSide;
        const VxView view{eye.x, eye.y, eye.z, 0.0f, 0.0f, -1.0f, 0, 10922};
        vxSetFieldOfView(10922);
        vxSetProjection(4.0f / 3.0f, 1.0f, 10000.0f);
        vxSetView(&view);
        ClearFrame();
        box->display(box);
        const std::vector<uint8_t> frame = Frame();
        const uint32_t centre = Pixel(frame, 320, 240);
        const bool lit = ((centre >> 16) & 0xFF) > 40 || ((centre >> 8) & 0xFF) > 40 || (centre & 0xFF) > 40;
        EXPECT_EQ(lit, c.seen) << std::hex << centre;
        FreeTask(box);
        SweepDeferredFree(1);
    }
}

}  // namespace stg22_boxes_test
