// Stage 12's lamps, shutters, wall and signboards: see yard_fixtures.h.
#include "src/stg12/yard_fixtures.h"

#include <cmath>
#include <string>

#include "port/vx_chunk.h"
#include "port/vx_math.h"
#include "port/vx_mesh.h"
#include "port/vx_object.h"
#include "port/vx_texlist.h"
#include "src/kernel/particlecore.h"
#include "src/kernel/stage_data.h"
#include "src/kernel/vx_sortqueue.h"
#include "src/land/c_colli.h"
#include "src/land/land_ground.h"
#include "src/object/comobj.h"
#include "src/object/crash3d.h"
#include "src/object/o_trail.h"
#include "src/object/set.h"
#include "src/player/score.h"
#include "src/stagecommon/scenery_data.h"
#include "src/stagecommon/stage_helpers.h"
#include "src/stagecommon/stage_services.h"
#include "src/stg12/stg12_data.h"

const CollisionShape kShutterShape = {
    0,    kShapeBox, 0x77, 0, 0, {0.0f, kShutterHeight * 0.5f, 0.0f}, kShutterWidth * 0.5f, kShutterHeight * 0.5f,
    3.0f, 0,         0,    0};
const CollisionShape kShutterSmallShape = {
    0,    kShapeBox, 0x77, 0, 0, {0.0f, kShutterHeight * 0.5f, 0.0f}, kShutterSmallWidth * 0.5f, kShutterHeight * 0.5f,
    3.0f, 0,         0,    0};
const CollisionShape kYardWallShape = {0, kShapeBox, 0x77, 0, 0, {0.0f, 20.0f, 0.0f}, 50.0f, 40.0f, 5.0f, 0, 0, 0};

namespace {

// Half size of the plain box a fixture without its model stands as.
constexpr float kYardPlainHalf = 5.0f;

bool YardOutOfRange(Task* task) {
    return task == nullptr || task->objectWork == nullptr || CheckRangeOutDefault(task) != 0;
}

void YardTexlist(Stg12Data item) {
    if (VxTexlist* list = Stg12Texlist(item)) vxSetTexlist(list);
}

void YardModelOrBox(VxMeshModel* model) {
    if (model != nullptr) epDrawModel(model);
    else DrawSceneryPlainBox(kYardPlainHalf);
}

// ---- Lamps

void DrawYardLight(Task* task, Stg12Data fixture, Stg12Data lamp, Stg12Data texlist) {
    const ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (o == nullptr) return;
    YardTexlist(texlist);
    if (vxPushMatrix() == 0) return;
    VxMatrix* m = vxCurrentMatrix();
    vxTranslate(m, o->pos.x, o->pos.y, o->pos.z);
    SceneryTurnZYX(m, o->ang);
    YardModelOrBox(Stg12Mesh(fixture));
    if (VxMeshModel* light = Stg12Mesh(lamp)) epDrawModelTinted(light, YardLightTint(o->spare));
    vxPopMatrix();
}

void LoadYardLight(Task* task, TaskCallback display) {
    if (YardOutOfRange(task)) return;
    task->exec = &PulsingLampExec;
    task->display = display;
    task->destructor = &EmptyFunction;
}

// ---- Shutters

// The small shutter is marked in the task's first spare word at its load.
bool IsSmallShutter(const Task* task) { return task->spare[0] != 0; }

uint8_t ShutterGroup(const ObjectWork* o) { return uint8_t(o->ang.x & 0xFF); }

// The shutter's piece table: at most five rows, every piece's model (and its
// texture list) lying in the data module unless the program supplied the
// table; null (said once) otherwise.
const CrashPiece* ShutterPieceRows(Stg12Data item, int32_t* count) {
    *count = 0;
    uint32_t rows = 0;
    const auto* pieces =
        static_cast<const CrashPiece*>(Stg12CountedTable(item, sizeof(CrashPiece), uint32_t(kShutterPieces), &rows));
    if (pieces == nullptr || rows == 0) return nullptr;
    if (Stg12DataOverride[int(item)] == nullptr) {
        for (uint32_t i = 0; i < rows; ++i) {
            const CrashPiece& p = pieces[i];
            if (p.model == nullptr || !InsideDataModule(p.model, sizeof(VxChunkModel)) ||
                (p.texlist != nullptr && !InsideDataModule(p.texlist, sizeof(VxTexlist)))) {
                Stg12SayOnce((std::string("stage 12: ") + Stg12DataName(item) +
                              " has a piece outside the data module: no pieces fly\n")
                                 .c_str());
                return nullptr;
            }
        }
    }
    *count = int32_t(rows);
    return pieces;
}

void LoadShutter(Task* task, TaskCallback exec, const CollisionShape* shape, float width) {
    if (YardOutOfRange(task)) return;
    ObjectWork* o = task->objectWork;
    task->exec = exec;
    task->spare[0] = exec == &ShutterSmallExec ? 1 : 0;
    task->display = &ShutterDisplay;
    task->destructor = &ShutterDestructor;
    CollisionInit(task, shape, 1, kShutterClass);
    const VxAngle3 turn = {0, o->ang.y, 0};
    const VxVector size = {width, kShutterHeight, 1.0f};
    CreateChildCollisionBox(task, &turn, &size);
    if (GetSetObjectSavedByte(task) != 0) o->action = kShutterOpened;
}

// Blows the shutter open: its pieces fly, the large one scores.
void OpenShutter(Task* task, bool small) {
    ObjectWork* o = task->objectWork;
    int32_t count = 0;
    const CrashPiece* pieces =
        ShutterPieceRows(small ? Stg12Data::ShutterSmallPieces : Stg12Data::ShutterPieces, &count);
    if (pieces != nullptr) {
        const float floor = GetFloorBelow(o->pos.x, o->pos.y + 1.0f, o->pos.z, nullptr);
        const VxVector lift = {0.0f, kShutterPieceLift, 0.0f};
        Crash3DSpawnPieces(o->ang.y, &o->pos, pieces, count < kShutterPieces ? count : kShutterPieces,
                           kShutterPieceSpeed, kShutterPieceSpin, floor, &lift, kShutterPieceFlags);
    }
    if (!small) AddScore(kShutterScore);
    o->action = kShutterOpened;
}

void StepShutter(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    ObjectWork* o = task->objectWork;
    const bool small = IsSmallShutter(task);
    if (o->action == kShutterOpened) {
        o->nextAction = uint8_t(o->nextAction | kShutterGoneMark);
        o->character = uint8_t(o->character + 1);
        // Gone for good: the placement never spawns again and the task ends.
        if (o->character >= kShutterOpenFrames) DestroySetObject(task);
        return;
    }
    if (!small) CollisionRegister(task);
    if (CheckRangeOutDefault(task) != 0) return;
    if (small) CollisionRegister(task);
    const uint8_t group = ShutterGroup(o);
    if (group != 0 && CountDynamitesInGroup(group) == 0) OpenShutter(task, small);
}

}  // namespace

// ---- Lamps

uint32_t YardLightTint(uint16_t counter) {
    return LerpColor(kYardLightDim, 0xFFFFFFFFu, std::fabs(vxSin(int32_t(counter))));
}

void YardLightLoad(Task* task) { LoadYardLight(task, &YardLightDisplay); }
void YardLightWideLoad(Task* task) { LoadYardLight(task, &YardLightWideDisplay); }

void YardLightDisplay(Task* task) {
    DrawYardLight(task, Stg12Data::LightFixture, Stg12Data::LightLamp, Stg12Data::LightTexlist);
}
void YardLightWideDisplay(Task* task) {
    DrawYardLight(task, Stg12Data::LightWFixture, Stg12Data::LightWLamp, Stg12Data::LightWTexlist);
}

// ---- Shutters

void ShutterLoad(Task* task) { LoadShutter(task, &ShutterExec, &kShutterShape, kShutterWidth); }
void ShutterSmallLoad(Task* task) { LoadShutter(task, &ShutterSmallExec, &kShutterSmallShape, kShutterSmallWidth); }

void ShutterExec(Task* task) { StepShutter(task); }
void ShutterSmallExec(Task* task) { StepShutter(task); }

void ShutterDisplay(Task* task) {
    const ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    // An opened shutter has flown apart into its pieces.
    if (o == nullptr || o->action == kShutterOpened) return;
    const bool small = IsSmallShutter(task);
    YardTexlist(small ? Stg12Data::ShutterSmallTexlist : Stg12Data::ShutterTexlist);
    if (vxPushMatrix() == 0) return;
    VxMatrix* m = vxCurrentMatrix();
    vxTranslate(m, o->pos.x, o->pos.y, o->pos.z);
    if (o->ang.y != 0) vxRotateY(m, o->ang.y);
    VxMeshModel* model = Stg12Mesh(small ? Stg12Data::ShutterSmall : Stg12Data::Shutter);
    if (model != nullptr) epDrawModel(model);
    else {
        vxTranslate(m, 0.0f, kShutterHeight * 0.5f, 0.0f);
        DrawSceneryPlainBox(kShutterHeight * 0.5f);
    }
    vxPopMatrix();
}

void ShutterDestructor(Task* task) {
    if (task == nullptr || task->objectWork == nullptr || task->setEntry == nullptr) return;
    if (task->objectWork->action == kShutterOpened) task->setEntry->savedByte = 1;
}

// ---- The wall

void YardWallLoad(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    VxObject* node = Stg12ChunkNode(Stg12Data::Wall);
    VxChunkModel* model = node != nullptr ? node->chunkModel() : nullptr;
    // Set-up flag 4: the range test now and in every exec; out of range the
    // task is freed before it takes anything.
    if (SetupComObject(kComObjRangeCheck, task, Stg12Texlist(Stg12Data::WallTexlist), model, &kYardWallShape, 1) == 0)
        return;
    task->destructor = &ForgetBorrowedWorkSlots;
}

// ---- Signboards

void YardSignLoad(Task* task) {
    if (YardOutOfRange(task)) return;
    task->exec = &RangeCheckAndCollide;
    task->display = &YardSignDisplay;
    task->destructor = &EmptyFunction;
}

void YardSignDisplay(Task* task) {
    const ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (o == nullptr) return;
    VxMeshModel* board = Stg12Mesh(Stg12Data::SignBoard);
    const float radius = board != nullptr ? board->r : kYardPlainHalf;
    float depth = 0.0f;
    if (GetViewDepth(&o->pos, radius + kSignBehindMargin, &depth) == 0) return;
    YardTexlist(Stg12Data::SignTexlist);
    if (vxPushMatrix() == 0) return;
    VxMatrix* m = vxCurrentMatrix();
    vxTranslate(m, o->pos.x, o->pos.y, o->pos.z);
    if (o->ang.y != 0) vxRotateY(m, o->ang.y);
    YardModelOrBox(board);
    if (VxObject* light = Stg12MeshNode(Stg12Data::SignLight)) {
        vxTranslate(m, light->pos[0], light->pos[1], light->pos[2]);
        epDrawModelTinted(light->meshModel(), BlinkingGreyColour());
    }
    vxPopMatrix();
}
