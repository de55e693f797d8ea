// Shared set-up of the drawing tests of stage 8's objects: the effect drawing
// scene (off-screen, camera at (0, 0, 5) looking down -z) on stage 8 with the
// land buffers, viewport 0 and the frame counter put back afterwards; placed
// objects whose slot keeps them loaded, run through their load; the colour
// of a pixel by view-space point; a node over a one-colour mesh quad.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <list>
#include <vector>

#include "port/vx_dlist.h"
#include "port/vx_mesh.h"
#include "port/vx_object.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/memory.h"
#include "src/kernel/task.h"
#include "src/kernel/world_freeze.h"
#include "src/land/land.h"
#include "src/object/set.h"
#include "tests/support/effect_scene.h"
#include "tests/support/low_object.h"
#include "tests/support/model_scene.h"

namespace stage8test {

// A node over a flat quad x0..x1 by y0..y1 at z = 0 in one colour.
struct QuadNode {
    modeltest::ColourMeshQuad quad;
    lowtest::LowObject<VxObject> nodeRecord;
    VxObject& node = *nodeRecord;
    QuadNode(float x0, float x1, float y0, float y1, uint8_t r, uint8_t g, uint8_t b) : quad(x0, x1, y0, y1, r, g, b) {
        node.model = &quad.model;
        node.scl[0] = node.scl[1] = node.scl[2] = 1.0f;
    }
};

class ObjectDrawScene : public effecttest::EffectDrawScene {
protected:
    void SetUp() override {
        EffectDrawScene::SetUp();
        if (HasFatalFailure()) return;
        vxClearDisplayListCache();
        VxMeshPassMask = 3;
        VxMeshTranslucentVertexColor = 0;
        LandInitBuffers();
        savedStage_ = CurrentStage;
        savedFrame_ = StageFrameCounter;
        CurrentStage = 8;
        HideObjectsMode = 0;
        CurrentViewportIndex = 0;
    }
    void TearDown() override {
        StageFrameCounter = savedFrame_;
        CurrentStage = savedStage_;
        FreeAllTasks();
        SweepDeferredFree(1);
        LandFreeBuffers();
        EffectDrawScene::TearDown();
    }
    // The pixel's colour (RGB) where the view-space point (x, y) at depth 5
    // lands.
    uint32_t At(const std::vector<uint8_t>& frame, float x, float y) const {
        int px = 0, py = 0;
        Project(x, y, &px, &py);
        return Pixel(frame, px, py) & 0x00FFFFFFu;
    }
    // A placed object (object and aux works) whose slot keeps it loaded, keyed
    // by a set-file entry of its own, run through its load.
    Task* Load(TaskCallback load, VxVector pos, VxAngle3 ang = {0, 0, 0}, VxVector scale = {0, 0, 0}) {
        Task* t = CreateTaskWithWorks(kTaskWorkObject | kTaskWorkAux, 2, load, "stage 8 object");
        t->objectWork->pos = pos;
        t->objectWork->ang = ang;
        t->objectWork->scale = scale;
        SetObjectSlot& slot = slots_.emplace_back();
        slot.flags = kSetSlotKeepLoaded | kSetSlotLoaded | kSetSlotActive;
        slot.task = t;
        slot.entry = &entries_.emplace_back();
        t->setEntry = &slot;
        t->exec(t);
        return t;
    }
    // The frame one display callback of the task draws.
    std::vector<uint8_t> DrawWith(TaskCallback display, Task* t) {
        ClearFrame();
        display(t);
        return Frame();
    }

    int16_t savedStage_ = 0;
    uint32_t savedFrame_ = 0;
    std::list<SetObjectSlot> slots_;
    std::list<SetFileEntry> entries_;
};

}  // namespace stage8test
