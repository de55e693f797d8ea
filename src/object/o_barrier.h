// Barriers and invincibility: the effect tasks the power-up calls start. The
// normal barrier ("NBarrier") and the thunder barrier ("TBarrier") last while
// their status bit stays set and spray short-lived pieces around the player;
// the invincibility ("Muteki") owns its time limit, keeps the status bit set,
// throws rays and draws a ball facing the camera. "TProminence" is a spray of
// barrier sparks an enemy makes around itself. The models are small strips
// built from fixed sizes.
#pragma once
#include <cstdint>

#include "port/vx_math.h"
#include "src/kernel/task.h"

struct VxTexlist;

// The last frame value the invincibility counter may read and go on: it lasts
// 1,261 frames.
constexpr uint16_t kMutekiLastFrame = 1260;
constexpr int32_t kBarrierSound = 0x801A;

// The 39 textures of barriers, invincibility, bubbles and flames, by position.
constexpr uint32_t kBarrierTextureCount = 39;
constexpr uint32_t kBarrierTexNormal = 0;       // barria_n01..08
constexpr uint32_t kBarrierTexThunder = 8;      // barria_t01..11
constexpr uint32_t kBarrierTexMuteki = 19;      // muteki01..08
constexpr uint32_t kBarrierTexMutekiBall = 27;  // mutekiball
constexpr uint32_t kBarrierTexBubble = 28;
constexpr uint32_t kBarrierTexFlame = 29;  // flame01..10
extern VxTexlist BarrierTexlist;
extern const char* const kBarrierTextureNames[kBarrierTextureCount];
// The texture pack the stages load into BarrierTexlist, by position.
inline constexpr const char* kBarrierTexturePack = "objtex_barrier";
// 1 when the pack was read; 0 when it is missing (said once in the debug
// output): the shapes then draw untextured, white. A second load reloads.
int32_t LoadBarrierTextures();
// Gives the textures back; the shapes draw untextured again.
void ReleaseBarrierTextures();
bool BarrierTexturesLoaded();

// Null when the task or its ObjectWork cannot be made, or for a player number
// outside 0-7.
Task* StartNBarrier(int32_t player);
Task* StartTBarrier(int32_t player);
Task* StartMuteki(int32_t player);
Task* CreateTProminence(Task* parent, const VxVector* position, float radius);

// The follow step of every effect here: scale.x the player's scale; on a
// walker (character ids 6 and 7) scale.y = 13 x scale.x at the head point,
// otherwise 6 x scale.x at the body point. False (nothing changed) without the
// player.
bool FollowPlayerBodyPoint(ObjectWork* effect, int32_t player);

// The texture positions the sequences select (for drawing and its tests).
uint32_t NBarrierTexture(uint32_t age);        // (age / 2) mod 16 of the ping-pong
uint32_t TBarrierBoltTexture(uint32_t frame);  // frame / 2 of barria_t01..08
uint32_t MutekiRayTexture(uint32_t age);       // age & 7 of muteki01..08

// Execs and displays (for tests and the task dump).
void NBarrierExec(Task* task);
void TBarrierExec(Task* task);
void MutekiExec(Task* task);
// The short-life exec of the sparkle children: counts the action byte up and
// frees the task after 16 frames.
void MutekiRayExec(Task* task);
void TProminenceExec(Task* task);
