// Stage 24's copies of the moving platforms: see stg24_steps.h.
#include "src/stg24/stg24_steps.h"

#include "src/stagecommon/last_step.h"
#include "src/stagecommon/step_platforms.h"
#include "src/stg24/o_reactor.h"

namespace stg24 {

const StepCopy kStepCopy = {nullptr, false, 5, false, &StepFinds24()};

const LastStepCopy kLastStepCopy = {
    &Stage24ReactorTimer, nullptr, true, false, 10.75f, 1.0f, &LastStepFinds24(),
};

void LoadObjectStep(Task* task) { LoadStepCopy(task, &kStepCopy, 0); }
void LoadObjectStepB(Task* task) { LoadStepCopy(task, &kStepCopy, 1); }
void LoadObjectLastStep(Task* task) { LoadLastStepCopy(task, &kLastStepCopy); }

}  // namespace stg24
