// What the pixel tests of a stage's objects share: a coloured quad on a node
// record below 4 GiB (for a stage item override), and a draw scene that runs
// with the stage's overrides cleared, a sort-queue task, both mesh passes and
// plain vertex colours, and reads pixels at model points.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <list>
#include <vector>

#include "port/vx_dlist.h"
#include "port/vx_mesh.h"
#include "port/vx_math.h"
#include "port/vx_object.h"
#include "src/kernel/task.h"
#include "src/kernel/vx_sortqueue.h"
#include "src/object/set.h"
#include "tests/support/effect_scene.h"
#include "tests/support/low_object.h"
#include "tests/support/model_scene.h"

namespace stagetest {

// A quad (x0..x1, y0..y1) of one colour on a node of unit scale.
struct ColourQuadNode {
    modeltest::ColourMeshQuad quad;
    lowtest::LowObject<VxObject> record;
    VxObject& node = *record;
    ColourQuadNode(float x0, float x1, float y0, float y1, uint8_t r, uint8_t g, uint8_t b)
        : quad(x0, x1, y0, y1, r, g, b) {
        node.model = &quad.model;
        node.scl[0] = node.scl[1] = node.scl[2] = 1.0f;
    }
};

// `Overrides` is the stage's item override array: cleared before and after
// each test.
template <auto& Overrides>
class StageDrawScene : public effecttest::EffectDrawScene {
protected:
    void SetUp() override {
        EffectDrawScene::SetUp();
        if (HasFatalFailure()) return;
        vxClearDisplayListCache();
        VxMeshPassMask = 3;
        VxMeshTranslucentVertexColor = 0;
        ASSERT_NE(CreateEpTask(16, nullptr), nullptr);
        for (auto& o : Overrides) o = nullptr;
    }
    void TearDown() override {
        for (auto& o : Overrides) o = nullptr;
        EffectDrawScene::TearDown();
    }
    // The colour (without alpha) where the model point (x, y) shows.
    uint32_t At(const std::vector<uint8_t>& frame, float x, float y) const {
        int px = 0, py = 0;
        Project(x, y, &px, &py);
        return Pixel(frame, px, py) & 0x00FFFFFFu;
    }
    // One display of `t`, the sort queue drawn, the frame read back.
    std::vector<uint8_t> Draw(TaskCallback display, Task* t) {
        vxClearDisplayListCache();
        ClearFrame();
        display(t);
        DrawSortQueue();
        return Frame();
    }
};

// The scene of one placed object drawn on its own: both mesh passes, a
// sort-queue task, the stage's item overrides (`Overrides`) cleared before
// and after each test, placed objects whose slot keeps them loaded, and the
// colour where a world point lands (the camera at (0, 0, 5) looking down -z).
template <auto& Overrides>
class PlacedDrawScene : public effecttest::EffectDrawScene {
protected:
    void SetUp() override {
        EffectDrawScene::SetUp();
        if (HasFatalFailure()) return;
        VxMeshPassMask = 3;
        ASSERT_NE(CreateEpTask(8, nullptr), nullptr);
        for (auto& o : Overrides) o = nullptr;
    }
    void TearDown() override {
        for (auto& o : Overrides) o = nullptr;
        EffectDrawScene::TearDown();
    }
    // A task of `load` at `at` whose slot keeps it loaded, not run yet.
    Task* Placed(TaskCallback load, VxVector at, const char* name = "drawn") {
        Task* t = CreateTaskWithWorks(kTaskWorkObject, 2, load, name);
        SetObjectSlot& slot = slots_.emplace_back();
        slot.flags = kSetSlotKeepLoaded | kSetSlotLoaded | kSetSlotActive;
        t->setEntry = &slot;
        t->objectWork->pos = at;
        return t;
    }
    // One display of `t` on a cleared frame, read back.
    std::vector<uint8_t> Drawn(Task* t) {
        vxClearDisplayListCache();
        ClearFrame();
        t->display(t);
        return Frame();
    }
    // The colour (without alpha) where the view-space point (x, y) at depth 5 shows.
    uint32_t At(const std::vector<uint8_t>& frame, float x, float y) const {
        int px = 0, py = 0;
        Project(x, y, &px, &py);
        return Pixel(frame, px, py) & 0x00FFFFFFu;
    }
    // The colour where a world point lands: the point is brought to depth 5
    // along its ray.
    uint32_t At(const std::vector<uint8_t>& frame, VxVector p) const {
        const float toFive = 5.0f / (5.0f - p.z);
        return At(frame, p.x * toFive, p.y * toFive);
    }
    std::list<SetObjectSlot> slots_;
};

// Whether each channel of the colour `c` lies within `tolerance` of `grey`.
inline bool NearGrey(uint32_t c, int grey, int tolerance = 6) {
    return std::abs(int(c >> 16 & 0xFF) - grey) <= tolerance && std::abs(int(c >> 8 & 0xFF) - grey) <= tolerance &&
           std::abs(int(c & 0xFF) - grey) <= tolerance;
}

}  // namespace stagetest
