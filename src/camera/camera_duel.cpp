// The duel camera (VK): the target between two points a rival stage moves,
// the eye kept the points' distance back along the last look, a little raised.
#include <cmath>

#include "src/camera/camera.h"
#include "src/camera/camera_internal.h"
#include "src/kernel/game_flow.h"

using namespace camera_detail;

CameraVKRequest* CameraVKRunning = nullptr;

namespace {

VxVector Unit(const VxVector& v) {
    const float length = Length(v);
    return length > 0.0f ? Scale(v, 1.0f / length) : v;
}

}  // namespace

int32_t CameraStartVK(const CameraVKRequest* request) {
    if (request == nullptr) return 0;
    CameraBlock& b = CameraBlocks[0];
    if (b.top >= kCameraLayerCount - 1) return 0;
    CameraLayer* l = CameraPushMode(0, kCameraModeVk);
    if (l == nullptr) return 0;
    CameraSetAdjust(b.top, 0, request->adjust);
    CameraVKRequest* work = LayerWork<CameraVKRequest>(l);
    *work = *request;
    CameraVKRunning = work;
    return 1;
}

void CameraModeVK(CameraBlock* block, CameraLayer* layer) {
    const CameraVKRequest* r = LayerWork<CameraVKRequest>(layer);
    if (r->pointA == nullptr || r->pointB == nullptr) return;
    const VxVector& a = *r->pointA;
    const VxVector& b = *r->pointB;
    const VxVector t = Lerp(a, b, r->factor);
    VxVector v = Unit(Sub(block->state.eye, block->state.target));
    v.y = 0.5f;
    v = Unit(v);
    const VxVector wanted = Add(t, Scale(v, Length(Sub(a, b))));
    CameraWork& w = CameraWorkRecord;
    w.eye = Lerp(block->state.eye, wanted, 0.2f);
    w.target = t;
    w.angleZ = 0;
    w.resolveKind = 0;
    w.collision = 1;
    w.lookAround = 0;
}

namespace {

struct PStone2Work {
    VxVector look;  // the look vector of the frame before the mode began
};

}  // namespace

// The two players' companion framing: the target is the players' midpoint,
// the eye stays where it is; once the two are more than 150 apart the layer is
// given back to the mode below.
void CameraModePStone2(CameraBlock* block, CameraLayer* layer) {
    const int32_t n = BlockIndex(block);
    const ObjectWork* p0 = PlayerObject(0);
    const ObjectWork* p1 = PlayerObject(1);
    if (p0 == nullptr || p1 == nullptr) return;
    PStone2Work* k = LayerWork<PStone2Work>(layer);
    if (layer->timer == 0) k->look = block->state.look;
    CameraWork& w = CameraWorkRecord;
    w.resolveKind = 0;
    w.eye = block->state.eye;
    w.target = Lerp(p0->pos, p1->pos, 0.5f);
    w.angleZ = 0;
    w.collision = 0;
    w.lookAround = 0;
    const VxVector d = Sub(w.eye, w.target);
    if (Dot(d, d) > 22500.0f) {
        CameraReleaseTopLayer(n);
        CameraSetAdjust(block->top, n, kCameraAdjustRelative1);
    }
}

namespace {

struct PStoneWork {
    VxVector base;      // B
    int32_t lastKind;   // 0 normal, 1 fallback
    int32_t slowCount;  // frames left at the slow rate
    VxVector across;    // H: the first base direction, horizontal
};

// The angle between two vectors in 16-bit units.
int32_t AngleBetween(const VxVector& a, const VxVector& b) {
    const float la = Length(a), lb = Length(b);
    if (!(la > 0.0f) || !(lb > 0.0f)) return 0;
    float c = Dot(a, b) / (la * lb);
    if (c > 1.0f) c = 1.0f;
    if (c < -1.0f) c = -1.0f;
    return RadiansToAngleUnits(std::acos(c));
}

}  // namespace

// Both players of a two-player stage framed together: the eye across the line
// between them, or behind the base direction when they are close or the line
// turns too far from it.
void CameraModePStone(CameraBlock* block, CameraLayer* layer) {
    const int32_t n = BlockIndex(block);
    const ObjectWork* p0 = PlayerObject(0);
    const ObjectWork* p1 = PlayerObject(1);
    if (p0 == nullptr || p1 == nullptr) return;
    PStoneWork* k = LayerWork<PStoneWork>(layer);
    if (layer->timer == 0) {
        const CameraAreaEntry* a = layer->area;
        k->base = a != nullptr ? Unit(Sub(a->eye, a->point)) : Unit(Sub(block->state.eye, block->state.target));
        k->across = {k->base.x, 0.0f, k->base.z};
        k->slowCount = 0;
        k->lastKind = 0;
    }
    CameraWork& w = CameraWorkRecord;
    const VxVector m = Lerp(p0->pos, p1->pos, 0.5f);
    w.resolveKind = 0;
    w.collision = 0;
    w.lookAround = 0;
    w.angleZ = 0;
    // The horizontal direction across the players' line.
    VxVector raised = {m.x, m.y + 10.0f, m.z};
    VxVector nrm;
    const VxVector e1 = Sub(p1->pos, p0->pos), e2 = Sub(raised, p0->pos);
    vxCrossProduct(&e1, &nrm, &e2);
    nrm = Unit(nrm);
    float distance = Length(e1);
    if (distance < 50.0f) distance = 50.0f;
    const VxVector& h = k->across;
    int32_t angle = AngleBetween(nrm, h);
    if (angle > 0x3FFF) {
        nrm = Scale(nrm, -1.0f);
        angle = AngleBetween(nrm, h);
    }
    const VxVector candidate = {m.x + nrm.x * distance, m.y, m.z + nrm.z * distance};
    VxVector eye;
    int32_t kind;
    if (angle > 10922 || distance < 200.0f) {
        const VxVector toPlayer = {p0->pos.x - block->state.eye.x, 0.0f, p0->pos.z - block->state.eye.z};
        const float a = float(AngleBetween(Scale(h, -1.0f), toPlayer)) * 360.0f / 65536.0f;
        const float hf = (a - 26.0f) * 0.07f + 0.3f;
        float rf = (a - 26.0f) * 0.01f + 0.9f;
        if (rf < 0.9f) rf = 0.9f;
        if (rf > 1.0f) rf = 1.0f;
        const VxVector& b = k->base;
        eye = {m.x + rf * distance * b.x, m.y + hf * distance * b.y, m.z + rf * distance * b.z};
        if (CurrentStage == 53) {
            eye.x = m.x + rf * distance * b.x * 1.5f;
            eye.z = m.z + rf * distance * b.z * 1.5f;
            eye.y = m.y + 1.5f * std::fabs(m.y - p0->pos.y) + 100.0f;
        } else {
            const float d0 = Length({p0->pos.x - eye.x, 0.0f, p0->pos.z - eye.z});
            const float d1 = Length({p1->pos.x - eye.x, 0.0f, p1->pos.z - eye.z});
            const float floorY = (d0 <= d1 ? p0->pos.y : p1->pos.y) + 40.0f;
            if (eye.y < floorY) eye.y = floorY;
        }
        kind = 1;
    } else {
        eye = candidate;
        eye.y += distance * (CurrentStage == 53 ? 0.8f : 0.65f);
        k->base = Unit(Sub(eye, m));
        kind = 0;
    }
    float rate = 0.2f;
    if (k->slowCount > 0) {
        --k->slowCount;
        rate = 0.05f;
    } else if (k->lastKind == 1 && kind == 0) {
        k->slowCount = 30;
        rate = 0.05f;
    }
    w.eye = layer->timer <= 10 ? eye : Lerp(block->state.eye, eye, rate);
    w.target = {m.x, m.y + PlayerEyeHeight(n), m.z};
    k->lastKind = kind;
}
