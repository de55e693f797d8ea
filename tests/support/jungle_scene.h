// Shared scenes of the jungle stages' object tests, each with no stage 3 data
// overridden round each test:
//   JunglePlantRig   the scenery scene; `Load` places an object, gives it the
//                    x scale and runs its exec once.
//   JungleDrawScene  the effect draw scene with an empty display-list cache;
//                    `At` is the picture's colour (no alpha) where a world
//                    point (x, y, 0) lands, `KeptTask` an object task held
//                    loaded by the scene's set slot and `Draw` the picture of
//                    a task's first display pass.
#pragma once
#include <cstdint>
#include <vector>

#include "port/vx_dlist.h"
#include "src/kernel/task.h"
#include "src/object/set.h"
#include "src/stg03/stg03_data.h"
#include "tests/support/effect_scene.h"
#include "tests/support/scenery_scene.h"

namespace jungletest {

class JunglePlantRig : public scenerytest::SceneryScene {
protected:
    void SetUp() override {
        SceneryScene::SetUp();
        if (HasFatalFailure()) return;
        for (auto& o : Stg03DataOverride) o = nullptr;
    }
    void TearDown() override {
        for (auto& o : Stg03DataOverride) o = nullptr;
        SceneryScene::TearDown();
    }
    Task* Load(TaskCallback load, VxVector at, float scaleX = 0.0f) {
        Task* t = Place(load, at);
        if (t == nullptr) return nullptr;
        t->objectWork->scale = {scaleX, 0.0f, 0.0f};
        t->exec(t);
        return t;
    }
};

class JungleDrawScene : public effecttest::EffectDrawScene {
protected:
    void SetUp() override {
        EffectDrawScene::SetUp();
        if (HasFatalFailure()) return;
        vxClearDisplayListCache();
        for (auto& o : Stg03DataOverride) o = nullptr;
    }
    void TearDown() override {
        for (auto& o : Stg03DataOverride) o = nullptr;
        EffectDrawScene::TearDown();
    }
    uint32_t At(const std::vector<uint8_t>& frame, float x, float y) const {
        int px = 0, py = 0;
        Project(x, y, &px, &py);
        return Pixel(frame, px, py) & 0x00FFFFFFu;
    }
    // A task of `load` with an object work, held by the scene's slot, loaded,
    // active and kept loaded (no player stands near); not run yet.
    Task* KeptTask(TaskCallback load, const char* name) {
        Task* t = CreateTaskWithWorks(kTaskWorkObject, 2, load, name);
        if (t == nullptr) return nullptr;
        slot_.flags = kSetSlotLoaded | kSetSlotActive | kSetSlotKeepLoaded;
        slot_.task = t;
        t->setEntry = &slot_;
        return t;
    }
    std::vector<uint8_t> Draw(Task* t) {
        vxClearDisplayListCache();
        ClearFrame();
        t->display(t);
        return Frame();
    }
    SetObjectSlot slot_{};
};

}  // namespace jungletest
