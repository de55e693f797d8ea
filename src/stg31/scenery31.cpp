// YASI, HANA, HANA2, TOGE, KUSA, ROCK, KAGE, TP1 and TP2: see scenery31.h.
#include "src/stg31/scenery31.h"

#include "port/vx_math.h"
#include "port/vx_mesh.h"
#include "port/vx_object.h"
#include "port/vx_texlist.h"
#include "src/kernel/stage_data.h"
#include "src/kernel/vx_sortqueue.h"
#include "src/kernel/world_freeze.h"
#include "src/land/c_colli.h"
#include "src/land/land.h"
#include "src/object/comobj.h"
#include "src/object/plain_box.h"
#include "src/object/set.h"
#include "src/player/player.h"
#include "src/player/score.h"
#include "src/sound/sound.h"
#include "src/stagecommon/stage_services.h"
#include "src/stg31/stg31_data.h"

namespace stg31 {

namespace {

constexpr int32_t kSceneryClass = 4;
constexpr uint32_t kScenery31Grey = 0xFF808080u;
// The stand-in box of a missing model (half sizes) for each kind.
struct PlainSize {
    float w, h, l;
};

CollisionShape Shape31(uint8_t form, VxVector centre, float a, float b, float c = 0.0f, uint8_t strength = 0,
                       uint32_t flags = 0) {
    return {0, form, 0x77, strength, flags, centre, a, b, c, 0, 0, 0};
}

// 1 when the loader's range test freed the task.
bool Scenery31OutOfRange(Task* task) { return CheckRangeOutDefault(task) != 0; }

VxMeshModel* Scenery31Mesh(Stg31Data item) { return Stg31Finds().Mesh(item); }

void UseTexlist31(Stg31Data item) {
    if (VxTexlist* list = Stg31Finds().Texlist(item)) vxSetTexlist(list);
}

// The model, or the plain box standing in for it (said once).
void DrawMesh31(Stg31Data item, const PlainSize& plain) {
    if (VxMeshModel* model = Scenery31Mesh(item)) {
        epDrawModel(model);
        return;
    }
    Stg31Finds().SayMissing(item, " is missing: a plain box is drawn\n");
    DrawCarBox(plain.w, plain.h, plain.l, kScenery31Grey, 0xFFFFFFFFu);
}

bool PushAtTurnedY(const ObjectWork* o) {
    if (vxPushMatrix() == 0) return false;
    vxTranslateTop(&o->pos);
    vxRotateY(vxCurrentMatrix(), o->ang.y);
    return true;
}

// A node of a look's tree lying whole in the data module (the program's own
// trees are taken as they are), or null.
const VxObject* HeadNodeOf(Stg31Data item, const VxObject* stem) {
    if (stem == nullptr || stem->child == nullptr) return nullptr;
    const VxObject* head = stem->child.get();
    if (Stg31Finds().Overridden(item) == nullptr && !InsideDataModule(head, sizeof(VxObject))) return nullptr;
    return head;
}

constexpr PlainSize kYasiPlain = {4.0f, 36.0f, 4.0f};
constexpr PlainSize kStemPlain = {1.0f, 11.0f, 1.0f};
constexpr PlainSize kHeadPlain = {3.5f, 1.0f, 3.5f};
constexpr PlainSize kTogePlain = {20.0f, 10.0f, 10.0f};
constexpr PlainSize kKusaPlain = {8.0f, 4.845f, 1.5f};
constexpr PlainSize kKagePlain = {10.0f, 0.5f, 10.0f};
constexpr PlainSize kTp1Plain = {2.59f, 11.0f, 2.59f};
constexpr PlainSize kTp2Plain = {2.59f, 8.25f, 2.59f};

// The stand-in displays of common objects whose model is missing.
void PlainKusaDisplay(Task* task);
void PlainKageDisplay(Task* task);
void PlainTp1Display(Task* task);
void PlainTp2Display(Task* task);

void PlainComDisplay(Task* task, const PlainSize& plain) {
    const ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (o == nullptr || !PushAtTurnedY(o)) return;
    DrawCarBox(plain.w, plain.h, plain.l, kScenery31Grey, 0xFFFFFFFFu);
    vxPopMatrix();
}
void PlainKusaDisplay(Task* task) { PlainComDisplay(task, kKusaPlain); }
void PlainKageDisplay(Task* task) { PlainComDisplay(task, kKagePlain); }
void PlainTp1Display(Task* task) { PlainComDisplay(task, kTp1Plain); }
void PlainTp2Display(Task* task) { PlainComDisplay(task, kTp2Plain); }

// A common object with a mesh model: SetupComObject's set-up, the display
// ComObjectMeshDisplay (or a plain box without the model, said once).
void LoadMeshComObject(Task* task, uint32_t flags, Stg31Data model, Stg31Data texlist, const CollisionShape* shapes,
                       int32_t count, TaskCallback plain) {
    if (task == nullptr || task->objectWork == nullptr) return;
    VxMeshModel* mesh = Scenery31Mesh(model);
    VxTexlist* list = Stg31Finds().Texlist(texlist);
    if (SetupComObject(flags, task, list, reinterpret_cast<VxChunkModel*>(mesh), shapes, count) == 0) return;
    if (mesh != nullptr) {
        task->display = &ComObjectMeshDisplay;
    } else {
        Stg31Finds().SayMissing(model, " is missing: a plain box is drawn\n");
        task->display = plain;
    }
}

}  // namespace

float Hana2Lift(uint32_t frame) {
    const uint32_t d = frame % 40u;
    if (d < 20u) return 1.5f * float(d) / 20.0f;
    if (d < 35u) return 1.5f * (1.0f - float(d - 20u) / 15.0f);
    return 0.0f;
}

uint16_t HanaTurnOf(const Task* task) {
    return task != nullptr && task->objectWork != nullptr ? task->objectWork->spare : 0;
}

// ---- YASI ----

void LoadYasi(Task* task) {
    if (task == nullptr || task->objectWork == nullptr || Scenery31OutOfRange(task)) return;
    ObjectWork* o = task->objectWork;
    o->ang.x = 0;
    o->ang.z = 0;
    const CollisionShape shape = Shape31(kShapeCapsule, {0.0f, 36.0f, 0.0f}, 4.0f, 36.0f);
    CollisionInit(task, &shape, 1, kSceneryClass);
    task->exec = &RangeCheckAndCollide;
    task->display = &YasiDisplay;
    task->destructor = &EmptyFunction;
}

void YasiDisplay(Task* task) {
    const ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (o == nullptr) return;
    UseTexlist31(Stg31Data::YasiTexlist);
    if (!PushAtTurnedY(o)) return;
    DrawMesh31(Stg31Data::Yasi, kYasiPlain);
    vxPopMatrix();
}

// ---- HANA and HANA2 ----

void LoadHana(Task* task) {
    if (task == nullptr || task->objectWork == nullptr || Scenery31OutOfRange(task)) return;
    const CollisionShape shape = Shape31(kShapeCapsule, {0.0f, 11.0f, 0.0f}, 3.5f, 11.0f);
    CollisionInit(task, &shape, 1, kSceneryClass);
    task->objectWork->spare = 0;
    task->exec = &HanaExec;
    task->display = &HanaDisplay;
    task->destructor = &EmptyFunction;
}

void HanaExec(Task* task) {
    if (task == nullptr || task->objectWork == nullptr || CheckRangeOutDefault(task) != 0) return;
    CollisionRegister(task);
    if (StageFrameCounter % kHanaTurnPeriod < kHanaTurnFrames)
        task->objectWork->spare = uint16_t(task->objectWork->spare + kHanaTurnStep);
}

void HanaDisplay(Task* task) {
    const ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (o == nullptr) return;
    const Stg31Data look = o->scale.x >= 1.0f ? Stg31Data::HanaLook1 : Stg31Data::HanaLook0;
    const VxObject* stem = Stg31Finds().MeshNode(look);
    const VxObject* head = HeadNodeOf(look, stem);
    UseTexlist31(Stg31Data::HanaTexlist);
    if (!PushAtTurnedY(o)) return;
    if (stem != nullptr) epDrawModel(stem->meshModel());
    else DrawMesh31(look, kStemPlain);
    const VxVector at = head != nullptr ? VxVector{head->pos[0], head->pos[1], head->pos[2]}
                                        : VxVector{0.0f, 2.0f * kStemPlain.h, 0.0f};
    vxTranslate(vxCurrentMatrix(), at.x, at.y, at.z);
    vxRotateZ(vxCurrentMatrix(), o->spare);
    if (head != nullptr && head->model != nullptr &&
        (Stg31Finds().Overridden(look) != nullptr || InsideDataModule(head->model.get(), sizeof(VxMeshModel))))
        epDrawModel(head->meshModel());
    else DrawCarBox(kHeadPlain.w, kHeadPlain.h, kHeadPlain.l, kScenery31Grey, 0xFFFFFFFFu);
    vxPopMatrix();
}

void LoadHana2(Task* task) {
    if (task == nullptr || task->objectWork == nullptr || Scenery31OutOfRange(task)) return;
    const CollisionShape shape = Shape31(kShapeCapsule, {0.0f, 11.0f, 0.0f}, 3.5f, 11.0f);
    CollisionInit(task, &shape, 1, kSceneryClass);
    task->objectWork->scale.z = 0.0f;
    task->exec = &Hana2Exec;
    task->display = &Hana2Display;
    task->destructor = &EmptyFunction;
}

void Hana2Exec(Task* task) {
    if (task == nullptr || task->objectWork == nullptr || CheckRangeOutDefault(task) != 0) return;
    CollisionRegister(task);
    task->objectWork->scale.z = Hana2Lift(StageFrameCounter);
}

void Hana2Display(Task* task) {
    const ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (o == nullptr) return;
    const VxObject* stem = Stg31Finds().MeshNode(Stg31Data::Hana2);
    const VxObject* head = HeadNodeOf(Stg31Data::Hana2, stem);
    UseTexlist31(Stg31Data::Hana2Texlist);
    if (!PushAtTurnedY(o)) return;
    if (stem != nullptr) epDrawModel(stem->meshModel());
    else DrawMesh31(Stg31Data::Hana2, kStemPlain);
    vxTranslate(vxCurrentMatrix(), 0.0f, o->scale.z + 15.0f, 0.0f);
    if (head != nullptr && head->model != nullptr &&
        (Stg31Finds().Overridden(Stg31Data::Hana2) != nullptr ||
         InsideDataModule(head->model.get(), sizeof(VxMeshModel))))
        epDrawModel(head->meshModel());
    else DrawCarBox(kHeadPlain.w, kHeadPlain.h, kHeadPlain.l, kScenery31Grey, 0xFFFFFFFFu);
    vxPopMatrix();
}

// ---- TOGE ----

void LoadToge(Task* task) {
    if (task == nullptr || task->objectWork == nullptr || Scenery31OutOfRange(task)) return;
    const CollisionShape shape =
        Shape31(kShapeBox, {0.0f, 10.0f, 0.0f}, 20.0f, 10.0f, 10.0f, kTogeStrength, kShapeVulnerable);
    CollisionInit(task, &shape, 1, kSceneryClass);
    task->objectWork->nextAction = 0;
    task->objectWork->spare = 0;
    task->exec = &TogeExec;
    task->display = &TogeDisplay;
    task->destructor = &EmptyFunction;
}

void TogeExec(Task* task) {
    ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (o == nullptr || o->collision == nullptr || o->collision->shapes == nullptr || o->collision->shapeCount == 0)
        return;
    // Player 0 alone arms the spikes; without him they stay harmless.
    const ObjectWork* first = PlayerTasks[0] != nullptr ? PlayerObjectWorks[0] : nullptr;
    if (o->nextAction == 1 && first != nullptr) {
        const CollisionHit* hit = CollisionNextPlayerHit(task);
        if (hit != nullptr && hit->partner != nullptr && LiveCounters.rings[0] == 0 && o->spare == 0) {
            PlaySoundEffect(kTogeHitEffect, 0, 0, 0);
            o->spare = kTogeSoundCoolDown;
        }
    }
    if (o->spare != 0) --o->spare;
    CollisionShape& shape = o->collision->shapes[0];
    if (first != nullptr && first->pos.y > o->pos.y + kTogeArmHeight) {
        shape.strength = uint8_t(shape.strength | kTogeHurtBits);
        o->nextAction = 1;
    } else {
        shape.strength = uint8_t(shape.strength & ~kTogeHurtBits);
        o->nextAction = 0;
    }
    CollisionRegister(task);
}

void TogeDisplay(Task* task) {
    const ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (o == nullptr) return;
    UseTexlist31(Stg31Data::TogeTexlist);
    if (!PushAtTurnedY(o)) return;
    DrawMesh31(Stg31Data::Toge, kTogePlain);
    vxPopMatrix();
}

// ---- KUSA, ROCK, KAGE, TP1, TP2 ----

void LoadKusa(Task* task) {
    const CollisionShape shape = Shape31(kShapeBox, {0.0f, 4.845f, 0.0f}, 8.0f, 9.845f, 1.5f);
    LoadMeshComObject(task, 6, Stg31Data::Kusa, Stg31Data::KusaTexlist, &shape, 1, &PlainKusaDisplay);
}

void LoadRock(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    StageItemFinds<Stg31Data>& finds = Stg31Finds();
    const auto* templ = static_cast<const LandTemplate*>(finds.Record(Stg31Data::RockLand, sizeof(LandTemplate)));
    if (templ != nullptr && finds.Overridden(Stg31Data::RockLand) == nullptr) {
        size_t size = 0;
        const uint8_t* base = DataModuleImage(&size);
        if (LandCheckNodeTree(&templ->object, base, size, true) == 0) {
            finds.SayMissing(Stg31Data::RockLand, " is not a sound land node: the rock is left out\n");
            templ = nullptr;
        }
    }
    if (templ == nullptr) {
        // Without its land entry the rock is only kept to its range.
        if (Scenery31OutOfRange(task)) return;
        task->exec = &RangeCheckAndCollide;
        task->destructor = &EmptyFunction;
        return;
    }
    SetupLandObject(task, finds.Texlist(Stg31Data::RockTexlist), Scenery31Mesh(Stg31Data::Rock), nullptr, 0, templ, 6);
}

void LoadKage(Task* task) {
    LoadMeshComObject(task, 5, Stg31Data::Kage, Stg31Data::KageTexlist, nullptr, 0, &PlainKageDisplay);
}

void LoadTp1(Task* task) {
    const CollisionShape shape = Shape31(kShapeCylinder, {0.0f, 11.0f, 0.0f}, 2.59f, 11.0f);
    LoadMeshComObject(task, 6, Stg31Data::Tp1, Stg31Data::Tp1Texlist, &shape, 1, &PlainTp1Display);
}

void LoadTp2(Task* task) {
    const CollisionShape shape = Shape31(kShapeCylinder, {0.0f, 8.25f, 0.0f}, 2.59f, 8.25f);
    LoadMeshComObject(task, 6, Stg31Data::Tp2, Stg31Data::Tp2Texlist, &shape, 1, &PlainTp2Display);
}

}  // namespace stg31
