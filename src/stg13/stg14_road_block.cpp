#include "src/stg13/stg14_road_block.h"

#include <cstring>

#include "platform/crt.h"
#include "port/vx_angle.h"
#include "port/vx_immediate.h"
#include "port/vx_math.h"
#include "port/vx_mesh.h"
#include "port/vx_object.h"
#include "port/vx_state.h"
#include "port/vx_texlist.h"
#include "port/vx_view.h"
#include "src/kernel/memory.h"
#include "src/kernel/particlecore.h"
#include "src/kernel/vx_sortqueue.h"
#include "src/kernel/world_freeze.h"
#include "src/land/c_colli.h"
#include "src/object/o_trail.h"
#include "src/object/set.h"
#include "src/player/player.h"
#include "src/player/player_flags.h"
#include "src/player/player_path.h"
#include "src/stagecommon/stage_services.h"
#include "src/stg13/stg14_data.h"

const PathPoint kRbrRailTemplatePoints[kRbrRailPoints] = {
    {0, 0, 33.33f, {0.25f, 19.2f, 50.0f}},
    {0, 0, 33.33f, {0.25f, 19.2f, 16.67f}},
    {0, 0, 33.33f, {0.25f, 19.2f, -16.67f}},
    {0, 0, 0.0f, {0.25f, 19.2f, -50.0f}},
};
const PathRecord kRbrRailTemplate = {1, kRbrRailPoints, 100.0f, kRbrRailTemplatePoints, &RailPathInit};

namespace {

constexpr const char* kRoadBlockSource = "stg14_road_block";

static_assert(sizeof(PathWork) <= kRbrPathBlockBytes, "the path work fits the child's block");

// The road block's and the rail block's cubes.
constexpr CollisionShape kRBlkShape = {4, kShapeBox, 0x77, 0, 0, {0.0f, 9.0f, 0.0f}, 10.0f, 9.0f, 50.0f, 0, 0, 0};
constexpr CollisionShape kRbrShape = {4, kShapeBox, 0x77, 0, 0, {0.0f, 9.0f, 0.0f}, 10.0f, 9.0f, 46.0f, 0, 0, 0};
constexpr int kRBlkLamps = 3;
// The plain boxes standing in for missing models: half sizes as the cubes.
constexpr uint32_t kRoadBlockPlainColour = 0xFFB0A040u;

void DrawRoadBlockPlain(float hz) {
    if (vxPushMatrix() == 0) return;
    vxTranslate(vxCurrentMatrix(), 0.0f, 9.0f, 0.0f);
    vxDrawPlainBox3D(10.0f, 9.0f, hz, kRoadBlockPlainColour);
    vxPopMatrix();
}

// The lamp node of the lit lamp (the first three nodes of the list).
const VxObject* RBlkLitLamp(uint8_t lit) {
    const VxObject* node = Stg14Finds().Node(Stg14Data::RoadBlockLamps);
    for (int i = 0; node != nullptr && i < kRBlkLamps; ++i, node = node->sibling)
        if (i == lit) return node;
    return nullptr;
}

// The block's cull: false when it lies more than its model's radius + 3
// behind the viewer.
bool RBlkInView(const ObjectWork* o, const VxMeshModel* model) {
    float depth = 0.0f;
    return GetViewDepth(&o->pos, (model != nullptr ? model->r : 0.0f) + 3.0f, &depth) != 0;
}

void PlaceBlock(const ObjectWork* o) {
    VxMatrix* m = vxCurrentMatrix();
    vxTranslate(m, o->pos.x, o->pos.y, o->pos.z);
    vxRotateY(m, o->ang.y);
}

constexpr int kBlendSourceAlpha = 4, kBlendOne = 1, kBlendInverseSourceAlpha = 5;

// The child path task running the rail copy (null: none).
Task* RbrPathChild(Task* task, const RbrRail* rail) {
    Task* first = task->child;
    Task* c = first;
    while (c != nullptr) {
        const PathWork* work = PathWorkOf(c);
        if (work != nullptr && work->path == rail) return c;
        c = c->next;
        if (c == first) break;
    }
    return nullptr;
}

// Lets a player riding the rail go: the ride reads the copy every frame, so
// it ends, and the player falls off as at the rail's end.
void LetPlayersOffRail(const RbrRail* rail) {
    for (int p = 0; p < kPlayerSlotCount; ++p) {
        PlayerWork* work = PlayerWorks[p];
        if (work == nullptr || work->path != rail) continue;
        work->path = nullptr;
        if (ObjectWork* object = PlayerObjectWorks[p]) object->flags = uint16_t(object->flags & ~kPlayerFlagAutoRun);
    }
}

void FreeRailCopy(RbrRail* rail) {
    if (rail == nullptr) return;
    if (rail->points != nullptr) FreeTagged(const_cast<void*>(rail->points.get()), kRoadBlockSource, __LINE__);
    FreeTagged(rail, kRoadBlockSource, __LINE__);
}

// The template moved to the block: the positions turned by the heading and
// moved to the placement, the angles and lengths as they are.
RbrRail* CopyRail(const ObjectWork* o, const PathRecord& templ) {
    auto* rail = static_cast<RbrRail*>(CallocTagged(1, sizeof(RbrRail), kRoadBlockSource, __LINE__));
    auto* points = static_cast<PathPoint*>(
        CallocTagged(1, uint32_t(templ.count) * sizeof(PathPoint) + 4, kRoadBlockSource, __LINE__));
    if (rail == nullptr || points == nullptr || !FitsRef32(points)) {
        if (points != nullptr) FreeTagged(points, kRoadBlockSource, __LINE__);
        if (rail != nullptr) FreeTagged(rail, kRoadBlockSource, __LINE__);
        return nullptr;
    }
    VxMatrix m;
    vxIdentityMatrix(&m);
    vxTranslate(&m, o->pos.x, o->pos.y, o->pos.z);
    vxRotateY(&m, o->ang.y);
    const auto* from = static_cast<const PathPoint*>(templ.points.get());
    for (int16_t i = 0; i < templ.count; ++i) {
        points[i].angleX = from[i].angleX;
        points[i].angleY = from[i].angleY;
        points[i].length = from[i].length;
        vxMatrixTransform(&m, &points[i].position, &from[i].position, 0);
    }
    rail->kind = templ.kind;
    rail->count = templ.count;
    rail->totalLength = templ.totalLength;
    rail->points = points;
    rail->control = templ.control;
    return rail;
}

}  // namespace

// ---- The road block

void ObjectRBlk14(Task* task) {
    if (task->objectWork == nullptr || CheckRangeOutDefault(task) != 0) return;
    task->exec = &RBlkExec;
    task->display = &RBlkDisplay;
    task->sortedDisplay = &RBlkSortedDisplay;
    task->destructor = &EmptyFunction;
    CollisionInit(task, &kRBlkShape, 1, 4);
}

void RBlkExec(Task* task) {
    ObjectWork* o = task->objectWork;
    if (o == nullptr || CheckRangeOutDefault(task) != 0) return;
    CollisionRegister(task);
    if (ObjectFreezeFlag != 0) return;
    const uint8_t t = o->character;
    o->character = uint8_t(t + 1);
    if (t > 30) {
        o->character = 0;
        o->nextAction = uint8_t((o->nextAction + 1) % kRBlkLamps);
    }
}

void RBlkDisplay(Task* task) {
    const ObjectWork* o = task->objectWork;
    if (o == nullptr) return;
    auto& finds = Stg14Finds();
    VxMeshModel* model = finds.Mesh(Stg14Data::RoadBlock);
    if (!RBlkInView(o, model) || vxPushMatrix() == 0) return;
    if (VxTexlist* list = finds.Texlist(Stg14Data::RoadBlockTexlist)) vxSetTexlist(list);
    PlaceBlock(o);
    if (model != nullptr) epDrawModel(model);
    else DrawRoadBlockPlain(50.0f);
    const VxObject* lamp = RBlkLitLamp(o->nextAction);
    if (lamp != nullptr && lamp->model != nullptr) {
        VxFogOffScope fogOff;
        vxSetBlendFactors(kBlendSourceAlpha, kBlendOne, 1);
        vxTranslate(vxCurrentMatrix(), lamp->pos[0], lamp->pos[1], lamp->pos[2]);
        epDrawModel(lamp->meshModel());
        vxSetBlendFactors(kBlendSourceAlpha, kBlendInverseSourceAlpha, 1);
    }
    vxPopMatrix();
}

void RBlkSortedDisplay(Task* task) {
    const ObjectWork* o = task->objectWork;
    if (o == nullptr) return;
    auto& finds = Stg14Finds();
    VxMeshModel* model = finds.Mesh(Stg14Data::RoadBlock);
    const VxObject* lamp = RBlkLitLamp(o->nextAction);
    VxTexlist* glow = finds.Texlist(Stg14Data::RoadBlockGlow, 1);
    if (lamp == nullptr || glow == nullptr || !RBlkInView(o, model)) return;
    VxVector view;
    vxMatrixTransform(vxCurrentMatrix(), &view, &o->pos, 0);
    view.z *= 0.001f;
    const float r = vxVectorLength(&view);
    if (vxPushMatrix() == 0) return;
    PlaceBlock(o);
    {
        VxFogOffScope fogOff;
        vxSetBlendFactors(kBlendSourceAlpha, kBlendOne, 1);
        vxTranslate(vxCurrentMatrix(), lamp->pos[0], lamp->pos[1], lamp->pos[2]);
        vxSetTexlist(glow);
        const VxVector origin = {0.0f, 0.0f, 0.0f};
        DrawTexlistBillboard(0, &origin, crt::FloatToInt(r * 3.0f * kDegreesToAngleF), 6.0f, 6.0f, 0x80FFFFFFu, 0,
                             5.0f);
        vxSetBlendFactors(kBlendSourceAlpha, kBlendInverseSourceAlpha, 1);
    }
    vxPopMatrix();
}

// ---- The rail block

const RbrRail* RbrRailOf(const Task* task) {
    return task != nullptr ? reinterpret_cast<const RbrRail*>(task->spare[1]) : nullptr;
}

void ObjectRbr14(Task* task) {
    ObjectWork* o = task->objectWork;
    if (o == nullptr || CheckRangeOutDefault(task) != 0) return;
    task->exec = &RangeCheckAndCollide;
    task->display = &RbrDisplay;
    task->destructor = &RbrDestructor;
    task->spare[1] = 0;
    CollisionInit(task, &kRbrShape, 1, 4);
    RbrRail* rail = CopyRail(o, kRbrRailTemplate);
    if (rail == nullptr) return;  // a plain block without a rail
    task->spare[1] = reinterpret_cast<uintptr_t>(rail);
    Task* child = CreateChildTask(0, rail->control.get(), task);
    if (child == nullptr) return;
    auto* block = static_cast<uint8_t*>(CallocTagged(1, kRbrPathBlockBytes, kRoadBlockSource, __LINE__));
    if (block == nullptr) {
        FreeTask(child);
        return;
    }
    child->userWork = reinterpret_cast<TaskUserWork*>(block);
    reinterpret_cast<PathWork*>(block)->path = rail;
}

void RbrDisplay(Task* task) {
    const ObjectWork* o = task->objectWork;
    if (o == nullptr || vxPushMatrix() == 0) return;
    auto& finds = Stg14Finds();
    if (VxTexlist* list = finds.Texlist(Stg14Data::RailBlockTexlist)) vxSetTexlist(list);
    PlaceBlock(o);
    if (VxObject* tree = finds.Node(Stg14Data::RailBlock)) epDrawObject(tree);
    else DrawRoadBlockPlain(46.0f);
    vxPopMatrix();
}

void RbrDestructor(Task* task) {
    auto* rail = reinterpret_cast<RbrRail*>(task->spare[1]);
    if (rail == nullptr) return;
    // The path task and a player grinding the rail read the copy: both end
    // before it is freed.
    if (Task* child = RbrPathChild(task, rail)) FreeTask(child);
    LetPlayersOffRail(rail);
    task->spare[1] = 0;
    FreeRailCopy(rail);
}
