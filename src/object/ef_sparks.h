// Sparks: small bouncing sparks thrown by explosions. Two kinds, each owned by
// one task (level 2) with a ring of 255 slots allocated once: line sparks
// ("LnSparkExec", drawn as coloured points) and trail sparks ("SpSparkExec",
// each with a five-segment trail of predicted positions). At most 254 sparks
// of a kind are live, and a spark added to a full ring replaces the oldest
// one. A task frees itself (and its destructor the ring) when its last spark
// has died.
#pragma once
#include <cstdint>

#include "port/vx_math.h"
#include "src/kernel/task.h"

struct VxTexlist;

// 92 bytes: six points (the head first), velocity, floor height, life.
struct TrailSpark {
    VxVector points[6];
    VxVector velocity;
    float floor;
    int32_t life;
};
static_assert(sizeof(TrailSpark) == 92, "TrailSpark is 92 bytes");

constexpr int32_t kSparkRingSlots = 255;
constexpr int32_t kSparkRingLive = 254;
constexpr int32_t kTrailSparkLife = 80;

// The ring: live sparks occupy `count` slots from `start`, wrapping at 255.
struct TrailSparkRing {
    TrailSpark sparks[kSparkRingSlots];
    int32_t start;
    int32_t count;
};

// 44 bytes: head point, tail point (the head's next position), velocity,
// floor height, life.
struct LineSpark {
    VxVector head;
    VxVector tail;
    VxVector velocity;
    float floor;
    int32_t life;
};
static_assert(sizeof(LineSpark) == 44, "LineSpark is 44 bytes");

struct LineSparkRing {
    LineSpark sparks[kSparkRingSlots];
    int32_t start;
    int32_t count;
};

// The colour the line sparks' points are drawn in (ARGB).
constexpr uint32_t kLineSparkColour = 0xff902000u;

extern Task* LineSparkTask;
extern LineSparkRing* LineSparks;

// As AddTrailSpark, for a line spark (head = tail = the position).
void AddLineSpark(const VxVector* velocity, const VxVector* position, float jitter, float floor);
// The line sparks' exec: the same motion as the trail sparks' heads; the tail
// is set to the head's next position.
void LnSparkExec(Task* task);
// Queues each live line spark's head as one point (line kind 3).
void DrawLineSparks(Task* task);
void FreeLineSparks(Task* task);

// The owning task and its ring (both null while no spark lives).
extern Task* TrailSparkTask;
extern TrailSparkRing* TrailSparks;

// Adds a spark at the position: velocity = the given velocity plus a random
// (rand - 0.5) x 2 x jitter per component, all six points at the position,
// life 80. Creates the task and the ring when missing; when either cannot be
// had nothing is added (and a ring just made is freed again).
void AddTrailSpark(const VxVector* velocity, const VxVector* position, float jitter, float floor);
// The task's exec: moves, bounces and ages every live spark, drops the dead.
void SpSparkExec(Task* task);
// The task's display: selects the one-texture list "p_exp" and draws each
// live spark's trail as five camera-facing segments, widest at the head.
void SelectTrailSparkTexture(Task* task);
// The task's destructor: frees the ring.
void FreeTrailSparks(Task* task);

// One step of spark motion (gravity, the bounce at the floor, the predicted
// trail); exposed for the draw and its checks.
void MoveTrailSpark(TrailSpark* spark);

// The "p_exp" list; Assign gives it the texture of that name from a loaded
// list, Clear forgets it.
VxTexlist* TrailSparkTexlist();
void AssignTrailSparkTexture(const VxTexlist* loaded);
void ClearTrailSparkTexture();
