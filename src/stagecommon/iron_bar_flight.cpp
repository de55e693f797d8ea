// The iron bars' shared formulas: see iron_bar_flight.h.
#include "src/stagecommon/iron_bar_flight.h"

#include <cmath>
#include <cstring>

#include "platform/crt.h"
#include "port/vx_angle.h"
#include "port/vx_motion.h"
#include "src/camera/camera.h"
#include "src/player/key_anim.h"
#include "src/player/player.h"
#include "src/player/playersub.h"

VxVector IronBarCameraTarget[2] = {};
float IronBarCameraProgress[2] = {};

namespace {

constexpr float kIronBarCameraReach = 50.0f;

}  // namespace

bool ComputeIronBarThrow(const VxVector& bar, const VxVector& landing, float gravity, IronBarThrow* out) {
    if (!(gravity > 0.0f) || out == nullptr) return false;
    const float y0 = bar.y > landing.y ? bar.y : landing.y;
    const float dx = landing.x - bar.x, dz = landing.z - bar.z;
    const float d = std::sqrt(dx * dx + dz * dz);
    const float apex = 0.3f * d + 20.0f + y0;
    const float t1 = std::sqrt(std::fabs(apex - bar.y) * 2.0f / gravity);
    const float t2 = std::sqrt(std::fabs(apex - landing.y) * 2.0f / gravity);
    const float total = t1 + t2;
    out->velocityX = dx / total;
    out->velocityY = t1 * gravity;
    out->velocityZ = dz / total;
    out->launchAngle = crt::FloatToInt(std::atan2(out->velocityY, out->velocityX) * kRadiansToAngle2PlacesF);
    out->heading = crt::FloatToInt(std::atan2(dx, dz) * kRadiansToAngle2PlacesF);
    out->riseFrames = crt::FloatToInt(t1);
    out->fallFrames = crt::FloatToInt(t2);
    out->totalFrames = crt::FloatToInt(total);
    return true;
}

bool IronBarInWindow(int32_t launchAngle, int32_t swingAngle, bool backwards, int32_t* offset) {
    const uint32_t w = static_cast<uint32_t>(launchAngle - swingAngle) & 0xFFFFu;
    const uint32_t first = backwards ? 1u : 0x5557u, last = backwards ? 0x5554u : 0xAAAAu;
    if (offset != nullptr) *offset = static_cast<int32_t>(w) - static_cast<int32_t>(first);
    return w >= first && w <= last;
}

float IronBarSwingSpeed(float riderSpeed) {
    const float s = riderSpeed / 62.8f * 360.0f + 3.0f;
    return s < 10.0f ? s : 10.0f;
}

float IronBarGravity() {
    const PlayerWork* w = PlayerWorks[0];
    if (w != nullptr && w->physics.gravity > 0.0f) return w->physics.gravity;
    return PlayerPhysicsTable[0].gravity;
}

void IronBarRiderAngles(const VxMatrix& m, ObjectWork* rider) {
    int32_t x = 0, y = 0, z = 0;
    MatrixToAnglesZXY(&m, &x, &y, &z);
    rider->ang.x = x;
    rider->ang.y = 0x8000 - y;
    rider->ang.z = z;
}

float IronBarMotionFrames(const PlayerWork* pw) {
    const PlayerMotionControl& c = pw->motion;
    if (c.rows == nullptr || c.current < 0) return 0.0f;
    const int16_t slot = c.rows[c.current].motionSlot;
    if (slot < 0 || slot >= kCharacterMotionCount) return 0.0f;
    const VxMotion* motion = CharacterMotionTable[slot].motion;
    return motion != nullptr ? static_cast<float>(motion->frameCount) : 0.0f;
}

float IronBarSwingFrame(int32_t swingAngle, float frames) {
    if (frames < 1.0f) return 0.0f;
    return static_cast<float>(swingAngle & 0xFFFF) / 65535.0f * (frames - 1.0f);
}

void IronBarFlightCamera(CameraBlock* block, CameraLayer*) {
    int32_t camera = 0;
    for (int32_t i = 0; i < kCameraCount; ++i)
        if (&CameraBlocks[i] == block) camera = i;
    const int32_t p = camera & 1;
    const VxVector target = IronBarCameraTarget[p];
    const float k = IronBarCameraProgress[p];
    float ox = block->state.eye.x - target.x, oz = block->state.eye.z - target.z;
    const float h = std::sqrt(ox * ox + oz * oz);
    if (h > kIronBarCameraReach) {
        ox *= kIronBarCameraReach / h;
        oz *= kIronBarCameraReach / h;
    }
    CameraWork& w = CameraWorkRecord;
    std::memset(&w, 0, sizeof w);
    w.eye = {target.x + ox, target.y - 30.0f * vxCos(crt::FloatToInt(k * kHalfTurnAngleF)), target.z + oz};
    w.target = target;
    w.resolveKind = 0;
    w.collision = 1;
}
