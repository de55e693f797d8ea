// The digger family: the loaders (variant, costume files, deformers, the bat's
// overlay, upgrades), the exec (second gravity, held actions, the area limit),
// the request dispatch and the bat's wing overlay.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "port/qtx_path.h"
#include "port/vx_deform.h"
#include "port/vx_texlist.h"
#include "src/land/c_colli.h"
#include "src/figure/brakkon/brakkon.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/land_table.h"
#include "src/land/land.h"
#include "src/kernel/main_gc.h"
#include "src/kernel/mode.h"
#include "src/player/player.h"
#include "src/player/player_actions.h"
#include "src/player/player_flags.h"
#include "src/player/player_input.h"
#include "src/player/player_miss.h"
#include "src/player/player_physics.h"
#include "src/player/playerload.h"
#include "src/player/playersub.h"
#include "src/sound/sound.h"
#include "support/land_scene.h"
#include "tools/fixture/prs_compress.h"
#include "tools/fixture/sample_brakkon.h"

namespace {

using namespace landtest;

// A level floor at y = 0 over x -300..300, z -100..100.
fixture::LandTableSpec BrakkonFloorScene() {
    fixture::LandTableSpec t;
    t.models = {FlatQuad(-300, 300, -100, 100, 0), FlatQuad(-100, 100, -100, 100, -50)};
    // Entry 1 is no land at all: the model of the test's movement area.
    t.entries = {Entry({0, 0, 0}, 450, kLandSolid, 0), Entry({0, -50, 0}, 150, 0, 1)};
    t.visibleCount = 0;
    return t;
}

class BrakkonTest : public LandTestBase {
protected:
    void SetUp() override {
        LandTestBase::SetUp();
        CurrentStage = 10;
        TwoPlayerMode = 0;
        DemoMode = 0;
        GameMainState = 0;
        SunglassesMask = 0;
        CurrentDeathZoneList = nullptr;
        std::memset(AltCharacterBytes, 0, sizeof AltCharacterBytes);
        std::memset(CostumeBytes, 0, sizeof CostumeBytes);
        std::memset(AnalogInput, 0, sizeof AnalogInput);
        std::memset(ControlRecords, 0, sizeof ControlRecords);
        std::memset(ActionButtons, 0, sizeof ActionButtons);
        const std::string data = tree_.Root() + "/resource/gd_PC";
        std::filesystem::create_directories(data);
        std::string error;
        ASSERT_TRUE(fixture::WriteSampleBrakkon(data, &error)) << error;
        // The texture archives again, each with its own number of textures
        // so that a list tells which file it came from.
        for (size_t i = 0; i < kArchives.size(); ++i)
            tree_.WriteData(std::string(kArchives[i]) + ".PRS",
                            PrsCompress(fixture::BrakkonTextureArchive("t", 62000 + 10 * uint32_t(i), int(i) + 1)));
        // The alternatives' files, written for these tests only.
        tree_.WriteData("NAVIKMDL.PRS", PrsCompress(fixture::BrakkonDiggerAltModelList()));
        tree_.WriteData("SELKO0MDL.PRS", PrsCompress(fixture::BrakkonBatAltModelList()));
        tree_.WriteData("NAVIKMTN.PRS", PrsCompress(fixture::BrakkonMotionList(false)));
        tree_.WriteData("SELKO0MTN.PRS", PrsCompress(fixture::BrakkonMotionList(false)));
    }
    void TearDown() override {
        CollisionResetAll();
        CollisionPass();
        FreeAllTasks();
        SweepDeferredFree(1);
        vxReleaseAllTextures();
        CurrentStage = 0;
        TwoPlayerMode = 0;
        DemoMode = 0;
        GameMainState = 0;
        SunglassesMask = 0;
        CurrentDeathZoneList = nullptr;
        std::memset(AltCharacterBytes, 0, sizeof AltCharacterBytes);
        std::memset(CostumeBytes, 0, sizeof CostumeBytes);
        std::memset(AnalogInput, 0, sizeof AnalogInput);
        std::memset(ControlRecords, 0, sizeof ControlRecords);
        std::memset(ActionButtons, 0, sizeof ActionButtons);
        LandTestBase::TearDown();
    }
    static BrakkonWork* Work(Task* task) { return reinterpret_cast<BrakkonWork*>(task->userWork); }
    // The archive a list was loaded from, by its texture count.
    static std::string ArchiveOf(const VxTexlist* list) {
        if (list == nullptr || list->count == 0 || list->count > kArchives.size()) return "";
        return kArchives[list->count - 1];
    }
    static inline const std::vector<const char*> kArchives = {
        "BRAKKTEX",    "BBRAKKTEX", "HBRAKKTEX", "XBRAKKTEX", "VELISSETEX", "BVELISSETEX", "HVELISSETEX",
        "XVELISSETEX", "K_EFFTEX",  "R_EFFTEX",  "NAVIKTEX",  "SELKO0TEX",  "S0_EFFTEX"};
    static void Step(Task* task) {
        const VxVector& p = task->objectWork->pos;
        LandCollectNear(p.x, p.y, p.z, 200.0f);
        SoundListeners[0] = p;
        UpdateActionButtonBytes();
        task->exec(task);
    }
    static void Free(Task* task) {
        FreeTask(task);
        SweepDeferredFree(1);
    }
};

// Which member and which files: one-player play loads the normal files
// whatever the alternative and costume bytes hold; versus play with the
// alternative byte loads the alternative (its costume ignored), a costume the
// "B", "H" or "X" files (any value above 2 is costume 3). The bat's second
// head deformer needs a costume byte of 0 in any mode; costume 2 has no
// deformer B; its overlay starts at 209 with costume 1, else 207.
TEST_F(BrakkonTest, LoadersPickTheMemberTheFilesAndTheDeformers) {
    struct Case {
        const char* what;
        Task* (*load)(int32_t);
        uint8_t versus, alt, costume;
        int8_t kind, costumeField;
        const char* texlist;
        const char* effects;
        bool a2, a, b;
        int16_t overlayState;
        int32_t overlayMotion;
    };
    const Case cases[] = {
        {"one-player digger", LoadBrakkon, 0, 1, 1, 4, 0, "BRAKKTEX", "K_EFFTEX", false, false, true, 0, 0},
        {"versus alternative", LoadBrakkon, 1, 1, 2, 15, 0, "NAVIKTEX", "K_EFFTEX", false, false, true, 0, 0},
        {"versus costume 1", LoadBrakkon, 1, 0, 1, 4, 1, "BBRAKKTEX", "K_EFFTEX", false, false, true, 0, 0},
        {"versus costume 7", LoadBrakkon, 1, 0, 7, 4, 3, "XBRAKKTEX", "K_EFFTEX", false, false, true, 0, 0},
        {"one-player bat", LoadVelisse, 0, 0, 0, 5, 0, "VELISSETEX", "R_EFFTEX", true, true, true, 3, 207},
        {"stale costume 1", LoadVelisse, 0, 0, 1, 5, 0, "VELISSETEX", "R_EFFTEX", false, true, true, 3, 207},
        {"versus bat costume 1", LoadVelisse, 1, 0, 1, 5, 1, "BVELISSETEX", "R_EFFTEX", false, true, true, 3, 209},
        {"versus bat costume 2", LoadVelisse, 1, 0, 2, 5, 2, "HVELISSETEX", "R_EFFTEX", false, true, false, 3, 207},
        {"versus bat alternative", LoadVelisse, 1, 1, 1, 16, 0, "SELKO0TEX", "S0_EFFTEX", false, false, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TwoPlayerMode = c.versus;
        AltCharacterBytes[0] = c.alt;
        CostumeBytes[0] = c.costume;
        Task* task = c.load(0);
        ASSERT_NE(task, nullptr);
        BrakkonWork* b = Work(task);
        EXPECT_EQ(std::string(task->name), "BrakkonTheDigger");
        EXPECT_EQ(task->exec, BrakkonTheDigger);
        EXPECT_EQ(b->player.kind, c.kind);
        EXPECT_EQ(b->player.characterId, c.kind == 15 ? 4 : c.kind == 16 ? 5 : c.kind);
        EXPECT_EQ(b->player.costume, c.costumeField);
        EXPECT_EQ(ArchiveOf(b->texlist), c.texlist);
        EXPECT_EQ(ArchiveOf(b->effectTexlist), c.effects);
        EXPECT_NE(b->modelList, nullptr);
        EXPECT_NE(b->motionList, nullptr);
        EXPECT_EQ(b->deformerA2 != nullptr, c.a2);
        EXPECT_EQ(b->deformerA != nullptr, c.a);
        EXPECT_EQ(b->deformerB != nullptr, c.b);
        if (b->deformerB != nullptr) {
            EXPECT_EQ(b->deformerB->kind, c.kind == 5 ? 17 : 15);
            EXPECT_FLOAT_EQ(b->deformerB->factor, 0.4f);
            EXPECT_EQ(b->deformerB->phaseStep, 1024);
        }
        if (b->deformerA != nullptr) {
            EXPECT_EQ(b->deformerA->kind, 13);
            EXPECT_EQ(b->deformerA->frequency, 12288);
        }
        EXPECT_EQ(b->overlayState, c.overlayState);
        EXPECT_EQ(b->overlayMotion, c.overlayMotion);
        // The rows: row n plays slot n on the member's model slot.
        const int16_t model = c.kind == 4 ? 142 : c.kind == 5 ? 171 : c.kind == 15 ? 483 : 504;
        EXPECT_EQ(b->player.motion.rows[0].modelSlot, model);
        EXPECT_EQ(b->player.motion.rows[216].modelSlot, model);
        EXPECT_EQ(b->player.motion.rows[150].motionSlot, 150);
        // The body shape takes the physics block's radius.
        ASSERT_NE(task->objectWork->collision, nullptr);
        EXPECT_EQ(task->objectWork->collision->shapeCount, 5);
        EXPECT_FLOAT_EQ(task->objectWork->collision->shapes[0].a, b->player.physics.bodyRadius);
        Free(task);
        AltCharacterBytes[0] = 0;
        CostumeBytes[0] = 0;
    }
}

// The shapes of every member, as the family's table gives them.
TEST_F(BrakkonTest, CollisionTableHoldsTheBodyAndFourDisabledSpheres) {
    struct Row {
        uint8_t form, classMask, strength;
        uint16_t flags;
        float cy, a, b, c;
    };
    const Row rows[5] = {{kShapePlayerBody, 0x07, 0xE0, 0x420, 1.0f, 4.0f, 4.0f, 0.65f},
                         {kShapeSphere, 0x72, 0xE9, 0x430, 0.0f, 8.0f, 0.0f, 0.0f},
                         {kShapeSphere, 0x72, 0xE9, 0x430, 0.0f, 4.5f, 0.0f, 0.0f},
                         {kShapeSphere, 0x72, 0xE0, 0x430, 0.0f, 2.75f, 0.0f, 0.0f},
                         {kShapeSphere, 0x72, 0xED, 0x430, 0.0f, 30.0f, 0.0f, 0.0f}};
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        const CollisionShape& s = BrakkonCollisionTable[i];
        EXPECT_EQ(s.kind, 0);
        EXPECT_EQ(s.form, rows[i].form);
        EXPECT_EQ(s.classMask, rows[i].classMask);
        EXPECT_EQ(s.strength, rows[i].strength);
        EXPECT_EQ(s.flags, rows[i].flags);
        EXPECT_EQ(s.centre.y, rows[i].cy);
        EXPECT_EQ(s.a, rows[i].a);
        EXPECT_EQ(s.b, rows[i].b);
        EXPECT_EQ(s.c, rows[i].c);
    }
}

// Upgrades: a demo gives exactly the claws (digger) or the nails (bat);
// versus play the same plus the gloves or boots on stage 44; one-player play
// keeps the saved ones except for player 1 on stage 33, which has none.
TEST_F(BrakkonTest, LoadersSetTheUpgradesByModeAndStage) {
    uint8_t saved[kUpgradeFlagCount];
    std::memcpy(saved, StoryStateBlock, sizeof saved);
    std::memset(StoryStateBlock, 1, kUpgradeFlagCount);
    struct Case {
        const char* what;
        Task* (*load)(int32_t);
        int player;
        int16_t stage;
        uint8_t demo, versus;
        int64_t upgrades;  // -1: not 0
    };
    const Case cases[] = {
        {"demo digger", LoadBrakkon, 0, 10, 1, 0, 0x400},
        {"demo bat", LoadVelisse, 0, 10, 1, 0, 0x2000000},
        {"versus digger", LoadBrakkon, 0, 10, 0, 1, 0x400},
        {"versus digger stage 44", LoadBrakkon, 1, 44, 0, 1, 0x1400},
        {"versus bat stage 44", LoadVelisse, 0, 44, 0, 1, 0xA000000},
        {"stage 33 player 1", LoadBrakkon, 1, 33, 0, 0, 0},
        {"stage 33 player 0", LoadBrakkon, 0, 33, 0, 0, -1},
        {"stage 10 player 1", LoadVelisse, 1, 10, 0, 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CurrentStage = c.stage;
        DemoMode = c.demo;
        TwoPlayerMode = c.versus;
        Task* task = c.load(c.player);
        ASSERT_NE(task, nullptr);
        if (c.upgrades < 0) EXPECT_NE(Work(task)->player.upgrades, 0u);
        else EXPECT_EQ(Work(task)->player.upgrades, uint32_t(c.upgrades));
        Free(task);
    }
    std::memcpy(StoryStateBlock, saved, sizeof saved);
}

// A digger standing on the floor at (x, 0, z), settled by a few steps.
Task* StandingDigger(int player, float x, float z) {
    Task* task = LoadBrakkon(player);
    if (task == nullptr) return nullptr;
    task->objectWork->pos = {x, 0.0f, z};
    return task;
}

// Stages 40 and 50: player 1 falls along the second gravity set, player 0
// along the first; the swap does not outlive player 1's step.
TEST_F(BrakkonTest, PlayerOneFallsAlongTheSecondGravityOnStagesFortyAndFifty) {
    ASSERT_NE(StartScene(BrakkonFloorScene()), nullptr);
    for (int16_t stage : {int16_t(40), int16_t(50)}) {
        SCOPED_TRACE(stage);
        CurrentStage = stage;
        Gravity.direction2 = {1.0f, 0.0f, 0.0f};
        Gravity.extra[0] = 0;
        Gravity.extra[1] = 0x4000;
        const GravityState before = Gravity;
        Task* p0 = LoadBrakkon(0);
        Task* p1 = LoadBrakkon(1);
        ASSERT_NE(p0, nullptr);
        ASSERT_NE(p1, nullptr);
        p0->objectWork->pos = {0.0f, 150.0f, 0.0f};
        p1->objectWork->pos = {0.0f, 150.0f, 50.0f};
        for (int i = 0; i < 20; ++i) {
            Step(p0);
            Step(p1);
            EXPECT_EQ(Gravity.direction.y, before.direction.y);
            EXPECT_EQ(Gravity.angleZ, before.angleZ);
        }
        EXPECT_LT(p0->objectWork->pos.y, 145.0f);
        EXPECT_NEAR(p0->objectWork->pos.x, 0.0f, 0.01f);
        EXPECT_GT(p1->objectWork->pos.x, 5.0f);
        // Falling sideways, the body turns toward the gravity about its centre:
        // the position rises by the centre height.
        EXPECT_NEAR(p1->objectWork->pos.y, 150.0f + Work(p1)->player.physics.centreHeight, 0.5f);
        Free(p0);
        Free(p1);
    }
}

// Held by an object (actions 55 and 57) the machine does not run: no request
// is taken, the immunity timer does not count and invincibility does not set
// the hurt flag; a next action of 36 stands the digger and clears its status
// bits 0-1 and 14-15.
TEST_F(BrakkonTest, HeldByAnObjectItNeitherTakesRequestsNorCountsUntilReleased) {
    ASSERT_NE(StartScene(BrakkonFloorScene()), nullptr);
    for (uint8_t held : {uint8_t(55), uint8_t(57)}) {
        SCOPED_TRACE(int(held));
        Task* task = StandingDigger(0, 0.0f, 0.0f);
        ASSERT_NE(task, nullptr);
        ObjectWork* o = task->objectWork;
        PlayerWork* w = &Work(task)->player;
        for (int i = 0; i < 3; ++i) Step(task);
        o->action = held;
        w->status = 0xC003;
        PlayerImmunityTimer(o) = 5;
        for (int i = 0; i < 4; ++i) {
            PushActionRequest(w, 42);
            ControlRecords[0].pressed = input_bits::kB;
            Step(task);
            EXPECT_EQ(o->action, held);
            EXPECT_EQ(PlayerImmunityTimer(o), 5);
            EXPECT_EQ(o->flags & kPlayerFlagHurt, 0);
        }
        // Released without a press (a press would punch from standing).
        ControlRecords[0].pressed = 0;
        o->nextAction = kPlayerActionRestartRequest;
        Step(task);
        EXPECT_EQ(o->action, 0);
        EXPECT_EQ(w->status & kPlayerStatusRestartClear, 0);
        // Free again, the machine counts the timer down.
        PlayerImmunityTimer(o) = 5;
        w->status = 0;
        Step(task);
        EXPECT_EQ(PlayerImmunityTimer(o), 4);
        Free(task);
    }
}

// The request dispatch: the offered action wins when it is in the ring, else
// the ring's first entry; on stage 90 a first 71, 74 or 77 is ignored;
// without the button nothing is taken, except a queued 61 in the drill dive.
TEST_F(BrakkonTest, RequestDispatchTakesTheOfferedOrTheFirstRequest) {
    Task* task = LoadBrakkon(0);
    ASSERT_NE(task, nullptr);
    ObjectWork* o = task->objectWork;
    PlayerVelocityWork* v = task->velocityWork;
    BrakkonWork* b = Work(task);
    PlayerWork* w = &b->player;
    struct Case {
        const char* what;
        int16_t stage;
        uint8_t action;
        bool button;
        std::vector<int8_t> ring;
        int8_t offered;
        int32_t taken;
        int8_t remembered;   // -1: not checked
        uint8_t nextAction;  // the action after the call
    };
    const Case cases[] = {
        {"offered 42 behind 71", 10, 0, true, {71, 42}, 42, 1, 42, 42},
        {"first entry without offer", 10, 0, true, {42, 71}, 0, 1, 42, 42},
        {"stage 90 ignores a first 71", 90, 0, true, {71, 42}, 0, 0, -1, 0},
        {"stage 90 ignores a first 74", 90, 0, true, {74}, 0, 0, -1, 0},
        {"stage 90 ignores a first 77", 90, 0, true, {77}, 0, 0, -1, 0},
        {"stage 90 takes the offered 42", 90, 0, true, {71, 42}, 42, 1, 42, 42},
        {"stage 10 takes 71: the punch", 10, 0, true, {71}, 0, 1, 71, 71},
        {"no button", 10, 0, false, {42}, 42, 0, -1, 0},
        {"no button, 61 in the drill dive", 10, 78, false, {3, 61}, 0, 1, 61, 61},
        {"no button, 61 elsewhere", 10, 0, false, {61}, 0, 0, -1, 0},
        {"the filler 3", 10, 0, true, {3}, 0, 0, -1, 0},
        {"empty ring", 10, 0, true, {}, 0, 0, -1, 0},
        {"50", 10, 0, true, {50}, 0, 1, 50, 50},
        {"86", 10, 0, true, {86}, 0, 1, 86, 86},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CurrentStage = c.stage;
        o->action = c.action;
        w->requestCount = 0;
        for (int8_t r : c.ring) PushActionRequest(w, r);
        w->offeredAction = c.offered;
        w->actionBytes[0] = -1;
        w->localSpeed = {1.0f, 0.0f, 0.0f};
        ActionButtons[0].actionPressed = c.button ? 1 : 0;
        EXPECT_EQ(TakeBrakkonActionRequest(o, v, w, b), c.taken);
        if (c.remembered >= 0) {
            EXPECT_EQ(w->actionBytes[0], c.remembered);
        }
        EXPECT_EQ(o->action, c.nextAction);
        if (c.nextAction == 86) {
            EXPECT_EQ(w->localSpeed.x, 0.0f);
        }
    }
    Free(task);
}

// The prologue queues 42 in action 0 behind the punch (71, which leaves the
// ring never empty there, so no filler 3), and the sunglasses (82) for a
// digger with bit 0x800 or a bat with 0x4000000 that does not wear them yet.
TEST_F(BrakkonTest, StandingQueuesFortyTwoAndTheSunglasses) {
    ASSERT_NE(StartScene(BrakkonFloorScene()), nullptr);
    struct Case {
        const char* what;
        Task* (*load)(int32_t);
        uint32_t upgrades;
        uint8_t wearing;
        std::vector<int8_t> ring;
    };
    const Case cases[] = {
        {"digger", LoadBrakkon, 0x400, 0, {71, 42}},
        {"digger with sunglasses", LoadBrakkon, 0x800, 0, {71, 42, 82}},
        {"digger wearing them", LoadBrakkon, 0x800, 1, {71, 42}},
        {"digger with the bat's scope bit", LoadBrakkon, 0x4000000, 0, {71, 42}},
        {"bat with the scope", LoadVelisse, 0x4000000, 0, {71, 42, 82}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Task* task = c.load(0);
        ASSERT_NE(task, nullptr);
        BrakkonWork* b = Work(task);
        b->player.upgrades = c.upgrades;
        SunglassesMask = c.wearing;
        task->objectWork->action = 0;
        b->player.requestCount = 0;
        BrakkonActionStep(task->objectWork, task->velocityWork, &b->player, b);
        std::vector<int8_t> ring(b->player.requests, b->player.requests + b->player.requestCount);
        EXPECT_EQ(ring, c.ring);
        Free(task);
    }
}

// The bat asks for the ride (86) while she stands on an object of kind 25:
// an object found by this frame's resting hit, or the owner of the moving
// land she stood on in her last move (the contact pass starts each frame
// without it, and the move sets it only after the check). Another kind, a
// solid switched off, or a still land gives no request.
TEST_F(BrakkonTest, TheBatAsksForTheRideOnTheMovingLandOfAKind25Object) {
    ASSERT_NE(StartScene(BrakkonFloorScene()), nullptr);
    Task* task = LoadVelisse(0);
    ASSERT_NE(task, nullptr);
    BrakkonWork* b = Work(task);
    Task* ferry = CreateTaskWithWorks(kTaskWorkObject, 2, nullptr, "ferry back");
    ASSERT_NE(ferry, nullptr);
    VxObject back{};
    ASSERT_NE(AddDynamicCollision(kLandMoving | kLandSolid, ferry, &back), 256);
    VxObject still{};
    struct Case {
        const char* what;
        uint8_t kind;
        uint16_t solidFlag;
        void* floor;
        bool asks;
    } cases[] = {
        {"on the ferry's back", 25, 0x100, &back, true}, {"on another kind's back", 24, 0x100, &back, false},
        {"on a back switched off", 25, 0, &back, false}, {"on land of no owner", 25, 0x100, &still, false},
        {"on nothing", 25, 0x100, nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ferry->objectWork->kind = c.kind;
        ferry->objectWork->flags = c.solidFlag;
        task->objectWork->action = 0;
        task->objectWork->flags = uint16_t(task->objectWork->flags | kPlayerFlagOnGround);
        b->player.objectUnder = nullptr;
        b->player.lastFloor = c.floor;
        b->player.requestCount = 0;
        CheckBrakkonRideRequest(task->objectWork, &b->player);
        const std::vector<int8_t> ring(b->player.requests, b->player.requests + b->player.requestCount);
        EXPECT_EQ(std::count(ring.begin(), ring.end(), int8_t(86)), c.asks ? 1 : 0);
    }
    RemoveDynamicCollision(ferry, &back);
    FreeTask(ferry);
    Free(task);
}

// The bat's wing overlay: the wanted row is 205 for the gliding and falling
// motions, else 209 with costume 1 and 207; a change blends over 20 steps of
// 0.05 from the old row's motions (node and shape slots) to the new ones,
// then the new row plays at 0.3 (row 205) or 0.05 a step, wrapping by its
// frame count.
TEST_F(BrakkonTest, WingOverlayBlendsForTwentyStepsWhenItsRowChanges) {
    for (int motion : {15, 16, 17, 67, 68, 105, 107, 179, 180}) {
        EXPECT_EQ(BrakkonWantedOverlayRow(motion, 0), 205) << motion;
        EXPECT_EQ(BrakkonWantedOverlayRow(motion, 1), 205) << motion;
    }
    for (int motion : {0, 1, 14, 18, 66, 106, 178, 181}) {
        EXPECT_EQ(BrakkonWantedOverlayRow(motion, 0), 207) << motion;
        EXPECT_EQ(BrakkonWantedOverlayRow(motion, 1), 209) << motion;
        EXPECT_EQ(BrakkonWantedOverlayRow(motion, 2), 207) << motion;
    }
    Task* task = LoadVelisse(0);
    ASSERT_NE(task, nullptr);
    BrakkonWork* b = Work(task);
    PlayerWork* w = &b->player;
    ASSERT_NE(CharacterMotionTable[205].motion, nullptr);
    ASSERT_NE(CharacterMotionTable[208].motion, nullptr);
    w->motion.current = 0;
    StepBrakkonWingOverlay(w, b);  // row 207 plays
    EXPECT_EQ(b->overlayState, 3);
    EXPECT_NEAR(b->overlayFrame, 0.05f, 1e-6f);
    const float oldFrame = b->overlayFrame;
    w->motion.current = 105;
    StepBrakkonWingOverlay(w, b);
    EXPECT_EQ(b->overlayState, 2);
    EXPECT_EQ(b->overlayMotion, 205);
    EXPECT_EQ(b->overlayFrame, 0.0f);
    EXPECT_EQ(b->overlayBlend[0].oldMotion, CharacterMotionTable[207].motion);
    EXPECT_EQ(b->overlayBlend[0].newMotion, CharacterMotionTable[205].motion);
    EXPECT_EQ(b->overlayBlend[1].oldMotion, CharacterMotionTable[208].motion);
    EXPECT_EQ(b->overlayBlend[1].newMotion, CharacterMotionTable[206].motion);
    EXPECT_EQ(b->overlayBlend[0].oldFrame, oldFrame);
    EXPECT_EQ(b->overlayBlend[0].newFrame, 0.0f);
    int steps = 0;
    while (b->overlayState == 2 && steps < 100) {
        StepBrakkonWingOverlay(w, b);
        ++steps;
    }
    EXPECT_EQ(steps, 20);
    EXPECT_EQ(b->overlayState, 3);
    EXPECT_EQ(b->overlayFrame, 0.0f);
    // Row 205 plays at 0.3 a step and wraps at its frame count.
    const float frames = float(fixture::kBrakkonOverlayFrames[0]);
    for (int i = 1; i <= 60; ++i) {
        StepBrakkonWingOverlay(w, b);
        EXPECT_NEAR(b->overlayFrame, std::fmod(0.3f * float(i), frames), 0.001f) << i;
        EXPECT_LT(b->overlayFrame, frames);
    }
    Free(task);
}

// Deformer B of the digger (and its alternative) trails the body as kind 16
// while gliding (action 59) and as kind 15 otherwise; the bat's stays 17.
TEST_F(BrakkonTest, TheDiggersDeformerChangesKindWhileGliding) {
    ASSERT_NE(StartScene(BrakkonFloorScene()), nullptr);
    struct Case {
        Task* (*load)(int32_t);
        uint8_t versus, alt;
        uint8_t gliding, otherwise;
    };
    for (const Case& c :
         {Case{LoadBrakkon, 0, 0, 16, 15}, Case{LoadBrakkon, 1, 1, 16, 15}, Case{LoadVelisse, 0, 0, 17, 17}}) {
        SCOPED_TRACE(int(c.alt) * 10 + c.gliding);
        TwoPlayerMode = c.versus;
        AltCharacterBytes[0] = c.alt;
        Task* task = c.load(0);
        ASSERT_NE(task, nullptr);
        BrakkonWork* b = Work(task);
        ASSERT_NE(b->deformerB, nullptr);
        task->objectWork->pos = {0.0f, 0.0f, 0.0f};
        Step(task);
        EXPECT_EQ(b->deformerB->kind, c.otherwise);
        // Gliding: in the air with the jump button held.
        task->objectWork->action = 59;
        task->objectWork->pos.y = 40.0f;
        task->objectWork->flags = uint16_t(task->objectWork->flags & ~0x3);
        ControlRecords[0].held = 0x4;
        Step(task);
        ControlRecords[0].held = 0;
        EXPECT_EQ(task->objectWork->action, 59);
        EXPECT_EQ(b->deformerB->kind, c.gliding);
        task->objectWork->action = 0;
        Step(task);
        EXPECT_EQ(b->deformerB->kind, c.otherwise);
        Free(task);
        TwoPlayerMode = 0;
        AltCharacterBytes[0] = 0;
    }
}

// Sound table 3 (the bump sounds 0x300B, 0x301C and 0x3028), so that the
// channels show which effect was played.
const SeEntry kBumpRows[64] = {};
const SeTable kBumpTable{64, kBumpRows};

bool PlayedEffect(int32_t effect) {
    for (const SoundChannel& c : SoundChannels)
        if ((c.state & kChannelUsed) != 0 && c.effect == effect) return true;
    return false;
}

// Running (action 1) head-on into a wall that stops runners: action 16 with
// the bump motion 24, the member's bump sound, and the forward and sideways
// speeds turned round.
TEST_F(BrakkonTest, RunningIntoAWallBumpsWithTheMembersSound) {
    fixture::LandTableSpec t;
    t.models = {FlatQuad(-300, 300, -100, 100, 0), WallX(-150)};
    t.entries = {Entry({0, 0, 0}, 450, kLandSolid, 0), Entry({-150, 50, 0}, 150, kLandSolid | 0x400000, 1)};
    t.visibleCount = 0;
    ASSERT_NE(StartScene(t), nullptr);
    SoundReady = 1;
    SoundEffectTables[3] = &kBumpTable;
    struct Case {
        Task* (*load)(int32_t);
        uint8_t versus, alt;
        int32_t sound;
    };
    for (const Case& c :
         {Case{LoadBrakkon, 0, 0, 0x300B}, Case{LoadVelisse, 0, 0, 0x301C}, Case{LoadBrakkon, 1, 1, 0x3028}}) {
        SCOPED_TRACE(c.sound);
        std::memset(SoundChannels, 0, sizeof SoundChannels);
        TwoPlayerMode = c.versus;
        AltCharacterBytes[0] = c.alt;
        Task* task = c.load(0);
        ASSERT_NE(task, nullptr);
        ObjectWork* o = task->objectWork;
        PlayerWork* w = &Work(task)->player;
        o->pos = {-100.0f, 0.0f, 0.0f};
        o->ang = {0, 0x8000, 0};
        PlayerVelocityOf(task->velocityWork)->target.y = 0x8000;
        for (int i = 0; i < 3; ++i) Step(task);
        AnalogInput[0] = {0x8000, 1.0f};
        o->action = 1;
        w->localSpeed = {4.0f, 0.0f, 0.5f};
        bool bumped = false;
        float before = 0.0f;
        for (int i = 0; i < 60 && !bumped; ++i) {
            before = w->localSpeed.x;
            Step(task);
            bumped = o->action == 16;
        }
        ASSERT_TRUE(bumped);
        EXPECT_EQ(w->motion.requested, 24);
        EXPECT_LT(w->localSpeed.x, 0.0f);
        EXPECT_GT(before, 0.0f);
        EXPECT_TRUE(PlayedEffect(c.sound));
        for (const SoundChannel& ch : SoundChannels)
            if ((ch.state & kChannelUsed) != 0 && ch.effect == c.sound) {
                EXPECT_EQ(ch.priority, 127);
            }
        EXPECT_GT(o->pos.x, -150.0f);
        Free(task);
        AnalogInput[0] = {};
        AltCharacterBytes[0] = 0;
        TwoPlayerMode = 0;
    }
    SoundEffectTables[3] = nullptr;
    SoundReady = 0;
    std::memset(SoundChannels, 0, sizeof SoundChannels);
}

// The exec's area limit: a digger run past the edge of its movement area (a
// zone model admitting character 4) is walked back along its own path and
// stays inside; without a list, or with a list for other characters only, the
// position decides nothing or everything.
TEST_F(BrakkonTest, AreaLimitWalksTheDiggerBackInside) {
    LandTable* table = StartScene(BrakkonFloorScene());
    ASSERT_NE(table, nullptr);
    VxObject* zone = table->entries[1].object;
    ASSERT_NE(zone, nullptr);
    static DeathZoneEntry list[2];
    list[0] = {0x10u, zone};  // character 4
    list[1] = {0u, nullptr};
    Task* task = StandingDigger(0, 80.0f, 0.0f);
    ASSERT_NE(task, nullptr);
    ObjectWork* o = task->objectWork;
    PlayerWork* w = &Work(task)->player;
    // The area test itself.
    struct Case {
        const char* what;
        const DeathZoneEntry* list;
        uint32_t mask;
        float x;
        int32_t outside;
    };
    const Case cases[] = {
        {"no list", nullptr, 0, 150.0f, 0},
        {"inside", list, 0x10, 50.0f, 0},
        {"outside", list, 0x10, 150.0f, 1},
        {"other characters only", list, 0x20, 50.0f, 1},
        {"just inside the edge", list, 0x10, 99.9f, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CurrentDeathZoneList = c.list;
        list[0].flags = c.mask;
        o->pos = {c.x, 0.0f, 0.0f};
        EXPECT_EQ(IsOutsideBrakkonAreas(o, w), c.outside);
    }
    list[0].flags = 0x10;
    CurrentDeathZoneList = list;
    // Run toward +x from x = 80 with the stick on the facing.
    GameMainState = MainStatePlay;
    o->pos = {80.0f, 0.0f, 0.0f};
    o->ang = {0, 0, 0};
    for (int i = 0; i < 5; ++i) Step(task);
    AnalogInput[0] = {0, 1.0f};
    float farthest = 0.0f;
    for (int i = 0; i < 200; ++i) {
        Step(task);
        ASSERT_EQ(IsOutsideBrakkonAreas(o, w), 0) << "step " << i << " x " << o->pos.x;
        ASSERT_LE(o->pos.x, 100.0f) << i;
        farthest = std::fmax(farthest, o->pos.x);
    }
    EXPECT_GT(farthest, 95.0f);  // it did reach the edge
    // Without the play state the limit does not act.
    GameMainState = 0;
    for (int i = 0; i < 60; ++i) Step(task);
    EXPECT_GT(o->pos.x, 100.0f);
    Free(task);
}

// The space stages' gravity set (stages 40 and 44: the digger's gravity
// 0.07): a digger standing outside every movement area from the start (the
// list's area admits other characters only, or lies off his way) has no
// place inside to be walked back to. He walks off, brakes and stands on the
// floor step for step as he does without a list, his position finite
// throughout.
TEST_F(BrakkonTest, ADiggerOutsideEveryAreaWalksAsWithoutAnAreaList) {
    // The floor of BrakkonFloorScene, with the area (entry 1) beside it
    // over z 150..300: walked back along x he never comes over it.
    fixture::LandTableSpec t;
    t.models = {FlatQuad(-300, 300, -100, 100, 0), FlatQuad(-100, 100, 150, 300, -50)};
    t.entries = {Entry({0, 0, 0}, 450, kLandSolid, 0), Entry({0, -50, 225}, 150, 0, 1)};
    t.visibleCount = 0;
    LandTable* table = StartScene(t);
    ASSERT_NE(table, nullptr);
    VxObject* zone = table->entries[1].object;
    ASSERT_NE(zone, nullptr);
    static DeathZoneEntry list[2];
    struct Case {
        const char* what;
        int16_t stage;
        uint32_t mask;
        float startX;
    };
    const Case cases[] = {
        {"stage 44, an area for other characters only", 44, 0x20u, -250.0f},
        {"stage 40, his area off his way", 40, 0x10u, -200.0f},
    };
    constexpr int kStand = 5, kWalk = 100, kSteps = 300;
    GameMainState = MainStatePlay;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CurrentStage = c.stage;
        list[0] = {c.mask, zone};
        list[1] = {0u, nullptr};
        // The same run with the list and without one.
        std::vector<VxVector> path[2];
        for (int run = 0; run < 2; ++run) {
            CurrentDeathZoneList = run == 0 ? list : nullptr;
            Task* task = StandingDigger(0, c.startX, 0.0f);
            ASSERT_NE(task, nullptr);
            ObjectWork* o = task->objectWork;
            // His path so far: the start, as at a stage's start.
            for (int32_t n = 0; n < kPlayerHistoryLength; ++n) SetPlayerHistoryPosition(0, &o->pos, n);
            EXPECT_FLOAT_EQ(Work(task)->player.physics.gravity, 0.07f);
            if (run == 0) {
                EXPECT_EQ(IsOutsideBrakkonAreas(o, &Work(task)->player), 1);
            }
            o->ang = {0, 0, 0};
            for (int i = 0; i < kSteps; ++i) {
                AnalogInput[0] = {0, i >= kStand && i < kStand + kWalk ? 1.0f : 0.0f};
                Step(task);
                path[run].push_back(o->pos);
            }
            AnalogInput[0] = {};
            Free(task);
        }
        CurrentDeathZoneList = nullptr;
        ASSERT_EQ(path[0].size(), size_t(kSteps));
        ASSERT_EQ(path[1].size(), size_t(kSteps));
        for (int i = 0; i < kSteps; ++i) {
            const VxVector& p = path[0][size_t(i)];
            ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z)) << "step " << i;
            ASSERT_EQ(p.x, path[1][size_t(i)].x) << "step " << i;
            ASSERT_EQ(p.z, path[1][size_t(i)].z) << "step " << i;
        }
        // He did walk, along +x on the floor, and came to a stand.
        const VxVector& end = path[0].back();
        EXPECT_GT(end.x - c.startX, 100.0f);
        EXPECT_NEAR(end.z, 0.0f, 0.01f);
        EXPECT_NEAR(end.y, 0.0f, 0.01f);
        EXPECT_EQ(end.x, path[0][size_t(kSteps - 20)].x);
    }
}

}  // namespace

// The attack spheres, placed every step: shapes 1-4 off unless the requested
// motion places one; the body's defence and attack (bits 2-3 and 0-1) by
// invincibility, action and the attack flags.
TEST_F(BrakkonTest, AttackSpheresFollowTheActionAndTheRequestedMotion) {
    struct Case {
        const char* what;
        Task* (*load)(int32_t);
        uint8_t action;
        uint16_t status;
        uint32_t flags;
        int16_t motion;
        int shape;  // the one enabled, or 0
        VxVector at;
        float radius;
        int defence, attack;
        bool breaks;  // body flag 0x4000
    };
    // Body points 1-4 at nodes 0-3, point 3's direction at node 11 and point
    // 4's at node 12; the bat's blows reach half its body height along them.
    const VxVector p1{10, 5, 0}, p2{-10, 5, 0}, p3{0, 5, 10}, p4{0, 5, -10};
    const float batHalf = PlayerPhysicsTable[5].bodyHeight * 0.5f;
    const VxVector bodyAt{0, 0, 0};  // replaced by the body centre below
    const Case cases[] = {
        {"standing", LoadBrakkon, 0, 0, 0, 0, 0, {}, 0, 0, 0, false},
        {"attack flag 0x400", LoadBrakkon, 0, 0, 0x400, 0, 0, {}, 0, 1, 1, false},
        {"attack flag 0x100", LoadBrakkon, 0, 0, 0x100, 0, 0, {}, 0, 1, 1, false},
        {"action 76", LoadBrakkon, 76, 0, 0, 0, 0, {}, 0, 1, 1, false},
        {"action 77", LoadBrakkon, 77, 0, 0, 0, 0, {}, 0, 3, 1, false},
        {"action 78", LoadBrakkon, 78, 0, 0, 0, 0, {}, 0, 1, 2, true},
        {"invincible", LoadBrakkon, 0, 0x8000, 0, 0, 0, {}, 0, 3, 3, false},
        {"invincible in 77", LoadBrakkon, 77, 0x8000, 0, 0, 0, {}, 0, 3, 3, true},
        {"blow 109", LoadBrakkon, 71, 0, 0, 109, 1, p1, 8.0f, 0, 0, false},
        {"blow 113", LoadBrakkon, 71, 0, 0x100, 113, 1, p2, 8.0f, 1, 1, false},
        {"alternative's blow", LoadBrakkonAlt, 71, 0, 0, 112, 1, p1, 12.8f, 0, 0, false},
        {"bat's blow 111", LoadVelisse, 71, 0, 0, 111, 1, {0, 5 + batHalf, -10}, 8.0f, 0, 0, false},
        {"bat's blow 110", LoadVelisse, 71, 0, 0, 110, 1, {batHalf, 5, 10}, 8.0f, 0, 0, false},
        {"spin", LoadBrakkon, 77, 0, 0, 127, 4, {100, 15, 50}, 15.0f, 3, 1, false},
        {"glide", LoadBrakkon, 0, 0, 0x400, 105, 2, bodyAt, 4.5f, 3, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Task* task = c.load(0);
        ASSERT_NE(task, nullptr);
        ObjectWork* o = task->objectWork;
        PlayerWork* w = &Work(task)->player;
        ASSERT_NE(o->collision, nullptr);
        CollisionShape* shapes = o->collision->shapes;
        o->pos = {100.0f, 0.0f, 50.0f};
        o->ang = {0, 0x4000, 0};  // facing: cos 0, sin 1
        o->action = c.action;
        o->flags = c.flags;
        w->status = c.status;
        w->motion.requested = c.motion;
        w->draw.nodes[0] = p1;
        w->draw.nodes[1] = p2;
        w->draw.nodes[2] = p3;
        w->draw.nodes[3] = p4;
        w->draw.nodes[11] = {1, 0, 0};
        w->draw.nodes[12] = {0, 1, 0};
        // Left over from the step before: every sphere on, strength full.
        for (int i = 0; i < kBrakkonShapeCount; ++i) {
            shapes[i].flags &= ~kShapeDisabled;
            shapes[i].strength = 0xFF;
        }
        shapes[0].flags |= 0x4000;
        shapes[0].centre = {100.0f, 6.0f, 50.0f};
        PlaceBrakkonAttackShapes(w, o);
        for (int i = 1; i < kBrakkonShapeCount; ++i) {
            const bool on = i == c.shape || (c.motion == 105 && i == 3);
            EXPECT_EQ((shapes[i].flags & kShapeDisabled) == 0, on) << i;
        }
        EXPECT_EQ(shapes[0].strength & 0x0C, c.defence << 2);
        EXPECT_EQ(shapes[0].strength & 0x03, c.attack);
        EXPECT_EQ(shapes[0].strength & 0xF0, 0xF0);  // the other bits kept
        EXPECT_EQ((shapes[0].flags & 0x4000) != 0, c.breaks);
        if (c.motion == 105) {
            // Ahead of the body centre (100, 6, 50) along +z, and behind it.
            EXPECT_NEAR(shapes[2].centre.x, 100.0f, 1e-4f);
            EXPECT_NEAR(shapes[2].centre.y, 6.0f, 1e-4f);
            EXPECT_NEAR(shapes[2].centre.z, 52.0f, 1e-4f);
            EXPECT_FLOAT_EQ(shapes[2].a, 4.5f);
            EXPECT_NEAR(shapes[3].centre.x, 100.0f, 1e-4f);
            EXPECT_NEAR(shapes[3].centre.y, 5.25f, 1e-4f);
            EXPECT_NEAR(shapes[3].centre.z, 45.25f, 1e-4f);
        } else if (c.shape != 0) {
            const VxVector& s = shapes[c.shape].centre;
            EXPECT_NEAR(s.x, c.at.x, 1e-4f);
            EXPECT_NEAR(s.y, c.at.y, 1e-4f);
            EXPECT_NEAR(s.z, c.at.z, 1e-4f);
            EXPECT_FLOAT_EQ(shapes[c.shape].a, c.radius);
        }
        Free(task);
    }
}
