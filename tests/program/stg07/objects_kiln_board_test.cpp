// Stage 7's kiln, board, door panel and sign. The kiln: a hero striking its
// door, a treasure hunter striking it outside actions 71 to 76, or a hunter
// in them who does not strike it, leaves it shut; a hunter striking it in
// one of them opens it: the door shape stops colliding on the ninth frame
// after and the door swings open over 66 more frames; solid with size class
// 0x81. The board: the picture of |scale x| (4.0 picture 1, -2.0 picture 2,
// 0 beyond the integer range); solid with 0x81. The door panel and the
// sign: their shapes, displays and destructors.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "port/vx_texlist.h"
#include "src/land/c_colli.h"
#include "src/object/comobj.h"
#include "src/stagecommon/static_model.h"
#include "src/stg07/kiln_board.h"
#include "tests/support/objects_scene.h"

namespace {

using objectstest::Stage7ObjectScene;
using scenerytest::SolidSquare;

class ObjectsKilnTest : public Stage7ObjectScene {
protected:
    // Player 0 against the door's face with a body that strikes class 4
    // shapes (`strikes`) or only touches them.
    void AtDoor(int character, uint8_t action, bool strikes) {
        SetPlayer(character, action, {0.0f, 6.0f, 22.5f});
        player_->objectWork->collision->shapes[0].strength = strikes ? 0x81 : 0x00;
    }
    // Player 0 moved away, in the same action.
    void Away() {
        player_->objectWork->pos = {0.0f, 6.0f, 300.0f};
        player_->objectWork->collision->shapes[0].strength = 0;
    }
    static bool DoorCollides(const Task* kiln) {
        return (kiln->objectWork->collision->shapes[0].flags & kShapeDisabled) == 0;
    }
};

// Who opens the kiln: only a hunter (4 or 5) striking it in actions 71-76.
TEST_F(ObjectsKilnTest, OnlyAHunterInTheRightActionsOpensIt) {
    struct Case {
        int character;
        uint8_t action;
        bool strikes;
        bool opens;
    } const cases[] = {
        {0, 72, true, false}, {1, 71, true, false}, {4, 70, true, false},  {4, 71, true, true},
        {5, 76, true, true},  {5, 77, true, false}, {4, 73, false, false}, {3, 74, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "character " << c.character << " action " << int(c.action));
        ResetWorld();
        Task* kiln = Place(&MikilnLoad, {0, 0, 0});
        Step();
        ASSERT_EQ(kiln->exec, &MikilnExec);
        AtDoor(c.character, c.action, c.strikes);
        Step();  // the strike
        Away();
        Step();  // seen
        EXPECT_EQ(kiln->objectWork->nextAction, c.opens ? kKilnBreaking : kKilnClosed);
        for (int i = 0; i < 100; ++i) Step();
        EXPECT_EQ(DoorCollides(kiln), !c.opens);
        EXPECT_EQ(kiln->objectWork->spare, c.opens ? kKilnDoorOpen : 0);
    }
}

// The door gives way on the ninth frame after the strike was seen and is
// fully open 66 frames after that, 256 a frame.
TEST_F(ObjectsKilnTest, DoorTimings) {
    Task* kiln = Place(&MikilnLoad, {0, 0, 0});
    Step();
    AtDoor(4, 74, true);
    Step();
    Away();
    Step();  // seen: the countdown starts
    ASSERT_EQ(kiln->objectWork->nextAction, kKilnBreaking);
    for (int frame = 1; frame <= 8; ++frame) {
        Step();
        ASSERT_TRUE(DoorCollides(kiln)) << frame;
        ASSERT_EQ(kiln->objectWork->nextAction, kKilnBreaking) << frame;
    }
    Step();  // the ninth
    EXPECT_FALSE(DoorCollides(kiln));
    EXPECT_EQ(kiln->objectWork->nextAction, kKilnOpening);
    EXPECT_EQ(kiln->objectWork->spare, 0);
    for (int frame = 1; frame <= 66; ++frame) {
        Step();
        ASSERT_EQ(kiln->objectWork->spare, 256 * frame) << frame;
    }
    EXPECT_EQ(kiln->objectWork->spare, 0x4200);
    Step();
    EXPECT_EQ(kiln->objectWork->spare, 0x4200);
}

// The kiln's land copy stands at its position turned by its y angle alone,
// with size class 0x81 for radius 25.65; live while a player is within 40.65
// of its position; taken out by the destructor.
TEST_F(ObjectsKilnTest, SolidCopyNearFlagAndDestructor) {
    SolidSquare solid(20.0f, 30.0f, 25.65f);
    solid.node.pos[0] = 7.0f;  // the kiln's copy ignores the node's offset
    Supply(Stg07ObjectItem::KilnSolid, &solid.node);
    Task* kiln = Place(&MikilnLoad, {50, 0, 0}, {0x100, 0x2000, 0x300});
    Step();
    EXPECT_EQ(AttributeOf(kiln), 0x81u);
    const auto* w = reinterpret_cast<const MikilnWork*>(kiln->velocityWork);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->copy.pos[0], 50.0f);
    EXPECT_EQ(w->copy.ang[0], 0);
    EXPECT_EQ(w->copy.ang[1], 0x2000);
    EXPECT_EQ(w->copy.ang[2], 0);
    SetPlayer(0, 0, {50.0f, 0.0f, 40.0f});
    Step();
    EXPECT_NE(kiln->objectWork->flags & 0x100, 0);
    SetPlayer(0, 0, {50.0f, 0.0f, 41.0f});
    Step();
    EXPECT_EQ(kiln->objectWork->flags & 0x100, 0);
    MikilnDestructor(kiln);
    EXPECT_EQ(kiln->velocityWork, nullptr);
    EXPECT_EQ(EntryOf(kiln), nullptr);
    kiln->destructor = nullptr;
}

// The picture: integer part of |scale x| modulo 3, 0 for a scale beyond the
// integer range or not a number.
TEST(ObjectsBoardPicture, IndexFromScaleX) {
    struct Case {
        float scale;
        int32_t picture;
    } const cases[] = {
        {4.0f, 1},
        {-2.0f, 2},
        {0.0f, 0},
        {2.9f, 2},
        {3.0f, 0},
        {-7.5f, 1},
        {2147483392.0f, 1},
        {2147483648.0f, 0},
        {-3.0e9f, 0},
        {1.0e30f, 0},
        {std::numeric_limits<float>::infinity(), 0},
        {std::nanf(""), 0},
    };
    for (const Case& c : cases) EXPECT_EQ(BoardPictureIndex(c.scale), c.picture) << c.scale;
}

class ObjectsBoardTest : public Stage7ObjectScene {};

// The board's copy: placed by the placement's matrix (its offset turned),
// 0x81 for radius 22.05, live while a player is within 37.05 of its centre;
// taken out by the destructor.
TEST_F(ObjectsBoardTest, SolidCopyAndNearFlag) {
    SolidSquare solid(10.0f, 0.0f, 22.05f);
    solid.node.pos[0] = 0.0f;
    solid.node.pos[1] = 13.4f;
    solid.node.pos[2] = -2.3f;
    Supply(Stg07ObjectItem::BoardSolid, &solid.node);
    Task* board = Place(&MiinfoLoad, {10, 0, 0}, {0, 0x8000, 0});
    Step();
    EXPECT_EQ(AttributeOf(board), 0x81u);
    const auto* w = reinterpret_cast<const MiinfoWork*>(board->velocityWork);
    ASSERT_NE(w, nullptr);
    // Half a turn about y carries (0, 13.4, -2.3) to (0, 13.4, 2.3).
    EXPECT_NEAR(w->copy.pos[0], 10.0f, 1e-3);
    EXPECT_NEAR(w->copy.pos[1], 13.4f, 1e-3);
    EXPECT_NEAR(w->copy.pos[2], 2.3f, 1e-3);
    SetPlayer(0, 0, {10.0f, 13.4f, 2.3f + 37.0f});
    Step();
    EXPECT_NE(board->objectWork->flags & 0x100, 0);
    SetPlayer(0, 0, {10.0f, 13.4f, 2.3f + 37.2f});
    Step();
    EXPECT_EQ(board->objectWork->flags & 0x100, 0);
    // The destructor takes the entry out and clears the slot it freed.
    MiinfoDestructor(board);
    EXPECT_EQ(board->velocityWork, nullptr);
    EXPECT_EQ(EntryOf(board), nullptr);
    board->destructor = nullptr;
}

class ObjectsDoorSignTest : public Stage7ObjectScene {};

// The door panel: one box of class 4, registered each frame; its borrowed
// slots cleared on the way out. The sign: range-tested by the common exec,
// its slots cleared too.
TEST_F(ObjectsDoorSignTest, DoorBoxAndSignSlots) {
    static VxTexlist doorList{}, signList{};
    Supply(Stg07ObjectItem::DoorTexlist, &doorList);
    Supply(Stg07ObjectItem::SignTexlist, &signList);
    Task* door = Place(&CmdoorLoad, {0, 0, 0});
    Task* sign = Place(&SignLoad, {60, 0, 0});
    Step();
    ASSERT_NE(door->objectWork->collision, nullptr);
    const CollisionRecord* c = door->objectWork->collision;
    EXPECT_EQ(c->collisionClass, 4);
    ASSERT_EQ(c->shapeCount, 1);
    EXPECT_EQ(c->shapes[0].form, kShapeBox);
    EXPECT_EQ(c->shapes[0].classMask, 0x77);
    EXPECT_EQ(c->shapes[0].centre.y, -13.0f);
    EXPECT_EQ(door->display, &CmdoorDisplay);
    EXPECT_EQ(reinterpret_cast<VxTexlist*>(door->auxWork), &doorList);
    // A player against the box meets it.
    SetPlayer(0, 0, {6.0f, -13.0f, 0.0f});
    Step();
    EXPECT_GT(player_->objectWork->collision->hitCount, 0);
    EXPECT_EQ(sign->exec, &ComObjExec);
    EXPECT_EQ(sign->objectWork->action, kComObjRangeCheck);
    EXPECT_EQ(reinterpret_cast<VxTexlist*>(sign->auxWork), &signList);
    // Without a model the sign draws the plain box.
    EXPECT_EQ(sign->display, &StaticModelDisplay);
    FreeTask(door);
    FreeTask(sign);
    SweepDeferredFree(1);
}

}  // namespace
