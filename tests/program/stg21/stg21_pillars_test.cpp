// Stage 21's pillars and charges: a pillar whose group has no charges falls
// on its first step in range with an opaque blast and its debris; the pillars
// of a group fall together when its last charge goes; the top strikes only on
// the step that crosses frame 121; a fallen (or falling) pillar reloads
// fallen; a charge hit with a source other than a player stays unless an
// object of kind 7 touches it; a full table leaves the 81st charge out; a new
// play counts only its own charges (and never reads the keys of the last
// play's freed placements); the 40 debris pieces live 45 frames and fade from
// age 34, and the blast glows, by pixels, the same when another's texture
// list was left current (which it never reads).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <deque>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

#include "port/vx_chunk.h"
#include "port/vx_math.h"
#include "port/vx_motion.h"
#include "port/vx_texlist.h"
#include "src/boss/common/boss_land_object.h"
#include "src/boss/golem/golem_udreel.h"
#include "src/camera/camera.h"
#include "src/kernel/task.h"
#include "src/land/c_colli.h"
#include "src/land/land.h"
#include "src/object/enemy_work.h"
#include "src/object/set.h"
#include "src/player/player.h"
#include "src/sound/sound.h"
#include "src/stg21/charges.h"
#include "src/stg21/pillars.h"
#include "src/stg21/stg21_data.h"
#include "tests/support/colour_chunk_square.h"
#include "tests/support/effect_scene.h"
#include "tests/support/scenery_scene.h"

namespace {

using stg21::CountStageDynamitesInGroup;
using stg21::DynamiteTable;

void ClearStg21Overrides() {
    for (auto& o : Stg21DataOverride) o = nullptr;
}

Task* FindLevelTask(int level, const char* name) {
    Task* first = TaskLevelHeads[level];
    for (Task* t = first; t != nullptr;) {
        if (t->name != nullptr && std::strcmp(t->name, name) == 0) return t;
        t = t->next;
        if (t == first) break;
    }
    return nullptr;
}

Task* FindChild(Task* parent, TaskCallback exec) {
    Task* first = parent != nullptr ? parent->child : nullptr;
    for (Task* t = first; t != nullptr;) {
        if (t->exec == exec) return t;
        t = t->next;
        if (t == first) break;
    }
    return nullptr;
}

// A fall motion of 160 frames without tracks: the top keeps its node's pose,
// the fall's length is the motion's.
constexpr uint32_t kTestFallFrames = 160;

class Stg21PillarTest : public scenerytest::SceneryScene {
protected:
    void SetUp() override {
        SceneryScene::SetUp();
        if (HasFatalFailure()) return;
        ClearStg21Overrides();
        stg21::ResetStageDynamiteTable();
        motion_.frameCount = kTestFallFrames;
        Stg21DataOverride[int(Stg21Data::PillarStanding)] = &standing_.node;
        Stg21DataOverride[int(Stg21Data::PillarFallen)] = &fallen_.node;
        Stg21DataOverride[int(Stg21Data::PillarFallMotion)] = &motion_;
        for (auto& c : CameraBlocks) c.shakeState = 0, c.shakeTimer = 0, c.shakeAmplitude = 0.0f;
    }
    void TearDown() override {
        FreeEverything();
        stg21::ResetStageDynamiteTable();
        ClearStg21Overrides();
        SceneryScene::TearDown();
    }
    // A placement with its own set-file entry, made as the placement manager
    // makes it; `slot` again for a respawn.
    Task* Spawn(TaskCallback load, VxVector at, VxAngle3 ang, SetObjectSlot* slot = nullptr) {
        if (slot == nullptr) {
            slot = &ownSlots_.emplace_back();
            slot->entry = &entries_.emplace_back();
            slot->flags = kSetSlotActive;
            slot->unloadRangeSquared = kSetUnloadRangeSquared;
        }
        Task* t = CreateTaskWithWorks(kTaskWorkObject, 2, load, "placed");
        if (t == nullptr) return nullptr;
        t->objectWork->pos = at;
        t->objectWork->ang = ang;
        slot->flags = uint16_t(slot->flags | kSetSlotLoaded);
        slot->task = t;
        t->setEntry = slot;
        return t;
    }
    Task* Charge(int32_t group, VxVector at = {30.0f, 0.0f, 0.0f}) {
        return Spawn(&stg21::ObjectStageDynamite, at, {int32_t(0x0100 | group), 0, 0});
    }
    Task* Pillar(int32_t group, VxVector at = {0.0f, 0.0f, -100.0f}, int32_t yaw = 0) {
        return Spawn(&stg21::ObjectFallingPillar, at, {0, yaw, group});
    }
    static void HitBy(Task* charge, uint8_t source) {
        charge->objectWork->flags = uint16_t(charge->objectWork->flags | stg21::kDynamiteHitFlag);
        GetEnemyWork(charge)->attacker = source;
    }
    void PlayerAt(VxVector p) { players_[0]->objectWork->pos = p; }
    static bool Falling(const Task* pillar) {
        return pillar->objectWork->action == stg21::kPillarFalling ||
               pillar->objectWork->nextAction == stg21::kPillarFalling;
    }

    scenerytest::SolidSquare standing_{20.0f, 300.0f, 310.0f};
    scenerytest::SolidSquare fallen_{20.0f, 30.0f, 360.0f};
    VxMotion motion_{};
    std::deque<SetFileEntry> entries_;
    std::list<SetObjectSlot> ownSlots_;
};

TEST_F(Stg21PillarTest, APillarWithoutChargesFallsOnItsFirstStepWithABlastAndDebris) {
    const int32_t yaw = 0x4000;
    Task* pillar = Pillar(9, {0.0f, 10.0f, -100.0f}, yaw);
    ASSERT_NE(pillar, nullptr);
    Step();  // the load: standing, waiting
    ASSERT_EQ(pillar->exec, &stg21::ObjectFallingPillarExec);
    EXPECT_EQ(pillar->objectWork->action, stg21::kPillarWaiting);
    EXPECT_EQ(TaskLandObject(pillar)->node.model.get(), standing_.node.model.get());
    EXPECT_EQ(pillar->setEntry->flags & stg21::kPillarFallenSavedFlag, 0);
    Step();  // the first step: no charge of group 9
    EXPECT_EQ(pillar->objectWork->nextAction, stg21::kPillarFalling);
    EXPECT_NE(pillar->setEntry->flags & stg21::kPillarFallenSavedFlag, 0);
    // The blast at position + (sin yaw x 20, 40, cos yaw x 20), 7.5 to 15 in 45.
    Task* blast = FindLevelTask(1, "EffectOpaqueExplosionExec");
    ASSERT_NE(blast, nullptr);
    EXPECT_NEAR(blast->objectWork->pos.x, 20.0f, 1e-3f);
    EXPECT_NEAR(blast->objectWork->pos.y, 50.0f, 1e-3f);
    EXPECT_NEAR(blast->objectWork->pos.z, -100.0f, 1e-3f);
    const GolemExplosionWork* w = GolemExplosionWorkOf(blast);
    EXPECT_FLOAT_EQ(w->outerScale, 7.5f);
    EXPECT_EQ(w->frames, 45);
    EXPECT_FLOAT_EQ(w->outerGrowth, 7.5f / 45.0f);
    // The debris: 40 pieces about the blast point.
    Task* debris = FindChild(pillar, &stg21::PillarDebrisExec);
    ASSERT_NE(debris, nullptr);
    EXPECT_EQ(stg21::PillarDebrisLive(debris), 40);
    const stg21::PillarDebrisPiece* pieces = stg21::PillarDebrisOf(debris);
    ASSERT_NE(pieces, nullptr);
    // The pieces took their first step with the pillar's children on the
    // spawn step: back one step, each started 22.5 x (0.9 to 1.1) from the
    // point at a speed of 1.6 x (0.9 to 1.1), x 1.275 for a large rock.
    for (int i = 0; i < 40; ++i) {
        const stg21::PillarDebrisPiece& p = pieces[i];
        EXPECT_EQ(p.age, 1);
        const VxVector v = {p.velocity.x / 0.98f, p.velocity.y / 0.98f + 0.08f, p.velocity.z / 0.98f};
        const VxVector s0 = {p.position.x - v.x, p.position.y - v.y, p.position.z - v.z};
        const float d = std::sqrt((s0.x - 20.0f) * (s0.x - 20.0f) + (s0.y - 50.0f) * (s0.y - 50.0f) +
                                  (s0.z + 100.0f) * (s0.z + 100.0f));
        EXPECT_NEAR(d, 22.5f, 22.5f * 0.1f + 1e-2f) << i;
        const float speed = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
        const bool small = std::fabs(speed - 1.6f) <= 0.16f + 1e-3f;
        const bool large = std::fabs(speed - 1.6f * 1.275f) <= 0.16f * 1.275f + 1e-3f;
        EXPECT_TRUE(small || large) << i << " " << speed;
        EXPECT_EQ(p.life, 45);
        EXPECT_EQ(p.active, 1);
    }
    // The camera shakes: 60 over player 0's distance.
    const float d = std::sqrt(20.0f * 20.0f + 50.0f * 50.0f + 100.0f * 100.0f);
    EXPECT_EQ(CameraBlocks[0].shakeState, 1);
    EXPECT_NEAR(CameraBlocks[0].shakeAmplitude, 60.0f / d, 1e-4f);
    Step();
    EXPECT_EQ(pillar->objectWork->action, stg21::kPillarFalling);
}

TEST_F(Stg21PillarTest, ThePillarsOfAGroupFallTogetherWhenItsLastChargeGoes) {
    Task* a = Pillar(5, {0.0f, 0.0f, -100.0f});
    Task* b = Pillar(5, {100.0f, 0.0f, -100.0f});
    Task* other = Pillar(6, {-100.0f, 0.0f, -100.0f});
    Task* c1 = Charge(5, {30.0f, 0.0f, 0.0f});
    Task* c2 = Charge(5, {-30.0f, 0.0f, 0.0f});
    Task* c3 = Charge(6, {0.0f, 0.0f, 30.0f});
    for (Task* t : {a, b, other, c1, c2, c3}) ASSERT_NE(t, nullptr);
    Step();
    EXPECT_EQ(CountStageDynamitesInGroup(5), 2);
    EXPECT_EQ(CountStageDynamitesInGroup(6), 1);
    HitBy(c1, 0);
    for (int i = 0; i < 3; ++i) Step();
    EXPECT_EQ(c1->objectWork->action, 1);
    EXPECT_EQ(CountStageDynamitesInGroup(5), 1);
    EXPECT_FALSE(Falling(a));
    EXPECT_FALSE(Falling(b));
    HitBy(c2, 1);
    bool aFell = false, bFell = false;
    for (int i = 0; i < 4 && !(aFell || bFell); ++i) {
        Step();
        aFell = Falling(a);
        bFell = Falling(b);
    }
    EXPECT_TRUE(aFell);
    EXPECT_TRUE(bFell) << "both fall on the same step";
    EXPECT_FALSE(Falling(other));
    EXPECT_EQ(CountStageDynamitesInGroup(6), 1);
}

TEST_F(Stg21PillarTest, TheTopStrikesOnlyOnTheStepCrossingFrame121) {
    Task* pillar = Pillar(3);
    ASSERT_NE(pillar, nullptr);
    Step();
    Task* top = FindChild(pillar, &stg21::ObjectPillarTopExec);
    ASSERT_NE(top, nullptr);
    ASSERT_NE(top->objectWork->collision, nullptr);
    EXPECT_EQ(top->objectWork->collision->collisionClass, 4);
    Step();  // the blast; the fall starts next step at frame 0
    std::vector<int> struck, sounded;
    int collapseStep = 0;
    while (pillar->objectWork->action != stg21::kPillarFallen && collapseStep < 400) {
        ResetSoundCallRecord();
        // The player stands inside the top's crush shape.
        VxVector centre;
        CollisionShapeCenter(top->objectWork, &top->objectWork->collision->shapes[0], &centre);
        PlayerAt(centre);
        Step();
        if (pillar->objectWork->action == stg21::kPillarFalling) ++collapseStep;
        for (const std::string& call : SoundCallSequence())
            if (call == "PlaySoundEffectAt") sounded.push_back(collapseStep);
        for (const CollisionHit& h : player_->objectWork->collision->hits) {
            if (h.partnerShape == 0xFF) break;
            if (h.partner == top) struck.push_back(collapseStep);
        }
    }
    // Collapse step n runs at frame n - 1: frame 121 on the 122nd.
    ASSERT_EQ(struck.size(), 1u);
    EXPECT_EQ(struck[0], 122);
    // The fall's sounds at frames 30, 54, 70, 121, 134 and 146.
    EXPECT_EQ(sounded, (std::vector<int>{31, 55, 71, 122, 135, 147}));
    // The fallen land replaced the standing one at impact; the fall ends at
    // the motion's last frame.
    EXPECT_EQ(TaskLandObject(pillar)->node.model.get(), fallen_.node.model.get());
    EXPECT_FLOAT_EQ(stg21::PillarFallFrame(pillar), float(kTestFallFrames - 1));
}

TEST_F(Stg21PillarTest, AFallenOrFallingPillarReloadsFallen) {
    for (int fallSteps : {3, 400}) {
        SCOPED_TRACE(fallSteps);
        Task* pillar = Pillar(4);
        ASSERT_NE(pillar, nullptr);
        SetObjectSlot* slot = pillar->setEntry;
        Step();
        for (int i = 0; i < fallSteps && pillar->objectWork->action != stg21::kPillarFallen; ++i) Step();
        // Out of range: unloaded (freed on the next step), the slot kept.
        PlayerAt({0.0f, 0.0f, 5000.0f});
        Step();
        Step();
        EXPECT_EQ(slot->flags & kSetSlotLoaded, 0);
        SweepDeferredFree(1);
        PlayerAt({0.0f, 0.0f, 0.0f});
        Task* again = Spawn(&stg21::ObjectFallingPillar, {0.0f, 0.0f, -100.0f}, {0, 0, 4}, slot);
        ASSERT_NE(again, nullptr);
        Step();
        EXPECT_EQ(TaskLandObject(again)->node.model.get(), fallen_.node.model.get());
        EXPECT_FLOAT_EQ(stg21::PillarFallFrame(again), float(kTestFallFrames - 1));
        Step();
        EXPECT_EQ(again->objectWork->action, stg21::kPillarFallen);
        EXPECT_EQ(FindChild(again, &stg21::PillarDebrisExec), nullptr) << "no new blast on the reload";
        ResetWorld();
    }
}

TEST_F(Stg21PillarTest, AChargeHitByAnotherSourceStaysUnlessAKind7ObjectTouchesIt) {
    static const CollisionShape kTouch = {0, kShapeSphere, 0x77, 0, 0u, {0.0f, 0.0f, 0.0f}, 10.0f, 0.0f, 0.0f, 0, 0, 0};
    struct Case {
        uint8_t source;
        uint8_t toucherKind;  // 0: none
        bool goesOff;
    } const cases[] = {{2, 0, false}, {3, 0, false}, {2, 6, false}, {2, 7, true}, {0, 0, true}, {1, 0, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.source) * 100 + c.toucherKind);
        Task* charge = Charge(2, {200.0f, 0.0f, 0.0f});
        ASSERT_NE(charge, nullptr);
        Step();
        ASSERT_NE(GetEnemyWork(charge), nullptr);
        HitBy(charge, c.source);
        Task* toucher = nullptr;
        if (c.toucherKind != 0) {
            toucher = CreateTaskWithWorks(kTaskWorkObject, 5, &EmptyFunction, "toucher");
            ASSERT_NE(toucher, nullptr);
            toucher->objectWork->kind = c.toucherKind;
            toucher->objectWork->pos = {205.0f, 0.0f, 0.0f};
            ASSERT_EQ(CollisionInit(toucher, &kTouch, 1, 1), 1);
        }
        for (int i = 0; i < 3; ++i) {
            ExecTaskLevel(2);
            if (toucher != nullptr) CollisionRegister(toucher);
            CollisionRegister(player_);
            CollisionPass();
            SweepDeferredFree(0);
        }
        EXPECT_EQ(charge->objectWork->action, c.goesOff ? 1 : 0);
        EXPECT_EQ(CountStageDynamitesInGroup(2), c.goesOff ? 0 : 1);
        ResetWorld();
        stg21::ResetStageDynamiteTable();
    }
}

TEST_F(Stg21PillarTest, AFullTableLeavesThe81stChargeOut) {
    std::vector<Task*> charges;
    for (int i = 0; i < 81; ++i) charges.push_back(Charge(7, {float(i), 0.0f, 0.0f}));
    Step();
    EXPECT_EQ(CountStageDynamitesInGroup(7), 80);
    const SetFileEntry* last = charges.back()->setEntry->entry;
    for (const stg21::DynamiteEntry& e : DynamiteTable) EXPECT_NE(e.key, last);
    // The 81st still goes off; the count stays.
    HitBy(charges.back(), 0);
    Step();
    EXPECT_EQ(charges.back()->objectWork->action, 1);
    EXPECT_EQ(CountStageDynamitesInGroup(7), 80);
    // A respawned charge finds its row and adds none.
    Task* first = charges.front();
    SetObjectSlot* slot = first->setEntry;
    FreeTask(first);
    SweepDeferredFree(1);
    ASSERT_NE(Spawn(&stg21::ObjectStageDynamite, {0.0f, 0.0f, 0.0f}, {0x0107, 0, 0}, slot), nullptr);
    Step();
    EXPECT_EQ(CountStageDynamitesInGroup(7), 80);
}

TEST_F(Stg21PillarTest, ASecondPlayCountsOnlyItsOwnCharges) {
    // The first play: three charges of group 1, then the stage's end frees
    // the tasks and its placements.
    {
        std::vector<std::unique_ptr<SetFileEntry>> placements;
        std::list<SetObjectSlot> slots;
        for (int i = 0; i < 3; ++i) {
            placements.push_back(std::make_unique<SetFileEntry>());
            SetObjectSlot& s = slots.emplace_back();
            s.entry = placements.back().get();
            s.flags = kSetSlotActive | kSetSlotLoaded;
            s.unloadRangeSquared = kSetUnloadRangeSquared;
            Task* t = CreateTaskWithWorks(kTaskWorkObject, 2, &stg21::ObjectStageDynamite, "placed");
            ASSERT_NE(t, nullptr);
            t->objectWork->ang.x = 0x0101;
            t->setEntry = &s;
            s.task = t;
        }
        Step();
        EXPECT_EQ(CountStageDynamitesInGroup(1), 3);
        ResetWorld();
    }
    // The stage's init for the next play.
    stg21::ResetStageDynamiteTable();
    EXPECT_EQ(CountStageDynamitesInGroup(1), 0);
    Task* pillar = Pillar(1);
    Task* charge = Charge(1);
    ASSERT_NE(pillar, nullptr);
    ASSERT_NE(charge, nullptr);
    Step();
    EXPECT_EQ(CountStageDynamitesInGroup(1), 1);
    Step();
    EXPECT_FALSE(Falling(pillar));
    HitBy(charge, 0);
    for (int i = 0; i < 3; ++i) Step();
    EXPECT_TRUE(Falling(pillar));
}

TEST_F(Stg21PillarTest, TheDebrisLivesFortyFiveFramesAndAllocatesNothingAfterTheSpawn) {
    Task* pillar = Pillar(8);
    ASSERT_NE(pillar, nullptr);
    Step();
    Step();
    Task* debris = FindChild(pillar, &stg21::PillarDebrisExec);
    ASSERT_NE(debris, nullptr);
    const size_t held = GameBlocksHeld();
    // The spawn step ran the first debris step (age 1); 43 more leave all 40
    // alive at age 44, the 44th ends them at 45.
    for (int i = 0; i < 43; ++i) ExecChildTasks(pillar);
    EXPECT_EQ(stg21::PillarDebrisLive(debris), 40);
    EXPECT_EQ(GameBlocksHeld(), held);
    ExecChildTasks(pillar);
    EXPECT_EQ(stg21::PillarDebrisLive(debris), 0);
    EXPECT_EQ(debris->exec, &FreeTask);
}

// The charge's 12-byte record and EnemyWork, and the debris array, are freed
// by their destructors (the blocks gone at the next sweep), which clear the
// slots: a second call frees nothing.
TEST_F(Stg21PillarTest, TheDestructorsFreeTheirRecordsAndClearTheSlots) {
    Task* charge = Charge(1);
    Task* pillar = Pillar(6);
    ASSERT_NE(charge, nullptr);
    ASSERT_NE(pillar, nullptr);
    Step();
    Step();
    SweepDeferredFree(1);
    ASSERT_NE(charge->auxWork, nullptr);
    ASSERT_NE(GetEnemyWork(charge), nullptr);
    size_t held = GameBlocksHeld();
    charge->destructor(charge);
    SweepDeferredFree(1);
    EXPECT_EQ(charge->auxWork, nullptr);
    EXPECT_EQ(charge->velocityWork, nullptr);
    EXPECT_EQ(GameBlocksHeld(), held - 2);
    held = GameBlocksHeld();
    charge->destructor(charge);
    SweepDeferredFree(1);
    EXPECT_EQ(GameBlocksHeld(), held);
    Task* debris = FindChild(pillar, &stg21::PillarDebrisExec);
    ASSERT_NE(debris, nullptr);
    ASSERT_NE(debris->userWork, nullptr);
    debris->destructor(debris);
    SweepDeferredFree(1);
    EXPECT_EQ(debris->userWork, nullptr);
    EXPECT_EQ(GameBlocksHeld(), held - 1);
    debris->destructor(debris);
    SweepDeferredFree(1);
    EXPECT_EQ(GameBlocksHeld(), held - 1);
    FreeTask(debris);
    FreeTask(charge);
    SweepDeferredFree(1);
}

// ---- Drawing ----

class Stg21PillarDrawTest : public effecttest::EffectDrawScene {
protected:
    void SetUp() override {
        EffectDrawScene::SetUp();
        if (HasFatalFailure()) return;
        ClearStg21Overrides();
        for (int i = 0; i < 2; ++i) Stg21DataOverride[int(Stg21Data::DebrisSmall) + i] = &piece_.node;
        for (int i = 0; i < 3; ++i) Stg21DataOverride[int(Stg21Data::DebrisLarge) + i] = &piece_.node;
    }
    void TearDown() override {
        ClearStg21Overrides();
        EffectDrawScene::TearDown();
    }
    uint32_t At(const std::vector<uint8_t>& frame, float x, float y) const {
        int px = 0, py = 0;
        Project(x, y, &px, &py);
        return Pixel(frame, px, py) & 0x00FFFFFFu;
    }
    static int Channel(uint32_t c, int shift) { return int((c >> shift) & 0xFF); }

    modeltest::ColourChunkSquare piece_{0.5f, 0xFFFFFF};
    modeltest::ColourChunkSquare back_{2.0f, 0x0000FF};
};

// One piece at the view's centre (depth 5) over a blue square: grey
// e = 1 - age / 45 while opaque, then from d = age / 45 >= 0.75 (age 34)
// drawn with alpha 4e over the blue.
TEST_F(Stg21PillarDrawTest, ADebrisPieceGreysAndFadesFromAge34) {
    Task* parent = CreateTaskWithWorks(kTaskWorkObject, 2, &EmptyFunction, "pillar");
    ASSERT_NE(parent, nullptr);
    Task* debris = stg21::SpawnPillarDebris(parent, {0.0f, 0.0f, -5.0f});
    ASSERT_NE(debris, nullptr);
    stg21::PillarDebrisPiece* pieces = stg21::PillarDebrisOf(debris);
    ASSERT_NE(pieces, nullptr);
    for (int i = 1; i < 40; ++i) pieces[i].active = 0;
    stg21::PillarDebrisPiece& p = pieces[0];
    p.position = {0.0f, 0.0f, -5.0f};
    for (int a = 0; a < 3; ++a) p.angle[a] = 0;
    p.scale = {1.0f, 1.0f, 1.0f};
    for (int age : {0, 20, 33, 34, 40, 44}) {
        SCOPED_TRACE(age);
        p.age = age;
        vxClearDisplayListCache();
        ClearFrame();
        ASSERT_NE(vxPushMatrix(), 0);
        vxTranslate(vxCurrentMatrix(), 0.0f, 0.0f, -6.0f);
        vxDrawChunkModel(&back_.model);
        vxPopMatrix();
        stg21::PillarDebrisDisplay(debris);
        const uint32_t c = At(Frame(), 0.0f, 0.0f);
        const float e = 1.0f - float(age) / 45.0f;
        const float alpha = float(age) / 45.0f < 0.75f ? 1.0f : 4.0f * e;
        const float grey = std::floor(255.0f * e) * 255.0f / 256.0f;
        EXPECT_NEAR(Channel(c, 16), grey * alpha, 4.0f);
        EXPECT_NEAR(Channel(c, 8), grey * alpha, 4.0f);
        EXPECT_NEAR(Channel(c, 0), grey * alpha + 255.0f * (1.0f - alpha), 4.0f);
    }
}

// The blast's fireballs glow at its start and are gone after its 45 frames.
TEST_F(Stg21PillarDrawTest, TheOpaqueBlastGlowsAndEndsAfterItsFrames) {
    Task* blast = stg21::CreateOpaqueExplosion({0.0f, 0.0f, -400.0f}, 7.5f, 15.0f, 45);
    ASSERT_NE(blast, nullptr);
    EXPECT_STREQ(blast->name, "EffectOpaqueExplosionExec");
    ExecTaskLevel(1);
    vxClearDisplayListCache();
    ClearFrame();
    blast->sortedDisplay(blast);
    const std::vector<uint8_t> frame = Frame();
    const uint32_t centre = At(frame, 0.0f, 0.0f);
    EXPECT_GT(Channel(centre, 16) + Channel(centre, 8) + Channel(centre, 0), 60) << std::hex << centre;
    // Beyond the outer ball (5 x about 7.7 at depth 400: under 0.1 at depth 5).
    EXPECT_EQ(At(frame, 1.0f, 1.0f), 0u);
    for (int i = 1; i < 45; ++i) ExecTaskLevel(1);
    EXPECT_EQ(FindLevelTask(1, "EffectOpaqueExplosionExec"), nullptr);
}

// A texture list left current by another (a stage's, whose module is gone):
// the blast draws as it does without it and never reads it. The list lies on
// a page that cannot be read, so a read ends the run.
TEST_F(Stg21PillarDrawTest, TheBlastNeverReadsAListLeftCurrent) {
    const long page = sysconf(_SC_PAGESIZE);
    void* map = mmap(nullptr, size_t(page), PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(map, MAP_FAILED);
    VxTexlist* foreign = static_cast<VxTexlist*>(map);
    auto shoot = [&](VxTexlist* current) {
        Task* blast = stg21::CreateOpaqueExplosion({0.0f, 0.0f, -400.0f}, 7.5f, 15.0f, 45);
        EXPECT_NE(blast, nullptr);
        std::vector<uint8_t> frame;
        if (blast == nullptr) return frame;
        ExecTaskLevel(1);
        vxClearDisplayListCache();
        ClearFrame();
        vxRenderState->texlist = current;
        blast->sortedDisplay(blast);
        EXPECT_EQ(vxRenderState->texlist, current);
        vxRenderState->texlist = nullptr;
        frame = Frame();
        FreeTask(blast);
        SweepDeferredFree(1);
        return frame;
    };
    const std::vector<uint8_t> alone = shoot(nullptr);
    const std::vector<uint8_t> after = shoot(foreign);
    munmap(map, size_t(page));
    const uint32_t centre = At(alone, 0.0f, 0.0f);
    EXPECT_GT(Channel(centre, 16) + Channel(centre, 8) + Channel(centre, 0), 60) << std::hex << centre;
    for (float x : {0.0f, 0.05f, -0.08f})
        for (float y : {0.0f, 0.05f, -0.08f}) EXPECT_EQ(At(after, x, y), At(alone, x, y)) << x << " " << y;
}

}  // namespace
