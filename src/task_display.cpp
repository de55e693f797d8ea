// The drawing side of the task kernel's passes: see task_display.h.
//
// The render device and the translucency queue do not exist yet, so the state
// set-up around the passes keeps no device state; the fade is drawn through the
// fade module and the sorted pass uses the real matrix stack.
#include "src/task_display.h"

#include "src/fade.h"
#include "src/task.h"

int32_t TaskScreenFadeDraws = 0;

float TaskViewDepth(const VxVector& p) {
    const VxMatrix* m = vxCurrentMatrix();
    if (m == nullptr) return p.z;
    return m->m[2][0] * p.x + m->m[2][1] * p.y + m->m[2][2] * p.z + m->m[2][3];
}

void OpenTaskDisplayFrame() {}
void CloseTaskDisplayFrame() {}
void BeginTaskDisplayState() {}
void EndTaskDisplayState() {}
void SetTaskViewport(int32_t) {}

void DrawTaskScreenFade() {
    ++TaskScreenFadeDraws;
    DrawScreenFade();
}

bool SortQueueAvailable() { return false; }
void QueueSortedTask(Task*, float) {}
void DrawSortQueueOnce() {}
