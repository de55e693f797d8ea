// The cameras' start-up flag and angle direction: see camera_requests.h.
#include "src/player/camera_requests.h"

#include "port/vx_math.h"

uint8_t CameraStartUpFlag = 0;

void CameraVectorFromAngles(VxVector* v, int32_t angleX, int32_t angleY) {
    const float cx = vxCos(angleX), sx = vxSin(angleX);
    *v = {-cx * vxSin(angleY), sx, -cx * vxCos(angleY)};
}
