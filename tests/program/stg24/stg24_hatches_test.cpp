// Stage 24's blow-out hatches, placed through the stage's rows 66 and 67 with
// a stand-in player and the dynamite table filled directly: a hatch of group
// 0 never opens; after the blast (a puff of size 18 at the kind's blast
// point with its velocity) the lid moves back and passes 25 on the 41st
// frame, and only then does the hatch suck; the pulls of both kinds by their
// formulas (a player 60 in front of a wall hatch pulled by 2 x (1 - 60/130)
// a frame) with the drawn-in flag; through the stage's exec a drawn-in player
// misses only while no miss runs; a live dynamite shuts the hatch again with
// everything reset, the wall hatch freeing its air stream and the floor
// hatch keeping it; the hiss renewed for 10 frames under the hatch's key;
// the destructor's clearing of its slot and its leaving the field list; and
// the air stream: 35 points seeded along the stream, spiralling inward (172
// units about Z, x (0.985, 0.985, 0.96)), respawned at the far end, held
// after 3 unseen frames, and drawn in two additive passes (pixels).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "port/render/vertex_stream.h"
#include "port/vx_angle.h"
#include "port/vx_math.h"
#include "port/vx_view.h"
#include "src/kernel/particlecore.h"
#include "src/land/c_colli.h"
#include "src/land/land.h"
#include "src/object/ef_tint.h"
#include "src/object/o_asioto.h"
#include "src/object/o_dynamite.h"
#include "src/object/set.h"
#include "src/player/player_miss.h"
#include "src/sound/sound.h"
#include "src/stagecommon/object_list.h"
#include "src/stg24/hatches.h"
#include "src/stg24/stg24.h"
#include "src/stg24/stg24_hatch_data.h"
#include "tests/support/effect_scene.h"
#include "tests/support/plain_sound_table.h"
#include "tests/support/scenery_scene.h"
#include "tests/support/stage_object_probes.h"

namespace {

using stg24::HatchWorkOf;

TaskCallback HatchRow(int row) { return Stage24ObjectList()->rows[row].load; }

struct HatchPuff {
    VxVector at, velocity;
    float size;
};
std::vector<HatchPuff> gHatchPuffs;
void RecordHatchPuff(const VxVector* at, const VxVector* velocity, float size, float) {
    gHatchPuffs.push_back({*at, *velocity, size});
}

// The lid's travel frame by frame after the blast, from the recurrence:
// speed -1.5 at the blast, then speed x 0.99 + 0.1 and travel + speed.
std::vector<float> LidTravels(int frames) {
    std::vector<float> out;
    float speed = -1.5f, travel = 0.0f;
    for (int i = 0; i < frames; ++i) {
        speed = speed * 0.99f + 0.1f;
        travel += speed;
        out.push_back(travel);
    }
    return out;
}

void HatchExpectNear(const VxVector& got, const VxVector& want, float tolerance) {
    EXPECT_NEAR(got.x, want.x, tolerance);
    EXPECT_NEAR(got.y, want.y, tolerance);
    EXPECT_NEAR(got.z, want.z, tolerance);
}

class Stg24HatchesTest : public scenerytest::SceneryScene {
protected:
    void SetUp() override {
        SceneryScene::SetUp();
        if (HasFatalFailure()) return;
        for (auto& o : Stg24HatchDataOverride) o = nullptr;
        Stg24HatchDataOverride[int(Stg24HatchData::HatchALand)] = &floor_.node;
        Stg24HatchDataOverride[int(Stg24HatchData::HatchBLand)] = &wall_.node;
        ForceFieldHead = nullptr;
        CreateParticleCoreTask();
        ExecTaskLevel(1);
        gHatchPuffs.clear();
        savedHook_ = ExplosionHook;
        ExplosionHook = &RecordHatchPuff;
        ClearDynamiteTable();
        sound_.Start({0}, 32);
    }
    void TearDown() override {
        sound_.Stop();
        ExplosionHook = savedHook_;
        ClearDynamiteTable();
        CurrentDeathZoneTask = nullptr;
        SceneryScene::TearDown();
        EXPECT_EQ(ForceFieldHead, nullptr) << "every hatch left the field list";
        ForceFieldHead = nullptr;
        for (auto& o : Stg24HatchDataOverride) o = nullptr;
    }
    void AddCharge(int i, int32_t group) { DynamiteTable[i] = {&keys_[i], group, {0.0f, 0.0f, 0.0f}}; }
    void RemoveCharge(int i) { DynamiteTable[i] = DynamiteRow{}; }
    Task* PlaceHatch(int row, VxVector at, int32_t angleX, int32_t yaw = 0) {
        Task* t = Place(HatchRow(row), at, {angleX, yaw, 0}, kTaskWorkObject | kTaskWorkAux);
        if (t != nullptr) t->setEntry->unloadRangeSquared = 1.0e12f;
        Step();  // the load
        return t;
    }
    void Steps(int n) {
        for (int i = 0; i < n; ++i) Step();
    }
    static ForceFieldResult Field(VxVector at) {
        ForceFieldResult r{};
        SumForceFields(&r, &at);
        return r;
    }
    static const SoundChannel* Hiss(const Task* hatch) {
        for (const SoundChannel& c : SoundChannels)
            if ((c.state & kChannelUsed) != 0 && c.effect == stg24::kHatchHiss && c.owner == SoundOwnerKey(hatch))
                return &c;
        return nullptr;
    }

    // The floor hatch's 4-point square (radius 42.43) and the wall hatch's
    // collision (radius 36.06 about (10, 20, -1)).
    scenerytest::SolidSquare floor_{30.0f, 0.0f, 42.43f};
    scenerytest::SolidSquare wall_{25.0f, 0.0f, 36.06f, {10.0f, 20.0f, -1.0f}};
    SetFileEntry keys_[8]{};
    ExplosionHookFn savedHook_ = nullptr;
    soundtest::PlainSoundTables sound_;
};

TEST_F(Stg24HatchesTest, AHatchOfGroupZeroNeverOpens) {
    // Group 0, also with a high byte: the group is the low byte alone.
    for (int row : {66, 67})
        for (int32_t angleX : {0, 0x0500}) {
            SCOPED_TRACE(row * 0x10000 + angleX);
            Task* t = PlaceHatch(row, {0.0f, 0.0f, 0.0f}, angleX);
            ASSERT_NE(HatchWorkOf(t), nullptr);
            Steps(120);
            EXPECT_EQ(t->objectWork->action, 0);
            EXPECT_EQ(t->child, nullptr) << "no air stream";
            EXPECT_EQ(HatchWorkOf(t)->lidTravel, 0.0f);
            EXPECT_TRUE(gHatchPuffs.empty());
            EXPECT_EQ(Hiss(t), nullptr);
            EXPECT_EQ(Field({20.0f, 0.0f, 0.0f}).flags, 0u);
            EXPECT_EQ(Field({0.0f, -30.0f, 0.0f}).flags, 0u);
            ResetWorld();
        }
}

TEST_F(Stg24HatchesTest, TheLidPassesTwentyFiveOnTheFortyFirstFrameAndOnlyThenSucks) {
    const int32_t yaw = 0x2345;
    const VxVector at = {40.0f, 10.0f, -20.0f};
    AddCharge(0, 3);
    Task* t = PlaceHatch(66, at, 3, yaw);
    Steps(10);
    ASSERT_EQ(t->objectWork->action, 0) << "shut while its dynamite lives";
    EXPECT_TRUE((t->objectWork->flags & 0x100) != 0) << "solid: the player stands within 100";
    EXPECT_EQ(AttributeOf(t), stg24::kHatchLandAttributes);
    // A point above the opening, well within reach.
    const VxVector above = stagetest::Turned(at, yaw, 0.0f, 30.0f, 0.0f);
    RemoveCharge(0);
    const std::vector<float> travel = LidTravels(45);
    EXPECT_LE(travel[39], 25.0f);
    EXPECT_GT(travel[40], 25.0f);
    for (int frame = 1; frame <= 45; ++frame) {
        SCOPED_TRACE(frame);
        Step();
        ASSERT_EQ(t->objectWork->action, 1);
        ASSERT_NEAR(HatchWorkOf(t)->lidTravel, travel[size_t(frame - 1)], 1e-4f);
        const ForceFieldResult r = Field(above);
        if (frame <= 40) ASSERT_EQ(r.flags, 0u) << "no pull before the lid passes 25";
        else ASSERT_EQ(r.flags & 2u, 2u);
        if (frame == 1) {
            // The puff at (0, -5, 0) turned by the heading, size 18, rising 2.
            ASSERT_EQ(gHatchPuffs.size(), 1u);
            HatchExpectNear(gHatchPuffs[0].at, stagetest::Turned(at, yaw, 0.0f, -5.0f, 0.0f), 1e-4f);
            HatchExpectNear(gHatchPuffs[0].velocity, {0.0f, 2.0f, 0.0f}, 1e-6f);
            EXPECT_EQ(gHatchPuffs[0].size, 18.0f);
            ASSERT_NE(t->child, nullptr) << "the air stream";
            HatchExpectNear(t->child->objectWork->pos, stagetest::Turned(at, yaw, 0.0f, -20.0f, 0.0f), 1e-4f);
            EXPECT_EQ(t->child->objectWork->ang.x, -0x4000);
            EXPECT_EQ(stg24::HatchAirLength(t->child), 80.0f);
            EXPECT_EQ(stg24::HatchAirSize(t->child), 0.5f);
        }
        // The hiss, renewed each frame for 10 under the hatch's key.
        const SoundChannel* hiss = Hiss(t);
        ASSERT_NE(hiss, nullptr);
        EXPECT_GE(hiss->life, 9);
        EXPECT_LE(hiss->life, 10);
    }
    EXPECT_EQ(gHatchPuffs.size(), 1u) << "one blast";
    EXPECT_EQ(stagetest::Children(t).size(), 1u) << "one stream";
    EXPECT_FALSE((t->objectWork->flags & 0x100) != 0) << "the lid is away: not solid";
}

// The pulls by the formulas, in the hatch's frame P (f = |P|), each turned
// back by the heading.
TEST_F(Stg24HatchesTest, ThePullsOfBothKindsFollowTheirFormulas) {
    const int32_t yaw = 0x4000;
    const VxVector at = {0.0f, 0.0f, 0.0f};
    Task* a = PlaceHatch(66, at, 7, yaw);  // group 7 has no dynamite: it opens
    Steps(45);
    ASSERT_GT(HatchWorkOf(a)->lidTravel, 25.0f);
    struct Case {
        VxVector p;
        uint32_t flags;
        VxVector v;  // in the hatch frame
    };
    const float k40 = 1.5f * (1.0f - 40.0f / 130.0f);
    const Case floorCases[] = {
        {{0.0f, 40.0f, 0.0f}, 2u, {0.0f, -k40, 0.0f}},          // toward 5 below the centre
        {{0.0f, 140.0f, 0.0f}, 0u, {0.0f, 0.0f, 0.0f}},         // beyond 130
        {{0.0f, -30.0f, 0.0f}, 2u | 8u, {0.0f, -2.25f, 0.0f}},  // below: falling, drawn in
        {{0.0f, -10.0f, 0.0f}, 2u, {0.0f, -2.25f, 0.0f}},       // below but above -20
        {{0.0f, -120.0f, 0.0f}, 2u, {0.0f, -2.25f, 0.0f}},      // f 120: not drawn in
        {{0.0f, -260.0f, 0.0f}, 0u, {0.0f, 0.0f, 0.0f}},        // beyond 250
    };
    for (const Case& c : floorCases) {
        SCOPED_TRACE(c.p.y);
        const ForceFieldResult r = Field(stagetest::Turned(at, yaw, c.p.x, c.p.y, c.p.z));
        EXPECT_EQ(r.flags, c.flags);
        if (c.flags != 0) HatchExpectNear(r.vector, stagetest::Turned({0, 0, 0}, yaw, c.v.x, c.v.y, c.v.z), 1e-4f);
    }
    FreeTask(a);
    SweepDeferredFree(1);

    Task* b = PlaceHatch(67, at, 7, yaw);
    Steps(45);
    const float k60 = 2.0f * (1.0f - 60.0f / 130.0f);
    EXPECT_NEAR(k60, 1.08f, 0.005f);
    const float f20 = std::sqrt(20.0f * 20.0f + 10.0f * 10.0f);
    const float k20 = 2.0f * (1.0f - f20 / 130.0f) / f20;
    const Case wallCases[] = {
        {{60.0f, 0.0f, 0.0f}, 2u, {-k60, 0.0f, 0.0f}},               // 60 in front
        {{20.0f, -10.0f, 0.0f}, 2u | 8u, {-20 * k20, 10 * k20, 0}},  // in front, low: drawn in
        {{140.0f, 0.0f, 0.0f}, 0u, {0.0f, 0.0f, 0.0f}},              // beyond 130
        {{-10.0f, 0.0f, 0.0f}, 2u | 4u | 8u, {-3.0f, 0.0f, 0.0f}},   // behind the wall
        {{0.0f, 30.0f, 0.0f}, 2u | 4u, {-3.0f, 0.0f, 0.0f}},         // in the opening, high
    };
    for (const Case& c : wallCases) {
        SCOPED_TRACE(c.p.x * 1000.0f + c.p.y);
        const ForceFieldResult r = Field(stagetest::Turned(at, yaw, c.p.x, c.p.y, c.p.z));
        EXPECT_EQ(r.flags, c.flags);
        if (c.flags != 0) HatchExpectNear(r.vector, stagetest::Turned({0, 0, 0}, yaw, c.v.x, c.v.y, c.v.z), 1e-4f);
    }
}

// Through the stage's exec: the player drawn into the floor hatch moves by
// the pull and misses under the death zones' task, but not again while that
// miss runs.
TEST_F(Stg24HatchesTest, ADrawnInPlayerMissesOnlyWhileNoMissRuns) {
    Task* a = PlaceHatch(66, {0.0f, 0.0f, 0.0f}, 9);
    Steps(45);
    ASSERT_EQ(a->objectWork->action, 1);
    Task* zones = CreateTaskWithWorks(kTaskWorkObject, 1, &EmptyFunction, "zones");
    ASSERT_NE(zones, nullptr);
    CurrentDeathZoneTask = zones;
    SetPlayer(0, 0, {0.0f, -30.0f, 0.0f});
    Stage24Exec();
    EXPECT_NEAR(player_->objectWork->pos.y, -32.25f, 1e-4f) << "moved by the fall";
    ASSERT_NE(zones->child, nullptr) << "a miss started";
    Task* miss = zones->child;
    Stage24Exec();
    EXPECT_EQ(zones->child, miss);
    EXPECT_EQ(stagetest::Children(zones).size(), 1u) << "no second miss while one runs";
    CurrentDeathZoneTask = nullptr;
}

// A dynamite of the group living again shuts both kinds with everything
// reset; the wall hatch frees its stream, the floor hatch keeps its own.
TEST_F(Stg24HatchesTest, ALiveDynamiteShutsTheHatchAgain) {
    Task* a = PlaceHatch(66, {0.0f, 0.0f, 0.0f}, 4);
    Task* b = PlaceHatch(67, {300.0f, 0.0f, 0.0f}, 4);
    Steps(50);
    ASSERT_EQ(a->objectWork->action, 1);
    ASSERT_EQ(b->objectWork->action, 1);
    ASSERT_NE(a->child, nullptr);
    ASSERT_NE(b->child, nullptr);
    Task* airA = a->child;
    AddCharge(0, 4);
    Step();
    for (Task* t : {a, b}) {
        EXPECT_EQ(t->objectWork->action, 0);
        const stg24::HatchWork* w = HatchWorkOf(t);
        EXPECT_EQ(w->lidTravel, 0.0f);
        EXPECT_EQ(w->lidSpeed, 0.0f);
        EXPECT_EQ(w->popOffset, 0.0f);
        EXPECT_EQ(w->popSpeed, 0.0f);
    }
    EXPECT_EQ(a->child, airA) << "the floor hatch keeps its stream";
    EXPECT_EQ(b->child, nullptr) << "the wall hatch's stream is freed";
    EXPECT_EQ(Field({0.0f, -30.0f, 0.0f}).flags, 0u);
    // Gone again: a new blast, and the wall hatch a new stream.
    RemoveCharge(0);
    Step();
    EXPECT_EQ(gHatchPuffs.size(), 4u) << "two blasts each";
    EXPECT_EQ(a->child, airA);
    EXPECT_NE(b->child, nullptr);
}

// The destructor takes the node off the dynamic list, leaves the field list
// and frees the record with its slot cleared (the scene checks the blocks).
TEST_F(Stg24HatchesTest, TheDestructorClearsItsSlotAndLeavesTheFieldList) {
    Task* a = PlaceHatch(66, {0.0f, 0.0f, 0.0f}, 0);
    Task* b = PlaceHatch(67, {100.0f, 0.0f, 0.0f}, 2);
    Steps(3);
    ASSERT_NE(EntryOf(a), nullptr);
    ASSERT_EQ(ForceFieldHead, b);
    a->destructor(a);
    EXPECT_EQ(a->velocityWork, nullptr);
    EXPECT_EQ(EntryOf(a), nullptr);
    EXPECT_EQ(ForceFieldHead, b);
    EXPECT_EQ(b->spare[1], 0u) << "a left the chain";
    b->destructor(b);
    EXPECT_EQ(b->velocityWork, nullptr);
    EXPECT_EQ(ForceFieldHead, nullptr);
}

// The stream's points: seeded along it (0.07 L to 1.07 L from the origin)
// with the life the shrinking needs; one exec turns each by 172 units about Z
// and scales it by (0.985, 0.985, 0.96); a point whose life is out comes
// back at the far end (0.87 L to 1.07 L).
TEST_F(Stg24HatchesTest, TheAirStreamSpiralsInwardAndRespawnsAtItsFarEnd) {
    const VxAngle3 angles = {0, 0, 0};
    const VxVector at = {0.0f, 0.0f, 0.0f};
    Task* air = stg24::CreateHatchAir(&angles, &at, 80.0f, 0.5f, nullptr);
    ASSERT_NE(air, nullptr);
    EXPECT_STREQ(air->name, "HatchAirExec");
    stg24::HatchAirWork* w = stg24::HatchAirWorkOf(air);
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(w->count, 35u);
    for (uint32_t i = 0; i < 35; ++i) {
        const VxVector& p = w->points[i];
        const float d = std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
        EXPECT_GE(d, 0.07f * 80.0f - 1e-3f);
        EXPECT_LE(d, 1.07f * 80.0f + 1e-3f);
        EXPECT_GT(p.z, 0.0f) << "within 45 degrees of the stream's axis";
        const double life = std::log(0.07 * 80.0 / d) / std::log(0.96);
        EXPECT_NEAR(double(w->lives[i]), std::max(1.0, std::floor(life)), 1.0);
    }
    // One step of every point with life left.
    const double a = 172.0 * 2.0 * 3.14159265358979 / 65536.0;
    std::vector<VxVector> before(w->points, w->points + 35);
    std::vector<uint16_t> lives(w->lives, w->lives + 35);
    w->lives[0] = 0;
    air->exec(air);
    for (uint32_t i = 1; i < 35; ++i) {
        const VxVector& p = before[i];
        const VxVector want = {float((p.x * std::cos(a) - p.y * std::sin(a)) * 0.985),
                               float((p.x * std::sin(a) + p.y * std::cos(a)) * 0.985), float(p.z * 0.96)};
        HatchExpectNear(w->points[i], want, 1e-3f);
        EXPECT_EQ(w->lives[i], uint16_t(lives[i] - 1));
    }
    const VxVector& r = w->points[0];
    const float d = std::sqrt(r.x * r.x + r.y * r.y + r.z * r.z);
    EXPECT_GE(d, 0.87f * 80.0f - 1e-3f);
    EXPECT_LE(d, 1.07f * 80.0f + 1e-3f);
    FreeTask(air);
    SweepDeferredFree(1);
}

// ---- Drawing ----

class Stg24HatchAirDrawTest : public effecttest::EffectDrawScene {
protected:
    void SetUp() override {
        EffectDrawScene::SetUp();
        if (HasFatalFailure()) return;
        for (auto& o : Stg24HatchDataOverride) o = nullptr;
    }
    void TearDown() override {
        for (auto& o : Stg24HatchDataOverride) o = nullptr;
        EffectDrawScene::TearDown();
    }
    std::vector<uint8_t> Drawn(Task* air) {
        device->Clear(Ostrel::RenderCore::kClearTarget | Ostrel::RenderCore::kClearDepth, 0xFF202020u, 1.0f, 0);
        vxResetVertexStream();
        air->display(air);
        return Frame();
    }
};

// One point at the stream's origin 10 in front of the eye, a texture of
// grey 0x40: the first pass (0.75 x the size, 0xDFDFDF) and the second
// (the full size, white) add to the background, so the inner square shows
// 0x20 + 0x37 + 0x40, the ring around it 0x20 + 0x40, outside 0x20.
TEST_F(Stg24HatchAirDrawTest, TheStreamIsTwoAdditivePassesAndHoldsWhenUnseen) {
    LoadEffectPack("stg24_hatch_air_test", {{"air", 0xFF404040u}}, 96100);
    if (HasFatalFailure()) return;
    Stg24HatchDataOverride[int(Stg24HatchData::HatchAirTexlist)] = &list_;
    const VxAngle3 angles = {0, 0, 0};
    const VxVector at = {0.0f, 0.0f, -5.0f};
    SetObjectSlot slot{};
    slot.flags = kSetSlotKeepLoaded;
    Task* parent = CreateTaskWithWorks(kTaskWorkObject, 2, &EmptyFunction, "parent");
    ASSERT_NE(parent, nullptr);
    parent->setEntry = &slot;
    Task* air = stg24::CreateHatchAir(&angles, &at, 80.0f, 0.5f, parent);
    ASSERT_NE(air, nullptr);
    stg24::HatchAirWork* w = stg24::HatchAirWorkOf(air);
    // One point at the origin; the others behind the eye (left out).
    for (uint32_t i = 0; i < w->count; ++i) w->points[i] = {0.0f, 0.0f, 20.0f};
    w->points[0] = {0.0f, 0.0f, 0.0f};
    const std::vector<uint8_t> frame = Drawn(air);
    // A half size of 0.5 at depth 10 reads as 0.25 at the scene's depth 5.
    int cx = 0, cy = 0, ring = 0, ry = 0, out = 0, oy = 0;
    Project(0.0f, 0.0f, &cx, &cy);
    Project(0.22f, 0.0f, &ring, &ry);
    Project(0.3f, 0.0f, &out, &oy);
    EXPECT_TRUE(modeltest::Near(Pixel(frame, cx, cy), 0xFF979797u, 6)) << std::hex << Pixel(frame, cx, cy);
    EXPECT_TRUE(modeltest::Near(Pixel(frame, ring, ry), 0xFF606060u, 6)) << std::hex << Pixel(frame, ring, ry);
    EXPECT_TRUE(modeltest::Near(Pixel(frame, out, oy), 0xFF202020u, 2)) << std::hex << Pixel(frame, out, oy);
    EXPECT_EQ(air->objectWork->character, 0);

    // Behind the eye by more than 100: not drawn, and after 3 unseen frames
    // its points hold still (the fourth's exec moves nothing).
    for (uint32_t i = 0; i < w->count; ++i) {
        w->points[i] = {10.0f, 0.0f, 40.0f};
        w->lives[i] = 1000;
    }
    air->objectWork->pos = {0.0f, 0.0f, 5.0f + 150.0f};
    for (int unseen = 1; unseen <= 4; ++unseen) {
        SCOPED_TRACE(unseen);
        const std::vector<uint8_t> hidden = Drawn(air);
        EXPECT_TRUE(modeltest::Near(Pixel(hidden, cx, cy), 0xFF202020u, 2));
        EXPECT_EQ(air->objectWork->character, unseen);
        const VxVector p = w->points[1];
        air->exec(air);
        if (unseen <= 3) EXPECT_NE(w->points[1].z, p.z) << "still moving";
        else EXPECT_EQ(w->points[1].z, p.z) << "held";
    }
    // Seen again, it resumes where it was.
    air->objectWork->pos = at;
    Drawn(air);
    EXPECT_EQ(air->objectWork->character, 0);
    const float z = w->points[1].z;
    air->exec(air);
    EXPECT_NEAR(w->points[1].z, z * 0.96f, 1e-4f);
}

}  // namespace
