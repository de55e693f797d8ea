// Stage 44's breakables, pickables and props: see breakables44.h.
#include "src/stg44/breakables44.h"

#include <cmath>

#include "platform/crt.h"
#include "port/vx_angle.h"
#include "port/vx_immediate.h"
#include "port/vx_math.h"
#include "port/vx_mesh.h"
#include "port/vx_object.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/particlecore.h"
#include "src/kernel/vx_sortqueue.h"
#include "src/kernel/world_freeze.h"
#include "src/land/c_colli.h"
#include "src/object/comobj.h"
#include "src/object/crash3d.h"
#include "src/object/o_break.h"
#include "src/object/o_carry.h"
#include "src/object/o_trail.h"
#include "src/object/set.h"
#include "src/player/player_service.h"
#include "src/player/score.h"
#include "src/stagecommon/riding_platforms.h"
#include "src/stagecommon/stage_helpers.h"
#include "src/stg44/stg44_data.h"

namespace stg44 {
namespace {

constexpr uint16_t kPropNearFlag = 0x100;
constexpr uint32_t kPropWhite = 0xFFFFFFFFu;
constexpr uint32_t kPropClearWhite = 0x00FFFFFFu;  // transparent white
constexpr uint32_t kPropClearBlack = 0x00000000u;
constexpr uint32_t kOreCool = 0xFFD0E0FFu;       // (208, 224, 255)
constexpr uint32_t kOreWarm = 0xFFFFE0D0u;       // (255, 224, 208)
constexpr uint32_t kShutterBits = 0x08000000u;   // bit 27
constexpr uint32_t kScaffoldBits = 0x00000080u;  // bit 7
constexpr uint32_t kPlatformSecondBits = 0x20u;
constexpr uint32_t kPlainPropColour = 0xFFA0A0A0u;
constexpr float kPlainPropHalf = 10.0f;
constexpr int32_t kOreLargeTint = 560, kOreSmallTint = 512;
constexpr float kOreWobbleKeep = 0.93f, kOreWobblePull = 0.62f;
constexpr float kOreShardFloor = -100000.0f;
constexpr uint32_t kOreShardFlags = 0x2000;
constexpr int32_t kScaffoldGlow = 768, kSignalGlow = 640, kPlanterTurn = 384;
constexpr float kPoleLampStep = 3.5f;
constexpr int32_t kPoleLampPeriod = 21;
constexpr float kLinePhaseStep = 0.01f;

const CollisionShape kShutterShape = {0, kShapeBox, 0x70, 0, 0, {0.0f, 30.0f, 0.0f}, 40.0f, 30.0f, 5.0f, 0, 0, 0};
// The crystals' pairs: the whole crystal, then the broken stump (disabled).
const CollisionShape kOreLargeShapes[2] = {
    {0, kShapeCylinder, 0x70, 0, 0x400, {0.0f, 25.0f, 0.0f}, 20.0f, 25.0f, 0.0f, 0, 0, 0},
    {0, kShapeCylinder, 0x70, 0, kShapeDisabled, {0.0f, 8.0f, 0.0f}, 20.0f, 8.0f, 0.0f, 0, 0, 0}};
const CollisionShape kOreSmallShapes[2] = {
    {0, kShapeCylinder, 0x70, 0, 0x400, {0.0f, 12.0f, 0.0f}, 10.0f, 12.0f, 0.0f, 0, 0, 0},
    {0, kShapeCylinder, 0x70, 0, kShapeDisabled, {0.0f, 4.0f, 0.0f}, 10.0f, 4.0f, 0.0f, 0, 0, 0}};
const CollisionShape kPoleShape = {0, kShapeCylinder, 0x70, 0, 0, {0.0f, 30.0f, 0.0f}, 4.0f, 30.0f, 0.0f, 0, 0, 0};
const CollisionShape kSignalShape = {0, kShapeCylinder, 0x70, 0, 0, {0.0f, 15.0f, 0.0f}, 6.0f, 15.0f, 0.0f, 0, 0, 0};
const CollisionShape kFenceShape = {0, kShapeBox, 0x70, 0, 0, {0.0f, 15.0f, 0.0f}, 30.0f, 15.0f, 2.0f, 0, 0, 0};

StageItemFinds<Stg44Data>& PropFinds() { return CurrentStage == 50 ? Stg50Finds() : Stg44Finds(); }

// The stage's land template of an item, or null (said once) when it is not
// a sound land node.
const LandTemplate* PropTemplate(Stg44Data item) {
    return TakeSoundLandTemplate(PropFinds(), int32_t(item), " is not a sound land node: it is not solid\n");
}

float SpareFloat(const Task* task, int i) { return FloatOfWord(task->spare[i]); }
void SetSpareFloat(Task* task, int i, float v) { task->spare[i] = WordOfFloat(v); }

int32_t IntegerLook(float scaleX, int32_t looks) {
    const int32_t n = crt::FloatToInt(scaleX) % looks;
    return n < 0 ? n + looks : n;
}

bool PushPose(const ObjectWork* o, char first, char second, char third) {
    if (vxPushMatrix() == 0) return false;
    VxMatrix* m = vxCurrentMatrix();
    vxTranslate(m, o->pos.x, o->pos.y, o->pos.z);
    const char order[3] = {first, second, third};
    for (char axis : order) {
        if (axis == 'X') vxRotateX(m, o->ang.x);
        else if (axis == 'Y') vxRotateY(m, o->ang.y);
        else if (axis == 'Z') vxRotateZ(m, o->ang.z);
    }
    return true;
}

void DrawPropMesh(Stg44Data item, bool tinted, uint32_t tint) {
    if (VxMeshModel* model = PropFinds().Mesh(item)) {
        if (tinted) epDrawModelTinted(model, tint);
        else epDrawModel(model);
    } else {
        vxDrawPlainBox3D(kPlainPropHalf, kPlainPropHalf, kPlainPropHalf, tinted ? tint : kPlainPropColour);
    }
}

float SineGlow(int32_t step) { return 0.5f + 0.5f * vxSin(int32_t((uint32_t(step) * StageFrameCounter) & 0xFFFFu)); }

void MarkNear(ObjectWork* o, float distance, bool when) {
    if (when && IsPlayerNearPoint(&o->pos, distance) != 0) o->flags |= kPropNearFlag;
    else o->flags &= uint16_t(~kPropNearFlag);
}

// The solid body from the item's template, entered as a dynamic land object;
// the task's first spare word remembers that it was.
void AttachSolid(Task* task, Stg44Data item, uint32_t flags, uint32_t bits) {
    task->spare[0] = 0;
    if (const LandTemplate* templ = PropTemplate(item))
        if (AttachLandObject(task, &templ->object, flags, bits) != 0) task->spare[0] = 1;
}

void ReleaseSolid(Task* task) {
    if (task->spare[0] != 0 && task->userWork != nullptr) ReleaseLandObject(task);
    task->spare[0] = 0;
}

bool HasLandModel(const Task* task) {
    const auto* r = reinterpret_cast<const LandObjectRecord*>(task->userWork);
    return task->spare[0] != 0 && r != nullptr && r->object.model != nullptr;
}

// The crystal's shards: three directions 120 degrees apart, five shards
// each, the two shard models taken in turn.
void ThrowOreShards(const ObjectWork* o) {
    StageItemFinds<Stg44Data>& finds = PropFinds();
    VxObject* a = finds.ChunkNode(Stg44Data::OreShardA);
    VxObject* b = finds.ChunkNode(Stg44Data::OreShardB);
    for (int32_t i = 0; i < kOreShards; ++i) {
        const int32_t heading = int32_t(uint32_t(o->ang.y) + uint32_t(i / 5) * 0x5555u);
        const float speed = 1.0f + 2.0f * crt::Rand01();
        const float rise = 1.0f + crt::Rand01();
        const VxVector velocity = {vxSin(heading) * speed, rise, vxCos(heading) * speed};
        VxObject* node = i % 2 == 0 ? a : b;
        Crash3DSpawnPieceAngled(&o->pos, 0, heading, 0, kOreShardFloor, &velocity, nullptr,
                                node != nullptr ? node->model.get() : nullptr, nullptr, kOreShardFlags);
    }
}

bool OreLarge(const ObjectWork* o) { return o->scale.x >= 1.0f; }

}  // namespace

// ---- SHUT

void ObjectShut(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if (CheckRangeOutDefault(task) != 0) return;
    ObjectWork* o = task->objectWork;
    o->ang.x = 0;
    o->ang.z = 0;
    AttachSolid(task, Stg44Data::ShutterTemplate, 0, kShutterBits);
    task->exec = &ShutExec;
    task->display = &ShutDisplay;
    task->destructor = &ShutDestructor;
    CollisionInit(task, &kShutterShape, 1, 4);
    o->action = task->setEntry != nullptr ? task->setEntry->savedByte : 0;
}

void ShutExec(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if (CheckRangeOutDefault(task) != 0) return;
    ObjectWork* o = task->objectWork;
    if (o->action == 0) {
        CollisionResetHitIterator();
        if (o->collision != nullptr && CollisionNextHitByPartnerKind(task, kShutterPartnerKind) != nullptr) {
            o->action = 1;
            AddScore(kShutterOpenPoints);
        }
    }
    MarkNear(o, kShutterNear, o->action == 0);
    CollisionRegister(task);
}

void ShutDisplay(Task* task) {
    const ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (o == nullptr || o->action != 0 || !PushPose(o, 'Y', 0, 0)) return;
    DrawPropMesh(Stg44Data::ShutterFrame, false, 0);
    DrawPropMesh(Stg44Data::ShutterLampA, true, LerpColor(kPropDark, kPropWhite, PeriodicFadeValue(20, 38, 6)));
    DrawPropMesh(Stg44Data::ShutterLampB, true, LerpColor(kPropDark, kPropWhite, PeriodicFadeValue(15, 30, 5)));
    vxPopMatrix();
}

void ShutDestructor(Task* task) {
    if (task == nullptr) return;
    if (task->setEntry != nullptr && task->objectWork != nullptr) task->setEntry->savedByte = task->objectWork->action;
    ReleaseSolid(task);
}

// ---- ORE

void ObjectOre(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if (CheckRangeOutDefault(task) != 0) return;
    ObjectWork* o = task->objectWork;
    task->exec = &OreExec;
    task->display = &OreDisplay;
    task->destructor = &OreDestructor;
    CollisionInit(task, OreLarge(o) ? kOreLargeShapes : kOreSmallShapes, 2, 4);
    const uint8_t saved = task->setEntry != nullptr ? task->setEntry->savedByte : 0;
    o->nextAction = saved > 2 ? 2 : saved;
    o->character = 0;
    SetSpareFloat(task, 0, 0.0f);
    SetSpareFloat(task, 1, 0.0f);
}

void OreExec(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if (CheckRangeOutDefault(task) != 0) return;
    ObjectWork* o = task->objectWork;
    bool hit = false;
    if (o->collision != nullptr) {
        const int32_t n = o->collision->hitCount < kCollisionHits ? o->collision->hitCount : kCollisionHits;
        for (int32_t k = n - 1; k >= 0 && !hit; --k) {
            Task* partner = o->collision->hits[k].partner;
            if (partner != nullptr && IsObjectHitByPlayerAttack(task, partner) != 0) hit = true;
        }
    }
    if (hit && o->character == 0 && o->nextAction < 2) {
        SetSpareFloat(task, 1, kOreWobbleKick);
        o->nextAction = OreLarge(o) ? 2 : uint8_t(o->nextAction + 1);
        if (o->nextAction == 2) {
            CollisionDisableShape(task, 0);
            CollisionEnableShape(task, 1);
            PlayBreakSound(kOreBreakSound, &o->pos);
            AddScore(kOreBreakPoints);
            ThrowOreShards(o);
        } else {
            PlayBreakSound(kOreHitSound, &o->pos);
        }
    }
    if (hit) o->character = kOreCoolDown;
    else if (o->character != 0) --o->character;
    float angle = SpareFloat(task, 0), speed = SpareFloat(task, 1);
    angle += speed;
    speed = kOreWobbleKeep * speed - kOreWobblePull * angle;
    SetSpareFloat(task, 0, angle);
    SetSpareFloat(task, 1, speed);
    CollisionRegister(task);
}

void OreDisplay(Task* task) {
    const ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (o == nullptr || !PushPose(o, 'Z', 'Y', 'X')) return;
    vxRotateX(vxCurrentMatrix(), crt::FloatToInt(SpareFloat(task, 0) * kDegreesToAngle2PlacesF));
    const bool large = OreLarge(o), broken = o->nextAction >= 2;
    const Stg44Data item = large ? (broken ? Stg44Data::OreLargeBroken : Stg44Data::OreLarge)
                                 : (broken ? Stg44Data::OreSmallBroken : Stg44Data::OreSmall);
    DrawPropMesh(item, true, LerpColor(kOreCool, kOreWarm, SineGlow(large ? kOreLargeTint : kOreSmallTint)));
    vxPopMatrix();
}

void OreDestructor(Task* task) {
    if (task != nullptr && task->setEntry != nullptr && task->objectWork != nullptr)
        task->setEntry->savedByte = task->objectWork->nextAction;
}

int32_t OreHits(const Task* task) {
    if (task == nullptr || task->objectWork == nullptr || task->destructor != &OreDestructor) return -1;
    return task->objectWork->nextAction;
}

float OreWobbleAngle(const Task* task) { return task != nullptr ? SpareFloat(task, 0) : 0.0f; }

// ---- PIC

int32_t PickableLook44(float scaleX) { return IntegerLook(scaleX, 3); }

void ObjectPickable44(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if (SetupPickableObject(task, nullptr, nullptr, 0x300, kComObjRangeCheck) == 0) return;
    task->display = &Pickable44Display;
}

void Pickable44Display(Task* task) {
    ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (o == nullptr || vxPushMatrix() == 0) return;
    const Stg44Data looks[3] = {Stg44Data::PickLook0, Stg44Data::PickLook1, Stg44Data::PickLook2};
    const Stg44Data look = looks[PickableLook44(o->scale.x)];
    VxMatrix* m = vxCurrentMatrix();
    vxTranslate(m, o->pos.x, o->pos.y, o->pos.z);
    if ((o->flags & kObjectFlagHeld) != 0) {
        vxTranslate(m, 0.0f, -2.0f, 0.0f);
        const int32_t carrier = GetPlayerCarrying(task);
        if (carrier >= 0 && PlayerObjectWorks[carrier] != nullptr) {
            vxRotateZ(m, PlayerObjectWorks[carrier]->ang.z);
            vxRotateX(m, PlayerObjectWorks[carrier]->ang.x);
        }
    } else {
        vxTranslate(m, 0.0f, 1.0f, 0.0f);
        vxScale(m, 3.0f, 1.0f, 3.0f);
    }
    vxRotateY(m, o->ang.y);
    VxMeshModel* model = PropFinds().Mesh(look);
    if (const ObjectMoveWork* w = GetObjectMoveWork(task)) {
        const float cx = model != nullptr ? model->center[0] : 0.0f;
        const float cy = model != nullptr ? model->center[1] : 0.0f;
        const float cz = model != nullptr ? model->center[2] : 0.0f;
        vxTranslate(m, cx, cy, cz);
        VxMatrix turned;
        vxMultiplyMatrix(m, &turned, &w->orientation);
        *m = turned;
        vxTranslate(m, -cx, -cy, -cz);
    }
    DrawPropMesh(look, false, 0);
    vxPopMatrix();
}

// ---- ASHIBA, DMK, STAGE

void ObjectScaffold(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if (CheckRangeOutDefault(task) != 0) return;
    AttachSolid(task, Stg44Data::ScaffoldTemplate, kComObjFullRotation, kScaffoldBits);
    task->exec = &ScaffoldExec;
    task->display = &ScaffoldDisplay;
    task->destructor = &SolidPropDestructor;
}

void ScaffoldExec(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if (CheckRangeOutDefault(task) != 0) return;
    MarkNear(task->objectWork, kScaffoldNear, true);
}

void ScaffoldDisplay(Task* task) {
    const ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (o == nullptr || !PushPose(o, 'Z', 'Y', 'X')) return;
    const uint32_t saved = VxDrawFlags;
    VxDrawFlags |= kComObjMaterialFlags;
    DrawPropMesh(o->scale.x >= 1.0f ? Stg44Data::ScaffoldFormA : Stg44Data::ScaffoldFormB, false, 0);
    VxDrawFlags = saved;
    DrawPropMesh(Stg44Data::ScaffoldLight, true, LerpColor(kPropWhite, kPropDark, SineGlow(kScaffoldGlow)));
    vxPopMatrix();
}

void ObjectDmark(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if (CheckRangeOutDefault(task) != 0) return;
    AttachSolid(task, Stg44Data::MarkTemplate, kComObjFullRotation, 0);
    task->exec = &DmarkExec;
    task->display = &DmarkDisplay;
    task->destructor = &SolidPropDestructor;
}

void DmarkExec(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if (CheckRangeOutDefault(task) != 0) return;
    if (HasLandModel(task)) MarkNear(task->objectWork, kMarkNear, true);
}

void DmarkDisplay(Task* task) {
    const ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (o == nullptr || !PushPose(o, 'Z', 'Y', 'X')) return;
    const Stg44Data looks[4] = {Stg44Data::MarkLook0, Stg44Data::MarkLook1, Stg44Data::MarkLook2, Stg44Data::MarkLook3};
    DrawPropMesh(looks[crt::FloatToInt(o->scale.x) & 3], false, 0);
    DrawPropMesh(Stg44Data::MarkLight, true, LerpColor(kPropWhite, kPropDark, PeriodicFadeValue(12, 16, 3)));
    vxPopMatrix();
}

void SolidPropDestructor(Task* task) {
    if (task != nullptr) ReleaseSolid(task);
}

void ObjectStage44(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    const LandTemplate* first = PropTemplate(Stg44Data::PlatformTemplate);
    if (first == nullptr) {
        if (CheckRangeOutDefault(task) != 0) return;
        task->exec = CheckRangeOutExec;
        return;
    }
    if (SetupLandObject(task, nullptr, nullptr, nullptr, 0, first, kComObjRangeCheck) == 0) return;
    task->display = &Stage44PlatformDisplay;
    if (const LandTemplate* second = PropTemplate(Stg44Data::PlatformSecond))
        CreateChildLandObjectEx(task, second, kPlatformSecondBits);
}

void Stage44PlatformDisplay(Task* task) {
    const ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (o == nullptr || !PushPose(o, 'Y', 0, 0)) return;
    if (VxMeshModel* model = PropFinds().Mesh(Stg44Data::PlatformShow)) epDrawModel(model);
    vxPopMatrix();
}

// ---- POLE, PLANTER, SL, LINE, FENCE

void PropCollisionExec(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if (CheckRangeOutDefault(task) != 0) return;
    CollisionRegister(task);
}

void ObjectPole(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if (CheckRangeOutDefault(task) != 0) return;
    CollisionInit(task, &kPoleShape, 1, 4);
    task->exec = &PropCollisionExec;
    task->display = &PoleDisplay;
    task->destructor = &EmptyFunction;
}

void PoleDisplay(Task* task) {
    const ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (o == nullptr || !PushPose(o, 'Z', 'X', 'Y')) return;
    DrawPropMesh(Stg44Data::PoleBody, false, 0);
    const uint32_t frame = StageFrameCounter;
    auto fold = [](int32_t e) { return (e & 3) == 3 ? 1 : (e & 3); };
    const int32_t e = int32_t((frame / uint32_t(kPoleLampPeriod)) & 3u);
    const float fade = 0.5f - float(frame % uint32_t(kPoleLampPeriod)) / float(kPoleLampPeriod);
    const float t = fade > 0.0f ? 2.0f * fade : 0.0f;
    VxObject* lamp = PropFinds().MeshNode(Stg44Data::PoleLamp);
    if (lamp != nullptr) {
        VxMatrix* m = vxCurrentMatrix();
        const VxMatrix pose = *m;
        vxTranslate(m, lamp->pos[0], lamp->pos[1] + kPoleLampStep * float(fold(e + 1)), lamp->pos[2]);
        epDrawModel(lamp->meshModel());
        *m = pose;
        vxTranslate(m, lamp->pos[0], lamp->pos[1] + kPoleLampStep * float(fold(e)), lamp->pos[2]);
        epDrawModelTinted(lamp->meshModel(), LerpColor(kPropClearBlack, kPropWhite, t));
        *m = pose;
    }
    vxPopMatrix();
}

void ObjectPlanter(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if (CheckRangeOutDefault(task) != 0) return;
    task->exec = CheckRangeOutExec;
    task->display = &PlanterDisplay;
    task->destructor = &EmptyFunction;
}

void PlanterDisplay(Task* task) {
    const ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (o == nullptr || !PushPose(o, 'Z', 'Y', 'X')) return;
    vxRotateY(vxCurrentMatrix(), int32_t((uint32_t(kPlanterTurn) * StageFrameCounter) & 0xFFFFu));
    DrawPropMesh(Stg44Data::Planter, false, 0);
    vxPopMatrix();
}

void ObjectSignalLight(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if (CheckRangeOutDefault(task) != 0) return;
    CollisionInit(task, &kSignalShape, 1, 4);
    task->exec = &PropCollisionExec;
    task->display = &SignalLightDisplay;
    task->destructor = &EmptyFunction;
}

void SignalLightDisplay(Task* task) {
    const ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (o == nullptr || !PushPose(o, 'Z', 'X', 'Y')) return;
    const Stg44Data looks[3] = {Stg44Data::SignalLook0, Stg44Data::SignalLook1, Stg44Data::SignalLook2};
    const uint32_t tint = LerpColor(kPropWhite, kPropDark, SineGlow(kSignalGlow));
    DrawPropMesh(looks[IntegerLook(o->scale.x, 3)], true, tint);
    DrawPropMesh(Stg44Data::SignalLight, true, tint);
    vxPopMatrix();
}

void ObjectRisingLine(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if (CheckRangeOutDefault(task) != 0) return;
    SetSpareFloat(task, 0, 0.0f);
    task->exec = &RisingLineExec;
    task->display = &RisingLineDisplay;
    task->destructor = &EmptyFunction;
}

void RisingLineExec(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if (CheckRangeOutDefault(task) != 0) return;
    float phase = SpareFloat(task, 0) + kLinePhaseStep * task->objectWork->scale.x;
    if (phase > 1.0f) phase = 0.0f;
    SetSpareFloat(task, 0, phase);
}

float RisingLinePhase(const Task* task) { return task != nullptr ? SpareFloat(task, 0) : 0.0f; }

void RisingLineDisplay(Task* task) {
    const ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (o == nullptr || !PushPose(o, 'Z', 'Y', 'X')) return;
    const float phase = SpareFloat(task, 0);
    vxTranslate(vxCurrentMatrix(), 0.0f, kLineRise * phase, 0.0f);
    DrawPropMesh(Stg44Data::LineRing, true, LerpColor(kPropWhite, kPropClearWhite, phase));
    vxPopMatrix();
}

int32_t FenceScroll(float scaleX, uint32_t frame) {
    return int32_t((uint32_t(crt::FloatToInt(scaleX)) * frame) & 0x1FFu);
}

void ObjectFence(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if (CheckRangeOutDefault(task) != 0) return;
    CollisionInit(task, &kFenceShape, 1, 4);
    task->exec = &PropCollisionExec;
    task->display = &FenceDisplay;
    task->destructor = &EmptyFunction;
}

void FenceDisplay(Task* task) {
    const ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (o == nullptr || !PushPose(o, 'Y', 0, 0)) return;
    DrawPropMesh(Stg44Data::FenceFrame, false, 0);
    if (VxMeshModel* field = PropFinds().Mesh(Stg44Data::FenceField))
        epDrawModelUVOffset(field, int16_t(FenceScroll(o->scale.x, StageFrameCounter)), 0);
    vxPopMatrix();
}

}  // namespace stg44
