// E GLOOM, the floating creature with two segmented arms: the placement's
// variant, first state and motion, the timing of its arm attacks, the
// spitters' blob count and their emerged marker, the collapsed guard's
// shrugged-off hits, the hum's one owner key, the defeat's score, and the
// node hook after a draw.
#include "src/enemy/e_gloom.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "port/vx_angle.h"
#include "port/vx_motion.h"
#include "port/vx_object.h"
#include "src/enemy/e_gloom_arms.h"
#include "src/enemy/enemy.h"
#include "src/kernel/memory.h"
#include "src/kernel/task.h"
#include "src/kernel/world_freeze.h"
#include "src/land/c_colli.h"
#include "src/object/set.h"
#include "src/sound/sound.h"
#include "tests/support/dosk_scene.h"
#include "tests/support/plain_sound_table.h"

namespace {

using dosktest::Call;
using dosktest::Note;

void GloomInstallRecorders() {
    GloomCalls.soundTimedAt = [](uint32_t owner, const VxVector* p, int32_t id, int32_t priority, int32_t volume,
                                 int32_t frames) -> uint8_t {
        Note("hum", *p, {}, float(owner), id, priority * 100000 + volume * 100 + frames);
        return 0;
    };
    GloomCalls.soundAt = [](const VxVector* p, int32_t id, uint32_t, int32_t, int32_t volume) -> uint8_t {
        Note("soundAt", *p, {}, 0, id, volume);
        return 0;
    };
    GloomCalls.soundOnceAt = [](const VxVector* p, int32_t id, uint32_t owner, int32_t volume,
                                int32_t frames) -> uint8_t {
        Note("soundOnceAt", *p, {}, float(owner), id, volume * 1000 + frames);
        return 0;
    };
    GloomCalls.vibrate = [](int32_t player, int32_t value, int32_t frames, int32_t strength) {
        Note("vibrate", {}, {}, float(frames), player, value * 100 + strength);
    };
    GloomCalls.vibrateDecay = [](int32_t player, int32_t strength, int32_t value, int32_t total) {
        Note("vibrateDecay", {}, {}, float(total), player, strength * 100 + value);
    };
    GloomCalls.knockBack = [](const VxVector* speed, const VxAngle3* angles, int32_t player, int16_t frames) {
        Note("knock", *speed, {float(angles->y), 0, 0}, float(frames), player);
    };
    GloomCalls.countDestructed = [](int32_t points) { Note("score", {}, {}, 0, points); };
    GloomCalls.spinAttack = [](Task*) -> int32_t { return dosktest::SpinAnswer(); };
    GloomCalls.createLaserShot = [](Task*, const VxVector* p, float length, const VxVector* v) -> Task* {
        Note("laser", *p, *v, length);
        return nullptr;
    };
    GloomCalls.createExplosion = [](const VxVector* p, int32_t kind) { Note("explosion", *p, {}, 0, kind); };
    GloomCalls.spawnDebris = [](const ObjectWork* o, VxChunkModel* const* models, VxTexlist*) {
        int n = 0;
        while (models != nullptr && models[n] != nullptr) ++n;
        Note("debris", o->pos, {}, 0, n);
    };
    GloomCalls.createBall = [](int32_t player, VxObject*, VxTexlist*, const VxVector* scale,
                               const VxVector* offset) -> Task* {
        Note("ball", *scale, *offset, 0, player);
        return nullptr;
    };
    GloomCalls.bouncePlayer = [](int32_t player) { Note("bounce", {}, {}, 0, player); };
    GloomCalls.addScore = [](int32_t points) { Note("addScore", {}, {}, 0, points); };
    GloomCalls.blobHitPlayer = [](Task*) -> int32_t { return dosktest::SpringAnswer(); };
    GloomCalls.shapeTouchPlayer = [](Task*, int32_t) -> int32_t { return -1; };
    GloomCalls.debugLine = [](const char* text) {
        Note("say");
        dosktest::Log().back().what = std::string("say ") + text;
    };
}

class GloomTest : public dosktest::DoskScene {
protected:
    void SetUp() override {
        DoskScene::SetUp();
        GloomInstallRecorders();
        TimeStopMask = 0;
    }
    void TearDown() override {
        DoskScene::TearDown();
        ResetGloomCalls();
        TimeStopMask = 0;
    }
    // An E GLOOM placed with the set file's values, after its set-up.
    Task* Gloom(float scaleX, VxVector at, int32_t angX, int32_t angZ, float scaleY, float scaleZ, int32_t angY = 0) {
        Task* t = Place(&EnemyGloomExec, {angX, angY, angZ}, at, {scaleX, scaleY, scaleZ});
        EXPECT_NE(t, nullptr);
        if (t != nullptr) Step(t);
        return t;
    }
    // One frame of level 2 (the enemies and their children).
    void Frame() {
        ExecTaskLevel(2);
        ++GlobalFrameCounter;
        ++StageFrameCounter;
        ++dosktest::Frame();
    }
    std::vector<int> FramesOf(const std::string& what) const {
        std::vector<int> out;
        for (const Call& c : dosktest::Log())
            if (c.what == what) out.push_back(c.frame);
        return out;
    }
    static int Children(const Task* t) {
        int n = 0;
        const Task* c = t->child;
        if (c == nullptr) return 0;
        do {
            ++n;
            c = c->next;
        } while (c != nullptr && c != t->child);
        return n;
    }
};

TEST_F(GloomTest, ThePlacementGivesTheVariantItsCollisionFirstStateAndMotion) {
    PlacePlayer(0, {300, 0, 0});
    struct Case {
        float scaleX;
        int variant, action, row, shapes;
        bool farRadius;
    };
    const Case cases[] = {
        {0.0f, 0, 1, 0, 18, true},  {1.5f, 1, 1, 0, 2, false},  {2.0f, 2, 1, 0, 2, false},  {3.9f, 3, 1, 0, 2, false},
        {4.0f, 4, 1, 0, 2, false},  {5.0f, 5, 4, 5, 18, true},  {6.0f, 6, 4, 5, 2, false},  {7.2f, 7, 1, 0, 18, true},
        {8.0f, 8, 9, 15, 18, true}, {9.99f, 9, 4, 5, 2, false}, {10.0f, 0, 1, 0, 18, true}, {12.0f, 0, 1, 0, 18, true},
        {-1.0f, 0, 1, 0, 18, true}, {-0.5f, 0, 1, 0, 18, true}, {NAN, 0, 1, 0, 18, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scaleX);
        Task* t = Gloom(c.scaleX, {0, 0, 0}, 0x1285, 0x0123, 2.5f, 40.0f, 0x1207);
        ASSERT_NE(t, nullptr);
        const ObjectWork* o = t->objectWork;
        const EnemyWork* e = GetEnemyWork(t);
        ASSERT_NE(e, nullptr);
        ASSERT_NE(GetGloomWork(t), nullptr);
        EXPECT_EQ(o->nextAction, c.variant);
        EXPECT_EQ(o->action, c.action);
        EXPECT_EQ(e->motion.current, c.row);
        ASSERT_NE(o->collision, nullptr);
        EXPECT_EQ(o->collision->shapeCount, c.shapes);
        if (c.farRadius) {
            EXPECT_EQ(o->collision->radius, 400.0f);
        }
        EXPECT_EQ(int8_t(e->subKind), int8_t(0x85)) << "the laser length, signed";
        if (c.variant != 6 && c.variant != 9) {
            EXPECT_EQ(e->timer, 0x0123);
            EXPECT_EQ(e->float0, 2.5f);
            EXPECT_EQ(o->scale.y, 0.0f);
            EXPECT_EQ(o->pos.y, 0.0f);
        }
        if (c.variant >= 1 && c.variant <= 4) {
            EXPECT_EQ(e->float1, float(0x12) / 256.0f);
        }
        if (c.variant == 5) {
            EXPECT_EQ(e->work0, 0x1200);
        }
        EXPECT_EQ(e->nearRange2, 100.0f * 100.0f);
        EXPECT_EQ(e->sightRange2, 3600.0f);
        EXPECT_EQ(e->turnStep, 0x200);
        EXPECT_EQ(e->sightAngle, 0x71C7);
        EXPECT_EQ(e->groupId, 0x07);
        EXPECT_EQ(e->flags & 0x14, 0x14);
        EXPECT_EQ(o->ang.x, 0);
        EXPECT_EQ(o->ang.z, 0);
        // The arm shapes wait disabled.
        for (int s = 2; s < o->collision->shapeCount; ++s) EXPECT_NE(o->collision->shapes[s].flags & 0x10, 0u) << s;
        FreeTask(t);
    }
}

TEST_F(GloomTest, TheFirstArmAttackFollowsDetectionAtOnceAndLaterOnesEveryTimerLimit) {
    for (const int limit : {5, 30}) {
        SCOPED_TRACE(limit);
        dosktest::Log().clear();
        PlacePlayer(0, {300, 0, 0});
        Task* t = Gloom(0.0f, {0, 0, 0}, 0x0010, limit, 2.0f, 40.0f);
        ASSERT_NE(t, nullptr);
        Frame();
        EXPECT_EQ(t->objectWork->action, kGloomWait);
        players_[0].pos = {50, 0, 0};
        const int seen = dosktest::Frame();
        Frame();
        EXPECT_EQ(t->objectWork->action, kGloomWander);
        EXPECT_EQ(t->objectWork->spare, limit);
        Frame();
        EXPECT_EQ(t->objectWork->action, kGloomArms);
        int in = -1;
        for (int i = 0; i < 400 && in < 0; ++i) {
            const int frame = dosktest::Frame();
            Frame();
            if (t->objectWork->action == kGloomWander) in = frame;
        }
        ASSERT_GE(in, 0);
        for (int i = 0; i < limit + 5; ++i) Frame();
        const std::vector<int> out = FramesOf("say E GLOOM: arms out\n");
        ASSERT_EQ(out.size(), 2u);
        EXPECT_EQ(out[0], seen + 1) << "the frame after detection";
        EXPECT_EQ(out[1], in + limit + 1) << "limit frames after the arms came in";
        FreeTask(t);
    }
}

TEST_F(GloomTest, SpittersSpitTheRoundedBlobCountOneAFrameAndNoneOnceEmerged) {
    struct Case {
        float scaleY;
        int blobs;
    };
    // 7.37 keeps 0.3699999 as its fraction: rounding gives 37, cutting 36.
    const Case cases[] = {{12.05f, 5}, {7.37f, 37}, {3.0f, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scaleY);
        dosktest::Log().clear();
        PlacePlayer(0, {300, 0, 0});
        Task* t = Gloom(6.0f, {0, 100, 0}, 0x0030, 0x0030, c.scaleY, 40.0f);
        ASSERT_NE(t, nullptr);
        const EnemyWork* e = GetEnemyWork(t);
        EXPECT_EQ(e->timer, c.blobs);
        EXPECT_EQ(e->home.y, 100.0f);
        EXPECT_EQ(t->objectWork->scale.y, c.scaleY);
        Frame();
        EXPECT_EQ(t->objectWork->action, kGloomHidden);
        // A player level with home: the spitter rises and spits.
        players_[0].pos = {10, 100, 0};
        Frame();
        EXPECT_EQ(t->objectWork->action, kGloomSpit);
        EXPECT_EQ(t->setEntry->savedByte, 1);
        EXPECT_EQ(Calls("say E GLOOM: emerged\n").size(), 1u);
        const std::vector<Call> rise = Calls("soundAt");
        ASSERT_EQ(rise.size(), 1u);
        EXPECT_EQ(rise[0].n, 0x4018);
        EXPECT_EQ(rise[0].m, 127);
        ASSERT_EQ(Calls("vibrateDecay").size(), 1u);
        EXPECT_EQ(Calls("vibrateDecay")[0].n, 0);
        EXPECT_EQ(Calls("vibrateDecay")[0].m, 3 * 100 + 20);
        EXPECT_EQ(Calls("vibrateDecay")[0].f, 128.0f);
        // The player walks off: no blob comes near enough to light its fuse.
        players_[0].pos = {300, 100, 0};
        // The spitting: at most one blob a frame, once the spitting motion runs.
        int last = 0, frames = 0;
        for (int i = 0; i < 200; ++i) {
            Frame();
            const int now = Children(t);
            EXPECT_LE(now - last, 1);
            if (now > last) ++frames;
            last = now;
        }
        EXPECT_EQ(last, c.blobs);
        EXPECT_EQ(frames, c.blobs);
        FreeTask(t);
        SweepDeferredFree(1);
    }
    // The placement's saved byte marks an emerged spitter: it comes back on
    // show (body C, emerged idle) and spits nothing.
    PlacePlayer(0, {10, 100, 0});
    Task* t = Place(&EnemyGloomExec, {0x0030, 0, 0x0030}, {0, 100, 0}, {6.0f, 12.05f, 40.0f});
    ASSERT_NE(t, nullptr);
    t->setEntry->savedByte = 1;
    Step(t);
    EXPECT_EQ(t->objectWork->action, kGloomSpit);
    EXPECT_EQ(GetEnemyWork(t)->motion.current, 12);
    EXPECT_EQ(GetEnemyWork(t)->motion.object, GloomModelTree(kGloomBodyC));
    EXPECT_EQ(GetEnemyWork(t)->timer, 0);
    for (int i = 0; i < 50; ++i) Frame();
    EXPECT_EQ(Children(t), 0);
}

TEST_F(GloomTest, ACollapsedDormantGuardHoldingAnItemShrugsOffOrdinaryHits) {
    PlacePlayer(0, {300, 0, 0});
    Task* item = CreateTask(2, &EmptyFunction, "item");
    ASSERT_NE(item, nullptr);
    struct Case {
        bool holds, damaged;
        bool survives;
    };
    const Case cases[] = {{true, false, true}, {true, true, false}, {false, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.holds * 10 + c.damaged);
        dosktest::Log().clear();
        Task* t = Gloom(8.0f, {0, 0, 0}, 0, 10, 1.0f, 40.0f);
        ASSERT_NE(t, nullptr);
        EnemyWork* e = GetEnemyWork(t);
        e->heldObject = c.holds ? item : nullptr;
        // Lying: the guard sinks to the floor (motions 14 then 15).
        for (int i = 0; i < 40; ++i) Frame();
        EXPECT_EQ(t->objectWork->action, kGloomDormant);
        EXPECT_EQ(e->motion.current, 15);
        EXPECT_EQ(t->objectWork->kind, kGloomCollapsed);
        EXPECT_EQ(t->objectWork->collision->shapes[0].centre.y, 14.4f);
        t->objectWork->flags |= 0x0004;
        if (c.damaged) t->objectWork->collision->flags |= kCollisionDamaged;
        Frame();
        if (c.survives) {
            EXPECT_EQ(t->objectWork->action, kGloomDormant);
            EXPECT_EQ(t->objectWork->flags & 0x0004, 0);
            EXPECT_TRUE(Calls("score").empty());
        } else {
            EXPECT_EQ(t->objectWork->action, kGloomDefeated);
            ASSERT_EQ(Calls("score").size(), 1u);
        }
        e->heldObject = nullptr;
        FreeTask(t);
    }
    FreeTask(item);
}

TEST_F(GloomTest, EveryGloomHumsThroughOneOwnerKeyRenewedEachFrame) {
    PlacePlayer(0, {300, 0, 0});
    Task* a = Gloom(0.0f, {0, 0, 0}, 0, 10, 1.0f, 40.0f);
    Task* b = Gloom(5.0f, {100, 0, 0}, 0, 10, 1.0f, 40.0f);
    // An emerged spitter (its placement's saved byte set) spits in action 8,
    // which hums 0x4025 at volume offset 127 instead.
    Task* spitter = Place(&EnemyGloomExec, {0x0030, 0, 0x0030}, {0, 0, 100}, {6.0f, 1.05f, 40.0f});
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    ASSERT_NE(spitter, nullptr);
    spitter->setEntry->savedByte = 1;
    Step(spitter);
    ASSERT_EQ(spitter->objectWork->action, kGloomSpit);
    EXPECT_TRUE(Calls("hum").empty()) << "the set-up frame is silent";
    for (int i = 0; i < 3; ++i) Frame();
    const std::vector<Call> hums = Calls("hum");
    ASSERT_EQ(hums.size(), 9u);
    int spits = 0;
    for (const Call& h : hums) {
        EXPECT_EQ(h.f, float(GloomHumOwner()));
        EXPECT_EQ(h.m % 100, 4) << "renewed for 4 frames";
        EXPECT_EQ(h.m / 100000, 1) << "priority 1";
        if (h.a.z == 100.0f) {
            ++spits;
            EXPECT_EQ(h.n, 0x4025);
            EXPECT_EQ(h.m / 100 % 1000, 127);
        } else {
            EXPECT_EQ(h.n, 0x4024);
            EXPECT_EQ(h.m / 100 % 1000, 60);
        }
    }
    EXPECT_EQ(spits, 3);
    // Paused: no hum.
    TimeStopMask = 1;
    Frame();
    EXPECT_EQ(Calls("hum").size(), 9u);
    TimeStopMask = 0;
}

TEST_F(GloomTest, TheHumIsOneChannelForEveryGloomAndStopsFourFramesAfterTheLastCall) {
    soundtest::PlainSoundTables sound;
    sound.Start({4}, 64);
    StopAllSoundEffects();
    const GloomOutsideCalls recorded = GloomCalls;
    ResetGloomCalls();
    const auto timed = GloomCalls.soundTimedAt;
    GloomCalls = recorded;
    GloomCalls.soundTimedAt = timed;
    PlacePlayer(0, {300, 0, 0});
    ASSERT_NE(Gloom(0.0f, {0, 0, 0}, 0, 10, 1.0f, 40.0f), nullptr);
    ASSERT_NE(Gloom(0.0f, {0, 0, 80}, 0, 10, 1.0f, 40.0f), nullptr);
    ASSERT_NE(Gloom(5.0f, {80, 0, 0}, 0, 10, 1.0f, 40.0f), nullptr);
    auto hums = [] {
        int n = 0;
        for (const SoundChannel& ch : SoundChannels)
            n += (ch.state & kChannelUsed) != 0 && ch.owner == GloomHumOwner() && ch.effect == 0x4024 ? 1 : 0;
        return n;
    };
    for (int i = 0; i < 5; ++i) {
        Frame();
        UpdateSound();
        EXPECT_EQ(hums(), 1) << i;
    }
    // Paused: nobody renews it. Its 4 frames run out with the sound update
    // of the last call's frame and of the three after it.
    TimeStopMask = 1;
    for (int i = 1; i <= 4; ++i) {
        Frame();
        UpdateSound();
        EXPECT_EQ(hums(), i < 3 ? 1 : 0) << i;
    }
    TimeStopMask = 0;
    StopAllSoundEffects();
    sound.Stop();
}

TEST_F(GloomTest, ADefeatScores200Or400AfterASpinAndTheGuardNeverReturns) {
    struct Case {
        int32_t spin;
        int points;
        bool caught;
    };
    const Case cases[] = {{0, 200, false}, {1, 400, false}, {0, 200, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.points);
        dosktest::Log().clear();
        dosktest::SpinAnswer() = c.spin;
        PlacePlayer(0, {300, 0, 0});
        Task* t = Gloom(0.0f, {3, 4, 5}, 0, 10, 1.0f, 40.0f);
        ASSERT_NE(t, nullptr);
        SetObjectSlot* slot = t->setEntry;
        EnemyWork* e = GetEnemyWork(t);
        if (c.caught) {
            e->flags |= kEnemyCaught;
            e->catcherPlayer = 0;
        }
        Frame();
        t->objectWork->flags |= 0x0004;
        Frame();
        EXPECT_EQ(t->objectWork->action, kGloomDefeated);
        ASSERT_EQ(Calls("score").size(), 1u);
        EXPECT_EQ(Calls("score")[0].n, c.points);
        ASSERT_EQ(Calls("debris").size(), 1u);
        EXPECT_EQ(Calls("say E GLOOM: destroyed\n").size(), 1u);
        EXPECT_NE(t->objectWork->collision->shapes[0].flags & 0x10, 0u);
        const std::vector<Call> balls = Calls("ball");
        if (c.caught) {
            ASSERT_EQ(balls.size(), 1u);
            EXPECT_EQ(balls[0].a.x, 0.09f);
            EXPECT_EQ(balls[0].b.y, -18.0f);
        } else {
            EXPECT_TRUE(balls.empty());
        }
        EXPECT_TRUE(Calls("hum").size() == 1u) << "no hum in the defeat frame";
        Frame();
        EXPECT_EQ(t->exec, &FreeTask);
        EXPECT_EQ(slot->flags & 0x8001, 0) << "never placed again";
        Frame();
        SweepDeferredFree(1);
    }
}

TEST_F(GloomTest, ATurretSpinsChargesFiresPairsAlongItsSpinAndRestsWhenNobodyIsNear) {
    PlacePlayer(0, {300, 0, 0});
    // Spin speed 0x40 / 256 = 0.25: the spin frame steps 4 a frame.
    Task* t = Gloom(1.0f, {0, 0, 0}, 0x4000, 10, 2.0f, 40.0f);
    ASSERT_NE(t, nullptr);
    EnemyWork* e = GetEnemyWork(t);
    Frame();
    EXPECT_EQ(t->objectWork->action, kGloomWait);
    players_[0].pos = {10, 0, 0};
    const int seen = dosktest::Frame();
    Frame();
    ASSERT_EQ(t->objectWork->action, kGloomTurret);
    EXPECT_EQ(t->objectWork->spare, 10);
    for (int n = 1; n <= 60; ++n) {
        Frame();
        EXPECT_EQ(e->motion.frame, float((4 * n) % 16)) << n;
    }
    // The timer passes the limit, then the charge runs 0.5 a frame; above
    // 9.0 (the 19th frame) the pair goes and the timer starts again.
    const std::vector<Call> lasers = Calls("laser");
    ASSERT_EQ(lasers.size(), 4u);
    EXPECT_EQ(lasers[0].frame, seen + 20);
    EXPECT_EQ(lasers[2].frame, seen + 50);
    for (const Call& l : lasers) {
        const int spin = (4 * (l.frame - seen)) % 16;
        const double a = double(spin) * 4096.0 * 2.0 * 3.14159265358979 / 65536.0;
        EXPECT_NEAR(l.b.x, 2.0 * std::cos(a), 1e-3) << l.frame;
        EXPECT_NEAR(l.b.z, -2.0 * std::sin(a), 1e-3) << l.frame;
        EXPECT_NEAR(l.b.y, 0.0f, 1e-5f);
    }
    // Nobody near: once its charge is spent, at a wrap of the spin it rests.
    players_[0].pos = {300, 0, 0};
    int frames = 0;
    while (t->objectWork->action == kGloomTurret && frames < 40) {
        Frame();
        ++frames;
    }
    EXPECT_EQ(t->objectWork->action, kGloomWait);
    EXPECT_EQ(e->motion.requested, 0);
}

TEST_F(GloomTest, AHoveringGuardAndADormantOneKnockBackAPlayerTouchingTheBody) {
    PlacePlayer(0, {300, 0, 0});
    PlacePlayer(1, {300, 0, 0});
    struct Case {
        float variant;
        int32_t answer;
        bool knocks;
    };
    const Case cases[] = {{5.0f, 1, true},   {5.0f, 0, true}, {5.0f, 2, false},
                          {5.0f, -1, false}, {8.0f, 0, true}, {0.0f, 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.variant * 10 + c.answer);
        dosktest::Log().clear();
        static int32_t answer;
        answer = c.answer;
        GloomCalls.shapeTouchPlayer = [](Task*, int32_t shape) -> int32_t { return shape == 1 ? answer : -1; };
        Task* t = Gloom(c.variant, {0, 0, 0}, 0, 10, 1.0f, 40.0f);
        ASSERT_NE(t, nullptr);
        if (c.answer == 1) players_[1].pos = {0, 0, -10};
        if (c.answer == 0) players_[0].pos = {300, 0, 0};
        Frame();
        const std::vector<Call> knocks = Calls("knock");
        if (c.knocks) {
            ASSERT_EQ(knocks.size(), 1u);
            EXPECT_EQ(knocks[0].n, c.answer);
            EXPECT_EQ(knocks[0].a.x, -2.5f);
            EXPECT_EQ(knocks[0].a.y, 1.0f);
            // From the player toward the enemy: atan2(dx, dz) in angle units.
            const VxVector& p = players_[c.answer].pos;
            const double yaw = std::atan2(0.0 - p.x, 0.0 - p.z) * double(kRadiansToAngle2PlacesF);
            EXPECT_NEAR(knocks[0].b.x, yaw, 1.0);
            ASSERT_EQ(Calls("soundAt").size(), 1u);
            EXPECT_EQ(Calls("soundAt")[0].n, 0x4017);
            ASSERT_EQ(Calls("vibrate").size(), 1u);
            EXPECT_EQ(Calls("vibrate")[0].n, c.answer);
            EXPECT_EQ(Calls("vibrate")[0].m, 7 * 100 + 3);
        } else {
            EXPECT_TRUE(knocks.empty());
        }
        FreeTask(t);
    }
}

TEST_F(GloomTest, AfterItsDrawTheNodeHookIsNullAndTheArmsReportTheirJoints) {
    PlacePlayer(0, {60, 0, 0});
    Task* t = Gloom(0.0f, {0, 0, 0}, 0x0010, 0, 2.0f, 40.0f);
    ASSERT_NE(t, nullptr);
    vxResetMatrixStack();
    vxIdentityMatrix(nullptr);
    while (t->objectWork->action != kGloomArms) Frame();
    GloomWork* w = GetGloomWork(t);
    // The draw of each frame reports the joints the next frame steers by.
    for (int i = 0; i < 44; ++i) {
        Frame();
        t->display(t);
    }
    std::memset(w->joint, 0, sizeof w->joint);
    w->muzzleA = w->muzzleB = {0, 0, 0};
    t->display(t);
    EXPECT_EQ(vxMotionNodeHook, nullptr);
    // The identity view: joint 0 of each arm is its root's place in the
    // world, each later joint further along the (forward-pointing) arm.
    auto toPlayer = [&](const VxVector& j) {
        const float dx = 60.0f - j.x, dz = j.z;
        return std::sqrt(dx * dx + dz * dz);
    };
    for (int arm = 0; arm < 2; ++arm) {
        EXPECT_NE(w->joint[arm][0].y, 0.0f);
        float nearest = 1e9f;
        for (int j = 1; j <= 8; ++j) nearest = std::fmin(nearest, toPlayer(w->joint[arm][j]));
        EXPECT_LT(nearest, 20.0f) << "the steered arm reaches over the player";
        EXPECT_GT(toPlayer(w->joint[arm][0]), 45.0f);
    }
    // The muzzles: 3.6 apart across the body, level, above the ground.
    EXPECT_NEAR(std::fabs(w->muzzleA.z - w->muzzleB.z), 3.6f, 1e-3f);
    EXPECT_NEAR(w->muzzleA.y, w->muzzleB.y, 1e-3f);
    EXPECT_GT(w->muzzleA.y, 0.0f);
    // A plain draw (no arms out) leaves the hook null as well.
    FreeTask(t);
    Task* turret = Gloom(3.0f, {0, 0, 0}, 0x1000, 0, 2.0f, 40.0f);
    ASSERT_NE(turret, nullptr);
    turret->display(turret);
    EXPECT_EQ(vxMotionNodeHook, nullptr);
}

}  // namespace
