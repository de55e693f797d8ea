// Stage 25's machines and furnishings: see o_machines.h.
#include "src/stg25/o_machines.h"

#include <cmath>

#include "platform/crt.h"
#include "port/vx_chunk.h"
#include "port/vx_math.h"
#include "port/vx_mesh.h"
#include "port/vx_motion.h"
#include "port/vx_object.h"
#include "port/vx_texlist.h"
#include "src/boss/common/boss_land_object.h"
#include "src/boss/common/scaled_draw.h"
#include "src/boss/golem/golem_sub.h"
#include "src/kernel/stage_data.h"
#include "src/land/land.h"
#include "src/object/ef_tint.h"
#include "src/object/set.h"
#include "src/player/player_service.h"
#include "src/stagecommon/stage_helpers.h"
#include "src/stg25/stg25_draw.h"

namespace {

using MachineItem = Stg25ObjData;

constexpr uint32_t kMachineNodeLowBits = 0x7u;

// The tables whose rows were found whole in the data module, by item (the
// module's table pointer of the last check).
const void* gMachineRowsChecked[kStg25ObjDataCount] = {};

bool MachineInside(const void* p, size_t bytes) { return p == nullptr || InsideDataModule(p, bytes); }

// The number of nodes of a tree lying whole in the data module with their
// chunk models, or 0 (a node or model outside it, or a tree beyond 256 nodes).
uint32_t MachineTreeNodes(const VxObject* tree) {
    constexpr uint32_t kMost = 256;
    const VxObject* stack[kMost];
    uint32_t depth = 0, nodes = 0;
    stack[depth++] = tree;
    while (depth > 0) {
        const VxObject* n = stack[--depth];
        if (!InsideDataModule(n, sizeof(VxObject)) || !MachineInside(n->model.get(), sizeof(VxChunkModel))) return 0;
        if (++nodes > kMost) return 0;
        for (const VxObject* next : {n->sibling.get(), n->child.get()})
            if (next != nullptr) {
                if (depth >= kMost) return 0;
                stack[depth++] = next;
            }
    }
    return nodes;
}

struct MachineLook {
    VxObject* tree;
    const VxMotion* motion;
    VxTexlist* texlist;
};

// SPINNER's or SHAFT's tree, 100-frame motion and texture list (each null
// when missing, said once).
MachineLook MachineLookOf(bool shaft) {
    const MachineItem treeItem = shaft ? MachineItem::ShaftTree : MachineItem::SpinnerTree;
    const MachineItem motionItem = shaft ? MachineItem::ShaftMotion : MachineItem::SpinnerMotion;
    const MachineItem listItem = shaft ? MachineItem::ShaftTexlist : MachineItem::SpinnerTexlist;
    StageItemFinds<Stg25ObjData>& finds = Stg25ObjFinds();
    MachineLook look{finds.Node(treeItem), nullptr, finds.Texlist(listItem)};
    if (look.tree == nullptr) return look;
    const bool overridden = finds.Overridden(treeItem) != nullptr;
    static const void* checkedTree[2] = {};
    if (!overridden && checkedTree[shaft] != look.tree) {
        if (MachineTreeNodes(look.tree) == 0) {
            finds.SayMissing(treeItem, " is not a tree of chunk models lying in the data: a plain shape stands in\n");
            look.tree = nullptr;
            return look;
        }
        checkedTree[shaft] = look.tree;
    }
    auto* motion = static_cast<const VxMotion*>(finds.Record(motionItem, sizeof(VxMotion)));
    if (motion == nullptr) return look;
    if (finds.Overridden(motionItem) != nullptr) {
        look.motion = motion;
        return look;
    }
    static const void* checkedMotion[2] = {};
    if (checkedMotion[shaft] != motion) {
        const uint32_t nodes = overridden ? 0 : MachineTreeNodes(look.tree);
        if (motion->frameCount != uint32_t(kMachineMotionFrames) || nodes == 0 ||
            !MotionKeysInsideDataModule(motion, nodes)) {
            finds.SayMissing(motionItem, " is not a 100-frame motion of its tree: the machine stands still\n");
            return look;
        }
        checkedMotion[shaft] = motion;
    }
    look.motion = motion;
    return look;
}

int MachineDrawNode(void* model) {
    if (model != nullptr) vxDrawChunkModelPreTransformed(static_cast<VxChunkModel*>(model));
    return 0;
}

void MachinePlain(uint32_t colour) { DrawChunkModelTinted(colour, Stage25PlainShape()); }

void MachineSetList(VxTexlist* list) {
    if (list != nullptr) vxSetTexlist(list);
}

float MachineSize(const ObjectWork* o) { return o->scale.x + 1.0f; }

void MachineLoad(Task* task, TaskCallback exec, TaskCallback display) {
    task->exec = exec;
    task->display = display;
    task->destructor = &EmptyFunction;
}

void MachineMotionExec(Task* task) {
    ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (o == nullptr || CheckRangeOutDefault(task) != 0) return;
    o->scale.z = stg25::NextMachineFrame(o->scale.z, o->scale.y + 1.0f);
}

void MachineMotionDisplay(Task* task, bool shaft) {
    const ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (o == nullptr) return;
    const MachineLook look = MachineLookOf(shaft);
    VxDrawFlags |= kMachineDrawBits;
    if (vxPushMatrix() != 0) {
        VxMatrix* m = vxCurrentMatrix();
        vxTranslate(m, o->pos.x, o->pos.y, o->pos.z);
        vxRotateY(m, o->ang.y);
        const float s = MachineSize(o);
        vxScale(m, s, s, s);
        if (look.tree == nullptr) {
            MachinePlain(shaft ? kShaftPlainColour : kSpinnerPlainColour);
        } else {
            MachineSetList(look.texlist);
            vxResetChunkDrawState();
            if (look.motion != nullptr) {
                vxSetMotion(look.motion, o->scale.z);
                vxSetMotionModelCallback(&MachineDrawNode);
                vxDrawMotionTree(look.tree);
                vxSetMotionModelCallback(nullptr);
            } else {
                vxWalkObjectTree(look.tree, &MachineDrawNode);
            }
        }
        vxPopMatrix();
    }
    VxDrawFlags &= ~kMachineDrawBits;
}

// A row's model of the kind (chunk or mesh) or null.
VxChunkModel* MachineChunk(const Stg25ModelRow* row) {
    return row != nullptr && row->node.get() != nullptr ? row->node.get()->chunkModel() : nullptr;
}
VxMeshModel* MachineMesh(const Stg25ModelRow* row) {
    return row != nullptr && row->node.get() != nullptr ? row->node.get()->meshModel() : nullptr;
}
VxTexlist* MachineList(const Stg25ModelRow* row) { return row != nullptr ? row->texlist.get() : nullptr; }

// STORE's body template, when it lies in the data module with its land model.
const VxObject* StoreTemplate() {
    const VxObject* n = Stg25ObjFinds().Node(MachineItem::StoreSolid);
    if (n == nullptr) return nullptr;
    if (Stg25ObjFinds().Overridden(MachineItem::StoreSolid) == nullptr &&
        (n->model.get() == nullptr || !InsideDataModule(n->model.get(), sizeof(LandCollisionModel)))) {
        Stg25ObjFinds().SayMissing(
            MachineItem::StoreSolid,
            " is not a land node template with its collision model: STORE stands without its solid\n");
        return nullptr;
    }
    return n;
}

}  // namespace

const Stg25ModelRow* Stg25ModelRowOf(Stg25ObjData item, int32_t rows, int32_t index, bool mesh) {
    if (rows <= 0 || index < 0 || index >= rows || item >= MachineItem::Count) return nullptr;
    StageItemFinds<Stg25ObjData>& finds = Stg25ObjFinds();
    auto* table = static_cast<const Stg25ModelRow*>(finds.Record(item, uint32_t(sizeof(Stg25ModelRow) * rows)));
    if (table == nullptr) return nullptr;
    if (finds.Overridden(item) == nullptr && gMachineRowsChecked[int(item)] != table) {
        const size_t modelBytes = mesh ? sizeof(VxMeshModel) : sizeof(VxChunkModel);
        for (int32_t r = 0; r < rows; ++r) {
            const VxObject* n = table[r].node.get();
            const bool bad = !MachineInside(table[r].texlist.get(), sizeof(VxTexlist)) ||
                             (n != nullptr &&
                              (!InsideDataModule(n, sizeof(VxObject)) || !MachineInside(n->model.get(), modelBytes)));
            if (bad) {
                finds.SayMissing(item,
                                 " is not rows of models and texture lists lying in the data: plain shapes stand in\n");
                return nullptr;
            }
        }
        gMachineRowsChecked[int(item)] = table;
    }
    return &table[index];
}

// ---- Loaders

void LoadObjectSpinner(Task* task) {
    ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (o == nullptr || CheckRangeOutDefault(task) != 0) return;
    MachineLoad(task, &stg25::ObjectSpinnerExec, &stg25::ObjectSpinnerDisplay);
    o->scale.z = 0.0f;
}

void LoadObjectShaft(Task* task) {
    ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (o == nullptr || CheckRangeOutDefault(task) != 0) return;
    MachineLoad(task, &stg25::ObjectShaftExec, &stg25::ObjectShaftDisplay);
    o->scale.z = 0.0f;
}

void LoadObjectFan(Task* task) {
    ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (o == nullptr || CheckRangeOutDefault(task) != 0) return;
    MachineLoad(task, &stg25::ObjectFanExec, &stg25::ObjectFanDisplay);
    const int32_t start = crt::FloatToInt(float(crt::rand()) / 32768.0f * 65535.0f);
    task->spare[1] = uintptr_t(uint32_t(start));
}

void LoadObjectMecha(Task* task) {
    ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (o == nullptr || CheckRangeOutDefault(task) != 0) return;
    MachineLoad(task, CheckRangeOutExec, &stg25::ObjectMechaDisplay);
}

void LoadObjectPainting(Task* task) {
    ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (o == nullptr || CheckRangeOutDefault(task) != 0) return;
    MachineLoad(task, CheckRangeOutExec, &stg25::ObjectPaintingDisplay);
}

void LoadObjectStore(Task* task) {
    ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (o == nullptr || CheckRangeOutDefault(task) != 0) return;
    task->exec = &stg25::ObjectStoreExec;
    task->display = &stg25::ObjectStoreDisplay;
    task->destructor = &FreeTaskLandObject;
    // The body: a node copied from the template (its three low flag bits
    // clear), at the object, turned by its three angles and scaled by s. A
    // STORE without a template, a free node or room in the list does without
    // it; the user-work slot takes the node only while it is free.
    const VxObject* templ = StoreTemplate();
    if (templ == nullptr || task->userWork != nullptr) return;
    LandObjectNode* n = AllocLandObject();
    if (n == nullptr) {
        StageDataSayOnce("stage 25: no free land node; a STORE stands without its solid\n");
        return;
    }
    PlaceSolidNode(&n->node, templ, o);
    const float s = MachineSize(o);
    n->node.flags &= ~kMachineNodeLowBits;
    n->node.pos[0] = o->pos.x;
    n->node.pos[1] = o->pos.y;
    n->node.pos[2] = o->pos.z;
    n->node.ang[0] = o->ang.x;
    n->node.ang[1] = o->ang.y;
    n->node.ang[2] = o->ang.z;
    n->node.scl[0] = n->node.scl[1] = n->node.scl[2] = s;
    n->user = 0;
    if (AddDynamicCollision(kStoreSolidAttributes, task, &n->node) != 0) {
        FreeLandObject(n);
        StageDataSayOnce("stage 25: the dynamic collision list is full; a STORE stands without its solid\n");
        return;
    }
    task->userWork = reinterpret_cast<TaskUserWork*>(n);
}

namespace stg25 {

float NextMachineFrame(float frame, float speed) {
    float f = frame + speed;
    if (f >= float(kMachineMotionFrames)) {
        f -= float(kMachineMotionFrames);
        if (f >= float(kMachineMotionFrames)) f = 0.0f;
    }
    return f;
}

int32_t ChamberSelector(float value, int32_t count) {
    if (count <= 0) return 0;
    // NaN and values beyond the int range come back as INT32_MIN: read
    // unsigned, every value gives a remainder within the count.
    return int32_t(uint32_t(crt::FloatToInt(std::fabs(value))) % uint32_t(count));
}

int32_t FanSpinAngle(const Task* task) { return task != nullptr ? int32_t(uint32_t(task->spare[1])) : 0; }

// ---- Execs

void ObjectSpinnerExec(Task* task) { MachineMotionExec(task); }
void ObjectShaftExec(Task* task) { MachineMotionExec(task); }

void ObjectFanExec(Task* task) {
    ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (o == nullptr || CheckRangeOutDefault(task) != 0) return;
    task->spare[1] = uintptr_t(uint32_t(FanSpinAngle(task) + o->ang.z));
}

void ObjectStoreExec(Task* task) {
    ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (o == nullptr || CheckRangeOutDefault(task) != 0) return;
    // Solid only while a player is near; the radius does not grow with s.
    LandObjectNode* n = TaskLandObject(task);
    if (n == nullptr) return;
    const VxVector at = {n->node.pos[0], n->node.pos[1], n->node.pos[2]};
    if (IsPlayerNearPoint(&at, kStoreNearRadius) != 0) o->flags = uint16_t(o->flags | kStoreSolidFlag);
    else o->flags = uint16_t(o->flags & ~kStoreSolidFlag);
}

// ---- Displays

void ObjectSpinnerDisplay(Task* task) { MachineMotionDisplay(task, false); }
void ObjectShaftDisplay(Task* task) { MachineMotionDisplay(task, true); }

void ObjectFanDisplay(Task* task) {
    const ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (o == nullptr) return;
    VxObject* node = Stg25ObjFinds().ChunkNode(MachineItem::FanModel);
    VxDrawFlags |= kMachineDrawBits;
    if (vxPushMatrix() != 0) {
        VxMatrix* m = vxCurrentMatrix();
        vxTranslate(m, o->pos.x, o->pos.y, o->pos.z);
        if (o->ang.y != 0) vxRotateY(m, o->ang.y);
        const int32_t spin = int32_t(int16_t(uint16_t(FanSpinAngle(task))));
        if (spin != 0) vxRotateZ(m, spin);
        const float s = MachineSize(o);
        if (node != nullptr && node->chunkModel() != nullptr) {
            MachineSetList(Stg25ObjFinds().Texlist(MachineItem::FanTexlist));
            DrawChunkModelUniformScaled(node->chunkModel(), s);
        } else {
            vxScale(m, s, s, s);
            MachinePlain(kFanPlainColour);
        }
        vxPopMatrix();
    }
    VxDrawFlags &= ~kMachineDrawBits;
}

void ObjectMechaDisplay(Task* task) {
    const ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (o == nullptr) return;
    const int32_t v = ChamberSelector(o->scale.z, kMechaVariants);
    const Stg25ModelRow* row = Stg25ModelRowOf(MachineItem::MechaModels, kMechaVariants, v, false);
    if (vxPushMatrix() == 0) return;
    VxMatrix* m = vxCurrentMatrix();
    vxTranslate(m, o->pos.x, o->pos.y, o->pos.z);
    vxRotateY(m, o->ang.y);
    if (VxChunkModel* model = MachineChunk(row)) {
        MachineSetList(MachineList(row));
        vxDrawChunkModel(model);
    } else {
        MachinePlain(kMechaPlainColour);
    }
    vxPopMatrix();
}

void ObjectPaintingDisplay(Task* task) {
    const ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (o == nullptr) return;
    const int32_t c = ChamberSelector(o->scale.z, kPaintingColours);
    const Stg25ModelRow* row = Stg25ModelRowOf(MachineItem::PaintingModels, kPaintingColours, c, true);
    const float s = MachineSize(o);
    VxDrawFlags |= kMachineDrawBits;
    if (vxPushMatrix() != 0) {
        VxMatrix* m = vxCurrentMatrix();
        vxTranslate(m, o->pos.x, o->pos.y, o->pos.z);
        vxRotateY(m, o->ang.y);
        vxRotateX(m, o->ang.x);
        if (VxMeshModel* model = MachineMesh(row)) {
            MachineSetList(MachineList(row));
            const VxVector scale = {s, s, 1.0f};
            const VxAngle3 angles = {o->ang.x, o->ang.y, 0};
            DrawMeshModelScaledLit(&scale, &o->pos, &angles, model);
        } else {
            vxScale(m, s, s, 1.0f);
            MachinePlain(kPaintingPlainColour);
        }
        vxPopMatrix();
    }
    VxDrawFlags &= ~kMachineDrawBits;
}

void ObjectStoreDisplay(Task* task) {
    const ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (o == nullptr) return;
    const int32_t c = ChamberSelector(o->scale.z, kStoreColours);
    const Stg25ModelRow* row = Stg25ModelRowOf(MachineItem::StoreModels, kStoreColours, c, true);
    const float s = MachineSize(o);
    VxDrawFlags |= kMachineDrawBits;
    if (vxPushMatrix() != 0) {
        VxMatrix* m = vxCurrentMatrix();
        vxTranslate(m, o->pos.x, o->pos.y, o->pos.z);
        vxRotateY(m, o->ang.y);  // drawn upright: its solid alone takes the tilt
        if (VxMeshModel* model = MachineMesh(row)) {
            MachineSetList(MachineList(row));
            DrawMeshModelUniformScaled(model, s);
        } else {
            vxScale(m, s, s, s);
            MachinePlain(kStorePlainColour);
        }
        vxPopMatrix();
    }
    VxDrawFlags &= ~kMachineDrawBits;
}

}  // namespace stg25
