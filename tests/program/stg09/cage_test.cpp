// Stage 9's doors with a stand-in player: the four cages open in the first
// frame their group is empty (at scale x a frame, the opening sound renewed
// for 3 frames, the open sound for 60 at the end), settle on their spring,
// shut at once when an enemy of the group is made again; an open "CAGEB" or
// "CAGEC" has no collision at all; scale x 0 keeps a cage opening for good;
// "CAGED" slides to +50 or -50 by angle z bit 0, its smoke standing upright
// where the door went; a slot remembered open starts open ("CAGED" at 60,
// 50 with speed -4 after a frame); the gate
// "WALL" stays open beside an idle elevator nearer than 450, closes at 450 or
// while it travels and never opens again; the destructor frees the door
// record and clears the slot; and, by pixels, the door drawn where it stands.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "port/vx_dlist.h"
#include "port/vx_math.h"
#include "port/vx_object.h"
#include "src/kernel/task.h"
#include "src/land/c_colli.h"
#include "src/kernel/particlecore.h"
#include "src/object/ef_particles.h"
#include "src/object/enemy_work.h"
#include "src/object/set.h"
#include "src/sound/sound.h"
#include "src/stg09/cage.h"
#include "src/stg09/elevator.h"
#include "src/stg09/stg09_data.h"
#include "src/stagecommon/scenery_data.h"
#include "tests/support/effect_scene.h"
#include "tests/support/low_object.h"
#include "tests/support/model_scene.h"
#include "tests/support/plain_sound_table.h"
#include "tests/support/scenery_scene.h"
#include "tests/support/stage_draw_scene.h"

namespace {

// The door of a cage worked out from the rules alone: state, offset, speed.
struct CageDoorModel {
    int state = 0;
    float offset = 0.0f, speed = 0.0f;
    // One frame of a cage of end offset `end`, opening `step` a frame, with
    // `count` enemies of its group alive.
    void Step(int count, float step, float end) {
        if (state == 0) {
            if (count == 0) state = 1;
        } else if (state == 1) {
            offset += step;
            if (offset >= end) {
                state = 2;
                speed += 0.5f;
            }
        } else {
            offset += speed;
            speed = speed * 0.96f - (offset - end) * 0.4f;
            if (offset >= end) {
                offset = end;
                speed = -std::fabs(speed);
            }
        }
        if (state != 0 && count != 0) {
            state = 0;
            offset = speed = 0.0f;
        }
    }
};

// Where player 0 watches from: within range of the doors, touching none.
constexpr VxVector kCageViewer = {0.0f, 0.0f, 300.0f};

struct CageKindCase {
    const char* name;
    TaskCallback load;
    float end;
    int doorShape;
    int shapes;
};
const CageKindCase kCageCases[] = {
    {"CAGEB", &CageBLoad, 39.0f, 1, 4},
    {"CAGEC", &CageCLoad, 39.0f, 1, 4},
    {"CAGE", &CageLoad, 48.0f, 0, 1},
    {"CAGED", &CageDLoad, 50.0f, 0, 1},
};

class CageDoorTest : public scenerytest::SceneryScene {
protected:
    void SetUp() override {
        SceneryScene::SetUp();
        if (HasFatalFailure()) return;
        for (auto& o : Stg09DataOverride) o = nullptr;
        for (auto& c : EnemyGroupCounts) c = 0;
        for (Task*& e : ElevatorTable) e = nullptr;
        sound_.Start({0, 1}, 64);
    }
    void TearDown() override {
        sound_.Stop();
        for (auto& c : EnemyGroupCounts) c = 0;
        for (Task*& e : ElevatorTable) e = nullptr;
        SceneryScene::TearDown();
    }
    // A placed door (with a slot holding `saved`) run through its loader.
    Task* Door(TaskCallback load, float speed, VxAngle3 ang = {0, 0, 0}, uint8_t saved = 0,
               VxVector at = {0.0f, 0.0f, 100.0f}) {
        Task* t = Place(load, at, ang);
        if (t == nullptr) return nullptr;
        t->objectWork->scale = {speed, 0.0f, 0.0f};
        t->setEntry->savedByte = saved;
        t->exec(t);
        return t;
    }
    // The life left of the effect the object's ObjectWork plays, or -1.
    static int32_t CageSoundLife(const Task* t, int32_t effect) {
        for (const SoundChannel& c : SoundChannels)
            if ((c.state & kChannelUsed) != 0 && c.effect == effect && c.owner == SoundOwnerKey(t->objectWork))
                return c.life;
        return -1;
    }
    static const CageDoorWork& DoorOf(const Task* t) { return *CageDoorWorkOf(t); }
    static const VxVector& ShapeCentre(const Task* t, int i) { return t->objectWork->collision->shapes[i].centre; }

    soundtest::PlainSoundTables sound_;
};

// Every cage kind whose group (the low byte of angle x) is empty starts
// opening in its first frame, moves scale x a frame with the opening sound
// renewed for 3 frames, opens at its end offset (the open sound for 60
// frames) and settles on the spring, its door shape following; an enemy of
// its group made again shuts it in the same frame.
TEST_F(CageDoorTest, EachCageOpensWhenItsGroupIsEmptyAndShutsWhenOneComesBack) {
    for (const CageKindCase& c : kCageCases) {
        SCOPED_TRACE(c.name);
        ResetWorld();
        player_->objectWork->pos = kCageViewer;
        EnemyGroupCounts[0x34] = 0;
        EnemyGroupCounts[0x12] = 1;  // the angle's high byte is no part of the id
        Task* t = Door(c.load, 7.0f, {0x1234, 0, 1});
        ASSERT_NE(CageDoorWorkOf(t), nullptr);
        ASSERT_NE(t->objectWork->collision, nullptr);
        ASSERT_EQ(t->objectWork->collision->shapeCount, c.shapes);
        const VxVector templ = ShapeCentre(t, c.doorShape);
        EXPECT_EQ(t->objectWork->action, 0);
        CageDoorModel model;
        bool openedSeen = false;
        for (int frame = 1; frame <= 40; ++frame) {
            const int before = model.state;
            model.Step(0, 7.0f, c.end);
            Step();
            ASSERT_EQ(t->objectWork->action, model.state) << "frame " << frame;
            ASSERT_EQ(DoorOf(t).doorOffset, model.offset) << "frame " << frame;
            ASSERT_EQ(DoorOf(t).doorSpeed, model.speed) << "frame " << frame;
            if (frame == 1) {
                EXPECT_EQ(model.state, 1);
                EXPECT_EQ(model.offset, 0.0f);
            }
            if (model.state == 1 && frame > 1) {
                EXPECT_EQ(CageSoundLife(t, kCageOpeningSound), 3);
            }
            if (before == 1 && model.state == 2) {
                openedSeen = true;
                EXPECT_EQ(CageSoundLife(t, kCageOpenSound), 60);
                EXPECT_EQ(frame, 1 + int(std::ceil(c.end / 7.0f)));
            }
            // The door shape follows the door (the two low cages have none
            // once open).
            if (model.state == 2 && c.doorShape == 1) continue;
            const VxVector& centre = ShapeCentre(t, c.doorShape);
            if (c.load == &CageDLoad) EXPECT_FLOAT_EQ(centre.z, templ.z + model.offset);
            else if (c.load == &CageLoad) EXPECT_FLOAT_EQ(centre.y, templ.y + model.offset);
            else EXPECT_FLOAT_EQ(centre.y, templ.y - model.offset);
        }
        EXPECT_TRUE(openedSeen);
        EXPECT_EQ(DoorOf(t).doorOffset <= c.end, true);
        // An enemy of its group again: shut in this very frame.
        EnemyGroupCounts[0x34] = 1;
        Step();
        EXPECT_EQ(t->objectWork->action, 0);
        EXPECT_EQ(DoorOf(t).doorOffset, 0.0f);
        EXPECT_EQ(DoorOf(t).doorSpeed, 0.0f);
        EXPECT_EQ(t->objectWork->spare, 0);
        // And it opens again when the group empties.
        EnemyGroupCounts[0x34] = 0;
        Step();
        EXPECT_EQ(t->objectWork->action, 1);
    }
}

// With scale x 0 an empty group's cage stays opening for good, renewing its
// opening sound every frame and never moving its door.
TEST_F(CageDoorTest, ScaleZeroStaysOpeningForGoodRenewingItsSound) {
    Task* t = Door(&CageLoad, 0.0f);
    for (int frame = 1; frame <= 300; ++frame) {
        Step();
        ASSERT_EQ(t->objectWork->action, 1) << "frame " << frame;
        ASSERT_EQ(DoorOf(t).doorOffset, 0.0f);
        if (frame > 1) {
            ASSERT_EQ(CageSoundLife(t, kCageOpeningSound), 3) << "frame " << frame;
        }
        ASSERT_EQ(CageSoundLife(t, kCageOpenSound), -1);
    }
}

// An open "CAGEB" or "CAGEC" registers no collision at all (a player in its
// floor is not touched) while its door still bounces; an enemy of its group
// made again shuts it and the collision is back in the same frame. "CAGE"
// and "CAGED" keep colliding when open.
TEST_F(CageDoorTest, OpenLowCagesHaveNoCollisionUntilTheyShut) {
    struct Case {
        TaskCallback load;
        VxVector inside;  // a point inside a shape that does not move
        bool collidesOpen;
    } const cases[] = {
        {&CageBLoad, {0.0f, -7.0f, 0.0f}, false},   {&CageBLoad, {46.0f, 19.5f, 0.0f}, false},
        {&CageCLoad, {-80.5f, 19.5f, 0.0f}, false}, {&CageLoad, {0.0f, 50.0f, 0.0f}, true},
        {&CageDLoad, {0.0f, 30.0f, -25.0f}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.inside.x);
        ResetWorld();
        EnemyGroupCounts[5] = 1;
        Task* t = Door(c.load, 100.0f, {5, 0, 0}, 0, {0.0f, 0.0f, 0.0f});
        // The player is put back in the shape before each frame (a touch
        // pushes him out).
        const auto frame = [&] {
            player_->objectWork->pos = c.inside;
            Step();
        };
        // Closed: a player in the shape is touched.
        frame();
        EXPECT_GT(player_->objectWork->collision->hitCount, 0);
        // Empty group: opening, then open (the door of the low two still
        // bouncing).
        EnemyGroupCounts[5] = 0;
        frame();
        frame();
        ASSERT_EQ(t->objectWork->action, 2);
        for (int i = 0; i < 3; ++i) {
            frame();
            EXPECT_EQ(player_->objectWork->collision->hitCount > 0, c.collidesOpen);
        }
        EXPECT_NE(DoorOf(t).doorSpeed, 0.0f);
        EnemyGroupCounts[5] = 2;
        frame();
        EXPECT_EQ(t->objectWork->action, 0);
        EXPECT_GT(player_->objectWork->collision->hitCount, 0);
    }
}

// "CAGED" slides along its local z: to +50 with angle z bit 0, else to -50;
// its door shape goes the same way and the drawn door vector with it.
TEST_F(CageDoorTest, SideCageSlidesToTheSideOfAngleZBitZero) {
    for (const int32_t z : {1, 0, 2, 3}) {
        SCOPED_TRACE(z);
        ResetWorld();
        player_->objectWork->pos = kCageViewer;
        Task* t = Door(&CageDLoad, 10.0f, {0, 0x2000, z});
        for (int i = 0; i < 200; ++i) Step();
        const float side = (z & 1) != 0 ? 1.0f : -1.0f;
        ASSERT_EQ(t->objectWork->action, 2);
        EXPECT_NEAR(DoorOf(t).doorOffset, 50.0f, 0.01f);
        EXPECT_NEAR(ShapeCentre(t, 0).z, side * 50.0f, 0.01f);
        float d[3];
        CageDoorVector(CageKind::CageD, t->objectWork, DoorOf(t).doorOffset, d);
        EXPECT_EQ(d[0], 0.0f);
        EXPECT_EQ(d[1], 0.0f);
        EXPECT_NEAR(d[2], side * 50.0f, 0.01f);
    }
}

// The smoke of an opening "CAGED" stands upright (its rectangle turned a
// quarter turn about z: 30 up and down, 5 along z) round the door's new
// place, 30 up and 25 to the door's side of its frame.
TEST_F(CageDoorTest, SideCageSmokeStandsWhereItsDoorWent) {
    for (const int32_t z : {1, 0}) {
        SCOPED_TRACE(z);
        ResetWorld();
        player_->objectWork->pos = kCageViewer;
        CreateParticleCoreTask();
        ExecTaskLevel(1);  // the pool
        Task* t = Door(&CageDLoad, 50.0f, {0, 0, z}, 0, {10.0f, 0.0f, 20.0f});
        Step();
        Step();
        ASSERT_EQ(t->objectWork->action, 2);
        const float cz = 20.0f + (z != 0 ? 25.0f : -25.0f);
        int count = 0;
        bool front = false, back = false;
        for (const ParticleNode* p = CommonEmitter(kEmitSmokePuffNear)->particles; p != nullptr; p = p->next) {
            ++count;
            EXPECT_NEAR(p->position.x, 10.0f, 1e-3f);
            EXPECT_LE(std::fabs(p->position.y - 30.0f), 30.0f + 1e-3f);
            EXPECT_LE(std::fabs(p->position.z - cz), 5.0f + 1e-3f);
            front = front || std::fabs(p->position.z - (cz + 5.0f)) < 1e-3f;
            back = back || std::fabs(p->position.z - (cz - 5.0f)) < 1e-3f;
        }
        EXPECT_GT(count, 0);
        EXPECT_TRUE(front && back);
    }
}

// A placement whose slot remembers the cage open starts in state 2 at the
// saved-open value; "CAGED" starts at 60 and is at 50 with speed -4 after a
// frame (the gate remembered closes at 0).
TEST_F(CageDoorTest, SlotRememberedOpenStartsOpen) {
    struct Case {
        TaskCallback load;
        float start, afterOne, speedAfterOne;
    } const cases[] = {
        {&CageBLoad, 39.0f, 39.0f, -0.0f}, {&CageCLoad, 39.0f, 39.0f, -0.0f}, {&CageLoad, 48.0f, 48.0f, -0.0f},
        {&CageDLoad, 60.0f, 50.0f, -4.0f}, {&WallLoad, 0.0f, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        ResetWorld();
        player_->objectWork->pos = kCageViewer;
        Task* t = Door(c.load, 5.0f, {0, 0, 0}, 1);
        EXPECT_EQ(t->objectWork->action, 2);
        EXPECT_EQ(DoorOf(t).doorOffset, c.start);
        EXPECT_EQ(DoorOf(t).doorSpeed, 0.0f);
        Step();
        EXPECT_EQ(t->objectWork->action, 2);
        EXPECT_EQ(DoorOf(t).doorOffset, c.afterOne);
        EXPECT_EQ(DoorOf(t).doorSpeed, c.speedAfterOne);
        // The doors read the saved byte and never write it.
        EXPECT_EQ(t->setEntry->savedByte, 1);
    }
}

class WallGateTest : public CageDoorTest {
protected:
    // An elevator stand-in: a task whose ObjectWork sits at `at`, in every
    // slot of the table, idle or travelling.
    Task* Elevator(VxVector at, uint8_t travel) {
        Task* e = CreateTaskWithWorks(kTaskWorkObject, 2, EmptyFunction, "elevator");
        e->objectWork->pos = at;
        e->objectWork->nextAction = travel;
        for (Task*& slot : ElevatorTable) slot = e;
        return e;
    }
};

// The gate stays open (at 50) while an idle elevator is 449 away; one at
// 450, a travelling one, or none starts it closing in the first frame (4 a
// frame from 50, then the spring at 0); once closing it never opens again,
// not even with an idle elevator right beside it.
TEST_F(WallGateTest, GateFollowsTheIdleElevatorAndNeverReopens) {
    struct Case {
        float distance;
        uint8_t travel;
        bool present;
        bool staysOpen;
    } const cases[] = {
        {449.0f, 0, true, true}, {449.0f, 2, true, true}, {450.0f, 0, true, false},
        {10.0f, 1, true, false}, {0.0f, 0, false, false},
    };
    const VxVector at = {100.0f, 20.0f, 100.0f};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.distance);
        ResetWorld();
        for (Task*& slot : ElevatorTable) slot = nullptr;
        player_->objectWork->pos = kCageViewer;
        // The distance is measured in three dimensions.
        Task* e = c.present ? Elevator({at.x + c.distance * 0.6f, at.y + c.distance * 0.8f, at.z}, c.travel) : nullptr;
        Task* t = Door(&WallLoad, 4.0f, {0, 0, 0}, 0, at);
        EXPECT_EQ(DoorOf(t).doorOffset, 50.0f);
        if (c.staysOpen) {
            for (int i = 0; i < 200; ++i) {
                Step();
                ASSERT_EQ(t->objectWork->action, 0);
            }
            EXPECT_EQ(DoorOf(t).doorOffset, 50.0f);
            EXPECT_EQ(ShapeCentre(t, 1).y, 75.0f);
            continue;
        }
        float offset = 50.0f, speed = 0.0f;
        int state = 0;
        for (int f = 1; f <= 60; ++f) {
            if (state == 0) {
                state = 1;
            } else if (state == 1) {
                offset -= 4.0f;
                if (offset <= 0.0f) {
                    state = 2;
                    speed += 0.5f;
                }
            } else {
                offset += speed;
                speed = speed * 0.96f - offset * 0.4f;
                if (offset <= 0.0f) {
                    offset = 0.0f;
                    speed = std::fabs(speed);
                }
            }
            // An idle elevator comes right beside it: no reopening.
            if (f == 5 && e != nullptr) {
                e->objectWork->pos = at;
                e->objectWork->nextAction = 0;
            }
            Step();
            ASSERT_EQ(t->objectWork->action, state) << "frame " << f;
            ASSERT_EQ(DoorOf(t).doorOffset, offset) << "frame " << f;
            ASSERT_EQ(DoorOf(t).doorSpeed, speed) << "frame " << f;
            ASSERT_FLOAT_EQ(ShapeCentre(t, 1).y, 25.0f + offset);
        }
        EXPECT_EQ(t->objectWork->action, 2);
        EXPECT_EQ(state, 2);
    }
    for (Task*& slot : ElevatorTable) slot = nullptr;
}

// The gate's five shapes are of kind 12 with flags 0x800000 and register in
// every state: a player in its top is touched open and closed.
TEST_F(WallGateTest, GateShapesAreTargetsAndAlwaysCollide) {
    Task* t = Door(&WallLoad, 10.0f, {0, 0, 0}, 0, {0.0f, 0.0f, 0.0f});
    const CollisionRecord* r = t->objectWork->collision;
    ASSERT_NE(r, nullptr);
    ASSERT_EQ(r->shapeCount, 5);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(r->shapes[i].kind, 12);
        EXPECT_EQ(r->shapes[i].flags & 0x800000u, 0x800000u);
    }
    player_->objectWork->pos = {0.0f, 57.0f, 0.0f};
    for (int i = 0; i < 30; ++i) {
        Step();
        EXPECT_GT(player_->objectWork->collision->hitCount, 0) << "frame " << i;
    }
    EXPECT_EQ(t->objectWork->action, 2);
}

// The destructor frees the door record and clears the slot, so that the
// task's free (which frees its slots) finds nothing left; the test's end
// checks that every block came back.
TEST_F(CageDoorTest, DestructorFreesTheRecordAndClearsTheSlot) {
    for (const CageKindCase& c : kCageCases) {
        Task* t = Door(c.load, 1.0f);
        ASSERT_NE(t->velocityWork, nullptr);
        t->destructor(t);
        EXPECT_EQ(t->velocityWork, nullptr);
        t->destructor(t);  // a second call finds nothing to free
        FreeTask(t);
        SweepDeferredFree(1);
    }
}

// Out of its range the loader frees its task in its first frame, allocating
// nothing.
TEST_F(CageDoorTest, LoaderOutOfRangeFreesItself) {
    player_->objectWork->pos = {0.0f, 0.0f, 0.0f};
    Task* t = Door(&CageBLoad, 1.0f, {0, 0, 0}, 0, {411.0f, 0.0f, 0.0f});
    EXPECT_EQ(t->velocityWork, nullptr);
    EXPECT_EQ(t->exec, &FreeTask);
}

// ---- Pictures

class CageDrawTest : public effecttest::EffectDrawScene {
protected:
    void SetUp() override {
        EffectDrawScene::SetUp();
        if (HasFatalFailure()) return;
        vxClearDisplayListCache();
        for (auto& o : Stg09DataOverride) o = nullptr;
    }
    void TearDown() override {
        for (auto& o : Stg09DataOverride) o = nullptr;
        EffectDrawScene::TearDown();
    }
    uint32_t At(const std::vector<uint8_t>& frame, float x, float y) const {
        int px = 0, py = 0;
        Project(x, y, &px, &py);
        return Pixel(frame, px, py) & 0x00FFFFFFu;
    }
    // A door task at the origin with its record as a loader leaves it.
    Task* DrawnDoor(float offset) {
        Task* t = CreateTaskWithWorks(kTaskWorkObject, 2, &EmptyFunction, "stage 9 door");
        auto* w = static_cast<CageDoorWork*>(SceneryAttachWork(t, sizeof(CageDoorWork), __FILE__, __LINE__));
        w->doorOffset = offset;
        t->destructor = &CageDestructor;
        return t;
    }
    std::vector<uint8_t> Draw(TaskCallback display, Task* t) {
        vxClearDisplayListCache();
        ClearFrame();
        display(t);
        return Frame();
    }
};

// The frame (blue, left) stays where it stands; the door (red, right) is
// drawn moved by its offset: up for "CAGE" and "WALL", down for "CAGEB".
TEST_F(CageDrawTest, TheDoorIsDrawnWhereItStands) {
    stagetest::ColourQuadNode frameQuad(-1.0f, -0.5f, -0.3f, 0.3f, 0, 0, 255);
    stagetest::ColourQuadNode doorQuad(0.5f, 1.0f, -0.3f, 0.3f, 255, 0, 0);
    struct Case {
        TaskCallback display;
        Stg09Data frame, door;
        float shift;  // the door's move for an offset of 0.5
    } const cases[] = {
        {&CageDisplay, Stg09Data::CageFrame, Stg09Data::CageDoor, 0.5f},
        {&WallDisplay, Stg09Data::WallFrame, Stg09Data::WallDoor, 0.5f},
        {&CageBDisplay, Stg09Data::CageBFrame, Stg09Data::CageBDoor, -0.5f},
    };
    for (const Case& c : cases) {
        Stg09DataOverride[int(c.frame)] = &frameQuad.node;
        Stg09DataOverride[int(c.door)] = &doorQuad.node;
        Task* t = DrawnDoor(0.0f);
        const auto shut = Draw(c.display, t);
        EXPECT_TRUE(modeltest::Near(At(shut, 0.75f, 0.0f), 0xFF0000u, 8)) << std::hex << At(shut, 0.75f, 0.0f);
        EXPECT_TRUE(modeltest::Near(At(shut, -0.75f, 0.0f), 0x0000FFu, 8));
        CageDoorWorkOf(t)->doorOffset = 0.5f;
        const auto moved = Draw(c.display, t);
        EXPECT_EQ(At(moved, 0.75f, -c.shift * 0.5f), 0u) << "the door left its closed place";
        EXPECT_TRUE(modeltest::Near(At(moved, 0.75f, c.shift * 1.3f), 0xFF0000u, 8))
            << std::hex << At(moved, 0.75f, c.shift * 1.3f);
        EXPECT_TRUE(modeltest::Near(At(moved, -0.75f, 0.0f), 0x0000FFu, 8));
        FreeTask(t);
        SweepDeferredFree(1);
        Stg09DataOverride[int(c.frame)] = nullptr;
        Stg09DataOverride[int(c.door)] = nullptr;
    }
}

}  // namespace
