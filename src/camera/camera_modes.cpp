// The mode table, the stage-start camera INIT and the cameras steered by hand:
// SNAPSHOT, FOLLOW, EDITOR and EDITOR2.
#include <cmath>
#include <cstdlib>

#include "port/pad.h"
#include "src/camera/camera.h"
#include "src/camera/camera_internal.h"

using namespace camera_detail;

// Rows whose modes are not built yet have no function: an area naming one sets
// its layer, and the pass calls nothing for it, so the camera keeps its state.
const CameraFunction CameraModeTable[kCameraModeRows] = {
    nullptr,                // NONE
    nullptr,                // USER: the caller's function
    CameraModeFollow,       // FOLLOW
    CameraModeBrakkon,      // BRAKKON
    CameraModeEditor,       // EDITOR
    CameraModeEditor2,      // EDITOR2
    CameraModeSnapshot,     // SNAPSHOT
    CameraModeKlamath,      // KLAMATH
    CameraModePoint,        // POINT
    CameraModeAshland,      // ASHLAND
    CameraModeFix,          // FIX
    CameraModeLeave,        // LEAVE
    CameraModeSpace,        // SPACE
    CameraModeCarmel,       // CARMEL
    CameraModeMotion,       // MOTION
    CameraModeBossInit,     // BOSSINIT
    CameraModeBossPoint,    // BOSSPOINT
    nullptr,                // COLLISION
    CameraModePStone,       // PSTONE
    CameraModeInit,         // INIT
    CameraModeEasySet,      // EASYSET
    CameraModeBossKlamath,  // BOSSKLAMATH
    CameraModeGakugaku,     // GAKUGAKU
    CameraModeBrakkonL,     // BRAKKON_L
    nullptr,                // FIX2: keeps the last camera
    CameraModePStone2,      // PSTONE2
    CameraModeVK,           // VK
    nullptr,                // COLLI_LR
};

void CameraModeInit(CameraBlock* block, CameraLayer* layer) {
    const int32_t n = BlockIndex(block);
    const int32_t index = LayerIndex(block, layer);
    const ObjectWork* o = PlayerObject(n);
    if (o == nullptr) return;
    CameraSetAdjust(index, n, kCameraAdjustNone);
    CameraWork& w = CameraWorkRecord;
    VxVector facing;
    CameraFacingVector(&facing, o->ang.x, o->ang.y, o->ang.z);
    w.target = PlayerHead(n);
    w.eye = {o->pos.x - facing.x * 60.0f, o->pos.y - facing.y * 60.0f + 30.0f, o->pos.z - facing.z * 60.0f};
    w.resolveKind = 0;
    w.angleZ = 0;
    w.collision = 0;
    w.lookAround = 0;
    if (layer->timer > 5) {
        CameraFillTrail(n);
        CameraReleaseLayer(index, n);
        CameraSetAdjust(block->top, n, kCameraAdjustNone);
    }
}

namespace {

const PadState& PadOf(int32_t port) {
    static const PadState kNone{};
    return port >= 0 && port < kPadPorts ? PadStates[port] : kNone;
}

// A stick value times 256 as a signed 16-bit value, 0 inside the dead zone.
int32_t StickTurn(int16_t value) {
    const int32_t s = static_cast<int16_t>(value * 256);
    return (s >= -4999 && s <= 4999) ? 0 : s;
}

// The orbit steering of SNAPSHOT, FOLLOW and EDITOR: the target is set by the
// mode; angles and distance move while the steering button is held.
void OrbitSteering(const CameraBlock* block, int32_t port, bool fastStep) {
    CameraWork& w = CameraWorkRecord;
    const CameraState& last = block->state;
    const PadState& pad = PadOf(port);
    w.angleX = last.angleX;
    w.angleY = last.angleY;
    w.distance = last.distance;
    if ((pad.held & 0x8u) != 0) {
        w.angleY = last.angleY + StickTurn(pad.stickX) / 64;
        w.angleX = last.angleX + StickTurn(pad.stickY) / 64;
        const float step = (fastStep && (pad.held & 0x400u) != 0) ? 10.0f : 2.0f;
        if ((pad.held & 0x20000u) != 0) w.distance += step;
        if ((pad.held & 0x10000u) != 0) w.distance -= step;
    }
    if (w.distance < 5.0f) w.distance = 5.0f;
    w.resolveKind = 3;
    w.angleZ = 0;
    w.collision = 0;
    w.lookAround = 0;
}

struct SnapshotWork {
    VxVector point;
};

}  // namespace

void CameraMovePointByPad(int32_t camera, VxVector* point, float speed, int32_t stickMode) {
    if (camera < 0 || camera >= kCameraCount || point == nullptr) return;
    const PadState& pad = PadOf(camera);
    if ((pad.held & 0x8u) != 0) return;
    int32_t heading = CameraBlocks[camera].state.angleY;
    bool moves = false;
    if (stickMode != 0) {
        const int32_t d = StickTurn(pad.stickX), e = StickTurn(pad.stickY);
        if (d != 0 || e != 0) {
            heading = heading - RadiansToAngleUnits(std::atan2(static_cast<float>(e), static_cast<float>(d))) + 0x4000;
            moves = true;
        }
    } else if ((pad.held & 0xF0u) != 0) {
        const uint32_t vertical = pad.held & 0x30u;
        const uint32_t side = (pad.held & 0x40u) ? 0x40u : (pad.held & 0x80u);
        int32_t turn = -1;
        if (vertical == 0x20u) turn = side == 0x40u ? 0xE000 : (side == 0x80u ? 0x2000 : 0);
        else if (vertical == 0x10u) turn = side == 0x40u ? 0xA000 : (side == 0x80u ? 0x6000 : 0x8000);
        else if (vertical == 0) turn = side == 0x40u ? 0xC000 : (side == 0x80u ? 0x4000 : -1);
        if (turn >= 0) {
            heading += turn;
            moves = true;
        }
    }
    if (moves) {
        point->z += speed * vxCos(heading);
        point->x += speed * vxSin(heading);
    }
    if ((pad.held & 0x20000u) != 0) point->y += speed;
    else if ((pad.held & 0x10000u) != 0) point->y -= speed;
}

void CameraModeSnapshot(CameraBlock* block, CameraLayer* layer) {
    const int32_t n = BlockIndex(block);
    SnapshotWork* s = LayerWork<SnapshotWork>(layer);
    if (layer->timer == 0) {
        const ObjectWork* o = PlayerObject(n);
        s->point = o != nullptr ? o->pos : VxVector{0.0f, 0.0f, 0.0f};
    } else {
        CameraMovePointByPad(n, &s->point, 1.0f, 0);
    }
    CameraWorkRecord.target = s->point;
    OrbitSteering(block, n, false);
}

void CameraModeFollow(CameraBlock* block, CameraLayer*) {
    CameraWorkRecord.target = PlayerHead(0);
    OrbitSteering(block, 1, true);
}

void CameraModeEditor(CameraBlock* block, CameraLayer*) {
    CameraWorkRecord.target = CameraEditorTarget;
    OrbitSteering(block, BlockIndex(block), true);
}

void CameraModeEditor2(CameraBlock*, CameraLayer*) {
    CameraWork& w = CameraWorkRecord;
    w.eye = CameraEditorEye;
    w.target = CameraEditorTarget;
    w.angleZ = CameraEditorRoll;
    w.resolveKind = 0;
    w.collision = 0;
    w.lookAround = 0;
}
