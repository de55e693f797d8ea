// What the hero family's two-player specials show:
// - the ectoplasm: for 60 frames one misty puff a frame rises from the
//   speeding-up character's body, drawn as a screen-space square with a
//   barrier texture;
// - the wind cutter: six spinning blades and four slow swirls at the other
//   player's body point (the hero's level-2 special);
// - the storming hearts: a generator that releases rising hearts at a rate a
//   frame from the other player's body point for 120 frames (the pink
//   sprinter's level-2 special);
// - the kiss heart: one heart blown from the pink sprinter's mouth with her
//   flash;
// - the shardlances: twelve spears that fly in from all sides, close on the
//   other player's body point one after another and fade (the rival's
//   level-2 special).
// The model effects draw rows of `CharacterModelTable` with the attacker's
// own texture list; their transparency is the alpha of the material colour
// offset added to the model's colours (above 0 fully visible, -1 invisible).
// Every player number they keep counts only as an existing player 0 or 1: an
// effect whose player is gone ends or draws nothing.
#pragma once
#include <cstdint>

#include "platform/layout.h"
#include "port/vx_math.h"
#include "src/kernel/task.h"

// ---- Records (in the user-work slot; the larger ones allocated with the
// memory manager's guard word and freed with the task) ----

struct EctoplasmPuff {
    int8_t kind;  // 0: barria_t10, 1: barria_n08 of the barrier list
    uint8_t pad;
    int16_t life;  // starts at 30
    float size;    // 2.0
    float colour[3];
    VxVector position;
    VxVector velocity;
};
KORVALE_ASSERT_LAYOUT32(sizeof(EctoplasmPuff) == 44, "ectoplasm puff: eleven words");

// A blade, a swirl, a storming heart or the kiss heart (which alone moves by
// its velocity).
struct VersusModelEffect {
    int8_t attacker;  // whose texture list draws it
    int8_t target;    // whose body point placed it
    int16_t counter;  // starts negative: a delay
    float alpha;      // the material colour offset's alpha
    int32_t angle;    // about Y
    float scale;
    float lift;  // the hearts' rise above their point
    VxVector position;
    VxVector velocity;
};
KORVALE_ASSERT_LAYOUT32(sizeof(VersusModelEffect) == 44, "model effect record: eleven words");

// The storming hearts' generator (fits the user work).
struct StormingHeartGenerator {
    int8_t attacker;
    int8_t target;
    int16_t counter;  // frames since the start
    float rate;       // hearts a frame
    float accumulator;
    int32_t angle;
};
static_assert(sizeof(StormingHeartGenerator) == 16, "the generator fills the user work");

struct ShardlanceRecord {
    int8_t attacker;
    int8_t target;
    int16_t counter;  // starts at a negative delay
    float alpha;
    int32_t angles[3];  // X, Y, Z
    VxVector position;
    VxVector offset;  // from the target's body point
    VxVector step;
};
KORVALE_ASSERT_LAYOUT32(sizeof(ShardlanceRecord) == 56, "shardlance record: fourteen words");

// Model rows of `CharacterModelTable`.
constexpr int32_t kWindCutterModelRow = 28;
constexpr int32_t kStormingHeartModelRow = 504;
constexpr int32_t kKissHeartModelRow = 505;
constexpr int32_t kShardlanceModelRow = 101;

constexpr int32_t kEctoplasmFrames = 60;
constexpr int32_t kStormingHeartFrames = 120;
constexpr int32_t kShardlanceCount = 12;

// ---- Starts ----

// The level-2 task "PlayerEffectEctoplasmExecutor" (an ObjectWork holding the
// player number and the counter 60); null when the player is no existing
// player 0 or 1 or an allocation fails.
Task* StartEctoplasm(int32_t player);
// One level-3 "EffectEctoplasmExecutor" puff.
Task* CreateEctoplasmPuff(const VxVector* velocity, const VxVector* position);
// Six blades and four swirls at the target's body point (head point for the
// walkers), drawn with the attacker's list. Nothing unless both players exist.
void CreateWindCutter(int32_t attacker, int32_t target);
// The level-2 task "EffectGeneratorStormingHeartExecutor".
Task* StartStormingHearts(int32_t attacker, int32_t target, float rate);
// The level-0 task "EffectKissHeartExecutor" (level 0 runs in a time stop)
// at the player's mouth point.
Task* CreateKissHeart(int32_t player);
// Twelve "EffectShardlanceExecutor" spears round the target's body point.
void CreateShardlances(int32_t attacker, int32_t target);

// ---- Task callbacks ----

void PlayerEffectEctoplasmExecutor(Task* task);
void EffectEctoplasmExecutor(Task* task);
void DisplayEctoplasmPuff(Task* task);
void WindBladeExec(Task* task);
void WindBladeFadeExec(Task* task);
void WindSwirlExec(Task* task);
void DisplayWindCutter(Task* task);
void EffectGeneratorStormingHeartExecutor(Task* task);
void EffectStormingHeartExecutor(Task* task);
void StormingHeartFadeExec(Task* task);
void DisplayStormingHeart(Task* task);
void EffectKissHeartExecutor(Task* task);
void KissHeartFadeExec(Task* task);
void DisplayKissHeart(Task* task);
void EffectShardlanceExecutor(Task* task);
void ShardlanceFadeExec(Task* task);
void DisplayShardlance(Task* task);

// The records of the tasks above (null for another task or none).
EctoplasmPuff* EctoplasmPuffOf(Task* task);
VersusModelEffect* VersusModelEffectOf(Task* task);
ShardlanceRecord* ShardlanceOf(Task* task);

// The point the versus effects take of a player: the body point, the head
// point for the walkers.
VxVector VersusEffectBodyPoint(int32_t player);
