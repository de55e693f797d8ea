// The radio-cassette: switching on, the four tunes and the change to the next,
// the stop that gives the garden music back, the field that calls the
// creatures to listen, the spot behind it and its bouncing drawing.
//
// The ObjectWork holds the radio's state: the action byte is the state, the
// next-action byte and the spare byte after the kind are cleared at every
// change of state, the 16-bit word after the flags counts the frames since
// the tune started and the x angle is the bounce phase.
#include "src/pomu/al_toy/al_radicase.h"

#include "platform/crt.h"
#include "port/vx_angle.h"
#include "port/vx_chunk.h"
#include "port/vx_math.h"
#include "port/vx_object.h"
#include "port/vx_texlist.h"
#include "src/kernel/stage_data.h"
#include "src/kernel/task.h"
#include "src/land/c_colli.h"
#include "src/object/plain_square.h"
#include "src/object/stage_lights.h"
#include "src/pomu/al_field.h"
#include "src/pomu/al_util.h"
#include "src/pomu/al_world.h"
#include "src/pomu/pomu_mode.h"
#include "src/sound/adx.h"
#include "src/stagecommon/stage_data_finds.h"

Task* ALO_RadicaseTask = nullptr;
const void* GardenRadicaseModelOverride[1] = {};

namespace {

constexpr int32_t kAlRadioLevel = 4;
constexpr int32_t kAlRadioCollisionClass = 4;
constexpr int32_t kAlRadioToyTexlist = 10;  // "AL_TOY" among the garden's lists
constexpr int32_t kAlRadioAngle = 4096;
constexpr float kAlRadioFieldRadius = 25.5f;
constexpr int32_t kAlRadioFieldLifetime = 3600;
constexpr uint16_t kAlRadioLastTimer = 3600;  // a timer above this stops the tune
constexpr int32_t kAlRadioBounceStep = 3072;
constexpr float kAlRadioBounce = 0.05f;
constexpr float kAlRadioDrawLowering = 1.5f;
constexpr int32_t kAlRadioChangeKind = 177;  // a creature's second touch: the next tune
constexpr float kAlRadioListenNear = 10.0f;
constexpr float kAlRadioListenSpread = 3.0f;
constexpr float kAlRadioListenDegrees = 40.0f;

// One sphere of radius 2 on the position.
const CollisionShape kAlRadioShape = {
    0, kShapeSphere, 0x77, 0x0C, kShapeUnrotated, {0.0f, 0.0f, 0.0f}, 2.0f, 0.0f, 0.0f, 0, 0, 0};

const char* const kAlRadioTunes[4] = {"pomu_g_radicase1.adx", "pomu_g_radicase2.adx", "pomu_g_radicase3.adx",
                                      "pomu_g_radicase4.adx"};

const char* const* AlRadioModelNames() {
    static const char* names[1] = {GardenTvDataName(GardenTvData::Radio)};
    return names;
}

StageDataFinds& AlRadioFinds() {
    static StageDataFinds finds("", "the radio-cassette", AlRadioModelNames(), 1, GardenRadicaseModelOverride);
    return finds;
}

// The stand-in of a missing radio: a plain square facing its front.
VxChunkModel* AlRadioPlainShape() {
    static PlainSquareModel shape(1.5f);
    return &shape.model;
}

bool AlRadioTouched(Task* task, int32_t kind) {
    CollisionResetHitIterator();
    const CollisionHit* hit = CollisionNextHitByPartnerKind(task, kind);
    return hit != nullptr && hit->partner != nullptr;
}

void AlRadioEnter(ObjectWork* o, uint8_t state) {
    o->action = state;
    o->nextAction = 0;
    o->character = 0;
}

// Starts the tune of a playing state (3 to 6) from its first frame.
void AlRadioPlay(ObjectWork* o, uint8_t state) {
    AlRadioEnter(o, state);
    o->spare = 0;
    PlayJingleThenBgm(kAlRadioTunes[state - kRadicaseTune1]);
}

void AlRadioStep(Task* task, ObjectWork* o) {
    switch (o->action) {
        case kRadicaseSwitchOn: {
            const float r = crt::Rand01();
            uint8_t tune = kRadicaseTune4;
            if (r < 0.25f) tune = kRadicaseTune1;
            else if (r < 0.5f) tune = kRadicaseTune2;
            else if (r < 0.75f) tune = kRadicaseTune3;
            AlRadioPlay(o, tune);
            break;
        }
        case kRadicaseStop:
            ResumeBgmAfterJingle();
            AlRadioEnter(o, kRadicaseOff);
            o->spare = 0;
            break;
        case kRadicaseTune1:
        case kRadicaseTune2:
        case kRadicaseTune3:
        case kRadicaseTune4:
            if (AlRadioTouched(task, kAlRadioChangeKind))
                AlRadioPlay(o, o->action == kRadicaseTune4 ? uint8_t(kRadicaseTune1) : uint8_t(o->action + 1));
            break;
        default: break;
    }
    if (o->action != kRadicaseOff) {
        if (o->spare++ > kAlRadioLastTimer) AlRadioEnter(o, kRadicaseStop);
        o->ang.x = (o->ang.x + kAlRadioBounceStep) & 0xFFFF;
        return;
    }
    // Off (or stopped on this frame): a touch switches it on; the bounce dies
    // down.
    if (AlRadioTouched(task, kFieldTouch)) {
        AlRadioEnter(o, kRadicaseSwitchOn);
        o->spare = 0;
        AL_CreateField(kFieldRadio, &o->pos, kAlRadioFieldRadius, kAlRadioFieldLifetime);
    }
    o->ang.x = ApproachAngle(0, kAlRadioBounceStep, o->ang.x);
}

}  // namespace

Task* ALO_CreateRadicase(const VxVector* position) {
    Task* task = CreateTask(kAlRadioLevel, ALO_RadicaseExecutor, "ALO_RadicaseExecutor");
    if (task == nullptr) return nullptr;
    task->objectWork = AllocObjectWork();
    if (task->objectWork == nullptr || CollisionInit(task, &kAlRadioShape, 1, kAlRadioCollisionClass) == 0) {
        FreeTask(task);
        return nullptr;
    }
    ALO_RadicaseTask = task;
    ALW_Register(kAlwToy, task, kRadicaseRegistryKind, nullptr);
    ObjectWork* o = task->objectWork;
    if (position != nullptr) o->pos = *position;
    o->ang.y = kAlRadioAngle;
    o->scale = {1.0f, 1.0f, 1.0f};
    task->display = ALO_RadicaseDisplay;
    task->destructor = ALO_RadicaseDestructor;
    return task;
}

void ALO_RadicaseExecutor(Task* task) {
    ObjectWork* o = task->objectWork;
    if (o == nullptr) return;
    AlRadioStep(task, o);
    CollisionRegister(task);
}

int32_t ALO_RadicaseListenPoint(VxVector* out) {
    if (ALO_RadicaseTask == nullptr || ALO_RadicaseTask->objectWork == nullptr || out == nullptr) return 0;
    const ObjectWork* o = ALO_RadicaseTask->objectWork;
    const float d = kAlRadioListenNear + kAlRadioListenSpread * crt::Rand01();
    const float degrees = 2.0f * kAlRadioListenDegrees * crt::Rand01() - kAlRadioListenDegrees;
    const int32_t angle = o->ang.y + 0x8000 + crt::FloatToInt(degrees * kDegreesToAngle5PlacesF);
    *out = {o->pos.x + d * vxSin(angle), o->pos.y, o->pos.z + d * vxCos(angle)};
    return 1;
}

void ALO_RadicaseDisplay(Task* task) {
    ObjectWork* o = task->objectWork;
    if (o == nullptr || AL_IsOnScreen(task, 3.0f, 3.0f, 1.0f) == 0) return;
    // The radio widens as it flattens and narrows as it stretches.
    const float s = 1.0f + kAlRadioBounce * vxSin(o->ang.x);
    SetStageLight(StageLightIndexes.player[0]);
    vxSetTexlist(GardenTexlist(kAlRadioToyTexlist));
    if (vxPushMatrix() != 0) {
        VxMatrix* m = vxCurrentMatrix();
        vxTranslate(m, o->pos.x, o->pos.y - kAlRadioDrawLowering, o->pos.z);
        vxRotateY(m, o->ang.y);
        vxScale(m, s, 2.0f - s, 1.0f);
        vxResetChunkDrawState();
        if (VxObject* tree = AlRadioFinds().ChunkNode(0)) {
            vxWalkObjectTree(tree, reinterpret_cast<VxModelCallback>(&vxDrawChunkModel));
        } else {
            vxTranslate(m, 0.0f, kAlRadioDrawLowering, 0.0f);
            vxDrawChunkModel(AlRadioPlainShape());
        }
        vxPopMatrix();
    }
    SetStageLight(StageLightIndexes.objectIndex);
}

void ALO_RadicaseDestructor(Task* task) {
    ALW_Unregister(task);
    if (ALO_RadicaseTask == task) ALO_RadicaseTask = nullptr;
}
