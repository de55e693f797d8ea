// The golem arenas of the sample tree run through the game's frame step: 30
// frames in, a picture of every task's display shows the quicksand in the
// pit, the pit's floor between the sand and the ledge, and the ledge. Both
// arenas start in this one program, the second after the first has been
// freed.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "src/camera/camera.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/memory.h"
#include "src/kernel/stage_session.h"
#include "src/kernel/task.h"
#include "tests/support/sample_scene.h"
#include "tests/support/stage_frame.h"
#include "tools/fixture/sample_boss_golem.h"

namespace {

uint32_t GolemArenaFloorRgb(const uint8_t (&c)[3]) {
    return 0xFF000000u | uint32_t(c[0]) << 16 | uint32_t(c[1]) << 8 | c[2];
}

class GolemArenaFloorTest : public sampletest::SampleTreeScene {
protected:
    void TearDown() override {
        LeaveArena();
        SampleTreeScene::TearDown();
    }
    static void LeaveArena() {
        EndStageSession();
        UnloadStageMode();
        ResetStageSession();
        FreeAllTasks();
    }
    // The colour of a point seen from `above` over it (the stage's own camera
    // left out).
    uint32_t Seen(const VxVector& p, float above) {
        const VxVector eye{p.x, p.y + above, p.z + 10.0f};
        const VxVector look{0.0f, -above, -10.0f};
        const int32_t cameras = CameraCountInUse;
        CameraCountInUse = 0;
        const std::vector<uint8_t> picture = ShootFromTestCamera(eye, look);
        CameraCountInUse = cameras;
        sampletest::DumpPicturesWhenAsked("KORVALE_GOLEM_ARENA_PICTURE", {&picture});
        int px = 0, py = 0;
        ProjectWorldPoint(eye, look, p, &px, &py);
        return Pixel(picture, px, py) | 0xFF000000u;
    }
};

TEST_F(GolemArenaFloorTest, ThirtyFramesInTheSandFloorAndLedgeShowOnBothSides) {
    struct Case {
        const char* mode;
        int16_t stage;
        int8_t character;
    } const cases[] = {{"boss_golem", 64, 0}, {"boss_golemE", 67, 7}};
    const uint32_t floor = GolemArenaFloorRgb(fixture::kGolemArenaSandColour),
                   ledge = GolemArenaFloorRgb(fixture::kGolemArenaLedgeColour);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        ASSERT_TRUE(StartStageDemo(c.mode, c.stage, c.character));
        for (int step = 0; step < 30; ++step) {
            stagetest::StageFrame();
        }
        // The sand's frame at the shown count: the time is the negated count
        // halved, a frame every divisor units, the frames' colours in turn.
        const uint32_t time = (0u - SessionLogicSteps) / 2;
        const uint32_t sand =
            fixture::kGolemSandFrameColours[(time / fixture::kGolemSandFrameDivisor) % fixture::kGolemSandFrames];

        const uint32_t inPit = Seen({-110.0f, fixture::kGolemQuicksandTop, 40.0f}, 100.0f);
        EXPECT_TRUE(modeltest::Near(inPit, sand, 16)) << std::hex << inPit << " want " << sand;
        const uint32_t onFloor = Seen({-220.0f, 0.0f, 40.0f}, 100.0f);
        EXPECT_TRUE(modeltest::Near(onFloor, floor, 16)) << std::hex << onFloor << " want " << floor;
        const uint32_t onLedge = Seen({380.0f, fixture::kGolemArenaLedgeHeight, 380.0f}, 100.0f);
        EXPECT_TRUE(modeltest::Near(onLedge, ledge, 16)) << std::hex << onLedge << " want " << ledge;
        LeaveArena();
    }
}

}  // namespace
