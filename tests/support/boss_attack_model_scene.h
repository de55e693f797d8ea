// The final bosses' attack models drawn off-screen: a data module holding only
// the sample tree's attack and roe models (cubes of one colour each), loaded
// over a resource tree of its own, a parent task for the objects a test
// makes, and one display call under a matrix that brings the models' tens of
// units down to the scene's camera at 5.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "port/qtx_datadll.h"
#include "port/vx_object.h"
#include "src/kernel/task.h"
#include "src/kernel/world_freeze.h"
#include "src/player/player.h"
#include "tests/support/effect_scene.h"
#include "tests/support/resource_tree.h"
#include "tools/fixture/pe_writer.h"
#include "tools/fixture/sample_stage66_attack.h"

namespace bossattack {

inline int R(uint32_t c) { return int(c >> 16 & 0xFF); }
inline int G(uint32_t c) { return int(c >> 8 & 0xFF); }
inline int B(uint32_t c) { return int(c & 0xFF); }

class AttackModelDrawScene : public effecttest::EffectDrawScene {
protected:
    void SetUp() override {
        EffectDrawScene::SetUp();
        if (HasFatalFailure()) return;
        WorldFreeze = 0;
        fixture::PeDataModuleBuilder b;
        b.Export("sample_tree_version", b.AddWords({1}));
        ASSERT_TRUE(fixture::WriteSampleStage66Attack(b, ""));
        tree_ = std::make_unique<testtree::ResourceTree>();
        tree_->Write("resource/gd_PC/DLL/Win32/Data_DLL.dll", b.Build());
        ASSERT_EQ(LoadDataModule(), 1);
        parent_ = CreateTaskWithWorks(kTaskWorkObject, 2, EmptyFunction, "parent");
        ASSERT_NE(parent_, nullptr);
    }
    void TearDown() override {
        FreeAllTasks();
        SweepDeferredFree(1);
        PlayerObjectWorks[0] = nullptr;
        ReleaseDataModule();
        EffectDrawScene::TearDown();
    }
    std::vector<uint8_t> Draw(Task* t, float scale = 0.04f) {
        ClearFrame();
        vxPushMatrix();
        vxScale(vxCurrentMatrix(), scale, scale, scale);
        t->display(t);
        vxPopMatrix();
        return Frame();
    }
    uint32_t Centre(const std::vector<uint8_t>& f) { return Pixel(f, 320, 240) & 0x00FFFFFFu; }
    static uint32_t Rgb(uint32_t argb) { return argb & 0x00FFFFFFu; }
    Task* parent_ = nullptr;
};

}  // namespace bossattack
