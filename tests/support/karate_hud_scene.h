// An off-screen scene for the karate menus and bout display: the fixture
// builder's karate text archive of a text language loaded into the scene's
// texture table and drawn from, a stand-in flow (a level task with an
// ObjectWork and a KarateMainWork of the test's) whose children are run one
// logic frame at a time as the flow runs them, and the probes the tests
// share: which sprite frame a pixel shows and a colour drawn at a factor.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "port/shell_state.h"
#include "port/vx_texlist.h"
#include "src/kernel/memory.h"
#include "src/kernel/task.h"
#include "src/kernel/texture.h"
#include "src/pomu/stg_karate/karate_main.h"
#include "src/pomu/stg_karate/karate_menu.h"
#include "tests/support/object_kernel_hooks.h"
#include "tests/support/resource_tree.h"
#include "tests/support/screen_scene.h"
#include "tools/fixture/sample_karate_hud.h"

namespace karatetest {

// Static: the texture records are referred to through 32-bit references.
inline VxTexTableEntry gKarateHudTextureTable[kVxTextureTableSize];
inline VxTexInfo gKarateHudTexturePool[kVxTextureTableSize];

class KarateHudScene : public screentest::ScreenScene {
protected:
    // The text language whose archive is loaded (0 "_j", others "_e").
    virtual int32_t Language() const { return 1; }

    void SetUp() override {
        ScreenScene::SetUp();
        if (HasFatalFailure()) return;
        InstallAllocatorTable();
        hooks_.Install();
        FreeAllTasks();
        SweepDeferredFree(1);
        vxInitTextureTable(gKarateHudTextureTable);
        vxInitTextureInfoPool(gKarateHudTexturePool);
        vxLoadedTextureCount = 0;
        savedLanguage_ = TextLanguage;
        TextLanguage = int8_t(Language());
        tree_ = std::make_unique<testtree::ResourceTree>();
        const bool japanese = Language() == 0;
        tree_->WriteData(japanese ? "prs/al_karate_adv_tex_j.pak" : "prs/al_karate_adv_tex_e.pak",
                         fixture::SampleKarateTextPack(japanese));
        list_ = CreateTexlistOrNull(japanese ? "al_karate_adv_tex_j" : "al_karate_adv_tex_e");
        ASSERT_NE(list_, nullptr);
        ASSERT_EQ(list_->count, uint32_t(kKarateTextTextures));
        KarateTextListInUse = list_;
        work_ = KarateMainWork{};
        work_.winner = kKarateNoResult;
        flow_ = CreateTaskWithWorks(kTaskWorkObject, 2, EmptyFunction, "KarateMainExec");
        ASSERT_NE(flow_, nullptr);
        savedMain_ = KarateMain;
        savedTask_ = KarateMainTask;
        KarateMain = &work_;
        KarateMainTask = flow_;
    }
    void TearDown() override {
        FreeAllTasks();
        SweepDeferredFree(1);
        KarateMain = savedMain_;
        KarateMainTask = savedTask_;
        KarateTextListInUse = nullptr;
        if (list_ != nullptr) {
            vxReleaseTexlist(list_);
            FreeTexlistBlock(list_);
            list_ = nullptr;
        }
        vxReleaseAllTextures();
        tree_.reset();
        TextLanguage = savedLanguage_;
        hooks_.Restore();
        ScreenScene::TearDown();
    }

    // One logic frame of the flow's children with the scene request the flow
    // set on it; the busy byte they left.
    uint8_t Step(int8_t scene = kKarateSceneNone) {
        work_.sceneRequest = scene;
        work_.busy = 0;
        ExecChildTasks(flow_);
        return work_.busy;
    }
    void Steps(int n) {
        for (int i = 0; i < n; ++i) Step();
    }
    // The flow's children drawn in the third pass over a cleared frame.
    std::vector<uint8_t> Draw(uint32_t clear = 0xFF000000u) {
        ClearFrame(clear);
        if (flow_->child != nullptr) Display3TaskList(flow_->child);
        return Frame();
    }
    uint32_t At(const std::vector<uint8_t>& frame, int x, int y) const { return Pixel(frame, x, y) | 0xFF000000u; }
    int Children() const {
        int n = 0;
        if (Task* first = flow_->child)
            for (Task* t = first;; t = t->next) {
                ++n;
                if (t->next == first || t->next == nullptr) break;
            }
        return n;
    }
    ObjectWork& Flow() { return *flow_->objectWork; }

    KarateMainWork work_{};
    Task* flow_ = nullptr;
    VxTexlist* list_ = nullptr;

private:
    sampletest::ObjectKernelHooks hooks_;
    std::unique_ptr<testtree::ResourceTree> tree_;
    KarateMainWork* savedMain_ = nullptr;
    Task* savedTask_ = nullptr;
    int8_t savedLanguage_ = 0;
};

// A colour drawn at a factor f in all four channels over black: each colour
// channel times f twice (the vertex colour and the blend by its alpha).
inline uint32_t AtFactor(uint32_t argb, float f) {
    uint32_t out = 0xFF000000u;
    for (int shift : {16, 8, 0}) {
        const float c = float((argb >> shift) & 0xFFu) * f * f;
        out |= uint32_t(c + 0.5f) << shift;
    }
    return out;
}

inline uint32_t Menu(int frame) { return fixture::SampleKarateSpriteColour(fixture::KarateSpriteSet::Menu, frame); }
inline uint32_t Hud(int frame) { return fixture::SampleKarateSpriteColour(fixture::KarateSpriteSet::Hud, frame); }
inline uint32_t Digit(int d) { return fixture::SampleKarateSpriteColour(fixture::KarateSpriteSet::Digit, d); }

}  // namespace karatetest
