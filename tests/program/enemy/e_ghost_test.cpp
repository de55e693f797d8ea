// E GHOST, the see-through wobbling ghost: the variants and their first
// actions, the pursuer giving up after 600 frames, the circlers' 0.3 units a
// frame, the fright with each character's call and the pad's rumble, the
// grabber clinging at its character's offset, the large ghost's three hits
// 60 frames apart, the unhittable ambusher, the scores and the fade, the
// boss's companion without range test, and the see-through drawing.
#include "src/enemy/e_ghost.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "platform/crt.h"
#include "port/vx_angle.h"
#include "port/vx_deform.h"
#include "port/vx_object.h"
#include "port/vx_texlist.h"
#include "src/enemy/e_pathghost.h"
#include "src/kernel/memory.h"
#include "src/kernel/world_freeze.h"
#include "src/land/c_colli.h"
#include "src/object/stage_lights.h"
#include "src/stagecommon/object_list.h"
#include "src/stagecommon/scenery_objects.h"
#include "tests/support/dosk_scene.h"
#include "tests/support/model_scene.h"

namespace ghosttest {

using dosktest::Call;
using dosktest::Log;
using dosktest::Note;

inline int32_t& TouchAnswer() {
    static int32_t v = -1;
    return v;
}
inline int32_t& SpinAnswer() {
    static int32_t v = 0;
    return v;
}
inline std::vector<std::string>& Lines() {
    static std::vector<std::string> lines;
    return lines;
}

inline void InstallGhostRecorders() {
    GhostCalls.soundAt = [](const VxVector* p, int32_t id, uint32_t, int32_t, int32_t volume) -> uint8_t {
        Note("soundAt", *p, {}, 0.0f, id, volume);
        return 0;
    };
    GhostCalls.soundTimedAt = [](uint32_t, const VxVector* p, int32_t id, int32_t priority, int32_t volume,
                                 int32_t frames) -> uint8_t {
        Note("soundTimed", *p, {}, float(priority), id, volume * 1000 + frames);
        return 0;
    };
    GhostCalls.vibrateDecay = [](int32_t player, int32_t strength, int32_t value, int32_t total) {
        Note("rumble", {float(strength), float(value), float(total)}, {}, 0.0f, player);
    };
    GhostCalls.voice = [](int32_t priorityClass, int32_t voice) -> int32_t {
        Note("voice", {}, {}, 0.0f, voice, priorityClass);
        return 0;
    };
    GhostCalls.requestAction = [](int32_t player, uint8_t action, int32_t argument) {
        Note("request", {}, {}, 0.0f, player, action * 1000 + argument);
    };
    GhostCalls.countDestructed = [](int32_t points) { Note("score", {}, {}, 0.0f, points); };
    GhostCalls.spinAttack = [](Task*) -> int32_t { return SpinAnswer(); };
    GhostCalls.smokePuff = [](const VxVector* c, float offset, float speed, float) {
        Note("puff", *c, {offset, speed, 0.0f});
    };
    GhostCalls.createBall = [](int32_t player, VxObject*, VxTexlist*, const VxVector* scale,
                               const VxVector* offset) -> Task* {
        Note("ball", *scale, offset != nullptr ? *offset : VxVector{}, 0.0f, player);
        return nullptr;
    };
    GhostCalls.touchPlayer = [](Task*) -> int32_t { return TouchAnswer(); };
    GhostCalls.debugLine = [](const char* text) { Lines().push_back(text); };
}

class EGhostTest : public dosktest::DoskScene {
protected:
    void SetUp() override {
        DoskScene::SetUp();
        std::memset(works_, 0, sizeof works_);
        for (int p = 0; p < kPlayerSlotCount; ++p) PlayerWorks[p] = nullptr;
        TouchAnswer() = -1;
        SpinAnswer() = 0;
        Lines().clear();
        TimeStopMask = 0;
        InstallGhostRecorders();
    }
    void TearDown() override {
        DoskScene::TearDown();
        for (int p = 0; p < kPlayerSlotCount; ++p) PlayerWorks[p] = nullptr;
        TimeStopMask = 0;
        ResetGhostCalls();
    }
    // A player with both records, standing (on the ground) in action 0.
    void Player(int p, VxVector at, int8_t kind = 0) {
        PlacePlayer(p, at);
        players_[p].flags = 0x1;
        works_[p].playerNumber = int8_t(p);
        works_[p].characterId = kind;
        works_[p].kind = kind;
        PlayerWorks[p] = &works_[p];
    }
    // A ghost of the variant (scale X) with the set file's sight and leash;
    // the camera at its placement keeps it loaded unless asked otherwise.
    Task* Ghost(float scaleX, VxVector at, float scaleY = 50.0f, float scaleZ = 0.0f, int32_t angY = 0,
                bool viewer = true) {
        if (viewer) {
            camera_.pos = at;
            CameraObjectWork = &camera_;
        }
        Task* t = Place(&EnemyGhostExec, {0x1234, angY, 0x0567}, at, {scaleX, scaleY, scaleZ});
        EXPECT_NE(t, nullptr);
        Step(t);  // the set-up
        return t;
    }
    static EnemyWork* Enemy(Task* t) { return GetEnemyWork(t); }
    static bool ShapeLive(Task* t, int i) {
        const CollisionRecord* r = t->objectWork->collision;
        return r != nullptr && i < r->shapeCount && (r->shapes[i].flags & kShapeDisabled) == 0;
    }
    static int Count(const std::vector<std::string>& lines, const std::string& line) {
        int n = 0;
        for (const std::string& l : lines) n += l == line ? 1 : 0;
        return n;
    }
    PlayerWork works_[2];
    ObjectWork camera_{};
};

TEST(EGhostRowsTest, TheStageListsNamesResolveToTheGhostsExecs) {
    // Stages 5, 7, 25 and 34 list "E GHOST" and find it through these.
    EXPECT_EQ(FindObjectLoadFunction("E GHOST"), &EnemyGhostExec);
    EXPECT_EQ(FindObjectLoadFunction("E PATHGHOST"), &EnemyPathGhostExec);
    EXPECT_EQ(FindSceneryOrObjectLoadFunction("E GHOST"), &EnemyGhostExec);
}

TEST_F(EGhostTest, ThePlacementsScaleXChoosesTheVariantItsBodyCollisionAndFirstAction) {
    struct Case {
        float scaleX;
        int variant;
        int action;
        int motion;
        int shapes;  // 0: no collision record
        int parts;
        int kind;
        float factor;
        int step, wave;
    };
    const Case cases[] = {
        {0.0f, 0, 3, 0, 1, 3, 1, 0.9f, 0x4000, 0x1000},  {1.9f, 1, 4, 0, 0, 3, 0, 0.98f, 0x3000, 0x1400},
        {2.0f, 2, 6, 2, 1, 3, 0, 0.98f, 0x3000, 0x1400}, {3.5f, 3, 6, 0, 1, 3, 0, 0.98f, 0x3000, 0x1400},
        {4.0f, 4, 11, 0, 3, 1, 3, 0.95f, 0x6000, 0x280}, {5.0f, 5, 10, 0, 1, 3, 0, 0.98f, 0x3000, 0x1400},
        {6.0f, 6, 14, 0, 1, 3, 0, 0.9f, 0x3000, 0xBCC},  {7.0f, 0, 3, 0, 1, 3, 1, 0.9f, 0x4000, 0x1000},
        {-1.0f, 0, 3, 0, 1, 3, 1, 0.9f, 0x4000, 0x1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scaleX);
        Task* t = Ghost(c.scaleX, {0, 20, 0}, 30.0f, 40.0f, 0x4012);
        const ObjectWork* o = t->objectWork;
        EXPECT_EQ(o->nextAction, c.variant);
        EXPECT_EQ(o->action, c.action);
        EXPECT_EQ(Enemy(t)->motion.requested, c.motion);
        EXPECT_EQ(t->exec, &EnemyGhostExec);
        EXPECT_EQ(t->display3, &DisplayEnemyGhost);
        // Scale X and Y back to 1, Z kept; X and Z angles cleared.
        EXPECT_EQ(o->scale.x, 1.0f);
        EXPECT_EQ(o->scale.y, 1.0f);
        EXPECT_EQ(o->scale.z, 40.0f);
        EXPECT_EQ(o->ang.x, 0);
        EXPECT_EQ(o->ang.z, 0);
        // The group id from the heading's low byte for variants 2 and 4 only.
        EXPECT_EQ(Enemy(t)->groupId, (c.variant == 2 || c.variant == 4) ? 0x12 : 0xFF);
        EXPECT_FLOAT_EQ(Enemy(t)->sightRange2, 80.0f * 80.0f);
        EXPECT_FLOAT_EQ(Enemy(t)->nearRange2, 80.0f * 80.0f);
        if (c.shapes == 0) {
            EXPECT_EQ(o->collision, nullptr);
        } else {
            ASSERT_NE(o->collision, nullptr);
            EXPECT_EQ(o->collision->shapeCount, c.shapes);
            EXPECT_TRUE(ShapeLive(t, 0));
            for (int i = 1; i < c.shapes; ++i) EXPECT_FALSE(ShapeLive(t, i));
        }
        const GhostWork* g = GhostWorkOf(t);
        ASSERT_NE(g, nullptr);
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE(i);
            if (i >= c.parts) {
                EXPECT_EQ(g->deformers[i], nullptr);
                continue;
            }
            const VertexDeformer* d = g->deformers[i];
            ASSERT_NE(d, nullptr);
            EXPECT_EQ(d->kind, c.kind);
            EXPECT_FLOAT_EQ(d->factor, c.factor);
            EXPECT_EQ(d->phaseStep, c.step);
            EXPECT_EQ(d->frequency, c.wave);
            EXPECT_EQ(g->parts[i].node, d->copy);
        }
        if (c.parts == 3) {
            // Part 0's child is part 1, part 1's sibling part 2.
            EXPECT_EQ(g->parts[0].node->child.get(), g->parts[1].node);
            EXPECT_EQ(g->parts[1].node->sibling.get(), g->parts[2].node);
            EXPECT_EQ(g->parts[2].node->child.get(), nullptr);
        }
    }
}

TEST_F(EGhostTest, WithoutMemoryTheSetUpWaitsOrGivesUpAndLeavesNoBlockBehind) {
    Player(0, {300, 20, 0});
    // The texture holder lives for the stage: made once beforehand.
    Task* first = Ghost(4.0f, {0, 20, 0});
    FreeTask(first);
    SweepDeferredFree(1);
    const size_t held = GameBlocksHeld();
    // No memory at all: the ghost waits in action 0 and tries again.
    Task* t = Place(&EnemyGhostExec, {0, 0, 0}, {0, 20, 0}, {4.0f, 50.0f, 0.0f});
    SetAllocationFailureAfter(0);
    Step(t);
    SetAllocationFailureAfter(-1);
    EXPECT_EQ(t->objectWork->action, 0);
    EXPECT_EQ(t->exec, &EnemyGhostExec);
    Step(t);
    EXPECT_EQ(t->objectWork->action, 11);
    FreeTask(t);
    SweepDeferredFree(1);
    EXPECT_EQ(GameBlocksHeld(), held);
    // Memory running out at each later point of the set-up.
    for (int32_t allowed = 1; allowed < 24; ++allowed) {
        SCOPED_TRACE(allowed);
        Task* g = Place(&EnemyGhostExec, {0, 0x0012, 0}, {0, 20, 0}, {4.0f, 50.0f, 0.0f});
        SetAllocationFailureAfter(allowed);
        Step(g);
        SetAllocationFailureAfter(-1);
        if (g->exec == &EnemyGhostExec && g->objectWork->action != 0) Step(g);
        FreeTask(g);
        SweepDeferredFree(1);
        EXPECT_EQ(GameBlocksHeld(), held);
        EXPECT_EQ(EnemyGroupCounts[0x12], 0) << "the group count given back";
    }
}

TEST_F(EGhostTest, APursuerThatCannotReachItsTargetGivesUpAfter600FramesFadesAndReturnsHome) {
    Player(0, {60, 20, 0});
    Task* t = Ghost(2.0f, {0, 20, 0}, 50.0f, 1000.0f);
    ObjectWork* o = t->objectWork;
    EnemyWork* e = Enemy(t);
    const VxVector home = e->home;
    // Frame 1 sees the player (100 units) and starts the chase.
    Step(t);
    ASSERT_EQ(o->action, 2);
    // The player keeps 60 units ahead of the ghost at its height.
    int chased = 0;
    while (o->action == 2 && chased < 700) {
        players_[0].pos = {o->pos.x + 60.0f, o->pos.y, o->pos.z};
        const float before = e->float3;
        Step(t);
        ++chased;
        if (chased <= 600) {
            EXPECT_EQ(before, 0.0f) << chased;
            EXPECT_EQ(e->float3, 0.0f) << chased;
            EXPECT_TRUE(ShapeLive(t, 0)) << chased;
        } else if (o->action == 2) {
            EXPECT_NEAR(e->float3, -0.02f * float(chased - 600), 1e-4f) << chased;
            EXPECT_FALSE(ShapeLive(t, 0)) << chased;
        }
    }
    // Fifty frames of fading after the 600.
    EXPECT_EQ(chased, 650);
    EXPECT_EQ(o->action, 6);
    EXPECT_EQ(o->pos.x, home.x);
    EXPECT_EQ(o->pos.y, home.y);
    EXPECT_EQ(o->pos.z, home.z);
    EXPECT_EQ(e->acceleration.x, 0.0f);
    EXPECT_EQ(e->motion.requested, 0);
    EXPECT_EQ(o->spare, 0);
    // Back home it fades in untouchable (0.02 a frame), then waits.
    players_[0].pos = {home.x + 900.0f, home.y, home.z};
    Step(t);
    EXPECT_NEAR(e->float3, -0.98f, 1e-4f);
    EXPECT_FALSE(ShapeLive(t, 0));
    int more = 0;
    while (e->float3 < 0.0f && more < 60) {
        EXPECT_FALSE(ShapeLive(t, 0));
        Step(t);
        ++more;
    }
    EXPECT_GE(more, 49);
    EXPECT_LE(more, 50);
    EXPECT_EQ(e->float3, 0.0f);
    EXPECT_TRUE(ShapeLive(t, 0));
    EXPECT_EQ(o->action, 6);
}

TEST_F(EGhostTest, CirclersCoverPoint3UnitsAFrameWhateverTheirRadius) {
    for (const float scaleZ : {0.0f, 100.0f, 300.0f}) {
        SCOPED_TRACE(scaleZ);
        FreeAllTasks();
        SweepDeferredFree(1);
        crt::srand(7);
        const float r = scaleZ + 100.0f;
        Task* t = Ghost(0.0f, {50, 20, -40}, 0.0f, scaleZ);
        ObjectWork* o = t->objectWork;
        EnemyWork* e = Enemy(t);
        // One angle unit a frame, as a distance: the angular speed is whole units.
        const double unit = 2.0 * 3.14159265358979 * r / 65536.0;
        int moving = 0;
        VxVector last = o->pos;
        for (int i = 0; i < 3000; ++i) {
            Step(t);
            ASSERT_EQ(o->action, 3);
            const double dx = o->pos.x - 50.0, dz = o->pos.z + 40.0;
            EXPECT_NEAR(std::sqrt(dx * dx + dz * dz), r, 1e-3 * r);
            EXPECT_EQ(o->pos.y, 20.0f);
            const double step = std::hypot(double(o->pos.x - last.x), double(o->pos.z - last.z));
            last = o->pos;
            if (i == 0) continue;  // the first step puts it on its circle
            if (e->turnStep != 0 && e->work4 == e->turnStep) {
                ++moving;
                EXPECT_NEAR(step, 0.3, unit + 1e-3) << i;
            }
        }
        EXPECT_GT(moving, 300);
    }
}

TEST_F(EGhostTest, TheCirclersRandomDrawsComeInOrderCountdownPickThenTheWobblesThenTheBlink) {
    crt::srand(1234);
    Task* t = Ghost(0.0f, {0, 20, 0}, 0.0f, 0.0f);
    crt::srand(99);
    Step(t);
    // The same draws, independently.
    crt::srand(99);
    const int32_t a = crt::rand(), b = crt::rand();
    for (int i = 0; i < 3; ++i) crt::rand();  // the three wobbles (kind 1)
    const int32_t c = crt::rand(), d = crt::rand();
    EnemyWork* e = Enemy(t);
    EXPECT_EQ(e->timer, int16_t(10.0 * a / 32768.0 + 300.0));
    const int pick = int(3.0 * b / 32768.0);
    const int speed = int(19660.8 / (2.0 * 3.14159265 * 100.0));
    EXPECT_EQ(e->turnStep, pick == 0 ? speed : pick == 1 ? -speed : 0);
    EXPECT_EQ(e->work5, int16_t(int(20.0 + 40.0 * c / 32768.0) & ~7));
    EXPECT_EQ(e->work6, int16_t(4.0 + 20.0 * d / 32768.0));
}

TEST_F(EGhostTest, TheCirclersWobbleHumsEachTimeItsPhasePassesAFullTurn) {
    Task* t = Ghost(0.0f, {0, 20, 0}, 0.0f, 0.0f);
    GhostWork* g = GhostWorkOf(t);
    // Kind 1 while idle, 2 while it drifts round (motion 1).
    Step(t);
    const int motion = Enemy(t)->motion.requested;
    EXPECT_EQ(g->deformers[0]->kind, motion == 1 ? 2 : 1);
    Log().clear();
    g->deformers[1]->phase = 0x1FFFF;
    Step(t);
    const std::vector<Call> hums = Calls("soundTimed");
    ASSERT_EQ(hums.size(), 1u);
    EXPECT_EQ(hums[0].n, 0x4023);
    EXPECT_EQ(hums[0].f, 1.0f) << "priority 1";
    EXPECT_EQ(hums[0].m, 20 * 1000 + 15) << "volume offset 20, 15 frames";
    EXPECT_EQ(hums[0].a.x, t->objectWork->pos.x);
    // The high half was cleared before the step added to it.
    EXPECT_LT(g->deformers[1]->phase, 0x10000 + 0x4000);
    // Other variants keep their kind and never hum.
    Task* guard = Ghost(5.0f, {0, 20, 50}, 0.0f, 0.0f);
    GhostWork* gg = GhostWorkOf(guard);
    gg->deformers[0]->phase = 0x1FFFF;
    Log().clear();
    Step(guard);
    EXPECT_TRUE(Calls("soundTimed").empty());
    EXPECT_EQ(gg->deformers[0]->kind, 0);
}

TEST_F(EGhostTest, AFrightenedPlayerCallsOutByItsKindAndThePadRumbles) {
    struct Case {
        int8_t kind;
        const char* call;
        int32_t id;
    };
    const Case cases[] = {
        {0, "soundAt", 0x300D}, {1, "voice", 0x622}, {2, nullptr, 0},     {3, nullptr, 0}, {4, "soundAt", 0x300C},
        {5, "soundAt", 0x301D}, {6, "voice", 0x691}, {7, "voice", 0x690}, {8, nullptr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.kind));
        FreeAllTasks();
        SweepDeferredFree(1);
        Log().clear();
        Lines().clear();
        Player(0, {30, 20, 0}, c.kind);
        works_[0].holdTimer = 5;
        // The ambusher (variant 1) strikes a player in sight.
        Task* t = Ghost(1.0f, {0, 20, 0});
        Log().clear();
        Step(t);
        ObjectWork* o = t->objectWork;
        EXPECT_EQ(o->action, 5);
        EXPECT_EQ(Enemy(t)->motion.requested, 3);
        EXPECT_FLOAT_EQ(Enemy(t)->velocity.x, 2.0f);
        // Facing the player (at +x: heading 0, within the conversion's unit).
        EXPECT_LE(std::abs(int(int16_t(uint16_t(o->ang.y)))), 1);
        std::vector<Call> sounds = Calls("soundAt");
        ASSERT_FALSE(sounds.empty());
        EXPECT_EQ(sounds[0].n, 0x4014);
        EXPECT_EQ(sounds[0].m, 127);
        EXPECT_EQ(sounds[0].a.x, 0.0f) << "at the ghost";
        const std::vector<Call> requests = Calls("request");
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].n, 0);
        EXPECT_EQ(requests[0].m, 33 * 1000);
        EXPECT_EQ(works_[0].holdTimer, 80);
        if (c.call == nullptr) {
            EXPECT_EQ(sounds.size(), 1u);
            EXPECT_TRUE(Calls("voice").empty());
        } else if (std::string(c.call) == "voice") {
            const std::vector<Call> voices = Calls("voice");
            ASSERT_EQ(voices.size(), 1u);
            EXPECT_EQ(voices[0].n, c.id);
            EXPECT_EQ(voices[0].m, 2) << "priority class 2";
        } else {
            ASSERT_EQ(sounds.size(), 2u);
            EXPECT_EQ(sounds[1].n, c.id);
            EXPECT_EQ(sounds[1].m, 127);
            EXPECT_EQ(sounds[1].a.x, 30.0f) << "at the player";
        }
        const std::vector<Call> rumbles = Calls("rumble");
        ASSERT_EQ(rumbles.size(), 1u);
        EXPECT_EQ(rumbles[0].n, 0);
        EXPECT_EQ(rumbles[0].a.x, 7.0f);
        EXPECT_EQ(rumbles[0].a.y, 44.0f);
        EXPECT_EQ(rumbles[0].a.z, 64.0f);
        EXPECT_EQ(Count(Lines(), "E GHOST: frighten\n"), 1);
    }
}

TEST_F(EGhostTest, AnAirborneOrBusyPlayerIsNotFrightenedButThePadStillRumblesAndAPlayerWithoutRecordsIsLeftAlone) {
    struct Case {
        const char* what;
        uint16_t flags;
        uint8_t action;
        bool records;
        bool frightened;
        bool rumble;
    };
    const Case cases[] = {
        {"standing", 0x1, 0, true, true, true},
        {"held on ground", 0x2, 58, true, true, true},
        {"airborne", 0x0, 0, true, false, true},
        {"treasure hunting", 0x1, 59, true, false, true},
        {"without player records", 0x1, 0, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FreeAllTasks();
        SweepDeferredFree(1);
        Log().clear();
        Player(0, {30, 20, 0}, 1);
        players_[0].flags = c.flags;
        players_[0].action = c.action;
        if (!c.records) PlayerWorks[0] = nullptr;
        Task* t = Ghost(1.0f, {0, 20, 0});
        Log().clear();
        Step(t);
        EXPECT_EQ(t->objectWork->action, 5) << "the ghost lunges all the same";
        EXPECT_EQ(Calls("request").size(), c.frightened ? 1u : 0u);
        EXPECT_EQ(Calls("voice").size(), c.frightened ? 1u : 0u);
        EXPECT_EQ(Calls("rumble").size(), c.rumble ? 1u : 0u);
    }
}

TEST_F(EGhostTest, TheRetreatSlowsFadesFromItsTwentyFirstFrameAndEndsByVariant) {
    struct Case {
        float variant;
        int end;
    };
    // The ambusher fades out for good; the circler stays gone until unloaded.
    for (const Case& c : {Case{1.0f, 16}, Case{0.0f, 15}}) {
        SCOPED_TRACE(c.variant);
        FreeAllTasks();
        SweepDeferredFree(1);
        Player(0, {30, 20, 0});
        Task* t = Ghost(c.variant, {0, 20, 0}, 50.0f, 0.0f);
        // The circler at its radius 100 sees a player 30 units from it.
        if (c.variant == 0.0f) players_[0].pos = {130, 20, 0};
        Step(t);
        ASSERT_EQ(t->objectWork->action, 5);
        EnemyWork* e = Enemy(t);
        float speed = e->velocity.x;
        for (int i = 1; i <= 20; ++i) {
            Step(t);
            EXPECT_NEAR(e->velocity.x, speed * 0.9f, 1e-6f);
            speed = e->velocity.x;
            EXPECT_EQ(e->float3, 0.0f) << i;
        }
        int frames = 0;
        while (t->objectWork->action == 5 && frames < 100) {
            Step(t);
            ++frames;
        }
        EXPECT_EQ(frames, 25) << "0.04 a frame down to -1";
        EXPECT_EQ(t->objectWork->action, c.end);
    }
}

TEST_F(EGhostTest, TheGrabberClingsAtItsCharactersOffsetAndLetsGoWhenThePlayerIsFree) {
    struct Case {
        int8_t character;
        int32_t playerYaw;
        double dy, scaleX;
    };
    const Case cases[] = {
        {0, 0, -3.561, 2.1}, {1, 0, -3.561, 2.1},      {2, 0x4000, -3.561, 2.1},
        {3, 0, -3.561, 2.1}, {3, 0x2000, -3.561, 2.1}, {4, 0, -3.561, 2.1},
        {5, 0, -3.561, 2.1}, {6, 0, -13.561, 7.0},     {7, 0x6000, -13.561, 7.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.character));
        SCOPED_TRACE(c.playerYaw);
        FreeAllTasks();
        SweepDeferredFree(1);
        Log().clear();
        Player(0, {200, 20, 0});
        works_[0].characterId = c.character;
        players_[0].ang = {0x100, c.playerYaw, 0x200};
        Task* t = Ghost(3.0f, {0, 20, 0});
        ObjectWork* o = t->objectWork;
        Step(t);
        ASSERT_EQ(o->action, 6);
        // A touch by player 0.
        o->collision->flags |= kCollisionTouched;
        TouchAnswer() = 0;
        players_[0].pos = {10, 20, 5};
        players_[0].action = 38;
        Step(t);
        TouchAnswer() = -1;
        o->collision->flags &= ~kCollisionTouched;
        ASSERT_EQ(o->action, 8);
        EXPECT_EQ(o->character, 0);
        EXPECT_EQ(Enemy(t)->motion.requested, 4);
        EXPECT_FALSE(ShapeLive(t, 0));
        const std::vector<Call> requests = Calls("request");
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].m, 22 * 1000);
        EXPECT_EQ(works_[0].holdTimer, 0);
        ASSERT_FALSE(Calls("soundAt").empty());
        EXPECT_EQ(Calls("soundAt")[0].n, 0x4016);
        // Held: at the player's centre (no shape: the position) plus the
        // offset turned by the ghost's heading, the negated player yaw.
        for (int f = 0; f < 3; ++f) {
            players_[0].pos = {10.0f + f, 20, 5};
            Step(t);
            ASSERT_EQ(o->action, 8);
            const double h = -c.playerYaw * 2.0 * 3.14159265358979 / 65536.0;
            const double x = 10.0 + f + std::cos(h) * -6.0253;
            const double z = 5.0 - std::sin(h) * -6.0253;
            EXPECT_NEAR(o->pos.x, x, 1e-3);
            EXPECT_NEAR(o->pos.y, 20.0 + c.dy, 1e-3);
            EXPECT_NEAR(o->pos.z, z, 1e-3);
            EXPECT_NEAR(o->scale.x, c.scaleX, 1e-6);
            EXPECT_EQ(o->ang.x, 0x100);
            EXPECT_EQ(o->ang.z, 0x200);
            EXPECT_EQ(o->ang.y & 0xFFFF, (-c.playerYaw) & 0xFFFF);
        }
        // The player breaks free: the ghost lets go and drifts home.
        Log().clear();
        players_[0].action = 0;
        Step(t);
        EXPECT_EQ(o->action, 9);
        EXPECT_EQ(Enemy(t)->motion.requested, 6);
        ASSERT_EQ(Calls("soundAt").size(), 1u);
        EXPECT_EQ(Calls("soundAt")[0].n, 0x4015);
    }
}

TEST_F(EGhostTest, AHeldPlayerIsShakenEvery128FramesAndOneWhoseRecordsGoEndsTheHold) {
    Player(0, {200, 20, 0});
    Task* t = Ghost(3.0f, {0, 20, 0});
    ObjectWork* o = t->objectWork;
    Step(t);
    o->collision->flags |= kCollisionTouched;
    TouchAnswer() = 0;
    players_[0].action = 38;
    Step(t);
    TouchAnswer() = -1;
    o->collision->flags &= ~kCollisionTouched;
    ASSERT_EQ(o->action, 8);
    Log().clear();
    Steps(t, 300);
    const std::vector<Call> rumbles = Calls("rumble");
    ASSERT_EQ(rumbles.size(), 3u);
    EXPECT_EQ(rumbles[1].frame - rumbles[0].frame, 128);
    EXPECT_EQ(rumbles[2].frame - rumbles[1].frame, 128);
    EXPECT_EQ(rumbles[0].a.x, 2.0f);
    EXPECT_EQ(rumbles[0].a.y, 20.0f);
    EXPECT_EQ(rumbles[0].a.z, 48.0f);
    // The player's records go (the player left the game): the hold ends.
    PlayerObjectWorks[0] = nullptr;
    PlayerWorks[0] = nullptr;
    Step(t);
    EXPECT_EQ(o->action, 9);
    Steps(t, 60);
    EXPECT_EQ(o->action, 6);
}

TEST_F(EGhostTest, OnlyATouchByPlayerZeroOrOneWithRecordsIsGrabbed) {
    struct Case {
        const char* what;
        int32_t answer;
    };
    for (const Case& c : {Case{"not a player", -1}, Case{"player 1 without records", 1}, Case{"player 5", 5}}) {
        SCOPED_TRACE(c.what);
        FreeAllTasks();
        SweepDeferredFree(1);
        Log().clear();
        Player(0, {200, 20, 0});
        Task* t = Ghost(3.0f, {0, 20, 0});
        ObjectWork* o = t->objectWork;
        Step(t);
        o->collision->flags |= kCollisionTouched;
        TouchAnswer() = c.answer;
        Step(t);
        EXPECT_EQ(o->action, 6);
        EXPECT_TRUE(Calls("request").empty());
        EXPECT_TRUE(ShapeLive(t, 0));
    }
}

TEST_F(EGhostTest, TheLargeGhostNeedsThreeHitsSixtyFramesApartWithSmokeAndScores300Or600) {
    for (const int32_t spin : {0, 1}) {
        SCOPED_TRACE(spin);
        FreeAllTasks();
        SweepDeferredFree(1);
        Log().clear();
        Lines().clear();
        SpinAnswer() = spin;
        Task* t = Ghost(4.0f, {0, 40, 0}, 0.0f, 0.0f);
        ObjectWork* o = t->objectWork;
        auto hit = [&] {
            o->flags |= 0x4;
            Step(t);
            o->flags &= ~0x4;
        };
        hit();
        ASSERT_EQ(o->action, 12);
        EXPECT_FALSE(ShapeLive(t, 0));
        EXPECT_TRUE(ShapeLive(t, 1));
        std::vector<Call> puffs = Calls("puff");
        ASSERT_EQ(puffs.size(), 12u);
        EXPECT_EQ(puffs[0].b.x, 20.0f);
        EXPECT_EQ(puffs[0].b.y, 1.4f);
        // The second stage's body: three parts of list 2.
        const GhostWork* g = GhostWorkOf(t);
        for (int i = 0; i < 3; ++i) ASSERT_NE(g->deformers[i], nullptr);
        EXPECT_EQ(g->deformers[0]->source, GhostBodyListRoot(kGhostList2));
        // 59 frames later a hit does nothing.
        Steps(t, 58);
        hit();
        EXPECT_EQ(o->action, 12);
        EXPECT_EQ(Calls("puff").size(), 12u);
        hit();  // the 60th frame
        ASSERT_EQ(o->action, 13);
        EXPECT_FALSE(ShapeLive(t, 1));
        EXPECT_TRUE(ShapeLive(t, 2));
        puffs = Calls("puff");
        ASSERT_EQ(puffs.size(), 18u);
        EXPECT_EQ(puffs[12].b.x, 5.0f);
        EXPECT_EQ(puffs[12].b.y, 0.9f);
        EXPECT_EQ(GhostWorkOf(t)->deformers[0]->source, GhostBodyListRoot(kGhostListCommon));
        EXPECT_TRUE(Calls("score").empty());
        Steps(t, 58);
        hit();
        EXPECT_EQ(o->action, 13);
        hit();
        EXPECT_EQ(o->action, 16);
        EXPECT_FALSE(ShapeLive(t, 2));
        const std::vector<Call> scores = Calls("score");
        ASSERT_EQ(scores.size(), 1u);
        EXPECT_EQ(scores[0].n, spin != 0 ? 600 : 300);
        EXPECT_EQ(Count(Lines(), "E GHOST: hit 1\n"), 1);
        EXPECT_EQ(Count(Lines(), "E GHOST: hit 2\n"), 1);
        EXPECT_EQ(Count(Lines(), "E GHOST: hit 3\n"), 1);
        EXPECT_EQ(Count(Lines(), "E GHOST: destroyed\n"), 1);
        EXPECT_EQ(Calls("particle").size(), 0u) << "no effect flags: no burst";
    }
}

TEST_F(EGhostTest, TheAmbusherHasNoCollisionRecordAndAHitWithoutOneIsIgnored) {
    Task* t = Ghost(1.0f, {0, 20, 0});
    ObjectWork* o = t->objectWork;
    EXPECT_EQ(o->collision, nullptr);
    for (int i = 0; i < 30; ++i) {
        o->flags |= 0x4;
        Step(t);
    }
    EXPECT_EQ(o->action, 4);
    EXPECT_TRUE(Calls("score").empty());
    EXPECT_EQ(Enemy(t)->flags & kEnemyDestroyed, 0);
}

TEST_F(EGhostTest, DefeatsScoreOnlyForThePursuerAndTheGhostStretchesUpAsItFadesOver50Frames) {
    struct Case {
        float variant;
        int32_t spin;
        int32_t points;  // 0: none
    };
    const Case cases[] = {{2.0f, 0, 100}, {2.0f, 1, 200}, {0.0f, 0, 0}, {5.0f, 1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.variant);
        SCOPED_TRACE(c.spin);
        FreeAllTasks();
        SweepDeferredFree(1);
        Log().clear();
        Lines().clear();
        SpinAnswer() = c.spin;
        Task* t = Ghost(c.variant, {0, 20, 0}, 0.0f, 0.0f);
        SetObjectSlot* slot = t->setEntry;
        ObjectWork* o = t->objectWork;
        o->flags |= 0x4;
        Step(t);
        o->flags &= ~0x4;
        ASSERT_EQ(o->action, 16);
        EXPECT_FALSE(ShapeLive(t, 0));
        const std::vector<Call> scores = Calls("score");
        if (c.points == 0) {
            EXPECT_TRUE(scores.empty());
        } else {
            ASSERT_EQ(scores.size(), 1u);
            EXPECT_EQ(scores[0].n, c.points);
        }
        EXPECT_EQ(Count(Lines(), "E GHOST: destroyed\n"), 1);
        for (int i = 1; i <= 50; ++i) {
            Step(t);
            EXPECT_NEAR(o->scale.y, 1.0f + 0.03f * float(i), 1e-4f) << i;
            EXPECT_NEAR(Enemy(t)->float3, -0.02f * float(i), 1e-4f) << i;
        }
        EXPECT_EQ(o->action, 16);
        EXPECT_EQ(slot->flags & 0x8001, 0x8001);
        Step(t);
        EXPECT_EQ(o->action, 17);
        EXPECT_EQ(slot->flags & 0x8001, 0) << "never brought back";
        Step(t);
        EXPECT_EQ(t->exec, &FreeTask);
    }
}

TEST_F(EGhostTest, ADefeatedTrapFrightensTheNearestPlayerRetreatsAndIsFreed) {
    Player(0, {25, 20, 0}, 6);
    Task* t = Ghost(6.0f, {0, 20, 0}, 0.0f, 0.0f);
    ObjectWork* o = t->objectWork;
    o->flags |= 0x4;
    Step(t);
    o->flags &= ~0x4;
    EXPECT_EQ(o->action, 5);
    EXPECT_TRUE(Calls("score").empty());
    ASSERT_EQ(Calls("voice").size(), 1u);
    EXPECT_EQ(Calls("voice")[0].n, 0x691);
    ASSERT_EQ(Calls("rumble").size(), 1u);
    int frames = 0;
    while (o->action == 5 && frames < 100) {
        Step(t);
        ++frames;
    }
    EXPECT_EQ(o->action, 17);
    Step(t);
    EXPECT_EQ(t->exec, &FreeTask);
}

TEST_F(EGhostTest, TheBossCompanionRunsAsAChildWithoutRangeTestOrSlot) {
    Task* boss = CreateTaskWithWorks(kTaskWorkObject, 2, nullptr, "boss");
    ASSERT_NE(boss, nullptr);
    Task* t = CreateChildTask(kTaskWorkObject, &EnemyGhostExec, boss);
    ASSERT_NE(t, nullptr);
    t->objectWork->pos = {5000, 0, 5000};
    t->objectWork->scale = {6.0f, 0.0f, 0.0f};
    Step(t);
    EXPECT_EQ(t->objectWork->action, 14);
    EXPECT_EQ(t->setEntry, nullptr);
    // No viewer near: a placed ghost would unload; the companion stays.
    Steps(t, 10);
    EXPECT_EQ(t->exec, &EnemyGhostExec);
    EXPECT_EQ(t->objectWork->action, 14);
    EXPECT_EQ(t->objectWork->collision->shapes[0].flags & kShapeDisabled, 0u);
    // A placed one far from every viewer is let go.
    Player(0, {0, 0, 0});
    Task* placed = Ghost(6.0f, {5000, 0, 5000}, 50.0f, 0.0f, 0, false);
    Step(placed);
    EXPECT_EQ(placed->exec, &FreeTask);
}

TEST_F(EGhostTest, ThePausedWorldHoldsTheWobbleTheBlinkAndTheCircle) {
    Task* t = Ghost(0.0f, {0, 20, 0}, 0.0f, 0.0f);
    Steps(t, 5);
    const GhostWork* g = GhostWorkOf(t);
    const int32_t phase = g->deformers[0]->phase;
    const VxVector at = t->objectWork->pos;
    const int16_t blink5 = Enemy(t)->work5, blink6 = Enemy(t)->work6;
    TimeStopMask = 1;
    Steps(t, 20);
    EXPECT_EQ(g->deformers[0]->phase, phase);
    EXPECT_EQ(t->objectWork->pos.x, at.x);
    EXPECT_EQ(t->objectWork->pos.z, at.z);
    EXPECT_EQ(Enemy(t)->work5, blink5);
    EXPECT_EQ(Enemy(t)->work6, blink6);
    TimeStopMask = 0;
    Step(t);
    EXPECT_NE(g->deformers[0]->phase, phase);
}

// ---- Drawing ----

class EGhostPictureTest : public modeltest::ModelScene {
protected:
    void SetUp() override {
        ModelScene::SetUp();
        if (HasFatalFailure()) return;
        InstallAllocatorTable();
        FreeAllTasks();
        SweepDeferredFree(1);
        CollisionResetAll();
        saved_ = StageLights[9];
        savedIndexes_ = StageLightIndexes;
        StageLightIndexes.objectIndex = 9;
        // Plain white ambient light: the colours as built.
        StageLights[9] = {{0.0f, -1.0f, 0.0f}, 0.0f, 1.0f, {1.0f, 1.0f, 1.0f}};
        EnemyCalls.loadTexlist = [](const char*, VxTexlist*) -> int32_t { return 1; };
        EnemyCalls.releaseTexlist = [](VxTexlist*) -> int32_t { return 0; };
    }
    void TearDown() override {
        FreeAllTasks();
        SweepDeferredFree(1);
        StageLights[9] = saved_;
        StageLightIndexes = savedIndexes_;
        ResetEnemyCalls();
        ModelScene::TearDown();
    }
    // A guard ghost (it stays put) whose body centre lies at the view's centre.
    Task* GuardAt(float z) {
        Task* t = CreateTaskWithWorks(kTaskWorkObject, 2, &EnemyGhostExec, "ghost");
        t->objectWork->pos = {0.0f, -5.0f, z};
        t->objectWork->scale = {5.0f, 0.0f, 0.0f};
        t->exec(t);
        return t;
    }
    uint32_t Centre(Task* ghost, bool floor) {
        ClearFrame();
        if (floor && vxPushMatrix() != 0) {
            vxTranslate(vxCurrentMatrix(), 0.0f, 0.0f, -60.0f);
            vxDrawChunkModel(&floor_.model);
            vxPopMatrix();
        }
        if (ghost != nullptr) ghost->display3(ghost);
        int px = 0, py = 0;
        Project(0.0f, 0.0f, &px, &py);
        return Pixel(Frame(), px, py) & 0xFFFFFFu;
    }
    static int R(uint32_t c) { return int((c >> 16) & 0xFF); }
    static int G(uint32_t c) { return int((c >> 8) & 0xFF); }
    static int B(uint32_t c) { return int(c & 0xFF); }
    StageLight saved_{};
    StageLightState savedIndexes_{};
    modeltest::ColourQuad floor_{220, 30, 30, 200.0f, 200.0f, 300.0f};
};

TEST_F(EGhostPictureTest, TheFloorShowsThroughAGhostAndMoreSoAsItFades) {
    Task* ghost = GuardAt(-30.0f);
    ASSERT_EQ(ghost->objectWork->action, 10);
    const uint32_t floor = Centre(nullptr, true);
    const uint32_t alone = Centre(ghost, false);
    const uint32_t over = Centre(ghost, true);
    // The floor alone is red; the ghost alone its pale green.
    EXPECT_GT(R(floor), 150);
    EXPECT_LT(G(floor), 60);
    EXPECT_GT(G(alone), R(alone) + 20);
    EXPECT_GT(G(alone), 60);
    // Over the floor: the floor's red comes through the ghost, whose green is
    // added to it.
    EXPECT_GT(R(over), R(alone) + 20) << std::hex << over << " " << alone;
    EXPECT_GT(G(over), G(floor) + 20) << std::hex << over << " " << floor;
    EXPECT_LT(R(over), R(floor) + 30);
    // Fading (visibility -0.5): less ghost, more floor.
    GetEnemyWork(ghost)->float3 = -0.5f;
    const uint32_t faded = Centre(ghost, true);
    EXPECT_LT(G(faded), G(over) - 10) << std::hex << faded << " " << over;
    EXPECT_GT(R(faded), R(over)) << std::hex << faded << " " << over;
}

}  // namespace ghosttest

namespace ghosttest {

TEST_F(EGhostPictureTest, TheBlinkCounterPicksTheTextureListWhileIdleOrDrifting) {
    Task* ghost = GuardAt(-30.0f);
    EnemyWork* e = GetEnemyWork(ghost);
    struct Case {
        int16_t blink;
        int8_t motion;
        int list;
    };
    const Case cases[] = {
        {0, 0, 0},  {4, 0, 0},  {5, 0, 2},  {7, 1, 2},  {8, 1, 1},  {12, 0, 1},
        {13, 0, 2}, {16, 1, 0}, {29, 1, 2}, {13, 2, 0}, {13, 3, 0}, {13, 5, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.blink);
        SCOPED_TRACE(int(c.motion));
        e->work5 = c.blink;
        e->motion.requested = c.motion;
        vxSetTexlist(nullptr);
        ghost->display3(ghost);
        EXPECT_EQ(vxRenderState->texlist, GhostTextures.lists[c.list]);
    }
    // Not drawn at all while it lies in ambush (action 4).
    ghost->objectWork->action = 4;
    vxSetTexlist(nullptr);
    ghost->display3(ghost);
    EXPECT_EQ(vxRenderState->texlist, nullptr);
}

}  // namespace ghosttest
