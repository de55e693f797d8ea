#include "src/pomu/stg_stadium/cave_pomubot.h"

#include <cmath>

#include "port/vx_angle.h"
#include "port/vx_immediate.h"
#include "port/vx_motion.h"
#include "port/vx_motionctl.h"
#include "port/vx_object.h"
#include "port/vx_texlist.h"
#include "src/kernel/memory.h"
#include "src/kernel/stage_data.h"
#include "src/kernel/task.h"
#include "src/object/stage_lights.h"
#include "src/pomu/stg_stadium/stadium.h"
#include "src/stagecommon/stage_data_finds.h"

const void* CavePomubotDataOverride[kCavePomubotItems] = {};
Task* CavePomubotTask = nullptr;

namespace {

constexpr const char* kCaveBotSource = "Pomu/stg_stadium/alo_cave_pomubot";
constexpr int32_t kCaveBotLevel = 3;
// The built-in figure drawn where the data lacks the model: a standing block.
constexpr float kCaveBotShape[3] = {1.2f, 2.0f, 1.0f};
constexpr uint32_t kCaveBotShapeColour = 0xFF8C9AA8u;

// Without a table in the data the figure keeps still on a row that moves nothing.
MotionTableEntry g_caveBotStill[1] = {};

const char* const* CaveBotNames() {
    static const char* names[kCavePomubotItems] = {CavePomubotDataName(CavePomubotData::Model),
                                                   CavePomubotDataName(CavePomubotData::MotionTable)};
    return names;
}

StageDataFinds& CaveBotFinds() {
    static StageDataFinds finds("", "the cave Pomubot", CaveBotNames(), kCavePomubotItems, CavePomubotDataOverride);
    return finds;
}

uint32_t CaveBotNodes(VxObject* tree) {
    VxObject* nodes[256];
    nodes[0] = tree;
    return tree != nullptr ? uint32_t(ListObjectTree(nodes, 0, 256)) : 0;
}

// Entry 0 of the data's table when it can be played on its own (it does not
// continue to another row), its motion lies whole in the data module and
// fits the model, and the frames it plays lie within the motion (a test's
// table as it is); else the still row.
MotionTableEntry* CaveBotTable() {
    StageDataFinds& finds = CaveBotFinds();
    auto* table = static_cast<MotionTableEntry*>(finds.Record(kCavePomubotMotions, uint32_t(sizeof(MotionTableEntry))));
    if (table == nullptr) return g_caveBotStill;
    if (finds.Overridden(kCavePomubotMotions) != nullptr) return table;
    const MotionTableEntry& e = table[0];
    const bool continues =
        e.loopMode == kMotionLoopBlendNext || e.loopMode == kMotionLoopNext || e.loopMode == kMotionLoopNextCarry;
    const VxMotion* motion = e.motion;
    const bool fits =
        motion == nullptr || (InsideDataModule(motion, sizeof(VxMotion)) &&
                              MotionKeysInsideDataModule(motion, CaveBotNodes(finds.Node(kCavePomubotModel))));
    // The frames it plays lie within its motion.
    const float frames = motion != nullptr && fits ? float(motion->frameCount) : 0.0f;
    const bool span = std::isfinite(e.speed) && std::isfinite(e.start) && std::isfinite(e.end) && e.start >= 0.0f &&
                      e.end >= 0.0f && e.start <= frames && e.end <= frames;
    if ((continues && e.next != 0) || !fits || !span) {
        finds.SayMissing(kCavePomubotMotions, " does not fit the Pomubot: it keeps still\n");
        return g_caveBotStill;
    }
    return table;
}

MotionControl* CaveBotControl(Task* task) {
    return task != nullptr ? reinterpret_cast<MotionControl*>(task->userWork) : nullptr;
}

}  // namespace

ObjectWork* AL_CreateCavePomubot(float x, float y, float z) {
    Task* task = CreateTaskWithWorks(kTaskWorkObject, kCaveBotLevel, CavePomubotExec, "CavePomubotExec");
    if (task == nullptr) return nullptr;
    if (task->objectWork == nullptr) {
        FreeTask(task);
        return nullptr;
    }
    task->display = CavePomubotDisplay;
    task->destructor = CavePomubotDestructor;
    auto* control = static_cast<MotionControl*>(CallocTagged(1, sizeof(MotionControl), kCaveBotSource, __LINE__));
    if (control == nullptr) {
        FreeTask(task);
        return nullptr;
    }
    task->userWork = reinterpret_cast<TaskUserWork*>(control);
    InitMotionControl(control, CaveBotTable());
    task->objectWork->pos = VxVector{x, y, z};
    task->objectWork->ang.y = 0;
    CavePomubotTask = task;
    return task->objectWork;
}

void CavePomubotExec(Task* task) {
    if (MotionControl* control = CaveBotControl(task)) StepMotionControl(control);
}

void CavePomubotDisplay(Task* task) {
    MotionControl* control = CaveBotControl(task);
    if (control == nullptr) return;
    SetStageLight(StageLightIndexes.objectIndex);
    if (VxTexlist* list = AL_StadiumTexlist(0); list != nullptr) vxSetTexlist(list);
    // The figure stands where the current matrix is: its place is the view's.
    if (VxObject* tree = CaveBotFinds().Node(kCavePomubotModel); tree != nullptr) {
        DrawMotionControl(control, tree);
    } else {
        if (vxPushMatrix() != 0) {
            vxTranslate(vxCurrentMatrix(), 0.0f, kCaveBotShape[1], 0.0f);
            vxDrawPlainBox3D(kCaveBotShape[0], kCaveBotShape[1], kCaveBotShape[2], kCaveBotShapeColour);
            vxPopMatrix();
        }
    }
    SetStageLight(StageLightIndexes.defaultIndex);
}

void CavePomubotDestructor(Task* task) {
    if (task != nullptr && CavePomubotTask == task) CavePomubotTask = nullptr;
    if (task == nullptr || task->userWork == nullptr) return;
    FreeTagged(task->userWork, kCaveBotSource, __LINE__);
    task->userWork = nullptr;
}
