// Stage 4's swinging vines (see swinging_vines.h).
#include "src/stg03/swinging_vines.h"

#include <cmath>

#include "platform/crt.h"
#include "port/vx_angle.h"
#include "port/vx_chunk.h"
#include "port/vx_object.h"
#include "port/vx_texlist.h"
#include "src/kernel/memory.h"
#include "src/kernel/stage_data.h"
#include "src/kernel/world_freeze.h"
#include "src/land/c_colli.h"
#include "src/object/comobj.h"
#include "src/player/player.h"
#include "src/player/player_service.h"
#include "src/sound/sound.h"
#include "src/stagecommon/scenery_data.h"
#include "src/stg03/stg03_data.h"
#include "src/stg03/vine_geometry.h"
#include "src/stg03/vine_ride.h"

namespace {

constexpr const char* kSwingVinesSource = "swinging_vines";
constexpr int kSwingVinesWord = 0;  // byte 0: the TimeStopMask kept at the grab
constexpr uint8_t kSwingVinesHoldMotion = 185;
constexpr float kSwingVinesPostX = 13.0f;
// The posts: collision only, one capsule (form 6) at (0, 5, 0), a = 3.5,
// b = 15, class mask 0x77.
const CollisionShape kSwingVinesPostShape = {0,    kShapeCapsule, 0x77, 0, 0, {0.0f, 5.0f, 0.0f},
                                             3.5f, 15.0f,         0.0f, 0, 0, 0};
// Half sizes of the plain boxes the base, the vine and the end piece stand as.
constexpr float kSwingVinesPlainHalf = 3.0f;

struct SwingVinesKind {
    bool side;  // "YOKOTUTA"
    float lowPush;
    float reach;    // the vine's length in the throw speed
    float endDrop;  // the end piece below restTip
    Stg03Data base, vine, end, texlist;
};
constexpr SwingVinesKind kYokoTutaKind = {true,
                                          kYokoTutaLowPush,
                                          kYokoTutaThrowLength,
                                          7.25f,
                                          Stg03Data::YokoTutaBase,
                                          Stg03Data::YokoTutaVine,
                                          Stg03Data::YokoTutaEnd,
                                          Stg03Data::YokoTutaTexlist};
constexpr SwingVinesKind kTateTutaKind = {false,
                                          kTateTutaLowPush,
                                          kSwingVineDrop,
                                          1.0f,
                                          Stg03Data::TateTutaBase,
                                          Stg03Data::TateTutaVine,
                                          Stg03Data::TateTutaEnd,
                                          Stg03Data::TateTutaTexlist};

// A piece's chunk model: the item's node's model when it lies in the data
// module (or the program supplied the node), else null (said once).
VxChunkModel* SwingVinesChunk(Stg03Data item) {
    VxObject* node = Stg03Node(item);
    if (node == nullptr || node->model == nullptr) return nullptr;
    if (Stg03DataOverride[int(item)] == nullptr && !InsideDataModule(node->model.get(), sizeof(VxChunkModel))) {
        Stg03SayOnce("stg03: a swinging vine's piece model does not fit the data module\n");
        return nullptr;
    }
    return node->chunkModel();
}

// A piece at the current matrix: its model, or the plain box.
void SwingVinesDrawPiece(Stg03Data item, float half) {
    if (VxChunkModel* model = SwingVinesChunk(item)) vxDrawChunkModel(model);
    else DrawSceneryPlainBox(half);
}

void SwingVinesSolve(Task* task, SwingVineWork* w, const SwingVinesKind& kind) {
    const ObjectWork* o = task->objectWork;
    if (kind.side) {
        SolveSideVineTip(task, w->swingAngle, o->scale.x, o->ang.x, w);
    } else {
        SolveSwingVineTip(task, w->swingAngle, o->scale.x, o->ang.x, &w->tip, &w->tipAngleA, &w->tipAngleB, &w->length,
                          &w->solverAngle);
    }
}

void SwingVinesPosts(Task* task, const SwingVineWork* w) {
    const ObjectWork* o = task->objectWork;
    for (float x : {kSwingVinesPostX, -kSwingVinesPostX}) {
        Task* post = CreateChildCollisionObject(task, &kSwingVinesPostShape, 1, 0);
        if (post == nullptr || post->objectWork == nullptr) continue;
        VxMatrix m;
        vxIdentityMatrix(&m);
        vxTranslate(&m, w->restTip.x, w->restTip.y, w->restTip.z);
        if (o->ang.y != 0) vxRotateY(&m, o->ang.y);
        const VxVector local = {x, 0.0f, 0.0f};
        vxTransformPoint(&m, &post->objectWork->pos, &local);
        post->objectWork->ang = {0, 0, 0};
    }
}

void SwingVinesLoad(Task* task, const SwingVinesKind& kind, TaskCallback exec, TaskCallback display) {
    ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (o == nullptr) return;
    const uint32_t bytes = kind.side ? uint32_t(sizeof(SwingVineWork)) : kTateTutaWorkBytes;
    // A failed allocation leaves the task on its loader for the next frame.
    auto* w = static_cast<SwingVineWork*>(CallocTagged(1, bytes, kSwingVinesSource, 0));
    if (w == nullptr) return;
    task->userWork = reinterpret_cast<TaskUserWork*>(w);
    task->exec = exec;
    task->display = display;
    task->destructor = &SwingVineDestructor;
    o->action = 1;
    w->swingAngle = 0;
    w->grabTimer = 0;
    w->swingSpeed = 0.0f;
    SwingVinesSolve(task, w, kind);
    w->restTip = w->tip;
    MarkVineSlot(task);
    SwingVinesPosts(task, w);
}

VxVector SwingVinesThrowDirection(const ObjectWork* o, const SwingVinesKind& kind) {
    VxMatrix m;
    vxIdentityMatrix(&m);
    if (o->ang.y != 0) vxRotateY(&m, o->ang.y);
    VxVector d{};
    if (kind.side) {
        if (o->ang.z != 0) vxRotateZ(&m, o->ang.z);
        if (o->ang.x != 0) vxRotateX(&m, o->ang.x);
        vxRotateY(&m, 0x4000);
        const VxVector z = {0.0f, 0.0f, 1.0f};
        vxTransformVector(&z, &d, &m);
    } else {
        const VxVector up = {0.0f, 0.8f, 1.0f};
        vxTransformVector(&up, &d, &m);
        vxNormalize(&d);
    }
    return d;
}

void SwingVinesThrow(ObjectWork* o, SwingVineWork* w, const SwingVinesKind& kind) {
    const int32_t holder = o->nextAction;
    w->grabTimer = 0;
    RequestPlayerAction(holder, 15, 0);
    Vibrate(holder, 15, 0, 4);
    const VxVector d = SwingVinesThrowDirection(o, kind);
    const float speed = std::fabs(o->scale.z) / 180.0f * 3.0f * kind.reach + o->scale.y;
    SetPlayerPushPerGravity(holder, d.x * speed, d.y * speed, d.z * speed);
    if (ValidPlayerSlot(holder) && PlayerWorks[holder] != nullptr)
        PlayerWorks[holder]->noControlTimer = kSwingVineNoControlFrames;
    if (!kind.side && ValidPlayerSlot(holder) && PlayerObjectWorks[holder] != nullptr)
        PlayerObjectWorks[holder]->ang = {0, -o->ang.y, 0};
    w->swingSpeed *= -0.95f;
    o->spare = 0;
}

void SwingVinesHoldRider(const ObjectWork* o, const SwingVineWork* w, const SwingVinesKind& kind) {
    const int32_t holder = o->nextAction;
    if (kind.side) {
        VxMatrix m;
        vxIdentityMatrix(&m);
        vxTranslate(&m, w->tip.x, w->tip.y, w->tip.z);
        if (o->ang.y != 0) vxRotateY(&m, -o->ang.y);
        const VxVector hand = {0.0f, -9.0f, 0.0f};
        VxVector at{};
        vxTransformPoint(&m, &at, &hand);
        PlaceVineRider(holder, at, 0, -o->ang.y, 0);
    } else {
        const VxVector at = VineHoldPoint(w->tip, w->tipAngleA, w->tipAngleB, 0, {-2.0f, -9.0f, 0.0f});
        PlaceVineRider(holder, at, w->tipAngleA + 0x8000, 0x8000 - o->ang.y, -w->tipAngleB);
    }
}

void SwingVinesExec(Task* task, const SwingVinesKind& kind) {
    ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    SwingVineWork* w = SwingVineWorkOf(task);
    if (o == nullptr || w == nullptr) return;
    if (VineSlotGone(task)) {
        task->exec = &FreeTask;
        return;
    }
    if (TimeStopMask == 0) SetVineSpareByte(task, kSwingVinesWord, 0, 0);
    if (IsPlayerNearPoint(&o->pos, kSwingVineNear) == 0) return;
    const bool frozen = TimeStopMask != 0 && VineSpareByte(task, kSwingVinesWord, 0) == 0;
    if (!frozen) {
        if (w->grabTimer < 0 && VineRiderForcedOff(o->nextAction)) {
            RequestPlayerAction(o->nextAction, 15, 0);
            o->spare = 0;
            w->grabTimer = 0;
        }
        w->swingAngle += crt::FloatToInt(w->swingSpeed * kDegreesToAngleF);
        const float push = std::fabs(o->scale.z);
        if (w->grabTimer < 0) {
            w->swingSpeed =
                w->swingSpeed * 0.99f + (w->swingAngle >= kSwingVineFullPushAngle ? push : push * kind.lowPush);
            if (w->swingAngle > kSwingVineThrowAngle) {
                SwingVinesThrow(o, w, kind);
            } else if (w->swingAngle < 0) {
                w->swingAngle = 0;
                w->swingSpeed = 0.0f;
            }
        } else if (w->swingAngle < 0) {
            w->swingAngle = 0;
            w->swingSpeed = 0.0f;
        } else {
            w->swingAngle = int16_t(crt::FloatToInt(float(w->swingAngle) * 0.9f));
            w->swingSpeed *= 0.3f;
        }
        SwingVinesSolve(task, w, kind);
    }
    if (w->grabTimer < 0) {
        SwingVinesHoldRider(o, w, kind);
        return;
    }
    if (w->grabTimer < 0x40000000) ++w->grabTimer;
    if (w->grabTimer < kSwingVineWait) return;
    const int32_t p = FindPlayerAtPoint(&w->tip, 100.0f);
    if (p < 0) return;
    o->nextAction = uint8_t(p);
    w->grabTimer = -1;
    w->swingSpeed += std::fabs(o->scale.z) * 10.0f;
    RequestPlayerAction(p, 9, kSwingVinesHoldMotion);
    PlaySoundEffectTimed(0x0, SoundOwnerKey(o), 1, 120, 80);
    SetVineSpareByte(task, kSwingVinesWord, 0, TimeStopMask);
    Vibrate(p, 15, 1, 2);
}

// The base, the vine and the end piece (plain boxes for missing models).
void SwingVinesDisplay(Task* task, const SwingVinesKind& kind) {
    const ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    const SwingVineWork* w = SwingVineWorkOf(task);
    if (o == nullptr || w == nullptr) return;
    if (IsPlayerNearPoint(&o->pos, kSwingVineNear) == 0) return;
    if (VxTexlist* list = Stg03Texlist(kind.texlist, 1)) vxSetTexlist(list);
    if (vxPushMatrix() == 0) return;
    VxMatrix* m = vxCurrentMatrix();
    vxTranslate(m, o->pos.x, o->pos.y, o->pos.z);
    if (o->ang.y != 0) vxRotateY(m, o->ang.y);
    SwingVinesDrawPiece(kind.base, kSwingVinesPlainHalf);
    if (o->ang.z != 0) vxRotateZ(m, o->ang.z);
    if (kind.side) {
        if (o->ang.x != 0) vxRotateX(m, o->ang.x);
        if (w->solverAngle != 0) vxRotateY(m, w->solverAngle);
        if (o->ang.x != 0) vxRotateX(m, -o->ang.x);
        vxScale(m, w->length, 1.0f, 1.0f);
    } else {
        if (o->ang.x != 0) vxRotateY(m, o->ang.x);
        if (w->solverAngle != 0) vxRotateX(m, w->solverAngle);
        if (o->ang.x != 0) vxRotateY(m, -o->ang.x);
        vxScale(m, 1.0f, w->length, 1.0f);
    }
    SwingVinesDrawPiece(kind.vine, kSwingVinesPlainHalf * 0.5f);
    vxPopMatrix();
    if (vxPushMatrix() == 0) return;
    m = vxCurrentMatrix();
    vxTranslate(m, w->restTip.x, w->restTip.y - kind.endDrop, w->restTip.z);
    if (o->ang.y != 0) vxRotateY(m, o->ang.y);
    SwingVinesDrawPiece(kind.end, kSwingVinesPlainHalf);
    vxPopMatrix();
}

}  // namespace

SwingVineWork* SwingVineWorkOf(Task* task) {
    return task != nullptr ? reinterpret_cast<SwingVineWork*>(task->userWork) : nullptr;
}

void YokoTutaLoad(Task* task) { SwingVinesLoad(task, kYokoTutaKind, &YokoTutaExec, &YokoTutaDisplay); }
void TateTutaLoad(Task* task) { SwingVinesLoad(task, kTateTutaKind, &TateTutaExec, &TateTutaDisplay); }
void YokoTutaExec(Task* task) { SwingVinesExec(task, kYokoTutaKind); }
void TateTutaExec(Task* task) { SwingVinesExec(task, kTateTutaKind); }
void YokoTutaDisplay(Task* task) { SwingVinesDisplay(task, kYokoTutaKind); }
void TateTutaDisplay(Task* task) { SwingVinesDisplay(task, kTateTutaKind); }

void SwingVineDestructor(Task* task) {
    SwingVineWork* w = SwingVineWorkOf(task);
    if (w == nullptr) return;
    FreeTagged(w, kSwingVinesSource, 0);
    task->userWork = nullptr;
}

void SideSwingVector(int32_t angle, float zFactor, float* length, int32_t* outAngle) {
    VxVector v = VineTurnY({1.0f, 0.0f, 0.0f}, angle);
    v.z *= zFactor;
    if (length != nullptr) *length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    if (outAngle != nullptr) *outAngle = Atan2Angle(v.z, v.x);
}

void SolveSideVineTip(const Task* task, int32_t swingAngle, float zFactor, int32_t xAngle, SwingVineWork* work) {
    if (task == nullptr || task->objectWork == nullptr || work == nullptr) return;
    const ObjectWork* o = task->objectWork;
    SideSwingVector(swingAngle, zFactor, &work->length, &work->solverAngle);
    VxMatrix m;
    vxIdentityMatrix(&m);
    vxTranslate(&m, o->pos.x, o->pos.y, o->pos.z);
    if (o->ang.y != 0) vxRotateY(&m, o->ang.y);
    if (o->ang.z != 0) vxRotateZ(&m, o->ang.z);
    if (xAngle != 0) vxRotateX(&m, xAngle);
    if (work->solverAngle != 0) vxRotateY(&m, work->solverAngle);
    vxScale(&m, work->length, 1.0f, 1.0f);
    const VxVector reach = {-kYokoTutaReach, 0.0f, 0.0f};
    vxTransformPoint(&m, &work->tip, &reach);
    const VxVector d = VineTurnY({0.0f, 0.0f, 1.0f}, o->ang.y);
    VineTipAngles(d, &work->tipAngleA, &work->tipAngleB);
    work->direction = d;
}
