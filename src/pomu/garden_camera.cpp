#include "src/pomu/garden_camera.h"

#include <cmath>
#include <cstring>

#include "src/camera/camera.h"
#include "src/kernel/memory.h"
#include "src/land/c_colli.h"
#include "src/player/move_work.h"
#include "src/player/player.h"
#include "src/player/player_input.h"
#include "src/pomu/pomu_standins.h"
#include "src/pomu/stg_odekake/odekake_machine.h"

Task* NormalCameraTask = nullptr;
Task* CameraManagerTask = nullptr;
NormalCameraWork FixedCameraRecord = {};

namespace {

// Two spheres round the eye: the land keeps the eye out of walls through the
// move work; these keep objects from passing through it.
const CollisionShape kGardenCameraShapes[2] = {
    {0, kShapeSphere, 0x00, 0, kShapeGivesNoHit, {0.0f, 0.0f, 0.0f}, 2.0f, 0.0f, 0.0f, 0, 0, 0},
    {0, kShapeSphere, 0x00, 0, kShapeGivesNoHit, {0.0f, -2.0f, 0.0f}, 1.5f, 0.0f, 0.0f, 0, 0, 0},
};
constexpr int32_t kGardenCameraClass = 5;

void GardenCameraStandInGroundStep(Task* task) {
    CallGardenStandIn(kStandInGroundStep);
    MoveCheckLand(task);
}

int32_t g_gardenCameraLayer = -1;  // the manager's layer, -1 none
int32_t g_gardenCameraNumber = 0;  // the camera the layer was put on

// Copies the current record into the camera's work.
void GardenCameraUserLayer(CameraBlock*, CameraLayer*) {
    const NormalCameraWork* source = NormalCameraWorkOf(NormalCameraTask);
    if (source == nullptr) source = &FixedCameraRecord;
    CameraWork& w = CameraWorkRecord;
    std::memset(&w, 0, sizeof w);
    w.resolveKind = int32_t(source->view);
    w.collision = 0;
    w.lookAround = 0;
    w.eye = source->object.pos;
    w.angleX = source->object.ang.x;
    w.angleY = source->object.ang.y;
    w.angleZ = source->object.ang.z;
    w.target = source->target;
    w.distance = source->further;
}

void CameraManagerDestructor(Task* task) {
    if (CameraManagerTask != task) return;
    CameraManagerTask = nullptr;
    if (g_gardenCameraLayer >= 0) CameraReleaseLayer(CameraGetTopLayer(g_gardenCameraNumber), g_gardenCameraNumber);
    g_gardenCameraLayer = -1;
}

VxVector TurnedOffset(const VxVector& o, int32_t angle) {
    VxMatrix m;
    vxIdentityMatrix(&m);
    vxRotateY(&m, angle);
    VxVector out{};
    vxTransformVector(&o, &out, &m);
    return out;
}

}  // namespace

void (*NormalCameraGroundStep)(Task* task) = GardenCameraStandInGroundStep;

NormalCameraWork* NormalCameraWorkOf(Task* task) {
    return task != nullptr ? reinterpret_cast<NormalCameraWork*>(task->objectWork) : nullptr;
}

Task* AL_CreateNormalCamera() {
    if (NormalCameraTask != nullptr) return NormalCameraTask;
    Task* task = CreateTask(2, AL_NormalCameraExecutor, "AL_NormalCameraExecutor");
    if (task == nullptr) return nullptr;
    // The record in the object-work slot, behind the memory manager's tag.
    auto* work = static_cast<NormalCameraWork*>(CallocTagged(1, sizeof(NormalCameraWork), "alcam", 1));
    if (work == nullptr) {
        FreeTask(task);
        return nullptr;
    }
    if (task->objectWork != nullptr) FreeTaskWorkSlot(task, &task->objectWork);
    task->objectWork = &work->object;
    task->destructor = AL_NormalCameraDestructor;
    CollisionInit(task, kGardenCameraShapes, 2, kGardenCameraClass);
    const PlayerWork* player = PlayerWorks[0];
    const bool tall = player != nullptr && player->characterId == kCameraTallCharacter;
    work->lookHeight = tall ? kCameraTallLookHeight : kCameraLookHeight;
    work->heldLookHeight = tall ? kCameraTallHeldLookHeight : kCameraHeldLookHeight;
    work->eyeHeight = tall ? kCameraTallEyeHeight : kCameraEyeHeight;
    work->follow = kCameraFollowFactor;
    if (MoveWork* move = CreateMoveWork(task); move != nullptr) {
        move->wallRadius = 5.0f;
        move->probeHeight = 1.0f;
        move->footOffset = -3.0f;
        move->gravity = 0.0f;
    }
    NormalCameraTask = task;
    work->state = 0;
    return task;
}

void AL_NormalCameraDestructor(Task* task) {
    if (NormalCameraTask == task) NormalCameraTask = nullptr;
}

void AL_NormalCameraExecutor(Task* task) {
    NormalCameraWork* w = NormalCameraWorkOf(task);
    const ObjectWork* player = PlayerObjectWorks[0];
    if (w == nullptr || player == nullptr) return;
    MoveWork* move = GetMoveWork(task);
    const VxVector p = player->pos;
    VxVector& eye = w->object.pos;
    // 1. The first frame places the eye behind the player, near.
    if (w->object.action == 0) {
        const int32_t a = 0x4000 - player->ang.y;
        eye = {p.x - kCameraFirstDistance * vxSin(a), p.y + w->eyeHeight, p.z - kCameraFirstDistance * vxCos(a)};
        w->goal = eye;
        w->object.action = 1;
    }
    // 2. The offset from the player, 25 away, swung by the buttons.
    VxVector o{w->goal.x - p.x, 0.0f, w->goal.z - p.z};
    vxNormalize(&o);
    o = {o.x * kCameraDistance, 0.0f, o.z * kCameraDistance};
    const uint32_t held = ControlRecords[0].held;
    if ((held & kCameraSwingLeft) != 0) o = TurnedOffset(o, -kCameraSwingStep);
    if ((held & kCameraSwingRight) != 0) o = TurnedOffset(o, kCameraSwingStep);
    const bool machine =
        OdekakeMachineAttention != 0 && OdekakeMachineTask != nullptr && OdekakeMachineTask->objectWork != nullptr;
    // 3. The target.
    const PlayerWork* pw = PlayerWorks[0];
    if (player->action == 23 || player->action == 34) {
        VxVector f = p;
        if (pw != nullptr && pw->attachedObject != nullptr && pw->attachedObject->objectWork != nullptr)
            f = pw->attachedObject->objectWork->pos;
        w->target.x += (f.x - w->target.x) * 0.04f;
        w->target.y += (f.y + w->heldLookHeight - w->target.y) * 0.04f;
        w->target.z += (f.z - w->target.z) * 0.04f;
    } else if (machine) {
        const VxVector& mp = OdekakeMachineTask->objectWork->pos;
        w->target.x += (mp.x - w->target.x) * 0.04f;
        w->target.y += (mp.y + 10.0f - w->target.y) * 0.04f;
        w->target.z += (mp.z - w->target.z) * 0.04f;
    } else {
        w->target.x += (p.x - w->target.x) * 0.4f;
        w->target.y += (p.y + w->lookHeight - w->target.y) * 0.2f;
        w->target.z += (p.z - w->target.z) * 0.4f;
    }
    // 4. The goal.
    if (machine) {
        const ObjectWork* mo = OdekakeMachineTask->objectWork;
        const int32_t a = mo->ang.y + 0x5800;
        w->goal = {mo->pos.x + 37.0f * vxSin(a), mo->pos.y + 12.0f, mo->pos.z + 37.0f * vxCos(a)};
    } else {
        w->goal = {p.x + o.x, p.y + w->eyeHeight, p.z + o.z};
    }
    // 5. Never below the floor under the camera.
    if (move != nullptr && move->surfaces[kMoveFloor].found != 0) {
        const float lowest = move->surfaces[kMoveFloor].value + 2.5f;
        if (w->goal.y < lowest) w->goal.y = lowest;
    }
    // 6. The follow factor.
    const uint16_t flags = move != nullptr ? move->flags : 0;
    const bool wall = (flags & kMoveTouchWall) != 0;
    if (wall) w->follow = 0.02f;
    else if (OdekakeMachineAttention != 0) w->follow = 0.05f;
    else w->follow = std::fmin(w->follow + 0.01f, kCameraFollowFactor);
    // 7. The step, slow upward on the ground unless far below.
    const float rise = w->goal.y - eye.y;
    const float dy = ((flags & kMoveOnGround) != 0 && rise < 30.0f) ? rise * 0.01f : rise * 0.1f;
    VxVector s{(w->goal.x - eye.x) * w->follow, dy, (w->goal.z - eye.z) * w->follow};
    // 8. At most 3 a frame.
    float length = std::sqrt(s.x * s.x + s.y * s.y + s.z * s.z);
    if (length > kCameraMaxStep) {
        const float k = kCameraMaxStep / length;
        s = {s.x * k, s.y * k, s.z * k};
        length = kCameraMaxStep;
    }
    eye = {eye.x + s.x, eye.y + s.y, eye.z + s.z};
    // 9. At rest the ground step is skipped.
    if (w->settled != 0) {
        if (length > 0.01f || wall) w->settled = 0;
    } else {
        if (length < 0.005f && !wall) w->settled = 1;
        if (NormalCameraGroundStep != nullptr) NormalCameraGroundStep(task);
    }
    // 10.
    CollisionRegister(task);
}

Task* ALCAM_CreateCameraManager() {
    if (CameraManagerTask != nullptr) return CameraManagerTask;
    Task* task = CreateTask(2, ALCAM_CameraManagerExecutor, "ALCAM_CameraManagerExecutor");
    if (task == nullptr) return nullptr;
    if (task->objectWork == nullptr) task->objectWork = AllocObjectWork();
    if (task->objectWork == nullptr) {
        FreeTask(task);
        return nullptr;
    }
    task->display = EmptyFunction;
    task->destructor = CameraManagerDestructor;
    CameraManagerTask = task;
    const int32_t camera = CameraCurrent >= 0 && CameraCurrent < kCameraCount ? CameraCurrent : 0;
    const int32_t layer = CameraGetTopLayer(camera) + 1;
    g_gardenCameraNumber = camera;
    g_gardenCameraLayer = CameraSetUserMode(camera, layer, GardenCameraUserLayer) != nullptr ? layer : -1;
    return task;
}

void ALCAM_CameraManagerExecutor(Task* task) {
    if (task != nullptr && task->objectWork != nullptr) ++task->objectWork->spare;
}
