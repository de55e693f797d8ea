// Stage 32 drawn from the sample tree: played as the session plays
// "mode:stg32", then off-screen frames looking at the "_tani" land table's
// pad. Its texture is entry (f / 2) mod 13 of the "tx_danger" list at stage
// frame f: each texture of the sample has its own colour, so the pad's colour
// tells the entry. It holds for two frames, moves on, and comes round again
// after 26. The "_uv" table's entry marked 0x800000 is drawn beyond the
// table's draw distance, its plain twin not. After the unload no block is held and motion slot 86 is empty.
//
// The sample demo drawn (see sample_stage32.h): while the digger walks the
// upper layer with his body drawn after every step, his node hook records his
// feet and his footprints glow along his path.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "src/camera/camera.h"
#include "src/kernel/fade.h"
#include "src/kernel/memory.h"
#include "src/kernel/mode.h"
#include "src/object/objects.h"
#include "src/player/player.h"
#include "src/player/playersub.h"
#include "src/stg32/stg32.h"
#include "src/stg32/stg32_bg.h"
#include "src/kernel/world_freeze.h"
#include "tests/support/sample_scene.h"
#include "tests/support/stage_frame.h"
#include "tools/fixture/sample_stage32.h"
#include <algorithm>
#include "src/land/c_colli.h"
#include "src/kernel/game_flow.h"
#include "src/land/land.h"
#include "src/player/player_input.h"
#include "src/player/score.h"
#include "src/stg32/stg32_landmod.h"
#include "src/kernel/task.h"

namespace {

// The index of the sample's danger colour nearest to a pixel (0xAARRGGBB).
int NearestDanger(uint32_t pixel) {
    int best = -1, bestDistance = 1 << 30;
    for (int i = 0; i < 13; ++i) {
        const uint32_t c = fixture::kStage32DangerColours[i];
        int d = 0;
        for (int shift : {0, 8, 16}) d += std::abs(int((pixel >> shift) & 0xFF) - int((c >> shift) & 0xFF));
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    return bestDistance < 90 ? best : -1;
}

class Stg32PictureTest : public sampletest::SampleTreeScene {};

TEST_F(Stg32PictureTest, TheTaniPadChangesItsTextureEverySecondFrame) {
    ASSERT_NO_FATAL_FAILURE(PlayStage("stg32", 32, &Stage32Mode, 10));
    ASSERT_NE(Stage32BgTask, nullptr);
    const int32_t cameras = CameraCountInUse;
    CameraCountInUse = 0;
    FadeColour = 0;
    const float* q = fixture::kStage32TaniPad;
    const VxVector eye{q[0], q[1], q[2] - 1000.0f};
    const VxVector look{0.0f, 0.0f, 1.0f};
    int px = 0, py = 0;
    ProjectWorldPoint(eye, look, {q[0] + 0.3f * q[3], q[1] + 0.2f * q[3], q[2]}, &px, &py);
    ASSERT_TRUE(px >= 0 && px < 640 && py >= 0 && py < 480) << px << "," << py;
    std::vector<int> seen;
    for (uint32_t f : {0u, 1u, 2u, 3u, 4u, 5u, 24u, 25u, 26u, 27u, 28u}) {
        SCOPED_TRACE(f);
        StageFrameCounter = f;
        const std::vector<uint8_t> frame = ShootFromTestCamera(eye, look);
        const uint32_t pixel = Pixel(frame, px, py);
        const int index = NearestDanger(pixel);
        EXPECT_EQ(index, int((f / 2) % 13)) << std::hex << pixel;
        seen.push_back(index);
    }
    // The "_uv" table from 2500 away, beyond its draw distance of 1500: the
    // square marked 0x800000 shows its texture's colour, the plain one the
    // cleared frame.
    const float* e = fixture::kStage32FarEye;
    const VxVector farEye{e[0], e[1], e[2]};
    const std::vector<uint8_t> far = ShootFromTestCamera(farEye, look);
    for (const float* pad : {fixture::kStage32FarMarked, fixture::kStage32FarPlain}) {
        int fx = 0, fy = 0;
        ProjectWorldPoint(farEye, look, {pad[0], pad[1], pad[2]}, &fx, &fy);
        ASSERT_TRUE(fx >= 0 && fx < 640 && fy >= 0 && fy < 480) << fx << "," << fy;
        const uint32_t pixel = Pixel(far, fx, fy);
        const uint32_t want = fixture::kStage32UvColour;
        int d = 0;
        for (int shift : {0, 8, 16}) d += std::abs(int((pixel >> shift) & 0xFF) - int((want >> shift) & 0xFF));
        if (pad == fixture::kStage32FarMarked) EXPECT_LT(d, 90) << "the marked square: " << std::hex << pixel;
        else EXPECT_GT(d, 200) << "the plain square is not drawn: " << std::hex << pixel;
    }
    sampletest::DumpPicturesWhenAsked("KORVALE_STG32_PICTURE", {&far});
    CameraCountInUse = cameras;
    // Frames 0 and 1 alike, 2 the next; 26 and 27 show frame 0's again.
    ASSERT_EQ(seen.size(), 11u);
    EXPECT_EQ(seen[0], seen[1]);
    EXPECT_NE(seen[1], seen[2]);
    EXPECT_EQ(seen[8], seen[0]);
    EXPECT_EQ(seen[9], seen[0]);
    EXPECT_NE(seen[7], seen[8]);

    UnloadStage();
    EXPECT_EQ(GameBlocksHeld(), 0u);
    EXPECT_EQ(CharacterMotionTable[86].motion, nullptr);
}

}  // namespace

namespace {

class Stg32PrintsPictureTest : public sampletest::SampleTreeScene {};

// The footprint task of player 0: the child of the stage's background task
// with the footprints' exec.
Task* FootprintTask() {
    if (Stage32BgTask == nullptr || Stage32BgTask->child == nullptr) return nullptr;
    Task* first = Stage32BgTask->child;
    Task* t = first;
    do {
        if (t->exec == &ObjectAsiatoExec) return t;
        t = t->next;
    } while (t != nullptr && t != first);
    return nullptr;
}

// His body is drawn after every step, as the frame's display does: its node
// hook records the feet (pointing up while he stands on them), so the prints
// follow his steps. A shot over the path he walked on the upper layer is
// brighter there with the prints (drawn additively) than without them, and
// nowhere else.
TEST_F(Stg32PrintsPictureTest, TheDiggersFootprintsGlowAlongHisPathOnTheUpperLayer) {
    ASSERT_TRUE(StartStageDemo("stg32", 32, fixture::kStage32DemoCharacter));
    const VxVector eye{-200.0f, fixture::kStage32UpperY + 110.0f, 110.0f};
    const VxVector look{0.0f, -110.0f, -110.0f};
    float fromX = 0.0f, toX = 0.0f;
    for (int step = 0; step < fixture::kStage32DemoFrames; ++step) {
        stagetest::StageFrame();
        const ObjectWork* o = PlayerObjectWorks[0];
        ASSERT_NE(o, nullptr);
        if (step == 0) fromX = o->pos.x;
        // Before the shaft's edge (x = -100).
        if (o->pos.x > -130.0f) break;
        toX = o->pos.x;
        PlaceTestCamera(eye, look);
        PlayerTasks[0]->display(PlayerTasks[0]);
    }
    ASSERT_GT(toX - fromX, 100.0f) << "he did not walk the upper layer";
    Task* prints = FootprintTask();
    ASSERT_NE(prints, nullptr);
    // The test camera alone, no fade over the frame.
    CameraCountInUse = 0;
    FadeColour = 0;
    const std::vector<uint8_t> with = ShootFromTestCamera(eye, look);
    const TaskCallback display = prints->sortedDisplay;
    prints->sortedDisplay = nullptr;
    const std::vector<uint8_t> without = ShootFromTestCamera(eye, look);
    prints->sortedDisplay = display;
    sampletest::DumpPicturesWhenAsked("KORVALE_STG32_PRINTS", {&with, &without});
    UnloadStage();
    DemoMode = 0;
    EXPECT_EQ(GameBlocksHeld(), 0u);

    // The screen box of the path (the feet a few units either side of it).
    int left = 640, right = 0, top = 480, bottom = 0;
    for (float x : {fromX - 10.0f, toX + 10.0f})
        for (float z : {-10.0f, 10.0f}) {
            int px = 0, py = 0;
            ProjectWorldPoint(eye, look, {x, fixture::kStage32UpperY, z}, &px, &py);
            left = std::min(left, px), right = std::max(right, px);
            top = std::min(top, py), bottom = std::max(bottom, py);
        }
    int inside = 0, outside = 0;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) {
            const uint32_t a = Pixel(with, x, y), b = Pixel(without, x, y);
            const int gain = int((a >> 16) & 0xFF) + int((a >> 8) & 0xFF) + int(a & 0xFF) - int((b >> 16) & 0xFF) -
                             int((b >> 8) & 0xFF) - int(b & 0xFF);
            if (gain < 24) continue;
            if (x >= left && x <= right && y >= top && y <= bottom) ++inside;
            else ++outside;
        }
    EXPECT_GE(inside, 50) << "box x " << left << "-" << right << ", y " << top << "-" << bottom;
    EXPECT_EQ(outside, 0);
}

}  // namespace
