// Stage 3's background task: see stg03_background.h.
#include "src/stg03/stg03_background.h"

#include "port/vx_chunk.h"
#include "port/vx_object.h"
#include "port/vx_texlist.h"
#include "port/vx_view.h"
#include "src/camera/camera.h"
#include "src/kernel/stage_data.h"
#include "src/kernel/task.h"
#include "src/kernel/world_freeze.h"
#include "src/player/player.h"

Stg03BackgroundArt Stg03Background = {};

namespace {

// Longest chunk list and sibling chain walked.
constexpr int kBgChunkGuard = 4096;
constexpr int kBgPieceGuard = 1024;

uint8_t BgCanopyBit(int player) { return uint8_t(1u << player); }
uint8_t BgCaveBit(int player) { return uint8_t(1u << (2 + player)); }

VxChunkModel* BgModel(const VxObject* node) { return node != nullptr ? node->chunkModel() : nullptr; }

// The player whose viewport is being drawn, or -1 where objects are hidden
// for it.
int BgViewportPlayer() {
    const int viewport = CurrentViewportIndex == 1 ? 1 : 0;
    if ((HideObjectsMode & (1u << viewport)) != 0) return -1;
    return viewport;
}

void BgFogOff() {
    vxFogSettings.enable = 0;
    if (vxFogSettings.lock == 0) vxApplyFog();
}

void BgFogOn(uint8_t enable) {
    vxFogSettings.enable = enable;
    if (vxFogSettings.lock == 0) vxApplyFog();
}

void BgSetWaterFrames(uint32_t frame) {
    Stg03SetWaterFrame(BgModel(Stg03Background.water), frame);
    if (Stg03Background.waterGroup == nullptr) return;
    int guard = 0;
    for (VxObject* n = Stg03Background.waterGroup->child; n != nullptr && guard < kBgPieceGuard;
         n = n->sibling, ++guard)
        Stg03SetWaterFrame(BgModel(n), frame);
}

}  // namespace

bool Stg03UnderCanopy(const VxVector& c, uint32_t landAttributes) {
    if (c.z <= kStg03CanopyZ) return false;
    return c.x > kStg03CanopyX || (landAttributes & kStg03CanopyLandBit) != 0;
}

bool Stg03InCave(const VxVector& c) {
    // The distance from the tunnel's line: the offset less its part along
    // the direction.
    const VxVector& a = kStg03TunnelPoint;
    const VxVector& d = kStg03TunnelDirection;
    const float ox = c.x - a.x, oy = c.y - a.y, oz = c.z - a.z;
    const float dd = d.x * d.x + d.y * d.y + d.z * d.z;
    const float t = (ox * d.x + oy * d.y + oz * d.z) / dd;
    const float px = ox - t * d.x, py = oy - t * d.y, pz = oz - t * d.z;
    const float r2 = kStg03CaveRadius * kStg03CaveRadius;
    if (px * px + py * py + pz * pz <= r2) return true;
    const VxVector& p = kStg03PoolCave;
    const float qx = c.x - p.x, qy = c.y - p.y, qz = c.z - p.z;
    return qx * qx + qy * qy + qz * qz <= r2 && c.y < kStg03PoolCaveBelow && c.x < kStg03PoolCaveWest;
}

void Stg03SetWaterFrame(VxChunkModel* model, uint32_t frame) {
    if (model == nullptr || model->plist == nullptr) return;
    // A model of the data module is walked only inside it.
    const bool bounded = InsideDataModule(model->plist.get(), 2);
    int16_t* p = model->plist;
    for (int guard = 0; guard < kBgChunkGuard; ++guard) {
        if (bounded && !InsideDataModule(p, 4)) return;
        const int type = static_cast<uint16_t>(p[0]) & 0xFF;
        if (type == kVxPolyEnd) return;
        if (type < kVxPolyTextureFirst) {
            p += 1;
        } else if (type <= kVxPolyTextureLast) {
            p[1] = int16_t((static_cast<uint16_t>(p[1]) & 0xC000u) | (frame & 0x3FFFu));
            p += 2;
        } else {
            p += static_cast<uint16_t>(p[1]) + 2;
        }
    }
}

void Stg03BgExec(Task* task) {
    ObjectWork* o = task->objectWork;
    if (o == nullptr) return;
    for (int i = 0; i < 2; ++i) {
        VxVector c{};
        if (!CameraEyeForPlayer(i, &c)) continue;
        const PlayerWork* pw = PlayerWorks[i];
        const uint32_t land = pw != nullptr ? pw->probes[0].floorAttributes : 0u;
        if (Stg03UnderCanopy(c, land)) o->action = uint8_t(o->action | BgCanopyBit(i));
        else o->action = uint8_t(o->action & ~BgCanopyBit(i));
        if (Stg03InCave(c)) o->action = uint8_t(o->action | BgCaveBit(i));
        else o->action = uint8_t(o->action & ~BgCaveBit(i));
    }
    if (TimeStopMask != 0) return;
    o->spare = uint16_t(o->spare + 1u >= uint32_t(kStg03WaterFrames) ? 0u : o->spare + 1u);
    BgSetWaterFrames(o->spare);
}

void Stg03SkyDisplay(Task* task) {
    const ObjectWork* o = task->objectWork;
    const int player = BgViewportPlayer();
    VxVector c{};
    if (o == nullptr || player < 0 || !CameraEyeForPlayer(player, &c)) return;
    VxChunkModel* sky = BgModel(Stg03Background.sky);
    if (sky == nullptr) return;
    const uint8_t fog = vxFogSettings.enable;
    BgFogOff();
    if (Stg03Background.skyTexlist != nullptr) vxSetTexlist(Stg03Background.skyTexlist);
    if (vxPushMatrix() != 0) {
        vxTranslate(vxCurrentMatrix(), c.x, Stg03SkyHeight((o->action & BgCanopyBit(player)) != 0), c.z);
        vxDrawChunkModel(sky);
        vxPopMatrix();
    }
    BgFogOn(fog);
}

void Stg03WaterDisplay(Task* task) {
    const ObjectWork* o = task->objectWork;
    const int player = BgViewportPlayer();
    VxVector c{};
    if (o == nullptr || player < 0 || !CameraEyeForPlayer(player, &c)) return;
    const float y = Stg03SkyHeight((o->action & BgCanopyBit(player)) != 0);
    const uint8_t fog = vxFogSettings.enable;
    BgFogOff();
    if (Stg03Background.waterTexlist != nullptr) vxSetTexlist(Stg03Background.waterTexlist);
    VxChunkModel* water = BgModel(Stg03Background.water);
    if (water != nullptr && (o->action & BgCaveBit(player)) == 0 && c.y > y - kStg03WaterHeight &&
        vxPushMatrix() != 0) {
        vxTranslate(vxCurrentMatrix(), c.x, y, c.z);
        vxDrawChunkModel(water);
        vxPopMatrix();
    }
    if (Stg03Background.waterGroup != nullptr && vxPushMatrix() != 0) {
        const VxVector& g = kStg03WaterGroupOrigin;
        vxTranslate(vxCurrentMatrix(), g.x, g.y, g.z);
        int guard = 0;
        for (VxObject* n = Stg03Background.waterGroup->child; n != nullptr && guard < kBgPieceGuard;
             n = n->sibling, ++guard) {
            VxChunkModel* piece = BgModel(n);
            if (piece == nullptr) continue;
            const VxVector at{n->pos[0], n->pos[1], n->pos[2]};
            VxVector view{};
            vxMatrixTransform(nullptr, &view, &at, 0);
            const float depth = -view.z;
            if (depth < kStg03WaterNearDepth || depth > kStg03WaterFarDepth) continue;
            if (vxPushMatrix() == 0) break;
            VxMatrix* m = vxCurrentMatrix();
            vxTranslate(m, at.x, at.y, at.z);
            if (n->ang[2] != 0) vxRotateZ(m, n->ang[2]);
            if (n->ang[1] != 0) vxRotateY(m, n->ang[1]);
            if (n->ang[0] != 0) vxRotateX(m, n->ang[0]);
            vxDrawChunkModel(piece);
            vxPopMatrix();
        }
        vxPopMatrix();
    }
    BgFogOn(fog);
}
