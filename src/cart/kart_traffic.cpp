// The story courses' traffic: see kart_traffic.h.
#include "src/cart/kart_traffic.h"

#include <cmath>
#include <cstring>
#include <string>

#include "platform/crt.h"
#include "port/qtx_datadll.h"
#include "port/vx_angle.h"
#include "port/vx_chunk.h"
#include "port/vx_immediate.h"
#include "port/vx_object.h"
#include "port/vx_texlist.h"
#include "src/camera/camera.h"
#include "src/cart/kart.h"
#include "src/cart/kart_drive.h"
#include "src/cart/kart_mode.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/memory.h"
#include "src/kernel/say_once.h"
#include "src/kernel/stage_data.h"
#include "src/kernel/task.h"
#include "src/kernel/world_freeze.h"
#include "src/land/c_colli.h"

const KartTrafficPath* KartTrafficPathOverride = nullptr;
VxObject* const* KartCarModelOverride = nullptr;

namespace {

constexpr const char* kTrafficCarSource = "Cart/ModeMain/cartObjCar";
constexpr float kTrafficReachSquared = 2000.0f * 2000.0f;
constexpr uint32_t kTrafficPlainColour = 0xFFE0E0E0u;

// The car's shape: a sphere round its body; it records the karts' touches
// and neither pushes them nor is pushed (a rival drives through).
const CollisionShape kTrafficCarShape = {0, kShapeSphere, 0x20, 0, 0, {0.0f, 8.0f, 0.0f}, 16.0f, 0.0f, 0.0f, 0, 0, 0};

int32_t TrafficTruncate(float value) { return crt::FloatToInt(value); }

VxVector TrafficPoint(const ObstacleCar* c, int32_t node) {
    const float* p = c->path + size_t(node) * 3;
    return {p[0], p[1], p[2]};
}

void TrafficCarDestructor(Task* task) {
    if (task->userWork != nullptr) FreeTaskWorkSlot(task, &task->userWork);
}

// The car model `index` from the override or the stage data, or null.
VxObject* TrafficCarModel(int32_t index) {
    if (index < 0 || index >= kKartCarModels) return nullptr;
    if (KartCarModelOverride != nullptr) return KartCarModelOverride[index];
    const void* model = FindStageTable(StageTable::KartCarModels, index);
    if (model == nullptr) return nullptr;
    if (!DataModuleSpan(model).Holds(sizeof(VxObject))) return nullptr;
    return static_cast<VxObject*>(const_cast<void*>(model));
}

// Any kart of the kart list that a player drives (pad 0 or more).
KartWork* TrafficPlayerKart(Task* partner) {
    if (partner == nullptr) return nullptr;
    for (Task* kart : KartMode.karts) {
        if (kart != partner) continue;
        KartWork* w = KartWorkOf(kart);
        return w != nullptr && w->pad >= 0 ? w : nullptr;
    }
    return nullptr;
}

float TrafficRandom(float scale, float offset) { return crt::Rand01() * scale + offset; }

void TrafficKnock(Task* task, ObstacleCar* c, const VxVector& direction, Task* kart) {
    ObjectWork* o = task->objectWork;
    o->action = kCarFlying;
    o->spare = kKartTrafficFlight;
    for (int32_t& s : c->spin) s = TrafficTruncate(TrafficRandom(10.0f, -5.0f) * kDegreesToAngleF);
    c->velocity.x = direction.x + TrafficRandom(4.0f, -2.0f);
    c->velocity.y = direction.y + TrafficRandom(5.0f, 2.0f);
    c->velocity.z = direction.z + TrafficRandom(4.0f, -2.0f);
    CollideKartWithCar(kart, &o->pos);
    SayOnce("kart: an obstacle car is knocked away\n");
}

void TrafficDrive(Task* task, ObstacleCar* c) {
    ObjectWork* o = task->objectWork;
    // 1. The position: hard mode moves on odd frames only, by half points.
    if (MissionNumber == 4) {
        if ((StageFrameCounter & 1u) != 0) {
            const VxVector a = TrafficPoint(c, c->node), b = TrafficPoint(c, c->node + 1);
            o->pos = {(a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f, (a.z + b.z) * 0.5f};
            ++c->node;
        } else {
            o->pos = TrafficPoint(c, c->node);
        }
    } else {
        o->pos = TrafficPoint(c, c->node);
        ++c->node;
    }
    // 2. The orientation.
    VxVector direction{};
    OrientObstacleCar(task, &direction);
    // 3. Back to point 10 near the path's end.
    if (c->node >= c->pathLength - 10) c->node = kKartTrafficFirstNode;
    // 4. Touched by a player's kart: knocked flying.
    const int32_t hits = CollisionGetHitCount(task);
    for (int32_t i = 0; i < hits && o->action == kCarDriving; ++i) {
        const CollisionHit* hit = CollisionGetHit(task, i);
        if (hit == nullptr || TrafficPlayerKart(hit->partner) == nullptr) continue;
        TrafficKnock(task, c, direction, hit->partner);
    }
    // 5.
    if (o->action == kCarDriving) CollisionRegister(task);
}

void TrafficFly(Task* task, ObstacleCar* c) {
    ObjectWork* o = task->objectWork;
    o->pos.x += c->velocity.x;
    o->pos.y += c->velocity.y;
    o->pos.z += c->velocity.z;
    o->ang.x += c->spin[0];
    o->ang.y += c->spin[1];
    o->ang.z += c->spin[2];
    c->velocity.y -= 0.1f;
    if (o->spare == 0) {
        o->action = kCarGone;
        return;
    }
    --o->spare;
    c->alpha = float(o->spare) / float(kKartTrafficFlight);
}

}  // namespace

void ChooseTrafficPaths(int32_t courseType, int32_t mission, int32_t* even, int32_t* odd) {
    const int32_t base = (courseType == 1 ? 4 : 0) + (mission == 4 ? 2 : 0);
    *even = base;
    *odd = base + 1;
}

KartTrafficPath FindTrafficPath(int32_t index) {
    if (index < 0 || index >= kKartTrafficPaths) return {nullptr, 0};
    if (KartTrafficPathOverride != nullptr) return KartTrafficPathOverride[index];
    const void* table = FindStageTable(StageTable::KartTrafficPaths, index);
    if (table == nullptr) return {nullptr, 0};
    const DataModuleBytes span = DataModuleSpan(table);
    uint32_t count = 0;
    if (span.Holds(4)) std::memcpy(&count, span.data, 4);
    if (count > 0x00FFFFFFu || !span.Holds(4 + size_t(count) * 12)) {
        SayOnce("kart traffic: path " + std::to_string(index) + " does not lie in the data module\n");
        return {nullptr, 0};
    }
    return {reinterpret_cast<const float*>(span.data + 4), int32_t(count)};
}

int32_t SpawnObstacleCars() {
    const bool hard = MissionNumber == 4;
    const int32_t n = hard ? 60 : 30;
    const int32_t divisor = hard ? 150 : 60;
    int32_t indices[2] = {0, 0};
    ChooseTrafficPaths(KartMode.courseType, MissionNumber, &indices[0], &indices[1]);
    KartTrafficPath paths[2];
    bool usable[2];
    for (int32_t k = 0; k < 2; ++k) {
        paths[k] = FindTrafficPath(indices[k]);
        usable[k] = paths[k].points != nullptr && paths[k].length >= kKartTrafficLeastPoints;
        if (paths[k].points == nullptr)
            SayOnce("kart traffic: no path " + std::to_string(indices[k]) + "; its cars do not run\n");
        else if (!usable[k])
            SayOnce("kart traffic: path " + std::to_string(indices[k]) + " has " + std::to_string(paths[k].length) +
                    " points, fewer than 13; it spawns no cars\n");
    }
    int32_t created = 0;
    for (int32_t i = 0; i < n; ++i) {
        const int32_t k = i & 1;
        if (!usable[k]) continue;
        const int32_t spacing = paths[k].length / divisor;
        const int32_t start = i * spacing + kKartTrafficFirstNode;
        if (CreateObstacleCar(start, i % kKartCarModels, paths[k].points, paths[k].length) != nullptr) ++created;
    }
    return created;
}

Task* CreateObstacleCar(int32_t startNode, int32_t model, const float* path, int32_t length) {
    if (path == nullptr || length < kKartTrafficLeastPoints) return nullptr;
    // A start past the loop point begins at point 10.
    if (startNode < 0 || startNode >= length - 10) startNode = kKartTrafficFirstNode;
    Task* task = CreateTaskWithWorks(kTaskWorkObject, 2, jamaExecuter, "jamaExecuter");
    if (task == nullptr) return nullptr;
    auto* c = static_cast<ObstacleCar*>(CallocTagged(1, sizeof(ObstacleCar), kTrafficCarSource, __LINE__));
    if (c == nullptr || task->objectWork == nullptr) {
        if (c != nullptr) FreeTagged(c, kTrafficCarSource, __LINE__);
        FreeTask(task);
        return nullptr;
    }
    task->userWork = reinterpret_cast<TaskUserWork*>(c);
    task->display = DrawObstacleCar;
    task->destructor = TrafficCarDestructor;
    c->node = startNode;
    c->startNode = startNode;
    c->alpha = 1.0f;
    c->model = model;
    c->path = path;
    c->pathLength = length;
    task->objectWork->pos = TrafficPoint(c, startNode);
    task->objectWork->action = kCarDriving;
    VxVector direction{};
    OrientObstacleCar(task, &direction);
    if (CollisionInit(task, &kTrafficCarShape, 1, 3) != 1) {
        FreeTask(task);
        return nullptr;
    }
    return task;
}

ObstacleCar* ObstacleCarOf(Task* task) {
    return task != nullptr && task->exec == jamaExecuter ? reinterpret_cast<ObstacleCar*>(task->userWork) : nullptr;
}

void OrientObstacleCar(Task* task, VxVector* direction) {
    ObstacleCar* c = reinterpret_cast<ObstacleCar*>(task->userWork);
    ObjectWork* o = task->objectWork;
    if (c == nullptr || o == nullptr) return;
    const VxVector a = TrafficPoint(c, c->node), b = TrafficPoint(c, c->node + 1);
    const VxVector d = {b.x - a.x, b.y - a.y, b.z - a.z};
    o->ang.y = 0x4000 - TrafficTruncate(-kAngleUnitsPerRadianF * std::atan2(-d.z, d.x));
    o->ang.x = TrafficTruncate(kAngleUnitsPerRadianF * std::atan2(-d.y, std::sqrt(d.x * d.x + d.z * d.z)));
    o->ang.z = 0;
    if (direction != nullptr) *direction = d;
}

void jamaExecuter(Task* task) {
    ObstacleCar* c = reinterpret_cast<ObstacleCar*>(task->userWork);
    if (c == nullptr || task->objectWork == nullptr) return;
    switch (task->objectWork->action) {
        case kCarDriving: TrafficDrive(task, c); break;
        case kCarFlying: TrafficFly(task, c); break;
        default: FreeTask(task); break;
    }
}

void DrawObstacleCar(Task* task) {
    const ObstacleCar* c = reinterpret_cast<const ObstacleCar*>(task->userWork);
    const ObjectWork* o = task->objectWork;
    if (c == nullptr || o == nullptr) return;
    if (KartSquaredFromEye(o->pos) > kTrafficReachSquared) return;
    VxObject* model = TrafficCarModel(c->model);
    const bool fading = c->alpha < 1.0f;
    const uint32_t savedFlags = VxDrawFlags, savedAnd = VxStripFlagAndMask, savedOr = VxStripFlagOrMask;
    float savedColour[4];
    std::memcpy(savedColour, VxColorOverride, sizeof savedColour);
    if (fading) {
        // Its own colour kept, its alpha the car's: the override added to the
        // material colour, the strips drawn translucent (the strip flags sit
        // in the header's high byte).
        VxDrawFlags = (VxDrawFlags & ~uint32_t(kVxDrawColorReplace)) | kVxDrawColorAdd | kVxDrawStripOverride;
        VxStripFlagAndMask = 0xFFFFFFFFu;
        VxStripFlagOrMask = uint32_t(kVxStripTranslucent) << 8;
        VxColorOverride[0] = c->alpha - 1.0f;
        VxColorOverride[1] = VxColorOverride[2] = VxColorOverride[3] = 0.0f;
    }
    if (vxPushMatrix() != 0) {
        VxMatrix* m = vxCurrentMatrix();
        vxTranslate(m, o->pos.x, o->pos.y, o->pos.z);
        vxRotateY(m, o->ang.y);
        vxRotateX(m, o->ang.x);
        vxRotateZ(m, o->ang.z);
        if (model != nullptr) {
            if (auto* texlist = static_cast<VxTexlist*>(QTX_GetDataDllSymbol("cartObjModels"))) vxSetTexlist(texlist);
            vxResetChunkDrawState();
            vxWalkObjectTree(model, vxChunkNodeCallback);
        } else {
            SayOnce("kart traffic: no car model " + std::to_string(c->model) + "; a plain box is drawn\n");
            uint32_t colour = kTrafficPlainColour;
            if (fading) colour = (uint32_t(TrafficTruncate(c->alpha * 255.0f)) & 0xFFu) << 24 | (colour & 0xFFFFFFu);
            vxTranslate(m, 0.0f, 8.0f, 0.0f);
            vxDrawPlainBox3D(10.0f, 8.0f, 20.0f, colour);
        }
        vxPopMatrix();
    }
    if (fading) {
        VxDrawFlags = savedFlags;
        VxStripFlagAndMask = savedAnd;
        VxStripFlagOrMask = savedOr;
        std::memcpy(VxColorOverride, savedColour, sizeof savedColour);
    }
}
