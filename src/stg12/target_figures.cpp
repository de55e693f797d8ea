// Stage 12's target figures: see target_figures.h.
#include "src/stg12/target_figures.h"

#include <cstring>
#include <initializer_list>
#include <string>

#include "platform/crt.h"
#include "platform/win_debug.h"
#include "port/vx_math.h"
#include "port/vx_mesh.h"
#include "port/vx_object.h"
#include "port/vx_texlist.h"
#include "src/camera/camera.h"
#include "src/enemy/enemy.h"
#include "src/kernel/memory.h"
#include "src/kernel/stage_data.h"
#include "src/kernel/vx_sortqueue.h"
#include "src/land/c_colli.h"
#include "src/land/land.h"
#include "src/object/crash3d.h"
#include "src/object/enemy_work.h"
#include "src/object/set.h"
#include "src/player/player_service.h"
#include "src/player/score.h"
#include "src/stagecommon/scenery_data.h"
#include "src/stg12/stg12_data.h"

const CollisionShape kFigureQyShape = {12,    kShapeSphere, 0x77, 0x20, 0x00780400u, {0.0f, 10.0f, 0.0f},
                                       10.0f, 0.0f,         0.0f, 0,    0,           0};
const CollisionShape kFigureEneShape = {12,    kShapeSphere, 0x77, 0x20, 0x00000400u, {0.0f, 0.0f, 0.0f},
                                        10.0f, 0.0f,         0.0f, 0,    0,           0};

namespace {

constexpr const char* kFigureSource = "target_figures";
// Half size of the plain box a figure without its look stands as.
constexpr float kFigurePlainHalf = 8.0f;
// The floor the parts bounce on lies this far below the figure's feet.
constexpr float kFigurePieceFloorDrop = 0.5f;
constexpr float kFigurePieceSpread = 0.25f, kFigurePieceLift = 1.8f;
// A land node's attribute size class is chosen by its radius + 15; the
// figure is solid while a player's centre is within the same distance.
constexpr float kFigureLandMargin = 15.0f;
constexpr uint16_t kFigureLandActive = 0x100;

struct FigureLooks {
    Stg12Data nearTree, nearTexlist, farTree, farTexlist;
};
constexpr FigureLooks kFigureLooks[kFigureKinds] = {
    {Stg12Data::FigQyTree, Stg12Data::FigQyTexlist, Stg12Data::FigQyTree, Stg12Data::FigQyTexlist},
    {Stg12Data::FigEneNear, Stg12Data::FigEneNearTexlist, Stg12Data::FigEneFar, Stg12Data::FigEneFarTexlist},
    {Stg12Data::FigQy2Tree, Stg12Data::FigQy2Texlist, Stg12Data::FigQy2Tree, Stg12Data::FigQy2Texlist},
};

// A look's tree: the node found, checked as a whole (said once when not sound).
VxObject* FigureTree(Stg12Data item) {
    VxObject* root = Stg12Node(item);
    if (root == nullptr) return nullptr;
    if (!FigureTreeSound(root, Stg12DataOverride[int(item)] == nullptr)) {
        Stg12SayOnce((std::string("stage 12: ") + Stg12DataName(item) +
                      " is not a sound figure tree: the figure stands as a plain box\n")
                         .c_str());
        return nullptr;
    }
    return root;
}

const LandTemplate* FigureLandTemplate() {
    const auto* templ =
        static_cast<const LandTemplate*>(Stg12Record(Stg12Data::FigEneLand, uint32_t(sizeof(LandTemplate))));
    if (templ == nullptr || Stg12DataOverride[int(Stg12Data::FigEneLand)] != nullptr) return templ;
    size_t size = 0;
    const uint8_t* base = DataModuleImage(&size);
    if (LandCheckNodeTree(&templ->object, base, size, true) == 0) {
        Stg12SayOnce("stage 12: korvaleStg12FigEneLand is not a sound land node: the figure is not solid\n");
        return nullptr;
    }
    return templ;
}

FigureLandRecord* FigureLandOf(const Task* task) {
    return task != nullptr ? reinterpret_cast<FigureLandRecord*>(task->userWork) : nullptr;
}

// Copies the template as the figure's solid, placed at its position and yaw,
// and enters it in the dynamic collision list.
void AddFigureLand(Task* task, const LandTemplate* templ) {
    ObjectWork* o = task->objectWork;
    auto* record = static_cast<FigureLandRecord*>(AllocTagged(sizeof(FigureLandRecord), kFigureSource, 1));
    if (record == nullptr) return;
    std::memset(record, 0, sizeof *record);
    task->userWork = reinterpret_cast<TaskUserWork*>(record);
    record->node = *templ;
    VxObject& node = record->node.object;
    PlaceLoneNodeCopy(&node, templ->object, o->pos, VxAngle3{0, o->ang.y, 0});
    AddDynamicCollision(LandObjectAttributes(LandModelRadius(&node)), task, &node);
    VxMatrix m;
    vxIdentityMatrix(&m);
    vxTranslate(&m, o->pos.x, o->pos.y, o->pos.z);
    vxRotateY(&m, o->ang.y);
    const LandCollisionModel* model = LandModelOf(&node);
    const VxVector centre = model != nullptr ? model->centre : VxVector{0.0f, 0.0f, 0.0f};
    vxMatrixTransform(&m, &record->centre, &centre, 0);
}

float FigureSpread() { return (crt::Rand01() - 0.5f) * 2.0f * kFigurePieceSpread; }

// The figure's parts fly: the near tree walked from its root, each node to
// its sibling or, without one, to its child.
void BurstFigure(const ObjectWork* o, int32_t kind, const FigureKind& row) {
    VxMatrix figure;
    vxIdentityMatrix(&figure);
    vxTranslate(&figure, o->pos.x, o->pos.y, o->pos.z);
    vxRotateY(&figure, o->ang.y);
    const float floor = o->pos.y - kFigurePieceFloorDrop;
    int32_t n = 0;
    for (VxObject* node = row.nearTree; node != nullptr && n < kFigureMostParts;
         node = node->sibling != nullptr ? node->sibling.get() : node->child.get()) {
        ++n;
        auto* model = node->meshModel();
        if (model == nullptr) continue;
        const VxVector local = {node->pos[0], node->pos[1], node->pos[2]};
        VxVector world;
        vxMatrixTransform(&figure, &world, &local, 0);
        VxMatrix own = figure;
        vxTranslate(&own, local.x, local.y, local.z);
        vxRotateZ(&own, node->ang[2]);
        vxRotateY(&own, node->ang[1]);
        vxRotateX(&own, node->ang[0]);
        const VxVector centre = {model->center[0], model->center[1], model->center[2]};
        VxVector velocity;
        vxMatrixTransform(&own, &velocity, &centre, 1);
        if (VecLength(velocity) > 0.001f) vxNormalize(&velocity);
        else velocity = {0.0f, 0.001f, 0.0f};
        velocity.x += FigureSpread();
        velocity.y += kFigurePieceLift + FigureSpread();
        velocity.z += FigureSpread();
        if (GetCrashDebrisCount() >= kFigureCrowdedPieces && crt::Rand01() >= kFigureCrowdedChance) continue;
        uint32_t flags = kFigurePieceFlags;
        if (n == kFigureStandNode[kind]) {
            velocity = {0.0f, 0.0f, 0.0f};
            flags = kFigureStandFlags;
        }
        Crash3DSpawnPieceAngled(&world, node->ang[0], node->ang[1] + o->ang.y, node->ang[2], floor, &velocity, nullptr,
                                model, row.nearTexlist, flags);
    }
}

void LoadFigureKind(Task* task, int32_t kind) {
    if (task == nullptr || task->objectWork == nullptr) return;
    task->objectWork->character = uint8_t(kind);
    FigureLoad(task);
}

}  // namespace

bool FigureTreeSound(const VxObject* root, bool inModule) {
    if (root == nullptr) return false;
    // Every node by its child and sibling links, kept on a stack of the
    // nodes still to visit; a node seen twice or one too many ends the check.
    const VxObject* seen[kFigureMostParts];
    const VxObject* todo[kFigureMostParts];
    int32_t seenCount = 0, todoCount = 0;
    todo[todoCount++] = root;
    while (todoCount > 0) {
        const VxObject* node = todo[--todoCount];
        if (inModule && !InsideDataModule(node, sizeof(VxObject))) return false;
        for (int32_t i = 0; i < seenCount; ++i)
            if (seen[i] == node) return false;
        if (seenCount == kFigureMostParts) return false;
        seen[seenCount++] = node;
        if (node->model != nullptr && inModule && !InsideDataModule(node->model.get(), sizeof(VxMeshModel)))
            return false;
        for (const VxObject* next : {node->child.get(), node->sibling.get()}) {
            if (next == nullptr) continue;
            if (todoCount == kFigureMostParts) return false;
            todo[todoCount++] = next;
        }
    }
    return true;
}

bool GetFigureKind(int32_t kind, FigureKind* out, bool withLand) {
    if (out == nullptr || kind < 0 || kind >= kFigureKinds) return false;
    const FigureLooks& looks = kFigureLooks[kind];
    *out = {};
    out->flags = kind == 1 ? kFigureDrawFlagged : 0;
    out->switchDistance = kind == 1 ? kFigureEneSwitchDistance : 0.0f;
    out->nearTree = FigureTree(looks.nearTree);
    out->nearTexlist = Stg12Texlist(looks.nearTexlist);
    if (looks.farTree == looks.nearTree) {
        out->farTree = out->nearTree;
        out->farTexlist = out->nearTexlist;
    } else {
        out->farTree = FigureTree(looks.farTree);
        out->farTexlist = Stg12Texlist(looks.farTexlist);
    }
    out->shapes = kind == 1 ? &kFigureEneShape : &kFigureQyShape;
    out->shapeCount = 1;
    out->land = kind == 1 && withLand ? FigureLandTemplate() : nullptr;
    return true;
}

void FigureQyLoad(Task* task) { LoadFigureKind(task, 0); }
void FigureEneLoad(Task* task) { LoadFigureKind(task, 1); }
void FigureQy2Load(Task* task) { LoadFigureKind(task, 2); }

void FigureLoad(Task* task) {
    if (task == nullptr || task->objectWork == nullptr || CheckRangeOutDefault(task) != 0) return;
    FigureKind row;
    if (!GetFigureKind(task->objectWork->character, &row)) {
        task->exec = &FreeTask;
        return;
    }
    if (row.land != nullptr) AddFigureLand(task, row.land);
    task->exec = &FigureExec;
    task->display = &FigureDisplay;
    task->destructor = &FigureDestructor;
    CollisionInit(task, row.shapes, row.shapeCount, kFigureEnemyClass);
    EnemyWork* enemy = AllocEnemyWork(task);  // without it the exec is now FreeTask
    if (enemy != nullptr) enemy->flags = uint16_t(enemy->flags | kEnemyDeathBurst);
}

void FigureExec(Task* task) {
    if (task == nullptr || task->objectWork == nullptr || CheckRangeOutDefault(task) != 0) return;
    ObjectWork* o = task->objectWork;
    if (const FigureLandRecord* land = FigureLandOf(task)) {
        const bool near =
            IsPlayerNearPoint(&land->centre, LandModelRadius(&land->node.object) + kFigureLandMargin) != 0;
        o->flags = uint16_t(near ? (o->flags | kFigureLandActive) : (o->flags & ~kFigureLandActive));
    }
    EnemyWork* enemy = GetEnemyWork(task);
    if (enemy == nullptr || EnemyCheckDamage(o, enemy) == 0) {
        CollisionRegister(task);
        return;
    }
    FigureKind row;
    const int32_t kind = o->character < kFigureKinds ? o->character : 0;
    if (GetFigureKind(kind, &row, false) && row.nearTree != nullptr) BurstFigure(o, kind, row);
    AddScore(kFigureScore);
    static constexpr const char* kFigureBreakLines[kFigureKinds] = {"FIG_QY: destroyed\n", "FIG_ENE: destroyed\n",
                                                                    "FIG_QY2: destroyed\n"};
    win::OutputDebugString(kFigureBreakLines[kind]);
    if (o->collision != nullptr && o->collision->shapes != nullptr) o->collision->shapes[0].flags |= kShapeDisabled;
    EnemyDefeated(o, enemy);
    // Gone for good: the placement never spawns again and the task ends.
    DestroySetObject(task);
}

void FigureDisplay(Task* task) {
    const ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    FigureKind row;
    if (o == nullptr || !GetFigureKind(o->character, &row, false)) return;
    VxObject* tree = row.nearTree;
    VxTexlist* texlist = row.nearTexlist;
    if (row.switchDistance > 0.0f) {
        const int32_t current = CameraCurrent >= 0 && CameraCurrent < kCameraCount ? CameraCurrent : 0;
        const CameraState* camera = CameraStates[current];
        if (camera != nullptr && VecDistance(camera->eye, o->pos) >= row.switchDistance) {
            tree = row.farTree;
            texlist = row.farTexlist;
        }
    }
    if (texlist != nullptr) vxSetTexlist(texlist);
    if (vxPushMatrix() == 0) return;
    VxMatrix* m = vxCurrentMatrix();
    vxTranslate(m, o->pos.x, o->pos.y, o->pos.z);
    if (o->ang.y != 0) vxRotateY(m, o->ang.y);
    const uint32_t saved = VxDrawFlags;
    if ((row.flags & kFigureDrawFlagged) != 0) VxDrawFlags |= kComObjMaterialFlags;
    if (tree != nullptr) epDrawObject(tree);
    else {
        vxTranslate(m, 0.0f, kFigurePlainHalf, 0.0f);
        DrawSceneryPlainBox(kFigurePlainHalf);
    }
    VxDrawFlags = saved;
    vxPopMatrix();
}

void FigureDestructor(Task* task) {
    if (task == nullptr) return;
    if (FigureLandRecord* land = FigureLandOf(task)) {
        RemoveDynamicCollision(task, &land->node.object);
        FreeTaskWorkSlot(task, &task->userWork);
    }
    task->userWork = nullptr;
    // The held object let go, the lock-on count given back once, the sounds
    // stopped and the record freed (safe without one).
    EnemyDestructor(task);
}
