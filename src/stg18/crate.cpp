// Stage 18's breakable crate: see crate.h.
#include "src/stg18/crate.h"

#include <cmath>
#include <cstring>

#include "platform/crt.h"
#include "port/vx_chunk.h"
#include "port/vx_immediate.h"
#include "port/vx_object.h"
#include "port/vx_texlist.h"
#include "src/kernel/stage_data.h"
#include "src/kernel/task.h"
#include "src/land/c_colli.h"
#include "src/land/land_ground.h"
#include "src/object/comobj.h"
#include "src/object/crash3d.h"
#include "src/object/ef_particles.h"
#include "src/object/minimal.h"
#include "src/object/o_carry.h"
#include "src/object/set.h"
#include "src/player/player.h"
#include "src/player/player_service.h"
#include "src/player/score.h"
#include "src/sound/sound.h"
#include "src/stg18/stg18_data.h"

namespace stg18 {
namespace {

constexpr int32_t kCrateClass = 4;
constexpr uint32_t kCrateDrawBits = 0x2400u;
constexpr float kCrateHalf = 10.0f;
// The crate's body and its landing marker.
constexpr CollisionShape kCrateBody = {0,     kShapeBox, 0x77,  0x04, 0x4400, {0.0f, 10.0f, 0.0f},
                                       10.0f, 10.0f,     10.0f, 0,    0,      0};
constexpr int32_t kCrateBreakPuffs = 14;
constexpr float kCrateLandingNear = 5.0f;
constexpr float kCrateFloorProbeRise = 5.0f;
constexpr float kCratePieceRise = 10.0f;
constexpr int32_t kCrateFloorProbeMask = 31;
constexpr int32_t kCrateBreakFrames = 3;
constexpr int32_t kCrateAnimalKinds = 3;
constexpr int32_t kCrateVibration = 7, kCrateVibrationStrength = 3;
// A character that breaks crates in its run (character 0 in action 69) is not stopped.
constexpr int32_t kCrateRunnerCharacter = 0, kCrateRunnerAction = 69;

// The floor height: the bits of a float in the task's second spare word.
void SetCrateFloor(Task* task, float height) {
    uint32_t bits = 0;
    std::memcpy(&bits, &height, sizeof bits);
    TaskSpareWord32(task, 1) = bits;
}
bool CrateFloorKnown(const Task* task) { return CrateFloor(task) != kCrateNoFloor; }

int32_t CrateLook(const ObjectWork* o) { return (crt::FloatToInt(o->scale.x) & 1) != 0 ? 1 : 0; }

Stg18Data CrateItem(Stg18Data first, int32_t look) { return Stg18Data(int32_t(first) + look); }

// The look's piece rows: 24 rows whose models lie in the data module (the
// program's own as they are); null, said once, otherwise.
const CratePieceRow* CratePieces(int32_t look) {
    StageItemFinds<Stg18Data>& finds = Stg18Finds();
    const Stg18Data item = CrateItem(Stg18Data::CratePieces0, look);
    uint32_t rows = 0;
    const auto* table = static_cast<const CratePieceRow*>(finds.CountedTable(item, sizeof(CratePieceRow), 64, &rows));
    if (table == nullptr) return nullptr;
    if (rows < uint32_t(kCratePieceCount)) {
        finds.SayMissing(item, " has fewer than 24 pieces: the crate breaks without them\n");
        return nullptr;
    }
    if (finds.Overridden(item) != nullptr) return table;
    for (int32_t i = 0; i < kCratePieceCount; ++i) {
        const VxChunkModel* model = table[i].model.get();
        const VxTexlist* list = table[i].texlist.get();
        if ((model != nullptr && !InsideDataModule(model, sizeof(VxChunkModel))) ||
            (list != nullptr && !InsideDataModule(list, sizeof(VxTexlist)))) {
            finds.SayMissing(item, " has a piece outside the data module: the crate breaks without them\n");
            return nullptr;
        }
    }
    return table;
}

void CratePuffs(const ObjectWork* o) {
    const VxVector at = {o->pos.x, o->pos.y + kCratePieceRise, o->pos.z};
    for (int32_t i = 0; i < kCrateBreakPuffs; ++i) {
        const float offset = 7.0f + 3.0f * crt::Rand01();
        const float speed = 0.5f + crt::Rand01();
        const float size = 2.5f + 4.0f * crt::Rand01();
        SpawnSmokePuffRandomDir(&at, offset, speed, size);
    }
}

// Steps 2 and 3: the pending drop with its landing marker, then the landing.
void CrateFall(Task* task) {
    ObjectWork* o = task->objectWork;
    float& pending = o->scale.y;
    float& speed = o->scale.z;
    if (pending > 0.0f) {
        const float step = speed > -pending ? speed : -pending;
        o->pos.y += step;
        pending += step;
        speed = speed * 0.99f - 0.08f;
        if (task->child == nullptr) CreateChildCollisionObject(task, &kCrateBody, 1, 0);
        if (task->child != nullptr && task->child->objectWork != nullptr)
            task->child->objectWork->pos = {o->pos.x, o->pos.y - pending, o->pos.z};
    } else if (task->child != nullptr) {
        FreeTaskWhenChildless(task);
    }
    if (!(pending > 0.0f) && speed != 0.0f) {
        pending = 0.0f;
        speed = 0.0f;
        if (CrateFloorKnown(task) && std::fabs(o->pos.y - CrateFloor(task)) < kCrateLandingNear)
            SpawnSmokePuffRectOutlineNear(&o->pos, 10.0f, 10.0f, &o->ang, 8.0f, 1.2f, 0.5f);
    }
}

// The partner of this frame's hits (newest first, at most 16) that is an
// attacking player, or null.
Task* CrateBreaker(Task* task) {
    const int32_t count = CollisionGetHitCount(task);
    for (int32_t i = (count > kCollisionHits ? kCollisionHits : count) - 1; i >= 0; --i) {
        const CollisionHit* hit = CollisionGetHit(task, i);
        if (hit == nullptr || hit->partner == nullptr) continue;
        if (IsObjectHitByPlayerAttack(task, hit->partner) != 0) return hit->partner;
    }
    return nullptr;
}

void StopBreaker(Task* partner) {
    if (partner == nullptr || partner->objectWork == nullptr || partner->objectWork->kind != 1) return;
    const int32_t p = GetPlayerNumberOfTask(partner);
    if (p < 0 || p >= kPlayerSlotCount || PlayerWorks[p] == nullptr) return;
    if (PlayerWorks[p]->characterId == kCrateRunnerCharacter && partner->objectWork->action == kCrateRunnerAction)
        return;
    SetPlayerVelocity(p, 0.0f, 0.0f, 0.0f);
    Vibrate(p, kCrateVibration, 0, kCrateVibrationStrength);
}

void CrateIntact(Task* task) {
    ObjectWork* o = task->objectWork;
    if (Task* by = CrateBreaker(task)) {
        CratePuffs(o);
        o->spare = 0;
        o->nextAction = kCrateBreaking;
        PlaySoundEffectTimedAt(SoundOwnerKey(o), &o->pos, kCrateBreakSound, 1, kCrateBreakVolume,
                               kCrateBreakSoundFrames);
        StopBreaker(by);
        AddScore(kCrateScore);
        return;
    }
    ++o->spare;
    if ((o->spare & kCrateFloorProbeMask) == 0 && !CrateFloorKnown(task))
        SetCrateFloor(task, GetFloorBelow(o->pos.x, o->pos.y + kCrateFloorProbeRise, o->pos.z, nullptr));
    CollisionRegister(task);
}

void CrateBreaking(Task* task) {
    ObjectWork* o = task->objectWork;
    if (o->spare == 1) DropStackedObjectsAbove(&o->pos);
    const uint16_t frame = o->spare++;
    if (frame < kCrateBreakFrames) {
        CollisionRegister(task);
        return;
    }
    const bool floorless = (o->ang.x & 1) != 0;
    const float floor = floorless ? kCrateNoFloor : (CrateFloorKnown(task) ? CrateFloor(task) : o->pos.y);
    const VxVector at = {o->pos.x, o->pos.y + kCratePieceRise, o->pos.z};
    const VxVector size = {10.0f, 10.0f, 10.0f};
    if (const CratePieceRow* rows = CratePieces(CrateLook(o))) {
        for (int32_t i = 0; i < kCratePieceCount; ++i) {
            const float speed = 0.4f + 0.8f * crt::Rand01();
            Crash3DSpawnPiece(&at, 1, &size, o->ang.y, speed, floor, rows[i].model.get(), rows[i].texlist.get(), 0);
        }
    }
    o->nextAction = kCrateBroken;
    CollisionRegister(task);
}

void CrateBrokenStep(Task* task) {
    ObjectWork* o = task->objectWork;
    const int32_t level = o->character >> 4;
    if (level != 0 && CrateFreesAnimal(level, crt::Rand01()))
        SpawnMinimal((o->character & 0x0F) % kCrateAnimalKinds, o->pos.x, o->pos.y + kCratePieceRise, o->pos.z);
    if (task->setEntry != nullptr) DestroySetObject(task);
    else task->exec = &FreeTask;
}

}  // namespace

float CrateFloor(const Task* task) {
    if (task == nullptr) return kCrateNoFloor;
    const uint32_t bits = uint32_t(task->spare[1]);
    float height = 0.0f;
    std::memcpy(&height, &bits, sizeof height);
    return height;
}

bool CrateFreesAnimal(int32_t level, float r) {
    if (level == 0) return false;
    return r < float(level) * 0.1f * 0.1f || level >= 10;
}

void ObjectWpcont(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if (CheckRangeOutDefault(task) != 0) return;
    ObjectWork* o = task->objectWork;
    task->exec = &ObjectWpcontExec;
    task->display = &ObjectWpcontDisplay;
    task->destructor = &ObjectWpcontDestructor;
    o->nextAction = kCrateIntact;
    o->spare = 0;
    SetCrateFloor(task, kCrateNoFloor);
    o->scale.y = 0.0f;
    o->scale.z = 0.0f;
    CollisionInit(task, &kCrateBody, 1, kCrateClass);
    o->character = uint8_t(o->ang.z & 0xFF);
    RegisterStackedObject(task);
}

void ObjectWpcontExec(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if (CheckRangeOutDefault(task) != 0) return;
    CrateFall(task);
    switch (task->objectWork->nextAction) {
        case kCrateIntact: CrateIntact(task); return;
        case kCrateBreaking: CrateBreaking(task); return;
        default: CrateBrokenStep(task); return;
    }
}

void ObjectWpcontDestructor(Task* task) { UnregisterStackedObject(task); }

void ObjectWpcontDisplay(Task* task) {
    const ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (o == nullptr || vxPushMatrix() == 0) return;
    const int32_t look = CrateLook(o);
    StageItemFinds<Stg18Data>& finds = Stg18Finds();
    VxMatrix* m = vxCurrentMatrix();
    vxTranslate(m, o->pos.x, o->pos.y, o->pos.z);
    vxRotateY(m, o->ang.y);
    const uint32_t saved = VxDrawFlags;
    VxDrawFlags |= kCrateDrawBits;
    VxObject* node = finds.ChunkNode(CrateItem(Stg18Data::CrateModel0, look));
    if (node != nullptr && node->model != nullptr) {
        if (VxTexlist* list = finds.Texlist(CrateItem(Stg18Data::CrateTexlist0, look))) vxSetTexlist(list);
        vxDrawChunkModel(node->chunkModel());
    } else {
        vxTranslate(m, 0.0f, kCrateHalf, 0.0f);
        vxDrawPlainBox3D(kCrateHalf, kCrateHalf, kCrateHalf, kCratePlainColour);
    }
    VxDrawFlags = saved;
    vxPopMatrix();
}

}  // namespace stg18
