// The pixel scene of the machine stages' last step: the stage draw scene with
// the stage's last-step overrides, the platform loaded on the plane kDepth in
// front of the camera with a slot that never unloads, and the colour where a
// point of that plane shows.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "src/kernel/task.h"
#include "src/object/set.h"
#include "src/stagecommon/last_step.h"
#include "tests/support/stage_draw_scene.h"

namespace laststeptest {

template <auto& Overrides>
class LastStepDrawScene : public stagetest::StageDrawScene<Overrides> {
protected:
    static constexpr float kDepth = 50.0f;
    // Where the point (x, y) of the plane kDepth in front of the camera shows.
    uint32_t AtDepth(const std::vector<uint8_t>& frame, float x, float y) const {
        int px = 0, py = 0;
        this->Project(x * 5.0f / kDepth, y * 5.0f / kDepth, &px, &py);
        return this->Pixel(frame, px, py) & 0x00FFFFFFu;
    }
    // The row's task (object and aux works) of `load` at the plane's centre,
    // run once through its load; null when no task could be made.
    Task* LoadedAhead(TaskCallback load) {
        slot_ = SetObjectSlot{};
        slot_.flags = kSetSlotKeepLoaded | kSetSlotLoaded | kSetSlotActive;
        slot_.unloadRangeSquared = 1.0e12f;
        Task* t = CreateTaskWithWorks(kTaskWorkObject | kTaskWorkAux, 2, load, "LASTSTEP");
        if (t == nullptr) return nullptr;
        slot_.task = t;
        t->setEntry = &slot_;
        t->objectWork->pos = {0.0f, 0.0f, 5.0f - kDepth};
        t->exec(t);
        return t;
    }
    SetObjectSlot slot_{};
};

}  // namespace laststeptest
