// Stage 24's tank with valves, driven frame by frame with a stand-in player
// and the valves' hit flags set directly: the four valves at their points
// (heading 0: (0, 28.5, -15), (-15, 13.5, -7.5), (0, -1.5, 0), (15, 13.5,
// 7.5); at other headings those points turned about Y with the model) as
// class-2 targets; a broken valve's flash, kick and the glow frame by frame;
// one break sound for two valves broken in one frame; the burst of the
// fourth (15 pieces, +20, the break sound of kind 3, pulses of strength 5,
// value 55 on the pulse task's frames 1 and 11, gone for good); the kept
// mask (0x0F: respawned, it bursts at once) and the destructor's freeing of
// the bounce record with its slot cleared; and the drawn body in its glow,
// lifted by 13.5 and by the bounce's |oy| (pixels).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <list>
#include <vector>

#include "port/qtx_datadll.h"
#include "port/vx_dlist.h"
#include "port/vx_mesh.h"
#include "port/vx_object.h"
#include "src/kernel/particlecore.h"
#include "src/kernel/vx_sortqueue.h"
#include "src/object/crash3d.h"
#include "src/object/ef_flash.h"
#include "src/object/enemy_work.h"
#include "src/object/o_break.h"
#include "src/object/set.h"
#include "src/player/score.h"
#include "src/sound/sound.h"
#include "src/stagecommon/capsule_bomb.h"
#include "src/stg24/o_tank.h"
#include "src/stg24/stg24_data.h"
#include "tests/support/effect_scene.h"
#include "tests/support/low_object.h"
#include "tests/support/model_scene.h"
#include "tests/support/plain_sound_table.h"
#include "tests/support/resource_tree.h"
#include "tests/support/stage_draw_scene.h"
#include "tests/support/scenery_scene.h"
#include "tests/support/stage_object_probes.h"
#include "tools/fixture/pe_writer.h"
#include "tools/fixture/sample_stage24_bomb.h"

namespace {

using stg24::GetTankValvePoint;
using stg24::LoadObjectTank;

// The heading-0 valve points, from the tank's position.
constexpr VxVector kHeadingZeroValves[4] = {
    {0.0f, 28.5f, -15.0f}, {-15.0f, 13.5f, -7.5f}, {0.0f, -1.5f, 0.0f}, {15.0f, 13.5f, 7.5f}};

// A counted piece table of the tests: the count word, then the rows.
struct TankTestPieces {
    uint32_t count;
    CrashPiece rows[15];
};

class Stg24TankTest : public scenerytest::SceneryScene {
protected:
    void SetUp() override {
        SceneryScene::SetUp();
        if (HasFatalFailure()) return;
        for (auto& o : Stg24TankDataOverride) o = nullptr;
        ResetStageCounters();
        CreateParticleCoreTask();
        ExecTaskLevel(1);
        pieces_.count = 15;
        for (int i = 0; i < 15; ++i) {
            pieces_.rows[i].model = &pieceModel_.model;
            pieces_.rows[i].offset = {float(i), 2.0f, 0.0f};
        }
        Stg24TankDataOverride[int(Stg24TankData::TankPieces)] = &pieces_;
        sound_.Start({0, 1, 8}, 64);
        ResetSoundCallRecord();
    }
    void TearDown() override {
        sound_.Stop();
        for (auto& o : Stg24TankDataOverride) o = nullptr;
        SceneryScene::TearDown();
    }
    void Frame() {
        ExecTaskLevel(2);
        ExecTaskLevel(3);
        for (Task* p : players_)
            if (p != nullptr) CollisionRegister(p);
        CollisionPass();
        SweepDeferredFree(0);
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) Frame();
    }
    Task* PlaceAndLoad(VxVector at, int32_t yaw = 0) {
        Task* t = Place(&LoadObjectTank, at, {0, yaw, 0});
        Frame();  // the load, then the valves' loads
        return t;
    }
    static void Strike(Task* valve) { valve->objectWork->flags |= kBreakablePartHitFlag; }
    static int BreakSounds(int kind) { return stagetest::EffectsPlaying(BreakSoundEffect(kind)); }

    // Mesh pieces: the burst's flags carry the mesh-model bit.
    modeltest::ColourMeshQuad pieceModel_{-1.0f, 1.0f, -1.0f, 1.0f, 200, 200, 200};
    TankTestPieces pieces_{};
    soundtest::PlainSoundTables sound_;
};

// The valves: four children at their points, class-2 target spheres of
// radius 2 (kind 12) with an enemy record each, index bytes 0-3; the tank a
// class-4 capsule turned a quarter about X.
TEST_F(Stg24TankTest, FourValvesStandAtTheirPoints) {
    for (int32_t yaw : {0, 0x4000, 0x2345}) {
        SCOPED_TRACE(yaw);
        const VxVector at = {40.0f, 10.0f, -25.0f};
        Task* tank = PlaceAndLoad(at, yaw);
        ASSERT_EQ(tank->exec, &stg24::TankExec);
        const CollisionRecord* body = tank->objectWork->collision;
        ASSERT_NE(body, nullptr);
        EXPECT_EQ(body->collisionClass, 4);
        EXPECT_EQ(body->shapes[0].form, kShapeCapsule);
        EXPECT_EQ(body->shapes[0].a, 25.0f);
        EXPECT_EQ(body->shapes[0].b, 15.0f);
        EXPECT_EQ(body->shapes[0].angleX, 0x4000);
        ASSERT_EQ(stagetest::Children(tank).size(), 4u);
        for (int i = 0; i < 4; ++i) {
            SCOPED_TRACE(i);
            Task* v = stagetest::ChildOfIndex(tank, i);
            ASSERT_NE(v, nullptr);
            const VxVector& p0 = kHeadingZeroValves[i];
            const VxVector want = stagetest::Turned(at, yaw, p0.x, p0.y, p0.z);
            EXPECT_NEAR(v->objectWork->pos.x, want.x, 1e-3f);
            EXPECT_NEAR(v->objectWork->pos.y, want.y, 1e-3f);
            EXPECT_NEAR(v->objectWork->pos.z, want.z, 1e-3f);
            EXPECT_EQ(v->exec, &stg24::TankValveExec);
            EXPECT_NE(GetEnemyWork(v), nullptr);
            const CollisionRecord* c = v->objectWork->collision;
            ASSERT_NE(c, nullptr);
            EXPECT_EQ(c->collisionClass, 2);
            EXPECT_EQ(c->shapes[0].kind, 12);
            EXPECT_EQ(c->shapes[0].a, 2.0f);
        }
        ResetWorld();
    }
}

// The smoke's direction turns with its valve: valve 1 (a quarter about Z)
// takes (0.15, 0.24, 0) to (-0.24, 0.15, 0) at heading 0, and the heading
// turns that about Y.
TEST_F(Stg24TankTest, TheValvePointTurnsItsDirection) {
    Task* tank = PlaceAndLoad({0.0f, 0.0f, 0.0f}, 0x4000);
    VxVector point, direction = {0.15f, 0.24f, 0.0f};
    GetTankValvePoint(tank, 1, &point, &direction);
    const VxVector want = stagetest::Turned({0, 0, 0}, 0x4000, -0.24f, 0.15f, 0.0f);
    EXPECT_NEAR(direction.x, want.x, 1e-5f);
    EXPECT_NEAR(direction.y, want.y, 1e-5f);
    EXPECT_NEAR(direction.z, want.z, 1e-5f);
    EXPECT_EQ(GetTankValvePoint(tank, 0, nullptr, nullptr), nullptr);
}

// One broken valve: its bit, the flash (size 20, 3 sparks, depth offset 30)
// at it, the bounce kicked by 1.5 after that frame's spring step, the break
// sound of kind 2 the next frame, and the glow by the table: white, up to
// 0xFFFF1E1E in 20 frames, down to 0xFF301010 in 30, up again in 20.
TEST_F(Stg24TankTest, OneValveKicksGlowsAndSoundsOnce) {
    Task* tank = PlaceAndLoad({0.0f, 0.0f, 0.0f});
    Task* valve = stagetest::ChildOfIndex(tank, 2);
    ASSERT_NE(valve, nullptr);
    const VxVector point = valve->objectWork->pos;
    const int32_t flashes = FlashCallCount;
    Strike(valve);
    Frame();
    EXPECT_EQ(tank->objectWork->nextAction, 1 << 2);
    EXPECT_EQ(FlashCallCount, flashes + 1);
    EXPECT_EQ(LastFlashCall.size, 20.0f);
    EXPECT_EQ(LastFlashCall.kind, 3);
    EXPECT_EQ(LastFlashCall.depthOffset, 30.0f);
    EXPECT_EQ(LastFlashCall.position.y, point.y);
    const stg24::TankBounce* b = stg24::TankBounceOf(tank);
    ASSERT_NE(b, nullptr);
    EXPECT_FLOAT_EQ(b->velocity.y, 1.5f);
    EXPECT_FLOAT_EQ(b->offset.y, 0.0f);
    EXPECT_EQ(BreakSounds(2), 0);
    // The glow from the table's steps.
    std::vector<uint32_t> expected = {stg24::kTankWhite};
    float t = 0.0f;
    int state = 1;
    while (expected.size() < 120) {
        t += state == 2 ? 1.0f / 30.0f : 0.05f;
        const uint32_t from = state == 1 ? 0xFFFFFFFFu : (state == 2 ? 0xFFFF1E1Eu : 0xFF301010u);
        const uint32_t to = state == 2 ? 0xFF301010u : 0xFFFF1E1Eu;
        if (t >= 1.0f) {
            expected.push_back(to);
            t = 0.0f;
            state = state == 2 ? 3 : 2;
        } else {
            expected.push_back(LerpColor(from, to, t));
        }
    }
    EXPECT_EQ(expected[20], 0xFFFF1E1Eu);
    EXPECT_EQ(expected[50], 0xFF301010u);
    EXPECT_EQ(expected[70], 0xFFFF1E1Eu);
    for (size_t i = 0; i < expected.size(); ++i) {
        Frame();
        ASSERT_EQ(stg24::TankGlowColour(tank), expected[i]) << i;
        if (i == 0) {
            EXPECT_EQ(BreakSounds(2), 1);
            EXPECT_FLOAT_EQ(b->offset.y, 1.5f);
            EXPECT_FLOAT_EQ(b->velocity.y, 1.5f * 0.8f - 1.5f * 0.62f);
            EXPECT_EQ(stagetest::Children(tank).size(), 3u);
        }
    }
    EXPECT_EQ(LiveCounters.score, 0);
}

// Two valves broken in one frame: the mask changes once, one break sound.
TEST_F(Stg24TankTest, TwoValvesInOneFrameGiveOneBreakSound) {
    Task* tank = PlaceAndLoad({0.0f, 0.0f, 0.0f});
    Strike(stagetest::ChildOfIndex(tank, 0));
    Strike(stagetest::ChildOfIndex(tank, 3));
    Frame();
    EXPECT_EQ(tank->objectWork->nextAction, 0x09);
    Frame();
    EXPECT_EQ(BreakSounds(2), 1);
    Frames(3);
    EXPECT_EQ(BreakSounds(2), 1);
    // A third, later: a second sound.
    Strike(stagetest::ChildOfIndex(tank, 1));
    Frames(2);
    EXPECT_EQ(tank->objectWork->nextAction, 0x0B);
    EXPECT_EQ(BreakSounds(2), 2);
}

// The fourth valve bursts the tank on the next frame: 15 pieces, +20, the
// break sound of kind 3, pulses (0, 55, 0, 5) on the pulse task's frames 1
// and 11, the placement gone for good.
TEST_F(Stg24TankTest, TheFourthValveBurstsTheTank) {
    Task* tank = PlaceAndLoad({0.0f, 0.0f, 0.0f});
    SetObjectSlot* slot = tank->setEntry;
    for (int i = 0; i < 3; ++i) Strike(stagetest::ChildOfIndex(tank, i));
    Frames(4);
    EXPECT_EQ(tank->objectWork->nextAction, 0x07);
    Strike(stagetest::ChildOfIndex(tank, 3));
    Frame();
    EXPECT_EQ(tank->objectWork->nextAction, 0x0F);
    EXPECT_EQ(LiveCounters.score, 0);
    EXPECT_EQ(stagetest::DebrisCount(), 0);
    ResetSoundCallRecord();
    std::vector<int> pulses;
    for (int f = 1; f <= 30; ++f) {
        const size_t before = VibrateCallRecord().size();
        Frame();
        if (VibrateCallRecord().size() != before) pulses.push_back(f);
        if (f == 1) {
            EXPECT_EQ(LiveCounters.score, 20);
            EXPECT_EQ(stagetest::DebrisCount(), 15);
            EXPECT_EQ(BreakSounds(3), 1);
            EXPECT_EQ(slot->flags & (kSetSlotActive | kSetSlotLoaded), 0);
        }
    }
    EXPECT_EQ(pulses, (std::vector<int>{1, 11}));
    for (const VibrateCall& c : VibrateCallRecord()) EXPECT_EQ(c, (VibrateCall{0, 55, 0, 5}));
    EXPECT_FALSE(TaskAlive(tank));
    EXPECT_EQ(LiveCounters.score, 20);
}

// The mask outlives the task: the destructor frees the bounce record, clears
// its slot and keeps the mask; made again it has only the unbroken valves and
// glows from white; with 0x0F kept it makes no valves and bursts on its first
// exec.
TEST_F(Stg24TankTest, TheKeptMaskComesBack) {
    Task* tank = PlaceAndLoad({0.0f, 0.0f, 0.0f});
    Strike(stagetest::ChildOfIndex(tank, 1));
    Frames(30);
    SetObjectSlot* slot = tank->setEntry;
    stg24::TankDestroy(tank);
    EXPECT_EQ(tank->velocityWork, nullptr);
    EXPECT_EQ(slot->savedByte, 0x02);
    EXPECT_TRUE(stagetest::Children(tank).empty());
    tank->destructor = nullptr;
    FreeTask(tank);
    SweepDeferredFree(1);
    Task* again = CreateTaskWithWorks(kTaskWorkObject, 2, &LoadObjectTank, "tank again");
    again->setEntry = slot;
    slot->task = again;
    Frame();
    EXPECT_EQ(again->objectWork->nextAction, 0x02);
    EXPECT_EQ(stagetest::Children(again).size(), 3u);
    EXPECT_EQ(stagetest::ChildOfIndex(again, 1), nullptr);
    Frame();
    EXPECT_EQ(stg24::TankGlowColour(again), stg24::kTankWhite);
    FreeTask(again);
    SweepDeferredFree(1);
    EXPECT_EQ(slot->savedByte, 0x02);
    slot->savedByte = 0x0F;
    Task* burst = CreateTaskWithWorks(kTaskWorkObject, 2, &LoadObjectTank, "tank burst");
    burst->setEntry = slot;
    slot->task = burst;
    Frame();  // the load: no valves
    EXPECT_TRUE(stagetest::Children(burst).empty());
    EXPECT_EQ(LiveCounters.score, 0);
    Frame();
    EXPECT_EQ(LiveCounters.score, 20);
    EXPECT_EQ(stagetest::DebrisCount(), 15);
    EXPECT_EQ(slot->flags & kSetSlotActive, 0);
}

// The sample tree's records are found: the base, the body, the list and 15
// pieces; a table whose count is past the capacity is refused and the tank
// still bursts for its 20 points, without pieces.
TEST_F(Stg24TankTest, TheSampleDataIsFoundAndABadTableRefused) {
    for (auto& o : Stg24TankDataOverride) o = nullptr;
    testtree::ResourceTree tree;
    {
        fixture::PeDataModuleBuilder b;
        fixture::AddStage24BombData(b, {"tank_tex"});
        tree.Write("resource/gd_PC/DLL/Win32/Data_DLL.dll", b.Build());
        ASSERT_EQ(LoadDataModule(), 1);
    }
    auto& finds = Stg24TankFinds();
    EXPECT_NE(finds.Mesh(Stg24TankData::TankBase), nullptr);
    EXPECT_NE(finds.Mesh(Stg24TankData::TankBody), nullptr);
    EXPECT_NE(finds.Texlist(Stg24TankData::TankTexlist, 1), nullptr);
    uint32_t rows = 0;
    EXPECT_NE(finds.CountedTable(Stg24TankData::TankPieces, sizeof(CrashPiece), 64, &rows), nullptr);
    EXPECT_EQ(rows, 15u);
    for (int i = 0; i < kCapsuleBombDataCount; ++i) {
        const CapsuleBombData item = CapsuleBombData(i);
        const bool found = i <= int(CapsuleBombData::LowerHalf)       ? CapsuleBombFinds24().Mesh(item) != nullptr
                           : i <= int(CapsuleBombData::FittingBottom) ? CapsuleBombFinds24().ChunkNode(item) != nullptr
                                                                      : CapsuleBombFinds24().Texlist(item) != nullptr;
        EXPECT_TRUE(found) << CapsuleBombFinds24().Name(item);
    }
    {
        fixture::PeDataModuleBuilder b;
        std::vector<uint8_t> big(4 + 65 * 32, 0);
        big[0] = 65;
        b.Export(finds.Name(Stg24TankData::TankPieces), b.Add(big));
        ReleaseDataModule();
        tree.Write("resource/gd_PC/DLL/Win32/Data_DLL.dll", b.Build());
        ASSERT_EQ(LoadDataModule(), 1);
    }
    Task* again = Place(&LoadObjectTank, {0.0f, 0.0f, 0.0f});
    again->setEntry->savedByte = 0x0F;
    Frames(2);
    EXPECT_EQ(LiveCounters.score, 20);
    EXPECT_EQ(stagetest::DebrisCount(), 0);
    ReleaseDataModule();
}

// ---- Drawn ----

using TankQuadNode = stagetest::ColourQuadNode;

class Stg24TankDrawTest : public stagetest::PlacedDrawScene<Stg24TankDataOverride> {
protected:
    void SetUp() override {
        PlacedDrawScene::SetUp();
        if (HasFatalFailure()) return;
        Stg24TankDataOverride[int(Stg24TankData::TankBase)] = &base_.node;
        Stg24TankDataOverride[int(Stg24TankData::TankBody)] = &body_.node;
    }
    Task* Loaded(VxVector at) {
        Task* t = Placed(&LoadObjectTank, at);
        t->exec(t);
        return t;
    }
    // The base: white over y -4 to 0; the body: white over y -3 to 3 about
    // its own origin (drawn 13.5 up).
    TankQuadNode base_{-6.0f, 6.0f, -4.0f, 0.0f, 255, 255, 255};
    TankQuadNode body_{-6.0f, 6.0f, -3.0f, 3.0f, 255, 255, 255};
};

// The body in the glow colour, 13.5 above the tank and moved by the
// bounce's (ox, |oy|, oz): it never sinks below its resting height.
TEST_F(Stg24TankDrawTest, TheBodyInItsGlowLiftedByTheBounce) {
    const VxVector at = {0.0f, -13.5f, -45.0f};
    struct Case {
        VxVector offset;
        uint32_t glow;
    } const cases[] = {
        {{0.0f, 0.0f, 0.0f}, 0xFFFFFFFFu},
        {{0.0f, 4.0f, 0.0f}, 0xFFFF1E1Eu},
        {{3.0f, -4.0f, 0.0f}, 0xFF301010u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.offset.y);
        Task* t = Loaded(at);
        ASSERT_EQ(t->display, &stg24::TankDisplay);
        stg24::TankBounceOf(t)->offset = c.offset;
        std::memcpy(&t->objectWork->scale.z, &c.glow, sizeof c.glow);
        const auto frame = Drawn(t);
        const uint32_t background = At(frame, {20.0f, 15.0f, at.z});
        const VxVector middle = {at.x + c.offset.x, at.y + 13.5f + std::fabs(c.offset.y), at.z};
        const uint32_t seen = At(frame, middle);
        EXPECT_TRUE(modeltest::Near(seen, c.glow & 0xFFFFFFu, 8)) << std::hex << seen;
        // The base stays in its own colour.
        EXPECT_TRUE(modeltest::Near(At(frame, {at.x, at.y - 2.0f, at.z}), 0xFFFFFFu, 8));
        // Below the resting body (where a sunken body would show): nothing.
        if (c.offset.y != 0.0f) {
            EXPECT_EQ(At(frame, {middle.x, at.y + 13.5f - 3.5f, at.z}), background);
        }
        FreeTask(t);
        SweepDeferredFree(1);
    }
}

}  // namespace
