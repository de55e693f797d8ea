// The karate judge and drummers seen in off-screen frames over the sample
// tree: the judge stands at its place, leans toward the winner on time (the
// sample's pointing motions move it 2 aside) and is the plain built-in shape
// without a model; a one-motion drummer stands still in the menus and is
// lifted by its motion's frame in the roll; a two-motion drummer plays its
// beat in the menus.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "src/kernel/memory.h"
#include "src/kernel/task.h"
#include "src/object/stage_lights.h"
#include "src/pomu/stg_karate/karate_fighter.h"
#include "src/pomu/stg_karate/karate_main.h"
#include "src/pomu/stg_karate/karate_props.h"
#include "tests/support/sample_scene.h"
#include "tools/fixture/sample_karate_props.h"

namespace {

struct KaratePropsDrawFighter {
    Task task{};
    ObjectWork object{};
    KarateFighterWork work{};
    KaratePropsDrawFighter() {
        task.objectWork = &object;
        task.userWork = reinterpret_cast<TaskUserWork*>(&work);
        work.maxHealth = work.health = 1000.0f;
    }
};

uint32_t KaratePropsChannel(uint32_t argb, int shift) { return (argb >> shift) & 0xFF; }
// The judge's sample colour (0x20C8C8): green and blue high, red low.
bool JudgeCyan(uint32_t argb) {
    return KaratePropsChannel(argb, 16) < 90 && KaratePropsChannel(argb, 8) > 110 && KaratePropsChannel(argb, 0) > 110;
}
// The drummers' (0xE6A01E): red high, blue low.
bool DrummerOrange(uint32_t argb) {
    return KaratePropsChannel(argb, 16) > 130 && KaratePropsChannel(argb, 8) > 70 && KaratePropsChannel(argb, 0) < 70;
}
// The drummers' plain shape (0xB83A1E): red high, green and blue low.
bool PlainBrick(uint32_t argb) {
    return KaratePropsChannel(argb, 16) > 120 && KaratePropsChannel(argb, 8) < 90 && KaratePropsChannel(argb, 0) < 70;
}
// The judge's plain shape's near white (0xF2F2F2) over the black clear colour.
bool PlainWhite(uint32_t argb) {
    return KaratePropsChannel(argb, 16) > 150 && KaratePropsChannel(argb, 8) > 150 && KaratePropsChannel(argb, 0) > 150;
}

class KaratePropsDrawTest : public sampletest::SampleTreeScene {
protected:
    void SetUp() override {
        SampleTreeScene::SetUp();
        if (HasFatalFailure()) return;
        for (int slot = 0; slot < 5; ++slot) SetStageLightRecord(slot, &kNeutralStageLight);
        flowTask_.objectWork = &flowObject_;
        flow_ = KarateMainWork{};
        flow_.fighter[0] = &left_.task;
        flow_.fighter[1] = &right_.task;
        flow_.health[0] = &left_.work.health;
        flow_.health[1] = &right_.work.health;
        KarateMain = &flow_;
        KarateMainTask = &flowTask_;
        parent_ = CreateTaskWithWorks(kTaskWorkObject, 2, &EmptyFunction, "KaratePropsDrawParent");
        ASSERT_NE(parent_, nullptr);
    }
    void TearDown() override {
        FreeAllTasks();
        SweepDeferredFree(0);
        KarateMain = nullptr;
        KarateMainTask = nullptr;
        SampleTreeScene::TearDown();
    }
    void Step(Task* task, int32_t flowState) {
        flowObject_.action = uint8_t(flowState);
        flow_.sceneRequest = kKarateSceneNone;
        task->exec(task);
    }

    KaratePropsDrawFighter left_, right_;
    Task flowTask_{};
    ObjectWork flowObject_{};
    KarateMainWork flow_{};
    Task* parent_ = nullptr;
};

TEST_F(KaratePropsDrawTest, TheJudgeStandsAtItsPlaceAndLeansTowardTheWinnerOnTime) {
    // The judge's front face (z 4 + 0.6) seen from 26 in front.
    const VxVector eye = {0.0f, 10.0f, 30.0f}, look = {0.0f, 0.0f, -1.0f};
    struct Case {
        float leftHealth, rightHealth;
        float centre;  // the box's centre x: the lean of the winner's side
    };
    const Case cases[] = {{1000.0f, 1000.0f, 0.0f}, {900.0f, 100.0f, -2.0f}, {100.0f, 900.0f, 2.0f}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.centre);
        Task* judge = CreateKarateJudge(parent_);
        ASSERT_NE(judge, nullptr);
        judge->objectWork->action = kKarateJudgeFollow;
        left_.work.health = k.leftHealth;
        right_.work.health = k.rightHealth;
        flow_.boutPhase = kKarateBoutTimeUp;
        Step(judge, kKarateStateBout);
        const std::vector<uint8_t> frame = ShootFromTestCamera(eye, look, 0xFF000000u);
        const float z = 4.0f + 0.6f;
        // Inside the 2-wide box, and 0.3 beyond either side of it.
        EXPECT_TRUE(JudgeCyan(PixelOfWorldPoint(frame, eye, look, {k.centre, 10.0f, z})));
        EXPECT_TRUE(JudgeCyan(PixelOfWorldPoint(frame, eye, look, {k.centre - 0.8f, 8.0f, z})));
        EXPECT_FALSE(JudgeCyan(PixelOfWorldPoint(frame, eye, look, {k.centre - 1.3f, 10.0f, z})));
        EXPECT_FALSE(JudgeCyan(PixelOfWorldPoint(frame, eye, look, {k.centre + 1.3f, 10.0f, z})));
        // Standing on height 7.5, 5 high.
        EXPECT_FALSE(JudgeCyan(PixelOfWorldPoint(frame, eye, look, {k.centre, 7.2f, z})));
        EXPECT_FALSE(JudgeCyan(PixelOfWorldPoint(frame, eye, look, {k.centre, 12.8f, z})));
        FreeTask(judge);
        SweepDeferredFree(0);
    }
}

TEST_F(KaratePropsDrawTest, AJudgeWithoutAModelIsThePlainShape) {
    Task* judge = CreateKarateJudge(parent_);
    ASSERT_NE(judge, nullptr);
    KarateJudgeMotionOf(judge)->model = nullptr;
    const VxVector eye = {0.0f, 10.0f, 30.0f}, look = {0.0f, 0.0f, -1.0f};
    const std::vector<uint8_t> frame = ShootFromTestCamera(eye, look, 0xFF000000u);
    EXPECT_TRUE(PlainWhite(PixelOfWorldPoint(frame, eye, look, {0.0f, 10.0f, 4.7f})));
    EXPECT_FALSE(JudgeCyan(PixelOfWorldPoint(frame, eye, look, {0.0f, 10.0f, 4.7f})));
    EXPECT_FALSE(PlainWhite(PixelOfWorldPoint(frame, eye, look, {2.0f, 10.0f, 4.7f})));
}

TEST_F(KaratePropsDrawTest, ADrummerIsPosedByItsBeatFrameInTheRollAndByItsKind) {
    Task* manager = CreateKarateDrummerMgr();
    ASSERT_NE(manager, nullptr);
    Task* drummers[kKarateDrummers] = {};
    Task* t = manager->child;
    for (Task*& d : drummers) {
        d = t;
        t = t->next;
    }
    // Drummer 2 (motion A only) at (4.997, 14.7822, 94.5035), drummer 0 (A
    // and B) at (-6.4, 10.4, 108.4); the front faces 1.5 nearer, seen level
    // with the box's middle (so neither its top nor its bottom shows).
    const VxVector look = {0.0f, 0.0f, -1.0f};
    struct Case {
        int drummer;
        uint8_t state;
        float beat;
        float lift;  // by hand: motion A 0.1 a frame, B 0.1 a frame; a one-motion drummer still before the roll
    };
    const Case cases[] = {{2, kKarateDrummerSpeedUp, 5.0f, 0.0f},
                          {2, kKarateDrummerRoll, 40.0f, 4.0f},
                          {2, kKarateDrummerRested, 49.0f, 4.9f},
                          {0, kKarateDrummerMenus, 0.0f, 0.0f},
                          {0, kKarateDrummerMenus, 8.0f, 0.8f}};
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "drummer " << k.drummer << " state " << int(k.state) << " beat " << k.beat);
        const KarateDrummerSlot& slot = KarateDrummerSlots[k.drummer];
        for (Task* d : drummers) d->objectWork->pos.y = -500.0f;  // out of view
        Task* d = drummers[k.drummer];
        d->objectWork->pos.y = slot.y;
        d->objectWork->nextAction = k.state;
        KarateDrummerWorkOf(d)->beatFrame = k.beat;
        const float z = slot.z + 1.5f, bottom = slot.y + k.lift;
        const VxVector eye = {0.0f, bottom + 2.0f, 135.0f};
        const std::vector<uint8_t> frame = ShootFromTestCamera(eye, look, 0xFF000000u);
        EXPECT_TRUE(DrummerOrange(PixelOfWorldPoint(frame, eye, look, {slot.x, bottom + 0.2f, z})));
        EXPECT_TRUE(DrummerOrange(PixelOfWorldPoint(frame, eye, look, {slot.x, bottom + 3.8f, z})));
        EXPECT_FALSE(DrummerOrange(PixelOfWorldPoint(frame, eye, look, {slot.x, bottom - 0.2f, z})));
        EXPECT_FALSE(DrummerOrange(PixelOfWorldPoint(frame, eye, look, {slot.x, bottom + 4.2f, z})));
    }
}

TEST_F(KaratePropsDrawTest, ADrummerWithoutAModelIsThePlainShape) {
    Task* manager = CreateKarateDrummerMgr();
    ASSERT_NE(manager, nullptr);
    Task* d = manager->child->next->next;  // drummer 2
    KarateDrummerWorkOf(d)->model = nullptr;
    const KarateDrummerSlot& slot = KarateDrummerSlots[2];
    for (Task* other : {manager->child, manager->child->next, manager->child->prev}) other->objectWork->pos.y = -500;
    const VxVector eye = {0.0f, 15.0f, 135.0f}, look = {0.0f, 0.0f, -1.0f};
    const std::vector<uint8_t> frame = ShootFromTestCamera(eye, look, 0xFF000000u);
    // The plain block: 3.2 wide, 4 high, standing on the slot.
    const float z = slot.z + 1.6f;
    EXPECT_TRUE(PlainBrick(PixelOfWorldPoint(frame, eye, look, {slot.x, slot.y + 2.0f, z})));
    EXPECT_TRUE(PlainBrick(PixelOfWorldPoint(frame, eye, look, {slot.x + 1.4f, slot.y + 0.2f, z})));
    EXPECT_FALSE(PlainBrick(PixelOfWorldPoint(frame, eye, look, {slot.x, slot.y + 4.3f, z})));
    EXPECT_FALSE(PlainBrick(PixelOfWorldPoint(frame, eye, look, {slot.x + 1.9f, slot.y + 2.0f, z})));
}

}  // namespace
