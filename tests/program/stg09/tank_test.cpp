// Stage 9's gas tank, security camera and crate, driven frame by frame with a
// stand-in player and the targets' hit flags set directly (or by a shot's
// record): the fittings sit at their points as class-2 targets with an enemy
// record; breaking one fitting sounds 0x1011, kicks the spring by 1.5, starts
// the glow (white to 0xFFFF5050 in 20 frames, then 30 frames down to
// 0xFF803838 and 20 up) and dark smoke from that fitting only; the second
// bursts the tank the next frame (20 points, six pieces, 0x1022, gone for
// good) with nothing for the fittings; a tank left behind comes back with its
// unbroken fitting only and its destructor clears the slot it frees; the
// camera's head turns at most 128 a frame toward a player within 300; a lens
// hit breaks it in its next exec (20 points, one head piece, the break sound
// of kind 1, no collision that frame, collision after) and it comes back
// headless; a class-1 hit bursts the crate, a walk into it does not; the
// tank's upper part drawn in its glow and at the spring's shift, the camera's
// head at its node's offset turned by its yaw and gone once broken, and the
// camera's plain boxes at their heights (pixels).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <list>
#include <vector>

#include "port/vx_mesh.h"
#include "port/qtx_datadll.h"
#include "port/vx_object.h"
#include "src/kernel/particlecore.h"
#include "src/kernel/vx_sortqueue.h"
#include "src/object/crash3d.h"
#include "src/object/ef_flash.h"
#include "src/object/ef_particles.h"
#include "src/object/enemy_work.h"
#include "src/object/o_break.h"
#include "src/object/set.h"
#include "src/player/score.h"
#include "src/sound/sound.h"
#include "src/stagecommon/stage_services.h"
#include "src/stg09/stg09_data.h"
#include "src/stg09/tank.h"
#include "tests/support/effect_scene.h"
#include "tests/support/low_object.h"
#include "tests/support/model_scene.h"
#include "tests/support/plain_sound_table.h"
#include "tests/support/resource_tree.h"
#include "tests/support/scenery_scene.h"
#include "tests/support/stage_draw_scene.h"
#include "tests/support/stage_object_probes.h"
#include "tools/fixture/byte_writer.h"
#include "tools/fixture/pe_writer.h"
#include "tools/fixture/sample_stage9_tank.h"

namespace {

// A mesh node over a one-colour quad in the x-y plane.
using Stg09QuadNode = stagetest::ColourQuadNode;

// A class-1 record (a shot's: attack level 1, the damage bits of every class)
// touching what stands at its position.
const CollisionShape kStg09ShotShape = {0,    kShapeSphere, 0x07, 0xE1, 0x800400u, {0.0f, 0.0f, 0.0f},
                                        2.0f, 0.0f,         0.0f, 0,    0,         0};

class Stg09TankTest : public scenerytest::SceneryScene {
protected:
    void SetUp() override {
        SceneryScene::SetUp();
        if (HasFatalFailure()) return;
        for (auto& o : Stg09DataOverride) o = nullptr;
        ResetStageCounters();
        CreateParticleCoreTask();
        ExecTaskLevel(1);
        for (int i = 0; i < 6; ++i) {
            rows_[i].model = &pieceModel_.model;
            rows_[i].offset = {float(i), 2.0f, 0.0f};
        }
        pieces_ = {6, rows_};
        Stg09DataOverride[int(Stg09Data::TankPieces)] = &pieces_;
        Stg09DataOverride[int(Stg09Data::CratePieces)] = &pieces_;
        Stg09DataOverride[int(Stg09Data::CamHead)] = &head_.node;
        headNode_->pos[0] = 0.0f;
        headNode_->pos[1] = -6.0f;
        headNode_->pos[2] = 4.0f;
        Stg09DataOverride[int(Stg09Data::CamHeadNode)] = &*headNode_;
        sound_.Start({0, 1, 8}, 64);
        Away();
    }
    void TearDown() override {
        NoShot();
        sound_.Stop();
        for (auto& o : Stg09DataOverride) o = nullptr;
        SceneryScene::TearDown();
    }
    // Player 0 far from everything (still within every range).
    void Away() { SetPlayer(0, 0, {0.0f, 0.0f, 380.0f}); }
    // One logic step: the objects, the shot's record (when there is one), the
    // players, the collision pass.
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
    // A shot's record standing at `at` (a level-7 task: no exec runs it).
    void ShotAt(VxVector at) {
        shot_ = CreateTaskWithWorks(kTaskWorkObject, 7, EmptyFunction, "shot");
        ASSERT_NE(shot_, nullptr);
        shot_->objectWork->pos = at;
        CollisionInit(shot_, &kStg09ShotShape, 1, 1);
    }
    void NoShot() {
        if (shot_ != nullptr) FreeTask(shot_);
        shot_ = nullptr;
    }
    Task* PlaceAndLoad(TaskCallback load, VxVector at, int32_t yaw = 0) {
        Task* t = Place(load, at, {0, yaw, 0});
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
    CrashPiece rows_[6]{};
    Stg09PieceTable pieces_{};
    Stg09QuadNode head_{-3.0f, 3.0f, -3.0f, 3.0f, 120, 120, 120};
    lowtest::LowObject<VxObject> headNode_;
    soundtest::PlainSoundTables sound_;
    Task* shot_ = nullptr;
};

// The fittings: children at (15, 0, 0) and (-15, 27.5, 0) turned by the
// tank's heading, index bytes 0 and 1, class-2 target spheres of radius 2
// (kind 12) with an enemy record each; the tank a class-4 cylinder.
TEST_F(Stg09TankTest, FittingsAreTargetsAtTheirPoints) {
    for (int32_t yaw : {0, 0x4000, 0x2345}) {
        SCOPED_TRACE(yaw);
        const VxVector at = {40.0f, 10.0f, -25.0f};
        Task* tank = PlaceAndLoad(&Stg09TankLoad, at, yaw);
        ASSERT_EQ(tank->exec, &Stg09TankExec);
        ASSERT_NE(tank->objectWork->collision, nullptr);
        EXPECT_EQ(tank->objectWork->collision->collisionClass, 4);
        EXPECT_EQ(tank->objectWork->collision->shapes[0].form, kShapeCylinder);
        ASSERT_EQ(stagetest::Children(tank).size(), 2u);
        for (int i = 0; i < 2; ++i) {
            SCOPED_TRACE(i);
            Task* f = stagetest::ChildOfIndex(tank, i);
            ASSERT_NE(f, nullptr);
            const VxVector want = stagetest::Turned(at, yaw + i * 0x8000, 15.0f, 27.5f * float(i), 0.0f);
            EXPECT_NEAR(f->objectWork->pos.x, want.x, 1e-3f);
            EXPECT_NEAR(f->objectWork->pos.y, want.y, 1e-3f);
            EXPECT_NEAR(f->objectWork->pos.z, want.z, 1e-3f);
            EXPECT_EQ(f->exec, &TankFittingExec);
            EXPECT_NE(GetEnemyWork(f), nullptr);
            const CollisionRecord* c = f->objectWork->collision;
            ASSERT_NE(c, nullptr);
            EXPECT_EQ(c->collisionClass, 2);
            EXPECT_EQ(c->shapes[0].kind, 12);
            EXPECT_EQ(c->shapes[0].a, 2.0f);
        }
        ResetWorld();
        Away();
    }
}

// One broken fitting: sound 0x1011, the spring kicked by 1.5, the flash
// (size 20, 3 sparks, depth offset 30) at the fitting, the glow frame by
// frame, and dark smoke from that fitting's point only; nothing scores.
TEST_F(Stg09TankTest, OneFittingGlowsAndSmokesFromThatFitting) {
    for (int broken : {0, 1}) {
        SCOPED_TRACE(broken);
        const VxVector at = {0.0f, 0.0f, 0.0f};
        Task* tank = PlaceAndLoad(&Stg09TankLoad, at, 0x1000);
        Task* fitting = stagetest::ChildOfIndex(tank, broken);
        ASSERT_NE(fitting, nullptr);
        const VxVector point = fitting->objectWork->pos;
        const int32_t flashes = FlashCallCount;
        Strike(fitting);
        Frame();
        EXPECT_EQ(tank->objectWork->nextAction, 1 << broken);
        EXPECT_EQ(fitting->exec, &FreeTask);
        EXPECT_EQ(stagetest::EffectsPlaying(kTankFittingEffect), 1);
        EXPECT_EQ(FlashCallCount, flashes + 1);
        EXPECT_EQ(LastFlashCall.size, 20.0f);
        EXPECT_EQ(LastFlashCall.kind, 3);
        EXPECT_EQ(LastFlashCall.depthOffset, 30.0f);
        EXPECT_EQ(LastFlashCall.position.x, point.x);
        EXPECT_EQ(LastFlashCall.position.z, point.z);
        // The kick came after this frame's spring step: speed 1.5, shift 0;
        // the next step moves the shift by it and pulls the speed back.
        const TankWork* w = TankWorkOf(tank);
        ASSERT_NE(w, nullptr);
        EXPECT_FLOAT_EQ(w->wobbleSpeed.y, 1.5f);
        EXPECT_FLOAT_EQ(w->wobbleShift.y, 0.0f);
        // The glow from the rule's fractions: phase 0 only starts phase 1 in
        // white; then 0.05 a frame up, 1/30 down, 0.05 up.
        std::vector<uint32_t> expected = {kTankGlowWhite};
        float t = 0.0f;
        int phase = 1;
        while (expected.size() < 120) {
            t += phase == 2 ? 1.0f / 30.0f : 0.05f;
            const uint32_t from = phase == 1 ? kTankGlowWhite : (phase == 2 ? kTankGlowRed : kTankGlowDark);
            const uint32_t to = phase == 2 ? kTankGlowDark : kTankGlowRed;
            if (t >= 1.0f) {
                expected.push_back(to);
                t = 0.0f;
                phase = phase == 2 ? 3 : 2;
            } else {
                expected.push_back(LerpColor(from, to, t));
            }
        }
        EXPECT_EQ(expected[20], kTankGlowRed);
        EXPECT_EQ(expected[50], kTankGlowDark);
        EXPECT_EQ(expected[70], kTankGlowRed);
        for (size_t i = 0; i < expected.size(); ++i) {
            Frame();
            ASSERT_EQ(Stg09TankGlow(tank), expected[i]) << i;
            if (i == 0) {
                EXPECT_EQ(stagetest::Children(tank).size(), 1u);
                EXPECT_FLOAT_EQ(w->wobbleShift.y, 1.5f);
                EXPECT_FLOAT_EQ(w->wobbleSpeed.y, 1.5f * 0.8f - 1.5f * 0.62f);
            }
        }
        Frames(200);
        // About 7 in 100 frames smoke, each from the broken fitting's point.
        const std::vector<ParticleNode*> smoke = DarkSmoke();
        EXPECT_GE(smoke.size(), 5u);
        for (const ParticleNode* p : smoke) {
            EXPECT_NEAR(p->position.x, point.x, 1e-3f);
            EXPECT_NEAR(p->position.y, point.y, 1e-3f);
            EXPECT_NEAR(p->position.z, point.z, 1e-3f);
        }
        EXPECT_EQ(LiveCounters.score, 0);
        EXPECT_EQ(tank->exec, &Stg09TankExec);
        ResetWorld();
        Away();
        CreateParticleCoreTask();
        ExecTaskLevel(1);
        sound_.Stop();
        sound_.Start({0, 1, 8}, 64);
    }
}

// An unbroken tank neither glows nor smokes.
TEST_F(Stg09TankTest, AnUnbrokenTankStaysWhiteWithoutSmoke) {
    Task* tank = PlaceAndLoad(&Stg09TankLoad, {0.0f, 0.0f, 0.0f});
    Frames(300);
    EXPECT_EQ(Stg09TankGlow(tank), kTankGlowWhite);
    EXPECT_EQ(tank->objectWork->action, 0);
    EXPECT_TRUE(DarkSmoke().empty());
}

// The second fitting bursts the tank in the next frame: 20 points (none for
// the fittings), six pieces, 0x1022, the placement gone for good.
TEST_F(Stg09TankTest, TheSecondFittingBurstsTheTankTheNextFrame) {
    Task* tank = PlaceAndLoad(&Stg09TankLoad, {0.0f, 0.0f, 0.0f});
    SetObjectSlot* slot = tank->setEntry;
    Strike(stagetest::ChildOfIndex(tank, 0));
    Frames(5);
    Strike(stagetest::ChildOfIndex(tank, 1));
    Frame();
    EXPECT_EQ(tank->objectWork->nextAction, 3);
    EXPECT_EQ(LiveCounters.score, 0);
    EXPECT_EQ(stagetest::DebrisCount(), 0);
    EXPECT_EQ(stagetest::EffectsPlaying(kTankBurstEffect09), 0);
    Frame();  // bursts
    EXPECT_EQ(LiveCounters.score, 20);
    EXPECT_EQ(stagetest::DebrisCount(), 6);
    EXPECT_EQ(stagetest::EffectsPlaying(kTankBurstEffect09), 1);
    EXPECT_EQ(slot->flags & (kSetSlotActive | kSetSlotLoaded), 0);
    Frame();
    EXPECT_FALSE(TaskAlive(tank));
    EXPECT_EQ(LiveCounters.score, 20);
}

// A shot's record touching a fitting breaks it through the collision pass
// (the hit flag of a struck target); the player walking into it does not.
TEST_F(Stg09TankTest, AShotBreaksAFittingAWalkDoesNot) {
    Task* tank = PlaceAndLoad(&Stg09TankLoad, {0.0f, 0.0f, 0.0f});
    const VxVector point = stagetest::ChildOfIndex(tank, 0)->objectWork->pos;
    SetPlayer(0, 0, {point.x + 3.0f, point.y, point.z});
    Frames(20);
    EXPECT_GT(player_->objectWork->collision->hitCount, 0);
    EXPECT_EQ(tank->objectWork->nextAction, 0);
    Away();
    ShotAt({point.x + 1.0f, point.y, point.z});
    Frame();  // the pass marks the fitting struck
    EXPECT_EQ(tank->objectWork->nextAction, 0);
    Frame();  // its exec reads the mark
    NoShot();
    EXPECT_EQ(tank->objectWork->nextAction, 1);
    Frame();
    EXPECT_EQ(stagetest::ChildOfIndex(tank, 0), nullptr);
    EXPECT_NE(stagetest::ChildOfIndex(tank, 1), nullptr);
}

// A tank left behind keeps its broken fitting in its slot: its destructor
// frees the spring's record and clears that slot; placed again it has the
// other fitting only and glows from white again. A broken mask above 2 in
// the slot bursts it at once.
TEST_F(Stg09TankTest, ABrokenFittingOutlivesTheTask) {
    Task* tank = PlaceAndLoad(&Stg09TankLoad, {0.0f, 0.0f, 0.0f});
    Strike(stagetest::ChildOfIndex(tank, 1));
    Frames(30);
    ASSERT_EQ(tank->objectWork->nextAction, 2);
    ASSERT_NE(Stg09TankGlow(tank), kTankGlowWhite);
    SetObjectSlot* slot = tank->setEntry;
    Stg09TankDestructor(tank);
    EXPECT_EQ(tank->velocityWork, nullptr);
    EXPECT_EQ(slot->savedByte, 2);
    EXPECT_TRUE(stagetest::Children(tank).empty());
    tank->destructor = nullptr;
    FreeTask(tank);  // the kernel's free finds the slot empty: nothing freed twice
    // Placed again on the same slot.
    Task* again = CreateTaskWithWorks(kTaskWorkObject, 2, &Stg09TankLoad, "tank again");
    again->setEntry = slot;
    slot->task = again;
    slot->flags |= kSetSlotLoaded;
    Frame();
    EXPECT_EQ(again->objectWork->nextAction, 2);
    ASSERT_EQ(stagetest::Children(again).size(), 1u);
    EXPECT_NE(stagetest::ChildOfIndex(again, 0), nullptr);
    Frame();
    EXPECT_EQ(Stg09TankGlow(again), kTankGlowWhite);
    Frame();
    EXPECT_EQ(Stg09TankGlow(again), LerpColor(kTankGlowWhite, kTankGlowRed, 0.05f));
    // Freed by the kernel as a range-out would: the slot remembers.
    FreeTask(again);
    EXPECT_EQ(slot->savedByte, 2);
    slot->savedByte = 3;
    Task* burst = CreateTaskWithWorks(kTaskWorkObject, 2, &Stg09TankLoad, "tank burst");
    burst->setEntry = slot;
    slot->task = burst;
    Frame();  // the load: no fittings
    EXPECT_TRUE(stagetest::Children(burst).empty());
    Frame();
    EXPECT_EQ(LiveCounters.score, 20);
    EXPECT_EQ(slot->flags & kSetSlotActive, 0);
}

// The camera's head turns toward a player within 300 by at most 128 a frame
// (the short way round), and not at all for a player at 300 or beyond.
TEST_F(Stg09TankTest, TheHeadTurnsTowardANearPlayer) {
    struct Case {
        int32_t yaw;
        VxVector player;
        int frames;
    } const cases[] = {
        {0, {100.0f, 0.0f, 100.0f}, 70},      // 0x2000 ahead of the head: 64 frames
        {0, {-100.0f, 0.0f, -100.0f}, 200},   // behind to the other side: turns down through 0
        {0x4000, {0.0f, 0.0f, 299.0f}, 3},    // just within
        {0x4000, {0.0f, 0.0f, 301.0f}, 3},    // just beyond
        {0x7F00, {-50.0f, 40.0f, -1.0f}, 5},  // a small turn across 0x8000
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.player.x + c.player.z);
        SetPlayer(0, 0, c.player);
        Task* cam = PlaceAndLoad(&SecurityCameraLoad, {0.0f, 0.0f, 0.0f}, c.yaw);
        ASSERT_EQ(cam->exec, &SecurityCameraExec);
        // The load's frame ran the first exec too.
        const double distance = std::sqrt(double(c.player.x) * c.player.x + double(c.player.y) * c.player.y +
                                          double(c.player.z) * c.player.z);
        const int32_t target = stagetest::AngleToward(c.player.x, c.player.z);
        int32_t head = c.yaw;
        for (int f = 0; f < c.frames && distance < 300.0; ++f) {
            const int32_t d = int16_t(uint16_t(target - head));
            head = (d > 128 ? head + 128 : (d < -128 ? head - 128 : target)) & 0xFFFF;
        }
        Frames(c.frames);
        EXPECT_EQ(SecurityCameraHeadAngle(cam), uint16_t(head));
        if (distance >= 300.0) {
            EXPECT_EQ(SecurityCameraHeadAngle(cam), uint16_t(c.yaw));
        }
        ResetWorld();
    }
}

// A lens hit breaks the camera in its next exec: 20 points, the head as one
// piece, the break sound of kind 1, no collision in that frame and its
// sphere after; freed and placed again it comes back headless.
TEST_F(Stg09TankTest, ALensHitBreaksTheCameraNextFrame) {
    const VxVector at = {100.0f, 20.0f, 30.0f};
    Task* cam = PlaceAndLoad(&SecurityCameraLoad, at, 0x4000);
    SetObjectSlot* slot = cam->setEntry;
    std::vector<Task*> lens = stagetest::Children(cam);
    ASSERT_EQ(lens.size(), 1u);
    // The lens at the head node's point: (0, -6, 4) turned by 0x4000.
    const VxVector want = stagetest::Turned(at, 0x4000, 0.0f, -6.0f, 4.0f);
    EXPECT_NEAR(lens[0]->objectWork->pos.x, want.x, 1e-3f);
    EXPECT_NEAR(lens[0]->objectWork->pos.y, want.y, 1e-3f);
    EXPECT_NEAR(lens[0]->objectWork->pos.z, want.z, 1e-3f);
    EXPECT_EQ(lens[0]->objectWork->collision->collisionClass, 2);
    EXPECT_EQ(lens[0]->objectWork->collision->shapes[0].a, 4.0f);
    EXPECT_NE(GetEnemyWork(lens[0]), nullptr);
    // The player leans on the camera's sphere throughout.
    SetPlayer(0, 0, {at.x, at.y, at.z + 10.0f});
    Frame();
    EXPECT_GT(player_->objectWork->collision->hitCount, 0);
    Strike(lens[0]);
    Frame();  // the lens's exec marks the camera
    EXPECT_EQ(cam->objectWork->nextAction, 1);
    EXPECT_EQ(cam->objectWork->action, 0);
    EXPECT_EQ(LiveCounters.score, 0);
    Frame();  // the camera's exec breaks it
    EXPECT_EQ(cam->objectWork->action, 1);
    EXPECT_EQ(LiveCounters.score, 20);
    EXPECT_EQ(stagetest::DebrisCount(), 1);
    const CrashDebris* piece = CrashDebrisList();
    ASSERT_NE(piece, nullptr);
    const VxVector head = SecurityCameraHeadPoint(cam);
    EXPECT_NEAR(piece->position.x, head.x, 1e-3f);
    EXPECT_NEAR(piece->position.y, head.y - 10.0f, 1e-3f);
    EXPECT_EQ(stagetest::EffectsPlaying(BreakSoundEffect(kCameraBreakKind)), 1);
    EXPECT_EQ(player_->objectWork->collision->hitCount, 0);  // not registered this frame
    Frame();
    EXPECT_GT(player_->objectWork->collision->hitCount, 0);  // its sphere stays
    Frames(10);
    EXPECT_EQ(LiveCounters.score, 20);
    EXPECT_EQ(cam->exec, &SecurityCameraExec);
    // Freed (as by a range-out) and placed again: broken from the start.
    FreeTask(cam);
    EXPECT_EQ(slot->savedByte, 1);
    Task* again = CreateTaskWithWorks(kTaskWorkObject, 2, &SecurityCameraLoad, "camera again");
    again->setEntry = slot;
    slot->task = again;
    slot->flags |= kSetSlotLoaded;
    Frame();
    EXPECT_EQ(again->objectWork->action, 1);
    Strike(stagetest::Children(again).at(0));
    Frames(3);
    EXPECT_EQ(LiveCounters.score, 20);
    EXPECT_EQ(stagetest::DebrisCount(), 1);
}

// The crate: a walk into it only collides; a class-1 hit bursts it at once
// for good (20 points, six pieces, the break sound of kind 9). Its saved
// byte goes back to its slot when it is freed.
TEST_F(Stg09TankTest, AClassOneHitBurstsTheCrate) {
    Task* crate = PlaceAndLoad(&Stg09CrateLoad, {0.0f, 0.0f, 0.0f});
    ASSERT_EQ(crate->exec, &Stg09CrateExec);
    SetObjectSlot* slot = crate->setEntry;
    SetPlayer(0, 0, {0.0f, 10.0f, 10.0f});
    Frames(10);
    EXPECT_GT(player_->objectWork->collision->hitCount, 0);
    EXPECT_EQ(crate->exec, &Stg09CrateExec);
    Away();
    ShotAt({0.0f, 12.0f, 9.0f});
    Frame();
    EXPECT_EQ(LiveCounters.score, 0);
    Frame();
    NoShot();
    EXPECT_EQ(LiveCounters.score, 20);
    EXPECT_EQ(stagetest::DebrisCount(), 6);
    EXPECT_EQ(stagetest::EffectsPlaying(BreakSoundEffect(kCrateBreakKind)), 1);
    EXPECT_EQ(crate->exec, &FreeTask);
    EXPECT_EQ(slot->flags & (kSetSlotActive | kSetSlotLoaded), 0);
    Frame();
    EXPECT_FALSE(TaskAlive(crate));
    // The saved byte's round trip through another crate's slot.
    Task* other = Place(&Stg09CrateLoad, {50.0f, 0.0f, 0.0f});
    other->setEntry->savedByte = 0x21;
    Frame();
    EXPECT_EQ(other->objectWork->nextAction, 0x21);
    other->objectWork->nextAction = 0x33;
    SetObjectSlot* kept = other->setEntry;
    FreeTask(other);
    EXPECT_EQ(kept->savedByte, 0x33);
}

// The sample tree's records are found through the checked look-ups: the
// models, the head node's point, the lists and six pieces each for the tank
// and the crate. A piece table whose count is above the capacity, or whose
// row names no model, is refused: the tank still bursts for its 20 points,
// with no pieces.
TEST_F(Stg09TankTest, TheSampleDataIsFoundAndBadPieceTablesRefused) {
    for (auto& o : Stg09DataOverride) o = nullptr;
    testtree::ResourceTree tree;
    {
        fixture::PeDataModuleBuilder b;
        fixture::AddStage9TankData(b, {"tank_tex"});
        tree.Write("resource/gd_PC/DLL/Win32/Data_DLL.dll", b.Build());
        ASSERT_EQ(LoadDataModule(), 1);
    }
    for (Stg09Data model :
         {Stg09Data::TankBase, Stg09Data::TankUpper, Stg09Data::CamBody, Stg09Data::CamHead, Stg09Data::Crate})
        EXPECT_NE(Stg09Mesh(model), nullptr) << Stg09DataName(model);
    for (Stg09Data list : {Stg09Data::TankTexlist, Stg09Data::CamTexlist, Stg09Data::CrateTexlist})
        EXPECT_NE(Stg09Texlist(list, 1), nullptr) << Stg09DataName(list);
    const VxVector head = SecurityCameraHeadOffset();
    EXPECT_EQ(head.x, 0.0f);
    EXPECT_EQ(head.y, -6.0f);
    EXPECT_EQ(head.z, 4.0f);
    for (Stg09Data table : {Stg09Data::TankPieces, Stg09Data::CratePieces}) {
        int32_t count = -1;
        EXPECT_NE(Stg09PieceRows(table, &count), nullptr);
        EXPECT_EQ(count, 6);
    }
    // Bad tables: a count of 65, and six rows without a model.
    {
        fixture::PeDataModuleBuilder b;
        std::vector<uint8_t> big(4 + 65 * 32, 0), modelless(4 + 6 * 32, 0);
        fixture::PutLe32(big, 0, 65);
        fixture::PutLe32(modelless, 0, 6);
        b.Export(Stg09DataName(Stg09Data::TankPieces), b.Add(big));
        b.Export(Stg09DataName(Stg09Data::CratePieces), b.Add(modelless));
        ReleaseDataModule();
        tree.Write("resource/gd_PC/DLL/Win32/Data_DLL.dll", b.Build());
        ASSERT_EQ(LoadDataModule(), 1);
    }
    for (Stg09Data table : {Stg09Data::TankPieces, Stg09Data::CratePieces}) {
        int32_t count = -1;
        EXPECT_EQ(Stg09PieceRows(table, &count), nullptr);
        EXPECT_EQ(count, 0);
    }
    EXPECT_EQ(Stg09Mesh(Stg09Data::TankBase), nullptr);
    Task* tank = Place(&Stg09TankLoad, {0.0f, 0.0f, 0.0f});
    tank->setEntry->savedByte = 3;
    Frames(2);
    EXPECT_EQ(LiveCounters.score, 20);
    EXPECT_EQ(stagetest::DebrisCount(), 0);
    ReleaseDataModule();
}

// ---- Drawn ----

class Stg09TankDrawTest : public stagetest::PlacedDrawScene<Stg09DataOverride> {
protected:
    void SetUp() override {
        PlacedDrawScene::SetUp();
        if (HasFatalFailure()) return;
        Stg09DataOverride[int(Stg09Data::TankBase)] = &lower_.node;
        Stg09DataOverride[int(Stg09Data::TankUpper)] = &upper_.node;
        Stg09DataOverride[int(Stg09Data::CamBody)] = &lower_.node;
        Stg09DataOverride[int(Stg09Data::CamHead)] = &upper_.node;
        Stg09DataOverride[int(Stg09Data::CamHeadNode)] = &*origin_;
    }
    Task* Loaded(TaskCallback load) {
        Task* t = Placed(load, {0.0f, 0.0f, 0.0f});
        t->exec(t);
        return t;
    }
    Stg09QuadNode lower_{-0.5f, 0.5f, -1.0f, -0.2f, 255, 255, 255};
    Stg09QuadNode upper_{-0.5f, 0.5f, 0.2f, 1.0f, 255, 255, 255};
    lowtest::LowObject<VxObject> origin_;
};

// The base in its own colours, the upper part in the glow colour.
TEST_F(Stg09TankDrawTest, UpperPartDrawnInTheGlow) {
    Task* t = Loaded(&Stg09TankLoad);
    ASSERT_EQ(t->display, &Stg09TankDisplay);
    for (uint32_t glow : {kTankGlowWhite, kTankGlowRed, kTankGlowDark}) {
        SCOPED_TRACE(glow);
        std::memcpy(&t->objectWork->scale.z, &glow, sizeof glow);
        const auto frame = Drawn(t);
        EXPECT_TRUE(modeltest::Near(At(frame, 0.0f, -0.6f), 0xFFFFFFu, 8)) << std::hex << At(frame, 0.0f, -0.6f);
        EXPECT_TRUE(modeltest::Near(At(frame, 0.0f, 0.6f), glow & 0xFFFFFFu, 8)) << std::hex << At(frame, 0.0f, 0.6f);
    }
}

// The camera's head is drawn on its body until the camera is broken.
TEST_F(Stg09TankDrawTest, TheHeadGoesWithTheBreak) {
    Task* t = Loaded(&SecurityCameraLoad);
    ASSERT_EQ(t->display, &SecurityCameraDisplay);
    auto frame = Drawn(t);
    const uint32_t background = At(frame, 0.0f, 1.6f);
    EXPECT_TRUE(modeltest::Near(At(frame, 0.0f, -0.6f), 0xFFFFFFu, 8));
    EXPECT_TRUE(modeltest::Near(At(frame, 0.0f, 0.6f), 0xFFFFFFu, 8));
    t->objectWork->action = 1;
    frame = Drawn(t);
    EXPECT_TRUE(modeltest::Near(At(frame, 0.0f, -0.6f), 0xFFFFFFu, 8));
    EXPECT_EQ(At(frame, 0.0f, 0.6f), background);
}

// The upper part is drawn moved by the spring's shift, its height always down
// by the shift's size: its middle, (0, 0.6, 0) unshifted, lands at (x, 0.6 -
// |y|, z), and nothing of it stays where it stands still.
TEST_F(Stg09TankDrawTest, UpperPartDrawnAtTheSpringsShift) {
    const VxVector shifts[] = {{0.9f, 0.5f, 0.0f}, {-0.9f, -0.5f, 0.0f}, {1.0f, 0.3f, 1.2f}};
    for (const VxVector& s : shifts) {
        SCOPED_TRACE(testing::Message() << s.x << " " << s.y << " " << s.z);
        Task* t = Loaded(&Stg09TankLoad);
        ASSERT_EQ(t->display, &Stg09TankDisplay);
        TankWorkOf(t)->wobbleShift = s;
        const uint32_t glow = kTankGlowRed;
        std::memcpy(&t->objectWork->scale.z, &glow, sizeof glow);
        const auto frame = Drawn(t);
        const uint32_t background = At(frame, 2.6f, 1.9f);
        const uint32_t moved = At(frame, {s.x, 0.6f - std::fabs(s.y), s.z});
        EXPECT_TRUE(modeltest::Near(moved, glow & 0xFFFFFFu, 8)) << std::hex << moved;
        EXPECT_EQ(At(frame, 0.0f, 0.6f), background);
        EXPECT_TRUE(modeltest::Near(At(frame, 0.0f, -0.6f), 0xFFFFFFu, 8));
        FreeTask(t);
        SweepDeferredFree(1);
    }
}

// The camera's head is drawn at the head node's offset from the body, turned
// by the head's yaw: a head lying to its own +x side shows on one side of the
// offset point at yaw 0 and on the other at half a circle.
TEST_F(Stg09TankDrawTest, TheCameraHeadStandsAtItsOffsetTurnedByItsYaw) {
    Stg09QuadNode head{0.2f, 1.0f, -0.2f, 0.2f, 0, 255, 0};
    Stg09DataOverride[int(Stg09Data::CamHead)] = &head.node;
    const VxVector offset = {0.2f, 1.2f, 0.0f};
    origin_->pos[0] = offset.x;
    origin_->pos[1] = offset.y;
    origin_->pos[2] = offset.z;
    const VxVector at = {0.0f, -0.4f, 0.0f};
    const VxVector point = {at.x + offset.x, at.y + offset.y, at.z + offset.z};
    for (int32_t yaw : {0, 0x8000}) {
        SCOPED_TRACE(yaw);
        Task* t = Loaded(&SecurityCameraLoad);
        ASSERT_EQ(t->display, &SecurityCameraDisplay);
        t->objectWork->pos = at;
        t->objectWork->spare = uint16_t(yaw);
        const auto frame = Drawn(t);
        const uint32_t background = At(frame, 2.6f, 1.9f);
        const VxVector middle = stagetest::Turned(point, yaw, 0.6f, 0.0f, 0.0f);
        const VxVector other = stagetest::Turned(point, yaw + 0x8000, 0.6f, 0.0f, 0.0f);
        EXPECT_TRUE(modeltest::Near(At(frame, middle), 0x00FF00u, 8)) << std::hex << At(frame, middle);
        EXPECT_EQ(At(frame, other), background);
        // The body at the camera's own place.
        EXPECT_TRUE(modeltest::Near(At(frame, {at.x, at.y - 0.6f, at.z}), 0xFFFFFFu, 8));
        FreeTask(t);
        SweepDeferredFree(1);
    }
}

// Without models, plain boxes in the camera's plain colour stand in: the body
// 6 wide and 5 high about the camera's place (y -5 to 5), the head 3 wide and
// 3 high about the head's point (offset 14 up: y 11 to 17). The camera stands
// down the view so that both show whole.
TEST_F(Stg09TankDrawTest, TheCameraPlainBoxesStandAtTheirHeights) {
    Stg09DataOverride[int(Stg09Data::CamBody)] = nullptr;
    Stg09DataOverride[int(Stg09Data::CamHead)] = nullptr;
    origin_->pos[1] = 14.0f;
    Task* t = Loaded(&SecurityCameraLoad);
    ASSERT_EQ(t->display, &SecurityCameraDisplay);
    const VxVector at = {0.0f, -8.0f, -60.0f};
    t->objectWork->pos = at;
    const auto frame = Drawn(t);
    const uint32_t background = At(frame, 2.6f, 1.9f);
    const uint32_t plain = kSecurityCameraPlainColour & 0xFFFFFFu;
    // The head's front face (3 nearer) and the body's (6 nearer).
    for (float y : {12.0f, 14.0f, 16.0f}) {
        const uint32_t c = At(frame, {at.x, at.y + y, at.z + 3.0f});
        EXPECT_TRUE(modeltest::Near(c, plain, 8)) << y << " " << std::hex << c;
    }
    for (float y : {-4.0f, 0.0f, 4.0f}) {
        const uint32_t c = At(frame, {at.x, at.y + y, at.z + 6.0f});
        EXPECT_TRUE(modeltest::Near(c, plain, 8)) << y << " " << std::hex << c;
    }
    // Between the two and above the head: nothing.
    EXPECT_EQ(At(frame, {at.x, at.y + 8.0f, at.z + 3.0f}), background);
    EXPECT_EQ(At(frame, {at.x, at.y + 18.5f, at.z + 3.0f}), background);
}

}  // namespace
