#include "src/stagecommon/model_colli.h"

#include "port/vx_mesh.h"
#include "port/vx_texlist.h"
#include "src/kernel/memory.h"
#include "src/kernel/vx_sortqueue.h"
#include "src/land/c_colli.h"
#include "src/land/land.h"
#include "src/object/set.h"
#include "src/player/player_service.h"
#include "src/stagecommon/scenery_data.h"

namespace {

// The margin added to the model's bounding radius for its size class and for
// the nearness test that switches the entry on.
constexpr float kModelColliNearMargin = 15.0f;
constexpr uint32_t kSolidBit = 0x1u;
constexpr uint32_t kModelColliDrawControl = 0x2400u;
constexpr uint16_t kNearFlag = 0x100;
// The half size of the plain box drawn for a missing draw model.
constexpr float kModelColliPlainHalf = 10.0f;

ModelColliWork* WorkOf(Task* task) {
    return task != nullptr ? reinterpret_cast<ModelColliWork*>(task->velocityWork) : nullptr;
}

void Draw(Task* task, bool viewportTest, bool landStyle) {
    if (viewportTest && ObjectLevelsHidden()) return;
    ModelColliWork* w = WorkOf(task);
    const ObjectWork* o = task->objectWork;
    if (w == nullptr || o == nullptr) return;
    if (w->texlist != nullptr) vxSetTexlist(w->texlist);
    if (vxPushMatrix() == 0) return;
    SceneryPlaceZYX(vxCurrentMatrix(), o);
    if (landStyle) VxDrawFlags |= kModelColliDrawControl;
    if (w->drawModel != nullptr) epDrawModel(w->drawModel);
    else if (w->plain != 0) DrawSceneryPlainBox(kModelColliPlainHalf);
    if (landStyle) VxDrawFlags &= ~kModelColliDrawControl;
    vxPopMatrix();
}

void InstallDisplay(Task* task, ModelColliDisplay display) {
    switch (display) {
        case ModelColliDisplay::kStage6: task->display = &ModelColliDisplayStage6; break;
        case ModelColliDisplay::kLandStyle: task->display = &ModelColliDisplayLandStyle; break;
        case ModelColliDisplay::kPlain: task->display = &ModelColliDisplayPlain; break;
    }
}

}  // namespace

uint32_t ModelColliSizeAttribute(float r, uint32_t bits) {
    uint32_t sizeClass = 0x60000000u;
    if (r > 20.0f) sizeClass = 0;
    else if (r > 10.0f) sizeClass = 0x20000000u;
    else if (r > 3.0f) sizeClass = 0x40000000u;
    return sizeClass | bits;
}

void ModelColliPlaceCopy(const Task* task, const VxObject* source, VxObject* copy, float centre[3]) {
    const ObjectWork* o = task->objectWork;
    *copy = *source;
    copy->flags = source->flags & ~3u;
    copy->child = nullptr;
    copy->sibling = nullptr;
    copy->ang[0] = o->ang.x;
    copy->ang[1] = o->ang.y;
    copy->ang[2] = o->ang.z;
    // The placement's matrix: translated to the position, turned about z, y, x.
    VxMatrix m;
    vxIdentityMatrix(&m);
    SceneryPlaceZYX(&m, o);
    const VxVector local = {source->pos[0], source->pos[1], source->pos[2]};
    VxVector world;
    vxTransformPoint(&m, &world, &local);
    copy->pos[0] = world.x;
    copy->pos[1] = world.y;
    copy->pos[2] = world.z;
    if (centre == nullptr) return;
    // The bounding centre by the copy's own (world) position and the angles.
    const LandCollisionModel* model = LandModelOf(copy);
    const VxVector c = model != nullptr ? model->centre : VxVector{0.0f, 0.0f, 0.0f};
    VxMatrix at;
    vxIdentityMatrix(&at);
    vxTranslate(&at, world.x, world.y, world.z);
    SceneryTurnZYX(&at, o->ang);
    VxVector out;
    vxTransformPoint(&at, &out, &c);
    centre[0] = out.x;
    centre[1] = out.y;
    centre[2] = out.z;
}

void ModelColliInit(Task* task, const VxObject* collision, VxTexlist* texlist, VxMeshModel* drawModel,
                    ModelColliDisplay display) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if (task->objectWork->nextAction == 0 && SceneryRangeOut(task)) return;
    ModelColliWork* w = ModelColliAttach(task, texlist, drawModel);
    if (w == nullptr) return;
    w->display = uint8_t(display);
    w->removable = display != ModelColliDisplay::kStage6 ? 1 : 0;
    if (drawModel != nullptr) InstallDisplay(task, display);
    task->exec = &ModelColliExec;
    task->destructor = &ModelColliDestructor;
    ModelColliEnter(task, w, collision, 0);
}

ModelColliWork* ModelColliAttach(Task* task, VxTexlist* texlist, VxMeshModel* drawModel) {
    auto* w = static_cast<ModelColliWork*>(SceneryAttachWork(task, sizeof(ModelColliWork), __FILE__, __LINE__));
    if (w == nullptr) return nullptr;
    w->texlist = texlist;
    w->drawModel = drawModel;
    return w;
}

void ModelColliEnter(Task* task, ModelColliWork* w, const VxObject* collision, uint32_t extraBits) {
    if (collision == nullptr) return;
    ModelColliPlaceCopy(task, collision, &w->copy, w->centre);
    if (w->copy.model == nullptr) return;
    const uint32_t attribute =
        ModelColliSizeAttribute(SceneryCopyRadius(&w->copy) + kModelColliNearMargin, kSolidBit | extraBits);
    // A full list leaves the object drawn but not solid.
    w->entered = AddDynamicCollision(attribute, task, &w->copy) == 0 ? 1 : 0;
}

void ModelColliMarkNear(ObjectWork* o, const ModelColliWork* w) {
    const VxVector centre = {w->centre[0], w->centre[1], w->centre[2]};
    SceneryMarkNear(o, &w->copy, centre, kModelColliNearMargin);
}

void ModelColliExec(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    ObjectWork* o = task->objectWork;
    if (o->nextAction == 0 && SceneryRangeOut(task)) return;
    ModelColliWork* w = WorkOf(task);
    if (w == nullptr) return;
    ModelColliMarkNear(o, w);
    // Another object asks a stage 7 model object to go: it leaves with its
    // land collision.
    if (w->removable != 0 && task->spare[1] != 0) {
        o->flags &= uint16_t(~kNearFlag);
        task->exec = &FreeTask;
        return;
    }
    if (o->collision != nullptr) CollisionRegister(task);
}

void ModelColliDestructor(Task* task) {
    ModelColliWork* w = WorkOf(task);
    if (w == nullptr) return;
    SceneryDropCopy(task, &w->copy);
}

void ModelColliShowPlainBox(Task* task) {
    ModelColliWork* w = WorkOf(task);
    if (w == nullptr || task->exec != &ModelColliExec) return;
    w->plain = 1;
    InstallDisplay(task, ModelColliDisplay(w->display));
}

void ModelColliDisplayStage6(Task* task) { Draw(task, false, true); }
void ModelColliDisplayLandStyle(Task* task) { Draw(task, true, true); }
void ModelColliDisplayPlain(Task* task) { Draw(task, true, false); }

namespace {

void LoadModelObject(Task* task, SceneryItem solid, SceneryItem model, ModelColliDisplay display) {
    if (task == nullptr || task->objectWork == nullptr) return;
    // Out of range the loader stops before looking anything up.
    if (task->objectWork->nextAction == 0 && SceneryRangeOut(task)) return;
    VxMeshModel* drawModel = SceneryMesh(model);
    ModelColliInit(task, ScenerySolid(solid), SceneryTexlist(), drawModel, display);
    if (drawModel == nullptr) ModelColliShowPlainBox(task);
}

}  // namespace

void ObjectMoasiba(Task* task) {
    LoadModelObject(task, SceneryItem::MoasibaSolid, SceneryItem::MoasibaModel, ModelColliDisplay::kStage6);
}
void ObjectRailObjA(Task* task) {
    LoadModelObject(task, SceneryItem::RailObjASolid, SceneryItem::RailObjAModel, ModelColliDisplay::kStage6);
}
void ObjectMiFrame(Task* task) {
    LoadModelObject(task, SceneryItem::MiFrameSolid, SceneryItem::MiFrameModel, ModelColliDisplay::kLandStyle);
}
void ObjectMiLift(Task* task) {
    LoadModelObject(task, SceneryItem::MiLiftSolid, SceneryItem::MiLiftModel, ModelColliDisplay::kLandStyle);
}
void ObjectMiBar(Task* task) {
    LoadModelObject(task, SceneryItem::MiBarSolid, SceneryItem::MiBarModel, ModelColliDisplay::kLandStyle);
}
void ObjectMiWood(Task* task) {
    LoadModelObject(task, SceneryItem::MiWoodSolid, SceneryItem::MiWoodModel, ModelColliDisplay::kPlain);
}
void ObjectMiWoodY(Task* task) {
    LoadModelObject(task, SceneryItem::MiWoodYSolid, SceneryItem::MiWoodYModel, ModelColliDisplay::kPlain);
}
