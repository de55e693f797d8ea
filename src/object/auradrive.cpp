// Drives dropped by enemies: see auradrive.h.
#include "src/object/auradrive.h"

#include <cmath>

#include "platform/crt.h"
#include "port/vx_angle.h"
#include "port/vx_math.h"
#include "src/kernel/stage_hooks.h"
#include "src/kernel/task.h"
#include "src/kernel/world_freeze.h"
#include "src/land/c_colli.h"
#include "src/land/land.h"
#include "src/land/land_ground.h"
#include "src/land/landcoll.h"
#include "src/object/o_trail.h"
#include "src/object/objects.h"
#include "src/object/plain_box.h"
#include "src/object/set.h"
#include "src/player/player.h"
#include "src/player/player_powerup.h"
#include "src/player/score.h"

Task* LastSpawnedAuraDrive = nullptr;

namespace {

constexpr int32_t kDriveClass = 4;
const CollisionShape kDriveShape = {20, kShapeSphere, 0x70, 12, 0x8000, {0.0f, 0.0f, 0.0f}, 4.0f, 0.0f, 0.0f, 0, 0, 0};

constexpr uint32_t kHeadColours[kAuraDriveColours] = {0x30FFFF00u, 0x3033FF33u, 0x30FF3333u, 0x30C02222u};
constexpr uint32_t kTailColours[kAuraDriveColours] = {0x02FFFF00u, 0x0233FF33u, 0x02FF3333u, 0x02C02222u};
constexpr uint32_t kModelColours[kAuraDriveColours] = {0xFFFFFF00u, 0xFF00FF00u, 0xFFFF0000u, 0xFFCC00FFu};
TrailStyle g_styles[kAuraDriveColours];

int32_t ColourOf(const ObjectWork* o) { return o->character < kAuraDriveColours ? o->character : 0; }

float& AxisComponent(VxVector& v, int32_t axis) { return axis < 2 ? v.x : axis < 4 ? v.y : v.z; }

}  // namespace

const TrailStyle* AuraDriveTrailStyle(int32_t colour) {
    const int32_t c = colour >= 0 && colour < kAuraDriveColours ? colour : 0;
    g_styles[c] = {0, 0.8f, 0.15f, kHeadColours[c], kTailColours[c]};
    return &g_styles[c];
}

uint32_t AuraDriveColour(int32_t colour) {
    return kModelColours[colour >= 0 && colour < kAuraDriveColours ? colour : 0];
}

AuraDriveWork* AuraDriveWorkOf(Task* task) {
    return task != nullptr && task->userWork != nullptr ? reinterpret_cast<AuraDriveWork*>(task->userWork) : nullptr;
}

float GroundHeightAlongGravity(const VxVector* point) {
    const int32_t axis = Gravity.axisCode;
    if (axis == 3) return GetFloorBelow(point->x, point->y, point->z, nullptr);
    LandSurroundQuery q = {};
    q.point = *point;
    FindSurroundingSurfaces(&q);
    const int32_t side = axis ^ 1;  // gravity points against the axis
    if (axis >= 0 && axis < 6 && q.hits[side].found) return q.hits[side].value;
    return (axis & 1) != 0 ? kNoFloor : -kNoFloor;
}

void SpawnAuraDrive(const VxVector* position) {
    LastSpawnedAuraDrive = nullptr;
    if (position == nullptr) return;
    Task* task = CreateTask(2, &AuraDrive, "AuraDrive");
    if (task == nullptr) return;
    task->objectWork = AllocObjectWork();
    if (task->objectWork == nullptr) {
        FreeTask(task);
        return;
    }
    task->objectWork->pos = *position;
    task->objectWork->character =
        static_cast<uint8_t>(crt::FloatToInt(static_cast<float>(crt::rand()) / 32768.0f * 3.9999f));
    LastSpawnedAuraDrive = task;
}

void AuraDrive(Task* task) {
    ObjectWork* o = task->objectWork;
    const VxVector above = {o->pos.x, o->pos.y + 5.0f, o->pos.z};
    o->scale = {GroundHeightAlongGravity(&above), kAuraDriveStartSpeed, 1.0f};
    if (!CollisionInit(task, &kDriveShape, 1, kDriveClass)) {
        task->exec = &FreeTask;
        return;
    }
    task->exec = &AuraDriveExec;
    task->display3 = &DisplayAuraDrive;
    task->destructor = &ReleaseAuraDrive;
    task->userWork = AllocUserWork();
    AuraDriveWork* w = AuraDriveWorkOf(task);
    const auto alloc = reinterpret_cast<AllocTrailHookFn>(StageHooks[1]);
    if (w != nullptr && alloc != nullptr)
        for (Trail*& t : w->trails) t = alloc(AuraDriveTrailStyle(ColourOf(o)), kAuraDriveTrailPoints);
}

void AuraDriveExec(Task* task) {
    if (CheckRangeOutDefault(task)) return;
    ObjectWork* o = task->objectWork;
    const int32_t axis = Gravity.axisCode >= 0 && Gravity.axisCode < 6 ? Gravity.axisCode : 3;
    float& along = AxisComponent(o->pos, axis);
    float& speed = o->scale.y;
    const float ground = o->scale.x;
    const bool up = (axis & 1) != 0;
    if (up) along += speed;
    else along -= speed;
    const bool beyond = up ? along > ground + kAuraDriveGroundMargin : along < ground - kAuraDriveGroundMargin;
    if (speed > 0.0f || beyond) speed -= kAuraDriveGravity;
    o->ang.y += kAuraDriveSpinY;
    o->ang.z += kAuraDriveSpinZ;
    speed *= kAuraDriveSpeedFactor;
    if (o->action == kAuraDriveLying) {
        CollisionResetHitIterator();
        const CollisionHit* hit = CollisionNextPlayerHit(task);
        if (hit != nullptr && hit->partner != nullptr) {
            const int32_t player = GetPlayerNumberOfTask(hit->partner);
            const int32_t p = player >= 0 && player < kPlayerSlotCount ? player : 0;
            AddExtraIcon(static_cast<uint32_t>(kAuraDriveIconBase + ColourOf(o)), p);
            AddPlayerHealth(p, 0.1f);
            AddScore(10);
            o->action = kAuraDriveCollected;
            return;
        }
        if (speed <= 0.0f) CollisionRegister(task);
        return;
    }
    if (o->scale.z > 0.0f) o->scale.z -= kAuraDriveFade;
    else task->exec = &FreeTask;
}

void DisplayAuraDrive(Task* task) {
    const ObjectWork* o = task->objectWork;
    if (o == nullptr || !(o->scale.z > 0.0f)) return;
    const int32_t colour = ColourOf(o);
    const float angle = static_cast<float>(StageFrameCounter * 1024u & 0xFFFFu) * kAngleToRadiansF;
    const float glow = ((std::cos(angle) - 1.0f) * 0.3f + 0.6f) * o->scale.z;
    if (!vxPushMatrix()) return;
    VxMatrix* m = vxCurrentMatrix();
    vxTranslate(m, o->pos.x, o->pos.y, o->pos.z);
    const int32_t axis = Gravity.axisCode;
    if (axis == 0 || axis == 1) vxRotateZ(m, 0x4000);
    else if (axis == 4 || axis == 5) vxRotateX(m, 0x4000);
    vxRotateY(m, o->ang.y);
    vxScale(m, o->scale.z, o->scale.z, o->scale.z);
    vxRotateX(m, kAuraDriveTilt);
    vxRotateY(m, o->ang.y / 2);
    // The drive: a built-in shape of its colour, and its glow around it.
    DrawCarBox(1.5f, 1.0f, 1.5f, AuraDriveColour(colour), 0xFFFFFFFFu);
    const float g = glow < 0.0f ? 0.0f : glow > 1.0f ? 1.0f : glow;
    const uint32_t alpha = static_cast<uint32_t>(crt::FloatToInt(g * 255.0f)) << 24;
    DrawCarBox(2.5f, 1.5f, 2.5f, (AuraDriveColour(colour) & 0x00FFFFFFu) | alpha, 0xFFFFFFFFu);
    vxPopMatrix();
    const auto draw = reinterpret_cast<DrawTrailHookFn>(StageHooks[2]);
    AuraDriveWork* w = AuraDriveWorkOf(task);
    if (draw == nullptr || w == nullptr) return;
    const int32_t view = CurrentViewportIndex == 1 ? 1 : 0;
    VxVector seen;
    vxTransformPoint(vxCurrentMatrix(), &seen, &o->pos);
    if (w->trails[view] != nullptr && -seen.z <= 500.0f) draw(AuraDriveTrailStyle(colour), w->trails[view], &o->pos);
}

void ReleaseAuraDrive(Task* task) {
    AuraDriveWork* w = AuraDriveWorkOf(task);
    if (LastSpawnedAuraDrive == task) LastSpawnedAuraDrive = nullptr;
    if (w == nullptr) return;
    const auto release = reinterpret_cast<FreeTrailHookFn>(StageHooks[3]);
    for (Trail*& t : w->trails) {
        // Without the freeing hook the trail goes back the common way.
        if (t != nullptr) {
            if (release != nullptr) release(AuraDriveTrailStyle(ColourOf(task->objectWork)), t);
            else FreeTrail(nullptr, t);
        }
        t = nullptr;
    }
}
