// Stage 8's floor objects: see container.h.
#include "src/stg08/container.h"

#include <cmath>

#include "platform/crt.h"
#include "port/vx_mesh.h"
#include "port/vx_texlist.h"
#include "src/kernel/memory.h"
#include "src/kernel/vx_sortqueue.h"
#include "src/kernel/world_freeze.h"
#include "src/land/c_colli.h"
#include "src/land/land.h"
#include "src/land/land_ground.h"
#include "src/object/comobj.h"
#include "src/object/plain_box.h"
#include "src/object/set.h"
#include "src/object/slot_value.h"
#include "src/player/player_service.h"
#include "src/stagecommon/scenery_data.h"
#include "src/stagecommon/stage_helpers.h"
#include "src/stg08/props_data.h"
#include "src/stg08/stg08.h"

const CollisionShape kContChildShape = {0, kShapeBox, 0x77, 0, 0, {0.0f, 18.0f, 0.0f}, 30.0f, 18.0f, 18.0f, 0, 0, 0};

namespace {

constexpr uint32_t kDrawBits = 0x2400u;
constexpr int32_t kRiders = 2;

// The matrix of the container's place: translated to its position and turned
// about y, as its display draws it.
void ContPlace(const ObjectWork* o, VxMatrix* m) {
    vxIdentityMatrix(m);
    vxTranslate(m, o->pos.x, o->pos.y, o->pos.z);
    if (o->ang.y != 0) vxRotateY(m, o->ang.y);
}

// The offset point in the world, and a change of it turned into the world.
VxVector ContWorldPoint(const ObjectWork* o, const VxVector& offset) {
    VxMatrix m;
    ContPlace(o, &m);
    VxVector out;
    vxMatrixTransform(&m, &out, &offset, 0);
    return out;
}

VxVector ContWorldShift(const ObjectWork* o, const VxVector& shift) {
    VxMatrix m;
    ContPlace(o, &m);
    VxVector out;
    vxMatrixTransform(&m, &out, &shift, 1);
    return out;
}

// The attribute of a moving entry for a model of radius r plus the margin.
uint32_t EntryAttribute(const VxObject* copy, float margin, uint32_t bits) {
    return GetLandRadiusClass(SceneryCopyRadius(copy) + margin) | bits;
}

// One end of the slide, at `end` (+d going out, -d coming back): the first
// frame there puts the offset on the end; afterwards the spring runs. Going
// out the spring pulls toward +d from below, coming back toward -d from
// above.
void ContSpringAtEnd(ObjectWork* o, ContWork* w, float& speed, float d, bool out) {
    float& x = w->offset.x;
    if (o->spare == 0) {
        x = out ? d : -d;
    } else if (out) {
        x += speed;
        if (x > d) {
            x = d;
            speed *= kContBounce;
        } else {
            speed = (d - x) * kContSpring + speed * kContDamping;
        }
    } else {
        x -= speed;
        if (x < -d) {
            x = -d;
            speed *= kContBounce;
        } else {
            speed = (x + d) * kContSpring + speed * kContDamping;
        }
    }
    if (o->spare != 0xFFFFu) ++o->spare;
}

// The slide of a container of non-negative speed at the stage's frame.
void ContSlide(Task* task, ContWork* w) {
    ObjectWork* o = task->objectWork;
    const float d = o->scale.x;
    const float v = o->scale.y;
    const int32_t h = ContSlideFrames(d, v);
    const uint64_t half = uint64_t(h) + kContEndFrames;
    const uint64_t late = (o->ang.x & 1) != 0 ? half : 0;
    const uint64_t t = (uint64_t(StageFrameCounter) + late) % (2 * half);
    const bool out = t < half;
    const uint8_t phase = out ? kContGoingOut : kContComingBack;
    // A new leg starts with its end counter at 0, even without slide frames.
    if (o->action != phase) {
        o->action = phase;
        o->spare = 0;
    }
    const uint64_t u = out ? t : t - half;
    float speed = ContSpringSpeed(task);
    if (u < uint64_t(h)) {
        const float f = float(u) / float(h);
        w->offset.x = out ? 2.0f * d * float(u) / float(h) - d : 2.0f * d * (1.0f - f) - d;
        o->spare = 0;
        speed = v + kContSpeedMargin;
    } else {
        ContSpringAtEnd(o, w, speed, d, out);
    }
    SetSlotFloat(task->userWork, speed);
}

}  // namespace

// ---- The floor rule ----

bool Stg08OnLowerFloor(float y) { return !(y > kStg08FloorSplit); }

bool Stg08ApplyFloorRule(ObjectWork* o) {
    if (Stg08CameraOnLowerFloor() == Stg08OnLowerFloor(o->pos.y)) {
        o->character = 1;
        return true;
    }
    o->character = 0;
    o->flags &= uint16_t(~kStg08NearFlag);
    return false;
}

// ---- CONT ----

ContWork* ContWorkOf(const Task* task) {
    return task != nullptr ? reinterpret_cast<ContWork*>(task->velocityWork) : nullptr;
}

float ContSpringSpeed(const Task* task) { return task != nullptr ? SlotFloat(task->userWork) : 0.0f; }

int32_t ContSlideFrames(float distance, float speed) {
    const float frames = std::fabs(2.0f * distance / (speed + kContSpeedMargin));
    // NaN and huge values are cut to the longest slide.
    if (!(frames < float(kContLongestSlide))) return kContLongestSlide;
    return crt::FloatToInt(frames);
}

void ContLoad(Task* task) {
    if (task == nullptr || task->objectWork == nullptr || SceneryRangeOut(task)) return;
    auto* w = static_cast<ContWork*>(SceneryAttachWork(task, sizeof(ContWork), __FILE__, __LINE__));
    if (w == nullptr) return;
    ObjectWork* o = task->objectWork;
    task->display = &ContDisplay;
    task->exec = &ContExec;
    task->destructor = &ContDestructor;
    o->action = kContGoingOut;
    o->spare = 0;
    // The drawn model and its texture list, looked up once.
    task->spare[0] = reinterpret_cast<uintptr_t>(Stg08PropMesh(Stg08PropItem::ContModel));
    task->spare[1] = reinterpret_cast<uintptr_t>(Stg08PropTexlist(Stg08PropItem::ContTexlist));
    // The spring speed is a plain value in the user-work slot: a record the
    // slot held is given back first.
    if (task->userWork != nullptr) FreeTaskWorkSlot(task, &task->userWork);
    SetSlotFloat(task->userWork, 0.0f);
    if (const VxObject* source = Stg08PropSolid(Stg08PropItem::ContSolid)) {
        SceneryUprightCopy(source, &w->copy, o, 0);
        // A full list leaves the container moving but not solid.
        if (AddDynamicCollision(EntryAttribute(&w->copy, kContEntryMargin, kContEntryBits), task, &w->copy) != 0)
            w->copy.model = nullptr;
    }
    // A negative speed (or none at all) makes a container that stands still
    // and has no collision child.
    if (!(o->scale.y >= 0.0f)) return;
    if (Task* child = CreateChildCollisionObject(task, &kContChildShape, 1, 0)) {
        child->objectWork->pos = o->pos;
        child->objectWork->ang = o->ang;
    }
}

void ContExec(Task* task) {
    if (task == nullptr || task->objectWork == nullptr || SceneryRangeOut(task)) return;
    ContWork* w = ContWorkOf(task);
    if (w == nullptr) return;
    ObjectWork* o = task->objectWork;
    if (!Stg08ApplyFloorRule(o)) return;
    const VxVector before = w->offset;
    if (o->scale.y >= 0.0f) ContSlide(task, w);
    const VxVector at = ContWorldPoint(o, w->offset);
    const VxVector change = {w->offset.x - before.x, w->offset.y - before.y, w->offset.z - before.z};
    const VxVector shift = ContWorldShift(o, change);
    if (Task* child = task->child; child != nullptr && child->objectWork != nullptr) {
        child->objectWork->pos = at;
        child->objectWork->ang = o->ang;
    }
    for (int32_t p = 0; p < kRiders; ++p) {
        if (LandCarryRecord* carry = LandCarryOf(task, p)) {
            carry->angleChange = {0, 0, 0};
            carry->positionChange = shift;
        }
    }
    if (w->copy.model != nullptr) {
        w->copy.pos[0] = at.x;
        w->copy.pos[1] = at.y;
        w->copy.pos[2] = at.z;
        SceneryMarkNear(o, &w->copy, at, kContEntryMargin);
    }
}

void ContDisplay(Task* task) {
    const ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    const ContWork* w = ContWorkOf(task);
    if (o == nullptr || w == nullptr || o->character == 0) return;
    auto* model = reinterpret_cast<VxMeshModel*>(task->spare[0]);
    if (auto* list = reinterpret_cast<VxTexlist*>(task->spare[1])) vxSetTexlist(list);
    if (vxPushMatrix() == 0) return;
    VxMatrix* m = vxCurrentMatrix();
    vxTranslate(m, o->pos.x, o->pos.y, o->pos.z);
    if (o->ang.y != 0) vxRotateY(m, o->ang.y);
    vxTranslate(m, w->offset.x, w->offset.y, w->offset.z);
    if (model != nullptr) {
        VxDrawFlags |= kDrawBits;
        epDrawModel(model);
        VxDrawFlags &= ~kDrawBits;
    } else {
        const CollisionShape& s = kContChildShape;
        DrawCarBox(s.a, s.b, s.c, kContPlainColour, 0xFFFFFFFFu);
    }
    vxPopMatrix();
}

void ContDestructor(Task* task) {
    if (task == nullptr) return;
    // The spring speed is a plain value, not a record.
    task->userWork = nullptr;
    if (ContWork* w = ContWorkOf(task)) SceneryDropCopy(task, &w->copy);
}

// ---- DOBJF ----

DobjfVariant DobjfVariants[kDobjfVariantCount] = {
    {1, nullptr, nullptr, nullptr, nullptr, 0, &DobjDisplay, nullptr, {0, 0, 0}},
    {1, nullptr, nullptr, nullptr, nullptr, 0, &DobjDisplay, nullptr, {0, 0, 0}},
    {1, nullptr, nullptr, nullptr, nullptr, 0, &DobjDisplay, nullptr, {0, 0, 0}},
    {1, nullptr, nullptr, nullptr, nullptr, 0, &DobjDisplay, nullptr, {0, 0, 0}},
    {1, nullptr, nullptr, nullptr, nullptr, 0, &DobjDisplay, nullptr, {0, 0, 0}},
};

DobjfWork* DobjfWorkOf(const Task* task) {
    return task != nullptr ? reinterpret_cast<DobjfWork*>(task->userWork) : nullptr;
}

const DobjfVariant* DobjfVariantOf(const Task* task) {
    if (task == nullptr || task->velocityWork == nullptr || task->objectWork == nullptr) return nullptr;
    return reinterpret_cast<const DobjfVariant*>(task->velocityWork) + task->objectWork->nextAction;
}

void DobjfLoad(Task* task) {
    if (task == nullptr || task->objectWork == nullptr || SceneryRangeOut(task)) return;
    // Stage 8's table takes its stage data afresh: the data module may have
    // changed since the last load.
    for (int32_t v = 0; v < kDobjfVariantCount; ++v) {
        DobjfVariant& row = DobjfVariants[v];
        const int first = kStg08DobjfFirst + 3 * v;
        row.solid = Stg08PropSolid(Stg08PropItem(first));
        row.mesh = Stg08PropMesh(Stg08PropItem(first + 1));
        row.texlist = Stg08PropTexlist(Stg08PropItem(first + 2));
    }
    DobjSetup(task, DobjfVariants, kDobjfVariantCount);
}

bool DobjSetup(Task* task, DobjfVariant* table, int32_t count) {
    if (task == nullptr || task->objectWork == nullptr || table == nullptr || count <= 0) return false;
    auto* w = static_cast<DobjfWork*>(CallocTagged(1, sizeof(DobjfWork), __FILE__, __LINE__));
    if (w == nullptr) return false;
    ObjectWork* o = task->objectWork;
    if (task->userWork != nullptr) FreeTaskWorkSlot(task, &task->userWork);
    if (task->velocityWork != nullptr) FreeTaskWorkSlot(task, &task->velocityWork);
    task->userWork = reinterpret_cast<TaskUserWork*>(w);
    task->velocityWork = reinterpret_cast<PlayerVelocityWork*>(table);
    // The variant: scale x cut toward zero and held to the table.
    const float x = o->scale.x;
    int32_t variant = 0;
    if (x >= float(count - 1)) variant = count - 1;
    else if (x > 0.0f) variant = crt::FloatToInt(x);
    o->nextAction = uint8_t(variant);
    const DobjfVariant& row = table[variant];
    if (row.shapes != nullptr && row.shapeCount > 0) {
        if ((row.flags & kDobjfShapesTwice) != 0) {
            // The second set follows the first, switched off.
            const int32_t n = row.shapeCount;
            auto* both =
                static_cast<CollisionShape*>(CallocTagged(2 * uint32_t(n), sizeof(CollisionShape), __FILE__, __LINE__));
            if (both != nullptr) {
                for (int32_t i = 0; i < n; ++i) {
                    both[i] = row.shapes[i];
                    both[n + i] = row.shapes[i];
                    both[n + i].flags |= kShapeDisabled;
                }
                CollisionInit(task, both, 2 * n, 4);
                FreeTagged(both, __FILE__, __LINE__);
            }
        } else {
            CollisionInit(task, row.shapes, row.shapeCount, 4);
        }
    }
    if (row.solid != nullptr && row.solid->model != nullptr) {
        SceneryUprightCopy(row.solid, &w->copy, o, 0);
        if (AddDynamicCollision(EntryAttribute(&w->copy, kDobjfMargin, kDobjfEntryBits), task, &w->copy) != 0)
            w->copy.model = nullptr;
        const LandCollisionModel* model = LandModelOf(&w->copy);
        if (model != nullptr) {
            VxMatrix m;
            ContPlace(o, &m);
            vxMatrixTransform(&m, &w->centre, &model->centre, 0);
        }
    }
    if (w->copy.model == nullptr) w->centre = o->pos;
    task->exec = &DobjExec;
    task->display = row.display != nullptr ? row.display : &DobjDisplay;
    task->destructor = &DobjDestructor;
    if (task->setEntry != nullptr) task->setEntry->savedByte = uint8_t(variant);
    return true;
}

void DobjExec(Task* task) {
    if (task == nullptr || task->objectWork == nullptr || SceneryRangeOut(task)) return;
    DobjfWork* w = DobjfWorkOf(task);
    const DobjfVariant* row = DobjfVariantOf(task);
    if (w == nullptr || row == nullptr) return;
    ObjectWork* o = task->objectWork;
    if (!Stg08ApplyFloorRule(o)) return;
    if (row->callback != nullptr) row->callback(task);
    else if (o->collision != nullptr) CollisionRegister(task);
    SceneryMarkNear(o, &w->copy, w->centre, kDobjfMargin);
}

void DobjDisplay(Task* task) {
    const ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    const DobjfVariant* row = DobjfVariantOf(task);
    if (o == nullptr || row == nullptr || o->character == 0) return;
    if (row->texlist != nullptr) vxSetTexlist(row->texlist);
    if (!SceneryPushYaw(o)) return;
    VxDrawFlags |= kDrawBits;
    if (row->mesh != nullptr) epDrawModel(row->mesh);
    else DrawCarBox(15.0f, 10.0f, 15.0f, kDobjfPlainColour, 0xFFFFFFFFu);
    VxDrawFlags &= ~kDrawBits;
    vxPopMatrix();
}

void DobjDestructor(Task* task) {
    if (task == nullptr) return;
    DobjfWork* w = DobjfWorkOf(task);
    if (w != nullptr && w->copy.model != nullptr) RemoveDynamicCollision(task, &w->copy);
    if (task->objectWork != nullptr && task->setEntry != nullptr)
        task->setEntry->savedByte = task->objectWork->nextAction;
    // The variant table is compiled data, not a record of the task's.
    task->velocityWork = nullptr;
    FreeTaskWorkSlot(task, &task->userWork);
}

// ---- STAGE ----

VxObject* StagePlatformCopyOf(const Task* task) {
    return task != nullptr ? reinterpret_cast<VxObject*>(task->velocityWork) : nullptr;
}

void StagePlatformLoad(Task* task) {
    if (task == nullptr || task->objectWork == nullptr || SceneryRangeOut(task)) return;
    auto* copy = static_cast<VxObject*>(SceneryAttachWork(task, sizeof(VxObject), __FILE__, __LINE__));
    if (copy == nullptr) return;
    ObjectWork* o = task->objectWork;
    task->display = &StagePlatformDisplay;
    task->exec = &StagePlatformExec;
    task->destructor = &StagePlatformDestructor;
    task->spare[0] = reinterpret_cast<uintptr_t>(Stg08PropMesh(Stg08PropItem::StageModel));
    task->spare[1] = reinterpret_cast<uintptr_t>(Stg08PropTexlist(Stg08PropItem::StageTexlist));
    if (const VxObject* source = Stg08PropSolid(Stg08PropItem::StageSolid)) {
        SceneryUprightCopy(source, copy, o, 0);
        if (AddDynamicCollision(EntryAttribute(copy, kStagePlatformEntryMargin, kStagePlatformEntryBits), task, copy) !=
            0)
            copy->model = nullptr;
    }
}

void StagePlatformExec(Task* task) {
    if (task == nullptr || task->objectWork == nullptr || SceneryRangeOut(task)) return;
    VxObject* copy = StagePlatformCopyOf(task);
    if (copy == nullptr) return;
    ObjectWork* o = task->objectWork;
    if (!Stg08ApplyFloorRule(o)) return;
    SceneryMarkNear(o, copy, o->pos, kStagePlatformNearMargin);
}

void StagePlatformDisplay(Task* task) {
    const ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (o == nullptr || StagePlatformCopyOf(task) == nullptr || o->character == 0) return;
    auto* model = reinterpret_cast<VxMeshModel*>(task->spare[0]);
    if (auto* list = reinterpret_cast<VxTexlist*>(task->spare[1])) vxSetTexlist(list);
    if (!SceneryPushYaw(o)) return;
    if (model != nullptr) epDrawModel(model);
    else DrawCarBox(37.0f, 4.0f, 37.0f, kStagePlatformPlainColour, 0xFFFFFFFFu);
    vxPopMatrix();
}

void StagePlatformDestructor(Task* task) {
    VxObject* copy = StagePlatformCopyOf(task);
    if (copy == nullptr) return;
    SceneryDropCopy(task, copy);
}
