#include "src/stagecommon/view_height.h"

#include <cmath>

#include "port/vx_math.h"
#include "src/camera/camera.h"
#include "src/kernel/task.h"

int32_t CameraViewCrossesHeight(float height) {
    const CameraState* camera = CameraStates[CurrentViewportIndex == 1 ? 1 : 0];
    if (camera == nullptr) return 0;
    const float y = camera->eye.y;
    if (y < height || y - height > 3.0f) return 0;
    // One unit ahead on the lower edge of a 640 x 480 view whose half width
    // subtends 0.6108118 radians, turned by the camera's X angle.
    const VxVector probe{0.0f, -240.0f / (320.0f / std::tan(0.6108118f)), -1.0f};
    VxMatrix m;
    vxIdentityMatrix(&m);
    vxRotateX(&m, camera->angleX);
    VxVector turned{};
    vxTransformPoint(&m, &turned, &probe);
    return height > y + turned.y ? 1 : 0;
}
