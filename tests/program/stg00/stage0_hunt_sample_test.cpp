// The sample stage's treasure hunt as demo playback runs it (see
// sample_stage0_road.h). As the digger, each of the three placed pieces he
// walks over is found in its own step, and that step alone sounds the find
// effect 0x1008, starts the get sign over him (the stage's piece-found hook)
// and shows the gotten-piece icon of the piece's slot; the sign, drawn, shows
// the piece's colour above his head. As the fox, a frame of his run, drawn
// off-screen from a camera placed beside the walk, shows his body, both tail
// parts, the search box and the eight-slot pedestal in their models' colours.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/stage_exit.h"
#include "port/qtx_datadll.h"
#include "port/vx_texlist.h"
#include "port/vx_view.h"
#include "src/land/c_colli.h"
#include "src/camera/camera.h"
#include "src/figure/brakkon/hunt_manager.h"
#include "src/figure/ferrin/ferrin.h"
#include "src/kernel/game_flow.h"
#include "src/land/land.h"
#include "src/land/landcoll.h"
#include "src/kernel/main_gc.h"
#include "src/kernel/memory.h"
#include "src/kernel/mode.h"
#include "src/frontend/pause_panel.h"
#include "src/object/o_gemstone.h"
#include "src/player/player.h"
#include "src/player/player_input.h"
#include "src/player/playerload.h"
#include "src/player/score.h"
#include "src/kernel/sequence.h"
#include "src/object/set.h"
#include "src/sound/sound.h"
#include "src/player/stage_clear.h"
#include "src/kernel/stage_session.h"
#include "src/kernel/task.h"
#include "tests/support/model_scene.h"
#include "tests/support/sample_scene.h"
#include "tests/support/resource_tree.h"
#include "tests/support/stage_frame.h"
#include "tools/fixture/sample_ferrin.h"
#include "tools/fixture/sample_stage0_road.h"
#include "tools/fixture/sample_tree.h"

namespace {

// Effect table 1 (ids 0x1000-0x100F): every row exists, so the find effect
// takes a channel when it is started.
SeEntry g_effectRows[16];
const SeTable kEffectTable{16, g_effectRows};

constexpr int32_t kFindEffect = 0x1008;

class Stage0HuntSampleTest : public sampletest::SampleTreeScene {
protected:
    void SetUp() override {
        SampleTreeScene::SetUp();
        if (HasFatalFailure()) return;
        InitSound();
        for (SeEntry& e : g_effectRows) e = SeEntry{0, 10, 0, 0, 1, 0};
        savedTable_ = SoundEffectTables[1];
        SoundReady = 1;
        SoundOffFlag = 0;
        SoundPauseFlag = 0;
        GameMainState = MainStatePlay;
    }
    void TearDown() override {
        if (started_) End();
        // The pause menu's surfaces belong to this test's device: a later
        // session start would free them under the next one.
        FreePauseMenuResources();
        StopAllSoundEffects();
        SoundEffectTables[1] = savedTable_;
        SampleTreeScene::TearDown();
        ExitSound();
    }

    // Starts stage 0's demo as `character`, the way the session does.
    bool Begin(uint8_t character) {
        ResetStageClearState();  // an earlier run's clear is not this one's
        SetNamedStageMode("stg00", 0);
        CurrentStage = 0;
        DemoMode = 1;
        TwoPlayerMode = 0;
        PlayerCharacter[0] = character;
        PrepareGameSequence();
        if (!LoadStageMode()) return false;
        InitStageMode();
        StartStageMode();
        SoundEffectTables[1] = &kEffectTable;
        started_ = true;
        return true;
    }
    void End() {
        started_ = false;
        stagetest::LeaveStage();
    }

    // Find effects started since the last call; their channels are let go.
    static int TakeFindEffects() {
        int n = 0;
        for (SoundChannel& c : SoundChannels) {
            if ((c.state & kChannelUsed) == 0 || c.effect != kFindEffect) continue;
            ++n;
            c.state = 0;
            c.effect = 0;
        }
        return n;
    }
    // The live tasks of level `level` running `exec`.
    static std::vector<Task*> TasksRunning(int level, TaskCallback exec) {
        std::vector<Task*> found;
        Task* head = TaskLevelHeads[level];
        for (Task* t = head; t != nullptr; t = t->next == head ? nullptr : t->next)
            if (t->exec == exec) found.push_back(t);
        return found;
    }

    // Draws the tasks with camera 0 placed at `eye`, looking down -z with a
    // 60-degree field of view (the view is set here and set again, the same,
    // by the camera's display pass).
    std::vector<uint8_t> DrawFrom(const VxVector& eye) {
        CameraBlock& camera = CameraBlocks[0];
        camera.state.eye = eye;
        camera.state.look = {0.0f, 0.0f, -1.0f};
        camera.state.angleZ = 0;
        camera.shakeOffset = {0.0f, 0.0f, 0.0f};
        camera.fieldOfView = 10922;
        vxSetProjection(4.0f / 3.0f, 1.0f, 10000.0f);
        const VxView view{eye.x, eye.y, eye.z, 0.0f, 0.0f, -1.0f, 0, 10922};
        vxSetFieldOfView(10922);
        vxSetView(&view);
        LandViewCameras[0] = {eye, {0, 0, 0}};
        ClearFrame();
        DisplayAllTasks();
        return Frame();
    }
    // The pixel a world point lands on, seen from `eye` looking down -z
    // (the 60-degree horizontal field of view alone).
    static void ProjectFrom(const VxVector& eye, float x, float y, float z, int* px, int* py) {
        const float depth = eye.z - z;
        Project((x - eye.x) * 5.0f / depth, (y - eye.y) * 5.0f / depth, px, py);
    }
    // Whether a pixel shows `rgb` under some light: the pixel, scaled to the
    // colour's brightness, lies within 24 of it in every channel, and is not
    // darker than a fifth of it.
    static bool Shows(uint32_t pixel, const uint8_t (&rgb)[3]) {
        const float p[3] = {float((pixel >> 16) & 0xFF), float((pixel >> 8) & 0xFF), float(pixel & 0xFF)};
        const float sp = p[0] + p[1] + p[2], sc = float(rgb[0]) + float(rgb[1]) + float(rgb[2]);
        if (sp < 0.2f * sc) return false;
        for (int c = 0; c < 3; ++c)
            if (std::fabs(p[c] * sc / sp - float(rgb[c])) > 24.0f) return false;
        return true;
    }
    // Pixels showing `rgb` in the screen box of the world box [x0, x1] x
    // [y0, y1] at depth z, seen from `eye`.
    int CountColour(const std::vector<uint8_t>& frame, const VxVector& eye, const uint8_t (&rgb)[3], float x0, float x1,
                    float y0, float y1, float z) const {
        int ax = 0, ay = 0, bx = 0, by = 0;
        ProjectFrom(eye, x0, y1, z, &ax, &ay);
        ProjectFrom(eye, x1, y0, z, &bx, &by);
        int n = 0;
        for (int y = std::max(0, ay); y <= std::min(479, by); ++y)
            for (int x = std::max(0, ax); x <= std::min(639, bx); ++x)
                if (Shows(Pixel(frame, x, y), rgb)) ++n;
        return n;
    }

    const SeTable* savedTable_ = nullptr;
    bool started_ = false;
};

// The demo's first and second jump presses, found in its frames.
void FindJumps(int* first, int* second) {
    *first = *second = -1;
    const std::vector<fixture::DemoFrameValues> frames = fixture::Stage0RoadDemo();
    for (size_t i = 0; i < frames.size(); ++i) {
        if ((frames[i].pressed[0] & fixture::kDemoJump) == 0) continue;
        if (*first < 0) *first = int(i);
        else if (*second < 0) *second = int(i);
    }
}

// As the digger: the three pieces are found in three steps of the first walk.
// Each of those steps, and no other, sounds the find effect once, starts one
// get sign for player 0 with look 0 (stage 0 gives the found hook code 0) and
// shows the gotten-piece icon of the found slot at that slot's place (the
// slots are found in order along the walk: lists A, B and C). Drawn between
// the second and third finds, the signs show the piece's colour above his head
// and the first icon (faded in by then) shows at x 288, y 48; with the signs'
// and icons' display passes taken away, neither does. (The third icon is still
// fading in when the stage clear hides the icons.)
TEST_F(Stage0HuntSampleTest, EachFindSoundsTheFindEffectAndShowsTheGetSignAndTheIcon) {
    ASSERT_TRUE(Begin(4));
    std::vector<int> findSteps;
    int signs = 0, icons = 0;
    std::vector<uint8_t> frame, bare;
    VxVector eye{}, at{};
    for (int step = 0; step < fixture::kStage0DemoFirstWalk + 40; ++step) {
        SCOPED_TRACE(testing::Message() << "step " << step);
        const int before = HuntManager != nullptr ? HuntManager->remaining : -1;
        stagetest::StageFrame();
        const int after = HuntManager != nullptr ? HuntManager->remaining : -1;
        const int started = TakeFindEffects();
        const std::vector<Task*> signTasks = TasksRunning(3, GemstoneGetSign);
        const std::vector<Task*> iconTasks = TasksRunning(1, ExecDisplayGottenGemstoneIcon);
        if (before > 0 && after == before - 1) {
            const int k = int(findSteps.size());
            findSteps.push_back(step);
            EXPECT_EQ(started, 1);
            ASSERT_EQ(int(signTasks.size()), signs + 1);
            ASSERT_EQ(int(iconTasks.size()), icons + 1);
            ++signs;
            ++icons;
            ASSERT_LT(k, kHuntSlotCount);
            EXPECT_EQ(HuntManager->slots[k].kind, kHuntFound);
            // The newest sign and icon (a level takes new tasks at its end).
            const ObjectWork* sign = signTasks.back()->objectWork;
            EXPECT_EQ(sign->character, 0);
            EXPECT_EQ(sign->nextAction, 0);
            EXPECT_EQ(iconTasks.back()->objectWork->kind, uint8_t(k));
            EXPECT_EQ(iconTasks.back()->objectWork->nextAction, uint8_t(k));
            continue;
        }
        EXPECT_EQ(started, 0);
        EXPECT_EQ(int(signTasks.size()), signs);
        EXPECT_EQ(int(iconTasks.size()), icons);
        if (findSteps.size() == 2 && step == findSteps[1] + 9) {
            at = PlayerObjectWorks[0]->pos;
            eye = {at.x, at.y + 12.0f, at.z + 60.0f};
            frame = DrawFrom(eye);
            std::vector<TaskCallback> kept;
            for (Task* t : signTasks) kept.push_back(t->sortedDisplay), t->sortedDisplay = nullptr;
            for (Task* t : iconTasks) kept.push_back(t->display4), t->display4 = nullptr;
            bare = DrawFrom(eye);
            size_t n = 0;
            for (Task* t : signTasks) t->sortedDisplay = kept[n++];
            for (Task* t : iconTasks) t->display4 = kept[n++];
        }
    }
    ASSERT_EQ(findSteps.size(), 3u);
    ASSERT_FALSE(frame.empty());  // drawn before the third find
    // Above his head: from 10 up (higher than any piece placed on the walk).
    auto signPixels = [&](const std::vector<uint8_t>& f) {
        return CountColour(f, eye, fixture::kStage0HuntPieceColour, at.x - 8.0f, at.x + 8.0f, at.y + 10.0f,
                           at.y + 30.0f, at.z);
    };
    EXPECT_GT(signPixels(frame), 200);
    EXPECT_EQ(signPixels(bare), 0);
    // The icons' centres differ from the picture without them; the row
    // between the icons' places and the screen's edge does not.
    auto differing = [&](int cx, int cy) {
        int n = 0;
        for (int y = cy - 4; y <= cy + 4; ++y)
            for (int x = cx - 4; x <= cx + 4; ++x) n += Pixel(frame, x, y) != Pixel(bare, x, y) ? 1 : 0;
        return n;
    };
    EXPECT_GT(differing(288, 48), 40);
    EXPECT_EQ(differing(200, 48), 0);
    EXPECT_EQ(differing(440, 48), 0);
}

// As the fox, in his flight after the second jump press: drawn from a camera
// placed beside the first walk, the frame shows his body, each of his two tail
// parts (hiding either leaves fewer tail pixels, but some), the search box and
// the eight-slot pedestal in their models' colours, each where it stands.
TEST_F(Stage0HuntSampleTest, AFrameOfTheFoxsFlightShowsHisBodyBothTailPartsTheSearchBoxAndThePedestal) {
    int jump = -1, second = -1;
    FindJumps(&jump, &second);
    ASSERT_GT(second, jump);
    ASSERT_TRUE(Begin(2));
    const VxVector eye{-88.0f, 18.0f, 125.0f};
    stagetest::StageFrames(second + 3);
    ASSERT_NE(PlayerTasks[0], nullptr);
    const ObjectWork* fox = PlayerObjectWorks[0];
    EXPECT_EQ(fox->action, 59);
    const VxVector p = fox->pos;
    EXPECT_GT(p.y, 5.0f);
    const std::vector<uint8_t> frame = DrawFrom(eye);
    const int body = CountColour(frame, eye, fixture::kFerrinBodyColour, p.x - 3.0f, p.x + 3.0f, p.y - 1.0f,
                                 p.y + fixture::kFerrinBodyHeight + 1.0f, p.z);
    auto tailTexels = [&](const std::vector<uint8_t>& f) {
        return CountColour(f, eye, fixture::kFerrinTailColour, p.x - 14.0f, p.x + 14.0f, p.y - 4.0f, p.y + 24.0f, p.z);
    };
    const int both = tailTexels(frame);
    auto* work = reinterpret_cast<FerrinWork*>(PlayerTasks[0]->userWork);
    ASSERT_NE(work, nullptr);
    int alone[2] = {0, 0};
    for (int t = 0; t < 2; ++t) {
        VertexDeformer* other = work->tailParts[1 - t];
        work->tailParts[1 - t] = nullptr;
        alone[t] = tailTexels(DrawFrom(eye));
        work->tailParts[1 - t] = other;
    }
    const fixture::Stage0RoadPlacement& box = fixture::kStage0RoadPlacements[3];
    const fixture::Stage0RoadPlacement& pedestal = fixture::kStage0RoadPlacements[4];
    ASSERT_EQ(box.row, fixture::kStage0RowSearchBox);
    ASSERT_EQ(pedestal.row, fixture::kStage0RowSlotPedestal);
    // Their front faces: the box's half 6, 12 high; the pedestal's half 10, 8 high.
    const int boxPixels = CountColour(frame, eye, fixture::kStage0SearchBoxColour, box.x - 6.0f, box.x + 6.0f, box.y,
                                      box.y + 12.0f, box.z + 6.0f);
    const int pedestalPixels = CountColour(frame, eye, fixture::kStage0SlotPedestalColour, pedestal.x - 10.0f,
                                           pedestal.x + 10.0f, pedestal.y, pedestal.y + 8.0f, pedestal.z + 10.0f);
    EXPECT_GT(body, 200);
    EXPECT_GT(alone[0], 10);
    EXPECT_GT(alone[1], 10);
    EXPECT_LT(alone[0], both);
    EXPECT_LT(alone[1], both);
    EXPECT_GT(boxPixels, 2000);
    EXPECT_GT(pedestalPixels, 400);
    // Nothing of the fox's colours where the box and the pedestal stand.
    EXPECT_EQ(CountColour(frame, eye, fixture::kFerrinBodyColour, pedestal.x - 10.0f, pedestal.x + 10.0f, pedestal.y,
                          pedestal.y + 8.0f, pedestal.z + 10.0f),
              0);
}

}  // namespace
