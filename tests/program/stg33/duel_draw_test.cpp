// The duel's drawing off-screen, judged by pixels: the floor machine of the
// sample data at its animation frame (its piston low at frame 0, high at the
// last frame), nothing without a machine model, and the updraft sprites drawn
// additively with the frame of their age.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "port/qtx_datadll.h"
#include "port/render/render_device.h"
#include "port/render/vertex_stream.h"
#include "port/vx_math.h"
#include "port/vx_texlist.h"
#include "src/boss/common/boss_common.h"
#include "src/kernel/game_flow.h"
#include "src/frontend/hud.h"
#include "src/kernel/memory.h"
#include "src/player/player.h"
#include "src/kernel/sequence.h"
#include "src/stg33/control_velisse.h"
#include "src/kernel/task.h"
#include "src/kernel/world_freeze.h"
#include "support/player_slots.h"
#include "tests/support/model_scene.h"
#include "tests/support/low_object.h"
#include "tools/fixture/pe_writer.h"
#include "tools/fixture/sample_duel.h"

namespace {

int R(uint32_t c) { return int(c >> 16 & 0xFF); }
int G(uint32_t c) { return int(c >> 8 & 0xFF); }
int B(uint32_t c) { return int(c & 0xFF); }
bool Black(uint32_t c) { return R(c) < 16 && G(c) < 16 && B(c) < 16; }
bool Machine(uint32_t c) {
    return std::abs(R(c) - fixture::kDuelSampleMachineRgb[0]) < 8 &&
           std::abs(G(c) - fixture::kDuelSampleMachineRgb[1]) < 8 &&
           std::abs(B(c) - fixture::kDuelSampleMachineRgb[2]) < 8;
}

// Screen column and row of a view-space point `depth` in front of the camera
// (60-degree horizontal field of view, 4:3).
void ProjectAt(float x, float y, float depth, int* px, int* py) {
    const double pi = 3.14159265358979;
    const double xs = 1.0 / std::tan(30.0 * pi / 180.0);
    const double ys = xs * 4.0 / 3.0;
    *px = static_cast<int>(std::floor((x * xs / depth + 1.0) * 320.0));
    *py = static_cast<int>(std::floor((1.0 - y * ys / depth) * 240.0));
}

class DuelDrawTest : public modeltest::ModelScene {
protected:
    void SetUp() override {
        ModelScene::SetUp();
        if (HasFatalFailure()) return;
        InstallAllocatorTable();
        FreeAllTasks();
        SweepDeferredFree(1);
        slots_.Take(true, false);
        rival_ = PlayerWork{};
        rivalObject_ = ObjectWork{};
        rival_.characterId = 4;
        rival_.playerNumber = 1;
        PlayerWorks[1] = &rival_;
        PlayerObjectWorks[1] = &rivalObject_;
    }
    void TearDown() override {
        FreeAllTasks();
        SweepDeferredFree(1);
        SetUpdraftSpriteTexlist(nullptr);
        ReleaseDataModule();
        slots_.Restore();
        ModelScene::TearDown();
    }
    void LoadModule(bool withDuelData) {
        fixture::PeDataModuleBuilder b;
        b.Export("korvaleDuelDrawTestPad", b.AddWords({0}));
        std::string error;
        if (withDuelData) {
            ASSERT_TRUE(fixture::AddDuelData(b, "resource/gd_PC", &error)) << error;
        }
        const std::vector<uint8_t> image = b.Build();
        std::filesystem::create_directories("resource/gd_PC/DLL/Win32");
        std::ofstream("resource/gd_PC/DLL/Win32/Data_DLL.dll", std::ios::binary)
            .write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
        ASSERT_EQ(LoadDataModule(), 1);
    }
    // The machine drawn with the world shifted so that the arena floor's
    // centre lies 200 in front of the camera, 3 below its eye.
    std::vector<uint8_t> DrawMachine(Task* control) {
        ClearFrame();
        vxPushMatrix();
        vxTranslate(vxCurrentMatrix(), 0.0f, 340.0f - 3.0f, -200.0f);
        control->display(control);
        vxPopMatrix();
        return Frame();
    }

    sampletest::PlayerSlotsAside slots_;
    PlayerWork rival_{};
    ObjectWork rivalObject_{};
};

// Frame 0: the base at the eye's height shows, the space where the raised
// piston would be is empty; the last frame (19): the piston shows there.
TEST_F(DuelDrawTest, TheFloorMachineDrawsAtItsAnimationFrame) {
    LoadModule(true);
    Task* control = CreateControlVelisse();
    ASSERT_NE(control, nullptr);
    ASSERT_EQ(control->display, &ControlVelisseDisplay);
    DuelControl* c = DuelControlOf(control);
    // The base's front face (y -3..3 after the shift) lies 160 away; the
    // piston's front face 188 away, its middle at 3 + 5 at frame 0 and
    // 3 + 40 + 5 at the last frame.
    const float pistonLow = -3.0f + fixture::kDuelSampleMachinePistonLow + 5.0f;
    const float pistonHigh = -3.0f + fixture::kDuelSampleMachinePistonHigh + 5.0f;
    const float pistonDepth = 200.0f - fixture::kDuelSampleMachinePistonHalf;
    int bx = 0, by = 0, lx = 0, ly = 0, hx = 0, hy = 0;
    ProjectAt(0.0f, 0.0f, 200.0f - fixture::kDuelSampleMachineHalf, &bx, &by);
    ProjectAt(0.0f, pistonLow, pistonDepth, &lx, &ly);
    ProjectAt(0.0f, pistonHigh, pistonDepth, &hx, &hy);

    c->machineFrame = 0.0f;
    std::vector<uint8_t> frame = DrawMachine(control);
    EXPECT_TRUE(Machine(Pixel(frame, bx, by))) << std::hex << Pixel(frame, bx, by);
    EXPECT_TRUE(Machine(Pixel(frame, lx, ly))) << std::hex << Pixel(frame, lx, ly);
    EXPECT_TRUE(Black(Pixel(frame, hx, hy))) << std::hex << Pixel(frame, hx, hy);

    c->machineFrame = float(fixture::kDuelSampleMachineFrames - 1);
    frame = DrawMachine(control);
    EXPECT_TRUE(Machine(Pixel(frame, bx, by))) << std::hex << Pixel(frame, bx, by);
    EXPECT_TRUE(Machine(Pixel(frame, hx, hy))) << std::hex << Pixel(frame, hx, hy);
    EXPECT_TRUE(Black(Pixel(frame, lx, ly))) << std::hex << Pixel(frame, lx, ly);
}

// Without the machine in the stage data nothing is drawn (and nothing fails).
TEST_F(DuelDrawTest, NoMachineModelDrawsNothing) {
    LoadModule(false);
    Task* control = CreateControlVelisse();
    ASSERT_NE(control, nullptr);
    const std::vector<uint8_t> frame = DrawMachine(control);
    for (int y = 0; y < 480; y += 16)
        for (int x = 0; x < 640; x += 16) ASSERT_TRUE(Black(Pixel(frame, x, y))) << x << "," << y;
}

// The title when the duel leaves its wait: the rival's letters from its
// archive (solid kDuelSampleTitleArgb squares, 32 wide at scale 2), a strip
// centred on (320, 240) whose letters stand on the centre line: 8 letters for
// the digger, 5 for the bat, shown one after another.
TEST_F(DuelDrawTest, TheRivalsTitleSpellsItsLettersAcrossTheScreenCentre) {
    static VxTexTableEntry table[kVxTextureTableSize];
    static VxTexInfo pool[kVxTextureTableSize];
    struct Case {
        int8_t character;
        int letters;
    } const cases[] = {{4, 8}, {5, 5}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.letters);
        FreeAllTasks();
        SweepDeferredFree(1);
        ReleaseDataModule();
        vxInitTextureTable(table);
        vxInitTextureInfoPool(pool);
        LoadModule(true);
        rival_.characterId = k.character;
        PlayerWork player{};
        ObjectWork playerObject{};
        player.characterId = k.character == 4 ? 5 : 4;
        PlayerWorks[0] = &player;
        PlayerObjectWorks[0] = &playerObject;
        Task* control = CreateControlVelisse();
        ASSERT_NE(control, nullptr);
        const int16_t sequence = SequenceState;
        const uint8_t hud = HudVisible;
        SequenceState = 16;
        HudVisible = 1;
        StageFrameCounter = 1;
        control->exec(control);
        ASSERT_NE(BossTitleTask, nullptr);
        for (int i = 0; i < 120; ++i) ExecTaskLevel(3);
        ClearFrame();
        Display3TaskList(TaskLevelHeads[3]);
        const std::vector<uint8_t> frame = Frame();
        const int width = 64 * k.letters;
        const int left = 320 - width / 2;
        const uint32_t letter = fixture::kDuelSampleTitleArgb;
        for (int i = 0; i < k.letters; ++i) {
            const uint32_t p = Pixel(frame, left + 64 * i + 32, 208);
            EXPECT_NEAR(R(p), R(letter), 8) << i << " " << std::hex << p;
            EXPECT_NEAR(G(p), G(letter), 8) << i << " " << std::hex << p;
            EXPECT_NEAR(B(p), B(letter), 8) << i << " " << std::hex << p;
        }
        EXPECT_TRUE(Black(Pixel(frame, left - 8, 208)));
        EXPECT_TRUE(Black(Pixel(frame, left + width + 8, 208)));
        EXPECT_TRUE(Black(Pixel(frame, 320, 250))) << "below the centre line";
        EXPECT_TRUE(Black(Pixel(frame, 320, 166))) << "above the letters";
        SequenceState = sequence;
        HudVisible = hud;
        StageFrameCounter = 0;
        FreeAllTasks();
        PlayerWorks[0] = nullptr;
        PlayerObjectWorks[0] = nullptr;
    }
}

// Two solid raw textures: grey for the first 19 frames, blue for the last.
class UpdraftSpriteDrawTest : public DuelDrawTest {
protected:
    void SetUp() override {
        DuelDrawTest::SetUp();
        if (HasFatalFailure()) return;
        static VxTexTableEntry table[kVxTextureTableSize];
        static VxTexInfo pool[kVxTextureTableSize];
        vxInitTextureTable(table);
        vxInitTextureInfoPool(pool);
        for (auto& p : grey_) p = 0xFF606060u;
        for (auto& p : blue_) p = 0xFF0000C0u;
        raws_[0] = VxRawTexture{grey_, 6, {0, 0}, 16, 16};
        raws_[1] = VxRawTexture{blue_, 6, {0, 0}, 16, 16};
        lowtest::LowVector<VxTexName> loaded{{&raws_[0], kVxTexAttrRaw, {}}, {&raws_[1], kVxTexAttrRaw, {}}};
        loaded[0].globalIndex = 96700;
        loaded[1].globalIndex = 96701;
        VxTexlist two{loaded.data(), 2};
        vxLoadTexlist(&two);
        for (int i = 0; i < kUpdraftSpriteFrames; ++i) {
            const VxTexName& from = loaded[i == kUpdraftSpriteFrames - 1 ? 1 : 0];
            names_[i].name = "updraft";
            names_[i].attributes = from.attributes;
            names_[i].entry = from.entry;
        }
        list_ = VxTexlist{names_.data(), uint32_t(kUpdraftSpriteFrames)};
        SetUpdraftSpriteTexlist(&list_);
        StageFrameCounter = 1;
    }
    void TearDown() override {
        StageFrameCounter = 0;
        vxReleaseAllTextures();  // the two loaded pictures
        DuelDrawTest::TearDown();
    }
    // One sprite 40 in front of the camera at age `age`, drawn over a
    // background of 0x404040.
    uint32_t DrawOneSprite(uint16_t age) {
        FreeAllTasks();
        SpawnUpdraftSprite();
        EXPECT_NE(UpdraftSpriteManager, nullptr);
        Task* s = UpdraftSpriteManager->child;
        s->objectWork->pos = {0.0f, 0.0f, -35.0f};  // the camera stands at z 5
        s->objectWork->spare = age;
        device->Clear(Ostrel::RenderCore::kClearTarget | Ostrel::RenderCore::kClearDepth, 0xFF404040u, 1.0f, 0);
        vxResetVertexStream();
        DisplayChildTasks(UpdraftSpriteManager);
        return Pixel(Frame(), 320, 240);
    }
    uint32_t grey_[16 * 16];
    uint32_t blue_[16 * 16];
    // What list entries refer to lies below 4 GiB.
    lowtest::LowVector<VxRawTexture> raws_ = lowtest::LowVector<VxRawTexture>(2);
    lowtest::LowVector<VxTexName> names_ = lowtest::LowVector<VxTexName>(kUpdraftSpriteFrames);
    VxTexlist list_{};
};

// Additive: the grey texel 0x60 adds to the background 0x40 (0xA0); the
// sprite of age 59 shows frame 19 (blue): 0x40 + 0xC0 in blue only.
TEST_F(UpdraftSpriteDrawTest, SpritesAddTheirFrameOfAgeToThePicture) {
    const uint32_t young = DrawOneSprite(0);
    EXPECT_NEAR(R(young), 0xA0, 6) << std::hex << young;
    EXPECT_NEAR(G(young), 0xA0, 6) << std::hex << young;
    EXPECT_NEAR(B(young), 0xA0, 6) << std::hex << young;
    const uint32_t old = DrawOneSprite(59);
    EXPECT_NEAR(R(old), 0x40, 6) << std::hex << old;
    EXPECT_NEAR(G(old), 0x40, 6) << std::hex << old;
    EXPECT_NEAR(B(old), 0xFF, 6) << std::hex << old;
    // Age 56 is still frame 18: grey.
    const uint32_t older = DrawOneSprite(56);
    EXPECT_NEAR(B(older), 0xA0, 6) << std::hex << older;
}

}  // namespace
