// Stage 16's scenery and the functions its objects share: see scenery.h.
#include "src/stg16/scenery.h"

#include <cmath>
#include <cstring>

#include "platform/crt.h"
#include "platform/layout.h"
#include "port/vx_chunk.h"
#include "port/vx_immediate.h"
#include "port/vx_object.h"
#include "src/boss/common/boss_land_object.h"
#include "src/boss/common/scaled_draw.h"
#include "src/camera/camera.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/stage_data.h"
#include "src/kernel/world_freeze.h"
#include "src/land/c_colli.h"
#include "src/land/land.h"
#include "src/land/landcoll.h"
#include "src/object/minimal.h"
#include "src/object/o_carry.h"
#include "src/object/o_lens_flare.h"
#include "src/object/set.h"
#include "src/player/player.h"
#include "src/player/player_service.h"
#include "src/sound/sound.h"
#include "src/stagecommon/solid_template.h"
#include "src/stagecommon/stage_helpers.h"
#include "src/stg16/stg16_data.h"
#include "src/stg16/stg16_level.h"

Task* Stg16FlareRegistry[kStg16FlareSlots] = {};

namespace {

constexpr int32_t kSceneryClass16 = 4;
constexpr uint16_t kNearFlag16 = 0x100;
constexpr uint32_t kBoardSolidAttributes = 0x40000001u;
constexpr uint32_t kPoleSolidAttributes = 1u;
constexpr uint32_t kSceneryDrawBits16 = 0x2400u;
constexpr float kPoleNearFactor = 100.6382f;
constexpr float kNearMargin16 = 10.0f;
constexpr int32_t kBoardLooks = 3;
constexpr int32_t kFlagAnimations = 2;
constexpr float kBoneFloorRestitution = 0.39f;
constexpr float kBoneAnimalRise = 3.0f;
constexpr int32_t kCarriableKind16 = 10;
// The bone's three bodies: its middle and its two knobs.
constexpr CollisionShape kBoneShapes16[3] = {
    {0, kShapeCylinder, 0x70, 0, 0x2400, {0.0f, 2.0f, 0.0f}, 2.0f, 6.0f, 0.0f, 0, 0, 0x4000},
    {0, kShapeSphere, 0x70, 0, 0x2400, {-7.0f, 2.0f, 0.0f}, 2.5f, 0.0f, 0.0f, 0, 0, 0},
    {0, kShapeSphere, 0x70, 0, 0x2400, {7.0f, 2.0f, 0.0f}, 2.5f, 0.0f, 0.0f, 0, 0, 0},
};

uint32_t& ExtraWord(Task* task) { return TaskSpareWord32(task, 1); }

// Sets or clears the near flag.
void MarkNear(ObjectWork* o, bool near) {
    o->flags = near ? uint16_t(o->flags | kNearFlag16) : uint16_t(o->flags & ~kNearFlag16);
}

// The model drawn, or a plain box of the given half sizes standing on the
// origin.
void ChunkOrPlain(VxChunkModel* model, float hx, float hy, float hz, uint32_t colour) {
    if (model != nullptr) {
        vxDrawChunkModel(model);
        return;
    }
    vxTranslate(vxCurrentMatrix(), 0.0f, hy, 0.0f);
    vxDrawPlainBox3D(hx, hy, hz, colour);
}

void ChunkOrPlainScaled(VxChunkModel* model, const VxVector& scale, float hx, float hy, float hz, uint32_t colour) {
    if (model != nullptr) {
        DrawChunkModelScaled(&scale, model);
        return;
    }
    vxScale(vxCurrentMatrix(), scale.x, scale.y, scale.z);
    ChunkOrPlain(nullptr, hx, hy, hz, colour);
}

// |v| as an index: the integer part of the size, NaN and huge values as 0.
uint32_t AbsIndex(float v) {
    const int32_t i = crt::FloatToInt(std::fabs(v));
    return i < 0 ? 0u : uint32_t(i);
}

// ---- The flags ----

// The chunk model of frame `frame` of animation `animation` of the set.
VxChunkModel* FlagFrameModel(Stg16Data set, int32_t animation, int32_t frame) {
    StageItemFinds<Stg16Data>& finds = Stg16Finds();
    constexpr uint32_t kCount = uint32_t(kFlagAnimations * kFlagFrames);
    const auto* table = static_cast<const Ref32<VxObject>*>(finds.Record(set, kCount * sizeof(Ref32<VxObject>)));
    if (table == nullptr) return nullptr;
    const VxObject* node = table[animation * kFlagFrames + frame].get();
    if (node == nullptr) return nullptr;
    auto* model = static_cast<VxChunkModel*>(node->model.get());
    if (finds.Overridden(set) != nullptr) return model;
    if (!InsideDataModule(node, sizeof(VxObject)) || model == nullptr ||
        !InsideDataModule(model, sizeof(VxChunkModel))) {
        finds.SayMissing(set, " has a frame outside the data module: a plain flag stands in\n");
        return nullptr;
    }
    return model;
}

void LoadFlag(Task* task, TaskCallback display) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if (CheckRangeOutDefault(task) != 0) return;
    task->display3 = display;
    task->exec = CheckRangeOutExec;
    ExtraWord(task) = uint32_t(crt::rand() % kFlagFrames);
}

void DrawFlag(Task* task, Stg16Data set) {
    const ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (o == nullptr || vxPushMatrix() == 0) return;
    VxMatrix* m = vxCurrentMatrix();
    vxTranslate(m, o->pos.x, o->pos.y, o->pos.z);
    vxRotateY(m, o->ang.y);
    vxRotateX(m, o->ang.x);
    const int32_t frame = FlagFrame(ExtraWord(task), StageFrameCounter);
    ChunkOrPlain(FlagFrameModel(set, o->ang.z & 1, frame), 10.0f, 6.0f, 0.5f, kFlagPlainColour16);
    vxPopMatrix();
}

void FlagDisplay16(Task* task) { DrawFlag(task, Stg16Data::FlagFrames); }
void FlagLowDisplay16(Task* task) { DrawFlag(task, Stg16Data::FlagLowFrames); }

// ---- The lens flares ----

bool Registered(const Task* task) {
    for (Task* slot : Stg16FlareRegistry)
        if (slot == task) return true;
    return false;
}

void FlareDestructor16(Task* task) {
    for (Task*& slot : Stg16FlareRegistry)
        if (slot == task) slot = nullptr;
}

void FlareDisplay16(Task* task) {
    const ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (o == nullptr) return;
    // On the lower floor the flares show only near the column.
    if (const ObjectWork* p = PlayerObjectWorks[0]) {
        const float dx = p->pos.x - kFlareCentreX, dz = p->pos.z - kFlareCentreZ;
        if (p->pos.y < kStg16LevelHeight && dx * dx + dz * dz > kFlareNearSquared) return;
    }
    if ((o->ang.x & 1) != 0 && IsNearestFlare(task) == 0) return;
    DrawLensFlare(&o->pos);
}

// ---- The boards and the pole ----

void BoardExec16(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    Stg16LevelOrRangeGone(task);
}

void BoardDisplay16(Task* task) {
    const ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (o == nullptr || vxPushMatrix() == 0) return;
    VxMatrix* m = vxCurrentMatrix();
    vxTranslate(m, o->pos.x, o->pos.y, o->pos.z);
    vxRotateZ(m, o->ang.z);
    vxRotateX(m, o->ang.x);
    vxRotateY(m, o->ang.y);
    if ((crt::FloatToInt(o->scale.y) & 1) != 0) vxRotateX(m, -0x4000);  // lying flat
    static constexpr Stg16Data kLooks[kBoardLooks] = {Stg16Data::Board0, Stg16Data::Board1, Stg16Data::Board2};
    const VxVector scale = {o->scale.x + 1.0f, o->scale.x + 1.0f, 1.0f};
    ChunkOrPlainScaled(Stg16ChunkModel(kLooks[AbsIndex(o->scale.z) % kBoardLooks]), scale, 10.0f, 7.0f, 0.5f,
                       kBoardPlainColour16);
    vxPopMatrix();
}

VxVector SolidBoardScale(const ObjectWork* o) { return {o->scale.x + 1.0f, o->scale.x + 1.0f, 1.0f}; }
VxVector PoleScale(const ObjectWork* o) { return {o->scale.x + 1.0f, o->scale.y + 1.0f, o->scale.x + 1.0f}; }

void SolidBoardExec16(Task* task) {
    if (task == nullptr || task->objectWork == nullptr || Stg16LevelOrRangeGone(task)) return;
    const LandObjectNode* n = TaskLandObject(task);
    const float radius = n != nullptr ? LandModelRadius(&n->node) : 0.0f;
    MarkNear(task->objectWork, IsPlayerNearPoint(&task->objectWork->pos, radius + kNearMargin16) != 0);
}

void SolidBoardDisplay16(Task* task) {
    const ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (o == nullptr || vxPushMatrix() == 0) return;
    VxMatrix* m = vxCurrentMatrix();
    vxTranslate(m, o->pos.x, o->pos.y, o->pos.z);
    vxRotateZ(m, o->ang.z);
    vxRotateY(m, o->ang.y);
    vxRotateX(m, o->ang.x);
    const uint32_t saved = VxDrawFlags;
    VxDrawFlags |= kSceneryDrawBits16;
    const Stg16Data look = (AbsIndex(o->scale.z) & 1) != 0 ? Stg16Data::SolidBoard1 : Stg16Data::SolidBoard0;
    ChunkOrPlainScaled(Stg16ChunkModel(look), SolidBoardScale(o), 10.0f, 7.0f, 1.0f, kBoardPlainColour16);
    VxDrawFlags = saved;
    vxPopMatrix();
}

void PoleExec16(Task* task) {
    if (task == nullptr || task->objectWork == nullptr || Stg16LevelOrRangeGone(task)) return;
    const ObjectWork* o = task->objectWork;
    const float reach = (o->scale.y + 1.0f) * kPoleNearFactor * (o->scale.x + 1.0f) + kNearMargin16;
    MarkNear(task->objectWork, IsPlayerNearPoint(&o->pos, reach) != 0);
}

void PoleDisplay16(Task* task) {
    const ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (o == nullptr || vxPushMatrix() == 0) return;
    VxMatrix* m = vxCurrentMatrix();
    vxTranslate(m, o->pos.x, o->pos.y, o->pos.z);
    vxRotateY(m, o->ang.y);
    ChunkOrPlainScaled(Stg16ChunkModel(Stg16Data::Pole), PoleScale(o), 2.0f, 50.0f, 2.0f, kPolePlainColour16);
    vxPopMatrix();
}

// ---- The fan ----

bool PlayerWithin(int32_t player, const VxVector& at, float reach) {
    const ObjectWork* p = PlayerObjectWorks[player];
    if (p == nullptr) return false;
    const float dx = p->pos.x - at.x, dy = p->pos.y - at.y, dz = p->pos.z - at.z;
    return dx * dx + dy * dy + dz * dz < reach * reach;
}

void FanExec16(Task* task) {
    if (task == nullptr || task->objectWork == nullptr || Stg16LevelOrRangeGone(task)) return;
    const ObjectWork* o = task->objectWork;
    if (PlayerWithin(0, o->pos, kFanHearing) || (TwoPlayerMode != 0 && PlayerWithin(1, o->pos, kFanHearing)))
        PlaySoundEffectTimedOnTask(task, kFanSound, kFanVolume, kFanSoundFrames);
    ExtraWord(task) += uint32_t(o->ang.z);
}

// The frame and the blades' common placing; false when the stack is full.
bool PushFan(const ObjectWork* o) {
    if (vxPushMatrix() == 0) return false;
    VxMatrix* m = vxCurrentMatrix();
    vxTranslate(m, o->pos.x, o->pos.y, o->pos.z);
    vxRotateY(m, o->ang.y);
    vxRotateX(m, o->ang.x);
    return true;
}

VxVector FanScale(const ObjectWork* o) { return {o->scale.y + 1.0f, o->scale.y + 1.0f, o->scale.z + 1.0f}; }
bool SecondFanLook(const ObjectWork* o) { return (AbsIndex(o->scale.x) & 1) != 0; }

void FanFrameDisplay16(Task* task) {
    const ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (o == nullptr || !PushFan(o)) return;
    const Stg16Data frame = SecondFanLook(o) ? Stg16Data::FanFrame1 : Stg16Data::FanFrame0;
    ChunkOrPlainScaled(Stg16ChunkModel(frame), FanScale(o), 3.0f, 3.0f, 3.0f, kFanPlainColour16);
    vxPopMatrix();
}

void FanBladesDisplay16(Task* task) {
    const ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (o == nullptr || !PushFan(o)) return;
    vxRotateZ(vxCurrentMatrix(), int32_t(ExtraWord(task)));
    const Stg16Data blades = SecondFanLook(o) ? Stg16Data::FanBlades1 : Stg16Data::FanBlades0;
    VxChunkModel* model = Stg16ChunkModel(blades);
    if (model != nullptr) {
        const VxVector scale = FanScale(o);
        DrawChunkModelScaled(&scale, model);
    } else {
        // Two crossed plain blades.
        const VxVector s = FanScale(o);
        vxScale(vxCurrentMatrix(), s.x, s.y, s.z);
        vxDrawPlainBox3D(12.0f, 1.5f, 0.5f, kFanPlainColour16);
    }
    vxPopMatrix();
}

// ---- The bone ----

void BoneFirstCarried(Task* task) {
    SetObjectSlot* slot = task->setEntry;
    if (slot == nullptr || slot->savedByte != 0) return;
    slot->savedByte = 1;
    const uint8_t code = task->objectWork->character;
    if (code <= 15) return;
    if (crt::Rand01() < BoneAnimalChance(code)) {
        const VxVector& p = task->objectWork->pos;
        SpawnMinimal((code & 0x0F) % 3, p.x, p.y + kBoneAnimalRise, p.z);
    }
}

void BoneExec16(Task* task) {
    if (task == nullptr || task->objectWork == nullptr || Stg16LevelOrRangeGone(task)) return;
    ObjectWork* o = task->objectWork;
    if ((o->flags & kObjectFlagHeld) != 0) {
        const int32_t carrier = GetPlayerCarrying(task);
        if (carrier >= 0 && carrier < kPlayerSlotCount && PlayerObjectWorks[carrier] != nullptr) {
            o->ang.y = 0x4000 - PlayerObjectWorks[carrier]->ang.y;
            BoneFirstCarried(task);
        }
    }
    if (task->auxWork != nullptr) UpdateObjectMoveWork(task);
}

void BoneDisplay16(Task* task) {
    const ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (o == nullptr || vxPushMatrix() == 0) return;
    VxMatrix* m = vxCurrentMatrix();
    vxTranslate(m, o->pos.x, o->pos.y, o->pos.z);
    vxRotateY(m, o->ang.y);
    ChunkOrPlain(Stg16ChunkModel(Stg16Data::Bone), 8.0f, 1.5f, 1.5f, kBonePlainColour16);
    vxPopMatrix();
}

void BoneDestructor16(Task* task) {
    if (task == nullptr) return;
    FreeObjectMoveWork(task);
    task->auxWork = nullptr;
}

}  // namespace

// ---- The shared functions ----

VxChunkModel* Stg16ChunkModel(Stg16Data item) {
    const VxObject* node = Stg16Finds().ChunkNode(item);
    return node != nullptr ? static_cast<VxChunkModel*>(node->model.get()) : nullptr;
}

const VxObject* Stg16SolidTemplate(Stg16Data item) { return FindSolidTemplate(Stg16Finds(), int32_t(item)); }

LandObjectNode* Stg16AddSolid(Task* task, const VxObject* templ, const VxAngle3& angles, const VxVector& scale,
                              uint32_t attributes) {
    if (task == nullptr || task->objectWork == nullptr || templ == nullptr || task->userWork != nullptr) return nullptr;
    LandObjectNode* n = AllocLandObject();
    if (n == nullptr) {
        StageDataSayOnce("stage 16: no free land node; an object stands without its solid\n");
        return nullptr;
    }
    PlaceSolidNode(&n->node, templ, task->objectWork);
    n->node.ang[0] = angles.x;
    n->node.ang[1] = angles.y;
    n->node.ang[2] = angles.z;
    n->node.scl[0] = scale.x;
    n->node.scl[1] = scale.y;
    n->node.scl[2] = scale.z;
    n->user = 0;
    if (AddDynamicCollision(attributes, task, &n->node) != 0) {
        FreeLandObject(n);  // the dynamic list is full: no solid
        return nullptr;
    }
    task->userWork = reinterpret_cast<TaskUserWork*>(n);
    return n;
}

const CollisionShape* Stg16Shapes(Stg16Data item, const CollisionShape* builtIn, int32_t count) {
    if (count <= 0) return builtIn;
    const void* record = Stg16Finds().Record(item, uint32_t(count) * sizeof(CollisionShape));
    return record != nullptr ? static_cast<const CollisionShape*>(record) : builtIn;
}

void DrawModelScaled(VxChunkModel* model, float s) {
    if (model != nullptr) DrawChunkModelUniformScaled(model, s);
}

void DrawModelScaledTinted(int32_t argb, VxChunkModel* model, float s) {
    if (model == nullptr) return;
    const VxVector scale = {s, s, s};
    DrawChunkModelScaledTinted(&scale, argb, model);
}

int32_t IsOnScreenForRocks(const VxVector* point) {
    if (point == nullptr) return 0;
    VxVector view;
    vxMatrixTransform(vxCurrentMatrix(), &view, point, 0);
    float x = 0.0f, y = 0.0f;
    if (ProjectViewPointToScreen(&view, &x, &y) == 0) return 0;
    if (!(view.z > -450.0f && view.z < -15.0f)) return 0;
    return std::fabs(x) < 280.0f && y >= -200.0f && y < 160.0f ? 1 : 0;
}

int32_t IsNearestFlare(const Task* flare) {
    if (flare == nullptr || flare->objectWork == nullptr) return 0;
    const int32_t view = CurrentViewportIndex == 1 ? 1 : 0;
    const CameraState* camera = CameraStates[view];
    if (camera == nullptr) return 1;
    auto squared = [&](const VxVector& p) {
        const float dx = p.x - camera->eye.x, dy = p.y - camera->eye.y, dz = p.z - camera->eye.z;
        return dx * dx + dy * dy + dz * dz;
    };
    const float mine = squared(flare->objectWork->pos);
    for (const Task* other : Stg16FlareRegistry) {
        if (other == nullptr || other == flare || other->objectWork == nullptr) continue;
        if (squared(other->objectWork->pos) < mine) return 0;
    }
    return 1;
}

// ---- The loaders ----

void ObjectLensFlare16(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    task->exec = &EmptyFunction;
    task->display3 = &FlareDisplay16;
    task->destructor = &FlareDestructor16;
    if ((task->objectWork->ang.x & 1) == 0 || Registered(task)) return;
    for (Task*& slot : Stg16FlareRegistry) {
        if (slot != nullptr) continue;
        slot = task;
        return;
    }
}

void ObjectFlag16(Task* task) { LoadFlag(task, &FlagDisplay16); }
void ObjectFlagLow16(Task* task) { LoadFlag(task, &FlagLowDisplay16); }

void ObjectBoard16(Task* task) {
    if (task == nullptr || task->objectWork == nullptr || Stg16LevelOrRangeGone(task)) return;
    task->exec = &BoardExec16;
    task->display = &BoardDisplay16;
}

void ObjectBoard2_16(Task* task) {
    if (task == nullptr || task->objectWork == nullptr || Stg16LevelOrRangeGone(task)) return;
    task->exec = &SolidBoardExec16;
    task->display = &SolidBoardDisplay16;
    task->destructor = &FreeTaskLandObject;
    const ObjectWork* o = task->objectWork;
    Stg16AddSolid(task, Stg16SolidTemplate(Stg16Data::SolidBoardSolid), o->ang, SolidBoardScale(o),
                  kBoardSolidAttributes);
}

void ObjectPole16(Task* task) {
    if (task == nullptr || task->objectWork == nullptr || Stg16LevelOrRangeGone(task)) return;
    task->exec = &PoleExec16;
    task->display = &PoleDisplay16;
    task->destructor = &FreeTaskLandObject;
    const ObjectWork* o = task->objectWork;
    Stg16AddSolid(task, Stg16SolidTemplate(Stg16Data::PoleSolid), VxAngle3{0, o->ang.y, 0}, PoleScale(o),
                  kPoleSolidAttributes);
}

void ObjectFan16(Task* task) {
    if (task == nullptr || task->objectWork == nullptr || Stg16LevelOrRangeGone(task)) return;
    task->exec = &FanExec16;
    task->display = &FanFrameDisplay16;
    task->display3 = &FanBladesDisplay16;
    ExtraWord(task) = 0;
}

void ObjectBone16(Task* task) {
    if (task == nullptr || task->objectWork == nullptr || Stg16LevelOrRangeGone(task)) return;
    ObjectWork* o = task->objectWork;
    task->exec = &BoneExec16;
    task->display = &BoneDisplay16;
    task->destructor = &BoneDestructor16;
    o->character = uint8_t(o->ang.z & 0xFF);
    if (task->velocityWork != nullptr) SetObjectContactKind(o, kCarriableKind16);
    if (ObjectMoveWork* w = AllocObjectMoveWork(&o->pos)) {
        w->floorRestitution = kBoneFloorRestitution;
        w->flags |= kCarryMayRest;
        if (task->auxWork != nullptr) FreeTaskWorkSlot(task, &task->auxWork);
        task->auxWork = reinterpret_cast<TaskAuxWork*>(w);
    }
    CollisionInit(task, Stg16Shapes(Stg16Data::BoneShapes, kBoneShapes16, 3), 3, kSceneryClass16);
}
