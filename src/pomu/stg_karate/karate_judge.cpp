// The karate ring's judge and drummers.
#include <cmath>
#include <string>

#include "port/vx_angle.h"
#include "port/vx_chunk.h"
#include "port/vx_immediate.h"
#include "port/vx_motion.h"
#include "port/vx_object.h"
#include "port/vx_texlist.h"
#include "src/kernel/memory.h"
#include "src/kernel/say_once.h"
#include "src/kernel/stage_data.h"
#include "src/kernel/task.h"
#include "src/object/stage_lights.h"
#include "src/pomu/stg_karate/karate_main.h"
#include "src/pomu/stg_karate/karate_props.h"
#include "src/pomu/stg_karate/karate_util.h"
#include "src/sound/sound.h"

const VxVector KarateJudgePlaces[2] = {{0.0f, 7.5f, 4.0f}, {12.0f, 8.0f, 4.0f}};

// motion, loop mode, blend frames, start, end, speed
const KarateJudgeMotionRow KarateJudgeMotions[kKarateJudgeMotionRows] = {
    {0, kMotionLoopHold, 25, 0.0f, 0.0f, 0.0f},  {0, kMotionLoopHold, 15, 0.0f, 11.0f, 0.25f},
    {1, kMotionLoopWrap, 25, 0.0f, 8.0f, 0.25f}, {2, kMotionLoopHold, 15, 0.0f, 7.0f, 0.2f},
    {3, kMotionLoopHold, 15, 0.0f, 7.0f, 0.2f},  {2, kMotionLoopHold, 15, 7.0f, 7.0f, 0.2f},
    {3, kMotionLoopHold, 15, 7.0f, 7.0f, 0.2f},
};

const KarateDrummerSlot KarateDrummerSlots[kKarateDrummers] = {
    {-6.4f, 10.4f, 108.4f, 0, 1},
    {6.4f, 10.4f, 108.4f, 0, 1},
    {4.997f, 14.7822f, 94.5035f, 0, 0},
    {-5.0043f, 14.7822f, 94.5035f, 0, 0},
};

namespace {

constexpr const char* kKarateJudgeSource = "Pomu/stg_karate/alo_karate_judge";

// Judge motion rows.
constexpr int32_t kKarateJudgeRowStand = 0;
constexpr int32_t kKarateJudgeRowOpen = 1;
constexpr int32_t kKarateJudgeRowWatch = 2;
constexpr int32_t kKarateJudgeRowPointLeft = 3;
constexpr int32_t kKarateJudgeRowPointRight = 4;
constexpr int32_t kKarateJudgeRowHeldLeft = 5;
constexpr int32_t kKarateJudgeRowHeldRight = 6;
constexpr int32_t kKarateJudgeOpenFrames = 120;
// The sway: 0.5 a frame toward the midpoint, 2 units either way.
constexpr float kKarateJudgeSwayStep = 0.5f;
constexpr float kKarateJudgeSwayWidth = 2.0f;
constexpr int32_t kKarateJudgeSwayTurn = 0x200;

// The plain built-in shapes drawn where a model is missing: a standing block
// for the judge, a squat one for each drummer.
constexpr float kKarateJudgeShape[3] = {1.0f, 2.5f, 0.7f};
constexpr uint32_t kKarateJudgeShapeColour = 0xFFF2F2F2u;
constexpr float kKarateDrummerShape[3] = {1.6f, 2.0f, 1.6f};
constexpr uint32_t kKarateDrummerShapeColour = 0xFFB83A1Eu;

// The karate's fifth light record, for the drummers.
constexpr int32_t kKarateDrummerLight = 4;

// The flow's state, or -1 while no flow runs.
int32_t KarateFlowState() {
    return KarateMainTask != nullptr && KarateMainTask->objectWork != nullptr ? KarateMainTask->objectWork->action : -1;
}
int32_t KarateFlowScene() { return KarateMain != nullptr ? KarateMain->sceneRequest : 0; }
int32_t KarateFlowBoutPhase() { return KarateMain != nullptr ? KarateMain->boutPhase : 0; }

// The nodes of a model tree (at most 256 counted).
uint32_t KaratePropNodes(VxObject* tree) {
    VxObject* nodes[256];
    nodes[0] = tree;
    return tree != nullptr ? uint32_t(ListObjectTree(nodes, 0, 256)) : 0;
}

// A motion of the stage data that fits the tree, else null (the tree keeps
// its own pose; a motion that does not fit is said once).
VxMotion* KaratePropMotion(const char* name, VxObject* tree) {
    if (name == nullptr || tree == nullptr) return nullptr;
    auto* motion = static_cast<VxMotion*>(FindStageData(name));
    if (motion == nullptr) return nullptr;
    if (!InsideDataModule(motion, sizeof *motion) || !MotionKeysInsideDataModule(motion, KaratePropNodes(tree))) {
        SayOnce(std::string("karate: ") + name + " does not fit its model; the model keeps its pose\n");
        return nullptr;
    }
    return motion;
}

VxObject* KarateJudgeModel() {
    static bool said = false;
    VxObject* tree = FindStageModelNode(KarateJudgeDataName(KarateJudgeData::Model));
    if (tree == nullptr) SayOnce(said, "karate: the judge's model is missing; a plain built-in shape stands in\n");
    return tree;
}

VxObject* KarateDrummerModel(int32_t index) {
    static bool said = false;
    VxObject* tree = FindStageModelNode(KarateDrummerDataName(index, KarateDrummerData::Model));
    if (tree == nullptr) SayOnce(said, "karate: a drummer's model is missing; a plain built-in shape stands in\n");
    return tree;
}

void KaratePropShape(const float half[3], uint32_t colour) {
    // Standing on the place: the block's foot at the origin.
    if (!vxPushMatrix()) return;
    vxTranslate(vxCurrentMatrix(), 0.0f, half[1], 0.0f);
    vxDrawPlainBox3D(half[0], half[1], half[2], colour);
    vxPopMatrix();
}

int KaratePropChunk(void* model) {
    if (model != nullptr) vxDrawChunkModelPreTransformed(static_cast<VxChunkModel*>(model));
    return 0;
}

// Switches to row n at once, carrying the frames played past the current end.
void KarateJudgeSwitch(MotionControl* control, int32_t n) {
    const float overshoot = control->frame > control->end ? control->frame - control->end : 0.0f;
    SetMotionControl(control, n);
    control->frame = overshoot + control->start;
}

void KarateJudgeToPlace(ObjectWork* o) { o->pos = KarateJudgePlaces[0]; }

}  // namespace

// ---- The judge ----

KarateJudgeWork* KarateJudgeWorkOf(Task* task) {
    return task != nullptr ? reinterpret_cast<KarateJudgeWork*>(task->userWork) : nullptr;
}

KarateJudgeMotion* KarateJudgeMotionOf(Task* task) {
    return task != nullptr ? reinterpret_cast<KarateJudgeMotion*>(task->auxWork) : nullptr;
}

Task* CreateKarateJudge(Task* parent) {
    Task* task = CreateChildTask(kTaskWorkObject, &KarateJudgeExec, parent);
    if (task == nullptr) return nullptr;
    auto* motion = static_cast<KarateJudgeMotion*>(CallocTagged(1, sizeof(KarateJudgeMotion), kKarateJudgeSource, 0));
    auto* work = static_cast<KarateJudgeWork*>(CallocTagged(1, sizeof(KarateJudgeWork), kKarateJudgeSource, 0));
    task->auxWork = reinterpret_cast<TaskAuxWork*>(motion);
    task->userWork = reinterpret_cast<TaskUserWork*>(work);
    if (motion == nullptr || work == nullptr) {
        task->exec = &FreeTask;
        return nullptr;
    }
    VxObject* tree = KarateJudgeModel();
    motion->model = tree;
    static const KarateJudgeData kMotions[kKarateJudgeMotions] = {KarateJudgeData::MotionA, KarateJudgeData::MotionB,
                                                                  KarateJudgeData::MotionC, KarateJudgeData::MotionD};
    VxMotion* motions[kKarateJudgeMotions] = {};
    for (int m = 0; m < kKarateJudgeMotions; ++m) motions[m] = KaratePropMotion(KarateJudgeDataName(kMotions[m]), tree);
    for (int r = 0; r < kKarateJudgeMotionRows; ++r) {
        const KarateJudgeMotionRow& row = KarateJudgeMotions[r];
        MotionTableEntry& e = motion->table[r];
        e.motion = motions[row.motion];
        e.loopMode = row.loopMode;
        e.type = 0;
        e.next = -1;
        e.blendFrames = row.blendFrames;
        e.start = row.start;
        e.end = row.end;
        e.speed = row.speed;
    }
    InitMotionControl(&motion->control, motion->table);
    SetMotionControl(&motion->control, kKarateJudgeRowStand);
    task->display = &KarateJudgeDisplay;
    task->destructor = &EmptyFunction;
    ObjectWork* o = task->objectWork;
    o->character = 0;  // standing place 0
    KarateJudgeToPlace(o);
    o->ang = VxAngle3{0, 0, 0};
    o->action = kKarateJudgeReady;
    return task;
}

void KarateJudgeExec(Task* task) {
    ObjectWork* o = task->objectWork;
    KarateJudgeWork* w = KarateJudgeWorkOf(task);
    KarateJudgeMotion* m = KarateJudgeMotionOf(task);
    if (o == nullptr || w == nullptr || m == nullptr) return;
    MotionControl* c = &m->control;
    switch (o->action) {
        case kKarateJudgeReady:
            w->targetX = o->pos.x = w->swayX = 0.0f;
            w->swayPhase = 0;
            BlendMotionControlFrames(c, kKarateJudgeRowWatch, 1);
            o->action = kKarateJudgeWaitSign;
            break;
        case kKarateJudgeWaitSign:
            if (KarateFlowState() == kKarateStateRoundSign) {
                BlendMotionControl(c, kKarateJudgeRowStand);
                o->action = kKarateJudgeWaitBout;
            }
            break;
        case kKarateJudgeWaitBout:
            if (KarateFlowState() == kKarateStateBout) {
                KarateJudgeSwitch(c, kKarateJudgeRowOpen);
                o->spare = kKarateJudgeOpenFrames;
                o->action = kKarateJudgeOpening;
            }
            break;
        case kKarateJudgeOpening:
            if (o->spare > 0) --o->spare;
            if (o->spare == 0) {
                BlendMotionControl(c, kKarateJudgeRowWatch);
                o->action = kKarateJudgeFollow;
            }
            break;
        case kKarateJudgeFollow: {
            VxVector mid = {w->targetX, 0.0f, 0.0f};
            KarateFighterMidpoint(&mid);
            w->targetX = mid.x;
            const float gap = w->targetX - w->swayX;
            if (std::fabs(gap) >= kKarateJudgeSwayStep)
                w->swayX += gap > 0.0f ? kKarateJudgeSwayStep : -kKarateJudgeSwayStep;
            else w->swayX = w->targetX;
            w->swayPhase += kKarateJudgeSwayTurn;
            o->pos.x = w->swayX + kKarateJudgeSwayWidth * vxSin(w->swayPhase);
            const int32_t phase = KarateFlowBoutPhase();
            if (phase == kKarateBoutKnockOut) {
                BlendMotionControl(
                    c, KarateGetWinner() == kKarateLeftWon ? kKarateJudgeRowPointLeft : kKarateJudgeRowPointRight);
                o->action = kKarateJudgePoint;
            } else if (phase == kKarateBoutTimeUp) {
                const int8_t winner = KarateGetWinner();
                if (winner == kKarateLeftWon) {
                    KarateJudgeSwitch(c, kKarateJudgeRowHeldLeft);
                } else if (winner == kKarateRightWon) {
                    KarateJudgeSwitch(c, kKarateJudgeRowHeldRight);
                } else {
                    KarateJudgeSwitch(c, kKarateJudgeRowOpen);
                    SetMotionControlFrame(c, kKarateJudgeDrawFrame);
                }
                KarateJudgeToPlace(o);
                o->action = kKarateJudgeDone;
            }
            break;
        }
        case kKarateJudgePoint:
            if (KarateFlowState() == kKarateStateResult) {
                const int8_t winner = KarateGetWinner();
                if (winner == kKarateLeftWon) KarateJudgeSwitch(c, kKarateJudgeRowHeldLeft);
                else if (winner == kKarateRightWon) KarateJudgeSwitch(c, kKarateJudgeRowHeldRight);
                KarateJudgeToPlace(o);
                o->action = kKarateJudgeDone;
            }
            break;
        case kKarateJudgeDone:
            if (KarateFlowScene() == kKarateSceneFadedOut) o->action = kKarateJudgeReady;
            break;
        default: break;
    }
    StepMotionControl(c);
}

void KarateJudgeDisplay(Task* task) {
    ObjectWork* o = task->objectWork;
    KarateJudgeMotion* m = KarateJudgeMotionOf(task);
    if (o == nullptr || m == nullptr) return;
    if (VxTexlist* list = KarateObjectTexlist(); list != nullptr) vxSetTexlist(list);
    if (!vxPushMatrix()) return;
    vxTranslate(vxCurrentMatrix(), o->pos.x, o->pos.y, o->pos.z);
    if (o->ang.y != 0) vxRotateY(vxCurrentMatrix(), o->ang.y);
    SetStageLight(StageLightIndexes.objectIndex);
    if (m->model != nullptr) {
        vxResetChunkDrawState();
        DrawMotionControl(&m->control, m->model);
        vxSetMotionModelCallback(nullptr);
    } else {
        KaratePropShape(kKarateJudgeShape, kKarateJudgeShapeColour);
    }
    vxPopMatrix();
}

// ---- The drummers ----

KarateDrummerWork* KarateDrummerWorkOf(Task* task) {
    return task != nullptr ? reinterpret_cast<KarateDrummerWork*>(task->userWork) : nullptr;
}

Task* CreateKarateDrummerMgr() {
    Task* manager = CreateTaskWithWorks(kTaskWorkObject, 3, &EmptyFunction, "KarateDrummerMgrExec");
    if (manager == nullptr) return nullptr;
    manager->destructor = &EmptyFunction;
    for (int32_t i = 0; i < kKarateDrummers; ++i) CreateKarateDrummer(manager, i);
    return manager;
}

Task* CreateKarateDrummer(Task* manager, int32_t index) {
    if (index < 0 || index >= kKarateDrummers) return nullptr;
    Task* task = CreateChildTask(kTaskWorkObject, &KarateDrummerExec, manager);
    if (task == nullptr) return nullptr;
    auto* w = static_cast<KarateDrummerWork*>(CallocTagged(1, sizeof(KarateDrummerWork), kKarateJudgeSource, 0));
    task->userWork = reinterpret_cast<TaskUserWork*>(w);
    if (w == nullptr) {
        task->exec = &FreeTask;
        return nullptr;
    }
    task->display = &KarateDrummerDisplay;
    task->display4 = &KarateDrummerDisplay4;
    task->destructor = &EmptyFunction;
    const KarateDrummerSlot& slot = KarateDrummerSlots[index];
    ObjectWork* o = task->objectWork;
    o->pos = VxVector{slot.x, slot.y, slot.z};
    o->ang = VxAngle3{0, slot.yAngle, 0};
    o->kind = uint8_t(index);
    o->character = slot.hasMotionB != 0 ? kKarateDrummerTwoMotions : kKarateDrummerOneMotion;
    o->nextAction = kKarateDrummerReady;
    w->model = KarateDrummerModel(index);
    w->motions[0] = KaratePropMotion(KarateDrummerDataName(index, KarateDrummerData::MotionA), w->model);
    if (slot.hasMotionB != 0)
        w->motions[1] = KaratePropMotion(KarateDrummerDataName(index, KarateDrummerData::MotionB), w->model);
    w->motion = slot.hasMotionB != 0 ? 1 : 0;
    w->beatFrame = 0.0f;
    return task;
}

void KarateDrummerExec(Task* task) {
    ObjectWork* o = task->objectWork;
    KarateDrummerWork* w = KarateDrummerWorkOf(task);
    if (o == nullptr || w == nullptr) return;
    switch (o->nextAction) {
        case kKarateDrummerReady:
            w->beatSpeed = kKarateBeatMenus;
            w->beatFrame = 0.0f;
            o->nextAction = kKarateDrummerMenus;
            break;
        case kKarateDrummerMenus:
            w->beatFrame += w->beatSpeed;
            if (w->beatFrame > kKarateBeatWrap) w->beatFrame -= kKarateBeatWrap;
            if (KarateFlowScene() == kKarateSceneCourseConfirmed) {
                w->beatSpeed = kKarateBeatFast;
                o->nextAction = kKarateDrummerSpeedUp;
            }
            break;
        case kKarateDrummerSpeedUp:
            w->beatFrame += w->beatSpeed;
            if (w->beatFrame >= kKarateBeatWrap) {
                w->beatFrame = 0.0f;
                w->beatSpeed = kKarateBeatFast;
                if (o->character == kKarateDrummerTwoMotions) w->motion = 0;
                o->nextAction = kKarateDrummerWaitIntro;
            }
            break;
        case kKarateDrummerWaitIntro:
            if (KarateFlowState() == kKarateStateIntro) o->nextAction = kKarateDrummerRoll;
            break;
        case kKarateDrummerRoll: {
            w->beatFrame += w->beatSpeed;
            if (w->beatFrame >= kKarateRollEnd) {
                w->beatFrame = kKarateRollEnd;
                o->nextAction = kKarateDrummerRested;
            }
            if (o->character != kKarateDrummerOneMotion) break;
            // Two beats of the roll; the second under a key of its own, so
            // that both can sound together.
            const uint32_t owner = SoundOwnerKey(task);
            if (w->beatFrame > 29.0f && w->beatFrame < 30.0f) {
                PlaySoundEffectTimed(kKarateDrumEffect, owner, 1, 0, kKarateDrumFrames);
                SetSoundEffectVolume(127, kKarateDrumEffect, owner);
            }
            if (w->beatFrame > 31.0f && w->beatFrame < 32.0f) {
                PlaySoundEffectTimed(kKarateDrumEffect, owner + 1, 1, 0, kKarateDrumFrames);
                SetSoundEffectVolume(127, kKarateDrumEffect, owner + 1);
            }
            break;
        }
        case kKarateDrummerRested:
            if (KarateFlowScene() == kKarateSceneFadedOut) {
                w->beatFrame = 0.0f;
                w->beatSpeed = kKarateBeatFast;
                o->nextAction = kKarateDrummerWaitIntro;
            }
            break;
        default: break;
    }
}

void KarateDrummerDisplay(Task* task) {
    ObjectWork* o = task->objectWork;
    KarateDrummerWork* w = KarateDrummerWorkOf(task);
    if (o == nullptr || w == nullptr) return;
    if (VxTexlist* list = KarateObjectTexlist(); list != nullptr) vxSetTexlist(list);
    if (!vxPushMatrix()) return;
    vxTranslate(vxCurrentMatrix(), o->pos.x, o->pos.y, o->pos.z);
    if (o->ang.y != 0) vxRotateY(vxCurrentMatrix(), o->ang.y);
    SetStageLight(kKarateDrummerLight);
    if (w->model != nullptr) {
        const VxMotion* motion = w->motions[w->motion == 1 ? 1 : 0];
        const bool still = o->character == kKarateDrummerOneMotion && o->nextAction <= kKarateDrummerSpeedUp;
        vxResetChunkDrawState();
        vxCurrentMotionSlot = &vxMainMotionSlot;
        vxSetMotion(motion, still ? 0.0f : w->beatFrame);
        vxSetMotionModelCallback(&KaratePropChunk);
        vxDrawMotionTree(w->model);
        vxSetMotionModelCallback(nullptr);
    } else {
        KaratePropShape(kKarateDrummerShape, kKarateDrummerShapeColour);
    }
    SetStageLight(StageLightIndexes.objectIndex);
    vxPopMatrix();
}

// The garden's screen sprites are quads placed in front of the camera with
// the camera's own projection (src/pomu/al_menu_draw.h), so the sprite depth
// this pass hands on to the later passes has nothing to set here.
void KarateDrummerDisplay4(Task*) {}
