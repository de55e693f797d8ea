// The pillar charges of stage 23's breakable segments: the touch of an object
// of kind 7 sets a charge off (a bomb blast of radius 100 at the charge, an
// explosion of kind 6, effect 0x100C in the sound-call record) and sets its
// bit in the pillar's next-action byte (charges 0 and 2: bits 0 and 2, bit 1
// clear); a touch of another kind, or a touch record without its partner,
// sets nothing off; a detonated charge is freed once its count has passed 50.
// By pixels: an intact charge in its own colour, a fading one in the
// override's colours (R 1, G and B f = 1 - d / 20) until it is gone, and its
// glow drawn at depth 390 but not at 410.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "port/qtx_datadll.h"
#include "src/enemy/explosion/explosion.h"
#include "src/kernel/particlecore.h"
#include "src/kernel/task.h"
#include "src/land/c_colli.h"
#include "src/object/enemy_work.h"
#include "src/object/o_itembox.h"
#include "src/object/set.h"
#include "src/player/player.h"
#include "src/sound/sound.h"
#include "src/stagecommon/block_towers.h"
#include "src/stagecommon/stage_services.h"
#include "tests/support/plain_sound_table.h"
#include "tests/support/sample_scene.h"
#include "tests/support/scenery_scene.h"
#include "tools/fixture/pe_writer.h"
#include "tools/fixture/sample_stage23_charges.h"

namespace {

std::vector<Task*> ChargesOf(Task* segment) {
    std::vector<Task*> out;
    for (Task* c = segment->child; c != nullptr;) {
        if (c->exec == &desert::PillarChargeExec || c->display == &desert::PillarChargeDisplay) out.push_back(c);
        c = c->next;
        if (c == segment->child) break;
    }
    std::sort(out.begin(), out.end(),
              [](Task* a, Task* b) { return (a->objectWork->ang.x & 0xFF) < (b->objectWork->ang.x & 0xFF); });
    return out;
}

class Stg23ChargeTest : public scenerytest::SceneryScene {
protected:
    void SetUp() override {
        SceneryScene::SetUp();
        if (HasFatalFailure()) return;
        CurrentStage = 23;
        for (auto& o : desert::PillarChargeDataOverride) o = nullptr;
        CreateParticleCoreTask();
        ExecTaskLevel(1);
        sound_.Start({1});  // effect 0x100C: row 12 of slot 1
    }
    void TearDown() override {
        sound_.Stop();
        SceneryScene::TearDown();
    }
    // A column of one breakable segment and its three charges.
    Task* Segment() {
        Task* t = Place(&desert::ObjectSegmentColumn, {0, 0, 0}, {0, 0x2000, 0x0001});
        Step();
        Task* s = desert::TowerPart(t, 0);
        EXPECT_NE(s, nullptr);
        return s;
    }
    // A task of object kind `kind` whose sphere of radius 10 (class 1) sits
    // over `at`, registered each step.
    Task* Toucher(uint8_t kind, const VxVector& at) {
        Task* t = CreateTaskWithWorks(kTaskWorkObject, 2, &Touch, "toucher");
        t->objectWork->kind = kind;
        t->objectWork->pos = at;
        const CollisionShape ball = {0, kShapeSphere, 0x77, 0, 0, {0.0f, 0.0f, 0.0f}, 10.0f, 0.0f, 0.0f, 0, 0, 0};
        CollisionInit(t, &ball, 1, 1);
        return t;
    }
    static void Touch(Task* t) { CollisionRegister(t); }
    static bool Detonated(const Task* charge) { return charge->objectWork->character != 0; }
    void Steps(int n) {
        for (int i = 0; i < n; ++i) Step();
    }
    soundtest::PlainSoundTables sound_;
};

// A kind-7 touch over charge 1: the blast (radius 100 at the charge), the
// explosion of kind 6 and effect 0x100C, bit 1 of the pillar's byte; the
// other charges stay.
TEST_F(Stg23ChargeTest, AKind7TouchDetonatesTheCharge) {
    Task* s = Segment();
    std::vector<Task*> charges = ChargesOf(s);
    ASSERT_EQ(charges.size(), 3u);
    // Placed at the segment + the offset turned by the quarter-turn (X angle
    // 0x2000: 0x2000 x 16384 mod 65536 = 0).
    EXPECT_FLOAT_EQ(charges[1]->objectWork->pos.x, -15.0f);
    EXPECT_FLOAT_EQ(charges[1]->objectWork->pos.y, 30.0f);
    EXPECT_FLOAT_EQ(charges[1]->objectWork->pos.z, 25.0f);
    const VxVector at = charges[1]->objectWork->pos;
    ResetSoundCallRecord();
    Toucher(7, at);
    Steps(3);
    EXPECT_TRUE(Detonated(charges[1]));
    EXPECT_FALSE(Detonated(charges[0]));
    EXPECT_FALSE(Detonated(charges[2]));
    EXPECT_EQ(s->objectWork->nextAction, 0x02);
    int blasts = 0;
    for (const BombBlast* b = BombBlasts; b != nullptr; b = b->next) {
        ++blasts;
        EXPECT_EQ(b->maximum, 100.0f);
        EXPECT_FLOAT_EQ(b->position.x, at.x);
        EXPECT_FLOAT_EQ(b->position.z, at.z);
    }
    EXPECT_EQ(blasts, 1);
    int explosions = 0;
    for (Task* t = TaskLevelHeads[3]; t != nullptr;) {
        if (t->exec == &ExplosionExec) {
            ++explosions;
            EXPECT_EQ(reinterpret_cast<const ExplosionWork*>(t->userWork)->kind, 6);
        }
        t = t->next;
        if (t == TaskLevelHeads[3]) break;
    }
    EXPECT_EQ(explosions, 1);
    // One effect call, unowned: 0x100C.
    const std::vector<std::string>& calls = SoundCallSequence();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), std::string("PlaySoundEffect")), 1);
    bool heard = false;
    for (const SoundChannel& c : SoundChannels)
        if ((c.state & kChannelUsed) != 0 && c.effect == desert::kPillarChargeSound && c.owner == 0) heard = true;
    EXPECT_TRUE(heard);
}

// Charges 0 and 2 struck by player 0's attack: bits 0 and 2, bit 1 clear, the
// segment left standing.
TEST_F(Stg23ChargeTest, ChargesZeroAndTwoSetBitsZeroAndTwo) {
    Task* s = Segment();
    std::vector<Task*> charges = ChargesOf(s);
    ASSERT_EQ(charges.size(), 3u);
    for (int i : {0, 2}) {
        charges[size_t(i)]->objectWork->flags |= kTargetStruckFlag;
        GetEnemyWork(charges[size_t(i)])->attacker = 0;
    }
    Steps(2);
    EXPECT_EQ(s->objectWork->nextAction, 0x05);
    EXPECT_FALSE(desert::TowerPartBroken(s));
}

// Touches that set nothing off: objects of other kinds, and a touch record
// whose partner is missing.
TEST_F(Stg23ChargeTest, OtherKindsAndMissingPartnersSetNothingOff) {
    for (uint8_t kind : {uint8_t(0), uint8_t(3), uint8_t(6), uint8_t(8)}) {
        SCOPED_TRACE(int(kind));
        Task* s = Segment();
        std::vector<Task*> charges = ChargesOf(s);
        ASSERT_EQ(charges.size(), 3u);
        Task* t = Toucher(kind, charges[0]->objectWork->pos);
        Steps(3);
        EXPECT_FALSE(Detonated(charges[0]));
        EXPECT_EQ(s->objectWork->nextAction, 0);
        FreeTask(t);
        FreeTask(s->parent);
        SweepDeferredFree(1);
    }
    Task* s = Segment();
    Task* c = ChargesOf(s)[0];
    CollisionRecord* r = c->objectWork->collision;
    ASSERT_NE(r, nullptr);
    r->flags = uint16_t(r->flags | kCollisionTouched);
    r->lastPartner = nullptr;
    c->exec(c);
    EXPECT_FALSE(Detonated(c));
    EXPECT_EQ(s->objectWork->nextAction, 0);
}

// A detonated charge counts d = 1, 2, ...; once d has passed 50 it ends.
TEST_F(Stg23ChargeTest, ADetonatedChargeEndsAfterFiftyFrames) {
    Task* s = Segment();
    Task* c = ChargesOf(s)[2];
    c->objectWork->flags |= kTargetStruckFlag;
    GetEnemyWork(c)->attacker = 1;
    c->exec(c);
    ASSERT_EQ(c->objectWork->character, 1);
    for (int d = 2; d <= 50; ++d) {
        c->exec(c);
        ASSERT_EQ(c->exec, &desert::PillarChargeExec) << d;
    }
    c->exec(c);
    EXPECT_EQ(c->exec, &FreeTask);
}

// ---- Pixels

constexpr VxVector kChargeEye = {0.0f, 0.0f, 60.0f};
constexpr VxVector kChargeLook = {0.0f, 0.0f, -1.0f};

class Stg23ChargeDrawTest : public sampletest::SampleTreeScene {
protected:
    void SetUp() override {
        SampleTreeScene::SetUp();
        if (HasFatalFailure()) return;
        FreeAllTasks();
        SweepDeferredFree(1);
        ReleaseDataModule();
        fixture::PeDataModuleBuilder b;
        // The glow's list left out: the glow is the untextured square in its colour.
        fixture::AddStage23ChargesData(b, false);
        tree_->Write("resource/gd_PC/DLL/Win32/Data_DLL.dll", b.Build());
        ASSERT_EQ(LoadDataModule(), 1);
        for (auto& o : desert::PillarChargeDataOverride) o = nullptr;
    }
    void TearDown() override {
        FreeAllTasks();
        SweepDeferredFree(1);
        SampleTreeScene::TearDown();
    }
    // A pillar task at `at` and its charge 0 with no offset.
    Task* Charge(const VxVector& at) {
        Task* pillar = CreateTaskWithWorks(kTaskWorkObject, 2, &EmptyFunction, "pillar");
        pillar->objectWork->pos = at;
        return desert::CreatePillarCharge({0.0f, 0.0f, 0.0f}, pillar, 0, 0);
    }
    uint32_t At(const std::vector<uint8_t>& f, const VxVector& p, int dx = 0) {
        int x = 0, y = 0;
        ProjectWorldPoint(kChargeEye, kChargeLook, p, &x, &y);
        return Pixel(f, x + dx, y) & 0xFFFFFFu;
    }
    static int R(uint32_t c) { return int(c >> 16 & 0xFF); }
    static int G(uint32_t c) { return int(c >> 8 & 0xFF); }
    static int B(uint32_t c) { return int(c & 0xFF); }
};

// Intact in its blue; fading, red over green and blue by 1 : f (d = 2: f 0.9;
// d = 10: f 0.5); once A = 0.5 + f is 0 (d 30 on) nothing of it is seen.
TEST_F(Stg23ChargeDrawTest, AFadingChargeTakesTheOverrideColours) {
    Task* c = Charge({0.0f, 0.0f, 0.0f});
    ASSERT_NE(c, nullptr);
    const VxVector face = {0.0f, -1.0f, fixture::kSampleChargeHalf};
    const uint32_t intact = At(ShootFromTestCamera(kChargeEye, kChargeLook), face);
    EXPECT_GT(B(intact), R(intact) + 60) << std::hex << intact;
    struct Case {
        uint8_t d;
        float f;
    } const cases[] = {{2, 0.9f}, {10, 0.5f}};
    for (const Case& k : cases) {
        c->objectWork->character = k.d;
        const uint32_t px = At(ShootFromTestCamera(kChargeEye, kChargeLook), face);
        SCOPED_TRACE(int(k.d));
        ASSERT_GT(R(px), 60) << std::hex << px;
        EXPECT_NEAR(float(G(px)) / float(R(px)), k.f, 0.08f) << std::hex << px;
        EXPECT_NEAR(float(B(px)) / float(R(px)), k.f, 0.08f) << std::hex << px;
    }
    c->objectWork->character = 35;
    EXPECT_EQ(At(ShootFromTestCamera(kChargeEye, kChargeLook), face), 0u);
}

// The glow: a 30-pixel square round the glow point at depth 390, none at 410.
TEST_F(Stg23ChargeDrawTest, NoGlowBeyondDepthFourHundred) {
    struct Case {
        float depth;
        bool glow;
    } const cases[] = {{390.0f, true}, {410.0f, false}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.depth);
        // The glow point (0, 10, 5) lies at the depth asked.
        const VxVector at = {0.0f, -10.0f, kChargeEye.z - k.depth - 5.0f};
        Task* c = Charge(at);
        ASSERT_NE(c, nullptr);
        const auto frame = ShootFromTestCamera(kChargeEye, kChargeLook);
        const VxVector glow = {0.0f, 0.0f, kChargeEye.z - k.depth};
        // 11 pixels aside: inside the square, clear of the charge's body.
        const uint32_t px = At(frame, glow, 11);
        if (k.glow) EXPECT_GT(R(px), 40) << std::hex << px;
        else EXPECT_EQ(px, 0u);
        FreeAllTasks();
        SweepDeferredFree(1);
    }
}

}  // namespace
