// The digger family's attacks on a generated floor: the full stick circle that
// opens the spin window (one direction, no step over a quarter turn, within
// 64 samples), the spin it turns the next press into, the punch combo's
// queued blows and its end, the running combo above the jog speed, and the
// drill dive from a jump with its landing.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "port/vx_texlist.h"
#include "src/land/c_colli.h"
#include "src/figure/brakkon/brakkon.h"
#include "src/kernel/game_flow.h"
#include "src/land/land.h"
#include "src/kernel/main_gc.h"
#include "src/kernel/mode.h"
#include "src/player/player_actions.h"
#include "src/player/player_input.h"
#include "src/player/player_miss.h"
#include "src/player/player_physics.h"
#include "src/player/player_service.h"
#include "src/player/playerload.h"
#include "src/player/playersub.h"
#include "src/kernel/stage_session.h"
#include "src/kernel/task.h"
#include "support/land_scene.h"
#include "tools/fixture/prs_compress.h"
#include "tools/fixture/sample_brakkon.h"

namespace {

using namespace landtest;

constexpr uint32_t kBrakkonAttackJump = 0x4;  // A
constexpr uint32_t kAction = 0x2;             // B

class BrakkonAttackTest : public LandTestBase {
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
        Neutral();
        const std::string data = tree_.Root() + "/resource/gd_PC";
        std::filesystem::create_directories(data);
        std::string error;
        ASSERT_TRUE(fixture::WriteSampleBrakkon(data, &error)) << error;
    }
    void TearDown() override {
        CollisionResetAll();
        CollisionPass();
        FreeAllTasks();
        SweepDeferredFree(1);
        vxReleaseAllTextures();
        CurrentStage = 0;
        TwoPlayerMode = 0;
        GameMainState = 0;
        Neutral();
        LandTestBase::TearDown();
    }
    static void Neutral() {
        std::memset(AnalogInput, 0, sizeof AnalogInput);
        std::memset(ControlRecords, 0, sizeof ControlRecords);
        std::memset(ActionButtons, 0, sizeof ActionButtons);
        std::memset(StickPushed, 0, sizeof StickPushed);
    }
    // One frame of pad 0: the held buttons and the stick.
    void Pad(uint32_t held, int32_t angle = 0, float magnitude = 0.0f) {
        ControlRecord& r = ControlRecords[0];
        r.pressed = held & ~heldBefore_;
        r.released = heldBefore_ & ~held;
        r.held = held;
        r.notHeld = ~held;
        heldBefore_ = held;
        AnalogInput[0] = {angle, magnitude};
    }
    // Lets go of every button (the button bytes see the release).
    void Release() {
        Pad(0);
        UpdateActionButtonBytes();
    }
    // A whole exec step.
    void Step() {
        const VxVector& p = O()->pos;
        LandCollectNear(p.x, p.y, p.z, 200.0f);
        UpdateActionButtonBytes();
        task_->exec(task_);
        RecordPlayerHistory(0);
    }
    // The action machine alone (prologue, requests, the action's case), with
    // the motion controller's end flags as given.
    // `queued`: a request already in the ring (as a later helper queues it).
    void Decide(uint16_t motionFlags = 0, int queued = -1) {
        UpdateActionButtonBytes();
        W()->requestCount = 0;
        if (queued >= 0) PushActionRequest(W(), queued);
        W()->motion.flags = motionFlags;
        BrakkonActionStep(O(), V(), W(), B());
    }
    // Loaded and standing on a floor at y = 0.
    void StartStanding(Task* (*load)(int32_t) = LoadBrakkon) {
        fixture::LandTableSpec t;
        t.models = {FlatQuad(-400, 400, -400, 400, 0)};
        t.entries = {Entry({0, 0, 0}, 900, kLandSolid, 0)};
        t.visibleCount = 0;
        table_ = StartScene(t);
        ASSERT_NE(table_, nullptr);
        task_ = load(0);
        ASSERT_NE(task_, nullptr);
        O()->pos = {0.0f, 0.0f, 0.0f};
        for (int i = 0; i < 5; ++i) Step();
        ASSERT_EQ(O()->action, 0);
        ASSERT_NE(O()->flags & kPlayerFlagsGrounded, 0);
    }
    ObjectWork* O() { return task_->objectWork; }
    PlayerWork* W() { return &B()->player; }
    BrakkonWork* B() { return reinterpret_cast<BrakkonWork*>(task_->userWork); }
    PlayerVelocityWork* V() { return task_->velocityWork; }

    Task* task_ = nullptr;
    LandTable* table_ = nullptr;
    uint32_t heldBefore_ = 0;
};

// Feeds the stick through the attack request hook from the neutral stick
// (heading 0): each entry turns it by that many 1/256 turns. Answers the
// 1-based step that opened the spin window, or 0; afterwards the stick stays
// at its last heading for 70 more steps, which must not open it either.
int SweepUntilWindow(BrakkonWork* b, ObjectWork* o, const std::vector<int>& turns) {
    int32_t heading = 0;
    int step = 0;
    for (int t : turns) {
        heading += t * 256;
        AnalogInput[0] = {heading & 0xFFFF, 0.5f};
        b->player.requestCount = 0;
        QueueBrakkonAttackRequest(b, o);
        ++step;
        if (b->spinWindow > 0) return step;
    }
    for (int i = 0; i < 70; ++i) {
        b->player.requestCount = 0;
        QueueBrakkonAttackRequest(b, o);
        if (b->spinWindow > 0) return -1;
    }
    return 0;
}

std::vector<int> Repeat(int turn, int count) { return std::vector<int>(size_t(count), turn); }
std::vector<int> Join(std::vector<int> a, const std::vector<int>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The window opens on the sample whose turn since the neutral start passes one
// full circle (256 steps of 1/256 turn), when that sample and the start lie
// within 64 samples, all in one direction, none over a quarter turn (64).
TEST_F(BrakkonAttackTest, AFullStickCircleOpensTheSpinWindow) {
    StartStanding();
    struct Case {
        const char* name;
        std::vector<int> turns;
        int opensOn;  // 0: never
    };
    const Case cases[] = {
        // 29 × 9 = 261: past the circle on the 29th sample (28 × 9 = 252 not).
        {"nine a step", Repeat(9, 40), 29},
        {"nine a step backward", Repeat(-9, 40), 29},
        // 5 × 5 + 58 × 4 = 257 in 63 steps: start and end within 64 samples.
        {"circle in 63 steps", Join(Repeat(5, 5), Repeat(4, 58)), 63},
        // 5 + 63 × 4 = 257 needs 64 steps: 65 samples.
        {"circle in 64 steps", Join({5}, Repeat(4, 63)), 0},
        // Exactly one circle is not past it.
        {"exactly one circle", Repeat(8, 32), 0},
        {"a reversal", Join(Join(Repeat(9, 20), {-1}), Repeat(9, 20)), 0},
        // A quarter turn in one step is allowed, more is not.
        {"quarter-turn steps", {64, 64, 64, 60, 10}, 5},
        {"a step over a quarter turn", {65, 64, 64, 60, 10}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        B()->spinWindow = 0;
        std::memset(B()->stickRing, 0, sizeof B()->stickRing);
        EXPECT_EQ(SweepUntilWindow(B(), O(), c.turns), c.opensOn);
    }
}

// Once open, the window offers the spin (77) for 60 steps, then the punch.
TEST_F(BrakkonAttackTest, TheSpinWindowOffersTheSpinForSixtySteps) {
    StartStanding();
    ASSERT_EQ(SweepUntilWindow(B(), O(), Repeat(9, 29)), 29);
    ASSERT_EQ(W()->requestCount, 1);
    EXPECT_EQ(W()->requests[0], 77);
    AnalogInput[0] = {0, 0.0f};
    for (int i = 1; i <= 60; ++i) {
        SCOPED_TRACE(i);
        W()->requestCount = 0;
        QueueBrakkonAttackRequest(B(), O());
        ASSERT_EQ(W()->requestCount, 1);
        EXPECT_EQ(W()->requests[0], i < 60 ? 77 : 71);
    }
    // Outside the standing, running, skidding, sliding and refused-dig
    // actions nothing is queued, though the ring still turns.
    O()->action = 6;
    W()->requestCount = 0;
    QueueBrakkonAttackRequest(B(), O());
    EXPECT_EQ(W()->requestCount, 0);
}

// The whole way through the exec: the stick circles (the digger runs after
// it), the stick is let go, and the next press spins: forward and side speed
// 0, up 3.2, motion 127; the spin rises, lands and ends with its attack flag
// cleared. With the window closed again the same press punches.
TEST_F(BrakkonAttackTest, AfterAStickCircleTheNextPressSpins) {
    StartStanding();
    int32_t heading = 0;
    for (int i = 1; i <= 29; ++i) {
        heading += 9 * 256;
        Pad(0, heading & 0xFFFF, 0.3f);
        Step();
        ASSERT_EQ(B()->spinWindow > 0, i == 29) << "step " << i;
    }
    Pad(0);
    for (int i = 0; i < 20 && O()->action != 0; ++i) Step();
    ASSERT_EQ(O()->action, 0);
    ASSERT_GT(B()->spinWindow, 0);
    Pad(kAction);
    Decide();
    ASSERT_EQ(O()->action, 77);
    EXPECT_EQ(W()->motion.requested, 127);
    EXPECT_EQ(W()->localSpeed.x, 0.0f);
    EXPECT_EQ(W()->localSpeed.z, 0.0f);
    EXPECT_FLOAT_EQ(W()->localSpeed.y, 3.2f);
    EXPECT_NE(O()->flags & kPlayerFlagAttacking, 0);
    // Rises, comes down and ends on the ground.
    float top = 0.0f;
    Pad(0);
    for (int i = 0; i < 200 && O()->action == 77; ++i) {
        Step();
        top = std::fmax(top, O()->pos.y);
    }
    EXPECT_GT(top, 5.0f);
    EXPECT_TRUE(O()->action == 1 || O()->action == 0) << int(O()->action);
    EXPECT_EQ(O()->flags & kPlayerFlagAttacking, 0);
    EXPECT_NEAR(O()->pos.y, 0.0f, 0.5f);
    // The window has closed: a press punches.
    for (int i = 0; i < 70; ++i) Step();
    ASSERT_EQ(B()->spinWindow, 0);
    Pad(kAction);
    Decide();
    EXPECT_EQ(O()->action, 71);
    EXPECT_EQ(W()->motion.requested, 109);
}

// The standing combo: a tap during the first blow queues the second, which
// starts when the first blow's motion ends; without another tap the second
// blow ends the combo when its motion is about to end. Without any tap the
// first blow ends the combo at its end; a tap in the second gives the rising
// third blow (up 2.4), which ends once it stops rising.
TEST_F(BrakkonAttackTest, ATapDuringABlowQueuesTheNextNoneEndsTheCombo) {
    StartStanding();
    // No tap at all (the first combo of the stage, nothing queued before):
    // the first blow's end ends the combo.
    Pad(kAction);
    Decide();
    ASSERT_EQ(O()->action, 71);
    Pad(0);
    for (int i = 0; i < 10; ++i) {
        Decide();
        ASSERT_EQ(O()->action, 71);
    }
    Decide(kMotionEnded);
    EXPECT_EQ(O()->action, 1);
    EXPECT_EQ(O()->flags & kPlayerFlagAttacking, 0);

    // Pressed from standing: the first blow.
    for (int i = 0; i < 20 && O()->action != 0; ++i) Step();
    ASSERT_EQ(O()->action, 0);
    Pad(kAction);
    Decide();
    ASSERT_EQ(O()->action, 71);
    EXPECT_EQ(W()->motion.requested, 109);
    EXPECT_NE(O()->flags & kPlayerFlagAttacking, 0);
    EXPECT_EQ(B()->actionTimer, 0);
    // Let go, then tap while the blow plays.
    Pad(0);
    Decide();
    Pad(kAction);
    Decide();
    Pad(0);
    for (int i = 0; i < 5; ++i) Decide();
    ASSERT_EQ(O()->action, 71);
    EXPECT_EQ(B()->actionTimer, 7);
    Decide(kMotionEnded);
    ASSERT_EQ(O()->action, 72);
    EXPECT_EQ(W()->motion.requested, 110);
    EXPECT_EQ(B()->actionTimer, 0);
    // No tap in the second blow: "ends next step" ends the combo.
    Decide();
    ASSERT_EQ(O()->action, 72);
    Decide(kMotionEnded);  // the second blow waits for "ends next step"
    ASSERT_EQ(O()->action, 72);
    Decide(kMotionEndsNextStep);
    EXPECT_EQ(O()->action, 1);
    EXPECT_EQ(O()->flags & kPlayerFlagAttacking, 0);
    EXPECT_EQ(B()->actionTimer, 0);

    // Two taps: the third blow rises and ends when it stops rising (in the
    // air: the fall, motion 15).
    for (int i = 0; i < 20 && O()->action != 0; ++i) Step();
    ASSERT_EQ(O()->action, 0);
    Pad(kAction);
    Decide();
    Pad(0);
    Decide();
    Pad(kAction);
    Decide();
    Pad(0);
    Decide(kMotionEnded);
    ASSERT_EQ(O()->action, 72);
    Pad(kAction);
    Decide();
    Pad(0);
    Decide(kMotionEndsNextStep);
    ASSERT_EQ(O()->action, 73);
    EXPECT_EQ(W()->motion.requested, 111);
    EXPECT_FLOAT_EQ(W()->localSpeed.y, 2.4f);
    O()->flags = uint16_t(O()->flags & ~kPlayerFlagsGrounded);
    W()->localSpeed.y = 0.01f;
    Decide();
    ASSERT_EQ(O()->action, 73);
    W()->localSpeed.y = 0.0f;
    Decide();
    EXPECT_EQ(O()->action, 10);
    EXPECT_EQ(W()->motion.requested, 15);
    EXPECT_EQ(O()->flags & kPlayerFlagAttacking, 0);
}

// Whole steps with the family's own motion rows and the sample's blow motions
// (12 frames at half a frame a step: 22 steps, after a blend of 4 and within
// a few steps of the controller's and the action's turns): a press punches
// and, without another tap, the punch plays its motion through and ends; a tap in the first blow chains the second,
// which ends the combo on its last step. Standing gives the punch, running the dash punch.
TEST_F(BrakkonAttackTest, APunchPlaysItsMotionThroughAndEnds) {
    StartStanding();
    const int playSteps = int((fixture::kBrakkonBlowFrames - 1) * 2), mostSteps = playSteps + 4 + 6;
    struct Case {
        const char* name;
        float speed;
        uint8_t first, second;
    };
    const Case cases[] = {{"standing", 0.0f, 71, 72}, {"running", 2.0f, 74, 75}};
    for (const Case& c : cases) {
        for (bool tap : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (tap ? " with a tap" : ""));
            for (int i = 0; i < 60 && O()->action > 1; ++i) Step();
            ASSERT_LE(O()->action, 1);
            W()->localSpeed = {c.speed, 0.0f, 0.0f};
            Release();
            Pad(kAction);
            Decide();
            ASSERT_EQ(O()->action, c.first);
            W()->localSpeed = {0.0f, 0.0f, 0.0f};
            int inFirst = 1, inSecond = 0;
            for (int i = 0; i < 200 && O()->action == c.first; ++i) {
                Pad(tap && i == 5 ? kAction : 0);
                Step();
                if (O()->action == c.first) ++inFirst;
            }
            EXPECT_GE(inFirst, playSteps);
            EXPECT_LE(inFirst, mostSteps);
            if (tap) {
                ASSERT_EQ(O()->action, c.second);
                Pad(0);
                for (int i = 0; i < 200 && O()->action == c.second; ++i) {
                    Step();
                    ++inSecond;
                }
                EXPECT_GE(inSecond, playSteps);
                EXPECT_LE(inSecond, mostSteps);
            }
            EXPECT_LE(O()->action, 1);
            EXPECT_EQ(O()->flags & kPlayerFlagAttacking, 0);
        }
    }
}

// The push against a wall or a pushable object starts with row 19, which
// plays once (the push brakes the body while it is requested) and goes on
// to the push itself, row 20, which loops. The sample's motion 19 has 40
// frames, played at half a frame a step.
TEST_F(BrakkonAttackTest, ThePushStartPlaysOnceAndGoesOnToThePush) {
    StartStanding();
    const int startSteps = 40 * 2;
    PlayerMotionControl& m = W()->motion;
    m.requested = 19;
    int steps = 0;
    for (; steps < 400 && m.requested == 19; ++steps) PlayerMotionControlExec(&m);
    EXPECT_EQ(m.requested, 20);
    EXPECT_GE(steps, startSteps - 2);
    EXPECT_LE(steps, startSteps + 12);
    for (int i = 0; i < 200; ++i) PlayerMotionControlExec(&m);
    EXPECT_EQ(m.requested, 20);
    EXPECT_EQ(m.current, 20);
}

// The same press turns into the running combo above the jog speed (1.39), not
// at it; the running combo's taps lead to its third blow, which ends after 40
// steps while the button is held, from its 11th step once it is not.
TEST_F(BrakkonAttackTest, AbovePhysicsJogSpeedAPressStartsTheRunningCombo) {
    StartStanding();
    ASSERT_FLOAT_EQ(W()->physics.jogSpeed, 1.39f);
    struct Case {
        float speed;
        uint8_t action;
        int16_t motion;
    };
    const Case cases[] = {{1.39f, 71, 109}, {std::nextafter(1.39f, 2.0f), 74, 112}, {2.5f, 74, 112}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.speed);
        O()->action = 1;
        O()->flags = uint16_t((O()->flags | kPlayerFlagOnGround) & ~0x400);
        W()->localSpeed = {c.speed, 0.0f, 0.0f};
        Release();
        Pad(kAction);
        Decide();
        EXPECT_EQ(O()->action, c.action);
        EXPECT_EQ(W()->motion.requested, c.motion);
        EXPECT_NE(O()->flags & kPlayerFlagAttacking, 0);
    }
    for (bool held : {true, false}) {
        SCOPED_TRACE(held);
        O()->action = 1;
        O()->flags = uint16_t(O()->flags | kPlayerFlagOnGround);
        W()->localSpeed = {2.0f, 0.0f, 0.0f};
        Release();
        Pad(kAction);
        Decide();
        ASSERT_EQ(O()->action, 74);
        Pad(0);
        Decide();
        Pad(kAction);
        Decide(kMotionEnded);
        ASSERT_EQ(O()->action, 75);
        EXPECT_EQ(W()->motion.requested, 113);
        Pad(0);
        Decide();
        Pad(kAction);
        Decide(kMotionEndsNextStep);
        ASSERT_EQ(O()->action, 76);
        EXPECT_EQ(W()->motion.requested, 114);
        Pad(held ? kAction : 0);
        const int endsOn = held ? 41 : 11;
        for (int n = 1; n <= endsOn; ++n) {
            Decide();
            if (n < endsOn) {
                ASSERT_EQ(O()->action, 76) << "step " << n;
            }
        }
        EXPECT_EQ(O()->action, 1);
        EXPECT_EQ(O()->flags & kPlayerFlagAttacking, 0);
    }
}

// A press in a jump's air dives (action 78, motion 115, down 5.0); the dive
// lands standing with motion 116 (the bat keeps its stand motion) and the
// attack flag cleared. A dig request queued during the dive is taken without
// a press, so the landing does not stand the diver up.
TEST_F(BrakkonAttackTest, TheDrillDiveFromAJumpLandsOrTakesADigWithoutAPress) {
    for (auto load : {LoadBrakkon, LoadVelisse}) {
        StartStanding(load);
        const bool bat = W()->kind == kBrakkonKindBat;
        SCOPED_TRACE(bat ? "bat" : "digger");
        Pad(kBrakkonAttackJump);
        Step();
        ASSERT_EQ(O()->action, 6);
        Pad(0);
        for (int i = 0; i < 6; ++i) Step();
        ASSERT_EQ(O()->action, 6);
        const float height = O()->pos.y;
        ASSERT_GT(height, 3.0f);
        Pad(kAction);
        Decide();
        ASSERT_EQ(O()->action, 78);
        EXPECT_EQ(W()->motion.requested, 115);
        EXPECT_FLOAT_EQ(W()->localSpeed.y, -5.0f);
        EXPECT_NE(O()->flags & kPlayerFlagAttacking, 0);
        Pad(0);
        int steps = 0;
        while (O()->action == 78 && steps < 60) {
            Step();
            ++steps;
        }
        EXPECT_LE(steps, 4);  // down at about 5 a step
        EXPECT_EQ(O()->action, 0);
        if (!bat) EXPECT_EQ(W()->motion.requested, 116);
        else EXPECT_NE(W()->motion.requested, 116);
        EXPECT_EQ(O()->flags & kPlayerFlagAttacking, 0);
        EXPECT_NEAR(O()->pos.y, 0.0f, 0.5f);
        FreeAllTasks();
        SweepDeferredFree(1);
        StopLandManager();
        ReleaseDataModule();
    }
    // A dig (61) queued as the dive lands, no button: taken, so the landing
    // does not stand the diver up; without it the same landing stands.
    for (bool dig : {true, false}) {
        SCOPED_TRACE(dig);
        StartStanding();
        Pad(kBrakkonAttackJump);
        Step();
        Pad(0);
        for (int i = 0; i < 6; ++i) Step();
        Pad(kAction);
        Decide();
        ASSERT_EQ(O()->action, 78);
        Release();
        W()->actionBytes[0] = 0;
        O()->flags = uint16_t(O()->flags | kPlayerFlagOnGround);  // landing
        Decide(0, dig ? 61 : -1);
        if (dig) {
            EXPECT_EQ(W()->actionBytes[0], 61);
            EXPECT_NE(O()->action, 0);
        } else {
            EXPECT_EQ(O()->action, 0);
        }
        FreeAllTasks();
        SweepDeferredFree(1);
        StopLandManager();
        ReleaseDataModule();
    }
}

// The dive is offered in mid-air in the jump (6) and the glide (59) only, and
// not while the current motion is 23.
TEST_F(BrakkonAttackTest, TheDrillDiveIsOfferedInTheJumpAndTheGlideInTheAir) {
    StartStanding();
    struct Case {
        const char* what;
        uint8_t action;
        bool ground;
        int16_t motion;
        bool offered;
    };
    const Case cases[] = {
        {"jump", 6, false, 65, true},
        {"glide", 59, false, 105, true},
        {"fall", 10, false, 15, false},
        {"jump on the ground", 6, true, 65, false},
        {"jump in motion 23", 6, false, 23, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        O()->action = c.action;
        O()->flags = uint16_t(c.ground ? (O()->flags | kPlayerFlagOnGround) : (O()->flags & ~kPlayerFlagsGrounded));
        W()->motion.current = c.motion;
        W()->requestCount = 0;
        QueueBrakkonDrillRequest(O(), W());
        const std::vector<int8_t> ring(W()->requests, W()->requests + W()->requestCount);
        EXPECT_EQ(ring, c.offered ? std::vector<int8_t>{78} : std::vector<int8_t>{});
    }
}

std::vector<Task*> LiveTasksNamed(const char* name) {
    std::vector<Task*> out;
    for (Task* head : TaskLevelHeads) {
        if (head == nullptr) continue;
        Task* t = head;
        do {
            if (t->name != nullptr && std::string(t->name) == name && t->exec != FreeTask) out.push_back(t);
            t = t->next;
        } while (t != nullptr && t != head);
    }
    return out;
}

// The dive leaves a fading copy of the drill model (slot 170) on even play
// frames in one-player play; none on odd frames, none in versus play.
TEST_F(BrakkonAttackTest, TheDrillDiveLeavesAfterImagesOnlyInOnePlayerPlay) {
    tree_.WriteData("BRAKKMDL.PRS", PrsCompress(fixture::BrakkonModelList(142, {145, 146, 147, 166, 170}, {156},
                                                                          fixture::kBrakkonColour)));
    const char* kAfterImage = "ExecutePlayerDrawMotionWithAlphaReducing";
    for (uint8_t versus : {uint8_t(0), uint8_t(1)}) {
        SCOPED_TRACE(int(versus));
        StartStanding();
        ASSERT_NE(CharacterModelTable[170].object, nullptr);
        TwoPlayerMode = versus;
        Pad(kBrakkonAttackJump);
        Step();
        Pad(0);
        for (int i = 0; i < 6; ++i) Step();
        O()->pos.y += 60.0f;  // high enough for a few steps of the dive
        Step();
        Pad(kAction);
        Decide();
        ASSERT_EQ(O()->action, 78);
        Pad(0);
        const size_t before = LiveTasksNamed(kAfterImage).size();
        SessionLogicSteps = 2;
        Step();
        ASSERT_EQ(O()->action, 78);
        const std::vector<Task*> after = LiveTasksNamed(kAfterImage);
        EXPECT_EQ(after.size(), before + (versus == 0 ? 1u : 0u));
        SessionLogicSteps = 3;
        Step();
        ASSERT_EQ(O()->action, 78);
        EXPECT_EQ(LiveTasksNamed(kAfterImage).size(), after.size());
        TwoPlayerMode = 0;
        FreeAllTasks();
        SweepDeferredFree(1);
        StopLandManager();
        ReleaseDataModule();
    }
    SessionLogicSteps = 0;
}

}  // namespace
