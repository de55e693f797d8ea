// The first final boss's glide paths: the air current its breath lays from
// the arena floor up to its back (one path on the side the player is on) and
// the four-segment set of its last roe attack. The player rides them with
// the player's rail callback (action 71); each segment owns a copy of its
// path turned by the boss's yaw, shows air-current particles, and the head's
// end frees the others one per frame.
#pragma once
#include <cstdint>

#include "platform/layout.h"
#include "src/land/pathctrl.h"

struct Task;

// In the velocity slot of each glide segment (its own block, freed with the
// segment): the next segment, null for the last.
struct BL1GlideLink {
    uint32_t spare0;
    Task* next;
    uint32_t spare1;
};
KORVALE_ASSERT_LAYOUT32(sizeof(BL1GlideLink) == 12, "BL1GlideLink is three words");

// The first segment task of the running glide path (null when none) and its
// path copy (the boss compares the player's current path with it).
extern Task* BL1GlideHead;
extern const PathRecord* BL1GlidePathRecord;

// The compiled path sets.
enum class BL1GlideSet : int32_t { BreathLeft, BreathRight, Roe };
constexpr int32_t kBL1BreathPoints = 19;
constexpr int32_t kBL1RoeSegments = 4;
constexpr int32_t kBL1RoePoints = 4;
// The set's path records (count takes their number, may be null).
const PathRecord* const* BL1GlideSetPaths(BL1GlideSet set, int32_t* count);

// Lays a glide path of `count` paths turned about the world's y axis by
// `yaw` (the boss passes its yaw + 0x4000): the first segment task, or null
// when a glide path already runs, the list is empty or nothing could be made.
Task* CreateBL1GlidePath(const PathRecord* const* paths, int32_t count, int32_t yaw);
// The same for a compiled set.
Task* CreateBL1GlideSetPath(BL1GlideSet set, int32_t yaw);
// Ends a glide path from its first segment (exec FreeTask; null ignored): the
// segments go one per frame, the last clearing the riding flag and globals.
void EndBL1GlidePath(Task* head);
// The segment destructor.
void FreeBL1GlideSegment(Task* segment);

// 1 when player 0 rides the running glide path's first segment (the path
// flag 0x2000 and its current path), else 0.
int32_t BL1PlayerOnGlidePath();

// The collider of a breath path: a sphere at the path's fourth point.
constexpr float kBL1GlideColliderRadius = 7.0f;
// The air-current particles: one every this many frames per segment.
constexpr int32_t kBL1AirCurrentPeriod = 10;
constexpr float kBL1AirCurrentSpeed = 3.0f;
constexpr int32_t kBL1AirCurrentTexture = 5;

// The stage's path list for the path manager (null when the stage data has
// none).
const PathRecord* const* BL1StagePathList();
