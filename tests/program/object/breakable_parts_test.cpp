// Breakable parts and break sounds: the part's target shape and records, the
// bits a hit leaves in the parent (single and paired mode, two parts in one
// frame, a paired part holding an object, a velocity slot that is no enemy
// record), a part switched off, the smoke and flash of a hit, the sound of
// each material kind (kind 10 by the seeded generator, kind 5's crumbling
// timer), and what a hit shows off-screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/crt.h"
#include "src/kernel/memory.h"
#include "src/kernel/particlecore.h"
#include "src/kernel/task.h"
#include "src/land/c_colli.h"
#include "src/object/ef_flash.h"
#include "src/object/ef_particles.h"
#include "src/object/ef_tint.h"
#include "src/object/enemy_work.h"
#include "src/object/o_break.h"
#include "src/object/set.h"
#include "src/sound/sound.h"
#include "tests/support/effect_scene.h"
#include "tests/support/level_tasks.h"

namespace {

SeEntry g_breakablePartsRows[64];
const SeTable g_breakablePartsTable{64, g_breakablePartsRows};

int32_t BreakablePartsLiveParticles(int32_t emitter) {
    int32_t n = 0;
    for (ParticleNode* p = CommonEmitter(emitter)->particles; p; p = p->next) ++n;
    return n;
}

// The effects playing, in channel order.
std::vector<int32_t> BreakablePartsPlaying() {
    std::vector<int32_t> out;
    for (const SoundChannel& c : SoundChannels)
        if ((c.state & kChannelUsed) != 0) out.push_back(c.effect);
    return out;
}
const SoundChannel* ChannelOf(int32_t effect) {
    for (const SoundChannel& c : SoundChannels)
        if ((c.state & kChannelUsed) != 0 && c.effect == effect) return &c;
    return nullptr;
}

float Rand01() { return static_cast<float>(crt::rand()) / 32768.0f; }

class BreakablePartTest : public effecttest::EffectTaskTest {
protected:
    void SetUp() override {
        EffectTaskTest::SetUp();
        ParticleFreeze = 0;
        ExplosionHook = nullptr;
        CollisionResetAll();
        crt::srand(11);
        effecttest::StartParticleCore();
        for (SeEntry& e : g_breakablePartsRows) e = SeEntry{0, 10, 0, 0, 1, 0};
        savedTables_[0] = SoundEffectTables[1];
        savedTables_[1] = SoundEffectTables[8];
        SoundEffectTables[1] = &g_breakablePartsTable;
        SoundEffectTables[8] = &g_breakablePartsTable;
        savedReady_ = SoundReady;
        SoundReady = 1;
        SoundOffFlag = 0;
        SoundPauseFlag = 0;
        for (SoundChannel& c : SoundChannels) c = SoundChannel{};
        parent_ = CreateTaskWithWorks(kTaskWorkObject, 2, &EmptyFunction, "BreakParent");
        ASSERT_NE(parent_, nullptr);
    }
    void TearDown() override {
        for (SoundChannel& c : SoundChannels) c = SoundChannel{};
        SoundEffectTables[1] = savedTables_[0];
        SoundEffectTables[8] = savedTables_[1];
        SoundReady = savedReady_;
        FreeEveryTask();
        ExpectBlocksReturned();
    }
    uint8_t Bits() const { return parent_->objectWork->nextAction; }
    // One logic step: the objects (the parent and its parts), the effects, the pass.
    void Step() {
        ExecTaskLevel(2);
        ExecTaskLevel(3);
        CollisionPass();
    }
    static void Hit(Task* part) { part->objectWork->flags |= kBreakablePartHitFlag; }

    Task* parent_ = nullptr;
    const SeTable* savedTables_[2] = {};
    uint8_t savedReady_ = 0;
};

TEST_F(BreakablePartTest, APartBecomesATargetOnItsFirstFrame) {
    const VxVector at{3.0f, 4.0f, 5.0f};
    Task* part = CreateBreakablePart(parent_, &at);
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(part->parent, parent_);
    EXPECT_EQ(part->exec, &BreakablePartLoad);
    EXPECT_EQ(part->objectWork->pos.y, 4.0f);
    EXPECT_EQ(part->objectWork->action, kBreakablePartSingle);
    EXPECT_EQ(part->objectWork->collision, nullptr);
    ExecTaskLevel(2);
    EXPECT_EQ(part->exec, &BreakablePartExec);
    EXPECT_EQ(part->destructor, &EnemyCommonDestructor);
    EXPECT_NE(GetEnemyWork(part), nullptr);
    const CollisionRecord* r = part->objectWork->collision;
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->collisionClass, 2);
    EXPECT_EQ(r->shapeCount, 1);
    EXPECT_EQ(r->flags & 0x40, 0);
    const CollisionShape& s = r->shapes[0];
    EXPECT_EQ(s.kind, 12);
    EXPECT_EQ(s.form, 0);
    EXPECT_EQ(s.classMask, 0x77);
    EXPECT_EQ(s.strength, 0);
    EXPECT_EQ(s.flags, 0x00FC0000u);
    EXPECT_EQ(s.a, 1.0f);
    EXPECT_EQ(s.b, 0.0f);
    EXPECT_EQ(s.centre.x, 0.0f);
    // Paired parts start the same way, in paired mode.
    Task* paired = CreateBreakablePartPaired(parent_, &at);
    ASSERT_NE(paired, nullptr);
    EXPECT_EQ(paired->objectWork->action, kBreakablePartPaired);
    EXPECT_EQ(paired->objectWork->character, 0);
}

TEST_F(BreakablePartTest, TheExFormIsMadeAtOnceWithItsIndexAndOwnShape) {
    const CollisionShape shapes[2] = {
        {5, kShapeBox, 0x70, 0, 0, {0, 1, 0}, 2, 3, 4, 0, 0, 0},
        {6, kShapeSphere, 0x70, 0, 0, {0, 0, 0}, 9, 0, 0, 0, 0, 0},
    };
    Task* part = CreateBreakablePartEx(parent_, shapes, nullptr, 6);
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(part->exec, &BreakablePartExec);
    EXPECT_EQ(part->objectWork->character, 6);
    EXPECT_NE(GetEnemyWork(part), nullptr);
    ASSERT_NE(part->objectWork->collision, nullptr);
    EXPECT_EQ(part->objectWork->collision->shapeCount, 1);  // only the first shape
    EXPECT_EQ(part->objectWork->collision->shapes[0].kind, 5);
    Task* bare = CreateBreakablePartEx(parent_, nullptr, nullptr, 1);
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(bare->objectWork->collision, nullptr);
    // Without memory for the task or its records nothing is left behind.
    const size_t before = GameBlocksHeld();
    for (int32_t allowed = 0; allowed < 4; ++allowed) {
        SetAllocationFailureAfter(allowed);
        Task* t = CreateBreakablePartEx(parent_, shapes, nullptr, 2);
        SetAllocationFailureAfter(-1);
        if (t != nullptr) {
            FreeTask(t);
            break;
        }
    }
    SweepDeferredFree(1);
    EXPECT_EQ(GameBlocksHeld(), before);
}

// Hits of one frame, each row its own parent: the parts, which are hit, and
// the parent's byte 1 afterwards (bits taken from the rules: single bit i;
// paired bit 2i, and 2i + 1 while the part holds an object).
TEST_F(BreakablePartTest, HitsSetTheirParentsBits) {
    struct Part {
        int32_t index;  // -1 paired
        bool hit;
        bool holds;
    };
    struct Case {
        const char* name;
        uint8_t before;
        std::vector<Part> parts;
        uint8_t want;
    } const cases[] = {
        {"one single part", 0, {{0, true, false}}, 0x01},
        {"two parts in one frame", 0, {{2, true, false}, {7, true, false}}, 0x84},
        {"one of two hit", 0, {{1, false, false}, {3, true, false}}, 0x08},
        {"paired, holding", 0, {{-1, true, true}}, 0x03},
        {"paired, holding nothing", 0, {{-1, true, false}}, 0x01},
        {"paired, holding nothing, bit 1 cleared", 0x02, {{-1, true, false}}, 0x01},
        {"index beyond the bits", 0x10, {{8, true, false}}, 0x10},
    };
    Task* dummy = CreateTaskWithWorks(kTaskWorkObject, 6, &EmptyFunction, "Held");
    ASSERT_NE(dummy, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Task* parent = CreateTaskWithWorks(kTaskWorkObject, 2, &EmptyFunction, "BreakParent");
        ASSERT_NE(parent, nullptr);
        parent->objectWork->nextAction = c.before;
        std::vector<Task*> parts;
        for (const Part& p : c.parts) {
            Task* t = p.index < 0 ? CreateBreakablePartPaired(parent, nullptr)
                                  : CreateBreakablePartEx(parent, &kBreakablePartShape, nullptr, p.index);
            ASSERT_NE(t, nullptr);
            parts.push_back(t);
        }
        Step();  // the paired parts' first frame
        for (size_t i = 0; i < parts.size(); ++i) {
            EnemyWork* e = GetEnemyWork(parts[i]);
            ASSERT_NE(e, nullptr);
            // The held object is dropped before the part goes (the destructor
            // would release it), so the test's task stays.
            if (c.parts[i].holds) e->heldObject = dummy;
            if (c.parts[i].hit) Hit(parts[i]);
        }
        ExecTaskLevel(2);
        for (size_t i = 0; i < parts.size(); ++i) {
            if (EnemyWork* e = GetEnemyWork(parts[i])) e->heldObject = nullptr;
            EXPECT_EQ(parts[i]->exec == &FreeTask, c.parts[i].hit) << i;
        }
        EXPECT_EQ(parent->objectWork->nextAction, c.want);
        FreeTask(parent);
    }
    FreeTask(dummy);
}

TEST_F(BreakablePartTest, OnlyARealEnemyRecordDecidesThePairedBit) {
    Task* part = CreateBreakablePartPaired(parent_, nullptr);
    ASSERT_NE(part, nullptr);
    ExecTaskLevel(2);
    // The velocity slot now holds a plain record whose bytes would read as a
    // held object in an enemy record.
    EnemyDestructor(part);
    ASSERT_EQ(part->velocityWork, nullptr);
    part->velocityWork = AllocVelocityWork();
    ASSERT_NE(part->velocityWork, nullptr);
    std::memset(part->velocityWork, 0xFF, sizeof(PlayerVelocityWork));
    ASSERT_EQ(GetEnemyWork(part), nullptr);
    Hit(part);
    ExecTaskLevel(2);
    EXPECT_EQ(Bits(), 0x01);
}

TEST_F(BreakablePartTest, APartSwitchedOffNeverRegisters) {
    Task* on = CreateBreakablePart(parent_, nullptr);
    Task* off = CreateBreakablePart(parent_, nullptr);
    ASSERT_NE(on, nullptr);
    ASSERT_NE(off, nullptr);
    off->objectWork->nextAction = 1;
    for (int frame = 0; frame < 3; ++frame) {
        Step();
        std::vector<Task*> registered;
        for (int32_t i = 0; i < CollisionGetPrevClassCount(0); ++i)
            registered.push_back(CollisionGetPrevClassList(0)[i]);
        const bool hasOn = std::find(registered.begin(), registered.end(), on) != registered.end();
        const bool hasOff = std::find(registered.begin(), registered.end(), off) != registered.end();
        EXPECT_EQ(hasOn, frame > 0) << frame;  // the first frame makes the records
        EXPECT_FALSE(hasOff) << frame;
    }
    // Nor while its parent is going.
    parent_->exec = &FreeTask;
    ExecChildTasks(parent_);
    CollisionPass();
    EXPECT_EQ(CollisionGetPrevClassCount(0), 0);
}

TEST_F(BreakablePartTest, AHitPuffsSmokeFlashesAndRemovesAPlacedPart) {
    const VxVector at{10.0f, 20.0f, 30.0f};
    Task* part = CreateBreakablePart(parent_, &at);
    ASSERT_NE(part, nullptr);
    SetObjectSlot slot{};
    slot.flags = kSetSlotActive | kSetSlotLoaded | kSetSlotProtected;
    part->setEntry = &slot;
    ExecTaskLevel(2);
    const int32_t flashes = FlashCallCount;
    Hit(part);
    ExecTaskLevel(2);
    EXPECT_EQ(Bits(), 0x01);
    EXPECT_EQ(part->exec, &FreeTask);
    EXPECT_EQ(slot.flags, kSetSlotProtected);
    ASSERT_EQ(BreakablePartsLiveParticles(kEmitSmokePuff), 1);
    const ParticleNode* smoke = CommonEmitter(kEmitSmokePuff)->particles;
    EXPECT_EQ(smoke->size, 6.0f);
    ASSERT_EQ(FlashCallCount, flashes + 1);
    EXPECT_EQ(LastFlashCall.position.x, 10.0f);
    EXPECT_EQ(LastFlashCall.position.y, 20.0f);
    EXPECT_EQ(LastFlashCall.position.z, 30.0f);
    EXPECT_EQ(LastFlashCall.size, 20.0f);
    EXPECT_EQ(LastFlashCall.kind, 3);
    EXPECT_EQ(LastFlashCall.depthOffset, 30.0f);
    EXPECT_NE(stagetest::FindTask(3, "FlashManager"), nullptr);
    ExecTaskLevel(2);  // gone, and its parent keeps the bit
    EXPECT_EQ(parent_->child, nullptr);
    EXPECT_EQ(Bits(), 0x01);
}

// ---- Break sounds ----

TEST_F(BreakablePartTest, EachKindPlaysItsEffectAtThePosition) {
    const int32_t want[10] = {0x1011, 0x8015, 0x8015, 0x1022, 0x8015, 0x8015, 0x1010, 0x1011, 0x1004, 0x100C};
    const VxVector at{1.0f, 2.0f, 3.0f};
    for (int32_t kind = 0; kind < 10; ++kind) {
        SCOPED_TRACE(kind);
        for (SoundChannel& c : SoundChannels) c = SoundChannel{};
        PlayBreakSound(kind, &at);
        ASSERT_EQ(BreakablePartsPlaying(), std::vector<int32_t>{want[kind]});
        const SoundChannel* c = ChannelOf(want[kind]);
        EXPECT_EQ(c->volumeOffset, 127);
        EXPECT_EQ(c->owner, 0u);
        EXPECT_NE(c->state & kChannelPositional, 0);
        EXPECT_EQ(c->position.z, 3.0f);
    }
    // Kinds outside 0-10 play nothing.
    for (int32_t kind : {-1, 11, 255}) {
        for (SoundChannel& c : SoundChannels) c = SoundChannel{};
        PlayBreakSound(kind, &at);
        EXPECT_TRUE(BreakablePartsPlaying().empty()) << kind;
    }
}

TEST_F(BreakablePartTest, KindTenFollowsTheSeededGenerator) {
    const int32_t choices[5] = {0x1010, 0x1011, 0x1004, 0x100C, 0x8015};
    const VxVector at{0.0f, 0.0f, 0.0f};
    bool seen[5] = {};
    // Forty picks in a row: each the generator's next value by the rule.
    crt::srand(2024);
    std::vector<int32_t> want;
    for (int i = 0; i < 40; ++i) want.push_back(choices[static_cast<int32_t>(Rand01() * 100.0f) % 5]);
    crt::srand(2024);
    for (int i = 0; i < 40; ++i) {
        for (SoundChannel& c : SoundChannels) c = SoundChannel{};
        PlayBreakSound(10, &at);
        EXPECT_EQ(BreakablePartsPlaying(), std::vector<int32_t>{want[i]}) << i;
        for (int k = 0; k < 5; ++k) seen[k] = seen[k] || want[i] == choices[k];
    }
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(seen[i]) << i;
}

TEST_F(BreakablePartTest, KindFiveStartsTheCrumblingTimer) {
    const VxVector at{0.0f, 0.0f, 0.0f};
    crt::srand(77);
    const int32_t word = static_cast<int32_t>(Rand01() * 8.0f + 4.0f);
    const int32_t rounds = static_cast<int32_t>(Rand01() * 2.0f + 1.0f);
    std::vector<int32_t> restarts;
    for (int32_t i = 0; i <= rounds; ++i) restarts.push_back(static_cast<int32_t>(Rand01() * 8.0f + 6.0f));
    crt::srand(77);
    PlayBreakSound(5, &at);
    EXPECT_EQ(BreakablePartsPlaying(), std::vector<int32_t>{0x8015});
    Task* timer = stagetest::FindTask(3, "ComObjDmySe");
    ASSERT_NE(timer, nullptr);
    EXPECT_EQ(timer->exec, &ComObjDmySe);
    EXPECT_EQ(timer->objectWork->spare, word);
    EXPECT_EQ(timer->objectWork->nextAction, rounds);
    // The word runs from its start below 0 (start + 1 frames), then from each
    // restart (restart + 1 frames); the round after the last frees the task.
    int32_t frames = word + 1;
    for (int32_t i = 0; i < rounds; ++i) frames += restarts[i] + 1;
    for (int32_t f = 1; f < frames; ++f) {
        ExecTaskLevel(3);
        ASSERT_NE(timer->exec, &FreeTask) << f;
    }
    ExecTaskLevel(3);
    EXPECT_EQ(timer->exec, &FreeTask);
    // Without memory for the timer nothing plays.
    for (SoundChannel& c : SoundChannels) c = SoundChannel{};
    SetAllocationFailureAfter(0);
    PlayBreakSound(5, &at);
    SetAllocationFailureAfter(-1);
    EXPECT_TRUE(BreakablePartsPlaying().empty());
}

// ---- What a hit shows, off-screen ----

constexpr uint32_t kBreakablePartsSpriteColour = 0xFFFF0000u;  // the flash's sprite: red
constexpr uint32_t kSmokeColour = 0xFF00FF00u;                 // the smoke: green

class BreakablePartDrawTest : public effecttest::EffectDrawScene {
protected:
    void SetUp() override {
        EffectDrawScene::SetUp();
        if (HasFatalFailure()) return;
        ParticleFreeze = 0;
        ExplosionHook = nullptr;
        crt::srand(99);
        effecttest::StartParticleCore();
        std::vector<effecttest::SolidTexture> textures;
        for (int i = 1; i <= 8; ++i) textures.push_back({"exp0" + std::to_string(i), kBreakablePartsSpriteColour});
        for (int i = 1; i <= 8; ++i) textures.push_back({"dust0" + std::to_string(i), kSmokeColour});
        LoadEffectPack("breaktex", textures, 94100);
    }
    std::vector<uint8_t> Step() {
        ExecAllTaskLevels();
        ClearFrame();
        ParticleCoreDraw(ParticleCoreTaskPtr);
        return Frame();
    }
    // The pixel of a point at depth 200 in front of the camera (the part sits
    // there: the smoke of size 6 and the sprite of size 20 both fit the view).
    static void At(float x, float y, int* px, int* py) { Project(x * 5.0f / 200.0f, y * 5.0f / 200.0f, px, py); }
};

TEST_F(BreakablePartDrawTest, AHitShowsTheSmokeWithinTheFlashSprite) {
    Task* parent = CreateTaskWithWorks(kTaskWorkObject, 2, &EmptyFunction, "BreakParent");
    ASSERT_NE(parent, nullptr);
    const VxVector at{0.0f, 0.0f, -195.0f};
    Task* part = CreateBreakablePart(parent, &at);
    ASSERT_NE(part, nullptr);
    int cx, cy, ox, oy;
    At(0.0f, 0.0f, &cx, &cy);
    At(6.0f, 0.0f, &ox, &oy);  // beyond the smoke's half size 3, within the sprite's 10
    auto frame = Step();
    EXPECT_TRUE(modeltest::Near(Pixel(frame, cx, cy), 0xFF000000u, 8)) << std::hex << Pixel(frame, cx, cy);
    part->objectWork->flags |= kBreakablePartHitFlag;
    frame = Step();
    const uint32_t centre = Pixel(frame, cx, cy), side = Pixel(frame, ox, oy);
    EXPECT_GT((centre >> 16) & 0xFF, 100u) << std::hex << centre;  // the sprite
    EXPECT_GT((centre >> 8) & 0xFF, 60u) << std::hex << centre;    // the smoke over it
    EXPECT_GT((side >> 16) & 0xFF, 100u) << std::hex << side;
    EXPECT_LT((side >> 8) & 0xFF, 40u) << std::hex << side;
    // Far outside both: nothing.
    int fx, fy;
    At(14.0f, 0.0f, &fx, &fy);
    EXPECT_TRUE(modeltest::Near(Pixel(frame, fx, fy), 0xFF000000u, 8)) << std::hex << Pixel(frame, fx, fy);
    EXPECT_EQ(parent->objectWork->nextAction, 0x01);
}

}  // namespace
