// Camera areas: the three area segments the stage's camera files fill, the
// scan that sets an area's mode when a player enters it, the check that gives
// a sphere's or box's layer back when the player leaves, and the collision
// volumes objects add while the stage runs.
#include <cmath>
#include <cstring>
#include <initializer_list>

#include "src/camera/camera.h"
#include "src/camera/camera_internal.h"
#include "src/kernel/file_ctl.h"

using namespace camera_detail;

static_assert(StageCameraSetSize / sizeof(CameraAreaEntry) == kCameraCommonAreaCount, "common segment records");
static_assert(CharacterCameraSetSize / sizeof(CameraAreaEntry) == kCameraOwnAreaCount, "camera segment records");

namespace {

bool PassedGate(const CameraAreaEntry* area, int32_t player, const VxVector& p) {
    const VxVector d = Sub(p, area->centre);
    const float hw = area->halfWidth, hh = area->halfHeight;
    if (Dot(d, d) > hw * hw + hh * hh) return false;
    VxVector before = p;
    GetPlayerHistoryPosition(player, 1, &before);
    VxVector a, b;
    CameraAreaToLocal(area, &before, &a);
    CameraAreaToLocal(area, &p, &b);
    if (a.z * b.z > 0.0f) return false;
    const float span = a.z - b.z;
    const float s = span != 0.0f ? a.z / span : 0.0f;
    const float x = a.x + (b.x - a.x) * s, y = a.y + (b.y - a.y) * s;
    return std::fabs(x) <= hw && std::fabs(y) <= hh;
}

bool PlayerInArea(const CameraAreaEntry* area, int32_t player) {
    const ObjectWork* o = PlayerObject(player);
    if (o == nullptr || area == nullptr) return false;
    if (area->shape == kCameraShapeGate) return PassedGate(area, player, o->pos);
    return CameraPointInArea(area, &o->pos);
}

}  // namespace

CameraAreaEntry* CameraAreaSegment(int32_t segment, int32_t* count) {
    uint8_t* base = nullptr;
    int32_t n = 0;
    switch (segment) {
        case 0: base = CameraBuffers.stageSet, n = kCameraCommonAreaCount; break;
        case 1: base = CameraBuffers.player1Set, n = kCameraOwnAreaCount; break;
        case 2: base = CameraBuffers.player2Set, n = kCameraOwnAreaCount; break;
        default: break;
    }
    if (count != nullptr) *count = n;
    return reinterpret_cast<CameraAreaEntry*>(base);
}

bool CameraPointInArea(const CameraAreaEntry* area, const VxVector* p) {
    const VxVector d = Sub(*p, area->centre);
    if (area->shape == kCameraShapeSphere) return Dot(d, d) < area->halfDepth;
    if (area->shape != kCameraShapeBox) return false;
    const float hw = area->halfWidth, hh = area->halfHeight, hd = area->halfDepth;
    if (Dot(d, d) > hw * hw + hh * hh + hd * hd) return false;
    return CameraPointInBox(area, p, nullptr);
}

int32_t CameraCheckAreaRecords() {
    int32_t refused = 0;
    for (int32_t s = 0; s < 3; ++s) {
        int32_t count = 0;
        CameraAreaEntry* areas = CameraAreaSegment(s, &count);
        for (int32_t i = 0; i < count; ++i) {
            CameraAreaEntry& a = areas[i];
            if (a.kind == 0) continue;
            const bool sound = a.kind > 0 && a.kind < kCameraModeRows && a.adjust >= 0 &&
                               a.adjust < kCameraAdjustRows && a.layer >= 0 && a.layer < kCameraLayerCount &&
                               a.shape >= kCameraShapeSphere && a.shape <= kCameraShapeBox;
            if (!sound) {
                a.kind = 0;
                ++refused;
            }
        }
    }
    return refused;
}

void CameraRemoveRuntimeAreas() {
    for (int32_t s = 0; s < 3; ++s) {
        int32_t count = 0;
        CameraAreaEntry* areas = CameraAreaSegment(s, &count);
        for (int32_t i = 0; i < count; ++i)
            if (areas[i].kind == kCameraModeCollision && areas[i].layer == 1) areas[i].kind = 0;
    }
}

CameraAreaEntry* CameraFindFreeArea() {
    int32_t count = 0;
    CameraAreaEntry* areas = CameraAreaSegment(0, &count);
    for (int32_t i = 0; i < count; ++i)
        if (areas[i].kind == 0) return &areas[i];
    return nullptr;
}

CameraAreaEntry* CameraAddCollisionArea(const void* body) {
    if (body == nullptr) return nullptr;
    CameraAreaEntry* area = CameraFindFreeArea();
    if (area == nullptr) return nullptr;
    area->kind = kCameraModeCollision;
    area->adjust = 0;
    area->layer = 1;
    std::memcpy(&area->shape, body, offsetof(CameraAreaEntry, eye) - offsetof(CameraAreaEntry, shape));
    return area;
}

void CameraAreaExitCheck(int32_t camera) {
    if (camera < 0 || camera >= kCameraCount) return;
    CameraBlock& b = CameraBlocks[camera];
    while (b.top > 0) {
        const CameraLayer& top = b.modes[b.top];
        if (top.parameter != kCameraShapeSphere && top.parameter != kCameraShapeBox) return;
        if (PlayerInArea(top.area, camera)) return;
        CameraReleaseLayer(b.top, camera);
    }
}

void CameraAreaEntryScan() {
    for (int32_t c = 0; c < CameraCountInUse; ++c) {
        if (PlayerObject(c) == nullptr) continue;
        CameraBlock& b = CameraBlocks[c];
        for (int32_t s : {0, c + 1}) {
            if (s > 2) continue;
            int32_t count = 0;
            CameraAreaEntry* areas = CameraAreaSegment(s, &count);
            const CameraAreaEntry* topArea = b.modes[b.top].area;
            for (int32_t i = 0; i < count; ++i) {
                CameraAreaEntry* area = &areas[i];
                if (area->kind == 0 || area->kind == kCameraModeCollision || area->kind == kCameraModeColliLR) continue;
                if (area == topArea) continue;
                if (!PlayerInArea(area, c)) continue;
                CameraLayer* layer = CameraSetAreaMode(area->layer, c, area->kind, area->shape);
                if (layer == nullptr) continue;
                layer->area = area;
                CameraSetAdjust(area->layer, c, area->adjust);
            }
        }
    }
}
