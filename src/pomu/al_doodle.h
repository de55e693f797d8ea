// Doodles: a creature that has had drawing lessons in the kindergarten now
// and then stops, plays a drawing motion with a tool in each hand, and a
// picture appears on the ground in front of it in three strokes.
//
// The decision (`AL_TryDrawDoodle`) picks the picture: one of the lessons it
// had (lesson bits 0 to 4 of record byte 352), or, when it had none of those
// but knows the drawing toy (bit 0x100 of its toy word), one of the characters
// it likes best. The drawing behaviour puts a field of kind 169 and the doodle
// 3 ahead of the creature; the doodle gains a stroke on frames 0, 580 and
// 1,160 of its life while that field touches it, is drawn fainter the fewer
// strokes it has, and stops taking part in collision after three strokes or
// 1,800 frames. Doodles stay until the area's tasks are freed; at most 100
// live at once.
#pragma once
#include <cstdint>

#include "port/vx_math.h"

struct Task;

constexpr int32_t kDoodleMax = 100;
constexpr int32_t kDoodlePatterns = 16;  // pattern p draws texture p + 1 of "AL_OBJECT"
constexpr int32_t kDoodleStrokePeriod = 580;
constexpr int32_t kDoodleStrokes = 3;
constexpr int32_t kDoodleLifeFrames = 1800;  // the drawing's frames, and the doodle's colliding ones
constexpr float kDoodleAhead = 3.0f;
constexpr float kDoodleFieldRadius = 2.0f;
constexpr float kDoodleHalf = 2.0f;  // the quad's half size
constexpr float kDoodleLift = 0.1f;  // the quad's height over the ground
constexpr int32_t kDoodleDrawMotion = 323;
constexpr int32_t kDoodleAfterMotion = 325;
constexpr int32_t kDoodleSound = 0x1026;

// The doodles alive.
extern int32_t DoodleCount;

// The creature's doodle word: the pattern its drawing puts down (null without
// a creature work record).
int32_t* AL_DoodleWord(Task* creature);

// 1 when the creature starts drawing (its queue replaced by the drawing
// behaviour, its doodle word set), else 0. Never with 100 doodles alive.
int32_t AL_TryDrawDoodle(Task* creature);
// A liked character's pattern: the characters 0 to 5 whose liking (the first
// byte of the relationship record at 364 + 6 j) is 50 or more are the
// candidates; with any, 8 times in 10 one of them at random; otherwise 7 for
// kinds 6, 9, ..., 21, 8 for kinds 7, 10, ..., 22, else 6.
int32_t AL_PickDoodleCounter(Task* creature);
// The pattern a lesson bit (0 to 4) gives a creature of the kind; -1 outside.
int32_t AL_DoodleLessonPattern(int32_t bit, int32_t kind);

// The drawing behaviour: 0 while it runs, 1 once its 1,800 frames are over.
int32_t AL_DoodleBehavior(Task* creature);

// The doodle task ("ALO_RakugakiExecutor", level 2) on the floor below
// position + (0, 10, 0), lying along the ground's slope and turned by yAngle;
// null when the task or its collision record cannot be had.
Task* ALO_CreateRakugaki(const VxVector* position, int32_t pattern, int32_t yAngle);
void ALO_RakugakiExecutor(Task* task);
void RakugakiDisplay(Task* task);
void RakugakiDestructor(Task* task);

// Tests put models of their own in place of the two drawing tools found in
// the data module.
extern const void* GardenDrawingToolOverride[2];
