// Stage 22's stackable signal crates: see signal_crates.h.
#include "src/stg22/signal_crates.h"

#include <cmath>
#include <cstdint>

#include "platform/crt.h"
#include "port/vx_math.h"
#include "port/vx_object.h"
#include "port/vx_texlist.h"
#include "src/kernel/memory.h"
#include "src/kernel/say_once.h"
#include "src/land/c_colli.h"
#include "src/land/land_ground.h"
#include "src/object/comobj.h"
#include "src/object/crash3d.h"
#include "src/object/ef_particles.h"
#include "src/object/o_carry.h"
#include "src/object/o_container.h"
#include "src/object/plain_box.h"
#include "src/object/set.h"
#include "src/object/slot_value.h"
#include "src/player/score.h"
#include "src/stg22/stg22_kinds_data.h"

namespace stg22 {

const CollisionShape kSignalCrateShape = {0, kShapeBox, 0x77, 0, 0, {0.0f, 10.0f, 0.0f}, 13.0f, 10.0f, 13.0f, 0, 0, 0};

namespace {

constexpr const char* kCrateSource = "signal_crates";
constexpr int32_t kCrateChannelMask = 0x1F;
constexpr float kCrateFallGrowth = 0.08f, kCrateFallKeep = 0.99f;
constexpr float kCrateDustNear = 5.0f;
constexpr uint32_t kCrateDrawFlags = 0x2400;
constexpr uint32_t kCratePieceFlags = 0x4000;
constexpr uint32_t kCratePlainColour = 0xFFB08040u;

SignalCrateWork* CrateOf(const Task* task) { return reinterpret_cast<SignalCrateWork*>(task->velocityWork); }
uint32_t& CrateDelay(Task* task) { return TaskSpareWord32(task, 1); }
void SetCrateFloor(Task* task, float f) { SetSlotFloat(task->userWork, f); }
float CrateFloor(const Task* task) { return SlotFloat(task->userWork); }
bool CrateFloorKnown(const Task* task) { return CrateFloor(task) != kCrateNoFloor; }

void SayCratePlainShape() {
    static bool said = false;
    SayOnce(said, "signal crate: model missing from the stage data; a plain built-in box stands in\n");
}

// The pending drop (scale y) and the fall (scale z), with the landing point
// held by a collision-only child while the crate falls; the dust on landing.
void CrateFall(Task* task) {
    ObjectWork* o = task->objectWork;
    float& pending = o->scale.y;
    float& speed = o->scale.z;
    if (pending > 0.0f) {
        float step = speed;
        if (step < -pending) step = -pending;
        o->pos.y += step;
        pending += step;
        speed = speed * kCrateFallKeep - kCrateFallGrowth;
        if (task->child == nullptr) CreateChildCollisionObject(task, &kSignalCrateShape, 1, 0);
        if (task->child != nullptr && task->child->objectWork != nullptr)
            task->child->objectWork->pos = {o->pos.x, o->pos.y - pending, o->pos.z};
    } else if (task->child != nullptr) {
        FreeTaskWhenChildless(task);
    }
    if (!(pending > 0.0f) && speed != 0.0f) {
        pending = 0.0f;
        speed = 0.0f;
        if (CrateFloorKnown(task) && std::fabs(o->pos.y - CrateFloor(task)) < kCrateDustNear)
            SpawnSmokePuffRectOutlineNear(&o->pos, 10.0f, 10.0f, &o->ang, 8.0f, 1.2f, 0.5f);
    }
}

void CratePieces(Task* task) {
    const ObjectWork* o = task->objectWork;
    uint32_t rows = 0;
    const auto* pieces = static_cast<const CrashPiece*>(Stg22KindFinds().CountedTable(
        Stg22KindData::CratePieces, sizeof(CrashPiece), uint32_t(kCratePieceRows), &rows));
    if (pieces == nullptr) return;
    const float floor = (o->ang.x & 1) != 0 ? kCrateNoFloor : (CrateFloorKnown(task) ? CrateFloor(task) : o->pos.y);
    const VxVector at = {o->pos.x, o->pos.y + 10.0f, o->pos.z};
    const VxVector velocity = {10.0f, 10.0f, 10.0f};
    for (uint32_t r = 0; r < rows; ++r)
        for (int32_t i = 0; i < kCratePieceCounts[r]; ++i)
            Crash3DSpawnPiece(&at, 1, &velocity, o->ang.y, 0.7f + crt::Rand01() * 1.2f, floor, pieces[r].model.get(),
                              pieces[r].texlist.get(), kCratePieceFlags);
}

void CrateStartBurst(Task* task, const VxVector* from) {
    ObjectWork* o = task->objectWork;
    const float d = vxDistance(from, &o->pos);
    CrateDelay(task) = uint32_t(crt::FloatToInt(kCrateDelayPerUnit * d));
    const VxVector at = {o->pos.x, o->pos.y + 8.0f, o->pos.z};
    for (int32_t i = 0; i < kCratePuffs; ++i) {
        const float offset = 2.5f + 4.0f * crt::Rand01();
        const float speed = 0.5f + crt::Rand01();
        const float size = 7.0f + 3.0f * crt::Rand01();
        SpawnSmokePuffRandomDir(&at, offset, speed, size);
    }
    o->spare = 0;
    o->nextAction = kCrateBursting;
    AddScore(kCrateScore);
}

}  // namespace

float SignalCrateFloor(const Task* task) {
    return task != nullptr && task->userWork != nullptr ? CrateFloor(task) : kCrateNoFloor;
}
int32_t SignalCrateDelay(const Task* task) {
    return task != nullptr ? int32_t(CrateDelay(const_cast<Task*>(task))) : 0;
}
const VxVector* SignalCrateSignal(const Task* task) {
    return task != nullptr && CrateOf(task) != nullptr ? CrateOf(task)->signal : nullptr;
}

void LoadSignalCrate(Task* task) {
    if (task == nullptr || task->objectWork == nullptr || CheckRangeOutDefault(task)) return;
    if (task->velocityWork != nullptr) FreeTaskWorkSlot(task, &task->velocityWork);
    auto* w = static_cast<SignalCrateWork*>(CallocTagged(1, sizeof(SignalCrateWork), kCrateSource, __LINE__));
    if (w == nullptr) {
        task->exec = &FreeTask;
        return;
    }
    task->velocityWork = reinterpret_cast<PlayerVelocityWork*>(w);
    task->display = &SignalCrateDisplay;
    task->exec = &SignalCrateExec;
    task->destructor = &ReleaseSignalCrate;
    ObjectWork* o = task->objectWork;
    o->nextAction = kCrateStanding;
    o->spare = 0;
    if (task->userWork != nullptr) FreeTaskWorkSlot(task, &task->userWork);
    SetCrateFloor(task, kCrateNoFloor);
    CrateDelay(task) = 0;
    o->ang.x &= 1;
    o->ang.z &= kCrateChannelMask;
    CollisionInit(task, &kSignalCrateShape, 1, kCrateClass);
    // A full receiver table leaves the crate standing for good.
    RegisterSignalReceiver(&w->signal, o->ang.z);
    RegisterStackedObject(task);
    o->scale.y = 0.0f;
    o->scale.z = 0.0f;
}

void SignalCrateExec(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    ObjectWork* o = task->objectWork;
    if (o->nextAction == kCrateStanding && CheckRangeOutDefault(task)) return;
    CrateFall(task);
    switch (o->nextAction) {
        case kCrateStanding: {
            const SignalCrateWork* w = CrateOf(task);
            if (w != nullptr && w->signal != nullptr) {
                CrateStartBurst(task, w->signal);
                CollisionRegister(task);
                return;
            }
            ++o->spare;
            if (!CrateFloorKnown(task) && (o->spare % 32) == 0)
                SetCrateFloor(task, GetFloorBelow(o->pos.x, o->pos.y + 5.0f, o->pos.z, nullptr));
            CollisionRegister(task);
            return;
        }
        case kCrateBursting: {
            uint32_t& delay = CrateDelay(task);
            if (o->spare == 0 && delay != 0) {
                --delay;
            } else {
                if (o->spare == 1) DropStackedObjectsAbove(&o->pos);
                if (o->spare >= 2) {
                    CratePieces(task);
                    o->nextAction = kCrateGone;
                }
                ++o->spare;
            }
            CollisionRegister(task);
            return;
        }
        default:
            if (task->setEntry != nullptr)
                task->setEntry->flags = uint16_t(task->setEntry->flags & ~(kSetSlotActive | kSetSlotLoaded));
            task->exec = &FreeTask;
            return;
    }
}

void SignalCrateDisplay(Task* task) {
    const ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (o == nullptr) return;
    StageItemFinds<Stg22KindData>& finds = Stg22KindFinds();
    if (VxTexlist* list = finds.Texlist(Stg22KindData::CrateTexlist)) vxSetTexlist(list);
    if (vxPushMatrix() == 0) return;
    vxTranslate(vxCurrentMatrix(), o->pos.x, o->pos.y, o->pos.z);
    vxRotateY(vxCurrentMatrix(), o->ang.y);
    const uint32_t saved = VxDrawFlags;
    VxDrawFlags |= kCrateDrawFlags;
    const VxObject* node = finds.ChunkNode(Stg22KindData::CrateModel);
    if (node != nullptr) {
        vxDrawChunkModel(node->chunkModel());
    } else {
        SayCratePlainShape();
        DrawCarBox(13.0f, 10.0f, 13.0f, kCratePlainColour, 0xFFFFFFFFu);
    }
    VxDrawFlags = saved;
    vxPopMatrix();
}

void ReleaseSignalCrate(Task* task) {
    if (task == nullptr) return;
    if (SignalCrateWork* w = CrateOf(task)) {
        UnregisterSignalReceiver(&w->signal);
        FreeTagged(w, kCrateSource, __LINE__);
        task->velocityWork = nullptr;
    }
    UnregisterStackedObject(task);
    // The floor height lives in the user-work slot itself.
    task->userWork = nullptr;
}

}  // namespace stg22
