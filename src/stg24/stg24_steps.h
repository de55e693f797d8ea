// Stage 24's copies of the moving platforms: STEP (rows 68 and 91), STEPB
// (rows 87 and 92) and LASTSTEP (row 76), whose capture follows the reactor.
#pragma once
#include "src/kernel/task.h"

struct LastStepCopy;
struct StepCopy;

namespace stg24 {
extern const StepCopy kStepCopy;
extern const LastStepCopy kLastStepCopy;
void LoadObjectStep(Task* task);
void LoadObjectStepB(Task* task);
void LoadObjectLastStep(Task* task);
}  // namespace stg24
