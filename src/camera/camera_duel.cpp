// The duel camera (VK): the target between two points a rival stage moves,
// the eye kept the points' distance back along the last look, a little raised.
#include <cmath>

#include "src/camera/camera.h"
#include "src/camera/camera_internal.h"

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
