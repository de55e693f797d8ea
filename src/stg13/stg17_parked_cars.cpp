#include "src/stg13/stg17_parked_cars.h"

#include <cmath>

#include "platform/crt.h"
#include "port/vx_angle.h"
#include "port/vx_mesh.h"
#include "port/vx_object.h"
#include "port/vx_texlist.h"
#include "port/vx_view.h"
#include "src/kernel/main_gc.h"
#include "src/kernel/memory.h"
#include "src/kernel/particlecore.h"
#include "src/kernel/vx_sortqueue.h"
#include "src/land/c_colli.h"
#include "src/object/o_trail.h"
#include "src/object/plain_box.h"
#include "src/object/set.h"
#include "src/player/player.h"
#include "src/stagecommon/car_crash.h"
#include "src/stagecommon/stage_execs.h"
#include "src/stagecommon/stage_helpers.h"
#include "src/stagecommon/traffic.h"
#include "src/stg13/stg17_data.h"

namespace {

const char kParkedSource[] = "..\\..\\src\\stg13\\stg17_parked_cars";

// The car's see-through tint while the view is inside it.
constexpr uint32_t kParkedOverlayTint = 0x60FFFFFFu;
constexpr float kParkedFarDepth = 700.0f;
constexpr uint32_t kParkedBoxColour = 0xFF3060C0u;
// The beacons' blend codes: source alpha, and one for the destination.
constexpr uint32_t kParkedSourceAlpha = 4, kParkedOne = 1;

VxTexlist* gBeaconTexlist = nullptr;
VxVector gFootprint[kFootprintVertices] = {};
bool gFootprintBuilt = false;

// The footprint template's vertices (a cube of half size 15) in its order.
constexpr VxVector kFootprintTemplate[kFootprintVertices] = {
    {-15, 15, -15},  {-15, 15, 15},  {15, 15, -15},  {15, 15, 15},
    {-15, -15, -15}, {-15, -15, 15}, {15, -15, -15}, {15, -15, 15},
};

float ParkedBodyRadius(const CarKind* k) {
    if (k->nearBody != nullptr && k->nearBody->model != nullptr) return k->nearBody->meshModel()->r;
    return std::sqrt(k->pushHalfWidth * k->pushHalfWidth + k->pushHalfHeight * k->pushHalfHeight +
                     k->pushHalfLength * k->pushHalfLength);
}

void TurnYXZ17(const VxAngle3& a, const VxVector& in, VxVector* out) {
    VxMatrix m;
    vxIdentityMatrix(&m);
    vxRotateY(&m, a.y);
    vxRotateX(&m, a.x);
    vxRotateZ(&m, a.z);
    vxTransformPoint(&m, out, &in);
}

// A glow sprite at a point of a frame (the car's or the turning beacon's).
void GlowAt(const VxMatrix* frame, const VxVector& local, uint32_t colour, int32_t angle) {
    if (gBeaconTexlist == nullptr || (colour >> 24) == 0) return;
    VxVector world{};
    vxTransformPoint(const_cast<VxMatrix*>(frame), &world, &local);
    vxSetTexlist(gBeaconTexlist);
    DrawTexlistBillboard(0, &world, angle, kBeaconGlowWidth, kBeaconGlowHeight, colour, 0, 0.0f);
}

// The car's pose: translate(position), rotate Y, X, Z.
void ParkedPose(VxMatrix* m, const ObjectWork* o) {
    vxTranslate(m, o->pos.x, o->pos.y, o->pos.z);
    vxRotateY(m, o->ang.y);
    vxRotateX(m, o->ang.x);
    vxRotateZ(m, o->ang.z);
}

// Additive blending (source alpha onto what is there) and the fog off while
// the beacons draw; the blend codes, the texture list and the fog put back
// as they were.
class ParkedBeaconScope {
public:
    ParkedBeaconScope()
        : material_(vxRenderState->materialB), list_(vxRenderState->texlist), fog_(vxFogSettings.enable) {
        vxRenderState->materialB =
            (material_ & ~(7u << 29) & ~(7u << 26)) | (kParkedSourceAlpha << 29) | (kParkedOne << 26);
        if (vxFogSettings.lock == 0) {
            vxFogSettings.enable = 0;
            vxApplyFog();
        }
    }
    ~ParkedBeaconScope() {
        vxRenderState->materialB = material_;
        vxSetTexlist(list_);
        if (vxFogSettings.lock == 0) {
            vxFogSettings.enable = fog_;
            vxApplyFog();
        }
    }
    ParkedBeaconScope(const ParkedBeaconScope&) = delete;
    ParkedBeaconScope& operator=(const ParkedBeaconScope&) = delete;

private:
    uint32_t material_;
    VxTexlist* list_;
    uint8_t fog_;
};

void DrawBeacons(const ObjectWork* o, const CarKind* kind) {
    if (vxRenderState == nullptr) return;
    const bool police = (kind->flags & kCarKindPolice) != 0;
    VxMatrix car;
    vxIdentityMatrix(&car);
    ParkedPose(&car, o);
    ParkedBeaconScope scope;
    // The beacon (the body's child) on the car, turning about its Y; each of
    // its two lights glows by how much it faces the view (the second lit on
    // both sides). The glows are placed in the world and drawn from the view's
    // own matrix.
    const VxObject* beacon = kind->nearBody != nullptr ? kind->nearBody->child.get() : nullptr;
    if (beacon != nullptr && beacon->model != nullptr && vxPushMatrix() != 0) {
        const int32_t turn = int32_t(GlobalFrameCounter * uint32_t(kBeaconTurn));
        VxMatrix* m = vxCurrentMatrix();
        ParkedPose(m, o);
        vxTranslate(m, beacon->pos[0], beacon->pos[1], beacon->pos[2]);
        vxRotateY(m, turn);
        epDrawModel(beacon->meshModel());
        VxMatrix turning = car;
        vxTranslate(&turning, beacon->pos[0], beacon->pos[1], beacon->pos[2]);
        vxRotateY(&turning, turn);
        VxVector lights[2] = {};
        uint32_t colours[2] = {};
        int32_t n = 0;
        for (const VxObject* light = beacon->child; light != nullptr && n < 2; light = light->sibling, ++n) {
            const VxVector dir{0.0f, 0.0f, 1.0f};
            float facing = 0.0f;
            if (n == 0) FacingAlphaWhite(&dir, &facing, &colours[n]);
            else FacingAlphaWhiteBothSides(&dir, &facing, &colours[n]);
            lights[n] = {light->pos[0], light->pos[1], light->pos[2]};
        }
        vxPopMatrix();
        for (int32_t i = 0; i < n; ++i) GlowAt(&turning, lights[i], colours[i], 0);
    }
    // The two fixed lights, by how much the car's direction (0, 0, -1) faces
    // the view, each turned by its view distance x 3 degrees.
    const VxVector points[2] = {police ? VxVector{-8.5f, 7.0f, 24.5f} : VxVector{4.0f, 4.0f, 17.0f},
                                police ? VxVector{8.5f, 7.0f, 24.5f} : VxVector{-4.0f, 4.0f, 17.0f}};
    if (vxPushMatrix() != 0) {
        ParkedPose(vxCurrentMatrix(), o);
        const VxVector dir{0.0f, 0.0f, -1.0f};
        float facing = 0.0f;
        uint32_t colour = 0;
        FacingAlphaWhite(&dir, &facing, &colour);
        vxPopMatrix();
        for (const VxVector& p : points) {
            VxVector world{};
            vxTransformPoint(&car, &world, &p);
            float depth = 0.0f;
            GetViewDepth(&world, 0.0f, &depth);
            GlowAt(&car, p, colour, crt::FloatToInt(depth * 3.0f * kDegreesToAngleF));
        }
    }
}

}  // namespace

int32_t ParkedCarKindRow(float scaleY) { return WrapPlacementIndex(scaleY, kStage17CarKinds); }

void Stg17TakeParkedCarData() { gBeaconTexlist = Stg17Finds().Texlist(Stg17Data::CarBeaconTexlist); }
void Stg17ForgetParkedCarData() {
    gBeaconTexlist = nullptr;
    gFootprintBuilt = false;
}

void BuildParkedCarFootprint(const CarKind* kind, const VxAngle3* angles, const VxVector* templ,
                             VxVector out[kFootprintVertices]) {
    const float w = kind->unread[0], l = kind->unread[2];
    const VxVector corners[4] = {
        {-w, kFootprintTop, -l}, {-w, kFootprintTop, l}, {w, kFootprintTop, -l}, {w, kFootprintTop, l}};
    int32_t upper = 0, lower = 0;
    for (int32_t i = 0; i < kFootprintVertices; ++i) {
        if (templ[i].y > 0.0f) {
            TurnYXZ17(*angles, corners[upper++ & 3], &out[i]);
        } else {
            VxVector c{};
            TurnYXZ17(*angles, corners[lower++ & 3], &c);
            out[i] = {0.12f * c.x + 70.0f, kFootprintBottom, 0.12f * c.z + 70.0f};
        }
    }
}

bool ParkedCarFootprint(VxVector out[kFootprintVertices]) {
    for (int32_t i = 0; i < kFootprintVertices; ++i) out[i] = gFootprint[i];
    return gFootprintBuilt;
}

void ObjectCarKaz17(Task* task) {
    ObjectWork* o = task->objectWork;
    if (o == nullptr) return;
    if (CheckRangeOutDefault(task) != 0) return;
    FreeTaskVelocityWork(task);
    auto* w = static_cast<CarWork*>(CallocTagged(1, sizeof(CarWork), kParkedSource, __LINE__));
    if (w == nullptr) {
        task->exec = CheckRangeOutExec;
        return;
    }
    task->velocityWork = reinterpret_cast<PlayerVelocityWork*>(w);
    int32_t count = 0;
    CarKind* table = CarKindTable(17, &count);
    o->nextAction = kCarSingle;
    int32_t row = ParkedCarKindRow(o->scale.y);
    if (crt::FloatToInt(o->scale.y + 0.1f) == 0) {
        o->nextAction |= kCarRandomPlain;
        row = 2 + (crt::FloatToInt(crt::Rand01() * 100.0f) % 7);
    }
    const CarKind* kind = &table[row];
    task->auxWork = reinterpret_cast<TaskAuxWork*>(const_cast<CarKind*>(kind));
    if ((kind->flags & kCarKindNoPush) != 0 || crt::FloatToInt(o->scale.x + 0.1f) != 0) o->nextAction |= kCarNoPush;
    w->bounceOffset = -1.5f;
    task->display = &ParkedCar17Display;
    task->exec = &ParkedCar17Exec;
    task->destructor = &ParkedCar17Destroy;
    CollisionInit(task, kind->shapes, kind->shapeCount, 4);
    if ((kind->flags & kCarKindPolice) != 0) {
        Task* siren = CreateChildTask(kTaskWorkObject, &CarEngineSoundLoad, task);
        if (siren != nullptr && siren->objectWork != nullptr) {
            siren->objectWork->pos = o->pos;
            siren->objectWork->nextAction = 1;  // never range-unloaded: it ends with the car
        }
    }
}

void ParkedCar17Exec(Task* task) {
    ObjectWork* o = task->objectWork;
    const CarKind* kind = CarKindOf(task);
    if (o == nullptr || kind == nullptr) return;
    if (CheckRangeOutDefault(task) != 0) return;
    if (task->child != nullptr && task->child->objectWork != nullptr) task->child->objectWork->pos = o->pos;
    if (o->character < 125) ++o->character;
    if ((o->nextAction & kCarUndrawn) != 0) {
        CarShapesOffRegistered(task);
        return;
    }
    const int32_t toucher = PushPlayersFromCarBox(task, kind, (o->nextAction & kCarNoPush) == 0, false, false);
    CrashOrRegisterCar(task, toucher, 17);
}

void ParkedCar17Display(Task* task) {
    ObjectWork* o = task->objectWork;
    const CarKind* kind = CarKindOf(task);
    if (o == nullptr || kind == nullptr || vxCurrentMatrix() == nullptr) return;
    const float radius = ParkedBodyRadius(kind);
    float depth = 0.0f;
    GetViewDepth(&o->pos, 0.0f, &depth);
    if (depth < -(radius + 5.0f) || depth > kParkedFarDepth) {
        o->nextAction |= kCarUndrawn;
        return;
    }
    o->nextAction = uint8_t(o->nextAction & ~kCarUndrawn);
    // The footprint box is rebuilt for the car's pose (no pass draws it).
    BuildParkedCarFootprint(kind, &o->ang, kFootprintTemplate, gFootprint);
    gFootprintBuilt = true;
    VxVector eye{};
    vxTransformPoint(vxCurrentMatrix(), &eye, &o->pos);
    const bool inside = eye.x * eye.x + eye.y * eye.y + eye.z * eye.z < (radius + 5.0f) * (radius + 5.0f);
    if (vxPushMatrix() == 0) return;
    vxTranslate(vxCurrentMatrix(), o->pos.x, o->pos.y, o->pos.z);
    vxRotateY(vxCurrentMatrix(), o->ang.y);
    vxRotateX(vxCurrentMatrix(), o->ang.x);
    vxRotateZ(vxCurrentMatrix(), o->ang.z);
    if (kind->farObject == nullptr || kind->farObject->model == nullptr) {
        DrawCarBox(kind->pushHalfWidth, kind->pushHalfHeight, kind->pushHalfLength, kParkedBoxColour,
                   inside ? kParkedOverlayTint : 0xFFFFFFFFu);
    } else {
        if (kind->farTexlist != nullptr) vxSetTexlist(kind->farTexlist);
        if (inside && kind->overlay != nullptr && kind->overlay->model != nullptr)
            epDrawModelTinted(kind->overlay->meshModel(), kParkedOverlayTint);
        else epDrawModel(kind->farObject->meshModel());
    }
    vxPopMatrix();
    if ((kind->flags & (kCarKindPolice | kCarKindService)) != 0) DrawBeacons(o, kind);
}

void ParkedCar17Destroy(Task* task) {
    task->auxWork = nullptr;  // the kind table's row
    FreeTaskWorkSlot(task, &task->velocityWork);
}
