// Common object set-up: see comobj.h.
#include "src/object/comobj.h"

#include <cmath>
#include <cstring>

#include "port/vx_chunk.h"
#include "port/vx_mesh.h"
#include "port/vx_texlist.h"
#include "src/land/c_colli.h"
#include "src/object/enemy_work.h"
#include "src/land/land.h"
#include "src/kernel/memory.h"
#include "src/player/player_service.h"
#include "src/object/set.h"
#include "src/kernel/stage_data.h"
#include "src/kernel/vx_sortqueue.h"
#include "src/kernel/say_once.h"

namespace {

constexpr const char* kComObjSource = "comobj";

// The collision box's one shape: kind 12, class mask 0x70, flags 0x0044A000, sizes 1, 0, 0.
const CollisionShape kCollisionBoxShape = {12, 0, 0x70, 0, 0x0044A000u, {0.0f, 0.0f, 0.0f}, 1.0f, 0.0f, 0.0f, 0, 0, 0};

bool ParentBeingFreed(const Task* task) { return task->parent != nullptr && task->parent->exec == &FreeTask; }

// The range check of set-up and exec: 1 when the object was told to unload.
int32_t RangeCheck(Task* task) {
    const float range = task->setEntry != nullptr ? task->setEntry->unloadRangeSquared : kSetUnloadRangeSquared;
    return CheckRangeOut(task, range);
}

void DrawWithMaterial(const Task* task, bool mesh) {
    const uint32_t saved = VxDrawFlags;
    if ((task->objectWork->action & kComObjExtraMaterial) != 0) VxDrawFlags |= kComObjMaterialFlags;
    if (mesh) epDrawModel(reinterpret_cast<VxMeshModel*>(task->velocityWork));
    else vxDrawChunkModel(reinterpret_cast<VxChunkModel*>(task->velocityWork));
    VxDrawFlags = saved;
}

void Display(Task* task, bool full, bool mesh) {
    ObjectWork* work = task->objectWork;
    if (work == nullptr || task->velocityWork == nullptr) return;
    if (task->auxWork != nullptr) vxSetTexlist(reinterpret_cast<VxTexlist*>(task->auxWork));
    if (!vxPushMatrix()) return;
    vxTranslateTop(&work->pos);
    VxMatrix* m = vxCurrentMatrix();
    if (full && (work->action & kComObjFullRotation) != 0) {
        vxRotateZ(m, work->ang.z);
        vxRotateX(m, work->ang.x);
    }
    vxRotateY(m, work->ang.y);
    if (full) DrawWithMaterial(task, mesh);
    else if (mesh) epDrawModel(reinterpret_cast<VxMeshModel*>(task->velocityWork));
    else vxDrawChunkModel(reinterpret_cast<VxChunkModel*>(task->velocityWork));
    vxPopMatrix();
}

LandObjectRecord* LandObjectRecordOf(const Task* task) { return reinterpret_cast<LandObjectRecord*>(task->userWork); }

const LandCollisionModel* CollisionModelOf(const LandObjectRecord* record) { return LandModelOf(&record->object); }

// Land set-up shared by the land helpers; false when out of range or without memory.
bool SetupLand(Task* task, const LandTemplate* templ, uint32_t flags, uint32_t extraAttributes) {
    ObjectWork* work = task->objectWork;
    if (work == nullptr || templ == nullptr) return false;
    if ((flags & kComObjRangeCheck) != 0 && RangeCheck(task) != 0) return false;
    auto* record = static_cast<LandObjectRecord*>(AllocTagged(sizeof(LandObjectRecord), kComObjSource, 412));
    if (record == nullptr) return false;
    std::memset(record, 0, sizeof *record);
    task->userWork = reinterpret_cast<TaskUserWork*>(record);
    record->object = templ->object;
    record->word = templ->word;
    record->object.flags = (templ->object.flags & ~3u) | 0x10u;
    record->object.child = nullptr;
    record->object.sibling = nullptr;
    record->object.pos[0] = work->pos.x;
    record->object.pos[1] = work->pos.y;
    record->object.pos[2] = work->pos.z;
    const bool full = (flags & kComObjFullRotation) != 0;
    record->object.ang[0] = full ? work->ang.x : 0;
    record->object.ang[1] = work->ang.y;
    record->object.ang[2] = full ? work->ang.z : 0;
    const LandCollisionModel* model = CollisionModelOf(record);
    record->attributes = LandObjectAttributes(model != nullptr ? model->radius : 0.0f) | extraAttributes;
    if ((work->action & kComObjLandFollowsNearness) == 0)
        AddDynamicCollision(record->attributes, task, &record->object);
    VxMatrix m;
    vxIdentityMatrix(&m);
    vxTranslate(&m, work->pos.x, work->pos.y, work->pos.z);
    if (full) {
        vxRotateZ(&m, work->ang.z);
        vxRotateY(&m, work->ang.y);
        vxRotateX(&m, work->ang.x);
    } else {
        vxRotateY(&m, work->ang.y);
    }
    const VxVector centre = model != nullptr ? model->centre : VxVector{0.0f, 0.0f, 0.0f};
    vxMatrixTransform(&m, &record->worldCentre, &centre, 0);
    work->action = static_cast<uint8_t>(flags);
    task->exec = &LandObjectExec;
    task->destructor = &ReleaseLandObject;
    return true;
}

// The preset land objects' state: extra material flags and the range check.
constexpr uint32_t kPresetLandFlags = kComObjExtraMaterial | kComObjRangeCheck;

// The data's land object texture list when every entry it names is loaded; else
// an empty list, with which the objects draw untextured (a list whose entries
// still hold global indexes must not reach the texture binding).
VxTexlist* PresetLandTexlist() {
    static VxTexlist empty = {nullptr, 0};
    auto* list = static_cast<VxTexlist*>(FindCommonObjectData(CommonObjectData::LandObjectTexlist, sizeof(VxTexlist)));
    if (list == nullptr || list->count == 0) return &empty;
    size_t size = 0;
    const uint8_t* base = DataModuleImage(&size);
    const uintptr_t b = reinterpret_cast<uintptr_t>(base), t = reinterpret_cast<uintptr_t>(list->textures.get());
    if (t < b || t - b > size || (size - (t - b)) / sizeof(VxTexName) < list->count) return &empty;
    const uintptr_t first = reinterpret_cast<uintptr_t>(vxTextureTable);
    const uintptr_t end = first + sizeof(VxTexTableEntry) * kVxTextureTableSize;
    for (uint32_t i = 0; i < list->count; ++i) {
        const uintptr_t e = reinterpret_cast<uintptr_t>(list->textures[i].entry.get());
        if (e == 0) continue;
        if (vxTextureTable == nullptr || e < first || e >= end || (e - first) % sizeof(VxTexTableEntry) != 0)
            return &empty;
    }
    return list;
}

void DisplayLand(Task* task, bool full) {
    ObjectWork* work = task->objectWork;
    LandObjectRecord* record = LandObjectRecordOf(task);
    if (work == nullptr || record == nullptr || record->model == nullptr) return;
    if (record->texlist != nullptr) vxSetTexlist(record->texlist);
    if (!vxPushMatrix()) return;
    vxTranslateTop(&work->pos);
    VxMatrix* m = vxCurrentMatrix();
    if (full && (work->action & kComObjFullRotation) != 0) {
        vxRotateZ(m, work->ang.z);
        vxRotateY(m, work->ang.y);
        vxRotateX(m, work->ang.x);
    } else {
        vxRotateY(m, work->ang.y);
    }
    const uint32_t saved = VxDrawFlags;
    if (full && (work->action & kComObjExtraMaterial) != 0) VxDrawFlags |= kComObjMaterialFlags;
    epDrawModel(record->model);
    VxDrawFlags = saved;
    vxPopMatrix();
}

}  // namespace

// ---- Simple objects ---------------------------------------------------------------

int32_t SetupComObject(uint32_t flags, Task* task, VxTexlist* texlist, VxChunkModel* model,
                       const CollisionShape* shapes, int32_t count) {
    if (task == nullptr || task->objectWork == nullptr) return 0;
    if ((flags & kComObjRangeCheck) != 0 && RangeCheck(task) != 0) return 0;
    task->objectWork->action = static_cast<uint8_t>(flags);
    if (texlist != nullptr && model != nullptr)
        task->display = (flags & ~static_cast<uint32_t>(kComObjRangeCheck)) != 0 ? &ComObjDisplay : &ComObjDisplayY;
    // The two slots hold the model and the texture list, not work records: the
    // destructor clears them before FreeTask frees the slots.
    task->velocityWork = reinterpret_cast<PlayerVelocityWork*>(model);
    task->auxWork = reinterpret_cast<TaskAuxWork*>(texlist);
    task->exec = &ComObjExec;
    task->destructor = &ComObjDestructor;
    if (shapes != nullptr && count > 0) CollisionInit(task, shapes, count, 4);
    return 1;
}

void ComObjExec(Task* task) {
    if (ParentBeingFreed(task)) return;
    ObjectWork* work = task->objectWork;
    if (work == nullptr) return;
    if ((work->action & kComObjRangeCheck) != 0 && RangeCheck(task) != 0) return;
    if (work->spare == 0 && work->collision != nullptr) CollisionRegister(task);
}

void ComObjDisplay(Task* task) { Display(task, true, false); }
void ComObjDisplayY(Task* task) { Display(task, false, false); }
void ComObjDisplayMesh(Task* task) { Display(task, true, true); }
void ComObjDisplayMeshY(Task* task) { Display(task, false, true); }
void ComObjectMeshDisplay(Task* task) { Display(task, true, true); }

void ComObjDestructor(Task* task) {
    task->velocityWork = nullptr;
    task->auxWork = nullptr;
}

Task* CreateChildCollisionObject(Task* parent, const CollisionShape* shapes, int32_t count, uint32_t flags) {
    Task* child = CreateChildTask(kTaskWorkObject, &ComObjExec, parent);
    if (child == nullptr) return nullptr;
    SetupComObject(flags & ~static_cast<uint32_t>(kComObjRangeCheck), child, nullptr, nullptr, shapes, count);
    return child;
}

// ---- Land objects ---------------------------------------------------------------------

uint32_t LandObjectAttributes(float radius) {
    const float r = radius + 15.0f;
    if (r > 200.0f) return 0x00000001u;
    if (r > 100.0f) return 0x20000001u;
    if (r > 30.0f) return 0x40000001u;
    return 0x60000001u;
}

int32_t SetupLandObject(Task* task, VxTexlist* texlist, VxMeshModel* model, const CollisionShape* shapes, int32_t count,
                        const LandTemplate* templ, uint32_t flags) {
    if (task == nullptr || !SetupLand(task, templ, flags, 0)) return 0;
    if (texlist != nullptr && model != nullptr) {
        task->display = flags != 0 ? &LandObjectDisplay : &LandObjectDisplayY;
        LandObjectRecordOf(task)->texlist = texlist;
        LandObjectRecordOf(task)->model = model;
    }
    if (shapes != nullptr && count > 0) CollisionInit(task, shapes, count, 4);
    return 1;
}

int32_t AttachLandObject(Task* task, const VxObject* node, uint32_t flags, uint32_t extraAttributes) {
    if (task == nullptr || task->objectWork == nullptr || node == nullptr) return 0;
    const TaskCallback exec = task->exec;
    const TaskCallback display = task->display;
    const uint8_t action = task->objectWork->action;
    LandTemplate templ{};
    templ.object = *node;
    if (!SetupLand(task, &templ, flags & ~static_cast<uint32_t>(kComObjRangeCheck), extraAttributes)) return 0;
    task->exec = exec;
    task->display = display;
    task->objectWork->action = action;
    return 1;
}

Task* CreateChildLandObject(uint32_t flags, Task* parent, const LandTemplate* templ) {
    if (parent == nullptr || parent->objectWork == nullptr) return nullptr;
    Task* child = CreateChildTask(kTaskWorkObject | kTaskWorkAux, &LandObjectExec, parent);
    if (child == nullptr) return nullptr;
    child->objectWork->pos = parent->objectWork->pos;
    child->objectWork->ang = parent->objectWork->ang;
    child->objectWork->scale = parent->objectWork->scale;
    SetupLand(child, templ, flags & ~static_cast<uint32_t>(kComObjRangeCheck), 0);
    return child;
}

Task* CreateChildLandObjectEx(Task* parent, const LandTemplate* templ, uint32_t extraAttributes) {
    if (parent == nullptr || parent->objectWork == nullptr) return nullptr;
    Task* child = CreateChildTask(kTaskWorkObject | kTaskWorkAux, &LandObjectExec, parent);
    if (child == nullptr) return nullptr;
    child->objectWork->pos = parent->objectWork->pos;
    child->objectWork->ang = parent->objectWork->ang;
    child->objectWork->scale = parent->objectWork->scale;
    SetupLand(child, templ, 0, extraAttributes);
    return child;
}

const LandTemplate* FindLandTemplate(bool cylinder) {
    const auto which = cylinder ? CommonObjectData::LandCylinderTemplate : CommonObjectData::LandBoxTemplate;
    const auto* templ = static_cast<const LandTemplate*>(FindCommonObjectData(which, sizeof(LandTemplate)));
    if (templ == nullptr) return nullptr;
    size_t size = 0;
    const uint8_t* base = DataModuleImage(&size);
    if (LandCheckNodeTree(&templ->object, base, size, true) == 0) {
        static bool said[2];
        SayOnce(said[cylinder ? 1 : 0], cylinder ? "stage data korvaleLandCylinder is not a sound land node\n"
                                                 : "stage data korvaleLandBox is not a sound land node\n");
        return nullptr;
    }
    return templ;
}

int32_t SetupPresetLandObject(Task* task, VxMeshModel* model) {
    const LandTemplate* templ = FindLandTemplate(false);
    if (task == nullptr || templ == nullptr) return 0;
    return SetupLandObject(task, PresetLandTexlist(), model, nullptr, 0, templ, kPresetLandFlags);
}

Task* CreateChildLandCylinder(const VxVector* position, const VxAngle3* angles, Task* parent) {
    return CreateCylinderLandChild(position, angles, parent, FindLandTemplate(true));
}

Task* CreateCylinderLandChild(const VxVector* position, const VxAngle3* angles, Task* parent,
                              const LandTemplate* templ) {
    if (position == nullptr || angles == nullptr || parent == nullptr || parent->objectWork == nullptr ||
        templ == nullptr)
        return nullptr;
    Task* child = CreateChildTask(kTaskWorkObject | kTaskWorkAux, &LandObjectExec, parent);
    if (child == nullptr) return nullptr;
    child->objectWork->pos = *position;
    child->objectWork->ang = *angles;
    child->objectWork->scale = parent->objectWork->scale;
    SetupLand(child, templ, kComObjFullRotation, 0);
    return child;
}

void LandObjectExec(Task* task) {
    ComObjExec(task);
    if (task->exec == &FreeTask || ParentBeingFreed(task)) return;
    ObjectWork* work = task->objectWork;
    LandObjectRecord* record = LandObjectRecordOf(task);
    if (work == nullptr || record == nullptr) return;
    const LandCollisionModel* model = CollisionModelOf(record);
    if (model == nullptr) return;
    const bool near = work->spare == 0 && IsPlayerNearPoint(&record->worldCentre, model->radius + 15.0f) != 0;
    if ((work->action & kComObjLandFollowsNearness) != 0) {
        // The entry is in the dynamic list exactly while a player is near.
        const bool listed = (work->flags & 0x100) != 0;
        if (near && !listed) AddDynamicCollision(record->attributes, task, &record->object);
        else if (!near && listed) RemoveDynamicCollision(task, &record->object);
    }
    if (near) work->flags = static_cast<uint16_t>(work->flags | 0x100);
    else work->flags = static_cast<uint16_t>(work->flags & ~0x100);
}

void LandObjectDisplay(Task* task) { DisplayLand(task, true); }
void LandObjectDisplayY(Task* task) { DisplayLand(task, false); }

void ReleaseLandObject(Task* task) {
    LandObjectRecord* record = LandObjectRecordOf(task);
    if (record == nullptr) return;
    if (record->object.model != nullptr) RemoveDynamicCollision(task, &record->object);
    FreeTaskWorkSlot(task, &task->userWork);
}

// ---- Collision boxes ---------------------------------------------------------------------

Task* CreateChildCollisionBox(Task* parent, const VxAngle3* angles, const VxVector* size) {
    if (parent == nullptr || parent->objectWork == nullptr || angles == nullptr || size == nullptr) return nullptr;
    Task* child = CreateChildTask(kTaskWorkObject, &CollisionBoxExec, parent);
    if (child == nullptr) return nullptr;
    VxMatrix m;
    vxIdentityMatrix(&m);
    vxTranslate(&m, parent->objectWork->pos.x, parent->objectWork->pos.y, parent->objectWork->pos.z);
    vxRotateZ(&m, angles->z);
    vxRotateY(&m, angles->y);
    vxRotateX(&m, angles->x);
    VxVector extents;
    vxMatrixTransform(&m, &extents, size, 1);
    ObjectWork* work = child->objectWork;
    work->scale = {std::fabs(extents.x), std::fabs(extents.y), std::fabs(extents.z)};
    const VxVector front = {0.0f, 0.0f, -30.0f};
    vxMatrixTransform(&m, &work->pos, &front, 0);
    work->ang = {0, 0, 0};
    work->kind = 23;
    if (AllocEnemyWork(child) == nullptr) return child;  // its exec is now FreeTask
    child->exec = &CollisionBoxExec;
    child->destructor = &EnemyCommonDestructor;
    CollisionInit(child, &kCollisionBoxShape, 1, 2);
    return child;
}

void CollisionBoxExec(Task* task) {
    if (ParentBeingFreed(task) || task->objectWork == nullptr || task->objectWork->action != 0) return;
    CollisionRegister(task);
}

void PlaceLoneNodeCopy(VxObject* out, const VxObject& from, const VxVector& at, const VxAngle3& angles) {
    *out = from;
    out->flags &= ~3u;
    out->child = nullptr;
    out->sibling = nullptr;
    out->pos[0] = at.x;
    out->pos[1] = at.y;
    out->pos[2] = at.z;
    out->ang[0] = angles.x;
    out->ang[1] = angles.y;
    out->ang[2] = angles.z;
}

bool TakeStageSolid(VxObject* solid, const char* name, const VxVector& at, const VxAngle3& angles) {
    const VxObject* node = FindStageModelNode(name);
    if (node == nullptr || node->model == nullptr) return false;
    PlaceLoneNodeCopy(solid, *node, at, angles);
    solid->scl[0] = solid->scl[1] = solid->scl[2] = 1.0f;
    return true;
}

bool DrawStageChunkModel(const char* name) {
    const VxObject* node = FindStageModelNode(name);
    if (node == nullptr || node->chunkModel() == nullptr) return false;
    vxDrawChunkModel(node->chunkModel());
    return true;
}

uint32_t SolidSizeAttributes(float radius, uint32_t flags) {
    const float size = radius + 5.0f;
    if (size > 200.0f) return flags;
    if (size > 100.0f) return 0x20000000u | flags;
    if (size > 30.0f) return 0x40000000u | flags;
    return 0x60000000u | flags;
}

bool TurnAngleToward(int32_t* angle, int32_t want, int32_t step) {
    const int32_t diff = static_cast<int16_t>((want - *angle) & 0xFFFF);
    if (diff > step) *angle = (*angle + step) & 0xFFFF;
    else if (diff < -step) *angle = (*angle - step) & 0xFFFF;
    else *angle = want & 0xFFFF;
    return ((*angle - want) & 0xFFFF) == 0;
}
