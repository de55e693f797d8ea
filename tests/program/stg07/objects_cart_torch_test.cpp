// Stage 7's breakable cart and wall torch. The cart: a walk into it only
// collides; an attack breaks it at once (17 smoke puffs, player 0 bounced, 20
// points, one sound), its seven pieces fly two frames later and five frames
// after the hit it is gone for good (a cart without a placement frees
// itself); solid through its land copy of size class 0x01. The torch: a light
// for each existing player nearer than 30, weakened by distance; none at 30
// or more; none for a missing player; its flame frame from the frame counter;
// its borrowed slots cleared.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "port/vx_texlist.h"
#include "platform/crt.h"
#include "src/kernel/particlecore.h"
#include "src/kernel/world_freeze.h"
#include "src/object/crash3d.h"
#include "src/object/enemy_work.h"
#include "src/object/stage_lights.h"
#include "src/player/player_flags.h"
#include "src/player/score.h"
#include "src/sound/sound.h"
#include "src/stg07/cart_torch.h"
#include "tests/support/objects_scene.h"

namespace {

using objectstest::Stage7ObjectScene;
using scenerytest::SolidSquare;

std::vector<int32_t> gObjectsCartBounced;
void ObjectsRecordCartBounce(int32_t player, float, float, float) { gObjectsCartBounced.push_back(player); }

int ObjectsFreeParticles() {
    int n = 0;
    for (ParticleNode* p = ParticleFreeList; p != nullptr; p = p->freeLink) ++n;
    return n;
}
int ObjectsPieceCount() {
    int n = 0;
    for (const CrashDebris* d = CrashDebrisList(); d != nullptr; d = d->next) ++n;
    return n;
}

class ObjectsCartTest : public Stage7ObjectScene {
protected:
    void SetUp() override {
        Stage7ObjectScene::SetUp();
        if (HasFatalFailure()) return;
        ResetStageCounters();
        ResetEnemyCalls();
        EnemyCalls.setPlayerVelocity = &ObjectsRecordCartBounce;
        gObjectsCartBounced.clear();
        CreateParticleCoreTask();
        ExecTaskLevel(1);
        for (int i = 0; i < 7; ++i) rows_[i].offset = {float(i), 1.0f, 0.0f};
        pieces_ = {7, rows_};
        Supply(Stg07ObjectItem::CartPieces, &pieces_);
    }
    void TearDown() override {
        ResetEnemyCalls();
        Stage7ObjectScene::TearDown();
    }
    // The hero beside the cart's box, touching it.
    void HeroAtCart(uint8_t action, uint16_t flags) {
        SetPlayer(0, action, {0.0f, 4.0f, 13.0f});
        players_[0]->objectWork->flags = flags;
    }
    CrashPiece rows_[7]{};
    Stg07PieceTable pieces_{};
};

// Walking into the cart only collides; an attack breaks it: on the hit frame
// 17 puffs, player 0 bounced, 20 points and one sound; the seven pieces two
// frames later; five frames after the hit its placement is destroyed for
// good.
TEST_F(ObjectsCartTest, WalkCollidesAttackBreaksForGood) {
    Task* cart = Place(&MitruckLoad, {0, 0, 0});
    Step();  // the load
    ASSERT_EQ(cart->exec, &MitruckExec);
    for (int i = 0; i < 8; ++i) {
        HeroAtCart(0, 0);
        ResetSoundCallRecord();
        Step();
        ASSERT_EQ(cart->objectWork->character, kCartWhole) << i;
        ASSERT_GT(player_->objectWork->collision->hitCount, 0) << i;  // it met the box
    }
    EXPECT_EQ(LiveCounters.score, 0);
    EXPECT_EQ(SoundCallCount("PlaySoundEffect"), 0);
    EXPECT_TRUE(gObjectsCartBounced.empty());
    // The touch the last pass recorded now counts as an attack.
    HeroAtCart(64, kPlayerFlagAttacking);
    ResetSoundCallRecord();
    const int freeBefore = ObjectsFreeParticles();
    ExecTaskLevel(2);  // the hit frame
    EXPECT_EQ(freeBefore - ObjectsFreeParticles(), 17);
    EXPECT_EQ(gObjectsCartBounced, std::vector<int32_t>{0});
    EXPECT_EQ(LiveCounters.score, 20);
    EXPECT_EQ(SoundCallCount("PlaySoundEffect"), 1);
    EXPECT_EQ(cart->objectWork->character, 1);
    HeroAtCart(0, 0);
    const SetObjectSlot* slot = cart->setEntry;
    for (int after = 1; after <= 5; ++after) {
        SCOPED_TRACE(after);
        EXPECT_EQ(ObjectsPieceCount(), after <= 2 ? 0 : 7);
        ExecTaskLevel(2);
        SweepDeferredFree(0);
        EXPECT_EQ(ObjectsPieceCount(), after < 2 ? 0 : 7);
        EXPECT_EQ(cart->exec == &FreeTask, after == 5);
    }
    EXPECT_EQ(slot->flags & (kSetSlotActive | kSetSlotLoaded), 0);
    ExecTaskLevel(2);
    EXPECT_FALSE(TaskAlive(cart));
    // Only the hit frame scored and sounded.
    EXPECT_EQ(LiveCounters.score, 20);
    EXPECT_EQ(SoundCallCount("PlaySoundEffect"), 1);
    EXPECT_EQ(gObjectsCartBounced.size(), 1u);
}

// A cart made without a placement frees itself five frames after the hit.
TEST_F(ObjectsCartTest, SlotlessCartFreesItself) {
    Task* cart = Place(&MitruckLoad, {0, 0, 0}, {0, 0, 0}, kTaskWorkObject, true);
    Step();
    HeroAtCart(0, 0);
    Step();
    HeroAtCart(64, kPlayerFlagAttacking);
    ExecTaskLevel(2);
    ASSERT_EQ(cart->objectWork->character, 1);
    for (int i = 0; i < 5; ++i) ExecTaskLevel(2);
    EXPECT_EQ(cart->exec, &FreeTask);
    EXPECT_EQ(cart->setEntry, nullptr);
}

// The cart's land copy: size class of radius + 15 with bit 0 (22.4: class 0),
// live while a player is near; taken out by the destructor.
TEST_F(ObjectsCartTest, SolidCopyAndDestructor) {
    SolidSquare solid(15.0f, 8.0f, 22.4f);
    Supply(Stg07ObjectItem::CartSolid, &solid.node);
    Task* cart = Place(&MitruckLoad, {0, 0, 0});
    Step();
    EXPECT_EQ(AttributeOf(cart), 0x01u);
    SetPlayer(0, 0, {0.0f, 10.0f, 30.0f});  // 31.6 from the centre: within 37.4
    Step();
    EXPECT_NE(cart->objectWork->flags & 0x100, 0);
    SetPlayer(0, 0, {0.0f, 10.0f, 40.0f});
    Step();
    EXPECT_EQ(cart->objectWork->flags & 0x100, 0);
    MitruckDestructor(cart);
    EXPECT_EQ(cart->velocityWork, nullptr);
    EXPECT_EQ(EntryOf(cart), nullptr);
    cart->destructor = nullptr;
}

class ObjectsTorchTest : public Stage7ObjectScene {
protected:
    void SetUp() override {
        Stage7ObjectScene::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_NE(CreateObjLightManager(), nullptr);
    }
    ObjectLightTable* Table() const {
        return ObjLightManagerTask != nullptr ? reinterpret_cast<ObjectLightTable*>(ObjLightManagerTask->velocityWork)
                                              : nullptr;
    }
    void ClearTable() {
        Table()->count[0] = 0;
        Table()->count[1] = 0;
    }
};

// A player nearer than 30 gets one light, its colour the template's (red a
// tenth of blue, no green) weakened by (30 - d) / 30 and flickering between
// half and full strength; at 30 or more none. With the same draws, the
// flicker is the same, so the strengths at two distances compare as
// (30 - d) / 30.
TEST_F(ObjectsTorchTest, LightWithinThirtyOnly) {
    Task* torch = Place(&MilumpLoad, {100, 50, 0});
    Step();
    ASSERT_EQ(torch->exec, &MilumpExec);
    struct Case {
        float distance;
        bool lit;
    } const cases[] = {{0.0f, true}, {10.0f, true}, {29.9f, true}, {30.0f, false}, {30.1f, false}, {80.0f, false}};
    float atZero = 0.0f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.distance);
        SetPlayer(0, 0, {100.0f + c.distance * 0.6f, 50.0f, c.distance * 0.8f});
        ClearTable();
        crt::srand(11);
        Step();
        ASSERT_EQ(Table()->count[0], c.lit ? 1 : 0);
        EXPECT_EQ(Table()->count[1], 0);  // no second player
        if (!c.lit) continue;
        const StageLight& e = Table()->entries[0][0];
        const float scale = (30.0f - c.distance) / 30.0f;
        EXPECT_NEAR(e.rgb[0], 0.1f * e.rgb[2], 1e-6);
        EXPECT_EQ(e.rgb[1], 0.0f);
        EXPECT_GE(e.rgb[2], 0.5f * scale - 1e-6f);
        EXPECT_LE(e.rgb[2], scale + 1e-6f);
        EXPECT_FLOAT_EQ(e.diffuse, 1.0f);
        EXPECT_FLOAT_EQ(e.ambient, 0.0f);
        if (c.distance == 0.0f) atZero = e.rgb[2];
        else EXPECT_NEAR(e.rgb[2] / atZero, scale, 1e-4);
    }
}

// Both players are lit when both exist; a missing player 1 is skipped, and so
// is a missing player 0 (player 1 still lit).
TEST_F(ObjectsTorchTest, EachExistingPlayerLit) {
    Place(&MilumpLoad, {0, 0, 0});
    Step();
    MakePlayer(1);
    SetPlayer(0, 0, {5.0f, 0.0f, 0.0f}, 0);
    SetPlayer(0, 0, {0.0f, 12.0f, 0.0f}, 1);
    ClearTable();
    Step();
    EXPECT_EQ(Table()->count[0], 1);
    EXPECT_EQ(Table()->count[1], 1);
    // Player 0 leaves: only player 1 is lit.
    Task* p0 = PlayerTasks[0];
    ObjectWork* w0 = PlayerObjectWorks[0];
    PlayerTasks[0] = nullptr;
    PlayerObjectWorks[0] = nullptr;
    ClearTable();
    ExecTaskLevel(2);
    EXPECT_EQ(Table()->count[0], 0);
    EXPECT_EQ(Table()->count[1], 1);
    PlayerTasks[0] = p0;
    PlayerObjectWorks[0] = w0;
}

// The flame shows frame (counter & 15), a new one each frame.
TEST_F(ObjectsTorchTest, FlameFrameFromTheCounter) {
    struct Case {
        uint32_t counter;
        int32_t frame;
    } const cases[] = {{0, 0}, {1, 1}, {15, 15}, {16, 0}, {33, 1}, {0xFFFFFFFFu, 15}};
    for (const Case& c : cases) EXPECT_EQ(TorchFlameFrame(c.counter), c.frame) << c.counter;
}

// The torch borrows its slots for stage data; its destructor clears them so
// that the task's release frees none of them.
TEST_F(ObjectsTorchTest, DestructorClearsBorrowedSlots) {
    static VxTexlist body{}, flames{};
    flames.count = 16;
    Supply(Stg07ObjectItem::TorchTexlist, &body);
    Supply(Stg07ObjectItem::TorchFlameTexlist, &flames);
    Task* torch = Place(&MilumpLoad, {0, 0, 0}, {0, 0, 0}, kTaskWorkObject | kTaskWorkUser | kTaskWorkAux);
    Step();
    EXPECT_EQ(reinterpret_cast<VxTexlist*>(torch->auxWork), &body);
    EXPECT_EQ(reinterpret_cast<VxTexlist*>(torch->userWork), &flames);
    EXPECT_EQ(torch->sortedDisplay, &MilumpFlameDisplay);
    FreeTask(torch);
    SweepDeferredFree(1);
    EXPECT_FALSE(TaskAlive(torch));
}

}  // namespace
