// The scene of the gunner tests (E 1000, E BEETON, E BATABATA): the robots'
// scene with the debug lines captured, the light textures loading without
// files and a clean matrix stack, and frames run as the frame loop runs them.
// Subclasses install their own recorders after this set-up and reset their
// calls after this tear-down.
#pragma once
#include "platform/win_debug.h"
#include "port/vx_math.h"
#include "port/vx_texlist.h"
#include "src/enemy/enemy_light.h"
#include "tests/support/debug_lines.h"
#include "tests/support/dosk_scene.h"

namespace dosktest {

class GunnerScene : public DoskScene {
protected:
    void SetUp() override {
        DoskScene::SetUp();
        stagetest::DebugLines.clear();
        win::SetDebugOutputSink(&stagetest::CaptureDebugLine, nullptr);
        EnemyLightLoadTexlist = [](VxTexlist*) -> int32_t { return 1; };
        vxResetMatrixStack();
        vxIdentityMatrix(nullptr);
    }
    void TearDown() override {
        win::SetDebugOutputSink(nullptr, nullptr);
        DoskScene::TearDown();
        EnemyLightLoadTexlist = &vxLoadTexlist;
    }
    // One frame as the frame loop runs it: the exec, then the display.
    void Frame(Task* t) {
        const int before = dosktest::Frame();
        const bool leaving = t->exec == &FreeTask;
        if (t->exec != nullptr) t->exec(t);
        if (!leaving && t->display != nullptr && t->exec != &FreeTask) t->display(t);
        ++GlobalFrameCounter;
        dosktest::Frame() = before + 1;
    }
};

}  // namespace dosktest
