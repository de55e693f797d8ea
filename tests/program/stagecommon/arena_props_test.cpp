// The walking-guard arena's props over the sample props data of the fixture
// builder (a data module of their own records only): the arena list's rows
// 44, 47 and 51 take the props' loads; ROBJ 4 and 5 break through their
// paired part (20 points once, eight papers, the debris toward the named
// player, toward player 0 when player 1 is gone); entry 4 keeps its broken
// model (pixels), entry 5 (no broken model) vanishes the frame after the hit
// and its slot stays off; only entries 4 and 5 have shapes or break; a hit
// record without a partner is no hit; a breakable prop the camera stands
// within its radius + 10 of is drawn see-through (pixels); SIGNBOARDS sets
// its first texture to (angle x mod 3) + 5, its top bits kept.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <list>
#include <vector>

#include "platform/low_memory.h"
#include "port/qtx_datadll.h"
#include "port/vx_chunk.h"
#include "port/vx_object.h"
#include "src/boss/sentinark/sentinark.h"
#include "src/kernel/task.h"
#include "src/land/c_colli.h"
#include "src/object/crash3d.h"
#include "src/object/enemy_work.h"
#include "src/object/o_break.h"
#include "src/object/set.h"
#include "src/player/player.h"
#include "src/player/score.h"
#include "src/stagecommon/arena_props.h"
#include "src/stagecommon/flying_papers.h"
#include "tests/support/sample_scene.h"
#include "tools/fixture/pe_writer.h"
#include "tools/fixture/sample_arena_props.h"

namespace {

constexpr VxVector kArenaLook = {0.0f, 0.0f, -1.0f};

class ArenaPropsTest : public sampletest::SampleTreeScene {
protected:
    void SetUp() override {
        SampleTreeScene::SetUp();
        if (HasFatalFailure()) return;
        FreeAllTasks();
        SweepDeferredFree(1);
        ReleaseDataModule();
        fixture::PeDataModuleBuilder b;
        fixture::AddArenaPropsData(b);
        tree_->Write("resource/gd_PC/DLL/Win32/Data_DLL.dll", b.Build());
        ASSERT_EQ(LoadDataModule(), 1);
        for (const void*& o : ArenaPropsDataOverride) o = nullptr;
        saved_[0] = PlayerObjectWorks[0];
        saved_[1] = PlayerObjectWorks[1];
        players_[0].pos = {100.0f, 0.0f, 0.0f};
        players_[1].pos = {0.0f, 0.0f, 100.0f};
        PlayerObjectWorks[0] = &players_[0];
        PlayerObjectWorks[1] = nullptr;
        ResetStageCounters();
    }
    void TearDown() override {
        FreeAllTasks();
        SweepDeferredFree(1);
        for (const void*& o : ArenaPropsDataOverride) o = nullptr;
        PlayerObjectWorks[0] = saved_[0];
        PlayerObjectWorks[1] = saved_[1];
        SampleTreeScene::TearDown();
    }
    Task* Place(TaskCallback load, float scaleX, VxVector at = {0.0f, 0.0f, 0.0f}, int16_t angX = 0) {
        Task* t = CreateTaskWithWorks(kTaskWorkObject, 2, load, "PROP");
        if (t == nullptr) return nullptr;
        t->objectWork->pos = at;
        t->objectWork->ang.x = angX;
        t->objectWork->scale = {scaleX, 1.0f, 1.0f};
        SetObjectSlot& slot = slots_.emplace_back();
        slot.flags = kSetSlotKeepLoaded | kSetSlotLoaded | kSetSlotActive;
        slot.task = t;
        t->setEntry = &slot;
        load(t);
        return t;
    }
    static bool Alive(const Task* t) {
        for (Task* x = TaskLevelHeads[2]; x != nullptr;) {
            if (x == t) return true;
            x = x->next;
            if (x == TaskLevelHeads[2]) break;
        }
        return false;
    }
    uint32_t At(const std::vector<uint8_t>& f, const VxVector& eye, const VxVector& p) {
        return PixelOfWorldPoint(f, eye, kArenaLook, p) & 0xFFFFFFu;
    }
    static bool Near(uint32_t c, uint32_t argb, int tolerance) {
        return std::abs(int(c >> 16 & 0xFF) - int(argb >> 16 & 0xFF)) <= tolerance &&
               std::abs(int(c >> 8 & 0xFF) - int(argb >> 8 & 0xFF)) <= tolerance &&
               std::abs(int(c & 0xFF) - int(argb & 0xFF)) <= tolerance;
    }
    // The prop's paired part as the game runs it: its first frame (its target
    // and its enemy record), then an attack: the collision pass's hit flag,
    // with `held` in the part's enemy record when given, and the part's frame,
    // in which it marks the prop and goes.
    static void StrikePart(Task* prop, Task* held) {
        Task* part = prop->child;
        ASSERT_NE(part, nullptr);
        if (part->exec == &BreakablePartLoad) part->exec(part);
        ASSERT_EQ(part->exec, &BreakablePartExec);
        EnemyWork* e = GetEnemyWork(part);
        ASSERT_NE(e, nullptr);
        e->heldObject = held;
        part->objectWork->flags |= kBreakablePartHitFlag;
        part->exec(part);
        // Dropped before the part is freed (its destructor would release it).
        e->heldObject = nullptr;
        EXPECT_EQ(part->exec, &FreeTask) << "the struck part goes";
    }
    static int Children(const Task* t) {
        int n = 0;
        for (Task* c = t->child; c != nullptr;) {
            ++n;
            c = c->next;
            if (c == t->child) break;
        }
        return n;
    }
    ObjectWork players_[2]{};
    ObjectWork* saved_[2] = {};
    std::list<SetObjectSlot> slots_;
};

TEST_F(ArenaPropsTest, TheArenaListsRowsTakeThePropsLoads) {
    const ObjectList* tundrel = SentinarkObjectList(0);
    ASSERT_NE(tundrel, nullptr);
    EXPECT_EQ(tundrel->rows[44].load, &LoadObjectSbS);
    EXPECT_EQ(tundrel->rows[47].load, &LoadObjectRobj);
    EXPECT_EQ(tundrel->rows[51].load, &LoadObjectSignboards);
}

// Entries 4 and 5: the prop makes its paired part; the part's hit (bit 0)
// breaks it: 20 points, eight papers; later frames add nothing.
TEST_F(ArenaPropsTest, AimedPropsBreakOnceThroughTheirPart) {
    for (float entry : {4.0f, 5.0f}) {
        SCOPED_TRACE(entry);
        ResetStageCounters();
        Task* prop = Place(&LoadObjectRobj, entry);
        ASSERT_NE(prop, nullptr);
        ASSERT_NE(prop->objectWork->collision, nullptr);
        prop->exec(prop);
        ASSERT_NE(prop->child, nullptr) << "the paired part";
        EXPECT_EQ(LiveCounters.score, 0);
        const int papers = FlyingPaperCount();
        prop->objectWork->nextAction |= kRobjHit;  // as the part does when attacked
        prop->exec(prop);
        EXPECT_EQ(LiveCounters.score, 20);
        EXPECT_EQ(FlyingPaperCount() - papers, 8);
        for (int f = 0; f < 5 && Alive(prop); ++f) prop->exec(prop);
        EXPECT_EQ(LiveCounters.score, 20);
        FreeAllTasks();
        SweepDeferredFree(1);
    }
}

// Entries 4 and 5 broken through an attack on their paired part: the part
// stands at the model's centre height (the sample box's half height) and is
// made once; left alone it changes nothing; struck, it marks the prop's hit
// (bit 0 alone: it held nothing) and goes; the prop's next frame gives 20
// points and eight papers, once; entry 4 then shows its broken model, entry 5
// is gone with its slot off.
TEST_F(ArenaPropsTest, AStruckPartBreaksItsAimedProp) {
    for (float entry : {4.0f, 5.0f}) {
        SCOPED_TRACE(entry);
        ResetStageCounters();
        Task* prop = Place(&LoadObjectRobj, entry, {10.0f, 2.0f, -4.0f});
        ASSERT_NE(prop, nullptr);
        SetObjectSlot* slot = prop->setEntry;
        prop->exec(prop);
        ASSERT_EQ(Children(prop), 1);
        Task* part = prop->child;
        EXPECT_FLOAT_EQ(part->objectWork->pos.x, 10.0f);
        EXPECT_FLOAT_EQ(part->objectWork->pos.y, 2.0f + fixture::kSampleRobjHeight / 2.0f);
        EXPECT_FLOAT_EQ(part->objectWork->pos.z, -4.0f);
        for (int f = 0; f < 3; ++f) {
            part->exec(part);
            prop->exec(prop);
        }
        EXPECT_EQ(Children(prop), 1) << "one part while it stands";
        EXPECT_EQ(prop->objectWork->nextAction, 0);
        EXPECT_EQ(LiveCounters.score, 0);
        const int papers = FlyingPaperCount();
        ASSERT_NO_FATAL_FAILURE(StrikePart(prop, nullptr));
        EXPECT_EQ(prop->objectWork->nextAction, kRobjHit);
        EXPECT_EQ(LiveCounters.score, 0) << "the prop breaks in its own frame";
        prop->exec(prop);
        EXPECT_EQ(LiveCounters.score, 20);
        EXPECT_EQ(FlyingPaperCount() - papers, 8);
        prop->exec(prop);
        if (entry == 4.0f) {
            ASSERT_TRUE(Alive(prop));
            EXPECT_NE(prop->objectWork->nextAction & kRobjBrokenShown, 0);
            for (int f = 0; f < 4; ++f) prop->exec(prop);
        } else {
            EXPECT_FALSE(Alive(prop));
            EXPECT_EQ(slot->flags & (kSetSlotActive | kSetSlotLoaded), 0);
        }
        EXPECT_EQ(LiveCounters.score, 20);
        EXPECT_EQ(FlyingPaperCount() - papers, 8);
        FreeAllTasks();
        SweepDeferredFree(1);
    }
}

// The part names the player: holding an object when struck it sets bit 1
// and the debris (one piece straight above the prop) leaves with 0.6 x the
// unit vector toward player 1 + (0, 0.8, 0); holding nothing, toward player
// 0; naming player 1 while player 1 is gone, toward player 0.
TEST_F(ArenaPropsTest, TheStruckPartNamesThePlayerTheDebrisFliesToward) {
    struct PieceTable {
        uint32_t count;
        CrashPiece rows[1];
    };
    auto* model = LowNew<VxChunkModel>();
    model->center[1] = 5.0f;
    model->r = 1.0f;
    auto* table = LowNew<PieceTable>();
    table->count = 1;
    table->rows[0].model = model;
    ArenaPropsDataOverride[int(ArenaRobjItem(ArenaPropsData::RobjPieces, 5))] = table;
    Task* held = CreateTaskWithWorks(kTaskWorkObject, 6, &EmptyFunction, "Held");
    ASSERT_NE(held, nullptr);
    struct Case {
        bool holding, player1Here;
        uint8_t bits;
        float vx, vz;
    } const cases[] = {
        {false, true, 0x01, 0.6f, 0.0f}, {true, true, 0x03, 0.0f, 0.6f}, {true, false, 0x03, 0.6f, 0.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.holding << c.player1Here);
        PlayerObjectWorks[1] = c.player1Here ? &players_[1] : nullptr;
        Task* prop = Place(&LoadObjectRobj, 5.0f);
        ASSERT_NE(prop, nullptr);
        prop->exec(prop);
        const CrashDebris* before = CrashDebrisList();
        ASSERT_NO_FATAL_FAILURE(StrikePart(prop, c.holding ? held : nullptr));
        EXPECT_EQ(prop->objectWork->nextAction, c.bits);
        EXPECT_EQ(CrashDebrisList(), before);
        prop->exec(prop);
        const CrashDebris* d = CrashDebrisList();
        ASSERT_NE(d, nullptr);
        ASSERT_NE(d, before);
        EXPECT_NEAR(d->velocity.x, c.vx, 1e-5f);
        EXPECT_NEAR(d->velocity.z, c.vz, 1e-5f);
        EXPECT_GT(d->velocity.y, 0.8f);
        // Free the props alone: the held task stays for the next case.
        FreeTask(prop);
        SweepDeferredFree(1);
    }
    FreeTask(held);
    LowDelete(table);
    LowDelete(model);
}

// The debris flies toward the named player: one piece straight above the
// prop leaves with 0.6 x the unit vector toward that player + (0, 0.8, 0);
// player 1 named but gone: toward player 0.
TEST_F(ArenaPropsTest, TheDebrisFliesTowardTheNamedPlayer) {
    struct PieceTable {
        uint32_t count;
        CrashPiece rows[1];
    };
    auto* model = LowNew<VxChunkModel>();
    model->center[1] = 5.0f;
    model->r = 1.0f;
    auto* table = LowNew<PieceTable>();
    table->count = 1;
    table->rows[0].model = model;
    ArenaPropsDataOverride[int(ArenaRobjItem(ArenaPropsData::RobjPieces, 4))] = table;
    struct Case {
        bool towardPlayer1, player1Here;
        float vx, vz;
    } const cases[] = {{false, true, 0.6f, 0.0f}, {true, true, 0.0f, 0.6f}, {true, false, 0.6f, 0.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.towardPlayer1 << c.player1Here);
        PlayerObjectWorks[1] = c.player1Here ? &players_[1] : nullptr;
        Task* prop = Place(&LoadObjectRobj, 4.0f);
        prop->objectWork->nextAction = uint8_t(kRobjHit | (c.towardPlayer1 ? kRobjTowardPlayer1 : 0));
        prop->exec(prop);
        const CrashDebris* d = CrashDebrisList();
        ASSERT_NE(d, nullptr);
        EXPECT_NEAR(d->velocity.x, c.vx, 1e-5f);
        EXPECT_NEAR(d->velocity.z, c.vz, 1e-5f);
        EXPECT_GT(d->velocity.y, 0.8f);
        FreeAllTasks();
        SweepDeferredFree(1);
    }
    LowDelete(table);
    LowDelete(model);
}

// Entry 5 has no broken model: the frame after the hit it is gone and its
// slot may not spawn again; entry 4 keeps its broken model (drawn in its
// colour where the prop stood) and its slot.
TEST_F(ArenaPropsTest, ABurstPropKeepsItsBrokenModelOrVanishesForGood) {
    Task* gone = Place(&LoadObjectRobj, 5.0f, {-30.0f, 0.0f, 0.0f});
    Task* kept = Place(&LoadObjectRobj, 4.0f, {30.0f, 0.0f, 0.0f});
    SetObjectSlot* goneSlot = gone->setEntry;
    const VxVector eye = {0.0f, 6.0f, 120.0f};
    const VxVector keptFace = {30.0f, 2.0f, fixture::kSampleRobjHalf};
    EXPECT_TRUE(Near(At(ShootFromTestCamera(eye, kArenaLook), eye, keptFace), fixture::kSampleRobjColour(4), 60));
    for (Task* t : {gone, kept}) {
        t->exec(t);
        t->objectWork->nextAction |= kRobjHit;
        t->exec(t);  // the hit frame
    }
    EXPECT_TRUE(Alive(gone));
    gone->exec(gone);  // the next frame
    EXPECT_FALSE(Alive(gone));
    EXPECT_EQ(goneSlot->flags & (kSetSlotActive | kSetSlotLoaded), 0);
    kept->exec(kept);
    ASSERT_TRUE(Alive(kept));
    EXPECT_NE(kept->objectWork->nextAction & kRobjBrokenShown, 0);
    EXPECT_NE(kept->setEntry->flags & kSetSlotActive, 0);
    const auto broken = ShootFromTestCamera(eye, kArenaLook);
    const uint32_t px = At(broken, eye, keptFace);
    EXPECT_TRUE(Near(px, fixture::kSampleRobjBrokenColour, 60)) << std::hex << px;
    // The intact model's top is gone.
    const uint32_t top = At(broken, eye, {30.0f, 10.0f, fixture::kSampleRobjHalf});
    EXPECT_FALSE(Near(top, fixture::kSampleRobjColour(4), 40)) << std::hex << top;
}

// Only entries 4 and 5 take shapes; struck (flag 0x4) for frames, no other
// entry scores or changes its state, while 4 and 5 make their parts.
TEST_F(ArenaPropsTest, OnlyEntriesFourAndFiveBreak) {
    for (uint32_t entry = 0; entry < kRobjEntries; ++entry) {
        SCOPED_TRACE(entry);
        ResetStageCounters();
        Task* prop = Place(&LoadObjectRobj, float(entry));
        ASSERT_NE(prop, nullptr);
        const bool breaks = entry == 4 || entry == 5;
        EXPECT_EQ(prop->objectWork->collision != nullptr, breaks);
        for (int f = 0; f < 4; ++f) {
            prop->objectWork->flags |= 0x4;
            prop->exec(prop);
        }
        EXPECT_EQ(LiveCounters.score, 0);
        EXPECT_EQ(prop->objectWork->nextAction, 0);
        EXPECT_EQ(prop->child != nullptr, breaks);
        FreeAllTasks();
        SweepDeferredFree(1);
    }
}

// The swinging kind with a collision (a table of the test's own): a hit
// record without a partner is no hit; a class-1 partner's hit scores 20 once.
TEST_F(ArenaPropsTest, AHitWithoutAPartnerIsNoHit) {
    CollisionShape shape = {0, kShapeSphere, 0x77, 0, 0, {0.0f, 0.0f, 0.0f}, 5.0f, 0.0f, 0.0f, 0, 0, 0};
    ModelObjectEntry row{};
    row.flags = 1;
    row.hit = &RobjSwingExec;
    ModelObjectTable table{&row, 1};
    Task* prop = CreateTaskWithWorks(kTaskWorkObject, 2, &EmptyFunction, "PROP");
    prop->velocityWork = reinterpret_cast<PlayerVelocityWork*>(&table);
    prop->destructor = &ObjectRobjDestroy;
    CollisionInit(prop, &shape, 1, 4);
    CollisionRecord* r = prop->objectWork->collision;
    ASSERT_NE(r, nullptr);
    r->hits[0] = {0, 0, 0, nullptr};
    r->hits[1].partnerShape = 0xFF;
    ModelObjectExecNoRange(prop);
    EXPECT_EQ(prop->objectWork->nextAction, 0);
    EXPECT_EQ(LiveCounters.score, 0);
    Task* partner = CreateTaskWithWorks(kTaskWorkObject, 2, &EmptyFunction, "partner");
    CollisionInit(partner, &shape, 1, 1);
    r->hits[0] = {0, 0, 0, partner};
    ModelObjectExecNoRange(prop);
    EXPECT_EQ(prop->objectWork->nextAction, 2);  // hit, then counted once
    EXPECT_EQ(LiveCounters.score, 20);
    ModelObjectExecNoRange(prop);
    EXPECT_EQ(LiveCounters.score, 20);
    EXPECT_GT(RobjSwingPosition(prop), 0.0f);
    // The destructor clears the slots the swing floats sit in.
    ObjectRobjDestroy(prop);
    EXPECT_EQ(prop->velocityWork, nullptr);
    EXPECT_EQ(prop->auxWork, nullptr);
    EXPECT_EQ(prop->userWork, nullptr);
    FreeTask(prop);
}

// Entry 4 seen from within its radius + 10 (the eye 16 from its position) is
// drawn with its colours' alpha times 0x60 over the black frame: a colour c
// seen through one face is a c, through its back face too a c (2 - a), a =
// 0x60 / 255; from 120 away it is drawn in its own colour.
TEST_F(ArenaPropsTest, ABreakablePropNearTheCameraIsSeeThrough) {
    Place(&LoadObjectRobj, 4.0f);
    const VxVector face = {0.0f, 6.0f, fixture::kSampleRobjHalf};
    const VxVector farEye = {0.0f, 6.0f, 120.0f}, nearEye = {0.0f, 6.0f, 16.0f};
    const uint32_t whole = At(ShootFromTestCamera(farEye, kArenaLook), farEye, face);
    const uint32_t seen = At(ShootFromTestCamera(nearEye, kArenaLook), nearEye, face);
    ASSERT_TRUE(Near(whole, fixture::kSampleRobjColour(4), 60)) << std::hex << whole;
    const float a = float(0x60) / 255.0f;
    for (int shift : {16, 8, 0}) {
        const float w = float(whole >> shift & 0xFF), s = float(seen >> shift & 0xFF);
        EXPECT_GE(s, w * a - 8.0f) << shift << std::hex << " " << seen;
        EXPECT_LE(s, w * a * (2.0f - a) + 8.0f) << shift << std::hex << " " << seen;
    }
}

// SIGNBOARDS: texture (angle x's low byte mod 3) + 5 in the first texture
// chunk, its two top bits kept.
TEST_F(ArenaPropsTest, SignboardsPicksItsPictureByAngleX) {
    struct Case {
        int16_t angX;
        int picture;
    } const cases[] = {{0, 5}, {4, 6}, {0x105, 7}, {0x0B, 7}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.angX);
        Task* t = Place(&LoadObjectSignboards, 0.0f, {0.0f, 0.0f, 0.0f}, c.angX);
        ASSERT_EQ(t->display, &ObjectSignboardsDisplay);
        VxObject* node = ArenaPropsFinds().ChunkNode(ArenaPropsData::SignboardsNode);
        ASSERT_NE(node, nullptr);
        int16_t* plist = node->chunkModel()->plist;
        ASSERT_EQ(plist[0] & 0xFF, kVxPolyTextureFirst);
        plist[1] = int16_t(uint16_t(plist[1]) | 0xC000u);
        ShootFromTestCamera({0.0f, 8.0f, 80.0f}, kArenaLook);
        EXPECT_EQ(uint16_t(plist[1]) & 0x3FFFu, uint32_t(c.picture));
        EXPECT_EQ(uint16_t(plist[1]) & 0xC000u, 0xC000u);
        plist[1] = int16_t(uint16_t(plist[1]) & 0x3FFFu);
        FreeAllTasks();
        SweepDeferredFree(1);
    }
}

}  // namespace
