// Shared set-up of the enemy shot tests (bullet, laser, capturing bullet):
// the small land they fly over and the screen scene they are drawn in.
#pragma once
#include <memory>
#include <vector>

#include "port/vx_texlist.h"
#include "src/camera/camera.h"
#include "src/enemy/enemy.h"
#include "src/kernel/memory.h"
#include "src/kernel/task.h"
#include "support/land_scene.h"
#include "tests/support/screen_scene.h"

namespace shottest {

// A floor at 0 (x 200..400, z -100..100) and a wall at x = -150 facing +x;
// with `ceiling`, a ceiling at 100 over the floor's square, facing down.
inline fixture::LandTableSpec ShotLand(bool ceiling = false) {
    using namespace landtest;
    fixture::LandTableSpec t;
    t.models = {FlatQuad(200, 400, -100, 100, 0), WallX(-150)};
    if (ceiling) {
        LandModelSpec top = FlatQuad(200, 400, -100, 100, 100);
        // Facing down: the quad's triangles turned over.
        top.meshes[0].indices = {0, 2, 1, 3};
        t.models.push_back(top);
    }
    for (int i = 0; i < int(t.models.size()); ++i) {
        const LandModelSpec& m = t.models[size_t(i)];
        t.entries.push_back(Entry({m.centre.x, m.centre.y, m.centre.z}, m.radius + 60, kLandSolid, i));
    }
    t.visibleCount = 0;
    return t;
}

// The screen scene of a shot: no tasks, texture lists and sounds that do
// nothing, the shot's holder drawing with a white list, the camera at the
// origin. Subclasses quiet their own outside calls and draw their level.
class ShotDrawScene : public screentest::ScreenScene {
protected:
    explicit ShotDrawScene(EnemyTexHolder* holder) : holder_(holder) {}
    void SetUp() override {
        ScreenScene::SetUp();
        // Made after the scene's device, so that its texture is on it.
        white_ = std::make_unique<screentest::SolidTexlist>(0xFFFFFFFFu);
        InstallAllocatorTable();
        FreeAllTasks();
        SweepDeferredFree(1);
        EnemyCalls.loadTexlist = [](const char*, VxTexlist*) -> int32_t { return 1; };
        EnemyCalls.releaseTexlist = [](VxTexlist*) -> int32_t { return 1; };
        EnemyCalls.playSoundAt = [](const VxVector*, int32_t, uint32_t, int32_t, int32_t) -> uint8_t { return 0; };
        EnemyCalls.stopOwnerSounds = [](uint32_t) {};
        savedList_ = holder_->list;
        holder_->list = white_->list();
        camera_ = {};
        CameraObjectWork = &camera_;
    }
    void TearDown() override {
        FreeAllTasks();
        SweepDeferredFree(1);
        holder_->list = savedList_;
        CameraObjectWork = nullptr;
        ResetEnemyCalls();
        white_.reset();
        ScreenScene::TearDown();
    }
    bool Dark(const std::vector<uint8_t>& f, int x, int y) {
        return screentest::NearColor(Pixel(f, x, y), 0xFF000000u, 12);
    }

    EnemyTexHolder* holder_;
    std::unique_ptr<screentest::SolidTexlist> white_;
    VxTexlist* savedList_ = nullptr;
    ObjectWork camera_{};
};

}  // namespace shottest
