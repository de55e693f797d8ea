// Stage 11's lamps, sirens, signs and fixed scenery: see scenery.h.
#include "src/stg11/scenery.h"

#include <algorithm>

#include "platform/crt.h"
#include "port/vx_angle.h"
#include "port/vx_math.h"
#include "port/vx_mesh.h"
#include "port/vx_object.h"
#include "port/vx_state.h"
#include "port/vx_texlist.h"
#include "port/vx_view.h"
#include "src/kernel/vx_sortqueue.h"
#include "src/kernel/world_freeze.h"
#include "src/land/c_colli.h"
#include "src/object/o_trail.h"
#include "src/object/set.h"
#include "src/sound/sound.h"
#include "src/stagecommon/scenery_data.h"
#include "src/stagecommon/stage_execs.h"
#include "src/stagecommon/stage_helpers.h"
#include "src/stagecommon/stage_services.h"
#include "src/stagecommon/static_model.h"
#include "src/stg11/stg11_data.h"

const CollisionShape kSiren11Shape = {0, kShapeSphere, 0x77, 0, 0, {0.0f, 0.0f, 0.0f}, 5.0f, 0.0f, 0.0f, 0, 0, 0};
const CollisionShape kMecha11Shape = {0, kShapeBox, 0x77, 0, 0, {0.0f, 20.0f, 2.0f}, 10.0f, 20.0f, 5.0f, 0, 0, 0};
const CollisionShape kSGoalShapes[kSGoalShapeCount] = {
    {0, kShapeBox, 0x77, 0, 0, {0.0f, -7.0f, 0.0f}, 35.0f, 5.5f, 10.0f, 0, 0, 0},
    {0, kShapeBox, 0x77, 0, 0, {0.0f, 25.0f, 0.0f}, 35.0f, 30.0f, 5.0f, 0, 0, 0},
    {0, kShapeBox, 0x77, 0, 0, {37.0f, 25.0f, 0.0f}, 5.0f, 30.0f, 10.0f, 0, 0, 0},
    {0, kShapeBox, 0x77, 0, 0, {-37.0f, 25.0f, 0.0f}, 5.0f, 30.0f, 10.0f, 0, 0, 0},
    {0, kShapeBox, 0x77, 0, 0, {0.0f, 57.0f, 0.0f}, 35.0f, 7.5f, 10.0f, 0, 0, 0},
};
const CollisionShape kFenceSShapes[kFenceSShapeCount] = {
    {0, kShapeBox, 0x77, 0, 0, {0.0f, 7.5f, 0.0f}, 0.5f, 7.5f, 30.0f, 0, 0, 0},
};
const CollisionShape kFenceLShapes[kFenceLShapeCount] = {
    {0, kShapeBox, 0x77, 0, 0, {0.0f, 20.0f, 0.0f}, 0.5f, 20.0f, 60.0f, 0, 0, 0},
    {0, kShapeTiltedCylinder, 0x77, 0, 0, {0.0f, 42.0f, 0.0f}, 3.0f, 60.0f, 1.0f, 0x4000, 0, 0x4000},
    {0, kShapeTiltedCylinder, 0x77, 0, 0, {0.0f, 50.0f, 0.0f}, 6.0f, 60.0f, 1.0f, 0x4000, 0, 0x4000},
};

namespace {

// Half size of the plain box a fixture without its model stands as.
constexpr float kStg11FixturePlainHalf = 4.0f;

// The loaders' range test: the placement's unload range, or 168,100.
bool Stg11FixtureOutOfRange(Task* task) {
    return task == nullptr || task->objectWork == nullptr || CheckRangeOutDefault(task) != 0;
}

void Stg11FixtureTexlist(Stg11Data item) {
    if (VxTexlist* list = Stg11Finds().Texlist(item)) vxSetTexlist(list);
}

// The placement's position with its angles about z, y and x (zero angles
// skipped) on a pushed matrix; false (nothing pushed) with the stack full.
bool Stg11PushZYX(const ObjectWork* o) {
    if (vxPushMatrix() == 0) return false;
    VxMatrix* m = vxCurrentMatrix();
    vxTranslate(m, o->pos.x, o->pos.y, o->pos.z);
    SceneryTurnZYX(m, o->ang);
    return true;
}

// A body drawn through the sorted pass, or the plain box.
void Stg11BodyOrBox(VxMeshModel* model) {
    if (model != nullptr) epDrawModel(model);
    else DrawSceneryPlainBox(kStg11FixturePlainHalf);
}

// The queued lamp of a warning light, from the data module or the program.
VxMeshModel* SirenLampModel() { return Stg11Finds().Mesh(Stg11Data::SirenLamp); }

// A placed model of the gate and the fences: its range test, the borrowed
// model and list, the display and the shapes.
void LoadStg11PlacedModel(Task* task, Stg11Data model, Stg11Data texlist, const CollisionShape* shapes, int32_t count) {
    if (Stg11FixtureOutOfRange(task)) return;
    // Records a row's work flags gave the slots are freed before the slots
    // borrow stage data.
    FreeWorkSlotsBeforeBorrowing(task, false);
    task->velocityWork = reinterpret_cast<PlayerVelocityWork*>(Stg11Finds().Mesh(model));
    task->auxWork = reinterpret_cast<TaskAuxWork*>(Stg11Finds().Texlist(texlist));
    task->exec = &RangeCheckAndCollideIfSolid;
    task->destructor = &ForgetBorrowedWorkSlots;
    task->display = [](Task* t) {
        const ObjectWork* o = t->objectWork;
        if (o == nullptr) return;
        if (t->velocityWork == nullptr) {
            // Without its model the piece stands as a plain box.
            if (!SceneryPushYaw(o)) return;
            DrawSceneryPlainBox(kStg11FixturePlainHalf);
            vxPopMatrix();
        } else if (o->action != 0 || o->nextAction != 0) {
            PlacedModelDisplayTilted(t);
        } else {
            PlacedModelDisplay(t);
        }
    };
    CollisionInit(task, shapes, count, kStg11SceneryClass);
}

}  // namespace

// ---- The strip lamp

int32_t FluoTubeGreyOf(float brightness) { return std::min(255, crt::FloatToInt((brightness * 0.2f + 0.8f) * 255.0f)); }

int32_t FluoGlowGreyOf(float brightness) { return std::min(255, crt::FloatToInt((brightness * 0.8f + 0.2f) * 255.0f)); }

uint32_t FluoOpaqueGrey(int32_t grey) { return 0xFF000000u | uint32_t(grey & 0xFF) * 0x010101u; }

void ObjectFluo(Task* task) {
    if (Stg11FixtureOutOfRange(task)) return;
    task->exec = &FlickerExec;
    task->display = &FluoLampDisplay;
    task->destructor = &EmptyFunction;
    task->objectWork->action = 0;
    task->objectWork->scale.z = kFluoLitBrightness;
    task->objectWork->spare = kFluoFirstTimer;
}

void FluoLampDisplay(Task* task) {
    const ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (o == nullptr) return;
    float depth = 0.0f;
    if (GetViewDepth(&o->pos, kFluoBehindLimit, &depth) == 0) return;
    Stg11FixtureTexlist(Stg11Data::FluoTexlist);
    if (!Stg11PushZYX(o)) return;
    VxMeshModel* tube = Stg11Finds().Mesh(Stg11Data::FluoTube);
    VxMeshModel* glow = Stg11Finds().Mesh(Stg11Data::FluoGlow);
    if (tube != nullptr) epDrawModelTinted(tube, FluoOpaqueGrey(FluoTubeGreyOf(o->scale.z)));
    else DrawSceneryPlainBox(kStg11FixturePlainHalf);
    if (glow != nullptr) epDrawModelTinted(glow, FluoOpaqueGrey(FluoGlowGreyOf(o->scale.z)));
    vxPopMatrix();
}

// ---- The warning light

void ObjectSiren11(Task* task) {
    if (Stg11FixtureOutOfRange(task)) return;
    task->exec = &SirenExec;
    task->display = &Siren11Display;
    task->destructor = &EmptyFunction;
    // A random start angle, so that the lights do not turn in step.
    task->objectWork->spare = uint16_t(crt::FloatToInt(crt::Rand01() * 360.0f * kDegreesToAngleF));
    CollisionInit(task, &kSiren11Shape, 1, kStg11SceneryClass);
}

void Siren11Display(Task* task) {
    const ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (o == nullptr) return;
    Stg11FixtureTexlist(Stg11Data::SirenTexlist);
    if (!Stg11PushZYX(o)) return;
    Stg11BodyOrBox(Stg11Finds().Mesh(Stg11Data::SirenBase));
    // The lamp goes to the sorted pass at the base's matrix; the draw turns
    // it (refused with the queue full or while the task is being freed).
    if (VxMeshModel* lamp = SirenLampModel()) {
        const VxVector origin = {0.0f, 0.0f, 0.0f};
        epQueueCallback(&origin, task, &Siren11LampDraw, lamp->r + kSiren11QueueMargin);
    }
    vxPopMatrix();
}

void Siren11LampDraw(Task* task) {
    VxMeshModel* lamp = SirenLampModel();
    if (task == nullptr || task->objectWork == nullptr || lamp == nullptr) return;
    Stg11FixtureTexlist(Stg11Data::SirenTexlist);
    // The lamp glows through the fog: fog off (mode 0 with the fog's own
    // distances and colour) for its draw, unless fog switching is held.
    const bool switchFog = vxFogSettings.lock == 0;
    if (switchFog) vxSetFog(0, vxFogSettings.start, vxFogSettings.end, vxFogSettings.color);
    const uint16_t turn = task->objectWork->spare;
    if (turn != 0) vxRotateY(vxCurrentMatrix(), turn);
    vxDrawMeshModel(lamp);
    if (switchFog) vxSetFog(vxFogSettings.mode, vxFogSettings.start, vxFogSettings.end, vxFogSettings.color);
}

// ---- The sign

void ObjectSigna(Task* task) {
    if (Stg11FixtureOutOfRange(task)) return;
    task->exec = &RangeCheckAndCollide;
    task->display = &Signa11Display;
    task->destructor = &EmptyFunction;
}

void Signa11Display(Task* task) {
    const ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (o == nullptr) return;
    float depth = 0.0f;
    if (GetViewDepth(&o->pos, kSignaBehindLimit, &depth) == 0) return;
    Stg11FixtureTexlist(Stg11Data::SignaTexlist);
    if (!Stg11PushZYX(o)) return;
    Stg11BodyOrBox(Stg11Finds().Mesh(Stg11Data::SignaBody));
    if (VxObject* lamp = Stg11Finds().MeshNode(Stg11Data::SignaLamp)) {
        vxTranslate(vxCurrentMatrix(), lamp->pos[0], lamp->pos[1], lamp->pos[2]);
        epDrawModelTinted(lamp->meshModel(), BlinkingGreyColour());
    }
    vxPopMatrix();
}

// ---- The machine

uint32_t Mecha11LampTint(uint32_t frame) { return frame % 40u < 20u ? 0xFFFFFFFFu : 0xFF808080u; }

void ObjectMecha(Task* task) {
    if (Stg11FixtureOutOfRange(task)) return;
    task->exec = &RangeCheckAndCollide;
    task->display = &Mecha11Display;
    task->destructor = &EmptyFunction;
    CollisionInit(task, &kMecha11Shape, 1, kStg11SceneryClass);
}

void Mecha11Display(Task* task) {
    const ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (o == nullptr) return;
    Stg11FixtureTexlist(Stg11Data::MechaTexlist);
    if (!SceneryPushYaw(o)) return;
    Stg11BodyOrBox(Stg11Finds().Mesh(Stg11Data::MechaBody));
    if (VxMeshModel* lamp = Stg11Finds().Mesh(Stg11Data::MechaLamp)) {
        Stg11FixtureTexlist(Stg11Data::MechaLampTexlist);
        vxTranslate(vxCurrentMatrix(), kMecha11LampOffset.x, kMecha11LampOffset.y, kMecha11LampOffset.z);
        epDrawModelTinted(lamp, Mecha11LampTint(StageFrameCounter));
    }
    vxPopMatrix();
}

// ---- The gate and the fences

void ObjectSGoal(Task* task) {
    LoadStg11PlacedModel(task, Stg11Data::SGoal, Stg11Data::SGoalTexlist, kSGoalShapes, kSGoalShapeCount);
}

void ObjectFenceS11(Task* task) {
    LoadStg11PlacedModel(task, Stg11Data::FenceS, Stg11Data::FenceSTexlist, kFenceSShapes, kFenceSShapeCount);
}

void ObjectFenceL11(Task* task) {
    LoadStg11PlacedModel(task, Stg11Data::FenceL, Stg11Data::FenceLTexlist, kFenceLShapes, kFenceLShapeCount);
}

// ---- The sound source

void ObjectSe11(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    task->exec = &Se11Exec;
    task->display = &EmptyFunction;
    task->destructor = &EmptyFunction;
    Se11Exec(task);
}

void Se11Exec(Task* task) {
    if (Stg11FixtureOutOfRange(task)) return;
    ObjectWork* o = task->objectWork;
    // Renewed every frame, the sound lasts while the source is loaded and
    // dies out within its 10 frames once it is gone.
    PlaySoundEffectTimedAt(SoundOwnerKey(o), &o->pos, kSe11Effect, kSe11Priority, 0, kSe11Frames);
}
