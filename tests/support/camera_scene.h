// Shared set-up of the camera tests: the task kernel, the player tables with
// one or two test players whose records the test owns, clean pads and camera
// buffers, and a step that records the players' history and runs the camera
// pass like a logic step.
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "port/pad.h"
#include "port/vx_view.h"
#include "src/camera/camera.h"
#include "src/kernel/file_ctl.h"
#include "src/kernel/game_flow.h"
#include "src/land/land.h"
#include "src/kernel/memory.h"
#include "src/player/player.h"
#include "src/player/player_input.h"
#include "src/kernel/screen_viewport.h"
#include "src/kernel/task.h"

namespace cameratest {

constexpr float kEyeHeight = 10.0f;

inline float Dist(const VxVector& a, const VxVector& b) {
    const float x = a.x - b.x, y = a.y - b.y, z = a.z - b.z;
    return std::sqrt(x * x + y * y + z * z);
}

// The test players and the camera step, for fixtures of any base.
class CameraPlayers {
public:
    // Player p at pos with the yaw, standing (ground-contact flag), its
    // history filled with the position.
    void PlacePlayer(int p, VxVector pos, int32_t yaw = 0, int8_t character = 0) {
        objects_[p] = {};
        works_[p] = {};
        objects_[p].pos = pos;
        objects_[p].ang = {0, yaw, 0};
        objects_[p].flags = 0x1;
        works_[p].characterId = character;
        works_[p].physics.eyeHeight = kEyeHeight;
        PlayerObjectWorks[p] = &objects_[p];
        PlayerWorks[p] = &works_[p];
        for (int i = 0; i < 8; ++i) RecordPlayerHistory(p);
    }
    static void RemovePlayers() {
        for (int p = 0; p < kPlayerSlotCount; ++p) {
            PlayerObjectWorks[p] = nullptr;
            PlayerWorks[p] = nullptr;
        }
    }
    ObjectWork& Object(int p) { return objects_[p]; }
    VxVector Head(int p) const { return {objects_[p].pos.x, objects_[p].pos.y + kEyeHeight, objects_[p].pos.z}; }
    // One logic step of the camera: the history entry of each present player,
    // then the level-0 tasks (the camera pass).
    static void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i) {
            for (int p = 0; p < 2; ++p)
                if (PlayerObjectWorks[p] != nullptr) RecordPlayerHistory(p);
            ExecTaskLevel(0);
        }
    }
    static const CameraState& State(int camera = 0) { return CameraBlocks[camera].state; }

    ObjectWork objects_[2] = {};
    PlayerWork works_[2] = {};
};

// Camera globals back to a clean start: stage 60 (no INIT unless a test asks
// for it), empty area segments, pads at rest, one full-screen viewport.
inline void ResetCameraScene() {
    CurrentStage = 60;
    std::memset(&CameraBuffers, 0, sizeof CameraBuffers);
    std::memset(ControlRecords, 0, sizeof ControlRecords);
    std::memset(PadStates, 0, sizeof PadStates);
    CameraStartUpFlag = 0;
    CameraSingleViewport = 0;
    CameraSplitLayout = 0;
}

class CameraTestBase : public ::testing::Test, public CameraPlayers {
protected:
    void SetUp() override {
        InstallAllocatorTable();
        FreeAllTasks();
        SweepDeferredFree(1);
        InitPlayerCommon();
        ResetGravity();
        ResetCameraScene();
        vxSetBackBufferSize(640.0f, 480.0f);
        ResetScreenViewport();
    }
    void TearDown() override {
        RemovePlayers();
        FreeAllTasks();
        SweepDeferredFree(1);
        InitPlayerCommon();
        ResetCameraScene();
        CurrentStage = 0;
    }
};

}  // namespace cameratest
