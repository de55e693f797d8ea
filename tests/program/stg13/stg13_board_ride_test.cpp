// The board stretch of the sample tree's stage 13 played headless with the
// stage's demo input (the stick held toward +x): the hero, put on the road's
// line short of the start trigger, is asked onto the board there, rides it
// (board motions, the board at his feet half a turn from his heading) to the
// stop trigger, gets off there, and the board he leaves rolls on by itself.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "tests/support/stage_exit.h"
#include "src/land/c_colli.h"
#include "src/camera/camera.h"
#include "src/kernel/game_flow.h"
#include "src/land/land.h"
#include "src/kernel/memory.h"
#include "src/kernel/mode.h"
#include "src/player/player.h"
#include "src/player/player_input.h"
#include "src/player/playerload.h"
#include "src/player/score.h"
#include "src/kernel/stage_data.h"
#include "port/vx_object.h"
#include "port/render/render_device.h"
#include "port/vx_pointlight.h"
#include "src/object/topdown_target.h"
#include "src/kernel/sequence.h"
#include "src/kernel/stage_session.h"
#include "src/stagecommon/board.h"
#include "src/stagecommon/stage_execs.h"
#include "src/stagecommon/stage_skeleton.h"
#include "src/stg13/board.h"
#include "src/stg13/stg13.h"
#include "src/kernel/task.h"
#include "tests/support/render_fixture.h"
#include "tests/support/sample_scene.h"
#include "tests/support/stage_frame.h"
#include "tools/fixture/sample_stage13_board.h"

namespace {

void Stg13BoardRideTestProject(const VxVector& eye, const VxVector& look, const VxVector& p, int* x, int* y);

Task* FindBoard() {
    Task* head = TaskLevelHeads[2];
    if (head == nullptr) return nullptr;
    Task* t = head;
    do {
        if (t->exec == &BoardFollowExec) return t;
        t = t->next;
    } while (t != nullptr && t != head);
    return nullptr;
}

// The default look's orange, allowing for some of the stage's violet fog.
bool Stg13BoardRideOrange(uint32_t c) {
    const int r = int((c >> 16) & 0xFF), g = int((c >> 8) & 0xFF), b = int(c & 0xFF);
    return r > 150 && r > b + 80 && g > 60 && g < r - 40;
}

// Whether an orange pixel lies within `radius` pixels of the world point's
// place in a frame seen from `eye` along `look`.
bool OrangeNear(const std::vector<uint8_t>& frame, const VxVector& eye, const VxVector& look, const VxVector& p,
                int radius) {
    int px = 0, py = 0;
    Stg13BoardRideTestProject(eye, look, p, &px, &py);
    for (int dy = -radius; dy <= radius; ++dy)
        for (int dx = -radius; dx <= radius; ++dx) {
            const int x = px + dx, y = py + dy;
            if (x < 0 || x >= 640 || y < 0 || y >= 480) continue;
            if (Stg13BoardRideOrange(rendertest::PixelAt(frame, 640, uint32_t(x), uint32_t(y)))) return true;
        }
    return false;
}

bool BoardMotion(int16_t m) { return m >= kBoardMotionFirst && m <= kBoardMotionLast; }

class Stg13BoardRideTest : public sampletest::SampleTreeScene {
public:
    static void Project(const VxVector& eye, const VxVector& look, const VxVector& p, int* x, int* y) {
        ProjectWorldPoint(eye, look, p, x, y);
    }
};

void Stg13BoardRideTestProject(const VxVector& eye, const VxVector& look, const VxVector& p, int* x, int* y) {
    Stg13BoardRideTest::Project(eye, look, p, x, y);
}

TEST_F(Stg13BoardRideTest, TheHeroRidesTheBoardFromTheStartTriggerToTheStopTrigger) {
    CurrentStage = 13;
    DemoMode = 1;
    TwoPlayerMode = 0;
    PlayerCharacter[0] = 0;
    PrepareGameSequence();
    ASSERT_TRUE(LoadStageMode());
    ASSERT_EQ(CurrentMode, &Stg13Mode);
    InitStageMode();
    StartStageMode();

    // Beyond the goal ring of the short sample road (x 920), just inside the trigger.
    const float startX = fixture::kStage13BoardStartX - fixture::kStage13BoardTriggerRadius + 15.0f;
    bool placed = false, rode = false, followed = true, mirrored = true, off = false, dropped = false;
    float mountX = 0.0f, offX = 0.0f;
    int ridden = 0;
    int32_t shadowLights = 0, shadowSize = 0;
    uint32_t shadowKind = 0;
    bool shadowDrawn = false;
    bool shotRidden = false, seenUnderRider = false, ownBoardSeen = false, otherBoardSeen = true;
    for (int step = 0; step < 1200 && !dropped; ++step) {
        stagetest::StageFrame();
        ObjectWork* hero = PlayerObjectWorks[0];
        const PlayerWork* work = PlayerWorks[0];
        ASSERT_NE(hero, nullptr);
        ASSERT_NE(work, nullptr);
        if (!placed) {
            if (hero->pos.x < 50.0f) continue;  // running: put him ahead
            hero->pos = VxVector{startX, hero->pos.y, 0.0f};
            placed = true;
            continue;
        }
        const Task* board = FindBoard();
        const bool riding = BoardMotion(work->motion.current);
        if (riding && !rode) {
            rode = true;
            mountX = hero->pos.x;
        }
        if (rode && riding && board != nullptr) {
            const ObjectWork* b = board->objectWork;
            if (b->action != 1 || std::fabs(b->pos.x - hero->pos.x) > 0.01f ||
                std::fabs(b->pos.z - hero->pos.z) > 0.01f)
                followed = false;
            if (uint16_t(b->ang.y + hero->ang.y) != 0x8000) mirrored = false;
        }
        if (rode && riding && board != nullptr && ++ridden == 30) {
            // Seen from the side, low: the board under the rider's feet.
            const VxVector at = hero->pos;
            const VxVector eye{at.x, at.y + 20.0f, at.z + 110.0f}, look{0.0f, -0.15f, -1.0f};
            // The game's cameras stay out of the test camera's shots.
            const int32_t cameras = CameraCountInUse;
            CameraCountInUse = 0;
            const std::vector<uint8_t> frame = ShootFromTestCamera(eye, look);
            shotRidden = true;
            seenUnderRider = OrangeNear(frame, eye, look, VxVector{at.x, at.y + 1.5f, at.z}, 14);
            // Two more boards beside him, lying: player 0's is drawn, player 1's
            // (no such player in one-player play) is not.
            for (int32_t owner : {0, 1}) {
                Task* extra = CreateTaskWithWorks(kTaskWorkObject | kTaskWorkVelocity, 2, &ObjectBoard, "BOARD");
                ASSERT_NE(extra, nullptr);
                extra->objectWork->ang.x = owner;
                extra->objectWork->pos = VxVector{at.x + 60.0f, at.y, at.z};
                extra->exec(extra);
                const std::vector<uint8_t> beside = ShootFromTestCamera(eye, look);
                const bool seen = OrangeNear(beside, eye, look, VxVector{at.x + 60.0f, at.y + 1.5f, at.z}, 10);
                if (owner == 1) sampletest::DumpPicturesWhenAsked("KORVALE_BOARD_PICTURES", {&frame, &beside});
                if (owner == 0) ownBoardSeen = seen;
                else otherBoardSeen = seen;
                FreeTask(extra);
            }
            CameraCountInUse = cameras;
            // The pre-display draws the board into its 64 x 64 target (the
            // corner, outside the slab, keeps the clear colour; the middle,
            // under it, does not) and gives it as one point light of kind 2.
            ResetPointLights();
            Task* ridden = FindBoard();
            ridden->preDisplay(ridden);
            shadowLights = PointLightCount;
            shadowKind = PointLightCount > 0 ? PointLights[0].flags : 0;
            const TopDownProjectionTarget* target = BoardShadowTarget(ridden);
            if (target != nullptr && target->texture != nullptr) {
                Ostrel::RenderCore::RenderTexture* texture = target->texture;
                Ostrel::RenderCore::LockRecord r;
                if (texture->Lock(0, &r, Ostrel::RenderCore::kLockReadOnly)) {
                    uint32_t corner = 0, middle = 0;
                    std::memcpy(&corner, texture->TexelAddress(r, 0, 0), 4);
                    std::memcpy(&middle, texture->TexelAddress(r, texture->width / 2, texture->height / 2), 4);
                    shadowSize = texture->width;
                    shadowDrawn = middle != corner;
                    texture->Unlock();
                }
            }
            ResetPointLights();
        }
        if (rode && !riding && !off) {
            off = true;
            offX = hero->pos.x;
        }
        if (off && board != nullptr && board->objectWork->action == 2) dropped = true;
    }
    EXPECT_TRUE(placed);
    EXPECT_TRUE(rode) << "the hero gets onto the board";
    EXPECT_GT(mountX, fixture::kStage13BoardStartX - fixture::kStage13BoardTriggerRadius - 1.0f);
    EXPECT_LT(mountX, fixture::kStage13BoardStartX + fixture::kStage13BoardTriggerRadius);
    EXPECT_TRUE(followed) << "the board stays at the rider's feet";
    EXPECT_TRUE(mirrored) << "the board's Y angle is half a turn from the rider's";
    EXPECT_TRUE(off) << "the hero gets off the board";
    EXPECT_GT(offX, fixture::kStage13BoardStopX - fixture::kStage13BoardTriggerRadius - 1.0f);
    EXPECT_TRUE(dropped) << "the board left behind rolls by itself";
    EXPECT_EQ(PlayerObjectWorks[1], nullptr);
    EXPECT_TRUE(shotRidden);
    EXPECT_TRUE(seenUnderRider) << "the board is drawn under the rider";
    EXPECT_TRUE(ownBoardSeen) << "a lying board of player 0 is drawn";
    EXPECT_FALSE(otherBoardSeen) << "a board of a missing player is not drawn";
    EXPECT_EQ(shadowLights, 1);
    EXPECT_EQ(shadowKind, 2u);
    EXPECT_EQ(shadowSize, 64);
    EXPECT_TRUE(shadowDrawn) << "the board is drawn into its shadow target";

    stagetest::LeaveStage();
}

}  // namespace

namespace {

class Stg13BoardLookTest : public sampletest::SampleTreeScene {};

// The looks come from the sample tree's stage data under their names; a look
// whose tree is unsound is left out and its riders get the default look.
TEST_F(Stg13BoardLookTest, EachKindGetsItsLookFromTheDataAndAnUnsoundLookFallsBack) {
    struct Case {
        bool twoPlayer;
        int32_t kind;
        const char* name;
    } const cases[] = {
        {false, 8, "korvaleStg13BoardLook"},     {true, 1, "korvaleStg13BoardLookKind1"},
        {true, 8, "korvaleStg13BoardLookKind8"}, {true, 12, "korvaleStg13BoardLookKind12"},
        {true, 3, "korvaleStg13BoardLookOther"},
    };
    Stg13TakeBoardLooks();
    for (const Case& c : cases) {
        const void* wanted = FindStageData(c.name);
        ASSERT_NE(wanted, nullptr) << c.name;
        EXPECT_EQ(BoardLookFor(c.twoPlayer, c.kind), wanted) << c.name;
    }
    // Kind 12's look loses its tree (the module's records are writable).
    auto* look = static_cast<BoardLook*>(FindStageData("korvaleStg13BoardLookKind12"));
    VxObject* tree = look->tree;
    look->tree = nullptr;
    Stg13TakeBoardLooks();
    EXPECT_EQ(BoardLookFor(true, 12), FindStageData("korvaleStg13BoardLook"));
    EXPECT_EQ(BoardLookFor(true, 8), FindStageData("korvaleStg13BoardLookKind8"));
    // A tree pointer outside the module is refused too (a node of static
    // storage: a 32-bit reference holds it).
    static VxObject outside{};
    look->tree = &outside;
    Stg13TakeBoardLooks();
    EXPECT_EQ(BoardLookFor(true, 12), FindStageData("korvaleStg13BoardLook"));
    look->tree = tree;
    Stg13TakeBoardLooks();
    EXPECT_EQ(BoardLookFor(true, 12), look);
}

}  // namespace
