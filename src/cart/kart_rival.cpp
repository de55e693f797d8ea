// Rival karts (state 7) and the autopilot: steering towards a lane of the
// course path, random lane changes, the rubber band on slot, laps and rank,
// the per-course tuning, and the return to the path after a fall.
#include <cmath>
#include <cstring>

#include "platform/crt.h"
#include "port/vx_angle.h"
#include "port/vx_math.h"
#include "src/cart/kart.h"
#include "src/cart/kart_mode.h"
#include "src/cart/kart_race.h"
#include "src/kernel/task.h"

float KartRivalSpeedScale = 0.8f;
float KartRivalRankFactor = 0.3f;
float KartRivalChaseBonus = 0.1f;

namespace {

// The headings' factor, 10430.381 in single precision.
constexpr float kRivalRadiansToAngle = kAngleUnitsPerRadianF;
constexpr int32_t kRivalTurnStep = 1092;      // 6 degrees a frame
constexpr int32_t kRivalBrakeWindow = 364;    // 2 degrees
constexpr float kRivalReachSquared = 400.0f;  // 20 units from the target point
constexpr float kRivalLeastSpeed = 0.01f;

int32_t RivalHeadingTo(float dx, float dz) { return crt::FloatToInt(std::atan2(dz, dx) * kRivalRadiansToAngle); }

// A node index taken into the course (0 to length - 1).
int32_t RivalWrapNode(int32_t node, int32_t length) {
    node %= length;
    return node < 0 ? node + length : node;
}

int32_t RivalClampLane(int32_t lane) { return lane < 0 ? 0 : (lane > 3 ? 3 : lane); }

const KartParams& RivalParams(const KartWork* k) {
    const int32_t kind = k->spawn.kind >= 0 && k->spawn.kind < kKartKinds ? k->spawn.kind : 0;
    return KartParamRows[kind];
}

// The heading follows the velocity when it moves by half a unit or more.
void RivalFaceMotion(ObjectWork* ow, const VxVector& v) {
    if (std::fabs(v.x) < 0.5f && std::fabs(v.z) < 0.5f) return;
    ow->ang.y = (-0x4000 - crt::FloatToInt(std::atan2(v.z, v.x) * kRivalRadiansToAngle)) & 0xFFFF;
}

}  // namespace

void SetRivalTuning(int32_t courseType, const uint8_t* memoryCourse) {
    switch (courseType) {
        case 2: KartRivalSpeedScale = 0.98f; break;
        case 3: KartRivalSpeedScale = 0.93f; break;
        case 4:
            KartRivalSpeedScale = 0.9f;
            KartRivalChaseBonus = 0.2f;
            break;
        case 5: {
            // The supplied record must hold its 72 bytes.
            if (memoryCourse == nullptr) break;
            if (memoryCourse == KartMemoryCourseInput.record &&
                KartMemoryCourseInput.recordSize < kKartMemoryRecordSize)
                break;
            const size_t at = KartMode.variantFlag == 1 ? 52 : 40;
            float tuning[3];
            std::memcpy(tuning, memoryCourse + at, sizeof tuning);
            KartRivalSpeedScale = tuning[0];
            KartRivalRankFactor = tuning[1];
            KartRivalChaseBonus = tuning[2];
            std::memcpy(&KartParamRows[8], memoryCourse, sizeof(KartParams));
            break;
        }
        default: break;
    }
}

float RivalSpeedCap(int32_t slot, int32_t laps, int32_t rank) {
    const float chase = rank > 1 ? KartRivalChaseBonus : 0.0f;
    return (static_cast<float>(5 - slot) * 0.5f + 10.0f + static_cast<float>(2 - laps) * 0.2f +
            static_cast<float>(rank) * KartRivalRankFactor + chase) *
           KartRivalSpeedScale;
}

void DriveRivalKart(Task* kart) {
    KartWork* k = KartWorkOf(kart);
    if (k == nullptr || kart->objectWork == nullptr) return;
    const int32_t length = KartCoursePath.nodeCount;
    if (length <= 0 || KartCoursePath.nodes == nullptr) return;
    ObjectWork* ow = kart->objectWork;
    const KartParams& p = RivalParams(k);

    k->targetNode = RivalWrapNode(k->targetNode, length);
    k->targetLane = RivalClampLane(k->targetLane);
    const float* target = KartCoursePath.nodes[k->targetNode].lane[k->targetLane];
    const float dx = target[0] - ow->pos.x, dz = target[1] - ow->pos.z;
    const int32_t h = RivalHeadingTo(dx, dz);

    // The rubber band: accelerate while facing the target, up to the cap;
    // brake while turning.
    const float cap = RivalSpeedCap(k->slot, k->laps, k->rank);
    const int16_t off = static_cast<int16_t>(k->heading - h);
    if (off > -kRivalBrakeWindow && off < kRivalBrakeWindow) {
        k->speed += p.accel;
        if (k->speed > cap) k->speed = cap;
    } else {
        k->speed += p.brake;
        if (k->speed < kRivalLeastSpeed) k->speed = kRivalLeastSpeed;
    }

    const int16_t turn = static_cast<int16_t>(h - k->heading);
    if (turn >= -kRivalTurnStep && turn <= kRivalTurnStep) k->heading = h;
    else k->heading = static_cast<int16_t>(k->heading + (turn < 0 ? -kRivalTurnStep : kRivalTurnStep));

    ow->pos.x += vxCos(k->heading) * k->speed;
    ow->pos.z += vxSin(k->heading) * k->speed;
    ow->pos.y += k->velocity.y - p.gravity;

    if (k->targetNode == k->progress || dx * dx + dz * dz < kRivalReachSquared) {
        k->previousNode = k->targetNode;
        k->previousLane = k->targetLane;
        k->targetNode = k->targetNode + 1 >= length ? 0 : k->targetNode + 1;
        const int32_t r = crt::FloatToInt(static_cast<float>(crt::rand()) / 32768.0f * 5.0f);
        if (r == 0) k->targetLane += 1;
        else if (r == 1) k->targetLane -= 1;
        k->targetLane = RivalClampLane(k->targetLane);
    }
    if (k->ground != 0) k->lastGround = ow->pos;
    ow->ang.y = -0x4000 - k->heading;
}

void ReturnRivalToPath(Task* kart) {
    KartWork* k = KartWorkOf(kart);
    if (k == nullptr || kart->objectWork == nullptr) return;
    const int32_t length = KartCoursePath.nodeCount;
    if (length <= 0 || KartCoursePath.nodes == nullptr) return;
    ObjectWork* ow = kart->objectWork;
    // Near the start the nodes behind wrap round the course's end.
    const int32_t oldTarget = k->targetNode;
    const int32_t node = RivalWrapNode(oldTarget - 5, length);
    const float* at = KartCoursePath.nodes[node].lane[RivalClampLane(k->previousLane)];
    ow->pos.x = at[0];
    ow->pos.z = at[1];
    ow->pos.y = k->lastGround.y + 170.0f;
    k->targetNode = node;
    k->previousNode = RivalWrapNode(oldTarget - 4, length);
    k->velocity.x /= 100.0f;
    k->velocity.z /= 100.0f;
    k->velocity.y = 0.0f;
    k->yawOffset = 0;
    ow->action = 0;
    RivalFaceMotion(ow, k->velocity);
}

void HandKartToAutopilot(Task* kart) {
    KartWork* k = KartWorkOf(kart);
    if (k == nullptr || kart->objectWork == nullptr) return;
    const int32_t length = KartCoursePath.nodeCount;
    k->state = kKartRival;
    k->targetLane = 1;
    k->previousLane = 1;
    k->yawOffset = 0;
    k->spawn.player = 0;
    const float v = vxVectorLength(&k->velocity);
    k->speed = v != 0.0f ? v : 0.1f;
    if (length <= 0 || KartCoursePath.nodes == nullptr) return;
    k->targetNode = RivalWrapNode(k->progress + 2, length);
    k->previousNode = RivalWrapNode(k->progress + 1, length);
    const float* target = KartCoursePath.nodes[k->targetNode].lane[1];
    k->heading = RivalHeadingTo(target[0] - kart->objectWork->pos.x, target[1] - kart->objectWork->pos.z);
}
