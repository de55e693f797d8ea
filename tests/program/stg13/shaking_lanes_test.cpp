// The shaking lanes of stages 14 and 17: the trigger's shake clock, camera
// shake and pad vibration; each slab type's states (falling to its exact
// resting height with the stage's landing sound, fading, shaking only,
// leaning to 15 degrees, rocking while a player stays), the shake phase, the
// freeze, a reloaded fallen slab, the trigger table, the riders' carry
// records against the slab surface's own motion, and a fading slab's pixels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <list>
#include <vector>

#include "platform/crt.h"
#include "port/vx_angle.h"
#include "port/vx_math.h"
#include "src/camera/camera.h"
#include "src/kernel/main_gc.h"
#include "src/kernel/memory.h"
#include "src/kernel/task.h"
#include "src/kernel/world_freeze.h"
#include "src/land/c_colli.h"
#include "src/land/land.h"
#include "src/land/land_ground.h"
#include "src/object/set.h"
#include "src/player/player.h"
#include "src/sound/sound.h"
#include "src/stagecommon/shaking_lanes.h"
#include "src/stg13/stg14_data.h"
#include "src/stg13/stg14_lanes.h"
#include "src/stg13/stg17_data.h"
#include "src/stg13/stg17_lanes.h"
#include "support/game_dir.h"
#include "tests/program/stg13/road_object_scene.h"
#include "tests/support/sample_scene.h"

namespace {

constexpr double kLanePi = 3.14159265358979323846;

// The lane template: a node over a collision model of radius 68.
LandCollisionModel gLaneSolidModel = [] {
    LandCollisionModel m{};
    m.radius = 68.0f;
    return m;
}();
VxObject gLaneTemplate = [] {
    VxObject n{};
    n.model = &gLaneSolidModel;
    n.scl[0] = n.scl[1] = n.scl[2] = 1.0f;
    return n;
}();
// Stage 17's crack tree: six children at X +-48, Y 7.6 or 8.1, Z -34, 0, 34.
VxObject gCrackPoints[6];
VxObject gCrackTree{};

void BuildCrackTree() {
    const float xs[6] = {-48.0f, 48.0f, -48.0f, 48.0f, -48.0f, 48.0f};
    const float ys[6] = {7.6f, 8.1f, 7.6f, 8.1f, 7.6f, 8.1f};
    const float zs[6] = {-34.0f, -34.0f, 0.0f, 0.0f, 34.0f, 34.0f};
    for (int i = 0; i < 6; ++i) {
        gCrackPoints[i] = VxObject{};
        gCrackPoints[i].pos[0] = xs[i];
        gCrackPoints[i].pos[1] = ys[i];
        gCrackPoints[i].pos[2] = zs[i];
        gCrackPoints[i].sibling = i < 5 ? &gCrackPoints[i + 1] : nullptr;
    }
    gCrackTree = VxObject{};
    gCrackTree.child = &gCrackPoints[0];
}

struct LaneStage {
    int32_t stage;
    const ShakeLaneLooks* (*looks)();
    int32_t landed, faded;  // landing sounds
};
const LaneStage kLaneStages[] = {{14, &Stg14ShakeLaneLooks, 3, 2}, {17, &Stg17ShakeLaneLooks, 5, 4}};

class ShakingLanesTest : public roadobjecttest::RoadObjectScene {
protected:
    void SetUp() override {
        RoadObjectScene::SetUp();
        ResetSoundCallRecord();
        BuildCrackTree();
        Stg14DataOverride[int(Stg14Data::Lane)] = &gLaneTemplate;
        Stg17DataOverride[int(Stg17Data::Lane)] = &gLaneTemplate;
        Stg17DataOverride[int(Stg17Data::LaneRocking)] = &gLaneTemplate;
        Stg17DataOverride[int(Stg17Data::LaneCrackTree)] = &gCrackTree;
        ObjectFreezeFlag = 0;
    }
    void TearDown() override {
        CloseSoundAndTasks();
        EXPECT_EQ(ShakeTriggerTable, nullptr);
        LandFreeBuffers();
        SweepDeferredFree(1);
        RestorePlayers();
        Stg14DataOverride[int(Stg14Data::Lane)] = nullptr;
        Stg17DataOverride[int(Stg17Data::Lane)] = nullptr;
        Stg17DataOverride[int(Stg17Data::LaneRocking)] = nullptr;
        Stg17DataOverride[int(Stg17Data::LaneCrackTree)] = nullptr;
        ShakeLaneStage(nullptr);
        ObjectFreezeFlag = 0;
        CameraBlocks[0].shakeOffset = {0.0f, 0.0f, 0.0f};
        ExpectNoBlocksLeft();
    }

    // A placement's task as the placement manager makes it, with a slot that
    // outlives the test body.
    Task* Place(TaskCallback load, VxAngle3 ang, VxVector pos, VxVector scale, uint8_t saved = 0) {
        Task* t = CreateTaskWithWorks(kTaskWorkObject | kTaskWorkAux, 2, load, "SLANE");
        if (t == nullptr) return nullptr;
        t->objectWork->ang = ang;
        t->objectWork->pos = pos;
        t->objectWork->scale = scale;
        SetObjectSlot& slot = NewSlot();
        slot.flags = kSetSlotKeepLoaded | kSetSlotLoaded | kSetSlotActive;
        slot.task = t;
        slot.unloadRangeSquared = 4000000.0f;
        slot.savedByte = saved;
        t->setEntry = &slot;
        return t;
    }
    // A player body (a sphere of radius 5) at `pos`.
    ObjectWork* PlacePlayer(int p, VxVector pos) {
        Task* body = CreateTaskWithWorks(kTaskWorkObject, 1, &EmptyFunction, "player");
        static const CollisionShape sphere = {0, kShapeSphere, 0x70, 0, 0, {0, 0, 0}, 5, 0, 0, 0, 0, 0};
        CollisionInit(body, &sphere, 1, 0);
        PlayerObjectWorks[p] = body->objectWork;
        body->objectWork->pos = pos;
        return body->objectWork;
    }
    static void Step() {
        ExecTaskLevel(2);
        SweepDeferredFree(0);
    }
    static bool Alive(const Task* t, const SetObjectSlot* slot) {
        return (slot->flags & kSetSlotLoaded) != 0 && slot->task == t && ShakeLaneWorkOf(t) != nullptr;
    }

    static int ChannelsOf(int effect, uint32_t owner) {
        int n = 0;
        for (const SoundChannel& c : SoundChannels)
            if ((c.state & kChannelUsed) && c.effect == effect && c.owner == owner) ++n;
        return n;
    }
};

// ---- Each type's course ----

struct LaneCourse {
    Task* task;
    SetObjectSlot* slot;
    float startY;
    std::vector<uint8_t> states;
    std::vector<int32_t> tilts;
    std::vector<float> fades;
    std::vector<float> offsets;
    int landedAt = -1;  // the frame its state left 2
};

TEST_F(ShakingLanesTest, EachTypeFollowsItsCourseOnBothStages) {
    for (const LaneStage& st : kLaneStages) {
        SCOPED_TRACE(st.stage);
        ShakeLaneStage(st.looks());
        ResetSoundCallRecord();
        Task* trigger = Place(&ObjectShakeTrigger, {3, 0, 0}, {0, 0, 0}, {90, 0, 0});
        struct Spec {
            const char* name;
            TaskCallback load;
            VxAngle3 ang;
            VxVector pos;
            float scaleY;
        } const specs[] = {
            {"type 0, stays", &ObjectShakeLane, {3, 0, 0}, {37.9f, 100.0f, 0}, 40.0f},
            {"type 0, fades", &ObjectShakeLane, {3, 0, 0}, {0, 100.0f, 125.3f}, -25.0f},
            {"type 0, scale 0", &ObjectShakeLane, {3, 0, 16}, {-60, 100.0f, 0}, 0.0f},  // 16: type 0 too
            {"type 1", &ObjectShakeLane, {3, 0, 1}, {0, 50.0f, -96}, 33.3f},
            {"type 4", &ObjectShakeLane, {3, 0, 10}, {0, 50.0f, 300}, 7.0f},  // 10 mod 6
            {"type 5", &ObjectShakeLane, {3, 0, 5}, {96, 0, 0}, 20.0f},
            {"type 2", &ObjectShakeLane, {3, 0x2000, 2}, {0, 0, 96}, 20.0f},
            {"type 2 reversed", &ObjectShakeLane, {3 | 0x100, 0, 8}, {96, 0, 96}, 20.0f},  // 8 mod 6
            {"SLANE2 type 0", &ObjectShakeLane2, {3, 0, 0x300}, {-96, 10.0f, 0}, 30.0f},
        };
        const int count = st.stage == 17 ? 9 : 8;
        std::vector<LaneCourse> lanes;
        for (int i = 0; i < count; ++i) {
            const Spec& s = specs[i];
            Task* t = Place(s.load, s.ang, s.pos, {0, s.scaleY, 0});
            lanes.push_back({t, t->setEntry, s.pos.y, {}, {}, {}, {}});
        }
        VibrateCallRecord();
        Step();  // the loads
        PlacePlayer(0, {0, 0, 0});
        std::vector<int32_t> clocks;
        std::vector<int> landingSounds(2, 0);
        for (int frame = 0; frame < 420; ++frame) {
            const int landedBefore = ChannelsOf(st.landed, 0), fadedBefore = ChannelsOf(st.faded, 0);
            Step();
            if (ChannelsOf(st.landed, 0) > landedBefore) ++landingSounds[0];
            if (ChannelsOf(st.faded, 0) > fadedBefore) ++landingSounds[1];
            clocks.push_back(trigger->objectWork->spare);
            for (LaneCourse& l : lanes) {
                if (!Alive(l.task, l.slot)) {
                    l.states.push_back(0xFF);
                    continue;
                }
                const ShakeLaneWork* w = ShakeLaneWorkOf(l.task);
                const uint8_t state = l.task->objectWork->action;
                if (!l.states.empty() && l.states.back() == kShakeLaneFalling && state != kShakeLaneFalling)
                    l.landedAt = frame;
                l.states.push_back(state);
                l.tilts.push_back(w->tiltAngle);
                l.fades.push_back(w->fade);
                l.offsets.push_back(w->shakeOffset);
            }
        }
        // Type 0: falling from the first frame the clock reads 120.
        const LaneCourse& stays = lanes[0];
        for (size_t f = 0; f < clocks.size(); ++f) {
            if (stays.states[f] == kShakeLaneFalling && (f == 0 || stays.states[f - 1] != kShakeLaneFalling)) {
                EXPECT_EQ(clocks[f], 120) << f;
                break;
            }
            EXPECT_LT(clocks[f], 120) << f;
        }
        // At rest exactly the fall distance below its start, in state 5.
        EXPECT_EQ(stays.states.back(), kShakeLaneLanded);
        EXPECT_EQ(stays.task->objectWork->pos.y, 100.0f - 40.0f);
        EXPECT_EQ(lanes[3].task->objectWork->pos.y, 50.0f - 33.3f);
        EXPECT_EQ(lanes[4].task->objectWork->pos.y, 50.0f - 7.0f);
        EXPECT_EQ(stays.slot->savedByte, 1);
        // The phase: the distance to the trigger / 10, truncated.
        EXPECT_EQ(stays.task->objectWork->spare, int(std::sqrt(37.9 * 37.9 + 100.0 * 100.0) / 10.0));
        EXPECT_EQ(lanes[5].task->objectWork->spare, 9);  // 96 / 10
        // The fading ones: state 4 after landing, 1/70 a frame, then gone for good.
        for (int i : {1, 2}) {
            SCOPED_TRACE(specs[i].name);
            const LaneCourse& l = lanes[i];
            ASSERT_GE(l.landedAt, 0);
            EXPECT_EQ(l.states[l.landedAt], kShakeLaneFading);
            for (int f = l.landedAt + 1; f < l.landedAt + 60; ++f)
                EXPECT_NEAR(l.fades[f - 1] - l.fades[f], 1.0 / 70.0, 1e-6) << f;
            EXPECT_EQ(l.states.back(), 0xFF);
            EXPECT_EQ(l.slot->flags & (kSetSlotActive | kSetSlotLoaded), 0);
            EXPECT_EQ(l.slot->savedByte, 1);
        }
        // Landing sounds: two stay (types 0, 1, 4: three), two fade; SLANE2 is silent.
        EXPECT_EQ(landingSounds[0], 3);
        EXPECT_EQ(landingSounds[1], 2);
        int landingRumbles = 0;
        for (const VibrateCall& v : VibrateCallRecord())
            if (v.strength == 5) {
                ++landingRumbles;
                EXPECT_EQ(v, (VibrateCall{0, 15, 0, 5}));
            }
        EXPECT_EQ(landingRumbles, 5);
        if (st.stage == 17) {
            const LaneCourse& l2 = lanes[8];
            EXPECT_EQ(l2.states.back(), kShakeLaneLanded);
            EXPECT_EQ(l2.task->objectWork->pos.y, 10.0f - 30.0f);
        }
        // Type 5 never leaves state 0, yet it shakes.
        {
            const LaneCourse& l = lanes[5];
            for (uint8_t s : l.states) EXPECT_EQ(s, kShakeLaneWaiting);
            float most = 0.0f;
            for (float y : l.offsets) most = std::max(most, std::fabs(y));
            EXPECT_GT(most, 0.5f);
        }
        // Type 2 leans to 15 degrees (angle 2730) and never past; reversed the other way.
        {
            int32_t most = 0, least = 0;
            for (int32_t a : lanes[6].tilts) most = std::max(most, a);
            for (int32_t a : lanes[7].tilts) least = std::min(least, a);
            EXPECT_EQ(most, 2730);
            EXPECT_EQ(least, -2730);
            for (int32_t a : lanes[6].tilts) EXPECT_GE(a, 0);
        }
        FreeAllTasks();
        SweepDeferredFree(1);
        slots_.clear();
        PlayerObjectWorks[0] = nullptr;
        StopAllSoundEffects();
    }
}

// Type 3 rocks from side to side while the player stays in the trigger, and
// waits again once he has left and the swing is below 10 degrees.
TEST_F(ShakingLanesTest, RockingSlabRocksWhileAPlayerStaysThenWaits) {
    for (const LaneStage& st : kLaneStages) {
        SCOPED_TRACE(st.stage);
        ShakeLaneStage(st.looks());
        Place(&ObjectShakeTrigger, {5, 0, 0}, {0, 0, 0}, {90, 0, 0});
        Task* lane = Place(&ObjectShakeLane, {5, 0x1000, 3}, {0, 0, 96}, {0, 20, 0});
        Step();
        ObjectWork* player = PlacePlayer(0, {0, 0, 0});
        float most = 0.0f, least = 0.0f;
        for (int frame = 0; frame < 600; ++frame) {
            Step();
            ASSERT_EQ(lane->objectWork->action, kShakeLaneRocking) << frame;
            const float tilt = ShakeLaneWorkOf(lane)->tilt;
            most = std::max(most, tilt);
            least = std::min(least, tilt);
            EXPECT_LE(std::fabs(tilt), 30.0f);
        }
        // Both sides reached.
        EXPECT_GT(most, 20.0f);
        EXPECT_LT(least, -20.0f);
        player->pos = {0, 0, 1000};
        int waitedAt = -1;
        for (int frame = 0; frame < 600 && waitedAt < 0; ++frame) {
            Step();
            if (lane->objectWork->action == kShakeLaneWaiting) waitedAt = frame;
        }
        ASSERT_GE(waitedAt, 0);
        const float settled = ShakeLaneWorkOf(lane)->tilt;
        EXPECT_LT(std::fabs(settled), 10.0f);
        for (int frame = 0; frame < 30; ++frame) {
            Step();
            EXPECT_EQ(lane->objectWork->action, kShakeLaneWaiting);
            EXPECT_EQ(ShakeLaneWorkOf(lane)->tilt, settled);
        }
        FreeAllTasks();
        SweepDeferredFree(1);
        slots_.clear();
        PlayerObjectWorks[0] = nullptr;
    }
}

// While the objects are frozen, stage 14's trigger and slabs hold; stage
// 17's trigger holds but its slabs move on.
TEST_F(ShakingLanesTest, FrozenStage14HoldsStage17Moves) {
    for (const LaneStage& st : kLaneStages) {
        SCOPED_TRACE(st.stage);
        ShakeLaneStage(st.looks());
        Task* trigger = Place(&ObjectShakeTrigger, {1, 0, 0}, {0, 0, 0}, {90, 0, 0});
        Task* rocking = Place(&ObjectShakeLane, {1, 0, 3}, {0, 0, 96}, {0, 20, 0});
        Task* falling = Place(&ObjectShakeLane, {1, 0, 0}, {50, 0, 0}, {0, 20, 0});
        Step();
        PlacePlayer(0, {0, 0, 0});
        for (int frame = 0; frame < 140; ++frame) Step();
        ASSERT_EQ(falling->objectWork->action, kShakeLaneFalling);
        ObjectFreezeFlag = 1;
        const uint16_t clock = trigger->objectWork->spare;
        const float tilt = ShakeLaneWorkOf(rocking)->tilt, y = falling->objectWork->pos.y;
        for (int frame = 0; frame < 5; ++frame) Step();
        EXPECT_EQ(trigger->objectWork->spare, clock);
        if (st.stage == 14) {
            EXPECT_EQ(ShakeLaneWorkOf(rocking)->tilt, tilt);
            EXPECT_EQ(falling->objectWork->pos.y, y);
        } else {
            EXPECT_NE(ShakeLaneWorkOf(rocking)->tilt, tilt);
            EXPECT_LT(falling->objectWork->pos.y, y);
        }
        ObjectFreezeFlag = 0;
        FreeAllTasks();
        SweepDeferredFree(1);
        slots_.clear();
        PlayerObjectWorks[0] = nullptr;
    }
}

// A slab that fell in an earlier life of its placement reloads at the bottom
// (state 5), or in state 4 when its fall distance is 0 or less: it fades by
// 1/70 a frame and is gone for good.
TEST_F(ShakingLanesTest, ReloadedFallenSlabStandsOrFades) {
    for (const LaneStage& st : kLaneStages) {
        SCOPED_TRACE(st.stage);
        ShakeLaneStage(st.looks());
        Place(&ObjectShakeTrigger, {2, 0, 0}, {0, 0, 0}, {90, 0, 0});
        Task* stays = Place(&ObjectShakeLane, {2, 0, 0}, {40, 100, 0}, {0, 40, 0}, 1);
        Task* fades = Place(&ObjectShakeLane, {2, 0, 0}, {-40, 100, 0}, {0, -25, 0}, 1);
        SetObjectSlot* fadeSlot = fades->setEntry;
        Step();
        EXPECT_EQ(stays->objectWork->action, kShakeLaneLanded);
        EXPECT_EQ(stays->objectWork->pos.y, 60.0f);
        EXPECT_EQ(fades->objectWork->action, kShakeLaneFading);
        EXPECT_EQ(fades->objectWork->pos.y, 75.0f);
        float fade = ShakeLaneWorkOf(fades)->fade;
        EXPECT_EQ(fade, 1.0f);
        int frames = 0;
        while (Alive(fades, fadeSlot) && frames < 100) {
            Step();
            ++frames;
            if (Alive(fades, fadeSlot)) {
                EXPECT_NEAR(fade - ShakeLaneWorkOf(fades)->fade, 1.0 / 70.0, 1e-6);
                fade = ShakeLaneWorkOf(fades)->fade;
            }
        }
        // 70 steps take it to about 0, the next below: it ends.
        EXPECT_GE(frames, 70);
        EXPECT_LE(frames, 72);
        EXPECT_EQ(fadeSlot->flags & (kSetSlotActive | kSetSlotLoaded), 0);
        for (int frame = 0; frame < 10; ++frame) Step();
        EXPECT_EQ(stays->objectWork->action, kShakeLaneLanded);
        EXPECT_EQ(stays->objectWork->pos.y, 60.0f);
        FreeAllTasks();
        SweepDeferredFree(1);
        slots_.clear();
    }
}

// The trigger table: 16 entries on stage 14 (index = angle X & 15), 18 on
// stage 17 (index = (angle X & 255) mod 17); the first trigger at an index
// keeps it; the table goes when the last trigger does. A lane without its
// trigger does nothing.
TEST_F(ShakingLanesTest, TriggerTableIndexesAndLifetime) {
    struct Case {
        int32_t stage;
        const ShakeLaneLooks* (*looks)();
        int32_t entries, angleX, index;
    } const cases[] = {
        {14, &Stg14ShakeLaneLooks, 16, 0x123, 3},
        {14, &Stg14ShakeLaneLooks, 16, 0x1F, 15},
        {17, &Stg17ShakeLaneLooks, 18, 0x123, 0x23 % 17},
        {17, &Stg17ShakeLaneLooks, 18, 0x110, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.angleX);
        ShakeLaneStage(c.looks());
        Task* lost = Place(&ObjectShakeLane, {c.angleX, 0, 0}, {0, 0, 0}, {0, 20, 0});
        Step();
        PlacePlayer(0, {0, 0, 0});
        Step();
        // No table yet: the lane waits, its collision not registered.
        EXPECT_EQ(lost->objectWork->action, kShakeLaneWaiting);
        EXPECT_EQ(ShakeTriggerTable, nullptr);
        Task* first = Place(&ObjectShakeTrigger, {c.angleX, 0, 0}, {0, 0, 0}, {90, 0, 0});
        Task* second = Place(&ObjectShakeTrigger, {c.angleX, 0, 0}, {0, 0, 0}, {90, 0, 0});
        Step();
        ASSERT_NE(ShakeTriggerTable, nullptr);
        EXPECT_EQ(ShakeTriggerTableEntries, c.entries);
        EXPECT_EQ(ShakeTriggerAt(c.index), first);
        int held = 0;
        for (int i = 0; i < ShakeTriggerTableEntries; ++i) held += ShakeTriggerTable[i] != nullptr;
        EXPECT_EQ(held, 1);
        FreeTask(second);
        EXPECT_EQ(ShakeTriggerAt(c.index), first);
        FreeTask(first);
        EXPECT_EQ(ShakeTriggerTable, nullptr);
        FreeAllTasks();
        SweepDeferredFree(1);
        slots_.clear();
        PlayerObjectWorks[0] = nullptr;
    }
}

// The trigger: a player entering and a lane asking start a 60-frame shake:
// the pad of the recorded player (stage 17: always player 0) rumbles once
// (15, 60 frames, strength 3); camera 0 shakes by the three tables scaled by
// the time left; with the requests gone the shake runs out and the clock
// restarts.
TEST_F(ShakingLanesTest, TriggerShakesTheCameraAndThePad) {
    for (const LaneStage& st : kLaneStages) {
        SCOPED_TRACE(st.stage);
        ShakeLaneStage(st.looks());
        Task* trigger = Place(&ObjectShakeTrigger, {4, 0, 0}, {0, 0, 0}, {90, 0, 0});
        Task* lane = Place(&ObjectShakeLane, {4, 0, 2}, {0, 0, 60}, {0, 20, 0});
        Step();
        PlacePlayer(0, {0, 0, 2000});
        PlacePlayer(1, {10, 0, 0});  // player 1 in the trigger
        ResetSoundCallRecord();
        const auto sum = [](int32_t t, const SineRow* rows) {
            double s = 0.0;
            for (int i = 0; i < 4; ++i) s += double(vxSin((t & 0xFFFF) * rows[i].frequency)) * rows[i].amplitude;
            return s;
        };
        for (int frame = 0; frame < 100; ++frame) {
            const int32_t t = trigger->objectWork->spare;
            const bool asked = trigger->spare[1] != 0;
            Step();
            if (!asked) continue;
            const double f = 1.0;  // the timer was renewed to 60
            EXPECT_NEAR(CameraBlocks[0].shakeOffset.x, sum(t, kShakeCameraX) * f, 1e-5);
            EXPECT_NEAR(CameraBlocks[0].shakeOffset.y, sum(t, kShakeCameraY) * f, 1e-5);
            EXPECT_NEAR(CameraBlocks[0].shakeOffset.z, sum(t, kShakeCameraZ) * f, 1e-5);
            EXPECT_EQ(trigger->objectWork->spare, t + 1);
        }
        std::vector<VibrateCall> starts;
        for (const VibrateCall& v : VibrateCallRecord())
            if (v.strength == 3) starts.push_back(v);
        ASSERT_EQ(starts.size(), 1u);
        EXPECT_EQ(starts[0], (VibrateCall{st.stage == 14 ? 1 : 0, 15, 60, 3}));
        // The lane has leant (its requests stopped at the crack): the shake
        // runs out and the clock goes back to 0.
        EXPECT_NE(lane->spare[1] & kShakeLaneCrackedBit, 0u);
        for (int frame = 0; frame < 100; ++frame) Step();
        EXPECT_EQ(trigger->objectWork->character, 0);
        EXPECT_EQ(trigger->objectWork->spare, 0);
        FreeAllTasks();
        SweepDeferredFree(1);
        slots_.clear();
        PlayerObjectWorks[0] = PlayerObjectWorks[1] = nullptr;
    }
}

// The sounds: while the trigger shakes it rumbles now and then, stage 14 on
// effect 1 with no owner, stage 17 on effect 3 with owner keys taken in turn
// (up to five overlap); stage 17's leaning SLANE creaks on effect 6 with the
// lane as owner, stage 14's is silent.
TEST_F(ShakingLanesTest, TriggerRumblesAndStage17LeaningSlabCreaks) {
    for (const LaneStage& st : kLaneStages) {
        SCOPED_TRACE(st.stage);
        ShakeLaneStage(st.looks());
        crt::srand(0xDEAD0CABu);
        Place(&ObjectShakeTrigger, {7, 0, 0}, {0, 0, 0}, {90, 0, 0});
        Place(&ObjectShakeLane, {7, 0, 0}, {40, 0, 0}, {0, 40, 0});
        Task* leaning = Place(&ObjectShakeLane, {7, 0, 2}, {-40, 0, 0}, {0, 20, 0});
        Step();
        PlacePlayer(0, {0, 0, 0});
        std::vector<uint32_t> rumbleOwners;
        int wrongRumbles = 0, creakFrames = 0, leaningFrames = 0;
        // (Stage 14 lands on effect 3: only stage 17 is checked for the other.)
        const int rumble = st.stage == 14 ? 1 : 3, other = st.stage == 14 ? -1 : 1;
        const uint32_t creakOwner = SoundOwnerKey(leaning->objectWork);
        for (int frame = 0; frame < 200; ++frame) {
            // A frame that starts leaning runs the leaning step (and creaks).
            const bool wasLeaning = leaning->objectWork->action == kShakeLaneLeaning;
            Step();
            for (const SoundChannel& c : SoundChannels) {
                if ((c.state & kChannelUsed) == 0) continue;
                if (c.effect == rumble &&
                    std::find(rumbleOwners.begin(), rumbleOwners.end(), c.owner) == rumbleOwners.end())
                    rumbleOwners.push_back(c.owner);
                if (c.effect == other) ++wrongRumbles;
            }
            if (wasLeaning) {
                ++leaningFrames;
                if (ChannelsOf(6, creakOwner) > 0) ++creakFrames;
            }
        }
        EXPECT_EQ(wrongRumbles, 0);
        ASSERT_FALSE(rumbleOwners.empty());
        if (st.stage == 14) {
            EXPECT_EQ(rumbleOwners, std::vector<uint32_t>{0u});
        } else {
            // Keys of their own, none without an owner, at most five.
            EXPECT_GE(rumbleOwners.size(), 2u);
            EXPECT_LE(rumbleOwners.size(), 5u);
            EXPECT_EQ(std::count(rumbleOwners.begin(), rumbleOwners.end(), 0u), 0);
        }
        ASSERT_GT(leaningFrames, 10);
        EXPECT_EQ(creakFrames, st.stage == 17 ? leaningFrames : 0);
        FreeAllTasks();
        SweepDeferredFree(1);
        slots_.clear();
        PlayerObjectWorks[0] = nullptr;
        StopAllSoundEffects();
    }
}

// Stage 14's lanes keep the player-near flag 0x100: set while a player is
// within the collision model's radius + 50 (68 + 50) of the slab, cleared
// when none is; stage 17's lanes leave it as it is.
TEST_F(ShakingLanesTest, Stage14LanesKeepThePlayerNearFlag) {
    for (const LaneStage& st : kLaneStages) {
        SCOPED_TRACE(st.stage);
        ShakeLaneStage(st.looks());
        Place(&ObjectShakeTrigger, {8, 0, 0}, {0, 0, 1000}, {10, 0, 0});
        Task* lane = Place(&ObjectShakeLane, {8, 0, 5}, {0, 0, 0}, {0, 20, 0});
        Step();
        ObjectWork* player = PlacePlayer(0, {0, 0, 0});
        for (const float z : {117.0f, 119.0f, 60.0f, 300.0f}) {
            SCOPED_TRACE(z);
            player->pos = {0, 0, z};
            const uint16_t before = lane->objectWork->flags & 0x100;
            Step();
            const uint16_t flag = lane->objectWork->flags & 0x100;
            if (st.stage == 14) EXPECT_EQ(flag, z < 118.0f ? 0x100 : 0);
            else EXPECT_EQ(flag, before);
        }
        FreeAllTasks();
        SweepDeferredFree(1);
        slots_.clear();
        PlayerObjectWorks[0] = nullptr;
    }
}

// ---- The riders' carry ----

// A point's move with the slab's drawn surface this frame: into the slab's
// old drawn frame (translated by the position with the shake offset, turned
// by the heading, the tilt about X, or Z for a rocking slab) and out of the
// new one.
struct DrawnPose {
    VxVector at;  // the position with the shake offset
    int32_t heading, tilt;
    bool rocking;
};
DrawnPose PoseOf(const Task* lane) {
    const ObjectWork* o = lane->objectWork;
    const ShakeLaneWork* w = ShakeLaneWorkOf(lane);
    return {{o->pos.x, o->pos.y + w->shakeOffset, o->pos.z}, o->ang.y, w->tiltAngle, o->kind == 3};
}
VxVector SurfaceMove(const DrawnPose& before, const DrawnPose& after, const VxVector& p) {
    VxMatrix inverse;
    vxIdentityMatrix(&inverse);
    if (before.rocking) vxRotateZ(&inverse, -before.tilt);
    else vxRotateX(&inverse, -before.tilt);
    vxRotateY(&inverse, -before.heading);
    vxTranslate(&inverse, -before.at.x, -before.at.y, -before.at.z);
    VxVector local{}, moved{};
    vxMatrixTransform(&inverse, &local, &p, 0);
    VxMatrix now;
    vxIdentityMatrix(&now);
    vxTranslate(&now, after.at.x, after.at.y, after.at.z);
    vxRotateY(&now, after.heading);
    if (after.rocking) vxRotateZ(&now, after.tilt);
    else vxRotateX(&now, after.tilt);
    vxMatrixTransform(&now, &moved, &local, 0);
    return {moved.x - p.x, moved.y - p.y, moved.z - p.z};
}

TEST_F(ShakingLanesTest, CarryRecordsFollowTheSlabSurface) {
    struct Case {
        const char* name;
        int32_t type, angleX, heading;
        uint8_t moving;  // the state whose frames are checked
    } const cases[] = {
        {"falling", 0, 6, 0x1800, kShakeLaneFalling},
        {"leaning", 2, 6, 0x2400, kShakeLaneLeaning},
        {"leaning reversed", 2, 6 | 0x100, 0x0800, kShakeLaneLeaning},
        {"rocking", 3, 6, 0x3000, kShakeLaneRocking},
        {"rocking reversed", 3, 6 | 0x100, 0x0000, kShakeLaneRocking},
    };
    for (const LaneStage& st : kLaneStages) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " on stage " + std::to_string(st.stage));
            ShakeLaneStage(st.looks());
            Task* trigger = Place(&ObjectShakeTrigger, {6, 0, 0}, {0, 0, 0}, {90, 0, 0});
            Task* lane = Place(&ObjectShakeLane, {c.angleX, c.heading, c.type}, {30, 20, 40}, {0, 60, 0});
            Step();
            ObjectWork* riders[2] = {PlacePlayer(0, {45, 20, 70}), PlacePlayer(1, {10, 20, 20})};
            int checked = 0, still = 0, turning = 0;
            for (int frame = 0; frame < 400; ++frame) {
                const DrawnPose before = PoseOf(lane);
                const float oldShake = ShakeLaneWorkOf(lane)->shakeOffset;
                const bool shakes = lane->objectWork->character != 0;
                Step();
                if (!Alive(lane, lane->setEntry) || lane->objectWork->action != c.moving) continue;
                const DrawnPose after = PoseOf(lane);
                const float shakeChange = ShakeLaneWorkOf(lane)->shakeOffset - oldShake;
                const bool shook = shakes || trigger->objectWork->character > 50;
                for (int p = 0; p < 2; ++p) {
                    const VxVector move = SurfaceMove(before, after, riders[p]->pos);
                    const LandCarryRecord* carry = LandCarryOf(lane, p);
                    EXPECT_NEAR(carry->positionChange.x, move.x, 1e-4) << frame;
                    EXPECT_NEAR(carry->positionChange.z, move.z, 1e-4) << frame;
                    // Shaking writes the shake's change (y - old offset); a
                    // still slab's carry holds its turn alone.
                    if (shook) EXPECT_FLOAT_EQ(carry->positionChange.y, shakeChange) << frame;
                    else EXPECT_NEAR(carry->positionChange.y, move.y - shakeChange, 1e-4) << frame;
                }
                ++checked;
                if (before.tilt != after.tilt) ++turning;
                if (!shook) ++still;
            }
            EXPECT_GT(checked, 20);
            if (c.type != 0) EXPECT_GT(turning, 20);
            FreeAllTasks();
            SweepDeferredFree(1);
            slots_.clear();
            PlayerObjectWorks[0] = PlayerObjectWorks[1] = nullptr;
        }
    }
}

}  // namespace
