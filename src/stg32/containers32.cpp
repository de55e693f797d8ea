// Stage 32's tanks, containers and bombs: see containers32.h.
#include "src/stg32/containers32.h"

#include <cmath>
#include <cstring>

#include "platform/crt.h"
#include "port/vx_angle.h"
#include "port/vx_chunk.h"
#include "port/vx_immediate.h"
#include "port/vx_math.h"
#include "port/vx_mesh.h"
#include "port/vx_object.h"
#include "port/vx_pointlight.h"
#include "port/vx_texlist.h"
#include "src/enemy/enemy_bomb.h"
#include "src/kernel/memory.h"
#include "src/kernel/particlecore.h"
#include "src/kernel/stage_data.h"
#include "src/kernel/vx_sortqueue.h"
#include "src/kernel/world_freeze.h"
#include "src/land/c_colli.h"
#include "src/land/land.h"
#include "src/object/crash3d.h"
#include "src/object/ef_particles.h"
#include "src/object/ef_tint.h"
#include "src/object/o_break.h"
#include "src/object/o_trail.h"
#include "src/object/set.h"
#include "src/player/player.h"
#include "src/player/player_powerup.h"
#include "src/player/player_service.h"
#include "src/player/score.h"
#include "src/sound/sound.h"
#include "src/stagecommon/stage_helpers.h"
#include "src/stg32/stg32_objects_data.h"

namespace stg32 {

namespace {

constexpr const char* kContainersSource = "containers32";
constexpr int32_t kContainerClass = 4;
constexpr uint32_t kContainerDrawBits = 0x2400u;
constexpr uint32_t kContainerWhite = 0xFFFFFFFFu, kContainerLampDark = 0xFF101010u;
constexpr uint32_t kContainerShadeBlack = 0xFF000000u;
constexpr uint32_t kContainerPlainColour = 0xFF8A6A3Au, kContainerPlainMetal = 0xFF8890A0u;
// The most rows a piece table of the data may hold, and pieces a debris row.
constexpr uint32_t kContainerPieceCapacity = 64;
constexpr float kContainerNoFloor32 = -1000000.0f;

// TANK: shape 0 the body, a cylinder; shape 1 the foot.
const CollisionShape kTankShapes32[2] = {
    {0, kShapeCylinder, 0x77, 0, 0x4000, {0.0f, 33.0f, 0.0f}, 10.0f, 13.0f, 0.0f, 0, 0, 0},
    {0, kShapeCapsule, 0x77, 0, 0, {0.0f, 10.0f, -20.0f}, 5.0f, 10.0f, 0.0f, 0, 0, 0},
};
const CollisionShape kMdContBoxShape = {0, kShapeBox, 0x70, 0, 0, {0.0f, 20.0f, 0.0f}, 65.0f, 0.0f, 0.0f, 0, 0, 0};
// The containers' sphere, shared by every placement (CollisionInitShared).
CollisionShape gContainerSphere = {0, kShapeSphere, 0x77, 0x4, 0x4400, {0.0f, 0.0f, 0.0f}, 13.0f, 0.0f, 0.0f, 0, 0, 0};
const CollisionShape kHazBombShape = {0, kShapeSphere, 0, 0, 0x8000, {0.0f, 0.0f, 0.0f}, 5.0f, 0.0f, 0.0f, 0, 0, 0};

StageItemFinds<Stg32Item>& C32Finds() { return Stg32Finds(); }

VxMeshModel* C32Mesh(Stg32Item item) { return C32Finds().Mesh(item); }
VxChunkModel* C32Chunk(Stg32Item item) {
    VxObject* node = C32Finds().ChunkNode(item);
    return node != nullptr ? node->chunkModel() : nullptr;
}
void C32UseList(Stg32Item item) {
    if (VxTexlist* list = C32Finds().Texlist(item)) vxSetTexlist(list);
}

float C32Random() { return float(crt::rand()) / 32768.0f; }

bool C32PlayerWithin(const VxVector& at, float distance) {
    for (int32_t p = 0; p < kPlayerSlotCount; ++p) {
        const ObjectWork* w = PlayerObjectWorks[p];
        if (PlayerTasks[p] == nullptr || w == nullptr) continue;
        const float dx = w->pos.x - at.x, dy = w->pos.y - at.y, dz = w->pos.z - at.z;
        if (dx * dx + dy * dy + dz * dz < distance * distance) return true;
    }
    return false;
}

float C32RangeSquared(const Task* task) {
    return task->setEntry != nullptr ? task->setEntry->unloadRangeSquared : kSetUnloadRangeSquared;
}
bool C32RangeOut(Task* task) { return CheckRangeOut(task, C32RangeSquared(task)) != 0; }

// A piece table of the data (or the tests'): rows of chunk models, checked to
// lie in the data module; null (said once) when a row points outside.
const CrashPiece* C32PieceTable(Stg32Item item, int32_t* count) {
    *count = 0;
    uint32_t rows = 0;
    auto& finds = C32Finds();
    const auto* pieces =
        static_cast<const CrashPiece*>(finds.CountedTable(item, sizeof(CrashPiece), kContainerPieceCapacity, &rows));
    if (pieces == nullptr || rows == 0) return nullptr;
    if (finds.Overridden(item) == nullptr) {
        for (uint32_t i = 0; i < rows; ++i) {
            const CrashPiece& p = pieces[i];
            if (p.model == nullptr || !InsideDataModule(p.model, sizeof(VxChunkModel)) ||
                (p.texlist != nullptr && !InsideDataModule(p.texlist, sizeof(VxTexlist)))) {
                finds.SayMissing(item, " has a piece outside the data module: no pieces fly\n");
                return nullptr;
            }
        }
    }
    *count = int32_t(rows);
    return pieces;
}

// A debris table: 3 rows whose counts are at most kContainerDebrisMost.
const ContainerDebrisRow* C32DebrisTable(Stg32Item item) {
    auto& finds = C32Finds();
    const auto* rows = static_cast<const ContainerDebrisRow*>(finds.Overridden(item));
    if (rows == nullptr) {
        rows = static_cast<const ContainerDebrisRow*>(finds.Record(item, kContainerDebrisRows * sizeof(*rows)));
        if (rows == nullptr) return nullptr;
        for (uint32_t r = 0; r < kContainerDebrisRows; ++r) {
            if (rows[r].model == nullptr || !InsideDataModule(rows[r].model, sizeof(VxChunkModel)) ||
                (rows[r].texlist != nullptr && !InsideDataModule(rows[r].texlist, sizeof(VxTexlist)))) {
                finds.SayMissing(item, " has a row outside the data module: no pieces fly\n");
                return nullptr;
            }
        }
    }
    for (uint32_t r = 0; r < kContainerDebrisRows; ++r) {
        if (rows[r].count > kContainerDebrisMost) {
            finds.SayMissing(item, " counts too many pieces: no pieces fly\n");
            return nullptr;
        }
    }
    return rows;
}

void C32DrawMesh(VxMeshModel* model, float half, uint32_t colour) {
    VxDrawFlags |= kContainerDrawBits;
    if (model != nullptr) epDrawModel(model);
    else vxDrawPlainBox3D(half, half, half, colour);
    VxDrawFlags &= ~kContainerDrawBits;
}

void C32DrawChunk(VxChunkModel* model, float half, uint32_t colour) {
    if (model != nullptr) vxDrawChunkModel(model);
    else vxDrawPlainBox3D(half, half, half, colour);
}

bool C32PushPlace(const ObjectWork* o, bool allAngles) {
    if (vxPushMatrix() == 0) return false;
    VxMatrix* m = vxCurrentMatrix();
    vxTranslate(m, o->pos.x, o->pos.y, o->pos.z);
    if (allAngles) vxRotateZ(m, o->ang.z);
    vxRotateY(m, o->ang.y);
    if (allAngles) vxRotateX(m, o->ang.x);
    return true;
}

// ---- Dynamic-collision containers ----

DynamicNodeRecord* C32NodeOf(const Task* task) {
    return task != nullptr ? reinterpret_cast<DynamicNodeRecord*>(task->userWork) : nullptr;
}

// Allocates the record and registers the copy of the kind's node; false when
// no record can be had (the loader runs again next frame).
bool C32AttachNode(Task* task, Stg32Item nodeItem, bool keepAllAngles) {
    auto* r = static_cast<DynamicNodeRecord*>(CallocTagged(1, sizeof(DynamicNodeRecord), kContainersSource, __LINE__));
    if (r == nullptr) return false;
    if (task->userWork != nullptr) FreeTaskWorkSlot(task, &task->userWork);
    task->userWork = reinterpret_cast<TaskUserWork*>(r);
    const ObjectWork* o = task->objectWork;
    if (const VxObject* node = C32Finds().Node(nodeItem)) {
        r->node = *node;
        r->node.flags &= ~0x3u;
        r->node.child = nullptr;
        r->node.sibling = nullptr;
        r->node.pos[0] = o->pos.x;
        r->node.pos[1] = o->pos.y;
        r->node.pos[2] = o->pos.z;
        r->node.ang[0] = keepAllAngles ? o->ang.x : 0;
        r->node.ang[1] = o->ang.y;
        r->node.ang[2] = keepAllAngles ? o->ang.z : 0;
        if (r->node.model != nullptr) {
            r->attributes = DynamicAttributeForRadius(LandModelRadius(&r->node));
            if (AddDynamicCollision(r->attributes, task, &r->node) == 0) r->attributes = 0;
        }
    }
    return true;
}

void C32ReleaseNode(Task* task) {
    DynamicNodeRecord* r = C32NodeOf(task);
    if (r == nullptr) return;
    if (r->node.model != nullptr) RemoveDynamicCollision(task, &r->node);
    FreeTagged(r, kContainersSource, __LINE__);
    task->userWork = nullptr;
}

void C32MarkNear(ObjectWork* o, float distance) {
    if (C32PlayerWithin(o->pos, distance)) o->flags = uint16_t(o->flags | 0x100u);
    else o->flags = uint16_t(o->flags & ~0x100u);
}

// ---- The spinning containers ----

// A spin rate s: angle x, y, z grow by trunc(s x 0.1 x d), trunc(s x 0.8 x d),
// trunc(s x d), d the degrees-to-angle factor.
void C32Spin(ObjectWork* o) {
    const float s = o->scale.x;
    o->ang.x = int32_t(o->ang.x + crt::FloatToInt(s * 0.1f * kDegreesToAngle2PlacesF));
    o->ang.y = int32_t(o->ang.y + crt::FloatToInt(s * 0.8f * kDegreesToAngle2PlacesF));
    o->ang.z = int32_t(o->ang.z + crt::FloatToInt(s * kDegreesToAngle2PlacesF));
}

// Keeps the shade child while a player is within the distance.
void C32KeepShade(Task* task, float distance) {
    if (C32PlayerWithin(task->objectWork->pos, distance)) {
        if (task->child == nullptr) CreateChildTask(0, &CreateMdContWoodShade, task);
    } else if (task->child != nullptr) {
        task->child->exec = &FreeTask;
    }
}

void C32BreakPuffs(const ObjectWork* o) {
    const VxVector at = {o->pos.x, o->pos.y + 10.0f, o->pos.z};
    for (int32_t i = 0; i < kContainerPuffs; ++i) {
        const float offset = 7.0f + 3.0f * C32Random();
        const float speed = 0.5f + C32Random();
        const float size = 2.5f + 4.0f * C32Random();
        SpawnSmokePuffRandomDir(&at, offset, speed, size);
    }
}

void C32StopPlayer(Task* partner) {
    if (partner == nullptr || partner->objectWork == nullptr || partner->objectWork->kind != 1) return;
    const int32_t p = GetPlayerNumberOfTask(partner);
    if (!ValidPlayerSlot(p) || PlayerWorks[p] == nullptr) return;
    if (PlayerWorks[p]->characterId == 0 && partner->objectWork->action == 69) return;
    SetPlayerVelocity(p, 0.0f, 0.0f, 0.0f);
}

struct SpinnerRule {
    bool iron;
};

void C32SpinnerExec(Task* task, SpinnerRule rule) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if (C32RangeOut(task)) return;
    ObjectWork* o = task->objectWork;
    C32KeepShade(task, rule.iron ? 150.0f : 200.0f);
    switch (o->nextAction) {
        case 0: {
            CollisionResetHitIterator();
            const CollisionHit* hit = CollisionNextPlayerHit(task);
            Task* partner = hit != nullptr ? hit->partner : nullptr;
            if (partner != nullptr && IsBreakingHit(task, partner) != 0 &&
                (!rule.iron || HasBreakingUpgrade(partner) != 0)) {
                C32BreakPuffs(o);
                o->spare = 0;
                o->nextAction = 1;
                PlaySoundEffectTimedAt(SoundOwnerKey(task), &o->pos,
                                       rule.iron ? kIronBreakEffect32 : kWoodBreakEffect32, 1, 127, 80);
                C32StopPlayer(partner);
                AddScore(kContainer32Score);
            } else {
                CollisionRegister(task);
            }
            break;
        }
        case 1: {
            const uint16_t before = o->spare;
            o->spare = uint16_t(before + 1);
            if (before < 3) {
                CollisionRegister(task);
                break;
            }
            if (const ContainerDebrisRow* rows =
                    C32DebrisTable(rule.iron ? Stg32Item::IronDebris : Stg32Item::WoodDebris)) {
                const VxVector scale = {10.0f, 10.0f, 10.0f};
                for (uint32_t r = 0; r < kContainerDebrisRows; ++r)
                    for (uint32_t i = 0; i < rows[r].count; ++i)
                        Crash3DSpawnPiece(&o->pos, 1, &scale, o->ang.y, 0.7f + 1.2f * C32Random(), kContainerNoFloor32,
                                          rows[r].model.get(), rows[r].texlist.get(), rule.iron ? 0u : kCrashNoGravity);
            }
            o->nextAction = 2;
            CollisionRegister(task);
            break;
        }
        default:
            if (task->setEntry != nullptr) DestroySetObject(task);
            else task->exec = &FreeTask;
            return;
    }
    C32Spin(o);
}

// ---- The shade child ----

ContainerShadeRecord* C32ShadeOf(const Task* task) {
    return task != nullptr ? reinterpret_cast<ContainerShadeRecord*>(task->userWork) : nullptr;
}

// The model the shade draws: the wooden container's, under whichever of the
// three containers (wooden, iron, solid) keeps the shade.
VxChunkModel* C32ShadeModel() { return C32Chunk(Stg32Item::MdContWood); }

}  // namespace

// ---- Which hits break ----

int32_t IsBreakingHit(Task* object, Task* hitter) {
    if (hitter == nullptr || hitter->objectWork == nullptr) return 0;
    if (hitter->objectWork->kind == 6) return 1;
    if (hitter->objectWork->collision == nullptr) return 0;
    const int32_t n = GetPlayerNumberOfTask(hitter);
    // An object without its collision record cannot have been hit.
    if (object == nullptr || object->objectWork == nullptr || object->objectWork->collision == nullptr) return 0;
    if (n == -1 || !ValidPlayerSlot(n) || PlayerWorks[n] == nullptr || PlayerObjectWorks[n] == nullptr) return 0;
    const CollisionRecord* r = object->objectWork->collision;
    const PlayerWork* w = PlayerWorks[n];
    const int32_t c = w->characterId;
    const int32_t a = PlayerObjectWorks[n]->action;
    const bool resting = (r->flags & 0x2u) != 0;
    const bool partnerIsHitter = r->lastPartner != nullptr && r->lastPartner->owner == hitter;
    if ((c == 0 || c == 1) && a >= 61 && a <= 68 && !resting) return 1;
    if (c == 0 && a == 69) return 1;
    if (c != 4 && c != 5) return 0;
    if ((resting && partnerIsHitter) || w->objectUnder == object) {
        const PlayerMotionControl& m = w->motion;
        if ((m.current == 94 || m.current == 99) && m.frame >= 3.0f) return 1;
        if (m.current == 115) return 1;
        if (m.requested == 115 || m.requested == 127) return 1;
    }
    if (!resting && partnerIsHitter && a >= 71 && a <= 77) return 1;
    return 0;
}

int32_t HasBreakingUpgrade(const Task* hitter) { return PlayerHasIronBreakUpgrade(hitter); }

uint32_t DynamicAttributeForRadius(float radius) {
    const float r = radius + 15.0f;
    if (r > 200.0f) return 0x00000001u;
    if (r > 100.0f) return 0x20000001u;
    if (r > 30.0f) return 0x40000001u;
    return 0x60000001u;
}

// ---- TANK ----

void LoadStage32Tank(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    ObjectWork* o = task->objectWork;
    task->exec = &Stage32TankExec;
    task->display = &Stage32TankDisplay;
    task->destructor = &SaveNextActionDestructor;
    o->action = 0;
    CollisionInit(task, kTankShapes32, 2, kContainerClass);
    o->nextAction = task->setEntry != nullptr ? GetSetObjectSavedByte(task) : 0;
}

void Stage32TankExec(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if (C32RangeOut(task)) return;
    ObjectWork* o = task->objectWork;
    if (o->nextAction == 0) {
        CollisionResetHitIterator();
        const CollisionHit* hit = CollisionNextPlayerHitOnShape(task, 0);
        if (hit != nullptr && hit->partner != nullptr && IsBreakingHit(task, hit->partner) != 0) {
            int32_t count = 0;
            if (const CrashPiece* pieces = C32PieceTable(Stg32Item::TankPieces, &count)) {
                const VxVector velocity = {0.0f, 0.15f, 0.0f};
                Crash3DSpawnPiecesScatter(o->ang.y, &o->pos, pieces, count, 1.2f, 1.3f, o->pos.y - 0.1f, &velocity,
                                          0x2010u, 0.0f);
            }
            o->nextAction = 1;
            AddScore(kContainer32Score);
            PlayBreakSound(kTankBreakKind32, &o->pos);
        }
    }
    o->flags = uint16_t(o->flags & ~0x4u);
    if (o->nextAction != 0 && o->collision != nullptr && o->collision->shapes != nullptr)
        o->collision->shapes[0].flags |= kShapeDisabled;
    CollisionRegister(task);
}

void Stage32TankDisplay(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    const ObjectWork* o = task->objectWork;
    if (!C32PushPlace(o, false)) return;
    const bool broken = o->nextAction != 0;
    C32UseList(broken ? Stg32Item::TankBrokenList : Stg32Item::TankList);
    VxMeshModel* model = C32Mesh(broken ? Stg32Item::TankBroken : Stg32Item::Tank);
    if (model == nullptr) vxTranslate(vxCurrentMatrix(), 0.0f, broken ? 5.0f : 23.0f, 0.0f);
    C32DrawMesh(model, broken ? 5.0f : 23.0f, kContainerPlainMetal);
    vxPopMatrix();
}

// ---- AIRCONT ----

void LoadAirCont(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if (!C32AttachNode(task, Stg32Item::AirContNode, true)) return;
    task->exec = &AirContExec;
    task->display = &AirContDisplay;
    task->destructor = &AirContDestructor;
    task->objectWork->action = 0;
}

void AirContExec(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if (C32RangeOut(task)) return;
    C32MarkNear(task->objectWork, 120.0f);
}

void AirContDisplay(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    const ObjectWork* o = task->objectWork;
    if (!C32PushPlace(o, true)) return;
    C32UseList(Stg32Item::AirContList);
    C32DrawMesh(C32Mesh(Stg32Item::AirCont), kPlainContainerHalf * 2.0f, kContainerPlainMetal);
    if (VxMeshModel* lamp = C32Mesh(Stg32Item::AirContLamp)) {
        const int32_t angle = int32_t((uint32_t(StageFrameCounter) * 768u) & 0xFFFFu);
        const float t = (vxSin(angle) + 1.0f) * 0.5f;
        VxDrawFlags |= kContainerDrawBits;
        epDrawModelTinted(lamp, LerpColor(kContainerWhite, kContainerLampDark, t));
        VxDrawFlags &= ~kContainerDrawBits;
    }
    vxPopMatrix();
}

void AirContDestructor(Task* task) { C32ReleaseNode(task); }

// ---- MDCONTBOX ----

void LoadMdContBox(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if (!C32AttachNode(task, Stg32Item::MdContBoxNode, false)) return;
    task->exec = &MdContBoxExec;
    task->display = &MdContBoxDisplay;
    task->destructor = &MdContBoxDestructor;
    task->objectWork->action = 0;
    CollisionInit(task, &kMdContBoxShape, 1, kContainerClass);
}

void MdContBoxExec(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if (C32RangeOut(task)) return;
    ObjectWork* o = task->objectWork;
    CollisionResetHitIterator();
    const CollisionHit* hit = CollisionNextHitByPartnerKind(task, kMeteorBigKind32);
    if (hit != nullptr && hit->partner != nullptr) {
        int32_t count = 0;
        if (const CrashPiece* pieces = C32PieceTable(Stg32Item::MdContBoxPieces, &count)) {
            const VxVector velocity = {0.0f, 0.8f, 0.0f};
            Crash3DSpawnPieces(o->ang.y, &o->pos, pieces, count, 0.3f, 1.2f, kContainerNoFloor32, &velocity, 0x2000u);
        }
        AddScore(kContainer32Score);
        if (task->setEntry != nullptr)
            task->setEntry->flags = uint16_t(task->setEntry->flags & ~(kSetSlotActive | kSetSlotLoaded));
        task->exec = &FreeTask;
    } else {
        CollisionRegister(task);
    }
    C32MarkNear(o, 80.0f);
}

void MdContBoxDisplay(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    const ObjectWork* o = task->objectWork;
    C32UseList(Stg32Item::MdContBoxList);
    if (!C32PushPlace(o, false)) return;
    C32DrawMesh(C32Mesh(Stg32Item::MdContBox), kPlainContainerHalf * 2.0f, kContainerPlainMetal);
    if (VxMeshModel* lamp = C32Mesh(Stg32Item::MdContBoxLamp))
        epDrawModelTinted(lamp, LerpColor(kContainerWhite, kContainerLampDark, PeriodicFadeValue(12, 16, 3)));
    vxPopMatrix();
}

void MdContBoxDestructor(Task* task) { C32ReleaseNode(task); }

// ---- MDCONTWOOD, IRON3, SOLID3 ----

void LoadMdContWood(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    task->exec = &MdContWoodExec;
    task->display = &MdContWoodDisplay;
    task->destructor = &EmptyFunction;
    task->objectWork->nextAction = 0;
    CollisionInitShared(task, &gContainerSphere, 1, kContainerClass);
}

void MdContWoodExec(Task* task) { C32SpinnerExec(task, {false}); }

void MdContWoodDisplay(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    C32UseList(Stg32Item::MdContWoodList);
    if (!C32PushPlace(task->objectWork, true)) return;
    C32DrawChunk(C32Chunk(Stg32Item::MdContWood), kPlainContainerHalf, kContainerPlainColour);
    vxPopMatrix();
}

void LoadIron3(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if (PlayerTasks[1] != nullptr) {
        task->exec = &LoadMdContWood;
        return;
    }
    task->exec = &Iron3Exec;
    task->display = &Iron3Display;
    task->destructor = &EmptyFunction;
    task->objectWork->nextAction = 0;
    CollisionInitShared(task, &gContainerSphere, 1, kContainerClass);
}

void Iron3Exec(Task* task) { C32SpinnerExec(task, {true}); }

void Iron3Display(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    C32UseList(Stg32Item::Iron3List);
    if (!C32PushPlace(task->objectWork, true)) return;
    C32DrawChunk(C32Chunk(Stg32Item::Iron3), kPlainContainerHalf, kContainerPlainMetal);
    vxPopMatrix();
}

void LoadSolid3(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    task->exec = &Solid3Exec;
    task->display = &Solid3Display;
    task->destructor = &EmptyFunction;
    CollisionInitShared(task, &gContainerSphere, 1, kContainerClass);
}

void Solid3Exec(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if (C32RangeOut(task)) return;
    C32KeepShade(task, 150.0f);
    CollisionRegister(task);
    C32Spin(task->objectWork);
}

void Solid3Display(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    C32UseList(Stg32Item::Solid3List);
    if (!C32PushPlace(task->objectWork, true)) return;
    C32DrawChunk(C32Chunk(Stg32Item::Solid3), kPlainContainerHalf, kContainerPlainMetal);
    vxPopMatrix();
}

// ---- The shade child ----

void CreateMdContWoodShade(Task* task) {
    if (task == nullptr) return;
    auto* shade =
        static_cast<ContainerShadeRecord*>(CallocTagged(1, sizeof(ContainerShadeRecord), kContainersSource, __LINE__));
    if (shade == nullptr) return;  // tried again next frame
    if (task->userWork != nullptr) FreeTaskWorkSlot(task, &task->userWork);
    InitTopDownProjectionTarget(kContainerShadeSize, &shade->target);
    task->userWork = reinterpret_cast<TaskUserWork*>(shade);
    task->exec = &EmptyFunction;
    task->preDisplay = &MdContWoodShade;
    task->destructor = &MdContWoodShadeDestructor;
}

void MdContWoodShade(Task* task) {
    ContainerShadeRecord* shade = C32ShadeOf(task);
    const Task* parent = task != nullptr ? task->parent : nullptr;
    if (shade == nullptr || parent == nullptr || parent->objectWork == nullptr) return;
    const ObjectWork* o = parent->objectWork;
    if (!BeginTopDownProjection(&shade->target, kContainerShadeHalfWidth, kContainerShadeHeight, 0.0f, &o->pos)) return;
    if (C32PushPlace(o, true)) {
        if (VxChunkModel* model = C32ShadeModel()) DrawChunkModelColoured(kContainerShadeBlack, model);
        else vxDrawPlainBox3D(kPlainContainerHalf, kPlainContainerHalf, kPlainContainerHalf, kContainerShadeBlack);
        vxPopMatrix();
    }
    EndTopDownProjection();
    AddPointLight(&o->pos, 2, kContainerShadeRange, &shade->target.binding, nullptr, &shade->target.projection);
}

void MdContWoodShadeDestructor(Task* task) {
    ContainerShadeRecord* shade = C32ShadeOf(task);
    if (shade == nullptr) return;
    ReleaseTopDownProjectionTarget(&shade->target);
    FreeTagged(shade, kContainersSource, __LINE__);
    task->userWork = nullptr;
}

// ---- O HAZ BOMB ----

void LoadHazBomb(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    task->exec = &HazBombExec;
    task->display = &HazBombDisplay;
    task->destructor = &EmptyFunction;
    CollisionInit(task, &kHazBombShape, 1, kContainerClass);
}

void HazBombExec(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if (C32RangeOut(task)) return;
    ObjectWork* o = task->objectWork;
    if (o->action == 0) {
        CollisionResetHitIterator();
        const CollisionHit* hit = CollisionNextPlayerHit(task);
        if (hit != nullptr && hit->partner != nullptr) {
            o->action = 1;
            o->scale.z = kHazBombRise;
        }
    } else {
        o->pos.y += o->scale.z;
        o->scale.z -= kHazBombSlow;
        if (o->scale.z < 0.0f) {
            CreateEnemyBomb(nullptr, &o->pos, 0, 1);
            if (task->setEntry != nullptr) DestroySetObject(task);
            else task->exec = &FreeTask;
            return;
        }
    }
    CollisionRegister(task);
}

void HazBombDisplay(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    const ObjectWork* o = task->objectWork;
    C32UseList(Stg32Item::HazBombList);
    if (vxPushMatrix() == 0) return;
    vxTranslate(vxCurrentMatrix(), o->pos.x, o->pos.y, o->pos.z);
    C32DrawChunk(C32Chunk(Stg32Item::HazBomb), 5.0f, 0xFFE03020u);
    vxPopMatrix();
}

}  // namespace stg32
