// Stage 27's copies of the moving platforms: see stg27_steps.h.
#include "src/stg27/stg27_steps.h"

#include "src/stagecommon/last_step.h"
#include "src/stagecommon/step_platforms.h"
#include "src/stg27/stg27.h"

namespace stg27 {

const StepCopy kStepCopy = {&AttachLightMarker, true, 30, true, &StepFinds27()};

const LastStepCopy kLastStepCopy = {
    nullptr, &AttachLightMarker, false, true, 6.25f, 3.0f, &LastStepFinds27(),
};

void LoadObjectStep(Task* task) { LoadStepCopy(task, &kStepCopy, 0); }
void LoadObjectLastStep(Task* task) { LoadLastStepCopy(task, &kLastStepCopy); }

}  // namespace stg27
