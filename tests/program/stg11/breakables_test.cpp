// Stage 11's tanks, bombs and cameras, frame by frame with a stand-in player
// and the targets' struck flags set directly (or by a shot's record): a tank
// loaded with one broken valve has one target and pulses and smokes at once;
// a struck valve sounds 0x1011 and kicks the wobble; the second valve bursts
// the tank the next frame (20 points, six pieces, 0x1022) and the placement
// never returns; a class-1 hit bursts the bomb for good; the camera's head
// follows a player within 300 at most 128 a frame until its lens is struck,
// and the broken camera reloads broken; and, by pixels, the tank body in its
// tint and the camera's head gone once broken.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <list>
#include <vector>

#include "port/vx_dlist.h"
#include "port/vx_mesh.h"
#include "port/vx_object.h"
#include "src/kernel/particlecore.h"
#include "src/kernel/vx_sortqueue.h"
#include "src/object/crash3d.h"
#include "src/object/ef_flash.h"
#include "src/object/ef_particles.h"
#include "src/object/enemy_work.h"
#include "src/object/set.h"
#include "src/player/score.h"
#include "src/sound/sound.h"
#include "src/stagecommon/gas_tank_parts.h"
#include "src/stagecommon/stage_services.h"
#include "src/stg11/breakables.h"
#include "src/stg11/stg11_data.h"
#include "tests/support/effect_scene.h"
#include "tests/support/low_object.h"
#include "tests/support/model_scene.h"
#include "tests/support/plain_sound_table.h"
#include "tests/support/scenery_scene.h"
#include "tests/support/stage_draw_scene.h"
#include "tests/support/stage_object_probes.h"

namespace {

// The pulse from its rule: phase 0 starts phase 1 in white; then 0.05 a frame
// white to 0xFFFF5050, 1/30 down to 0xFF803838, 0.05 back up, and so on.
std::vector<uint32_t> PulseFrames(size_t n) {
    std::vector<uint32_t> out = {0xFFFFFFFFu};
    float t = 0.0f;
    int phase = 1;
    while (out.size() < n) {
        t += phase == 2 ? 1.0f / 30.0f : 0.05f;
        const uint32_t from = phase == 1 ? 0xFFFFFFFFu : (phase == 2 ? 0xFFFF5050u : 0xFF803838u);
        const uint32_t to = phase == 2 ? 0xFF803838u : 0xFFFF5050u;
        if (t >= 1.0f) {
            out.push_back(to);
            t = 0.0f;
            phase = phase == 2 ? 3 : 2;
        } else {
            out.push_back(LerpColor(from, to, t));
        }
    }
    return out;
}

// A counted piece table as the data holds one: a count word, then the rows.
struct PieceTable11 {
    uint32_t count;
    CrashPiece rows[6];
};

// A class-1 record (a shot's: attack level 1, the damage bits of every class).
const CollisionShape kShot11 = {0, kShapeSphere, 0x07, 0xE1, 0x800400u, {0.0f, 0.0f, 0.0f}, 2.0f, 0.0f, 0.0f, 0, 0, 0};

class Stg11BreakableRig : public scenerytest::SceneryScene {
protected:
    void SetUp() override {
        SceneryScene::SetUp();
        if (HasFatalFailure()) return;
        for (auto& o : Stg11DataOverride) o = nullptr;
        ResetStageCounters();
        CreateParticleCoreTask();
        ExecTaskLevel(1);
        pieces_->count = 6;
        for (int i = 0; i < 6; ++i) {
            pieces_->rows[i].model = &pieceModel_.model;
            pieces_->rows[i].offset = {float(i), 2.0f, 0.0f};
        }
        Stg11DataOverride[int(Stg11Data::TankPieces)] = &*pieces_;
        Stg11DataOverride[int(Stg11Data::BombePieces)] = &*pieces_;
        head_.node.pos[1] = -6.0f;
        head_.node.pos[2] = 4.0f;
        Stg11DataOverride[int(Stg11Data::CameraHead)] = &head_.node;
        sound_.Start({0, 1, 8}, 64);
        Away();
    }
    void TearDown() override {
        NoShot();
        sound_.Stop();
        for (auto& o : Stg11DataOverride) o = nullptr;
        SceneryScene::TearDown();
    }
    void Away() { SetPlayer(0, 0, {0.0f, 0.0f, 380.0f}); }
    void Frame() {
        ExecTaskLevel(2);
        if (shot_ != nullptr) CollisionRegister(shot_);
        for (Task* p : players_)
            if (p != nullptr) CollisionRegister(p);
        CollisionPass();
        SweepDeferredFree(0);
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) Frame();
    }
    void ShotAt(VxVector at) {
        shot_ = CreateTaskWithWorks(kTaskWorkObject, 7, EmptyFunction, "shot");
        ASSERT_NE(shot_, nullptr);
        shot_->objectWork->pos = at;
        CollisionInit(shot_, &kShot11, 1, 1);
    }
    void NoShot() {
        if (shot_ != nullptr) FreeTask(shot_);
        shot_ = nullptr;
    }
    Task* PlaceAndLoad(TaskCallback load, VxVector at, int32_t yaw = 0, uint8_t saved = 0) {
        Task* t = Place(load, at, {0, yaw, 0});
        t->setEntry->savedByte = saved;
        Frame();  // the load (and the children's loads after it)
        return t;
    }
    static void Strike(Task* target) { target->objectWork->flags |= kTargetStruckFlag; }
    std::vector<ParticleNode*> DarkSmoke() {
        std::vector<ParticleNode*> out;
        for (ParticleNode* p = CommonEmitter(kEmitDarkSmokeFalling)->particles; p != nullptr; p = p->next)
            out.push_back(p);
        return out;
    }
    modeltest::ColourQuad pieceModel_{200, 200, 200};
    lowtest::LowObject<PieceTable11> pieces_;
    stagetest::ColourQuadNode head_{-3.0f, 3.0f, -3.0f, 3.0f, 120, 120, 120};
    soundtest::PlainSoundTables sound_;
    Task* shot_ = nullptr;
};

// ---- TANK ----

// Saved with valve 0 broken, the tank has valve 1 alone (at (-15, 27.5, 0)
// turned by its heading, a class-2 sphere of radius 2 with an enemy record),
// pulses from its first frame and smokes from valve 0's point only.
TEST_F(Stg11BreakableRig, ATankLoadedWithOneBrokenValveHasOneTargetAndPulsesAtOnce) {
    const VxVector at = {20.0f, 5.0f, -10.0f};
    const int32_t yaw = 0x1800;
    Task* tank = PlaceAndLoad(&ObjectTank11, at, yaw, 1);
    ASSERT_EQ(tank->exec, &TankExec11);
    EXPECT_EQ(tank->objectWork->nextAction, 1);
    const std::vector<Task*> valves = stagetest::Children(tank);
    ASSERT_EQ(valves.size(), 1u);
    Task* v = valves[0];
    EXPECT_EQ(v->objectWork->character, 1);
    const VxVector want = stagetest::Turned(at, yaw + 0x8000, 15.0f, 27.5f, 0.0f);
    EXPECT_NEAR(v->objectWork->pos.x, want.x, 1e-3f);
    EXPECT_NEAR(v->objectWork->pos.y, want.y, 1e-3f);
    EXPECT_NEAR(v->objectWork->pos.z, want.z, 1e-3f);
    EXPECT_NE(GetEnemyWork(v), nullptr);
    ASSERT_NE(v->objectWork->collision, nullptr);
    EXPECT_EQ(v->objectWork->collision->collisionClass, 2);
    EXPECT_EQ(v->objectWork->collision->shapes[0].kind, 0x0C);
    EXPECT_EQ(v->objectWork->collision->shapes[0].a, 2.0f);
    const std::vector<uint32_t> pulse = PulseFrames(120);
    EXPECT_EQ(pulse[20], 0xFFFF5050u);
    EXPECT_EQ(pulse[50], 0xFF803838u);
    for (size_t i = 0; i < pulse.size(); ++i) {
        Frame();
        ASSERT_EQ(TankTint11(tank), pulse[i]) << i;
    }
    Frames(200);
    const VxVector smokeAt = stagetest::Turned(at, yaw, 15.0f, 0.0f, 0.0f);
    const std::vector<ParticleNode*> smoke = DarkSmoke();
    EXPECT_GE(smoke.size(), 5u);
    for (const ParticleNode* p : smoke) {
        EXPECT_NEAR(p->position.x, smokeAt.x, 1e-3f);
        EXPECT_NEAR(p->position.z, smokeAt.z, 1e-3f);
    }
    EXPECT_EQ(LiveCounters.score, 0);
}

// A struck valve: its bit in the tank, 0x1011, the flash (20, 3, 30) at the
// valve, the wobble kicked up by 1.5; an unbroken tank stays white.
TEST_F(Stg11BreakableRig, AStruckValveSoundsFlashesAndKicksTheWobble) {
    Task* tank = PlaceAndLoad(&ObjectTank11, {0, 0, 0});
    Frames(50);
    EXPECT_EQ(TankTint11(tank), 0xFFFFFFFFu);
    EXPECT_TRUE(DarkSmoke().empty());
    Task* valve = stagetest::ChildOfIndex(tank, 0);
    ASSERT_NE(valve, nullptr);
    const VxVector point = valve->objectWork->pos;
    const int32_t flashes = FlashCallCount;
    Strike(valve);
    Frame();
    EXPECT_EQ(tank->objectWork->nextAction, 1);
    EXPECT_EQ(stagetest::EffectsPlaying(kValveStruckEffect), 1);
    EXPECT_EQ(FlashCallCount, flashes + 1);
    EXPECT_EQ(LastFlashCall.size, 20.0f);
    EXPECT_EQ(LastFlashCall.kind, 3);
    EXPECT_EQ(LastFlashCall.depthOffset, 30.0f);
    EXPECT_EQ(LastFlashCall.position.x, point.x);
    EXPECT_FLOAT_EQ(TankWorkOf11(tank)->wobbleVelocity.y, 1.5f);
    Frame();
    EXPECT_EQ(stagetest::Children(tank).size(), 1u);
    // offset += 1.5, then velocity 1.5 x 0.8 - 1.5 x 0.62.
    EXPECT_FLOAT_EQ(TankWorkOf11(tank)->wobbleOffset.y, 1.5f);
    EXPECT_FLOAT_EQ(TankWorkOf11(tank)->wobbleVelocity.y, 1.5f * 0.8f - 1.5f * 0.62f);
}

// The second valve bursts the tank on the next frame, mid-pulse: 20 points,
// six pieces, 0x1022, the slot's active and loaded flags cleared (it is never
// made again) and the task gone.
TEST_F(Stg11BreakableRig, ABurstTankNeverReturns) {
    Task* tank = PlaceAndLoad(&ObjectTank11, {0, 0, 0});
    SetObjectSlot* slot = tank->setEntry;
    Strike(stagetest::ChildOfIndex(tank, 0));
    Frames(30);
    Strike(stagetest::ChildOfIndex(tank, 1));
    Frame();
    EXPECT_EQ(tank->objectWork->nextAction, 3);
    EXPECT_EQ(LiveCounters.score, 0);
    EXPECT_EQ(stagetest::DebrisCount(), 0);
    Frame();
    EXPECT_EQ(LiveCounters.score, 20);
    EXPECT_EQ(stagetest::DebrisCount(), 6);
    EXPECT_EQ(stagetest::EffectsPlaying(kTankBurstEffect), 1);
    EXPECT_EQ(slot->flags & (kSetSlotActive | kSetSlotLoaded), 0);
    Frame();
    EXPECT_FALSE(TaskAlive(tank));
    EXPECT_EQ(LiveCounters.score, 20);
}

// The tank keeps its broken valves in the saved byte; its destructor frees
// the record and clears the slot; a saved byte of 3 bursts it at once.
TEST_F(Stg11BreakableRig, BrokenValvesOutliveTheTask) {
    Task* tank = PlaceAndLoad(&ObjectTank11, {0, 0, 0});
    Strike(stagetest::ChildOfIndex(tank, 1));
    Frames(3);
    SetObjectSlot* slot = tank->setEntry;
    TankDestructor11(tank);
    EXPECT_EQ(tank->velocityWork, nullptr);
    EXPECT_EQ(slot->savedByte, 2);
    tank->destructor = nullptr;
    FreeTask(tank);
    SweepDeferredFree(1);
    Task* burst = PlaceAndLoad(&ObjectTank11, {0, 0, 0}, 0, 3);
    EXPECT_TRUE(stagetest::Children(burst).empty());
    Frame();
    EXPECT_EQ(LiveCounters.score, 20);
    EXPECT_EQ(burst->setEntry->flags & (kSetSlotActive | kSetSlotLoaded), 0);
}

// ---- BOMBE ----

// The player walking into the bomb does not burst it; a shot's class-1 hit
// does: 20 points, six pieces, gone for good.
TEST_F(Stg11BreakableRig, AClassOneHitBurstsTheBombForGood) {
    Task* bomb = PlaceAndLoad(&ObjectBombe, {0, 0, 0});
    ASSERT_EQ(bomb->exec, &BombeExec11);
    SetObjectSlot* slot = bomb->setEntry;
    SetPlayer(0, 0, {9.0f, 12.0f, 0.0f});
    Frames(10);
    EXPECT_EQ(bomb->exec, &BombeExec11);
    Away();
    ShotAt({7.0f, 12.0f, 0.0f});
    Frames(2);
    NoShot();
    EXPECT_EQ(LiveCounters.score, 20);
    EXPECT_EQ(stagetest::DebrisCount(), 6);
    EXPECT_EQ(slot->flags & (kSetSlotActive | kSetSlotLoaded), 0);
    Frame();
    EXPECT_FALSE(TaskAlive(bomb));
}

// ---- CAM ----

// With no player within 300 the head keeps still; within 300 it turns at
// most 128 a frame toward the player and settles on the angle toward him;
// once the lens is struck the camera breaks (20 points, the head flies off
// as one piece) and the head follows no more; the broken camera reloads
// broken and headless.
TEST_F(Stg11BreakableRig, TheCameraFollowsThePlayerUntilItsLensIsShot) {
    const int32_t yaw = 0x2000;
    Task* cam = PlaceAndLoad(&ObjectCam11, {0, 0, 0}, yaw);
    ASSERT_EQ(cam->exec, &CameraExec11);
    EXPECT_EQ(CameraHeadYaw11(cam), yaw);
    ASSERT_EQ(stagetest::Children(cam).size(), 1u);
    Task* lens = stagetest::Children(cam)[0];
    const VxVector lensAt = stagetest::Turned({0, 0, 0}, yaw, 0.0f, -6.0f, 4.0f);
    EXPECT_NEAR(lens->objectWork->pos.x, lensAt.x, 1e-3f);
    EXPECT_NEAR(lens->objectWork->pos.z, lensAt.z, 1e-3f);
    EXPECT_EQ(lens->objectWork->collision->shapes[0].a, 4.0f);
    Frames(20);  // the player is 380 away
    EXPECT_EQ(CameraHeadYaw11(cam), yaw);
    SetPlayer(0, 0, {-200.0f, 0.0f, 100.0f});
    const int32_t target = stagetest::AngleToward(-200.0, 100.0) & 0xFFFF;
    uint16_t last = CameraHeadYaw11(cam);
    for (int f = 0; f < 200; ++f) {
        Frame();
        const int32_t step = int16_t(uint16_t(CameraHeadYaw11(cam) - last));
        ASSERT_LE(std::abs(step), 128) << f;
        last = CameraHeadYaw11(cam);
    }
    EXPECT_NEAR(CameraHeadYaw11(cam), target, 1);
    Strike(lens);
    Frame();  // the lens sets the bit and goes
    EXPECT_EQ(cam->objectWork->nextAction, 1);
    Frame();  // the camera breaks
    EXPECT_EQ(cam->objectWork->action, 1);
    EXPECT_EQ(LiveCounters.score, 20);
    EXPECT_EQ(stagetest::DebrisCount(), 1);
    const uint16_t broken = CameraHeadYaw11(cam);
    SetPlayer(0, 0, {100.0f, 0.0f, 100.0f});
    Frames(50);
    EXPECT_EQ(CameraHeadYaw11(cam), broken);
    EXPECT_EQ(LiveCounters.score, 20);
    SetObjectSlot* slot = cam->setEntry;
    FreeTask(cam);
    SweepDeferredFree(1);
    EXPECT_EQ(slot->savedByte, 1);
    Task* again = PlaceAndLoad(&ObjectCam11, {0, 0, 0}, yaw, slot->savedByte);
    EXPECT_EQ(again->objectWork->action, 1);
    Frames(50);
    EXPECT_EQ(CameraHeadYaw11(again), yaw);
    EXPECT_EQ(LiveCounters.score, 20);
}

// ---- Drawn ----

class Stg11BreakableDraw : public effecttest::EffectDrawScene {
protected:
    void SetUp() override {
        EffectDrawScene::SetUp();
        if (HasFatalFailure()) return;
        VxMeshPassMask = 3;
        ASSERT_NE(CreateEpTask(8, nullptr), nullptr);
        for (auto& o : Stg11DataOverride) o = nullptr;
        Stg11DataOverride[int(Stg11Data::TankBase)] = &lower_.node;
        Stg11DataOverride[int(Stg11Data::TankBody)] = &upper_.node;
        Stg11DataOverride[int(Stg11Data::CameraBase)] = &lower_.node;
        Stg11DataOverride[int(Stg11Data::CameraHead)] = &upper_.node;
    }
    void TearDown() override {
        for (auto& o : Stg11DataOverride) o = nullptr;
        EffectDrawScene::TearDown();
    }
    Task* Loaded(TaskCallback load) {
        Task* t = CreateTaskWithWorks(kTaskWorkObject, 2, load, "drawn");
        SetObjectSlot& slot = slots_.emplace_back();
        slot.flags = kSetSlotKeepLoaded | kSetSlotLoaded | kSetSlotActive;
        t->setEntry = &slot;
        t->exec(t);
        return t;
    }
    std::vector<uint8_t> Drawn(Task* t) {
        vxClearDisplayListCache();
        ClearFrame();
        t->display(t);
        return Frame();
    }
    uint32_t At(const std::vector<uint8_t>& frame, float x, float y) const {
        int px = 0, py = 0;
        Project(x, y, &px, &py);
        return Pixel(frame, px, py) & 0x00FFFFFFu;
    }
    stagetest::ColourQuadNode lower_{-0.5f, 0.5f, -1.0f, -0.2f, 255, 255, 255};
    stagetest::ColourQuadNode upper_{-0.5f, 0.5f, 0.2f, 1.0f, 255, 255, 255};
    std::list<SetObjectSlot> slots_;
};

// The base in its own white; the body in the tint, and moved down by the
// wobble's |y| (never up).
TEST_F(Stg11BreakableDraw, TheTankBodyIsDrawnInItsTint) {
    Task* t = Loaded(&ObjectTank11);
    ASSERT_EQ(t->display, &TankDisplay11);
    for (uint32_t tint : {0xFFFFFFFFu, 0xFFFF5050u, 0xFF803838u}) {
        SetGasTankTint(t->objectWork, tint);
        const auto frame = Drawn(t);
        EXPECT_TRUE(modeltest::Near(At(frame, 0.0f, -0.6f), 0xFFFFFFu, 8)) << std::hex << At(frame, 0.0f, -0.6f);
        EXPECT_TRUE(modeltest::Near(At(frame, 0.0f, 0.6f), tint & 0xFFFFFFu, 8)) << std::hex << At(frame, 0.0f, 0.6f);
    }
    for (const float oy : {0.5f, -0.5f}) {
        TankWorkOf11(t)->wobbleOffset.y = oy;
        const auto frame = Drawn(t);
        // The body now spans y -0.3 .. 0.5.
        EXPECT_NE(At(frame, 0.0f, -0.1f), 0u) << oy;
        EXPECT_EQ(At(frame, 0.0f, 0.8f), 0u) << oy;
    }
}

// The camera's head is drawn until it is broken.
TEST_F(Stg11BreakableDraw, TheCameraHeadGoesWithTheBreak) {
    Task* t = Loaded(&ObjectCam11);
    ASSERT_EQ(t->display, &CameraDisplay11);
    auto frame = Drawn(t);
    EXPECT_TRUE(modeltest::Near(At(frame, 0.0f, -0.6f), 0xFFFFFFu, 8));
    EXPECT_TRUE(modeltest::Near(At(frame, 0.0f, 0.6f), 0xFFFFFFu, 8));
    t->objectWork->action = 1;
    frame = Drawn(t);
    EXPECT_TRUE(modeltest::Near(At(frame, 0.0f, -0.6f), 0xFFFFFFu, 8));
    EXPECT_EQ(At(frame, 0.0f, 0.6f), 0u);
}

}  // namespace
