// The cameras placed from data: the miss camera (LEAVE), the fixed and
// pointing cameras of the camera areas (FIX, ASHLAND, POINT, KLAMATH), the
// image stage code hands over whole (EASYSET), and the boss cameras with the
// calls that start them (BOSSINIT, BOSSPOINT, BOSSKLAMATH).
#include <cmath>
#include <cstring>

#include "src/camera/camera.h"
#include "port/vx_angle.h"
#include "src/camera/camera_internal.h"

using namespace camera_detail;

CameraWork CameraEasySetBuffer[kCameraCount] = {};
CameraBossPointWork* CameraBossPointRunning[kCameraCount] = {};

namespace {

void PlaceBy(const VxVector& eye, const VxVector& target, int32_t roll, int32_t collision) {
    CameraWork& w = CameraWorkRecord;
    w.resolveKind = 0;
    w.eye = eye;
    w.target = target;
    w.angleZ = roll;
    w.collision = collision;
    w.lookAround = collision;
}

struct LeaveWork {
    int32_t kept;
    VxVector eye;
    int32_t roll;
};

struct KlamathWork {
    int32_t fixed;
    float height;
};

struct BossInitWork {
    float clock;
    int32_t phase;
    int32_t camera;
    CameraBossInitRequest request;
};

struct BossKlamathWork {
    CameraBossKlamathRequest request;
};

// The KLAMATH placement around `point` at `distance`, `h` above the player.
void KlamathAround(int32_t n, const VxVector& point, float distance, float h) {
    const ObjectWork* o = PlayerObject(n);
    if (o == nullptr) return;
    VxVector v = {o->pos.x - point.x, 0.0f, o->pos.z - point.z};
    const float length = Length(v);
    if (length > 0.0f) v = Scale(v, 1.0f / length);
    CameraWork& w = CameraWorkRecord;
    w.resolveKind = 0;
    w.target = o->pos;
    w.eye = {o->pos.x + v.x * distance, o->pos.y + h, o->pos.z + v.z * distance};
    const float ux = w.eye.x - point.x, uz = w.eye.z - point.z;
    const float u = std::sqrt(ux * ux + uz * uz);
    if (u > 0.0f) w.target.y += (u - distance) * h / u;
    w.angleZ = 0;
}

// A boss request replaces an INIT top; the new layer goes on top + 1.
CameraLayer* StartBossLayer(int32_t camera, int32_t mode, int32_t adjust) {
    if (camera < 0 || camera >= kCameraCount) return nullptr;
    CameraBlock& b = CameraBlocks[camera];
    if (b.modes[b.top].number == kCameraModeInit) CameraReleaseTopLayer(camera);
    if (b.top + 1 >= kCameraLayerCount) return nullptr;
    const int32_t layer = b.top + 1;
    CameraLayer* l = CameraSetMode(camera, layer, mode);
    if (l == nullptr) return nullptr;
    CameraSetAdjust(layer, camera, adjust);
    return l;
}

}  // namespace

void CameraModeLeave(CameraBlock* block, CameraLayer* layer) {
    LeaveWork* k = LayerWork<LeaveWork>(layer);
    if (k->kept == 0) {
        k->kept = 1;
        k->eye = block->state.eye;
        k->roll = block->state.angleZ;
    }
    PlaceBy(k->eye, PlayerHead(BlockIndex(block)), k->roll, 0);
}

void CameraModeFix(CameraBlock*, CameraLayer* layer) {
    const CameraAreaEntry* a = layer->area;
    if (a == nullptr) return;
    PlaceBy(a->eye, a->point, a->roll, 0);
}

void CameraModeAshland(CameraBlock* block, CameraLayer* layer) {
    CameraAreaEntry* a = layer->area;
    if (a == nullptr) return;
    PlaceBy(a->eye, PlayerHead(BlockIndex(block)), a->roll, 0);
    if (a->word58 < 10) a->word58 = 70;
    block->wantedFieldOfView = int32_t(float(a->word58) * kDegreesToAngleF);
    const int32_t step = int32_t(float(a->word5C) * kDegreesToAngleF);
    block->fieldOfViewStep = (a->word5C < 1 || step <= 0) ? 0x4000 : step;
}

void CameraModePoint(CameraBlock* block, CameraLayer* layer) {
    const CameraAreaEntry* a = layer->area;
    const int32_t n = BlockIndex(block);
    const ObjectWork* o = PlayerObject(n);
    if (a == nullptr || o == nullptr) return;
    VxVector target = PlayerHead(n);
    target.y += a->heightOffset;
    VxVector v = Sub(o->pos, a->point);
    const float length = Length(v);
    if (length > 0.0f) v = Scale(v, 1.0f / length);
    PlaceBy(Add(target, Scale(v, a->distance)), target, 0, 1);
}

void CameraModeKlamath(CameraBlock* block, CameraLayer* layer) {
    const CameraAreaEntry* a = layer->area;
    if (a == nullptr) return;
    KlamathWork* k = LayerWork<KlamathWork>(layer);
    if (k->fixed == 0) {
        k->fixed = 1;
        k->height = a->heightOffset != 0.0f ? a->heightOffset : a->distance * 0.5f;
    }
    KlamathAround(BlockIndex(block), a->point, a->distance, k->height);
    CameraWorkRecord.collision = 1;
    CameraWorkRecord.lookAround = 1;
}

void CameraModeEasySet(CameraBlock* block, CameraLayer*) { CameraWorkRecord = CameraEasySetBuffer[BlockIndex(block)]; }

void CameraModeBossInit(CameraBlock*, CameraLayer* layer) {
    BossInitWork* k = LayerWork<BossInitWork>(layer);
    const CameraBossInitRequest& r = k->request;
    k->clock += r.timeStep;
    if (k->clock > 60.0f) k->phase = 2;
    if (k->clock > 240.0f) k->phase = 3;
    if (k->clock > 360.0f) k->phase = 4;
    if (k->phase == 4) {
        CameraReleaseTopLayer(k->camera);
        return;
    }
    float radius = r.endDistance;
    int32_t yaw = r.baseYaw;
    if (k->phase <= 1) {
        radius = r.endDistance + (1.0f - k->clock / 60.0f) * (r.startDistance - r.endDistance);
    } else if (k->phase == 2) {
        yaw = r.baseYaw + int32_t(float(r.yawSweep) * (k->clock - 60.0f) / 180.0f);
    } else {
        yaw = r.baseYaw + r.yawSweep;
    }
    const VxVector point = r.point != nullptr ? *r.point : VxVector{0.0f, 0.0f, 0.0f};
    VxMatrix m;
    vxIdentityMatrix(&m);
    vxRotateY(&m, yaw);
    const VxVector arm = {radius, 0.0f, 0.0f};
    VxVector turned{};
    vxTransformVector(&arm, &turned, &m);
    PlaceBy(Add(point, turned), point, 0, 0);
}

void CameraModeBossKlamath(CameraBlock* block, CameraLayer* layer) {
    const CameraBossKlamathRequest& r = LayerWork<BossKlamathWork>(layer)->request;
    const VxVector a = r.pointA != nullptr ? *r.pointA : VxVector{0.0f, 0.0f, 0.0f};
    const VxVector b = r.pointB != nullptr ? *r.pointB : VxVector{0.0f, 0.0f, 0.0f};
    const VxVector c = {a.x * r.blend + b.x * (1.0f - r.blend), 0.0f, a.z * r.blend + b.z * (1.0f - r.blend)};
    KlamathAround(BlockIndex(block), c, r.distance, r.height);
    CameraWorkRecord.collision = r.collision;
    CameraWorkRecord.lookAround = r.lookAround;
}

void CameraModeBossPoint(CameraBlock* block, CameraLayer* layer) {
    CameraBossPointWork* k = LayerWork<CameraBossPointWork>(layer);
    CameraBossPointRequest& r = k->request;
    const int32_t n = (k->framedPlayer >= 0 && k->framedPlayer < kPlayerSlotCount) ? k->framedPlayer : 0;
    const ObjectWork* o = PlayerObject(n);
    if (o == nullptr || r.point == nullptr) return;
    const VxVector p = o->pos;
    const VxVector point = *r.point;
    r.height += (r.wantedHeight - r.height) * 0.1f;
    r.distance += (r.wantedDistance - r.distance) * 0.1f;
    r.lean += (r.wantedLean - r.lean) * 0.1f;
    VxVector d = Sub(p, point);
    const float length = Length(d);
    if (length > 0.0f) d = Scale(d, 1.0f / length);
    VxVector eye = Add(p, Scale(d, r.distance));
    if (r.hold == 0) eye.y += r.height;
    k->eyeOffset = Sub(eye, p);
    --k->countdown;
    if (k->countdown >= 0) eye = Add(eye, Scale(Sub(block->state.eye, eye), float(k->countdown) / 60.0f));
    else k->countdown = 0;
    VxVector target;
    if (Length(Sub(point, p)) <= 10.0f) {
        target = Add(p, k->targetOffset);
    } else {
        target = Add(point, Scale(Sub(p, point), 1.0f - float(r.leanCounter) * r.lean / 30.0f));
        k->targetOffset = Sub(point, p);
        target.y += (1.0f - float(r.leanCounter) / 30.0f) * r.targetRaise;
    }
    if (r.hold != 0) {
        if (r.leanCounter > 0) --r.leanCounter;
    } else if (r.leanCounter < 30) {
        ++r.leanCounter;
    }
    // The ground below a point one unit beside the player keeps the eye above it.
    VxMatrix m;
    vxIdentityMatrix(&m);
    vxRotateY(&m, 0x4000 - o->ang.y);
    const VxVector ahead = {0.0f, 0.0f, -1.0f};
    VxVector side{};
    vxTransformVector(&ahead, &side, &m);
    const VxVector from = {p.x + side.x, p.y + 10.0f, p.z + side.z};
    const VxVector to = {from.x, p.y - 10.0f, from.z};
    CameraCollisionQuery query{};
    query.from = from;
    query.to = to;
    query.ignoreMask = 0;
    if (CameraRayTestLand(&query) != 0) {
        const float least = query.result.y + PlayerEyeHeight(n);
        if (eye.y < least) eye.y = least;
    }
    if (layer->timer > 10) target = Add(block->state.target, Scale(Sub(target, block->state.target), 0.2f));
    PlaceBy(eye, target, 0, r.collision);
    CameraWorkRecord.lookAround = r.lookAround;
    if ((o->flags & kPlayerFlagsGrounded) != 0) k->keptPoint = point;
}

// ---------------------------------------------------------------------------
// Starting the boss cameras

int32_t CameraStartBossInit(const CameraBossInitRequest* request, int32_t camera) {
    if (request == nullptr) return 0;
    CameraLayer* l = StartBossLayer(camera, kCameraModeBossInit, kCameraAdjustNone);
    if (l == nullptr) return 0;
    BossInitWork* k = LayerWork<BossInitWork>(l);
    k->clock = 0.0f;
    k->phase = 0;
    k->camera = camera;
    k->request = *request;
    return 1;
}

const CameraBossInitRequest* CameraRunningBossInit(int32_t camera) {
    if (camera < 0 || camera >= kCameraCount) return nullptr;
    CameraBlock& b = CameraBlocks[camera];
    if (b.top < 0 || b.top >= kCameraLayerCount || b.modes[b.top].number != kCameraModeBossInit) return nullptr;
    return &LayerWork<BossInitWork>(&b.modes[b.top])->request;
}

int32_t CameraStartBossPoint(int32_t camera, const CameraBossPointRequest* request) {
    if (request == nullptr) return 0;
    CameraLayer* l = StartBossLayer(camera, kCameraModeBossPoint, request->adjust);
    if (l == nullptr) return 0;
    CameraBossPointWork* k = LayerWork<CameraBossPointWork>(l);
    std::memset(k, 0, sizeof *k);
    k->request = *request;
    k->countdown = 0;
    k->framedPlayer = CameraCurrent;
    k->request.wantedHeight = request->height;
    k->request.wantedDistance = request->distance;
    k->request.wantedLean = request->lean;
    k->request.leanCounter = 30;
    CameraBossPointRunning[camera] = k;
    return 1;
}

void CameraSetBossPointTarget(int32_t camera, float height, float distance, float lean) {
    if (camera < 0 || camera >= kCameraCount || CameraBossPointRunning[camera] == nullptr) return;
    CameraBossPointRequest& r = CameraBossPointRunning[camera]->request;
    r.wantedHeight = height;
    r.wantedDistance = distance;
    r.wantedLean = lean;
}

int32_t CameraStartBossKlamath(int32_t camera, const CameraBossKlamathRequest* request) {
    if (request == nullptr) return 0;
    CameraLayer* l = StartBossLayer(camera, kCameraModeBossKlamath, request->adjust);
    if (l == nullptr) return 0;
    LayerWork<BossKlamathWork>(l)->request = *request;
    return 1;
}
