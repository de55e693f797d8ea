// An off-screen model scene for tests of placed stage objects that draw from
// the stage data (props, standing decorations): the object kernel's hooks
// installed, no tasks left over, the player records and collision system
// reset, a test character loaded as player 0 at the origin, and the stage
// frame counter put back afterwards. Every block the game held before a test
// is held again after it, no more. A fixture adds its own world (stage,
// sound) between the reset and the character's load, and takes it away after
// the players are freed.
#pragma once
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "port/vx_math.h"
#include "src/kernel/memory.h"
#include "src/kernel/task.h"
#include "src/kernel/world_freeze.h"
#include "src/land/c_colli.h"
#include "src/player/player.h"
#include "src/player/playerload.h"
#include "tests/support/model_scene.h"
#include "tests/support/object_kernel_hooks.h"

namespace placedtest {

class PlacedObjectScene : public modeltest::ModelScene {
protected:
    // Player 0 is the test character of that kind and name.
    PlacedObjectScene(uint8_t character, const char* name) : character_(character), name_(name) {}

    void SetUp() override {
        modeltest::ModelScene::SetUp();
        InstallAllocatorTable();
        hooks_.Install();
        FreeAllTasks();
        // The players' shared histories an earlier test of the program may
        // have left are given back first, so the count of held blocks starts
        // from what this test holds.
        FreePlayerCommon();
        SweepDeferredFree(1);
        held_ = GameBlocksHeld();
        InitPlayerCommon();
        CollisionResetAll();
        savedCounter_ = StageFrameCounter;
        SetUpWorld();
        player_ = LoadTestCharacter(0, character_, name_);
        ASSERT_NE(player_, nullptr);
        PlayerObjectWorks[0]->pos = {0.0f, 0.0f, 0.0f};
    }
    void TearDown() override {
        FreeAllTasks();
        for (int p = 0; p < kPlayerSlotCount; ++p) ReleasePlayerWork(p);
        FreePlayerCommon();
        TearDownWorld();
        SweepDeferredFree(1);
        EXPECT_EQ(GameBlocksHeld(), held_);
        StageFrameCounter = savedCounter_;
        hooks_.Restore();
        modeltest::ModelScene::TearDown();
    }
    // The fixture's own world: set up before the character loads, taken away
    // after the players are freed and before the held blocks are compared.
    virtual void SetUpWorld() {}
    virtual void TearDownWorld() {}

    // A placed object of the row at `pos` with the angles; not loaded yet.
    static Task* Place(TaskCallback load, const char* name, VxVector pos = {0, 0, 0}, VxAngle3 ang = {0, 0, 0}) {
        Task* t = CreateTaskWithWorks(kTaskWorkObject, 2, load, name);
        if (t == nullptr) return nullptr;
        t->objectWork->pos = pos;
        t->objectWork->ang = ang;
        return t;
    }
    // Placed and loaded (the load is the task's first exec).
    static Task* Load(TaskCallback load, const char* name, VxVector pos = {0, 0, 0}, VxAngle3 ang = {0, 0, 0}) {
        Task* t = Place(load, name, pos, ang);
        if (t != nullptr) t->exec(t);
        return t;
    }
    // One frame of the task's display over a cleared frame.
    std::vector<uint8_t> Shoot(Task* t) {
        ClearFrame();
        if (t->display != nullptr) t->display(t);
        return Frame();
    }
    // The same drawn at a twentieth of its size: a plain stand-in box then
    // covers the screen's centre above the object's origin and little else.
    std::vector<uint8_t> ShootSmall(Task* t) {
        vxPushMatrix();
        vxScale(vxCurrentMatrix(), 0.05f, 0.05f, 0.05f);
        std::vector<uint8_t> frame = Shoot(t);
        vxPopMatrix();
        return frame;
    }
    // Whether the view-space point (x, y) at the scene's depth is lit: drawn
    // in anything but the cleared black.
    bool LitAt(const std::vector<uint8_t>& frame, float x, float y) const {
        int px, py;
        Project(x, y, &px, &py);
        return (Pixel(frame, px, py) & 0x00FFFFFFu) != 0;
    }

    sampletest::ObjectKernelHooks hooks_;
    Task* player_ = nullptr;

private:
    uint8_t character_;
    const char* name_;
    size_t held_ = 0;
    uint32_t savedCounter_ = 0;
};

}  // namespace placedtest
