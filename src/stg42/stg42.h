// Stage 42: the second sprinters' duel, a race-fight along +x over a drop on
// platforms that fall away (course_objects.h). The stage has no land: the
// init loads the opponent into player slot 1 with the course's duel control,
// then the shared frame builds the stage without land. Each step the exec
// starts player 0's miss when he falls below -100 and moves the placements
// that are not loaded along with him: a window of 2400 about his x.
#pragma once
#include <cstdint>

#include "src/kernel/mode.h"
#include "src/kernel/task.h"

struct ObjectList;
struct StageFrame;

extern ModeDescriptor Stage42Mode;
constexpr int kStage42ObjectRows = 27;
constexpr float kStage42ClipNear = -3.0f, kStage42ClipFar = -20000.0f, kStage42ClipFarAfter = -3000.0f;
constexpr uint32_t kStage42BackColour = 0xFF001020u;
constexpr float kCourseWrapFrom = 300.0f;
constexpr float kCourseHalfWindow = 1200.0f;
constexpr float kCourseWindow = 2400.0f;
constexpr float kStage42BodyScale = 2.0f;

void Stage42Select();
void Stage42Init();
void Stage42Free();
int32_t Stage42Exec();
void Stage42BgDisplay(Task* task);

const ObjectList* Stage42ObjectList();
const StageFrame& Stage42Frame();

// The course wrap for player 0 at x = p (the exec runs it from p >= 300):
// every placement slot that is not loaded or kept, whose row lacks flag
// 0x0002, with X > p + 1200 or X <= p - 1200 is brought into
// [p - 1200, p + 1200] at once (one remainder, as moving by 2400 would) and
// reset (flags 0x8000, spawn count and saved byte 0). A non-finite x, or p,
// is left alone. The slots moved.
int32_t WrapCoursePlacements(float p);
// One x brought into the window (the same rule; x itself when it stays).
float WrapCourseX(float x, float p, bool* moved);
