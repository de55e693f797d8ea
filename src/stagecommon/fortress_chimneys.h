// The fortress chimney ("CHIMNEY": stage 28's row 72, stage 54's row 66): a
// tall chimney that now and then (chance 0.0033333334 a frame) blows a burst
// of fire out of its top: ten burst frames, each held two frames, show
// chimney models 1, 2, 3, 4, 5, 4, 3, 2, 1, 0 and flame models 0 to 9.
// Placement: position and angle y; s = parameter x + 1 sizes the chimney,
// its one shape (centre (0, -190 s, 0), sizes 25 s, 300 s) and its flame
// (110 s above the base, facing the screen, additive, fog off).
//
// Stage 54's background chimneys: one "ChimneyBGExec" collision task per
// node of the background chain, drawn three times the size on a fixed
// 300-frame cycle: node k bursts while (frame counter + 11 k) mod 300 < 10.
//
// Models (stage data under the stage's prefix, "korvaleStg28Chimney...",
// "korvaleStg54Chimney..."): a missing model draws as a plain shape, said
// once.
//
// Task records: the ObjectWork (action byte: 0 idle, 1 bursting); the
// burst frame (0 to 9) in the first spare word; the stage in the second.
#pragma once
#include <cstdint>

#include "src/kernel/task.h"
#include "src/stagecommon/stage_data_finds.h"

struct VxObject;

enum class FortressChimneyStage : uint8_t { Stage28 = 0, Stage54 = 1 };
constexpr int kFortressChimneyStages = 2;

constexpr int32_t kChimneyModels = 6;
constexpr int32_t kChimneyFlames = 10;
enum class FortressChimneyData : uint16_t {
    Chimney0,  // + index 0 to 5: node of a chunk model
    ChimneyTexlist0 = Chimney0 + kChimneyModels,
    Flame0 = ChimneyTexlist0 + kChimneyModels,  // + burst frame 0 to 9: node of a chunk model
    FlameTexlist0 = Flame0 + kChimneyFlames,
    Count = FlameTexlist0 + kChimneyFlames,
};
constexpr int kFortressChimneyDataCount = int(FortressChimneyData::Count);

StageItemFinds<FortressChimneyData>& FortressChimneyFinds(FortressChimneyStage stage);
// Records the program supplies in place of the data module's (tests; null:
// the data module's), taken as they are.
extern const void* FortressChimneyDataOverride[kFortressChimneyStages][kFortressChimneyDataCount];

constexpr int32_t kChimneyBurstFrames = 10;
constexpr float kChimneyBurstChance = 0.0033333334f;
constexpr float kChimneyTopY = 120.0f;
constexpr float kChimneyHearing = 250.0f;
constexpr int32_t kChimneyBurstEffect = 12;
constexpr int32_t kChimneyRoarEffect = 13;
constexpr int32_t kChimneyVolume = 50;
constexpr float kChimneyFlameUp = 110.0f;  // x s
constexpr uint32_t kChimneyBgCycle = 300;
constexpr uint32_t kChimneyBgStagger = 11;
constexpr float kChimneyBgScale = 3.0f;
constexpr float kChimneyBgFlameUp = 330.0f;

// The chimney model of burst frame f (0 to 9), the idle model otherwise.
int32_t ChimneyModelOfBurstFrame(int32_t frame);
// The frame of background chimney k's cycle at a frame counter (below 10:
// bursting).
uint32_t ChimneyBgCycleFrame(uint32_t frameCounter, uint32_t k);

void LoadFortressChimney28(Task* task);
void LoadFortressChimney54(Task* task);
void FortressChimneyExec(Task* task);
void FortressChimneyDisplay(Task* task);
// The burst frame (0 to 9) of a chimney task.
uint32_t FortressChimneyBurstFrame(const Task* task);

// Stage 54's background chimneys: one collision task per node of the chain
// (following each node's sibling link), then the chimneys and their flames
// drawn from its display tasks. `chain` null: none. Returns the tasks made.
int32_t CreateChimneyBgTasks(FortressChimneyStage stage, VxObject* chain);
void DrawChimneyBgModels(FortressChimneyStage stage, VxObject* chain);
void DrawChimneyBgFlames(FortressChimneyStage stage, VxObject* chain);
void ChimneyBgExec(Task* task);
