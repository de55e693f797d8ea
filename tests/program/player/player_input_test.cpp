// The player input step: pads to control records, analog direction and
// magnitude with the dead zone, action bytes, menu directions with auto-repeat,
// and demo playback and recording.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "port/pad.h"
#include "port/vx_angle.h"
#include "src/camera/camera.h"
#include "src/kernel/file_ctl.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/memory.h"
#include "src/player/player_input.h"
#include "src/player/score.h"
#include "src/kernel/task.h"
#include "support/game_dir.h"
#include "support/resource_tree.h"
#include "tools/fixture/mode_files.h"

namespace {

constexpr uint32_t kSupport = 0x1F07FE;  // what a connected pad reports

class PlayerInputTest : public ::testing::Test {
protected:
    void SetUp() override {
        InstallAllocatorTable();
        ResetPlayerInput();
        for (PadState& pad : PadStates) pad = PadState{};
        PadStates[0].support = kSupport;
        PadStates[0].notHeld = 0xffffffffu;
        PlayerInputEnabled = 1;
        PlayerControlEnabled[0] = 1;
        DemoMode = 0;
        TwoPlayerMode = 0;
        StageLogicFrames = 0;
    }
    void TearDown() override {
        DemoMode = 0;
        ResetPlayerInput();
        for (PadState& pad : PadStates) pad = PadState{};
    }
    static void Stick(int16_t x, int16_t y) {
        PadStates[0].stickX = x;
        PadStates[0].stickY = y;
    }
    static void Buttons(uint32_t held, uint32_t pressed) {
        PadStates[0].held = held;
        PadStates[0].notHeld = ~held;
        PadStates[0].pressed = pressed;
    }
};

TEST_F(PlayerInputTest, AnalogDirectionAndMagnitude) {
    // Magnitudes worked out by hand: each axis loses 14, then (r / 50)^3, at most 1.
    struct Case {
        int16_t x, y;
        int32_t angle;
        float magnitude;
    };
    const Case cases[] = {
        {20, 0, 0, 0.001728f},                                                         // (6/50)^3
        {0, 64, 0x4000, 1.0f},                                                         // r = 50
        {0, 90, 0x4000, 1.0f},                                                         // capped
        {-20, 0, 0x8000, 0.001728f}, {0, -20, 0xC000, 0.001728f}, {14, -14, 0, 0.0f},  // inside the dead zone
        {-14, 14, 0, 0.0f},          {15, 0, 0, 0.000008f},                            // (1/50)^3
    };
    for (const Case& c : cases) {
        Stick(c.x, c.y);
        UpdatePlayerInput();
        const std::string what = std::to_string(c.x) + "," + std::to_string(c.y);
        EXPECT_EQ(AnalogInput[0].angle, c.angle) << what;
        EXPECT_NEAR(AnalogInput[0].magnitude, c.magnitude, 1e-7f) << what;
        EXPECT_EQ(RawAnalogInput[0].angle, c.angle) << what;
    }
    // A diagonal: atan2 of the shifted axes, in 65,536 units per turn.
    Stick(40, 20);
    UpdatePlayerInput();
    const double expected = std::atan2(6.0, 26.0) * kRadiansToAngle;
    EXPECT_EQ(AnalogInput[0].angle, static_cast<int32_t>(expected));
}

// While the cameras run the stick turns relative to the player's camera: its
// yaw comes off the angle, camera 0's for a player beyond the camera count.
TEST_F(PlayerInputTest, TheCamerasYawComesOffTheAngle) {
    FreeAllTasks();
    CurrentStage = 60;
    struct Case {
        int32_t cameras;
        int32_t angle[2];  // players 0 and 1, stick right (raw angle 0)
    };
    const Case cases[] = {{1, {0xF000, 0xF000}}, {2, {0xF000, 0xE000}}};
    for (const Case& c : cases) {
        StartCamera(c.cameras);
        CameraBlocks[0].state.angleY = 0x1000;
        CameraBlocks[1].state.angleY = 0x2000;
        PlayerControlEnabled[1] = 1;
        PadStates[1] = PadStates[0];
        PadStates[1].stickX = 64;
        Stick(64, 0);
        UpdatePlayerInput();
        EXPECT_EQ(AnalogInput[0].angle, c.angle[0]) << c.cameras;
        EXPECT_EQ(RawAnalogInput[1].angle, c.angle[1]) << c.cameras;
    }
    // Without the cameras nothing is taken off.
    FreeAllTasks();
    UpdatePlayerInput();
    EXPECT_EQ(AnalogInput[0].angle, 0);
    SweepDeferredFree(1);
    CurrentStage = 0;
}

TEST_F(PlayerInputTest, DisabledPlayerGetsAnEmptyRecordButKeepsRawAnalog) {
    Stick(0, 64);
    Buttons(0x4, 0x4);
    UpdatePlayerInput();
    EXPECT_EQ(ControlRecords[0].held, 0x4u);
    PlayerControlEnabled[0] = 0;
    UpdatePlayerInput();
    EXPECT_EQ(ControlRecords[0].held, 0u);
    EXPECT_EQ(ControlRecords[0].notHeld, 0xffffffffu);
    EXPECT_EQ(ControlRecords[0].pressed, 0u);
    EXPECT_EQ(PreviousHeld(ControlRecords[0]), 0x4u);  // the last held mask is kept
    EXPECT_EQ(AnalogInput[0].magnitude, 0.0f);
    // The stick is not copied into a disabled record, so the raw value is 0 too.
    EXPECT_EQ(RawAnalogInput[0].magnitude, 0.0f);
    // Input switched off globally empties every record.
    PlayerControlEnabled[0] = 1;
    PlayerInputEnabled = 0;
    UpdatePlayerInput();
    EXPECT_EQ(ControlRecords[0].held, 0u);
}

TEST_F(PlayerInputTest, AbsentPadGivesTheEmptyRecord) {
    PadStates[0].support = 0;  // not connected
    Buttons(0x8, 0x8);
    UpdatePlayerInput();
    EXPECT_EQ(ConnectedPads[0], -1);
    EXPECT_EQ(ControlRecords[0].held, 0u);
    EXPECT_EQ(ControlRecords[0].notHeld, 0xffffffffu);
}

TEST_F(PlayerInputTest, StickPushedOnlyOnTheRisingFrame) {
    const int16_t ys[] = {0, 64, 64, 0, 64};
    const uint8_t expected[] = {0, 1, 0, 0, 1};
    for (int i = 0; i < 5; ++i) {
        Stick(0, ys[i]);
        UpdatePlayerInput();
        EXPECT_EQ(StickPushed[0], expected[i]) << "frame " << i;
    }
}

TEST_F(PlayerInputTest, ActionPressedOncePerPress) {
    // X held for three steps, released, then B pressed.
    const uint32_t held[] = {0x400, 0x400, 0x400, 0, 0x2};
    const uint8_t pressed[] = {1, 0, 0, 0, 1};
    for (int i = 0; i < 5; ++i) {
        // The pad's own pressed mask says pressed every frame: the byte must not follow it.
        Buttons(held[i], held[i]);
        UpdatePlayerInput();
        EXPECT_EQ(ActionButtons[0].actionPressed, pressed[i]) << "frame " << i;
        EXPECT_EQ(ActionButtons[0].actionHeld, held[i] != 0 ? 1 : 0) << "frame " << i;
    }
    Buttons(0x4, 0x4);
    UpdatePlayerInput();
    EXPECT_EQ(ActionButtons[0].aHeld, 1);
    EXPECT_EQ(ActionButtons[0].aPressed, 1);
    EXPECT_EQ(ActionButtons[0].aNotHeld, 0);
}

TEST_F(PlayerInputTest, HoldingUpRepeatsAfterThirtyFramesThenEverySix) {
    // Frame 1, the 31st frame after it (32), then every 6 frames: 38.
    auto expectedFrames = [] {
        std::vector<int> frames = {1};
        for (int f = 32; f <= 40; f += 6) frames.push_back(f);
        return frames;
    }();
    struct Way {
        const char* name;
        bool stick;
    };
    for (const Way way : {Way{"stick", true}, Way{"d-pad", false}}) {
        SetUp();
        std::vector<int> got;
        for (int frame = 1; frame <= 40; ++frame) {
            if (way.stick) {
                Stick(0, -64);  // up: the pad's y is down-positive
                Buttons(0, 0);
            } else {
                Buttons(0x10, frame == 1 ? 0x10 : 0);
            }
            UpdatePlayerInput();
            EXPECT_NE(MenuHeld[0] & 0x10, 0u) << way.name;
            if (MenuPressed[0] & 0x10) got.push_back(frame);
        }
        EXPECT_EQ(got, expectedFrames) << way.name;
    }
    // Menus read nothing while input is off.
    PlayerInputEnabled = 0;
    UpdateMenuInput();
    EXPECT_EQ(MenuHeld[0], 0u);
    EXPECT_EQ(MenuPressed[0], 0u);
}

TEST_F(PlayerInputTest, ControlSwitches) {
    struct Case {
        int32_t player;
        uint8_t zero, one;
    };
    for (const Case c : {Case{0, 1, 0}, Case{1, 0, 1}, Case{5, 1, 1}, Case{-1, 1, 1}}) {
        PlayerControlEnabled[0] = PlayerControlEnabled[1] = 0;
        EnablePlayerControl(c.player);
        EXPECT_EQ(PlayerControlEnabled[0], c.zero) << c.player;
        EXPECT_EQ(PlayerControlEnabled[1], c.one) << c.player;
        PlayerControlEnabled[0] = PlayerControlEnabled[1] = 1;
        DisablePlayerControl(c.player);
        EXPECT_EQ(PlayerControlEnabled[0], 1 - c.zero) << c.player;
        EXPECT_EQ(PlayerControlEnabled[1], 1 - c.one) << c.player;
    }
}

// ---- demos ---------------------------------------------------------------------

std::vector<fixture::DemoFrameValues> MakeDemo(int count) {
    std::vector<fixture::DemoFrameValues> frames;
    for (int i = 0; i < count; ++i) {
        fixture::DemoFrameValues f{};
        f.held[0] = (i % 3 == 0) ? 0x4u : 0x402u;
        f.held[1] = 0x20000u + uint32_t(i);
        f.pressed[0] = uint32_t(i % 5 == 0 ? 0x4 : 0);
        f.pressed[1] = 0x8;
        f.stickX[0] = int16_t(10 * i - 60);
        f.stickY[0] = int16_t(-3 * i);
        f.stickX[1] = 7;
        f.stickY[1] = -7;
        f.pushed[0] = uint8_t(i & 1);
        f.angle[0] = 0x1000 * i;
        f.magnitude[0] = 0.125f * float(i % 8);
        f.angle[1] = 0x10;
        f.magnitude[1] = 0.5f;
        frames.push_back(f);
    }
    return frames;
}

TEST_F(PlayerInputTest, DemoFileDrivesPlayerZeroFrameForFrame) {
    testtree::ResourceTree tree;
    const auto frames = MakeDemo(12);
    tree.WriteData("demo13.bin", fixture::DemoFile(frames));
    CurrentStage = 13;
    DemoMode = 1;
    ASSERT_TRUE(LoadDemoInput());
    Buttons(0x100, 0x100);  // the pad's own input must not reach the player
    Stick(90, 90);
    uint32_t previous = 0;
    for (uint32_t i = 0; i < frames.size(); ++i) {
        StageLogicFrames = i;
        UpdatePlayerInput();
        const ControlRecord& r = ControlRecords[0];
        const auto& f = frames[i];
        EXPECT_EQ(r.held, f.held[0]) << i;
        EXPECT_EQ(r.notHeld, ~f.held[0]) << i;
        EXPECT_EQ(r.pressed, f.pressed[0]) << i;
        EXPECT_EQ(r.released, f.held[0] ^ previous) << i;
        EXPECT_EQ(r.stickX, f.stickX[0]) << i;
        EXPECT_EQ(r.stickY, f.stickY[0]) << i;
        EXPECT_EQ(AnalogInput[0].angle, f.angle[0]) << i;
        EXPECT_EQ(AnalogInput[0].magnitude, f.magnitude[0]) << i;
        EXPECT_EQ(StickPushed[0], f.pushed[0]) << i;
        // Player 1's control is off: its record stays empty, its analog comes from the frame.
        EXPECT_EQ(ControlRecords[1].held, 0u) << i;
        EXPECT_EQ(AnalogInput[1].magnitude, 0.5f) << i;
        previous = f.held[0];
    }
    // With player 0's control off the demo does not reach its record.
    PlayerControlEnabled[0] = 0;
    StageLogicFrames = 3;
    UpdatePlayerInput();
    EXPECT_EQ(ControlRecords[0].held, 0u);
    EXPECT_EQ(DemoBufferExhausted, 0);
}

TEST_F(PlayerInputTest, RecordedDemoPlaysBackTheSameInputs) {
    const std::string dir = MakeTempDir("demo-record");
    const std::string path = dir + "/recorded.bin";
    std::memset(DemoInputBuffer, 0, sizeof DemoInputBuffer);
    constexpr int kFrames = 30;
    struct Input {
        uint32_t held, pressed;
        int16_t x, y;
    };
    auto inputAt = [](int i) {
        return Input{uint32_t(i % 4 == 0 ? 0x4 : 0x400), uint32_t(i % 4 == 0 ? 0x4 : 0), int16_t(i * 3 - 40),
                     int16_t(50 - i * 4)};
    };
    DemoMode = 2;
    std::vector<ControlRecord> recorded;
    std::vector<AnalogValue> recordedAnalog;
    for (int i = 0; i < kFrames; ++i) {
        const Input in = inputAt(i);
        Buttons(in.held, in.pressed);
        Stick(in.x, in.y);
        StageLogicFrames = uint32_t(i);
        UpdatePlayerInput();
        recorded.push_back(ControlRecords[0]);
        recordedAnalog.push_back(AnalogInput[0]);
    }
    ASSERT_EQ(WriteDemoFile(path.c_str()), 0);
    // Frames 0 to the last index: kFrames frames of 44 bytes.
    std::FILE* file = std::fopen(path.c_str(), "rb");
    ASSERT_NE(file, nullptr);
    std::memset(DemoInputBuffer, 0, sizeof DemoInputBuffer);
    const size_t read = std::fread(DemoInputBuffer, 1, sizeof DemoInputBuffer, file);
    std::fclose(file);
    EXPECT_EQ(read, size_t(kFrames) * 44);

    DemoMode = 1;
    Buttons(0, 0);
    Stick(0, 0);
    for (int i = 0; i < kFrames; ++i) {
        StageLogicFrames = uint32_t(i);
        UpdatePlayerInput();
        EXPECT_EQ(ControlRecords[0].held, recorded[i].held) << i;
        EXPECT_EQ(ControlRecords[0].pressed, recorded[i].pressed) << i;
        EXPECT_EQ(ControlRecords[0].stickX, recorded[i].stickX) << i;
        EXPECT_EQ(ControlRecords[0].stickY, recorded[i].stickY) << i;
        EXPECT_EQ(AnalogInput[0].angle, recordedAnalog[i].angle) << i;
        EXPECT_EQ(AnalogInput[0].magnitude, recordedAnalog[i].magnitude) << i;
    }
}

TEST_F(PlayerInputTest, DemoPastTheBufferEndsInsteadOfReadingOrWritingBeyondIt) {
    const DemoFrame last = DemoInputBuffer[DemoFrameCount - 1];
    Buttons(0x4, 0x4);
    for (uint8_t mode : {uint8_t(1), uint8_t(2)}) {
        ResetPlayerInput();
        PlayerInputEnabled = 1;
        PlayerControlEnabled[0] = 1;
        DemoMode = mode;
        StageLogicFrames = DemoFrameCount;  // one past the last frame
        UpdatePlayerInput();
        EXPECT_EQ(DemoBufferExhausted, 1) << int(mode);
        EXPECT_EQ(ControlRecords[0].held, 0x4u) << int(mode);  // the pad, not a demo frame
        EXPECT_EQ(std::memcmp(&DemoInputBuffer[DemoFrameCount - 1], &last, sizeof last), 0);
    }
    // Writing with the index past the end writes the whole buffer and no more.
    const std::string path = MakeTempDir("demo-full") + "/full.bin";
    StageLogicFrames = DemoFrameCount + 100;
    ASSERT_EQ(WriteDemoFile(path.c_str()), 0);
    std::FILE* file = std::fopen(path.c_str(), "rb");
    ASSERT_NE(file, nullptr);
    std::fseek(file, 0, SEEK_END);
    EXPECT_EQ(std::ftell(file), long(DemoFrameCount * 44));
    std::fclose(file);
}

TEST_F(PlayerInputTest, WriteDemoFileRefusesAPathItCannotOpen) {
    const std::string path = MakeTempDir("demo-bad") + "/missing-folder/demo.bin";
    EXPECT_EQ(WriteDemoFile(path.c_str()), -1);
    EXPECT_EQ(WriteDemoFile(nullptr), -1);
}

}  // namespace
