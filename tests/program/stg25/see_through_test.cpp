// Stage 25's timed doors seen through, by pixels: when the segment from the
// current screen's player to that screen's camera crosses a wall door's
// upright plane within |x| < 25 s + 5, -10 < y < 50 s (a hatch's flat plane
// within |x|, |z| < 25 s + 5) the door is drawn in its see-through model
// tinted 0x65FFFFFF in the third display pass and not in the main one;
// otherwise it is drawn solid. The door light's pulse and lamp variant.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "platform/crt.h"
#include "port/vx_chunk.h"
#include "port/vx_object.h"
#include "src/camera/camera.h"
#include "src/kernel/task.h"
#include "src/kernel/world_freeze.h"
#include "src/object/set.h"
#include "src/player/player.h"
#include "src/stagecommon/chamber_draws.h"
#include "src/stg25/o_timed_door.h"
#include "src/stg25/stg25_objects_data.h"
#include "tests/support/colour_chunk_square.h"
#include "tests/support/stage_draw_scene.h"

namespace {

using namespace stg25;

constexpr uint32_t kDoorRed = 0xFF2010u, kGhostWhite = 0xFFFFFFu;

class SeeThroughTest : public stagetest::StageDrawScene<Stg25ObjDataOverride> {
protected:
    void SetUp() override {
        StageDrawScene::SetUp();
        if (HasFatalFailure()) return;
        savedCamera_ = CameraStates[0];
        savedPlayer_ = PlayerObjectWorks[0];
        savedViewport_ = CurrentViewportIndex;
        savedFrame_ = StageFrameCounter;
        CameraStates[0] = &camera_;
        PlayerObjectWorks[0] = &player_;
        CurrentViewportIndex = 0;
        for (TimedDoorModelRow& r : rows_) {
            r.door = &door_.node;
            r.ghost = &ghost_.node;
        }
        Stg25ObjDataOverride[int(Stg25ObjData::DoorModels)] = rows_.data();
    }
    void TearDown() override {
        CameraStates[0] = savedCamera_;
        PlayerObjectWorks[0] = savedPlayer_;
        CurrentViewportIndex = savedViewport_;
        StageFrameCounter = savedFrame_;
        StageDrawScene::TearDown();
    }
    // A loaded door at the origin (the slot keeps it loaded).
    Task* Door(int kind, int32_t facing, bool small) {
        Task* t = CreateTaskWithWorks(kTaskWorkVelocity | kTaskWorkObject | kTaskWorkAux, 2, &ObjectTimedDoor, "door");
        slot_ = SetObjectSlot{};
        slot_.flags = kSetSlotLoaded | kSetSlotActive | kSetSlotKeepLoaded;
        slot_.task = t;
        t->setEntry = &slot_;
        t->objectWork->ang = {kind, facing, small ? kDoorSmallBit : 0};
        t->exec(t);
        EXPECT_EQ(t->display3, &ObjectDoorGhostDisplay);
        return t;
    }
    // Both passes of the door drawn; the colour at the model's centre.
    uint32_t Drawn(Task* door) {
        vxClearDisplayListCache();
        ClearFrame();
        door->display(door);
        door->display3(door);
        DrawSortQueue();
        return At(Frame(), 0.0f, 0.0f);
    }

    CameraState camera_{};
    ObjectWork player_{};
    CameraState* savedCamera_ = nullptr;
    ObjectWork* savedPlayer_ = nullptr;
    int32_t savedViewport_ = 0;
    uint32_t savedFrame_ = 0;
    SetObjectSlot slot_{};
    modeltest::ColourChunkSquare door_{0.4f, kDoorRed};
    modeltest::ColourChunkSquare ghost_{0.4f, kGhostWhite};
    std::array<TimedDoorModelRow, 16> rows_{};
};

// White at alpha 101 of 255 over the black frame.
bool Ghosted(uint32_t c) { return stagetest::NearGrey(c, 101, 8); }
bool Solid(uint32_t c) { return modeltest::Near(c, kDoorRed, 8); }

// The table: player and camera on either side or the same side of the
// door, the crossing inside or outside its window; for rising doors (kinds 0
// and 3, the plane z = 0 of the door's frame) and hatches (kinds 1 and 2, the
// plane y = 0), large and small, facing +z or +x.
TEST_F(SeeThroughTest, ADoorBetweenThePlayerAndTheCameraIsDrawnSeeThrough) {
    struct Case {
        int kind;
        int32_t facing;
        bool small;
        VxVector player, camera;
        bool ghost;
    } const cases[] = {
        // Wall doors: opposite sides, crossing at (0, 20).
        {0, 0, false, {0, 20, -100}, {0, 20, 100}, true},
        {3, 0, false, {0, 20, 100}, {0, 20, -100}, true},
        // The same side, or in the plane itself.
        {0, 0, false, {0, 20, 50}, {0, 20, 100}, false},
        {0, 0, false, {0, 20, 0}, {0, 20, 0}, false},
        // The window: |x| < 30 (24 small), -10 < y < 50 (40 small).
        {0, 0, false, {29, 20, -100}, {29, 20, 100}, true},
        {0, 0, false, {-31, 20, -100}, {-31, 20, 100}, false},
        {0, 0, true, {24, 20, -100}, {24, 20, 100}, true},
        {0, 0, true, {26, 20, -100}, {26, 20, 100}, false},
        {0, 0, false, {0, -9, -100}, {0, -9, 100}, true},
        {0, 0, false, {0, -11, -100}, {0, -11, 100}, false},
        {0, 0, false, {0, 49, -100}, {0, 49, 100}, true},
        {0, 0, true, {0, 41, -100}, {0, 41, 100}, false},
        // A slanted segment crossing at y = 20.
        {0, 0, false, {0, -30, -100}, {0, 70, 100}, true},
        // Turned by 45 degrees: its plane is x + z = 0, its window turned
        // with it (x = 25 crosses at 35.4 from the middle); a segment in the
        // plane does not count.
        {0, 0x2000, false, {-100, 20, -100}, {100, 20, 100}, true},
        {0, 0x2000, false, {25, 20, -100}, {25, 20, 100}, false},
        {0, 0x2000, false, {-100, 20, 100}, {100, 20, -100}, false},
        // Hatches: across y = 0 within |x|, |z| < 30.
        {1, 0, false, {0, -50, 0}, {0, 50, 10}, true},
        {2, 0, false, {0, 50, -20}, {0, -50, -20}, true},
        {1, 0, false, {31, -50, 0}, {31, 50, 0}, false},
        {2, 0, false, {0, -50, 29}, {0, 50, 29}, true},
        {1, 0, true, {0, -50, 26}, {0, 50, 26}, false},
        {1, 0, false, {0, 10, 0}, {0, 50, 0}, false},
        // A hatch is not a wall: a level segment through its middle.
        {1, 0, false, {0, 20, -100}, {0, 20, 100}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " facing " << c.facing << (c.small ? " small" : "")
                                        << " player (" << c.player.x << ", " << c.player.y << ", " << c.player.z
                                        << ") camera (" << c.camera.x << ", " << c.camera.y << ", " << c.camera.z
                                        << ")");
        Task* door = Door(c.kind, c.facing, c.small);
        player_.pos = c.player;
        camera_.eye = c.camera;
        const uint32_t colour = Drawn(door);
        if (c.ghost) {
            EXPECT_TRUE(Ghosted(colour)) << std::hex << colour;
        } else {
            EXPECT_TRUE(Solid(colour)) << std::hex << colour;
        }
        FreeTask(door);
    }
}

// The see-through test reads the screen being drawn: the second screen's
// player and camera on the second screen.
TEST_F(SeeThroughTest, EachScreenTestsItsOwnPlayerAndCamera) {
    ObjectWork second{};
    CameraState secondCamera{};
    ObjectWork* savedSecond = PlayerObjectWorks[1];
    CameraState* savedSecondCamera = CameraStates[1];
    PlayerObjectWorks[1] = &second;
    CameraStates[1] = &secondCamera;
    Task* door = Door(0, 0, false);
    player_.pos = {0, 20, -100};
    camera_.eye = {0, 20, 100};
    second.pos = {0, 20, 50};
    secondCamera.eye = {0, 20, 100};
    EXPECT_TRUE(Ghosted(Drawn(door)));
    CurrentViewportIndex = 1;
    EXPECT_TRUE(Solid(Drawn(door)));
    CurrentViewportIndex = 0;
    PlayerObjectWorks[1] = savedSecond;
    CameraStates[1] = savedSecondCamera;
    FreeTask(door);
}

// The ghost draw of a model whose vertices carry no colours draws it plainly
// (untinted); the scale reaches the model and its radius is given back.
TEST_F(SeeThroughTest, TheGhostDrawTintsOnlyColouredVertexModels) {
    modeltest::ColourQuad plain(40, 200, 40, 0.2f, 0.2f, 0.3f);
    vxClearDisplayListCache();
    ClearFrame();
    DrawChunkModelScaledGhost(&plain.model, 2.0f);
    DrawSortQueue();
    const std::vector<uint8_t> frame = Frame();
    EXPECT_TRUE(modeltest::Near(At(frame, 0.0f, 0.0f), 0x28C828u, 10)) << std::hex << At(frame, 0.0f, 0.0f);
    // Scaled by 2: the quad reaches 0.4 from its centre.
    EXPECT_TRUE(modeltest::Near(At(frame, 0.35f, 0.0f), 0x28C828u, 10));
    EXPECT_EQ(At(frame, 0.5f, 0.0f), 0u);
    EXPECT_FLOAT_EQ(plain.model.r, 0.3f);
}

// ---- The door light

class DoorLightTest : public SeeThroughTest {
protected:
    void SetUp() override {
        SeeThroughTest::SetUp();
        if (HasFatalFailure()) return;
        for (size_t v = 0; v < lights_.size(); ++v) {
            lights_[v].lamp = &lamps_[v]->node;
            lights_[v].glow = &glow_.node;
        }
        Stg25ObjDataOverride[int(Stg25ObjData::DoorLights)] = lights_.data();
    }
    Task* Light(float parameterZ) {
        Task* t = CreateTaskWithWorks(kTaskWorkObject, 2, &ObjectDoorLight, "light");
        slot_ = SetObjectSlot{};
        slot_.flags = kSetSlotLoaded | kSetSlotActive | kSetSlotKeepLoaded;
        slot_.task = t;
        t->setEntry = &slot_;
        t->objectWork->scale.z = parameterZ;
        t->exec(t);
        EXPECT_EQ(t->display, &ObjectDoorLightDisplay);
        return t;
    }
    uint32_t Drawn(Task* light) {
        vxClearDisplayListCache();
        ClearFrame();
        light->display(light);
        DrawSortQueue();
        return At(Frame(), 0.0f, 0.0f);
    }

    // Six lamps of their own blue levels, one white glow over them.
    std::array<std::unique_ptr<modeltest::ColourChunkSquare>, 6> lamps_ = {
        std::make_unique<modeltest::ColourChunkSquare>(0.4f, 0x000010u),
        std::make_unique<modeltest::ColourChunkSquare>(0.4f, 0x000030u),
        std::make_unique<modeltest::ColourChunkSquare>(0.4f, 0x000050u),
        std::make_unique<modeltest::ColourChunkSquare>(0.4f, 0x000070u),
        std::make_unique<modeltest::ColourChunkSquare>(0.4f, 0x000090u),
        std::make_unique<modeltest::ColourChunkSquare>(0.4f, 0x0000B0u)};
    modeltest::ColourChunkSquare glow_{0.2f, 0xFFFFFFu};
    std::array<DoorLightModelRow, 6> lights_{};
};

// The glow adds the grey pulse b over the lamp: b = trunc(c x 0.25 x 255)
// for c = f mod 60 up to 4, trunc((59 - c) / 54 x 255) after.
TEST_F(DoorLightTest, TheGlowPulsesOverTheLampEverySixtyFrames) {
    Task* light = Light(0.0f);
    struct Case {
        uint32_t frame;
        int level;
    } const cases[] = {{0, 0}, {2, 127}, {4, 255}, {5, 255}, {30, 136}, {59, 0}, {62, 127}, {125, 255}};
    for (const Case& c : cases) {
        StageFrameCounter = c.frame;
        const uint32_t colour = Drawn(light);
        const int blue = std::min(0x10 + c.level, 255);
        EXPECT_TRUE(modeltest::Near(colour, uint32_t(c.level) << 16 | uint32_t(c.level) << 8 | uint32_t(blue), 6))
            << "frame " << c.frame << ": " << std::hex << colour;
    }
    FreeTask(light);
}

// The lamp is |parameter z| mod 6; a float beyond the integers picks a row
// through the conversion helper's unsigned remainder.
TEST_F(DoorLightTest, TheLampVariantIsParameterZModSix) {
    StageFrameCounter = 59;  // no glow
    struct Case {
        float parameterZ;
        uint32_t variant;
    } const cases[] = {
        {1.0f, 1},
        {-8.5f, 2},
        {11.0f, 5},
        {std::numeric_limits<float>::quiet_NaN(),
         uint32_t(crt::FloatToInt(std::numeric_limits<float>::quiet_NaN())) % 6u},
    };
    const uint32_t blues[6] = {0x10, 0x30, 0x50, 0x70, 0x90, 0xB0};
    for (const Case& c : cases) {
        Task* light = Light(c.parameterZ);
        EXPECT_TRUE(modeltest::Near(Drawn(light), blues[c.variant], 4)) << c.parameterZ;
        FreeTask(light);
    }
}

}  // namespace
