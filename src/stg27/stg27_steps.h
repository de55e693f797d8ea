// Stage 27's copies of the moving platforms: STEP (row 68) and LASTSTEP (row
// 71), each with a light marker; the last step captures its rider as the lift
// starts and lets go on the frame after it stops.
#pragma once
#include "src/kernel/task.h"

struct LastStepCopy;
struct StepCopy;

namespace stg27 {
extern const StepCopy kStepCopy;
extern const LastStepCopy kLastStepCopy;
void LoadObjectStep(Task* task);
void LoadObjectLastStep(Task* task);
}  // namespace stg27
