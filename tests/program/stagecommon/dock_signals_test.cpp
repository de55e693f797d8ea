// The dock fixtures driven frame by frame with a stand-in player and shots'
// records (or the breakable parts' hit flags set directly): the stopper is
// solid ground, near only within its radius + 15 of its centre, and its
// destructor frees its node and clears the slot; the radars spin by their
// steps; stage 12's signal, small radar and tower score 20 once, fall or
// break as the rules say, and come back destroyed without scoring again; the
// tower's head turns toward a near player by at most 160 a frame, the short
// way round.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstdint>
#include <vector>

#include "port/vx_angle.h"
#include "port/vx_object.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/particlecore.h"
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

}  // namespace
