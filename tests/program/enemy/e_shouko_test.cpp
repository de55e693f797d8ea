// E SHOUKO, the flying gunship: waiting unseen for a switch of its bit, the
// switch's shapes and its end, the stage start's clearing of the switch mask,
// the bomb schedule of each type, the type-0 gunship's slowdown, hover and
// paired shots, the range test held off by live shots and bombs, the shot's
// harmless first frames, the bomb's flight, landing, explosions and rumble,
// the score, and the gunships as drawn (pixels).
#include "src/enemy/e_shouko.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "platform/crt.h"
#include "platform/win_debug.h"
#include "port/vx_angle.h"
#include "src/enemy/enemy.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/world_freeze.h"
#include "src/land/c_colli.h"
#include "src/land/pathctrl.h"
#include "src/object/set.h"
#include "src/object/stage_lights.h"
#include "tests/support/debug_lines.h"
#include "tests/support/dosk_scene.h"
#include "tests/support/model_scene.h"

namespace {

using dosktest::Call;
using dosktest::Note;

// What the switch's touch query answers (the toucher's player number or -1).
int32_t& ShoukoTouchAnswer() {
    static int32_t v = -1;
    return v;
}
// Whether launched bombs and fired shots are made for real (else only logged).
bool& ShoukoRealProjectiles() {
    static bool v = false;
    return v;
}

void ShoukoInstallRecorders() {
    ShoukoCalls.holdSoundAt = [](uint32_t, const VxVector* p, int32_t id, int32_t volume) -> uint8_t {
        Note("hold", *p, {}, 0.0f, id, volume);
        return 0;
    };
    ShoukoCalls.soundPosition = [](const VxVector* p, uint32_t, int32_t id) { Note("doppler", *p, {}, 0.0f, id); };
    ShoukoCalls.soundAt = [](const VxVector* p, int32_t id, uint32_t owner, int32_t priority,
                             int32_t volume) -> uint8_t {
        Note("soundAt", *p, {}, float(owner), id, priority * 1000 + volume);
        return 0;
    };
    ShoukoCalls.vibrate = [](int32_t player, int32_t value, int32_t frames, int32_t strength) {
        Note("vibrate", {}, {}, float(frames), player, value * 100 + strength);
    };
    ShoukoCalls.countDestructed = [](int32_t points) { Note("score", {}, {}, 0, points); };
    ShoukoCalls.spawnDebris = [](const ObjectWork* o, VxChunkModel* const* models, VxTexlist*) {
        int n = 0;
        while (models != nullptr && models[n] != nullptr) ++n;
        Note("debris", o->pos, {}, 0, n);
    };
    ShoukoCalls.createBall = [](int32_t player, VxObject*, VxTexlist*, const VxVector* scale,
                                const VxVector*) -> Task* {
        Note("ball", *scale, {}, 0, player);
        return nullptr;
    };
    ShoukoCalls.createJet = [](Task* parent, const VxVector* p, int32_t type, const VxVector* v) -> Task* {
        Note("jet", *p, *v, parent != nullptr ? 1.0f : 0.0f, type);
        return nullptr;
    };
    ShoukoCalls.createExplosion = [](const VxVector* p, int32_t kind) -> Task* {
        Note("explosion", *p, {}, 0, kind);
        return nullptr;
    };
    ShoukoCalls.gunfire = [](const VxVector* d, const VxVector* p) { Note("gunfire", *p, *d); };
    ShoukoCalls.fireBullet = [](Task* parent, const VxVector* v, const VxVector* p) {
        Note("shot", *p, *v, parent != nullptr ? 1.0f : 0.0f);
        if (ShoukoRealProjectiles()) FireEnemyShoukoBullet(parent, v, p);
    };
    ShoukoCalls.launchBomb = [](Task* parent, const VxVector* target, const VxVector* p, float spread, int32_t index) {
        // The gunship's travelled distance at the drop.
        const EnemyWork* e = GetEnemyWork(parent);
        Note("bomb", *p, *target, e != nullptr ? e->float0 : -1.0f, index, int32_t(spread));
        if (ShoukoRealProjectiles()) LaunchEnemyShoukoBomb(parent, target, p, spread, index);
    };
    ShoukoCalls.spinAttack = [](Task*) -> int32_t { return dosktest::SpinAnswer(); };
    ShoukoCalls.switchToucher = [](Task*) -> int32_t { return ShoukoTouchAnswer(); };
    EnemyCalls.drawLine = [](const float* points, const uint32_t* colours, int32_t kind) {
        Note("line", {points[0], points[1], points[2]}, {points[3], points[4], points[5]}, float(colours[1]), kind,
             int32_t(colours[0]));
    };
}

// The real touch query, kept before the recorders replace it.
const auto kShoukoRealSwitchToucher = ShoukoCalls.switchToucher;

void ShoukoCaptureLine(const char* text, void*) { stagetest::DebugLines.emplace_back(text); }

class EShoukoTest : public dosktest::DoskScene {
protected:
    void SetUp() override {
        DoskScene::SetUp();
        ShoukoSwitchMask = 0;
        ShoukoTouchAnswer() = -1;
        ShoukoRealProjectiles() = false;
        AltCharacterBytes[0] = AltCharacterBytes[1] = 0;
        ShoukoInstallRecorders();
        stagetest::DebugLines.clear();
        win::SetDebugOutputSink(&ShoukoCaptureLine, nullptr);
    }
    void TearDown() override {
        win::SetDebugOutputSink(nullptr, nullptr);
        DoskScene::TearDown();
        ResetShoukoCalls();
        ShoukoSwitchMask = 0;
        AltCharacterBytes[0] = AltCharacterBytes[1] = 0;
        TimeStopMask = 0;
    }

    // A gunship placement: x angle from type, path and start point, y angle
    // the rotation with the id in its low byte, z angle the spread; loaded
    // by its first exec. Its slot has the rows' range (2,000 squared).
    Task* Gunship(int type, int path, int start, int32_t angleY, int32_t spread, VxVector at, VxVector scale) {
        Task* t = Place(&EnemyShoukoExec, {type | (path << 4) | (start << 8), angleY, spread}, at, scale);
        EXPECT_NE(t, nullptr);
        t->setEntry->unloadRangeSquared = 4000000.0f;
        Frame();
        return t;
    }
    Task* Switch(int32_t angleX, int32_t angleY, int32_t angleZ, VxVector at, VxVector scale) {
        Task* t = Place(&LoadEnemyShoukoSwitch, {angleX, angleY, angleZ}, at, scale);
        EXPECT_NE(t, nullptr);
        Frame();
        return t;
    }
    // One logic step of the object levels (children run after their parents).
    void Frame() {
        ExecTaskLevel(2);
        ExecTaskLevel(3);
        ++GlobalFrameCounter;
        ++dosktest::Frame();
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) Frame();
    }
    static bool Freed(const Task* t) { return t->exec == &FreeTask || t->exec == nullptr; }
    // Whether the task stands in the class-3 list of this step.
    static bool Registered(const Task* t) {
        CollisionResetAll();
        const int32_t n = CollisionGetPrevClassCount(1);
        Task* const* list = CollisionGetPrevClassList(1);
        for (int32_t i = 0; i < n; ++i)
            if (list[i] == t) return true;
        return false;
    }
    static std::vector<Task*> Children(Task* t) {
        std::vector<Task*> out;
        if (t->child == nullptr) return out;
        Task* c = t->child;
        do {
            out.push_back(c);
            c = c->next;
        } while (c != nullptr && c != t->child);
        return out;
    }
};

float ShoukoSegmentLength(int path) { return ShoukoPath(path)->totalLength / float(ShoukoPath(path)->count - 1); }

// ---- Paths ----

TEST_F(EShoukoTest, TheTwoPathsHaveTheirKindsCountsAndLengths) {
    struct Case {
        int number;
        int count;
        float total;
    };
    for (const Case& c : {Case{0, 60, 5888.7f}, Case{1, 16, 2693.4f}, Case{7, 60, 5888.7f}}) {
        SCOPED_TRACE(c.number);
        const PathRecord* p = ShoukoPath(c.number);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->kind, 1);
        EXPECT_EQ(p->count, c.count);
        EXPECT_FLOAT_EQ(p->totalLength, c.total);
        const PathPoint* points = PathPointsFormat1(p);
        double sum = 0.0;
        for (int i = 0; i + 1 < p->count; ++i) {
            const VxVector& a = points[i].position;
            const VxVector& b = points[i + 1].position;
            const double d = std::sqrt(double(b.x - a.x) * (b.x - a.x) + double(b.y - a.y) * (b.y - a.y) +
                                       double(b.z - a.z) * (b.z - a.z));
            EXPECT_NEAR(d, points[i].length, 0.01) << i;
            sum += points[i].length;
        }
        EXPECT_NEAR(sum, c.total, 0.05);
    }
}

// ---- Placement ----

TEST_F(EShoukoTest, ThePlacementGivesTypePathStartSpreadAndHoverPoint) {
    PlacePlayer(0, {0, 0, 0});
    struct Case {
        int type, path, start;
        uint8_t wantType;
        int wantPath;
    };
    for (const Case& c : {Case{2, 1, 4, 2, 1}, Case{9, 1, 0, 0, 1}, Case{3, 5, 2, 3, 0}}) {
        SCOPED_TRACE(c.type * 100 + c.path);
        FreeAllTasks();
        SweepDeferredFree(1);
        Task* t = Gunship(c.type, c.path, c.start, 0x4A1C, 0x30, {5, 6, 7}, {1, 2, 3});
        const ObjectWork* o = t->objectWork;
        const EnemyWork* e = GetEnemyWork(t);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(o->action, kShoukoWaiting);
        EXPECT_EQ(o->nextAction, c.wantType);
        EXPECT_EQ(o->character, 0x0C) << "the id's low four bits";
        EXPECT_EQ(e->groupId, 0x1C);
        EXPECT_EQ(o->ang.x, 0);
        EXPECT_EQ(o->ang.z, 0);
        const ShoukoRecord* r = reinterpret_cast<const ShoukoRecord*>(t->userWork);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->path, ShoukoPath(c.wantPath));
        EXPECT_NEAR(e->float2, float(c.start) * ShoukoSegmentLength(c.wantPath), 0.05f);
        EXPECT_EQ(e->float1, 48.0f);
        EXPECT_EQ(e->target.x, 1.0f);
        EXPECT_EQ(e->target.z, 3.0f);
        EXPECT_EQ(e->home.y, 6.0f);
        EXPECT_EQ(e->turnStep, 1024);
        EXPECT_EQ(e->flags & (kEnemyDeathBurst | kEnemyDropsDrive), kEnemyDeathBurst | kEnemyDropsDrive);
        EXPECT_EQ(e->work1, 0x4A00) << "the path's rotation";
        const CollisionRecord* rec = o->collision;
        ASSERT_NE(rec, nullptr);
        EXPECT_EQ(rec->collisionClass, 3);
        ASSERT_EQ(rec->shapeCount, 6);
        EXPECT_EQ(rec->shapes[0].form, kShapeCapsule);
        EXPECT_EQ(rec->shapes[0].angleZ, 0x3400);
        EXPECT_EQ(rec->shapes[2].form, kShapeSphere);
        EXPECT_FLOAT_EQ(rec->shapes[2].a, 13.0f);
        EXPECT_FLOAT_EQ(rec->shapes[5].centre.z, 15.0f);
        for (int i = 0; i < 6; ++i) {
            EXPECT_EQ(rec->shapes[i].classMask, 0x07);
            EXPECT_EQ(rec->shapes[i].strength, 0x21);
            EXPECT_EQ(rec->shapes[i].flags, 0x400u);
        }
    }
}

TEST_F(EShoukoTest, FrozenTheGunshipHoldsItsPlaceOnThePath) {
    PlacePlayer(0, {0, 0, 0});
    Task* t = Gunship(1, 0, 0, 0x0001, 0, {0, 0, 0}, {0, 0, 0});
    ShoukoSwitchMask = 1u << 1;
    Frames(3);
    const VxVector at = t->objectWork->pos;
    const uint16_t timer = t->objectWork->spare;
    dosktest::Log().clear();
    TimeStopMask = 2;
    Frames(5);
    EXPECT_EQ(t->objectWork->pos.x, at.x);
    EXPECT_EQ(t->objectWork->pos.z, at.z);
    EXPECT_EQ(t->objectWork->spare, timer);
    EXPECT_TRUE(Calls("jet").empty());
    TimeStopMask = 0;
    Frame();
    EXPECT_NE(t->objectWork->pos.x, at.x);
}

// ---- Waiting and the switch ----

TEST_F(EShoukoTest, AGunshipWaitsUnseenUntilASwitchOfItsBitIsTouched) {
    PlacePlayer(0, {0, 0, 0});
    // Two gunships on bit 5 (ids 0x25 and 0x35), one on bit 6.
    Task* a = Gunship(1, 1, 0, 0x0025, 0, {0, 100, 0}, {0, 0, 0});
    Task* b = Gunship(2, 1, 0, 0x1035, 0, {50, 100, 50}, {0, 0, 0});
    Task* c = Gunship(3, 1, 0, 0x0026, 0, {-50, 100, 0}, {0, 0, 0});
    for (Task* t : {a, b, c}) {
        ASSERT_EQ(t->objectWork->action, kShoukoWaiting);
        EXPECT_EQ(t->display, &DisplayEnemyShouko);
    }
    EXPECT_EQ(a->objectWork->character, 5);
    EXPECT_EQ(c->objectWork->character, 6);
    // A switch of bit 5 loads (a box), nobody touches it.
    Task* sw = Switch(0, 0x0005, 0, {0, 0, 0}, {10, 10, 10});
    ASSERT_EQ(sw->exec, &EnemyShoukoSwitchExec);
    Frames(30);
    for (Task* t : {a, b, c}) {
        EXPECT_EQ(t->objectWork->action, kShoukoWaiting);
        EXPECT_EQ(t->objectWork->pos.y, 100.0f) << "it never moves while waiting";
        EXPECT_FALSE(Registered(t)) << "no collision while waiting";
    }
    EXPECT_TRUE(Calls("hold").empty());
    // Player 0 touches it: bit 5 set, the switch gone for good.
    ShoukoTouchAnswer() = 0;
    SetObjectSlot* swSlot = sw->setEntry;
    Frame();
    ShoukoTouchAnswer() = -1;
    EXPECT_EQ(ShoukoSwitchMask, 1u << 5);
    EXPECT_TRUE(Freed(sw));
    EXPECT_EQ(swSlot->flags & (kSetSlotActive | kSetSlotLoaded), 0);
    EXPECT_EQ(stagetest::Said("E SHOUKO: switch 5 touched\n"), 1);
    // Both bit-5 gunships start on the same frame (the switch runs after
    // them in this frame's order, so they see the bit on the next one).
    Frame();
    EXPECT_EQ(a->objectWork->action, kShoukoOnPath);
    EXPECT_EQ(b->objectWork->action, kShoukoOnPath);
    EXPECT_EQ(c->objectWork->action, kShoukoWaiting);
    for (Task* t : {a, b}) {
        // Triggered: its placement never comes back.
        EXPECT_EQ(t->setEntry->flags & (kSetSlotActive | kSetSlotLoaded), 0);
        EXPECT_FLOAT_EQ(GetEnemyWork(t)->float0, 25.0f);
    }
    Frame();
    EXPECT_TRUE(Registered(a));
    EXPECT_FALSE(Registered(c));
}

TEST_F(EShoukoTest, OnlyAPlayerTouchSetsTheBitAndFrozenTouchesWait) {
    PlacePlayer(0, {0, 0, 0});
    Task* sw = Switch(0, 0x0003, 0, {0, 0, 0}, {10, 10, 10});
    ShoukoTouchAnswer() = -1;  // a touch by something that is not a player
    Frames(3);
    EXPECT_EQ(ShoukoSwitchMask, 0);
    EXPECT_EQ(sw->exec, &EnemyShoukoSwitchExec);
    ShoukoTouchAnswer() = 1;
    TimeStopMask = 2;
    Frames(3);
    EXPECT_EQ(ShoukoSwitchMask, 0);
    TimeStopMask = 0;
    Frame();
    EXPECT_EQ(ShoukoSwitchMask, 1u << 3);
    EXPECT_TRUE(Freed(sw));
}

TEST_F(EShoukoTest, TheSwitchReadsItsToucherFromItsCollisionRecord) {
    PlacePlayer(0, {0, 0, 0});
    ShoukoCalls.switchToucher = kShoukoRealSwitchToucher;
    // The touching tasks: a player's (kind 5, its number in the next-action
    // byte) and another object's.
    struct Case {
        uint8_t kind;
        bool sets;
    };
    for (const Case& c : {Case{0, false}, Case{5, true}}) {
        SCOPED_TRACE(int(c.kind));
        FreeAllTasks();
        SweepDeferredFree(1);
        ShoukoSwitchMask = 0;
        Task* sw = Switch(1, 0x000A, 0, {0, 0, 0}, {10, 0, 0});
        Task* toucher = CreateTaskWithWorks(kTaskWorkObject, 1, &EmptyFunction, "toucher");
        ASSERT_NE(toucher, nullptr);
        toucher->objectWork->kind = c.kind;
        toucher->objectWork->nextAction = 1;
        CollisionRecord partner{};
        partner.owner = toucher;
        Frame();
        EXPECT_EQ(ShoukoSwitchMask, 0) << "not touched";
        sw->objectWork->collision->flags |= kCollisionTouched;
        sw->objectWork->collision->lastPartner = &partner;
        Frame();
        EXPECT_EQ(ShoukoSwitchMask, c.sets ? 1u << 10 : 0u);
        EXPECT_EQ(Freed(sw), c.sets);
        if (!Freed(sw)) sw->objectWork->collision->lastPartner = nullptr;
    }
}

// Through the collision pass: a stand-in player (kind 5, player 0, one
// class-0 shape) far away, then inside the box or the sphere.
TEST_F(EShoukoTest, APlayerWithinTheBoxOrTheSphereSetsItsBit) {
    ShoukoCalls.switchToucher = kShoukoRealSwitchToucher;
    struct Case {
        const char* what;
        int32_t angleX;
        uint8_t playerForm;
    } const cases[] = {{"sphere", 1, kShapeSphere}, {"box, met by a player's body", 0, kShapePlayerBody}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FreeAllTasks();
        SweepDeferredFree(1);
        CollisionResetAll();
        ShoukoSwitchMask = 0;
        Task* player = CreateTaskWithWorks(kTaskWorkObject, 1, &EmptyFunction, "player");
        ASSERT_NE(player, nullptr);
        player->objectWork->kind = 5;
        player->objectWork->nextAction = 0;
        player->objectWork->pos = {100, 0, 0};
        CollisionShape body{};
        body.form = c.playerForm;
        body.a = 3.0f;
        body.b = 5.0f;
        ASSERT_EQ(CollisionInit(player, &body, 1, 0), 1);
        CollisionCalcRadius(player);
        PlayerObjectWorks[0] = player->objectWork;
        Task* sw = Switch(c.angleX, 0x000E, 0, {0, 0, 0}, {20, 20, 20});
        ASSERT_EQ(sw->exec, &EnemyShoukoSwitchExec);
        auto step = [&] {
            Frame();
            CollisionRegister(player);
            CollisionPass();
        };
        for (int i = 0; i < 3; ++i) step();
        EXPECT_EQ(ShoukoSwitchMask, 0);
        player->objectWork->pos = {0, 0, 0};
        step();
        step();
        EXPECT_EQ(ShoukoSwitchMask, 1u << 14);
        EXPECT_TRUE(Freed(sw));
        PlayerObjectWorks[0] = nullptr;
    }
}

TEST_F(EShoukoTest, TheSwitchIsABoxOrASphereByBitZeroOfItsXAngle) {
    PlacePlayer(0, {0, 0, 0});
    ShoukoSwitchMask = 0xFFFF;
    // Box: sizes from the scale, the third angle the z angle's high byte.
    Task* box = Switch(0x0100, 0x12A4, 0x3456, {0, 0, 0}, {20, 30, 40});
    // Sphere: radius scale x.
    Task* ball = Switch(0x0001, 0x00F9, 0x3456, {0, 0, 0}, {25, 30, 40});
    struct Case {
        Task* t;
        uint8_t form;
        float a, b, c;
        int32_t angleZ;
        uint8_t bit;
    };
    for (const Case& k : {Case{box, kShapeSlopeBox, 20, 30, 40, 0x3400, 4}, Case{ball, kShapeSphere, 25, 0, 0, 0, 9}}) {
        SCOPED_TRACE(int(k.form));
        const CollisionRecord* r = k.t->objectWork->collision;
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->collisionClass, 4);
        ASSERT_EQ(r->shapeCount, 1);
        const CollisionShape& s = r->shapes[0];
        EXPECT_EQ(s.form, k.form);
        EXPECT_EQ(s.kind, 0);
        EXPECT_EQ(s.classMask, 0xF0);
        EXPECT_EQ(s.strength, 0x04);
        EXPECT_EQ(s.flags, 0x00382000u);
        EXPECT_FLOAT_EQ(s.a, k.a);
        if (k.form == kShapeSlopeBox) {
            EXPECT_FLOAT_EQ(s.b, k.b);
            EXPECT_FLOAT_EQ(s.c, k.c);
        }
        EXPECT_EQ(s.angleZ, k.angleZ);
        EXPECT_GT(r->radius, 0.0f);
        EXPECT_EQ(k.t->objectWork->character, k.bit);
        EXPECT_EQ(k.t->objectWork->ang.x & 0xFF, 0);
        EXPECT_EQ(k.t->objectWork->ang.y & 0xFF, 0);
        EXPECT_EQ(k.t->objectWork->ang.z & 0xFF, 0);
    }
    // Each switch cleared its own bit at load and no other.
    EXPECT_EQ(ShoukoSwitchMask, 0xFFFFu & ~(1u << 4) & ~(1u << 9));
}

TEST_F(EShoukoTest, TheStageStartClearsTheMaskSoALeftBitStartsNoGunship) {
    PlacePlayer(0, {0, 0, 0});
    // A bit left from an earlier play of the stage.
    ShoukoSwitchMask = 1u << 2;
    ClearEnemyGroupCounts();  // the stage start
    EXPECT_EQ(ShoukoSwitchMask, 0);
    Task* t = Gunship(0, 0, 0, 0x0002, 0, {0, 100, 0}, {0, 100, 0});
    Frames(10);
    EXPECT_EQ(t->objectWork->action, kShoukoWaiting);
}

TEST_F(EShoukoTest, AnUntriggeredGunshipLeavesRangeAndMayBePlacedAgain) {
    PlacePlayer(0, {0, 0, 0});
    Task* t = Gunship(1, 1, 0, 0x0001, 0, {1900, 0, 0}, {0, 0, 0});
    SetObjectSlot* slot = t->setEntry;
    Frame();
    EXPECT_EQ(t->exec, &EnemyShoukoExec);
    players_[0].pos = {-200, 0, 0};  // 2,100 away
    Frame();
    EXPECT_TRUE(Freed(t));
    EXPECT_NE(slot->flags & kSetSlotActive, 0) << "the placement stays active";
}

// ---- Bomb schedule ----

TEST_F(EShoukoTest, BombersDropAtTheStartDistancePlus0_140_280ByType) {
    const float L = ShoukoSegmentLength(1);
    // The first drop test runs on the frame after the trigger (distance 50),
    // every later frame 25 further.
    auto firstAt = [](float x) {
        float d = 50.0f;
        while (d < x) d += 25.0f;
        return d;
    };
    struct Case {
        int type;
        int start;
        std::vector<int> indices;
    };
    const Case cases[] = {
        {1, 3, {0, 1, 2}}, {2, 3, {0, 2}}, {3, 3, {1}}, {1, 0, {0, 1, 2}}, {1, 200, {0, 1, 2}}, {0, 3, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type * 1000 + c.start);
        FreeAllTasks();
        SweepDeferredFree(1);
        dosktest::Log().clear();
        ShoukoSwitchMask = 0;
        PlacePlayer(0, {0, 0, 0});
        Task* t = Gunship(c.type, 1, c.start, 0x0007, 64, {0, 300, 0}, {10, 0, 20});
        const float s = c.start <= 16 ? float(c.start) * L : 0.0f;
        EXPECT_NEAR(GetEnemyWork(t)->float2, s, 0.05f);
        ShoukoSwitchMask = 1u << 7;
        Frames(40);
        const std::vector<Call> bombs = Calls("bomb");
        ASSERT_EQ(bombs.size(), c.indices.size());
        const float offsets[3] = {0.0f, 140.0f, 280.0f};
        for (size_t i = 0; i < bombs.size(); ++i) {
            const int index = c.indices[i];
            EXPECT_EQ(bombs[i].n, index);
            EXPECT_FLOAT_EQ(bombs[i].f, firstAt(s + offsets[index]));
            EXPECT_EQ(bombs[i].m, 64) << "the spread";
            EXPECT_FLOAT_EQ(bombs[i].b.x, 10.0f);
            EXPECT_FLOAT_EQ(bombs[i].b.z, 20.0f);
        }
        EXPECT_EQ(stagetest::SaidContaining("dropped"), int(c.indices.size()));
        stagetest::DebugLines.clear();
    }
}

TEST_F(EShoukoTest, ABomberFliesStraightOnPastItsPathAndHumsWith4020) {
    PlacePlayer(0, {0, 0, 0});
    Task* t = Gunship(1, 1, 0, 0x0001, 0, {0, 0, 0}, {0, 0, 0});
    ShoukoSwitchMask = 1u << 1;
    Frame();
    const float flown = ShoukoPath(1)->totalLength - ShoukoSegmentLength(1);
    int frames = 0;
    while (t->objectWork->action == kShoukoOnPath && frames < 400) {
        Frame();
        ++frames;
    }
    ASSERT_EQ(t->objectWork->action, kShoukoStraight);
    // Path 1 is flown up to its point 14 (14 segments): the first distance
    // beyond them ends it.
    EXPECT_GT(GetEnemyWork(t)->float0, flown - 0.05f);
    EXPECT_LE(GetEnemyWork(t)->float0, flown + 25.05f);
    const VxVector v = GetEnemyWork(t)->velocity;
    EXPECT_NEAR(std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z), 25.0f, 0.5f);
    dosktest::Log().clear();
    const VxVector before = t->objectWork->pos;
    Frames(3);
    EXPECT_NEAR(t->objectWork->pos.x, before.x + 3 * v.x, 0.01f);
    EXPECT_NEAR(t->objectWork->pos.z, before.z + 3 * v.z, 0.01f);
    const std::vector<Call> holds = Calls("hold");
    ASSERT_EQ(holds.size(), 3u);
    EXPECT_EQ(holds[0].n, 0x4020);
    EXPECT_EQ(holds[0].m, 127);
    EXPECT_EQ(Calls("doppler").size(), 3u);
    // Two jets a frame at the tail, drifting at the speed - 1.2.
    const std::vector<Call> jets = Calls("jet");
    ASSERT_EQ(jets.size(), 6u);
    const float back = std::sqrt(jets[0].b.x * jets[0].b.x + jets[0].b.y * jets[0].b.y + jets[0].b.z * jets[0].b.z);
    EXPECT_NEAR(back, 25.0f - 1.2f, 0.5f);
    EXPECT_EQ(jets[0].n, 0);
    EXPECT_EQ(jets[0].f, 0.0f) << "no parent";
}

// ---- Type 0 ----

TEST_F(EShoukoTest, TypeZeroSlowsToItsHoverPointAndFiresPairsEveryTenFrames) {
    const PathRecord* path = ShoukoPath(0);
    VxVector end;
    GetPathPoint(path, path->count - 2, &end);
    const VxVector home = {0, 0, 0};
    // The hover point 40 beyond the point 58, so a few dozen frames of
    // flying toward it follow the slowdown.
    PlacePlayer(0, {end.x, end.y, end.z});
    Task* t = Gunship(0, 0, 0, 0x0004, 0, home, {end.x + 40.0f, end.y + 30.0f, end.z});
    ShoukoSwitchMask = 1u << 4;
    Frame();
    ObjectWork* o = t->objectWork;
    EnemyWork* e = GetEnemyWork(t);
    int frames = 0;
    while (o->action == kShoukoOnPath && frames < 400) {
        Frame();
        ++frames;
    }
    ASSERT_EQ(o->action, kShoukoSlowing);
    EXPECT_NEAR(o->pos.x, end.x, 0.01f);
    EXPECT_NEAR(o->pos.y, end.y, 0.01f);
    EXPECT_NEAR(o->pos.z, end.z, 0.01f);
    // The speed falls by 0.2 a frame until below 0.3.
    float speed =
        std::sqrt(e->velocity.x * e->velocity.x + e->velocity.y * e->velocity.y + e->velocity.z * e->velocity.z);
    int slowing = 0;
    while (o->action == kShoukoSlowing && slowing < 400) {
        const float before = speed;
        Frame();
        ++slowing;
        speed =
            std::sqrt(e->velocity.x * e->velocity.x + e->velocity.y * e->velocity.y + e->velocity.z * e->velocity.z);
        if (o->action == kShoukoSlowing) {
            EXPECT_NEAR(speed, before - 0.2f, 1e-3f);
        } else {
            EXPECT_LT(before, 0.3f);
            EXPECT_EQ(speed, 0.0f);
        }
    }
    ASSERT_EQ(o->action, kShoukoToHover);
    EXPECT_TRUE(Calls("shot").empty());
    // Toward the hover point at 1.0 a frame, shooting pairs every 10 frames
    // while bit 6 of its frame counter is set.
    dosktest::Log().clear();
    std::vector<int> shotFrames;
    std::vector<uint16_t> timers;
    int toward = 0;
    while (o->action == kShoukoToHover && toward < 3000) {
        const size_t n = Calls("shot").size();
        Frame();
        ++toward;
        if (Calls("shot").size() > n) {
            EXPECT_EQ(Calls("shot").size(), n + 2) << "a pair";
            shotFrames.push_back(dosktest::Frame());
            timers.push_back(o->spare);
        }
        if (o->action == kShoukoToHover) {
            const float v = std::sqrt(e->velocity.x * e->velocity.x + e->velocity.y * e->velocity.y +
                                      e->velocity.z * e->velocity.z);
            EXPECT_NEAR(v, 1.0f, 1e-4f);
        }
    }
    ASSERT_EQ(o->action, kShoukoHovering);
    EXPECT_EQ(o->pos.x, e->target.x);
    EXPECT_EQ(e->work0, o->ang.y);
    for (uint16_t timer : timers) EXPECT_NE(timer & 0x40, 0);
    ASSERT_GE(shotFrames.size(), 2u);
    for (size_t i = 1; i < shotFrames.size(); ++i) {
        if ((timers[i] & ~0x3F) == (timers[i - 1] & ~0x3F)) {
            EXPECT_EQ(shotFrames[i] - shotFrames[i - 1], 10);
        }
    }
    // The shots: speed 5, from the two muzzles, the gunship as parent.
    const std::vector<Call> shots = Calls("shot");
    for (const Call& c : shots) {
        EXPECT_NEAR(std::sqrt(c.b.x * c.b.x + c.b.y * c.b.y + c.b.z * c.b.z), 5.0f, 1e-3f);
        EXPECT_EQ(c.f, 1.0f);
    }
    // Hovering: bobbing 5 about the hover height, turning toward the player
    // no further than 2,730 from its arrival heading, humming 0x4021.
    dosktest::Log().clear();
    const int32_t arrival = e->work0;
    players_[0].pos = {o->pos.x, o->pos.y, o->pos.z + 500.0f};
    float low = 1e9f, high = -1e9f;
    for (int i = 0; i < 300; ++i) {
        Frame();
        low = std::fmin(low, o->pos.y);
        high = std::fmax(high, o->pos.y);
        const int32_t d = int16_t(uint16_t(o->ang.y - arrival));
        EXPECT_LE(std::abs(d), 2730);
    }
    EXPECT_NEAR(high, e->target.y + 5.0f, 0.05f);
    EXPECT_NEAR(low, e->target.y - 5.0f, 0.05f);
    EXPECT_EQ(Calls("hold").size(), 300u);
    EXPECT_EQ(Calls("hold")[0].n, 0x4021);
    EXPECT_FALSE(Calls("shot").empty());
}

// ---- Range with children ----

TEST_F(EShoukoTest, WithLiveShotsOrBombsTheGunshipRunsNoRangeTest) {
    PlacePlayer(0, {0, 0, 0});
    ShoukoRealProjectiles() = true;
    Task* t = Gunship(1, 1, 0, 0x0001, 0, {0, 0, 0}, {0, 0, 0});
    ShoukoSwitchMask = 1u << 1;
    Frames(3);  // the first bomb drops
    ASSERT_FALSE(Children(t).empty());
    // Flying straight, far beyond the range: kept while the bomb lives.
    t->objectWork->action = kShoukoStraight;
    t->objectWork->pos = {5000, 0, 0};
    GetEnemyWork(t)->velocity = {0, 0, 0};
    players_[0].pos = {0, 0, 0};
    for (Task* c : Children(t)) {
        c->objectWork->pos = {0, 0, 0};
        GetEnemyWork(c)->velocity = {0, 0, 0};
        GetEnemyWork(c)->target = {0, -1000, 0};
    }
    Frames(5);
    EXPECT_EQ(t->exec, &EnemyShoukoExec);
    // Without children: out of range, freed.
    for (Task* c : Children(t)) FreeTask(c);
    ASSERT_TRUE(Children(t).empty());
    Frame();
    EXPECT_TRUE(Freed(t));
}

// ---- Defeat ----

TEST_F(EShoukoTest, ADestroyedGunshipScores500Or1000BySpinAndLeaves) {
    for (int spin : {0, 1}) {
        SCOPED_TRACE(spin);
        FreeAllTasks();
        SweepDeferredFree(1);
        dosktest::Log().clear();
        PlacePlayer(0, {0, 0, 0});
        ShoukoSwitchMask = 0;
        Task* t = Gunship(1, 1, 0, 0x0001, 0, {0, 0, 0}, {0, 0, 0});
        SetObjectSlot* slot = t->setEntry;
        ShoukoSwitchMask = 1u << 1;
        Frames(2);
        dosktest::SpinAnswer() = spin;
        t->objectWork->flags |= 0x4;
        if (spin != 0) {
            // Caught by player 0's grab as well: a ball for him.
            GetEnemyWork(t)->flags |= kEnemyCaught;
            GetEnemyWork(t)->catcherPlayer = 0;
        }
        Frame();
        const std::vector<Call> balls = Calls("ball");
        ASSERT_EQ(balls.size(), spin != 0 ? 1u : 0u);
        if (spin != 0) {
            EXPECT_EQ(balls[0].n, 0);
            EXPECT_FLOAT_EQ(balls[0].a.x, 0.026f);
        }
        EXPECT_EQ(stagetest::Said("E SHOUKO: destroyed\n"), 1);
        stagetest::DebugLines.clear();
        EXPECT_EQ(t->objectWork->action, kShoukoDefeated);
        const std::vector<Call> scores = Calls("score");
        ASSERT_EQ(scores.size(), 1u);
        EXPECT_EQ(scores[0].n, spin != 0 ? 1000 : 500);
        const std::vector<Call> debris = Calls("debris");
        ASSERT_EQ(debris.size(), 1u);
        EXPECT_EQ(debris[0].n, 7) << "the seven part models";
        EXPECT_NE(t->objectWork->collision->shapes[0].flags & kShapeDisabled, 0u);
        Frame();
        EXPECT_TRUE(Freed(t));
        EXPECT_EQ(slot->flags & (kSetSlotActive | kSetSlotLoaded), 0);
    }
}

// ---- Shot ----

TEST_F(EShoukoTest, AShotIsALineThatCannotHitInItsFirstFiveFrames) {
    PlacePlayer(0, {0, 0, 0});
    const VxVector from = {10, 20, 30}, v = {3, 0, 4};
    FireEnemyShoukoBullet(nullptr, &v, &from);
    Task* shot = TaskLevelHeads[3];
    ASSERT_NE(shot, nullptr);
    ASSERT_EQ(shot->exec, &EnemyShoukoBulletExecutor);
    ASSERT_EQ(Calls("gunfire").size(), 1u);
    const CollisionShape& s = shot->objectWork->collision->shapes[0];
    EXPECT_EQ(s.kind, 0x0D);
    EXPECT_EQ(s.strength, 0xE1);
    EXPECT_EQ(s.flags, 0x00888400u);
    EXPECT_FLOAT_EQ(s.a, 2.0f);
    EXPECT_FLOAT_EQ(shot->objectWork->collision->radius, 5.0f + 2.0f);
    // The line 4 long along the flight, its rear end the position.
    EXPECT_NEAR(shot->objectWork->pos.x, 10 - 2 * 0.6f, 1e-2f);
    EXPECT_NEAR(shot->objectWork->pos.z, 30 - 2 * 0.8f, 1e-2f);
    for (int frame = 1; frame <= 7; ++frame) {
        SCOPED_TRACE(frame);
        Frame();
        EXPECT_EQ(Registered(shot), frame > 5);
    }
    EXPECT_NEAR(shot->objectWork->pos.x, 10 - 1.2f + 7 * 3, 1e-2f);
    DisplayEnemyShoukoBullet(shot);
    const std::vector<Call> lines = Calls("line");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].n, 0);
    EXPECT_EQ(uint32_t(lines[0].m), 0xFFFFFF00u);
    EXPECT_EQ(uint32_t(lines[0].f), 0xFFFFFF00u);
    EXPECT_NEAR(lines[0].a.x - lines[0].b.x, 4 * 0.6f, 1e-2f);
    EXPECT_NEAR(lines[0].a.z - lines[0].b.z, 4 * 0.8f, 1e-2f);
    EXPECT_NEAR(lines[0].a.y, lines[0].b.y, 1e-4f);
    // A touch ends it with 0x4022 at its position; freed next frame.
    shot->objectWork->flags |= 0x8;
    Frame();
    const std::vector<Call> sounds = Calls("soundAt");
    ASSERT_EQ(sounds.size(), 1u);
    EXPECT_EQ(sounds[0].n, 0x4022);
    EXPECT_EQ(sounds[0].m, 0);
    EXPECT_NE(shot->objectWork->collision->shapes[0].flags & kShapeDisabled, 0u);
    Frame();
    EXPECT_TRUE(Freed(shot));
}

// ---- Bomb ----

class EShoukoBombTest : public EShoukoTest {
protected:
    Task* Bomb(VxVector target, VxVector from, float spread = 0.0f, int index = 1) {
        LaunchEnemyShoukoBomb(nullptr, &target, &from, spread, index);
        Task* b = TaskLevelHeads[3];
        EXPECT_NE(b, nullptr);
        return b;
    }
};

TEST_F(EShoukoBombTest, TheSpreadMovesTheTargetAlongTheDropLine) {
    PlacePlayer(0, {0, 0, 0});
    struct Case {
        int index;
        float along;
    };
    for (const Case& c : {Case{0, -0.75f * 40}, Case{1, 0.0f}, Case{2, 0.75f * 40}}) {
        SCOPED_TRACE(c.index);
        FreeAllTasks();
        SweepDeferredFree(1);
        // Drop point (0, 100, 0), target (30, 0, 40): the line is (0.6, 0.8).
        Task* b = Bomb({30, 0, 40}, {0, 100, 0}, 40.0f, c.index);
        const EnemyWork* e = GetEnemyWork(b);
        ASSERT_NE(e, nullptr);
        EXPECT_NEAR(e->target.x, 30 + 0.6f * c.along, 1e-3f);
        EXPECT_NEAR(e->target.z, 40 + 0.8f * c.along, 1e-3f);
        EXPECT_FLOAT_EQ(e->target.y, 0.0f);
        const VxVector d = {e->target.x, e->target.y - 100, e->target.z};
        const float len = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        EXPECT_NEAR(e->velocity.x, d.x / len * 7, 1e-3f);
        EXPECT_NEAR(e->velocity.y, d.y / len * 7, 1e-3f);
        EXPECT_EQ(b->objectWork->scale.x, 1.0f);
        const int32_t heading = crt::FloatToInt(std::atan2(d.x, d.z) * kRadiansToAngleF) & 0xFFFF;
        EXPECT_LE(std::abs(int16_t(uint16_t(b->objectWork->ang.y - heading))), 2);
    }
}

TEST_F(EShoukoBombTest, ABombAimedAtItsDropPointHasNoVelocityNoAnglesAndLandsAtOnce) {
    PlacePlayer(0, {0, 0, 0});
    Task* b = Bomb({5, 50, 5}, {5, 50, 5}, 40.0f, 0);
    const EnemyWork* e = GetEnemyWork(b);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->velocity.x, 0.0f);
    EXPECT_EQ(e->velocity.y, 0.0f);
    EXPECT_EQ(e->velocity.z, 0.0f);
    EXPECT_EQ(b->objectWork->ang.x, 0);
    EXPECT_EQ(b->objectWork->ang.y, 0);
    EXPECT_FALSE(std::isnan(e->target.x));
    Frame();
    EXPECT_EQ(b->objectWork->action, kShoukoBombLying);
    EXPECT_EQ(b->display, &DisplayEnemyShoukoBombLanded);
    Frame();
    const std::vector<Call> booms = Calls("explosion");
    ASSERT_EQ(booms.size(), 1u);
    EXPECT_EQ(booms[0].n, 0) << "landed";
}

TEST_F(EShoukoBombTest, ALandedBombExplodesNextFrameAsKindZeroAndItsBlastGrows) {
    PlacePlayer(0, {0, 0, 0});
    // Drop from 70 above: 7.0 down a frame; after the ninth it is 7.0 above
    // (not within), the tenth reaches the target.
    Task* b = Bomb({0, 0, 0}, {0, 70, 0});
    int frames = 0;
    while (b->objectWork->action == kShoukoBombFalling && frames < 50) {
        Frame();
        ++frames;
    }
    EXPECT_EQ(frames, 10);
    EXPECT_EQ(b->objectWork->pos.y, 0.0f);
    EXPECT_TRUE(Calls("explosion").empty());
    Frame();
    const std::vector<Call> booms = Calls("explosion");
    ASSERT_EQ(booms.size(), 1u);
    EXPECT_EQ(booms[0].n, 0);
    const std::vector<Call> sounds = Calls("soundAt");
    ASSERT_EQ(sounds.size(), 1u);
    EXPECT_EQ(sounds[0].n, 0x4019);
    EXPECT_EQ(sounds[0].m, 70);
    ASSERT_EQ(Calls("particle").size(), 1u);
    EXPECT_EQ(Calls("particle")[0].f, 15.0f);
    EXPECT_EQ(b->objectWork->action, kShoukoBombBlasting);
    const CollisionRecord* r = b->objectWork->collision;
    EXPECT_EQ(r->shapes[1].flags & kShapeDisabled, 0u);
    EXPECT_NE(r->shapes[0].flags & kShapeDisabled, 0u);
    // The blast sphere grows 5 to 25 by 1.0 a frame, then the bomb fades out.
    Frames(20);
    EXPECT_FLOAT_EQ(r->shapes[1].a, 25.0f);
    EXPECT_FLOAT_EQ(b->objectWork->scale.x, 25.0f);
    frames = 0;
    while (!Freed(b) && frames < 100) {
        Frame();
        ++frames;
    }
    EXPECT_TRUE(Freed(b));
    // Scale y falls from 0 by 0.05 a frame; the frame it passes -1.0 ends it.
    float y = 0.0f;
    int fade = 0;
    while (!(y < -1.0f)) {
        y -= 0.05f;
        ++fade;
    }
    EXPECT_EQ(frames, fade);
}

TEST_F(EShoukoBombTest, ABombTouchedInFlightExplodesAsKindOneOnlyAfterFrame20) {
    PlacePlayer(0, {0, 0, 0});
    Task* b = Bomb({0, -1000, 0}, {0, 0, 0});
    for (int frame = 0; frame < 21; ++frame) {
        b->objectWork->flags |= 0x4;
        Frame();
        b->objectWork->flags &= ~0x4;
    }
    EXPECT_EQ(b->objectWork->action, kShoukoBombFalling);
    EXPECT_TRUE(Calls("explosion").empty());
    b->objectWork->flags |= 0x4;
    Frame();
    const std::vector<Call> booms = Calls("explosion");
    ASSERT_EQ(booms.size(), 1u);
    EXPECT_EQ(booms[0].n, 1);
    EXPECT_EQ(b->objectWork->action, kShoukoBombBlasting);
}

TEST_F(EShoukoBombTest, TheRumbleFollowsTheDistanceFromPlayerZeroAndSleepsInAltMode) {
    struct Case {
        float distance;
        int value, strength;
        bool alt;
    };
    const Case cases[] = {
        {500, 50, 1, false}, {350, 50, 2, false}, {250, 40, 4, false}, {150, 25, 5, false},
        {60, 18, 7, false},  {400, 50, 2, false}, {100, 18, 7, false}, {60, 0, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.distance);
        FreeAllTasks();
        SweepDeferredFree(1);
        dosktest::Log().clear();
        AltCharacterBytes[0] = c.alt ? 1 : 0;
        PlacePlayer(0, {0, 0, c.distance});
        PlacePlayer(1, {0, 0, 0});  // a viewer that keeps the bomb in range
        Task* b = Bomb({0, 0, 0}, {0, 0, 0});
        Frames(2);
        ASSERT_EQ(b->objectWork->action, kShoukoBombBlasting);
        const std::vector<Call> pads = Calls("vibrate");
        if (c.alt) {
            EXPECT_TRUE(pads.empty());
            continue;
        }
        ASSERT_EQ(pads.size(), 1u);
        EXPECT_EQ(pads[0].n, 0);
        EXPECT_EQ(pads[0].m, c.value * 100 + c.strength);
        EXPECT_EQ(pads[0].f, 0.0f) << "frames from the strength";
    }
}

// ---- Drawing ----

class EShoukoDrawTest : public modeltest::ModelScene {
protected:
    void SetUp() override {
        ModelScene::SetUp();
        if (HasFatalFailure()) return;
        InstallAllocatorTable();
        FreeAllTasks();
        SweepDeferredFree(1);
        CollisionResetAll();
        ClearEnemyGroupCounts();
        EnemyCalls.loadTexlist = [](const char*, VxTexlist*) -> int32_t { return 1; };
        EnemyCalls.releaseTexlist = [](VxTexlist*) -> int32_t { return 0; };
        ShoukoInstallRecorders();
        viewer_.pos = {0, 0, -400};
        PlayerObjectWorks[0] = &viewer_;
        // The gunship's light (slot 8): white, all ambient.
        savedLight_ = StageLights[8];
        StageLights[8] = {{0.0f, -1.0f, 0.0f}, 0.0f, 1.0f, {1.0f, 1.0f, 1.0f}};
        // The stage's object light the same (the landed bomb draws under it).
        objectSlot_ = StageLightIndexes.objectIndex;
        ASSERT_GE(objectSlot_, 0);
        ASSERT_LT(objectSlot_, kStageLightSlots);
        savedObjectLight_ = StageLights[objectSlot_];
        StageLights[objectSlot_] = StageLights[8];
    }
    void TearDown() override {
        FreeAllTasks();
        SweepDeferredFree(1);
        PlayerObjectWorks[0] = nullptr;
        ResetShoukoCalls();
        ResetEnemyCalls();
        ShoukoSwitchMask = 0;
        if (objectSlot_ >= 0 && objectSlot_ < kStageLightSlots) StageLights[objectSlot_] = savedObjectLight_;
        StageLights[8] = savedLight_;
        ModelScene::TearDown();
    }
    // A gunship on path 1 whose first step puts it at `at`.
    Task* GunshipAt(VxVector at, SetObjectSlot* slot) {
        PathState state{};
        state.distance = 25.0f;
        CalcPathPosition(ShoukoPath(1), &state);
        Task* t = CreateTaskWithWorks(kTaskWorkObject, 2, &EnemyShoukoExec, "placed");
        t->objectWork->ang = {0x0010 | 1, 0x0003, 0};
        t->objectWork->pos = {at.x - state.position.x, at.y - state.position.y, at.z - state.position.z};
        slot->flags = 0x8001;
        slot->task = t;
        slot->unloadRangeSquared = 4000000.0f;
        t->setEntry = slot;
        return t;
    }
    // The pixel of a world point (the camera at z 5 looking down -z).
    uint32_t At(const std::vector<uint8_t>& frame, VxVector p) {
        int px = 0, py = 0;
        const float k = 5.0f / (5.0f - p.z);
        Project(p.x * k, p.y * k, &px, &py);
        return Pixel(frame, px, py);
    }
    ObjectWork viewer_{};
    SetObjectSlot slots_[2] = {};
    StageLight savedLight_{};
    StageLight savedObjectLight_{};
    int objectSlot_ = -1;
};

TEST_F(EShoukoDrawTest, TwoGunshipsOnOneBitAreUnseenThenBothDrawn) {
    Task* a = GunshipAt({-110, 0, -400}, &slots_[0]);
    Task* b = GunshipAt({110, 0, -400}, &slots_[1]);
    ExecTaskLevel(2);
    ASSERT_EQ(a->objectWork->action, kShoukoWaiting);
    auto draw = [&] {
        ClearFrame();
        DisplayEnemyShouko(a);
        DisplayEnemyShouko(b);
        return Frame();
    };
    // The fuselage behind the cockpit, 30 ahead of the centre, in the facing frame.
    const VxVector probes[2] = {{-110 + 30, 6, -400}, {110 + 30, 6, -400}};
    {
        const std::vector<uint8_t> picture = draw();
        for (const VxVector& p : probes) EXPECT_EQ(At(picture, p) & 0xFFFFFF, 0u) << "nothing while waiting";
    }
    ShoukoSwitchMask = 1u << 3;
    ExecTaskLevel(2);
    ASSERT_EQ(a->objectWork->action, kShoukoOnPath);
    ASSERT_EQ(b->objectWork->action, kShoukoOnPath);
    EXPECT_NEAR(a->objectWork->pos.x, -110.0f, 0.01f);
    const std::vector<uint8_t> picture = draw();
    for (const VxVector& p : probes) {
        const uint32_t c = At(picture, p);
        const int r = int((c >> 16) & 0xFF), g = int((c >> 8) & 0xFF), bl = int(c & 0xFF);
        // The olive fuselage: green strongest, blue weakest, clearly lit.
        EXPECT_GT(g, 40) << std::hex << c;
        EXPECT_GE(g, r) << std::hex << c;
        EXPECT_GT(g, bl + 20) << std::hex << c;
    }
    // Between them: the background.
    EXPECT_EQ(At(picture, {0, 6, -400}) & 0xFFFFFF, 0u);
}

}  // namespace

namespace {

// The bomb in its colour while it falls; landed, flashed red for the frames
// 0 to 2 of its timer, then plain again.
TEST_F(EShoukoDrawTest, TheBombFlashesRedJustAfterLanding) {
    const VxVector at = {0, 0, -100};
    const VxVector above = {0, 30, -100};
    LaunchEnemyShoukoBomb(nullptr, &at, &above, 0.0f, 1);
    Task* bomb = TaskLevelHeads[3];
    ASSERT_NE(bomb, nullptr);
    auto centre = [&](TaskCallback display) {
        ClearFrame();
        display(bomb);
        const std::vector<uint8_t> picture = Frame();
        return At(picture, bomb->objectWork->pos);
    };
    auto channels = [](uint32_t c) {
        return std::vector<int>{int((c >> 16) & 0xFF), int((c >> 8) & 0xFF), int(c & 0xFF)};
    };
    // Falling: straight down, the bomb's own colour (red above green above blue).
    const std::vector<int> falling = channels(centre(bomb->display));
    EXPECT_EQ(bomb->display, &DisplayEnemyShoukoBomb);
    EXPECT_GT(falling[0], falling[1] + 30);
    EXPECT_GT(falling[1], falling[2]);
    bomb->objectWork->pos = {at.x, at.y + 3.0f, at.z};
    ExecTaskLevel(3);  // 4 below its target after the step: lands (timer 0, then counted to 1)
    ASSERT_EQ(bomb->objectWork->action, kShoukoBombLying);
    ASSERT_EQ(bomb->display, &DisplayEnemyShoukoBombLanded);
    ASSERT_LE(bomb->objectWork->spare, 2);
    const std::vector<int> flashed = channels(centre(bomb->display));
    EXPECT_GT(flashed[0], 200);
    EXPECT_LT(flashed[1], 10);
    EXPECT_LT(flashed[2], 10);
    bomb->objectWork->spare = 3;
    const std::vector<int> plain = channels(centre(bomb->display));
    EXPECT_GT(plain[1], 30) << "no flash from the fourth frame on";
    EXPECT_LT(plain[0], 200);
}

}  // namespace
