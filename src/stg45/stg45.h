// Stage 45 ("STG45   "): the two-player battle on the desert's ground, with
// the desert's objects and fires, its own music starter, a background of
// backdrop, sky and far model, and the turning platform "KAITEN".
//
// Its module runs the shared stage frame in the Module order: "BgmStart"
// first (the battle stream at phase 0, step 2 of the two-player start, the
// music stopped before; a music player still attached is stopped while the
// stage fades in); the land manager with its nearest point lights; the
// stage's textures with the desert's fires and the land's list; the pair of
// set files "set0045_s.bin"/"set0045_u.bin" read by name with room for 1,024
// entries over the 45-row list; the cameras, particles and "stg45_light.bin"
// (no built-in lights); "BgExec" (display Stage45BgDisplay); the death zones;
// the stage motions 138 and 189; the object hooks 0, 2 and 10; the fog off
// unless held; the object-light manager; the stage hooks; the clip range
// (-3, -50000); the bank "se_ac_so.mlt"; the players' smoke and broken-down
// smoke. The land is not marked ready.
#pragma once
#include <cstdint>

#include "src/kernel/mode.h"
#include "src/kernel/task.h"
#include "src/stagecommon/stage_rows.h"

struct ObjectList;
struct ObjectWork;
struct StageFrame;

extern ModeDescriptor Stg45Mode;
void Stg45Select();
void InitStage45();
void FreeStage45();
// The mode's exec: nothing of its own.
int32_t Stage45Exec();

constexpr int32_t kStg45Stage = 45;
constexpr int kStg45ObjectRows = 45;
extern const StageRowSpec kStg45Rows[kStg45ObjectRows];
const ObjectList* Stg45ObjectList();
const StageFrame& Stg45Frame();

// The rows the sample tree places.
constexpr uint16_t kStg45RowRing = 0, kStg45RowItemBox = 9, kStg45RowKaiten = 35, kStg45RowTsubo = 39;

constexpr int32_t kStg45SetEntries = 1024;
constexpr const char* kStg45SetFileS = "set0045_s.bin";
constexpr const char* kStg45SetFileU = "set0045_u.bin";
constexpr const char* kStg45BattleStream = "btl_so.adx";
constexpr int32_t kStg45MusicPhase = 0, kStg45MusicStep = 2;
constexpr int32_t kStg45MotionIds[2] = {138, 189};
constexpr float kStg45ClipNear = 3.0f, kStg45ClipFar = 50000.0f;

namespace stg45 {
// "BgExec"'s display: the backdrop, the sky without fog, the far model.
void Stage45BgDisplay(Task* task);

// The turning platform: its turn a frame (the X angle, negated when bit 0 of
// the Z angle is set) and its yaw at frame T (turn x T + Y angle in wrapping
// 32-bit arithmetic, the low 16 bits).
int32_t KaitenTurn(const ObjectWork& placed);
int32_t KaitenYaw(const ObjectWork& placed, uint32_t frame);
// The platform's radius of nearness per size (size = scale X + 1) and reach
// of its second sound.
constexpr float kKaitenNearPerSize = 150.0f, kKaitenNearExtra = 15.0f, kKaitenCrackleReach = 100.0f;
constexpr float kKaitenLightRadius = 150.0f;
constexpr uint32_t kKaitenCollision = 0x28000001u, kKaitenPartCollision = 0x29000001u;
constexpr uint16_t kKaitenNearFlag = 0x100;
void ObjectKaiten(Task* task);
void ObjectKaitenExec(Task* task);
void ObjectKaitenDisplay(Task* task);
// The first exec of the platform's child (its second collision part).
void ObjectKaitenChild(Task* task);
}  // namespace stg45
