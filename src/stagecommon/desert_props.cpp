// The breakable props of the desert stages: see desert_props.h.
#include "src/stagecommon/desert_props.h"

#include <cmath>

#include "platform/crt.h"
#include "port/vx_chunk.h"
#include "port/vx_immediate.h"
#include "port/vx_math.h"
#include "port/vx_motion.h"
#include "port/vx_object.h"
#include "port/vx_texlist.h"
#include "src/boss/common/boss_land_object.h"
#include "src/kernel/task.h"
#include "src/land/c_colli.h"
#include "src/land/land.h"
#include "src/land/land_ground.h"
#include "src/object/crash3d.h"
#include "src/object/ef_particles.h"
#include "src/object/o_break.h"
#include "src/object/set.h"
#include "src/sound/sound.h"
#include "src/stagecommon/desert_props_data.h"

namespace desertprops {
namespace {

constexpr int32_t kPropClass = 4;
constexpr uint32_t kPieceFlags = 0x50;
constexpr float kPieceSpeed = 0.7f, kPieceSpin = 0.35f;
constexpr VxVector kPieceLift = {0.0f, 0.25f, 0.0f};
constexpr float kSmokeSize = 12.0f;
constexpr uint32_t kWallLandAttribute = 0x40000001u;
constexpr float kRaised = 0.01f;
constexpr uint16_t kBlastHitFlag = 0x4;
// The effects.
constexpr int32_t kSandsPotEffect = 4, kCompoundPotEffect = 1;
constexpr int32_t kCrackEffect = 2, kWallFallEffect = 3, kBlockFallEffect = 4, kBoxEffect = 5, kStaffEffect = 5;
constexpr int32_t kPotPieces = 5, kBoxPieces = 4, kBlockFirstPieces = 8, kBlockSecondPieces = 11, kWallPieces = 9,
                  kStaffPieces = 3;
constexpr float kStaffTargetHeight = 45.0f;
constexpr float kStaffPieceSpeed = 0.8f, kStaffPieceSpin = 0.4f;
constexpr VxVector kStaffPieceLift = {0.0f, 0.7f, 0.0f};
constexpr uint32_t kStaffPlainFrames = 30;
// Plain stand-ins where a model is missing.
constexpr uint32_t kPotPlainColour = 0xFFC07040u, kBoxPlainColour = 0xFF9A7040u, kBlockPlainColour = 0xFFA09080u,
                   kStaffPlainColour = 0xFF8080A0u;

constexpr CollisionShape kSandsPotShape = {0,    kShapeCylinder, 0x77, 0x4, 0x4400, {0.0f, 7.5f, 0.0f},
                                           5.0f, 7.5f,           0.0f, 0,   0,      0};
constexpr CollisionShape kCompoundPotShape = {0,    kShapeCylinder, 0x77, 0x4, 0x4400, {0.0f, 10.0f, 0.0f},
                                              7.0f, 10.0f,          0.0f, 0,   0,      0};
constexpr CollisionShape kBoxShapes[2] = {
    {0, kShapeBox, 0x77, 0xC, 0x2000, {0.0f, 15.0f, 0.0f}, 10.0f, 15.0f, 10.0f, 0, 0, 0},
    {0, kShapeBox, 0x77, 0xC, 0x2000, {0.0f, 7.5f, 0.0f}, 10.0f, 7.5f, 10.0f, 0, 0, 0},
};
constexpr CollisionShape kBlockShape = {0,     kShapeBox, 0x77,  0x4, 0x4400, {0.0f, 25.0f, 0.0f},
                                        25.0f, 25.0f,     25.0f, 0,   0,      0};
constexpr CollisionShape kWallShape = {0,     kShapeBox, 0x77, 0x4, 0x400, {0.0f, 25.0f, 0.0f},
                                       25.1f, 25.1f,     7.0f, 0,   0,     0};
constexpr CollisionShape kStaffShape = {0,     kShapeCylinder, 0x77, 0x4, 0xC400, {0.0f, 25.0f, 0.0f},
                                        10.0f, 25.0f,          0.0f, 0,   0,      0};

DesertStage StageOf(const ObjectWork* o) { return o->character == 0 ? DesertStage::Sands : DesertStage::Compound; }
// The variant of a placement: the whole part of |scale z| modulo 2, taken
// unsigned (a value out of range converts to the indefinite integer).
int32_t VariantOf(const ObjectWork* o) { return int32_t(uint32_t(crt::FloatToInt(std::fabs(o->scale.z))) % 2u); }
uint32_t& Counter(Task* task) { return TaskSpareWord32(task, 0); }
bool IsWall(const Task* task) { return task->destructor == &WallDestructor; }

void SelectTexlist(DesertStage stage, DesertData item) {
    if (VxTexlist* list = DesertFinds(stage).Texlist(item)) vxSetTexlist(list);
}

// The chunk model of the item, or a plain box standing on the origin.
void DrawChunkOrBox(DesertStage stage, DesertData item, float hx, float hy, float hz, uint32_t colour) {
    VxObject* node = DesertFinds(stage).ChunkNode(item);
    if (node != nullptr && node->model != nullptr) {
        vxDrawChunkModel(node->chunkModel());
        return;
    }
    if (vxPushMatrix() == 0) return;
    vxTranslate(vxCurrentMatrix(), 0.0f, hy, 0.0f);
    vxDrawPlainBox3D(hx, hy, hz, colour);
    vxPopMatrix();
}

float FloorBelow(const ObjectWork* o) { return GetFloorBelow(o->pos.x, o->pos.y + 1.0f, o->pos.z, nullptr); }

void Shatter(const ObjectWork* o, DesertData table, int32_t count, const VxVector& lift, float speed, float spin,
             const VxVector& at) {
    if (const CrashPiece* pieces = DesertPieces(StageOf(o), table, count))
        Crash3DSpawnPieces(o->ang.y, &at, pieces, count, speed, spin, FloorBelow(o), &lift, kPieceFlags);
}
void Shatter(const ObjectWork* o, DesertData table, int32_t count, float rise = 0.0f) {
    const VxVector at = {o->pos.x, o->pos.y + rise, o->pos.z};
    Shatter(o, table, count, kPieceLift, kPieceSpeed, kPieceSpin, at);
}

void Sound(const ObjectWork* o, int32_t effect) { PlaySoundEffectAt(&o->pos, effect, SoundOwnerKey(o), 0, 0); }

void SetSaved(Task* task, uint8_t value) {
    if (task->setEntry != nullptr) task->setEntry->savedByte = value;
}

// The exec applies a requested state first.
void TakeRequest(ObjectWork* o) {
    if (o->nextAction == kNoRequest) return;
    o->action = o->nextAction;
    o->nextAction = kNoRequest;
}

Task* BlastPartner(const Task* task) {
    const CollisionRecord* c = task->objectWork != nullptr ? task->objectWork->collision : nullptr;
    if (c == nullptr || (c->flags & kCollisionTouched) == 0 || c->lastPartner == nullptr) return nullptr;
    Task* by = c->lastPartner->owner;
    if (by == nullptr || by->objectWork == nullptr || by->objectWork->kind != kBlastKind) return nullptr;
    return by;
}

void LoadTsubo(Task* task, DesertStage stage) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if (CheckRangeOutDefault(task) != 0) return;
    ObjectWork* o = task->objectWork;
    task->exec = &TsuboExec;
    task->display = &TsuboDisplay;
    task->destructor = &EmptyFunction;
    o->character = uint8_t(stage);
    o->action = 0;
    o->nextAction = kNoRequest;
    CollisionInit(task, stage == DesertStage::Sands ? &kSandsPotShape : &kCompoundPotShape, 1, kPropClass);
}

// The wall's solid: a land node from the template at the placement (scale
// 1, angles (0, yaw, 0)), in the user-work slot.
void AddWallLand(Task* task) {
    AddWallSolidFrom(task, DesertLandTemplate(StageOf(task->objectWork), DesertData::WallLand));
}

void LoadBlockOrWall(Task* task, bool wall) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if (CheckRangeOutDefault(task) != 0) return;
    ObjectWork* o = task->objectWork;
    task->exec = &BlockWallExec;
    task->display = &BlockWallDisplay;
    task->destructor = wall ? &WallDestructor : &EmptyFunction;
    o->character = uint8_t(DesertStage::Compound);
    const uint8_t saved = GetSetObjectSavedByte(task);
    o->action = saved <= kPropGone ? saved : kPropGone;
    o->nextAction = kNoRequest;
    Counter(task) = 0;
    if (o->action == kPropGone) return;
    if (wall) AddWallLand(task);
    CollisionInit(task, wall ? &kWallShape : &kBlockShape, 1, kPropClass);
}

void StaffSpin(ObjectWork* o, float share) {
    const float turn = (vxCos(int32_t(uint32_t(uint16_t(o->ang.x)) * 256u)) * 0.2f + 1.0f) * float(o->ang.z) * share;
    o->ang.y = int32_t(o->ang.y + crt::FloatToInt(turn));
    o->ang.x = int32_t(o->ang.x + 1);
}

uint32_t StaffFrames(const ObjectWork* o) {
    const DesertStage stage = StageOf(o);
    const int32_t v = VariantOf(o);
    VxObject* tree = DesertTree(stage, DesertDataAt(DesertData::StaffBreak0, v));
    const VxMotion* motion = DesertMotion(stage, DesertDataAt(DesertData::StaffMotion0, v), tree);
    return motion != nullptr ? motion->frameCount : kStaffPlainFrames;
}

}  // namespace

bool BlastReached(const Task* task) { return task != nullptr && BlastPartner(task) != nullptr; }

void AddWallSolidFrom(Task* task, const VxObject* templ) {
    ObjectWork* o = task->objectWork;
    if (templ == nullptr || task->userWork != nullptr) return;
    LandObjectNode* n = AllocLandObject();
    if (n == nullptr) return;
    PlaceSolidNode(&n->node, templ, o);
    n->node.ang[0] = 0;
    n->node.ang[1] = o->ang.y;
    n->node.ang[2] = 0;
    n->node.scl[0] = n->node.scl[1] = n->node.scl[2] = 1.0f;
    n->user = 0;
    if (AddDynamicCollision(kWallLandAttribute, task, &n->node) != 0) {
        FreeLandObject(n);
        return;
    }
    task->userWork = reinterpret_cast<TaskUserWork*>(n);
}

// ---- TSUBO ----

void ObjectTsuboSands(Task* task) { LoadTsubo(task, DesertStage::Sands); }
void ObjectTsuboCompound(Task* task) { LoadTsubo(task, DesertStage::Compound); }

void TsuboExec(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if (CheckRangeOutDefault(task) != 0) return;
    ObjectWork* o = task->objectWork;
    TakeRequest(o);
    if (!BlastReached(task)) {
        CollisionRegister(task);
        return;
    }
    const bool sands = StageOf(o) == DesertStage::Sands;
    Shatter(o, sands ? DesertData::TsuboPieces0 : DesertDataAt(DesertData::TsuboPieces0, VariantOf(o)), kPotPieces);
    Sound(o, sands ? kSandsPotEffect : kCompoundPotEffect);
    // Gone for good: the placement loses its active and loaded bits.
    DestroySetObject(task);
    task->exec = &FreeTask;
}

void TsuboDisplay(Task* task) {
    const ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (o == nullptr || o->action != 0 || vxPushMatrix() == 0) return;
    const DesertStage stage = StageOf(o);
    const bool sands = stage == DesertStage::Sands;
    VxMatrix* m = vxCurrentMatrix();
    vxTranslate(m, o->pos.x, o->pos.y + (sands ? 0.0f : kRaised), o->pos.z);
    vxRotateY(m, o->ang.y);
    SelectTexlist(stage, DesertData::TsuboTexlist);
    const DesertData model = sands ? DesertData::TsuboModel0 : DesertDataAt(DesertData::TsuboModel0, VariantOf(o));
    DrawChunkOrBox(stage, model, sands ? 5.0f : 7.0f, sands ? 7.5f : 10.0f, sands ? 5.0f : 7.0f, kPotPlainColour);
    vxPopMatrix();
}

// ---- HAKO ----

void ObjectHako(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if (CheckRangeOutDefault(task) != 0) return;
    ObjectWork* o = task->objectWork;
    task->exec = &HakoExec;
    task->display = &HakoDisplay;
    task->destructor = &EmptyFunction;
    o->character = uint8_t(DesertStage::Sands);
    o->nextAction = kNoRequest;
    o->action = GetSetObjectSavedByte(task) != 0 ? kBoxBroken : kBoxIntact;
    CollisionInit(task, &kBoxShapes[o->action], 1, kPropClass);
}

void HakoExec(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if (CheckRangeOutDefault(task) != 0) return;
    ObjectWork* o = task->objectWork;
    TakeRequest(o);
    if (o->action != kBoxIntact) {
        CollisionRegister(task);
        return;
    }
    Task* by = BlastPartner(task);
    if (by == nullptr) {
        CollisionRegister(task);
        return;
    }
    by->objectWork->flags = uint16_t(by->objectWork->flags | kBlastHitFlag);
    Shatter(o, DesertData::HakoPieces, kBoxPieces, 16.0f);
    Sound(o, kBoxEffect);
    CollisionFree(task);
    CollisionInit(task, &kBoxShapes[1], 1, kPropClass);
    SetSaved(task, 1);
    o->action = kBoxBroken;
}

void HakoDisplay(Task* task) {
    const ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (o == nullptr || vxPushMatrix() == 0) return;
    VxMatrix* m = vxCurrentMatrix();
    vxTranslate(m, o->pos.x, o->pos.y, o->pos.z);
    vxRotateY(m, o->ang.y);
    SelectTexlist(DesertStage::Sands, DesertData::HakoTexlist);
    if (o->action == kBoxIntact) {
        DrawChunkOrBox(DesertStage::Sands, DesertData::HakoModel, 10.0f, 15.0f, 10.0f, kBoxPlainColour);
    } else {
        const uint32_t saved = VxDrawFlags;
        VxDrawFlags |= kPropDrawBits;
        DrawChunkOrBox(DesertStage::Sands, DesertData::HakoBrokenModel, 10.0f, 7.5f, 10.0f, kBoxPlainColour);
        VxDrawFlags = saved;
    }
    vxPopMatrix();
}

// ---- BLOCK and WALL ----

void ObjectBlock(Task* task) { LoadBlockOrWall(task, false); }
void ObjectWall(Task* task) { LoadBlockOrWall(task, true); }

void WallDestructor(Task* task) { FreeTaskLandObject(task); }

void BlockWallExec(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if (CheckRangeOutDefault(task) != 0) return;
    ObjectWork* o = task->objectWork;
    TakeRequest(o);
    if (o->action >= kPropGone) return;
    const bool wall = IsWall(task);
    if (o->action != kPropIntact) {
        uint32_t& counter = Counter(task);
        if (counter < (wall ? kWallCoolDown : kBlockCoolDown)) {
            ++counter;
            CollisionRegister(task);
            return;
        }
    }
    Task* by = BlastPartner(task);
    if (by == nullptr) {
        CollisionRegister(task);
        return;
    }
    const VxVector still = {0.0f, 0.0f, 0.0f};
    SpawnSmokePuff(&by->objectWork->pos, &still, kSmokeSize);
    Counter(task) = 0;
    const uint8_t next = uint8_t(o->action + 1);
    SetSaved(task, next);
    switch (o->action) {
        case kPropIntact: Sound(o, kCrackEffect); break;
        case kPropCracked:
            if (!wall) Shatter(o, DesertData::BlockPieces0, kBlockFirstPieces, 5.0f);
            Sound(o, kCrackEffect);
            break;
        default:
            if (wall) {
                Shatter(o, DesertDataAt(DesertData::WallPieces0, VariantOf(o)), kWallPieces);
                Sound(o, kWallFallEffect);
                FreeTaskLandObject(task);
            } else {
                Sound(o, kBlockFallEffect);
                Shatter(o, DesertData::BlockPieces1, kBlockSecondPieces, 5.0f);
            }
            break;
    }
    o->action = next;
    if (next == kPropGone) CollisionFree(task);
    else CollisionRegister(task);
}

void BlockWallDisplay(Task* task) {
    const ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (o == nullptr || o->action >= kPropGone || vxPushMatrix() == 0) return;
    const DesertStage stage = StageOf(o);
    VxMatrix* m = vxCurrentMatrix();
    vxTranslate(m, o->pos.x, o->pos.y + kRaised, o->pos.z);
    vxRotateY(m, o->ang.y);
    if (!IsWall(task)) {
        SelectTexlist(stage, DesertData::BlockTexlist);
        DrawChunkOrBox(stage, DesertDataAt(DesertData::BlockModel0, o->action), 25.0f, 25.0f, 25.0f, kBlockPlainColour);
    } else {
        const int32_t v = VariantOf(o);
        SelectTexlist(stage, DesertData::WallTexlist);
        DrawChunkOrBox(stage, DesertDataAt(DesertData::WallModel00, 3 * v + o->action), 25.0f, 25.0f, 7.0f,
                       kBlockPlainColour);
        if (o->action != kPropIntact) {
            VxObject* layer =
                DesertFinds(stage).ChunkNode(DesertDataAt(DesertData::WallLayer01, 2 * v + o->action - 1));
            if (layer != nullptr && layer->model != nullptr) vxDrawChunkModel(layer->chunkModel());
        }
    }
    vxPopMatrix();
}

// ---- STAFF ----

void ObjectStaff(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if (CheckRangeOutDefault(task) != 0) return;
    ObjectWork* o = task->objectWork;
    task->exec = &StaffExec;
    task->display = &StaffDisplay;
    task->destructor = &EmptyFunction;
    o->character = uint8_t(DesertStage::Compound);
    o->nextAction = 0;
    Counter(task) = 0;
    o->ang.x = crt::FloatToInt(float(crt::rand()) / 32768.0f * 65536.0f);
    if (GetSetObjectSavedByte(task) != 0) {
        o->action = kStaffBreaking;
        return;
    }
    o->action = kStaffSpinning;
    const VxVector target = {o->pos.x, o->pos.y + kStaffTargetHeight, o->pos.z};
    CreateBreakablePart(task, &target);
    CollisionInit(task, &kStaffShape, 1, kPropClass);
}

void StaffExec(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if (CheckRangeOutDefault(task) != 0) return;
    ObjectWork* o = task->objectWork;
    if (o->action == kStaffSpinning) {
        StaffSpin(o, 1.0f);
        if (o->nextAction == 0) {
            CollisionRegister(task);
            return;
        }
        const VxVector lift = kStaffPieceLift;
        Shatter(o, DesertDataAt(DesertData::StaffPieces0, VariantOf(o)), kStaffPieces, lift, kStaffPieceSpeed,
                kStaffPieceSpin, o->pos);
        Sound(o, kStaffEffect);
        SetSaved(task, 1);
        CollisionFree(task);
        o->nextAction = 0;
        o->action = kStaffBreaking;
        Counter(task) = 0;
        return;
    }
    // Breaking: the spin winds down over the breaking motion.
    const uint32_t frames = StaffFrames(o);
    uint32_t& frame = Counter(task);
    if (frame + 1 >= frames) return;
    StaffSpin(o, float(frames - frame) / float(frames));
    ++frame;
}

void StaffDisplay(Task* task) {
    const ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (o == nullptr || vxPushMatrix() == 0) return;
    const DesertStage stage = StageOf(o);
    const int32_t v = VariantOf(o);
    VxMatrix* m = vxCurrentMatrix();
    vxTranslate(m, o->pos.x, o->pos.y, o->pos.z);
    vxRotateY(m, o->ang.y);
    SelectTexlist(stage, DesertData::StaffTexlist);
    if (o->action == kStaffSpinning) {
        DrawChunkOrBox(stage, DesertDataAt(DesertData::StaffMast0, v), 10.0f, 25.0f, 10.0f, kStaffPlainColour);
    } else {
        VxObject* tree = DesertTree(stage, DesertDataAt(DesertData::StaffBreak0, v));
        const VxMotion* motion = DesertMotion(stage, DesertDataAt(DesertData::StaffMotion0, v), tree);
        if (motion != nullptr) vxDrawMotion(motion, tree, float(TaskSpareWord32(task, 0)));
        else DrawChunkOrBox(stage, DesertDataAt(DesertData::StaffBreak0, v), 10.0f, 5.0f, 10.0f, kStaffPlainColour);
    }
    vxPopMatrix();
}

}  // namespace desertprops
