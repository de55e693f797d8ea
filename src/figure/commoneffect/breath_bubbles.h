// Breath bubbles: under water a character breathes air bubbles out of its
// mouth. Each breathing character has one level-1 task "ObjectMizuiki" that
// keeps a list of bubbles (one memory-manager block each, doubly linked, the
// newest at the head). The bubbles rise, wobble, swell, are pushed out of the
// head's sphere and burst where the surface was when they were born; they are
// drawn as spinning sprites of the "bubble" texture of `BarrierTexlist`.
//
// The hero family's loaders (but the robot double's) and the digger family's
// create the task; the walkers, the fox pilot and the scientist on foot do not.
// How the bubbles come and grow is read from `BreathBubbleTuning`: three rows
// (state 0, 1, 2) for each of five character ids. The first player's id picks
// the rows for every owner; an id the table lacks gives a task that never
// makes a bubble.
#pragma once
#include <cstdint>

#include "platform/layout.h"
#include "port/vx_math.h"
#include "src/kernel/task.h"

// One tuning row: the character id, then sixteen values. Values 1 to 3 are not
// read.
struct BreathBubbleTuningRow {
    int32_t characterId;
    float unused1, unused2, unused3;
    float mouthLead;       // 4: how far the head sphere's reference lies along the head direction
    float pushOut;         // 5: length of the facing direction added to a new bubble's velocity
    float largestRadius;   // 6: the largest maximum radius
    float smallestRadius;  // 7: the smallest maximum radius
    float shapeSpread;     // 8
    float damping;         // 9: velocity factor a frame
    float buoyancy;        // 10: rise added a frame
    float velocitySpread;  // 11
    float releaseChance;   // 12
    float spinRange;       // 13: degrees
    float growth;          // 14: radius added a frame
    float wobbleChance;    // 15
    float wobbleSize;      // 16
};
static_assert(sizeof(BreathBubbleTuningRow) == 17 * 4, "a tuning row is 17 words");

constexpr int kBreathBubbleIdCount = 5;
constexpr int kBreathBubbleStates = 3;
constexpr int kBreathBubbleTuningRows = kBreathBubbleIdCount * kBreathBubbleStates;
extern const BreathBubbleTuningRow BreathBubbleTuning[kBreathBubbleTuningRows];

// The first of the three rows of a character id, or null when the table has
// none.
const BreathBubbleTuningRow* BreathBubbleRowsOf(int32_t characterId);

// One bubble.
struct BreathBubble {
    float surface;  // the water surface over the mouth when the bubble was born
    VxVector position;
    VxVector velocity;
    int16_t angle;  // 65,536 a turn
    int16_t spin;   // added to the angle a frame
    float shape;    // the drawn height is the radius times this
    float radius;
    float maximumRadius;
    BreathBubble* prev;
    BreathBubble* next;
};
KORVALE_ASSERT_LAYOUT32(sizeof(BreathBubble) == 52, "BreathBubble is 52 bytes");

// The task's record (user-work slot): the list, the owner's rows, and the
// owner's ObjectWork when the task was made: the task ends once the owner's
// slot holds another (a later session's character) or none.
struct BreathBubbleList {
    BreathBubble* head;
    const BreathBubbleTuningRow* rows;  // null: the owner makes no bubbles
    const ObjectWork* owner;
};
KORVALE_ASSERT_LAYOUT32(sizeof(BreathBubbleList) == 12, "BreathBubbleList is 12 bytes");

// The breathing state kept in the task's ObjectWork: the owner's number as a
// float in scale x, the burst flag in kind, the state in action, the burst
// counter in spare (read as signed).
constexpr uint8_t kBreathBubbleBurstAction = 27;  // the owner's next action that breathes harder
constexpr int16_t kBreathBubbleBurstFrames = 40;
constexpr float kBreathBubbleDepthLimit = 500.0f;  // no bubble with the surface this far above the mouth or more

// Rows of the owner's drawing block the bubbles read (the body points the
// family displays record): the head point (the families' head node) with its
// recorded axis, the head direction, and the point in front of it, the mouth,
// with its recorded axis, the facing direction.
constexpr int kBreathBubbleHeadPoint = 4;
constexpr int kBreathBubbleHeadDirection = 13;
constexpr int kBreathBubbleMouthPoint = 5;
constexpr int kBreathBubbleFacing = 14;

// Creates the task for player 0 or 1, whose character the caller has just
// made (null for another number, or when the task or its works cannot be
// had).
Task* CreateBreathBubbles(int32_t player);
// The first exec (the set-up), the exec, the display and the destructor.
void BreathBubblesSetUp(Task* task);
void BreathBubblesExec(Task* task);
void BreathBubblesDisplay(Task* task);
void BreathBubblesDestructor(Task* task);

// The task's list record (null without one) and its bubble count.
BreathBubbleList* BreathBubbleListOf(Task* task);
int32_t CountBreathBubbles(const Task* task);
