// The hero family: the loaders (variant, costume, upgrades, what a release
// leaves behind), a run, jump and wall crash against a reference stepper of
// the common physics, and the exec's and action machine's rules (freeze,
// collision strength, landing skid, second gravity, requests, the action
// button).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "src/land/c_colli.h"
#include "src/figure/vantu/vantu.h"
#include "src/kernel/game_flow.h"
#include "src/land/land_ground.h"
#include "src/kernel/memory.h"
#include "src/player/player_actions.h"
#include "src/player/player_input.h"
#include "src/player/player_move.h"
#include "src/player/player_physics.h"
#include "src/player/player_powerup.h"
#include "src/player/player_service.h"
#include "src/player/playerload.h"
#include "src/player/playersub.h"
#include "src/sound/sound.h"
#include "src/kernel/mode.h"
#include "port/vx_texlist.h"
#include "support/land_scene.h"
#include "support/low_object.h"
#include "support/render_fixture.h"
#include "tools/fixture/texture_writer.h"
#include "tools/fixture/character_list_writer.h"
#include "tools/fixture/prs_compress.h"

namespace {

using namespace landtest;

// A level floor at y = 0 over x -300..1500 and, at x = -150, a wall facing +x
// that stops runners (0x400000).
fixture::LandTableSpec VantuRunScene() {
    fixture::LandTableSpec t;
    t.models = {FlatQuad(-300, 1500, -100, 100, 0), WallX(-150)};
    t.entries = {
        Entry({600, 0, 0}, 1000, kLandSolid, 0),
        Entry({-150, 50, 0}, 150, kLandSolid | 0x400000, 1),
    };
    t.visibleCount = 0;
    return t;
}

// Effect tables 2 and 3 (the hero's jump, landing and crash sounds), so that
// the channels show which effect was played.
const SeEntry kVantuRows[16] = {};
const SeTable kVantuTable{16, kVantuRows};

class VantuTest : public LandTestBase {
protected:
    void SetUp() override {
        LandTestBase::SetUp();
        CurrentStage = 10;
        SequenceState = 0;
        TwoPlayerMode = 0;
        DemoMode = 0;
        FrozenPlayersMask = 0;
        std::memset(AltCharacterBytes, 0, sizeof AltCharacterBytes);
        std::memset(CostumeBytes, 0, sizeof CostumeBytes);
        std::memset(AnalogInput, 0, sizeof AnalogInput);
        std::memset(ControlRecords, 0, sizeof ControlRecords);
        std::memset(ActionButtons, 0, sizeof ActionButtons);
        std::memset(SoundChannels, 0, sizeof SoundChannels);
        SoundReady = 1;
        SoundEffectTables[2] = SoundEffectTables[3] = &kVantuTable;
    }
    void TearDown() override {
        // An empty pass leaves no freed object in the players' near lists.
        CollisionResetAll();
        CollisionPass();
        FreeAllTasks();
        SweepDeferredFree(1);
        ReleaseVantuStageTexlist();
        SoundEffectTables[2] = SoundEffectTables[3] = nullptr;
        SoundReady = 0;
        std::memset(SoundChannels, 0, sizeof SoundChannels);
        CurrentStage = 0;
        SequenceState = 0;
        TwoPlayerMode = 0;
        DemoMode = 0;
        FrozenPlayersMask = 0;
        std::memset(AltCharacterBytes, 0, sizeof AltCharacterBytes);
        std::memset(CostumeBytes, 0, sizeof CostumeBytes);
        std::memset(AnalogInput, 0, sizeof AnalogInput);
        std::memset(ControlRecords, 0, sizeof ControlRecords);
        std::memset(ActionButtons, 0, sizeof ActionButtons);
        LandTestBase::TearDown();
    }
    // One logic step of the task, with the input bytes derived first.
    static void Step(Task* task) {
        const VxVector& p = task->objectWork->pos;
        LandCollectNear(p.x, p.y, p.z, 200.0f);
        SoundListeners[0] = p;
        UpdateActionButtonBytes();
        task->exec(task);
    }
    static VantuWork* Vantu(Task* task) { return reinterpret_cast<VantuWork*>(task->userWork); }
    static bool PlayedEffect(int32_t effect) {
        for (const SoundChannel& c : SoundChannels)
            if ((c.state & kChannelUsed) != 0 && c.effect == effect) return true;
        return false;
    }
};

// The reference: a bare record stepped by the common ground and air models
// with the standard integration, the jump rules added by hand: up speed 1.66
// on the press, 0.8 x 0.076 more on each held step, at most 60 of them.
struct VantuReference {
    ObjectWork object{};
    PlayerWork work{};
    PlayerVelocityWork velocityWork{};
    VxVector pos{};
    int held = 0;
    VantuReference() {
        work.physics = PlayerPhysicsTable[0];
        work.grip = 1.0f;
        work.slopeFactor = 1.0f;
        work.surfaceUp = {0.0f, 1.0f, 0.0f};
        object.flags = kPlayerFlagOnGround;
    }
    PlayerVelocity* V() { return PlayerVelocityOf(&velocityWork); }
    void Ground() {
        CalcPlayerGroundAccel(&object, &velocityWork, &work);
        IntegratePlayerSpeed(&object, &work, &velocityWork);
        UpdatePlayerSpeedFromVelocity(&object, &velocityWork, &work);
    }
    void Air(bool jumpPressed, bool jumpHeld) {
        if (jumpPressed) {
            work.localSpeed.y = 1.66f;
            held = 0;
        } else if (jumpHeld && held++ < 60) {
            work.localSpeed.y += 0.8f * 0.076f;
        }
        object.flags = 0;
        CalcPlayerAirAccel(&work, &object, &velocityWork);
        IntegratePlayerSpeed(&object, &work, &velocityWork);
        UpdatePlayerSpeedFromVelocity(&object, &velocityWork, &work);
    }
};

// Straight input: the stick forward from the first step, the jump pressed on
// step 40 and held for 70 steps (the lift stops after 60), then a run into
// the wall. Until the wall each step's position lies within 0.001 of the
// reference's; the actions run 0, 1, 6, 1, 16; the crash plays motion 24, the
// crash sound 12300 and turns the forward speed into -0.3 times itself.
TEST_F(VantuTest, RunJumpAndCrashFollowTheReferenceStepper) {
    ASSERT_NE(StartScene(VantuRunScene()), nullptr);
    Task* task = LoadVantu(0);
    ASSERT_NE(task, nullptr);
    ObjectWork* o = task->objectWork;
    PlayerWork* w = PlayerWorks[0];
    o->pos = {1200.0f, 0.0f, 0.0f};
    o->ang = {0, 0x8000, 0};
    PlayerVelocityOf(task->velocityWork)->target.y = 0x8000;
    for (int i = 0; i < 5; ++i) Step(task);  // the first step falls, the next lands
    ASSERT_NE(o->flags & kPlayerFlagOnGround, 0);
    ASSERT_EQ(o->action, 0);

    VantuReference ref;
    ref.object.ang = o->ang;
    ref.pos = o->pos;
    AnalogInput[0] = {0x8000, 1.0f};
    // The stick's direction in the hero's frame: straight ahead.
    std::vector<int> actions = {o->action};
    float lastForward = 0.0f;
    bool crashed = false;
    float highest = 0.0f;
    for (int step = 1; step < 1200 && !crashed; ++step) {
        const bool press = step == 40;
        const bool hold = step >= 40 && step < 110;
        ControlRecords[0].pressed = press ? input_bits::kA : 0;
        ControlRecords[0].held = hold ? input_bits::kA : 0;
        const bool wasInAir = (ref.object.flags & kPlayerFlagOnGround) == 0;
        Step(task);
        if (actions.back() != o->action) actions.push_back(o->action);
        if (o->action == 16) {
            crashed = true;
            break;
        }
        const bool onGround = (o->flags & kPlayerFlagOnGround) != 0;
        if (press || wasInAir) ref.Air(press, hold);
        else ref.Ground();
        ref.pos.x += ref.V()->velocity.x;
        ref.pos.y += ref.V()->velocity.y;
        ref.pos.z += ref.V()->velocity.z;
        if ((ref.object.flags & kPlayerFlagOnGround) != 0) {
            ref.pos.y = 0.0f;  // the floor holds a runner
        } else if (onGround) {
            // Landed: the floor takes the height and the up speed.
            ref.pos.y = 0.0f;
            ref.work.localSpeed.y = 0.0f;
            ref.V()->velocity.y = 0.0f;
            ref.object.flags = kPlayerFlagOnGround;
        }
        ASSERT_NEAR(o->pos.x, ref.pos.x, 0.001f) << "step " << step;
        ASSERT_NEAR(o->pos.y, ref.pos.y, 0.001f) << "step " << step;
        ASSERT_NEAR(o->pos.z, ref.pos.z, 0.001f) << "step " << step;
        highest = std::fmax(highest, o->pos.y);
        lastForward = ref.work.localSpeed.x;
    }
    ASSERT_TRUE(crashed);
    EXPECT_EQ(actions, (std::vector<int>{0, 1, 6, 1, 16}));
    // Without the held lift the jump would peak near 14.26; with it, far higher.
    EXPECT_GT(highest, 40.0f);
    EXPECT_EQ(w->motion.requested, 24);
    EXPECT_TRUE(PlayedEffect(12300));
    // The crash step's own acceleration is the reference's next ground step.
    ref.Ground();
    EXPECT_NEAR(w->localSpeed.x, -0.3f * ref.work.localSpeed.x, 0.001f) << lastForward;
    EXPECT_LT(w->localSpeed.x, -0.3f * 3.7f);
}

// The board's crash through the exec: riding (76) at forward speed 6 on the
// level floor, the hero meets the wall at x = -150 (which stops runners).
// Square on, the ride crashes (82) with the crash sound and motion 131 (the
// ground's up and the wall's normal a quarter turn apart around the move),
// in front of the wall, on the step it touches it. Met 45 degrees off
// square, the board goes on along the wall (until it leaves the floor's
// side) without a crash.
TEST_F(VantuTest, TheBoardCrashesIntoAWallMetHeadOn) {
    struct Case {
        const char* what;
        int32_t heading;
        bool crash;
    } const cases[] = {
        {"square on", 0x8000, true},
        {"45 degrees off", 0x8000 + 0x2000, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NE(StartScene(VantuRunScene()), nullptr);
        Task* task = LoadVantu(0);
        ASSERT_NE(task, nullptr);
        ObjectWork* o = task->objectWork;
        PlayerWork* w = PlayerWorks[0];
        o->pos = {-60.0f, 0.0f, 0.0f};
        o->ang = {0, c.heading, 0};
        PlayerVelocityOf(task->velocityWork)->target.y = c.heading;
        for (int i = 0; i < 5; ++i) Step(task);
        ASSERT_NE(o->flags & kPlayerFlagOnGround, 0);
        std::memset(SoundChannels, 0, sizeof SoundChannels);
        o->action = 76;
        w->motion.requested = 121;
        w->localSpeed = {6.0f, 0.0f, 0.0f};
        int touching = 0;
        for (int step = 0; step < 60 && o->action == 76; ++step) {
            Step(task);
            if (vxVectorLength(&w->wallNormal) > 0.5f) ++touching;
        }
        EXPECT_GT(touching, 0) << "the wall was reached";
        EXPECT_EQ(o->action == 82, c.crash) << int(o->action);
        EXPECT_EQ(PlayedEffect(12300), c.crash);
        if (c.crash) {
            EXPECT_EQ(touching, 1);
            EXPECT_EQ(w->motion.requested, 131);
            EXPECT_GT(o->pos.x, -150.0f);
        }
        FreeAllTasks();
        SweepDeferredFree(1);
    }
}

// A model list entering models 0 (marked by its root's height) and 21 (the
// quills' row: a root with one child), both chunk models.
std::vector<uint8_t> MarkedModelList(float mark) {
    std::vector<fixture::ObjectNodeSpec> nodes(2);
    nodes[0].model = 0;
    nodes[0].child = 1;
    nodes[0].pos[1] = mark;
    nodes[1].model = 0;
    fixture::ChunkModelSpec model;
    model.radius = 5.0f;
    model.vertexWords = {0x000000FFu};
    model.polygonWords = {0x00FF};
    return PrsCompress(fixture::BuildModelList({{0, 0}, {21, 0}}, nodes, {model}));
}

// Which variant and which files: one-player play always loads the hero or the
// rival; versus play with the slot's alternative byte loads the alternative
// (which has no costume); costume 1 alone loads the costume files, a costume
// above 1 the default ones.
TEST_F(VantuTest, LoadersPickTheVariantAndTheCostumeFiles) {
    tree_.WriteData("VANTUMDL.PRS", MarkedModelList(1.0f));
    tree_.WriteData("VANTU1MDL.PRS", MarkedModelList(2.0f));
    struct Case {
        const char* what;
        Task* (*load)(int32_t);
        uint8_t versus, alt, costume;
        int8_t kind, costumeField;
        float mark;  // 0: no model 0
    };
    const Case cases[] = {
        {"one-player hero", LoadVantu, 0, 1, 1, 0, 0, 1.0f},
        {"versus sprinter", LoadVantu, 1, 1, 1, 8, 0, 0.0f},
        {"versus costume 1", LoadVantu, 1, 0, 1, 0, 1, 2.0f},
        {"versus costume 2", LoadVantu, 1, 0, 2, 0, 0, 1.0f},
        {"one-player rival", LoadKazrel, 0, 1, 0, 1, 0, 0.0f},
        {"versus robot double", LoadKazrel, 1, 1, 0, 12, 0, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TwoPlayerMode = c.versus;
        AltCharacterBytes[0] = c.alt;
        CostumeBytes[0] = c.costume;
        Task* task = c.load(0);
        ASSERT_NE(task, nullptr);
        VantuWork* vantu = Vantu(task);
        EXPECT_EQ(vantu->player.kind, c.kind);
        EXPECT_EQ(vantu->player.costume, c.costumeField);
        EXPECT_EQ(std::string(task->name), "VantuTheSprinter");
        const VxObject* model = CharacterModelTable[0].object;
        if (c.mark == 0.0f) {
            EXPECT_EQ(model, nullptr);
            EXPECT_EQ(vantu->modelList, nullptr);  // a missing file leaves the list null
        } else {
            ASSERT_NE(model, nullptr);
            EXPECT_EQ(model->pos[1], c.mark);
            EXPECT_NE(vantu->deformer, nullptr);  // the quills on model 21's first child
        }
        // The motion table: the variant's model base row in every row.
        const int16_t base = c.kind == 0 ? 0 : c.kind == 8 ? 395 : c.kind == 1 ? 65 : 418;
        EXPECT_EQ(vantu->player.motion.rows[0].modelSlot, base);
        EXPECT_EQ(vantu->player.motion.rows[150].modelSlot, base);
        Step(task);  // a step and a display with null lists do nothing worse
        FreeTask(task);
        SweepDeferredFree(1);
    }
}

// Upgrades: a demo gives exactly the family's first (0x1 hero, 0x10000
// rival) whatever the save data holds; a stage-19 or 42 player 1 outside
// versus play has none while player 0 keeps the saved ones; versus play
// gives the alternatives none.
TEST_F(VantuTest, LoadersSetTheUpgradesByModeAndStage) {
    uint8_t saved[kUpgradeFlagCount];
    std::memcpy(saved, StoryStateBlock, sizeof saved);
    std::memset(StoryStateBlock, 1, kUpgradeFlagCount);
    struct Case {
        const char* what;
        Task* (*load)(int32_t);
        int player;
        int16_t stage;
        uint8_t demo, versus, alt;
        int64_t upgrades;  // -1: not 0
    };
    const Case cases[] = {
        {"demo hero", LoadVantu, 0, 10, 1, 0, 0, 0x1},          {"demo rival", LoadKazrel, 0, 10, 1, 0, 0, 0x10000},
        {"stage 19 player 1", LoadVantu, 1, 19, 0, 0, 0, 0},    {"stage 42 player 1", LoadKazrel, 1, 42, 0, 0, 0, 0},
        {"stage 19 player 0", LoadVantu, 0, 19, 0, 0, 0, -1},   {"stage 10 player 1", LoadVantu, 1, 10, 0, 0, 0, -1},
        {"versus hero", LoadVantu, 0, 10, 0, 1, 0, 0x1},        {"versus sprinter", LoadVantu, 0, 10, 0, 1, 1, 0},
        {"versus robot double", LoadKazrel, 1, 10, 0, 1, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CurrentStage = c.stage;
        DemoMode = c.demo;
        TwoPlayerMode = c.versus;
        AltCharacterBytes[c.player] = c.alt;
        Task* task = c.load(c.player);
        ASSERT_NE(task, nullptr);
        if (c.upgrades < 0) EXPECT_NE(Vantu(task)->player.upgrades, 0u);
        else EXPECT_EQ(Vantu(task)->player.upgrades, uint32_t(c.upgrades));
        FreeTask(task);
        SweepDeferredFree(1);
        AltCharacterBytes[c.player] = 0;
    }
    std::memcpy(StoryStateBlock, saved, sizeof saved);
}

// A hero standing on the run scene's floor at x (settled).
Task* StandingHero(int player, float x) {
    Task* task = LoadVantu(player);
    if (task == nullptr) return nullptr;
    task->objectWork->pos = {x, 0.0f, 40.0f * float(player)};
    return task;
}

// Frozen in FrozenPlayersMask the hero neither acts nor moves but stays in
// the collision pass: a body placed on it is seen as a hit.
TEST_F(VantuTest, AFrozenHeroStaysRegisteredButNeitherActsNorMoves) {
    ASSERT_NE(StartScene(VantuRunScene()), nullptr);
    Task* hero = StandingHero(0, 500.0f);
    ASSERT_NE(hero, nullptr);
    for (int i = 0; i < 5; ++i) Step(hero);
    ASSERT_EQ(hero->objectWork->action, 0);
    // A class-3 sphere on the hero that pushes players.
    Task* ball = CreateTaskWithWorks(kTaskWorkObject, 2, nullptr, "Ball");
    ASSERT_NE(ball, nullptr);
    CollisionShape sphere{};
    sphere.form = kShapeSphere;
    sphere.classMask = 0x01;
    sphere.a = 6.0f;
    ASSERT_NE(CollisionInit(ball, &sphere, 1, 3), 0);
    ball->objectWork->pos = {502.0f, 5.0f, 0.0f};
    CollisionResetAll();
    FrozenPlayersMask = 0x1;
    const VxVector start = hero->objectWork->pos;
    AnalogInput[0] = {0, 1.0f};
    for (int i = 0; i < 20; ++i) {
        ControlRecords[0].pressed = i == 3 ? input_bits::kA : 0;
        ControlRecords[0].held = i >= 3 ? input_bits::kA : 0;
        Step(hero);
        CollisionRegister(ball);
        CollisionPass();
        EXPECT_EQ(hero->objectWork->action, 0) << i;
        EXPECT_EQ(hero->objectWork->pos.x, start.x) << i;
        EXPECT_EQ(hero->objectWork->pos.y, start.y) << i;
        bool seen = false;
        for (const CollisionHit& h : ball->objectWork->collision->hits) seen = seen || h.partner == hero;
        for (const CollisionHit& h : hero->objectWork->collision->hits) seen = seen || h.partner == ball;
        EXPECT_TRUE(seen) << i;
    }
    // Thawed, the same input runs and jumps.
    FrozenPlayersMask = 0;
    ControlRecords[0].pressed = input_bits::kA;
    Step(hero);
    EXPECT_EQ(hero->objectWork->action, 6);
}

// The body's defence and attack (low four bits of its strength, d << 2 | a)
// and the attack sphere, which only the combo finishers 63 and 68 enable.
TEST_F(VantuTest, CollisionStrengthAndTheAttackSphereFollowTheAction) {
    ASSERT_NE(StartScene(VantuRunScene()), nullptr);
    Task* hero = StandingHero(0, 500.0f);
    ASSERT_NE(hero, nullptr);
    for (int i = 0; i < 5; ++i) Step(hero);
    PlayerWork* w = PlayerWorks[0];
    struct Case {
        const char* what;
        uint8_t action;
        uint16_t status;
        uint8_t nibble;
        bool flag4000, sphere;
    };
    const Case cases[] = {
        {"stand", 0, 0, 0x0, false, false},
        {"invincible stand", 0, 0x8000, 0xF, false, false},
        {"invincible bounce", 69, 0x8000, 0xF, true, false},
        {"bounce", 69, 0, 0x6, true, false},
        {"light-speed attack", 60, 0, 0xE, false, false},
        {"light dash", 59, 0, 0xD, false, false},
        {"jet", 87, 0, 0x9, false, false},
        {"combo 62", 62, 0, 0x0, false, false},
        {"finisher 63", 63, 0, 0x0, false, true},
        {"finisher 68", 68, 0, 0x0, false, true},
    };
    // The attack actions leave at once without their button, target or
    // ground: frozen, the machine keeps the action the case set while the
    // exec still sets the strength.
    FrozenPlayersMask = 0x1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        hero->objectWork->action = c.action;
        hero->objectWork->flags = uint16_t(hero->objectWork->flags & ~0x0500);
        w->status = c.status;
        Step(hero);
        const CollisionShape* shapes = hero->objectWork->collision->shapes;
        EXPECT_EQ(shapes[0].strength, 0xE0 | c.nibble);
        EXPECT_EQ((shapes[0].flags & 0x4000) != 0, c.flag4000);
        EXPECT_EQ((shapes[1].flags & 0x10) == 0, c.sphere);
        EXPECT_EQ(shapes[1].a, 7.0f);
    }
}

// Landing with the stick pointing away from the facing while still moving
// forward skids (12, motion 18); with the stick ahead the hero runs on (1).
TEST_F(VantuTest, LandingWithTheStickAwaySkids) {
    ASSERT_NE(StartScene(VantuRunScene()), nullptr);
    for (const bool away : {true, false}) {
        SCOPED_TRACE(away ? "stick away" : "stick ahead");
        Task* hero = StandingHero(0, 500.0f);
        ASSERT_NE(hero, nullptr);
        for (int i = 0; i < 5; ++i) Step(hero);
        ObjectWork* o = hero->objectWork;
        PlayerWork* w = PlayerWorks[0];
        o->pos.y = 0.5f;
        o->action = 10;
        o->flags = 0;
        w->localSpeed = {1.0f, 0.0f, 0.0f};
        AnalogInput[0] = {away ? 0x8000 : 0, 1.0f};
        int steps = 0;
        while (o->action == 10 && steps++ < 60) Step(hero);
        if (away) {
            EXPECT_EQ(o->action, 12);
            EXPECT_EQ(w->motion.requested, 18);
        } else {
            EXPECT_EQ(o->action, 1);
        }
        AnalogInput[0] = {};
        FreeTask(hero);
        SweepDeferredFree(1);
    }
}

// On stage 40 player 1 runs with the second gravity, player 0 with the
// first, in the same frame; the first is back after player 1's step.
TEST_F(VantuTest, PlayerOneOnStageFortyFallsAlongTheSecondGravity) {
    ASSERT_NE(StartScene(VantuRunScene()), nullptr);
    CurrentStage = 40;
    Task* heroes[2] = {StandingHero(0, 300.0f), StandingHero(1, 600.0f)};
    ASSERT_NE(heroes[0], nullptr);
    ASSERT_NE(heroes[1], nullptr);
    // The second direction along +x: angle X 0, angle Z 0x4000.
    Gravity.direction2 = {1.0f, 0.0f, 0.0f};
    Gravity.extra[0] = 0;
    Gravity.extra[1] = 0x4000;
    for (Task* t : heroes) {
        t->objectWork->pos.y = 500.0f;  // far above the floor
        t->objectWork->action = 10;
        t->objectWork->flags = 0;
    }
    for (int i = 0; i < 10; ++i)
        for (Task* t : heroes) {
            Step(t);
            EXPECT_EQ(Gravity.direction.y, -1.0f);
        }
    const VxVector& v0 = PlayerVelocityOf(heroes[0]->velocityWork)->velocity;
    const VxVector& v1 = PlayerVelocityOf(heroes[1]->velocityWork)->velocity;
    EXPECT_LT(v0.y, -0.5f);
    EXPECT_NEAR(v0.x, 0.0f, 1e-4f);
    EXPECT_GT(v1.x, 0.5f);
    EXPECT_NEAR(v1.y, 0.0f, 1e-4f);
}

// Requests: a spring (4) while carrying a throwable keeps it (30), a path
// run (1) drops it first (2); 17 only sets automatic steering; the restart
// (36) stands the hero with status 0xC003 cleared.
TEST_F(VantuTest, RequestsWhileCarryingAndTheRestart) {
    ASSERT_NE(StartScene(VantuRunScene()), nullptr);
    Task* hero = StandingHero(0, 500.0f);
    ASSERT_NE(hero, nullptr);
    for (int i = 0; i < 5; ++i) Step(hero);
    ObjectWork* o = hero->objectWork;
    PlayerWork* w = PlayerWorks[0];
    Task* box = CreateTaskWithWorks(kTaskWorkObject | kTaskWorkVelocity, 2, nullptr, "Box");
    ASSERT_NE(box, nullptr);
    box->objectWork->kind = 10;  // a throwable object
    auto carry = [&] {
        o->action = 21;
        o->flags = uint16_t(o->flags | kPlayerFlagCarrying);
        w->carriedObject = box;
        box->objectWork->flags = 0x8000;
    };
    struct Case {
        const char* what;
        bool carrying;
        uint8_t code;
        uint8_t action;
        bool keeps;
    };
    const Case cases[] = {{"spring carrying", true, 4, 30, true},
                          {"path run carrying", true, 1, 2, false},
                          {"spring", false, 4, 7, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        o->action = 0;
        o->flags = uint16_t(o->flags & ~kPlayerFlagCarrying);
        w->carriedObject = nullptr;
        if (c.carrying) carry();
        RequestPlayerAction(0, c.code, 0);
        // Held: the box is the first hit of the hero's record, so the end of
        // the step keeps it.
        if (c.carrying) o->collision->hits[0] = {0, 0, 0, box};
        Step(hero);
        EXPECT_EQ(o->action, c.action);
        EXPECT_EQ((o->flags & kPlayerFlagCarrying) != 0, c.keeps);
        EXPECT_EQ(w->carriedObject == box, c.keeps);
    }
    // 17 never changes the action.
    o->action = 1;
    o->flags = uint16_t(o->flags & ~0x2800);
    w->carriedObject = nullptr;
    w->localSpeed.x = 0.5f;
    RequestPlayerAction(0, 17, 0);
    ApplyVantuActionRequest(Vantu(hero), o, hero->velocityWork, w);
    EXPECT_EQ(o->action, 1);
    EXPECT_NE(o->flags & kPlayerFlagAutoRun, 0);
    // 36: the restart.
    o->action = 10;
    o->flags = uint16_t(o->flags | 0x003C);
    w->status = 0xC003;
    RequestPlayerAction(0, 36, 0);
    EXPECT_EQ(ApplyVantuActionRequest(Vantu(hero), o, hero->velocityWork, w), 1);
    EXPECT_EQ(o->action, 0);
    EXPECT_EQ(w->status & kPlayerStatusRestartClear, 0);
    EXPECT_EQ(o->flags & 0x003C, 0);
}

// The action button standing with nothing in reach: the ring holds the
// filler 3 then 42, so a press does nothing, unless 42 is selected.
TEST_F(VantuTest, TheActionButtonTakesFortyTwoOnlyWhenSelected) {
    ASSERT_NE(StartScene(VantuRunScene()), nullptr);
    for (const int8_t selected : {int8_t(0), int8_t(42)}) {
        SCOPED_TRACE(int(selected));
        Task* hero = StandingHero(0, 500.0f);
        ASSERT_NE(hero, nullptr);
        for (int i = 0; i < 5; ++i) Step(hero);
        ASSERT_EQ(hero->objectWork->action, 0);
        PlayerWorks[0]->offeredAction = selected;
        ControlRecords[0].pressed = input_bits::kX;
        ControlRecords[0].held = input_bits::kX;
        Step(hero);
        EXPECT_EQ(hero->objectWork->action, selected == 42 ? 42 : 0);
        if (selected == 42) EXPECT_EQ(PlayerWorks[0]->motion.requested, 72);
        ControlRecords[0] = {};
        std::memset(ActionButtons, 0, sizeof ActionButtons);
        FreeTask(hero);
        SweepDeferredFree(1);
    }
}

// No loader block outlives the stage (the action window the loader opens is
// the HUD's and goes with the stage's tasks); the robot double has no quills.
TEST_F(VantuTest, NothingTheLoaderMadeOutlivesTheStage) {
    tree_.WriteData("VANTUMDL.PRS", MarkedModelList(1.0f));
    SweepDeferredFree(1);
    const size_t before = GameBlocksHeld();
    for (const int8_t kind : {0, 8, 1, 12}) {
        SCOPED_TRACE(int(kind));
        TwoPlayerMode = kind == 8 || kind == 12 ? 1 : 0;
        AltCharacterBytes[0] = TwoPlayerMode;
        Task* task = kind == 0 || kind == 8 ? LoadVantu(0) : LoadKazrel(0);
        ASSERT_NE(task, nullptr);
        ASSERT_EQ(Vantu(task)->player.kind, kind);
        if (kind == 0) EXPECT_NE(Vantu(task)->deformer, nullptr);
        if (kind == 12) EXPECT_EQ(Vantu(task)->deformer, nullptr);
        for (int i = 0; i < 3; ++i) Step(task);
        FreeAllTasks();
        SweepDeferredFree(1);
        EXPECT_EQ(GameBlocksHeld(), before);
        EXPECT_EQ(PlayerWorks[0], nullptr);
        EXPECT_EQ(CharacterModelTable[0].object, nullptr);
    }
}

// With a device and the hero's texture archive: on stage 3 during play each
// release keeps the hero's texture list loaded, but as one stage-owned list
// however often the hero is released; the stage release frees it.
class VantuTexturesTest : public rendertest::RenderDeviceTest {
protected:
    void SetUp() override {
        rendertest::RenderDeviceTest::SetUp();
        InstallAllocatorTable();
        vxInitTextureTable(table_.data());
        vxInitTextureInfoPool(pool_);
        vxLoadedTextureCount = 0;
        vxRenderState = &vxRenderStates[0];
        InitPlayerCommon();
    }
    void TearDown() override {
        FreeAllTasks();
        ReleaseVantuStageTexlist();
        SweepDeferredFree(1);
        vxReleaseAllTextures();
        CurrentStage = 0;
        SequenceState = 0;
        rendertest::RenderDeviceTest::TearDown();
    }
    testtree::ResourceTree tree_;
    // Texture list entries refer to the table's entries: below 4 GiB.
    lowtest::LowVector<VxTexTableEntry> table_ = lowtest::LowVector<VxTexTableEntry>(kVxTextureTableSize);
    VxTexInfo pool_[kVxTextureTableSize];
};

TEST_F(VantuTexturesTest, ReleasesOnStageThreeKeepOneTextureListForTheStage) {
    std::vector<fixture::ArchiveTexture> textures(2);
    for (int i = 0; i < 2; ++i) {
        textures[i].name = "vantu" + std::to_string(i);
        textures[i].globalIndex = 7000u + uint32_t(i);
        std::vector<uint16_t> px(16, uint16_t(0x8000 | (0x1F << (5 * i))));
        textures[i].chunk = fixture::GvrChunk(5, false, 4, 4, fixture::GvrTileRgb5a3(px, 4, 4));
    }
    tree_.WriteData("VANTUTEX.prs", PrsCompress(fixture::TextureArchive(false, 8, textures)));
    SweepDeferredFree(1);
    const size_t before = GameBlocksHeld();
    // Elsewhere (or outside play) a release keeps nothing.
    for (const int16_t state : {int16_t(0), int16_t(16)}) {
        CurrentStage = state == 0 ? 3 : 4;
        SequenceState = state;
        Task* task = LoadVantu(0);
        ASSERT_NE(task, nullptr);
        ASSERT_NE(reinterpret_cast<VantuWork*>(task->userWork)->texlist, nullptr);
        EXPECT_EQ(reinterpret_cast<VantuWork*>(task->userWork)->texlist->count, 2u);
        FreeAllTasks();
        SweepDeferredFree(1);
        EXPECT_EQ(VantuStageTexlist, nullptr);
        EXPECT_EQ(GameBlocksHeld(), before);
    }
    CurrentStage = 3;
    SequenceState = 16;
    VxTexlist* kept = nullptr;
    size_t held = 0;
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        ASSERT_NE(LoadVantu(0), nullptr);
        FreeAllTasks();
        SweepDeferredFree(1);
        ASSERT_NE(VantuStageTexlist, nullptr);
        EXPECT_EQ(VantuStageTexlist->count, 2u);
        if (round == 0) {
            kept = VantuStageTexlist;
            held = GameBlocksHeld();
            EXPECT_GT(held, before);
        }
        EXPECT_EQ(VantuStageTexlist, kept);
        EXPECT_EQ(GameBlocksHeld(), held);
    }
    ReleaseVantuStageTexlist();
    SweepDeferredFree(1);
    EXPECT_EQ(VantuStageTexlist, nullptr);
    EXPECT_EQ(GameBlocksHeld(), before);
}

}  // namespace
