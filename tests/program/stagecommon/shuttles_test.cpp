// The dock shuttles driven frame by frame with a stand-in player, the stage's
// look-ups supplied by the test: the truck's first leg from the placement
// point (top speed after 10 frames, the end clamped, 31 frames of settling,
// then back with the speed 0), the wheels turning by the speed, the ground
// entry's size class, the carry records and the near flag; stage 12's truck
// rumbling while it drives, blown up by its breakable part (20 points, the
// blast, the landing thump only after a fall faster than 1.5), kept as a
// wreck by its placement and coming back tilted and unhittable, saying its
// riders' boarding and leaving once each, never hit by a rider's body; the
// containers' axes, their spring and dead-stop ends, the end sounds only
// beyond E 10, the hum only in one-player games, the ground flag within the
// radius + 5 (CONTA and CONTC + 15); every shuttle at its top speed V 1.0 or
// 2.0 ten frames after each start; CONTA and CONTC broken by a class-1 hit
// (box off, then the pieces on their floor, 20 points, the crash sound and
// the break said once the next frame) and coming back as their base; and,
// by pixels, the container drawn over its base only once broken.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <list>
#include <string>
#include <utility>
#include <vector>

#include "platform/win_debug.h"
#include "port/vx_angle.h"
#include "port/vx_dlist.h"
#include "port/vx_math.h"
#include "port/vx_mesh.h"
#include "port/qtx_datadll.h"
#include "port/vx_object.h"
#include "port/vx_texlist.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/particlecore.h"
#include "src/kernel/task.h"
#include "src/kernel/vx_sortqueue.h"
#include "src/land/c_colli.h"
#include "src/land/land.h"
#include "src/land/land_ground.h"
#include "src/object/crash3d.h"
#include "src/object/o_break.h"
#include "src/object/set.h"
#include "src/player/player.h"
#include "src/player/player_flags.h"
#include "src/player/score.h"
#include "src/sound/sound.h"
#include "src/stagecommon/shuttles.h"
#include "src/stg12/stg12_data.h"
#include "tests/support/debug_lines.h"
#include "tests/support/effect_scene.h"
#include "tests/support/low_object.h"
#include "tests/support/model_scene.h"
#include "tests/support/plain_sound_table.h"
#include "tests/support/resource_tree.h"
#include "tests/support/scenery_scene.h"
#include "tools/fixture/byte_writer.h"
#include "tools/fixture/pe_writer.h"
#include "tools/fixture/sample_stage12_shuttles.h"

namespace {

// What the test's look-ups hand out (null: nothing).
struct ShuttleTestData {
    VxObject* solids[kShuttleItemCount] = {};
    VxMeshModel* meshes[kShuttleItemCount] = {};
    const CrashPiece* pieces[kShuttleItemCount] = {};
    int32_t pieceRows[kShuttleItemCount] = {};
};
ShuttleTestData gShuttleTestData;

VxObject* ShuttleTestSolid(ShuttleItem item) { return gShuttleTestData.solids[int(item)]; }
VxMeshModel* ShuttleTestMesh(ShuttleItem item) { return gShuttleTestData.meshes[int(item)]; }
const CrashPiece* ShuttleTestPieces(ShuttleItem item, int32_t rows) {
    return rows <= gShuttleTestData.pieceRows[int(item)] ? gShuttleTestData.pieces[int(item)] : nullptr;
}
const ShuttleLooks kShuttleTestLooks = {&ShuttleTestSolid, &ShuttleTestMesh, nullptr, nullptr, &ShuttleTestPieces};

int ShuttleDebrisCount() {
    int n = 0;
    for (const CrashDebris* d = CrashDebrisList(); d != nullptr; d = d->next) ++n;
    return n;
}

// The channels playing `effect` for the shuttle (its ObjectWork the owner),
// and the life of the first (-1: none).
int ShuttleEffectCount(const Task* t, int32_t effect) {
    int n = 0;
    for (const SoundChannel& c : SoundChannels)
        if ((c.state & kChannelUsed) != 0 && c.effect == effect && c.owner == SoundOwnerKey(t->objectWork)) ++n;
    return n;
}
int32_t ShuttleEffectLife(const Task* t, int32_t effect) {
    for (const SoundChannel& c : SoundChannels)
        if ((c.state & kChannelUsed) != 0 && c.effect == effect && c.owner == SoundOwnerKey(t->objectWork))
            return c.life;
    return -1;
}

// A class-1 record (a shot's) touching what stands at its position.
const CollisionShape kShuttleShotShape = {0,    kShapeSphere, 0x07, 0xE1, 0x800400u, {0.0f, 0.0f, 0.0f},
                                          2.0f, 0.0f,         0.0f, 0,    0,         0};

class ShuttleRig : public scenerytest::SceneryScene {
protected:
    void SetUp() override {
        SceneryScene::SetUp();
        if (HasFatalFailure()) return;
        gShuttleTestData = {};
        ShuttleStageLooks = &kShuttleTestLooks;
        savedTwoPlayer_ = TwoPlayerMode;
        TwoPlayerMode = 0;
        ResetStageCounters();
        CreateParticleCoreTask();
        ExecTaskLevel(1);
        for (int i = 0; i < 12; ++i) {
            rows_[i].model = &pieceModel_.model;
            rows_[i].offset = {float(i), 2.0f, 0.0f};
        }
        sound_.Start({0, 1}, 64);
        stagetest::DebugLines.clear();
        win::SetDebugOutputSink(&stagetest::CaptureDebugLine, nullptr);
        Away();
    }
    void TearDown() override {
        win::SetDebugOutputSink(nullptr, nullptr);
        NoShot();
        sound_.Stop();
        TwoPlayerMode = savedTwoPlayer_;
        ShuttleStageLooks = nullptr;
        gShuttleTestData = {};
        SceneryScene::TearDown();
    }
    void Away() { SetPlayer(0, 0, {0.0f, 300.0f, 0.0f}); }
    void Frame() {
        ExecTaskLevel(2);
        if (shot_ != nullptr) CollisionRegister(shot_);
        for (Task* p : players_)
            if (p != nullptr) CollisionRegister(p);
        CollisionPass();
        SweepDeferredFree(0);
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) Frame();
    }
    void ShotAt(VxVector at) {
        shot_ = CreateTaskWithWorks(kTaskWorkObject, 7, EmptyFunction, "shot");
        ASSERT_NE(shot_, nullptr);
        shot_->objectWork->pos = at;
        CollisionInit(shot_, &kShuttleShotShape, 1, 1);
    }
    void NoShot() {
        if (shot_ != nullptr) FreeTask(shot_);
        shot_ = nullptr;
    }
    // A placed shuttle (object and aux work; half length e, top speed v) run
    // through its loader.
    Task* Shuttle(TaskCallback load, float e, float v, VxVector at = {0, 0, 0}, int32_t yaw = 0, uint8_t saved = 0,
                  int32_t angleX = 0) {
        Task* t = Place(load, at, {angleX, yaw, 0}, kTaskWorkObject | kTaskWorkAux);
        if (t == nullptr) return nullptr;
        t->objectWork->scale = {e, v - 0.1f, 0.0f};
        t->setEntry->savedByte = saved;
        t->exec(t);
        return t;
    }
    static std::vector<Task*> Children(const Task* parent) {
        std::vector<Task*> out;
        for (Task* c = parent->child; c != nullptr;) {
            out.push_back(c);
            c = c->next;
            if (c == parent->child) break;
        }
        return out;
    }
    void SupplyPieces(ShuttleItem item, int32_t rows) {
        gShuttleTestData.pieces[int(item)] = rows_;
        gShuttleTestData.pieceRows[int(item)] = rows;
    }

    modeltest::ColourQuad pieceModel_{200, 200, 200};
    CrashPiece rows_[12]{};
    soundtest::PlainSoundTables sound_;
    Task* shot_ = nullptr;
    uint8_t savedTwoPlayer_ = 0;
};

// ---- The truck's motion (stage 10) ----

// E 50, top speed 2: the speed grows 0.2 a frame to 2 in the 10th frame; the
// first leg (from the placement point) reaches +50 in frame 30 (11 after ten
// frames, then 2 a frame: 51 clamped); it settles for 31 frames, turns with
// the speed 0 and the counter 0 in frame 61, and takes the 100 units to -50.
TEST_F(ShuttleRig, TruckFirstLegSettleAndTurn) {
    Task* t = Shuttle(&TruckLoad10, 50.0f, 2.0f);
    DockTruckWork* w = DockTruckWorkOf(t);
    ASSERT_NE(w, nullptr);
    ObjectWork* o = t->objectWork;
    EXPECT_EQ(t->exec, &TruckExec10);
    EXPECT_EQ(o->action, 0);
    EXPECT_EQ(ShuttleSpeed(t), 0.0f);
    float z = 0.0f;
    for (int f = 1; f <= 30; ++f) {
        Frame();
        const float s = std::min(0.2f * float(f), 2.0f);
        ASSERT_NEAR(ShuttleSpeed(t), s, 1e-4f) << "frame " << f;
        z += s;
        ASSERT_NEAR(w->offset.z, std::min(z, 50.0f), 1e-3f) << "frame " << f;
        ASSERT_EQ(o->spare, f == 30 ? 1 : 0) << "frame " << f;
        ASSERT_EQ(w->offset.x, 0.0f);
        ASSERT_EQ(w->offset.y, 0.0f);
    }
    EXPECT_EQ(w->offset.z, 50.0f);
    // The settle: the spring never lets it past the end.
    for (int f = 31; f <= 60; ++f) {
        Frame();
        ASSERT_LE(w->offset.z, 50.0f) << "frame " << f;
        ASSERT_NE(o->action, kShuttleBackward) << "frame " << f;
        ASSERT_EQ(o->spare, f - 29);
    }
    Frame();  // frame 61: the counter was 31
    EXPECT_EQ(o->action, kShuttleBackward);
    EXPECT_EQ(o->spare, 0);
    EXPECT_EQ(ShuttleSpeed(t), 0.0f);
    const float from = w->offset.z;
    int frames = 0;
    while (o->spare == 0 && frames < 200) {
        Frame();
        ++frames;
        if (frames <= 10) {
            ASSERT_NEAR(ShuttleSpeed(t), 0.2f * float(frames), 1e-4f);
        }
    }
    EXPECT_EQ(w->offset.z, -50.0f);
    // 11 in ten frames, then 2 a frame past -50.
    EXPECT_EQ(frames, 10 + int(std::floor((from + 50.0f - 11.0f) / 2.0f)) + 1);
}

// The wheels turn by trunc(speed x 7 x 65536 / 360) each driving frame, back
// the other way.
TEST_F(ShuttleRig, TruckWheelsTurnWithTheSpeed) {
    Task* t = Shuttle(&TruckLoad10, 50.0f, 2.0f);
    DockTruckWork* w = DockTruckWorkOf(t);
    ASSERT_NE(w, nullptr);
    // The speed as it builds up: 0.1 of the top speed a frame, capped.
    const float top = (2.0f - 0.1f) + 0.1f;
    float s = 0.0f;
    double wheel = 0.0;
    for (int f = 1; f <= 30; ++f) {
        Frame();
        s = std::min(s + top * 0.1f, top);
        wheel += std::trunc(double(s) * 7.0 * double(kDegreesToAngleF));
        ASSERT_NEAR(double(w->wheel), wheel, double(f)) << "frame " << f;  // a unit of rounding a frame at most
    }
    // 254 + 509 + ... + 2293 over the first nine frames, then 2548 a frame.
    EXPECT_NEAR(w->wheel, 254 + 509 + 764 + 1019 + 1274 + 1529 + 1784 + 2038 + 2293 + 21 * 2548, 30);
    const int32_t settled = w->wheel;
    Frames(31);
    EXPECT_EQ(w->wheel, settled);  // no turning while settling
    Frame();
    EXPECT_EQ(w->wheel, settled - 254);  // backward, 0.2
}

// The ground entry's size class by the model's radius + 5, the node and the
// carry records following the body (both riders' records), turned by the
// yaw, and the near flag within the radius + 5 of the model's centre.
TEST_F(ShuttleRig, TruckGroundEntryCarryAndNearFlag) {
    struct Case {
        float radius;
        uint32_t attribute;
    };
    for (const Case& c : {Case{27.41f, 0x48000001u}, Case{250.0f, 0x08000001u}, Case{120.0f, 0x28000001u},
                          Case{16.44f, 0x68000001u}, Case{25.1f, 0x48000001u}}) {
        SCOPED_TRACE(c.radius);
        scenerytest::SolidSquare solid{10.0f, 5.0f, c.radius};
        gShuttleTestData.solids[int(ShuttleItem::TruckSolid)] = &solid.node;
        Task* t = Shuttle(&TruckLoad10, 50.0f, 2.0f, {100.0f, 0.0f, 0.0f});
        EXPECT_EQ(AttributeOf(t), c.attribute);
        FreeTask(t);
        SweepDeferredFree(1);
        EXPECT_EQ(EntryOf(t), nullptr);
    }
    scenerytest::SolidSquare solid{10.0f, 5.0f, 27.41f};
    gShuttleTestData.solids[int(ShuttleItem::TruckSolid)] = &solid.node;
    // Yaw 0x4000 takes the truck's +z to world +x.
    Task* t = Shuttle(&TruckLoad10, 50.0f, 2.0f, {100.0f, 0.0f, 0.0f}, 0x4000);
    DockTruckWork* w = DockTruckWorkOf(t);
    ASSERT_NE(w, nullptr);
    for (int f = 1; f <= 12; ++f) {
        const float before = w->node.pos[0];
        Frame();
        const float s = std::min(0.2f * float(f), 2.0f);
        ASSERT_NEAR(w->node.pos[0] - before, s, 1e-3f);
        ASSERT_NEAR(w->node.pos[2], 0.0f, 1e-3f);
        for (int p = 0; p < 2; ++p) {
            const LandCarryRecord* carry = LandCarryOf(t, p);
            ASSERT_NEAR(carry->positionChange.x, s, 1e-3f);
            ASSERT_NEAR(carry->positionChange.y, 0.0f, 1e-5f);
            ASSERT_NEAR(carry->positionChange.z, 0.0f, 1e-3f);
        }
    }
    EXPECT_EQ(t->objectWork->flags & 0x100, 0);
    const float x = w->node.pos[0];
    SetPlayer(0, 0, {x, 0.0f, 25.0f});
    Frame();
    EXPECT_NE(t->objectWork->flags & 0x100, 0);
    SetPlayer(0, 0, {w->node.pos[0], 0.0f, 45.0f});
    Frame();
    EXPECT_EQ(t->objectWork->flags & 0x100, 0);
    // The child collision box rides with the body.
    const std::vector<Task*> kids = Children(t);
    ASSERT_EQ(kids.size(), 1u);
    EXPECT_NEAR(kids[0]->objectWork->pos.x, w->node.pos[0], 1e-3f);
    ASSERT_NE(kids[0]->objectWork->collision, nullptr);
    const CollisionShape& box = kids[0]->objectWork->collision->shapes[0];
    EXPECT_EQ(box.form, kShapeBox);
    EXPECT_EQ(box.classMask, 0x77);
    EXPECT_EQ(box.centre.y, 4.0f);
    EXPECT_EQ(box.a, 13.0f);
    EXPECT_EQ(box.b, 5.0f);
    EXPECT_EQ(box.c, 18.0f);
}

// Without a collision object the truck still travels, enters nothing and
// goes cleanly.
TEST_F(ShuttleRig, TruckWithoutDataStillMoves) {
    ShuttleStageLooks = nullptr;
    Task* t = Shuttle(&TruckLoad12, 20.0f, 1.0f);
    EXPECT_EQ(EntryOf(t), nullptr);
    // Stage 12's suspension: the body settles on its springs from the second
    // frame on (falling 0.1 a frame below 0), and each landing keeps 0.93 of
    // the speed after the move.
    float s = 0.0f, z = 0.0f;
    for (int f = 1; f <= 5; ++f) {
        Frame();
        s = std::min(s + 0.1f, 1.0f);
        z += s;
        if (f >= 2) s *= 0.93f;
        ASSERT_NEAR(DockTruckWorkOf(t)->offset.z, z, 1e-4f) << "frame " << f;
        ASSERT_NEAR(ShuttleSpeed(t), s, 1e-4f) << "frame " << f;
        ASSERT_EQ(DockTruckWorkOf(t)->offset.y, 0.0f);
    }
}

// ---- Stage 12's truck ----

// It rumbles (effect 0, 10 frames) while it accelerates; a hit on its part
// throws it up (bounce 2), scores 20 once, blasts (four pieces, effect 1) and
// thumps on landing after its fall; it tilts while it rises and the wreck
// counter ends at 100; its placement keeps the wreck.
TEST_F(ShuttleRig, DockTruckIsWreckedByItsPartAndRemembered) {
    SupplyPieces(ShuttleItem::TruckPieces, 4);
    Task* t = Shuttle(&TruckLoad12, 50.0f, 2.0f);
    DockTruckWork* w = DockTruckWorkOf(t);
    ASSERT_NE(w, nullptr);
    ObjectWork* o = t->objectWork;
    SetObjectSlot* slot = t->setEntry;
    Frame();
    EXPECT_EQ(ShuttleEffectLife(t, kTruckDriveSound), 10);
    // The part, and the collision box under it.
    const std::vector<Task*> kids = Children(t);
    ASSERT_EQ(kids.size(), 1u);
    Task* part = kids[0];
    ASSERT_NE(part->child, nullptr);
    ASSERT_NE(part->child->objectWork->collision, nullptr);
    EXPECT_EQ(part->child->objectWork->collision->shapes[0].a, 13.0f);
    // Frames of driving: no thump from the tiny bounces of an intact truck.
    Frames(15);
    EXPECT_EQ(ShuttleEffectCount(t, kTruckLandSound), 0);
    EXPECT_EQ(o->character, 0);
    part->objectWork->flags |= kBreakablePartHitFlag;
    Frame();  // the part marks the truck and goes
    EXPECT_EQ(o->nextAction & kShuttleHitBit, kShuttleHitBit);
    EXPECT_EQ(LiveCounters.score, 0);
    EXPECT_EQ(stagetest::Said("TRUCK: destroyed\n"), 0);
    Frame();  // the blast
    EXPECT_EQ(LiveCounters.score, 20);
    EXPECT_EQ(stagetest::Said("TRUCK: destroyed\n"), 1);
    EXPECT_EQ(o->character, 2);
    EXPECT_EQ(ShuttleDebrisCount(), 4);
    EXPECT_EQ(ShuttleEffectCount(t, kTruckBlastSound), 1);
    EXPECT_TRUE(Children(t).empty());
    // It rises (tilting by the bounce speed) and lands with a thump.
    float bounce = 2.0f * 0.993f - 0.1f;
    Frame();
    EXPECT_NEAR(w->offset.y, 2.0f, 1e-4f);
    const double a = (bounce * 0.5 * 90.0 + 90.0) * 3.14159265358979 / 180.0;
    EXPECT_NEAR(w->tilt, std::sin(a) * -8.0 * double(kDegreesToAngleF), 3.0);
    EXPECT_LT(w->tilt, -100);  // sin(174.9 degrees) x -8 degrees
    int landing = 0;
    for (int f = 0; f < 60 && ShuttleEffectCount(t, kTruckLandSound) == 0; ++f) {
        Frame();
        ++landing;
    }
    EXPECT_EQ(ShuttleEffectCount(t, kTruckLandSound), 1);
    EXPECT_GT(landing, 20);
    Frames(100);
    EXPECT_EQ(o->character, kTruckWreckDone);
    EXPECT_EQ(LiveCounters.score, 20);
    EXPECT_EQ(stagetest::Said("TRUCK: destroyed\n"), 1);
    FreeTask(t);
    SweepDeferredFree(1);
    EXPECT_EQ(slot->savedByte, 1);
}

// A wreck comes back tilted -8 degrees at once, with no part to hit, and
// scores nothing; an intact truck leaves its slot's byte alone.
TEST_F(ShuttleRig, DockTruckComesBackAsAWreck) {
    Task* t = Shuttle(&TruckLoad12, 50.0f, 2.0f, {0, 0, 0}, 0, 1);
    DockTruckWork* w = DockTruckWorkOf(t);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->tilt, -1456);
    EXPECT_EQ(t->objectWork->character, 100);
    EXPECT_TRUE(Children(t).empty());
    Frames(50);
    EXPECT_EQ(w->tilt, -1456);
    EXPECT_EQ(LiveCounters.score, 0);
    EXPECT_EQ(stagetest::SaidContaining("destroyed"), 0);
    EXPECT_EQ(ShuttleEffectCount(t, kTruckDriveSound), 0);
    EXPECT_EQ(w->offset.z, 0.0f);  // a wreck does not drive
    Task* intact = Shuttle(&TruckLoad12, 50.0f, 2.0f, {100, 0, 0});
    SetObjectSlot* slot = intact->setEntry;
    Frames(3);
    FreeTask(intact);
    SweepDeferredFree(1);
    EXPECT_EQ(slot->savedByte, 0);
}

// A player standing on the deck is said once when he boards and once when he
// leaves, with where he and the truck's body stand; his body pressed against
// the breakable part under the deck (a walking machine's body sphere, no
// attack in it) never hits it.
TEST_F(ShuttleRig, DockTruckSaysItsRiderOnceAndIsNotHitByHisBody) {
    scenerytest::SolidSquare solid{13.0f, 9.0f, 27.41f};
    gShuttleTestData.solids[int(ShuttleItem::TruckSolid)] = &solid.node;
    Task* t = Shuttle(&TruckLoad12, 50.0f, 2.0f, {100.0f, 0.0f, 0.0f}, 0x4000);
    DockTruckWork* w = DockTruckWorkOf(t);
    ASSERT_NE(w, nullptr);
    ASSERT_NE(w->node.model, nullptr);
    const CollisionShape walkerBody = {0,    kShapeSphere, 0x7E, 0xE0, 0x800420u, {0.0f, 0.0f, 0.0f},
                                       7.0f, 0.0f,         0.0f, 0,    0,         0};
    CollisionFree(player_);
    ASSERT_NE(CollisionInit(player_, &walkerBody, 1, 0), 0);
    Frames(3);
    EXPECT_EQ(stagetest::SaidContaining("TRUCK:"), 0);
    // He stands on the deck, over the part.
    ObjectWork* rider = player_->objectWork;
    rider->flags |= kPlayerFlagOnGround;
    works_[0].objectUnder = t;
    auto line = [&](const char* what, float x, float z) {
        char text[128];
        std::snprintf(text, sizeof text, "TRUCK: player 0 %s at x=%.1f z=%.1f, the truck at x=%.1f z=%.1f\n", what,
                      double(x), double(z), double(w->node.pos[0]), double(w->node.pos[2]));
        return std::string(text);
    };
    std::string boarded;
    for (int f = 0; f < 40; ++f) {
        rider->pos = {w->node.pos[0] + 3.0f, 4.0f, 2.0f};
        Frame();
        if (f == 0) {
            boarded = line("aboard", rider->pos.x, 2.0f);
            EXPECT_EQ(stagetest::Said(boarded), 1);
        }
    }
    EXPECT_EQ(stagetest::SaidContaining("TRUCK: player 0 aboard"), 1);
    EXPECT_EQ(stagetest::SaidContaining("TRUCK: player 1"), 0);
    EXPECT_EQ(stagetest::SaidContaining("off"), 0);
    EXPECT_EQ(t->objectWork->nextAction & kShuttleHitBit, 0);
    EXPECT_EQ(t->objectWork->character, 0);
    EXPECT_EQ(LiveCounters.score, 0);
    EXPECT_EQ(Children(t).size(), 1u);  // the part is still there
    // He steps off: said once, and boarding again is said again.
    works_[0].objectUnder = nullptr;
    rider->pos = {w->node.pos[0] + 30.0f, 0.0f, 2.0f};
    const float leftAt = rider->pos.x;
    Frame();
    EXPECT_EQ(stagetest::Said(line("off", leftAt, 2.0f)), 1);
    Frames(3);
    EXPECT_EQ(stagetest::SaidContaining("TRUCK: player 0 off"), 1);
    works_[0].objectUnder = t;
    Frame();
    EXPECT_EQ(stagetest::SaidContaining("TRUCK: player 0 aboard"), 2);
    EXPECT_EQ(stagetest::SaidContaining("destroyed"), 0);
    works_[0].objectUnder = nullptr;
    rider->flags &= ~kPlayerFlagOnGround;
}

// ---- Containers ----

// Each kind: its child boxes, its axis and its ground entry's class.
TEST_F(ShuttleRig, ContainerKindsBoxesAndAxes) {
    struct Case {
        TaskCallback load;
        ShuttleItem solid;
        float radius;
        uint32_t attribute;
        const CollisionShape* shapes;
        int count;
        bool xAxis;
    };
    const CollisionShape qd = {0, kShapeBox, 0x77, 0, 0, {0, 10, 0}, 8, 10, 8, 0, 0, 0};
    const CollisionShape qd0 = {0, kShapeBox, 0x77, 0, 0, {0, 0, -10}, 23, 2, 8, 0, 0, 0};
    const CollisionShape qdb = {0, kShapeBox, 0x77, 0, 0, {0, 0, 0}, 8, 2, 10, 0, 0, 0};
    const CollisionShape ca[2] = {{0, kShapeBox, 0x77, 0, 0, {0, 1, 0}, 8, 2, 8, 0, 0, 0},
                                  {0, kShapeBox, 0x77, 0, 0, {0, 10, 0.75f}, 9, 9, 9, 0, 0, 0}};
    const CollisionShape cc[2] = {{0, kShapeBox, 0x77, 0, 0, {0, 1, -10}, 18, 1, 8, 0, 0, 0},
                                  {0, kShapeBox, 0x77, 0, 0, {14.75f, 12, -10.75f}, 9, 9, 9, 0, 0, 0}};
    const Case cases[] = {
        {&QdContLoad, ShuttleItem::QdContSolid, 16.44f, 0x68000001u, &qd, 1, false},
        {&QdCont0Load, ShuttleItem::QdCont0Solid, 33.35f, 0x48000001u, &qd0, 1, true},
        {&QdContBLoad, ShuttleItem::QdContBSolid, 16.49f, 0x68000001u, &qdb, 1, false},
        {&ContALoad, ShuttleItem::ContASolid, 16.44f, 0x68000001u, ca, 2, false},
        {&ContCLoad, ShuttleItem::ContCSolid, 33.35f, 0x48000001u, cc, 2, true},
        {&ContBLoad, ShuttleItem::ContBSolid, 16.49f, 0x68000001u, &qdb, 1, false},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(index++);
        scenerytest::SolidSquare solid{8.0f, 2.0f, c.radius};
        gShuttleTestData = {};
        gShuttleTestData.solids[int(c.solid)] = &solid.node;
        Task* t = Shuttle(c.load, 40.0f, 1.0f, {0, 0, 0});
        ContainerWork* w = ContainerWorkOf(t);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(AttributeOf(t), c.attribute);
        const std::vector<Task*> kids = Children(t);
        ASSERT_EQ(kids.size(), 1u);
        const CollisionRecord* r = kids[0]->objectWork->collision;
        ASSERT_NE(r, nullptr);
        ASSERT_EQ(r->shapeCount, c.count);
        for (int i = 0; i < c.count; ++i) {
            EXPECT_EQ(r->shapes[i].form, kShapeBox);
            EXPECT_EQ(r->shapes[i].classMask, 0x77);
            EXPECT_EQ(r->shapes[i].centre.x, c.shapes[i].centre.x);
            EXPECT_EQ(r->shapes[i].centre.y, c.shapes[i].centre.y);
            EXPECT_EQ(r->shapes[i].centre.z, c.shapes[i].centre.z);
            EXPECT_EQ(r->shapes[i].a, c.shapes[i].a);
            EXPECT_EQ(r->shapes[i].b, c.shapes[i].b);
            EXPECT_EQ(r->shapes[i].c, c.shapes[i].c);
        }
        Frames(5);
        const float moved = 0.1f + 0.2f + 0.3f + 0.4f + 0.5f;
        EXPECT_NEAR(c.xAxis ? w->offset.x : w->offset.z, moved, 1e-4f);
        EXPECT_EQ(c.xAxis ? w->offset.z : w->offset.x, 0.0f);
        EXPECT_NEAR(kids[0]->objectWork->pos.x, c.xAxis ? moved : 0.0f, 1e-4f);
        EXPECT_NEAR(kids[0]->objectWork->pos.z, c.xAxis ? 0.0f : moved, 1e-4f);
        FreeTask(t);
        SweepDeferredFree(1);
        EXPECT_EQ(EntryOf(t), nullptr);
    }
}

// A dead stop: clamped at the end with the speed 0 for 31 more frames, then
// back; its sounds (end 2, leaving +E 1, leaving -E 0) only beyond E 10;
// CONTB is silent.
TEST_F(ShuttleRig, DeadStopContainerWaitsAndSoundsBeyondTen) {
    // Top speed v: ten frames cover 5.5 v (below E), the eleventh passes E.
    struct Case {
        TaskCallback load;
        float e;
        float v;
        bool sounds;
    };
    for (const Case& c : {Case{&QdContBLoad, 12.0f, 2.0f, true}, Case{&QdContBLoad, 10.0f, 1.8f, false},
                          Case{&ContBLoad, 12.0f, 2.0f, false}}) {
        SCOPED_TRACE(c.e);
        ResetWorld();
        Away();
        StopAllSoundEffects();
        Task* t = Shuttle(c.load, c.e, c.v);
        ContainerWork* w = ContainerWorkOf(t);
        ASSERT_NE(w, nullptr);
        ObjectWork* o = t->objectWork;
        Frames(10);
        EXPECT_LT(w->offset.z, c.e);
        EXPECT_EQ(ShuttleEffectCount(t, kShuttleEndSound), 0);
        Frame();
        EXPECT_EQ(w->offset.z, c.e);
        EXPECT_EQ(ShuttleSpeed(t), 0.0f);
        EXPECT_EQ(ShuttleEffectCount(t, kShuttleEndSound), c.sounds ? 1 : 0);
        for (int f = 1; f <= 30; ++f) {
            Frame();
            ASSERT_EQ(w->offset.z, c.e) << f;
            ASSERT_NE(o->action, kShuttleBackward) << f;
        }
        EXPECT_EQ(ShuttleEffectCount(t, kShuttleLeavePlusSound), 0);
        Frame();
        EXPECT_EQ(o->action, kShuttleBackward);
        EXPECT_EQ(w->offset.z, c.e);
        EXPECT_EQ(ShuttleEffectCount(t, kShuttleLeavePlusSound), c.sounds ? 1 : 0);
        Frame();
        EXPECT_NEAR(w->offset.z, c.e - 0.1f * c.v, 1e-4f);
        // To -E and away again.
        for (int f = 0; f < 80 && o->action == kShuttleBackward; ++f) Frame();
        EXPECT_EQ(o->action, kShuttleForward);
        EXPECT_EQ(ShuttleEffectCount(t, kShuttleLeaveMinusSound), c.sounds ? 1 : 0);
        if (!c.sounds) {
            for (int32_t effect : {0, 1, 2, 3, 4}) EXPECT_EQ(ShuttleEffectCount(t, effect), 0) << effect;
        }
    }
}

// A spring container settles at the end for 31 frames (end sound on arrival,
// the leave sound when the settle ends) and turns with the speed 0.
TEST_F(ShuttleRig, SpringContainerSettlesAndSounds) {
    Task* t = Shuttle(&QdCont0Load, 12.0f, 2.0f);
    ContainerWork* w = ContainerWorkOf(t);
    ASSERT_NE(w, nullptr);
    ObjectWork* o = t->objectWork;
    Frames(11);
    EXPECT_EQ(w->offset.x, 12.0f);
    EXPECT_EQ(o->spare, 1);
    EXPECT_EQ(ShuttleEffectCount(t, kShuttleEndSound), 1);
    Frame();  // overshoot held at the end, bounced back at 0.6
    EXPECT_EQ(w->offset.x, 12.0f);
    EXPECT_NEAR(ShuttleSpeed(t), -1.2f, 1e-4f);
    Frame();
    EXPECT_NEAR(w->offset.x, 10.8f, 1e-4f);
    EXPECT_NEAR(ShuttleSpeed(t), 1.2f * 0.6f - 1.2f * 0.92f, 1e-4f);
    Frames(28);
    EXPECT_NE(o->action, kShuttleBackward);
    EXPECT_EQ(ShuttleEffectCount(t, kShuttleLeavePlusSound), 0);
    Frame();
    EXPECT_EQ(o->action, kShuttleBackward);
    EXPECT_EQ(ShuttleSpeed(t), 0.0f);
    EXPECT_EQ(ShuttleEffectCount(t, kShuttleLeavePlusSound), 1);
}

// CONTA hums (effect 4, 5 frames) while driving, only in one-player games.
TEST_F(ShuttleRig, BreakableContainerHumsInOnePlayerGamesOnly) {
    for (uint8_t twoPlayer : {uint8_t(0), uint8_t(1)}) {
        SCOPED_TRACE(int(twoPlayer));
        ResetWorld();
        Away();
        StopAllSoundEffects();
        TwoPlayerMode = twoPlayer;
        Task* t = Shuttle(&ContALoad, 40.0f, 1.0f);
        Frame();
        EXPECT_EQ(ShuttleEffectLife(t, kContainerHumSound), twoPlayer != 0 ? -1 : 5);
        Frames(59);  // at the end: settling
        StopAllSoundEffects();
        Frame();
        ASSERT_NE(t->objectWork->spare, 0);
        EXPECT_EQ(ShuttleEffectCount(t, kContainerHumSound), 0);
    }
}

// A class-1 hit on the box of CONTA or CONTC turns the box off; the next
// frame spawns the twelve pieces (their floor the container's height when
// the placement's angle x has bit 0, else -100000), scores 20, plays the
// crash and says the break once; the counter stops at 60, the ground becomes
// the base's; the placement keeps it broken, and it comes back with its box
// off and the counter at 10, saying nothing; a walk into it breaks nothing.
TEST_F(ShuttleRig, BreakableContainerBreaksOnAClassOneHit) {
    struct Case {
        TaskCallback load;
        ShuttleItem solid, pieces;
        float radius;
        VxVector box;  // the container box's centre from the placement
        int32_t angleX;
        float floor;
        const char* said;
    };
    const float y = 30.0f;
    const Case cases[] = {
        {&ContALoad,
         ShuttleItem::ContASolid,
         ShuttleItem::ContAPieces,
         16.44f,
         {0.0f, 10.0f, 0.75f},
         1,
         y,
         "CONTA: destroyed\n"},
        {&ContALoad,
         ShuttleItem::ContASolid,
         ShuttleItem::ContAPieces,
         16.44f,
         {0.0f, 10.0f, 0.75f},
         0x100,
         -100000.0f,
         "CONTA: destroyed\n"},
        {&ContCLoad,
         ShuttleItem::ContCSolid,
         ShuttleItem::ContCPieces,
         33.35f,
         {14.75f, 12.0f, -10.75f},
         0x0101,
         y,
         "CONTC: destroyed\n"},
        {&ContCLoad,
         ShuttleItem::ContCSolid,
         ShuttleItem::ContCPieces,
         33.35f,
         {14.75f, 12.0f, -10.75f},
         0,
         -100000.0f,
         "CONTC: destroyed\n"},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(index++);
        ResetWorld();
        NoShot();
        Away();
        ResetStageCounters();
        stagetest::DebugLines.clear();
        gShuttleTestData = {};
        SupplyPieces(c.pieces, 12);
        scenerytest::SolidSquare full{8.0f, 20.0f, c.radius};
        scenerytest::SolidSquare base{8.0f, 2.0f, 16.49f};
        gShuttleTestData.solids[int(c.solid)] = &full.node;
        gShuttleTestData.solids[int(ShuttleItem::ContBSolid)] = &base.node;
        const VxVector at = {0.0f, y, 0.0f};
        const VxVector box = {c.box.x, y + c.box.y, c.box.z};
        Task* t = Shuttle(c.load, 0.0f, 0.0f, at, 0, 0, c.angleX);
        ContainerWork* w = ContainerWorkOf(t);
        ASSERT_NE(w, nullptr);
        ObjectWork* o = t->objectWork;
        SetObjectSlot* slot = t->setEntry;
        SetPlayer(0, 0, box);  // the player inside the box: no break
        Frames(5);
        EXPECT_EQ(o->nextAction & kShuttleHitBit, 0);
        Away();
        Frame();
        ShotAt(box);
        Frame();  // the pass finds the hit
        EXPECT_EQ(o->nextAction & kShuttleHitBit, 0);
        Frame();  // the container reads it
        EXPECT_EQ(o->nextAction & kShuttleHitBit, kShuttleHitBit);
        const CollisionRecord* r = Children(t)[0]->objectWork->collision;
        EXPECT_NE(r->shapes[1].flags & kShapeDisabled, 0u);
        EXPECT_EQ(r->shapes[0].flags & kShapeDisabled, 0u);
        EXPECT_EQ(w->node.model, base.node.model);  // the ground is the base's from the hit on
        EXPECT_EQ(LiveCounters.score, 0);
        EXPECT_EQ(ShuttleDebrisCount(), 0);
        EXPECT_EQ(stagetest::SaidContaining("destroyed"), 0);
        Frame();
        EXPECT_EQ(LiveCounters.score, 20);
        ASSERT_EQ(ShuttleDebrisCount(), 12);
        for (const CrashDebris* d = CrashDebrisList(); d != nullptr; d = d->next) EXPECT_EQ(d->floor, c.floor);
        EXPECT_EQ(ShuttleEffectLife(t, kContainerBreakSound), 80);
        EXPECT_EQ(o->character, 1);
        EXPECT_EQ(stagetest::Said(c.said), 1);
        EXPECT_EQ(w->node.model, base.node.model);
        Frames(100);
        EXPECT_EQ(o->character, kContainerBrokenDone);
        EXPECT_EQ(LiveCounters.score, 20);
        EXPECT_EQ(stagetest::SaidContaining("destroyed"), 1);
        FreeTask(t);
        SweepDeferredFree(1);
        EXPECT_EQ(slot->savedByte, 1);
        Task* again = Shuttle(c.load, 0.0f, 0.0f, at, 0, 1, c.angleX);
        EXPECT_EQ(again->objectWork->character, 10);
        EXPECT_EQ(again->objectWork->nextAction & kShuttleHitBit, kShuttleHitBit);
        EXPECT_NE(Children(again)[0]->objectWork->collision->shapes[1].flags & kShapeDisabled, 0u);
        EXPECT_EQ(ContainerWorkOf(again)->node.model, base.node.model);
        Frames(3);  // the shot still stands where the box was
        EXPECT_EQ(LiveCounters.score, 20);
        EXPECT_EQ(stagetest::SaidContaining("destroyed"), 1);
        NoShot();
    }
}

// The ground flag 0x100 is set while a player's centre lies within the
// model's radius + 5 of its world centre, + 15 for CONTA and CONTC (a
// point just inside and one just outside, on a line through the centre).
TEST_F(ShuttleRig, ContainersAreSolidOnlyNearTheirCentre) {
    struct Case {
        TaskCallback load;
        ShuttleItem solid;
        float radius, margin;
    };
    const Case cases[] = {
        {&QdContLoad, ShuttleItem::QdContSolid, 16.44f, 5.0f}, {&QdCont0Load, ShuttleItem::QdCont0Solid, 33.35f, 5.0f},
        {&ContBLoad, ShuttleItem::ContBSolid, 16.49f, 5.0f},   {&ContALoad, ShuttleItem::ContASolid, 16.44f, 15.0f},
        {&ContCLoad, ShuttleItem::ContCSolid, 33.35f, 15.0f},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(index++);
        ResetWorld();
        Away();
        gShuttleTestData = {};
        const VxVector centre = {2.0f, 3.0f, -1.0f};  // the model's centre from the placement
        scenerytest::SolidSquare solid{8.0f, 2.0f, c.radius, centre};
        gShuttleTestData.solids[int(c.solid)] = &solid.node;
        const VxVector at = {100.0f, 0.0f, 50.0f};
        Task* t = Shuttle(c.load, 0.0f, 0.0f, at);
        ASSERT_NE(ContainerWorkOf(t), nullptr);
        const VxVector world = {at.x + centre.x, at.y + centre.y, at.z + centre.z};
        for (const auto& [d, near] : {std::pair{c.radius + c.margin - 0.5f, true},
                                      std::pair{c.radius + c.margin + 0.5f, false}, std::pair{1.0f, true}}) {
            SCOPED_TRACE(d);
            SetPlayer(0, 0, {world.x, world.y, world.z + d});
            Frame();
            EXPECT_EQ((t->objectWork->flags & 0x100) != 0, near);
        }
        Away();
        Frame();
        EXPECT_EQ(t->objectWork->flags & 0x100, 0);
    }
}

// Each shuttle starts at its placement toward +E and, after each start
// (the first and the one after the far end's wait), reaches its top speed V
// in the tenth frame, 0.1 V a frame, for V 1.0 and 2.0. Stage 12's truck
// lands on its springs every frame from the second on and keeps 0.93 of the
// speed each time, so it follows min(s + 0.1 V, V) x 0.93 instead.
TEST_F(ShuttleRig, EachShuttleReachesItsTopSpeedTenFramesAfterEachStart) {
    struct Case {
        TaskCallback load;
        bool truck, landing, xAxis;
    };
    const Case cases[] = {
        {&TruckLoad10, true, false, false}, {&TruckLoad12, true, true, false},   {&QdContLoad, false, false, false},
        {&QdCont0Load, false, false, true}, {&QdContBLoad, false, false, false}, {&ContALoad, false, false, false},
        {&ContCLoad, false, false, true},   {&ContBLoad, false, false, false},
    };
    int index = 0;
    for (const Case& c : cases) {
        for (float v : {1.0f, 2.0f}) {
            SCOPED_TRACE(std::to_string(index) + " V " + std::to_string(v));
            ResetWorld();
            Away();
            gShuttleTestData = {};
            ShuttleStageLooks = nullptr;
            const float e = 40.0f;
            Task* t = Shuttle(c.load, e, v, {10.0f, 0.0f, 20.0f});
            ASSERT_NE(t->velocityWork, nullptr);
            const ObjectWork* o = t->objectWork;
            const auto travelled = [&]() {
                const VxVector& off = c.truck ? DockTruckWorkOf(t)->offset : ContainerWorkOf(t)->offset;
                return c.xAxis ? off.x : off.z;
            };
            EXPECT_EQ(travelled(), 0.0f);
            EXPECT_NE(o->action, kShuttleBackward);
            const float top = (v - 0.1f) + 0.1f;
            for (int start = 0; start < 2; ++start) {
                SCOPED_TRACE(start);
                float s = 0.0f, was = travelled();
                for (int f = 1; f <= 10; ++f) {
                    Frame();
                    s = std::min(s + top * 0.1f, top);
                    const float moved = travelled() - was;
                    was = travelled();
                    if (c.landing) {
                        ASSERT_NEAR(moved, s, 1e-4f) << f;
                        if (f >= 2) s *= 0.93f;
                        ASSERT_NEAR(ShuttleSpeed(t), s, 1e-4f) << f;
                        continue;
                    }
                    // Toward +E on the first leg, toward -E on the second.
                    ASSERT_NEAR(moved, start == 0 ? s : -s, 1e-4f) << f;
                    if (f < 10) {
                        ASSERT_LT(ShuttleSpeed(t), top) << f;
                    } else {
                        ASSERT_EQ(ShuttleSpeed(t), top) << f;
                    }
                }
                if (c.landing) break;
                // On to the far end and through its wait, to the next start.
                const uint8_t leg = o->action;
                for (int f = 0; f < 400 && o->action == leg; ++f) Frame();
                ASSERT_EQ(o->action, start == 0 ? kShuttleBackward : kShuttleForward);
                ASSERT_EQ(ShuttleSpeed(t), 0.0f);
            }
        }
        ++index;
    }
}

// The dockside kinds with E of 10 or less never sound, through a whole
// round trip; beyond 10 the spring kinds sound at their ends.
TEST_F(ShuttleRig, DocksideContainersOfTenOrLessAreSilent) {
    struct Case {
        TaskCallback load;
        float e;
        bool sounds;
    };
    for (const Case& c :
         {Case{&QdContLoad, 10.0f, false}, Case{&QdCont0Load, 10.0f, false}, Case{&QdContLoad, 6.0f, false},
          Case{&QdCont0Load, 4.0f, false}, Case{&QdContLoad, 10.5f, true}, Case{&QdCont0Load, 10.5f, true}}) {
        SCOPED_TRACE(c.e);
        ResetWorld();
        Away();
        StopAllSoundEffects();
        Task* t = Shuttle(c.load, c.e, 1.0f);
        ObjectWork* o = t->objectWork;
        bool heard[5] = {};
        int turns = 0;
        uint8_t was = o->action;
        for (int f = 0; f < 400 && turns < 3; ++f) {
            Frame();
            for (int32_t effect = 0; effect < 5; ++effect) heard[effect] |= ShuttleEffectCount(t, effect) > 0;
            if (o->action != was) ++turns;
            was = o->action;
        }
        ASSERT_EQ(turns, 3);  // +E, -E, +E again
        EXPECT_EQ(heard[kShuttleEndSound], c.sounds);
        EXPECT_EQ(heard[kShuttleLeavePlusSound], c.sounds);
        EXPECT_EQ(heard[kShuttleLeaveMinusSound], c.sounds);
        EXPECT_FALSE(heard[3]);
        EXPECT_FALSE(heard[kContainerHumSound]);
    }
}

// ---- Stage 12's data ----

// The sample tree's data is found through stage 12's look-ups: the solids
// are collision objects of the radii the entries are sized by, the truck's
// four and the containers' twelve pieces fly. A piece table whose count is
// above the capacity, or whose rows name no model, is refused: the truck
// still blows up for its 20 points, with no pieces.
TEST_F(ShuttleRig, StageTwelveDataIsFoundAndBadPieceTablesRefused) {
    for (auto& o : Stg12DataOverride) o = nullptr;
    ShuttleStageLooks = Stg12ShuttleLooks();
    testtree::ResourceTree tree;
    {
        fixture::PeDataModuleBuilder b;
        fixture::AddStage12ShuttleData(b, {"shuttle_tex"});
        tree.Write("resource/gd_PC/DLL/Win32/Data_DLL.dll", b.Build());
        ASSERT_EQ(LoadDataModule(), 1);
    }
    const ShuttleLooks* looks = Stg12ShuttleLooks();
    for (ShuttleItem solid :
         {ShuttleItem::TruckSolid, ShuttleItem::ContASolid, ShuttleItem::ContCSolid, ShuttleItem::ContBSolid})
        EXPECT_NE(looks->solid(solid), nullptr) << int(solid);
    for (ShuttleItem mesh : {ShuttleItem::TruckChassis, ShuttleItem::TruckCab, ShuttleItem::TruckWreckedCab,
                             ShuttleItem::TruckWheels, ShuttleItem::ContABase, ShuttleItem::ContABox,
                             ShuttleItem::ContCBase, ShuttleItem::ContCBox, ShuttleItem::ContBModel})
        EXPECT_NE(looks->mesh(mesh), nullptr) << int(mesh);
    EXPECT_NE(looks->node(ShuttleItem::TruckLamp), nullptr);
    for (ShuttleItem list : {ShuttleItem::TruckTexlist, ShuttleItem::TruckWreckedTexlist, ShuttleItem::ContATexlist,
                             ShuttleItem::ContCTexlist, ShuttleItem::ContBTexlist})
        EXPECT_NE(looks->texlist(list), nullptr) << int(list);
    EXPECT_NE(looks->pieces(ShuttleItem::TruckPieces, 4), nullptr);
    EXPECT_EQ(looks->pieces(ShuttleItem::TruckPieces, 5), nullptr);
    EXPECT_NE(looks->pieces(ShuttleItem::ContAPieces, 12), nullptr);
    EXPECT_NE(looks->pieces(ShuttleItem::ContCPieces, 12), nullptr);
    // Stage 12 has no dockside kinds.
    EXPECT_EQ(looks->solid(ShuttleItem::QdContSolid), nullptr);
    EXPECT_EQ(looks->mesh(ShuttleItem::TruckBody), nullptr);
    // The truck enters the ground with the 27.41 radius's class.
    Task* t = Shuttle(&TruckLoad12, 50.0f, 2.0f, {0, 0, 0});
    EXPECT_EQ(AttributeOf(t), 0x48000001u);
    FreeTask(t);
    SweepDeferredFree(1);
    // Bad tables: a count of 65, and four rows without a model.
    {
        fixture::PeDataModuleBuilder b;
        std::vector<uint8_t> big(4 + 65 * 32, 0), modelless(4 + 4 * 32, 0);
        fixture::PutLe32(big, 0, 65);
        fixture::PutLe32(modelless, 0, 4);
        b.Export(Stg12DataName(Stg12Data::ContAPieces), b.Add(big));
        b.Export(Stg12DataName(Stg12Data::TruckPieces), b.Add(modelless));
        ReleaseDataModule();
        tree.Write("resource/gd_PC/DLL/Win32/Data_DLL.dll", b.Build());
        ASSERT_EQ(LoadDataModule(), 1);
    }
    EXPECT_EQ(looks->pieces(ShuttleItem::ContAPieces, 12), nullptr);
    EXPECT_EQ(looks->pieces(ShuttleItem::TruckPieces, 4), nullptr);
    Task* wreck = Shuttle(&TruckLoad12, 50.0f, 2.0f, {0, 0, 0});
    Frame();
    const std::vector<Task*> kids = Children(wreck);
    ASSERT_EQ(kids.size(), 1u);
    kids[0]->objectWork->flags |= kBreakablePartHitFlag;
    Frames(2);
    EXPECT_EQ(LiveCounters.score, 20);
    EXPECT_EQ(ShuttleDebrisCount(), 0);
    FreeTask(wreck);
    SweepDeferredFree(1);
    ReleaseDataModule();
}

// ---- Drawn ----

struct ShuttleQuadNode {
    modeltest::ColourMeshQuad quad;
    explicit ShuttleQuadNode(float y0, float y1) : quad(-0.5f, 0.5f, y0, y1, 255, 255, 255) {}
};

class ShuttleDrawTest : public effecttest::EffectDrawScene {
protected:
    void SetUp() override {
        EffectDrawScene::SetUp();
        if (HasFatalFailure()) return;
        VxMeshPassMask = 3;
        ASSERT_NE(CreateEpTask(8, nullptr), nullptr);
        gShuttleTestData = {};
        gShuttleTestData.meshes[int(ShuttleItem::ContABase)] = &base_.quad.model;
        gShuttleTestData.meshes[int(ShuttleItem::ContABox)] = &box_.quad.model;
        ShuttleStageLooks = &kShuttleTestLooks;
    }
    void TearDown() override {
        ShuttleStageLooks = nullptr;
        gShuttleTestData = {};
        EffectDrawScene::TearDown();
    }
    Task* Loaded(TaskCallback load, uint8_t saved) {
        Task* t = CreateTaskWithWorks(kTaskWorkObject | kTaskWorkAux, 2, load, "drawn");
        SetObjectSlot& slot = slots_.emplace_back();
        slot.flags = kSetSlotKeepLoaded | kSetSlotLoaded | kSetSlotActive;
        slot.savedByte = saved;
        t->setEntry = &slot;
        t->exec(t);
        return t;
    }
    std::vector<uint8_t> Drawn(Task* t) {
        vxClearDisplayListCache();
        ClearFrame();
        t->display(t);
        return Frame();
    }
    uint32_t At(const std::vector<uint8_t>& frame, float x, float y) const {
        int px = 0, py = 0;
        Project(x, y, &px, &py);
        return Pixel(frame, px, py) & 0x00FFFFFFu;
    }
    ShuttleQuadNode base_{-1.0f, -0.2f};
    ShuttleQuadNode box_{0.2f, 1.0f};
    modeltest::ColourMeshQuad chassis_{-1.5f, 1.5f, -1.0f, -0.2f, 0, 0, 255};
    modeltest::ColourMeshQuad cab_{-1.5f, 1.5f, 0.2f, 1.0f, 255, 255, 255};
    modeltest::ColourMeshQuad wreckedCab_{-1.5f, 1.5f, 0.2f, 1.0f, 255, 0, 0};
    std::list<SetObjectSlot> slots_;
};

// Intact: base and container; broken (counter 5 on): the base alone; one
// that comes back broken shows its base alone at once.
TEST_F(ShuttleDrawTest, BrokenContainerShowsItsBaseOnly) {
    Task* t = Loaded(&ContALoad, 0);
    ASSERT_EQ(t->display, &ContainerDisplay);
    auto frame = Drawn(t);
    const uint32_t background = At(frame, 1.6f, 1.6f);
    EXPECT_TRUE(modeltest::Near(At(frame, 0.0f, -0.6f), 0xFFFFFFu, 8));
    EXPECT_TRUE(modeltest::Near(At(frame, 0.0f, 0.6f), 0xFFFFFFu, 8));
    t->objectWork->nextAction |= kShuttleHitBit;
    t->objectWork->character = 4;
    frame = Drawn(t);
    EXPECT_TRUE(modeltest::Near(At(frame, 0.0f, 0.6f), 0xFFFFFFu, 8));
    t->objectWork->character = 5;
    frame = Drawn(t);
    EXPECT_TRUE(modeltest::Near(At(frame, 0.0f, -0.6f), 0xFFFFFFu, 8));
    EXPECT_EQ(At(frame, 0.0f, 0.6f), background);
    Task* again = Loaded(&ContALoad, 1);
    frame = Drawn(again);
    EXPECT_TRUE(modeltest::Near(At(frame, 0.0f, -0.6f), 0xFFFFFFu, 8));
    EXPECT_EQ(At(frame, 0.0f, 0.6f), background);
}

// Stage 12's truck: the chassis always; the cab while intact, the wrecked
// cab (turned about its pivot) once wrecked.
TEST_F(ShuttleDrawTest, DockTruckDrawsItsCabOrItsWreck) {
    gShuttleTestData.meshes[int(ShuttleItem::TruckChassis)] = &chassis_.model;
    gShuttleTestData.meshes[int(ShuttleItem::TruckCab)] = &cab_.model;
    gShuttleTestData.meshes[int(ShuttleItem::TruckWreckedCab)] = &wreckedCab_.model;
    Task* t = Loaded(&TruckLoad12, 0);
    ASSERT_EQ(t->display, &TruckDisplay12);
    auto frame = Drawn(t);
    EXPECT_TRUE(modeltest::Near(At(frame, 0.0f, -0.6f), 0x0000FFu, 8));
    EXPECT_TRUE(modeltest::Near(At(frame, 0.0f, 0.6f), 0xFFFFFFu, 8));
    Task* wreck = Loaded(&TruckLoad12, 1);
    frame = Drawn(wreck);
    EXPECT_TRUE(modeltest::Near(At(frame, 0.0f, -0.6f), 0x0000FFu, 8));
    EXPECT_TRUE(modeltest::Near(At(frame, 0.0f, 0.6f), 0xFF0000u, 8));
}

}  // namespace
