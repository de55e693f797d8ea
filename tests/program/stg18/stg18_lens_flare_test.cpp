// Stage 18's lens-flare sources: the registry of six (the first free entry,
// none for a seventh, emptied by the destructor), the nearest-source rule
// (two sources at one distance are both nearest; a source not registered
// does not count against the others), and by pixels: a flare is drawn for a
// source in front of the camera, two at one distance both draw, and none is
// drawn while viewport 0's mask has one of the bits 0x700000.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "src/camera/camera.h"
#include "src/kernel/task.h"
#include "src/land/land.h"
#include "src/object/common_textures.h"
#include "src/object/o_lens_flare.h"
#include "src/stg18/lens_flare.h"
#include "src/stg18/stg18.h"
#include "tests/support/first_stage_module_scene.h"
#include "tests/support/level_tasks.h"

namespace {

class Stg18FlareTest : public stagetest::FirstStageModuleScene {
protected:
    void SetUp() override {
        FirstStageModuleScene::SetUp();
        if (HasFatalFailure()) return;
        WriteMessageSystemTables();
        ASSERT_TRUE(StartStageAsSession(18, &Stg18Mode));
        ASSERT_NE(CameraStates[0], nullptr);
        // The flare's sprites come with the common effect textures, which the
        // program loads at its start (an earlier test may have released them).
        if (!CommonEffectTexturesLoaded()) ASSERT_EQ(LoadCommonEffectTextures(), 1);
        // Only the test's own sources.
        for (Task*& t : Stg18LensFlareSources)
            if (t != nullptr) FreeTask(t);
        for (Task*& t : Stg18LensFlareSources) t = nullptr;
        if (Task* clip = stagetest::FindTask(0, "BgClip")) clip->exec = &EmptyFunction;
        if (Task* bg = stagetest::FindTask(1, "BgExec")) bg->sortedDisplay = nullptr;
    }
    void TearDown() override {
        for (Task* t : made_) FreeTask(t);
        UnloadStage();
        FirstStageModuleScene::TearDown();
    }
    Task* Source(const VxVector& at, bool takesPart) {
        Task* t = CreateTaskWithWorks(kTaskWorkObject, 2, &ObjectLensFlare_stg18, "EFLENSF0");
        if (t == nullptr || t->objectWork == nullptr) return nullptr;
        t->objectWork->pos = at;
        t->objectWork->ang.x = takesPart ? 1 : 0;
        t->exec(t);
        made_.push_back(t);
        return t;
    }
    void Free(Task* t) {
        for (Task*& m : made_)
            if (m == t) m = nullptr;
        std::erase(made_, nullptr);
        FreeTask(t);
    }
    std::vector<Task*> made_;
};

TEST_F(Stg18FlareTest, TheRegistryTakesSixAndTheDestructorEmptiesTheEntry) {
    std::vector<Task*> s;
    for (int i = 0; i < 7; ++i) s.push_back(Source({float(i), 900.0f, 0.0f}, true));
    Task* plain = Source({50.0f, 900.0f, 0.0f}, false);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(Stg18LensFlareSources[i], s[size_t(i)]) << i;
    for (Task* t : Stg18LensFlareSources) {
        EXPECT_NE(t, s[6]);
        EXPECT_NE(t, plain);
    }
    EXPECT_EQ(s[2]->exec, &EmptyFunction);
    Free(s[2]);
    EXPECT_EQ(Stg18LensFlareSources[2], nullptr);
    Task* late = Source({60.0f, 900.0f, 0.0f}, true);
    EXPECT_EQ(Stg18LensFlareSources[2], late);
}

TEST_F(Stg18FlareTest, TheNearestRuleCountsRegisteredSourcesAndTiesDrawBoth) {
    CameraStates[0]->eye = {0.0f, 0.0f, 0.0f};
    struct Case {
        VxVector a, b;
        int32_t aNearest, bNearest;
    };
    const Case cases[] = {
        {{100.0f, 0.0f, 0.0f}, {0.0f, 100.0f, 0.0f}, 1, 1},  // one distance
        {{100.0f, 0.0f, 0.0f}, {0.0f, 0.0f, -101.0f}, 1, 0},
        {{0.0f, 0.0f, 300.0f}, {0.0f, -299.0f, 0.0f}, 0, 1},
    };
    for (const Case& c : cases) {
        Task* a = Source(c.a, true);
        Task* b = Source(c.b, true);
        EXPECT_EQ(Stg18IsNearestLensFlare(a), c.aNearest);
        EXPECT_EQ(Stg18IsNearestLensFlare(b), c.bNearest);
        Free(a);
        Free(b);
    }
    // A seventh source is not registered: it does not count against the six.
    std::vector<Task*> six;
    for (int i = 0; i < 6; ++i) six.push_back(Source({0.0f, 0.0f, 200.0f + 10.0f * float(i)}, true));
    Task* seventh = Source({0.0f, 0.0f, 50.0f}, true);
    EXPECT_EQ(Stg18IsNearestLensFlare(seventh), 1);
    EXPECT_EQ(Stg18IsNearestLensFlare(six[0]), 1);
    EXPECT_EQ(Stg18IsNearestLensFlare(six[1]), 0);
}

// By pixels over a black clear, the camera high over the land looking along
// -z (its angles 0), nothing else in view:
// a source ahead draws a flare; a second taking part at the same distance
// draws its own as well (more lit pixels than one); none draws while the
// mask has 0x100000, 0x200000 or 0x400000.
TEST_F(Stg18FlareTest, FlaresDrawForTheNearestAndNotInTheHiddenAreas) {
    const VxVector eye{0.0f, 3000.0f, 5000.0f}, look{0.0f, 0.0f, -1.0f};
    CameraStates[0]->eye = eye;
    CameraStates[0]->look = look;
    CameraStates[0]->angleX = CameraStates[0]->angleY = CameraStates[0]->angleZ = 0;
    auto lit = [&](const std::vector<uint8_t>& frame) {
        int n = 0;
        for (int y = 0; y < 480; y += 2)
            for (int x = 0; x < 640; x += 2) n += (Pixel(frame, x, y) & 0x00FFFFFFu) > 0x101010u ? 1 : 0;
        return n;
    };
    LandVisibilityMask[0] = 0x2u;
    const int none = lit(ShootFromTestCamera(eye, look, 0xFF000000u));
    Task* a = Source({-200.0f, 3100.0f, 4000.0f}, true);
    const int one = lit(ShootFromTestCamera(eye, look, 0xFF000000u));
    Task* b = Source({200.0f, 2900.0f, 4000.0f}, true);
    const int two = lit(ShootFromTestCamera(eye, look, 0xFF000000u));
    int hidden[3] = {};
    const uint32_t areas[3] = {0x100000u, 0x200000u, 0x400000u};
    for (int i = 0; i < 3; ++i) {
        LandVisibilityMask[0] = areas[i];
        hidden[i] = lit(ShootFromTestCamera(eye, look, 0xFF000000u));
    }
    EXPECT_GT(one, none) << "a source ahead draws";
    EXPECT_GT(two, one) << "both sources at one distance draw";
    for (int i = 0; i < 3; ++i) EXPECT_EQ(hidden[i], none) << std::hex << areas[i];
    (void)a;
    (void)b;
}

}  // namespace
