// The dock fixtures driven frame by frame with a stand-in player and shots'
// records (or the breakable parts' hit flags set directly): the stopper is
// solid ground, near only within its radius + 15 of its centre, and its
// destructor frees its node and clears the slot; the radars spin by their
// steps; stage 12's signal, small radar and tower score 20 once, fall or
// break as the rules say, and come back destroyed without scoring again; the
// tower's head turns toward a near player by at most 160 a frame, the short
// way round. Drawn (pixels): a lamp at its node's offset from the body, a
// radar's head and the tower's head turned by their angles, the tower's head
// at its pivot, a knocked-over signal tilted.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstdint>
#include <list>
#include <vector>

#include "port/vx_angle.h"
#include "port/vx_dlist.h"
#include "port/vx_mesh.h"
#include "port/vx_object.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/particlecore.h"
#include "src/kernel/vx_sortqueue.h"
#include "src/kernel/world_freeze.h"
#include "src/land/c_colli.h"
#include "src/land/land.h"
#include "src/land/land_ground.h"
#include "src/object/comobj.h"
#include "src/object/crash3d.h"
#include "src/object/o_break.h"
#include "src/object/set.h"
#include "src/object/slot_value.h"
#include "src/player/score.h"
#include "src/stagecommon/dock_signals.h"
#include "tests/support/effect_scene.h"
#include "tests/support/low_object.h"
#include "tests/support/model_scene.h"
#include "tests/support/plain_sound_table.h"
#include "tests/support/scenery_scene.h"

namespace {

std::vector<Task*> DockTestChildren(const Task* parent) {
    std::vector<Task*> out;
    for (Task* c = parent->child; c != nullptr;) {
        out.push_back(c);
        c = c->next;
        if (c == parent->child) break;
    }
    return out;
}

Task* DockTestChildWithExec(const Task* parent, TaskCallback exec, bool equal) {
    for (Task* c : DockTestChildren(parent))
        if ((c->exec == exec) == equal) return c;
    return nullptr;
}

std::vector<const CrashDebris*> DockTestDebris() {
    std::vector<const CrashDebris*> out;
    for (const CrashDebris* d = CrashDebrisList(); d != nullptr; d = d->next) out.push_back(d);
    return out;
}

// (x, y, z) turned about y by `yaw` (0x4000 takes +x to -z), then moved to `at`.
VxVector DockTestTurned(VxVector at, int32_t yaw, float x, float y, float z) {
    const double a = double(yaw & 0xFFFF) * 2.0 * 3.14159265358979 / 65536.0;
    const double c = std::cos(a), s = std::sin(a);
    return {at.x + float(x * c + z * s), at.y + y, at.z + float(z * c - x * s)};
}

// A class-1 record (a shot's) touching what stands at its position.
const CollisionShape kDockTestShotShape = {0,    kShapeSphere, 0x07, 0xE1, 0x800400u, {0.0f, 0.0f, 0.0f},
                                           2.0f, 0.0f,         0.0f, 0,    0,         0};

// A mesh node over a one-colour quad.
struct DockTestQuadNode {
    modeltest::ColourMeshQuad quad{-3.0f, 3.0f, -3.0f, 3.0f, 120, 120, 120};
    lowtest::LowObject<VxObject> nodeRecord;
    VxObject& node = *nodeRecord;
    DockTestQuadNode() {
        node.model = &quad.model;
        node.scl[0] = node.scl[1] = node.scl[2] = 1.0f;
    }
};

class DockSignalsTest : public scenerytest::SceneryScene {
protected:
    void SetUp() override {
        SceneryScene::SetUp();
        if (HasFatalFailure()) return;
        CurrentStage = 12;
        for (auto& o : DockSignalDataOverride) o = nullptr;
        ResetStageCounters();
        CreateParticleCoreTask();
        ExecTaskLevel(1);
        for (int i = 0; i < 3; ++i) {
            rows_[i].model = &pieceModel_.model;
            rows_[i].offset = {float(i), 2.0f, 0.0f};
        }
        pieces_ = {3, rows_};
        DockSignalDataOverride[int(DockSignalData::SmallRadarPieces)] = &pieces_;
        DockSignalDataOverride[int(DockSignalData::TowerHead)] = &head_.node;
        sound_.Start({0, 1, 8}, 64);
        Away();
    }
    void TearDown() override {
        NoShot();
        sound_.Stop();
        for (auto& o : DockSignalDataOverride) o = nullptr;
        SceneryScene::TearDown();
    }
    void Away() { SetPlayer(0, 0, {0.0f, 0.0f, 380.0f}); }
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
        NoShot();
        shot_ = CreateTaskWithWorks(kTaskWorkObject, 7, EmptyFunction, "shot");
        ASSERT_NE(shot_, nullptr);
        shot_->objectWork->pos = at;
        CollisionInit(shot_, &kDockTestShotShape, 1, 1);
    }
    void NoShot() {
        if (shot_ != nullptr) FreeTask(shot_);
        shot_ = nullptr;
    }
    Task* PlaceAndLoad(TaskCallback load, VxVector at, VxAngle3 ang = {0, 0, 0}) {
        Task* t = Place(load, at, ang);
        Frame();
        return t;
    }
    // The placement unloaded (its destructor keeps the saved byte) and placed
    // again over the same slot.
    Task* Reload(Task* t, TaskCallback load) {
        SetObjectSlot* slot = t->setEntry;
        const VxVector at = t->objectWork->pos;
        const VxAngle3 ang = t->objectWork->ang;
        FreeTask(t);
        SweepDeferredFree(1);
        Task* again = CreateTaskWithWorks(kTaskWorkObject, 2, load, "scenery");
        again->objectWork->pos = at;
        again->objectWork->ang = ang;
        slot->task = again;
        slot->flags = kSetSlotLoaded | kSetSlotActive;
        again->setEntry = slot;
        Frame();
        return again;
    }

    modeltest::ColourQuad pieceModel_{200, 200, 200};
    CrashPiece rows_[3]{};
    DockSignalPieceTable pieces_{};
    DockTestQuadNode head_;
    soundtest::PlainSoundTables sound_;
    Task* shot_ = nullptr;
};

TEST_F(DockSignalsTest, AStopperIsSolidGroundNearItsCentreOnly) {
    // A square of radius 20 whose centre is (4, 5, 0) in its own axes.
    scenerytest::SolidSquare square(10.0f, 5.0f, 20.0f, {4.0f, 5.0f, 0.0f});
    lowtest::LowObject<LandTemplate> templ;
    templ->object = square.node;
    templ->object.flags = 3;
    DockSignalDataOverride[int(DockSignalData::StopperLand)] = &*templ;
    const VxVector at = {100.0f, 0.0f, 50.0f};
    Task* t = PlaceAndLoad(&StopperLoad, at, {0, 0x4000, 0});
    ASSERT_EQ(t->exec, &StopperExec);
    const StopperNode* node = StopperNodeOf(t);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->object.flags & 3u, 0u);
    EXPECT_EQ(node->object.ang[1], 0x4000);
    // 20 + 15 = 35 is above 30.
    EXPECT_EQ(AttributeOf(t), 0x40000001u);
    const VxVector centre = DockTestTurned(at, 0x4000, 4.0f, 5.0f, 0.0f);
    EXPECT_NEAR(node->worldCentre.x, centre.x, 1e-3f);
    EXPECT_NEAR(node->worldCentre.z, centre.z, 1e-3f);
    // The stand-in player's body centre on a line through the centre.
    struct Case {
        float distance;
        bool near;
    };
    for (const Case& c : {Case{10.0f, true}, Case{34.5f, true}, Case{36.0f, false}, Case{200.0f, false}}) {
        SetPlayer(0, 0, {centre.x + c.distance, centre.y, centre.z});
        Frame();
        EXPECT_EQ((t->objectWork->flags & 0x100) != 0, c.near) << c.distance;
    }
    // The destructor takes the node out of the dynamic list, frees it and
    // clears the slot (the scene checks no block is left).
    StopperDestructor(t);
    EXPECT_EQ(t->userWork, nullptr);
    EXPECT_EQ(EntryOf(t), nullptr);
    t->destructor = &EmptyFunction;
}

TEST_F(DockSignalsTest, RadarsSpinByTheirSteps) {
    struct Case {
        TaskCallback load;
        int32_t stage;
        int32_t angleY;
        int32_t step;
    };
    const Case cases[] = {{&DockRadarLoad, 10, 0, 0},
                          {&DockRadarLoad, 10, 300, 300},
                          {&DockRadarLoad, 57, 0x9000, 0x9000},
                          {&YardRadarLoad, 12, 300, 144},
                          {&YardSmallRadarLoad, 12, 300, 256}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "stage " << c.stage << " angle " << c.angleY);
        CurrentStage = int16_t(c.stage);
        Task* t = PlaceAndLoad(c.load, {0.0f, 0.0f, 0.0f}, {0, c.angleY, 0});
        const uint16_t start = t->objectWork->spare;
        Frames(300);
        EXPECT_EQ(t->objectWork->spare, uint16_t(start + 300 * c.step));
        FreeTask(t);
        SweepDeferredFree(1);
    }
}

// The test's own fall: v = v x 0.99 + 0.008, f += v, bounces at 1 and 0.
TEST_F(DockSignalsTest, AKnockedSignalScoresOnceFallsSettlesAtOneAndComesBackFallen) {
    const VxVector at = {0.0f, 0.0f, 30.0f};
    Task* t = PlaceAndLoad(&YardSignalLoad, at, {0, 0x1234, 0});
    Frames(5);
    EXPECT_EQ(t->objectWork->action, 0);
    EXPECT_EQ(LiveCounters.score, 0);
    ShotAt({at.x, at.y + 20.0f, at.z});
    Frame();  // the pass marks the hit
    Frame();  // the exec reads it
    EXPECT_EQ(t->objectWork->action, 1);
    EXPECT_EQ(LiveCounters.score, 20);
    NoShot();
    float f = 0.0f, v = 0.0f;
    bool bounced = false;
    for (int frame = 0; frame < 400; ++frame) {
        Frame();
        v = v * 0.99f + 0.008f;
        f += v;
        if (f > 1.0f) {
            f = 1.0f;
            v = -0.7f * std::fabs(v);
            bounced = true;
        } else if (f < 0.0f) {
            f = 0.0f;
            v = 0.7f * std::fabs(v);
        }
        ASSERT_FLOAT_EQ(DockFallFraction(t), f) << frame;
        ASSERT_LE(DockFallFraction(t), 1.0f);
    }
    EXPECT_TRUE(bounced);
    EXPECT_NEAR(DockFallFraction(t), 1.0f, 0.02f);
    EXPECT_EQ(t->objectWork->action, kYardSignalSmokeFrames) << "smokes 60 frames, then stops counting";
    // Shot again: no score.
    ShotAt({at.x, at.y + 20.0f, at.z});
    Frames(3);
    NoShot();
    EXPECT_EQ(LiveCounters.score, 20);
    // Unloaded and placed again: fallen (its counter kept), f from upright
    // again, never scoring.
    SetObjectSlot* slot = t->setEntry;
    Task* again = Reload(t, &YardSignalLoad);
    EXPECT_EQ(slot->savedByte, kYardSignalSmokeFrames);
    EXPECT_EQ(again->objectWork->action, kYardSignalSmokeFrames);
    ShotAt({at.x, at.y + 20.0f, at.z});
    Frames(3);
    EXPECT_EQ(LiveCounters.score, 20);
    // The destructor clears the two float slots.
    YardSignalDestructor(again);
    EXPECT_EQ(again->auxWork, nullptr);
    EXPECT_EQ(again->userWork, nullptr);
}

TEST_F(DockSignalsTest, ASmallRadarBreaksOnceWithItsDebrisFloor) {
    struct Case {
        int32_t angleX;
        float floor;
    };
    const VxVector at = {20.0f, 7.5f, -10.0f};
    for (const Case& c : {Case{0, 7.5f}, Case{1, -100000.0f}, Case{0x301, -100000.0f}}) {
        SCOPED_TRACE(c.angleX);
        ResetStageCounters();
        Task* t = PlaceAndLoad(&YardSmallRadarLoad, at, {c.angleX, 0, 0});
        Task* part = DockTestChildWithExec(t, &BreakablePartExec, true);
        if (part == nullptr) part = DockTestChildWithExec(t, &BreakablePartLoad, true);
        ASSERT_NE(part, nullptr);
        EXPECT_NEAR(part->objectWork->pos.y, at.y + 30.0f, 1e-4f);
        const size_t before = DockTestDebris().size();
        part->objectWork->flags |= kBreakablePartHitFlag;
        Frames(3);
        EXPECT_EQ(LiveCounters.score, 20);
        const auto debris = DockTestDebris();
        ASSERT_EQ(debris.size(), before + 3);
        for (size_t i = 0; i < 3; ++i) EXPECT_EQ(debris[i]->floor, c.floor);
        EXPECT_NE(t->objectWork->collision->shapes[1].flags & kShapeDisabled, 0u);
        Frames(200);
        EXPECT_EQ(t->objectWork->character, 100);
        EXPECT_EQ(LiveCounters.score, 20);
        // Back destroyed: counter 10, dish shape off, no part, no score.
        Task* again = Reload(t, &YardSmallRadarLoad);
        EXPECT_EQ(DockTestChildren(again).size(), 0u);
        EXPECT_NE(again->objectWork->collision->shapes[1].flags & kShapeDisabled, 0u);
        const size_t left = DockTestDebris().size();
        Frames(100);
        EXPECT_EQ(LiveCounters.score, 20);
        EXPECT_LE(DockTestDebris().size(), left);
        FreeTask(again);
        SweepDeferredFree(1);
    }
}

TEST_F(DockSignalsTest, TheTowerHeadTurnsTowardANearPlayerTheShortWay) {
    const VxVector at = {0.0f, 0.0f, 0.0f};
    const int32_t yaw = 0x2000;
    Task* t = PlaceAndLoad(&SearchlightTowerLoad, at, {0, yaw, 0});
    const VxVector pivot = DockTestTurned(at, yaw, -60.254f, 50.75f, -0.2f);
    const VxVector p = SearchlightTowerPivot(t->objectWork);
    EXPECT_NEAR(p.x, pivot.x, 1e-3f);
    EXPECT_NEAR(p.z, pivot.z, 1e-3f);
    // Far away (beyond 300 of the tower): still.
    Frames(10);
    EXPECT_EQ(t->objectWork->spare, uint16_t(yaw));
    // Near, behind and to the side: the head turns the short way, 160 a frame
    // at most, and stops on the player's direction.
    for (const VxVector player : {VxVector{-150.0f, 0.0f, -200.0f}, VxVector{200.0f, 0.0f, 50.0f}}) {
        SetPlayer(0, 0, player);
        const float dx = player.x - pivot.x, dz = player.z - pivot.z;
        const int32_t want = int32_t(std::atan2(dx, dz) * kRadiansToAngle2PlacesF) & 0xFFFF;
        for (int frame = 0; frame < 300; ++frame) {
            const int32_t before = t->objectWork->spare;
            Frame();
            const int32_t diff = int16_t(uint16_t(want - before));
            const int32_t step = int16_t(uint16_t(t->objectWork->spare - before));
            ASSERT_LE(std::abs(step), 160) << frame;
            if (diff > 162) {
                ASSERT_EQ(step, 160) << frame;
            }
            if (diff < -162) {
                ASSERT_EQ(step, -160) << frame;
            }
        }
        EXPECT_LE(std::abs(int16_t(uint16_t(t->objectWork->spare - want))), 2);
    }
}

TEST_F(DockSignalsTest, TheTowerBreaksAtItsHeadAndItsPoleEachScoringOnce) {
    const VxVector at = {0.0f, 0.0f, 0.0f};
    Task* t = PlaceAndLoad(&SearchlightTowerLoad, at, {0, 0, 0});
    Task* pole = DockTestChildWithExec(t, &ComObjExec, true);
    Task* head = DockTestChildWithExec(t, &ComObjExec, false);
    ASSERT_NE(pole, nullptr);
    ASSERT_NE(head, nullptr);
    const size_t before = DockTestDebris().size();
    head->objectWork->flags |= kBreakablePartHitFlag;
    Frames(3);
    EXPECT_EQ(LiveCounters.score, 20);
    EXPECT_NE(t->objectWork->character, 0);
    const auto debris = DockTestDebris();
    ASSERT_EQ(debris.size(), before + 1);
    EXPECT_EQ(debris[0]->mesh, &head_.quad.model);
    EXPECT_EQ(debris[0]->angY, 0);
    // The pole: a shot at the child's shape.
    ShotAt({at.x, at.y + 25.0f, at.z});
    Frames(3);
    NoShot();
    EXPECT_EQ(LiveCounters.score, 40);
    EXPECT_NE(t->objectWork->action, 0);
    Frames(200);
    EXPECT_EQ(t->objectWork->character, 100);
    EXPECT_NEAR(DockFallFraction(t), 1.0f, 0.05f);
    SetObjectSlot* slot = t->setEntry;
    Task* again = Reload(t, &SearchlightTowerLoad);
    EXPECT_EQ(slot->savedByte, kTowerHeadGone | kTowerPoleDown);
    EXPECT_EQ(again->objectWork->character, 100);
    EXPECT_EQ(again->objectWork->action, kYardSignalSmokeFrames);
    EXPECT_EQ(DockTestChildWithExec(again, &ComObjExec, false), nullptr) << "no head part";
    ShotAt({at.x, at.y + 25.0f, at.z});
    Frames(5);
    EXPECT_EQ(LiveCounters.score, 40);
}

// ---- Drawn ----

// A mesh node over a one-colour quad x0..x1 by y0..y1 in its own axes.
struct DockDrawQuadNode {
    modeltest::ColourMeshQuad quad;
    lowtest::LowObject<VxObject> nodeRecord;
    VxObject& node = *nodeRecord;
    DockDrawQuadNode(float x0, float x1, float y0, float y1, uint8_t r, uint8_t g, uint8_t b)
        : quad(x0, x1, y0, y1, r, g, b) {
        node.model = &quad.model;
        node.scl[0] = node.scl[1] = node.scl[2] = 1.0f;
    }
};

constexpr uint32_t kDockDrawBody = 0x2850FFu, kDockDrawLamp = 0xFFDC00u, kDockDrawHead = 0x00FF00u;

// A point of a post whose axes are turned about x by ax, then about their
// own z by az (right-handed, in degrees): Rx(ax) Rz(az) p.
VxVector DockDrawTiltedPoint(VxVector p, double ax, double az) {
    const double rad = 3.14159265358979 / 180.0;
    const double cz = std::cos(az * rad), sz = std::sin(az * rad);
    const double x1 = p.x * cz - p.y * sz, y1 = p.x * sz + p.y * cz, z1 = p.z;
    const double cx = std::cos(ax * rad), sx = std::sin(ax * rad);
    return {float(x1), float(y1 * cx - z1 * sx), float(y1 * sx + z1 * cx)};
}

class DockSignalsDrawTest : public effecttest::EffectDrawScene {
protected:
    void SetUp() override {
        EffectDrawScene::SetUp();
        if (HasFatalFailure()) return;
        savedStage_ = CurrentStage;
        savedFrame_ = StageFrameCounter;
        VxMeshPassMask = 3;
        // The tinted draw takes its colours from the sorted queue's scratch.
        ASSERT_NE(CreateEpTask(8, nullptr), nullptr);
        for (auto& o : DockSignalDataOverride) o = nullptr;
        for (DockSignalData d : {DockSignalData::StopperBody, DockSignalData::SignalPost, DockSignalData::RadarBase,
                                 DockSignalData::TowerPole})
            DockSignalDataOverride[int(d)] = &body_.node;
        for (DockSignalData d : {DockSignalData::StopperLamp, DockSignalData::SignalLamp})
            DockSignalDataOverride[int(d)] = &lamp_.node;
        for (DockSignalData d : {DockSignalData::RadarHead, DockSignalData::TowerHead})
            DockSignalDataOverride[int(d)] = &head_.node;
    }
    void TearDown() override {
        FreeAllTasks();
        SweepDeferredFree(1);
        for (auto& o : DockSignalDataOverride) o = nullptr;
        CurrentStage = savedStage_;
        StageFrameCounter = savedFrame_;
        EffectDrawScene::TearDown();
    }
    // A placement loaded as the placement manager would, kept in range.
    Task* Loaded(TaskCallback load, VxVector at, int32_t yaw = 0) {
        Task* t = CreateTaskWithWorks(kTaskWorkObject, 2, load, "dock drawn");
        t->objectWork->pos = at;
        t->objectWork->ang = {0, yaw, 0};
        SetObjectSlot& slot = slots_.emplace_back();
        slot.flags = kSetSlotKeepLoaded | kSetSlotLoaded | kSetSlotActive;
        slot.task = t;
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
    // The colour where a world point lands (the camera at (0, 0, 5) looking
    // down -z): the point is brought to depth 5 along its ray.
    uint32_t At(const std::vector<uint8_t>& frame, VxVector p) const {
        const float toFive = 5.0f / (5.0f - p.z);
        int px = 0, py = 0;
        Project(p.x * toFive, p.y * toFive, &px, &py);
        return Pixel(frame, px, py) & 0x00FFFFFFu;
    }
    uint32_t Background(const std::vector<uint8_t>& frame) const { return At(frame, {2.6f, 1.9f, 0.0f}); }

    DockDrawQuadNode body_{-0.3f, 0.3f, -0.3f, 0.3f, 0x28, 0x50, 0xFF};
    DockDrawQuadNode lamp_{-0.25f, 0.25f, -0.25f, 0.25f, 0xFF, 0xDC, 0x00};
    // Off to the head's +x side: a turn of half a circle moves it across.
    DockDrawQuadNode head_{0.2f, 1.0f, -0.2f, 0.2f, 0x00, 0xFF, 0x00};
    std::list<SetObjectSlot> slots_;
    int16_t savedStage_ = 0;
    uint32_t savedFrame_ = 0;
};

// The stopper's and the signals' lamps stand at their node's offset from the
// body's origin, lit in the lamp's own colour; the body's origin shows the
// body, not the lamp.
TEST_F(DockSignalsDrawTest, ALampStandsAtItsNodesOffsetFromTheBody) {
    struct Case {
        const char* name;
        TaskCallback load;
        int16_t stage;
        uint32_t frame;  // one where the lamp is lit
    };
    const Case cases[] = {
        {"stopper", &StopperLoad, 10, 30},
        {"stage 10's signal", &DockSignalLoad, 10, 5},
        {"stage 12's signal", &YardSignalLoad, 12, 5},
    };
    const VxVector at = {-0.8f, -0.5f, 0.0f};
    const VxVector offset = {1.3f, 0.9f, 0.0f};
    lamp_.node.pos[0] = offset.x;
    lamp_.node.pos[1] = offset.y;
    lamp_.node.pos[2] = offset.z;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CurrentStage = c.stage;
        StageFrameCounter = c.frame;
        Task* t = Loaded(c.load, at);
        const auto frame = Drawn(t);
        const uint32_t lamp = At(frame, {at.x + offset.x, at.y + offset.y, at.z + offset.z});
        const uint32_t origin = At(frame, at);
        EXPECT_TRUE(modeltest::Near(lamp, kDockDrawLamp, 8)) << std::hex << lamp;
        EXPECT_TRUE(modeltest::Near(origin, kDockDrawBody, 8)) << std::hex << origin;
        FreeTask(t);
        SweepDeferredFree(1);
    }
}

// A radar's head is drawn at its node's offset turned by the spin angle: half
// a circle puts it on the other side of the post.
TEST_F(DockSignalsDrawTest, ARadarHeadTurnsWithItsSpin) {
    CurrentStage = 10;
    const VxVector at = {0.2f, -0.6f, 0.0f};
    head_.node.pos[1] = 1.0f;
    for (int32_t spin : {0, 0x8000}) {
        SCOPED_TRACE(spin);
        Task* t = Loaded(&DockRadarLoad, at);
        t->objectWork->spare = uint16_t(spin);
        const auto frame = Drawn(t);
        // The head's middle, (0.6, 0, 0) in its axes, and where it would be
        // unturned (or turned when it should not be).
        const VxVector head = DockTestTurned({at.x, at.y + 1.0f, at.z}, spin, 0.6f, 0.0f, 0.0f);
        const VxVector other = DockTestTurned({at.x, at.y + 1.0f, at.z}, spin + 0x8000, 0.6f, 0.0f, 0.0f);
        EXPECT_TRUE(modeltest::Near(At(frame, head), kDockDrawHead, 8)) << std::hex << At(frame, head);
        EXPECT_EQ(At(frame, other), Background(frame));
        FreeTask(t);
        SweepDeferredFree(1);
    }
}

// The tower's head is drawn at its pivot (-60.254, 50.75, -0.2) in the
// tower's axes, facing the head's own yaw: the tower stands so that the pivot
// falls on the world's origin, turned a quarter, and the head's yaw of 0 and
// of half a circle put it on either side of the pivot.
TEST_F(DockSignalsDrawTest, TheTowerHeadStandsAtItsPivotTurnedByItsYaw) {
    const int32_t yaw = 0x4000;
    const VxVector pivot = DockTestTurned({0.0f, 0.0f, 0.0f}, yaw, -60.254f, 50.75f, -0.2f);
    const VxVector at = {-pivot.x, -pivot.y, -pivot.z};
    for (int32_t headYaw : {0, 0x8000}) {
        SCOPED_TRACE(headYaw);
        Task* t = Loaded(&SearchlightTowerLoad, at, yaw);
        ASSERT_EQ(t->display, &SearchlightTowerDisplay);
        t->objectWork->spare = uint16_t(headYaw);
        const auto frame = Drawn(t);
        const VxVector head = DockTestTurned({0.0f, 0.0f, 0.0f}, headYaw, 0.6f, 0.0f, 0.0f);
        const VxVector other = DockTestTurned({0.0f, 0.0f, 0.0f}, headYaw + 0x8000, 0.6f, 0.0f, 0.0f);
        EXPECT_TRUE(modeltest::Near(At(frame, head), kDockDrawHead, 8)) << std::hex << At(frame, head);
        EXPECT_EQ(At(frame, other), Background(frame));
        FreeTask(t);
        SweepDeferredFree(1);
    }
}

// A knocked-over signal (fall fraction 1) is drawn tilted about x by -25
// degrees and about z by -12.5: a point high on its post lands where the two
// turns take it, and neither where the upright post has it nor where the turn
// about z alone would. Upright, the post is where the upright point is.
TEST_F(DockSignalsDrawTest, AKnockedOverSignalIsDrawnTilted) {
    CurrentStage = 12;
    DockDrawQuadNode post{-0.15f, 0.15f, 0.0f, 2.0f, 0x28, 0x50, 0xFF};
    DockSignalDataOverride[int(DockSignalData::SignalPost)] = &post.node;
    lamp_.node.pos[1] = -1.2f;  // the lamp well below the probes
    const VxVector at = {0.0f, -0.4f, 0.0f};
    const VxVector high = {0.0f, 1.8f, 0.0f};
    const VxVector tilted = DockDrawTiltedPoint(high, -25.0, -12.5);
    const VxVector zOnly = DockDrawTiltedPoint(high, 0.0, -12.5);
    const auto world = [&](VxVector p) { return VxVector{at.x + p.x, at.y + p.y, at.z + p.z}; };
    Task* t = Loaded(&YardSignalLoad, at);
    ASSERT_EQ(t->display, &YardSignalDisplay);
    auto frame = Drawn(t);
    EXPECT_TRUE(modeltest::Near(At(frame, world(high)), kDockDrawBody, 8)) << std::hex << At(frame, world(high));
    EXPECT_EQ(At(frame, world(tilted)), Background(frame));
    // Knocked over and fallen all the way.
    t->objectWork->action = 1;
    SetSlotFloat(t->auxWork, 1.0f);
    frame = Drawn(t);
    EXPECT_TRUE(modeltest::Near(At(frame, world(tilted)), kDockDrawBody, 8)) << std::hex << At(frame, world(tilted));
    EXPECT_EQ(At(frame, world(high)), Background(frame));
    EXPECT_EQ(At(frame, world(zOnly)), Background(frame));
}

}  // namespace
