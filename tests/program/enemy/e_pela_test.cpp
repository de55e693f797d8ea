// E PELA, the flying carrier, and its mines: the mines each type carries and
// where they ride, the patrol box, the release once per placement, type 3's
// volleys of three lasers, the score of each type, a hit carried mine that
// brings its carrier down, the drift, the homing after 181 frames and the
// burst after 300 frames of homing.
#include "src/enemy/e_pela.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "port/vx_angle.h"
#include "src/enemy/e_pela_mine.h"
#include "src/enemy/enemy_carried.h"
#include "src/kernel/land_table.h"
#include "src/land/land.h"
#include "src/land/landcoll.h"
#include "tests/support/low_object.h"
#include "src/land/c_colli.h"
#include "tests/support/carrier_scene.h"

namespace {

using PelaCall = carriertest::Call;

// An offset of the carrier's frame turned about y by the heading as the
// enemies turn theirs (heading 0 faces +x, 0x4000 faces -z).
VxVector PelaTurned(VxVector v, int32_t heading) {
    const double a = double(heading & 0xFFFF) * 2.0 * 3.14159265358979 / 65536.0;
    const double c = std::cos(a), s = std::sin(a);
    return {float(c * v.x + s * v.z), v.y, float(c * v.z - s * v.x)};
}

// The nine carry places (offset, roll) as the mines' description lists them.
struct PelaPlace {
    float x, y, z;
    int32_t roll;
};
const PelaPlace kPelaPlaces[9] = {
    {-16.1f, -13.9f, 0.0f, 0x4000}, {-16.1f, 6.95f, 12.04f, 0xEAAB},  {-16.1f, 6.95f, -12.04f, 0x9555},
    {-16.1f, 13.9f, 0.0f, 0xC000},  {-16.1f, -6.95f, 12.04f, 0x6AAB}, {-16.1f, -6.95f, -12.04f, 0x1555},
    {-33.1f, -12.1f, 0.0f, 0x4000}, {-33.1f, 0.05f, 12.04f, 0x4000},  {-33.1f, -0.05f, -12.04f, 0x4000},
};

class EPelaTest : public carriertest::CarrierScene {
protected:
    // A carrier of the type at the point, loaded (one step).
    Task* Carrier(float type, VxVector at, int32_t angX = 0, int32_t angZ = 0, float scaleY = 40.0f,
                  float scaleZ = 40.0f, int32_t angY = 0x00FF, SetObjectSlot* slot = nullptr) {
        Task* t = Place(&EnemyNamieExec, {angX, angY, angZ}, at, {type, scaleY, scaleZ}, slot);
        EXPECT_NE(t, nullptr);
        Step();
        return t;
    }
    static std::vector<Task*> Mines(const Task* carrier) { return Children(carrier, &NamieMineExec); }
};

TEST_F(EPelaTest, TypesZeroToThreeCarryThreeSixNineAndNoMinesAtTheirCarryPlaces) {
    struct Case {
        float scaleX;
        int type;
        size_t mines;
    };
    const Case cases[] = {{0.0f, 0, 3}, {1.0f, 1, 6}, {2.7f, 2, 9}, {3.0f, 3, 0}, {4.0f, 0, 3}, {-1.0f, 0, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scaleX);
        FreeAllTasks();
        SweepDeferredFree(1);
        const int32_t heading = 0x4000;
        Task* t = Carrier(c.scaleX, {100, 50, -30}, 0, 0, 40.0f, 40.0f, heading | 0xFF);
        ASSERT_EQ(t->exec, &EnemyNamieExec);
        EXPECT_EQ(t->objectWork->action, kNamiePatrol);
        EXPECT_EQ(t->objectWork->nextAction, c.type);
        const std::vector<Task*> mines = Mines(t);
        ASSERT_EQ(mines.size(), c.mines);
        EXPECT_EQ(NamieMineCount(c.type), int(c.mines));
        for (size_t i = 0; i < mines.size(); ++i) {
            const ObjectWork* m = mines[i]->objectWork;
            const PelaPlace& p = kPelaPlaces[m->nextAction];
            const VxVector d = PelaTurned({p.x, p.y, p.z}, heading);
            EXPECT_NEAR(m->pos.x, 100.0f + d.x, 1e-3f);
            EXPECT_NEAR(m->pos.y, 50.0f + d.y, 1e-3f);
            EXPECT_NEAR(m->pos.z, -30.0f + d.z, 1e-3f);
            EXPECT_EQ(m->ang.z & 0xFFFF, p.roll);
            EXPECT_EQ(m->action, kMineCarried);
        }
        std::set<int> indexes;
        for (Task* m : mines) indexes.insert(m->objectWork->nextAction);
        EXPECT_EQ(indexes.size(), c.mines) << "each carry place once";
        if (!indexes.empty()) {
            EXPECT_EQ(*indexes.rbegin(), int(c.mines) - 1);
        }
    }
}

TEST_F(EPelaTest, APatrolBoxExistsOnlyForTypesZeroToTwoWithAnglesXAndZBothSet) {
    struct Case {
        const char* what;
        float type;
        int32_t angX, angZ;
        float scaleY, scaleZ;
        bool box;
        float xHigh, xLow, zHigh, zLow, yHigh, yLow;
    };
    // Home (100, 50, -200): x from angle X (high byte x 2 the centre, low
    // byte x 2 the half width), z likewise, y from the scales' fractions x 200.
    const Case cases[] = {
        {"both set", 0, 0x0A05, 0x0304, 30.25f, 40.5f, true, 130, 110, -186, -202, 100, -50},
        {"negative scale y", 2, 0x0001, 0x0102, -20.75f, 10.0f, true, 102, 98, -194, -202, 200, 50},
        {"angle X 0", 1, 0, 0x0304, 30.25f, 40.5f, false, 0, 0, 0, 0, 0, 0},
        {"angle Z 0", 0, 0x0A05, 0, 30.25f, 40.5f, false, 0, 0, 0, 0, 0, 0},
        {"type 3", 3, 0x0A05, 0x0304, 30.25f, 40.5f, false, 0, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FreeAllTasks();
        SweepDeferredFree(1);
        Task* t = Carrier(c.type, {100, 50, -200}, c.angX, c.angZ, c.scaleY, c.scaleZ);
        const CarrierPatrolBox* box = GetCarrierPatrolBox(t);
        ASSERT_NE(box, nullptr) << "the record is kept in the fourth slot";
        EXPECT_EQ(reinterpret_cast<const void*>(t->userWork), reinterpret_cast<const void*>(box));
        EXPECT_EQ(box->enabled, c.box ? 1 : 0);
        if (c.box) {
            EXPECT_NEAR(box->xHigh, c.xHigh, 1e-3f);
            EXPECT_NEAR(box->xLow, c.xLow, 1e-3f);
            EXPECT_NEAR(box->zHigh, c.zHigh, 1e-3f);
            EXPECT_NEAR(box->zLow, c.zLow, 1e-3f);
            EXPECT_NEAR(box->yHigh, c.yHigh, 1e-2f);
            EXPECT_NEAR(box->yLow, c.yLow, 1e-2f);
        }
        EXPECT_EQ(t->objectWork->scale.y, 2.0f);
        EXPECT_EQ(t->objectWork->ang.x, 0);
        EXPECT_EQ(t->objectWork->ang.z, 0);
    }
}

TEST_F(EPelaTest, ACarrierLetsItsMinesGoOnlyOncePerPlacement) {
    PlacePlayer(0, {160, 50, 0});  // straight ahead (heading 0 faces +x), near
    Task* t = Carrier(0, {100, 50, 0});
    SetObjectSlot* slot = t->setEntry;
    const uint32_t base = EnemySoundOwner(t->objectWork);
    Step();  // frame 1: the player ahead
    EXPECT_EQ(t->objectWork->action, kNamieAttack);
    EXPECT_NE(slot->flags & 0x4, 0);
    const std::vector<Task*> mines = Mines(t);
    ASSERT_EQ(mines.size(), 3u);
    for (Task* m : mines) EXPECT_EQ(m->objectWork->action, kMineReleased);
    const std::vector<PelaCall> released = CallsIn("soundOnce", 1);
    ASSERT_EQ(released.size(), 3u);
    std::set<uint32_t> owners;
    for (const PelaCall& c : released) {
        EXPECT_EQ(c.n, 0x4012);
        EXPECT_EQ(c.m, 110);
        EXPECT_GE(c.owner, base);
        EXPECT_LE(c.owner, base + 2);
        owners.insert(c.owner);
    }
    EXPECT_EQ(owners.size(), 3u) << "the owner index turns 0, 1, 2";
    EXPECT_EQ(Calls("debug E PELA: release\n").size(), 1u);

    // Out of range and placed again: the slot keeps flag 4, no mines. The
    // patrol box goes with the task and its slot is cleared.
    void* box = t->userWork;
    ASSERT_NE(box, nullptr);
    FreeTask(t);
    EXPECT_EQ(t->userWork, nullptr);
    EXPECT_FALSE(FreeTagged(box, "e_pela_test", 1)) << "already freed: a second free is refused";
    SweepDeferredFree(1);
    EXPECT_NE(slot->flags & 0x4, 0);
    carriertest::Log().clear();
    Task* again = Carrier(0, {100, 50, 0}, 0, 0, 40.0f, 40.0f, 0x00FF, slot);
    EXPECT_TRUE(Mines(again).empty());
    const float x0 = again->objectWork->pos.x;
    Steps(60);
    EXPECT_EQ(again->objectWork->action, kNamiePatrol) << "cruises only";
    EXPECT_GT(again->objectWork->pos.x, x0 + 5.0f) << "moves on although the player is in sight";
    EXPECT_TRUE(Calls("soundOnce").empty());
    EXPECT_TRUE(Calls("debug E PELA: release\n").empty());
}

TEST_F(EPelaTest, ACarrierLetsGoOnlyOnceThePlayerLiesWithinAbout25DegreesAhead) {
    PlacePlayer(0, {40, 50, 0});  // behind the carrier (heading 0 faces +x)
    Task* t = Carrier(1, {100, 50, 0});
    int releasedAt = -1;
    for (int i = 0; i < 120 && releasedAt < 0; ++i) {
        Step();
        if (t->objectWork->action == kNamieAttack) releasedAt = carriertest::Frame() - 1;
    }
    ASSERT_GT(releasedAt, 0);
    // Turning 768 a frame toward the player, the facing must come within
    // acos(0.906) of it: from half a turn, (32768 - 4650) / 768 frames.
    const double limit = std::acos(0.906) * 65536.0 / (2.0 * 3.14159265358979);
    const int expected = int(std::ceil((32768.0 - limit) / 768.0));
    EXPECT_NEAR(releasedAt, expected, 1);
    EXPECT_EQ(Mines(t).size(), 6u);
}

TEST_F(EPelaTest, TypeThreeFiresThreeLasersTogetherAndWaitsThePauseAgain) {
    PlacePlayer(0, {160, 50, 0});
    // Shot speed 2.5 (scale y), laser length 40 (angle X low byte), pause 30.
    Task* t = Carrier(3, {100, 50, 0}, 0x0128, 30, 2.5f, 40.0f);
    Steps(160);
    const std::vector<PelaCall> lasers = Calls("laser");
    ASSERT_EQ(lasers.size(), 9u);
    const int volleys[3] = {31, 93, 155};  // pause + 1, then every 2 x (pause + 1)
    for (int v = 0; v < 3; ++v) {
        for (int k = 0; k < 3; ++k) {
            const PelaCall& c = lasers[size_t(3 * v + k)];
            EXPECT_EQ(c.frame, volleys[v]);
            EXPECT_EQ(c.parent, t);
            EXPECT_EQ(c.f, 40.0f);
            const float speed = std::sqrt(c.b.x * c.b.x + c.b.y * c.b.y + c.b.z * c.b.z);
            EXPECT_NEAR(speed, 2.5f, 1e-4f);
            EXPECT_GT(c.b.x, 2.0f) << "toward the player ahead";
        }
    }
    EXPECT_TRUE(Calls("explosion").empty());
    EXPECT_EQ(Calls("debug E PELA: lasers\n").size(), 3u) << "a line per volley";
}

TEST_F(EPelaTest, TypeThreesLasersStartAtItsThreeMuzzlesAndAZeroSpeedGivesStillLasers) {
    PlacePlayer(0, {160, 40, 0});
    Task* t = Carrier(3, {100, 50, 0}, 0x0010, 5, 0.0f, 40.0f);
    Steps(7);
    const std::vector<PelaCall> lasers = Calls("laser");
    ASSERT_EQ(lasers.size(), 3u);
    const ObjectWork* o = t->objectWork;
    const VxVector muzzles[3] = {{2.0f, -13.9f, 0.0f}, {2.0f, 7.0f, 12.1f}, {2.0f, 7.0f, -12.1f}};
    // Fired on frame 6 (the pause 5 passed); x and z stay, y bobs: the
    // muzzles' heights are compared with each other.
    EXPECT_EQ(lasers[0].frame, 6);
    for (int k = 0; k < 3; ++k) {
        const PelaCall& c = lasers[size_t(k)];
        EXPECT_EQ(c.frame, 6);
        EXPECT_NEAR(c.a.x, o->pos.x + muzzles[k].x, 1e-3f);
        EXPECT_NEAR(c.a.y - lasers[0].a.y, muzzles[k].y - muzzles[0].y, 1e-3f);
        EXPECT_NEAR(c.a.z, o->pos.z + muzzles[k].z, 1e-3f);
        EXPECT_EQ(c.b.x, 0.0f);
        EXPECT_EQ(c.b.y, 0.0f);
        EXPECT_EQ(c.b.z, 0.0f);
        EXPECT_EQ(c.f, 16.0f);
    }
}

TEST_F(EPelaTest, EachTypeScoresItsPointsDoubledBySpinAndItsMinesGoWithIt) {
    struct Case {
        float type;
        int spin;
        int points;
    };
    const Case cases[] = {{0, 0, 100}, {1, 0, 200}, {2, 0, 300}, {3, 0, 100}, {2, 1, 600}, {3, 1, 200}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.type << " spin " << c.spin);
        FreeAllTasks();
        SweepDeferredFree(1);
        carriertest::Log().clear();
        carriertest::SpinAnswer() = c.spin;
        PlacePlayer(0, {0, 50, 300});  // in range, out of sight
        Task* t = Carrier(c.type, {0, 50, 0});
        SetObjectSlot* slot = t->setEntry;
        const size_t mines = Mines(t).size();
        Step();
        t->objectWork->flags |= 0x4;  // hit
        Step();
        EXPECT_EQ(t->objectWork->action, kNamieDefeated);
        const std::vector<PelaCall> score = Calls("score");
        ASSERT_EQ(score.size(), 1u);
        EXPECT_EQ(score[0].n, c.points);
        ASSERT_EQ(Calls("debris").size(), 1u);
        EXPECT_EQ(Calls("debris")[0].n, 3);
        EXPECT_EQ(Calls("debug E PELA: defeated\n").size(), 1u);
        EXPECT_NE(t->objectWork->flags & kNamieCarrierDown, 0);
        Step();
        EXPECT_EQ(t->objectWork->action, kNamieLeaving);
        EXPECT_TRUE(Mines(t).empty()) << mines << " mines free themselves";
        Step();
        EXPECT_EQ(slot->flags & 0x8001, 0) << "active and loaded cleared";
        Steps(2);
        EXPECT_EQ(slot->flags & 0x1, 0);
    }
}

TEST_F(EPelaTest, AKindSixHitIsIgnoredUnlessTheCarrierIsCaught) {
    struct Case {
        bool caught;
        bool defeated;
    };
    for (const Case c : {Case{false, false}, Case{true, true}}) {
        SCOPED_TRACE(c.caught);
        FreeAllTasks();
        SweepDeferredFree(1);
        carriertest::Log().clear();
        PlacePlayer(0, {0, 0, 300});
        Task* t = Carrier(0, {0, 50, 0});
        EnemyWork* e = GetEnemyWork(t);
        if (c.caught) {
            e->catcherPlayer = 0;
            e->flags |= kEnemyCaught;
        }
        t->objectWork->flags |= 0x4;
        carriertest::Kind6().push_back(t);
        Step();
        EXPECT_EQ(t->objectWork->action == kNamieDefeated, c.defeated);
        EXPECT_EQ(Calls("score").size(), c.defeated ? 1u : 0u);
        EXPECT_EQ(Calls("ball").size(), c.defeated ? 1u : 0u);
        if (!c.defeated) {
            EXPECT_EQ(t->objectWork->flags & 0x4, 0) << "the hit flag is cleared";
        }
        if (c.defeated) {
            EXPECT_EQ(Calls("ball")[0].n, 0);
            EXPECT_FLOAT_EQ(Calls("ball")[0].a.x, 0.15f);
        }
    }
}

TEST_F(EPelaTest, AHitCarriedMineBringsItsCarrierDownAndFreesItsSiblings) {
    struct Case {
        const char* what;
        bool touched;
        int action;
        int kind;
        int sparks;
    };
    const Case cases[] = {{"a plain hit bursts", false, kMineLargeBlast, 1, 20},
                          {"a player's touch pops", true, kMineSmallBlast, 5, 8}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FreeAllTasks();
        SweepDeferredFree(1);
        carriertest::Log().clear();
        PlacePlayer(0, {0, 50, 300});  // in range, out of sight
        Task* t = Carrier(0, {0, 50, 0});
        Steps(4);
        std::vector<Task*> mines = Mines(t);
        ASSERT_EQ(mines.size(), 3u);
        Task* hit = mines[1];
        if (c.touched) carriertest::Touched().push_back(hit);
        else hit->objectWork->flags |= 0x4;
        const int frame = carriertest::Frame();
        Step();
        EXPECT_EQ(hit->objectWork->action, c.action);
        EXPECT_EQ(hit->display, nullptr) << "the blast is the explosion effect";
        EXPECT_NE(t->objectWork->flags & kNamieCarrierDown, 0);
        const std::vector<PelaCall> explosions = CallsIn("explosion", frame);
        ASSERT_EQ(explosions.size(), 1u);
        EXPECT_EQ(explosions[0].n, c.kind);
        ASSERT_EQ(CallsIn("sparks", frame).size(), 1u);
        EXPECT_EQ(CallsIn("sparks", frame)[0].n, c.sparks);
        std::vector<PelaCall> burst;
        for (const PelaCall& s : CallsIn("soundOnceAt", frame))
            if (s.n != 0x4011) burst.push_back(s);  // beside the engine's hum
        ASSERT_EQ(burst.size(), 1u);
        EXPECT_EQ(burst[0].n, 0x4019);
        EXPECT_EQ(burst[0].m, 110 * 1000 + 120);
        Step();
        EXPECT_EQ(t->objectWork->action, kNamieDefeated);
        ASSERT_EQ(Calls("score").size(), 1u);
        EXPECT_EQ(Calls("score")[0].n, 100);
        EXPECT_TRUE(Mines(t).empty());
    }
}

TEST_F(EPelaTest, KindSixHitsOnACarriedMineAreIgnoredWhileItIsNotCaught) {
    PlacePlayer(0, {0, 50, 300});
    Task* t = Carrier(0, {0, 50, 0});
    Step();
    Task* mine = Mines(t)[0];
    mine->objectWork->flags |= 0x4;
    GetEnemyWork(mine)->flags |= kEnemyHitByPlayer;
    carriertest::Kind6().push_back(mine);
    Step();
    EXPECT_EQ(mine->objectWork->action, kMineCarried);
    EXPECT_EQ(mine->objectWork->flags & 0x4, 0);
    EXPECT_EQ(GetEnemyWork(mine)->flags & kEnemyHitByPlayer, 0);
    EXPECT_EQ(t->objectWork->flags & kNamieCarrierDown, 0);
    // Caught, the same hit counts: a player's hit pops it.
    GetEnemyWork(mine)->catcherPlayer = 0;
    mine->objectWork->flags |= 0x4;
    GetEnemyWork(mine)->flags |= kEnemyHitByPlayer;
    carriertest::Kind6().push_back(mine);
    Step();
    EXPECT_EQ(mine->objectWork->action, kMineSmallBlast);
}

TEST_F(EPelaTest, ReleasedMinesDrift70FramesHomeAfter181AndBurstAfter300FramesOfHoming) {
    PlacePlayer(0, {400, 50, 0});
    // No box; the player ahead within 460 (scale z 400).
    Task* t = Carrier(0, {100, 50, 0}, 0, 0, 40.0f, 400.0f);
    Step();  // frame 1: released
    std::vector<Task*> mines = Mines(t);
    ASSERT_EQ(mines.size(), 3u);
    ASSERT_EQ(mines[0]->objectWork->action, kMineReleased);
    std::vector<VxVector> start;
    for (Task* m : mines) start.push_back(m->objectWork->pos);
    Steps(99);  // to frame 100
    for (size_t i = 0; i < mines.size(); ++i) {
        const PelaPlace& p = kPelaPlaces[mines[i]->objectWork->nextAction];
        // 70 frames of 0.01 x the offset (heading 0).
        EXPECT_NEAR(mines[i]->objectWork->pos.x, start[i].x + 0.7f * p.x, 1e-3f);
        EXPECT_NEAR(mines[i]->objectWork->pos.y, start[i].y + 0.7f * p.y, 1e-3f);
        EXPECT_NEAR(mines[i]->objectWork->pos.z, start[i].z + 0.7f * p.z, 1e-3f);
    }
    int homingAt = -1;
    while (carriertest::Frame() < 400 && homingAt < 0) {
        Step();
        if (mines[0]->objectWork->action == kMineHoming) homingAt = carriertest::Frame() - 1;
    }
    EXPECT_EQ(homingAt, 1 + 181);
    const std::vector<PelaCall> homing = CallsIn("soundOnce", homingAt);
    ASSERT_EQ(homing.size(), 3u);
    for (const PelaCall& c : homing) {
        EXPECT_EQ(c.n, 0x4013);
        EXPECT_EQ(c.m, 120);
    }
    EXPECT_EQ(t->objectWork->action, kNamieAttack);
    Step();
    EXPECT_EQ(t->objectWork->action, kNamiePatrol) << "a homing mine ends the attack";
    EXPECT_EQ(t->objectWork->flags & kNamieAttackOver, 0);
    // Homing moves the mine 2.4 a frame.
    const VxVector a = mines[0]->objectWork->pos;
    Step();
    const VxVector b = mines[0]->objectWork->pos;
    const float dx = b.x - a.x, dy = b.y - a.y, dz = b.z - a.z;
    EXPECT_NEAR(std::sqrt(dx * dx + dy * dy + dz * dz), 2.4f, 1e-3f);

    int burstAt = -1;
    while (carriertest::Frame() < 700 && burstAt < 0) {
        Step();
        if (mines[0]->objectWork->action == kMineLargeBlast) burstAt = carriertest::Frame() - 1;
    }
    EXPECT_EQ(burstAt, homingAt + 300);
    // The blast grows 20 frames to 25, fades 20 frames, and the task goes.
    Steps(20);
    EXPECT_EQ(mines[0]->objectWork->scale.x, 25.0f);
    ASSERT_NE(mines[0]->objectWork->collision, nullptr);
    EXPECT_EQ(mines[0]->objectWork->collision->shapes[1].a, 25.0f);
    EXPECT_EQ(mines[0]->objectWork->collision->shapes[1].flags & kShapeDisabled, 0u) << "the blast shape on";
    EXPECT_NE(mines[0]->objectWork->collision->shapes[0].flags & kShapeDisabled, 0u) << "the body shape off";
    Steps(19);
    EXPECT_EQ(mines[0]->objectWork->action, kMineLargeBlast);
    Step();
    EXPECT_EQ(mines[0]->exec, &FreeTask) << "over after the 20th fading frame";
}

TEST_F(EPelaTest, ItsJetsEngineHumAndNoseLightFollowItsStateAndHoldWhileFrozen) {
    struct Case {
        const char* what;
        float type;
        VxVector player;
        int frames;  // steps after the load; the last one is checked
        bool frozen;
        size_t jets;
        float mainX, drift;
        bool light;
    };
    const Case cases[] = {
        {"type 0, nobody near: four jets, fast drift", 0, {100, 50, 300}, 1, false, 4, -30.0f, -0.7f, false},
        {"type 1, nobody near: the main jet only", 1, {100, 50, 300}, 1, false, 1, -30.0f, -0.7f, false},
        {"type 3, a player in sight: slow drift, the light", 3, {160, 50, 0}, 1, false, 4, -30.0f, -0.3f, true},
        {"type 2 attacking: the main jet further in", 2, {160, 50, 0}, 2, false, 1, -27.0f, -0.3f, true},
        {"frozen: nothing", 0, {160, 50, 0}, 1, true, 0, 0.0f, 0.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FreeAllTasks();
        SweepDeferredFree(1);
        carriertest::Log().clear();
        PlacePlayer(0, c.player);
        Task* t = Carrier(c.type, {100, 50, 0}, 0x0010, 0x7000);
        TimeStopMask = c.frozen ? 1 : 0;
        Steps(c.frames);
        TimeStopMask = 0;
        const int frame = carriertest::Frame() - 1;
        const ObjectWork* o = t->objectWork;
        const std::vector<PelaCall> jets = CallsIn("jet", frame);
        ASSERT_EQ(jets.size(), c.jets);
        if (!jets.empty()) {
            EXPECT_EQ(jets[0].n, 0);
            EXPECT_NEAR(jets[0].a.x - o->pos.x, c.mainX, 1e-3f);
            EXPECT_NEAR(jets[0].b.x, c.drift, 1e-5f);
            for (size_t j = 1; j < jets.size(); ++j) {
                EXPECT_EQ(jets[j].n, 1);
                EXPECT_NEAR(jets[j].a.x - o->pos.x, -15.0f, 1e-3f);
                EXPECT_NEAR(jets[j].b.x, c.drift, 1e-5f);
            }
        }
        const std::vector<PelaCall> lights = CallsIn("light", frame);
        ASSERT_EQ(lights.size(), c.light ? 1u : 0u);
        if (c.light) {
            EXPECT_EQ(lights[0].n, 2);
            EXPECT_EQ(lights[0].parent, t);
            EXPECT_NEAR(lights[0].a.x - o->pos.x, 2.7f, 1e-3f);
            EXPECT_NEAR(lights[0].a.y - o->pos.y, -1.5f, 1e-3f);
        }
        std::vector<PelaCall> hum;
        for (const PelaCall& h : CallsIn("soundOnceAt", frame))
            if (h.n == 0x4011) hum.push_back(h);
        ASSERT_EQ(hum.size(), c.frozen ? 0u : 1u);
        if (!c.frozen) {
            EXPECT_EQ(hum[0].m, 50 * 1000 + 80);
            EXPECT_EQ(hum[0].owner, EnemySoundOwner(o));
        }
    }
}

// With the real effects (explosions, sparks, particles, jets, lights) a
// carrier and a gunship let their children go, the children burst, and once
// everything is freed no block is held beyond those held before.
TEST_F(EPelaTest, WithTheRealEffectsEverythingBurstsAndNothingIsLeftBehind) {
    ResetNamieCalls();
    ResetAkahigeCalls();
    const auto quietAt = [](const VxVector*, int32_t, uint32_t, int32_t, int32_t) -> uint8_t { return 0; };
    NamieCalls.soundOnceAt = quietAt;
    NamieCalls.soundOnce = [](int32_t, uint32_t, int32_t) -> uint8_t { return 0; };
    NamieCalls.debugLine = [](const char*) {};
    AkahigeCalls.soundOnceAt = quietAt;
    AkahigeCalls.soundTimedAt = [](const VxVector*, int32_t, uint32_t, int32_t, int32_t, int32_t) -> uint8_t {
        return 0;
    };
    AkahigeCalls.debugLine = [](const char*) {};
    SweepDeferredFree(1);
    const size_t before = GameBlocksHeld();
    PlacePlayer(0, {150, 50, 0});
    // Both with a tight box: their children burst within about 20 frames.
    Task* carrier = Place(&EnemyNamieExec, {0x0009, 0x00FF, 0x0040}, {100, 50, 0}, {2.0f, 40.5f, 40.5f});
    Task* gunship = Place(&EnemyAkahigeExec, {0x0009, 0x00FF, 0x0040}, {100, 50, 40}, {1.0f, 40.5f, 40.5f});
    ASSERT_NE(carrier, nullptr);
    ASSERT_NE(gunship, nullptr);
    for (int i = 0; i < 200; ++i) {
        for (int level = 2; level <= 5; ++level) ExecTaskLevel(level);
        CollisionResetAll();
        SweepDeferredFree(0);
        ++GlobalFrameCounter;
    }
    EXPECT_TRUE(Children(carrier, &NamieMineExec).empty());
    EXPECT_TRUE(Children(gunship, &AkahigeMissileExec).empty());
    EXPECT_EQ(carrier->objectWork->action, kNamieAttack) << "no child went homing";
    FreeAllTasks();
    SweepDeferredFree(1);
    EXPECT_EQ(GameBlocksHeld(), before);
}

// A flat floor at y 0 over x -100 to 300, z -200 to 200 (one quad), built
// below 4 GiB as loaded land is, and started as the stage's land.
struct PelaFloor {
    lowtest::LowVector<VxVector> vertices{{-100, 0, -200}, {-100, 0, 200}, {300, 0, -200}, {300, 0, 200}};
    lowtest::LowVector<uint16_t> indices{0, 1, 2, 3};
    lowtest::LowObject<LandMeshSet> set;
    lowtest::LowObject<LandCollisionModel> model;
    lowtest::LowObject<VxObject> node;
    lowtest::LowVector<LandEntry> entries{1};
    lowtest::LowObject<LandTable> table;
    PelaFloor() {
        set->kindMaterial = 1u << 14;  // quads
        set->primitiveCount = 1;
        set->indices = indices.data();
        model->vertices = vertices.data();
        model->meshSets = &*set;
        model->meshSetCount = 1;
        model->centre = {100, 0, 0};
        model->radius = 300;
        node->model = &*model;
        node->scl[0] = node->scl[1] = node->scl[2] = 1;
        entries[0] = {100, 0, 0, 300, &*node, 0, 0, kLandSolid};
        table->entryCount = 1;
        table->visibleCount = 0;
        table->drawDistance = 1000;
        table->entries = entries.data();
        LandInitBuffers();
        InitLandPolygonCache();
        StartLandManager(&*table);
        LandViewerReach = 100000.0f;
        LandViewCameras[0].pos = {0, 0, 0};
        UpdateLandPolygonCache();
    }
    ~PelaFloor() {
        StopLandManager();
        LandFreeBuffers();
        InitLandPolygonCache();
    }
};

// Over a flat floor (no patrol box): three mines
// homing on a player standing on the ground land within 15 frames of each
// other and within 30 units: the first makes a large explosion on the ground
// (kind 0, 20 sparks), the other two tiny ones on the ground (kind 8).
TEST_F(EPelaTest, ThreeMinesLandingTogetherMakeOneLargeAndTwoTinyExplosions) {
    PelaFloor floor;
    PlacePlayer(0, {150, 0, 0});
    Task* t = Carrier(0, {60, 40, 0}, 0, 0, 40.0f, 100.0f);
    std::vector<Task*> mines = Mines(t);
    ASSERT_EQ(mines.size(), 3u);
    std::vector<int> landed(3, -1);  // the frame each one bursts
    while (carriertest::Frame() < 700) {
        Step();
        for (size_t i = 0; i < 3; ++i)
            if (landed[i] < 0 && mines[i]->objectWork->action >= kMineLargeBlast) landed[i] = carriertest::Frame() - 1;
        if (landed[0] >= 0 && landed[1] >= 0 && landed[2] >= 0) break;
    }
    std::vector<int> kinds;
    int first = 1 << 30, last = -1;
    for (int f : landed) {
        first = std::min(first, f);
        last = std::max(last, f);
    }
    for (const PelaCall& c : Calls("explosion")) kinds.push_back(c.n);
    ASSERT_GE(first, 1 + 181) << "they land while homing";
    EXPECT_LT(last - first, 15);
    for (size_t i = 1; i < 3; ++i) {
        const VxVector a = mines[0]->objectWork->pos, b = mines[i]->objectWork->pos;
        const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
        EXPECT_LT(std::sqrt(dx * dx + dy * dy + dz * dz), 30.0f);
    }
    EXPECT_EQ(kinds, (std::vector<int>{0, 8, 8}));
    const std::vector<PelaCall> sparks = Calls("sparks");
    ASSERT_EQ(sparks.size(), 1u);
    EXPECT_EQ(sparks[0].n, 20);
}

}  // namespace
