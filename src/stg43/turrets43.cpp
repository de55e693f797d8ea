// Stage 43's laser turrets and meteors: see turrets43.h.
#include "src/stg43/turrets43.h"

#include <cmath>

#include "platform/crt.h"
#include "port/vx_angle.h"
#include "port/vx_chunk.h"
#include "port/vx_immediate.h"
#include "port/vx_math.h"
#include "port/vx_mesh.h"
#include "port/vx_texlist.h"
#include "src/enemy/enemy_laser.h"
#include "src/kernel/particlecore.h"
#include "src/kernel/vx_sortqueue.h"
#include "src/kernel/world_freeze.h"
#include "src/land/c_colli.h"
#include "src/object/crash3d.h"
#include "src/object/ef_tint.h"
#include "src/object/o_break.h"
#include "src/object/set.h"
#include "src/object/stage_lights.h"
#include "src/player/player.h"
#include "src/player/player_service.h"
#include "src/player/score.h"
#include "src/sound/sound.h"
#include "src/stagecommon/stage_helpers.h"
#include "src/stg43/targets43.h"

namespace stg43 {
namespace {

constexpr uint32_t kTurWhite = 0xFFFFFFFFu;
constexpr uint32_t kTurMeteorFlashRed = 0xFFFF2020u;  // (255, 32, 32)
constexpr uint32_t kTurPlainColour = 0xFF707880u;
constexpr uint32_t kTurMeteorPlainColour = 0xFF806850u;
constexpr uint32_t kTurBreakPiecesFlags = 0x8070u, kTurFragmentFlags = 0xA050u;
constexpr uint32_t kTurMeteorFragmentFlags = 0x2000u;
constexpr float kTurNoFloor = -1000000.0f;
constexpr float kTurHumNear = 300.0f;
constexpr float kTurParticleChance = 0.2f;
constexpr int32_t kTurMeteorLight = 3, kTurMeteorLightAfter = 2;
constexpr int32_t kTurHeadLift = 50;
// The meteors' spheres when the data lacks their models.
constexpr float kTurMeteorPlainRadius = 40.0f, kTurMeteorLargePlainRadius = 80.0f;
constexpr uintptr_t kTurMeteor2Mark = 2;

// The turret's target part when the stage data lacks its shape.
const CollisionShape kTurretPlainShape = {
    12, kShapeSphere, 0x77, 0, 0x00FC0000u, {0.0f, 45.0f, 0.0f}, 20.0f, 0, 0, 0, 0, 0};

float TurGlow(const Task* task) { return FloatOfWord(task->spare[1]); }
void TurSetGlow(Task* task, float glow) { task->spare[1] = WordOfFloat(glow); }

int32_t TurPitch(const ObjectWork* o) { return o->ang.x & 0xFF00; }
int32_t TurBeamYaw(const ObjectWork* o) { return (o->ang.x & 0xFF) * 256; }

const CollisionShape* TurretShapeOfData() {
    StageItemFinds<Stg43Data>& finds = Stg43StageFinds();
    const void* shape = finds.Overridden(Stg43Data::TurretShape);
    if (shape == nullptr) shape = finds.Record(Stg43Data::TurretShape, sizeof(CollisionShape));
    return shape != nullptr ? static_cast<const CollisionShape*>(shape) : &kTurretPlainShape;
}

// The turret's part while it is still one of its children.
Task* TurretPart(Task* task) {
    Task* part = reinterpret_cast<Task*>(task->spare[0]);
    if (part == nullptr || task->child == nullptr) return nullptr;
    Task* c = task->child;
    do {
        if (c == part) return part;
        c = c->next;
    } while (c != task->child && c != nullptr);
    task->spare[0] = 0;
    return nullptr;
}

void TurretBreak(Task* task) {
    ObjectWork* o = task->objectWork;
    int32_t count = 0;
    if (const CrashPiece* pieces = Stage43PieceTable(Stg43Data::TurretPieces, &count)) {
        const VxVector velocity = {1.0f, 1.5f, 1.0f};
        Crash3DSpawnPiecesScatter(o->ang.y, &o->pos, pieces, count, 0.7f, 1.0f, o->pos.y - 1.0f, &velocity,
                                  kTurBreakPiecesFlags, 0.0f);
    }
    if (VxMeshModel* fragment = Stage43Mesh(Stg43Data::TurretFragment)) {
        VxTexlist* list = Stg43StageFinds().Texlist(Stg43Data::TurretList);
        const VxVector at = {o->pos.x, o->pos.y + 40.0f, o->pos.z};
        for (int32_t i = 0; i < kTurretFragments; ++i) {
            const VxVector v = {2.5f * Stage43Random() - 1.25f, 0.75f + 1.5f * Stage43Random(),
                                2.5f * Stage43Random() - 1.25f};
            Crash3DSpawnPieceAngled(&at, 0, 0, 0, kTurNoFloor, &v, nullptr, fragment, list, kTurFragmentFlags);
        }
    }
    AddScore(kTurretScore);
    o->action = kTurretDestroyed;
}

void TurretFire(Task* task) {
    VxVector origin{}, direction{};
    TurretBeam(task->objectWork, &origin, &direction);
    FireEnemyLaser(task, &origin, task->objectWork->scale.x + 1.0f, &direction);
}

// ---- Meteors ----

bool TurMeteorLarge(const Task* task) { return task->spare[0] == kTurMeteor2Mark && task->objectWork->scale.x >= 1.0f; }

float TurMeteorRadius(const Task* task) {
    const bool large = TurMeteorLarge(task);
    const Stg43Data item = task->spare[0] != kTurMeteor2Mark ? Stg43Data::Meteor
                           : large                           ? Stg43Data::MeteorLarge
                                                             : Stg43Data::MeteorSmall;
    const VxMeshModel* m = Stage43Mesh(item);
    if (m != nullptr && m->r > 0.0f && std::isfinite(m->r)) return m->r;
    return large ? kTurMeteorLargePlainRadius : kTurMeteorPlainRadius;
}

void TurMeteorStart(Task* task, uintptr_t mark) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if (CheckRangeOutDefault(task) != 0) return;
    task->spare[0] = mark;
    task->exec = &Meteor43Exec;
    task->display = &Meteor43Display;
    task->destructor = &EmptyFunction;
    const CollisionShape shape = {0, kShapeSphere, 0x77, 0, 0, {0.0f, 0.0f, 0.0f}, TurMeteorRadius(task), 0, 0, 0, 0,
                                  0};
    CollisionInit(task, &shape, 1, 4);
}

// Throws `count` fragments from the centre: the first `first` of one model,
// the rest of the second.
void TurMeteorFragments(const ObjectWork* o, int32_t count, int32_t first, Stg43Data firstModel) {
    VxChunkModel* a = Stage43Chunk(firstModel);
    VxChunkModel* b = Stage43Chunk(Stg43Data::MeteorPieceB);
    VxTexlist* list = Stg43StageFinds().Texlist(Stg43Data::MeteorList);
    for (int32_t i = 0; i < count; ++i) {
        VxChunkModel* model = i < first ? a : b;
        if (model == nullptr) continue;
        VxVector v{};
        MakeRandomDirectionVector(&v, 1.0f + 3.0f * Stage43Random(), 0);
        const int32_t ax = crt::FloatToInt(Stage43Random() * 65536.0f),
                      ay = crt::FloatToInt(Stage43Random() * 65536.0f);
        Crash3DSpawnPieceAngled(&o->pos, ax, ay, 0, kTurNoFloor, &v, nullptr, model, list, kTurMeteorFragmentFlags);
    }
}

void TurMeteorBurst(Task* task) {
    ObjectWork* o = task->objectWork;
    PlaySoundEffectAt(&o->pos, kMeteorBurstEffect, uint32_t(kMeteorBurstEffect), 0, 127);
    if (TurMeteorLarge(task)) TurMeteorFragments(o, kMeteorLargeFragments, 3, Stg43Data::MeteorPieceC);
    else TurMeteorFragments(o, kMeteorFragments, 5, Stg43Data::MeteorPieceA);
    AddScore(kMeteorScore);
    if (task->setEntry != nullptr) DestroySetObject(task);
    else task->exec = &FreeTask;
}

}  // namespace

void TurretBeam(const ObjectWork* o, VxVector* origin, VxVector* direction) {
    VxMatrix m;
    vxIdentityMatrix(&m);
    vxTranslate(&m, o->pos.x, o->pos.y, o->pos.z);
    vxRotateZ(&m, o->ang.z);
    vxRotateX(&m, TurPitch(o));
    vxRotateY(&m, o->ang.y);
    const VxVector localOrigin = {0.0f, 45.0f, o->scale.x + 15.0f};
    vxTransformPoint(&m, origin, &localOrigin);
    vxRotateY(&m, TurBeamYaw(o));
    const VxVector localDirection = {0.0f, 0.0f, o->scale.z + 1.0f};
    vxTransformVector(&localDirection, direction, &m);
}

// ---- "LAZER" ----

void ObjectLaserTurret(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if (CheckRangeOutDefault(task) != 0) return;
    ObjectWork* o = task->objectWork;
    o->nextAction = GetSetObjectSavedByte(task);
    o->spare = 0;
    TurSetGlow(task, 0.0f);
    task->spare[0] = 0;
    if (o->nextAction != 0) {
        o->action = kTurretDestroyed;
    } else {
        o->action = kTurretWait;
        if (Task* part = CreateBreakablePartEx(task, TurretShapeOfData(), &o->pos, 0)) {
            part->objectWork->ang = o->ang;
            task->spare[0] = reinterpret_cast<uintptr_t>(part);
        }
    }
    task->exec = &LaserTurretExec;
    task->display = &LaserTurretDisplay;
    task->destructor = &LaserTurretDestructor;
}

void LaserTurretExec(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if (CheckRangeOutDefault(task) != 0) return;
    ObjectWork* o = task->objectWork;
    if (o->nextAction != 0 && o->action != kTurretDestroyed) TurretBreak(task);
    if (FreezeByte == 0) {
        switch (o->action) {
            case kTurretWait:
                o->spare = uint16_t(o->spare + 1);
                if (int32_t(int16_t(o->spare)) > crt::FloatToInt(o->scale.y)) {
                    o->action = kTurretCharge;
                    o->spare = 0;
                }
                break;
            case kTurretCharge: {
                const float glow = TurGlow(task) + kTurretGlowStep;
                if (glow >= kTurretGlowTop) {
                    TurSetGlow(task, kTurretGlowTop);
                    o->action = kTurretHold;
                    o->spare = 0;
                } else {
                    TurSetGlow(task, glow);
                }
                break;
            }
            case kTurretHold:
                o->spare = uint16_t(o->spare + 1);
                if (int16_t(o->spare) >= kTurretHoldFrames) {
                    o->action = kTurretCool;
                    o->spare = 0;
                    TurretFire(task);
                }
                break;
            case kTurretCool:
                o->spare = uint16_t(o->spare + 1);
                if (int16_t(o->spare) > kTurretCoolFrames) {
                    const float glow = TurGlow(task) - kTurretGlowFall;
                    if (glow <= 0.0f) {
                        TurSetGlow(task, 0.0f);
                        o->action = kTurretWait;
                        o->spare = 0;
                    } else {
                        TurSetGlow(task, glow);
                    }
                }
                break;
            default: break;
        }
    }
    if (Task* part = TurretPart(task)) {
        if (part->objectWork != nullptr) {
            part->objectWork->pos = o->pos;
            part->objectWork->ang = o->ang;
        }
    }
}

void LaserTurretDisplay(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    const ObjectWork* o = task->objectWork;
    Stage43UseList(Stg43Data::TurretList);
    if (vxPushMatrix() == 0) return;
    VxMatrix* m = vxCurrentMatrix();
    vxTranslate(m, o->pos.x, o->pos.y, o->pos.z);
    vxRotateZ(m, o->ang.z);
    vxRotateX(m, TurPitch(o));
    vxRotateY(m, o->ang.y);
    if (o->action == kTurretDestroyed) {
        if (VxMeshModel* wreck = Stage43Mesh(Stg43Data::TurretWreck)) epDrawModel(wreck);
        else vxDrawPlainBox3D(15.0f, 5.0f, 15.0f, kTurPlainColour);
    } else {
        if (VxMeshModel* base = Stage43Mesh(Stg43Data::TurretBase)) epDrawModel(base);
        else vxDrawPlainBox3D(15.0f, 15.0f, 15.0f, kTurPlainColour);
        vxTranslate(m, 0.0f, TurGlow(task) + float(kTurHeadLift), 0.0f);
        if (VxMeshModel* head = Stage43Mesh(Stg43Data::TurretHead)) epDrawModel(head);
        else vxDrawPlainBox3D(8.0f, 8.0f, 8.0f, kTurPlainColour);
    }
    vxPopMatrix();
}

void LaserTurretDestructor(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if (task->setEntry != nullptr) task->setEntry->savedByte = task->objectWork->nextAction;
}

// ---- Meteors ----

void ObjectMeteor(Task* task) { TurMeteorStart(task, 1); }
void ObjectMeteor2(Task* task) { TurMeteorStart(task, kTurMeteor2Mark); }

bool Meteor43IsLarge(const Task* task) {
    return task != nullptr && task->objectWork != nullptr && TurMeteorLarge(task);
}

void Meteor43Exec(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if (CheckRangeOutDefault(task) != 0) return;
    ObjectWork* o = task->objectWork;
    const bool second = task->spare[0] == kTurMeteor2Mark;
    CollisionResetHitIterator();
    if (CollisionNextClass1Hit(task) != nullptr) {
        PlaySoundEffectAt(&o->pos, kMeteorHitEffect, 0, 0, 127);
        if (o->character == 0) {
            o->nextAction = uint8_t(o->nextAction + 1);
            TurSetGlow(task, 1.0f);
        }
        o->character = kMeteorCoolDown;
    } else if (o->character > 0) {
        --o->character;
    }
    TurSetGlow(task, TurGlow(task) * 0.98f);
    const int32_t limit = TurMeteorLarge(task) ? kMeteorLargeHits : kMeteorHits;
    CollisionResetHitIterator();
    const bool rammed = CollisionNextPlayerHit(task) != nullptr;
    if (rammed) {
        Vibrate(0, kMeteorRamValue, 0, kMeteorRamStrength);
        TurMeteorBurst(task);
        return;
    }
    if (o->nextAction >= limit) {
        TurMeteorBurst(task);
        return;
    }
    CollisionRegister(task);
    if (FreezeByte != 0) return;
    o->ang.x = int32_t(uint32_t(o->ang.x) + uint32_t(crt::FloatToInt((o->scale.y + 0.36f) * kDegreesToAngle2PlacesF)));
    o->ang.y = int32_t(uint32_t(o->ang.y) + uint32_t(crt::FloatToInt((o->scale.z + 0.45f) * kDegreesToAngle2PlacesF)));
    if (IsPlayerNearPoint(&o->pos, kTurHumNear) != 0 && (second || PlayerTasks[1] == nullptr))
        PlaySoundEffectTimedAt(uint32_t(kMeteorHumEffect), &o->pos, kMeteorHumEffect, 1, 0, 30);
    if (!second && Stage43Random() < kTurParticleChance) {
        const float r = Stage43Random();
        const VxVector v = {2.0f * Stage43Random() - 1.0f, Stage43Random() - 0.2f, 2.0f * Stage43Random() - 1.0f};
        const float size = 20.0f * (1.0f + 0.3f * TurGlow(task)) + 30.0f * r;
        if (ParticleNode* p = SpawnExplosionParticleFast(&o->pos, &v, size, 0.0f)) p->color = kMeteorParticleColour;
    }
}

void Meteor43Display(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    const ObjectWork* o = task->objectWork;
    const bool second = task->spare[0] == kTurMeteor2Mark;
    const bool large = TurMeteorLarge(task);
    if (second) SetStageLight(kTurMeteorLight);
    Stage43UseList(Stg43Data::MeteorList);
    if (vxPushMatrix() != 0) {
        VxMatrix* m = vxCurrentMatrix();
        vxTranslate(m, o->pos.x, o->pos.y, o->pos.z);
        vxRotateZ(m, o->ang.z);
        vxRotateY(m, o->ang.y);
        vxRotateX(m, o->ang.x);
        VxMeshModel* model = Stage43Mesh(!second ? Stg43Data::Meteor
                                         : large ? Stg43Data::MeteorLarge
                                                 : Stg43Data::MeteorSmall);
        const float glow = TurGlow(task);
        const uint32_t tint = !second && glow > 0.0f ? LerpColor(kTurWhite, kTurMeteorFlashRed, glow) : kTurWhite;
        if (model != nullptr) {
            if (tint != kTurWhite) epDrawModelTinted(model, tint);
            else epDrawModel(model);
        } else {
            const float half = 0.6f * TurMeteorRadius(task);
            vxDrawPlainBox3D(half, half, half, tint != kTurWhite ? tint : kTurMeteorPlainColour);
        }
        vxPopMatrix();
    }
    if (second) SetStageLight(kTurMeteorLightAfter);
}

}  // namespace stg43
