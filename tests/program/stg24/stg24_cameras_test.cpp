// The security cameras CAMV and CAMH of stages 24 and 27, driven frame by
// frame with a stand-in player and the head part's hit flag set directly
// (or struck by the stand-in player's attack on the camera):
// CAMV at scale x 2 sways 20 about its placed height, one sway in 65,536 /
// 364 frames (trunc(2 x 65,536 / 360) = 364 a frame), its head part riding
// along; CAMH runs along its heading by its amplitude x sin(angle z x frame);
// a hit on the head adds 20 once, flies one piece and plays the break sound
// of material kind 1, while a hit flag on the camera itself breaks nothing;
// broken, CAMV still blocks as its sphere and CAMH not; the destructor keeps a
// broken camera in the slot's saved byte, and a camera made again from it
// comes back broken without scoring again. Drawn (pixels): the mount, head
// and lamp of an intact camera and the mount alone once it respawns broken;
// CAMH's lamp lowered 3.5 a step, 0, 1, 2, 3, 4, 3, 2, 1 over 160 frames, dark
// as it changes step; stage 27's lamp drawn without fog, stage 24's fogged;
// the sample tree's camera nodes found at their places.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "port/qtx_datadll.h"
#include "port/vx_object.h"
#include "port/vx_view.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/main_gc.h"
#include "src/kernel/particlecore.h"
#include "src/kernel/world_freeze.h"
#include "src/land/c_colli.h"
#include "src/object/crash3d.h"
#include "src/object/o_break.h"
#include "src/object/set.h"
#include "src/player/score.h"
#include "src/sound/sound.h"
#include "src/stagecommon/security_cameras.h"
#include "tests/support/plain_sound_table.h"
#include "tests/support/resource_tree.h"
#include "tests/support/scenery_scene.h"
#include "tests/support/stage_draw_scene.h"
#include "tests/support/stage_object_probes.h"
#include "tools/fixture/pe_writer.h"
#include "tools/fixture/sample_stage24_cameras.h"

namespace {

constexpr double kTurn = 2.0 * 3.14159265358979;

class Stg24CamerasTest : public scenerytest::SceneryScene {
protected:
    void SetUp() override {
        SceneryScene::SetUp();
        if (HasFatalFailure()) return;
        for (auto& o : SecurityCameraOverride) o = nullptr;
        SecurityCameraOverride[int(SecurityCameraItem::VHead)] = &vHead_.node;
        SecurityCameraOverride[int(SecurityCameraItem::HHead)] = &hHead_.node;
        vHead_.node.pos[0] = 20.0f;
        vHead_.node.pos[2] = 1.0f;
        hHead_.node.pos[0] = 13.0f;
        hHead_.node.pos[1] = -14.5f;
        ResetStageCounters();
        CreateParticleCoreTask();
        ExecTaskLevel(1);
        sound_.Start({0, 1, 8}, 64);
        ResetSoundCallRecord();
        savedFrame_ = GlobalFrameCounter;
        GlobalFrameCounter = 0;
    }
    void TearDown() override {
        GlobalFrameCounter = savedFrame_;
        sound_.Stop();
        for (auto& o : SecurityCameraOverride) o = nullptr;
        SceneryScene::TearDown();
    }
    void Frame() {
        ExecTaskLevel(2);
        ExecTaskLevel(3);
        for (Task* p : players_)
            if (p != nullptr) CollisionRegister(p);
        CollisionPass();
        SweepDeferredFree(0);
    }
    Task* Loaded(TaskCallback load, VxVector at, VxAngle3 ang, VxVector scale) {
        Task* t = Place(load, at, ang);
        t->objectWork->scale = scale;
        Frame();
        return t;
    }
    static int BreakSounds() { return stagetest::EffectsPlaying(BreakSoundEffect(kSecurityCameraBreakKind)); }
    static void StrikeHead(Task* camera) {
        ASSERT_NE(camera->child, nullptr);
        camera->child->objectWork->flags |= kBreakablePartHitFlag;
    }
    // Whether player 0's record saw `t` in the last pass.
    bool PlayerTouched(const Task* t) const {
        const CollisionRecord* r = player_->objectWork->collision;
        for (const CollisionHit& h : r->hits)
            if (h.partnerShape != 0xFF && h.partner == t) return true;
        return false;
    }

    stagetest::ColourQuadNode vHead_{-3.0f, 3.0f, -3.0f, 3.0f, 40, 80, 255};
    stagetest::ColourQuadNode hHead_{-3.0f, 3.0f, -3.0f, 3.0f, 40, 80, 255};
    soundtest::PlainSoundTables sound_;
    uint32_t savedFrame_ = 0;
};

// CAMV at scale x 2: y = centre + 20 sin(364 f) (65,536 units a turn), the
// head part at the head's height (its node at (20, 0, 1) of the mount); the
// sway stays within 20 of the centre, reaches it at both ends, and comes back
// to the centre after 180 frames (364 x 180 = 65,520, 16 units short).
TEST_F(Stg24CamerasTest, CamVSwaysTwentyAboutItsHeight) {
    const VxVector at = {30.0f, 100.0f, -40.0f};
    Task* cam = Loaded(&LoadObjectCamV, at, {0, 0x2000, 0}, {2.0f, 0.0f, 0.0f});
    ASSERT_EQ(cam->exec, &ObjectCamVExec);
    EXPECT_EQ(cam->objectWork->scale.y, 100.0f);
    float low = 1e9f, high = -1e9f;
    for (uint32_t f = 0; f <= 360; ++f) {
        GlobalFrameCounter = f;
        Frame();
        const double want = 100.0 + 20.0 * std::sin(kTurn * double((364u * f) & 0xFFFFu) / 65536.0);
        const float y = cam->objectWork->pos.y;
        ASSERT_NEAR(y, want, 0.02) << f;
        low = std::min(low, y);
        high = std::max(high, y);
        ASSERT_NE(cam->child, nullptr);
        const VxVector head = stagetest::Turned({at.x, y, at.z}, 0x2000, 20.0f, 0.0f, 1.0f);
        ASSERT_NEAR(cam->child->objectWork->pos.y, head.y, 1e-3f) << f;
        ASSERT_NEAR(cam->child->objectWork->pos.x, head.x, 1e-3f) << f;
        ASSERT_NEAR(cam->child->objectWork->pos.z, head.z, 1e-3f) << f;
    }
    EXPECT_NEAR(high, 120.0f, 0.02f);
    EXPECT_NEAR(low, 80.0f, 0.02f);
    EXPECT_NEAR(CamVSwayY(100.0f, 2.0f, 180), 100.0f, 0.04f);
    EXPECT_NEAR(CamVSwayY(100.0f, 2.0f, 45), 120.0f, 0.02f);
    EXPECT_NEAR(CamVSwayY(100.0f, 2.0f, 135), 80.0f, 0.02f);
}

// CAMH: the position is (centre x, y, centre z) + (s, 0, 0) turned about Y
// by the heading, s = scale x sin(angle z x f); y stays put.
TEST_F(Stg24CamerasTest, CamHRunsAlongItsHeading) {
    const VxVector at = {-20.0f, 15.0f, 60.0f};
    Task* cam = Loaded(&LoadObjectCamH, at, {0, 0x4000, 0x100}, {30.0f, 0.0f, 0.0f});
    ASSERT_EQ(cam->exec, &ObjectCamHExec);
    for (uint32_t f : {1u, 17u, 64u, 100u, 200u, 255u}) {
        GlobalFrameCounter = f;
        Frame();
        const double s = 30.0 * std::sin(kTurn * double((0x100u * f) & 0xFFFFu) / 65536.0);
        const VxVector want = stagetest::Turned(at, 0x4000, float(s), 0.0f, 0.0f);
        EXPECT_NEAR(cam->objectWork->pos.x, want.x, 0.02f) << f;
        EXPECT_EQ(cam->objectWork->pos.y, at.y) << f;
        EXPECT_NEAR(cam->objectWork->pos.z, want.z, 0.02f) << f;
        const VxVector head = stagetest::Turned(cam->objectWork->pos, 0x4000, 13.0f, -14.5f, 0.0f);
        EXPECT_NEAR(cam->child->objectWork->pos.x, head.x, 1e-3f) << f;
        EXPECT_NEAR(cam->child->objectWork->pos.y, head.y, 1e-3f) << f;
        EXPECT_NEAR(cam->child->objectWork->pos.z, head.z, 1e-3f) << f;
    }
}

// A hit on the head: the part reports it, and on the camera's next frame 20
// points, one piece, the break sound of kind 1; nothing more later, also when
// the next-action byte is set again.
TEST_F(Stg24CamerasTest, AHeadHitScoresTwentyOnce) {
    for (TaskCallback load : {&LoadObjectCamV, &LoadObjectCamH}) {
        SCOPED_TRACE(load == &LoadObjectCamV ? "CAMV" : "CAMH");
        ResetStageCounters();
        const int sounds = BreakSounds();
        Task* cam = Loaded(load, {0.0f, 0.0f, 0.0f}, {0, 0, 0x80}, {2.0f, 0.0f, 0.0f});
        StrikeHead(cam);
        Frame();  // the part marks the camera and goes
        EXPECT_NE(cam->objectWork->nextAction, 0);
        EXPECT_EQ(LiveCounters.score, 0);
        EXPECT_EQ(cam->objectWork->action, 0);
        Frame();
        EXPECT_EQ(cam->objectWork->action, 1);
        EXPECT_EQ(LiveCounters.score, kSecurityCameraScore);
        EXPECT_EQ(stagetest::DebrisCount(), 1);
        EXPECT_EQ(BreakSounds(), sounds + 1);
        cam->objectWork->nextAction = 1;
        for (int i = 0; i < 20; ++i) Frame();
        EXPECT_EQ(LiveCounters.score, 20);
        EXPECT_LE(BreakSounds(), sounds + 1);
        EXPECT_TRUE(stagetest::Children(cam).empty());
        ResetWorld();
        SecurityCameraOverride[int(SecurityCameraItem::VHead)] = &vHead_.node;
        SecurityCameraOverride[int(SecurityCameraItem::HHead)] = &hHead_.node;
    }
}

// A hit flag on the camera itself (no head part reporting) is no hit: the
// camera stays whole and scores nothing; its head part is still there.
TEST_F(Stg24CamerasTest, AHitWithoutTheHeadPartIsNoHit) {
    Task* cam = Loaded(&LoadObjectCamV, {0.0f, 0.0f, 0.0f}, {0, 0, 0}, {2.0f, 0.0f, 0.0f});
    for (int i = 0; i < 5; ++i) {
        cam->objectWork->flags |= kBreakablePartHitFlag;
        Frame();
    }
    EXPECT_EQ(cam->objectWork->action, 0);
    EXPECT_EQ(LiveCounters.score, 0);
    EXPECT_EQ(BreakSounds(), 0);
    EXPECT_EQ(stagetest::Children(cam).size(), 1u);
}

// A player in an attacking action (the hero's spin, 64, or his kick, 66)
// whose body touches an intact camera's sphere strikes its head: the head part
// reports the hit (bit 0 of the camera's next-action byte) and goes,
// nothing scored yet; on the camera's next frame 20 points, one piece, one
// break sound. Touching it on in the attack, nothing more: a broken CAMV
// still meets the player, a broken CAMH no longer.
TEST_F(Stg24CamerasTest, AnAttackingPlayersTouchBreaksTheCameraOnce) {
    struct Case {
        TaskCallback load;
        uint8_t action;
    } const cases[] = {{&LoadObjectCamV, 64}, {&LoadObjectCamV, 66}, {&LoadObjectCamH, 64}, {&LoadObjectCamH, 66}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.load == &LoadObjectCamV ? "CAMV" : "CAMH") << " action "
                                        << int(c.action));
        ResetStageCounters();
        ResetSoundCallRecord();
        const int sounds = BreakSounds();
        const VxVector at = {0.0f, 200.0f, 0.0f};
        Task* cam = Loaded(c.load, at, {0, 0, 0}, {0.0f, 0.0f, 0.0f});
        ASSERT_EQ(stagetest::Children(cam).size(), 1u);
        SetPlayer(0, c.action, {at.x + 6.0f, at.y, at.z});
        int frames = 0;
        while (cam->objectWork->nextAction == 0 && frames < 4) {
            Frame();
            ++frames;
        }
        ASSERT_EQ(cam->objectWork->nextAction, 0x01) << "after " << frames << " frames";
        EXPECT_EQ(LiveCounters.score, 0);
        EXPECT_EQ(cam->objectWork->action, 0);
        Frame();
        EXPECT_EQ(cam->objectWork->action, 1);
        EXPECT_EQ(LiveCounters.score, kSecurityCameraScore);
        EXPECT_EQ(stagetest::DebrisCount(), 1);
        EXPECT_EQ(BreakSounds(), sounds + 1);
        for (int i = 0; i < 20; ++i) Frame();
        EXPECT_EQ(PlayerTouched(cam), c.load == &LoadObjectCamV);
        EXPECT_TRUE(stagetest::Children(cam).empty());
        EXPECT_EQ(LiveCounters.score, kSecurityCameraScore);
        EXPECT_EQ(stagetest::DebrisCount(), 1);
        EXPECT_LE(BreakSounds(), sounds + 1);
        ResetWorld();
        SecurityCameraOverride[int(SecurityCameraItem::VHead)] = &vHead_.node;
        SecurityCameraOverride[int(SecurityCameraItem::HHead)] = &hHead_.node;
    }
}

// A player touching an intact camera without attacking (standing, walking)
// breaks nothing: the head part stays, nothing is scored or played; nor does
// an attacking player touching a camera that respawned broken.
TEST_F(Stg24CamerasTest, ATouchWithoutAnAttackOrOnABrokenCameraBreaksNothing) {
    struct Case {
        TaskCallback load;
        uint8_t action;
        bool broken;
    } const cases[] = {
        {&LoadObjectCamV, 0, false}, {&LoadObjectCamV, 1, false}, {&LoadObjectCamH, 0, false},
        {&LoadObjectCamH, 1, false}, {&LoadObjectCamV, 64, true}, {&LoadObjectCamV, 66, true},
        {&LoadObjectCamH, 64, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.load == &LoadObjectCamV ? "CAMV" : "CAMH") << " action " << int(c.action)
                                        << " broken " << c.broken);
        ResetStageCounters();
        const int sounds = BreakSounds();
        const VxVector at = {0.0f, 200.0f, 0.0f};
        Task* cam = Place(c.load, at, {0, 0, 0});
        cam->objectWork->scale = {0.0f, 0.0f, 0.0f};
        if (c.broken) cam->setEntry->savedByte = 1;
        Frame();
        SetPlayer(0, c.action, {at.x + 6.0f, at.y, at.z});
        for (int i = 0; i < 10; ++i) Frame();
        if (!c.broken) {
            EXPECT_TRUE(PlayerTouched(cam));
            EXPECT_EQ(cam->objectWork->action, 0);
            EXPECT_EQ(cam->objectWork->nextAction, 0);
            EXPECT_EQ(stagetest::Children(cam).size(), 1u);
        } else {
            EXPECT_EQ(cam->objectWork->action, 1);
        }
        EXPECT_EQ(LiveCounters.score, 0);
        EXPECT_EQ(stagetest::DebrisCount(), 0);
        EXPECT_EQ(BreakSounds(), sounds);
        ResetWorld();
        SecurityCameraOverride[int(SecurityCameraItem::VHead)] = &vHead_.node;
        SecurityCameraOverride[int(SecurityCameraItem::HHead)] = &hHead_.node;
    }
}

// The destructor keeps a broken camera in the slot's saved byte (an intact
// one leaves it 0); made again from that slot the camera is broken from its
// load, stands still and scores nothing.
TEST_F(Stg24CamerasTest, ARespawnedBrokenCameraStaysBroken) {
    Task* whole = Loaded(&LoadObjectCamV, {0.0f, 50.0f, 0.0f}, {0, 0, 0}, {2.0f, 0.0f, 0.0f});
    SetObjectSlot* wholeSlot = whole->setEntry;
    FreeTask(whole);
    SweepDeferredFree(1);
    EXPECT_EQ(wholeSlot->savedByte, 0);

    Task* cam = Loaded(&LoadObjectCamV, {0.0f, 50.0f, 0.0f}, {0, 0, 0}, {2.0f, 0.0f, 0.0f});
    SetObjectSlot* slot = cam->setEntry;
    StrikeHead(cam);
    Frame();
    Frame();
    ASSERT_EQ(LiveCounters.score, 20);
    FreeTask(cam);
    SweepDeferredFree(1);
    EXPECT_EQ(slot->savedByte, 1);
    Task* again = CreateTaskWithWorks(kTaskWorkObject, 2, &LoadObjectCamV, "camera again");
    again->setEntry = slot;
    slot->task = again;
    again->objectWork->pos = {0.0f, 50.0f, 0.0f};
    again->objectWork->scale = {2.0f, 0.0f, 0.0f};
    Frame();
    EXPECT_EQ(again->objectWork->action, 1);
    for (uint32_t f : {10u, 45u, 90u}) {
        GlobalFrameCounter = f;
        Frame();
        EXPECT_EQ(again->objectWork->pos.y, 50.0f);
    }
    EXPECT_EQ(LiveCounters.score, 20);
    EXPECT_EQ(BreakSounds(), 1);
}

// Broken, a CAMV still registers its sphere (radius 8.5, class 4): the
// player 6 from it meets it; a broken CAMH registers nothing and the player
// meets nothing. Intact, both block.
TEST_F(Stg24CamerasTest, ABrokenCamVStillBlocksACamHNot) {
    struct Case {
        TaskCallback load;
        bool broken, blocks;
    } const cases[] = {
        {&LoadObjectCamV, false, true},
        {&LoadObjectCamV, true, true},
        {&LoadObjectCamH, false, true},
        {&LoadObjectCamH, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.load == &LoadObjectCamV ? "CAMV" : "CAMH") << " broken " << c.broken);
        const VxVector at = {0.0f, 200.0f, 0.0f};
        Task* cam = Place(c.load, at, {0, 0, 0});
        cam->objectWork->scale = {0.0f, 0.0f, 0.0f};
        if (c.broken) cam->setEntry->savedByte = 1;
        Frame();
        ASSERT_EQ(cam->objectWork->collision != nullptr, true);
        EXPECT_EQ(cam->objectWork->collision->collisionClass, 4);
        EXPECT_EQ(cam->objectWork->collision->shapes[0].a, 8.5f);
        SetPlayer(0, 0, {at.x + 6.0f, at.y, at.z});
        Frame();
        Frame();
        EXPECT_EQ(PlayerTouched(cam), c.blocks);
        EXPECT_EQ(CollisionGetHitCount(cam) > 0, c.blocks);
        ResetWorld();
        SecurityCameraOverride[int(SecurityCameraItem::VHead)] = &vHead_.node;
        SecurityCameraOverride[int(SecurityCameraItem::HHead)] = &hHead_.node;
    }
}

// CAMH's lamp: lowered by 3.5 x 0, 1, 2, 3, 4, 3, 2, 1 over the 160 frames;
// the fade by u = t mod 20: 1 - u / 3 for 0 to 2, 0 from 3 to 15, (u - 15) / 3
// for 16 and 17, 1 for 18 and 19.
TEST_F(Stg24CamerasTest, CamHLampDropTable) {
    const int steps[8] = {0, 1, 2, 3, 4, 3, 2, 1};
    for (uint32_t t = 0; t < 320; ++t) ASSERT_EQ(CamHLampStep(t), steps[(t % 160) / 20]) << t;
    const float fades[20] = {1.0f, 2.0f / 3.0f, 1.0f / 3.0f, 0, 0, 0, 0,           0,           0,    0,
                             0,    0,           0,           0, 0, 0, 1.0f / 3.0f, 2.0f / 3.0f, 1.0f, 1.0f};
    for (uint32_t t = 0; t < 160; ++t) ASSERT_NEAR(CamHLampFade(t), fades[t % 20], 1e-6f) << t;
}

// The sample tree's camera records: mounts, heads, lamps and the list for
// stages 24 and 27, the heads at (20, 0, 1) and (13, -14.5, 0) of their
// mounts; stage 55 reads stage 27's.
TEST_F(Stg24CamerasTest, TheSampleCameraNodesAreFoundAtTheirPlaces) {
    for (auto& o : SecurityCameraOverride) o = nullptr;
    testtree::ResourceTree tree;
    fixture::PeDataModuleBuilder b;
    fixture::AddStage24CameraData(b, {"cam_tex"});
    fixture::AddStage27CameraData(b, {"cam_tex"});
    tree.Write("resource/gd_PC/DLL/Win32/Data_DLL.dll", b.Build());
    ASSERT_EQ(LoadDataModule(), 1);
    for (int32_t stage : {24, 27, 55}) {
        SCOPED_TRACE(stage);
        CurrentStage = int16_t(stage);
        Task* v = Loaded(&LoadObjectCamV, {0.0f, 0.0f, 0.0f}, {0, 0, 0}, {0.0f, 0.0f, 0.0f});
        Task* h = Loaded(&LoadObjectCamH, {100.0f, 0.0f, 0.0f}, {0, 0, 0}, {0.0f, 0.0f, 0.0f});
        EXPECT_NEAR(v->child->objectWork->pos.x, 20.0f, 1e-4f);
        EXPECT_NEAR(v->child->objectWork->pos.z, 1.0f, 1e-4f);
        EXPECT_NEAR(h->child->objectWork->pos.x, 113.0f, 1e-4f);
        EXPECT_NEAR(h->child->objectWork->pos.y, -14.5f, 1e-4f);
        FreeTask(v);
        FreeTask(h);
        SweepDeferredFree(1);
    }
    EXPECT_NE(SecurityCameraItemName(24, SecurityCameraItem::VHead), nullptr);
    EXPECT_STREQ(SecurityCameraItemName(27, SecurityCameraItem::HLamp), "korvaleStg27CameraHLamp");
    ReleaseDataModule();
}

// ---- Drawn ----

class Stg24CamerasDrawTest : public stagetest::PlacedDrawScene<SecurityCameraOverride> {
protected:
    void SetUp() override {
        PlacedDrawScene::SetUp();
        if (HasFatalFailure()) return;
        savedStage_ = CurrentStage;
        CurrentStage = 24;
        savedFrame_ = GlobalFrameCounter;
        SecurityCameraOverride[int(SecurityCameraItem::VMount)] = &mount_.node;
        SecurityCameraOverride[int(SecurityCameraItem::HMount)] = &mount_.node;
        SecurityCameraOverride[int(SecurityCameraItem::VHead)] = &head_.node;
        SecurityCameraOverride[int(SecurityCameraItem::HHead)] = &head_.node;
        SecurityCameraOverride[int(SecurityCameraItem::VLamp)] = &lamp_.node;
        SecurityCameraOverride[int(SecurityCameraItem::HLamp)] = &lamp_.node;
    }
    void TearDown() override {
        vxFogSettings.mode = 0;
        vxFogSettings.enable = 0;
        vxSetFog(0, 0.0f, 0.0f, 0);
        GlobalFrameCounter = savedFrame_;
        CurrentStage = savedStage_;
        PlacedDrawScene::TearDown();
    }
    // Fog on (linear, green, full from a depth of 1) as the stage keeps it.
    static void FogOn() {
        vxFogSettings.lock = 0;
        vxFogSettings.mode = 1;
        vxFogSettings.start = 0.5f;
        vxFogSettings.end = 1.0f;
        vxFogSettings.color = 0xFF00FF00u;
        vxFogSettings.enable = 1;
        vxApplyFog();
    }
    void PlaceNodes(VxVector head, VxVector lamp) {
        head_.node.pos[0] = head.x;
        head_.node.pos[1] = head.y;
        head_.node.pos[2] = head.z;
        lamp_.node.pos[0] = lamp.x;
        lamp_.node.pos[1] = lamp.y;
        lamp_.node.pos[2] = lamp.z;
    }
    Task* Loaded(TaskCallback load, VxVector at) {
        Task* t = Placed(load, at);
        t->exec(t);
        return t;
    }
    // The mount grey, the head blue, the lamp white (tinted by its colour).
    stagetest::ColourQuadNode mount_{-4.0f, 4.0f, -4.0f, 4.0f, 128, 128, 128};
    stagetest::ColourQuadNode head_{-2.0f, 2.0f, -2.0f, 2.0f, 40, 80, 255};
    stagetest::ColourQuadNode lamp_{-1.0f, 1.0f, -1.0f, 1.0f, 255, 255, 255};
    int16_t savedStage_ = 0;
    uint32_t savedFrame_ = 0;
};

// Intact: mount, head and lamp; made again from a slot that keeps it broken:
// the mount alone.
TEST_F(Stg24CamerasDrawTest, ARespawnShowsTheMountAlone) {
    PlaceNodes({12.0f, 0.0f, 0.0f}, {12.0f, 6.0f, 0.0f});
    const VxVector at = {-6.0f, 0.0f, -45.0f};
    GlobalFrameCounter = 30;  // the CAMV lamp lit (the blink's white part)
    Task* cam = Loaded(&LoadObjectCamV, at);
    cam->objectWork->scale = {0.0f, 0.0f, 0.0f};
    const auto whole = Drawn(cam);
    EXPECT_TRUE(modeltest::Near(At(whole, at), 0x808080u, 8)) << std::hex << At(whole, at);
    EXPECT_TRUE(modeltest::Near(At(whole, {at.x + 12.0f, at.y, at.z}), 0x2850FFu, 8));
    EXPECT_TRUE(modeltest::Near(At(whole, {at.x + 12.0f, at.y + 6.0f, at.z}), 0xFFFFFFu, 8));

    Task* broken = Placed(&LoadObjectCamV, at);
    broken->setEntry->savedByte = 1;
    broken->exec(broken);
    EXPECT_EQ(broken->objectWork->action, 1);
    const auto mount = Drawn(broken);
    EXPECT_TRUE(modeltest::Near(At(mount, at), 0x808080u, 8));
    EXPECT_EQ(At(mount, {at.x + 12.0f, at.y, at.z}), 0u);
    EXPECT_EQ(At(mount, {at.x + 12.0f, at.y + 6.0f, at.z}), 0u);
}

// CAMH's lamp at frame t: lowered by 3.5 x step, lit in the middle of each
// step (t mod 20 = 10), dark as the step changes (t mod 20 = 0).
TEST_F(Stg24CamerasDrawTest, CamHLampDropsInSteps) {
    PlaceNodes({13.0f, -14.5f, 0.0f}, {22.0f, 0.0f, 0.0f});
    const VxVector at = {-10.0f, 5.0f, -45.0f};
    Task* cam = Loaded(&LoadObjectCamH, at);
    cam->objectWork->scale = {0.0f, at.x, at.z};
    const int steps[8] = {0, 1, 2, 3, 4, 3, 2, 1};
    for (int k = 0; k < 8; ++k) {
        SCOPED_TRACE(k);
        GlobalFrameCounter = uint32_t(20 * k + 10);
        const auto frame = Drawn(cam);
        const float y = at.y - 3.5f * float(steps[k]);
        EXPECT_TRUE(modeltest::Near(At(frame, {at.x + 22.0f, y, at.z}), 0xFFFFFFu, 8))
            << std::hex << At(frame, {at.x + 22.0f, y, at.z});
        if (steps[k] != 0) EXPECT_EQ(At(frame, {at.x + 22.0f, at.y + 0.9f, at.z}), 0u);
    }
    GlobalFrameCounter = 40;  // step 2 begins: the lamp dark
    const auto dark = Drawn(cam);
    EXPECT_TRUE(stagetest::NearGrey(At(dark, {at.x + 22.0f, at.y - 7.0f, at.z}), 16, 6));
}

// Fog on (green, full from a depth of 1): stage 24's lamp is fogged like the
// mount; stage 27's (and stage 55's) lamp is drawn without fog, the mount
// fogged.
TEST_F(Stg24CamerasDrawTest, Stage27DrawsItsLampWithoutFog) {
    PlaceNodes({12.0f, 0.0f, 0.0f}, {12.0f, 6.0f, 0.0f});
    const VxVector at = {-6.0f, 0.0f, -45.0f};
    GlobalFrameCounter = 30;
    for (int16_t stage : {24, 27, 55}) {
        SCOPED_TRACE(stage);
        CurrentStage = stage;
        Task* cam = Loaded(&LoadObjectCamV, at);
        cam->objectWork->scale = {0.0f, 0.0f, 0.0f};
        FogOn();
        const auto frame = Drawn(cam);
        EXPECT_EQ(vxFogSettings.enable, 1);
        const uint32_t mount = At(frame, at);
        const uint32_t lamp = At(frame, {at.x + 12.0f, at.y + 6.0f, at.z});
        EXPECT_TRUE(modeltest::Near(mount, 0x00FF00u, 10)) << std::hex << mount;
        if (stage == 24) EXPECT_TRUE(modeltest::Near(lamp, 0x00FF00u, 10)) << std::hex << lamp;
        else EXPECT_TRUE(modeltest::Near(lamp, 0xFFFFFFu, 8)) << std::hex << lamp;
        vxFogSettings.mode = 0;
        vxFogSettings.enable = 0;
        vxSetFog(0, 0.0f, 0.0f, 0);
    }
}

}  // namespace
