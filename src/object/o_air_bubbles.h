// Air bubbles under water. "BUBBLE" is an air source on the bottom: every 601
// frames it grows one big bubble that wobbles upward; a player touching it
// takes a breath (its underwater counter is reset) and it bursts into four
// small bubbles; reaching the ceiling or the water surface it leaves a ripple
// ring. "BUBBLES" is a stream of small bubbles rising from the ground below it
// to the ceiling or water surface above; players passing through burst them.
//
// Placement: "BUBBLE" scale y the height above the position where the ceiling
// search starts; "BUBBLES" scale x the spread, scale y the rate (bubbles a
// frame), scale z the pool size (above 0.99; held to 1,024 entries).
//
// Sample data: none. The bubbles draw the "bubble" texture of BarrierTexlist,
// the ripple ring "watercolumn01" of the water objects' list; the ring's
// model is built here.
#pragma once
#include <cstdint>

#include "platform/layout.h"
#include "port/vx_math.h"
#include "src/kernel/task.h"

// What `FindCeilingAndFloor` found.
constexpr int32_t kBubbleCeilingFound = 2;
constexpr int32_t kBubbleFloorFound = 4;
constexpr float kBubbleNoCeiling = 1000000.0f;
constexpr float kBubbleNoFloor = -1000000.0f;
// Searches the land within 20 units of the point straight up and down: the
// lowest surface above y is the ceiling, the highest below the floor. Without
// a ceiling the water height hook's result (when above -100,000) counts as one.
int32_t FindCeilingAndFloor(float* ceiling, float* floor, float x, float y, float z);

constexpr int32_t kBubbleSourcePeriod = 600;  // a big bubble when the counter exceeds it
constexpr int32_t kBigBubbleLife = 1200;
constexpr int32_t kBubbleStreamPoolMax = 1024;

// The source's record: its ceiling.
struct BubbleSource {
    float ceiling;
};

struct BigBubble {
    float rise;  // per frame
    float wanderRadius;
    int32_t wanderAngle;
    int32_t wobbleAngle;
    int32_t life;
    float radius;
    float squash;  // 0.85 .. 1.0
    float growth;  // per frame
    VxVector source;
    float ceiling;  // the source's
    int32_t phase;  // 1 growing, 2 rising
};
KORVALE_ASSERT_LAYOUT32(sizeof(BigBubble) == 52, "BigBubble is 52 bytes");

struct StreamBubble {
    VxVector position;
    float size;
    float ceiling;
    int32_t life;
    float baseX, baseZ;
    float wanderRadius;
    float rise;
    int32_t wanderAngle;
    StreamBubble* prev;
    StreamBubble* next;
};
KORVALE_ASSERT_LAYOUT32(sizeof(StreamBubble) == 52, "StreamBubble is 52 bytes");

// The stream's record: the free and active lists over one block of entries.
struct BubbleStream {
    StreamBubble* freeList;
    StreamBubble* active;
    StreamBubble* block;
    int16_t activeCount;  // -1 without a pool
    int16_t capacity;
};

struct BurstBubble {
    VxVector position;
    VxVector velocity;
    float size;
    int32_t alive;
};
struct BurstRecord {
    float ceiling;
    float alpha;
    BurstBubble bubbles[4];
};
KORVALE_ASSERT_LAYOUT32(sizeof(BurstRecord) == 136, "BurstRecord is 136 bytes");

struct RippleRecord {
    VxVector position;
    int32_t counter;
    float fadeStep;
    float alpha;  // colour offset
    float growth;
    float scale;  // the one later ripples start with
    float shown;  // the one drawn, growing
};
KORVALE_ASSERT_LAYOUT32(sizeof(RippleRecord) == 36, "RippleRecord is 36 bytes");

// The load functions (work flags 2, level 2, default range).
void ObjectBubble(Task* task);
void ObjectBubbles(Task* task);
// Execs and displays, reachable for tests.
void BubbleSourceExec(Task* task);
void BigBubbleExec(Task* task);
void DrawBigBubble(Task* task);
void BubbleStreamExec(Task* task);
void DrawBubbleStream(Task* task);
BigBubble* BigBubbleOf(Task* task);
BubbleStream* BubbleStreamOf(Task* task);

// The burst of four small bubbles ("bubble_crush_exec", level 3) and the
// ripple ring ("bbl_ripple_exec", level 3). Null when they cannot be made.
Task* CreateBubbleBurst(const VxVector* point, float ceiling);
Task* CreateBubbleRipple(const VxVector* point, float growth, float alpha, float scale);
BurstRecord* BubbleBurstOf(Task* task);
RippleRecord* BubbleRippleOf(Task* task);
void DrawBubbleBurst(Task* task);
void DrawBubbleRipple(Task* task);
