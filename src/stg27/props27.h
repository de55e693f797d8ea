// Stage 27's small props (the same rows of stage 55's list): the turning drum
// "CONT" (row 72), the red warning lamps "REDLA" (row 78) and "REDLB" (row
// 79), and the animated spark "SPARK" (row 77). None reacts to players
// beyond the drum's collision; each range-checks first every frame (the
// placement's unload range, or 410 units without a placement) and is freed
// when out of range.
//
// - CONT: parameter x is the turn in degrees a frame, taken into angle units
//   as the whole part (towards zero) of x times the degree's angle units
//   (to three places); the turn angle is
//   the work's 16-bit spare word (it wraps). Angle y is its heading. One
//   collision shape (class 4): a tilted cylinder of sizes 50 and 85 lying a
//   quarter turn about Z, class mask 0x77.
// - REDLA turns about Y by its heading, REDLB about Z, Y and X by its angles;
//   both are drawn with fog off only while their view depth (-z) is -80 or
//   more, the glass tinted from white to black over 8 frames at the start of
//   each 80-frame period and back over 8 frames from frame 40.
// - SPARK: the frame F (the task's second spare word) moves by parameter x a
//   frame and starts over at 0 from 12 or below 0; the billboard of frame
//   trunc(F) (at most 11) is drawn additively with fog off, rolled by angle
//   z, of half size parameter y + 1.
// A missing model draws as a plain box (said once); a missing list draws
// with the current one.
#pragma once
#include <cstdint>

#include "src/kernel/task.h"

struct CollisionShape;

void LoadObjectCont(Task* task);
void ObjectContExec(Task* task);
void ObjectContDisplay(Task* task);

void LoadObjectRedLampA(Task* task);
void LoadObjectRedLampB(Task* task);
void ObjectRedLampADisplay(Task* task);
void ObjectRedLampBDisplay(Task* task);

void LoadObjectSpark(Task* task);
void ObjectSparkExec(Task* task);
void ObjectSparkDisplay(Task* task);

// The drum's turn a frame in angle units for parameter x.
int32_t ContTurnStep(float degreesPerFrame);
// The drum's one collision shape.
extern const CollisionShape kContShape;
// The spark's frame F and the frame it shows.
float SparkFrameOf(const Task* task);
int32_t SparkShownFrame(float f);
// The lamps are not drawn when their view depth (-z) is below this.
constexpr float kRedLampNearestDepth = -80.0f;
// The glass's tint period, the frame its fade back starts and the fades'
// length.
constexpr int32_t kRedLampOn = 40, kRedLampPeriod = 80, kRedLampFade = 8;
