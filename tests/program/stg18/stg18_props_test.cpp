// Stage 18's solid props, pots and the pool: a prop's land object is solid
// only while a player is within its near radius (a table of kinds and sizes);
// the pot breaks only for the treasure hunters' digging and punching actions
// (six pieces, effect 7 at 25, a rumble, its slot keeping byte 1) and comes
// back broken, without collision and undrawn; the small pot is carriable; the
// pool's rim is scaled by k in x and z but not in height, its floor solid
// only near its water; and by pixels the pot whole and broken.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/win_debug.h"
#include "port/qtx_datadll.h"
#include "port/vx_object.h"
#include "src/boss/common/boss_land_object.h"
#include "src/kernel/task.h"
#include "src/land/c_colli.h"
#include "src/land/land.h"
#include "src/object/crash3d.h"
#include "src/object/o_carry.h"
#include "src/object/set.h"
#include "src/sound/sound.h"
#include "src/stagecommon/stage_services.h"
#include "src/stg18/crate.h"
#include "src/stg18/plants.h"
#include "src/stg18/props.h"
#include "src/stg18/stg18_data.h"
#include "tests/support/colour_chunk_square.h"
#include "tests/support/debug_lines.h"
#include "tests/support/low_object.h"
#include "tests/support/resource_tree.h"
#include "tests/support/scenery_scene.h"
#include "tests/support/stage_draw_scene.h"
#include "tests/support/stage_object_probes.h"
#include "tests/support/stage_scenery_rigs.h"
#include "tools/fixture/pe_writer.h"
#include "tools/fixture/sample_stage18_props.h"

namespace {

struct PotPieces18 {
    uint32_t count = stg18::kPotPieceCount;
    CrashPiece rows[stg18::kPotPieceCount]{};
};

class Stg18PropsTest : public stagetest::StageSceneryRig<Stg18DataOverride> {
protected:
    void SetUp() override {
        StageSceneryRig::SetUp();
        if (HasFatalFailure()) return;
        for (auto& r : pieces_->rows) r.model = &piece_.model;
        ResetSoundCallRecord();
    }
    Task* Placed(TaskCallback load, VxVector at, VxVector scale = {0, 0, 0}, uint8_t saved = 0,
                 uint32_t works = kTaskWorkObject) {
        return PlacedKeeping(load, at, {0, 0, 0}, scale, saved, works);
    }
    static int PieceCount() { return stagetest::DebrisCount(); }
    modeltest::ColourChunkSquare piece_{2.0f, 0xA05030};
    lowtest::LowObject<PotPieces18> pieces_;
    scenerytest::SolidSquare solid_{10.0f, 5.0f, 14.0f};
};

// Solid while a player (his body's centre) is nearer than the kind's base x
// k + 10, with the kind's dynamic-collision attribute.
TEST_F(Stg18PropsTest, APropIsSolidOnlyWithinItsNearRadius) {
    struct Case {
        TaskCallback load;
        Stg18Data templ;
        float scaleX;
        float radius;  // base x (scale x + 1) + 10
        uint32_t attribute;
    };
    const Case cases[] = {
        {&stg18::ObjectPalm_stg18, Stg18Data::PalmTemplate, 0.0f, 97.0f, 1u},
        {&stg18::ObjectCanoe, Stg18Data::CanoeTemplate, 1.0f, 230.0f, 0x20000001u},
        {&stg18::ObjectChin, Stg18Data::ChinTemplate, 0.5f, 140.5f, 0x20000001u},
        {&stg18::ObjectChin2, Stg18Data::Chin2Template, 1.0f, 100.0f, 0x20000001u},
        {&stg18::ObjectChin3, Stg18Data::Chin3Template, 0.0f, 49.0f, 0x20000001u},
        {&stg18::ObjectShelf, Stg18Data::ShelfTemplate, 2.0f, 190.0f, 0x20000001u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.templ));
        ResetWorld();
        Stg18DataOverride[int(c.templ)] = &solid_.node;
        Task* prop = Placed(c.load, {0.0f, 0.0f, 0.0f}, {c.scaleX, 0.0f, 0.0f});
        ASSERT_NE(prop, nullptr);
        ASSERT_NE(TaskLandObject(prop), nullptr);
        EXPECT_EQ(AttributeOf(prop), c.attribute);
        EXPECT_FLOAT_EQ(TaskLandObject(prop)->node.scl[1], c.scaleX + 1.0f);
        SetPlayer(0, 0, {c.radius - 0.5f, 0.0f, 0.0f});
        Step();
        EXPECT_NE(prop->objectWork->flags & 0x100, 0);
        SetPlayer(0, 0, {0.0f, 0.0f, c.radius + 0.5f});
        Step();
        EXPECT_EQ(prop->objectWork->flags & 0x100, 0);
        Stg18DataOverride[int(c.templ)] = nullptr;
    }
}

// Only characters 4, 5, 15 and 16 in action 59 or 71 to 78 break the pot.
TEST_F(Stg18PropsTest, OnlyTheDiggersAndPunchersBreakThePot) {
    struct Case {
        int character;
        uint8_t action;
        bool breaks;
    };
    const Case cases[] = {{4, 59, true},  {5, 71, true},   {15, 78, true}, {16, 75, true}, {4, 60, false},
                          {5, 70, false}, {16, 79, false}, {0, 59, false}, {1, 72, false}, {6, 59, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.character << " " << int(c.action));
        ResetWorld();
        StopAllSoundEffects();
        ResetSoundCallRecord();
        Stg18DataOverride[int(Stg18Data::PotPieces)] = pieces_.get();
        Task* pot = Placed(&stg18::ObjectTsubo_stg18, {30.0f, 0.0f, 0.0f});
        ASSERT_EQ(pot->exec, &stg18::ObjectTsuboExec_stg18);
        SetPlayer(c.character, c.action, {30.0f, 12.0f, 0.0f});
        for (int i = 0; i < 3; ++i) Step();
        int32_t life = 0;
        const int sounding = Playing(stg18::kPotSound, SoundOwnerKey(pot->objectWork), &life);
        if (!c.breaks) {
            EXPECT_EQ(pot->objectWork->action, stg18::kPotWhole);
            EXPECT_EQ(pot->setEntry->savedByte, 0);
            EXPECT_EQ(PieceCount(), 0);
            EXPECT_EQ(sounding, 0);
            EXPECT_TRUE(VibrateCallRecord().empty());
            continue;
        }
        EXPECT_EQ(pot->objectWork->action, stg18::kPotBroken);
        EXPECT_EQ(pot->setEntry->savedByte, 1);
        EXPECT_EQ(PieceCount(), stg18::kPotPieceCount);
        ASSERT_EQ(sounding, 1);
        for (const SoundChannel& ch : SoundChannels)
            if ((ch.state & kChannelUsed) != 0 && ch.owner == SoundOwnerKey(pot->objectWork)) {
                EXPECT_EQ(ch.volumeOffset, 25);
            }
        ASSERT_EQ(VibrateCallRecord().size(), 1u);
        EXPECT_EQ(VibrateCallRecord()[0], (VibrateCall{0, 7, 0, 3}));
    }
}

// A pot whose slot keeps byte 1 loads broken: no collision, nothing breaks
// it again, nothing flies.
TEST_F(Stg18PropsTest, ABrokenPotReloadsBroken) {
    Stg18DataOverride[int(Stg18Data::PotPieces)] = pieces_.get();
    Task* pot = Placed(&stg18::ObjectTsubo_stg18, {30.0f, 0.0f, 0.0f}, {0, 0, 0}, 1);
    ASSERT_NE(pot, nullptr);
    EXPECT_EQ(pot->objectWork->action, stg18::kPotBroken);
    EXPECT_EQ(pot->objectWork->collision, nullptr);
    SetPlayer(4, 59, {30.0f, 12.0f, 0.0f});
    for (int i = 0; i < 4; ++i) Step();
    EXPECT_EQ(PieceCount(), 0);
    EXPECT_TRUE(VibrateCallRecord().empty());
    EXPECT_EQ(pot->setEntry->savedByte, 1);
}

// The small pot: the carriable exec and destructor, its contents byte from
// the Z angle's low byte, its move work (restitution 0.39, may rest) in the
// aux slot, carriable with a velocity work.
TEST_F(Stg18PropsTest, TheSmallPotIsCarriable) {
    Task* t = Place(&stg18::ObjectMiniTsubo, {5.0f, 0.0f, 0.0f}, {0, 0, 0x1234}, kTaskWorkObject | kTaskWorkVelocity);
    ASSERT_NE(t, nullptr);
    t->exec(t);
    EXPECT_EQ(t->exec, &CarriableObjectExec);
    EXPECT_EQ(t->destructor, &FreeCarriableObject);
    EXPECT_EQ(t->objectWork->character, 0x34);
    const ObjectMoveWork* w = GetObjectMoveWork(t);
    ASSERT_NE(w, nullptr);
    EXPECT_FLOAT_EQ(w->floorRestitution, 0.39f);
    EXPECT_NE(w->flags & kCarryMayRest, 0u);
    ASSERT_NE(t->objectWork->collision, nullptr);
    EXPECT_EQ(t->objectWork->collision->shapeCount, 3);
}

// Scale x 1 (k = 2): the rim's centres and half sizes along x and z double,
// its heights stay 4.5.
TEST_F(Stg18PropsTest, APoolOfScaleOneHasARimTwiceAsWideAsHigh) {
    struct Box {
        VxVector centre;
        float hx, hy, hz;
    };
    const Box k1[4] = {{{0, 4.5f, 25}, 25, 4.5f, 5},
                       {{0, 4.5f, -25}, 25, 4.5f, 5},
                       {{20, 4.5f, 0}, 5, 4.5f, 30},
                       {{-20, 4.5f, 0}, 5, 4.5f, 30}};
    for (const float scaleX : {0.0f, 1.0f, 2.5f}) {
        ResetWorld();
        const float k = scaleX + 1.0f;
        Task* pool = Placed(&stg18::ObjectPool, {0.0f, 0.0f, 0.0f}, {scaleX, 0.0f, 0.0f});
        ASSERT_NE(pool, nullptr);
        ASSERT_NE(pool->child, nullptr);
        ASSERT_NE(pool->objectWork->collision, nullptr);
        ASSERT_EQ(pool->objectWork->collision->shapeCount, 4);
        for (int i = 0; i < 4; ++i) {
            const CollisionShape& s = pool->objectWork->collision->shapes[i];
            EXPECT_FLOAT_EQ(s.centre.x, k1[i].centre.x * k) << scaleX << " " << i;
            EXPECT_FLOAT_EQ(s.centre.y, 4.5f);
            EXPECT_FLOAT_EQ(s.centre.z, k1[i].centre.z * k);
            EXPECT_FLOAT_EQ(s.a, k1[i].hx * k);
            EXPECT_FLOAT_EQ(s.b, 4.5f);
            EXPECT_FLOAT_EQ(s.c, k1[i].hz * k);
        }
    }
}

// The floor child follows the pool and is solid while player 0 is within
// 50 k + 10 across and 20 in height of it.
TEST_F(Stg18PropsTest, ThePoolFloorIsSolidNearItsWater) {
    Stg18DataOverride[int(Stg18Data::PoolFloorTemplate)] = &solid_.node;
    Task* pool = Placed(&stg18::ObjectPool, {100.0f, 10.0f, 0.0f}, {1.0f, 0.0f, 0.0f});
    ASSERT_NE(pool, nullptr);
    Task* floor = pool->child;
    ASSERT_NE(floor, nullptr);
    struct Case {
        VxVector at;
        bool solid;
    };
    const Case cases[] = {{{100.0f, 10.0f, 109.5f}, true},
                          {{100.0f, 10.0f, 110.5f}, false},
                          {{100.0f, 29.5f, 0.0f}, true},
                          {{100.0f, 30.5f, 0.0f}, false}};
    for (const Case& c : cases) {
        SetPlayer(0, 0, c.at);
        Step();
        EXPECT_EQ((floor->objectWork->flags & 0x100) != 0, c.solid) << c.at.y << " " << c.at.z;
    }
    ASSERT_NE(TaskLandObject(floor), nullptr);
    EXPECT_FLOAT_EQ(TaskLandObject(floor)->node.scl[0], 2.0f);
    EXPECT_FLOAT_EQ(TaskLandObject(floor)->node.scl[1], 1.0f);
    pool->objectWork->pos.x = 140.0f;
    Step();
    EXPECT_EQ(floor->objectWork->pos.x, 140.0f);
    EXPECT_EQ(TaskLandObject(floor)->node.pos[0], 140.0f);
}

// ---- The sample tree's data

// The records the fixture builder writes for these objects pass the stage's
// checked look-ups: the crates break into their 24 pieces, the pot into its
// six, the props stand solid on their templates, a bush rustles through its
// 12-frame motion, and nothing but the (unwritten) texture lists is said
// missing.
TEST_F(Stg18PropsTest, TheSampleTreesRecordsAreFoundAndWork) {
    for (auto& o : Stg18DataOverride) o = nullptr;
    auto tree = std::make_unique<testtree::ResourceTree>();
    fixture::PeDataModuleBuilder b;
    fixture::AddStage18PropsData(b);
    tree->WriteData("DLL/Win32/Data_DLL.dll", b.Build());
    ASSERT_EQ(LoadDataModule(), 1);
    stagetest::DebugLines.clear();
    win::SetDebugOutputSink(&stagetest::CaptureDebugLine, nullptr);
    ResetStackedObjects();
    for (const auto& [load, x] : {std::pair{&stg18::ObjectPalm_stg18, -200.0f}, std::pair{&stg18::ObjectCanoe, -100.0f},
                                  std::pair{&stg18::ObjectChin, 100.0f}, std::pair{&stg18::ObjectShelf, 200.0f}}) {
        Task* prop = Placed(load, {x, 0.0f, 200.0f});
        const LandObjectNode* solid = TaskLandObject(prop);
        EXPECT_NE(solid, nullptr) << x;
        if (solid != nullptr) {
            EXPECT_GT(LandModelRadius(&solid->node), 0.0f) << x;
        }
    }
    Task* crate = Placed(&stg18::ObjectWpcont, {10.0f, 0.0f, 0.0f});
    Placed(&stg18::ObjectWpcont, {10.0f, 20.0f, 0.0f}, {1.0f, 0.0f, 0.0f});
    SetPlayer(0, 62, {10.0f, 8.0f, 0.0f});
    for (int i = 0; i < 2 && crate->objectWork->nextAction == stg18::kCrateIntact; ++i) Step();
    SetPlayer(0, 0, {-100.0f, 0.0f, -100.0f});
    for (int i = 0; i < 4; ++i) Step();
    EXPECT_EQ(PieceCount(), stg18::kCratePieceCount);
    Task* pot = Placed(&stg18::ObjectTsubo_stg18, {-100.0f, 0.0f, 100.0f});
    SetPlayer(5, 72, {-100.0f, 12.0f, 100.0f});
    for (int i = 0; i < 3; ++i) Step();
    EXPECT_EQ(pot->objectWork->action, stg18::kPotBroken);
    EXPECT_EQ(PieceCount(), stg18::kCratePieceCount + stg18::kPotPieceCount);
    SetPlayer(0, 0, {50.0f, 2.0f, -50.0f});
    Task* bush = Placed(&stg18::ObjectLeaf, {50.0f, 0.0f, -50.0f});
    players_[0]->objectWork->flags = 1;
    works_[0].localSpeed.x = 1.0f;
    Step();
    ASSERT_EQ(stg18::BushRustleFrame(bush), 1);
    SetPlayer(0, 0, {-100.0f, 0.0f, -100.0f});
    int frames = 1;
    while (stg18::BushRustleFrame(bush) != 0 && frames < 40) {
        Step();
        ++frames;
    }
    EXPECT_EQ(frames, int(fixture::kStage18BushRustleFrames));
    win::SetDebugOutputSink(nullptr, nullptr);
    int missing = 0;
    for (const std::string& line : stagetest::DebugLines)
        if (line.find("stage 18") != std::string::npos && line.find("Texlist") == std::string::npos) {
            ++missing;
            ADD_FAILURE() << line;
        }
    EXPECT_EQ(missing, 0);
    ResetStackedObjects();
    FreeEverything();
    ReleaseDataModule();
}

// By pixels: the whole pot draws its model, the broken pot nothing.
class Stg18PotDrawTest : public stagetest::StageDrawScene<Stg18DataOverride> {};

TEST_F(Stg18PotDrawTest, OnlyTheWholePotIsDrawn) {
    modeltest::ColourChunkSquare model(8.0f, 0xC08020);
    Stg18DataOverride[int(Stg18Data::PotModel)] = &model.node;
    Task* t = CreateTaskWithWorks(kTaskWorkObject, 2, &EmptyFunction, "pot");
    ASSERT_NE(t, nullptr);
    t->objectWork->action = stg18::kPotWhole;
    EXPECT_EQ(At(Draw(&stg18::ObjectTsuboDisplay_stg18, t), 0.0f, 0.0f), 0xC08020u);
    t->objectWork->action = stg18::kPotBroken;
    EXPECT_NE(At(Draw(&stg18::ObjectTsuboDisplay_stg18, t), 0.0f, 0.0f), 0xC08020u);
    FreeTask(t);
}

}  // namespace
