// Stage 9's fixtures: every loader's range test; the fences' shapes, which
// block a player's body only within them and turn with the fence; the floor
// panel entering the ground as a land object (and, without its template,
// standing as a plain box); the roller's turn of int(scale x x 65536 / 360) a
// frame, its cylinder following its Y angle and its whir renewed every frame
// (also standing still); the sound spot's choice of sound by its X angle,
// its sound lasting while it is in range and ending ten frames after the last
// renewal; and, by pixels, the fence turned about Y and the roller turned
// about Z in its frame.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "port/vx_angle.h"
#include "port/vx_chunk.h"
#include "port/vx_dlist.h"
#include "port/vx_math.h"
#include "port/vx_mesh.h"
#include "port/vx_object.h"
#include "port/vx_texlist.h"
#include "src/kernel/stage_data.h"
#include "src/kernel/task.h"
#include "src/kernel/vx_sortqueue.h"
#include "src/land/c_colli.h"
#include "src/land/land.h"
#include "src/object/comobj.h"
#include "src/object/set.h"
#include "src/sound/sound.h"
#include "src/stagecommon/stage_services.h"
#include "src/stagecommon/static_model.h"
#include "src/stg09/fixtures.h"
#include "src/stg09/stg09_data.h"
#include "tests/support/effect_scene.h"
#include "tests/support/low_object.h"
#include "tests/support/model_scene.h"
#include "tests/support/plain_sound_table.h"
#include "tests/support/sample_scene.h"
#include "tests/support/scenery_scene.h"
#include "tests/support/stage_draw_scene.h"
#include "tests/support/stage_scenery_rigs.h"

namespace {

// ---- The logic

class Stg09FixturesTest : public stagetest::StageSceneryRig<Stg09DataOverride> {
protected:
    static const SoundChannel* ChannelOf(uint32_t owner) {
        for (const SoundChannel& c : SoundChannels)
            if ((c.state & kChannelUsed) != 0 && c.owner == owner) return &c;
        return nullptr;
    }
    // The panel's land template: a flat square of half size 30 at height 0.5.
    void SupplyPanelLand() {
        panelLand_->object = panelSquare_.node;
        panelLand_->word = 0;
        Stg09DataOverride[int(Stg09Data::PanelLand)] = panelLand_.get();
    }

    scenerytest::SolidSquare panelSquare_{30.0f, 0.5f, 43.0f};
    lowtest::LowObject<LandTemplate> panelLand_;
};

// Each loader out of its range (410 from every viewer) frees its task in its
// first frame; in range it installs its routines.
TEST_F(Stg09FixturesTest, EachLoaderTestsItsRangeAndInstallsItsRoutines) {
    SupplyPanelLand();
    struct Case {
        const char* name;
        TaskCallback load, exec, display, destructor;
    } const cases[] = {
        {"FENCES", &FenceShortLoad, &StaticModelExec, &FenceDisplay, &StaticModelDestructor},
        {"FENCEL", &FenceLongLoad, &StaticModelExec, &FenceDisplay, &StaticModelDestructor},
        {"PANEL", &PanelLoad, &LandObjectExec, nullptr, &ReleaseLandObject},
        {"ROLL", &RollLoad, &RollExec, &RollDisplay, &EmptyFunction},
        {"SE", &SoundSpotLoad, &SoundSpotExec, nullptr, &EmptyFunction},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Task* far = Loaded(c.load, {0.0f, 0.0f, 411.0f});
        ASSERT_NE(far, nullptr);
        EXPECT_EQ(far->exec, &FreeTask);
        EXPECT_EQ(far->objectWork->collision, nullptr);
        EXPECT_EQ(EntryOf(far), nullptr);
        Task* near = Place(c.load, {0.0f, 0.0f, 409.0f});
        const TaskCallback displayBefore = near->display;
        near->exec(near);
        EXPECT_EQ(near->exec, c.exec);
        EXPECT_EQ(near->destructor, c.destructor);
        if (c.display != nullptr) EXPECT_EQ(near->display, c.display);
        if (c.load == &SoundSpotLoad) {
            EXPECT_EQ(near->display, displayBefore) << "the sound spot has no display";
            EXPECT_EQ(near->objectWork->collision, nullptr) << "and no collision";
        }
        // Out of range later, the exec frees it.
        near->objectWork->pos.z = 500.0f;
        near->exec(near);
        EXPECT_EQ(near->exec, &FreeTask);
    }
    // Freed, the fences give back nothing they borrowed (the scene checks
    // every block came back).
    FreeEverything();
    MakePlayer();
}

// The fences' shapes as the stage gives them (class 4, class mask 0x77).
TEST_F(Stg09FixturesTest, TheFencesTakeTheirShapes) {
    Task* s = Loaded(&FenceShortLoad);
    Task* l = Loaded(&FenceLongLoad);
    ASSERT_NE(s->objectWork->collision, nullptr);
    ASSERT_NE(l->objectWork->collision, nullptr);
    struct Want {
        uint8_t form;
        VxVector centre;
        float a, b, c;
        int32_t angleX, angleZ;
    };
    const Want shortWant[] = {{kShapeBox, {0.0f, 7.5f, 0.0f}, 0.5f, 7.5f, 30.0f, 0, 0}};
    const Want longWant[] = {{kShapeBox, {0.0f, 20.0f, 0.0f}, 0.5f, 20.0f, 60.0f, 0, 0},
                             {kShapeTiltedCylinder, {0.0f, 42.0f, 0.0f}, 3.0f, 60.0f, 0.0f, 0x4000, 0x4000},
                             {kShapeTiltedCylinder, {0.0f, 50.0f, 0.0f}, 6.0f, 60.0f, 0.0f, 0x4000, 0x4000}};
    const auto check = [](const CollisionRecord* rec, const Want* want, int count) {
        EXPECT_EQ(rec->collisionClass, 4);
        ASSERT_EQ(rec->shapeCount, count);
        for (int i = 0; i < count; ++i) {
            SCOPED_TRACE(i);
            const CollisionShape& got = rec->shapes[i];
            EXPECT_EQ(got.form, want[i].form);
            EXPECT_EQ(got.classMask, 0x77);
            EXPECT_EQ(got.centre.x, want[i].centre.x);
            EXPECT_EQ(got.centre.y, want[i].centre.y);
            EXPECT_EQ(got.centre.z, want[i].centre.z);
            EXPECT_EQ(got.a, want[i].a);
            EXPECT_EQ(got.b, want[i].b);
            if (want[i].form == kShapeBox) EXPECT_EQ(got.c, want[i].c);
            EXPECT_EQ(got.angleX, want[i].angleX);
            EXPECT_EQ(got.angleY, 0);
            EXPECT_EQ(got.angleZ, want[i].angleZ);
        }
    };
    check(s->objectWork->collision, shortWant, 1);
    check(l->objectWork->collision, longWant, 3);
}

// A player's body (radius 4) touches the short fence (half sizes 0.5, 7.5,
// 30 round (0, 7.5, 0)) only within reach of it; turned a quarter about Y,
// the fence's long side runs along x. The long fence's top bar (radius 6 at
// height 50) lies along the fence.
TEST_F(Stg09FixturesTest, TheFencesBlockOnlyWithinTheirShapes) {
    struct Case {
        TaskCallback load;
        int32_t angleY;
        VxVector player;
        bool touches;
    } const cases[] = {
        {&FenceShortLoad, 0, {4.4f, 7.5f, 0.0f}, true},       {&FenceShortLoad, 0, {4.6f, 7.5f, 0.0f}, false},
        {&FenceShortLoad, 0, {0.0f, 7.5f, 33.5f}, true},      {&FenceShortLoad, 0, {0.0f, 7.5f, 34.5f}, false},
        {&FenceShortLoad, 0, {0.0f, 18.5f, 10.0f}, true},     {&FenceShortLoad, 0, {0.0f, 19.5f, 10.0f}, false},
        {&FenceShortLoad, 0x4000, {0.0f, 7.5f, 4.4f}, true},  {&FenceShortLoad, 0x4000, {0.0f, 7.5f, 4.6f}, false},
        {&FenceShortLoad, 0x4000, {33.5f, 7.5f, 0.0f}, true}, {&FenceLongLoad, 0, {0.0f, 59.5f, 40.0f}, true},
        {&FenceLongLoad, 0, {0.0f, 60.5f, 40.0f}, false},     {&FenceLongLoad, 0, {9.5f, 50.0f, 40.0f}, true},
        {&FenceLongLoad, 0, {10.5f, 50.0f, 40.0f}, false},    {&FenceLongLoad, 0, {4.4f, 30.0f, -50.0f}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.angleY) + " at " + std::to_string(c.player.x) + "," + std::to_string(c.player.y) +
                     "," + std::to_string(c.player.z));
        ResetWorld();
        Task* t = Loaded(c.load, {0.0f, 0.0f, 0.0f}, {0, c.angleY, 0});
        SetPlayer(0, 0, c.player);
        Step();
        EXPECT_EQ(CollisionGetHitCount(t) > 0, c.touches);
    }
}

// With its land template the panel enters the ground: a dynamic land entry
// owned by it, its node at the panel's place, drawn by the land object's
// display when its model and list are there; without the template it stands
// as a plain box and only tests its range.
TEST_F(Stg09FixturesTest, ThePanelBecomesGround) {
    SupplyPanelLand();
    modeltest::ColourMeshQuad quad(-1.0f, 1.0f, -1.0f, 1.0f, 200, 200, 200);
    lowtest::LowObject<VxObject> node;
    node->model = &quad.model;
    lowtest::LowObject<VxTexlist> list;
    Stg09DataOverride[int(Stg09Data::PanelModel)] = node.get();
    Stg09DataOverride[int(Stg09Data::PanelTexlist)] = list.get();
    Task* panel = Loaded(&PanelLoad, {100.0f, 5.0f, -20.0f}, {0, 0x2000, 0});
    ASSERT_EQ(panel->exec, &LandObjectExec);
    EXPECT_EQ(panel->display, &LandObjectDisplay);
    const DynamicCollisionEntry* entry = EntryOf(panel);
    ASSERT_NE(entry, nullptr);
    ASSERT_NE(entry->object, nullptr);
    EXPECT_EQ(entry->object->pos[0], 100.0f);
    EXPECT_EQ(entry->object->pos[1], 5.0f);
    EXPECT_EQ(entry->object->pos[2], -20.0f);
    EXPECT_EQ(entry->object->ang[1], 0x2000);
    EXPECT_EQ(entry->object->model.get(), panelSquare_.node.model.get());
    // Freed, it leaves the ground.
    FreeTask(panel);
    SweepDeferredFree(1);
    EXPECT_EQ(EntryOf(panel), nullptr);

    Stg09DataOverride[int(Stg09Data::PanelLand)] = nullptr;
    Task* plain = Loaded(&PanelLoad);
    EXPECT_EQ(plain->exec, &RangeCheckAndCollide);
    EXPECT_EQ(EntryOf(plain), nullptr);
    EXPECT_NE(plain->display, &LandObjectDisplay);
}

// The roller turns by int(scale x x 65536 / 360) a frame (wrapping); standing
// still at 0 it keeps whirring: effect 0xC at its position, owned by its
// work, renewed every frame for 20 frames. Its cylinder takes its Y angle.
TEST_F(Stg09FixturesTest, TheRollerTurnsByItsSpeedAndWhirs) {
    for (const float speed : {0.0f, 1.0f, 2.5f, -1.5f, 360.0f, 7.25f}) {
        SCOPED_TRACE(speed);
        ResetWorld();
        const int32_t step = int32_t(std::trunc(double(speed) * double(kDegreesToAngleF)));
        EXPECT_EQ(RollStep(speed), step);
        Task* roll = Place(&RollLoad, {20.0f, 3.0f, -4.0f}, {0, 0x1234, 0x0100});
        roll->objectWork->scale.x = speed;
        roll->exec(roll);
        ASSERT_EQ(roll->exec, &RollExec);
        roll->objectWork->spare = 0xFF00;
        const uint32_t owner = SoundOwnerKey(roll->objectWork);
        for (int f = 1; f <= 30; ++f) {
            roll->exec(roll);
            UpdateSound();
            ASSERT_EQ(roll->objectWork->spare, uint16_t(0xFF00 + step * f)) << f;
            int32_t life = 0;
            ASSERT_EQ(Playing(kRollEffect, owner, &life), 1) << f;
            EXPECT_EQ(life, kRollEffectFrames - 1) << f;
        }
        const SoundChannel* c = ChannelOf(owner);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->position.x, 20.0f);
        EXPECT_EQ(c->position.z, -4.0f);
        EXPECT_EQ(roll->objectWork->collision->shapes[0].angleY, 0x1234);
        roll->objectWork->ang.y = 0x3000;
        roll->exec(roll);
        EXPECT_EQ(roll->objectWork->collision->shapes[0].angleY, 0x3000);
        StopAllSoundEffects();
    }
}

// The roller's lying cylinder (radius 100, half length 20, a quarter turn
// about X and Z) is registered every frame: a body touches it within reach.
TEST_F(Stg09FixturesTest, TheRollersCylinderIsRegistered) {
    Task* roll = Loaded(&RollLoad, {0.0f, 0.0f, 0.0f});
    const CollisionShape& shape = roll->objectWork->collision->shapes[0];
    EXPECT_EQ(shape.form, kShapeTiltedCylinder);
    EXPECT_EQ(shape.a, 100.0f);
    EXPECT_EQ(shape.b, 20.0f);
    EXPECT_EQ(shape.angleX, 0x4000);
    EXPECT_EQ(shape.angleZ, 0x4000);
    EXPECT_EQ(roll->objectWork->collision->collisionClass, 4);
    SetPlayer(0, 0, {0.0f, 0.0f, 0.0f});
    Step();
    EXPECT_GT(CollisionGetHitCount(roll), 0);
    SetPlayer(0, 0, {0.0f, 300.0f, 0.0f});
    Step();
    EXPECT_EQ(CollisionGetHitCount(roll), 0);
}

// The sound spot: effect 0x9 with X angle bit 0 set, else 0xD, at its
// position, owned by its work, renewed every frame for 10 frames; after its
// last renewal it sounds for ten frames and is silent from then on.
TEST_F(Stg09FixturesTest, TheSoundSpotKeepsItsSoundWhileInRange) {
    struct Case {
        int32_t angleX, effect;
    } const cases[] = {{0x0001, 0x9}, {0x0000, 0xD}, {0x0101, 0x9}, {0xFFFE, 0xD}, {0x12345, 0x9}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.angleX);
        EXPECT_EQ(SoundSpotEffect(c.angleX), c.effect);
        Task* spot = Loaded(&SoundSpotLoad, {30.0f, 0.0f, 0.0f}, {c.angleX, 0, 0});
        ASSERT_EQ(spot->exec, &SoundSpotExec);
        const uint32_t owner = SoundOwnerKey(spot->objectWork);
        for (int f = 1; f <= 15; ++f) {
            spot->exec(spot);
            UpdateSound();
            int32_t life = 0;
            ASSERT_EQ(Playing(c.effect, owner, &life), 1) << f;
            EXPECT_EQ(life, kSoundSpotFrames - 1) << f;
        }
        const SoundChannel* channel = ChannelOf(owner);
        ASSERT_NE(channel, nullptr);
        EXPECT_EQ(channel->position.x, 30.0f);
        // Freed: the frame of the last renewal and nine more, then silence.
        FreeTask(spot);
        SweepDeferredFree(1);
        for (int f = 2; f <= kSoundSpotFrames + 2; ++f) {
            UpdateSound();
            EXPECT_EQ(Playing(c.effect, owner), f < kSoundSpotFrames ? 1 : 0) << f;
        }
    }
    // Out of range (the player walks away) it frees itself and its sound
    // ends the same way.
    Task* spot = Loaded(&SoundSpotLoad, {30.0f, 0.0f, 0.0f}, {1, 0, 0});
    spot->exec(spot);
    UpdateSound();
    SetPlayer(0, 0, {1000.0f, 0.0f, 0.0f});
    spot->exec(spot);
    EXPECT_EQ(spot->exec, &FreeTask);
}

// ---- Pictures

class Stg09FixtureDrawTest : public effecttest::EffectDrawScene {
protected:
    void SetUp() override {
        EffectDrawScene::SetUp();
        if (HasFatalFailure()) return;
        vxClearDisplayListCache();
        VxMeshPassMask = 3;
        VxMeshTranslucentVertexColor = 0;
        ASSERT_NE(CreateEpTask(16, nullptr), nullptr);
        for (auto& o : Stg09DataOverride) o = nullptr;
    }
    void TearDown() override {
        for (auto& o : Stg09DataOverride) o = nullptr;
        EffectDrawScene::TearDown();
    }
    uint32_t At(const std::vector<uint8_t>& frame, float x, float y) const {
        int px = 0, py = 0;
        Project(x, y, &px, &py);
        return Pixel(frame, px, py) & 0x00FFFFFFu;
    }
    std::vector<uint8_t> Draw(TaskCallback display, Task* t) {
        vxClearDisplayListCache();
        ClearFrame();
        display(t);
        return Frame();
    }
    // Where a point of the object's frame lands: its view-space x and y after
    // the turn about Z by `angleZ` (the engine's own turn).
    static VxVector TurnedZ(float x, float y, int32_t angleZ) {
        VxMatrix m;
        vxIdentityMatrix(&m);
        vxRotateZ(&m, angleZ);
        const VxVector in = {x, y, 0.0f};
        VxVector out{};
        vxMatrixTransform(&m, &out, &in, 0);
        return out;
    }
};

// The fence draws the model its loader borrowed, at its place, turned about
// Y: a quad on the right turned half a turn shows on the left.
TEST_F(Stg09FixtureDrawTest, TheFenceIsDrawnTurnedAboutY) {
    stagetest::ColourQuadNode fence(0.2f, 1.0f, -0.3f, 0.3f, 255, 0, 0);
    Stg09DataOverride[int(Stg09Data::FenceShort)] = &fence.node;
    Task* t = CreateTaskWithWorks(kTaskWorkObject, 2, &FenceShortLoad, "FENCES");
    SetObjectSlot slot{};
    slot.flags = kSetSlotKeepLoaded | kSetSlotLoaded | kSetSlotActive;
    slot.task = t;
    t->setEntry = &slot;
    t->exec(t);
    ASSERT_EQ(t->display, &FenceDisplay);
    auto frame = Draw(&FenceDisplay, t);
    EXPECT_TRUE(modeltest::Near(At(frame, 0.6f, 0.0f), 0xFF0000u, 8)) << std::hex << At(frame, 0.6f, 0.0f);
    EXPECT_EQ(At(frame, -0.6f, 0.0f), 0u);
    t->objectWork->ang.y = 0x8000;
    frame = Draw(&FenceDisplay, t);
    EXPECT_EQ(At(frame, 0.6f, 0.0f), 0u);
    EXPECT_TRUE(modeltest::Near(At(frame, -0.6f, 0.0f), 0xFF0000u, 8)) << std::hex << At(frame, -0.6f, 0.0f);
    FreeTask(t);
    SweepDeferredFree(1);
}

// The roller's frame stands; the roller turns about Z by the roll angle.
TEST_F(Stg09FixtureDrawTest, TheRollerTurnsInItsFrame) {
    stagetest::ColourQuadNode frameModel(-1.0f, -0.8f, -1.0f, -0.8f, 0, 0, 255);
    stagetest::ColourQuadNode roller(0.4f, 1.0f, -0.1f, 0.1f, 0, 255, 0);
    Stg09DataOverride[int(Stg09Data::RollFrame)] = &frameModel.node;
    Stg09DataOverride[int(Stg09Data::Roller)] = &roller.node;
    Task* t = CreateTaskWithWorks(kTaskWorkObject, 2, &EmptyFunction, "ROLL");
    for (const int32_t angle : {0, 0x4000, 0x2000}) {
        SCOPED_TRACE(angle);
        t->objectWork->spare = uint16_t(angle);
        const auto frame = Draw(&RollDisplay, t);
        const VxVector p = TurnedZ(0.7f, 0.0f, angle);
        EXPECT_TRUE(modeltest::Near(At(frame, p.x, p.y), 0x00FF00u, 8)) << std::hex << At(frame, p.x, p.y);
        if (angle != 0) EXPECT_EQ(At(frame, 0.7f, 0.0f), 0u);
        EXPECT_TRUE(modeltest::Near(At(frame, -0.9f, -0.9f), 0x0000FFu, 8)) << std::hex << At(frame, -0.9f, -0.9f);
    }
}

// ---- The sample tree

class Stg09FixtureTreeTest : public sampletest::SampleTreeScene {
protected:
    void SetUp() override {
        SampleTreeScene::SetUp();
        for (auto& o : Stg09DataOverride) o = nullptr;
    }
};

// The sample tree's data module holds every lamp's and fixture's record
// under its name, each lying whole in the module: the mesh models, the
// chunk models, the texture lists, the panel's land template (a sound land
// node), and the lamps' nodes where their lamps sit on the bodies.
TEST_F(Stg09FixtureTreeTest, TheSampleTreeHoldsEveryLampAndFixture) {
    for (const Stg09Data d : {Stg09Data::FluoTube, Stg09Data::FluoLight, Stg09Data::SignaBody, Stg09Data::SignaLamp,
                              Stg09Data::MechaBody, Stg09Data::MechaLamp, Stg09Data::FenceShort, Stg09Data::FenceLong,
                              Stg09Data::PanelModel, Stg09Data::RollFrame, Stg09Data::Roller})
        EXPECT_NE(Stg09Mesh(d), nullptr) << Stg09DataName(d);
    for (const Stg09Data d : {Stg09Data::SearchlightBase, Stg09Data::SearchlightHead, Stg09Data::SearchlightBeam,
                              Stg09Data::SirenBase, Stg09Data::SirenLight}) {
        const VxObject* node = Stg09Node(d);
        ASSERT_NE(node, nullptr) << Stg09DataName(d);
        EXPECT_TRUE(InsideDataModule(node->model.get(), sizeof(VxChunkModel))) << Stg09DataName(d);
    }
    for (const Stg09Data d : {Stg09Data::FluoTexlist, Stg09Data::SignaTexlist, Stg09Data::SearchlightTexlist,
                              Stg09Data::SirenTexlist, Stg09Data::MechaTexlist, Stg09Data::FenceShortTexlist,
                              Stg09Data::FenceLongTexlist, Stg09Data::PanelTexlist, Stg09Data::RollTexlist})
        EXPECT_NE(Stg09Texlist(d, 1), nullptr) << Stg09DataName(d);
    const auto* land = static_cast<const LandTemplate*>(Stg09Record(Stg09Data::PanelLand, sizeof(LandTemplate)));
    ASSERT_NE(land, nullptr);
    size_t size = 0;
    const uint8_t* base = DataModuleImage(&size);
    EXPECT_NE(LandCheckNodeTree(&land->object, base, size, true), 0);
    const VxObject* signa = Stg09MeshNode(Stg09Data::SignaLamp);
    ASSERT_NE(signa, nullptr);
    EXPECT_EQ(signa->pos[1], 20.0f);
}

}  // namespace
