// The golem drawn off-screen from a data module of our own: a grey block to
// one side of the golem's centre shows where the golem stands and which way
// it faces, lifted by its bob; the scientist-side golem reddens while a chip
// hit's lock holds.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "port/qtx_datadll.h"
#include "port/vx_motionctl.h"
#include "port/vx_object.h"
#include "src/boss/golem/golem.h"
#include "src/boss/golem/golem_body.h"
#include "src/land/land.h"
#include "src/kernel/memory.h"
#include "src/player/player.h"
#include "src/kernel/task.h"
#include "support/player_slots.h"
#include "tests/support/model_scene.h"
#include "tools/fixture/motion_writer.h"
#include "tools/fixture/pe_writer.h"
#include "tools/fixture/sample_golem_body.h"
#include "tools/fixture/sample_rail_cameras.h"
#include "tools/fixture/sample_stage0.h"

namespace {

constexpr uint8_t kGolemDrawGrey = 200;

// Both variants' tables, and a one-node golem whose model is a grey block
// over x 0.3..0.9, y 0..0.6, z -0.3..0.3 of the golem's frame, posed by a
// motion without keys.
std::vector<uint8_t> GolemDrawBuildModule() {
    fixture::PeDataModuleBuilder b;
    fixture::MotionSpec spec;
    spec.frameCount = 30;
    spec.type = kVxMotionPosition;
    spec.trackInfo = 1;
    spec.nodes = {{fixture::NullTrack()}};
    const uint32_t motion = fixture::AddModuleMotion(b, spec);
    std::vector<MotionTableEntry> entries(64);
    for (MotionTableEntry& e : entries) {
        e = MotionTableEntry{};
        e.loopMode = kMotionLoopWrap;
        e.next = -1;
        e.blendFrames = 4;
        e.end = 29.0f;
        e.speed = 1.0f;
    }
    std::vector<uint8_t> bytes(entries.size() * sizeof(MotionTableEntry));
    std::memcpy(bytes.data(), entries.data(), bytes.size());
    const uint32_t table = b.Add(bytes);
    for (uint32_t i = 0; i < 64; ++i) b.SetPointer(table + i * sizeof(MotionTableEntry), motion);
    const uint32_t coli = b.Add(std::vector<uint8_t>(9 * sizeof(VxObject), 0));
    const uint32_t corr = b.AddWords({0, 0, 0, 0, 0, 0, 0, 0, 0});
    const uint32_t block =
        fixture::AddBlockModel(b, 0.6f, 0.0f, 0.3f, 0.0f, 0.6f, kGolemDrawGrey, kGolemDrawGrey, kGolemDrawGrey);
    VxObject node{};
    node.scl[0] = node.scl[1] = node.scl[2] = 1.0f;
    std::vector<uint8_t> nodeBytes(sizeof(VxObject));
    std::memcpy(nodeBytes.data(), &node, sizeof node);
    const uint32_t root = b.Add(nodeBytes);
    b.SetPointer(root + 4, block);
    for (const char* suffix : {"", "_E"}) {
        const std::string s = suffix;
        b.Export("BossGolemMotionTable_golem" + s, table);
        b.Export("sGolemColiTbl_golem" + s, coli);
        b.Export("sGolemColiCorrespondenceTbl_golem" + s, corr);
    }
    b.Export("object_kihon2_golem_golem", root);
    // The glow ring: a small grey block standing on the ring's centre.
    const uint32_t ringBlock =
        fixture::AddBlockModel(b, 0.0f, 0.0f, 0.05f, 0.0f, 0.05f, kGolemDrawGrey, kGolemDrawGrey, kGolemDrawGrey);
    const uint32_t ring = b.Add(nodeBytes);
    b.SetPointer(ring + 4, ringBlock);
    b.Export("object_stand0_effectring1_effectring1", ring);
    b.Export("object_weakpoint_golem_golem", root);
    return b.Build();
}

class GolemDrawTest : public modeltest::ModelScene {
protected:
    void SetUp() override {
        ModelScene::SetUp();
        if (HasFatalFailure()) return;
        InstallAllocatorTable();
        FreeAllTasks();
        SweepDeferredFree(1);
        LandInitBuffers();
        slots_.Take(true, false);
        const std::vector<uint8_t> image = GolemDrawBuildModule();
        std::filesystem::create_directories("resource/gd_PC/DLL/Win32");
        std::ofstream("resource/gd_PC/DLL/Win32/Data_DLL.dll", std::ios::binary)
            .write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
        ASSERT_EQ(LoadDataModule(), 1);
    }
    void TearDown() override {
        FreeAllTasks();
        SweepDeferredFree(1);
        ReleaseDataModule();
        LandFreeBuffers();
        slots_.Restore();
        ModelScene::TearDown();
    }
    void Reload(const std::vector<uint8_t>& image) {
        ReleaseDataModule();
        std::ofstream("resource/gd_PC/DLL/Win32/Data_DLL.dll", std::ios::binary)
            .write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
        ASSERT_EQ(LoadDataModule(), 1);
    }
    // The frame with the golem's display drawn once.
    std::vector<uint8_t> Draw(Task* golem) {
        ClearFrame();
        golem->display(golem);
        return Frame();
    }
    uint32_t At(const std::vector<uint8_t>& frame, float x, float y) {
        int px = 0, py = 0;
        Project(x, y, &px, &py);
        return Pixel(frame, px, py);
    }
    static int R(uint32_t c) { return int(c >> 16 & 0xFF); }
    static int G(uint32_t c) { return int(c >> 8 & 0xFF); }
    static int B(uint32_t c) { return int(c & 0xFF); }
    static bool Grey(uint32_t c) { return R(c) > 150 && std::abs(R(c) - G(c)) < 12 && std::abs(R(c) - B(c)) < 12; }
    static bool Black(uint32_t c) { return R(c) < 20 && G(c) < 20 && B(c) < 20; }

    sampletest::PlayerSlotsAside slots_;
};

TEST_F(GolemDrawTest, TheGolemStandsWhereItIsAndFacesItsYaw) {
    Task* golem = CreateGolem({0.0f, -0.3f, 0.0f}, 0);
    ASSERT_NE(golem, nullptr);
    ASSERT_NE(golem->display, nullptr);
    struct Case {
        int32_t yaw;
        float blockX;  // where the block's centre shows
    } const cases[] = {{0, 0.6f}, {0x8000, -0.6f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.yaw);
        GolemWorkPtr->yaw = c.yaw;
        const std::vector<uint8_t> frame = Draw(golem);
        EXPECT_TRUE(Grey(At(frame, c.blockX, 0.0f))) << std::hex << At(frame, c.blockX, 0.0f);
        EXPECT_TRUE(Black(At(frame, -c.blockX, 0.0f))) << std::hex << At(frame, -c.blockX, 0.0f);
        EXPECT_TRUE(Black(At(frame, c.blockX, 0.45f))) << "above the block";
    }
    // The bob lifts it: the point above the block is covered.
    GolemWorkPtr->yaw = 0;
    GolemWorkPtr->bobOffset = 0.3f;
    const std::vector<uint8_t> lifted = Draw(golem);
    EXPECT_TRUE(Grey(At(lifted, 0.6f, 0.45f))) << std::hex << At(lifted, 0.6f, 0.45f);
    EXPECT_TRUE(Black(At(lifted, 0.6f, -0.2f)));
}

TEST_F(GolemDrawTest, TheHeadGlowShowsOnlyWithItsAlpha) {
    Task* golem = CreateGolem({0.0f, -0.3f, 0.0f}, 0);
    ASSERT_NE(golem, nullptr);
    Task* glow = golem::CurrentBody->head;
    ASSERT_NE(glow, nullptr);
    glow->objectWork->pos = {-1.0f, -0.3f, 0.0f};
    auto* alpha = reinterpret_cast<float*>(glow->auxWork);
    // The ring at 3.0 and 6.0 times the alpha: at full glow its inner block
    // (0.05 wide, 0.05 high) reaches 0.15 to 0.3 up.
    *alpha = 0.0f;
    ClearFrame();
    glow->display(glow);
    EXPECT_TRUE(Black(At(Frame(), -1.0f, -0.3f + 0.1f)));
    *alpha = 1.0f;
    ClearFrame();
    glow->display(glow);
    const std::vector<uint8_t> lit = Frame();
    EXPECT_FALSE(Black(At(lit, -1.0f, -0.3f + 0.1f))) << std::hex << At(lit, -1.0f, -0.2f);
    EXPECT_TRUE(Black(At(lit, -1.0f, -0.3f + 0.45f)));
}

TEST_F(GolemDrawTest, TheScientistSideGolemReddensUnderTheHitLock) {
    Task* golem = CreateGolem({0.0f, -0.3f, 0.0f}, 1);
    ASSERT_NE(golem, nullptr);
    const uint32_t plain = At(Draw(golem), 0.6f, 0.0f);
    EXPECT_TRUE(Grey(plain)) << std::hex << plain;
    // The material colour becomes red 1 - 0.2 c / 6, green and blue
    // 1 - 0.8 c / 6, with c the golem's hit cooldown.
    GolemWorkPtr->hitLock = 1;
    for (int c : {6, 3}) {
        GolemWorkPtr->hitCooldown = c;
        const uint32_t hit = At(Draw(golem), 0.6f, 0.0f);
        EXPECT_NEAR(R(hit), 255.0 * (1.0 - 0.2 * c / 6.0), 6) << c << " " << std::hex << hit;
        EXPECT_NEAR(G(hit), 255.0 * (1.0 - 0.8 * c / 6.0), 6) << c << " " << std::hex << hit;
        EXPECT_NEAR(B(hit), 255.0 * (1.0 - 0.8 * c / 6.0), 6) << c << " " << std::hex << hit;
    }
    // The lock released: plain again.
    GolemWorkPtr->hitLock = 0;
    EXPECT_TRUE(Grey(At(Draw(golem), 0.6f, 0.0f)));
}

TEST_F(GolemDrawTest, TheSampleGolemShowsItsBodyHeadAndHandInTheirColours) {
    for (int variant : {0, 1}) {
        SCOPED_TRACE(variant);
        fixture::PeDataModuleBuilder b;
        fixture::AddGolemBodyData(b, variant);
        Reload(b.Build());
        // 600 ahead of the camera, its middle at the camera's height.
        Task* golem = CreateGolem({0.0f, -125.0f, -595.0f}, variant);
        ASSERT_NE(golem, nullptr);
        const std::vector<uint8_t> frame = Draw(golem);
        // A point (x, y) on a face d ahead of the camera shows where (5x/d, 5y/d) does at 5.
        auto on = [&](float x, float y, float d) { return At(frame, 5.0f * x / d, 5.0f * y / d); };
        auto colour = [](const uint8_t(&c)[3]) { return 0xFF000000u | c[0] << 16 | c[1] << 8 | c[2]; };
        const uint32_t body = on(0.0f, 60.0f, 540.0f), head = on(0.0f, 155.0f, 570.0f), hand = on(-42.0f, 5.0f, 372.0f);
        EXPECT_TRUE(modeltest::Near(body, colour(fixture::kGolemBodyColour), 12)) << std::hex << body;
        EXPECT_TRUE(modeltest::Near(head, colour(fixture::kGolemHeadColour), 12)) << std::hex << head;
        EXPECT_TRUE(modeltest::Near(hand, colour(fixture::kGolemHandColour), 12)) << std::hex << hand;
        EXPECT_TRUE(Black(on(0.0f, 200.0f, 560.0f))) << "nothing above the head";
        FreeTask(golem);
        SweepDeferredFree(1);
    }
}

}  // namespace
