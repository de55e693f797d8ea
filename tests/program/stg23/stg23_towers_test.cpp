// The block towers and segment columns: DAI's block count from scale z (0 one
// block, 7 and 15 eight), the blocks stacked H high (70 on stage 21, 45 on
// stage 23), the bottom block broken to its 15-high stump and the chain above
// dropping onto it by the fall law worked out here, target A's loss kept
// across a reload (only B comes back), blocks past the fourth intact after a
// reload; HASHIRA's packed counts (0x2131: 1 breakable, 3 solid, 1
// breakable, 2 solid), its three targets, its break kept in the saved byte,
// segments from index 8 (40 of them under saved byte 0xFF) back intact; a
// charge set off by players 0-1 and by a blast, not by another source; the
// sample tree's items found and the solids entered in the land;
// the destructors clearing the slots they free; by pixels, the light model
// tinted through the checked copy (a chunk too long or without its end mark
// drawn as it is) and a broken block's body darkened.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "port/vx_chunk.h"
#include "port/vx_motion.h"
#include "port/vx_object.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/main_gc.h"
#include "src/kernel/particlecore.h"
#include "src/kernel/task.h"
#include "src/land/c_colli.h"
#include "src/land/land.h"
#include "src/object/enemy_work.h"
#include "src/object/set.h"
#include "src/stagecommon/block_towers.h"
#include "src/stagecommon/desert_platforms_data.h"
#include "src/stagecommon/stage_services.h"
#include "tests/support/low_object.h"
#include "tests/support/effect_scene.h"
#include "tests/support/model_scene.h"
#include "tests/support/resource_tree.h"
#include "tests/support/scenery_scene.h"
#include "tools/fixture/model_writer.h"
#include "tools/fixture/pe_writer.h"
#include "tools/fixture/sample_stage21_platforms.h"
#include "tools/fixture/sample_stage23_towers.h"
#include "port/qtx_datadll.h"
#include "src/stagecommon/swing_platforms.h"
#include "src/stagecommon/turn_platforms.h"

namespace {

class Stg23TowerTest : public scenerytest::SceneryScene {
protected:
    void SetUp() override {
        SceneryScene::SetUp();
        if (HasFatalFailure()) return;
        CurrentStage = 23;
        for (auto& stage : desert::PlatformDataOverride)
            for (auto& o : stage) o = nullptr;
        CreateParticleCoreTask();
        ExecTaskLevel(1);
    }
    void TearDown() override {
        desert::SegmentBlast = nullptr;
        SceneryScene::TearDown();
    }
    Task* Tower(float scaleZ, VxVector at = {0, 0, 0}, uint8_t saved = 0) {
        Task* t = Place(&desert::ObjectBlockTower, at, {0, 0x1000, 0});
        t->objectWork->scale = {0.0f, 0.0f, scaleZ};
        t->setEntry->savedByte = saved;
        Step();
        return t;
    }
    Task* Column(int32_t packed, VxVector at = {0, 0, 0}, uint8_t saved = 0) {
        Task* t = Place(&desert::ObjectSegmentColumn, at, {0, 0x2000, packed});
        t->setEntry->savedByte = saved;
        Step();
        return t;
    }
    // The placement unloaded and spawned again from the same slot.
    Task* Reload(Task* t) {
        SetObjectSlot* slot = t->setEntry;
        const VxAngle3 ang = t->objectWork->ang;
        const VxVector pos = t->objectWork->pos, scale = t->objectWork->scale;
        const TaskCallback load =
            t->exec == &desert::ObjectSegmentColumnExec ? &desert::ObjectSegmentColumn : &desert::ObjectBlockTower;
        FreeTask(t);
        SweepDeferredFree(1);
        Task* n = CreateTaskWithWorks(kTaskWorkObject, 2, load, "scenery");
        n->objectWork->pos = pos;
        n->objectWork->ang = ang;
        n->objectWork->scale = scale;
        slot->task = n;
        slot->flags = uint16_t(slot->flags | kSetSlotLoaded);
        n->setEntry = slot;
        Step();
        return n;
    }
    static std::vector<Task*> Children(Task* t) {
        std::vector<Task*> out;
        for (Task* c = t->child; c != nullptr;) {
            out.push_back(c);
            c = c->next;
            if (c == t->child) break;
        }
        return out;
    }
    static void Strike(Task* target) { target->objectWork->flags |= kTargetStruckFlag; }
    void Steps(int n) {
        for (int i = 0; i < n; ++i) Step();
    }
};

// DAI: (|scale z| as an integer) & 7, plus 1 blocks, stacked H apart.
TEST_F(Stg23TowerTest, BlockCountComesFromScaleZ) {
    struct Case {
        int16_t stage;
        float scaleZ;
        int blocks;
        float h;
    } const cases[] = {{23, 0.0f, 1, 45}, {23, 7.0f, 8, 45}, {23, 15.0f, 8, 45}, {23, -3.9f, 4, 45},
                       {23, 8.0f, 1, 45}, {21, 2.0f, 3, 70}, {48, 1.0f, 2, 45}};
    for (const Case& c : cases) {
        CurrentStage = c.stage;
        Task* t = Tower(c.scaleZ, {10.0f, 100.0f, -20.0f});
        const desert::TowerParts* parts = desert::TowerPartsOf(t);
        ASSERT_NE(parts, nullptr);
        EXPECT_EQ(parts->count, c.blocks) << c.scaleZ;
        EXPECT_EQ(int(t->objectWork->character), c.blocks);
        EXPECT_EQ(int(Children(t).size()), c.blocks);
        for (int i = 0; i < c.blocks; ++i) {
            Task* b = desert::TowerPart(t, i);
            ASSERT_NE(b, nullptr);
            EXPECT_FLOAT_EQ(b->objectWork->pos.y, 100.0f + c.h * float(i));
            EXPECT_EQ(b->objectWork->ang.y, 0x1000);
            EXPECT_EQ(Children(b).size(), 2u);  // targets A and B
        }
        FreeTask(t);
        SweepDeferredFree(1);
    }
}

// Both targets of the bottom block struck: it breaks to its 15-high stump and
// every block above drops in one chain; the first block falls by the law
// (speed - 0.08, x 0.997, y + speed) until it lands on the stump.
TEST_F(Stg23TowerTest, BreakingTheBottomDropsTheChainOntoTheStump) {
    for (int16_t stage : {int16_t(21), int16_t(23)}) {
        CurrentStage = stage;
        const float h = stage == 21 ? 70.0f : 45.0f;
        Task* t = Tower(2.0f, {0, 0, 0});
        Task* b0 = desert::TowerPart(t, 0);
        Task* b1 = desert::TowerPart(t, 1);
        Task* b2 = desert::TowerPart(t, 2);
        for (Task* target : Children(b0)) Strike(target);
        Step();  // the targets set their bits
        EXPECT_EQ(b0->objectWork->nextAction, 3);
        Step();  // the block breaks
        EXPECT_TRUE(desert::TowerPartBroken(b0));
        EXPECT_FLOAT_EQ(desert::TowerPartTop(b0), 15.0f);
        // The fall of block 1, frame by frame from its first move.
        for (int i = 0; i < 4 && b1->objectWork->pos.y == h; ++i) Step();
        float y = h, speed = 0.0f;
        int frames = 0;
        while (true) {
            speed -= 0.08f;
            speed *= 0.997f;
            y += speed;
            if (frames > 0) Step();
            ++frames;
            if (y <= 15.0f) break;
            ASSERT_FLOAT_EQ(b1->objectWork->pos.y, y) << frames;
            ASSERT_LT(frames, 500);
        }
        EXPECT_FLOAT_EQ(b1->objectWork->pos.y, 15.0f);
        Steps(400);
        EXPECT_FLOAT_EQ(b1->objectWork->pos.y, 15.0f) << stage;
        EXPECT_FLOAT_EQ(b2->objectWork->pos.y, 15.0f + h) << stage;
        EXPECT_EQ(b1->objectWork->action, 0);
        EXPECT_EQ(b2->objectWork->action, 0);
        EXPECT_EQ(t->setEntry->savedByte, 0x03);
        FreeTask(t);
        SweepDeferredFree(1);
    }
}

// Target A struck, the tower unloaded and loaded again: only target B (at
// the second height) comes back; a broken block comes back a stump with the
// block above on it; blocks 5 to 8 always come back intact.
TEST_F(Stg23TowerTest, ReloadKeepsTheFirstFourBlocksTargets) {
    Task* t = Tower(0.0f);
    Task* b0 = desert::TowerPart(t, 0);
    for (Task* target : Children(b0))
        if (target->objectWork->character == 0) Strike(target);
    Steps(2);
    EXPECT_EQ(t->setEntry->savedByte, 0x01);
    t = Reload(t);
    b0 = desert::TowerPart(t, 0);
    const std::vector<Task*> targets = Children(b0);
    ASSERT_EQ(targets.size(), 1u);
    EXPECT_EQ(targets[0]->objectWork->character, 1);
    EXPECT_FLOAT_EQ(targets[0]->objectWork->pos.y, 35.0f);
    EXPECT_FALSE(desert::TowerPartBroken(b0));
    FreeTask(t);
    SweepDeferredFree(1);

    Task* tall = Tower(7.0f, {0, 0, 0}, 0xFF);
    for (int i = 0; i < 8; ++i) {
        Task* b = desert::TowerPart(tall, i);
        EXPECT_EQ(desert::TowerPartBroken(b), i < 4) << i;
        EXPECT_EQ(Children(b).size(), i < 4 ? 0u : 2u) << i;
        EXPECT_FLOAT_EQ(b->objectWork->pos.y, i <= 4 ? 15.0f * float(i) : 60.0f + 45.0f * float(i - 4)) << i;
    }
}

// HASHIRA 0x2131, bottom up: 1 breakable, 3 solid, 1 breakable, 2 solid, each
// 50 high; a breakable one has three targets, a solid one a land node.
TEST_F(Stg23TowerTest, PackedCountsBuildTheColumnBottomUp) {
    EXPECT_EQ(desert::SegmentColumnCount(0x2131), 7);
    Task* t = Column(0x2131, {0, 10.0f, 0});
    const int kinds[7] = {0, 1, 1, 1, 0, 1, 1};
    ASSERT_EQ(desert::TowerPartsOf(t)->count, 7);
    for (int i = 0; i < 7; ++i) {
        Task* s = desert::TowerPart(t, i);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->objectWork->scale.z, float(kinds[i])) << i;
        EXPECT_FLOAT_EQ(s->objectWork->pos.y, 10.0f + 50.0f * float(i));
        EXPECT_EQ(Children(s).size(), kinds[i] == 0 ? 3u : 0u) << i;
        EXPECT_EQ(s->velocityWork != nullptr, kinds[i] == 1) << i;
    }
}

// All three targets of the bottom segment struck: it breaks (the blast made
// at its face), its bit is saved, the segments above drop 50; after a reload
// it stays broken.
TEST_F(Stg23TowerTest, BrokenSegmentIsSavedAndTheColumnDrops) {
    static int blasts = 0;
    static VxVector blastAt{};
    blasts = 0;
    desert::SegmentBlast = [](const VxVector& p, float a, float b, int32_t frames) -> Task* {
        ++blasts;
        blastAt = p;
        EXPECT_EQ(a, 7.5f);
        EXPECT_EQ(b, 15.5f);
        EXPECT_EQ(frames, 25);
        return nullptr;
    };
    Task* t = Column(0x0011);  // 1 breakable, 1 solid
    Task* s0 = desert::TowerPart(t, 0);
    Task* s1 = desert::TowerPart(t, 1);
    for (Task* target : Children(s0)) {
        Strike(target);
        GetEnemyWork(target)->attacker = 0;
    }
    Steps(3);
    EXPECT_EQ(s0->objectWork->nextAction, 7);
    EXPECT_TRUE(desert::TowerPartBroken(s0));
    EXPECT_EQ(blasts, 1);
    EXPECT_NEAR(blastAt.z, 15.0f, 1e-4);  // orientation 0: the face at +z
    EXPECT_NEAR(blastAt.y, 25.0f, 1e-4);
    EXPECT_EQ(t->setEntry->savedByte, 0x01);
    Steps(200);
    EXPECT_FLOAT_EQ(s1->objectWork->pos.y, 0.0f);
    t = Reload(t);
    EXPECT_TRUE(desert::TowerPartBroken(desert::TowerPart(t, 0)));
    EXPECT_FLOAT_EQ(desert::TowerPart(t, 1)->objectWork->pos.y, 0.0f);
}

// Sixty segments (four runs of 15) under saved byte 0xFF: the breakable
// segments 0-7 come back broken, every segment from 8 on intact, 40 among
// them with its three targets; a saved bit never reaches a segment past 7.
TEST_F(Stg23TowerTest, SegmentsFromIndexEightReloadIntact) {
    Task* t = Column(0xFFFF, {0, 0, 0}, 0xFF);
    ASSERT_EQ(desert::TowerPartsOf(t)->count, 60);
    for (int i = 0; i < 60; ++i) {
        Task* s = desert::TowerPart(t, i);
        EXPECT_EQ(desert::TowerPartBroken(s), i < 8) << i;
        const float intactBelow = float(i < 8 ? 0 : i - 8);
        EXPECT_FLOAT_EQ(s->objectWork->pos.y, 50.0f * intactBelow) << i;
    }
    EXPECT_EQ(Children(desert::TowerPart(t, 40)).size(), 3u);
    EXPECT_EQ(desert::TowerPart(t, 40)->objectWork->scale.z, 0.0f);
    Step();
    EXPECT_EQ(t->setEntry->savedByte, 0xFF);
}

// A segment's charge (its index in its X angle's low byte): struck by player
// 0 or 1 it sets bit (index) of its segment's requested byte; a hit of
// another source leaves it; the touch of a blast (an object of kind 7) sets
// it off too.
TEST_F(Stg23TowerTest, SegmentTargetIsStruckByPlayersAndBlastsOnly) {
    Task* t = Column(0x0001, {0, 0, 0});
    Task* s = desert::TowerPart(t, 0);
    std::vector<Task*> targets = Children(s);
    ASSERT_EQ(targets.size(), 3u);
    Task* byOther = nullptr;
    for (Task* target : targets) {
        if ((target->objectWork->ang.x & 0xFF) == 2) {
            Strike(target);
            GetEnemyWork(target)->attacker = 2;
            byOther = target;
        }
        if ((target->objectWork->ang.x & 0xFF) == 1) {
            Strike(target);
            GetEnemyWork(target)->attacker = 1;
        }
    }
    Steps(2);
    EXPECT_EQ(s->objectWork->nextAction, 0x02);
    EXPECT_EQ(byOther->exec != &FreeTask, true);
    // A blast (kind 7) over target 0.
    Task* target0 = nullptr;
    for (Task* target : Children(s))
        if ((target->objectWork->ang.x & 0xFF) == 0) target0 = target;
    ASSERT_NE(target0, nullptr);
    Task* blast = CreateTaskWithWorks(kTaskWorkObject, 7, EmptyFunction, "blast");
    blast->objectWork->kind = 7;
    blast->objectWork->pos = target0->objectWork->pos;
    const CollisionShape ball = {0, kShapeSphere, 0x77, 0, 0, {0.0f, 0.0f, 0.0f}, 10.0f, 0.0f, 0.0f, 0, 0, 0};
    CollisionInit(blast, &ball, 1, 1);
    for (int i = 0; i < 3; ++i) {
        CollisionRegister(blast);
        Step();
    }
    EXPECT_EQ(s->objectWork->nextAction & 0x01, 0x01);
    EXPECT_EQ(s->objectWork->nextAction & 0x04, 0);
    FreeTask(blast);
}

// The sample tree's items of both stages are found through the checked
// look-ups, and a platform of the compound enters its land node in the
// dynamic list (flags 0x28000001), the drum its own (0x38000001), a solid
// segment its one; each node follows its object.
TEST_F(Stg23TowerTest, TheSampleDataIsFoundAndTheSolidsEnterTheLand) {
    testtree::ResourceTree tree;
    {
        fixture::PeDataModuleBuilder b;
        fixture::AddStage21PlatformsData(b);
        fixture::AddStage23TowersData(b);
        tree.Write("resource/gd_PC/DLL/Win32/Data_DLL.dll", b.Build());
        ASSERT_EQ(LoadDataModule(), 1);
    }
    using desert::DesertStage;
    using desert::PlatformData;
    for (DesertStage stage : {DesertStage::Desert, DesertStage::Compound}) {
        StageItemFinds<PlatformData>& f = desert::PlatformFinds(stage);
        for (int k = 0; k < 6; ++k) {
            EXPECT_NE(desert::PlatformLandTemplate(stage, desert::PlatformDataOf(PlatformData::KindLand, k)), nullptr);
            EXPECT_NE(f.Mesh(desert::PlatformDataOf(PlatformData::KindMesh, k)), nullptr);
            EXPECT_NE(f.Texlist(desert::PlatformDataOf(PlatformData::KindTexlist, k)), nullptr);
        }
        EXPECT_NE(f.ChunkNode(PlatformData::Shade), nullptr);
        EXPECT_NE(f.ChunkNode(PlatformData::BlockLight), nullptr);
        EXPECT_NE(desert::PlatformPieces(stage, PlatformData::BlockPieces, desert::kBlockPieceCount), nullptr);
    }
    EXPECT_NE(desert::PlatformLandTemplate(DesertStage::Desert, PlatformData::TurntablePartLand), nullptr);
    EXPECT_NE(desert::PlatformFinds(DesertStage::Desert).ChunkNode(PlatformData::Glow), nullptr);
    EXPECT_NE(desert::PlatformLandTemplate(DesertStage::Compound, PlatformData::DrumLand), nullptr);
    EXPECT_NE(desert::PlatformPieces(DesertStage::Compound, PlatformData::SegmentPieces, desert::kSegmentPieceCount),
              nullptr);
    const VxMotion* squash = desert::PlatformMotion(DesertStage::Compound, PlatformData::SegmentSquash);
    ASSERT_NE(squash, nullptr);
    EXPECT_EQ(squash->frameCount, fixture::kSampleSegmentSquashFrames);

    Task* u = Place(&desert::ObjectUgokidai, {0, 0, 0}, {200, 0, 0}, kTaskWorkObject | kTaskWorkAux | kTaskWorkUser);
    u->objectWork->scale = {0.0f, 20.0f, 0.0f};
    Task* d = Place(&desert::ObjectRollingDrum, {100, 0, 0}, {0, 0, 0}, kTaskWorkObject | kTaskWorkAux | kTaskWorkUser);
    Task* c = Column(0x0010, {-100, 0, 0});  // one solid segment
    const uint32_t frame = GlobalFrameCounter;
    for (int i = 0; i < 30; ++i) {
        Step();
        ++GlobalFrameCounter;
    }
    GlobalFrameCounter = frame;
    EXPECT_EQ(AttributeOf(u), 0x28000001u);
    ASSERT_NE(EntryOf(d), nullptr);
    EXPECT_EQ(EntryOf(d)->attributes, 0x38000001u);
    Task* solid = desert::TowerPart(c, 0);
    EXPECT_EQ(AttributeOf(solid), 0x28000001u);
    const auto* node = reinterpret_cast<const VxObject*>(u->velocityWork);
    EXPECT_EQ(node->pos[1], u->objectWork->pos.y);
    EXPECT_LT(u->objectWork->pos.y, 0.0f);
    FreeTask(u);
    FreeTask(d);
    FreeTask(c);
    SweepDeferredFree(1);
    EXPECT_EQ(EntryOf(u), nullptr);
    EXPECT_EQ(EntryOf(solid), nullptr);
    ReleaseDataModule();
}

// The destructors give back what the slots hold and clear them: the part
// array of a tower and of a column (a second call frees nothing), a solid
// segment's land node; every block the test took comes back (checked as the
// scene closes).
TEST_F(Stg23TowerTest, DestructorsClearTheSlotsTheyFree) {
    Task* t = Tower(3.0f);
    Task* c = Column(0x0011, {100, 0, 0});
    Task* solid = desert::TowerPart(c, 1);
    ASSERT_NE(t->userWork, nullptr);
    ASSERT_NE(solid->velocityWork, nullptr);
    desert::ObjectBlockTowerDestroy(t);
    EXPECT_EQ(t->userWork, nullptr);
    desert::ObjectBlockTowerDestroy(t);
    EXPECT_EQ(desert::TowerPart(t, 0), nullptr);
    FreeVelocityLandObject(solid);
    EXPECT_EQ(solid->velocityWork, nullptr);
    EXPECT_EQ(EntryOf(solid), nullptr);
    FreeTask(t);
    FreeTask(c);
    SweepDeferredFree(1);
}

// ---- The tinted light model, by pixels ----

class Stg23TowerDrawTest : public effecttest::EffectDrawScene {
protected:
    void SetUp() override {
        EffectDrawScene::SetUp();
        if (HasFatalFailure()) return;
        savedStage_ = CurrentStage;
        CurrentStage = 23;
    }
    void TearDown() override {
        for (auto& stage : desert::PlatformDataOverride)
            for (auto& o : stage) o = nullptr;
        CurrentStage = savedStage_;
        EffectDrawScene::TearDown();
    }
    // A square of `vertices` coloured vertices (the first four its corners),
    // white, facing the camera; `split` ends its vertex chunk after the
    // corners with a second chunk of the rest (the first chunk then has no
    // end mark after it).
    struct WhiteSquare {
        lowtest::LowVector<uint32_t> vwords;
        lowtest::LowVector<uint16_t> pwords;
        lowtest::LowObject<VxChunkModel> modelRecord;
        VxChunkModel& model = *modelRecord;
        WhiteSquare(int vertices, bool split) {
            using fixture::ChunkVertex;
            std::vector<ChunkVertex> v = {{{-0.5f, 0.5f, 0}, {0, 0, 1}},
                                          {{-0.5f, -0.5f, 0}, {0, 0, 1}},
                                          {{0.5f, 0.5f, 0}, {0, 0, 1}},
                                          {{0.5f, -0.5f, 0}, {0, 0, 1}}};
            while (int(v.size()) < vertices) v.push_back({{0, 0, 0}, {0, 0, 1}});
            fixture::VertexChunkList list;
            if (split) {
                const std::vector<ChunkVertex> first(v.begin(), v.begin() + 4), rest(v.begin() + 4, v.end());
                list.Colors(0, first, std::vector<uint32_t>(4, 0xFFFFFFFFu));
                list.Colors(4, rest, std::vector<uint32_t>(rest.size(), 0xFFFFFFFFu));
            } else {
                list.Colors(0, v, std::vector<uint32_t>(v.size(), 0xFFFFFFFFu));
            }
            vwords = lowtest::ToLow(list.Finish());
            pwords = lowtest::ToLow(
                fixture::PolygonChunkList().Blend(4, 5).Strips(64, 0, {4}, {{0}, {1}, {2}, {3}}).Finish());
            model.vlist = reinterpret_cast<int32_t*>(vwords.data());
            model.plist = reinterpret_cast<int16_t*>(pwords.data());
            model.r = 1.0f;
        }
    };
    uint32_t DrawAndProbe(VxChunkModel* model, uint32_t colour) {
        ClearFrame();
        desert::DrawChunkModelMultiplied(model, colour);
        const auto frame = Frame();
        int px = 0, py = 0;
        Project(0.0f, 0.0f, &px, &py);
        return Pixel(frame, px, py) & 0x00FFFFFFu;
    }
    int16_t savedStage_ = 0;
};

bool TowerNear(uint32_t c, uint32_t want) { return modeltest::Near(c, want, 10); }

// A chunk that fits (4 vertices) is drawn multiplied by the colour; one
// longer than 0x300 words (200 vertices: 803 words) and one without the end
// mark after it are drawn as they are.
TEST_F(Stg23TowerDrawTest, LightModelIsTintedOnlyThroughTheCheckedCopy) {
    WhiteSquare fits(4, false), tooLong(200, false), unmarked(8, true);
    const uint32_t white = DrawAndProbe(&fits.model, 0xFFFFFFFFu);
    EXPECT_TRUE(TowerNear(white, 0xFFFFFF)) << std::hex << white;
    const uint32_t red = DrawAndProbe(&fits.model, 0xFFFF4040u);
    EXPECT_TRUE(TowerNear(red, 0xFF4040)) << std::hex << red;
    const uint32_t grey = DrawAndProbe(&fits.model, desert::kBlockBrokenTint);
    EXPECT_TRUE(TowerNear(grey, 0xA0A0A0)) << std::hex << grey;
    const uint32_t longOne = DrawAndProbe(&tooLong.model, 0xFFFF4040u);
    EXPECT_TRUE(TowerNear(longOne, 0xFFFFFF)) << std::hex << longOne;
    const uint32_t noMark = DrawAndProbe(&unmarked.model, 0xFFFF4040u);
    EXPECT_TRUE(TowerNear(noMark, 0xFFFFFF)) << std::hex << noMark;
    // The copy refuses them without writing.
    std::vector<int32_t> out(desert::kMultipliedChunkWords, 0x12345678);
    EXPECT_EQ(desert::MultiplyChunkVertexColours(tooLong.model.vlist, out.data(), 0xFF808080u), 0u);
    EXPECT_EQ(desert::MultiplyChunkVertexColours(unmarked.model.vlist, out.data(), 0xFF808080u), 0u);
    EXPECT_EQ(out[0], 0x12345678);
}

// A block's body: drawn plainly while intact, multiplied by 0xFFA0A0A0 once
// broken (its stump).
TEST_F(Stg23TowerDrawTest, ABrokenBlockDrawsItsBodyDarkened) {
    WhiteSquare body(4, false);
    lowtest::LowObject<VxObject> nodeRecord;
    VxObject& node = *nodeRecord;
    node.model = &body.model;
    node.scl[0] = node.scl[1] = node.scl[2] = 1.0f;
    desert::PlatformDataOverride[1][int(desert::PlatformData::BlockBody)] = &node;
    for (int broken : {0, 1}) {
        Task* b = CreateTaskWithWorks(kTaskWorkVelocity | kTaskWorkObject, 2, &desert::ObjectBlock, "block");
        ASSERT_NE(b, nullptr);
        b->objectWork->spare = uint16_t(broken);
        b->objectWork->nextAction = broken ? 3 : 0;
        b->exec(b);
        ClearFrame();
        b->display(b);
        const auto frame = Frame();
        int px = 0, py = 0;
        Project(0.0f, 0.0f, &px, &py);
        const uint32_t c = Pixel(frame, px, py) & 0x00FFFFFFu;
        EXPECT_TRUE(TowerNear(c, broken ? 0xA0A0A0u : 0xFFFFFFu)) << broken << std::hex << " " << c;
        FreeTask(b);
        SweepDeferredFree(1);
    }
}

}  // namespace
