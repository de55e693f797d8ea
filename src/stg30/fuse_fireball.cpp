// The fuse fireball: see fuse_fireball.h.
#include "src/stg30/fuse_fireball.h"

#include "platform/crt.h"
#include "port/vx_angle.h"
#include "port/vx_chunk.h"
#include "port/vx_immediate.h"
#include "port/vx_math.h"
#include "port/vx_object.h"
#include "port/vx_texlist.h"
#include "src/kernel/particlecore.h"
#include "src/kernel/world_freeze.h"
#include "src/land/c_colli.h"
#include "src/object/crash3d.h"
#include "src/object/ef_tint.h"
#include "src/object/set.h"
#include "src/player/player_service.h"
#include "src/sound/sound.h"
#include "src/stg30/signs_lamps.h"

namespace stg30 {
namespace {

// Up to two turns (720 degrees) for a random draw in [0, 1), in angle units.
int32_t FireballTurn(float r) { return crt::FloatToInt(r * 720.0f * kDegreesToAngleF); }
constexpr uint32_t kFireballWhite = 0xFFFFFFFFu;
constexpr float kFireballPlainHalf = 20.0f;

const CollisionShape kFireballSphere = {0, kShapeSphere, 0x70, 0x36, 0x400, {0, 0, 0}, kFireballRadius, 0, 0, 0, 0, 0};

float FireballSphereRadius(const ObjectWork* o) {
    return o->collision != nullptr && o->collision->shapes != nullptr && o->collision->shapeCount > 0
               ? o->collision->shapes[0].a
               : kFireballRadius;
}

void FireballTurnZYX(VxMatrix* m, const VxAngle3& a) {
    if (a.z != 0) vxRotateZ(m, a.z);
    if (a.y != 0) vxRotateY(m, a.y);
    if (a.x != 0) vxRotateX(m, a.x);
}

// The twenty fragments: each from a random height above the centre along its
// own random Z and X turns, flying out along the same turns and up by 0.5.
void SpawnFireballPieces(const ObjectWork* o) {
    StageItemFinds<SpaceData>& finds = SpaceKindFinds();
    VxObject* large = finds.ChunkNode(SpaceData::FireFragmentLarge);
    VxObject* small = finds.ChunkNode(SpaceData::FireFragmentSmall);
    VxTexlist* largeList = finds.Texlist(SpaceData::FireFragmentLargeList);
    VxTexlist* smallList = finds.Texlist(SpaceData::FireFragmentSmallList);
    const float radius = FireballSphereRadius(o);
    VxMatrix base;
    vxIdentityMatrix(&base);
    vxTranslate(&base, o->pos.x, o->pos.y, o->pos.z);
    for (int32_t i = 0; i < kFireballPieces; ++i) {
        const float r = crt::Rand01();
        const VxVector local = {0.0f, 0.5f * radius * (r + 1.0f), 0.0f};
        const VxVector speed = {0.0f, 2.0f * r + 1.0f, 0.0f};
        const int32_t angZ = FireballTurn(crt::Rand01());
        const int32_t angX = FireballTurn(crt::Rand01());
        VxMatrix m = base;
        if (angZ != 0) vxRotateZ(&m, angZ);
        if (angX != 0) vxRotateX(&m, angX);
        VxVector at, velocity;
        vxTransformPoint(&m, &at, &local);
        vxTransformVector(&speed, &velocity, &m);
        velocity.y += 0.5f;
        const bool big = i < kFireballLargePieces;
        VxObject* node = big ? large : small;
        Crash3DSpawnPieceAngled(&at, angX, 0, angZ, kFireballPieceFloor, &velocity, nullptr,
                                node != nullptr ? node->model.get() : nullptr, big ? largeList : smallList,
                                kFireballPieceFlags);
    }
}

void BurstFireball(Task* task) {
    ObjectWork* o = task->objectWork;
    PlaySoundEffectAt(&o->pos, kFireballBurstEffect, 0, 0, kFireballBurstVolume);
    SpawnFireballPieces(o);
    // The placement is spent: it neither stays loaded nor spawns again.
    if (task->setEntry != nullptr) task->setEntry->flags &= uint16_t(~(kSetSlotActive | kSetSlotLoaded));
    task->exec = &FreeTask;
}

}  // namespace

uint32_t FireballFuseColour(int32_t fuse) {
    if (fuse == 0) return kFireballWhite;
    float t = vxSin(int32_t(uint32_t(kFireballPulseStep) * uint32_t(fuse)));
    if (t < 0.0f) t = 0.0f;
    return LerpColor(kFireballWhite, kFireballHotColour, t);
}

void LoadFireball(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if (CheckRangeOutDefault(task) != 0) return;
    task->exec = &FireballExec;
    task->display = &FireballDisplay;
    task->destructor = &EmptyFunction;
    CollisionInit(task, &kFireballSphere, 1, 4);
}

void FireballExec(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if (CheckRangeOutDefault(task) != 0) return;
    ObjectWork* o = task->objectWork;
    const CollisionHit* hit = o->collision != nullptr ? CollisionNextPlayerHit(task) : nullptr;
    if ((hit != nullptr && hit->partner != nullptr) || o->spare > kFireballFuseFrames) BurstFireball(task);
    else CollisionRegister(task);
    if (FreezeByte != 0) return;
    if (o->spare != 0) ++o->spare;
    else if (IsPlayerNearPoint(&o->pos, o->scale.x + kFireballTriggerReach) != 0) o->spare = 1;
    o->ang.x = int32_t(uint32_t(o->ang.x) + kFireballSpinX);
    o->ang.y = int32_t(uint32_t(o->ang.y) + kFireballSpinY);
    if (crt::Rand01() < kFireballSparkChance) {
        VxVector v;
        v.x = (crt::Rand01() - 0.5f) * 2.0f;
        v.y = crt::Rand01() - 0.2f;
        v.z = (crt::Rand01() - 0.5f) * 2.0f;
        const float size = 20.0f + 30.0f * crt::Rand01();
        if (ParticleNode* p = SpawnExplosionParticleFast(&o->pos, &v, size, 0.0f)) p->color = kFireballSparkColour;
    }
}

void FireballDisplay(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    const ObjectWork* o = task->objectWork;
    StageItemFinds<SpaceData>& finds = SpaceKindFinds();
    if (VxTexlist* list = finds.Texlist(SpaceData::FireBallList)) vxSetTexlist(list);
    if (vxPushMatrix() == 0) return;
    VxMatrix* m = vxCurrentMatrix();
    vxTranslate(m, o->pos.x, o->pos.y, o->pos.z);
    FireballTurnZYX(m, o->ang);
    const uint32_t colour = FireballFuseColour(o->spare);
    VxObject* node = finds.ChunkNode(SpaceData::FireBall);
    VxChunkModel* model = node != nullptr ? node->chunkModel() : nullptr;
    if (model == nullptr) vxDrawPlainBox3D(kFireballPlainHalf, kFireballPlainHalf, kFireballPlainHalf, colour);
    else if (o->spare == 0) vxDrawChunkModel(model);
    else DrawChunkModelTinted(colour, model);
    vxPopMatrix();
}

}  // namespace stg30
