// Stage 32's small kinds: the drill shakes the camera and sounds only at the
// first impact of each fall (then bounces to rest, is winched up after 51
// landings and falls again); the floor platform is solid only while a player
// is within 300 (two land children, the second with bit 0x20); the light
// flare changes its look on odd frames only (by pixels: the texture its three
// random draws pick), drawn with the blend bits put back after it; a running
// light without a step count draws nothing.
#include <gtest/gtest.h>

#include <cstdint>
#include <list>
#include <string>
#include <vector>

#include "platform/crt.h"
#include "port/vx_dlist.h"
#include "port/vx_texlist.h"
#include "port/vx_view.h"
#include "src/kernel/vx_sortqueue.h"
#include "src/kernel/world_freeze.h"
#include "src/land/land.h"
#include "src/object/comobj.h"
#include "src/object/earth_shake.h"
#include "src/object/set.h"
#include "src/player/player.h"
#include "src/sound/sound.h"
#include "src/stagecommon/light_effect.h"
#include "src/stagecommon/stage_helpers.h"
#include "src/stg32/small_kinds32.h"
#include "src/stg32/stg32_objects_data.h"
#include "tests/support/effect_scene.h"
#include "tests/support/fire_kinds_scene.h"
#include "tests/support/low_object.h"
#include "tests/support/scenery_scene.h"

namespace {

int LevelThreeShakes() {
    int n = 0;
    if (Task* head = TaskLevelHeads[3]) {
        Task* x = head;
        do {
            n += x->exec == &EsShakeRad ? 1 : 0;
            x = x->next;
        } while (x != nullptr && x != head);
    }
    return n;
}

class Stg32SmallKindsTest : public firetest::FireScene {
protected:
    void SetUp() override {
        FireScene::SetUp();
        if (HasFatalFailure()) return;
        for (auto& o : Stg32ItemOverride) o = nullptr;
        savedFrame_ = StageFrameCounter;
    }
    void TearDown() override {
        StageFrameCounter = savedFrame_;
        FreeEverything();
        EXPECT_EQ(LandDynamicCount, 0);
        for (auto& o : Stg32ItemOverride) o = nullptr;
        FireScene::TearDown();
    }
    uint32_t savedFrame_ = 0;
};

// From rest the drill's first landing is frame 2 (its speed -0.792 after frame
// 1): one shake and one sound. It then bounces and comes down below 0 on many
// frames; after 51 landings it is winched up to 160 and falls again, and only
// the first landing of each fall shakes and sounds. A player beyond 500 hears
// nothing, but the camera still shakes.
TEST_F(Stg32SmallKindsTest, TheDrillShakesOnlyAtEachFallsFirstImpact) {
    for (const float away : {0.0f, 520.0f}) {
        SCOPED_TRACE(away);
        ResetWorld();
        Task* t = Load(&stg32::LoadBoring, {0.0f, 0.0f, 0.0f});
        ASSERT_NE(t, nullptr);
        t->setEntry->unloadRangeSquared = 1.0e8f;
        PlayerAt({away, 0.0f, 0.0f});
        ASSERT_EQ(t->exec, &stg32::BoringExec);
        ResetSoundCallRecord();
        std::vector<int> impacts;
        uint32_t mostLandings = 0;
        int tops = 0;
        bool atTop = false;
        for (int f = 1; f <= 900; ++f) {
            const int shakes = LevelThreeShakes();
            t->exec(t);
            if (LevelThreeShakes() != shakes) {
                impacts.push_back(f);
                EXPECT_EQ(stg32::BoringLandingsOf(t), 1u) << f;
            }
            if (stg32::BoringLandingsOf(t) > mostLandings) mostLandings = stg32::BoringLandingsOf(t);
            const bool top = stg32::BoringHeightOf(t) == 160.0f;
            if (top && !atTop) ++tops;
            atTop = top;
            EXPECT_GE(stg32::BoringHeightOf(t), 0.0f);
            EXPECT_LE(stg32::BoringHeightOf(t), 160.0f);
        }
        ASSERT_GE(impacts.size(), 3u);
        EXPECT_EQ(impacts[0], 2);
        EXPECT_EQ(mostLandings, 51u);
        // One winch between two impacts.
        EXPECT_GE(tops, int(impacts.size()) - 1);
        EXPECT_LE(tops, int(impacts.size()));
        EXPECT_EQ(Calls("PlaySoundEffectTimedAt"), away == 0.0f ? int(impacts.size()) : 0);
    }
}

// The platform's ground: two land children (the second template's entry
// with the extra bit 0x20) while a player is within 300, none beyond.
TEST_F(Stg32SmallKindsTest, TheFloorPlatformIsSolidOnlyWithin300) {
    scenerytest::SolidSquare first{40.0f, 5.0f, 50.0f}, second{20.0f, 10.0f, 20.0f};
    lowtest::LowObject<LandTemplate> land0, land1;
    land0->object = first.node;
    land1->object = second.node;
    Stg32ItemOverride[int(Stg32Item::StageLand0)] = &*land0;
    Stg32ItemOverride[int(Stg32Item::StageLand1)] = &*land1;
    Task* t = Load(&stg32::LoadStageFloor, {0.0f, 0.0f, 0.0f});
    ASSERT_NE(t, nullptr);
    t->setEntry->unloadRangeSquared = 1.0e8f;
    struct Case {
        float x;
        int entries;
    };
    for (const Case& k : {Case{301.0f, 0}, Case{299.0f, 2}, Case{250.0f, 2}, Case{305.0f, 0}, Case{0.0f, 2}}) {
        SCOPED_TRACE(k.x);
        PlayerAt({k.x, 0.0f, 0.0f});
        for (int f = 0; f < 2; ++f) Step();
        ASSERT_EQ(LandDynamicCount, k.entries);
        if (k.entries == 0) continue;
        const uint32_t a0 = LandDynamicList[0].attributes & ~kLandRotatedCentre;
        const uint32_t a1 = LandDynamicList[1].attributes & ~kLandRotatedCentre;
        EXPECT_EQ(a0, 0x40000001u);  // radius 50 + 15
        EXPECT_EQ(a1, 0x40000001u | 0x20u);
    }
}

// A mark of the second look (parameter 1 = 1) is its second solid node,
// entered as dynamic land by itself: the copy at the placement turned by
// angle Y alone (X and Z cleared), flag bit 0x10 set and bits 0-1 cleared,
// attribute by the radius + 15; its exec stays the range check and its
// destructor takes the entry out and clears the slot.
TEST_F(Stg32SmallKindsTest, AMarkIsDynamicLandOfItsLook) {
    scenerytest::SolidSquare look0{10.0f, 1.0f, 10.0f}, look1{30.0f, 1.0f, 120.0f};
    look1.node.flags = 0x3u;
    Stg32ItemOverride[int(Stg32Item::DmarkSolid0)] = &look0.node;
    Stg32ItemOverride[int(Stg32Item::DmarkSolid1)] = &look1.node;
    Task* t = Place(&stg32::LoadDmark, {50.0f, 5.0f, -20.0f}, {0x1000, 0x2000, 0x3000});
    ASSERT_NE(t, nullptr);
    t->objectWork->scale = {1.0f, 0.0f, 0.0f};
    t->exec(t);
    ASSERT_EQ(LandDynamicCount, 1);
    const DynamicCollisionEntry& e = LandDynamicList[0];
    EXPECT_EQ(e.owner, t);
    EXPECT_EQ(e.object->model.get(), look1.node.model.get());
    EXPECT_EQ(e.attributes & ~kLandRotatedCentre, 0x20000001u);  // radius 120 + 15
    EXPECT_EQ(e.object->flags & 0x13u, 0x10u);
    EXPECT_EQ(e.object->ang[0], 0);
    EXPECT_EQ(e.object->ang[1], 0x2000);
    EXPECT_EQ(e.object->ang[2], 0);
    EXPECT_FLOAT_EQ(e.object->pos[0], 50.0f);
    EXPECT_EQ(t->exec, CheckRangeOutExec);
    EXPECT_EQ(t->display, &stg32::DmarkDisplay);
    ASSERT_NE(t->userWork, nullptr);
    t->destructor(t);
    EXPECT_EQ(t->userWork, nullptr);
    EXPECT_EQ(LandDynamicCount, 0);
}

// BLINE's step count: n = trunc(|p1| / (|p2| + 0.1)).
TEST_F(Stg32SmallKindsTest, TheRunningLightsStepCount) {
    struct Case {
        float p1, p2;
        int32_t n;
    };
    for (const Case& k : {Case{100.0f, 9.9f, 10}, Case{-100.0f, -9.9f, 10}, Case{99.0f, 9.9f, 9}, Case{5.0f, 9.9f, 0},
                          Case{0.0f, 0.0f, 0}, Case{1.0f, 0.0f, 10}})
        EXPECT_EQ(stg32::BlineSteps(k.p1, k.p2), k.n) << k.p1 << " " << k.p2;
}

// ---- Drawing ----

constexpr uint32_t kFlareColours[3] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu};

class Stg32SmallKindsDrawTest : public effecttest::EffectDrawScene {
protected:
    void SetUp() override {
        EffectDrawScene::SetUp();
        if (HasFatalFailure()) return;
        vxClearDisplayListCache();
        VxMeshPassMask = 3;
        VxMeshTranslucentVertexColor = 0;
        ASSERT_NE(CreateEpTask(16, nullptr), nullptr);
        for (auto& o : Stg32ItemOverride) o = nullptr;
        LoadEffectPack("flare32",
                       {{"flare0", kFlareColours[0]}, {"flare1", kFlareColours[1]}, {"flare2", kFlareColours[2]}},
                       1800);
        if (HasFatalFailure()) return;
        LightEffTexlistOverride = &list_;
        savedFrame_ = StageFrameCounter;
    }
    void TearDown() override {
        StageFrameCounter = savedFrame_;
        LightEffTexlistOverride = nullptr;
        for (auto& o : Stg32ItemOverride) o = nullptr;
        EffectDrawScene::TearDown();
    }
    Task* Loaded(TaskCallback load, VxVector at, VxVector scale) {
        Task* t = CreateTaskWithWorks(kTaskWorkObject, 2, load, "small32");
        if (t == nullptr) return nullptr;
        SetObjectSlot& slot = slots_.emplace_back();
        slot.flags = kSetSlotLoaded | kSetSlotActive | kSetSlotKeepLoaded;
        slot.task = t;
        slot.unloadRangeSquared = 1.0e12f;
        t->setEntry = &slot;
        t->objectWork->pos = at;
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
    uint32_t savedFrame_ = 0;
    std::list<SetObjectSlot> slots_;
};

// The flare over frames 1 to 12 from a known seed: on each odd frame three
// draws (texture trunc(r x 100) mod 3, then the two mirrors), on even frames
// none, so the look holds. The pixels show the picked texture's colour; the
// blend bits are back at 0x94000000 after each draw.
TEST_F(Stg32SmallKindsDrawTest, TheFlareChangesOnOddFramesOnly) {
    Task* t = Loaded(&LoadLightEff, {0.0f, 0.0f, 0.0f}, {0.5f, 0.5f, 0.0f});
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(t->exec, &LightEffExec);
    ASSERT_EQ(t->sortedDisplay, &LightEffDisplay);
    // The expected textures, drawn from the same seed by the rule.
    crt::srand(77);
    std::vector<int> want;
    int texture = 0;
    for (uint32_t f = 1; f <= 12; ++f) {
        if ((f & 1u) != 0) {
            texture = int(float(crt::rand()) / 32768.0f * 100.0f) % 3;
            crt::rand();
            crt::rand();
        }
        want.push_back(texture);
    }
    crt::srand(77);
    bool changed = false;
    for (uint32_t f = 1; f <= 12; ++f) {
        SCOPED_TRACE(f);
        StageFrameCounter = f;
        t->exec(t);
        EXPECT_EQ(t->objectWork->nextAction, want[f - 1]);
        const std::vector<uint8_t> frame = Draw(&LightEffDisplay, t);
        EXPECT_TRUE(modeltest::Near(At(frame, 0.0f, 0.0f), kFlareColours[want[f - 1]] & 0xFFFFFFu, 8));
        EXPECT_EQ(At(frame, 1.0f, 0.0f), 0u);
        ASSERT_NE(vxRenderState, nullptr);
        EXPECT_EQ(vxRenderState->materialB >> 26, kLightEffBlendAfter >> 26);
        if (f > 1 && want[f - 1] != want[f - 2]) {
            changed = true;
            EXPECT_EQ(f & 1u, 1u);
        }
    }
    EXPECT_TRUE(changed);
}

// A running light whose length is shorter than one step draws nothing; one
// step long, its plain stand-in shows.
TEST_F(Stg32SmallKindsDrawTest, ARunningLightWithoutStepsDrawsNothing) {
    for (const float p1 : {0.05f, 2.0f}) {
        SCOPED_TRACE(p1);
        Task* t = Loaded(&stg32::LoadBline, {0.0f, 0.0f, 0.0f}, {p1, 0.9f, 0.0f});
        ASSERT_NE(t, nullptr);
        StageFrameCounter = 0;
        const std::vector<uint8_t> frame = Draw(&stg32::BlineDisplay, t);
        EXPECT_EQ(At(frame, 0.0f, 0.5f) != 0u, p1 > 1.0f);
        FreeTask(t);
        SweepDeferredFree(1);
    }
}

}  // namespace
