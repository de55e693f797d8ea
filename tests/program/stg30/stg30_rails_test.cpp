// The space stages' placed grind rails driven frame by frame with stand-in
// players: the straight rail's length selector (negative values taken
// unsigned), the curved rail's world points against this test's own working
// of the placement turns and the flip rule, a player entering the rail's
// widened box being put on the rail, the curved pieces being solid only
// within their solids' radius + 15, and a freed piece leaving no rail, no
// rail child and no rider on freed points.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "port/render/render_device.h"
#include "port/vx_dlist.h"
#include "port/vx_math.h"
#include "port/vx_mesh.h"
#include "port/vx_object.h"
#include "port/vx_texlist.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/memory.h"
#include "src/kernel/task.h"
#include "src/kernel/world_freeze.h"
#include "src/land/land.h"
#include "src/land/pathctrl.h"
#include "src/player/key_anim.h"
#include "src/player/player.h"
#include "src/player/player_flags.h"
#include "src/player/player_path.h"
#include "src/stg30/grind_rails.h"
#include "src/stg30/space_data.h"
#include "tests/support/low_object.h"
#include "tests/support/scenery_scene.h"
#include "tests/support/stage_draw_scene.h"
#include "tools/fixture/model_writer.h"

namespace {

using namespace stg30;
using namespace Ostrel::RenderCore;

constexpr VxVector kStg30RailAt = {100.0f, 40.0f, -60.0f};

class Stg30RailsTest : public scenerytest::SceneryScene {
protected:
    void SetUp() override {
        SceneryScene::SetUp();
        if (HasFatalFailure()) return;
        CurrentStage = 30;
        for (auto& o : Stg30SpaceOverride) o = nullptr;
        for (auto& o : Stg40SpaceOverride) o = nullptr;
        solidGB_.node.child = &solidB_.node;
        Stg30SpaceOverride[int(SpaceData::RailGSolid)] = &solidG_.node;
        Stg30SpaceOverride[int(SpaceData::RailGBSolid)] = &solidGB_.node;
        // Player 0 away from every rail, within the placements' range.
        player_->objectWork->pos = {kStg30RailAt.x, kStg30RailAt.y + 300.0f, kStg30RailAt.z};
    }
    void TearDown() override {
        FreeEverything();
        for (auto& o : Stg30SpaceOverride) o = nullptr;
        SceneryScene::TearDown();
    }
    Task* Loaded(TaskCallback load, VxVector at, VxAngle3 ang, float px = 0.0f, float py = 0.0f,
                 uint32_t works = kTaskWorkObject) {
        Task* t = Place(load, at, ang, works);
        t->objectWork->scale = {px, py, 0.0f};
        t->exec(t);
        return t;
    }
    static const PathPoint* Points(const PathRecord* rail) { return static_cast<const PathPoint*>(rail->points.get()); }

    // The solids: radius 53.85 (GLIND), 68.85 (GLIND_B) and its B part 29.73.
    scenerytest::SolidSquare solidG_{10.0f, 0.0f, 53.85f};
    scenerytest::SolidSquare solidGB_{10.0f, 0.0f, 68.85f};
    scenerytest::SolidSquare solidB_{5.0f, 0.0f, 29.73f};
};

int16_t RailTestWrap(int32_t a) { return static_cast<int16_t>(static_cast<uint16_t>(a & 0xFFFF)); }

// GLINDRB's parameter x, truncated and read unsigned, modulo 3: 0, 1, 2 are
// the 100, 150 and 200 rails, 3 and 4 the first two again, -1 (0xFFFFFFFF)
// and -2 (0xFFFFFFFE) are 0 and 2 modulo 3. The rail lies along x through
// the placement, from +L/2 to -L/2.
TEST_F(Stg30RailsTest, TheStraightRailsLengthFollowsItsSelectorReadUnsigned) {
    struct Case {
        float parameter;
        float length;
    };
    const Case cases[] = {{0, 100}, {1, 150}, {2, 200}, {3, 100}, {4, 150}, {-1, 100}, {-2, 200}, {4.9f, 150}};
    for (const Case& c : cases) {
        Task* t = Loaded(&LoadGlindRB, kStg30RailAt, {0, 0, 0}, c.parameter);
        ASSERT_EQ(t->exec, &GlindRBExec);
        const PathRecord* rail = GlindRailOf(t);
        ASSERT_NE(rail, nullptr) << c.parameter;
        EXPECT_EQ(rail->totalLength, c.length) << c.parameter;
        ASSERT_EQ(rail->count, 2);
        EXPECT_EQ(Points(rail)[0].length, c.length);
        EXPECT_NEAR(Points(rail)[0].position.x, kStg30RailAt.x + c.length / 2, 1e-3) << c.parameter;
        EXPECT_NEAR(Points(rail)[1].position.x, kStg30RailAt.x - c.length / 2, 1e-3) << c.parameter;
        EXPECT_NEAR(Points(rail)[1].position.y, kStg30RailAt.y, 1e-4);
        EXPECT_NEAR(Points(rail)[1].position.z, kStg30RailAt.z, 1e-4);
        EXPECT_NE(GlindRailChild(t), nullptr) << "the rail's child of the common rail kind";
        FreeTask(t);
    }
}

// The curved rail's 13 points at angle x 0 and 0x8000 and tilted placements:
// each position is the template's through translate, rotate z, y, x; each
// angle pair the x and z of the point's turned matrix read in Y-X-Z order,
// then made continuous as the rail is walked (worked out here).
TEST_F(Stg30RailsTest, TheCurvedRailsPointsFollowThePlacementAndTheFlipRule) {
    // The last two turn the curve through the Y-X-Z reading's branch: their
    // raw pairs jump and the flip rule takes over.
    const VxAngle3 placements[] = {{0, 0, 0},       {0x8000, 0, 0},      {0x8000, 0x2000, 0x1000},
                                   {0, 0, -0x1000}, {0x3000, 0x6000, 0}, {0x3000, 0x6000, 0x2000}};
    const PathPoint tmpl[13] = {
        {0, -15723, 6.241f, {5.25f, 0, 0}},        {0, -12626, 6.047f, {5.25f, 6.24f, 0}},
        {0, -6984, 6.598f, {3.0f, 11.86f, 0}},     {0, -2166, 7.243f, {-2.65f, 15.25f, 0}},
        {0, -1665, 5.791f, {-9.9f, 15.25f, 0}},    {0, -4903, 6.104f, {-15.61f, 16.2f, 0}},
        {0, -9815, 6.104f, {-21.07f, 18.93f, 0}},  {0, -13909, 5.791f, {-23.8f, 24.39f, 0}},
        {0, -15148, 47.137f, {-24.75f, 30.1f, 0}}, {0, -12358, 6.162f, {-24.75f, 77.24f, 0}},
        {0, -6150, 6.162f, {-27.04f, 82.96f, 0}},  {0, -1323, 7.241f, {-32.76f, 85.25f, 0}},
        {0, -1323, 0.0f, {-40.0f, 85.25f, 0}},
    };
    int flippedPlacements = 0;
    for (const VxAngle3& a : placements) {
        Task* t = Loaded(&LoadGlind, kStg30RailAt, a, 0.0f, 0.0f, kTaskWorkObject | kTaskWorkVelocity);
        const PathRecord* rail = GlindRailOf(t);
        ASSERT_NE(rail, nullptr);
        ASSERT_EQ(rail->count, 13);
        EXPECT_FLOAT_EQ(rail->totalLength, 116.62f);
        const PathPoint* got = Points(rail);
        VxMatrix m;
        vxIdentityMatrix(&m);
        vxTranslate(&m, kStg30RailAt.x, kStg30RailAt.y, kStg30RailAt.z);
        if (a.z != 0) vxRotateZ(&m, a.z);
        if (a.y != 0) vxRotateY(&m, a.y);
        if (a.x != 0) vxRotateX(&m, a.x);
        bool flipX = false, flipZ = false, flipped = false;
        int32_t px = 0, pz = 0;
        for (int i = 0; i < 13; ++i) {
            VxMatrix turn = m;
            vxRotateZ(&turn, tmpl[i].angleY);
            int32_t x = 0, y = 0, z = 0;
            MatrixToAnglesYXZ(&turn, &x, &y, &z);
            x = RailTestWrap(x), z = RailTestWrap(z);
            if (flipX) x = RailTestWrap(x - 0x8000), z = RailTestWrap(0x8000 - z);
            if (flipZ) x = RailTestWrap(0x8000 - x), z = RailTestWrap(z - 0x8000);
            if (i > 0) {
                const int32_t dx = RailTestWrap(x - px), dz = RailTestWrap(z - pz);
                if (std::abs(dx) > 0x3000) {
                    flipX = true, flipZ = false, flipped = true;
                    x = RailTestWrap(x - 0x8000), z = RailTestWrap(0x8000 - z);
                } else if (std::abs(dz) > 0x3000) {
                    flipZ = true, flipX = false, flipped = true;
                    x = RailTestWrap(0x8000 - x), z = RailTestWrap(z - 0x8000);
                }
            }
            px = x, pz = z;
            EXPECT_EQ(got[i].angleX, x) << "point " << i << " at angle x " << a.x;
            EXPECT_EQ(got[i].angleY, z) << "point " << i << " at angle x " << a.x;
            EXPECT_EQ(got[i].length, tmpl[i].length);
            VxVector want;
            VxVector local = tmpl[i].position;
            vxTransformPoint(&m, &want, &local);
            EXPECT_NEAR(got[i].position.x, want.x, 1e-3) << i;
            EXPECT_NEAR(got[i].position.y, want.y, 1e-3) << i;
            EXPECT_NEAR(got[i].position.z, want.z, 1e-3) << i;
        }
        if (flipped) ++flippedPlacements;
        FreeTask(t);
    }
    // The tilted placements' raw pairs jump somewhere along the curve.
    EXPECT_GE(flippedPlacements, 1);
    // At angle x 0 with no turn the positions are the template's moved.
    Task* t = Loaded(&LoadGlind, kStg30RailAt, {0, 0, 0}, 0.0f, 0.0f, kTaskWorkObject | kTaskWorkVelocity);
    EXPECT_NEAR(Points(GlindRailOf(t))[12].position.x, kStg30RailAt.x - 40.0f, 1e-4);
    EXPECT_NEAR(Points(GlindRailOf(t))[12].position.y, kStg30RailAt.y + 85.25f, 1e-4);
}

// The rail child takes its box on its first frame and then puts a player on
// the rail when he is inside the box widened by 50 and near the rail: not
// while he is above it out of reach, at once when he comes to it.
TEST_F(Stg30RailsTest, APlayerComingToTheRailIsPutOnIt) {
    Task* t = Loaded(&LoadGlindRB, kStg30RailAt, {0, 0, 0}, 0.0f, 0.0f);
    const PathRecord* rail = GlindRailOf(t);
    ASSERT_NE(rail, nullptr);
    // Inside the widened box (49 above the rail) but far from the line.
    player_->objectWork->pos = {kStg30RailAt.x + 10.0f, kStg30RailAt.y + 49.0f, kStg30RailAt.z};
    for (int f = 0; f < 20; ++f) Step();
    EXPECT_EQ(works_[0].path, nullptr);
    EXPECT_NE(player_->objectWork->nextAction, kPlayerRequestRailGrind);
    Task* child = GlindRailChild(t);
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->exec, &RailPathExec) << "its first frame made the box";
    const PathWork* work = PathWorkOf(child);
    EXPECT_NEAR(work->boxMax.x, kStg30RailAt.x + 50.0f + 50.0f, 1e-3);
    EXPECT_NEAR(work->boxMin.y, kStg30RailAt.y - 50.0f, 1e-3);
    // Onto the rail, 3 above its line, 20 from its first point.
    player_->objectWork->pos = {kStg30RailAt.x + 30.0f, kStg30RailAt.y + 3.0f, kStg30RailAt.z};
    Step();
    EXPECT_EQ(works_[0].path, rail);
    EXPECT_EQ(player_->objectWork->nextAction, kPlayerRequestRailGrind);
    EXPECT_NEAR(works_[0].pathDistance, 20.0f, 1e-3);
}

// The straight rail's lamp phase grows by 640 a frame; on stage 30 it holds
// while the world is frozen, on stage 40 it runs on.
TEST_F(Stg30RailsTest, TheLampPhaseHoldsFrozenOnlyOnStage30) {
    struct Case {
        int16_t stage;
        uint8_t freeze;
        uint16_t after3;
    };
    const Case cases[] = {{30, 0, 1920}, {30, 1, 0}, {40, 0, 1920}, {40, 1, 1920}};
    for (const Case& c : cases) {
        CurrentStage = c.stage;
        Task* t = Loaded(&LoadGlindRB, kStg30RailAt, {0, 0, 0});
        FreezeByte = c.freeze;
        for (int f = 0; f < 3; ++f) Step();
        FreezeByte = 0;
        EXPECT_EQ(t->objectWork->spare, c.after3) << c.stage << " frozen " << int(c.freeze);
        FreeTask(t);
    }
}

// Solid (flag 0x100) only while a player is within the solid's radius + 15
// of the piece's centre: 68.85 for GLIND, 83.85 for GLIND_B and 44.73 for
// its B part; the dynamic collision entries' size classes go by the same
// sums (above 30: 0x40000001, the B part 0x40400001).
TEST_F(Stg30RailsTest, TheCurvedPiecesAreSolidOnlyWithinTheirRadiusPlus15) {
    struct Case {
        TaskCallback load;
        float reach;
    };
    const Case cases[] = {{&LoadGlind, 68.85f}, {&LoadGlindB, 83.85f}};
    for (const Case& c : cases) {
        Task* t = Loaded(c.load, kStg30RailAt, {0, 0x4000, 0}, 0.0f, 0.0f, kTaskWorkObject | kTaskWorkVelocity);
        ASSERT_EQ(t->exec, &GlindExec);
        EXPECT_EQ(AttributeOf(t), 0x40000001u);
        for (float d : {c.reach - 0.05f, c.reach + 0.05f, c.reach - 0.05f}) {
            player_->objectWork->pos = {kStg30RailAt.x, kStg30RailAt.y, kStg30RailAt.z + d};
            Step();
            EXPECT_EQ((t->objectWork->flags & 0x100) != 0, d < c.reach) << c.reach << " at " << d;
        }
        if (c.load == &LoadGlindB) {
            Task* part = t->child;
            while (part != nullptr && part->exec != &GlindB2Exec) part = part->next;
            ASSERT_NE(part, nullptr) << "the B part's child runs its exec";
            EXPECT_EQ(AttributeOf(part), 0x40400001u);
            player_->objectWork->pos = {kStg30RailAt.x + 44.7f, kStg30RailAt.y, kStg30RailAt.z};
            Step();
            EXPECT_NE(part->objectWork->flags & 0x100, 0);
            player_->objectWork->pos = {kStg30RailAt.x + 44.8f, kStg30RailAt.y, kStg30RailAt.z};
            Step();
            EXPECT_EQ(part->objectWork->flags & 0x100, 0);
        }
        FreeTask(t);
        EXPECT_EQ(EntryOf(t), nullptr) << "the solids leave the dynamic list";
    }
}

// A piece freed by its range while a player grinds its rail: the rail child
// and the world rail go, the player is let go of the rail (he reads no
// freed points), and no block is left.
TEST_F(Stg30RailsTest, ARangeFreeLeavesNoRailNoChildAndNoRiderOnIt) {
    for (TaskCallback load : {&LoadGlindRB, &LoadGlind}) {
        player_->objectWork->pos = {kStg30RailAt.x, kStg30RailAt.y + 300.0f, kStg30RailAt.z};
        const size_t before = GameBlocksHeld();
        Task* t = Loaded(load, kStg30RailAt, {0, 0, 0}, 1.0f, 0.0f, kTaskWorkObject | kTaskWorkVelocity);
        const PathRecord* rail = GlindRailOf(t);
        ASSERT_NE(rail, nullptr);
        const VxVector onRail = Points(rail)[0].position;
        player_->objectWork->pos = {onRail.x, onRail.y + 2.0f, onRail.z};
        Step();
        Step();
        ASSERT_EQ(works_[0].path, rail);
        player_->objectWork->flags = uint16_t(player_->objectWork->flags | kPlayerFlagAutoRun);
        // The player far away: the next frame frees the piece.
        player_->objectWork->pos = {kStg30RailAt.x + 5000.0f, kStg30RailAt.y, kStg30RailAt.z};
        Step();
        Step();
        SweepDeferredFree(1);
        EXPECT_FALSE(TaskAlive(t));
        EXPECT_EQ(works_[0].path, nullptr) << "let go of the freed rail";
        EXPECT_EQ(player_->objectWork->flags & kPlayerFlagAutoRun, 0);
        EXPECT_EQ(GameBlocksHeld(), before) << "no rail, path work or record left";
        for (int f = 0; f < 3; ++f) Step();
    }
}

// ---- The strip's scroll, by pixels

constexpr uint32_t kStripLeft = 0xFFE02020u, kStripRight = 0xFF2040E0u;

// An 8 x 1 texture, its left half red and its right half blue, repeating,
// as texture 0 of a list below 4 GiB.
struct Stg30StripTexture {
    RenderTexture texture;
    VxTexInfo info{};
    struct Records {
        VxTexTableEntry entry;
        VxTexName name;
        VxTexlist list;
    };
    lowtest::LowObject<Records> records;
    VxTexlist& list = records->list;
    Stg30StripTexture() {
        EXPECT_TRUE(texture.Create(1, 8, 1, 1, kFormatA8R8G8B8, 1, kPoolManaged, 0));
        LockRecord lr;
        EXPECT_TRUE(texture.Lock(0, &lr, kLockNone));
        uint32_t row[8];
        for (int x = 0; x < 8; ++x) row[x] = x < 4 ? kStripLeft : kStripRight;
        std::memcpy(lr.bits, row, sizeof row);
        texture.Unlock();
        info.globalIndex = 101;
        info.desc.sourceFormat = 5;
        info.desc.width = 8;
        info.desc.height = 1;
        info.desc.texture = &texture;
        records->entry.palette = -1;
        records->entry.info = &info;
        records->name.entry = &records->entry;
        list.textures = &records->name;
        list.count = 1;
    }
};

// A textured quad x -1..1, y -0.5..0.5 facing the camera, its u running 0 to
// 255 (one whole texture: stored coordinates count 1/255) from left to
// right, white vertex colours times texture 0 of the current list,
// repeating.
struct Stg30StripQuad {
    struct Parts {
        float positions[12] = {-1.0f, 0.5f, 0, -1.0f, -0.5f, 0, 1.0f, 0.5f, 0, 1.0f, -0.5f, 0};
        uint8_t colours[16] = {255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255};
        int16_t uv[8] = {0, 0, 0, 255, 255, 0, 255, 255};
        VxMeshAttr attrs[4];
        VxMesh mesh;
        VxMeshModel model;
        VxObject node;
    };
    lowtest::LowObject<Parts> parts;
    lowtest::LowVector<VxMeshParam> params;
    lowtest::LowVector<uint8_t> dlist;
    VxObject& node = parts->node;
    Stg30StripQuad() {
        Parts& p = *parts;
        auto param = [](uint8_t type, uint32_t data) {
            VxMeshParam q{};
            q.type = type;
            q.data = data;
            return q;
        };
        const uint32_t repeat = (uint32_t(kVxWrapRepeat) << 18) | (uint32_t(kVxWrapRepeat) << 16);
        params = {param(0, (1u << 16) | (1u << 12) | (4u << 8)),
                  param(0, (3u << 16) | (1u << 12) | (10u << 8)),
                  param(0, (5u << 16) | (1u << 12) | (3u << 8)),
                  param(1, (3u << 2) | (3u << 6) | (3u << 10)),
                  param(2, 1u | 0x100u | 0x800u | (1u << 4)),
                  param(8, repeat),
                  param(9, 0),
                  param(10, (4u << 4) | 10u)};
        p.attrs[0] = {kVxMeshAttrPosition, 12, sizeof p.positions, 0, p.positions, 0};
        p.attrs[1] = {kVxMeshAttrColor0, 4, sizeof p.colours, 0, p.colours, 0};
        p.attrs[2] = {kVxMeshAttrTex0, 4, sizeof p.uv, 0, p.uv, 0};
        p.attrs[3].attr = kVxMeshAttrEnd;
        dlist = lowtest::ToLow(
            fixture::DisplayList({2, 2, 2}).Strip({{0, 0, 0}, {1, 1, 1}, {2, 2, 2}, {3, 3, 3}}).Finish());
        p.mesh = {params.data(), uint32_t(params.size()), dlist.data(), uint32_t(dlist.size())};
        p.model.attrs = p.attrs;
        p.model.opaque = &p.mesh;
        p.model.opaqueCount = 1;
        p.model.r = 1.2f;
        p.node.model = &p.model;
        p.node.scl[0] = p.node.scl[1] = p.node.scl[2] = 1.0f;
    }
};

class Stg30RailStripDrawTest : public stagetest::StageDrawScene<Stg30SpaceOverride> {
protected:
    void SetUp() override {
        StageDrawScene::SetUp();
        if (HasFatalFailure()) return;
        CurrentStage = 30;
    }
    void TearDown() override {
        StageFrameCounter = 0;
        StageDrawScene::TearDown();
    }
};

// The strip's texture moves along u by (p x f) mod 512 (255 a whole texture
// here): an eighth of the way along the strip shows the left half of the
// texture at frame 0, the right half after half a texture (p 4, f 32: 128),
// one and a half (f 96: 384) and 640 mod 512 = 128 (p 5, f 128); the left
// half after about a whole one (f 64: 256), after 512 mod 512 = 0 (f 128)
// and after 40,000 mod 512 = 64 (p 100, f 400: a quarter on, where 40,000
// itself, as a 16-bit offset, would come to the right half). With p 0 it
// never moves. The rail body (a quad beside it) is drawn too.
TEST_F(Stg30RailStripDrawTest, TheStripScrollsByTheSpeedTimesTheFrameMod512) {
    Stg30StripTexture texture;
    Stg30StripQuad strip;
    stagetest::ColourQuadNode body(0.6f, 1.0f, 0.6f, 1.0f, 40, 200, 40);
    body.node.child = &strip.node;
    Stg30SpaceOverride[int(SpaceData::RailG)] = &body.node;
    Stg30SpaceOverride[int(SpaceData::RailGList)] = &texture.list;
    Task* t = CreateTaskWithWorks(kTaskWorkObject, 2, &EmptyFunction, "glind");
    ASSERT_NE(t, nullptr);
    t->objectWork->nextAction = 0;  // GLIND
    struct Case {
        float speed;
        uint32_t frame;
        bool right;
    };
    const Case cases[] = {{4, 0, false},  {4, 32, true},     {4, 64, false}, {4, 96, true},   {4, 128, false},
                          {5, 128, true}, {100, 400, false}, {0, 32, false}, {0, 1000, false}};
    for (const Case& c : cases) {
        t->objectWork->scale.x = c.speed;
        StageFrameCounter = c.frame;
        const std::vector<uint8_t> frame = Draw(&GlindDisplay, t);
        const uint32_t want = (c.right ? kStripRight : kStripLeft) & 0x00FFFFFFu;
        EXPECT_TRUE(modeltest::Near(At(frame, -0.75f, -0.2f), want, 12))
            << std::hex << At(frame, -0.75f, -0.2f) << " speed " << c.speed << " frame " << std::dec << c.frame;
        EXPECT_TRUE(modeltest::Near(At(frame, 0.8f, 0.8f), 0x28C828u, 12)) << "the body";
    }
    FreeTask(t);
}

// The straight rail's lamps tinted from 0xFF303030 to white by
// (1 + sin(phase)) / 2: white at a quarter turn, 0x303030 at three
// quarters, halfway (0x30 + 0xCF / 2 a channel) at 0; with the body and the
// strip drawn beside them.
TEST_F(Stg30RailStripDrawTest, TheStraightRailsLampsPulseBetweenDimAndWhite) {
    stagetest::ColourQuadNode body(-1.0f, -0.6f, 0.6f, 1.0f, 40, 200, 40);
    stagetest::ColourQuadNode strip(-0.4f, 0.0f, 0.6f, 1.0f, 200, 40, 200);
    stagetest::ColourQuadNode lamps(-0.3f, 0.3f, -0.3f, 0.3f, 255, 255, 255);
    body.node.child = &strip.node;
    strip.node.sibling = &lamps.node;
    for (SpaceData item : {SpaceData::RailR0, SpaceData::RailR1, SpaceData::RailR2})
        Stg30SpaceOverride[int(item)] = &body.node;
    Task* t = CreateTaskWithWorks(kTaskWorkObject, 2, &EmptyFunction, "glindrb");
    ASSERT_NE(t, nullptr);
    struct Case {
        uint16_t phase;
        int grey;
    };
    const Case cases[] = {{0x4000, 0xFF}, {0xC000, 0x30}, {0, 0x30 + 0xCF / 2}};
    for (const Case& c : cases) {
        t->objectWork->spare = c.phase;
        const std::vector<uint8_t> frame = Draw(&GlindRBDisplay, t);
        EXPECT_TRUE(stagetest::NearGrey(At(frame, 0.0f, 0.0f), c.grey, 4))
            << std::hex << At(frame, 0.0f, 0.0f) << " at phase " << c.phase;
        EXPECT_TRUE(modeltest::Near(At(frame, -0.8f, 0.8f), 0x28C828u, 12)) << "the body";
        EXPECT_TRUE(modeltest::Near(At(frame, -0.2f, 0.8f), 0xC828C8u, 12)) << "the strip";
    }
    FreeTask(t);
}

}  // namespace
