// Stage 14's road block and rail block: the road block's lamps lit 32 frames
// each in turn (none changing while frozen) and drawn by pixels; the rail
// block's copy of the rail template moved to a quarter-turn placement, run by
// its child path task; after range-out neither the copy nor the task is left;
// and a player grinding the rail when the block is freed is let go before the
// copy goes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <list>
#include <memory>
#include <vector>

#include "port/vx_object.h"
#include "src/kernel/memory.h"
#include "src/kernel/task.h"
#include "src/kernel/world_freeze.h"
#include "src/land/pathctrl.h"
#include "src/object/set.h"
#include "src/player/player.h"
#include "src/player/player_flags.h"
#include "src/player/player_path.h"
#include "src/stagecommon/stage_services.h"
#include "src/stg13/stg14_data.h"
#include "src/stg13/stg14_road_block.h"
#include "tests/support/low_object.h"
#include "tests/support/model_scene.h"
#include "tests/support/placed_object_scene.h"

namespace {

class RoadBlock14Test : public placedtest::PlacedObjectScene {
protected:
    RoadBlock14Test() : PlacedObjectScene(0, "TestPlayer") {}
    void SetUpWorld() override {
        for (auto& o : Stg14DataOverride) o = nullptr;
        savedFreeze_ = ObjectFreezeFlag;
    }
    void TearDownWorld() override {
        for (auto& o : Stg14DataOverride) o = nullptr;
        ObjectFreezeFlag = savedFreeze_;
    }
    VxObject* WhiteNode(float x0, float x1, float y0, float y1, float px = 0.0f) {
        quads_.push_back(std::make_unique<modeltest::ColourMeshQuad>(x0, x1, y0, y1, 255, 255, 255));
        nodes_.push_back(std::make_unique<lowtest::LowObject<VxObject>>());
        VxObject& n = **nodes_.back();
        n.model = &quads_.back()->model;
        n.pos[0] = px;
        n.scl[0] = n.scl[1] = n.scl[2] = 1.0f;
        return &n;
    }
    // A placement with a slot; kept loaded unless `unloads` (range 410).
    Task* LoadPlaced(TaskCallback load, VxVector pos, VxAngle3 ang, bool unloads = false) {
        Task* t = Place(load, "ROADBLOCK", pos, ang);
        SetObjectSlot& slot = slots_.emplace_back();
        slot.flags = uint16_t((unloads ? 0 : kSetSlotKeepLoaded) | kSetSlotLoaded | kSetSlotActive);
        slot.unloadRangeSquared = kSetUnloadRangeSquared;
        slot.task = t;
        t->setEntry = &slot;
        t->exec(t);
        return t;
    }
    static bool TaskAlive(const Task* task) {
        for (Task* head : TaskLevelHeads) {
            if (head == nullptr) continue;
            const Task* t = head;
            do {
                if (t == task) return t->exec != &FreeTask;
                t = t->next;
            } while (t != nullptr && t != head);
        }
        return false;
    }

    std::vector<std::unique_ptr<modeltest::ColourMeshQuad>> quads_;
    std::vector<std::unique_ptr<lowtest::LowObject<VxObject>>> nodes_;
    std::list<SetObjectSlot> slots_;
    uint8_t savedFreeze_ = 0;
};

// The lit lamp after n frames: 0 for frames 0-31, 1 for 32-63, 2 for 64-95,
// then 0 again; frozen frames change nothing. Drawn: only the lit lamp's node.
TEST_F(RoadBlock14Test, RoadBlockLampsLightInTurnThirtyTwoFramesEach) {
    VxObject* block = WhiteNode(3.0f, 3.1f, 3.0f, 3.1f);  // out of the probes' way
    VxObject* lamps[3] = {WhiteNode(-0.3f, 0.3f, -0.3f, 0.3f, -1.5f), WhiteNode(-0.3f, 0.3f, -0.3f, 0.3f, 0.0f),
                          WhiteNode(-0.3f, 0.3f, -0.3f, 0.3f, 1.5f)};
    lamps[0]->sibling = lamps[1];
    lamps[1]->sibling = lamps[2];
    Stg14DataOverride[int(Stg14Data::RoadBlock)] = block;
    Stg14DataOverride[int(Stg14Data::RoadBlockLamps)] = lamps[0];
    Task* t = LoadPlaced(&ObjectRBlk14, {0.0f, 0.0f, 0.0f}, {0, 0, 0});
    ASSERT_EQ(t->exec, &RBlkExec);
    ASSERT_NE(t->objectWork->collision, nullptr);
    struct Case {
        int frames;  // run before the look
        bool frozen;
        int lit;
    };
    const Case cases[] = {{31, false, 0}, {1, false, 1},  {31, false, 1}, {1, false, 2},
                          {200, true, 2}, {32, false, 0}, {32, false, 1}};
    int total = 0;
    for (const Case& c : cases) {
        total += c.frames;
        SCOPED_TRACE(total);
        ObjectFreezeFlag = c.frozen ? 1 : 0;
        for (int i = 0; i < c.frames; ++i) t->exec(t);
        EXPECT_EQ(t->objectWork->nextAction, c.lit);
        const std::vector<uint8_t> frame = Shoot(t);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(LitAt(frame, -1.5f + 1.5f * float(i), 0.0f), i == c.lit) << i;
    }
}

// (x, y, z) turned about Y by a quarter turn takes +z to +x and +x to -z.
TEST_F(RoadBlock14Test, RailBlockAtAQuarterTurnLaysItsRailAcrossTheRoad) {
    const VxVector at = {100.0f, 5.0f, -40.0f};
    Task* t = LoadPlaced(&ObjectRbr14, at, {0, 0x4000, 0});
    ASSERT_EQ(t->exec, &RangeCheckAndCollide);
    const RbrRail* rail = RbrRailOf(t);
    ASSERT_NE(rail, nullptr);
    EXPECT_EQ(rail->kind, 1);
    ASSERT_EQ(rail->count, 4);
    EXPECT_FLOAT_EQ(rail->totalLength, 100.0f);
    EXPECT_EQ(rail->control.get(), &RailPathInit);
    const float zs[4] = {50.0f, 16.67f, -16.67f, -50.0f};
    const auto* points = static_cast<const PathPoint*>(rail->points.get());
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(points[i].angleX, 0);
        EXPECT_EQ(points[i].angleY, 0);
        EXPECT_NEAR(points[i].position.x, at.x + zs[i], 1e-3f);
        EXPECT_NEAR(points[i].position.y, at.y + 19.2f, 1e-4f);
        EXPECT_NEAR(points[i].position.z, at.z - 0.25f, 1e-3f);
    }
    EXPECT_FLOAT_EQ(points[0].length, 33.33f);
    // The child path task runs the copy from a 160-byte zeroed block.
    Task* child = t->child;
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->next, child);
    ASSERT_NE(PathWorkOf(child), nullptr);
    EXPECT_EQ(PathWorkOf(child)->path, rail);
    child->exec(child);  // its first run: the rail's bounds
    EXPECT_EQ(child->exec, &RailPathExec);
    EXPECT_NEAR(PathWorkOf(child)->boxMax.x, at.x + 50.0f + 50.0f, 1e-3f);
    EXPECT_NEAR(PathWorkOf(child)->boxMin.x, at.x - 50.0f - 50.0f, 1e-3f);
}

// Out of every viewer's range the block unloads: no rail copy, no path task.
TEST_F(RoadBlock14Test, AfterRangeOutNoRailCopyOrPathTaskRemains) {
    SweepDeferredFree(1);
    const size_t before = GameBlocksHeld();
    Task* t = LoadPlaced(&ObjectRbr14, {0.0f, 0.0f, 0.0f}, {0, 0, 0}, true);
    ASSERT_NE(RbrRailOf(t), nullptr);
    Task* child = t->child;
    ASSERT_NE(child, nullptr);
    EXPECT_GT(GameBlocksHeld(), before);
    PlayerObjectWorks[0]->pos = {5000.0f, 0.0f, 5000.0f};
    for (int i = 0; i < 3; ++i) ExecTaskLevel(2);
    SweepDeferredFree(1);
    EXPECT_FALSE(TaskAlive(t));
    EXPECT_FALSE(TaskAlive(child));
    EXPECT_EQ(GameBlocksHeld(), before);
}

// A player grinding the rail when its block is freed: the path task ends and
// the player leaves the rail (his ride no longer names the copy) before the
// copy is freed; a player on another path keeps it.
TEST_F(RoadBlock14Test, FreeingARailBlockWhileAPlayerGrindsItEndsTheRailWithIt) {
    Task* t = LoadPlaced(&ObjectRbr14, {0.0f, 0.0f, 0.0f}, {0, 0, 0});
    const RbrRail* rail = RbrRailOf(t);
    ASSERT_NE(rail, nullptr);
    Task* child = t->child;
    ASSERT_NE(child, nullptr);
    ObjectWork* object = PlayerObjectWorks[0];
    PlayerWork* work = PlayerWorks[0];
    StartPlayerRailGrind(0, rail, 40.0f);
    object->flags = uint16_t(object->flags | kPlayerFlagAutoRun);
    ASSERT_EQ(work->path, rail);
    FreeTask(t);
    EXPECT_FALSE(TaskAlive(child));
    EXPECT_EQ(work->path, nullptr);
    EXPECT_EQ(object->flags & kPlayerFlagAutoRun, 0);
    // A ride on some other path is left alone.
    lowtest::LowObject<PathRecord> other;
    Task* u = LoadPlaced(&ObjectRbr14, {0.0f, 0.0f, 0.0f}, {0, 0, 0});
    work->path = other.get();
    object->flags = uint16_t(object->flags | kPlayerFlagAutoRun);
    FreeTask(u);
    EXPECT_EQ(work->path, other.get());
    EXPECT_NE(object->flags & kPlayerFlagAutoRun, 0);
    work->path = nullptr;
    object->flags = uint16_t(object->flags & ~kPlayerFlagAutoRun);
}

}  // namespace
