// The gardens' placed objects: a decoration drawn at scale X 0 shows its
// model at its own size and at scale X 1 twice as large; the graves' main
// model stands 1.1 below the placement, the others 1.0 (off-screen frames);
// "K_CUBE" takes its kind from the X angle; the collision-only objects take
// the sizes scale + 10; two players on "LOBBY" ask for one area change and a
// touch by a player's other shape is ignored.
#include <gtest/gtest.h>

#include <vector>

#include "src/kernel/task.h"
#include "src/land/c_colli.h"
#include "src/player/player.h"
#include "src/pomu/garden_objects.h"
#include "src/pomu/pomu_mode.h"
#include "tests/support/colour_chunk_square.h"
#include "tests/support/sample_scene.h"

namespace {

int g_goChanges = 0;
void GoCountEffect(int32_t effect) {
    if (effect == kEffectAreaChange) ++g_goChanges;
}

class GardenObjectsTest : public sampletest::SampleTreeScene {
protected:
    void SetUp() override {
        SampleTreeScene::SetUp();
        if (HasFatalFailure()) return;
        player_ = ObjectWork{};
        player_.pos = {0.0f, 10.0f, 0.0f};
        PlayerObjectWorks[0] = &player_;
        AL_CurrentArea = AL_NextArea = kAreaNeutralGarden;
        AL_PreviousArea = kAreaNone;
        AL_EffectPlayer = GoCountEffect;
        g_goChanges = 0;
        for (const void*& o : GardenDecorDataOverride) o = nullptr;
    }
    void TearDown() override {
        for (const void*& o : GardenDecorDataOverride) o = nullptr;
        FreeAllTasks();
        SweepDeferredFree(0);
        PlayerObjectWorks[0] = nullptr;
        AL_CurrentArea = AL_NextArea = AL_PreviousArea = kAreaNone;
        SampleTreeScene::TearDown();
    }
    Task* Placed(const VxVector& at, float scale = 0.0f, int32_t angX = 0) {
        Task* t = CreateTaskWithWorks(kTaskWorkObject, 2, EmptyFunction, "placed");
        EXPECT_NE(t, nullptr);
        if (t == nullptr) return nullptr;
        t->objectWork->pos = at;
        t->objectWork->scale = {scale, scale, scale};
        t->objectWork->ang.x = angX;
        return t;
    }
    ObjectWork player_{};
};

bool GoLit(uint32_t argb) { return ((argb >> 16) & 0xFF) > 60; }

TEST_F(GardenObjectsTest, ScaleZeroShowsTheModelsOwnSizeAndScaleOneTwiceAsLarge) {
    // The model: a red square 4 wide from y 0 to 4, facing the camera.
    modeltest::ColourChunkSquare square(2.0f, 0xFF2020u, {0.0f, 2.0f, 0.0f});
    GardenDecorDataOverride[kDecorPlantA] = &square.node;
    const VxVector eye = {0.0f, 12.0f, 30.0f}, look = {0.0f, 0.0f, -1.0f};
    struct Probe {
        VxVector at;
        bool small, large;  // lit at scale X 0, at scale X 1
    };
    // Drawn 1.0 below the placement at y 10: scale 0 covers x -2..2, y 9..13;
    // scale 1 covers x -4..4, y 9..17.
    const Probe probes[] = {
        {{0.0f, 11.0f, 0.0f}, true, true},  {{3.0f, 11.0f, 0.0f}, false, true},  {{-3.0f, 11.0f, 0.0f}, false, true},
        {{0.0f, 15.0f, 0.0f}, false, true}, {{5.0f, 11.0f, 0.0f}, false, false}, {{0.0f, 18.0f, 0.0f}, false, false},
    };
    for (float scale : {0.0f, 1.0f}) {
        SCOPED_TRACE(scale);
        Task* t = Placed({0.0f, 10.0f, 0.0f}, scale);
        ASSERT_NE(t, nullptr);
        ALO_LoadGardenDecor(t, kDecorPlantA);
        EXPECT_EQ(t->display, AL_NeutPlantDisplay);
        EXPECT_EQ(t->exec, AL_DecorExec);
        const std::vector<uint8_t> frame = ShootFromTestCamera(eye, look);
        for (const Probe& p : probes)
            EXPECT_EQ(GoLit(PixelOfWorldPoint(frame, eye, look, p.at)), scale == 0.0f ? p.small : p.large)
                << p.at.x << ", " << p.at.y;
        FreeTask(t);
        SweepDeferredFree(0);
    }
}

TEST_F(GardenObjectsTest, TheGravesMainModelStandsOnePointOneBelowTheOthersOnePointZero) {
    // Main models from y 0 up; the graves' second models far to the side.
    modeltest::ColourChunkSquare main(2.0f, 0xFF2020u, {0.0f, 2.0f, 0.0f});
    modeltest::ColourChunkSquare away(0.5f, 0x20FF20u, {200.0f, 0.0f, 0.0f});
    GardenDecorDataOverride[kDecorHakaA] = &main.node;
    GardenDecorDataOverride[kDecorHakaB] = &main.node;
    GardenDecorDataOverride[kDecorFenceL] = &main.node;
    GardenDecorDataOverride[int32_t(GardenDecorData::kSecondHakaA)] = &away.node;
    GardenDecorDataOverride[int32_t(GardenDecorData::kSecondHakaB)] = &away.node;
    const VxVector eye = {0.0f, 9.0f, 8.0f}, look = {0.0f, 0.0f, -1.0f};
    struct Row {
        int32_t decor;
        float bottom;
    };
    const Row rows[] = {{kDecorHakaA, 8.9f}, {kDecorHakaB, 8.9f}, {kDecorFenceL, 9.0f}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.decor);
        Task* t = Placed({0.0f, 10.0f, 0.0f});
        ASSERT_NE(t, nullptr);
        ALO_LoadGardenDecor(t, row.decor);
        EXPECT_EQ(t->exec, AL_DecorCollisionExec);
        EXPECT_EQ(t->display, AL_DarkDecorDisplay);
        const std::vector<uint8_t> frame = ShootFromTestCamera(eye, look);
        // Lit 0.05 above the bottom, dark 0.05 below it.
        EXPECT_TRUE(GoLit(PixelOfWorldPoint(frame, eye, look, {0.0f, row.bottom + 0.05f, 0.0f})));
        EXPECT_FALSE(GoLit(PixelOfWorldPoint(frame, eye, look, {0.0f, row.bottom - 0.05f, 0.0f})));
        FreeTask(t);
        SweepDeferredFree(0);
    }
}

TEST_F(GardenObjectsTest, KCubeKindComesFromTheXAngleAndScaleZeroGivesSizesTen) {
    struct Case {
        int32_t angX;
        uint8_t kind;
    };
    for (const Case c : {Case{17, 179}, Case{0, 178}, Case{15, 193}, Case{0x10010, 178}}) {
        SCOPED_TRACE(c.angX);
        Task* t = Placed({0.0f, 10.0f, 0.0f}, 0.0f, c.angX);
        ASSERT_NE(t, nullptr);
        ALO_KCube(t);
        ASSERT_NE(t->objectWork->collision, nullptr);
        EXPECT_EQ(t->objectWork->action, kCubeActive);
        EXPECT_EQ(t->objectWork->collision->shapes[0].kind, c.kind);
        EXPECT_EQ(t->objectWork->collision->collisionClass, 3);
        FreeTask(t);
    }
    // Every collision-only object of the gardens: sizes scale + 10.
    struct Obj {
        void (*load)(Task*);
        uint8_t kind;
    };
    for (const Obj o :
         {Obj{ALO_CCube2, 0}, Obj{ALO_CClimb, 203}, Obj{ALO_LobbyWarp, 205}, Obj{ALO_EntranceWarp, 205}}) {
        Task* t = Placed({0.0f, 10.0f, 0.0f});
        ASSERT_NE(t, nullptr);
        o.load(t);
        ASSERT_NE(t->objectWork->collision, nullptr);
        const CollisionShape& s = t->objectWork->collision->shapes[0];
        EXPECT_EQ(s.kind, o.kind);
        EXPECT_FLOAT_EQ(s.a, 10.0f);
        EXPECT_FLOAT_EQ(s.b, 10.0f);
        EXPECT_FLOAT_EQ(s.c, 10.0f);
        FreeTask(t);
    }
    // "C_CUBE2" turns its shape by the object's angles, its sizes by scale.
    Task* t = Placed({0.0f, 10.0f, 0.0f}, 2.0f, 0x1000);
    ASSERT_NE(t, nullptr);
    t->objectWork->ang.y = 0x2000;
    t->objectWork->scale = {1.0f, 2.0f, 3.0f};
    ALO_CCube2(t);
    ASSERT_NE(t->objectWork->collision, nullptr);
    const CollisionShape& s = t->objectWork->collision->shapes[0];
    EXPECT_EQ(s.angleX, 0x1000);
    EXPECT_EQ(s.angleY, 0x2000);
    EXPECT_FLOAT_EQ(s.a, 11.0f);
    EXPECT_FLOAT_EQ(s.b, 12.0f);
    EXPECT_FLOAT_EQ(s.c, 13.0f);
    FreeTask(t);
    SweepDeferredFree(0);
}

// A player-class task (collision class 0) to stand as a hit's partner.
Task* GoPlayerTask() {
    Task* p = CreateTaskWithWorks(kTaskWorkObject, 1, EmptyFunction, "player");
    if (p == nullptr) return nullptr;
    static const CollisionShape kBody[2] = {
        {0, kShapeSphere, 0x77, 0, 0, {0.0f, 5.0f, 0.0f}, 5.0f, 0.0f, 0.0f, 0, 0, 0},
        {0, kShapeSphere, 0x77, 0, 0, {0.0f, 9.0f, 0.0f}, 2.0f, 0.0f, 0.0f, 0, 0, 0}};
    CollisionInit(p, kBody, 2, 0);
    return p;
}

void GoSetHits(Task* cube, std::initializer_list<CollisionHit> hits) {
    CollisionRecord* r = cube->objectWork->collision;
    int i = 0;
    for (const CollisionHit& h : hits) r->hits[i++] = h;
    r->hits[i].ownShape = r->hits[i].partnerShape = 0xFF;
    r->hits[i].partner = nullptr;
}

TEST_F(GardenObjectsTest, TwoPlayersOnLobbyAskForOneChangeAndAnotherShapeIsIgnored) {
    Task* p1 = GoPlayerTask();
    Task* p2 = GoPlayerTask();
    ASSERT_NE(p1, nullptr);
    ASSERT_NE(p2, nullptr);
    // A touch through the players' second shape only: ignored, still active.
    Task* lobby = Placed({0.0f, 10.0f, 0.0f});
    ASSERT_NE(lobby, nullptr);
    ALO_LobbyWarp(lobby);  // set-up
    ASSERT_EQ(lobby->objectWork->action, kCubeActive);
    GoSetHits(lobby, {{0, 1, 0, p1}, {0, 1, 0, p2}});
    ALO_LobbyWarp(lobby);
    EXPECT_EQ(g_goChanges, 0);
    EXPECT_EQ(AL_NextArea, kAreaNeutralGarden);
    EXPECT_EQ(lobby->objectWork->action, kCubeActive);
    // Both players' first shapes in one frame: one change, to the lobby.
    GoSetHits(lobby, {{0, 0, 0, p1}, {0, 0, 0, p2}});
    ALO_LobbyWarp(lobby);
    EXPECT_EQ(g_goChanges, 1);
    EXPECT_EQ(AL_NextArea, kAreaLobby);
    EXPECT_EQ(lobby->objectWork->action, kCubeChangeAsked);
    // Inert from then on.
    GoSetHits(lobby, {{0, 0, 0, p1}});
    ALO_LobbyWarp(lobby);
    EXPECT_EQ(g_goChanges, 1);
    // The entrance cube sends to the stadium.
    AL_NextArea = AL_CurrentArea;
    Task* entrance = Placed({0.0f, 10.0f, 0.0f});
    ASSERT_NE(entrance, nullptr);
    ALO_EntranceWarp(entrance);
    GoSetHits(entrance, {{0, 0, 0, p2}});
    ALO_EntranceWarp(entrance);
    EXPECT_EQ(g_goChanges, 2);
    EXPECT_EQ(AL_NextArea, kAreaStadium);
}

}  // namespace
