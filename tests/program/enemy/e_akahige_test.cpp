// E AKAHIGE, the hovering gunship, and its missiles beside E PELA's mines: the
// variants, the launch, the homing after 180 frames and the burst after more
// than 300 frames of homing, a hit hull missile that destroys its gunship,
// the tiny-explosion rules of the mines and of the missiles side by side,
// and a gunship placed again that fires again.
#include "src/enemy/e_akahige.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>

#include "src/enemy/e_pela.h"
#include "src/enemy/e_pela_mine.h"
#include "src/enemy/enemy_carried.h"
#include "src/land/c_colli.h"
#include "src/object/o_itembox.h"
#include "src/object/stage_lights.h"
#include "tests/support/carrier_scene.h"
#include "tests/support/model_scene.h"

namespace {

using AkaCall = carriertest::Call;

// The six mount points and rolls as the gunship's description lists them.
struct AkaMount {
    float x, y, z;
    int32_t roll;
};
const AkaMount kAkaMounts[6] = {
    {-16.1f, -13.9f, 0.0f, 0x4000}, {-16.1f, 6.95f, 12.04f, 0xEAAB},  {-16.1f, 6.95f, -12.04f, 0x9555},
    {-16.1f, 13.9f, 0.0f, 0xC000},  {-16.1f, -6.95f, 12.04f, 0x6AAB}, {-16.1f, -6.95f, -12.04f, 0x1555},
};

class EAkahigeTest : public carriertest::CarrierScene {
protected:
    Task* Gunship(float variant, VxVector at, int32_t angX = 0, int32_t angZ = 0, float scaleY = 40.0f,
                  float scaleZ = 40.0f, SetObjectSlot* slot = nullptr) {
        Task* t = Place(&EnemyAkahigeExec, {angX, 0x00FF, angZ}, at, {variant, scaleY, scaleZ}, slot);
        EXPECT_NE(t, nullptr);
        Step();
        return t;
    }
    Task* Pela(float type, VxVector at, int32_t angX = 0, int32_t angZ = 0, float scaleY = 40.0f,
               float scaleZ = 40.0f) {
        Task* t = Place(&EnemyNamieExec, {angX, 0x00FF, angZ}, at, {type, scaleY, scaleZ});
        EXPECT_NE(t, nullptr);
        Step();
        return t;
    }
    static std::vector<Task*> Missiles(const Task* gunship) { return Children(gunship, &AkahigeMissileExec); }
    static std::vector<Task*> Mines(const Task* carrier) { return Children(carrier, &NamieMineExec); }
    // The explosion kinds made on the frame, in their order.
    std::vector<int> KindsIn(int frame) const {
        std::vector<int> kinds;
        for (const AkaCall& c : CallsIn("explosion", frame)) kinds.push_back(c.n);
        return kinds;
    }
};

TEST_F(EAkahigeTest, VariantsCarryThreeOrSixMissilesScore100Or200AndBlowTheirJets) {
    struct Case {
        float scaleX;
        int variant;
        size_t missiles;
        int points;
        size_t jets;
    };
    const Case cases[] = {
        {0.0f, 0, 3, 100, 4}, {1.0f, 1, 6, 200, 1}, {1.9f, 1, 6, 200, 1}, {2.0f, 0, 3, 100, 4}, {-1.0f, 0, 3, 100, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scaleX);
        FreeAllTasks();
        SweepDeferredFree(1);
        carriertest::Log().clear();
        PlacePlayer(0, {0, 50, 300});  // in range, not near
        Task* t = Gunship(c.scaleX, {0, 50, 0});
        ASSERT_EQ(t->exec, &EnemyAkahigeExec);
        EXPECT_EQ(t->objectWork->action, kAkahigePatrol);
        EXPECT_EQ(t->objectWork->nextAction, c.variant);
        const std::vector<Task*> missiles = Missiles(t);
        ASSERT_EQ(missiles.size(), c.missiles);
        for (Task* m : missiles) {
            const ObjectWork* o = m->objectWork;
            ASSERT_LT(o->nextAction, c.missiles);
            const AkaMount& p = kAkaMounts[o->nextAction];
            EXPECT_NEAR(o->pos.x, p.x, 1e-3f);
            EXPECT_NEAR(o->pos.y, 50.0f + p.y, 1e-3f);
            EXPECT_NEAR(o->pos.z, p.z, 1e-3f);
            EXPECT_EQ(o->ang.z & 0xFFFF, p.roll);
            EXPECT_EQ(o->action, kMissileOnHull);
        }
        const int frame = carriertest::Frame();
        Step();
        const std::vector<AkaCall> jets = CallsIn("jet", frame);
        ASSERT_EQ(jets.size(), c.jets);
        EXPECT_EQ(jets[0].n, 0);
        EXPECT_NEAR(jets[0].a.x - t->objectWork->pos.x, -30.0f, 1e-3f) << "behind the hull (heading 0)";
        EXPECT_NEAR(jets[0].b.x, -0.7f, 1e-5f) << "no player near: the fast drift";
        for (size_t j = 1; j < jets.size(); ++j) EXPECT_EQ(jets[j].n, 1);
        t->objectWork->flags |= 0x4;
        Step();
        EXPECT_EQ(t->objectWork->action, kAkahigeDestroyed);
        ASSERT_EQ(Calls("score").size(), 1u);
        EXPECT_EQ(Calls("score")[0].n, c.points);
        Step();
        EXPECT_TRUE(Missiles(t).empty()) << "the missiles go with their gunship";
    }
}

TEST_F(EAkahigeTest, MissilesLaunchTogetherSlide70FramesHomeAfter180AndBurstAfterMoreThan300) {
    PlacePlayer(0, {400, 50, 0});
    Task* t = Gunship(0, {100, 50, 0}, 0, 0, 40.0f, 400.0f);
    Step();  // frame 1: the player straight ahead
    EXPECT_EQ(t->objectWork->action, kAkahigeAttack);
    EXPECT_NE(t->setEntry->flags & 0x4, 0);
    std::vector<Task*> missiles = Missiles(t);
    ASSERT_EQ(missiles.size(), 3u);
    const std::vector<AkaCall> launch = CallsIn("soundTimedAt", 1);
    ASSERT_EQ(launch.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(missiles[i]->objectWork->action, kMissileLaunched);
        EXPECT_EQ(launch[i].n, 0x4012);
        EXPECT_EQ(launch[i].f, 1.0f) << "priority 1";
        EXPECT_EQ(launch[i].m, 10 * 1000 + 40);
        EXPECT_EQ(launch[i].owner, EnemySoundOwner(missiles[i]->objectWork));
    }
    std::vector<VxVector> start;
    for (Task* m : missiles) start.push_back(m->objectWork->pos);
    Steps(99);
    for (size_t i = 0; i < 3; ++i) {
        const AkaMount& p = kAkaMounts[missiles[i]->objectWork->nextAction];
        EXPECT_NEAR(missiles[i]->objectWork->pos.x, start[i].x + 0.7f * p.x, 1e-3f);
        EXPECT_NEAR(missiles[i]->objectWork->pos.y, start[i].y + 0.7f * p.y, 1e-3f);
        EXPECT_NEAR(missiles[i]->objectWork->pos.z, start[i].z + 0.7f * p.z, 1e-3f);
    }
    int homingAt = -1;
    while (carriertest::Frame() < 400 && homingAt < 0) {
        Step();
        if (missiles[0]->objectWork->action == kMissileHoming) homingAt = carriertest::Frame() - 1;
    }
    EXPECT_EQ(homingAt, 1 + 180);
    std::vector<AkaCall> homing;
    for (const AkaCall& c : CallsIn("soundTimedAt", homingAt))
        if (c.n == 0x4013) homing.push_back(c);
    ASSERT_EQ(homing.size(), 3u);
    EXPECT_EQ(homing[0].m / 1000, 90);
    Step();
    EXPECT_EQ(t->objectWork->action, kAkahigePatrol) << "a homing missile ends the attack";
    int burstAt = -1;
    while (carriertest::Frame() < 700 && burstAt < 0) {
        Step();
        if (missiles[0]->objectWork->action == kMissileLargeBlast ||
            missiles[0]->objectWork->action == kMissileSmallBlast)
            burstAt = carriertest::Frame() - 1;
    }
    EXPECT_EQ(burstAt, homingAt + 301);
    EXPECT_EQ(missiles[0]->display, nullptr);
    Steps(39);
    EXPECT_NE(missiles[0]->exec, &FreeTask);
    Step();
    EXPECT_EQ(missiles[0]->exec, &FreeTask) << "grown in 20 frames, faded in 20";
}

TEST_F(EAkahigeTest, AHitHullMissileDestroysItsGunship) {
    struct Case {
        const char* what;
        int frame;       // of the hit, counted from the load
        bool flag;       // the contact bit 4
        bool byPlayer;   // the kernel's record of a player's hit
        bool touched;    // a player touched it
        bool blastArea;  // inside a live blast
        int action;
        int kind;
    };
    const Case cases[] = {
        {"hit early: a sibling on the hull is younger than 15", 5, true, false, false, false, kMissileLargeBlast, 9},
        {"hit later: the contact burst", 30, true, false, false, false, kMissileLargeBlast, 1},
        {"a player's hit pops", 30, true, true, false, false, kMissileSmallBlast, 5},
        {"a player's touch pops", 30, false, false, true, false, kMissileSmallBlast, 5},
        {"a blast without the contact bit pops", 30, false, false, false, true, kMissileSmallBlast, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FreeAllTasks();
        SweepDeferredFree(1);
        carriertest::Log().clear();
        BlastAreaHook = nullptr;
        PlacePlayer(0, {0, 50, 300});
        Task* t = Gunship(1, {0, 50, 0});
        Steps(c.frame - 1);
        Task* hit = Missiles(t)[2];
        if (c.flag) hit->objectWork->flags |= 0x4;
        if (c.byPlayer) GetEnemyWork(hit)->flags |= kEnemyHitByPlayer;
        if (c.touched) carriertest::Touched().push_back(hit);
        // A blast reaching only the hit missile.
        static VxVector blastAt;
        blastAt = hit->objectWork->pos;
        if (c.blastArea)
            BlastAreaHook = [](const VxVector* p) -> int32_t {
                const float dx = p->x - blastAt.x, dy = p->y - blastAt.y, dz = p->z - blastAt.z;
                return dx * dx + dy * dy + dz * dz < 1.0f ? 1 : 0;
            };
        const int frame = carriertest::Frame();
        Step();
        BlastAreaHook = nullptr;
        EXPECT_EQ(hit->objectWork->action, c.action);
        ASSERT_EQ(KindsIn(frame).size(), 1u);
        EXPECT_EQ(KindsIn(frame)[0], c.kind);
        const std::vector<AkaCall> sparks = CallsIn("sparks", frame);
        const size_t wantSparks = c.kind == 9 ? 0u : 1u;
        ASSERT_EQ(sparks.size(), wantSparks);
        if (!sparks.empty()) {
            EXPECT_EQ(sparks[0].n, c.kind == 5 ? 8 : 20);
        }
        EXPECT_EQ(CallsIn("particle", frame).size(), c.kind == 1 ? 1u : 0u);
        EXPECT_NE(t->objectWork->flags & kAkahigeHullHit, 0);
        Step();
        EXPECT_EQ(t->objectWork->action, kAkahigeDestroyed);
        ASSERT_EQ(Calls("score").size(), 1u);
        EXPECT_EQ(Calls("score")[0].n, 200);
        EXPECT_EQ(Calls("debug E AKAHIGE: defeated\n").size(), 1u);
        EXPECT_TRUE(Missiles(t).empty());
    }
}

TEST_F(EAkahigeTest, AKindSixHitOnAHullMissileIsIgnoredUnlessItIsCaught) {
    PlacePlayer(0, {0, 50, 300});
    Task* t = Gunship(0, {0, 50, 0});
    Steps(20);
    Task* m = Missiles(t)[0];
    m->objectWork->flags |= 0x4;
    carriertest::Kind6().push_back(m);
    Step();
    EXPECT_EQ(m->objectWork->action, kMissileOnHull);
    EXPECT_EQ(m->objectWork->flags & 0x4, 0);
    EXPECT_EQ(t->objectWork->flags & kAkahigeHullHit, 0);
    GetEnemyWork(m)->catcherPlayer = 1;
    m->objectWork->flags |= 0x4;
    carriertest::Kind6().push_back(m);
    Step();
    EXPECT_EQ(m->objectWork->action, kMissileLargeBlast);
}

// The two tiny-explosion rules side by side. Mines: a tiny explosion next to
// a sibling's large one under 15 frames old. Missiles: a tiny explosion next
// to a sibling still on the hull or launched and under 15 frames old.
TEST_F(EAkahigeTest, TheTinyExplosionRulesOfMinesAndMissilesDiffer) {
    struct Case {
        const char* what;
        int32_t angX;  // the box's x half width: contact when the children slide out
        int contactFrame;
        std::vector<int> mineKinds, missileKinds;
    };
    // Both slide -0.161 a frame in x from home - 16.1 from frame 2: out of a
    // box of half width 18 on frame 13 (launched 12 frames before, the three
    // within 1.12 x 24.08 of each other), of 20 on frame 26 (25 frames, and
    // slid apart beyond 30: 1.25 x 24.08).
    const Case cases[] = {
        {"out of the box 12 frames after the launch", 0x0009, 13, {1, 9, 9}, {9, 9, 1}},
        {"out of the box 25 frames after the launch, apart", 0x000A, 26, {1, 1, 1}, {1, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (int kind = 0; kind < 2; ++kind) {
            SCOPED_TRACE(kind == 0 ? "mines" : "missiles");
            FreeAllTasks();
            SweepDeferredFree(1);
            carriertest::Log().clear();
            carriertest::Frame() = 0;
            PlacePlayer(0, {160, 50, 0});
            // Box: x from angle X, z +-64, y +-100.
            if (kind == 0) Pela(0, {100, 50, 0}, c.angX, 0x0020, 40.5f, 40.5f);
            else Gunship(0, {100, 50, 0}, c.angX, 0x0020, 40.5f, 40.5f);
            Steps(c.contactFrame - 1);
            EXPECT_TRUE(Calls("explosion").empty());
            Step();
            EXPECT_EQ(KindsIn(c.contactFrame), kind == 0 ? c.mineKinds : c.missileKinds);
            size_t large = 0;
            for (int k : (kind == 0 ? c.mineKinds : c.missileKinds)) large += k <= 1 ? 1 : 0;
            EXPECT_EQ(CallsIn("sparks", c.contactFrame).size(), large);
            EXPECT_EQ(CallsIn("particle", c.contactFrame).size(), large);
        }
    }
}

TEST_F(EAkahigeTest, TheBoxsFloorGivesGroundKindsAndItsTopAirKinds) {
    // Box 15 below home (scale z fraction 0.075) and 8 above (scale y
    // fraction 0.04), wide in x and z. Child 0 sinks 0.139 a frame from
    // home - 13.9: below the floor on frame 9. Children 1 and 2 rise 0.0695 a
    // frame from home + 6.95: above the top on frame 17, within 30 of child 0.
    struct Case {
        const char* what;
        std::vector<int> floorKinds, topKinds;
    };
    // Mines: child 0 bursts large on the ground (0); 1 and 2 beside its fresh
    // burst, tiny in the air (9). Missiles: child 0 beside two launched 8
    // frames before, tiny on the ground (8); 1 and 2, launched 16 frames
    // before, large in the air (1).
    const Case cases[] = {{"mines", {0}, {9, 9}}, {"missiles", {8}, {1, 1}}};
    for (int kind = 0; kind < 2; ++kind) {
        SCOPED_TRACE(cases[kind].what);
        FreeAllTasks();
        SweepDeferredFree(1);
        carriertest::Log().clear();
        carriertest::Frame() = 0;
        PlacePlayer(0, {150, 50, 0});
        if (kind == 0) Pela(0, {100, 50, 0}, 0x0040, 0x0040, 0.04f, 0.075f);
        else Gunship(0, {100, 50, 0}, 0x0040, 0x0040, 0.04f, 0.075f);
        Steps(17);
        EXPECT_EQ(KindsIn(9), cases[kind].floorKinds);
        EXPECT_EQ(KindsIn(17), cases[kind].topKinds);
        EXPECT_EQ(Calls("explosion").size(), 3u);
    }
}

TEST_F(EAkahigeTest, HitsOnReleasedChildrenFollowTheirOwnRulesToo) {
    // Three children let go on frame 1 inside a wide box; plain hits on
    // frames 5, 18 and 20. Mines: only a large burst under 15 frames old
    // (13 frames, then 15) makes a tiny one. Missiles: only a sibling launched
    // under 15 frames ago (4 frames, then 17).
    struct Case {
        const char* what;
        std::vector<int> kinds;
    };
    const Case cases[] = {{"mines", {1, 9, 1}}, {"missiles", {9, 1, 1}}};
    const int hitFrames[3] = {5, 18, 20};
    for (int kind = 0; kind < 2; ++kind) {
        SCOPED_TRACE(cases[kind].what);
        FreeAllTasks();
        SweepDeferredFree(1);
        carriertest::Log().clear();
        carriertest::Frame() = 0;
        PlacePlayer(0, {160, 50, 0});
        Task* carrier = kind == 0 ? Pela(0, {100, 50, 0}, 0x0040, 0x0040, 40.5f, 40.5f)
                                  : Gunship(0, {100, 50, 0}, 0x0040, 0x0040, 40.5f, 40.5f);
        const std::vector<Task*> children = kind == 0 ? Mines(carrier) : Missiles(carrier);
        ASSERT_EQ(children.size(), 3u);
        std::vector<int> kinds;
        for (int h = 0; h < 3; ++h) {
            while (carriertest::Frame() < hitFrames[h]) Step();
            children[size_t(h)]->objectWork->flags |= 0x4;
            Step();
            const std::vector<int> k = KindsIn(hitFrames[h]);
            ASSERT_EQ(k.size(), 1u);
            kinds.push_back(k[0]);
        }
        EXPECT_EQ(kinds, cases[kind].kinds);
    }
}

TEST_F(EAkahigeTest, AGunshipPlacedAgainFiresAgainUnlikeACarrier) {
    PlacePlayer(0, {160, 50, 0});
    Task* t = Gunship(0, {100, 50, 0});
    SetObjectSlot* slot = t->setEntry;
    Step();
    ASSERT_EQ(t->objectWork->action, kAkahigeAttack);
    ASSERT_NE(slot->flags & 0x4, 0);
    FreeTask(t);
    SweepDeferredFree(1);
    carriertest::Log().clear();
    const int loadFrame = carriertest::Frame();
    Task* again = Gunship(0, {100, 50, 0}, 0, 0, 40.0f, 40.0f, slot);
    EXPECT_EQ(slot->flags & 0x4, 0) << "cleared at load";
    ASSERT_EQ(Missiles(again).size(), 3u);
    Step();
    EXPECT_EQ(again->objectWork->action, kAkahigeAttack);
    std::vector<AkaCall> launches;
    for (const AkaCall& c : CallsIn("soundTimedAt", loadFrame + 1))
        if (c.n == 0x4012) launches.push_back(c);
    EXPECT_EQ(launches.size(), 3u);
    EXPECT_EQ(Calls("debug E AKAHIGE: launch\n").size(), 1u);
}

// ---- Pictures ----

// A mine and a missile drawn by their displays in front of the camera, under
// a plain white stage light: each shows in its own colour.
class CarriedDrawTest : public modeltest::ModelScene {
protected:
    void SetUp() override {
        ModelScene::SetUp();
        if (HasFatalFailure()) return;
        InstallAllocatorTable();
        FreeAllTasks();
        std::memcpy(savedLights_, StageLights, sizeof savedLights_);
        for (StageLight& l : StageLights) l = {{0.0f, -1.0f, 0.0f}, 0.0f, 1.0f, {1.0f, 1.0f, 1.0f}};
    }
    void TearDown() override {
        FreeAllTasks();
        SweepDeferredFree(1);
        std::memcpy(StageLights, savedLights_, sizeof savedLights_);
        ModelScene::TearDown();
    }
    // A child of a bare parent with an ObjectWork and an EnemyWork at the
    // point, facing the camera (its displays turn the model by yaw + 0x4000).
    Task* Child(VxVector at, TaskCallback exec, Task* parent = nullptr) {
        if (parent == nullptr) parent = CreateTaskWithWorks(kTaskWorkObject, 2, nullptr, "carrier");
        Task* t = CreateChildTask(kTaskWorkObject, exec, parent);
        EXPECT_NE(t, nullptr);
        t->objectWork->pos = at;
        t->objectWork->ang.y = 0xC000;
        EXPECT_NE(AllocEnemyWork(t), nullptr);
        return t;
    }
    // The pixel of a point at the depth in front of the camera at z = 5.
    uint32_t At(const std::vector<uint8_t>& frame, float x, float y, float depth) const {
        int px = 0, py = 0;
        Project(x * 5.0f / depth, y * 5.0f / depth, &px, &py);
        return Pixel(frame, px, py);
    }
    static int R(uint32_t c) { return int((c >> 16) & 0xFF); }
    static int G(uint32_t c) { return int((c >> 8) & 0xFF); }
    static int B(uint32_t c) { return int(c & 0xFF); }

    StageLight savedLights_[kStageLightSlots];
};

TEST_F(CarriedDrawTest, AMineShowsItsVioletCoreAndItsYellowStuds) {
    Task* mine = Child({0, 0, -20}, &NamieMineExec);
    mine->objectWork->action = kMineCarried;
    ClearFrame();
    DisplayNamieMine(mine);
    const std::vector<uint8_t> frame = Frame();
    // The core's front face (z -16.5): violet, blue strongest.
    const uint32_t core = At(frame, 0.0f, 0.0f, 21.5f);
    EXPECT_GT(B(core), R(core) + 30);
    EXPECT_GT(R(core), G(core) + 20);
    // A stud beyond the core's side (x 4.25, its front at z -18.8): yellow.
    const uint32_t stud = At(frame, 4.25f, 0.0f, 23.8f);
    EXPECT_GT(R(stud), B(stud) + 80);
    EXPECT_GT(G(stud), B(stud) + 80);
    // Nothing beyond the studs.
    const uint32_t beside = At(frame, 0.0f, 8.0f, 21.5f);
    EXPECT_LT(R(beside) + G(beside) + B(beside), 10);
    // Once it bursts, the blast is the explosion effect: the mine is not drawn.
    mine->objectWork->action = kMineLargeBlast;
    ClearFrame();
    DisplayNamieMine(mine);
    const uint32_t gone = At(Frame(), 0.0f, 0.0f, 21.5f);
    EXPECT_LT(R(gone) + G(gone) + B(gone), 10);
}

TEST_F(CarriedDrawTest, AMissileShowsItsOrangeBody) {
    Task* missile = Child({0, 0, -20}, &AkahigeMissileExec);
    missile->objectWork->action = kMissileOnHull;
    ClearFrame();
    DisplayAkahigeMissile(missile);
    const std::vector<uint8_t> frame = Frame();
    // The body's nose (z -14): orange, red strongest, then green.
    const uint32_t nose = At(frame, 0.0f, 0.0f, 19.0f);
    EXPECT_GT(R(nose), G(nose) + 40);
    EXPECT_GT(G(nose), B(nose) + 40);
    const uint32_t beside = At(frame, 0.0f, 6.0f, 19.0f);
    EXPECT_LT(R(beside) + G(beside) + B(beside), 10);
}

TEST_F(CarriedDrawTest, OneGunshipsMissilesDrawInOneRunEachAtItsPlace) {
    Task* first = Child({-6, 0, -20}, &AkahigeMissileExec);
    Task* second = Child({6, 0, -20}, &AkahigeMissileExec, first->parent);
    first->objectWork->action = kMissileOnHull;
    second->objectWork->action = kMissileLaunched;
    second->objectWork->ang.x = 0x0800;  // pitched: still drawn at its place
    ClearFrame();
    // The run in the children's order, as the display pass walks them.
    for (Task* t : {first->parent->child, first->parent->child->next}) DisplayAkahigeMissile(t);
    const std::vector<uint8_t> frame = Frame();
    for (float x : {-6.0f, 6.0f}) {
        SCOPED_TRACE(x);
        const uint32_t nose = At(frame, x, 0.0f, 19.5f);
        EXPECT_GT(R(nose), G(nose) + 40);
        EXPECT_GT(G(nose), B(nose) + 40);
    }
    const uint32_t between = At(frame, 0.0f, 0.0f, 19.0f);
    EXPECT_LT(R(between) + G(between) + B(between), 10);
}

}  // namespace
