// MOX THE CAT: the pose from the placement and the row it plays, its
// removal in two-player play, and its stillness while time stands still.
#include "src/enemy/e_mox.h"

#include <gtest/gtest.h>

#include "src/enemy/enemy_motion.h"
#include "tests/support/dosk_scene.h"

namespace {

using dosktest::DoskScene;

class EMoxTest : public DoskScene {
protected:
    Task* Cat(float pose) {
        Task* t = Place(&EMox, {0, 0, 0}, {0, 0, 0}, {pose, 0, 0});
        EXPECT_NE(t, nullptr);
        Step(t);
        return t;
    }
};

TEST_F(EMoxTest, TheXScaleCutTowardZeroIsThePoseAndPicksItsRow) {
    PlacePlayer(0, {50, 0, 0});
    struct Case {
        float scale;
        int pose, row, action;
        uint32_t frames;  // the row's motion length
        float step;
    };
    const Case cases[] = {
        {24.5f, 0, 0, 1, 32, 0.5f}, {23.9f, 23, 6, 1, 30, 0.3f},   {1.0f, 1, 1, 2, 17, 0.5f}, {7.0f, 7, 7, 1, 55, 0.5f},
        {-2.0f, 0, 0, 1, 32, 0.5f}, {11.2f, 11, 11, 1, 120, 0.5f}, {9.0f, 9, 9, 1, 40, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scale);
        Task* t = Cat(c.scale);
        const EnemyWork* e = GetEnemyWork(t);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(t->objectWork->character, c.pose);
        EXPECT_EQ(t->objectWork->action, c.action);
        EXPECT_EQ(e->motion.current, c.row);
        EXPECT_EQ(e->motion.table[c.row].motion->frameCount, c.frames);
        EXPECT_EQ(e->motion.table[c.row].frameStep, c.step);
        EXPECT_EQ(e->motion.table[c.row].mode, 3) << "every row loops";
        EXPECT_EQ(t->objectWork->collision, nullptr) << "no collision";
    }
}

TEST_F(EMoxTest, InTwoPlayerPlayTheCatIsRemovedOnItsFirstFrame) {
    PlacePlayer(0, {50, 0, 0});
    TwoPlayerMode = 1;
    Task* t = Cat(3.0f);
    EXPECT_EQ(t->exec, &FreeTask);
    EXPECT_EQ(t->setEntry->flags & 0x8001, 0);
    EXPECT_EQ(GetEnemyWork(t), nullptr);
    EXPECT_NE(t->display, &DisplayEMox);
}

TEST_F(EMoxTest, WhileTimeStandsStillThePoseStops) {
    PlacePlayer(0, {50, 0, 0});
    Task* t = Cat(0.0f);
    Steps(t, 4);
    const EnemyWork* e = GetEnemyWork(t);
    const uint16_t timer = t->objectWork->spare;
    const float frame = e->motion.frame;
    EXPECT_EQ(timer, 4);
    FrozenPlayersMask = 1;
    Steps(t, 10);
    EXPECT_EQ(t->objectWork->spare, timer);
    EXPECT_EQ(e->motion.frame, frame);
    FrozenPlayersMask = 0;
    Steps(t, 2);
    EXPECT_EQ(t->objectWork->spare, timer + 2);
    EXPECT_FLOAT_EQ(e->motion.frame, frame + 1.0f) << "row 0 steps 0.5 a frame";
}

}  // namespace
