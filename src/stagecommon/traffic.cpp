#include "src/stagecommon/traffic.h"

#include <cmath>
#include <cstring>
#include <string>

#include "platform/crt.h"
#include "port/vx_angle.h"
#include "port/vx_mesh.h"
#include "port/vx_object.h"
#include "port/vx_texlist.h"
#include "src/land/c_colli.h"
#include "src/kernel/memory.h"
#include "src/object/o_trail.h"
#include "src/land/pathctrl.h"
#include "src/player/player.h"
#include "src/player/player_service.h"
#include "src/object/set.h"
#include "src/sound/sound.h"
#include "src/kernel/stage_data.h"
#include "src/stagecommon/car_crash.h"
#include "src/stagecommon/stage_helpers.h"
#include "src/kernel/vx_sortqueue.h"
#include "src/kernel/say_once.h"

Task* CurrentTruck = nullptr;
VxVector CurrentTruckVelocity = {0.0f, 0.0f, 0.0f};

namespace {

const char kTrafficSource[] = "..\\..\\src\\stagecommon\\traffic";

// ---- Kind tables ----

struct KindRow {
    const char* name;
    uint32_t flags;
    int32_t shapes;
    float w, h, l;
    float axle;
    float unread[3];
};
// Stage 13's first twelve rows; rows 12-17 repeat 6-11 primed and without
// push, rows 18-29 repeat 6-17 as the single cars' rows.
constexpr KindRow kStage13Rows[12] = {
    {"C RND", 0, 2, 15, 11, 30, 15, {15, 100, 30}},
    {"C RND(NOPUSH)", 2, 2, 20, 11, 30, 15, {15, 100, 30}},
    {"CC", 12, 3, 16, 15, 45, 50, {16, 100, 45}},
    {"CC(REV)", 5, 3, 20, 15, 50, 50, {20, 100, 50}},
    {"CC", 6, 3, 16, 15, 45, 50, {16, 100, 45}},
    {"CCC(REV-NOPUSH)", 7, 3, 20, 15, 50, 50, {20, 100, 50}},
    {"C'TAXI", 0, 2, 13, 8, 27, 26, {13, 100, 27}},
    {"C'WHITE", 0, 2, 13, 7, 27, 26, {13, 100, 27}},
    {"C'BLACK", 0, 2, 13, 7, 27, 26, {13, 100, 27}},
    {"C'BLUE", 0, 2, 13.5f, 8.5f, 28, 27, {13.5f, 100, 28}},
    {"C'RED", 0, 2, 13.5f, 8.5f, 28, 27, {13.5f, 100, 28}},
    {"C'CIVIC", 0, 2, 13, 7, 25, 24, {13, 100, 25}},
};
const char* const kStage13Names[30] = {
    "C RND",    "C RND(NOPUSH)", "CC",        "CC(REV)",  "CC",       "CCC(REV-NOPUSH)", "C'TAXI",   "C'WHITE",
    "C'BLACK",  "C'BLUE",        "C'RED",     "C'CIVIC",  "C'TAXI'",  "C'WHITE'",        "C'BLACK'", "C'BLUE'",
    "C'RED'",   "C'CIVIC'",      "CS'TAXI",   "CS'WHITE", "CS'BLACK", "CS'BLUE",         "CS'RED",   "CS'CIVIC",
    "CS'TAXI'", "CS'WHITE'",     "CS'BLACK'", "CS'BLUE'", "CS'RED'",  "CS'CIVIC'",
};
const char* const kStage17Names[16] = {
    "C RND",  "C RND(NOPUSH)", "CS'TAXI",  "CS'BLACK", "CS'BLUE", "CS'RED",   "CS'CIVIC",  "CS'POLICE",
    "CS'DPT", "CS'TAXI",       "CS'BLACK", "CS'BLUE",  "CS'RED",  "CS'CIVIC", "CS'POLICE", "CS'DPT",
};

// The stage-13 row whose numbers a row of the table takes.
int32_t Stage13Source(int32_t row) {
    if (row < 12) return row;
    if (row < 18) return row - 6;
    if (row < 24) return row - 12;
    return row - 18;
}
uint32_t Stage13Flags(int32_t row) {
    const uint32_t base = kStage13Rows[Stage13Source(row)].flags;
    return ((row >= 12 && row < 18) || row >= 24) ? base | kCarKindNoPush : base;
}
// Stage 17's own nine rows (rows 9-15 repeat rows 2-8): three shapes each;
// the push box, the axles and, in the first and third unread floats, the
// footprint box's half width and half length.
constexpr KindRow kStage17Rows[9] = {
    {"C RND", 0, 3, 15, 11, 30, 15, {15, 100, 30}},
    {"C RND(NOPUSH)", kCarKindNoPush, 3, 20, 11, 30, 15, {15, 100, 30}},
    {"CS'TAXI", 0, 3, 13, 8, 27, 26, {12.6f, 100, 26.4f}},
    {"CS'BLACK", 0, 3, 13, 7, 27, 26, {12.6f, 100, 26.4f}},
    {"CS'BLUE", 0, 3, 13.5f, 8.5f, 28, 27, {12.6f, 100, 26.8f}},
    {"CS'RED", 0, 3, 13.5f, 8.5f, 28, 27, {12.6f, 100, 26.8f}},
    {"CS'CIVIC", 0, 3, 13, 7, 25, 24, {12.4f, 100, 24.2f}},
    {"CS'POLICE", kCarKindPolice, 3, 15, 8, 30, 25, {15, 100, 30}},
    {"CS'DPT", kCarKindService, 3, 15, 8, 20, 25, {15, 100, 20}},
};
int32_t Stage17Row(int32_t row) { return row < 9 ? row : row - 7; }

constexpr int32_t kMaxShapes = 3;
struct KindTable {
    CarKind rows[kStage13CarKinds];
    CollisionShape shapes[kStage13CarKinds][kMaxShapes * 2];
    bool built = false;
    bool modelsLooked = false;
};
KindTable gStage13;
KindTable gStage17;

// The car's shapes: the body box, the cabin box above it and, for the three-
// shape kinds, the bonnet box; the wreck's shapes are the same boxes.
void BuildShapes(CollisionShape* out, int32_t count, float w, float h, float l) {
    for (int32_t set = 0; set < 2; ++set) {
        for (int32_t i = 0; i < count; ++i) {
            CollisionShape s{};
            s.kind = 0;
            s.form = kShapeBox;
            s.classMask = 0x70;
            s.strength = 0;
            s.flags = 0;
            if (i == 0) {
                s.centre = {0.0f, h * 0.5f, 0.0f};
                s.a = w;
                s.b = h * 0.5f;
                s.c = l;
            } else if (i == 1) {
                s.centre = {0.0f, h * 1.25f, -l * 0.15f};
                s.a = w * 0.85f;
                s.b = h * 0.25f;
                s.c = l * 0.5f;
            } else {
                s.centre = {0.0f, h * 0.9f, l * 0.6f};
                s.a = w * 0.9f;
                s.b = h * 0.2f;
                s.c = l * 0.35f;
            }
            out[set * count + i] = s;
        }
    }
}

void BuildTable(KindTable& t, int32_t stage) {
    const int32_t n = stage == 17 ? kStage17CarKinds : kStage13CarKinds;
    for (int32_t row = 0; row < n; ++row) {
        const KindRow& k = stage == 17 ? kStage17Rows[Stage17Row(row)] : kStage13Rows[Stage13Source(row)];
        CarKind& c = t.rows[row];
        c = CarKind{};
        c.name = stage == 17 ? kStage17Names[row] : kStage13Names[row];
        c.detailDistance = 200.0f;
        c.wheelTurn = 9;
        c.shapeCount = k.shapes;
        c.shapes = t.shapes[row];
        BuildShapes(c.shapes, k.shapes, k.w, k.h, k.l);
        std::memcpy(c.unread, k.unread, sizeof c.unread);
        c.pushHalfWidth = k.w;
        c.pushHalfHeight = k.h;
        c.pushHalfLength = k.l;
        c.frontAxle = k.axle;
        c.rearAxle = -k.axle;
        c.flags = stage == 17 ? k.flags : Stage13Flags(row);
    }
    t.built = true;
}

VxObject* FindCarModel(int32_t stage, int32_t row) {
    const char* name = TrafficDataName(TrafficData::CarModel, stage, row);
    auto* node = static_cast<VxObject*>(FindStageData(name));
    if (node == nullptr) return nullptr;
    if (!InsideDataModule(node, sizeof(VxObject)) || !InsideDataModule(node->model, sizeof(VxMeshModel))) {
        SayOnce(std::string("stage data ") + name + " is not a sound model; the car draws as a box\n");
        return nullptr;
    }
    return node;
}

// ---- Routes ----

const PathRecord* gRoutes[kStage13Routes] = {};
bool gRouteLooked[kStage13Routes] = {};

bool RouteIsSound(const PathRecord* r) {
    return r != nullptr && (r->kind & 0x7FFF) == 0 && r->count >= 2 && r->points != nullptr;
}

float Length(const VxVector& a, const VxVector& b) {
    const float dx = b.x - a.x, dy = b.y - a.y, dz = b.z - a.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

int16_t Angle16(double radians) { return int16_t(int32_t(radians * kRadiansToAngle3Places)); }

// ---- Small helpers ----

float SpareFloat(const Task* task) {
    float f;
    std::memcpy(&f, &task->spare[0], sizeof f);
    return f;
}
void SetSpareFloat(Task* task, float f) { std::memcpy(&task->spare[0], &f, sizeof f); }

// Route-local position to world: origin + turned by the yaw (position - centre).
void RouteToWorld(const CarWork* w, const VxVector& local, VxVector* out) {
    float x = 0, z = 0;
    RotateOffsetY(int16_t(w->routeYaw), local.x - w->centre.x, local.z - w->centre.z, &x, &z);
    out->x = w->origin.x + x;
    out->y = w->origin.y + (local.y - w->centre.y);
    out->z = w->origin.z + z;
}

int32_t Approach(int32_t current, int32_t target, int32_t divisor, int32_t limit) {
    int32_t step = int16_t(target - current) / divisor;
    if (step > limit) step = limit;
    if (step < -limit) step = -limit;
    return current + step;
}

uint32_t AllViewsMask() { return PlayerObjectWorks[1] != nullptr ? 3u : 1u; }

int32_t RandomKindIndex(uint8_t origin, int32_t stage) {
    if (stage == 17) return 2 + (int32_t(crt::Rand01() * 100.0f) % 7);
    int32_t k = 6 + int32_t(crt::Rand01() * 100.0f) % 6;
    if (origin & kCarRandomPrimed) k += 6;
    if (origin & kCarSingle) k += 12;
    return k;
}

constexpr SineRow kSwayX[3] = {{24, 0.2f}, {14, 0.3f}, {3, 0.2f}};
constexpr SineRow kSwayY[3] = {{30, 0.09f}, {14, 0.08f}, {1, 0.05f}};
constexpr SineRow kSwayZ[3] = {{29, 0.3f}, {9, 0.2f}, {2, 0.02f}};

void LoadCommonManager(Task* task, bool absolute) {
    ObjectWork* o = task->objectWork;
    if (o == nullptr) return;
    if (CheckRangeOutDefault(task)) return;
    auto* w = static_cast<CarWork*>(CallocTagged(1, sizeof(CarWork), kTrafficSource, 1));
    task->display = &EmptyFunction;
    task->exec = absolute ? &CarManagerAbsoluteExec : &CarManagerExec;
    task->destructor = &CarManagerDestructor;
    if (w == nullptr) return;
    task->velocityWork = reinterpret_cast<PlayerVelocityWork*>(w);
    const PathRecord* route = TrafficRoute(WrapPlacementIndex(o->scale.z, kStage13Routes));
    if (absolute) o->action = 1;
    if (route == nullptr) return;  // said once by TrafficRoute; no cars
    const float length = TrafficRouteLength(route);
    SetSpareFloat(task, length);
    GetRouteCentre(route, &w->centre);
    w->route = route;
    w->segment = 0;
    w->fraction = 0.0f;
    const uint8_t saved = GetSetObjectSavedByte(task);
    int32_t n = saved != 0 ? saved : CarCountFromScale(o->scale.y);
    if (n > kCarManagerMaxCars) n = kCarManagerMaxCars;
    if (n <= 0) return;
    const float s = absolute ? length / float(n) : length / (float(n) + 0.8f);
    float previous = 0.0f;
    VxVector point{};
    for (int32_t i = 0; i < n; ++i) {
        const int32_t k = n - 1 - i;
        if (absolute) {
            AdvanceOnRoute(route, &w->segment, &w->fraction, s, &point);
        } else {
            const float d = s * float(k) + s * 0.3f * crt::Rand01();
            AdvanceOnRoute(route, &w->segment, &w->fraction, d - previous, &point);
            previous = d;
        }
        Task* car = CreateChildTask(kTaskWorkObject, &CarLoad, task);
        if (car == nullptr) break;
        ObjectWork* c = car->objectWork;
        c->scale = o->scale;
        const int32_t kind = absolute ? int32_t(uint8_t(o->ang.x)) : int32_t(uint8_t(o->ang.x)) % kStage13CarKinds;
        c->scale.y = float(kind);
        c->spare = uint16_t(w->segment);
        SetSpareFloat(car, w->fraction);
        c->nextAction = absolute ? (kCarManaged | kCarAbsoluteRoute) : kCarManaged;
    }
}

// The car's near body model (or null) and its bounding radius (the push box's
// diagonal without a model).
VxMeshModel* BodyModel(const VxObject* node) {
    return node != nullptr ? static_cast<VxMeshModel*>(node->model) : nullptr;
}
float BodyRadius(const CarKind* k) {
    if (const VxMeshModel* m = BodyModel(k->nearBody)) return m->r;
    return std::sqrt(k->pushHalfWidth * k->pushHalfWidth + k->pushHalfHeight * k->pushHalfHeight +
                     k->pushHalfLength * k->pushHalfLength);
}

// A kind's plain colour for the box drawn without a model.
uint32_t KindColour(const CarKind* k, int32_t stage) {
    static const uint32_t kColours[6] = {0xFFE0C020u, 0xFFF0F0F0u, 0xFF202020u, 0xFF2040D0u, 0xFFD02020u, 0xFF20A040u};
    int32_t count = 0;
    const CarKind* table = CarKindTable(stage, &count);
    const int32_t row = int32_t(k - table);
    return kColours[(row < 0 ? 0 : row) % 6];
}

}  // namespace

// ---- Public helpers ----

CarKind* CarKindTable(int32_t stage, int32_t* count) {
    KindTable& t = stage == 17 ? gStage17 : gStage13;
    const int32_t s = stage == 17 ? 17 : 13;
    if (!t.built) BuildTable(t, s);
    const int32_t n = s == 17 ? kStage17CarKinds : kStage13CarKinds;
    size_t imageSize = 0;
    if (!t.modelsLooked && DataModuleImage(&imageSize) != nullptr) {
        t.modelsLooked = true;
        for (int32_t row = 0; row < n; ++row) {
            VxObject* node = FindCarModel(s, row);
            CarKind& c = t.rows[row];
            c.nearBody = c.farObject = c.overlay = node;
        }
    }
    if (count != nullptr) *count = n;
    return t.rows;
}

void ForgetCarKindModels() {
    for (KindTable* t : {&gStage13, &gStage17}) {
        t->modelsLooked = false;
        for (CarKind& c : t->rows) c.nearBody = c.farObject = c.overlay = nullptr;
    }
    for (int32_t i = 0; i < kStage13Routes; ++i) {
        gRoutes[i] = nullptr;
        gRouteLooked[i] = false;
    }
}

CarWork* CarWorkOf(const Task* task) {
    return task != nullptr ? reinterpret_cast<CarWork*>(task->velocityWork) : nullptr;
}
const CarKind* CarKindOf(const Task* task) {
    return task != nullptr ? reinterpret_cast<const CarKind*>(task->auxWork) : nullptr;
}

int32_t CarCountFromScale(float scaleY) {
    const float v = scaleY + 0.1f;
    if (!(v >= 1.0f)) return 0;  // negative, below one, or not a number
    if (v >= float(kCarManagerMaxCars)) return kCarManagerMaxCars;
    return crt::FloatToInt(v);
}

int32_t WrapPlacementIndex(float value, int32_t n) {
    if (n <= 0) return 0;
    const int32_t k = crt::FloatToInt(value + 0.1f);
    return int32_t(((int64_t(k) % n) + n) % n);
}

void InstallTrafficRoute(int32_t index, const PathRecord* route) {
    if (index < 0 || index >= kStage13Routes) return;
    gRoutes[index] = RouteIsSound(route) ? route : nullptr;
    gRouteLooked[index] = true;
}

const PathRecord* TrafficRoute(int32_t index) {
    if (index < 0 || index >= kStage13Routes) return nullptr;
    if (!gRouteLooked[index]) {
        gRouteLooked[index] = true;
        const char* name = TrafficDataName(TrafficData::Route, 13, index);
        const auto* r = static_cast<const PathRecord*>(FindStageData(name));
        if (r != nullptr && (!InsideDataModule(r, sizeof(PathRecord)) || !RouteIsSound(r) ||
                             !InsideDataModule(r->points, size_t(r->count) * sizeof(VxVector)))) {
            SayOnce(std::string("stage data ") + name +
                    " is not a route of two points or more; its cars are left out\n");
            r = nullptr;
        }
        gRoutes[index] = r;
    }
    return gRoutes[index];
}

float TrafficRouteLength(const PathRecord* route) {
    if (!RouteIsSound(route)) return 0.0f;
    const auto* p = static_cast<const VxVector*>(route->points);
    const float shortest = std::sqrt(0.025f);
    float total = 0.0f;
    for (int32_t i = 0; i + 1 < route->count; ++i) {
        const float d = Length(p[i], p[i + 1]);
        if (d >= shortest) total += d;
    }
    return total;
}

int32_t PlaceCarOnRoute(float distance, CarWork* work, const CarKind* kind, VxVector* position, VxAngle3* angles) {
    VxVector here{};
    const int32_t ended = AdvanceOnRoute(work->route, &work->segment, &work->fraction, distance, &here);
    int32_t si = work->segment;
    float sf = work->fraction;
    VxVector front{}, rear{};
    AdvanceOnRoute(work->route, &si, &sf, kind->frontAxle, &front);
    si = work->segment;
    sf = work->fraction;
    AdvanceOnRoute(work->route, &si, &sf, kind->rearAxle, &rear);
    position->x = (front.x + rear.x) * 0.5f;
    position->y = (front.y + rear.y) * 0.5f;
    position->z = (front.z + rear.z) * 0.5f;
    const double dx = double(front.x) - rear.x, dy = double(front.y) - rear.y, dz = double(front.z) - rear.z;
    angles->y = Angle16(std::atan2(dx, dz));
    angles->x = Angle16(std::atan2(-dy, std::sqrt(dx * dx + dz * dz)));
    angles->z = 0;
    return ended;
}

bool IsInTruckBox(const Task* truck, const VxVector* point, VxVector* local) {
    if (truck == nullptr || truck->objectWork == nullptr || point == nullptr) return false;
    const ObjectWork* t = truck->objectWork;
    VxMatrix m;
    vxIdentityMatrix(&m);
    vxTranslate(&m, t->pos.x, t->pos.y, t->pos.z);
    vxRotateY(&m, t->ang.y);
    vxRotateX(&m, t->ang.x);
    vxRotateZ(&m, t->ang.z);
    vxInvertMatrix(&m);
    VxVector p{};
    vxTransformPoint(&m, &p, point);
    if (local != nullptr) *local = p;
    return std::fabs(p.x) < 250.0f && std::fabs(p.y) < 45.0f && std::fabs(p.z) < 210.0f;
}

// ---- Managers ----

void CarManagerLoad(Task* task) { LoadCommonManager(task, false); }
void CarManagerAbsoluteLoad(Task* task) { LoadCommonManager(task, true); }

void CarManagerExec(Task* task) { CheckRangeOutDefault(task); }

void CarManagerAbsoluteExec(Task* task) {
    if (CheckRangeOutDefault(task)) return;
    ObjectWork* o = task->objectWork;
    const float radius = float(uint16_t(o->ang.z));
    o->action = IsPlayerNearPoint(&o->pos, radius) ? 0 : 1;
}

void CarManagerDestructor(Task* task) {
    int32_t alive = 0;
    if (Task* first = task->child) {
        Task* c = first;
        do {
            if (c->exec != &FreeTask && c->exec != nullptr) ++alive;
            c = c->next;
        } while (c != nullptr && c != first);
    }
    if (task->setEntry != nullptr) task->setEntry->savedByte = uint8_t(alive > 255 ? 255 : alive);
    FreeTaskWorkSlot(task, &task->velocityWork);
}

// ---- Cars ----

void SingleCarLoad(Task* task) {
    if (task->objectWork == nullptr) return;
    task->objectWork->nextAction = kCarSingle;
    CarLoad(task);
}

void CarLoad(Task* task) {
    ObjectWork* o = task->objectWork;
    if (o == nullptr) return;
    const bool managed = (o->nextAction & kCarManaged) != 0;
    if (!managed && CheckRangeOutDefault(task)) return;
    auto* w = static_cast<CarWork*>(CallocTagged(1, sizeof(CarWork), kTrafficSource, 2));
    if (w == nullptr) {
        task->exec = managed ? &EmptyFunction : CheckRangeOutExec;
        return;
    }
    task->velocityWork = reinterpret_cast<PlayerVelocityWork*>(w);
    int32_t count = 0;
    CarKind* table = CarKindTable(13, &count);
    const int32_t k = crt::FloatToInt(o->scale.y + 0.1f);
    if (k == 0) o->nextAction |= kCarRandomPlain;
    if (k == 1) o->nextAction |= kCarRandomPrimed;
    int32_t index = 0;
    if (o->nextAction & (kCarRandomPlain | kCarRandomPrimed)) {
        index = RandomKindIndex(o->nextAction, 13);
    } else {
        index = WrapPlacementIndex(o->scale.y, count);
        if ((o->nextAction & kCarSingle) && index != 2 && index != 3) index += 12;
    }
    index = ((index % count) + count) % count;
    const CarKind* kind = &table[index];
    task->auxWork = reinterpret_cast<TaskAuxWork*>(const_cast<CarKind*>(kind));
    if (kind->flags & kCarKindNoPush) o->nextAction |= kCarNoPush;
    task->display = &CarDisplay;
    task->exec = &CarExec;
    task->destructor = &CarDestructor;
    const bool single = (o->nextAction & kCarSingle) != 0;
    if (!single) {
        const PathRecord* route = TrafficRoute(WrapPlacementIndex(o->scale.z, kStage13Routes));
        if (route == nullptr) {
            task->exec = &FreeTask;
            return;
        }
        w->route = route;
        GetRouteCentre(route, &w->centre);
        const Task* manager = managed ? task->parent : nullptr;
        if (o->nextAction & kCarAbsoluteRoute) {
            w->origin = w->centre;
            w->routeYaw = 0;
        } else if (manager != nullptr && manager->objectWork != nullptr) {
            w->origin = manager->objectWork->pos;
            w->routeYaw = manager->objectWork->ang.y;
        } else {
            w->origin = o->pos;
            w->routeYaw = o->ang.y;
        }
        if (managed) {
            w->segment = o->spare;
            w->fraction = SpareFloat(task);
        }
        task->spare[0] = 0;
        o->spare = 0;
        VxVector local{};
        VxAngle3 angles{};
        PlaceCarOnRoute(0.0f, w, kind, &local, &angles);
        RouteToWorld(w, local, &o->pos);
        o->ang = {angles.x, angles.y + w->routeYaw, 0};
        w->previous = o->pos;
    } else {
        if (crt::FloatToInt(o->scale.x + 0.1f) != 0) o->nextAction |= kCarNoPush;
        w->bounceOffset = -1.5f;
    }
    const int32_t list = (!single && (kind->flags & kCarKindReverses) && !(kind->flags & kCarKindCommonList)) ? 5 : 4;
    CollisionInit(task, kind->shapes, kind->shapeCount, list);
    w->speed = o->action == 1 ? -o->scale.x : o->scale.x;
}

void CarShapesOffRegistered(Task* task) {
    if (const CollisionRecord* record = task->objectWork->collision)
        for (int32_t i = 0; i < record->shapeCount; ++i) CollisionDisableShape(task, i);
    CollisionRegister(task);
}

int32_t PushPlayersFromCarBox(Task* task, const CarKind* kind, bool push, bool lookAhead, bool frontSideways) {
    const ObjectWork* o = task->objectWork;
    if (const CollisionRecord* record = o->collision)
        for (int32_t i = 0; i < record->shapeCount; ++i) CollisionEnableShape(task, i);
    VxMatrix m;
    vxIdentityMatrix(&m);
    vxTranslate(&m, o->pos.x, o->pos.y, o->pos.z);
    vxRotateY(&m, o->ang.y);
    vxRotateX(&m, o->ang.x);
    vxRotateZ(&m, o->ang.z);
    VxMatrix inverse = m;
    vxInvertMatrix(&inverse);
    int32_t toucher = -1;
    const float hw = kind->pushHalfWidth, hh = kind->pushHalfHeight, hl = kind->pushHalfLength;
    for (int32_t p = 0; p < 2; ++p) {
        ObjectWork* po = PlayerObjectWorks[p];
        PlayerWork* pw = PlayerWorks[p];
        if (po == nullptr || pw == nullptr) continue;
        VxVector point = po->pos;
        if (po->collision != nullptr && po->collision->shapes != nullptr && po->collision->shapeCount > 0)
            CollisionShapeCenter(po, &po->collision->shapes[0], &point);
        if (lookAhead && PlayerVelocityWorks[p] != nullptr) {
            const VxVector& v = PlayerVelocityOf(PlayerVelocityWorks[p])->velocity;
            point = {point.x + v.x, point.y + v.y, point.z + v.z};
        }
        VxVector l{};
        vxTransformPoint(&inverse, &l, &point);
        if (!(std::fabs(l.x) < hw && std::fabs(l.y) < hh + 10.0f && std::fabs(l.z) < hl)) continue;
        if (toucher < 0) toucher = p;
        if (!push) continue;
        if (frontSideways && l.z > 0.0f) {
            l.x = l.x > 0.0f ? hw : -hw;
        } else if (hl - std::fabs(l.z) <= hw - std::fabs(l.x)) {
            l.z = l.z > 0.0f ? hl : -hl;
        } else {
            l.x = l.x > 0.0f ? hw : -hw;
        }
        VxVector moved{};
        vxTransformPoint(&m, &moved, &l);
        VxVector out{moved.x - point.x, moved.y - point.y, moved.z - point.z};
        if (out.y < 0.0f) out.y = 0.0f;
        pw->collisionPush = out;
    }
    return toucher;
}

void CrashOrRegisterCar(Task* task, int32_t toucher, int32_t stage) {
    if (task->objectWork->character > 20 && (CollisionGetHitCount(task) > 0 || toucher >= 0)) {
        int32_t crashKind = -1;
        const int32_t hitter = GetCarHitter(task, &crashKind, toucher);
        if (crashKind >= 0) {
            CrashCar(task, crashKind, hitter, false, stage);
            return;
        }
    }
    CollisionRegister(task);
}

void CarExec(Task* task) {
    ObjectWork* o = task->objectWork;
    CarWork* w = CarWorkOf(task);
    const CarKind* kind = CarKindOf(task);
    if (o == nullptr || w == nullptr || kind == nullptr) return;
    const bool managed = (o->nextAction & kCarManaged) != 0;
    const bool single = (o->nextAction & kCarSingle) != 0;
    if (!managed && CheckRangeOutDefault(task)) return;
    const Task* manager = managed ? task->parent : nullptr;
    const bool asleep = manager != nullptr && manager->objectWork != nullptr &&
                        (o->nextAction & kCarAbsoluteRoute) != 0 && manager->objectWork->action == 1;
    const bool far = (w->farMask & AllViewsMask()) == AllViewsMask();
    int32_t ended = 0;
    if (!ObjectFreezeFlag && !single && !asleep && w->route != nullptr) {
        // Braking while the body bounces hard, else back toward cruising speed.
        const float target = o->action == 1 ? -o->scale.x : o->scale.x;
        if (w->bounceOffset >= 1.0f && (task->spare[1] != 0 || w->bounceOffset >= 8.0f) && o->character > 2) {
            w->speed *= 0.985f;
            task->spare[1] = 1;
        } else {
            w->speed += (target - w->speed) * 0.012f;
            task->spare[1] = 0;
        }
        VxVector local{};
        VxAngle3 route{};
        ended = PlaceCarOnRoute(w->speed, w, kind, &local, &route);
        VxVector world{};
        RouteToWorld(w, local, &world);
        route.y += w->routeYaw;
        w->previous = o->pos;
        if (!far) {
            const int32_t oldYaw = o->ang.y;
            if (o->character > 2) {
                if (w->bounceOffset > 1.0f) {
                    o->ang.x = Approach(o->ang.x, route.x, 10, 109);
                    o->ang.y = Approach(o->ang.y, route.y, 10, 91);
                } else {
                    o->ang.x = Approach(o->ang.x, route.x, 3, 1456);
                    o->ang.y = Approach(o->ang.y, route.y, 5, 546);
                }
            } else {
                o->ang.x = route.x;
                o->ang.y = route.y;
            }
            o->ang.z = int32_t(int16_t(o->ang.y - oldYaw)) * 2;
            const float moved = Length(w->previous, world);
            o->spare = uint16_t(int32_t(o->spare) + int32_t(moved * float(kind->wheelTurn) * kDegreesToAngle5PlacesF));
            const float lift = kind->pushHalfWidth * std::fabs(vxSin(o->ang.z)) - 1.0f;
            w->bodyLift = lift > 0.0f ? lift : 0.0f;
            const int32_t phase = int32_t(o->spare) / 60;
            w->sway[0] = int32_t(SumOfSines(phase, kSwayX) * kDegreesToAngle5PlacesF);
            w->sway[1] = int32_t(SumOfSines(phase, kSwayY) * kDegreesToAngle5PlacesF);
            w->sway[2] = int32_t(SumOfSines(phase, kSwayZ) * kDegreesToAngle5PlacesF);
            const float rise = world.y - w->previous.y;
            if (rise > 0.0f && o->character > 2) w->bounceVelocity -= rise;
            w->bounceVelocity -= 0.052f;
            if (w->bounceOffset > 0.0f) w->bounceVelocity -= w->bounceOffset * 0.035f;
            if (w->bounceOffset <= -2.0f && w->bounceVelocity <= 0.0f) w->bounceVelocity = -w->bounceVelocity * 0.3f;
            w->bounceVelocity *= 0.99f;
            w->bounceOffset += w->bounceVelocity;
        } else {
            o->ang = route;
            w->bodyLift = 0.0f;
            w->bounceVelocity *= 0.98f;
            w->bounceOffset *= 0.98f;
        }
        o->pos = world;
    }
    // The hum while a player is near.
    if (IsPlayerNearPoint(&o->pos, 300.0f))
        PlaySoundEffectTimedAt(uint32_t(reinterpret_cast<uintptr_t>(o)), &o->pos, 0x0009, 1, -20, 10);
    if (ended) {
        o->character = 0;
        if (kind->flags & kCarKindReverses) {
            o->action = 1;
        } else {
            if (o->nextAction & (kCarRandomPlain | kCarRandomPrimed)) {
                int32_t count = 0;
                CarKind* table = CarKindTable(13, &count);
                const int32_t index = ((RandomKindIndex(o->nextAction, 13) % count) + count) % count;
                task->auxWork = reinterpret_cast<TaskAuxWork*>(&table[index]);
                kind = &table[index];
            }
            w->segment = 0;
            w->fraction = 0.01f;
        }
    }
    if (o->action == 1 && w->segment <= 0) o->action = 0;
    if (o->character < 125) ++o->character;

    if (far) {
        CarShapesOffRegistered(task);
        return;
    }
    // The players in the push box, tested where their motion takes them; one
    // in front of a driving car goes out sideways.
    const int32_t toucher = PushPlayersFromCarBox(task, kind, (o->nextAction & kCarNoPush) == 0, true, !single);
    const bool truckHit = !single && CurrentTruck != nullptr && IsInTruckBox(CurrentTruck, &o->pos);
    if (truckHit) {
        CrashCar(task, 2, -1, true);
        return;
    }
    CrashOrRegisterCar(task, toucher, 13);
}

void CarDisplay(Task* task) {
    const ObjectWork* o = task->objectWork;
    CarWork* w = CarWorkOf(task);
    const CarKind* kind = CarKindOf(task);
    if (o == nullptr || w == nullptr || kind == nullptr || vxCurrentMatrix() == nullptr) return;
    const uint32_t bit = 1u << (CurrentViewportIndex & 1);
    const float radius = BodyRadius(kind);
    float depth = 0.0f;
    if (!GetViewDepth(&o->pos, radius + 30.0f, &depth) || depth > kCarDrawDepth) {
        w->farMask |= bit;
        return;
    }
    w->farMask &= ~bit;
    const bool driving = (o->nextAction & kCarSingle) == 0;
    const bool inside = driving && depth < radius;
    vxPushMatrix();
    vxTranslate(vxCurrentMatrix(), o->pos.x, o->pos.y + w->bounceOffset + 1.0f + w->bodyLift, o->pos.z);
    vxRotateY(vxCurrentMatrix(), o->ang.y + w->sway[1]);
    vxRotateX(vxCurrentMatrix(), o->ang.x + w->sway[0]);
    vxRotateZ(vxCurrentMatrix(), o->ang.z + w->sway[2]);
    if (kind->nearBody == nullptr) {
        DrawCarBox(kind->pushHalfWidth, kind->pushHalfHeight, kind->pushHalfLength, KindColour(kind, 13),
                   inside ? kCarOverlayTint : 0xFFFFFFFFu);
    } else {
        const bool near = depth < kind->detailDistance && driving && kind->farObject != nullptr;
        const VxObject* axles = nullptr;
        if (near || inside) {
            if (kind->nearTexlist != nullptr) vxSetTexlist(kind->nearTexlist);
            if (inside && kind->overlay != nullptr) {
                epDrawModelTinted(BodyModel(kind->overlay), kCarOverlayTint);
                axles = kind->overlay;
            } else {
                epDrawModel(BodyModel(kind->nearBody));
                axles = near ? kind->overlay : kind->nearBody;
            }
            if (axles != nullptr && axles->child != nullptr) {
                for (const VxObject* axle : {axles->child, axles->child->sibling}) {
                    if (axle == nullptr || axle->model == nullptr) continue;
                    vxPushMatrix();
                    vxTranslate(vxCurrentMatrix(), axle->pos[0], axle->pos[1], axle->pos[2]);
                    vxRotateX(vxCurrentMatrix(), o->spare);
                    if (inside) epDrawModelTinted(BodyModel(axle), kCarOverlayTint);
                    else epDrawModel(BodyModel(axle));
                    vxPopMatrix();
                }
            }
        } else {
            if (kind->farTexlist != nullptr) vxSetTexlist(kind->farTexlist);
            epDrawObject(kind->farObject);
        }
    }
    vxPopMatrix();
}

void CarDestructor(Task* task) {
    task->auxWork = nullptr;  // the kind table's row
    FreeTaskWorkSlot(task, &task->velocityWork);
}
