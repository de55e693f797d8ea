// The digger on a treasure hunt: on a level floor three test objects announce
// one place each along its line; run with the stick on its facing it keeps to
// the common ground model, the radar beeps on the play frames the one-player
// rule gives, each piece touched is found and scores, the third find clears
// the stage, and past the edge of the stage's area model it stays inside.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/crt.h"
#include "port/vx_texlist.h"
#include "src/land/c_colli.h"
#include "src/frontend/advertise.h"
#include "src/frontend/card.h"
#include "src/figure/brakkon/brakkon.h"
#include "src/figure/brakkon/hunt_manager.h"
#include "src/kernel/game_flow.h"
#include "src/frontend/hud_windows.h"
#include "src/land/land.h"
#include "src/kernel/main_gc.h"
#include "src/player/player_input.h"
#include "src/player/player_miss.h"
#include "src/player/player_physics.h"
#include "src/player/player_service.h"
#include "src/player/playerload.h"
#include "src/frontend/save_data.h"
#include "src/player/score.h"
#include "src/kernel/sequence.h"
#include "src/object/set.h"
#include "src/sound/sound.h"
#include "src/player/stage_clear.h"
#include "support/land_scene.h"
#include "tools/fixture/sample_brakkon.h"

namespace {

using namespace landtest;

constexpr float kZoneEdge = 800.0f;

// A level floor at y = 0 over x -100..1000; entry 1 is no land: the model of
// the digger's area, x -100..800.
fixture::LandTableSpec HuntFloor() {
    fixture::LandTableSpec t;
    t.models = {FlatQuad(-100, 1000, -100, 100, 0), FlatQuad(-100, kZoneEdge, -100, 100, -50)};
    t.entries = {Entry({450, 0, 0}, 600, kLandSolid, 0), Entry({350, -50, 0}, 500, 0, 1)};
    t.visibleCount = 0;
    return t;
}

// Effect table 1 (ids 0x1000-0x100F): the find and beep rows exist.
SeEntry kBrakkonHuntRows[16];
const SeTable kBrakkonHuntTable{16, kBrakkonHuntRows};

// Three places along +x: kinds 1, 0 and 4 (lists A, B and C), a forced choice.
struct Place {
    int8_t kind, sub;
    float x;
};
const Place kBrakkonHuntLine[3] = {{1, 0, 150.0f}, {0, 1, 400.0f}, {4, 2, 700.0f}};
constexpr float kTouch = 8.0f;

// A test object: announces its place while the objects are set up, then
// collects its piece when player 0 comes within touching distance.
void PlaceExec(Task* task) {
    const Place& p = kBrakkonHuntLine[task->objectWork->kind];
    if (task->objectWork->action == 0) {
        const VxVector at{p.x, 0.0f, 0.0f};
        SearchGemstonesRegisterPoint(p.kind, p.sub, &at);
        task->objectWork->action = 1;
        return;
    }
    const ObjectWork* player = PlayerObjectWorks[0];
    if (player != nullptr && std::hypot(player->pos.x - p.x, player->pos.z) < kTouch) {
        SearchGemstonesCollectPiece(p.kind, p.sub, 0, nullptr);
        task->exec = FreeTask;
    }
}

// The reference: a bare record on level ground stepped by the common
// steering, ground model and integration of the digger's physics row.
struct BrakkonHuntReference {
    ObjectWork object{};
    PlayerWork work{};
    PlayerVelocityWork velocityWork{};
    BrakkonHuntReference(const ObjectWork& o, const PlayerWork& w, const PlayerVelocityWork& v) {
        object.ang = o.ang;
        object.pos = o.pos;
        object.flags = kPlayerFlagOnGround;
        work.physics = PlayerPhysicsTable[w.kind];
        work.playerNumber = 0;
        work.characterId = w.characterId;
        work.kind = w.kind;
        work.grip = 1.0f;
        work.slopeFactor = 1.0f;
        work.surfaceUp = {0.0f, 1.0f, 0.0f};
        work.localSpeed = w.localSpeed;
        velocityWork = v;
    }
    void Step() {
        TurnPlayerByStick(&object, &velocityWork, &work);
        CalcPlayerGroundAccel(&object, &velocityWork, &work);
        IntegratePlayerSpeed(&object, &work, &velocityWork);
        UpdatePlayerSpeedFromVelocity(&object, &velocityWork, &work);
        const VxVector& v = PlayerVelocityOf(&velocityWork)->velocity;
        object.pos.x += v.x;
        object.pos.z += v.z;
    }
};

class DiggerHuntTest : public LandTestBase {
protected:
    void SetUp() override {
        LandTestBase::SetUp();
        ResetSequenceState();
        ResetSaveDataState();
        ResetCardState();
        ResetStageClearState();
        InitSound();
        InitSaveData();
        for (SeEntry& e : kBrakkonHuntRows) e = SeEntry{0, 10, 0, 0, 1, 0};
        savedTable_ = SoundEffectTables[1];
        SoundEffectTables[1] = &kBrakkonHuntTable;
        SoundReady = 1;
        SoundOffFlag = 0;
        SoundPauseFlag = 0;
        GameMainState = MainStatePlay;
        TwoPlayerMode = 0;
        HuntVariantByte = 0;
        PlaySubModeByte = 0;
        DemoMode = 1;
        CurrentStage = 12;
        SequenceState = 16;
        StageEnded = 0;
        PauseOwner = 0;
        StageLogicFrames = 0;
        SetObjectFirstPassDone = 0;
        ActiveSaveSlot = -1;
        TechniqueCount = 0;
        LiveCounters.score = HudCounters.score = 0;
        CurrentDeathZoneList = nullptr;
        std::memset(AltCharacterBytes, 0, sizeof AltCharacterBytes);
        std::memset(CostumeBytes, 0, sizeof CostumeBytes);
        std::memset(AnalogInput, 0, sizeof AnalogInput);
        std::memset(ControlRecords, 0, sizeof ControlRecords);
        std::memset(ActionButtons, 0, sizeof ActionButtons);
        crt::srand(0xDEAD0CABu);
        const std::string data = tree_.Root() + "/resource/gd_PC";
        std::filesystem::create_directories(data);
        std::string error;
        ASSERT_TRUE(fixture::WriteSampleBrakkon(data, &error)) << error;
    }
    void TearDown() override {
        CollisionResetAll();
        CollisionPass();
        FreeAllTasks();
        SweepDeferredFree(1);
        vxReleaseAllTextures();
        StopAllSoundEffects();
        SoundEffectTables[1] = savedTable_;
        ExitSound();
        ResetSequenceState();
        ResetSaveDataState();
        ResetCardState();
        CurrentDeathZoneList = nullptr;
        SetObjectFirstPassDone = 0;
        DemoMode = 0;
        GameMainState = 0;
        CurrentStage = 0;
        StageEnded = 0;
        std::memset(AnalogInput, 0, sizeof AnalogInput);
        LandTestBase::TearDown();
    }
    // Beeps started since the last call (their channels are then let go).
    static int TakeBeeps() {
        int n = 0;
        for (SoundChannel& c : SoundChannels) {
            if ((c.state & kChannelUsed) == 0) continue;
            if (c.effect == kHuntBeepEffect) ++n;
            c.state = 0;
            c.effect = 0;
        }
        return n;
    }
    static int CountEffect(int32_t effect) {
        int n = 0;
        for (const SoundChannel& c : SoundChannels)
            if ((c.state & kChannelUsed) != 0 && c.effect == effect) ++n;
        return n;
    }
    // One logic step of the play: the manager and the digger (level 1), then
    // the test objects (level 2).
    static void Step(uint32_t frame) {
        const VxVector& p = PlayerObjectWorks[0]->pos;
        LandCollectNear(p.x, p.y, p.z, 200.0f);
        SoundListeners[0] = p;
        StageLogicFrames = frame;
        UpdateActionButtonBytes();
    }
    const SeTable* savedTable_ = nullptr;
};

TEST_F(DiggerHuntTest, TheDiggerFindsThreePiecesAlongItsLineAndClearsTheStage) {
    LandTable* table = StartScene(HuntFloor());
    ASSERT_NE(table, nullptr);
    static DeathZoneEntry zones[2];
    zones[0] = {0x10u, table->entries[1].object};  // character 4
    zones[1] = {0u, nullptr};
    ASSERT_NE(zones[0].model, nullptr);
    CurrentDeathZoneList = zones;

    Task* digger = LoadBrakkon(0);
    ASSERT_NE(digger, nullptr);
    ASSERT_NE(HuntManager, nullptr);  // the loader started the hunt
    ObjectWork* o = digger->objectWork;
    o->pos = {0.0f, 0.0f, 0.0f};
    o->ang = {0, 0, 0};
    for (int i = 0; i < 3; ++i) {
        Task* t = CreateTaskWithWorks(kTaskWorkObject, 2, PlaceExec, "HuntPlace");
        ASSERT_NE(t, nullptr);
        t->objectWork->kind = uint8_t(i);
    }
    // Settle on the floor, the objects announce their places, the placement's
    // first pass is over: the manager chooses.
    uint32_t frame = 0;
    for (int i = 0; i < 4; ++i) {
        Step(++frame);
        ExecTaskLevel(1);
        ExecTaskLevel(2);
        SweepDeferredFree(0);
        if (i == 1) SetObjectFirstPassDone = 1;
    }
    ASSERT_EQ(HuntManager->state, 4);
    ASSERT_EQ(HuntManager->remaining, 3);
    TakeBeeps();
    ASSERT_NE(o->flags & kPlayerFlagOnGround, 0u);

    AnalogInput[0] = {0, 1.0f};  // the stick on its facing
    BrakkonHuntReference ref(*o, *PlayerWorks[0], *PlayerVelocityWorks[0]);
    int target = 0, finds = 0;
    bool voiced = false, followed = true;
    std::string failure;
    std::vector<uint32_t> beeps, expected, voices, expectedVoices;
    uint32_t clearFrame = 0;
    for (int i = 0; i < 600 && clearFrame == 0; ++i) {
        Step(++frame);
        // The one-player rule, from where the digger stands as the manager
        // (created before it, at the same level) looks.
        if (target < 3 && StageEnded == 0) {
            const float d = std::hypot(kBrakkonHuntLine[target].x - o->pos.x, o->pos.z);
            const uint32_t mask = d > 300.0f ? 0x3F : d > 100.0f ? 0x1F : 0x0F;
            if (d <= 500.0f && (frame & mask) == 0) expected.push_back(frame);
            if (d <= 100.0f && !voiced) {
                voiced = true;
                expectedVoices.push_back(frame);
            }
        }
        const int findsBefore = CountEffect(kHuntFindEffect);
        SetLastVoiceRequested(-1);
        ExecTaskLevel(1);
        if (TakeBeeps() > 0) beeps.push_back(frame);
        if (LastVoiceRequested() == 1286) voices.push_back(frame);
        ExecTaskLevel(2);
        SweepDeferredFree(0);
        if (CountEffect(kHuntFindEffect) > findsBefore) {
            ++finds;
            ++target;
            voiced = false;
            EXPECT_EQ(LiveCounters.score, 500 * finds) << frame;
        }
        // The run keeps to the reference until the stage is cleared (the
        // result pose then takes the digger).
        ref.Step();
        if (StageEnded != 0) clearFrame = frame;
        if (followed && clearFrame == 0 &&
            (std::fabs(ref.object.pos.x - o->pos.x) > 0.001f || std::fabs(ref.object.pos.z - o->pos.z) > 0.001f ||
             std::fabs(o->pos.y) > 0.001f)) {
            followed = false;
            failure = "step " + std::to_string(i) + ": " + std::to_string(o->pos.x) + " " + std::to_string(o->pos.y) +
                      " " + std::to_string(o->pos.z) + ", reference " + std::to_string(ref.object.pos.x) + " " +
                      std::to_string(ref.object.pos.z);
        }
    }
    EXPECT_TRUE(followed) << failure;
    EXPECT_EQ(beeps, expected);
    EXPECT_FALSE(expected.empty());
    EXPECT_EQ(voices, expectedVoices);
    EXPECT_EQ(expectedVoices.size(), 3u);
    EXPECT_EQ(finds, 3);
    EXPECT_EQ(LiveCounters.score, 1500);
    EXPECT_EQ(TechniqueCount, 3);  // each find within 3600 steps: a bonus
    EXPECT_NE(clearFrame, 0u);
    EXPECT_EQ(StageEnded, 1);
}

// On the same stage the digger runs on toward the area model's edge at
// x = 800: it keeps to the reference until the edge, then, where the
// unbounded run goes on past it, it stays inside at or before the edge.
TEST_F(DiggerHuntTest, RunningPastTheAreaEdgeItStaysInside) {
    LandTable* table = StartScene(HuntFloor());
    ASSERT_NE(table, nullptr);
    static DeathZoneEntry zones[2];
    zones[0] = {0x10u, table->entries[1].object};
    zones[1] = {0u, nullptr};
    ASSERT_NE(zones[0].model, nullptr);
    CurrentDeathZoneList = zones;
    Task* digger = LoadBrakkon(0);
    ASSERT_NE(digger, nullptr);
    ObjectWork* o = digger->objectWork;
    o->pos = {600.0f, 0.0f, 0.0f};
    o->ang = {0, 0, 0};
    uint32_t frame = 0;
    for (int i = 0; i < 4; ++i) {
        Step(++frame);
        ExecTaskLevel(1);
        SweepDeferredFree(0);
    }
    ASSERT_NE(o->flags & kPlayerFlagOnGround, 0u);
    AnalogInput[0] = {0, 1.0f};
    BrakkonHuntReference ref(*o, *PlayerWorks[0], *PlayerVelocityWorks[0]);
    float farthest = 0.0f;
    int limited = 0;
    for (int i = 0; i < 200; ++i) {
        Step(++frame);
        ExecTaskLevel(1);
        SweepDeferredFree(0);
        ref.Step();
        if (ref.object.pos.x < kZoneEdge - 20.0f) {
            ASSERT_NEAR(o->pos.x, ref.object.pos.x, 0.001f) << i;
            ASSERT_NEAR(o->pos.z, ref.object.pos.z, 0.001f) << i;
        }
        if (ref.object.pos.x > kZoneEdge) ++limited;
        ASSERT_EQ(IsOutsideBrakkonAreas(o, PlayerWorks[0]), 0) << "step " << i << " x " << o->pos.x;
        ASSERT_LE(o->pos.x, kZoneEdge) << i;
        ASSERT_NEAR(o->pos.z, 0.0f, 0.01f) << i;
        farthest = std::fmax(farthest, o->pos.x);
    }
    EXPECT_GT(limited, 50);                  // the unbounded run went far past the edge
    EXPECT_GT(farthest, kZoneEdge - 10.0f);  // and the digger did reach it
    EXPECT_EQ(StageEnded, 0);
}

}  // namespace
