#include "src/player_carry.h"

#include <cmath>

#include "platform/crt.h"
#include "port/vx_math.h"
#include "src/c_colli.h"
#include "src/camera/camera.h"
#include "src/player_actions.h"
#include "src/player_input.h"
#include "src/player_physics.h"
#include "src/stage_clear.h"

namespace {

constexpr uint16_t kContactHeld = 0x0200;
constexpr float kAngleUnitsPerRadian = 10430.378f;

bool IsThrowMotion(int16_t motion) { return (motion >= 49 && motion <= 52) || motion == 73; }

VxVector Add(const VxVector& a, const VxVector& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
VxVector Scale(const VxVector& a, float s) { return {a.x * s, a.y * s, a.z * s}; }

}  // namespace

void CheckPlayerCarriedObject(ObjectWork* object, PlayerWork* work) {
    if (object == nullptr || work == nullptr || work->carriedObject == nullptr) return;
    if ((GetPlayerContactObjectFlags(work, object) & kContactHeld) != 0) return;
    const CollisionRecord* record = object->collision;
    if (record != nullptr && record->hits[0].partner != nullptr && record->hits[0].partner == work->carriedObject)
        return;
    DropPlayerCarriedObject(object, work);
    if (work->carriedObject != nullptr) return;
    if ((object->flags & (kPlayerFlagOnGround | kPlayerFlagHeld)) != 0) {
        SetPlayerStandAction(object, work, PlayerVelocityWorks[work->playerNumber & 7]);
    } else {
        object->action = kActionFall;
        work->motion.requested = 15;
    }
}

void PlaceCarriedObjectAtHands(PlayerWork* work, ObjectWork* object) {
    if (work == nullptr || object == nullptr || work->carriedObject == nullptr) return;
    if ((GetPlayerContactObjectFlags(work, object) & kContactHeld) == 0) return;
    ObjectWork* carried = work->carriedObject->objectWork;
    if (carried == nullptr) return;
    const VxVector* nodes = work->draw.nodes;
    if (IsThrowMotion(work->motion.requested)) {
        carried->pos = Add(Add(nodes[0], Scale(nodes[kBodyPointFirstDirection0], 2.5f)),
                           Scale(nodes[kBodyPointSecondDirection0], 1.2f));
        return;
    }
    VxVector position = Scale(Add(nodes[0], nodes[1]), 0.5f);
    const VxVector sum = Add(nodes[kBodyPointSecondDirection0], nodes[kBodyPointSecondDirection1]);
    const float length = std::sqrt(sum.x * sum.x + sum.y * sum.y + sum.z * sum.z);
    if (length > 0.0f) position = Add(position, Scale(sum, 1.2f / length));
    carried->pos = position;
}

void MovePlayerFreely(ObjectWork* object, PlayerWork* work) {
    if (object == nullptr || work == nullptr) return;
    const int32_t player = work->playerNumber & 7;
    const ControlRecord& control = ControlRecords[player];
    if ((control.pressed & input_bits::kB) != 0) {
        PlacePlayerAtStart(player);
        return;
    }
    const int32_t x = control.stickX, y = control.stickY;
    if (x >= -14 && x <= 14 && y >= -14 && y <= 14) return;
    if ((control.held & input_bits::kX) != 0) {
        object->pos.y -= float(y > 0 ? 1 : (y < 0 ? -1 : 0)) * 5.0f;
        return;
    }
    int32_t yaw = 0;
    CameraAnglesForPlayer(player, nullptr, &yaw);
    const int32_t stickAngle = crt::FloatToInt(std::atan2(float(y), float(x)) * kAngleUnitsPerRadian);
    const int32_t heading = -yaw - stickAngle;
    object->pos.x += vxCos(heading) * 5.0f;
    object->pos.z += vxSin(heading) * 5.0f;
}
