#include "src/stagecommon/screen_point.h"

#include <cmath>

#include "port/vx_math.h"

#include "src/stagecommon/stage_helpers.h"

namespace fortress {

int32_t IsPointOnScreen(const VxVector* point) {
    if (point == nullptr) return 0;
    VxVector view;
    vxTransformPointTop(point, &view);
    float x = 0.0f, y = 0.0f;
    if (ProjectViewPointToScreen(&view, &x, &y) == 0) return 0;
    return std::fabs(x) < kScreenHalfWidth && std::fabs(y) < kScreenHalfHeight ? 1 : 0;
}

float HorizontalDistance(const VxVector& a, const VxVector& b) { return VecHorizontalDistance(a, b); }

}  // namespace fortress
