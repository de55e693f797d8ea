// The scene the moving-platform tests of stages 24 and 27 step their
// platforms in: an empty task list, the land's dynamic list, the sound layer
// with a plain table, collision templates of the meshes' radii in place of the
// stage data, players made as small spheres, and a frame-by-frame record of
// the one-shot effects started (from the channels) beside the sound-call record.
#pragma once
#include <gtest/gtest.h>

#include <list>
#include <string>
#include <vector>

#include "port/vx_object.h"
#include "src/kernel/main_gc.h"
#include "src/kernel/task.h"
#include "src/kernel/world_freeze.h"
#include "src/land/c_colli.h"
#include "src/land/land.h"
#include "src/land/land_ground.h"
#include "src/object/set.h"
#include "src/player/player.h"
#include "src/sound/sound.h"
#include "src/stagecommon/last_step.h"
#include "src/stagecommon/step_platforms.h"
#include "support/game_dir.h"
#include "support/object_step_frame.h"
#include "tests/support/platform_riders.h"

namespace stepscene {

// A one-shot effect started on a frame.
struct Played {
    uint32_t frame;
    int32_t effect;
    bool operator==(const Played&) const = default;
};

// A plain table of the effects 0 to 0x17 (cue n of slot 5, priority 10).
constexpr SeEntry SceneRow(int16_t cue) { return {5, 10, 0, 0, cue, 0}; }
inline constexpr SeEntry kSceneRows[0x18] = {
    SceneRow(0),  SceneRow(1),  SceneRow(2),  SceneRow(3),  SceneRow(4),  SceneRow(5),  SceneRow(6),  SceneRow(7),
    SceneRow(8),  SceneRow(9),  SceneRow(10), SceneRow(11), SceneRow(12), SceneRow(13), SceneRow(14), SceneRow(15),
    SceneRow(16), SceneRow(17), SceneRow(18), SceneRow(19), SceneRow(20), SceneRow(21), SceneRow(22), SceneRow(23)};
inline constexpr SeTable kSceneTable{0x18, kSceneRows};

// The collision templates (static: the node's model is a 32-bit reference,
// so the model lies in the program's low static data).
inline LandCollisionModel gSceneModels[3];
inline VxObject gSceneNodes[3];

class StepsScene : public ::testing::Test, protected platformtest::PlatformRiders {
protected:
    static constexpr uint32_t kFirstFrame = 3200;  // a multiple of the 160-frame run cycle

    void SetUp() override {
        frame_.Begin(kFirstFrame);
        LandInitBuffers();
        EnterSampleGameDir();
        InitSound();
        SoundEffectTables[0] = &kSceneTable;
        SoundListeners[0] = VxVector{0, 0, 0};
        Model(gSceneModels[0], gSceneNodes[0], 32.66f);
        Model(gSceneModels[1], gSceneNodes[1], 65.19f);
        Model(gSceneModels[2], gSceneNodes[2], 32.66f);
        StepDataOverride24[int(StepData::StepMesh)] = &gSceneNodes[0];
        StepDataOverride24[int(StepData::StepBMesh)] = &gSceneNodes[1];
        StepDataOverride27[int(StepData::StepMesh)] = &gSceneNodes[0];
        LastStepDataOverride24[int(LastStepData::Mesh)] = &gSceneNodes[2];
        LastStepDataOverride27[int(LastStepData::Mesh)] = &gSceneNodes[2];
        ResetSoundCallRecord();
    }
    void TearDown() override {
        StopAllSoundEffects();
        SoundEffectTables[0] = nullptr;
        ExitSound();
        FreeAllTasks();
        LandFreeBuffers();
        for (auto& o : StepDataOverride24) o = nullptr;
        for (auto& o : StepDataOverride27) o = nullptr;
        for (auto& o : LastStepDataOverride24) o = nullptr;
        for (auto& o : LastStepDataOverride27) o = nullptr;
        frame_.End();
    }

    static void Model(LandCollisionModel& m, VxObject& node, float radius) {
        m = LandCollisionModel{};
        m.radius = radius;
        node = VxObject{};
        node.flags = 0x17;
        node.model = &m;
        node.scl[0] = node.scl[1] = node.scl[2] = 1.0f;
    }

    // A placement with the rows' work flags (object and aux) and a slot that
    // never unloads.
    Task* Place(TaskCallback load, VxAngle3 ang, VxVector pos, VxVector scale) {
        return PlaceKept(load, kTaskWorkObject | kTaskWorkAux, ang, pos, scale);
    }
    // One frame: the platforms' level, the one-shot effects it started.
    void Step() {
        int before[2] = {ChannelsOf(0x14), ChannelsOf(0x12)};
        int before17 = ChannelsOf(0x17);
        const size_t calls = SoundCallSequence().size();
        const uint32_t frame = GlobalFrameCounter;
        ExecTaskLevel(2);
        SweepDeferredFree(0);
        for (int n = ChannelsOf(0x14) - before[0]; n > 0; --n) played_.push_back({frame, 0x14});
        for (int n = ChannelsOf(0x12) - before[1]; n > 0; --n) played_.push_back({frame, 0x12});
        for (int n = ChannelsOf(0x17) - before17; n > 0; --n) played_.push_back({frame, 0x17});
        for (size_t i = calls; i < SoundCallSequence().size(); ++i)
            if (SoundCallSequence()[i] == "PlaySoundEffect") ++plainCalls_;
        ++GlobalFrameCounter;
    }
    static const SoundChannel* ChannelOf(int effect) {
        for (const SoundChannel& c : SoundChannels)
            if ((c.state & kChannelUsed) && c.effect == effect) return &c;
        return nullptr;
    }

    sampletest::ObjectStepFrame frame_;
    std::vector<Played> played_;
    int plainCalls_ = 0;  // PlaySoundEffect calls (the one-shots without a place)
};

}  // namespace stepscene
