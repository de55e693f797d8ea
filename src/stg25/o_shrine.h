// Stage 25's breakable shrine (row 66 "MIKOSHI") and lion head (row 79
// "LIONHEAD"), also stage 59's.
//
// The shrine is a solid box that a treasure hunter's attack breaks into
// twelve pieces; its placement remembers it (saved byte 1) and it is never
// placed again. Its variant, trunc(|parameter z|) mod 3, picks the model and
// the piece table.
//
// The lion head is a carriable object. Angle Z's low byte holds the chance
// and kind of a small animal inside: high nibble h, low nibble k. It is kept
// in the ObjectWork byte after the kind byte (the kind byte is the contact
// kind), as the carried vase of stage 26 keeps its own, and both run
// ObjectLionHeadExec. The first time a player lifts it (saved byte still 0)
// it frees, when h >= 1, an animal of selector k mod 3 with chance
// h x 0.1 + 0.05. Without a move record it stays where it was placed.
#pragma once
#include <cstdint>

#include "src/kernel/task.h"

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

// The exec of the lion head, and of stage 26's vase (which keeps its chance
// byte in the same place).
void ObjectLionHeadExec(Task* task);

namespace stg25 {
void ObjectShrineExec(Task* task);
void ObjectShrineDisplay(Task* task);
void ShrineIntact(Task* task);
void BreakShrine(Task* task);
void ObjectLionHeadDisplay(Task* task);
// The chance of an animal for a chance byte (0 when its high nibble is 0),
// and its selector (low nibble mod 3).
double LionHeadAnimalChance(uint8_t chance);
int32_t LionHeadAnimalSelector(uint8_t chance);
}  // namespace stg25
