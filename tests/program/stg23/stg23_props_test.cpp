// The desert's breakable props: a pot (both stages) broken by a blast flies
// into five pieces with its stage's effect and never returns; a block takes
// three blasts with a 30-step cool-down (two blasts within it crack it
// once), a wall the same with a 10-step one, losing its ground with its
// last blast and reloading without collision or ground; a staff struck at
// its target breaks into three pieces and reloads broken; what is not a
// blast breaks nothing; and by pixels the states' models.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "platform/win_debug.h"
#include "port/qtx_datadll.h"
#include "port/vx_object.h"
#include "src/boss/common/boss_land_object.h"
#include "src/kernel/task.h"
#include "src/land/c_colli.h"
#include "src/land/land.h"
#include "src/object/crash3d.h"
#include "src/object/o_break.h"
#include "src/object/set.h"
#include "src/sound/sound.h"
#include "src/stagecommon/desert_props.h"
#include "src/stagecommon/desert_props_data.h"
#include "src/stagecommon/desert_set_pieces.h"
#include "tests/support/colour_chunk_square.h"
#include "tests/support/debug_lines.h"
#include "tests/support/low_object.h"
#include "tests/support/resource_tree.h"
#include "tests/support/scenery_scene.h"
#include "tests/support/stage_draw_scene.h"
#include "tests/support/stage_object_probes.h"
#include "tests/support/stage_scenery_rigs.h"
#include "tools/fixture/pe_writer.h"
#include "tools/fixture/sample_stage21_props.h"
#include "tools/fixture/sample_stage23_props.h"

namespace {

using desertprops::DesertData;
using desertprops::DesertStage;

// A counted piece table of up to 16 rows over one small model.
struct PieceTable23 {
    uint32_t count = 16;
    CrashPiece rows[16]{};
};

class Stg23PropsTest : public stagetest::StageSceneryRig<desertprops::DesertCompoundOverride> {
protected:
    void SetUp() override {
        StageSceneryRig::SetUp();
        if (HasFatalFailure()) return;
        for (auto& o : desertprops::DesertSandsOverride) o = nullptr;
        for (auto& r : pieces_->rows) r.model = &piece_.model;
        for (DesertData t :
             {DesertData::TsuboPieces0, DesertData::TsuboPieces1, DesertData::BlockPieces0, DesertData::BlockPieces1,
              DesertData::WallPieces0, DesertData::WallPieces1, DesertData::StaffPieces0, DesertData::StaffPieces1}) {
            desertprops::DesertCompoundOverride[int(t)] = pieces_.get();
            desertprops::DesertSandsOverride[int(t)] = pieces_.get();
        }
        desertprops::DesertCompoundOverride[int(DesertData::WallLand)] = &solid_.node;
        ResetSoundCallRecord();
    }
    void TearDown() override {
        for (auto& o : desertprops::DesertSandsOverride) o = nullptr;
        StageSceneryRig::TearDown();
    }
    Task* Placed(TaskCallback load, VxVector at, uint8_t saved = 0, VxVector scale = {0, 0, 0}) {
        return PlacedKeeping(load, at, {0, 0, 0}, scale, saved);
    }
    // A blast-like partner: a level-1 task of the given kind with a sphere
    // of radius 30 (collision class 1, the attacks') at the point.
    Task* Partner(VxVector at, uint8_t kind = desertprops::kBlastKind) {
        Task* t = CreateTaskWithWorks(kTaskWorkObject, 1, EmptyFunction, "blast");
        if (t == nullptr) return nullptr;
        t->objectWork->kind = kind;
        t->objectWork->pos = at;
        const CollisionShape s = {0, kShapeSphere, 0x77, 0x1, 0, {0.0f, 0.0f, 0.0f}, 30.0f, 0.0f, 0.0f, 0, 0, 0};
        CollisionInit(t, &s, 1, 1);
        partners_.push_back(t);
        return t;
    }
    // One step with the partners present (registered) or not.
    void StepWith(bool present) {
        ExecTaskLevel(2);
        for (Task* p : players_)
            if (p != nullptr) CollisionRegister(p);
        if (present)
            for (Task* b : partners_) CollisionRegister(b);
        CollisionPass();
        SweepDeferredFree(0);
    }
    // The effects of the channels owned by the object, in channel order.
    static std::vector<int32_t> EffectsOf(const ObjectWork* o) {
        std::vector<int32_t> out;
        for (const SoundChannel& c : SoundChannels)
            if ((c.state & kChannelUsed) != 0 && c.owner == SoundOwnerKey(o)) out.push_back(c.effect);
        return out;
    }
    static int AtCalls() {
        int n = 0;
        for (const std::string& s : SoundCallSequence()) n += s == "PlaySoundEffectAt" ? 1 : 0;
        return n;
    }
    modeltest::ColourChunkSquare piece_{2.0f, 0xA05030};
    lowtest::LowObject<PieceTable23> pieces_;
    scenerytest::SolidSquare solid_{25.0f, 50.0f, 40.0f};
    std::vector<Task*> partners_;
};

// A blast breaks a pot of either stage into five pieces with the stage's
// effect (4 in the sands, 1 in the compound); its placement loses its
// active and loaded bits and it is gone. A partner of another kind breaks
// nothing.
TEST_F(Stg23PropsTest, ABlastedPotNeverReturns) {
    struct Case {
        TaskCallback load;
        uint8_t partnerKind;
        int32_t effect;  // -1: unbroken
    };
    const Case cases[] = {
        {&desertprops::ObjectTsuboSands, 6, 4},
        {&desertprops::ObjectTsuboCompound, 6, 1},
        {&desertprops::ObjectTsuboSands, 7, -1},
        {&desertprops::ObjectTsuboCompound, 5, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.partnerKind) << " " << c.effect);
        ResetWorld();
        partners_.clear();
        StopAllSoundEffects();
        ResetSoundCallRecord();
        Task* pot = Placed(c.load, {40.0f, 0.0f, 0.0f});
        ASSERT_NE(pot, nullptr);
        ASSERT_NE(pot->objectWork->collision, nullptr);
        SetObjectSlot* slot = pot->setEntry;
        const ObjectWork* work = pot->objectWork;
        Partner({40.0f, 10.0f, 0.0f}, c.partnerKind);
        for (int i = 0; i < 4; ++i) StepWith(true);
        if (c.effect < 0) {
            EXPECT_TRUE(TaskAlive(pot));
            EXPECT_EQ(stagetest::DebrisCount(), 0);
            EXPECT_EQ(AtCalls(), 0);
            EXPECT_EQ(slot->flags & kSetSlotActive, kSetSlotActive);
            continue;
        }
        EXPECT_FALSE(TaskAlive(pot));
        EXPECT_EQ(stagetest::DebrisCount(), 5);
        EXPECT_EQ(AtCalls(), 1);
        EXPECT_EQ(EffectsOf(work), std::vector<int32_t>{c.effect});
        EXPECT_EQ(slot->flags & (kSetSlotActive | kSetSlotLoaded), 0);
    }
}

// Each transition of a block: 0 -> 1 effect 2; 1 -> 2 eight pieces and
// effect 2; 2 -> 3 effect 4 and eleven pieces, the collision gone. The
// saved byte follows the state; a reload at 3 has no collision and draws
// nothing.
TEST_F(Stg23PropsTest, ABlockTakesThreeBlastsAndStaysGone) {
    Task* block = Placed(&desertprops::ObjectBlock, {0.0f, 0.0f, 60.0f});
    ASSERT_NE(block, nullptr);
    Partner({0.0f, 25.0f, 60.0f});
    const int newPieces[4] = {0, 0, 8, 11};
    const int32_t wantEffect[4] = {0, 2, 2, 4};
    StepWith(true);
    for (int state = 1; state <= 3; ++state) {
        const int before = stagetest::DebrisCount();
        StopAllSoundEffects();
        StepWith(false);  // the blast seen: the next state
        EXPECT_EQ(block->objectWork->action, state);
        EXPECT_EQ(block->setEntry->savedByte, state);
        EXPECT_EQ(stagetest::DebrisCount() - before, newPieces[state]) << state;
        EXPECT_EQ(EffectsOf(block->objectWork), std::vector<int32_t>{wantEffect[state]}) << state;
        EXPECT_EQ(AtCalls(), state);
        for (int i = 0; i < 31; ++i) StepWith(false);
        StepWith(true);
    }
    EXPECT_EQ(block->objectWork->collision, nullptr);
    Task* again = Placed(&desertprops::ObjectBlock, {0.0f, 0.0f, 60.0f}, 3);
    EXPECT_EQ(again->objectWork->action, desertprops::kPropGone);
    EXPECT_EQ(again->objectWork->collision, nullptr);
}

// A blast seen g steps after a crack: within the cool-down (30 steps for a
// block, 10 for a wall) it is ignored; one step later it cracks again.
TEST_F(Stg23PropsTest, TwoBlastsWithinTheCoolDownCrackOnce) {
    struct Case {
        TaskCallback load;
        int g;
        uint8_t state;
    };
    const Case cases[] = {
        {&desertprops::ObjectBlock, 2, 1},  {&desertprops::ObjectBlock, 20, 1}, {&desertprops::ObjectBlock, 30, 1},
        {&desertprops::ObjectBlock, 31, 2}, {&desertprops::ObjectWall, 10, 1},  {&desertprops::ObjectWall, 11, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.g);
        ResetWorld();
        partners_.clear();
        StopAllSoundEffects();
        desertprops::DesertCompoundOverride[int(DesertData::WallLand)] = &solid_.node;
        ResetSoundCallRecord();
        Task* prop = Placed(c.load, {0.0f, 0.0f, 60.0f});
        ASSERT_NE(prop, nullptr);
        Partner({0.0f, 25.0f, 60.0f});
        StepWith(true);   // the pass sees the first blast
        StepWith(false);  // the crack
        ASSERT_EQ(prop->objectWork->action, 1);
        for (int i = 2; i < c.g; ++i) StepWith(false);
        StepWith(true);   // the pass sees the second blast
        StepWith(false);  // g steps after the crack
        EXPECT_EQ(prop->objectWork->action, c.state);
        EXPECT_EQ(prop->setEntry->savedByte, c.state);
        EXPECT_EQ(AtCalls(), int(c.state));
    }
}

// A wall's third blast: nine pieces, effect 3 after the two cracks, its
// land node gone from the dynamic list (the slot cleared); reloaded at 3 it
// has neither collision nor ground. A standing wall freed gives its node
// back and clears the slot.
TEST_F(Stg23PropsTest, AWallInStateThreeReloadsWithoutCollisionOrGround) {
    Task* wall = Placed(&desertprops::ObjectWall, {0.0f, 0.0f, 60.0f});
    ASSERT_NE(wall, nullptr);
    ASSERT_NE(TaskLandObject(wall), nullptr);
    EXPECT_EQ(AttributeOf(wall), 0x40000001u);
    Partner({0.0f, 25.0f, 60.0f});
    StepWith(true);
    int pieces = 0;
    std::vector<int32_t> effects;
    for (int blast = 0; blast < 3; ++blast) {
        const int before = stagetest::DebrisCount();
        StopAllSoundEffects();
        StepWith(false);
        pieces = stagetest::DebrisCount() - before;
        for (int32_t e : EffectsOf(wall->objectWork)) effects.push_back(e);
        for (int i = 0; i < 11; ++i) StepWith(false);
        StepWith(true);
    }
    EXPECT_EQ(wall->objectWork->action, desertprops::kPropGone);
    EXPECT_EQ(wall->setEntry->savedByte, desertprops::kPropGone);
    EXPECT_EQ(pieces, 9);
    EXPECT_EQ(effects, (std::vector<int32_t>{2, 2, 3}));
    EXPECT_EQ(AtCalls(), 3);
    EXPECT_EQ(wall->userWork, nullptr);
    EXPECT_EQ(EntryOf(wall), nullptr);
    EXPECT_EQ(wall->objectWork->collision, nullptr);

    Task* gone = Placed(&desertprops::ObjectWall, {0.0f, 0.0f, 60.0f}, 3);
    EXPECT_EQ(gone->objectWork->collision, nullptr);
    EXPECT_EQ(TaskLandObject(gone), nullptr);
    EXPECT_EQ(EntryOf(gone), nullptr);

    Task* standing = Placed(&desertprops::ObjectWall, {200.0f, 0.0f, 0.0f}, 1);
    ASSERT_NE(EntryOf(standing), nullptr);
    FreeTask(standing);
    SweepDeferredFree(1);
    EXPECT_EQ(EntryOf(standing), nullptr);
}

// The staff: its target (45 above) struck, it breaks into three pieces with
// effect 5, keeps saved byte 1 and loses its collision; reloaded, it is
// broken from the first frame of its wind-down, without a target.
TEST_F(Stg23PropsTest, AStruckStaffBreaksAndReloadsBroken) {
    Task* staff = Placed(&desertprops::ObjectStaff, {0.0f, 0.0f, 60.0f});
    ASSERT_NE(staff, nullptr);
    ASSERT_NE(staff->child, nullptr);
    EXPECT_FLOAT_EQ(staff->child->objectWork->pos.y, 45.0f);
    StepWith(false);
    EXPECT_EQ(staff->objectWork->action, desertprops::kStaffSpinning);
    // A blast does not break it: only its target does.
    Partner({0.0f, 0.0f, 60.0f});
    for (int i = 0; i < 3; ++i) StepWith(true);
    EXPECT_EQ(staff->objectWork->action, desertprops::kStaffSpinning);
    staff->child->objectWork->flags |= kBreakablePartHitFlag;
    for (int i = 0; i < 3; ++i) StepWith(false);
    EXPECT_EQ(staff->objectWork->action, desertprops::kStaffBreaking);
    EXPECT_EQ(staff->setEntry->savedByte, 1);
    EXPECT_EQ(stagetest::DebrisCount(), 3);
    EXPECT_EQ(EffectsOf(staff->objectWork), std::vector<int32_t>{5});
    EXPECT_EQ(staff->objectWork->collision, nullptr);

    Task* again = Placed(&desertprops::ObjectStaff, {100.0f, 0.0f, 0.0f}, 1);
    EXPECT_EQ(again->objectWork->action, desertprops::kStaffBreaking);
    EXPECT_EQ(again->child, nullptr);
    EXPECT_EQ(again->objectWork->collision, nullptr);
    EXPECT_EQ(TaskSpareWord32(again, 0), 0u);
}

// Spinning, the staff turns by (cos(256 x) x 0.2 + 1) x speed a step, x its
// counter going up by one.
TEST_F(Stg23PropsTest, TheStaffSpinsAtItsVaryingSpeed) {
    Task* staff = Place(&desertprops::ObjectStaff, {0.0f, 0.0f, 60.0f}, {0, 0, 300});
    staff->exec(staff);
    for (int i = 0; i < 5; ++i) {
        const int32_t x = staff->objectWork->ang.x, y = staff->objectWork->ang.y;
        StepWith(false);
        const double turn =
            (std::cos(double(uint32_t(uint16_t(x)) * 256u % 65536u) * 2.0 * 3.14159265358979 / 65536.0) * 0.2 + 1.0) *
            300.0;
        EXPECT_NEAR(double(staff->objectWork->ang.y - y), turn, 1.5) << i;
        EXPECT_EQ(staff->objectWork->ang.x, x + 1);
    }
}

// ---- The sample tree's data

// The records the fixture builder writes for both stages pass the checked
// look-ups: pots, blocks and walls break into their pieces, the wall and
// the column stand on their templates, and nothing but the (unwritten)
// texture lists is said missing.
TEST_F(Stg23PropsTest, TheSampleTreesRecordsAreFoundAndWork) {
    for (auto& o : desertprops::DesertCompoundOverride) o = nullptr;
    for (auto& o : desertprops::DesertSandsOverride) o = nullptr;
    auto tree = std::make_unique<testtree::ResourceTree>();
    fixture::PeDataModuleBuilder b;
    fixture::AddStage21PropsData(b);
    fixture::AddStage23PropsData(b);
    tree->WriteData("DLL/Win32/Data_DLL.dll", b.Build());
    ASSERT_EQ(LoadDataModule(), 1);
    stagetest::DebugLines.clear();
    win::SetDebugOutputSink(&stagetest::CaptureDebugLine, nullptr);
    Task* pots[2] = {Placed(&desertprops::ObjectTsuboSands, {-100.0f, 0.0f, 0.0f}),
                     Placed(&desertprops::ObjectTsuboCompound, {-100.0f, 0.0f, 80.0f}, 0, {0, 0, 1})};
    Task* wall = Placed(&desertprops::ObjectWall, {100.0f, 0.0f, 0.0f});
    EXPECT_NE(TaskLandObject(wall), nullptr);
    Task* column = Placed(&desertprops::ObjectPillar4, {300.0f, 0.0f, 0.0f});
    EXPECT_NE(TaskLandObject(column), nullptr);
    Partner({-100.0f, 10.0f, 0.0f});
    Partner({-100.0f, 10.0f, 80.0f});
    for (int i = 0; i < 3; ++i) StepWith(true);
    EXPECT_FALSE(TaskAlive(pots[0]));
    EXPECT_FALSE(TaskAlive(pots[1]));
    EXPECT_EQ(stagetest::DebrisCount(), 10);
    // Every model, table, tree and motion the writer exports is found.
    struct Find {
        DesertStage stage;
        DesertData item;
        int what;  // 0 chunk node, 1 mesh, 2 pieces (count), 3 frames (count), 4 tree + motion (motion item)
        int count;
    };
    const DesertStage S = DesertStage::Sands, C = DesertStage::Compound;
    const Find finds[] = {
        {S, DesertData::TsuboModel0, 0, 0},
        {C, DesertData::TsuboModel1, 0, 0},
        {S, DesertData::HakoModel, 0, 0},
        {S, DesertData::HakoBrokenModel, 0, 0},
        {S, DesertData::HakoPieces, 2, 4},
        {C, DesertData::BlockModel2, 0, 0},
        {C, DesertData::BlockPieces0, 2, 8},
        {C, DesertData::BlockPieces1, 2, 11},
        {C, DesertData::WallModel12, 0, 0},
        {C, DesertData::WallLayer11, 0, 0},
        {C, DesertData::WallPieces1, 2, 9},
        {C, DesertData::StaffMast1, 0, 0},
        {C, DesertData::StaffPieces1, 2, 3},
        {C, DesertData::StaffBreak1, 4, int(DesertData::StaffMotion1)},
        {C, DesertData::OilArm, 4, int(DesertData::OilMotion)},
        {C, DesertData::OilArm, 4, int(DesertData::OilShape)},
        {S, DesertData::FenceModel1, 0, 0},
        {C, DesertData::FenceModel0, 0, 0},
        {S, DesertData::CornerModel, 0, 0},
        {C, DesertData::CornerModel, 0, 0},
        {S, DesertData::FlagFrames0, 3, 90},
        {C, DesertData::FlagFrames1, 3, 74},
        {C, DesertData::WallFlagFrames, 3, 90},
        {S, DesertData::FlagPole, 0, 0},
        {C, DesertData::FlagBracket1, 0, 0},
        {S, DesertData::HatadaiModel, 0, 0},
        {S, DesertData::Pillar2Model, 0, 0},
        {S, DesertData::Pillar3Model, 0, 0},
        {S, DesertData::Pillar4Model, 0, 0},
        {S, DesertData::GraveModel, 0, 0},
        {C, DesertData::ColumnModel, 0, 0},
        {C, DesertData::KoteidaiMesh4, 1, 0},
        {C, DesertData::MatModel, 0, 0},
        {C, DesertData::WeedModel1, 0, 0},
    };
    for (const Find& f : finds) {
        SCOPED_TRACE(testing::Message() << int(f.stage) << " " << int(f.item));
        switch (f.what) {
            case 0: EXPECT_NE(desertprops::DesertFinds(f.stage).ChunkNode(f.item), nullptr); break;
            case 1: EXPECT_NE(desertprops::DesertFinds(f.stage).Mesh(f.item), nullptr); break;
            case 2: EXPECT_NE(desertprops::DesertPieces(f.stage, f.item, f.count), nullptr); break;
            case 3: EXPECT_NE(desertprops::DesertFlagFrames(f.stage, f.item, uint32_t(f.count)), nullptr); break;
            default: {
                VxObject* tree = desertprops::DesertTree(f.stage, f.item);
                EXPECT_NE(tree, nullptr);
                EXPECT_NE(desertprops::DesertMotion(f.stage, DesertData(f.count), tree), nullptr);
            }
        }
    }
    win::SetDebugOutputSink(nullptr, nullptr);
    int missing = 0;
    for (const std::string& line : stagetest::DebugLines)
        if ((line.find("stage 21") != std::string::npos || line.find("stage 23") != std::string::npos) &&
            line.find("Texlist") == std::string::npos) {
            ++missing;
            ADD_FAILURE() << line;
        }
    EXPECT_EQ(missing, 0);
    FreeEverything();
    ReleaseDataModule();
}

// ---- By pixels

// A block draws the model of its state (0, 1, 2) raised 0.01 at its
// position, and nothing once gone; a wall the model of its variant and
// state.
class Stg23PropDrawTest : public stagetest::PlacedDrawScene<desertprops::DesertCompoundOverride> {};

TEST_F(Stg23PropDrawTest, BlocksAndWallsDrawTheModelOfTheirState) {
    modeltest::ColourChunkSquare looks[3] = {{8.0f, 0xC08020}, {8.0f, 0x3060C0}, {8.0f, 0x40C040}};
    modeltest::ColourChunkSquare wallLooks[2] = {{8.0f, 0xC02080}, {8.0f, 0x20C0C0}};
    for (int i = 0; i < 3; ++i) desertprops::DesertCompoundOverride[int(DesertData::BlockModel0) + i] = &looks[i].node;
    desertprops::DesertCompoundOverride[int(DesertData::WallModel01)] = &wallLooks[0].node;
    desertprops::DesertCompoundOverride[int(DesertData::WallModel11)] = &wallLooks[1].node;
    const VxVector at = {0.0f, 0.0f, -50.0f};
    const uint32_t want[4] = {0xC08020u, 0x3060C0u, 0x40C040u, 0u};
    for (uint8_t state = 0; state < 4; ++state) {
        Task* block = Placed(&desertprops::ObjectBlock, at);
        block->setEntry->savedByte = state;
        block->exec(block);
        EXPECT_EQ(At(Drawn(block), at), want[state]) << int(state);
        FreeTask(block);
    }
    for (const float scaleZ : {0.0f, 1.0f, -3.0f}) {
        Task* wall = Placed(&desertprops::ObjectWall, at);
        wall->setEntry->savedByte = 1;
        wall->objectWork->scale.z = scaleZ;
        wall->exec(wall);
        EXPECT_EQ(At(Drawn(wall), at), scaleZ == 0.0f ? 0xC02080u : 0x20C0C0u) << scaleZ;
        FreeTask(wall);
    }
}

}  // namespace
