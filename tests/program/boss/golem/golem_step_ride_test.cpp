// The golem's steps and its head are land objects the player stands on: with
// collision models in the data module, their owners' carry records (what the
// ground queries read for a land object's owner) hold no callback and no
// motion, and a player dropped onto a step or the head lands on it and stands
// there, frame after frame, where he landed.
#include <gtest/gtest.h>

#include <cstring>

#include "port/qtx_datadll.h"
#include "src/boss/golem/golem.h"
#include "src/boss/golem/golem_stair.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/task.h"
#include "src/land/land.h"
#include "src/land/land_ground.h"
#include "src/player/player.h"
#include "src/player/player_input.h"
#include "src/player/player_move.h"
#include "src/player/player_physics.h"
#include "src/player/playerload.h"
#include "support/land_scene.h"
#include "tools/fixture/land_writer.h"
#include "tools/fixture/pe_writer.h"

namespace {

using namespace landtest;

// Where the golem's body and head nodes stand: the body steps come out of the
// body node 40, 70 and 100 along its -z axis; the head's collision object
// sits at the head node.
constexpr VxVector kBodyNode = {0.0f, 100.0f, 0.0f};
constexpr VxVector kHeadNode = {300.0f, 150.0f, 0.0f};

VxMatrix NodeMatrix(const VxVector& at) {
    VxMatrix m;
    vxIdentityMatrix(&m);
    m.m[0][3] = at.x;
    m.m[1][3] = at.y;
    m.m[2][3] = at.z;
    return m;
}

class GolemStepRideTest : public LandTestBase {
protected:
    void SetUp() override {
        LandTestBase::SetUp();
        CurrentStage = 64;
        std::memset(AnalogInput, 0, sizeof AnalogInput);
        std::memset(ControlRecords, 0, sizeof ControlRecords);
        ASSERT_NO_FATAL_FAILURE(WriteModule());
        task_ = LoadTestCharacter(0, 0, "VantuExec");
        ASSERT_NE(task_, nullptr);
        o_ = task_->objectWork;
        p_ = PlayerWorks[0];
        work_ = GolemWork{};
        work_.health = 5.0f;
        work_.maxHealth = 5.0f;
        GolemWorkPtr = &work_;
        golem_ = CreateTaskWithWorks(kTaskWorkObject, 2, EmptyFunction, "golem");
        ASSERT_NE(golem_, nullptr);
        // Far from the player: the steps stay out whatever he stands on.
        golem_->objectWork->pos = {5000.0f, 0.0f, 5000.0f};
        CreateBodySteps(golem_);
        CreateHeadSteps(golem_);
        NodeCallback();
    }
    void TearDown() override {
        FreeAllTasks();
        GolemWorkPtr = nullptr;
        CurrentStage = 0;
        std::memset(AnalogInput, 0, sizeof AnalogInput);
        std::memset(ControlRecords, 0, sizeof ControlRecords);
        LandTestBase::TearDown();
    }

    // A data module with a floor at height 0 under everything, the three body
    // steps' collision models (a flat 40 x 20 slab at the step's own origin)
    // and the head's (a flat 40 x 40 slab); the head steps have none.
    void WriteModule() {
        fixture::PeDataModuleBuilder b;
        fixture::LandTableSpec t;
        t.models = {FlatQuad(-600, 600, -600, 600, 0)};
        t.entries = {Entry({0, 0, 0}, 900, kLandSolid, 0)};
        t.visibleCount = 0;
        b.Export("objLandTableTest", fixture::WriteLandTable(b, t).table);
        const uint32_t slab = fixture::WriteLandModel(b, FlatQuad(-20, 20, -10, 10, 0));
        const uint32_t head = fixture::WriteLandModel(b, FlatQuad(-20, 20, -20, 20, 0));
        fixture::LandNodeSpec node;
        node.model = 0;
        const uint32_t stepNode = fixture::WriteLandNode(b, node, {slab});
        const uint32_t headNode = fixture::WriteLandNode(b, node, {head});
        for (const char* name : {"object_kihon2_cl_stairs3_cl_stairs3", "object_kihon2_cl_stairs4_cl_stairs4",
                                 "object_kihon2_cl_stairs5_cl_stairs5"})
            b.Export(name, stepNode);
        b.Export("object_kihon2_cl_golem_cl_head1_boss_golem", headNode);
        tree_.Write("resource/gd_PC/DLL/Win32/Data_DLL.dll", b.Build());
        ASSERT_EQ(LoadDataModule(), 1);
        auto* land = static_cast<LandTable*>(QTX_GetDataDllSymbol("objLandTableTest"));
        ASSERT_NE(land, nullptr);
        InitLandPolygonCache();
        ASSERT_EQ(StartLandManager(land), 1);
        LandViewerReach = 2000.0f;
    }

    // What the golem's node callback does every frame: the body and head
    // node matrices handed to the steps.
    static void NodeCallback() {
        UpdateBodySteps(NodeMatrix(kBodyNode));
        UpdateHeadSteps(NodeMatrix(kHeadNode));
    }
    // One frame: the golem's children, the land's lists, the player.
    void Frame() {
        NodeCallback();
        ExecTaskLevel(2);
        UpdateLandPolygonCache();
        LandCollectNear(o_->pos.x, o_->pos.y, o_->pos.z, 200.0f);
        task_->exec(task_);
    }
    // The owner of the land object listed at this place (the head's collision
    // object is found this way: no table of the golem's names it).
    static Task* ListedOwnerAt(const VxVector& at) {
        for (int i = 0; i < LandDynamicCount; ++i) {
            const VxObject* n = LandDynamicList[i].object;
            if (n != nullptr && n->pos[0] == at.x && n->pos[1] == at.y && n->pos[2] == at.z)
                return LandDynamicList[i].owner;
        }
        return nullptr;
    }

    Task* task_ = nullptr;
    ObjectWork* o_ = nullptr;
    PlayerWork* p_ = nullptr;
    GolemWork work_{};
    Task* golem_ = nullptr;
};

// Each step's and the head's carry records (both players') read as no
// callback and no motion; a player dropped from 20 above lands on it, stands
// on it (it is the object under him) and stays at the landing point, his body
// upright, for two seconds.
TEST_F(GolemStepRideTest, APlayerLandsOnAStepOrTheHeadAndStandsThere) {
    struct Case {
        const char* what;
        Task* owner;
        VxVector top;  // the slab's centre
    };
    const Case cases[] = {
        {"body step 0", GolemBodySteps[0], {kBodyNode.x, kBodyNode.y, kBodyNode.z - 40.0f}},
        {"body step 1", GolemBodySteps[1], {kBodyNode.x, kBodyNode.y, kBodyNode.z - 70.0f}},
        {"body step 2", GolemBodySteps[2], {kBodyNode.x, kBodyNode.y, kBodyNode.z - 100.0f}},
        {"head", ListedOwnerAt(kHeadNode), kHeadNode},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NE(c.owner, nullptr);
        EXPECT_EQ(ListedOwnerAt(c.top), c.owner);
        for (int player = 0; player < 2; ++player) {
            const LandCarryRecord* r = LandCarryOf(c.owner, player);
            if (r == nullptr) continue;
            EXPECT_EQ(r->callback, 0u) << player;
            EXPECT_EQ(r->angleChange.x | r->angleChange.y | r->angleChange.z, 0) << player;
            EXPECT_EQ(r->positionChange.x, 0.0f) << player;
            EXPECT_EQ(r->positionChange.y, 0.0f) << player;
            EXPECT_EQ(r->positionChange.z, 0.0f) << player;
        }
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const float x = c.top.x + 3.0f, z = c.top.z + 2.0f;
        o_->pos = {x, c.top.y + 20.0f, z};
        o_->ang = {0, 0, 0};
        o_->flags = 0;
        p_->objectUnder = nullptr;
        p_->localSpeed = {0.0f, 0.0f, 0.0f};
        PlayerVelocityOf(task_->velocityWork)->velocity = {0.0f, 0.0f, 0.0f};
        int frames = 0;
        while ((o_->flags & kPlayerFlagOnGround) == 0 && frames < 200) {
            Frame();
            ++frames;
        }
        ASSERT_NE(o_->flags & kPlayerFlagOnGround, 0);
        EXPECT_EQ(p_->objectUnder, c.owner);
        EXPECT_GE(o_->pos.y, c.top.y - 1e-3f);
        EXPECT_LE(o_->pos.y, c.top.y + 1.0f);
        const float landed = o_->pos.y;
        for (int f = 0; f < 120; ++f) {
            Frame();
            ASSERT_NE(o_->flags & kPlayerFlagOnGround, 0) << f;
            ASSERT_EQ(p_->objectUnder, c.owner) << f;
            ASSERT_NEAR(o_->pos.x, x, 1e-3f) << f;
            ASSERT_NEAR(o_->pos.z, z, 1e-3f) << f;
            ASSERT_NEAR(o_->pos.y, landed, 1e-3f) << f;
            ASSERT_EQ(int16_t(uint16_t(o_->ang.x)), 0) << f;
            ASSERT_EQ(int16_t(uint16_t(o_->ang.z)), 0) << f;
        }
    }
}

}  // namespace
