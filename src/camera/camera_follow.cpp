// The follow camera: BRAKKON (the chase camera behind and above the player),
// BRAKKON_L (the same with longer distances), CARMEL (the base mode: BRAKKON
// with a recovery when land blocks the view) and the ledge-climb camera.
#include <cmath>
#include <utility>

#include "port/vx_angle.h"
#include "src/camera/camera.h"
#include "src/camera/camera_internal.h"
#include "src/kernel/game_flow.h"

using namespace camera_detail;

namespace {

// A twelfth of a turn times k, truncated to angle units.
constexpr int32_t Twelfths(int32_t k) { return k * 65536 / 12; }

constexpr int8_t kClearViewTwelfths[60][2] = {
    {0, -3}, {0, 3}, {-1, -2}, {1, -2}, {-1, 2}, {1, 2}, {-2, -1}, {2, -1}, {-2, 1}, {2, 1}, {-3, 0},  {3, 0},
    {0, -2}, {0, 2}, {-1, -1}, {-1, 1}, {1, -1}, {1, 1}, {-2, 0},  {2, 0},  {0, -4}, {0, 4}, {-1, -3}, {1, -3},
    {-1, 3}, {1, 3}, {-2, -2}, {2, -2}, {-2, 2}, {2, 2}, {-3, -1}, {3, -1}, {-3, 1}, {3, 1}, {-4, 0},  {4, 0},
    {0, -1}, {0, 1}, {-1, 0},  {1, 0},  {0, -5}, {0, 5}, {-1, -4}, {1, -4}, {-1, 4}, {1, 4}, {-2, -3}, {2, -3},
    {-2, 3}, {2, 3}, {-3, -2}, {3, -2}, {-3, 2}, {3, 2}, {-4, -1}, {4, -1}, {-4, 1}, {4, 1}, {-5, 0},  {5, 0},
};

struct FollowRecord {
    int32_t orbitYaw;
    uint8_t rotating;
    uint8_t parked;
    uint8_t stillCount;
    uint8_t noPitch;
    VxVector parkedPosition;
    int32_t limitsOff;
    // CARMEL's part.
    int32_t state;
    int32_t frameCount;
    int32_t trailMark;
    VxVector searchOffset;
    int32_t baseX, baseY;
    int32_t tryIndex;
    int32_t blendCount;
    float searchDistance;
    VxVector chosenEye;
};

struct FollowParams {
    bool leadSkippedAfterLedge;
    float startZ;
    int32_t pitchStep;
    float machineFactor, otherFactor, nearFactor;
    float far, farCap, near;
    float growNotRotating, growRotating;
    float nearFloor;
    float horizontalMinimum;
    bool ledgeCamera;
};
constexpr FollowParams kBrakkon = {true,  -42.5f, 182,   5.0f,  1.0f,  1.0f,  50.0f,
                                   70.0f, 35.0f,  1.06f, 1.06f, 20.0f, 30.0f, true};
constexpr FollowParams kBrakkonL = {false,   -85.0f, 36,    2.5f,  0.5f,  0.5f,  100.0f,
                                    1500.0f, 70.0f,  1.02f, 1.06f, 40.0f, 40.0f, false};

int32_t g_lastCarmelAction[kCameraCount] = {};
int32_t g_ledgeReturnMode = kCameraModeBrakkon;

struct LedgeWork {
    VxVector target;
};

void Follow(CameraBlock* block, CameraLayer* layer, const FollowParams& k) {
    const int32_t n = BlockIndex(block);
    const ObjectWork* o = PlayerObject(n);
    if (o == nullptr) return;
    FollowRecord* r = LayerWork<FollowRecord>(layer);
    CameraWork& w = CameraWorkRecord;
    const CameraState& last = block->state;
    const PlayerWork* pw = PlayerRecord(n);
    const float height = PlayerEyeHeight(n);
    const VxVector pos = o->pos;
    const VxVector head = PlayerHead(n);

    if (layer->timer == 0) {
        r->rotating = r->parked = r->stillCount = r->noPitch = 0;
        r->limitsOff = 0;
        r->parkedPosition = {100000.0f, 100000.0f, 100000.0f};
    }
    if (r->limitsOff < 0) r->limitsOff = 0;

    // Parking the target while the player stands still.
    const float d = Length(Sub(pos, r->parkedPosition));
    if (r->parked != 0) {
        if (d > 2.0f) {
            r->parkedPosition = pos;
            r->stillCount = 0;
            r->parked = 0;
        }
    } else if (d < 2.0f) {
        ++r->stillCount;
        if (r->stillCount > 60) r->parked = 1;
    } else {
        r->parkedPosition = pos;
    }

    // The wanted target, led along the player's motion.
    VxVector want = head;
    if (r->parked != 0) {
        want = last.target;
    } else if (!(k.leadSkippedAfterLedge && CameraRecordedAction(n, 5) == 40)) {
        VxVector back = pos;
        GetPlayerHistoryPosition(n, 5, &back);
        back.y += height;
        VxVector v = Scale(Sub(head, back), 1.0f / 5.0f);
        const float m = Length(v);
        if (m < 0.5f) v = {0.0f, 0.0f, 0.0f};
        else if (m < 1.0f) v = Scale(v, (m - 0.5f) * 2.0f);
        want = Add(head, Scale(v, 12.0f));
    }
    w.target = CameraPassCounter < 5 ? want : Add(last.target, Scale(Sub(want, last.target), 0.1f));

    // The eye: last frame's, or placed behind the player in the first frames.
    VxVector eye = last.eye;
    if (CameraPassCounter < 5) {
        VxMatrix m;
        vxIdentityMatrix(&m);
        vxRotateY(&m, 0x4000 - o->ang.y);
        vxRotateX(&m, -3640);
        const VxVector offset{0.0f, 0.0f, k.startZ};
        VxVector turned;
        vxTransformVector(&offset, &turned, &m);
        eye = {pos.x + turned.x, pos.y - turned.y, pos.z + turned.z};
    }

    // Pitch recentring.
    if (r->noPitch == 0 && std::abs(static_cast<int16_t>(last.angleX + 3640)) > 1820) {
        const int32_t a = ApproachAngle(-3640, k.pitchStep, last.angleX);
        float f = (pw != nullptr && (pw->characterId == 6 || pw->characterId == 7)) ? k.machineFactor : k.otherFactor;
        if (std::abs(static_cast<int16_t>(a + 3640)) <= 1820) f = k.nearFactor;
        eye.y += vxSin(a + 3640) * f;
    }

    // Swinging round the player with the rotate buttons.
    if (CameraColliLR[n] == 0) {
        const float radius = Length(Sub(eye, pos));
        int32_t yaw = r->rotating != 0 ? r->orbitYaw : RadiansToAngleUnits(std::atan2(eye.z - pos.z, eye.x - pos.x));
        r->rotating = 0;
        const uint32_t held = PlayerControl(n).held;
        for (const auto& [bit, turn] : {std::pair<uint32_t, int32_t>{0x20000u, 546}, {0x10000u, -546}}) {
            if ((held & bit) == 0) continue;
            yaw += turn;
            r->rotating = 1;
            r->orbitYaw = yaw;
            CameraSetAdjust(block->top, n, kCameraAdjustNone);
        }
        if (r->rotating != 0) {
            w.target.y = last.target.y + (head.y - last.target.y) * 0.1f;
            eye.x = pos.x + vxCos(yaw) * radius;
            eye.z = pos.z + vxSin(yaw) * radius;
        }
    }

    // Keeping the band of distances.
    VxVector v = Sub(pos, eye);
    if (v.x == 0.0f && v.y == 0.0f && v.z == 0.0f) v.x += 0.01f;
    float length = Length(v);
    v = Scale(v, 1.0f / length);
    if (length > k.far) {
        length = (length - k.far) * 0.9f + k.far;
        if (r->limitsOff == 0 && length > k.farCap) length = k.farCap;
        r->noPitch = 0;
    } else if (length < k.near) {
        length *= r->rotating != 0 ? k.growRotating : k.growNotRotating;
        if (r->rotating == 0 && r->limitsOff == 0 && length < k.nearFloor) length = k.nearFloor;
    }
    eye = Sub(pos, Scale(v, length));

    // Never closer than the horizontal minimum.
    float hx = eye.x - pos.x, hz = eye.z - pos.z;
    if (hx * hx + hz * hz < k.horizontalMinimum * k.horizontalMinimum) {
        if (hx == 0.0f && hz == 0.0f) hx = 0.01f;
        const float h = std::sqrt(hx * hx + hz * hz);
        eye.x = pos.x + hx / h * k.horizontalMinimum;
        eye.z = pos.z + hz / h * k.horizontalMinimum;
    }

    w.eye = eye;
    w.resolveKind = 0;
    w.angleZ = 0;
    w.lookAround = 0;
    w.collision = CameraPassCounter >= 5 ? 1 : 0;

    // Climbing up from a ledge: the ledge camera takes the top layer.
    if (k.ledgeCamera && o->action == 40) {
        g_ledgeReturnMode = block->modes[block->top].number;
        CameraLayer* ledge = CameraSetUserMode(n, block->top, CameraLedgeClimbCallback);
        CameraSetAdjust(block->top, n, kCameraAdjustRelative1);
        CameraJitterHold[n] = 180;
        if (ledge != nullptr) ledge->timer = -1;
    }
}

}  // namespace

bool CameraUseBrakkonL(int32_t player) {
    const ObjectWork* o = PlayerObject(player);
    const PlayerWork* pw = PlayerRecord(player);
    if (o == nullptr || pw == nullptr || (pw->characterId != 4 && pw->characterId != 5)) return false;
    return (o->action >= 65 && o->action <= 69) || PlayerObject(1) != nullptr;
}

void CameraModeBrakkon(CameraBlock* block, CameraLayer* layer) {
    if (CameraUseBrakkonL(BlockIndex(block))) {
        CameraModeBrakkonL(block, layer);
        return;
    }
    Follow(block, layer, kBrakkon);
}

void CameraModeBrakkonL(CameraBlock* block, CameraLayer* layer) { Follow(block, layer, kBrakkonL); }

void CameraLedgeClimbCallback(CameraBlock* block, CameraLayer* layer) {
    const int32_t n = BlockIndex(block);
    const ObjectWork* o = PlayerObject(n);
    if (o == nullptr) return;
    LedgeWork* lw = LayerWork<LedgeWork>(layer);
    if (layer->timer == 0) lw->target = {o->pos.x, o->pos.y + PlayerEyeHeight(n) + 10.0f, o->pos.z};
    CameraWork& w = CameraWorkRecord;
    w.target = lw->target;
    w.angleX = -6371;
    w.angleY = -16384 - o->ang.y;
    w.angleZ = 0;
    w.distance = 35.0f;
    w.resolveKind = 3;
    w.collision = 1;
    w.lookAround = 0;
    if (o->action != 40) {
        if (block->top < kCameraLayerCount) {
            CameraLayer* back = CameraSetMode(n, block->top, g_ledgeReturnMode);
            CameraSetAdjust(block->top, n, kCameraAdjustRelative3);
            CameraJitterHold[n] = 180;
            if (back != nullptr) back->timer = -1;
        }
    }
}

int32_t CameraIsViewBlocked(const VxVector* point, int32_t player) {
    const ObjectWork* o = PlayerObject(player);
    if (o == nullptr || point == nullptr) return 0;
    VxVector facing;
    CameraFacingVector(&facing, 0, o->ang.y, 0);
    CameraCollisionQuery q{};
    q.from = Sub(PlayerHead(player), facing);
    q.to = *point;
    q.ignoreMask = 0x2002;
    q.radius = 0.0f;
    return CameraRayTestLand(&q);
}

namespace {

// One try of the search round the player: the candidate of the try index, or
// the next index when it is blocked.
bool FindClearView(int32_t n, FollowRecord* r, VxVector* eye) {
    const int32_t i = r->tryIndex;
    VxVector unit;
    CameraVectorFromAngles(&unit, r->baseX + Twelfths(kClearViewTwelfths[i][0]),
                           r->baseY + Twelfths(kClearViewTwelfths[i][1]));
    const VxVector candidate = Add(PlayerObject(n)->pos, Scale(unit, r->searchDistance));
    if (CameraIsViewBlocked(&candidate, n)) {
        r->tryIndex = (i + 1) % 60;
        return false;
    }
    *eye = candidate;
    return true;
}

}  // namespace

void CameraModeCarmel(CameraBlock* block, CameraLayer* layer) {
    const int32_t n = BlockIndex(block);
    const ObjectWork* o = PlayerObject(n);
    if (o == nullptr || CurrentStage == 70 || CurrentStage == 71) return;
    FollowRecord* r = LayerWork<FollowRecord>(layer);
    CameraWork& w = CameraWorkRecord;
    const CameraState& last = block->state;
    const VxVector head = PlayerHead(n);
    if (layer->timer == 0) r->state = 2;

    if (r->state == 2) {
        r->frameCount = 0;
        CameraModeBrakkon(block, layer);
        const PlayerWork* pw = PlayerRecord(n);
        const int32_t action = o->action;
        if (pw != nullptr && (pw->characterId == 4 || pw->characterId == 5) && r->rotating == 0 &&
            g_lastCarmelAction[n] != 69 && action != 69 && !(action >= 65 && action <= 68) &&
            CameraIsViewBlocked(&last.eye, n)) {
            r->state = 0;
            CameraSetAdjust(block->top, n, kCameraAdjustNone);
        }
        g_lastCarmelAction[n] = action;
        return;
    }
    if (r->state == 0) {
        r->noPitch = 1;
        if (CameraTrailCounter - r->trailMark > 50) {
            r->state = 1;
            r->limitsOff = 120;
            r->trailMark = CameraTrailCounter;
        } else {
            r->state = 3;
        }
    }
    if (r->state == 1) {
        r->trailMark = CameraTrailCounter;
        const int32_t k = r->frameCount;
        const float s = 32.0f - 32.0f * static_cast<float>(k) / 90.0f;
        const int32_t back = static_cast<int32_t>(std::floor(s)) + 1;
        const VxVector a = CameraGetTrailPoint(n, back), b = CameraGetTrailPoint(n, back + 1);
        const VxVector p = Add(a, Scale(Sub(b, a), s - static_cast<float>(back)));
        VxVector eye = Add(last.eye, Scale(Sub(p, last.eye), static_cast<float>(k) / 90.0f));
        float hx = eye.x - o->pos.x, hz = eye.z - o->pos.z;
        const float h = std::sqrt(hx * hx + hz * hz);
        if (h < 1.0f) {
            if (h == 0.0f) hx = 1.0f, hz = 0.0f;
            const float scale = h == 0.0f ? 1.0f : 1.0f / h;
            eye.x = o->pos.x + hx * scale;
            eye.z = o->pos.z + hz * scale;
        }
        w.eye = eye;
        w.target = head;
        ++r->frameCount;
        bool toFollow = false;
        if (Length(Sub(eye, head)) < 35.0f || r->frameCount >= 90) {
            r->state = 2;
            toFollow = true;
        }
        w.resolveKind = 0;
        w.collision = 0;
        w.lookAround = 0;
        if (toFollow && CameraIsViewBlocked(&eye, n)) r->state = 3;
        return;
    }
    if (r->state == 3) {
        r->searchDistance = 35.0f;
        r->searchOffset = Sub(last.eye, head);
        CameraAnglesFromVector(&r->searchOffset, &r->baseX, &r->baseY);
        r->baseX = -r->baseX;
        r->tryIndex = 0;
        r->state = 4;
    }
    w.resolveKind = 0;
    w.angleZ = 0;
    if (r->state == 4) {
        if (!FindClearView(n, r, &r->chosenEye)) {
            w.target = head;
            w.eye = last.eye;
            return;
        }
        r->blendCount = 0;
        r->state = 5;
    }
    if (r->state == 5) {
        w.eye = Add(last.eye, Scale(Sub(r->chosenEye, last.eye), static_cast<float>(r->blendCount) / 60.0f));
        w.target = head;
        if (++r->blendCount >= 30) r->state = 2;
    }
}
