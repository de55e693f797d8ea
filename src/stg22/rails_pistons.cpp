// GLIND, MECHA and KAZ3: see rails_pistons.h.
#include "src/stg22/rails_pistons.h"

#include <algorithm>

#include "platform/crt.h"
#include "port/vx_immediate.h"
#include "port/vx_mesh.h"
#include "port/vx_object.h"
#include "port/vx_texlist.h"
#include "src/camera/camera.h"
#include "src/kernel/memory.h"
#include "src/kernel/say_once.h"
#include "src/kernel/vx_sortqueue.h"
#include "src/land/land.h"
#include "src/land/pathctrl.h"
#include "src/object/set.h"
#include "src/player/player.h"
#include "src/player/player_flags.h"
#include "src/player/player_path.h"
#include "src/stagecommon/stage_execs.h"
#include "src/stagecommon/stage_helpers.h"
#include "src/stg22/stg22.h"
#include "src/stg22/stg22_kinds_data.h"

namespace {

constexpr const char* kRailSource = "stg22_rails_pistons";
constexpr uint32_t kRailPlainColour = 0xFF8090A0u;
constexpr uint32_t kMechaPlainColour = 0xFF707880u;

const PathPoint kGrindRailTemplatePoints[2] = {
    {0, 0, kGrindRailLength, {-kGrindRailHalf, kGrindRailHeight, 0.0f}},
    {0, 0, kGrindRailLength, {kGrindRailHalf, kGrindRailHeight, 0.0f}},
};

// The gravity counts as pointing up above this y.
constexpr float kGravityUpY = 0.9f;

PathRecord* RailSlotOf(const Task* task) { return reinterpret_cast<PathRecord*>(task->userWork); }

bool IsGrindRail(const Task* task) { return task != nullptr && task->destructor == &ReleaseGrindRail; }

// The rail's model node, or a plain bar in its place (said once).
VxMeshModel* RailMesh(Stg22KindData item) { return Stg22KindFinds().Mesh(item); }

void UseKindsTexlist() {
    if (VxTexlist* list = Stg22KindFinds().Texlist(Stg22KindData::KindsTexlist)) vxSetTexlist(list);
}

void PlaceAtYAngle(const ObjectWork* o) {
    VxMatrix* m = vxCurrentMatrix();
    vxTranslate(m, o->pos.x, o->pos.y, o->pos.z);
    vxRotateY(m, o->ang.y);
}

// The rail child of the path machinery's rail kind riding `rail`; its work
// record in the user-work slot (the child is freed again without it).
void StartRailChild(Task* task, PathRecord* rail) {
    Task* child = CreateChildTask(0, &RailPathInit, task);
    if (child == nullptr) return;
    auto* work = static_cast<PathWork*>(CallocTagged(1, sizeof(PathWork), kRailSource, __LINE__));
    if (work == nullptr) {
        FreeTask(child);
        return;
    }
    work->path = rail;
    child->userWork = reinterpret_cast<TaskUserWork*>(work);
}

float PistonRandom() { return float(crt::rand()) / 32768.0f; }

PistonMachineWork* PistonRecord(Task* task) {
    return task != nullptr && task->destructor == &ReleasePistonMachine
               ? reinterpret_cast<PistonMachineWork*>(task->velocityWork)
               : nullptr;
}

// The camera of the screen being drawn.
const CameraState* ScreenCamera() { return CameraStates[CurrentViewportIndex == 1 ? 1 : 0]; }

// KAZ3's one-entry table; the entry's list and node come from the data
// module at each load.
ModelObjectEntry gKaz3Entry = {0x5, nullptr, nullptr, nullptr, 0, &DrawModelObjectEntry, nullptr, nullptr, 0, 0};
ModelObjectTable gKaz3Table = {&gKaz3Entry, 1};

}  // namespace

// ---- GLIND

uint32_t GrindRailGravityKey() { return (uint32_t(Gravity.angleX) << 16) | (uint32_t(Gravity.angleZ) & 0xFFFFu); }

PathRecord* BuildGrindRailPath(const VxVector& position, int32_t angleY, float scale) {
    auto* rail = static_cast<PathRecord*>(CallocTagged(1, sizeof(PathRecord), kRailSource, __LINE__));
    auto* points = static_cast<PathPoint*>(CallocTagged(2, sizeof(PathPoint), kRailSource, __LINE__));
    if (rail == nullptr || points == nullptr || !FitsRef32(points)) {
        if (points != nullptr) FreeTagged(points, kRailSource, __LINE__);
        if (rail != nullptr) FreeTagged(rail, kRailSource, __LINE__);
        return nullptr;
    }
    const VxVector& g = Gravity.direction;
    const bool turned = !(g.y > kGravityUpY);
    VxMatrix m;
    vxIdentityMatrix(&m);
    // From 2 above the floor along y to 2 above it against the gravity.
    if (turned) vxTranslate(&m, -2.0f * g.x, -2.0f * (g.y + 1.0f), -2.0f * g.z);
    vxTranslate(&m, position.x, position.y, position.z);
    vxRotateY(&m, angleY);
    vxScale(&m, scale, 1.0f, 1.0f);
    for (int i = 0; i < 2; ++i) {
        const PathPoint& from = kGrindRailTemplatePoints[i];
        PathPoint& to = points[i];
        to.angleX = int16_t(turned ? from.angleX + Gravity.angleX : from.angleX);
        to.angleY = int16_t(turned ? from.angleY + Gravity.angleZ : from.angleY);
        to.length = scale * from.length;
        VxVector local = from.position;
        vxTransformPoint(&m, &to.position, &local);
    }
    rail->kind = 1;
    rail->count = 2;
    rail->totalLength = scale * kGrindRailLength;
    rail->points = points;
    rail->control = nullptr;
    return rail;
}

void FreeGrindRailPath(PathRecord* rail) {
    if (rail == nullptr) return;
    if (rail->points != nullptr) FreeTagged(const_cast<void*>(rail->points.get()), kRailSource, __LINE__);
    FreeTagged(rail, kRailSource, __LINE__);
}

const PathRecord* GrindRailOf(const Task* task) { return IsGrindRail(task) ? RailSlotOf(task) : nullptr; }

Task* GrindRailChildOf(const Task* task) { return FindRailPathChild(task, GrindRailOf(task)); }

void LoadGrindRail(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if (CheckRangeOutDefault(task) != 0) return;
    ObjectWork* o = task->objectWork;
    task->exec = &GrindRailExec;
    task->display = &GrindRailDisplay;
    task->destructor = &ReleaseGrindRail;
    // Whatever a placement row left in the user-work slot is given back: the
    // slot holds the rail.
    if (task->userWork != nullptr) FreeTaskWorkSlot(task, &task->userWork);
    task->userWork = nullptr;
    if (o->scale.x >= kGrindRailMinScale) {
        PathRecord* rail = BuildGrindRailPath(o->pos, o->ang.y, o->scale.x + 1.0f);
        task->userWork = reinterpret_cast<TaskUserWork*>(rail);
        if (rail != nullptr) StartRailChild(task, rail);
    }
    task->spare[1] = GrindRailGravityKey();
}

void GrindRailExec(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if (CheckRangeOutDefault(task) != 0) return;
    // A turned gravity frees the rail; the placement stays active, so the
    // rail is built anew for the new gravity when next in range.
    if (uint32_t(task->spare[1]) != GrindRailGravityKey()) {
        task->exec = &FreeTask;
        return;
    }
    if (const PathRecord* rail = GrindRailOf(task); rail != nullptr && (GetPlayersOnPath(rail) & 1) != 0)
        SayOnce("stg22: player 0 grinds a rail\n");
}

void GrindRailDisplay(Task* task) {
    const ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (o == nullptr || !vxPushMatrix()) return;
    UseKindsTexlist();
    const float s = o->scale.x + 1.0f;
    PlaceAtYAngle(o);
    if (vxPushMatrix()) {
        vxScale(vxCurrentMatrix(), s, 1.0f, 1.0f);
        if (VxMeshModel* mesh = RailMesh(Stg22KindData::RailModel)) {
            // The culling sphere covers the longer rail for this draw.
            const float radius = mesh->r;
            mesh->r = radius * (std::max(o->scale.x, o->scale.y) + 1.0f);
            epDrawModel(mesh);
            mesh->r = radius;
        } else {
            Stg22KindFinds().SayMissing(Stg22KindData::RailModel, " is missing: a plain bar is drawn\n");
            vxDrawPlainBox3D(kGrindRailHalf, 1.0f, 1.0f, kRailPlainColour);
        }
        vxPopMatrix();
    }
    const Stg22KindData ends[2] = {Stg22KindData::RailEndA, Stg22KindData::RailEndB};
    for (Stg22KindData item : ends) {
        const VxObject* node = Stg22KindFinds().MeshNode(item);
        if (node == nullptr || !vxPushMatrix()) continue;
        VxMatrix* m = vxCurrentMatrix();
        vxTranslate(m, node->pos[0] * s, node->pos[1], node->pos[2]);
        vxRotateX(m, o->ang.x);
        epDrawModel(node->meshModel());
        vxPopMatrix();
    }
    vxPopMatrix();
}

void ReleaseGrindRail(Task* task) {
    if (task == nullptr) return;
    PathRecord* rail = RailSlotOf(task);
    if (rail == nullptr) return;
    // The path child goes before the rail it rides, and a player still on the
    // rail is let go; then the rail is freed once and the slot cleared.
    if (Task* child = GrindRailChildOf(task)) FreeTask(child);
    LetPlayersOffPath(rail);
    task->userWork = nullptr;
    FreeGrindRailPath(rail);
}

// ---- MECHA

const PistonMachineWork* PistonMachineOf(const Task* task) { return PistonRecord(const_cast<Task*>(task)); }

void LoadPistonMachine(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if (CheckRangeOutDefault(task) != 0) return;
    FreeTaskVelocityWork(task);
    auto* w = static_cast<PistonMachineWork*>(CallocTagged(1, sizeof(PistonMachineWork), kRailSource, __LINE__));
    if (w == nullptr) return;
    task->velocityWork = reinterpret_cast<PlayerVelocityWork*>(w);
    task->exec = &PistonMachineExec;
    task->display = &PistonMachineDisplay;
    task->destructor = &ReleasePistonMachine;
    uint8_t bits = 0;
    for (int i = 0; i < kPistonCount; ++i) {
        if (PistonRandom() > 0.5f) bits = uint8_t(bits | (1u << i));
        w->position[i] = float((crt::FloatToInt(PistonRandom() * 103.0f) % 3) * 10);
        w->speed[i] = 0.5f + PistonRandom();
    }
    task->objectWork->nextAction = bits;
}

void PistonMachineExec(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if (CheckRangeOutDefault(task) != 0) return;
    PistonMachineWork* w = PistonRecord(task);
    if (w == nullptr) return;
    uint8_t& bits = task->objectWork->nextAction;
    for (int i = 0; i < kPistonCount; ++i) {
        const uint8_t bit = uint8_t(1u << i);
        if ((bits & bit) != 0) {
            w->position[i] += w->speed[i];
            if (w->position[i] > kPistonTravel) {
                w->position[i] = kPistonTravel;
                bits = uint8_t(bits & ~bit);
            }
        } else {
            w->position[i] -= w->speed[i];
            if (w->position[i] < 0.0f) {
                w->position[i] = 0.0f;
                bits = uint8_t(bits | bit);
            }
        }
    }
}

void PistonMachineDisplay(Task* task) {
    const ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    const PistonMachineWork* w = PistonRecord(task);
    if (o == nullptr || w == nullptr) return;
    // Drawn only from the same side of the gravity room as the machine.
    const CameraState* camera = ScreenCamera();
    if (camera != nullptr && IsInStage22GravityRoom(camera->eye) != IsInStage22GravityRoom(o->pos)) return;
    if (!vxPushMatrix()) return;
    UseKindsTexlist();
    VxMatrix* m = vxCurrentMatrix();
    vxTranslate(m, o->pos.x, o->pos.y, o->pos.z);
    vxRotateZ(m, o->ang.z);
    vxRotateY(m, o->ang.y);
    vxRotateX(m, o->ang.x);
    if (VxMeshModel* base = Stg22KindFinds().Mesh(Stg22KindData::MechaBase)) {
        epDrawModel(base);
    } else {
        Stg22KindFinds().SayMissing(Stg22KindData::MechaBase, " is missing: a plain box is drawn\n");
        vxDrawPlainBox3D(20.0f, 10.0f, 20.0f, kMechaPlainColour);
    }
    for (int i = 0; i < kPistonCount; ++i) {
        const VxObject* node = Stg22KindFinds().MeshNode(Stg22KindData(int(Stg22KindData::MechaPiston0) + i));
        const float z = i < 3 ? w->position[i] + kPistonNodeOffset : -w->position[i] - kPistonNodeOffset;
        if (!vxPushMatrix()) break;
        if (node != nullptr) {
            vxTranslate(vxCurrentMatrix(), node->pos[0], node->pos[1], z);
            epDrawModel(node->meshModel());
        } else {
            Stg22KindFinds().SayMissing(Stg22KindData::MechaPiston0, " (a piston) is missing: plain boxes are drawn\n");
            vxTranslate(vxCurrentMatrix(), float(i % 3 - 1) * 12.0f, 5.0f, z);
            vxDrawPlainBox3D(3.0f, 3.0f, 3.0f, kMechaPlainColour);
        }
        vxPopMatrix();
    }
    vxPopMatrix();
}

void ReleasePistonMachine(Task* task) {
    if (task == nullptr) return;
    if (task->velocityWork != nullptr) FreeTagged(task->velocityWork, kRailSource, __LINE__);
    task->velocityWork = nullptr;
}

// ---- KAZ3

void LoadModelObjectKaz3(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if (CheckRangeOutDefault(task) != 0) return;
    gKaz3Entry.texlist = Stg22KindFinds().Texlist(Stg22KindData::KindsTexlist);
    gKaz3Entry.tree = Stg22KindFinds().MeshNode(Stg22KindData::Kaz3Node);
    FreeTaskVelocityWork(task);
    task->velocityWork = reinterpret_cast<PlayerVelocityWork*>(&gKaz3Table);
    SetupModelObject(task);
}

void DrawModelObjectEntry(Task* task) {
    const ModelObjectEntry* entry = ModelObjectEntryOf(task);
    const ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (entry == nullptr || o == nullptr || !vxPushMatrix()) return;
    if (entry->texlist != nullptr) vxSetTexlist(entry->texlist);
    VxMatrix* m = vxCurrentMatrix();
    vxTranslate(m, o->pos.x, o->pos.y, o->pos.z);
    vxRotateZ(m, o->ang.z);
    vxRotateX(m, o->ang.x);
    vxRotateY(m, o->ang.y);
    if ((entry->flags & kModelObjectNotDrawn) == 0) {
        if (entry->tree != nullptr && entry->tree->model != nullptr) {
            epDrawModel(entry->tree->meshModel());
        } else {
            Stg22KindFinds().SayMissing(Stg22KindData::Kaz3Node, " is missing: a plain box is drawn\n");
            vxDrawPlainBox3D(10.0f, 10.0f, 10.0f, kMechaPlainColour);
        }
    }
    vxPopMatrix();
}
