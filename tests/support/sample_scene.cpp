#include "tests/support/sample_scene.h"

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/d3d9/d3d9.h"
#include "port/qtx_datadll.h"
#include "port/render/vertex_stream.h"
#include "port/vx_dlist.h"
#include "port/vx_texlist.h"
#include "port/vx_view.h"
#include "src/land/c_colli.h"
#include "src/kernel/file_ctl.h"
#include "src/kernel/game_flow.h"
#include "src/frontend/hud.h"
#include "src/land/land.h"
#include "src/land/landcoll.h"
#include "src/kernel/memory.h"
#include "src/frontend/message_window.h"
#include "src/kernel/mode.h"
#include "src/object/objects.h"
#include "src/frontend/pause_panel.h"
#include "src/player/player.h"
#include "src/player/player_input.h"
#include "src/player/playersub.h"
#include "src/player/score.h"
#include "src/sound/sound.h"
#include "src/kernel/screen_viewport.h"
#include "src/kernel/sequence.h"
#include "src/kernel/stage_session.h"
#include "src/kernel/task.h"
#include "tests/support/stage_frame.h"
#include "tests/support/temp_dir.h"
#include "tools/fixture/sample_tree.h"

namespace sampletest {

namespace {

// The global texture table and its records, as the program sets them up.
VxTexTableEntry g_textureTable[kVxTextureTableSize];
VxTexInfo g_texturePool[kVxTextureTableSize];

void ReleaseGame() {
    ResetStageSession();
    if (CurrentModeRow != nullptr) FreeCurrentMode();
    FreeAllTasks();
    StopLandManager();
    LandFreeBuffers();
    InitLandPolygonCache();
    vxClearDisplayListCache();
    ReleaseDataModule();
    SweepDeferredFree(1);
    // The session's own textures (the pause texts, the HUD's digits, texts,
    // icons and captions) go as the program's mode clean-up lets them go, before every
    // cached texture.
    FreePauseMenuResources();
    ReleaseHudDigits();
    ReleaseHudTexts();
    ReleaseLivesIcons();
    ReleaseCaptions();
    vxReleaseAllTextures();
    DemoMode = 0;
    // A demo started on its character's own input (StartStageDemo) leaves the
    // choice for the next demo load otherwise.
    DemoOwnInputCharacter = -1;
    PlayerCharacter[0] = 0;
    LandPointLightMode = 0;
}

// The sample tree is written once a process, into a directory of its own kept
// till the process ends, and each scene gets a copy: writing it (compressing
// and encoding every file) takes most of a scene's set-up, a copy a
// fraction of that. Under the test runner the tree is the run's own, written
// once for every process (KORVALE_SAMPLE_TREE_TEMPLATE). A test may change its
// copy as it likes.
class SampleTreeTemplate {
public:
    ~SampleTreeTemplate() {
        std::error_code ec;
        if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
    }
    bool CopyTo(const std::string& to, std::string* error) {
        // The test run's tree, written once for every test process, when there
        // is one.
        const std::string shared = SampleTreeTemplateDir();
        if (!shared.empty()) return CopySampleTree(shared, to, SampleTreeOptions(), error);
        if (dir_.empty()) {
            const std::string made = MakeTempDir("sample-tree");
            if (!WriteSampleTree(made, SampleTreeOptions(), error)) {
                std::error_code ec;
                std::filesystem::remove_all(made, ec);
                return false;
            }
            dir_ = made;
        }
        std::error_code ec;
        std::filesystem::copy(dir_, to, std::filesystem::copy_options::recursive, ec);
        if (ec) *error = "copying the sample tree to " + to + ": " + ec.message();
        return !ec;
    }

private:
    std::string dir_;
};

}  // namespace

void SampleTreeScene::SetUp() {
    ModelScene::SetUp();
    if (HasFatalFailure()) return;
    InstallAllocatorTable();
    if (CurrentModeRow != nullptr) FreeCurrentMode();
    FreeAllTasks();
    SweepDeferredFree(1);
    InitPlayerCommon();
    LandInitBuffers();
    InitLandPolygonCache();
    LandPointLightMode = 0;  // as at program start: entries draw as chunk models
    vxClearDisplayListCache();
    vxInitTextureTable(g_textureTable);
    vxInitTextureInfoPool(g_texturePool);
    tree_ = std::make_unique<testtree::ResourceTree>();
    std::string error;
    static SampleTreeTemplate sampleTree;
    ASSERT_TRUE(sampleTree.CopyTo(tree_->Root(), &error)) << error;
    ASSERT_EQ(LoadDataModule(), 1);
}

void SampleTreeScene::TearDown() {
    ReleaseGame();
    tree_.reset();
    ModelScene::TearDown();
}

void SampleTreeScene::PlaceTestCamera(const VxVector& eye, const VxVector& look) {
    const VxView view{eye.x, eye.y, eye.z, look.x, look.y, look.z, 0, 10922};
    vxSetFieldOfView(10922);
    vxSetProjection(4.0f / 3.0f, 1.0f, 10000.0f);
    vxSetView(&view);
    LandViewCameras[0] = {eye, {0, 0, 0}};
}

std::vector<uint8_t> SampleTreeScene::ShootFromTestCamera(const VxVector& eye, const VxVector& look) {
    return ShootFromTestCamera(eye, look, 0xFF000000u);
}

std::vector<uint8_t> SampleTreeScene::ShootFromTestCamera(const VxVector& eye, const VxVector& look,
                                                          uint32_t clearArgb) {
    // The shot is drawn even inside a run of undrawn frames.
    std::atomic<bool>& skip = GetD3dTestSwitches().skipRasterizing;
    const bool skipping = skip.exchange(false);
    device->Clear(Ostrel::RenderCore::kClearTarget | Ostrel::RenderCore::kClearDepth, clearArgb, 1.0f, 0);
    vxResetVertexStream();
    SetScreenViewport(&FullScreenViewportRecord);
    ApplyScreenViewport(0);
    PlaceTestCamera(eye, look);
    DisplayAllTasks();
    std::vector<uint8_t> picture = Frame();
    skip = skipping;
    return picture;
}

uint32_t SampleTreeScene::PixelOfWorldPoint(const std::vector<uint8_t>& frame, const VxVector& eye,
                                            const VxVector& look, const VxVector& p) const {
    int px = 0, py = 0;
    ProjectWorldPoint(eye, look, p, &px, &py);
    return Pixel(frame, px, py);
}

void SampleTreeScene::ProjectWorldPoint(const VxVector& eye, const VxVector& look, const VxVector& p, int* px,
                                        int* py) {
    auto unit = [](VxVector v) {
        const float n = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
        return VxVector{v.x / n, v.y / n, v.z / n};
    };
    auto cross = [](const VxVector& a, const VxVector& b) {
        return VxVector{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
    };
    auto dot = [](const VxVector& a, const VxVector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; };
    const VxVector f = unit(look);
    const VxVector r = unit(cross(f, {0.0f, 1.0f, 0.0f}));
    const VxVector u = cross(r, f);
    const VxVector d{p.x - eye.x, p.y - eye.y, p.z - eye.z};
    const float dist = 320.0f / std::tan(3.14159265f / 6.0f);
    *px = int(std::lround(320.0f + dist * dot(d, r) / dot(d, f)));
    *py = int(std::lround(240.0f - dist * dot(d, u) / dot(d, f)));
}

bool SampleTreeScene::StartStageDemo(const char* modeName, int32_t stage, int32_t character,
                                     int32_t ownInputCharacter) {
    SetNamedStageMode(modeName, static_cast<int16_t>(stage));
    CurrentStage = static_cast<int16_t>(stage);
    DemoMode = 1;
    if (ownInputCharacter >= 0) DemoOwnInputCharacter = ownInputCharacter;
    TwoPlayerMode = 0;
    PlayerCharacter[0] = static_cast<int8_t>(character);
    PrepareGameSequence();
    if (!LoadStageMode()) return false;
    InitStageMode();
    StartStageMode();
    return true;
}

void SampleTreeScene::PlayStage(const char* modeName, int32_t stage, const ModeDescriptor* mode, int steps) {
    StartMessageSystem();
    SetNamedStageMode(modeName, static_cast<int16_t>(stage));
    CurrentStage = static_cast<int16_t>(stage);
    DemoMode = 0;
    TwoPlayerMode = 0;
    PlayerCharacter[0] = 0;
    for (CommonObjectHook& hook : CommonObjectHooks) hook = nullptr;
    ResetCharacterTables();
    PrepareGameSequence();
    ASSERT_TRUE(LoadStageMode());
    ASSERT_EQ(CurrentMode, mode);
    InitStageMode();
    StartStageMode();
    stagetest::StageFrames(steps);
}

bool SampleTreeScene::StartStageAsSession(int32_t stage, const ModeDescriptor* mode, bool twoPlayer, int8_t character) {
    CurrentStage = static_cast<int16_t>(stage);
    DemoMode = 0;
    TwoPlayerMode = twoPlayer ? 1 : 0;
    MissionNumber = 0;
    PlayerCharacter[0] = character;
    PlayerCharacter[1] = 0;
    StartMessageSystem();
    PrepareGameSequence();
    if (!LoadStageMode()) return false;
    if (CurrentMode != mode) return false;
    ResetSoundCallRecord();
    InitStageMode();
    StartStageMode();
    return true;
}

void SampleTreeScene::UnloadStage() {
    EndStageSession();
    UnloadStageMode();
    ResetStageSession();
    FreeAllTasks();
    for (int frame = 0; frame < 10; ++frame) SweepDeferredFree(0);
    SweepDeferredFree(1);
}

void DumpPicturesWhenAsked(const char* variable, std::initializer_list<const std::vector<uint8_t>*> pictures) {
    const char* path = std::getenv(variable);
    if (path == nullptr) return;
    FILE* f = std::fopen(path, "wb");
    if (f == nullptr) return;
    std::fprintf(f, "P6 640 %d 255\n", 480 * static_cast<int>(pictures.size()));
    for (const std::vector<uint8_t>* picture : pictures)
        for (size_t i = 0; i + 3 < picture->size(); i += 4) {
            const uint8_t rgb[3] = {(*picture)[i + 2], (*picture)[i + 1], (*picture)[i]};
            std::fwrite(rgb, 1, 3, f);
        }
    std::fclose(f);
}

}  // namespace sampletest
