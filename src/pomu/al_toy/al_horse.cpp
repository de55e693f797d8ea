// The rocking horse: at rest, or rocking while a creature rides it.
#include "src/pomu/al_toy/al_horse.h"

#include "port/vx_angle.h"
#include "port/vx_chunk.h"
#include "port/vx_math.h"
#include "port/vx_motion.h"
#include "port/vx_object.h"
#include "port/vx_texlist.h"
#include "src/kernel/memory.h"
#include "src/kernel/stage_data.h"
#include "src/kernel/task.h"
#include "src/land/c_colli.h"
#include "src/object/plain_square.h"
#include "src/object/stage_lights.h"
#include "src/player/move_work.h"
#include "src/pomu/al_field.h"
#include "src/pomu/al_menu_draw.h"
#include "src/pomu/al_util.h"
#include "src/pomu/al_world.h"
#include "src/pomu/pomu_mode.h"
#include "src/stagecommon/stage_data_finds.h"

const void* GardenHorseDataOverride[kHorseDataCount] = {};

namespace {

constexpr const char* kAlHorseSource = "alo_horse";
constexpr int32_t kAlHorseLevel = 3;
constexpr int32_t kAlHorseCollisionClass = 5;
constexpr int32_t kAlHorseToyTexlist = 10;  // "AL_TOY" among the garden's lists
constexpr uint32_t kAlHorseHighlight = 0x2400;
constexpr float kAlHorseGravity = -0.05f;
constexpr int32_t kAlHorseCarryWord = 3328;

// Without a table in the data the horse keeps its states on rows that move
// nothing.
MotionTableEntry g_alHorseStill[kHorseTableRows] = {};

// ---- The data ----

const char* const* AlHorseDataNames() {
    static const char* names[kHorseDataCount] = {GardenPlayToyDataName(GardenPlayToyData::Horse),
                                                 GardenPlayToyDataName(GardenPlayToyData::HorseMotionTable)};
    return names;
}

StageDataFinds& AlHorseFinds() {
    static StageDataFinds finds("", "the rocking horse", AlHorseDataNames(), kHorseDataCount, GardenHorseDataOverride);
    return finds;
}

uint32_t AlHorseNodes(VxObject* tree) {
    VxObject* nodes[256];
    nodes[0] = tree;
    return tree != nullptr ? uint32_t(ListObjectTree(nodes, 0, 256)) : 0;
}

// Whether a row of the data's table can be played: a row it continues to
// lies in the table, and its motion fits the horse's model in the data.
bool AlHorseRowFits(const MotionTableEntry& e, uint32_t nodes) {
    const bool continues =
        e.loopMode == kMotionLoopBlendNext || e.loopMode == kMotionLoopNext || e.loopMode == kMotionLoopNextCarry;
    if (continues && (e.next < 0 || e.next >= kHorseTableRows)) return false;
    const VxMotion* motion = e.motion;
    return motion == nullptr ||
           (InsideDataModule(motion, sizeof(VxMotion)) && MotionKeysInsideDataModule(motion, nodes));
}

// The table of the data when its rows and their motions lie whole in the
// data module and fit the model (a test's table as it is), else the still
// rows.
MotionTableEntry* AlHorseTable() {
    StageDataFinds& finds = AlHorseFinds();
    auto* table = static_cast<MotionTableEntry*>(
        finds.Record(kHorseDataTable, uint32_t(kHorseTableRows * sizeof(MotionTableEntry))));
    if (table == nullptr) return g_alHorseStill;
    if (finds.Overridden(kHorseDataTable) != nullptr) return table;
    const uint32_t nodes = AlHorseNodes(finds.Node(kHorseDataModel));
    for (int32_t row = 0; row < kHorseTableRows; ++row) {
        if (!AlHorseRowFits(table[row], nodes)) {
            finds.SayMissing(kHorseDataTable, " does not fit the horse: the horse keeps still\n");
            return g_alHorseStill;
        }
    }
    return table;
}

uint16_t& AlHorseTimer(ObjectWork* o) { return o->spare; }

// A creature rides while the horse's entry and a partner's link each other.
bool AlHorseRidden(Task* task) { return ALW_GetPartner(task) != nullptr; }

void AlHorseStepAndRegister(Task* task, AlHorseMotion* h) {
    StepMotionControl(&h->control);
    CollisionRegister(task);
}

void AlHorseDrawPlain() {
    static PlainSquareModel shape(2.0f);
    vxResetChunkDrawState();
    vxDrawChunkModel(&shape.model);
}

}  // namespace

AlHorseMotion* AL_HorseMotionOf(Task* task) {
    if (task == nullptr || task->userWork == nullptr || task->exec != AL_HorseExec) return nullptr;
    return reinterpret_cast<AlHorseMotion*>(task->userWork);
}

Task* ALO_CreateHorse(const VxVector* position) {
    Task* task = CreateTaskWithWorks(kTaskWorkObject, kAlHorseLevel, ALO_Horse, "ALO_Horse");
    if (task == nullptr) return nullptr;
    if (position != nullptr) task->objectWork->pos = *position;
    task->objectWork->ang.y = kHorseStartYaw;
    return task;
}

void ALO_Horse(Task* task) {
    auto* h = static_cast<AlHorseMotion*>(CallocTagged(1, sizeof(AlHorseMotion), kAlHorseSource, __LINE__));
    if (h == nullptr) {
        task->exec = FreeTask;
        return;
    }
    task->userWork = reinterpret_cast<TaskUserWork*>(h);
    InitMotionControl(&h->control, AlHorseTable());
    SetMotionControl(&h->control, kHorseRowRest);
    MoveWork* m = CreateMoveWork(task);
    if (m == nullptr) {
        task->exec = FreeTask;
        return;
    }
    m->gravity = kAlHorseGravity;
    AL_MoveCarryAngle(m) = kAlHorseCarryWord;
    const CollisionShape shape = {0, kShapeSphere, 0x77, 0x0C, 0, {0.0f, 1.2f, 0.0f}, 2.0f, 0.0f, 0.0f, 0, 0, 0};
    if (CollisionInit(task, &shape, 1, kAlHorseCollisionClass) == 0) {
        task->exec = FreeTask;
        return;
    }
    ALW_Register(kAlwToy, task, kHorseRegistryKind, nullptr);
    task->exec = AL_HorseExec;
    task->display = AL_HorseDisplay;
    task->destructor = ALO_CommonDestructor;
    task->objectWork->action = kHorseAtRest;
}

void AL_HorseExec(Task* task) {
    AlHorseMotion* h = AL_HorseMotionOf(task);
    ObjectWork* o = task->objectWork;
    if (h == nullptr || o == nullptr) return;
    switch (o->action) {
        case kHorseAtRest:
            // Any reaching out starts it, a creature's own field or another.
            if (AL_FindTouchingTask(task, 0, kFieldTouch) != nullptr) {
                o->action = kHorseRocking;
                SetMotionControl(&h->control, kHorseRowRocking);
                AlHorseTimer(o) = uint16_t(kHorseRockFrames);
            }
            break;
        default:
            if (AlHorseTimer(o) > 0) --AlHorseTimer(o);
            if (AlHorseTimer(o) == 0) {
                SetMotionControl(&h->control, kHorseRowRest);
                o->action = kHorseAtRest;
            }
            if (AlHorseRidden(task)) {
                AlHorseStepAndRegister(task, h);
                return;
            }
            // The rider has left: the horse stops at once.
            SetMotionControl(&h->control, kHorseRowRest);
            ALW_ClearLink(task);
            o->action = kHorseAtRest;
            break;
    }
    AlHorseStepAndRegister(task, h);
}

void AL_HorseDisplay(Task* task) {
    AlHorseMotion* h = AL_HorseMotionOf(task);
    if (h == nullptr || AL_IsOnScreen(task, 3.4f, 3.4f, 0.0f) == 0) return;
    const ObjectWork* o = task->objectWork;
    SetStageLight(StageLightIndexes.player[0]);
    vxSetTexlist(GardenTexlist(kAlHorseToyTexlist));
    if (vxPushMatrix() != 0) {
        VxMatrix* mx = vxCurrentMatrix();
        vxTranslate(mx, o->pos.x, o->pos.y, o->pos.z);
        if (o->ang.y != 0) vxRotateY(mx, o->ang.y);
        if (vxPushMatrix() != 0) {
            vxTranslate(vxCurrentMatrix(), 3.0f, 0.0f, 0.0f);
            const uint32_t savedFlags = VxDrawFlags;
            VxDrawFlags |= kAlHorseHighlight;
            VxObject* model = AlHorseFinds().Node(kHorseDataModel);
            vxResetChunkDrawState();
            if (model != nullptr && h->control.motion != nullptr) DrawMotionControl(&h->control, model);
            else if (model != nullptr) vxWalkObjectTree(model, reinterpret_cast<VxModelCallback>(&vxDrawChunkModel));
            else AlHorseDrawPlain();
            VxDrawFlags = savedFlags;
            vxPopMatrix();
        }
        vxPopMatrix();
    }
    SetStageLight(StageLightIndexes.objectIndex);
}
