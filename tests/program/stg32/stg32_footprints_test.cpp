// Stage 32's footprints: the ring of the last 32 prints, the print shapes of
// the treasure hunters and the bat, when a foot leaves a print, and the
// additive glow of the prints drawn off-screen (a fresh print bright in the
// shimmer-times-age colour, the oldest of a full ring near black), with small
// one-colour textures written here.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "port/vx_angle.h"
#include "port/vx_math.h"
#include "src/kernel/memory.h"
#include "src/object/o_asioto.h"
#include "src/player/player.h"
#include "src/player/player_carry.h"
#include "src/stg32/stg32_kinds.h"
#include "src/stg32/stg32_landmod.h"
#include "src/kernel/task.h"
#include "src/kernel/world_freeze.h"
#include "tests/support/effect_scene.h"
#include "tests/support/model_scene.h"
#include "tests/support/player_slots.h"

namespace {

constexpr int kFootA = 2, kFootB = 3;

// Player 0 as the footprints read it: standing (ground bit), feet tracked,
// print spacing 4.0, both feet's normals straight up, at the origin.
struct TestPlayer {
    ObjectWork object{};
    PlayerWork work{};
    explicit TestPlayer(int8_t character, int8_t kind = 0) {
        work.characterId = character;
        work.kind = kind;
        object.flags = 0x1;
        work.frameWord = kPlayerFootstepFlag;
        work.physics.bodyRadius = 4.0f;
        Normal(kFootA) = {0.0f, 1.0f, 0.0f};
        Normal(kFootB) = {0.0f, 1.0f, 0.0f};
    }
    VxVector& Foot(int foot) { return work.draw.nodes[foot]; }
    VxVector& Normal(int foot) { return work.draw.nodes[BodyPointDirection(foot)]; }
};

class FootprintTest : public effecttest::EffectDrawScene {
protected:
    void SetUp() override {
        EffectDrawScene::SetUp();
        if (HasFatalFailure()) return;
        slots_.Take(false, false, false);
        savedFrame_ = StageFrameCounter;
        // White for the ordinary prints, red for the x texture.
        LoadEffectPack("objtex_stg32", {{"miu64_footprint", 0xFFFFFFFFu}, {"miu64_footprintx", 0xFFFF0000u}}, 96000);
        AssignFootprintTextures(&list_);
        held_ = GameBlocksHeld();
    }
    void TearDown() override {
        FreeAllTasks();
        ClearFootprintTextures();
        slots_.Restore();
        StageFrameCounter = savedFrame_;
        EffectDrawScene::TearDown();
    }
    void Use(TestPlayer* p) {
        PlayerObjectWorks[0] = &p->object;
        PlayerWorks[0] = &p->work;
    }
    // The prints seen from the scene's camera: the ground plane turned a
    // quarter about X to face it and scaled to a quarter, so a print at
    // (x, 0, 0) lands round view point (x / 4, 0).
    // `background` (RGB) is cleared behind them.
    std::vector<uint8_t> Shoot(Task* task, uint32_t stageFrame, uint32_t background = 0) {
        ClearFrame();
        if (background != 0) {
            device->Clear(Ostrel::RenderCore::kClearTarget, 0xFF000000u | background, 1.0f, 0);
        }
        StageFrameCounter = stageFrame;
        vxPushMatrix();
        vxScale(vxCurrentMatrix(), 0.25f, 0.25f, 0.25f);
        vxRotateX(vxCurrentMatrix(), 0x4000);
        task->sortedDisplay(task);
        vxPopMatrix();
        return Frame();
    }
    uint32_t GroundPixel(const std::vector<uint8_t>& frame, float x) const {
        int px = 0, py = 0;
        Project(x * 0.25f, 0.0f, &px, &py);
        return Pixel(frame, px, py) & 0x00FFFFFFu;
    }

    sampletest::PlayerSlotsAside slots_;
    uint32_t savedFrame_ = 0;
    size_t held_ = 0;
};

// Independent of the code under test: channel lerp truncated, channel product.
uint32_t Lerp(uint32_t a, uint32_t b, double t) {
    uint32_t out = 0;
    for (int s = 0; s < 32; s += 8) {
        const double ca = (a >> s) & 0xFF, cb = (b >> s) & 0xFF;
        out |= uint32_t(ca + t * (cb - ca)) << s;
    }
    return out;
}
uint32_t Product(uint32_t a, uint32_t b) {
    uint32_t out = 0;
    for (int s = 0; s < 32; s += 8) out |= uint32_t(((a >> s) & 0xFF) * ((b >> s) & 0xFF) / 255.0) << s;
    return out;
}
// The pixel a print of colour c makes over a texel of colour t on the
// background (RGB): source alpha over one, the background kept whole.
uint32_t Glow(uint32_t c, uint32_t texel, uint32_t background = 0) {
    const double alpha = (c >> 24) / 255.0;
    uint32_t out = 0;
    for (int s = 0; s < 24; s += 8) {
        const double add = ((c >> s) & 0xFF) * (((texel >> s) & 0xFF) / 255.0) * alpha;
        const double sum = ((background >> s) & 0xFF) + add;
        out |= uint32_t(sum > 255.0 ? 255.0 : sum) << s;
    }
    return out;
}
// The print colour from the stated formulas: shimmer c1 at stage frame f for
// the print k places after the ring start, age c2 for n prints from it to the
// newest.
uint32_t PrintColour(uint32_t f, uint32_t k, uint32_t n) {
    const double angle = double((768u * f + 128u * (k + 1u)) & 0xFFFFu) * kAngleToRadians;
    const uint32_t c1 = Lerp(0xA080E0FFu, 0xFFFFFF80u, (std::sin(angle) + 1.0) * 0.5);
    const uint32_t c2 = Lerp(0xFFFFE0FFu, 0x05FFFFFFu, n * 0.03125);
    return Product(c1, c2);
}

TEST_F(FootprintTest, TheRingKeeps32AndTheNextReplacesTheOldest) {
    FootprintRing ring{};
    for (uint32_t i = 0; i < 32; ++i) {
        EXPECT_EQ(TakeFootprintSlot(&ring), &ring.prints[i]);
        EXPECT_EQ(ring.count, i + 1);
        EXPECT_EQ(ring.start, 0u);
    }
    EXPECT_EQ(TakeFootprintSlot(&ring), &ring.prints[0]);
    EXPECT_EQ(ring.count, 32u);
    EXPECT_EQ(ring.start, 1u);
    EXPECT_EQ(TakeFootprintSlot(&ring), &ring.prints[1]);
    EXPECT_EQ(ring.start, 2u);
    ring.start = 31;
    EXPECT_EQ(TakeFootprintSlot(&ring), &ring.prints[31]);
    EXPECT_EQ(ring.start, 0u);
}

// The shapes: 3.8 by 1.65 round the foot, a hair above the player's ground,
// the hunters' prints on the right half of the texture and the bat's on the
// left, the two feet mirrored. A player turned 0x8000 about Y has the shape's
// own axes; one at angle 0 has them reversed.
TEST_F(FootprintTest, APrintIsItsCharactersShapeRoundTheFoot) {
    const float h = 250.5f / 255.0f, b = 123.0f / 255.0f;
    struct Case {
        int8_t character;
        int side;
        float u[4];
    } const cases[] = {
        {4, 0, {h, 0.5f, h, 0.5f}},  {4, 1, {0.5f, h, 0.5f, h}}, {15, 0, {h, 0.5f, h, 0.5f}},
        {15, 1, {0.5f, h, 0.5f, h}}, {5, 0, {b, 0.0f, b, 0.0f}}, {5, 1, {0.0f, b, 0.0f, b}},
    };
    const float sx[4] = {-1.9f, -1.9f, 1.9f, 1.9f}, sz[4] = {-0.825f, 0.825f, -0.825f, 0.825f};
    const float v[4] = {1.0f, 1.0f, 3.0f / 255.0f, 3.0f / 255.0f};
    for (const Case& c : cases) {
        for (int32_t turn : {0x8000, 0}) {
            SCOPED_TRACE(testing::Message() << int(c.character) << " side " << c.side << " turn " << turn);
            TestPlayer p(c.character);
            p.object.pos = {10.0f, 5.0f, -20.0f};
            p.object.ang.y = turn;
            p.Foot(kFootA) = {12.0f, 7.0f, -18.0f};
            p.Foot(kFootB) = {8.0f, 4.5f, -21.0f};
            Use(&p);
            FootprintRecord print{};
            BuildFootprintQuad(0, &print, c.side);
            const VxVector& foot = p.Foot(c.side == 0 ? kFootB : kFootA);
            const float sign = turn == 0x8000 ? 1.0f : -1.0f;
            EXPECT_EQ(print.side, uint32_t(c.side));
            for (int i = 0; i < 4; ++i) {
                const VxTexturedVertex3D& q = print.vertices[i];
                EXPECT_NEAR(q.x, foot.x + sign * sx[i], 1e-3f) << i;
                EXPECT_NEAR(q.y, 5.01f, 1e-3f) << i;
                EXPECT_NEAR(q.z, foot.z + sign * sz[i], 1e-3f) << i;
                EXPECT_FLOAT_EQ(q.u, c.u[i]) << i;
                EXPECT_FLOAT_EQ(q.v, v[i]) << i;
                EXPECT_EQ(q.color, 0xFFFFFFFFu) << i;
            }
        }
    }
    // Any other character leaves the print as it was.
    for (int8_t other : {0, 1, 2, 3, 6, 7, 16}) {
        TestPlayer p(other);
        p.Foot(kFootB) = {1.0f, 0.0f, 1.0f};
        Use(&p);
        FootprintRecord print;
        std::memset(&print, 0x5A, sizeof print);
        FootprintRecord before = print;
        BuildFootprintQuad(0, &print, 0);
        EXPECT_EQ(std::memcmp(&print, &before, sizeof print), 0) << int(other);
    }
}

// A fresh print glows in the shimmer colour times the fresh age colour
// (c2 = 0xFFFFE0FF less 1/32 of the way to 0x05FFFFFF); the print that a
// 33rd replaced is gone, and the oldest of the full ring (c2 = 0x05FFFFFF,
// alpha 5) is near black while the newest glows.
TEST_F(FootprintTest, AFreshPrintGlowsAndTheOldestOfAFullRingIsNearBlack) {
    TestPlayer p(4);
    Use(&p);
    Task* task = CreateObjectAsiato(nullptr, 0);
    ASSERT_NE(task, nullptr);
    FootprintRing* ring = FootprintRingOf(task);
    ASSERT_NE(ring, nullptr);
    auto printAt = [&](float x) {
        p.Foot(kFootB) = {x, 0.0f, 0.0f};
        BuildFootprintQuad(0, TakeFootprintSlot(ring), 0);
    };
    printAt(0.0f);
    // Over grey the glow adds to what lies behind (a plain blend would darken
    // it).
    const uint32_t grey = 0x303030u;
    for (uint32_t f : {0u, 7u, 40u}) {
        SCOPED_TRACE(f);
        const std::vector<uint8_t> frame = Shoot(task, f, grey);
        const uint32_t want = Glow(PrintColour(f, 0, 1), 0xFFFFFFFFu, grey);
        EXPECT_TRUE(modeltest::Near(GroundPixel(frame, 0.0f), want, 6))
            << std::hex << GroundPixel(frame, 0.0f) << " want " << want;
        EXPECT_GT((want >> 8) & 0xFF, 0x90u);  // a visible glow
        EXPECT_TRUE(modeltest::Near(GroundPixel(frame, 8.0f), grey, 2));
    }
    // Print 2 on the left, 3 to 32 far away, 33 on the right: the 33rd takes
    // print 1's slot, print 2 is now the oldest.
    printAt(-8.0f);
    for (int i = 3; i <= 32; ++i) printAt(4000.0f);
    printAt(8.0f);
    ASSERT_EQ(ring->count, 32u);
    ASSERT_EQ(ring->start, 1u);
    const uint32_t f = 3;
    const std::vector<uint8_t> frame = Shoot(task, f);
    const uint32_t newest = Glow(PrintColour(f, 31, 1), 0xFFFFFFFFu);
    EXPECT_TRUE(modeltest::Near(GroundPixel(frame, 8.0f), newest, 6)) << std::hex << GroundPixel(frame, 8.0f);
    const uint32_t oldest = GroundPixel(frame, -8.0f);
    for (int s = 0; s < 24; s += 8) EXPECT_LE((oldest >> s) & 0xFF, 6u) << std::hex << oldest;
    EXPECT_TRUE(modeltest::Near(GroundPixel(frame, 0.0f), 0u, 2));
    FreeTask(task);
}

// Which steps leave a print: only the digger family and the bat, only on the
// ground with the feet tracked, only with the foot's normal within about 25.8
// degrees of the player's up (dot product 0.9). Characters of kind 15 or 16
// print with the x texture (red here).
TEST_F(FootprintTest, OnlyHuntersAndTheBatOnFlatGroundLeaveVisiblePrints) {
    enum Want { kNone, kWhite, kRed };
    struct Case {
        int8_t character, kind;
        uint16_t flags;
        uint32_t frameWord;
        float normalY;
        Want want;
    } const cases[] = {
        {4, 0, 1, kPlayerFootstepFlag, 1.0f, kWhite}, {15, 0, 2, kPlayerFootstepFlag, 1.0f, kWhite},
        {5, 0, 1, kPlayerFootstepFlag, 1.0f, kWhite}, {4, 15, 1, kPlayerFootstepFlag, 1.0f, kRed},
        {5, 16, 1, kPlayerFootstepFlag, 1.0f, kRed},  {0, 0, 1, kPlayerFootstepFlag, 1.0f, kNone},
        {1, 0, 1, kPlayerFootstepFlag, 1.0f, kNone},  {2, 0, 1, kPlayerFootstepFlag, 1.0f, kNone},
        {3, 0, 1, kPlayerFootstepFlag, 1.0f, kNone},  {6, 0, 1, kPlayerFootstepFlag, 1.0f, kNone},
        {4, 0, 0, kPlayerFootstepFlag, 1.0f, kNone},  {4, 0, 1, 0, 1.0f, kNone},
        {4, 0, 1, kPlayerFootstepFlag, 0.89f, kNone}, {4, 0, 1, kPlayerFootstepFlag, 0.91f, kWhite},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "character " << int(c.character) << " kind " << int(c.kind) << " flags "
                                        << c.flags << " normal " << c.normalY);
        TestPlayer p(c.character, c.kind);
        // The feet start far off; foot B then comes down under the body and
        // foot A stays out (dA > dB: foot B's turn).
        p.Foot(kFootA) = {0.0f, 0.0f, -900.0f};
        p.Foot(kFootB) = {0.0f, 0.0f, -900.0f};
        Use(&p);
        Task* task = CreateObjectAsiato(nullptr, 0);
        ASSERT_NE(task, nullptr);
        p.object.flags = c.flags;
        p.work.frameWord = c.frameWord;
        p.Normal(kFootB) = {0.0f, c.normalY, std::sqrt(1.0f - c.normalY * c.normalY)};
        p.Foot(kFootB) = {0.0f, 0.0f, 0.0f};
        p.Foot(kFootA) = {0.0f, 0.0f, 3.0f};
        task->exec(task);
        const uint32_t pixel = GroundPixel(Shoot(task, 0), 0.0f);
        const uint32_t r = (pixel >> 16) & 0xFF, g = (pixel >> 8) & 0xFF;
        switch (c.want) {
            case kNone: EXPECT_TRUE(modeltest::Near(pixel, 0u, 2)) << std::hex << pixel; break;
            case kWhite: EXPECT_TRUE(r > 0x60 && g > 0x60) << std::hex << pixel; break;
            case kRed: EXPECT_TRUE(r > 0x60 && g < 0x08) << std::hex << pixel; break;
        }
        FreeTask(task);
    }
}

// A foot prints again only after moving more than the spacing (4.0) from its
// last print, and only while it is the nearer foot.
TEST_F(FootprintTest, AFootPrintsAgainOnlyPastTheSpacingAndWhenNearer) {
    TestPlayer p(4);
    p.Foot(kFootA) = {0.0f, 0.0f, 0.0f};
    p.Foot(kFootB) = {0.0f, 0.0f, 0.0f};
    Use(&p);
    Task* task = CreateObjectAsiato(nullptr, 0);
    ASSERT_NE(task, nullptr);
    FootprintRing* ring = FootprintRingOf(task);
    struct Step {
        VxVector a, b;
        uint32_t count;  // prints after the step
        uint32_t lastSide;
    } const steps[] = {
        {{0, 0, 2}, {0, 0, 0}, 0, 0},     // foot B nearer but not moved
        {{0, 0, 5}, {0, 0, 3.9f}, 0, 0},  // 3.9 from its last print
        {{0, 0, 5}, {0, 0, 4.1f}, 1, 0},  // past the spacing: foot B prints
        {{0, 0, 4.5f}, {0, 0, 9}, 2, 1},  // foot A nearer and 4.5 from its start
        {{0, 0, 4.5f}, {0, 0, 9}, 2, 1},  // nothing moved
        {{0, 0, 20}, {0, 0, 20}, 2, 1},   // equally far: neither is nearer
    };
    for (const Step& s : steps) {
        p.Foot(kFootA) = s.a;
        p.Foot(kFootB) = s.b;
        task->exec(task);
        EXPECT_EQ(ring->count, s.count);
        if (ring->count > 0) {
            EXPECT_EQ(ring->prints[ring->count - 1].side, s.lastSide);
        }
    }
    FreeTask(task);
}

// The task's end frees the print buffer; no player or no memory makes no task
// and keeps nothing; with a parent the task is its child.
TEST_F(FootprintTest, TheEndFreesTheBufferAndFailuresKeepNothing) {
    EXPECT_EQ(CreateObjectAsiato(nullptr, 0), nullptr);  // no player
    EXPECT_EQ(CreateObjectAsiato(nullptr, -1), nullptr);
    EXPECT_EQ(CreateObjectAsiato(nullptr, kPlayerSlotCount), nullptr);
    TestPlayer p(5);
    Use(&p);
    int allowed = 0;
    for (; allowed < 8; ++allowed) {
        SetAllocationFailureAfter(allowed);
        Task* t = CreateObjectAsiato(nullptr, 0);
        SetAllocationFailureAfter(-1);
        if (t != nullptr) FreeTask(t);
        SweepDeferredFree(1);
        EXPECT_EQ(GameBlocksHeld(), held_) << allowed;
        if (t != nullptr) break;
    }
    EXPECT_GE(allowed, 2);  // the task, its work and the buffer
    EXPECT_LT(allowed, 8);
    Task* parent = CreateTask(1, &EmptyFunction, "parent");
    ASSERT_NE(parent, nullptr);
    Task* child = CreateObjectAsiato(parent, 0);
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->parent, parent);
    EXPECT_NE(FootprintRingOf(child), nullptr);
    Task* plain = CreateObjectAsiato(nullptr, 0);
    ASSERT_NE(plain, nullptr);
    EXPECT_STREQ(plain->name, "ObjectAsiatoExec");
    FreeTask(plain);
    FreeTask(parent);
    SweepDeferredFree(1);
    EXPECT_EQ(GameBlocksHeld(), held_);
}

}  // namespace
