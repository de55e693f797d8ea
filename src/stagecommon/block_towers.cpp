// The block towers and segment columns: see block_towers.h.
#include "src/stagecommon/block_towers.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>

#include "platform/crt.h"
#include "port/render/shader_set.h"
#include "port/vx_angle.h"
#include "port/vx_chunk.h"
#include "port/vx_immediate.h"
#include "port/vx_mesh.h"
#include "port/vx_misc2d.h"
#include "port/vx_motion.h"
#include "port/vx_object.h"
#include "port/vx_pointlight.h"
#include "port/vx_state.h"
#include "port/vx_texlist.h"
#include "port/vx_view.h"
#include "src/camera/camera.h"
#include "src/enemy/explosion/explosion.h"
#include "src/kernel/memory.h"
#include "src/kernel/particlecore.h"
#include "src/land/c_colli.h"
#include "src/land/land.h"
#include "src/land/land_ground.h"
#include "src/object/crash3d.h"
#include "src/object/ef_flash.h"
#include "src/object/ef_particles.h"
#include "src/object/ef_tint.h"
#include "src/object/enemy_work.h"
#include "src/object/o_itembox.h"
#include "src/object/o_trail.h"
#include "src/object/set.h"
#include "src/player/player.h"
#include "src/player/player_service.h"
#include "src/sound/sound.h"
#include "src/stagecommon/desert_platforms_data.h"
#include "src/stagecommon/stage_helpers.h"
#include "src/stagecommon/stage_services.h"

namespace desert {

SegmentBlastMaker SegmentBlast = nullptr;

namespace {

constexpr const char* kTowerSource = "block_towers";
constexpr uint32_t kWhite = 0xFFFFFFFFu;
constexpr uint32_t kNoAction = 0xFFFFFFFFu;
constexpr uint32_t kSegmentCollisionFlags = 0x28000001u;
constexpr int32_t kTargetStruckSound = 0x8015;
constexpr int32_t kBlockLandingEffect = 3;
constexpr int32_t kSegmentLandingEffect = 6;
constexpr uint8_t kBlastKind = 7;
constexpr uint8_t kTargetShapeKind = 12;
constexpr float kSolidNearRadius = 183.0f;
constexpr float kSegmentLightRadius = 168.0f;
constexpr int32_t kSegmentFallFrames = 36;
constexpr uint32_t kPlainBlockColour = 0xFFB09070u;
constexpr uint32_t kPlainSegmentColour = 0xFF8C8478u;

const BlockTowerSizes kSizes[kDesertStages] = {
    {70.0f, 35.0f, 50.0f, 35.0f, 42.0f, 35.0f},
    {45.0f, 25.0f, 35.0f, 22.5f, 41.0f, 30.0f},
};

CollisionShape BlockIntactShape(const BlockTowerSizes& s) {
    return {0, kShapeCylinder, 0x77, 0x0C, 0x2000, {0.0f, s.bodyCentre, 0.0f}, 15.0f, s.bodyCentre, 0.0f, 0, 0, 0};
}
const CollisionShape kBlockBrokenShape = {0,     kShapeCylinder, 0x77, 0x0C, 0x2000, {0.0f, 7.5f, 0.0f},
                                          15.0f, 7.5f,           0.0f, 0,    0,      0};
const CollisionShape kTargetShape = {
    kTargetShapeKind, kShapeSphere, 0x77, 0, 0x800000u, {0.0f, 0.0f, 0.0f}, 2.0f, 0.0f, 0.0f, 0, 0, 0};
const CollisionShape kSegmentShape = {0,     kShapeBox, 0x77,  0x0C, 0x2000, {0.0f, 25.0f, 0.0f},
                                      25.0f, 25.0f,     25.0f, 0,    0,      0};
// A pillar charge: a sphere of radius 7 (class mask 0x77) struck by attacks.
const CollisionShape kPillarChargeShape = {kTargetShapeKind,    kShapeSphere, 0x77, 0, 0x800000u, {0.0f, 0.0f, 0.0f},
                                           kPillarChargeRadius, 0.0f,         0.0f, 0, 0,         0};
constexpr uint32_t kPlainChargeColour = 0xFF3050C0u;
constexpr uint32_t kPlainLampColour = 0xFFFFFFFFu;

float TowerRange(const Task* task) {
    return task->setEntry != nullptr ? task->setEntry->unloadRangeSquared : kServiceDefaultRangeSquared;
}

// The word after the ObjectWork flags: the broken flag.
bool Broken(const ObjectWork* o) { return o->spare != 0; }

uint32_t Tint(const ObjectWork* o) {
    uint32_t t = 0;
    std::memcpy(&t, &o->scale.x, sizeof t);
    return t;
}
void SetTint(ObjectWork* o, uint32_t t) { std::memcpy(&o->scale.x, &t, sizeof t); }

// A block's wobble: A and B in its velocity work.
struct BlockWobble {
    VxVector a, b;
};
BlockWobble* WobbleOf(Task* block) {
    return block->velocityWork != nullptr ? reinterpret_cast<BlockWobble*>(block->velocityWork) : nullptr;
}

// The kind of a part: a DAI block or a HASHIRA segment (by its exec).
bool IsSegment(const Task* part) {
    return part->exec == &ObjectSegmentExec || part->exec == &ObjectSegment || part->display == &ObjectSegmentDisplay;
}
int32_t PartIndex(const Task* part) { return IsSegment(part) ? part->objectWork->ang.z : part->objectWork->ang.x; }

// The part below (next lower index), or null.
Task* PartBelow(Task* part) {
    const int32_t index = PartIndex(part);
    return index > 0 ? TowerPart(part->parent, index - 1) : nullptr;
}

void RequestAction(Task* part, uint8_t action) { TaskSpareWord32(part, 0) = action; }
void ApplyRequest(Task* part) {
    uint32_t& r = TaskSpareWord32(part, 0);
    if (r != kNoAction) {
        part->objectWork->action = uint8_t(r);
        r = kNoAction;
    }
}

float DistanceToPlayer0(const VxVector& at) {
    const ObjectWork* p = PlayerObjectWorks[0];
    if (p == nullptr) return 1.0e6f;
    const float dx = p->pos.x - at.x, dy = p->pos.y - at.y, dz = p->pos.z - at.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

void ShakeCamera0(float strength, int32_t frames) {
    CameraBlock& c = CameraBlocks[0];
    c.shakeState = 1;
    c.shakeTimer = frames;
    c.shakeAmplitude = strength;
}

// The landing of a falling part on the part below.
void LandPart(Task* part, bool segment) {
    ObjectWork* o = part->objectWork;
    const VxVector centre = o->pos;
    const VxAngle3 angles = {0, o->ang.y, 0};
    SpawnSmokePuffRectOutline(&centre, 5.0f, 5.0f, &angles, 4.0f, 2.0f, 1.0f);
    RequestAction(part, 2);
    const float d = DistanceToPlayer0(o->pos);
    if (!segment) {
        // A player standing on the block's point takes the jolt of 1 unit.
        ShakeCamera0(40.0f / (d > 1.0f ? d : 1.0f), 1);
        PlaySoundEffectTimedAt(SoundOwnerKey(part) + 1, &o->pos, kBlockLandingEffect, 1, 50, 90);
    } else {
        ShakeCamera0(d <= 1.0f ? 150.0f : 150.0f / d, 3);
        Vibrate(0, 20, 1, d <= 10.0f ? 18 : crt::FloatToInt(18.0f / (d / 10.0f)));
        PlaySoundEffectAt(&o->pos, kSegmentLandingEffect, 0, 0, 0);
    }
}

// One falling step; true when the part reached the top of the part below.
bool FallStep(Task* part, float bounce) {
    ObjectWork* o = part->objectWork;
    o->scale.y -= 0.08f;
    o->scale.y *= 0.997f;
    o->pos.y += o->scale.y;
    Task* below = PartBelow(part);
    const float top = below != nullptr ? TowerPartTop(below) : -1.0e9f;
    if (o->pos.y > top) return false;
    o->pos.y = top;
    o->scale.y *= bounce;
    return true;
}

void RestStep(Task* part) {
    Task* below = PartBelow(part);
    if (below != nullptr && TowerPartTop(below) < part->objectWork->pos.y) RequestAction(part, 1);
}

uint32_t SavedByte(const Task* task) { return GetSetObjectSavedByte(task); }
void StoreSavedByte(Task* task, uint32_t saved) {
    if (task->setEntry != nullptr) task->setEntry->savedByte = uint8_t(saved);
}

// The part array: tag, count, parts.
TowerParts* AllocParts(Task* tower, int32_t count) {
    const uint32_t bytes = uint32_t(sizeof(TowerParts) + sizeof(Task*) * uint32_t(count - 1));
    auto* parts = static_cast<TowerParts*>(AllocTagged(bytes, kTowerSource, __LINE__));
    if (parts == nullptr) return nullptr;
    std::memset(parts, 0, bytes);
    parts->tag = kTowerPartsTag;
    parts->count = count;
    tower->userWork = reinterpret_cast<TaskUserWork*>(parts);
    return parts;
}

void DestroyParts(Task* tower) {
    TowerParts* parts = TowerPartsOf(tower);
    if (parts == nullptr) return;
    parts->tag = 0;
    FreeTagged(parts, kTowerSource, __LINE__);
    tower->userWork = nullptr;
}

// ---- Targets ----

// The offset a target keeps from its part (its aux work).
VxVector* TargetOffset(Task* target) { return reinterpret_cast<VxVector*>(target->auxWork); }

void FollowPart(Task* target) {
    const Task* part = target->parent;
    const VxVector* off = TargetOffset(target);
    if (part == nullptr || part->objectWork == nullptr || off == nullptr) return;
    target->objectWork->pos = {part->objectWork->pos.x + off->x, part->objectWork->pos.y + off->y,
                               part->objectWork->pos.z + off->z};
}

// A player's attack (player 0 or 1) on a charge marks it struck (flag 0x4)
// with the attacker's number.
void NoteChargeAttack(Task* charge) {
    ObjectWork* o = charge->objectWork;
    EnemyWork* enemy = GetEnemyWork(charge);
    if (enemy == nullptr) return;
    Task* by = AttackingPlayerHitTask(charge);
    const int32_t player = by != nullptr ? GetPlayerNumberOfTask(by) : -1;
    if (player < 0 || player > 1) return;
    o->flags = uint16_t(o->flags | kTargetStruckFlag);
    enemy->attacker = uint8_t(player);
}

// Detonated by a strike whose hit kind is 0 or 1 (a player), or by the touch
// of an object of kind 7; a touch whose partner is missing is no touch.
bool ChargeDetonates(Task* charge) {
    const ObjectWork* o = charge->objectWork;
    const EnemyWork* enemy = GetEnemyWork(charge);
    if ((o->flags & kTargetStruckFlag) != 0 && enemy != nullptr && enemy->attacker <= 1) return true;
    if (CollisionWasHit(charge) == 0 || o->collision == nullptr) return false;
    const CollisionRecord* partner = o->collision->lastPartner;
    const Task* owner = partner != nullptr ? partner->owner : nullptr;
    return owner != nullptr && owner->objectWork != nullptr && owner->objectWork->kind == kBlastKind;
}

VxVector* ChargeOffset(Task* charge) { return reinterpret_cast<VxVector*>(charge->userWork); }

void FollowPillar(Task* charge) {
    const Task* pillar = charge->parent;
    const VxVector* off = ChargeOffset(charge);
    if (pillar == nullptr || pillar->objectWork == nullptr || off == nullptr) return;
    charge->objectWork->pos = {pillar->objectWork->pos.x + off->x, pillar->objectWork->pos.y + off->y,
                               pillar->objectWork->pos.z + off->z};
}

// The charge's pose: its position, turned about Z, Y and X (X only by its
// high byte: the low byte is the index).
void ChargePose(VxMatrix* m, const ObjectWork* o) {
    vxTranslate(m, o->pos.x, o->pos.y, o->pos.z);
    vxRotateZ(m, o->ang.z);
    vxRotateY(m, o->ang.y);
    vxRotateX(m, o->ang.x & 0xFF00);
}

VxChunkModel* ChargeModel(PillarChargeData item) {
    VxObject* n = PillarChargeFinds().ChunkNode(int32_t(item));
    return n != nullptr && n->model != nullptr ? n->chunkModel() : nullptr;
}
VxTexlist* ChargeTexlist(PillarChargeData item) { return PillarChargeFinds().Texlist(int32_t(item), 0); }

// The glow: a 30 x 30 pixel square round the glow point, added to what is
// there, at the point's depth; nothing behind the camera or deeper than 400.
// `view` is the view matrix of the pass.
void DrawChargeGlow(const ObjectWork* o, VxMatrix* view) {
    VxMatrix pose;
    vxIdentityMatrix(&pose);
    ChargePose(&pose, o);
    VxVector at{};
    vxTransformPoint(&pose, &at, &kPillarChargeGlowPoint);
    VxVector seen{};
    vxTransformPoint(view, &seen, &at);
    const float depth = -seen.z;
    if (depth <= 0.0f || depth > kPillarChargeGlowDepth) return;
    float screen[2];
    vxProjectPoint(screen, &at);
    const uint32_t g = LerpColor(0xFFFF0000u, 0xFFFFFFFFu, PeriodicFadeValue(8, 22, 5));
    const float h = kPillarChargeGlowPixels * 0.5f;
    const VxMatrix4x4 projection = vxShaderSet != nullptr ? vxShaderSet->projection : VxMatrix4x4{};
    VxTexlist* list = ChargeTexlist(PillarChargeData::GlowTexlist);
    if (list != nullptr) {
        vxSetTexlist(list);
        vxSetTextureNum(0);
    }
    vxScreenRectColor = (g << 8) | (g >> 24);  // red in the high byte, alpha low
    vxBeginScreenRect(list != nullptr ? 1 : 0);
    vxSetBlendFactors(4, 1, 1);
    const VxScreenRect rect{screen[0] - h, screen[1] - h, screen[0] + h, screen[1] + h, 0.0f, 1.0f, 1.0f, 0.0f};
    vxDrawScreenRect(&rect, depth);
    vxSetBlendFactors(4, 5, 1);
    if (vxShaderSet != nullptr) vxLoadProjectionMatrix(&projection);
}

// ---- DAI blocks ----

void BreakBlock(Task* block) {
    ObjectWork* o = block->objectWork;
    const DesertStage stage = CurrentDesertStage();
    const BlockTowerSizes& s = kSizes[int(stage)];
    const VxVector still = {0.0f, 0.0f, 0.0f};
    const VxVector at = {o->pos.x, o->pos.y + 25.0f, o->pos.z};
    if (const CrashPiece* pieces = PlatformPieces(stage, PlatformData::BlockPieces, kBlockPieceCount)) {
        VxAngle3 floorAngles{};
        const float floor = GetFloorBelow(at.x, at.y, at.z, &floorAngles);
        Crash3DSpawnPieces(o->ang.y, &at, pieces, int32_t(kBlockPieceCount), 1.2f, 0.6f, floor, &still, 0x70);
    }
    const VxVector burst = {o->pos.x, o->pos.y + s.breakHeight, o->pos.z};
    SpawnExplosionParticle(&burst, &still, 24.0f);
    CollisionFree(block);
    CollisionInit(block, &kBlockBrokenShape, 1, 5);
    SetTint(o, kBlockDamagedTint);
    PlaySoundEffectAt(&o->pos, kTargetStruckSound, 0, 0, 0);
}

void BlockSmoke(Task* block, const BlockTowerSizes& s) {
    if (crt::Rand01() >= 0.07f) return;
    const ObjectWork* o = block->objectWork;
    const int32_t yaw = o->ang.y + 4096;
    const float sx = vxSin(yaw), cz = vxCos(yaw);
    for (int side = 0; side < 2; ++side) {
        const float k = side == 0 ? 1.0f : -1.0f;
        const VxVector at = {o->pos.x + k * sx * 16.5f, o->pos.y + s.smokeHeight, o->pos.z + k * cz * 16.5f};
        const VxVector v = {k * sx * 0.2f, 0.3f, k * cz * 0.2f};
        SpawnSmokePuffNear(&at, &v, 5.0f + crt::Rand01());
    }
}

void BlockColour(ObjectWork* o) {
    float& timer = o->scale.z;
    int32_t& state = o->ang.z;
    switch (state) {
        case 0:
            if (o->nextAction != 0) {
                state = 1;
                timer = 0.0f;
                SetTint(o, kWhite);
            }
            break;
        case 1:
            timer += 0.05f;
            SetTint(o, LerpColor(kWhite, kBlockDamagedTint, timer));
            if (timer >= 1.0f) {
                timer = 0.0f;
                SetTint(o, kBlockDamagedTint);
                state = 2;
            }
            break;
        case 2:
            timer += 1.0f / 30.0f;
            SetTint(o, LerpColor(kBlockDamagedTint, kBlockHotTint, timer));
            if (timer >= 1.0f) {
                timer = 0.0f;
                SetTint(o, kBlockHotTint);
                state = 3;
            }
            break;
        default:
            timer += 0.05f;
            SetTint(o, LerpColor(kBlockHotTint, kBlockDamagedTint, timer));
            if (timer >= 1.0f) {
                timer = 0.0f;
                SetTint(o, kBlockDamagedTint);
                state = 2;
            }
            break;
    }
}

Task* MakeBlockTarget(Task* block, float height, int32_t index) {
    Task* t = CreateChildTask(kTaskWorkObject | kTaskWorkAux, &ObjectBlockTarget, block);
    if (t == nullptr) return nullptr;
    t->objectWork->character = uint8_t(index);
    *TargetOffset(t) = {0.0f, height, 0.0f};
    t->objectWork->pos = {block->objectWork->pos.x, block->objectWork->pos.y + height, block->objectWork->pos.z};
    return t;
}

// ---- HASHIRA segments ----

LandObjectNode* SegmentNode(Task* segment) { return reinterpret_cast<LandObjectNode*>(segment->velocityWork); }
bool SolidSegment(const ObjectWork* o) { return o->scale.z != 0.0f; }
int32_t SegmentOrientation(const ObjectWork* o) { return (o->ang.x << 14) & 0xFFFF; }

uint32_t SquashFrames() {
    const VxMotion* m = PlatformMotion(DesertStage::Compound, PlatformData::SegmentSquash);
    return m != nullptr ? m->frameCount : 0;
}

void BreakSegment(Task* segment) {
    ObjectWork* o = segment->objectWork;
    const VxVector at = {o->pos.x, o->pos.y + 15.0f, o->pos.z};
    const VxVector down = {0.0f, -0.25f, 0.0f};
    if (const CrashPiece* pieces =
            PlatformPieces(DesertStage::Compound, PlatformData::SegmentPieces, kSegmentPieceCount)) {
        VxAngle3 floorAngles{};
        const float floor = GetFloorBelow(at.x, at.y, at.z, &floorAngles);
        Crash3DSpawnPieces(o->ang.y, &at, pieces, int32_t(kSegmentPieceCount), 0.7f, 0.35f, floor, &down, 0x50);
    }
    const int32_t orient = SegmentOrientation(o);
    const VxVector blast = {o->pos.x + vxSin(orient) * 15.0f, o->pos.y + 25.0f, o->pos.z + vxCos(orient) * 15.0f};
    if (SegmentBlast != nullptr) SegmentBlast(blast, 7.5f, 15.5f, 25);
    CollisionFree(segment);
}

void SegmentAnimate(ObjectWork* o, uint32_t frames, bool settling) {
    float& frame = o->scale.x;
    if (frames == 0) {
        frame = 0.0f;
        return;
    }
    if (settling) {
        if (frame < float(frames) - 1.0f) frame += 1.0f;
        return;
    }
    if (frame != 0.0f) {
        frame += 1.0f;
        if (frame >= float(frames)) frame = 0.0f;
    }
}

}  // namespace

const BlockTowerSizes& BlockTowerSizesOf(int32_t stage) { return kSizes[int(DesertStageOf(stage))]; }

TowerParts* TowerPartsOf(Task* tower) {
    if (tower == nullptr || tower->userWork == nullptr) return nullptr;
    auto* parts = reinterpret_cast<TowerParts*>(tower->userWork);
    return parts->tag == kTowerPartsTag ? parts : nullptr;
}

Task* TowerPart(Task* tower, int32_t index) {
    TowerParts* parts = TowerPartsOf(tower);
    if (parts == nullptr || index < 0 || index >= parts->count) return nullptr;
    return parts->parts[index];
}

bool TowerPartBroken(const Task* part) {
    return part != nullptr && part->objectWork != nullptr && Broken(part->objectWork);
}

float TowerPartTop(Task* part) {
    const ObjectWork* o = part->objectWork;
    if (IsSegment(part)) return o->pos.y + (Broken(o) ? 0.0f : kSegmentHeight);
    return o->pos.y + (Broken(o) ? kBlockBrokenHeight : kSizes[int(CurrentDesertStage())].height);
}

int32_t BlockTowerCount(float scaleZ) { return (crt::FloatToInt(std::fabs(scaleZ)) & 7) + 1; }

// ---- DAI ----

void ObjectBlockTower(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if (CheckRangeOut(task, TowerRange(task)) != 0) return;
    task->exec = &ObjectBlockTowerExec;
    task->display = &ObjectBlockTowerDisplay;
    task->destructor = &ObjectBlockTowerDestroy;
    ObjectWork* o = task->objectWork;
    const int32_t count = BlockTowerCount(o->scale.z);
    TowerParts* parts = AllocParts(task, count);
    if (parts == nullptr) {
        FreeTask(task);
        return;
    }
    o->character = uint8_t(count);
    const uint32_t saved = SavedByte(task);
    const BlockTowerSizes& s = kSizes[int(CurrentDesertStage())];
    const uint8_t variant = uint8_t(crt::FloatToInt(std::fabs(o->scale.x)) % 2);
    float y = o->pos.y;
    for (int32_t i = 0; i < count; ++i) {
        Task* b = CreateChildTask(kTaskWorkVelocity | kTaskWorkObject, &ObjectBlock, task);
        if (b == nullptr) {
            FreeTask(task);
            return;
        }
        parts->parts[i] = b;
        ObjectWork* bo = b->objectWork;
        const uint32_t bits = i < 4 ? (saved >> (2 * i)) & 3u : 0u;
        bo->ang = {i, o->ang.y, 0};
        bo->spare = bits == 3u ? 1 : 0;
        bo->nextAction = uint8_t(bits);
        bo->character = variant;
        bo->pos = {o->pos.x, y, o->pos.z};
        y += bits == 3u ? kBlockBrokenHeight : s.height;
    }
}

void ObjectBlockTowerExec(Task* task) {
    if (CheckRangeOut(task, TowerRange(task)) != 0) return;
    // Each block's struck targets are kept (both struck: the block broken);
    // only blocks 0-3 have bits.
    uint32_t saved = SavedByte(task);
    TowerParts* parts = TowerPartsOf(task);
    if (parts == nullptr) return;
    for (int32_t i = 0; i < parts->count && i < 4; ++i) {
        const Task* b = parts->parts[i];
        if (b == nullptr || b->objectWork == nullptr) continue;
        const uint32_t bits = Broken(b->objectWork) ? 3u : (b->objectWork->nextAction & 3u);
        saved |= bits << (2 * i);
    }
    StoreSavedByte(task, saved);
}

void ObjectBlockTowerDisplay(Task* task) {
    const ObjectWork* o = task->objectWork;
    if (o == nullptr) return;
    StageItemFinds<PlatformData>& f = PlatformFinds(CurrentDesertStage());
    if (vxPushMatrix() == 0) return;
    vxTranslate(vxCurrentMatrix(), o->pos.x, o->pos.y + 0.01f, o->pos.z);
    vxRotateY(vxCurrentMatrix(), o->ang.y);
    if (VxObject* base = f.ChunkNode(PlatformData::BlockBase)) {
        if (VxTexlist* list = f.Texlist(PlatformData::BlockTexlist)) vxSetTexlist(list);
        vxDrawChunkModel(base->chunkModel());
    }
    vxPopMatrix();
}

void ObjectBlockTowerDestroy(Task* task) { DestroyParts(task); }

void ObjectBlock(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    ObjectWork* o = task->objectWork;
    task->exec = &ObjectBlockExec;
    task->display = &ObjectBlockDisplay;
    task->destructor = &EmptyFunction;
    const BlockTowerSizes& s = kSizes[int(CurrentDesertStage())];
    if (Broken(o)) {
        CollisionInit(task, &kBlockBrokenShape, 1, 5);
    } else {
        if ((o->nextAction & 1) == 0) MakeBlockTarget(task, s.targetLow, 0);
        if ((o->nextAction & 2) == 0) MakeBlockTarget(task, s.targetHigh, 1);
        const CollisionShape intact = BlockIntactShape(s);
        CollisionInit(task, &intact, 1, 5);
    }
    o->action = 0;
    TaskSpareWord32(task, 0) = kNoAction;
    o->scale.y = 0.0f;
    SetTint(o, kWhite);
    o->scale.z = 0.0f;
    o->ang.z = 0;
}

void ObjectBlockExec(Task* task) {
    ObjectWork* o = task->objectWork;
    if (o == nullptr) return;
    const BlockTowerSizes& s = kSizes[int(CurrentDesertStage())];
    ApplyRequest(task);
    switch (o->action) {
        case 0: RestStep(task); break;
        case 1:
            if (FallStep(task, -0.11f)) LandPart(task, false);
            break;
        case 2:
            if (FallStep(task, -0.11f)) o->action = 0;
            break;
        default: break;
    }
    if (Broken(o)) {
        CollisionRegister(task);
        return;
    }
    const uint8_t requested = o->nextAction;
    if (requested == 1 || requested == 2) BlockSmoke(task, s);
    if (requested == 3) {
        BreakBlock(task);
        o->spare = 1;
        return;
    }
    CollisionRegister(task);
    if (BlockWobble* w = WobbleOf(task)) {
        w->b.x += w->a.x;
        w->b.y += w->a.y;
        w->b.z += w->a.z;
        w->a.x = w->a.x * 0.82f - w->b.x * 0.63f;
        w->a.y = w->a.y * 0.8f - w->b.y * 0.62f;
        w->a.z = w->a.z * 0.82f - w->b.z * 0.68f;
    }
    BlockColour(o);
}

void ObjectBlockDisplay(Task* task) {
    ObjectWork* o = task->objectWork;
    if (o == nullptr) return;
    StageItemFinds<PlatformData>& f = PlatformFinds(CurrentDesertStage());
    const int32_t variant = o->character % kBlockVariants;
    const float wobble = WobbleOf(task) != nullptr ? WobbleOf(task)->a.y : 0.0f;
    if (vxPushMatrix() == 0) return;
    const uint32_t oldFlags = VxDrawFlags;
    vxTranslate(vxCurrentMatrix(), o->pos.x, o->pos.y, o->pos.z);
    vxRotateY(vxCurrentMatrix(), o->ang.y);
    vxTranslate(vxCurrentMatrix(), 0.0f, wobble, 0.0f);
    if (Broken(o)) VxDrawFlags |= 0x2400u;
    if (VxTexlist* list = f.Texlist(PlatformData::BlockTexlist)) vxSetTexlist(list);
    VxObject* body = f.ChunkNode(PlatformDataOf(PlatformData::BlockBody, variant));
    VxObject* light = f.ChunkNode(PlatformDataOf(PlatformData::BlockLight, variant));
    const float h = Broken(o) ? kBlockBrokenHeight : kSizes[int(CurrentDesertStage())].height;
    if (body == nullptr) {
        if (vxPushMatrix() != 0) {
            vxTranslate(vxCurrentMatrix(), 0.0f, h * 0.5f, 0.0f);
            vxDrawPlainBox3D(15.0f, h * 0.5f, 15.0f,
                             Broken(o) ? MultiplyColor(kPlainBlockColour, kBlockBrokenTint)
                                       : MultiplyColor(kPlainBlockColour, Tint(o)));
            vxPopMatrix();
        }
    } else if (Broken(o)) {
        DrawChunkModelMultiplied(body->chunkModel(), kBlockBrokenTint);
    } else {
        vxDrawChunkModel(body->chunkModel());
        if (light != nullptr) DrawChunkModelMultiplied(light->chunkModel(), Tint(o));
    }
    VxDrawFlags = oldFlags;
    vxPopMatrix();
}

void ObjectBlockTarget(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    task->exec = &ObjectBlockTargetExec;
    task->destructor = &EnemyDestructor;
    FollowPart(task);
    CollisionInit(task, &kTargetShape, 1, 2);
    AllocEnemyWork(task);
}

void ObjectBlockTargetExec(Task* task) {
    ObjectWork* o = task->objectWork;
    if (o == nullptr) return;
    FollowPart(task);
    if ((o->flags & kTargetStruckFlag) == 0) {
        CollisionRegister(task);
        return;
    }
    Task* block = task->parent;
    if (block != nullptr && block->objectWork != nullptr && o->character < 8) {
        block->objectWork->nextAction = uint8_t(block->objectWork->nextAction | (1u << o->character));
        if (BlockWobble* w = WobbleOf(block)) w->a.y += 1.0f;
    }
    const VxVector still = {0.0f, 0.0f, 0.0f};
    SpawnSmokePuff(&o->pos, &still, 6.0f);
    CreateFlashKindEx(o->pos.x, o->pos.y, o->pos.z, 20.0f, 3, 30.0f);
    PlaySoundEffectAt(&o->pos, kTargetStruckSound, 0, 0, 0);
    task->exec = &FreeTask;
}

// ---- HASHIRA ----

int32_t SegmentColumnCount(int32_t packed) {
    return (packed & 15) + ((packed >> 4) & 15) + ((packed >> 8) & 15) + ((packed >> 12) & 15);
}

int32_t SegmentKindAt(int32_t packed, int32_t index) {
    if (index < 0) return -1;
    for (int32_t run = 0; run < 4; ++run) {
        const int32_t n = (packed >> (4 * run)) & 15;
        if (index < n) return run & 1;
        index -= n;
    }
    return -1;
}

void ObjectSegmentColumn(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if (CheckRangeOut(task, TowerRange(task)) != 0) return;
    task->exec = &ObjectSegmentColumnExec;
    task->display = &EmptyFunction;
    task->destructor = &ObjectBlockTowerDestroy;
    ObjectWork* o = task->objectWork;
    const int32_t packed = o->ang.z;
    const int32_t count = SegmentColumnCount(packed);
    if (count == 0) return;
    TowerParts* parts = AllocParts(task, count);
    if (parts == nullptr) {
        FreeTask(task);
        return;
    }
    o->character = uint8_t(count);
    const uint32_t saved = SavedByte(task);
    float y = o->pos.y;
    for (int32_t i = 0; i < count; ++i) {
        Task* seg = CreateChildTask(kTaskWorkObject, &ObjectSegment, task);
        if (seg == nullptr) {
            FreeTask(task);
            return;
        }
        parts->parts[i] = seg;
        ObjectWork* so = seg->objectWork;
        const bool solid = SegmentKindAt(packed, i) == 1;
        // One bit a segment, for the first eight only.
        const bool broken = !solid && i < 8 && ((saved >> i) & 1u) != 0;
        so->ang = {o->ang.x, o->ang.y, i};
        so->spare = broken ? 1 : 0;
        so->scale = {0.0f, 0.0f, solid ? 1.0f : 0.0f};
        so->pos = {o->pos.x, y, o->pos.z};
        if (!broken) y += kSegmentHeight;
    }
}

void ObjectSegmentColumnExec(Task* task) {
    if (CheckRangeOut(task, TowerRange(task)) != 0) return;
    TowerParts* parts = TowerPartsOf(task);
    if (parts == nullptr) return;
    uint32_t saved = SavedByte(task);
    for (int32_t i = 0; i < parts->count && i < 8; ++i) {
        const Task* s = parts->parts[i];
        if (s != nullptr && s->objectWork != nullptr && Broken(s->objectWork)) saved |= 1u << i;
    }
    StoreSavedByte(task, saved);
}

void ObjectSegment(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    ObjectWork* o = task->objectWork;
    task->exec = &ObjectSegmentExec;
    task->display = &ObjectSegmentDisplay;
    task->destructor = &FreeVelocityLandObject;
    if (SolidSegment(o)) {
        if (LandObjectNode* n = AllocLandObject()) {
            const VxObject* templ = PlatformLandTemplate(DesertStage::Compound, PlatformData::SegmentLand);
            n->node = templ != nullptr ? *templ : VxObject{};
            n->node.flags &= ~7u;
            n->node.child = nullptr;
            n->node.sibling = nullptr;
            n->node.ang[0] = 0;
            n->node.ang[1] = o->ang.y;
            n->node.ang[2] = 0;
            n->node.scl[0] = n->node.scl[1] = n->node.scl[2] = 1.0f;
            n->node.pos[0] = o->pos.x;
            n->node.pos[1] = o->pos.y;
            n->node.pos[2] = o->pos.z;
            n->user = 0;
            task->velocityWork = reinterpret_cast<PlayerVelocityWork*>(n);
            if (n->node.model != nullptr) AddDynamicCollision(kSegmentCollisionFlags, task, &n->node);
        }
    } else if (!Broken(o)) {
        static constexpr VxVector kPoints[3] = {{15.0f, 35.0f, 25.0f}, {-15.0f, 30.0f, 25.0f}, {10.0f, 15.0f, 25.0f}};
        const int32_t orient = SegmentOrientation(o);
        for (int32_t i = 0; i < 3; ++i) {
            float x = kPoints[i].x, z = kPoints[i].z;
            RotateOffsetY(int16_t(orient), kPoints[i].x, kPoints[i].z, &x, &z);
            const VxVector offset = {x, kPoints[i].y, z};
            CreatePillarCharge(offset, task, orient, i);
        }
        CollisionInit(task, &kSegmentShape, 1, 5);
    }
    o->action = 0;
    TaskSpareWord32(task, 0) = kNoAction;
    o->scale.y = 0.0f;
}

void ObjectSegmentExec(Task* task) {
    ObjectWork* o = task->objectWork;
    if (o == nullptr) return;
    const bool solid = SolidSegment(o);
    const uint32_t frames = solid ? SquashFrames() : 0;
    ApplyRequest(task);
    switch (o->action) {
        case 0:
            RestStep(task);
            if (solid) {
                if (TaskSpareWord32(task, 0) == 1u) {
                    o->scale.x = frames != 0 ? 1.0f : 0.0f;
                } else {
                    SegmentAnimate(o, frames, false);
                }
            }
            break;
        case 1:
            if (solid && frames != 0 && o->scale.x < float(kSegmentFallFrames)) o->scale.x += 1.0f;
            if (FallStep(task, 0.0f)) {
                LandPart(task, true);
                if (solid && frames != 0) o->scale.x = float(kSegmentFallFrames);
            }
            break;
        case 2:
            if (solid) SegmentAnimate(o, frames, true);
            if (FallStep(task, 0.0f)) o->action = 0;
            break;
        default: break;
    }
    if (solid) {
        VxVector at = o->pos;
        if (LandObjectNode* n = SegmentNode(task)) {
            n->node.pos[0] = o->pos.x;
            n->node.pos[1] = o->pos.y;
            n->node.pos[2] = o->pos.z;
            at = {n->node.pos[0], n->node.pos[1], n->node.pos[2]};
        }
        if (IsPlayerNearPoint(&at, kSolidNearRadius) != 0) o->flags = uint16_t(o->flags | 0x100u);
        else o->flags = uint16_t(o->flags & ~0x100u);
        return;
    }
    if (Broken(o)) return;
    if (o->nextAction == 7) {
        BreakSegment(task);
        o->spare = 1;
        return;
    }
    CollisionRegister(task);
}

void ObjectSegmentDisplay(Task* task) {
    ObjectWork* o = task->objectWork;
    if (o == nullptr || Broken(o)) return;
    StageItemFinds<PlatformData>& f = PlatformFinds(DesertStage::Compound);
    if (vxPushMatrix() == 0) return;
    vxTranslate(vxCurrentMatrix(), o->pos.x, o->pos.y, o->pos.z);
    vxRotateY(vxCurrentMatrix(), o->ang.y);
    if (VxTexlist* list = f.Texlist(PlatformData::SegmentTexlist)) vxSetTexlist(list);
    if (SolidSegment(o)) {
        VxObject* mesh = f.MeshNode(PlatformData::SegmentMesh);
        if (mesh != nullptr) {
            const uint32_t oldFlags = VxDrawFlags;
            VxDrawFlags |= 0x2400u;
            const VxAngle3 angles = {0, o->ang.y, 0};
            EnableNearPointLights(&o->pos, kSegmentLightRadius);
            SetPointLightTransform(&o->pos, &angles);
            const VxMotion* motion = PlatformMotion(DesertStage::Compound, PlatformData::SegmentSquash);
            if (motion != nullptr && o->scale.x != 0.0f) vxDrawMotionPalette(motion, mesh, o->scale.x);
            else vxDrawMeshModel(mesh->meshModel());
            DisablePointLights();
            VxDrawFlags = oldFlags;
        } else {
            vxTranslate(vxCurrentMatrix(), 0.0f, kSegmentHeight * 0.5f, 0.0f);
            vxDrawPlainBox3D(25.0f, kSegmentHeight * 0.5f, 25.0f, kPlainSegmentColour);
        }
    } else if (VxObject* chunk = f.ChunkNode(PlatformData::SegmentBreakable)) {
        vxDrawChunkModel(chunk->chunkModel());
    } else {
        vxTranslate(vxCurrentMatrix(), 0.0f, kSegmentHeight * 0.5f, 0.0f);
        vxDrawPlainBox3D(25.0f, kSegmentHeight * 0.5f, 25.0f, MultiplyColor(kPlainSegmentColour, 0xFFFFC0A0u));
    }
    vxPopMatrix();
}

// ---- Pillar charges ----

namespace {
constexpr const char* kPillarChargeItemNames[] = {"Model", "Texlist", "LampModel", "LampTexlist", "GlowTexlist"};
static_assert(std::size(kPillarChargeItemNames) == size_t(PillarChargeData::Count), "every item has its name");
// The charges' data is stage 23's (stage 48 places the same pillars).
constexpr int32_t kPillarChargeDataStage = 23;
}  // namespace

const void* PillarChargeDataOverride[int(PillarChargeData::Count)] = {};

namespace {
// The finds' prefix and label, built from the data's stage number.
const std::string& PillarChargeText(bool label) {
    static const std::string texts[2] = {
        [] {
            char b[40];
            std::snprintf(b, sizeof b, "korvaleStg%02dCharge", int(kPillarChargeDataStage));
            return std::string(b);
        }(),
        [] {
            char b[48];
            std::snprintf(b, sizeof b, "stage %d's pillar charges", int(kPillarChargeDataStage));
            return std::string(b);
        }()};
    return texts[label ? 1 : 0];
}
}  // namespace

::StageDataFinds& PillarChargeFinds() {
    static ::StageDataFinds finds(PillarChargeText(false).c_str(), PillarChargeText(true).c_str(),
                                  kPillarChargeItemNames, int32_t(PillarChargeData::Count), PillarChargeDataOverride);
    return finds;
}

Task* CreatePillarCharge(const VxVector& offset, Task* pillar, int32_t angleY, int32_t index) {
    if (pillar == nullptr || pillar->objectWork == nullptr) return nullptr;
    Task* t = CreateChildTask(kTaskWorkObject | kTaskWorkUser, &PillarChargeExec, pillar);
    if (t == nullptr) return nullptr;
    if (t->objectWork == nullptr || t->userWork == nullptr) {
        t->exec = &FreeTask;
        return nullptr;
    }
    ObjectWork* o = t->objectWork;
    *ChargeOffset(t) = offset;
    o->pos = {pillar->objectWork->pos.x + offset.x, pillar->objectWork->pos.y + offset.y,
              pillar->objectWork->pos.z + offset.z};
    o->ang = {index & 0xFF, angleY, 0};
    o->character = 0;
    t->display = &PillarChargeDisplay;
    t->display3 = &PillarChargeGlowDisplay;
    t->destructor = &EnemyDestructor;
    CollisionInit(t, &kPillarChargeShape, 1, 2);
    AllocEnemyWork(t);  // on failure the exec is FreeTask
    return t;
}

void PillarChargeExec(Task* task) {
    ObjectWork* o = task->objectWork;
    if (o == nullptr) return;
    FollowPillar(task);
    if (o->character != 0) {
        o->character = uint8_t(o->character + 1);
        if (o->character > kPillarChargeFadeFrames) task->exec = &FreeTask;
        return;
    }
    NoteChargeAttack(task);
    if (!ChargeDetonates(task)) {
        CollisionRegister(task);
        return;
    }
    o->character = 1;
    AddBombBlast(&o->pos, kPillarChargeBlastRadius);
    CreateExplosion(&o->pos, kPillarChargeExplosionKind);
    PlaySoundEffect(kPillarChargeSound, 0, 0, 0);
    if (Task* pillar = task->parent; pillar != nullptr && pillar->objectWork != nullptr)
        pillar->objectWork->nextAction = uint8_t(pillar->objectWork->nextAction | (1u << ((o->ang.x & 0xFF) & 31)));
}

void PillarChargeDisplay(Task* task) {
    const ObjectWork* o = task->objectWork;
    if (o == nullptr || vxCurrentMatrix() == nullptr) return;
    VxMatrix view = *vxCurrentMatrix();
    if (vxPushMatrix() == 0) return;
    if (VxTexlist* list = ChargeTexlist(PillarChargeData::Texlist)) vxSetTexlist(list);
    ChargePose(vxCurrentMatrix(), o);
    VxChunkModel* body = ChargeModel(PillarChargeData::Model);
    if (o->character == 0) {
        if (body != nullptr) {
            vxDrawChunkModel(body);
        } else if (vxPushMatrix() != 0) {
            vxDrawPlainBox3D(kPillarChargeRadius * 0.5f, kPillarChargeRadius * 0.5f, kPillarChargeRadius * 0.5f,
                             kPlainChargeColour);
            vxPopMatrix();
        }
    } else {
        // Fading in the material colour override (A 0.5 + f, R 1, G f, B f).
        const float f = 1.0f - float(o->character) / 20.0f;
        const uint32_t savedFlags = VxDrawFlags, savedAnd = VxStripFlagAndMask, savedOr = VxStripFlagOrMask;
        float savedColour[4];
        std::memcpy(savedColour, VxColorOverride, sizeof savedColour);
        VxDrawFlags = (VxDrawFlags | 0x810u) & ~0x220u;
        VxStripFlagAndMask = 0xFFu;
        VxStripFlagOrMask = 0x900u;
        SetMaterialColorOffset(0.5f + f, 1.0f, f, f);
        if (body != nullptr) {
            vxDrawChunkModel(body);
        } else if (vxPushMatrix() != 0) {
            const auto c = [](float v) { return uint32_t(crt::FloatToInt((v < 0 ? 0 : v > 1 ? 1 : v) * 255.0f)); };
            vxDrawPlainBox3D(kPillarChargeRadius * 0.5f, kPillarChargeRadius * 0.5f, kPillarChargeRadius * 0.5f,
                             (c(0.5f + f) << 24) | 0xFF0000u | (c(f) << 8) | c(f));
            vxPopMatrix();
        }
        std::memcpy(VxColorOverride, savedColour, sizeof savedColour);
        VxDrawFlags = savedFlags;
        VxStripFlagAndMask = savedAnd;
        VxStripFlagOrMask = savedOr;
    }
    {
        VxFogOffScope fog;
        // The lamp, blinking in a tinted copy of its coloured vertices.
        if (VxTexlist* list = ChargeTexlist(PillarChargeData::LampTexlist)) vxSetTexlist(list);
        const uint32_t c = LerpColor(0xFF202020u, 0xFFFFFFFFu, PeriodicFadeValue(6, 18, 5));
        if (VxChunkModel* lamp = ChargeModel(PillarChargeData::LampModel)) {
            DrawChunkModelTinted(c, lamp);
        } else if (vxPushMatrix() != 0) {
            vxTranslate(vxCurrentMatrix(), kPillarChargeGlowPoint.x, kPillarChargeGlowPoint.y,
                        kPillarChargeGlowPoint.z);
            vxDrawPlainBox3D(1.2f, 1.2f, 1.2f, MultiplyColor(kPlainLampColour, c));
            vxPopMatrix();
        }
        vxPopMatrix();
        DrawChargeGlow(o, &view);
    }
}

void PillarChargeGlowDisplay(Task* task) {
    const ObjectWork* o = task->objectWork;
    if (o == nullptr || vxCurrentMatrix() == nullptr) return;
    VxMatrix view = *vxCurrentMatrix();
    VxFogOffScope fog;
    DrawChargeGlow(o, &view);
}

// ---- Tinted chunks ----

uint32_t MultiplyChunkVertexColours(const int32_t* chunk, int32_t* out, uint32_t colour) {
    if (chunk == nullptr || out == nullptr || (chunk[0] & 0xFF) != kVxChunkVertexColorPos) return 0;
    const uint32_t size = uint32_t(chunk[0]) >> 16;
    if (size + 4 > kMultipliedChunkWords) return 0;
    if ((chunk[1 + size] & 0xFF) != kVxChunkEnd) return 0;
    return TintChunkVertexColours(colour, chunk, out, kMultipliedChunkWords);
}

void DrawChunkModelMultiplied(VxChunkModel* model, uint32_t colour) {
    if (model == nullptr) return;
    static int32_t scratch[kMultipliedChunkWords];
    if (model->vlist != nullptr && MultiplyChunkVertexColours(model->vlist, scratch, colour) != 0) {
        int32_t* saved = model->vlist;
        model->vlist = scratch;
        vxDrawChunkModelPreTransformed(model);
        model->vlist = saved;
        return;
    }
    vxDrawChunkModel(model);
}

}  // namespace desert
