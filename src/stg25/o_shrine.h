// Stage 25's breakable shrine (row 66 "MIKOSHI") and lion head (row 79
// "LIONHEAD"), also stage 59's.
//
// The shrine is a solid box that a treasure hunter's attack breaks into
// twelve pieces; its placement remembers it (saved byte 1) and it is never
// placed again. Its variant, trunc(|parameter z|) mod 3, picks the model and
// the piece table.
//
// The lion head is a carriable object with a small animal inside, run by
// the carried objects' code it shares with stage 26's vase
// (src/stagecommon/lion_head.h: ObjectLionHeadExec).
#pragma once
#include <cstdint>

#include "src/kernel/task.h"
#include "src/stagecommon/lion_head.h"

constexpr int32_t kShrineVariants = 3;
constexpr int32_t kShrinePieces = 12;
constexpr int32_t kShrineBreakEffect = 0x1011;
constexpr int32_t kShrineBreakVolume = 125;
constexpr uint8_t kShrineIntact = 0, kShrineBroken = 1;
constexpr int32_t kLionHeadValue = 3072;
constexpr float kLionHeadBounce = 0.39f;
// The plain shapes' colours (ARGB) for missing models.
constexpr uint32_t kShrinePlainColour = 0xFFC04030u;
constexpr uint32_t kLionHeadPlainColour = 0xFFD0A040u;

// Load functions of the rows.
void LoadObjectShrine(Task* task);    // "MIKOSHI"
void LoadObjectLionHead(Task* task);  // "LIONHEAD"

namespace stg25 {
void ObjectShrineExec(Task* task);
void ObjectShrineDisplay(Task* task);
void ShrineIntact(Task* task);
void BreakShrine(Task* task);
void ObjectLionHeadDisplay(Task* task);
using ::LionHeadAnimalChance;
using ::LionHeadAnimalSelector;
}  // namespace stg25
