// Stage 29 ("STG29   "): the second duel of the two walkers, on a ring under
// a sky dome with two bodies turning far below it.
//
// Built like the yard's duel (stage 20): the opponent first
// (src/stagecommon/walker_duel_stage.h, the ring's duel control), then the
// shared stage frame (src/stagecommon/stage_skeleton.h) with the ring's
// tables: the land "objLandTable0029" alone (no land texture list: its
// entries take the stage's own lists) with a sorted queue of 128 and the
// light-centre mode, "efftex_common", "objtex_common", "boss_pwguage_tex" and
// "objtex_stg29", the background's "bgtex29", "set0029_s.bin" and
// "set0029_u.bin" (at least 512 entries) with the 39-row object list (row 38
// the capsule bomb), cameras, particles, the two default lights (no light
// file), the background task "BgExec" (the dome and the bodies), no death
// zones, the object hooks (ring scatter, item panel, the walkers' fireball
// core, each only when empty), "stg29_fog.bin" with the fog left off,
// "mh0029", the stage hooks, the explosion textures "E_EXPTEX" kept by a
// "ManTex" task (made only when none exists; it stays until the general
// clean-up) and the music "BOSS_03.ADX" after the fade-in. No sound bank.
#pragma once
#include <cstdint>

#include "src/kernel/mode.h"
#include "src/kernel/task.h"

struct ObjectList;
struct StageFrame;
struct StageLight;
struct VxObject;
struct VxTexlist;

extern ModeDescriptor Stage29Mode;
void Stage29Select();
void Stage29Init();
void Stage29Free();

constexpr int32_t kStage29Number = 29;
constexpr int kStage29ObjectRows = 39;
constexpr int32_t kStage29SortQueue = 128;
constexpr int32_t kStage29SetMinimum = 512;
constexpr const char* kStage29SetFiles[2] = {"set0029_s.bin", "set0029_u.bin"};
constexpr const char* kStage29Music = "BOSS_03.ADX";
constexpr const char* kStage29FogFile = "stg29_fog.bin";
constexpr const char* kStage29Messages = "mh0029";
constexpr int kStage29CapsuleBombRow = 38;

// The dome: raised 3700 above the camera eye and scaled (1.6, 1, 1.6).
constexpr float kStage29DomeRaise = 3700.0f;
constexpr float kStage29DomeScale[3] = {1.6f, 1.0f, 1.6f};
// The bodies' turns: about X by (frame + 0x3000) and about Y by 2 x frame for
// the first, about X by (2 x frame + 0x3000) and about Y by 4 x frame for the
// second.
constexpr int32_t kStage29BodyTilt = 0x3000;

const ObjectList* Stage29ObjectList();
const StageFrame& Stage29Frame();
extern const StageLight kStage29DefaultLights[2];

// "BgExec"'s main display: the dome and the two bodies about the camera eye
// (skipped for a view the hide-objects mode excludes).
void Stage29BgDisplay(Task* task);

// What the init took from the stage data (null: missing, said once).
struct Stage29Data {
    VxObject* dome;
    VxTexlist* domeTexlist;
    VxObject* body[2];
    VxTexlist* bodyTexlist[2];
};
extern Stage29Data Stage29DataNow;
// The ring's caption list the control fills from the opponent's archive.
VxTexlist* Stage29CaptionList(int32_t characterId);
