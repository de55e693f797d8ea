#include "src/stg13/truck.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/crt.h"
#include "platform/win_debug.h"
#include "port/vx_angle.h"
#include "port/vx_pointlight.h"
#include "port/vx_texlist.h"
#include "port/vx_view.h"
#include "src/land/c_colli.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/main_gc.h"
#include "src/kernel/memory.h"
#include "src/object/comobj.h"
#include "src/object/earth_shake.h"
#include "src/object/ef_flash.h"
#include "src/object/ef_particles.h"
#include "src/land/pathctrl.h"
#include "src/player/player.h"
#include "src/player/player_service.h"
#include "src/object/set.h"
#include "src/sound/sound.h"
#include "src/kernel/stage_data.h"
#include "src/stg13/stg13_data.h"
#include "src/object/common_textures.h"
#include "src/kernel/particlecore.h"
#include "src/stagecommon/stage_helpers.h"
#include "src/stagecommon/traffic.h"
#include "src/kernel/vx_sortqueue.h"
#include "src/kernel/say_once.h"

const PathRecord* TruckRoute = nullptr;
TruckModels TruckModelData = {};
const VxVector* TruckLightPoints = nullptr;

// Boxes: kind, form, class mask, strength, flags, centre, sizes, angles.
const CollisionShape kTruckBumpShapes[2] = {
    {0, kShapeBox, 0x70, 0xEF, 0x108020, {0.0f, 0.0f, -200.0f}, 250.0f, 400.0f, 210.0f, 0, 0, 0},
    {0, kShapeBox, 0x77, 0xEF, 0x108028, {0.0f, 0.0f, -200.0f}, 250.0f, 400.0f, 195.0f, 0, 0, 0},
};
const CollisionShape kTruckWreckShape = {0,      kShapeBox, 0x77,   0, 0x8, {0.0f, -100.0f, -130.0f},
                                         250.0f, 260.0f,    160.0f, 0, 0,   0};

namespace {

constexpr const char* kTruckSource = "truck";
constexpr float kDefaultRangeSquared = 168100.0f;
// Axle points along the route from the reference point (model offsets x 1.2).
constexpr float kFrontAxle = -29.7f;
constexpr float kRearAxle = -171.72f;
constexpr float kTrailerAxle = -274.8f;
constexpr int32_t kTrailPoints = 15;
constexpr int32_t kShadowSize = 64;

// Engine wobble tables: frequency factor, amplitude in degrees.
const SineRow kWobbleA[3] = {{520, 0.51f}, {67, 1.02f}, {8, 1.19f}};
const SineRow kWobbleB[3] = {{142, 0.17f}, {14, 0.306f}, {1, 0.34f}};
const SineRow kWobbleC[3] = {{488, 0.476f}, {78, 0.714f}, {5, 0.714f}};

// A trail style for the lamps' light trails when the data gives none.
const TrailStyle kLampTrailStyle = {0x2, 6.0f, 1.0f, 0x80FF4020u, 0x00FF4020u};

int16_t AngleDelta(int32_t to, int32_t from) { return static_cast<int16_t>(static_cast<uint16_t>(to - from)); }

int32_t ToAngle(float radians) { return crt::FloatToInt(radians * kRadiansToAngle2PlacesF); }

// (x, z) turned by a Y angle in the task sense.
void TurnY(int32_t angle, VxVector* v) {
    const float c = vxCos(angle), s = vxSin(angle);
    const float x = v->x * c + v->z * s;
    const float z = v->z * c - v->x * s;
    v->x = x;
    v->z = z;
}
// A Y-Z turn about X: a positive angle pitches +z downward.
void TurnX(int32_t angle, VxVector* v) {
    const float c = vxCos(angle), s = vxSin(angle);
    const float y = v->y * c - v->z * s;
    const float z = v->z * c + v->y * s;
    v->y = y;
    v->z = z;
}
void TurnZ(int32_t angle, VxVector* v) {
    const float c = vxCos(angle), s = vxSin(angle);
    const float x = v->x * c - v->y * s;
    const float y = v->y * c + v->x * s;
    v->x = x;
    v->y = y;
}
// Turned by angles (X, Y, Z) as a model is drawn: Z first, then X, then Y.
void TurnByAngles(const VxAngle3& a, VxVector* v) {
    TurnZ(a.z, v);
    TurnX(a.x, v);
    TurnY(a.y, v);
}

float Clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }

float& SpeedOf(Task* task) { return *TaskUserWorkAs<float>(task); }

void PlaceRoutePoint(const TruckWork* w, VxVector* p) {
    VxVector d = {p->x - w->centre.x, p->y - w->centre.y, p->z - w->centre.z};
    TurnY(w->rotation, &d);
    *p = {w->origin.x + d.x, w->origin.y + d.y, w->origin.z + d.z};
}

void AnglesOf(const VxVector& d, VxAngle3* out) {
    const float flat = std::sqrt(d.x * d.x + d.z * d.z);
    out->x = ToAngle(std::atan2(-d.y, flat));
    out->y = ToAngle(std::atan2(d.x, d.z));
    out->z = 0;
}

float Distance(const VxVector& a, const VxVector& b) {
    const float x = a.x - b.x, y = a.y - b.y, z = a.z - b.z;
    return std::sqrt(x * x + y * y + z * z);
}

// Steps an angle toward its target by a fraction of the difference, at most limit.
int32_t StepAngle(int32_t current, int32_t target, int32_t divisor, int32_t limit) {
    int32_t step = AngleDelta(target, current) / divisor;
    if (step > limit) step = limit;
    if (step < -limit) step = -limit;
    return current + step;
}

void Spring(float& position, float& velocity, float damping, float stiffness) {
    position += velocity;
    velocity = velocity * damping - position * stiffness;
}

Task* BumpChild(Task* task) {
    Task* first = task->child;
    if (first == nullptr) return nullptr;
    Task* t = first;
    do {
        if (t->spare[0] == 1) return t;
        t = t->next;
    } while (t != nullptr && t != first);
    return nullptr;
}

// The truck's state changes in the debug output.
void LogTruck(const char* what, const VxVector& at) {
    char line[96];
    std::snprintf(line, sizeof line, "stage 13 truck: %s at %.0f %.0f %.0f\n", what, static_cast<double>(at.x),
                  static_cast<double>(at.y), static_cast<double>(at.z));
    win::OutputDebugString(line);
}

// The contact's flash: size 6, no sparks, its sprite 8 away from the camera.
void ContactFlash(const VxVector& at) { CreateFlashKindEx(at.x, at.y, at.z, 6.0f, 0, -8.0f); }

void LandingVibration(float v) {
    if (v > 6.0f) Vibrate(0, 35, 1, 3);
    else if (v > 4.0f) Vibrate(0, 35, 1, static_cast<int32_t>(v - 3.0f));
    else if (v >= 1.0f) Vibrate(0, 30, 0, static_cast<int32_t>(v));
}

bool HardMission() { return MissionNumber == 4; }

// Contact with player 0 through the bump child's hits; true when one counted.
bool Contact(Task* task, TruckWork* w) {
    Task* bump = BumpChild(task);
    ObjectWork* player = PlayerObjectWorks[0];
    if (bump == nullptr || bump->objectWork == nullptr || player == nullptr) return false;
    const CollisionRecord* record = bump->objectWork->collision;
    float& speed = SpeedOf(task);
    if (record == nullptr || record->hitCount <= 0 || speed < 0.1f) return false;
    const int32_t hits = record->hitCount < kCollisionHits ? record->hitCount : kCollisionHits;
    bool counted = false;
    for (int32_t i = 0; i < hits && !counted; ++i) {
        const Task* partner = record->hits[i].partner;
        if (partner == nullptr) continue;
        counted = partner == PlayerTasks[0] || task->spare[1] != 0;
    }
    if (!counted) return false;
    ObjectWork* o = task->objectWork;
    const float cruise = o->scale.x;
    int32_t segment = w->segment;
    float fraction = w->fraction;
    VxVector ahead;
    const int32_t past = AdvanceOnRoute(w->route, &segment, &fraction, (cruise + speed) * 0.5f * 120.0f, &ahead);
    PlaceRoutePoint(w, &ahead);
    if (past != 0) {
        VxVector v = {0.0f, 0.0f, speed + 10.0f};
        TurnByAngles(o->ang, &v);
        SetPlayerAnglesToVector(0, v.x, 0.1f, v.z);
        SetPlayerVelocity(0, v.x, v.y + 1.0f, v.z);
    } else if (speed > 0.0f) {
        VxVector d = {ahead.x - player->pos.x, ahead.y - player->pos.y, ahead.z - player->pos.z};
        d.y = Clamp(d.y, 0.0f, 1.0f);
        player->ang.y = 0x4000 - ToAngle(std::atan2(d.x, d.z));
        const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        const float want = speed * 0.05f + 3.0f;
        if (length > 0.0f) {
            d.x *= want / length;
            d.y *= want / length;
            d.z *= want / length;
        }
        // Lifted by 10 and moved along the whole horizontal shove.
        SetPlayerPosition(0, player->pos.x + d.x, player->pos.y + 10.0f, player->pos.z + d.z);
        SetPlayerVelocity(0, d.x, d.y + 1.0f, d.z);
        speed = -(std::fabs(speed) * 0.1f) - 2.0f;
    }
    ContactFlash(player->pos);
    if (task->spare[1] == 0) LogTruck("shoves player 0", player->pos);
    task->spare[1] = 10;
    return true;
}

void Crash(Task* task, TruckWork* w) {
    ObjectWork* o = task->objectWork;
    float& speed = SpeedOf(task);
    if (speed > 5.0f) speed = 5.0f;
    for (int32_t k = 0; k < 18; ++k) {
        const int32_t a = k * 1820;
        const float r = crt::Rand01();
        VxVector at = {75.0f * r * vxCos(a), 28.5f * r * vxSin(a), 10.0f};
        TurnY(o->ang.y, &at);
        at = {at.x + o->pos.x, at.y + o->pos.y, at.z + o->pos.z};
        VxVector velocity = {crt::Rand01() < 0.5f ? 0.5f : -0.5f, 0.1f, speed + crt::Rand01() * 5.0f};
        TurnY(o->ang.y, &velocity);
        SpawnSmokePuff(&at, &velocity, 10.0f + crt::Rand01() * 10.0f);
    }
    o->action = kTruckCrashed;
    LogTruck("crashed", o->pos);
    w->spin = 0.0f;
    speed = -std::fabs(speed);
    PlaySoundEffect(13, 0, 0, 0);
    CreateEsShakeRad(&o->pos, 650.0f, 10.0f);
    StartVibTask(0, 2, 2, 25, 0, 1);
    if (Task* bump = BumpChild(task)) bump->exec = &FreeTask;
    Task* wreck = CreateChildTask(kTaskWorkObject, &ComObjExec, task);
    if (wreck == nullptr || wreck->objectWork == nullptr) return;
    wreck->destructor = &ForgetBorrowedWorkSlots;
    wreck->velocityWork = nullptr;
    wreck->auxWork = nullptr;
    wreck->objectWork->pos = o->pos;
    wreck->objectWork->ang = {0, o->ang.y, 0};
    wreck->spare[0] = 2;
    CollisionInit(wreck, &kTruckWreckShape, 1, 4);
}

void UpdateBumpChild(Task* task, const TruckWork*) {
    Task* bump = BumpChild(task);
    ObjectWork* o = task->objectWork;
    if (bump == nullptr || bump->objectWork == nullptr || bump->objectWork->collision == nullptr) return;
    CollisionRecord* record = bump->objectWork->collision;
    bump->objectWork->pos = o->pos;
    bump->objectWork->ang = {0, o->ang.y, 0};
    const bool airborne = o->nextAction != 0;
    for (int32_t i = 0; i < record->shapeCount && i < 2; ++i) {
        CollisionShape& s = record->shapes[i];
        s.strength = static_cast<uint8_t>(airborne ? (s.strength & ~3u) : (s.strength | 3u));
        s.angleY = o->ang.y;
        VxVector c = kTruckBumpShapes[i].centre;
        TurnY(o->ang.y, &c);
        s.centre = {o->pos.x + c.x, o->pos.y + c.y, o->pos.z + c.z};
    }
    CollisionCalcRadius(bump);
}

}  // namespace

TruckWork* TruckWorkOf(const Task* task) {
    return task != nullptr ? reinterpret_cast<TruckWork*>(task->velocityWork) : nullptr;
}
float TruckSpeed(const Task* task) {
    return task != nullptr && task->userWork != nullptr ? *reinterpret_cast<const float*>(task->userWork) : 0.0f;
}
void SetTruckSpeed(Task* task, float speed) {
    if (task != nullptr && task->userWork != nullptr) SpeedOf(task) = speed;
}
int32_t TruckContactTimer(const Task* task) { return task != nullptr ? static_cast<int32_t>(task->spare[1]) : 0; }

int32_t PlaceOnRoute(const PathRecord* route, int32_t* segment, float* fraction, float cabOffset, float trailerOffset,
                     float distance, VxVector* position, VxAngle3* cabAngles, VxAngle3* trailerAngles,
                     VxVector* lateral) {
    VxVector r;
    const int32_t past = AdvanceOnRoute(route, segment, fraction, distance, &r);
    VxVector f, b, t;
    int32_t i = *segment;
    float k = *fraction;
    AdvanceOnRoute(route, &i, &k, kFrontAxle, &f);
    i = *segment;
    k = *fraction;
    AdvanceOnRoute(route, &i, &k, kRearAxle, &b);
    const VxVector d = {f.x - b.x, f.y - b.y, f.z - b.z};
    // A quarter turn about Y: (x, z) -> (z, -x).
    VxVector side = {d.z, 0.0f, -d.x};
    const float sideLength = std::sqrt(side.x * side.x + side.z * side.z);
    if (sideLength > 0.0f) side = {side.x / sideLength, 0.0f, side.z / sideLength};
    AnglesOf(d, cabAngles);
    *position = {(f.x + b.x) * 0.5f + side.x * cabOffset, (f.y + b.y) * 0.5f, (f.z + b.z) * 0.5f + side.z * cabOffset};
    if (lateral != nullptr) *lateral = side;
    if (trailerAngles != nullptr) {
        i = *segment;
        k = *fraction;
        AdvanceOnRoute(route, &i, &k, kTrailerAxle, &t);
        const VxVector e = {b.x - t.x, b.y - t.y, b.z - t.z};
        VxVector trailerSide = {e.z, 0.0f, -e.x};
        const float l = std::sqrt(trailerSide.x * trailerSide.x + trailerSide.z * trailerSide.z);
        if (l > 0.0f) trailerSide = {trailerSide.x / l, 0.0f, trailerSide.z / l};
        const VxVector b2 = {b.x + side.x * cabOffset, b.y, b.z + side.z * cabOffset};
        const VxVector t2 = {t.x + trailerSide.x * trailerOffset, t.y, t.z + trailerSide.z * trailerOffset};
        AnglesOf({b2.x - t2.x, b2.y - t2.y, b2.z - t2.z}, trailerAngles);
    }
    return past;
}

void UpdateTruckMatrix(Task* task) {
    TruckWork* w = TruckWorkOf(task);
    ObjectWork* o = task->objectWork;
    if (w == nullptr || o == nullptr) return;
    VxMatrix& m = w->matrix;
    vxTranslationMatrix(&m, o->pos.x, o->pos.y, o->pos.z);
    vxRotateY(&m, o->ang.y);
    vxRotateX(&m, o->ang.x);
    vxTranslate(&m, 0.0f, 0.0f, -100.0f);
    vxInvertMatrixTo(&m, &w->inverse);
}

bool TruckLampsLit(const Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return false;
    return task->objectWork->action != kTruckCrashed && PeriodicFadeValue(20, 50, 8) > 0.5f;
}

void ObjectTruck(Task* task) {
    ObjectWork* o = task->objectWork;
    if (o == nullptr) return;
    if (CheckRangeOutDefault(task) != 0) return;
    if (TruckRoute == nullptr) return;
    if (IsPlayerNearPoint(&o->pos, o->scale.y) == 0) return;
    auto* w = static_cast<TruckWork*>(AllocTagged(sizeof(TruckWork), kTruckSource, __LINE__));
    if (w == nullptr) return;
    std::memset(w, 0, sizeof *w);
    if (task->userWork == nullptr) {
        task->userWork = static_cast<TaskUserWork*>(AllocTagged(sizeof(TaskUserWork), kTruckSource, __LINE__));
        if (task->userWork == nullptr) {
            FreeTagged(w, kTruckSource, __LINE__);
            return;
        }
        std::memset(task->userWork, 0, sizeof(TaskUserWork));
        w->spare[0] = 1;  // the speed's record is the truck's own
    }
    task->velocityWork = reinterpret_cast<PlayerVelocityWork*>(w);
    task->display = &ObjectTruckDisplay;
    task->preDisplay = &ObjectTruckPreDisplay;
    task->display3 = &ObjectTruckDisplayLights;
    task->exec = &ObjectTruckExec;
    task->destructor = &ObjectTruckDestroy;
    InitTopDownProjectionTarget(kShadowSize, &w->shadow);
    w->route = TruckRoute;
    GetRouteCentre(w->route, &w->centre);
    w->origin = w->centre;
    w->rotation = 0;
    w->segment = 1;
    w->fraction = 0.0f;
    VxVector p;
    VxAngle3 cab{}, trailer{};
    PlaceOnRoute(w->route, &w->segment, &w->fraction, 0.0f, 0.0f, 0.0f, &p, &cab, &trailer, nullptr);
    PlaceRoutePoint(w, &p);
    o->pos = p;
    o->ang = {cab.x, cab.y + w->rotation, 0};
    w->trailer = {trailer.x - cab.x, static_cast<int16_t>(trailer.y - cab.y), 0};
    w->previous = p;
    o->kind = 10;  // the start countdown
    o->action = kTruckDriving;
    o->nextAction = 0;
    SpeedOf(task) = o->scale.x * 1.2f;
    Task* bump = CreateChildCollisionObject(task, kTruckBumpShapes, 2, 0);
    if (bump != nullptr && bump->objectWork != nullptr) {
        bump->spare[0] = 1;
        bump->objectWork->pos = o->pos;
        bump->objectWork->ang = {0, o->ang.y, 0};
    }
    CurrentTruck = task;
    LogTruck("awake", o->pos);
    for (Trail*& trail : w->trails) trail = AllocTrail(&kLampTrailStyle, kTrailPoints);
    UpdateBumpChild(task, w);
    UpdateTruckMatrix(task);
    task->auxWork = reinterpret_cast<TaskAuxWork*>(&w->matrix);
}

void ObjectTruckExec(Task* task) {
    ObjectWork* o = task->objectWork;
    TruckWork* w = TruckWorkOf(task);
    if (o == nullptr || w == nullptr) return;
    // 1. Range.
    if (CheckRangeOutDefault(task) != 0) return;
    // 2. Contact timer.
    if (task->spare[1] != 0) --task->spare[1];
    // 3. Contact with player 0.
    const bool contact = Contact(task, w);
    float& speed = SpeedOf(task);
    const bool crashed = o->action == kTruckCrashed;
    // 4. State step.
    switch (o->action) {
        case kTruckDriving:
            if (contact) {
                w->glow = 1.0f;
                o->action = kTruckGlowRising;
            }
            break;
        case kTruckGlowRising:
            w->glow += 1.0f / 300.0f;
            if (w->glow > 1.0f) {
                w->glow = 1.0f;
                o->action = kTruckGlowFading;
            }
            break;
        case kTruckGlowFading:
            w->glow -= 1.0f / 300.0f;
            if (w->glow < 0.0f) {
                w->glow = 0.0f;
                o->action = kTruckDriving;
            }
            break;
        case kTruckCrashed: {
            w->spin += speed;
            speed -= w->spin * 0.05f;
            if (w->spin > 0.0f) {
                w->spin = 0.0f;
                speed = -std::fabs(speed) * 0.8f;
            }
            speed *= 0.97f;
            const VxVector pivot = {0.0f, 20.0f, -70.0f};
            VxVector before = pivot;
            TurnY(o->ang.y, &before);
            o->ang.y += crt::FloatToInt(std::fabs(speed) * 0.7f * kDegreesToAngle2PlacesF);
            w->trailer.y -= crt::FloatToInt(std::fabs(speed) * 0.14f * kDegreesToAngle2PlacesF);
            o->ang.z -= crt::FloatToInt(std::fabs(speed) * 0.1f * kDegreesToAngle2PlacesF);
            VxVector after = pivot;
            TurnY(o->ang.y, &after);
            o->pos.x += before.x - after.x;
            o->pos.z += before.z - after.z;
            break;
        }
        default: break;
    }
    // 5. Move.
    int32_t segment = w->segment;
    float fraction = w->fraction;
    VxVector p;
    VxAngle3 cab{}, trailer{};
    VxVector lateral{};
    const int32_t past = PlaceOnRoute(w->route, &segment, &fraction, w->cabOffset, w->trailerOffset, speed, &p, &cab,
                                      &trailer, &lateral);
    PlaceRoutePoint(w, &p);
    TurnY(w->rotation, &lateral);
    cab.y += w->rotation;
    trailer.y += w->rotation;
    // 6. Lateral target.
    float target = 0.0f;
    VxVector seen;
    if (o->ang.z >= -181 && o->ang.z <= 181 && GetPlayerHistoryPosition(0, 30, &seen)) {
        const float along = (seen.x - p.x) * lateral.x + (seen.z - p.z) * lateral.z;
        target = Clamp(along, -41.0f, 41.0f);
    }
    const uint8_t timer = o->kind;
    // 7. Body attitude.
    VxAngle3 newCab = o->ang;
    VxAngle3 newTrailer = w->trailer;
    const int32_t relativeYaw = AngleDelta(trailer.y, cab.y);
    const int32_t relativePitch = AngleDelta(trailer.x, cab.x);
    if (timer != 0) {
        newCab = {cab.x, cab.y, 0};
        newTrailer = {relativePitch, relativeYaw, 0};
    } else {
        const int32_t roll = 2 * AngleDelta(cab.y, o->ang.y);
        const int32_t trailerRoll = -roll + 2 * AngleDelta(relativeYaw, w->trailer.y);
        const bool ground = w->height <= 1.0f;
        const int32_t dx = ground ? 3 : 20, lx = ground ? 1456 : 91;
        const int32_t dy = ground ? 3 : 8, ly = ground ? 1456 : 236;
        const int32_t dz = ground ? 8 : 10, lz = ground ? 364 : 91;
        newCab = {StepAngle(o->ang.x, cab.x, dx, lx), StepAngle(o->ang.y, cab.y, dy, ly),
                  StepAngle(o->ang.z, roll, dz, lz)};
        newTrailer = {StepAngle(w->trailer.x, relativePitch, dx, lx), StepAngle(w->trailer.y, relativeYaw, dy, ly),
                      StepAngle(w->trailer.z, trailerRoll, dz, lz)};
    }
    // 8. Wheel spin.
    if (o->action != kTruckCrashed)
        o->spare =
            static_cast<uint16_t>(o->spare + crt::FloatToInt(Distance(p, o->pos) * 1.2f * kDegreesToAngle2PlacesF));
    // 9. Engine wobble.
    if (w->height < 1.0f) {
        const int32_t phase = o->spare / 60;
        const int32_t phases[4] = {phase, phase - 0x4000, phase + 0x8000, phase + 0x4000};
        for (int32_t i = 0; i < 4; ++i)
            w->wobble[i] = {crt::FloatToInt(SumOfSines(phases[i], kWobbleA) * kDegreesToAngle2PlacesF),
                            crt::FloatToInt(SumOfSines(phases[i], kWobbleB) * kDegreesToAngle2PlacesF),
                            crt::FloatToInt(SumOfSines(phases[i], kWobbleC) * kDegreesToAngle2PlacesF)};
    }
    // 10. Vertical motion and landing.
    VxVector reference = o->pos;
    const bool havePlayer = GetPlayerHistoryPosition(0, 8, &reference);
    const float dist = havePlayer ? Distance(o->pos, reference) : 0.0f;
    float& vs = w->motion.y;
    const float bend = (p.y - o->pos.y) - (o->pos.y - w->previous.y);
    if (bend < 0.0f && timer == 0 && (w->segment < 7 || dist < 300.0f)) vs -= bend;
    if (timer == 0) {
        w->trailerSwayVelocity.y += 0.2f * bend;
        w->cabSwayVelocity.y += 0.15f * bend;
        w->bounceVelocity += 0.06f * bend;
    }
    vs -= 0.1f;
    if (w->height < 0.0f) vs -= w->height * 0.01f;
    if (w->height < -10.0f && vs < 0.0f) {
        vs = -vs * 0.7f;
        if (!crashed && vs > 1.0f) {
            PlaySoundEffectAt(&o->pos, 7, 0, 0, 20);
            const float strength = vs * 0.7f + 0.5f;
            CreateEsShakeRad(&o->pos, 600.0f, strength);
            if (PlayerObjectWorks[0] != nullptr)
                LandingVibration((1.0f - Distance(PlayerObjectWorks[0]->pos, o->pos) / 600.0f) * strength);
        }
        w->bounceVelocity = vs * 0.5f;
        w->trailerSwayVelocity.z = std::copysign(0.01f * vs, w->trailerSwayVelocity.z);
        w->cabSwayVelocity.z = std::copysign(0.01f * vs, w->cabSwayVelocity.z);
    }
    vs *= 0.99f;
    w->height += vs;
    // 11. Sway springs.
    Spring(w->cabSway.x, w->cabSwayVelocity.x, 0.985f, 0.02f);
    Spring(w->cabSway.y, w->cabSwayVelocity.y, 0.988f, 0.018f);
    Spring(w->cabSway.z, w->cabSwayVelocity.z, 0.985f, 0.02f);
    Spring(w->trailerSway.x, w->trailerSwayVelocity.x, 0.98f, 0.019f);
    Spring(w->trailerSway.y, w->trailerSwayVelocity.y, 0.985f, 0.016f);
    Spring(w->trailerSway.z, w->trailerSwayVelocity.z, 0.98f, 0.019f);
    w->bounceVelocity = w->bounceVelocity * 0.98f - w->bounce * 0.06f;
    w->bounce += w->bounceVelocity;
    if (w->bounce < 0.0f) w->bounceVelocity = std::fabs(w->bounceVelocity) * 0.9f;
    // 12. Commit and speed control.
    w->previous = o->pos;
    if (o->action == kTruckCrashed) {
        w->lateralTarget *= 0.95f;
        w->trailerOffset += (w->lateralTarget - w->trailerOffset) * 0.08f;
        w->cabOffset += (w->lateralTarget - w->cabOffset) * 0.5f;
    } else {
        w->segment = segment;
        w->fraction = fraction;
        o->pos = p;
        o->ang = newCab;
        w->trailer = newTrailer;
        w->lateralTarget = target;
        const float cruise = o->scale.x;
        const bool hard = HardMission();
        const bool air = w->height >= 1.0f && (o->nextAction != 0 || w->height >= 60.0f);
        if (air && timer == 0) {
            const float nearDist = hard ? 120.0f : 138.0f, farDist = hard ? 250.0f : 300.0f;
            if (dist < nearDist && speed > 0.38f * cruise) speed *= 0.95f;
            else if (dist > farDist) speed = std::fmin((speed + 0.01f) * 1.015f, 12.0f);
            else speed *= 0.99f;
            o->nextAction = 1;
        } else {
            if (timer != 0) speed = cruise;
            if (dist > 150.0f) {
                speed = std::fmin((std::fmax(speed, 0.0f) + 0.01f) * 1.015f, hard ? 14.0f : 12.0f);
            } else {
                const uint16_t countdown =
                    PlayerWorks[0] != nullptr ? static_cast<uint16_t>(PlayerWorks[0]->noControlTimer) : 0;
                if (!hard) {
                    if (speed >= 0.01f) {
                        if (dist < 138.0f && speed > 0.38f * cruise) speed *= 0.95f;
                        else speed += (cruise - speed) * 0.01f;
                    } else if (dist > 138.0f && countdown == 0) {
                        speed += (cruise - speed) * 0.02f;
                    }
                } else {
                    if (speed >= 5.0f) {
                        if (dist < 120.0f && speed > 0.43f * cruise) speed *= 0.97f;
                        else speed += (cruise - speed) * 0.015f;
                    } else if (dist > 120.0f && countdown == 0) {
                        speed += (cruise - speed) * 0.025f;
                    }
                }
            }
            if (o->nextAction != 0) {
                w->trailerSwayVelocity.y = 1.5f * std::fabs(w->trailerSwayVelocity.y);
                w->cabSwayVelocity.y = 1.5f * std::fabs(w->cabSwayVelocity.y);
            }
            const float g = Clamp((w->lateralTarget - w->cabOffset) * 0.3f, -0.5f, 0.5f);
            w->trailerSwayVelocity.x -= 0.01f * g;
            w->cabSwayVelocity.x -= 0.0063f * g;
            w->cabOffset += g;
            w->trailerOffset += (w->cabOffset - w->trailerOffset) * 0.01f;
            o->nextAction = 0;
        }
    }
    w->phase = static_cast<uint16_t>(crt::FloatToInt((vxVectorLength(&o->pos) + std::fabs(w->height)) * 7.0f));
    {
        VxVector tilt = {10.0f, 8.0f, 20.0f};
        TurnZ(o->ang.z, &tilt);
        w->rollBump = std::fmax(0.0f, std::fabs(tilt.y) - 5.0f);
    }
    CurrentTruckVelocity = {o->pos.x - w->previous.x, o->pos.y - w->previous.y, o->pos.z - w->previous.z};
    // 13. Engine sound.
    {
        const float x = Clamp((std::fabs(speed) - 5.0f) * 0.25f, 0.0f, 1.0f);
        int32_t pitch = crt::FloatToInt(-16384.0f + 32768.0f * x);
        if (pitch > 16383) pitch = 16383;
        if (pitch < -16383) pitch = -16383;
        const uint32_t owner = SoundOwnerKey(o);
        PlaySoundEffectTimedAt(owner, &o->pos, 10, 1, 20, 10);
        SetSoundEffectPitch(pitch, -1, owner);
    }
    // 14. Countdown.
    if (o->kind != 0) --o->kind;
    // 15. Crash.
    if (past != 0 && o->action != kTruckCrashed) Crash(task, w);
    // 16. Exhaust and wheel smoke.
    if (o->action != kTruckCrashed && w->glow < 0.5f) {
        if (crt::Rand01() < 0.7f) {
            VxVector at = {((GlobalFrameCounter & 1u) != 0 ? 43.0f : -43.0f), 170.0f, -110.0f};
            TurnByAngles(o->ang, &at);
            at = {at.x + o->pos.x, at.y + o->pos.y + w->height - 5.0f, at.z + o->pos.z};
            const VxVector velocity = {0.0f, vs + 3.3f, 0.0f};
            SpawnSnowPowder(&at, &velocity, 1.2f + crt::Rand01());
        } else if (w->height < -3.5f) {
            const float side = crt::Rand01() < 0.5f ? 1.0f : -1.0f;
            // The outlets' height in their frame is left out: the points lie at
            // the wheels' road level.
            VxVector at = {53.0f * side, 0.0f, -13.0f};
            TurnByAngles(o->ang, &at);
            at = {at.x + o->pos.x, at.y + o->pos.y + w->height - 5.0f, at.z + o->pos.z};
            VxVector velocity = {0.8f * side, vs + 0.3f, 0.0f};
            TurnY(o->ang.y, &velocity);
            SpawnSmokePuffNear(&at, &velocity, 5.0f + crt::Rand01() * 3.0f);
        }
    }
    // 17. Bump child.
    if (o->action != kTruckCrashed) UpdateBumpChild(task, w);
    // 18. Matrix.
    UpdateTruckMatrix(task);
}

void ObjectTruckDestroy(Task* task) {
    TruckWork* w = TruckWorkOf(task);
    const bool ownSpeedRecord = w != nullptr && w->spare[0] == 1;
    if (w != nullptr) {
        for (Trail*& trail : w->trails) {
            if (trail != nullptr) FreeTrail(&kLampTrailStyle, trail);
            trail = nullptr;
        }
        ReleaseTopDownProjectionTarget(&w->shadow);
        FreeTagged(w, kTruckSource, __LINE__);
    }
    if (CurrentTruck == task) CurrentTruck = nullptr;
    task->velocityWork = nullptr;
    task->auxWork = nullptr;
    // The speed's record: freed when the truck made it; one the task was made
    // with is left for the kernel to free.
    if (ownSpeedRecord && task->userWork != nullptr) {
        FreeTagged(task->userWork, kTruckSource, __LINE__);
        task->userWork = nullptr;
    }
}

namespace {

// Places the current matrix at the truck's drawn pose.
void TruckPose(const Task* task) {
    const ObjectWork* o = task->objectWork;
    const TruckWork* w = TruckWorkOf(task);
    VxMatrix* m = vxCurrentMatrix();
    vxTranslate(m, o->pos.x, o->pos.y + w->height + 10.0f - 5.0f + w->rollBump, o->pos.z);
    vxRotateY(m, o->ang.y);
    vxRotateX(m, o->ang.x);
    vxRotateZ(m, o->ang.z);
}

void TranslateToNode(const VxObject* node) { vxTranslate(vxCurrentMatrix(), node->pos[0], node->pos[1], node->pos[2]); }

// The engine wobble of a part: turns about X, Y and Z.
void Wobble(const VxAngle3& a) {
    VxMatrix* m = vxCurrentMatrix();
    vxRotateX(m, a.x);
    vxRotateY(m, a.y);
    vxRotateZ(m, a.z);
}

void DrawTruckNodeModel(const VxObject* node) {
    if (node->model != nullptr) epDrawModel(node->meshModel());
}

// A body: its model lifted and shifted by its sway and the bounce, turned by
// its wobble.
void DrawBody(const VxObject* node, const VxVector& sway, float bounce, const VxAngle3& wobble) {
    if (vxPushMatrix() == 0) return;
    TranslateToNode(node);
    vxTranslate(vxCurrentMatrix(), sway.x, sway.y + bounce, sway.z);
    Wobble(wobble);
    DrawTruckNodeModel(node);
    vxPopMatrix();
}

// An axle group: the node's own wheels and those of its children (further
// axles at their offsets), each turned about X by the wheel spin.
void DrawAxles(const VxObject* group, const VxAngle3& wobble, int32_t spin) {
    if (group == nullptr || vxPushMatrix() == 0) return;
    TranslateToNode(group);
    Wobble(wobble);
    if (vxPushMatrix() != 0) {
        vxRotateX(vxCurrentMatrix(), spin);
        DrawTruckNodeModel(group);
        vxPopMatrix();
    }
    int32_t n = 0;
    for (const VxObject* axle = group->child; axle != nullptr && n < 16; axle = axle->sibling, ++n) {
        if (vxPushMatrix() == 0) break;
        TranslateToNode(axle);
        vxRotateX(vxCurrentMatrix(), spin);
        DrawTruckNodeModel(axle);
        vxPopMatrix();
    }
    vxPopMatrix();
}

// Whether the lamp lists hold their textures (loaded by the stage's init).
bool gLampTexturesLoaded = false;

// The two lamp lists, each once (the data may give the same list for both).
std::array<VxTexlist*, 2> LampTexlists() {
    VxTexlist* lit = TruckModelData.lampsLit;
    VxTexlist* unlit = TruckModelData.lampsUnlit;
    return {lit, unlit != lit ? unlit : nullptr};
}

// The truck's parts, node by node (the tree's layout is in truck.h). With
// lamps false the lamp node is left out (the shadow's picture).
void DrawTruckTree(const Task* task, bool lamps) {
    const ObjectWork* o = task->objectWork;
    const TruckWork* w = TruckWorkOf(task);
    const VxObject* cab = TruckModelData.tree;
    const int32_t spin = static_cast<uint16_t>(o->spare);
    if (TruckModelData.body != nullptr) vxSetTexlist(TruckModelData.body);
    DrawBody(cab, w->cabSway, w->bounce, w->wobble[0]);
    const VxObject* lampNode = cab->child;
    const VxObject* cabAxles = lampNode != nullptr ? lampNode->sibling : nullptr;
    const VxObject* trailer = cabAxles != nullptr ? cabAxles->sibling : nullptr;
    DrawAxles(cabAxles, w->wobble[2], spin);
    if (trailer != nullptr && vxPushMatrix() != 0) {
        TranslateToNode(trailer);
        VxMatrix* m = vxCurrentMatrix();
        vxRotateY(m, w->trailer.y);
        vxRotateX(m, w->trailer.x);
        vxRotateZ(m, w->trailer.z);
        // The trailer's children are drawn from its hitch: its body at the node's own offset 0.
        if (vxPushMatrix() != 0) {
            vxTranslate(vxCurrentMatrix(), w->trailerSway.x, w->trailerSway.y + w->bounce, w->trailerSway.z);
            Wobble(w->wobble[1]);
            DrawTruckNodeModel(trailer);
            vxPopMatrix();
        }
        DrawAxles(trailer->child, w->wobble[3], spin);
        vxPopMatrix();
    }
    // The lamps ride on the cab's body.
    if (!lamps || lampNode == nullptr) return;
    // Until the stage has loaded the lamp lists' textures, the body's list stays.
    VxTexlist* list = TruckLampsLit(task) ? TruckModelData.lampsLit : TruckModelData.lampsUnlit;
    if (list != nullptr && gLampTexturesLoaded) vxSetTexlist(list);
    if (vxPushMatrix() == 0) return;
    TranslateToNode(cab);
    vxTranslate(vxCurrentMatrix(), w->cabSway.x, w->cabSway.y + w->bounce, w->cabSway.z);
    Wobble(w->wobble[0]);
    TranslateToNode(lampNode);
    DrawTruckNodeModel(lampNode);
    vxPopMatrix();
}

// Without its model the truck draws as a plain box of its size.
void DrawTruckPlainBox() {
    if (vxPushMatrix() == 0) return;
    vxTranslate(vxCurrentMatrix(), 0.0f, 0.0f, kTruckPlainBoxCentreZ);
    DrawCarBox(kTruckPlainBoxHalfWidth, kTruckPlainBoxHalfHeight, kTruckPlainBoxHalfLength, kTruckPlainBoxColour,
               0xFFFFFFFFu);
    vxPopMatrix();
}

void DrawTruck(const Task* task, bool lamps) {
    if (TruckModelData.tree != nullptr) DrawTruckTree(task, lamps);
    else DrawTruckPlainBox();
}

// Additive blending and the fog off for the lights, put back as they were.
class LightsDrawScope {
public:
    LightsDrawScope() : material_(vxRenderState->materialB), list_(vxRenderState->texlist), fog_(vxFogSettings.enable) {
        vxRenderState->materialB = (material_ & ~(7u << 29) & ~(7u << 26)) | (4u << 29) | (1u << 26);
        if (vxFogSettings.lock == 0) {
            vxFogSettings.enable = 0;
            vxApplyFog();
        }
    }
    ~LightsDrawScope() {
        vxRenderState->materialB = material_;
        vxSetTexlist(list_);
        if (vxFogSettings.lock == 0) {
            vxFogSettings.enable = fog_;
            vxApplyFog();
        }
    }
    LightsDrawScope(const LightsDrawScope&) = delete;
    LightsDrawScope& operator=(const LightsDrawScope&) = delete;

private:
    uint32_t material_;
    VxTexlist* list_;
    uint8_t fog_;
};

}  // namespace

void ObjectTruckDisplay(Task* task) {
    if (task->objectWork == nullptr || TruckWorkOf(task) == nullptr) return;
    if (vxPushMatrix() == 0) return;
    TruckPose(task);
    DrawTruck(task, true);
    vxPopMatrix();
}

float TruckGlowHalfSize(float depth) { return kTruckGlowHalfSize + (depth > 0.0f ? depth : 0.0f) * kTruckGlowGrowth; }

uint32_t TruckLightColour(int32_t light, float blink) {
    if (light >= 4) return 0xFFFFFFFFu;
    return LerpColor(kLampTrailStyle.tailColour, kLampTrailStyle.headColour, blink);
}

void ObjectTruckDisplayLights(Task* task) {
    const ObjectWork* o = task->objectWork;
    TruckWork* w = TruckWorkOf(task);
    if (o == nullptr || w == nullptr || o->action == kTruckCrashed || CurrentViewportIndex != 0) return;
    if (TruckLightPoints == nullptr || vxRenderState == nullptr) return;
    const float blink = PeriodicFadeValue(20, 50, 8);
    LightsDrawScope scope;
    if (vxPushMatrix() == 0) return;
    TruckPose(task);
    for (int32_t i = 0; i < kTruckLightCount; ++i) {
        const VxVector& at = TruckLightPoints[i];
        const uint32_t colour = TruckLightColour(i, blink);
        float depth = 0.0f;
        // The glow: the common glow picture facing the view, larger the farther it is.
        if (GetViewDepth(&at, 0.0f, &depth) != 0) {
            vxSetTexlist(&CommonEffectTexlist);
            if (vxSetTextureNum(0) != 0 && vxRenderState->texture != nullptr) {
                const float half = TruckGlowHalfSize(depth);
                DrawTexlistBillboard(0, &at, 0, half, half, colour, 0, 0.0f);
            }
        }
        if (w->trails[i] != nullptr) {
            TrailStyle style = kLampTrailStyle;
            style.headColour = colour;
            DrawTrail(&style, w->trails[i], &at);
        }
    }
    vxPopMatrix();
}

void ObjectTruckPreDisplay(Task* task) {
    const ObjectWork* o = task->objectWork;
    TruckWork* w = TruckWorkOf(task);
    if (o == nullptr || w == nullptr) return;
    if (!BeginTopDownProjection(&w->shadow, 300.0f, 1.0f, 0.0f, &o->pos)) return;
    if (vxPushMatrix() != 0) {
        TruckPose(task);
        DrawTruck(task, false);
        vxPopMatrix();
    }
    EndTopDownProjection();
    AddPointLight(&o->pos, 2, 250.0f, &w->shadow.binding, nullptr, &w->shadow.projection);
}

// A lamp list of the data: taken when it and its entries lie inside the data
// module (at most kMaxLampTextures entries).
static VxTexlist* TakeLampTexlist(Stg13Data which) {
    constexpr uint32_t kMaxLampTextures = 256;
    auto* list = static_cast<VxTexlist*>(FindStageData(Stg13DataName(which)));
    if (list == nullptr || !InsideDataModule(list, sizeof(VxTexlist))) return nullptr;
    if (list->count > kMaxLampTextures) return nullptr;
    if (list->count > 0 &&
        (list->textures == nullptr || !InsideDataModule(list->textures, size_t(list->count) * sizeof(VxTexName))))
        return nullptr;
    return list;
}

void Stg13TakeTruckData() {
    static bool saidRoute = false, saidModel = false;
    TruckRoute = nullptr;
    const auto* route = static_cast<const PathRecord*>(FindStageData(Stg13DataName(Stg13Data::TruckRoute)));
    if (route != nullptr && (route->kind & 0x7FFF) == 0 && route->count >= 2 &&
        InsideDataModule(route->points, static_cast<size_t>(route->count) * sizeof(VxVector)))
        TruckRoute = route;
    else SayOnce(saidRoute, "stage 13: no sound truck route; the truck is left out\n");
    TruckModelData.tree = FindStageModelNode(Stg13DataName(Stg13Data::TruckModel));
    TruckModelData.body = static_cast<VxTexlist*>(FindStageData(Stg13DataName(Stg13Data::TruckTexlist)));
    TruckModelData.lampsLit = TakeLampTexlist(Stg13Data::TruckLampsLit);
    TruckModelData.lampsUnlit = TakeLampTexlist(Stg13Data::TruckLampsUnlit);
    if (TruckModelData.tree == nullptr)
        SayOnce(saidModel, "stage 13: no truck model; the truck draws as a plain box\n");
    static bool saidLights = false;
    TruckLightPoints = nullptr;
    const void* lights = FindStageData(Stg13DataName(Stg13Data::TruckLightPoints));
    if (lights != nullptr && InsideDataModule(lights, sizeof(VxVector) * kTruckLightCount))
        TruckLightPoints = static_cast<const VxVector*>(lights);
    else SayOnce(saidLights, "stage 13: no truck light points; the truck's lights are not drawn\n");
}

void Stg13LoadTruckLampTextures() {
    if (gLampTexturesLoaded) return;
    for (VxTexlist* list : LampTexlists())
        if (list != nullptr) vxLoadTexlist(list);
    gLampTexturesLoaded = true;
}

void Stg13ForgetTruckData() {
    // The lamp lists' textures go with the stage.
    if (gLampTexturesLoaded)
        for (VxTexlist* list : LampTexlists())
            if (list != nullptr) vxReleaseTexlist(list);
    gLampTexturesLoaded = false;
    TruckRoute = nullptr;
    TruckModelData = {};
    TruckLightPoints = nullptr;
}
