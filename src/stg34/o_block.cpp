// The block platforms "BLOCK" and "BLOCK2": see o_block.h.
#include "src/stg34/o_block.h"

#include <cmath>
#include <cstring>

#include "platform/crt.h"
#include "port/vx_chunk.h"
#include "port/vx_immediate.h"
#include "port/vx_object.h"
#include "port/vx_texlist.h"
#include "port/vx_view.h"
#include "src/land/c_colli.h"
#include "src/camera/camera.h"
#include "src/land/land.h"
#include "src/land/land_ground.h"
#include "src/player/player.h"
#include "src/player/player_service.h"
#include "src/object/set.h"
#include "src/sound/sound.h"
#include "src/kernel/stage_data.h"
#include "src/stg34/stg34_data.h"
#include "src/stg34/last_kit_objects.h"
#include "src/kernel/world_freeze.h"
#include "src/kernel/say_once.h"

const BlockLook* BlockLookOverride = nullptr;
VxTexlist* BlockPoisonTexlist = nullptr;

namespace {

// The look the displays draw with: taken by name at each block's load (the
// data module stays loaded while blocks live), so a frame's draws do not look
// names up.
BlockLook gBlockLook{};
const BlockLook& CurrentBlockLook() { return BlockLookOverride != nullptr ? *BlockLookOverride : gBlockLook; }

constexpr uint32_t kBlockLandDrawBits = 0x2400u;
constexpr uint32_t kPlainBlockColour = 0xFF8078C0u;
constexpr uint32_t kPlainSocketColour = 0xFF606870u;
constexpr int32_t kQuarter = 0x4000;
constexpr int32_t kHalfTurn = 0x8000;

// The block's own cube, sizes times k.
constexpr CollisionShape kBlockShape = {0,     kShapeBox, 0x77,  0x0c, 0x2000, {0.0f, 0.0f, 0.0f},
                                        14.9f, 14.9f,     14.9f, 0,    0,      0};
// A socket's six boxes with its depth along local z (outward): the sleeve, the
// core, the four rim bars across the opening. Centres and sizes times k.
constexpr int kSocketShapes = 6;
constexpr CollisionShape kSocketShapesZ[kSocketShapes] = {
    {0, kShapeBox, 0x77, 0x0c, 0x2000, {0.0f, 0.0f, 26.0f}, 17.0f, 17.0f, 25.0f, 0, 0, 0},
    {0, kShapeBox, 0x77, 0x22, 0x2400, {0.0f, 0.0f, 25.0f}, 15.0f, 15.0f, 25.1f, 0, 0, 0},
    {0, kShapeBox, 0x77, 0x0c, 0x2000, {0.0f, 17.5f, 2.5f}, 20.0f, 2.5f, 7.5f, 0, 0, 0},
    {0, kShapeBox, 0x77, 0x0c, 0x2000, {0.0f, -17.5f, 2.5f}, 20.0f, 2.5f, 7.5f, 0, 0, 0},
    {0, kShapeBox, 0x77, 0x0c, 0x2000, {17.5f, 0.0f, 2.5f}, 2.5f, 20.0f, 7.5f, 0, 0, 0},
    {0, kShapeBox, 0x77, 0x0c, 0x2000, {-17.5f, 0.0f, 2.5f}, 2.5f, 20.0f, 7.5f, 0, 0, 0},
};

float BlockRangeSquared(const Task* task) {
    return task->setEntry != nullptr ? task->setEntry->unloadRangeSquared : kBlockDefaultRangeSquared;
}

BlockUserWork* UserOf(Task* task) { return TaskUserWorkAs<BlockUserWork>(task); }

float Distance(const VxVector& a, const VxVector& b) {
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

void ScaleShape(CollisionShape* s, float k) {
    s->centre.x *= k;
    s->centre.y *= k;
    s->centre.z *= k;
    s->a *= k;
    s->b *= k;
    s->c *= k;
}

// The socket's collision child at one end.
void MakeSocket(Task* task, const BlockParams& p, const VxVector& home, int32_t socket) {
    Task* child = CreateChildTask(kTaskWorkObject, &BgColi, task);
    if (child == nullptr) return;
    child->destructor = &EmptyFunction;
    child->objectWork->pos = BlockSocketCentre(p, home, socket);
    child->objectWork->ang = {0, BlockSocketYaw(p, socket), 0};
    CollisionShape shapes[kSocketShapes];
    for (int i = 0; i < kSocketShapes; ++i) {
        shapes[i] = kSocketShapesZ[i];
        if (p.upward) {
            // Depth along y: down for the floor socket, up for the ceiling one.
            const float sign = socket == 0 ? -1.0f : 1.0f;
            const VxVector c = shapes[i].centre;
            shapes[i].centre = {c.x, sign * c.z, c.y};
            const float b = shapes[i].b;
            shapes[i].b = shapes[i].c;
            shapes[i].c = b;
        }
        ScaleShape(&shapes[i], p.k);
    }
    CollisionInit(child, shapes, kSocketShapes, 4);
    CollisionCalcRadius(child);
}

void LoadBlock(Task* task, bool upward) {
    ObjectWork* o = task->objectWork;
    if (o == nullptr) return;
    if (task->userWork == nullptr) task->userWork = AllocUserWork();
    BlockUserWork* u = UserOf(task);
    if (u == nullptr) return;
    const BlockParams p = BlockParamsOf(*o, upward);
    u->home = o->pos;
    u->cameraArea = nullptr;
    o->pos = BlockPosition(p, u->home, StageFrameCounter);
    if (CheckRangeOut(task, BlockRangeSquared(task)) != 0) return;
    task->exec = upward ? &ObjectBlock2Exec : &ObjectBlockExec;
    task->display = upward ? &ObjectBlock2Display : &ObjectBlockDisplay;
    task->display3 = upward ? &ObjectBlock2DisplayPoison : &ObjectBlockDisplayPoison;
    task->destructor = &ObjectBlockDestroy;
    task->spare[1] = 0;
    float noFloor = kBlockNoFloor;
    std::memcpy(&task->spare[0], &noFloor, sizeof noFloor);
    if (BlockLookOverride == nullptr) gBlockLook = BlockLookNow();
    const BlockLook& look = CurrentBlockLook();
    if (look.collision == nullptr) {
        static bool said = false;
        SayOnce(said, "BLOCK: the collision model is missing; the blocks are not solid\n");
    } else if (LandObjectNode* n = AllocLandObject()) {
        n->node = *look.collision;
        n->node.flags &= ~kVxNodeNoTransform;
        n->node.child = nullptr;
        n->node.sibling = nullptr;
        n->node.ang[0] = 0;
        n->node.ang[1] = p.direction;
        n->node.ang[2] = 0;
        n->node.scl[0] = n->node.scl[1] = n->node.scl[2] = p.k;
        n->node.pos[0] = o->pos.x;
        n->node.pos[1] = o->pos.y;
        n->node.pos[2] = o->pos.z;
        n->user = 0;
        if (AddDynamicCollision(kBlockCollisionAttributes, task, &n->node) != kLandDynamicMax) n->user = 1;
        task->spare[1] = static_cast<uint32_t>(n - LandObjectPool) + 1u;
    }
    CollisionShape shape = kBlockShape;
    ScaleShape(&shape, p.k);
    CollisionInit(task, &shape, 1, 4);
    CollisionCalcRadius(task);
    if ((p.options & kBlockCameraArea) != 0) {
        struct {
            int32_t shape;
            VxVector centre;
            int32_t angleX, angleY, angleZ;
            float halfWidth, halfHeight, halfDepth;
        } body = {3, o->pos, 0, p.direction, 0, 15.0f * p.k, 15.0f * p.k, 15.0f * p.k};
        static_assert(sizeof body == 40, "the camera area body is 40 bytes");
        u->cameraArea = CameraAddCollisionArea(&body);
    }
    if ((p.options & kBlockNoFirstSocket) == 0) MakeSocket(task, p, u->home, 0);
    if ((p.options & kBlockNoSecondSocket) == 0) MakeSocket(task, p, u->home, 1);
}

void ExecCommon(Task* task, bool upward) {
    if (CheckRangeOut(task, BlockRangeSquared(task)) != 0) return;
    ObjectWork* o = task->objectWork;
    BlockUserWork* u = UserOf(task);
    if (o == nullptr || u == nullptr) return;
    const BlockParams p = BlockParamsOf(*o, upward);
    const uint32_t frame = StageFrameCounter;
    const VxVector old = o->pos;
    o->pos = BlockPosition(p, u->home, frame);
    const int32_t phase = BlockPhase(p, frame);
    const bool moving = phase > 0 && phase < p.move;
    for (int32_t player = 0; player < 2; ++player) {
        if (LandCarryRecord* r = LandCarryOf(task, player)) {
            r->angleChange = {0, 0, 0};
            r->positionChange =
                moving ? VxVector{o->pos.x - old.x, o->pos.y - old.y, o->pos.z - old.z} : VxVector{0.0f, 0.0f, 0.0f};
        }
    }
    if (LandObjectNode* n = BlockLandNode(task)) {
        n->node.pos[0] = o->pos.x;
        n->node.pos[1] = o->pos.y;
        n->node.pos[2] = o->pos.z;
    }
    if (u->cameraArea != nullptr) u->cameraArea->centre = o->pos;
    if (IsPlayerNearPoint(&o->pos, kBlockNearRadius) != 0) o->flags = static_cast<uint16_t>(o->flags | kBlockNearFlag);
    else o->flags = static_cast<uint16_t>(o->flags & ~kBlockNearFlag);
    CollisionRegister(task);
    // The slide sound, held while the world is frozen like the slide itself.
    if (WorldFreeze == 0 && PlayerObjectWorks[0] != nullptr &&
        Distance(PlayerObjectWorks[0]->pos, o->pos) < kBlockSoundRadius)
        PlaySoundEffectTimedOnTask(task, kBlockEffect, 75, 15);
}

// Turns the current matrix so that local z runs outward from socket `socket`.
void TurnToSocket(const BlockParams& p, int32_t socket) {
    if (p.upward) {
        vxRotateY(vxCurrentMatrix(), p.direction);
        vxRotateX(vxCurrentMatrix(), socket == 0 ? -kQuarter : kQuarter);
    } else {
        vxRotateY(vxCurrentMatrix(), BlockSocketYaw(p, socket));
    }
}

bool SocketPresent(const BlockParams& p, int32_t socket) {
    return (p.options & (socket == 0 ? kBlockNoFirstSocket : kBlockNoSecondSocket)) == 0;
}

void SayPlainOnce() {
    static bool said = false;
    SayOnce(said, "BLOCK: a block or socket model is missing; plain boxes are drawn\n");
}

void DrawNodeOrBox(const VxObject* node, float half, uint32_t colour) {
    if (node != nullptr && node->model != nullptr) {
        vxDrawChunkModel(node->chunkModel());
        return;
    }
    SayPlainOnce();
    vxDrawPlainBox3D(half, half, half, colour);
}

void DisplayCommon(Task* task, bool upward) {
    ObjectWork* o = task->objectWork;
    BlockUserWork* u = UserOf(task);
    if (o == nullptr || u == nullptr) return;
    const BlockParams p = BlockParamsOf(*o, upward);
    const BlockLook& look = CurrentBlockLook();
    const uint32_t oldFlags = VxDrawFlags;
    VxTexlist* const oldList = vxRenderState != nullptr ? vxRenderState->texlist : nullptr;
    VxDrawFlags |= kBlockLandDrawBits;
    if (look.socketTexlist != nullptr) vxSetTexlist(look.socketTexlist);
    for (int32_t s = 0; s < 2; ++s) {
        if (!SocketPresent(p, s) || vxPushMatrix() == 0) continue;
        const VxVector c = BlockSocketCentre(p, u->home, s);
        vxTranslate(vxCurrentMatrix(), c.x, c.y, c.z);
        TurnToSocket(p, s);
        vxScaleTop(p.k, p.k, p.k);
        if (look.socketFrame != nullptr && look.socketFrame->model != nullptr) {
            vxDrawChunkModel(look.socketFrame->chunkModel());
        } else {
            vxTranslate(vxCurrentMatrix(), 0.0f, 0.0f, 26.0f);
            SayPlainOnce();
            vxDrawPlainBox3D(17.0f, 17.0f, 25.0f, kPlainSocketColour);
        }
        vxPopMatrix();
    }
    if (look.texlist != nullptr) vxSetTexlist(look.texlist);
    if (vxPushMatrix() != 0) {
        vxTranslate(vxCurrentMatrix(), o->pos.x, o->pos.y, o->pos.z);
        vxRotateY(vxCurrentMatrix(), p.upward ? p.direction : BlockSocketYaw(p, 0));
        vxRotateX(vxCurrentMatrix(), p.reversed ? -kQuarter : kQuarter);
        vxScaleTop(p.k, p.k, p.k);
        DrawNodeOrBox(look.block, 15.0f, kPlainBlockColour);
        vxPopMatrix();
    }
    VxDrawFlags = oldFlags;
    // The glows, fog off.
    if (look.glow != nullptr && look.glow->model != nullptr) {
        const uint8_t fog = vxFogSettings.enable;
        if (!vxFogSettings.lock) {
            vxFogSettings.enable = 0;
            vxApplyFog();
        }
        for (int32_t s = 0; s < 2; ++s) {
            const float v = BlockGlowIntensity(p, s, StageFrameCounter);
            if (!SocketPresent(p, s) || v < 0.0f || vxPushMatrix() == 0) continue;
            const VxVector c = BlockSocketCentre(p, u->home, s);
            vxTranslate(vxCurrentMatrix(), c.x, c.y, c.z);
            TurnToSocket(p, s);
            vxScaleTop(p.k, p.k, p.k);
            DrawChunkModelAdditive(look.glow->chunkModel(), v, v, v, v);
            vxPopMatrix();
        }
        if (!vxFogSettings.lock) {
            vxFogSettings.enable = fog;
            vxApplyFog();
        }
    }
    // The floor marker, measured once.
    if ((p.options & 0xF) % 3 == 1 && look.floorMarker != nullptr && look.floorMarker->model != nullptr) {
        float floor = BlockFloorHeight(task);
        if (floor == kBlockNoFloor) {
            floor = GetFloorBelow(u->home.x, u->home.y - (p.k * 15.0f + 0.01f), u->home.z, nullptr);
            std::memcpy(&task->spare[0], &floor, sizeof floor);
        }
        if (floor != kBlockNoFloor && vxPushMatrix() != 0) {
            vxTranslate(vxCurrentMatrix(), u->home.x, floor + 0.01f, u->home.z);
            vxRotateY(vxCurrentMatrix(), p.direction);
            vxScaleTop(p.k, p.k, p.k);
            vxDrawChunkModel(look.floorMarker->chunkModel());
            vxPopMatrix();
        }
    }
    if (oldList != nullptr) vxSetTexlist(oldList);
}

// The word holding the first texture number of a chunk model's polygon list.
int16_t* FirstTextureWord(VxChunkModel* model) {
    if (model == nullptr || model->plist == nullptr) return nullptr;
    int16_t* p = model->plist;
    for (int guard = 0; guard < 4096; ++guard) {
        const uint16_t h = static_cast<uint16_t>(p[0]);
        if (h == kVxPolyEnd) return nullptr;
        const int type = h & 0xFF;
        if (type < kVxPolyTextureFirst) p += 1;
        else if (type <= kVxPolyTextureLast) return p + 1;
        else p += 2 + static_cast<uint16_t>(p[1]);
    }
    return nullptr;
}

void DisplayPoisonCommon(Task* task, bool upward) {
    ObjectWork* o = task->objectWork;
    BlockUserWork* u = UserOf(task);
    if (o == nullptr || u == nullptr) return;
    const BlockParams p = BlockParamsOf(*o, upward);
    const BlockLook& look = CurrentBlockLook();
    if (look.socketSurface == nullptr || look.socketSurface->model == nullptr) return;
    VxChunkModel* surface = look.socketSurface->chunkModel();
    if (int16_t* word = FirstTextureWord(surface)) {
        const uint16_t number = static_cast<uint16_t>(StageFrameCounter % kBlockPoisonTextures);
        *word = static_cast<int16_t>((static_cast<uint16_t>(*word) & 0xC000u) | number);
    }
    VxTexlist* const oldList = vxRenderState != nullptr ? vxRenderState->texlist : nullptr;
    if (BlockPoisonTexlist != nullptr) vxSetTexlist(BlockPoisonTexlist);
    for (int32_t s = 0; s < 2; ++s) {
        if (!SocketPresent(p, s) || vxPushMatrix() == 0) continue;
        const VxVector c = BlockSocketCentre(p, u->home, s);
        vxTranslate(vxCurrentMatrix(), c.x, c.y, c.z);
        TurnToSocket(p, s);
        vxScaleTop(p.k, p.k, p.k);
        vxDrawChunkModel(surface);
        vxPopMatrix();
    }
    if (oldList != nullptr) vxSetTexlist(oldList);
}

}  // namespace

BlockParams BlockParamsOf(const ObjectWork& placed, bool upward) {
    BlockParams p{};
    p.upward = upward;
    const int32_t h = (placed.ang.x >> 8) & 0xFF, l = placed.ang.x & 0xFF;
    p.move = 4 * h;
    p.cycle = 4 * h + 4 * l;
    p.direction = placed.ang.y & 0xFF00;
    p.phaseByte = placed.ang.y & 0xFF;
    p.options = placed.ang.z;
    p.k = placed.scale.x + 1.0f;
    p.reversed = (crt::FloatToInt(std::fabs(placed.scale.y)) & 1) != 0;
    p.gap = placed.scale.z;
    return p;
}

int32_t BlockPhase(const BlockParams& p, uint32_t frame) {
    // A zero cycle has no phase: the block rests.
    if (p.cycle <= 0) return 0;
    const int32_t offset =
        crt::FloatToInt(static_cast<float>(p.phaseByte) * 256.0f / 65536.0f * static_cast<float>(p.cycle));
    return static_cast<int32_t>((static_cast<int64_t>(frame) + offset) % p.cycle);
}

float BlockTravel(const BlockParams& p) { return (p.upward ? 30.0f : 60.0f) * p.k + p.gap; }

float BlockOffset(const BlockParams& p, uint32_t frame) {
    const float travel = BlockTravel(p);
    const float half = travel / 2.0f;
    const int32_t phase = BlockPhase(p, frame);
    float d = half;
    if (p.cycle > 0 && phase < p.move) {
        const float moved = travel * static_cast<float>(phase) / static_cast<float>(p.move);
        d = p.upward ? moved - half : half - moved;
    }
    return p.reversed ? -d : d;
}

VxVector BlockPosition(const BlockParams& p, const VxVector& home, uint32_t frame) {
    const float d = BlockOffset(p, frame);
    if (p.upward) return {home.x, home.y + d, home.z};
    return {home.x + vxCos(p.direction) * d, home.y, home.z + vxSin(p.direction) * d};
}

VxVector BlockSocketCentre(const BlockParams& p, const VxVector& home, int32_t socket) {
    const float g = (socket == 0 ? 0.5f : -0.5f) * p.gap;
    if (p.upward) return {home.x, home.y - g, home.z};
    return {home.x + vxCos(p.direction) * g, home.y, home.z + vxSin(p.direction) * g};
}

int32_t BlockSocketYaw(const BlockParams& p, int32_t socket) {
    // Local z turned by yaw t points to (sin t, 0, cos t); the travel runs
    // along (cos a, 0, sin a).
    const int32_t outward = (kQuarter - p.direction) & 0xFFFF;
    return socket == 0 ? outward : (outward + kHalfTurn) & 0xFFFF;
}

BlockGlowTiming BlockGlowTimingOf(const BlockParams& p) {
    BlockGlowTiming t{};
    const float gap = std::fabs(p.gap);
    t.cycle = gap < kBlockGlowMinGap ? 1 : crt::FloatToInt(static_cast<float>(p.move) / gap * 30.0f * std::fabs(p.k));
    if (t.cycle < 1) t.cycle = 1;
    t.window = crt::FloatToInt(0.1f * static_cast<float>(t.cycle));
    if (t.window < 1) t.window = 1;
    t.hold = crt::FloatToInt(0.3f * static_cast<float>(t.window));
    if (t.hold < 1) t.hold = 1;
    return t;
}

float BlockGlowIntensity(const BlockParams& p, int32_t glow, uint32_t frame) {
    // The cycle divides by the gap: a zero gap would give an endless cycle.
    if (!(std::fabs(p.gap) >= kBlockGlowMinGap)) return -1.0f;
    const BlockGlowTiming t = BlockGlowTimingOf(p);
    const int64_t start = glow == 0 ? 0 : crt::FloatToInt(0.4f * static_cast<float>(t.cycle));
    const int64_t q = ((static_cast<int64_t>(frame) - start) % t.cycle + t.cycle) % t.cycle;
    if (q < t.window) return 0.9f * static_cast<float>(q) / static_cast<float>(t.window);
    if (q < t.window + t.hold) return 1.0f;
    if (q < 2 * t.window + t.hold)
        return 0.9f * (1.0f - static_cast<float>(q - t.window - t.hold) / static_cast<float>(t.window));
    return 0.0f;
}

LandObjectNode* BlockLandNode(const Task* task) {
    if (task == nullptr || task->spare[1] == 0 || LandObjectPool == nullptr) return nullptr;
    const uint32_t index = task->spare[1] - 1u;
    return index < static_cast<uint32_t>(kLandObjectPoolSize) ? LandObjectPool + index : nullptr;
}

float BlockFloorHeight(const Task* task) {
    float f = kBlockNoFloor;
    if (task != nullptr) std::memcpy(&f, &task->spare[0], sizeof f);
    return f;
}

BlockLook BlockLookNow() {
    if (BlockLookOverride != nullptr) return *BlockLookOverride;
    BlockLook l{};
    l.block = FindStageModelNode(Stg34PlatformDataName(Stg34PlatformData::BlockModel));
    l.collision = FindStageModelNode(Stg34PlatformDataName(Stg34PlatformData::BlockCollision));
    l.texlist = static_cast<VxTexlist*>(FindStageData(Stg34PlatformDataName(Stg34PlatformData::BlockTexlist)));
    l.socketFrame = FindStageModelNode(Stg34PlatformDataName(Stg34PlatformData::BlockSocketFrame));
    l.socketSurface = FindStageModelNode(Stg34PlatformDataName(Stg34PlatformData::BlockSocketSurface));
    l.socketTexlist =
        static_cast<VxTexlist*>(FindStageData(Stg34PlatformDataName(Stg34PlatformData::BlockSocketTexlist)));
    l.glow = FindStageModelNode(Stg34PlatformDataName(Stg34PlatformData::BlockGlow));
    l.floorMarker = FindStageModelNode(Stg34PlatformDataName(Stg34PlatformData::BlockFloorMarker));
    if (l.collision != nullptr && LandModelOf(l.collision) == nullptr) l.collision = nullptr;
    return l;
}

void ObjectBlock(Task* task) { LoadBlock(task, false); }
void ObjectBlock2(Task* task) { LoadBlock(task, true); }
void ObjectBlockExec(Task* task) { ExecCommon(task, false); }
void ObjectBlock2Exec(Task* task) { ExecCommon(task, true); }
void ObjectBlockDisplay(Task* task) { DisplayCommon(task, false); }
void ObjectBlock2Display(Task* task) { DisplayCommon(task, true); }
void ObjectBlockDisplayPoison(Task* task) { DisplayPoisonCommon(task, false); }
void ObjectBlock2DisplayPoison(Task* task) { DisplayPoisonCommon(task, true); }

void ObjectBlockDestroy(Task* task) {
    if (BlockUserWork* u = UserOf(task)) {
        if (u->cameraArea != nullptr) {
            u->cameraArea->kind = 0;  // the area's first word: free again
            u->cameraArea = nullptr;
        }
    }
    if (LandObjectNode* n = BlockLandNode(task)) {
        if (n->user != 0) RemoveDynamicCollision(task, &n->node);
        FreeLandObject(n);
        task->spare[1] = 0;
    }
}
