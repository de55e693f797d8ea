// Stage 32's shutters: a BIGSHUTTER with its switch held on opens in 195
// frames (the inner panels retract over 130, then the leaves slide out) with
// one opening sound and a rumble for the players within 200, and is then gone
// for good; switched off midway it snaps shut; its solid halves exist only
// with a player within 200 and within 50 in height; METEOSHUT opens only on a
// hit by a kind-19 shape (the big meteor's), and the destructors clear the
// work slots they free.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "port/vx_object.h"
#include "src/land/c_colli.h"
#include "src/land/land.h"
#include "src/object/o_switch.h"
#include "src/object/set.h"
#include "src/player/player.h"
#include "src/sound/sound.h"
#include "src/stg32/shutters32.h"
#include "src/stg32/stg32_objects_data.h"
#include "port/vx_dlist.h"
#include "src/kernel/vx_sortqueue.h"
#include "tests/support/effect_scene.h"
#include "tests/support/fire_kinds_scene.h"
#include "tests/support/low_object.h"
#include "tests/support/model_scene.h"
#include "tests/support/scenery_scene.h"

namespace {

using scenerytest::SolidSquare;

constexpr uint8_t kShutterSwitch = 3;

class Stg32ShuttersTest : public firetest::FireScene {
protected:
    void SetUp() override {
        FireScene::SetUp();
        if (HasFatalFailure()) return;
        for (auto& o : Stg32ItemOverride) o = nullptr;
        ClearSwitchChannelStates();
        // The collision tree: four leaves 97.5 out, each with its inner panel 65 inward.
        const float leafAt[4][2] = {{0.0f, 97.5f}, {97.5f, 0.0f}, {0.0f, -97.5f}, {-97.5f, 0.0f}};
        for (int i = 0; i < 4; ++i) {
            VxObject& leaf = leaves_[i].node;
            VxObject& panel = panels_[i].node;
            leaf.pos[0] = leafAt[i][0];
            leaf.pos[2] = leafAt[i][1];
            panel.pos[0] = -leafAt[i][0] / 97.5f * 65.0f;
            panel.pos[2] = -leafAt[i][1] / 97.5f * 65.0f;
            leaf.child = &panel;
            leaf.sibling = i < 3 ? &leaves_[i + 1].node : nullptr;
        }
        Stg32ItemOverride[int(Stg32Item::BigShutterSolid)] = &leaves_[0].node;
        Stg32ItemOverride[int(Stg32Item::MeteoShutSolidClosed)] = &closed_.node;
        Stg32ItemOverride[int(Stg32Item::MeteoShutSolidOpen)] = &open_.node;
    }
    void TearDown() override {
        ClearSwitchChannelStates();
        FreeEverything();
        EXPECT_EQ(LandDynamicCount, 0);
        for (auto& o : Stg32ItemOverride) o = nullptr;
        FireScene::TearDown();
    }
    Task* Shutter(VxVector at) {
        Task* t = Load(&stg32::LoadBigShutter, at, {0, 0, 0}, {kShutterSwitch, 0, 0});
        if (t != nullptr) t->setEntry->unloadRangeSquared = 1.0e8f;
        return t;
    }
    static int Children(const Task* t) {
        int n = 0;
        if (Task* c = t->child) {
            Task* x = c;
            do {
                ++n;
                x = x->next;
            } while (x != nullptr && x != c);
        }
        return n;
    }
    SolidSquare leaves_[4] = {{10, 40, 20}, {10, 40, 20}, {10, 40, 20}, {10, 40, 20}};
    SolidSquare panels_[4] = {{10, 40, 20}, {10, 40, 20}, {10, 40, 20}, {10, 40, 20}};
    SolidSquare closed_{30, 80, 50}, open_{30, 2, 50};
};

// Switch on from frame 1: the panels reach 65 on frame 130 (0.5 a frame), the
// leaves start on that frame and reach 65.5 on frame 195, when the placement
// is destroyed for good. Until then the leaves stay where they are. One
// opening sound and one rumble (player 0 within 200; player 1 far away).
TEST_F(Stg32ShuttersTest, ASwitchHeldOnOpensTheShutterIn195Frames) {
    MakePlayer(1);
    const VxVector centre = {100.0f, 0.0f, 50.0f};
    PlayerAt({100.0f, 120.0f, 50.0f}, 0);  // within 200, but not within 50 in height
    Task* t = Shutter(centre);
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(t->exec, &stg32::BigShutterExec);
    SwitchChannelStates[kShutterSwitch] = kSwitchChannelOn;
    ResetSoundCallRecord();
    const VxObject* leaf = &leaves_[0].node;
    for (int f = 1; f <= 195; ++f) {
        t->exec(t);
        if (f == 1) EXPECT_EQ(SoundCallSequence(), (std::vector<std::string>{"PlaySoundEffectAt", "VibrateDecay"}));
        if (f == 65) {
            EXPECT_FLOAT_EQ(stg32::ShutterPanelOpening(t), 32.5f);
            EXPECT_FLOAT_EQ(stg32::ShutterLeafOpening(t), 0.0f);
            const VxVector l = stg32::PlaceBigShutterHalf(t, leaf, nullptr);
            const VxVector p = stg32::PlaceBigShutterHalf(t, leaf, leaf->child.get());
            EXPECT_FLOAT_EQ(l.z, 50.0f + 97.5f);
            EXPECT_FLOAT_EQ(p.z, 50.0f + 97.5f - 65.0f + 32.5f);
            EXPECT_FLOAT_EQ(p.x, 100.0f);
        }
        if (f == 129) EXPECT_FLOAT_EQ(stg32::ShutterPanelOpening(t), 64.5f);
        if (f == 130) {
            EXPECT_FLOAT_EQ(stg32::ShutterPanelOpening(t), 65.0f);
            EXPECT_FLOAT_EQ(stg32::ShutterLeafOpening(t), 1.0f);
        }
        if (f == 194) {
            EXPECT_FLOAT_EQ(stg32::ShutterLeafOpening(t), 65.0f);
            EXPECT_EQ(t->exec, &stg32::BigShutterExec);
            EXPECT_EQ(t->objectWork->action, 1);
            // The panel has retracted into its leaf: both at the leaf's point.
            const VxVector l = stg32::PlaceBigShutterHalf(t, leaf, nullptr);
            const VxVector p = stg32::PlaceBigShutterHalf(t, leaf, leaf->child.get());
            EXPECT_FLOAT_EQ(l.z, 50.0f + 97.5f + 65.0f);
            EXPECT_FLOAT_EQ(p.z, l.z);
        }
    }
    EXPECT_EQ(t->exec, &FreeTask);
    EXPECT_EQ(t->objectWork->action, 2);
    EXPECT_EQ(t->setEntry->flags & (kSetSlotActive | kSetSlotLoaded), 0);
    EXPECT_EQ(Calls("PlaySoundEffectAt"), 1);
    EXPECT_EQ(Calls("VibrateDecay"), 1);
}

// Switched off after 150 frames (the leaves 21 out: they started on frame 130), the shutter is closed at once; on
// again, it starts over with its sound.
TEST_F(Stg32ShuttersTest, SwitchedOffMidwayItSnapsShut) {
    Task* t = Shutter({0.0f, 0.0f, 0.0f});
    ASSERT_NE(t, nullptr);
    PlayerAt({0.0f, 300.0f, 0.0f});
    SwitchChannelStates[kShutterSwitch] = kSwitchChannelOn;
    for (int f = 0; f < 150; ++f) t->exec(t);
    EXPECT_FLOAT_EQ(stg32::ShutterLeafOpening(t), 21.0f);
    SwitchChannelStates[kShutterSwitch] = kSwitchChannelChanged;
    t->exec(t);
    EXPECT_EQ(t->objectWork->action, 0);
    EXPECT_FLOAT_EQ(stg32::ShutterPanelOpening(t), 0.0f);
    EXPECT_FLOAT_EQ(stg32::ShutterLeafOpening(t), 0.0f);
    SwitchChannelStates[kShutterSwitch] = kSwitchChannelOn;
    ResetSoundCallRecord();
    t->exec(t);
    EXPECT_FLOAT_EQ(stg32::ShutterPanelOpening(t), 0.5f);
    EXPECT_EQ(Calls("PlaySoundEffectAt"), 1);
    EXPECT_EQ(t->exec, &stg32::BigShutterExec);
}

// Eight halves (a leaf and its panel for each of the four leaves), entered as
// solid ground, exist exactly while a player is within 200 of the centre and
// within 50 in height; they go together.
TEST_F(Stg32ShuttersTest, TheHalvesExistOnlyWithAPlayerNear) {
    Task* t = Shutter({0.0f, 0.0f, 0.0f});
    ASSERT_NE(t, nullptr);
    struct Case {
        VxVector at;
        int halves;
    };
    for (const Case& k :
         {Case{{0.0f, 49.0f, 150.0f}, 8}, Case{{0.0f, 51.0f, 150.0f}, 0}, Case{{0.0f, -49.0f, 150.0f}, 8},
          Case{{0.0f, 0.0f, 210.0f}, 0}, Case{{140.0f, 0.0f, 140.0f}, 8}}) {
        SCOPED_TRACE(k.at.y);
        PlayerAt(k.at);
        for (int f = 0; f < 3; ++f) Step();
        EXPECT_EQ(Children(t), k.halves);
        EXPECT_EQ(LandDynamicCount, k.halves);
        if (k.halves == 0) continue;
        int leaves = 0;
        for (int i = 0; i < LandDynamicCount; ++i) {
            const DynamicCollisionEntry& e = LandDynamicList[i];
            EXPECT_EQ(e.owner->parent, t);
            EXPECT_EQ(e.attributes & ~kLandRotatedCentre, 0x48000001u);  // radius 20 + 15
            EXPECT_EQ(e.object->flags & 0x13u, 0x10u);
            leaves += e.owner->objectWork->nextAction;
        }
        EXPECT_EQ(leaves, 4);
    }
}

// The attribute of the node copies by the model's radius r + 15.
TEST_F(Stg32ShuttersTest, ShutterSolidsTakeTheirSizeClass) {
    struct Case {
        float radius;
        uint32_t attribute;
    };
    for (const Case& k : {Case{186.0f, 0x08000001u}, Case{185.0f, 0x28000001u}, Case{86.0f, 0x28000001u},
                          Case{85.0f, 0x48000001u}, Case{16.0f, 0x48000001u}, Case{15.0f, 0x68000001u}})
        EXPECT_EQ(stg32::ShutterAttributes(k.radius), k.attribute) << k.radius;
}

// A player's touch and a kind-5 shape leave the meteor shutter closed; a
// kind-19 shape (the big meteor's) opens it, and its solid takes the open model.
TEST_F(Stg32ShuttersTest, TheMeteorShutterOpensOnlyForTheBigMeteor) {
    Task* t = Load(&stg32::LoadMeteoShut, {0.0f, 0.0f, 0.0f});
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(t->exec, &stg32::MeteoShutExec);
    ASSERT_EQ(LandDynamicCount, 1);
    EXPECT_EQ(LandDynamicList[0].object->model.get(), closed_.node.model.get());
    PlayerAt({0.0f, 40.0f, 8.0f});
    auto ball = [&](uint8_t kind) {
        Task* b = CreateTaskWithWorks(kTaskWorkObject, 2, EmptyFunction, "ball");
        b->objectWork->pos = {0.0f, 40.0f, -8.0f};
        const CollisionShape sphere = {kind, kShapeSphere, 0x77, 0xD2, 0x400, {0, 0, 0}, 6.0f, 0, 0, 0, 0, 0};
        CollisionInit(b, &sphere, 1, 9);
        b->exec = [](Task* self) { CollisionRegister(self); };
        return b;
    };
    Task* other = ball(5);
    for (int f = 0; f < 5; ++f) Step();
    EXPECT_EQ(t->objectWork->action, 0);
    EXPECT_NE(t->objectWork->collision->hitCount, 0);  // it was touched
    FreeTask(other);
    ball(stg32::kMeteorShapeKind);
    for (int f = 0; f < 3; ++f) Step();
    EXPECT_EQ(t->objectWork->action, 1);
    ASSERT_EQ(LandDynamicCount, 1);
    EXPECT_EQ(LandDynamicList[0].object->model.get(), open_.node.model.get());
}

// Each destructor takes the dynamic entry out and clears the slot it freed,
// so that the task's own free finds nothing more to free.
TEST_F(Stg32ShuttersTest, DestructorsClearTheirSlots) {
    Task* meteo = Load(&stg32::LoadMeteoShut, {0.0f, 0.0f, 400.0f});
    Task* shutter = Shutter({0.0f, 0.0f, 0.0f});
    ASSERT_NE(meteo, nullptr);
    ASSERT_NE(shutter, nullptr);
    PlayerAt({0.0f, 0.0f, 100.0f});
    for (int f = 0; f < 2; ++f) Step();
    ASSERT_EQ(LandDynamicCount, 9);
    Task* half = shutter->child;
    ASSERT_NE(half, nullptr);
    ASSERT_NE(half->userWork, nullptr);
    stg32::BigShutterHalfDestructor(half);
    EXPECT_EQ(half->userWork, nullptr);
    EXPECT_EQ(LandDynamicCount, 8);
    stg32::MeteoShutDestructor(meteo);
    EXPECT_EQ(meteo->userWork, nullptr);
    EXPECT_EQ(LandDynamicCount, 7);
    stg32::BigShutterDestructor(shutter);
    EXPECT_EQ(shutter->userWork, nullptr);
    FreeTask(meteo);
    FreeTask(shutter);
    SweepDeferredFree(1);
    EXPECT_EQ(LandDynamicCount, 0);
}

// ---- Drawing ----

class Stg32ShutterDrawTest : public effecttest::EffectDrawScene {
protected:
    void SetUp() override {
        EffectDrawScene::SetUp();
        if (HasFatalFailure()) return;
        vxClearDisplayListCache();
        VxMeshPassMask = 3;
        VxMeshTranslucentVertexColor = 0;
        ASSERT_NE(CreateEpTask(16, nullptr), nullptr);
        for (auto& o : Stg32ItemOverride) o = nullptr;
        // One leaf 1 out along +x (red), its inner panel 0.8 back toward the
        // centre (green): small enough for the scene's view.
        leaf_->model = &red_.model;
        leaf_->pos[0] = 1.0f;
        leaf_->scl[0] = leaf_->scl[1] = leaf_->scl[2] = 1.0f;
        panel_->model = &green_.model;
        panel_->pos[0] = -0.8f;
        panel_->scl[0] = panel_->scl[1] = panel_->scl[2] = 1.0f;
        leaf_->child = &*panel_;
        Stg32ItemOverride[int(Stg32Item::BigShutter)] = &*leaf_;
    }
    void TearDown() override {
        for (auto& o : Stg32ItemOverride) o = nullptr;
        EffectDrawScene::TearDown();
    }
    uint32_t At(const std::vector<uint8_t>& frame, float x) const {
        int px = 0, py = 0;
        Project(x, 0.0f, &px, &py);
        return Pixel(frame, px, py) & 0x00FFFFFFu;
    }
    modeltest::ColourMeshQuad red_{-0.1f, 0.1f, -0.1f, 0.1f, 255, 0, 0};
    modeltest::ColourMeshQuad green_{-0.1f, 0.1f, -0.1f, 0.1f, 0, 255, 0};
    lowtest::LowObject<VxObject> leaf_, panel_;
    SetObjectSlot slot_{};
};

// Closed: the leaf at 1, its panel at 0.2. The first stage slides the panel
// toward its leaf (opening 0.5: at 0.7) while the leaf stays; the second
// moves the leaf out (opening 0.5: leaf and retracted panel at 1.5).
TEST_F(Stg32ShutterDrawTest, PanelsRetractFirstThenTheLeavesSlideOut) {
    Task* t = CreateTaskWithWorks(kTaskWorkObject, 2, &stg32::LoadBigShutter, "shutter");
    ASSERT_NE(t, nullptr);
    slot_.flags = kSetSlotLoaded | kSetSlotActive | kSetSlotKeepLoaded;
    slot_.task = t;
    slot_.unloadRangeSquared = 1.0e12f;
    t->setEntry = &slot_;
    t->exec(t);
    ASSERT_EQ(t->display, &stg32::BigShutterDisplay);
    auto* record = reinterpret_cast<stg32::BigShutterRecord*>(t->userWork);
    ASSERT_NE(record, nullptr);
    struct Case {
        float panel, leaf;
        float red, green, empty;
    };
    for (const Case& k :
         {Case{0.0f, 0.0f, 1.0f, 0.2f, 0.7f}, Case{0.5f, 0.0f, 1.0f, 0.7f, 0.2f}, Case{0.8f, 0.5f, 1.5f, 1.5f, 1.0f}}) {
        SCOPED_TRACE(k.panel);
        record->panelOpening = k.panel;
        record->leafOpening = k.leaf;
        vxClearDisplayListCache();
        ClearFrame();
        stg32::BigShutterDisplay(t);
        DrawSortQueue();
        const std::vector<uint8_t> frame = Frame();
        if (k.red != k.green) {
            EXPECT_TRUE(modeltest::Near(At(frame, k.red), 0xFF0000u));
            EXPECT_TRUE(modeltest::Near(At(frame, k.green), 0x00FF00u));
        } else {
            EXPECT_NE(At(frame, k.red), 0u);
        }
        EXPECT_EQ(At(frame, k.empty), 0u);
    }
}

}  // namespace
