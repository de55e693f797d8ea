// Stage 21's box, flag stand, columns, gate and gravestone: a box broken by
// a blast flies into four pieces with effect 5, marks its blast struck and
// comes back broken (a lower solid, the broken model drawn with the
// draw-control bits); the solid column's land node is k times its template,
// solid near it and given back by its destructor; the other pieces' shapes
// are the table's times k.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "port/vx_object.h"
#include "src/boss/common/boss_land_object.h"
#include "src/kernel/task.h"
#include "src/land/c_colli.h"
#include "src/land/land.h"
#include "src/object/crash3d.h"
#include "src/object/set.h"
#include "src/sound/sound.h"
#include "src/stagecommon/desert_props.h"
#include "src/stagecommon/desert_props_data.h"
#include "src/stagecommon/desert_set_pieces.h"
#include "src/stagecommon/stage_services.h"
#include "tests/support/colour_chunk_square.h"
#include "tests/support/low_object.h"
#include "tests/support/scenery_scene.h"
#include "tests/support/stage_draw_scene.h"
#include "tests/support/stage_object_probes.h"
#include "tests/support/stage_scenery_rigs.h"

namespace {

using desertprops::DesertData;

struct BoxPieces21 {
    uint32_t count = 4;
    CrashPiece rows[4]{};
};

class Stg21PropsTest : public stagetest::StageSceneryRig<desertprops::DesertSandsOverride> {
protected:
    void SetUp() override {
        StageSceneryRig::SetUp();
        if (HasFatalFailure()) return;
        for (auto& r : pieces_->rows) r.model = &piece_.model;
        desertprops::DesertSandsOverride[int(DesertData::HakoPieces)] = pieces_.get();
    }
    Task* Placed(TaskCallback load, VxVector at, uint8_t saved = 0, VxVector scale = {0, 0, 0}) {
        return PlacedKeeping(load, at, {0, 0, 0}, scale, saved);
    }
    Task* Partner(VxVector at, uint8_t kind) {
        Task* t = CreateTaskWithWorks(kTaskWorkObject, 1, EmptyFunction, "blast");
        t->objectWork->kind = kind;
        t->objectWork->pos = at;
        const CollisionShape s = {0, kShapeSphere, 0x77, 0x1, 0, {0.0f, 0.0f, 0.0f}, 30.0f, 0.0f, 0.0f, 0, 0, 0};
        CollisionInit(t, &s, 1, 1);
        partner_ = t;
        return t;
    }
    void StepWith(bool present) {
        ExecTaskLevel(2);
        for (Task* p : players_)
            if (p != nullptr) CollisionRegister(p);
        if (present && partner_ != nullptr) CollisionRegister(partner_);
        CollisionPass();
        SweepDeferredFree(0);
    }
    modeltest::ColourChunkSquare piece_{2.0f, 0xA05030};
    lowtest::LowObject<BoxPieces21> pieces_;
    scenerytest::SolidSquare solid_{30.0f, 300.0f, 160.0f};
    Task* partner_ = nullptr;
};

// A blast (kind 6) breaks the box: four pieces, effect 5 at the box, the
// blast's flag 0x4, the broken solid (a box 7.5 up of half sizes (10, 7.5,
// 10)) and saved byte 1; reloaded it is broken from the start. Another
// kind of partner breaks nothing.
TEST_F(Stg21PropsTest, ABlastedBoxComesBackBroken) {
    for (const uint8_t kind : {uint8_t(6), uint8_t(7)}) {
        SCOPED_TRACE(int(kind));
        ResetWorld();
        desertprops::DesertSandsOverride[int(DesertData::HakoPieces)] = pieces_.get();
        StopAllSoundEffects();
        ResetSoundCallRecord();
        Task* box = Placed(&desertprops::ObjectHako, {0.0f, 0.0f, 60.0f});
        ASSERT_NE(box->objectWork->collision, nullptr);
        EXPECT_FLOAT_EQ(box->objectWork->collision->shapes[0].centre.y, 15.0f);
        EXPECT_EQ(box->objectWork->collision->shapes[0].flags, 0x2000u);
        Task* blast = Partner({0.0f, 20.0f, 60.0f}, kind);
        for (int i = 0; i < 3; ++i) StepWith(true);
        if (kind != 6) {
            EXPECT_EQ(box->objectWork->action, desertprops::kBoxIntact);
            EXPECT_EQ(stagetest::DebrisCount(), 0);
            EXPECT_EQ(box->setEntry->savedByte, 0);
            EXPECT_EQ(blast->objectWork->flags & 0x4, 0);
            continue;
        }
        EXPECT_EQ(box->objectWork->action, desertprops::kBoxBroken);
        EXPECT_EQ(box->setEntry->savedByte, 1);
        EXPECT_EQ(stagetest::DebrisCount(), 4);
        EXPECT_NE(blast->objectWork->flags & 0x4, 0);
        EXPECT_EQ(SoundCallSequence(), std::vector<std::string>{"PlaySoundEffectAt"});
        EXPECT_EQ(Playing(5, SoundOwnerKey(box->objectWork)), 1);
        ASSERT_NE(box->objectWork->collision, nullptr);
        const CollisionShape& broken = box->objectWork->collision->shapes[0];
        EXPECT_FLOAT_EQ(broken.centre.y, 7.5f);
        EXPECT_FLOAT_EQ(broken.b, 7.5f);
        EXPECT_FLOAT_EQ(broken.a, 10.0f);

        Task* again = Placed(&desertprops::ObjectHako, {200.0f, 0.0f, 0.0f}, 1);
        EXPECT_EQ(again->objectWork->action, desertprops::kBoxBroken);
        ASSERT_NE(again->objectWork->collision, nullptr);
        EXPECT_FLOAT_EQ(again->objectWork->collision->shapes[0].b, 7.5f);
    }
}

// The solid column: a land node of the template at uniform scale k, the
// dynamic attribute 1, solid (ObjectWork flag 0x100) while a player is
// nearer than 153 k + 15; its destructor takes the node off the list.
TEST_F(Stg21PropsTest, TheSolidColumnIsSolidNearItAndGivesItsNodeBack) {
    for (const float scaleX : {0.0f, 1.0f}) {
        SCOPED_TRACE(scaleX);
        ResetWorld();
        desertprops::DesertSandsOverride[int(DesertData::Pillar4Land)] = &solid_.node;
        Task* column = Placed(&desertprops::ObjectPillar4, {0.0f, 0.0f, 0.0f}, 0, {scaleX, 0.0f, 0.0f});
        const LandObjectNode* n = TaskLandObject(column);
        ASSERT_NE(n, nullptr);
        EXPECT_EQ(AttributeOf(column), 1u);
        EXPECT_FLOAT_EQ(n->node.scl[0], scaleX + 1.0f);
        EXPECT_FLOAT_EQ(n->node.scl[1], scaleX + 1.0f);
        const float radius = 153.0f * (scaleX + 1.0f) + 15.0f;
        SetPlayer(0, 0, {radius - 0.5f, 0.0f, 0.0f});
        StepWith(false);
        EXPECT_NE(column->objectWork->flags & 0x100, 0);
        SetPlayer(0, 0, {0.0f, 0.0f, radius + 0.5f});
        StepWith(false);
        EXPECT_EQ(column->objectWork->flags & 0x100, 0);
        FreeTask(column);
        SweepDeferredFree(1);
        EXPECT_EQ(EntryOf(column), nullptr);
    }
}

// The shapes of the flag stand, the tilted column, the gate and the grave
// at k = 2: the table's centres and sizes doubled, solid (0x2000, strength
// 0xc, mask 0x77).
TEST_F(Stg21PropsTest, TheSetPiecesShapesScaleWithK) {
    struct Shape {
        uint8_t form;
        VxVector centre;
        float a, b, c;
    };
    struct Case {
        TaskCallback load;
        std::vector<Shape> shapes;  // at k = 1
    };
    const Case cases[] = {
        {&desertprops::ObjectHatadai, {{kShapeCylinder, {0, 50, 0}, 10, 50, 0}}},
        {&desertprops::ObjectPillar2, {{kShapeTiltedCylinder, {0, 80, 0}, 15, 80, 0}}},
        {&desertprops::ObjectPillar3,
         {{kShapeBox, {0, 137.5f, 0}, 14, 17.5f, 100},
          {kShapeCylinder, {0, 60, 0}, 15, 60, 0},
          {kShapeCylinder, {0, 60, 85}, 15, 60, 0},
          {kShapeCylinder, {0, 60, -85}, 15, 60, 0}}},
        {&desertprops::ObjectGrave,
         {{kShapeBox, {0, 27.5f, 0}, 25, 27.5f, 50},
          {kShapeCylinder, {20, 67.5f, 45}, 5, 12.5f, 0},
          {kShapeCylinder, {20, 67.5f, 0}, 5, 12.5f, 0},
          {kShapeCylinder, {20, 67.5f, -45}, 5, 12.5f, 0},
          {kShapeCylinder, {-20, 67.5f, 45}, 5, 12.5f, 0},
          {kShapeCylinder, {-20, 67.5f, 0}, 5, 12.5f, 0},
          {kShapeCylinder, {-20, 67.5f, -45}, 5, 12.5f, 0}}},
    };
    for (const Case& c : cases) {
        Task* t = Placed(c.load, {0.0f, 0.0f, 100.0f}, 0, {1.0f, 0.0f, 0.0f});
        ASSERT_NE(t->objectWork->collision, nullptr);
        ASSERT_EQ(t->objectWork->collision->shapeCount, c.shapes.size());
        for (size_t i = 0; i < c.shapes.size(); ++i) {
            SCOPED_TRACE(testing::Message() << c.shapes.size() << " " << i);
            const CollisionShape& s = t->objectWork->collision->shapes[i];
            const Shape& w = c.shapes[i];
            EXPECT_EQ(s.form, w.form);
            EXPECT_FLOAT_EQ(s.centre.x, 2 * w.centre.x);
            EXPECT_FLOAT_EQ(s.centre.y, 2 * w.centre.y);
            EXPECT_FLOAT_EQ(s.centre.z, 2 * w.centre.z);
            EXPECT_FLOAT_EQ(s.a, 2 * w.a);
            EXPECT_FLOAT_EQ(s.b, 2 * w.b);
            EXPECT_FLOAT_EQ(s.c, 2 * w.c);
            EXPECT_EQ(s.flags, 0x2000u);
            EXPECT_EQ(s.strength, 0xC);
            EXPECT_EQ(s.classMask, 0x77);
        }
        EXPECT_EQ(t->exec, &RangeCheckAndCollide);
        FreeTask(t);
    }
}

// By pixels: the intact box draws its model; the broken one its broken
// model (not the intact one).
class Stg21BoxDrawTest : public stagetest::PlacedDrawScene<desertprops::DesertSandsOverride> {};

TEST_F(Stg21BoxDrawTest, TheBrokenBoxDrawsItsBrokenModel) {
    modeltest::ColourChunkSquare intact(8.0f, 0xC08020), broken(8.0f, 0x3060C0);
    desertprops::DesertSandsOverride[int(DesertData::HakoModel)] = &intact.node;
    desertprops::DesertSandsOverride[int(DesertData::HakoBrokenModel)] = &broken.node;
    Task* box = Placed(&desertprops::ObjectHako, {0.0f, 0.0f, -50.0f});
    box->exec(box);
    EXPECT_EQ(At(Drawn(box), VxVector{0.0f, 0.0f, -50.0f}), 0xC08020u);
    Task* again = Placed(&desertprops::ObjectHako, {0.0f, 0.0f, -50.0f});
    again->setEntry->savedByte = 1;
    again->exec(again);
    EXPECT_EQ(At(Drawn(again), VxVector{0.0f, 0.0f, -50.0f}), 0x3060C0u);
    FreeTask(box);
    FreeTask(again);
}

}  // namespace
