// The digger family's effects:
// - the black waves: screen-space shock rings, one every 14 frames, that grow
//   from the other player's body point (the bat's earthflame); a generator
//   task makes them as its children and ends once the last is gone;
// - the digger sparks: fire sprites thrown off the hands (the digger) or the
//   feet (the bat) in the blows of actions 71 to 75 while the character
//   carries its gloves or boots upgrade, never in two-player play;
// - the thunder: bolts that crawl from the sky onto a player, each a chain of
//   short fading line segments, with a flash where they arrive (the digger's
//   earthflame strikes with five). While the effect freeze byte is set the
//   bolts and their segments hold still and keep drawing.
// The waves and the sparks draw with the family's effect texture list of the
// attacker or the owner. Every player number they keep counts only as an
// existing player 0 or 1: an effect whose player is gone ends or draws
// nothing.
#pragma once
#include <cstdint>

#include "platform/layout.h"
#include "port/vx_math.h"
#include "src/kernel/task.h"

struct ObjectWork;
struct PlayerWork;

// ---- Records (the memory manager's, in the user-work slot; freed with the
// task) ----

struct BlackWaveGeneratorRecord {
    int8_t attacker;  // whose effect list draws the waves
    int8_t target;    // the generator ends when this player's task is gone
    int16_t waves;    // left to make
    int16_t timer;
    int16_t pad;
    VxVector position;
};
KORVALE_ASSERT_LAYOUT32(sizeof(BlackWaveGeneratorRecord) == 20, "black wave generator: five words");

struct BlackWaveRecord {
    int8_t attacker;
    int8_t target;
    int16_t counter;
    VxVector position;
    float size;
    float alpha;
};
KORVALE_ASSERT_LAYOUT32(sizeof(BlackWaveRecord) == 24, "black wave: six words");

struct BrakkonSparkRecord {
    int8_t owner;  // player number
    uint8_t pad;
    int16_t counter;  // the frame counter: the texture entry is counter / 4
    VxVector velocity;
    VxVector position;
    float scale;
};
KORVALE_ASSERT_LAYOUT32(sizeof(BrakkonSparkRecord) == 32, "digger spark: eight words");

struct ThunderBolt {
    int16_t life;
    int16_t pad;
    float totalLength;
    uint32_t colour;  // ARGB
    VxVector tip;
    VxVector target;
    VxVector start;
    VxVector direction;  // unit
};
KORVALE_ASSERT_LAYOUT32(sizeof(ThunderBolt) == 60, "thunder bolt: fifteen words");

struct ThunderSegment {
    uint32_t colour;  // ARGB
    VxVector from;
    VxVector to;
};
KORVALE_ASSERT_LAYOUT32(sizeof(ThunderSegment) == 28, "thunder segment: seven words");

constexpr int32_t kBlackWaveGap = 12;        // the timer a new wave restarts it at
constexpr int32_t kBlackWaveLastFrame = 30;  // a wave ends once its counter read exceeds this
constexpr int32_t kEarthflameWaves = 11;
constexpr int32_t kBrakkonSparkFrames = 24;
constexpr int32_t kThunderStrikeBolts = 5;
constexpr int32_t kThunderStrikeLife = 5;
constexpr int32_t kThunderSegmentsPerFrame = 32;
constexpr uint32_t kThunderDownColour = 0xFFA0C0E0u;
constexpr uint32_t kThunderUpColour = 0xFFC0A0E0u;
// The effect list's entries: the sparks' six frames, then the wave's ring.
constexpr int32_t kBrakkonSparkTextures = 6;
constexpr int32_t kBlackWaveTexture = 6;

// Where a bolt lands it calls the common flash hook (CommonObjectHooks slot
// kHookFlash of src/object/objects.h) as hook(x, y, z, 9.0, 32, 6.0) when a
// stage has set it.

// ---- Starts ----

// The level-3 task "EffectBlackWaveGenerator" with a zeroed record for the
// caller to fill (attacker, target, waves, the target's body point).
Task* CreateBlackWaveGenerator();
BlackWaveGeneratorRecord* BlackWaveGeneratorOf(Task* task);
BlackWaveRecord* BlackWaveOf(Task* task);

// One spark at a point of the player (nothing in two-player play).
Task* CreateBrakkonSpark(const VxVector* position, int32_t player);
BrakkonSparkRecord* BrakkonSparkOf(Task* task);
// The sparks of one frame of the family's exec: with the gloves or boots
// upgrade, in actions 71 to 75, at the hand points (the digger, character id
// 4) or the limb points (the others), two in action 73.
void SpawnBrakkonBlowSparks(const ObjectWork* object, const PlayerWork* work);

// Five bolts from the sky above the target onto its head point; upward from
// the head when the other player is the digger's alternative (kind 15).
void CreateThunderStrike(int32_t target);
// A bolt from `from` to `to` in the downward colour.
Task* CreateThunderBolt(const VxVector* from, const VxVector* to, int32_t life);
// A bolt from `from` up to `to` in the upward colour, life 5.
Task* CreateThunderBoltUp(const VxVector* to, const VxVector* from);
ThunderBolt* ThunderBoltOf(Task* task);
ThunderSegment* ThunderSegmentOf(Task* task);

// ---- Task callbacks ----

void EffectBlackWaveGenerator(Task* task);
void EffectBlackWaveExecutor(Task* task);
void DisplayBlackWave(Task* task);
void BrakkonSparkExec(Task* task);
void DisplayBrakkonSpark(Task* task);
void EffectThunderExecutor(Task* task);
void EffectThunderLightExecutor(Task* task);
void DisplayThunderLight(Task* task);
