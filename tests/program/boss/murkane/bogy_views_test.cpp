// The ghost boss seen off-screen, looking down on the floor about it: while
// it roams small (state 10) its body is not drawn and its floor image (the
// silhouette seen from below, cast by a point light at the boss) shows on the
// floor under it; while it drifts large (state 1) the body shows and the
// floor stays plain. The boss runs without a model tree, so its body and its
// silhouette are the plain stand-in boxes; the floor is a grey quad drawn as
// the land draws, with the point lights near it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "platform/crt.h"
#include "port/vx_dlist.h"
#include "port/vx_math.h"
#include "port/vx_mesh.h"
#include "port/vx_motionctl.h"
#include "port/vx_object.h"
#include "port/vx_pointlight.h"
#include "src/boss/murkane/bogy.h"
#include "src/boss/murkane/bogy_fire.h"
#include "src/boss/murkane/murkane_data.h"
#include "src/kernel/main_gc.h"
#include "src/kernel/memory.h"
#include "src/kernel/task.h"
#include "src/land/c_colli.h"
#include "src/land/land.h"
#include "src/player/player.h"
#include "src/stagecommon/chamber_sandglass.h"
#include "support/player_slots.h"
#include "tests/support/model_scene.h"
#include "tests/support/plain_sound_table.h"

namespace bogy_views_test {

constexpr float kViewsFloor = -40.0f;
constexpr float kViewsScale = 100.0f;  // world units per view unit at the probe plane
constexpr uint8_t kViewsGrey = 128;

MotionTableEntry ViewsRow(uint16_t loop, int32_t next, float end, float speed = 1.0f) {
    MotionTableEntry e{};
    e.loopMode = loop;
    e.next = next;
    e.blendFrames = 4;
    e.end = end;
    e.speed = speed;
    return e;
}

class BogyViewsTest : public modeltest::ModelScene {
protected:
    void SetUp() override {
        ModelScene::SetUp();
        if (HasFatalFailure()) return;
        vxClearDisplayListCache();
        VxMeshPassMask = 3;
        VxMeshTranslucentVertexColor = 0;
        ResetPointLights();
        InstallAllocatorTable();
        FreeAllTasks();
        SweepDeferredFree(1);
        aside_.Take(true, false);
        LandInitBuffers();
        CollisionResetAll();
        crt::srand(63);
        sounds_.Start({0});
        table_.assign(24, ViewsRow(kMotionLoopHold, -1, 12.0f));
        table_[0] = ViewsRow(kMotionLoopWrapLate, -1, 7.0f, 0.1f);
        table_[11] = ViewsRow(kMotionLoopWrap, -1, 20.0f);
        MurkaneDataOverride[int(MurkaneData::BossMotions)] = table_.data();
        player_ = CreateTaskWithWorks(kTaskWorkObject, 1, EmptyFunction, "player");
        ASSERT_NE(player_, nullptr);
        work_.physics.freeRunSpeed = 3.0f;
        player_->objectWork->kind = 1;
        player_->userWork = reinterpret_cast<TaskUserWork*>(&work_);
        PlayerTasks[0] = player_;
        PlayerObjectWorks[0] = player_->objectWork;
        PlayerWorks[0] = &work_;
        player_->objectWork->pos = {440.0f, kViewsFloor, 120.0f};
    }
    void TearDown() override {
        DisablePointLights();
        ResetPointLights();
        if (player_ != nullptr) player_->userWork = nullptr;
        FreeAllTasks();
        SweepDeferredFree(1);
        for (int p = 0; p < 2; ++p) {
            PlayerTasks[p] = nullptr;
            PlayerObjectWorks[p] = nullptr;
            PlayerWorks[p] = nullptr;
        }
        MurkaneDataOverride[int(MurkaneData::BossMotions)] = nullptr;
        sounds_.Stop();
        aside_.Restore();
        LandFreeBuffers();
        vxClearDisplayListCache();
        ModelScene::TearDown();
    }
    void Step() {
        for (int level = 2; level <= 5; ++level) ExecTaskLevel(level);
        CollisionPass();
        SweepDeferredFree(0);
        ++GlobalFrameCounter;
    }
    bool RunUntilState(uint8_t state, int limit) {
        for (int i = 0; i < limit && GetBossBogyState() != state; ++i) Step();
        return GetBossBogyState() == state;
    }
    // One frame looking straight down on the boss's floor: the floor image's
    // pre-display pass, then the floor (a grey quad 200 wide, lit by the
    // point lights near it), then the boss's display. A world point on the
    // floor (x, z) shows at view (x - bx, bz - z) / 100.
    std::vector<uint8_t> LookDown(Task* boss) {
        ResetPointLights();
        ClearFrame();
        const VxVector b = boss->objectWork->pos;
        if (boss->preDisplay != nullptr) boss->preDisplay(boss);
        const float k = 1.0f / kViewsScale;
        VxMatrix worldToView{};
        worldToView.m[0][0] = k;
        worldToView.m[0][3] = -b.x * k;
        worldToView.m[1][2] = -k;
        worldToView.m[1][3] = b.z * k;
        worldToView.m[2][1] = k;
        worldToView.m[2][3] = -kViewsFloor * k;
        vxPushMatrix();
        VxMatrix view;
        vxMultiplyMatrix(vxCurrentMatrix(), &view, &worldToView);
        *vxCurrentMatrix() = view;
        // The floor: local (x, y, 0) is world (bx + x, floor, bz - y).
        VxMatrix floorWorld{};
        floorWorld.m[0][0] = 1.0f;
        floorWorld.m[0][3] = b.x;
        floorWorld.m[1][2] = 1.0f;
        floorWorld.m[1][3] = kViewsFloor;
        floorWorld.m[2][1] = -1.0f;
        floorWorld.m[2][3] = b.z;
        vxPushMatrix();
        VxMatrix floorView;
        vxMultiplyMatrix(vxCurrentMatrix(), &floorView, &floorWorld);
        *vxCurrentMatrix() = floorView;
        const VxVector centre = {b.x, kViewsFloor, b.z};
        EnableNearPointLights(&centre, 150.0f);
        SetPointLightMatrix(&floorWorld);
        vxDrawMeshObject(&floor_.object);
        DisablePointLights();
        vxPopMatrix();
        boss->display(boss);
        vxPopMatrix();
        auto frame = Frame();
        ResetPointLights();
        return frame;
    }
    uint32_t At(const std::vector<uint8_t>& frame, float x, float y) const {
        int px = 0, py = 0;
        Project(x, y, &px, &py);
        return Pixel(frame, px, py);
    }
    static int Channel(uint32_t c, int shift) { return int(c >> shift & 0xFF); }
    static bool Grey(uint32_t c, int level) {
        return std::abs(Channel(c, 16) - level) <= 4 && std::abs(Channel(c, 8) - level) <= 4 &&
               std::abs(Channel(c, 0) - level) <= 4;
    }

    struct GreyFloor : modeltest::ColourMeshQuad {
        VxObject object{};
        GreyFloor() : ColourMeshQuad(-200, 200, -200, 200, kViewsGrey, kViewsGrey, kViewsGrey) {
            object.model = &model;
            object.scl[0] = object.scl[1] = object.scl[2] = 1.0f;
        }
    };

    GreyFloor floor_;
    std::vector<MotionTableEntry> table_;
    sampletest::PlayerSlotsAside aside_;
    soundtest::PlainSoundTables sounds_;
    Task* player_ = nullptr;
    PlayerWork work_{};
};

TEST_F(BogyViewsTest, SmallTheShadowShowsOnTheFloorAndTheBodyNotLargeTheReverse) {
    Task* boss = CreateBossBogy({0.0f, kViewsFloor, 0.0f}, 0, {200.0f, kViewsFloor, 0.0f});
    ASSERT_NE(boss, nullptr);
    // Large, drifting: the pale body over the boss, the floor plain grey
    // beside it and far off.
    ASSERT_TRUE(RunUntilState(kBogyDrift, 400));
    Step();
    const std::vector<uint8_t> large = LookDown(boss);
    const uint32_t bodyAt = At(large, 0.0f, 0.0f);
    EXPECT_FALSE(Grey(bodyAt, kViewsGrey)) << std::hex << bodyAt;
    EXPECT_GT(Channel(bodyAt, 0), 180) << std::hex << bodyAt;
    EXPECT_TRUE(Grey(At(large, 0.8f, 0.8f), kViewsGrey)) << std::hex << At(large, 0.8f, 0.8f);
    // The companion's ghost knocked out: the boss shrinks, then roams.
    Task* ghost = BogyCompanionGhost(GetBogyWork(boss)->companion);
    ASSERT_NE(ghost, nullptr);
    ASSERT_NE(ghost->objectWork->collision, nullptr);
    ghost->objectWork->collision->shapes[0].flags |= kShapeDisabled;
    ASSERT_TRUE(RunUntilState(kBogyRoam, 1500));
    for (int i = 0; i < 80; ++i) Step();
    ASSERT_EQ(GetBossBogyState(), kBogyRoam);
    // Small: no body; the floor under the boss takes the silhouette's picture
    // (the stand-in's dark grey added to the floor's grey), the floor far
    // off stays plain.
    const std::vector<uint8_t> small = LookDown(boss);
    const uint32_t under = At(small, 0.0f, 0.0f);
    const uint32_t lit = modeltest::PointLitColour(0xFF808080u, 0xFF202020u);
    EXPECT_TRUE(modeltest::Near(under, lit, 6)) << std::hex << under << " not " << lit;
    EXPECT_TRUE(Grey(At(small, 0.8f, 0.8f), kViewsGrey)) << std::hex << At(small, 0.8f, 0.8f);
    FreeTask(boss);
}

}  // namespace bogy_views_test
