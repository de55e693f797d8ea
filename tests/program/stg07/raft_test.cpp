// Stage 7's raft with stand-in players on flat water: an empty raft settles
// 3.35 +- 0.01 under the surface; a band that misses the water keeps it on
// the band's edge; a landing gives at most four splashes (effect 0x03 and a
// ripple each), a return within the landing timer none; a player exactly
// above its origin gives no tilt and no NaN (nor one closer than 0.0001); a
// landing off the origin tilts it; the riders' carry records; the solid copy
// in the dynamic list and its removal; the inverse of the placement turn.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>

#include "platform/crt.h"
#include "port/vx_math.h"
#include "src/land/land.h"
#include "src/land/land_ground.h"
#include "src/object/objects.h"
#include "src/player/player_flags.h"
#include "src/sound/sound.h"
#include "src/stg07/raft.h"
#include "tests/support/plain_sound_table.h"
#include "tests/support/scenery_scene.h"

namespace {

using scenerytest::SceneryScene;
using scenerytest::SolidSquare;

float gRaftWater = 0.0f;
float RaftFlatWater(const VxVector*) { return gRaftWater; }

class RaftTest : public SceneryScene {
protected:
    void SetUp() override {
        SceneryScene::SetUp();
        if (HasFatalFailure()) return;
        savedHook_ = WaterHeightHook;
        gRaftWater = 0.0f;
        WaterHeightHook = &RaftFlatWater;
        for (auto& o : RaftDataOverride) o = nullptr;
        RaftDataOverride[int(RaftData::Template)] = &template_.node;
        CurrentStage = 7;
    }
    void TearDown() override {
        for (auto& o : RaftDataOverride) o = nullptr;
        WaterHeightHook = savedHook_;
        SceneryScene::TearDown();
    }
    // A raft at `at` with the band y +- band, through its load (with aux work
    // for the carry records).
    Task* Raft(VxVector at = {0.0f, 0.0f, 0.0f}, float band = 100.0f) {
        Task* t = Place(&UkiasibaLoad, at, {0, 0, 0}, kTaskWorkObject | kTaskWorkAux);
        if (t == nullptr) return nullptr;
        t->objectWork->scale = {0.0f, band, 0.0f};
        ExecTaskLevel(2);
        return t;
    }
    // Player p on the raft (or off it) at `local` from the raft's origin.
    void Stand(int p, Task* raft, VxVector local, bool on = true) {
        const VxVector& o = raft->objectWork->pos;
        players_[p]->objectWork->pos = {o.x + local.x, o.y + local.y, o.z + local.z};
        if (on) players_[p]->objectWork->flags |= kPlayerFlagOnGround;
        else players_[p]->objectWork->flags &= uint16_t(~kPlayerFlagOnGround);
        works_[p].objectUnder = on ? raft : nullptr;
    }
    void Leave(int p) {
        players_[p]->objectWork->flags &= uint16_t(~kPlayerFlagOnGround);
        works_[p].objectUnder = nullptr;
        players_[p]->objectWork->pos = {0.0f, 200.0f, 0.0f};  // off, within range
    }
    static int Ripples() {
        int n = 0;
        Task* head = TaskLevelHeads[3];
        for (Task* x = head; x != nullptr;) {
            if (x->name != nullptr && std::string(x->name) == "ObjectWaterripple") ++n;
            x = x->next;
            if (x == head) break;
        }
        return n;
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) Step();
    }

    // The template: a flat square of radius 35.36, its centre at y 0.
    SolidSquare template_{25.0f, 0.0f, 35.36f};
    WaterHeightHookFn savedHook_ = nullptr;
};

// The record and the copy: the template's flags without bits 0-2 and with
// 0x20, the placement's position and angles, scale 1; entered with the
// attribute of radius + 5 above 20; the band; the splash count 4.
TEST_F(RaftTest, LoadCopiesTheTemplateAndEntersIt) {
    template_.node.flags = 0x7u | 0x100u;
    template_.node.scl[0] = 2.0f;
    Task* t = Place(&UkiasibaLoad, {10.0f, 20.0f, 30.0f}, {0, 0x1234, 0}, kTaskWorkObject | kTaskWorkAux);
    t->objectWork->scale = {0.0f, 12.5f, 0.0f};
    ExecTaskLevel(2);
    const RaftWork* w = RaftWorkOf(t);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(t->exec, &UkiasibaExec);
    EXPECT_EQ(w->copy.flags, 0x120u);
    EXPECT_EQ(w->copy.pos[0], 10.0f);
    EXPECT_EQ(w->copy.pos[2], 30.0f);
    EXPECT_EQ(w->copy.ang[1], 0x1234);
    EXPECT_EQ(w->copy.scl[0], 1.0f);
    EXPECT_EQ(AttributeOf(t), 0x08200001u);
    EXPECT_EQ(w->top, 32.5f);
    EXPECT_EQ(w->bottom, 7.5f);
    EXPECT_EQ(t->objectWork->character, kRaftSplashes);
    // Its destructor takes the entry out and frees the record.
    t->destructor(t);
    EXPECT_EQ(EntryOf(t), nullptr);
    EXPECT_EQ(t->velocityWork, nullptr);
    FreeTask(t);
}

// Without its template the raft floats but is not solid.
TEST_F(RaftTest, WithoutTemplateNotSolidButAfloat) {
    RaftDataOverride[int(RaftData::Template)] = nullptr;
    Task* t = Raft();
    ASSERT_NE(RaftWorkOf(t), nullptr);
    EXPECT_EQ(EntryOf(t), nullptr);
    Frames(5);
    EXPECT_LT(t->objectWork->pos.y, 0.0f);
}

// An empty raft settles where its weight 0.07 meets the lift: 3.35 +- 0.01
// under the surface, level and still; at any water height.
TEST_F(RaftTest, EmptyRaftSettlesUnderTheSurface) {
    for (float water : {0.0f, 120.0f, -90.0f}) {
        SCOPED_TRACE(water);
        ResetWorld();
        gRaftWater = water;
        Task* t = Raft({0.0f, water, 0.0f});
        Frames(1500);
        EXPECT_NEAR(t->objectWork->pos.y, water - 3.35f, 0.01f);
        EXPECT_NEAR(RaftWorkOf(t)->riseSpeed, 0.0f, 1e-4f);
        EXPECT_EQ(t->objectWork->ang.x, 0);
        EXPECT_EQ(t->objectWork->ang.z, 0);
        // The copy follows (its model's centre at 0).
        EXPECT_EQ(RaftWorkOf(t)->copy.pos[1], t->objectWork->pos.y);
    }
}

// A band that misses the water keeps the raft on its edge: on its top with
// the water above it, on its bottom with the water below or no water at all;
// level, without tilt speed.
TEST_F(RaftTest, BandMissingTheWaterRestsOnItsEdge) {
    struct Case {
        bool water;
        float height;
        float rests;
    } const cases[] = {{true, 100.0f, 10.0f}, {true, -100.0f, -10.0f}, {false, 0.0f, -10.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rests);
        ResetWorld();
        WaterHeightHook = c.water ? &RaftFlatWater : nullptr;
        gRaftWater = c.height;
        Task* t = Raft({0.0f, 0.0f, 0.0f}, 10.0f);
        for (int f = 0; f < 200; ++f) {
            Step();
            ASSERT_EQ(t->objectWork->pos.y, c.rests) << f;
            ASSERT_EQ(RaftWorkOf(t)->tiltSpeedX, 0.0f) << f;
            ASSERT_EQ(RaftWorkOf(t)->tiltSpeedZ, 0.0f) << f;
        }
        // A landing pushes it back against the edge: the speeds are cut
        // there.
        MakePlayer(1);
        Stand(1, t, {5.0f, 2.0f, 0.0f});
        Step();
        EXPECT_EQ(t->objectWork->pos.y, c.rests);
        Leave(1);
        WaterHeightHook = &RaftFlatWater;
    }
}

// A landing is followed by up to four splashes (effect 0x03 and a ripple
// each) at the turns of the bobbing, not one before it; a return within the
// landing timer is no new landing; one after it is, with four more.
TEST_F(RaftTest, AtMostFourSplashesALanding) {
    soundtest::PlainSoundTables sound;
    sound.Start({0});
    Task* t = Raft();
    ResetSoundCallRecord();
    Frames(600);
    EXPECT_EQ(SoundCallCount("PlaySoundEffect"), 0);
    EXPECT_EQ(Ripples(), 0);
    Stand(0, t, {6.0f, 3.0f, 0.0f});
    Step();
    EXPECT_EQ(t->objectWork->character, 0);
    EXPECT_EQ(RaftLandingTimer(t, 0), 30);
    int ripples = 0;
    bool effectSeen = false;
    for (int f = 0; f < 300; ++f) {
        Stand(0, t, {6.0f, 3.0f, 0.0f});
        const int before = SoundCallCount("PlaySoundEffect");
        Step();
        if (SoundCallCount("PlaySoundEffect") > before) {
            ++ripples;
            for (const SoundChannel& ch : SoundChannels)
                if ((ch.state & kChannelUsed) != 0 && ch.effect == kRaftSplashEffect) effectSeen = true;
        }
    }
    EXPECT_EQ(ripples, 4);
    EXPECT_EQ(SoundCallCount("PlaySoundEffect"), 4);
    EXPECT_TRUE(effectSeen);
    // Four ripples on the water (their tasks at level 3 have not run).
    EXPECT_EQ(Ripples(), 4);
    Task* head = TaskLevelHeads[3];
    for (Task* x = head; x != nullptr;) {
        EXPECT_EQ(x->objectWork->pos.y, 0.0f);
        EXPECT_EQ(x->objectWork->pos.x, 0.0f);
        x = x->next;
        if (x == head) break;
    }
    // Off for 20 frames and back: the same landing.
    Leave(0);
    Frames(20);
    EXPECT_EQ(RaftLandingTimer(t, 0), 10);
    Stand(0, t, {6.0f, 3.0f, 0.0f});
    Step();
    EXPECT_EQ(t->objectWork->character, 4);
    // Off for 40 frames and back: a new landing, four more splashes.
    Leave(0);
    Frames(40);
    EXPECT_EQ(RaftLandingTimer(t, 0), 0);
    ResetSoundCallRecord();
    for (int f = 0; f < 300; ++f) {
        Stand(0, t, {6.0f, 3.0f, 0.0f});
        Step();
    }
    EXPECT_EQ(SoundCallCount("PlaySoundEffect"), 4);
    StopAllSoundEffects();
    sound.Stop();
}

// A player exactly above the raft's origin, or closer to it than 0.0001,
// gives no tilt push and no NaN; he still weighs it down. One 0.0002 off it
// tilts it.
TEST_F(RaftTest, PlayerAboveTheOriginMakesNoNaN) {
    struct Case {
        float x;
        bool tilts;
    } const cases[] = {{0.0f, false}, {0.00005f, false}, {0.0002f, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        ResetWorld();
        Task* t = Raft();
        Frames(1500);
        const float settled = t->objectWork->pos.y;
        float lowest = settled;
        for (int f = 0; f < 200; ++f) {
            Stand(0, t, {c.x, 3.0f, 0.0f});
            Step();
            const RaftWork* w = RaftWorkOf(t);
            ASSERT_TRUE(std::isfinite(w->tiltX) && std::isfinite(w->tiltZ) && std::isfinite(w->offset)) << f;
            ASSERT_TRUE(std::isfinite(w->tiltSpeedX) && std::isfinite(w->riseSpeed)) << f;
            if (!c.tilts) {
                ASSERT_EQ(w->tiltX, 0.0f) << f;
                ASSERT_EQ(t->objectWork->ang.z, 0) << f;
            }
            ASSERT_EQ(w->tiltZ, 0.0f) << f;
            lowest = std::min(lowest, t->objectWork->pos.y);
        }
        EXPECT_EQ(RaftWorkOf(t)->tiltX != 0.0f, c.tilts);
        EXPECT_LT(lowest, settled - 0.1f);
    }
}

// A landing off the origin tilts the raft toward the rider's side (its lean
// along x turns it about z), one on the origin does not.
TEST_F(RaftTest, LandingOffTheOriginTiltsIt) {
    int32_t most[2] = {};
    for (int rim = 0; rim < 2; ++rim) {
        ResetWorld();
        Task* t = Raft();
        Frames(1500);
        for (int f = 0; f < 60; ++f) {
            Stand(0, t, {rim != 0 ? 30.0f : 0.0f, -1.0f, 0.0f});
            Step();
            most[rim] = std::max(most[rim], std::abs(t->objectWork->ang.z));
            EXPECT_EQ(t->objectWork->ang.x, 0);
        }
    }
    EXPECT_EQ(most[0], 0);
    EXPECT_GT(most[1], 0);
}

// The riders' carry records: the displacement this frame's motion gives a
// point at the player keeps his distance from the raft's origin; with the
// angle changes of the frame. A still raft stores zeros.
TEST_F(RaftTest, CarryRecordsFollowThePointUnderTheRider) {
    MakePlayer(1);
    Task* t = Raft();
    Frames(1500);
    Stand(0, t, {12.0f, 2.0f, -5.0f});
    Leave(1);
    players_[1]->objectWork->pos = {3.0f, 40.0f, 0.0f};
    const LandCarryRecord* r0 = LandCarryOf(t, 0);
    ASSERT_NE(r0, nullptr);
    int moved = 0;
    for (int f = 0; f < 40; ++f) {
        const VxVector before = t->objectWork->pos;
        const VxAngle3 angles = t->objectWork->ang;
        Stand(0, t, {12.0f, 2.0f, -5.0f});
        const VxVector at = players_[0]->objectWork->pos;
        Step();
        const VxVector& now = t->objectWork->pos;
        const VxVector& d = r0->positionChange;
        const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        if (length == 0.0f) continue;
        ++moved;
        EXPECT_GE(length, 0.01f) << f;
        const VxVector was = {at.x - before.x, at.y - before.y, at.z - before.z};
        const VxVector is = {at.x + d.x - now.x, at.y + d.y - now.y, at.z + d.z - now.z};
        EXPECT_NEAR(std::sqrt(was.x * was.x + was.y * was.y + was.z * was.z),
                    std::sqrt(is.x * is.x + is.y * is.y + is.z * is.z), 1e-3f)
            << f;
        EXPECT_EQ(r0->angleChange.x, t->objectWork->ang.x - angles.x) << f;
        EXPECT_EQ(r0->angleChange.z, t->objectWork->ang.z - angles.z) << f;
    }
    EXPECT_GT(moved, 10);
    // Settled again, the raft stores zeros for all six.
    Leave(0);
    Frames(3000);
    EXPECT_EQ(r0->positionChange.x, 0.0f);
    EXPECT_EQ(r0->positionChange.y, 0.0f);
    EXPECT_EQ(r0->positionChange.z, 0.0f);
    EXPECT_EQ(r0->angleChange.x, 0);
    EXPECT_EQ(r0->angleChange.z, 0);
}

// The copy's flag 0x100 follows a player within its radius + 15.
TEST_F(RaftTest, NearFlagFollowsThePlayer) {
    Task* t = Raft();
    players_[0]->objectWork->pos = {0.0f, 0.0f, 48.0f};
    Step();
    EXPECT_NE(t->objectWork->flags & kRaftNearFlag, 0);
    players_[0]->objectWork->pos = {0.0f, 0.0f, 60.0f};
    Step();
    EXPECT_EQ(t->objectWork->flags & kRaftNearFlag, 0);
}

// A point turned about z, y and x and moved to the origin, as objects are
// placed, comes back through TransformToObjectLocal.
TEST_F(RaftTest, TransformToObjectLocalUndoesThePlacement) {
    const VxVector local = {3.0f, -2.0f, 7.5f};
    const VxVector origin = {100.0f, -20.0f, 5.0f};
    for (const VxAngle3& a :
         {VxAngle3{0, 0, 0}, VxAngle3{0x1000, 0, 0}, VxAngle3{0, 0x2345, 0}, VxAngle3{0x0800, -0x3000, 0x0F00}}) {
        VxMatrix m;
        vxIdentityMatrix(&m);
        vxTranslate(&m, origin.x, origin.y, origin.z);
        vxRotateZ(&m, a.z);
        vxRotateY(&m, a.y);
        vxRotateX(&m, a.x);
        VxVector world;
        vxMatrixTransform(&m, &world, &local, 0);
        const VxVector back = TransformToObjectLocal(world, a, origin);
        EXPECT_NEAR(back.x, local.x, 1e-4f);
        EXPECT_NEAR(back.y, local.y, 1e-4f);
        EXPECT_NEAR(back.z, local.z, 1e-4f);
    }
}

}  // namespace
