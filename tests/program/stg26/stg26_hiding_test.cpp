// Stage 26's hiding volumes, frame by frame with stand-in players: a player
// whose body touches a HIDELIGHT takes the dark light 5 one frame after the
// volume records him and the default light one frame after the volume stops
// recording him; the first player counts as hidden with the same delay; a
// limb's touch does not count; two volumes act as one; HIDECOLI hides without
// a light change; the second player is recorded but hides nobody; angle z
// chooses the shape (0x1235: the sphere, angle z kept as 0x1200); the
// bat standing in a HIDELIGHT takes standing motion 216; and a hit's partner
// gives its player number by its kinds.
#include <gtest/gtest.h>

#include <cstdint>

#include "src/kernel/task.h"
#include "src/land/c_colli.h"
#include "src/object/stage_lights.h"
#include "src/player/player.h"
#include "src/player/player_actions.h"
#include "src/stg26/hiding.h"
#include "tests/support/scenery_scene.h"

namespace {

using namespace stg26;

constexpr int8_t kDefaultLight = 3;

class Stg26HidingScene : public scenerytest::SceneryScene {
protected:
    void SetUp() override {
        SceneryScene::SetUp();
        if (HasFatalFailure()) return;
        savedLights_ = StageLightIndexes;
        StageLightIndexes.defaultIndex = kDefaultLight;
        StageLightIndexes.player[0] = kDefaultLight;
        StageLightIndexes.player[1] = kDefaultLight;
        ClearHideStates();
        CreateStage26HideManagers();
    }
    void TearDown() override {
        ClearHideStates();
        StageLightIndexes = savedLights_;
        SceneryScene::TearDown();
    }
    // One frame as the stage runs it: the managers (level 1), the volumes
    // (level 2), then the collision pass with the players.
    void Frame() {
        ExecTaskLevel(1);
        ExecTaskLevel(2);
        for (Task* p : players_)
            if (p != nullptr) CollisionRegister(p);
        CollisionPass();
        SweepDeferredFree(0);
    }
    Task* Volume(TaskCallback load, VxVector pos, int16_t angleZ, VxVector sizes) {
        Task* t = Place(load, pos, {0, 0, angleZ});
        if (t != nullptr) t->objectWork->scale = sizes;
        return t;
    }
    // A sphere volume of radius 10 at the point.
    Task* Sphere(TaskCallback load, VxVector pos) { return Volume(load, pos, 1, {10.0f, 0.0f, 0.0f}); }
    StageLightState savedLights_{};
};

// Frame 1 loads the volume, frame 2 enters it into the pass, which finds the
// player's body; frame 3 the volume records him, frame 4 the manager reads
// the record: light 5 and hidden from frame 4 on. The player steps out after
// frame 6: the pass of frame 6 still saw him, so frame 7 records him once
// more and the manager gives the default light back at frame 9.
TEST_F(Stg26HidingScene, TheLightChangesOneFrameAfterTheVolumeRecordsThePlayer) {
    ASSERT_NE(Sphere(&LoadObjectHideLight, {0.0f, 0.0f, 0.0f}), nullptr);
    struct Expect {
        int light;
        int hidden;
    };
    const Expect in[6] = {{kDefaultLight, 0}, {kDefaultLight, 0}, {kDefaultLight, 0}, {5, 1}, {5, 1}, {5, 1}};
    for (int f = 0; f < 6; ++f) {
        Frame();
        EXPECT_EQ(StageLightIndexes.player[0], in[f].light) << "frame " << f + 1;
        EXPECT_EQ(IsPlayerHidden(), in[f].hidden) << "frame " << f + 1;
        EXPECT_EQ(IsPlayerInHiddenLight(), in[f].hidden) << "frame " << f + 1;
    }
    SetPlayer(0, 0, {0.0f, 0.0f, 100.0f});
    const Expect out[4] = {{5, 1}, {5, 1}, {kDefaultLight, 0}, {kDefaultLight, 0}};
    for (int f = 0; f < 4; ++f) {
        Frame();
        EXPECT_EQ(StageLightIndexes.player[0], out[f].light) << "frame " << f + 7;
        EXPECT_EQ(IsPlayerHidden(), out[f].hidden) << "frame " << f + 7;
    }
}

// A player whose body is away and whose second shape (a limb) lies in the
// volume is never inside; the same player moved so that the body touches is.
TEST_F(Stg26HidingScene, ALimbTouchDoesNotCount) {
    CollisionFree(player_);
    const CollisionShape shapes[2] = {
        {0, kShapeSphere, 0, 0, 0, {0.0f, 0.0f, 0.0f}, 4.0f, 0.0f, 0.0f, 0, 0, 0},
        {0, kShapeSphere, 0, 0, 0, {0.0f, 0.0f, 30.0f}, 4.0f, 0.0f, 0.0f, 0, 0, 0},
    };
    ASSERT_NE(CollisionInit(player_, shapes, 2, 0), 0);
    Task* v = Sphere(&LoadObjectHideLight, {0.0f, 0.0f, 30.0f});
    bool touched = false;
    for (int f = 0; f < 8; ++f) {
        Frame();
        touched = touched || CollisionGetHitCount(v) > 0;
        EXPECT_EQ(StageLightIndexes.player[0], kDefaultLight) << f;
        EXPECT_EQ(IsPlayerHidden(), 0) << f;
    }
    EXPECT_TRUE(touched);  // the limb did touch the volume
    SetPlayer(0, 0, {0.0f, 0.0f, 28.0f});
    for (int f = 0; f < 3; ++f) Frame();
    EXPECT_EQ(IsPlayerHidden(), 1);
    EXPECT_EQ(StageLightIndexes.player[0], 5);
}

// Inside two volumes at once: the light is set to 5 once and back once (a
// marker written over it afterwards stays).
TEST_F(Stg26HidingScene, TwoVolumesActAsOne) {
    Sphere(&LoadObjectHideLight, {0.0f, 0.0f, 0.0f});
    Sphere(&LoadObjectHideLight, {3.0f, 0.0f, 0.0f});
    for (int f = 0; f < 4; ++f) Frame();
    ASSERT_EQ(StageLightIndexes.player[0], 5);
    StageLightIndexes.player[0] = 9;
    for (int f = 0; f < 5; ++f) Frame();
    EXPECT_EQ(StageLightIndexes.player[0], 9);
    EXPECT_EQ(IsPlayerHidden(), 1);
    SetPlayer(0, 0, {0.0f, 0.0f, 100.0f});
    for (int f = 0; f < 3; ++f) Frame();
    ASSERT_EQ(StageLightIndexes.player[0], kDefaultLight);
    StageLightIndexes.player[0] = 8;
    for (int f = 0; f < 5; ++f) Frame();
    EXPECT_EQ(StageLightIndexes.player[0], 8);
    EXPECT_EQ(IsPlayerHidden(), 0);
}

// HIDECOLI hides without a light change and is no hidden light.
TEST_F(Stg26HidingScene, AHidingPlaceHidesWithoutALightChange) {
    Sphere(&LoadObjectHideColi, {0.0f, 0.0f, 0.0f});
    for (int f = 0; f < 3; ++f) {
        Frame();
        EXPECT_EQ(IsPlayerHidden(), 0) << f;
    }
    for (int f = 0; f < 4; ++f) {
        Frame();
        EXPECT_EQ(IsPlayerHidden(), 1) << f;
        EXPECT_EQ(IsPlayerInHiddenLight(), 0) << f;
        EXPECT_EQ(StageLightIndexes.player[0], kDefaultLight) << f;
    }
}

// The second player in a HIDELIGHT takes the dark light himself, but the
// first player does not count as hidden.
TEST_F(Stg26HidingScene, TheSecondPlayerIsRecordedButHidesNobody) {
    MakePlayer(1);
    SetPlayer(0, 0, {0.0f, 0.0f, 200.0f}, 0);
    SetPlayer(0, 0, {0.0f, 0.0f, 0.0f}, 1);
    Sphere(&LoadObjectHideLight, {0.0f, 0.0f, 0.0f});
    for (int f = 0; f < 5; ++f) Frame();
    EXPECT_EQ(StageLightIndexes.player[1], 5);
    EXPECT_EQ(StageLightIndexes.player[0], kDefaultLight);
    EXPECT_EQ(HideLightStates.state[1], 1);
    EXPECT_EQ(IsPlayerHidden(), 0);
    EXPECT_EQ(IsPlayerInHiddenLight(), 0);
}

// Angle z's low two bits choose the shape; angle x and angle z's low byte
// are cleared and the shape kept in the word after the flags; shape 0 (the
// box) is turned by what is left of angle z.
TEST_F(Stg26HidingScene, AngleZChoosesTheShape) {
    struct Case {
        TaskCallback load;
        int16_t angleZ;
        uint16_t shape;
        uint8_t form, mask;
        uint32_t flags;
        int32_t turn;
    } const cases[] = {
        {&LoadObjectHideColi, 0x1235, 1, kShapeSphere, 0xF0, 0x382004u, 0},
        {&LoadObjectHideLight, 0x1235, 1, kShapeSphere, 0xF0, 0x382000u, 0},
        {&LoadObjectHideLight, 0x1234, 0, kShapeSlopeBox, 0xF0, 0x382000u, 0x1200},
        {&LoadObjectHideColi, 0x1236, 2, kShapeTiltedCylinder, 0xF0, 0x382004u, 0},
        {&LoadObjectHideColi, 0x0AF7, 3, kShapeTiltedCylinder, 0x70, 0x2400u, 0},
    };
    for (const Case& c : cases) {
        ResetWorld();
        Task* t = Volume(c.load, {50.0f, 0.0f, 0.0f}, c.angleZ, {6.0f, 7.0f, 8.0f});
        t->objectWork->ang.x = 0x777;
        Frame();
        const ObjectWork* o = t->objectWork;
        ASSERT_NE(o->collision, nullptr) << c.angleZ;
        EXPECT_EQ(o->ang.z, c.angleZ & 0xFF00) << c.angleZ;
        EXPECT_EQ(o->ang.x, 0) << c.angleZ;
        EXPECT_EQ(o->spare, c.shape) << c.angleZ;
        ASSERT_EQ(o->collision->shapeCount, 1);
        const CollisionShape& s = o->collision->shapes[0];
        EXPECT_EQ(s.form, c.form) << c.angleZ;
        EXPECT_EQ(s.classMask, c.mask) << c.angleZ;
        EXPECT_EQ(s.flags, c.flags) << c.angleZ;
        EXPECT_EQ(s.angleZ, c.turn) << c.angleZ;
        EXPECT_EQ(s.a, 6.0f);
        EXPECT_EQ(s.b, 7.0f);
        EXPECT_EQ(s.c, 8.0f);
        EXPECT_EQ(o->collision->collisionClass, 4);
    }
}

// The bat (character 5) standing on flat ground in a HIDELIGHT is given
// standing motion 216 through the stage's idle hook; out of it, or in a
// HIDECOLI, its usual standing motion.
TEST_F(Stg26HidingScene, TheBatStandsWithMotion216InAHiddenLight) {
    const StageIdleRoutine saved = StageIdleHook;
    StageIdleHook = &IsPlayerInHiddenLight;
    auto stand = [&]() {
        works_[0].characterId = 5;
        works_[0].motion.requested = 0;
        works_[0].surfaceAttributes = 0x0100;
        SetPlayerStandMotion(player_->objectWork, nullptr, &works_[0]);
        return int(works_[0].motion.requested);
    };
    Task* light = Sphere(&LoadObjectHideLight, {0.0f, 0.0f, 0.0f});
    for (int f = 0; f < 4; ++f) Frame();
    EXPECT_EQ(stand(), 216);
    FreeTask(light);
    Sphere(&LoadObjectHideColi, {0.0f, 0.0f, 0.0f});
    for (int f = 0; f < 6; ++f) Frame();
    ASSERT_EQ(IsPlayerHidden(), 1);
    EXPECT_NE(stand(), 216);
    StageIdleHook = saved;
}

// The partner of a hit gives its player number by its kinds: a kind-5 object
// its next-action byte whether or not it has a parent; any other task its
// parent's when the parent is a player (kind 1 to 4: the number in the
// first byte of its work record); a player's own task (no parent) its own.
// Only the partner's body shape (index 0) of collision class 0 counts.
struct PartnerCase {
    const char* what;
    uint8_t kind, nextByte;
    int parentKind;  // -1: no parent
    int8_t number;   // the parent's player number (the task's own without a parent)
    int32_t want;    // the number found, -1 none
};
const PartnerCase kPartnerCases[] = {
    {"a kind-5 object carrying 1", 5, 1, -1, 0, 1},  {"a kind-5 child of player 0 carrying 1", 5, 1, 1, 0, 1},
    {"an attack object of player 1", 6, 0, 1, 1, 1}, {"a child of a computer opponent, player 1", 0, 0, 3, 1, 1},
    {"a child of a kind-4 player 0", 2, 1, 4, 0, 0}, {"a child of a kind-5 object", 0, 1, 5, 1, -1},
    {"a child of a kind-7 task", 1, 1, 7, 0, -1},    {"a task of kind 6 without a parent", 6, 1, -1, 1, -1},
    {"player 1's own task", 1, 0, -1, 1, 1},         {"a kind-3 opponent's own task, player 0", 3, 1, -1, 0, 0},
};

TEST_F(Stg26HidingScene, ThePartnersPlayerNumberFollowsItsKinds) {
    const CollisionShape body = {0, kShapeSphere, 0, 0, 0, {0.0f, 0.0f, 0.0f}, 4.0f, 0.0f, 0.0f, 0, 0, 0};
    for (const PartnerCase& c : kPartnerCases) {
        PlayerWork owner{};
        owner.playerNumber = c.number;
        Task* parent = nullptr;
        Task* t = nullptr;
        if (c.parentKind >= 0) {
            parent = CreateTaskWithWorks(kTaskWorkObject, 2, EmptyFunction, "partner owner");
            ASSERT_NE(parent, nullptr) << c.what;
            parent->objectWork->kind = uint8_t(c.parentKind);
            parent->userWork = reinterpret_cast<TaskUserWork*>(&owner);
            t = CreateChildTask(kTaskWorkObject, EmptyFunction, parent);
        } else {
            t = CreateTaskWithWorks(kTaskWorkObject, 2, EmptyFunction, "partner");
        }
        ASSERT_NE(t, nullptr) << c.what;
        if (parent == nullptr) t->userWork = reinterpret_cast<TaskUserWork*>(&owner);
        t->objectWork->kind = c.kind;
        t->objectWork->nextAction = c.nextByte;
        ASSERT_NE(CollisionInit(t, &body, 1, 0), 0) << c.what;

        CollisionRecord record{};
        for (CollisionHit& h : record.hits) h = {0xFF, 0xFF, 0, nullptr};
        record.hits[0] = {0, 0, 0, t};
        for (int32_t p = 0; p < 2; ++p)
            EXPECT_EQ(IsPlayerInCollision(&record, p), c.want == p ? 1 : 0) << c.what << ", player " << p;
        // A limb of the same partner, or a partner of another class, counts for nobody.
        record.hits[0].partnerShape = 1;
        for (int32_t p = 0; p < 2; ++p) EXPECT_EQ(IsPlayerInCollision(&record, p), 0) << c.what << ", limb";
        record.hits[0].partnerShape = 0;
        t->objectWork->collision->collisionClass = 3;
        for (int32_t p = 0; p < 2; ++p) EXPECT_EQ(IsPlayerInCollision(&record, p), 0) << c.what << ", class 3";
        // Behind a free entry it is not read.
        record.hits[1] = record.hits[0];
        t->objectWork->collision->collisionClass = 0;
        record.hits[0] = {0xFF, 0xFF, 0, nullptr};
        for (int32_t p = 0; p < 2; ++p) EXPECT_EQ(IsPlayerInCollision(&record, p), 0) << c.what << ", after free";

        t->userWork = nullptr;
        if (parent != nullptr) parent->userWork = nullptr;
        FreeTask(parent != nullptr ? parent : t);
        SweepDeferredFree(0);
        SweepDeferredFree(1);
    }
}

}  // namespace
