// Stage 16's stone heads, frame by frame with a stand-in player: the groove's
// two ends from the placement; the head starting at the low byte of the Z
// angle, or where it was left; a head moved past either end stands exactly on
// that end; a head left halfway comes back halfway (to 1/255 of the groove);
// a groove along z keeps its place by z; a groove of no length keeps byte 1
// and reloads at its end; the head sounds while it moves and stops when it
// rests; a groove on the other floor stands down; and, by pixels, the head
// drawn at its body centre at its size.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "port/vx_angle.h"
#include "port/vx_dlist.h"
#include "port/vx_math.h"
#include "port/vx_object.h"
#include "src/kernel/memory.h"
#include "src/land/land.h"
#include "src/land/land_ground.h"
#include "src/land/landcoll.h"
#include "src/object/set.h"
#include "src/sound/sound.h"
#include "src/stg16/stg16_data.h"
#include "src/stg16/stone_head.h"
#include "tests/support/colour_chunk_square.h"
#include "tests/support/plain_sound_table.h"
#include "tests/support/scenery_scene.h"
#include "tests/support/stage_draw_scene.h"
#include "tests/support/stage_object_probes.h"

namespace {

// The groove's ends from the placement, worked out here: with s = sx + 1 the
// middle lies 12 s ahead along (sin θ, cos θ), the half length is
// 20 s (sy + 0.5), A is the far end.
struct HeadEnds {
    VxVector a, e;
};
HeadEnds HeadGrooveEnds(VxVector p, uint16_t theta, float sx, float sy) {
    const double s = sx + 1.0, b = 12.0 * s, c = 20.0 * s * (sy + 0.5);
    const double t = double(theta) * kAngleToRadians;
    const double fx = std::sin(t), fz = std::cos(t);
    return {{float(p.x + (b + c) * fx), p.y, float(p.z + (b + c) * fz)},
            {float(p.x + (b - c) * fx), p.y, float(p.z + (b - c) * fz)}};
}

float HeadDistance(const VxVector& u, const VxVector& v) {
    const float dx = u.x - v.x, dy = u.y - v.y, dz = u.z - v.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

class Stg16StoneHeadRig : public scenerytest::SceneryScene {
protected:
    void SetUp() override {
        SceneryScene::SetUp();
        if (HasFatalFailure()) return;
        for (auto& o : Stg16DataOverride) o = nullptr;
        ResetSoundCallRecord();
    }
    // A groove placed and loaded (the head's load runs in the same step).
    Task* Groove(VxVector at, uint16_t theta, float sx, float sy, uint16_t angleZ = 0, SetObjectSlot* reuse = nullptr) {
        Task* t = Place(&ObjectStoneHead, at, {0, theta, angleZ});
        if (t == nullptr) return nullptr;
        t->objectWork->scale = {sx, sy, 0.0f};
        if (reuse != nullptr) {
            t->setEntry = reuse;
            reuse->task = t;
        }
        Step();
        return t;
    }
    static Task* Head(Task* groove) { return groove != nullptr ? groove->child : nullptr; }
    // A solid floor at height 0 under the whole scene (a moving-land entry of
    // a task of its own), so that the head rests and slides on it.
    void Floor() {
        floorTask_ = CreateTaskWithWorks(kTaskWorkObject, 7, EmptyFunction, "floor");
        ASSERT_NE(floorTask_, nullptr);
        floorTask_->objectWork->flags |= 0x100;
        AddDynamicCollision(0x00000001u, floorTask_, &floor_.node);
    }
    // A step with the land's near lists brought up to date first, as the
    // frame does.
    void LandStep() {
        LandUpdateActiveLists();
        UpdateLandPolygonCache();
        Step();
    }
    // A push along the groove for this step (the step's acceleration).
    static void Push(Task* head, float x, float z) {
        auto* m = reinterpret_cast<ObjectStepMotion*>(head->velocityWork);
        m->acceleration.x = x;
        m->acceleration.z = z;
    }
    void TearDown() override {
        if (floorTask_ != nullptr) {
            RemoveDynamicCollision(floorTask_, &floor_.node);
            FreeTask(floorTask_);
        }
        for (auto& o : Stg16DataOverride) o = nullptr;
        SceneryScene::TearDown();
    }
    scenerytest::SolidSquare floor_{400.0f, 0.0f, 600.0f};
    Task* floorTask_ = nullptr;
    // The head as a carrying player holds it: gravity and pushes leave it to
    // the carrier, who moves its grab point.
    static void Hold(Task* head) { head->objectWork->flags |= kObjectHeld; }
};

TEST_F(Stg16StoneHeadRig, TheGrooveRunsFromItsFarEndToItsNearEndAndTheHeadStartsAtTheZAngleByte) {
    struct Case {
        VxVector at;
        uint16_t theta;
        float sx, sy;
        uint16_t start;
    };
    const Case cases[] = {
        {{10.0f, 0.0f, 20.0f}, 0, 0.0f, 1.0f, 0x80},
        {{-30.0f, 5.0f, 0.0f}, 0x4000, 0.5f, 0.0f, 0},
        {{0.0f, 0.0f, -40.0f}, 0x2000, 1.0f, 0.5f, 255},
    };
    for (const Case& c : cases) {
        ResetWorld();
        Task* g = Groove(c.at, c.theta, c.sx, c.sy, uint16_t(0x1200 | c.start));
        ASSERT_NE(g, nullptr);
        const StoneHeadGroove* rec = StoneHeadGrooveOf(g);
        ASSERT_NE(rec, nullptr);
        const HeadEnds want = HeadGrooveEnds(c.at, c.theta, c.sx, c.sy);
        EXPECT_LT(HeadDistance(rec->endA, want.a), 1e-3f);
        EXPECT_LT(HeadDistance(rec->endE, want.e), 1e-3f);
        Task* h = Head(g);
        ASSERT_NE(h, nullptr);
        EXPECT_EQ(h->exec, &StoneHeadExec);
        EXPECT_EQ(h->objectWork->kind, 11);
        EXPECT_NE(h->objectWork->flags & 0x40, 0);
        const float f = float(c.start) / 255.0f;
        const VxVector at = {want.a.x + (want.e.x - want.a.x) * f, want.a.y, want.a.z + (want.e.z - want.a.z) * f};
        EXPECT_LT(HeadDistance(h->objectWork->pos, at), 1e-3f) << c.start;
    }
}

// Moved past either end by its carrier, the head stands exactly on that end.
TEST_F(Stg16StoneHeadRig, AHeadPushedPastAnEndStopsOnIt) {
    const VxVector p = {0.0f, 0.0f, 0.0f};
    const uint16_t theta = 0x3000;
    Task* g = Groove(p, theta, 0.0f, 1.0f, 0x80);
    Task* h = Head(g);
    ASSERT_NE(h, nullptr);
    Hold(h);
    const HeadEnds ends = HeadGrooveEnds(p, theta, 0.0f, 1.0f);
    const VxVector dir = {ends.e.x - ends.a.x, 0.0f, ends.e.z - ends.a.z};
    for (const float beyond : {0.2f, 1.0f, 3.0f}) {
        h->objectWork->pos = {ends.e.x + dir.x * beyond, 0.0f, ends.e.z + dir.z * beyond};
        Step();
        EXPECT_LT(HeadDistance(h->objectWork->pos, ends.e), 1e-3f) << beyond;
        h->objectWork->pos = {ends.a.x - dir.x * beyond, 0.0f, ends.a.z - dir.z * beyond};
        Step();
        EXPECT_LT(HeadDistance(h->objectWork->pos, ends.a), 1e-3f) << beyond;
    }
    // Off to the side of the groove's middle: back onto the groove.
    const VxVector mid = {(ends.a.x + ends.e.x) * 0.5f, 0.0f, (ends.a.z + ends.e.z) * 0.5f};
    h->objectWork->pos = {mid.x + dir.z * 0.3f, 0.0f, mid.z - dir.x * 0.3f};
    Step();
    EXPECT_LT(HeadDistance(h->objectWork->pos, mid), 1e-3f);
}

// Unloaded halfway, it comes back halfway: within 1/255 of the groove's
// length, by the slot's saved byte.
TEST_F(Stg16StoneHeadRig, AHeadUnloadedHalfwayReloadsWithinOneStepOfTheGroove) {
    struct Case {
        uint16_t theta;
        float part;
    };
    for (const Case c : {Case{0x2000, 0.5f}, Case{0x5555, 0.3f}, Case{0, 0.77f}, Case{0x4000, 0.5f}}) {
        ResetWorld();
        const VxVector p = {15.0f, 0.0f, -25.0f};
        Task* g = Groove(p, c.theta, 0.5f, 1.0f);
        Task* h = Head(g);
        ASSERT_NE(h, nullptr);
        Hold(h);
        const HeadEnds ends = HeadGrooveEnds(p, c.theta, 0.5f, 1.0f);
        const VxVector left = {ends.a.x + (ends.e.x - ends.a.x) * c.part, 0.0f,
                               ends.a.z + (ends.e.z - ends.a.z) * c.part};
        h->objectWork->pos = left;
        Step();
        SetObjectSlot* slot = g->setEntry;
        FreeTask(g);
        SweepDeferredFree(0);
        EXPECT_NEAR(float(slot->savedByte), 255.0f * c.part, 1.0f);
        Task* again = Groove(p, c.theta, 0.5f, 1.0f, 0, slot);
        ASSERT_NE(Head(again), nullptr);
        const float length = HeadDistance(ends.a, ends.e);
        EXPECT_LE(HeadDistance(Head(again)->objectWork->pos, left), length / 255.0f + 1e-3f) << c.theta;
    }
}

// A groove along z (no x extent) keeps its place by z.
TEST_F(Stg16StoneHeadRig, AGrooveAlongZSavesByZ) {
    const VxVector p = {40.0f, 0.0f, 10.0f};
    for (const uint16_t theta : {uint16_t(0), uint16_t(0x8000)}) {
        ResetWorld();
        Task* g = Groove(p, theta, 0.0f, 1.0f);
        const StoneHeadGroove* rec = StoneHeadGrooveOf(g);
        ASSERT_NE(rec, nullptr);
        ASSERT_NEAR(rec->span.x, 0.0f, 1e-4f);
        Task* h = Head(g);
        Hold(h);
        const HeadEnds ends = HeadGrooveEnds(p, theta, 0.0f, 1.0f);
        // A quarter of the way from A: byte 255 / 4 = 63.75, so 63.
        h->objectWork->pos = {p.x, 0.0f, ends.a.z + (ends.e.z - ends.a.z) * 0.25f};
        Step();
        EXPECT_EQ(SaveStoneHeadPosition(g), 63);
        EXPECT_EQ(g->setEntry->savedByte, 63);
    }
}

// A groove of no length (scale x -1, or scale y -0.5) has no place along it:
// it keeps byte 1 and comes back on its end.
TEST_F(Stg16StoneHeadRig, AZeroLengthGrooveSavesOne) {
    struct Case {
        float sx, sy;
        uint16_t theta;
    };
    for (const Case c :
         {Case{-1.0f, 1.0f, 0}, Case{-1.0f, 0.0f, 0x4000}, Case{0.0f, -0.5f, 0}, Case{1.0f, -0.5f, 0x1234}}) {
        ResetWorld();
        const VxVector p = {5.0f, 0.0f, 5.0f};
        Task* g = Groove(p, c.theta, c.sx, c.sy, 0x40);
        Task* h = Head(g);
        ASSERT_NE(h, nullptr);
        const HeadEnds ends = HeadGrooveEnds(p, c.theta, c.sx, c.sy);
        Hold(h);
        Step();
        EXPECT_LT(HeadDistance(h->objectWork->pos, ends.a), 1e-3f);
        SetObjectSlot* slot = g->setEntry;
        FreeTask(g);
        SweepDeferredFree(0);
        EXPECT_EQ(slot->savedByte, 1) << c.sx << " " << c.sy;
        Task* again = Groove(p, c.theta, c.sx, c.sy, 0, slot);
        ASSERT_NE(Head(again), nullptr);
        const VxVector& at = Head(again)->objectWork->pos;
        EXPECT_TRUE(std::isfinite(at.x) && std::isfinite(at.z));
        EXPECT_LT(HeadDistance(at, ends.a), 1e-3f);
    }
}

// Pushed along its groove over the floor the head slides, and stops on the
// end it is pushed past once the push ends.
TEST_F(Stg16StoneHeadRig, AHeadPushedOverTheFloorSlidesAndRestsOnTheEnd) {
    Floor();
    Task* g = Groove({0.0f, 0.0f, 0.0f}, 0, 0.0f, 1.0f, 0x80);
    Task* h = Head(g);
    ASSERT_NE(h, nullptr);
    for (int i = 0; i < 3; ++i) LandStep();
    ASSERT_NE(h->objectWork->flags & kObjectOnGround, 0);
    const float start = h->objectWork->pos.z;
    Push(h, 0.0f, -1.0f);
    LandStep();
    EXPECT_LT(h->objectWork->pos.z, start - 0.5f);
    const HeadEnds ends = HeadGrooveEnds({0.0f, 0.0f, 0.0f}, 0, 0.0f, 1.0f);
    for (int i = 0; i < 80; ++i) {
        Push(h, 0.0f, -1.0f);
        LandStep();
        EXPECT_GE(h->objectWork->pos.z, ends.e.z - 1.5f) << i;
    }
    LandStep();
    LandStep();
    EXPECT_LT(HeadDistance(h->objectWork->pos, ends.e), 1e-3f);
}

// While it moves the head sounds its effect 5 at volume 127; at rest the
// head's sounds stop.
TEST_F(Stg16StoneHeadRig, TheHeadSoundsWhileItMovesAndStopsAtRest) {
    soundtest::PlainSoundTables sound;
    sound.Start({0, 1, 8}, 64);
    Floor();
    Task* g = Groove({0.0f, 0.0f, 0.0f}, 0, 0.0f, 1.0f, 0x80);
    Task* h = Head(g);
    ASSERT_NE(h, nullptr);
    for (int i = 0; i < 3; ++i) LandStep();
    const uint32_t owner = SoundOwnerKey(h);
    auto headChannels = [owner](int32_t* volume) {
        int n = 0;
        for (const SoundChannel& c : SoundChannels)
            if ((c.state & kChannelUsed) != 0 && c.owner == owner) {
                ++n;
                EXPECT_EQ(c.effect, kStoneHeadSound);
                *volume = c.volumeOffset;
            }
        return n;
    };
    int32_t volume = 0;
    EXPECT_EQ(headChannels(&volume), 0);
    ResetSoundCallRecord();
    Push(h, 0.0f, 1.0f);
    LandStep();
    EXPECT_EQ(SoundCallCount("PlaySoundEffect"), 1);
    EXPECT_EQ(SoundCallCount("StopOwnerSoundEffects"), 0);
    EXPECT_EQ(headChannels(&volume), 1);
    EXPECT_EQ(volume, 127);
    LandStep();
    ResetSoundCallRecord();
    LandStep();
    EXPECT_EQ(SoundCallCount("PlaySoundEffect"), 0);
    EXPECT_EQ(SoundCallCount("StopOwnerSoundEffects"), 1);
    EXPECT_EQ(headChannels(&volume), 0);
    sound.Stop();
}

// A player who carries the head and touches it is held at its grab point,
// one unit out along its facing, turned to face it; one who does not carry
// it keeps his own heading.
TEST_F(Stg16StoneHeadRig, ACarryingPlayerIsHeldAtTheGrabPointFacingTheHead) {
    const uint16_t theta = 0x2000;
    Floor();
    Task* g = Groove({0.0f, 0.0f, 0.0f}, theta, 0.0f, 1.0f, 0x80);
    Task* h = Head(g);
    ASSERT_NE(h, nullptr);
    for (int i = 0; i < 3; ++i) LandStep();
    const VxVector grab = h->objectWork->pos;
    SetPlayer(4, 0, {grab.x + 0.5f, 0.0f, grab.z + 0.5f});
    players_[0]->objectWork->ang = {0x100, 0x1234, 0x200};
    LandStep();  // the hit is recorded
    LandStep();  // not carrying: left alone
    EXPECT_EQ(players_[0]->objectWork->ang.y, 0x1234);
    works_[0].carriedObject = h;
    // The objects' pass alone: the collision pass after it pushes bodies apart.
    LandUpdateActiveLists();
    UpdateLandPolygonCache();
    ExecTaskLevel(2);
    const ObjectWork* p = players_[0]->objectWork;
    const double t = double(theta) * kAngleToRadians;
    EXPECT_NEAR(p->pos.x, grab.x + std::sin(t), 1e-4);
    EXPECT_NEAR(p->pos.y, grab.y, 1e-4);
    EXPECT_NEAR(p->pos.z, grab.z + std::cos(t), 1e-4);
    EXPECT_EQ(uint16_t(p->ang.y), uint16_t(0x4000 - (theta ^ 0x8000)));
    EXPECT_EQ(p->ang.x, 0);
    EXPECT_EQ(p->ang.z, 0);
    works_[0].carriedObject = nullptr;
    SweepDeferredFree(0);
}

// A groove on the other floor than the player stands down at once; on the
// player's floor it stays.
TEST_F(Stg16StoneHeadRig, AGrooveOnTheOtherFloorStandsDown) {
    Task* above = Groove({0.0f, 650.0f, 0.0f}, 0, 0.0f, 1.0f);
    EXPECT_FALSE(TaskAlive(above));
    Task* here = Groove({0.0f, 10.0f, 0.0f}, 0, 0.0f, 1.0f);
    EXPECT_TRUE(TaskAlive(here));
    SetPlayer(0, 0, {0.0f, 700.0f, 0.0f});
    Step();
    EXPECT_FALSE(TaskAlive(here));
}

// ---- Drawn ----

class Stg16StoneHeadDraw : public stagetest::StageDrawScene<Stg16DataOverride> {
protected:
    std::vector<uint8_t> Drawn(Task* head) {
        vxClearDisplayListCache();
        ClearFrame();
        head->display(head);
        return Frame();
    }
    modeltest::ColourChunkSquare headModel_{0.5f, 0xC08040u};
    modeltest::ColourChunkSquare grooveModel_{0.5f, 0x3060A0u};
};

// The head's model at its body centre (12 s behind its grab point), scaled
// s: a square of half 0.5 at s = 2 covers x within 1 of the centre.
TEST_F(Stg16StoneHeadDraw, TheHeadIsDrawnAtItsBodyCentreAtItsSize) {
    Stg16DataOverride[int(Stg16Data::HeadModel)] = &headModel_.node;
    Task* groove = CreateTaskWithWorks(kTaskWorkObject, 2, &ObjectStoneHead, "groove");
    ASSERT_NE(groove, nullptr);
    SetObjectSlot slot{};
    slot.flags = kSetSlotKeepLoaded | kSetSlotLoaded | kSetSlotActive;
    groove->setEntry = &slot;
    groove->objectWork->scale = {1.0f, 0.0f, 0.0f};
    groove->exec(groove);
    Task* head = groove->child;
    ASSERT_NE(head, nullptr);
    head->exec(head);  // the head's load
    ASSERT_EQ(head->display, &StoneHeadDisplay);
    // Facing +z: the body centre lies 24 behind the grab point.
    head->objectWork->pos = {0.0f, 0.0f, 24.0f};
    auto frame = Drawn(head);
    EXPECT_TRUE(modeltest::Near(At(frame, 0.0f, 0.0f), 0xC08040u, 8)) << std::hex << At(frame, 0.0f, 0.0f);
    EXPECT_TRUE(modeltest::Near(At(frame, 0.85f, 0.0f), 0xC08040u, 8));
    EXPECT_EQ(At(frame, 1.3f, 0.0f), 0u);
    EXPECT_EQ(At(frame, 0.0f, 1.3f), 0u);
    head->objectWork->pos = {1.0f, 0.0f, 24.0f};
    frame = Drawn(head);
    EXPECT_EQ(At(frame, -0.3f, 0.0f), 0u);
    EXPECT_TRUE(modeltest::Near(At(frame, 1.85f, 0.0f), 0xC08040u, 8));
    groove->setEntry = nullptr;
    FreeTask(groove);
}

// The groove's model at the placement, scaled (s, 1, s (scale y + 1)): at
// s = 2 a square of half 0.5 covers x within 1; the head's model is not the
// groove's.
TEST_F(Stg16StoneHeadDraw, TheGrooveIsDrawnAtThePlacementScaledBySize) {
    Stg16DataOverride[int(Stg16Data::GrooveModel)] = &grooveModel_.node;
    Task* groove = CreateTaskWithWorks(kTaskWorkObject, 2, &ObjectStoneHead, "groove");
    ASSERT_NE(groove, nullptr);
    SetObjectSlot slot{};
    slot.flags = kSetSlotKeepLoaded | kSetSlotLoaded | kSetSlotActive;
    groove->setEntry = &slot;
    groove->objectWork->scale = {1.0f, 0.0f, 0.0f};
    groove->exec(groove);
    ASSERT_EQ(groove->display, &StoneHeadGrooveDisplay);
    vxClearDisplayListCache();
    ClearFrame();
    groove->display(groove);
    const auto frame = Frame();
    EXPECT_TRUE(modeltest::Near(At(frame, 0.85f, 0.0f), 0x3060A0u, 8)) << std::hex << At(frame, 0.85f, 0.0f);
    EXPECT_TRUE(modeltest::Near(At(frame, -0.85f, 0.4f), 0x3060A0u, 8));
    EXPECT_EQ(At(frame, 1.3f, 0.0f), 0u);
    EXPECT_EQ(At(frame, 0.0f, 0.7f), 0u);
    groove->setEntry = nullptr;
    FreeTask(groove);
}

}  // namespace
