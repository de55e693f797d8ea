// The capsule bomb of stages 24 and 27, driven frame by frame with a
// stand-in player and its breakable part's hit flag set directly: the travel
// between L = B - |h| - 20 and T = B + |h| + 20 with its end wait (a table of
// speed, |h| and wait), the part freed near the ends and made again inside
// the tube, a capsule of speed 0 that never moves yet explodes, the hit that
// closes it and explodes it 22 frames later (the sound, the 40 debris pieces
// drawn from the game's random numbers in their order, the explosion, the
// blast of 80, the shake of 300 and strength 5, the growing damage sphere of
// 1.5 to 79.5 over 53 frames, the pulses on its task frames 1, 11, 21 and
// 31), the after-shock of 350 and strength 10 on the exploded state's frame
// 10, the return to L on the 182nd frame, the saved byte of an exploded
// capsule and its replay, and stage 27's copy (0x0B at +80, no pulses, the
// light-bomb level +0.3 then +3.0, the body's shape only). Drawn: the halves
// closing, the fade, nothing past a view depth of 500, and the whole capsule
// in the sorted pass (pixels).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <list>
#include <vector>

#include "platform/crt.h"
#include "port/vx_angle.h"
#include "port/vx_dlist.h"
#include "port/vx_mesh.h"
#include "port/vx_object.h"
#include "src/kernel/particlecore.h"
#include "src/kernel/vx_sortqueue.h"
#include "src/kernel/world_freeze.h"
#include "src/enemy/explosion/explosion.h"
#include "src/object/crash3d.h"
#include "src/object/earth_shake.h"
#include "src/object/o_break.h"
#include "src/object/o_itembox.h"
#include "src/object/set.h"
#include "src/sound/sound.h"
#include "src/stagecommon/capsule_bomb.h"
#include "src/stg27/stg27.h"
#include "src/stg27/stg27_capsule_bomb.h"
#include "tests/support/colour_chunk_square.h"
#include "tests/support/effect_scene.h"
#include "tests/support/low_object.h"
#include "tests/support/model_scene.h"
#include "tests/support/plain_sound_table.h"
#include "tests/support/scenery_scene.h"
#include "tests/support/stage_draw_scene.h"
#include "tests/support/stage_object_probes.h"
#include "tools/fixture/model_writer.h"

namespace {

// The tasks of a level whose exec is `exec`, in ring order.
std::vector<Task*> CapsuleLevelTasks(int level, TaskCallback exec) {
    std::vector<Task*> out;
    for (Task* t = TaskLevelHeads[level]; t != nullptr;) {
        if (t->exec == exec) out.push_back(t);
        t = t->next;
        if (t == TaskLevelHeads[level]) break;
    }
    return out;
}

// The game's random generator, written out from its rule: x = x 214013 +
// 2531011, result (x >> 16) & 0x7FFF.
struct CapsuleLcg {
    uint32_t x;
    int Next() {
        x = x * 214013u + 2531011u;
        return int((x >> 16) & 0x7FFF);
    }
};

class CapsuleBombTest : public scenerytest::SceneryScene {
protected:
    void SetUp() override {
        SceneryScene::SetUp();
        if (HasFatalFailure()) return;
        for (auto& o : CapsuleBombDataOverride24) o = nullptr;
        for (auto& o : CapsuleBombDataOverride27) o = nullptr;
        CreateParticleCoreTask();
        ExecTaskLevel(1);
        sound_.Start({0, 1, 8}, 64);
        ResetSoundCallRecord();
        LightBombLevel = 0.0f;
        StageFrameCounter = 0;
    }
    void TearDown() override {
        sound_.Stop();
        LightBombLevel = 0.0f;
        SceneryScene::TearDown();
    }
    // One logic step: the objects (level 2), what they made at level 3, the
    // collision pass with the player.
    void Frame() {
        FrameWith([] {});
    }
    // The same with a look between the objects' step and level 3's (what
    // the objects made there has not run yet).
    template <class Look>
    void FrameWith(Look look) {
        ExecTaskLevel(2);
        look();
        ExecTaskLevel(3);
        for (Task* p : players_)
            if (p != nullptr) CollisionRegister(p);
        CollisionPass();
        SweepDeferredFree(0);
        ++StageFrameCounter;
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) Frame();
    }
    // A capsule placed at `at` with its parameters, loaded by its first frame.
    Task* Capsule(TaskCallback load, VxVector at, float speed, float half, int32_t angleX, int32_t yaw = 0) {
        Task* t = Place(load, at, {angleX, yaw, 0});
        t->objectWork->scale = {speed, half, 0.0f};
        Frame();
        return t;
    }
    // The breakable part struck: its own exec marks the capsule and frees
    // it; the capsule reads the mark on the frame after. Returns once the
    // capsule has closed (that frame run).
    void StrikeAndClose(Task* capsule) {
        ASSERT_NE(capsule->child, nullptr);
        capsule->child->objectWork->flags |= kBreakablePartHitFlag;
        Frame();  // the part marks the capsule
        ASSERT_NE(capsule->objectWork->nextAction, 0);
        ASSERT_EQ(capsule->objectWork->action, kCapsuleTravel);
        Frame();  // the capsule closes
        ASSERT_EQ(capsule->objectWork->action, kCapsuleClosing);
    }
    // Frames until the capsule's state becomes `state` (at most `most`);
    // the count run.
    int UntilState(Task* capsule, uint8_t state, int most) {
        for (int n = 1; n <= most; ++n) {
            Frame();
            if (capsule->objectWork->action == state) return n;
        }
        return -1;
    }
    static std::vector<Task*> Shakes() { return CapsuleLevelTasks(3, &EsShakeRad); }

    soundtest::PlainSoundTables sound_;
};

// The travel, per (speed, |h|, wait): from the centre B the capsule moves by
// its speed a frame until it reaches or passes its far end; it then stands
// exactly at that end for wait + 1 frames and jumps to the other end on the
// next. It never goes beyond T (up) nor below L (down). Its breakable part
// is gone while it is within 20 of the far end and made again at once when it
// comes back inside the tube.
TEST_F(CapsuleBombTest, TravelsBetweenTheEndsWithItsWait) {
    struct Case {
        float speed, half;
        int32_t wait;
    } const cases[] = {
        // Speeds that never land exactly on an end from B or from the
        // other end.
        {4.5f, 10.0f, 0},   // T = 80, L = 20
        {3.5f, -25.0f, 5},  // |h| is used: T = 95
        {-2.7f, 10.0f, 3},  // downward: L = 20
        {7.0f, 40.0f, 0},  {-6.0f, 0.0f, 12},
    };
    const float base = 50.0f;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.speed << " " << c.half << " " << c.wait);
        Task* t = Capsule(&LoadObjectCapsuleBomb, {0.0f, base, 0.0f}, c.speed, c.half, c.wait);
        ASSERT_EQ(t->exec, &ObjectCapsuleBombExec);
        EXPECT_EQ(t->objectWork->scale.z, base);
        const float h = std::fabs(c.half);
        const float top = base + h + 20.0f, bottom = base - h - 20.0f;
        const bool up = c.speed > 0.0f;
        const float far = up ? top : bottom, near = up ? bottom : top;
        // Two whole rounds: y by frame.
        std::vector<float> ys;
        std::vector<bool> parts;
        for (int f = 0; f < 400; ++f) {
            Frame();
            ys.push_back(t->objectWork->pos.y);
            parts.push_back(t->child != nullptr);
            if (t->child != nullptr) EXPECT_EQ(t->child->objectWork->pos.y, t->objectWork->pos.y);
        }
        int rounds = 0;
        for (size_t f = 0; f < ys.size(); ++f) {
            EXPECT_LE(ys[f], top + (up ? std::fabs(c.speed) : 0.0f));
            EXPECT_GE(ys[f], bottom - (up ? 0.0f : std::fabs(c.speed)));
            if (ys[f] != far || (f > 0 && ys[f - 1] == far)) continue;
            // The first frame exactly at the far end: wait + 1 frames there.
            size_t g = f;
            while (g < ys.size() && ys[g] == far) ++g;
            if (g == ys.size()) break;
            EXPECT_EQ(int(g - f), c.wait + 1) << f;
            EXPECT_EQ(ys[g], near) << g;
            // The frame before stood beyond (or at) the end by the last step.
            EXPECT_TRUE(up ? ys[f - 1] >= far : ys[f - 1] <= far) << f;
            // No part at the far end; near the other end (outside the far
            // end's 20) a fresh part.
            EXPECT_FALSE(parts[f]) << f;
            EXPECT_TRUE(parts[g]) << g;
            ++rounds;
        }
        EXPECT_GE(rounds, 1);
        // The part is present exactly while the capsule is more than 20 from
        // the far end.
        for (size_t f = 0; f < ys.size(); ++f) {
            const bool nearFar = up ? ys[f] >= top - 20.0f : ys[f] <= bottom + 20.0f;
            if (nearFar) EXPECT_FALSE(parts[f]) << f;
        }
        ResetWorld();
    }
}

// Speed 0 never moves and keeps its part; struck, it still explodes. With
// |h| 0 it sits 20 above L, so its part goes on the first frame and never
// comes back.
TEST_F(CapsuleBombTest, SpeedZeroStaysKeepsItsPartAndStillExplodes) {
    Task* t = Capsule(&LoadObjectCapsuleBomb, {10.0f, 5.0f, -20.0f}, 0.0f, 30.0f, 0);
    Task* part = t->child;
    for (int f = 0; f < 300; ++f) {
        Frame();
        ASSERT_EQ(t->objectWork->pos.y, 5.0f);
        ASSERT_EQ(t->child, part);
    }
    StrikeAndClose(t);
    EXPECT_EQ(UntilState(t, kCapsuleExploded, 40), 22);
    ResetWorld();

    Task* flat = Capsule(&LoadObjectCapsuleBomb, {0.0f, 0.0f, 0.0f}, 0.0f, 0.0f, 5);
    Frames(2);
    EXPECT_EQ(flat->child, nullptr);
    Frames(100);
    EXPECT_EQ(flat->child, nullptr);
    EXPECT_EQ(flat->objectWork->pos.y, 0.0f);
}

// The hit: the capsule closes (0x1011, 40 pieces, no collision) and 22
// frames later explodes: 0x15, the explosion of kind 3, the damage sphere,
// the blast of 80, the shake of 300 and strength 5 at its position.
TEST_F(CapsuleBombTest, AHitExplodesItTwentyTwoFramesLater) {
    const VxVector at = {30.0f, 12.0f, -40.0f};
    Task* t = Capsule(&LoadObjectCapsuleBomb, at, 0.0f, 30.0f, 0);
    const int debrisBefore = stagetest::DebrisCount();
    StrikeAndClose(t);
    EXPECT_EQ(stagetest::EffectsPlaying(kCapsuleHitSound), 1);
    EXPECT_EQ(stagetest::DebrisCount(), debrisBefore + kCapsuleDebrisPieces);
    EXPECT_EQ(stagetest::EffectsPlaying(0x15), 0);
    for (int f = 1; f <= 22; ++f)
        FrameWith([&] {
            if (f < 22) {
                ASSERT_EQ(t->objectWork->action, kCapsuleClosing) << f;
                ASSERT_EQ(stagetest::EffectsPlaying(0x15), 0) << f;
                ASSERT_TRUE(CapsuleLevelTasks(3, &DmgColExec).empty()) << f;
            }
            if (f == 22) {
                EXPECT_EQ(t->objectWork->action, kCapsuleExploded);
                EXPECT_EQ(stagetest::EffectsPlaying(0x15), 1);
                ASSERT_EQ(CapsuleLevelTasks(3, &DmgColExec).size(), 1u);
                EXPECT_EQ(CapsuleLevelTasks(3, &ExplosionExec).size(), 1u);
                const std::vector<Task*> shakes = Shakes();
                ASSERT_EQ(shakes.size(), 1u);
                EXPECT_EQ(shakes[0]->objectWork->pos.x, at.x);
                EXPECT_EQ(shakes[0]->objectWork->pos.z, at.z);
                EXPECT_EQ(shakes[0]->objectWork->scale.z, 300.0f);  // the radius
                EXPECT_EQ(shakes[0]->objectWork->scale.x, 5.0f);    // the spring's speed, before its first step
                ASSERT_NE(BombBlasts, nullptr);
                EXPECT_EQ(BombBlasts->maximum, 80.0f);
                EXPECT_EQ(BombBlasts->position.x, at.x);
            }
        });
}

// The 40 pieces in the order of the ring (8 directions 45 degrees apart, 5
// layers each), each drawing r and then its three factors x, y, z from the
// game's random numbers (the piece's own life and spins draw after them):
// point (10 sin a, 3j - 7.5, 10 cos a) and velocity (sin a, 0.3 r + 0.5 (j -
// 2), cos a) times its factors, both turned by the heading.
TEST_F(CapsuleBombTest, FortyPiecesFromTheRandomNumbersInOrder) {
    const VxVector at = {5.0f, 20.0f, -7.0f};
    const int32_t yaw = 0x2800;
    Task* t = Capsule(&LoadObjectCapsuleBomb, at, 0.0f, 30.0f, 0, yaw);
    t->child->objectWork->flags |= kBreakablePartHitFlag;
    Frame();
    const uint32_t seed = 0x1234567u;
    crt::srand(seed);
    std::vector<CrashDebris> pieces;
    FrameWith([&] {
        // Before the pieces' manager moves them.
        for (const CrashDebris* d = CrashDebrisList(); d != nullptr; d = d->next) pieces.insert(pieces.begin(), *d);
    });
    ASSERT_EQ(t->objectWork->action, kCapsuleClosing);
    ASSERT_EQ(pieces.size(), 40u);
    CapsuleLcg lcg{seed};
    const double a = double(yaw) * 2.0 * 3.14159265358979 / 65536.0;
    const double cy = std::cos(a), sy = std::sin(a);
    size_t k = 0;
    for (int i = 0; i < 8; ++i) {
        const double theta = double(i) * 3.14159265358979 / 4.0;
        for (int j = 0; j < 5; ++j, ++k) {
            SCOPED_TRACE(testing::Message() << i << " " << j);
            const double r = lcg.Next() / 32768.0;
            const double fx = 0.8 + 1.5 * lcg.Next() / 32768.0;
            const double fy = 0.8 + 1.5 * lcg.Next() / 32768.0;
            const double fz = 0.8 + 1.5 * lcg.Next() / 32768.0;
            for (int skip = 0; skip < 4; ++skip) lcg.Next();  // the piece's life and three spins
            const double hx = std::sin(theta), hy = 0.3 * r + 0.5 * (j - 2), hz = std::cos(theta);
            // Turned about Y as the game turns (+x goes to -z at a quarter turn).
            const double vx = (hx * cy + hz * sy) * fx, vz = (hz * cy - hx * sy) * fz, vy = hy * fy;
            EXPECT_NEAR(pieces[k].velocity.x, vx, 1e-3);
            EXPECT_NEAR(pieces[k].velocity.y, vy, 1e-3);
            EXPECT_NEAR(pieces[k].velocity.z, vz, 1e-3);
            EXPECT_EQ(pieces[k].angY, (yaw + i * 0x2000) & 0xFFFF);
            EXPECT_EQ(pieces[k].angX, 0);
            EXPECT_EQ(pieces[k].angZ, 0);
        }
    }
}

// The damage sphere: radius 1.5 on the explosion's frame, 1.5 more each
// frame to 79.5 (53 frames), then gone; a class-2 sphere that hurts
// (strength 0xE2).
TEST_F(CapsuleBombTest, TheDamageSphereGrowsOverFiftyThreeFrames) {
    Task* t = Capsule(&LoadObjectCapsuleBomb, {0.0f, 0.0f, 0.0f}, 0.0f, 30.0f, 0);
    StrikeAndClose(t);
    ASSERT_EQ(UntilState(t, kCapsuleExploded, 40), 22);
    std::vector<Task*> spheres = CapsuleLevelTasks(3, &DmgColExec);
    ASSERT_EQ(spheres.size(), 1u);
    Task* sphere = spheres[0];
    std::vector<float> radii;
    for (int f = 0; f < 60 && !CapsuleLevelTasks(3, &DmgColExec).empty(); ++f) {
        const CollisionRecord* c = sphere->objectWork->collision;
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->collisionClass, 2);
        EXPECT_EQ(c->shapes[0].strength, 0xE2);
        EXPECT_EQ(c->shapes[0].classMask, 0x70);
        radii.push_back(c->shapes[0].a);
        Frame();
    }
    ASSERT_EQ(radii.size(), 53u);
    for (size_t i = 0; i < radii.size(); ++i) EXPECT_FLOAT_EQ(radii[i], 1.5f * float(i + 1)) << i;
}

// The pulses at the explosion: Vibrate (player 0, value 60, 0 frames,
// strength 5) on the pulse task's frames 1, 11, 21 and 31 (the explosion's
// frame is its first), then the task is gone.
TEST_F(CapsuleBombTest, PulsesOnTaskFramesOneElevenTwentyOneThirtyOne) {
    Task* t = Capsule(&LoadObjectCapsuleBomb, {0.0f, 0.0f, 0.0f}, 0.0f, 30.0f, 0);
    StrikeAndClose(t);
    ResetSoundCallRecord();
    std::vector<int> pulseFrames;
    for (int f = 1; f <= 22 + 60; ++f) {
        const size_t before = VibrateCallRecord().size();
        Frame();
        if (VibrateCallRecord().size() != before) pulseFrames.push_back(f);
    }
    // The explosion on frame 22: the task's frame 1 is 22.
    EXPECT_EQ(pulseFrames, (std::vector<int>{22, 32, 42, 52}));
    const VibrateCall pulse = {0, 60, 0, 5};
    for (const VibrateCall& c : VibrateCallRecord()) EXPECT_EQ(c, pulse);
    EXPECT_TRUE(CapsuleLevelTasks(3, &TaVibExec).empty());
}

// StartVibrationPulses by itself: n pulses `period` frames apart from the
// first frame, the task freed at the end of the last period.
TEST_F(CapsuleBombTest, VibrationPulsesByTheirPeriod) {
    struct Case {
        int32_t strength, pulses, period, value;
    } const cases[] = {{5, 2, 10, 55}, {3, 1, 4, 20}, {7, 5, 1, 90}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pulses * 100 + c.period);
        ResetSoundCallRecord();
        Task* task = StartVibrationPulses(c.strength, c.pulses, c.period, c.value);
        ASSERT_NE(task, nullptr);
        std::vector<int> frames;
        int lastAlive = 0;
        for (int f = 1; f <= c.pulses * c.period + 5; ++f) {
            const size_t before = VibrateCallRecord().size();
            ExecTaskLevel(3);
            SweepDeferredFree(0);
            if (VibrateCallRecord().size() != before) frames.push_back(f);
            if (!CapsuleLevelTasks(3, &TaVibExec).empty()) lastAlive = f;
        }
        std::vector<int> want;
        for (int p = 0; p < c.pulses; ++p) want.push_back(1 + p * c.period);
        EXPECT_EQ(frames, want);
        // Alive through its last period's frames; its exec becomes FreeTask
        // on the last, freed the frame after.
        EXPECT_EQ(lastAlive, c.pulses * c.period - 1);
        for (const VibrateCall& v : VibrateCallRecord()) EXPECT_EQ(v, (VibrateCall{0, c.value, 0, c.strength}));
    }
}

// The after-shock on the exploded state's frame 10 (radius 350, strength
// 10), and the return to state 0 at L on the 182nd frame after the
// explosion (a capsule of speed 0 takes the downward travel: it stands at
// L).
TEST_F(CapsuleBombTest, AfterShockOnFrameTenAndTheReturnAtLOnFrame182) {
    const float base = 40.0f, half = 15.0f;
    Task* t = Capsule(&LoadObjectCapsuleBomb, {0.0f, base, 0.0f}, 0.0f, half, 200);
    StrikeAndClose(t);
    ASSERT_EQ(UntilState(t, kCapsuleExploded, 40), 22);
    int shakeFrame = -1;
    for (int f = 1; f <= 181; ++f) {
        FrameWith([&] {
            for (Task* s : Shakes())
                if (s->objectWork->scale.z == 350.0f && s->objectWork->scale.x == 10.0f) shakeFrame = f;
        });
        ASSERT_EQ(t->objectWork->action, kCapsuleExploded) << f;
    }
    EXPECT_EQ(shakeFrame, 10);
    Frame();  // the 182nd
    EXPECT_EQ(t->objectWork->action, kCapsuleTravel);
    EXPECT_EQ(t->objectWork->nextAction, 0);
    EXPECT_EQ(t->objectWork->pos.y, base - half - 20.0f);
}

// The exploded capsule's placement keeps it (saved byte 1): made again it
// starts exploded, replays the after-shock on frame 10 and comes back at L
// on frame 182 with a new part; a travelling capsule leaves the byte alone.
TEST_F(CapsuleBombTest, AnExplodedCapsuleComesBackExploded) {
    Task* t = Capsule(&LoadObjectCapsuleBomb, {0.0f, 0.0f, 0.0f}, 0.0f, 30.0f, 0);
    SetObjectSlot* slot = t->setEntry;
    FreeTask(t);
    SweepDeferredFree(1);
    EXPECT_EQ(slot->savedByte, 0);
    t = Capsule(&LoadObjectCapsuleBomb, {0.0f, 0.0f, 0.0f}, 0.0f, 30.0f, 0);
    slot = t->setEntry;
    StrikeAndClose(t);
    ASSERT_EQ(UntilState(t, kCapsuleExploded, 40), 22);
    Frames(5);
    FreeTask(t);
    SweepDeferredFree(1);
    EXPECT_EQ(slot->savedByte, 1);
    Task* again = CreateTaskWithWorks(kTaskWorkObject, 2, &LoadObjectCapsuleBomb, "again");
    again->setEntry = slot;
    slot->task = again;
    again->objectWork->scale = {1.0f, 30.0f, 0.0f};
    int shakeFrame = -1;
    for (int f = 0; f <= 182; ++f) {
        FrameWith([&] {
            for (Task* s : Shakes())
                if (s->objectWork->scale.z == 350.0f && s->objectWork->scale.x == 10.0f) shakeFrame = f;
        });
        if (f == 0) ASSERT_EQ(again->objectWork->action, kCapsuleExploded);
    }
    // Frame 0 is the load; the exec's frames follow.
    EXPECT_EQ(shakeFrame, 10);
    // Back at L = -50 and, upward, one step on inside the tube with a part.
    EXPECT_EQ(again->objectWork->action, kCapsuleTravel);
    EXPECT_EQ(again->objectWork->pos.y, -49.0f);
    EXPECT_NE(again->child, nullptr);
}

// Stage 24's collision: the body and the two spheres at the tube's ends (B
// + |h|, B - |h|), class 4; stage 27's the body alone.
TEST_F(CapsuleBombTest, TheCopiesCollisionShapes) {
    const VxVector at = {3.0f, 9.0f, -4.0f};
    Task* t24 = Capsule(&LoadObjectCapsuleBomb, at, 1.0f, -12.0f, 0);
    const CollisionRecord* c = t24->objectWork->collision;
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->collisionClass, 4);
    ASSERT_EQ(c->shapeCount, 3);
    EXPECT_EQ(c->shapes[0].form, kShapeCapsule);
    EXPECT_EQ(c->shapes[1].centre.y, at.y + 12.0f);
    EXPECT_EQ(c->shapes[1].a, 5.0f);
    EXPECT_EQ(c->shapes[2].centre.y, at.y - 12.0f);
    EXPECT_EQ(c->shapes[2].a, 15.0f);
    EXPECT_EQ(c->shapes[2].centre.x, at.x);
    EXPECT_GE(c->radius, 12.0f);
    Task* t27 = Capsule(&stg27::LoadObjectCapsuleBomb, at, 1.0f, -12.0f, 0);
    ASSERT_NE(t27->objectWork->collision, nullptr);
    EXPECT_EQ(t27->objectWork->collision->shapeCount, 1);
    EXPECT_EQ(t27->exec, &ObjectCapsuleBombExec);
}

// Stage 27's copy: 0x0B at volume offset +80 (no 0x15), no pulses, the
// light-bomb level up by 0.3 at the explosion and by 3.0 at the after-shock.
TEST_F(CapsuleBombTest, StageTwentySevensCopy) {
    Task* t = Capsule(&stg27::LoadObjectCapsuleBomb, {0.0f, 0.0f, 0.0f}, 0.0f, 30.0f, 0);
    StrikeAndClose(t);
    ResetSoundCallRecord();
    LightBombLevel = 0.25f;
    ASSERT_EQ(UntilState(t, kCapsuleExploded, 40), 22);
    EXPECT_EQ(stagetest::EffectsPlaying(0x15), 0);
    int found = 0;
    for (const SoundChannel& ch : SoundChannels)
        if ((ch.state & kChannelUsed) != 0 && ch.effect == 0x0B) {
            ++found;
            EXPECT_EQ(ch.volumeOffset, 80);
        }
    EXPECT_EQ(found, 1);
    EXPECT_FLOAT_EQ(LightBombLevel, 0.25f + 0.3f);
    Frames(9);
    EXPECT_FLOAT_EQ(LightBombLevel, 0.25f + 0.3f);
    Frame();  // frame 10
    EXPECT_FLOAT_EQ(LightBombLevel, 0.25f + 0.3f + 3.0f);
    Frames(60);
    EXPECT_TRUE(VibrateCallRecord().empty());
    EXPECT_FLOAT_EQ(LightBombLevel, 0.25f + 0.3f + 3.0f);
}

// ---- Drawn ----

// A mesh node over a one-colour quad in the x-y plane.
using CapsuleQuadNode = stagetest::ColourQuadNode;

// A node over a chunk quad (half size `half` at z = 0) in white, textured with
// the current list's texture its texture chunk names (9 at first).
struct CapsuleLampNode {
    lowtest::LowVector<uint32_t> vwords;
    lowtest::LowVector<uint16_t> pwords;
    lowtest::LowObject<VxChunkModel> modelRecord;
    lowtest::LowObject<VxObject> nodeRecord;
    VxChunkModel& model = *modelRecord;
    VxObject& node = *nodeRecord;
    CapsuleLampNode(float half, float y) {
        const float w = half;
        vwords = lowtest::ToLow(fixture::VertexChunkList()
                                    .Normals(0, {{{-w, w, 0}, {0, 0, 1}},
                                                 {{-w, -w, 0}, {0, 0, 1}},
                                                 {{w, w, 0}, {0, 0, 1}},
                                                 {{w, -w, 0}, {0, 0, 1}}})
                                    .Finish());
        pwords = lowtest::ToLow(fixture::PolygonChunkList()
                                    .Material(255, 255, 255, 255)
                                    .Texture(9)
                                    .Strips(65, 0, {4}, {{0, 0, 0}, {1, 0, 255}, {2, 255, 0}, {3, 255, 255}})
                                    .Finish());
        // A top bit of the texture word, which the lamp's rewrite keeps.
        for (std::size_t i = 0; i + 1 < pwords.size(); ++i)
            if ((pwords[i] & 0xFF) == 8) {
                pwords[i + 1] = uint16_t(pwords[i + 1] | 0x4000u);
                break;
            }
        model.vlist = reinterpret_cast<int32_t*>(vwords.data());
        model.plist = reinterpret_cast<int16_t*>(pwords.data());
        model.r = half * 1.5f;
        node.model = &model;
        node.pos[1] = y;
        node.scl[0] = node.scl[1] = node.scl[2] = 1.0f;
    }
    // The texture chunk's word.
    uint16_t TextureWord() const {
        for (std::size_t i = 0; i < pwords.size(); ++i)
            if ((pwords[i] & 0xFF) == 8) return pwords[i + 1];
        return 0;
    }
};

class CapsuleBombDrawTest : public stagetest::PlacedDrawScene<CapsuleBombDataOverride24> {
protected:
    void SetUp() override {
        PlacedDrawScene::SetUp();
        if (HasFatalFailure()) return;
        CapsuleBombDataOverride24[int(CapsuleBombData::UpperHalf)] = &upper_.node;
        CapsuleBombDataOverride24[int(CapsuleBombData::LowerHalf)] = &lower_.node;
    }
    Task* Loaded(VxVector at) {
        Task* t = Placed(&LoadObjectCapsuleBomb, at);
        t->objectWork->scale = {0.0f, 30.0f, 0.0f};
        t->exec(t);
        return t;
    }
    // The halves: the upper red over y 0 to 4, the lower green over -4 to 0.
    CapsuleQuadNode upper_{-3.0f, 3.0f, 0.0f, 4.0f, 255, 0, 0};
    CapsuleQuadNode lower_{-3.0f, 3.0f, -4.0f, 0.0f, 0, 255, 0};
};

// Closing: the halves 9.5 apart at the state's counter 0, 9.5 (1 - (c /
// 20)^2) at counter c, together from 20; nothing of the halves while
// travelling.
TEST_F(CapsuleBombDrawTest, TheHalvesCloseOverTwentyFrames) {
    const VxVector at = {0.0f, 0.0f, -45.0f};
    Task* t = Loaded(at);
    auto frame = Drawn(t);
    const uint32_t background = At(frame, {20.0f, 15.0f, at.z});
    EXPECT_EQ(At(frame, {0.0f, 2.0f, at.z}), background);
    EXPECT_EQ(At(frame, {0.0f, 11.5f, at.z}), background);
    t->objectWork->action = kCapsuleClosing;
    for (uint16_t c : {0, 10, 20}) {
        SCOPED_TRACE(c);
        t->objectWork->spare = c;
        const float q = float(c) / 20.0f;
        const float gap = 9.5f * (1.0f - q * q);
        frame = Drawn(t);
        EXPECT_TRUE(modeltest::Near(At(frame, {0.0f, gap + 2.0f, at.z}), 0xFF0000u, 8));
        EXPECT_TRUE(modeltest::Near(At(frame, {0.0f, -gap - 2.0f, at.z}), 0x00FF00u, 8));
        if (gap > 3.0f) {
            EXPECT_EQ(At(frame, {0.0f, 0.0f, at.z}), background);
        }
    }
}

// Exploded: drawn tinted from white (counter 0: the halves' own colours)
// towards transparent red, the green half losing its green; from counter 30
// nothing. Nothing at all beyond a view depth of 500.
TEST_F(CapsuleBombDrawTest, TheFadeAndTheFarLimit) {
    const VxVector at = {0.0f, 0.0f, -45.0f};
    Task* t = Loaded(at);
    t->objectWork->action = kCapsuleExploded;
    t->objectWork->spare = 0;
    auto frame = Drawn(t);
    const uint32_t background = At(frame, {20.0f, 15.0f, at.z});
    EXPECT_TRUE(modeltest::Near(At(frame, {0.0f, 2.0f, at.z}), 0xFF0000u, 8));
    EXPECT_TRUE(modeltest::Near(At(frame, {0.0f, -2.0f, at.z}), 0x00FF00u, 8));
    t->objectWork->spare = 20;
    frame = Drawn(t);
    const uint32_t faded = At(frame, {0.0f, -2.0f, at.z});
    EXPECT_NE(faded, background);
    EXPECT_LT((faded >> 8) & 0xFF, 0xC0u) << std::hex << faded;
    t->objectWork->spare = 30;
    frame = Drawn(t);
    EXPECT_EQ(At(frame, {0.0f, 2.0f, at.z}), background);
    EXPECT_EQ(At(frame, {0.0f, -2.0f, at.z}), background);
    // A big pair of halves at view depths 499 and 501, closing.
    CapsuleQuadNode bigUpper{-200.0f, 200.0f, 0.0f, 150.0f, 255, 0, 0};
    CapsuleBombDataOverride24[int(CapsuleBombData::UpperHalf)] = &bigUpper.node;
    t->objectWork->action = kCapsuleClosing;
    t->objectWork->spare = 20;
    for (float depth : {499.0f, 501.0f}) {
        SCOPED_TRACE(depth);
        t->objectWork->pos = {0.0f, 0.0f, 5.0f - depth};
        frame = Drawn(t);
        const uint32_t c = At(frame, {0.0f, 75.0f, 5.0f - depth});
        if (depth < 500.0f) EXPECT_TRUE(modeltest::Near(c, 0xFF0000u, 8)) << std::hex << c;
        else EXPECT_EQ(c, background);
    }
}

// The whole capsule in the sorted pass, turned with the stage frame, while
// travelling and on the closing state's first frame only.
TEST_F(CapsuleBombDrawTest, TheWholeCapsuleInTheSortedPass) {
    modeltest::ColourChunkSquare whole(0.5f, 0xFFFF00u);
    CapsuleBombDataOverride24[int(CapsuleBombData::Whole)] = &whole.node;
    Task* t = Loaded({0.0f, 0.0f, 0.0f});
    struct Case {
        uint8_t state;
        uint16_t counter;
        bool drawn;
    } const cases[] = {{kCapsuleTravel, 0, true},
                       {kCapsuleClosing, 0, true},
                       {kCapsuleClosing, 1, false},
                       {kCapsuleExploded, 40, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state * 100 + c.counter);
        t->objectWork->action = c.state;
        t->objectWork->spare = c.counter;
        vxClearDisplayListCache();
        ClearFrame();
        t->display(t);
        const auto before = Frame();  // nothing yet: it waits for the sorted pass
        const uint32_t background = At(before, {2.4f, 1.8f, 0.0f});
        EXPECT_EQ(At(before, {0.0f, 0.0f, 0.0f}), background);
        ClearFrame();
        t->display(t);
        DrawSortQueue();
        const auto frame = Frame();
        const uint32_t seen = At(frame, {0.0f, 0.0f, 0.0f});
        if (c.drawn) EXPECT_TRUE(modeltest::Near(seen, 0xFFFF00u, 8)) << std::hex << seen;
        else EXPECT_EQ(seen, background);
    }
    // A quarter turn about Y shows the square edge on: nothing at its middle.
    t->objectWork->action = kCapsuleTravel;
    t->objectWork->ang.y = 0x4000;
    StageFrameCounter = 0;
    ClearFrame();
    t->display(t);
    DrawSortQueue();
    const auto turned = Frame();
    EXPECT_EQ(At(turned, {0.0f, 0.0f, 0.0f}), At(turned, {2.4f, 1.8f, 0.0f}));
}

// With angle x's bit 0x100 the end fittings stand at B + |h| and B - |h|,
// each with its lamp child at the child's height, the lamps showing texture
// 9 + (frame / 2) mod 13 (the texture word's top bits kept); without the bit
// no fittings.
TEST_F(CapsuleBombDrawTest, TheFittingsAndTheirLamps) {
    std::vector<effecttest::SolidTexture> textures;
    for (int i = 0; i < 22; ++i) {
        const uint32_t colour = i == 9 ? 0xFFFF0000u : (i == 12 ? 0xFF00FF00u : (i == 21 ? 0xFFFF00FFu : 0xFF0000FFu));
        textures.push_back({"capsule_lamp" + std::to_string(i), colour});
    }
    LoadEffectPack("capsule_lamps", textures, 94000);
    CapsuleBombDataOverride24[int(CapsuleBombData::CoreTexlist)] = &list_;
    modeltest::ColourChunkSquare topRing(0.2f, 0xFFFFFFu), bottomRing(0.2f, 0xFFFFFFu);
    CapsuleLampNode topLamp(0.3f, 0.9f), bottomLamp(0.3f, -0.9f);
    topRing.node.child = &topLamp.node;
    bottomRing.node.child = &bottomLamp.node;
    CapsuleBombDataOverride24[int(CapsuleBombData::FittingTop)] = &topRing.node;
    CapsuleBombDataOverride24[int(CapsuleBombData::FittingBottom)] = &bottomRing.node;
    Task* t = Loaded({0.0f, 0.2f, 0.0f});
    t->objectWork->scale.y = -0.6f;  // |h| = 0.6: rings at 0.8 and -0.4
    const float top = 0.8f, bottom = -0.4f;
    struct Case {
        uint32_t frame;
        uint32_t colour;
        uint16_t texture;
    } const cases[] = {
        {0, 0xFF0000u, 9}, {1, 0xFF0000u, 9}, {6, 0x00FF00u, 12}, {24, 0xFF00FFu, 21}, {26, 0xFF0000u, 9}};
    t->objectWork->ang.x = 0x100;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frame);
        StageFrameCounter = c.frame;
        const auto frame = Drawn(t);
        EXPECT_EQ(topLamp.TextureWord(), 0x4000 | c.texture);
        EXPECT_EQ(bottomLamp.TextureWord(), 0x4000 | c.texture);
        EXPECT_TRUE(modeltest::Near(At(frame, {0.0f, top, 0.0f}), 0xFFFFFFu, 8));
        EXPECT_TRUE(modeltest::Near(At(frame, {0.0f, bottom, 0.0f}), 0xFFFFFFu, 8));
        const uint32_t upper = At(frame, {0.0f, top + 0.9f, 0.0f});
        const uint32_t lower = At(frame, {0.0f, bottom - 0.9f, 0.0f});
        EXPECT_TRUE(modeltest::Near(upper, c.colour, 12)) << std::hex << upper;
        EXPECT_TRUE(modeltest::Near(lower, c.colour, 12)) << std::hex << lower;
    }
    t->objectWork->ang.x = 0x0FF;
    const auto frame = Drawn(t);
    const uint32_t background = At(frame, {2.4f, 1.8f, 0.0f});
    EXPECT_EQ(At(frame, {0.0f, top, 0.0f}), background);
    EXPECT_EQ(At(frame, {0.0f, top + 0.9f, 0.0f}), background);
}

}  // namespace
