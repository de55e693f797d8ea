// The machines and furnishings of stages 25 and 26: see chamber_machines.h.
#include "src/stagecommon/chamber_machines.h"

#include <cmath>
#include <iterator>
#include <string>

#include "platform/crt.h"
#include "port/vx_chunk.h"
#include "port/vx_math.h"
#include "port/vx_mesh.h"
#include "port/vx_motion.h"
#include "port/vx_object.h"
#include "port/vx_texlist.h"
#include "src/boss/common/boss_land_object.h"
#include "src/boss/common/scaled_draw.h"
#include "src/kernel/stage_data.h"
#include "src/land/land.h"
#include "src/object/ef_tint.h"
#include "src/object/set.h"
#include "src/player/player_service.h"
#include "src/stagecommon/stage_helpers.h"

namespace {

using MachineItem = ChamberMachineItem;

constexpr uint32_t kMachineNodeLowBits = 0x7u;

bool MachineInside(const void* p, size_t bytes) { return p == nullptr || InsideDataModule(p, bytes); }

int32_t StageItem(const ChamberMachineStage& stage, MachineItem item) { return stage.items[int(item)]; }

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
MachineLook MachineLookOf(const ChamberMachineStage& stage, bool shaft) {
    const int32_t treeItem = StageItem(stage, shaft ? MachineItem::ShaftTree : MachineItem::SpinnerTree);
    const int32_t motionItem = StageItem(stage, shaft ? MachineItem::ShaftMotion : MachineItem::SpinnerMotion);
    const int32_t listItem = StageItem(stage, shaft ? MachineItem::ShaftTexlist : MachineItem::SpinnerTexlist);
    StageDataFinds& finds = stage.finds();
    MachineLook look{finds.Node(treeItem), nullptr, finds.Texlist(listItem, 0)};
    if (look.tree == nullptr) return look;
    const bool overridden = finds.Overridden(treeItem) != nullptr;
    const void*& checkedTree = stage.checks->tree[shaft];
    if (!overridden && checkedTree != look.tree) {
        if (MachineTreeNodes(look.tree) == 0) {
            finds.SayMissing(treeItem, " is not a tree of chunk models lying in the data: a plain shape stands in\n");
            look.tree = nullptr;
            return look;
        }
        checkedTree = look.tree;
    }
    auto* motion = static_cast<const VxMotion*>(finds.Record(motionItem, sizeof(VxMotion)));
    if (motion == nullptr) return look;
    if (finds.Overridden(motionItem) != nullptr) {
        look.motion = motion;
        return look;
    }
    const void*& checkedMotion = stage.checks->motion[shaft];
    if (checkedMotion != motion) {
        const uint32_t nodes = overridden ? 0 : MachineTreeNodes(look.tree);
        if (motion->frameCount != uint32_t(kMachineMotionFrames) || nodes == 0 ||
            !MotionKeysInsideDataModule(motion, nodes)) {
            finds.SayMissing(motionItem, " is not a 100-frame motion of its tree: the machine stands still\n");
            return look;
        }
        checkedMotion = motion;
    }
    look.motion = motion;
    return look;
}

int MachineDrawNode(void* model) {
    if (model != nullptr) vxDrawChunkModelPreTransformed(static_cast<VxChunkModel*>(model));
    return 0;
}

void MachinePlain(const ChamberMachineStage& stage, uint32_t colour) {
    if (VxChunkModel* shape = stage.plainShape != nullptr ? stage.plainShape() : nullptr)
        DrawChunkModelTinted(colour, shape);
}

void MachineSetList(VxTexlist* list) {
    if (list != nullptr) vxSetTexlist(list);
}

float MachineSize(const ObjectWork* o) { return o->scale.x + 1.0f; }

bool MachineLoad(Task* task, TaskCallback exec, TaskCallback display) {
    ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (o == nullptr || CheckRangeOutDefault(task) != 0) return false;
    task->exec = exec;
    task->display = display;
    task->destructor = &EmptyFunction;
    return true;
}

// A row's model of the kind (chunk or mesh) or null.
VxChunkModel* MachineChunk(const ChamberModelRow* row) {
    return row != nullptr && row->node.get() != nullptr ? row->node.get()->chunkModel() : nullptr;
}
VxMeshModel* MachineMesh(const ChamberModelRow* row) {
    return row != nullptr && row->node.get() != nullptr ? row->node.get()->meshModel() : nullptr;
}
VxTexlist* MachineList(const ChamberModelRow* row) { return row != nullptr ? row->texlist.get() : nullptr; }

const ChamberModelRow* StageRow(const ChamberMachineStage& stage, MachineItem item, int32_t rows, int32_t index,
                                bool mesh) {
    return ChamberModelRowOf(stage.finds(), StageItem(stage, item), rows, index, mesh, &stage.checks->rows[int(item)]);
}

// STORE's body template, when it lies in the data module with its land model.
const VxObject* StoreTemplate(const ChamberMachineStage& stage) {
    StageDataFinds& finds = stage.finds();
    const int32_t item = StageItem(stage, MachineItem::StoreSolid);
    const VxObject* n = finds.Node(item);
    if (n == nullptr) return nullptr;
    if (finds.Overridden(item) == nullptr &&
        (n->model.get() == nullptr || !InsideDataModule(n->model.get(), sizeof(LandCollisionModel)))) {
        finds.SayMissing(item,
                         " is not a land node template with its collision model: STORE stands without its solid\n");
        return nullptr;
    }
    return n;
}

void SayStage(const ChamberMachineStage& stage, const char* what) {
    StageDataSayOnce((std::string(stage.label) + what).c_str());
}

}  // namespace

const ChamberModelRow* ChamberModelRowOf(StageDataFinds& finds, int32_t item, int32_t rows, int32_t index, bool mesh,
                                         const void** checked) {
    if (rows <= 0 || index < 0 || index >= rows || finds.Name(item) == nullptr) return nullptr;
    auto* table = static_cast<const ChamberModelRow*>(finds.Record(item, uint32_t(sizeof(ChamberModelRow) * rows)));
    if (table == nullptr) return nullptr;
    if (finds.Overridden(item) == nullptr && (checked == nullptr || *checked != table)) {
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
        if (checked != nullptr) *checked = table;
    }
    return &table[index];
}

int32_t ChamberSelector(float value, int32_t count) {
    if (count <= 0) return 0;
    // NaN and values beyond the int range come back as INT32_MIN: read
    // unsigned, every value gives a remainder within the count.
    return int32_t(uint32_t(crt::FloatToInt(std::fabs(value))) % uint32_t(count));
}

float NextMachineFrame(float frame, float speed) {
    float f = frame + speed;
    if (f >= float(kMachineMotionFrames)) {
        f -= float(kMachineMotionFrames);
        if (f >= float(kMachineMotionFrames)) f = 0.0f;
    }
    return f;
}

int32_t FanSpinAngle(const Task* task) { return task != nullptr ? int32_t(uint32_t(task->spare[1])) : 0; }

namespace chamber {

// ---- Loaders

bool LoadMotion(Task* task, TaskCallback exec, TaskCallback display) {
    if (!MachineLoad(task, exec, display)) return false;
    task->objectWork->scale.z = 0.0f;
    return true;
}

bool LoadFan(Task* task, TaskCallback display) {
    if (!MachineLoad(task, &ObjectFanExec, display)) return false;
    const int32_t start = crt::FloatToInt(float(crt::rand()) / 32768.0f * 65535.0f);
    task->spare[1] = uintptr_t(uint32_t(start));
    return true;
}

bool LoadStill(Task* task, TaskCallback display) { return MachineLoad(task, CheckRangeOutExec, display); }

bool LoadStore(Task* task, const ChamberMachineStage& stage, TaskCallback display) {
    if (!MachineLoad(task, &ObjectStoreExec, display)) return false;
    task->destructor = &FreeTaskLandObject;
    ObjectWork* o = task->objectWork;
    // The body: a node copied from the template (its three low flag bits
    // clear), at the object, turned by its three angles and scaled by s. A
    // STORE without a template, a free node or room in the list does without
    // it; the user-work slot takes the node only while it is free.
    const VxObject* templ = StoreTemplate(stage);
    if (templ == nullptr || task->userWork != nullptr) return true;
    LandObjectNode* n = AllocLandObject();
    if (n == nullptr) {
        SayStage(stage, ": no free land node; a STORE stands without its solid\n");
        return true;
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
        SayStage(stage, ": the dynamic collision list is full; a STORE stands without its solid\n");
        return true;
    }
    task->userWork = reinterpret_cast<TaskUserWork*>(n);
    return true;
}

// ---- Execs

void MotionExec(Task* task) {
    ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (o == nullptr || CheckRangeOutDefault(task) != 0) return;
    o->scale.z = NextMachineFrame(o->scale.z, o->scale.y + 1.0f);
}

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

void MotionDisplay(Task* task, const ChamberMachineStage& stage, bool shaft) {
    const ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (o == nullptr) return;
    const MachineLook look = MachineLookOf(stage, shaft);
    VxDrawFlags |= kMachineDrawBits;
    if (vxPushMatrix() != 0) {
        VxMatrix* m = vxCurrentMatrix();
        vxTranslate(m, o->pos.x, o->pos.y, o->pos.z);
        vxRotateY(m, o->ang.y);
        const float s = MachineSize(o);
        vxScale(m, s, s, s);
        if (look.tree == nullptr) {
            MachinePlain(stage, shaft ? kShaftPlainColour : kSpinnerPlainColour);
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

void FanDisplay(Task* task, const ChamberMachineStage& stage) {
    const ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (o == nullptr) return;
    StageDataFinds& finds = stage.finds();
    VxObject* node = finds.ChunkNode(StageItem(stage, MachineItem::FanModel));
    VxDrawFlags |= kMachineDrawBits;
    if (vxPushMatrix() != 0) {
        VxMatrix* m = vxCurrentMatrix();
        vxTranslate(m, o->pos.x, o->pos.y, o->pos.z);
        if (o->ang.y != 0) vxRotateY(m, o->ang.y);
        const int32_t spin = int32_t(int16_t(uint16_t(FanSpinAngle(task))));
        if (spin != 0) vxRotateZ(m, spin);
        const float s = MachineSize(o);
        if (node != nullptr && node->chunkModel() != nullptr) {
            if (stage.fanScalesModel) {
                MachineSetList(finds.Texlist(StageItem(stage, MachineItem::FanTexlist), 0));
                DrawChunkModelUniformScaled(node->chunkModel(), s);
            } else {
                vxScale(m, s, s, s);
                MachineSetList(finds.Texlist(StageItem(stage, MachineItem::FanTexlist), 0));
                vxDrawChunkModel(node->chunkModel());
            }
        } else {
            vxScale(m, s, s, s);
            MachinePlain(stage, kFanPlainColour);
        }
        vxPopMatrix();
    }
    VxDrawFlags &= ~kMachineDrawBits;
}

void MechaDisplay(Task* task, const ChamberMachineStage& stage) {
    const ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (o == nullptr) return;
    const int32_t v = ChamberSelector(o->scale.z, kMechaVariants);
    const ChamberModelRow* row = StageRow(stage, MachineItem::MechaModels, kMechaVariants, v, false);
    if (vxPushMatrix() == 0) return;
    VxMatrix* m = vxCurrentMatrix();
    vxTranslate(m, o->pos.x, o->pos.y, o->pos.z);
    vxRotateY(m, o->ang.y);
    if (VxChunkModel* model = MachineChunk(row)) {
        MachineSetList(MachineList(row));
        vxDrawChunkModel(model);
    } else {
        MachinePlain(stage, kMechaPlainColour);
    }
    vxPopMatrix();
}

void PaintingDisplay(Task* task, const ChamberMachineStage& stage) {
    const ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (o == nullptr) return;
    const int32_t c = ChamberSelector(o->scale.z, kPaintingColours);
    const ChamberModelRow* row = StageRow(stage, MachineItem::PaintingModels, kPaintingColours, c, true);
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
            if (stage.drawMeshScaledLit != nullptr) stage.drawMeshScaledLit(&scale, &o->pos, &angles, model);
        } else {
            vxScale(m, s, s, 1.0f);
            MachinePlain(stage, kPaintingPlainColour);
        }
        vxPopMatrix();
    }
    VxDrawFlags &= ~kMachineDrawBits;
}

void StoreDisplay(Task* task, const ChamberMachineStage& stage) {
    const ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (o == nullptr) return;
    const int32_t c = ChamberSelector(o->scale.z, kStoreColours);
    const ChamberModelRow* row = StageRow(stage, MachineItem::StoreModels, kStoreColours, c, true);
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
            MachinePlain(stage, kStorePlainColour);
        }
        vxPopMatrix();
    }
    VxDrawFlags &= ~kMachineDrawBits;
}

}  // namespace chamber
