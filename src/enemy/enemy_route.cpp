#include "src/enemy/enemy_route.h"

#include <cmath>

#include "platform/crt.h"
#include "port/vx_angle.h"
#include "port/vx_math.h"
#include "src/land/pathctrl.h"

namespace {

constexpr float kLegStep = 40.0f;          // the longest straight step between points
constexpr float kTurnStepDegrees = 12.0f;  // the largest heading change between points
constexpr float kBankRadians = 0.45f;      // the roll in a turn

struct RouteBuilder {
    PathPoint* out;
    int32_t capacity;
    int32_t count = 0;
    VxVector pos{0.0f, 0.0f, 0.0f};
    float heading = 0.0f;  // radians, 0 along +x, positive toward -z

    void Emit(float bank) {
        if (count >= capacity) return;
        // The up vector tilted toward the turn's centre (the left for a
        // positive bank), as the tilt angles of a path point.
        const float cx = -std::sin(heading), cz = -std::cos(heading);
        const float t = std::tan(bank);
        VxVector up = {cx * t, 1.0f, cz * t};
        PathSafeNormalize(&up);
        PathPoint& p = out[count++];
        p.angleX = int16_t(crt::FloatToInt(std::asin(up.z) * kRadiansToAngleF));
        p.angleY = int16_t(crt::FloatToInt(-std::atan2(up.x, up.y) * kRadiansToAngleF));
        p.length = 0.0f;
        p.position = pos;
    }
    void Straight(float length, float climb) {
        const int steps = int(std::ceil(length / kLegStep));
        const float ds = length / float(steps);
        for (int i = 0; i < steps; ++i) {
            pos.x += std::cos(heading) * ds;
            pos.z -= std::sin(heading) * ds;
            pos.y += climb * ds;
            Emit(0.0f);
        }
    }
    void Leg(const FlightLeg& leg) {
        if (leg.turn == 0.0f) {
            Straight(leg.length, leg.climb);
            return;
        }
        const float sweep = std::fabs(leg.turn);
        const float side = leg.turn > 0.0f ? 1.0f : -1.0f;
        const int steps = int(std::ceil(sweep / kTurnStepDegrees));
        const float da = sweep / float(steps) * float(kVxPi) / 180.0f;
        const float chord = 2.0f * leg.length * std::sin(da * 0.5f);
        for (int i = 0; i < steps; ++i) {
            const float mid = heading + side * da * 0.5f;
            pos.x += std::cos(mid) * chord;
            pos.z -= std::sin(mid) * chord;
            pos.y += leg.climb * chord;
            heading += side * da;
            Emit(i + 1 < steps ? side * kBankRadians : 0.0f);
        }
    }
};

}  // namespace

int32_t BuildFlightRoute(const FlightLeg* legs, int32_t legCount, float endSpur, PathPoint* points, int32_t capacity,
                         PathRecord* record) {
    RouteBuilder b{points, capacity};
    b.Emit(0.0f);
    for (int32_t i = 0; i < legCount; ++i) b.Leg(legs[i]);
    if (endSpur > 0.0f) b.Straight(endSpur, 0.0f);
    float total = 0.0f;
    for (int32_t i = 0; i + 1 < b.count; ++i) {
        const VxVector& a = points[i].position;
        const VxVector& c = points[i + 1].position;
        const float dx = c.x - a.x, dy = c.y - a.y, dz = c.z - a.z;
        points[i].length = std::sqrt(dx * dx + dy * dy + dz * dz);
        total += points[i].length;
    }
    record->kind = 1;
    record->count = int16_t(b.count);
    record->totalLength = total;
    record->points = points;
    record->control = nullptr;
    return b.count;
}
