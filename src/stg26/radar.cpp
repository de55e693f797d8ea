#include "src/stg26/radar.h"

#include <cmath>

#include "platform/crt.h"
#include "port/shell_state.h"
#include "port/vx_chunk.h"
#include "port/vx_screen2d.h"
#include "port/vx_texlist.h"
#include "src/kernel/fade.h"
#include "src/kernel/world_freeze.h"
#include "src/player/player.h"
#include "src/sound/sound.h"
#include "src/stg26/hiding.h"
#include "src/stg26/robot.h"

namespace stg26 {

FogRadarState FogRadar = {};
Task* FogRadarTask = nullptr;

namespace {

constexpr float kRadarFar = 99999.0f;
constexpr float kRadarTouchSquared = 0.025f;
constexpr float kRadarTintScale = 0.333f;
// The top six bits of the render state's attribute word: added for the tint,
// source alpha over inverse source alpha after it.
constexpr uint32_t kRadarTintBlend = 0x24000000u;
constexpr uint32_t kRadarAfterBlend = 0x94000000u;

void SetBlendBits(uint32_t bits) {
    if (vxRenderState != nullptr) vxRenderState->materialB = (vxRenderState->materialB & 0x03FFFFFFu) | bits;
}

void RadarDestroy(Task* task) {
    if (FogRadarTask == task) FogRadarTask = nullptr;
}

// The mode of this frame: true with a colour and speed, false to fade out.
bool ChooseRadarMode(float nearest, bool alert, bool alarm, uint32_t* colour, float* speed) {
    if (RobotStageLost() || (!alert && !alarm && RobotHardMission())) return false;
    if (alert || alarm) {
        *colour = kRadarRed;
        *speed = 2.0f;
        return true;
    }
    if (nearest < kRadarNearRange) {
        *colour = kRadarGreen;
        *speed = 2.0f;
        return true;
    }
    if (nearest < kRadarFarRange) {
        *colour = kRadarGreen;
        *speed = 1.0f;
        return true;
    }
    return false;
}

}  // namespace

uint16_t& FogRadarLevel(Task* task) { return task->objectWork->spare; }
uint8_t& FogRadarFalling(Task* task) { return task->objectWork->nextAction; }

Task* CreateFogRadar() {
    for (int32_t i = 0; i < 2; ++i) {
        PatrolRobots.robots[i] = nullptr;
        PatrolRobots.robotTasks[i] = nullptr;
    }
    FogRadar.on = 0;
    Task* task = CreateTaskWithWorks(kTaskWorkObject, 3, &FogRaderExec, "FogRaderExec");
    if (task == nullptr) return nullptr;
    task->display3 = &FogRadarDisplay;
    task->destructor = &RadarDestroy;
    FogRadarLevel(task) = 0;
    FogRadarFalling(task) = 0;
    FogRadarTask = task;
    return task;
}

void FogRaderExec(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    bool alert = false, alarm = false;
    for (const RobotWork* r : PatrolRobots.robots) {
        if (r == nullptr) continue;
        alert = alert || r->state == kRobotPursue;
        alarm = alarm || r->state == kRobotAlarm;
    }
    const ObjectWork* player = PlayerObjectWorks[0];
    float m = kRadarFar;
    float d[2] = {kRadarFar, kRadarFar};
    for (int32_t i = 0; i < 2; ++i) {
        const RobotWork* r = PatrolRobots.robots[i];
        // Only robots that exist count.
        if (r == nullptr) continue;
        if (player != nullptr) {
            const VxVector& p = PatrolRobots.positions[i];
            const float dx = p.x - player->pos.x, dy = p.y - player->pos.y, dz = p.z - player->pos.z;
            const float squared = dx * dx + dy * dy + dz * dz;
            d[i] = squared < kRadarTouchSquared ? 0.0f : std::sqrt(squared);
        }
        if (r->visible != 0) m = std::fmin(m, d[i]);
        if (r->cooldown > 0) m = std::fmax(m, kRadarNearRange);
    }

    uint16_t& level = FogRadarLevel(task);
    uint8_t& falling = FogRadarFalling(task);
    uint32_t colour = 0;
    float speed = 0.0f;
    if (ChooseRadarMode(m, alert, alarm, &colour, &speed)) {
        FogRadar.colour = colour;
        FogRadar.speed = speed;
        FogRadar.on = 1;
    } else if (level == 0) {
        FogRadar.colour = 0;
        FogRadar.on = 0;
        return;
    } else if (FogRadar.on == 0) {
        return;
    }

    const float s = FogRadar.speed;
    if (falling == 0) {
        int32_t next = crt::FloatToInt(float(level) + s);
        if (next >= kRadarPulseTop) {
            next = kRadarPulseTop;
            falling = 1;
        }
        level = uint16_t(next < 0 ? 0 : next);
    } else if (s >= float(level)) {
        level = 0;
        falling = 0;
    } else {
        level = uint16_t(crt::FloatToInt(float(level) - s));
    }

    if (s == 0.0f || RobotStageLost()) return;
    const int32_t period = crt::FloatToInt(2.0f / std::fabs(s) * 30.0f);
    if (period <= 0 || StageFrameCounter % uint32_t(period) != 0) return;
    int32_t nearer = PatrolRobots.robots[0] != nullptr ? 0 : 1;
    if (PatrolRobots.robots[0] != nullptr && PatrolRobots.robots[1] != nullptr && d[1] < d[0]) nearer = 1;
    if (PatrolRobots.robots[nearer] == nullptr) return;
    const int32_t volume =
        HideLightStates.state[0] != 0 || HideColiStates.state[0] != 0 ? kRadarHiddenBeepVolume : kRadarBeepVolume;
    PlaySoundEffectTimedAt(SoundOwnerKey(task) + 3u, &PatrolRobots.positions[nearer], kRadarBeepEffect, 1, volume, 30);
}

void FogRadarDisplay(Task* task) {
    if (task == nullptr || task->objectWork == nullptr || FogRadar.on == 0) return;
    const float b = float(FogRadarLevel(task)) / float(kRadarPulseTop) * kRadarTintScale;
    const uint32_t c = FogRadar.colour;
    const uint32_t alpha = uint32_t(crt::FloatToInt(255.0f * b)) & 0xFFu;
    const uint32_t red = uint32_t(crt::FloatToInt(float((c >> 16) & 0xFFu) * b)) & 0xFFu;
    const uint32_t green = uint32_t(crt::FloatToInt(float((c >> 8) & 0xFFu) * b)) & 0xFFu;
    const uint32_t blue = uint32_t(crt::FloatToInt(float(c & 0xFFu) * b)) & 0xFFu;
    const uint32_t argb = alpha << 24 | red << 16 | green << 8 | blue;
    const float sx = ScreenWidth / 640.0f, sy = ScreenHeight / 480.0f;
    const float right = sx * 640.0f, bottom = sy * 480.0f;
    const float left = sy != 0.0f ? -(sx / sy - 1.0f) * 320.0f : 0.0f;
    const VxScreenVertexColored corners[4] = {{left, 0.0f, ScreenFadeDepth, argb},
                                              {right, 0.0f, ScreenFadeDepth, argb},
                                              {left, bottom, ScreenFadeDepth, argb},
                                              {right, bottom, ScreenFadeDepth, argb}};
    SetBlendBits(kRadarTintBlend);
    vxDrawPolygon2D(1, 4, corners);
    for (float& v : VxColorOverride) v = 0.0f;
    SetBlendBits(kRadarAfterBlend);
}

}  // namespace stg26
