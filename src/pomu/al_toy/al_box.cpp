// The jack-in-the-box: closed, winding, opening (the figure springs out and
// startles the creatures near by), open and closing again.
#include "src/pomu/al_toy/al_box.h"

#include <cmath>

#include "platform/crt.h"
#include "port/vx_angle.h"
#include "port/vx_chunk.h"
#include "port/vx_math.h"
#include "port/vx_motion.h"
#include "port/vx_object.h"
#include "port/vx_texlist.h"
#include "src/kernel/stage_data.h"
#include "src/kernel/task.h"
#include "src/land/c_colli.h"
#include "src/object/plain_square.h"
#include "src/object/stage_lights.h"
#include "src/pomu/al_draw.h"
#include "src/pomu/al_field.h"
#include "src/pomu/al_util.h"
#include "src/pomu/al_world.h"
#include "src/pomu/pomu_mode.h"
#include "src/sound/sound.h"
#include "src/stagecommon/stage_data_finds.h"

Task* ALO_BoxTask = nullptr;
const void* GardenBoxDataOverride[kBoxDataCount] = {};

namespace {

constexpr int32_t kAlBoxLevel = 4;
constexpr int32_t kAlBoxCollisionClass = 4;
constexpr int32_t kAlBoxToyTexlist = 10;  // "AL_TOY" among the garden's lists
constexpr int32_t kAlBoxStartYaw = 0x4000;

constexpr float kAlBoxFigureChance = 0.5f;
constexpr float kAlBoxFigureStart = 0.01f;
constexpr int32_t kAlBoxWindFirst = 30;
constexpr float kAlBoxWindSpread = 121.0f;
constexpr float kAlBoxLidOpenStep = 0.3f;
constexpr float kAlBoxLidCloseStep = 0.1f;
constexpr float kAlBoxLidOpen = 24.0f;
constexpr float kAlBoxFieldFrame = 1.0f;
constexpr float kAlBoxFieldRadius = 5.0f;
constexpr int32_t kAlBoxFieldLife = 2;
constexpr int32_t kAlBoxOpenFrames = 60;
constexpr float kAlBoxFigureRest = 5.0f;
constexpr float kAlBoxFigureStiffness = 0.15f;
constexpr float kAlBoxFigureDamping = 0.96f;
constexpr float kAlBoxFigureShrink = 0.8f;
constexpr float kAlBoxFigureSinkFrame = 10.0f;
constexpr int32_t kAlBoxWobbleX = 0x1000;
constexpr int32_t kAlBoxWobbleZ = 0x1300;
constexpr float kAlBoxWobbleDegrees = 30.0f;
constexpr float kAlBoxDrawClosed = 0.01f;
constexpr float kAlBoxFigureFull = 2.0f;

// ObjectWork use.
float& AlBoxLid(ObjectWork* o) { return o->scale.x; }
float& AlBoxHeight(ObjectWork* o) { return o->scale.y; }
float& AlBoxSpeed(ObjectWork* o) { return o->scale.z; }
uint16_t& AlBoxTimer(ObjectWork* o) { return o->spare; }
uint8_t& AlBoxFieldMade(ObjectWork* o) { return o->nextAction; }

// A creature's own touch field (a child task of the creature) on the box.
bool AlBoxReachedOut(Task* task) {
    if (task->objectWork->collision == nullptr) return false;
    CollisionResetHitIterator();
    while (CollisionHit* hit = CollisionNextHitOnShapeByKind(task, 0, kFieldTouch))
        if (hit->partner != nullptr && hit->partner->parent != nullptr) return true;
    return false;
}

void AlBoxStep(Task* task, ObjectWork* o) {
    switch (o->action) {
        case kBoxClosed:
            if (!AlBoxReachedOut(task)) break;
            // Every other opening or so has a figure; the others open empty.
            if (crt::Rand01() < kAlBoxFigureChance) {
                AlBoxHeight(o) = kAlBoxFigureStart;
                AlBoxSpeed(o) = 0.0f;
                AlBoxLid(o) = 0.0f;
            }
            AlBoxFieldMade(o) = 0;
            AlBoxTimer(o) = uint16_t(kAlBoxWindFirst + crt::FloatToInt(crt::Rand01() * kAlBoxWindSpread));
            o->action = kBoxWinding;
            break;
        case kBoxWinding:
            if (AlBoxTimer(o) > 0) --AlBoxTimer(o);
            if (AlBoxTimer(o) == 0) {
                if (AL_AreaSteady()) PlaySoundEffectAt(&o->pos, kBoxSound, 0, 0, 0);
                o->action = kBoxOpening;
            }
            break;
        case kBoxOpening:
            AlBoxLid(o) += kAlBoxLidOpenStep;
            if (AlBoxLid(o) > kAlBoxFieldFrame && AlBoxHeight(o) > 0.0f && AlBoxFieldMade(o) == 0) {
                AL_CreateField(kFieldStartle, &o->pos, kAlBoxFieldRadius, kAlBoxFieldLife);
                AlBoxFieldMade(o) = 1;
            }
            if (AlBoxLid(o) > kAlBoxLidOpen) {
                AlBoxLid(o) = kAlBoxLidOpen;
                o->action = kBoxOpen;
            }
            break;
        case kBoxOpen:
            if (AlBoxTimer(o)++ > kAlBoxOpenFrames) o->action = kBoxClosing;
            break;
        default:
            AlBoxLid(o) -= kAlBoxLidCloseStep;
            if (AlBoxLid(o) < 0.0f) {
                AlBoxLid(o) = AlBoxHeight(o) = AlBoxSpeed(o) = 0.0f;
                o->ang.x = o->ang.z = 0;
                AlBoxTimer(o) = 0;
                o->action = kBoxClosed;
            }
            break;
    }
}

// The figure on its spring, after the state's step.
void AlBoxFigure(ObjectWork* o) {
    switch (o->action) {
        case kBoxOpening:
        case kBoxOpen:
            if (!(AlBoxHeight(o) > 0.0f)) break;
            o->ang.x += kAlBoxWobbleX;
            o->ang.z += kAlBoxWobbleZ;
            AlBoxSpeed(o) =
                ((kAlBoxFigureRest - AlBoxHeight(o)) * kAlBoxFigureStiffness + AlBoxSpeed(o)) * kAlBoxFigureDamping;
            AlBoxHeight(o) += AlBoxSpeed(o);
            break;
        case kBoxClosing:
            o->ang.x += kAlBoxWobbleX;
            o->ang.z += kAlBoxWobbleZ;
            if (AlBoxHeight(o) > 0.0f && AlBoxLid(o) < kAlBoxFigureSinkFrame) {
                AlBoxSpeed(o) = 0.0f;
                AlBoxHeight(o) *= kAlBoxFigureShrink;
            }
            break;
        default: break;
    }
}

// ---- The models ----

const char* const* AlBoxDataNames() {
    static const char* names[kBoxDataCount] = {GardenPlayToyDataName(GardenPlayToyData::Box),
                                               GardenPlayToyDataName(GardenPlayToyData::BoxLidMotion),
                                               GardenPlayToyDataName(GardenPlayToyData::BoxFigure)};
    return names;
}

StageDataFinds& AlBoxFinds() {
    static StageDataFinds finds("", "the garden box", AlBoxDataNames(), kBoxDataCount, GardenBoxDataOverride);
    return finds;
}

void AlBoxDrawPlain(float half) {
    static PlainSquareModel shape(1.0f);
    if (vxPushMatrix() == 0) return;
    vxScale(vxCurrentMatrix(), half, half, half);
    vxResetChunkDrawState();
    vxDrawChunkModel(&shape.model);
    vxPopMatrix();
}

// The lid motion when it fits the box's model (a test's as it is), else null
// (the box is drawn closed; a lid that does not fit is said once).
const VxMotion* AlBoxLidMotion(VxObject* box) {
    StageDataFinds& finds = AlBoxFinds();
    const auto* motion = static_cast<const VxMotion*>(finds.Record(kBoxDataLidMotion, uint32_t(sizeof(VxMotion))));
    if (motion == nullptr || finds.Overridden(kBoxDataLidMotion) != nullptr) return motion;
    VxObject* nodes[256];
    nodes[0] = box;
    if (MotionKeysInsideDataModule(motion, uint32_t(ListObjectTree(nodes, 0, 256)))) return motion;
    finds.SayMissing(kBoxDataLidMotion, " does not fit the box: the box is drawn closed\n");
    return nullptr;
}

void AlBoxDrawBox(float lid) {
    StageDataFinds& finds = AlBoxFinds();
    VxObject* box = finds.Node(kBoxDataModel);
    if (box == nullptr) {
        AlBoxDrawPlain(1.6f);
        return;
    }
    const VxMotion* motion = AlBoxLidMotion(box);
    if (lid < kAlBoxDrawClosed || motion == nullptr) AL_DrawObjectTreePlain(box);
    else AL_DrawMotionObjectStd(box, motion, lid);
}

void AlBoxDrawFigure(const ObjectWork* o) {
    const float height = o->scale.y;
    if (!(height > kAlBoxDrawClosed) || vxPushMatrix() == 0) return;
    VxMatrix* mx = vxCurrentMatrix();
    vxTranslate(mx, 0.0f, height, 0.0f);
    vxRotateX(mx, crt::FloatToInt(vxSin(o->ang.x) * kAlBoxWobbleDegrees * kDegreesToAngleF));
    vxRotateZ(mx, crt::FloatToInt(vxSin(o->ang.z) * kAlBoxWobbleDegrees * kDegreesToAngleF));
    vxRotateY(mx, 0x8000);
    const float s = height < kAlBoxFigureFull ? height * 0.5f + 0.5f : 1.5f;
    vxScale(mx, s, s, s);
    VxObject* figure = AlBoxFinds().ChunkNode(kBoxDataFigure);
    vxResetChunkDrawState();
    if (figure != nullptr) vxWalkObjectTree(figure, reinterpret_cast<VxModelCallback>(&vxDrawChunkModel));
    else AlBoxDrawPlain(0.5f);
    vxPopMatrix();
}

}  // namespace

Task* ALO_CreateBox(const VxVector* position) {
    Task* task = CreateTaskWithWorks(kTaskWorkObject, kAlBoxLevel, ALO_BoxExecutor, "ALO_BoxExecutor");
    if (task == nullptr) return nullptr;
    const CollisionShape shape = {
        0, kShapeSphere, 0x77, 0x0C, kShapeUnrotated, {0.0f, 1.6f, 0.0f}, 1.6f, 0.0f, 0.0f, 0, 0, 0};
    if (CollisionInit(task, &shape, 1, kAlBoxCollisionClass) == 0) {
        FreeTask(task);
        return nullptr;
    }
    ObjectWork* o = task->objectWork;
    if (position != nullptr) o->pos = *position;
    o->ang.y = kAlBoxStartYaw;
    o->scale = {0.0f, 0.0f, 0.0f};
    task->display = AL_BoxDisplay;
    task->destructor = AL_BoxDestructor;
    ALW_Register(kAlwToy, task, kBoxRegistryKind, nullptr);
    ALO_BoxTask = task;
    return task;
}

void ALO_BoxExecutor(Task* task) {
    ObjectWork* o = task->objectWork;
    if (o == nullptr) return;
    AlBoxStep(task, o);
    AlBoxFigure(o);
    CollisionRegister(task);
}

void AL_BoxDisplay(Task* task) {
    if (AL_IsOnScreen(task, 2.5f, 2.5f, 1.0f) == 0) return;
    const ObjectWork* o = task->objectWork;
    SetStageLight(StageLightIndexes.player[0]);
    vxSetTexlist(GardenTexlist(kAlBoxToyTexlist));
    if (vxPushMatrix() != 0) {
        VxMatrix* mx = vxCurrentMatrix();
        vxTranslate(mx, o->pos.x, o->pos.y, o->pos.z);
        if (o->ang.y != 0) vxRotateY(mx, o->ang.y);
        if (vxPushMatrix() != 0) {
            VxMatrix* inner = vxCurrentMatrix();
            vxTranslate(inner, 0.0f, 0.0f, 3.0f);
            vxRotateY(inner, 0x8000);
            AlBoxDrawBox(o->scale.x);
            AlBoxDrawFigure(o);
            vxPopMatrix();
        }
        vxPopMatrix();
    }
    SetStageLight(StageLightIndexes.objectIndex);
}

void AL_BoxDestructor(Task* task) {
    ALW_Unregister(task);
    if (ALO_BoxTask == task) ALO_BoxTask = nullptr;
}
