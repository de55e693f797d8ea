// The ghost arena's door: see murkane_door.h.
#include "src/boss/murkane/murkane_door.h"

#include <cmath>
#include <cstring>

#include "platform/crt.h"
#include "port/vx_chunk.h"
#include "port/vx_math.h"
#include "port/vx_object.h"
#include "port/vx_texlist.h"
#include "src/boss/murkane/murkane.h"
#include "src/boss/murkane/murkane_data.h"
#include "src/camera/camera.h"
#include "src/kernel/say_once.h"
#include "src/kernel/task.h"
#include "src/kernel/world_freeze.h"
#include "src/land/c_colli.h"
#include "src/object/ef_tint.h"
#include "src/object/plain_square.h"
#include "src/object/set.h"
#include "src/sound/sound.h"

namespace {

// 7.5 degrees a frame while opening; half a turn a frame while bouncing; a
// quarter turn over each closing step.
constexpr int32_t kDoorOpenAngleStep = 0x555;
constexpr int32_t kDoorBounceAngleStep = 0x8000;
constexpr int32_t kDoorStepEaseAngle = 0x4000;
constexpr float kDoorBounceStart = 0.2f, kDoorBounceFade = 0.9f;
constexpr float kDoorHoldPerRunFrame = 0.0667f;
constexpr float kDoorHoldExtra = 12.0f;
constexpr int32_t kDoorClosingSteps = 16;
constexpr float kDoorClosingStepDepth = 3.0f;
constexpr int32_t kArenaDoorCollisionClass = 4;
constexpr uint32_t kArenaDoorDrawBits = 0x2400u;
constexpr uint32_t kArenaDoorPlainColour = 0xFF8C8C9Cu;

// Rising: an upright panel 50 wide and 50 high, 5 deep; sliding: a floor
// panel 50 by 50 and 10 thick.
constexpr CollisionShape kArenaRisingDoorShape = {0,     kShapeBox, 0x77, 0x0C, 0x2000, {0.0f, 25.0f, 5.0f},
                                                  25.0f, 25.0f,     5.0f, 0,    0,      0};
constexpr CollisionShape kArenaSlidingDoorShape = {0,     kShapeBox, 0x77,  0x0C, 0x2000, {0.0f, -5.0f, 0.0f},
                                                   25.0f, 5.0f,      25.0f, 0,    0,      0};

bool DoorRises(const ObjectWork* o) { return o->ang.x == 0; }
int32_t DoorKeyOf(const ObjectWork* o) { return o->ang.z; }

// The closed place, kept in the velocity (move) work.
VxVector DoorStartOf(const Task* task) {
    VxVector v{};
    if (task->velocityWork != nullptr) std::memcpy(&v, task->velocityWork->data, sizeof v);
    return v;
}
void DoorKeepStart(Task* task, const VxVector& v) {
    if (task->velocityWork != nullptr) std::memcpy(task->velocityWork->data, &v, sizeof v);
}
// The bounce amplitude beside it.
float DoorBounceOf(const Task* task) {
    float b = 0.0f;
    if (task->velocityWork != nullptr) std::memcpy(&b, task->velocityWork->data + sizeof(VxVector), sizeof b);
    return b;
}
void DoorKeepBounce(Task* task, float b) {
    if (task->velocityWork != nullptr) std::memcpy(task->velocityWork->data + sizeof(VxVector), &b, sizeof b);
}

// The height difference between the current viewport's camera and the door.
float DoorCameraHeightDifference(const ObjectWork* o) {
    const int32_t view = CurrentViewportIndex == 1 ? 1 : 0;
    const CameraState* c = CameraStates[view];
    if (c == nullptr) return 0.0f;
    return std::fabs(c->eye.y - o->pos.y);
}

// Played for the frames given (0: once through), then its level set.
void PlayDoorSound(Task* task, int32_t effect, int32_t frames) {
    const uint32_t owner = SoundOwnerKey(task);
    if (frames > 0) PlaySoundEffectTimed(effect, owner, 0, 0, frames);
    else PlaySoundEffect(effect, owner, 0, 0);
    const float d = DoorCameraHeightDifference(task->objectWork);
    const float level = effect == kBogyDoorOpenSound ? 125.0f - d / 8.0f : 120.0f - 45.0f * d / 200.0f;
    SetSoundEffectVolume(crt::FloatToInt(level), effect, owner);
}

void DoorRequest(ObjectWork* o, uint8_t state) { o->nextAction = state; }

// The sand timer stopped: shut at once.
void DoorSnapShut(Task* task, bool withSound) {
    ObjectWork* o = task->objectWork;
    o->scale.x = 0.0f;
    if (withSound) PlayDoorSound(task, kBogyDoorShutSound, 0);
    DoorRequest(o, kBogyDoorClosed);
}

bool DoorTimerRunning(const Task* sandglass) {
    return sandglass != nullptr && sandglass->objectWork != nullptr && sandglass->objectWork->action == kSandglassRun;
}

void DoorClosedStep(Task* task, const Task* sandglass) {
    if (DoorTimerRunning(sandglass)) DoorRequest(task->objectWork, kBogyDoorOpening);
}

void DoorOpeningStep(Task* task, const Task* sandglass) {
    ObjectWork* o = task->objectWork;
    if (!DoorTimerRunning(sandglass)) {
        DoorSnapShut(task, true);
        return;
    }
    const int32_t e = BogySandglassElapsed(sandglass);
    o->scale.x = (1.0f - vxCos(e * kDoorOpenAngleStep)) * kBogyDoorTravel;
    if (e >= kBogyDoorOpenFrames) {
        o->scale.x = kBogyDoorTravel;
        DoorKeepBounce(task, kDoorBounceStart);
        PlayDoorSound(task, kBogyDoorOpenSound, kBogyDoorOpenSoundFrames);
        DoorRequest(o, kBogyDoorOpen);
    }
}

void DoorOpenStep(Task* task, const Task* sandglass) {
    ObjectWork* o = task->objectWork;
    if (!DoorTimerRunning(sandglass)) {
        DoorSnapShut(task, true);
        return;
    }
    const int32_t e = BogySandglassElapsed(sandglass);
    const float bounce = DoorBounceOf(task);
    o->scale.x = kBogyDoorTravel + vxCos((e - kBogyDoorOpenFrames) * kDoorBounceAngleStep) * bounce;
    DoorKeepBounce(task, bounce * kDoorBounceFade);
    if (float(e) >= BogyDoorCloseStart(SandglassRunTime(sandglass))) {
        o->scale.x = kBogyDoorTravel;
        DoorRequest(o, kBogyDoorClosing);
    }
}

void DoorClosingStep(Task* task, const Task* sandglass) {
    ObjectWork* o = task->objectWork;
    if (!DoorTimerRunning(sandglass)) {
        DoorSnapShut(task, false);
        return;
    }
    const float d = SandglassRunTime(sandglass);
    const float start = BogyDoorCloseStart(d);
    const int32_t t = crt::FloatToInt(d - start);
    const int32_t e = crt::FloatToInt(float(BogySandglassElapsed(sandglass)) - start);
    PlayDoorSound(task, kBogyDoorCloseSound, kBogyDoorCloseSoundFrames);
    o->scale.x = BogyDoorClosingOpening(e, t);
}

void (*const kArenaDoorSteps[4])(Task*, const Task*) = {&DoorClosedStep, &DoorOpeningStep, &DoorOpenStep,
                                                        &DoorClosingStep};

VxChunkModel* ArenaDoorModel(bool rises) {
    VxObject* node = MurkaneFinds().ChunkNode(rises ? MurkaneData::RisingDoor : MurkaneData::SlidingDoor);
    return node != nullptr ? node->chunkModel() : nullptr;
}

VxChunkModel* ArenaPlainDoorShape() {
    static PlainSquareModel shape(10.0f);
    return &shape.model;
}

// The door without its model: the plain square over the collision panel.
void DrawArenaPlainDoor(bool rises) {
    if (vxPushMatrix() == 0) return;
    VxMatrix* m = vxCurrentMatrix();
    if (rises) {
        vxTranslate(m, 0.0f, 25.0f, 5.0f);
    } else {
        vxTranslate(m, 0.0f, -5.0f, 0.0f);
        vxRotateX(m, -kDoorStepEaseAngle);
    }
    vxScale(m, 2.5f, 2.5f, 1.0f);
    DrawChunkModelTinted(kArenaDoorPlainColour, ArenaPlainDoorShape());
    vxPopMatrix();
}

}  // namespace

float BogyDoorCloseStart(float runTime) { return runTime * kDoorHoldPerRunFrame + kDoorHoldExtra; }

float BogyDoorClosingOpening(int32_t e, int32_t t) {
    const int32_t step = t / kDoorClosingSteps;
    // A run too short for a whole frame a step (run time 30 or less) has no
    // steps to ease through: the door is shut.
    if (step < 1) return 0.0f;
    const int32_t k = e / step;
    int32_t within = e % step;  // the floor modulo: never below 0
    if (within < 0) within += step;
    const float ease = (1.0f - vxCos(crt::FloatToInt(float(within) / float(step) * float(kDoorStepEaseAngle)))) *
                       kDoorClosingStepDepth;
    const float opening = kBogyDoorTravel - (kDoorClosingStepDepth * float(k) + ease);
    return opening < 0.0f ? 0.0f : opening;
}

void ObjectDoor(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if (CheckRangeOutDefault(task) != 0) return;
    ObjectWork* o = task->objectWork;
    task->display = &DoorDisplay;
    task->exec = &DoorExec;
    CollisionInit(task, DoorRises(o) ? &kArenaRisingDoorShape : &kArenaSlidingDoorShape, 1, kArenaDoorCollisionClass);
    o->scale.x = 0.0f;
    o->action = kBogyDoorClosed;
    o->nextAction = kBogyDoorNoRequest;
    DoorKeepStart(task, o->pos);
    DoorKeepBounce(task, 0.0f);
}

void DoorExec(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if (ObjectFreezeFlag != 0) return;
    if (CheckRangeOutDefault(task) != 0) return;
    ObjectWork* o = task->objectWork;
    if (o->nextAction != kBogyDoorNoRequest) {
        o->action = o->nextAction;
        o->nextAction = kBogyDoorNoRequest;
    }
    // Without a sand timer of its key the door keeps its state and opening.
    const Task* sandglass = FindBogySandglassForKey(DoorKeyOf(o));
    if (sandglass != nullptr && o->action < 4) kArenaDoorSteps[o->action](task, sandglass);
    const VxVector start = DoorStartOf(task);
    if (DoorRises(o)) {
        o->pos.y = start.y + o->scale.x;
    } else {
        o->pos.x = start.x + vxSin(o->ang.y) * o->scale.x;
        o->pos.z = start.z + vxCos(o->ang.y) * o->scale.x;
    }
    CollisionRegister(task);
}

void DoorDisplay(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    const ObjectWork* o = task->objectWork;
    const bool rises = DoorRises(o);
    if (vxPushMatrix() == 0) return;
    vxTranslate(vxCurrentMatrix(), o->pos.x, o->pos.y, o->pos.z);
    vxRotateY(vxCurrentMatrix(), o->ang.y);
    const uint32_t saved = VxDrawFlags;
    VxDrawFlags |= kArenaDoorDrawBits;
    if (VxChunkModel* model = ArenaDoorModel(rises)) {
        if (VxTexlist* list = BogyObjectTexlist()) vxSetTexlist(list);
        vxDrawChunkModel(model);
    } else {
        DrawArenaPlainDoor(rises);
    }
    VxDrawFlags = saved;
    vxPopMatrix();
}
