// Stage 26's room zones, the zone visibility of the patrol robots and the
// pool heights (see stg26_zones.h).
#include "src/stg26/stg26_zones.h"

#include "src/camera/camera.h"
#include "src/kernel/task.h"
#include "src/land/land.h"
#include "src/player/player.h"

namespace {

constexpr uint32_t Bit(int n) { return 1u << n; }

// The zones seen from each screen zone: {screen zone bit, the bits seen}.
struct ZoneSight {
    uint32_t screen;
    uint32_t seen;
};
constexpr ZoneSight kZoneSights[] = {
    {Bit(1), Bit(1) | Bit(26) | Bit(27)},
    {Bit(2), Bit(2) | Bit(29) | Bit(28)},
    {Bit(3), Bit(3) | Bit(27) | Bit(29)},
    {Bit(21), Bit(21) | Bit(25) | Bit(24)},
    {Bit(24), Bit(24) | Bit(21) | Bit(26)},
    {Bit(25), Bit(25) | Bit(28) | Bit(21)},
    {Bit(26), Bit(26) | Bit(24) | Bit(1)},
    {Bit(27), Bit(27) | Bit(1) | Bit(3)},
    {Bit(28), Bit(28) | Bit(2) | Bit(25)},
    {Bit(29), Bit(29) | Bit(3) | Bit(2)},
    {Bit(30), Bit(3)},
};

uint32_t SeenFrom(uint32_t screenZone) {
    for (const ZoneSight& row : kZoneSights)
        if (row.screen == screenZone) return row.seen;
    return 0;  // zones 22 and 23 (and a word of no zone) see nothing
}

}  // namespace

uint32_t GetStage26Zone(const VxVector& point) {
    const float x = point.x, z = point.z;
    if (z >= 1500.0f) return x < 30.0f ? Bit(22) : Bit(23);
    if (z >= 1120.0f) {
        if (x < -200.0f) return Bit(24);
        return x < 200.0f ? Bit(21) : Bit(25);
    }
    if (x < -600.0f) return Bit(1);
    if (x >= 600.0f) return Bit(2);
    if (x < -260.0f) return z >= 800.0f ? Bit(26) : Bit(27);
    if (x >= 260.0f) return z >= 800.0f ? Bit(28) : Bit(29);
    return z >= 325.0f ? Bit(30) : Bit(3);
}

int32_t IsVisibleFromPlayerZone(const Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return 0;
    const ObjectWork* player = PlayerObjectWorks[0];
    if (player == nullptr) return 0;
    const VxVector& p = task->objectWork->pos;
    const float dx = p.x - player->pos.x, dy = p.y - player->pos.y, dz = p.z - player->pos.z;
    if (dx * dx + dy * dy + dz * dz > kStage26VisibleRange * kStage26VisibleRange) return 0;
    return (SeenFrom(LandVisibilityMask[0]) & GetStage26Zone(p)) != 0 ? 1 : 0;
}

float GetStage26WaterHeight() {
    const CameraState* camera = CameraStates[CurrentViewportIndex == 1 ? 1 : 0];
    if (camera == nullptr) return kStage26NoWater;
    const float x = camera->eye.x, z = camera->eye.z;
    if (-60.0f < x && x <= 60.0f && 230.0f < z && z <= 390.0f) return 60.0f;
    if (-145.0f < x && x <= 145.0f && 20.0f < z && z <= 230.0f) return 10.0f;
    return kStage26NoWater;
}
