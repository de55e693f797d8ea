// Shared set-up of the tests of the solid scenery of stages 5 to 7 (model
// objects, spinners, drums, walls, gravestones, fruit): the land buffers and
// the polygon cache, a stand-in player 0 (a sphere of radius 4 at its
// position), placements as the placement manager makes them, collision
// objects over flat square models of a chosen bounding radius, and the
// scenery's stage data supplied by the test.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <list>

#include "platform/crt.h"
#include "port/vx_object.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/memory.h"
#include "src/kernel/task.h"
#include "src/kernel/world_freeze.h"
#include "src/land/c_colli.h"
#include "src/land/land.h"
#include "src/land/land_ground.h"
#include "src/land/landcoll.h"
#include "src/object/set.h"
#include "src/player/player.h"
#include "src/stagecommon/scenery_data.h"
#include "support/player_slots.h"
#include "tests/support/low_object.h"

namespace scenerytest {

// A collision object: a node over a land collision model that is one flat
// square of half size `half` at height `top` (local), with the bounding
// sphere given. Everything lies below 4 GiB (the node and the model refer to
// their parts in 32 bits); neither copied nor moved.
struct SolidSquare {
    struct Parts {
        VxVector vertices[4];
        uint16_t indices[4];
        LandMeshSet set;
        LandCollisionModel model;
        VxObject node;
    };
    lowtest::LowObject<Parts> parts;
    VxObject& node = parts->node;
    LandCollisionModel& model = parts->model;
    SolidSquare(float half, float top, float radius, VxVector centre = {0.0f, 0.0f, 0.0f}) {
        Parts& p = *parts;
        p.vertices[0] = {-half, top, -half};
        p.vertices[1] = {-half, top, half};
        p.vertices[2] = {half, top, -half};
        p.vertices[3] = {half, top, half};
        for (uint16_t i = 0; i < 4; ++i) p.indices[i] = i;
        p.set.kindMaterial = 1u << 14;  // quadrilaterals
        p.set.primitiveCount = 1;
        p.set.indices = p.indices;
        p.model.vertices = p.vertices;
        p.model.meshSets = &p.set;
        p.model.meshSetCount = 1;
        p.model.centre = centre;
        p.model.radius = radius;
        p.node.model = &p.model;
        p.node.scl[0] = p.node.scl[1] = p.node.scl[2] = 1.0f;
    }
    SolidSquare(const SolidSquare&) = delete;
    SolidSquare& operator=(const SolidSquare&) = delete;
};

class SceneryScene : public ::testing::Test {
protected:
    void SetUp() override {
        InstallAllocatorTable();
        FreeAllTasks();
        SweepDeferredFree(1);
        baseHeld_ = GameBlocksHeld();
        aside_.Take(true, false);
        LandInitBuffers();
        InitLandPolygonCache();
        CollisionResetAll();
        crt::srand(5);
        savedStage_ = CurrentStage;
        CurrentStage = 6;
        TimeStopMask = 0;
        for (auto& o : SceneryDataOverride) o = nullptr;
        MakePlayer();
        ASSERT_NE(player_, nullptr);
    }
    void TearDown() override {
        for (auto& o : SceneryDataOverride) o = nullptr;
        TimeStopMask = 0;
        CurrentStage = savedStage_;
        FreeEverything();
        aside_.Restore();
        LandFreeBuffers();
        InitLandPolygonCache();
        SweepDeferredFree(1);
        EXPECT_EQ(GameBlocksHeld(), baseHeld_);
    }
    // Player p (0 by default): a level-1 task of kind 1 whose user work is the
    // player record, with a body sphere of radius 4 (collision class 0) at its
    // position. Player 0 stands at the origin, player 1 far away.
    void MakePlayer(int p = 0) {
        Task* t = CreateTaskWithWorks(kTaskWorkObject, 1, EmptyFunction, "player");
        players_[p] = t;
        if (p == 0) player_ = t;
        if (t == nullptr) return;
        works_[p] = PlayerWork{};
        works_[p].playerNumber = int8_t(p);
        t->objectWork->kind = 1;
        t->userWork = reinterpret_cast<TaskUserWork*>(&works_[p]);
        const CollisionShape body = {0, kShapeSphere, 0, 0, 0, {0.0f, 0.0f, 0.0f}, 4.0f, 0.0f, 0.0f, 0, 0, 0};
        CollisionInit(t, &body, 1, 0);
        PlayerTasks[p] = t;
        PlayerObjectWorks[p] = t->objectWork;
        PlayerWorks[p] = &works_[p];
        SetPlayer(0, 0, p == 0 ? VxVector{0.0f, 0.0f, 0.0f} : VxVector{0.0f, 5000.0f, 0.0f}, p);
    }
    // Every task gone and the players' slots cleared (the player records are
    // the test's: the players' tasks give them back before they go).
    void FreeEverything() {
        for (Task*& p : players_)
            if (p != nullptr) p->userWork = nullptr;
        FreeAllTasks();
        SweepDeferredFree(1);
        for (int p = 0; p < 2; ++p) {
            players_[p] = nullptr;
            PlayerTasks[p] = nullptr;
            PlayerObjectWorks[p] = nullptr;
            PlayerWorks[p] = nullptr;
        }
        player_ = nullptr;
    }
    // The same, then player 0 made again.
    void ResetWorld() {
        FreeEverything();
        for (auto& o : SceneryDataOverride) o = nullptr;
        MakePlayer();
    }
    void SetPlayer(int character, uint8_t action, VxVector pos, int p = 0) {
        works_[p].characterId = int8_t(character);
        players_[p]->objectWork->action = action;
        players_[p]->objectWork->pos = pos;
    }
    // A placement's task as the placement manager makes it, with a slot whose
    // unload range is 410 (or none with `slotless`).
    Task* Place(TaskCallback load, VxVector pos, VxAngle3 ang = {0, 0, 0}, uint32_t works = kTaskWorkObject,
                bool slotless = false) {
        Task* t = CreateTaskWithWorks(works, 2, load, "scenery");
        if (t == nullptr) return nullptr;
        t->objectWork->pos = pos;
        t->objectWork->ang = ang;
        if (slotless) return t;
        SetObjectSlot& slot = slots_.emplace_back();
        slot.flags = kSetSlotLoaded | kSetSlotActive;
        slot.task = t;
        slot.unloadRangeSquared = kSetUnloadRangeSquared;
        t->setEntry = &slot;
        return t;
    }
    // One logic step: the objects, then the collision pass with the player.
    void Step() {
        ExecTaskLevel(2);
        for (Task* p : players_)
            if (p != nullptr) CollisionRegister(p);
        CollisionPass();
        SweepDeferredFree(0);
    }
    static const DynamicCollisionEntry* EntryOf(const Task* t) {
        for (int i = 0; i < LandDynamicCount; ++i)
            if (LandDynamicList[i].owner == t) return &LandDynamicList[i];
        return nullptr;
    }
    // The attribute without the land's own rotated-centre mark.
    static uint32_t AttributeOf(const Task* t) {
        const DynamicCollisionEntry* e = EntryOf(t);
        return e != nullptr ? (e->attributes & ~kLandRotatedCentre) : 0xFFFFFFFFu;
    }
    static bool TaskAlive(const Task* t) {
        for (Task* x = TaskLevelHeads[2]; x != nullptr;) {
            if (x == t) return true;
            x = x->next;
            if (x == TaskLevelHeads[2]) break;
        }
        return false;
    }

    size_t baseHeld_ = 0;
    int16_t savedStage_ = 0;
    sampletest::PlayerSlotsAside aside_;
    std::list<SetObjectSlot> slots_;
    Task* player_ = nullptr;
    Task* players_[2] = {};
    PlayerWork works_[2]{};
};

}  // namespace scenerytest
