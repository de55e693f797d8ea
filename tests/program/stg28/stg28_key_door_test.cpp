// Stage 28's keyholes and key doors: the keyhole sinking with its seated
// key, the door rising with it and dropping shut for good behind a player,
// the closing curve, the camera shake, the see-through leaf and the
// keyhole's tinted lights (by pixels), the loader's retries and the objects
// without a land node.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "port/vx_chunk.h"
#include "port/vx_math.h"
#include "port/vx_object.h"
#include "src/camera/camera.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/memory.h"
#include "src/kernel/task.h"
#include "src/land/land.h"
#include "src/object/set.h"
#include "src/player/player.h"
#include "src/sound/sound.h"
#include "src/stg28/key.h"
#include "src/stg28/key_door.h"
#include "src/stg28/stg28_data.h"
#include "port/qtx_datadll.h"
#include "src/stagecommon/chamber_timed_door.h"
#include "tests/support/colour_chunk_square.h"
#include "tests/support/plain_sound_table.h"
#include "tests/support/resource_tree.h"
#include "tests/support/scenery_scene.h"
#include "tests/support/stage_draw_scene.h"
#include "tools/fixture/pe_writer.h"
#include "tools/fixture/sample_stage28_keys.h"

namespace {

using namespace stg28;

constexpr double kPi = 3.14159265358979323846;
constexpr uint32_t kKeyholeTaskWorks = kTaskWorkObject | kTaskWorkAux;
constexpr uint32_t kKeyDoorWorks = kTaskWorkVelocity | kTaskWorkObject | kTaskWorkAux;
constexpr VxVector kHoleAt = {150.0f, 0.0f, 0.0f}, kDoorAt = {0.0f, 0.0f, 200.0f};
// Player 0 within the placements' range of both (and the sounds' reach),
// away from the trigger and the keyhole.
constexpr VxVector kAway = {75.0f, 0.0f, 100.0f};

class KeyDoorTest : public scenerytest::SceneryScene {
protected:
    void SetUp() override {
        SceneryScene::SetUp();
        if (HasFatalFailure()) return;
        for (auto& o : Stg28DataOverride) o = nullptr;
        Stg28DataOverride[int(Stg28Data::KeyholeTemplate)] = &solid_.node;
        Stg28DataOverride[int(Stg28Data::KeyDoorTemplate)] = &solid_.node;
        for (CameraBlock& c : CameraBlocks) c.shakeState = c.shakeTimer = 0, c.shakeAmplitude = 0.0f;
        sound_.Start({0, 1}, 64);
        Away();
    }
    void TearDown() override {
        FreeEverything();
        for (Task* s : KeyholeSlots) EXPECT_EQ(s, nullptr) << "the destructors clear the slots";
        for (Task* s : KeyDoorSlots) EXPECT_EQ(s, nullptr);
        for (Task* s : KeySlots) EXPECT_EQ(s, nullptr);
        sound_.Stop();
        for (auto& o : Stg28DataOverride) o = nullptr;
        SceneryScene::TearDown();
    }
    void Away() { player_->objectWork->pos = kAway; }
    Task* Loaded(TaskCallback load, VxVector at, uint32_t works, float number = 0.0f) {
        Task* t = Place(load, at, {0, 0, 0}, works);
        t->objectWork->scale.z = number;
        t->exec(t);
        return t;
    }
    // A seated key of number 0 over the keyhole.
    Task* SeatedKey() {
        Task* key = Loaded(&LoadKey, {kHoleAt.x, kHoleAt.y + 7.1281f, kHoleAt.z}, kTaskWorkVelocity | kTaskWorkObject);
        GetKeyWork(key)->requestedState = kKeySeated;
        return key;
    }
    bool Channel(int32_t effect, const Task* owner) const {
        for (const SoundChannel& c : SoundChannels)
            if ((c.state & kChannelUsed) != 0 && c.effect == effect && c.owner == SoundOwnerKey(owner)) return true;
        return false;
    }
    // Player 0 into the door's trigger zone (50 behind it, 50 up).
    void IntoTrigger() { player_->objectWork->pos = {kDoorAt.x, kDoorAt.y + 50.0f, kDoorAt.z - 50.0f}; }

    scenerytest::SolidSquare solid_{10.0f, 0.0f, 15.0f};
    soundtest::PlainSoundTables sound_;
};

// The seated key starts the keyhole: it sinks 0.02 a frame to exactly -7.5,
// carrying the key 7.5 down, while the door rises counter / 375 x 50 to its
// full 50 at 375 (then open, with the camera shake 8 / distance).
TEST_F(KeyDoorTest, TheKeyholeSinksWithTheKeyAndTheDoorRises) {
    Task* hole = Loaded(&LoadKeyhole, kHoleAt, kKeyholeTaskWorks);
    Task* door = Loaded(&LoadKeyDoor, kDoorAt, kKeyDoorWorks);
    ASSERT_EQ(hole->exec, &KeyholeExec);
    ASSERT_EQ(door->exec, &KeyDoorExec);
    Task* key = SeatedKey();
    const float keyStart = key->objectWork->pos.y;
    int counter = 0;
    float lastOffset = 0.0f;
    bool opened = false;
    for (int f = 0; f < 500; ++f) {
        Step();
        const KeyholeWork* h = GetKeyholeWork(hole);
        EXPECT_LE(h->offset, lastOffset);
        EXPECT_GE(h->offset, -7.5f);
        if (h->state == kKeyholeSinking && h->offset > -7.5f)
            EXPECT_NEAR(lastOffset - h->offset, 0.02f, 1e-5) << "frame " << f;
        lastOffset = h->offset;
        const KeyDoorWork* d = GetKeyDoorWork(door);
        if (d->state == kKeyDoorOpening && d->counter > 0) {
            counter = d->counter;
            EXPECT_NEAR(KeyDoorLift(door), counter / 375.0 * 50.0, 1e-4) << counter;
            EXPECT_NEAR(door->objectWork->pos.y, kDoorAt.y + counter / 375.0 * 50.0, 1e-4);
        }
        if (!opened && d->state == kKeyDoorOpen) {
            opened = true;
            // Measured from the door as it stood before the last rise.
            const double doorY = kDoorAt.y + 374.0 / 375.0 * 50.0;
            const double dx = kAway.x - kDoorAt.x, dy = kAway.y - doorY, dz = kAway.z - kDoorAt.z;
            const double dist = std::sqrt(dx * dx + dy * dy + dz * dz);
            EXPECT_EQ(CameraBlocks[0].shakeState, 1);
            EXPECT_EQ(CameraBlocks[0].shakeTimer, 2);
            EXPECT_NEAR(CameraBlocks[0].shakeAmplitude, 8.0 / dist, 1e-6);
        }
    }
    EXPECT_EQ(GetKeyholeWork(hole)->offset, -7.5f);
    EXPECT_EQ(GetKeyholeWork(hole)->state, kKeyholeDown);
    EXPECT_NEAR(keyStart - key->objectWork->pos.y, 7.5f, 1e-3) << "the seated key ends 7.5 lower";
    EXPECT_EQ(counter, 375);
    EXPECT_TRUE(opened);
    EXPECT_EQ(KeyDoorLift(door), 50.0f);
}

// A player touching the trigger at opening frame 200 drops the door to 0
// at once, with sound 2; it never opens again. Touched when fully open, it
// closes over 30 frames: 50 x cos(quarter turn x counter / 30), shut with
// sound 2 and the shake.
TEST_F(KeyDoorTest, ATouchBehindTheDoorShutsItForGood) {
    for (const bool whileOpening : {true, false}) {
        SCOPED_TRACE(whileOpening ? "while opening" : "when open");
        Task* hole = Loaded(&LoadKeyhole, kHoleAt, kKeyholeTaskWorks);
        Task* door = Loaded(&LoadKeyDoor, kDoorAt, kKeyDoorWorks);
        SeatedKey();
        const KeyDoorWork* d = GetKeyDoorWork(door);
        // The touch is seen by the exec after the pass that finds it.
        const int until = whileOpening ? 198 : 375;
        for (int f = 0; f < 600 && !(d->counter == until && d->state != kKeyDoorClosed); ++f) Step();
        ASSERT_EQ(d->counter, until);
        if (!whileOpening) {
            Step();
            ASSERT_EQ(d->state, kKeyDoorOpen);
        }
        IntoTrigger();
        Step();  // the touch found by this frame's pass
        Away();
        StopAllSoundEffects();
        Step();
        if (whileOpening) {
            EXPECT_EQ(d->counter, 200);
            EXPECT_EQ(KeyDoorLift(door), 0.0f);
            EXPECT_TRUE(Channel(kKeyDoorShutEffect, door));
        } else {
            EXPECT_EQ(d->requestedState, kKeyDoorClosing);
            EXPECT_EQ(KeyDoorLift(door), 50.0f);
            for (int n = 1; n <= 30; ++n) {
                CameraBlocks[0].shakeState = CameraBlocks[0].shakeTimer = 0;
                Step();
                const double expected = 50.0 * std::cos(kPi / 2.0 * n / 30.0);
                EXPECT_NEAR(KeyDoorLift(door), n == 30 ? 0.0 : expected, 0.05) << n;
                if (n == 15) EXPECT_NEAR(KeyDoorLift(door), 35.355, 0.05);
            }
            EXPECT_EQ(CameraBlocks[0].shakeState, 1);
            EXPECT_TRUE(Channel(kKeyDoorShutEffect, door));
        }
        for (int f = 0; f < 400; ++f) Step();
        EXPECT_EQ(d->state, kKeyDoorShut);
        EXPECT_EQ(KeyDoorLift(door), 0.0f);
        EXPECT_EQ(door->objectWork->pos.y, kDoorAt.y);
        (void)hole;
        ResetWorld();
        Away();
        Stg28DataOverride[int(Stg28Data::KeyholeTemplate)] = &solid_.node;
        Stg28DataOverride[int(Stg28Data::KeyDoorTemplate)] = &solid_.node;
    }
}

// The shake: 8 / distance (8 within 1), kind 1, 2 frames; a pending stronger
// shake is never replaced by a weaker one, an equal or weaker pending one is.
TEST_F(KeyDoorTest, TheShakeNeverGivesWayToAWeakerOne) {
    Task* door = Loaded(&LoadKeyDoor, {0.0f, 0.0f, 0.0f}, kKeyDoorWorks);
    const struct {
        float distance;
        int32_t pendingState, pendingTimer;
        float pending;
        float expected;
    } cases[] = {
        {4.0f, 0, 0, 0.0f, 2.0f},  {0.5f, 0, 0, 0.0f, 8.0f}, {16.0f, 1, 5, 3.0f, 3.0f},
        {16.0f, 1, 5, 0.5f, 0.5f}, {4.0f, 1, 5, 2.0f, 2.0f}, {16.0f, 0, 0, 3.0f, 0.5f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.distance) + " over " + std::to_string(c.pending));
        player_->objectWork->pos = {0.0f, 0.0f, c.distance};
        CameraBlock& b = CameraBlocks[0];
        b.shakeState = c.pendingState;
        b.shakeTimer = c.pendingTimer;
        b.shakeAmplitude = c.pending;
        KeyDoorShakeCamera(door);
        EXPECT_FLOAT_EQ(b.shakeAmplitude, c.expected);
        const bool replaced = c.expected != c.pending || c.pendingState == 0;
        if (replaced) {
            EXPECT_EQ(b.shakeState, 1);
            EXPECT_EQ(b.shakeTimer, 2);
        }
    }
}

// The loader retried after any failed allocation (a child or the work)
// makes only the children it lacks: once loaded, one trigger and one leaf.
int ChildrenWith(Task* parent, TaskCallback exec) {
    int n = 0;
    if (Task* first = parent->child) {
        Task* c = first;
        do {
            if (c->exec == exec) ++n;
            c = c->next;
        } while (c != nullptr && c != first);
    }
    return n;
}

TEST_F(KeyDoorTest, ARetriedLoaderMakesOnlyTheMissingChildren) {
    for (int32_t allowed = 0; allowed <= 10; ++allowed) {
        SCOPED_TRACE(allowed);
        Task* door = Place(&LoadKeyDoor, kDoorAt, {0, 0, 0}, kKeyDoorWorks);
        SetAllocationFailureAfter(allowed);
        door->exec(door);
        SetAllocationFailureAfter(-1);
        for (int f = 0; f < 3 && door->exec == &LoadKeyDoor; ++f) Step();
        ASSERT_EQ(door->exec, &KeyDoorExec);
        Step();
        EXPECT_EQ(ChildrenWith(door, &KeyDoorTriggerExec), 1);
        EXPECT_EQ(ChildrenWith(door, &KeyDoorLeafCollisionExec), 1);
        EXPECT_EQ(GetKeyDoorWork(door)->trigger != nullptr, true);
        ResetWorld();
        Away();
        Stg28DataOverride[int(Stg28Data::KeyholeTemplate)] = &solid_.node;
        Stg28DataOverride[int(Stg28Data::KeyDoorTemplate)] = &solid_.node;
    }
}

// Without a free land node the keyhole and the door stand without a solid:
// no entry, nothing written, no nearness flag; the keyhole still sinks and
// the door still rises. With one, each adds its entry and the door counts
// within 81 of a player.
TEST_F(KeyDoorTest, WithoutALandNodeNothingIsWrittenAndNoNearnessIsTested) {
    for (const bool empty : {false, true}) {
        SCOPED_TRACE(empty ? "no free node" : "nodes free");
        std::vector<LandObjectNode*> taken;
        if (empty)
            while (LandObjectNode* n = AllocLandObject()) taken.push_back(n);
        const int entries = LandDynamicCount;
        Task* hole = Loaded(&LoadKeyhole, kHoleAt, kKeyholeTaskWorks);
        Task* door = Loaded(&LoadKeyDoor, kDoorAt, kKeyDoorWorks);
        EXPECT_EQ(LandDynamicCount, entries + (empty ? 0 : 2));
        EXPECT_EQ(GetKeyholeWork(hole)->node == nullptr, empty);
        EXPECT_EQ(GetKeyDoorWork(door)->node == nullptr, empty);
        SeatedKey();
        player_->objectWork->pos = {kDoorAt.x, kDoorAt.y + 10.0f, kDoorAt.z + 40.0f};  // within 81
        for (int f = 0; f < 100; ++f) Step();
        EXPECT_EQ(GetKeyholeWork(hole)->state, kKeyholeSinking);
        EXPECT_GT(KeyDoorLift(door), 0.0f);
        EXPECT_EQ((door->objectWork->flags & 0x100) != 0, !empty);
        if (!empty) EXPECT_NEAR(GetKeyDoorWork(door)->node->node.pos[1], door->objectWork->pos.y, 1e-5);
        FreeEverything();
        SweepDeferredFree(1);
        EXPECT_EQ(LandDynamicCount, entries) << "the destructors take their entries out";
        for (LandObjectNode* n : taken) FreeLandObject(n);
        MakePlayer();
        Away();
    }
}

// The sample tree's records pass the checks: every number's key, keyhole
// and door models and the lights are found, the keyhole and door stand on
// their solids; stage 28's timed doors have every kind's and variant's door
// and see-through models and each kind's solid.
TEST_F(KeyDoorTest, TheSampleRecordsPassTheChecks) {
    for (auto& o : Stg28DataOverride) o = nullptr;
    fixture::PeDataModuleBuilder b;
    fixture::AddStage28KeysData(b);
    auto tree = std::make_unique<testtree::ResourceTree>();
    tree->Write("resource/gd_PC/DLL/Win32/Data_DLL.dll", b.Build());
    ASSERT_EQ(LoadDataModule(), 1);
    using D = Stg28Data;
    for (int n = 0; n < 2; ++n) {
        for (D item : {D::KeyPartA0, D::KeyPartB0, D::KeyHome0, D::KeyholeA10, D::KeyholeA20, D::KeyholeB10,
                       D::KeyholeB20, D::KeyDoorFrame0, D::KeyDoorLeaf0})
            EXPECT_NE(Stg28Finds().ChunkNode(D(int(item) + n)), nullptr) << Stg28Finds().Name(D(int(item) + n));
        for (D item : {D::KeyTexlist0, D::KeyHomeTexlist0, D::KeyholeTexlistA0, D::KeyholeTexlistB0,
                       D::KeyDoorFrameTexlist0, D::KeyDoorLeafTexlist0})
            EXPECT_NE(Stg28Finds().Texlist(D(int(item) + n)), nullptr) << Stg28Finds().Name(D(int(item) + n));
    }
    for (int i = 0; i < 3; ++i) EXPECT_NE(Stg28Finds().ChunkNode(D(int(D::KeyholeLight0) + i)), nullptr) << i;
    Task* hole = Loaded(&LoadKeyhole, kHoleAt, kKeyholeTaskWorks);
    Task* door = Loaded(&LoadKeyDoor, kDoorAt, kKeyDoorWorks);
    EXPECT_NE(GetKeyholeWork(hole)->node, nullptr);
    EXPECT_NE(GetKeyDoorWork(door)->node, nullptr);
    EXPECT_EQ(AttributeOf(hole), kKeyLandAttributes);
    EXPECT_EQ(AttributeOf(door), kKeyLandAttributes);
    const chamber::TimedDoorStage& stage = chamber::Stage28DoorStage();
    for (int kind = 0; kind < 5; ++kind) {
        for (int variant = 0; variant < 4; ++variant) {
            const chamber::TimedDoorModelRow* row = stage.models(kind, variant);
            ASSERT_NE(row, nullptr) << kind << " " << variant;
            EXPECT_NE(row->door.get(), nullptr);
            EXPECT_NE(row->ghost.get(), nullptr);
        }
        EXPECT_NE(stage.solidTemplate(kind), nullptr) << kind;
    }
    FreeEverything();
    ReleaseDataModule();
    MakePlayer();
}

// ---- Drawing

constexpr uint32_t kLeafRed = 0xE02020u, kWhite = 0xFFFFFFu;

class KeyDoorDrawTest : public stagetest::StageDrawScene<Stg28DataOverride> {
protected:
    void SetUp() override {
        StageDrawScene::SetUp();
        if (HasFatalFailure()) return;
        savedCamera_ = CameraStates[0];
        savedPlayer_ = PlayerObjectWorks[0];
        savedViewport_ = CurrentViewportIndex;
        savedFrame_ = StageFrameCounter;
        savedStripOr_ = VxStripFlagOrMask;
        CameraStates[0] = &camera_;
        PlayerObjectWorks[0] = &player_;
        CurrentViewportIndex = 0;
        for (int n = 0; n < 2; ++n) {
            Stg28DataOverride[int(Stg28Data::KeyDoorLeaf0) + n] = &leaf_.node;
            Stg28DataOverride[int(Stg28Data::KeyDoorFrame0) + n] = &dot_.node;
            Stg28DataOverride[int(Stg28Data::KeyholeA10) + n] = &dot_.node;
            Stg28DataOverride[int(Stg28Data::KeyholeA20) + n] = &dot_.node;
            Stg28DataOverride[int(Stg28Data::KeyholeB10) + n] = &dot_.node;
            Stg28DataOverride[int(Stg28Data::KeyholeB20) + n] = &dot_.node;
        }
    }
    void TearDown() override {
        FreeAllTasks();
        SweepDeferredFree(1);
        CameraStates[0] = savedCamera_;
        PlayerObjectWorks[0] = savedPlayer_;
        CurrentViewportIndex = savedViewport_;
        StageFrameCounter = savedFrame_;
        VxStripFlagOrMask = savedStripOr_;
        StageDrawScene::TearDown();
    }
    Task* Loaded(TaskCallback load, uint32_t works) {
        Task* t = CreateTaskWithWorks(works, 2, load, "drawn");
        slot_ = SetObjectSlot{};
        slot_.flags = kSetSlotLoaded | kSetSlotActive | kSetSlotKeepLoaded;
        slot_.task = t;
        t->setEntry = &slot_;
        t->exec(t);
        return t;
    }
    uint32_t BothPasses(Task* t) {
        vxClearDisplayListCache();
        ClearFrame();
        t->display(t);
        if (t->display3 != nullptr) t->display3(t);
        DrawSortQueue();
        return At(Frame(), 0.2f, 0.2f);  // beside the dots at the centre
    }
    CameraState camera_{};
    ObjectWork player_{};
    CameraState* savedCamera_ = nullptr;
    ObjectWork* savedPlayer_ = nullptr;
    int32_t savedViewport_ = 0;
    uint32_t savedFrame_ = 0;
    uint32_t savedStripOr_ = 0;
    SetObjectSlot slot_{};
    modeltest::ColourChunkSquare leaf_{0.4f, kLeafRed};
    modeltest::ColourChunkSquare dot_{0.01f, 0x000000u, {3.0f, 3.0f, 0.0f}};
    modeltest::ColourChunkSquare light_{0.4f, kWhite};
};

// The leaf is drawn opaque unless the door stands between the eye and the
// player (the crossing within |x| < 30, -10 < y < 50): then see-through, in
// the third pass, white-tinted at alpha 101 over the black frame.
TEST_F(KeyDoorDrawTest, TheLeafIsSeeThroughBetweenTheEyeAndThePlayer) {
    Task* door = Loaded(&LoadKeyDoor, kTaskWorkVelocity | kTaskWorkObject | kTaskWorkAux);
    ASSERT_EQ(door->exec, &KeyDoorExec);
    const struct {
        VxVector eye, player;
        bool blocks;
    } cases[] = {
        {{0.0f, 20.0f, 100.0f}, {0.0f, 20.0f, -100.0f}, true},     // through the middle
        {{0.0f, 20.0f, 100.0f}, {0.0f, 20.0f, 50.0f}, false},      // both in front
        {{29.0f, 20.0f, 100.0f}, {29.0f, 20.0f, -100.0f}, true},   // inside the edge
        {{31.0f, 20.0f, 100.0f}, {31.0f, 20.0f, -100.0f}, false},  // beside it
        {{0.0f, 55.0f, 100.0f}, {0.0f, 55.0f, -100.0f}, false},    // above it
        {{0.0f, -9.0f, 100.0f}, {0.0f, -9.0f, -100.0f}, true},     // just above its floor
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.eye.x) + ", " + std::to_string(c.eye.y));
        camera_.eye = c.eye;
        player_.pos = c.player;
        EXPECT_EQ(DoorBlocksView(door), c.blocks ? 1 : 0);
        const uint32_t got = BothPasses(door);
        // See-through: the red leaf at alpha 101 of 255 over the black frame.
        if (c.blocks) EXPECT_TRUE(modeltest::Near(got, 0x580C0Cu, 8)) << std::hex << got;
        else EXPECT_TRUE(modeltest::Near(got, kLeafRed, 8)) << std::hex << got;
    }
}

// The keyhole's lights: light i at c = (f - 30 i) mod 180, alpha c / 60 x
// 255 rising, (179 - c) / 119 x 255 falling, while it waits; one blink
// (c = f mod 60: c x 0.25 x 255 up to 4, then (59 - c) / 54 x 255) once it
// sinks. Drawn tinted, blended over black: the grey is the alpha.
TEST_F(KeyDoorDrawTest, TheKeyholeLightsAreTintedCopies) {
    Stg28DataOverride[int(Stg28Data::KeyholeLight0)] = &light_.node;
    Task* hole = Loaded(&LoadKeyhole, kTaskWorkObject | kTaskWorkAux);
    ASSERT_EQ(hole->exec, &KeyholeExec);
    hole->objectWork->pos = {0.0f, -0.2f, 0.0f};
    const struct {
        int32_t state;
        uint32_t frame;
        int alpha;
    } cases[] = {
        {kKeyholeWaiting, 30, 127},   // 30 / 60 x 255
        {kKeyholeWaiting, 0, 0},      //
        {kKeyholeWaiting, 100, 168},  // (179 - 100) / 119 x 255 = 169.3: drawn 168 or 169
        {kKeyholeSinking, 2, 127},    // 2 x 0.25 x 255
        {kKeyholeSinking, 10, 231},   // 49 / 54 x 255
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.state) + " at " + std::to_string(c.frame));
        GetKeyholeWork(hole)->state = c.state;
        StageFrameCounter = c.frame;
        // The light models blend by their alpha.
        const uint32_t flags = VxDrawFlags;
        VxDrawFlags |= 0x800u;
        VxStripFlagOrMask = 0x8800;
        const uint32_t got = BothPasses(hole);
        VxDrawFlags = flags;
        VxStripFlagOrMask = savedStripOr_;
        EXPECT_TRUE(stagetest::NearGrey(got, c.alpha, 8)) << std::hex << got;
    }
}

}  // namespace
