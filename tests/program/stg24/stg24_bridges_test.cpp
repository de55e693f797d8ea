// The bridges and decorations of stages 24 and 27, placed through the stages'
// own list rows with a stand-in player and the dynamite table filled
// directly: the decks of a dynamite group standing while one of its charges
// lives and falling, each with its puff at the pivot, a tumble of at most 6,
// 3 and 6 degrees a frame and no longer solid, for good, once the last is
// gone; a group without charges dropping its deck at once; stage 24's rails
// staying where the deck stood and stage 27's going with it; the deck's
// solid while a player is near; the destructor's clearing of its slot; and
// the decorations' clamped model number, solid cube and empty entry (pixels).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <list>
#include <vector>

#include "port/vx_angle.h"
#include "port/vx_math.h"
#include "src/kernel/particlecore.h"
#include "src/land/c_colli.h"
#include "src/land/land.h"
#include "src/object/ef_tint.h"
#include "src/object/o_dynamite.h"
#include "src/object/set.h"
#include "src/sound/sound.h"
#include "src/stagecommon/bridges.h"
#include "src/stagecommon/object_list.h"
#include "src/stg24/stg24.h"
#include "src/stg27/stg27.h"
#include "tests/support/plain_sound_table.h"
#include "tests/support/scenery_scene.h"
#include "tests/support/stage_draw_scene.h"
#include "tests/support/stage_object_probes.h"

namespace {

// The rows the stages bind.
TaskCallback Row24(int row) { return Stage24ObjectList()->rows[row].load; }
TaskCallback Row27(int row) { return Stage27ObjectList()->rows[row].load; }

// The puffs of the explosion spawner, as asked.
struct Puff {
    VxVector at, velocity;
    float size;
};
std::vector<Puff> gPuffs;
void RecordPuff(const VxVector* at, const VxVector* velocity, float size, float) {
    gPuffs.push_back({*at, *velocity, size});
}

// The pivot (0, 3.366, 0.000726) turned by the heading, from the position.
VxVector PivotOf(VxVector at, int32_t yaw) {
    const float a = float(yaw) * float(kAngleToRadians);
    const float x = 0.000726f * std::sin(a), z = 0.000726f * std::cos(a);
    return {at.x + x, at.y + 3.366f, at.z + z};
}

// A whole tumble step of at most this many angle units: the degrees at
// 65,536 / 360 units each.
int32_t Units(float degrees) { return int32_t(degrees * 65536.0f / 360.0f); }

class Stg24BridgesTest : public scenerytest::SceneryScene {
protected:
    void SetUp() override {
        SceneryScene::SetUp();
        if (HasFatalFailure()) return;
        for (auto& o : BridgeDataOverride) o = nullptr;
        CreateParticleCoreTask();
        ExecTaskLevel(1);
        gPuffs.clear();
        savedHook_ = ExplosionHook;
        ExplosionHook = &RecordPuff;
        ClearDynamiteTable();
        // The template: the deck's box, its child rail and that rail's
        // sibling (stage 24), and the same two as its sibling chain (27).
        deck_.node.flags = 7;
        BridgeDataOverride[int(BridgeData::Template)] = &deck_.node;
        sound_.Start({0}, 32);
        ResetSoundCallRecord();
    }
    void TearDown() override {
        sound_.Stop();
        ExplosionHook = savedHook_;
        for (auto& o : BridgeDataOverride) o = nullptr;
        ClearDynamiteTable();
        SceneryScene::TearDown();
    }
    void RailsAsChildren() {
        deck_.node.child = &railA_.node;
        railA_.node.sibling = &railB_.node;
        deck_.node.sibling = nullptr;
    }
    void RailsAsSiblings() {
        deck_.node.child = nullptr;
        deck_.node.sibling = &railA_.node;
        railA_.node.sibling = &railB_.node;
    }
    // A live charge of the group (a row of the table).
    void AddCharge(int i, int32_t group) { DynamiteTable[i] = {&keys_[i], group, {0.0f, 0.0f, 0.0f}}; }
    void RemoveCharge(int i) { DynamiteTable[i] = DynamiteRow{}; }

    Task* PlaceBridge(TaskCallback load, VxVector at, int32_t group, int32_t yaw = 0) {
        Task* t = Place(load, at, {group, yaw, 0}, kTaskWorkObject | kTaskWorkAux);
        Step();  // the load
        Step();  // the first frame
        return t;
    }
    static uint8_t State(const Task* t) { return t->objectWork->action; }
    static bool Solid(const Task* t) { return (t->objectWork->flags & 0x100) != 0; }

    // The deck: a square of half 25 at -2.5 about (0, -5, 0), radius 35.36;
    // the rails about (0, 8.5, 0) and (0, 17, 0).
    scenerytest::SolidSquare deck_{25.0f, -2.5f, 35.36f, {0.0f, -5.0f, 0.0f}};
    scenerytest::SolidSquare railA_{25.0f, 8.5f, 35.36f, {0.0f, 8.5f, 0.0f}};
    scenerytest::SolidSquare railB_{25.0f, 17.0f, 35.36f, {0.0f, 17.0f, 0.0f}};
    SetFileEntry keys_[8]{};
    ExplosionHookFn savedHook_ = nullptr;
    soundtest::PlainSoundTables sound_;
};

TEST_F(Stg24BridgesTest, TheLastChargeOfAGroupDropsEveryDeckOfTheGroupForGood) {
    RailsAsChildren();
    AddCharge(0, 3);
    AddCharge(1, 3);
    AddCharge(2, 5);
    const VxVector at[3] = {{0.0f, 0.0f, 0.0f}, {120.0f, 0.0f, 0.0f}, {-120.0f, 0.0f, 0.0f}};
    const int32_t yaw[3] = {0, 0x4000, 0x2345};
    Task* ofThree0 = PlaceBridge(Row24(71), at[0], 3, yaw[0]);
    Task* ofThree1 = PlaceBridge(Row24(71), at[1], 0x1200 | 3, yaw[1]);  // the group is the low byte
    Task* ofFive = PlaceBridge(Row24(71), at[2], 5, yaw[2]);
    ASSERT_EQ(ofThree0->exec, &ObjectBridgeDynaExec);
    for (Task* t : {ofThree0, ofThree1, ofFive}) EXPECT_EQ(State(t), kBridgeStanding);
    EXPECT_TRUE(Solid(ofThree0)) << "the player stands within 100";
    EXPECT_EQ(FindDynamicCollisionOwner(&BridgeWorkOf(ofThree0)->node), ofThree0);
    EXPECT_TRUE(gPuffs.empty());

    RemoveCharge(0);
    Step();
    for (Task* t : {ofThree0, ofThree1, ofFive}) EXPECT_EQ(State(t), kBridgeStanding);

    RemoveCharge(1);  // the last of group 3
    Step();
    EXPECT_EQ(State(ofThree0), kBridgeFalling);
    EXPECT_EQ(State(ofThree1), kBridgeFalling);
    EXPECT_EQ(State(ofFive), kBridgeStanding);
    // One puff of size 18 at each falling deck's pivot, rising 2.5.
    ASSERT_EQ(gPuffs.size(), 2u);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const VxVector want = PivotOf(at[i], yaw[i]);
        EXPECT_NEAR(gPuffs[size_t(i)].at.x, want.x, 1e-4f);
        EXPECT_NEAR(gPuffs[size_t(i)].at.y, want.y, 1e-4f);
        EXPECT_NEAR(gPuffs[size_t(i)].at.z, want.z, 1e-4f);
        EXPECT_NEAR(gPuffs[size_t(i)].velocity.y, 2.5f, 1e-5f);
        EXPECT_NEAR(gPuffs[size_t(i)].velocity.x, 0.0f, 1e-5f);
        EXPECT_FLOAT_EQ(gPuffs[size_t(i)].size, 18.0f);
    }
    // The fall's sound, once for each deck.
    EXPECT_EQ(stagetest::EffectsPlaying(8), 2);

    // The fall: lifted by 2.5 give or take 1 on each axis, pulled by 0.05 a
    // frame after a decay of 0.995; the tumble within 6, 3 and 6 degrees a
    // frame; not solid, even with the player standing on it.
    BridgeWork* w = BridgeWorkOf(ofThree0);
    EXPECT_LE(std::fabs(w->velocity.x), 1.0f * 0.995f + 1e-5f);
    EXPECT_NEAR(w->fallOffset.y, 2.5f, 1.0f + 1e-5f);
    // Charges of the group again: the decks keep falling.
    AddCharge(0, 3);
    for (int frame = 0; frame < 120; ++frame) {
        SCOPED_TRACE(frame);
        const VxVector before = w->fallOffset;
        const VxVector v = w->velocity;
        int32_t tumble[3];
        for (int k = 0; k < 3; ++k) tumble[k] = w->tumble[k];
        Step();
        for (Task* t : {ofThree0, ofThree1}) {
            EXPECT_EQ(State(t), kBridgeFalling);
            EXPECT_FALSE(Solid(t));
            EXPECT_EQ(FindDynamicCollisionOwner(&BridgeWorkOf(t)->node), nullptr);
        }
        EXPECT_NEAR(w->fallOffset.y - before.y, v.y, 1e-4f);
        EXPECT_NEAR(w->velocity.y, v.y * 0.995f - 0.05f, 1e-4f);
        EXPECT_LE(std::abs(w->tumble[0] - tumble[0]), Units(6.0f));
        EXPECT_LE(std::abs(w->tumble[1] - tumble[1]), Units(3.0f));
        EXPECT_LE(std::abs(w->tumble[2] - tumble[2]), Units(6.0f));
    }
    EXPECT_EQ(gPuffs.size(), 2u) << "no second start";
    EXPECT_EQ(State(ofFive), kBridgeStanding);
    // A falling deck stays drawn (state 1) until the range check frees it.
    for (int frame = 0; frame < 2000; ++frame) Step();
    EXPECT_EQ(State(ofThree0), kBridgeFalling);
}

TEST_F(Stg24BridgesTest, TheTumbleSpeedsStayWithinTheirRangesForEverySeed) {
    RailsAsChildren();
    int32_t most[3] = {0, 0, 0};
    for (unsigned seed = 1; seed <= 40; ++seed) {
        SCOPED_TRACE(seed);
        crt::srand(seed);
        Task* t = PlaceBridge(Row24(71), {0.0f, 0.0f, 0.0f}, 9);
        ASSERT_EQ(State(t), kBridgeFalling);
        const BridgeWork* w = BridgeWorkOf(t);
        // The first frame's turn: the drawn speeds themselves.
        const int32_t limits[3] = {Units(6.0f), Units(3.0f), Units(6.0f)};
        for (int k = 0; k < 3; ++k) {
            EXPECT_LE(std::abs(w->tumble[k]), limits[k]) << k;
            most[k] = std::max(most[k], std::abs(w->tumble[k]));
        }
        FreeTask(t);
        SweepDeferredFree(1);
    }
    // Forty draws come near their bounds (a range of half the size would not).
    EXPECT_GT(most[0], Units(3.0f));
    EXPECT_GT(most[1], Units(1.5f));
    EXPECT_GT(most[2], Units(3.0f));
}

TEST_F(Stg24BridgesTest, AGroupWithoutChargesDropsItsDeckOnSpawn) {
    RailsAsChildren();
    AddCharge(0, 4);
    for (bool tableReady : {true, false}) {
        SCOPED_TRACE(tableReady);
        DynamiteTableReady = tableReady ? 1 : 0;
        gPuffs.clear();
        Task* t = PlaceBridge(Row24(71), {0.0f, 0.0f, 0.0f}, 2);
        EXPECT_EQ(State(t), kBridgeFalling) << "on its first frame";
        EXPECT_EQ(gPuffs.size(), 1u);
        EXPECT_FALSE(Solid(t));
        FreeTask(t);
        SweepDeferredFree(1);
    }
}

TEST_F(Stg24BridgesTest, Stage24RailsStayWhereTheDeckStoodStage27RailsGoWithIt) {
    const VxVector at = {10.0f, 0.0f, -20.0f};
    {
        SCOPED_TRACE("stage 24");
        RailsAsChildren();
        Task* t = PlaceBridge(Row24(71), at, 6);
        ASSERT_EQ(State(t), kBridgeFalling);
        const std::vector<Task*> rails = stagetest::Children(t);
        ASSERT_EQ(rails.size(), 2u);
        for (Task* r : rails) {
            EXPECT_NE(EntryOf(r), nullptr);
            EXPECT_EQ(AttributeOf(r) & kBridgeRailAttribute, kBridgeRailAttribute);
        }
        for (int i = 0; i < 30; ++i) Step();
        ASSERT_EQ(stagetest::Children(t).size(), 2u);
        for (Task* r : stagetest::Children(t)) {
            const DynamicCollisionEntry* e = EntryOf(r);
            ASSERT_NE(e, nullptr);
            const auto* node = static_cast<const VxObject*>(e->object);
            EXPECT_FLOAT_EQ(node->pos[0], at.x);
            EXPECT_FLOAT_EQ(node->pos[1], at.y);
            EXPECT_FLOAT_EQ(node->pos[2], at.z);
        }
        EXPECT_EQ(stagetest::EffectsPlaying(8), 1);
        FreeTask(t);
        SweepDeferredFree(1);
    }
    sound_.Stop();
    sound_.Start({0}, 32);
    {
        SCOPED_TRACE("stage 27");
        RailsAsSiblings();
        AddCharge(0, 6);
        Task* t = PlaceBridge(Row27(69), at, 6);
        ASSERT_EQ(t->exec, &ObjectBridgeDynaExec);
        Step();
        ASSERT_EQ(State(t), kBridgeStanding);
        // The light marker, 5 above the deck, holding the two rails made at
        // the deck's position.
        const std::vector<Task*> children = stagetest::Children(t);
        ASSERT_EQ(children.size(), 1u);
        Task* marker = children[0];
        EXPECT_FLOAT_EQ(marker->objectWork->pos.y, at.y + 5.0f);
        const std::vector<Task*> rails = stagetest::Children(marker);
        ASSERT_EQ(rails.size(), 2u);
        for (Task* r : rails) {
            const DynamicCollisionEntry* e = EntryOf(r);
            ASSERT_NE(e, nullptr);
            EXPECT_FLOAT_EQ(static_cast<const VxObject*>(e->object)->pos[1], at.y);
        }
        RemoveCharge(0);
        Step();
        SweepDeferredFree(1);
        EXPECT_EQ(State(t), kBridgeFalling);
        EXPECT_TRUE(stagetest::Children(marker).empty()) << "the rails go with the deck";
        for (Task* r : rails) EXPECT_EQ(EntryOf(r), nullptr);
        EXPECT_EQ(stagetest::EffectsPlaying(8), 0) << "stage 27's fall is silent";
        EXPECT_EQ(gPuffs.size(), 2u);
    }
}

TEST_F(Stg24BridgesTest, TheStandingDeckIsSolidWhileAPlayerIsNear) {
    RailsAsChildren();
    for (TaskCallback load : {Row24(65), Row24(71), Row27(65)}) {
        AddCharge(0, 1);
        Task* t = PlaceBridge(load, {0.0f, 0.0f, 0.0f}, 1);
        const BridgeWork* w = BridgeWorkOf(t);
        ASSERT_NE(w, nullptr);
        // Flags 7 become 0x14; the deck's radius 35.36 gives the size class 2.
        EXPECT_EQ(w->node.flags, 0x14u);
        EXPECT_EQ(w->node.child.get(), nullptr);
        EXPECT_EQ(AttributeOf(t), 0x40000001u);
        for (float x : {99.0f, 101.0f, 50.0f}) {
            SetPlayer(0, 0, {x, 0.0f, 0.0f});
            Step();
            EXPECT_EQ(Solid(t), x < 100.0f) << x;
            EXPECT_EQ(State(t), kBridgeStanding);
        }
        // The destructor: the entry leaves the list and the slot is cleared.
        t->destructor(t);
        EXPECT_EQ(t->velocityWork, nullptr);
        EXPECT_EQ(EntryOf(t), nullptr);
        FreeTask(t);
        SweepDeferredFree(1);
        SetPlayer(0, 0, {0.0f, 0.0f, 0.0f});
    }
    EXPECT_EQ(BridgeDeckAttribute(186.0f), 0x00000001u);
    EXPECT_EQ(BridgeDeckAttribute(86.0f), 0x20000001u);
    EXPECT_EQ(BridgeDeckAttribute(15.0f), 0x60000001u);
}

TEST_F(Stg24BridgesTest, WithoutATemplateTheDeckStandsButIsNotSolid) {
    BridgeDataOverride[int(BridgeData::Template)] = nullptr;
    AddCharge(0, 1);
    Task* t = PlaceBridge(Row24(71), {0.0f, 0.0f, 0.0f}, 1);
    ASSERT_NE(BridgeWorkOf(t), nullptr);
    Step();
    EXPECT_EQ(State(t), kBridgeStanding);
    EXPECT_EQ(EntryOf(t), nullptr);
    EXPECT_TRUE(stagetest::Children(t).empty());
}

// ---- KAZOBJ ----

TEST_F(Stg24BridgesTest, TheDecorationsModelNumberIsClampedAndWrittenBack) {
    struct Case {
        TaskCallback load;
        float scale;
        float want;
    } const cases[] = {
        // In range, scale x stays as placed (its whole part picks the entry);
        // beyond the table, however far, it becomes the last entry.
        {Row24(75), -3.0f, 0.0f}, {Row24(75), 2.7f, 2.7f}, {Row24(75), 9.0f, 7.0f}, {Row24(75), 3.0e9f, 7.0f},
        {Row24(75), NAN, 0.0f},   {Row27(76), 9.0f, 5.0f}, {Row27(76), 3.2f, 3.2f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scale);
        Task* t = Place(c.load, {0.0f, 0.0f, 0.0f});
        t->objectWork->scale.x = c.scale;
        Step();
        EXPECT_EQ(t->objectWork->scale.x, c.want);
        EXPECT_EQ(t->exec, &ModelObjectExec);
        EXPECT_EQ(t->destructor, &ModelObjectDestroy);
        FreeTask(t);
        SweepDeferredFree(1);
    }
}

TEST_F(Stg24BridgesTest, Stage24sSixthDecorationIsASolidCubeAndItsFourthHasNothing) {
    // Stage 24's 6 and stage 27's 1: the cube; stage 24's 4 and 0: no shape.
    struct Case {
        TaskCallback load;
        float entry;
        bool solid;
    } const cases[] = {
        {Row24(75), 6.0f, true}, {Row27(76), 1.0f, true}, {Row24(75), 4.0f, false}, {Row24(75), 0.0f, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        Task* t = Place(c.load, {0.0f, 0.0f, 0.0f});
        t->objectWork->scale.x = c.entry;
        Step();
        const CollisionRecord* r = t->objectWork->collision;
        if (!c.solid) {
            EXPECT_EQ(r, nullptr);
        } else {
            ASSERT_NE(r, nullptr);
            EXPECT_EQ(r->collisionClass, 4);
            ASSERT_EQ(r->shapeCount, 1);
            const CollisionShape& s = r->shapes[0];
            EXPECT_EQ(s.form, kShapeBox);
            EXPECT_EQ(s.classMask, 0x77);
            EXPECT_FLOAT_EQ(s.centre.x, -15.0f);
            EXPECT_FLOAT_EQ(s.centre.y, 75.0f);
            EXPECT_FLOAT_EQ(s.centre.z, 0.0f);
            EXPECT_FLOAT_EQ(s.a, 15.0f);
            EXPECT_FLOAT_EQ(s.b, 15.0f);
            EXPECT_FLOAT_EQ(s.c, 40.0f);
        }
        if (c.entry == 4.0f) EXPECT_EQ(t->display, nullptr);
        FreeTask(t);
        SweepDeferredFree(1);
    }
}

TEST_F(Stg24BridgesTest, ADecorationKeepsItsByteAcrossARespawn) {
    Task* t = Place(Row24(75), {0.0f, 0.0f, 0.0f});
    SetObjectSlot* slot = t->setEntry;
    slot->savedByte = 0x21;
    Step();
    EXPECT_EQ(t->objectWork->nextAction, 0x21);
    t->objectWork->nextAction = 0x5A;
    FreeTask(t);
    SweepDeferredFree(1);
    EXPECT_EQ(slot->savedByte, 0x5A);
}

// ---- Drawn ----

using KazQuad = stagetest::ColourQuadNode;

class Stg24KazObjDrawTest : public stagetest::PlacedDrawScene<BridgeDataOverride> {
protected:
    void SetUp() override {
        PlacedDrawScene::SetUp();
        if (HasFatalFailure()) return;
        for (int i = 0; i < 8; ++i) BridgeDataOverride[int(BridgeData::KazObjModel0) + i] = &quads_[i].node;
    }
    Task* Loaded(TaskCallback load, float entry, VxVector at) {
        Task* t = Placed(load, at);
        t->objectWork->scale.x = entry;
        t->exec(t);
        return t;
    }
    KazQuad quads_[8] = {
        {-3.0f, 3.0f, -3.0f, 3.0f, 255, 0, 0},     {-3.0f, 3.0f, -3.0f, 3.0f, 0, 255, 0},
        {-3.0f, 3.0f, -3.0f, 3.0f, 0, 0, 255},     {-3.0f, 3.0f, -3.0f, 3.0f, 255, 255, 0},
        {-3.0f, 3.0f, -3.0f, 3.0f, 255, 0, 255},   {-3.0f, 3.0f, -3.0f, 3.0f, 0, 255, 255},
        {-3.0f, 3.0f, -3.0f, 3.0f, 255, 255, 255}, {-3.0f, 3.0f, -3.0f, 3.0f, 128, 128, 255},
    };
};

// Each entry draws its own model; the fourth draws nothing, even with a
// model supplied under its name.
TEST_F(Stg24KazObjDrawTest, EachEntryDrawsItsModelAndTheFourthNothing) {
    const VxVector at = {0.0f, 0.0f, -30.0f};
    const uint32_t colours[8] = {0xFF0000u, 0x00FF00u, 0x0000FFu, 0xFFFF00u, 0, 0x00FFFFu, 0xFFFFFFu, 0x8080FFu};
    for (int entry : {0, 2, 4, 6, 7}) {
        SCOPED_TRACE(entry);
        Task* t = Loaded(Row24(75), float(entry), at);
        // The display pass over the objects' level.
        vxClearDisplayListCache();
        ClearFrame();
        DisplayTaskList(TaskLevelHeads[2]);
        const auto frame = Frame();
        const uint32_t background = At(frame, {20.0f, 15.0f, at.z});
        if (entry == 4) {
            EXPECT_EQ(At(frame, at), background) << std::hex << At(frame, at);
        } else {
            EXPECT_TRUE(modeltest::Near(At(frame, at), colours[entry], 8)) << std::hex << At(frame, at);
            // Beside the model: the background.
            EXPECT_EQ(At(frame, {at.x + 10.0f, at.y, at.z}), background);
        }
        FreeTask(t);
        SweepDeferredFree(1);
    }
}

// Without its model an entry draws the plain stand-in box instead.
TEST_F(Stg24KazObjDrawTest, AMissingModelDrawsThePlainBox) {
    BridgeDataOverride[int(BridgeData::KazObjModel2)] = nullptr;
    const VxVector at = {0.0f, -10.0f, -40.0f};
    Task* t = Loaded(Row24(75), 2.0f, at);
    const auto frame = Drawn(t);
    const uint32_t background = At(frame, {30.0f, 25.0f, at.z});
    EXPECT_NE(At(frame, {at.x, at.y + 10.0f, at.z}), background);
    EXPECT_FALSE(modeltest::Near(At(frame, {at.x, at.y + 10.0f, at.z}), 0x0000FFu, 8));
    FreeTask(t);
    SweepDeferredFree(1);
}

}  // namespace
