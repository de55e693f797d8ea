// Stage 22's signal crates: a crate 100 units from the signalling object
// bursts 60 frames after one at the signal's own position; its pieces (16, 4
// and 4) come on its third frame; the crates above a burst one drop 20 units,
// falling 0.08 a frame faster each frame (the speed kept at 99 per cent) and
// landing with dust within 5 of their floor; channels 31 and 63 are one; a
// crate respawned after its support burst stands 20 lower per recorded drop;
// 20 points a burst; the destructor clears its slots.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "port/vx_math.h"
#include "src/kernel/particlecore.h"
#include "src/object/crash3d.h"
#include "src/object/o_carry.h"
#include "src/object/o_container.h"
#include "src/object/set.h"
#include "src/object/slot_value.h"
#include "src/player/score.h"
#include "src/stg22/signal_crates.h"
#include "src/stg22/stg22_kinds_data.h"
#include "tests/support/fire_kinds_scene.h"
#include "tests/support/low_object.h"
#include "tests/support/model_scene.h"

namespace {

constexpr int32_t kCrateChannel = 31;

// A three-row piece table: the count word, then the rows.
struct CratePieceTable {
    uint32_t count = 3;
    CrashPiece rows[3]{};
};

class Stg22CratesTest : public firetest::FireScene {
protected:
    void SetUp() override {
        FireScene::SetUp();
        if (HasFatalFailure()) return;
        for (auto& o : Stg22KindOverride) o = nullptr;
        ResetSignalReceivers();
        ResetStackedObjects();
        CreateParticleCoreTask();
        // The dust is laid out through the matrix stack.
        vxResetMatrixStack();
        vxIdentityMatrix(nullptr);
        for (CrashPiece& r : pieces_->rows) r.model = &piece_.model;
        Stg22KindOverride[int(Stg22KindData::CratePieces)] = pieces_.get();
        PlayerAt({0.0f, 3000.0f, 0.0f});
    }
    void TearDown() override {
        FreeEverything();
        ResetSignalReceivers();
        ResetStackedObjects();
        for (auto& o : Stg22KindOverride) o = nullptr;
        FireScene::TearDown();
    }
    Task* Crate(VxVector at, int16_t channel = kCrateChannel, SetObjectSlot** slotOut = nullptr) {
        Task* t = Place(&stg22::LoadSignalCrate, at, {0, 0, channel});
        if (t == nullptr) return nullptr;
        t->setEntry->unloadRangeSquared = 1.0e8f;
        if (slotOut != nullptr) *slotOut = t->setEntry;
        t->exec(t);
        return t;
    }
    static int CrateDebris() {
        int n = 0;
        for (const CrashDebris* d = CrashDebrisList(); d != nullptr; d = d->next) ++n;
        return n;
    }
    // The live particles of every emitter.
    static int LiveParticles() {
        int n = 0;
        for (const ParticleEmitter* e = ActiveEmitters; e != nullptr; e = e->next)
            for (const ParticleNode* p = e->particles; p != nullptr; p = p->next) ++n;
        return n;
    }

    modeltest::ColourQuad piece_{180, 120, 60};
    lowtest::LowObject<CratePieceTable> pieces_;
};

// One crate at the signal's point, one 100 away: both take the signal on the
// first frame (20 points each); the near one breaks into 24 pieces on the
// third frame after it (the second makes the crates above drop), the far one
// 60 frames after the near one.
TEST_F(Stg22CratesTest, ACrate100AwayBursts60FramesAfterOneAtTheSignal) {
    const VxVector from = {0.0f, 0.0f, 0.0f};
    Task* near = Crate({0.0f, 0.0f, 0.0f});
    Task* far = Crate({60.0f, 0.0f, 80.0f});
    ASSERT_NE(near, nullptr);
    ASSERT_NE(far, nullptr);
    ASSERT_EQ(near->exec, &stg22::SignalCrateExec);
    const int32_t scoreBefore = LiveCounters.score;
    EXPECT_EQ(SendSignal(kCrateChannel, &from), 2);
    int nearFrame = 0, farFrame = 0;
    for (int f = 1; f <= 80 && farFrame == 0; ++f) {
        const int before = CrateDebris();
        if (near->objectWork->nextAction != stg22::kCrateGone) near->exec(near);
        if (nearFrame == 0 && CrateDebris() == before + 24) nearFrame = f;
        const int mid = CrateDebris();
        far->exec(far);
        if (f == 1) {
            EXPECT_EQ(stg22::SignalCrateDelay(near), 0);
            EXPECT_EQ(stg22::SignalCrateDelay(far), 60);
            EXPECT_EQ(LiveCounters.score - scoreBefore, 2 * stg22::kCrateScore);
        }
        if (CrateDebris() == mid + 24) farFrame = f;
    }
    EXPECT_EQ(nearFrame, 4);
    EXPECT_EQ(farFrame, nearFrame + 60);
    EXPECT_EQ(far->objectWork->nextAction, stg22::kCrateGone);
    far->exec(far);
    EXPECT_EQ(far->exec, &FreeTask);
    EXPECT_EQ(far->setEntry->flags & (kSetSlotActive | kSetSlotLoaded), 0);
}

// Channels are five bits: a crate placed on 63 hears channel 31.
TEST_F(Stg22CratesTest, Channels31And63AreOne) {
    Task* t = Crate({0.0f, 0.0f, 0.0f}, 63);
    ASSERT_NE(t, nullptr);
    const VxVector from = {0.0f, 0.0f, 0.0f};
    EXPECT_EQ(SendSignal(31, &from), 1);
    t->exec(t);
    EXPECT_EQ(t->objectWork->nextAction, stg22::kCrateBursting);
}

// A stack of three: the bottom one bursts, the two above get 20 units of
// pending drop on its second frame and fall: the speed starts at 0 and becomes
// speed x 0.99 - 0.08 each frame, the last step no further than the pending
// drop. Both end 20 lower; the one within 5 of its floor lands with dust.
TEST_F(Stg22CratesTest, TheCratesAboveABurstOneDrop20AndSettle) {
    Task* bottom = Crate({0.0f, 0.0f, 0.0f});
    Task* middle = Crate({0.0f, 20.0f, 0.0f});
    Task* top = Crate({3.0f, 40.0f, 0.0f});
    ASSERT_NE(top, nullptr);
    SetSlotFloat(middle->userWork, 0.0f);  // the floor found below it
    SetSlotFloat(top->userWork, -100.0f);
    const VxVector from = {0.0f, 0.0f, 0.0f};
    // Only the bottom one hears the signal.
    UnregisterSignalReceiver(
        const_cast<const VxVector**>(&reinterpret_cast<stg22::SignalCrateWork*>(middle->velocityWork)->signal));
    UnregisterSignalReceiver(
        const_cast<const VxVector**>(&reinterpret_cast<stg22::SignalCrateWork*>(top->velocityWork)->signal));
    SendSignal(kCrateChannel, &from);
    bottom->exec(bottom);  // the signal
    bottom->exec(bottom);  // counter 0 -> 1
    bottom->exec(bottom);  // counter 1: the drop
    EXPECT_FLOAT_EQ(middle->objectWork->scale.y, 20.0f);
    EXPECT_FLOAT_EQ(top->objectWork->scale.y, 20.0f);
    // The fall, worked out frame by frame; on the frame the pending drop is
    // used up the crate lands: its speed is cleared, and the one within 5 of
    // its floor puffs dust.
    float y = 20.0f, pending = 20.0f, speed = 0.0f;
    int frames = 0;
    bool middleDust = false, topDust = false;
    while (pending > 0.0f && frames < 200) {
        float step = speed;
        if (step < -pending) step = -pending;
        y += step;
        pending += step;
        speed = speed * 0.99f - 0.08f;
        const int beforeMiddle = LiveParticles();
        middle->exec(middle);
        middleDust = LiveParticles() > beforeMiddle;
        const int beforeTop = LiveParticles();
        top->exec(top);
        topDust = topDust || LiveParticles() > beforeTop;
        ++frames;
        ASSERT_FLOAT_EQ(middle->objectWork->pos.y, y) << frames;
        ASSERT_FLOAT_EQ(top->objectWork->pos.y, y + 20.0f) << frames;
        if (frames == 2) {
            EXPECT_FLOAT_EQ(middle->objectWork->scale.z, -0.08f * 0.99f - 0.08f);
        }
        if (pending > 0.0f) {
            EXPECT_FALSE(middleDust) << frames;
            ASSERT_NE(middle->child, nullptr);
            EXPECT_FLOAT_EQ(middle->child->objectWork->pos.y, 0.0f);
        }
    }
    EXPECT_GT(frames, 10);
    EXPECT_FLOAT_EQ(middle->objectWork->pos.y, 0.0f);
    EXPECT_FLOAT_EQ(middle->objectWork->scale.y, 0.0f);
    EXPECT_FLOAT_EQ(middle->objectWork->scale.z, 0.0f);
    EXPECT_TRUE(middleDust);
    EXPECT_FLOAT_EQ(top->objectWork->pos.y, 20.0f);
    EXPECT_FALSE(topDust);  // 120 above its floor
}

// The placement slot keeps the drops: a crate whose support burst, loaded
// again from the same placement, stands 20 lower for each.
TEST_F(Stg22CratesTest, ARespawnedCrateStands20LowerPerRecordedDrop) {
    Task* bottom = Crate({0.0f, 0.0f, 0.0f});
    SetObjectSlot* slot = nullptr;
    Task* above = Crate({0.0f, 20.0f, 0.0f}, 7, &slot);
    ASSERT_NE(above, nullptr);
    ASSERT_NE(slot, nullptr);
    const VxVector from = {0.0f, 0.0f, 0.0f};
    SendSignal(kCrateChannel, &from);
    for (int f = 0; f < 3; ++f) bottom->exec(bottom);
    EXPECT_EQ(slot->savedByte, 1);
    for (const uint8_t drops : {uint8_t(1), uint8_t(2)}) {
        SCOPED_TRACE(int(drops));
        slot->savedByte = drops;
        Task* again = Place(&stg22::LoadSignalCrate, {0.0f, 20.0f, 0.0f}, {0, 0, 7});
        ASSERT_NE(again, nullptr);
        again->setEntry->savedByte = drops;
        again->setEntry->unloadRangeSquared = 1.0e8f;
        again->exec(again);
        EXPECT_FLOAT_EQ(again->objectWork->pos.y, 20.0f - 20.0f * float(drops));
        FreeTask(again);
    }
}

// The destructor releases the receiver, leaves the registry and clears the
// velocity- and user-work slots.
TEST_F(Stg22CratesTest, TheDestructorClearsItsSlots) {
    Task* t = Crate({0.0f, 0.0f, 0.0f});
    ASSERT_NE(t, nullptr);
    stg22::ReleaseSignalCrate(t);
    EXPECT_EQ(t->velocityWork, nullptr);
    EXPECT_EQ(t->userWork, nullptr);
    const VxVector from = {0.0f, 0.0f, 0.0f};
    EXPECT_EQ(SendSignal(kCrateChannel, &from), 0);
    // Out of the registry: a drop below it moves nothing.
    const VxVector below = {0.0f, -30.0f, 0.0f};
    DropStackedObjectsAbove(&below);
    EXPECT_FLOAT_EQ(t->objectWork->scale.y, 0.0f);
}

}  // namespace
