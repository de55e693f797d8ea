// The space stages' two sound-making kinds.
//
// RINGKAZ (stage 30 row 74, stage 40 row 71): a ring turning about its own Z
// axis, its swirl surface scrolling, that gives a rush once when a player
// passes within 30 of its centre (again only three frames after the last frame
// with a player inside) and hums while a player is within 400: one hum channel
// (one owner for every ring) timed 120 frames, +80, moved to the ring that
// last ran with a player near. Each stage draws its own ring and swirl models.
//
// SE_TUNNEL (stage 30 row 85, stage 40 row 83): an invisible point that plays
// the stage's tunnel rush (0x0001 on stage 30, 0x0009 on stage 40), timed 70
// frames under one shared owner, while a player within 15 of it falls
// (velocity y below 0).
//
// Both stand still while FreezeByte is set.
#pragma once
#include <cstdint>

#include "src/kernel/task.h"

struct VxObject;
struct VxTexlist;

// The ring's 16-bit spin word is the ObjectWork's spare word; its re-arm
// counter the byte after the kind byte.
constexpr int32_t kWindRingSpinStep = 144;
constexpr float kWindRingPassRadius = 30.0f, kWindRingHumRadius = 400.0f;
constexpr int32_t kWindRingRearm = 3;
constexpr int32_t kWindRingRushEffect = 0x0008, kWindRingHumEffect = 0x0007;
constexpr int32_t kWindRingHumFrames = 120, kWindRingHumVolume = 80, kWindRingHumPriority = 1;
constexpr float kTunnelSoundRadius = 15.0f;
constexpr int32_t kTunnelSoundStage30 = 0x0001, kTunnelSoundStage40 = 0x0009;
constexpr int32_t kTunnelSoundFrames = 70, kTunnelSoundPriority = 1;
// The owner keys of the ring's hum and the tunnel's rush (compared, never
// dereferenced).
constexpr uint32_t kWindRingHumOwner = 0x57524E47u, kTunnelSoundOwner = 0x544E4C53u;

// The loaders, execs and the ring's display (one code for both stages: the
// running stage picks the models and the tunnel's effect).
void LoadWindRing(Task* task);
void WindRingExec(Task* task);
void WindRingDisplay(Task* task);
void LoadTunnelSound(Task* task);
void TunnelSoundExec(Task* task);

// The stage's tunnel effect (0x0009 on stage 40, else 0x0001).
int32_t TunnelSoundEffect();
// The ring's models and list of the running stage (null when missing: the
// ring then draws a plain built-in shape).
struct WindRingModels {
    VxObject* ring;
    VxObject* swirl;
    VxTexlist* list;
};
WindRingModels WindRingModelsNow();
