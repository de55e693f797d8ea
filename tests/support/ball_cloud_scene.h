// Shared set-up of the tests of a player's cloud of points in a ball drawn as
// sprites (the floating lights, the rain):
//   PlayerCloudWorld  players 0 and 1 (bare records: 0 present, 1 absent), no
//                     cameras (`Cameras` places them), no current camera, the
//                     frame counter, the time stop, the hidden-objects mask
//                     and the viewport at 0; all of that and the stage's
//                     texture list slot put back afterwards, and every block
//                     returned.
//   CloudDrawScene    the off-screen model scene with a fresh texture table
//                     and pool, the world, and a texture list of one
//                     solid-colour texture written as a pack;
//                     `CentreOn` draws a task in a viewport over grey.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "port/render/vertex_stream.h"
#include "port/vx_texlist.h"
#include "port/vx_view.h"
#include "src/camera/camera.h"
#include "src/kernel/memory.h"
#include "src/kernel/task.h"
#include "src/kernel/texture.h"
#include "src/kernel/world_freeze.h"
#include "src/player/player.h"
#include "tests/support/effect_scene.h"
#include "tests/support/low_object.h"
#include "tests/support/model_scene.h"
#include "tests/support/object_kernel_hooks.h"
#include "tests/support/resource_tree.h"

namespace cloudtest {

class PlayerCloudWorld {
public:
    // The test's own player and camera records and camera task, and the
    // stage's texture list slot.
    PlayerCloudWorld(ObjectWork (&players)[2], CameraState (&cameras)[2], Task& cameraTask, VxTexlist*& texlist)
        : players_(players), cameras_(cameras), cameraTask_(cameraTask), texlist_(texlist) {}

    void SetUp() {
        InstallAllocatorTable();
        SetAllocationFailureAfter(-1);
        hooks_.Install();
        FreeAllTasks();
        SweepDeferredFree(1);
        held_ = GameBlocksHeld();
        savedCounter_ = StageFrameCounter;
        savedStop_ = TimeStopMask;
        savedHide_ = HideObjectsMode;
        savedViewport_ = CurrentViewportIndex;
        StageFrameCounter = 0;
        TimeStopMask = 0;
        HideObjectsMode = 0;
        CurrentViewportIndex = 0;
        for (int i = 0; i < 2; ++i) {
            savedPlayers_[i] = PlayerObjectWorks[i];
            players_[i] = ObjectWork{};
            PlayerObjectWorks[i] = nullptr;
            savedCameras_[i] = CameraStates[i];
            cameras_[i] = CameraState{};
        }
        PlayerObjectWorks[0] = &players_[0];
        savedCameraTask_ = CameraTask;
        savedCameraCount_ = CameraCountInUse;
        NoCameras();
        savedTexlist_ = texlist_;
        savedCurrent_ = CameraCurrent;
        CameraCurrent = -1;
    }
    void TearDown() {
        SetAllocationFailureAfter(-1);
        FreeAllTasks();
        SweepDeferredFree(1);
        StageFrameCounter = savedCounter_;
        TimeStopMask = savedStop_;
        HideObjectsMode = savedHide_;
        CurrentViewportIndex = savedViewport_;
        for (int i = 0; i < 2; ++i) {
            PlayerObjectWorks[i] = savedPlayers_[i];
            CameraStates[i] = savedCameras_[i];
        }
        CameraTask = savedCameraTask_;
        CameraCountInUse = savedCameraCount_;
        texlist_ = savedTexlist_;
        CameraCurrent = savedCurrent_;
        EXPECT_EQ(GameBlocksHeld(), held_);
        hooks_.Restore();
    }
    // Cameras 0 (and 1 when two are given) at the eyes.
    void Cameras(VxVector eye0, const VxVector* eye1 = nullptr) {
        cameras_[0].eye = eye0;
        CameraTask = &cameraTask_;
        CameraStates[0] = &cameras_[0];
        CameraCountInUse = 1;
        if (eye1 != nullptr) {
            cameras_[1].eye = *eye1;
            CameraStates[1] = &cameras_[1];
            CameraCountInUse = 2;
        }
    }
    static void NoCameras() {
        CameraTask = nullptr;
        CameraCountInUse = 0;
        CameraStates[0] = nullptr;
        CameraStates[1] = nullptr;
    }

private:
    ObjectWork (&players_)[2];
    CameraState (&cameras_)[2];
    Task& cameraTask_;
    VxTexlist*& texlist_;
    sampletest::ObjectKernelHooks hooks_;
    size_t held_ = 0;
    uint32_t savedCounter_ = 0;
    uint8_t savedStop_ = 0, savedHide_ = 0;
    int32_t savedViewport_ = 0;
    ObjectWork* savedPlayers_[2] = {};
    CameraState* savedCameras_[2] = {};
    Task* savedCameraTask_ = nullptr;
    int32_t savedCameraCount_ = 0;
    int32_t savedCurrent_ = 0;
    VxTexlist* savedTexlist_ = nullptr;
};

inline VxTexTableEntry gCloudTextureTable[kVxTextureTableSize];
inline VxTexInfo gCloudTexturePool[kVxTextureTableSize];

// The grey the pictures are drawn over.
constexpr uint32_t kCloudGrey = 0xFF404040u;

class CloudDrawScene : public modeltest::ModelScene {
protected:
    // The world's records and the stage's texture list slot, which is given
    // the list of texture `name` (one colour, `argb`) from pack `pack` at
    // texture number `base`.
    CloudDrawScene(ObjectWork (&players)[2], CameraState (&cameras)[2], Task& cameraTask, VxTexlist*& texlist,
                   const char* pack, const char* name, uint32_t argb, int32_t base)
        : world_(players, cameras, cameraTask, texlist),
          slot_(texlist),
          pack_(pack),
          name_(name),
          argb_(argb),
          base_(base) {}

    void SetUp() override {
        ModelScene::SetUp();
        if (HasFatalFailure()) return;
        vxInitTextureTable(gCloudTextureTable);
        vxInitTextureInfoPool(gCloudTexturePool);
        vxLoadedTextureCount = 0;
        world_.SetUp();
        tree_ = std::make_unique<testtree::ResourceTree>();
        effecttest::WriteSolidPack(*tree_, pack_, {{name_, argb_}}, base_);
        nameBytes_ = lowtest::ToLow(std::vector<char>(name_, name_ + std::strlen(name_) + 1));
        names_ = lowtest::ToLow(std::vector<VxTexName>{VxTexName{nameBytes_.data(), 0, {}}});
        list_ = {names_.data(), 1};
        ASSERT_EQ(LoadTexlistFile(pack_, &list_), 1);
        slot_ = &list_;
    }
    void TearDown() override {
        world_.TearDown();
        vxReleaseTexlist(&list_);
        vxReleaseAllTextures();
        tree_.reset();
        ModelScene::TearDown();
    }
    // The centre pixel of the picture after the task's display (its pass
    // `display`) in `viewport` over grey.
    uint32_t CentreOn(Task* t, int viewport, TaskCallback Task::*display) {
        CurrentViewportIndex = viewport;
        device->Clear(Ostrel::RenderCore::kClearTarget | Ostrel::RenderCore::kClearDepth, kCloudGrey, 1.0f, 0);
        vxResetVertexStream();
        (t->*display)(t);
        return Pixel(Frame(), 320, 240);
    }

    PlayerCloudWorld world_;
    std::unique_ptr<testtree::ResourceTree> tree_;
    lowtest::LowVector<char> nameBytes_;
    lowtest::LowVector<VxTexName> names_;
    lowtest::LowObject<VxTexlist> listRecord_;
    VxTexlist& list_ = *listRecord_;

private:
    VxTexlist*& slot_;
    const char* pack_;
    const char* name_;
    uint32_t argb_;
    int32_t base_;
};

}  // namespace cloudtest
