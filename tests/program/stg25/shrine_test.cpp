// Stage 25's shrine and lion head: a treasure hunter's attack breaks the
// shrine into its variant's twelve pieces with effect 0x1011; it stays broken
// (its placement's saved byte) and is drawn no more; no one else breaks it.
// The lion head keeps its chance byte beside the contact kind and, on its
// first lift only, frees an animal of selector k mod 3 with chance
// h x 0.1 + 0.05 (0x15: selector 2, 0.15 over 10,000 seeded trials; 0x0F
// never); without a move record it stays put.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/crt.h"
#include "src/kernel/task.h"
#include "src/object/crash3d.h"
#include "src/object/minimal.h"
#include "src/object/o_carry.h"
#include "src/sound/sound.h"
#include "src/stg25/o_machines.h"
#include "src/stg25/o_shrine.h"
#include "src/stg25/stg25_objects_data.h"
#include "tests/support/colour_chunk_square.h"
#include "tests/support/low_object.h"
#include "tests/support/plain_sound_table.h"
#include "tests/support/scenery_scene.h"
#include "tests/support/stage_draw_scene.h"

namespace {

using namespace stg25;

int CountPieces() {
    int n = 0;
    for (const CrashDebris* d = CrashDebrisList(); d != nullptr; d = d->next) ++n;
    return n;
}

class ShrineTest : public scenerytest::SceneryScene {
protected:
    void SetUp() override {
        SceneryScene::SetUp();
        if (HasFatalFailure()) return;
        for (auto& o : Stg25ObjDataOverride) o = nullptr;
        for (int v = 0; v < kShrineVariants; ++v) {
            for (CrashPiece& p : (*tables_[v])) {
                p = CrashPiece{};
                p.model = &piece_.model;
            }
            refs_[v] = &(*tables_[v])[0];
        }
        Stg25ObjDataOverride[int(Stg25ObjData::ShrinePieces)] = refs_.data();
        sounds_.Start({0, 1}, 64);
        ResetSoundCallRecord();
    }
    void TearDown() override {
        StopSoundEffectId(kShrineBreakEffect);
        sounds_.Stop();
        for (auto& o : Stg25ObjDataOverride) o = nullptr;
        SceneryScene::TearDown();
    }
    static bool BreakSounded() {
        for (const SoundChannel& c : SoundChannels)
            if ((c.state & kChannelUsed) != 0 && c.effect == kShrineBreakEffect) return true;
        return false;
    }
    Task* Shrine(SetObjectSlot* slot) {
        Task* t = CreateTaskWithWorks(kTaskWorkObject, 2, &LoadObjectShrine, "MIKOSHI");
        slot->task = t;
        slot->flags |= kSetSlotLoaded | kSetSlotActive;
        slot->unloadRangeSquared = kSetUnloadRangeSquared;
        t->setEntry = slot;
        t->exec(t);
        return t;
    }

    modeltest::ColourChunkSquare piece_{1.0f, 0xFF0000u};
    std::array<lowtest::LowObject<std::array<CrashPiece, kShrinePieces>>, kShrineVariants> tables_;
    std::array<Ref32<const CrashPiece>, kShrineVariants> refs_{};
    soundtest::PlainSoundTables sounds_;
};

TEST_F(ShrineTest, AHuntersAttackBreaksItForGood) {
    SetObjectSlot& slot = slots_.emplace_back();
    Task* t = Shrine(&slot);
    ASSERT_EQ(t->exec, &ObjectShrineExec);
    EXPECT_EQ(t->display, &ObjectShrineDisplay);
    EXPECT_EQ(t->display3, &ObjectShrineDisplay);
    ASSERT_NE(t->objectWork->collision, nullptr);
    EXPECT_EQ(t->objectWork->action, kShrineIntact);
    // The digger inside its box, in its spin attack (action 77).
    SetPlayer(4, 77, {0.0f, 6.0f, 0.0f});
    const int before = CountPieces();
    Step();  // registered and touched
    Step();  // broken
    EXPECT_EQ(CountPieces() - before, kShrinePieces);
    EXPECT_TRUE(BreakSounded());
    EXPECT_EQ(slot.savedByte, 1);
    EXPECT_EQ(slot.flags & (kSetSlotActive | kSetSlotLoaded), 0);
    EXPECT_EQ(t->exec, &FreeTask);
    Step();
    EXPECT_FALSE(TaskAlive(t)) << "the exec frees it";

    // Placed again: broken from the start, without a collision, never hit.
    slot.flags = 0;
    Task* again = Shrine(&slot);
    EXPECT_EQ(again->objectWork->action, kShrineBroken);
    EXPECT_EQ(again->objectWork->collision, nullptr);
    const int after = CountPieces();
    for (int f = 0; f < 3; ++f) Step();
    EXPECT_EQ(CountPieces(), after);
    EXPECT_TRUE(TaskAlive(again));
}

TEST_F(ShrineTest, NoOneElseBreaksIt) {
    struct Case {
        int character;
        uint8_t action;
    } const cases[] = {{0, 77}, {4, 3}, {5, 70}, {6, 77}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.character);
        SetObjectSlot& slot = slots_.emplace_back();
        Task* t = Shrine(&slot);
        SetPlayer(c.character, c.action, {0.0f, 6.0f, 0.0f});
        for (int f = 0; f < 4; ++f) Step();
        EXPECT_EQ(slot.savedByte, 0);
        EXPECT_EQ(t->objectWork->action, kShrineIntact);
        EXPECT_TRUE(TaskAlive(t));
        FreeTask(t);
        SweepDeferredFree(1);
    }
    // The hunter's partner (character 5) in 71 does.
    SetObjectSlot& slot = slots_.emplace_back();
    Shrine(&slot);
    SetPlayer(5, 71, {0.0f, 6.0f, 0.0f});
    Step();
    Step();
    EXPECT_EQ(slot.savedByte, 1);
}

class ShrineDrawTest : public stagetest::StageDrawScene<Stg25ObjDataOverride> {
protected:
    std::array<SetObjectSlot, 2> slots_{};
};

TEST_F(ShrineDrawTest, ABrokenShrineIsNotDrawn) {
    stagetest::ColourQuadNode quad{-0.4f, 0.4f, -0.4f, 0.4f, 0xC0, 0x30, 0x20};
    std::array<Stg25ModelRow, kShrineVariants> rows{};
    for (Stg25ModelRow& r : rows) r.node = &quad.node;
    Stg25ObjDataOverride[int(Stg25ObjData::ShrineModels)] = rows.data();
    for (uint8_t saved : {uint8_t(0), uint8_t(1)}) {
        SetObjectSlot& slot = slots_[saved];
        slot.flags = kSetSlotLoaded | kSetSlotActive | kSetSlotKeepLoaded;
        slot.savedByte = saved;
        Task* t = CreateTaskWithWorks(kTaskWorkObject, 2, &LoadObjectShrine, "MIKOSHI");
        slot.task = t;
        t->setEntry = &slot;
        t->exec(t);
        const uint32_t main = At(Draw(t->display, t), 0.0f, 0.0f);
        const uint32_t third = At(Draw(t->display3, t), 0.0f, 0.0f);
        if (saved == 0) {
            EXPECT_TRUE(modeltest::Near(main, 0xC03020u, 24)) << std::hex << main;
            EXPECT_TRUE(modeltest::Near(third, 0xC03020u, 24)) << std::hex << third;
        } else {
            EXPECT_EQ(main, 0u);
            EXPECT_EQ(third, 0u);
        }
        FreeTask(t);
    }
}

// ---- The lion head

class LionHeadTest : public scenerytest::SceneryScene {
protected:
    Task* LionHead(int16_t angleZ, SetObjectSlot* slot) {
        Task* t = CreateTaskWithWorks(kTaskWorkVelocity | kTaskWorkObject, 2, &LoadObjectLionHead, "LIONHEAD");
        *slot = SetObjectSlot{};
        slot->task = t;
        slot->flags = kSetSlotLoaded | kSetSlotActive;
        slot->unloadRangeSquared = kSetUnloadRangeSquared;
        t->setEntry = slot;
        t->objectWork->pos = {0.0f, 0.0f, 0.0f};
        t->objectWork->ang.z = angleZ;
        t->exec(t);
        return t;
    }
    void Lift(Task* t) {
        t->objectWork->flags = uint16_t(t->objectWork->flags | kObjectFlagHeld);
        works_[0].carriedObject = t;
    }
    void Drop(Task* t) {
        t->objectWork->flags = uint16_t(t->objectWork->flags & ~kObjectFlagHeld);
        works_[0].carriedObject = nullptr;
    }
};

TEST_F(LionHeadTest, TheChanceByteSurvivesTheContactKind) {
    SetObjectSlot& slot = slots_.emplace_back();
    Task* t = LionHead(0x1215, &slot);
    EXPECT_EQ(t->exec, &ObjectLionHeadExec);
    EXPECT_EQ(t->objectWork->character, 0x15);
    EXPECT_EQ(t->objectWork->kind, 10) << "carriable";
    ASSERT_NE(GetObjectMoveWork(t), nullptr);
    EXPECT_FLOAT_EQ(GetObjectMoveWork(t)->floorRestitution, kLionHeadBounce);
    EXPECT_NE(GetObjectMoveWork(t)->flags & kCarryMayRest, 0u);
    EXPECT_EQ(reinterpret_cast<const int32_t*>(t->velocityWork->data)[12], kLionHeadValue);
    // Held, it turns to 0x4000 less its carrier's angle Y.
    player_->objectWork->ang.y = 0x1000;
    Lift(t);
    t->exec(t);
    EXPECT_EQ(t->objectWork->ang.y & 0xFFFF, 0x3000);
    Drop(t);
}

TEST_F(LionHeadTest, TheFirstLiftFreesAnAnimalWithItsChance) {
    struct Case {
        int16_t chance;
        double p;
    } const cases[] = {{0x15, 0.15}, {0x0F, 0.0}, {0x3A, 0.35}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chance);
        crt::srand(0xDEAD0CABu & 0x7FFF);
        int freed = 0, second = 0;
        const int trials = 10000;
        for (int i = 0; i < trials; ++i) {
            SetObjectSlot slot{};
            Task* t = LionHead(c.chance, &slot);
            LastSpawnedMinimal = nullptr;
            Lift(t);
            t->exec(t);
            if (LastSpawnedMinimal != nullptr) {
                ++freed;
                // Selector k mod 3: 5 mod 3 = 2 (the animal slots 0 or 1),
                // 10 mod 3 = 1 (slots 2 or 3).
                const int32_t slotNumber = MinimalWorkOf(LastSpawnedMinimal)->slot;
                const bool low = slotNumber == 0 || slotNumber == 1;
                EXPECT_EQ(low, (c.chance & 0x0F) % 3 == 2) << slotNumber;
            }
            EXPECT_EQ(slot.savedByte, 1);
            // A second lift never frees another.
            Drop(t);
            t->exec(t);
            LastSpawnedMinimal = nullptr;
            Lift(t);
            t->exec(t);
            if (LastSpawnedMinimal != nullptr) ++second;
            Drop(t);
            FreeAllTasks();
            SweepDeferredFree(1);
            MakePlayer();
        }
        EXPECT_EQ(second, 0);
        const double sigma = std::sqrt(trials * c.p * (1.0 - c.p));
        EXPECT_NEAR(double(freed), trials * c.p, 4.0 * sigma + 0.5);
        if (c.p == 0.0) {
            EXPECT_EQ(freed, 0);
        }
    }
}

TEST_F(LionHeadTest, WithoutAMoveRecordItStaysPut) {
    // Both pushed along x (the velocity in the velocity work's first three
    // floats): the one with its move record moves, the other stays.
    for (bool record : {false, true}) {
        SCOPED_TRACE(record);
        SetObjectSlot& slot = slots_.emplace_back();
        Task* t = LionHead(0x00, &slot);
        if (!record) FreeObjectMoveWork(t);
        ASSERT_EQ(GetObjectMoveWork(t) != nullptr, record);
        t->objectWork->pos = {5.0f, 40.0f, -3.0f};
        float* velocity = reinterpret_cast<float*>(t->velocityWork->data);
        velocity[0] = 1.0f;
        for (int f = 0; f < 10; ++f) t->exec(t);
        if (record) {
            EXPECT_GT(t->objectWork->pos.x, 5.5f);
        } else {
            EXPECT_EQ(t->objectWork->pos.x, 5.0f);
            EXPECT_EQ(t->objectWork->pos.y, 40.0f);
            EXPECT_EQ(t->objectWork->pos.z, -3.0f);
        }
        FreeTask(t);
        SweepDeferredFree(1);
    }
}

}  // namespace
