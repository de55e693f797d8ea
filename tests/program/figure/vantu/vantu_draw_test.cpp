// The hero's sample files drawn off-screen: the square on his body's back is
// environment-mapped, its texel following the view-space normal, and his body
// shows in its colour beside it. Expected places and colours come
// from the sample files' own layout and the texture format.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/character_stage.h"
#include "port/vx_object.h"
#include "port/vx_math.h"
#include "port/vx_texlist.h"
#include "src/player/playersub.h"
#include "src/figure/vantu/vantu.h"
#include "src/kernel/memory.h"
#include "src/object/stage_lights.h"
#include "src/player/player.h"
#include "src/kernel/task.h"
#include "tests/support/model_scene.h"
#include "tools/fixture/sample_characters.h"

namespace {

// An RGB5A3 word with its top bit set (opaque RGB555) as 8-bit RGB.
uint32_t Rgb555(uint16_t word) {
    auto eight = [](uint32_t five) { return (five << 3) | (five >> 2); };
    return eight((word >> 10) & 31u) << 16 | eight((word >> 5) & 31u) << 8 | eight(word & 31u);
}

class VantuDrawTest : public modeltest::ModelScene {
protected:
    void SetUp() override {
        ModelScene::SetUp();
        if (HasFatalFailure()) return;
        std::string error;
        std::error_code ec;
        std::filesystem::create_directories("resource/gd_PC", ec);
        ASSERT_TRUE(fixture::WriteSampleVantu("resource/gd_PC", &error)) << error;
        // A white ambient light without diffuse in the players' slot: the
        // model shows its own colours.
        chartest::BeginCharacterStage();
        task_ = LoadVantu(0);
        ASSERT_NE(task_, nullptr);
        o_ = task_->objectWork;
        ASSERT_NE(reinterpret_cast<VantuWork*>(task_->userWork)->texlist, nullptr);
    }
    void TearDown() override {
        FreeAllTasks();
        FreePlayerCommon();
        ReleaseVantuStageTexlist();
        SweepDeferredFree(1);
        vxReleaseAllTextures();
        ModelScene::TearDown();
    }
    // The pixel where a point of the plane at depth 5 lands.
    uint32_t At(const std::vector<uint8_t>& frame, float x, float y) const {
        int px = 0, py = 0;
        Project(x, y, &px, &py);
        return Pixel(frame, px, py) & 0xFFFFFFu;
    }

    Task* task_ = nullptr;
    ObjectWork* o_ = nullptr;
};

// The body model of the sample list drawn with the hero's texture list, turned
// half round about y (its back, with the square, toward the camera): the
// square's normal, leaning to +x and +y on the model, leans to -x and +y in
// view space, so the map is read at s = 0.75, t = 0.25 (quadrant 1). Also
// turned half round about z (upside down) it leans to +x and -y: s = 0.25,
// t = 0.75 (quadrant 2). The body's colour shows above the square.
TEST_F(VantuDrawTest, MappedBackFollowsTheViewSpaceNormal) {
    constexpr float kDepth = 30.0f;  // the square's distance in front of the camera
    const float back = -fixture::kVantuEnvCentre[2];
    const float middle = fixture::kVantuEnvCentre[1];
    VxObject* body = CharacterModelTable[0].object;
    ASSERT_NE(body, nullptr);
    const VxTexlist* texlist = reinterpret_cast<VantuWork*>(task_->userWork)->texlist;
    struct Case {
        int32_t angleZ;
        float rootY;
        int quadrant;
    };
    const Case cases[] = {{0, -middle, 1}, {0x8000, middle, 2}};
    const uint32_t colour =
        uint32_t(fixture::kVantuColour[0]) << 16 | uint32_t(fixture::kVantuColour[1]) << 8 | fixture::kVantuColour[2];
    for (const Case& c : cases) {
        SCOPED_TRACE(c.angleZ);
        ClearFrame();
        vxSetTexlist(const_cast<VxTexlist*>(texlist));
        ASSERT_NE(vxPushMatrix(), 0);
        vxTranslate(vxCurrentMatrix(), 0.0f, c.rootY, 5.0f - kDepth - back);
        vxRotateZ(vxCurrentMatrix(), c.angleZ);
        vxRotateY(vxCurrentMatrix(), 0x8000);
        vxDrawChunkObject(body);
        vxPopMatrix();
        const std::vector<uint8_t> frame = Frame();
        const uint32_t texel = Rgb555(fixture::kVantuEnvQuadrants[c.quadrant]);
        EXPECT_TRUE(modeltest::Near(At(frame, 0.0f, 0.0f), texel, 12)) << std::hex << At(frame, 0.0f, 0.0f);
        // Above the square (4 units up at depth 30, 0.67 at depth 5) the body.
        const float beside = (fixture::kVantuEnvHalf + 1.0f) * 5.0f / kDepth;
        EXPECT_TRUE(modeltest::Near(At(frame, 0.0f, beside), colour, 12)) << std::hex << At(frame, 0.0f, beside);
    }
}

}  // namespace
