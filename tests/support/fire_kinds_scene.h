// What the tests of the fire kinds (src/stagecommon/fire_kinds.h) and stage
// 26's snake pot share: a logic scene (the scenery scene's player and
// placements, the sound engine with plain rows in slot 0, the object light
// manager, the stages' fire data overrides cleared), a draw scene whose stage
// texture table holds a 16-frame flame pack under each stage's flame names
// (frame 0 cyan, the other frames dark grey), and a textured flame square.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <list>
#include <string>
#include <vector>

#include "platform/crt.h"
#include "port/vx_chunk.h"
#include "port/vx_dlist.h"
#include "port/vx_mesh.h"
#include "port/vx_object.h"
#include "port/vx_texlist.h"
#include "src/camera/camera.h"
#include "src/kernel/task.h"
#include "src/kernel/texture.h"
#include "src/kernel/vx_sortqueue.h"
#include "src/object/stage_lights.h"
#include "src/sound/sound.h"
#include "src/stagecommon/fire_kinds.h"
#include "src/stagecommon/fire_kinds_data.h"
#include "src/stagecommon/stage_skeleton.h"
#include "tests/support/effect_scene.h"
#include "tests/support/low_object.h"
#include "tests/support/model_scene.h"
#include "tests/support/plain_sound_table.h"
#include "tests/support/scenery_scene.h"
#include "tools/fixture/model_writer.h"

namespace firetest {

inline void ClearFireOverrides() {
    for (auto& stage : FireDataOverride)
        for (auto& o : stage) o = nullptr;
}

// A square of half size `half` rising from y 0 to 2 x half, white vertices
// times texture 0 of the current list (its texture chunk first, so that the
// frame number is polygon word 1), on a node of unit scale.
struct FlameSquare {
    lowtest::LowVector<uint32_t> vwords;
    lowtest::LowVector<uint16_t> pwords;
    lowtest::LowObject<VxChunkModel> modelRecord;
    lowtest::LowObject<VxObject> nodeRecord;
    VxChunkModel& model = *modelRecord;
    VxObject& node = *nodeRecord;
    explicit FlameSquare(float half) {
        const float t = 2.0f * half;
        const std::vector<fixture::ChunkVertex> v = {{{-half, t, 0}, {0, 0, 1}},
                                                     {{-half, 0, 0}, {0, 0, 1}},
                                                     {{half, t, 0}, {0, 0, 1}},
                                                     {{half, 0, 0}, {0, 0, 1}}};
        vwords =
            lowtest::ToLow(fixture::VertexChunkList().Colors(0, v, std::vector<uint32_t>(4, 0xFFFFFFFFu)).Finish());
        pwords =
            lowtest::ToLow(fixture::PolygonChunkList()
                               .Texture(7)
                               .Strips(65, kVxStripNoLight, {4}, {{0, 0, 0}, {1, 0, 255}, {2, 255, 0}, {3, 255, 255}})
                               .Finish());
        model.vlist = reinterpret_cast<int32_t*>(vwords.data());
        model.plist = reinterpret_cast<int16_t*>(pwords.data());
        model.r = t;
        node.model = &model;
        node.scl[0] = node.scl[1] = node.scl[2] = 1.0f;
    }
    // The texture number in the square's texture chunk.
    uint32_t Number() const { return pwords[1] & 0x3FFFu; }
    FlameSquare(const FlameSquare&) = delete;
    FlameSquare& operator=(const FlameSquare&) = delete;
};

// A seed after which the first crt::rand() draws flame frame `frame`
// (trunc(r / 32768 x 16) = frame), found by drawing.
inline uint32_t SeedForFrame(uint32_t frame) {
    for (uint32_t seed = 1; seed < 100000; ++seed) {
        crt::srand(seed);
        if (uint32_t(crt::rand()) * 16u / 32768u == frame) return seed;
    }
    return 0;
}

class FireScene : public scenerytest::SceneryScene {
protected:
    void SetUp() override {
        SceneryScene::SetUp();
        if (HasFatalFailure()) return;
        ClearFireOverrides();
        savedHidden_ = FireStage26HiddenQuery;
        sounds_.Start({0}, 16);
        ResetSoundCallRecord();
        ASSERT_NE(CreateObjLightManager(), nullptr);
    }
    void TearDown() override {
        FreeEverything();
        sounds_.Stop();
        FireStage26HiddenQuery = savedHidden_;
        ClearFireOverrides();
        SceneryScene::TearDown();
    }
    // A placement loaded by its row's load function.
    Task* Load(TaskCallback load, VxVector at, VxVector scale = {0, 0, 0}, VxAngle3 ang = {0, 0, 0}) {
        Task* t = Place(load, at, ang);
        if (t == nullptr) return nullptr;
        t->objectWork->scale = scale;
        t->exec(t);
        return t;
    }
    ObjectLightTable* Lights() const {
        return ObjLightManagerTask != nullptr ? reinterpret_cast<ObjectLightTable*>(ObjLightManagerTask->velocityWork)
                                              : nullptr;
    }
    // The channel of the owner playing the effect, or null.
    static const SoundChannel* Playing(uint32_t owner, int32_t effect) {
        for (const SoundChannel& c : SoundChannels)
            if ((c.state & kChannelUsed) != 0 && c.owner == owner && c.effect == effect) return &c;
        return nullptr;
    }
    static int Calls(const char* routine) {
        int n = 0;
        for (const std::string& s : SoundCallSequence()) n += s == routine ? 1 : 0;
        return n;
    }
    void PlayerAt(VxVector p, int player = 0) { players_[player]->objectWork->pos = p; }

    soundtest::PlainSoundTables sounds_;
    FireHiddenQuery savedHidden_ = nullptr;
};

// The colours of the flame pack's frames (0xRRGGBB).
constexpr uint32_t kFrameZeroColour = 0x20E0E0u;
constexpr uint32_t kOtherFrameColour = 0x404040u;

class FireDrawScene : public effecttest::EffectDrawScene {
protected:
    void SetUp() override {
        EffectDrawScene::SetUp();
        if (HasFatalFailure()) return;
        vxClearDisplayListCache();
        VxMeshPassMask = 3;
        VxMeshTranslucentVertexColor = 0;
        ASSERT_NE(CreateEpTask(16, nullptr), nullptr);
        ClearFireOverrides();
        std::vector<effecttest::SolidTexture> frames;
        for (int i = 0; i < 16; ++i)
            frames.push_back(
                {"flame" + std::to_string(i), 0xFF000000u | (i == 0 ? kFrameZeroColour : kOtherFrameColour)});
        LoadEffectPack("testfire", frames, 1700);
        if (HasFatalFailure()) return;
        const char* names[] = {"stg25_fire_blue",  "stg25_fire_green", "stg25_fire_red", "stg26_fire_blue",
                               "stg26_fire_green", "stg26_fire_red",   "stg28_fire_red"};
        int i = 0;
        for (const char* n : names) pairs_[i++] = {n, &list_};
        pairs_[i] = {nullptr, nullptr};
        frame_.objectTextures = pairs_;
        savedFrame_ = StageFrameNow.frame;
        StageFrameNow.frame = &frame_;
        // No screen camera: the flames facing the camera turn by 0 less
        // their own angle.
        for (int i = 0; i < 2; ++i) {
            savedCameras_[i] = CameraStates[i];
            CameraStates[i] = nullptr;
        }
        savedViewport_ = CurrentViewportIndex;
        CurrentViewportIndex = 0;
    }
    void TearDown() override {
        for (int i = 0; i < 2; ++i) CameraStates[i] = savedCameras_[i];
        CurrentViewportIndex = savedViewport_;
        StageFrameNow.frame = savedFrame_;
        ClearFireOverrides();
        EffectDrawScene::TearDown();
    }
    // A placement loaded as the placement manager makes it (a slot kept
    // loaded, so that the range check never frees it).
    Task* Loaded(TaskCallback load, VxVector at, VxVector scale, VxAngle3 ang = {0, 0, 0}) {
        Task* t = CreateTaskWithWorks(kTaskWorkObject, 2, load, "fire");
        if (t == nullptr) return nullptr;
        SetObjectSlot& slot = slots_.emplace_back();
        slot.flags = kSetSlotLoaded | kSetSlotActive | kSetSlotKeepLoaded;
        slot.task = t;
        slot.unloadRangeSquared = 1.0e12f;
        t->setEntry = &slot;
        t->objectWork->pos = at;
        t->objectWork->ang = ang;
        t->objectWork->scale = scale;
        t->exec(t);
        return t;
    }
    uint32_t At(const std::vector<uint8_t>& frame, float x, float y) const {
        int px = 0, py = 0;
        Project(x, y, &px, &py);
        return Pixel(frame, px, py) & 0x00FFFFFFu;
    }
    std::vector<uint8_t> Draw(TaskCallback display, Task* t) {
        vxClearDisplayListCache();
        ClearFrame();
        display(t);
        DrawSortQueue();
        return Frame();
    }

    StageFrame frame_{};
    TexlistPair pairs_[8] = {};
    const StageFrame* savedFrame_ = nullptr;
    CameraState* savedCameras_[2] = {};
    decltype(CurrentViewportIndex) savedViewport_ = 0;
    std::list<SetObjectSlot> slots_;
};

}  // namespace firetest
