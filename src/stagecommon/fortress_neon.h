// The fortress neon sign ("NEON": stage 28's row 73, stage 54's row 67): a
// sign that turns (angle y += trunc((0.2 cos(angle x x 256) + 1) x angle z),
// angle x a counter) and now and then (chance 0.01 a frame) flickers: its
// brightness angle v (unsigned 16-bit) falls and rises in steps of 0x800
// until it ends at 0x4000, the brightness b = trunc(sin v x 255) back at 255,
// and the sign is steady again. Drawn: the base, the sign, then the tube,
// its colours multiplied by b over white while it flickers.
//
// Models (stage data under the stage's prefix, "korvaleStg28Neon...",
// "korvaleStg54Neon..."): a missing model draws as a plain shape, said once.
//
// Task records: the ObjectWork (action byte: 0 steady, 1 flicker; next-action
// byte: the sub-step; spare: v); the requested state (-1 none) in the first
// spare word; the brightness b in the second.
#pragma once
#include <cstdint>

#include "src/kernel/task.h"
#include "src/stagecommon/stage_data_finds.h"

enum class FortressNeonStage : uint8_t { Stage28 = 0, Stage54 = 1 };
constexpr int kFortressNeonStages = 2;

enum class FortressNeonData : uint16_t {
    Base,  // node of a chunk model
    BaseTexlist,
    Sign,  // node of a chunk model (the base's texture list)
    Tube,  // node of a chunk model with coloured vertices
    TubeTexlist,
    Count,
};
constexpr int kFortressNeonDataCount = int(FortressNeonData::Count);

StageItemFinds<FortressNeonData>& FortressNeonFinds(FortressNeonStage stage);
extern const void* FortressNeonDataOverride[kFortressNeonStages][kFortressNeonDataCount];

constexpr float kNeonFlickerChance = 0.01f;
constexpr uint16_t kNeonStep = 0x800;
constexpr uint16_t kNeonLow = 0x800;
constexpr uint16_t kNeonMid = 0x2000;
constexpr uint16_t kNeonFull = 0x4000;

void LoadFortressNeon28(Task* task);
void LoadFortressNeon54(Task* task);
void FortressNeonExec(Task* task);
void FortressNeonDisplay(Task* task);
// The neon's state (0 steady, 1 flicker), sub-step, v and brightness b.
struct FortressNeonState {
    uint8_t state, subStep;
    uint16_t v;
    uint8_t brightness;
};
FortressNeonState FortressNeonStateOf(const Task* task);
