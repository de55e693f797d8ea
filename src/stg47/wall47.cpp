// Stage 47's breakable wall ("WALL"): see stg47.h.
//
// 0 intact -> (hit) 1 damaged -> (hit after 10 frames) 2 cracked -> (hit
// after 10 frames) 3 broken: pieces fly, the solid goes and nothing is drawn.
// The state is kept in the placement's saved byte, so a broken wall that is
// loaded again stays broken, undrawn and without collision.
#include <cmath>

#include "platform/crt.h"
#include "port/vx_chunk.h"
#include "port/vx_immediate.h"
#include "port/vx_math.h"
#include "port/vx_object.h"
#include "port/vx_texlist.h"
#include "src/boss/common/boss_land_object.h"
#include "src/kernel/stage_data.h"
#include "src/kernel/task.h"
#include "src/land/c_colli.h"
#include "src/land/land.h"
#include "src/land/land_ground.h"
#include "src/object/crash3d.h"
#include "src/object/ef_particles.h"
#include "src/object/set.h"
#include "src/sound/sound.h"
#include "src/stagecommon/desert_props.h"
#include "src/stg47/stg47.h"
#include "src/stg47/stg47_data.h"

namespace stg47 {
namespace {

constexpr int32_t kWallClass = 4;
constexpr CollisionShape kWallCube = {0,     kShapeBox, 0x77, 0x04, 0x400, {0.0f, 25.0f, 0.0f},
                                      25.1f, 25.1f,     7.0f, 0,    0,     0};
constexpr float kWallSmokeSize = 12.0f;
constexpr float kWallPieceSpeed = 0.7f, kWallPieceSpin = 0.35f;
constexpr VxVector kWallPieceLift = {0.0f, 0.25f, 0.0f};
constexpr uint32_t kWallPieceFlags = 0x50u;
constexpr float kWallRaised = 0.01f;
// The most rows a piece table may hold.
constexpr uint32_t kWallPieceCapacity = 64;
constexpr uint32_t kWallPlainColour = 0xFFA09080u;

float WallRange(const Task* task) {
    return task->setEntry != nullptr ? task->setEntry->unloadRangeSquared : kWallDefaultRangeSquared;
}

void WallSound(const ObjectWork* o, int32_t effect) {
    PlaySoundEffectAt(&o->pos, effect, SoundOwnerKey(o), 0, kWallEffectVolume);
}

Task* WallHitter(const Task* task) {
    const CollisionRecord* c = task->objectWork != nullptr ? task->objectWork->collision : nullptr;
    if (c == nullptr || (c->flags & kCollisionTouched) == 0) return nullptr;
    // The kind byte is read through the first hit partner only when there is
    // one with its ObjectWork: a touched record without it is no hit.
    Task* by = c->hits[0].partner;
    if (by == nullptr || by->objectWork == nullptr || by->objectWork->kind != kWallHitterKind) return nullptr;
    return by;
}

void WallSmoke(const Task* by) {
    const VxVector still = {0.0f, 0.0f, 0.0f};
    SpawnSmokePuff(&by->objectWork->pos, &still, kWallSmokeSize);
}

// The look's piece table: rows of models lying in the data module (a test's
// own table as it is), else none (said once).
const CrashPiece* WallPieceTable(int32_t look, int32_t* count) {
    *count = 0;
    auto& finds = Stg47Finds();
    const auto item = Stg47Data(int(Stg47Data::WallPieces0) + look);
    uint32_t rows = 0;
    const auto* pieces =
        static_cast<const CrashPiece*>(finds.CountedTable(item, sizeof(CrashPiece), kWallPieceCapacity, &rows));
    if (pieces == nullptr || rows == 0) return nullptr;
    if (finds.Overridden(item) == nullptr) {
        for (uint32_t i = 0; i < rows; ++i) {
            if (pieces[i].model == nullptr || !InsideDataModule(pieces[i].model, sizeof(VxChunkModel)) ||
                (pieces[i].texlist != nullptr && !InsideDataModule(pieces[i].texlist, sizeof(VxTexlist)))) {
                finds.SayMissing(item, " has a piece outside the data module: no pieces fly\n");
                return nullptr;
            }
        }
    }
    *count = int32_t(rows);
    return pieces;
}

void ObjectWallBreak(Task* task) {
    const ObjectWork* o = task->objectWork;
    int32_t rows = 0;
    if (const CrashPiece* pieces = WallPieceTable(WallLook(o->scale.z), &rows)) {
        const float floor = GetFloorBelow(o->pos.x, o->pos.y + 1.0f, o->pos.z, nullptr);
        const int32_t count = rows < kWallPieces ? rows : kWallPieces;
        Crash3DSpawnPieces(o->ang.y, &o->pos, pieces, count, kWallPieceSpeed, kWallPieceSpin, floor, &kWallPieceLift,
                           kWallPieceFlags);
    }
    WallSound(o, kWallBreakEffect);
}

// The wall's solid: a land node copied from the collision tree at the
// placement, as the compound's walls make theirs.
void AddWallSolid(Task* task) { desertprops::AddWallSolidFrom(task, Stg47Finds().Node(Stg47Data::WallLand)); }

// A damaged or cracked wall: the first ten frames register without a hit
// counting; afterwards a hit moves it on.
void WallSettleOrHit(Task* task, uint8_t next) {
    ObjectWork* o = task->objectWork;
    uint32_t& counter = WallCounter(task);
    if (counter < kWallSettleFrames) {
        ++counter;
        CollisionRegister(task);
        return;
    }
    Task* by = WallHitter(task);
    if (by == nullptr) {
        CollisionRegister(task);
        return;
    }
    WallSmoke(by);
    counter = 0;
    o->nextAction = next;
    if (next == kWallBroken) {
        ObjectWallBreak(task);
        FreeTaskLandObject(task);
        return;
    }
    WallSound(o, kWallCrackEffect);
}

void ObjectWallIntact(Task* task) {
    Task* by = WallHitter(task);
    if (by == nullptr) {
        CollisionRegister(task);
        return;
    }
    WallSmoke(by);
    WallSound(task->objectWork, kWallCrackEffect);
    task->objectWork->nextAction = kWallDamaged;
    WallCounter(task) = 0;
}

}  // namespace

int32_t WallLook(float scaleZ) { return int32_t(uint32_t(crt::FloatToInt(std::fabs(scaleZ))) % 2u); }

uint32_t& WallCounter(Task* task) { return TaskSpareWord32(task, 0); }

bool WallHit(const Task* task) { return task != nullptr && WallHitter(task) != nullptr; }

void ObjectWall(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if (CheckRangeOut(task, WallRange(task)) != 0) return;
    ObjectWork* o = task->objectWork;
    task->display = &ObjectWallDisplay;
    task->exec = &ObjectWallExec;
    task->destructor = &FreeTaskLandObject;
    const uint8_t saved = GetSetObjectSavedByte(task);
    if (saved != kWallBroken) {
        AddWallSolid(task);
        CollisionInit(task, &kWallCube, 1, kWallClass);
    }
    o->action = saved <= kWallBroken ? saved : kWallBroken;
    o->nextAction = kWallNoRequest;
    WallCounter(task) = 0;
}

void ObjectWallExec(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if (CheckRangeOut(task, WallRange(task)) != 0) return;
    ObjectWork* o = task->objectWork;
    if (o->nextAction != kWallNoRequest) {
        o->action = o->nextAction;
        if (task->setEntry != nullptr) task->setEntry->savedByte = o->action;
        o->nextAction = kWallNoRequest;
    }
    switch (o->action) {
        case kWallIntact: ObjectWallIntact(task); break;
        case kWallDamaged: WallSettleOrHit(task, kWallCracked); break;
        case kWallCracked: WallSettleOrHit(task, kWallBroken); break;
        default: break;
    }
}

void ObjectWallDisplay(Task* task) {
    const ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (o == nullptr || o->action >= kWallBroken || vxPushMatrix() == 0) return;
    VxMatrix* m = vxCurrentMatrix();
    vxTranslate(m, o->pos.x, o->pos.y + kWallRaised, o->pos.z);
    if (o->ang.y != 0) vxRotateY(m, o->ang.y);
    const int32_t look = WallLook(o->scale.z);
    const int32_t at = 3 * look + o->action;
    if (VxTexlist* list = Stg47Finds().Texlist(Stg47Data(int(Stg47Data::WallTexlist00) + at), 1)) vxSetTexlist(list);
    VxObject* node = Stg47Finds().ChunkNode(Stg47Data(int(Stg47Data::WallModel00) + at));
    if (node != nullptr && node->model != nullptr) {
        vxDrawChunkModel(node->chunkModel());
    } else {
        // A plain slab standing on the origin in place of the model.
        vxTranslate(m, 0.0f, 25.0f, 0.0f);
        vxDrawPlainBox3D(25.0f, 25.0f, 7.0f, kWallPlainColour);
    }
    vxPopMatrix();
}

}  // namespace stg47
